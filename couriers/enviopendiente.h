#pragma once

#include "shell/enviospendientes.h"

#include <functional>

// How a courier's engine keeps the note of a recording call in flight (shell/enviospendientes.h).
// Empty members do nothing, so an engine under test leaves no note unless given the means.
struct NotasEnvioPendiente {
    // Before the call leaves; raises when the note cannot be written, and then nothing leaves.
    std::function<void(int IdExpedicion)> Anotar;
    // Once the answer is written back and committed, or the courier refused the send.
    std::function<void(int IdExpedicion)> Quitar;
    // Runs as soon as the courier's answer is in, before it is read or written back: tests stop
    // a send there as a kill would.
    std::function<void()> TrasLlamada;
};

// The program's: the note in the courier's folder, stamped with the clock.
NotasEnvioPendiente NotasEnvioPendientePrograma(Mensajeria mensajeria);

// One recording call of a shipment under its note. Anotar() before the call, Respondida() once
// the answer is in, Resuelta() after the committed write-back or a refusal. Leaving the scope
// any other way (an error, a stop) keeps the note: the courier may have recorded the shipment.
class EnvioAnotado {
public:
    EnvioAnotado(const NotasEnvioPendiente& Notas, int IdExpedicion);
    void Anotar();
    void Respondida() const;
    void Resuelta();

private:
    const NotasEnvioPendiente& Notas_;
    int IdExpedicion_;
    bool Anotado_ = false;
};
