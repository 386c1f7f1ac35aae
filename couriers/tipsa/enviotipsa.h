#pragma once

#include "couriers/enviopendiente.h"
#include "couriers/resultadoexpedicion.h"
#include "couriers/tipsa/tipsavalores.h"
#include "couriers/tipsa/tipsaws.h"
#include "platform/http/client.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

// Records a shipment at TIPSA and writes the answer back, prints a TIPSA number's label, or
// deletes a number at TIPSA and clears its shipments. Each signs in anew. Every way out of the
// program (files, database, printer, clock, messages, threads) goes through EntornoEnvioTIPSA.
namespace tipsa {

struct EntornoEnvioTIPSA {
    // The copies of "LOGIN", "ENVIO", "ETIQUETA" and "BORRAENVIO".
    std::function<soap::Copias(const QString& Operacion)> Copias;
    // Writes a file into "TIPSA_XML", replacing one of that name; raises naming it.
    std::function<QString(const QString& Nombre, const QByteArray& Bytes)> EscribirFichero;
    // Writes a send's answer, or a deleted number, back and makes it durable.
    std::function<void(const ResultadoExpedicion&)> EscribirResultado;
    // The stored label printer's name (empty: none).
    std::function<QString()> NombreImpresora;
    // Sends a label text (its escapes decoded) to a printer as one raw job; false, with why,
    // when it was not printed.
    std::function<bool(const QString& Impresora, const QString& Texto, QString* Motivo)>
        ImprimirRaw;
    // Sends a label's bytes, exactly as they are, to a printer as one raw job.
    std::function<bool(const QString& Impresora, const QByteArray& Bytes, QString* Motivo)>
        ImprimirBytes;
    std::function<QDateTime()> Ahora;
    // A plain box with TIPSA's own text, and an error box.
    std::function<void(const QString& Texto)> Avisar;
    std::function<void(const QString& Texto)> AvisarError;
    // Runs one blocking call; the program's runs it on a helper thread.
    std::function<void(const std::function<void()>& Trabajo)> EnSegundoPlano;
    // The note of a send in flight.
    NotasEnvioPendiente Pendiente;
    http::Client Cliente;
};

// Clock, messages, raw printing and helper thread of the running program; the rest are the
// caller's.
EntornoEnvioTIPSA EntornoBasicoTIPSA();

// A call that TIPSA refused or that did not give an answer to use; the text is Spanish and
// names the shipment.
class ErrorTIPSA : public std::runtime_error {
public:
    explicit ErrorTIPSA(const QString& Mensaje);
};

extern const QString kAvisoSinNumeroTIPSA;
extern const QString kAvisoSinImpresoraTIPSA;
extern const QString kAvisoEnvioTIPSA;
// The texts of the delete's codes 0 to 4.
QString TextoBorradoTIPSA(int Codigo);

class EnvioTIPSA {
public:
    // The addresses and the namespace are checked at each call, before anything leaves.
    EnvioTIPSA(InstalacionTIPSA Instalacion, AjustesTIPSA Ajustes, EntornoEnvioTIPSA Entorno);

    // LoginCli with that account. A refusal (Result false, or no token) raises ErrorTIPSA with
    // TIPSA's strError, naming `Contexto`.
    QString IniciarSesionTIPSA(const CuentaTIPSA& Cuenta, const QString& Contexto);

    // Records or changes `D` at TIPSA and writes its number back. No number in the answer: the
    // notice kAvisoSinNumeroTIPSA, nothing written, an empty result. Faults and failures raise.
    QString Grabar(const DocumentoTIPSA& D);

    // Fetches, saves ("Etiqueta.txt") and prints the label of `Numero`. An empty label or a
    // refused print is an error box naming the number (false); no printer name: the notice
    // kAvisoSinImpresoraTIPSA.
    bool ImprimirEtiqueta(const QString& Numero, bool DropShipping);

    // Deletes `Numero` at TIPSA; on code 0 every shipment carrying it is cleared. Codes 1 to 4
    // are shown with their texts; any other is an error box. Nothing changes but on 0.
    int Borrar(const QString& Numero, bool DropShipping);

private:
    soap::Registro Llamar(const QString& Copia, const QString& Contexto,
                          const std::function<soap::Registro(const ServicioTIPSA&)>& Op, bool Login,
                          EnvioAnotado* Nota = nullptr);

    InstalacionTIPSA Instalacion_;
    AjustesTIPSA Ajustes_;
    EntornoEnvioTIPSA E_;
    // The passwords and tokens of this engine's sign-ins: blanked wherever a copy holds them.
    QStringList Secretos_;
};

}  // namespace tipsa
