#pragma once

#include "shell/enviospendientes.h"

#include <QString>

#include <functional>

// How a courier's engine keeps the claim of a recording call in flight (shell/enviosencurso.h),
// with the workstation's note (shell/enviospendientes.h) where the database cannot take it.
// Empty members do nothing, so an engine under test leaves no claim unless given the means.
struct NotasEnvioPendiente {
    // Before the call leaves; raises when the send cannot be claimed (another send holds it, or
    // neither the claim nor the note can be written), and then nothing leaves.
    std::function<void(int IdExpedicion)> Anotar;
    // The courier's numbers, kept the moment they are read, before labels and the write-back.
    std::function<void(int IdExpedicion, const QString& NumeroEnvio,
                       const QString& NumeroSolicitud)>
        AnotarNumero;
    // Once the answer is written back and committed, or it is certain nothing was recorded
    // (the courier refused the send, or the connection never opened).
    std::function<void(int IdExpedicion)> Quitar;
    // The send ended any other way: the claim stays for the next try, which asks.
    std::function<void(int IdExpedicion)> Soltar;
    // Runs as soon as the courier's answer is in, before it is read or written back: tests stop
    // a send there as a kill would.
    std::function<void()> TrasLlamada;
    // Runs once the number is kept, before labels and the write-back: the same for tests.
    std::function<void()> TrasNumero;
};

// The program's: the shipment's claim in the database, or the note in the courier's folder
// when the claim cannot be written, stamped with the clock.
NotasEnvioPendiente NotasEnvioPendientePrograma(Mensajeria mensajeria);

// One recording call of a shipment under its claim. Anotar() before the call, Respondida() once
// the answer is in, Numero() as soon as the courier's number is read, Resuelta() after the
// committed write-back or when nothing was recorded. Leaving the scope any other way (an error,
// a stop) keeps the claim: the courier may have recorded the shipment.
class EnvioAnotado {
public:
    EnvioAnotado(const NotasEnvioPendiente& Notas, int IdExpedicion);
    ~EnvioAnotado();
    EnvioAnotado(const EnvioAnotado&) = delete;
    EnvioAnotado& operator=(const EnvioAnotado&) = delete;
    void Anotar();
    void Respondida() const;
    void Numero(const QString& NumeroEnvio, const QString& NumeroSolicitud = {});
    void Resuelta();
    bool Anotado() const { return Anotado_; }

private:
    const NotasEnvioPendiente& Notas_;
    int IdExpedicion_;
    bool Anotado_ = false;
};
