#pragma once

#include "shell/llamadamensajeria.h"

#include <QString>

#include <functional>
#include <memory>

// What the one-shot modes of the command line call. The main window reaches every window and
// courier job of a mode through one table, so each job is filled in where it is built and
// tests put recorders in its place. An empty entry does nothing.

// The TIPSA window, as the TIPSA modes use it.
class VentanaTIPSA {
public:
    virtual ~VentanaTIPSA() = default;
    virtual void Mostrar() = 0;
    virtual void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio) = 0;
    virtual void ImprimirEtiqueta(const QString& CodAlbaran, bool CerrarAplicacion) = 0;
    virtual void BorrarEnvio(const QString& CodAlbaran, bool CerrarAplicacion) = 0;
};

// The program's TIPSA window, put here at start-up by its courier; null while none is.
using FabricaVentanaTIPSA = std::function<std::unique_ptr<VentanaTIPSA>()>;
std::unique_ptr<VentanaTIPSA> CrearVentanaTIPSARegistrada();
// Puts `Fabrica` in place of the TIPSA window; returns the one before, so tests can put it back.
FabricaVentanaTIPSA CambiarVentanaTIPSA(FabricaVentanaTIPSA Fabrica);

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
    // Whether the courier has a window yet; empty: every courier that CrearVentanaEtiqueta makes.
    std::function<bool(Mensajeria)> HayVentanaEtiqueta;
    // The shipment of a TIPSA mode's document ("AV" delivery note, "RMA" return); 0 none.
    std::function<int(const QString& TipoEnvio, int IdDocumento)> ExpedicionTIPSA;
    // TIPSA modes; the registered window unless replaced
    std::function<std::unique_ptr<VentanaTIPSA>()> CrearVentanaTIPSA = &CrearVentanaTIPSARegistrada;
};

// Runs a label mode through the courier caller rule (kind "AV", CerrarAplicacion true): reads
// the shipment's state, asks when it was recorded and changed, then creates, prepares and calls
// the courier window, which is freed also when the call throws. A courier without a window
// reads nothing and asks nothing; the main window stays open.
void EjecutarModoEtiqueta(const DespachoModos& despacho, Mensajeria mensajeria, int IdDocumento);

// The TIPSA modes: create, show, one call with CerrarAplicacion true, free in every case. The
// two send modes first check the shipment's claim and note as every caller does
// (ComprobarEnvioPendiente), asking through PreguntarYaGrabada, and call nothing unless that
// check says record; a number written back there ends the mode without a call.
void EnviarAlbaranTIPSA(const DespachoModos& despacho, int IdAlbaran);
void EnviarRMATIPSA(const DespachoModos& despacho, int IdRMA);
void EtiquetaTIPSA(const DespachoModos& despacho, const QString& CodAlbaran);
void BorrarEnvioTIPSA(const DespachoModos& despacho, const QString& CodAlbaran);
