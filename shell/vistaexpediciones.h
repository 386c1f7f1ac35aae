#pragma once

// Item indexes of the shipment window's send-status radio group.
enum ModoExpediciones { ModoPendienteEnviar = 0, ModoConfirmadas = 1, ModoTodo = 2 };

// What the shipment list's handlers need from the window that shows the list. The window
// implements it; without one (routines run on their own) the handlers see no focused tick
// column, mode "Pendiente Enviar" and no total to keep.
class VistaExpediciones {
public:
    virtual ~VistaExpediciones() = default;
    // The item of the send-status radio group.
    virtual int ModoExpediciones() const = 0;
    // The grid's tick column has the focus (set by the tick delegate).
    virtual bool ColumnaSeleccionarEnfocada() const = 0;
    // The tick total follows tick changes.
    virtual bool SumarBultos() const = 0;
    // Marks or unmarks the current list row in the grid's multi-row selection.
    virtual void MarcarFilaExpedicion(bool Marcada) = 0;
    // The applied selection no longer matches the list.
    virtual void ActivarSeleccion() = 0;
};

// The label window while it is open: it owns the tracking barcode and remembers the agency the
// shipment had when it was loaded.
class VentanaEtiquetaTracking {
public:
    virtual ~VentanaEtiquetaTracking() = default;
    virtual int AgenciaAnterior() const = 0;
    // Draws the barcode of the shipment's tracking number again.
    virtual void RedibujarCodigoBarras() = 0;
};
