#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fakes {

// One scripted answer of the fake SEUR services.
struct RespuestaSEUR {
    enum class Tipo {
        Etiqueta,      // ResponseImprConECBWS with the lists and texts below
        EtiquetaNula,  // ResponseImprConECBWS with every element nil
        Manifiesto,    // generacionPDFDetallePorFechaResponse, Base64 of Pdf (Envuelto: at 76)
        TextoPlano,    // generacionPDFDetallePorFechaResponse whose out is the text Mensaje
        FalloSoap,     // a SOAP 1.1 fault with the faultstring Mensaje, HTTP 500
        Http500Html,   // an HTML error page, HTTP 500
        Cortada,       // HTTP 200, an envelope cut short
        Ajena,         // HTTP 200, a well-formed answer of another operation
        SinRespuesta,  // nothing until the fake is destroyed
    };
    Tipo tipo = Tipo::Etiqueta;
    QStringList ECB;
    QString Mensaje;
    QStringList RefExped;
    std::optional<QString> Traza;  // none: no traza element
    QByteArray Pdf;
    bool Envuelto = false;
    // The charset of the Content-Type ("" none); the body is in it.
    QByteArray Juego = "utf-8";

    static RespuestaSEUR Exito(const QString& Ecb, const QString& Ref, const QString& Traza);
    static RespuestaSEUR Etiqueta(const QStringList& Ecb, const QString& Mensaje,
                                  const QStringList& Ref, const QString& Traza);
    static RespuestaSEUR Nula();
    static RespuestaSEUR Manifiesto(const QByteArray& Pdf, bool Envuelto);
    static RespuestaSEUR ManifiestoEnTexto(const QString& Texto);
    static RespuestaSEUR Fallo(const QString& TextoFallo);
    static RespuestaSEUR Html();
    static RespuestaSEUR CuerpoCortado();
    static RespuestaSEUR OtraOperacion();
    static RespuestaSEUR Ninguna();
};

// One request as the fake received it, with what its checks found wrong.
struct PeticionSEUR {
    QString Ruta;
    QByteArray TipoContenido;
    QByteArray AccionSoap;
    QByteArray Cuerpo;
    QByteArray CuerpoRespuesta;  // what the fake answered (empty for SinRespuesta)
    QString Operacion;           // the body element's local name
    // The operation's arguments in order: local name and text.
    std::vector<std::pair<QString, QString>> Argumentos;
    // in5's packages: each `bulto`'s elements in order, name and text.
    std::vector<std::vector<std::pair<QString, QString>>> Bultos;
    QString In5;  // the CDATA section's content
    // Empty when the request is well formed (see FalsoSEUR).
    QStringList Problemas;

    QString Valor(const QString& Argumento) const;  // empty when absent
};

// SEUR's label and manifest services on 127.0.0.1 on a free port, answering each POST with the
// next scripted answer. It checks every request strictly: the path of its service, an empty
// SOAPAction, UTF-8, the envelope with prefix "soapenv", an empty "soapenv:Header", the
// operation and its arguments in order, each qualified in the service's namespace with prefix
// "imp"; for the label: in4 "2C", in9 "-1", in6 = in10 + ".xml", in5 a literal CDATA section
// holding root/exp with total_bultos `bulto`s of the 35 elements in order, the recipient's
// name within 40 characters, the address 70, the notes 150, the reference 45; for the manifest:
// in0 to in4, in2 as "yyyy-MM-ddTHH:mm:ss". Without an answer left it answers HTTP 500.
class FalsoSEUR {
public:
    FalsoSEUR();
    ~FalsoSEUR();
    FalsoSEUR(const FalsoSEUR&) = delete;
    FalsoSEUR& operator=(const FalsoSEUR&) = delete;

    static QString EspacioEtiquetas();
    static QString EspacioManifiesto();
    QString DireccionEtiquetas() const;
    QString DireccionManifiesto() const;

    void Encolar(const RespuestaSEUR& Respuesta);
    int Pendientes() const;
    // The requests from the `Llegada`-th on wait unanswered until let go with 0; the arrivals
    // count the held ones too.
    void RetenerDesde(int Llegada);
    bool EsperarLlegadas(int Cuantas, int EsperaMs = 30000);
    std::vector<PeticionSEUR> Peticiones() const;

    // The checks on their own.
    static PeticionSEUR Revisar(const QString& Ruta, const QByteArray& TipoContenido,
                                const QByteArray& AccionSoap, const QByteArray& Cuerpo);

    // The 35 elements of a `bulto`, in order.
    static const QStringList& ElementosBulto();

private:
    struct Estado;
    std::unique_ptr<Estado> E_;
};

}  // namespace fakes
