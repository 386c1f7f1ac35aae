// The couriers' document reads on the real database: each finds a delivery note and a return
// with its shipment, and refuses a document it does not find with its own Spanish message,
// leaving its query closed.
#include "couriers/camposdocumento.h"
#include "couriers/correosexpress/datoscorreosexpress.h"
#include "couriers/mrw/datosmrw.h"
#include "couriers/seur/datosseur.h"
#include "couriers/tipsa/datostipsa.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "shell/TDatos.h"
#include "support/esquema.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

// The connections are built once and serve each row, so a courier's query comes to a row with the
// state and parameter the row before left on it.
class TestCamposDocumento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void leeElDocumento_data();
    void leeElDocumento();
    void documentoAusente_data();
    void documentoAusente();
    void abrirDocumentoDejaAbiertoLoEncontrado();

private:
    // The document's shipment as the courier reads it; the courier's query that was used.
    int leer(const QString& Mensajeria, int IdDocumento, bool EsAlbaran,
             data::SqlDataSet** Consulta);
    int expedicion(bool EsAlbaran, int IdDocumento);

    // Destruction runs upwards from the last member, so the couriers go before the transaction and
    // the transaction before the database they were given.
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<db::Transaction> transaccion_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosMRW> mrw_;
    std::unique_ptr<TDatosEnvioSEUR> seur_;
    std::unique_ptr<TDatosCorreosExpress> cex_;
};

void TestCamposDocumento::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    db::Database* Base = &host_->database();
    // One transaction serves the couriers and the plain selects of expedicion(), so both sides of
    // a comparison read the same data. No test here commits anything.
    transaccion_ = std::make_unique<db::Transaction>(*Base);
    datos_ = std::make_unique<TDatos>();
    // TDatos is built without a database and has to be bound before the TIPSA rows read through
    // it; the other three take theirs in the constructor.
    datos_->Enlazar(*Base, *transaccion_);
    mrw_ = std::make_unique<TDatosMRW>(Base, transaccion_.get());
    seur_ = std::make_unique<TDatosEnvioSEUR>(Base, transaccion_.get());
    cex_ = std::make_unique<TDatosCorreosExpress>(Base, transaccion_.get());
}

void TestCamposDocumento::cleanupTestCase() {
    cex_.reset();
    seur_.reset();
    mrw_.reset();
    datos_.reset();
    transaccion_.reset();
    host_.reset();
}

// Sets *Consulta before it reads: when the read throws, the caller still holds the query it has to
// check. A name that matches none of the three comparisons is read as TIPSA.
int TestCamposDocumento::leer(const QString& Mensajeria, int IdDocumento, bool EsAlbaran,
                              data::SqlDataSet** Consulta) {
    if (Mensajeria == QLatin1String("MRW")) {
        *Consulta = EsAlbaran ? &mrw_->qDatosDestino : &mrw_->qDatosDestinoRMA;
        return mrw_->LeerDocumento(IdDocumento, EsAlbaran).IdAlbaranAux;
    }
    if (Mensajeria == QLatin1String("SEUR")) {
        *Consulta = EsAlbaran ? &seur_->qDatosDestino : &seur_->qDatosDestinoRMA;
        return seur_->LeerDocumento(IdDocumento, EsAlbaran).IdAlbaranAux;
    }
    if (Mensajeria == QLatin1String("Correos Express")) {
        *Consulta = EsAlbaran ? &cex_->qDatosDestino : &cex_->qDatosDestinoRMA;
        return cex_->LeerDocumento(IdDocumento, EsAlbaran).IdAlbaranAux;
    }
    *Consulta = EsAlbaran ? &datos_->qEnvioAlbaranTIPSA : &datos_->qEnvioRMATIPSA;
    return tipsa::LeerDocumentoTIPSA(*datos_, IdDocumento, EsAlbaran).IdAlbaranAux;
}

// Finds the expected shipment without the couriers' code. A missing row or a NULL column comes out
// as 0, which the caller must rule out.
int TestCamposDocumento::expedicion(bool EsAlbaran, int IdDocumento) {
    return testsupport::Valor(
               *transaccion_,
               EsAlbaran ? QStringLiteral("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA "
                                          "WHERE IDALBARANESVENTA = %1")
                               .arg(IdDocumento)
                         : QStringLiteral("SELECT ALBARANVENTA_AUX FROM CABECERARMACLIENTES "
                                          "WHERE IDCABRMA = %1")
                               .arg(IdDocumento))
        .toInt();
}

namespace {

// Four couriers by two kinds of document give eight rows. The names are the ones leer() compares
// and the ones the refusal message ends with, so they change together.
void FilasPorMensajeria() {
    QTest::addColumn<QString>("mensajeria");
    QTest::addColumn<bool>("esAlbaran");
    for (const char* M : {"MRW", "SEUR", "Correos Express", "TIPSA"}) {
        QTest::addRow("%s albarán", M) << QString::fromLatin1(M) << true;
        QTest::addRow("%s devolución", M) << QString::fromLatin1(M) << false;
    }
}

}  // namespace

void TestCamposDocumento::leeElDocumento_data() {
    FilasPorMensajeria();
}

void TestCamposDocumento::leeElDocumento() {
    QFETCH(QString, mensajeria);
    QFETCH(bool, esAlbaran);
    const int Esperada = expedicion(esAlbaran, 1);
    // With 0 on this side, a reader that found nothing and returned a zero id would pass the
    // comparison below.
    QVERIFY(Esperada > 0);
    data::SqlDataSet* Consulta = nullptr;
    QCOMPARE(leer(mensajeria, 1, esAlbaran, &Consulta), Esperada);
    // The reader hands back a copy of the fields and closes its query after a hit too.
    QVERIFY(!Consulta->active());
}

void TestCamposDocumento::documentoAusente_data() {
    FilasPorMensajeria();
}

void TestCamposDocumento::documentoAusente() {
    QFETCH(QString, mensajeria);
    QFETCH(bool, esAlbaran);
    const QString Esperado =
        (esAlbaran ? QStringLiteral("No se encuentra el albarán 9999 con su expedición: no se ha "
                                    "enviado nada a %1.")
                   : QStringLiteral("No se encuentra la devolución 9999 con su expedición: no se "
                                    "ha enviado nada a %1."))
            .arg(mensajeria);
    data::SqlDataSet* Consulta = nullptr;
    // a document read before leaves the query's parameter on it: the miss must not read it
    leer(mensajeria, 1, esAlbaran, &Consulta);
    QString Mensaje;
    try {
        // If nothing is thrown, Mensaje stays empty and the comparison below fails, so the try
        // block needs no failure of its own.
        leer(mensajeria, 9999, esAlbaran, &Consulta);
    } catch (const std::runtime_error& E) {
        Mensaje = QString::fromStdString(E.what());
    }
    QCOMPARE(Mensaje, Esperado);
    QVERIFY(!Consulta->active());
}

// Tests the shared opener alone. The readers close their query after a hit; the opener leaves it
// open on the row, for its caller to read the fields.
void TestCamposDocumento::abrirDocumentoDejaAbiertoLoEncontrado() {
    TvdIBQuery Q(&host_->database(), transaccion_.get());
    // The parameter's name in this text must be the one handed to AbrirDocumento().
    Q.setSelectSql(QStringLiteral(
        "SELECT NUMERO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :PARIDALBARANVENTA"));
    mensajeria::AbrirDocumento(Q, QStringLiteral("PARIDALBARANVENTA"), 1, true,
                               QStringLiteral("MRW"));
    QVERIFY(Q.active());
    QCOMPARE(Q.recordCount(), 1);
    QCOMPARE(mensajeria::Entero(Q, "NUMERO"), 1);
    // an open query is read again on the new document
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             mensajeria::AbrirDocumento(Q, QStringLiteral("PARIDALBARANVENTA"), -3,
                                                        true, QStringLiteral("MRW")));
    // The refusal also closes the query, so the row of note 1 cannot be taken for the answer to
    // -3.
    QVERIFY(!Q.active());
}

// No widget is used, so a core application without a display is enough. The moc include below is
// needed because the class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCamposDocumento)
#include "tst_camposdocumento.moc"
