// The document finder over the sample delivery notes and returns of company 1, opened as the
// label window opens it, and the shared routine BuscarDocumento that shows it.
#include "components/TvdIBQuery.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvdradiogroup.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinas.h"
#include "shipments/TFormBuscarDocumentos.h"
#include "support/esquema.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Drives the finder dialog with real key presses, and the routine around it through a timer, over
// one test database shared by the whole run. The found document comes out through the globals
// IdDocumentoEncontrado and DocumentoEsAlbaran, which init() resets before each test so that an
// untouched value can be told from a result. The two queries are opened once on the main form's
// connection and only lent to each dialog, so the teardown has to run in the reverse order.
const QString kSqlAlbaranes = QStringLiteral(
    "SELECT SD.CODIGO, AV.NUMERO, AV.IDALBARANESVENTA FROM ALBARANESVENTA AV "
    "JOIN SERIESDOCUMENTOS SD ON SD.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO "
    "WHERE AV.EMPRESA = 1 ORDER BY AV.IDALBARANESVENTA");
// Has the same CODIGO and NUMERO columns as the notes' query; only the id column differs, which is
// why the dialog is given two id names.
const QString kSqlRMA = QStringLiteral(
    "SELECT SD.CODIGO, C.NUMERO, C.IDCABRMA FROM CABECERARMACLIENTES C "
    "JOIN SERIESDOCUMENTOS SD ON SD.IDSERIESDOCUMENTOS = C.SERIE "
    "WHERE C.EMPRESA = 1 ORDER BY C.IDCABRMA");

}  // namespace

class TestBuscarDocumentos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void busqueda_data();
    void busqueda();
    void escapeNoBusca();
    void seriesDeLaEmpresa();
    void buscarDocumento_data();
    void buscarDocumento();

private:
    int valor(const QString& sql);
    void inicializar(TFormBuscarDocumentos& F, const QString& serie);

    QTemporaryDir carpeta_;
    ui::ScriptedMessageService mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<TvdIBQuery> albaranes_, rmas_;
};

int TestBuscarDocumentos::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const int v = testsupport::Valor(t, sql).toInt();
    t.commit();
    return v;
}

void TestBuscarDocumentos::initTestCase() {
    QVERIFY(carpeta_.isValid());
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    // Messages are recorded instead of shown, as a real message box would stop the run waiting for
    // a click.
    ui::setMessages(&mensajes_);
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // The arguments go by position; the path and login point the program at the host's test
    // database.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
    // Tied to the main form's database and transaction, so the form must exist first and outlive
    // both queries.
    albaranes_ =
        std::make_unique<TvdIBQuery>(&principal_->BaseDatosKESTREL, &principal_->IBTTransportes);
    albaranes_->setSelectSql(kSqlAlbaranes);
    albaranes_->open();
    rmas_ =
        std::make_unique<TvdIBQuery>(&principal_->BaseDatosKESTREL, &principal_->IBTTransportes);
    rmas_->setSelectSql(kSqlRMA);
    rmas_->open();
}

// Reverse order of creation: the queries go before the form whose connection they use, and the
// host database last. The message service is detached at the end because `mensajes_` dies with
// this object.
void TestBuscarDocumentos::cleanupTestCase() {
    rmas_.reset();
    albaranes_.reset();
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
}

// -1 in both means that no search has written them; 0 would not do, since DocumentoEsAlbaran uses
// 0 for a return.
void TestBuscarDocumentos::init() {
    IdDocumentoEncontrado = -1;
    DocumentoEsAlbaran = -1;
}

void TestBuscarDocumentos::inicializar(TFormBuscarDocumentos& F, const QString& serie) {
    F.Inicializar(albaranes_.get(), rmas_.get(), QStringLiteral("CODIGO"), QStringLiteral("NUMERO"),
                  QStringLiteral("IDALBARANESVENTA"), QStringLiteral("IDCABRMA"), serie);
}

// Typing the number and leaving it with Enter searches the chosen documents and closes with OK,
// found or not; `id` is the statement giving the id expected (empty: none found).
void TestBuscarDocumentos::busqueda_data() {
    QTest::addColumn<bool>("rma");
    QTest::addColumn<QString>("serie");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("esAlbaran");
    // The id is looked up by company, series and number when the test runs, so it does not depend
    // on how the sample rows were numbered.
    const QString nota3 = QStringLiteral(
        "SELECT IDALBARANESVENTA FROM ALBARANESVENTA WHERE EMPRESA = 1 AND SERIEDOCUMENTO = 1 "
        "AND NUMERO = 3");
    QTest::newRow("albarán") << false << "A"
                             << "3" << nota3 << 1;
    QTest::newRow("albarán con blancos") << false << "A"
                                         << " 3" << nota3 << 1;
    QTest::newRow("serie de las devoluciones") << false << "R"
                                               << "2"
                                               << "" << -1;
    QTest::newRow("número que no existe") << false << "A"
                                          << "999"
                                          << "" << -1;
    // A number with a trailing letter is not cut down to 3, which would find a note.
    QTest::newRow("número no numérico") << false << "A"
                                        << "3a"
                                        << "" << -1;
    QTest::newRow("sin serie") << false << ""
                               << "3"
                               << "" << -1;
    QTest::newRow("RMA elegida primero")
        << true << "R"
        << "2"
        << "SELECT IDCABRMA FROM CABECERARMACLIENTES WHERE NUMERO = 2" << 0;
    // Found or not, a search among the returns leaves DocumentoEsAlbaran at 0, whereas a failed
    // search among the notes leaves the -1 from init().
    QTest::newRow("RMA, serie de albaranes") << true << "A"
                                             << "1"
                                             << "" << 0;
}

void TestBuscarDocumentos::busqueda() {
    QFETCH(bool, rma);
    QFETCH(QString, serie);
    QFETCH(QString, numero);
    QFETCH(QString, id);
    QFETCH(int, esAlbaran);
    TFormBuscarDocumentos F;
    inicializar(F, serie);
    F.show();
    F.activateWindow();
    // Focus and the handling of leaving a field need an active window; without the wait hasFocus()
    // could still be false.
    QVERIFY(QTest::qWaitForWindowActive(&F));
    QCOMPARE(F.windowTitle(), QStringLiteral("Buscar Documentos"));
    QCOMPARE(F.vdDBEditLookupSerie->text(), serie);
    QCOMPARE(F.DataSetActual(), albaranes_.get());
    if (rma) {
        F.RGBuscarDocumento->boton(1)->click();
        QCOMPARE(F.DataSetActual(), rmas_.get());
        QCOMPARE(F.CampoIdActual(), QStringLiteral("IDCABRMA"));
    }
    F.EditNumero->setFocus();
    QVERIFY(F.EditNumero->hasFocus());
    QTest::keyClicks(F.EditNumero, numero);
    // Typing alone must not search; the Enter that follows is what leaves the field, searches and
    // closes.
    QVERIFY(F.isVisible());
    QTest::keyClick(F.EditNumero, Qt::Key_Return);
    QVERIFY(!F.isVisible());
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QCOMPARE(F.Encontrado, !id.isEmpty());
    QCOMPARE(IdDocumentoEncontrado, id.isEmpty() ? -1 : valor(id));
    QCOMPARE(DocumentoEsAlbaran, esAlbaran);
}

// Esc closes with Cancel, and what was typed is not searched.
void TestBuscarDocumentos::escapeNoBusca() {
    TFormBuscarDocumentos F;
    inicializar(F, QStringLiteral("A"));
    F.show();
    F.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F));
    F.EditNumero->setFocus();
    QTest::keyClicks(F.EditNumero, QStringLiteral("3"));
    // Closing can take the focus from the number field too, so the checks below make sure that
    // this does not set off the search that Enter would.
    QTest::keyClick(F.EditNumero, Qt::Key_Escape);
    QVERIFY(!F.isVisible());
    QCOMPARE(F.result(), int(QDialog::Rejected));
    QVERIFY(!F.Encontrado);
    QCOMPARE(IdDocumentoEncontrado, -1);
}

// The series lookup offers the series of the run's company only.
void TestBuscarDocumentos::seriesDeLaEmpresa() {
    {
        // Committed before the lookup reads, so that series Z is there to be found and only its
        // company 2 can keep it out.
        db::Transaction t(host_->database());
        testsupport::EjecutarSql(t,
                                 "INSERT INTO SERIESDOCUMENTOS (IDSERIESDOCUMENTOS, CODIGO, "
                                 "NOMBRE, EMPRESA) VALUES (90, 'Z', 'Otra empresa', 2)");
        t.commit();
    }
    TFormBuscarDocumentos F;
    TvdDBEditLookup* serie = F.vdDBEditLookupSerie;
    serie->CargarDataSetResultadoSinVentana("R", false, false, false);
    QVERIFY(serie->DataSetCargado());
    QCOMPARE(serie->DataSetResultado().fieldByName("NOMBRE").asString(),
             QString("Devoluciones de clientes"));
    serie->CargarDataSetResultadoSinVentana("Z", false, false, false);
    QVERIFY(!serie->DataSetCargado());
}

// The routine returns the id found; nothing found: the notice and 0; cancelled: 0 alone.
void TestBuscarDocumentos::buscarDocumento_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("cancelar");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("avisos");
    // valor() can run here because Qt Test calls the data functions after initTestCase(), when the
    // host database already exists.
    QTest::newRow("encontrado") << "1" << false
                                << valor(QStringLiteral(
                                       "SELECT IDALBARANESVENTA FROM ALBARANESVENTA WHERE "
                                       "EMPRESA = 1 AND SERIEDOCUMENTO = 1 AND NUMERO = 1"))
                                << QStringList{};
    QTest::newRow("no encontrado")
        << "998" << false << 0 << QStringList{"No se ha encontrado el documento"};
    QTest::newRow("cancelado") << "1" << true << 0 << QStringList{};
}

void TestBuscarDocumentos::buscarDocumento() {
    QFETCH(QString, numero);
    QFETCH(bool, cancelar);
    QFETCH(int, id);
    QFETCH(QStringList, avisos);
    // The message service is shared by the whole run, so only messages recorded from here on are
    // compared.
    const qsizetype antes = mensajes_.recorded().size();
    bool visto = false;
    // BuscarDocumento() blocks in the dialog's modal loop, so the answers are queued beforehand
    // and run once that loop starts.
    QTimer::singleShot(0, this, [&] {
        auto* F = qobject_cast<TFormBuscarDocumentos*>(QApplication::activeModalWidget());
        if (!F) return;
        // Stays false if no finder was open or the series was not passed on, and the check after
        // the call then fails.
        visto = F->vdDBEditLookupSerie->text() == QLatin1String("A");
        // setText() moves no focus, so the exit handler that starts the search is called by hand
        // below.
        F->EditNumero->setText(numero);
        if (cancelar)
            F->reject();
        else
            F->EditNumeroExit();
    });
    QCOMPARE(BuscarDocumento(albaranes_.get(), rmas_.get(), QStringLiteral("CODIGO"),
                             QStringLiteral("NUMERO"), QStringLiteral("IDALBARANESVENTA"),
                             QStringLiteral("IDCABRMA"), QStringLiteral("A")),
             id);
    QVERIFY(visto);
    QStringList vistos;
    for (qsizetype i = antes; i < mensajes_.recorded().size(); ++i)
        vistos << mensajes_.recorded().at(i).text;
    QCOMPARE(vistos, avisos);
}

QTEST_MAIN(TestBuscarDocumentos)
#include "tst_buscardocumentos.moc"
