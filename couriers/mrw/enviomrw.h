#pragma once

#include "couriers/enviopendiente.h"
#include "couriers/mrw/mrwvalores.h"
#include "couriers/resultadoexpedicion.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

// Records a shipment at MRW, writes the answer back, fetches its label and prints it; or
// fetches and prints the label of a shipment recorded earlier. Every way out of the program
// (files, database, printer, clock, messages, threads) goes through EntornoEnvioMRW.
namespace mrw {

struct EntornoEnvioMRW {
    // Writes a send log or a label into the courier's working folder, replacing a file of that
    // name, and returns its path; raises with a message naming the file when it cannot.
    std::function<QString(const QString& Nombre, const QByteArray& Bytes)> EscribirFichero;
    // Writes a send log as that, but it need not outlive a power cut; unset, EscribirFichero
    // writes it.
    std::function<QString(const QString& Nombre, const QByteArray& Bytes)> EscribirLog;
    // The request and response copies of "LOGIN" (sends) and "ETIQUETA" (labels).
    std::function<soap::Copias(const QString& Operacion)> Copias;
    // Writes the result back and makes it durable.
    std::function<void(const ResultadoExpedicion&)> EscribirResultado;
    // Sends a PDF file to the current printer; raises when the print system refuses it.
    std::function<void(const QString& Fichero)> ImprimirPdf;
    // The pause before a resend.
    std::function<void(int Milisegundos)> Esperar;
    std::function<QDate()> Hoy;
    std::function<QDateTime()> Ahora;
    // A plain message box with MRW's own text, and an error box.
    std::function<void(const QString& Texto)> Avisar;
    std::function<void(const QString& Texto)> AvisarError;
    // Runs one blocking call; the program's runs it on a helper thread.
    std::function<void(const std::function<void()>& Trabajo)> EnSegundoPlano;
    // The note of a send in flight.
    NotasEnvioPendiente Pendiente;
    http::Client Cliente;
};

// Waiting, clock, messages and helper thread of the running program; the other members are
// left for the caller.
EntornoEnvioMRW EntornoBasicoMRW();

// The bytes of the last label fetched in this run.
const QByteArray& UltimaEtiquetaMRW();

// Sends in all, the first included, while MRW answers without a 12-character number; each may
// record the shipment again at MRW.
inline constexpr int kEnviosMRW = 3;
inline constexpr int kEsperaReenvioMs = 4000;

class EnvioMRW {
public:
    // `Direccion` and `Espacio` are checked at the first call.
    EnvioMRW(const QString& Direccion, const QString& Espacio, EntornoEnvioMRW Entorno);

    // Sends `V` (national or international by its delivery country), and after a success
    // writes it back and fetches, saves and prints its label. An MRW refusal is shown and
    // leaves everything as it was; faults, transport, database and file errors raise.
    void Grabar(const ValoresEnvio& V);

    // Fetches, saves and prints the label of the recorded shipment `NumeroEnvio`, with empty
    // dates. Writes nothing back.
    void Reimprimir(const CuentaMRW& Cuenta, const QString& NumeroEnvio, bool Nacional);

    bool EnviadoOK() const { return EnviadoOK_; }
    const QString& NumeroSolicitud() const { return NumeroSolicitud_; }

private:
    Registro Enviar(const ValoresEnvio& V, bool Nacional, EnvioAnotado& Nota);
    void Etiqueta(const CuentaMRW& Cuenta, const ValoresEtiqueta& E, bool Nacional);
    Registro Llamar(const QString& Copia, const std::function<Registro(const MRWEnvioSoap&)>& Op,
                    EnvioAnotado* Nota = nullptr);
    void EscribirLog(const ValoresEnvio& V);

    QString Direccion_;
    QString Espacio_;
    EntornoEnvioMRW E_;
    bool EnviadoOK_ = false;
    QString NumeroSolicitud_;
    QString CodigoExpedicionDevuelto_;
};

}  // namespace mrw
