#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace fakes {

// One scripted answer of the fake TIPSA services, as the real ones write it: the answer
// element of the operation asked for ("<service>___<operation>Response") and its members
// through a prefix, every member of the record with members the client does not know, the
// date-times as "MM/DD/YYYY HH:MM:SS" and a header carrying the session (the one the call
// sent; the new one for a sign-in).
struct RespuestaTIPSA {
    enum class Tipo {
        Sesion,           // LoginCli: Result true and the token (which the fake then accepts)
        SesionRechazada,  // LoginCli: Result false, strError = Texto, no token
        // LoginCli answers with the token Texto that cannot be read: through an entity of a
        // document type declaration, cut by a broken tag, or past 1.5 MB
        SesionConDtd,
        SesionMalformada,
        SesionEnorme,
        Envio,         // GrabaEnvio16: strAlbaranOut = Numero, strCodAgeDesOut = Agencia
        Etiqueta,      // ConsEtiquetaEnvio6: strEtiqueta = Texto
        Borrado,       // BorraEnvio: intCodErrorOut = Codigo
        Fallo,         // a SOAP 1.1 fault with the faultstring Texto, HTTP 500
        Http500Html,   // an HTML error page, HTTP 500
        Truncada,      // HTTP 200, a send's answer cut short after its header
        SinRespuesta,  // nothing until the fake is destroyed
    };
    Tipo tipo = Tipo::Sesion;
    QString Texto;  // token, strError, label text or faultstring
    QString Numero;
    QString Agencia;
    int Codigo = 0;
    // The answer's members under a default namespace instead of a prefix, in reverse order.
    bool Desordenada = false;

    static RespuestaTIPSA Sesion(const QString& Token);
    static RespuestaTIPSA SesionRechazada(const QString& Error);
    static RespuestaTIPSA SesionIlegible(Tipo Forma, const QString& Token);
    static RespuestaTIPSA Envio(const QString& Numero, const QString& Agencia);
    static RespuestaTIPSA Etiqueta(const QString& Texto);
    static RespuestaTIPSA Borrado(int Codigo);
    static RespuestaTIPSA Fallo(const QString& Texto);
    static RespuestaTIPSA Http500Html();
    static RespuestaTIPSA Truncada();
    static RespuestaTIPSA SinRespuesta();
};

// One request as the fake received it, with what its checks found wrong.
struct PeticionTIPSA {
    QString Ruta;      // path and query, "/SOAP?service=..."
    QString Servicio;  // from the query
    QByteArray TipoContenido;
    QByteArray AccionSoap;
    QByteArray Cuerpo;
    QByteArray CuerpoRespuesta;  // what the fake answered (empty for SinRespuesta)
    QString Operacion;           // "LoginCli", "GrabaEnvio16" ...
    // The members of the body element, in order: local name and text.
    std::vector<std::pair<QString, QString>> Miembros;
    // The members sent as xsi:nil, in order.
    QStringList Nulos;
    // The header entries as "ROClientIDHeader/ID" with their text.
    std::vector<std::pair<QString, QString>> Cabecera;
    // Empty when the request is well formed: POST /SOAP with the service's query, UTF-8,
    // SOAPAction "urn:DinaPaq-<service>#<operation>" matching the body element
    // "<service>___<operation>", SOAP 1.1, every element in the TIPSA namespace, every member
    // of the operation in order (a date-time without a value as an empty xsi:nil element, the
    // only attribute allowed), no header on the sign-in service and
    // on the shipment service ROClientIDHeader/ID with a token the fake issued.
    QStringList Problemas;

    QStringList Nombres() const;
    bool Tiene(const QString& Miembro) const;
    QString Valor(const QString& Miembro) const;  // empty when absent
};

// The TIPSA services on 127.0.0.1 on a free port, answering each POST with the next scripted
// answer. Without one left it answers HTTP 500 and notes the problem. A shipment-service call
// without a valid session header is answered with a session fault, the script untouched.
class FalsoTIPSA {
public:
    explicit FalsoTIPSA(const QString& Espacio = QStringLiteral("urn:tipsa.prueba:servicios"));
    ~FalsoTIPSA();
    FalsoTIPSA(const FalsoTIPSA&) = delete;
    FalsoTIPSA& operator=(const FalsoTIPSA&) = delete;

    QString Espacio() const;
    // "http://127.0.0.1:<port>/SOAP?service=LoginWSService" and "...WebServService".
    QString DireccionLogin() const;
    QString DireccionEnvio() const;

    void Encolar(const RespuestaTIPSA& Respuesta);
    int Pendientes() const;
    // The requests from the `Llegada`-th on wait unanswered until let go with 0; the arrivals
    // count the held ones too.
    void RetenerDesde(int Llegada);
    bool EsperarLlegadas(int Cuantas, int EsperaMs = 30000);
    std::vector<PeticionTIPSA> Peticiones() const;
    QStringList Operaciones() const;

    // The checks on their own, for a body a test has in hand (tokens: those accepted).
    static PeticionTIPSA Revisar(const QString& Espacio, const QString& Ruta,
                                 const QByteArray& TipoContenido, const QByteArray& AccionSoap,
                                 const QByteArray& Cuerpo, const QStringList& Tokens);

private:
    struct Estado;
    std::unique_ptr<Estado> E_;
};

}  // namespace fakes
