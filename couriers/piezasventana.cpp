/*
 * Builds the set of callables a courier window works through, each a lambda forwarding to the
 * shared courier contract or the print service. The courier, catalogue kind and shrink flag are
 * captured by value, so the set stays usable after this call returns. Windows and printer lists
 * arrive with each call instead, so no piece holds a widget.
 */
#include "couriers/piezasventana.h"

#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/TPanelEspera.h"
#include "couriers/comunmensajeria.h"
#include "platform/print/printing.h"

#include <QComboBox>

PiezasVentanaMensajeria PiezasProgramaVentana(Mensajeria M, const QString& TipoCatalogo,
                                              bool Encoger) {
    PiezasVentanaMensajeria P;
    P.AbrirFilaAjustes = [M] { AbrirAgenciaIntegracion(M); };
    P.AplicarImpresoraEtiquetas = [M] { return AplicarImpresoraEtiquetas(M); };
    P.GuardarImpresoraEtiquetas = [M](int Indice) { GuardarIndiceImpresoraEtiquetas(M, Indice); };
    P.LlenarImpresoras = [](QComboBox& Lista, int Indice) { LlenarListaImpresoras(Lista, Indice); };
    P.EstablecerImpresora = [](int Indice) { print::setCurrentPrinterIndex(Indice); };
    // The panel is asked of PanelEsperaDe at each call, so showing and hiding share no stored
    // pointer.
    P.MostrarEspera = [Encoger](QWidget& Ventana, const QString& Texto) {
        PanelEsperaDe(Ventana, Encoger).Mostrar(Texto);
    };
    P.OcultarEspera = [Encoger](QWidget& Ventana) { PanelEsperaDe(Ventana, Encoger).Ocultar(); };
    P.AbrirServiciosAgencia = [M, TipoCatalogo](QWidget& Ventana, int IdAgencia) {
        AbrirServiciosAgencia(ClaveIntegracion(M), TipoCatalogo, IdAgencia, &Ventana);
    };
    P.Finalizar = [](bool CerrarAplicacion) { FinalizarLlamadaMensajeria(CerrarAplicacion); };
    return P;
}
