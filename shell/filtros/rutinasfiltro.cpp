#include "shell/filtros/rutinasfiltro.h"

#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/rejilla/columnasrejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/field.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "shell/filtros/TFormDialogoFiltrar.h"
#include "shell/filtros/TFormSeleccionColumnas.h"
#include "shell/filtros/constructorfiltro.h"
#include "shell/filtros/dialogosfiltro.h"
#include "shell/mensajes.h"

#include <QApplication>
#include <QLabel>

namespace {

QStringList LineasSql(const data::SqlDataSet& DataSet) {
    return DataSet.selectSql().split(u'\n');
}

bool EsLineaWhere(const QString& Linea) {
    const QString l = Linea.toUpper();
    return l.startsWith(QLatin1String("WHERE")) || l.contains(QLatin1String(" WHERE "));
}

void AsignarParametro(data::SqlDataSet& DataSet, const QString& Nombre, int Valor) {
    if (!Nombre.isEmpty() && DataSet.params().contains(Nombre)) DataSet.setParam(Nombre, Valor);
}

QStringList Titulos(const QStringList& Entradas) {
    QStringList out;
    for (const QString& e : Entradas) out << rejilla::EntradaColumna::leer(e).titulo;
    return out;
}

QStringList Campos(const QStringList& Entradas) {
    QStringList out;
    for (const QString& e : Entradas) out << rejilla::EntradaColumna::leer(e).campo;
    return out;
}

}  // namespace

TvdIBQuery* ConsultaDeRejilla(const TvdDBGrid* Grid) {
    return Grid ? dynamic_cast<TvdIBQuery*>(Grid->dataSet()) : nullptr;
}

QString OrigenDeCampo(const data::DataSet* DataSet, const QString& Campo) {
    const auto* Consulta = dynamic_cast<const TvdIBQuery*>(DataSet);
    return Consulta ? Consulta->OrigenCampo(Campo) : QString();
}

QString OrigenesDeCampos(const data::DataSet* DataSet, const QStringList& Campos) {
    QStringList origenes;
    for (const QString& c : Campos) {
        const QString o = OrigenDeCampo(DataSet, c.trimmed());
        if (!o.isEmpty()) origenes << o;
    }
    return origenes.join(QStringLiteral(", "));
}

int LineaWhere(const QStringList& Sql) {
    for (int i = 1; i < Sql.size(); ++i)
        if (EsLineaWhere(Sql[i])) return i;
    return -1;
}

QStringList SqlSinFiltro(const QStringList& Sql) {
    QStringList out = Sql;
    const int i = LineaWhere(out);
    if (i >= 0)
        while (out.size() > i + 2) out.removeAt(i + 1);
    return out;
}

QStringList SqlConFiltro(const QStringList& Sql, const QStringList& Where) {
    QStringList out = Sql;
    const QStringList bloque = BloqueWhere(Where);
    const int antes = std::max(0, int(out.size()) - 1);
    for (int k = 0; k < bloque.size(); ++k) out.insert(antes + k, bloque[k]);
    return out;
}

void QuitarFiltroConsulta(TvdIBQuery& Consulta, const QString& NombreParametro, int Valor) {
    Consulta.disableControls();
    Consulta.close();
    const QStringList sql = SqlSinFiltro(LineasSql(Consulta));
    if (sql != LineasSql(Consulta)) Consulta.setSelectSql(sql.join(u'\n'));
    AsignarParametro(Consulta, NombreParametro, Valor);
    Consulta.enableControls();
}

void QuitarFiltroConsulta(TvdDBGrid* Grid, const QString& NombreParametro, int Valor) {
    if (TvdIBQuery* Consulta = ConsultaDeRejilla(Grid))
        QuitarFiltroConsulta(*Consulta, NombreParametro, Valor);
}

bool InsertarFiltroConsulta(TvdIBQuery& Consulta, const QStringList& Where) {
    if (!ClausulaWhereValida(Where)) return false;
    if (Where.isEmpty()) return true;
    Consulta.setSelectSql(SqlConFiltro(LineasSql(Consulta), Where).join(u'\n'));
    return true;
}

void OrdenarConsulta(bool Ascendente, const QString& Campo, data::DataSet* DataSet, int Valor,
                     const QString& NombreParametro) {
    if (Campo.isEmpty()) {
        MostrarAviso(QStringLiteral("Error"), QStringLiteral("Imposible Ordenar por Este Campo"));
        return;
    }
    const QString direccion = Ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC");
    auto* Sql = dynamic_cast<data::SqlDataSet*>(DataSet);
    if (!Sql || !(dynamic_cast<TvdIBQuery*>(DataSet) || dynamic_cast<TvdIBDataSet*>(DataSet)))
        return;
    Sql->disableControls();
    Sql->close();
    QStringList lineas = LineasSql(*Sql);
    for (int i = int(lineas.size()) - 1; i >= 1; --i) {
        if (!lineas[i].toUpper().contains(QLatin1String("ORDER"))) continue;
        lineas[i] = QStringLiteral("ORDER BY ") + Campo + u' ' + direccion + u';';
        Sql->setSelectSql(lineas.join(u'\n'));
        break;
    }
    AsignarParametro(*Sql, NombreParametro, Valor);
    try {
        if (!Sql->prepared()) Sql->prepare();
        Sql->open();
    } catch (...) {
        Sql->enableControls();
        throw;
    }
    Sql->enableControls();
}

QString TextoOrdenacion(const data::DataSet* DataSet) {
    const auto* Sql = dynamic_cast<const data::SqlDataSet*>(DataSet);
    const QString ultima = Sql ? LineasSql(*Sql).last() : QString();
    if (!ultima.contains(QLatin1String("ORDER BY ")))
        return QStringLiteral("Información no Disponible");
    const QStringList palabras = ultima.split(u' ', Qt::SkipEmptyParts);
    const QString columna = palabras.value(2).remove(u';').trimmed().toUpper();
    const QString sentido = palabras.value(3).remove(u';').trimmed().toUpper();
    for (int i = 0; i < DataSet->fieldCount(); ++i) {
        const data::Field* f = DataSet->field(i);
        const QString origen = OrigenDeCampo(DataSet, f->fieldName());
        if (origen.isEmpty() || origen.toUpper() != columna) continue;
        QString texto = f->displayLabel();
        if (sentido == QLatin1String("ASC")) texto += QStringLiteral(" Ascendente");
        if (sentido == QLatin1String("DESC")) texto += QStringLiteral(" Descendente");
        return texto;
    }
    return QString();
}

void FiltrarRejilla(TvdDBGrid* Grid, const QString& NombreParametro, int Valor, QString& Where,
                    QString& Lineas) {
    if (!Grid || !Grid->dataSet()) return;
    data::Field* activo = Grid->SelectedField();
    if (!activo || OrigenDeCampo(Grid->dataSet(), activo->fieldName()).isEmpty()) {
        Aviso(QStringLiteral("Imposible Filtrar por este Campo"));
        return;
    }
    TFormDialogoFiltrar Dialogo(QApplication::activeWindow());
    Dialogo.AsignarRejilla(Grid, PartirLineas(Lineas), PartirLineas(Where));
    if (Dialogo.Ejecutar() != 0) return;
    TvdIBQuery* Consulta = ConsultaDeRejilla(Grid);
    if (!Consulta) return;
    Consulta->disableControls();
    Consulta->close();
    QuitarFiltroConsulta(*Consulta, QString(), 0);
    try {
        if (!InsertarFiltroConsulta(*Consulta, Dialogo.ClausulaWhere))
            throw std::runtime_error("La cláusula Where no es válida.");
        Lineas = UnirLineas(Dialogo.LineasLegibles());
        Where = UnirLineas(Dialogo.ClausulaWhere);
        if (!NombreParametro.isEmpty() && Consulta->params().contains(NombreParametro))
            Consulta->setParam(NombreParametro, Valor);
        Consulta->open();
        Grid->setSelected(Dialogo.ColumnasGrid.isEmpty() ? Grid->ListaInicialColumnas()
                                                         : Dialogo.ColumnasGrid);
        Consulta->enableControls();
    } catch (const std::exception& E) {
        QuitarFiltroConsulta(*Consulta, NombreParametro, Valor);
        Consulta->enableControls();
        if (const auto* ErrorBD = dynamic_cast<const db::Error*>(&E)) {
            try {
                TratarErrorBD(*ErrorBD);
            } catch (const ui::Abort&) {
            }
        } else if (!dynamic_cast<const ui::Abort*>(&E)) {
            MostrarAviso(QStringLiteral("Error"), MensajeExcepcion(E));
        }
    } catch (...) {
        QuitarFiltroConsulta(*Consulta, NombreParametro, Valor);
        Consulta->enableControls();
        MostrarAviso(QStringLiteral("Error"), QStringLiteral("Error desconocido"));
    }
}

void SeleccionarColumnasVisibles(const QStringList& Lista, TvdDBGrid* Grid) {
    TFormSeleccionColumnas Dialogo(QApplication::activeWindow());
    Dialogo.setWindowTitle(QStringLiteral("Seleccione Columnas de Visualización"));
    Dialogo.Listas->EtiquetaElegidos->setText(QStringLiteral("Columnas a Visualizar"));
    Dialogo.Cargar(Titulos(Lista), Lista);
    const int r = EjecutarDialogoFiltro(Dialogo, TFormSeleccionColumnas::Respuestas());
    if (r != 0 && r != 2) return;  // cancelled or closed
    if (!Grid) return;
    if (r == 2 || Dialogo.ValoresVisualizar) {
        const QStringList disenadas = Grid->ListaInicialColumnas();
        Grid->setSelected(disenadas.isEmpty() ? Lista : disenadas);
    } else {
        Grid->setSelected(Dialogo.ValoresVisualizo.isEmpty() ? Lista : Dialogo.ValoresVisualizo);
    }
    Grid->GuardarListaColumnas();
}

void SeleccionarOrdenColumnas(const QStringList& Actuales, QStringList& Elegidas, TvdDBGrid* Grid) {
    TFormSeleccionColumnas Dialogo(QApplication::activeWindow());
    Dialogo.setWindowTitle(QStringLiteral("Seleccione Orden de Columnas"));
    Dialogo.Listas->EtiquetaElegidos->setText(QStringLiteral("Ordenado por"));
    Dialogo.Cargar(Titulos(Actuales), Campos(Actuales));
    const int r = EjecutarDialogoFiltro(Dialogo, TFormSeleccionColumnas::Respuestas());
    if (r == 0 && !Dialogo.ValoresVisualizo.isEmpty()) {
        Elegidas = Dialogo.ValoresVisualizo;
    } else if (r == 2 && Grid) {
        if (!Grid->ListaInicialColumnas().isEmpty())
            Grid->setSelected(Grid->ListaInicialColumnas());
        Grid->GuardarListaColumnas();
    }
}

int GrabarFiltroGuardado(TvdIBDataSet& Tabla, const DatosFiltroGuardado& D, int IdFiltro,
                         int IdUsuario, const QDateTime& Ahora) {
    const bool nuevo = IdFiltro < 1;
    try {
        try {
            if (nuevo) {
                Tabla.append();
            } else {
                if (!Tabla.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), IdFiltro))
                    throw std::runtime_error("Error al localizar el filtro.");
                Tabla.edit();
            }
            auto poner = [&Tabla](const char* campo, const QVariant& valor) {
                Tabla.fieldByName(QString::fromLatin1(campo)).setValue(valor);
            };
            poner("NOMBREFILTRO", D.Nombre);
            poner("NOMBREQUERY", D.NombreQuery);
            poner("CAMPOSSELECCIONADOS", UnirLineas(D.Legibles));
            poner("CLAUSULAWHERE", UnirLineas(D.Where));
            poner("CAMPOSORDENACION", UnirLineas(D.Orden));
            poner("PRIVADO", D.Privado ? 1 : 0);
            poner("FILTRODEFECTO", D.Defecto ? 1 : 0);
            poner("OBSERVACIONES", D.Observaciones);
            poner("COLUMNASGRIDVISUALIZAR", UnirLineas(D.Columnas));
            if (nuevo) {
                poner("FECHAALTA", Ahora);
                poner("USUARIOALTA", IdUsuario);
            } else {
                poner("FECHAMODIFICACION", Ahora);
                poner("USUARIOMODIFICACION", IdUsuario);
            }
            Tabla.post();
        } catch (...) {
            // a row with only some of its columns set would pair the wrong lines
            if (Tabla.editing()) Tabla.cancel();
            throw;
        }
        const int id = Tabla.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger();
        if (!nuevo) {
            Tabla.refresh();
            Tabla.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), id);
        }
        return id;
    } catch (const db::Error& E) {
        try {
            TratarErrorBD(E);
        } catch (const ui::Abort&) {
        }
    } catch (const ui::Abort&) {
    } catch (const std::exception&) {
        Aviso(nuevo ? QStringLiteral("Error al insertar el Filtro")
                    : QStringLiteral("Error al modificar el Filtro"));
    }
    return 0;
}
