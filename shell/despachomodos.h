#pragma once

#include <QString>

#include <functional>
#include <memory>

// What the one-shot modes of the command line call. The main window reaches every window and
// courier job of a mode through one table, so each job is filled in where it is built and
// tests put recorders in its place. An empty entry does nothing.

enum class Mensajeria { CorreosExpress, MRW, SEUR };

// The calls a label mode can end in.
enum class LlamadaEtiqueta {
    Ninguna,             // nothing is done; the main window stays open
    GrabarEnvio,         // GrabarEnvio(IdDocumento, true, "AV")
    ReImprimirEtiqueta,  // ReImprimirEtiqueta(IdDocumento, true, "AV")
    GrabarEnvioReimp,    // SEUR: GrabarEnvio(IdDocumento, true, "REIMP")
};

// The shipment's state at the courier, as its status query reads it.
struct EstadoEtiqueta {
    QString Trackling;
    int EnvioWsModificado = 0;
};

// Recorded at the courier: any tracking number for Correos Express, exactly 12 characters for
// MRW, exactly 14 for SEUR.
bool EstaGrabadaEnMensajeria(Mensajeria mensajeria, const QString& Trackling);
// Recorded and changed since: the already-recorded dialog decides.
bool NecesitaDialogoYaGrabada(Mensajeria mensajeria, const EstadoEtiqueta& estado);
// The call when no dialog is shown.
LlamadaEtiqueta LlamadaSinDialogo(Mensajeria mensajeria, const EstadoEtiqueta& estado);
// The call after the dialog's Opcion: -1 nothing, 0 record again, 1 label only.
LlamadaEtiqueta LlamadaTrasDialogo(Mensajeria mensajeria, int Opcion);
// "La Expedición " + the document id + the courier's tail text.
QString TextoAyudaYaGrabada(Mensajeria mensajeria, int IdDocumento);

// A courier's settings-and-send window, as the label modes use it.
class VentanaEtiquetaMensajeria {
public:
    virtual ~VentanaEtiquetaMensajeria() = default;
    // Show it (Correos Express, MRW) or initialise it (SEUR).
    virtual void Preparar() = 0;
    virtual void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio) = 0;
    virtual void ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                    const QString& TipoEnvio) = 0;
};

// The TIPSA window, as the TIPSA modes use it.
class VentanaTIPSA {
public:
    virtual ~VentanaTIPSA() = default;
    virtual void Mostrar() = 0;
    virtual void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio) = 0;
    virtual void ImprimirEtiqueta(const QString& CodAlbaran, bool CerrarAplicacion) = 0;
    virtual void BorrarEnvio(const QString& CodAlbaran, bool CerrarAplicacion) = 0;
};

struct DespachoModos {
    // Working windows
    std::function<void(int IdAgencia, int IdAlmacen)> AbrirMantenimientoZonas;
    std::function<void(int IdAlbaranAux)> AbrirMantenimientoEtiquetas;
    std::function<void(int IdCliente, const QString& CodigoAgencia, bool VieneDesdeMenu)>
        AbrirExpediciones;
    // Mode "SEUR": the older label path
    std::function<void(int IdAlbaranAux, double PesoTotalExpedicion)> ImprimirEtiquetasSEUR;
    // Label modes
    std::function<EstadoEtiqueta(Mensajeria, int IdDocumento)> LeerEstadoEtiqueta;
    // Shows the courier's already-recorded dialog with the help text; returns its Opcion.
    std::function<int(Mensajeria, const QString& TextoAyuda)> PreguntarYaGrabada;
    std::function<std::unique_ptr<VentanaEtiquetaMensajeria>(Mensajeria)> CrearVentanaEtiqueta;
    // TIPSA modes
    std::function<std::unique_ptr<VentanaTIPSA>()> CrearVentanaTIPSA;
};

// Runs a label mode: reads the shipment's state, asks when it was recorded and changed, then
// creates, prepares and calls the courier window, which is freed also when the call throws.
void EjecutarModoEtiqueta(const DespachoModos& despacho, Mensajeria mensajeria, int IdDocumento);

// The TIPSA modes: create, show, one call with CerrarAplicacion true, free in every case.
void EnviarAlbaranTIPSA(const DespachoModos& despacho, int IdAlbaran);
void EnviarRMATIPSA(const DespachoModos& despacho, int IdRMA);
void EtiquetaTIPSA(const DespachoModos& despacho, const QString& CodAlbaran);
void BorrarEnvioTIPSA(const DespachoModos& despacho, const QString& CodAlbaran);
