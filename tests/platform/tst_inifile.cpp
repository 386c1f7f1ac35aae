#include "platform/files/inifile.h"
#include "platform/text/windows1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One row of a data table, the columns in order.
template <typename... Values>
void row(const char* name, const Values&... values) {
    (QTest::newRow(name) << ... << values);
}

// Sample with everything a real file may hold: comments, blank lines, a key before any
// section, blanks around names and values, a damaged line, an unterminated header,
// Windows-1252 bytes ("\x80" is the euro sign, "\xf1" is "ñ") and a header with junk after it.
const QByteArray kSample =
    "; ajustes de la instalaci\xf3n\r\n"
    "suelta=1\r\n"
    "[General]\r\n"
    "  Impresora = HP LaserJet \r\n"
    "Vacia=\r\n"
    "Igual=a=b\r\n"
    "Precio=10 \x80\r\n"
    "A\xf1o=2024\r\n"
    "\r\n"
    "[SEUR12345678Z]\r\n"
    "IMPRESORAETIQUETAS=3\r\n"
    "l\xednea da\xf1\x61\x64\x61 sin igual\r\n"
    "[abc\r\n"
    "Clave=bajo un corchete sin cerrar\r\n"
    "Valor=\"entre comillas\"\r\n"
    ";Comentada=1\r\n"
    "[Otra]   basura\r\n"
    "x=1\r\n";

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readString_data();
    void readString();
    void listsSectionsAndKeys();
    void readNumbers_data();
    void readNumbers();
    void lfOnlyFileReads();
    void utf8MarkIsNoPartOfTheFirstSection();
    void missingFileReadsDefaults();
    void changes_data();
    void changes();
    void refusedWrites_data();
    void refusedWrites();
    void severalKeysAtOnce_data();
    void severalKeysAtOnce();
    void severalKeysRefusedWriteNone();
    void eraseOnMissingFileCreatesNothing();
    void unwritableFolderThrows();
    void objectsOnOneFileSeeEachOther();
    void backslashPath();

private:
    QString path() const { return dir_->filePath(QStringLiteral("prueba.ini")); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestIniFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestIniFile::readString_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // "<def>" when the default must come back

    row("case-insensitive, trimmed", "general", "IMPRESORA", "HP LaserJet");
    row("present but empty", "General", "Vacia", "");
    row("first '=' splits", "General", "Igual", "a=b");
    row("euro byte", "General", "Precio", QStringLiteral("10 €"));
    row("accented key, other case", "GENERAL", QStringLiteral("AÑO"), "2024");
    row("missing key", "General", "Falta", "<def>");
    row("missing section", "Falta", "x", "<def>");
    row("key before any section", "", "suelta", "<def>");
    row("section upper", "seur12345678z", "impresoraetiquetas", "3");
    row("unterminated header is no section", "abc", "Clave", "<def>");
    row("lines under it stay in the section", "SEUR12345678Z", "Clave",
        "bajo un corchete sin cerrar");
    row("quotes are kept", "SEUR12345678Z", "Valor", "\"entre comillas\"");
    row("comment is no key", "SEUR12345678Z", ";Comentada", "<def>");
    row("junk after header", "otra", "X", "1");
}

void TestIniFile::readString() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeAll(path(), kSample);
    const files::IniFile ini(path());
    QCOMPARE(ini.readString(section, key, QStringLiteral("<def>")), expected);
    QCOMPARE(ini.valueExists(section, key), expected != QStringLiteral("<def>"));
}

void TestIniFile::listsSectionsAndKeys() {
    writeAll(path(), kSample + "[general]\r\nimpresora=2\r\nNueva=3\r\n");
    const files::IniFile ini(path());
    QCOMPARE(ini.sections(), QStringList({"General", "SEUR12345678Z", "Otra"}));
    QCOMPARE(ini.keys(QStringLiteral("SEUR12345678Z")),
             QStringList({"IMPRESORAETIQUETAS", "Clave", "Valor"}));
    // a repeated section adds its new keys; the first value of a key wins
    QCOMPARE(
        ini.keys(QStringLiteral("GENERAL")),
        QStringList({"Impresora", "Vacia", "Igual", "Precio", QStringLiteral("Año"), "Nueva"}));
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("Impresora")),
             QStringLiteral("HP LaserJet"));
    QVERIFY(ini.sectionExists(QStringLiteral("otra")));
    QVERIFY(!ini.sectionExists(QStringLiteral("abc")));
    QVERIFY(ini.keys(QStringLiteral("Falta")).isEmpty());
}

void TestIniFile::readNumbers_data() {
    QTest::addColumn<QByteArray>("stored");  // empty: key absent
    QTest::addColumn<int>("integer");        // with default -1
    QTest::addColumn<bool>("boolean");       // with default true

    row("positive", QByteArray("x=3"), 3, true);
    row("zero", QByteArray("x=0"), 0, false);
    row("one", QByteArray("x=1"), 1, true);
    row("negative", QByteArray("x= -7 "), -7, true);
    row("hex 0x is no number", QByteArray("x=0x1F"), -1, true);
    row("hex $ is no number", QByteArray("x=$10"), -1, true);
    row("plus sign", QByteArray("x=+5"), 5, true);
    row("inner blank", QByteArray("x=1 2"), -1, true);
    row("trailing text", QByteArray("x=12abc"), -1, true);
    row("word", QByteArray("x=SI"), -1, true);
    row("empty value", QByteArray("x="), -1, true);
    row("out of range", QByteArray("x=99999999999"), -1, true);
    row("absent", QByteArray(), -1, true);
}

void TestIniFile::readNumbers() {
    QFETCH(QByteArray, stored);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    writeAll(path(), "[S]\r\n" + stored + "\r\n");
    const files::IniFile ini(path());
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("x"), -1), integer);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("x"), true), boolean);
}

void TestIniFile::utf8MarkIsNoPartOfTheFirstSection() {
    writeAll(path(), "\xEF\xBB\xBF[HTTP]\r\nEsperaMs=5000\r\nNombre=Almac\xC3\xA9n\r\n");
    const files::IniFile ini(path());
    QCOMPARE(ini.sections(), QStringList{"HTTP"});
    QCOMPARE(ini.readInteger(QStringLiteral("HTTP"), QStringLiteral("EsperaMs"), 1), 5000);
    QCOMPARE(ini.readString(QStringLiteral("HTTP"), QStringLiteral("Nombre")),
             QStringLiteral("Almacén"));
}

void TestIniFile::lfOnlyFileReads() {
    QByteArray lfOnly = kSample;
    lfOnly.replace("\r\n", "\n");
    writeAll(path(), lfOnly);
    const files::IniFile ini(path());
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("Impresora")),
             QStringLiteral("HP LaserJet"));
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("Vacia"), "d"), QString());
    QCOMPARE(ini.readInteger(QStringLiteral("Otra"), QStringLiteral("x")), 1);
    QCOMPARE(ini.sections(), QStringList({"General", "SEUR12345678Z", "Otra"}));
}

void TestIniFile::missingFileReadsDefaults() {
    const files::IniFile ini(path());
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), -1), -1);
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(!ini.sectionExists(QStringLiteral("S")));
    QVERIFY(!QFile::exists(path()));
}

void TestIniFile::changes_data() {
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray base =
        "; cabecera\r\n"
        "[General]\r\n"
        "Impresora = HP\r\n"
        "basura sin igual\r\n"
        "Otra=1\r\n"
        "\r\n"
        "\r\n"
        "[B]\r\n"
        "x=2\r\n";

    row("replace keeps spelling and the rest", base, "write", "GENERAL", "IMPRESORA", "Canon",
        QByteArray("; cabecera\r\n[General]\r\nImpresora=Canon\r\nbasura sin igual\r\nOtra=1\r\n"
                   "\r\n\r\n[B]\r\nx=2\r\n"));
    row("new key before trailing blank lines", base, "write", "general", "Nueva", "v",
        QByteArray("; cabecera\r\n[General]\r\nImpresora = HP\r\nbasura sin igual\r\nOtra=1\r\n"
                   "Nueva=v\r\n\r\n\r\n[B]\r\nx=2\r\n"));
    row("new key in last section", base, "write", "b", "y", "3", base + "y=3\r\n");
    row("new section at the end", base, "write", "C", "k", "v", base + "[C]\r\nk=v\r\n");
    row("first write creates the file", QByteArray(), "write", "C", "k", "v",
        QByteArray("[C]\r\nk=v\r\n"));
    row("value written as is", QByteArray(), "write", "C", "k", " a;b \"c\" ",
        QByteArray("[C]\r\nk= a;b \"c\" \r\n"));
    row("Windows-1252 bytes", QByteArray(), "write", QStringLiteral("Año"), "Precio",
        QStringLiteral("10 €"), QByteArray("[A\xf1o]\r\nPrecio=10 \x80\r\n"));
    row("LF only becomes CR LF", QByteArray("[A]\nx=1\n"), "write", "A", "y", "2",
        QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
    row("last line without line end", QByteArray("[A]\r\nx=1"), "write", "A", "y", "2",
        QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
    row("damaged lines kept", QByteArray("[A]\r\nbasura\r\n[abc\r\nx=1\r\n"), "write", "A", "x",
        "9", QByteArray("[A]\r\nbasura\r\n[abc\r\nx=9\r\n"));
    row("undefined Windows-1252 byte kept", QByteArray("[A]\r\nraro=\x81\r\n"), "write", "A", "x",
        "1", QByteArray("[A]\r\nraro=\x81\r\nx=1\r\n"));
    row("empty section gets the key", QByteArray("[A]\r\n[B]\r\n"), "write", "a", "x", "1",
        QByteArray("[A]\r\nx=1\r\n[B]\r\n"));
    row("key before any section is not the section's", QByteArray("x=1\r\n[A]\r\n"), "write", "A",
        "x", "2", QByteArray("x=1\r\n[A]\r\nx=2\r\n"));
    row("commented key untouched", QByteArray("[A]\r\n;x=1\r\n"), "write", "A", "x", "2",
        QByteArray("[A]\r\n;x=1\r\nx=2\r\n"));
    row("integer", QByteArray("[A]\r\nn=1\r\n"), "writeInteger", "A", "n", "-42",
        QByteArray("[A]\r\nn=-42\r\n"));
    row("bool true", QByteArray(), "writeBool", "A", "b", "true", QByteArray("[A]\r\nb=1\r\n"));
    row("bool false", QByteArray(), "writeBool", "A", "b", "false", QByteArray("[A]\r\nb=0\r\n"));
    row("erase section", base, "erase", "general", "", "",
        QByteArray("; cabecera\r\n[B]\r\nx=2\r\n"));
    row("erase repeated section", QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n"), "erase",
        "A", "", "", QByteArray("[B]\r\ny=2\r\n"));
    row("delete key", base, "delete", "General", "impresora", "",
        QByteArray("; cabecera\r\n[General]\r\nbasura sin igual\r\nOtra=1\r\n\r\n\r\n"
                   "[B]\r\nx=2\r\n"));
    row("delete missing key leaves bytes", QByteArray("[A]\nx=1\n"), "delete", "A", "y", "",
        QByteArray("[A]\nx=1\n"));
}

void TestIniFile::changes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    if (!before.isNull()) writeAll(path(), before);
    files::IniFile ini(path());
    if (operation == QLatin1String("write"))
        ini.writeString(section, key, value);
    else if (operation == QLatin1String("writeInteger"))
        ini.writeInteger(section, key, value.toInt());
    else if (operation == QLatin1String("writeBool"))
        ini.writeBool(section, key, value == QLatin1String("true"));
    else if (operation == QLatin1String("erase"))
        ini.eraseSection(section);
    else
        ini.deleteKey(section, key);

    QCOMPARE(readAll(path()), after);
    // saved through a temporary that is renamed: nothing else is left in the folder
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("prueba.ini")}));
    // what was written reads back (a value comes back without its surrounding blanks)
    if (operation == QLatin1String("writeBool"))
        QCOMPARE(ini.readBool(section, key, value != QLatin1String("true")),
                 value == QLatin1String("true"));
    else if (operation.startsWith(QLatin1String("write")))
        QCOMPARE(ini.readString(section, key), value.trimmed());
}

void TestIniFile::refusedWrites_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("encoding");  // text::EncodingError, else files::IniFileError

    row("CR in value", "A", "x", "uno\rdos", false);
    row("LF in value", "A", "x", "uno\ndos", false);
    row("CR LF in value", "A", "x", "uno\r\ndos", false);
    row("'=' in key", "A", "x=y", "1", false);
    row("empty key", "A", " ", "1", false);
    row("']' in section", "A]", "x", "1", false);
    row("LF in section", "A\nB", "x", "1", false);
    row("non Windows-1252 value", "A", "x", QStringLiteral("Łódź"), true);
    row("non Windows-1252 key", "A", QStringLiteral("Ł"), "1", true);
    row("non Windows-1252 section", QStringLiteral("Ł"), "x", "1", true);
}

void TestIniFile::refusedWrites() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, encoding);

    const QByteArray before("[A]\r\nx=1\r\n");
    writeAll(path(), before);
    files::IniFile ini(path());
    if (encoding)
        QVERIFY_THROWS_EXCEPTION(text::EncodingError, ini.writeString(section, key, value));
    else
        QVERIFY_THROWS_EXCEPTION(files::IniFileError, ini.writeString(section, key, value));
    QCOMPARE(readAll(path()), before);
}

void TestIniFile::severalKeysAtOnce_data() {
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<QStringList>("pairs");  // key, value, key, value...

    const QByteArray base("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    row("new file", QByteArray(), QStringList{"Impresora", "Etiquetas", "Copias", "1"});
    row("replace and add", base, QStringList{"X", "9", "nueva", "v", "otra", ""});
    row("the same key twice", base, QStringList{"z", "1", "z", "2"});
}

// The bytes are those the keys written one by one give, saved once.
void TestIniFile::severalKeysAtOnce() {
    QFETCH(QByteArray, before);
    QFETCH(QStringList, pairs);

    std::vector<std::pair<QString, QString>> values;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) values.emplace_back(pairs[i], pairs[i + 1]);
    const QString oneByOne = dir_->filePath(QStringLiteral("uno.ini"));
    if (!before.isNull()) {
        writeAll(path(), before);
        writeAll(oneByOne, before);
    }
    files::IniFile(path()).writeStrings(QStringLiteral("a"), values);
    for (const auto& [key, value] : values)
        files::IniFile(oneByOne).writeString(QStringLiteral("a"), key, value);
    QCOMPARE(readAll(path()), readAll(oneByOne));
}

void TestIniFile::severalKeysRefusedWriteNone() {
    const QByteArray before("[A]\r\nx=1\r\n");
    writeAll(path(), before);
    files::IniFile ini(path());
    QVERIFY_THROWS_EXCEPTION(
        files::IniFileError,
        ini.writeStrings(QStringLiteral("A"), {{QStringLiteral("y"), QStringLiteral("2")},
                                               {QStringLiteral("z"), QStringLiteral("a\nb")}}));
    QCOMPARE(readAll(path()), before);
}

void TestIniFile::eraseOnMissingFileCreatesNothing() {
    files::IniFile ini(path());
    ini.eraseSection(QStringLiteral("A"));
    ini.deleteKey(QStringLiteral("A"), QStringLiteral("x"));
    QVERIFY(!QFile::exists(path()));
}

void TestIniFile::unwritableFolderThrows() {
    files::IniFile ini(dir_->filePath(QStringLiteral("no-existe/prueba.ini")));
    QVERIFY_THROWS_EXCEPTION(
        files::IniFileError,
        ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")));
}

void TestIniFile::objectsOnOneFileSeeEachOther() {
    files::IniFile first(path());
    const files::IniFile second(path());
    first.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    QCOMPARE(second.readString(QStringLiteral("a"), QStringLiteral("X")), QStringLiteral("1"));
    // another program changes the file: the next read sees it
    writeAll(path(), "[A]\r\nx=2\r\n");
    QCOMPARE(first.readInteger(QStringLiteral("A"), QStringLiteral("x")), 2);
}

void TestIniFile::backslashPath() {
    files::IniFile ini(dir_->path() + QStringLiteral("\\sub.ini"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    QCOMPARE(readAll(dir_->filePath(QStringLiteral("sub.ini"))), QByteArray("[A]\r\nx=1\r\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
