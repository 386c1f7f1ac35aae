#pragma once

#include "couriers/TFormAjustesMensajeria.h"
#include "couriers/tipsa/enviotipsa.h"
#include "couriers/ventanaetiquetamensajeria.h"
#include "shell/despachomodos.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TvdDBCheckBox;
class TvdDBEdit;
class TvdDBEditLookup;

// What the TIPSA window takes from the courier contract. The program's are the contract's own;
// tests put recorders in their place.
struct PiezasTIPSA {
    // Opens tAgenciasIntegracion on the company's "03" row: edit, or append a new row.
    std::function<void()> AbrirFilaAjustes;
    // Creates "TIPSA_XML" when it is missing.
    std::function<void()> CrearCarpeta;
    // The label printer's name in "Config_Envios_TIPSA.ini": read when shown, written on
    // "Aceptar".
    std::function<QString()> LeerNombreImpresora;
    std::function<void(const QString& Nombre)> GuardarNombreImpresora;
    // The catalogue of TIPSA's services ("03", "S"), new entries on that agency, modally.
    std::function<void(QWidget& Ventana, int IdAgencia)> AbrirServiciosAgencia;
    // The calls' files, write-back, printing, clock, messages and thread.
    tipsa::EntornoEnvioTIPSA Envio;
    // The end of an entry point that finished normally (the program ends with CerrarAplicacion).
    std::function<void(bool CerrarAplicacion)> Finalizar;
};

PiezasTIPSA& PiezasProgramaTIPSA();

// Puts the TIPSA window in the couriers' window table (the shipment window and the label
// window reach its GrabarEnvio), in the TIPSA modes' table (DespachoModos::CrearVentanaTIPSA)
// and its settings window in the settings table, which "Config. Envíos" of the TIPSA panel
// opens. Called once at start-up.
void RegistrarVentanaTIPSA();

// The company's TIPSA settings ("03") and the engine that records a shipment at TIPSA, prints
// its label and deletes it. One instance per call: create, Show, one entry point, free.
class TFormConfiguracionEnviosTIPSA : public TFormAjustesMensajeria {
    Q_OBJECT

public:
    explicit TFormConfiguracionEnviosTIPSA(QWidget* parent = nullptr,
                                           const PiezasTIPSA& Piezas = PiezasProgramaTIPSA());
    ~TFormConfiguracionEnviosTIPSA() override;

    // "AV": a delivery note (IDALBARANESVENTA); "RMA": a customer return (IDCABRMA).
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio);
    void ImprimirEtiqueta(const QString& CodAlbaranTIPSA, bool CerrarAplicacion);
    void BorrarEnvio(const QString& CodAlbaranTIPSA, bool CerrarAplicacion);

protected:
    void Mostrar() override;

private:
    void Aceptar();
    void EditarServicios();
    void ElegirServicio();
    // The label step of a send or of the label entry point; false when it reported an error.
    bool Etiqueta(const QString& Numero);
    tipsa::EnvioTIPSA CrearEnvio() const;

    PiezasTIPSA Piezas_;

public:
    // Controls, by the names the forms use.
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupServicios = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    TvdDBCheckBox* CheckBoxPruebas = nullptr;
    QTabWidget* PageControlCuentas = nullptr;
    // Hidden: the stored printer name, its only entry.
    QComboBox* cmbPrinters = nullptr;
    QPushButton* vdBotonBuscarProductos = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCerrar = nullptr;
};

// The settings panel of the main window: the window shown modally, then freed.
int AbrirConfiguracionTIPSA(QWidget* Padre, const PiezasTIPSA& Piezas = PiezasProgramaTIPSA());

// The window as the shipment window and the label window call it: always a send (the caller
// rule never asks TIPSA for a reprint).
using VentanaEtiquetaTIPSA =
    VentanaEtiquetaDe<TFormConfiguracionEnviosTIPSA, PiezasTIPSA, &PiezasProgramaTIPSA>;
template <>
void VentanaEtiquetaTIPSA::ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                              const QString& TipoEnvio);

// The window as the TIPSA modes call it.
class VentanaModosTIPSA : public VentanaTIPSA {
public:
    explicit VentanaModosTIPSA(const PiezasTIPSA& Piezas = PiezasProgramaTIPSA());
    ~VentanaModosTIPSA() override;
    void Mostrar() override;
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio) override;
    void ImprimirEtiqueta(const QString& CodAlbaran, bool CerrarAplicacion) override;
    void BorrarEnvio(const QString& CodAlbaran, bool CerrarAplicacion) override;
    TFormConfiguracionEnviosTIPSA& Ventana() { return *Ventana_; }

private:
    std::unique_ptr<TFormConfiguracionEnviosTIPSA> Ventana_;
};
