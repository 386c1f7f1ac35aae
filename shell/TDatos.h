#pragma once

#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/TvdIBStoredProc.h"
#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/consultalista.h"
#include "shell/despachomodos.h"
#include "shell/vistaexpediciones.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The shared data module: the postal-code database with its own transaction, and the shared
// datasets of the host database.
class TDatos : public QObject {
    Q_OBJECT

public:
    explicit TDatos(QObject* parent = nullptr);
    ~TDatos() override;

    // Points every host-database component at that database and its shared transaction and
    // makes the counters' own transaction on it. The start-up does it with the main window's;
    // the openers bind to the main window when nothing was bound yet.
    void Enlazar(db::Database& BaseDatos, db::Transaction& Transaccion);

    // Openers: a database error goes to TratarErrorBD, any other failure shows its notice.
    void AbrirdsAgencias(int IdAgencia);
    void AbrirdsAlbaranesVenta_Aux();
    void AbrirExpedicionesQuery();
    void AbrirqFacturacion();
    void AbrirqEmpresa();
    void AbrirqUsuario();
    void AbrirdsFacturacionOtros();
    void AbrirdsZonasQuery();
    void AbrirdsAlbaranesVenta_AuxQuery();

    // Peticion 1 sets the counter to Numero, 2 advances it by one, 3 reads it. Each call runs
    // in the counters' own transaction and commits it, so the value stays whatever happens to
    // the shared transaction. Failures propagate.
    // Peticion 4 adds Numero in one generator step and returns the value after it, so a block
    // of numbers is never shared by two running copies.
    int ContadorSEUR(int Peticion, int Numero);
    int ContadorInternoSEUR(int Peticion, int Numero);

    // The origins of the zones window, numbered from 0.
    void CargarRxZonas();
    // The company's shipment ids for the label window, ascending.
    void CargarRxAV_AUX();
    // The checks and expected cost of a shipment without a delivery note.
    void BuscarPrecioTransporte();

    // The shipment's state at the courier for the label modes: tracking and changed flag of the
    // shipment that delivery note points to (empty when none).
    EstadoEtiqueta LeerEstadoEtiqueta(Mensajeria mensajeria, int IdAlbaranVenta);
    // The state of one shipment by its own id (return rows of the shipment window).
    EstadoEtiqueta LeerEstadoExpedicion(int IdAlbaranVenta_Aux);
    // The shipment of a delivery note (EsAlbaran) or a return; 0 when it has none.
    int ExpedicionDeDocumento(bool EsAlbaran, int IdDocumento);
    // The folder of the SEUR files in the company's SEUR settings (integration "01"): empty when
    // the row has none, nullopt without a row. Throws db::Error.
    std::optional<QString> RutaFicheroEnvioSEUR(int IdEmpresa);

    // Public state, cleared at creation
    bool CargandoRxZonas = false;
    bool CargandoRxEtiquetas = false;
    bool CargandoRXExpediciones = false;
    bool EjecutarChangeRxExpediciones = false;
    bool SeleccionarTodosExpediciones = false;
    bool IncidenciasExpediciones = false;
    QString IncidenciaGlobalExpediciones;
    QString CodigoZona;
    QString CodPostal;
    int IdAgencia = 0;
    QString ClaveIntegracionAgencias;
    QString TipoProductoServicio;
    int AgenciaTrasporteProductoServicio = 0;
    double TotalValorReembolso_SEUR = 0;
    double TotalValorSeguro_SEUR = 0;
    int Totalbultos = 0;
    double TotalKilos = 0;
    int TotalEnvios = 0;
    bool TarifaPorPalet = false;
    int TotalBultosExpedicion = 0;

    db::Database BaseDatosCodigosPostales;
    // read committed, record version, no wait; the postal-code database's default
    db::Transaction IBTransaccionCodigosPostales;

    // Editable datasets
    TvdIBDataSet tAlbaranesVenta_Aux;
    TvdIBDataSet tAgencias;
    TvdIBDataSet tAgenciasIntegracion;
    TvdIBDataSet tListados;

    // Read-only queries
    TvdIBQuery qExpediciones;
    TvdIBQuery qExpedicionesRMA;
    TvdIBQuery vdIBQuery1ExpedicionSEUR;
    TvdIBQuery qEtiquetaCorreosExpress;
    TvdIBQuery qEtiquetaMRW;
    TvdIBQuery qEtiquetasSEUR;
    TvdIBQuery qBuscarDatosAlbaran;
    TvdIBQuery qEmpresa;
    TvdIBQuery qUsuario;
    TvdIBQuery Consultas;

    // Stored procedures
    TvdIBStoredProc sCalculoGastosTransporte;
    TvdIBStoredProc sCalculoGastosTransporteRMACLI;
    TvdIBStoredProc sPesoAlbaran;
    TvdIBStoredProc sCalculoGastosTransporteNoAlbaran;
    TvdIBStoredProc sRepartirCostesPortesEnAlbaranes;
    TvdIBStoredProc sBuscarReembolso;

    // The counters' transaction (commit when it stops by itself); made by Enlazar.
    std::unique_ptr<db::Transaction> IBTransactionContadorSEUR;

    // Courier write-back: the statement each courier replaces with its UPDATE of the shipment,
    // binding to the main window first when nothing was bound yet.
    db::Statement& SentenciaUpdateAlbaranAux();

    // Memory tables
    TvdRxMemoryData RxZonas;
    TvdRxMemoryData RxAV_AUX;
    TvdRxMemoryData RxAVSeur_AUX;
    TvdRxMemoryData RxExpediciones;
    TvdRxMemoryData RxExpedicionesAgrupadas;
    TvdRxMemoryData RxExpedicionesAgrupadas_Aux;
    TvdRxMemoryData RxExpedicionesDesagrupadas;

    // Data sources
    data::DataSource dsAlbaranesVenta_Aux;
    data::DataSource dsAgencias;
    data::DataSource dsAgenciasIntegracion;
    data::DataSource dsListados;
    data::DataSource dsRxZonas;
    data::DataSource dsRxAV_AUX;
    data::DataSource dsRxAVSeur_AUX;
    data::DataSource dsRxExpediciones;
    data::DataSource dsRxExpediciones_Agrupadas;
    data::DataSource dsRxExpediciones_Agrupadas_Aux;
    data::DataSource dsRxExpediciones_Desagrupadas;

    // --- Zones and tariffs, agencies, carrier invoices, confirmation data, the courier
    // catalogue, the list queries and the courier send data
    TvdIBDataSet tZonas;
    TvdIBDataSet tDestinos;
    TvdIBDataSet tTarifasPrecios;
    TvdIBDataSet tReexpediciones;
    TvdIBDataSet tAgenciasTransporte;
    TvdIBDataSet tFacturacionOtros;
    TvdIBDataSet tExpedicionesOtros;
    TvdIBDataSet tAgenciasProductos;
    // List queries: one line of columns and joins, the WHERE line, the ORDER BY line.
    TConsultaLista qZonas;
    TConsultaLista qAlbaranesVenta_Aux;
    TConsultaLista qFacturacion;
    TvdIBQuery qEnvioAlbaranTIPSA;
    TvdIBQuery qEnvioRMATIPSA;
    TvdIBQuery qEnvioAlbaranNAlbaranTIPSA;
    // On the shared transaction; made by Enlazar. The couriers write the shipment update.
    std::unique_ptr<db::Statement> IBSQLActualizarTracking;
    std::unique_ptr<db::Statement> IBSQLUpdateAlbaranAux;
    data::DataSource dsZonas;
    data::DataSource dsZonasQuery;
    data::DataSource dsDestinos;
    data::DataSource dstTarifasPrecios;
    data::DataSource dsReexpediciones;
    data::DataSource dsAgenciasTransporte;
    data::DataSource dsAlbaranesVenta_AuxQuery;
    data::DataSource dsFacturacionOtros;
    data::DataSource dsExpedicionesOtros;
    data::DataSource dsAgenciasProductos;

    // The data preparation of the zones and label windows (their open routines call them).
    // Zones: the origins list on that agency and warehouse (appended when missing), then the
    // zones, re-dispatch bands, agency, destinations and weight bands of its current row.
    void PrepararMantenimientoZonas(int IdAgencia, int IdAlmacen);
    // Labels: the company's shipment ids, the row of that shipment (appended when missing)
    // current, and the shipment record opened on the current row.
    void PrepararMantenimientoEtiquetas(int IdExpedicion);

    // The running number of RxZonas: after a fill of n rows it stands at n.
    int NumeroRxZonas() const { return numeroRxZonas_; }

    // --- The shipment list, its documents, grouping and the freight cost
    // (shipments/TDatosExpediciones.cpp)

    // The documents of one shipment, and the two queries they come from (ParIdAlbaranAux).
    TvdRxMemoryData RxExpedionesAgrupacion;
    data::DataSource dsRxExpedionesAgrupacion;
    TvdIBQuery qAlbaranes_Expedicion;
    TvdIBQuery qRMA_Expedicion;
    TvdIBQuery IBSQLActualizarIncrementoPortesAlb;

    // The window showing the list, and the label window while it is open; may be null.
    VistaExpediciones* VentanaExpediciones = nullptr;
    VentanaEtiquetaTracking* VentanaEtiquetas = nullptr;
    // A shipment priced from its documents is being written back: its post keeps the host's
    // cost and does not price it again as a shipment without a document.
    bool CalculandoGastosTransporte = false;

    // Appends the open query's rows, from its current one, to RxExpediciones; closes it.
    void CargarRxExpediciones(TvdIBQuery& DSet);
    void RxExpedicionesAfterPost(data::DataSet& DataSet);
    void RxExpedicionesSeleccionarChange(data::Field& Sender);
    void RxExpedicionesAgrupadasNewRecord(data::DataSet& DataSet);
    void AbrirdsAlbaranes_Expedicion(int Id);
    void AbrirdsRMA_Expedicion(int Id);
    // The documents of the open query into RxExpedionesAgrupacion.
    void CargarRxExpedicionesAgrupadas(TvdIBQuery& DSet, int Es_RMA);
    QString BuscarCodigoCliente(int Id);
    double BuscarImporteReembolso(int Albaran);
    double BuscarPesoAlbaran(int Id);
    double BuscarPesoRMA(int Id);

    // What the grouping dialog records while grouping: note and target, return and target,
    // and the target of every shipment taken into a group.
    struct ParesAgrupacion {
        QStringList ListaAlb, ListaAlb_Aux, ListaRMA, ListaRMA_Aux;
        QHash<int, int> DestinoExpedicion;
    };
    // Grouping (the dialog's F10, F8/F9 and "Confirmar Agrupaciones").
    void Agrupar_Expediciones_Seleccionadas(ParesAgrupacion& Pares);
    void MarcarTodasAgrupadas(bool Marcar);
    void BorrarAlbAux(const QString& IdAlbAux);
    void Actualizar_Etiquetas_Agrupadas();
    void ConfirmarAgrupaciones(const ParesAgrupacion& Pares);
    // Ungrouping (its F10 and "Confirmar Cambios").
    void CargarRxExpedicionesDesagrupadas(TvdIBQuery& DSet, int Es_RMA);
    void Desagrupar_Expediciones_Seleccionadas();
    void Desagrupar_Albaran(const QString& IdAlb, const QString& IdRMA, const QString& BorrarTodo);
    void ConfirmarDesagrupacion();

    // Freight cost of a shipment from its document, of one without a document, and the
    // spread of a shipment's cost over its documents.
    void CalcularGastosTransporte(int IdAlmacen, int IdCliente, int IdAlbaran, int IdAlbaran_Aux,
                                  int palets, int Es_RMA, int Es_Cliente_Ocasional, double kilos);
    void CalcularGastosTransporteNoAlbaran(int IdAlmacen, int IdCliente, int IdAlbaranVenta_Aux,
                                           int IdAgencia, short Esproveedor, double kilos,
                                           double palets);
    void RepartirCostesPortesEnAlbaranes(int IdAlbaran_Aux);

    // --- The zones window's data rules (shipments/TDatosZonas.cpp)

    // The new-zone template: one value for each of CamposPlantillaZona(), RxZonas' fields ID to
    // CAMBIO_A_TONELADA_DESDE_KG. A new zone copies the first twelve from the selected origin;
    // the tonne threshold is written only by the agency choices (0 before the first).
    QVariantList PlantillaNuevaZona;
    static const QStringList& CamposPlantillaZona();
    // The agency and warehouse choices of the new-zone dialog and of the zones window.
    void PlantillaAgencia(const QVariant& Id, const QVariant& Nombre, const QVariant& Codigo,
                          const QVariant& Umbral);
    void PlantillaAlmacen(const QVariant& Id, const QVariant& Codigo, const QVariant& Nombre,
                          const QVariant& CPostal, const QVariant& Localidad,
                          const QVariant& Provincia);
    // The band kind the zones window shows (0 weight, 1 pallets, 2 tonnes).
    int TipoTarifaZona = 0;
    // The bands of zone `IdZonaDestino` become copies of every band of `IdZonaOrigen` (each
    // kind with its PALETS and FIJOPORTRAMO), read before the target's are deleted; the delete
    // and the inserts commit together in a transaction of their own, or nothing changes.
    // Failures propagate.
    void DuplicarTarifasZona(int IdZonaOrigen, int IdZonaDestino);
    // How many times the statistics of the tariff indexes were computed again after committed
    // destinations or bands (RefrescarEstadisticasTarifas), refused ones included.
    int RefrescosEstadisticasTarifas() const { return refrescosEstadisticasTarifas_; }

private:
    void PrepararExpediciones();
    void PrepararZonas();
    // Pricing finds destinations and bands through indexes whose statistics are what the engine
    // saw when they were last computed: after a commit that added or removed some, they are
    // computed again, once, on the program's connection; a refusal (the user's rights, another
    // clerk doing the same) is silent.
    void RefrescarEstadisticasTarifas();
    int refrescosEstadisticasTarifas_ = 0;
    bool borrandoOrigenZona_ = false;
    void EnlazarExpediciones(db::Database& BaseDatos, db::Transaction& Transaccion);
    void DesconfirmarExpedicion();
    int SiguienteTracking(int IdAgencia);

    int contador(const QString& Generador, int Peticion, int Numero);
    void enlazarConPrincipal();
    void abrir(data::SqlDataSet& ds, const QString& TextoError);
    // Runs an opener's work on the main window's connection: a database error goes to its
    // handler, another failure shows the opener's own notice.
    void abrirConAviso(const QString& TextoError, const std::function<void()>& Abrir);
    void alBorrarFilaMemoria(data::DataSet& memoria);
    void tAlbaranesVenta_AuxAfterPost();
    void crearComplementos();
    void enlazarComplementos(db::Database& BaseDatos, db::Transaction& Transaccion);

    db::Database* baseDatos_ = nullptr;
    db::Transaction* transaccion_ = nullptr;
    int numeroRxZonas_ = 0;
};

extern TDatos* Datos;
