/*
 * Holds the datasets, stored procedures and memory tables the shipping windows work on, and gives
 * them their statements, commit rules and record hooks. The constructor sets these up without the
 * main connection; Enlazar hands that over later, often through enlazarConPrincipal on first use.
 * Openings go through abrirConAviso, which sorts database errors, aborts and other failures. The
 * Cargar methods fill memory tables from queries, with flags that keep the tables' hooks quiet
 * meanwhile. Posting a shipment updates its row in the label list and then prices it when it has
 * no delivery note.
 */
#include "shell/TDatos.h"

#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinasventanas.h"

#include <QScopeGuard>
#include <QStringList>

// Set by the last statement of the constructor and cleared by the destructor, so it is null while
// the object is being built and after it is gone.
TDatos* Datos = nullptr;

namespace {

// The shipment's own columns, as the shipment dataset reads them.
const QStringList kColumnasExpedicion = {
    "IDALBARANESVENTA_AUX", "AGENCIATRANSPORTE", "ALBARANVENTA", "ALMACEN", "FECHA", "CLIENTE",
    "PROVEEDOR", "ID_CABRMACLIENTE", "ID_CLIENTEOCASIONAL", "BULTOS", "PESO", "TRACKLING",
    "IMAGENTRACKLING", "NOTASTRASANPORTE", "NOTAS", "FECHAENVIO", "CONDUCTOR", "MATRICULA",
    "STATUSENVIO", "FACTURA", "SERIEFACTURA", "NFACTURA", "TOTALFACTURA", "FECHAFACTURA",
    "STATUSFACTURA", "PREVISTO", "FACTURADO", "PORTESPAGADOSSN", "EMPRESA", "DIRECCIONENVIO",
    "NOMBREZONATRANSPORTE", "CPDESTINO_TRANSPORTE", "LOCALIDAD_DESTINO_TRANSPORTE",
    "NUMERO_PALETS", "PALETS", "ES_RMA", "SERVICIO_CONTRATADO_SEUR", "ENTREGAR_SABADOS_SEUR",
    "CLAVE_REEMBOLSO_SEUR", "VALOR_REEMBOLSO_SEUR", "NUMERO_DEL_BULTO", "CLAVE_SEGURO_SEUR",
    "VALOR_SEGURO_SEUR", "CODIGOPRODUCTO_SEUR", "NOMBREPRODUCTO_SEUR", "PLATAFORMADESTINO_SEUR",
    "DESTINATARIO_NOMBRE1", "DESTINATARIO_NOMBRE2", "DESTINATARIO_CONTACTO",
    "DESTINATARIO_DIRECCION1", "DESTINATARIO_DIRECCION2", "DESTINATARIO_POBLACION",
    "DESTINATARIO_PROVINCIA", "DESTINATARIO_PAIS", "DESTINATARIO_PAISCOD",
    "DESTINATARIO_TELEFONO1", "DESTINATARIO_TELEFONO2", "DESTINATARIO_MOVIL", "DESTINATARIO_MAIL",
    "DESTINATARIO_MAIL_SN", "DESTINATARIO_SMS_SN", "DESTINATARIO_TIPOSERVICIO",
    "INTEGRACION_CLASE", "INTEGRACION_NALBARAN", "DESTINOINTERMEDIO", "FECHATRANSPORTE",
    "NATURALEZA_MERCANCIA", "VOLUMEN_MERCANCIA", "INCIDENCIAS_TRANSPORTE", "ES_REAGRUPADO",
    "ENVIOWSMODIFICADO_SN", "DESTINATARIO_FRECUENCIA", "DESTINATARIO_CODIGOPROMOCION",
    "ENTREGAR_SABADOS", "REEMBOLSO_IMPORTE"};

// The label's "Envío a" text (Ruvalo 2026.2): read and written by the shipment record alone, so
// the lists, whose delivery-note columns have a column of the same name, do not see it.
const QString kColumnaEnvioA = QStringLiteral("ENVIOA");

// Read only: other programs and the couriers' own statements keep them.
const QStringList kColumnasSoloLectura = {"NOTAS", "FACTURA", "DIRECCIONENVIO",
                                          "ENVIOWSMODIFICADO_SN"};

// Builds everything up to the joins and ends in a blank, so that callers append their own WHERE.
// The joins are outer ones: a shipment without a delivery note, return, customer or supplier still
// gives a row, with nulls in those columns. The series table is joined twice, for the note and for
// the return, and so is the address table: DE1 is the note's address, DE2 the shipment's own.
QString sqlExpedicion() {
    QStringList columnas;
    for (const QString& c : kColumnasExpedicion) columnas << QStringLiteral("AUX.") + c;
    columnas << QStringLiteral("AUX.") + kColumnaEnvioA;
    return QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + QStringLiteral(
        ", AGT.CODIGO AS CODIGOAGENCIA, AGT.NOMBRE AS NOMBREAGENCIA, AGT.FOTO AS AGENCIA_FOTO, "
        "AV.IDALBARANESVENTA, AV.SERIEDOCUMENTO AS SERIEALBARAN, AV.NUMERO AS NUMEROALBARAN, "
        "AV.REFERENCIAALBARAN, AV.FECHAALBARAN, SERIESD.CODIGO AS CODIGOSERIE, "
        "CABRMACLI.SERIE AS SERIERMA, CABRMACLI.NUMERO AS NUMERORMA, "
        "CABRMACLI.REFERENCIA AS REFERENCIARMA, CABRMACLI.FECHAALTA AS FECHARMA, "
        "SERIESRMA.CODIGO AS CODIGOSERIERMA, "
        "A.CODIGO AS CODIGOALMACEN, A.NOMBRE AS NOMBREALMACEN, A.CODIGOPOSTAL AS CPALMACENORIGEN, "
        "DE1.DIRECCION AS DIRECCIONDIRECCIONENVIO1, DE1.LOCALIDAD AS LOCALIDADDIRECCIONENVIO1, "
        "DE1.CODIGOPOSTAL AS CODIGOPOSTALDIRECCIONENVIO1, DE1.PROVINCIA AS PROVINCIADIRECCIONENVIO1, "
        "DE2.DIRECCION AS DIRECCIONDIRECCIONENVIO2, DE2.LOCALIDAD AS LOCALIDADDIRECCIONENVIO2, "
        "DE2.CODIGOPOSTAL AS CODIGOPOSTALDIRECCIONENVIO2, DE2.PROVINCIA AS PROVINCIADIRECCIONENVIO2, "
        "C.IDCLIENTES AS IDCLIENTE, C.NOMBRE AS NOMBRECLIENTE, C.CODIGO AS CODIGOCLIENTE, "
        "C.RAZONSOCIAL AS RAZONSOCIALCLIENTE, C.DIRECCION AS DIRECCIONCLIENTE, "
        "C.LOCALIDAD AS LOCALIDADCLIENTE, C.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE, "
        "C.PROVINCIA AS PROVINCIACLIENTE, "
        "P.NOMBRE AS NOMBREPROVEEDOR, P.CODIGO AS CODIGOPROVEEDOR, "
        "P.RAZONSOCIAL AS RAZONSOCIALPROVEEDOR, P.DIRECCION AS DIRECCIONPROVEEDOR, "
        "P.LOCALIDAD AS LOCALIDADPROVEEDOR, P.CODIGOPOSTAL AS CODIGOPOSTALPROVEEDOR, "
        "P.PROVINCIA AS PROVINCIAPROVEEDOR, "
        "AUXCLI.CODIGO AS CODIGOCLIENTEAUX, AUXCLI.RAZONSOCIAL AS RAZONSOCIALCLIENTEAUX, "
        "AUXCLI.DIRECCION AS DIRECCIONCLIENTEAUX, AUXCLI.LOCALIDAD AS LOCALIDADCLIENTEAUX, "
        "AUXCLI.CODIGOPOSTAL AS CODIGOPOSTALCLIENTEAUX, AUXCLI.PROVINCIA AS PROVINCIACLIENTEAUX, "
        "INTEG.CLAVEINTEGRACION AS INTEGRACION_CLAVE, INTEG.CODIGOCLIENTE AS INTEGRACION_CODIGOCLIENTE, "
        "INTEG.CODIGOAGENCIAENVIO AS INTEGRACION_CODAGENCIAENVIO, "
        "INTEG.CODIGOAGENCIACARGO AS INTEGRACION_CODAGENCIACARGO, "
        "INTEG.CODIGODEPARTAMENTO AS INTEGRACION_CODDEPARTAMENTO, "
        "L.NOMBRE AS LISTADO_NOMBRE "
        "FROM ALBARANESVENTA_AUX AUX "
        "LEFT OUTER JOIN AGENCIASTRANSPORTE AGT ON AGT.IDAGENCIASTRANSPORTE = AUX.AGENCIATRANSPORTE "
        "LEFT OUTER JOIN ALBARANESVENTA AV ON AV.IDALBARANESVENTA = AUX.ALBARANVENTA "
        "LEFT OUTER JOIN SERIESDOCUMENTOS SERIESD ON SERIESD.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO "
        "LEFT OUTER JOIN CABECERARMACLIENTES CABRMACLI ON CABRMACLI.IDCABRMA = AUX.ID_CABRMACLIENTE "
        "LEFT OUTER JOIN SERIESDOCUMENTOS SERIESRMA ON SERIESRMA.IDSERIESDOCUMENTOS = CABRMACLI.SERIE "
        "LEFT OUTER JOIN ALMACENES A ON A.IDALMACENES = AUX.ALMACEN "
        "LEFT OUTER JOIN DIRECCIONESENVIO DE1 ON DE1.IDDIRECCIONESENVIO = AV.DIRECCIONENVIO "
        "LEFT OUTER JOIN DIRECCIONESENVIO DE2 ON DE2.IDDIRECCIONESENVIO = AUX.DIRECCIONENVIO "
        "LEFT OUTER JOIN CLIENTES C ON C.IDCLIENTES = AUX.CLIENTE "
        "LEFT OUTER JOIN PROVEEDORES P ON P.IDPROVEEDORES = AUX.PROVEEDOR "
        "LEFT OUTER JOIN AUXCLIENTES AUXCLI ON AUXCLI.IDAUXCLI = AUX.ID_CLIENTEOCASIONAL "
        "LEFT OUTER JOIN TRANS_AGENCIASINTEGRACION INTEG "
        "ON INTEG.ID_AGENCIATRANSPORTE = AUX.AGENCIATRANSPORTE AND INTEG.ID_EMPRESA = AUX.EMPRESA "
        "LEFT OUTER JOIN LISTADOS L ON L.IDLISTADOS = AGT.MODELOETIQUETA ");
}

// The columns for both INSERT and UPDATE of a shipment. A read-only column such as NOTAS is
// selected but never written, so a save cannot put back an old value over one another program
// stored since the record was read.
QStringList columnasEscritas() {
    QStringList columnas;
    for (const QString& c : kColumnasExpedicion)
        if (!kColumnasSoloLectura.contains(c)) columnas << c;
    columnas << kColumnaEnvioA;
    return columnas;
}

// Parameters carry the names of their columns: table T with A and B gives "INSERT INTO T (A, B)
// VALUES (:A, :B)". Column names must therefore be plain ones, without alias or table prefix.
QString insertarEn(const QString& tabla, const QStringList& columnas) {
    QStringList valores;
    for (const QString& c : columnas) valores << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tabla, columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
}

// Table T with column A and key ID gives "UPDATE T SET A = :A WHERE ID = :OLD_ID". The OLD_
// parameter looks for the key as it was read, apart from the new value that the SET part may write
// to the same column.
QString modificarEn(const QString& tabla, const QStringList& columnas, const QString& clave) {
    QStringList asignaciones;
    for (const QString& c : columnas) asignaciones << c + QStringLiteral(" = :") + c;
    // The three texts go into one arg call, which fills both places of %3 and does not search the
    // inserted texts for further markers.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_%3")
        .arg(tabla, asignaciones.join(QStringLiteral(", ")), clave);
}

// Each entry is a field name and its kind. CargarRxZonas and the RxZonas hooks reach these fields
// by name, so a rename must be made there too. The quoted pieces join into one text, which is why
// each one but the last must end in a comma.
const char* const kCamposRxZonas =
    "ID:I,AGENCIA:I,ALMACEN:I,CPOSTAL:S10,NOMBREAGENCIA:S35,CODIGOAGENCIA:S4,NOMBREALMACEN:S35,"
    "CODIGOALMACEN:S4,LOCALIDAD:S35,SEGURO_MINIMO:F,SEGURO_PORCENTAJEPORDEFECTO:F,PROVINCIA:S25,"
    "CAMBIO_A_TONELADA_DESDE_KG:F,TARIFA_PRECIO_POR_KILO:H";

const char* const kCamposRxAVSeur_AUX =
    "IDALBARANESVENTA_AUX:I,PESO:F,CodigoPostalOrigen:S10,CodigoPostalDestino:S10,"
    "NombreCliente:S50,LocalidadCliente:S35,LocalidadOrigen:S35,Tracking:S35";

const char* const kCamposRxExpediciones =
    "NombreCliente:S50,Direccion:S1024,Telefono:S20,Telefono2:S20,Email:S128,Localidad:S35,"
    "CPostal:S10,Provincia:S25,Bultos:F,Notas:S1024,Servicio_Contratado_SEUR:S3,Pais:S25,"
    "ReferenciaAlbaran:S20,Clave_Reembolso_SEUR:S1,Seleccionar:H,IdAlbaranesVenta_Aux:I,"
    "SerieAlbaran:S20,NumeroAlbaran:I,Es_RMA:H,PlataformaDestino_SEUR:S35,FechaEnvio:D,"
    "Conductor:S20,CPAlmacenOrigen:S20,FechaAlbaran:T,Matricula:S20,CodigoAgencia:S4,"
    "NombreAgencia:S35,CodigoAlmacen:S4,NombreAlmacen:S35,Palets_SN:I,Numero_Palets:F,Peso:F,"
    "COSTE_PORTES:F,Previsto:F,Tracking:S35,Portes:H,EnvioA:S1024,Entregar_Sabados_SEUR:H,"
    "Valor_Reembolso_SEUR:F,Delegacion_Destino:H,Clave_Seguro_Seur:S1,Valor_Seguro_seur:F,"
    "Nombre_Producto_SEUR:S50,Codigo_Producto_SEUR:S4,ID_CABRMACLIENTE:I,Es_Cliente_Ocasional:H,"
    "AlbaranVenta:I,Agrupado:I,Cliente:I,NotasAlbaran:S1024,CodigoPaisCliente:S2,"
    "DireccionAlmacen:S35,LocalidadAlmacen:S35,ProvinciaAlmacen:S25,telefonoAlmacen:S15,"
    "Es_RMA_Texto:S20,Destinatario_TipoServicio:S20,DESTINATARIO_FRECUENCIA:I,"
    "DESTINATARIO_CODIGOPROMOCION:S100,ENTREGAR_SABADOS:I,NOTASTRASANPORTE:S1024,"
    "REEMBOLSO_IMPORTE:F";

// The grouping lists; %1 is Direccion's width, %2 Es_RMA's kind, and the optional fields are
// left out where a list lacks them.
QByteArray camposAgrupacion(int anchoDireccion, char tipoEsRma, bool conAgrupado,
                            bool conTelefono2, bool conPais, bool conClienteOcasional) {
    // Builds the field list shared by the three grouping tables. With 1024 and 'H' the variable
    // parts read "Direccion:S1024," and "Es_RMA:H,"; with 50 and 'I' they read "Direccion:S50,"
    // and "Es_RMA:I,". Every piece ends in a comma, so the result does too, whichever optional
    // fields are left out.
    QString s = QStringLiteral(
        "AlbaranVenta:I,IdAlbaranesVenta_Aux:I,FechaAlbaran:T,NombreCliente:S20,Provincia:S25,"
        "Localidad:S35,CPostal:S10,Bultos:F,Peso:F,Seleccionar:H,CodigoAgencia:S4,"
        "NombreAgencia:S35,Tracking:S35,FechaEnvio:D,Conductor:S20,Matricula:S20,Notas:S1024,"
        "SerieAlbaran:S20,NumeroAlbaran:I,ReferenciaAlbaran:S20,CodigoAlmacen:S4,"
        "NombreAlmacen:S35,Cliente:I,Portes:H,CPAlmacenOrigen:S20,Telefono:S20,");
    s += QStringLiteral("Direccion:S%1,").arg(anchoDireccion);
    if (conAgrupado) s += QStringLiteral("Agrupado:I,");
    s += QStringLiteral("Numero_Palets:F,Palets_SN:I,Es_RMA:%1,ID_CABRMACLIENTE:I,")
             .arg(QLatin1Char(tipoEsRma));
    if (conClienteOcasional) s += QStringLiteral("Es_Cliente_Ocasional:H,");
    s += QStringLiteral("Valor_Seguro_seur:F,Clave_Seguro_seur:S1,");
    if (conTelefono2) s += QStringLiteral("Telefono2:S20,");
    if (conPais) s += QStringLiteral("Pais:S25,");
    return s.toLatin1();
}

// Does nothing when the statement has no parameter of that name. This lets the same assignments
// run over queries that take the company, the group, the user or none of them.
void asignarSiExiste(data::SqlDataSet& ds, const QString& parametro, const QVariant& valor) {
    if (data::Param* p = ds.params().find(parametro)) p->setValue(valor);
}

// These three give 0 while there is no main window. The program creates this module before that
// window, so the ids are asked for when a hook or an opening runs and not stored during
// construction.
int idEmpresa() { return FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0; }
int idGrupo() { return FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0; }
int idUsuario() { return FormPrincipalTransportes ? FormPrincipalTransportes->IdUsuario : 0; }

// The parameters every company-bound dataset takes before it opens.
void asignarParametrosEmpresa(data::SqlDataSet& ds) {
    asignarSiExiste(ds, QStringLiteral("ParGrupoEmpresas"), idGrupo());
    asignarSiExiste(ds, QStringLiteral("ParEmpresa"), idEmpresa());
}

}  // namespace

// Nothing here may count on the main connection or on the company's ids, as neither is available
// yet. What depends on them sits in hooks, which run when a dataset opens or a record is added.
TDatos::TDatos(QObject* parent)
    : QObject(parent),
      IBTransaccionCodigosPostales(BaseDatosCodigosPostales, db::TransactionOptions::sharedHost()) {
    setObjectName(QStringLiteral("Datos"));
    IBTransaccionCodigosPostales.setAutoStop(db::AutoStop::CommitRetaining);

    // The shipment record
    tAlbaranesVenta_Aux.setName(QStringLiteral("tAlbaranesVenta_Aux"));
    // Shows one shipment, chosen by a parameter that must be set before opening. A shipment
    // without an agency is not found, the same rule by which CargarRxAV_AUX fills the label list.
    tAlbaranesVenta_Aux.setSelectSql(
        sqlExpedicion() +
        QStringLiteral("WHERE AUX.IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX "
                       "AND AUX.AGENCIATRANSPORTE IS NOT NULL "
                       "ORDER BY AUX.IDALBARANESVENTA_AUX DESC"));
    // Both statements take the same column list, so a column new to kColumnasExpedicion is read,
    // inserted and updated together unless it is also listed as read only.
    tAlbaranesVenta_Aux.setInsertSql(insertarEn(QStringLiteral("ALBARANESVENTA_AUX"),
                                                columnasEscritas()));
    tAlbaranesVenta_Aux.setModifySql(modificarEn(QStringLiteral("ALBARANESVENTA_AUX"),
                                                 columnasEscritas(),
                                                 QStringLiteral("IDALBARANESVENTA_AUX")));
    tAlbaranesVenta_Aux.setDeleteSql(QStringLiteral(
        "DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = :OLD_IDALBARANESVENTA_AUX"));
    // The key of a new shipment comes from this database generator.
    tAlbaranesVenta_Aux.setGenerator(QStringLiteral("GENIDALBARANESVENTA_AUX"),
                                     QStringLiteral("IDALBARANESVENTA_AUX"));
    tAlbaranesVenta_Aux.ControlTransacciones = true;
    tAlbaranesVenta_Aux.CommitOnPost = true;
    tAlbaranesVenta_Aux.CommitOnDelete = true;
    // Default values for a new shipment; they are set before the user sees the record and can
    // still be changed.
    tAlbaranesVenta_Aux.onNewRecord = [](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("PORTESPAGADOSSN")).setValue(0);
        // the required flags take their domain's default, 0
        for (int i = 0; i < ds.fieldCount(); ++i) {
            // Calculated fields and columns that allow null are passed over, and the isNull test
            // keeps a value that is already there.
            data::Field* f = ds.field(i);
            if (f->kind() == data::FieldKind::Data && f->required() &&
                f->dataType() == data::FieldType::SmallInt && f->isNull())
                f->setValue(0);
        }
        // findField gives null for a column the dataset lacks, where the assignment is then
        // skipped.
        if (data::Field* f = ds.findField(QStringLiteral("EMPRESA"))) f->setValue(idEmpresa());
        if (data::Field* f = ds.findField(QStringLiteral("GRUPOEMPRESAS"))) f->setValue(idGrupo());
    };
    // Runs after each successful post and carries the change on to the label list and the
    // transport price.
    tAlbaranesVenta_Aux.afterPost = [this](data::DataSet&) { tAlbaranesVenta_AuxAfterPost(); };
    dsAlbaranesVenta_Aux.setDataSet(&tAlbaranesVenta_Aux);
    dsAlbaranesVenta_Aux.setAutoEdit(false);

    tAgencias.setName(QStringLiteral("tAgencias"));
    // Reads only the key and the per-kilo price, and the UPDATE writes only that price, so saving
    // here leaves the agency's other columns alone. tAgenciasTransporte edits the same table with
    // its full column list.
    tAgencias.setSelectSql(QStringLiteral(
        "SELECT IDAGENCIASTRANSPORTE, PRECIOKGR FROM AGENCIASTRANSPORTE "
        "WHERE IDAGENCIASTRANSPORTE = :IdAgencia"));
    tAgencias.setModifySql(QStringLiteral(
        "UPDATE AGENCIASTRANSPORTE SET PRECIOKGR = :PRECIOKGR "
        "WHERE IDAGENCIASTRANSPORTE = :OLD_IDAGENCIASTRANSPORTE"));
    tAgencias.setGenerator(QStringLiteral("GENIDAGENCIASTRANSPORTE"),
                           QStringLiteral("IDAGENCIASTRANSPORTE"));
    tAgencias.ControlTransacciones = true;
    tAgencias.CommitOnPost = true;
    tAgencias.CommitOnDelete = true;
    dsAgencias.setDataSet(&tAgencias);
    dsAgencias.setAutoEdit(false);

    // The company's courier settings row; its statements follow the table's columns, which
    // the schema update extends, so they are written on the first open. The agency is an
    // outer join: a row saved without one must still be found, or the next opening would add
    // a second row for the same company and key.
    tAgenciasIntegracion.setName(QStringLiteral("tAgenciasIntegracion"));
    // One company and one integration key pick the row; both parameters must be set before
    // opening.
    tAgenciasIntegracion.setSelectSql(QStringLiteral(
        "SELECT AI.*, A.NOMBRE FROM TRANS_AGENCIASINTEGRACION AI "
        "LEFT OUTER JOIN AGENCIASTRANSPORTE A ON AI.ID_AGENCIATRANSPORTE = A.IDAGENCIASTRANSPORTE "
        "WHERE ID_EMPRESA = :EMPRESA AND CLAVEINTEGRACION = :CLAVEINTEGRACION"));
    tAgenciasIntegracion.setDeleteSql(QStringLiteral(
        "DELETE FROM TRANS_AGENCIASINTEGRACION "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = :OLD_ID_TRANS_AGENCIASINTEGRACION"));
    // Rereads the row by its own key after a post. The agency's NOMBRE comes from the join and is
    // not written, so without this it would go on showing the former agency after a change.
    tAgenciasIntegracion.setRefreshSql(QStringLiteral(
        "SELECT AI.*, A.NOMBRE FROM TRANS_AGENCIASINTEGRACION AI "
        "LEFT OUTER JOIN AGENCIASTRANSPORTE A ON AI.ID_AGENCIATRANSPORTE = A.IDAGENCIASTRANSPORTE "
        "WHERE AI.ID_TRANS_AGENCIASINTEGRACION = :ID_TRANS_AGENCIASINTEGRACION"));
    tAgenciasIntegracion.setRefreshAfterPost(true);
    tAgenciasIntegracion.setGenerator(QStringLiteral("GENID_TRANS_AGENCIASINTEGRACION"),
                                      QStringLiteral("ID_TRANS_AGENCIASINTEGRACION"));
    tAgenciasIntegracion.ControlTransacciones = true;
    tAgenciasIntegracion.CommitOnPost = true;
    tAgenciasIntegracion.CommitOnDelete = true;
    // The column list is known only once the dataset is open, hence a hook after opening and not a
    // text in the constructor.
    tAgenciasIntegracion.afterOpen = [](data::DataSet& ds) {
        // The cast holds because this hook is installed on tAgenciasIntegracion alone, which is an
        // SqlDataSet.
        auto& tabla = static_cast<data::SqlDataSet&>(ds);
        // Statements written at the first open are kept; later openings leave here.
        if (!tabla.insertSql().isEmpty()) return;
        QStringList columnas;
        // NOMBRE belongs to the joined agency table, so an INSERT or UPDATE naming it would fail.
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (ds.field(i)->kind() == data::FieldKind::Data &&
                ds.field(i)->fieldName() != QLatin1String("NOMBRE"))
                columnas << ds.field(i)->fieldName();
        tabla.setInsertSql(insertarEn(QStringLiteral("TRANS_AGENCIASINTEGRACION"), columnas));
        tabla.setModifySql(modificarEn(QStringLiteral("TRANS_AGENCIASINTEGRACION"), columnas,
                                       QStringLiteral("ID_TRANS_AGENCIASINTEGRACION")));
    };
    // The new row goes to the company selected in the company table when that table is open, and
    // otherwise to the company of the run, which is 0 without a main window.
    tAgenciasIntegracion.onNewRecord = [](data::DataSet& ds) {
        const int empresa = DatosComunes && DatosComunes->tEmpresas.active()
                                ? DatosComunes->tEmpresas.fieldByName(QStringLiteral("IDEMPRESAS"))
                                      .asInteger()
                                : idEmpresa();
        ds.fieldByName(QStringLiteral("ID_EMPRESA")).setValue(empresa);
        // These columns are optional: a table that does not have one of them yet simply skips its
        // default.
        for (const char* campo : {"DECIMALES_PESO_SN", "OPCION_REFERENCIA", "OPCION_FECHAENVIO"})
            if (data::Field* f = ds.findField(QString::fromLatin1(campo))) f->setValue(0);
        if (data::Field* f = ds.findField(QStringLiteral("SEUR_IMPRESION_WS"))) f->setValue(1);
    };
    dsAgenciasIntegracion.setDataSet(&tAgenciasIntegracion);

    tListados.setName(QStringLiteral("tListados"));
    // Lists the reports of one company group; the GrupoEmpresas parameter must be set before
    // opening.
    tListados.setSelectSql(QStringLiteral(
        "SELECT FECHAALTA, FECHAMODIFICACION, GENERADOR, GRUPOEMPRESAS, IDLISTADOS, LISTADO, "
        "NOMBRE, OBSERVACIONES, PRIVADO, TIPOLISTADO, USUARIOALTA, USUARIOMODIFICACION, "
        "IMPRESORA_DEFECTO FROM LISTADOS WHERE GRUPOEMPRESAS = :GrupoEmpresas "
        "ORDER BY TIPOLISTADO, NOMBRE"));
    // The same columns as the SELECT above. A column added there must be added here as well, or
    // its changes will not be saved.
    const QStringList columnasListados = {
        "FECHAALTA", "FECHAMODIFICACION", "GENERADOR", "GRUPOEMPRESAS", "IDLISTADOS", "LISTADO",
        "NOMBRE", "OBSERVACIONES", "PRIVADO", "TIPOLISTADO", "USUARIOALTA", "USUARIOMODIFICACION",
        "IMPRESORA_DEFECTO"};
    tListados.setInsertSql(insertarEn(QStringLiteral("LISTADOS"), columnasListados));
    tListados.setModifySql(
        modificarEn(QStringLiteral("LISTADOS"), columnasListados, QStringLiteral("IDLISTADOS")));
    tListados.setDeleteSql(
        QStringLiteral("DELETE FROM LISTADOS WHERE IDLISTADOS = :OLD_IDLISTADOS"));
    tListados.setGenerator(QStringLiteral("GENIDLISTADOS"), QStringLiteral("IDLISTADOS"));
    tListados.ControlTransacciones = true;
    tListados.CommitOnPost = true;
    tListados.CommitOnDelete = true;
    tListados.AvisoCommit = true;
    // The two texts are the questions for confirming and for cancelling changes to a report.
    tListados.TextoAvisoCommit = QStringLiteral("¿Confirma los cambios para el Listado?");
    tListados.TextoAvisoRollback = QStringLiteral("¿Confirma la cancelación?");
    tListados.ControlAuditoria = true;
    tListados.addCalculatedField(QStringLiteral("NombreTipoListado"), data::FieldType::String, 35);
    tListados.onCalcFields = [](data::DataSet& ds) {
        // Names the report type for display. 21102 gives "Etiquetas Albarán Venta" and 21107
        // "Etiquetas Envío Seur"; a null type or another number gives "Libre". The null test comes
        // first so that a missing type is not read as a number.
        const data::Field& tipo = ds.fieldByName(QStringLiteral("TIPOLISTADO"));
        QString nombre = QStringLiteral("Libre");
        if (!tipo.isNull() && tipo.asInteger() == 21102)
            nombre = QStringLiteral("Etiquetas Albarán Venta");
        else if (!tipo.isNull() && tipo.asInteger() == 21107)
            nombre = QStringLiteral("Etiquetas Envío Seur");
        ds.fieldByName(QStringLiteral("NombreTipoListado")).setValue(nombre);
    };
    // The group has to be filled in, as the SELECT filters on it: a report saved without one would
    // be missing from the list at the next opening.
    tListados.onNewRecord = [](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("PRIVADO")).setValue(0);
        ds.fieldByName(QStringLiteral("GRUPOEMPRESAS")).setValue(idGrupo());
    };
    dsListados.setDataSet(&tListados);

    // The selection queries get their text from the shipment window.
    qExpediciones.setName(QStringLiteral("qExpediciones"));
    qExpedicionesRMA.setName(QStringLiteral("qExpedicionesRMA"));

    vdIBQuery1ExpedicionSEUR.setName(QStringLiteral("vdIBQuery1ExpedicionSEUR"));
    // Has the same columns as tAlbaranesVenta_Aux, but is a dataset of its own, so reading a
    // shipment here does not move the record being edited.
    vdIBQuery1ExpedicionSEUR.setSelectSql(
        sqlExpedicion() + QStringLiteral("WHERE AUX.IDALBARANESVENTA_AUX = :ParAlbaran_Aux "
                                         "AND AUX.AGENCIATRANSPORTE IS NOT NULL"));

    // Goes from a delivery note to its shipment through the note's ALBARANVENTA_AUX column, the
    // opposite direction to the join in sqlExpedicion. With the inner join, a note that has no
    // shipment gives no row. The three datasets share the text, and LeerEstadoEtiqueta picks one
    // by courier.
    const QString sqlEstado = QStringLiteral(
        "SELECT AUX.ENVIOWSMODIFICADO_SN, AUX.TRACKLING, AUX.IDALBARANESVENTA_AUX "
        "FROM ALBARANESVENTA AV "
        "INNER JOIN ALBARANESVENTA_AUX AUX ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX "
        "WHERE AV.IDALBARANESVENTA = :PARIDALBARANESVENTA");
    qEtiquetaCorreosExpress.setName(QStringLiteral("qEtiquetaCorreosExpress"));
    qEtiquetaCorreosExpress.setSelectSql(sqlEstado);
    qEtiquetaMRW.setName(QStringLiteral("qEtiquetaMRW"));
    qEtiquetaMRW.setSelectSql(sqlEstado);
    qEtiquetasSEUR.setName(QStringLiteral("qEtiquetasSEUR"));
    qEtiquetasSEUR.setSelectSql(sqlEstado);

    qBuscarDatosAlbaran.setName(QStringLiteral("qBuscarDatosAlbaran"));
    qBuscarDatosAlbaran.setSelectSql(QStringLiteral(
        "SELECT CLIENTE, ALMACEN, ID_CABRMACLIENTE, ID_CLIENTEOCASIONAL FROM ALBARANESVENTA_AUX "
        "WHERE IDALBARANESVENTA_AUX = :ParALBARAN"));
    qEmpresa.setName(QStringLiteral("qEmpresa"));
    qEmpresa.setSelectSql(QStringLiteral(
        "SELECT IDEMPRESAS, DIRECCION, LOGOTIPO, IMAGEN_1, IMAGEN_2, IMAGEN_3, IMAGEN_4, "
        "IMAGEN_5, NOMBRE, LOCALIDAD, PROVINCIA, CODIGOPOSTAL, TELEFONO1, NIF FROM EMPRESAS "
        "WHERE IDEMPRESAS = :ParEmpresa"));
    qUsuario.setName(QStringLiteral("qUsuario"));
    qUsuario.setSelectSql(QStringLiteral(
        "SELECT IDUSUARIOS, USUARIO FROM USUARIOS WHERE IDUSUARIOS = :IdUsuario"));
    Consultas.setName(QStringLiteral("Consultas"));

    // Only the procedure names are set here; Enlazar gives the procedures their database and
    // transaction.
    sCalculoGastosTransporte.setProcedureName(QStringLiteral("PRCALCULOGASTOSTRANSPORTE"));
    sCalculoGastosTransporteRMACLI.setProcedureName(
        QStringLiteral("PRCALCULOGASTOSTRANSPORTERMACLI"));
    sPesoAlbaran.setProcedureName(QStringLiteral("PRPESOALBARAN_AUX"));
    sCalculoGastosTransporteNoAlbaran.setProcedureName(
        QStringLiteral("PRCALCULOTRANSPORTENOALBARAN"));
    sRepartirCostesPortesEnAlbaranes.setProcedureName(QStringLiteral("PR_REPARTIRCOSTESPORTES"));
    sBuscarReembolso.setProcedureName(QStringLiteral("PR_BUSCAR_REEMBOLSO_TTE"));

    // Memory tables
    RxZonas.setName(QStringLiteral("RxZonas"));
    DefinirCampos(RxZonas, kCamposRxZonas);
    // Rows added by hand take their number here and receive it as ID in beforePost. While
    // CargarRxZonas runs, the flag switches both hooks off because it numbers the rows itself.
    // After a load of three rows, numbered 0 to 2, the counter is 3 and the next new row gets 4. A
    // cancelled row uses up its number, which leaves a gap but no duplicate.
    RxZonas.onNewRecord = [this](data::DataSet&) {
        if (!CargandoRxZonas) ++numeroRxZonas_;
    };
    RxZonas.beforePost = [this](data::DataSet& ds) {
        // Only inserts are numbered, so editing a row keeps its ID.
        if (!CargandoRxZonas && ds.state() == data::State::Insert)
            ds.fieldByName(QStringLiteral("ID")).setValue(numeroRxZonas_);
    };
    dsRxZonas.setDataSet(&RxZonas);
    dsRxZonas.setAutoEdit(false);

    RxAV_AUX.setName(QStringLiteral("RxAV_AUX"));
    DefinirCampos(RxAV_AUX, "IDALBARANESVENTA_AUX:I");
    // Deleting a list row can delete the shipment behind it; alBorrarFilaMemoria decides.
    RxAV_AUX.beforeDelete = [this](data::DataSet& ds) { alBorrarFilaMemoria(ds); };
    dsRxAV_AUX.setDataSet(&RxAV_AUX);

    RxAVSeur_AUX.setName(QStringLiteral("RxAVSeur_AUX"));
    DefinirCampos(RxAVSeur_AUX, kCamposRxAVSeur_AUX);
    RxAVSeur_AUX.beforeDelete = [this](data::DataSet& ds) { alBorrarFilaMemoria(ds); };
    dsRxAVSeur_AUX.setDataSet(&RxAVSeur_AUX);

    RxExpediciones.setName(QStringLiteral("RxExpediciones"));
    DefinirCampos(RxExpediciones, kCamposRxExpediciones);
    dsRxExpediciones.setDataSet(&RxExpediciones);

    RxExpedicionesAgrupadas.setName(QStringLiteral("RxExpedicionesAgrupadas"));
    // The QByteArray is a temporary that lives until the end of this statement, so the pointer
    // from constData is valid during the call and must not be kept.
    DefinirCampos(RxExpedicionesAgrupadas,
                  camposAgrupacion(1024, 'H', true, true, true, true).constData());
    dsRxExpediciones_Agrupadas.setDataSet(&RxExpedicionesAgrupadas);
    RxExpedicionesAgrupadas_Aux.setName(QStringLiteral("RxExpedicionesAgrupadas_Aux"));
    // This list and the next have a narrower address and another kind for Es_RMA than the first
    // one, so values copied between them by field name can differ in width and kind.
    DefinirCampos(RxExpedicionesAgrupadas_Aux,
                  camposAgrupacion(50, 'I', false, false, false, true).constData());
    dsRxExpediciones_Agrupadas_Aux.setDataSet(&RxExpedicionesAgrupadas_Aux);
    RxExpedicionesDesagrupadas.setName(QStringLiteral("RxExpedicionesDesagrupadas"));
    DefinirCampos(RxExpedicionesDesagrupadas,
                  camposAgrupacion(50, 'I', true, false, true, false).constData());
    dsRxExpediciones_Desagrupadas.setDataSet(&RxExpedicionesDesagrupadas);

    // These three build the remaining datasets and go before the pointer below is set, so none of
    // them can rely on Datos.
    crearComplementos();
    PrepararExpediciones();
    PrepararZonas();

    // Done last, so that code testing Datos never meets a half-built object.
    Datos = this;
}

TDatos::~TDatos() {
    // The test leaves the pointer alone if it has come to stand for another instance.
    if (Datos == this) Datos = nullptr;
}

// Gives the database and the main transaction to everything that reads or writes through them.
// Both are kept as plain pointers and are not owned here. Calling it again moves all datasets to
// the new connection.
void TDatos::Enlazar(db::Database& BaseDatos, db::Transaction& Transaccion) {
    baseDatos_ = &BaseDatos;
    transaccion_ = &Transaccion;
    // A new SqlDataSet member must be added here or in enlazarComplementos, otherwise it has no
    // connection when it is opened.
    data::SqlDataSet* conjuntos[] = {
        &tAlbaranesVenta_Aux, &tAgencias, &tAgenciasIntegracion, &tAgenciasProductos,
        &tListados, &qExpediciones,
        &qExpedicionesRMA, &vdIBQuery1ExpedicionSEUR, &qEtiquetaCorreosExpress, &qEtiquetaMRW,
        &qEtiquetasSEUR, &qBuscarDatosAlbaran, &qEmpresa, &qUsuario, &Consultas};
    for (data::SqlDataSet* ds : conjuntos) {
        // An open dataset still holds a cursor on the former connection, so it is closed before it
        // is moved.
        if (ds->active()) ds->close();
        ds->setDatabase(&BaseDatos);
        ds->setTransaction(&Transaccion);
    }
    data::StoredProc* procedimientos[] = {
        &sCalculoGastosTransporte, &sCalculoGastosTransporteRMACLI, &sPesoAlbaran,
        &sCalculoGastosTransporteNoAlbaran, &sRepartirCostesPortesEnAlbaranes, &sBuscarReembolso};
    for (data::StoredProc* sp : procedimientos) {
        sp->setDatabase(&BaseDatos);
        sp->setTransaction(&Transaccion);
    }
    // The counters get a transaction of their own, so contador can commit it at once without
    // ending the main one, which may hold unfinished work.
    IBTransactionContadorSEUR =
        std::make_unique<db::Transaction>(BaseDatos, db::TransactionOptions::sharedHost());
    IBTransactionContadorSEUR->setAutoStop(db::AutoStop::Commit);
    // The datasets built in crearComplementos and the two ready-made statements are linked there.
    enlazarComplementos(BaseDatos, Transaccion);
    EnlazarExpediciones(BaseDatos, Transaccion);
}

void TDatos::enlazarConPrincipal() {
    // Links to the main window's connection on first use. It does nothing once a connection is
    // set, so one given through Enlazar stays, and nothing while there is no main window. Callers
    // that need a transaction must therefore still test for null afterwards.
    if (baseDatos_ || !FormPrincipalTransportes) return;
    Enlazar(FormPrincipalTransportes->BaseDatosKESTREL, FormPrincipalTransportes->IBTTransportes);
}

// Runs an opening and sorts its failures. Database errors go to TratarErrorBD, an abort passes
// through to the caller, and anything else shows TextoError. After that notice the method returns
// as if all had gone well, so a caller that depends on the data must check that the dataset is
// active.
void TDatos::abrirConAviso(const QString& TextoError, const std::function<void()>& Abrir) {
    try {
        // Inside the try block, so a failure to link is reported in the same way as a failure to
        // open.
        enlazarConPrincipal();
        Abrir();
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        // Without this clause an abort that derives from std::exception would fall into the next
        // one and show an extra message.
        throw;
    } catch (const std::exception&) {
        Aviso(TextoError);
    }
}

// The common way to open a query bound to the company or the user. Closing first makes the query
// run again with current values. Parameters the statement lacks are skipped: qEmpresa takes only
// the company, qUsuario only the user.
void TDatos::abrir(data::SqlDataSet& ds, const QString& TextoError) {
    abrirConAviso(TextoError, [&] {
        ds.close();
        ds.prepare();
        asignarParametrosEmpresa(ds);
        asignarSiExiste(ds, QStringLiteral("IdUsuario"), idUsuario());
        ds.open();
    });
}

// Opens the single agency row with its per-kilo price. The id 0, which PrepararMantenimientoZonas
// passes when there are no zones, goes through the same path and is not treated apart.
void TDatos::AbrirdsAgencias(int IdAgencia_) {
    abrirConAviso(QStringLiteral("Error al abrir Tabla Agencias para ver el campo PrecioKgR."),
                  [&] {
                      tAgencias.close();
                      tAgencias.setParam(QStringLiteral("IdAgencia"), IdAgencia_);
                      tAgencias.open();
                  });
}

// The shipment parameter must already be set, as PrepararMantenimientoEtiquetas does. The method
// does not go through abrir, since the statement takes no company or user.
void TDatos::AbrirdsAlbaranesVenta_Aux() {
    abrirConAviso(QStringLiteral("Error al abrir Tabla modo Ficha"), [this] {
        tAlbaranesVenta_Aux.close();
        tAlbaranesVenta_Aux.open();
    });
}

// Both lists need their text from the shipment window first. Each opening handles its own errors,
// so a notice for the first does not keep the second from being tried.
void TDatos::AbrirExpedicionesQuery() {
    abrir(qExpediciones, QStringLiteral("Error al abrir Query modo Lista"));
    abrir(qExpedicionesRMA, QStringLiteral("Error al abrir Query modo Lista"));
}

void TDatos::AbrirqFacturacion() {
    abrir(qFacturacion, QStringLiteral("Error al abrir Query Facturación."));
}

void TDatos::AbrirqEmpresa() { abrir(qEmpresa, QStringLiteral("Error al abrir Query Facturación.")); }

void TDatos::AbrirqUsuario() { abrir(qUsuario, QStringLiteral("Error al abrir Query Facturación.")); }

// IDFACTURASTRANSPORTE must be set beforehand; closing and reopening then reads the invoice again
// from the database.
void TDatos::AbrirdsFacturacionOtros() {
    abrirConAviso(QStringLiteral("Error al abrir Tabla Facturas Transporte."), [this] {
        tFacturacionOtros.close();
        tFacturacionOtros.open();
    });
}

void TDatos::AbrirdsZonasQuery() {
    abrir(qZonas, QStringLiteral("Error al abrir Query modo Lista"));
}

void TDatos::AbrirdsAlbaranesVenta_AuxQuery() {
    abrir(qAlbaranesVenta_Aux, QStringLiteral("Error al abrir Query modo Lista"));
}

// Peticion selects the operation and Numero is its operand; see contador for the values.
int TDatos::ContadorSEUR(int Peticion, int Numero) {
    return contador(QStringLiteral("GENIDCONTADORSEUR"), Peticion, Numero);
}

// Works on a second generator, so this numbering runs independently of ContadorSEUR.
int TDatos::ContadorInternoSEUR(int Peticion, int Numero) {
    return contador(QStringLiteral("GENIDCONTADORINTERNOSEUR"), Peticion, Numero);
}

// Reads or changes a generator and returns its resulting value. Request 1 sets it to Numero, 2
// adds one, 4 adds Numero, and any other request only reads. With the generator at 10, request 2
// returns 11; from 10 again, request 4 with 5 returns 15 and request 1 with 100 returns 100.
int TDatos::contador(const QString& Generador, int Peticion, int Numero) {
    enlazarConPrincipal();
    // Linking does nothing without a main window, so the counter's transaction may still be
    // missing here.
    if (!IBTransactionContadorSEUR) throw db::Error(QStringLiteral("Sin conexión a la base de datos."));
    db::Transaction& Transaccion = *IBTransactionContadorSEUR;
    // It can already be active if an earlier call failed before reaching its commit; starting it a
    // second time is avoided.
    if (!Transaccion.active()) Transaccion.start();
    int Valor = 0;
    {
        // Declared in an inner block so that the statement is gone before its transaction is
        // committed below.
        db::Statement IBSQLContadorBultosSEUR(Transaccion);
        QString Sql;
        switch (Peticion) {
        case 1:
            IBSQLContadorBultosSEUR.setSql(
                QStringLiteral("SET GENERATOR %1 TO %2").arg(Generador, QString::number(Numero)));
            IBSQLContadorBultosSEUR.execute();
            // Also makes the main transaction's pending changes permanent, while leaving it open
            // for further work. Callers must not count on rolling back anything they changed
            // before a request 1.
            if (transaccion_ && transaccion_->active()) transaccion_->commitRetaining();
            // A step of 0 returns the current value without moving the generator, so this confirms
            // the value just set.
            Sql = QStringLiteral("SELECT GEN_ID(%1, 0) AS CONTADOR FROM RDB$DATABASE");
            break;
        case 2: Sql = QStringLiteral("SELECT GEN_ID(%1, 1) AS CONTADOR FROM RDB$DATABASE"); break;
        case 4:
            // The number is joined on and not passed to arg, because %1 has to stay free for the
            // generator's name, which goes in further down. Numero is the step: a block of five
            // numbers ends at the returned value and starts four below it.
            Sql = QStringLiteral("SELECT GEN_ID(%1, ") + QString::number(Numero) +
                  QStringLiteral(") AS CONTADOR FROM RDB$DATABASE");
            break;
        default: Sql = QStringLiteral("SELECT GEN_ID(%1, 0) AS CONTADOR FROM RDB$DATABASE"); break;
        }
        // Request 1 has already used this statement, so it is closed before it takes a new text.
        IBSQLContadorBultosSEUR.close();
        IBSQLContadorBultosSEUR.setSql(Sql.arg(Generador));
        IBSQLContadorBultosSEUR.execute();
        // RDB$DATABASE holds exactly one row, so one fetch gives the value.
        if (IBSQLContadorBultosSEUR.fetch())
            Valor = IBSQLContadorBultosSEUR.valueByName(QStringLiteral("CONTADOR")).toInt();
        IBSQLContadorBultosSEUR.close();
    }
    // Generators stand outside transaction control: a number once taken stays taken even if the
    // caller's own work is rolled back, so gaps in the numbering are normal.
    Transaccion.commit();
    return Valor;
}

// Fills the memory table of agencies and origin warehouses that the zones window moves through.
// Errors are reported here and not passed on, except aborts, so callers must be ready for an empty
// or incomplete table.
void TDatos::CargarRxZonas() {
    try {
        enlazarConPrincipal();
        TvdIBQuery Consulta(baseDatos_, transaccion_);
        Consulta.setName(QStringLiteral("ConsultaRxZonas"));
        // Gives one row per agency, postal code and matching warehouse. DISTINCT merges an
        // agency's zones that share an origin, and the inner joins leave out zones whose postal
        // code has no warehouse. Two warehouses with the same code give two rows for the same
        // agency.
        Consulta.setSelectSql(
            QStringLiteral(
                "SELECT DISTINCT Z.AGENCIA, AGT.NOMBRE AS NOMBREAGENCIA, AGT.CODIGO AS CODIGOAGENCIA, "
                "AGT.SEGURO_MINIMO, AGT.SEGURO_PORCENTAJEPORDEFECTO AS SEGURO_PORDEFECTO, "
                "AGT.TARIFA_PRECIO_POR_KILO, Z.CPOSTAL AS CPOSTAL, A.CODIGO AS CODIGOALMACEN, "
                "A.NOMBRE AS NOMBREALMACEN, A.LOCALIDAD, A.PROVINCIA, A.IDALMACENES "
                "FROM ZONAS_AGENCIAS Z "
                "INNER JOIN AGENCIASTRANSPORTE AGT ON AGT.IDAGENCIASTRANSPORTE = Z.AGENCIA "
                "INNER JOIN ALMACENES A ON A.CODIGOPOSTAL = Z.CPOSTAL "
                "INNER JOIN GRUPOSEMPRESAS G ON G.IDGRUPOSEMPRESAS = Z.GRUPOEMPRESAS "
                "WHERE Z.GRUPOEMPRESAS = %1")
                .arg(idGrupo()));
        // Set up before anything is switched off, so the flag and the controls come back on every
        // way out, exceptions included. The controlsDisabled test covers a failure that happens
        // before disableControls has run.
        const auto limpieza = qScopeGuard([this] {
            CargandoRxZonas = false;
            if (RxZonas.controlsDisabled()) RxZonas.enableControls();
        });
        // The query opens before the memory table is touched, so if it fails the rows already
        // there remain.
        Consulta.open();
        // Must be on before the first append, or the RxZonas hooks would also count and number the
        // rows loaded here.
        CargandoRxZonas = true;
        RxZonas.close();
        RxZonas.open();
        RxZonas.disableControls();
        numeroRxZonas_ = 0;
        for (; !Consulta.eof(); Consulta.next()) {
            RxZonas.append();
            // Copies one value of the current query row into the row being added; both names must
            // exist, in the memory table and in the query.
            const auto copiar = [&](const char* destino, const char* origen) {
                RxZonas.fieldByName(QString::fromLatin1(destino))
                    .setValue(Consulta.fieldByName(QString::fromLatin1(origen)).value());
            };
            copiar("AGENCIA", "AGENCIA");
            copiar("CPOSTAL", "CPOSTAL");
            copiar("NOMBREAGENCIA", "NOMBREAGENCIA");
            copiar("CODIGOAGENCIA", "CODIGOAGENCIA");
            // Source and target names differ here and for the default insurance percentage below,
            // so these pairs cannot be replaced by a copy between equal names.
            copiar("ALMACEN", "IDALMACENES");
            copiar("NOMBREALMACEN", "NOMBREALMACEN");
            copiar("CODIGOALMACEN", "CODIGOALMACEN");
            copiar("LOCALIDAD", "LOCALIDAD");
            copiar("PROVINCIA", "PROVINCIA");
            copiar("SEGURO_MINIMO", "SEGURO_MINIMO");
            copiar("SEGURO_PORCENTAJEPORDEFECTO", "SEGURO_PORDEFECTO");
            copiar("TARIFA_PRECIO_POR_KILO", "TARIFA_PRECIO_POR_KILO");
            // The first row takes 0, and after the last one the counter equals the number of rows,
            // which is where the onNewRecord hook carries on.
            RxZonas.fieldByName(QStringLiteral("ID")).setValue(numeroRxZonas_++);
            RxZonas.post();
        }
        Consulta.close();
    } catch (const db::Error& E) {
        // Database errors have their own handler and are caught ahead of the general clause.
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

// Fills the label list with the ids of the company's shipments. The details are not loaded:
// tAlbaranesVenta_Aux reads them for one shipment at a time.
void TDatos::CargarRxAV_AUX() {
    try {
        enlazarConPrincipal();
        TvdIBQuery Consulta(baseDatos_, transaccion_);
        Consulta.setName(QStringLiteral("ConsultaRxAV_AUX"));
        // Leaves out shipments without an agency, as the shipment record does, so each id listed
        // can also be opened there. The order is ascending by id.
        Consulta.setSelectSql(QStringLiteral(
            "SELECT AUX.IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX AUX "
            "LEFT OUTER JOIN EMPRESAS E ON E.IDEMPRESAS = AUX.EMPRESA "
            "WHERE AUX.EMPRESA = %1 AND AUX.AGENCIATRANSPORTE IS NOT NULL "
            "ORDER BY AUX.IDALBARANESVENTA_AUX")
                                  .arg(idEmpresa()));
        // Runs however the method ends, so a failed load cannot leave the flag on or the controls
        // frozen.
        const auto limpieza = qScopeGuard([this] {
            CargandoRxEtiquetas = false;
            if (RxAV_AUX.controlsDisabled()) RxAV_AUX.enableControls();
        });
        // Opened before the list is emptied, so a query that fails leaves the former rows in
        // place.
        Consulta.open();
        // While this is on, alBorrarFilaMemoria returns at once, so clearing or replacing list
        // rows cannot delete real shipments.
        CargandoRxEtiquetas = true;
        if (!RxAV_AUX.active()) RxAV_AUX.open();
        RxAV_AUX.disableControls();
        RxAV_AUX.emptyTable();
        // Both fields are looked up once, ahead of the loop. The references stay good because
        // neither dataset is closed or redefined while the rows are copied.
        data::Field& Id = RxAV_AUX.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"));
        const data::Field& Origen = Consulta.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"));
        for (; !Consulta.eof(); Consulta.next()) {
            RxAV_AUX.append();
            Id.setValue(Origen.value());
            RxAV_AUX.post();
        }
        // Appending leaves the list on its last row; this puts it back at the start.
        RxAV_AUX.first();
        Consulta.close();
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

// Hook shared by the two label lists, run before one of their rows goes. It deletes the matching
// shipment in the database, but only when the shipment record is open on that same shipment.
void TDatos::alBorrarFilaMemoria(data::DataSet& memoria) {
    // During a load, or with no shipment open, only the list row goes.
    if (CargandoRxEtiquetas || !tAlbaranesVenta_Aux.active() || tAlbaranesVenta_Aux.isEmpty())
        return;
    // Only the shipment the list row stands for goes with it.
    const data::Field& fila = memoria.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"));
    const data::Field& actual =
        tAlbaranesVenta_Aux.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"));
    // With the list on shipment 120 and the record on 118, nothing is deleted from the database. A
    // null id on either side counts as no match.
    if (fila.isNull() || actual.isNull() || fila.asInteger() != actual.asInteger()) return;
    // This delete is committed at once because of CommitOnDelete.
    tAlbaranesVenta_Aux.remove();
}

// Follows each post of the shipment record: first the label list receives the shipment's id, then
// the price is looked up. The list comes first because the price lookup may abort.
void TDatos::tAlbaranesVenta_AuxAfterPost() {
    // Clears the flag on every way out, including an abort thrown by the price lookup.
    const auto limpieza = qScopeGuard([this] { CargandoRxEtiquetas = false; });
    if (RxAV_AUX.active()) {
        // A row being inserted in the list is dropped and started afresh, so nothing half-entered
        // stays in it. The flag is set first so that the hooks see this as the program's own
        // change.
        if (RxAV_AUX.state() == data::State::Insert) {
            CargandoRxEtiquetas = true;
            RxAV_AUX.cancel();
            RxAV_AUX.append();
        }
        // True for the row just appended and also for an existing row being edited. A list that is
        // only being browsed is left as it is.
        if (RxAV_AUX.editing()) {
            RxAV_AUX.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"))
                .setValue(tAlbaranesVenta_Aux.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"))
                              .value());
            RxAV_AUX.post();
        }
    }
    // the write-back of a priced group keeps the cost its documents gave
    if (!CalculandoGastosTransporte) BuscarPrecioTransporte();
}

// Prices a shipment that has no delivery note. It takes warehouse, customer or supplier, agency,
// weight and pallets from the current record and passes them to CalcularGastosTransporteNoAlbaran.
void TDatos::BuscarPrecioTransporte() {
    if (!tAlbaranesVenta_Aux.active()) return;
    const auto campo = [this](const char* nombre) -> const data::Field& {
        return tAlbaranesVenta_Aux.fieldByName(QString::fromLatin1(nombre));
    };
    // A shipment with a delivery note is not priced by this route, nor are the three checks below
    // made for it.
    if (!campo("ALBARANVENTA").isNull()) return;
    if (campo("ALMACEN").isNull()) {
        Aviso(QStringLiteral("Debe seleccionar un almacén antes de confirmar los cambios"));
        // The abort comes after the notice has been shown, so it only has to stop the caller's
        // operation; handlers such as abrirConAviso let it pass without a second message.
        throw ui::Abort();
    }
    if (campo("CLIENTE").isNull() && campo("PROVEEDOR").isNull()) {
        Aviso(QStringLiteral(
            "Debe seleccionar un cliente o un proveedor antes de confirmar los cambios"));
        throw ui::Abort();
    }
    if (campo("AGENCIATRANSPORTE").isNull()) {
        Aviso(QStringLiteral(
            "Debe seleccionar una agencia de transportes antes de confirmar los cambios"));
        throw ui::Abort();
    }
    // The customer wins when both are present, and the flag tells the calculation whose id it
    // gets. Customer 7 is passed as 7 with 0; a record with only supplier 9 is passed as 9 with 1.
    const bool ConCliente = !campo("CLIENTE").isNull();
    CalcularGastosTransporteNoAlbaran(
        campo("ALMACEN").asInteger(),
        ConCliente ? campo("CLIENTE").asInteger() : campo("PROVEEDOR").asInteger(),
        campo("IDALBARANESVENTA_AUX").asInteger(), campo("AGENCIATRANSPORTE").asInteger(),
        ConCliente ? 0 : 1, campo("PESO").asFloat(), campo("PALETS").asFloat());
}

// Lends out one statement kept for updates of the shipment table. It is created without text, so
// the caller has to set its SQL. The reference ends when Enlazar runs again, as that replaces the
// statement.
db::Statement& TDatos::SentenciaUpdateAlbaranAux() {
    enlazarConPrincipal();
    if (!IBSQLUpdateAlbaranAux) throw db::Error(QStringLiteral("Sin conexión a la base de datos."));
    return *IBSQLUpdateAlbaranAux;
}

// Takes the shipment's own id, unlike LeerEstadoEtiqueta, which starts from a delivery note. It
// uses a local statement, so no shared dataset is moved or closed.
EstadoEtiqueta TDatos::LeerEstadoExpedicion(int IdAlbaranVenta_Aux) {
    enlazarConPrincipal();
    if (!transaccion_) throw db::Error(QStringLiteral("Sin conexión a la base de datos."));
    db::Statement Consulta(*transaccion_,
                           QStringLiteral("SELECT ENVIOWSMODIFICADO_SN, TRACKLING "
                                          "FROM ALBARANESVENTA_AUX "
                                          "WHERE IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX"));
    Consulta.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), IdAlbaranVenta_Aux);
    Consulta.execute();
    EstadoEtiqueta estado;
    // Without a row the result keeps its initial values, and IdExpedicion is set only when the
    // shipment exists. The positions 0 and 1 follow the order of the SELECT.
    if (Consulta.fetch()) {
        estado.EnvioWsModificado = Consulta.value(0).toInt();
        estado.Trackling = Consulta.value(1).toString();
        estado.IdExpedicion = IdAlbaranVenta_Aux;
    }
    Consulta.close();
    return estado;
}

// Finds the shipment of a delivery note when EsAlbaran is true, and of a customer return
// otherwise.
int TDatos::ExpedicionDeDocumento(bool EsAlbaran, int IdDocumento) {
    enlazarConPrincipal();
    if (!transaccion_) throw db::Error(QStringLiteral("Sin conexión a la base de datos."));
    // FIRST 1 without an order takes any one row, so if several shipments point to the same
    // document it is not fixed which of them is returned.
    db::Statement Consulta(*transaccion_,
                           EsAlbaran ? QStringLiteral("SELECT FIRST 1 IDALBARANESVENTA_AUX FROM "
                                                      "ALBARANESVENTA_AUX WHERE ALBARANVENTA = :ID")
                                     : QStringLiteral("SELECT FIRST 1 IDALBARANESVENTA_AUX FROM "
                                                      "ALBARANESVENTA_AUX WHERE "
                                                      "ID_CABRMACLIENTE = :ID"));
    Consulta.setParam(QStringLiteral("ID"), IdDocumento);
    Consulta.execute();
    // 0 stands for a document without a shipment.
    const int Id = Consulta.fetch() ? Consulta.value(0).toInt() : 0;
    Consulta.close();
    return Id;
}

// Reads the company's SEUR file path from the settings row with key '01', without opening
// tAgenciasIntegracion.
std::optional<QString> TDatos::RutaFicheroEnvioSEUR(int IdEmpresa) {
    enlazarConPrincipal();
    if (!transaccion_) throw db::Error(QStringLiteral("Sin conexión a la base de datos."));
    // one column of one row: the start-up reads it on every run
    db::Statement Consulta(*transaccion_,
                           QStringLiteral("SELECT RUTAFICHEROENVIO FROM TRANS_AGENCIASINTEGRACION "
                                          "WHERE ID_EMPRESA = :EMPRESA AND CLAVEINTEGRACION = '01'"));
    Consulta.setParam(QStringLiteral("EMPRESA"), IdEmpresa);
    Consulta.execute();
    std::optional<QString> Ruta;
    // The result tells two cases apart: nothing when the company has no such row, and an empty
    // text when the row exists but its path is empty.
    if (Consulta.fetch()) Ruta = Consulta.value(0).toString();
    Consulta.close();
    return Ruta;
}

// Reads whether a delivery note's label was already sent and under which tracking number. It uses
// the courier's own dataset, which is left closed.
EstadoEtiqueta TDatos::LeerEstadoEtiqueta(Mensajeria mensajeria, int IdAlbaranVenta) {
    enlazarConPrincipal();
    // Every courier other than Correos Express and MRW ends up at the SEUR query.
    TvdIBQuery& q = mensajeria == Mensajeria::CorreosExpress ? qEtiquetaCorreosExpress
                    : mensajeria == Mensajeria::MRW          ? qEtiquetaMRW
                                                             : qEtiquetasSEUR;
    // The dataset must be closed before the new parameter, so that opening it runs the query for
    // this note.
    q.close();
    q.setParam(QStringLiteral("PARIDALBARANESVENTA"), IdAlbaranVenta);
    q.open();
    EstadoEtiqueta estado;
    // A note without a shipment returns the initial values untouched.
    if (!q.isEmpty()) {
        estado.Trackling = q.fieldByName(QStringLiteral("TRACKLING")).asString();
        estado.EnvioWsModificado = q.fieldByName(QStringLiteral("ENVIOWSMODIFICADO_SN")).asInteger();
        estado.IdExpedicion = q.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX")).asInteger();
    }
    q.close();
    return estado;
}

// --- Zones and tariffs, agencies, carrier invoices, confirmation data, the courier catalogue,
// the list queries and the courier send data

namespace {

// A list query's text: the columns, tables and joins on one line, then the WHERE line and the
// ORDER BY line, which the filter and order builders rewrite.
QString sqlLista(const QStringList& columnas, const QString& tablas, const QString& condicion,
                 const QString& orden) {
    // The callers supply the keywords: columns A and B with "FROM T", "WHERE X = 1" and "ORDER BY
    // A" give "SELECT A, B FROM T", then the other two on lines of their own. None of the pieces
    // may contain a line break, or the line structure is lost.
    return QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + u' ' + tablas +
           u'\n' + condicion + u'\n' + orden;
}

// The statement with the aliases of tables used once replaced by the tables' names (the
// document series, joined twice, keep theirs): "TABLE ALIAS" becomes "TABLE" and "ALIAS." a
// whole name before a dot becomes "TABLE.". One pass over the text, names read whole.
QString sinAlias(const QString& sql) {
    // Only these aliases are replaced. SERIESD and SERIESRMA stand for the same table and must
    // stay, since both would otherwise become the same name.
    static const std::pair<QLatin1StringView, QLatin1StringView> kAlias[] = {
        {QLatin1StringView("AUX"), QLatin1StringView("ALBARANESVENTA_AUX")},
        {QLatin1StringView("AGT"), QLatin1StringView("AGENCIASTRANSPORTE")},
        {QLatin1StringView("AV"), QLatin1StringView("ALBARANESVENTA")},
        {QLatin1StringView("CABRMACLI"), QLatin1StringView("CABECERARMACLIENTES")},
        {QLatin1StringView("A"), QLatin1StringView("ALMACENES")},
        {QLatin1StringView("C"), QLatin1StringView("CLIENTES")},
        {QLatin1StringView("P"), QLatin1StringView("PROVEEDORES")},
        {QLatin1StringView("AUXCLI"), QLatin1StringView("AUXCLIENTES")},
        {QLatin1StringView("F"), QLatin1StringView("FACTURASTRANSPORTE")}};
    // Gives an empty text for a name that is not an alias. The comparison covers the whole name
    // and respects case, so A is not found inside AUX.
    const auto tablaDeAlias = [](QStringView nombre) -> QLatin1StringView {
        for (const auto& [alias, tabla] : kAlias)
            if (nombre == alias) return tabla;
        return {};
    };
    const auto letraDeNombre = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const qsizetype n = sql.size();
    // Returns the position just past the name that starts at i, or i itself when there is none.
    const auto finDeNombre = [&](qsizetype i) {
        while (i < n && letraDeNombre(sql[i])) ++i;
        return i;
    };
    QString salida;
    // Table names are longer than their aliases, so the result outgrows the input; the extra half
    // avoids repeated reallocation.
    salida.reserve(n + n / 2);
    qsizetype i = 0;
    while (i < n) {
        if (!letraDeNombre(sql[i])) {
            // Blanks, commas, parentheses and line breaks are copied as they are, which keeps the
            // WHERE and ORDER BY lines where sqlLista put them.
            salida += sql[i++];
            continue;
        }
        const qsizetype inicio = i;
        const qsizetype fin = finDeNombre(inicio);
        const QStringView nombre = QStringView(sql).sliced(inicio, fin - inicio);
        // "AUX.PESO" becomes "ALBARANESVENTA_AUX.PESO": the alias is replaced here, and the dot
        // and the column are copied on the next turns.
        if (fin < n && sql[fin] == u'.') {
            if (const QLatin1StringView tabla = tablaDeAlias(nombre); !tabla.isEmpty()) {
                salida += tabla;
                i = fin;
                continue;
            }
        }
        salida += nombre;
        i = fin;
        // " TABLE ALIAS ": the alias goes, with the blank before it
        if (inicio > 0 && sql[inicio - 1] == u' ' && i < n && sql[i] == u' ') {
            // In " ALMACENES A ON " the name just copied is ALMACENES, the next one is A, and A
            // stands for ALMACENES, so " A" is skipped and " ALMACENES ON " remains. A following
            // word that is not this table's alias stays. The test needs a single blank on each
            // side, so the join texts must keep to that spacing.
            const qsizetype inicioAlias = i + 1;
            const qsizetype finAlias = finDeNombre(inicioAlias);
            if (finAlias > inicioAlias && finAlias < n && sql[finAlias] == u' ' &&
                tablaDeAlias(QStringView(sql).sliced(inicioAlias, finAlias - inicioAlias)) ==
                    nombre)
                i = finAlias;
        }
    }
    return salida;
}

// Puts the alias before each column and leaves out those in `salvo`: alias Z with PESO and NOTAS,
// except NOTAS, gives only "Z.PESO".
QStringList columnasDe(const QString& alias, const QStringList& columnas,
                       const QStringList& salvo = {}) {
    QStringList lista;
    for (const QString& c : columnas)
        if (!salvo.contains(c)) lista << alias + u'.' + c;
    return lista;
}

// The display columns the shipment lists share with the shipment record.
const QStringList kColumnasAlbaran = {
    "AV.IDALBARANESVENTA", "AV.SERIEDOCUMENTO AS SERIEALBARAN", "AV.NUMERO AS NUMEROALBARAN",
    "AV.REFERENCIAALBARAN", "AV.FECHAALBARAN", "SERIESD.CODIGO AS CODIGOSERIE"};
const QStringList kColumnasDevolucion = {
    "CABRMACLI.SERIE AS SERIERMA", "CABRMACLI.NUMERO AS NUMERORMA",
    "CABRMACLI.REFERENCIA AS REFERENCIARMA", "CABRMACLI.FECHAALTA AS FECHARMA",
    "SERIESRMA.CODIGO AS CODIGOSERIERMA"};
const QStringList kColumnasCliente = {
    "C.IDCLIENTES AS IDCLIENTE", "C.NOMBRE AS NOMBRECLIENTE", "C.CODIGO AS CODIGOCLIENTE",
    "C.RAZONSOCIAL AS RAZONSOCIALCLIENTE", "C.DIRECCION AS DIRECCIONCLIENTE",
    "C.LOCALIDAD AS LOCALIDADCLIENTE", "C.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE",
    "C.PROVINCIA AS PROVINCIACLIENTE"};
const QStringList kColumnasProveedor = {
    "P.NOMBRE AS NOMBREPROVEEDOR", "P.CODIGO AS CODIGOPROVEEDOR",
    "P.RAZONSOCIAL AS RAZONSOCIALPROVEEDOR", "P.DIRECCION AS DIRECCIONPROVEEDOR",
    "P.LOCALIDAD AS LOCALIDADPROVEEDOR", "P.CODIGOPOSTAL AS CODIGOPOSTALPROVEEDOR",
    "P.PROVINCIA AS PROVINCIAPROVEEDOR", "P.TELEFONO1 AS TELEFONOPROVEEDOR",
    "P.TELEFONO2 AS TELEFONO2PROVEEDOR", "P.EMAIL1 AS EMAILPROVEEDOR", "P.PAIS AS PAISPROVEEDOR"};
const QStringList kColumnasClienteOcasional = {
    "AUXCLI.NOMBRE AS NOMBRECLIENTEAUX", "AUXCLI.CODIGO AS CODIGOCLIENTEAUX",
    "AUXCLI.RAZONSOCIAL AS RAZONSOCIALCLIENTEAUX", "AUXCLI.DIRECCION AS DIRECCIONCLIENTEAUX",
    "AUXCLI.LOCALIDAD AS LOCALIDADCLIENTEAUX", "AUXCLI.CODIGOPOSTAL AS CODIGOPOSTALCLIENTEAUX",
    "AUXCLI.PROVINCIA AS PROVINCIACLIENTEAUX"};

// Has no blank at its end, so a join added after it must begin with one. All joins are outer and
// start from AUX, which the caller's FROM has to introduce under that alias.
const char* const kUnionesExpedicion =
    "LEFT OUTER JOIN AGENCIASTRANSPORTE AGT ON AGT.IDAGENCIASTRANSPORTE = AUX.AGENCIATRANSPORTE "
    "LEFT OUTER JOIN ALBARANESVENTA AV ON AV.IDALBARANESVENTA = AUX.ALBARANVENTA "
    "LEFT OUTER JOIN SERIESDOCUMENTOS SERIESD ON SERIESD.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO "
    "LEFT OUTER JOIN CABECERARMACLIENTES CABRMACLI ON CABRMACLI.IDCABRMA = AUX.ID_CABRMACLIENTE "
    "LEFT OUTER JOIN SERIESDOCUMENTOS SERIESRMA ON SERIESRMA.IDSERIESDOCUMENTOS = CABRMACLI.SERIE "
    "LEFT OUTER JOIN ALMACENES A ON A.IDALMACENES = AUX.ALMACEN "
    "LEFT OUTER JOIN CLIENTES C ON C.IDCLIENTES = AUX.CLIENTE "
    "LEFT OUTER JOIN PROVEEDORES P ON P.IDPROVEEDORES = AUX.PROVEEDOR "
    "LEFT OUTER JOIN AUXCLIENTES AUXCLI ON AUXCLI.IDAUXCLI = AUX.ID_CLIENTEOCASIONAL";

// The origin warehouse of a zone: the group's first warehouse with the zone's postal code, so
// two warehouses sharing a code do not list the zone twice.
const char* const kAlmacenDeZona =
    "LEFT OUTER JOIN ALMACENES A ON A.IDALMACENES = (SELECT MIN(A2.IDALMACENES) FROM ALMACENES A2 "
    "WHERE A2.CODIGOPOSTAL = Z.CPOSTAL AND A2.GRUPOEMPRESAS = Z.GRUPOEMPRESAS)";

// An editable dataset committing its posts and deletes.
void conCommit(TvdIBDataSet& ds, bool alBorrar, bool alDesplazar) {
    // CommitOnScroll is meant for the two grids of destinations and tariffs; the other datasets
    // pass false for it.
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.CommitOnDelete = alBorrar;
    ds.CommitOnScroll = alDesplazar;
}

// Gives a dataset its three write statements and its key generator. The columns must be the
// table's own, key included; names that the SELECT takes from joined tables stay out, so they are
// shown but never written.
void definirTabla(TvdIBDataSet& ds, const QString& tabla, const QString& clave,
                  const QStringList& columnas, const QString& generador) {
    ds.setInsertSql(insertarEn(tabla, columnas));
    ds.setModifySql(modificarEn(tabla, columnas, clave));
    ds.setDeleteSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(tabla, clave));
    ds.setGenerator(generador, clave);
}

}  // namespace

// Builds the datasets for zones, tariffs, agencies, carrier invoices, the courier catalogue, the
// lists and the TIPSA sendings. It only sets texts and hooks; enlazarComplementos must name each
// of these datasets to give it the connection.
void TDatos::crearComplementos() {
    // Zones of one agency seen from one origin
    const QStringList columnasZona = {"IDZONAS", "AGENCIA", "NOMBREZONA", "CODIGOZONA",
                                      "CPOSTAL", "LOCALIDAD", "PROVINCIA", "PRECIOKG",
                                      "GRUPOEMPRESAS", "CAMBIO_A_TONELADA_DESDE_KG"};
    tZonas.setName(QStringLiteral("tZonas"));
    // Shows the zones of one agency that start from one postal code. Agency and warehouse columns
    // are for display, as columnasZona alone goes into the write statements.
    tZonas.setSelectSql(
        QStringLiteral("SELECT ") + columnasDe(QStringLiteral("Z"), columnasZona).join(", ") +
        QStringLiteral(
            ", AGT.CODIGO AS CODIGOAGENCIA, AGT.NOMBRE AS NOMBREAGENCIA, AGT.KGSUPERADOS, "
            "AGT.TARIFA_PRECIO_POR_KILO, AGT.TARIFAPRECIOS_POR_PALET_SN, AGT.FOTO AS AGENCIA_FOTO, "
            "A.CODIGO AS CODIGOALMACEN, A.NOMBRE AS NOMBREALMACEN, "
            "A.CODIGOPOSTAL AS CODIGOPOSTALALMACEN, A.LOCALIDAD AS LOCALIDADALMACEN "
            "FROM ZONAS_AGENCIAS Z "
            "LEFT OUTER JOIN AGENCIASTRANSPORTE AGT ON AGT.IDAGENCIASTRANSPORTE = Z.AGENCIA ") +
        QString::fromLatin1(kAlmacenDeZona) +
        QStringLiteral("\nWHERE Z.AGENCIA = :IDAGENCIAS AND Z.CPOSTAL = :CPOSTAL\n"
                       "ORDER BY Z.CODIGOZONA"));
    definirTabla(tZonas, QStringLiteral("ZONAS_AGENCIAS"), QStringLiteral("IDZONAS"),
                 columnasZona, QStringLiteral("GENIDZONAS_AGENCIAS"));
    conCommit(tZonas, true, false);
    // The new zone needs its company group, because qZonas and kAlmacenDeZona both look zones up
    // by it.
    tZonas.onNewRecord = [](data::DataSet& ds) { AsignarCamposEmpresa(&ds); };
    dsZonas.setDataSet(&tZonas);
    dsZonas.setAutoEdit(false);

    const QStringList columnasDestino = {"ZONA",         "CPOSTAL",    "LOCALIDAD", "PROVINCIA",
                                         "REEXPEDICION", "IDDESTINOS", "CODIGOPAIS"};
    tDestinos.setName(QStringLiteral("tDestinos"));
    // Destinations depend on a zone: the IDZONAS parameter has to change and the dataset be
    // reopened when the current zone changes.
    tDestinos.setSelectSql(QStringLiteral("SELECT ") +
                           columnasDe(QStringLiteral("D"), columnasDestino).join(", ") +
                           QStringLiteral(" FROM DESTINOS D\nWHERE D.ZONA = :IDZONAS\n"
                                          "ORDER BY D.CPOSTAL"));
    definirTabla(tDestinos, QStringLiteral("DESTINOS"), QStringLiteral("IDDESTINOS"),
                 columnasDestino, QStringLiteral("GENIDDESTINOS"));
    conCommit(tDestinos, true, true);
    dsDestinos.setDataSet(&tDestinos);

    const QStringList columnasTarifa = {"PESO",   "PRECIO", "ZONA", "IDTARIFAS_AGENCIAS",
                                        "PALETS", "FIJOPORTRAMO"};
    tTarifasPrecios.setName(QStringLiteral("tTarifasPrecios"));
    // Each zone keeps separate price steps according to the PALETS value, and only one set is
    // shown at a time. PrepararMantenimientoZonas opens the set with 0.
    tTarifasPrecios.setSelectSql(
        QStringLiteral("SELECT ") + columnasDe(QStringLiteral("T"), columnasTarifa).join(", ") +
        QStringLiteral(" FROM TARIFAS_AGENCIAS T\nWHERE T.ZONA = :IDZONAS AND T.PALETS = :ParPalets\n"
                       "ORDER BY T.PESO"));
    definirTabla(tTarifasPrecios, QStringLiteral("TARIFAS_AGENCIAS"),
                 QStringLiteral("IDTARIFAS_AGENCIAS"), columnasTarifa,
                 QStringLiteral("GENIDTARIFAS_AGENCIAS"));
    conCommit(tTarifasPrecios, true, true);
    dstTarifasPrecios.setDataSet(&tTarifasPrecios);

    const QStringList columnasReexpedicion = {"PESO",   "PRECIO", "AGENCIA", "IDTARIFAS_REEXPEDICION",
                                              "PALETS", "FIJOPORTRAMO"};
    tReexpediciones.setName(QStringLiteral("tReexpediciones"));
    // These prices hang from the agency and not from a zone. PRECIOKGR comes from the agency row
    // and is read only here; tAgencias is the dataset that changes it.
    tReexpediciones.setSelectSql(
        QStringLiteral("SELECT ") +
        columnasDe(QStringLiteral("T"), columnasReexpedicion).join(", ") +
        QStringLiteral(", AGT.PRECIOKGR FROM TARIFAS_REEXPEDICION T "
                       "LEFT OUTER JOIN AGENCIASTRANSPORTE AGT "
                       "ON AGT.IDAGENCIASTRANSPORTE = T.AGENCIA\n"
                       "WHERE T.AGENCIA = :IdAgencias\nORDER BY T.PESO"));
    definirTabla(tReexpediciones, QStringLiteral("TARIFAS_REEXPEDICION"),
                 QStringLiteral("IDTARIFAS_REEXPEDICION"), columnasReexpedicion,
                 QStringLiteral("GENIDTARIFAS_REEXPEDICION"));
    conCommit(tReexpediciones, true, false);
    dsReexpediciones.setDataSet(&tReexpediciones);

    // The agencies of the run's company group
    const QStringList columnasAgencia = {
        "IDAGENCIASTRANSPORTE", "CODIGO", "NOMBRE", "GRUPOEMPRESAS", "DIRECCION", "LOCALIDAD",
        "PROVINCIA", "CODIGOPOSTAL", "TELEFONO1", "BANCO", "CUENTABANCARIA", "CONTACTO",
        "REPRESENTANTE", "TRACKING", "INTERVALOKG", "PRECIOKGR", "KGSUPERADOS",
        "PORCENTAJEINCREMENTOPORTES", "FORMAPAGO", "USUARIOALTA", "FECHAALTA",
        "USUARIOMODIFICACION", "FECHAMODIFICACION"};
    tAgenciasTransporte.setName(QStringLiteral("tAgenciasTransporte"));
    tAgenciasTransporte.setSelectSql(
        QStringLiteral("SELECT ") + columnasDe(QStringLiteral("AGT"), columnasAgencia).join(", ") +
        QStringLiteral(", FP.CODIGO AS CODIGOFORMAPAGO, FP.NOMBRE AS NOMBREFORMAPAGO "
                       "FROM AGENCIASTRANSPORTE AGT "
                       "LEFT OUTER JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = AGT.FORMAPAGO\n"
                       "WHERE AGT.GRUPOEMPRESAS = :GRUPOEMPRESAS"));
    definirTabla(tAgenciasTransporte, QStringLiteral("AGENCIASTRANSPORTE"),
                 QStringLiteral("IDAGENCIASTRANSPORTE"), columnasAgencia,
                 QStringLiteral("GENIDAGENCIASTRANSPORTE"));
    conCommit(tAgenciasTransporte, false, false);
    tAgenciasTransporte.AvisoCommit = true;
    tAgenciasTransporte.TextoAvisoCommit = QStringLiteral("¿ Confirma los cambios para la Agencia ?");
    tAgenciasTransporte.TextoAvisoRollback = QStringLiteral("¿ Confirma la Cancelación ?");
    tAgenciasTransporte.ControlAuditoria = true;
    // The group and the user are read at each opening, because both are 0 while the constructor
    // runs.
    tAgenciasTransporte.beforeOpen = [this](data::DataSet& ds) {
        asignarSiExiste(tAgenciasTransporte, QStringLiteral("GRUPOEMPRESAS"), idGrupo());
        tAgenciasTransporte.IdUsuarioActivo = idUsuario();
        Q_UNUSED(ds);
    };
    dsAgenciasTransporte.setDataSet(&tAgenciasTransporte);

    // One carrier invoice
    const QStringList columnasFactura = {"IDFACTURASTRANSPORTE", "SERIE", "NUMERO", "FECHA",
                                         "TOTAL", "REFERENCIA", "AGENCIA"};
    tFacturacionOtros.setName(QStringLiteral("tFacturacionOtros"));
    // Holds a single invoice, chosen by its key. The agency's name is for display and follows the
    // AGENCIA column, which is what gets saved.
    tFacturacionOtros.setSelectSql(
        QStringLiteral("SELECT ") + columnasDe(QStringLiteral("F"), columnasFactura).join(", ") +
        QStringLiteral(", AGT.NOMBRE AS NOMBREAGENCIA FROM FACTURASTRANSPORTE F "
                       "LEFT OUTER JOIN AGENCIASTRANSPORTE AGT ON AGT.IDAGENCIASTRANSPORTE = F.AGENCIA\n"
                       "WHERE F.IDFACTURASTRANSPORTE = :IDFACTURASTRANSPORTE"));
    definirTabla(tFacturacionOtros, QStringLiteral("FACTURASTRANSPORTE"),
                 QStringLiteral("IDFACTURASTRANSPORTE"), columnasFactura,
                 QStringLiteral("GENIDFACTURASTRANSPORTE"));
    conCommit(tFacturacionOtros, true, false);
    dsFacturacionOtros.setDataSet(&tFacturacionOtros);
    dsFacturacionOtros.setAutoEdit(false);

    // The confirmation data of the company's shipments; only those columns are written.
    tExpedicionesOtros.setName(QStringLiteral("tExpedicionesOtros"));
    tExpedicionesOtros.setSelectSql(QStringLiteral(
        "SELECT AUX.IDALBARANESVENTA_AUX, AUX.AGENCIATRANSPORTE, AUX.FECHAENVIO, AUX.MATRICULA, "
        "AUX.CONDUCTOR, AUX.STATUSENVIO, AUX.NOTAS, AGT.CODIGO AS CODIGOAGENCIA, "
        "AGT.NOMBRE AS NOMBREAGENCIA FROM ALBARANESVENTA_AUX AUX "
        "LEFT OUTER JOIN AGENCIASTRANSPORTE AGT ON AGT.IDAGENCIASTRANSPORTE = AUX.AGENCIATRANSPORTE\n"
        "WHERE AUX.EMPRESA = :parEmpresa AND AUX.AGENCIATRANSPORTE IS NOT NULL"));
    // Writes just these five columns of a table that tAlbaranesVenta_Aux also writes, so
    // confirming a sending cannot undo changes to the rest of the shipment. NOTAS is read but not
    // saved.
    tExpedicionesOtros.setModifySql(modificarEn(
        QStringLiteral("ALBARANESVENTA_AUX"),
        {"AGENCIATRANSPORTE", "FECHAENVIO", "MATRICULA", "CONDUCTOR", "STATUSENVIO"},
        QStringLiteral("IDALBARANESVENTA_AUX")));
    tExpedicionesOtros.setGenerator(QStringLiteral("GENIDALBARANESVENTA_AUX"),
                                    QStringLiteral("IDALBARANESVENTA_AUX"));
    conCommit(tExpedicionesOtros, true, false);
    // This is not the local asignarParametrosEmpresa: the capital letter and the pointer argument
    // mark a different function.
    tExpedicionesOtros.beforeOpen = [](data::DataSet& ds) { AsignarParametrosEmpresa(&ds); };
    dsExpedicionesOtros.setDataSet(&tExpedicionesOtros);

    // The courier catalogue rows of one integration key and kind
    const QStringList columnasProducto = {"ID_TRANS_AGENCIASPRODUCTOS", "ID_AGENCIATRANSPORTE",
                                          "TIPO", "CLAVEINTEGRACION", "CODIGOPRODUCTO",
                                          "NOMBREPRODUCTO", "OBSERVACIONES"};
    tAgenciasProductos.setName(QStringLiteral("tAgenciasProductos"));
    tAgenciasProductos.setSelectSql(
        QStringLiteral("SELECT ") + columnasDe(QStringLiteral("P"), columnasProducto).join(", ") +
        QStringLiteral(" FROM TRANS_AGENCIASPRODUCTOSERVICIO P\n"
                       "WHERE P.CLAVEINTEGRACION = :PARCLAVE AND P.TIPO = :PARTIPO\n"
                       "ORDER BY P.CODIGOPRODUCTO"));
    definirTabla(tAgenciasProductos, QStringLiteral("TRANS_AGENCIASPRODUCTOSERVICIO"),
                 QStringLiteral("ID_TRANS_AGENCIASPRODUCTOS"), columnasProducto,
                 QStringLiteral("GENID_TRANS_AGENCIASPRODUCTOS"));
    conCommit(tAgenciasProductos, false, false);
    tAgenciasProductos.AvisoCommit = true;
    tAgenciasProductos.ControlAuditoria = true;
    tAgenciasProductos.beforeOpen = [this](data::DataSet&) {
        tAgenciasProductos.IdUsuarioActivo = idUsuario();
    };
    // The three values come from members that the window must set before adding a row. The SELECT
    // filters on key and type, so a row with other values would disappear from the list once it is
    // reopened.
    tAgenciasProductos.onNewRecord = [this](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("CLAVEINTEGRACION")).setValue(ClaveIntegracionAgencias);
        ds.fieldByName(QStringLiteral("ID_AGENCIATRANSPORTE"))
            .setValue(AgenciaTrasporteProductoServicio);
        ds.fieldByName(QStringLiteral("TIPO")).setValue(TipoProductoServicio);
    };
    dsAgenciasProductos.setDataSet(&tAgenciasProductos);

    // The zone list of the zones window. The tables go by their names, as the saved filters
    // write their columns.
    qZonas.setName(QStringLiteral("qZonas"));
    // The agency join is an inner one and the warehouse join an outer one: a zone without a
    // matching warehouse is still listed, with its warehouse columns null.
    qZonas.setSelectSql(sqlLista(
        {"ZONAS_AGENCIAS.IDZONAS", "ZONAS_AGENCIAS.AGENCIA", "ZONAS_AGENCIAS.NOMBREZONA",
         "ZONAS_AGENCIAS.CODIGOZONA", "ZONAS_AGENCIAS.CPOSTAL", "ZONAS_AGENCIAS.LOCALIDAD",
         "ZONAS_AGENCIAS.PROVINCIA", "ZONAS_AGENCIAS.GRUPOEMPRESAS",
         "AGENCIASTRANSPORTE.CODIGO AS CODIGOAGENCIA", "AGENCIASTRANSPORTE.NOMBRE AS NOMBREAGENCIA",
         "ALMACENES.IDALMACENES AS ALMACEN", "ALMACENES.CODIGO AS CODIGOALMACEN",
         "ALMACENES.NOMBRE AS NOMBREALMACEN"},
        QStringLiteral(
            "FROM ZONAS_AGENCIAS INNER JOIN AGENCIASTRANSPORTE "
            "ON AGENCIASTRANSPORTE.IDAGENCIASTRANSPORTE = ZONAS_AGENCIAS.AGENCIA "
            "LEFT OUTER JOIN ALMACENES ON ALMACENES.IDALMACENES = (SELECT MIN(A2.IDALMACENES) "
            "FROM ALMACENES A2 WHERE A2.CODIGOPOSTAL = ZONAS_AGENCIAS.CPOSTAL "
            "AND A2.GRUPOEMPRESAS = ZONAS_AGENCIAS.GRUPOEMPRESAS)"),
        QStringLiteral("WHERE (ZONAS_AGENCIAS.GRUPOEMPRESAS = :PARGRUPOEMPRESAS)"),
        QStringLiteral("ORDER BY AGENCIASTRANSPORTE.CODIGO, ALMACENES.CODIGO")));
    dsZonasQuery.setDataSet(&qZonas);
    dsZonasQuery.setAutoEdit(false);

    // The shipment list of the label window. Tables used once go by their names, as the saved
    // filters write their columns; the carrier invoice's columns stand in for the shipment's
    // copies of them.
    const QStringList copiasFactura = {"SERIEFACTURA", "TOTALFACTURA", "FECHAFACTURA"};
    qAlbaranesVenta_Aux.setName(QStringLiteral("qAlbaranesVenta_Aux"));
    // sinAlias goes over the finished statement, so the column lists and joins can be written with
    // aliases and shared with qFacturacion, which keeps them.
    qAlbaranesVenta_Aux.setSelectSql(sinAlias(sqlLista(
        columnasDe(QStringLiteral("AUX"), kColumnasExpedicion, copiasFactura) +
            QStringList{"AGT.CODIGO AS CODIGOAGENCIA", "AGT.NOMBRE AS NOMBREAGENCIA",
                        "F.SERIE AS SERIEFACTURA", "F.NUMERO AS NUMEROFACTURA",
                        "F.FECHA AS FECHAFACTURA", "F.TOTAL AS TOTALFACTURA",
                        "F.REFERENCIA AS REFERENCIAFACTURA"} +
            kColumnasAlbaran + kColumnasDevolucion +
            QStringList{"A.CODIGO AS CODIGOALMACEN", "A.NOMBRE AS NOMBREALMACEN",
                        "A.CODIGOPOSTAL AS CODIGOPOSTALALMACEN",
                        "A.LOCALIDAD AS LOCALIDADALMACEN"} +
            kColumnasCliente + kColumnasProveedor + kColumnasClienteOcasional,
        QStringLiteral("FROM ALBARANESVENTA_AUX AUX ") + QString::fromLatin1(kUnionesExpedicion) +
            QStringLiteral(" LEFT OUTER JOIN FACTURASTRANSPORTE F "
                           "ON F.IDFACTURASTRANSPORTE = AUX.FACTURA"),
        QStringLiteral("WHERE ((AUX.EMPRESA = :ParEmpresa) AND (AUX.AGENCIATRANSPORTE IS NOT NULL))"),
        QStringLiteral("ORDER BY AUX.IDALBARANESVENTA_AUX DESC"))));
    // These four hold either the delivery note's or the return's data, so the grid needs one set
    // of columns for both kinds of document.
    qAlbaranesVenta_Aux.addCalculatedField(QStringLiteral("SerieDocumento"),
                                           data::FieldType::String, 4);
    qAlbaranesVenta_Aux.addCalculatedField(QStringLiteral("NumeroDocumento"),
                                           data::FieldType::Integer);
    qAlbaranesVenta_Aux.addCalculatedField(QStringLiteral("FechaDocumento"),
                                           data::FieldType::DateTime);
    qAlbaranesVenta_Aux.addCalculatedField(QStringLiteral("ReferenciaDocumento"),
                                           data::FieldType::String, 20);
    // ES_RMA chooses the source: 1 takes the series from CODIGOSERIERMA, while 0 or null takes it
    // from CODIGOSERIE. The other three fields follow the same choice.
    qAlbaranesVenta_Aux.onCalcFields = [](data::DataSet& ds) {
        const data::Field& rma = ds.fieldByName(QStringLiteral("ES_RMA"));
        const bool esRma = !rma.isNull() && rma.asInteger() != 0;
        const auto copiar = [&](const char* destino, const char* devolucion, const char* albaran) {
            ds.fieldByName(QString::fromLatin1(destino))
                .setValue(ds.fieldByName(QString::fromLatin1(esRma ? devolucion : albaran)).value());
        };
        copiar("SerieDocumento", "CODIGOSERIERMA", "CODIGOSERIE");
        copiar("NumeroDocumento", "NUMERORMA", "NUMEROALBARAN");
        copiar("FechaDocumento", "FECHARMA", "FECHAALBARAN");
        copiar("ReferenciaDocumento", "REFERENCIARMA", "REFERENCIAALBARAN");
    };
    dsAlbaranesVenta_AuxQuery.setDataSet(&qAlbaranesVenta_Aux);
    dsAlbaranesVenta_AuxQuery.setAutoEdit(false);

    // The invoicing list
    qFacturacion.setName(QStringLiteral("qFacturacion"));
    // Here the invoice columns are the shipment's own copies, as the invoice table is not joined,
    // unlike in qAlbaranesVenta_Aux. It adds the transport costs of note and return and both
    // delivery addresses.
    qFacturacion.setSelectSql(sqlLista(
        columnasDe(QStringLiteral("AUX"), kColumnasExpedicion, {"IMAGENTRACKLING"}) +
            QStringList{"AGT.CODIGO AS CODIGOAGENCIA", "AGT.NOMBRE AS NOMBREAGENCIA"} +
            kColumnasAlbaran +
            QStringList{"AV.COSTE_PORTES", "AV.PORTES AS PORTESALBARAN"} + kColumnasDevolucion +
            QStringList{"CABRMACLI.COSTOPORTES AS COSTOSPORTESRMA",
                        "DE1.DIRECCION AS DIRECCIONDIRECCIONENVIO1",
                        "DE1.LOCALIDAD AS LOCALIDADDIRECCIONENVIO1",
                        "DE1.CODIGOPOSTAL AS CODIGOPOSTALDIRECCIONENVIO1",
                        "DE1.PROVINCIA AS PROVINCIADIRECCIONENVIO1",
                        "DE2.DIRECCION AS DIRECCIONDIRECCIONENVIO2",
                        "DE2.LOCALIDAD AS LOCALIDADDIRECCIONENVIO2",
                        "DE2.CODIGOPOSTAL AS CODIGOPOSTALDIRECCIONENVIO2",
                        "DE2.PROVINCIA AS PROVINCIADIRECCIONENVIO2"} +
            kColumnasCliente + kColumnasProveedor +
            QStringList{"A.CODIGOPOSTAL AS CODIGOPOSTALALMACEN"} + kColumnasClienteOcasional,
        QStringLiteral("FROM ALBARANESVENTA_AUX AUX ") + QString::fromLatin1(kUnionesExpedicion) +
            QStringLiteral(
                " LEFT OUTER JOIN DIRECCIONESENVIO DE1 ON DE1.IDDIRECCIONESENVIO = AV.DIRECCIONENVIO "
                "LEFT OUTER JOIN DIRECCIONESENVIO DE2 ON DE2.IDDIRECCIONESENVIO = AUX.DIRECCIONENVIO"),
        QStringLiteral("WHERE ((AUX.EMPRESA = :parEmpresa) AND (AUX.AGENCIATRANSPORTE IS NOT NULL))"),
        QStringLiteral("ORDER BY AUX.IDALBARANESVENTA_AUX")));
    // the invoicing list reads its selection once, forward: only the current row is kept
    qFacturacion.setUniDirectional(true);

    // The TIPSA send data
    const QString destinatario = QStringLiteral(
        "AUX.DESTINATARIO_NOMBRE1 AS DESTINO_NOMBRE1, AUX.DESTINATARIO_DIRECCION1 AS DESTINO_DIRECCION, "
        "AUX.DESTINATARIO_POBLACION AS DESTINO_POBLACION, AUX.CPDESTINO_TRANSPORTE AS DESTINO_CP, "
        "AUX.DESTINATARIO_TELEFONO1 AS DESTINO_TELEFONO1, AUX.DESTINATARIO_MOVIL AS DESTINO_MOVIL, "
        "AUX.DESTINATARIO_MAIL AS DESTINO_EMAIL, AUX.DESTINATARIO_CONTACTO AS PERSONACONTACTO, "
        "AUX.DESTINATARIO_MAIL_SN AS DESTINO_MAIL_SN, AUX.DESTINATARIO_SMS_SN AS DESTINO_SMS_SN, ");
    // The SELECT starts in this piece, and this one, `destinatario` and `envio` each end in a
    // comma, so they must be followed by at least one more column.
    const QString remitente = QStringLiteral(
        "SELECT A.NOMBRE AS ORIGEN_NOMBRE, A.DIRECCION AS ORIGEN_DIRECCION, "
        "A.LOCALIDAD AS ORIGEN_POBLACION, A.CODIGOPOSTAL AS ORIGEN_CP, "
        "A.TELEFONO1 AS ORIGEN_TELEFONO, ");
    const QString envio = QStringLiteral(
        "AUX.DESTINATARIO_TIPOSERVICIO AS DESTINO_TIPOSERVICIO, AUX.INTEGRACION_NALBARAN AS NALBARAN, "
        "AUX.BULTOS, AUX.NOTASTRASANPORTE AS OBSERVACIONES, ");
    qEnvioAlbaranTIPSA.setName(QStringLiteral("qEnvioAlbaranTIPSA"));
    // Starts from the delivery note. The warehouse is the sender, and the note's customer is read
    // as well under the DROP_ORIGEN names, with DROPSHIPPING_SN beside it for whoever chooses
    // between the two.
    qEnvioAlbaranTIPSA.setSelectSql(
        remitente +
        QStringLiteral("C.NOMBRE AS DROP_ORIGEN_NOMBRE, C.DIRECCION AS DROP_ORIGEN_DIRECCION, "
                       "C.LOCALIDAD AS DROP_ORIGEN_POBLACION, C.CODIGOPOSTAL AS DROP_ORIGEN_CP, "
                       "C.TELEFONO1 AS DROP_ORIGEN_TELEFONO, ") +
        destinatario + QStringLiteral("AUX.DESTINATARIO_RETORNO, AUX.DROPSHIPPING_SN, ") + envio +
        QStringLiteral(
            "AUX.REEMBOLSO_IMPORTE, S.CODIGO || ' / ' || AV.NUMERO AS REFERENCIA, "
            "AUX.IDALBARANESVENTA_AUX FROM ALBARANESVENTA AV "
            "INNER JOIN ALBARANESVENTA_AUX AUX ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX "
            "LEFT OUTER JOIN ALMACENES A ON A.IDALMACENES = AUX.ALMACEN "
            "LEFT OUTER JOIN CLIENTES C ON C.IDCLIENTES = AV.CLIENTE "
            "LEFT OUTER JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO "
            "WHERE AV.IDALBARANESVENTA = :IDALBARAN"));
    qEnvioRMATIPSA.setName(QStringLiteral("qEnvioRMATIPSA"));
    // The same sending for a customer return. It has no customer origin, return flag, dropshipping
    // or cash-on-delivery columns, so code serving both queries must look for those fields before
    // reading them. Series A with number 15 gives the reference "A / 15"; a return without a
    // series gives null, as SQL joins null to nothing.
    qEnvioRMATIPSA.setSelectSql(
        remitente + destinatario + envio +
        QStringLiteral(
            "S.CODIGO || ' / ' || R.NUMERO AS REFERENCIA, AUX.IDALBARANESVENTA_AUX "
            "FROM CABECERARMACLIENTES R "
            "INNER JOIN ALBARANESVENTA_AUX AUX ON AUX.ID_CABRMACLIENTE = R.IDCABRMA "
            "LEFT OUTER JOIN ALMACENES A ON A.IDALMACENES = AUX.ALMACEN "
            "LEFT OUTER JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = R.SERIE "
            "WHERE R.IDCABRMA = :IDRMA"));
    qEnvioAlbaranNAlbaranTIPSA.setName(QStringLiteral("qEnvioAlbaranNAlbaranTIPSA"));
    // Goes the other way round: from the number the courier integration stored on the shipment
    // back to the delivery note.
    qEnvioAlbaranNAlbaranTIPSA.setSelectSql(QStringLiteral(
        "SELECT AV.IDALBARANESVENTA, AUX.DROPSHIPPING_SN FROM ALBARANESVENTA AV "
        "INNER JOIN ALBARANESVENTA_AUX AUX ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX "
        "WHERE AUX.INTEGRACION_NALBARAN = :PARINTEGRACION_NALBARAN"));
}

// Counterpart of the list in Enlazar for the datasets of crearComplementos; a dataset added there
// needs an entry here.
void TDatos::enlazarComplementos(db::Database& BaseDatos, db::Transaction& Transaccion) {
    data::SqlDataSet* conjuntos[] = {
        &tZonas, &tDestinos, &tTarifasPrecios, &tReexpediciones, &tAgenciasTransporte,
        &tFacturacionOtros, &tExpedicionesOtros, &tAgenciasProductos, &qZonas,
        &qAlbaranesVenta_Aux, &qFacturacion, &qEnvioAlbaranTIPSA, &qEnvioRMATIPSA,
        &qEnvioAlbaranNAlbaranTIPSA};
    for (data::SqlDataSet* ds : conjuntos) {
        if (ds->active()) ds->close();
        ds->setDatabase(&BaseDatos);
        ds->setTransaction(&Transaccion);
    }
    // Both statements belong to the given transaction, so they are made anew each time the
    // connection is set.
    IBSQLActualizarTracking = std::make_unique<db::Statement>(
        Transaccion, QStringLiteral("update AGENCIASTRANSPORTE\nset TRACKING = :ParTRACKING\n"
                                    "where (IDAGENCIASTRANSPORTE = :ParIDAgencia)"));
    // Left without SQL; whoever borrows it through SentenciaUpdateAlbaranAux sets the text.
    IBSQLUpdateAlbaranAux = std::make_unique<db::Statement>(Transaccion);
}

// Brings the zones window to a given agency and warehouse. The steps go from the general to the
// particular: the agency and warehouse list, the zones of the row found, and then the destinations
// and prices of the current zone, since each one takes its parameters from the one before.
void TDatos::PrepararMantenimientoZonas(int IdAgencia_, int IdAlmacen) {
    CargarRxZonas();
    enlazarConPrincipal();
    // Places the list on the requested pair; the row it ends on, whichever it is, decides
    // everything opened below.
    SituarZonaAgenciaAlmacen(RxZonas, Consultas, IdAgencia_, IdAlmacen);
    // An empty list is read as agency 0 with an empty postal code, so the details are still opened
    // and do not keep data from an earlier visit.
    const int Agencia = RxZonas.isEmpty()
                            ? 0
                            : RxZonas.fieldByName(QStringLiteral("AGENCIA")).asInteger();
    const QString CPostal =
        RxZonas.isEmpty() ? QString() : RxZonas.fieldByName(QStringLiteral("CPOSTAL")).asString();
    AbrirConsultaAgencia(Agencia, CPostal, &tZonas);
    AbrirConsultaAgencia(Agencia, CPostal, &tReexpediciones);
    AbrirdsAgencias(Agencia);
    data::DataSet* Zona = dsZonas.dataSet();
    // The zones may have failed to open or have no rows; the id 0 then stands for no zone in the
    // two openings below.
    const int IdZona = Zona && Zona->active() && !Zona->isEmpty()
                           ? Zona->fieldByName(QStringLiteral("IDZONAS")).asInteger()
                           : 0;
    AbrirConsultaZona(IdZona, &tDestinos);
    // The last argument picks the price set with PALETS at 0.
    AbrirTarifasZona(IdZona, &tTarifasPrecios, 0);
}

// Brings the label window to one shipment: it loads the list, moves to the row, and opens the
// shipment record for the row where the list ended up.
void TDatos::PrepararMantenimientoEtiquetas(int IdExpedicion) {
    CargarRxAV_AUX();
    CargandoRxEtiquetas = true;
    SituarEtiqueta(RxAV_AUX, IdExpedicion);
    const data::Field* Id = RxAV_AUX.findField(QStringLiteral("IDALBARANESVENTA_AUX"));
    if (!Id) return;
    // With an empty list the parameter is null, and as no key equals null in SQL the record opens
    // without rows.
    const QVariant Valor = RxAV_AUX.isEmpty() ? QVariant() : Id->value();
    // Calculated fields are switched off only while the parameter changes and are on again before
    // the record is opened.
    tAlbaranesVenta_Aux.setAutoCalcFields(false);
    tAlbaranesVenta_Aux.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), Valor);
    tAlbaranesVenta_Aux.setAutoCalcFields(true);
    AbrirdsAlbaranesVenta_Aux();
}
