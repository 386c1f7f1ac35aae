// The sends in progress in the database: the claim, its lock while the send runs, the number
// kept at once, the write-back committed with the claim's removal on the claim's own
// transaction, and what another workstation (a second attachment here) sees meanwhile.
#include "couriers/comunmensajeria.h"
#include "couriers/enviopendiente.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/TDatos.h"
#include "shell/enviosencurso.h"
#include "shell/enviospendientes.h"
#include "shell/llamadamensajeria.h"
#include "support/esquema.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kEnvio = 1;  // note 1's shipment is looked up in initTestCase

// Read committed with record versions shows the last committed state of a row even while another
// transaction is changing it. Without waiting, a locked row gives an error at once; with waiting
// the case would hang, because the holder of the lock runs in this same thread.
db::TransactionOptions Otra() {
    return db::TransactionOptions()
        .isolation(db::Isolation::ReadCommitted)
        .recordVersion(true)
        .wait(false);
}

}  // namespace

// The two attachments play two workstations in one process: host_ carries the claims and the
// shared transaction, while otro_ looks on or competes. A claim is a row of TRANS_ENVIOSENCURSO. A
// lock on that row means its send is running; a row without a lock means the send was cut short.
class TstEnviosEnCurso : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ReservaVisibleYRetenida();
    void OtroPuestoNoPuedeReservar();
    void ReservaCortadaPideRetomar();
    void NumeroConfirmadoAlMomento();
    void EscrituraConLaReservaSinTocarLaCompartida();
    void RechazoQuitaLaReserva();
    void SalidaSinResolverDejaLaReserva();
    void ComprobacionAntesDeEnviar_data();
    void ComprobacionAntesDeEnviar();
    void AnotarNumeroSinEnviar();
    void ConexionPerdidaNombraLaExpedicion();
    void SinBaseDeDatosQuedaLaNota();

private:
    QVariantList Reserva(db::Database& B);
    QVariantList FilaEnvio(db::Database& B);
    void Limpiar();

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<db::Database> otro_;  // another workstation's attachment
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<db::Transaction> compartida_;
    QTemporaryDir carpeta_;
    int id_ = 0;
};

// The result is read by position: 0 courier, 1 workstation, 2 user, 3 shipment number, 4 request
// number, 5 start. With no claim the list is empty, which the cases use as proof that it was
// removed.
QVariantList TstEnviosEnCurso::Reserva(db::Database& B) {
    db::Transaction t(B, Otra());
    const QVariantList F = testsupport::Fila(
        t, QStringLiteral("SELECT MENSAJERIA, PUESTO, USUARIO, NUMEROENVIO, NUMEROSOLICITUD, "
                          "INICIO FROM TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = %1")
               .arg(id_));
    t.commit();
    return F;
}

QVariantList TstEnviosEnCurso::FilaEnvio(db::Database& B) {
    db::Transaction t(B, Otra());
    const QVariantList F = testsupport::Fila(
        t, QStringLiteral("SELECT TRACKLING, INTEGRACION_NALBARAN, STATUSENVIO, NOTAS FROM "
                          "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
               .arg(id_));
    t.commit();
    return F;
}

void TstEnviosEnCurso::Limpiar() {
    // A claim still held here locks its row, and the DELETE below, on a transaction that does not
    // wait, would fail with a lock conflict.
    SoltarReserva(id_);
    db::Transaction t(*otro_, Otra());
    testsupport::EjecutarSql(t, QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO"));
    testsupport::EjecutarSql(
        t, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN "
                          "= NULL, STATUSENVIO = 0, NOTAS = NULL WHERE IDALBARANESVENTA_AUX = %1")
               .arg(id_));
    t.commit();
}

void TstEnviosEnCurso::initTestCase() {
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    QDir(carpeta_.path()).mkdir(QStringLiteral("MRW"));
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    otro_ = std::make_unique<db::Database>();
    otro_->attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    // The claims work on this database through a borrowed pointer, which cleanupTestCase() sets to
    // null before host_ is destroyed.
    CambiarBaseDatosReservas(&host_->database());
    compartida_ =
        std::make_unique<db::Transaction>(host_->database(), db::TransactionOptions::sharedHost());
    datos_ = std::make_unique<TDatos>();
    datos_->Enlazar(host_->database(), *compartida_);
    db::Transaction t(host_->database());
    // toInt() gives 0 when no shipment is found. The check below then fails and Qt Test runs none
    // of the cases.
    id_ = testsupport::Valor(t, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM "
                                               "ALBARANESVENTA_AUX WHERE ALBARANVENTA = %1")
                                    .arg(kEnvio))
              .toInt();
    t.commit();
    QVERIFY(id_ > 0);
}

void TstEnviosEnCurso::cleanupTestCase() {
    // The claim is released while its database is still there. After that the data module goes
    // before the transaction it is bound to, and the transaction before both connections.
    SoltarReserva(id_);
    CambiarBaseDatosReservas(nullptr);
    datos_.reset();
    if (compartida_->active()) compartida_->rollback();
    compartida_.reset();
    otro_.reset();
    host_.reset();
    qunsetenv("RUVALO_DIR");
}

void TstEnviosEnCurso::init() {
    Limpiar();
}

void TstEnviosEnCurso::cleanup() {
    // The shared transaction is rolled back first: an edit pending in it could hold the row that
    // Limpiar() updates without waiting.
    if (compartida_->active()) compartida_->rollback();
    Limpiar();
}

// The claim is committed at once, with courier, workstation and time, and held while it runs.
void TstEnviosEnCurso::ReservaVisibleYRetenida() {
    ReservarEnvio(Mensajeria::MRW, id_);
    QVERIFY(ReservaPropia(id_));
    // Reading over the other attachment proves the claim was committed, since uncommitted rows are
    // not visible there.
    const QVariantList F = Reserva(*otro_);
    QCOMPARE(F.value(0).toString(), QStringLiteral("MRW"));
    QCOMPARE(F.value(1).toString(), PuestoReservas());
    QVERIFY(F.value(3).isNull());
    // Both sides are wall-clock times: the local date and time are labelled UTC, so no zone offset
    // enters the difference. A claim written at 10:00:05 and checked at 10:00:07 gives 2 seconds.
    // The sign depends on which clock is ahead, hence qAbs, and just under ten minutes are
    // allowed.
    QVERIFY(qAbs(F.value(5).toDateTime().secsTo(
                QDateTime(QDate::currentDate(), QTime::currentTime(), Qt::UTC))) < 600);
    // held: another attachment cannot lock it
    db::Transaction t(*otro_, Otra());
    try {
        testsupport::EjecutarSql(t,
                                 QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET PUESTO = 'X' WHERE "
                                                "IDALBARANESVENTA_AUX = %1")
                                     .arg(id_));
        QFAIL("the claim was not held");
    } catch (const db::Error& E) {
        // Another database error would also end in this handler, so the check asks for a lock
        // conflict in particular.
        QVERIFY2(E.isLockConflict(), qPrintable(E.message()));
    }
    t.rollback();
    // a resend of the same send keeps it
    ReservarEnvio(Mensajeria::MRW, id_);
    QVERIFY(ReservaPropia(id_));
}

// Another workstation's running send: nothing is claimed, and the text says who and since when.
void TstEnviosEnCurso::OtroPuestoNoPuedeReservar() {
    db::Transaction t(*otro_, Otra());
    testsupport::EjecutarSql(
        t, QStringLiteral("INSERT INTO TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX, MENSAJERIA, "
                          "PUESTO, USUARIO, INICIO) VALUES (%1, 'SEUR', 'MOSTRADOR-2', 'ANA', "
                          "'2026-03-02 09:15:07')")
               .arg(id_));
    // commitRetaining() makes the row visible to the attachment under test while t stays open for
    // the lock taken next.
    t.commitRetaining();
    // Setting INICIO to itself changes no data but locks the row until t ends, which is how a
    // running send looks from outside.
    testsupport::EjecutarSql(t,
                             QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET INICIO = INICIO WHERE "
                                            "IDALBARANESVENTA_AUX = %1")
                                 .arg(id_));
    try {
        ReservarEnvio(Mensajeria::MRW, id_);
        QFAIL("claimed over a running send");
    } catch (const EEnvioEnCurso& E) {
        QCOMPARE(QString::fromUtf8(E.what()),
                 QStringLiteral("La Expedición %1 la está enviando a SEUR el usuario ANA en el "
                                "puesto MOSTRADOR-2 desde el 02/03/2026 a las 09:15:07. No se ha "
                                "enviado nada: espere a que termine y vuelva a consultarla.")
                     .arg(id_));
    }
    QVERIFY(!ReservaPropia(id_));
    // LeerReservaEnvio() can still read the claim while it is locked, and reports through EnCurso
    // that the send is running.
    const std::optional<ReservaEnvio> R = LeerReservaEnvio(id_);
    QVERIFY(R && R->EnCurso);
    // The rollback gives up the lock but not the row, which was committed earlier and still
    // belongs to MOSTRADOR-2.
    t.rollback();
    QCOMPARE(Reserva(*otro_).value(1).toString(), QStringLiteral("MOSTRADOR-2"));
}

// A claim whose send was cut short (unlocked) is taken only when the clerk chose to record again.
void TstEnviosEnCurso::ReservaCortadaPideRetomar() {
    db::Transaction t(*otro_, Otra());
    testsupport::EjecutarSql(
        t, QStringLiteral("INSERT INTO TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX, MENSAJERIA, "
                          "PUESTO, INICIO, NUMEROENVIO) VALUES (%1, 'MRW', 'MOSTRADOR-2', "
                          "'2026-03-02 09:15:07', '027000000123')")
               .arg(id_));
    // A full commit leaves the row without a lock, so this claim belongs to a send that has
    // stopped, not to a running one.
    t.commit();
    const std::optional<ReservaEnvio> R = LeerReservaEnvio(id_);
    QVERIFY(R && !R->EnCurso);
    QCOMPARE(R->NumeroEnvio, QStringLiteral("027000000123"));
    QVERIFY_THROWS_EXCEPTION(EEnvioSinTerminar, ReservarEnvio(Mensajeria::MRW, id_));
    QVERIFY(!ReservaPropia(id_));
    // Without this permission the same call threw EEnvioSinTerminar just above; with it the claim
    // passes to this workstation.
    PermitirRetomarReserva(id_);
    ReservarEnvio(Mensajeria::MRW, id_);
    QVERIFY(ReservaPropia(id_));
    const QVariantList F = Reserva(*otro_);
    QCOMPARE(F.value(1).toString(), PuestoReservas());
    // The old number 027000000123 does not pass to the new claim, where it could be taken for the
    // number of the new send.
    QVERIFY(F.value(3).isNull());
}

void TstEnviosEnCurso::NumeroConfirmadoAlMomento() {
    ReservarEnvio(Mensajeria::MRW, id_);
    AnotarNumeroReserva(id_, QStringLiteral("027000000555"), QStringLiteral("SOL-5"));
    // The number is already visible from the other attachment while the send still runs, so it
    // does not depend on a later commit.
    const QVariantList F = Reserva(*otro_);
    QCOMPARE(F.value(3).toString(), QStringLiteral("027000000555"));
    QCOMPARE(F.value(4).toString(), QStringLiteral("SOL-5"));
    // still held after its commit
    db::Transaction t(*otro_, Otra());
    // An ordinary commit releases row locks. This update fails because the claim is still locked
    // after its number was committed.
    QVERIFY_THROWS_EXCEPTION(
        db::Error, testsupport::EjecutarSql(t, QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET "
                                                              "PUESTO = 'X' WHERE "
                                                              "IDALBARANESVENTA_AUX = %1")
                                                   .arg(id_)));
    t.rollback();
}

// The write-back and the claim's removal commit together on the claim's transaction; the
// clerk's unrelated edit on the shared transaction stays uncommitted, and the shared
// transaction sees the write-back.
void TstEnviosEnCurso::EscrituraConLaReservaSinTocarLaCompartida() {
    int otraExpedicion = 0;
    {
        db::Transaction t(host_->database());
        otraExpedicion =
            testsupport::Valor(t, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM "
                                                 "ALBARANESVENTA_AUX WHERE ALBARANVENTA = 9"))
                .toInt();
        t.commit();
    }
    QVERIFY(otraExpedicion > 0);
    // The edit is made on another shipment and left uncommitted, so a write-back that committed
    // the shared transaction would show in the last check.
    testsupport::EjecutarSql(
        *compartida_, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET NOTAS = 'PENDIENTE' WHERE "
                                     "IDALBARANESVENTA_AUX = %1")
                          .arg(otraExpedicion));
    ReservarEnvio(Mensajeria::MRW, id_);
    // The keys of the list are the statement's parameter names: TRACKING is the parameter,
    // TRACKLING the column it fills.
    EscribirResultadoExpedicion(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = :TRACKING, STATUSENVIO = 1 "
                       "WHERE IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX"),
        {{QStringLiteral("TRACKING"), QStringLiteral("027000000777")},
         {QStringLiteral("IDALBARANESVENTA_AUX"), id_}});
    QVERIFY(!ReservaPropia(id_));
    QVERIFY(Reserva(*otro_).isEmpty());
    QCOMPARE(FilaEnvio(*otro_).value(0).toString(), QStringLiteral("027000000777"));
    // the statement is back on the shared transaction, which sees the write-back
    QCOMPARE(&datos_->SentenciaUpdateAlbaranAux().transaction(), compartida_.get());
    // The shared transaction was open before the write-back and has not committed since, so it
    // sees the number because it reads what others have committed.
    QCOMPARE(testsupport::Valor(*compartida_,
                                QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE "
                                               "IDALBARANESVENTA_AUX = %1")
                                    .arg(id_))
                 .toString(),
             QStringLiteral("027000000777"));
    // the clerk's edit is still only the shared transaction's
    {
        db::Transaction t(*otro_, Otra());
        // NOTAS reads as null although the shared transaction holds PENDIENTE for this row,
        // because Otra() takes the last committed version. Without record versions the pending
        // change would give a conflict instead of a value.
        QVERIFY(testsupport::Valor(t, QStringLiteral("SELECT NOTAS FROM ALBARANESVENTA_AUX "
                                                     "WHERE IDALBARANESVENTA_AUX = %1")
                                          .arg(otraExpedicion))
                    .isNull());
        t.commit();
    }
    compartida_->rollback();
}

void TstEnviosEnCurso::RechazoQuitaLaReserva() {
    const NotasEnvioPendiente N = NotasEnvioPendientePrograma(Mensajeria::MRW);
    {
        EnvioAnotado Nota(N, id_);
        // Anotar() takes the claim and Resuelta() removes it: the send has its answer, so nothing
        // is left to ask the clerk about.
        Nota.Anotar();
        QCOMPARE(Reserva(*otro_).value(0).toString(), QStringLiteral("MRW"));
        Nota.Resuelta();
    }
    QVERIFY(Reserva(*otro_).isEmpty());
    QVERIFY(!QFileInfo::exists(FicheroEnvioPendiente(Mensajeria::MRW, id_)));
}

// An error or a stop between the call and the write-back keeps the claim, unlocked, with the
// number when it was read.
void TstEnviosEnCurso::SalidaSinResolverDejaLaReserva() {
    const NotasEnvioPendiente N = NotasEnvioPendientePrograma(Mensajeria::MRW);
    // The exception leaves the block without Resuelta() having been called. The destruction of
    // Nota then gives up the lock, while the claim stays in the table with its number.
    try {
        EnvioAnotado Nota(N, id_);
        Nota.Anotar();
        Nota.Numero(QStringLiteral("027000000888"), QStringLiteral("SOL-8"));
        throw std::runtime_error("cortado");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!ReservaPropia(id_));
    const std::optional<ReservaEnvio> R = LeerReservaEnvio(id_);
    QVERIFY(R && !R->EnCurso);
    QCOMPARE(R->NumeroEnvio, QStringLiteral("027000000888"));
    // the database took it: no note on the workstation
    QVERIFY(!QFileInfo::exists(FicheroEnvioPendiente(Mensajeria::MRW, id_)));
}

void TstEnviosEnCurso::ComprobacionAntesDeEnviar_data() {
    QTest::addColumn<QString>("estado");  // "", "curso", "cortado", "numero"
    // What the clerk answers: -1 closes the question, 0 records again, 1 asks for the label alone.
    // In the rows without a question it has no effect.
    QTest::addColumn<int>("opcion");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<bool>("pregunta");
    QTest::addColumn<QString>("aviso");  // a piece of the notice; empty for none
    QTest::newRow("libre") << "" << -1 << int(ComprobacionEnvio::Grabar) << false << "";
    QTest::newRow("en curso") << "curso" << 0 << int(ComprobacionEnvio::Ninguna) << false
                              << "la está enviando a MRW";
    QTest::newRow("cortado, cerrar")
        << "cortado" << -1 << int(ComprobacionEnvio::Ninguna) << true << "";
    QTest::newRow("cortado, volver a grabar")
        << "cortado" << 0 << int(ComprobacionEnvio::Grabar) << true << "";
    // With no number kept there is nothing to write back, so choosing the label ends in a notice
    // and no send.
    QTest::newRow("cortado, solo etiqueta")
        << "cortado" << 1 << int(ComprobacionEnvio::Ninguna) << true << "No consta el número";
    QTest::newRow("con número, solo etiqueta")
        << "numero" << 1 << int(ComprobacionEnvio::NumeroAnotado) << true
        << "Se ha anotado en la Expedición";
}

void TstEnviosEnCurso::ComprobacionAntesDeEnviar() {
    QFETCH(QString, estado);
    QFETCH(int, opcion);
    QFETCH(int, resultado);
    QFETCH(bool, pregunta);
    QFETCH(QString, aviso);
    // t stays open across the check because in the curso row it holds the lock that makes the send
    // look running.
    db::Transaction t(*otro_, Otra());
    if (!estado.isEmpty()) {
        // %2 goes in as SQL text, with its own quotes or as NULL: the numero row stores
        // '027000000999', the curso and cortado rows no number. The request SOL-9 is stored in all
        // three states.
        testsupport::EjecutarSql(
            t, QStringLiteral("INSERT INTO TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX, "
                              "MENSAJERIA, PUESTO, INICIO, NUMEROENVIO, NUMEROSOLICITUD) VALUES "
                              "(%1, 'MRW', 'MOSTRADOR-2', '2026-03-02 09:15:07', %2, 'SOL-9')")
                   .arg(QString::number(id_), estado == QLatin1String("numero")
                                                  ? QStringLiteral("'027000000999'")
                                                  : QStringLiteral("NULL")));
        t.commitRetaining();
        if (estado == QLatin1String("curso"))
            testsupport::EjecutarSql(
                t, QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET INICIO = INICIO WHERE "
                                  "IDALBARANESVENTA_AUX = %1")
                       .arg(id_));
    }
    QStringList preguntas, avisos;
    // id_ finds the claim, and 77 is the number the question shows to the clerk. The two callbacks
    // stand for the question and the notice: both keep the text, and the first returns the answer
    // given in the data row.
    const ComprobacionEnvio c = ComprobarEnvioPendiente(
        Mensajeria::MRW, id_, 77,
        [&](const QString& texto) {
            preguntas << texto;
            return opcion;
        },
        [&](const QString& texto) { avisos << texto; });
    t.rollback();
    QCOMPARE(int(c), resultado);
    QCOMPARE(preguntas.size(), pregunta ? 1 : 0);
    if (pregunta) {
        QVERIFY2(preguntas[0].startsWith(QStringLiteral(
                     "La Expedición 77 se envió al Sistema de MRW el 02/03/2026 a las 09:15:07")),
                 qPrintable(preguntas[0]));
        // With a number the question names it; without one it gives the request number instead.
        if (estado == QLatin1String("numero"))
            QVERIFY2(preguntas[0].contains(QStringLiteral("número de envío 027000000999")),
                     qPrintable(preguntas[0]));
        else
            QVERIFY2(preguntas[0].contains(QStringLiteral("(solicitud SOL-9)")),
                     qPrintable(preguntas[0]));
    }
    QCOMPARE(avisos.size(), aviso.isEmpty() ? 0 : 1);
    if (!aviso.isEmpty()) QVERIFY2(avisos[0].contains(aviso), qPrintable(avisos[0]));
    if (estado == QLatin1String("numero")) {
        // written back without a send, and the claim gone, in one commit
        const QVariantList F = FilaEnvio(*otro_);
        QCOMPARE(F.value(0).toString(), QStringLiteral("027000000999"));
        QCOMPARE(F.value(1).toString(), QStringLiteral("SOL-9"));
        QCOMPARE(F.value(2).toInt(), 1);
        QVERIFY(Reserva(*otro_).isEmpty());
    }
    // PermitirRetomarReserva() is not called here: answering 0 has already given the permission
    // inside the check.
    if (estado == QLatin1String("cortado") && opcion == 0) {
        // the clerk's choice lets this send take the claim over
        ReservarEnvio(Mensajeria::MRW, id_);
        QVERIFY(ReservaPropia(id_));
    }
}

void TstEnviosEnCurso::AnotarNumeroSinEnviar() {
    // R repeats by hand the row inserted below, with the same courier, number and start, as if it
    // had been read before the other send began.
    ReservaEnvio R;
    R.IdExpedicion = id_;
    R.Mensajeria = QStringLiteral("CORREOS EXPRESS");
    R.NumeroEnvio = QStringLiteral("3230000001");
    R.Inicio = QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC);
    {
        db::Transaction t(*otro_, Otra());
        testsupport::EjecutarSql(
            t, QStringLiteral("INSERT INTO TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX, "
                              "MENSAJERIA, INICIO, NUMEROENVIO) VALUES (%1, 'CORREOS EXPRESS', "
                              "'2026-03-02 09:15:07', '3230000001')")
                   .arg(id_));
        t.commit();
    }
    // a send that took it meanwhile keeps it
    db::Transaction t(*otro_, Otra());
    // The lock stands for a send that took the claim after R was read. The number must not be
    // written over it, and the check after the rollback shows the shipment's row untouched.
    testsupport::EjecutarSql(t, QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET INICIO = INICIO "
                                               "WHERE IDALBARANESVENTA_AUX = %1")
                                    .arg(id_));
    QVERIFY_THROWS_EXCEPTION(EEnvioEnCurso, AnotarNumeroDeReserva(R));
    t.rollback();
    QVERIFY(FilaEnvio(*otro_).value(0).isNull());
    // With the lock gone the same R is accepted: the number reaches TRACKLING and the claim is
    // removed.
    AnotarNumeroDeReserva(R);
    QCOMPARE(FilaEnvio(*otro_).value(0).toString(), QStringLiteral("3230000001"));
    QVERIFY(Reserva(*otro_).isEmpty());
}

void TstEnviosEnCurso::ConexionPerdidaNombraLaExpedicion() {
    // the server's status of a broken connection, as the engine gives it
    const std::vector<intptr_t> Estado{1, intptr_t(db::codes::kNetReadError), 0};
    const db::Error Perdida(Estado, -902,
                            QStringLiteral("Error reading data from the connection."));
    QVERIFY(Perdida.isConnectionLost());
    // The new error puts the shipment and its number before the original text, because the courier
    // may already have recorded it and a second send could duplicate it.
    const db::Error E = ErrorBDEnvio(Perdida, 41, QStringLiteral("027000000041"));
    QCOMPARE(E.message(),
             QStringLiteral("Se ha perdido la conexión con la base de datos mientras se enviaba la "
                            "Expedición 41 (número de envío 027000000041): su respuesta no se ha "
                            "anotado y puede que YA esté "
                            "GRABADA. Vuelva a abrirla antes de enviarla otra vez.\r\n"
                            "Error reading data from the connection."));
    // Rewriting the message must keep the engine codes, so that callers can still recognise a lost
    // connection.
    QVERIFY(E.hasCode(db::codes::kNetReadError));
    // any other error is left as it is, so a lock conflict keeps its box
    const std::vector<intptr_t> Bloqueo{1, intptr_t(db::codes::kLockConflict), 0};
    const db::Error Conflicto(Bloqueo, -913,
                              QStringLiteral("lock conflict on no wait transaction"));
    QCOMPARE(ErrorBDEnvio(Conflicto, 41, QString()).message(), Conflicto.message());
    QVERIFY(ErrorBDEnvio(Conflicto, 41, QString()).isLockConflict());
}

// A database that cannot take the claim leaves the workstation's note in its place, which the
// check before the next send reads and the send's end removes.
void TstEnviosEnCurso::SinBaseDeDatosQuedaLaNota() {
    db::Database Ninguna;  // never attached
    // The claims are pointed at a database with no connection, so Anotar() cannot store a row and
    // writes the note file instead.
    CambiarBaseDatosReservas(&Ninguna);
    const NotasEnvioPendiente N = NotasEnvioPendientePrograma(Mensajeria::MRW);
    {
        // Leaving the block without Resuelta() keeps the note, as a send cut short would.
        EnvioAnotado Nota(N, id_);
        Nota.Anotar();
        QVERIFY(QFileInfo::exists(FicheroEnvioPendiente(Mensajeria::MRW, id_)));
        QVERIFY(!ReservaPropia(id_));
    }
    QStringList Preguntas;
    // The note alone, with no table to read, is enough to raise one question; -1 closes it, so
    // nothing is to be sent.
    const ComprobacionEnvio C = ComprobarEnvioPendiente(
        Mensajeria::MRW, id_, 77,
        [&](const QString& Texto) {
            Preguntas << Texto;
            return -1;
        },
        [](const QString&) {});
    QCOMPARE(int(C), int(ComprobacionEnvio::Ninguna));
    QCOMPARE(Preguntas.size(), 1);
    {
        // A second send starts over the note that is already there, and Resuelta() removes it.
        EnvioAnotado Nota(N, id_);
        Nota.Anotar();
        Nota.Resuelta();
    }
    QVERIFY(!QFileInfo::exists(FicheroEnvioPendiente(Mensajeria::MRW, id_)));
    CambiarBaseDatosReservas(&host_->database());
    QVERIFY(Reserva(*otro_).isEmpty());
}

QTEST_MAIN(TstEnviosEnCurso)
#include "tst_enviosencurso.moc"
