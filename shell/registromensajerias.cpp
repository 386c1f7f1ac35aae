/*
 * Keeps one table slot per courier for its send window and another for its settings window, plus a
 * single slot for the already-recorded dialog. Start-up code fills the slots through the Cambiar
 * functions, and callers then ask whether a slot is filled or use it directly. An empty slot gives
 * a null window, no action or -1, so the order of registration does not matter as long as it
 * precedes use.
 */
#include "shell/registromensajerias.h"

#include <array>

namespace {

// Must equal the number of Mensajeria values, which index the tables unchecked: TIPSA, the last,
// is 3.
constexpr size_t kMensajerias = 4;

// Built on first call, so a courier may register before main has started.
std::array<FabricaVentanaMensajeria, kMensajerias>& ventanas() {
    static std::array<FabricaVentanaMensajeria, kMensajerias> tabla;
    return tabla;
}

std::array<AbridorConfiguracionMensajeria, kMensajerias>& configuraciones() {
    static std::array<AbridorConfiguracionMensajeria, kMensajerias> tabla;
    return tabla;
}

PreguntaYaGrabada& pregunta() {
    static PreguntaYaGrabada actual;
    return actual;
}

}  // namespace

bool HayVentanaMensajeria(Mensajeria mensajeria) {
    return bool(ventanas()[size_t(mensajeria)]);
}

std::unique_ptr<VentanaEtiquetaMensajeria> CrearVentanaMensajeria(Mensajeria mensajeria) {
    const FabricaVentanaMensajeria& fabrica = ventanas()[size_t(mensajeria)];
    return fabrica ? fabrica() : nullptr;
}

FabricaVentanaMensajeria CambiarVentanaMensajeria(Mensajeria mensajeria,
                                                  FabricaVentanaMensajeria Fabrica) {
    // The old entry is moved out before the new one goes in, so the caller can hand it back later.
    FabricaVentanaMensajeria anterior = std::move(ventanas()[size_t(mensajeria)]);
    ventanas()[size_t(mensajeria)] = std::move(Fabrica);
    return anterior;
}

bool HayConfiguracionMensajeria(Mensajeria mensajeria) {
    return bool(configuraciones()[size_t(mensajeria)]);
}

void AbrirConfiguracionMensajeria(Mensajeria mensajeria, QWidget* Padre) {
    // a copy: the window may run an event loop while the table changes
    const AbridorConfiguracionMensajeria abridor = configuraciones()[size_t(mensajeria)];
    if (abridor) abridor(Padre);
}

AbridorConfiguracionMensajeria CambiarConfiguracionMensajeria(
    Mensajeria mensajeria, AbridorConfiguracionMensajeria Abridor) {
    AbridorConfiguracionMensajeria anterior = std::move(configuraciones()[size_t(mensajeria)]);
    configuraciones()[size_t(mensajeria)] = std::move(Abridor);
    return anterior;
}

int PreguntarYaGrabadaMensajeria(Mensajeria mensajeria, const QString& TextoAyuda) {
    // Copied for the same reason as the settings opener: the dialog may be replaced while it is
    // open.
    const PreguntaYaGrabada actual = pregunta();
    return actual ? actual(mensajeria, TextoAyuda) : -1;
}

PreguntaYaGrabada CambiarPreguntaYaGrabada(PreguntaYaGrabada Pregunta) {
    PreguntaYaGrabada anterior = std::move(pregunta());
    pregunta() = std::move(Pregunta);
    return anterior;
}

const CredencialesMensajerias& Credenciales() {
    static const CredencialesMensajerias C{
        QStringLiteral("TRANS_AGENCIASINTEGRACION"),
        {QStringLiteral("USUARIODWS"), QStringLiteral("PASSWORDWS"),
         QStringLiteral("DROPSHIPPING_USUARIODWS"), QStringLiteral("DROPSHIPPING_PASSWORDWS")}};
    return C;
}
