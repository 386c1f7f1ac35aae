// The shipment window's Correos Express send, offscreen: opened from the main window's
// "Asignar Expediciones" on the sample database, the list of the Correos Express agency
// applied, and "Enviar a  " recording the ticked shipments at the fake service in id order,
// writing them back and printing their labels on the capture backend.
#include "couriers/correosexpress/TFormConfiguracionEnviosCorreosExpress.h"
#include "shell/llamadamensajeria.h"
#include "fakes/falsocorreosexpress.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/data/memorydataset.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormExpediciones.h"
#include "support/esquema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fakes::FalsoCorreosExpress;
using fakes::RespuestaCEX;

namespace {

// The fake service hands out these same bytes for each label in the tests, so a saved file or a
// captured job can be compared byte for byte, and jobs are told apart by their names alone.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
// Fixed date handed to the send through piezas_.Envio.Hoy, so the requests don't depend on the
// clock of the machine.
const QDate kHoy(2026, 3, 9);
// Tracking number stored on note 12 before the window opens. A reprint has to ask for the label of
// this number and name its file after it.
const QString kReimpresa = QStringLiteral("3230000012");

// Gives an empty array when the file can't be opened, so a label that was not saved fails the
// comparison with kPdf.
QByteArray Leer(const QString& Ruta) {
    QFile F(Ruta);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

}  // namespace

// Each test runs against its own temporary folder, database, fake service and main window, built
// by init and taken down by cleanup. A test queues the fake's answers first, opens the list with
// AbrirLista, clicks the send button, and then looks at four places: the requests, the messages,
// the committed rows and the captured print jobs.
class TstEnvioExpedicionesCorreosExpress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void EnviaLasMarcadasEnOrdenDeExpedicion();
    void UnErrorDeTransporteParaElBucle();

private:
    void Ejecutar(const QString& Sql);
    QVariantList Expedicion(const QString& Donde);
    // Gives nullptr as soon as one step of the opening fails, so callers check the result before
    // using it.
    TFormExpediciones* AbrirLista();
    QString Carpeta(const QString& Nombre) const;
    QList<print::CapturedJob> Trabajos() const;

    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<FalsoCorreosExpress> falso_;
    // The factory that was registered before init put its own in; cleanup gives it back.
    FabricaVentanaMensajeria anterior_;
    // Read by the factory lambda of init through the captured this each time a window is made, so
    // it has to live as long as that factory is registered.
    PiezasCorreosExpress piezas_;
    // Shipment ids read back from the database in init, in the ascending order in which the send
    // is expected to go.
    int albaran9_ = 0, rma1_ = 0, albaran12_ = 0;
};

void TstEnvioExpedicionesCorreosExpress::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// The values are read by position: 0 INTEGRACION_NALBARAN, 1 TRACKLING, 2 STATUSENVIO, 3
// FECHAENVIO, 4 ENVIOWSMODIFICADO_SN. Donde goes into the statement as it stands, so it must be a
// complete condition. The transaction is a new one on each call, so it sees what the window
// committed.
QVariantList TstEnvioExpedicionesCorreosExpress::Expedicion(const QString& Donde) {
    db::Transaction t(host_->database());
    const QVariantList Fila = testsupport::Fila(
        t, QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, FECHAENVIO, "
                          "ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX WHERE ") +
               Donde);
    t.commit();
    return Fila;
}

QString TstEnvioExpedicionesCorreosExpress::Carpeta(const QString& Nombre) const {
    return QDir(carpeta_->path()).filePath(Nombre);
}

QList<print::CapturedJob> TstEnvioExpedicionesCorreosExpress::Trabajos() const {
    // The folder has to match the CarpetaCaptura value that init writes to Ruvalo.ini.
    return print::capturedJobs(Carpeta(QStringLiteral("Capturas")));
}

void TstEnvioExpedicionesCorreosExpress::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    QDir(carpeta_->path()).mkdir(QStringLiteral("CORREOS_EXPRESS"));
    // Built before the ini file is written, because its two addresses go into it.
    falso_ = std::make_unique<FalsoCorreosExpress>();
    {
        files::IniFile Ini(Carpeta(QStringLiteral("Ruvalo.ini")));
        Ini.writeString("SEUR", "ControladorODBC", fixtures::kSeurOdbcDriver);
        Ini.writeString("Impresion", "Sistema", "Captura");
        // The default printer is Oficina, the first of the two. A label that ignored the courier's
        // own printer setting would land there and fail the check on the printer name.
        Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
        Ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
        Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
        Ini.writeString("CorreosExpress", "DireccionGrabacion", falso_->DireccionGrabacion());
        Ini.writeString("CorreosExpress", "DireccionEtiqueta", falso_->DireccionEtiqueta());
    }
    // The value 1 stands for Etiquetas in the list "Oficina;Etiquetas", counted from zero.
    files::IniFile(Carpeta(QStringLiteral("Config_Envios_CORREOEXPRESS.ini")))
        .writeInteger(QStringLiteral("CORREOEXPRES_B46000001"),
                      QStringLiteral("IMPRESORAETIQUETAS"), 1);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // The service is passed as a plain pointer and stays owned by mensajes_, so cleanup clears the
    // registration before the next init replaces the object.
    ui::setMessages(mensajes_.get());

    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    // The agency's list: note 9 (not recorded), return 1 and note 12, made last and recorded
    // already (a reprint).
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 2 WHERE ID_CABRMACLIENTE = 1");
    // Only ALBARANESVENTA is filled here. The update after it and the id lookup below expect note
    // 12 to have its row in ALBARANESVENTA_AUX too.
    Ejecutar(
        "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, SERIEDOCUMENTO, NUMERO, "
        "FECHAALBARAN, REFERENCIAALBARAN, ESTADO, CLIENTE, DIRECCIONENVIO, ALMACEN, "
        "FORMAENVIO, FORMAPAGO, NOMBRECLIENTE, RAZONSOCIALCLIENTE, DOMICILIOCLIENTE, "
        "LOCALIDADCLIENTE, PROVINCIACLIENTE, CODIGOPOSTALCLIENTE, NIFCLIENTE) "
        "VALUES (12, 1, 1, 12, '2024-02-09 10:00:00', 'PED-1012', 'C', 1, 1, 1, "
        "'CORREOS EXPRESS', 1, 'Ferretería Centro', 'Ferretería Centro SL', "
        "'Calle de Narváez 20', 'MADRID', 'MADRID', '28009', 'B28000001')");
    // A tracking number together with a cleared ENVIOWSMODIFICADO_SN makes this a plain reprint:
    // the send asks for the label without recording the shipment again.
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET BULTOS = 1, PESO = 4, TRACKLING = '" + kReimpresa +
             "', INTEGRACION_NALBARAN = 'ENVIADO', ENVIOWSMODIFICADO_SN = 0 "
             "WHERE ALBARANVENTA = 12");
    {
        db::Transaction t(host_->database());
        const auto Id = [&](const char* Donde) {
            return testsupport::Valor(
                       t, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                         "WHERE ") +
                              QString::fromLatin1(Donde))
                .toInt();
        };
        albaran9_ = Id("ALBARANVENTA = 9");
        rma1_ = Id("ID_CABRMACLIENTE = 1");
        // The agency is part of the condition, so the lookup also depends on note 12 having been
        // assigned to agency 2.
        albaran12_ = Id("ALBARANVENTA = 12 AND AGENCIATRANSPORTE = 2");
        t.commit();
    }
    // The fake's answers are queued by position, so the tests hold only while the ids ascend as
    // note 9, return 1, note 12.
    QVERIFY(albaran9_ < rma1_ && rma1_ < albaran12_);

    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    RegistrarVentanaExpediciones();
    piezas_ = PiezasProgramaCorreosExpress();
    piezas_.Envio.Hoy = [] { return kHoy; };
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
    // Swaps the program's courier window for one built from the adjusted piezas_, and keeps the
    // replaced factory for cleanup.
    anterior_ = CambiarVentanaMensajeria(Mensajeria::CorreosExpress, [this] {
        return std::unique_ptr<VentanaEtiquetaMensajeria>(
            std::make_unique<VentanaEtiquetaCorreosExpress>(piezas_));
    });
}

// Takes things down roughly in reverse: the factory that captures this goes first, then the main
// window before the data modules it works with, and the database after those. The message service
// is unregistered only once the windows are gone.
void TstEnvioExpedicionesCorreosExpress::cleanup() {
    CambiarVentanaMensajeria(Mensajeria::CorreosExpress, std::move(anterior_));
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    falso_.reset();
    Fabricas() = FabricasVentanas();
    ui::setMessages(nullptr);
    carpeta_.reset();
    qunsetenv("RUVALO_DIR");
}

// "Asignar Expediciones", the agency search answered with the agency's code, the selection
// applied and the list sorted on another column than the shipment id.
TFormExpediciones* TstEnvioExpedicionesCorreosExpress::AbrirLista() {
    // The arguments are positional, as on the program's command line; the database path is the
    // third, the user and password the fifth and sixth.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "A01"});
    principal_->resize(1400, 900);
    principal_->show();
    if (!QTest::qWaitForWindowExposed(principal_.get())) return nullptr;
    {
        // the search windows take their pick from the scripted answers meanwhile
        qputenv(ui::kAnswersVariable, "respuestas.txt");
        // Clears the variable on each way out of the block, the early returns included, so neither
        // the send nor the next test runs with it set.
        const auto Busqueda = qScopeGuard([] { qunsetenv(ui::kAnswersVariable); });
        // Queued before the trigger, since the search asks for its answer while the window opens.
        mensajes_->addAnswers({"CEX"});
        principal_->ActionExpediciones->trigger();
        auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
        if (!f) return nullptr;
        // The agency may arrive only after events are processed, so the id is polled while the
        // event loop runs. Agency 2 is the one init gave return 1.
        if (!QTest::qWaitFor([f] { return f->idAgencia == 2; })) return nullptr;
    }
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    f->SpeedButtonSeleccion->click();
    data::DataSet& l = datos_->RxExpediciones;
    // Exactly three rows must be listed: note 9, return 1 and note 12.
    if (f->Lista().vacio != 0 || l.recordCount() != 3) return nullptr;
    // Leaves the list in weight order with the cursor on its last row. A send that simply followed
    // the displayed order, or started at the current row, would then not match the id order the
    // test expects.
    dynamic_cast<data::MemoryDataSet&>(l).sortOnFields("Peso", true, true);
    l.last();
    return f;
}

void TstEnvioExpedicionesCorreosExpress::EnviaLasMarcadasEnOrdenDeExpedicion() {
    // One answer per expected request. The two recordings bring their label along, so they need no
    // label request of their own; only the reprint of note 12 asks for one, which makes three
    // requests for three shipments.
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), QStringLiteral("3230000009"), {kPdf}));
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), QStringLiteral("3230000R01"), {kPdf}));
    falso_->Encolar(RespuestaCEX::Etiquetas({kPdf}));
    TFormExpediciones* f = AbrirLista();
    QVERIFY(f);
    QVERIFY(!f->BitBtnCorreoExpress->isHidden());
    QVERIFY(f->BitBtnCorreoExpress->isEnabled());
    QVERIFY(f->BitBtnModificarCorreosExpress->isEnabled());
    QVERIFY(f->BitBtnMrw->isHidden());
    // Messages recorded up to here belong to the opening; mid(Avisos) below leaves just those of
    // the send.
    const qsizetype Avisos = mensajes_->recorded().size();
    QTest::mouseClick(f->BitBtnCorreoExpress, Qt::LeftButton);

    QCOMPARE(mensajes_->recorded().mid(Avisos), QList<ui::Message>());
    const auto P = falso_->Peticiones();
    QCOMPARE(P.size(), size_t(3));
    for (const auto& R : P) QVERIFY2(R.Problemas.isEmpty(), qPrintable(R.Problemas.join('\n')));
    QVERIFY(P[0].EsGrabacion);
    // The recipient's tax id shows that the first request is the one for note 9, although the list
    // was sorted by weight.
    QCOMPARE(P[0].Valor("nifDest"), QStringLiteral("B08000002"));
    QVERIFY(P[1].EsGrabacion);
    QCOMPARE(P[1].Valor("ref"), QString());  // a return sends no reference
    QVERIFY(!P[2].EsGrabacion);
    QCOMPARE(P[2].Valor("nenvio"), kReimpresa);

    const QVariantList Nota = Expedicion("ALBARANVENTA = 9");
    QCOMPARE(Nota.value(0).toString(), QStringLiteral("ENVIADO"));
    QCOMPARE(Nota.value(1).toString(), QStringLiteral("3230000009"));
    QCOMPARE(Nota.value(2).toInt(), 1);
    QCOMPARE(Nota.value(4).toInt(), 0);
    QCOMPARE(Expedicion("ID_CABRMACLIENTE = 1").value(1).toString(), QStringLiteral("3230000R01"));
    // A reprint writes nothing back: the status stays 0, while note 9 went to 1.
    QCOMPARE(Expedicion("ALBARANVENTA = 12").value(2).toInt(), 0);

    QStringList Nombres;
    for (const auto& J : Trabajos()) {
        QCOMPARE(J.printer, QStringLiteral("Etiquetas"));
        QCOMPARE(J.data, kPdf);
        Nombres << J.jobName;
    }
    // The file name is "Etiqueta", the tracking number and a 0: 3230000009 gives
    // Etiqueta32300000090.pdf. The order of the names proves the order of printing.
    QCOMPARE(Nombres, (QStringList{"Etiqueta32300000090.pdf", "Etiqueta3230000R010.pdf",
                                   "Etiqueta" + kReimpresa + "0.pdf"}));
    QCOMPARE(Leer(Carpeta("CORREOS_EXPRESS/Etiqueta" + kReimpresa + "0.pdf")), kPdf);
    data::DataSet& l = datos_->RxExpediciones;
    // The send leaves the list in id order on its first row, though it began sorted by weight on
    // the last one.
    QCOMPARE(l.recNo(), 1);
    QCOMPARE(l.fieldByName("IdAlbaranesVenta_Aux").asInteger(), albaran9_);
}

// An error the window does not catch stops the loop: the rows after it are not sent.
void TstEnvioExpedicionesCorreosExpress::UnErrorDeTransporteParaElBucle() {
    // A single answer is enough, because the loop must end at the first shipment; the count of
    // requests below confirms it.
    falso_->Encolar(RespuestaCEX::Http500Html());
    TFormExpediciones* f = AbrirLista();
    QVERIFY(f);
    const QVariantList Antes = Expedicion("ALBARANVENTA = 9");
    const qsizetype Avisos = mensajes_->recorded().size();
    QTest::mouseClick(f->BitBtnCorreoExpress, Qt::LeftButton);
    const QList<ui::Message> Mensajes = mensajes_->recorded().mid(Avisos);
    QCOMPARE(Mensajes.size(), 1);
    // The message names the shipment id, not the number of the delivery note.
    QVERIFY2(Mensajes[0].text.contains(QStringLiteral("expedición %1").arg(albaran9_)),
             qPrintable(Mensajes[0].text));
    QVERIFY2(Mensajes[0].text.contains(QStringLiteral("error HTTP 500")),
             qPrintable(Mensajes[0].text));
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
    // The whole row is compared with its earlier state, so a partial write-back would show up as
    // well.
    QCOMPARE(Expedicion("ALBARANVENTA = 9"), Antes);
    QVERIFY(Expedicion("ID_CABRMACLIENTE = 1").value(1).toString().isEmpty());
    QVERIFY(Trabajos().isEmpty());
    // The error must not close or replace the shipment window.
    QCOMPARE(FormExpediciones.data(), f);
}

QTEST_MAIN(TstEnvioExpedicionesCorreosExpress)
#include "tst_envioexpedicionescorreosexpress.moc"
