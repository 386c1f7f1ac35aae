/*
 * Reads from the host database what an MRW send needs: the company's two accounts, and one
 * document with its delivery data. The constructor only names the three queries and sets their
 * SQL; nothing is opened until LeerCuentas or LeerDocumento binds an id. Both document queries are
 * built around the same two SQL fragments, so LeerDocumento can fill one structure from either,
 * adding some fields only for a delivery note. The two methods work on different queries, so
 * neither depends on the other having run.
 */
#include "couriers/mrw/datosmrw.h"

#include "couriers/camposdocumento.h"
#include "platform/db/statement.h"

#include <QDateTime>

namespace {

// Goes into both document queries. The text ends in a comma, so a further column must follow it:
// DROPSHIPPING_SN in the delivery note query, TARJETA_CLIENTE in the return query. A column taken
// out here is lost to both kinds of document.
const QString kColumnasEnvio =
    QLatin1String(mensajeria::kColumnasDestinatario) +
    QStringLiteral(
        "ALBARANESVENTA_AUX.BULTOS, ALBARANESVENTA_AUX.PESO, ALBARANESVENTA_AUX.PORTESPAGADOSSN, "
        "ALBARANESVENTA_AUX.DESTINATARIO_TIPOSERVICIO, ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX, "
        "ALBARANESVENTA_AUX.TRACKLING, ALBARANESVENTA_AUX.DESTINATARIO_FRECUENCIA, "
        "ALBARANESVENTA_AUX.DESTINATARIO_SMS_SN, ALBARANESVENTA_AUX.DESTINATARIO_CODIGOPROMOCION, "
        "ALBARANESVENTA_AUX.ENTREGAR_SABADOS, ALBARANESVENTA_AUX.REEMBOLSO_IMPORTE, "
        "ALBARANESVENTA_AUX.NOTASTRASANPORTE, ");

// The '04' and 'S' tests belong in the ON clause: moved to WHERE, they would drop a document whose
// service code is not in the catalogue, while here it still comes back, with NOMBREPRODUCTO null.
// The trailing space separates the text from the INNER JOIN or WHERE that is appended.
const QString kServicioMRW = QStringLiteral(
    "LEFT JOIN TRANS_AGENCIASPRODUCTOSERVICIO ON "
    "(ALBARANESVENTA_AUX.DESTINATARIO_TIPOSERVICIO = "
    "TRANS_AGENCIASPRODUCTOSERVICIO.CODIGOPRODUCTO) "
    "AND (TRANS_AGENCIASPRODUCTOSERVICIO.CLAVEINTEGRACION = '04') "
    "AND (TRANS_AGENCIASPRODUCTOSERVICIO.TIPO = 'S') ");

using mensajeria::Entero;
using mensajeria::Numero;
using mensajeria::Texto;

}  // namespace

TDatosMRW::TDatosMRW(db::Database* BaseDatos, db::Transaction* Transaccion)
    : qDatosRemitente(BaseDatos, Transaccion),
      qDatosDestino(BaseDatos, Transaccion),
      qDatosDestinoRMA(BaseDatos, Transaccion) {
    // The inner join gives no row unless the company has both its '04' settings and its EMPRESAS
    // record. LeerCuentas takes just the account columns; the EMPRESAS ones can be read from the
    // query afterwards.
    qDatosRemitente.setName(QStringLiteral("qDatosRemitente"));
    qDatosRemitente.setSelectSql(QStringLiteral(
        "SELECT TRANS_AGENCIASINTEGRACION.CODIGOCLIENTE, "
        "TRANS_AGENCIASINTEGRACION.CODIGOREMITENTE, "
        "TRANS_AGENCIASINTEGRACION.USUARIODWS, TRANS_AGENCIASINTEGRACION.PASSWORDWS, "
        "TRANS_AGENCIASINTEGRACION.CODIGODEPARTAMENTO, "
        "TRANS_AGENCIASINTEGRACION.DROPSHIPPING_CODIGOCLIENTE, "
        "TRANS_AGENCIASINTEGRACION.DROPSHIPPING_CODIGOREMITENTE, "
        "TRANS_AGENCIASINTEGRACION.DROPSHIPPING_USUARIODWS, "
        "TRANS_AGENCIASINTEGRACION.DROPSHIPPING_PASSWORDWS, "
        "TRANS_AGENCIASINTEGRACION.DROPSHIPPING_CODIGODEPARTAMENTO, "
        "EMPRESAS.NOMBRE, EMPRESAS.RAZONSOCIAL, EMPRESAS.NIF, EMPRESAS.DIRECCION, "
        "EMPRESAS.LOCALIDAD, EMPRESAS.CODIGOPOSTAL, EMPRESAS.TELEFONO1, EMPRESAS.EMAIL1 "
        "FROM TRANS_AGENCIASINTEGRACION "
        "INNER JOIN EMPRESAS ON TRANS_AGENCIASINTEGRACION.ID_EMPRESA = EMPRESAS.IDEMPRESAS "
        "WHERE (TRANS_AGENCIASINTEGRACION.CLAVEINTEGRACION = '04') AND "
        "(TRANS_AGENCIASINTEGRACION.ID_EMPRESA =:PARID_EMPRESA)"));

    qDatosDestino.setName(QStringLiteral("qDatosDestino"));
    // The inner joins also act as conditions: a note without its auxiliary row, customer or
    // document series is not found. The invoice and its series are left joins, so a note not yet
    // invoiced still gives its row, with SERIEFAC_CODIGO and FAC_NUMERO null.
    qDatosDestino.setSelectSql(
        QStringLiteral("SELECT ALBARANESVENTA.NIFCLIENTE, ALBARANESVENTA.NUMERO, "
                       "ALBARANESVENTA.IMPORTEALBARAN, ALBARANESVENTA.REFERENCIAALBARAN, "
                       "ALBARANESVENTA.FECHAALBARAN, ALBARANESVENTA.NOMBRECLIENTE, "
                       "ALBARANESVENTA.RAZONSOCIALCLIENTE, ALBARANESVENTA.DOMICILIOCLIENTE, "
                       "ALBARANESVENTA.LOCALIDADCLIENTE, ALBARANESVENTA.PROVINCIACLIENTE, "
                       "ALBARANESVENTA.CODIGOPOSTALCLIENTE, ") +
        kColumnasEnvio +
        QStringLiteral(
            "ALBARANESVENTA_AUX.DROPSHIPPING_SN, CLIENTES.TARJETA_CLIENTE, "
            "CLIENTES.TELEFONO1 AS TELEFONO1CLIENTE, "
            "TRANS_AGENCIASPRODUCTOSERVICIO.NOMBREPRODUCTO, "
            "SERIESDOCUMENTOS.CODIGO AS SERIEALB_CODIGO, ALBARANESVENTA.NUMERO AS ALB_NUMERO, "
            "SERIESFACTURAS.CODIGO AS SERIEFAC_CODIGO, FACTURASVENTA.NUMERO AS FAC_NUMERO "
            "FROM ALBARANESVENTA "
            "INNER JOIN ALBARANESVENTA_AUX ON "
            "ALBARANESVENTA.ALBARANVENTA_AUX = ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX "
            "INNER JOIN CLIENTES ON ALBARANESVENTA.CLIENTE = CLIENTES.IDCLIENTES ") +
        kServicioMRW +
        QStringLiteral("INNER JOIN SERIESDOCUMENTOS ON "
                       "ALBARANESVENTA.SERIEDOCUMENTO = SERIESDOCUMENTOS.IDSERIESDOCUMENTOS "
                       "LEFT JOIN FACTURASVENTA ON ALBARANESVENTA.FACTURAVENTA = "
                       "FACTURASVENTA.IDFACTURASVENTA "
                       "LEFT JOIN SERIESFACTURAS ON "
                       "FACTURASVENTA.SERIEFACTURA = SERIESFACTURAS.IDSERIESFACTURAS "
                       "WHERE (ALBARANESVENTA.IDALBARANESVENTA =:PARIDALBARANVENTA)"));

    // A return of an occasional customer has an AUXCLIENTES id in CLIENTE: the customer is a
    // left join, so the return is still found.
    qDatosDestinoRMA.setName(QStringLiteral("qDatosDestinoRMA"));
    qDatosDestinoRMA.setSelectSql(
        QStringLiteral("SELECT CABECERARMACLIENTES.NIF, CABECERARMACLIENTES.NUMERO, ") +
        kColumnasEnvio +
        QStringLiteral(
            "CLIENTES.TARJETA_CLIENTE, TRANS_AGENCIASPRODUCTOSERVICIO.NOMBREPRODUCTO "
            "FROM CABECERARMACLIENTES "
            "INNER JOIN ALBARANESVENTA_AUX ON "
            "CABECERARMACLIENTES.ALBARANVENTA_AUX = ALBARANESVENTA_AUX.IDALBARANESVENTA_AUX "
            "LEFT JOIN CLIENTES ON CABECERARMACLIENTES.CLIENTE = CLIENTES.IDCLIENTES ") +
        kServicioMRW + QStringLiteral("WHERE (CABECERARMACLIENTES.IDCABRMA =:PARIDCABRMA)"));
}

void TDatosMRW::LeerCuentas(int IdEmpresa, mrw::CuentaMRW& Normal, mrw::CuentaMRW& DropShipping) {
    TvdIBQuery& Q = qDatosRemitente;
    // Closed first, so that a second call runs the query again for the new company instead of
    // staying on the earlier row.
    Q.close();
    Q.setParam(QStringLiteral("PARID_EMPRESA"), IdEmpresa);
    Q.open();
    // The braces fill the account by position, not in the order of the SELECT: the department goes
    // third here and last there. The values are all texts, so two of them swapped would still
    // compile.
    Normal = {Texto(Q, "CODIGOCLIENTE"), Texto(Q, "CODIGOREMITENTE"),
              Texto(Q, "CODIGODEPARTAMENTO"), Texto(Q, "USUARIODWS"), Texto(Q, "PASSWORDWS")};
    DropShipping = {Texto(Q, "DROPSHIPPING_CODIGOCLIENTE"),
                    Texto(Q, "DROPSHIPPING_CODIGOREMITENTE"),
                    Texto(Q, "DROPSHIPPING_CODIGODEPARTAMENTO"),
                    Texto(Q, "DROPSHIPPING_USUARIODWS"), Texto(Q, "DROPSHIPPING_PASSWORDWS")};
}

mrw::DocumentoMRW TDatosMRW::LeerDocumento(int IdDocumento, bool EsAlbaran) {
    TvdIBQuery& Q = EsAlbaran ? qDatosDestino : qDatosDestinoRMA;
    // The reads below count on a current row: a document that is not found has already raised
    // here.
    mensajeria::AbrirDocumento(
        Q, EsAlbaran ? QStringLiteral("PARIDALBARANVENTA") : QStringLiteral("PARIDCABRMA"),
        IdDocumento, EsAlbaran, QStringLiteral("MRW"));
    mrw::DocumentoMRW D;
    mensajeria::LeerNumeros(Q, EsAlbaran, D);
    // The return query selects none of these columns, so for a return the fields keep the initial
    // values of DocumentoMRW.
    if (EsAlbaran) {
        D.NombreCliente = Texto(Q, "NOMBRECLIENTE");
        D.TelefonoCliente = Texto(Q, "TELEFONO1CLIENTE");
        D.ImporteAlbaran = Numero(Q, "IMPORTEALBARAN");
        D.ReferenciaAlbaran = Texto(Q, "REFERENCIAALBARAN");
        D.FechaAlbaran = Q.fieldByName(QStringLiteral("FECHAALBARAN")).asDateTime().date();
        D.DropShipping = Entero(Q, "DROPSHIPPING_SN");
    }
    // From here on both queries supply the columns, so the kind of document no longer matters.
    mensajeria::LeerDestino(Q, D);
    D.Nombre2 = Texto(Q, "DESTINATARIO_NOMBRE2");
    D.NombreProducto = Texto(Q, "NOMBREPRODUCTO");
    D.Frecuencia = Texto(Q, "DESTINATARIO_FRECUENCIA");
    D.Sms = Entero(Q, "DESTINATARIO_SMS_SN");
    D.CodigoPromocion = Texto(Q, "DESTINATARIO_CODIGOPROMOCION");
    D.EntregarSabados = Entero(Q, "ENTREGAR_SABADOS");
    D.Reembolso = Numero(Q, "REEMBOLSO_IMPORTE");
    D.Trackling = Texto(Q, "TRACKLING");
    // D holds its own values by now, so nothing needs the row any more.
    Q.close();
    return D;
}
