/*
 * Runs the one-shot modes through the callbacks of a DespachoModos table. The label mode reads the
 * shipment's state and leaves the decision to LlamarMensajeria; the TIPSA modes create a window,
 * show it and make one call on it, the two sends only after PuedeEnviarTIPSA agrees. The default
 * TIPSA factory sits in one static slot that CambiarVentanaTIPSA swaps.
 */
#include "shell/despachomodos.h"

#include "shell/mensajes.h"

#include <utility>

void EjecutarModoEtiqueta(const DespachoModos& despacho, Mensajeria mensajeria, int IdDocumento) {
    if (!despacho.LeerEstadoEtiqueta || !despacho.CrearVentanaEtiqueta) return;
    if (despacho.HayVentanaEtiqueta && !despacho.HayVentanaEtiqueta(mensajeria)) return;
    const EstadoEtiqueta estado = despacho.LeerEstadoEtiqueta(mensajeria, IdDocumento);
    PeticionMensajeria peticion;
    peticion.Llamador = LlamadorMensajeria::VentanaPrincipal;
    peticion.mensajeria = mensajeria;
    peticion.IdDocumento = IdDocumento;
    peticion.IdMostrado = IdDocumento;
    peticion.TipoEnvio = QStringLiteral("AV");
    peticion.CerrarAplicacion = true;
    ServiciosMensajeria servicios;
    // Whether the courier has a window was settled at the top of the function, so the answer here
    // is fixed.
    servicios.HayVentana = [](Mensajeria) { return true; };
    servicios.PreguntarYaGrabada = [&](Mensajeria m, const QString& texto) {
        // Calling an empty std::function throws, so a table without this entry answers -1 instead.
        return despacho.PreguntarYaGrabada ? despacho.PreguntarYaGrabada(m, texto) : -1;
    };
    servicios.CrearVentana = despacho.CrearVentanaEtiqueta;
    LlamarMensajeria(peticion, estado, servicios);
}

namespace {

FabricaVentanaTIPSA& FabricaTIPSA() {
    // Built on first use, so a factory can be registered during static initialisation whatever the
    // order of the source files.
    static FabricaVentanaTIPSA Fabrica;
    return Fabrica;
}

}  // namespace

std::unique_ptr<VentanaTIPSA> CrearVentanaTIPSARegistrada() {
    const FabricaVentanaTIPSA& Fabrica = FabricaTIPSA();
    // An empty slot yields null, on which ConVentanaTIPSA ends without a call.
    return Fabrica ? Fabrica() : nullptr;
}

FabricaVentanaTIPSA CambiarVentanaTIPSA(FabricaVentanaTIPSA Fabrica) {
    return std::exchange(FabricaTIPSA(), std::move(Fabrica));
}

namespace {

template <typename Llamada>
void ConVentanaTIPSA(const DespachoModos& despacho, Llamada llamada) {
    if (!despacho.CrearVentanaTIPSA) return;
    // The unique_ptr owns the window until this function returns or throws, so `llamada` must not
    // keep the reference it receives.
    std::unique_ptr<VentanaTIPSA> ventana = despacho.CrearVentanaTIPSA();
    if (!ventana) return;
    ventana->Mostrar();
    llamada(*ventana);
}

// The check of every caller before a send, on the document's shipment.
bool PuedeEnviarTIPSA(const DespachoModos& despacho, const QString& TipoEnvio, int IdDocumento) {
    const int IdExpedicion =
        despacho.ExpedicionTIPSA ? despacho.ExpedicionTIPSA(TipoEnvio, IdDocumento) : 0;
    // Questions go to PreguntarYaGrabada and plain notices to Aviso; any result other than Grabar
    // stops the send.
    const ComprobacionEnvio comprobacion = ComprobarEnvioPendiente(
        Mensajeria::TIPSA, IdExpedicion, IdDocumento,
        [&](const QString& texto) {
            return despacho.PreguntarYaGrabada
                       ? despacho.PreguntarYaGrabada(Mensajeria::TIPSA, texto)
                       : -1;
        },
        [](const QString& aviso) { Aviso(aviso); });
    return comprobacion == ComprobacionEnvio::Grabar;
}

}  // namespace

void EnviarAlbaranTIPSA(const DespachoModos& despacho, int IdAlbaran) {
    // The factory is tested before the check, so a table with no TIPSA window asks the user
    // nothing; the same test in ConVentanaTIPSA would come after the question.
    if (!despacho.CrearVentanaTIPSA || !PuedeEnviarTIPSA(despacho, QStringLiteral("AV"), IdAlbaran))
        return;
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.GrabarEnvio(IdAlbaran, true, "AV"); });
}

void EnviarRMATIPSA(const DespachoModos& despacho, int IdRMA) {
    if (!despacho.CrearVentanaTIPSA || !PuedeEnviarTIPSA(despacho, QStringLiteral("RMA"), IdRMA))
        return;
    // The kind passed to the window must be the one used for the check above, since it tells which
    // document IdRMA belongs to.
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.GrabarEnvio(IdRMA, true, "RMA"); });
}


void EtiquetaTIPSA(const DespachoModos& despacho, const QString& CodAlbaran) {
    // Printing and deleting go straight to the window; only the sends go through PuedeEnviarTIPSA.
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.ImprimirEtiqueta(CodAlbaran, true); });
}

void BorrarEnvioTIPSA(const DespachoModos& despacho, const QString& CodAlbaran) {
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.BorrarEnvio(CodAlbaran, true); });
}
