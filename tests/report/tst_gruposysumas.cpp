// Templates with nested groups and footer sums: the order of headers and footers, the row a
// footer reads, the sums of each group and of the whole report, and their form in the XML.
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"

#include <QtTest>

using namespace report;

namespace {

Element campo(const QString& fuente, bool suma = false, const QString& mascara = {}) {
    Element e;
    e.kind = ElementKind::Field;
    e.source = fuente;
    e.sum = suma;
    e.mask = mascara;
    return e;
}

Element texto(const QString& t) {
    Element e;
    e.kind = ElementKind::Text;
    e.text = t;
    return e;
}

Band banda(BandKind kind, std::vector<Element> elementos, const QString& grupo = {}) {
    Band b;
    b.kind = kind;
    b.height = 5;
    b.groupField = grupo;
    b.elements = std::move(elementos);
    return b;
}

// Agency > invoice > shipment, the amounts summed per invoice, per agency and overall.
Report listado() {
    Report r;
    r.name = QStringLiteral("Grupos");
    r.dataset = QStringLiteral("T");
    r.page.height = 2000;
    const QString a = QStringLiteral("T.Agencia"), f = QStringLiteral("T.Factura"),
                  i = QStringLiteral("T.Importe");
    const QString m = QStringLiteral("#,##0.00");
    r.bands = {banda(BandKind::GroupHeader, {texto("AG"), campo(a)}, a),
               banda(BandKind::GroupHeader, {texto("FA"), campo(f)}, f),
               banda(BandKind::Detail, {campo(i, false, m)}),
               banda(BandKind::GroupFooter, {texto("TF"), campo(f), campo(i, true, m)}, f),
               banda(BandKind::GroupFooter, {texto("TA"), campo(a), campo(i, true, m)}, a),
               banda(BandKind::Summary, {texto("TG"), campo(i, true, m)})};
    return r;
}

// Every text of the pages, one a line, in the order laid out.
QString textos(const Document& d) {
    QStringList out;
    for (const Page& p : d.pages)
        for (const Primitive& i : p.items)
            if (i.kind == Primitive::Kind::Text) out << i.text;
    return out.join(u'\n');
}

void filas(data::MemoryDataSet& t, const QList<QVariantList>& valores) {
    t.setName(QStringLiteral("T"));
    t.addField(QStringLiteral("Agencia"), data::FieldType::Integer);
    t.addField(QStringLiteral("Factura"), data::FieldType::Integer);
    t.addField(QStringLiteral("Importe"), data::FieldType::Float);
    t.open();
    for (const QVariantList& v : valores) t.appendRecord(v);
}

}  // namespace

class TestGruposYSumas : public QObject {
    Q_OBJECT

private slots:
    void gruposAnidados();
    void segundaPasadaEmpiezaDeCero();
    void sinFilas();
    void sumaEnXml();
    void cadenaDeCalculados();
};

void TestGruposYSumas::gruposAnidados() {
    data::MemoryDataSet t;
    // agency 1: invoice 7 (10 + 5), then one pending (2.5, and a null amount); agency 2:
    // invoice 7 again (1), which is a new group under the new agency
    filas(t, {{1, 7, 10.0},
              {1, 7, 5.0},
              {1, QVariant(), 2.5},
              {1, QVariant(), QVariant()},
              {2, 7, 1.0}});
    const QString esperado = QStringLiteral(
        "AG\n1\nFA\n7\n10,00\n5,00\nTF\n7\n15,00\n"
        "FA\n\n2,50\n\nTF\n\n2,50\n"
        "TA\n1\n17,50\n"
        "AG\n2\nFA\n7\n1,00\nTF\n7\n1,00\nTA\n2\n1,00\n"
        "TG\n18,50");
    QCOMPARE(textos(layout(listado(), {&t, nullptr, false})), esperado);
    // the main dataset is left on its first row
    QCOMPARE(t.recNo(), 1);
}

void TestGruposYSumas::segundaPasadaEmpiezaDeCero() {
    data::MemoryDataSet t;
    filas(t, {{1, 1, 3.0}, {1, 2, 4.0}});
    const Report r = listado();
    const QString primera = textos(layout(r, {&t, nullptr, false}));
    QCOMPARE(textos(layout(r, {&t, nullptr, false})), primera);
    QVERIFY(primera.endsWith(QStringLiteral("TG\n7,00")));
}

void TestGruposYSumas::sinFilas() {
    data::MemoryDataSet t;
    filas(t, {});
    // no group opens: only the summary, its sums zero
    QCOMPARE(textos(layout(listado(), {&t, nullptr, false})), QStringLiteral("TG\n0,00"));
    // the designer's preview names the summed field
    const QString vista = textos(layout(listado(), {&t, nullptr, true}));
    QVERIFY(vista.contains(QStringLiteral("TF\n[T.Factura]\n[T.Importe]")));
}

void TestGruposYSumas::sumaEnXml() {
    Report r = listado();
    const QByteArray bytes = write(r);
    QCOMPARE(read(bytes), r);
    QCOMPARE(write(read(bytes)), bytes);
    // only the summed fields carry the attribute: templates without sums keep their bytes
    QCOMPARE(bytes.count("sum=\"1\""), 3);
    QVERIFY(!bytes.contains("sum=\"0\""));
    QByteArray malo = bytes;
    malo.replace("sum=\"1\"", "sum=\"2\"");
    QVERIFY_THROWS_EXCEPTION(FormatError, read(malo));
}

// 32 calculated fields, each reading the one before twice: each is evaluated once per row, so
// the listing completes (evaluated on every use it would take 2^32 evaluations a row), and the
// values and the sums over them are the ones of the rows printed.
void TestGruposYSumas::cadenaDeCalculados() {
    data::MemoryDataSet t;
    filas(t, {{1, 1, 1.0}, {1, 2, 3.0}, {2, 3, 0.5}});
    Report r;
    r.name = QStringLiteral("Cadena");
    r.dataset = QStringLiteral("T");
    r.page.height = 2000;
    r.calculated = {{QStringLiteral("C1"), QStringLiteral("T.Importe")}};
    for (int i = 2; i <= 32; ++i)
        r.calculated.push_back({QStringLiteral("C%1").arg(i),
                                QStringLiteral("(C%1 + C%1) / 2 + 1").arg(i - 1)});
    Element detalle;
    detalle.kind = ElementKind::Field;
    detalle.expression = QStringLiteral("C32 & \";\" & C31");
    Element total;
    total.kind = ElementKind::Field;
    total.expression = QStringLiteral("\"S \" & SUMA(C32) & \";\" & SUMA(C32 - C1)");
    r.bands = {banda(BandKind::Detail, {detalle}), banda(BandKind::Summary, {total})};
    Binding b;
    b.main = &t;
    // each field adds 1 to the one before: C32 = importe + 31
    QCOMPARE(textos(layout(r, b)),
             QStringLiteral("32;31\n34;33\n31,5;30,5\nS 97,5;93"));
}

QTEST_MAIN(TestGruposYSumas)
#include "tst_gruposysumas.moc"
