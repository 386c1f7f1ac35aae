#pragma once

#include "couriers/soap/soap.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// SEUR's two SOAP services as the program calls them: the label service
// (impresionIntegracionConECBWS) and the manifest service (generacionPDFDetallePorFecha).
// Document style, literal, SOAPAction empty; every element of a request is qualified in its
// service's target namespace, which Ruvalo.ini gives, as it gives both addresses.
namespace seur {

// [SEUR] of Ruvalo.ini. Nothing is built in.
struct InstalacionSEUR {
    QString DireccionEtiquetas;
    QString DireccionManifiesto;
    QString EspacioNombresEtiquetas;
    QString EspacioNombresManifiesto;
};
InstalacionSEUR LeerInstalacionSEUR();

// The address and namespace of each service; an empty one raises std::runtime_error naming its
// Ruvalo.ini key, before anything leaves.
void ComprobarServicioEtiquetas(const InstalacionSEUR& I);
void ComprobarServicioManifiesto(const InstalacionSEUR& I);

// The eleven arguments of impresionIntegracionConECBWS.
struct PeticionEtiquetaSEUR {
    QString Usuario;        // in0
    QString Clave;          // in1
    QString Marca;          // in2
    QString Modelo;         // in3
    QString Formato;        // in4, always "2C"
    QString Bultos;         // in5: the payload, one CDATA section and its line break
    QString NombreFichero;  // in6
    QString Nif;            // in7
    int Franquicia = 0;     // in8
    int Indicador = -1;     // in9
    QString NombreEmpresa;  // in10
};

// ResponseImprConECBWS; a nil or missing element is empty.
struct RespuestaEtiquetaSEUR {
    QStringList ECB;
    QString Mensaje;
    QStringList RefExped;
    QString Traza;
};

// The envelope form both services are sent in: prefix "soapenv", an empty header, the
// service's namespace as "imp".
soap::FormaSobre FormaSobreSEUR(const QString& Espacio);

soap::Llamada LlamadaEtiqueta(const InstalacionSEUR& I, const PeticionEtiquetaSEUR& P);
// The answer's body element, read by local names; `Origen` names the shipment in messages.
RespuestaEtiquetaSEUR LeerRespuestaEtiqueta(const soap::Elemento& Cuerpo, const QString& Origen);

// The manifest of one day.
struct PeticionManifiestoSEUR {
    QString Nif;         // in0
    int Franquicia = 0;  // in1, as decimal text
    QDateTime Dia;       // in2, "yyyy-MM-ddTHH:mm:ss"
    QString Usuario;     // in3
    QString Clave;       // in4
};
soap::Llamada LlamadaManifiesto(const InstalacionSEUR& I, const PeticionManifiestoSEUR& P);
// The PDF of the answer's Base64 `out` (line breaks allowed). Anything else raises
// soap::ErrorSoap Malformada.
QByteArray LeerRespuestaManifiesto(const soap::Elemento& Cuerpo, const QString& Origen);
// The answer's `out` as it came: an answer of another operation, or without `out`, raises
// soap::ErrorSoap Malformada.
QString TextoRespuestaManifiesto(const soap::Elemento& Cuerpo, const QString& Origen);
// The manifest in `out`'s text, decoded whole once its line breaks are removed: Base64 false
// when the text is not Base64 (the service answers some refusals in plain text).
struct ManifiestoDecodificado {
    bool Base64 = false;
    QByteArray Pdf;
    bool EsPdf() const { return Base64 && Pdf.startsWith("%PDF-"); }
};
ManifiestoDecodificado DecodificarManifiesto(const QString& Texto);

// The calls themselves; failures raise soap::ErrorSoap (or std::runtime_error for a missing
// setting or a copy that cannot be written).
RespuestaEtiquetaSEUR ImpresionIntegracionConECBWS(const InstalacionSEUR& I,
                                                   const PeticionEtiquetaSEUR& P,
                                                   const soap::Copias* Copias,
                                                   const http::Client& Cliente,
                                                   const QString& Origen);
QByteArray GeneracionPDFDetallePorFecha(const InstalacionSEUR& I, const PeticionManifiestoSEUR& P,
                                        const soap::Copias* Copias, const http::Client& Cliente);

}  // namespace seur
