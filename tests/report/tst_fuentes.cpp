// The faces the program prints with: the families templates name map to the faces it carries,
// whatever the machine has installed; boxes sized from those faces hold their lines and their
// longest values, read back with pdftotext and pdffonts.
#include "platform/data/memorydataset.h"
#include "platform/fonts/fonts.h"
#include "platform/report/layout.h"
#include "platform/report/measure.h"
#include "platform/report/render.h"
#include "support/etiquetaspdf.h"
#include "support/geometriainforme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

using namespace report;

namespace {

// Ten lines as a label's recipient block has them, accents and "€" included.
QStringList diezLineas() {
    return {QStringLiteral("Ferretería Núñez e Hijos"),
            QStringLiteral("Almacén del Águila (precios en €)"),
            QStringLiteral("Calle de la Peña, 12 - 3º"),
            QStringLiteral("Alcalá de Henares"),
            QStringLiteral("Málaga"),
            QStringLiteral("CP: 28801"),
            QStringLiteral("ES España"),
            QStringLiteral("Tlf.: 918123456     Tlf. 2:918654321"),
            QStringLiteral("Contacto: José Ibáñez"),
            QStringLiteral("611222333     pedidos@nunez.es")};
}

}  // namespace

class TestFuentes : public QObject {
    Q_OBJECT

private slots:
    void familiasMapeadas_data();
    void familiasMapeadas();
    void soloLasCarasPropias();
    void diezLineasEnCadaFamilia_data();
    void diezLineasEnCadaFamilia();
    void columnasEnCadaFamilia_data();
    void columnasEnCadaFamilia();
};

void TestFuentes::familiasMapeadas_data() {
    QTest::addColumn<QString>("pedida");
    QTest::addColumn<QString>("impresa");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans";
    QTest::newRow("arial") << "arial"
                           << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono";
    QTest::newRow("genérica") << "Monospace"
                              << "Liberation Mono";
    QTest::newRow("la propia") << "Liberation Serif"
                               << "Liberation Serif";
    // what the machine's configuration would offer in their place is never asked
    QTest::newRow("Nimbus Sans") << "Nimbus Sans"
                                 << "Liberation Sans";
    QTest::newRow("DejaVu Sans") << "DejaVu Sans"
                                 << "Liberation Sans";
    QTest::newRow("desconocida") << "Letra Que No Existe"
                                 << "Liberation Sans";
}

void TestFuentes::familiasMapeadas() {
    QFETCH(QString, pedida);
    QFETCH(QString, impresa);
    QCOMPARE(fonts::family(pedida), impresa);
    Font f;
    f.family = pedida;
    for (const bool negrita : {false, true}) {
        f.bold = negrita;
        const QFontInfo info(qtFont(f, 600 / 25.4));
        QCOMPARE(info.family(), impresa);
        QCOMPARE(info.bold(), negrita);
    }
}

// The tests' font configuration sees the program's faces and nothing else.
void TestFuentes::soloLasCarasPropias() {
    QVERIFY(fonts::registerFaces());
    const QStringList familias = QFontDatabase::families();
    QVERIFY(!familias.isEmpty());
    // besides the generic names the font database always lists
    const QStringList genericas = {QStringLiteral("Monospace"), QStringLiteral("Sans Serif"),
                                   QStringLiteral("Serif")};
    for (const QString& f : familias)
        QVERIFY2(f.startsWith(QStringLiteral("Liberation ")) || genericas.contains(f),
                 qPrintable(familias.join(u',')));
    for (const char16_t* f : {fonts::kSans, fonts::kSerif, fonts::kMono})
        QVERIFY(QFontDatabase::styles(QString::fromUtf16(f)).size() >= 4);
}

void TestFuentes::diezLineasEnCadaFamilia_data() {
    QTest::addColumn<QString>("familia");
    QTest::addColumn<double>("tamano");
    QTest::addColumn<QString>("cara");
    for (const double t : {5.6, 10.4}) {
        const QByteArray n = QByteArray::number(t);
        QTest::newRow("Arial " + n) << "Arial" << t << "LiberationSans";
        QTest::newRow("Times New Roman " + n) << "Times New Roman" << t << "LiberationSerif";
        QTest::newRow("Courier New " + n) << "Courier New" << t << "LiberationMono";
    }
}

// A recipient block of ten lines in a box of ten lines of its face prints all ten, in the
// face the family maps to.
void TestFuentes::diezLineasEnCadaFamilia() {
    QFETCH(QString, familia);
    QFETCH(double, tamano);
    QFETCH(QString, cara);
    data::MemoryDataSet t;
    t.setName(QStringLiteral("Etiquetas"));
    t.addField(QStringLiteral("ENVIOA"), data::FieldType::Memo);
    t.open();
    t.appendRecord({diezLineas().join(u'\n')});
    Report r;
    r.dataset = QStringLiteral("Etiquetas");
    r.page.width = 100;
    r.page.height = 150;
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 0;
    r.page.labelWidth = 100;
    r.page.labelHeight = 150;
    Band d;
    d.height = 150;
    Element e = testsupport::Elemento(ElementKind::Field, 3, 5, 94, 0);
    e.source = QStringLiteral("Etiquetas.ENVIOA");
    e.font.family = familia;
    e.font.size = tamano;
    e.wrap = true;
    e.height = linesHeight(e.font, 10);
    d.elements.push_back(e);
    r.bands.push_back(d);
    const Document doc = layout(r, {&t, nullptr, false});
    const QByteArray pdf = toPdf(doc);
    const QStringList leidas = testsupport::LineasPdf(pdf);
    for (const QString& l : diezLineas())
        QVERIFY2(leidas.contains(QString(l).replace(QRegularExpression(QStringLiteral(" +")),
                                                    QStringLiteral(" "))),
                 qPrintable(l + QStringLiteral("\n--\n") + leidas.join(u'\n')));
    QCOMPARE(testsupport::FuentesPdf(pdf), QStringList{cara});
}

void TestFuentes::columnasEnCadaFamilia_data() {
    QTest::addColumn<QString>("familia");
    QTest::newRow("Arial") << "Arial";
    QTest::newRow("Times New Roman") << "Times New Roman";
    QTest::newRow("Courier New") << "Courier New";
}

// Columns fitted to their titles (on up to two lines) and longest values in the face that
// prints them show each whole, and a name cut at its column ends at the column's edge.
void TestFuentes::columnasEnCadaFamilia() {
    QFETCH(QString, familia);
    struct Columna {
        QString titulo;
        QString valor;
        bool corte;
    };
    const Columna columnas[] = {
        {QStringLiteral("Fecha Albarán"), QStringLiteral("28/12/2024"), false},
        {QStringLiteral("Albarán"), QStringLiteral("WWWW /2147483600"), false},
        {QStringLiteral("Cliente"), QStringLiteral("Distribuciones y Suministros Ferreteros SA"),
         true},
        {QStringLiteral("Tracking"), QStringLiteral("12345678901234567890123456789012345"), false},
        {QStringLiteral("Coste Agrup."), QStringLiteral("9.999.999,99"), false}};
    Font titulos, filas;
    titulos.family = filas.family = familia;
    titulos.size = 7;
    titulos.bold = true;
    filas.size = 6.5;
    // too narrow a start, and a sheet with no room for the name whole
    std::vector<ColumnFit> encaje;
    for (const Columna& c : columnas) {
        ColumnFit f;
        f.width = 5;
        f.cut = c.corte;
        f.needed = wrappedWidth(titulos, c.titulo, 2);
        if (!c.corte) f.needed = std::max(f.needed, textWidth(filas, c.valor));
        encaje.push_back(f);
    }
    double fijas = 0;
    for (const ColumnFit& f : encaje)
        if (!f.cut) fijas += f.needed + 1;
    const double derecha = fijas + 20;
    fitColumns(encaje, 1, derecha);
    // the titles, and a row of values under them
    Band cabecera;
    cabecera.kind = BandKind::PageHeader;
    const double debajo = linesHeight(titulos, 2) + 0.5;
    cabecera.height = debajo + linesHeight(filas, 1) + 1;
    for (size_t i = 0; i < encaje.size(); ++i) {
        Element t =
            testsupport::Elemento(ElementKind::Text, encaje[i].x, 0, encaje[i].width, linesHeight(titulos, 2));
        t.text = columnas[i].titulo;
        t.font = titulos;
        t.wrap = true;
        cabecera.elements.push_back(t);
        Element v = testsupport::Elemento(ElementKind::Text, encaje[i].x, debajo, encaje[i].width,
                             linesHeight(filas, 1));
        v.text = columnas[i].valor;
        v.font = filas;
        cabecera.elements.push_back(v);
    }
    QVERIFY(encaje.back().x + encaje.back().width <= derecha + 1e-6);
    Report r;
    r.page.width = std::max(derecha + 20, 100.0);
    r.page.height = 60;
    r.bands = {cabecera};
    const Document doc = layout(r, {});
    QCOMPARE(doc.pages.size(), size_t(1));
    const Page& pagina = doc.pages[0];
    QVERIFY2(testsupport::TextosSolapados(pagina).isEmpty(),
             qPrintable(testsupport::TextosSolapados(pagina).join(u'\n')));
    const Primitive* nombre = nullptr;
    for (const Primitive& p : pagina.items) {
        if (p.kind != Primitive::Kind::Text) continue;
        if (p.text == columnas[2].valor) {
            nombre = &p;
            continue;
        }
        QVERIFY2(testsupport::TextoEntero(p),
                 qPrintable(QStringLiteral("«%1» en %2 mm").arg(p.text).arg(p.rect.width())));
    }
    QVERIFY(nombre);
    QVERIFY(testsupport::AnchoTexto(*nombre) > nombre->rect.width());
    // as pdftotext reads the page: every title and value whole, the name up to the edge
    const QString texto = testsupport::TextoPdf(toPdf(doc), true);
    for (const Columna& c : columnas) {
        for (const QString& palabra : c.titulo.split(u' '))
            QVERIFY2(texto.contains(palabra), qPrintable(palabra + u'\n' + texto));
        if (!c.corte) QVERIFY2(texto.contains(c.valor), qPrintable(c.valor + u'\n' + texto));
    }
    const QString visible = testsupport::ParteVisible(*nombre);
    QVERIFY2(visible.size() > 5 && visible.size() < nombre->text.size(), qPrintable(visible));
    const QString fallo = testsupport::FalloDeCorte(texto, *nombre);
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo + u'\n' + texto));
}

// Started as the program starts: the font configuration read on another thread while the
// application is made, so every case here runs on the configuration read that way.
int main(int argc, char** argv) {
    const fonts::ConfigurationAhead configuracion;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFuentes prueba;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prueba, argc, argv);
}
#include "tst_fuentes.moc"
