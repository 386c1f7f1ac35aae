#pragma once

#include "couriers/piezasventana.h"
#include "couriers/seur/datosseur.h"
#include "couriers/seur/envioseur.h"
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
class QSpinBox;
class QWidget;
class TvdDBCheckBox;
class TvdDBComboBox;
class TvdDBEdit;
class TvdDBEditLookup;
class TvdRadioGroup;

// What the SEUR window takes from the courier contract, the data modules and the print
// service: the row "01", "Config_Envios_SEUR.ini", the catalogue of SEUR's products ("01", "P"),
// a waiting panel the window does not shrink to, and these.
struct PiezasSEUR : PiezasVentanaMensajeria {
    // Rebuilds the destinations connection on that folder.
    std::function<void(const QString& Carpeta)> ConectarBDSeur;
    // TDatos::ContadorSEUR and ContadorInternoSEUR: request 1 sets, 3 reads.
    std::function<int(int Peticion, int Numero)> ContadorSEUR;
    std::function<int(int Peticion, int Numero)> ContadorInternoSEUR;
    // The send's files, write-back, printing, clock, messages and thread.
    seur::EntornoEnvioSEUR Envio;
};

PiezasSEUR& PiezasProgramaSEUR();

// Puts the SEUR window in the couriers' window table (label mode "EtiquetaSEUR_WS", label
// printing window). Called once at start-up.
void RegistrarVentanaSEUR();

// The company's SEUR settings ("01", both SEUR paths) and the engine that records a shipment at
// SEUR's label service and prints its label raw. One instance per call: create, Inicializar,
// one GrabarEnvio, free.
class TFormConfiguracionEnviosSEUR : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfiguracionEnviosSEUR(QWidget* parent = nullptr,
                                          const PiezasSEUR& Piezas = PiezasProgramaSEUR());
    ~TFormConfiguracionEnviosSEUR() override;

    // Loads the settings row into the window; raises what fails.
    void Inicializar();
    // "AV" a delivery note, "RMA" a customer return, "REIMP" the stored label of a note.
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);

    int ImpresoraDefecto() const { return ImpresoraDefecto_; }
    bool EnvioOK() const { return EnvioOK_; }
    // The panels of the path (web service or file).
    void MostrarPaneles(bool WebService);

protected:
    void showEvent(QShowEvent* Evento) override;
    void done(int Resultado) override;

private:
    void Aceptar();
    void Cerrar();
    void CambiarRutaFichero();
    void SalirContadorEtiquetasDesde();
    void ReiniciarContadorEtiquetas();
    void MostrarContadores();
    void MostrarNombreCatalogo(const QString& Tipo, const char* Columna, QLabel* Etiqueta);
    void AyudaConfiguracion();
    void AyudaDatosObligatorios();

    PiezasSEUR Piezas_;
    std::unique_ptr<TDatosEnvioSEUR> Datos_;
    int ImpresoraDefecto_ = -1;
    int IdAlbaranVenta_Aux = 0;
    bool EnvioOK_ = false;
    bool Inicializando_ = false;

public:
    // Controls, by the names the forms use.
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEdit* vdDBEditUsuarioWS = nullptr;
    TvdDBEdit* vdDBEditPasswordWS = nullptr;
    TvdDBEdit* vdDBEditFranquicia = nullptr;
    TvdDBEdit* vdDBEditCodigoIntegracion = nullptr;
    TvdDBEdit* vdDBEditCodigoCliente = nullptr;
    TvdDBEdit* vdDBEditPortalPiso = nullptr;
    TvdDBEditLookup* vdDBEditLookupServicio = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    TvdDBEditLookup* vdDBEditLookupProductos = nullptr;
    QLabel* LabelNombreProducto = nullptr;
    TvdDBComboBox* DBComboBoxComprobante = nullptr;
    TvdDBCheckBox* DBCheckBoxEnvioSeurWS = nullptr;
    QLabel* LabelVersion = nullptr;
    TvdRadioGroup* RadioGroupDecimales = nullptr;
    QLabel* LabelNotaDecimales = nullptr;
    QWidget* PanelWS = nullptr;
    TvdDBEdit* vdDBEditMarca = nullptr;
    TvdDBEdit* vdDBEditModelo = nullptr;
    TvdRadioGroup* RadioGroupFormato = nullptr;
    QComboBox* cmbPrinters1 = nullptr;
    QWidget* PanelDatosEtiquetas = nullptr;
    QSpinBox* SpinEtiquetasDesde = nullptr;
    QSpinBox* SpinEtiquetasHasta = nullptr;
    QSpinBox* SpinListadosDesde = nullptr;
    QSpinBox* SpinListadosHasta = nullptr;
    QLabel* LabelContadorEtiquetas = nullptr;
    QLabel* LabelContadorListados = nullptr;
    QPushButton* vdbtnInicializarEtiquetas = nullptr;
    QLabel* LabelRutaFichero = nullptr;
    QLineEdit* DirectoryEditRutaFichero = nullptr;
    QLabel* LabelImportante = nullptr;
    QPushButton* vdBotonBuscarProductos = nullptr;
    QPushButton* vdBotonAyuda = nullptr;
    QPushButton* vdBotonInfoQR = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCerrar = nullptr;
};

// The settings entry of the main window: the window shown modally, then freed (also after an
// error).
int AbrirConfiguracionSEUR(QWidget* Padre, const PiezasSEUR& Piezas = PiezasProgramaSEUR());

// The SEUR window as the label modes and the label printing window call it: preparing it is
// Inicializar; a reprint is GrabarEnvio with "REIMP".
using VentanaEtiquetaSEUR =
    VentanaEtiquetaDe<TFormConfiguracionEnviosSEUR, PiezasSEUR, &PiezasProgramaSEUR>;
template <>
void VentanaEtiquetaSEUR::Preparar();
template <>
void VentanaEtiquetaSEUR::ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                             const QString& TipoEnvio);
