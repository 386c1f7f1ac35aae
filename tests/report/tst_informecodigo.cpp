// Reports built in code: a print condition per detail row, texts set by each printed row and
// sums over the printed rows that start again on every layout.
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"
#include "platform/report/render.h"

#include <QtTest>

using namespace report;

namespace {

Element campo(const QString& fuente, double x, double y, const QString& mascara = {}) {
    Element e;
    e.kind = ElementKind::Field;
    e.source = fuente;
    e.x = x;
    e.y = y;
    e.width = 40;
    e.height = 5;
    e.mask = mascara;
    return e;
}

// NOMBRE and a text set per row in the detail; the label and the sums in the summary.
Report informe() {
    Report r;
    r.name = QStringLiteral("Prueba");
    r.dataset = QStringLiteral("Filas");
    Band cabecera;
    cabecera.kind = BandKind::PageHeader;
    cabecera.height = 6;
    cabecera.elements = {campo(QStringLiteral("#texto.Cabecera"), 0, 0)};
    Band detalle;
    detalle.kind = BandKind::Detail;
    detalle.height = 6;
    detalle.elements = {campo(QStringLiteral("Filas.NOMBRE"), 0, 0),
                        campo(QStringLiteral("#texto.Marca"), 50, 0)};
    Band resumen;
    resumen.kind = BandKind::Summary;
    resumen.height = 6;
    resumen.elements = {campo(QStringLiteral("#total.Filas"), 0, 0, QStringLiteral("0")),
                        campo(QStringLiteral("#total.Peso"), 50, 0, QStringLiteral("#,###.000")),
                        campo(QStringLiteral("#texto.Marca"), 100, 0)};
    r.bands = {cabecera, detalle, resumen};
    return r;
}

struct Filas {
    data::MemoryDataSet t;
    Filas() {
        t.setName(QStringLiteral("Filas"));
        t.addField(QStringLiteral("NOMBRE"), data::FieldType::String, 20);
        t.addField(QStringLiteral("IMPRIME"), data::FieldType::Integer);
        t.addField(QStringLiteral("PESO"), data::FieldType::Float);
        t.open();
        t.appendRecord({QStringLiteral("uno"), 1, 10.0});
        t.appendRecord({QStringLiteral("dos"), 0, 100.0});
        t.appendRecord({QStringLiteral("tres"), 1, 2.5});
    }
};

Binding enlace(data::MemoryDataSet& t) {
    Binding b{&t, nullptr, false};
    b.printsRow = [&t] { return t.fieldByName(QStringLiteral("IMPRIME")).asInteger() == 1; };
    b.texts.insert(QStringLiteral("Cabecera"), QStringLiteral("Cabecera fija"));
    b.beforeRow = [&t](Texts& textos) {
        textos[QStringLiteral("Marca")] = t.fieldByName(QStringLiteral("NOMBRE")).asString() + u'!';
    };
    b.totals = {
        {QStringLiteral("Filas"), [] { return 1.0; }},
        {QStringLiteral("Peso"), [&t] { return t.fieldByName(QStringLiteral("PESO")).asFloat(); }}};
    return b;
}

}  // namespace

class TestInformeCodigo : public QObject {
    Q_OBJECT

private slots:
    void soloImprimenLasFilasQueCumplen();
    void sinFilasQueImprimanQuedaElResumen();
    void unTotalDesconocidoEsUnError();
};

void TestInformeCodigo::soloImprimenLasFilasQueCumplen() {
    Filas f;
    const Binding b = enlace(f.t);
    const Document primera = layout(informe(), b);
    // the row that does not print is neither a record nor a text nor a share of the sums
    QCOMPARE(primera.records.size(), size_t(2));
    QCOMPARE(primera.records[0], (QStringList{"uno", "uno!"}));
    QCOMPARE(primera.records[1], (QStringList{"tres", "tres!"}));
    const QString texto = toText(primera);
    QVERIFY2(texto.contains(QStringLiteral("Cabecera fija")), qPrintable(texto));
    QVERIFY(!texto.contains(QStringLiteral("dos")));
    // the summary shows the sums and the last printed row's text
    QVERIFY2(texto.contains(QStringLiteral("2")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("12,500")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("tres!")), qPrintable(texto));
    // a second layout starts from 0 and from the initial texts: the same pages
    const Document segunda = layout(informe(), b);
    QCOMPARE(toText(segunda), texto);
    QCOMPARE(f.t.recNo(), 1);
}

void TestInformeCodigo::sinFilasQueImprimanQuedaElResumen() {
    Filas f;
    Binding b = enlace(f.t);
    b.printsRow = [] { return false; };
    const Document d = layout(informe(), b);
    QVERIFY(d.records.empty());
    QCOMPARE(d.pages.size(), size_t(1));
    const QString texto = toText(d);
    QVERIFY2(texto.contains(QStringLiteral("0")), qPrintable(texto));
    QVERIFY(!texto.contains(QStringLiteral("!")));
}

void TestInformeCodigo::unTotalDesconocidoEsUnError() {
    Filas f;
    Report r = informe();
    r.bands.back().elements.push_back(campo(QStringLiteral("#total.Otro"), 150, 0));
    try {
        layout(r, enlace(f.t));
        QFAIL("sin error");
    } catch (const LayoutError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("Otro")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestInformeCodigo)
#include "tst_informecodigo.moc"
