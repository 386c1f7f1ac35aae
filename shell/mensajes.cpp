/*
 * Turns messages, questions and exceptions into modal dialogs. Each routine builds its box on the
 * stack, fills it and hands it to ui::messages(), which shows it or answers in its place; the
 * routine then reads the result. An exception enters at TratarExcepcion, goes to MostrarError,
 * which picks a box by the exception's dynamic type, and leaves as ui::Abort, so callers unwind
 * without showing it again. The two Instalar routines at the end plug this into the exception
 * guard and the editable datasets.
 */
#include "shell/mensajes.h"

#include "components/TvdIBDataSet.h"
#include "platform/data/error.h"
#include "platform/db/error.h"
#include "platform/text/windows1252.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/dialogos/confirmarproceso.h"
#include "shell/dialogos/dialogoaviso.h"
#include "shell/dialogos/dialogoavisoerror.h"
#include "shell/dialogos/dialogoavisorepeticion.h"
#include "shell/dialogos/dialogopeticiondatos.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <initializer_list>

QString RespuestaAvisoRepeticion;

namespace {

const QString kAviso = QStringLiteral("Aviso");

// Parented only so the dialog stays above the window that asked; it still centres on the screen.
QWidget* VentanaActiva() {
    // Null when no window of the program is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

// The separator goes between the lines and not after the last, and an empty entry leaves a blank
// line: "a", "" and "b" joined with a carriage return give "a", two returns and "b".
QString Lineas(std::initializer_list<QString> lineas, const QString& separador) {
    return QStringList(lineas).join(separador);
}

void MostrarError(const std::exception& E) {
    const QString Mensaje = MensajeExcepcion(E);
    const QString CR = QStringLiteral("\r");
    const auto* ErrorBD = dynamic_cast<const db::Error*>(&E);
    // A database error that is no lock conflict fails this test and, unless a later one matches,
    // ends as the plain notice of the last branch.
    if (ErrorBD && ErrorBD->isLockConflict()) {
        AvisoError(kAviso, Lineas({QStringLiteral("Coincidencia en el uso del registro."),
                                   QStringLiteral("Otro usuario lo tiene en uso."),
                                   QStringLiteral("Inténtelo de nuevo.    -No es un error-"),
                                   QString(39, u'-'),
                                   QStringLiteral("Error InterBase: (") + Mensaje + u')'},
                                  CR));
    } else if (dynamic_cast<const data::ConflictError*>(&E)) {
        // a save refused because another user changed what it would overwrite
        AvisoError(kAviso, Lineas({QStringLiteral("Coincidencia en el uso del registro."),
                                   QStringLiteral("Otro usuario lo ha cambiado."),
                                   QString(39, u'-'), Mensaje},
                                  CR));
    } else if (dynamic_cast<const ErrorSinRecursos*>(&E)) {
        AvisoError(QStringLiteral("Error de sistema"),
                   QStringLiteral("No hay recursos suficientes\r\r") + Mensaje);
    } else if (dynamic_cast<const std::bad_alloc*>(&E)) {
        AvisoError(QStringLiteral("Error de sistema"),
                   QStringLiteral("No hay memoria suficiente\r\r") + Mensaje);
    } else if (dynamic_cast<const ErrorAccesoMemoria*>(&E)) {
        AvisoError(
            QStringLiteral("Error de sistema"),
            Lineas({QStringLiteral("Acceso a memoria no permitido."),
                    QStringLiteral("Es posible que este utilizando demasiados recuros,"),
                    QStringLiteral("cierre ventanas que no utilice y reintente la operación."),
                    QString(), Mensaje},
                   CR));
    } else {
        Aviso(QStringLiteral("Aviso\r\n") + Mensaje);
    }
}

}  // namespace

bool MostrarAviso(const QString& Titulo, const QString& Texto) {
    TFormDialogoAviso Dialogo(VentanaActiva());
    Dialogo.setWindowTitle(Titulo);
    Dialogo.MemoMensaje->clear();
    Dialogo.MemoMensaje->setPlainText(ui::withLineFeeds(Texto));
    // The service gets the caller's own text, while the box shows the one passed through
    // withLineFeeds.
    ui::messages().showDialog(Dialogo, Titulo, Texto);
    return Dialogo.result() == QDialog::Accepted;
}

bool Aviso(const QString& Texto) {
    return MostrarAviso(kAviso, Texto);
}

bool AvisoErrorTitulo(const QString& Titulo, const QString& MensajeCorto,
                      const QString& MensajeLargo) {
    TFormDialogoAvisoError Dialogo(VentanaActiva());
    Dialogo.setWindowTitle(Titulo);
    Dialogo.fMensajeCorto = MensajeCorto;
    Dialogo.fMensajeLargo = MensajeLargo;
    // A message, not a question: a scripted run records it and it counts as Aceptar.
    ui::messages().showDialog(Dialogo, Titulo, MensajeCorto + u'\n' + MensajeLargo);
    return Dialogo.result() == QDialog::Accepted;
}

bool AvisoError(const QString& MensajeCorto, const QString& MensajeLargo) {
    return AvisoErrorTitulo(kAviso, MensajeCorto, MensajeLargo);
}

namespace {

// The confirmation box, with its two buttons captioned as the caller asks.
bool Confirmar(const QString& Titulo, const QString& Mensaje, const QString& Si,
               const QString& No) {
    // The try also covers building the dialog, so a failure there is handled like one while
    // showing it.
    try {
        TFormConfirmarProceso Dialogo(VentanaActiva());
        Dialogo.setWindowTitle(Titulo);
        Dialogo.BotonAceptar->setText(Si);
        Dialogo.BotonCancelar->setText(No);
        Dialogo.LabelMensaje->setText(ui::withLineFeeds(Mensaje));
        // The answer is the position of the pressed button in the caption list: 0 is the Si button
        // and 1 the No button, so anything but 0 counts as a refusal. The order of the two
        // captions must not change. They are read back from the buttons, so the service is offered
        // exactly what the box shows.
        const int Respuesta =
            ui::messages().runDialog(Dialogo, Titulo, Mensaje,
                                     {Dialogo.BotonAceptar->text(), Dialogo.BotonCancelar->text()});
        return Respuesta == 0;
    } catch (const ui::ScriptError&) {
        // A wrong answers script must stop the run, not pass as a confirmation.
        throw;
    } catch (...) {
        return true;
    }
}

}  // namespace

bool ConfirmarProceso(const QString& Titulo, const QString& Mensaje) {
    return Confirmar(Titulo, Mensaje, QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar"));
}

bool ConfirmarSiNo(const QString& Titulo, const QString& Mensaje) {
    return Confirmar(Titulo, Mensaje, QStringLiteral("&Sí"), QStringLiteral("&No"));
}

bool AvisoRepeticion(const QString& Mensaje) {
    TFormDialogoAvisoRepeticion Dialogo(VentanaActiva());
    Dialogo.LabelMensaje->setText(ui::withLineFeeds(Mensaje));
    // The captions must stay in the order of Letras, because the answer indexes that table: the
    // second button gives 1, which stores "N".
    const int Respuesta = ui::messages().runDialog(
        Dialogo, Dialogo.windowTitle(), Mensaje,
        {Dialogo.BitBtnAceptar->text(), Dialogo.BitBtnNo->text(), Dialogo.BotonCancelar->text()});
    static const char* const Letras[] = {"S", "N", "C"};
    // Tested before the table is read, since an index outside 0 to 2 would run past its three
    // entries.
    if (Respuesta < 0 || Respuesta > 2) return false;
    RespuestaAvisoRepeticion = QString::fromLatin1(Letras[Respuesta]);
    return true;
}

// What Texto holds on entry is not offered as a default: neither the scripted request nor the
// dialog receives it, and both paths overwrite it. A caller that wants to keep the old value on a
// cancel must save it first.
void PedirDato(const QString& Titulo, const QString& Mensaje, QString& Texto) {
    ui::MessageService& Servicio = ui::messages();
    // Only the real service shows our dialog; a scripted one answers a text request, which is
    // the one kind of question that takes a text.
    if (!dynamic_cast<ui::QtMessageService*>(&Servicio)) {
        // No answer becomes an empty text, so a caller cannot tell it from an empty one that was
        // accepted; the dialog's Cancelar below gives the same result.
        Texto = Servicio.requestText(Titulo, Mensaje, QString()).value_or(QString());
        return;
    }
    TFormDialogoPeticionDatos Dialogo(VentanaActiva());
    Dialogo.setWindowTitle(Titulo);
    Dialogo.lblMensaje->setText(ui::withLineFeeds(Mensaje));
    const int Respuesta = Servicio.runDialog(
        Dialogo, Titulo, Mensaje, {Dialogo.BotonAceptar->text(), Dialogo.BotonCancelar->text()});
    Texto = Respuesta == 0 ? Dialogo.edtPeticionDatos->text() : QString();
}

QString MensajeExcepcion(const std::exception& E) {
    // These carry the user's text apart from what(), which is English or encoded.
    if (const auto* Codificacion = dynamic_cast<const text::EncodingError*>(&E))
        return Codificacion->message();
    if (const auto* ErrorBD = dynamic_cast<const db::Error*>(&E)) return ErrorBD->message();
    // The text is read as UTF-8, so code that throws a standard exception with accented text must
    // encode it that way.
    return QString::fromUtf8(E.what());
}

void TratarExcepcion(const std::exception& E) {
    // A new Abort is thrown instead of using a bare throw, which would end the program if this
    // were called while no exception was being handled.
    if (dynamic_cast<const ui::Abort*>(&E)) throw ui::Abort();
    try {
        MostrarError(E);
    } catch (const ui::ScriptError&) {
        // A script error leaves as itself and not as an Abort, so a faulty answers script is not
        // taken for an operation that ended quietly.
        throw;
    } catch (const std::exception& Fallo) {
        // The operation ends all the same; the error it could not show goes to the log.
        qWarning("No se pudo mostrar el error \"%s\": %s", E.what(), Fallo.what());
    } catch (...) {
        qWarning("No se pudo mostrar el error \"%s\"", E.what());
    }
    // Reached whether or not the box could be shown. This keeps the [[noreturn]] promise: callers
    // may rely on nothing after the call being run.
    throw ui::Abort();
}

void TratarErrorBD(const db::Error& E) {
    TratarExcepcion(E);
}

void ErrorCrearFormulario(const std::exception& E, QWidget* Form) {
    // Deleting null does nothing, so a window that was never created needs no test. Otherwise the
    // caller's pointer is dangling from here on and must not be used. "Error General" is the short
    // text of the box, whose title stays "Aviso".
    delete Form;
    AvisoError(QStringLiteral("Error General"), MensajeExcepcion(E));
}

void InstalarTratamientoErrores() {
    ui::setDatabaseErrorClassifier(
        [](const std::exception& E) { return dynamic_cast<const db::Error*>(&E) != nullptr; });
    // The reference cast would throw std::bad_cast for any other type, so this handler relies on
    // the classifier above testing for the same db::Error. Change both together.
    ui::setDatabaseErrorHandler(
        [](const std::exception& E) { TratarErrorBD(dynamic_cast<const db::Error&>(E)); });
    ui::setErrorHandler([](const std::exception& E) { TratarExcepcion(E); });
}

void InstalarPreguntasDatos() {
    // ConfirmarSiNo is passed by address, so its parameters and result must keep matching what the
    // datasets expect.
    TvdIBDataSet::CambiarPregunta(&ConfirmarSiNo);
}
