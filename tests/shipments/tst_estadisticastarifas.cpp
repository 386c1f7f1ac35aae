// The statistics of the tariff indexes after the zones window's changes: each commit that adds
// or removes destinations or bands computes them again, once, on the program's connection
// (the engine's catalog read through a second attachment shows it); a user whose rights do not
// allow it saves the same, without a message, and the statistics stay as they were.
#include "fixtures/hostdatabase.h"
#include "platform/db/catalog.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/rutinasdatos.h"
#include "support/esquema.h"

#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;

namespace {

// The user of the test without rights. initTestCase grants it access to the tables, procedures and
// generators, but not their ownership.
const QString kEmpleado = QStringLiteral("EMPLEADO");

}  // namespace

// Each test builds a zone of its own, opens the program's data module on a separate connection,
// and makes the stored statistics stale with filler rows. It then performs one operation and
// compares the catalog before and after it, together with the module's refresh counter and the
// number of messages shown.
class TestEstadisticasTarifas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test pairs this slot with the one of the same name without _data and runs that one once
    // per row.
    void cadaConfirmacionUnaVez_data();
    void cadaConfirmacionUnaVez();
    void sinPermisoSeGuardaEnSilencio();

private:
    void ejecutar(const QString& sql);
    QVariant valor(const QString& sql);
    // "index=statistics" of every index of the table, as the catalog holds them now.
    QStringList estadisticas(const QString& tabla);
    // Rows of the table that leave its statistics behind: added by the test's connection.
    void relleno(const QString& tabla);
    // A zone of agency 5 from the origin 28021, coded `prefijo` and a number.
    int nuevaZona(const QString& prefijo);
    // The program's data module on a connection of `usuario`, the zone selected.
    void abrirPrograma(const QString& usuario, int zona);
    void cerrarPrograma();

    // Members are destroyed in reverse order, so the data module goes before its transaction, the
    // transaction before its connection, and the message service last.
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<db::Database> programa_;
    std::unique_ptr<db::Transaction> transaccion_;
    std::unique_ptr<TDatos> datos_;
    // The fixture's own zone of agency 5, used as the source when bands are copied.
    int zonaZ1_ = 0;
    // Next free key for filler rows. relleno takes 300 at a time: 900000 to 900299, then 900300 to
    // 900599, so calls do not collide.
    int siguiente_ = 900000;
    int zonas_ = 0;
};

// Runs in a transaction of its own and commits, so the program's connection can see the result.
void TestEstadisticasTarifas::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, sql);
    t.commit();
}

// Commits although it returns a value, because nuevaZona passes an INSERT with RETURNING through
// it and that row has to stay.
QVariant TestEstadisticasTarifas::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariant v = testsupport::Valor(t, sql);
    t.commit();
    return v;
}

// A new transaction per call gives the current catalog values. The order by index name lets two
// lists be compared directly, and TRIM drops the padding of the catalog's name column.
QStringList TestEstadisticasTarifas::estadisticas(const QString& tabla) {
    db::Transaction t(host_->database(), db::TransactionOptions::sharedHost());
    const QStringList v = testsupport::Filas(
        t, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) || '=' || CAST(RDB$STATISTICS AS "
                          "DOUBLE PRECISION) FROM RDB$INDICES WHERE RDB$RELATION_NAME = '%1' "
                          "ORDER BY RDB$INDEX_NAME")
               .arg(tabla));
    t.commit();
    return v;
}

// Firebird does not recompute index statistics when rows are inserted, so 300 new rows leave the
// stored figures out of date. The rows hang from a new zone and leave the destinations and bands
// of the zone under test alone; re-dispatch bands belong to the agency instead and go to agency 5.
void TestEstadisticasTarifas::relleno(const QString& tabla) {
    const int zona = nuevaZona(QStringLiteral("R"));
    const int desde = siguiente_;
    // Moved on before the block runs, so siguiente_ serves as its exclusive upper limit.
    siguiente_ += 300;
    // The key doubles as postal code or weight, which keeps the filler rows distinct: key 900000
    // gives postal code '900000' or weight 900000.
    const QString fila =
        tabla == u"DESTINOS"
            ? QStringLiteral("INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, REEXPEDICION, "
                             "CODIGOPAIS) VALUES (:I, %1, LPAD(:I, 6, '0'), 0, 'ES')")
        : tabla == u"TARIFAS_AGENCIAS"
            ? QStringLiteral("INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, "
                             "PRECIO, PALETS) VALUES (:I, %1, :I, 1, 0)")
            : QStringLiteral("INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, "
                             "PESO, PRECIO, PALETS) VALUES (:I, %1, :I, 1, 0)");
    // The inner arg fills the zone or agency into the row's INSERT first; the finished statement
    // then takes the place of %3 in the loop.
    ejecutar(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO "
                            "BEGIN %3; I = I + 1; END END")
                 .arg(desde)
                 .arg(siguiente_)
                 .arg(fila.arg(tabla == u"TARIFAS_REEXPEDICION" ? 5 : zona)));
}

// One counter serves all prefixes, padded to three digits: the seventh zone, asked for with Z, is
// Z007. The code is also used as the zone's name, and the new key is returned.
int TestEstadisticasTarifas::nuevaZona(const QString& prefijo) {
    const QString codigo = prefijo + QStringLiteral("%1").arg(++zonas_, 3, 10, QLatin1Char('0'));
    return valor(QStringLiteral("INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, "
                                "CPOSTAL, LOCALIDAD, PRECIOKG, GRUPOEMPRESAS) VALUES (5, '%1', "
                                "'%1', '28021', 'MADRID', 0, 1) RETURNING IDZONAS")
                     .arg(codigo))
        .toInt();
}

// Follows the order the module needs: connection, transaction, Enlazar, and then the queries.
// Since this connection is not the host's, what the test reads back through the host has been
// committed.
void TestEstadisticasTarifas::abrirPrograma(const QString& usuario, int zona) {
    programa_ = std::make_unique<db::Database>();
    programa_->attach(host_->path(), usuario, fixtures::kPassword);
    transaccion_ =
        std::make_unique<db::Transaction>(*programa_, db::TransactionOptions::sharedHost());
    datos_ = std::make_unique<TDatos>();
    datos_->Enlazar(*programa_, *transaccion_);
    TDatos& d = *datos_;
    AbrirConsultaAgencia(5, QStringLiteral("28021"), &d.tZonas);
    AbrirConsultaAgencia(5, QStringLiteral("28021"), &d.tReexpediciones);
    // The zone under test becomes the current row of tZonas, which is the one the zone removal
    // deletes.
    QVERIFY(LocalizarRegistro(&d.tZonas, QStringLiteral("IDZONAS"), zona));
    AbrirConsultaZona(zona, &d.tDestinos);
    AbrirTarifasZona(zona, &d.tTarifasPrecios, 0);
}

// Releases in the reverse order of opening: the module with its datasets, the transaction, the
// connection. It may be called with nothing open, as cleanupTestCase does after a test that has
// already closed.
void TestEstadisticasTarifas::cerrarPrograma() {
    datos_.reset();
    if (transaccion_ && transaccion_->active()) transaccion_->commit();
    transaccion_.reset();
    programa_.reset();
}

// Prepares what the tests share: one database host, the message service that records what is
// shown, and the clerk's grants. The grants are run as dynamic statements because Firebird's
// procedural SQL does not take GRANT directly.
void TestEstadisticasTarifas::initTestCase() {
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    mensajes_->setEcho(true);
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    // Read before nuevaZona adds more zones to agency 5, while the query can only find the
    // fixture's.
    zonaZ1_ = valor("SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE AGENCIA = 5").toInt();
    // a clerk who may read and write every table and run every procedure, as the office's
    // users do, but is no owner of the tables
    ejecutar(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN "
                 "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                 "EXECUTE STATEMENT 'GRANT ALL ON ' || N || ' TO %1'; "
                 "FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                 "EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE ' || N || ' TO %1'; "
                 "FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO "
                 "EXECUTE STATEMENT 'GRANT USAGE ON GENERATOR ' || N || ' TO %1'; END")
                 .arg(kEmpleado));
}

// A failed check leaves a test before its own cerrarPrograma, so the program's side is closed here
// again before the host is dropped.
void TestEstadisticasTarifas::cleanupTestCase() {
    cerrarPrograma();
    host_.reset();
    ui::setMessages(nullptr);
}

// Each row names the operation, the table whose indexes are watched, and the number of refreshes
// expected.
void TestEstadisticasTarifas::cadaConfirmacionUnaVez_data() {
    QTest::addColumn<QString>("operacion");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<int>("refrescos");
    QTest::newRow("destination added") << "alta destino" << "DESTINOS" << 1;
    // Each post commits by itself, so two additions mean two refreshes.
    QTest::newRow("two destinations added") << "dos destinos" << "DESTINOS" << 2;
    QTest::newRow("destination removed") << "baja destino" << "DESTINOS" << 1;
    // An edit neither adds nor removes a row, so no refresh is expected and the stored figures
    // must stay stale.
    QTest::newRow("destination edited") << "cambio destino" << "DESTINOS" << 0;
    QTest::newRow("band added") << "alta tramo" << "TARIFAS_AGENCIAS" << 1;
    QTest::newRow("band removed") << "baja tramo" << "TARIFAS_AGENCIAS" << 1;
    QTest::newRow("re-dispatch band added")
        << "alta reexpedicion" << "TARIFAS_REEXPEDICION" << 1;
    // The copy counts as a single change, with one refresh for the whole of it.
    QTest::newRow("bands copied") << "duplicar" << "TARIFAS_AGENCIAS" << 1;
    // The zone is watched through DESTINOS, because removing it takes its destination along.
    QTest::newRow("zone removed") << "baja zona" << "DESTINOS" << 1;
}

// Measures one operation against a baseline taken just before it. The order matters: seed, open
// the program, add filler, read the baseline, operate, and only then refresh by hand for
// comparison.
void TestEstadisticasTarifas::cadaConfirmacionUnaVez() {
    QFETCH(QString, operacion);
    QFETCH(QString, tabla);
    QFETCH(int, refrescos);
    const int zona = nuevaZona(QStringLiteral("Z"));
    // The zone starts with one destination and one band, so the edit and the removals have a row
    // to work on. Both are committed before the program opens its queries.
    ejecutar(QStringLiteral("INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, REEXPEDICION, "
                            "CODIGOPAIS) VALUES (GEN_ID(GENIDDESTINOS, 1), %1, '15001', 0, 'ES')")
                 .arg(zona));
    ejecutar(QStringLiteral("INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, "
                            "PRECIO, PALETS) VALUES (GEN_ID(GENIDTARIFAS_AGENCIAS, 1), %1, 5, 7, "
                            "0)")
                 .arg(zona));
    abrirPrograma(fixtures::kUser, zona);
    TDatos& d = *datos_;
    // The filler comes before the baseline is read: the figures in antes must already be out of
    // date for a refresh to show.
    relleno(tabla);
    const QStringList antes = estadisticas(tabla);
    const int refrescosAntes = d.RefrescosEstadisticasTarifas();
    const qsizetype vistos = mensajes_->recorded().size();

    // Adds one row as the window would: insert, fill the named fields, post. Key and zone are not
    // set here and are left to the data module.
    const auto alta = [&](TvdIBDataSet& ds, const QStringList& campos, const QVariantList& v) {
        ds.insert();
        for (int i = 0; i < campos.size(); ++i) ds.fieldByName(campos[i]).setValue(v[i]);
        ds.post();
    };
    if (operacion == u"alta destino") {
        alta(d.tDestinos, {"CPOSTAL"}, {"15002"});
    } else if (operacion == u"dos destinos") {
        alta(d.tDestinos, {"CPOSTAL"}, {"15002"});
        alta(d.tDestinos, {"CPOSTAL"}, {"15003"});
    } else if (operacion == u"baja destino") {
        // Removes the current row, the destination 15001 seeded above, as the zone has no other.
        d.tDestinos.remove();
    } else if (operacion == u"cambio destino") {
        d.tDestinos.edit();
        d.tDestinos.fieldByName("LOCALIDAD").setValue("LA CORUÑA");
        d.tDestinos.post();
    } else if (operacion == u"alta tramo") {
        alta(d.tTarifasPrecios, {"PESO", "PRECIO"}, {10, 12});
    } else if (operacion == u"baja tramo") {
        d.tTarifasPrecios.remove();
    } else if (operacion == u"alta reexpedicion") {
        alta(d.tReexpediciones, {"PESO", "PRECIO"}, {777, 3});
    } else if (operacion == u"duplicar") {
        // The target already holds the band of weight 5. The equal counts asked for below mean
        // that it may not remain as an extra: a source with n bands must leave n, not n + 1.
        d.DuplicarTarifasZona(zonaZ1_, zona);
    } else if (operacion == u"baja zona") {
        d.tZonas.remove();
    } else {
        QFAIL("unknown operation");
    }
    // The difference is compared, so refreshes made while opening the program do not count.
    QCOMPARE(d.RefrescosEstadisticasTarifas() - refrescosAntes, refrescos);
    QCOMPARE(mensajes_->recorded().size(), vistos);
    // the committed change is there for another attachment
    if (operacion == u"duplicar")
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM TARIFAS_AGENCIAS WHERE ZONA = %1")
                           .arg(zona))
                     .toInt(),
                 valor(QStringLiteral("SELECT COUNT(*) FROM TARIFAS_AGENCIAS WHERE ZONA = %1")
                           .arg(zonaZ1_))
                     .toInt());
    // Read before the manual refresh on the next line, which overwrites the stored figures.
    const QStringList despues = estadisticas(tabla);
    QVERIFY(db::refreshIndexStatistics(host_->database(), {tabla}));
    const QStringList frescas = estadisticas(tabla);
    // Without this difference the last comparison would prove nothing, since stale and fresh
    // figures would be equal.
    QVERIFY2(antes != frescas, qPrintable(antes.join(' ')));
    // a refresh leaves what a fresh computation gives; without one they stay as they were
    QCOMPARE(despues, refrescos ? frescas : antes);
    cerrarPrograma();
}

// The clerk's save stands and nothing is shown; the statistics are the owner's to compute.
void TestEstadisticasTarifas::sinPermisoSeGuardaEnSilencio() {
    // The clerk's zone starts without destinations, so the count of 36001 below can only find the
    // row saved here.
    const int zona = nuevaZona(QStringLiteral("S"));
    abrirPrograma(kEmpleado, zona);
    TDatos& d = *datos_;
    relleno(QStringLiteral("DESTINOS"));
    const QStringList antes = estadisticas(QStringLiteral("DESTINOS"));
    const int refrescosAntes = d.RefrescosEstadisticasTarifas();
    const qsizetype vistos = mensajes_->recorded().size();
    d.tDestinos.insert();
    d.tDestinos.fieldByName("CPOSTAL").setValue("36001");
    d.tDestinos.post();
    // Back in Browse, the dataset has finished the post and holds no pending edit.
    QCOMPARE(d.tDestinos.state(), data::State::Browse);
    // The counter goes up although the statistics stay unchanged, so it counts attempts and not
    // successful refreshes.
    QCOMPARE(d.RefrescosEstadisticasTarifas() - refrescosAntes, 1);
    QCOMPARE(mensajes_->recorded().size(), vistos);
    // Counted through the host's connection, which shows that the refused refresh did not undo the
    // clerk's row.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DESTINOS WHERE ZONA = %1 AND "
                                  "CPOSTAL = '36001'")
                       .arg(zona))
                 .toInt(),
             1);
    QCOMPARE(estadisticas(QStringLiteral("DESTINOS")), antes);
    // the same refresh by the owner is allowed, so the refusal was the clerk's rights
    QVERIFY(!db::refreshIndexStatistics(*programa_, {QStringLiteral("DESTINOS")}));
    QVERIFY(db::refreshIndexStatistics(host_->database(), {QStringLiteral("DESTINOS")}));
    // The owner's refresh does change the figures, so the equality checked above came from a
    // refresh that was refused and not from figures that were already current.
    QVERIFY(estadisticas(QStringLiteral("DESTINOS")) != antes);
    cerrarPrograma();
}

QTEST_MAIN(TestEstadisticasTarifas)
#include "tst_estadisticastarifas.moc"
