#pragma once
// Reading a courier's document queries: opening one on its document, a field's value by its
// name, as text, integer or number, and the fields the couriers' documents share.
#include "platform/data/dataset.h"

#include <QString>

namespace data {
class SqlDataSet;
}

namespace mensajeria {

// Opens `Q` on the document `IdDocumento`, passed as its parameter `Parametro`. A document the
// query does not find closes `Q` again and raises std::runtime_error with the Spanish message
// that nothing has been sent to `Mensajeria` (the courier's name as the user reads it).
void AbrirDocumento(data::SqlDataSet& Q, const QString& Parametro, int IdDocumento, bool EsAlbaran,
                    const QString& Mensajeria);

inline QString Texto(const data::DataSet& Q, const char* Campo) {
    return Q.fieldByName(QString::fromLatin1(Campo)).asString();
}
inline int Entero(const data::DataSet& Q, const char* Campo) {
    return Q.fieldByName(QString::fromLatin1(Campo)).asInteger();
}
inline double Numero(const data::DataSet& Q, const char* Campo) {
    return Q.fieldByName(QString::fromLatin1(Campo)).asFloat();
}

// The destination columns every courier's document query selects first, as its SQL lists them.
inline constexpr char kColumnasDestinatario[] =
    "ALBARANESVENTA_AUX.DESTINATARIO_NOMBRE1, ALBARANESVENTA_AUX.DESTINATARIO_NOMBRE2, "
    "ALBARANESVENTA_AUX.DESTINATARIO_CONTACTO, ALBARANESVENTA_AUX.DESTINATARIO_DIRECCION1, "
    "ALBARANESVENTA_AUX.DESTINATARIO_DIRECCION2, ALBARANESVENTA_AUX.DESTINATARIO_POBLACION, "
    "ALBARANESVENTA_AUX.CPDESTINO_TRANSPORTE, ALBARANESVENTA_AUX.DESTINATARIO_PROVINCIA, "
    "ALBARANESVENTA_AUX.DESTINATARIO_PAIS, ALBARANESVENTA_AUX.DESTINATARIO_PAISCOD, "
    "ALBARANESVENTA_AUX.DESTINATARIO_TELEFONO1, ALBARANESVENTA_AUX.DESTINATARIO_TELEFONO2, "
    "ALBARANESVENTA_AUX.DESTINATARIO_MOVIL, ALBARANESVENTA_AUX.DESTINATARIO_MAIL, ";

// The customer's NIF and, for a delivery note, its series and number and its invoice's, which
// the Correos Express and MRW references are made of; a return has only the NIF.
template <typename Documento>
void LeerNumeros(const data::DataSet& Q, bool EsAlbaran, Documento& D) {
    D.EsAlbaran = EsAlbaran;
    D.Nif = Texto(Q, EsAlbaran ? "NIFCLIENTE" : "NIF");
    if (!EsAlbaran) return;
    D.SerieAlbaran = Texto(Q, "SERIEALB_CODIGO");
    D.NumeroAlbaran = Texto(Q, "ALB_NUMERO");
    D.SerieFactura = Texto(Q, "SERIEFAC_CODIGO");
    D.NumeroFactura = Texto(Q, "FAC_NUMERO");
}

// What the SEUR, Correos Express and MRW documents read alike from their shipment: the
// destination, the packages, carriage, service and notes, and the shipment row's id.
template <typename Documento>
void LeerDestino(const data::DataSet& Q, Documento& D) {
    D.Nombre1 = Texto(Q, "DESTINATARIO_NOMBRE1");
    D.Contacto = Texto(Q, "DESTINATARIO_CONTACTO");
    D.Direccion1 = Texto(Q, "DESTINATARIO_DIRECCION1");
    D.Poblacion = Texto(Q, "DESTINATARIO_POBLACION");
    D.CodigoPostal = Texto(Q, "CPDESTINO_TRANSPORTE");
    D.CodigoPais = Texto(Q, "DESTINATARIO_PAISCOD");
    D.Telefono1 = Texto(Q, "DESTINATARIO_TELEFONO1");
    D.Movil = Texto(Q, "DESTINATARIO_MOVIL");
    D.Bultos = Entero(Q, "BULTOS");
    D.Peso = Numero(Q, "PESO");
    D.PortesPagados = Entero(Q, "PORTESPAGADOSSN");
    D.TipoServicio = Texto(Q, "DESTINATARIO_TIPOSERVICIO");
    D.Notas = Texto(Q, "NOTASTRASANPORTE");
    D.IdAlbaranAux = Entero(Q, "IDALBARANESVENTA_AUX");
}

}  // namespace mensajeria
