// Carrier invoicing without its window: the statement by mode and agency, the load with its
// date range, the footer sums and bulk ticks, the invoice confirmation as a second attachment
// sees it, and the listing's groups and sums.
#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "shell/TDatos.h"
#include "shipments/facturacion.h"
#include "support/entornoexpediciones.h"
#include "support/etiquetaspdf.h"
#include "support/geometriainforme.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// Every text of the pages, in the order laid out.
QStringList textos(const report::Document& d) {
    QStringList out;
    for (const report::Page& p : d.pages)
        for (const report::Primitive& i : p.items)
            if (i.kind == report::Primitive::Kind::Text) out << i.text;
    return out;
}

// Whether `esperados` come in `textos` in that order (others may come between).
bool enOrden(const QStringList& textos, const QStringList& esperados) {
    // `desde` marks where the next search starts, so a repeated text must occur as often as it is
    // expected: {"30,00", "30,00"} needs two separate entries, not one found twice. An empty
    // `esperados` gives true.
    qsizetype desde = 0;
    for (const QString& e : esperados) {
        desde = textos.indexOf(e, desde);
        // The first text not found ends the search and is named in the log, since the caller just
        // gets false. The named text may still exist in the list, but ahead of `desde`, which
        // means that the order is wrong.
        if (desde < 0) {
            qWarning() << "falta" << e;
            return false;
        }
        ++desde;
    }
    return true;
}

}  // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of
// sqlPorModoYAgencia, so the next one starts from a newly built environment. Most tests follow one
// path: change shipments with SQL, set Criterios, call AplicarSeleccion, then read RxFacturacion
// (the grid) or RxFacturacionListado (the report's table). The SQL has to come before
// AplicarSeleccion, because both tables are filled there.
class TestFacturacion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sqlPorModoYAgencia_data();
    void sqlPorModoYAgencia();
    void sqlSobreLaConsultaReal();
    void cargaDeLaLista();
    void listadoFrenteALaRejilla();
    void rangoDeFechas();
    void ningunRegistro();
    void marcasYPie();
    void comprobacionesAntesDelDialogo();
    void confirmarFactura();
    void confirmarRespondiendoNo();
    void confirmarSinFecha();
    void confirmarSinMarcadas();
    void listadoConDosAgencias();
    void listadoSinSolapes();

private:
    // Shipments of agency 5 only: notes 1, 2 and 4 and both returns pending, each with its own
    // expected cost; the invoiced note 8 keeps its invoice. Every other shipment has no agency.
    void soloAgenciaCinco();
    // Tests name shipments by their delivery note; this gives the shipment's own key, the value in
    // IDALBARANESVENTA_AUX. The two numbers must not be mixed in a query.
    int exp(int albaran) { return e_->expedicionDeAlbaran(albaran); }
    bool situar(int expedicion);
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    std::unique_ptr<TListaFacturacion> lista_;
};

void TestFacturacion::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    lista_ = std::make_unique<TListaFacturacion>(e_->datos());
}

void TestFacturacion::cleanup() {
    // The list was built from e_->datos(), so it has to be gone before the environment is. The
    // declaration order of the two members gives the same sequence when the test object is
    // destroyed.
    lista_.reset();
    e_.reset();
}

// Leaves RxFacturacion on the shipment found, and the checks that follow read that current row. On
// false the cursor has run to the end, which is why callers wrap the call in QVERIFY.
bool TestFacturacion::situar(int expedicion) {
    data::DataSet& l = lista_->RxFacturacion;
    for (l.first(); !l.eof(); l.next())
        if (l.fieldByName("IdAlbaranesVenta_Aux").asInteger() == expedicion) return true;
    return false;
}

void TestFacturacion::soloAgenciaCinco() {
    // The agency is cleared everywhere first: the list's query asks for AGENCIATRANSPORTE IS NOT
    // NULL, so from here on the row counts depend on just the shipments given an agency below.
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = NULL");
    // Pairs of note and expected cost. The pending rows add up to 10 + 20 + 30 plus 5 for each of
    // the two returns, 70 in total; with note 8 there are six rows. The costs of the notes differ,
    // so a check can tell whose amount it reads.
    const int previstos[][2] = {{1, 10}, {2, 20}, {4, 30}, {8, 40}};
    for (const auto& [albaran, previsto] : previstos)
        e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 5, PREVISTO = %2 "
                             "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(exp(albaran))
                         .arg(previsto));
    e_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 5, PREVISTO = 5 "
        "WHERE ID_CABRMACLIENTE IS NOT NULL");
}

// Three modes, each with one agency and with all of them. Modes 0 and 1 add a STATUSFACTURA line
// and mode 2 adds none; the agency line comes after the status line. The last row therefore
// expects nothing between the WHERE line and the ORDER BY.
void TestFacturacion::sqlPorModoYAgencia_data() {
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("unaAgencia");
    QTest::addColumn<QStringList>("anadidas");
    const QString pendiente = "AND (AUX.STATUSFACTURA = \"0\")";
    const QString facturado = "AND (AUX.STATUSFACTURA = \"1\")";
    const QString agencia = "AND (AUX.AGENCIATRANSPORTE = \"5\")";
    QTest::newRow("pendiente, agencia 5") << 0 << true << QStringList{pendiente, agencia};
    QTest::newRow("pendiente, todas") << 0 << false << QStringList{pendiente};
    QTest::newRow("facturado, agencia 5") << 1 << true << QStringList{facturado, agencia};
    QTest::newRow("facturado, todas") << 1 << false << QStringList{facturado};
    QTest::newRow("todo, agencia 5") << 2 << true << QStringList{agencia};
    QTest::newRow("todo, todas") << 2 << false << QStringList{};
}

void TestFacturacion::sqlPorModoYAgencia() {
    QFETCH(int, modo);
    QFETCH(bool, unaAgencia);
    QFETCH(QStringList, anadidas);
    CriteriosFacturacion c;
    c.Modo = modo;
    c.UnaAgencia = unaAgencia;
    // Set for the rows without an agency filter too, so those rows also check that the id is
    // ignored while UnaAgencia is false.
    c.IdAgencia = 5;
    // a WHERE on the first line (a sub-select) is not the list's; the lines after the WHERE
    // line go, the old order line too
    const QStringList sql = {"SELECT X FROM T WHERE (SELECT 1 FROM R) = 1",
                             "WHERE ((AUX.EMPRESA = :parEmpresa) AND (AUX.AGENCIATRANSPORTE IS "
                             "NOT NULL))",
                             "AND (AUX.STATUSFACTURA = \"1\")",
                             "ORDER BY AUX.IDALBARANESVENTA_AUX"};
    // Of the four input lines the first two stay, while the old status filter and the old order
    // are replaced. For mode 0 with agency 5 that makes five lines: the two kept, the pending
    // filter, the agency filter and the new ORDER BY.
    const QStringList esperado = QStringList{sql.at(0), sql.at(1)} + anadidas +
                                 QStringList{"ORDER BY AUX.FECHAENVIO, AUX.FACTURA"};
    QCOMPARE(ConstruirSQLFacturacion(sql, c), esperado);
    // built again from its own result: the same lines
    QCOMPARE(ConstruirSQLFacturacion(esperado, c), esperado);
}

void TestFacturacion::sqlSobreLaConsultaReal() {
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->Criterios.UnaAgencia = true;
    lista_->Criterios.IdAgencia = 5;
    lista_->AplicarSeleccion();
    const QStringList lineas = e_->datos().qFacturacion.selectSql().split('\n');
    // One line each for the SELECT, the WHERE, the two filters and the ORDER BY. Checking the
    // count first also keeps at(1) within the list.
    QCOMPARE(lineas.size(), 5);
    QCOMPARE(
        lineas.at(1),
        QString("WHERE ((AUX.EMPRESA = :parEmpresa) AND (AUX.AGENCIATRANSPORTE IS NOT NULL))"));
    QCOMPARE(lineas.mid(2),
             (QStringList{"AND (AUX.STATUSFACTURA = \"0\")", "AND (AUX.AGENCIATRANSPORTE = \"5\")",
                          "ORDER BY AUX.FECHAENVIO, AUX.FACTURA"}));
    // the engine ran it: every row listed is of agency 5 and pending
    data::DataSet& l = lista_->RxFacturacion;
    // Without this check an empty result would let the loop below pass with nothing compared.
    QVERIFY(!lista_->vacio);
    for (l.first(); !l.eof(); l.next()) {
        QCOMPARE(l.fieldByName("Agencia").asInteger(), 5);
        QCOMPARE(l.fieldByName("Facturar").asInteger(), 0);
    }
}

void TestFacturacion::cargaDeLaLista() {
    soloAgenciaCinco();
    lista_->Criterios.Modo = ModoFacturacionTodo;
    lista_->AplicarSeleccion();
    data::DataSet& l = lista_->RxFacturacion;
    // Four notes and two returns: this mode lists invoiced and pending shipments together. The
    // same AplicarSeleccion call fills the report's table.
    QCOMPARE(l.recordCount(), 6);
    QCOMPARE(lista_->RxFacturacionListado.recordCount(), 6);

    // the invoiced note: ticked, its invoiced amount and its invoice's data
    QVERIFY(situar(exp(8)));
    QCOMPARE(l.fieldByName("Facturar").asInteger(), 1);
    // The invoiced amount, 25.5, differs from the expected cost, 40, so swapping the two columns
    // would show here.
    QCOMPARE(l.fieldByName("Facturado").asFloat(), 25.5);
    QCOMPARE(l.fieldByName("Previsto").asFloat(), 40.0);
    QCOMPARE(l.fieldByName("SerieFactura").asString(), QString("A"));
    QCOMPARE(l.fieldByName("NFactura").asInteger(), 77);
    QCOMPARE(l.fieldByName("FechaFactura").asDateTime().date(), QDate(2024, 2, 29));
    QCOMPARE(l.fieldByName("Fecha").asDateTime(),
             QDateTime(QDate(2024, 2, 2), QTime(7, 45), Qt::UTC));
    QCOMPARE(l.fieldByName("NombreAgencia").asString(), QString("TRANSPORTES PROPIOS"));
    QCOMPARE(l.fieldByName("CodigoAgencia").asString(), QString("PRO"));

    // a pending note: its expected cost stands for the invoiced amount
    QVERIFY(situar(exp(1)));
    QCOMPARE(l.fieldByName("Facturar").asInteger(), 0);
    QCOMPARE(l.fieldByName("Facturado").asFloat(), 10.0);
    QCOMPARE(l.fieldByName("NombreCliente").asString(), QString("Tienda Princesa"));
    QCOMPARE(l.fieldByName("NumeroAlbaran").asInteger(), 1);
    QCOMPARE(l.fieldByName("ReferenciaAlbaran").asString(), QString("PED-1001"));
    QCOMPARE(l.fieldByName("Bultos").asInteger(), 2);
    // A shipment without an invoice must give null, which an empty text would not satisfy.
    QVERIFY(l.fieldByName("SerieFactura").isNull());

    // a return: no carriage charge of a note, its own document
    QVERIFY(situar(e_->expedicionDeRMA(1)));
    QCOMPARE(l.fieldByName("Es_RMA").asInteger(), 1);
    QCOMPARE(l.fieldByName("PortesAlbaran").asFloat(), 0.0);
    QCOMPARE(l.fieldByName("ReferenciaAlbaran").asString(), QString("DEV-1001"));

    // origins: every field's own name, none for the note's carriage charge
    QCOMPARE(l.fieldByName("Previsto").origin(), QString("Previsto"));
    QVERIFY(l.fieldByName("PortesAlbaran").origin().isEmpty());
    // only the tick and the invoiced amount stay writable
    QVERIFY(!l.fieldByName("Facturar").readOnly());
    QVERIFY(!l.fieldByName("Facturado").readOnly());
    QVERIFY(l.fieldByName("Previsto").readOnly());
    QVERIFY(l.fieldByName("Fecha").readOnly());
}

// The report's table holds each shipment as the grid does, but for the send date as it is, the
// invoiced amount only when there is one, the note's own series and the pending text.
void TestFacturacion::listadoFrenteALaRejilla() {
    soloAgenciaCinco();
    // a pending note already given an amount, a return without a send date
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET FACTURADO = 12.5 "
                         "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(exp(2)));
    const int rma = e_->expedicionDeRMA(1);
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET FECHAENVIO = NULL "
                         "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(rma));
    lista_->Criterios.Modo = ModoFacturacionTodo;
    lista_->AplicarSeleccion();
    data::DataSet& l = lista_->RxFacturacion;
    data::DataSet& r = lista_->RxFacturacionListado;
    QCOMPARE(r.recordCount(), l.recordCount());
    // These three are filled differently in the two tables, so the field-by-field comparison skips
    // them and the checks at the end of the test take them one at a time.
    const QStringList propios = {"Fecha", "Facturado", "CodigoSerie"};
    int pendientes = 0;
    for (l.first(); !l.eof(); l.next()) {
        const int id = l.fieldByName("IdAlbaranesVenta_Aux").asInteger();
        // Rows are matched by shipment id, so the test does not depend on both tables having the
        // same order.
        QVERIFY(r.locate("IdAlbaranesVenta_Aux", id));
        for (int i = 0; i < l.fieldCount(); ++i) {
            // The grid's field name is looked up in the report's table. A field added to the grid
            // therefore needs its counterpart there, or a place in `propios` with a check of its
            // own.
            const data::Field* f = l.field(i);
            if (propios.contains(f->fieldName())) continue;
            QVERIFY2(r.fieldByName(f->fieldName()).value() == f->value(),
                     qPrintable(QString("%1 de %2").arg(f->fieldName()).arg(id)));
        }
        // Pending is judged by the missing invoice link, not by the tick, which the user can
        // change.
        const bool pendiente = l.fieldByName("Factura").isNull();
        pendientes += pendiente;
        QCOMPARE(r.fieldByName("TextoPendiente").asString(),
                 pendiente ? QString("Pendiente de Facturar") : QString());
    }
    // Notes 1, 2 and 4 and the two returns; note 8 has its invoice. With six rows this also shows
    // that both outcomes of the text check were run.
    QCOMPARE(pendientes, 5);

    QVERIFY(situar(exp(2)));
    QVERIFY(r.locate("IdAlbaranesVenta_Aux", exp(2)));
    // Note 2 is pending with PREVISTO 20 and a stored FACTURADO of 12.5. The grid proposes the
    // expected 20, while the report prints the stored 12.5. Note 1, without a stored amount, shows
    // its expected 10 in the report.
    QCOMPARE(l.fieldByName("Facturado").asFloat(), 20.0);
    QCOMPARE(r.fieldByName("Facturado").asFloat(), 12.5);
    QVERIFY(situar(exp(1)));
    QVERIFY(r.locate("IdAlbaranesVenta_Aux", exp(1)));
    QCOMPARE(r.fieldByName("Facturado").asFloat(), 10.0);
    QCOMPARE(r.fieldByName("CodigoSerie").value(), l.fieldByName("CodigoSerie").value());
    // the return: the grid shows its own date and series, the report neither
    QVERIFY(situar(rma));
    QVERIFY(r.locate("IdAlbaranesVenta_Aux", rma));
    QVERIFY(!l.fieldByName("Fecha").isNull());
    QVERIFY(r.fieldByName("Fecha").isNull());
    QVERIFY(!l.fieldByName("CodigoSerie").asString().isEmpty());
    QVERIFY(r.fieldByName("CodigoSerie").isNull());
}

void TestFacturacion::rangoDeFechas() {
    soloAgenciaCinco();
    // The range starts at note 2's own date, because that shipment loses its send date below and
    // must then be found by the note's.
    const QDate dia = e_->valor(QString("SELECT AV.FECHAALBARAN FROM ALBARANESVENTA AV WHERE "
                                        "AV.IDALBARANESVENTA = 2"))
                          .toDateTime()
                          .date();
    QVERIFY(dia.isValid());
    const QDate hasta = dia.addDays(5);
    // There is no WHERE: every shipment moves to a day outside the range, so what is listed can
    // come just from the changes made next.
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET FECHAENVIO = '2020-01-01 10:00:00'");
    // `cuando` goes into the statement as SQL text: a date brings its own quotes, and NULL can be
    // passed as a bare word.
    auto enviar = [&](int albaran, const QString& cuando) {
        e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET FECHAENVIO = %2 "
                             "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(exp(albaran))
                         .arg(cuando));
    };
    // 23:59 on the last day stays; the day before the first goes; no send date: the note's
    enviar(1, "'" + hasta.toString("yyyy-MM-dd") + " 23:59:00'");
    // The time of day matters at both ends. If the range were the 10th to the 15th, noon on the
    // 9th is out and 23:59 on the 15th is in, so the last day counts whole and not just up to its
    // midnight.
    enviar(4, "'" + dia.addDays(-1).toString("yyyy-MM-dd") + " 12:00:00'");
    enviar(2, "NULL");
    lista_->Criterios.Modo = ModoFacturacionTodo;
    // Desde and Hasta take effect with this flag off; the other tests leave it as it is.
    lista_->Criterios.TodasFechas = false;
    lista_->Criterios.Desde = dia;
    lista_->Criterios.Hasta = hasta;
    lista_->AplicarSeleccion();
    QSet<int> listadas;
    data::DataSet& l = lista_->RxFacturacion;
    for (l.first(); !l.eof(); l.next())
        listadas << l.fieldByName("IdAlbaranesVenta_Aux").asInteger();
    QCOMPARE(listadas, (QSet<int>{exp(1), exp(2)}));
    QVERIFY(situar(exp(2)));
    QCOMPARE(l.fieldByName("Fecha").asDateTime().date(), dia);
    // the listing keeps the send date as it is
    data::DataSet& r = lista_->RxFacturacionListado;
    QCOMPARE(r.recordCount(), 2);
    QVERIFY(r.locate("IdAlbaranesVenta_Aux", exp(2)));
    QVERIFY(r.fieldByName("Fecha").isNull());

    // a return without a send date falls back to its own date
    const QDate rma = e_->valor("SELECT FECHAALTA FROM CABECERARMACLIENTES WHERE IDCABRMA = 1")
                          .toDateTime()
                          .date();
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET FECHAENVIO = NULL WHERE ID_CABRMACLIENTE = 1");
    // Both limits fall on one day: the range includes its ends, so a single day is a valid choice.
    lista_->Criterios.Desde = lista_->Criterios.Hasta = rma;
    lista_->AplicarSeleccion();
    QVERIFY(situar(e_->expedicionDeRMA(1)));
}

void TestFacturacion::ningunRegistro() {
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->Criterios.UnaAgencia = true;
    // The environment's own shipments are used unchanged here, and none of them is both pending
    // and of agency 6.
    lista_->Criterios.IdAgencia = 6;
    lista_->AplicarSeleccion();
    QVERIFY(lista_->vacio);
    QCOMPARE(e_->mensajesNuevos(),
             QStringList{"No existe ningún registro con esas especificaciones."});
    // An empty result leaves the grid's dataset closed, so `vacio` has to be looked at before any
    // row is read.
    QVERIFY(!lista_->RxFacturacion.active());
}

void TestFacturacion::marcasYPie() {
    soloAgenciaCinco();
    // Gives note 1 a known charge; those of notes 2 and 4 are read from the database when the
    // expected sum is built.
    e_->ejecutar(QString("UPDATE ALBARANESVENTA SET PORTES = 2.5 WHERE IDALBARANESVENTA = 1"));
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->AplicarSeleccion();
    data::DataSet& l = lista_->RxFacturacion;
    QCOMPARE(l.recordCount(), 5);
    // Five rows with amounts are listed and the sum is still 0: the footer counts ticked rows, and
    // pending shipments start unticked.
    QCOMPARE(lista_->SumaFacturado, 0.0);

    // "Seleccionar Todos": one footer pass for all rows, the current shipment stays current
    QVERIFY(situar(exp(2)));
    // PasadasPie counts the footer's passes, so the difference tells one recalculation for the
    // whole bulk tick from one for each of the five rows.
    const int antes = lista_->PasadasPie;
    lista_->MarcarTodos(true);
    QCOMPARE(lista_->PasadasPie, antes + 1);
    QCOMPARE(l.fieldByName("IdAlbaranesVenta_Aux").asInteger(), exp(2));
    QCOMPARE(lista_->Marcadas(), 5);
    // 10 + 20 + 30 + 5 + 5. The invoiced sum agrees because a pending row's amount starts as its
    // expected cost.
    QCOMPARE(lista_->SumaPrevisto, 70.0);
    QCOMPARE(lista_->SumaFacturado, 70.0);
    // The two returns are ticked as well but bring no note charge, so notes 1, 2 and 4 make up
    // this sum.
    QCOMPARE(lista_->SumaPortesAlbaran, 2.5 + e_->valor("SELECT SUM(PORTES) FROM ALBARANESVENTA "
                                                        "WHERE IDALBARANESVENTA IN (2, 4)")
                                                  .toDouble());
    // The bulk tick must leave the write rights as loading set them: the tick writable, the
    // expected cost locked.
    QVERIFY(l.fieldByName("Facturar").readOnly() == false);
    QVERIFY(l.fieldByName("Previsto").readOnly());

    // unticking posts at once and the footer follows
    QVERIFY(situar(exp(4)));
    // No post() is called: setting the tick is enough to take the row out of edit state. Note 4's
    // 30 then drops out of the sum, 70 - 30 = 40.
    l.edit();
    l.fieldByName("Facturar").setValue(0);
    QVERIFY(!l.editing());
    QCOMPARE(lista_->SumaPrevisto, 40.0);
    // an edited amount counts once the row is posted
    QVERIFY(situar(exp(2)));
    // An amount, unlike a tick, waits for post(). Until then the sum stays at 40; afterwards 25.5
    // replaces note 2's 20, giving 10 + 25.5 + 5 + 5 = 45.5, while the expected sum keeps its 40.
    l.edit();
    l.fieldByName("Facturado").setValue(25.5);
    QCOMPARE(lista_->SumaFacturado, 40.0);
    l.post();
    QCOMPARE(lista_->SumaFacturado, 45.5);
    QCOMPARE(lista_->SumaPrevisto, 40.0);

    // "Eliminar Selección": all three sums are 0
    lista_->MarcarTodos(false);
    QCOMPARE(lista_->Marcadas(), 0);
    QCOMPARE(lista_->SumaPrevisto, 0.0);
    QCOMPARE(lista_->SumaFacturado, 0.0);
    QCOMPARE(lista_->SumaPortesAlbaran, 0.0);
}

void TestFacturacion::comprobacionesAntesDelDialogo() {
    // No selection has been applied, so this call lacks both an agency and rows. Just the agency
    // message comes out, which fixes that check as the first of the two.
    QVERIFY(!lista_->PrepararFactura(false, 5, QDate(2024, 3, 15)));
    QCOMPARE(e_->mensajesNuevos(),
             QStringList{"Para confirmar la factura debe elegir una agencia"});
    // With an agency given, the empty list is what stops the call. Ticks are not the condition:
    // confirmarSinMarcadas gets past this step with rows listed and none ticked.
    QVERIFY(!lista_->PrepararFactura(true, 5, QDate(2024, 3, 15)));
    QCOMPARE(e_->mensajesNuevos(), QStringList{"No hay ningún registro seleccionado"});
    // Both refusals come before the invoice dataset is opened, so no TerminarFactura is needed
    // after them.
    QVERIFY(!e_->datos().tFacturacionOtros.active());
}

void TestFacturacion::confirmarFactura() {
    soloAgenciaCinco();
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->Criterios.UnaAgencia = true;
    lista_->Criterios.IdAgencia = 5;
    lista_->AplicarSeleccion();
    data::DataSet& l = lista_->RxFacturacion;
    // Each tick posts itself. The two returns in the same list stay unticked and must come out of
    // the confirmation untouched.
    for (int albaran : {1, 2, 4}) {
        QVERIFY(situar(exp(albaran)));
        l.edit();
        l.fieldByName("Facturar").setValue(1);
    }
    QVERIFY(situar(exp(2)));
    l.edit();
    // Differs from note 2's expected 20, to show that the typed amount is the one written back.
    l.fieldByName("Facturado").setValue(22.75);
    l.post();
    const int facturas = e_->valor("SELECT COUNT(*) FROM FACTURASTRANSPORTE").toInt();

    QVERIFY(lista_->PrepararFactura(true, 5, QDate(2024, 3, 15)));
    TvdIBDataSet& f = e_->datos().tFacturacionOtros;
    // Preparing has opened the dataset and left a new, unposted row that the dialog's fields then
    // fill. The total is already in it: 10 + 22.75 + 30 = 62.75.
    QCOMPARE(f.state(), data::State::Insert);
    QCOMPARE(f.fieldByName("TOTAL").asFloat(), 62.75);
    // what the user types in the dialog
    f.fieldByName("SERIE").setValue("B");
    f.fieldByName("NUMERO").setValue(1234);
    f.fieldByName("REFERENCIA").setValue("FT-B-1234");
    // The answer has to be queued before AceptarFactura asks its question; it is given as the
    // button's label, ampersand included.
    e_->mensajes().addAnswers({"&Sí"});
    QVERIFY(lista_->AceptarFactura());
    // Closing is a separate step after accepting, and the tests take it whether AceptarFactura
    // gave true or false.
    lista_->TerminarFactura();

    QCOMPARE(e_->valor("SELECT COUNT(*) FROM FACTURASTRANSPORTE").toInt(), facturas + 1);
    const QVariantList factura = e_->fila(
        "SELECT IDFACTURASTRANSPORTE, SERIE, NUMERO, FECHA, TOTAL, REFERENCIA, AGENCIA "
        "FROM FACTURASTRANSPORTE WHERE SERIE = 'B'");
    // Seven columns are asked for, so this stops the test before at() is used on a row that was
    // not found.
    QCOMPARE(factura.size(), 7);
    const int id = factura.at(0).toInt();
    QCOMPARE(factura.at(2).toInt(), 1234);
    QCOMPARE(factura.at(3).toDateTime().date(), QDate(2024, 3, 15));
    QCOMPARE(factura.at(4).toDouble(), 62.75);
    QCOMPARE(factura.at(5).toString(), QString("FT-B-1234"));
    QCOMPARE(factura.at(6).toInt(), 5);
    // exactly the ticked shipments, each with its own amount
    const std::pair<int, double> marcadas[] = {{1, 10}, {2, 22.75}, {4, 30}};
    // The loop shows that these three carry the invoice with their own amounts; the count of 3
    // after it shows that no other shipment does.
    for (const auto& [albaran, importe] : marcadas) {
        const QVariantList fila =
            e_->fila(QString("SELECT STATUSFACTURA, FACTURADO, FACTURA FROM ALBARANESVENTA_AUX "
                             "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(exp(albaran)));
        QCOMPARE(fila.at(0).toInt(), 1);
        QCOMPARE(fila.at(1).toDouble(), importe);
        QCOMPARE(fila.at(2).toInt(), id);
    }
    QCOMPARE(
        e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE FACTURA = %1").arg(id))
            .toInt(),
        3);
    // The returns are of the same agency and were in the same list, so this checks that the
    // confirmation goes by the tick and not by what is listed.
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE IS NOT "
                       "NULL AND STATUSFACTURA = 1")
                 .toInt(),
             0);
    // the list is empty until the next selection, with nothing left to invoice again
    QCOMPARE(l.recordCount(), 0);
    QVERIFY(lista_->vacio);
    QCOMPARE(lista_->SumaFacturado, 0.0);
    QVERIFY(!e_->datos().qFacturacion.active());
    QVERIFY(!f.active());
}

void TestFacturacion::confirmarRespondiendoNo() {
    soloAgenciaCinco();
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->AplicarSeleccion();
    lista_->MarcarTodos(true);
    const int facturas = e_->valor("SELECT COUNT(*) FROM FACTURASTRANSPORTE").toInt();
    QVERIFY(lista_->PrepararFactura(true, 5, QDate(2024, 3, 15)));
    e_->mensajes().addAnswers({"&No"});
    // Answering no is not a failure: the result is true, yet no invoice is stored. In
    // confirmarSinFecha the result is false, and the dialog stays open for a correction.
    QVERIFY(lista_->AceptarFactura());
    lista_->TerminarFactura();
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM FACTURASTRANSPORTE").toInt(), facturas);
    // The one invoiced shipment is note 8, which had its invoice from the start.
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE STATUSFACTURA = 1").toInt(),
             1);
    // the list stays as it was
    QCOMPARE(lista_->RxFacturacion.recordCount(), 5);
    QVERIFY(!e_->datos().tFacturacionOtros.active());
}

void TestFacturacion::confirmarSinFecha() {
    soloAgenciaCinco();
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->AplicarSeleccion();
    QVERIFY(lista_->PrepararFactura(true, 5, QDate(2024, 3, 15)));
    TvdIBDataSet& f = e_->datos().tFacturacionOtros;
    // PrepararFactura has put the given date in the row; clearing it stands for a user who empties
    // the field.
    f.fieldByName("FECHA").clear();
    // Takes the messages so far, so that the next call returns just what AceptarFactura raises.
    e_->mensajesNuevos();
    // the dialog stays open, its row still pending
    QVERIFY(!lista_->AceptarFactura());
    QCOMPARE(e_->mensajesNuevos(), QStringList{"Debe elegir una fecha para la factura"});
    QCOMPARE(f.state(), data::State::Insert);
    // Also ends an invoice that was not accepted: the dataset goes from insert state straight to
    // closed.
    lista_->TerminarFactura();
    QVERIFY(!f.active());
}

void TestFacturacion::confirmarSinMarcadas() {
    soloAgenciaCinco();
    lista_->Criterios.Modo = ModoFacturacionPendiente;
    lista_->AplicarSeleccion();
    // Five shipments are listed and none is ticked, and the call still succeeds. The confirmed
    // invoice is stored with total 0 and no shipment is linked to it, so the single invoiced one
    // is still note 8.
    QVERIFY(lista_->PrepararFactura(true, 5, QDate(2024, 3, 15)));
    e_->datos().tFacturacionOtros.fieldByName("SERIE").setValue("C");
    e_->mensajes().addAnswers({"&Sí"});
    QVERIFY(lista_->AceptarFactura());
    lista_->TerminarFactura();
    QCOMPARE(e_->valor("SELECT TOTAL FROM FACTURASTRANSPORTE WHERE SERIE = 'C'").toDouble(), 0.0);
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE STATUSFACTURA = 1").toInt(),
             1);
}

void TestFacturacion::listadoConDosAgencias() {
    soloAgenciaCinco();
    // note 4 goes to MRW (agency 4), whose code sorts first
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 4 "
                         "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(exp(4)));
    // Clearing their agency takes the returns out of the list, which leaves notes 1, 2, 4 and 8.
    e_->ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = NULL "
        "WHERE ID_CABRMACLIENTE IS NOT NULL");
    // With the same charges on every note, a total tells how many rows went into it: two rows give
    // 2,50 and 6,00, four give 5,00 and 12,00.
    e_->ejecutar("UPDATE ALBARANESVENTA SET PORTES = 1.25, COSTE_PORTES = 3");
    lista_->Criterios.Modo = ModoFacturacionTodo;
    lista_->AplicarSeleccion();
    QCOMPARE(lista_->RxFacturacionListado.recordCount(), 4);

    TDatos& d = e_->datos();
    d.AbrirqUsuario();
    d.AbrirqEmpresa();
    // The sort keys are the report's two group levels, the agency and the invoice within it, so
    // that the rows of a group lie together.
    lista_->RxFacturacionListado.sortOnFields("Agencia;Factura", true);
    report::Registry registro;
    // The registry takes pointers under the names given here, so both datasets are opened first
    // and have to outlive the layout.
    registro.add("qUsuario", &d.qUsuario);
    registro.add("qEmpresa", &d.qEmpresa);
    const report::Report r = lista_->TQuickReportFacturacion("01/03/2024", "31/03/2024");
    QCOMPARE(r.name, QString("Facturación del Transporte"));
    // The sums by group: agency 4 has note 4, with 30 invoiced and expected. Agency 5 has 10 + 20
    // = 30 pending, then invoice 77 with 25,50 against 40,00, which makes 55,50 and 70,00. The
    // general total adds both agencies: 85,50 and 100,00. Detail rows print three decimals and
    // totals two, so "30,000" and "30,00" are different texts to enOrden.
    const QStringList t =
        textos(report::layout(r, {&lista_->RxFacturacionListado, &registro, false}));
    // agency 4: one pending shipment; agency 5: two pending, then invoice A 77
    QVERIFY(enOrden(t, {"Facturación de Agencias de Transporte",
                        "Usuario:",
                        "Período de Facturación",
                        "01/03/2024",
                        "al",
                        "31/03/2024",
                        "MRW",
                        "Pendiente de Facturar",
                        "Fecha Envío",
                        "Nº Exp.",
                        "30,000",
                        "Totales",
                        "30,00",
                        "30,00",
                        "1,25",
                        "3,00",
                        "Total Agencia",
                        "30,00",
                        "30,00",
                        "PRO",
                        "TRANSPORTES PROPIOS",
                        "Pendiente de Facturar",
                        "Totales",
                        "30,00",
                        "30,00",
                        "2,50",
                        "6,00",
                        "Factura",
                        "A",
                        "77",
                        "29/02/2024",
                        "25,500",
                        "Totales",
                        "25,50",
                        "40,00",
                        "1,25",
                        "3,00",
                        "Total Agencia",
                        "55,50",
                        "70,00",
                        "3,75",
                        "9,00",
                        "Total General",
                        "85,50",
                        "100,00",
                        "5,00",
                        "12,00"}));
    // These two rows tie on both sort fields, so they are looked for without fixing which one
    // comes first.
    QVERIFY(t.contains("10,000"));
    QVERIFY(t.contains("20,000"));
    // the invoiced group reads no pending label
    const qsizetype factura = t.indexOf("77");
    QVERIFY(!t.mid(factura, 8).contains("Pendiente de Facturar"));
    // One label for each pending group, agency 4's and agency 5's, not one for each pending row,
    // of which there are three.
    QCOMPARE(t.count("Pendiente de Facturar"), 2);
}

// Names of 50 characters, tracking numbers of 24 and 35, a 4-letter series and 10-digit
// numbers: no two texts overlap, the titles, numbers and codes show whole, the names are cut at
// their column's edge.
void TestFacturacion::listadoSinSolapes() {
    soloAgenciaCinco();
    const QString Nombre = QStringLiteral("Distribuciones y Suministros Ferreteros del Sur SA");
    const QString Localidad = QStringLiteral("San Sebastián de los Reyes Polígono");
    const QStringList Trackings = {QStringLiteral("028100-008100-0000123456"),
                                   QStringLiteral("12345678901234567890123456789012345")};
    // Guards the literal: a shorter name might fit its column, and the cut would no longer be
    // tested.
    QCOMPARE(Nombre.size(), 50);
    // Shipments with an even key get the 24-character tracking number and those with an odd key
    // the 35-character one.
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_NOMBRE1 = '%1', "
                                "DESTINATARIO_POBLACION = '%2', TRACKLING = CASE WHEN MOD("
                                "IDALBARANESVENTA_AUX, 2) = 0 THEN '%3' ELSE '%4' END")
                     .arg(Nombre, Localidad, Trackings[0], Trackings[1]));
    e_->ejecutar("UPDATE SERIESDOCUMENTOS SET CODIGO = 'WWWW'");
    // Adding the key keeps the numbers distinct and ten digits long: key 1 gives 2147483001. A
    // 32-bit integer ends at 2147483647, and the pattern checked further down accepts keys below
    // 100.
    e_->ejecutar(
        "UPDATE ALBARANESVENTA SET NUMERO = 2147483000 + IDALBARANESVENTA, "
        "REFERENCIAALBARAN = 'PEDIDO-0123456789012', PORTES = 99999.99, COSTE_PORTES = 99999.99");
    lista_->Criterios.Modo = ModoFacturacionTodo;
    lista_->AplicarSeleccion();
    const int Filas = lista_->RxFacturacionListado.recordCount();
    QVERIFY(Filas >= 4);

    TDatos& d = e_->datos();
    d.AbrirqUsuario();
    d.AbrirqEmpresa();
    lista_->RxFacturacionListado.sortOnFields("Agencia;Factura", true);
    report::Registry registro;
    registro.add("qUsuario", &d.qUsuario);
    registro.add("qEmpresa", &d.qEmpresa);
    const report::Document Doc =
        report::layout(lista_->TQuickReportFacturacion("01/03/2024", "31/03/2024"),
                       {&lista_->RxFacturacionListado, &registro, false});
    // These texts may be wider than their column and be cut. Anything else on the page, tracking
    // numbers included, has to fit its rectangle whole.
    const QStringList Cortables = {Nombre, Localidad, "PEDIDO-0123456789012"};
    for (const report::Page& P : Doc.pages) {
        const QStringList Solapes = testsupport::TextosSolapados(P);
        QVERIFY2(Solapes.isEmpty(), qPrintable(Solapes.join(u'\n')));
        for (const report::Primitive& T : P.items)
            if (T.kind == report::Primitive::Kind::Text && !Cortables.contains(T.text))
                QVERIFY2(testsupport::TextoEntero(T),
                         qPrintable(QString("«%1» en %2 mm").arg(T.text).arg(T.rect.width())));
    }
    // as pdftotext reads the pages: each tracking number whole, the names cut, the titles apart
    const QString Texto = testsupport::TextoPdf(report::toPdf(Doc), true);
    // Each row prints one of the two numbers, so their counts together must equal the rows. A
    // number cut short or split over two lines would be missing from the count.
    QCOMPARE(int(Texto.count(Trackings[0])) + int(Texto.count(Trackings[1])), Filas);
    // The count does not tell which of the two was printed; this makes sure that the longer one,
    // the harder to fit, is among them.
    QVERIFY2(Texto.contains(Trackings[1]), qPrintable(Texto));
    // the names as far as their column's edge on the laid-out page, whichever face prints them
    int Cortados = 0;
    // `Cortados` counts the names on the first page that are wider than their rectangle. Had both
    // fitted, the cut would not have been exercised at all, so the test asks for at least one.
    for (const report::Primitive& T : Doc.pages[0].items)
        if (T.kind == report::Primitive::Kind::Text && (T.text == Nombre || T.text == Localidad)) {
            const QString Fallo = testsupport::FalloDeCorte(Texto, T);
            QVERIFY2(Fallo.isEmpty(), qPrintable(Fallo + "\n" + Texto));
            if (testsupport::AnchoTexto(T) > T.rect.width()) ++Cortados;
        }
    QVERIFY(Cortados > 0);
    // Series and number have to come out joined by the slash, with at most one space, as in
    // "WWWW/2147483001".
    QVERIFY2(Texto.contains(QRegularExpression("WWWW/ ?21474830\\d\\d")), qPrintable(Texto));
    // A title has to stand between spaces or line ends, so two titles run together fail.
    // MultilineOption lets ^ and $ match at each line of the page text, and escape keeps the dot
    // of "Nº Exp." literal.
    for (const char* Titulo : {"Fecha Envío", "Nº Exp.", "Documento", "Ref. Albarán", "Cliente",
                               "Destino", "Origen", "Tracking", "Bultos", "Kilos", "Previsto",
                               "Facturado", "Portes Alb.", "Coste Agrup."})
        QVERIFY2(Texto.contains(QRegularExpression(QStringLiteral("(^| )%1( |$)")
                                                       .arg(QRegularExpression::escape(
                                                           QString::fromUtf8(Titulo))),
                                                   QRegularExpression::MultilineOption)),
                 qPrintable(QString::fromUtf8(Titulo) + "\n" + Texto));
    d.qUsuario.close();
    d.qEmpresa.close();
}

// The class with Q_OBJECT is declared in this source file, so its generated meta-object code has
// to be included here, after the class.
QTEST_MAIN(TestFacturacion)
#include "tst_facturacion.moc"
