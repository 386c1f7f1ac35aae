#include "couriers/enviopendiente.h"

#include "platform/db/error.h"
#include "shell/enviosencurso.h"

#include <QDateTime>

NotasEnvioPendiente NotasEnvioPendientePrograma(Mensajeria mensajeria) {
    NotasEnvioPendiente N;
    N.Anotar = [mensajeria](int Id) {
        try {
            ReservarEnvio(mensajeria, Id);
            return;
        } catch (const db::Error& E) {
            // a claim held elsewhere stops the send; a database that cannot take the claim
            // leaves the workstation's note in its place
            if (E.isLockConflict()) throw;
        }
        AnotarEnvioPendiente(mensajeria, Id, QDateTime::currentDateTime());
    };
    N.AnotarNumero = [](int Id, const QString& Numero, const QString& Solicitud) {
        AnotarNumeroReserva(Id, Numero, Solicitud);
    };
    // a note that outlives its committed write-back asks nothing: the shipment has its number
    N.Quitar = [mensajeria](int Id) {
        QuitarReserva(Id);
        QuitarEnvioPendiente(mensajeria, Id);
    };
    N.Soltar = [](int Id) { SoltarReserva(Id); };
    return N;
}

EnvioAnotado::EnvioAnotado(const NotasEnvioPendiente& Notas, int IdExpedicion)
    : Notas_(Notas), IdExpedicion_(IdExpedicion) {}

EnvioAnotado::~EnvioAnotado() {
    if (!Anotado_ || !Notas_.Soltar) return;
    try {
        Notas_.Soltar(IdExpedicion_);
    } catch (...) {
        // the claim stays in the table all the same
    }
}

void EnvioAnotado::Anotar() {
    if (Notas_.Anotar) Notas_.Anotar(IdExpedicion_);
    Anotado_ = true;
}

void EnvioAnotado::Respondida() const {
    if (Notas_.TrasLlamada) Notas_.TrasLlamada();
}

void EnvioAnotado::Numero(const QString& NumeroEnvio, const QString& NumeroSolicitud) {
    if (!Anotado_) return;
    if (Notas_.AnotarNumero) Notas_.AnotarNumero(IdExpedicion_, NumeroEnvio, NumeroSolicitud);
    if (Notas_.TrasNumero) Notas_.TrasNumero();
}

void EnvioAnotado::Resuelta() {
    if (!Anotado_) return;
    Anotado_ = false;
    if (Notas_.Quitar) Notas_.Quitar(IdExpedicion_);
}
