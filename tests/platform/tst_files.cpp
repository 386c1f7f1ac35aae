/*
 * Exercises the path and file helpers in table-driven tests: finding the application folder,
 * splitting Windows and Unix paths, dividing a database name into host and path, and replacing a
 * file whole. A method ending in _data fills the rows, and the method with the same stem fetches
 * them by column name and compares. The folder tests share one piece of process state, the
 * RUVALO_DIR variable, which has to be cleared between rows. The file test works on real files in
 * a temporary folder and reads POSIX permission bits.
 */
#include "platform/files/appfolder.h"
#include "platform/files/filebatch.h"
#include "platform/files/paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// One row of a data table, the columns in order.
template <typename... Values>
void row(const char* name, const Values&... values) {
    (QTest::newRow(name) << ... << values);
}

}  // namespace

class TestFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void applicationFolderFromEnvironment_data();
    void applicationFolderFromEnvironment();
    void applicationFolderWithoutEnvironment_data();
    void applicationFolderWithoutEnvironment();
    void paths_data();
    void paths();
    void databaseName_data();
    void databaseName();
    void replaceFile_data();
    void replaceFile();
};

// Qt Test calls this before each data row, not once per test function. Without it the row "unset"
// would still see the value left by applicationFolderFromEnvironment.
void TestFiles::init() {
    qunsetenv("RUVALO_DIR");
}

void TestFiles::applicationFolderFromEnvironment_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("beside");

    row("plain", "/srv/ruvalo", "Rejillas.ini", "/srv/ruvalo", "/srv/ruvalo/Rejillas.ini");
    row("trailing slash", "/srv/ruvalo/", "Rejillas.ini", "/srv/ruvalo",
        "/srv/ruvalo/Rejillas.ini");
    row("backslash subfolder", "/srv/ruvalo", "MRW\\LOG_ENVIO.TXT", "/srv/ruvalo",
        "/srv/ruvalo/MRW/LOG_ENVIO.TXT");
    // An empty name yields the folder itself, with no slash added at its end.
    row("folder itself", "/srv/ruvalo", "", "/srv/ruvalo", "/srv/ruvalo");
}

void TestFiles::applicationFolderFromEnvironment() {
    QFETCH(QString, variable);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, beside);
    qputenv("RUVALO_DIR", variable.toLocal8Bit());
    QCOMPARE(files::applicationFolder(), folder);
    QCOMPARE(files::besideExecutable(name), beside);
}

void TestFiles::applicationFolderWithoutEnvironment_data() {
    QTest::addColumn<bool>("setEmpty");
    row("unset", false);
    row("empty", true);
}

void TestFiles::applicationFolderWithoutEnvironment() {
    QFETCH(bool, setEmpty);
    // A variable that is set but empty must count as unset and fall back to the executable's
    // folder.
    if (setEmpty) qputenv("RUVALO_DIR", QByteArray());
    const QString expected = QCoreApplication::applicationDirPath();
    QCOMPARE(files::applicationFolder(), expected);
    QCOMPARE(files::besideExecutable(QStringLiteral("Ayuda")), expected + QStringLiteral("/Ayuda"));
}

void TestFiles::paths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");

    row("Windows", "C:\\KT\\SEUR\\envio.txt", "C:/KT/SEUR/envio.txt", "envio.txt",
        "C:\\KT\\SEUR\\");
    row("Unix", "/srv/kt/envio.txt", "/srv/kt/envio.txt", "envio.txt", "/srv/kt/");
    // The last separator of either kind ends the folder, and folderOf keeps the separators as
    // written; toLocalPath is what turns them into slashes.
    row("mixed", "/srv/kt\\SEUR/a.txt", "/srv/kt/SEUR/a.txt", "a.txt", "/srv/kt\\SEUR/");
    // With no slash at all the drive colon ends the folder: "C:envio.txt" splits into "C:" and
    // "envio.txt".
    row("drive only", "C:envio.txt", "C:envio.txt", "envio.txt", "C:");
    row("share", "\\\\Servidor\\Kestrel\\a.ini", "//Servidor/Kestrel/a.ini", "a.ini",
        "\\\\Servidor\\Kestrel\\");
    row("bare name", "kt.fdb", "kt.fdb", "kt.fdb", "");
    row("folder", "C:\\KT\\", "C:/KT/", "", "C:\\KT\\");
    row("empty", "", "", "", "");
}

void TestFiles::paths() {
    QFETCH(QString, path);
    QFETCH(QString, local);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QCOMPARE(files::toLocalPath(path), local);
    QCOMPARE(files::fileName(path), name);
    QCOMPARE(files::folderOf(path), folder);
    // Folder and name joined again must give the path unchanged, so the split may neither drop nor
    // normalise a separator.
    QCOMPARE(files::folderOf(path) + files::fileName(path), path);
}

void TestFiles::databaseName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("connection");

    // The text before the first colon is the host here, while the single letter in
    // "C:\\KT\\kt.fdb" below is a drive and leaves the host empty.
    row("server, Windows path", "srv:C:\\KT\\kt.fdb", "srv", "C:\\KT\\kt.fdb",
        "srv:C:\\KT\\kt.fdb");
    row("server, Unix path", "srv:/d/kt.fdb", "srv", "/d/kt.fdb", "srv:/d/kt.fdb");
    row("server, alias", "srv:kestrel", "srv", "kestrel", "srv:kestrel");
    row("server with port", "srv/3051:/d/kt.fdb", "srv/3051", "/d/kt.fdb", "srv/3051:/d/kt.fdb");
    row("IP address", "192.168.1.10:/d/kt.fdb", "192.168.1.10", "/d/kt.fdb",
        "192.168.1.10:/d/kt.fdb");
    row("IPv6", "[::1]:/d/kt.fdb", "[::1]", "/d/kt.fdb", "[::1]:/d/kt.fdb");
    row("local Unix", "/d/kt.fdb", "", "/d/kt.fdb", "/d/kt.fdb");
    row("local colon in file name", "/d/a:b.fdb", "", "/d/a:b.fdb", "/d/a:b.fdb");
    row("local relative", "kt.fdb", "", "kt.fdb", "kt.fdb");
    // A local path gets slashes in the connection string, though split.path keeps it as written. A
    // remote path goes out untouched, backslashes included.
    row("local drive", "C:\\KT\\kt.fdb", "", "C:\\KT\\kt.fdb", "C:/KT/kt.fdb");
    row("local backslashes", "datos\\kt.fdb", "", "datos\\kt.fdb", "datos/kt.fdb");
}

void TestFiles::databaseName() {
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QString, connection);
    const files::DatabaseName split = files::splitDatabaseName(name);
    QCOMPARE(split.host, host);
    QCOMPARE(split.path, path);
    QCOMPARE(split.remote(), !host.isEmpty());
    QCOMPARE(files::connectionString(split), connection);
}


// A file replaced whole and unsynced: the bytes exactly, the old file's permissions, a new one
// the umask's, and never a temporary left beside, also when it cannot be written.
void TestFiles::replaceFile_data() {
    QTest::addColumn<QString>("target");   // inside the test folder
    QTest::addColumn<QByteArray>("before");  // null: no file there
    QTest::addColumn<bool>("written");
    row("new file", QString("a.txt"), QByteArray(), true);
    row("replaced", QString("a.txt"), QByteArray("old and longer"), true);
    row("folder missing", QString("no/a.txt"), QByteArray(), false);
    row("a folder in its place", QString("sub"), QByteArray(), false);
}

void TestFiles::replaceFile() {
    QFETCH(QString, target);
    QFETCH(QByteArray, before);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const QString path = dir.filePath(target);
    // Null means no earlier file, which differs from an empty array, so isNull() decides and not
    // isEmpty().
    if (!before.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        f.close();
        // 0600 differs from what a common umask gives a new file (0644 under 022), so kept
        // permissions can be told from fresh ones.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    }
    // The length is given because of the zero byte inside: 3 letters, CR, LF, 0x80, 0 and 3
    // letters make 10. Line-end translation, text decoding or stopping at the zero would all
    // change the result.
    const QByteArray bytes("one\r\n\x80\0two", 10);
    QString reason;
    QCOMPARE(files::replaceFile(path, bytes, &reason), written);
    // Hidden entries are listed too, so a temporary file with a leading dot would show up.
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::Hidden);
    if (!written) {
        QVERIFY(!reason.isEmpty());
        // This also proves that the missing folder "no" was not created on the way.
        QCOMPARE(left, QStringList{"sub"});
        return;
    }
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    QCOMPARE(left, (QStringList{"a.txt", "sub"}));
    // The umask can be read only by setting it, so the second call puts the old value back at
    // once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // With umask 022 a new file must have 0666 & ~022 = 0644; a replaced one keeps the 0600 set
    // above.
    QCOMPARE(info.st_mode & 0777, mode_t(before.isNull() ? 0666 & ~mask : 0600));
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
