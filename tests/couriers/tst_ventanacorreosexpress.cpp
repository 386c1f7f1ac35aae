// The Correos Express window on a host database with the module's schema and sample documents,
// sending to the fake Correos Express service.
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "couriers/correosexpress/TFormConfiguracionEnviosCorreosExpress.h"
#include "fakes/falsocorreosexpress.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/enviospendientes.h"
#include "shell/llamadamensajeria.h"
#include "support/esquema.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fakes::FalsoCorreosExpress;
using fakes::RespuestaCEX;

namespace {

// The smallest text that carries a PDF header and end marker. The queued answers hand it over as
// the label, so a test only has to look at which file was written and printed.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n%%EOF\n");
// A fixed date that the window receives through Envio.Hoy, so the date sent doesn't depend on the
// day the test runs: 9 March 2026 must reach the service as "09032026".
const QDate kHoy(2026, 3, 9);

}  // namespace

// The tests drive the settings window from outside: queue an answer on the fake service, build a
// window on piezas_, call Preparar, then act on it. Results are checked in four places: the
// requests the fake received, the committed rows, the shared dataset's state and the recorders
// below. The database, the dataset and the fake's request list live through the whole run, so
// tests put back the rows that others rely on and count requests from a starting size.
class TstVentanaCorreosExpress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void AlbaranGraba();
    void DevolucionDeClienteOcasional();
    void DocumentoInexistente();
    void Reimpresion();
    void EnvioCortadoPreguntaAntesDeGrabar();
    void MostrarConFila();
    void SinFilaSeAnade();
    void AceptarGrabaYCerrarCancela();
    void RutaDelFichero();
    void RutaTecleadaNoSeGuardaAlDestruirLaVentana();
    void ModalDesdeElPanel();
    void AbreCentradaSobreLaPrincipal();
    void EditarServiciosAbreElCatalogo();
    void Capturas();

private:
    // The list follows the SELECT's order, and the tests index it by position: 0
    // INTEGRACION_NALBARAN, 1 TRACKLING, 2 STATUSENVIO, 3 FECHAENVIO, 4 ENVIOWSMODIFICADO_SN.
    // Changing the column order breaks those checks.
    QVariantList Envio(const QString& Donde);
    void Ejecutar(const QString& Sql);
    std::unique_ptr<TFormConfiguracionEnviosCorreosExpress> Ventana();
    QString Columna(const char* Columna);

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<FalsoCorreosExpress> falso_;
    // The pieces given to windows built by Ventana(). Its lambdas write to the recorders below
    // through this. A test that needs a different piece changes a copy, so later tests keep this
    // set.
    PiezasCorreosExpress piezas_;
    QStringList impresos_;
    std::vector<int> guardadas_;
    // Each entry joins the panel's text, or "fin" when it is hidden, with the window's size at
    // that moment.
    QStringList esperas_;
    int catalogos_ = 0;
    int agenciaCatalogo_ = 0;
    int terminados_ = 0;
    int cargas_ = 0;
};

// Commits in its own transaction, so the change is there for the transactions that the window and
// the checks open afterwards.
void TstVentanaCorreosExpress::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// A shipment as a transaction of its own sees it: what was committed.
QVariantList TstVentanaCorreosExpress::Envio(const QString& Donde) {
    db::Transaction t(host_->database());
    // Donde goes into the statement as it stands, so it has to be a complete condition. Callers
    // select by ALBARANVENTA for delivery notes and by ID_CABRMACLIENTE for returns.
    const QVariantList Fila = testsupport::Fila(
        t, QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, FECHAENVIO, "
                          "ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX WHERE ") +
               Donde);
    t.commit();
    return Fila;
}

// Reads one column of the settings row, the one with id 2. A column name can't be a bound
// parameter, so it is placed in the text. Because the read has its own transaction, an edit still
// pending in the window's dataset doesn't show here.
QString TstVentanaCorreosExpress::Columna(const char* Columna) {
    db::Transaction t(host_->database());
    const QString V =
        testsupport::Valor(t, QStringLiteral("SELECT %1 FROM TRANS_AGENCIASINTEGRACION "
                                             "WHERE ID_TRANS_AGENCIASINTEGRACION = 2")
                                  .arg(QString::fromLatin1(Columna)))
            .toString();
    t.commit();
    return V;
}

void TstVentanaCorreosExpress::initTestCase() {
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // The service is registered by plain pointer while mensajes_ keeps the ownership, so
    // cleanupTestCase has to unregister it before the object goes.
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // The arguments are positional. The third is the path of the fixture database, so host_ must
    // exist by now, and the fifth and sixth are its user and password.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
    // Both data modules work on the main window's database and transaction, which is why
    // principal_ is created before they are linked.
    datos_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->AbrirtEmpresas();

    carpeta_ = std::make_unique<QTemporaryDir>();
    // The program's folder becomes a temporary one. The settings file goes there, and so does the
    // CORREOS_EXPRESS subfolder, where AlbaranGraba expects to find the label.
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    QDir(carpeta_->path()).mkdir(QStringLiteral("CORREOS_EXPRESS"));
    falso_ = std::make_unique<FalsoCorreosExpress>();
    // The fake is created first because its two addresses are written here, one for recording
    // shipments and one for labels. This is how the window's requests end up at the fake.
    files::IniFile Ini(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")));
    Ini.writeString("CorreosExpress", "DireccionGrabacion", falso_->DireccionGrabacion());
    Ini.writeString("CorreosExpress", "DireccionEtiqueta", falso_->DireccionEtiqueta());

    // the contract's own opener, waiting panel, files and write-back; recorders for the rest
    const PiezasCorreosExpress& Programa = PiezasProgramaCorreosExpress();
    piezas_ = Programa;
    // Index 1 is "Etiquetas" in the two-entry list filled below. MostrarConFila expects the combo
    // box to stand there, and ModalDesdeElPanel moves it to 0 to see a different index saved.
    piezas_.AplicarImpresoraEtiquetas = [] { return 1; };
    piezas_.GuardarImpresoraEtiquetas = [this](int I) { guardadas_.push_back(I); };
    piezas_.LlenarImpresoras = [](QComboBox& Lista, int Indice) {
        Lista.clear();
        Lista.addItems({"Oficina", "Etiquetas"});
        Lista.setCurrentIndex(Indice);
    };
    piezas_.EstablecerImpresora = [](int) {};
    // Programa is captured by value, so the lambda holds the original pieces and doesn't call
    // itself through piezas_. The program's panel runs first and the size is noted after it, which
    // is why the tests read the shrunken 415x181 here.
    piezas_.MostrarEspera = [this, Programa](QWidget& V, const QString& Texto) {
        Programa.MostrarEspera(V, Texto);
        esperas_ << QStringLiteral("%1 %2x%3").arg(Texto).arg(V.width()).arg(V.height());
    };
    // Again the original runs first, so the size noted is the restored one, 800x631.
    piezas_.OcultarEspera = [this, Programa](QWidget& V) {
        Programa.OcultarEspera(V);
        esperas_ << QStringLiteral("fin %1x%2").arg(V.width()).arg(V.height());
    };
    piezas_.AbrirServiciosAgencia = [this](QWidget&, int IdAgencia) {
        ++catalogos_;
        agenciaCatalogo_ = IdAgencia;
    };
    // Counts the reload and still performs it, so the tests can tell accepting, one load, from
    // closing, none.
    piezas_.CargarConfiguracion = [this, Programa] {
        ++cargas_;
        Programa.CargarConfiguracion();
    };
    // Only a call with true counts, so terminados_ stays at 0 when a send ends without asking to
    // close.
    piezas_.Finalizar = [this](bool Cerrar) { terminados_ += Cerrar ? 1 : 0; };
    // Keeps the path instead of printing, so no printer is needed and the tests can check which
    // label file was chosen.
    piezas_.Envio.ImprimirPdf = [this](const QString& F) { impresos_ << F; };
    piezas_.Envio.Hoy = [] { return kHoy; };
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
}

// Takes things down in the reverse of the order they were built: the main window goes before the
// data modules, and the database it connected to goes last. The temporary folder stays until the
// test object itself is destroyed.
void TstVentanaCorreosExpress::cleanupTestCase() {
    falso_.reset();
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
    qunsetenv("RUVALO_DIR");
}

// Qt Test runs this before each test function. Only the recorders are emptied. Rows, the dataset's
// state and the fake's requests carry over, hence the Antes sizes and the restoring updates in the
// tests.
void TstVentanaCorreosExpress::init() {
    impresos_.clear();
    guardadas_.clear();
    esperas_.clear();
    catalogos_ = terminados_ = cargas_ = 0;
}

// The window has no parent and isn't shown. Preparar is left to the caller, since the tests want
// to act or check right after it.
std::unique_ptr<TFormConfiguracionEnviosCorreosExpress> TstVentanaCorreosExpress::Ventana() {
    return std::make_unique<TFormConfiguracionEnviosCorreosExpress>(nullptr, piezas_);
}

void TstVentanaCorreosExpress::AlbaranGraba() {
    // The answer has to be queued before the send, because GrabarEnvio makes its request during
    // the call.
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), QStringLiteral("3230000009"), {kPdf}));
    // Earlier tests may have left requests in the list, so this size is also the index of the
    // request made here.
    const size_t Antes = falso_->Peticiones().size();
    {
        // The inner scope destroys the window before the checks, so what they see is what was
        // committed and recorded, not what the window still holds.
        auto V = Ventana();
        V->Preparar();
        V->GrabarEnvio(9, true, QStringLiteral("AV"));
        QVERIFY(V->MemoJSON().contains(QStringLiteral("3230000009")));
    }
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), Antes + 1);
    const auto& P = Peticiones[Antes];
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
    QCOMPARE(P.Valor("ref"), QStringLiteral("A/9"));  // option 1 of the settings row
    QCOMPARE(P.Valor("fecha"), QStringLiteral("09032026"));
    QCOMPARE(P.Valor("nifDest"), QStringLiteral("B08000002"));
    QCOMPARE(P.Valor("solicitante"), QStringLiteral("555123"));
    QVERIFY(!P.Valor("nomRte").isEmpty());
    QVERIFY(!P.Valor("producto").isEmpty());

    // Recording must leave the note marked ENVIADO, with the courier's number, status 1, a
    // dispatch date and the modified flag at 0.
    const QVariantList Fila = Envio(QStringLiteral("ALBARANVENTA = 9"));
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("ENVIADO"));
    QCOMPARE(Fila.value(1).toString(), QStringLiteral("3230000009"));
    QCOMPARE(Fila.value(2).toInt(), 1);
    QVERIFY(Fila.value(3).isValid());
    QCOMPARE(Fila.value(4).toInt(), 0);
    QCOMPARE(impresos_.size(), 1);
    // The file name is the shipment number 3230000009 followed by a 0, inside the folder made in
    // initTestCase.
    QVERIFY(impresos_[0].endsWith(QStringLiteral("CORREOS_EXPRESS/Etiqueta32300000090.pdf")));
    QCOMPARE(esperas_, (QStringList{"Grabando Envio .... 415x181", "fin 800x631"}));
    QCOMPARE(terminados_, 1);
    QVERIFY(guardadas_.empty());  // freed without being closed
    // Takes the number off note 9 again. EnvioCortadoPreguntaAntesDeGrabar begins by requiring
    // that this note has none.
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL "
        "WHERE ALBARANVENTA = 9");
}

// Return 2 is of an occasional customer: found all the same, and its own NIF goes.
void TstVentanaCorreosExpress::DevolucionDeClienteOcasional() {
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), QStringLiteral("3230000R02"), {kPdf}));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        // With false as the second argument the window must not ask to finish, so terminados_
        // stays at 0, against 1 in AlbaranGraba. For a return the reference also goes out empty,
        // while a note sends "A/9".
        V->GrabarEnvio(2, false, QStringLiteral("RMA"));
    }
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), Antes + 1);
    QCOMPARE(Peticiones[Antes].Valor("ref"), QString());
    QVERIFY2(Peticiones[Antes].Problemas.isEmpty(),
             qPrintable(Peticiones[Antes].Problemas.join('\n')));
    QCOMPARE(terminados_, 0);
    QCOMPARE(Envio(QStringLiteral("ID_CABRMACLIENTE = 2")).value(1).toString(),
             QStringLiteral("3230000R02"));
}

void TstVentanaCorreosExpress::DocumentoInexistente() {
    const size_t Antes = falso_->Peticiones().size();
    auto V = Ventana();
    V->Preparar();
    // The error has to be a std::runtime_error that names the document. The request count is
    // compared afterwards to show that the lookup failed before anything was sent.
    try {
        V->GrabarEnvio(999, true, QStringLiteral("AV"));
        QFAIL("a missing note was sent");
    } catch (const std::runtime_error& E) {
        QVERIFY(QString::fromUtf8(E.what()).contains(QStringLiteral("999")));
    }
    QCOMPARE(falso_->Peticiones().size(), Antes);
    QCOMPARE(terminados_, 0);
    // Preparar puts the shared dataset into edit state and this send didn't complete, so the edit
    // is dropped here and not handed to the next test.
    datos_->tAgenciasIntegracion.cancel();
}

void TstVentanaCorreosExpress::Reimpresion() {
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '3230000777' WHERE ALBARANVENTA = 9");
    // Taken after the number is set and before the reprint, so the later comparison shows that
    // reprinting writes nothing to the shipment.
    const QVariantList Fila = Envio(QStringLiteral("ALBARANVENTA = 9"));
    falso_->Encolar(RespuestaCEX::Etiquetas({kPdf}));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        V->ReImprimirEtiqueta(9, true, QStringLiteral("AV"));
    }
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), Antes + 1);
    // A label request identifies the customer by the sender code 555123001, whereas recording a
    // shipment sends the client code 555123 as "solicitante".
    QCOMPARE(Peticiones[Antes].Valor("keyCli"), QStringLiteral("555123001"));
    QCOMPARE(Peticiones[Antes].Valor("nenvio"), QStringLiteral("3230000777"));
    QCOMPARE(Envio(QStringLiteral("ALBARANVENTA = 9")), Fila);
    QCOMPARE(impresos_.size(), 1);
    QCOMPARE(esperas_, (QStringList{"Imprimiendo Etiqueta .... 415x181", "fin 800x631"}));
    QCOMPARE(terminados_, 1);
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL WHERE ALBARANVENTA = 9");
}

// Stopped between the courier's answer and the write-back, as a kill would: the claim stays in
// the database, unlocked, the next try asks instead of sending, and recording again clears it
// once written back. The workstation keeps no note of its own: the database took the claim.
void TstVentanaCorreosExpress::EnvioCortadoPreguntaAntesDeGrabar() {
    const QVariantList Antes = Envio(QStringLiteral("ALBARANVENTA = 9"));
    QVERIFY(Antes.value(1).toString().isEmpty());
    // The claim is keyed by the shipment row's own id, not by the note number 9, so the id is
    // looked up first and must be positive.
    const EstadoEtiqueta Estado = datos_->LeerEstadoEtiqueta(Mensajeria::CorreosExpress, 9);
    const int Id = Estado.IdExpedicion;
    QVERIFY(Id > 0);
    const QString Nota =
        QDir(carpeta_->path())
            .filePath(QStringLiteral("CORREOS_EXPRESS/ENVIO_PENDIENTE_%1.TXT").arg(Id));
    // Each call reads in a new transaction and so sees only committed claims. An empty list means
    // there is none.
    const auto Reserva = [&] {
        db::Transaction t(host_->database());
        const QVariantList F = testsupport::Fila(
            t, QStringLiteral("SELECT MENSAJERIA, INICIO FROM TRANS_ENVIOSENCURSO WHERE "
                              "IDALBARANESVENTA_AUX = %1")
                   .arg(Id));
        t.commit();
        return F;
    };
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), QStringLiteral("3230000555"), {kPdf}));
    // The interruption goes into a copy. The later attempts use piezas_ and must run to the end.
    PiezasCorreosExpress Cortadas = piezas_;
    bool Notada = false;
    // Runs once the courier has answered and before the result is written back. It looks for the
    // claim from another transaction, then throws to stop the send at that point.
    Cortadas.Envio.Pendiente.TrasLlamada = [&] {
        Notada = !Reserva().isEmpty();
        throw std::runtime_error("parada tras la llamada");
    };
    {
        auto V = std::make_unique<TFormConfiguracionEnviosCorreosExpress>(nullptr, Cortadas);
        V->Preparar();
        // The exception must come out of GrabarEnvio. If it were swallowed there, the test would
        // go on as though the shipment had been completed.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 V->GrabarEnvio(9, false, QStringLiteral("AV")));
        datos_->tAgenciasIntegracion.cancel();
    }
    QVERIFY(Notada);  // committed before the answer came
    // The courier had answered with 3230000555, yet the shipment row is the same as before and no
    // label was printed. The claim is the only trace in the database.
    QCOMPARE(Envio(QStringLiteral("ALBARANVENTA = 9")), Antes);
    QVERIFY(impresos_.isEmpty());
    QVERIFY(!QFile::exists(Nota));
    // the claim, as another attachment reads it
    const QVariantList Fila = Reserva();
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("CORREOS EXPRESS"));
    // The claim's start time is kept because the question must quote it, the date as dd/MM/yyyy
    // and the time as HH:mm:ss.
    const QDateTime Enviado = Fila.value(1).toDateTime();
    QVERIFY(Enviado.isValid());

    // the next try from the shipment window: asked, nothing sent
    PeticionMensajeria P;
    // The request describes note 9 as the shipment window would ask for it. IdMostrado is the
    // number that the question is expected to show, "La Expedición 9".
    P.Llamador = LlamadorMensajeria::VentanaExpediciones;
    P.mensajeria = Mensajeria::CorreosExpress;
    P.IdDocumento = 9;
    P.IdMostrado = 9;
    ServiciosMensajeria S;
    S.PreguntarYaGrabada = &PreguntarYaGrabada;
    // Builds the label window on the uninterrupted pieces. The same services object serves both
    // attempts below.
    S.CrearVentana = [this](Mensajeria) -> std::unique_ptr<VentanaEtiquetaMensajeria> {
        return std::make_unique<VentanaEtiquetaCorreosExpress>(piezas_);
    };
    const size_t Peticiones = falso_->Peticiones().size();
    // The reply is queued before the call, because the question is asked and answered inside
    // LlamarMensajeria.
    mensajes_->addAnswers({"Cerrar"});
    // The state is read again for each attempt, so the decision rests on the claim now in the
    // database and not on the Estado read before the send.
    QCOMPARE(LlamarMensajeria(P, datos_->LeerEstadoEtiqueta(Mensajeria::CorreosExpress, 9), S),
             LlamadaEtiqueta::Ninguna);
    QCOMPARE(falso_->Peticiones().size(), Peticiones);
    const QString Pregunta = mensajes_->recorded().last().text;
    QVERIFY2(Pregunta.contains(QStringLiteral("La Expedición 9 se envió al Sistema de CORREOS "
                                              "EXPRESS el %1 a las %2")
                                   .arg(Enviado.toString(QStringLiteral("dd/MM/yyyy")),
                                        Enviado.toString(QStringLiteral("HH:mm:ss")))),
             qPrintable(Pregunta));
    // Declining leaves the claim where it was, so the following attempt asks again.
    QCOMPARE(Reserva().value(0).toString(), QStringLiteral("CORREOS EXPRESS"));

    // "VOLVER A GRABAR": recorded, written back and committed with the claim's removal
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), QStringLiteral("3230000556"), {kPdf}));
    mensajes_->addAnswers({"VOLVER A GRABAR"});
    QCOMPARE(LlamarMensajeria(P, datos_->LeerEstadoEtiqueta(Mensajeria::CorreosExpress, 9), S),
             LlamadaEtiqueta::GrabarEnvio);
    QCOMPARE(falso_->Peticiones().size(), Peticiones + 1);
    QCOMPARE(Envio(QStringLiteral("ALBARANVENTA = 9")).value(1).toString(),
             QStringLiteral("3230000556"));
    QVERIFY(Reserva().isEmpty());
    QVERIFY(!QFile::exists(Nota));
    // The pattern covers notes for any shipment id, where Nota covers only this one.
    QVERIFY(QDir(carpeta_->path() + "/CORREOS_EXPRESS")
                .entryList({"ENVIO_PENDIENTE_*"}, QDir::Files)
                .isEmpty());
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL "
        "WHERE ALBARANVENTA = 9");
}

void TstVentanaCorreosExpress::MostrarConFila() {
    auto V = Ventana();
    V->Preparar();
    QCOMPARE(V->windowTitle(), QStringLiteral("Configuración de envíos a Correos Express"));
    QCOMPARE(V->size(), QSize(800, 631));
    // Preparar selects the settings by integration key "02" and, when a row has it, opens that row
    // for editing straight away.
    QCOMPARE(datos_->ClaveIntegracionAgencias, QStringLiteral("02"));
    QCOMPARE(datos_->tAgenciasIntegracion.state(), data::State::Edit);
    QCOMPARE(V->LabelNombreServicio->text(), QStringLiteral("Paquete 24 horas"));
    QCOMPARE(V->vdDBEditPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(V->vdDBEditUsuario->text(), QStringLiteral("levante_cex"));
    QCOMPARE(V->vdDBEditCodigoRemitente->text(), QStringLiteral("555123001"));
    // This is the text for option 1 of the settings row, the same option that makes AlbaranGraba
    // send "A/9": the series, a slash and the note number.
    QCOMPARE(V->vdDBComboBoxReferencia->currentText(), QStringLiteral("Serie/Nº Albarán"));
    QCOMPARE(V->vdDBComboBoxComprobante->count(), 3);
    QCOMPARE(V->cmbPrinters->currentIndex(), 1);
    datos_->tAgenciasIntegracion.cancel();
}

void TstVentanaCorreosExpress::SinFilaSeAnade() {
    // Moving the only matching row to key 99 leaves nothing under "02", so Preparar has to start a
    // new row with its default values.
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET CLAVEINTEGRACION = '99' "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 2");
    {
        auto V = Ventana();
        V->Preparar();
        TvdIBDataSet& t = datos_->tAgenciasIntegracion;
        QCOMPARE(t.state(), data::State::Insert);
        QCOMPARE(t.fieldByName("DECIMALES_PESO_SN").asInteger(), 1);
        QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), QStringLiteral("02"));
        QCOMPARE(t.fieldByName("OPCION_REFERENCIA").asInteger(), 0);
        QCOMPARE(V->LabelNombreServicio->text(), QString());
        // The new row is discarded unposted. Otherwise a second row with key "02" could stand
        // beside the original once that is restored.
        t.cancel();
    }
    // The row is found by its id, since its key is the value that was changed.
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET CLAVEINTEGRACION = '02' "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 2");
}

void TstVentanaCorreosExpress::AceptarGrabaYCerrarCancela() {
    {
        auto V = Ventana();
        V->Preparar();
        datos_->tAgenciasIntegracion.fieldByName("CODIGOCLIENTE").setValue("555999");
        // Closing must drop the pending edit: the committed code is still 555123 and the
        // configuration isn't loaded again.
        V->BitBtnCerrar->click();
        QCOMPARE(Columna("CODIGOCLIENTE"), QStringLiteral("555123"));
        QCOMPARE(cargas_, 0);
    }
    {
        auto V = Ventana();
        V->Preparar();
        datos_->tAgenciasIntegracion.fieldByName("CODIGOCLIENTE").setValue("555999");
        V->BitBtnAceptar->click();
        // Columna reads through its own transaction, so finding 555999 here proves that accepting
        // committed the change and didn't merely post it.
        QCOMPARE(Columna("CODIGOCLIENTE"), QStringLiteral("555999"));
        QCOMPARE(cargas_, 1);
        // reopened on the saved row
        TvdIBDataSet& t = datos_->tAgenciasIntegracion;
        QVERIFY(t.active());
        QCOMPARE(t.state(), data::State::Browse);
        QCOMPARE(t.fieldByName("CODIGOCLIENTE").asString(), QStringLiteral("555999"));
        QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), QStringLiteral("02"));
    }
    // Restores the client code that AlbaranGraba expects as "solicitante" and that the first half
    // of this test compares with.
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET CODIGOCLIENTE = '555123' "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 2");
}

void TstVentanaCorreosExpress::RutaDelFichero() {
    auto V = Ventana();
    V->Preparar();
    V->DirectoryEditRutaFichero->setText(QStringLiteral("C:\\Envios"));
    // setText doesn't emit editingFinished, so the signal is raised by hand to run the window's
    // handler.
    emit V->DirectoryEditRutaFichero->editingFinished();
    QCOMPARE(datos_->tAgenciasIntegracion.fieldByName("RUTAFICHEROENVIO").asString(),
             QStringLiteral("C:\\Envios"));
    // an empty folder is not written
    V->DirectoryEditRutaFichero->clear();
    emit V->DirectoryEditRutaFichero->editingFinished();
    QCOMPARE(datos_->tAgenciasIntegracion.fieldByName("RUTAFICHEROENVIO").asString(),
             QStringLiteral("C:\\Envios"));
    datos_->tAgenciasIntegracion.cancel();
}

// A window destroyed while its folder entry has the focus: the dialog hides itself after the
// window's own destructor, and the entry's editingFinished must not reach the window then (it
// would write the folder typed into a row the window no longer shows).
void TstVentanaCorreosExpress::RutaTecleadaNoSeGuardaAlDestruirLaVentana() {
    QString Antes;
    {
        auto V = Ventana();
        V->Preparar();
        Antes = datos_->tAgenciasIntegracion.fieldByName("RUTAFICHEROENVIO").asString();
        // A widget gets the application's focus only in an active window, so the window is
        // activated and waited for before setFocus.
        V->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(V.get()));
        V->DirectoryEditRutaFichero->setFocus();
        QCOMPARE(QApplication::focusWidget(), V->DirectoryEditRutaFichero);
        V->DirectoryEditRutaFichero->selectAll();
        // Typing alone doesn't finish the edit. The signal would come from losing the focus, which
        // here happens only while the window is being destroyed at the end of this scope.
        QTest::keyClicks(V->DirectoryEditRutaFichero, QStringLiteral("C:\\Tecleada"));
    }
    QCOMPARE(datos_->tAgenciasIntegracion.fieldByName("RUTAFICHEROENVIO").asString(), Antes);
    if (datos_->tAgenciasIntegracion.editing()) datos_->tAgenciasIntegracion.cancel();
}

// Shown modally from the main window's panel: closing writes the printer index.
void TstVentanaCorreosExpress::ModalDesdeElPanel() {
    // AbrirConfiguracionCorreosExpress blocks until the dialog closes, so the steps are scheduled
    // first and run inside the dialog's own event loop. Clicking the close button is what lets the
    // call return.
    QTimer::singleShot(0, [] {
        auto* V = qobject_cast<TFormConfiguracionEnviosCorreosExpress*>(
            QApplication::activeModalWidget());
        QVERIFY(V);
        QCOMPARE(Datos->tAgenciasIntegracion.state(), data::State::Edit);
        V->cmbPrinters->setCurrentIndex(0);
        V->BitBtnCerrar->click();
    });
    QCOMPARE(AbrirConfiguracionCorreosExpress(nullptr, piezas_), int(QDialog::Rejected));
    // The combo box started at 1 and was moved to 0, so a single 0 shows that the current index is
    // saved, once, even when the window is closed without accepting.
    QCOMPARE(guardadas_, std::vector<int>{0});
    QCOMPARE(datos_->tAgenciasIntegracion.state(), data::State::Browse);
}

// Opened from the main window's panel, the window stands centred over it at its full size, as
// the other couriers' windows do, though its show step sizes it after Qt placed it.
void TstVentanaCorreosExpress::AbreCentradaSobreLaPrincipal() {
    QWidget Padre;
    Padre.setGeometry(0, 0, 800, 600);
    Padre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Padre));
    // where Qt puts a dialog of that size over that window, as it does the other ones
    QPoint Esperado;
    {
        // A plain dialog of the same size gives the expected centre, so the test follows the
        // placement of the platform it runs on and needs no fixed coordinates.
        QDialog Otra(&Padre);
        Otra.resize(800, 631);
        Otra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Otra));
        Esperado = Otra.geometry().center();
    }
    QRect Vista;
    QTimer::singleShot(0, [&] {
        auto* V = qobject_cast<TFormConfiguracionEnviosCorreosExpress*>(
            QApplication::activeModalWidget());
        QVERIFY(V);
        QVERIFY(QTest::qWaitForWindowExposed(V));
        // The geometry is copied while the dialog is open, because the window is no longer
        // available once the modal call returns.
        Vista = V->geometry();
        // the whole screen, where there is one to take (a virtual display)
        V->screen()->grabWindow(0).save(QStringLiteral("/tmp/ruvalo_correosexpress_centrada.png"));
        V->BitBtnCerrar->click();
    });
    QCOMPARE(AbrirConfiguracionCorreosExpress(&Padre, piezas_), int(QDialog::Rejected));
    QCOMPARE(Vista.size(), QSize(800, 631));
    // Allows two pixels in total over both axes: one off in x and one in y passes, two in x and
    // one in y doesn't.
    QVERIFY2((Vista.center() - Esperado).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centro %1,%2; otro diálogo en %3,%4")
                            .arg(Vista.center().x())
                            .arg(Vista.center().y())
                            .arg(Esperado.x())
                            .arg(Esperado.y())));
    guardadas_.clear();
}

// With the program's piece, "Editar Servicios " shows the catalogue of Correos Express
// products, and a new entry there takes the settings row's agency.
void TstVentanaCorreosExpress::EditarServiciosAbreElCatalogo() {
    PiezasCorreosExpress Piezas = piezas_;
    // Puts the program's real opener back in place of the counter, so the click opens the actual
    // catalogue.
    Piezas.AbrirServiciosAgencia = PiezasProgramaCorreosExpress().AbrirServiciosAgencia;
    TFormConfiguracionEnviosCorreosExpress V(nullptr, Piezas);
    V.Preparar();
    // These values are wrong on purpose, and set after Preparar because that sets the key to "02".
    // Finding "02" and "P" in the catalogue then proves that the button set them itself.
    datos_->ClaveIntegracionAgencias = QStringLiteral("04");
    datos_->TipoProductoServicio = QStringLiteral("S");
    bool Productos = false;
    QString Clave, Tipo;
    QVariant Agencia;
    QTimer::singleShot(0, [&] {
        auto* C = qobject_cast<TFormVentana_ServiciosAgencias*>(QApplication::activeModalWidget());
        // Without the catalogue nothing is recorded, Productos stays false and the check after the
        // click fails.
        if (!C) return;
        Productos = C->PageControl->isTabVisible(C->PageControl->indexOf(C->TabSheetProductos));
        Clave = datos_->ClaveIntegracionAgencias;
        Tipo = datos_->TipoProductoServicio;
        TvdIBDataSet& T = datos_->tAgenciasProductos;
        // The agency is filled in when a row is appended, so it is read from the new row, which is
        // then cancelled to leave the catalogue as it was.
        T.append();
        Agencia = T.fieldByName(QStringLiteral("ID_AGENCIATRANSPORTE")).value();
        T.cancel();
        C->reject();
    });
    // The click returns only after the scheduled step has rejected the catalogue, so the recorded
    // values are ready for the checks.
    V.vdBotonBuscarProductos->click();
    QVERIFY(Productos);
    QCOMPARE(Clave, QStringLiteral("02"));
    QCOMPARE(Tipo, QStringLiteral("P"));
    QCOMPARE(Agencia.toInt(), 2);
    datos_->tAgenciasIntegracion.cancel();
}

void TstVentanaCorreosExpress::Capturas() {
    auto V = Ventana();
    V->Preparar();
    QVERIFY(V->grab().save(QStringLiteral("/tmp/ventana_correosexpress.png")));
    // Uses the program's pieces directly instead of piezas_, so nothing goes into esperas_. The
    // panel is captured while it covers the window and hidden again before the dataset's edit is
    // cancelled.
    PiezasProgramaCorreosExpress().MostrarEspera(*V, QStringLiteral("Grabando Envio ...."));
    QVERIFY(V->grab().save(QStringLiteral("/tmp/espera_correosexpress.png")));
    PiezasProgramaCorreosExpress().OcultarEspera(*V);
    datos_->tAgenciasIntegracion.cancel();
}

QTEST_MAIN(TstVentanaCorreosExpress)
#include "tst_ventanacorreosexpress.moc"
