/*
 * Exercises the launching of host programs and the message exchange with a host window, using a
 * fake program and a fake window instead of real ones. For launches, a test puts settings and a
 * copy of the fake program into a temporary application folder, calls the launcher, and reads back
 * the record the program wrote about its own start. For messages, a FakeHost listens on its own
 * thread while the test thread sends, and the test then compares the status, the answer and the
 * bytes received. The folders and environment variables are shared through TestHost and must be
 * set before the host functions are called. The application folder is new for every data row,
 * while the runtime folder holding the default channel lasts for the whole run.
 */
#include "platform/files/inifile.h"
#include "platform/host/hostwindow.h"
#include "platform/host/programs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <optional>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef FAKE_PROGRAM
#error "FAKE_PROGRAM must name the fake host program"
#endif

namespace {

// Serves both as the file name of the installed program and as the key looked up in the
// ProgramasAnfitrion section.
const QString kListing = QStringLiteral("Kestrel_IMPRESION.exe");

// One row of a data table, the columns in order.
template <typename... Values>
void row(const QByteArray& name, const Values&... values) {
    (QTest::newRow(name.constData()) << ... << values);
}

// Resolves symbolic links, so a temporary folder reached through a link still compares equal to
// the path a process reports. The result is empty when the path does not exist, so compare while
// the file is still there.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// What the fake program wrote about its start.
struct Record {
    qint64 pid = 0;
    QString executable;
    QString folder;
    QStringList arguments;
};

// Gives nothing for a record that cannot be opened or is not complete, so callers check the
// optional before using any field.
std::optional<Record> readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> items = file.readAll().split('\0');
    // count, pid, executable, folder, the arguments, and the empty rest after the last NUL
    if (items.size() < 5) return std::nullopt;
    bool ok = false;
    const int count = items[0].toInt(&ok);
    // Every item ends in a NUL, so two arguments give 2 + 5 = 7 pieces: four leading items, the
    // arguments and the empty rest. Empty arguments stay as empty pieces and still count. A file
    // cut short fails on the number of pieces or on a rest that is not empty.
    if (!ok || items.size() != count + 5 || !items.back().isEmpty()) return std::nullopt;
    // decodeName turns the raw bytes back into text with the encoding Qt uses for file names, so
    // accented arguments can be compared as QString.
    Record r{items[1].toLongLong(), QFile::decodeName(items[2]), QFile::decodeName(items[3]), {}};
    for (int i = 0; i < count; ++i) r.arguments.append(QFile::decodeName(items[4 + i]));
    return r;
}

// Alive and not a zombie: a program that already ended may linger as one.
bool running(qint64 pid) {
    // Relies on the Linux /proc file system; a process that has ended and been reaped has no entry
    // there, so the open fails.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself contain blanks or a closing
    // parenthesis, so the search runs from the end. In "42 (a) b) S 1" the last one is followed by
    // a blank and then the state, hence close + 2.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

// A host main window on its own thread: takes one connection, reads the request line and
// answers as told, keeping every byte the client sent until it went away.
class FakeHost {
public:
    // Answer replies and leaves the closing to the client; AnswerAndClose replies and closes at
    // once, which with an empty reply means closing without a word. Silent reads the request but
    // sends nothing, and HangUp closes without reading.
    enum Behaviour { Answer, AnswerAndClose, Silent, HangUp };

    // Returns only after serve() has tried to listen, so listening() is settled and a client may
    // connect straight away.
    FakeHost(const QString& path, Behaviour behaviour, const QByteArray& reply = {})
        : path_(path), behaviour_(behaviour), reply_(reply) {
        // serve() runs directly in the new thread without an event loop, which is why it uses the
        // blocking waitFor calls throughout.
        thread_.reset(QThread::create([this] { serve(); }));
        thread_->start();
        ready_.acquire();
    }
    // The thread uses the members, so it has to end before they are destroyed; destroying a
    // QThread that still runs would abort the program.
    ~FakeHost() { thread_->wait(); }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    bool listening() const { return listening_; }
    // Waits for the exchange to end first.
    QByteArray received() {
        // received_ has no lock; the end of the worker thread is what makes its bytes ready to
        // read here.
        thread_->wait(20000);
        return received_;
    }

private:
    void serve() {
        // Server and socket are created and destroyed on the worker thread, as Qt wants for
        // objects used there. When the server goes out of scope it removes its socket file, which
        // frees the path for the next test.
        QLocalServer server;
        listening_ = server.listen(path_);
        // Released before the result is checked, so the constructor wakes up even when listening
        // failed.
        ready_.release();
        if (!listening_ || !server.waitForNewConnection(10000)) return;
        QLocalSocket* socket = server.nextPendingConnection();
        if (behaviour_ != HangUp) {
            // The line may arrive in pieces, so the test is on everything gathered so far. A
            // disconnect or ten seconds without data also ends the loop.
            while (!received_.contains('\n') && socket->waitForReadyRead(10000))
                received_ += socket->readAll();
        }
        if (behaviour_ == Answer || behaviour_ == AnswerAndClose) {
            socket->write(reply_);
            // write() only fills a buffer; with no event loop running, this wait is what pushes
            // the reply out.
            socket->waitForBytesWritten(10000);
        }
        if (behaviour_ == Answer || behaviour_ == Silent) {
            // the client ends the exchange; anything more it sent shows up here
            if (socket->state() == QLocalSocket::ConnectedState) socket->waitForDisconnected(10000);
            // Bytes after the newline are kept too, so a client that sends more than its one line
            // fails the exact comparison with received().
            received_ += socket->readAll();
        }
        socket->disconnectFromServer();
    }

    QString path_;
    Behaviour behaviour_;
    QByteArray reply_;
    QByteArray received_;
    // Written by the worker before it releases ready_ and read after the constructor has acquired
    // it, so it needs no lock of its own.
    bool listening_ = false;
    QSemaphore ready_;
    std::unique_ptr<QThread> thread_;
};

// A socket file nobody listens on, as a host that crashed leaves it.
bool makeStaleSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size. Using >= keeps one byte for the terminating zero, which the {}
    // initialisation has already put there.
    if (size_t(name.size()) >= sizeof(address.sun_path)) return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // bind() creates the file and fails if the path is taken. listen() is never called, so later
    // connections are refused.
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Closing the descriptor leaves the socket file in place, which is exactly the leftover
    // wanted.
    close(fd);
    return bound;
}

}  // namespace

// Qt Test finds the private slots by name: initTestCase() runs once, init() and cleanup() run
// around every data row, and a slot ending in _data fills the table for the test of the same name.
class TestHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentsReachTheProgramUnchanged_data();
    void argumentsReachTheProgramUnchanged();
    void programFromSettingsOrBesideTheExecutable_data();
    void programFromSettingsOrBesideTheExecutable();
    void startDoesNotWait();
    void runReturnsTheExitCode();
    void programThatCannotStart_data();
    void programThatCannotStart();

    void hostWindowAnswers_data();
    void hostWindowAnswers();
    void hostNotRunning_data();
    void hostNotRunning();
    void hostThatNeverAnswers();
    void hostThatHangsUp_data();
    void hostThatHangsUp();
    void timeoutSetting_data();
    void timeoutSetting();

private:
    QString app(const QString& relative = {}) const;
    QString expand(QString text) const;
    void install(const QString& path);
    void setting(const QString& section, const QString& key, const QString& value);

    QTemporaryDir elsewhere_;  // the test's own working folder, never the application folder
    // Holds the default channel for the whole run, so a file left there would be met by later
    // tests.
    QTemporaryDir runtime_;
    std::unique_ptr<QTemporaryDir> app_;
    std::unique_ptr<QTemporaryDir> other_;
    QString record_;
    // Process id of a program that cleanup() must kill; 0 means there is none.
    qint64 held_ = 0;
};

void TestHost::initTestCase() {
    QVERIFY(elsewhere_.isValid());
    QVERIFY(runtime_.isValid());
    // Keeps our working folder apart from the application folder, so a program that merely
    // inherited ours would be noticed.
    QVERIFY(QDir::setCurrent(elsewhere_.path()));
    // The default channel is expected in this folder, so the tests stay away from the runtime
    // folder of the user's real session.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
}

void TestHost::init() {
    // Replacing the pointer deletes the previous row's folder with its settings, programs and
    // record.
    app_ = std::make_unique<QTemporaryDir>();
    other_ = std::make_unique<QTemporaryDir>();
    QVERIFY(app_->isValid());
    QVERIFY(other_->isValid());
    qputenv("RUVALO_DIR", QFile::encodeName(app_->path()));
    record_ = other_->filePath(QStringLiteral("record"));
    qputenv("FAKEPROGRAM_RECORD", QFile::encodeName(record_));
    // The tests that set these two variables do not clear them, and child processes inherit the
    // environment, so a leftover would change how later programs behave.
    qunsetenv("FAKEPROGRAM_EXIT");
    qunsetenv("FAKEPROGRAM_HOLD");
}

void TestHost::cleanup() {
    // The check matters: kill() with 0 would signal our whole process group, the test included.
    if (held_ > 0) ::kill(pid_t(held_), SIGKILL);
    held_ = 0;
    qunsetenv("RUVALO_DIR");
}

QString TestHost::app(const QString& relative) const {
    return relative.isEmpty() ? app_->path() : app_->filePath(relative);
}

// Rows name places in the test's folders: @APP@ the application folder, @OTHER@ another one.
QString TestHost::expand(QString text) const {
    // text is a copy, so replacing in place leaves the row's value alone. @RUNTIME@ is not handled
    // here; hostWindowAnswers() replaces it itself.
    return text.replace(QLatin1String("@APP@"), app_->path())
        .replace(QLatin1String("@OTHER@"), other_->path());
}

void TestHost::install(const QString& path) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // QFile::copy does not overwrite, so a path can be installed only once per row.
    QVERIFY(QFile::copy(QStringLiteral(FAKE_PROGRAM), path));
    QVERIFY(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestHost::setting(const QString& section, const QString& key, const QString& value) {
    // Writes to the settings file in the current application folder, so call it after init() and
    // before the host function that is to see the value.
    files::IniFile(app(QStringLiteral("Ruvalo.ini"))).writeString(section, key, value);
}

void TestHost::argumentsReachTheProgramUnchanged_data() {
    QTest::addColumn<bool>("wait");
    QTest::addColumn<QStringList>("arguments");

    // The word "hecho" in some arguments names a file that a shell would create if it ever
    // interpreted them; the test looks for that file afterwards.
    const QList<std::pair<QByteArray, QStringList>> cases = {
        {"none", {}},
        {"blanks", {QStringLiteral("Juan Pérez"), QStringLiteral("  dos  blancos  "), " "}},
        {"quotes",
         {QStringLiteral("\"entre comillas\""), QStringLiteral("l'apóstrofo"),
          QStringLiteral("\\\"barra\\"), QStringLiteral("\"")}},
        {"shell characters",
         {QStringLiteral("a;b"), QStringLiteral("$(touch hecho)"), QStringLiteral("`touch hecho`"),
          QStringLiteral("$HOME"), QStringLiteral("*"), QStringLiteral("a|b && c > hecho"),
          QStringLiteral("%PATH%"), QStringLiteral("~")}},
        {"empty ones", {QString(), QStringLiteral("x"), QString()}},
        {"accents and symbols",
         {QStringLiteral("Peñíscola"), QStringLiteral("Ñandú"), QStringLiteral("10 €"),
          QStringLiteral("ção")}},
        {"line breaks and tabs", {QStringLiteral("dos\nlíneas"), QStringLiteral("a\tb\r\n")}},
        {"listing hand-off",
         {"1", "2", QStringLiteral("servidor:C:\\Kestrel\\Datos\\KT.FDB"), "5",
          QStringLiteral("PEPE"), QStringLiteral("clave con blancos; $(touch hecho) \"ñ\""), "1",
          "3300301201", "0", "Ruvalo.exe", "0", "0", "2"}},
    };
    // Each case makes two rows, one per launcher, so the eight cases give sixteen rows.
    for (const auto& [name, arguments] : cases) {
        row(name + ", started", false, arguments);
        row(name + ", waited for", true, arguments);
    }
}

// What the user relies on: the password and the paths reach the host program exactly, and the
// program runs in the application folder whatever our own working folder is.
void TestHost::argumentsReachTheProgramUnchanged() {
    QFETCH(bool, wait);
    QFETCH(QStringList, arguments);
    install(app(kListing));

    qint64 pid = 0;
    if (wait) {
        // runProgram() returns after the program has ended, so the record must exist at once,
        // without polling.
        QCOMPARE(host::runProgram(kListing, arguments), 0);
        QVERIFY(QFile::exists(record_));
    } else {
        pid = host::startProgram(kListing, arguments);
        // startProgram() returns while the program may still be starting, so the record is polled
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record_), 10000);
    }
    const std::optional<Record> record = readRecord(record_);
    QVERIFY(record);
    if (!wait) QCOMPARE(record->pid, pid);
    QCOMPARE(record->arguments, arguments);
    QCOMPARE(record->folder, canonical(app()));
    QCOMPARE(record->executable, canonical(app(kListing)));
    // nothing went through a shell
    QVERIFY(!QFile::exists(app(QStringLiteral("hecho"))));
    // A relative "hecho" would land in the working folder of whichever process ran the shell, so
    // both candidates are checked.
    QVERIFY(!QFile::exists(elsewhere_.filePath(QStringLiteral("hecho"))));
}

void TestHost::programFromSettingsOrBesideTheExecutable_data() {
    QTest::addColumn<QString>("key");  // empty: no setting
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // A missing setting and an empty one both lead to the default place. The other rows show that
    // relative paths start at the application folder, backslashes become slashes, and keys match
    // whatever their case.
    row("no setting", QString(), QString(), QStringLiteral("@APP@/Kestrel_IMPRESION.exe"));
    row("empty value", kListing, QString(), QStringLiteral("@APP@/Kestrel_IMPRESION.exe"));
    row("absolute path", kListing, QStringLiteral("@OTHER@/Kestrel SQL/impresion"),
        QStringLiteral("@OTHER@/Kestrel SQL/impresion"));
    row("relative with backslashes", kListing, QStringLiteral("Anfitrion\\Kestrel_IMPRESION.exe"),
        QStringLiteral("@APP@/Anfitrion/Kestrel_IMPRESION.exe"));
    row("key spelt in other case", QStringLiteral("KESTREL_impresion.EXE"),
        QStringLiteral("@OTHER@/impresion"), QStringLiteral("@OTHER@/impresion"));
    row("another program's setting", QStringLiteral("Kestrel_GestorEmails.exe"),
        QStringLiteral("@OTHER@/correo"), QStringLiteral("@APP@/Kestrel_IMPRESION.exe"));
}

void TestHost::programFromSettingsOrBesideTheExecutable() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    expected = expand(expected);
    if (!key.isEmpty()) setting(QStringLiteral("ProgramasAnfitrion"), key, expand(value));
    // one copy at the default place, so a setting that is ignored shows
    install(app(kListing));
    // Skipped when the default place is the expected one, because the copy already there would
    // make a second install fail.
    if (expected != app(kListing)) install(expected);

    QCOMPARE(host::programPath(kListing), expected);
    // Actually running the program shows that the launcher uses the same path that programPath()
    // reports.
    QCOMPARE(host::runProgram(kListing, {QStringLiteral("x")}), 0);
    const std::optional<Record> record = readRecord(record_);
    QVERIFY(record);
    QCOMPARE(record->executable, canonical(expected));
    // Holds for programs installed elsewhere too: the working folder is the application folder,
    // not the program's own.
    QCOMPARE(record->folder, canonical(app()));
}

void TestHost::startDoesNotWait() {
    install(app(kListing));
    qputenv("FAKEPROGRAM_HOLD", "1");
    // Kept in the member, not in a local variable, because a failing check leaves the test at once
    // and only cleanup() still runs.
    held_ = host::startProgram(kListing, {QStringLiteral("a")});
    QVERIFY(held_ > 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record_), 10000);
    const std::optional<Record> record = readRecord(record_);
    QVERIFY(record);
    QCOMPARE(record->pid, held_);
    // had the launcher waited, the program would have ended before it returned
    QVERIFY(running(held_));
}

void TestHost::runReturnsTheExitCode() {
    install(app(kListing));
    // A value other than 0 and 1 cannot be mistaken for plain success or a generic failure.
    qputenv("FAKEPROGRAM_EXIT", "3");
    QCOMPARE(host::runProgram(kListing), 3);
}

void TestHost::programThatCannotStart_data() {
    QTest::addColumn<QString>("configured");  // empty: the default place
    QTest::addColumn<QString>("make");        // what is put there: "", "text", "folder", "junk"
    QTest::addColumn<QString>("expected");  // the whole message, or its start when it ends in "..."

    const QString missing = QStringLiteral(
        "No se pudo ejecutar el programa \"@APP@/Kestrel_IMPRESION.exe\": no existe el fichero.");
    const QString notProgram = QStringLiteral(
        "No se pudo ejecutar el programa \"@APP@/Kestrel_IMPRESION.exe\": el fichero no es un "
        "programa ejecutable.");
    row("missing beside the executable", QString(), QString(), missing);
    // The setting uses backslashes but the message is expected to show the path with slashes, as
    // it was resolved.
    row("missing where the settings say", QStringLiteral("@OTHER@\\no\\impresion"), QString(),
        QStringLiteral("No se pudo ejecutar el programa \"@OTHER@/no/impresion\": no existe el "
                       "fichero."));
    row("not executable", QString(), QStringLiteral("text"), notProgram);
    row("a folder", QString(), QStringLiteral("folder"), notProgram);
    // Only the start of the message is fixed here; the reason after the colon is left open.
    row("executable but no program", QString(), QStringLiteral("junk"),
        QStringLiteral("No se pudo ejecutar el programa \"@APP@/Kestrel_IMPRESION.exe\": ..."));
}

void TestHost::programThatCannotStart() {
    QFETCH(QString, configured);
    QFETCH(QString, make);
    QFETCH(QString, expected);
    expected = expand(expected);
    if (!configured.isEmpty())
        setting(QStringLiteral("ProgramasAnfitrion"), kListing, expand(configured));
    const QString path = app(kListing);
    if (make == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (!make.isEmpty()) {
        QFile file(path);
        // Creating the file this way gives it no execute permission, which is all the "text" row
        // needs; "junk" adds the permission afterwards.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x01\x02\x03 touch hecho\n");  // no known format: only a shell would try it
        // Must come before the launch: it writes the buffer out, and Linux refuses to execute a
        // file that is still open for writing.
        file.close();
        if (make == QLatin1String("junk"))
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    const QString password = QStringLiteral("secreto-1234");
    // Both launchers have to fail with the same error, so one row checks the two in turn.
    for (bool wait : {false, true}) {
        try {
            if (wait)
                host::runProgram(kListing, {QStringLiteral("PEPE"), password});
            else
                host::startProgram(kListing, {QStringLiteral("PEPE"), password});
            // Reached only when nothing was thrown; it ends the test at once.
            QFAIL("the program started");
        } catch (const host::LaunchError& e) {
            if (expected.endsWith(QLatin1String("...")))
                QVERIFY2(e.message().startsWith(expected.chopped(3)), qPrintable(e.message()));
            else
                QCOMPARE(e.message(), expected);
            // The arguments may hold a password, so the error text must not repeat them.
            QVERIFY(!e.message().contains(password));
            // what() has to carry the same text in UTF-8, which is what fromStdString() decodes.
            QCOMPARE(QString::fromStdString(e.what()), e.message());
        }
    }
    QVERIFY(!QFile::exists(app(QStringLiteral("hecho"))));
}

void TestHost::hostWindowAnswers_data() {
    QTest::addColumn<QString>("channel");  // the setting; empty: none
    QTest::addColumn<QString>("listenAt");
    QTest::addColumn<qint64>("wParam");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("answer");

    // The request is message, wParam and lParam in decimal, separated by blanks and ended by a
    // newline. The test sends UserMessage + 19, so 1043 implies a UserMessage of 1024.
    row("default channel in the runtime folder", QString(), QStringLiteral("@RUNTIME@/KestrelSQL"),
        qint64(7), QByteArray("1043 7 0\n"), int(FakeHost::Answer), QByteArray("1\n"),
        QStringLiteral("1"));
    // The reply ends in a carriage return and a newline, and neither may show up in the answer.
    row("name from the settings", QStringLiteral("KestrelSQL-2"),
        QStringLiteral("@RUNTIME@/KestrelSQL-2"), qint64(7), QByteArray("1043 7 0\n"),
        int(FakeHost::Answer), QByteArray("0\r\n"), QStringLiteral("0"));
    row("path from the settings", QStringLiteral("@OTHER@\\canal"), QStringLiteral("@OTHER@/canal"),
        qint64(7), QByteArray("1043 7 0\n"), int(FakeHost::Answer), QByteArray("abierta\n"),
        QStringLiteral("abierta"));
    // 4000000001 is above 2147483647, the largest signed 32-bit value; squeezed into 32 bits it
    // would come out as -294967295.
    row("large agency id", QString(), QStringLiteral("@RUNTIME@/KestrelSQL"), qint64(4000000001),
        QByteArray("1043 4000000001 0\n"), int(FakeHost::Answer), QByteArray("1\n"),
        QStringLiteral("1"));
    row("only the first line counts", QString(), QStringLiteral("@RUNTIME@/KestrelSQL"), qint64(7),
        QByteArray("1043 7 0\n"), int(FakeHost::Answer), QByteArray("1\n2\n"), QStringLiteral("1"));
    // There is no newline here: when the host closes, the text received so far counts as the
    // answer.
    row("answer cut by the close", QString(), QStringLiteral("@RUNTIME@/KestrelSQL"), qint64(7),
        QByteArray("1043 7 0\n"), int(FakeHost::AnswerAndClose), QByteArray("1"),
        QStringLiteral("1"));
    // A bare newline is a valid answer with empty text, unlike a close with nothing sent, which
    // hostThatHangsUp() expects as Disconnected.
    row("empty answer", QString(), QStringLiteral("@RUNTIME@/KestrelSQL"), qint64(7),
        QByteArray("1043 7 0\n"), int(FakeHost::Answer), QByteArray("\n"), QString());
}

void TestHost::hostWindowAnswers() {
    QFETCH(QString, channel);
    QFETCH(QString, listenAt);
    QFETCH(qint64, wParam);
    QFETCH(QByteArray, request);
    QFETCH(int, behaviour);
    QFETCH(QByteArray, reply);
    QFETCH(QString, answer);
    listenAt = expand(listenAt).replace(QLatin1String("@RUNTIME@"), runtime_.path());
    if (!channel.isEmpty())
        setting(QStringLiteral("VentanaAnfitrion"), QStringLiteral("Canal"), expand(channel));
    // Checked before the fake host listens, so a wrongly resolved channel fails here and not later
    // as a host that is not running.
    QCOMPARE(host::windowChannelPath(), listenAt);

    FakeHost hostWindow(listenAt, FakeHost::Behaviour(behaviour), reply);
    QVERIFY(hostWindow.listening());
    // This call blocks the test thread until the exchange ends, so the host has to be served from
    // another thread.
    const host::WindowReply result = host::sendWindowMessage(host::UserMessage + 19, wParam, 0);
    QCOMPARE(result.status, host::WindowReply::Status::Answered);
    QVERIFY(result.answered());
    QCOMPARE(result.answer, answer);
    QCOMPARE(hostWindow.received(), request);
}

void TestHost::hostNotRunning_data() {
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("leave");  // what is at the channel's place: "", "socket", "file"

    row("nothing there", QString(), QString());
    row("socket left by a host that ended", QString(), QStringLiteral("socket"));
    row("a plain file", QString(), QStringLiteral("file"));
    row("runtime folder missing", QStringLiteral("@OTHER@/falta/canal"), QString());
    // The 200 letters alone exceed the 108 bytes Linux allows for a socket path, so this place can
    // never be connected to and must count as not running.
    row("path too long for a socket", QStringLiteral("@OTHER@/") + QString(200, u'x'), QString());
}

void TestHost::hostNotRunning() {
    QFETCH(QString, channel);
    QFETCH(QString, leave);
    if (!channel.isEmpty())
        setting(QStringLiteral("VentanaAnfitrion"), QStringLiteral("Canal"), expand(channel));
    const QString path = host::windowChannelPath();
    // Clears the place first, since makeStaleSocket() cannot bind to a path that exists.
    QFile::remove(path);
    if (leave == QLatin1String("socket")) QVERIFY(makeStaleSocket(path));
    if (leave == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const host::WindowReply result = host::sendWindowMessage(host::UserMessage + 19, 7, 0);
    QCOMPARE(result.status, host::WindowReply::Status::NotRunning);
    QVERIFY(!result.answered());
    QVERIFY(result.answer.isEmpty());
    // The default channel lies in the shared runtime folder, where a leftover would keep a later
    // FakeHost from listening.
    QFile::remove(path);
}

void TestHost::hostThatNeverAnswers() {
    // Far below the ten seconds FakeHost waits, so it is the client that gives up first.
    setting(QStringLiteral("VentanaAnfitrion"), QStringLiteral("EsperaMs"), QStringLiteral("300"));
    FakeHost hostWindow(host::windowChannelPath(), FakeHost::Silent);
    QVERIFY(hostWindow.listening());

    QElapsedTimer clock;
    clock.start();
    const host::WindowReply result = host::sendWindowMessage(host::UserMessage + 19, 7, 0);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result.status, host::WindowReply::Status::TimedOut);
    QVERIFY(result.answer.isEmpty());
    // Allows 50 ms below the configured 300 for timer inaccuracy. There is no upper limit, so a
    // slow machine does not fail the test.
    QVERIFY2(elapsed >= 250, qPrintable(QString::number(elapsed)));
    // The request must have gone out in full even though no answer came.
    QCOMPARE(hostWindow.received(), QByteArray("1043 7 0\n"));
}

void TestHost::hostThatHangsUp_data() {
    QTest::addColumn<int>("behaviour");
    // The test passes no reply, so AnswerAndClose reads the line, sends nothing and closes.
    row("after reading the message", int(FakeHost::AnswerAndClose));
    row("at once", int(FakeHost::HangUp));
}

void TestHost::hostThatHangsUp() {
    QFETCH(int, behaviour);
    FakeHost hostWindow(host::windowChannelPath(), FakeHost::Behaviour(behaviour));
    QVERIFY(hostWindow.listening());
    const host::WindowReply result = host::sendWindowMessage(host::UserMessage + 19, 7, 0);
    // The status must be the same whether the host closed before or after reading, and must differ
    // from a timeout.
    QCOMPARE(result.status, host::WindowReply::Status::Disconnected);
    QVERIFY(result.answer.isEmpty());
}

void TestHost::timeoutSetting_data() {
    QTest::addColumn<QString>("value");  // empty: no setting
    QTest::addColumn<int>("timeout");
    // 2000 is the default, used for a missing setting and also for zero, negative values and text
    // that is not a number.
    row("none", QString(), 2000);
    row("set", QStringLiteral("450"), 450);
    row("zero", QStringLiteral("0"), 2000);
    row("negative", QStringLiteral("-5"), 2000);
    row("not a number", QStringLiteral("dos"), 2000);
}

void TestHost::timeoutSetting() {
    QFETCH(QString, value);
    QFETCH(int, timeout);
    if (!value.isEmpty())
        setting(QStringLiteral("VentanaAnfitrion"), QStringLiteral("EsperaMs"), value);
    // The value is in milliseconds and has to reflect the settings file just written for this row.
    QCOMPARE(host::windowTimeout(), timeout);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
