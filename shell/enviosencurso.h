#pragma once

#include "shell/registromensajerias.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

#include "platform/db/error.h"

namespace db {
class Database;
class Statement;
}  // namespace db

// The courier sends in progress, in TRANS_ENVIOSENCURSO: one row a shipment, seen by every
// workstation. Before a recording call leaves, the send claims its shipment there (courier,
// workstation, user, time), committed on a transaction of its own, never on the shared one
// that holds the clerk's edits. While the send runs, that transaction keeps the row locked,
// so another workstation tells a live send (the row is locked) from one that was cut short
// (the row stands unlocked: the program stopped between the call and the write-back). The
// courier's number is written into the row and committed as soon as it is read; the row is
// removed by the write-back, in the same transaction, or when nothing can have been recorded.

struct ReservaEnvio {
    int IdExpedicion = 0;
    QString Mensajeria;  // PalabraMensajeria
    QString Puesto;
    QString Usuario;
    QDateTime Inicio;
    QString NumeroEnvio;      // empty until the courier gave it
    QString NumeroSolicitud;  // the courier's request number, when it gives one
    bool EnCurso = false;     // another send holds it right now
};

// Another send holds the shipment: nothing was sent. The text names who and since when.
class EEnvioEnCurso : public std::runtime_error {
public:
    explicit EEnvioEnCurso(const ReservaEnvio& Reserva);
    const ReservaEnvio& Reserva() const { return reserva_; }

private:
    ReservaEnvio reserva_;
};

// A claim left by a send cut short, met by a send the clerk was not asked about.
class EEnvioSinTerminar : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "La Expedición <id> la está enviando a <courier> el usuario <u> en el puesto <p> desde el
// <date> a las <time>. No se ha enviado nada: ..."
QString TextoEnvioEnCurso(const ReservaEnvio& Reserva);

// The database the claims go to: the main window's connection unless a test puts its own
// (nullptr: the main window's again). Without an attached database every routine below raises
// db::Error, and the callers fall back on the workstation's note.
void CambiarBaseDatosReservas(db::Database* BaseDatos);

// This workstation's name in a claim: the machine's.
QString PuestoReservas();

// The shipment's claim as another transaction sees it, with whether a send holds it now; none
// without a claim. Raises db::Error when it cannot be read.
std::optional<ReservaEnvio> LeerReservaEnvio(int IdExpedicion);

// Lets this process take over the claim a send cut short left on the shipment: the clerk was
// asked and chose to record it again. Taken by the next ReservarEnvio of that shipment.
void PermitirRetomarReserva(int IdExpedicion);

// Claims the shipment for this process's send: the row written and committed, then held. A
// shipment this process already holds is kept as it is (a resend of the same send). Raises
// EEnvioEnCurso when another send holds it, EEnvioSinTerminar for an unlocked claim not allowed
// by PermitirRetomarReserva, db::Error when the table cannot be written.
void ReservarEnvio(Mensajeria mensajeria, int IdExpedicion);
// Whether this process holds the shipment's claim.
bool ReservaPropia(int IdExpedicion);
// Writes the courier's numbers into the held claim and commits them; the claim stays held.
void AnotarNumeroReserva(int IdExpedicion, const QString& NumeroEnvio,
                         const QString& NumeroSolicitud = {});
// Removes the held claim and commits (nothing was recorded).
void QuitarReserva(int IdExpedicion);
// Lets the held claim go without removing it: the send ended some other way and the courier
// may have recorded the shipment.
void SoltarReserva(int IdExpedicion);

// Runs a write-back statement of the held claim's shipment on the claim's transaction, removes
// the claim there and commits both together; the shared transaction is not touched. False (and
// nothing run) when this process holds no claim of that shipment. A statement that changes no
// row raises, and the claim stays.
bool EscribirConReserva(int IdExpedicion, db::Statement& Sentencia);

// Writes a claim's number into its shipment without sending again (the courier recorded it and
// the program stopped before its write-back) and removes the claim, in one transaction. Raises
// db::Error; EEnvioEnCurso when another send took the claim meanwhile.
void AnotarNumeroDeReserva(const ReservaEnvio& Reserva);

// A database error met during a send or its write-back, as the clerk gets it: a lost connection
// gains a Spanish line naming the shipment and, when known, the courier's number, before the
// server's message; the status codes stay, so a lock conflict still gets its box.
db::Error ErrorBDEnvio(const db::Error& E, int IdExpedicion, const QString& NumeroEnvio);
