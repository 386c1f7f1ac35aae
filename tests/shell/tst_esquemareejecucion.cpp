// The schema update over a database that already has it and holds working data: versions
// that run again change no row, no generator and no body; and a host database whose shipment
// table already had rows before the module.
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "support/esquema.h"

#include <QDir>
#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Filas;
using testsupport::Valor;

namespace {

// The rows the first script's statements would renumber, reset or re-point, and what the
// tariff procedures read.
const char* const kTablas[] = {
    "ALBARANESVENTA_AUX ORDER BY IDALBARANESVENTA_AUX",
    "ALBARANESVENTA ORDER BY IDALBARANESVENTA",
    "CABECERARMACLIENTES ORDER BY IDCABRMA",
    "AGENCIASTRANSPORTE ORDER BY IDAGENCIASTRANSPORTE",
    "ZONAS_AGENCIAS ORDER BY IDZONAS",
    "DESTINOS ORDER BY IDDESTINOS",
    "TARIFAS_AGENCIAS ORDER BY IDTARIFAS_AGENCIAS",
    "TARIFAS_REEXPEDICION ORDER BY IDTARIFAS_REEXPEDICION",
    "FACTURASTRANSPORTE ORDER BY IDFACTURASTRANSPORTE",
    "PEDIDOSVENTA ORDER BY IDPEDIDOSVENTA",
    "TRANS_AGENCIASINTEGRACION ORDER BY ID_TRANS_AGENCIASINTEGRACION",
};

QStringList filas(db::Database& baseDatos) {
    db::Transaction t(baseDatos);
    QStringList todas;
    for (const char* tabla : kTablas)
        todas << Filas(t, QStringLiteral("SELECT * FROM ") + QLatin1String(tabla));
    t.commit();
    return todas;
}

QStringList sinContadorDeVersiones(QStringList catalogo) {
    catalogo.removeIf([](const QString& l) { return l.startsWith("GENERADOR GENIDBDKT "); });
    return catalogo;
}

QStringList nombres(const std::vector<TVersionAplicada>& aplicadas) {
    QStringList n;
    for (const TVersionAplicada& v : aplicadas) n << v.Nombre;
    return n;
}

}  // namespace

class TestEsquemaReejecucion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void muestrasDeLaFaseB();
    void versionesQueSeRepitenNoCambianNada();
    void faltaLaUltimaVersion();
    void laVersionDelIndiceDeDestinosSeRepite();
    void laVersionDeLosIndicesDeDocumentosSeRepite();
    void indicesDeDocumentosDelAnfitrion_data();
    void indicesDeDocumentosDelAnfitrion();
    void expedicionesAnterioresAlModulo();

private:
    std::unique_ptr<fixtures::HostDatabase> host_;
};

void TestEsquemaReejecucion::initTestCase() {
    // the sample documents: a confirmed and invoiced shipment, recorded ones, returns
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    db::Transaction t(host_->database());
    EjecutarSql(t,
                "UPDATE AGENCIASTRANSPORTE SET KGSUPERADOS = 0, INTERVALOKG = 5 "
                "WHERE IDAGENCIASTRANSPORTE = 3");
    EjecutarSql(t,
                "UPDATE TARIFAS_AGENCIAS SET FIJOPORTRAMO = 1.25 WHERE PESO = 10 AND PALETS = 0");
    QCOMPARE(Filas(t,
                   "SELECT STATUSENVIO, STATUSFACTURA, FACTURA IS NOT NULL FROM "
                   "ALBARANESVENTA_AUX WHERE ALBARANVENTA = 8"),
             QStringList{"1|1|true"});
    QCOMPARE(Filas(t, "SELECT ES_RMA, EMPRESA FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1"),
             QStringList{"1|1"});
    t.commit();
}

void TestEsquemaReejecucion::muestrasDeLaFaseB() {
    // every sample document has its own shipment, which the host filled
    db::Transaction t(host_->database());
    QCOMPARE(Filas(t,
                   "SELECT AV.IDALBARANESVENTA, AUX.AGENCIATRANSPORTE, AUX.STATUSENVIO, "
                   "AUX.STATUSFACTURA, AUX.TRACKLING, AUX.BULTOS, AUX.PESO "
                   "FROM ALBARANESVENTA AV JOIN ALBARANESVENTA_AUX AUX "
                   "ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX "
                   "AND AUX.ALBARANVENTA = AV.IDALBARANESVENTA ORDER BY 1"),
             (QStringList{"1|5|0|0||2|20", "2|5|0|0||1|10", "3|1|1|0|28083100001019|1|5",
                          "4|1|0|0||3|7.5", "5|4|1|0|012345678901|1|10", "6|4|0|0||1|5",
                          "7|3|1|0|028100-008100-0000012345|2|10", "8|5|1|1||2|20",
                          "9|2|0|0||1|2.5", "10|6|0|0||1|5"}));
    QCOMPARE(Filas(t,
                   "SELECT R.IDCABRMA, AUX.ES_RMA, AUX.AGENCIATRANSPORTE, AUX.ALMACEN, "
                   "AUX.CLIENTE, AUX.ID_CLIENTEOCASIONAL, AUX.PESO FROM CABECERARMACLIENTES R "
                   "JOIN ALBARANESVENTA_AUX AUX ON AUX.IDALBARANESVENTA_AUX = R.ALBARANVENTA_AUX "
                   "ORDER BY 1"),
             (QStringList{"1|1|5|1|1|<null>|15", "2|1|5|1|<null>|1|0"}));
    // and the label without a document
    QCOMPARE(Filas(t,
                   "SELECT PROVEEDOR, CPDESTINO_TRANSPORTE FROM ALBARANESVENTA_AUX "
                   "WHERE ALBARANVENTA IS NULL AND ID_CABRMACLIENTE IS NULL"),
             QStringList{"1|46001"});
    QCOMPARE(Valor(t, "SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt(), 100);
    // the cash-on-delivery note's total, its freight spread at 0
    QCOMPARE(Valor(t,
                   "SELECT P.PARIMPORTEREEMBOLSO FROM ALBARANESVENTA AV, "
                   "PR_BUSCAR_REEMBOLSO_TTE(AV.ALBARANVENTA_AUX, 1) P "
                   "WHERE AV.IDALBARANESVENTA = 2")
                 .toDouble(),
             48.0);
    t.commit();
}

void TestEsquemaReejecucion::versionesQueSeRepitenNoCambianNada() {
    const QStringList filasAntes = filas(host_->database());
    const QStringList catalogoAntes =
        sinContadorDeVersiones(testsupport::Catalogo(host_->database()));
    const QStringList fuentesAntes = testsupport::Fuentes(host_->database());

    db::Transaction t(host_->database());
    EjecutarSql(t, "UPDATE BDKT SET OBJID = 0 WHERE NAME = 'Ruvalo 2009'");
    EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2011'");
    t.commit();

    QTemporaryDir carpeta;
    const auto aplicadas = testsupport::ActualizarEsquema(host_->database(), carpeta.path());
    QCOMPARE(nombres(aplicadas), (QStringList{"Ruvalo 2009", "Ruvalo 2011"}));
    // everything they create is there already: their statements fail and are logged
    QVERIFY(QFileInfo::exists(carpeta.filePath("Actualizacion_Ruvalo_2009.log")));
    QVERIFY(QFileInfo::exists(carpeta.filePath("Actualizacion_Ruvalo_2011.log")));

    QCOMPARE(filas(host_->database()), filasAntes);
    QCOMPARE(sinContadorDeVersiones(testsupport::Catalogo(host_->database())), catalogoAntes);
    QCOMPARE(testsupport::Fuentes(host_->database()), fuentesAntes);

    // the band's fixed amount of the later body still counts
    const int zona = Valor(t, "SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE AGENCIA = 5").toInt();
    QCOMPARE(
        Valor(t, QStringLiteral("SELECT AUXPRECIOTARIFA FROM PRTARIFA(5, %1, 10, 0, 0)").arg(zona))
            .toDouble(),
        9.25);
    // the 2009 row stays with its 0 beside the new one, which counts
    QCOMPARE(Filas(t, "SELECT OBJID FROM BDKT WHERE NAME = 'Ruvalo 2009' ORDER BY OBJID"),
             (QStringList{"0", "90"}));
    t.commit();

    QCOMPARE(testsupport::ActualizarEsquema(host_->database(), carpeta.path()).size(), size_t(0));
}

void TestEsquemaReejecucion::faltaLaUltimaVersion() {
    db::Transaction t(host_->database());
    EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2021.5'");
    t.commit();
    const QStringList filasAntes = filas(host_->database());

    QTemporaryDir carpeta;
    const auto aplicadas = testsupport::ActualizarEsquema(host_->database(), carpeta.path());
    QCOMPARE(nombres(aplicadas), QStringList{"Ruvalo 2021.5"});
    // its five columns are there: only those fail, and its version row is written again
    QCOMPARE(aplicadas[0].Errores.size(), 5);
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files),
             QStringList{"Actualizacion_Ruvalo_2021.log"});
    QCOMPARE(
        Valor(t, "SELECT COUNT(*) FROM BDKT WHERE NAME = 'Ruvalo 2021.5' AND OBJID > 100").toInt(),
        1);
    t.commit();
    QCOMPARE(filas(host_->database()), filasAntes);
}

void TestEsquemaReejecucion::laVersionDelIndiceDeDestinosSeRepite() {
    const QStringList filasAntes = filas(host_->database());
    const QStringList catalogoAntes =
        sinContadorDeVersiones(testsupport::Catalogo(host_->database()));
    db::Transaction t(host_->database());
    EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2026.1'");
    t.commit();

    QTemporaryDir carpeta;
    const auto aplicadas = testsupport::ActualizarEsquema(host_->database(), carpeta.path());
    QCOMPARE(nombres(aplicadas), QStringList{"Ruvalo 2026.1"});
    // the index is there: only its creation fails; the statistics are computed again
    QCOMPARE(aplicadas[0].SentenciasFallidas.size(), 1);
    QVERIFY(aplicadas[0].SentenciasFallidas[0].startsWith("CREATE INDEX IDXDESTINOS_ZONA_CP"));
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files),
             QStringList{"Actualizacion_Ruvalo_2026.log"});
    QCOMPARE(filas(host_->database()), filasAntes);
    QCOMPARE(sinContadorDeVersiones(testsupport::Catalogo(host_->database())), catalogoAntes);
    QCOMPARE(testsupport::ActualizarEsquema(host_->database(), carpeta.path()).size(), size_t(0));
}

// The indexes of the finder's lookups are made only where none is: run again, the version
// finds its own and changes nothing, without a failure to log.
void TestEsquemaReejecucion::laVersionDeLosIndicesDeDocumentosSeRepite() {
    const QStringList filasAntes = filas(host_->database());
    const QStringList catalogoAntes =
        sinContadorDeVersiones(testsupport::Catalogo(host_->database()));
    QVERIFY(catalogoAntes.contains(
        "INDICE IDXALBARANESVENTA_DOC ALBARANESVENTA (EMPRESA, SERIEDOCUMENTO, NUMERO)"));
    QVERIFY(catalogoAntes.contains(
        "INDICE IDXCABECERARMACLIENTES_DOC CABECERARMACLIENTES (EMPRESA, SERIE, NUMERO)"));
    db::Transaction t(host_->database());
    EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2026.5'");
    t.commit();

    QTemporaryDir carpeta;
    for (int vez = 0; vez < 2; ++vez) {
        if (vez > 0) {
            EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2026.5'");
            t.commit();
        }
        const auto aplicadas = testsupport::ActualizarEsquema(host_->database(), carpeta.path());
        QCOMPARE(nombres(aplicadas), QStringList{"Ruvalo 2026.5"});
        QCOMPARE(aplicadas[0].Errores, QStringList());
    }
    QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(filas(host_->database()), filasAntes);
    QCOMPARE(sinContadorDeVersiones(testsupport::Catalogo(host_->database())), catalogoAntes);
}

// A host index that leads with the company, series and number serves the finder: none is
// added beside it. One that does not (other columns first, inactive) gets the module's.
void TestEsquemaReejecucion::indicesDeDocumentosDelAnfitrion_data() {
    QTest::addColumn<QStringList>("delAnfitrion");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("the three columns, another order")
        << QStringList{"CREATE INDEX HOST_ALBARANES ON ALBARANESVENTA (NUMERO, EMPRESA, "
                       "SERIEDOCUMENTO, FECHAALBARAN)",
                       "CREATE DESCENDING INDEX HOST_RMA ON CABECERARMACLIENTES (SERIE, NUMERO, "
                       "EMPRESA)"}
        << QStringList{"INDICE HOST_ALBARANES ALBARANESVENTA (NUMERO, EMPRESA, SERIEDOCUMENTO, "
                       "FECHAALBARAN)",
                       "INDICE HOST_RMA CABECERARMACLIENTES (SERIE, NUMERO, EMPRESA)"};
    QTest::newRow("not leading, or inactive")
        << QStringList{"CREATE INDEX HOST_ALBARANES ON ALBARANESVENTA (FECHAALBARAN, EMPRESA, "
                       "SERIEDOCUMENTO, NUMERO)",
                       "CREATE INDEX HOST_RMA ON CABECERARMACLIENTES (EMPRESA, SERIE, NUMERO)",
                       "ALTER INDEX HOST_RMA INACTIVE"}
        << QStringList{"INDICE HOST_ALBARANES ALBARANESVENTA (FECHAALBARAN, EMPRESA, "
                       "SERIEDOCUMENTO, NUMERO)",
                       "INDICE HOST_RMA CABECERARMACLIENTES (EMPRESA, SERIE, NUMERO)",
                       "INDICE IDXALBARANESVENTA_DOC ALBARANESVENTA (EMPRESA, SERIEDOCUMENTO, "
                       "NUMERO)",
                       "INDICE IDXCABECERARMACLIENTES_DOC CABECERARMACLIENTES (EMPRESA, SERIE, "
                       "NUMERO)"};
}

void TestEsquemaReejecucion::indicesDeDocumentosDelAnfitrion() {
    QFETCH(QStringList, delAnfitrion);
    QFETCH(QStringList, esperados);
    fixtures::HostDatabase host;
    {
        db::Transaction t(host.database());
        for (const QString& sql : delAnfitrion) {
            EjecutarSql(t, sql);
            t.commit();
        }
    }
    const auto aplicadas = testsupport::ActualizarEsquema(host.database(), host.folder());
    QCOMPARE(aplicadas.back().Nombre, QString("Ruvalo 2026.5"));
    QCOMPARE(aplicadas.back().Errores, QStringList());
    QStringList indices;
    for (const QString& linea : testsupport::Catalogo(host.database()))
        if (linea.startsWith("INDICE ") &&
            (linea.contains(" ALBARANESVENTA (") || linea.contains(" CABECERARMACLIENTES (")) &&
            !linea.contains("ALBARANVENTA_AUX)"))
            indices << linea;
    QCOMPARE(indices, esperados);
}

void TestEsquemaReejecucion::expedicionesAnterioresAlModulo() {
    // unlike the standard fixture, the host's shipment table has rows before the update
    fixtures::HostDatabase host;
    db::Transaction t(host.database());
    for (int albaran : {50, 51}) {
        EjecutarSql(t, QStringLiteral("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, "
                                      "SERIEDOCUMENTO, NUMERO, FECHAALBARAN, CLIENTE, ALMACEN, "
                                      "FORMAENVIO) VALUES (%1, 1, 1, %1, '2023-12-01 10:00:00', 1, "
                                      "1, %2)")
                           .arg(albaran)
                           .arg(albaran == 50 ? "NULL" : "'TRANSPORTES PROPIOS'"));
        EjecutarSql(t, QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (ALBARANVENTA, BULTOS, PESO) "
                                      "VALUES (%1, 2, 12)")
                           .arg(albaran));
    }
    t.commit();

    const auto aplicadas = testsupport::ActualizarEsquema(host.database(), host.folder());
    // every version runs on a database that has none of them
    QCOMPARE(aplicadas.size(), TActualizacionEsquema::Versiones().size());
    QCOMPARE(aplicadas[0].Errores, QStringList());
    QVERIFY(!QFileInfo::exists(QDir(host.folder()).filePath("Actualizacion_Ruvalo_2009.log")));

    // numbered, with the note's company, states 0, the host's weight, and the note points at
    // it. The second note's label fill needs the cost procedure, which comes later in the
    // same script: its failure leaves the note's id in the transport notes.
    QCOMPARE(Filas(t,
                   "SELECT AUX.ALBARANVENTA, AUX.IDALBARANESVENTA_AUX > 0, AUX.EMPRESA, "
                   "AUX.STATUSENVIO, AUX.STATUSFACTURA, AUX.PALETS, AUX.ES_RMA, AUX.BULTOS, "
                   "AUX.PESO, AV.ALBARANVENTA_AUX = AUX.IDALBARANESVENTA_AUX, "
                   "AUX.NOTASTRASANPORTE FROM ALBARANESVENTA_AUX AUX JOIN ALBARANESVENTA AV "
                   "ON AV.IDALBARANESVENTA = AUX.ALBARANVENTA ORDER BY 1"),
             (QStringList{"50|true|1|0|0|0|0|2|12|true|<null>", "51|true|1|0|0|0|0|2|12|true|51"}));
    QCOMPARE(
        Valor(t, "SELECT COUNT(DISTINCT IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX").toInt(), 2);
    // the fill gave the first one its note's date
    QCOMPARE(Valor(t,
                   "SELECT FECHA = '2023-12-01 10:00:00' FROM ALBARANESVENTA_AUX "
                   "WHERE ALBARANVENTA = 50")
                 .toBool(),
             true);
    t.commit();
}

QTEST_GUILESS_MAIN(TestEsquemaReejecucion)
#include "tst_esquemareejecucion.moc"
