/*
 * Opens, reuses and closes the working windows inside one container. Each open routine hands its
 * global window pointer, with a factory and in two cases a data preparation from the Fabricas
 * table, to AbrirFormularioAlojado, which prepares, creates if needed and shows.
 * CerrarFormularioAlojado destroys a window and brings back the last one left. A window's factory
 * has to be in the table before its first open. The rest are helpers for the windows: locating or
 * appending rows, the title line, a pop-up menu and the status text.
 */
#include "shell/rutinasventanas.h"

#include "components/boton/tvdboton.h"
#include "platform/data/sqldataset.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/despachomodos.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

#include <cerrno>
#include <exception>

QPointer<QWidget> FormMantenimientoZonas;
QPointer<QWidget> FormMantenimientoEtiquetas;
QPointer<QWidget> FormExpediciones;
QPointer<QWidget> FormFacturacion;

namespace {

// A QPointer turns null when its container is destroyed, so the lookup then falls back to the main
// window's container.
QPointer<TvdFormContainer> ContenedorEstablecido;

}  // namespace

TFormContainerFormAlign AlineamientoDe(const QWidget* Form) {
    if (const auto* Alojable = dynamic_cast<const VentanaAlojable*>(Form))
        return Alojable->AlineamientoFormulario;
    return fcfaDefault;
}

TvdFormContainer* ContenedorFormularios() {
    if (ContenedorEstablecido) return ContenedorEstablecido;
    return FormPrincipalTransportes ? FormPrincipalTransportes->FormContainer : nullptr;
}

void EstablecerContenedorFormularios(TvdFormContainer* Contenedor) {
    ContenedorEstablecido = Contenedor;
}

bool PuedeDejarseVentanaActiva(TvdFormContainer* Contenedor, const QWidget* Siguiente) {
    QWidget* Actual = Contenedor ? Contenedor->ActiveForm() : nullptr;
    // Nothing to ask when no window is current, when it is the one about to be shown, or when it
    // is hidden. A window that is not a VentanaAlojable cannot refuse.
    if (!Actual || Actual == Siguiente || Actual->isHidden()) return true;
    auto* Alojable = dynamic_cast<VentanaAlojable*>(Actual);
    return !Alojable || Alojable->PuedeDejarse();
}

void AbrirFormularioAlojado(QPointer<QWidget>& Instancia, const CrearVentana& Crear,
                            const std::function<void()>& Preparar,
                            const std::function<void(QWidget&)>& Aplicar) {
    TvdFormContainer* Contenedor = ContenedorFormularios();
    if (Contenedor && Instancia && Contenedor->ActiveForm() == Instancia.data() &&
        Contenedor->FormCount() > 0)
        return;
    // asked before the hourglass: the window left may have a question
    if (!PuedeDejarseVentanaActiva(Contenedor, Instancia.data())) return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Override cursors stack, so the push above needs exactly one pop; the guard does it on the
    // early returns and when an exception leaves the routine.
    const auto Espera = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    if (Preparar) {
        try {
            Preparar();
        } catch (const db::Error& E) {
            // No return follows, so it takes an exception from TratarErrorBD to end the routine;
            // if it came back normally, the window would still be created and shown.
            TratarErrorBD(E);
        } catch (const ui::Abort&) {
            // the called routine has shown its failure already
        } catch (const std::exception& E) {
            // Read first, since building the message below can itself change errno.
            const int Codigo = errno;
            Aviso(MensajeExcepcion(E) + u' ' + QString::number(Codigo));
        }
    }

    if (!Crear || !Contenedor) return;
    if (!Instancia || !Contenedor->ContainsForm(Instancia)) {
        // Declared outside the try so the handler knows how far it got: null when Crear threw, the
        // new window when InsertForm did.
        QWidget* Nueva = nullptr;
        try {
            Nueva = Crear(*Contenedor);
            if (!Nueva) return;
            Contenedor->InsertForm(Nueva);
        } catch (const std::exception& E) {
            ErrorCrearFormulario(E, Nueva);
            return;
        }
        // Set only after the insert succeeded, so a failed open leaves the global pointer as it
        // was.
        Instancia = Nueva;
    }
    // Runs for a reused window as well, and before it is shown, so the window appears with this
    // call's values.
    if (Aplicar) Aplicar(*Instancia);
    Contenedor->ShowFormEx(Instancia, false, AlineamientoDe(Instancia));
}

void CerrarFormularioAlojado(QWidget* Form) {
    try {
        TvdFormContainer* Contenedor = ContenedorFormularios();
        if (!Contenedor) return;
        Contenedor->DestroyForm(Form);
        if (QWidget* Anterior = Contenedor->LastForm()) {
            const auto* Alojable = dynamic_cast<const VentanaAlojable*>(Anterior);
            // Differs from AlineamientoDe: a window that is not a maintenance one comes back
            // centred, whatever alignment it carries.
            const TFormContainerFormAlign Alineacion =
                Alojable && Alojable->EsVentanaMantenimiento() ? Alojable->AlineamientoFormulario
                                                               : fcfaCenter;
            Contenedor->ShowFormEx(Anterior, false, Alineacion);
        }
        if (QWidget* Actual = Contenedor->ActiveForm()) Actual->update();
    } catch (const std::exception& E) {
        MostrarAviso(QStringLiteral("Error en Ir atrás"), MensajeExcepcion(E));
    }
}

FabricasVentanas& Fabricas() {
    // Built on the first call and kept until the program ends; callers get a reference, so entries
    // they assign stay. The two default preparations look at Datos when they are called, so the
    // table can be filled before the data module exists.
    static FabricasVentanas Tabla = [] {
        FabricasVentanas Inicial;
        Inicial.PrepararMantenimientoZonas = [](int IdAgencia, int IdAlmacen) {
            if (Datos) Datos->PrepararMantenimientoZonas(IdAgencia, IdAlmacen);
        };
        Inicial.PrepararMantenimientoEtiquetas = [](int IdExpedicion) {
            if (Datos) Datos->PrepararMantenimientoEtiquetas(IdExpedicion);
        };
        return Inicial;
    }();
    return Tabla;
}

void AbrirMantenimientoZonas(int IdAgencia, int IdAlmacen) {
    const FabricasVentanas& F = Fabricas();
    // Wrapping an empty entry in a lambda would give a function that looks set and throws
    // bad_function_call when run, hence the empty std::function. Capturing by reference is enough
    // because the preparation runs before this routine returns.
    AbrirFormularioAlojado(FormMantenimientoZonas, F.CrearMantenimientoZonas,
                           F.PrepararMantenimientoZonas
                               ? std::function<void()>(
                                     [&] { F.PrepararMantenimientoZonas(IdAgencia, IdAlmacen); })
                               : std::function<void()>());
}

void AbrirMantenimientoEtiquetas(int IdExpedicion) {
    const FabricasVentanas& F = Fabricas();
    // an open with no shipment comes back to the window where it was: its refilled list would
    // otherwise land on the first row, and the next label print would be another shipment's
    TvdFormContainer* Contenedor = ContenedorFormularios();
    if (IdExpedicion == 0 && Datos && FormMantenimientoEtiquetas && Contenedor &&
        Contenedor->ContainsForm(FormMantenimientoEtiquetas)) {
        const data::DataSet& Actual = Datos->tAlbaranesVenta_Aux;
        // The id is replaced before the lambda below captures it: an open with 0 while the row of
        // shipment 512 is current prepares shipment 512.
        if (Actual.active() && !Actual.isEmpty())
            IdExpedicion = Actual.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX")).asInteger();
    }
    AbrirFormularioAlojado(FormMantenimientoEtiquetas, F.CrearMantenimientoEtiquetas,
                           F.PrepararMantenimientoEtiquetas
                               ? std::function<void()>(
                                     [&] { F.PrepararMantenimientoEtiquetas(IdExpedicion); })
                               : std::function<void()>());
}

void AbrirExpediciones(int IdCliente, const QString& CodigoAgencia, bool VieneDesdeMenu) {
    const FabricasVentanas& F = Fabricas();
    // No data preparation here; the three values reach the window through Aplicar instead. If the
    // window is already the current one, AbrirFormularioAlojado returns before that and they are
    // not applied.
    AbrirFormularioAlojado(FormExpediciones, F.CrearExpediciones, {}, [&](QWidget& Form) {
        if (F.AsignarExpediciones) F.AsignarExpediciones(Form, IdCliente, CodigoAgencia,
                                                         VieneDesdeMenu);
    });
}

void AbrirFacturacion() {
    AbrirFormularioAlojado(FormFacturacion, Fabricas().CrearFacturacion, {});
}

void ConectarVentanasDespacho(DespachoModos& Despacho) {
    Despacho.AbrirMantenimientoZonas = &AbrirMantenimientoZonas;
    Despacho.AbrirMantenimientoEtiquetas = &AbrirMantenimientoEtiquetas;
    Despacho.AbrirExpediciones = &AbrirExpediciones;
    // a mode whose job is not there leaves the main window open
    if (Fabricas().ImprimirEtiquetasSEUR)
        Despacho.ImprimirEtiquetasSEUR = Fabricas().ImprimirEtiquetasSEUR;
}

QStringList SentenciaAgenciaAlmacen(int IdAgencia, int IdAlmacen) {
    // The two tables are not joined to each other: each condition picks by its own id, and the
    // result combines the agency with the warehouse.
    return {QStringLiteral("SELECT AGT.NOMBRE AS NOMBREAGENCIA, AGT.CODIGO AS CODIGOAGENCIA,"),
            QStringLiteral("A.CODIGO AS CODIGOALMACEN, A.NOMBRE AS NOMBREALMACEN, A.CODIGOPOSTAL,"),
            QStringLiteral("A.LOCALIDAD FROM AGENCIASTRANSPORTE AGT, ALMACENES A"),
            QStringLiteral("WHERE (AGT.IDAGENCIASTRANSPORTE = ") + QString::number(IdAgencia) +
                u')',
            QStringLiteral("AND (A.IDALMACENES = ") + QString::number(IdAlmacen) + u')'};
}

void SituarZonaAgenciaAlmacen(data::DataSet& RxZonas, data::SqlDataSet& Consultas, int IdAgencia,
                              int IdAlmacen) {
    if (IdAgencia == 0 || IdAlmacen == 0) return;
    if (LocalizarRegistro(&RxZonas, QStringLiteral("AGENCIA;ALMACEN"),
                          QVariantList{IdAgencia, IdAlmacen}))
        return;
    const auto CerrarConsultas = qScopeGuard([&Consultas] { Consultas.close(); });
    Consultas.close();
    Consultas.setSelectSql(SentenciaAgenciaAlmacen(IdAgencia, IdAlmacen).join(u'\n'));
    Consultas.open();
    // The new ID is worked out before append, while the last row is still current: a last ID of 7
    // gives 8, an empty set gives 1. It is a free number only if the last row holds the highest
    // ID.
    int Id = 1;
    if (!RxZonas.isEmpty()) {
        RxZonas.last();
        Id = RxZonas.fieldByName(QStringLiteral("ID")).asInteger() + 1;
    }
    RxZonas.append();
    auto Poner = [&](const char* Campo, const QVariant& Valor) {
        RxZonas.fieldByName(QString::fromLatin1(Campo)).setValue(Valor);
    };
    auto Leido = [&](const char* Columna) {
        return Consultas.fieldByName(QString::fromLatin1(Columna)).value();
    };
    Poner("ID", Id);
    Poner("AGENCIA", IdAgencia);
    Poner("ALMACEN", IdAlmacen);
    Poner("CPOSTAL", Leido("CODIGOPOSTAL"));
    Poner("NOMBREAGENCIA", Leido("NOMBREAGENCIA"));
    Poner("CODIGOAGENCIA", Leido("CODIGOAGENCIA"));
    Poner("NOMBREALMACEN", Leido("NOMBREALMACEN"));
    Poner("CODIGOALMACEN", Leido("CODIGOALMACEN"));
    Poner("LOCALIDAD", Leido("LOCALIDAD"));
    RxZonas.post();
}

void SituarEtiqueta(data::DataSet& RxAV_AUX, int IdExpedicion) {
    if (IdExpedicion == 0) return;
    const QString Campo = QStringLiteral("IDALBARANESVENTA_AUX");
    if (LocalizarRegistro(&RxAV_AUX, Campo, IdExpedicion)) return;
    RxAV_AUX.append();
    RxAV_AUX.fieldByName(Campo).setValue(IdExpedicion);
    RxAV_AUX.post();
}

void MostrarMenuEnRaton(QMenu* Menu) {
    // popup returns at once, so the menu has to outlive this call.
    if (Menu) Menu->popup(QCursor::pos());
}

void InformarEnEstado(const QString& Texto) {
    if (FormPrincipalTransportes) FormPrincipalTransportes->EstablecerTextoEstado(Texto);
}

CabeceraVentana CrearCabeceraVentana(QWidget& Ventana, QBoxLayout& Raiz, const QString& Titulo) {
    CabeceraVentana Cabecera;
    auto* Linea = new QHBoxLayout;
    // the main window's version line sits over the container's top right: the buttons go below
    QFont Version = Ventana.font();
    Version.setBold(true);
    Linea->setContentsMargins(0, QFontMetrics(Version).height(), 0, 0);
    auto* Etiqueta = new QLabel(Titulo, &Ventana);
    QFont Letra = Etiqueta->font();
    Letra.setBold(true);
    Letra.setPointSizeF(Letra.pointSizeF() * 1.4);
    Etiqueta->setFont(Letra);
    Linea->addWidget(Etiqueta, 1);
    // Qt's default tab order follows the order of creation, so the three buttons are created in
    // the order they are to be visited.
    Cabecera.Listado = new QPushButton(QStringLiteral("Listado"), &Ventana);
    Cabecera.Salir = new QPushButton(QStringLiteral("Salir"), &Ventana);
    Cabecera.Ayuda = new TvdBoton(&Ventana);
    Cabecera.Ayuda->setCaption(QStringLiteral("?"));
    Cabecera.Ayuda->setFixedSize(24, 24);
    Cabecera.Ayuda->setObjectName(QStringLiteral("vdBotonAyudaFicha"));
    Cabecera.Ayuda->setToolTip(QStringLiteral("Ayuda"));
    Linea->addWidget(Cabecera.Listado);
    Linea->addWidget(Cabecera.Salir);
    Linea->addWidget(Cabecera.Ayuda);
    Raiz.addLayout(Linea);
    return Cabecera;
}
