#pragma once

#include "shell/llamadamensajeria.h"

#include <QString>

#include <functional>

class QComboBox;
class QWidget;

// What the SEUR, Correos Express and MRW windows take alike from the courier contract shared by
// the four couriers and from the print service. The program's are the contract's own; tests put
// recorders in their place.
struct PiezasVentanaMensajeria {
    // Opens tAgenciasIntegracion on the company's row of the courier: edit, or append a new row.
    std::function<void()> AbrirFilaAjustes;
    // The company's label printer in the courier's INI file: made current when the window is
    // made (returns its index, -1 for the default printer), stored when it closes.
    std::function<int()> AplicarImpresoraEtiquetas;
    std::function<void(int Indice)> GuardarImpresoraEtiquetas;
    // Fills the printer list with the system's printers and selects that index.
    std::function<void(QComboBox& Lista, int Indice)> LlenarImpresoras;
    // Makes the printer at that index current (-1: the default one).
    std::function<void(int Indice)> EstablecerImpresora;
    // The waiting panel over the window, with its text and busy bar.
    std::function<void(QWidget& Ventana, const QString& Texto)> MostrarEspera;
    std::function<void(QWidget& Ventana)> OcultarEspera;
    // The courier's catalogue of the window's kind, new entries on that agency, modally.
    std::function<void(QWidget& Ventana, int IdAgencia)> AbrirServiciosAgencia;
    // The end of an entry point that finished normally (the program ends with CerrarAplicacion).
    std::function<void(bool CerrarAplicacion)> Finalizar;
};

// The program's pieces for the courier's window: its catalogue of kind `TipoCatalogo` ("P"
// products, "S" services); with `Encoger` the window shrinks to its waiting panel.
PiezasVentanaMensajeria PiezasProgramaVentana(Mensajeria mensajeria, const QString& TipoCatalogo,
                                              bool Encoger);
