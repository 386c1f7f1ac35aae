// Grouping one client's shipments into one priced shipment, and taking documents out of a
// shipment again, on the sample notes 1 and 2 (20 and 10 kg, shipments S1 and S2).
#include "shell/TDatos.h"
#include "shipments/listaexpediciones.h"
#include "support/entornoexpediciones.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Runs the grouping and ungrouping of shipments through the data module on a fresh test
// environment, then reads the tables back with SQL. Grouping goes in two steps: the ticked
// candidate rows are first worked out into a table of groups and the lists in `pares_`, and only
// the confirmation writes the result to shipments, notes and returns. Ungrouping mirrors this with
// its own preparation, calculation and confirmation. The order matters, since the ticks go on rows
// that the preparation has copied from the listing. Deleting a shipment by its id text is tested
// apart.
const QString kAvisoNoConcuerdan = QStringLiteral(
    "\r\nPuede ser debido a varias causas:\r\n\r\n"
    " 1) Ha seleccionado envíos de distintos clientes. \r\n\r\n"
    " 2) Ha seleccionado envíos de distintas agencias. \r\n\r\n"
    " 3) Ha seleccionado envíos del mismo cliente\r\n"
    "    pero de distintas direcciones de envío.\r\n\r\n"
    " 4) Ha seleccionado envíos tarifados por PESO y PALETS\r\n"
    "    (no se pueden mezclar)\r\n\r\n"
    "Revise los envíos seleccionados.");

}  // namespace

class TestAgrupacion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void agruparDosAlbaranes();
    void agruparConPortesPagados();
    void clavesQueNoConcuerdan_data();
    void clavesQueNoConcuerdan();
    void cerrarSinConfirmarNoEscribe();
    void filasSinBultosYGrupoDeUna();
    void expedicionAbsorbidaConVariosAlbaranes();
    void expedicionAbsorbidaConUnaDevolucion();
    void pesosPequenosCuentanUnKilo();
    void absorbidasSalenDeLaTabla_data();
    void absorbidasSalenDeLaTabla();

    void desagruparUnAlbaran();
    void desagruparTodos();
    void desagruparDevolucionNoMueveElAlbaran();
    void borrarExpedicionPorSuTexto_data();
    void borrarExpedicionPorSuTexto();

private:
    // Lists the pending shipments of client 1 and copies them to the grouping candidates,
    // every candidate unticked.
    void candidatos();
    // Ticks the candidate rows of these shipments; `cambio` may alter each ticked row.
    void marcar(const QList<int>& expediciones,
                const std::function<void(data::DataSet&)>& cambio = {});
    void agruparYConfirmar();
    QString estado();

    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    std::unique_ptr<TListaExpediciones> lista_;
    // Two parallel lists filled by the grouping and needed by the confirmation: notes 1 and 2
    // joined in S1 give "1", "2" in ListaAlb and S1's id twice in ListaAlb_Aux.
    TDatos::ParesAgrupacion pares_;
    int s1_ = 0;
    int s2_ = 0;
};

// Qt Test calls this before each test function and each data row, so a test may rewrite or delete
// sample rows without disturbing the next.
void TestAgrupacion::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    lista_ = std::make_unique<TListaExpediciones>(e_->datos());
    // The test object outlives a single test, so pairs left by the previous one would otherwise
    // reach the next confirmation.
    pares_ = {};
    s1_ = e_->expedicionDeAlbaran(1);
    s2_ = e_->expedicionDeAlbaran(2);
}

void TestAgrupacion::cleanup() {
    lista_.reset();
    e_.reset();
}

void TestAgrupacion::candidatos() {
    lista_->Criterios.IdCliente = 1;
    lista_->AplicarSeleccion();
    lista_->PrepararAgrupacion();
    e_->datos().MarcarTodasAgrupadas(false);
}

// Only adds ticks, so calls accumulate: a test can tick S1 as it stands and then S2 with an
// altered field.
void TestAgrupacion::marcar(const QList<int>& expediciones,
                            const std::function<void(data::DataSet&)>& cambio) {
    data::DataSet& a = e_->datos().RxExpedicionesAgrupadas;
    for (a.first(); !a.eof(); a.next()) {
        if (!expediciones.contains(a.fieldByName("IdAlbaranesVenta_Aux").asInteger())) continue;
        a.edit();
        a.fieldByName("Seleccionar").setValue(1);
        // Runs inside the same edit as the tick, so both are posted together and the change stays
        // in the candidate table, not in the database.
        if (cambio) cambio(a);
        a.post();
    }
}

void TestAgrupacion::agruparYConfirmar() {
    e_->datos().Agrupar_Expediciones_Seleccionadas(pares_);
    e_->datos().ConfirmarAgrupaciones(pares_);
    e_->confirmarPrograma();
}

// Text snapshot of the three tables a confirmed grouping changes. Sorting by key makes two
// snapshots equal when their rows are equal.
QString TestAgrupacion::estado() {
    return (e_->filas("SELECT * FROM ALBARANESVENTA_AUX ORDER BY IDALBARANESVENTA_AUX") +
            e_->filas("SELECT IDALBARANESVENTA, ALBARANVENTA_AUX, PORTES, COSTE_PORTES "
                      "FROM ALBARANESVENTA ORDER BY 1") +
            e_->filas("SELECT IDAGENCIASTRANSPORTE, TRACKING FROM AGENCIASTRANSPORTE ORDER BY 1"))
        .join('\n');
}

// S1 survives as the group's shipment and S2 disappears, with both notes linked to S1. The totals
// are sums: 2 + 1 packages, 20 + 10 kg and 1 + 1 pallets, priced at 16 for the 30 kg.
void TestAgrupacion::agruparDosAlbaranes() {
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    QCOMPARE(e_->filas("SELECT IDALBARANESVENTA, ALBARANVENTA_AUX FROM ALBARANESVENTA "
                       "WHERE IDALBARANESVENTA IN (1, 2) ORDER BY 1"),
             (QStringList{QString("1|%1").arg(s1_), QString("2|%1").arg(s1_)}));
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s2_)).toInt(),
             0);
    QCOMPARE(e_->fila(QString("SELECT BULTOS, PESO, NUMERO_PALETS, ES_REAGRUPADO, "
                              "AGENCIATRANSPORTE, CLIENTE, NOMBREZONATRANSPORTE, "
                              "CPDESTINO_TRANSPORTE, LOCALIDAD_DESTINO_TRANSPORTE, TRACKLING, "
                              "PREVISTO FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                          .arg(s1_)),
             (QVariantList{3.0, 30.0, 2.0, 1, 5, 1, QString("PENINSULA"), QString("28008"),
                           QString("MADRID"), QString("700001"), 16.0}));
    QCOMPARE(e_->valor("SELECT CAST(TRACKING AS INTEGER) FROM AGENCIASTRANSPORTE "
                       "WHERE IDAGENCIASTRANSPORTE = 5").toInt(),
             700001);
    // the spread replaced the cost plus percentage the group's note got first
    QCOMPARE(e_->fila("SELECT COSTE_PORTES, PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"),
             (QVariantList{20.0 * 16 / 30, 20.0 * 16 / 30}));
    // The 16 is shared by weight: note 1 with 20 of the 30 kg gets about 10.67 and note 2 with 10
    // kg about 5.33, which together make 16 again.
    QCOMPARE(e_->fila("SELECT COSTE_PORTES, PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 2"),
             (QVariantList{10.0 * 16 / 30, 10.0 * 16 / 30}));
    QVERIFY(!e_->datos().RxExpedicionesAgrupadas_Aux.active());
}

// With carriage prepaid on both shipments, only the cost is spread by weight. The PORTES of the
// notes are treated apart: note 1 keeps its old figure and note 2 gets 17.6, not the 5.33 of the
// spread.
void TestAgrupacion::agruparConPortesPagados() {
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET PORTESPAGADOSSN = 1 WHERE "
                         "IDALBARANESVENTA_AUX IN (%1, %2)").arg(s1_).arg(s2_));
    const QVariant portes1 =
        e_->valor("SELECT PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1");
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    // The literal is 17.6 stored in single precision and widened to double. A plain 17.6 differs
    // by about 4e-7, more than QCOMPARE tolerates for doubles.
    QCOMPARE(e_->valor("SELECT PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 2").toDouble(),
             17.600000381469727);
    QCOMPARE(e_->valor("SELECT PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"), portes1);
    QCOMPARE(e_->valor("SELECT COSTE_PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1")
                 .toDouble(),
             20.0 * 16 / 30);
    QCOMPARE(e_->valor("SELECT COSTE_PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 2")
                 .toDouble(),
             10.0 * 16 / 30);
}

// Each row alters a single grouping key of S2, so the refusal can come from that key alone. The
// address with one more blank shows that the texts are compared exactly, without trimming.
void TestAgrupacion::clavesQueNoConcuerdan_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QVariant>("valor");
    QTest::newRow("cliente") << "Cliente" << QVariant(2);
    QTest::newRow("dirección con un blanco más") << "Direccion" << QVariant("Calle de la Princesa 25 ");
    QTest::newRow("palets") << "Palets_SN" << QVariant(1);
    QTest::newRow("agencia") << "CodigoAgencia" << QVariant("SEU");
}

// One mismatch refuses the whole grouping: one notice, no group row, no pairs and no candidate
// marked as grouped.
void TestAgrupacion::clavesQueNoConcuerdan() {
    QFETCH(QString, campo);
    QFETCH(QVariant, valor);
    candidatos();
    marcar({s1_});
    marcar({s2_}, [&](data::DataSet& a) { a.fieldByName(campo).setValue(valor); });
    e_->mensajesNuevos();
    e_->datos().Agrupar_Expediciones_Seleccionadas(pares_);
    QCOMPARE(e_->mensajesNuevos(), QStringList{kAvisoNoConcuerdan});
    QCOMPARE(e_->mensajes().recorded().last().caption, QString("AVISO: Los datos no concuerdan"));
    QVERIFY(e_->datos().RxExpedicionesAgrupadas_Aux.isEmpty());
    QVERIFY(pares_.ListaAlb.isEmpty());
    data::DataSet& a = e_->datos().RxExpedicionesAgrupadas;
    for (a.first(); !a.eof(); a.next()) QCOMPARE(a.fieldByName("Agrupado").asInteger(), 0);
}

// Shows that the calculation stays out of the database: the group exists and its pairs are ready,
// yet closing both tables without confirming leaves the stored rows as they were.
void TestAgrupacion::cerrarSinConfirmarNoEscribe() {
    const QString antes = estado();
    candidatos();
    marcar({s1_, s2_});
    e_->datos().Agrupar_Expediciones_Seleccionadas(pares_);
    QCOMPARE(e_->datos().RxExpedicionesAgrupadas_Aux.recordCount(), 1);
    QCOMPARE(pares_.ListaAlb, (QStringList{"1", "2"}));
    QCOMPARE(pares_.ListaAlb_Aux, (QStringList{QString::number(s1_), QString::number(s1_)}));
    // "Cerrar" closes both tables
    e_->datos().RxExpedicionesAgrupadas.close();
    e_->datos().RxExpedicionesAgrupadas_Aux.close();
    e_->confirmarPrograma();
    QCOMPARE(estado(), antes);
}

// A ticked row without packages is left out, which leaves S1 as a group of one. That is still
// handled as a group: it is flagged as regrouped, priced at 12 for its 20 kg and given a tracking
// number.
void TestAgrupacion::filasSinBultosYGrupoDeUna() {
    candidatos();
    marcar({s1_});
    // The zero goes to the candidate row alone, which is why the stored shipment is later expected
    // to have its 1 package.
    marcar({s2_}, [](data::DataSet& a) { a.fieldByName("Bultos").setValue(0.0); });
    agruparYConfirmar();
    QCOMPARE(e_->valor("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 2")
                 .toInt(),
             s2_);
    QCOMPARE(e_->fila(QString("SELECT BULTOS, PESO, ES_REAGRUPADO, PREVISTO, TRACKLING FROM "
                              "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(s1_)),
             (QVariantList{2.0, 20.0, 1, 12.0, QString("700001")}));
    QCOMPARE(e_->fila(QString("SELECT BULTOS, COALESCE(ES_REAGRUPADO, 0) FROM ALBARANESVENTA_AUX WHERE "
                              "IDALBARANESVENTA_AUX = %1").arg(s2_)),
             (QVariantList{1.0, 0}));
}

// All the notes of an absorbed shipment must follow it into S1, also note 4, which has no
// candidate row of its own. Moving only note 2 would leave note 4 linked to a deleted row.
void TestAgrupacion::expedicionAbsorbidaConVariosAlbaranes() {
    // S2 already holds note 4 besides note 2
    e_->ejecutar(QString("UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = %1 WHERE "
                         "IDALBARANESVENTA = 4").arg(s2_));
    const int s4 = e_->expedicionDeAlbaran(4);
    e_->ejecutar(QString("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(s4));
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    QCOMPARE(e_->filas("SELECT IDALBARANESVENTA, ALBARANVENTA_AUX FROM ALBARANESVENTA "
                       "WHERE IDALBARANESVENTA IN (1, 2, 4) ORDER BY 1"),
             (QStringList{QString("1|%1").arg(s1_), QString("2|%1").arg(s1_),
                          QString("4|%1").arg(s1_)}));
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s2_)).toInt(),
             0);
}

// Returns link to a shipment from their own table, so absorbing S2 has to relink them there too.
// Otherwise return 2 would point at a row that is gone.
void TestAgrupacion::expedicionAbsorbidaConUnaDevolucion() {
    // S2 also carries return 2, grouped into it earlier
    e_->ejecutar(QString("UPDATE CABECERARMACLIENTES SET ALBARANVENTA_AUX = %1 WHERE IDCABRMA = 2")
                     .arg(s2_));
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s2_)).toInt(),
             0);
    QCOMPARE(e_->valor("SELECT ALBARANVENTA_AUX FROM CABECERARMACLIENTES WHERE IDCABRMA = 2")
                 .toInt(),
             s1_);
}

// The kilo minimum applies to each shipment before adding: 0.4 and 0.4 count as 1 + 1 = 2 kg.
// Raising the sum, 0.8, would give just 1 kg.
void TestAgrupacion::pesosPequenosCuentanUnKilo() {
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET PESO = 0.4 WHERE IDALBARANESVENTA_AUX "
                         "IN (%1, %2)").arg(s1_).arg(s2_));
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    QCOMPARE(e_->fila(QString("SELECT PESO, PREVISTO FROM ALBARANESVENTA_AUX WHERE "
                              "IDALBARANESVENTA_AUX = %1").arg(s1_)),
             (QVariantList{2.0, 5.0}));
}

// `quitadas` is `marcadas` without its first position. The confirmation removes rows while it
// walks the table, so the cases put the absorbed rows next to each other, single, last and apart,
// where a walk could skip a neighbour.
void TestAgrupacion::absorbidasSalenDeLaTabla_data() {
    // positions in the candidate table, -1 the last one; the first ticked row is the group's
    QTest::addColumn<QList<int>>("marcadas");
    QTest::addColumn<QList<int>>("quitadas");
    QTest::newRow("al principio") << QList<int>{0, 1, 2} << QList<int>{1, 2};
    QTest::newRow("en medio") << QList<int>{2, 3} << QList<int>{3};
    QTest::newRow("al final") << QList<int>{1, -1} << QList<int>{-1};
    QTest::newRow("separadas") << QList<int>{0, 2, -1} << QList<int>{2, -1};
}

// Checks that the confirmation takes exactly the absorbed rows out of the candidate table and the
// database, and leaves the other candidates unchanged and in order.
void TestAgrupacion::absorbidasSalenDeLaTabla() {
    QFETCH(QList<int>, marcadas);
    QFETCH(QList<int>, quitadas);
    candidatos();
    data::DataSet& a = e_->datos().RxExpedicionesAgrupadas;
    QList<int> ids;
    for (a.first(); !a.eof(); a.next()) ids << a.fieldByName("IdAlbaranesVenta_Aux").asInteger();
    // Four rows are needed for position 3 to exist and for -1 to differ from position 2 in the
    // last case.
    QVERIFY(ids.size() >= 4);
    const auto id = [&](int posicion) {
        return ids.at(posicion < 0 ? ids.size() + posicion : posicion);
    };
    QList<int> grupo, fuera;
    QStringList textosFuera;
    for (int p : marcadas) grupo << id(p);
    for (int p : quitadas) {
        fuera << id(p);
        textosFuera << QString::number(id(p));
    }
    // one client, address, agency and kind of pricing for the whole group
    marcar(grupo, [](data::DataSet& t) {
        t.fieldByName("Direccion").setValue("Calle de la Princesa 25");
        t.fieldByName("CodigoAgencia").setValue("TP");
        t.fieldByName("Palets_SN").setValue(0);
    });
    e_->datos().Agrupar_Expediciones_Seleccionadas(pares_);
    // Gives each row's columns as text, in table order. It leaves the cursor past the last row,
    // which matters to the checks around the confirmation.
    const auto filas = [&] {
        QStringList out;
        for (a.first(); !a.eof(); a.next()) {
            QStringList valores;
            for (int i = 0; i < a.fieldCount(); ++i) valores << a.field(i)->asString();
            out << valores.join('|');
        }
        return out;
    };
    QStringList quedan;
    // Taken after the grouping and before the confirmation, so that marks the grouping sets on the
    // rows do not show up as differences.
    const QStringList antes = filas();
    for (int i = 0; i < ids.size(); ++i)
        if (!fuera.contains(ids.at(i))) quedan << antes.at(i);
    // filas() left the cursor at the end; starting from the first row means that the later end
    // position comes from the confirmation's own walk.
    a.first();
    e_->datos().ConfirmarAgrupaciones(pares_);
    e_->confirmarPrograma();
    // the walk ended past the last row, as it always did
    QVERIFY(a.eof());
    QCOMPARE(a.recNo(), quedan.size());
    QCOMPARE(filas(), quedan);
    for (int s : ids)
        QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                                   "IDALBARANESVENTA_AUX = %1")
                               .arg(s))
                     .toInt(),
                 fuera.contains(s) ? 0 : 1);
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA WHERE ALBARANVENTA_AUX IN "
                               "(%1)")
                           .arg(textosFuera.join(',')))
                 .toInt(),
             0);
}

// Note 2 leaves the group for a new shipment of its own, with its 1 package and 10 kg but no
// tracking number and no price yet. S1 keeps its number and its 16 although it now weighs 20 kg,
// so note 1 bears all of it: 20 * 16 / 20 = 16.
void TestAgrupacion::desagruparUnAlbaran() {
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    lista_->AplicarSeleccion();
    lista_->PrepararDesagrupacion(s1_);
    TDatos& d = e_->datos();
    data::DataSet& a = d.RxExpedicionesAgrupadas;
    QCOMPARE(a.recordCount(), 2);
    for (a.first(); !a.eof(); a.next()) {
        a.edit();
        // Written for both rows, not just for note 2, because the rows arrive ticked:
        // desagruparTodos() takes everything out without ticking anything.
        a.fieldByName("Seleccionar").setValue(a.fieldByName("AlbaranVenta").asInteger() == 2 ? 1 : 0);
        a.post();
    }
    d.Desagrupar_Expediciones_Seleccionadas();
    QCOMPARE(d.RxExpedicionesDesagrupadas.recordCount(), 1);
    d.ConfirmarDesagrupacion();
    e_->confirmarPrograma();
    const int nueva = e_->expedicionDeAlbaran(2);
    QVERIFY(nueva != s1_ && nueva != 0);
    QCOMPARE(e_->valor("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 2")
                 .toInt(),
             nueva);
    QCOMPARE(e_->fila(QString("SELECT BULTOS, PESO, TRACKLING, NUMERO_PALETS, CLIENTE, "
                              "AGENCIATRANSPORTE, PREVISTO FROM ALBARANESVENTA_AUX WHERE "
                              "IDALBARANESVENTA_AUX = %1").arg(nueva)),
             (QVariantList{1.0, 10.0, QString(""), 1.0, 1, 5, QVariant()}));
    QCOMPARE(e_->fila(QString("SELECT BULTOS, PESO, NUMERO_PALETS, PREVISTO, TRACKLING FROM "
                              "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(s1_)),
             (QVariantList{2.0, 20.0, 1.0, 16.0, QString("700001")}));
    QCOMPARE(e_->fila("SELECT COSTE_PORTES, PORTES FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"),
             (QVariantList{16.0, 16.0}));
}

// When no document stays, S1 itself is deleted and both notes get new shipments; note 1 does not
// inherit the old one.
void TestAgrupacion::desagruparTodos() {
    candidatos();
    marcar({s1_, s2_});
    agruparYConfirmar();
    lista_->AplicarSeleccion();
    lista_->PrepararDesagrupacion(s1_);
    TDatos& d = e_->datos();
    d.Desagrupar_Expediciones_Seleccionadas();
    QCOMPARE(d.RxExpedicionesDesagrupadas.recordCount(), 2);
    d.ConfirmarDesagrupacion();
    e_->confirmarPrograma();
    const int n1 = e_->expedicionDeAlbaran(1);
    const int n2 = e_->expedicionDeAlbaran(2);
    QVERIFY(n1 != n2 && n1 != s1_ && n2 != s1_);
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s1_)).toInt(),
             0);
    QCOMPARE(e_->valor(QString("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE "
                               "IDALBARANESVENTA = 1")).toInt(),
             n1);
}

// Note and return share the id 1, so the id alone does not tell them apart. Taking out the return
// must move the link in CABECERARMACLIENTES and leave the note in S1.
void TestAgrupacion::desagruparDevolucionNoMueveElAlbaran() {
    // return 1 (id 1, as note 1) shares S1 with note 1
    e_->ejecutar(QString("UPDATE CABECERARMACLIENTES SET ALBARANVENTA_AUX = %1 WHERE IDCABRMA = 1")
                     .arg(s1_));
    lista_->AplicarSeleccion();
    lista_->PrepararDesagrupacion(s1_);
    TDatos& d = e_->datos();
    data::DataSet& a = d.RxExpedicionesAgrupadas;
    QCOMPARE(a.recordCount(), 2);
    // the return's weight is its own, not that of the note with the same id
    const double pesoDevolucion =
        e_->valor("SELECT PARPESORMACLIENTE FROM PRRMACLIENTEPESOALBARAN_AUX(1, 1)").toDouble();
    // Guards the test itself: with equal weights the check below could not tell the return's
    // weight from the note's.
    QVERIFY(pesoDevolucion != 20.0);
    for (a.first(); !a.eof(); a.next()) {
        QCOMPARE(a.fieldByName("Peso").asFloat(),
                 a.fieldByName("Es_RMA").asInteger() != 0 ? pesoDevolucion : 20.0);
        a.edit();
        a.fieldByName("Seleccionar").setValue(a.fieldByName("Es_RMA").asInteger());
        a.post();
    }
    d.Desagrupar_Expediciones_Seleccionadas();
    d.ConfirmarDesagrupacion();
    e_->confirmarPrograma();
    QCOMPARE(e_->valor("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1")
                 .toInt(),
             s1_);
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 1"))
                 .toInt(),
             1);
    const int nueva =
        e_->valor("SELECT ALBARANVENTA_AUX FROM CABECERARMACLIENTES WHERE IDCABRMA = 1").toInt();
    QVERIFY(nueva != s1_);
    QCOMPARE(e_->valor(QString("SELECT ID_CABRMACLIENTE FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(nueva)).toInt(),
             1);
}

// Blanks around the number and leading zeros still name the shipment. A text with anything else in
// it has to be refused, not merged into the condition of the delete.
void TestAgrupacion::borrarExpedicionPorSuTexto_data() {
    QTest::addColumn<QString>("texto");  // %1 is shipment S2's id
    QTest::addColumn<bool>("borra");
    QTest::newRow("tal cual") << "%1" << true;
    QTest::newRow("con espacios") << " %1 " << true;
    QTest::newRow("ceros delante") << "00%1" << true;
    QTest::newRow("con comilla") << "%1'" << false;
    QTest::newRow("con otra condición") << "%1) OR (1 = 1" << false;
}

void TestAgrupacion::borrarExpedicionPorSuTexto() {
    QFETCH(QString, texto);
    QFETCH(bool, borra);
    const int antes = e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt();
    bool rechazado = false;
    try {
        e_->datos().BorrarAlbAux(texto.arg(s2_));
    } catch (const std::invalid_argument&) {
        rechazado = true;
    }
    e_->confirmarPrograma();
    // The refusal must come as std::invalid_argument, exactly in the cases that delete nothing.
    QCOMPARE(rechazado, !borra);
    // only S2 goes, and only when the text is its id
    QCOMPARE(e_->valor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s2_)).toInt(),
             borra ? 0 : 1);
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt(), antes - (borra ? 1 : 0));
}

QTEST_MAIN(TestAgrupacion)
#include "tst_agrupacion.moc"
