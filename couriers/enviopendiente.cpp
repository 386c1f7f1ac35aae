#include "couriers/enviopendiente.h"

#include <QDateTime>

NotasEnvioPendiente NotasEnvioPendientePrograma(Mensajeria mensajeria) {
    NotasEnvioPendiente N;
    N.Anotar = [mensajeria](int Id) {
        AnotarEnvioPendiente(mensajeria, Id, QDateTime::currentDateTime());
    };
    // a note that outlives its committed write-back asks nothing: the shipment has its number
    N.Quitar = [mensajeria](int Id) { QuitarEnvioPendiente(mensajeria, Id); };
    return N;
}

EnvioAnotado::EnvioAnotado(const NotasEnvioPendiente& Notas, int IdExpedicion)
    : Notas_(Notas), IdExpedicion_(IdExpedicion) {}

void EnvioAnotado::Anotar() {
    if (Notas_.Anotar) Notas_.Anotar(IdExpedicion_);
    Anotado_ = true;
}

void EnvioAnotado::Respondida() const {
    if (Notas_.TrasLlamada) Notas_.TrasLlamada();
}

void EnvioAnotado::Resuelta() {
    if (!Anotado_) return;
    Anotado_ = false;
    if (Notas_.Quitar) Notas_.Quitar(IdExpedicion_);
}
