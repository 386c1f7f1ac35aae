/*
 * Reads from the database what a SEUR shipment needs: the sender, from the company and its
 * settings row, and the recipient, from a delivery note or a customer return. The constructor only
 * prepares three queries on the connection and transaction it is given; the two reading methods
 * open them and copy the row into plain structures. The delivery note and return queries share one
 * column list, so a single method can read either. The sender read last is also kept in the
 * object.
 */
#include "couriers/seur/datosseur.h"

#include "couriers/camposdocumento.h"
#include "platform/db/statement.h"

#include <QDateTime>

namespace {

// Ends in a comma and a blank, so each query that uses it must add at least one column of its own
// before FROM. It also needs ALBARANESVENTA_AUX among the joined tables. DESTINATARIO_MAIL, which
// LeerDocumento reads, is not spelled out here and has to come from
// mensajeria::kColumnasDestinatario.
const QString kColumnasEnvio =
    QLatin1String(mensajeria::kColumnasDestinatario) +
    QStringLiteral(
        "ALBARANESVENTA_AUX.DESTINATARIO_MAIL_SN, ALBARANESVENTA_AUX.DESTINATARIO_SMS_SN, "
        "ALBARANESVENTA_AUX.DESTINATARIO_TIPOSERVICIO, ALBARANESVENTA_AUX.BULTOS, "
        "ALBARANESVENTA_AUX.PESO, ALBARANESVENTA_AUX.PORTESPAGADOSSN, "
        "ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX, ALBARANESVENTA_AUX.TRACKLING, "
        "ALBARANESVENTA_AUX.CODIGOPRODUCTO_SEUR, ALBARANESVENTA_AUX.CLAVE_REEMBOLSO_SEUR, "
        "ALBARANESVENTA_AUX.VALOR_REEMBOLSO_SEUR, ALBARANESVENTA_AUX.REEMBOLSO_IMPORTE, "
        "ALBARANESVENTA_AUX.NOTASTRASANPORTE, ALBARANESVENTA_AUX.ENTREGAR_SABADOS, "
        "ALBARANESVENTA_AUX.SEUR_TRAZA_ETIQUETA, ");

using mensajeria::Entero;
using mensajeria::Numero;
using mensajeria::Texto;

}  // namespace

TDatosEnvioSEUR::TDatosEnvioSEUR(db::Database* BaseDatos, db::Transaction* Transaccion)
    : qDatosRemitente(BaseDatos, Transaccion),
      qDatosDestino(BaseDatos, Transaccion),
      qDatosDestinoRMA(BaseDatos, Transaccion) {
    qDatosRemitente.setName(QStringLiteral("qDatosRemitente"));
    // The inner join gives a row only when the company exists and has an integration row with key
    // '01'; either one missing leaves the result empty.
    qDatosRemitente.setSelectSql(QStringLiteral(
        "SELECT TRANS_AGENCIASINTEGRACION.CODIGOCLIENTE, "
        "TRANS_AGENCIASINTEGRACION.CODIGOREMITENTE, TRANS_AGENCIASINTEGRACION.CODIGOINTEGRACION, "
        "TRANS_AGENCIASINTEGRACION.USUARIODWS, TRANS_AGENCIASINTEGRACION.PASSWORDWS, "
        "TRANS_AGENCIASINTEGRACION.CODIGODEPARTAMENTO, TRANS_AGENCIASINTEGRACION.SEUR_FRANQUICIA, "
        "TRANS_AGENCIASINTEGRACION.SEUR_IMPRESORA_MARCA, "
        "TRANS_AGENCIASINTEGRACION.SEUR_IMPRESORA_MODELO, "
        "TRANS_AGENCIASINTEGRACION.SEUR_FORMATO_IMPRESION_ETIQUETA, "
        "TRANS_AGENCIASINTEGRACION.COMPROBANTEENTREGA, "
        "TRANS_AGENCIASINTEGRACION.SEUR_IMPRESION_WS, "
        "EMPRESAS.NOMBRE, EMPRESAS.RAZONSOCIAL, EMPRESAS.NIF, EMPRESAS.DIRECCION, "
        "EMPRESAS.LOCALIDAD, EMPRESAS.CODIGOPOSTAL, EMPRESAS.TELEFONO1, EMPRESAS.EMAIL1 "
        "FROM TRANS_AGENCIASINTEGRACION "
        "INNER JOIN EMPRESAS ON TRANS_AGENCIASINTEGRACION.ID_EMPRESA = EMPRESAS.IDEMPRESAS "
        "WHERE (TRANS_AGENCIASINTEGRACION.CLAVEINTEGRACION = '01') AND "
        "(TRANS_AGENCIASINTEGRACION.ID_EMPRESA =:PARID_EMPRESA)"));

    qDatosDestino.setName(QStringLiteral("qDatosDestino"));
    // The auxiliary row, the customer and the series are inner joins, so a delivery note lacking
    // one of them is not found. The invoice and its series are left joins, since a note not yet
    // invoiced must still be sent; its invoice columns are then null. The reference joins series
    // and number: series "A" and number 125 give "A_125".
    qDatosDestino.setSelectSql(
        QStringLiteral("SELECT ") + kColumnasEnvio +
        QStringLiteral(
            "SERIESDOCUMENTOS.CODIGO AS SERIEALB_CODIGO, ALBARANESVENTA.NUMERO AS ALB_NUMERO, "
            "SERIESFACTURAS.CODIGO AS SERIEFAC_CODIGO, FACTURASVENTA.NUMERO AS FAC_NUMERO, "
            "(SERIESDOCUMENTOS.CODIGO || \"_\" || ALBARANESVENTA.NUMERO) AS REFERENCIA_EXPEDICION "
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
            "WHERE ALBARANESVENTA.IDALBARANESVENTA =:PARIDALBARANVENTA"));

    // A return of an occasional customer has an AUXCLIENTES id in CLIENTE: the customer is a
    // left join, so the return is still found.
    qDatosDestinoRMA.setName(QStringLiteral("qDatosDestinoRMA"));
    // REFERENCIA_EXPEDICION must keep the same alias as in the delivery note query, because
    // LeerDocumento reads it from whichever one is open. The separate note and invoice number
    // columns exist only in the other query, so shared reading code cannot rely on them.
    qDatosDestinoRMA.setSelectSql(
        QStringLiteral("SELECT ") + kColumnasEnvio +
        QStringLiteral(
            "(SERIESDOCUMENTOS.CODIGO || \"_\" || CABECERARMACLIENTES.NUMERO) AS "
            "REFERENCIA_EXPEDICION "
            "FROM CABECERARMACLIENTES "
            "INNER JOIN ALBARANESVENTA_AUX ON "
            "CABECERARMACLIENTES.ALBARANVENTA_AUX = ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX "
            "INNER JOIN SERIESDOCUMENTOS ON "
            "CABECERARMACLIENTES.SERIE = SERIESDOCUMENTOS.IDSERIESDOCUMENTOS "
            "LEFT JOIN CLIENTES ON CABECERARMACLIENTES.CLIENTE = CLIENTES.IDCLIENTES "
            "WHERE CABECERARMACLIENTES.IDCABRMA =:PARIDCABRMA"));
}

// Closes the query before setting the company, so each call reads the row afresh. Without a row
// the result is a default RemitenteSEUR, not an error.
seur::RemitenteSEUR TDatosEnvioSEUR::LeerRemitente(int IdEmpresa) {
    TvdIBQuery& Q = qDatosRemitente;
    Q.close();
    Q.setParam(QStringLiteral("PARID_EMPRESA"), IdEmpresa);
    Q.open();
    seur::RemitenteSEUR R;
    // Reset before the row is checked, or a company without settings would keep the value read for
    // the previous one.
    ImpresionWS_ = 0;
    if (!Q.isEmpty()) {
        R.CodigoCliente = Texto(Q, "CODIGOCLIENTE");
        R.CodigoIntegracion = Texto(Q, "CODIGOINTEGRACION");
        R.Usuario = Texto(Q, "USUARIODWS");
        R.Clave = Texto(Q, "PASSWORDWS");
        R.Franquicia = Entero(Q, "SEUR_FRANQUICIA");
        R.Marca = Texto(Q, "SEUR_IMPRESORA_MARCA");
        R.Modelo = Texto(Q, "SEUR_IMPRESORA_MODELO");
        R.ComprobanteEntrega = Texto(Q, "COMPROBANTEENTREGA");
        R.NombreEmpresa = Texto(Q, "NOMBRE");
        R.Nif = Texto(Q, "NIF");
        ImpresionWS_ = Entero(Q, "SEUR_IMPRESION_WS");
    }
    // Stored even when no row was found, so the kept sender matches the last call and not the last
    // success.
    Remitente_ = R;
    return R;
}

// IdDocumento is a delivery note id when EsAlbaran is true and a return id otherwise. The ids
// belong to different tables, so the wrong flag can find another document with the same number.
seur::DocumentoSEUR TDatosEnvioSEUR::LeerDocumento(int IdDocumento, bool EsAlbaran) {
    TvdIBQuery& Q = EsAlbaran ? qDatosDestino : qDatosDestinoRMA;
    // The parameter name has to change together with the query, as each query declares only its
    // own.
    mensajeria::AbrirDocumento(
        Q, EsAlbaran ? QStringLiteral("PARIDALBARANVENTA") : QStringLiteral("PARIDCABRMA"),
        IdDocumento, EsAlbaran, QStringLiteral("SEUR"));
    seur::DocumentoSEUR D;
    // The shared courier helper takes the recipient; the lines below add the columns particular to
    // SEUR.
    mensajeria::LeerDestino(Q, D);
    D.Referencia = Texto(Q, "REFERENCIA_EXPEDICION");
    D.Mail = Texto(Q, "DESTINATARIO_MAIL");
    D.MailSN = Entero(Q, "DESTINATARIO_MAIL_SN");
    D.SmsSN = Entero(Q, "DESTINATARIO_SMS_SN");
    D.CodigoProducto = Texto(Q, "CODIGOPRODUCTO_SEUR");
    D.ClaveReembolso = Texto(Q, "CLAVE_REEMBOLSO_SEUR");
    D.ImporteReembolso = Numero(Q, "REEMBOLSO_IMPORTE");
    D.TrazaEtiqueta = Texto(Q, "SEUR_TRAZA_ETIQUETA");
    // Closed only after the last column is copied; D does not depend on the open query.
    Q.close();
    return D;
}
