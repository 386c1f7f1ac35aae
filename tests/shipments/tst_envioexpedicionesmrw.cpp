// The shipment window's MRW send, offscreen: opened from the main window's "Asignar
// Expediciones" on the sample database, the list of an MRW agency applied, and "Enviar a  "
// of MRW recording the ticked shipments at the fake MRW service in id order, writing them back
// and printing their labels on the capture backend.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "fakes/falsomrw.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/data/datasetmodel.h"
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
#include "shell/llamadamensajeria.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/enviomensajeria.h"
#include "support/esquema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;

namespace {

// Served as the label of each shipment, so saved files and print jobs are compared with it byte
// for byte and told apart by name.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
const QDate kHoy(2026, 3, 9);
// Tracking number that note 11 already carries when the list opens; the reprint must ask for it
// and leave it unchanged.
const QString kReimpresa = QStringLiteral("027000000666");

// An unreadable or absent file comes back as an empty array and so fails the comparison with kPdf.
QByteArray Leer(const QString& Ruta) {
    QFile F(Ruta);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// The operation names in order of arrival. Comparing this list checks at once which calls were
// made, how many and in what sequence.
QStringList Operaciones(const FalsoMRW& F) {
    QStringList S;
    for (const auto& P : F.Peticiones()) S << P.Operacion;
    return S;
}

// Value of the first SOAP header entry with that path. An absent entry gives "<ninguna>", which
// keeps it distinct from one that is present but empty.
QString Cabecera(const fakes::PeticionMRW& P, const QString& Ruta) {
    for (const auto& [R, Valor] : P.Cabecera)
        if (R == Ruta) return Valor;
    return QStringLiteral("<ninguna>");
}

// A click of the user on a cell of the grid (a tick cell toggles on it).
void Clic(TvdDBGrid* g, int Fila, const char* Campo) {
    // The column is looked up from the field through the data model, so the click doesn't depend
    // on the order of the grid's columns.
    const QModelIndex i =
        g->model()->index(Fila, g->modeloDatos()->columnOf(&g->dataSet()->fieldByName(Campo)));
    // The row may lie outside the visible part; without scrolling first, the rectangle's centre
    // could fall outside the viewport and the click would miss the cell.
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

}  // namespace

// init prepares a list of four shipments in different states, and each test queues the fake's
// answers, opens the list with AbrirListaMRW and clicks the MRW button once. The results are read
// from outside the window: requests at the fake, rows committed to the database, PDF files in the
// MRW folder, captured print jobs and recorded messages.
class TstEnvioExpedicionesMrw : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void EnviaLasMarcadasEnOrdenDeExpedicion();
    void UnErrorParaOSoloSaltaLaFila_data();
    void UnErrorParaOSoloSaltaLaFila();
    void GrabadaYModificada_data();
    void GrabadaYModificada();

private:
    void Ejecutar(const QString& Sql);
    QVariantList Expedicion(const QString& Donde);
    // Gives nullptr when a step of the opening fails, so a test verifies the pointer before going
    // on.
    TFormExpediciones* AbrirListaMRW();
    QString Carpeta(const QString& Nombre) const;
    QList<print::CapturedJob> Trabajos() const;
    QStringList Pdfs() const;

    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<FalsoMRW> falso_;
    // Factory replaced by init, handed back by cleanup so that the registration doesn't keep a
    // lambda pointing at this object.
    FabricaVentanaMensajeria anterior_;
    // The factory lambda reads it through this whenever a courier window is made, so changes made
    // in init reach the window.
    PiezasMRW piezas_;
    // the list's rows, by shipment id
    int albaran5_ = 0, albaran6_ = 0, rma1_ = 0, albaran11_ = 0;
};

// Commits at once, so the program's own connection and later transactions see the prepared data.
void TstEnvioExpedicionesMrw::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// A shipment as a transaction of its own sees it: what was committed.
QVariantList TstEnvioExpedicionesMrw::Expedicion(const QString& Donde) {
    db::Transaction t(host_->database());
    // Callers read the columns by position: 0 INTEGRACION_NALBARAN, 1 TRACKLING, 2 STATUSENVIO, 3
    // FECHAENVIO, 4 ENVIOWSMODIFICADO_SN.
    const QVariantList Fila = testsupport::Fila(
        t, QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, FECHAENVIO, "
                          "ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX WHERE ") +
               Donde);
    t.commit();
    return Fila;
}

QString TstEnvioExpedicionesMrw::Carpeta(const QString& Nombre) const {
    return QDir(carpeta_->path()).filePath(Nombre);
}

QList<print::CapturedJob> TstEnvioExpedicionesMrw::Trabajos() const {
    // Same folder name as the CarpetaCaptura entry that init writes.
    return print::capturedJobs(Carpeta(QStringLiteral("Capturas")));
}

QStringList TstEnvioExpedicionesMrw::Pdfs() const {
    // The tests use only the number of files. A folder with no PDF gives an empty list, which is
    // what a stopped send must leave.
    return QDir(Carpeta(QStringLiteral("MRW"))).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

void TstEnvioExpedicionesMrw::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    // Folder where the tests look for the saved labels.
    QDir(carpeta_->path()).mkdir(QStringLiteral("MRW"));
    // Has to exist before Ruvalo.ini is written, as its address and namespace are copied into the
    // file.
    falso_ = std::make_unique<FalsoMRW>();
    {
        files::IniFile Ini(Carpeta(QStringLiteral("Ruvalo.ini")));
        Ini.writeString("SEUR", "ControladorODBC", fixtures::kSeurOdbcDriver);
        Ini.writeString("Impresion", "Sistema", "Captura");
        Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
        Ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
        Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
        // The production address leads to the fake, so the send is exercised with the settings of
        // a real shipment and not those of a trial one.
        Ini.writeString("MRW", "DireccionProduccion", falso_->Direccion());
        // a test service nobody answers: a send there would fail, not pass unseen
        Ini.writeString("MRW", "DireccionPruebas", "http://127.0.0.1:9/MRWEnvio.asmx");
        Ini.writeString("MRW", "EspacioNombres", falso_->Espacio());
    }
    // the company's label printer: the second one
    files::IniFile(Carpeta(QStringLiteral("Config_Envios_MRW.ini")))
        .writeInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    mensajes_->setEcho(true);
    // Registered as a plain pointer while mensajes_ keeps the ownership; cleanup unregisters it
    // before it is replaced.
    ui::setMessages(mensajes_.get());

    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    // An MRW branch named after its town, with the company's MRW settings row ("04"). Its list:
    // note 5 (not recorded yet), note 6 (left unticked), return 1 (a heavy one, with a tax id
    // of its own) and note 11, made last and recorded already (a reprint).
    Ejecutar(
        "UPDATE AGENCIASTRANSPORTE SET NOMBRE = 'MRW Valencia' WHERE IDAGENCIASTRANSPORTE = 4");
    // Clears the traces of an earlier recording. With them gone, note 5 goes the full way: first
    // TransmEnvio, then GetEtiquetaEnvio.
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL, "
        "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 0 WHERE ALBARANVENTA = 5");
    // The weight does two jobs: it puts return 1 first when the list is sorted by weight, ahead of
    // note 5 although its id is higher, and it exceeds a thousand, which tests how the weight is
    // written in the request.
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 4, PESO = 1234.5 "
        "WHERE ID_CABRMACLIENTE = 1");
    Ejecutar("UPDATE CABECERARMACLIENTES SET NIF = 'B28999999' WHERE IDCABRMA = 1");
    // FORMAENVIO carries the name that agency 4 was given above, so the renaming has to come
    // first. The lookup below then requires the note's shipment to belong to that agency.
    Ejecutar(
        "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, SERIEDOCUMENTO, NUMERO, "
        "FECHAALBARAN, REFERENCIAALBARAN, ESTADO, CLIENTE, DIRECCIONENVIO, ALMACEN, "
        "FORMAENVIO, FORMAPAGO, NOMBRECLIENTE, RAZONSOCIALCLIENTE, DOMICILIOCLIENTE, "
        "LOCALIDADCLIENTE, PROVINCIACLIENTE, CODIGOPOSTALCLIENTE, NIFCLIENTE) "
        "VALUES (11, 1, 1, 11, '2024-02-09 10:00:00', 'PED-1011', 'C', 1, 1, 1, "
        "'MRW Valencia', 1, 'Ferretería Centro', 'Ferretería Centro SL', "
        "'Calle de Narváez 20', 'MADRID', 'MADRID', '28009', 'B28000001')");
    // Gives note 11 a complete recipient and the marks of a finished recording: tracking number,
    // request number SOL-11 and no pending change. GrabadaYModificada later raises the change flag
    // to reach the other path.
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET BULTOS = 1, PESO = 4, DIRECCIONENVIO = 1, "
        "DESTINATARIO_NOMBRE1 = 'Tienda Princesa', DESTINATARIO_DIRECCION1 = 'Calle de la "
        "Princesa 25', DESTINATARIO_POBLACION = 'MADRID', DESTINATARIO_PROVINCIA = 'MADRID', "
        "DESTINATARIO_PAIS = 'España', DESTINATARIO_PAISCOD = 'ES', "
        "CPDESTINO_TRANSPORTE = '28008', ENTREGAR_SABADOS = 0, TRACKLING = '" +
        kReimpresa +
        "', INTEGRACION_NALBARAN = 'SOL-11', ENVIOWSMODIFICADO_SN = 0 "
        "WHERE ALBARANVENTA = 11");
    {
        db::Transaction t(host_->database());
        const auto Id = [&](const char* Donde) {
            return testsupport::Valor(
                       t, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                         "WHERE ") +
                              QString::fromLatin1(Donde))
                .toInt();
        };
        albaran5_ = Id("ALBARANVENTA = 5");
        albaran6_ = Id("ALBARANVENTA = 6");
        rma1_ = Id("ID_CABRMACLIENTE = 1");
        // Asking for agency 4 as well ties the id to the shipment that will appear in the MRW
        // list.
        albaran11_ = Id("ALBARANVENTA = 11 AND AGENCIATRANSPORTE = 4");
        t.commit();
    }
    // The queued answers and expected requests rely on this order of ids: note 5, note 6, return
    // 1, note 11. If the sample data broke it, the tests would fail here and not in some later
    // comparison.
    QVERIFY(albaran5_ < albaran6_ && albaran6_ < rma1_ && rma1_ < albaran11_);

    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    RegistrarVentanaExpediciones();
    // Registers the question shown for a shipment already recorded and changed since, which
    // GrabadaYModificada answers.
    RegistrarPreguntaYaGrabada();
    // the program's MRW window, with today fixed and no pause before a resend
    piezas_ = PiezasProgramaMRW();
    piezas_.Envio.Hoy = [] { return kHoy; };
    // Noon of the same fixed day, so the date and the date with time agree with each other.
    piezas_.Envio.Ahora = [] { return QDateTime(kHoy, QTime(12, 0)); };
    piezas_.Envio.Esperar = [](int) {};
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
    // The lambda makes a new window from piezas_ on each call, in place of the program's own
    // factory, which is kept for cleanup.
    anterior_ = CambiarVentanaMensajeria(Mensajeria::MRW, [this] {
        return std::unique_ptr<VentanaEtiquetaMensajeria>(
            std::make_unique<VentanaEtiquetaMRW>(piezas_));
    });
}

// The order matters: the courier factory is restored first, the main window goes before the data
// modules, and the database after them. Messages are unregistered when no window is left to show
// one, and the folder is removed near the end because the other objects work with files in it.
void TstEnvioExpedicionesMrw::cleanup() {
    CambiarVentanaMensajeria(Mensajeria::MRW, std::move(anterior_));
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

// The main window's "Asignar Expediciones", the agency search answered with MRW Valencia's
// code, the selection applied, note 6 unticked by a click, and the list sorted on another
// column than the shipment id.
TFormExpediciones* TstEnvioExpedicionesMrw::AbrirListaMRW() {
    // Positional program arguments; the third is the path of the test database, the fifth and
    // sixth its user and password.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "A01"});
    principal_->resize(1400, 900);
    principal_->show();
    // Clicks and focus need a window that is really shown, so the opening gives up if it isn't
    // exposed in time.
    if (!QTest::qWaitForWindowExposed(principal_.get())) return nullptr;
    {
        // the search windows take their pick from the scripted answers meanwhile
        qputenv(ui::kAnswersVariable, "respuestas.txt");
        // Undone on leaving the block, also by an early return. The later dialogs of the send must
        // not run under the search's answering mode.
        const auto Busqueda = qScopeGuard([] { qunsetenv(ui::kAnswersVariable); });
        // Must be waiting before the action is triggered, because the search takes its pick during
        // the opening.
        mensajes_->addAnswers({"MRW"});
        principal_->ActionExpediciones->trigger();
        auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
        if (!f) return nullptr;
        // Runs the event loop until the search result has reached the window; 4 is the agency
        // renamed in init.
        if (!QTest::qWaitFor([f] { return f->idAgencia == 4; })) return nullptr;
    }
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    f->SpeedButtonSeleccion->click();
    data::DataSet& l = datos_->RxExpediciones;
    // The four shipments prepared in init must be listed, and nothing else.
    if (f->Lista().vacio != 0 || l.recordCount() != 4) return nullptr;
    // Stops with the cursor on note 6, whose position the click below needs.
    for (l.first(); !l.eof(); l.next())
        if (l.fieldByName("IdAlbaranesVenta_Aux").asInteger() == albaran6_) break;
    // recNo counts from one and grid rows from zero: on the second record recNo is 2 and the row
    // to click is 1.
    Clic(f->vdDBGridExpediciones, l.recNo() - 1, "Seleccionar");
    // The rows come ticked, so one click must have cleared this one. If it did not register, the
    // test stops here instead of sending note 6 as well.
    if (l.fieldByName("Seleccionar").asInteger() != 0) return nullptr;
    // heaviest first: return 1, note 5, note 6, note 11
    dynamic_cast<data::MemoryDataSet&>(l).sortOnFields("Peso", true, true);
    // Leaves the cursor on the last row, so the send has to go back to the start by itself and put
    // the rows in id order.
    l.last();
    return f;
}

void TstEnvioExpedicionesMrw::EnviaLasMarcadasEnOrdenDeExpedicion() {
    // Five answers for three shipments: recording and label for note 5, recording and label for
    // return 1, and only a label for note 11, which is recorded already.
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-5"), QStringLiteral("027000000005")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-R1"), QStringLiteral("027000000011")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    TFormExpediciones* f = AbrirListaMRW();
    QVERIFY(f);
    QCOMPARE(f->LabelNombreAgencia->text(), QString("MRW Valencia"));
    QVERIFY(!f->BitBtnMrw->isHidden());
    QVERIFY(f->BitBtnMrw->isEnabled());
    QCOMPARE(f->BitBtnMrw->text(), QString("Enviar a  "));
    QVERIFY(f->BitBtnSEUR->isHidden());
    QVERIFY(f->BitBtnCorreoExpress->isHidden());
    QVERIFY(f->BitBtnModificarMrw->isEnabled());
    // Marks where the messages of the send begin, leaving out those of the opening.
    const qsizetype Avisos = mensajes_->recorded().size();
    QTest::mouseClick(f->BitBtnMrw, Qt::LeftButton);

    QCOMPARE(mensajes_->recorded().mid(Avisos), QList<ui::Message>());
    // note 5 sent, return 1 sent, note 11 reprinted; note 6 was not ticked
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Operaciones(*falso_), (QStringList{"TransmEnvio", "GetEtiquetaEnvio", "TransmEnvio",
                                                "GetEtiquetaEnvio", "GetEtiquetaEnvio"}));
    for (const auto& P : Peticiones)
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
    QCOMPARE(Peticiones[0].Valor("request/DatosServicio/Referencia"), QStringLiteral("A/5"));
    // The label is asked for with the number the fake gave in answer to the recording just before,
    // here 027000000005.
    QCOMPARE(Peticiones[1].Valor("request/NumeroEnvio"), QStringLiteral("027000000005"));
    // the return: the normal account, no pickup, its own tax id, no reference nor declared
    // value, today, and its weight without the first point
    const auto& R = Peticiones[2];
    QCOMPARE(Cabecera(R, "AuthInfo/CodigoFranquicia"), QStringLiteral("02800"));
    QCOMPARE(Cabecera(R, "AuthInfo/CodigoAbonado"), QStringLiteral("012345"));
    QCOMPARE(Cabecera(R, "AuthInfo/UserName"), QStringLiteral("levante_mrw"));
    QCOMPARE(R.Valor("request/DatosRecogida/Direccion/Via"), QString());
    QCOMPARE(R.Valor("request/DatosRecogida/Nif"), QString());
    QCOMPARE(R.Valor("request/DatosEntrega/Nif"), QStringLiteral("B28999999"));
    // Two checks for one field: the element must be in the request, and it must be empty.
    QVERIFY(R.Tiene("request/DatosServicio/Referencia"));
    QCOMPARE(R.Valor("request/DatosServicio/Referencia"), QString());
    QVERIFY(R.Tiene("request/DatosServicio/ValorDeclarado"));
    QCOMPARE(R.Valor("request/DatosServicio/ValorDeclarado"), QString());
    QCOMPARE(R.Valor("request/DatosServicio/Fecha"), QStringLiteral("09/03/2026"));
    // 1234.5 goes out with a decimal comma, three decimals and no separator for the thousands.
    QCOMPARE(R.Valor("request/DatosServicio/Peso"), QStringLiteral("1234,500"));
    QCOMPARE(Peticiones[3].Valor("request/NumeroEnvio"), QStringLiteral("027000000011"));
    // The reprint asks for the number stored on the row, without a new recording before it.
    QCOMPARE(Peticiones[4].Valor("request/NumeroEnvio"), kReimpresa);
    QCOMPARE(Peticiones[4].Valor("request/FechaInicioEnvio"), QString());

    // written back and committed: a fresh attachment sees both sends, the reprint changes
    // nothing
    const QVariantList Nota = Expedicion("ALBARANVENTA = 5");
    QCOMPARE(Nota.value(0).toString(), QStringLiteral("SOL-5"));
    QCOMPARE(Nota.value(1).toString(), QStringLiteral("027000000005"));
    QCOMPARE(Nota.value(2).toInt(), 1);
    // The shipping date is stored without a time of day: kHoy at midnight, compared here as UTC to
    // match the value read.
    QCOMPARE(Nota.value(3).toDateTime(), QDateTime(kHoy, QTime(0, 0), Qt::UTC));
    QCOMPARE(Nota.value(4).toInt(), 0);
    const QVariantList Devolucion = Expedicion("ID_CABRMACLIENTE = 1");
    QCOMPARE(Devolucion.value(0).toString(), QStringLiteral("SOL-R1"));
    QCOMPARE(Devolucion.value(1).toString(), QStringLiteral("027000000011"));
    QCOMPARE(Devolucion.value(2).toInt(), 1);
    const QVariantList Reimpresa = Expedicion("ALBARANVENTA = 11");
    QCOMPARE(Reimpresa.value(0).toString(), QStringLiteral("SOL-11"));
    QCOMPARE(Reimpresa.value(1).toString(), kReimpresa);
    // Still 0, as before the send, whereas both recorded shipments moved to 1.
    QCOMPARE(Reimpresa.value(2).toInt(), 0);
    // Note 6 was unticked, so it must have received no tracking number.
    QVERIFY(Expedicion("ALBARANVENTA = 6").value(1).toString().isEmpty());

    // each label saved in "MRW" and printed once on the company's label printer, in order
    for (const QString& N :
         {QStringLiteral("027000000005"), QStringLiteral("027000000011"), kReimpresa})
        QCOMPARE(Leer(Carpeta("MRW/Etiqueta" + N + ".pdf")), kPdf);
    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), 3);
    QStringList Nombres;
    for (const auto& J : Jobs) {
        QCOMPARE(J.printer, QStringLiteral("Etiquetas"));
        QCOMPARE(J.data, kPdf);
        Nombres << J.jobName;
    }
    // The names follow the order of the ids and not the weight order in which the list was left,
    // where return 1 came first.
    QCOMPARE(Nombres, (QStringList{"Etiqueta027000000005.pdf", "Etiqueta027000000011.pdf",
                                   "Etiqueta" + kReimpresa + ".pdf"}));

    // the list in id order, back on its first row
    data::DataSet& l = datos_->RxExpediciones;
    // The click began with the cursor on the last row of a list sorted by weight; afterwards the
    // first row is current and it is note 5, the lowest id.
    QCOMPARE(l.recNo(), 1);
    QCOMPARE(l.fieldByName("IdAlbaranesVenta_Aux").asInteger(), albaran5_);
    QVERIFY(principal_->isVisible());
}

void TstEnvioExpedicionesMrw::UnErrorParaOSoloSaltaLaFila_data() {
    // The answer type travels as an int and is turned back into the enum in the test. The number
    // of operations also tells the test whether the loop is expected to go on: one means stopped,
    // four means that the remaining shipments were handled.
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<QStringList>("operaciones");
    QTest::addColumn<QString>("mensaje");
    // a fault the MRW window does not catch: the rows after it are not sent
    QTest::newRow("fallo SOAP") << int(RespuestaMRW::Tipo::FalloSoap) << QStringList{"TransmEnvio"}
                                << "Servidor ocupado";
    QTest::newRow("HTTP 500") << int(RespuestaMRW::Tipo::Http500Html) << QStringList{"TransmEnvio"}
                              << "error HTTP 500";
    // MRW's refusal of one shipment: shown, and the others go on
    QTest::newRow("error de MRW") << int(RespuestaMRW::Tipo::ErrorMRW)
                                  << QStringList{"TransmEnvio", "TransmEnvio", "GetEtiquetaEnvio",
                                                 "GetEtiquetaEnvio"}
                                  << "Servidor ocupado";
}

void TstEnvioExpedicionesMrw::UnErrorParaOSoloSaltaLaFila() {
    QFETCH(int, respuesta);
    QFETCH(QStringList, operaciones);
    QFETCH(QString, mensaje);
    RespuestaMRW Primera = RespuestaMRW::Fallo(QStringLiteral("Servidor ocupado"));
    // Fallo supplies the text and the row of the table decides the form of the failure. With
    // Http500Html the message to expect is the HTTP error and not "Servidor ocupado".
    Primera.tipo = RespuestaMRW::Tipo(respuesta);
    falso_->Encolar(Primera);
    // True only for the refusal by MRW, whose row lists four operations.
    const bool Sigue = operaciones.size() > 1;
    if (Sigue) {
        // Answers for the shipments after the refused one: the recording of return 1, its label,
        // and the label of the reprint of note 11.
        falso_->Encolar(
            RespuestaMRW::Exito(QStringLiteral("SOL-R1"), QStringLiteral("027000000011")));
        falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
        falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    }
    TFormExpediciones* f = AbrirListaMRW();
    QVERIFY(f);
    // Taken before the click so that the complete row can be compared afterwards, whatever the
    // kind of failure.
    const QVariantList Antes = Expedicion("ALBARANVENTA = 5");
    const qsizetype Avisos = mensajes_->recorded().size();
    QTest::mouseClick(f->BitBtnMrw, Qt::LeftButton);

    const QList<ui::Message> Mensajes = mensajes_->recorded().mid(Avisos);
    QCOMPARE(Mensajes.size(), 1);
    QVERIFY2(Mensajes[0].text.contains(mensaje), qPrintable(Mensajes[0].text));
    QCOMPARE(Operaciones(*falso_), operaciones);
    // Together with the list of operations, this shows that no prepared answer was left unused.
    QCOMPARE(falso_->Pendientes(), 0);
    // the first shipment stays as it was; only a refusal lets the others through
    QCOMPARE(Expedicion("ALBARANVENTA = 5"), Antes);
    // When the loop stops at note 5, return 1 stays without a tracking number; after a refusal it
    // gets the one from its own answer.
    QCOMPARE(Expedicion("ID_CABRMACLIENTE = 1").value(1).toString(),
             Sigue ? QStringLiteral("027000000011") : QString());
    // Two labels when the loop goes on, those of return 1 and note 11. The failed note 5 adds none
    // in either case.
    QCOMPARE(Pdfs().size(), Sigue ? 2 : 0);
    QCOMPARE(Trabajos().size(), Sigue ? 2 : 0);
    // the window stays, the list usable
    QCOMPARE(FormExpediciones.data(), f);
    QVERIFY(datos_->RxExpediciones.active());
}

// One row per button of the dialog. The length of the operations list drives the test: none when
// the dialog is closed, one for printing only, two for recording again and then fetching the
// label.
void TstEnvioExpedicionesMrw::GrabadaYModificada_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QStringList>("operaciones");
    QTest::newRow("-1: cerrar") << "Cerrar" << QStringList();
    QTest::newRow("0: volver a grabar")
        << "VOLVER A GRABAR" << QStringList{"TransmEnvio", "GetEtiquetaEnvio"};
    QTest::newRow("1: solo imprimir")
        << "SOLO IMPRIMIR ETIQUETA" << QStringList{"GetEtiquetaEnvio"};
}

// Note 11, recorded and changed since, is the only ticked row: the dialog names its delivery
// note and decides.
void TstEnvioExpedicionesMrw::GrabadaYModificada() {
    QFETCH(QString, respuesta);
    QFETCH(QStringList, operaciones);
    // Done before the list is opened, so that the rows loaded into it already carry the change
    // flag.
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET ENVIOWSMODIFICADO_SN = 1 WHERE ALBARANVENTA = 11");
    // Only recording again needs an answer with a new number; the label answer queued after it
    // serves both remaining choices.
    if (operaciones.size() == 2)
        falso_->Encolar(
            RespuestaMRW::Exito(QStringLiteral("SOL-111"), QStringLiteral("027000000111")));
    if (!operaciones.isEmpty()) falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    TFormExpediciones* f = AbrirListaMRW();
    QVERIFY(f);
    data::DataSet& l = datos_->RxExpediciones;
    // Unticks the other rows through the dataset, without clicks. Note 6 is already unticked and
    // is simply set to 0 again. The continue still moves on to the next record, since the step
    // belongs to the loop header.
    for (l.first(); !l.eof(); l.next()) {
        if (l.fieldByName("IdAlbaranesVenta_Aux").asInteger() == albaran11_) continue;
        l.edit();
        l.fieldByName("Seleccionar").setValue(0);
        l.post();
    }
    const QVariantList Antes = Expedicion("ALBARANVENTA = 11");
    const qsizetype Avisos = mensajes_->recorded().size();
    // Added after the list is open, so the agency search can't take it; the dialog of the send is
    // the one to consume it.
    mensajes_->addAnswers({respuesta});
    QTest::mouseClick(f->BitBtnMrw, Qt::LeftButton);

    // An empty list proves that the dialog was really asked and took its answer.
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    const QList<ui::Message> Mensajes = mensajes_->recorded().mid(Avisos);
    QCOMPARE(Mensajes.size(), 1);
    QCOMPARE(Mensajes[0].kind, ui::MessageKind::Dialog);
    QCOMPARE(Mensajes[0].caption, QString("  Expedición YA GRABADA"));
    // The dialog speaks of number 11, the delivery note, and not of the shipment id kept in
    // albaran11_.
    QCOMPARE(Mensajes[0].text, QString("La Expedición 11 ha sido Modificada y YA estaba GRABADA "
                                       "en el Sistema de MRW"));
    QCOMPARE(Operaciones(*falso_), operaciones);
    const QVariantList Despues = Expedicion("ALBARANVENTA = 11");
    // Recording again replaces the tracking number and clears the change flag. The other two
    // choices must leave the row exactly as it was, so the flag stays raised after a mere print.
    if (operaciones.size() == 2) {
        QCOMPARE(Despues.value(1).toString(), QStringLiteral("027000000111"));
        QCOMPARE(Despues.value(4).toInt(), 0);
    } else {
        QCOMPARE(Despues, Antes);
    }
    // Printing only uses the number stored from the earlier recording.
    if (operaciones.size() == 1)
        QCOMPARE(falso_->Peticiones()[0].Valor("request/NumeroEnvio"), kReimpresa);
    // Closing the dialog prints nothing; each of the other two choices prints one label.
    QCOMPARE(Trabajos().size(), operaciones.isEmpty() ? 0 : 1);
    QCOMPARE(l.recNo(), 1);
}

// Supplies the main function with a QApplication, which the windows need, and runs the private
// slots as tests.
QTEST_MAIN(TstEnvioExpedicionesMrw)
#include "tst_envioexpedicionesmrw.moc"
