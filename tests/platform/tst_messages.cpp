/*
 * Checks the message services of the ui layer, the headless output on standard error and the guard
 * that turns exceptions into reported errors. The scripted tests call a service directly, while
 * the Qt tests queue an action with onModal and then make the blocking call that the action has to
 * end. What can only be seen in a whole process run goes through runChild, which starts this same
 * program again; main then hands control to childMain instead of the tests, and the parent
 * compares the tagged lines the child wrote. The error handlers, the current message service and
 * the environment variables are shared by the whole process, so each test has to leave them as the
 * next one expects them.
 */
#include "platform/ui/guard.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <functional>
#include <stdexcept>

namespace {

using ui::MessageKind;

// Stands for the database layer's exception type, which this layer must not know.
class FakeDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Has no std::exception base, so a handler for const std::exception& cannot catch it. It gives the
// guard a class-type case for its path for unknown exceptions, next to the plain int.
struct NotAStdException {};

// Names what to throw as a plain value, so that a data row can hold it. The tests turn it into a
// real exception with throwIt inside the guarded call or inside an error handler.
enum class Throw { Nothing, Runtime, Database, Derived, Abort, Int, OwnType, Accented };

// Returns normally only for Throw::Nothing. The derived case matters because std::out_of_range
// comes from std::logic_error, not from std::runtime_error, so a guard that caught only runtime
// errors would miss it.
void throwIt(Throw what) {
    switch (what) {
        case Throw::Nothing:
            return;
        case Throw::Runtime:
            throw std::runtime_error("fallo");
        case Throw::Database:
            throw FakeDatabaseError("lock conflict");
        case Throw::Derived:
            throw std::out_of_range("fuera de rango");
        case Throw::Abort:
            throw ui::Abort();
        case Throw::Int:
            throw 42;
        case Throw::OwnType:
            throw NotAStdException{};
        case Throw::Accented:
            throw std::runtime_error("Conexión perdida");
    }
}

// Acts on the modal window once its exec() is running; the calls under test block until then.
void onModal(std::function<void(QWidget*)> act, int triesLeft = 100) {
    // A zero timer fires once an event loop runs, which here is the one inside the modal window's
    // exec(). If no modal window is up yet, the action is queued again with one try less: starting
    // from 100 there are at most 101 looks. After that it gives up without a word, which is why
    // the callers keep an acted flag and verify it. The lambda is mutable so that act can be moved
    // on to the next try.
    QTimer::singleShot(0, qApp, [act = std::move(act), triesLeft]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else if (triesLeft > 0)
            onModal(std::move(act), triesLeft - 1);
    });
}

// Compares the text exactly, mnemonic included: "&Aceptar" finds the button, "Aceptar" does not.
// Returns null when nothing matches, which callers must check before clicking.
QPushButton* buttonWithText(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// The defaults are what a child that failed to start or ran out of time leaves behind: a normal
// exit with code -1 and no lines. No test expects that combination, so such a run fails its
// checks.
struct ChildRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QStringList lines;  // the standard-error lines with one of our tags
};

// Runs this test program in one of its child modes (see main) with the given environment.
ChildRun runChild(const QString& mode, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // A fatal end must not leave a core file behind.
    process.setChildProcessModifier([] {
        // This runs in the new process before the program is loaded, so the child inherits the
        // zero limit while the limit of the test program itself stays as it was.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hijo"), mode});
    ChildRun run;
    // Waits up to 60 seconds. On a timeout the untouched defaults are returned, and the QProcess
    // destructor kills a child that is still running.
    if (!process.waitForFinished(60000)) return run;
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    // The tag must open the line and be followed by a space, so other output on standard error,
    // such as warnings from Qt, does not upset the comparisons of whole line lists.
    static const QRegularExpression tagged(
        QStringLiteral("^(MENSAJE|FALLO|TITULO|ESTADO|RESULTADO) "));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : err.split(u'\n'))
        if (tagged.match(line).hasMatch()) run.lines << line;
    // This phrase is looked for anywhere in the line, since the message may carry a prefix. These
    // lines go after all the tagged ones, so their position in the list says nothing about when
    // they were written.
    run.lines << err.split(u'\n').filter(QStringLiteral("Respuestas preparadas:"));
    return run;
}

// Starts from the parent's environment and fixes the two variables that decide whether a run is
// headless. With an empty path the answers variable is removed, not just left alone, so that a
// value set for the parent cannot leak into the child.
QProcessEnvironment childEnvironment(const QString& answersFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (answersFile.isEmpty())
        env.remove(QString::fromLatin1(ui::kAnswersVariable));
    else
        env.insert(QString::fromLatin1(ui::kAnswersVariable), answersFile);
    return env;
}

// The child modes: small program runs whose standard error the parent checks.
int childMain(const QString& mode) {
    auto& m = ui::messages();
    // The calls below must keep their order, because headlessRun prepares one answer for each of
    // the first four questions. The notice takes none. Each result is written out so that the
    // parent can see both the prompt and what the answer became.
    if (mode == u"headless") {
        ui::headlessLine(QStringLiteral("TITULO"), QStringLiteral("Ruvalo - prueba"));
        m.notice(QStringLiteral("Aviso"), QStringLiteral("Línea 1\r\nLínea 2\rLínea 3"));
        const bool yes = m.question(QStringLiteral("Confirmar"), QStringLiteral("¿Seguir?"),
                                    QStringLiteral("&Sí"), QStringLiteral("&No"));
        ui::headlessLine(QStringLiteral("RESULTADO"),
                         yes ? QStringLiteral("sí") : QStringLiteral("no"));
        const auto name = m.requestText(QStringLiteral("Dato"), QStringLiteral("Nombre:"), {});
        ui::headlessLine(QStringLiteral("RESULTADO"), name.value_or(QStringLiteral("(nada)")));
        const int chosen = m.choose(QStringLiteral("Elegir"), QStringLiteral("Uno o dos"),
                                    {QStringLiteral("Uno"), QStringLiteral("Dos")}, 0, 1);
        ui::headlessLine(QStringLiteral("RESULTADO"), QString::number(chosen));
        // The default "x" is offered while the prepared answer is an empty line. The brackets make
        // the outcome visible: "[]" means an empty reply was taken as such, neither replaced by
        // the default nor read as a cancellation.
        const auto empty =
            m.requestText(QStringLiteral("Dato"), QStringLiteral("Vacío:"), QStringLiteral("x"));
        ui::headlessLine(QStringLiteral("RESULTADO"),
                         u'[' + empty.value_or(QStringLiteral("(nada)")) + u']');
        // By now the four answers are used up, so this question must throw. Catching it here,
        // outside any guard, lets the child go on and end with code 0.
        try {
            m.question(QStringLiteral("Fin"), QStringLiteral("¿Otra?"), QStringLiteral("Sí"),
                       QStringLiteral("No"));
        } catch (const ui::ScriptError&) {
            ui::headlessLine(QStringLiteral("RESULTADO"), QStringLiteral("agotado"));
        }
        return 0;
    }
    // Here the same failure happens inside ui::guard. The parent gives an empty answers file and
    // expects the process to end within the guard, so the line after it must not show up in the
    // output.
    if (mode == u"guardado") {
        ui::guard([&] {
            m.question(QStringLiteral("Fin"), QStringLiteral("¿Otra?"), QStringLiteral("Sí"),
                       QStringLiteral("No"));
        });
        ui::writeHeadlessLine(QStringLiteral("RESULTADO"), QStringLiteral("siguió"));
        return 0;
    }
    // Run on the offscreen platform but without an answers file. headlessLine must stay silent in
    // that case, so the result has to go through writeHeadlessLine, which writes all the same.
    if (mode == u"sin-respuestas") {
        ui::headlessLine(QStringLiteral("ESTADO"), QStringLiteral("no debe salir"));
        const bool qt = dynamic_cast<ui::QtMessageService*>(&m) != nullptr;
        ui::writeHeadlessLine(QStringLiteral("RESULTADO"),
                              qt ? QStringLiteral("qt") : QStringLiteral("otro"));
        return 0;
    }
    // An unknown mode gives a code different from the 0 of the known ones, so a mistyped mode name
    // fails the parent's check of the exit code.
    return 2;
}

}  // namespace

// Together with the next declaration this lets QTest::addColumn and QFETCH carry these types in
// the data tables.
Q_DECLARE_METATYPE(Throw)
Q_DECLARE_METATYPE(std::optional<QString>)

class Emitter : public QObject {
    Q_OBJECT
signals:
    // Two arguments, so that connectGuardedSlot can attach one slot that takes both and another
    // that takes none.
    void changed(const QString& text, int number);
};

// QTest runs the private slots as tests, in the order they are declared. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each row. A new
// test therefore needs a declaration here and, if it uses QFETCH, its _data partner.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this and cleanup around each data row, not just once for each test. The tests
    // install handlers that capture their local variables by reference, so a handler left in place
    // after its test returned would refer to variables that no longer exist.
    void init() { ui::resetErrorHandling(); }
    void cleanup() { ui::resetErrorHandling(); }

    void scriptedAnswersInOrderAndRecordsEverything();
    void scriptedChoose_data();
    void scriptedChoose();
    void scriptedAnswerThatFitsNothingThrows_data();
    void scriptedAnswerThatFitsNothingThrows();
    void scriptedRunningOutThrows();
    void scriptedCancelWords_data();
    void scriptedCancelWords();
    void scriptedDialogs();
    void answersFile_data();
    void answersFile();

    void headlessFormat_data();
    void headlessFormat();
    void headlessDetection_data();
    void headlessDetection();
    void headlessRun();
    void offscreenWithoutAnswersUsesQt();

    void guardRouting_data();
    void guardRouting();
    void guardDefaultsShowTheError_data();
    void guardDefaultsShowTheError();
    void guardHandlerFailures_data();
    void guardHandlerFailures();
    void guardEndsTheProcessWhenTheScriptRunsOut();
    void connectGuardedSlot();

    void qtChoose_data();
    void qtChoose();
    void qtRequestText_data();
    void qtRequestText();
    void qtChoosePrinter_data();
    void qtChoosePrinter();
};

// One answer is listed for each call that asks something, in call order; notice and error are
// mixed in to show that they do not shift the answers. "No" is the second text passed to question,
// hence false.
void TestMessages::scriptedAnswersInOrderAndRecordsEverything() {
    ui::ScriptedMessageService s(
        {QStringLiteral("No"), QStringLiteral("José"), QStringLiteral("/tmp/entrada.txt"),
         QStringLiteral("/tmp/salida.csv"), QStringLiteral("/tmp"), QStringLiteral("Etiquetas")});
    s.notice(QStringLiteral("Aviso"), QStringLiteral("Hecho"));
    QCOMPARE(s.question(QStringLiteral("Borrar"), QStringLiteral("¿Borrar el envío?"),
                        QStringLiteral("Sí"), QStringLiteral("No")),
             false);
    s.error(QStringLiteral("Transportes"), QStringLiteral("Sin conexión"));
    QCOMPARE(s.requestText(QStringLiteral("Dato"), QStringLiteral("Nombre:"), QStringLiteral("x")),
             std::optional<QString>(QStringLiteral("José")));
    QCOMPARE(
        s.openFileName(QStringLiteral("Abrir"), QStringLiteral("/tmp"), QStringLiteral("*.txt")),
        std::optional<QString>(QStringLiteral("/tmp/entrada.txt")));
    QCOMPARE(
        s.saveFileName(QStringLiteral("Guardar"), QStringLiteral("/var"), QStringLiteral("*.csv")),
        std::optional<QString>(QStringLiteral("/tmp/salida.csv")));
    QCOMPARE(s.folderName(QStringLiteral("Carpeta"), QStringLiteral("/home")),
             std::optional<QString>(QStringLiteral("/tmp")));
    // The printer comes back spelt as the system lists it.
    QCOMPARE(s.choosePrinter({QStringLiteral("Oficina"), QStringLiteral("ETIQUETAS")},
                             QStringLiteral("Oficina")),
             std::optional<QString>(QStringLiteral("ETIQUETAS")));

    // Shows what is put on record for each kind. The file and folder calls keep the caption and
    // the starting folder but not the filter, and choosePrinter, which is given no texts, records
    // a fixed caption and prompt.
    const QList<ui::Message> expected = {
        {MessageKind::Notice, QStringLiteral("Aviso"), QStringLiteral("Hecho")},
        {MessageKind::Choice, QStringLiteral("Borrar"), QStringLiteral("¿Borrar el envío?")},
        {MessageKind::Error, QStringLiteral("Transportes"), QStringLiteral("Sin conexión")},
        {MessageKind::Text, QStringLiteral("Dato"), QStringLiteral("Nombre:")},
        {MessageKind::OpenFile, QStringLiteral("Abrir"), QStringLiteral("/tmp")},
        {MessageKind::SaveFile, QStringLiteral("Guardar"), QStringLiteral("/var")},
        {MessageKind::Folder, QStringLiteral("Carpeta"), QStringLiteral("/home")},
        {MessageKind::Printer, QStringLiteral("Impresora"),
         QStringLiteral("Seleccione la impresora:")},
    };
    // Must come before the loop: QCOMPARE leaves the test on a mismatch, so the loop does not
    // index past the end of the shorter list.
    QCOMPARE(s.recorded().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(s.recorded()[i].caption, expected[i].caption);
        QCOMPARE(s.recorded()[i].text, expected[i].text);
        // The caption and text were compared one by one first because their failures print both
        // strings. What this adds is the kind, and the index tells which entry differs.
        QVERIFY2(s.recorded()[i] == expected[i], qPrintable(QString::number(i)));
    }
    // Messages take no answer: six questions used the six answers.
    QCOMPARE(s.usedAnswers().size(), 6);
    QCOMPARE(s.usedAnswers().first(), QStringLiteral("No"));
    QVERIFY(s.remainingAnswers().isEmpty());
}

void TestMessages::scriptedChoose_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("expected");

    const QStringList three = {QStringLiteral("&Sí"), QStringLiteral("&No"),
                               QStringLiteral("Cancelar")};
    QTest::newRow("exact text") << QStringLiteral("&No") << three << 1;
    QTest::newRow("without the mnemonic") << QStringLiteral("Sí") << three << 0;
    QTest::newRow("other letter case") << QStringLiteral("CANCELAR") << three << 2;
    // No button is called Cerrar here, so the word stands for closing the window and gives -1,
    // which is not the index of a button.
    QTest::newRow("close word") << QStringLiteral("Cerrar") << three << -1;
    QTest::newRow("close word, any case") << QStringLiteral("cerrar") << three << -1;
    // The buttons have to be tried before the close words. In the other order this answer would
    // give -1 instead of 1, and a button with that name could not be chosen from a script.
    QTest::newRow("a button named Cerrar wins")
        << QStringLiteral("Cerrar")
        << QStringList{QStringLiteral("&Confirmar"), QStringLiteral("&Cerrar")} << 1;
    // In a button text a single & marks the mnemonic and && stands for a real ampersand. "Pérez &&
    // Cía" must therefore match the answer "Pérez & Cía"; removing every & would lose the
    // character.
    QTest::newRow("literal ampersand")
        << QStringLiteral("Pérez & Cía")
        << QStringList{QStringLiteral("Otro"), QStringLiteral("Pérez && Cía")} << 1;
}

void TestMessages::scriptedChoose() {
    QFETCH(QString, answer);
    QFETCH(QStringList, buttons);
    QFETCH(int, expected);
    ui::ScriptedMessageService s({answer});
    // The last two arguments are the default and the escape button, as in qtChoose. An answer of
    // Cerrar still has to give -1, not the escape index 1.
    QCOMPARE(s.choose(QStringLiteral("Pregunta"), QStringLiteral("¿Qué hago?"), buttons, 0, 1),
             expected);
    // The answer counts as used in the form the script gave it, whether it matched a button or
    // closed the question.
    QCOMPARE(s.usedAnswers(), QStringList{answer});
}

void TestMessages::scriptedAnswerThatFitsNothingThrows_data() {
    QTest::addColumn<int>("call");
    QTest::newRow("choose") << 0;
    QTest::newRow("runDialog") << 1;
    QTest::newRow("choosePrinter") << 2;
}

// The call column picks one of the three methods that accept only listed answers. choosePrinter
// gets the button texts as its printer names, so "Quizás" is equally foreign to all three.
void TestMessages::scriptedAnswerThatFitsNothingThrows() {
    QFETCH(int, call);
    ui::ScriptedMessageService s({QStringLiteral("Quizás")});
    QDialog dialog;
    const QStringList buttons = {QStringLiteral("Sí"), QStringLiteral("No")};
    try {
        if (call == 0)
            s.choose(QStringLiteral("P"), QStringLiteral("¿Sí o no?"), buttons, 0, 1);
        else if (call == 1)
            s.runDialog(dialog, QStringLiteral("P"), QStringLiteral("¿Sí o no?"), buttons);
        else
            s.choosePrinter(buttons, {});
        // Reached only if the call returned. Without it, a service that accepted the unknown
        // answer would pass the test.
        QFAIL("no ScriptError");
    } catch (const ui::ScriptError& e) {
        // The message names the answer, so a wrong script is easy to find.
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("«Quizás»")), e.what());
    }
}

// One answer for two questions, with a notice in between that must not use it up. The error names
// the question as caption and text, "Dos: ¿Segunda?", so that a maintainer can see where the
// script fell short.
void TestMessages::scriptedRunningOutThrows() {
    ui::ScriptedMessageService s({QStringLiteral("Sí")});
    QVERIFY(s.question(QStringLiteral("Uno"), QStringLiteral("¿Primera?"), QStringLiteral("Sí"),
                       QStringLiteral("No")));
    s.notice(QStringLiteral("Aviso"), QStringLiteral("Los avisos no gastan respuestas"));
    try {
        s.question(QStringLiteral("Dos"), QStringLiteral("¿Segunda?"), QStringLiteral("Sí"),
                   QStringLiteral("No"));
        QFAIL("no ScriptError");
    } catch (const ui::ScriptError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("«Dos: ¿Segunda?»")),
                 e.what());
    }
    // The unanswered question is on the record too.
    QCOMPARE(s.recorded().size(), 3);
    QCOMPARE(s.recorded().last().caption, QStringLiteral("Dos"));
    // Once the answers are gone the service keeps throwing, and for other kinds of question as
    // well.
    QVERIFY_THROWS_EXCEPTION(ui::ScriptError,
                             s.requestText(QStringLiteral("Tres"), QStringLiteral("?"), {}));
}

void TestMessages::scriptedCancelWords_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("Cerrar") << QStringLiteral("Cerrar") << std::optional<QString>();
    QTest::newRow("Cancelar") << QStringLiteral("Cancelar") << std::optional<QString>();
    QTest::newRow("&Cancelar") << QStringLiteral("&Cancelar") << std::optional<QString>();
    // An empty answer is a reply with an empty text, not a cancellation: the expected optional
    // holds a value. The next row shows that the whole word must match, since "Cancelado" only
    // begins like a cancel word.
    QTest::newRow("empty reply") << QString() << std::optional<QString>(QString());
    QTest::newRow("a reply") << QStringLiteral("Cancelado")
                             << std::optional<QString>(QStringLiteral("Cancelado"));
}

void TestMessages::scriptedCancelWords() {
    QFETCH(QString, answer);
    QFETCH(std::optional<QString>, expected);
    // Five copies, one for each call below, because each call takes its own answer. Rows with a
    // real reply stop before the fifth, since choosePrinter would throw for a name that is not in
    // its list.
    ui::ScriptedMessageService s(QStringList(5, answer));
    QCOMPARE(
        s.requestText(QStringLiteral("Dato"), QStringLiteral("Texto:"), QStringLiteral("previo")),
        expected);
    QCOMPARE(s.openFileName(QStringLiteral("Abrir"), {}, {}), expected);
    QCOMPARE(s.saveFileName(QStringLiteral("Guardar"), {}, {}), expected);
    QCOMPARE(s.folderName(QStringLiteral("Carpeta"), {}), expected);
    if (expected) return;  // a printer must be one of the list
    QCOMPARE(s.choosePrinter({QStringLiteral("Oficina")}, QStringLiteral("Oficina")), expected);
}

void TestMessages::scriptedDialogs() {
    ui::ScriptedMessageService s(
        {QStringLiteral("Confirmar"), QStringLiteral("Cerrar"), QStringLiteral("&Agrupar")});
    QDialog dialog;
    const QStringList answers = {QStringLiteral("Confirmar"), QStringLiteral("Cancelar"),
                                 QStringLiteral("Agrupar")};

    // showDialog only informs, so it leaves the answers alone and is recorded as a Notice, while
    // runDialog is recorded as a Dialog.
    s.showDialog(dialog, QStringLiteral("Aviso"), QStringLiteral("Solo informa"));
    QCOMPARE(s.usedAnswers().size(), 0);

    // runDialog returns the index of the answer and sets the dialog's result to the index plus
    // one: 0 gives 1 and 2 gives 3. The shift keeps the first button apart from QDialog::Rejected,
    // which is 0.
    QCOMPARE(s.runDialog(dialog, QStringLiteral("Agrupar"), QStringLiteral("Envíos"), answers), 0);
    QCOMPARE(dialog.result(), 1);  // as done(1): accept()
    // "Cerrar" is not among the three answers, so it closes the dialog: the index is -1 and the
    // result Rejected. The dialog is used again, so this also shows that the 1 from the previous
    // run is overwritten.
    QCOMPARE(s.runDialog(dialog, QStringLiteral("Agrupar"), QStringLiteral("Envíos"), answers), -1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(s.runDialog(dialog, QStringLiteral("Agrupar"), QStringLiteral("Envíos"), answers), 2);
    QCOMPARE(dialog.result(), 3);

    QCOMPARE(s.recorded().size(), 4);
    QVERIFY((s.recorded()[0] == ui::Message{MessageKind::Notice, QStringLiteral("Aviso"),
                                            QStringLiteral("Solo informa")}));
    QVERIFY((s.recorded()[1] == ui::Message{MessageKind::Dialog, QStringLiteral("Agrupar"),
                                            QStringLiteral("Envíos")}));
}

void TestMessages::answersFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("LF") << QByteArray("uno\ndos\n") << QStringList{"uno", "dos"};
    QTest::newRow("CR LF") << QByteArray("uno\r\ndos\r\n") << QStringList{"uno", "dos"};
    QTest::newRow("no final break") << QByteArray("uno\ndos") << QStringList{"uno", "dos"};
    // A line break ends an answer, and a break at the very end does not open another one. So
    // "uno\n\ndos\n" holds three answers, and "uno\r\n\r\n" in the row after holds two, the second
    // one empty.
    QTest::newRow("empty line is an answer")
        << QByteArray("uno\n\ndos\n") << QStringList{"uno", "", "dos"};
    QTest::newRow("empty last answer") << QByteArray("uno\r\n\r\n") << QStringList{"uno", ""};
    // The mark must be dropped. If it stayed, the first answer would begin with an invisible
    // character and "Sí" would match no button.
    QTest::newRow("byte-order mark, UTF-8") << QByteArray(
                                                   "\xEF\xBB\xBF"
                                                   "S\xC3\xAD\r\nNo\r\n")
                                            << QStringList{QStringLiteral("Sí"), "No"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestMessages::answersFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, answers);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("respuestas.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out the buffered bytes; fromFile opens the path on its own and could
    // otherwise read an incomplete file.
    file.close();
    QCOMPARE(ui::ScriptedMessageService::fromFile(path)->remainingAnswers(), answers);
}

void TestMessages::headlessFormat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("one line") << QStringLiteral("Aviso: hecho")
                              << QStringLiteral("MENSAJE Aviso: hecho");
    // Each break becomes a backslash followed by an n, so that one message stays on one line of
    // output. CR LF counts as a single break.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("MENSAJE a\\nb");
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringLiteral("MENSAJE a\\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("MENSAJE a\\nb");
    // Read from the left, this is a lone CR and then a CR LF pair, hence two breaks. LF CR in the
    // next row is no pair, so it gives two as well.
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("MENSAJE a\\n\\nb");
    QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << QStringLiteral("MENSAJE a\\n\\nb");
    QTest::newRow("break at the end") << QStringLiteral("a\r\n") << QStringLiteral("MENSAJE a\\n");
    QTest::newRow("accents kept") << QStringLiteral("Línea\r\nÑ")
                                  << QStringLiteral("MENSAJE Línea\\nÑ");
}

void TestMessages::headlessFormat() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(ui::headlessFormat(QStringLiteral("MENSAJE"), text), line);
}

void TestMessages::headlessDetection_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<bool>("expected");
    QTest::newRow("offscreen with answers")
        << QByteArray("offscreen") << QByteArray("/tmp/r.txt") << true;
    // Qt allows options after a colon in the platform name, so the part before the colon has to
    // decide.
    QTest::newRow("offscreen with options")
        << QByteArray("offscreen:enable_fonts") << QByteArray("/tmp/r.txt") << true;
    QTest::newRow("offscreen, no answers") << QByteArray("offscreen") << QByteArray() << false;
    QTest::newRow("a screen, answers") << QByteArray("xcb") << QByteArray("/tmp/r.txt") << false;
}

void TestMessages::headlessDetection() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, answers);
    QFETCH(bool, expected);
    // The program's own platform was fixed when QApplication was built, so changing the variable
    // affects only what ui::headless reads. It has to read it afresh for this, as the rows differ
    // within one process.
    const QByteArray oldPlatform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform);
    if (answers.isEmpty())
        qunsetenv(ui::kAnswersVariable);
    else
        qputenv(ui::kAnswersVariable, answers);
    // Both results are taken before the environment is restored, and compared only afterwards: a
    // failed QCOMPARE leaves the test at once and would otherwise pass the changed variables on to
    // the following tests.
    const bool got = ui::headless();
    const QString file = ui::headlessAnswersFile();
    qputenv("QT_QPA_PLATFORM", oldPlatform);
    qunsetenv(ui::kAnswersVariable);
    QCOMPARE(got, expected);
    // The path is given only for a headless run. In the "xcb" row the variable is set, yet the
    // result must be empty.
    QCOMPARE(file, expected ? QString::fromUtf8(answers) : QString());
}

void TestMessages::headlessRun() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("respuestas.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Holds "&Sí", "José Núñez", "Cerrar" and an empty answer, with both kinds of line break. The
    // literal is split before "ez" because e is a hexadecimal digit and would otherwise be read as
    // part of the escape \xB1.
    file.write(
        "\xEF\xBB\xBF&S\xC3\xAD\r\nJos\xC3\xA9 N\xC3\xBA\xC3\xB1"
        "ez\r\nCerrar\n\n");
    file.close();

    const ChildRun run = runChild(QStringLiteral("headless"), childEnvironment(path));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // The whole list is compared, so order counts: each prompt appears before the result its
    // answer led to. "Cerrar" gives -1 because no button has that name, and the fifth question
    // writes its FALLO line even though the child catches the exception.
    const QStringList expected = {
        QStringLiteral("TITULO Ruvalo - prueba"),
        QStringLiteral("MENSAJE Aviso: Línea 1\\nLínea 2\\nLínea 3"),
        QStringLiteral("MENSAJE Confirmar: ¿Seguir?"),
        QStringLiteral("RESULTADO sí"),
        QStringLiteral("MENSAJE Dato: Nombre:"),
        QStringLiteral("RESULTADO José Núñez"),
        QStringLiteral("MENSAJE Elegir: Uno o dos"),
        QStringLiteral("RESULTADO -1"),
        QStringLiteral("MENSAJE Dato: Vacío:"),
        QStringLiteral("RESULTADO []"),
        QStringLiteral("MENSAJE Fin: ¿Otra?"),
        QStringLiteral("FALLO No quedan respuestas para «Fin: ¿Otra?» (fichero de respuestas %1)")
            .arg(path),
        QStringLiteral("RESULTADO agotado"),
    };
    QCOMPARE(run.lines, expected);
}

void TestMessages::offscreenWithoutAnswersUsesQt() {
    const ChildRun run = runChild(QStringLiteral("sin-respuestas"), childEnvironment({}));
    QCOMPARE(run.exitCode, 0);
    // No ESTADO line: outside a headless run headlessLine writes nothing.
    QCOMPARE(run.lines, QStringList{QStringLiteral("RESULTADO qt")});
}

void TestMessages::guardRouting_data() {
    QTest::addColumn<Throw>("thrown");
    QTest::addColumn<QStringList>("general");
    QTest::addColumn<QStringList>("database");

    // At most one of the two handlers is called. Abort reaches neither, as it ends an operation
    // without an error to show, and types outside std::exception reach the general handler with a
    // fixed text.
    QTest::newRow("nothing") << Throw::Nothing << QStringList{} << QStringList{};
    QTest::newRow("runtime_error") << Throw::Runtime << QStringList{"fallo"} << QStringList{};
    QTest::newRow("other std::exception")
        << Throw::Derived << QStringList{"fuera de rango"} << QStringList{};
    QTest::newRow("database error")
        << Throw::Database << QStringList{} << QStringList{"lock conflict"};
    QTest::newRow("Abort") << Throw::Abort << QStringList{} << QStringList{};
    QTest::newRow("int") << Throw::Int << QStringList{"Error desconocido."} << QStringList{};
    QTest::newRow("own type") << Throw::OwnType << QStringList{"Error desconocido."}
                              << QStringList{};
}

void TestMessages::guardRouting() {
    QFETCH(Throw, thrown);
    QFETCH(QStringList, general);
    QFETCH(QStringList, database);

    QStringList gotGeneral, gotDatabase;
    // The database error is also a std::runtime_error, so its type alone would send it to the
    // general handler. The classifier has to be asked first; here it recognises the class with
    // dynamic_cast.
    ui::setDatabaseErrorClassifier([](const std::exception& e) {
        return dynamic_cast<const FakeDatabaseError*>(&e) != nullptr;
    });
    ui::setDatabaseErrorHandler(
        [&](const std::exception& e) { gotDatabase << QString::fromUtf8(e.what()); });
    ui::setErrorHandler(
        [&](const std::exception& e) { gotGeneral << QString::fromUtf8(e.what()); });

    bool reachedEnd = false;
    const bool finished = ui::guard([&] {
        throwIt(thrown);
        reachedEnd = true;
    });
    // The guard returns true only if the operation ran to its end, so Abort gives false too,
    // although nothing is reported. reachedEnd confirms that the rest of the operation was
    // skipped.
    QCOMPARE(finished, thrown == Throw::Nothing);
    QCOMPARE(reachedEnd, finished);
    QCOMPARE(gotGeneral, general);
    QCOMPARE(gotDatabase, database);
}

void TestMessages::guardDefaultsShowTheError_data() {
    QTest::addColumn<Throw>("thrown");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("runtime_error") << Throw::Runtime << QStringList{"fallo"};
    QTest::newRow("UTF-8 text") << Throw::Accented
                                << QStringList{QStringLiteral("Conexión perdida")};
    QTest::newRow("database error, no handler") << Throw::Database << QStringList{"lock conflict"};
    QTest::newRow("unknown") << Throw::Int << QStringList{"Error desconocido."};
    QTest::newRow("Abort") << Throw::Abort << QStringList{};
}

void TestMessages::guardDefaultsShowTheError() {
    QFETCH(Throw, thrown);
    QFETCH(QStringList, shown);
    // No answers are needed because errors take none. The service is declared before the
    // ScopedMessages that refers to it, so it is destroyed after it.
    ui::ScriptedMessageService s;
    ui::ScopedMessages use(s);
    // A classifier is set but no database handler. The error must then be shown like any other,
    // not lost.
    ui::setDatabaseErrorClassifier([](const std::exception& e) {
        return dynamic_cast<const FakeDatabaseError*>(&e) != nullptr;
    });
    ui::guard([&] { throwIt(thrown); });
    QCOMPARE(s.recorded().size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        QVERIFY((s.recorded()[i] ==
                 ui::Message{MessageKind::Error, QStringLiteral("Transportes"), shown[i]}));
}

void TestMessages::guardHandlerFailures_data() {
    QTest::addColumn<Throw>("thrown");
    QTest::addColumn<Throw>("handlerThrows");
    QTest::addColumn<bool>("warned");
    // Abort from a handler is an ordinary way to end and must cause no warning. Any other
    // exception from a handler is stopped by the guard as well, but leaves a warning.
    QTest::newRow("general handler ends with Abort") << Throw::Runtime << Throw::Abort << false;
    QTest::newRow("database handler ends with Abort") << Throw::Database << Throw::Abort << false;
    QTest::newRow("handler fails with runtime_error") << Throw::Runtime << Throw::Derived << true;
    QTest::newRow("handler fails with an int") << Throw::Int << Throw::Int << true;
}

void TestMessages::guardHandlerFailures() {
    QFETCH(Throw, thrown);
    QFETCH(Throw, handlerThrows);
    QFETCH(bool, warned);
    ui::ScriptedMessageService s;
    ui::ScopedMessages use(s);
    // As the shell's handlers do: show the error once, then abandon the operation.
    const auto handler = [&](const std::exception& e) {
        ui::messages().error(QStringLiteral("Aviso"), QString::fromUtf8(e.what()));
        throwIt(handlerThrows);
    };
    ui::setDatabaseErrorClassifier([](const std::exception& e) {
        return dynamic_cast<const FakeDatabaseError*>(&e) != nullptr;
    });
    ui::setDatabaseErrorHandler(handler);
    ui::setErrorHandler(handler);
    const QRegularExpression failed(QStringLiteral("error handler failed"));
    // Both branches can fail the test: ignoreMessage does so if the expected warning does not
    // come, and failOnWarning if an unwanted one does.
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, failed);
    else
        QTest::failOnWarning(failed);

    QCOMPARE(ui::guard([&] { throwIt(thrown); }), false);
    QCOMPARE(s.recorded().size(), 1);  // shown once, never again by the guard
}

// The file exists but is empty, so the run counts as headless and its first question already finds
// no answer. The guard must not treat this as an ordinary error and go on, or a wrong script would
// continue past the failed question.
void TestMessages::guardEndsTheProcessWhenTheScriptRunsOut() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("vacio.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const ChildRun run = runChild(QStringLiteral("guardado"), childEnvironment(path));
    QCOMPARE(run.status, QProcess::CrashExit);
    QVERIFY2(!run.lines.contains(QStringLiteral("RESULTADO siguió")),
             qPrintable(run.lines.join(u'\n')));
    QVERIFY2(run.lines.contains(QStringLiteral("MENSAJE Fin: ¿Otra?")),
             qPrintable(run.lines.join(u'\n')));
    const QString problem =
        QStringLiteral("No quedan respuestas para «Fin: ¿Otra?» (fichero de respuestas %1)")
            .arg(path);
    // The FALLO line is compared whole, as our own output. The one checked next may have text in
    // front of it, so it is searched for as a part of the line, and it must appear exactly once.
    QVERIFY2(run.lines.contains(QStringLiteral("FALLO ") + problem),
             qPrintable(run.lines.join(u'\n')));
    QVERIFY2(run.lines.filter(QStringLiteral("Respuestas preparadas: ") + problem).size() == 1,
             qPrintable(run.lines.join(u'\n')));
}

void TestMessages::connectGuardedSlot() {
    Emitter emitter;
    // Held by a pointer so that the test can destroy it halfway through and see that the
    // connections end with it.
    auto context = std::make_unique<QObject>();
    QStringList shown, seen;
    int laterSlot = 0;
    ui::setErrorHandler([&](const std::exception& e) { shown << QString::fromUtf8(e.what()); });

    ui::connectGuarded(&emitter, &Emitter::changed, context.get(),
                       [&](const QString& text, int number) {
                           // Recorded before the throw, so that the test can tell a slot that ran
                           // and failed from one that was not called.
                           seen << text + QString::number(number);
                           throw std::runtime_error("en el slot");
                       });
    // Fewer arguments than the signal gives, as with QObject::connect.
    ui::connectGuarded(&emitter, &Emitter::changed, context.get(), [&] { ++laterSlot; });
    // A signal with a private tag argument.
    int renamed = 0;
    // objectNameChanged has an extra argument of a private type that a slot cannot name.
    // connectGuarded must therefore work out how many arguments the slot takes and leave out the
    // rest.
    ui::connectGuarded(&emitter, &QObject::objectNameChanged, context.get(),
                       [&](const QString& name) { renamed += name == u"nuevo"; });

    // Direct slots run in the order they were connected, so the counting slot comes after the one
    // that throws. If the exception got out of its slot, it would pass through this emit and
    // laterSlot would stay 0.
    emit emitter.changed(QStringLiteral("a"), 1);
    QCOMPARE(seen, QStringList{"a1"});
    QCOMPARE(shown, QStringList{"en el slot"});
    QCOMPARE(laterSlot, 1);  // the exception stopped at its own slot
    emitter.setObjectName(QStringLiteral("nuevo"));
    QCOMPARE(renamed, 1);

    // Destroying the context cuts its connections, so the second signal must leave both counters
    // at 1.
    context.reset();
    emit emitter.changed(QStringLiteral("b"), 2);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(laterSlot, 1);
}

void TestMessages::qtChoose_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("click first") << QStringLiteral("&Sí") << 0;
    QTest::newRow("click second") << QStringLiteral("&No") << 1;
    QTest::newRow("click third") << QStringLiteral("Cancelar") << 2;
    // The test passes 1 as the default button and 2 as the escape button, so Enter gives 1 and Esc
    // gives 2. Closing the window is kept apart from Esc and gives -1.
    QTest::newRow("Enter presses the default") << QStringLiteral("enter") << 1;
    QTest::newRow("Esc presses the escape button") << QStringLiteral("escape") << 2;
    QTest::newRow("closing the window") << QStringLiteral("close") << -1;
}

void TestMessages::qtChoose() {
    QFETCH(QString, action);
    QFETCH(int, expected);
    const QStringList buttons = {QStringLiteral("&Sí"), QStringLiteral("&No"),
                                 QStringLiteral("Cancelar")};

    QString title, text;
    QStringList seenButtons;
    bool acted = false;
    // Must be queued before choose, which does not return until the box is closed. The captured
    // variables stay alive because the action runs inside that call.
    onModal([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // For any other kind of window the action just closes it. The call under test can then
        // return and the test fails on acted instead of hanging; the last branch below does the
        // same for a missing button.
        if (!box) {
            window->close();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons()) seenButtons << b->text();
        if (action == u"enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == u"escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == u"close")
            box->close();
        else if (QPushButton* b = buttonWithText(box, action))
            b->click();
        else {
            box->close();
            return;
        }
        acted = true;
    });
    ui::QtMessageService service;
    const int got = service.choose(QStringLiteral("Envíos"),
                                   QStringLiteral("¿Grabar\r\nlos cambios?"), buttons, 1, 2);
    QVERIFY(acted);
    QCOMPARE(title, QStringLiteral("Envíos"));
    // The CR LF passed in has to reach the box as a plain LF.
    QCOMPARE(text, QStringLiteral("¿Grabar\nlos cambios?"));
    QCOMPARE(seenButtons, buttons);
    QCOMPARE(got, expected);
}

void TestMessages::qtRequestText_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("Aceptar") << QStringLiteral("&Aceptar")
                             << std::optional<QString>(QStringLiteral("previo: nuevo"));
    QTest::newRow("Cancelar") << QStringLiteral("&Cancelar") << std::optional<QString>();
    QTest::newRow("closing the window") << QStringLiteral("close") << std::optional<QString>();
}

void TestMessages::qtRequestText() {
    QFETCH(QString, action);
    QFETCH(std::optional<QString>, expected);
    QString initial;
    bool acted = false;
    onModal([&](QWidget* window) {
        auto* edit = window->findChild<QLineEdit*>();
        QPushButton* button = buttonWithText(window, action);
        // "close" is not the text of a button, so a missing button is expected for that row alone.
        if (!edit || (action != u"close" && !button)) {
            window->close();
            return;
        }
        initial = edit->text();
        // Puts the cursor at the end with nothing selected, so that the typing adds to the default
        // text and does not replace it: "previo" becomes "previo: nuevo". The other two rows type
        // as well, which shows that the changed text is dropped on cancel.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral(": nuevo"));
        if (button)
            button->click();
        else
            window->close();
        acted = true;
    });
    ui::QtMessageService service;
    const auto got = service.requestText(QStringLiteral("Dato"), QStringLiteral("Texto:"),
                                         QStringLiteral("previo"));
    QVERIFY(acted);
    QCOMPARE(initial, QStringLiteral("previo"));
    QCOMPARE(got, expected);
}

void TestMessages::qtChoosePrinter_data() {
    QTest::addColumn<int>("row");  // the row to select first, -1 to keep the current one
    QTest::addColumn<QString>("button");
    QTest::addColumn<std::optional<QString>>("expected");
    // The current printer is passed as "oficina" while the list says "Oficina". Accepting without
    // touching the list must give the listed spelling, so the preselection has to ignore case.
    QTest::newRow("current printer")
        << -1 << QStringLiteral("&Aceptar") << std::optional<QString>(QStringLiteral("Oficina"));
    QTest::newRow("another printer")
        << 2 << QStringLiteral("&Aceptar") << std::optional<QString>(QStringLiteral("Almacén"));
    // Selects another row first, so that a cancelled dialog is seen to return nothing even after a
    // change of selection.
    QTest::newRow("Cancelar") << 2 << QStringLiteral("&Cancelar") << std::optional<QString>();
}

void TestMessages::qtChoosePrinter() {
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(std::optional<QString>, expected);
    bool acted = false;
    onModal([&](QWidget* window) {
        // Found by its object name, so that name is part of what the dialog must keep. The row
        // must be set before the click, which ends the dialog.
        auto* list = window->findChild<QListWidget*>(QStringLiteral("printers"));
        QPushButton* b = buttonWithText(window, button);
        if (!list || !b) {
            window->close();
            return;
        }
        if (row >= 0) list->setCurrentRow(row);
        b->click();
        acted = true;
    });
    ui::QtMessageService service;
    const auto got = service.choosePrinter(
        {QStringLiteral("Etiquetas"), QStringLiteral("Oficina"), QStringLiteral("Almacén")},
        QStringLiteral("oficina"));
    QVERIFY(acted);
    QCOMPARE(got, expected);
}

// QApplication comes first in both roles: the child needs it for its message service, and the
// parent for its windows and its own path. In the child role the tests are not run; otherwise the
// exit code is the one from qExec, which is 0 when no test failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hijo") == 0) return childMain(QString::fromUtf8(argv[2]));
    TestMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messages.moc"
