// The real program started by the host in its one-shot mode "EtiquetaTIPSACORREOSEPRESS" for
// one delivery note, headless, sending to the fake Correos Express service and printing to the
// capture backend.
#include "fakes/falsocorreosexpress.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "support/esquema.h"
#include "support/programa.h"
#include "support/programamensajeria.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fakes::FalsoCorreosExpress;
using fakes::RespuestaCEX;
using testsupport::Ejecucion;
using testsupport::LeerFichero;
using testsupport::ProgramaEnMarcha;
using testsupport::Volcado;

// Runs the built program as a separate process for delivery note 9 and judges it from outside: by
// the requests the fake service received, the shipment's database row, the label files and the
// captured print jobs. A case queues the fake's answers, starts the program, then waits either for
// its own end or for a message after which it must stay open. Only then does it reattach to the
// database and compare. The environment lives for the whole run, while the fake, the folder and
// the state of the shipment row are renewed before each case. Answers therefore have to be queued
// before the start.
Q_DECLARE_METATYPE(RespuestaCEX)

namespace {

// The two labels differ in content and length, 33 and 216 bytes, so a check on the first and
// second file or print job also proves their order. In Base64 they take 44 and 288 characters.
const QByteArray kPdf1 = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
const QByteArray kPdf2 = QByteArrayLiteral("%PDF-1.5\n") + QByteArray(200, 'y') + "\n%%EOF\n";
const QString kPassword = QStringLiteral("demo-cex-2");  // the sample row's password
const QString kNumero = QStringLiteral("3230005550009");
// The number of a shipment that is already recorded. It differs from kNumero, the one the fake
// hands out, so a row shows whether the program wrote a new number or left the old one.
const QString kGrabado = QStringLiteral("3230005550001");
// How long a program that should stay open is watched once its message has appeared. Ending within
// this time fails the case, and a case that watches pays the whole wait.
constexpr int kMarginMs = 1000;

}  // namespace

// QtTest calls init and cleanup around each data row as well as around each plain case, so rows of
// one table do not share a fake or a folder.
class TstProgramaCorreosExpress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void Graba();
    void Rechazo();
    void FallosQueDejanElProgramaAbierto_data();
    void FallosQueDejanElProgramaAbierto();
    void EtiquetaMalaDejaLaGrabacion();
    void SinCarpetaNoSaleNada();
    void Reimprime();
    void ReimpresionSinEtiquetas();
    void EtiquetaDeRecogida();
    void EtiquetasConAviso();
    void ReimpresionRechazada();
    void GrabadoYModificado_data();
    void GrabadoYModificado();

private:
    std::unique_ptr<ProgramaEnMarcha> Arrancar(const QStringList& Respuestas = {});
    void Ejecutar(const QString& Sql);
    QVariantList Envio();
    void PonerEstado(const QString& Trackling, int Modificado);
    QString Carpeta(const QString& Nombre) const;
    QList<print::CapturedJob> Trabajos() const;
    QStringList Etiquetas() const;
    void SinSecretos(const Ejecucion& E);

    std::unique_ptr<testsupport::EntornoProgramaMensajeria> e_;
    // Made anew in init, which also writes its two addresses into the settings, so the program
    // started by a case talks to that case's fake.
    std::unique_ptr<FalsoCorreosExpress> falso_;
    // The shipment row's own id, which failure messages quote as "expedición N". It is not the
    // note number 9, and stays 0 until initTestCase has read it.
    int idExpedicion_ = 0;
};

// The mode and its argument 13, the delivery note of agency "CORREOS EXPRESS".
std::unique_ptr<ProgramaEnMarcha> TstProgramaCorreosExpress::Arrancar(
    const QStringList& Respuestas) {
    // The program begins to work as soon as this returns a handle, so the fake's answers and the
    // row's state have to be in place before. Respuestas are the button texts to choose when it
    // asks; left out, the case expects no question.
    return e_->Arrancar(QStringLiteral("EtiquetaTIPSACORREOSEPRESS"), QStringLiteral("9"),
                        Respuestas);
}

void TstProgramaCorreosExpress::Ejecutar(const QString& Sql) {
    e_->Ejecutar(Sql);
}

// Callers pick columns by position: 0 integration number, 1 tracking number, 2 status, 3 send
// date, 4 modified flag, 5 row id. A new column belongs at the end. The whole list taken before
// and after a run is compared to show that nothing was written.
QVariantList TstProgramaCorreosExpress::Envio() {
    return e_->Fila(
        QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, FECHAENVIO, "
                       "ENVIOWSMODIFICADO_SN, IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                       "WHERE ALBARANVENTA = 9"));
}

// Puts the shipment in a known state before a run. An empty Trackling becomes NULL, meaning not
// yet recorded; 3230005550001 becomes the quoted text '3230005550001'. Status goes back to 0 and
// the date to NULL, so values left by an earlier case cannot pass as this run's.
void TstProgramaCorreosExpress::PonerEstado(const QString& Trackling, int Modificado) {
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = %1, INTEGRACION_NALBARAN = "
                            "NULL, STATUSENVIO = 0, FECHAENVIO = NULL WHERE ALBARANVENTA = 9")
                 .arg(Trackling.isEmpty() ? QStringLiteral("NULL") : u'\'' + Trackling + u'\''));
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET ENVIOWSMODIFICADO_SN = %1 "
                            "WHERE ALBARANVENTA = 9")
                 .arg(Modificado));
    // The flag decides whether the program asks first, so it is read back. A failed QCOMPARE
    // returns from this helper and marks the test as failed, but does not itself return from the
    // calling case.
    QCOMPARE(Envio().value(4).toInt(), Modificado);
}

QString TstProgramaCorreosExpress::Carpeta(const QString& Nombre) const {
    return e_->Carpeta(Nombre);
}

QList<print::CapturedJob> TstProgramaCorreosExpress::Trabajos() const {
    return e_->Trabajos();
}

// Sorted by name, so callers can compare the full list at once: an extra file fails as surely as
// an absent one, and for one label "0.bin" comes before "0.pdf", and "0.pdf" before "0.txt".
QStringList TstProgramaCorreosExpress::Etiquetas() const {
    return QDir(Carpeta(QStringLiteral("CORREOS_EXPRESS")))
        .entryList({QStringLiteral("Etiqueta*")}, QDir::Files, QDir::Name);
}

// Nothing of the password in any file of the run, nor on standard error.
void TstProgramaCorreosExpress::SinSecretos(const Ejecucion& E) {
    QVERIFY(!Volcado(E).contains(kPassword));
    // Walks the subfolders too, so the settings folder and the label folder below it are both
    // covered. The password is plain ASCII, so the byte search also finds it in a file written as
    // Windows-1252. A hit reports the file's name.
    QDirIterator Todos(e_->Carpeta(), QDir::Files, QDirIterator::Subdirectories);
    while (Todos.hasNext()) {
        const QString F = Todos.next();
        QVERIFY2(!LeerFichero(F).contains(kPassword.toUtf8()), qPrintable(F));
    }
}

void TstProgramaCorreosExpress::initTestCase() {
    e_ = std::make_unique<testsupport::EntornoProgramaMensajeria>();
    // Read once, as no case changes the row's id. A row that is not found gives 0 through toInt,
    // and the check below then fails; QtTest runs no case after a failed initTestCase.
    idExpedicion_ = Envio().value(5).toInt();
    QVERIFY(idExpedicion_ > 0);
}

void TstProgramaCorreosExpress::cleanupTestCase() {
    e_.reset();
}

void TstProgramaCorreosExpress::init() {
    // A new fake starts with no queued answers and no recorded requests, so the counts in a case
    // are that case's own.
    falso_ = std::make_unique<FalsoCorreosExpress>();
    // Has to come before the ini file below is written, since that file's path is taken from the
    // new folder. SinCarpetaNoSaleNada removes the subfolder named here again.
    e_->NuevaCarpeta({QStringLiteral("CORREOS_EXPRESS")});
    // a claim an earlier case left would make this one ask first
    e_->Ejecutar(QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO"));
    e_->Ajuste("CorreosExpress", "DireccionGrabacion", falso_->DireccionGrabacion());
    e_->Ajuste("CorreosExpress", "DireccionEtiqueta", falso_->DireccionEtiqueta());
    // With printer index 1 the captured jobs come out on "Etiquetas", the name the cases compare
    // with.
    files::IniFile(Carpeta(QStringLiteral("Config_Envios_CORREOEXPRESS.ini")))
        .writeInteger(QStringLiteral("CORREOEXPRES_B46000001"),
                      QStringLiteral("IMPRESORAETIQUETAS"), 1);
    // The starting point is a note never recorded and not modified, for which the program sends
    // without asking. Cases about recorded shipments call PonerEstado again with kGrabado.
    PonerEstado(QString(), 0);
}

void TstProgramaCorreosExpress::cleanup() {
    // Repeated here although the cases do it themselves: a failed check returns from a case at
    // once, possibly before its own call, and the next init needs the database again.
    e_->Reenganchar();
    falso_.reset();
}

void TstProgramaCorreosExpress::Graba() {
    // A fresh send answered with two labels. They are numbered from 0 after the shipment number,
    // so the first is saved as Etiqueta32300055500090.pdf and the second as
    // Etiqueta32300055500091.pdf.
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), kNumero, {kPdf1, kPdf2}));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    // The row is read only after the program has ended and the test has reattached, so Envio sees
    // what the run left behind.
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    QVERIFY2(E.con("MENSAJE").isEmpty(), qPrintable(Volcado(E)));

    const auto Peticiones = falso_->Peticiones();
    // Checked before the indexing below: QCOMPARE returns on a mismatch, so Peticiones[0] is not
    // touched when no request came.
    QCOMPARE(Peticiones.size(), size_t(1));
    QVERIFY2(Peticiones[0].Problemas.isEmpty(), qPrintable(Peticiones[0].Problemas.join('\n')));
    QVERIFY(Peticiones[0].EsGrabacion);
    QCOMPARE(Peticiones[0].Valor("solicitante"), QStringLiteral("555123"));
    QCOMPARE(Peticiones[0].Valor("codRte"), QStringLiteral("555123001"));
    QCOMPARE(Peticiones[0].Valor("nifDest"), QStringLiteral("B08000002"));
    // Day, month and year without separators: 7 February 2024 would be 07022024. The send date in
    // the row is checked against today as well.
    QCOMPARE(Peticiones[0].Valor("fecha"), QDate::currentDate().toString("ddMMyyyy"));

    const QVariantList Fila = Envio();
    // This courier's integration column holds a fixed word; the number the service gave goes into
    // the tracking column beside it.
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("ENVIADO"));
    QCOMPARE(Fila.value(1).toString(), kNumero);
    QCOMPARE(Fila.value(2).toInt(), 1);
    QCOMPARE(Fila.value(3).toDateTime().date(), QDate::currentDate());
    QCOMPARE(Fila.value(4).toInt(), 0);

    const QString Base = Carpeta("CORREOS_EXPRESS/Etiqueta" + kNumero);
    // Two files are kept for one label: the .bin with the Base64 text in lines, and the .pdf with
    // the decoded bytes, which are also what is printed.
    QCOMPARE(LeerFichero(Base + "0.bin"), fakes::LineasBase64(kPdf1));
    QCOMPARE(LeerFichero(Base + "0.pdf"), kPdf1);
    QCOMPARE(LeerFichero(Base + "1.bin"), fakes::LineasBase64(kPdf2));
    QCOMPARE(LeerFichero(Base + "1.pdf"), kPdf2);
    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), 2);
    for (const auto& J : Jobs) {
        QCOMPARE(J.printer, QStringLiteral("Etiquetas"));
        QCOMPARE(J.dataType, print::mimeType(print::DataType::Pdf));
    }
    QCOMPARE(Jobs[0].data, kPdf1);
    QCOMPARE(Jobs[1].data, kPdf2);
    SinSecretos(E);
}

void TstProgramaCorreosExpress::Rechazo() {
    const QVariantList Antes = Envio();
    // A refusal is a complete answer from the service, so the program shows its text and ends by
    // itself with code 0. Compare FallosQueDejanElProgramaAbierto, where it is unknown what became
    // of the shipment.
    falso_->Encolar(RespuestaCEX::Grabacion("1", QStringLiteral("Código postal de destino erróneo"),
                                            QString(), {}));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    // Comparing the whole list also proves there was just one message. The entries come without
    // the leading "MENSAJE " that esperarLinea leaves in its line.
    QCOMPARE(E.con("MENSAJE"), QStringList{"Transportes: Código postal de destino erróneo"});
    QCOMPARE(Envio(), Antes);
    QVERIFY(Etiquetas().isEmpty());
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaCorreosExpress::FallosQueDejanElProgramaAbierto_data() {
    QTest::addColumn<RespuestaCEX>("respuesta");
    QTest::addColumn<QString>("texto");
    QTest::newRow("HTTP 500") << RespuestaCEX::Http500Html() << "error HTTP 500";
    QTest::newRow("no es JSON") << RespuestaCEX::Crudo(200, "text/html", "<html>Hola</html>")
                                << "no es JSON";
    // This is valid JSON of the wrong kind, so it gets its own text. The HTML page above and the
    // body cut short below cannot be parsed at all and share "no es JSON", although both arrive
    // with status 200.
    QTest::newRow("una lista") << RespuestaCEX::Crudo(200, "application/json", "[0, \"ok\"]")
                               << "no es un objeto JSON";
    QTest::newRow("cortada") << RespuestaCEX::Crudo(200, "application/json",
                                                    "{\"codigoRetorno\":0,\"datosRes")
                             << "no es JSON";
    QTest::newRow("sin respuesta") << RespuestaCEX::Ninguna() << "Correos Express";
    // The redirect is not followed: it is reported as HTTP 302, and the case's count of one
    // request covers this row too.
    QTest::newRow("redirección") << RespuestaCEX::Redireccion("http://127.0.0.1:9/x")
                                 << "error HTTP 302";
}

void TstProgramaCorreosExpress::FallosQueDejanElProgramaAbierto() {
    QFETCH(RespuestaCEX, respuesta);
    QFETCH(QString, texto);
    const QVariantList Antes = Envio();
    falso_->Encolar(respuesta);
    const auto Programa = Arrancar();
    // The watch starts after the message has appeared, so a slow start does not use up the margin.
    // The program is then ended by the test, before the database is read.
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    const Ejecucion E = Programa->terminar();
    e_->Reenganchar();
    QVERIFY2(Linea.contains(texto), qPrintable(Linea));
    QVERIFY2(Linea.contains(QStringLiteral("expedición %1").arg(idExpedicion_)), qPrintable(Linea));
    QCOMPARE(E.con("MENSAJE").size(), 1);
    // One request, not more: after a failure the send is not repeated, as the first one may
    // already have been recorded.
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
    QCOMPARE(Envio(), Antes);
    QVERIFY(Etiquetas().isEmpty());
    QVERIFY(Trabajos().isEmpty());
    // the request left: the courier may have recorded it, so its claim stays in the database
    QCOMPARE(e_->Fila(QStringLiteral("SELECT MENSAJERIA FROM TRANS_ENVIOSENCURSO WHERE "
                                     "IDALBARANESVENTA_AUX = %1")
                          .arg(idExpedicion_))
                 .value(0)
                 .toString(),
             QStringLiteral("CORREOS EXPRESS"));
    SinSecretos(E);
}

// Recorded at the courier, then a label that is not a Base64 PDF: the number is kept.
void TstProgramaCorreosExpress::EtiquetaMalaDejaLaGrabacion() {
    // The answer is a success with a number, but its label holds spaces and "!", which are not in
    // the Base64 alphabet. It is written as raw text because the fake's usual answers encode a
    // real PDF.
    falso_->Encolar(RespuestaCEX::Crudo(
        200, "application/json",
        "{\"codigoRetorno\":0,\"mensajeRetorno\":\"\",\"datosResultado\":\"" + kNumero.toLatin1() +
            "\",\"etiqueta\":[{\"etiqueta1\":\"no es base64!\"}]}"));
    const auto Programa = Arrancar();
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    const Ejecucion E = Programa->terminar();
    e_->Reenganchar();
    QVERIFY2(Linea.contains(QStringLiteral("expedición %1").arg(idExpedicion_)), qPrintable(Linea));
    QVERIFY2(Linea.contains(kNumero), qPrintable(Linea));
    const QVariantList Fila = Envio();
    // The row is written although the label fails, so a later run can ask for the label again
    // instead of recording a second shipment.
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("ENVIADO"));
    QCOMPARE(Fila.value(1).toString(), kNumero);
    QCOMPARE(Fila.value(2).toInt(), 1);
    // Not even a .bin file is left: the label is found to be bad before anything of it is saved.
    QVERIFY(Etiquetas().isEmpty());
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaCorreosExpress::SinCarpetaNoSaleNada() {
    const QVariantList Antes = Envio();
    QVERIFY(QDir(Carpeta("CORREOS_EXPRESS")).removeRecursively());
    // A good answer waits in the fake. The empty request list below therefore shows that the
    // program stopped before sending, not that it had nothing to receive.
    falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), kNumero, {kPdf1}));
    const auto Programa = Arrancar();
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    Programa->terminar();
    e_->Reenganchar();
    QVERIFY2(Linea.contains(QStringLiteral("CORREOS_EXPRESS")), qPrintable(Linea));
    QVERIFY(falso_->Peticiones().empty());
    QCOMPARE(Envio(), Antes);
    // The program reports the absent folder and does not create it.
    QVERIFY(!QDir(Carpeta("CORREOS_EXPRESS")).exists());
}

void TstProgramaCorreosExpress::Reimprime() {
    // A tracking number with the flag at 0 leads straight to the label service, with no question
    // and no new recording.
    PonerEstado(kGrabado, 0);
    const QVariantList Antes = Envio();
    falso_->Encolar(RespuestaCEX::Etiquetas({kPdf1}));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    QVERIFY2(E.con("MENSAJE").isEmpty(), qPrintable(Volcado(E)));
    const auto P = falso_->Peticiones();
    QCOMPARE(P.size(), size_t(1));
    QVERIFY2(P[0].Problemas.isEmpty(), qPrintable(P[0].Problemas.join('\n')));
    QVERIFY(!P[0].EsGrabacion);
    QCOMPARE(P[0].Valor("keyCli"), QStringLiteral("555123001"));
    QCOMPARE(P[0].Valor("nenvio"), kGrabado);
    QCOMPARE(P[0].Valor("tipo"), QStringLiteral("1"));
    // Status stays 0 and the date NULL, as PonerEstado left them: a reprint writes nothing to the
    // shipment.
    QCOMPARE(Envio(), Antes);
    // A reprint keeps its text copy as .txt, where a recording keeps .bin. For label 0 the pair is
    // Etiqueta32300055500010.pdf and .txt.
    QCOMPARE(Etiquetas(),
             (QStringList{"Etiqueta" + kGrabado + "0.pdf", "Etiqueta" + kGrabado + "0.txt"}));
    QCOMPARE(LeerFichero(Carpeta("CORREOS_EXPRESS/Etiqueta" + kGrabado + "0.pdf")), kPdf1);
    QCOMPARE(Trabajos().size(), 1);
    QCOMPARE(Trabajos()[0].printer, QStringLiteral("Etiquetas"));
    QCOMPARE(Trabajos()[0].data, kPdf1);
    SinSecretos(E);
}

// An answer without labels is not a reprint: the error is shown and the program stays open.
void TstProgramaCorreosExpress::ReimpresionSinEtiquetas() {
    PonerEstado(kGrabado, 0);
    // The return code is the text "0" here and the number 0 in EtiquetaMalaDejaLaGrabacion; both
    // count as success. What fails is the absence of a label list.
    falso_->Encolar(RespuestaCEX::Crudo(200, "application/json", "{\"codigoRetorno\":\"0\"}"));
    const auto Programa = Arrancar();
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    Programa->terminar();
    e_->Reenganchar();
    QVERIFY2(Linea.contains(QStringLiteral("no trae etiquetas")), qPrintable(Linea));
    QVERIFY2(Linea.contains(QStringLiteral("expedición %1").arg(idExpedicion_)), qPrintable(Linea));
    QVERIFY(Etiquetas().isEmpty());
    QVERIFY(Trabajos().isEmpty());
}

// A pickup's label, given in the pickup member beside one without a value, is saved and
// printed.
void TstProgramaCorreosExpress::EtiquetaDeRecogida() {
    falso_->Encolar(RespuestaCEX::GrabacionRecogida(kNumero, kPdf2));
    const Ejecucion E = Arrancar()->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente && E.codigoSalida == 0, qPrintable(Volcado(E)));
    QVERIFY2(E.con("MENSAJE").isEmpty(), qPrintable(Volcado(E)));
    QCOMPARE(Envio().value(1).toString(), kNumero);
    // The member without a value takes no number: the only real label is saved as 0.
    QCOMPARE(Etiquetas(),
             (QStringList{"Etiqueta" + kNumero + "0.bin", "Etiqueta" + kNumero + "0.pdf"}));
    QCOMPARE(LeerFichero(Carpeta("CORREOS_EXPRESS/Etiqueta" + kNumero + "0.pdf")), kPdf2);
    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), 1);
    QCOMPARE(Jobs[0].printer, QStringLiteral("Etiquetas"));
    QCOMPARE(Jobs[0].data, kPdf2);
}

// A notice among the labels is shown as the service's, and both labels are saved and printed.
void TstProgramaCorreosExpress::EtiquetasConAviso() {
    const QString Aviso =
        QStringLiteral("Al no indicar el tipoEtiqueta se devuelve la etiqueta en formato PDF");
    nlohmann::ordered_json J = nlohmann::ordered_json::object();
    J["codigoRetorno"] = 0;
    J["mensajeRetorno"] = "";
    J["datosResultado"] = kNumero.toStdString();
    // The notice stands between the labels on purpose. The second PDF is the third element, yet
    // has to be saved as 1 and not 2, so numbering counts labels and not elements. The inner
    // double braces make each element an object with one member.
    J["etiqueta"] = nlohmann::ordered_json::array(
        {{{"etiqueta1", fakes::EtiquetaGrabacion(kPdf1).toStdString()}},
         {{"etiqueta1", Aviso.toStdString()}},
         {{"etiqueta1", fakes::EtiquetaGrabacion(kPdf2).toStdString()}}});
    falso_->Encolar(RespuestaCEX::ConJson(J));
    const Ejecucion E = Arrancar()->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente && E.codigoSalida == 0, qPrintable(Volcado(E)));
    // The notice is shown, but the run still ends by itself: it is information, not a failure.
    QCOMPARE(E.con("MENSAJE"), QStringList{"Transportes: " + Aviso});
    QCOMPARE(Envio().value(1).toString(), kNumero);
    const QString Base = "Etiqueta" + kNumero;
    QCOMPARE(Etiquetas(),
             (QStringList{Base + "0.bin", Base + "0.pdf", Base + "1.bin", Base + "1.pdf"}));
    QCOMPARE(LeerFichero(Carpeta("CORREOS_EXPRESS/" + Base + "0.pdf")), kPdf1);
    QCOMPARE(LeerFichero(Carpeta("CORREOS_EXPRESS/" + Base + "1.pdf")), kPdf2);
    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), 2);
    for (const auto& J : Jobs) QCOMPARE(J.printer, QStringLiteral("Etiquetas"));
    QCOMPARE(Jobs[0].data, kPdf1);
    QCOMPARE(Jobs[1].data, kPdf2);
}

// A reprint the service refuses shows the service's own reason and saves nothing.
void TstProgramaCorreosExpress::ReimpresionRechazada() {
    const QString Motivo =
        QStringLiteral("No se ha encontrado ningún envío con los datos indicados");
    PonerEstado(kGrabado, 0);
    // The status is 404 but the body is the service's own JSON, so its reason has to reach the
    // user. Compare the "HTTP 500" row, where an HTML page leaves only the status to show.
    falso_->Encolar(RespuestaCEX::ConJson(
        {{"codigoRetorno", 1}, {"mensajeRetorno", Motivo.toStdString()}}, 404));
    const auto Programa = Arrancar();
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    Programa->terminar();
    e_->Reenganchar();
    QVERIFY2(Linea.contains(Motivo), qPrintable(Linea));
    QVERIFY2(Linea.contains(QStringLiteral("expedición %1").arg(idExpedicion_)), qPrintable(Linea));
    QCOMPARE(falso_->Peticiones().size(), size_t(1));
    QVERIFY(Etiquetas().isEmpty());
    QVERIFY(Trabajos().isEmpty());
}

// The two numbers say which answer to queue, which request to expect and, added together, how many
// labels are printed: closing gives 0 + 0, the other choices 1 each.
void TstProgramaCorreosExpress::GrabadoYModificado_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<int>("grabaciones");
    QTest::addColumn<int>("reimpresiones");
    QTest::newRow("-1: cerrar") << "Cerrar" << 0 << 0;
    QTest::newRow("0: volver a grabar") << "VOLVER A GRABAR" << 1 << 0;
    QTest::newRow("1: solo imprimir") << "SOLO IMPRIMIR ETIQUETA" << 0 << 1;
}

void TstProgramaCorreosExpress::GrabadoYModificado() {
    QFETCH(QString, respuesta);
    QFETCH(int, grabaciones);
    QFETCH(int, reimpresiones);
    // A recorded shipment with the flag at 1 is what makes the program ask before it does
    // anything.
    PonerEstado(kGrabado, 1);
    const QVariantList Antes = Envio();
    if (grabaciones) falso_->Encolar(RespuestaCEX::Grabacion(0, QString(), kNumero, {kPdf1}));
    if (reimpresiones) falso_->Encolar(RespuestaCEX::Etiquetas({kPdf1}));
    const auto Programa = Arrancar({respuesta});
    const QString Pregunta = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    Ejecucion E;
    // Recording again or only printing runs to its end; closing the question sends nothing and
    // leaves the program open, so the test has to end it.
    if (grabaciones + reimpresiones) {
        E = Programa->esperarFin();
        QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
        QCOMPARE(E.codigoSalida, 0);
    } else {
        QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Pregunta));
        E = Programa->terminar();
    }
    e_->Reenganchar();
    // The question names the delivery note, 9, whereas the failure messages carry the row id. It
    // has to be the only message of the run.
    QVERIFY2(Pregunta.contains(QStringLiteral("La Expedición 9 ha sido Modificada y YA estaba "
                                              "GRABADA en el Sistema de CORREOS EXPRESS")),
             qPrintable(Volcado(E)));
    QCOMPARE(E.con("MENSAJE").size(), 1);
    const auto P = falso_->Peticiones();
    QCOMPARE(int(P.size()), grabaciones + reimpresiones);
    if (grabaciones) {
        QVERIFY(P[0].EsGrabacion);
        QCOMPARE(Envio().value(1).toString(), kNumero);
        // Recording again clears the modified flag, so the next run would not ask. The other two
        // choices leave the row exactly as it was.
        QCOMPARE(Envio().value(4).toInt(), 0);
    } else {
        QCOMPARE(Envio(), Antes);
    }
    if (reimpresiones) QCOMPARE(P[0].Valor("nenvio"), kGrabado);
    QCOMPARE(Trabajos().size(), grabaciones + reimpresiones);
}

QTEST_GUILESS_MAIN(TstProgramaCorreosExpress)
#include "tst_programacorreosexpress.moc"
