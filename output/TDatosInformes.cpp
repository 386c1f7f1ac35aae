/*
 * Manages the print templates kept in the LISTADO field of the listings table: it imports,
 * exports, edits, copies, previews and prints them. PrepararTipoListado comes first, since it
 * chooses the data sets that the designer and the layout then use. Template bytes pass through
 * GeneradorListadosAfterReportLoaded, which parses them and reads or writes a file when asked, and
 * PrepararPaginas turns the parsed template into pages for the screen or the printer. The public
 * operations run inside Ejecutar, or catch failures themselves, so that errors end as messages to
 * the user. FicheroListado is shared state: the file dialog sets it and the load step uses it.
 */
#include "output/TDatosInformes.h"

#include "components/TvdIBQuery.h"
#include "output/consultaslistado.h"
#include "output/TFormCopiarPlantillaListado.h"
#include "output/TFormEdicionListado.h"
#include "output/TFormVistaPrevia.h"
#include "platform/db/error.h"
#include "platform/files/paths.h"
#include "platform/print/printing.h"
#include "platform/report/render.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinasventanas.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>

// Set by the constructor and cleared by the destructor. AbrirVistaPrevia tests it, because a
// preview can also be opened while no such object exists.
TDatosInformes* DatosInformes = nullptr;

namespace {

const QString kSinPlantilla = QStringLiteral("No existe plantilla asociada ...");

// The eighteen fields of both label tables, in this order.
constexpr char kCamposEtiquetas[] =
    "ALBARANVENTA:I,ALMACEN:I,DIRECCIONENVIO:I,BULTOS:F,IMAGENTRACKLING:B,NOTAS:S1024,"
    "NOTASTRASANPORTE:S1024,PORTESPAGADOSSN:H,TRACKING:S35,NUMEROBULTO:I,ENVIOA:S1024,"
    "REFERENCIAALBARAN:S25,NOMBREAGENCIA:S25,FECHAALBARAN:T,SERIEALBARAN:S4,NUMERO:I,PESO:F,"
    "ImagenEnBarrasSerieNumero:B";
// Eight more fields that only the Seur table gets, after the eighteen shared ones, 26 in total.
constexpr char kCamposSeur[] =
    "SERVICIO_CONTRATADO_SEUR:S20,CLAVE_REEMBOLSO_SEUR:S20,VALOR_REEMBOLSO_SEUR:F,"
    "CLAVE_SEGURO_SEUR:S20,VALOR_SEGURO_SEUR:F,EXPEDICION:I,CODIGOPRODUCTO_SEUR:S20,"
    "NOMBREPRODUCTO_SEUR:S20";

// Ends an operation: an abort passes, a database error goes to TratarErrorBD, any other
// failure shows `Linea` and its text and ends silently.
void AvisarFallo(const QString& Linea, const std::exception& E) {
    // Tested before the rest, otherwise a cancelled operation would be shown as an error.
    if (dynamic_cast<const ui::Abort*>(&E)) return;
    if (const auto* Bd = dynamic_cast<const db::Error*>(&E)) {
        // TratarErrorBD may end with an abort of its own. It is swallowed here because AvisarFallo
        // is called from a catch block of Ejecutar, and the abort would leave through it to the
        // caller.
        try {
            TratarErrorBD(*Bd);
        } catch (const ui::Abort&) {
        }
        return;
    }
    Aviso(Linea + MensajeExcepcion(E));
}

// A failure of the load hook, reported by its own line.
class ErrorCarga : public std::runtime_error {
public:
    // Keeps the QString beside the std::string of the base class, so the text is shown without
    // being converted back.
    explicit ErrorCarga(const QString& m) : std::runtime_error(m.toStdString()), mensaje(m) {}
    QString mensaje;
};

// The report and print errors carry their own QString message, so they are asked for it by type;
// whatever matches none of them goes to MensajeExcepcion.
QString TextoDe(const std::exception& E) {
    if (const auto* C = dynamic_cast<const ErrorCarga*>(&E)) return C->mensaje;
    if (const auto* F = dynamic_cast<const report::FormatError*>(&E)) return F->message();
    if (const auto* L = dynamic_cast<const report::LayoutError*>(&E)) return L->message();
    if (const auto* P = dynamic_cast<const print::PrintError*>(&E)) return P->message();
    return MensajeExcepcion(E);
}

// Runs `Operacion`; failures of the load hook are told by its line, others by `Linea`.
template <typename F>
void Ejecutar(const QString& Linea, F&& Operacion) {
    // Qt stacks override cursors, so a single restore would undo just the latest. The loop empties
    // the stack, including cursors set by a caller, and runs on success and on failure alike.
    const auto cursor = qScopeGuard([] {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
    // The first matching handler wins. ErrorCarga derives from std::runtime_error, so its handler
    // has to stay above the one for std::exception, or load failures would be shown with the
    // general line.
    try {
        Operacion();
    } catch (const ErrorCarga& E) {
        Aviso(QStringLiteral("Error en la carga del listado ...\r\n") + E.mensaje);
    } catch (const ui::Abort&) {
    } catch (const db::Error& E) {
        AvisarFallo(Linea, E);
    } catch (const std::exception& E) {
        Aviso(Linea + TextoDe(E));
    }
}

// The runner of a template's queries: on the main window's host database only.
std::unique_ptr<ConsultasListado> NuevasConsultas() {
    // Without the main window there is no database to query, and the result is null. Callers pass
    // that null on instead of failing here.
    if (!FormPrincipalTransportes) return nullptr;
    return std::make_unique<ConsultasListado>(FormPrincipalTransportes->BaseDatosKESTREL);
}

data::DataSet& TablaListados() {
    // Needs Datos to exist and its dsListados to be linked to a data set; neither is tested.
    return *Datos->dsListados.dataSet();
}

void EnEdicion(data::DataSet& Tabla) {
    // A closed table can't be edited, so opening comes first. A table already in edit is left
    // alone, which keeps the changes pending in the row.
    if (!Tabla.active()) Tabla.open();
    if (!Tabla.editing()) Tabla.edit();
}

// The preview takes the keys. Opened from a dialog (the print dialog), it waits for that
// dialog to close, which hands the activation back to the window under it.
void ActivarVistaPrevia(TFormVistaPrevia* Vista) {
    // A modal window that isn't a QDialog gives null here, and the preview is then activated at
    // once.
    auto* Modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (Modal && Modal->isVisible()) {
        // The zero timer lets the dialog finish closing and the activation settle before the
        // preview asks for it. The function then runs again from the start, so a second dialog is
        // waited for as well. With Vista as the context object, a preview destroyed in the
        // meantime receives no call, and the single-shot connection doesn't fire again if the
        // dialog is reused.
        QObject::connect(
            Modal, &QDialog::finished, Vista,
            [Vista] { QTimer::singleShot(0, Vista, [Vista] { ActivarVistaPrevia(Vista); }); },
            Qt::SingleShotConnection);
        return;
    }
    Vista->raise();
    Vista->activateWindow();
}

// The preview of prepared pages, maximised on top; it frees itself when closed.
void AbrirVistaPrevia(report::Document Paginas) {
    // No parent and no owner: the window lives on the heap until it is closed. The pages are moved
    // into it, so Paginas is spent after this line.
    auto* Vista = new TFormVistaPrevia(std::move(Paginas));
    Vista->setAttribute(Qt::WA_DeleteOnClose);
    // Holds the latest preview only. Opening another replaces the pointer but leaves the earlier
    // window open.
    if (DatosInformes) DatosInformes->UltimaVistaPrevia = Vista;
    Vista->showMaximized();
    ActivarVistaPrevia(Vista);
    Vista->Activar();
}

}  // namespace

// Publishes itself in DatosInformes and defines the fields of the three memory tables. Their names
// matter, because PrepararTipoListado registers the label tables under name() for the templates to
// find.
TDatosInformes::TDatosInformes(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatosInformes"));
    DatosInformes = this;
    RxMDEtiquetasAlbaranesVenta.setName(QStringLiteral("RxMDEtiquetasAlbaranesVenta"));
    DefinirCampos(RxMDEtiquetasAlbaranesVenta, kCamposEtiquetas);
    RxMDEtiquetasEnvioSeur.setName(QStringLiteral("RxMDEtiquetasEnvioSeur"));
    DefinirCampos(RxMDEtiquetasEnvioSeur, kCamposEtiquetas);
    DefinirCampos(RxMDEtiquetasEnvioSeur, kCamposSeur);
    RxDatosSeleccion.setName(QStringLiteral("RxDatosSeleccion"));
    DefinirCampos(RxDatosSeleccion, "TipoListado:I,NombreListado:S50,TituloListado:S128");
    dsRxDatosSeleccion.setDataSet(&RxDatosSeleccion);
}

TDatosInformes::~TDatosInformes() {
    // Closes the latest preview along with this object. One that the user has already closed was
    // freed by its own close attribute.
    if (UltimaVistaPrevia) delete UltimaVistaPrevia.data();
    // Compared first, so that destroying an older object doesn't clear the pointer of a newer one.
    if (DatosInformes == this) DatosInformes = nullptr;
}

// Knows the two label types; for any other it returns null, which PrepararTipoListado takes as
// having no data to offer.
TvdRxMemoryData* TDatosInformes::TablaTipoListado(int TipoListado) {
    if (TipoListado == kTipoEtiquetasAlbaranes) return &RxMDEtiquetasAlbaranesVenta;
    if (TipoListado == kTipoEtiquetasSeur) return &RxMDEtiquetasEnvioSeur;
    return nullptr;
}

// The name is just the proposal shown in the file dialog. An unknown type proposes nothing.
QString TDatosInformes::ArchivoEstandar(int TipoListado) {
    if (TipoListado == kTipoEtiquetasAlbaranes)
        return QStringLiteral("ListadoEtiquetasAlbaranesVenta.qr2");
    if (TipoListado == kTipoEtiquetasSeur) return QStringLiteral("ListadoEtiquetasEnvioSeur.qr2");
    return {};
}

// Must run before a listing is edited, previewed or printed, as those steps read DataSetsListado
// and DataSetPrincipalListado as they stand.
void TDatosInformes::PrepararTipoListado(int TipoListado) {
    // Cleared before the type is looked at, so an unknown type leaves an empty set instead of the
    // previous listing's tables.
    DataSetsListado.clear();
    DataSetPrincipalListado = nullptr;
    TvdRxMemoryData* Tabla = TablaTipoListado(TipoListado);
    if (!Tabla) return;
    if (!Tabla->active()) Tabla->open();
    // Company data is offered when the shared data module exists; a template that needs it finds
    // nothing under that name otherwise.
    if (DatosComunes) DataSetsListado.add(QStringLiteral("tEmpresas"), &DatosComunes->tEmpresas);
    DataSetsListado.add(Tabla->name(), Tabla);
    DataSetPrincipalListado = Tabla;
}

// Parses the template and does the file half of an import or export. On import the file's bytes
// replace Listado, which is then ignored; with Ninguno no file is touched. FicheroListado must be
// set beforehand, and an empty one counts as a file that can't be opened.
report::Report TDatosInformes::GeneradorListadosAfterReportLoaded(const QByteArray& Listado,
                                                                  ModoFicheroListado Modo) {
    QByteArray Bytes = Listado;
    try {
        if (Modo == ModoFicheroListado::Importar) {
            QFile Fichero(files::toLocalPath(FicheroListado));
            if (FicheroListado.isEmpty() || !Fichero.open(QIODevice::ReadOnly))
                throw ErrorCarga(QStringLiteral("No se puede abrir el fichero ") + FicheroListado);
            Bytes = Fichero.readAll();
        }
        // Parsing precedes the export, so bytes that aren't a readable template never overwrite a
        // file.
        report::Report Plantilla = report::read(Bytes);
        if (Modo == ModoFicheroListado::Exportar) {
            // QSaveFile writes to a temporary file and replaces the target at commit, so a failed
            // or short write leaves an existing file as it was. The bytes written are the stored
            // ones, not a new serialisation.
            QSaveFile Fichero(files::toLocalPath(FicheroListado));
            if (FicheroListado.isEmpty() || !Fichero.open(QIODevice::WriteOnly) ||
                Fichero.write(Bytes) != Bytes.size() || !Fichero.commit())
                throw ErrorCarga(QStringLiteral("No se puede escribir el fichero ") +
                                 FicheroListado);
        }
        return Plantilla;
    } catch (const report::FormatError& E) {
        // Converted so that Ejecutar reports it as a load failure, whichever operation asked for
        // the template.
        throw ErrorCarga(E.message());
    }
}

// Lays the template out against the data sets chosen by PrepararTipoListado. Shared by preview and
// printing, so both get the same pages and the same barcode warning.
report::Document TDatosInformes::PrepararPaginas(const report::Report& Listado) const {
    report::Binding Enlace;
    Enlace.main = DataSetPrincipalListado;
    Enlace.registry = &DataSetsListado;
    // a read-only transaction of this layout, ended with it
    const std::unique_ptr<ConsultasListado> Consultas =
        Listado.queries.empty() ? nullptr : NuevasConsultas();
    // Null when the template has no queries or there is no main window. Enlace just borrows the
    // pointer, so Consultas has to live until the layout is done.
    Enlace.queries = Consultas.get();
    report::Document Paginas = report::layout(Listado, Enlace);
    // what a barcode could not carry prints without it, and the clerk is told which value
    if (!Paginas.warnings.isEmpty())
        Aviso(QStringLiteral("El listado sale con el código de barras vacío.\r\n") +
              Paginas.warnings.join(QStringLiteral("\r\n")));
    return Paginas;
}

// ImpresoraSeleccionada is an index into the current printer list. With three printers, 0 to 2
// pick one, while -1 or 3 fall through to the template's own printer.
QString TDatosInformes::ImpresoraListado(const report::Report& Listado) const {
    const QStringList Impresoras = print::printers();
    if (ImpresoraSeleccionada >= 0 && ImpresoraSeleccionada < Impresoras.size())
        return Impresoras.at(ImpresoraSeleccionada);
    // the template's printer when this machine has it, else the default one
    if (Impresoras.contains(Listado.printer.printer)) return Listado.printer.printer;
    return {};
}

// Asks for the file and leaves the choice in FicheroListado for the load step. After a cancel it
// returns false, and FicheroListado holds the proposed name, so callers must stop there. Anything
// but Importar opens the save dialog.
bool TDatosInformes::ObtenerListadoOrigen(int TipoListado, ModoFicheroListado Modo) {
    FicheroListado = ArchivoEstandar(TipoListado);
    const QString Filtro = QStringLiteral("Ficheros de plantilla (*.QR2 *.qr2)");
    const std::optional<QString> Elegido =
        Modo == ModoFicheroListado::Importar
            ? ui::messages().openFileName(QStringLiteral("Importar un Listado"), FicheroListado,
                                          Filtro)
            : ui::messages().saveFileName(QStringLiteral("Exportar un Listado"), FicheroListado,
                                          Filtro);
    if (!Elegido || Elegido->isEmpty()) return false;
    FicheroListado = *Elegido;
    return true;
}

void TDatosInformes::CrearListado(data::Field& BlobField, int TipoListado) {
    Ejecutar(QStringLiteral("Error en la creación del listado ...\r\n"), [&] {
        // The row goes into edit before the question is asked, so it stays in edit even when the
        // user declines.
        EnEdicion(TablaListados());
        if (BlobField.isNull() ||
            ConfirmarProceso(
                QStringLiteral("Aviso"),
                QStringLiteral("El listado ya tiene una plantilla asociada,\n\r¿ desea "
                               "sobreescribirla ?")))
            CargarListado(BlobField, TipoListado);
    });
}

// Passes Crear as true, which lets a row without a template receive its first one.
void TDatosInformes::CargarListado(data::Field& BlobField, int TipoListado) {
    try {
        if (!ObtenerListadoOrigen(TipoListado, ModoFicheroListado::Importar)) return;
        EditarListadoInterno(BlobField, ModoFicheroListado::Importar, true);
    } catch (const ui::Abort&) {
    } catch (const std::exception&) {
        // Mainly reached when choosing the file fails. Failures while loading or editing were
        // already reported by the Ejecutar inside EditarListadoInterno and don't arrive here.
        Aviso(QStringLiteral("Error al cargar el Listado ..."));
    }
}

void TDatosInformes::SalvarListado(data::Field& BlobField, int TipoListado) {
    // Checked before the file dialog, so the user isn't asked for a file when there is nothing to
    // write.
    if (BlobField.isNull()) {
        Aviso(kSinPlantilla);
        return;
    }
    Ejecutar(QStringLiteral("Error en la grabación del listado ...\r\n"), [&] {
        if (!ObtenerListadoOrigen(TipoListado, ModoFicheroListado::Exportar)) return;
        // The file is written while the template loads, before the designer opens. Changes
        // accepted in the designer go to the row, not to that file.
        EditarListadoInterno(BlobField, ModoFicheroListado::Exportar, false);
    });
}

// Asks for no file: with Cargar or Salvar, FicheroListado must already hold the path. Since Crear
// is false, an import into an empty field is refused.
void TDatosInformes::EditarListado(data::Field& BlobField, bool Cargar, bool Salvar) {
    // both asked: the file written would be the one just read, so the import alone does it
    const ModoFicheroListado Modo = Cargar    ? ModoFicheroListado::Importar
                                    : Salvar ? ModoFicheroListado::Exportar
                                             : ModoFicheroListado::Ninguno;
    EditarListadoInterno(BlobField, Modo, false);
}

// Loads the template, shows the designer and stores the result in the field if it is accepted. The
// row is left in edit and not posted, so saving or cancelling it remains with the caller.
void TDatosInformes::EditarListadoInterno(data::Field& BlobField, ModoFicheroListado Modo,
                                          bool Crear) {
    // an import may bring a row its first template; anything else needs one
    if (BlobField.isNull() && !(Crear && Modo == ModoFicheroListado::Importar)) {
        Aviso(kSinPlantilla);
        return;
    }
    Ejecutar(QStringLiteral("Error en la edición del listado ...\r\n"), [&] {
        data::DataSet& Tabla = TablaListados();
        if (!Tabla.active()) Tabla.open();
        if (!Tabla.editing()) Tabla.edit();
        const QByteArray Antes = BlobField.value().toByteArray();
        const report::Report Plantilla = GeneradorListadosAfterReportLoaded(Antes, Modo);
        // Declared before the designer, which borrows the pointer, so that it is destroyed after
        // it.
        const std::unique_ptr<ConsultasListado> Consultas = NuevasConsultas();
        TFormEdicionListado Disenador(Plantilla, DataSetsListado, DataSetPrincipalListado,
                                      nullptr, Consultas.get());
        if (AlMostrarDialogo) AlMostrarDialogo(Disenador);
        const int Respuesta =
            ui::messages().runDialog(Disenador, QStringLiteral("Edición Listado"), Plantilla.name,
                                     {QStringLiteral("Aceptar"), QStringLiteral("Cancelar")});
        // The answer is the index of the button, 0 for Aceptar. On cancel the field keeps its
        // value, even after an import.
        if (Respuesta != 0) return;
        // what the designer refuses is never stored
        if (const QString Fallo = Disenador.Comprobar(); !Fallo.isEmpty()) {
            ui::messages().error(QStringLiteral("Edición Listado"), Fallo);
            return;
        }
        // Writing the field only on a difference avoids marking an untouched template as changed.
        // A null field reads as empty bytes in Antes and is set in any case.
        const QByteArray Despues = report::write(Disenador.Listado());
        if (Despues != Antes || BlobField.isNull()) BlobField.setValue(Despues);
    });
}

void TDatosInformes::PrevisualizarListado(data::Field& BlobField) {
    if (BlobField.isNull()) {
        Aviso(kSinPlantilla);
        return;
    }
    Ejecutar(QStringLiteral("Error en la previsualización del listado ...\r\n"), [&] {
        const report::Report Plantilla = GeneradorListadosAfterReportLoaded(
            BlobField.value().toByteArray(), ModoFicheroListado::Ninguno);
        // Pages are complete before a window exists, so a layout failure shows a message and no
        // empty preview.
        report::Document Paginas = PrepararPaginas(Plantilla);
        // the row's own name: a copied template still carries its source's
        const data::Field* Nombre =
            BlobField.dataSet() ? BlobField.dataSet()->findField(QStringLiteral("NOMBRE"))
                                : nullptr;
        // The template's own title remains when the field belongs to no data set, has no NOMBRE
        // beside it, or that name is empty.
        if (Nombre && !Nombre->asString().isEmpty()) Paginas.title = Nombre->asString();
        AbrirVistaPrevia(std::move(Paginas));
    });
}

void TDatosInformes::ImprimirListado(data::Field& BlobField) {
    if (BlobField.isNull()) {
        Aviso(kSinPlantilla);
        return;
    }
    Ejecutar(QStringLiteral("Error en la impresión del listado ...\r\n"), [&] {
        const report::Report Plantilla = GeneradorListadosAfterReportLoaded(
            BlobField.value().toByteArray(), ModoFicheroListado::Ninguno);
        // Printing sends a PDF made from the same pages as the preview. A failure up to here
        // leaves no job in the queue.
        const QByteArray Pdf = report::toPdf(PrepararPaginas(Plantilla));
        // ImprimirXCopias of 0 or less still prints one copy.
        print::sendJob(ImpresoraListado(Plantilla), Plantilla.name, Pdf, print::DataType::Pdf,
                       std::max(1, ImprimirXCopias));
    });
}

void TDatosInformes::CopiarListado(int TipoListado) {
    Ejecutar(QStringLiteral("Error en la copia del listado ...\r\n"), [&] {
        data::DataSet& Tabla = TablaListados();
        TFormCopiarPlantillaListado Dialogo;
        Dialogo.TipoListado = TipoListado;
        // a row being inserted has its generated id already, but no saved template yet
        if (Tabla.active() && Tabla.state() != data::State::Insert &&
            !Tabla.fieldByName(QStringLiteral("IDLISTADOS")).isNull())
            Dialogo.Listado = Tabla.fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
        // Called after TipoListado and Listado are set, so the dialog has both when it loads.
        Dialogo.Cargar();
        if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
        const int Respuesta =
            ui::messages().runDialog(Dialogo, QStringLiteral("Copiar Plantilla"), QString(),
                                     {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")});
        if (Respuesta != 0 ||
            !ConfirmarProceso(QStringLiteral("Aviso"), QStringLiteral("¿ Confirma los cambios ?")))
            return;
        // Zero means that no source listing was chosen.
        if (Dialogo.Listado == 0) return;
        data::Field& Blob = Tabla.fieldByName(QStringLiteral("LISTADO"));
        if (!Blob.isNull() &&
            !ConfirmarProceso(QStringLiteral("Aviso"),
                              QStringLiteral("¿ Sobreescribir la plantilla actual ?")))
            return;
        QVariant Origen;
        {
            // Reads the source with a query of its own, so the listings table stays on the row
            // that receives the copy. The block ends the query before that row is changed.
            TvdIBQuery Consulta(&FormPrincipalTransportes->BaseDatosKESTREL,
                                &FormPrincipalTransportes->IBTTransportes);
            Consulta.setName(QStringLiteral("ConsultaCopiarListado"));
            Consulta.setSelectSql(QStringLiteral("SELECT LISTADO FROM LISTADOS") +
                                  QStringLiteral(" WHERE (IDLISTADOS = %1)").arg(Dialogo.Listado));
            Consulta.open();
            if (!Consulta.isEmpty())
                Origen = Consulta.fieldByName(QStringLiteral("LISTADO")).value();
            Consulta.close();
        }
        // a template deleted meanwhile: nothing to copy
        if (!Origen.isValid()) return;
        if (!Tabla.editing()) Tabla.edit();
        Blob.setValue(Origen);
        // Unlike the editing path, a copy is posted at once, so no separate save is needed.
        if (Tabla.editing()) Tabla.post();
    });
}

void TDatosInformes::CargarRxDatosSeleccion(int TipoListado, const QString& NombreListado,
                                            const QString& TituloListado) {
    RxDatosSeleccion.close();
    RxDatosSeleccion.open();
    // The values are matched by position to the fields defined in the constructor: type, name of
    // up to 50 characters, title of up to 128.
    RxDatosSeleccion.appendRecord({TipoListado, NombreListado, TituloListado});
}

// Lets code elsewhere open a preview through the Fabricas hook without knowing this window. The
// document arrives as a const reference and is copied, so the caller keeps its own.
void RegistrarVistaPrevia() {
    Fabricas().MostrarVistaPrevia = [](const report::Document& Paginas) {
        AbrirVistaPrevia(Paginas);
    };
}
