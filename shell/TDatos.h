#pragma once

#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/TvdIBStoredProc.h"
#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/despachomodos.h"

#include <QObject>
#include <QString>

#include <memory>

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

    // Courier products and services catalogue: the rows of key :PARCLAVE and kind :PARTIPO.
    // A post commits at once; a delete waits for the next commit of the shared transaction.
    TvdIBDataSet tAgenciasProductos;
    data::DataSource dsAgenciasProductos;

    // Courier write-back: the statement each courier replaces with its UPDATE of the shipment,
    // on the shared transaction; made by Enlazar.
    std::unique_ptr<db::Statement> IBSQLUpdateAlbaranAux;
    // It, binding to the main window first when nothing was bound yet.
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

    // The running number of RxZonas: after a fill of n rows it stands at n.
    int NumeroRxZonas() const { return numeroRxZonas_; }

private:
    int contador(const QString& Generador, int Peticion, int Numero);
    void enlazarConPrincipal();
    void abrir(data::SqlDataSet& ds, const QString& TextoError);
    void alBorrarFilaMemoria(data::DataSet& memoria);
    void tAlbaranesVenta_AuxAfterPost();

    db::Database* baseDatos_ = nullptr;
    db::Transaction* transaccion_ = nullptr;
    int numeroRxZonas_ = 0;
};

extern TDatos* Datos;
