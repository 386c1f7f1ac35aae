#pragma once

#include "shell/registromensajerias.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// What every caller of a courier window shares: which call a shipment's state at the courier
// leads to, the already-recorded question, and the calling order (create, prepare, one entry
// point, free, also after an error).

// Who calls: the one-shot modes of the main window (which end the program), the shipment
// window's send buttons, or the label printing window.
enum class LlamadorMensajeria { VentanaPrincipal, VentanaExpediciones, ImpresionEtiquetas };

// The shipment's state at the courier, as the caller reads it.
struct EstadoEtiqueta {
    QString Trackling;
    int EnvioWsModificado = 0;
    int IdExpedicion = 0;  // the shipment, whose send in flight may have left a note; 0 unknown
};

// What the caller does for that state.
enum class DecisionMensajeria {
    Ninguna,             // no call
    Dialogo,             // recorded and changed: the already-recorded dialog decides
    GrabarEnvio,         // record it, with the caller's kind
    ReImprimirEtiqueta,  // print the label again
    AvisoNoReimpresa,    // the notice kAvisoNoReimpresa, no call
};

// The entry point a courier window is called with.
enum class LlamadaEtiqueta {
    Ninguna,
    GrabarEnvio,         // GrabarEnvio with the caller's kind
    ReImprimirEtiqueta,  // ReImprimirEtiqueta with the caller's kind
    GrabarEnvioReimp,    // SEUR: GrabarEnvio with kind "REIMP"
};

extern const QString kAvisoNoReimpresa;

// Recorded at the courier, as this caller counts it: the one-shot modes want exactly 12
// characters for MRW and exactly 14 for SEUR; the label window exactly 14 for SEUR; anything
// else is recorded once the number is not empty. TIPSA is never read.
bool GrabadaEnMensajeria(LlamadorMensajeria Llamador, Mensajeria mensajeria,
                         const QString& Trackling);

// The caller rule.
DecisionMensajeria DecidirLlamadaMensajeria(LlamadorMensajeria Llamador, Mensajeria mensajeria,
                                            const EstadoEtiqueta& Estado);

// The call after the dialog's Opcion: -1 none, 0 record again, 1 label only.
LlamadaEtiqueta LlamadaTrasDialogo(Mensajeria mensajeria, int Opcion);

// "SEUR", "MRW", "CORREOS EXPRESS" (the texts of the already-recorded question).
QString PalabraMensajeria(Mensajeria mensajeria);
// "La Expedición " + the id + " ha sido Modificada y YA estaba GRABADA en el Sistema de " + word.
QString TextoAyudaYaGrabada(Mensajeria mensajeria, int Id);
// The same question for a shipment whose send of `Cuando` left its note (shell/enviospendientes.h).
QString TextoAyudaEnvioPendiente(Mensajeria mensajeria, int Id, const QDateTime& Cuando);
// The notice for "SOLO IMPRIMIR ETIQUETA" there: no number is known to print from.
QString AvisoEnvioPendienteSinNumero(Mensajeria mensajeria, int Id);

// The same question for a shipment whose send left its claim (shell/enviosencurso.h): the
// courier, the time and, when the courier gave it, the number, which "SOLO IMPRIMIR ETIQUETA"
// then writes into the shipment without sending again.
struct ReservaEnvio;
QString TextoAyudaReserva(const ReservaEnvio& Reserva, int Id);
// What follows the number of a cut-short send written back.
QString AvisoNumeroAnotado(const ReservaEnvio& Reserva, int Id);

// What a caller does before it records a shipment.
enum class ComprobacionEnvio {
    Grabar,         // record it
    Ninguna,        // no call
    NumeroAnotado,  // the courier's number of an earlier send was written back: no send
};

// The check every caller makes before it records shipment `IdExpedicion` (shown as
// `IdMostrado`): a send another workstation is running gets the notice of who and since when; a
// claim, or the workstation's note, left by a send cut short gets the already-recorded question
// (`Preguntar` returns its Opcion): recording again (0) lets this send take that claim over, and
// "SOLO IMPRIMIR ETIQUETA" (1) writes a number the courier gave back into the shipment, without
// sending, or says no number is known. A claim that cannot be read leaves the note to decide.
ComprobacionEnvio ComprobarEnvioPendiente(Mensajeria mensajeria, int IdExpedicion, int IdMostrado,
                                          const std::function<int(const QString&)>& Preguntar,
                                          const std::function<void(const QString&)>& Avisar);

// One call as a caller makes it.
struct PeticionMensajeria {
    LlamadorMensajeria Llamador = LlamadorMensajeria::VentanaPrincipal;
    Mensajeria mensajeria = Mensajeria::MRW;
    int IdDocumento = 0;
    int IdMostrado = 0;  // the id in the dialog's text: the document's, or the label window's shipment
    QString TipoEnvio = QStringLiteral("AV");
    bool CerrarAplicacion = false;
};

// What the calling routine uses; an empty member takes the program's own (an empty HayVentana
// with a CrearVentana given counts as a window for every courier).
struct ServiciosMensajeria {
    std::function<bool(Mensajeria)> HayVentana;
    // Shows the courier's already-recorded dialog with that text; returns its Opcion.
    std::function<int(Mensajeria, const QString& TextoAyuda)> PreguntarYaGrabada;
    std::function<std::unique_ptr<VentanaEtiquetaMensajeria>(Mensajeria)> CrearVentana;
    std::function<void(const QString&)> Avisar;
};

// Applies the caller rule to the state and makes the call: the dialog first when it decides
// (the window is made only after a choice other than -1), then create, prepare, one entry
// point and free, also when the call throws; errors reach the caller. A courier without a
// window gets no question and no call. Every recording call (also "VOLVER A GRABAR" of a
// recorded shipment) goes through ComprobarEnvioPendiente first and is made only when that says
// record (a number written back there makes no call: the next one finds the shipment recorded).
// Returns the call made.
LlamadaEtiqueta LlamarMensajeria(const PeticionMensajeria& Peticion, const EstadoEtiqueta& Estado,
                                 const ServiciosMensajeria& Servicios = {});

// The end of an entry point that finished normally: with CerrarAplicacion the program ends once
// the current event is handled (also when asked before the event loop runs). An entry point
// that fails never gets here, so the program stays open with the error shown.
void FinalizarLlamadaMensajeria(bool CerrarAplicacion);
