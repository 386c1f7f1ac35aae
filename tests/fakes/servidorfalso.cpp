/*
 * Checks parts of a SOAP request and adds a Spanish message to the caller's list for each mismatch
 * instead of throwing, so one request can collect several problems. SobreSoap11 goes through
 * LeerXml first and leaves the parsed tree in the caller's document. No state is kept between
 * calls.
 */
#include "fakes/servidorfalso.h"

#include <QStringDecoder>

namespace fakes {

void RevisarTipoXml(const QByteArray& TipoContenido, QStringList& Problemas) {
    // Case and blanks do not matter: "Text/XML; Charset=UTF-8" becomes "text/xml;charset=utf-8".
    const QByteArray Tipo = TipoContenido.toLower().replace(' ', "");
    if (!Tipo.startsWith("text/xml;") || !Tipo.contains(";charset=utf-8"))
        Problemas << QStringLiteral("tipo de contenido ") + QString::fromLatin1(TipoContenido);
}

void RevisarUtf8(const QByteArray& Cuerpo, QStringList& Problemas) {
    // Decoding is lazy: the conversion to QString runs it, so hasError() must come after.
    QStringDecoder Utf8(QStringDecoder::Utf8);
    (void)QString(Utf8(Cuerpo));
    if (Utf8.hasError()) Problemas << QStringLiteral("el cuerpo no es UTF-8");
}

bool LeerXml(const QByteArray& Cuerpo, QDomDocument& Documento, QStringList& Problemas) {
    QString Error;
    if (Documento.setContent(Cuerpo, true, &Error)) return true;
    Problemas << QStringLiteral("XML no válido: ") + Error;
    return false;
}

QDomElement SobreSoap11(const QByteArray& Cuerpo, QDomDocument& Documento, QStringList& Problemas) {
    if (!LeerXml(Cuerpo, Documento, Problemas)) return {};
    const QDomElement Raiz = Documento.documentElement();
    if (Raiz.namespaceURI() != kEspacioSoap11 || Raiz.localName() != QLatin1String("Envelope")) {
        Problemas << QStringLiteral("no es un sobre SOAP 1.1");
        return {};
    }
    return Raiz;
}

std::vector<QDomElement> Hijos(const QDomNode& Padre) {
    std::vector<QDomElement> Salida;
    for (QDomElement H = Padre.firstChildElement(); !H.isNull(); H = H.nextSiblingElement())
        Salida.push_back(H);
    return Salida;
}

QByteArray SinComillas(const QByteArray& Accion) {
    // The size check leaves a lone quote, which both starts and ends the value, as it is.
    if (Accion.size() >= 2 && Accion.startsWith('"') && Accion.endsWith('"'))
        return Accion.mid(1, Accion.size() - 2);
    return Accion;
}

}  // namespace fakes
