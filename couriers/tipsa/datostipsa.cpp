/*
 * Fills a DocumentoTIPSA from one of two queries, a delivery note's or a customer return's, and an
 * AjustesTIPSA from the settings row. LeerDocumentoTIPSA opens the query, copies the values out
 * and closes it, so the result doesn't depend on the cursor. DropShippingDeNumero answers one
 * question from a TIPSA number alone, which is enough to choose the account for a label or a
 * delete.
 */
#include "couriers/tipsa/datostipsa.h"

#include "couriers/camposdocumento.h"
#include "shell/TDatos.h"

namespace tipsa {
namespace {

using mensajeria::Entero;
using mensajeria::Numero;
using mensajeria::Texto;

DireccionTIPSA Direccion(const data::DataSet& Q, const char* Prefijo) {
    // Each column name is the prefix plus the field, so "ORIGEN_" with "CP" reads ORIGEN_CP. The
    // values are positional and must follow the member order of DireccionTIPSA.
    const auto Campo = [&](const char* Nombre) {
        return Texto(Q, (QByteArray(Prefijo) + Nombre).constData());
    };
    return {Campo("NOMBRE"), Campo("DIRECCION"), Campo("POBLACION"), Campo("CP"),
            Campo("TELEFONO")};
}

// An inactive row or a missing column gives an empty text instead of an error.
QString Valor(const data::DataSet& Fila, const char* Campo) {
    const data::Field* F = Fila.active() ? Fila.findField(QString::fromLatin1(Campo)) : nullptr;
    return F ? F->asString() : QString();
}

CuentaTIPSA Cuenta(const data::DataSet& Fila, const QByteArray& Prefijo) {
    const auto Campo = [&](const char* Nombre) {
        return Valor(Fila, (Prefijo + Nombre).constData());
    };
    return {Campo("CODIGOCLIENTE"), Campo("PASSWORDWS"), Campo("CODIGODEPARTAMENTO"),
            Campo("CODIGOAGENCIACARGO"), Campo("CODIGOAGENCIAENVIO")};
}

}  // namespace

DocumentoTIPSA LeerDocumentoTIPSA(TDatos& Datos, int IdDocumento, bool EsAlbaran) {
    TvdIBQuery& Q = EsAlbaran ? Datos.qEnvioAlbaranTIPSA : Datos.qEnvioRMATIPSA;
    // This must precede the reads below: it places the query on the document, or raises when there
    // is none.
    mensajeria::AbrirDocumento(Q, EsAlbaran ? QStringLiteral("IDALBARAN") : QStringLiteral("IDRMA"),
                               IdDocumento, EsAlbaran, QStringLiteral("TIPSA"));
    DocumentoTIPSA D;
    D.EsAlbaran = EsAlbaran;
    D.IdAlbaranAux = Entero(Q, "IDALBARANESVENTA_AUX");
    D.Origen = Direccion(Q, "ORIGEN_");
    D.Destino = {Texto(Q, "DESTINO_NOMBRE1"), Texto(Q, "DESTINO_DIRECCION"),
                 Texto(Q, "DESTINO_POBLACION"), Texto(Q, "DESTINO_CP"),
                 Texto(Q, "DESTINO_TELEFONO1")};
    D.Movil = Texto(Q, "DESTINO_MOVIL");
    D.Email = Texto(Q, "DESTINO_EMAIL");
    D.PersonaContacto = Texto(Q, "PERSONACONTACTO");
    D.MailSN = Entero(Q, "DESTINO_MAIL_SN");
    D.SmsSN = Entero(Q, "DESTINO_SMS_SN");
    D.TipoServicio = Texto(Q, "DESTINO_TIPOSERVICIO").trimmed();
    D.NAlbaran = Texto(Q, "NALBARAN").trimmed();
    D.Bultos = Entero(Q, "BULTOS");
    D.Observaciones = Texto(Q, "OBSERVACIONES");
    D.Referencia = Texto(Q, "REFERENCIA");
    // A return skips these columns and keeps the zero defaults, so it carries no cash on delivery
    // and no return flag.
    if (EsAlbaran) {
        D.OrigenDrop = Direccion(Q, "DROP_ORIGEN_");
        D.Retorno = Entero(Q, "DESTINATARIO_RETORNO");
        D.DropShipping = Entero(Q, "DROPSHIPPING_SN");
        D.Reembolso = Numero(Q, "REEMBOLSO_IMPORTE");
    }
    Q.close();
    return D;
}

bool DropShippingDeNumero(TDatos& Datos, const QString& NumeroTIPSA) {
    TvdIBQuery& Q = Datos.qEnvioAlbaranNAlbaranTIPSA;
    Q.close();
    Q.setParam(QStringLiteral("PARINTEGRACION_NALBARAN"), NumeroTIPSA);
    Q.open();
    // The empty check comes first, so the column is read only when a note was found.
    const bool Drop = !Q.isEmpty() && Entero(Q, "DROPSHIPPING_SN") != 0;
    Q.close();
    return Drop;
}

AjustesTIPSA AjustesDeFila(const data::DataSet& Fila) {
    AjustesTIPSA A;
    A.Normal = Cuenta(Fila, QByteArray());
    A.DropShipping = Cuenta(Fila, QByteArrayLiteral("DROPSHIPPING_"));
    A.TipoServicio = Valor(Fila, "TIPOSERVICIO").trimmed();
    // Only "1", blanks around it ignored, selects the test addresses; an empty or missing value
    // does not.
    A.Pruebas = Valor(Fila, "URLPRUEBAS_SN").trimmed() == QLatin1String("1");
    return A;
}

}  // namespace tipsa
