#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// Where the couriers plug into the program. Each courier puts its windows here at start-up
// (RegistrarVentanaMRW and the like, called from main.cpp); the main window, its modes and the
// shipment window reach a courier only through these tables, so nothing below couriers/ knows
// a courier's window.

enum class Mensajeria { CorreosExpress, MRW, SEUR, TIPSA };

// A courier's settings-and-send window, as its callers use it. Each courier adapts its window.
class VentanaEtiquetaMensajeria {
public:
    virtual ~VentanaEtiquetaMensajeria() = default;
    // Show it (Correos Express, TIPSA, MRW) or initialise it (SEUR).
    virtual void Preparar() = 0;
    virtual void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio) = 0;
    virtual void ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                    const QString& TipoEnvio) = 0;
};

using FabricaVentanaMensajeria = std::function<std::unique_ptr<VentanaEtiquetaMensajeria>()>;

// The send window of each courier. A courier without a window has none, and its callers do
// nothing.
bool HayVentanaMensajeria(Mensajeria mensajeria);
std::unique_ptr<VentanaEtiquetaMensajeria> CrearVentanaMensajeria(Mensajeria mensajeria);
// Puts `Fabrica` in place of the courier's window (an empty one: no window); returns the one
// before, so tests can put it back.
FabricaVentanaMensajeria CambiarVentanaMensajeria(Mensajeria mensajeria,
                                                  FabricaVentanaMensajeria Fabrica);

// Shows a courier's settings window modally over `Padre` and frees it.
using AbridorConfiguracionMensajeria = std::function<void(QWidget* Padre)>;

// The settings window of each courier, opened by the main window's settings panel of that
// courier, which is enabled only while one is here.
bool HayConfiguracionMensajeria(Mensajeria mensajeria);
// Nothing happens for a courier without one.
void AbrirConfiguracionMensajeria(Mensajeria mensajeria, QWidget* Padre);
// Puts `Abridor` in place of the courier's settings window (an empty one: none); returns the
// one before.
AbridorConfiguracionMensajeria CambiarConfiguracionMensajeria(
    Mensajeria mensajeria, AbridorConfiguracionMensajeria Abridor);

// The couriers' already-recorded dialog: shown with that help text, it returns the user's
// choice (-1 none, 0 record again, 1 label only).
using PreguntaYaGrabada = std::function<int(Mensajeria, const QString& TextoAyuda)>;
// -1 while no dialog was put here.
int PreguntarYaGrabadaMensajeria(Mensajeria mensajeria, const QString& TextoAyuda);
// Puts `Pregunta` in place of the dialog; returns the one before.
PreguntaYaGrabada CambiarPreguntaYaGrabada(PreguntaYaGrabada Pregunta);

// The couriers' credentials: the table of their settings rows and its columns that hold the
// accounts' users and passwords. Neither a list's filter nor a template's query may read them.
struct CredencialesMensajerias {
    QString Tabla;
    QStringList Columnas;
};
const CredencialesMensajerias& Credenciales();
