#pragma once

#include "couriers/TFormAjustesMensajeria.h"
#include "couriers/correosexpress/datoscorreosexpress.h"
#include "couriers/correosexpress/enviocorreosexpress.h"
#include "couriers/piezasventana.h"
#include "couriers/ventanaetiquetamensajeria.h"
#include "shell/llamadamensajeria.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TvdDBComboBox;
class TvdDBEdit;
class TvdDBEditLookup;

// What the Correos Express window takes from the courier contract and the print service: the
// row "02", "Config_Envios_CORREOEXPRESS.ini", the catalogue of Correos Express products ("02",
// "P") and a waiting panel the window shrinks to.
struct PiezasCorreosExpress : PiezasVentanaMensajeria {
    // After "Aceptar": the run's Correos Express values (CargarConfiguracionCorreosExpress).
    std::function<void()> CargarConfiguracion;
    cex::EntornoEnvioCorreosExpress Envio;
};

PiezasCorreosExpress& PiezasProgramaCorreosExpress();

// Reopens tAgenciasIntegracion on the company's saved "02" row, so the shared dataset stands on
// the refreshed Correos Express settings.
void CargarConfiguracionCorreosExpress();

// Puts the window in the couriers' window table, so the label mode "EtiquetaTIPSACORREOSEPRESS",
// the shipment window and the label window reach it. Called once at start-up.
void RegistrarVentanaCorreosExpress();

// The company's Correos Express settings ("02") and the engine that records a shipment there
// and prints its labels. One instance per call: create, Show, one entry point, free.
class TFormConfiguracionEnviosCorreosExpress : public TFormAjustesMensajeria {
    Q_OBJECT

public:
    explicit TFormConfiguracionEnviosCorreosExpress(
        QWidget* parent = nullptr,
        const PiezasCorreosExpress& Piezas = PiezasProgramaCorreosExpress());
    ~TFormConfiguracionEnviosCorreosExpress() override;

    // "AV": a delivery note; any other kind: a customer return header.
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);
    void ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);

    int ImpresoraDefecto() const { return ImpresoraDefecto_; }
    // The last answer of this window's call (formatted JSON, or the body as it came).
    QString MemoJSON() const;

protected:
    void Mostrar() override;
    // Ending the window (its buttons, or closing it) saves the label printer; a window freed
    // without being closed saves nothing.
    void done(int Resultado) override;

private:
    void Aceptar();
    void Cerrar();
    void EditarServicios();
    void CambiarRuta();
    void IniciarEspera(const QString& Texto);
    void TerminarEspera();
    cex::EnvioCorreosExpress& CrearEnvio();

    PiezasCorreosExpress Piezas_;
    std::unique_ptr<TDatosCorreosExpress> Datos_;
    std::unique_ptr<cex::EnvioCorreosExpress> Envio_;
    int ImpresoraDefecto_ = -1;

public:
    // Controls, by the names the forms use.
    QWidget* Contenido = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    QLineEdit* DirectoryEditRutaFichero = nullptr;
    QToolButton* BotonRutaFichero = nullptr;
    TvdDBEdit* vdDBEditUsuario = nullptr;
    TvdDBEdit* vdDBEditPassword = nullptr;
    TvdDBEdit* vdDBEditCodigoCliente = nullptr;
    TvdDBEdit* vdDBEditCodigoRemitente = nullptr;
    TvdDBEdit* vdDBEditMovil = nullptr;
    TvdDBComboBox* vdDBComboBoxComprobante = nullptr;
    TvdDBEditLookup* vdDBEditLookupProductos = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    TvdDBComboBox* vdDBComboBoxReferencia = nullptr;
    QComboBox* cmbPrinters = nullptr;
    QPushButton* vdBotonBuscarProductos = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCerrar = nullptr;
};

// The settings panel of the main window: the window shown modally, then freed.
int AbrirConfiguracionCorreosExpress(
    QWidget* Padre, const PiezasCorreosExpress& Piezas = PiezasProgramaCorreosExpress());

// The window as the label modes, the shipment window and the label window call it.
using VentanaEtiquetaCorreosExpress =
    VentanaEtiquetaDe<TFormConfiguracionEnviosCorreosExpress, PiezasCorreosExpress,
                      &PiezasProgramaCorreosExpress>;
