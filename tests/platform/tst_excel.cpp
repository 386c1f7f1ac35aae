// The .xlsx writer, read back by a spreadsheet reader (openpyxl): each kind of cell with its
// format, the widths, and a file that appears only when complete.
#include "platform/excel/xlsx.h"
#include "support/libroexcel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>

// Writes small workbooks with excel::SheetWriter into a temporary folder and checks what reaches
// the disk. Most tests fill a sheet, call save(), let the writer go out of scope and read the file
// back as JSON through leer(), comparing cell values, types, formats or column widths. The others
// look at the folder itself, through ficheros() and contenido(), to check that an unsaved or
// failed workbook leaves no trace and that an existing file is replaced only by a complete one.
// Every test gets its own folder from init(), so file listings can be compared exactly.
class TestExcel : public QObject {
    Q_OBJECT

private slots:
    void init() { carpeta_ = std::make_unique<QTemporaryDir>(); }
    // Destroying the QTemporaryDir removes the folder with whatever the test left in it.
    void cleanup() { carpeta_.reset(); }
    void celdasDeCadaTipo();
    void anchosDelTextoMasLargo();
    void anchosDeLosNumeros_data();
    void anchosDeLosNumeros();
    void celdasQueNoCabenQuedanVacias();
    void sinGuardarNoQuedaNada();
    void carpetaQueNoExiste();
    void fallosAlGuardarConservanElFicheroAnterior();
    void reemplazaUnFicheroConSusPermisos();

private:
    QString ruta(const QString& nombre) const { return QDir(carpeta_->path()).filePath(nombre); }
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also be noticed.
    QStringList ficheros() const {
        return QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<QTemporaryDir> carpeta_;
};

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so compare the result
// with non-empty text.
QByteArray contenido(const QString& f) {
    QFile q(f);
    return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
}

// A reading error is only printed as a warning; the test goes on with the returned object, and its
// own comparisons have to fail.
QJsonObject leer(const QString& f) {
    const QJsonObject libro = testsupport::LeerLibroExcel(f);
    if (libro.contains("error")) qWarning() << libro.value("error").toString();
    return libro;
}

}  // namespace

void TestExcel::celdasDeCadaTipo() {
    const QString f = ruta("tipos.xlsx");
    {
        excel::SheetWriter h(f, "Hoja1");
        h.setPortrait();
        QVERIFY(h.writeText(0, 0, "Título ñ €"));
        // Digits written as text must stay text: read back as a number, 0012 would lose its zeros.
        QVERIFY(h.writeText(0, 1, "0012"));
        QVERIFY(h.writeNumber(0, 2, 12.5));
        QVERIFY(h.writeNumber(0, 3, -7));
        QVERIFY(h.writeDate(0, 4, QDate(2024, 3, 5)));
        QVERIFY(h.writeBoolean(0, 5, true));
        QVERIFY(h.writeTime(0, 6, QTime(14, 30, 15)));
        QVERIFY(h.writeText(1, 0, "dos\nlíneas\ty tab"));
        // Rows and columns count from 0, so column 27 comes after Z (25) and AA (26) and is read
        // back as AB2.
        QVERIFY(h.writeText(1, 27, "AB"));
        h.save();
    }
    QCOMPARE(ficheros(), QStringList{"tipos.xlsx"});
    const QJsonObject libro = leer(f);
    QCOMPARE(libro.value("hojas").toArray(), QJsonArray{"Hoja1"});
    QCOMPARE(libro.value("orientacion").toString(), QString("portrait"));
    const QJsonObject c = libro.value("celdas").toObject();
    const auto celda = [&](const char* donde) { return c.value(donde).toObject(); };
    QCOMPARE(celda("A1").value("v").toString(), QString("Título ñ €"));
    QCOMPARE(celda("A1").value("f").toString(), QString("@"));
    QCOMPARE(celda("B1").value("t").toString(), QString("texto"));
    QCOMPARE(celda("B1").value("v").toString(), QString("0012"));
    QCOMPARE(celda("C1").value("t").toString(), QString("numero"));
    QCOMPARE(celda("C1").value("v").toDouble(), 12.5);
    QCOMPARE(celda("C1").value("f").toString(), QString("General"));
    QCOMPARE(celda("D1").value("v").toDouble(), -7.0);
    QCOMPARE(celda("E1").value("t").toString(), QString("fecha"));
    // Only a day was written, so the reader gives it back as midnight of that day.
    QCOMPARE(celda("E1").value("v").toString(), QString("2024-03-05T00:00:00"));
    QCOMPARE(celda("E1").value("f").toString(), QString("dd/mm/yyyy"));
    QCOMPARE(celda("F1").value("t").toString(), QString("logico"));
    QCOMPARE(celda("F1").value("v").toBool(), true);
    QCOMPARE(celda("G1").value("t").toString(), QString("hora"));
    QCOMPARE(celda("G1").value("v").toString(), QString("14:30:15"));
    QCOMPARE(celda("G1").value("f").toString(), QString("hh:mm:ss"));
    QCOMPARE(celda("A2").value("v").toString(), QString("dos\nlíneas\ty tab"));
    QCOMPARE(celda("AB2").value("v").toString(), QString("AB"));
    // Seven cells in the first row and two in the second; the gap between A2 and AB2 must not
    // produce cells.
    QCOMPARE(c.size(), 9);
}

void TestExcel::anchosDelTextoMasLargo() {
    const QString f = ruta("anchos.xlsx");
    {
        excel::SheetWriter h(f, "Hoja1");
        h.writeText(0, 0, "Nombre");
        h.writeText(0, 1, "Id");
        h.writeText(1, 0, "Un nombre bastante más largo");  // 28 characters
        h.writeNumber(1, 1, 123456);
        // Only the longest line counts, not the whole text: the second line has 40 characters,
        // more than the 28 of the row above.
        h.writeText(2, 0, "corta\nuna línea mucho más larga que la primera");
        h.writeDate(2, 2, QDate(2024, 1, 1));
        // A width set by hand is taken as it is, without the margin of one that the measured
        // columns get.
        h.setColumnWidth(3, 40);
        h.save();
    }
    const QJsonObject anchos = leer(f).value("anchos").toObject();
    // the longest line plus a margin of one character (the file adds the cell's own padding,
    // a fraction of a character)
    const auto ancho = [&](const char* col) { return int(anchos.value(col).toDouble()); };
    // The cast to int in ancho() drops the fraction added as padding, so whole widths can be
    // compared.
    QCOMPARE(ancho("A"), 40 + 1);
    QCOMPARE(ancho("B"), 6 + 1);
    QCOMPARE(ancho("C"), 10 + 1);
    QCOMPARE(ancho("D"), 40);
}

// A number's column is as wide as the number shown with up to 11 significant digits, in
// fixed or exponent notation as the shorter rule gives, plus the margin.
void TestExcel::anchosDeLosNumeros_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<int>("caracteres");
    QTest::newRow("zero") << 0.0 << 1;                               // 0
    QTest::newRow("negative zero") << -0.0 << 1;                     // 0
    QTest::newRow("small whole") << -7.0 << 2;                       // -7
    QTest::newRow("whole") << 123456.0 << 6;                         // 123456
    // Fixed notation reaches eleven digits; the next row, with twelve, turns to 1e+11 and needs
    // only 5 characters.
    QTest::newRow("eleven digits") << 99999999999.0 << 11;           // 99999999999
    QTest::newRow("twelve digits") << 100000000000.0 << 5;           // 1e+11
    QTest::newRow("twelve digits rounded") << 123456789012.0 << 16;  // 1.2345678901e+11
    // Rounded to eleven digits the mantissa is 9.8765432110; its final zero is dropped, leaving 11
    // characters, plus the sign and the four of e+13: 16.
    QTest::newRow("negative whole, wide") << -98765432109876.0 << 16;  // -9.876543211e+13
    QTest::newRow("quarter") << 0.25 << 4;                           // 0.25
    QTest::newRow("fraction") << -1234.5678 << 10;                   // -1234.5678
    QTest::newRow("third") << 1.0 / 3 << 13;                         // 0.33333333333
    // The width follows the rounded text: thirteen nines become 10, two characters instead of
    // fourteen.
    QTest::newRow("rounds up") << 9.999999999999 << 2;               // 10
    QTest::newRow("small") << 0.000123 << 8;                         // 0.000123
    QTest::newRow("tiny") << 0.00001 << 5;                           // 1e-05
    QTest::newRow("huge") << 2.5e300 << 8;                           // 2.5e+300
    QTest::newRow("beyond whole") << 1e15 + 0.5 << 5;                // 1e+15
}

void TestExcel::anchosDeLosNumeros() {
    QFETCH(double, valor);
    QFETCH(int, caracteres);
    const QString f = ruta("numeros.xlsx");
    {
        excel::SheetWriter h(f, "Hoja1");
        // The heading is one character long, no wider than any of the numbers, so the number alone
        // decides the width.
        h.writeText(0, 0, "N");
        QVERIFY(h.writeNumber(1, 0, valor));
        h.save();
    }
    const QJsonObject libro = leer(f);
    QCOMPARE(int(libro.value("anchos").toObject().value("A").toDouble()), caracteres + 1);
    const QJsonObject celda = libro.value("celdas").toObject().value("A2").toObject();
    QCOMPARE(celda.value("t").toString(), QString("numero"));
    // The rounding is for the width only: a third must come back as the number written, not as
    // 0.33333333333.
    QCOMPARE(celda.value("v").toDouble(), valor);
}

void TestExcel::celdasQueNoCabenQuedanVacias() {
    const QString f = ruta("limites.xlsx");
    {
        excel::SheetWriter h(f, "Hoja1");
        // 32767 characters is the most an Excel cell can hold, so the two calls try both sides of
        // that limit.
        QVERIFY(!h.writeText(0, 0, QString(32768, u'x')));
        QVERIFY(h.writeText(0, 1, QString(32767, u'y')));
        QVERIFY(!h.writeNumber(0, 2, std::nan("")));
        QVERIFY(!h.writeNumber(0, 3, HUGE_VAL));
        QVERIFY(!h.writeDate(0, 4, QDate(1899, 12, 31)));
        QVERIFY(!h.writeDate(0, 5, QDate()));
        QVERIFY(h.writeText(2, 0, "fila 3"));
        // the writer keeps only the current row
        QVERIFY(!h.writeText(1, 0, "fila 2"));
        // The refused write to an earlier row must not disturb the current one, which still takes
        // cells.
        QVERIFY(h.writeText(2, 1, "misma fila"));
        h.save();
    }
    const QJsonObject c = leer(f).value("celdas").toObject();
    // Refused cells are missing altogether, not stored as blanks. QJsonObject returns its keys
    // sorted, hence this order.
    QCOMPARE(QStringList(c.keys()), QStringList({"A3", "B1", "B3"}));
    QCOMPARE(c.value("B1").toObject().value("v").toString().size(), 32767);
}

void TestExcel::sinGuardarNoQuedaNada() {
    {
        excel::SheetWriter h(ruta("abandonado.xlsx"), "Hoja1");
        h.writeText(0, 0, "nada");
        QCOMPARE(ficheros().size(), 1);  // the temporary file only
        QVERIFY(!ficheros().contains("abandonado.xlsx"));
    }
    // The writer was destroyed without save(), and its temporary file must have gone with it.
    QCOMPARE(ficheros(), QStringList());
}

void TestExcel::carpetaQueNoExiste() {
    try {
        // The constructor itself must throw, before any cell is written; reaching the next line is
        // the failure.
        excel::SheetWriter h(ruta("no/existe.xlsx"), "Hoja1");
        QFAIL("sin error");
    } catch (const excel::Error& e) {
        QVERIFY2(e.message().contains("existe.xlsx"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("la carpeta no existe"), qPrintable(e.message()));
    }
}

// A disk that fills up while the workbook is written: the file limit of this process makes
// every write past a few bytes fail (also for root, whom permissions do not stop).
void TestExcel::fallosAlGuardarConservanElFicheroAnterior() {
    const QString f = ruta("anterior.xlsx");
    {
        QFile q(f);
        QVERIFY(q.open(QIODevice::WriteOnly));
        q.write("el libro de ayer");
    }
    excel::SheetWriter h(f, "Hoja1");
    for (int r = 0; r < 200; ++r)
        h.writeText(r, 0, QStringLiteral("fila %1 con algo de texto").arg(r));
    rlimit antes{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write fail with an error that save() can report.
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    // Only the soft limit is lowered, to 512 bytes. The hard limit stays, so the process may raise
    // the soft one again.
    limite.rlim_cur = 512;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
    QString mensaje;
    try {
        h.save();
    } catch (const excel::Error& e) {
        mensaje = e.message();
    }
    // Both settings belong to the whole process, and a failed check returns at once, so they are
    // restored before the result is checked.
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);
    QVERIFY2(mensaje.startsWith("No se ha podido guardar el fichero \"" +
                                QDir::toNativeSeparators(f) + "\": "),
             qPrintable(mensaje));
    QCOMPARE(contenido(f), QByteArray("el libro de ayer"));
    // The writer is still alive here, so the failed save() must have removed the temporary file
    // itself, without waiting for the destructor.
    QCOMPARE(ficheros(), QStringList{"anterior.xlsx"});
}

void TestExcel::reemplazaUnFicheroConSusPermisos() {
    const QString f = ruta("permisos.xlsx");
    {
        QFile q(f);
        QVERIFY(q.open(QIODevice::WriteOnly));
        q.write("viejo");
    }
    // Mode 0640. Qt reports the current user's rights apart from the owner's, so both sets are
    // named for the comparison after saving to match.
    const QFile::Permissions permisos = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(f, permisos));
    {
        excel::SheetWriter h(f, "Hoja1");
        h.writeText(0, 0, "nuevo");
        h.save();
    }
    QCOMPARE(QFile::permissions(f), permisos);
    QCOMPARE(leer(f).value("celdas").toObject().value("A1").toObject().value("v").toString(),
             QString("nuevo"));
    QCOMPARE(ficheros(), QStringList{"permisos.xlsx"});
}

QTEST_GUILESS_MAIN(TestExcel)
#include "tst_excel.moc"
