// The message routines, their dialogs and the two routines that end a failed operation.
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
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
#include "shell/mensajes.h"
#include "support/tempdatabase.h"

#include <ibase.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

using testsupport::TempDatabase;
using ui::Message;
using ui::MessageKind;

// Tests the message routines at two levels. Scripted tests install a ServicioEspia through
// ui::ScopedMessages, call a routine and compare what was recorded. Key tests install
// ui::QtMessageService, where alAbrirse() queues an action before the routine blocks in exec() and
// actuar() then presses a key or clicks a button. Error tests throw into the handlers and expect
// one message followed by ui::Abort. RespuestaAvisoRepeticion, the error handlers and quedoAbierto
// are global, so init() resets them before each row. The two metatype declarations let exceptions
// and callables travel as data columns.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::function<QString()>)

namespace {

// The scripted service, also noting which dialog class each custom dialog was, and able to
// fail like a dialog that cannot be shown.
class ServicioEspia final : public ui::MessageService {
public:
    // The empty default suits routines that take no answer. One that asks something needs its
    // reply here, since the script answers instead of a person.
    explicit ServicioEspia(QStringList respuestas = {}) : guion(std::move(respuestas)) {}

    // Does the recording and answering. Public so that a test can also check that no scripted
    // answer was left over.
    ui::ScriptedMessageService guion;
    QStringList dialogos;  // class name and caption of each custom dialog
    // While true, the methods that call comprobar() throw before anything is recorded. The file,
    // folder and printer pickers do not look at it.
    bool fallar = false;

    void notice(const QString& c, const QString& t) override {
        comprobar();
        guion.notice(c, t);
    }
    void error(const QString& c, const QString& t) override {
        comprobar();
        guion.error(c, t);
    }
    int choose(const QString& c, const QString& t, const QStringList& b, int d, int e) override {
        comprobar();
        return guion.choose(c, t, b, d, e);
    }
    // No QDialog arrives here, so nothing is added to dialogos. That is why the PedirDato rows of
    // scriptedRun_data() expect an empty "dialog" column.
    std::optional<QString> requestText(const QString& c, const QString& p,
                                       const QString& i) override {
        comprobar();
        return guion.requestText(c, p, i);
    }
    // Goes straight to the script without comprobar(), as do the other three pickers below.
    std::optional<QString> openFileName(const QString& c, const QString& d,
                                        const QString& f) override {
        return guion.openFileName(c, d, f);
    }
    std::optional<QString> saveFileName(const QString& c, const QString& d,
                                        const QString& f) override {
        return guion.saveFileName(c, d, f);
    }
    std::optional<QString> folderName(const QString& c, const QString& d) override {
        return guion.folderName(c, d);
    }
    std::optional<QString> choosePrinter(const QStringList& p, const QString& c) override {
        return guion.choosePrinter(p, c);
    }
    // The order matters: comprobar() comes first, so a dialog that fails to show leaves both
    // dialogos and registro() as they were.
    void showDialog(QDialog& dialogo, const QString& c, const QString& t) override {
        comprobar();
        anotar(dialogo);
        guion.showDialog(dialogo, c, t);
    }
    // The result comes from the script, and the routine under test turns it into its own return
    // value. Checks and notes in the same order as showDialog().
    int runDialog(QDialog& dialogo, const QString& c, const QString& t,
                  const QStringList& respuestas) override {
        comprobar();
        anotar(dialogo);
        return guion.runDialog(dialogo, c, t, respuestas);
    }

    // A reference into guion, valid only as long as this object lives.
    const QList<Message>& registro() const { return guion.recorded(); }

private:
    // The text thrown here reappears at the end of the warnings that failedShowingStillAborts()
    // expects, so the two must change together.
    void comprobar() const {
        if (fallar) throw std::runtime_error("no hay pantalla");
    }
    // The meta object gives the real derived class although the parameter is a plain QDialog. A
    // titled notice yields "TFormDialogoAviso Aviso"; an untitled dialog still gets the separating
    // space, as in "TFormDialogoAvisoRepeticion ".
    void anotar(const QDialog& dialogo) {
        dialogos << QString::fromLatin1(dialogo.metaObject()->className()) + u' ' +
                        dialogo.windowTitle();
    }
};

// Builds a status vector the way the engine lays it out: a tag before each code and an end mark
// after the last. Codes {335544336, 335544451} give five entries: gds, 335544336, gds, 335544451,
// end. Without the end mark a reader would run past the vector.
db::Error errorMotor(std::vector<long> codigos, const QString& mensaje) {
    std::vector<intptr_t> estado;
    for (long codigo : codigos) {
        estado.push_back(isc_arg_gds);
        estado.push_back(codigo);
    }
    estado.push_back(isc_arg_end);
    return db::Error(std::move(estado), -901, mensaje);
}

// Runs one statement inside the caller's transaction and does not commit, so the caller decides
// whether the change stays. Engine failures leave as db::Error, which the two tests with real
// conflicts catch.
void ejecutar(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.setVerbatim(true);
    s.execute();
}

// The fixed middle of the lock message. Tests put "Aviso\n" before it and the engine's text plus
// ")" after it, which closes the parenthesis left open here. Its lines are parted by a bare "\r",
// and the comparison is exact.
const QString kBloqueo = QStringLiteral(
    "Coincidencia en el uso del registro.\r"
    "Otro usuario lo tiene en uso.\r"
    "Inténtelo de nuevo.    -No es un error-\r"
    "---------------------------------------\r"
    "Error InterBase: (");

// Set when the test itself had to end a dialog: it never became active, or a key or click left
// it open. cleanup() fails the test then, whatever the result looked like.
bool quedoAbierto = false;

// Rejecting lets exec() return, so the test goes on instead of hanging. The flag is needed because
// the rejected result is the same one Esc gives, and a row expecting false would otherwise pass.
void terminar(QDialog* dialogo) {
    quedoAbierto = true;
    dialogo->reject();
}

// Acts on the modal window once its exec() is running and the window is active.
void alAbrirse(std::function<void(QDialog*)> accion, int intentos = 100) {
    // The timer cannot fire until events are processed, which happens once the routine called
    // afterwards enters exec(). Call this before the routine, then, and keep whatever the action
    // captures by reference alive until the routine returns.
    QTimer::singleShot(0, qApp, [accion = std::move(accion), intentos]() mutable {
        auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialogo) {
            // Queues another look rather than looping here, so the event loop can go on and show
            // the dialog in between. Starting from 100, that makes at most 101 looks.
            if (intentos > 0) alAbrirse(std::move(accion), intentos - 1);
            return;
        }
        // Keys go to the focus widget, and there is none in a window that is not active, so the
        // action would prove nothing.
        if (!QTest::qWaitForWindowActive(dialogo)) return terminar(dialogo);
        accion(dialogo);
    });
}

// A key as a person presses it: to the widget that has the focus.
void pulsar(QWidget* dialogo, Qt::Key tecla) {
    // The focus widget may be null or belong to another window; the key then goes to the dialog
    // itself. A button or edit that does not use Enter or Esc passes it up to the QDialog, which
    // is how the default button and rejection are reached.
    QWidget* destino = QApplication::focusWidget();
    QTest::keyClick(destino && destino->window() == dialogo ? destino : dialogo, tecla);
}

// "enter", "escape", "space", "close", or the objectName of a button to click.
void actuar(QDialog* dialogo, const QString& accion) {
    // The four words are compared before button names are searched. Buttons are found by
    // objectName, so changing a caption does not disturb the rows. A name that matches nothing
    // ends the dialog through terminar() and the row fails.
    if (accion == u"enter")
        pulsar(dialogo, Qt::Key_Return);
    else if (accion == u"escape")
        pulsar(dialogo, Qt::Key_Escape);
    else if (accion == u"space")
        pulsar(dialogo, Qt::Key_Space);
    else if (accion == u"close")
        dialogo->close();
    else if (auto* boton = dialogo->findChild<QPushButton*>(accion))
        boton->click();
    else
        return terminar(dialogo);
    // A key or click that did nothing leaves the dialog open: end it, so the test fails
    // instead of hanging.
    QTimer::singleShot(0, dialogo, [dialogo] {
        // Already hidden means that the key or click did its work. With the dialog as context
        // object, the timer is dropped if the dialog is destroyed first.
        if (!dialogo->isVisible()) return;
        quedoAbierto = true;
        // -99 is neither QDialog::Accepted (1) nor QDialog::Rejected (0), so it cannot be taken
        // for one of the normal results.
        dialogo->done(-99);
    });
}

// Gives an empty string when nothing has the focus, so the comparison fails with a readable value
// instead of dereferencing null.
QString nombreFoco() {
    QWidget* foco = QApplication::focusWidget();
    return foco ? foco->objectName() : QString();
}

}  // namespace

// Qt Test feeds each _data() slot's rows to the slot of the same name and runs init() and
// cleanup() around every row. The database is shared by the whole run, so a test that writes to
// ZONAS has to leave it empty for the next one.
class TestMensajes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exceptionShowsOneMessageThenAborts_data();
    void exceptionShowsOneMessageThenAborts();
    void failedShowingStillAborts();
    void realLockConflict();
    void realDuplicateKey();
    void errorCrearFormularioFreesTheWindow();

    void scriptedRun_data();
    void scriptedRun();
    void dialogThatCannotBeShown();

    void dialogLook_data();
    void dialogLook();
    void avisoKeys_data();
    void avisoKeys();
    void avisoErrorKeys_data();
    void avisoErrorKeys();
    void confirmarProcesoKeys_data();
    void confirmarProcesoKeys();
    void confirmarSiNoEsElCuadroDeConfirmar();
    void avisoRepeticionAnswers_data();
    void avisoRepeticionAnswers();
    void pedirDato_data();
    void pedirDato();

private:
    // Created once in initTestCase() and destroyed with the test object. The transactions on it
    // are locals of the tests, so they are gone by then.
    std::unique_ptr<TempDatabase> temp_;
};

// The commit makes the table visible to later transactions, including those of the second
// connection in realLockConflict(). The primary key is what realDuplicateKey() runs into.
void TestMensajes::initTestCase() {
    temp_ = std::make_unique<TempDatabase>();
    db::Transaction tr(temp_->database());
    ejecutar(tr, QStringLiteral("CREATE TABLE ZONAS (ID INTEGER NOT NULL PRIMARY KEY, "
                                "NOMBRE VARCHAR(30))"));
    tr.commit();
}

// "X" is none of the letters the buttons give (S, N, C), so a test can tell an answer left
// untouched from one that was set.
void TestMensajes::init() {
    ui::resetErrorHandling();
    RespuestaAvisoRepeticion = QStringLiteral("X");
    quedoAbierto = false;
}

// Handlers set by InstalarTratamientoErrores() must not outlast their test. They are reset before
// the check because QVERIFY2 returns from the function when it fails.
void TestMensajes::cleanup() {
    ui::resetErrorHandling();
    QVERIFY2(!quedoAbierto, "the dialog did not close by itself");
}

// An exception_ptr keeps the exception's real type, so one column can hold engine errors, standard
// exceptions and ui::Abort alike, and the test can rethrow them unchanged.
void TestMensajes::exceptionShowsOneMessageThenAborts_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("dialog");  // class and caption; empty when nothing is shown
    QTest::addColumn<QString>("text");

    // Class name and caption as ServicioEspia::anotar() writes them. In the error box rows the
    // expected text is the short message, "\n" and the long message; in the plain notice rows
    // "Aviso" and "\r\n" precede the error's own text.
    const QString caja = QStringLiteral("TFormDialogoAvisoError Aviso");
    const QString aviso = QStringLiteral("TFormDialogoAviso Aviso");
    const QString sistema = QStringLiteral("Error de sistema\n");

    QTest::newRow("lock conflict")
        << std::make_exception_ptr(errorMotor({335544345}, "lock conflict on no wait transaction"))
        << caja << "Aviso\n" + kBloqueo + "lock conflict on no wait transaction)";
    // The conflict has to be recognised although its code is not the first in the vector. Together
    // with the next row, which has 335544336 alone and gets the plain notice, this shows that the
    // second code decides.
    QTest::newRow("lock conflict as Firebird 3 reports it")
        << std::make_exception_ptr(errorMotor({335544336, 335544451},
                                              "deadlock\n-update conflicts with concurrent update"))
        << caja << "Aviso\n" + kBloqueo + "deadlock\n-update conflicts with concurrent update)";
    QTest::newRow("deadlock alone is an ordinary error")
        << std::make_exception_ptr(errorMotor({335544336}, "deadlock")) << aviso
        << QStringLiteral("Aviso\r\ndeadlock");
    QTest::newRow("out of resources")
        << std::make_exception_ptr(ErrorSinRecursos("Sin identificadores de ventana")) << caja
        << sistema + "No hay recursos suficientes\r\rSin identificadores de ventana";
    // The tail is whatever std::bad_alloc::what() returns in the standard library in use; another
    // library may word it differently.
    QTest::newRow("out of memory") << std::make_exception_ptr(std::bad_alloc()) << caja
                                   << sistema + "No hay memoria suficiente\r\rstd::bad_alloc";
    QTest::newRow("access violation")
        << std::make_exception_ptr(ErrorAccesoMemoria("Lectura de la dirección 00000000")) << caja
        << sistema +
               "Acceso a memoria no permitido.\r"
               "Es posible que este utilizando demasiados recuros,\r"
               "cierre ventanas que no utilice y reintente la operación.\r\r"
               "Lectura de la dirección 00000000";
    QTest::newRow("any other exception")
        << std::make_exception_ptr(std::runtime_error("Conexión perdida")) << aviso
        << QStringLiteral("Aviso\r\nConexión perdida");
    const text::EncodingError codificacion(QStringLiteral("NOMBRE"), QStringLiteral("Ω"));
    // Ω does not exist in Windows-1252. The row compares with message(), so a handler that showed
    // what() for this type would fail.
    QTest::newRow("its Spanish message, not what()")
        << std::make_exception_ptr(codificacion) << aviso << "Aviso\r\n" + codificacion.message();
    // An Abort shows nothing. Empty columns make both expected lists empty, yet the handler must
    // still end with ui::Abort.
    QTest::newRow("silent abort") << std::make_exception_ptr(ui::Abort()) << QString() << QString();
}

// Called directly and from a handler inside the guard with the handlers installed: the same
// one message, then the silent abort, and nothing after it runs.
void TestMensajes::exceptionShowsOneMessageThenAborts() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, dialog);
    QFETCH(QString, text);
    // One Notice entry with caption "Aviso", or an empty list when the row names no dialog.
    // Comparing whole lists also catches a message shown twice.
    const QList<Message> esperado =
        dialog.isEmpty() ? QList<Message>{}
                         : QList<Message>{{MessageKind::Notice, QStringLiteral("Aviso"), text}};
    const QStringList dialogos = dialog.isEmpty() ? QStringList{} : QStringList{dialog};

    {
        // Each half has its own spy in its own block, so the second count starts from zero. The
        // spy is declared before ScopedMessages and therefore outlives its use as the current
        // service.
        ServicioEspia espia;
        ui::ScopedMessages usar(espia);
        try {
            // Rethrowing and catching by const reference hands TratarExcepcion() the real object,
            // so it can still tell the types apart.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            QVERIFY_THROWS_EXCEPTION(ui::Abort, TratarExcepcion(e));
        }
        QCOMPARE(espia.registro(), esperado);
        QCOMPARE(espia.dialogos, dialogos);
    }
    {
        ServicioEspia espia;
        ui::ScopedMessages usar(espia);
        InstalarTratamientoErrores();
        bool despues = false;
        // guard() returns false when its body was ended by an exception. Here it is the installed
        // handlers, not the body, that show the message.
        QVERIFY(!ui::guard([&] {
            std::rethrow_exception(error);
            despues = true;
        }));
        QVERIFY(!despues);
        QCOMPARE(espia.registro(), esperado);
        QCOMPARE(espia.dialogos, dialogos);
    }
}

void TestMensajes::failedShowingStillAborts() {
    ServicioEspia espia;
    // Showing now throws std::runtime_error. The handlers have to absorb it and still throw
    // ui::Abort, otherwise the failed operation would end with the wrong exception.
    espia.fallar = true;
    ui::ScopedMessages usar(espia);
    // the error it could not show goes to the log
    QTest::ignoreMessage(QtWarningMsg, "No se pudo mostrar el error \"x\": no hay pantalla");
    // Expected messages are announced before the calls that log them; Qt Test fails the test if
    // one does not arrive.
    QTest::ignoreMessage(QtWarningMsg, "No se pudo mostrar el error \"lock\": no hay pantalla");
    QVERIFY_THROWS_EXCEPTION(ui::Abort, TratarExcepcion(std::runtime_error("x")));
    QVERIFY_THROWS_EXCEPTION(ui::Abort, TratarErrorBD(errorMotor({335544345}, "lock")));
}

void TestMensajes::realLockConflict() {
    // Committed first so that both transactions opened below can see row 1.
    db::Transaction preparar(temp_->database());
    ejecutar(preparar, QStringLiteral("INSERT INTO ZONAS (ID, NOMBRE) VALUES (1, 'Norte')"));
    preparar.commit();

    db::Database otra;
    temp_->attachAnother(otra);
    db::Transaction suya(otra, db::TransactionOptions::sharedHost());
    db::Transaction mia(temp_->database(), db::TransactionOptions::sharedHost());
    // Left uncommitted on purpose: it holds row 1, so the update through mia further down is
    // refused with a real conflict.
    ejecutar(suya, QStringLiteral("UPDATE ZONAS SET NOMBRE = 'Suya' WHERE ID = 1"));

    ServicioEspia espia;
    ui::ScopedMessages usar(espia);
    QString mensaje;
    bool despues = false;
    // No handlers are installed in this test. The body calls TratarErrorBD() itself, which shows
    // the message and throws ui::Abort, and guard() then ends quietly without a second message.
    QVERIFY(!ui::guard([&] {
        try {
            ejecutar(mia, QStringLiteral("UPDATE ZONAS SET NOMBRE = 'Mia' WHERE ID = 1"));
        } catch (const db::Error& e) {
            // Kept because the wording comes from the server; the expected text is built around it
            // instead of being written out here.
            mensaje = e.message();
            TratarErrorBD(e);
        }
        despues = true;
    }));
    QVERIFY(!despues);
    // Proves that the catch was reached: without a conflict the string would still be empty.
    QVERIFY(!mensaje.isEmpty());
    QCOMPARE(espia.dialogos, QStringList{"TFormDialogoAvisoError Aviso"});
    QCOMPARE(
        espia.registro(),
        (QList<Message>{{MessageKind::Notice, "Aviso", "Aviso\n" + kBloqueo + mensaje + u')'}}));

    // Both transactions end before the cleanup, since the DELETE would otherwise meet the row
    // still held by suya. The second connection is detached once its transaction is over.
    mia.rollback();
    suya.rollback();
    otra.detach();
    db::Transaction limpiar(temp_->database());
    ejecutar(limpiar, QStringLiteral("DELETE FROM ZONAS"));
    limpiar.commit();
}

void TestMensajes::realDuplicateKey() {
    db::Transaction tr(temp_->database());
    // Stays uncommitted: the second insert uses the same transaction, sees ID 7 taken and is
    // refused by the primary key. The rollback at the end leaves ZONAS empty.
    ejecutar(tr, QStringLiteral("INSERT INTO ZONAS (ID, NOMBRE) VALUES (7, 'Sur')"));

    ServicioEspia espia;
    ui::ScopedMessages usar(espia);
    InstalarTratamientoErrores();
    QString mensaje;
    // Unlike realLockConflict(), the body rethrows, so the error reaches the installed handlers. A
    // duplicate key is no lock conflict and must come out in the plain notice with the engine's
    // own text.
    QVERIFY(!ui::guard([&] {
        try {
            ejecutar(tr, QStringLiteral("INSERT INTO ZONAS (ID, NOMBRE) VALUES (7, 'Otra')"));
        } catch (const db::Error& e) {
            QVERIFY(e.hasCode(db::codes::kUniqueKeyViolation));
            mensaje = e.message();
            throw;
        }
    }));
    QVERIFY(!mensaje.isEmpty());
    QCOMPARE(espia.dialogos, QStringList{"TFormDialogoAviso Aviso"});
    QCOMPARE(espia.registro(),
             (QList<Message>{{MessageKind::Notice, "Aviso", "Aviso\r\n" + mensaje}}));
    tr.rollback();
}

void TestMensajes::errorCrearFormularioFreesTheWindow() {
    ServicioEspia espia;
    ui::ScopedMessages usar(espia);
    // QPointer turns null when its widget is deleted. The check follows the call directly, so the
    // window has to be gone when ErrorCrearFormulario() returns, not at some later pass of the
    // event loop.
    QPointer<QWidget> ventana = new QWidget;
    ErrorCrearFormulario(std::runtime_error("Falta la tabla ZONAS"), ventana);
    QVERIFY(ventana.isNull());
    // A null window is accepted and the error is still shown. Both calls return normally: this
    // routine does not end in ui::Abort as the other two do.
    ErrorCrearFormulario(std::runtime_error("Sin ventana"), nullptr);
    QCOMPARE(espia.dialogos,
             (QStringList{"TFormDialogoAvisoError Aviso", "TFormDialogoAvisoError Aviso"}));
    QCOMPARE(espia.registro(),
             (QList<Message>{{MessageKind::Notice, "Aviso", "Error General\nFalta la tabla ZONAS"},
                             {MessageKind::Notice, "Aviso", "Error General\nSin ventana"}}));
}

// Each row holds a callable that turns its result into text, so routines returning a bool, a bool
// plus a letter, or an edited string share one "outcome" column.
void TestMensajes::scriptedRun_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<std::function<QString()>>("call");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    const auto si = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // The callables capture si by copy because they run later, in scriptedRun(), when this
    // function's locals no longer exist.
    const std::function<QString()> aviso = [si] { return si(Aviso("Grabado.\r\nFin")); };
    const std::function<QString()> mostrar = [si] {
        return si(MostrarAviso("Error en Show", "Falta"));
    };
    const std::function<QString()> error = [si] { return si(AvisoError("Corto", "Largo\rdos")); };
    const std::function<QString()> errorTitulo = [si] {
        return si(AvisoErrorTitulo("SEUR", "Corto", "Largo"));
    };
    const std::function<QString()> confirmar = [si] {
        return si(ConfirmarProceso("Borrar", "¿Borrar la zona?"));
    };
    const std::function<QString()> confirmarSiNo = [si] {
        return si(ConfirmarSiNo("Confirmación", "¿Confirma los cambios para el Listado?"));
    };
    const std::function<QString()> repeticion = [si] {
        // The call is finished before the global is read. Within a single expression the order
        // would not be fixed, and the old letter could end up in the text.
        const bool r = AvisoRepeticion("Ya existe un envío a SEUR generado hoy.");
        return si(r) + u' ' + RespuestaAvisoRepeticion;
    };
    // texto starts as "previo", so the rows show that typing replaces it and that cancelling
    // empties it.
    const std::function<QString()> pedir = [] {
        QString texto = QStringLiteral("previo");
        PedirDato("Guardar columnas", "Escriba una descripción", texto);
        return texto;
    };
    // Stored as int so that the column needs no further metatype; scriptedRun() converts it back
    // to MessageKind.
    const int notice = int(MessageKind::Notice);
    const int dialogo = int(MessageKind::Dialog);
    const int peticion = int(MessageKind::Text);

    QTest::newRow("Aviso takes no answer") << QStringList{} << aviso << "true"
                                           << "TFormDialogoAviso Aviso" << notice << "Aviso"
                                           << "Grabado.\r\nFin";
    QTest::newRow("MostrarAviso") << QStringList{} << mostrar << "true"
                                  << "TFormDialogoAviso Error en Show" << notice << "Error en Show"
                                  << "Falta";
    // The record joins the short and long texts with "\n" and keeps the "\r" inside "Largo\rdos".
    // The line ends are converted in the real dialog, as avisoErrorKeys() checks.
    QTest::newRow("AvisoError takes no answer")
        << QStringList{} << error << "true"
        << "TFormDialogoAvisoError Aviso" << notice << "Aviso"
        << "Corto\nLargo\rdos";
    QTest::newRow("AvisoErrorTitulo") << QStringList{} << errorTitulo << "true"
                                      << "TFormDialogoAvisoError SEUR" << notice << "SEUR"
                                      << "Corto\nLargo";
    // An answer may be written with or without the "&" of the button's caption. "Cerrar" is not a
    // button of this box; it stands for closing the window and counts as a refusal.
    for (const auto& [respuesta, resultado] : {std::pair{"Aceptar", "true"},
                                               {"&Aceptar", "true"},
                                               {"Cancelar", "false"},
                                               {"Cerrar", "false"}})
        QTest::addRow("ConfirmarProceso %s", respuesta)
            << QStringList{respuesta} << confirmar << resultado << "TFormConfirmarProceso Borrar"
            << dialogo << "Borrar"
            << "¿Borrar la zona?";
    // the datasets' questions: the same box, with Sí and No
    for (const auto& [respuesta, resultado] :
         {std::pair{"Sí", "true"}, {"&No", "false"}, {"Cerrar", "false"}})
        QTest::addRow("ConfirmarSiNo %s", respuesta)
            << QStringList{QString::fromUtf8(respuesta)} << confirmarSiNo << resultado
            << "TFormConfirmarProceso Confirmación" << dialogo << "Confirmación"
            << "¿Confirma los cambios para el Listado?";
    // Sí, No and Cancelar all return true, because the choice itself is in the letter. Closing
    // returns false and leaves the "X" that init() set, hence "false X".
    for (const auto& [respuesta, resultado] : {std::pair{"Sí", "true S"},
                                               {"No", "true N"},
                                               {"Cancelar", "true C"},
                                               {"Cerrar", "false X"}})
        QTest::addRow("AvisoRepeticion %s", respuesta)
            << QStringList{QString::fromUtf8(respuesta)} << repeticion << resultado
            << "TFormDialogoAvisoRepeticion " << dialogo << ""
            << "Ya existe un envío a SEUR generado hoy.";
    QTest::newRow("PedirDato typed") << QStringList{"Pérez & Cía"} << pedir << "Pérez & Cía"
                                     << "" << peticion << "Guardar columnas"
                                     << "Escriba una descripción";
    // For a text request "Cancelar" is the cancellation and not typed text, so the outcome is
    // empty.
    QTest::newRow("PedirDato cancelled") << QStringList{"Cancelar"} << pedir << ""
                                         << "" << peticion << "Guardar columnas"
                                         << "Escriba una descripción";
}

void TestMensajes::scriptedRun() {
    QFETCH(QStringList, answers);
    QFETCH(std::function<QString()>, call);
    QFETCH(QString, outcome);
    QFETCH(QString, dialog);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    // The spy has to be the current service before call() runs. Exactly one message is then
    // expected, with kind, caption and text from the row.
    ServicioEspia espia(answers);
    ui::ScopedMessages usar(espia);
    QCOMPARE(call(), outcome);
    QCOMPARE(espia.registro(), (QList<Message>{{MessageKind(kind), caption, text}}));
    QCOMPARE(espia.dialogos, dialog.isEmpty() ? QStringList{} : QStringList{dialog});
    // An answer left over would mean that the routine asked less than the row foresees.
    QVERIFY(espia.guion.remainingAnswers().isEmpty());
}

void TestMensajes::dialogThatCannotBeShown() {
    ServicioEspia espia;
    espia.fallar = true;
    ui::ScopedMessages usar(espia);
    // ConfirmarProceso() absorbs the failure and returns true, while the four routines below let
    // the std::runtime_error reach their caller.
    QVERIFY(ConfirmarProceso("Borrar", "¿Borrar?"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Aviso("x"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AvisoError("x", "y"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AvisoRepeticion("x"));
    QString texto = QStringLiteral("previo");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PedirDato("t", "m", texto));
    // The failed question must not touch the last answer, which is still the one from init().
    QCOMPARE(RespuestaAvisoRepeticion, QStringLiteral("X"));

    // A wrong answers script is no dialog failure: it must not pass as a confirmation.
    ServicioEspia guion({QStringLiteral("Quizá")});
    ui::ScopedMessages usarGuion(guion);
    QVERIFY_THROWS_EXCEPTION(ui::ScriptError, ConfirmarProceso("Borrar", "¿Borrar?"));
}

void TestMensajes::dialogLook_data() {
    // The row holds a factory and not a dialog, so the widget is created by the test that uses it
    // and the test can own it.
    QTest::addColumn<std::function<QDialog*()>>("make");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("controls");  // objectName=text, left to right

    QTest::newRow("notice") << std::function<QDialog*()>([] { return new TFormDialogoAviso; })
                            << QSize(428, 226)
                            << QStringList{"MemoMensaje=", "BotonAceptar=&Aceptar"};
    QTest::newRow("error box") << std::function<QDialog*()>([] {
        return new TFormDialogoAvisoError;
    }) << QSize(460, 300)
                               << QStringList{"LabelMensajeCorto=", "MemoMensajeLargo=",
                                              "BotonAceptar=&Aceptar", "BotonCancelar=Cancelar"};
    QTest::newRow("confirmation") << std::function<QDialog*()>([] {
        return new TFormConfirmarProceso;
    }) << QSize(443, 163)
                                  << QStringList{"LabelMensaje=", "BotonAceptar=&Aceptar",
                                                 "BotonCancelar=&Cancelar"};
    QTest::newRow("question") << std::function<QDialog*()>([] {
        return new TFormDialogoAvisoRepeticion;
    }) << QSize(482, 265)
                              << QStringList{"LabelMensaje=", "BitBtnAceptar=Sí", "BitBtnNo=No",
                                             "BotonCancelar=Cancelar"};
    QTest::newRow("text request")
        << std::function<QDialog*()>([] { return new TFormDialogoPeticionDatos; })
        << QSize(506, 210)
        << QStringList{"lblMensaje=", "edtPeticionDatos=", "BotonAceptar=&Aceptar",
                       "BotonCancelar=&Cancelar"};
}

void TestMensajes::dialogLook() {
    QFETCH(std::function<QDialog*()>, make);
    QFETCH(QSize, size);
    QFETCH(QStringList, controls);
    std::unique_ptr<QDialog> dialogo(make());
    dialogo->show();  // lays the buttons out

    // alAbrirse() finds its dialog through the active modal widget, so the key tests depend on
    // this too.
    QVERIFY(dialogo->isModal());
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(dialogo->minimumSize(), size);
    QCOMPARE(dialogo->maximumSize(), size);
    QCOMPARE(dialogo->palette().color(QPalette::Window), QColor(0x37, 0x8C, 0xF4));
    auto* panel = dialogo->findChild<QWidget*>(QStringLiteral("PanelDialogo"));
    QVERIFY(panel);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(0xF7, 0xF9, 0xF2));
    QCOMPARE(dialogo->font().families().value(0), QStringLiteral("Segoe UI"));

    QStringList vistos;
    // Starts below zero so that a first button at x = 0 passes. Each button must then lie further
    // right than the previous one; labels and text boxes leave the value alone.
    int izquierda = -1;
    for (const QString& control : controls) {
        // The part before the "=": "BotonAceptar=&Aceptar" gives "BotonAceptar".
        const QString nombre = control.section(u'=', 0, 0);
        auto* widget = dialogo->findChild<QWidget*>(nombre);
        QVERIFY2(widget, qPrintable(nombre));
        QString texto;
        // Text is read from buttons and labels. For text boxes and edits texto stays empty, so
        // "MemoMensaje=" checks that the widget exists, not what it contains.
        if (auto* boton = qobject_cast<QPushButton*>(widget)) {
            texto = boton->text();
            // buttons of the bottom panel, in the order given
            QVERIFY2(boton->geometry().x() > izquierda, qPrintable(nombre));
            izquierda = boton->geometry().x();
        } else if (auto* etiqueta = qobject_cast<QLabel*>(widget)) {
            texto = etiqueta->text();
        }
        vistos << nombre + u'=' + texto;
    }
    QCOMPARE(vistos, controls);
}

// A notice has nothing to refuse, so Esc returns true just like Aceptar.
void TestMensajes::avisoKeys_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("Esc") << "escape" << true;
    QTest::newRow("Space") << "space" << true;
    QTest::newRow("Aceptar") << "BotonAceptar" << true;
}

void TestMensajes::avisoKeys() {
    QFETCH(QString, action);
    QFETCH(bool, expected);
    // With the real service MostrarAviso() blocks until the dialog closes. The action therefore
    // reads the widgets while they exist and copies the values into these locals, to be compared
    // after the call.
    ui::QtMessageService qt;
    ui::ScopedMessages usar(qt);
    QString titulo, texto, focoTrasMemo;
    // Starts with the value the final check rejects, so the test cannot pass if the action did not
    // run.
    bool conCierre = true;
    alAbrirse([&](QDialog* dialogo) {
        // Another dialog class means that the wrong box came up; terminar() ends it and makes
        // cleanup() fail the row.
        auto* aviso = qobject_cast<TFormDialogoAviso*>(dialogo);
        if (!aviso) return terminar(dialogo);
        titulo = aviso->windowTitle();
        texto = aviso->MemoMensaje->toPlainText();
        conCierre = aviso->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        // entering the text box hands the focus to Aceptar, so the keys still reach it
        aviso->MemoMensaje->setFocus(Qt::MouseFocusReason);
        focoTrasMemo = nombreFoco();
        actuar(dialogo, action);
    });
    QCOMPARE(
        MostrarAviso(QStringLiteral("Expediciones"), QStringLiteral("Línea 1\r\nLínea 2\rtres")),
        expected);
    QCOMPARE(titulo, QStringLiteral("Expediciones"));
    // Both "\r\n" and a lone "\r" become one line break, so the text passed in appears as three
    // lines without blank ones.
    QCOMPARE(texto, QStringLiteral("Línea 1\nLínea 2\ntres"));
    QCOMPARE(focoTrasMemo, QStringLiteral("BotonAceptar"));
    QVERIFY(!conCierre);
}

// This box can be refused: Enter and Aceptar return true, while Esc, Cancelar and the close box
// return false.
void TestMensajes::avisoErrorKeys_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("Aceptar") << "BotonAceptar" << true;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("Cancelar") << "BotonCancelar" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestMensajes::avisoErrorKeys() {
    QFETCH(QString, action);
    QFETCH(bool, expected);
    ui::QtMessageService qt;
    ui::ScopedMessages usar(qt);
    QString titulo, corto, largo, foco;
    int alto = 0;
    alAbrirse([&](QDialog* dialogo) {
        auto* caja = qobject_cast<TFormDialogoAvisoError*>(dialogo);
        if (!caja) return terminar(dialogo);
        titulo = caja->windowTitle();
        corto = caja->LabelMensajeCorto->text();
        largo = caja->MemoMensajeLargo->toPlainText();
        alto = caja->height();
        // Read before actuar(), which closes the dialog and takes the focus away.
        foco = nombreFoco();
        actuar(dialogo, action);
    });
    // Each "\r" becomes its own line break, so the pair in "dos\r\rtres" keeps the blank line
    // between the two.
    QCOMPARE(AvisoError(QStringLiteral("Error de sistema"), QStringLiteral("uno\rdos\r\rtres")),
             expected);
    QCOMPARE(titulo, QStringLiteral("Aviso"));
    QCOMPARE(corto, QStringLiteral("Error de sistema"));
    QCOMPARE(largo, QStringLiteral("uno\ndos\n\ntres"));
    // The same height as in dialogLook_data(): showing a long text must not change the size of the
    // box.
    QCOMPARE(alto, 300);
    QCOMPARE(foco, QStringLiteral("BotonAceptar"));
}

// Space clicks the button that has the focus, so its row also fixes Aceptar as the button that
// starts with it.
void TestMensajes::confirmarProcesoKeys_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("Space") << "space" << true;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("Cancelar") << "BotonCancelar" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestMensajes::confirmarProcesoKeys() {
    QFETCH(QString, action);
    QFETCH(bool, expected);
    ui::QtMessageService qt;
    ui::ScopedMessages usar(qt);
    QString titulo, texto;
    // False until the action has seen a pixmap, so a box without its icon fails, and so does an
    // action that did not run.
    bool conIcono = false;
    alAbrirse([&](QDialog* dialogo) {
        auto* confirmar = qobject_cast<TFormConfirmarProceso*>(dialogo);
        if (!confirmar) return terminar(dialogo);
        titulo = confirmar->windowTitle();
        texto = confirmar->LabelMensaje->text();
        conIcono = !confirmar->Imagen->pixmap().isNull();
        actuar(dialogo, action);
    });
    QCOMPARE(ConfirmarProceso(QStringLiteral("Facturación"), QStringLiteral("¿Facturar?\r\nYa")),
             expected);
    QCOMPARE(titulo, QStringLiteral("Facturación"));
    QCOMPARE(texto, QStringLiteral("¿Facturar?\nYa"));
    QVERIFY(conIcono);
}

// The datasets' questions: the confirmation box itself, its buttons "&Sí" and "&No".
void TestMensajes::confirmarSiNoEsElCuadroDeConfirmar() {
    ui::QtMessageService qt;
    ui::ScopedMessages usar(qt);
    // Filled from the widgets BotonAceptar and BotonCancelar: ConfirmarSiNo() changes the captions
    // but keeps the object names, so clicking "BotonCancelar" here is answering No.
    QStringList botones;
    alAbrirse([&](QDialog* dialogo) {
        auto* confirmar = qobject_cast<TFormConfirmarProceso*>(dialogo);
        if (!confirmar) return terminar(dialogo);
        botones = QStringList{confirmar->BotonAceptar->text(), confirmar->BotonCancelar->text()};
        confirmar->grab().save(QStringLiteral("/tmp/ruvalo_confirmarsino.png"));
        actuar(dialogo, QStringLiteral("BotonCancelar"));
    });
    QVERIFY(!ConfirmarSiNo(QStringLiteral("Confirmación"),
                           QStringLiteral("¿Confirma los cambios para el Listado?")));
    QCOMPARE(botones, (QStringList{"&Sí", "&No"}));
}

// Esc and the close box differ in this dialog: Esc counts as Cancelar and gives "C", while closing
// returns false and leaves the "X" from init().
void TestMensajes::avisoRepeticionAnswers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Sí") << "BitBtnAceptar" << true << "S";
    QTest::newRow("No") << "BitBtnNo" << true << "N";
    QTest::newRow("Cancelar") << "BotonCancelar" << true << "C";
    QTest::newRow("Esc is Cancelar") << "escape" << true << "C";
    QTest::newRow("close box keeps the previous answer") << "close" << false << "X";
}

void TestMensajes::avisoRepeticionAnswers() {
    QFETCH(QString, action);
    QFETCH(bool, expected);
    QFETCH(QString, answer);
    ui::QtMessageService qt;
    ui::ScopedMessages usar(qt);
    // The expected caption is empty, so titulo starts as "?"; otherwise the comparison would pass
    // even if the action had not run.
    QString titulo = QStringLiteral("?"), texto;
    alAbrirse([&](QDialog* dialogo) {
        auto* pregunta = qobject_cast<TFormDialogoAvisoRepeticion*>(dialogo);
        if (!pregunta) return terminar(dialogo);
        titulo = pregunta->windowTitle();
        texto = pregunta->LabelMensaje->text();
        actuar(dialogo, action);
    });
    QCOMPARE(AvisoRepeticion(QStringLiteral("Ya existe un envío a SEUR generado hoy.")), expected);
    QCOMPARE(RespuestaAvisoRepeticion, answer);
    QCOMPARE(titulo, QString());
    QCOMPARE(texto, QStringLiteral("Ya existe un envío a SEUR generado hoy."));
}

// Esc, Cancelar and the close box empty the string. The caller's "previo" does not survive a
// cancelled request.
void TestMensajes::pedirDato_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Enter") << "enter"
                           << "Lopez 12";
    QTest::newRow("Aceptar") << "BotonAceptar"
                             << "Lopez 12";
    QTest::newRow("Esc") << "escape"
                         << "";
    QTest::newRow("Cancelar") << "BotonCancelar"
                              << "";
    QTest::newRow("close box") << "close"
                               << "";
}

void TestMensajes::pedirDato() {
    QFETCH(QString, action);
    QFETCH(QString, expected);
    ui::QtMessageService qt;
    ui::ScopedMessages usar(qt);
    QString titulo, foco, escrito;
    alAbrirse([&](QDialog* dialogo) {
        auto* peticion = qobject_cast<TFormDialogoPeticionDatos*>(dialogo);
        if (!peticion) return terminar(dialogo);
        titulo = peticion->windowTitle();
        foco = nombreFoco();
        // typed where the focus is: the edit has it from the start
        QWidget* destino = QApplication::focusWidget();
        QTest::keyClicks(destino ? destino : dialogo, QStringLiteral("Lopez 12"));
        // Must be exactly what was typed: "previo" passed by the caller must not be mixed into it.
        // Read before actuar() closes the dialog.
        escrito = peticion->edtPeticionDatos->text();
        actuar(dialogo, action);
    });
    QString texto = QStringLiteral("previo");
    PedirDato(QStringLiteral("Guardar columnas"), QStringLiteral("Escriba una descripción"), texto);
    QCOMPARE(texto, expected);
    QCOMPARE(titulo, QStringLiteral("Guardar columnas"));
    QCOMPARE(foco, QStringLiteral("edtPeticionDatos"));
    QCOMPARE(escrito, QStringLiteral("Lopez 12"));
}

// Creates the QApplication that the dialogs need and runs the slots. The .moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMensajes)

#include "tst_mensajes.moc"
