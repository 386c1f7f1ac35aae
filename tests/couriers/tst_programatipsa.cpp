// The real program started by the host in its TIPSA modes, headless, against a production and a
// test instance of the fake TIPSA services and the capture print backend.
#include "fakes/falsotipsa.h"
#include "platform/files/inifile.h"
#include "support/programamensajeria.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QtTest>

#include <memory>

using fakes::FalsoTIPSA;
using fakes::RespuestaTIPSA;
using testsupport::Ejecucion;
using testsupport::LeerFichero;
using testsupport::ProgramaEnMarcha;
using testsupport::Volcado;

// Lets QVariant hold this type, which is how QTest::addColumn and QFETCH carry the prepared
// answers from a data table to its test. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(RespuestaTIPSA)

namespace {

const QString kPassword = QStringLiteral("demo-tipsa-3");  // the sample row's passwords
const QString kPasswordDS = QStringLiteral("demo-tipsa-ds");
// The two tokens differ so that a request shows which sign-in it belongs to: the send must carry
// the first and the label request the second.
const QString kToken1 = QStringLiteral("SES-a1b2c3");
const QString kToken2 = QStringLiteral("SES-d4e5f6");
const QString kNumero = QStringLiteral("0000077777");
const QString kGrabado = QStringLiteral("0000012345");  // note 7's number in the sample rows
// An escape and a character outside ASCII: the file keeps the text's bytes, the job the
// decoded escape.
const QString kEtiqueta = QStringLiteral("^XA\\027^FDCañada^FS^XZ");
// The literal is cut after \xF1 because a hex escape takes every hex digit that follows, and the
// "ada" of "Cañada" would be swallowed. F1 is the ñ as a single byte, and \\027 stays four
// characters: a backslash and three digits.
const QByteArray kBytesEtiqueta = QByteArrayLiteral(
    "^XA\\027^FDCa\xF1"
    "ada^FS^XZ");
// The digits of the escape are read as decimal: \027 becomes the byte 27, which is 0x1B. An octal
// reading would give 23, or 0x17, and the comparison would fail.
const QByteArray kJob = QByteArrayLiteral(
    "^XA\x1B^FDCa\xF1"
    "ada^FS^XZ");
// How long the program must still be running after its message for a failure case to accept that
// it stays open.
constexpr int kMarginMs = 1000;

// The message lines of a finished run. An empty list means that the run showed no message.
QStringList Mensajes(const Ejecucion& E) {
    return E.con(QStringLiteral("MENSAJE"));
}

}  // namespace

// Each case queues the fake's answers first, then runs the program and checks what it left: the
// requests received, the note's row, the files in the folder and the print jobs. The environment
// and its database are shared by the whole run, so a case that changes a row which init does not
// restore must put it back itself. The fakes are new for each case, so request 0 is that case's
// first one.
class TstProgramaTipsa : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void AlbaranNuevo();
    void AlbaranConNumero();
    void DropShipping();
    void Devolucion();
    void SinNumeroNoSeEscribe();
    void FallosQueDejanElProgramaAbierto_data();
    void FallosQueDejanElProgramaAbierto();
    void EtiquetaSinImpresora();
    void EtiquetaImpresoraDesconocida();
    void EtiquetaVacia();
    void Borrado_data();
    void Borrado();
    void CadaModoASuInstancia_data();
    void CadaModoASuInstancia();

private:
    Ejecucion Correr(const QString& Modo, const QString& Argumento);
    // Note 7 is the one init prepares; Borrado also reads note 6.
    QVariantList Envio(int Nota = 7);
    void SinSecretos(const Ejecucion& E, const QStringList& Secretos);
    void Impresora(const QString& Nombre);
    void Pruebas(bool Si);

    // Lives from initTestCase to cleanupTestCase, while the two fakes below are replaced around
    // each case.
    std::unique_ptr<testsupport::EntornoProgramaMensajeria> e_;
    std::unique_ptr<FalsoTIPSA> produccion_;
    std::unique_ptr<FalsoTIPSA> pruebas_;
};

void TstProgramaTipsa::initTestCase() {
    e_ = std::make_unique<testsupport::EntornoProgramaMensajeria>();
}

void TstProgramaTipsa::cleanupTestCase() {
    e_.reset();
}

// Puts back everything the cases commonly change, so that one which stopped half way does not
// affect the next. The new folder comes before Impresora, which writes its file there, and
// EtiquetaVacia counts on finding no label file from an earlier run.
void TstProgramaTipsa::init() {
    produccion_ = std::make_unique<FalsoTIPSA>();
    pruebas_ = std::make_unique<FalsoTIPSA>();
    e_->NuevaCarpeta();
    // a claim an earlier case left would make this one ask first
    e_->Ejecutar(QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO"));
    // Both instances are configured in every case, so a request sent to the wrong one arrives at
    // the other fake and can be seen there. The namespace is one setting for the two.
    e_->Ajuste("TIPSA", "EspacioNombres", produccion_->Espacio());
    e_->Ajuste("TIPSA", "DireccionLoginProduccion", produccion_->DireccionLogin());
    e_->Ajuste("TIPSA", "DireccionEnvioProduccion", produccion_->DireccionEnvio());
    e_->Ajuste("TIPSA", "DireccionLoginPruebas", pruebas_->DireccionLogin());
    e_->Ajuste("TIPSA", "DireccionEnvioPruebas", pruebas_->DireccionEnvio());
    Impresora(QStringLiteral("Etiquetas"));
    // CadaModoASuInstancia switches this on and, if a check fails, returns before switching it off
    // again.
    Pruebas(false);
    // note 7 as a new TIPSA shipment, the sample's number on no row
    e_->Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = NULL, TRACKLING = NULL, "
        "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 1, DROPSHIPPING_SN = 0, "
        "DESTINATARIO_TIPOSERVICIO = '48' WHERE ALBARANVENTA = 7");
}

// Reenganchar is repeated here because a failed check returns from the test at once, perhaps after
// Arrancar and before the test's own call.
void TstProgramaTipsa::cleanup() {
    e_->Reenganchar();
    produccion_.reset();
    pruebas_.reset();
}

// Writes the label printer into the ini file of the current folder, so it has to be called after
// NuevaCarpeta and before the program starts. An empty name stands for no printer chosen, as
// EtiquetaSinImpresora uses it.
void TstProgramaTipsa::Impresora(const QString& Nombre) {
    files::IniFile(e_->Carpeta(QStringLiteral("Config_Envios_TIPSA.ini")))
        .writeString(QStringLiteral("TIPSA_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"),
                     Nombre);
}

// Sets the flag on agency row 3 that decides where the program sends its requests: with 1 they go
// to the test instance, with 0 to production.
void TstProgramaTipsa::Pruebas(bool Si) {
    e_->Ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET URLPRUEBAS_SN = %1 "
                                "WHERE ID_TRANS_AGENCIASINTEGRACION = 3")
                     .arg(Si ? 1 : 0));
}

// For runs that end by themselves: it waits for the end and calls Reenganchar before handing back
// the result, so callers can query the database straight away. A run that is meant to stay open
// needs Arrancar and terminar instead, as in FallosQueDejanElProgramaAbierto.
Ejecucion TstProgramaTipsa::Correr(const QString& Modo, const QString& Argumento) {
    const auto Programa = e_->Arrancar(Modo, Argumento);
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    return E;
}

// The callers go by position: 0 is the shipment number, 1 TRACKLING, 2 the status, 3 the date and
// 4 the modified flag, so a change in the column order has to be followed there. The row is found
// by its delivery note; Devolucion, whose row goes by ID_CABRMACLIENTE, runs a query of its own.
QVariantList TstProgramaTipsa::Envio(int Nota) {
    return e_->Fila(QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, "
                                   "FECHAENVIO, ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX "
                                   "WHERE ALBARANVENTA = %1")
                        .arg(Nota));
}

// Nothing of a password or a token in any file of the run, nor on standard error.
void TstProgramaTipsa::SinSecretos(const Ejecucion& E, const QStringList& Secretos) {
    // A failed check in here returns from this helper only: the case is marked as failed, but the
    // caller goes on with its next line.
    for (const QString& S : Secretos) {
        QVERIFY2(!Volcado(E).contains(S), qPrintable(S));
        // A directory iterator runs through once, so each secret gets a new one.
        QDirIterator Ficheros(e_->Carpeta(), QDir::Files, QDirIterator::Subdirectories);
        while (Ficheros.hasNext()) {
            const QString Ruta = Ficheros.next();
            // The search is by bytes. The secrets are plain ASCII, so they have the same bytes in
            // a Latin-1 file as in a UTF-8 one.
            QVERIFY2(!LeerFichero(Ruta).contains(S.toUtf8()), qPrintable(Ruta + ": " + S));
        }
    }
}

// The full path of a new shipment: sign in, send, sign in again, fetch the label, write the row,
// save the label and print it.
void TstProgramaTipsa::AlbaranNuevo() {
    // The answers are queued in the order the program will ask for them, with a sign-in of its own
    // before each operation.
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Envio(kNumero, QStringLiteral("008100")));
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken2));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    const Ejecucion E = Correr(QStringLiteral("EnvioTIPSAAlbaran"), QStringLiteral("7"));
    QVERIFY2(E.terminoNormalmente && E.codigoSalida == 0, qPrintable(Volcado(E)));
    // a one-shot send ends after its label, without the success message
    QVERIFY2(Mensajes(E).isEmpty(), qPrintable(Volcado(E)));

    const auto P = produccion_->Peticiones();
    // This comparison comes before the indexing below: with fewer than four requests the test ends
    // here instead of reading past the end of P.
    QCOMPARE(produccion_->Operaciones(),
             (QStringList{"LoginCli", "GrabaEnvio16", "LoginCli", "ConsEtiquetaEnvio6"}));
    // The fake notes what it finds wrong in each request, and the text is shown if there is
    // anything.
    for (const auto& R : P) QVERIFY2(R.Problemas.isEmpty(), qPrintable(R.Problemas.join('\n')));
    QCOMPARE(P[0].Valor("strCodAge"), QStringLiteral("028100"));
    QCOMPARE(P[0].Valor("strCod"), QStringLiteral("33001"));
    QCOMPARE(P[0].Valor("strPass"), kPassword);
    QCOMPARE(P[1].Valor("ROClientIDHeader/ID"), kToken1);
    // The row's number is NULL, so the request asks for an insert and leaves the number empty.
    // AlbaranConNumero checks the opposite pair.
    QCOMPARE(P[1].Valor("boInsert"), QStringLiteral("true"));
    QCOMPARE(P[1].Valor("strAlbaran"), QString());
    QCOMPARE(P[1].Valor("strCodCli"), QStringLiteral("33001"));
    QCOMPARE(P[1].Valor("strCodTipoServ"), QStringLiteral("48"));
    // The first ten characters are the date, as in 2026-12-01; whatever follows is left out of the
    // comparison.
    QCOMPARE(P[1].Valor("dtFecha").left(10), QDate::currentDate().toString(Qt::ISODate));
    // Exactly these two members go as null, in this order; any other null member would make the
    // lists differ.
    QCOMPARE(P[1].Nulos, (QStringList{"dtHoraEntrIni", "dtHoraEntrFin"}));
    QCOMPARE(P[1].Nombres().back(), QStringLiteral("strCodDevolucion"));
    QCOMPARE(P[3].Valor("ROClientIDHeader/ID"), kToken2);
    // Joining each member as name=value lets one comparison cover the names, the values and their
    // order, including the members sent empty.
    QStringList Etiqueta;
    for (const auto& [Nombre, Valor] : P[3].Miembros) Etiqueta << Nombre + u'=' + Valor;
    QCOMPARE(Etiqueta, (QStringList{"strCodAgeOri=", "StrAlbaran=" + kNumero, "intIdRepDet=226",
                                    "strFormato=TXT", "strNumBulto=", "intPosIni=0"}));
    // With the test flag off, the other instance must not have received even a sign-in.
    QVERIFY(pruebas_->Peticiones().empty());

    const QVariantList Fila = Envio();
    QCOMPARE(Fila.value(0).toString(), kNumero);
    // TRACKLING is put together from three parts: 028100 is the sending agency, 008100 comes from
    // the answer queued above, and the number is the one the service assigned.
    QCOMPARE(Fila.value(1).toString(), QStringLiteral("028100-008100-") + kNumero);
    QCOMPARE(Fila.value(2).toInt(), 1);
    QCOMPARE(Fila.value(3).toDateTime().date(), QDate::currentDate());
    // init left the modified flag at 1, so a 0 here shows that the send cleared it.
    QCOMPARE(Fila.value(4).toInt(), 0);

    // The saved file has the label as received, with the escape still as text; only the job below
    // has it decoded.
    QCOMPARE(LeerFichero(e_->Carpeta(QStringLiteral("TIPSA_XML/Etiqueta.txt"))), kBytesEtiqueta);
    const auto Trabajos = e_->Trabajos();
    // The count is checked before Trabajos[0] is read, and it also rules out a label printed
    // twice.
    QCOMPARE(Trabajos.size(), 1);
    QCOMPARE(Trabajos[0].printer, QStringLiteral("Etiquetas"));
    QCOMPARE(Trabajos[0].data, kJob);
    // A sent and a received copy for each kind of operation. They have to exist for the search
    // below to mean anything, since it looks for the password and tokens in these same files.
    for (const char* Copia : {"XML_TIPSA_LOGINENVIADO.XML", "XML_TIPSA_LOGINRECIBIDO.XML",
                              "XML_TIPSA_ENVIOENVIADO.XML", "XML_TIPSA_ENVIORECIBIDO.XML",
                              "XML_TIPSA_ETIQUETAENVIADO.XML", "XML_TIPSA_ETIQUETARECIBIDO.XML"})
        QVERIFY2(QFile::exists(e_->Carpeta(QStringLiteral("TIPSA_XML/") + Copia)), Copia);
    SinSecretos(E, {kPassword, kToken1, kToken2});
}

// A note that already has a number is sent as a change to that shipment, not as a new one.
void TstProgramaTipsa::AlbaranConNumero() {
    // Set before the program starts, because the number on the row is what decides between insert
    // and change.
    e_->Ejecutar("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = '" + kGrabado +
                 "' WHERE ALBARANVENTA = 7");
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    // The service answers with the same number, so it must appear unchanged at the end of
    // TRACKLING.
    produccion_->Encolar(RespuestaTIPSA::Envio(kGrabado, QStringLiteral("008100")));
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken2));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    const Ejecucion E = Correr(QStringLiteral("EnvioTIPSAAlbaran"), QStringLiteral("7"));
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    const auto P = produccion_->Peticiones();
    QCOMPARE(P.size(), size_t(4));
    // The false and the number go together: the request names the shipment it is changing.
    QCOMPARE(P[1].Valor("boInsert"), QStringLiteral("false"));
    QCOMPARE(P[1].Valor("strAlbaran"), kGrabado);
    QCOMPARE(Envio().value(1).toString(), QStringLiteral("028100-008100-") + kGrabado);
}

// Distinct drop-shipping codes: its account in both sign-ins and the send, the customer as
// sender, and the normal sending agency in TRACKLING.
void TstProgramaTipsa::DropShipping() {
    // The two codes differ from each other and from the usual 028100, so a code placed in the
    // wrong member shows up in the checks below.
    e_->Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET DROPSHIPPING_CODIGOAGENCIACARGO = '029200', "
        "DROPSHIPPING_CODIGOAGENCIAENVIO = '029201' WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
    e_->Ejecutar("UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = 1 WHERE ALBARANVENTA = 7");
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Envio(kNumero, QStringLiteral("008100")));
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken2));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    const Ejecucion E = Correr(QStringLiteral("EnvioTIPSAAlbaran"), QStringLiteral("7"));
    // Restored before the first check, since a failed one returns at once. init does not touch
    // these columns, and the later cases use the same agency row.
    e_->Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET DROPSHIPPING_CODIGOAGENCIACARGO = '028100', "
        "DROPSHIPPING_CODIGOAGENCIAENVIO = '028100' WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    const auto P = produccion_->Peticiones();
    QCOMPARE(P.size(), size_t(4));
    // Requests 0 and 2 are the sign-ins before the send and before the label; both must use the
    // drop-shipping account.
    for (int I : {0, 2}) {
        QCOMPARE(P[I].Valor("strCodAge"), QStringLiteral("029201"));
        QCOMPARE(P[I].Valor("strCod"), QStringLiteral("33002"));
        QCOMPARE(P[I].Valor("strPass"), kPasswordDS);
    }
    // The charged agency is 029200 and the origin is 029201. With equal codes, swapping the two
    // members would go unnoticed.
    QCOMPARE(P[1].Valor("strCodAgeCargo"), QStringLiteral("029200"));
    QCOMPARE(P[1].Valor("strCodAgeOri"), QStringLiteral("029201"));
    QCOMPARE(P[1].Valor("strCodCli"), QStringLiteral("33002"));
    // The expected sender is read from the note's own customer, so the check does not depend on
    // the sample name.
    const QVariantList Cliente = e_->Fila(
        "SELECT C.NOMBRE FROM ALBARANESVENTA AV INNER JOIN CLIENTES C ON C.IDCLIENTES = "
        "AV.CLIENTE WHERE AV.IDALBARANESVENTA = 7");
    QCOMPARE(P[1].Valor("strNomOri"), Cliente.value(0).toString());
    QCOMPARE(Envio().value(1).toString(), QStringLiteral("028100-008100-") + kNumero);
    SinSecretos(E, {kPasswordDS, kToken1, kToken2});
}

// A return: no amount, no return trip, and the settings' service when it names none.
void TstProgramaTipsa::Devolucion() {
    // An amount of 30 and a return trip are put on the row on purpose: the request must still
    // carry 0 and false, which would prove nothing if the row had neither.
    e_->Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_TIPOSERVICIO = NULL, INTEGRACION_NALBARAN = "
        "NULL, REEMBOLSO_IMPORTE = 30, DESTINATARIO_RETORNO = 1 WHERE ID_CABRMACLIENTE = 1");
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    // This agency differs from the 008100 of the other cases, which shows that the middle part of
    // TRACKLING comes from the answer.
    produccion_->Encolar(RespuestaTIPSA::Envio(kNumero, QStringLiteral("046100")));
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken2));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    const Ejecucion E = Correr(QStringLiteral("EnvioTIPSARMA"), QStringLiteral("1"));
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    const auto P = produccion_->Peticiones();
    QCOMPARE(produccion_->Operaciones(),
             (QStringList{"LoginCli", "GrabaEnvio16", "LoginCli", "ConsEtiquetaEnvio6"}));
    // The row names no service, so the 14 can only come from the settings; a delivery note in
    // these tests sends its own 48.
    QCOMPARE(P[1].Valor("strCodTipoServ"), QStringLiteral("14"));
    QCOMPARE(P[1].Valor("dReembolso"), QStringLiteral("0"));
    QCOMPARE(P[1].Valor("boRetorno"), QStringLiteral("false"));
    QCOMPARE(P[1].Valor("boInsert"), QStringLiteral("true"));
    QCOMPARE(e_->Fila("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1")
                 .value(0)
                 .toString(),
             QStringLiteral("028100-046100-") + kNumero);
}

// The service answers the send without an error but also without a number. The program shows one
// message, writes nothing on the row and asks for no label.
void TstProgramaTipsa::SinNumeroNoSeEscribe() {
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Envio(QString(), QStringLiteral("008100")));
    const Ejecucion E = Correr(QStringLiteral("EnvioTIPSAAlbaran"), QStringLiteral("7"));
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(Mensajes(E),
             QStringList{QStringLiteral("Transportes: Ha ocurrido un problema con el envío a "
                                        "TIPSA, revise los datos y vuelva a intentarlo de "
                                        "nuevo.")});
    // No second sign-in follows: without a number there is no label to ask for.
    QCOMPARE(produccion_->Operaciones(), (QStringList{"LoginCli", "GrabaEnvio16"}));
    QVERIFY(Envio().value(0).isNull());
    // The flag stays at 1 as init left it, so the note still counts as changed and not sent.
    QCOMPARE(Envio().value(4).toInt(), 1);
    QVERIFY(e_->Trabajos().isEmpty());
}

// Each row gives the sign-in answer, the send answer, a text the message must contain and the
// number of requests expected. When that number is 1 the program stops at the sign-in, so the
// second answer is an empty filler that never gets queued.
void TstProgramaTipsa::FallosQueDejanElProgramaAbierto_data() {
    QTest::addColumn<RespuestaTIPSA>("Acceso");
    QTest::addColumn<RespuestaTIPSA>("Grabacion");
    QTest::addColumn<QString>("Texto");
    QTest::addColumn<int>("Peticiones");
    const RespuestaTIPSA Bien = RespuestaTIPSA::Sesion(kToken1);
    QTest::newRow("acceso rechazado")
        << RespuestaTIPSA::SesionRechazada(QStringLiteral("Usuario o contraseña incorrectos"))
        << RespuestaTIPSA() << "Usuario o contraseña incorrectos" << 1;
    QTest::newRow("acceso con fallo") << RespuestaTIPSA::Fallo(QStringLiteral("Cliente bloqueado"))
                                      << RespuestaTIPSA() << "Cliente bloqueado" << 1;
    // sign-in answers that cannot be read, each carrying the token
    using T = RespuestaTIPSA::Tipo;
    QTest::newRow("acceso con DTD") << RespuestaTIPSA::SesionIlegible(T::SesionConDtd, kToken1)
                                    << RespuestaTIPSA() << "declaración de tipo de documento" << 1;
    QTest::newRow("acceso malformado")
        << RespuestaTIPSA::SesionIlegible(T::SesionMalformada, kToken1) << RespuestaTIPSA()
        << "incompleta o mal formada" << 1;
    // The limit of 1 MB in the text is the MaximoRespuestaMB value that the test sets before the
    // run.
    QTest::newRow("acceso demasiado grande")
        << RespuestaTIPSA::SesionIlegible(T::SesionEnorme, kToken1) << RespuestaTIPSA()
        << "mayor que el máximo de 1 MB" << 1;
    QTest::newRow("fallo SOAP") << Bien
                                << RespuestaTIPSA::Fallo(
                                       QStringLiteral("12: Código postal de destino erróneo"))
                                << "12: Código postal de destino erróneo" << 2;
    QTest::newRow("HTTP 500 con HTML") << Bien << RespuestaTIPSA::Http500Html() << "HTTP 500" << 2;
    QTest::newRow("cortada") << Bien << RespuestaTIPSA::Truncada() << "no se puede leer" << 2;
    // There is no text from the service to look for here, so the row repeats the word that the
    // test requires of every message.
    QTest::newRow("sin respuesta") << Bien << RespuestaTIPSA::SinRespuesta() << "expedición" << 2;
}

// Correr cannot be used here, because it waits for an end that these runs do not reach by
// themselves. The test waits for the message line, checks that the program keeps running and then
// ends it.
void TstProgramaTipsa::FallosQueDejanElProgramaAbierto() {
    QFETCH(RespuestaTIPSA, Acceso);
    QFETCH(RespuestaTIPSA, Grabacion);
    QFETCH(QString, Texto);
    QFETCH(int, Peticiones);
    e_->Ajuste("HTTP", "MaximoRespuestaMB", "1");
    produccion_->Encolar(Acceso);
    // Only what the program should ask for is queued.
    if (Peticiones > 1) produccion_->Encolar(Grabacion);
    const auto Programa = e_->Arrancar(QStringLiteral("EnvioTIPSAAlbaran"), QStringLiteral("7"));
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE"));
    QVERIFY2(Linea.contains(Texto), qPrintable(Linea));
    // Whichever step failed, the message also has to say that it concerns the shipment.
    QVERIFY2(Linea.contains(QStringLiteral("expedición")), qPrintable(Linea));
    QVERIFY(Programa->sigueEnMarchaTras(kMarginMs));
    const Ejecucion E = Programa->terminar();
    // As in Correr, this comes after the program has ended and before the row is read.
    e_->Reenganchar();
    // The exact count also shows that the program neither tried again nor went on to the label.
    QCOMPARE(int(produccion_->Peticiones().size()), Peticiones);
    QVERIFY(Envio().value(0).isNull());
    QVERIFY(Envio().value(1).isNull());
    QVERIFY(e_->Trabajos().isEmpty());
    // the answer's copy is kept
    QVERIFY(QFile::exists(e_->Carpeta(Peticiones > 1 ? "TIPSA_XML/XML_TIPSA_ENVIOENVIADO.XML"
                                                     : "TIPSA_XML/XML_TIPSA_LOGINENVIADO.XML")));
    // The unreadable sign-in answers contain the token, so this also covers error messages and
    // saved copies that might quote the answer.
    SinSecretos(E, {kPassword, kToken1});
}

// The label mode takes a shipment number, not a note, and needs two requests. Without a printer
// the label is still saved to its file and the message comes afterwards, so the printer is not a
// condition for fetching it.
void TstProgramaTipsa::EtiquetaSinImpresora() {
    Impresora(QString());
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    const Ejecucion E = Correr(QStringLiteral("EtiquetaTIPSA"), kNumero);
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(Mensajes(E), QStringList{QStringLiteral("Transportes: No tiene seleccionada una "
                                                     "impresora para etiquetas TIPSA.")});
    QCOMPARE(LeerFichero(e_->Carpeta(QStringLiteral("TIPSA_XML/Etiqueta.txt"))), kBytesEtiqueta);
    QVERIFY(e_->Trabajos().isEmpty());
    // a number no note carries: the normal account
    QCOMPARE(produccion_->Peticiones()[0].Valor("strCod"), QStringLiteral("33001"));
}

// The printer is named in the settings but is not one the print backend knows. The single message
// must name both the label and the printer, so that the user can tell which one to correct.
void TstProgramaTipsa::EtiquetaImpresoraDesconocida() {
    Impresora(QStringLiteral("Almacén 2"));
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    const Ejecucion E = Correr(QStringLiteral("EtiquetaTIPSA"), kNumero);
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    const QStringList M = Mensajes(E);
    QCOMPARE(M.size(), 1);
    QVERIFY2(M[0].contains(kNumero) && M[0].contains(QStringLiteral("Almacén 2")),
             qPrintable(M[0]));
    QVERIFY(e_->Trabajos().isEmpty());
}

// A label answer with no text is reported with the shipment's number, and it must not leave an
// empty file or an empty print job behind.
void TstProgramaTipsa::EtiquetaVacia() {
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Etiqueta(QString()));
    const Ejecucion E = Correr(QStringLiteral("EtiquetaTIPSA"), kNumero);
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    const QStringList M = Mensajes(E);
    QCOMPARE(M.size(), 1);
    QVERIFY2(M[0].contains(kNumero), qPrintable(M[0]));
    // This holds because init gave the case a new folder: a label saved by an earlier case would
    // make it fail.
    QVERIFY(!QFile::exists(e_->Carpeta(QStringLiteral("TIPSA_XML/Etiqueta.txt"))));
    QVERIFY(e_->Trabajos().isEmpty());
}

// Codes 0 to 4 have a text of their own. Code 9 has none, so its message has to show the number in
// brackets.
void TstProgramaTipsa::Borrado_data() {
    QTest::addColumn<int>("Codigo");
    QTest::addColumn<QString>("Texto");
    QTest::newRow("0") << 0 << "El envío ha sido borrado correctamente.";
    QTest::newRow("1") << 1 << "El envío no existe.";
    QTest::newRow("2") << 2 << "No tiene permisos para borrar el envío.";
    QTest::newRow("3") << 3 << "No tiene permisos para modificar el envío.";
    QTest::newRow("4") << 4 << "Error desconocido.";
    QTest::newRow("9") << 9 << "(9)";
}

// Two shipments carry the number; code 0 clears both, the others change nothing.
void TstProgramaTipsa::Borrado() {
    QFETCH(int, Codigo);
    QFETCH(QString, Texto);
    // Both rows start with every column filled and the flag at 1, so a cleared row and an
    // untouched one differ in each. The first arg fills both places of %1, giving
    // 028100-008100-0000012345 for TRACKLING, and the second fills %2.
    for (int Nota : {6, 7})
        e_->Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = '%1', "
                                    "TRACKLING = '028100-008100-%1', STATUSENVIO = 1, "
                                    "FECHAENVIO = '2026-12-01 10:00:00', "
                                    "ENVIOWSMODIFICADO_SN = 1 WHERE ALBARANVENTA = %2")
                         .arg(kGrabado)
                         .arg(Nota));
    produccion_->Encolar(RespuestaTIPSA::Sesion(kToken1));
    produccion_->Encolar(RespuestaTIPSA::Borrado(Codigo));
    const Ejecucion E = Correr(QStringLiteral("BorrarEnvioTIPSA"), kGrabado);
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    SinSecretos(E, {kPassword, kToken1});
    const QStringList M = Mensajes(E);
    QCOMPARE(M.size(), 1);
    QVERIFY2(M[0].contains(Texto), qPrintable(M[0]));
    const auto P = produccion_->Peticiones();
    // A deletion needs its own sign-in, and no label or send follows.
    QCOMPARE(produccion_->Operaciones(), (QStringList{"LoginCli", "BorraEnvio"}));
    QCOMPARE(P[1].Valor("strAlbaran"), kGrabado);
    QCOMPARE(P[1].Valor("strCodAgeCar"), QStringLiteral("028100"));
    for (int Nota : {6, 7}) {
        const QVariantList F = Envio(Nota);
        if (Codigo == 0) {
            // Compared as text, so NULL and an empty string are both accepted as cleared. The date
            // further down has to be NULL.
            QCOMPARE(F.value(0).toString(), QString());
            QCOMPARE(F.value(1).toString(), QString());
            QCOMPARE(F.value(2).toInt(), 0);
            QVERIFY(F.value(3).isNull());
            QCOMPARE(F.value(4).toInt(), 0);
        } else {
            // With any other code the shipment still exists for the service or could not be
            // touched, so the row must keep its number, its status and its flag.
            QCOMPARE(F.value(0).toString(), kGrabado);
            QCOMPARE(F.value(2).toInt(), 1);
            QCOMPARE(F.value(4).toInt(), 1);
        }
    }
}

void TstProgramaTipsa::CadaModoASuInstancia_data() {
    QTest::addColumn<bool>("Prueba");
    QTest::newRow("producción") << false;
    QTest::newRow("pruebas") << true;
}

// One run sends and another deletes, both under the same flag, so a mode that ignored it would
// leave requests at the wrong instance.
void TstProgramaTipsa::CadaModoASuInstancia() {
    QFETCH(bool, Prueba);
    Pruebas(Prueba);
    // References to the two fakes, so the steps below are the same for both rows of the table.
    FalsoTIPSA& Usado = Prueba ? *pruebas_ : *produccion_;
    FalsoTIPSA& Otro = Prueba ? *produccion_ : *pruebas_;
    Usado.Encolar(RespuestaTIPSA::Sesion(kToken1));
    Usado.Encolar(RespuestaTIPSA::Envio(kNumero, QStringLiteral("008100")));
    Usado.Encolar(RespuestaTIPSA::Sesion(kToken2));
    Usado.Encolar(RespuestaTIPSA::Etiqueta(kEtiqueta));
    QVERIFY2(Correr(QStringLiteral("EnvioTIPSAAlbaran"), QStringLiteral("7")).terminoNormalmente,
             "send");
    // Queued after the first run has used up its four answers, so the deletion starts with a
    // sign-in of its own.
    Usado.Encolar(RespuestaTIPSA::Sesion(kToken1));
    Usado.Encolar(RespuestaTIPSA::Borrado(0));
    QVERIFY2(Correr(QStringLiteral("BorrarEnvioTIPSA"), kNumero).terminoNormalmente, "delete");
    // Before the comparisons, so that a failure in them does not leave the test flag on.
    Pruebas(false);
    // The fake keeps its list across the two runs: four operations from the send and two from the
    // deletion.
    QCOMPARE(Usado.Operaciones(), (QStringList{"LoginCli", "GrabaEnvio16", "LoginCli",
                                               "ConsEtiquetaEnvio6", "LoginCli", "BorraEnvio"}));
    QVERIFY(Otro.Peticiones().empty());
}

QTEST_MAIN(TstProgramaTipsa)
#include "tst_programatipsa.moc"
