/*
 * Reads the host database for one call and copies the rows into the plain structs the request
 * builders take. The constructor only names the queries and sets their SQL; each read then binds
 * an id, opens its query, copies the columns and closes it, so no cursor stays open after a normal
 * return. Notes and returns share a column list and one reading path, and differ in the tables
 * they start from. The queries are members, so one object serves one read at a time.
 */
#include "couriers/correosexpress/datoscorreosexpress.h"

#include "couriers/camposdocumento.h"

namespace {

// Shared by both document queries, so that LeerDocumento can read either with the same code. The
// two pieces are joined with nothing between them, so the common recipient list has to end with
// its own comma.
const QString kColumnasEnvio =
    QLatin1String(mensajeria::kColumnasDestinatario) +
    QStringLiteral(
        "ALBARANESVENTA_AUX.BULTOS, ALBARANESVENTA_AUX.PESO, ALBARANESVENTA_AUX.PORTESPAGADOSSN, "
        "ALBARANESVENTA_AUX.DESTINATARIO_TIPOSERVICIO, ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX, "
        "ALBARANESVENTA_AUX.TRACKLING, ALBARANESVENTA_AUX.REEMBOLSO_IMPORTE, "
        "ALBARANESVENTA_AUX.NOTASTRASANPORTE, ALBARANESVENTA_AUX.ENTREGAR_SABADOS, "
        "CLIENTES.TARJETA_CLIENTE");

using mensajeria::Entero;
using mensajeria::Numero;
using mensajeria::Texto;

}  // namespace

TDatosCorreosExpress::TDatosCorreosExpress(db::Database* BaseDatos, db::Transaction* Transaccion)
    : qDatosRemitente(BaseDatos, Transaccion),
      qDatosDestino(BaseDatos, Transaccion),
      qDatosDestinoRMA(BaseDatos, Transaccion) {
    qDatosRemitente.setName(QStringLiteral("qDatosRemitente"));
    // The inner join needs both sides: without a "02" row for the company, or without the company
    // itself, no row comes back.
    qDatosRemitente.setSelectSql(QStringLiteral(
        "SELECT TRANS_AGENCIASINTEGRACION.CODIGOCLIENTE, "
        "TRANS_AGENCIASINTEGRACION.CODIGOREMITENTE, "
        "TRANS_AGENCIASINTEGRACION.USUARIODWS, TRANS_AGENCIASINTEGRACION.PASSWORDWS, "
        "EMPRESAS.NOMBRE, EMPRESAS.RAZONSOCIAL, EMPRESAS.NIF, EMPRESAS.DIRECCION, "
        "EMPRESAS.LOCALIDAD, EMPRESAS.CODIGOPOSTAL, EMPRESAS.TELEFONO1, EMPRESAS.EMAIL1 "
        "FROM TRANS_AGENCIASINTEGRACION "
        "INNER JOIN EMPRESAS ON TRANS_AGENCIASINTEGRACION.ID_EMPRESA = EMPRESAS.IDEMPRESAS "
        "WHERE (TRANS_AGENCIASINTEGRACION.CLAVEINTEGRACION = '02') AND "
        "(TRANS_AGENCIASINTEGRACION.ID_EMPRESA =:PARID_EMPRESA)"));

    qDatosDestino.setName(QStringLiteral("qDatosDestino"));
    // CODIGO exists in both series tables and NUMERO in both note and invoice, so aliases tell
    // them apart. The invoice and its series are left joins: a note not yet invoiced is still
    // found, with those columns null. Shipment, customer and document series are inner joins, so a
    // note lacking one of them is not found.
    qDatosDestino.setSelectSql(
        QStringLiteral("SELECT ALBARANESVENTA.NIFCLIENTE, ") + kColumnasEnvio +
        QStringLiteral(
            ", SERIESDOCUMENTOS.CODIGO AS SERIEALB_CODIGO, ALBARANESVENTA.NUMERO AS ALB_NUMERO, "
            "SERIESFACTURAS.CODIGO AS SERIEFAC_CODIGO, FACTURASVENTA.NUMERO AS FAC_NUMERO "
            "FROM ALBARANESVENTA "
            "INNER JOIN ALBARANESVENTA_AUX ON "
            "ALBARANESVENTA.ALBARANVENTA_AUX = ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX "
            "INNER JOIN CLIENTES ON ALBARANESVENTA.CLIENTE = CLIENTES.IDCLIENTES "
            "INNER JOIN SERIESDOCUMENTOS ON "
            "ALBARANESVENTA.SERIEDOCUMENTO = SERIESDOCUMENTOS.IDSERIESDOCUMENTOS "
            "LEFT JOIN FACTURASVENTA ON ALBARANESVENTA.FACTURAVENTA = "
            "FACTURASVENTA.IDFACTURASVENTA "
            "LEFT JOIN SERIESFACTURAS ON "
            "FACTURASVENTA.SERIEFACTURA = SERIESFACTURAS.IDSERIESFACTURAS "
            "WHERE (ALBARANESVENTA.IDALBARANESVENTA =:PARIDALBARANVENTA)"));

    // A return of an occasional customer has an AUXCLIENTES id in CLIENTE: the customer is a
    // left join, so the return is still found.
    qDatosDestinoRMA.setName(QStringLiteral("qDatosDestinoRMA"));
    // No series or number columns are selected here. TARJETA_CLIENTE is null when the left join
    // finds no customer.
    qDatosDestinoRMA.setSelectSql(
        QStringLiteral("SELECT CABECERARMACLIENTES.NIF, ") + kColumnasEnvio +
        QStringLiteral(
            " FROM CABECERARMACLIENTES "
            "INNER JOIN ALBARANESVENTA_AUX ON "
            "CABECERARMACLIENTES.ALBARANVENTA_AUX = ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX "
            "LEFT JOIN CLIENTES ON CABECERARMACLIENTES.CLIENTE = CLIENTES.IDCLIENTES "
            "WHERE (CABECERARMACLIENTES.IDCABRMA =:PARIDCABRMA)"));
}

cex::RemitenteCEX TDatosCorreosExpress::LeerRemitente(int IdEmpresa) {
    TvdIBQuery& Q = qDatosRemitente;
    // Closed first, so the new company id takes effect even if the query was left open.
    Q.close();
    Q.setParam(QStringLiteral("PARID_EMPRESA"), IdEmpresa);
    Q.open();
    cex::RemitenteCEX R;
    // Without a row no exception is raised, unlike in LeerDocumento: the struct goes back with its
    // texts empty.
    if (!Q.isEmpty()) {
        R.CodigoCliente = Texto(Q, "CODIGOCLIENTE");
        R.CodigoRemitente = Texto(Q, "CODIGOREMITENTE");
        R.Usuario = Texto(Q, "USUARIODWS");
        R.Password = Texto(Q, "PASSWORDWS");
        R.RazonSocial = Texto(Q, "RAZONSOCIAL");
        R.Nif = Texto(Q, "NIF");
        R.Direccion = Texto(Q, "DIRECCION");
        R.Localidad = Texto(Q, "LOCALIDAD");
        R.CodigoPostal = Texto(Q, "CODIGOPOSTAL");
        R.Telefono1 = Texto(Q, "TELEFONO1");
        R.Email1 = Texto(Q, "EMAIL1");
    }
    Q.close();
    return R;
}

cex::DocumentoCEX TDatosCorreosExpress::LeerDocumento(int IdDocumento, bool EsAlbaran) {
    // The flag picks the query here and the parameter name below; the two have to match, since
    // each SQL knows only its own parameter.
    TvdIBQuery& Q = EsAlbaran ? qDatosDestino : qDatosDestinoRMA;
    mensajeria::AbrirDocumento(
        Q, EsAlbaran ? QStringLiteral("PARIDALBARANVENTA") : QStringLiteral("PARIDCABRMA"),
        IdDocumento, EsAlbaran, QStringLiteral("Correos Express"));
    cex::DocumentoCEX D;
    // The flag goes along because only the note query has the series and number columns.
    mensajeria::LeerNumeros(Q, EsAlbaran, D);
    mensajeria::LeerDestino(Q, D);
    D.Mail = Texto(Q, "DESTINATARIO_MAIL");
    D.Reembolso = Numero(Q, "REEMBOLSO_IMPORTE");
    D.EntregarSabados = Entero(Q, "ENTREGAR_SABADOS");
    D.TarjetaCliente = Texto(Q, "TARJETA_CLIENTE");
    D.Trackling = Texto(Q, "TRACKLING");
    Q.close();
    return D;
}
