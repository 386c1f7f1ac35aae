#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace fakes {

// One scripted answer of the fake MRW service. The answer element is the one of the operation
// asked for ("<request element>Response" holding "<request element>Result").
struct RespuestaMRW {
    enum class Tipo {
        Exito,          // Estado 1, Mensaje (empty or a notice), NumeroSolicitud, NumeroEnvio, Url
        ErrorMRW,       // Estado 0 and the Mensaje, HTTP 200 (sends and labels alike)
        FalloSoap,      // a SOAP 1.1 fault with the faultstring, HTTP 500
        Http500Html,    // an HTML error page, HTTP 500
        XmlMalformado,  // HTTP 200, an envelope cut short
        SinRespuesta,   // nothing until the fake is destroyed
        Etiqueta,       // Estado 1, empty Mensaje, EtiquetaFile in base64
        EtiquetaSinFichero,  // Estado 1, empty Mensaje, no EtiquetaFile
        MuyAnidada,  // HTTP 200, a well-formed answer nesting Cantidad elements in the result
        Enorme,      // HTTP 200, an answer whose Mensaje holds Cantidad bytes
    };
    Tipo tipo = Tipo::Exito;
    QString NumeroSolicitud;
    QString NumeroEnvio;
    QString Mensaje;  // also the faultstring
    QByteArray Fichero;
    qsizetype Cantidad = 0;
    int RetrasoMs = 0;  // the answer waits that long, the script's lock let go

    static RespuestaMRW Exito(const QString& NumeroSolicitud, const QString& NumeroEnvio,
                              const QString& Mensaje = {});
    static RespuestaMRW ErrorMRW(const QString& Mensaje);
    static RespuestaMRW Fallo(const QString& TextoFallo);
    static RespuestaMRW Http500Html();
    static RespuestaMRW XmlMalformado();
    static RespuestaMRW SinRespuesta();
    static RespuestaMRW Etiqueta(const QByteArray& Pdf);
    static RespuestaMRW EtiquetaSinFichero();
    static RespuestaMRW MuyAnidada(qsizetype Niveles);
    static RespuestaMRW Enorme(qsizetype Bytes);
};

// One request as the fake received it, with what its checks found wrong.
struct PeticionMRW {
    QString Ruta;
    QByteArray TipoContenido;
    QByteArray AccionSoap;  // the SOAPAction header as received
    QByteArray Cuerpo;
    QByteArray CuerpoRespuesta;  // what the fake answered (empty for SinRespuesta)
    // The body's element local name, e.g. "TransmEnvio" or "GetEtiquetaEnvio".
    QString Operacion;
    // Every element inside the operation's element, in document order, as its path of local
    // names ("request/DatosServicio/Fecha") with its text (empty for one with children).
    std::vector<std::pair<QString, QString>> Elementos;
    // The same for the header ("AuthInfo/Password").
    std::vector<std::pair<QString, QString>> Cabecera;
    // Empty when the request is well formed: path, UTF-8 charset, SOAPAction matching the body,
    // SOAP 1.1 envelope, AuthInfo with its five elements in order, every element qualified in
    // the MRW namespace, no attributes, no text beside child elements.
    QStringList Problemas;

    QStringList Rutas() const;
    bool Tiene(const QString& Ruta) const;
    QString Valor(const QString& Ruta) const;  // empty when absent
};

// The MRW service on 127.0.0.1 on a free port, answering each POST with the next scripted
// answer. Without one left it answers HTTP 500 and notes the problem on the request.
class FalsoMRW {
public:
    explicit FalsoMRW(const QString& Espacio = QStringLiteral("http://mrw.prueba/servicio/"));
    ~FalsoMRW();
    FalsoMRW(const FalsoMRW&) = delete;
    FalsoMRW& operator=(const FalsoMRW&) = delete;

    QString Espacio() const;
    int Puerto() const;
    QString Direccion() const;  // "http://127.0.0.1:<port>/MRWEnvio.asmx"

    void Encolar(const RespuestaMRW& Respuesta);
    int Pendientes() const;
    // The requests from the `Llegada`-th on wait unanswered until let go with 0; the arrivals
    // count the held ones too.
    void RetenerDesde(int Llegada);
    bool EsperarLlegadas(int Cuantas, int EsperaMs = 30000);
    std::vector<PeticionMRW> Peticiones() const;
    // True while a request waits out its answer's RetrasoMs: the call is in flight.
    bool EnLlamada() const;

    // The checks on their own, for a body a test has in hand.
    static PeticionMRW Revisar(const QString& Espacio, const QString& Ruta,
                               const QByteArray& TipoContenido, const QByteArray& AccionSoap,
                               const QByteArray& Cuerpo);

private:
    struct Estado;
    std::unique_ptr<Estado> E_;
};

}  // namespace fakes
