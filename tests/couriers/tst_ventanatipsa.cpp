// The TIPSA window on a host database with the module's schema and sample documents: its three
// entry points with an injected environment against the fake TIPSA services, and the settings
// window as the main window's panel opens it.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbedit.h"
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "couriers/tipsa/TFormConfiguracionEnviosTIPSA.h"
#include "fakes/falsotipsa.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/enviospendientes.h"
#include "shell/llamadamensajeria.h"
#include "shell/panelesmenu.h"
#include "shell/registromensajerias.h"
#include "support/alcance.h"
#include "support/esquema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using fakes::FalsoTIPSA;
using fakes::RespuestaTIPSA;

namespace {

// Envio.Ahora returns this moment, so the date in a send request can be compared as exact text,
// 2026-12-16T09:30:00.
const QDateTime kAhora(QDate(2026, 12, 16), QTime(9, 30, 0));
// Kept as text because the leading zeros count: it is stored, sent and compared with all ten
// characters.
const QString kNumero = QStringLiteral("0000055555");

}  // namespace

// All tests share one database, main window and fake service. init rewrites the addresses and
// clears the records, and cleanup undoes the drop-shipping marks and any open edit. Other changes
// to the settings row have to be undone by the test that makes them.
class TstVentanaTipsa : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void EnvioDropShipping();
    void EnvioCortadoPreguntaAntesDeGrabar();
    void EtiquetaDropShippingPorNumero();
    // Qt Test pairs this by name with the test that follows and runs that test once for each row
    // it adds.
    void EtiquetaALaImpresoraTalCual_data();
    void EtiquetaALaImpresoraTalCual();
    void BorradoDropShippingPorNumero();
    void DocumentoInexistente();
    void SinEspacioDeNombresNoSeEnvia();
    void AdaptadoresDeLaVentana();

    void PanelSinFilaAnade();
    void PanelConFilaEditaYAcepta();
    void EditarServiciosAbreLosDeTIPSA();

    void CentradaSobreLaPrincipal();
private:
    void Ejecutar(const QString& Sql);
    QVariantList Envio(int Nota);
    void DropShipping(bool Si);
    std::unique_ptr<TFormConfiguracionEnviosTIPSA> Ventana();

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<FalsoTIPSA> falso_;
    // The program's pieces with printer, clock, notices and ending replaced. Tests that need
    // something else alter a copy.
    PiezasTIPSA piezas_;
    // Notices given through the injected Avisar. Message boxes shown through the global service
    // are recorded apart, in mensajes_.
    QStringList avisos_;
    QStringList errores_;
    QStringList impresos_;
    // Keeps each value passed to Finalizar, so a test can tell "called once with false" from "not
    // called", which a counter of closings could not.
    QList<bool> finales_;
};

// Commits before returning, so that the window, working through the main window's connection,
// finds the change.
void TstVentanaTipsa::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// Results go by position: 0 number, 1 tracking, 2 status. A fresh transaction each time reads what
// has been committed by then.
QVariantList TstVentanaTipsa::Envio(int Nota) {
    db::Transaction t(host_->database());
    const QVariantList F = testsupport::Fila(
        t, QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO FROM "
                          "ALBARANESVENTA_AUX WHERE ALBARANVENTA = %1")
               .arg(Nota));
    t.commit();
    return F;
}

// Note 7 marked drop-shipping, its account with codes of its own.
void TstVentanaTipsa::DropShipping(bool Si) {
    // With true, the drop-shipping account gets 029200 and 029201, codes the normal account does
    // not have, so a request shows which account it used and whether the two codes were swapped.
    // With false both return to 028100, the sample value.
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = %1 WHERE "
                            "ALBARANVENTA = 7")
                 .arg(Si ? 1 : 0));
    Ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET "
                            "DROPSHIPPING_CODIGOAGENCIACARGO = '%1', "
                            "DROPSHIPPING_CODIGOAGENCIAENVIO = '%2' WHERE "
                            "ID_TRANS_AGENCIASINTEGRACION = 3")
                 .arg(Si ? "029200" : "028100", Si ? "029201" : "028100"));
}

void TstVentanaTipsa::initTestCase() {
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    // Makes the account use the production addresses, which init points to the fake. It is done
    // before the main window and the data modules exist, so none of them can hold the earlier
    // value.
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET URLPRUEBAS_SN = 0 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
    carpeta_ = std::make_unique<QTemporaryDir>();
    // Set before anything that may read settings is built, so Ruvalo.ini and the courier's own
    // file are looked for in the temporary folder.
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    // the settings panel is enabled by what is registered when the main window is made
    RegistrarVentanaTIPSA();
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
    // The modules use the main window's connection, so they can be linked only after it has been
    // made.
    datos_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->AbrirtEmpresas();
    falso_ = std::make_unique<FalsoTIPSA>();

    // Whatever is not replaced below stays as the program has it.
    piezas_ = PiezasProgramaTIPSA();
    piezas_.Envio.NombreImpresora = [] { return QStringLiteral("Etiquetas"); };
    // Text labels are recorded as printer and text; the bytes version below adds "|bytes|" between
    // them, so a test can tell which of the two printing routes was taken.
    piezas_.Envio.ImprimirRaw = [this](const QString& Impresora, const QString& Texto, QString*) {
        impresos_ << Impresora + u'|' + Texto;
        return true;
    };
    piezas_.Envio.ImprimirBytes = [this](const QString& Impresora, const QByteArray& Bytes,
                                         QString*) {
        // Latin-1 gives one character for each byte, so byte F1 appears as "ñ" and no byte is lost
        // or merged in the record.
        impresos_ << Impresora + QStringLiteral("|bytes|") + QString::fromLatin1(Bytes);
        return true;
    };
    piezas_.Envio.Ahora = [] { return kAhora; };
    piezas_.Envio.Avisar = [this](const QString& T) { avisos_ << T; };
    piezas_.Envio.AvisarError = [this](const QString& T) { errores_ << T; };
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
    piezas_.Finalizar = [this](bool Cerrar) { finales_ << Cerrar; };
}

void TstVentanaTipsa::cleanupTestCase() {
    falso_.reset();
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
    // The registrations are global and outlive this object. Empty functions replace them, so that
    // nothing later creates a window on the data modules just destroyed.
    CambiarVentanaMensajeria(Mensajeria::TIPSA, {});
    CambiarConfiguracionMensajeria(Mensajeria::TIPSA, {});
    CambiarVentanaTIPSA({});
    qunsetenv("RUVALO_DIR");
}

void TstVentanaTipsa::init() {
    // Written again before each test, because SinEspacioDeNombresNoSeEnvia blanks the namespace
    // and must not affect those after it.
    files::IniFile Ini(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")));
    Ini.writeString("TIPSA", "EspacioNombres", falso_->Espacio());
    Ini.writeString("TIPSA", "DireccionLoginProduccion", falso_->DireccionLogin());
    Ini.writeString("TIPSA", "DireccionEnvioProduccion", falso_->DireccionEnvio());
    // The test-mode addresses do not lead to the fake. A call that chose them by mistake would be
    // missing from its request list and make the counts fail.
    Ini.writeString("TIPSA", "DireccionLoginPruebas",
                    "http://127.0.0.1:9/SOAP?service=LoginWSService");
    Ini.writeString("TIPSA", "DireccionEnvioPruebas",
                    "http://127.0.0.1:9/SOAP?service=WebServService");
    avisos_.clear();
    errores_.clear();
    impresos_.clear();
    finales_.clear();
}

// Runs after each test, even a failed one, so a check that stops halfway does not leave note 7
// marked or the settings row in edit for the next.
void TstVentanaTipsa::cleanup() {
    DropShipping(false);
    // Asked first because a test may have left the table browsing or closed, with nothing to
    // cancel.
    if (datos_->tAgenciasIntegracion.editing()) datos_->tAgenciasIntegracion.cancel();
}

// No parent, so the caller owns the window. It still needs Preparar before an entry point is used.
std::unique_ptr<TFormConfiguracionEnviosTIPSA> TstVentanaTipsa::Ventana() {
    return std::make_unique<TFormConfiguracionEnviosTIPSA>(nullptr, piezas_);
}

// The send and its label both go with the drop-shipping account (the label finds the note by
// the number just written back); other callers see the success.
void TstVentanaTipsa::EnvioDropShipping() {
    DropShipping(true);
    // Note 7 starts without a number, so a number found in it later was written by this send.
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = NULL WHERE ALBARANVENTA = 7");
    // The fake gives its answers in the order they are queued: a login and the shipment, then a
    // second login and the label. The send and the label each open a session of their own.
    falso_->Encolar(RespuestaTIPSA::Sesion("T1"));
    RespuestaTIPSA Grabado = RespuestaTIPSA::Envio(kNumero, "008100");
    Grabado.Desordenada = true;
    falso_->Encolar(Grabado);
    falso_->Encolar(RespuestaTIPSA::Sesion("T2"));
    falso_->Encolar(RespuestaTIPSA::Etiqueta("^XA^XZ"));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        V->GrabarEnvio(7, false, QStringLiteral("AV"));
    }
    const auto P = falso_->Peticiones();
    QCOMPARE(P.size(), Antes + 4);
    for (size_t I = Antes; I < P.size(); ++I)
        QVERIFY2(P[I].Problemas.isEmpty(), qPrintable(P[I].Problemas.join('\n')));
    // 33002 is the drop-shipping customer; the normal account would have logged in as 33001.
    QCOMPARE(P[Antes].Valor("strCod"), QStringLiteral("33002"));
    QCOMPARE(P[Antes + 1].Valor("dtFecha"), QStringLiteral("2026-12-16T09:30:00"));
    QCOMPARE(P[Antes + 1].Valor("strCodAgeOri"), QStringLiteral("029201"));
    // The label request must name the drop-shipping agency too. 028100 here would mean that the
    // label step had fallen back to the normal account.
    QCOMPARE(P[Antes + 2].Valor("strCodAge"), QStringLiteral("029201"));
    // Three parts joined by hyphens: the last two, 008100 and the number, come from the queued
    // answer. The first is 028100 even though the request named 029201 as its origin.
    QCOMPARE(Envio(7).value(1).toString(), QStringLiteral("028100-008100-") + kNumero);
    // The answer is plain label text and not Base64, so it goes by the text route and the entry
    // has no "|bytes|".
    QCOMPARE(impresos_, QStringList{QStringLiteral("Etiquetas|^XA^XZ")});
    QCOMPARE(avisos_, QStringList{QStringLiteral("Envío a TIPSA realizado correctamente.")});
    QVERIFY(errores_.isEmpty());
    QCOMPARE(finales_, QList<bool>{false});
}

// Stopped right after TIPSA's answer, as a kill would: the claim stays in the database, the next
// try asks instead of sending, and recording again clears it.
void TstVentanaTipsa::EnvioCortadoPreguntaAntesDeGrabar() {
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = NULL WHERE ALBARANVENTA = 7");
    // Read before the interrupted send and used again in both later calls. It knows nothing of
    // that send, so the question asked afterwards has to come from the claim in the database.
    const EstadoEtiqueta Estado = datos_->LeerEstadoEtiqueta(Mensajeria::TIPSA, 7);
    QVERIFY(Estado.IdExpedicion > 0);
    // Path of the note file for a pending shipment. The test checks twice that no such file
    // exists: the claim must live in the database alone.
    const QString Nota = FicheroEnvioPendiente(Mensajeria::TIPSA, Estado.IdExpedicion);
    const QVariantList Antes = Envio(7);
    // Two answers are enough, since the attempt stops before it gets to the label.
    falso_->Encolar(RespuestaTIPSA::Sesion("T1"));
    falso_->Encolar(RespuestaTIPSA::Envio(kNumero, "008100"));
    // A copy, so the hook that throws stays out of the windows made later from piezas_.
    PiezasTIPSA Cortadas = piezas_;
    // Called once TIPSA has answered and before the result is written, the moment at which the
    // shipment exists there but not here.
    Cortadas.Envio.Pendiente.TrasLlamada = [] { throw std::runtime_error("parada"); };
    {
        auto V = std::make_unique<TFormConfiguracionEnviosTIPSA>(nullptr, Cortadas);
        V->Preparar();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 V->GrabarEnvio(7, false, QStringLiteral("AV")));
    }
    // Reads the claim for this shipment in a new transaction. An empty result means there is none,
    // which is how its removal is checked at the end.
    const auto Reserva = [&] {
        db::Transaction t(host_->database());
        const QVariantList F = testsupport::Fila(
            t, QStringLiteral("SELECT MENSAJERIA FROM TRANS_ENVIOSENCURSO WHERE "
                              "IDALBARANESVENTA_AUX = %1")
                   .arg(Estado.IdExpedicion));
        t.commit();
        return F;
    };
    // The row is as it was before the send: no number or tracking has been saved although TIPSA
    // accepted the shipment.
    QCOMPARE(Envio(7), Antes);
    QCOMPARE(Reserva().value(0).toString(), QStringLiteral("TIPSA"));
    QVERIFY(!QFile::exists(Nota));

    PeticionMensajeria P;
    P.Llamador = LlamadorMensajeria::ImpresionEtiquetas;
    P.mensajeria = Mensajeria::TIPSA;
    P.IdDocumento = 7;
    P.IdMostrado = Estado.IdExpedicion;
    ServiciosMensajeria S;
    // The program's real question is used, answered through the scripted message service, so the
    // test covers the check for an earlier claim as well as the sending.
    S.PreguntarYaGrabada = &PreguntarYaGrabada;
    // Built from the uncut pieces: if the user chooses to send again, this window goes through to
    // the end.
    S.CrearVentana = [this](Mensajeria) -> std::unique_ptr<VentanaEtiquetaMensajeria> {
        return std::make_unique<VentanaEtiquetaTIPSA>(piezas_);
    };
    // The base for both attempts: unchanged after "Cerrar", and four more after recording again.
    const size_t Peticiones = falso_->Peticiones().size();
    // The answer is queued before the call, because the question is asked and answered inside it.
    mensajes_->addAnswers({"Cerrar"});
    // Declining must leave everything alone: no window action and no request, with the claim still
    // there for the next try.
    QCOMPARE(LlamarMensajeria(P, Estado, S), LlamadaEtiqueta::Ninguna);
    QCOMPARE(falso_->Peticiones().size(), Peticiones);
    QVERIFY2(mensajes_->recorded().last().text.contains(
                 QStringLiteral("se envió al Sistema de TIPSA el ")),
             qPrintable(mensajes_->recorded().last().text));

    falso_->Encolar(RespuestaTIPSA::Sesion("T2"));
    falso_->Encolar(RespuestaTIPSA::Envio(kNumero, "008100"));
    falso_->Encolar(RespuestaTIPSA::Sesion("T3"));
    falso_->Encolar(RespuestaTIPSA::Etiqueta("^XA^XZ"));
    // With this answer the same request sends the shipment again, and its four calls use up the
    // answers just queued.
    mensajes_->addAnswers({"VOLVER A GRABAR"});
    QCOMPARE(LlamarMensajeria(P, Estado, S), LlamadaEtiqueta::GrabarEnvio);
    QCOMPARE(falso_->Peticiones().size(), Peticiones + 4);
    QCOMPARE(Envio(7).value(0).toString(), kNumero);
    // The claim goes once the number has been saved; if it stayed, the next call would ask again
    // about a shipment that is already recorded.
    QVERIFY(Reserva().isEmpty());
    QVERIFY(!QFile::exists(Nota));
    if (datos_->tAgenciasIntegracion.editing()) datos_->tAgenciasIntegracion.cancel();
}

void TstVentanaTipsa::EtiquetaDropShippingPorNumero() {
    DropShipping(true);
    // The number is written by hand because the label is asked for by number: the window has to
    // find note 7 through it and so learn that it is drop-shipping.
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = '" + kNumero +
             "' WHERE ALBARANVENTA = 7");
    falso_->Encolar(RespuestaTIPSA::Sesion("T3"));
    // Byte F1 is not valid UTF-8 on its own, so treating the decoded label as UTF-8 text would
    // damage it. That makes it a good probe for the bytes route.
    falso_->Encolar(
        RespuestaTIPSA::Etiqueta(QString::fromLatin1(QByteArray("^XA\xF1^XZ").toBase64())));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        V->ImprimirEtiqueta(kNumero, true);
    }
    const auto P = falso_->Peticiones();
    // A login and the label request, nothing else.
    QCOMPARE(P.size(), Antes + 2);
    QCOMPARE(P[Antes].Valor("strCod"), QStringLiteral("33002"));
    QCOMPARE(P[Antes].Valor("strCodAge"), QStringLiteral("029201"));
    // the Base64 label is printed as its decoded bytes
    QCOMPARE(impresos_, QStringList{QStringLiteral("Etiquetas|bytes|^XAñ^XZ")});
    // The copy kept on disk holds the decoded bytes too, not the Base64 text that TIPSA sent.
    QFile F(QDir(carpeta_->path()).filePath("TIPSA_XML/Etiqueta.txt"));
    QVERIFY(F.open(QIODevice::ReadOnly));
    QCOMPARE(F.readAll(), QByteArray("^XA\xF1^XZ"));
    // The true given to ImprimirEtiqueta arrives at Finalizar unchanged.
    QCOMPARE(finales_, QList<bool>{true});
}

// Each row pairs the label as TIPSA sends it with the bytes the printer must get. Base64 labels
// may not have their backslashes interpreted after decoding, while plain text labels must: in the
// last row \065 is decimal 65, an "A", \x41 is hexadecimal for "A", and \092 is decimal 92, a
// backslash, giving "AA\". Read as octal, \065 would be "5" instead.
void TstVentanaTipsa::EtiquetaALaImpresoraTalCual_data() {
    // The column names must match those used with QFETCH in the test.
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<QByteArray>("bytes");
    // a PDF: its strings escape with backslashes, its streams are binary
    QByteArray Pdf(
        "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
        "3 0 obj << /Title (Calle Mayor \\0501\\051 \\\\ \\065) >> endobj\n"
        "4 0 obj << /Length 256 >> stream\n");
    // Puts in every byte value once, including zero, line breaks and the backslash, so any text
    // conversion on the way to the printer would change the result.
    for (int B = 0; B < 256; ++B) Pdf += char(B);
    Pdf += "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    // Guards the sample itself: without backslashes the row would pass even if escapes were
    // decoded by mistake. The title has five and the byte loop adds a sixth.
    QVERIFY(Pdf.count('\\') >= 5);
    QTest::newRow("PDF en Base64") << QString::fromLatin1(Pdf.toBase64()) << Pdf;
    // a printer-language label with a binary graphic holding backslashes and "\065"
    static const char Grafico[] = "^XA^GFA,4,4,1,\x5C\x30\x36\x35\x5C\x00\xFF\x5C^XZ";
    // The length is given because the graphic contains a zero byte, where a plain C string would
    // end. The one subtracted is the terminator that sizeof counts.
    const QByteArray Binaria(Grafico, sizeof(Grafico) - 1);
    // A line break after 16 characters, four full Base64 groups, checks that wrapped text is still
    // recognised and decoded.
    QTest::newRow("binaria en Base64, en líneas")
        << QString::fromLatin1(Binaria.toBase64()).insert(16, QStringLiteral("\r\n")) << Binaria;
    // a label given as text: its escapes are decoded, as before
    QTest::newRow("texto con escapes")
        << QStringLiteral("^XA^FD\\065\\x41\\092^XZ") << QByteArray("^XA^FDAA\\^XZ");
}

// With the program's own raw printing, the bytes reach the print job exactly: the capture
// backend's job file holds what the label decodes to.
void TstVentanaTipsa::EtiquetaALaImpresoraTalCual() {
    QFETCH(QString, etiqueta);
    QFETCH(QByteArray, bytes);
    const QDir Carpeta(carpeta_->path());
    files::IniFile Ini(Carpeta.filePath(QStringLiteral("Ruvalo.ini")));
    // Captura writes each print job to files in a folder, so the real printing code can run
    // without a printer.
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "CarpetaCaptura", "capturas");
    // The rows share one folder. Without this, the second row would find two jobs where it expects
    // one.
    QDir(Carpeta.filePath("capturas")).removeRecursively();
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = '" + kNumero +
             "' WHERE ALBARANVENTA = 7");
    falso_->Encolar(RespuestaTIPSA::Sesion("T5"));
    falso_->Encolar(RespuestaTIPSA::Etiqueta(etiqueta));
    PiezasTIPSA Piezas = piezas_;
    // Only the two printing functions are taken from the program's environment; clock, notices and
    // client stay the injected ones.
    const tipsa::EntornoEnvioTIPSA Programa = tipsa::EntornoBasicoTIPSA();
    Piezas.Envio.ImprimirRaw = Programa.ImprimirRaw;
    Piezas.Envio.ImprimirBytes = Programa.ImprimirBytes;
    {
        TFormConfiguracionEnviosTIPSA V(nullptr, Piezas);
        V.Preparar();
        V.ImprimirEtiqueta(kNumero, false);
    }
    // Takes the capture printer out of the settings again, since init does not touch this section
    // and later tests would inherit it.
    Ini.eraseSection("Impresion");
    // Checked before the files, so that a failed label call shows its own message and not just a
    // missing job.
    QVERIFY2(errores_.isEmpty(), qPrintable(errores_.join('\n')));
    const QDir Capturas(Carpeta.filePath("capturas"));
    const QStringList Trabajos = Capturas.entryList({QStringLiteral("*.datos")}, QDir::Files);
    QCOMPARE(Trabajos.size(), 1);
    QFile Datos(Capturas.filePath(Trabajos[0]));
    QVERIFY(Datos.open(QIODevice::ReadOnly));
    // The main check: byte for byte, with nothing added, dropped or converted.
    QCOMPARE(Datos.readAll(), bytes);
    const auto Captura = print::capturedJobs(Capturas.path());
    QCOMPARE(Captura.size(), 1);
    QCOMPARE(Captura[0].printer, QStringLiteral("Etiquetas"));
    QCOMPARE(Captura[0].jobName, QStringLiteral("Etiqueta"));
    // The job must be marked raw, so that the print system passes the label on instead of laying
    // it out as text.
    QCOMPARE(Captura[0].dataType, print::mimeType(print::DataType::Raw));
}

void TstVentanaTipsa::BorradoDropShippingPorNumero() {
    DropShipping(true);
    // Status 1 is set together with the number so that the check for 0 after the deletion shows a
    // real change.
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = '" + kNumero +
             "', STATUSENVIO = 1 WHERE ALBARANVENTA = 7");
    falso_->Encolar(RespuestaTIPSA::Sesion("T4"));
    // The code 0 in the answer stands for success here: the window gives its deleted notice and
    // clears the note.
    falso_->Encolar(RespuestaTIPSA::Borrado(0));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        V->BorrarEnvio(kNumero, false);
    }
    const auto P = falso_->Peticiones();
    QCOMPARE(P.size(), Antes + 2);
    QCOMPARE(P[Antes].Valor("strPass"), QStringLiteral("demo-tipsa-ds"));
    // The load code and the origin code differ, 029200 and 029201, so exchanging them would fail
    // one of these two checks.
    QCOMPARE(P[Antes + 1].Valor("strCodAgeCar"), QStringLiteral("029200"));
    QCOMPARE(P[Antes + 1].Valor("strCodAgeOri"), QStringLiteral("029201"));
    QCOMPARE(P[Antes + 1].Valor("strAlbaran"), kNumero);
    QCOMPARE(avisos_, QStringList{QStringLiteral("El envío ha sido borrado correctamente.")});
    // After a deletion the number is gone and the status is back to 0, so the note can be sent
    // again. toString gives an empty string for a null as well.
    QCOMPARE(Envio(7).value(0).toString(), QString());
    QCOMPARE(Envio(7).value(2).toInt(), 0);
    QCOMPARE(finales_, QList<bool>{false});
}

// Uses "RMA", so the search is among returns. The exception must come before any contact with
// TIPSA, not even a login.
void TstVentanaTipsa::DocumentoInexistente() {
    const size_t Antes = falso_->Peticiones().size();
    auto V = Ventana();
    V->Preparar();
    try {
        V->GrabarEnvio(999, true, QStringLiteral("RMA"));
        QFAIL("a missing return was sent");
    } catch (const std::runtime_error& E) {
        QVERIFY(QString::fromUtf8(E.what()).contains(QStringLiteral("999")));
    }
    QCOMPARE(falso_->Peticiones().size(), Antes);
    // Finalizar is not called at all, although closing was asked for: the exception leaves the
    // decision to the caller.
    QVERIFY(finales_.isEmpty());
}

void TstVentanaTipsa::SinEspacioDeNombresNoSeEnvia() {
    // The temporary object writes the blank value before the window is used; init restores the
    // namespace for the next test.
    files::IniFile(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString("TIPSA", "EspacioNombres", "");
    const size_t Antes = falso_->Peticiones().size();
    auto V = Ventana();
    V->Preparar();
    try {
        V->BorrarEnvio(kNumero, true);
        QFAIL("a call without a namespace");
    } catch (const std::runtime_error& E) {
        // The message must name the missing key, so the user knows which setting to fill in.
        QVERIFY2(QString::fromUtf8(E.what()).contains(QStringLiteral("EspacioNombres")), E.what());
    }
    QCOMPARE(falso_->Peticiones().size(), Antes);
    QVERIFY(finales_.isEmpty());
}

// The couriers' table and the TIPSA modes' table hold the window.
void TstVentanaTipsa::AdaptadoresDeLaVentana() {
    // The registrations were made in initTestCase. Here each table is asked for a window and must
    // return one.
    QVERIFY(HayVentanaMensajeria(Mensajeria::TIPSA));
    QVERIFY(CrearVentanaMensajeria(Mensajeria::TIPSA));
    QVERIFY(CrearVentanaTIPSARegistrada());
    QVERIFY(DespachoModos().CrearVentanaTIPSA());
    QVERIFY(principal_->PanelConfigEnviosTIPSA->isEnabled());
}

void TstVentanaTipsa::PanelSinFilaAnade() {
    Ejecutar("DELETE FROM TRANS_AGENCIASINTEGRACION WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
    // Removed so that opening the panel has to create the folder again.
    QDir(carpeta_->path()).rmdir(QStringLiteral("TIPSA_XML"));
    // Starts with a value other than the expected Insert, so the test fails if the timer never
    // finds the window.
    data::State Estado = data::State::Browse;
    QString Clave, Servicio;
    // Queued first because Pulsar blocks while the settings window is open. What is seen there is
    // copied to local variables and compared after it closes, outside the nested event loop.
    QTimer::singleShot(0, [&] {
        auto* V = qobject_cast<TFormConfiguracionEnviosTIPSA*>(QApplication::activeModalWidget());
        if (!V) return;
        Estado = datos_->tAgenciasIntegracion.state();
        Clave = datos_->tAgenciasIntegracion.fieldByName("CLAVEINTEGRACION").asString();
        Servicio = V->LabelNombreServicio->text();
        V->BitBtnCerrar->click();
    });
    principal_->PanelConfigEnviosTIPSA->Pulsar();
    QCOMPARE(Estado, data::State::Insert);
    // The new row already carries the courier's key, so it will be found as TIPSA's the next time.
    QCOMPARE(Clave, QStringLiteral("03"));
    // Without a service chosen the label shows this general text; PanelConFilaEditaYAcepta covers
    // a row that has one.
    QCOMPARE(Servicio, QStringLiteral("Servicio contratado"));
    QVERIFY(QDir(carpeta_->path()).exists(QStringLiteral("TIPSA_XML")));
    datos_->tAgenciasIntegracion.cancel();
    // Puts the sample row back with the same id and with the codes other tests rely on: customer
    // 33001, drop-shipping customer 33002 and agency 028100.
    Ejecutar(
        "INSERT INTO TRANS_AGENCIASINTEGRACION (ID_TRANS_AGENCIASINTEGRACION, "
        "ID_AGENCIATRANSPORTE, ID_EMPRESA, CLAVEINTEGRACION, CODIGOCLIENTE, PASSWORDWS, "
        "CODIGODEPARTAMENTO, CODIGOAGENCIACARGO, CODIGOAGENCIAENVIO, TIPOSERVICIO, URLPRUEBAS_SN, "
        "DROPSHIPPING_CODIGOCLIENTE, DROPSHIPPING_CODIGODEPARTAMENTO, DROPSHIPPING_PASSWORDWS, "
        "DROPSHIPPING_CODIGOAGENCIACARGO, DROPSHIPPING_CODIGOAGENCIAENVIO) VALUES (3, 3, 1, "
        "'03', '33001', 'demo-tipsa-3', '1', '028100', '028100', '14', 0, '33002', '2', "
        "'demo-tipsa-ds', '028100', '028100')");
}

// A row in edit shows its service's name; "Aceptar" commits it and writes back the printer
// name it read. The screenshot is left in /tmp.
void TstVentanaTipsa::PanelConFilaEditaYAcepta() {
    const QString Ini = QDir(carpeta_->path()).filePath(QStringLiteral("Config_Envios_TIPSA.ini"));
    // TIPSA's printer is stored by name, so the choice does not depend on the order of a printer
    // list, unlike SEUR's index.
    files::IniFile(Ini).writeString("TIPSA_B46000001", "IMPRESORAETIQUETAS", "Zebra Almacén");
    data::State Estado = data::State::Browse;
    QString Servicio, Impresora, Titulo;
    QStringList Pestanas;
    QTimer::singleShot(0, [&] {
        auto* V = qobject_cast<TFormConfiguracionEnviosTIPSA*>(QApplication::activeModalWidget());
        if (!V) return;
        Titulo = V->windowTitle();
        Estado = datos_->tAgenciasIntegracion.state();
        Servicio = V->LabelNombreServicio->text();
        Impresora = V->cmbPrinters->currentText();
        for (int I = 0; I < V->PageControlCuentas->count(); ++I)
            Pestanas << V->PageControlCuentas->tabText(I);
        V->grab().save(QStringLiteral("/tmp/ventanatipsa.png"));
        datos_->tAgenciasIntegracion.fieldByName("CODIGOCLIENTE").setValue("33009");
        // Changed while the window is open. Finding the first name again afterwards proves that
        // Aceptar wrote it; otherwise "otra" would remain.
        files::IniFile(Ini).writeString("TIPSA_B46000001", "IMPRESORAETIQUETAS", "otra");
        // Aceptar also closes this window, which lets Pulsar return and the checks below run.
        V->BitBtnAceptar->click();
    });
    principal_->PanelConfigEnviosTIPSA->Pulsar();
    QCOMPARE(Titulo, QStringLiteral("Configuración de envíos a TIPSA"));
    QCOMPARE(Estado, data::State::Edit);
    // The sample row has service type 14, which the window turns into this name.
    QCOMPARE(Servicio, QStringLiteral("Servicio 14 horas"));
    QCOMPARE(Impresora, QStringLiteral("Zebra Almacén"));
    // The spaces around the captions are part of the expected text.
    QCOMPARE(Pestanas, (QStringList{"  Normal  ", "  DropShipping  "}));
    QCOMPARE(datos_->tAgenciasIntegracion.state(), data::State::Browse);
    QCOMPARE(files::IniFile(Ini).readString("TIPSA_B46000001", "IMPRESORAETIQUETAS"),
             QStringLiteral("Zebra Almacén"));
    {
        db::Transaction t(host_->database());
        QCOMPARE(testsupport::Valor(t,
                                    "SELECT CODIGOCLIENTE FROM TRANS_AGENCIASINTEGRACION "
                                    "WHERE ID_TRANS_AGENCIASINTEGRACION = 3")
                     .toString(),
                 QStringLiteral("33009"));
        // Restores the customer code in the same transaction that checked it, so later tests find
        // 33001 again.
        testsupport::EjecutarSql(t,
                                 "UPDATE TRANS_AGENCIASINTEGRACION SET CODIGOCLIENTE = '33001' "
                                 "WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
        t.commit();
    }
}

void TstVentanaTipsa::EditarServiciosAbreLosDeTIPSA() {
    QString Clave, Tipo;
    // Both start with the opposite of what is expected, so a timer that finds no window cannot
    // pass as success.
    bool Servicios = false, Productos = true;
    QVariant Agencia;
    auto V = std::make_unique<TFormConfiguracionEnviosTIPSA>(nullptr, PiezasProgramaTIPSA());
    V->Preparar();
    // Leaves another courier's key and the product type behind, as an earlier window might. The
    // button must replace both, or the list would open for the wrong courier.
    datos_->ClaveIntegracionAgencias = QStringLiteral("01");
    datos_->TipoProductoServicio = QStringLiteral("P");
    QTimer::singleShot(0, [&] {
        auto* C = qobject_cast<TFormVentana_ServiciosAgencias*>(QApplication::activeModalWidget());
        if (!C) return;
        Servicios = C->PageControl->isTabVisible(C->PageControl->indexOf(C->TabSheetServicios));
        Productos = C->PageControl->isTabVisible(C->PageControl->indexOf(C->TabSheetProductos));
        Clave = datos_->ClaveIntegracionAgencias;
        Tipo = datos_->TipoProductoServicio;
        TvdIBDataSet& T = datos_->tAgenciasProductos;
        // A row is added just to see which agency new services are given, then cancelled so that
        // nothing is stored.
        T.append();
        Agencia = T.fieldByName(QStringLiteral("ID_AGENCIATRANSPORTE")).value();
        T.cancel();
        C->reject();
    });
    // Returns only when the services window has closed, so the values are filled in by the time
    // they are compared.
    V->vdBotonBuscarProductos->click();
    QCOMPARE(Clave, QStringLiteral("03"));
    QCOMPARE(Tipo, QStringLiteral("S"));
    QVERIFY(Servicios);
    QVERIFY(!Productos);
    QCOMPARE(Agencia.toInt(), 3);
}

// Opened from the main window filling the screen, the settings window shows centred over it at
// the size its show step gives it, whole on the screen.
void TstVentanaTipsa::CentradaSobreLaPrincipal() {
    // The helper returns an empty text when the window is placed as it should be and otherwise a
    // description, which becomes the failure message. The lambda opens the window over whichever
    // main window the helper passes.
    const QString fuera = testsupport::FueraDeCentroAlAbrir(
        [this](QWidget* principal) { AbrirConfiguracionTIPSA(principal, piezas_); });
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera));
}

// Starts the application and runs the slots in their declared order; the moc output has to follow
// the class, which is defined in this source file.
QTEST_MAIN(TstVentanaTipsa)
#include "tst_ventanatipsa.moc"
