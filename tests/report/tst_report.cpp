// Templates: the format's reader and writer, the layout of bands and labels, masks, barcodes,
// pictures and the painters and exports, read back with pdftotext and zbarimg.
#include "platform/barcode/barcode.h"
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"
#include "platform/report/render.h"
#include "support/geometriainforme.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace report;

namespace {

// A small solid red picture, so that tests can look for pure red at a pixel. The bytes serve both
// as a picture fixed in the template and as the value of a blob field.
QByteArray bmpRojo() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

// Every element kind, a title and a detail band, 2 x 4 labels.
Report plantillaCompleta() {
    // Tests change this template by position: bands[0] is the page header and bands[1] the detail,
    // where elements[0] is the field and elements[1] the barcode. Adding or moving a band or
    // element here means checking those indexes.
    Report r;
    r.name = QStringLiteral("Etiquetas A4 ñ");
    r.dataset = QStringLiteral("Etiquetas");
    r.page.paper = QStringLiteral("A4");
    // Sizes are in millimetres. Across, two cells of 95 and one gap of 2.5 take 192.5 of the 210
    // of an A4 sheet; down, four cells of 65.5 and three gaps of 1 take 265 of its 297.
    r.page.across = 2;
    r.page.down = 4;
    r.page.labelWidth = 95;
    r.page.labelHeight = 65.5;
    r.page.gapX = 2.5;
    r.page.gapY = 1;
    Band title;
    title.kind = BandKind::PageHeader;
    title.height = 12;
    Element t = testsupport::Elemento(ElementKind::Text, 1, 1, 80, 6);
    // The accent, the angle brackets, the ampersand and the quotes make the round trip cover the
    // escaping of XML text.
    t.text = QStringLiteral("Envíos <&> \"hoy\"");
    t.font.bold = true;
    t.align = Align::Center;
    title.elements.push_back(t);
    Band detail;
    detail.kind = BandKind::Detail;
    detail.height = 65.5;
    Element f = testsupport::Elemento(ElementKind::Field, 2, 2, 60, 5);
    f.source = QStringLiteral("Etiquetas.NOMBRE");
    // NOMBRE holds text, so this numeric mask is here to be written and read back. The test that
    // prints from this field clears it.
    f.mask = QStringLiteral("#,##0.00");
    f.wrap = true;
    f.frame = true;
    Element b = testsupport::Elemento(ElementKind::Barcode, 2, 10, 60, 15);
    b.symbology = barcode::Symbology::Code39;
    b.text = QStringLiteral("A123");
    Element p = testsupport::Elemento(ElementKind::Picture, 70, 2, 20, 20);
    p.picture = bmpRojo();
    p.fit = PictureFit::Stretch;
    Element l = testsupport::Elemento(ElementKind::Line, 0, 30, 90, 0);
    l.lineWidth = 0.5;
    Element x = testsupport::Elemento(ElementKind::Box, 0, 0, 95, 65.5);
    detail.elements = {f, b, p, l, x};
    r.bands = {title, detail};
    return r;
}

// A table named like the label tables, with a few of their fields.
void definirEtiquetas(data::MemoryDataSet& t) {
    // Rows are appended by position, so the order of these fields is part of the contract:
    // TRACKING, NOMBRE, PESO, IMAGEN. A row may give fewer values, as the tests that pass just a
    // tracking do. The table is left open, ready for rows.
    t.setName(QStringLiteral("Etiquetas"));
    t.addField(QStringLiteral("TRACKING"), data::FieldType::String, 35);
    t.addField(QStringLiteral("NOMBRE"), data::FieldType::String, 50);
    t.addField(QStringLiteral("PESO"), data::FieldType::Float);
    t.addField(QStringLiteral("IMAGEN"), data::FieldType::Blob);
    t.open();
}

// One label as large as the page and no margins, so each row takes a page of its own. The single
// field is bands[0].elements[0], which several tests point at another source.
Report etiqueta10x15() {
    Report r;
    r.name = QStringLiteral("Etiqueta 10x15");
    r.dataset = QStringLiteral("Etiquetas");
    r.page.width = 100;
    r.page.height = 150;
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 0;
    r.page.labelWidth = 100;
    r.page.labelHeight = 150;
    Band detail;
    // The kind of the band is not set: the template relies on a new Band being a detail.
    detail.height = 150;
    Element f = testsupport::Elemento(ElementKind::Field, 5, 5, 90, 8);
    f.source = QStringLiteral("Etiquetas.TRACKING");
    f.font.size = 14;
    detail.elements.push_back(f);
    r.bands.push_back(detail);
    return r;
}

// Runs a program to its end and gives what it wrote to standard output. If it cannot start or
// takes over 60 seconds, the marker text comes back instead; it matches no expected value, so the
// calling comparison fails and shows it.
QString ejecutar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000)) return QStringLiteral("<sin terminar>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page (1-based) of a PDF.
QString textoPagina(const QString& pdf, int pagina) {
    // The same number as first and last page limits the output to that page, and the final "-"
    // sends it to standard output, where ejecutar picks it up.
    return ejecutar(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"),
                     QString::number(pagina), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Takes the number after the six characters of "Pages:", so "Pages:   3" gives 3. Without such a
// line the result is -1, which equals no expected count.
int paginasPdf(const QString& pdf) {
    const QString info = ejecutar(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& linea : info.split(u'\n'))
        if (linea.startsWith(QLatin1String("Pages:"))) return linea.mid(6).trimmed().toInt();
    return -1;
}

// zbarimg prints one line per barcode, the symbology, a colon and the data. Comparing the whole
// output therefore also proves that nothing else was read, and an empty result means no barcode
// was found.
QString zbar(const QString& imagen) {
    return ejecutar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), imagen}).trimmed();
}

}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase before the others, and a slot
// with a partner ending in _data once for each row of it. Each test builds its own table and
// template; what they share is the temporary folder.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void escribirLeerEsCanonico();
    void rechazos_data();
    void rechazos();
    void etiqueta10x15UnaPaginaPorFila();
    void hojaA4DeOchoEtiquetasAlTraves();
    void sinFilasUnaPagina();
    void mascaraNumerica();
    void codigosDeBarras_data();
    void codigosDeBarras();
    void barrasDeLaPlantillaSeLeen();
    void barrasNoDependenDeLasAnteriores();
    void imagenDeUnCampoBlob();
    void conjuntoDesconocido();
    void registroYPrincipal();
    void exportaciones();
    void bandasConGrupos();

private:
    // Holds the PDFs and images passed to the outside tools, and is deleted with the test object.
    // Tests share it, so a new one needs file names of its own.
    QTemporaryDir carpeta_;
};

// A failure here stops the whole run, so a missing barcode reader is reported once with its remedy
// and not as a series of empty readings.
void TestReport::initTestCase() {
    QVERIFY(carpeta_.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QFAIL("zbarimg (zbar-tools) no está instalado: scripts/install-deps.sh");
}

// Checks two things: reading gives back an equal report, and writing that report again gives the
// same bytes. The second also catches output that varies in order or number format while meaning
// the same.
void TestReport::escribirLeerEsCanonico() {
    const Report r = plantillaCompleta();
    const QByteArray bytes = write(r);
    QVERIFY(isOurFormat(bytes));
    const Report leido = read(bytes);
    QCOMPARE(leido, r);
    QCOMPARE(write(leido), bytes);

    // numbers a designer's drag leaves behind read back as the same numbers
    Report finos = r;
    // These values need all the digits of a double: a third has no finite decimal form, and 0.1 +
    // 0.2 is 0.30000000000000004. A writer that rounded to a few decimals would fail the checks
    // below.
    finos.page.gapX = 1.0 / 3.0;
    finos.page.labelHeight = 65.50000000000001;
    finos.bands.front().height = 0.1 + 0.2;
    const Report vuelta = read(write(finos));
    // exactly: QCOMPARE on doubles would forgive the last digits
    QVERIFY(vuelta.page.gapX == finos.page.gapX);
    QVERIFY(vuelta.page.labelHeight == finos.page.labelHeight);
    QVERIFY(vuelta.bands.front().height == finos.bands.front().height);
    QCOMPARE(write(vuelta), write(finos));
}

// Each row pairs some input with a piece of text that the error message must contain. Input that
// is not in the format at all must give the general foreign format text; damaged templates must
// name the offending part.
void TestReport::rechazos_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mensaje");
    const QString ajeno = foreignFormatText();
    // The length is given because the data contains a zero byte, where a plain C string would end.
    // The characters of the two names and the five control bytes add up to 17.
    QTest::newRow("binario ajeno") << QByteArray("TPF0\x0bTQuickRep\x00\x01\x02", 17) << ajeno;
    // Well-formed XML with a report root is still foreign when it does not carry the format's own
    // mark.
    QTest::newRow("XML sin formato")
        << QByteArray("<?xml version=\"1.0\"?><report name=\"x\"><page width=\"1\"/></report>")
        << ajeno;
    QTest::newRow("vacío") << QByteArray() << ajeno;
    // The rows below each damage a copy of a valid template, as replace changes the array it is
    // called on. If the searched text were no longer written, the copy would stay valid and the
    // test would fail with "leída".
    QByteArray bytes = write(plantillaCompleta());
    QTest::newRow("elemento desconocido")
        << QByteArray(bytes).replace("<line ", "<circle r=\"1\"/><line ")
        << QStringLiteral("<circle>");
    QTest::newRow("atributo desconocido")
        << QByteArray(bytes).replace("<box ", "<box colour=\"red\" ") << QStringLiteral("colour");
    QTest::newRow("script") << QByteArray(bytes).replace("<band ", "<script/><band ")
                            << QStringLiteral("<script>");
    // The attribute is known but its value is not a number, so the message has to name the
    // attribute.
    QTest::newRow("valor no válido")
        << QByteArray(bytes).replace("across=\"2\"", "across=\"dos\"") << QStringLiteral("across");
}

void TestReport::rechazos() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mensaje);
    // Only FormatError counts as a refusal; another type of exception is not caught here and fails
    // the test.
    try {
        read(bytes);
        QFAIL("leída");
    } catch (const FormatError& e) {
        QVERIFY2(e.message().contains(mensaje), qPrintable(e.message()));
    }
}

void TestReport::etiqueta10x15UnaPaginaPorFila() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    for (const char* tracking : {"TRK0001", "TRK0002", "TRK0003"})
        t.appendRecord({QString::fromLatin1(tracking)});
    // Leaves the cursor on the last row, so the check of recNo below shows that layout moves it to
    // the first row by itself.
    t.last();
    // The binding's three values are the main dataset, the registry of other datasets, here none,
    // and whether to lay out the designer's preview.
    const Document doc = layout(etiqueta10x15(), {&t, nullptr, false});
    QCOMPARE(doc.pages.size(), size_t(3));
    QCOMPARE(t.recNo(), 1);
    const QString pdf = carpeta_.filePath(QStringLiteral("10x15.pdf"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toPdf(doc));
    // The file must be closed before the tools open it, since QFile may still hold part of the
    // data in its buffer.
    f.close();
    QCOMPARE(paginasPdf(pdf), 3);
    for (int i = 1; i <= 3; ++i) {
        const QString texto = textoPagina(pdf, i);
        QVERIFY2(texto.contains(QStringLiteral("TRK000%1").arg(i)), qPrintable(texto));
        // The other two trackings must be absent, or a page that printed all three rows would pass
        // as well.
        for (int j = 1; j <= 3; ++j)
            if (j != i) QVERIFY(!texto.contains(QStringLiteral("TRK000%1").arg(j)));
    }
}

void TestReport::hojaA4DeOchoEtiquetasAlTraves() {
    Report r = plantillaCompleta();
    r.bands.erase(r.bands.begin());  // no page header: the cells start at the margin
    // The tracking differs in every row, which lets the texts in the PDF be counted and told
    // apart. The numeric mask goes because these values are text.
    r.bands[0].elements[0].source = QStringLiteral("Etiquetas.TRACKING");
    r.bands[0].elements[0].mask.clear();
    data::MemoryDataSet t;
    definirEtiquetas(t);
    // Numbers are padded to two digits, from ETQ01X to ETQ10X. Ten rows over eight cells leave two
    // for the second page.
    for (int i = 1; i <= 10; ++i)
        t.appendRecord({QStringLiteral("ETQ%1X").arg(i, 2, 10, QLatin1Char('0'))});
    const Document doc = layout(r, {&t, nullptr, false});
    QCOMPARE(doc.pages.size(), size_t(2));
    // Finds the top left corner of the first text that belongs to a record, counting records from
    // 0. A record without text gives (-1, -1), a point no cell can start at.
    auto origen = [&](int record) {
        for (const Page& p : doc.pages)
            for (const Primitive& item : p.items)
                if (item.record == record && item.kind == Primitive::Kind::Text)
                    return item.rect.topLeft();
        return QPointF(-1, -1);
    };
    // across first: 0 and 1 on the first row, 2 under 0
    QCOMPARE(origen(0), QPointF(10 + 2, 10 + 2));
    // The sum is margin 10, label width 95, gap 2.5 and the field's own offset 2, so x is 109.5.
    // For the next row down, 10 + 65.5 + 1 + 2 gives 78.5.
    QCOMPARE(origen(1), QPointF(10 + 95 + 2.5 + 2, 10 + 2));
    QCOMPARE(origen(2), QPointF(10 + 2, 10 + 65.5 + 1 + 2));
    // The ninth record opens the second page, at the same place as record 0 on the first.
    QCOMPARE(origen(8), QPointF(10 + 2, 10 + 2));
    const QString pdf = carpeta_.filePath(QStringLiteral("a4.pdf"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toPdf(doc));
    f.close();
    QCOMPARE(paginasPdf(pdf), 2);
    const QString uno = textoPagina(pdf, 1);
    const QString dos = textoPagina(pdf, 2);
    QCOMPARE(int(uno.count(QStringLiteral("ETQ"))), 8);
    QCOMPARE(int(dos.count(QStringLiteral("ETQ"))), 2);
    QVERIFY(dos.contains(QStringLiteral("ETQ09X")) && dos.contains(QStringLiteral("ETQ10X")));
    // pdftotext -layout keeps the rows: 01 and 02 side by side
    bool lado = false;
    for (const QString& linea : uno.split(u'\n'))
        if (linea.contains(QStringLiteral("ETQ01X")) && linea.contains(QStringLiteral("ETQ02X")))
            lado = true;
    QVERIFY2(lado, qPrintable(uno));
}

// An empty table must still give one page, for a single label, for a grid under a page header and
// for a report without label sizes. A PDF or preview thus has a page to show.
void TestReport::sinFilasUnaPagina() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    QCOMPARE(layout(etiqueta10x15(), {&t, nullptr, false}).pages.size(), size_t(1));
    QCOMPARE(layout(plantillaCompleta(), {&t, nullptr, false}).pages.size(), size_t(1));
    Report bandas = etiqueta10x15();
    bandas.page.labelWidth = bandas.page.labelHeight = 0;
    QCOMPARE(layout(bandas, {&t, nullptr, false}).pages.size(), size_t(1));
    // A null main dataset is accepted too, even though the template has a field that reads from
    // it.
    QCOMPARE(layout(bandas, {nullptr, nullptr, false}).pages.size(), size_t(1));
    // the designer's preview: every cell, names in brackets
    const Document vista = layout(plantillaCompleta(), {&t, nullptr, true});
    QCOMPARE(vista.pages.size(), size_t(1));
    int nombres = 0;
    for (const Primitive& p : vista.pages[0].items)
        if (p.text == QStringLiteral("[Etiquetas.NOMBRE]")) ++nombres;
    // Two cells across by four down make eight names, although the table has no rows.
    QCOMPARE(nombres, 8);
}

// The mask is written with a comma for thousands and a point for decimals, while the output uses
// the Spanish form: 1234.5 becomes 1.234,50. The record keeps the formatted text, not the number.
void TestReport::mascaraNumerica() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    t.appendRecord({QStringLiteral("T"), QStringLiteral("n"), 1234.5});
    Report r = etiqueta10x15();
    r.bands[0].elements[0].source = QStringLiteral("Etiquetas.PESO");
    r.bands[0].elements[0].mask = QStringLiteral("#,##0.00");
    const Document doc = layout(r, {&t, nullptr, false});
    QCOMPARE(doc.records.size(), size_t(1));
    QCOMPARE(doc.records[0], QStringList{QStringLiteral("1.234,50")});
}

// The last column is exactly what zbarimg prints, with its own name for each symbology. The
// symbology travels as an int, a type Qt Test columns already know, and the test casts it back.
void TestReport::codigosDeBarras_data() {
    QTest::addColumn<int>("simbologia");
    QTest::addColumn<QString>("datos");
    QTest::addColumn<QString>("leido");
    QTest::newRow("code 39") << int(barcode::Symbology::Code39) << "A123"
                             << "CODE-39:A123";
    // Interleaved 2 of 5 codes digits in pairs, hence the even count of eight.
    QTest::newRow("2 de 5") << int(barcode::Symbology::Interleaved2of5) << "12345678"
                            << "I2/5:12345678";
    // The A and B are the start and stop characters of Codabar, and the reader gives them back as
    // part of the data.
    QTest::newRow("codabar") << int(barcode::Symbology::Codabar) << "A40156B"
                             << "Codabar:A40156B";
    QTest::newRow("code 128") << int(barcode::Symbology::Code128) << "Ab-0042"
                              << "CODE-128:Ab-0042";
}

// Encodes the data, writes the bars as a bitmap and has an independent program read them, so an
// error in the bar pattern cannot be hidden by a matching error in a decoder of our own.
void TestReport::codigosDeBarras() {
    QFETCH(int, simbologia);
    QFETCH(QString, datos);
    QFETCH(QString, leido);
    const barcode::Bars bars = barcode::encode(barcode::Symbology(simbologia), datos);
    QVERIFY(bars.modules > 0);
    const QString fichero = carpeta_.filePath(QStringLiteral("barras%1.bmp").arg(simbologia));
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(barcode::toBmp(bars, 3, 80));
    f.close();
    QCOMPARE(zbar(fichero), leido);
}

// Each encoding starts from a symbol as the encoder creates it: the same data gives the same
// bars after other symbologies and after a refused one as it does first on a new thread.
void TestReport::barrasNoDependenDeLasAnteriores() {
    using barcode::Symbology;
    // Code 128 comes twice with different data, so its second use also follows other symbologies.
    // All the values must be encodable: an exception inside the threads below would end the whole
    // program.
    const std::vector<std::pair<Symbology, QString>> casos = {
        {Symbology::Code128, QStringLiteral("TRK0000000042")},
        {Symbology::Code39, QStringLiteral("A123")},
        {Symbology::Interleaved2of5, QStringLiteral("12345")},
        {Symbology::Codabar, QStringLiteral("A40156B")},
        {Symbology::Code128, QStringLiteral("Ab-0042")},
    };
    // Turns the bars into one line, the module count and then start+width for each bar, such as "9
    // 0+2 3+1". Equal lines mean equal bars, and a failed comparison shows where they differ.
    auto texto = [](const barcode::Bars& b) {
        QStringList partes{QString::number(b.modules)};
        for (const barcode::Bar& bar : b.bars)
            partes << QStringLiteral("%1+%2").arg(bar.start).arg(bar.width);
        return partes.join(u' ');
    };
    std::vector<QString> primeras;
    for (const auto& [simbologia, datos] : casos) {
        QString bars;
        // Each case gets a new thread that is joined at once, so nothing runs in parallel and bars
        // is complete when it is stored. The copies s and d are needed because a C++17 lambda
        // cannot capture structured bindings directly.
        std::thread([&, s = simbologia, d = datos] { bars = texto(barcode::encode(s, d)); }).join();
        primeras.push_back(bars);
    }
    // The second round makes the first case run after the last one too.
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (size_t i = 0; i < casos.size(); ++i) {
            // The letter makes this value invalid for the symbology. The refusal comes right
            // before every comparison, so anything it left behind in the encoder would show in the
            // next bars.
            QVERIFY_THROWS_EXCEPTION(
                barcode::BarcodeError,
                barcode::encode(Symbology::Interleaved2of5, QStringLiteral("12A4")));
            QCOMPARE(texto(barcode::encode(casos[i].first, casos[i].second)), primeras[i]);
        }
}

// Reads a barcode back from a rendered page and not from the bare bitmap. One row fills one cell,
// so the page carries a single barcode, whose text is fixed in the template and does not depend on
// the row.
void TestReport::barrasDeLaPlantillaSeLeen() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    t.appendRecord({QStringLiteral("T")});
    const Document doc = layout(plantillaCompleta(), {&t, nullptr, false});
    const QString png = carpeta_.filePath(QStringLiteral("pagina.png"));
    QVERIFY(toImage(doc.pages[0], 300).save(png));
    QCOMPARE(zbar(png), QStringLiteral("CODE-39:A123"));
    // a value its symbology cannot carry (2 of 5 takes digits; Code 39 in lower case would read
    // back in capitals): that barcode stays empty, never drawn for another value, the rest of
    // the label prints and the message names the value
    const std::pair<barcode::Symbology, QString> casos[] = {
        {barcode::Symbology::Interleaved2of5, QStringLiteral("A123")},
        {barcode::Symbology::Code39, QStringLiteral("a123")}};
    for (const auto& [simbologia, valor] : casos) {
        Report r = plantillaCompleta();
        r.bands[1].elements[1].symbology = simbologia;
        r.bands[1].elements[1].text = valor;
        const Document vacio = layout(r, {&t, nullptr, false});
        QCOMPARE(vacio.pages.size(), size_t(1));
        // Exactly one warning is expected: one row, one refused barcode.
        QCOMPARE(vacio.warnings.size(), 1);
        QVERIFY2(vacio.warnings[0].contains(u'"' + valor + u'"'), qPrintable(vacio.warnings[0]));
        for (const Primitive& p : vacio.pages[0].items) QVERIFY(p.kind != Primitive::Kind::Bars);
        QVERIFY(toText(vacio).contains(QStringLiteral("Envíos <&> \"hoy\"")));
        const QString sin = carpeta_.filePath(QStringLiteral("sin.png"));
        QVERIFY(toImage(vacio.pages[0], 300).save(sin));
        // An empty reading confirms on the drawn page what the loop over the items checked in the
        // layout.
        QCOMPARE(zbar(sin), QString());
    }
}

void TestReport::imagenDeUnCampoBlob() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    // The picture is the fourth field, so the name and the weight before it need values even
    // though they are not printed.
    t.appendRecord({QStringLiteral("T"), QString(), 0.0, bmpRojo()});
    Report r = etiqueta10x15();
    Element p = testsupport::Elemento(ElementKind::Picture, 10, 50, 40, 40);
    p.source = QStringLiteral("Etiquetas.IMAGEN");
    p.fit = PictureFit::Stretch;
    r.bands[0].elements.push_back(p);
    const QImage image = toImage(layout(r, {&t, nullptr, false}).pages[0], 254);  // 10 px a mm
    // The picture covers 10 to 50 mm across and 50 to 90 mm down, which is 100 to 500 and 500 to
    // 900 in pixels. Point (300, 700) is its centre, and (700, 700) lies to its right on blank
    // paper.
    QCOMPARE(image.pixelColor(300, 700), QColor(Qt::red));
    QCOMPARE(image.pixelColor(700, 700), QColor(Qt::white));
}

void TestReport::conjuntoDesconocido() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    t.appendRecord({QStringLiteral("T")});
    Report r = etiqueta10x15();
    // This name is neither the main dataset nor in a registry, as none is passed. The error must
    // name the dataset, so that the template can be corrected.
    r.bands[0].elements[0].source = QStringLiteral("tClientes.NOMBRE");
    try {
        layout(r, {&t, nullptr, false});
        QFAIL("sin error");
    } catch (const LayoutError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("tClientes")), qPrintable(e.message()));
    }
    // Here the dataset is known and the field is not, which is a LayoutError as well.
    r.bands[0].elements[0].source = QStringLiteral("Etiquetas.NOEXISTE");
    QVERIFY_EXCEPTION_THROWN(layout(r, {&t, nullptr, false}), LayoutError);
}

void TestReport::registroYPrincipal() {
    // the template's main dataset reads whatever the caller passes; others come from the
    // registry at their current row
    data::MemoryDataSet otra;
    // This table is never given the name Etiquetas, yet the template's Etiquetas.TRACKING must
    // read from it.
    otra.addField(QStringLiteral("TRACKING"), data::FieldType::String, 35);
    otra.open();
    otra.appendRecord({QStringLiteral("DE-OTRA")});
    data::MemoryDataSet empresa;
    empresa.addField(QStringLiteral("NOMBRE"), data::FieldType::String, 50);
    empresa.open();
    empresa.appendRecord({QStringLiteral("Primera")});
    // Appending leaves the cursor on the new row, so the current row is the second one and
    // "Segunda SA" is the name expected.
    empresa.appendRecord({QStringLiteral("Segunda SA")});
    Registry registro;
    registro.add(QStringLiteral("tEmpresas"), &empresa);
    Report r = etiqueta10x15();
    Element e = testsupport::Elemento(ElementKind::Field, 5, 20, 90, 8);
    // The capitals differ from the registered tEmpresas on purpose: dataset names are matched
    // without regard to case.
    e.source = QStringLiteral("TEMPRESAS.NOMBRE");
    r.bands[0].elements.push_back(e);
    const Document doc = layout(r, {&otra, &registro, false});
    QCOMPARE(doc.records[0],
             (QStringList{QStringLiteral("DE-OTRA"), QStringLiteral("Segunda SA")}));
}

void TestReport::exportaciones() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    t.appendRecord({QStringLiteral("T1"), QStringLiteral("Uno, y \"dos\"")});
    t.appendRecord({QStringLiteral("T2"), QStringLiteral("Tres")});
    Report r = etiqueta10x15();
    Element e = testsupport::Elemento(ElementKind::Field, 5, 20, 90, 8);
    e.source = QStringLiteral("Etiquetas.NOMBRE");
    r.bands[0].elements.push_back(e);
    const Document doc = layout(r, {&t, nullptr, false});
    // A value with a comma or a quote is enclosed in quotes and its inner quotes are doubled; a
    // plain one is left bare. Each record ends in a carriage return and line feed.
    QCOMPARE(toCsv(doc), QByteArray("T1,\"Uno, y \"\"dos\"\"\"\r\nT2,Tres\r\n"));
    // Plain text has one line per text and a form feed between pages. The last page ends without a
    // line break.
    QCOMPARE(toText(doc), QStringLiteral("T1\nUno, y \"dos\"\n\fT2\nTres"));
    const QString html = toHtml(doc);
    // Both forms are valid for a quote within HTML text, so the test accepts either.
    QVERIFY(html.contains(QStringLiteral("Uno, y &quot;dos&quot;")) ||
            html.contains(QStringLiteral("Uno, y \"dos\"")));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(toPages(doc).contains("ruvalo-pages"));
    // The search ignores case, "tres" finding "Tres", and pages are numbered from 1.
    QCOMPARE(findText(doc, QStringLiteral("tres")), QList<int>{2});
}

void TestReport::bandasConGrupos() {
    data::MemoryDataSet t;
    definirEtiquetas(t);
    // The name changes once, between the second and third rows, which gives a group of two rows
    // and a group of one.
    for (const char* n : {"A", "A", "B"})
        t.appendRecord({QStringLiteral("T"), QString::fromLatin1(n)});
    Report r;
    r.name = QStringLiteral("Listado");
    r.dataset = QStringLiteral("Etiquetas");
    // Builds a band of height 10 with a single element: a field when a source is given, otherwise
    // a fixed text. Group headers and footers both get the same group field, which pairs them.
    auto banda = [](BandKind kind, const QString& texto, const QString& fuente = {}) {
        Band b;
        b.kind = kind;
        b.height = 10;
        Element e =
            testsupport::Elemento(fuente.isEmpty() ? ElementKind::Text : ElementKind::Field, 0, 0, 50, 5);
        e.text = texto;
        e.source = fuente;
        b.elements.push_back(e);
        if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
            b.groupField = QStringLiteral("Etiquetas.NOMBRE");
        return b;
    };
    r.bands = {banda(BandKind::Title, "Titulo"),
               banda(BandKind::GroupHeader, "Cabecera"),
               banda(BandKind::Detail, {}, "Etiquetas.NOMBRE"),
               banda(BandKind::GroupFooter, "Pie"),
               banda(BandKind::Summary, "Resumen"),
               banda(BandKind::PageFooter, "Pagina")};
    // The expected order shows that a group's footer comes before the header of the next, and that
    // the last group closes before the summary.
    const QString texto = toText(layout(r, {&t, nullptr, false}));
    QCOMPARE(texto,
             QStringLiteral("Titulo\nCabecera\nA\nA\nPie\nCabecera\nB\nPie\nResumen\nPagina"));
    // a detail that does not fit goes on a new page, under the page header again
    r.page.height = 60;
    // The nine bands before the page footer add up to 90. The top margin and the footer, 10 each,
    // leave at most 40 of the 60 on a page, so at least three pages are needed.
    QCOMPARE(layout(r, {&t, nullptr, false}).pages.size(), size_t(3));
}

// This form of main creates a GUI application object, which Qt needs for the fonts used when pages
// are laid out and painted.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
