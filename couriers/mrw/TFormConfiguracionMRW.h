#pragma once

#include "couriers/TFormAjustesMensajeria.h"
#include "couriers/mrw/datosmrw.h"
#include "couriers/mrw/enviomrw.h"
#include "couriers/piezasventana.h"
#include "couriers/ventanaetiquetamensajeria.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TvdDBCheckBox;
class TvdDBComboBox;
class TvdDBEdit;
class TvdDBEditLookup;

// What the MRW window takes from the courier contract and the print service: the row "04",
// "Config_Envios_MRW.ini", the catalogue of MRW's services ("04", "S"), a waiting panel the
// window shrinks to, and the send's files, write-back, printing, clock, waiting and messages.
struct PiezasMRW : PiezasVentanaMensajeria {
    mrw::EntornoEnvioMRW Envio;
};

// The program's pieces: the courier contract's settings row, printer file, waiting panel,
// folder, copies and write-back, the print service, and the running program's clock, messages,
// helper thread and ending.
PiezasMRW& PiezasProgramaMRW();

// Puts the MRW window in the couriers' window table, so the label mode "EtiquetaMRW" and the
// shipment window reach it, and its settings window (AbrirConfiguracionMRW) in the settings
// table, which the main window's "Config. MRW" panel opens. Called once at start-up.
void RegistrarVentanaMRW();

// The company's MRW settings ("04") and the engine that records a shipment at MRW and prints
// its label. One instance per call: create, Show, one entry point, free.
class TFormConfiguracionMRW : public TFormAjustesMensajeria {
    Q_OBJECT

public:
    explicit TFormConfiguracionMRW(QWidget* parent = nullptr,
                                   const PiezasMRW& Piezas = PiezasProgramaMRW());
    ~TFormConfiguracionMRW() override;

    // "AV": a delivery note; any other kind: a customer return header.
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);
    void ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);

    // The address every call of this window uses, chosen when it was shown.
    const QString& URLConexionMRW() const { return URLConexionMRW_; }
    int ImpresoraDefecto() const { return ImpresoraDefecto_; }

protected:
    void Mostrar() override;
    // Ending the window (its buttons, or closing it) saves the label printer; a window freed
    // without being closed saves nothing.
    void done(int Resultado) override;
    void reject() override;

private:
    void MostrarServicioAux(const QString& Producto);
    void Aceptar();
    void Cerrar();
    void EditarServicios();
    void ElegirProducto();
    void IniciarEspera(const QString& Texto);
    void TerminarEspera();
    mrw::AjustesMRW AjustesDeLaFila() const;
    mrw::EnvioMRW CrearEnvio() const;

    PiezasMRW Piezas_;
    std::unique_ptr<TDatosMRW> Datos_;
    mrw::InstalacionMRW Instalacion_;
    QString URLConexionMRW_;
    bool Pruebas_ = false;
    int ImpresoraDefecto_ = -1;
    int FilaPredeterminada_ = -2;

public:
    // Controls, by the names the forms use.
    QWidget* Contenido = nullptr;
    QLabel* LabelCabecera = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupProductos = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    QLabel* LabelServicioAux = nullptr;
    TvdDBEdit* vdDBEditServicioAux = nullptr;
    TvdDBComboBox* vdDBComboBox2 = nullptr;
    TvdDBComboBox* vdDBComboBox1 = nullptr;
    QTabWidget* PageControlWS = nullptr;
    QComboBox* cmbPrinters = nullptr;
    TvdDBCheckBox* CheckBoxPruebas = nullptr;
    QPushButton* vdBotonBuscarProductos = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCerrar = nullptr;
};

// MRW's auxiliary value of a service, on the settings window and the modify dialog alike:
// "Frecuencia" bound to `CampoFrecuencia` for "0005", "Cód. Promoción" bound to
// `CampoPromocion` for "0010", hidden for any other service.
void MostrarServicioAuxMRW(QLabel& Etiqueta, TvdDBEdit& Edit, const QString& Servicio,
                           const QString& CampoFrecuencia, const QString& CampoPromocion);

// The settings button of the main window: the window shown modally, then freed.
int AbrirConfiguracionMRW(QWidget* Padre, const PiezasMRW& Piezas = PiezasProgramaMRW());

// The MRW window as the label modes and the shipment window call it.
using VentanaEtiquetaMRW = VentanaEtiquetaDe<TFormConfiguracionMRW, PiezasMRW, &PiezasProgramaMRW>;
