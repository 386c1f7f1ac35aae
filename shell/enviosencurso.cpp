/*
 * Keeps a committed claim row for each shipment being sent and, beside it, an open transaction
 * whose row lock shows that the send is alive. ReservarEnvio creates both and stores the
 * transaction in Retenidas; AnotarNumeroReserva, EscribirConReserva, QuitarReserva and
 * SoltarReserva find it there, and the last three let it go. A commit or rollback on that
 * transaction also drops the lock, so code that goes on holding the claim calls Bloquear again.
 * For a send cut short, LeerReservaEnvio reports the row, and either PermitirRetomarReserva with a
 * new ReservarEnvio or AnotarNumeroDeReserva settles it.
 */
#include "shell/enviosencurso.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/llamadamensajeria.h"

#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>

#include <map>
#include <memory>

namespace {

// Not owned: whoever sets it must keep it alive while claims use it.
db::Database* BaseDatosPropia = nullptr;

db::Database& BaseDatos() {
    db::Database* B = BaseDatosPropia;
    if (!B && FormPrincipalTransportes) B = &FormPrincipalTransportes->BaseDatosKESTREL;
    if (!B || !B->attached()) throw db::Error(QStringLiteral("Sin conexión a la base de datos."));
    return *B;
}

// Without waiting, a locked row fails at once, which is how Bloquear detects a live send. Record
// versions let Leer read the last committed claim while another transaction has the row locked.
db::TransactionOptions OpcionesReserva() {
    return db::TransactionOptions()
        .isolation(db::Isolation::ReadCommitted)
        .recordVersion(true)
        .wait(false);
}

QString UsuarioReservas() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->Usuario : QString();
}

// A claim this process holds: its transaction keeps the row locked while the send runs.
struct Retenida {
    std::unique_ptr<db::Transaction> Transaccion;
};

// Claims held by this process, by shipment id. No mutex guards this map or Permitidas, so both
// must be used from one thread.
std::map<int, Retenida>& Retenidas() {
    static std::map<int, Retenida> R;
    return R;
}

// Shipments whose abandoned claim may be taken over once; ReservarEnvio removes the id as it reads
// it.
QSet<int>& Permitidas() {
    static QSet<int> P;
    return P;
}

const QString kSeleccion = QStringLiteral(
    "SELECT MENSAJERIA, PUESTO, USUARIO, INICIO, NUMEROENVIO, NUMEROSOLICITUD "
    "FROM TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = :ID");
// Setting INICIO to itself alters no data, but as an update it locks the row until the transaction
// ends.
const QString kBloqueo = QStringLiteral(
    "UPDATE TRANS_ENVIOSENCURSO SET INICIO = INICIO WHERE IDALBARANESVENTA_AUX = :ID");

// NULL columns become empty strings or an invalid date, which TextoEnvioEnCurso then leaves out or
// replaces.
std::optional<ReservaEnvio> Leer(db::Transaction& T, int Id) {
    db::Statement S(T, kSeleccion);
    S.setParam(QStringLiteral("ID"), Id);
    S.execute();
    std::optional<ReservaEnvio> R;
    if (S.fetch()) {
        R.emplace();
        R->IdExpedicion = Id;
        R->Mensajeria = S.value(0).toString();
        R->Puesto = S.value(1).toString();
        R->Usuario = S.value(2).toString();
        R->Inicio = S.value(3).toDateTime();
        R->NumeroEnvio = S.value(4).toString();
        R->NumeroSolicitud = S.value(5).toString();
    }
    S.close();
    return R;
}

// Locks the row in `T`: false when another transaction holds it; true also when there is none.
bool Bloquear(db::Transaction& T, int Id) {
    db::Statement S(T, kBloqueo);
    S.setParam(QStringLiteral("ID"), Id);
    try {
        S.execute();
    } catch (const db::Error& E) {
        if (E.isLockConflict()) return false;
        throw;
    }
    return true;
}

void Ejecutar(db::Transaction& T, const QString& Sql, const QVariantMap& Valores) {
    db::Statement S(T, Sql);
    for (auto it = Valores.cbegin(); it != Valores.cend(); ++it) S.setParam(it.key(), it.value());
    S.execute();
}

// Turns an empty string into NULL, which the COALESCE in AnotarNumeroDeReserva relies on.
QVariant Texto(const QString& T) {
    return T.isEmpty() ? QVariant() : QVariant(T);
}

// Drops the milliseconds and labels the local clock's digits as UTC, so a conversion to UTC leaves
// them alone: 14:05:09.730 local becomes 14:05:09 UTC.
QDateTime Ahora() {
    const QDateTime A = QDateTime::currentDateTime();
    return QDateTime(A.date(), QTime(A.time().hour(), A.time().minute(), A.time().second()),
                     Qt::UTC);
}

// Another send holds the row in a transaction of its own: what it says, marked in course.
[[noreturn]] void EnCurso(db::Transaction& T, int Id) {
    std::optional<ReservaEnvio> R = Leer(T, Id);
    T.rollback();
    // The holder may have removed its row since the lock failed; the message then has only the
    // shipment's number.
    ReservaEnvio Reserva = R.value_or(ReservaEnvio{});
    Reserva.IdExpedicion = Id;
    Reserva.EnCurso = true;
    throw EEnvioEnCurso(Reserva);
}

}  // namespace

EEnvioEnCurso::EEnvioEnCurso(const ReservaEnvio& Reserva)
    : std::runtime_error(TextoEnvioEnCurso(Reserva).toStdString()), reserva_(Reserva) {}

QString TextoEnvioEnCurso(const ReservaEnvio& Reserva) {
    // Each optional piece carries its own leading space, so a blank one leaves no gap. With
    // shipment 15, workstation PC1 and nothing else known, the text begins "La Expedición 15 la
    // está enviando a la agencia en el puesto PC1."
    const QString Quien = Reserva.Usuario.isEmpty()
                              ? QString()
                              : QStringLiteral(" el usuario %1").arg(Reserva.Usuario);
    const QString Donde = Reserva.Puesto.isEmpty()
                              ? QString()
                              : QStringLiteral(" en el puesto %1").arg(Reserva.Puesto);
    const QString Cuando = Reserva.Inicio.isValid()
                               ? QStringLiteral(" desde el %1 a las %2")
                                     .arg(Reserva.Inicio.toString(QStringLiteral("dd/MM/yyyy")),
                                          Reserva.Inicio.toString(QStringLiteral("HH:mm:ss")))
                               : QString();
    return QStringLiteral(
               "La Expedición %1 la está enviando a %2%3%4%5. No se ha enviado nada: "
               "espere a que termine y vuelva a consultarla.")
        .arg(QString::number(Reserva.IdExpedicion),
             Reserva.Mensajeria.isEmpty() ? QStringLiteral("la agencia") : Reserva.Mensajeria,
             Quien, Donde, Cuando);
}

void CambiarBaseDatosReservas(db::Database* B) {
    BaseDatosPropia = B;
}

QString PuestoReservas() {
    return QSysInfo::machineHostName();
}

std::optional<ReservaEnvio> LeerReservaEnvio(int IdExpedicion) {
    // A claim held here is read on its own transaction and needs no lock test: holding it already
    // means that it is in course.
    if (ReservaPropia(IdExpedicion)) {
        db::Transaction& T = *Retenidas()[IdExpedicion].Transaccion;
        std::optional<ReservaEnvio> R = Leer(T, IdExpedicion);
        if (R) R->EnCurso = true;
        return R;
    }
    db::Transaction T(BaseDatos(), OpcionesReserva());
    std::optional<ReservaEnvio> R = Leer(T, IdExpedicion);
    // a send that holds it keeps it locked; one cut short left it free
    if (R) R->EnCurso = !Bloquear(T, IdExpedicion);
    // Frees the lock taken as a test; if kept, an abandoned claim would look like a live send to
    // the others.
    T.rollback();
    return R;
}

void PermitirRetomarReserva(int IdExpedicion) {
    Permitidas().insert(IdExpedicion);
}

void ReservarEnvio(Mensajeria mensajeria, int IdExpedicion) {
    if (ReservaPropia(IdExpedicion)) return;
    // The permission is used up here, whether or not the claim succeeds, so a later attempt needs
    // a new one.
    const bool Permitida = Permitidas().remove(IdExpedicion);
    auto T = std::make_unique<db::Transaction>(BaseDatos(), OpcionesReserva());
    // The INSERT and the takeover UPDATE below use the same five parameter names, so one map
    // serves both; a new name must appear in both statements.
    const QVariantMap Valores{{QStringLiteral("ID"), IdExpedicion},
                              {QStringLiteral("MENSAJERIA"), PalabraMensajeria(mensajeria)},
                              {QStringLiteral("PUESTO"), Texto(PuestoReservas())},
                              {QStringLiteral("USUARIO"), Texto(UsuarioReservas())},
                              {QStringLiteral("INICIO"), Ahora()}};
    try {
        Ejecutar(*T,
                 QStringLiteral("INSERT INTO TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX, "
                                "MENSAJERIA, PUESTO, USUARIO, INICIO) VALUES (:ID, :MENSAJERIA, "
                                ":PUESTO, :USUARIO, :INICIO)"),
                 Valores);
    } catch (const db::Error& E) {
        // another send's claim, committed (the key) or not yet (the lock)
        if (!E.hasCode(db::codes::kUniqueKeyViolation) && !E.isLockConflict()) throw;
        T->rollback();
        // The insert's error does not tell a live send from an abandoned claim. The lock does: a
        // conflict means someone is sending now, and a lock obtained goes on to the permission
        // check.
        if (!Bloquear(*T, IdExpedicion)) EnCurso(*T, IdExpedicion);
        // With permission, the row is rewritten and its old numbers cleared, because they belong
        // to the earlier send and must not pass for this one's.
        if (!Permitida) {
            T->rollback();
            throw EEnvioSinTerminar(
                QStringLiteral("La Expedición %1 tiene un envío sin terminar: puede que YA esté "
                               "GRABADA. No se ha enviado nada; vuelva a intentarlo para "
                               "decidir qué hacer.")
                    .arg(IdExpedicion)
                    .toStdString());
        }
        // the clerk chose to record it again: the claim is this send's now
        Ejecutar(*T,
                 QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET MENSAJERIA = :MENSAJERIA, "
                                "PUESTO = :PUESTO, USUARIO = :USUARIO, INICIO = :INICIO, "
                                "NUMEROENVIO = NULL, NUMEROSOLICITUD = NULL "
                                "WHERE IDALBARANESVENTA_AUX = :ID"),
                 Valores);
    }
    // The claim has to be committed before the courier is called, so that other workstations see
    // it and it survives a crash. Committing gives up the row lock, hence the second Bloquear.
    T->commitRetaining();
    // held from here until the send ends; a send that took it in between keeps it
    if (!Bloquear(*T, IdExpedicion)) EnCurso(*T, IdExpedicion);
    // Registered only once committed and locked; an exception before this point leaves no entry
    // behind.
    Retenidas()[IdExpedicion].Transaccion = std::move(T);
}

// Callers use the transaction straight after this test, so it also rules out an entry whose
// transaction is null or has ended.
bool ReservaPropia(int IdExpedicion) {
    const auto it = Retenidas().find(IdExpedicion);
    return it != Retenidas().end() && it->second.Transaccion && it->second.Transaccion->active();
}

void AnotarNumeroReserva(int IdExpedicion, const QString& NumeroEnvio,
                         const QString& NumeroSolicitud) {
    // Without a held claim the numbers are not stored and no error is raised.
    if (!ReservaPropia(IdExpedicion)) return;
    db::Transaction& T = *Retenidas()[IdExpedicion].Transaccion;
    try {
        Ejecutar(T,
                 QStringLiteral("UPDATE TRANS_ENVIOSENCURSO SET NUMEROENVIO = :NUMERO, "
                                "NUMEROSOLICITUD = :SOLICITUD WHERE IDALBARANESVENTA_AUX = :ID"),
                 {{QStringLiteral("ID"), IdExpedicion},
                  {QStringLiteral("NUMERO"), Texto(NumeroEnvio)},
                  {QStringLiteral("SOLICITUD"), Texto(NumeroSolicitud)}});
        T.commitRetaining();
        // The commit released the row; unlocked, it would look like a send cut short while this
        // one is still running.
        Bloquear(T, IdExpedicion);
    } catch (const db::Error& E) {
        // The number goes into the error text, so the clerk can still see it when the row could
        // not be updated.
        throw ErrorBDEnvio(E, IdExpedicion, NumeroEnvio);
    }
}

void QuitarReserva(int IdExpedicion) {
    if (!ReservaPropia(IdExpedicion)) return;
    // Taken out of the map before the delete, so this process stops counting as the holder even if
    // the delete or the commit throws.
    std::unique_ptr<db::Transaction> T = std::move(Retenidas()[IdExpedicion].Transaccion);
    Retenidas().erase(IdExpedicion);
    Ejecutar(*T, QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = :ID"),
             {{QStringLiteral("ID"), IdExpedicion}});
    T->commit();
}

void SoltarReserva(int IdExpedicion) {
    const auto it = Retenidas().find(IdExpedicion);
    // Looks in the map directly instead of asking ReservaPropia, so an entry whose transaction has
    // already ended is dropped too.
    if (it == Retenidas().end()) return;
    std::unique_ptr<db::Transaction> T = std::move(it->second.Transaccion);
    Retenidas().erase(it);
    // what it committed stays; only the lock goes
    if (T && T->active()) {
        try {
            T->rollback();
        } catch (const db::Error&) {
            // a lost connection ends the transaction all the same
        }
    }
}

bool EscribirConReserva(int IdExpedicion, db::Statement& Sentencia) {
    if (!ReservaPropia(IdExpedicion)) return false;
    db::Transaction& T = *Retenidas()[IdExpedicion].Transaccion;
    db::Transaction& Compartida = Sentencia.transaction();
    // Gives the statement its shared transaction back on normal and exceptional exits alike, since
    // the claim's transaction goes away with the claim.
    const auto devolver = qScopeGuard([&] { Sentencia.setTransaction(Compartida); });
    Sentencia.setTransaction(T);
    Sentencia.execute();
    // Anything other than exactly one changed row is undone. The retaining rollback keeps the
    // transaction open, but it also undoes the lock, so the row is locked again and the claim
    // stays held.
    if (Sentencia.rowsAffected() != 1) {
        T.rollbackRetaining();
        Bloquear(T, IdExpedicion);
        throw db::Error(QStringLiteral("No se ha podido anotar la respuesta en la Expedición %1: "
                                       "la expedición no se encuentra.")
                            .arg(IdExpedicion));
    }
    Ejecutar(T, QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = :ID"),
             {{QStringLiteral("ID"), IdExpedicion}});
    // the write-back and the claim's removal commit together, and nothing of the clerk's
    T.commit();
    // Comes after the commit: if that throws, the claim is still registered and SoltarReserva can
    // let it go.
    Retenidas().erase(IdExpedicion);
    return true;
}

void AnotarNumeroDeReserva(const ReservaEnvio& Reserva) {
    db::Transaction T(BaseDatos(), OpcionesReserva());
    // Getting the lock first shows that no other send is using the claim before its number is
    // copied.
    if (!Bloquear(T, Reserva.IdExpedicion)) EnCurso(T, Reserva.IdExpedicion);
    // Without a request number the parameter is NULL, and COALESCE keeps the value the shipment
    // already had.
    db::Statement S(
        T, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = :NUMERO, "
                          "INTEGRACION_NALBARAN = COALESCE(:SOLICITUD, INTEGRACION_NALBARAN), "
                          "STATUSENVIO = 1, FECHAENVIO = :FECHA, ENVIOWSMODIFICADO_SN = 0 "
                          "WHERE IDALBARANESVENTA_AUX = :ID"));
    S.setParam(QStringLiteral("NUMERO"), Reserva.NumeroEnvio);
    S.setParam(QStringLiteral("SOLICITUD"), Texto(Reserva.NumeroSolicitud));
    // The sending date is the day the claim was made, not today, with the time set to midnight; an
    // invalid start is written as NULL.
    S.setParam(QStringLiteral("FECHA"),
               Reserva.Inicio.isValid()
                   ? QVariant(QDateTime(Reserva.Inicio.date(), QTime(0, 0), Qt::UTC))
                   : QVariant());
    S.setParam(QStringLiteral("ID"), Reserva.IdExpedicion);
    S.execute();
    Ejecutar(T, QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = :ID"),
             {{QStringLiteral("ID"), Reserva.IdExpedicion}});
    T.commit();
}

db::Error ErrorBDEnvio(const db::Error& E, int IdExpedicion, const QString& NumeroEnvio) {
    // Other errors pass through unchanged; only a lost connection leaves it open whether the
    // courier's answer was recorded.
    if (!E.isConnectionLost()) return E;
    const QString Numero = NumeroEnvio.isEmpty()
                               ? QString()
                               : QStringLiteral(" (número de envío %1)").arg(NumeroEnvio);
    const QString Linea =
        QStringLiteral(
            "Se ha perdido la conexión con la base de datos mientras se enviaba la "
            "Expedición %1%2: su respuesta no se ha anotado y puede que YA esté "
            "GRABADA. Vuelva a abrirla antes de enviarla otra vez.")
            .arg(QString::number(IdExpedicion), Numero);
    return db::Error(E.statusVector(), E.sqlCode(), Linea + QStringLiteral("\r\n") + E.message());
}
