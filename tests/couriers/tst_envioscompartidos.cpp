// One shipment, one recording, with several workstations on one Firebird server: the real
// program started in its one-shot modes by two "workstations" (two application folders) on a
// private server of the test's own, against each courier's fake. Skipped, with the reason, where
// no server can run.
#include "fakes/falsocorreosexpress.h"
#include "fakes/falsomrw.h"
#include "fakes/falsoseur.h"
#include "fakes/falsotipsa.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "shell/enviosencurso.h"
#include "shell/llamadamensajeria.h"
#include "support/esquema.h"
#include "support/programa.h"
#include "support/programamensajeria.h"
#include "support/servidorfirebird.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::Ejecucion;
using testsupport::ProgramaEnMarcha;
using testsupport::ServidorFirebird;
using testsupport::Volcado;

namespace {

// The values travel as plain int through the test data columns and courier_, and each switch casts
// them back. Inside Preparar the parameter of the same name hides this type.
enum Courier { MRW, SEUR, CEX, TIPSA };

// Smallest content with a PDF header and end mark. The MRW and Correos Express fakes hand it out
// as the label.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
const QString kTraza = QStringLiteral("\\027^XA^FO50,50^A0N,40,40^FD28083100004444^FS\r\n^XZ");
const QString kCerrado = QStringLiteral("http://127.0.0.1:9/cerrado");  // nobody listens there

// What a test needs to know about one courier. De is the one place that fills it, so the program's
// arguments, the fakes' answers and the expected texts stay in step.
struct Datos {
    QString Modo;
    // The ALBARANVENTA value passed to the program. Messages and claims use IDALBARANESVENTA_AUX
    // instead, which Preparar looks up from this one into id_.
    int Nota;
    // The courier's name as the program writes it, expected both in its messages and in the
    // claim's MENSAJERIA column.
    QString Palabra;
    QString Numero;        // what the courier's answer gives, as it ends the stored tracking number
    int LlegadaGrabacion;  // the recording request's place among the requests of one send
};

Datos De(int c) {
    switch (Courier(c)) {
        case MRW:
            return {"EtiquetaMRW", 5, "MRW", "027000000077", 1};
        case SEUR:
            return {"EtiquetaSEUR_WS", 4, "SEUR", "28083100004444", 1};
        case CEX:
            return {"EtiquetaTIPSACORREOSEPRESS", 9, "CORREOS EXPRESS", "3230005550009", 1};
        case TIPSA:
            // Place 2, because a session request comes before the recording: holding from the
            // second arrival lets the login be answered and stops the recording itself.
            return {"EnvioTIPSAAlbaran", 7, "TIPSA", "0000077777", 2};
    }
    return {};
}

// The program's next message that holds `Trozo` (the ones before it pass); empty when none comes.
QString EsperarMensaje(ProgramaEnMarcha& P, const QString& Trozo) {
    // Ends on a match or on the empty text that esperarLinea gives when no message comes. Callers
    // then look for their words in the result, so an empty one fails their check.
    for (;;) {
        const QString L = P.esperarLinea(QStringLiteral("MENSAJE "));
        if (L.isEmpty() || L.contains(Trozo)) return L;
    }
}

}  // namespace

// The database, the server and the test's own connection last for the whole run; the fakes and the
// two folders are made anew for each data row. A test calls Preparar first, because courier_ and
// id_ steer the other helpers, then queues and holds answers before it starts a program.
class TstEnviosCompartidos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void DosPuestosALaVez_data();
    void DosPuestosALaVez();
    void Cortes_data();
    void Cortes();
    void ConexionRechazada_data();
    void ConexionRechazada();
    // Stops the server: the last test.
    void ConexionPerdidaTrasLaRespuesta();

private:
    bool Preparar(int Courier);
    void Configurar(QTemporaryDir& Carpeta, bool Rechazada = false);
    std::unique_ptr<ProgramaEnMarcha> Arrancar(QTemporaryDir& Carpeta,
                                               const QStringList& Respuestas = {});
    void Ejecutar(const QString& Sql);
    QVariantList Fila(const QString& Sql);
    QVariantList Envio();
    QVariantList Reserva();
    // Waits until no live send holds the shipment's claim: the server has ended the killed
    // program's attachment.
    bool ReservaLibre();
    // The answers of one whole send; `Hasta` 1 gives only the recording's.
    void Encolar(int Hasta = 99);
    void RetenerDesde(int Llegada);
    bool EsperarLlegadas(int Cuantas);
    int Grabaciones() const;
    int Peticiones() const;

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ServidorFirebird> servidor_;
    // The test's own connection to the same server. It sets rows up, reads results, holds the lock
    // that blocks a write-back, and serves as the third workstation in Cortes.
    std::unique_ptr<db::Database> testigo_;
    QString nombre_;
    int courier_ = MRW;
    int id_ = 0;
    std::unique_ptr<fakes::FalsoMRW> mrw_;
    std::unique_ptr<fakes::FalsoSEUR> seur_;
    std::unique_ptr<fakes::FalsoCorreosExpress> cex_;
    std::unique_ptr<fakes::FalsoTIPSA> tipsa_;
    // The folder is all that tells one workstation from the other: both programs get the same
    // database, user and server, but each has its own settings and pending notes.
    std::unique_ptr<QTemporaryDir> puestoA_, puestoB_;
};

// The rows are changed and committed through the fixture's own connection, which is then detached;
// from there on the file is opened by way of the server, by the test and the programs alike.
void TstEnviosCompartidos::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    // the TIPSA note as a new shipment, as its own mode test makes it
    {
        db::Transaction t(host_->database());
        testsupport::EjecutarSql(
            t,
            "UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = 0, DESTINATARIO_TIPOSERVICIO = "
            "'48' WHERE ALBARANVENTA = 7");
        testsupport::EjecutarSql(t,
                                 "UPDATE TRANS_AGENCIASINTEGRACION SET URLPRUEBAS_SN = 0 "
                                 "WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
        t.commit();
    }
    host_->detach();
    servidor_ = std::make_unique<ServidorFirebird>();
    QString motivo;
    // A skip here, in initTestCase, makes QtTest skip all the test functions, so none of them runs
    // without a server.
    if (!servidor_->iniciar(motivo))
        QSKIP(qPrintable(QStringLiteral("No se pudo arrancar un servidor Firebird propio: ") +
                         motivo));
    // The same name goes to testigo_ and to each program started, so that they meet on one server
    // and see each other's row locks.
    nombre_ = servidor_->nombre(host_->path());
    testigo_ = std::make_unique<db::Database>();
    testigo_->attach(nombre_, fixtures::kUser, ServidorFirebird::kPassword);
}

// Clients go before the server, and the server before the fixture that owns the database. After
// the last test testigo_ is already empty, and resetting it again does nothing.
void TstEnviosCompartidos::cleanupTestCase() {
    testigo_.reset();
    servidor_.reset();
    host_.reset();
}

// New fakes for each row mean no queued answers or counted requests from the row before, which the
// checks for exactly one recording depend on. courier_ may still be the previous row's here; that
// does no harm, since it is only looked at when Rechazada is true.
void TstEnviosCompartidos::init() {
    mrw_ = std::make_unique<fakes::FalsoMRW>();
    seur_ = std::make_unique<fakes::FalsoSEUR>();
    cex_ = std::make_unique<fakes::FalsoCorreosExpress>();
    tipsa_ = std::make_unique<fakes::FalsoTIPSA>();
    puestoA_ = std::make_unique<QTemporaryDir>();
    puestoB_ = std::make_unique<QTemporaryDir>();
    Configurar(*puestoA_);
    Configurar(*puestoB_);
}

// Programs are held by locals of the test function, so they are destroyed before this runs, even
// after a failed check, and no longer use the fakes or folders removed here.
void TstEnviosCompartidos::cleanup() {
    mrw_.reset();
    seur_.reset();
    cex_.reset();
    tipsa_.reset();
    puestoA_.reset();
    puestoB_.reset();
}

void TstEnviosCompartidos::Configurar(QTemporaryDir& Carpeta, bool Rechazada) {
    const QDir D(Carpeta.path());
    // Configurar runs more than once on the same folder. mkdir then returns false for a directory
    // that exists, and the result is ignored on purpose.
    for (const char* S : {"MRW", "SEUR_XML", "CORREOS_EXPRESS", "TIPSA_XML"}) D.mkdir(S);
    // a held answer must not time out
    testsupport::AjustesProgramaMensajeria(Carpeta.path(), 20000);
    files::IniFile Ini(D.filePath(QStringLiteral("Ruvalo.ini")));
    // Only the recording address of the courier under test is closed. With TIPSA, for instance,
    // the login address still leads to the fake, so the program logs in and is refused at the
    // shipment call.
    const auto Direccion = [&](int c, const QString& Buena) {
        return Rechazada && c == courier_ ? kCerrado : Buena;
    };
    Ini.writeString("MRW", "DireccionProduccion", Direccion(MRW, mrw_->Direccion()));
    // Test addresses lead nowhere, so a program that picked the test service instead of the
    // production one would get no answer from a fake, and the test would fail.
    Ini.writeString("MRW", "DireccionPruebas", kCerrado);
    Ini.writeString("MRW", "EspacioNombres", mrw_->Espacio());
    Ini.writeString("SEUR", "DireccionEtiquetas", Direccion(SEUR, seur_->DireccionEtiquetas()));
    Ini.writeString("SEUR", "DireccionManifiesto", seur_->DireccionManifiesto());
    Ini.writeString("SEUR", "EspacioNombresEtiquetas", fakes::FalsoSEUR::EspacioEtiquetas());
    Ini.writeString("SEUR", "EspacioNombresManifiesto", fakes::FalsoSEUR::EspacioManifiesto());
    Ini.writeString("CorreosExpress", "DireccionGrabacion",
                    Direccion(CEX, cex_->DireccionGrabacion()));
    Ini.writeString("CorreosExpress", "DireccionEtiqueta", cex_->DireccionEtiqueta());
    Ini.writeString("TIPSA", "EspacioNombres", tipsa_->Espacio());
    Ini.writeString("TIPSA", "DireccionLoginProduccion", tipsa_->DireccionLogin());
    Ini.writeString("TIPSA", "DireccionEnvioProduccion",
                    Direccion(TIPSA, tipsa_->DireccionEnvio()));
    Ini.writeString("TIPSA", "DireccionLoginPruebas", kCerrado);
    Ini.writeString("TIPSA", "DireccionEnvioPruebas", kCerrado);
    files::IniFile(D.filePath("Config_Envios_MRW.ini"))
        .writeInteger("MRW_B46000001", "IMPRESORAETIQUETAS", 1);
    files::IniFile(D.filePath("Config_Envios_SEUR.ini"))
        .writeInteger("SEURB46000001", "IMPRESORAETIQUETAS", 1);
    files::IniFile(D.filePath("Config_Envios_CORREOEXPRESS.ini"))
        .writeInteger("CORREOEXPRES_B46000001", "IMPRESORAETIQUETAS", 1);
    files::IniFile(D.filePath("Config_Envios_TIPSA.ini"))
        .writeString("TIPSA_B46000001", "IMPRESORAETIQUETAS", "Etiquetas");
}

// The arguments are positional. Only the mode and the note change with the courier, and only the
// folder with the workstation; Respuestas are the answers given to the program's questions.
std::unique_ptr<ProgramaEnMarcha> TstEnviosCompartidos::Arrancar(QTemporaryDir& Carpeta,
                                                                 const QStringList& Respuestas) {
    const Datos d = De(courier_);
    return std::make_unique<ProgramaEnMarcha>(
        QStringList{"1", "1", nombre_, "1", fixtures::kUser, ServidorFirebird::kPassword, "0",
                    d.Modo, "0", "0", "0", "ALM", QString::number(d.Nota)},
        Respuestas, Carpeta.path());
}

// Commits at once, so the programs see the change and the test is left holding no lock that could
// disturb them.
void TstEnviosCompartidos::Ejecutar(const QString& Sql) {
    db::Transaction t(*testigo_);
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// Each read has a transaction of its own, so it sees what the programs have committed up to then.
// No row gives an empty list; callers read it with value(), which yields an invalid QVariant
// instead of failing.
QVariantList TstEnviosCompartidos::Fila(const QString& Sql) {
    db::Transaction t(*testigo_);
    const QVariantList F = testsupport::Fila(t, Sql);
    t.commit();
    return F;
}

// Tests use the columns by position: 0 is the tracking number, 2 the status, which is 1 once the
// shipment is written back.
QVariantList TstEnviosCompartidos::Envio() {
    return Fila(QStringLiteral("SELECT TRACKLING, INTEGRACION_NALBARAN, STATUSENVIO FROM "
                               "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                    .arg(id_));
}

// An empty list means that there is no claim. Position 0 is the courier's word, position 1 the
// number kept before the write-back.
QVariantList TstEnviosCompartidos::Reserva() {
    return Fila(QStringLiteral("SELECT MENSAJERIA, NUMEROENVIO, PUESTO, USUARIO FROM "
                               "TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = %1")
                    .arg(id_));
}

// Tries to lock the claim row with an update that changes nothing. Without waiting, a lock held by
// another attachment shows at once as a conflict, and the try is repeated after 100 ms, up to 300
// times, so about 30 seconds. With no claim row the update touches nothing and the result is true
// as well.
bool TstEnviosCompartidos::ReservaLibre() {
    for (int i = 0; i < 300; ++i) {
        db::Transaction t(
            *testigo_,
            db::TransactionOptions().isolation(db::Isolation::ReadCommitted).wait(false));
        try {
            testsupport::EjecutarSql(t, QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET INICIO = "
                                                       "INICIO WHERE IDALBARANESVENTA_AUX = %1")
                                            .arg(id_));
            // Undone rather than committed: the aim was to learn whether the lock could be had,
            // and the claim must stay as the killed program left it.
            t.rollback();
            return true;
        } catch (const db::Error& E) {
            t.rollback();
            // Only a lock conflict means that the claim is still held. Another database error is
            // passed on and fails the test instead of being waited out.
            if (!E.isLockConflict()) throw;
        }
        QTest::qWait(100);
    }
    return false;
}

// Answers are queued in the order the program asks for them. MRW needs two, the recording and then
// the label; SEUR and Correos Express get the label within the recording's answer; TIPSA needs
// four, with a session before the recording and another before the label.
void TstEnviosCompartidos::Encolar(int Hasta) {
    const Datos d = De(courier_);
    switch (Courier(courier_)) {
        case MRW:
            mrw_->Encolar(fakes::RespuestaMRW::Exito("SOL-77", d.Numero));
            if (Hasta > 1) mrw_->Encolar(fakes::RespuestaMRW::Etiqueta(kPdf));
            break;
        case SEUR:
            seur_->Encolar(fakes::RespuestaSEUR::Exito(d.Numero, "EXP-4", kTraza));
            break;
        case CEX:
            cex_->Encolar(fakes::RespuestaCEX::Grabacion(0, QString(), d.Numero, {kPdf}));
            break;
        case TIPSA:
            tipsa_->Encolar(fakes::RespuestaTIPSA::Sesion("SES-1"));
            tipsa_->Encolar(fakes::RespuestaTIPSA::Envio(d.Numero, "008100"));
            if (Hasta > 1) {
                tipsa_->Encolar(fakes::RespuestaTIPSA::Sesion("SES-2"));
                tipsa_->Encolar(fakes::RespuestaTIPSA::Etiqueta("^XA^XZ"));
            }
            break;
    }
}

// Must be set before the program starts, or the request could be answered before the hold is in
// place. The tests pass 0 to let held answers go.
void TstEnviosCompartidos::RetenerDesde(int Llegada) {
    switch (Courier(courier_)) {
        case MRW:
            mrw_->RetenerDesde(Llegada);
            break;
        case SEUR:
            seur_->RetenerDesde(Llegada);
            break;
        case CEX:
            cex_->RetenerDesde(Llegada);
            break;
        case TIPSA:
            tipsa_->RetenerDesde(Llegada);
            break;
    }
}

// A request counts as arrived while its answer is still held, which lets a test act at the moment
// the program is waiting for the courier.
bool TstEnviosCompartidos::EsperarLlegadas(int Cuantas) {
    switch (Courier(courier_)) {
        case MRW:
            return mrw_->EsperarLlegadas(Cuantas);
        case SEUR:
            return seur_->EsperarLlegadas(Cuantas);
        case CEX:
            return cex_->EsperarLlegadas(Cuantas);
        case TIPSA:
            return tipsa_->EsperarLlegadas(Cuantas);
    }
    return false;
}

// The recordings the fake answered: a request answered is recorded at the courier.
int TstEnviosCompartidos::Grabaciones() const {
    // The comparisons below are added as 0 or 1, so n grows by one for each matching request;
    // MRW's label calls and Correos Express's other calls leave it unchanged.
    int n = 0;
    switch (Courier(courier_)) {
        case MRW:
            for (const auto& P : mrw_->Peticiones()) n += P.Operacion == "TransmEnvio";
            break;
        case SEUR:
            // Everything in this fake's list counts, with no look at the operation.
            n = int(seur_->Peticiones().size());
            break;
        case CEX:
            for (const auto& P : cex_->Peticiones()) n += P.EsGrabacion;
            break;
        case TIPSA:
            // Counted by operation name, which leaves out the session and label calls of the same
            // send.
            n = int(tipsa_->Operaciones().count("GrabaEnvio16"));
            break;
    }
    return n;
}

int TstEnviosCompartidos::Peticiones() const {
    switch (Courier(courier_)) {
        case MRW:
            return int(mrw_->Peticiones().size());
        case SEUR:
            return int(seur_->Peticiones().size());
        case CEX:
            return int(cex_->Peticiones().size());
        case TIPSA:
            return int(tipsa_->Peticiones().size());
    }
    return 0;
}

namespace {

// Rows shared by the tests that run once for each courier. QFETCH finds the column by its name and
// type, so both must match the ones used here.
void Couriers() {
    QTest::addColumn<int>("courier");
    QTest::newRow("MRW") << int(MRW);
    QTest::newRow("SEUR") << int(SEUR);
    QTest::newRow("Correos Express") << int(CEX);
    QTest::newRow("TIPSA") << int(TIPSA);
}

}  // namespace

// The courier's shipment as a new one, no claim anywhere, both folders set up; false without it.
bool TstEnviosCompartidos::Preparar(int Courier) {
    courier_ = Courier;
    id_ = Fila(QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX WHERE "
                              "ALBARANVENTA = %1")
                   .arg(De(courier_).Nota))
              .value(0)
              .toInt();
    // Removes the claims of all shipments, so that one left behind by an earlier row, even a
    // failed one, cannot affect this one.
    Ejecutar(QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO"));
    // Clears what an earlier send of the same note wrote, such as status 1 and a tracking number;
    // otherwise the program would find it already sent. ENVIOWSMODIFICADO_SN is 1 for TIPSA alone.
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN "
                            "= NULL, STATUSENVIO = 0, FECHAENVIO = NULL, SEUR_TRAZA_ETIQUETA = "
                            "NULL, ENVIOWSMODIFICADO_SN = %1 WHERE IDALBARANESVENTA_AUX = %2")
                 .arg(courier_ == TIPSA ? 1 : 0)
                 .arg(id_));
    Configurar(*puestoA_);
    Configurar(*puestoB_);
    // Without such a note the lookup gives 0, and the caller's QVERIFY stops the test.
    return id_ > 0;
}

void TstEnviosCompartidos::DosPuestosALaVez_data() {
    Couriers();
}

// Workstation A's recording call is at the courier when workstation B tries the same shipment:
// B sends nothing and says who is sending it; A records it once and writes its number back.
void TstEnviosCompartidos::DosPuestosALaVez() {
    QFETCH(int, courier);
    QVERIFY(Preparar(courier));
    const Datos d = De(courier_);
    Encolar();
    RetenerDesde(d.LlegadaGrabacion);
    const auto A = Arrancar(*puestoA_);
    QVERIFY(EsperarLlegadas(d.LlegadaGrabacion));
    // B has an answer ready that asks to record again. If it were wrongly offered that choice, a
    // second recording would be made and the count at the end would show it.
    const auto B = Arrancar(*puestoB_, {"VOLVER A GRABAR"});
    const QString Aviso = B->esperarLinea(QStringLiteral("MENSAJE "));
    // Half a second in which a further message or a request from B could still appear, before it
    // is stopped and its output examined.
    QVERIFY2(B->sigueEnMarchaTras(500), qPrintable(Aviso));
    const Ejecucion EB = B->terminar();
    QVERIFY2(Aviso.contains(QStringLiteral("La Expedición %1 la está enviando a %2")
                                .arg(QString::number(id_), d.Palabra)),
             qPrintable(Volcado(EB)));
    QVERIFY2(Aviso.contains(QStringLiteral("usuario %1").arg(fixtures::kUser)), qPrintable(Aviso));
    QVERIFY2(Aviso.contains(QStringLiteral("No se ha enviado nada")), qPrintable(Aviso));
    QCOMPARE(EB.con("MENSAJE").size(), 1);

    // A is let go only after B has been stopped, so B met a send that was really under way and not
    // one just finished.
    RetenerDesde(0);
    const Ejecucion EA = A->esperarFin();
    QVERIFY2(EA.terminoNormalmente && EA.codigoSalida == 0, qPrintable(Volcado(EA)));
    // Covers both programs, since they talk to the same fake.
    QCOMPARE(Grabaciones(), 1);
    const QVariantList F = Envio();
    QVERIFY2(F.value(0).toString().endsWith(d.Numero), qPrintable(F.value(0).toString()));
    QCOMPARE(F.value(2).toInt(), 1);
    QVERIFY(Reserva().isEmpty());
    // B asked nothing and left no note of its own
    QVERIFY(!QFileInfo::exists(QDir(puestoB_->path())
                                   .filePath(QStringLiteral("%1/ENVIO_PENDIENTE_%2.TXT")
                                                 .arg(courier_ == MRW    ? "MRW"
                                                      : courier_ == SEUR ? "SEUR_XML"
                                                      : courier_ == CEX  ? "CORREOS_EXPRESS"
                                                                         : "TIPSA_XML")
                                                 .arg(id_))));
}

void TstEnviosCompartidos::Cortes_data() {
    QTest::addColumn<int>("courier");
    QTest::addColumn<QString>("paso");
    // Two rows for each of the four couriers, eight in all; MRW's extra one below makes nine.
    for (int c : {int(MRW), int(SEUR), int(CEX), int(TIPSA)}) {
        const QString n = De(c).Palabra;
        QTest::newRow(qPrintable(n + ", en la petición")) << c << "peticion";
        QTest::newRow(qPrintable(n + ", con el número")) << c << "numero";
    }
    // MRW asks for its label in a call of its own, after the write-back
    QTest::newRow("MRW, tras la escritura") << int(MRW) << "escritura";
}

// The program killed while the recording call is at the courier, once the courier's number is
// kept but not written back (the write-back meets a lock the test holds), or after the
// write-back: the next tries (a window's call in this process, the one-shot mode of another
// workstation and of the same one) never record again, and show the number when the courier
// gave one.
void TstEnviosCompartidos::Cortes() {
    QFETCH(int, courier);
    QFETCH(QString, paso);
    QVERIFY(Preparar(courier));
    const Datos d = De(courier_);
    Encolar();
    // Empty unless the row needs the lock. When set, it has to outlive the kill further down, so
    // it is kept outside the branches.
    std::unique_ptr<db::Transaction> Bloqueo;
    if (paso == QLatin1String("peticion")) {
        RetenerDesde(d.LlegadaGrabacion);
    } else if (paso == QLatin1String("numero")) {
        // The uncommitted update leaves the notes as they are but locks the shipment's row, so the
        // program's write-back runs into a conflict. The claim is in another table and is not
        // locked, so the number can still be kept there.
        Bloqueo = std::make_unique<db::Transaction>(*testigo_);
        testsupport::EjecutarSql(*Bloqueo, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET NOTAS = "
                                                          "NOTAS WHERE IDALBARANESVENTA_AUX = %1")
                                               .arg(id_));
    } else {
        // MRW's recording is arrival 1 and its label arrival 2. Holding from 2 lets the recording
        // be answered and written back, and stops the program at the label.
        RetenerDesde(2);
    }
    auto A = Arrancar(*puestoA_);
    if (paso == QLatin1String("numero")) {
        // the courier recorded it and its number is kept; the write-back meets the lock
        const QString Caja = EsperarMensaje(*A, QStringLiteral("Coincidencia"));
        QVERIFY2(Caja.contains(QStringLiteral("Coincidencia en el uso del registro.")),
                 qPrintable(Caja));
        QVERIFY2(!Caja.contains(QStringLiteral("Aviso\r\n")), qPrintable(Caja));
        // Read while the lock is still held: the number is already in the claim although the
        // shipment's own row could not be written.
        QCOMPARE(Reserva().value(1).toString().right(d.Numero.size()), d.Numero);
    } else {
        QVERIFY(EsperarLlegadas(paso == QLatin1String("peticion") ? d.LlegadaGrabacion : 2));
    }
    const Ejecucion EA = A->terminar();  // SIGKILL
    QVERIFY(!EA.terminoNormalmente);
    A.reset();
    // Released only once the program is dead; sooner, a repeated write-back could succeed and the
    // case under test would be gone.
    if (Bloqueo) Bloqueo->rollback();
    // Also after the kill, so that the program cannot receive the answer held until now.
    RetenerDesde(0);
    // the fake answers the killed program's call all the same: recorded at the courier
    for (int i = 0; i < 100 && Grabaciones() == 0; ++i) QTest::qWait(100);
    // The loop above allows about ten seconds for the fake to deal with the orphaned request. This
    // one recording is the base figure that the later tries must not raise.
    QCOMPARE(Grabaciones(), 1);
    // Until the server drops the dead attachment the shipment would look as if it were still being
    // sent, and the next tries would get that notice instead of the question tested here.
    QVERIFY(ReservaLibre());

    if (paso == QLatin1String("escritura")) {
        // written back and the claim gone: the next try prints the label and records nothing
        QVERIFY(Envio().value(0).toString().endsWith(d.Numero));
        QVERIFY(Reserva().isEmpty());
        // The answer queued at the start was meant for the killed program's label call, so this
        // try needs one of its own.
        mrw_->Encolar(fakes::RespuestaMRW::Etiqueta(kPdf));
        const Ejecucion EB = Arrancar(*puestoB_)->esperarFin();
        QVERIFY2(EB.terminoNormalmente, qPrintable(Volcado(EB)));
        QCOMPARE(Grabaciones(), 1);
        return;
    }

    // The claim has outlived the program that made it, so it was committed before the call to the
    // courier and not lost with the connection.
    QCOMPARE(Reserva().value(0).toString(), d.Palabra);
    const bool ConNumero = paso == QLatin1String("numero");
    {
        // a window's call on a third workstation (this process): it asks, and calls nobody
        CambiarBaseDatosReservas(testigo_.get());
        PeticionMensajeria P;
        P.Llamador = LlamadorMensajeria::ImpresionEtiquetas;
        P.mensajeria = courier_ == MRW    ? Mensajeria::MRW
                       : courier_ == SEUR ? Mensajeria::SEUR
                       : courier_ == CEX  ? Mensajeria::CorreosExpress
                                          : Mensajeria::TIPSA;
        // The two identifiers differ: the note's number says what to send, and id_ is the one
        // shown to the user and used for the claim.
        P.IdDocumento = d.Nota;
        P.IdMostrado = id_;
        QStringList Preguntas;
        bool Creada = false;
        ServiciosMensajeria S;
        S.HayVentana = [](Mensajeria) { return true; };
        S.PreguntarYaGrabada = [&](Mensajeria, const QString& Texto) {
            Preguntas << Texto;
            return -1;
        };
        S.CrearVentana = [&](Mensajeria) -> std::unique_ptr<VentanaEtiquetaMensajeria> {
            Creada = true;
            return nullptr;
        };
        // Notices go into the same list as questions, so the size of 1 checked below means a
        // single text of either kind.
        S.Avisar = [&](const QString& Texto) { Preguntas << Texto; };
        const LlamadaEtiqueta Llamada = LlamarMensajeria(P, {QString(), 0, id_}, S);
        // Put back before the checks, because a failed one leaves the function at once and would
        // leave the test's connection set for whatever runs next.
        CambiarBaseDatosReservas(nullptr);
        QCOMPARE(Llamada, LlamadaEtiqueta::Ninguna);
        QVERIFY(!Creada);
        QCOMPARE(Preguntas.size(), 1);
        // With the number kept, the text must name it; after a cut during the request no number is
        // known, and the text can only say that it may already be recorded.
        QVERIFY2(Preguntas[0].contains(ConNumero ? d.Numero
                                                 : QStringLiteral("puede que YA esté GRABADA")),
                 qPrintable(Preguntas[0]));
    }
    // another workstation, then this one: both ask, naming the number when there is one
    const QString Respuesta =
        ConNumero ? QStringLiteral("SOLO IMPRIMIR ETIQUETA") : QStringLiteral("Cerrar");
    {
        const auto B = Arrancar(*puestoB_, {Respuesta});
        const QString Pregunta = B->esperarLinea(QStringLiteral("MENSAJE "));
        QVERIFY2(Pregunta.contains(QStringLiteral("se envió al Sistema de %1").arg(d.Palabra)),
                 qPrintable(Pregunta));
        // With a number, the chosen answer leads to a second message saying that it was noted on
        // the shipment. Without one, the only answer given is to close, so nothing is settled.
        if (ConNumero) {
            QVERIFY2(Pregunta.contains(QStringLiteral("GRABÓ con el número de envío")) &&
                         Pregunta.contains(d.Numero),
                     qPrintable(Pregunta));
            const QString Anotado = B->esperarLinea(QStringLiteral("MENSAJE "));
            QVERIFY2(Anotado.contains(QStringLiteral("Se ha anotado en la Expedición")),
                     qPrintable(Anotado));
        } else {
            QVERIFY2(Pregunta.contains(QStringLiteral("puede que YA esté GRABADA")),
                     qPrintable(Pregunta));
        }
        QVERIFY(B->sigueEnMarchaTras(500));
        B->terminar();
    }
    QCOMPARE(Grabaciones(), 1);
    if (ConNumero) {
        // written back without a send, and the claim gone
        const QVariantList F = Envio();
        QVERIFY2(F.value(0).toString().endsWith(d.Numero), qPrintable(F.value(0).toString()));
        QCOMPARE(F.value(2).toInt(), 1);
        QVERIFY(Reserva().isEmpty());
        // The claim is gone and the shipment complete, so the original workstation would have
        // nothing left to ask about.
        return;
    }
    {
        // The same folder as the killed program, with whatever it left there; it must ask just as
        // the other workstation did.
        const auto A2 = Arrancar(*puestoA_, {"Cerrar"});
        const QString Pregunta = A2->esperarLinea(QStringLiteral("MENSAJE "));
        QVERIFY2(Pregunta.contains(QStringLiteral("puede que YA esté GRABADA")),
                 qPrintable(Pregunta));
        QVERIFY(A2->sigueEnMarchaTras(500));
        A2->terminar();
    }
    QCOMPARE(Grabaciones(), 1);
    // Closing the question does not drop the claim, so later tries are still warned.
    QVERIFY(!Reserva().isEmpty());
}

void TstEnviosCompartidos::ConexionRechazada_data() {
    Couriers();
}

// Nothing left the machine: no claim, no note, and the next try sends without a question.
void TstEnviosCompartidos::ConexionRechazada() {
    QFETCH(int, courier);
    QVERIFY(Preparar(courier));
    const Datos d = De(courier_);
    Configurar(*puestoA_, true);
    // The login is still reachable and needs its answer. The first try uses it up, so the full set
    // queued later starts in the right order.
    if (courier_ == TIPSA) tipsa_->Encolar(fakes::RespuestaTIPSA::Sesion("SES-0"));
    {
        const auto A = Arrancar(*puestoA_);
        const QString Error = A->esperarLinea(QStringLiteral("MENSAJE "));
        QVERIFY2(Error.contains(QStringLiteral("rechazado la conexión")), qPrintable(Error));
        A->terminar();
    }
    QVERIFY(Reserva().isEmpty());
    QVERIFY(QDir(puestoA_->path())
                .entryList({QStringLiteral("ENVIO_PENDIENTE_*")}, QDir::Files)
                .isEmpty());
    // Pending notes may be in a courier's own subfolder, so each is looked through as well as the
    // folder itself.
    for (const QString& S : QDir(puestoA_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY2(QDir(puestoA_->path() + u'/' + S)
                     .entryList({QStringLiteral("ENVIO_PENDIENTE_*")}, QDir::Files)
                     .isEmpty(),
                 qPrintable(S));
    // The same workstation, now with the working address, so anything the refused try had left in
    // its folder or in the database would come to light in the second one.
    Configurar(*puestoA_);
    Encolar();
    const Ejecucion E = Arrancar(*puestoA_)->esperarFin();
    QVERIFY2(E.terminoNormalmente && E.codigoSalida == 0, qPrintable(Volcado(E)));
    for (const QString& M : E.con("MENSAJE"))
        QVERIFY2(!M.contains(QStringLiteral("YA esté GRABADA")), qPrintable(M));
    // The refused try reached no recording, so the one counted here belongs to the second.
    QCOMPARE(Grabaciones(), 1);
    QVERIFY(Envio().value(0).toString().endsWith(d.Numero));
}

// The database server stops while MRW records the shipment: the clerk is told in Spanish which
// shipment and which number MRW gave, before the server's own message.
void TstEnviosCompartidos::ConexionPerdidaTrasLaRespuesta() {
    const int courier = MRW;
    QVERIFY(Preparar(courier));
    const Datos d = De(courier_);
    Encolar();
    RetenerDesde(1);
    const auto A = Arrancar(*puestoA_);
    QVERIFY(EsperarLlegadas(1));
    // Closed while the server is still up, since the test's own connection would otherwise be cut
    // along with the program's.
    testigo_.reset();
    // gone before the courier answers, so the number is read with no connection to write it
    servidor_->cortar();
    RetenerDesde(0);
    const QString Linea = EsperarMensaje(*A, QStringLiteral("Se ha perdido la conexión"));
    const Ejecucion E = A->terminar();
    QVERIFY2(Linea.contains(QStringLiteral("Se ha perdido la conexión con la base de datos "
                                           "mientras se enviaba la Expedición %1 (número de "
                                           "envío %2)")
                                .arg(QString::number(id_), d.Numero)),
             qPrintable(Volcado(E)));
    // the server's message comes after the Spanish line
    const qsizetype Nuestra = Linea.indexOf(QStringLiteral("Se ha perdido"));
    // Both searches start at the Spanish sentence, and a word not found gives -1, which is never
    // greater than its position. Either word is accepted, as the server's text can differ.
    QVERIFY2(Linea.indexOf(QStringLiteral("connection"), Nuestra) > Nuestra ||
                 Linea.indexOf(QStringLiteral("shutdown"), Nuestra) > Nuestra,
             qPrintable(Linea));
    // The loss of the database does not undo the recording at the courier, which is why the clerk
    // has to be given the number.
    QCOMPARE(Grabaciones(), 1);
}

// QtTest runs the test slots in the order they are declared, and this is what keeps the one that
// stops the server after those that need it.
QTEST_MAIN(TstEnviosCompartidos)
#include "tst_envioscompartidos.moc"
