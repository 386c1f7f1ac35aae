#pragma once

#include "components/contenedor/tvdformcontainer.h"
#include "platform/report/layout.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QStringList>

#include <functional>

struct DespachoModos;
class QBoxLayout;
class QMenu;
class QPushButton;
class TvdBoton;
namespace data {
class DataSet;
class DataSource;
class SqlDataSet;
}  // namespace data
namespace report {
struct Document;
}

// What a hosted window carries so the open and close routines can place it. Windows derive
// from QWidget and from this.
class VentanaAlojable {
public:
    virtual ~VentanaAlojable() = default;
    // Where the container shows the window.
    TFormContainerFormAlign AlineamientoFormulario = fcfaDefault;
    // Maintenance windows keep their own alignment when shown again after a close.
    virtual bool EsVentanaMantenimiento() const { return false; }
    // Asked before another window is shown over this one: a row typed and not yet posted is
    // saved or asked about here. False keeps the window where it is.
    virtual bool PuedeDejarse() { return true; }
};

// Whether the container's current window lets `Siguiente` be shown over it (see PuedeDejarse).
bool PuedeDejarseVentanaActiva(TvdFormContainer* Contenedor, const QWidget* Siguiente);

// The window's own alignment; fcfaDefault for a window that carries none.
TFormContainerFormAlign AlineamientoDe(const QWidget* Form);

// The single instance of each hosted window: cleared when its window is destroyed, so an open
// after CerrarFormularioAlojado creates a new one.
extern QPointer<QWidget> FormMantenimientoZonas;
extern QPointer<QWidget> FormMantenimientoEtiquetas;
extern QPointer<QWidget> FormExpediciones;
extern QPointer<QWidget> FormFacturacion;

// The container the routines use: the one set here (tests), else the main window's.
TvdFormContainer* ContenedorFormularios();
void EstablecerContenedorFormularios(TvdFormContainer* Contenedor);

using CrearVentana = std::function<QWidget*(TvdFormContainer& Contenedor)>;

// The one algorithm of the open routines. The hourglass shows until it returns, whatever
// happens. Nothing is done while `Instancia` is the container's current window. `Preparar`
// (may be empty) prepares the data: a database error ends the routine through TratarErrorBD, a
// silent abort is passed over, any other error shows a notice; the window shows in the last two
// cases. Then the window is created when the container does not host it (a failure goes to
// ErrorCrearFormulario and nothing shows), `Aplicar` (may be empty) gets it, and it is shown
// with its own alignment, the window before it kept. An empty `Crear` shows nothing: the data
// preparation alone runs.
void AbrirFormularioAlojado(QPointer<QWidget>& Instancia, const CrearVentana& Crear,
                            const std::function<void()>& Preparar,
                            const std::function<void(QWidget&)>& Aplicar = {});

// Destroys a hosted window and shows the one hosted before it. Errors show a notice captioned
// "Error en Ir atrás".
void CerrarFormularioAlojado(QWidget* Form);

// Where each window and its data preparation come from, filled in as they are built. The zone
// and label preparations start as the data module's (TDatos::PrepararMantenimientoZonas and
// PrepararMantenimientoEtiquetas). Empty entries: nothing is created, nothing is prepared.
struct FabricasVentanas {
    CrearVentana CrearMantenimientoZonas;
    CrearVentana CrearMantenimientoEtiquetas;
    CrearVentana CrearExpediciones;
    CrearVentana CrearFacturacion;
    std::function<void(int IdAgencia, int IdAlmacen)> PrepararMantenimientoZonas;
    std::function<void(int IdExpedicion)> PrepararMantenimientoEtiquetas;
    // Sets the shipments window's IdCliente, CodigoAgencia and VieneDesdeMenu.
    std::function<void(QWidget& Form, int IdCliente, const QString& CodigoAgencia,
                       bool VieneDesdeMenu)>
        AsignarExpediciones;
    // Hosts the template maintenance window (filled by output/); empty: nothing opens.
    std::function<void()> AbrirMantenimientoListados;
    // Shows prepared pages in the report preview, which lives on by itself (filled by output/);
    // empty: nothing shows.
    std::function<void(const report::Document& Paginas)> MostrarVistaPrevia;
    // Mode "SEUR": one shipment's thermal-printer label files (filled by couriers/seur).
    std::function<void(int IdAlbaranAux, double PesoTotalExpedicion)> ImprimirEtiquetasSEUR;
    // The SEUR barcode labels of those rows (TDatos::RxAVSeur_AUX), shown modally (filled by
    // output/); empty: nothing is printed.
    std::function<void(data::DataSet& Dset)> GenerarEtiquetasSeur;
    // The modal Excel export over a data source, its column sets named from `Prefijo` (filled
    // by output/); empty: nothing opens.
    std::function<void(data::DataSource* DSource, const QString& Prefijo)> ExportarExcel;
};
FabricasVentanas& Fabricas();

void AbrirMantenimientoZonas(int IdAgencia, int IdAlmacen);
void AbrirMantenimientoEtiquetas(int IdExpedicion);
void AbrirExpediciones(int IdCliente, const QString& CodigoAgencia, bool VieneDesdeMenu);
void AbrirFacturacion();

// Puts the three working-window open routines into the modes' dispatch table.
void ConectarVentanasDespacho(DespachoModos& Despacho);

// Pieces of the zone and label data preparation that need no particular dataset.
// The five lines that read an agency's and a warehouse's names (the ids are integers).
QStringList SentenciaAgenciaAlmacen(int IdAgencia, int IdAlmacen);
// With both ids non-zero: makes the zone-selection row of that agency and warehouse current,
// appending it from `Consultas` (closed afterwards in every case) when it is missing.
void SituarZonaAgenciaAlmacen(data::DataSet& RxZonas, data::SqlDataSet& Consultas, int IdAgencia,
                              int IdAlmacen);
// With a non-zero id: makes the label row of that shipment current, appending a row holding
// only the id when it is missing.
void SituarEtiqueta(data::DataSet& RxAV_AUX, int IdExpedicion);

// Pops `Menu` up where the mouse is.
void MostrarMenuEnRaton(QMenu* Menu);

// What a finished action did, for the clerk: the main window's status bar (nothing without one).
void InformarEnEstado(const QString& Texto);

// The title line of a working window, added to `Raiz`: the title in bold at 1.4 times the
// window's type, then the "Listado" and "Salir" buttons, in that tab order, and the help button
// ("?", the TvdBoton named vdBotonAyudaFicha that the main window's "Ayuda" clicks).
struct CabeceraVentana {
    QPushButton* Listado = nullptr;
    QPushButton* Salir = nullptr;
    TvdBoton* Ayuda = nullptr;
};
CabeceraVentana CrearCabeceraVentana(QWidget& Ventana, QBoxLayout& Raiz, const QString& Titulo);
