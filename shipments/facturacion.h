#pragma once

#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"
#include "platform/report/model.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TDatos;

// The items of the invoicing window's mode group.
enum ModoFacturacion {
    ModoFacturacionPendiente = 0,
    ModoFacturacionFacturado = 1,
    ModoFacturacionTodo = 2
};

// What the invoicing window's selection controls say.
struct CriteriosFacturacion {
    int Modo = ModoFacturacionPendiente;
    // " Seleccionar" with that agency; otherwise " Todas ".
    bool UnaAgencia = false;
    int IdAgencia = 0;
    // "Todas  " unticked: only shipments whose day lies in [Desde, Hasta].
    bool TodasFechas = true;
    QDate Desde;
    QDate Hasta;
};

// The invoicing query's lines for the criteria: its lines up to the WHERE line (the list
// queries' rule) and the mode's, the agency's and the order line after it.
QStringList ConstruirSQLFacturacion(const QStringList& Sql, const CriteriosFacturacion& C);

// The carrier invoicing list without its widgets: the two memory tables (the grid's and the
// report's), their loading, the footer sums over the ticked rows, the bulk ticks, the invoice
// confirmation and the listing report. The window drives it and shows its state.
class TListaFacturacion {
public:
    explicit TListaFacturacion(TDatos& Datos);
    ~TListaFacturacion();
    TListaFacturacion(const TListaFacturacion&) = delete;
    TListaFacturacion& operator=(const TListaFacturacion&) = delete;

    CriteriosFacturacion Criterios;
    TvdRxMemoryData RxFacturacion;
    TvdRxMemoryData RxFacturacionListado;
    data::DataSource dsRxFacturacion;
    data::DataSource dsRxFacturacionListado;

    // True while the list loads or the bulk ticks run: no footer pass meanwhile.
    bool cargando = false;
    // True when the last selection found no shipment (and before the first one).
    bool vacio = true;
    double SumaPrevisto = 0;
    double SumaFacturado = 0;
    double SumaPortesAlbaran = 0;
    // How many footer passes ran (the bulk ticks make one).
    int PasadasPie = 0;
    // The window writes the sums into its footer.
    std::function<void()> AlCalcularPie;

    // Empties both tables, writes and opens the query and loads it. No row: the warning, and
    // the list stays empty with vacio.
    void AplicarSeleccion();
    // Copies the open query's rows into both tables, the date range applied.
    void CargarFacturacion();
    // Posts a pending edit and sums Previsto, Facturado and PortesAlbaran of the ticked rows.
    void CalcularPie();
    // "Seleccionar Todos" (true) and "Eliminar Selección" (false): one footer pass at the end,
    // and the current shipment stays current.
    void MarcarTodos(bool Marcar);
    int Marcadas() const;

    // "&Confirmar factura" up to the dialog: the checks (false after their message) and the new
    // invoice row with its total, today's date and the agency, in insert on tFacturacionOtros.
    bool PrepararFactura(bool HayAgencia, int IdAgencia, const QDate& Hoy);
    // The dialog's "Aceptar": false while it must stay open (no date); after the question, the
    // invoice committed and the ticked shipments marked with it, committed after the last.
    bool AceptarFactura();
    // How many shipments the invoice of the last confirmation marked; -1 while none was
    // recorded since PrepararFactura.
    int ExpedicionesFacturadas = -1;
    // The end of the confirmation, whatever the dialog did: an unsaved invoice row goes.
    void TerminarFactura();

    // The listing over RxFacturacionListado (whose TextoPendiente reads "Pendiente de Facturar"
    // for a shipment without an invoice), sorted by agency and invoice; `Desde` and `Hasta`
    // are the period labels' texts.
    report::Report TQuickReportFacturacion(const QString& Desde, const QString& Hasta) const;
    // "Listado": the user and company read, the listing laid out and handed to the preview.
    void Listado(const QString& Desde, const QString& Hasta);

private:
    void definir(TvdRxMemoryData& Tabla, const QString& Nombre);

    TDatos& datos_;
    bool calculando_ = false;
};
