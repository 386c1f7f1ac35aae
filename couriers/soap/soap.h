#pragma once

#include "platform/http/client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// SOAP 1.1 over HTTP for the couriers' services: the message tree, its writer and reader, the
// request and response copies and the call itself.
namespace soap {

inline const QString kEspacioSobre = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kEspacioXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// One element of a message. An element with children carries no text of its own.
struct Elemento {
    QString Espacio;  // namespace; empty: unqualified
    QString Nombre;   // local name
    QString Texto;
    std::vector<Elemento> Hijos;
    // The text goes out as it is, not escaped. Only one CDATA section is accepted (optionally
    // followed by one line break); the writer refuses anything else.
    bool TextoLiteral = false;
    // Written empty with xsi:nil="true": a member the record must carry but that has no value.
    bool Nulo = false;

    Elemento& Anadir(const QString& Espacio, const QString& Nombre, const QString& Texto = {});
    // The first child with that namespace and name, or null.
    const Elemento* Hijo(const QString& Espacio, const QString& Nombre) const;
};

// A call that did not give an answer to read. The message is Spanish; a fault's message is the
// service's own faultstring.
class ErrorSoap : public std::runtime_error {
public:
    enum class Tipo { Fallo, Http, Malformada, Transporte, TiempoAgotado };
    ErrorSoap(Tipo Tipo, const QString& Mensaje);

    Tipo tipo() const { return Tipo_; }
    QString Mensaje() const { return QString::fromUtf8(what()); }
    // Fallo only.
    QString CodigoFallo;
    QString TextoFallo;
    // Http and Fallo: the status the server answered with.
    long EstadoHttp = 0;
    // Transporte: the connection never opened (refused, unreachable, no such name, no secure
    // channel), so nothing of the request left.
    bool SinConexion = false;

private:
    Tipo Tipo_;
};

// How a service wants its envelope written: the envelope's prefix, a fixed prefix for some
// namespaces (the others get "ns1", "ns2" ...), and an empty header element when there is no
// header entry.
struct FormaSobre {
    QString PrefijoSobre = QStringLiteral("soap");
    std::vector<std::pair<QString, QString>> Prefijos;  // namespace, prefix
    bool CabeceraVacia = false;
};

// The envelope as UTF-8 text with its XML declaration: the header holds `Cabecera` (no header
// element when it is empty, unless the form asks for an empty one), the body holds `Cuerpo`.
// Each namespace is declared once on the envelope with a prefix of its own. Throws
// std::runtime_error for text that XML cannot carry and for a literal text that is not one
// CDATA section.
QByteArray EscribirSobre(const std::vector<Elemento>& Cabecera, const Elemento& Cuerpo,
                         const FormaSobre& Forma = {});

// `Arbol` with the text of every element whose local name is in `Secretos` emptied, at any depth.
Elemento SinSecretos(Elemento Arbol, const QStringList& Secretos);

// Reads a received envelope: the body's one element. A fault raises ErrorSoap Fallo with its
// faultstring; anything that is not a SOAP 1.1 envelope raises Malformada. `Origen` names the
// service in messages.
Elemento LeerSobre(const QByteArray& Bytes, const QString& Origen);

// Writes `Bytes` unchanged to `Nombre` inside `Carpeta` (which must exist), replacing any file
// of that name. Throws std::runtime_error with a Spanish message when it cannot.
void EscribirCopia(const QString& Carpeta, const QString& Nombre, const QByteArray& Bytes);

// Where a call keeps its copies: the request as sent but with the secrets emptied, and the
// answer's bytes unchanged, or, when the answer may carry secrets, the answer with those
// emptied (CopiaSinSecretos). `TextosSecretos` are the secrets' values the call knows (a
// password, a session token): blanked wherever they stand in either copy.
struct Copias {
    QString Carpeta;
    QString Enviado;  // empty: no request copy
    QString Recibido;
    QStringList Secretos{QStringLiteral("Password")};
    QStringList SecretosRespuesta{};
    QStringList TextosSecretos{};
};

// `Xml` token by token with the text of every element whose local name is in `Secretos`
// emptied and without its document type declaration; null when `Xml` is not well-formed XML.
QByteArray XmlSinSecretos(const QByteArray& Xml, const QStringList& Secretos);

// The answer copy of a body: as it came when `C` names no secret; else read as XML with the
// elements of SecretosRespuesta emptied, or, when it does not read (cut short, malformed,
// over-size), its bytes with the text of those elements and any document type declaration
// cut out. Either way every text of TextosSecretos is then blanked. Never the raw body.
QByteArray CopiaSinSecretos(const QByteArray& Cuerpo, const QByteArray& TipoContenido,
                            const Copias& C);

struct Llamada {
    QString Direccion;  // the service's endpoint
    QString Accion;     // the SOAPAction
    std::vector<Elemento> Cabecera;
    Elemento Cuerpo;
    FormaSobre Forma;
};

// Posts the envelope of `L` and returns the answer body's one element. The request copy is
// written before anything leaves; the answer copy for every answer that came with a body,
// faults and malformed ones included. Failures raise ErrorSoap: a fault (with its faultstring),
// an HTTP error status, a malformed answer, no connection, or no answer in time. `Copias` may
// be null: no copies.
Elemento Llamar(const Llamada& L, const Copias* Copias, const http::Client& Cliente);

// An answer body as UTF-8 for the reader: in the character set its Content-Type names, else
// UTF-8, else (not valid UTF-8) ISO-8859-1. A body converted loses its XML declaration, which
// would name the old encoding. A character set the program does not know raises Malformada.
QByteArray CuerpoEnUtf8(const QByteArray& Cuerpo, const QByteArray& TipoContenido,
                        const QString& Origen);

// The text that Llamar sends for `L`.
QByteArray TextoPeticion(const Llamada& L);

}  // namespace soap
