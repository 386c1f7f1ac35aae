#pragma once

#include "shell/registromensajerias.h"

#include <QString>

#include <memory>

// A courier window as the label modes, the shipment window and the label window call it: the
// window made with the courier's pieces (the program's unless given), prepared and called
// through the window's own Preparar, GrabarEnvio and ReImprimirEtiqueta. A courier whose window
// names these steps otherwise specialises the members it needs.
template <typename TVentana, typename TPiezas, TPiezas& (*PiezasPrograma)()>
class VentanaEtiquetaDe : public VentanaEtiquetaMensajeria {
public:
    VentanaEtiquetaDe() : VentanaEtiquetaDe(PiezasPrograma()) {}
    explicit VentanaEtiquetaDe(const TPiezas& Piezas)
        : Ventana_(std::make_unique<TVentana>(nullptr, Piezas)) {}

    void Preparar() override { Ventana_->Preparar(); }
    void GrabarEnvio(int IdDocumento, bool CerrarAplicacion, const QString& TipoEnvio) override {
        Ventana_->GrabarEnvio(IdDocumento, CerrarAplicacion, TipoEnvio);
    }
    void ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                            const QString& TipoEnvio) override {
        Ventana_->ReImprimirEtiqueta(IdDocumento, CerrarAplicacion, TipoEnvio);
    }

    TVentana& Ventana() { return *Ventana_; }

private:
    std::unique_ptr<TVentana> Ventana_;
};

// Puts the adapter of that window in the couriers' window table.
template <typename TAdaptador>
void RegistrarVentanaEtiqueta(Mensajeria mensajeria) {
    CambiarVentanaMensajeria(mensajeria, [] {
        return std::unique_ptr<VentanaEtiquetaMensajeria>(std::make_unique<TAdaptador>());
    });
}
