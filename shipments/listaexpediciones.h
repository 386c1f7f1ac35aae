#pragma once

#include "shell/vistaexpediciones.h"
#include "shipments/seleccionexpediciones.h"

#include <functional>

class QVariant;
class TDatos;

// Packages as a whole number, the fraction dropped, as every count of the list takes them.
int BultosEnteros(double Bultos);
// A ticked row with at least one whole package: the rows the confirmation counts and the lists
// and manifests print and total.
bool FilaConBultos(const QVariant& Seleccionar, const QVariant& Bultos);

// The shipment window's list logic without its widgets: the selection it applies, whether the
// applied selection is stale, whether a list is loaded (vacio), the tick total and the bulk
// tick buttons. The window drives it, shows its state and tells it what the grid does; it is
// the list's view for the data module while it lives.
class TListaExpediciones : public VistaExpediciones {
public:
    explicit TListaExpediciones(TDatos& Datos);
    ~TListaExpediciones() override;
    TListaExpediciones(const TListaExpediciones&) = delete;
    TListaExpediciones& operator=(const TListaExpediciones&) = delete;

    CriteriosSeleccion Criterios;
    // 1 while no list has been loaded by the last apply, 0 after a load.
    int vacio = 1;
    bool SumarBultosActivo = false;
    // The grid's tick column has the focus (the tick delegate sets it).
    bool TickEnfocado = false;

    // The window's side: the grid's row marks, and a change of the selection state.
    std::function<void(bool Marcada)> AlMarcarFila;
    std::function<void()> AlCambiarSeleccion;

    // Stale: a selection control changed since the last apply.
    bool SeleccionPendiente() const { return pendiente_; }
    // "Confirmar expedición" may be pressed: the selection is applied, mode "Pendiente Enviar".
    bool ConfirmacionPosible() const {
        return !pendiente_ && Criterios.Modo == ModoPendienteEnviar;
    }

    // VistaExpediciones
    int ModoExpediciones() const override { return Criterios.Modo; }
    bool ColumnaSeleccionarEnfocada() const override { return TickEnfocado; }
    bool SumarBultos() const override { return SumarBultosActivo; }
    void MarcarFilaExpedicion(bool Marcada) override;
    void ActivarSeleccion() override;
    void DesactivarSeleccion();

    // Writes both selection statements, opens them and loads the list. With neither query
    // returning a row: the warning, and the list stays empty with vacio 1.
    void AplicarSeleccion();
    // "Seleccionar Todos" and "Eliminar Selección"; the second un-confirms in mode
    // "Expediciones Confirmadas", with one reason asked for all rows.
    void SeleccionarTodos();
    void EliminarSeleccion();
    // The grouping dialog's candidates: every row of the list, copied by field name.
    void PrepararAgrupacion();
    // The ungrouping dialog's candidates: the notes and then the returns of that shipment.
    void PrepararDesagrupacion(int IdExpedicion);
    // The ticked rows with packages (the count the confirmation dialog shows).
    int MarcadasConBultos() const;

private:
    TDatos& datos_;
    bool pendiente_ = false;
};
