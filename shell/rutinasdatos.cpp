/*
 * Opens, edits, searches and fills datasets on behalf of the windows. The run's company, group and
 * user come from the main form and go into parameters, fields and audit stamps, as 0 while there
 * is no main form. The reopening routines differ in the parameters they set but share one close,
 * prepare and open sequence, which also reports the errors. A search walks the records with
 * controls disabled and compares each with the keys field by field. The recipient copy remembers
 * the fields it has found, so one object serves a whole loop while its caller moves the query.
 */
#include "shell/rutinasdatos.h"

#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/db/error.h"
#include "platform/text/formats.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinastexto.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStringList>

#include <exception>
#include <functional>
#include <iterator>

namespace {

int IdEmpresaActiva() { return FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0; }
int IdGrupoActivo() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
}
int IdUsuarioActivo() { return FormPrincipalTransportes ? FormPrincipalTransportes->IdUsuario : 0; }

// A parameter the statement lacks comes back null from find and is skipped, so the same call suits
// statements with and without it.
void AsignarParametroSiExiste(data::SqlDataSet& DataSet, const QString& Nombre,
                              const QVariant& Valor) {
    if (data::Param* Parametro = DataSet.params().find(Nombre)) Parametro->setValue(Valor);
}

// Controls come back on whatever happens.
class ControlesDesactivados {
public:
    explicit ControlesDesactivados(data::DataSet& DataSet) : dataSet_(DataSet) {
        dataSet_.disableControls();
    }
    ~ControlesDesactivados() { dataSet_.enableControls(); }
    // A copy would call enableControls a second time for one disableControls.
    ControlesDesactivados(const ControlesDesactivados&) = delete;
    ControlesDesactivados& operator=(const ControlesDesactivados&) = delete;

private:
    data::DataSet& dataSet_;
};

// Close, let the statement go, set the parameters, prepare and open again.
void Reabrir(data::SqlDataSet& DataSet, const std::function<void()>& AsignarParametros) {
    try {
        // Declared inside the try, so the controls are back on before a handler below reports the
        // error.
        ControlesDesactivados Desactivados(DataSet);
        DataSet.close();
        DataSet.unprepare();
        // Runs between unprepare and prepare, so open sees the new values. A failure in here, such
        // as a parameter that cannot be set, reaches the same handlers as a failed open.
        AsignarParametros();
        DataSet.prepare();
        DataSet.open();
    } catch (const ui::Abort&) {
        // Caught first so that it goes on to the caller as it is, without being reported as an
        // error.
        throw;
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

bool EsCampoTexto(data::FieldType Tipo) {
    return Tipo == data::FieldType::String || Tipo == data::FieldType::Memo;
}

// The date-time text of a date, time or date-time value; empty when it is none.
QString TextoFechaHora(data::FieldType Tipo, const QVariant& Valor) {
    switch (Tipo) {
    case data::FieldType::Date:
        return Valor.canConvert<QDate>() ? text::formatDate(Valor.toDate()) : QString();
    case data::FieldType::Time:
        return Valor.canConvert<QTime>() ? Valor.toTime().toString(QStringLiteral("HH:mm:ss"))
                                         : QString();
    default:
        return Valor.canConvert<QDateTime>() ? text::formatDateTime(Valor.toDateTime())
                                             : QString();
    }
}

bool CoincideCampo(const data::Field& Campo, const QVariant& Clave, unsigned Opciones) {
    const QVariant Valor = Campo.value();
    const bool ValorNulo = !Valor.isValid() || Valor.isNull();
    const bool ClaveNula = !Clave.isValid() || Clave.isNull();
    if (ValorNulo || ClaveNula) return ValorNulo && ClaveNula;
    QVariant Convertido = Valor;
    // The field's value takes the key's type, not the other way round. With no options, a text
    // field "0012" searched with the integer 12 becomes 12, then the text "12", and matches; "abc"
    // does not convert and is no match.
    if (!Convertido.convert(Clave.metaType())) return false;
    const data::FieldType Tipo = Campo.dataType();
    if (EsCampoTexto(Tipo)) {
        QString Texto = Convertido.toString();
        QString TextoClave = Clave.toString();
        if (Opciones & LocalizarSinMayusculas) {
            Texto = text::upperSpanish(Texto);
            TextoClave = text::upperSpanish(TextoClave);
        }
        // The key must begin the field's text, not the reverse: key "MAD" finds "MADRID", but key
        // "MADRID" does not find "MAD".
        if (Opciones & LocalizarParcial) return Texto.startsWith(TextoClave);
        return Texto == TextoClave;
    }
    if (Tipo == data::FieldType::Date || Tipo == data::FieldType::Time ||
        Tipo == data::FieldType::DateTime) {
        const QString Texto = TextoFechaHora(Tipo, Convertido);
        // Two values that are no dates would both give an empty text and look equal, hence the
        // test for empty.
        return !Texto.isEmpty() && Texto == TextoFechaHora(Tipo, Clave);
    }
    // Numbers and other types end here, already of the key's type: an integer field 7 with the
    // text key "7" is compared as "7" with "7".
    return QVariant::compare(Convertido, Clave) == QPartialOrdering::Equivalent;
}

}  // namespace

void AsignarParametrosEmpresa(data::DataSet* DataSet) {
    // The cast also gives null for a null pointer, so this one test covers both a missing dataset
    // and one without parameters.
    auto* Sql = dynamic_cast<data::SqlDataSet*>(DataSet);
    if (!Sql) return;
    try {
        AsignarParametroSiExiste(*Sql, QStringLiteral("ParGrupoEmpresas"), IdGrupoActivo());
    } catch (const std::exception&) {
    }
    // A try of its own, so the company is still set when setting the group failed.
    try {
        AsignarParametroSiExiste(*Sql, QStringLiteral("ParEmpresa"), IdEmpresaActiva());
    } catch (const std::exception&) {
    }
}

void AsignarCamposEmpresa(data::DataSet* DataSet) {
    if (!DataSet) return;
    if (data::Field* Campo = DataSet->findField(QStringLiteral("GrupoEmpresas")))
        Campo->setValue(IdGrupoActivo());
    if (data::Field* Campo = DataSet->findField(QStringLiteral("Empresa")))
        Campo->setValue(IdEmpresaActiva());
}

void ActivarAuditoria(data::DataSet* DataSet) {
    if (auto* Editable = dynamic_cast<TvdIBDataSet*>(DataSet)) {
        Editable->ControlAuditoria = true;
        // The user is read at this moment. A dataset prepared before the main form exists is
        // stamped with 0 until this is called again.
        Editable->IdUsuarioActivo = IdUsuarioActivo();
    }
}

void AbrirConsultaAgencia(int IdAgencia, const QString& CPostal, data::DataSet* DataSet) {
    if (auto* Editable = dynamic_cast<TvdIBDataSet*>(DataSet)) {
        Reabrir(*Editable, [&] {
            Editable->setParam(QStringLiteral("IdAgencias"), IdAgencia);
            if (Editable->name() != QLatin1String("tReexpediciones")) {
                try {
                    // A failure here is swallowed, so an editable dataset without this parameter
                    // still opens by agency alone. In the query branch below the same failure goes
                    // to Reabrir's handlers and the query is not opened.
                    Editable->setParam(QStringLiteral("Cpostal"), CPostal);
                } catch (const std::exception&) {
                }
            }
        });
    } else if (auto* Consulta = dynamic_cast<TvdIBQuery*>(DataSet)) {
        Reabrir(*Consulta, [&] {
            Consulta->setParam(QStringLiteral("IdAgenciasTransporte"), IdAgencia);
            Consulta->setParam(QStringLiteral("CPostal"), CPostal);
        });
    }
}

void AbrirConsultaZona(int IdZona, data::DataSet* DataSet) {
    if (auto* Sql = dynamic_cast<data::SqlDataSet*>(DataSet))
        Reabrir(*Sql, [&] { Sql->setParam(QStringLiteral("IDZONAS"), IdZona); });
}

void AbrirTarifasZona(int IdZona, data::DataSet* DataSet, int Palets) {
    if (auto* Sql = dynamic_cast<data::SqlDataSet*>(DataSet)) {
        Reabrir(*Sql, [&] {
            Sql->setParam(QStringLiteral("IDZONAS"), IdZona);
            Sql->setParam(QStringLiteral("ParPalets"), Palets);
        });
    }
}

void BloquearCamposLista(data::DataSet* Tabla) {
    if (!Tabla) return;
    static const QStringList Editables = {QStringLiteral("Seleccionar"), QStringLiteral("Facturar"),
                                          QStringLiteral("Facturado"), QStringLiteral("Notas")};
    for (int i = 0; i < Tabla->fieldCount(); ++i) {
        data::Field* Campo = Tabla->field(i);
        // Sets the flag both ways: the four named fields become writable even if they were
        // read-only before.
        Campo->setReadOnly(!Editables.contains(Campo->fieldName(), Qt::CaseInsensitive));
    }
}

void DesbloquearCampos(data::DataSet* DataSet) {
    if (!DataSet) return;
    for (int i = 0; i < DataSet->fieldCount(); ++i) DataSet->field(i)->setReadOnly(false);
}

void ConfirmarCambiosDataSource(data::DataSource* Fuente) {
    data::DataSet* DataSet = Fuente ? Fuente->dataSet() : nullptr;
    if (!DataSet || !DataSet->active()) return;
    std::exception_ptr Fallo;
    try {
        if (DataSet->editing()) DataSet->post();
        // Reached also when nothing was being edited, so changes posted earlier are committed too.
        // A failed post jumps over it to the handler.
        if (auto* Editable = dynamic_cast<TvdIBDataSet*>(DataSet)) Editable->Commit(false);
    } catch (const db::Error& E) {
        try {
            TratarErrorBD(E);
        } catch (...) {
            // Whatever the error routine throws is held back so that the notice below still
            // appears; it is thrown again at the end. Errors other than db::Error are not caught
            // and skip the notice.
            Fallo = std::current_exception();
        }
    }
    // A successful post leaves edit mode, so still editing here means that the row was not stored.
    if (DataSet->editing())
        MostrarAviso(QStringLiteral("Aviso"),
                     QStringLiteral("Los cambios no se han confirmado correctamente ..."));
    if (Fallo) std::rethrow_exception(Fallo);
}

QString TextoConfirmarZona() {
    return QStringLiteral("           Para poder MODIFICAR,\n"
                          " debe confirmar el registro de la Zona.\n") +
           QStringLiteral("¿Desea confirmar los datos de la Zona?");
}

void ConfirmarZonaAntesDeEditar(TvdDBGrid* Grid, data::DataSource* Zona) {
    if (Grid) Grid->setReadOnly(true);
    // Makes the grid writable on every way out: nothing to confirm, the answer No, a finished post
    // or an exception from it. The grid is read-only while the question is open, so it cannot be
    // edited behind it.
    const auto Restaurar = qScopeGuard([Grid] {
        if (Grid) Grid->setReadOnly(false);
    });
    data::DataSet* DataSet = Zona ? Zona->dataSet() : nullptr;
    if (!DataSet || !DataSet->editing()) return;
    QApplication::beep();
    if (!ui::messages().question(QStringLiteral("Advertencia"), TextoConfirmarZona(),
                                 QStringLiteral("Sí"), QStringLiteral("No")))
        return;
    auto* Editable = dynamic_cast<TvdIBDataSet*>(DataSet);
    // Off only around this post. Both the failure path and the normal one set it to true again, so
    // later posts find it on.
    if (Editable) Editable->AvisoCommit = false;
    try {
        DataSet->post();
    } catch (...) {
        if (Editable) Editable->AvisoCommit = true;
        throw;
    }
    if (Editable) Editable->AvisoCommit = true;
}

namespace {

// The columns and fields of the recipient copy, in the order DestinatarioFilas keeps them.
// clang-format off
enum OrigenDestinatario {
    // Each value is an index into the name array below, so the two lists must change together and
    // in the same order: oCPostalProveedor is 6, and entry 6 is "CODIGOPOSTALPROVEEDOR". The
    // static_asserts check only the lengths, not the order.
    oCliente, oOcasional, oProveedor, oNombreProveedor, oLocalidadProveedor, oProvinciaProveedor,
    oCPostalProveedor, oTelefonoProveedor, oTelefono2Proveedor, oEmailProveedor,
    oDireccionProveedor, oPaisProveedor, oNombreClienteAux, oNombreCliente, oNombre1, oPoblacion,
    oProvincia, oCPDestino, oTelefono1, oTelefono2, oDireccion1, oMail, oPaisCod
};
const char* const kOrigenesDestinatario[] = {
    "CLIENTE", "ID_CLIENTEOCASIONAL", "PROVEEDOR", "NOMBREPROVEEDOR", "LOCALIDADPROVEEDOR",
    "PROVINCIAPROVEEDOR", "CODIGOPOSTALPROVEEDOR", "TELEFONOPROVEEDOR", "TELEFONO2PROVEEDOR",
    "EmailProveedor", "DIRECCIONPROVEEDOR", "PaisProveedor", "NombreClienteAux", "NOMBRECLIENTE",
    "DESTINATARIO_NOMBRE1", "DESTINATARIO_POBLACION", "DESTINATARIO_PROVINCIA",
    "CPDESTINO_TRANSPORTE", "DESTINATARIO_TELEFONO1", "DESTINATARIO_TELEFONO2",
    "DESTINATARIO_DIRECCION1", "DESTINATARIO_MAIL", "DESTINATARIO_PAISCOD"};
enum DestinoDestinatario {
    dCliente, dNombreCliente, dLocalidad, dProvincia, dCPostal, dTelefono, dTelefono2, dEmail,
    dDireccion, dPais
};
const char* const kDestinosDestinatario[] = {
    "Cliente", "NombreCliente", "Localidad", "Provincia", "CPostal", "Telefono", "Telefono2",
    "Email", "Direccion", "Pais"};
// clang-format on
static_assert(std::size(kOrigenesDestinatario) == DestinatarioFilas::kOrigenes);
static_assert(std::size(kDestinosDestinatario) == DestinatarioFilas::kDestinos);

}  // namespace

// Keeps references, not copies: both datasets must outlive this object, and their fields must stay
// in place once found.
DestinatarioFilas::DestinatarioFilas(data::DataSet& Consulta, data::DataSet& Tabla)
    : consulta_(Consulta), tabla_(Tabla) {}

const data::Field& DestinatarioFilas::origen(int i) const {
    // A reference to the cache slot, so the lookup below fills it for later rows. If fieldByName
    // fails the slot stays null and the next call tries again.
    data::Field*& f = origenes_[size_t(i)];
    if (!f) f = &consulta_.fieldByName(QString::fromLatin1(kOrigenesDestinatario[i]));
    return *f;
}

data::Field& DestinatarioFilas::destino(int i) const {
    data::Field*& f = destinos_[size_t(i)];
    if (!f) f = &tabla_.fieldByName(QString::fromLatin1(kDestinosDestinatario[i]));
    return *f;
}

// Picks the recipient in a fixed order: the client, else the occasional client, else the supplier;
// with none of them the row is left untouched. Fields are looked up only on the path a row takes,
// so a query without supplier columns works while no row needs them. Values are read from the
// query's current row at each call.
void DestinatarioFilas::Copiar(const Poner& Poner, const Pasar& Pasar) const {
    const auto Tal = [&](int A, int De) {
        // Only unchanged values may take this short way. Texts altered by QuitarSaltosLinea or
        // turned into strings go to Poner even when Pasar is given.
        if (Pasar)
            Pasar(destino(A), origen(De));
        else
            Poner(destino(A), origen(De).value());
    };
    const bool SinCliente = origen(oCliente).isNull();
    if (SinCliente && origen(oOcasional).isNull()) {
        if (origen(oProveedor).isNull()) return;
        Tal(dCliente, oProveedor);
        auto CopiarSiHay = [&](int A, int De, bool SinSaltos = false) {
            const data::Field& Campo = origen(De);
            if (Campo.isNull()) return;
            // The address loses its line breaks, so its value differs from the query's and cannot
            // go through Tal.
            if (SinSaltos)
                Poner(destino(A), QuitarSaltosLinea(Campo.asString()));
            else
                Tal(A, De);
        };
        CopiarSiHay(dNombreCliente, oNombreProveedor);
        CopiarSiHay(dLocalidad, oLocalidadProveedor);
        CopiarSiHay(dProvincia, oProvinciaProveedor);
        CopiarSiHay(dCPostal, oCPostalProveedor);
        CopiarSiHay(dTelefono, oTelefonoProveedor);
        CopiarSiHay(dTelefono2, oTelefono2Proveedor);
        CopiarSiHay(dEmail, oEmailProveedor);
        CopiarSiHay(dDireccion, oDireccionProveedor, true);
        CopiarSiHay(dPais, oPaisProveedor);
        return;
    }
    if (SinCliente) {
        Tal(dCliente, oOcasional);
        Tal(dNombreCliente, oNombreClienteAux);
    } else {
        Tal(dCliente, oCliente);
        // NOMBRECLIENTE only decides whether a name is written; the name itself comes from
        // DESTINATARIO_NOMBRE1. When it is null, the row keeps the name it had.
        if (!origen(oNombreCliente).isNull()) Tal(dNombreCliente, oNombre1);
    }
    // Unlike CopiarSiHay it does not skip nulls: a null text column is passed on and replaces what
    // the row held.
    auto CopiarTexto = [&](int A, int De, bool SinSaltos = false) {
        const data::Field& Campo = origen(De);
        // a text field's text is its value
        const data::FieldType Tipo = Campo.dataType();
        if (!SinSaltos && (Tipo == data::FieldType::String || Tipo == data::FieldType::Memo)) {
            Tal(A, De);
            return;
        }
        // A column that is not text is written as its text, so an integer postal code 28013
        // arrives as "28013".
        const QString Texto = Campo.asString();
        Poner(destino(A), SinSaltos ? QuitarSaltosLinea(Texto) : Texto);
    };
    CopiarTexto(dLocalidad, oPoblacion);
    CopiarTexto(dProvincia, oProvincia);
    CopiarTexto(dCPostal, oCPDestino);
    CopiarTexto(dTelefono, oTelefono1);
    CopiarTexto(dTelefono2, oTelefono2);
    CopiarTexto(dDireccion, oDireccion1, true);
    CopiarTexto(dEmail, oMail);
    CopiarTexto(dPais, oPaisCod);
}

void CargarDatosDestinatario(data::DataSet* Consulta, data::DataSet* Tabla) {
    if (!Consulta || !Tabla) return;
    // Without a Pasar, each value goes through setValue. The object lives for one call, so its
    // fields are looked up again next time; loops should keep a DestinatarioFilas instead.
    DestinatarioFilas(*Consulta, *Tabla).Copiar([](data::Field& Campo, const QVariant& Valor) {
        Campo.setValue(Valor);
    });
}

std::vector<std::pair<int, QVariant>> ValoresFilaNueva(data::DataSet& Tabla) {
    std::vector<std::pair<int, QVariant>> Valores;
    Tabla.append();
    // The index is the field's position in the table, so the pairs hold only while its fields keep
    // their order. If the third field alone gets a value, 0, the result is the single pair (2, 0).
    for (int i = 0; i < Tabla.fieldCount(); ++i)
        if (const QVariant v = Tabla.field(i)->value(); v.isValid()) Valores.emplace_back(i, v);
    Tabla.cancel();
    return Valores;
}

bool LocalizarRegistro(data::DataSet* DataSet, const QString& Campos, const QVariant& Valores,
                       unsigned Opciones) {
    if (!DataSet || !DataSet->active()) return false;
    // Pending edits are discarded, not posted, even if the search then finds nothing. It comes
    // before the bookmark so that the remembered position is not a row the cancel removes.
    if (DataSet->editing()) DataSet->cancel();
    const data::Bookmark Anterior = DataSet->bookmark();
    // Returns before the names are looked up, so an unknown field name fails only when there are
    // records.
    if (DataSet->isEmpty()) return false;
    const QStringList Nombres = Campos.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<data::Field*> Lista;
    QVariantList Claves;
    const bool EsLista = Valores.typeId() == QMetaType::QVariantList;
    const QVariantList Elementos = EsLista ? Valores.toList() : QVariantList();
    for (int i = 0; i < Nombres.size(); ++i) {
        data::Field& Campo = DataSet->fieldByName(Nombres.at(i).trimmed());
        // A list shorter than the names gives an invalid key for the rest, which matches only
        // nulls. A single value is used for each of the named fields.
        QVariant Clave = EsLista ? Elementos.value(i) : Valores;
        // The key is put in capitals once here, and becomes text even if it was a number; the
        // field's side is converted record by record.
        if ((Opciones & LocalizarSinMayusculas) && EsCampoTexto(Campo.dataType()) &&
            Clave.isValid() && !Clave.isNull())
            Clave = text::upperSpanish(Clave.toString());
        Lista.push_back(&Campo);
        Claves.append(Clave);
    }
    bool Encontrado = false;
    {
        // The block ends before the return, so the controls come back on with the dataset already
        // at its final record.
        ControlesDesactivados Desactivados(*DataSet);
        for (DataSet->first(); !DataSet->eof(); DataSet->next()) {
            bool Todos = true;
            for (size_t i = 0; i < Lista.size() && Todos; ++i)
                Todos = CoincideCampo(*Lista[i], Claves.at(qsizetype(i)), Opciones);
            if (Todos) {
                Encontrado = true;
                // Leaving the loop here keeps the found record current.
                break;
            }
        }
        if (!Encontrado && DataSet->bookmarkValid(Anterior)) DataSet->gotoBookmark(Anterior);
    }
    return Encontrado;
}

// Fields "Name:kind[size]" with kind S text, I integer, H small integer, F float, D date,
// T date and time.
void DefinirCampos(data::DataSet& tabla, const char* definicion) {
    // read in place: the data modules declare some hundred fields this way at every start
    const QLatin1StringView texto(definicion);
    // For "ID:I,NOMBRE:S40", 15 characters long, the first pass reads 0 to 4 and moves to 5; the
    // second finds no comma, reads 5 to 15 and moves to 16, which ends the loop.
    qsizetype inicio = 0;
    while (inicio <= texto.size()) {
        qsizetype fin = texto.indexOf(QLatin1Char(','), inicio);
        if (fin < 0) fin = texto.size();
        const QLatin1StringView campo = texto.sliced(inicio, fin - inicio);
        inicio = fin + 1;
        // Covers an empty definition, doubled commas and a comma at the end. The position has
        // already moved on, so skipping cannot loop forever.
        if (campo.isEmpty()) continue;
        const qsizetype dosPuntos = campo.indexOf(QLatin1Char(':'));
        const QLatin1StringView nombre = dosPuntos < 0 ? campo : campo.first(dosPuntos);
        QLatin1StringView tipo;
        if (dosPuntos >= 0) {
            tipo = campo.sliced(dosPuntos + 1);
            // Anything after a second colon is ignored: "NOTAS:S40:x" is read as "S40".
            const qsizetype otro = tipo.indexOf(QLatin1Char(':'));
            if (otro >= 0) tipo = tipo.first(otro);
        }
        data::FieldType t = data::FieldType::String;
        int tamano = 0;
        switch (tipo.isEmpty() ? '\0' : tipo.front().toLatin1()) {
        // "S40" gives 40. A bare "S" gives size 0, as its missing number reads as 0.
        case 'S': tamano = tipo.sliced(1).toInt(); break;
        case 'I': t = data::FieldType::Integer; break;
        case 'H': t = data::FieldType::SmallInt; break;
        case 'F': t = data::FieldType::Float; break;
        case 'D': t = data::FieldType::Date; break;
        case 'B': t = data::FieldType::Blob; break;
        // Takes 'T' and also a field with no kind or with a letter not listed above.
        default: t = data::FieldType::DateTime; break;
        }
        tabla.addField(QString(nombre), t, tamano);
    }
}
