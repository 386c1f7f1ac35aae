// The viewer of a shipment's delivery notes or returns on the sample documents: caption, query,
// rows and columns for each kind, the designed columns a query lacks shown empty, and the query
// closed (and left as it was) when the viewer goes.
#include "components/TvdIBQuery.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/field.h"
#include "platform/db/transaction.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shipments/TFormVerAlbaranesExpedicion.h"
#include "support/esquema.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Both tests share one sample database and one set of data modules, built once before them. A test
// has to leave the query it used closed, because the next one runs on the same data module.
class TestVerExpedicion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void documentosDeLaExpedicion_data();
    void documentosDeLaExpedicion();
    void escapeCierraLaConsulta();

private:
    QStringList filas(const QString& sql);

    QTemporaryDir carpeta_;
    ui::ScriptedMessageService mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

// Reads in a short transaction of its own, committed before the rows are returned, so none stays
// open while a viewer runs.
QStringList TestVerExpedicion::filas(const QString& sql) {
    db::Transaction t(host_->database());
    const QStringList v = testsupport::Filas(t, sql);
    t.commit();
    return v;
}

void TestVerExpedicion::initTestCase() {
    QVERIFY(carpeta_.isValid());
    // The directory variable and the message service are set before anything else is built, so the
    // constructors below already run with them in place.
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    ui::setMessages(&mensajes_);
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
}

// Takes everything down in the reverse of the order it was built, the database last. The message
// service is unset at the end because mensajes_ is a member and dies with this object.
void TestVerExpedicion::cleanupTestCase() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
}

// `expedicion` gives the shipment id, `numeros` its documents' numbers in the query's order;
// `vacias` are the designed columns that query does not deliver.
void TestVerExpedicion::documentosDeLaExpedicion_data() {
    // `expedicion` and `numeros` hold SQL, not values: the test runs the first to get the id and
    // puts that id in the %1 of the second and of `caption`.
    QTest::addColumn<int>("vieneDeRMA");
    QTest::addColumn<QString>("expedicion");
    QTest::addColumn<QString>("numeros");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QStringList>("vacias");
    QTest::newRow("albaranes")
        << 0 << "SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"
        << "SELECT NUMERO FROM ALBARANESVENTA WHERE ALBARANVENTA_AUX = %1 ORDER BY "
           "IDALBARANESVENTA"
        << "Albaranes de la Expedición %1"
        << "qAlbaranes_Expedicion" << QStringList{"DIRECCIONDIRECCIONENVIO"};
    QTest::newRow("RMA") << 1
                         << "SELECT ALBARANVENTA_AUX FROM CABECERARMACLIENTES WHERE IDCABRMA = 1"
                         << "SELECT NUMERO FROM CABECERARMACLIENTES WHERE ALBARANVENTA_AUX = %1 "
                            "ORDER BY IDCABRMA"
                         << "RMA de la Expedición %1"
                         << "qRMA_Expedicion"
                         << QStringList{"IMPORTEALBARAN", "DIRECCIONDIRECCIONENVIO"};
}

void TestVerExpedicion::documentosDeLaExpedicion() {
    QFETCH(int, vieneDeRMA);
    QFETCH(QString, expedicion);
    QFETCH(QString, numeros);
    QFETCH(QString, caption);
    QFETCH(QString, consulta);
    QFETCH(QStringList, vacias);
    // With no row, value(0) is an empty string and toInt gives 0, so the check below also catches
    // a missing sample shipment.
    const int id = filas(expedicion).value(0).toInt();
    QVERIFY(id > 0);
    const QStringList esperados = filas(numeros.arg(id));
    // An empty list would let the comparison of numbers pass with nothing shown, and row 0 is read
    // further down.
    QVERIFY(!esperados.isEmpty());

    TFormVerAlbaranesExpedicion v;
    v.Inicializar(id, vieneDeRMA);
    v.show();
    QCOMPARE(v.windowTitle(), caption.arg(id));
    QCOMPARE(v.LabelTitulo->text(), caption.arg(id));
    // The pointer is kept because Consulta() returns null once the viewer has closed, and the
    // query itself is still examined after that.
    TvdIBQuery* q = v.Consulta();
    QVERIFY(q);
    QCOMPARE(q->name(), consulta);
    QCOMPARE(v.dsMasInfo.dataSet(), q);
    QVERIFY(q->active());
    QStringList vistos;
    for (int i = 0; i < q->recordCount(); ++i)
        vistos << q->textAt(i, q->fieldByName("NUMERO"), false);
    QCOMPARE(vistos, esperados);

    // every designed column shows, in its order and with its title; the missing ones empty
    TvdDBGrid* g = v.vdDBGridMasInfo;
    QHeaderView* cabecera = g->horizontalHeader();
    QStringList titulos, disenados;
    // k is the position on screen and c the model column shown there. If the user would see model
    // column 4 first, k = 0 gives c = 4, so the titles are gathered in displayed order.
    for (int k = 0; k < cabecera->count(); ++k) {
        const int c = cabecera->logicalIndex(k);
        if (!cabecera->isSectionHidden(c))
            titulos << g->model()->headerData(c, Qt::Horizontal).toString();
    }
    // Each default column is a tab-separated text whose third part is the title: "A\tB\tC" gives
    // "C".
    for (const QString& e : TFormVerAlbaranesExpedicion::ColumnasPorDefecto())
        disenados << e.section(u'\t', 2, 2);
    QCOMPARE(titulos, disenados);
    for (const QString& campo : vacias) {
        // The grid must still have a column for a field the query lacks; a negative index means it
        // has none.
        const int c = g->modeloRejilla()->columnaDeCampo(campo);
        QVERIFY2(c >= 0, qPrintable(campo));
        QVERIFY(!cabecera->isSectionHidden(c));
        QCOMPARE(g->model()->index(0, c).data().toString(), QString());
    }
    // A column the query does deliver must have text, which shows that the blanks above come from
    // the missing fields and not from an empty grid.
    const int serie = g->modeloRejilla()->columnaDeCampo("CODIGO");
    QVERIFY(!g->model()->index(0, serie).data().toString().isEmpty());
    QVERIFY(g->ReadOnly());

    v.BitBtnCerrar->click();
    QVERIFY(!v.isVisible());
    QVERIFY(!q->active());
    QVERIFY(!v.Consulta());
    // the query is left as the data module made it
    if (vieneDeRMA == 1)
        datos_->AbrirdsRMA_Expedicion(id);
    else
        datos_->AbrirdsAlbaranes_Expedicion(id);
    for (const QString& campo : vacias) QVERIFY(!q->findField(campo));
    // Closed by hand, since no viewer is left to do it before the next data row.
    q->close();
}

// Escape has to end in the same state as the close button: window hidden and query closed, even
// with the focus in the grid.
void TestVerExpedicion::escapeCierraLaConsulta() {
    const int id = filas("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1")
                       .value(0)
                       .toInt();
    TFormVerAlbaranesExpedicion v;
    v.Inicializar(id, 0);
    v.show();
    // Without this check the last one would also pass for a query that was never opened.
    QVERIFY(datos_->qAlbaranes_Expedicion.active());
    v.vdDBGridMasInfo->setFocus();
    QTest::keyClick(&v, Qt::Key_Escape);
    QVERIFY(!v.isVisible());
    QVERIFY(!datos_->qAlbaranes_Expedicion.active());
}

// The class is declared in a .cpp file, so its moc output has to be included here after it.
QTEST_MAIN(TestVerExpedicion)
#include "tst_verexpedicion.moc"
