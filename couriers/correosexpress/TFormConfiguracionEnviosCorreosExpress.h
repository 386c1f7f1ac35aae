#pragma once

#include "couriers/correosexpress/datoscorreosexpress.h"
#include "couriers/correosexpress/enviocorreosexpress.h"
#include "couriers/ventanaetiquetamensajeria.h"
#include "shell/llamadamensajeria.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QToolButton;
class TvdDBComboBox;
class TvdDBEdit;
class TvdDBEditLookup;

// What the Correos Express window takes from the courier contract and the print service. The
// program's are the contract's own; tests put recorders in their place.
struct PiezasCorreosExpress {
    // Opens tAgenciasIntegracion on the company's "02" row: edit, or append a new row.
    std::function<void()> AbrirFilaAjustes;
    // The company's label printer in "Config_Envios_CORREOEXPRESS.ini": made current when the
    // window is made (returns its index, -1 for the default printer), stored when it closes.
    std::function<int()> AplicarImpresoraEtiquetas;
    std::function<void(int Indice)> GuardarImpresoraEtiquetas;
    std::function<void(QComboBox& Lista, int Indice)> LlenarImpresoras;
    std::function<void(int Indice)> EstablecerImpresora;
    // The waiting panel over the window; the window shrinks to it.
    std::function<void(QWidget& Ventana, const QString& Texto)> MostrarEspera;
    std::function<void(QWidget& Ventana)> OcultarEspera;
    // The catalogue of Correos Express products ("02", "P"), new entries on that agency.
    std::function<void(QWidget& Ventana, int IdAgencia)> AbrirServiciosAgencia;
    // After "Aceptar": the run's Correos Express values (CargarConfiguracionCorreosExpress).
    std::function<void()> CargarConfiguracion;
    cex::EntornoEnvioCorreosExpress Envio;
    std::function<void(bool CerrarAplicacion)> Finalizar;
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
class TFormConfiguracionEnviosCorreosExpress : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfiguracionEnviosCorreosExpress(
        QWidget* parent = nullptr,
        const PiezasCorreosExpress& Piezas = PiezasProgramaCorreosExpress());
    ~TFormConfiguracionEnviosCorreosExpress() override;

    // "AV": a delivery note; any other kind: a customer return header.
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);
    void ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);

    // Shows the window and opens the settings row, raising what fails (a caller's preparation).
    void Preparar();

    int ImpresoraDefecto() const { return ImpresoraDefecto_; }
    // The last answer of this window's call (formatted JSON, or the body as it came).
    QString MemoJSON() const;

protected:
    void showEvent(QShowEvent* Evento) override;
    // Ending the window (its buttons, or closing it) saves the label printer; a window freed
    // without being closed saves nothing.
    void done(int Resultado) override;

private:
    void Mostrar();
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
    bool MostrarAlEnsenar_ = true;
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
