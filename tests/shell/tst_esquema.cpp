// The schema update: which versions run, what a fresh host database ends up with, the logs,
// one statement's run, a second start, and the update as the program runs it at start-up.
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/text/windows1252.h"
#include "shell/actualizacionesquema.h"
#include "support/esquema.h"
#include "support/programa.h"

#include <QDir>
#include <QtTest>

#include <memory>

using testsupport::EjecutarSql;
using testsupport::Filas;
using testsupport::Valor;

namespace {

// Everything the update adds to the fixture host database, as testsupport::Catalogo writes
// it: columns by table and position, then keys, indexes, triggers, generators, procedures
// and grants by name.
const char* const kCatalogoModulo[] = {
    "COLUMNA AGENCIASTRANSPORTE.SEGURO_MINIMO TVDIMPORTE",
    "COLUMNA AGENCIASTRANSPORTE.SEGURO_PORCENTAJEPORDEFECTO TVDPORCENTAJE",
    "COLUMNA AGENCIASTRANSPORTE.CAMBIO_A_TONELADA_DESDE_KG TVDCANTIDAD",
    "COLUMNA AGENCIASTRANSPORTE.PORCENTAJERECARGOFUEL TVDPORCENTAJE",
    "COLUMNA AGENCIASTRANSPORTE.TARIFA_PRECIO_POR_KILO TVDLOGICO",
    "COLUMNA ALBARANESVENTA.ALBARANVENTA_AUX TVDID",
    "COLUMNA ALBARANESVENTA.COSTE_PORTES TVDCANTIDAD",
    "COLUMNA ALBARANESVENTA.NUMERO_PALETS TVDCANTIDAD",
    "COLUMNA ALBARANESVENTA.NUMERO_BULTOS TVDCANTIDAD",
    "COLUMNA ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX TVDID NOT NULL",
    "COLUMNA ALBARANESVENTA_AUX.CLIENTE TVDID",
    "COLUMNA ALBARANESVENTA_AUX.PROVEEDOR TVDID",
    "COLUMNA ALBARANESVENTA_AUX.AGENCIATRANSPORTE TVDID",
    "COLUMNA ALBARANESVENTA_AUX.EMPRESA TVDID",
    "COLUMNA ALBARANESVENTA_AUX.ALMACEN TVDID",
    "COLUMNA ALBARANESVENTA_AUX.DIRECCIONENVIO TVDID",
    "COLUMNA ALBARANESVENTA_AUX.FECHA TVDFECHA",
    "COLUMNA ALBARANESVENTA_AUX.STATUSENVIO TVDLOGICO NOT NULL DEFAULT 0",
    "COLUMNA ALBARANESVENTA_AUX.FECHAENVIO TVDFECHA",
    "COLUMNA ALBARANESVENTA_AUX.CONDUCTOR TVDNOMBRE",
    "COLUMNA ALBARANESVENTA_AUX.MATRICULA TVDCODIGOPOSTAL",
    "COLUMNA ALBARANESVENTA_AUX.PREVISTO TVDIMPORTE",
    "COLUMNA ALBARANESVENTA_AUX.FACTURADO TVDIMPORTE",
    "COLUMNA ALBARANESVENTA_AUX.STATUSFACTURA TVDLOGICO NOT NULL DEFAULT 0",
    "COLUMNA ALBARANESVENTA_AUX.FACTURA TVDID",
    "COLUMNA ALBARANESVENTA_AUX.SERIEFACTURA TVDCODIGO4",
    "COLUMNA ALBARANESVENTA_AUX.NFACTURA TVDNIVELACCESO",
    "COLUMNA ALBARANESVENTA_AUX.TOTALFACTURA TVDIMPORTE",
    "COLUMNA ALBARANESVENTA_AUX.FECHAFACTURA TVDFECHA",
    "COLUMNA ALBARANESVENTA_AUX.PALETS TVDLOGICO NOT NULL",
    "COLUMNA ALBARANESVENTA_AUX.ES_RMA TVDLOGICO NOT NULL DEFAULT 0",
    "COLUMNA ALBARANESVENTA_AUX.ID_CABRMACLIENTE TVDID",
    "COLUMNA ALBARANESVENTA_AUX.ID_CLIENTEOCASIONAL TVDID",
    "COLUMNA ALBARANESVENTA_AUX.SERVICIO_CONTRATADO_SEUR TVDCODIGO4",
    "COLUMNA ALBARANESVENTA_AUX.ENTREGAR_SABADOS_SEUR TVDLOGICO",
    "COLUMNA ALBARANESVENTA_AUX.CLAVE_REEMBOLSO_SEUR TVDESTADO1",
    "COLUMNA ALBARANESVENTA_AUX.VALOR_REEMBOLSO_SEUR TVDIMPORTE",
    "COLUMNA ALBARANESVENTA_AUX.CLAVE_SEGURO_SEUR TVDESTADO1",
    "COLUMNA ALBARANESVENTA_AUX.VALOR_SEGURO_SEUR TVDIMPORTE",
    "COLUMNA ALBARANESVENTA_AUX.IMPORTE_FIJO_CONCERTADO TVDIMPORTE",
    "COLUMNA ALBARANESVENTA_AUX.UNA_CAJA_UN_PALET TVDLOGICO",
    "COLUMNA ALBARANESVENTA_AUX.CODIGOPRODUCTO_SEUR TVDCODIGO4",
    "COLUMNA ALBARANESVENTA_AUX.NOMBREPRODUCTO_SEUR TVDNOMBRE",
    "COLUMNA ALBARANESVENTA_AUX.PLATAFORMADESTINO_SEUR TVDLOCALIDAD",
    "COLUMNA ALBARANESVENTA_AUX.DESTINOINTERMEDIO TVDOBSERVACIONES",
    "COLUMNA ALBARANESVENTA_AUX.FECHATRANSPORTE TVDFECHA",
    "COLUMNA ALBARANESVENTA_AUX.TIPO_PALET TVDDESCRIPCION",
    "COLUMNA ALBARANESVENTA_AUX.NATURALEZA_MERCANCIA TVDOBSERVACIONES",
    "COLUMNA ALBARANESVENTA_AUX.VOLUMEN_MERCANCIA TVDCANTIDAD",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_NOMBRE TVDNOMBRECLIENTE",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_DIRECCION TVDDIRECCIONLARGA",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_POBLACION TVDLOCALIDAD",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_PROVINCIA TVDPROVINCIA",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_CPOSTAL TVDCODIGOPOSTAL",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_NIF TVDNIF",
    "COLUMNA ALBARANESVENTA_AUX.CONSIGNATARIO_RAZONSOCIAL TVDRAZONSOCIAL",
    "COLUMNA ALBARANESVENTA_AUX.IDVEHICULO_TRACTORA TVDID",
    "COLUMNA ALBARANESVENTA_AUX.IDCONDUCTOR TVDID",
    "COLUMNA ALBARANESVENTA_AUX.CODIGOCONDUCTOR TVDCODIGO4",
    "COLUMNA ALBARANESVENTA_AUX.NUMEROMATRICULA TVDTELEFONO",
    "COLUMNA ALBARANESVENTA_AUX.IDVEHICULO_REMOLQUE TVDID",
    "COLUMNA ALBARANESVENTA_AUX.MATRICULA_REMOLQUE TVDTELEFONO",
    "COLUMNA ALBARANESVENTA_AUX.MATRICULA_TRACTORA TVDTELEFONO",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_NOMBRE TVDNOMBRE",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_RAZONSOCIAL TVDRAZONSOCIAL",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_DIRECCION TVDDIRECCIONLARGA",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_LOCALIDAD TVDLOCALIDAD",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_CODIGOPOSTAL TVDCODIGOPOSTAL",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_PROVINCIA TVDPROVINCIA",
    "COLUMNA ALBARANESVENTA_AUX.TRANSPORTISTA_NIF TVDNIF",
    "COLUMNA ALBARANESVENTA_AUX.INCIDENCIAS_TRANSPORTE TVDOBSERVACIONES",
    "COLUMNA ALBARANESVENTA_AUX.ENVIOA TVDOBSERVACIONES",
    "COLUMNA CABECERARMACLIENTES.ID_DIRECCIONENVIO TVDID",
    "COLUMNA DESTINOS.IDDESTINOS TVDID NOT NULL",
    "COLUMNA DESTINOS.ZONA TVDID",
    "COLUMNA DESTINOS.CPOSTAL TVDCODIGOPOSTAL",
    "COLUMNA DESTINOS.LOCALIDAD TVDLOCALIDAD",
    "COLUMNA DESTINOS.PROVINCIA TVDPROVINCIA",
    "COLUMNA DESTINOS.REEXPEDICION TVDLOGICO",
    "COLUMNA DESTINOS.CODIGOPAIS TVDCODIGO2",
    "COLUMNA FACTURASTRANSPORTE.IDFACTURASTRANSPORTE TVDID NOT NULL",
    "COLUMNA FACTURASTRANSPORTE.SERIE TVDCODIGO4",
    "COLUMNA FACTURASTRANSPORTE.NUMERO TVDCONTADOR",
    "COLUMNA FACTURASTRANSPORTE.FECHA TVDFECHA",
    "COLUMNA FACTURASTRANSPORTE.TOTAL TVDCANTIDAD",
    "COLUMNA FACTURASTRANSPORTE.REFERENCIA TVDNOMBRE",
    "COLUMNA FACTURASTRANSPORTE.AGENCIA TVDID",
    "COLUMNA PEDIDOSVENTA.PALETS TVDLOGICO",
    "COLUMNA PEDIDOSVENTA.NUMERO_PALETS TVDCANTIDAD",
    "COLUMNA TARIFAS_AGENCIAS.PESO TVDCANTIDAD NOT NULL",
    "COLUMNA TARIFAS_AGENCIAS.PRECIO TVDIMPORTE NOT NULL",
    "COLUMNA TARIFAS_AGENCIAS.ZONA TVDID NOT NULL",
    "COLUMNA TARIFAS_AGENCIAS.DESTINO TVDID",
    "COLUMNA TARIFAS_AGENCIAS.IDTARIFAS_AGENCIAS TVDID NOT NULL",
    "COLUMNA TARIFAS_AGENCIAS.PALETS TVDTRIESTADO NOT NULL DEFAULT 0",
    "COLUMNA TARIFAS_AGENCIAS.FIJOPORTRAMO TVDIMPORTE",
    "COLUMNA TARIFAS_REEXPEDICION.PESO TVDCANTIDAD NOT NULL",
    "COLUMNA TARIFAS_REEXPEDICION.PRECIO TVDIMPORTE NOT NULL",
    "COLUMNA TARIFAS_REEXPEDICION.AGENCIA TVDID NOT NULL",
    "COLUMNA TARIFAS_REEXPEDICION.IDTARIFAS_REEXPEDICION TVDID NOT NULL",
    "COLUMNA TARIFAS_REEXPEDICION.PALETS TVDLOGICO NOT NULL DEFAULT 0",
    "COLUMNA TARIFAS_REEXPEDICION.FIJOPORTRAMO TVDIMPORTE",
    "COLUMNA TRANS_AGENCIASINTEGRACION.DECIMALES_PESO_SN TVDLOGICO NOT NULL DEFAULT 0",
    "COLUMNA TRANS_AGENCIASINTEGRACION.SEUR_FRANQUICIA TVDCONTADOR",
    "COLUMNA TRANS_AGENCIASINTEGRACION.SEUR_IMPRESORA_MARCA TVDDESCRIPCION",
    "COLUMNA TRANS_AGENCIASINTEGRACION.SEUR_IMPRESORA_MODELO TVDDESCRIPCION",
    "COLUMNA TRANS_AGENCIASINTEGRACION.SEUR_FORMATO_IMPRESION_ETIQUETA TVDCONCEPTO",
    "COLUMNA TRANS_AGENCIASINTEGRACION.SEUR_IMPRESION_WS TVDLOGICO NOT NULL DEFAULT 0",
    "COLUMNA TRANS_ENVIOSENCURSO.IDALBARANESVENTA_AUX TVDID NOT NULL",
    "COLUMNA TRANS_ENVIOSENCURSO.MENSAJERIA TVDNOMBRE NOT NULL",
    "COLUMNA TRANS_ENVIOSENCURSO.PUESTO TVDCONCEPTO",
    "COLUMNA TRANS_ENVIOSENCURSO.USUARIO TVDNOMBRE",
    "COLUMNA TRANS_ENVIOSENCURSO.INICIO TVDFECHA NOT NULL",
    "COLUMNA TRANS_ENVIOSENCURSO.NUMEROENVIO TVDCONCEPTO",
    "COLUMNA TRANS_ENVIOSENCURSO.NUMEROSOLICITUD TVDCONCEPTO",
    "COLUMNA ZONAS_AGENCIAS.IDZONAS TVDID NOT NULL",
    "COLUMNA ZONAS_AGENCIAS.AGENCIA TVDID NOT NULL",
    "COLUMNA ZONAS_AGENCIAS.NOMBREZONA TVDPROVINCIA",
    "COLUMNA ZONAS_AGENCIAS.CODIGOZONA TVDCODIGO4",
    "COLUMNA ZONAS_AGENCIAS.CPOSTAL TVDCODIGOPOSTAL NOT NULL",
    "COLUMNA ZONAS_AGENCIAS.LOCALIDAD TVDLOCALIDAD",
    "COLUMNA ZONAS_AGENCIAS.PROVINCIA TVDPROVINCIA",
    "COLUMNA ZONAS_AGENCIAS.PRECIOKG TVDCANTIDAD",
    "COLUMNA ZONAS_AGENCIAS.GRUPOEMPRESAS TVDID",
    "COLUMNA ZONAS_AGENCIAS.CAMBIO_A_TONELADA_DESDE_KG TVDCANTIDAD",
    "RESTRICCION FKALBARANESVENTA_AUX10 FOREIGN KEY ALBARANESVENTA_AUX (ID_CLIENTEOCASIONAL) "
    "-> AUXCLIENTES (IDAUXCLI) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX2 FOREIGN KEY ALBARANESVENTA_AUX (CLIENTE) "
    "-> CLIENTES (IDCLIENTES) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX3 FOREIGN KEY ALBARANESVENTA_AUX (PROVEEDOR) "
    "-> PROVEEDORES (IDPROVEEDORES) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX4 FOREIGN KEY ALBARANESVENTA_AUX (AGENCIATRANSPORTE) "
    "-> AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX5 FOREIGN KEY ALBARANESVENTA_AUX (ALMACEN) "
    "-> ALMACENES (IDALMACENES) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX6 FOREIGN KEY ALBARANESVENTA_AUX (EMPRESA) "
    "-> EMPRESAS (IDEMPRESAS) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX7 FOREIGN KEY ALBARANESVENTA_AUX (DIRECCIONENVIO) "
    "-> DIRECCIONESENVIO (IDDIRECCIONESENVIO) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX8 FOREIGN KEY ALBARANESVENTA_AUX (FACTURA) "
    "-> FACTURASTRANSPORTE (IDFACTURASTRANSPORTE) ON DELETE RESTRICT",
    "RESTRICCION FKALBARANESVENTA_AUX9 FOREIGN KEY ALBARANESVENTA_AUX (ID_CABRMACLIENTE) "
    "-> CABECERARMACLIENTES (IDCABRMA) ON DELETE CASCADE",
    "RESTRICCION FKDESTINOS1 FOREIGN KEY DESTINOS (ZONA) -> ZONAS_AGENCIAS (IDZONAS) "
    "ON DELETE CASCADE",
    "RESTRICCION FKFACTURAS FOREIGN KEY FACTURASTRANSPORTE (AGENCIA) "
    "-> AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE) ON DELETE RESTRICT",
    "RESTRICCION FKTARIFAS_AGENCIAS1 FOREIGN KEY TARIFAS_AGENCIAS (ZONA) "
    "-> ZONAS_AGENCIAS (IDZONAS) ON DELETE CASCADE",
    "RESTRICCION FKTARIFAS_AGENCIAS2 FOREIGN KEY TARIFAS_AGENCIAS (DESTINO) "
    "-> DESTINOS (IDDESTINOS) ON DELETE CASCADE",
    "RESTRICCION FKTARIFAS_REEXPEDICION1 FOREIGN KEY TARIFAS_REEXPEDICION (AGENCIA) "
    "-> AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE) ON DELETE CASCADE",
    "RESTRICCION FKZONAS_AGENCIAS1 FOREIGN KEY ZONAS_AGENCIAS (AGENCIA) "
    "-> AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE) ON DELETE CASCADE",
    "RESTRICCION PKALBARANESVENTA_AUX PRIMARY KEY ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX)",
    "RESTRICCION PKDESTINOS PRIMARY KEY DESTINOS (IDDESTINOS)",
    "RESTRICCION PKFACTURASTRANSPORTE PRIMARY KEY FACTURASTRANSPORTE (IDFACTURASTRANSPORTE)",
    "RESTRICCION PKTARIFAS_AGENCIAS PRIMARY KEY TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS)",
    "RESTRICCION PKTARIFAS_REEXPEDICION PRIMARY KEY TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION)",
    "RESTRICCION PKTRANS_ENVIOSENCURSO PRIMARY KEY TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX)",
    "RESTRICCION PKZONASAGENCIAS PRIMARY KEY ZONAS_AGENCIAS (IDZONAS)",
    "INDICE IDXALBARANESVENTA_AUX1 ALBARANESVENTA_AUX (AGENCIATRANSPORTE, STATUSENVIO, ALMACEN)",
    "INDICE IDXALBARANESVENTA_AUX2 ALBARANESVENTA_AUX (AGENCIATRANSPORTE, FECHAENVIO, ALMACEN)",
    "INDICE IDXALBARANESVENTA_AUX3 ALBARANESVENTA_AUX (AGENCIATRANSPORTE, FECHA)",
    "INDICE IDXALBARANESVENTA_DOC ALBARANESVENTA (EMPRESA, SERIEDOCUMENTO, NUMERO)",
    "INDICE IDXALBARANESVENTA_TTE ALBARANESVENTA (ALBARANVENTA_AUX)",
    "INDICE IDXCABECERARMACLIENTES_DOC CABECERARMACLIENTES (EMPRESA, SERIE, NUMERO)",
    "INDICE IDXDESTINOS_ZONA_CP DESTINOS (ZONA, CPOSTAL)",
    "INDICE IDXTARIFAS_AGENCIAS TARIFAS_AGENCIAS (ZONA, PESO)",
    "INDICE IDXTARIFAS_REEXPEDICION TARIFAS_REEXPEDICION (AGENCIA, PESO)",
    "DISPARADOR AGENCIASTRANSPORTE_AU0 AGENCIASTRANSPORTE AFTER UPDATE 0 ACTIVO",
    "DISPARADOR ALBARANESVENTA_CARRETERA ALBARANESVENTA_AUX BEFORE INSERT 2 ACTIVO",
    "DISPARADOR TRALBARANESVENTA4 ALBARANESVENTA AFTER INSERT 1 ACTIVO",
    "DISPARADOR TRALBARANESVENTA_AUX1 ALBARANESVENTA_AUX BEFORE INSERT 0 ACTIVO",
    "DISPARADOR TRALBARANESVENTA_AUX2 ALBARANESVENTA_AUX AFTER INSERT 5 ACTIVO",
    "DISPARADOR TRALBARANESVENTA_AUX3 ALBARANESVENTA_AUX AFTER UPDATE 5 ACTIVO",
    "DISPARADOR TRALBARANESVENTA_AUX_DESTINO ALBARANESVENTA_AUX BEFORE INSERT 3 ACTIVO",
    "DISPARADOR TRALBARANESVENTA_AUX_EDI ALBARANESVENTA_AUX BEFORE INSERT 5 ACTIVO",
    "DISPARADOR TRCABECERARMACLIENTES1 CABECERARMACLIENTES AFTER INSERT 1 ACTIVO",
    "DISPARADOR TRZONAS_AGENCIAS1 ZONAS_AGENCIAS BEFORE INSERT 0 ACTIVO",
    "DISPARADOR ZONAS_AGENCIAS_BI0 ZONAS_AGENCIAS BEFORE INSERT 0 ACTIVO",
    "GENERADOR GENIDALBARANESVENTA_AUX 0",
    "GENERADOR GENIDCONTADORINTERNOSEUR 0",
    "GENERADOR GENIDCONTADORSEUR 0",
    "GENERADOR GENIDDESTINOS 0",
    "GENERADOR GENIDFACTURASTRANSPORTE 0",
    "GENERADOR GENIDTARIFAS_AGENCIAS 0",
    "GENERADOR GENIDTARIFAS_REEXPEDICION 0",
    "GENERADOR GENIDZONAS_AGENCIAS 0",
    "PROCEDIMIENTO PRCALCULOTRANSPORTENOALBARAN (PARIDALMACEN INTEGER, PARIDCLIENTE INTEGER, "
    "PARIDALBARANVENTA_AUX INTEGER, PAREMPRESA INTEGER, PARESPROVEEDOR SMALLINT, "
    "PARAGENCIA INTEGER, PARKILOS DOUBLE PRECISION, PARPALETS INTEGER) "
    "RETURNS (PARGASTOSTRANSPORTE DOUBLE PRECISION, PARPRECIOTARIFA DOUBLE PRECISION, "
    "PARPRECIOREEXPEDICION DOUBLE PRECISION, PARPESOSALIDA DOUBLE PRECISION, "
    "PARAGENCIASALIDA INTEGER, PARCAMBIOAGENCIA SMALLINT, PARNOTRABAJA SMALLINT, "
    "PARNOMBREZONA VARCHAR(25), PARCPDESTINO VARCHAR(10), PARLOCALIDADDESTINO VARCHAR(35))",
    "PROCEDIMIENTO PRKGSUPERADOS (PARAGENCIA INTEGER, PARIDZONA INTEGER, "
    "PARKILOS DOUBLE PRECISION, PARREEXPEDICION SMALLINT, PARPALETS INTEGER) "
    "RETURNS (PARGASTOSTRANSPORTE2 DOUBLE PRECISION, PARNOTRABAJA2 SMALLINT)",
    "PROCEDIMIENTO PRPESOALBARAN_AUX_TTE (PARIDALBARANVENTA_AUX INTEGER, PAREMPRESA INTEGER) "
    "RETURNS (PARPESOALBARAN DOUBLE PRECISION)",
    "PROCEDIMIENTO PRPESOPEDIDO_AUX (PARIDPEDIDOVENTA INTEGER, PAREMPRESA INTEGER, "
    "SERVIDASN SMALLINT) RETURNS (PARPESOPEDIDO DOUBLE PRECISION)",
    "PROCEDIMIENTO PRPESOPRESUPUESTO_AUX (PARIDPRESUPUESTOVENTA INTEGER, PAREMPRESA INTEGER) "
    "RETURNS (PARPESOPRESUPUESTO DOUBLE PRECISION)",
    "PROCEDIMIENTO PRRMACLIENTEPESOALBARAN_AUX (PARIDRMACLIENTE INTEGER, PAREMPRESA INTEGER) "
    "RETURNS (PARPESORMACLIENTE DOUBLE PRECISION)",
    "PROCEDIMIENTO PRRMACLIENTEPESOALBARAN_AUX_TTE (PARIDALBARANVENTA_AUX INTEGER, "
    "PAREMPRESA INTEGER) RETURNS (PARPESORMACLIENTE DOUBLE PRECISION)",
    "PROCEDIMIENTO PRTARIFA (AUXAGENCIA INTEGER, AUXIDZONA INTEGER, "
    "AUXKILOS DOUBLE PRECISION, AUXREEXP SMALLINT, AUXPALETS INTEGER) "
    "RETURNS (AUXPRECIOTARIFA DOUBLE PRECISION, PARNOTRABAJA SMALLINT)",
    "PROCEDIMIENTO PRTARIFAREEXPEDICION (AUXAGENCIA INTEGER, AUXIDZONA INTEGER, "
    "AUXKILOS DOUBLE PRECISION, AUXPALETS INTEGER) RETURNS (AUXPRECIOREEXP DOUBLE PRECISION, "
    "PARNOTRABAJA SMALLINT)",
    "PROCEDIMIENTO PR_ASIGNAR_AVAUX_TO_AV ()",
    "PROCEDIMIENTO PR_ASIGNAR_DATOS_ETIQUETAS ()",
    "PROCEDIMIENTO PR_BORRAR_EXPEDICION_TTE (PARIDALBARANVENTA_AUX INTEGER)",
    "PROCEDIMIENTO PR_BUSCAR_REEMBOLSO_TTE (PARIDALBARAN INTEGER, PAREMPRESA INTEGER) "
    "RETURNS (PARIMPORTEREEMBOLSO DOUBLE PRECISION)",
    "PROCEDIMIENTO PR_DESAGRUPAR_ALBARAN_EXPEDIC (PARIDALBARAN INTEGER, PARIDRMA INTEGER, "
    "PARBORRAREXPEDICION INTEGER)",
    "PROCEDIMIENTO PR_REPARTIRCOSTESPORTES (PARIDALBARANVENTA_AUX INTEGER)",
    "PERMISO PUBLIC DIRSU DESTINOS WITH GRANT OPTION",
    "PERMISO PUBLIC DIRSU FACTURASTRANSPORTE WITH GRANT OPTION",
    "PERMISO PUBLIC X PRCALCULOTRANSPORTENOALBARAN WITH GRANT OPTION",
    "PERMISO PUBLIC X PRKGSUPERADOS WITH GRANT OPTION",
    "PERMISO PUBLIC X PRPESOALBARAN_AUX_TTE WITH GRANT OPTION",
    "PERMISO PUBLIC X PRPESOPEDIDO_AUX WITH GRANT OPTION",
    "PERMISO PUBLIC X PRPESOPRESUPUESTO_AUX WITH GRANT OPTION",
    "PERMISO PUBLIC X PRRMACLIENTEPESOALBARAN_AUX",
    "PERMISO PUBLIC X PRRMACLIENTEPESOALBARAN_AUX_TTE",
    "PERMISO PUBLIC X PRTARIFA WITH GRANT OPTION",
    "PERMISO PUBLIC X PRTARIFAREEXPEDICION WITH GRANT OPTION",
    "PERMISO PUBLIC X PR_ASIGNAR_DATOS_ETIQUETAS WITH GRANT OPTION",
    "PERMISO PUBLIC X PR_BORRAR_EXPEDICION_TTE WITH GRANT OPTION",
    "PERMISO PUBLIC X PR_BUSCAR_REEMBOLSO_TTE",
    "PERMISO PUBLIC X PR_DESAGRUPAR_ALBARAN_EXPEDIC WITH GRANT OPTION",
    "PERMISO PUBLIC X PR_REPARTIRCOSTESPORTES WITH GRANT OPTION",
    "PERMISO PUBLIC DIRSU TARIFAS_AGENCIAS WITH GRANT OPTION",
    "PERMISO PUBLIC DIRSU TARIFAS_REEXPEDICION WITH GRANT OPTION",
    "PERMISO PUBLIC DIRSU ZONAS_AGENCIAS WITH GRANT OPTION",
};

// Names of the update logs in a folder, sorted by name, so tests can compare the whole list. A
// folder without logs gives an empty list, and so does one that does not exist; comparing with
// QStringList() therefore proves that no log was written there.
QStringList registros(const QString& carpeta) {
    return QDir(carpeta).entryList({QStringLiteral("Actualizacion_*.log")}, QDir::Files,
                                   QDir::Name);
}

// Cuts a statement at its first CR LF, so long statements can be compared by their opening line. A
// text with no CR LF comes back whole. "ALTER TABLE X\r\n  ADD Y" gives "ALTER TABLE X".
QString primeraLinea(const QString& texto) {
    return texto.section(QStringLiteral("\r\n"), 0, 0);
}

// Reads the raw bytes, without QIODevice::Text, so CR LF pairs survive on every platform and can
// be counted. A file that cannot be opened gives an empty array, the same as an empty file, so
// callers must compare with content they know is not empty.
QByteArray leer(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Runs the update once on a shared host database and then checks what it left, before trying
// single cases on the same database. Qt Test runs the slots in the order declared here, and that
// order matters: the first group reads the database exactly as the first run left it, while later
// tests delete version rows, run a script again and set generators. A new test that writes to
// host_ belongs after the first group and should remove or roll back its own rows.
class TestEsquema : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name, once, before the other slots. The three snapshots below
    // are filled here and only read afterwards.
    void initTestCase();

    // From here to guionesSinSeparadorDentro the tests only read: the version rows, the catalogue,
    // the logs of the first run and the scripts themselves. They can change places among
    // themselves but not with the groups below.
    void correnLasNueveVersiones();
    void filasDeVersion();
    void catalogo();
    void posicionesDeColumnas();
    void comentarioDeDecimales();
    void registrosDeLaPrimeraVez();
    void guionesSinSeparadorDentro();

    // Qt Test pairs this slot with versionPendiente by the _data suffix, and runs that test once
    // for each row it adds.
    void versionPendiente_data();
    void versionPendiente();
    void sentenciaQueFalla();
    void avisosSonExito();
    void baseDeDatosInaccesible();
    void registroQueNoSePuedeEscribir();
    void registrosEnLaCarpetaDelPrograma();

    void segundoArranqueNoEjecutaNada();
    void elProgramaActualizaAlArrancar();

private:
    // Created in initTestCase and kept for the whole run. Its folder also receives the logs of the
    // first update. elProgramaActualizaAlArrancar does not use it and builds a database of its
    // own.
    std::unique_ptr<fixtures::HostDatabase> host_;
    // Catalogue of the host database before the update, the base for telling what was added and
    // what was lost.
    QStringList antes_;
    // Catalogue right after the first update. It is also the reference for the database that the
    // program itself updates, so it must not be taken again after later tests have changed
    // generators.
    QStringList despues_;
    // One entry for each version the first run applied, in the order they ran. Tests reach into it
    // by position: 0 is "Ruvalo 2009", 1 is "Ruvalo 2011" and 2 is "Ruvalo 2012.2". A version put
    // before these would shift the indexes used in registrosDeLaPrimeraVez.
    std::vector<TVersionAplicada> aplicadas_;
};

// The order is the point here: catalogue, update, catalogue. If an exception leaves this slot
// there are no snapshots to work from, so the tests below depend on all four steps having
// finished.
void TestEsquema::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>();
    antes_ = testsupport::Catalogo(host_->database());
    aplicadas_ = testsupport::ActualizarEsquema(host_->database(), host_->folder());
    despues_ = testsupport::Catalogo(host_->database());
}

// Compares the names as a list, so the order in which the versions ran is checked along with which
// ones ran. A new version needs its name here, its row in filasDeVersion, its objects in
// kCatalogoModulo and the totals in elProgramaActualizaAlArrancar raised by one.
void TestEsquema::correnLasNueveVersiones() {
    QStringList nombres;
    for (const TVersionAplicada& v : aplicadas_) nombres << v.Nombre;
    QCOMPARE(nombres,
             (QStringList{"Ruvalo 2009", "Ruvalo 2011", "Ruvalo 2012.2", "Ruvalo 2013.2",
                          "Ruvalo 2014.4", "Ruvalo 2017.4", "Ruvalo 2018.2", "Ruvalo 2019.4",
                          "Ruvalo 2021.5", "Ruvalo 2026.1", "Ruvalo 2026.2",
                          "Ruvalo 2026.3", "Ruvalo 2026.4", "Ruvalo 2026.5"}));
}

// Each row is read as one text with its fields joined by "|", and LASTUPDATE is reduced to whether
// it holds a value, since the moment of the run changes each time. The numbers are those of a
// first run: 90 from the first script, then 101 to 113 for the other thirteen. The test has to
// come before those that delete and reapply "Ruvalo 2021.5", because that row is then inserted
// anew.
void TestEsquema::filasDeVersion() {
    db::Transaction t(host_->database());
    const QStringList filas = Filas(t,
                                    "SELECT OBJID, VERSION, NAME, LASTUPDATE IS NOT NULL "
                                    "FROM BDKT ORDER BY OBJID");
    // The rows are already copied into the list, so the transaction can end before the comparison.
    // A failing QCOMPARE returns from the function at once and would skip a commit placed after
    // it.
    t.commit();
    // the first script gives its own OBJID; the host's trigger numbers the others
    QCOMPARE(filas, (QStringList{"1|1|KESTREL SQL 2021.1|true", "90|99620|Ruvalo 2009|true",
                                 "101|113114|Ruvalo 2011|true", "102|113114|Ruvalo 2012.2|true",
                                 "103|1275101|Ruvalo 2013.2|true", "104|14318|Ruvalo 2014.4|true",
                                 "105|17400|Ruvalo 2017.4|true", "106|18212|Ruvalo 2018.2|true",
                                 "107|19542|Ruvalo 2019.4|true", "108|21511|Ruvalo 2021.5|true",
                                 "109|26110|Ruvalo 2026.1|true", "110|26210|Ruvalo 2026.2|true",
                                 "111|26310|Ruvalo 2026.3|true",
                                 "112|26410|Ruvalo 2026.4|true",
                                 "113|26510|Ruvalo 2026.5|true"}));
}

// Takes the difference of the two snapshots both ways. An object that the update changed, rather
// than added, shows up twice: its old line in perdido and its new line in anadido. A host column
// that gained a default, for example, would fail the test on both lists.
void TestEsquema::catalogo() {
    QStringList anadido, perdido;
    // The generator GENIDBDKT is left out because a generator's line ends in its current value,
    // and that value moves as version rows are inserted. Without the exception its new line would
    // count as added and its old one as lost.
    for (const QString& linea : despues_)
        if (!antes_.contains(linea) && !linea.startsWith("GENERADOR GENIDBDKT ")) anadido << linea;
    // The same filter in the other direction, with the same generator left out, so that its old
    // value is not reported as a lost object.
    for (const QString& linea : antes_)
        if (!despues_.contains(linea) && !linea.startsWith("GENERADOR GENIDBDKT "))
            perdido << linea;
    QStringList esperado;
    for (const char* linea : kCatalogoModulo) esperado << QString::fromLatin1(linea);
    // The added lines keep the order of the second snapshot, so kCatalogoModulo has to follow the
    // order in which testsupport::Catalogo writes them. A correct line in the wrong place fails
    // here too.
    QCOMPARE(anadido, esperado);
    // the host's own objects stay as they were
    QCOMPARE(perdido, QStringList());
}

// Asks the system tables directly for the first seven columns of ALBARANESVENTA_AUX in position
// order. TRIM is needed because the engine stores object names in fixed-width fields padded with
// blanks, which would otherwise make each comparison fail.
void TestEsquema::posicionesDeColumnas() {
    db::Transaction t(host_->database());
    const QStringList columnas =
        Filas(t,
              "SELECT FIRST 7 TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
              "WHERE RDB$RELATION_NAME = 'ALBARANESVENTA_AUX' ORDER BY RDB$FIELD_POSITION");
    t.commit();
    QCOMPARE(columnas, (QStringList{"IDALBARANESVENTA_AUX", "ALBARANVENTA", "CLIENTE", "PROVEEDOR",
                                    "AGENCIATRANSPORTE", "BULTOS", "PESO"}));
}

// The description spans two lines, and the expected text has CR LF between them. It therefore
// checks that a line break inside a quoted text of a script reaches the database as CR LF, the
// line ending that the script divider produces.
void TestEsquema::comentarioDeDecimales() {
    db::Transaction t(host_->database());
    const QString comentario =
        Valor(t,
              "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
              "'TRANS_AGENCIASINTEGRACION' AND RDB$FIELD_NAME = 'DECIMALES_PESO_SN'")
            .toString();
    t.commit();
    QCOMPARE(comentario,
             QStringLiteral("En el fichero de envios a seur, segun la zona en la RL 8 puede ir sin "
                            "decimales,\r\nredondeando el peso, o con 2 decimales obligatorios."));
}

// Follows the failed statements of the first run from the result in memory to the bytes on disk.
// Failing statements are expected here: the 2011 script repeats some of its own changes, and the
// update records each failure and carries on with the next statement.
void TestEsquema::registrosDeLaPrimeraVez() {
    // Only the two versions with failed statements leave a log. The file name takes the version
    // name with the blank turned into an underscore and the part from the dot on dropped: "Ruvalo
    // 2012.2" gives "Actualizacion_Ruvalo_2012.log".
    QCOMPARE(registros(host_->folder()),
             (QStringList{"Actualizacion_Ruvalo_2011.log", "Actualizacion_Ruvalo_2012.log"}));

    // the repeats of the 2011 script, in their order, and nothing else
    QStringList fallidas;
    // First lines are enough to identify the statements. The procedure in the list is cut after
    // "PARIDRMA INTEGER," because its parameters go on in the next line, and the two ADD
    // CONSTRAINT entries lose their key definitions the same way.
    for (const QString& s : aplicadas_[1].SentenciasFallidas) fallidas << primeraLinea(s);
    QCOMPARE(fallidas,
             (QStringList{
                 "ALTER TABLE ALBARANESVENTA_AUX ADD ES_RMA TVDLOGICO DEFAULT 0 NOT NULL",
                 "ALTER TABLE ALBARANESVENTA_AUX ADD ID_CABRMACLIENTE TVDID",
                 "CREATE OR ALTER PROCEDURE PR_DESAGRUPAR_ALBARAN_EXPEDIC (PARIDALBARAN INTEGER, "
                 "PARIDRMA INTEGER,",
                 "ALTER TABLE ALBARANESVENTA_AUX ADD ES_RMA TVDLOGICO",
                 "ALTER TABLE ALBARANESVENTA_AUX ADD CONSTRAINT FKALBARANESVENTA_AUX9",
                 "ALTER TABLE ALBARANESVENTA_AUX ADD CONSTRAINT FKALBARANESVENTA_AUX10",
                 "ALTER TABLE ZONAS_AGENCIAS ADD CAMBIO_A_TONELADA_DESDE_KG TVDCANTIDAD",
                 "ALTER TABLE AGENCIASTRANSPORTE ADD CAMBIO_A_TONELADA_DESDE_KG TVDCANTIDAD",
                 "ALTER TABLE AGENCIASTRANSPORTE ADD PORCENTAJERECARGOFUEL TVDPORCENTAJE"}));
    QCOMPARE(aplicadas_[2].SentenciasFallidas,
             QStringList{"ALTER TABLE ALBARANESVENTA_AUX ADD CODIGOPRODUCTO_SEUR TVDCODIGO4"});
    // The remaining versions must have run without a single error. This agrees with the two log
    // files above: no errors, no log.
    for (size_t i = 0; i < aplicadas_.size(); ++i)
        if (i != 1 && i != 2)
            QVERIFY2(aplicadas_[i].Errores.isEmpty(), qPrintable(aplicadas_[i].Nombre));

    // a log is its entries, each the engine's message, CR LF, the whole statement and CR LF
    const QByteArray bytes = leer(QDir(host_->folder()).filePath("Actualizacion_Ruvalo_2011.log"));
    // Builds the expected file from the errors held in memory, so the log has to match them byte
    // for byte, in the same order and with nothing before, between or after.
    QByteArray esperado;
    for (qsizetype i = 0; i < aplicadas_[1].Errores.size(); ++i) {
        // Errores and SentenciasFallidas run in parallel: the entry at one index belongs to the
        // same statement in both. The two checks below fix the shape of an error, which ends with
        // the whole statement and has the engine's message in front of it.
        const QString& error = aplicadas_[1].Errores[i];
        const QString& sentencia = aplicadas_[1].SentenciasFallidas[i];
        QVERIFY(error.endsWith("\r\n" + sentencia));
        QVERIFY2(!error.startsWith(sentencia), qPrintable(error));
        // The log is written in Windows-1252, so the text is encoded the same way before it is
        // compared with the raw bytes. The closing CR LF belongs to the log entry and is not part
        // of the error text.
        esperado += *text::toWindows1252(error) + "\r\n";
    }
    QCOMPARE(bytes, esperado);
    // No blank lines: the engine's message must come without a line ending of its own, and a
    // statement must not end in one. Either would put two CR LF in a row.
    QVERIFY(!bytes.contains("\r\n\r\n"));
    // As many LF as CR LF means that no line ends in a bare LF, including the lines inside
    // statements.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.startsWith("unsuccessful metadata update\r\n"));
    // the statement appears once per entry: the message does not repeat it
    QCOMPARE(bytes.count("ADD PORCENTAJERECARGOFUEL"), 1);
}

// Checks the scripts as they are, without a database. Each must end by inserting its own row in
// BDKT. That row is what marks the version as applied, so with the insert in last place a run cut
// short leaves no row, and the version is still pending at the next start.
void TestEsquema::guionesSinSeparadorDentro() {
    // every piece is one statement: a separator left inside one would split it
    for (const TVersionEsquema& version : TActualizacionEsquema::Versiones()) {
        const QStringList sentencias = TActualizacionEsquema::Sentencias(version);
        QVERIFY2(!sentencias.isEmpty(), qPrintable(version.Nombre));
        // Keep this insert last when adding statements to a script. Placed earlier, it would mark
        // the version as applied before the rest of its statements had run.
        QVERIFY(sentencias.last().startsWith("INSERT INTO BDKT"));
        // The name is looked for inside double quotes, which dialect 1 accepts around a text
        // value. It must be the exact name of the version, since that name is what later decides
        // whether the version is pending.
        QVERIFY(sentencias.last().contains('"' + version.Nombre + '"'));
        for (const QString& s : sentencias) {
            // No separator may be left inside a piece, no piece may open with a comment line, and
            // each line break must be CR LF. The small script below shows the divider doing all
            // three.
            QVERIFY2(!s.contains("@@"), qPrintable(s));
            QVERIFY2(!s.startsWith("--"), qPrintable(s));
            QCOMPARE(s.count('\n'), s.count("\r\n"));
        }
    }
    // Traced through: the first piece holds only a comment and is dropped. "SELECT 1\nFROM X" is
    // kept with its line break turned into CR LF. The separator with blanks around it still counts
    // as one, and the empty piece after it is dropped. In the last piece the leading "-- otra"
    // goes, but "-- dentro" stays because it comes after the statement has begun, and the final
    // line break is removed.
    QCOMPARE(TActualizacionEsquema::DividirGuion("-- nota\n@@\nSELECT 1\nFROM X\n  @@  \n\n@@\n"
                                                 "-- otra\nSELECT 2\n-- dentro\n"),
             (QStringList{"SELECT 1\r\nFROM X", "SELECT 2\r\n-- dentro"}));
}

// Each case gives the OBJID values of the rows that carry the version's name, and whether the
// version should still be pending. The rule they draw out: a version counts as applied once at
// least one of its rows has an OBJID that is neither null nor 0.
void TestEsquema::versionPendiente_data() {
    QTest::addColumn<QStringList>("objids");
    QTest::addColumn<bool>("pendiente");

    QTest::newRow("no row") << QStringList() << true;
    QTest::newRow("OBJID 0") << QStringList{"0"} << true;
    QTest::newRow("OBJID null") << QStringList{"NULL"} << true;
    QTest::newRow("an applied row") << QStringList{"150"} << false;
    // This case and the next one hold a 0 beside a real number, in both orders. A check that
    // looked only at the first row it met would get one of them wrong.
    QTest::newRow("a rerun's row beside the old 0") << QStringList{"0", "151"} << false;
    QTest::newRow("the old 0 after the new row") << QStringList{"152", "0"} << false;
}

// Works with a name that no script uses, "Ruvalo 2099", so the rows put in cannot be confused with
// real ones. They are never committed, and each data row starts from the same table.
void TestEsquema::versionPendiente() {
    QFETCH(QStringList, objids);
    QFETCH(bool, pendiente);

    db::Transaction t(host_->database(), db::TransactionOptions::sharedHost());
    for (const QString& objid : objids) {
        // the host's trigger numbers a row inserted without one, so a null is written after
        EjecutarSql(t, QStringLiteral("INSERT INTO BDKT (OBJID, VERSION, NAME) VALUES (%1, 1, "
                                      "'Ruvalo 2099')")
                           .arg(objid == "NULL" ? "-1" : objid));
        // Touches only the row just inserted as -1. For the other values it matches nothing, so it
        // can run after each insert without a condition.
        EjecutarSql(t, "UPDATE BDKT SET OBJID = NULL WHERE OBJID = -1");
    }
    // Built on the same transaction as the inserts. That is why it sees the rows although they are
    // not committed.
    TActualizacionEsquema actualizacion(host_->database(), t);
    const bool resultado = actualizacion.VersionPendiente("Ruvalo 2099");
    QVERIFY(!actualizacion.VersionPendiente("Ruvalo 2011"));
    // the update's one look at the table agrees
    const QStringList aplicadas = actualizacion.VersionesAplicadas();
    // The answers are in local variables by now, so the rows can be undone before the comparisons,
    // which return from the function when they fail.
    t.rollback();
    QCOMPARE(resultado, pendiente);
    // VersionesAplicadas and VersionPendiente must give opposite answers for the same name: a row
    // with OBJID 0 or null is missing from the first and pending for the second.
    QCOMPARE(aplicadas.contains(QStringLiteral("Ruvalo 2099")), !pendiente);
    QVERIFY(aplicadas.contains(QStringLiteral("Ruvalo 2011")));
}

// A statement that fails rolls back the whole transaction, not just itself, and one that succeeds
// is committed on its own. Either way the transaction is closed when the call returns, so a caller
// must not leave work of its own open in it.
void TestEsquema::sentenciaQueFalla() {
    db::Transaction t(host_->database(), db::TransactionOptions::sharedHost());
    TActualizacionEsquema actualizacion(host_->database(), t);
    // work left in the transaction goes with the failed statement
    EjecutarSql(t, "INSERT INTO BDKT (VERSION, NAME) VALUES (1, 'a medias')");
    // PESO is already a column of this table, which makes the statement fail. It is split over two
    // lines so that the check on the end of the error also shows that the inner CR LF is kept.
    const QString sentencia = "ALTER TABLE ALBARANESVENTA_AUX\r\n  ADD PESO TVDCANTIDAD";
    QString error;
    actualizacion.EjecutarSentenciaActualizacion(sentencia, error);
    QVERIFY(!t.active());
    QVERIFY2(error.endsWith("\r\n" + sentencia), qPrintable(error));
    QVERIFY2(error.startsWith("unsuccessful metadata update"), qPrintable(error));
    QVERIFY(error.contains("PESO"));

    // the next statement runs, and is committed
    actualizacion.EjecutarSentenciaActualizacion(
        "INSERT INTO BDKT (VERSION, NAME, LASTUPDATE) VALUES (2, \"siguiente\", \"NOW\")", error);
    // The variable still held the previous message, so an empty text here shows that a success
    // clears it.
    QCOMPARE(error, QString());
    QVERIFY(!t.active());
    // Read through a second transaction, so the row can only be seen if it was really committed.
    // The row "a medias" must be missing, since it was undone together with the failed statement.
    db::Transaction otra(host_->database());
    QCOMPARE(Filas(otra, "SELECT VERSION, NAME FROM BDKT WHERE NAME IN ('a medias', 'siguiente')"),
             QStringList{"2|siguiente"});
    // The row was committed, so it has to be deleted by hand to leave the shared table with only
    // its version rows.
    EjecutarSql(otra, "DELETE FROM BDKT WHERE NAME = 'siguiente'");
    otra.commit();
}

// A statement that the engine accepts with a warning must count as done, with no error text, or it
// would be logged as a failure.
void TestEsquema::avisosSonExito() {
    db::Transaction t(host_->database(), db::TransactionOptions::sharedHost());
    TActualizacionEsquema actualizacion(host_->database(), t);
    // Starts with some text so that the empty result proves the call wrote to it. With an empty
    // variable the check would pass even if the call left it alone.
    QString error = "sin tocar";
    // dialect 1 answers DATE with warning 301 only; PSQL bodies go as they are
    actualizacion.EjecutarSentenciaActualizacion("CREATE TABLE PRUEBA_AVISO (D DATE)", error);
    QCOMPARE(error, QString());
    // The block reads the table created by the call before, which works because each successful
    // statement is committed at once. Its ":X" and inner semicolons must reach the engine
    // untouched; taken for a parameter or for the end of a statement, they would break the block.
    actualizacion.EjecutarSentenciaActualizacion(
        "EXECUTE BLOCK AS DECLARE VARIABLE X INTEGER; BEGIN SELECT COUNT(*) FROM PRUEBA_AVISO "
        "INTO :X; END",
        error);
    QCOMPARE(error, QString());
    actualizacion.EjecutarSentenciaActualizacion("DROP TABLE PRUEBA_AVISO", error);
    QCOMPARE(error, QString());
}

// A database that cannot be opened must throw from both entry points. If the question about a
// pending version simply returned true or false, the caller would take a failed connection for an
// answer about the schema.
void TestEsquema::baseDeDatosInaccesible() {
    QTemporaryDir carpeta;
    db::Database baseDatos;
    db::Transaction t(baseDatos, db::TransactionOptions::sharedHost());
    TActualizacionEsquema actualizacion(baseDatos, t);
    actualizacion.EstablecerConexion(carpeta.filePath("NOEXISTE.FDB"), "SYSDBA", "");
    // Set before the calls below, so that a log written in spite of the failure would turn up in
    // the folder checked at the end.
    actualizacion.EstablecerCarpetaRegistros(carpeta.path());
    QVERIFY_THROWS_EXCEPTION(db::Error, actualizacion.VersionPendiente("Ruvalo 2009"));
    QVERIFY_THROWS_EXCEPTION(db::Error, actualizacion.EsquemaActualizacion());
    QCOMPARE(registros(carpeta.path()), QStringList());
}

void TestEsquema::registroQueNoSePuedeEscribir() {
    // a log that cannot be written is skipped; the update goes on
    db::Transaction t(host_->database(), db::TransactionOptions::sharedHost());
    // Without its row the version is pending again, but the objects it created are still there.
    // This makes the update run one known script over a schema that already has them.
    EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2021.5'");
    t.commit();
    TActualizacionEsquema actualizacion(host_->database(), t);
    actualizacion.EstablecerCarpetaRegistros(host_->folder() + "/no-existe");
    const auto aplicadas = actualizacion.EsquemaActualizacion();
    // Just the version whose row was deleted runs. The others still have theirs.
    QCOMPARE(aplicadas.size(), size_t(1));
    // The same script ran without errors the first time, as registrosDeLaPrimeraVez checks. Run
    // over the finished schema, five of its statements fail.
    QCOMPARE(aplicadas[0].Errores.size(), 5);
    // Failed statements do not keep a version pending: the script went on to its last statement
    // and inserted the row again. Otherwise it would be repeated at each start.
    QVERIFY(!actualizacion.VersionPendiente("Ruvalo 2021.5"));
    // The missing folder must not be created just to hold the log.
    QVERIFY(!QFileInfo::exists(host_->folder() + "/no-existe"));
}

void TestEsquema::registrosEnLaCarpetaDelPrograma() {
    // with no folder given the logs go beside the program, never into the working folder
    QTemporaryDir programa;
    QTemporaryDir trabajo;
    // The working folder and RUVALO_DIR belong to the whole process, so both are put back before
    // the first comparison. A comparison that failed earlier would leave the remaining tests with
    // the wrong folder, and one that is deleted when trabajo goes out of scope.
    const QString anterior = QDir::currentPath();
    qputenv("RUVALO_DIR", QFile::encodeName(programa.path()));
    QDir::setCurrent(trabajo.path());
    db::Transaction t(host_->database(), db::TransactionOptions::sharedHost());
    EjecutarSql(t, "DELETE FROM BDKT WHERE NAME = 'Ruvalo 2021.5'");
    t.commit();
    TActualizacionEsquema actualizacion(host_->database(), t);
    const auto aplicadas = actualizacion.EsquemaActualizacion();
    QDir::setCurrent(anterior);
    qunsetenv("RUVALO_DIR");
    QCOMPARE(aplicadas.size(), size_t(1));
    // Running "Ruvalo 2021.5" again is known to produce errors, so a log must exist somewhere.
    // Finding it here, and nothing in the working folder, shows which of the two was used.
    QCOMPARE(registros(programa.path()), QStringList{"Actualizacion_Ruvalo_2021.log"});
    QCOMPARE(registros(trabajo.path()), QStringList());
}

// With all versions applied, the update must leave the database alone. The generators are set to
// 1000 as a mark: a script that ran again and reset them would show, and in real use would hand
// out numbers already taken.
void TestEsquema::segundoArranqueNoEjecutaNada() {
    db::Transaction t(host_->database());
    EjecutarSql(t, "SET GENERATOR GENIDALBARANESVENTA_AUX TO 1000");
    EjecutarSql(t, "SET GENERATOR GENIDCONTADORSEUR TO 1000");
    // Counted rather than written as a constant, since the tests before this one have deleted and
    // reinserted version rows.
    const QVariant filas = Valor(t, "SELECT COUNT(*) FROM BDKT");
    t.commit();

    QTemporaryDir carpeta;
    QCOMPARE(testsupport::ActualizarEsquema(host_->database(), carpeta.path()).size(), size_t(0));

    // GEN_ID with an increment of 0 reads the generator without moving it.
    QCOMPARE(Valor(t, "SELECT GEN_ID(GENIDALBARANESVENTA_AUX, 0) FROM RDB$DATABASE").toInt(), 1000);
    QCOMPARE(Valor(t, "SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt(), 1000);
    QCOMPARE(Valor(t, "SELECT COUNT(*) FROM BDKT"), filas);
    t.commit();
    QCOMPARE(registros(carpeta.path()), QStringList());
}

// Goes through the program itself instead of calling the update class, on a fresh database of its
// own. The test's connection is detached while the program runs and attached again before anything
// is read.
void TestEsquema::elProgramaActualizaAlArrancar() {
    fixtures::HostDatabaseOptions opciones;
    opciones.withPostalCodes = true;
    fixtures::HostDatabase host(opciones);
    host.detach();
    // The arguments go by position, and the third is the path of the test's database. The same
    // list serves for both starts, so the only difference between them is the state of the
    // database.
    const QStringList argumentos{"1", "1",           host.path(), "1", "SYSDBA", "",
                                 "0", "Desconocido", "0",         "0", "0",      "ALM"};
    auto e = testsupport::EjecutarRuvalo(argumentos);
    QVERIFY(e.terminoNormalmente);
    // The update has to pass without the program reporting any MENSAJE or ESTADO line. On failure
    // the complete output is printed to show what it said.
    QVERIFY2(e.con("MENSAJE").isEmpty(), qPrintable(e.lineas.join('\n')));
    QVERIFY2(e.con("ESTADO").isEmpty(), qPrintable(e.lineas.join('\n')));

    host.reattach();
    db::Transaction t(host.database());
    // OBJID <> 0 also leaves out rows with a null, because that comparison is not true for them,
    // so only versions that count as applied are listed. The LIKE leaves out the host's own row.
    const QStringList versiones =
        Filas(t, "SELECT NAME FROM BDKT WHERE OBJID <> 0 AND NAME LIKE 'Ruvalo%' ORDER BY OBJID");
    t.commit();
    QCOMPARE(versiones.size(), 14);
    // Compares the complete catalogue, this time with no line left out. The program must give the
    // same schema, and the same generator values, as the update called directly from initTestCase.
    QCOMPARE(testsupport::Catalogo(host.database()), despues_);

    // the next start runs nothing
    host.detach();
    e = testsupport::EjecutarRuvalo(argumentos);
    QVERIFY(e.terminoNormalmente);
    host.reattach();
    // The fourteen versions plus the host's own row. A second start that ran a script again would
    // have inserted at least one more.
    QCOMPARE(Valor(t, "SELECT COUNT(*) FROM BDKT").toInt(), 15);
    t.commit();
}

// Gives the test a main without a graphical interface, so it can run where there is no display.
// The .moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestEsquema)
#include "tst_esquema.moc"
