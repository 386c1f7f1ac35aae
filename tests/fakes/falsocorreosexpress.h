#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace fakes {

// One scripted answer of the fake Correos Express service, as it goes on the wire.
struct RespuestaCEX {
    int Estado = 200;
    QByteArray TipoContenido = "application/json";
    QByteArray Cuerpo;
    QByteArray Ubicacion;       // Location, for a redirection
    bool SinRespuesta = false;  // nothing until the fake is destroyed

    // A recording answer: the code (a JSON value: 0 the number, "1" text...), the message, the
    // shipment number (none when empty) and one `etiqueta` object per label with the PDF as
    // Base64 of Base64 lines.
    static RespuestaCEX Grabacion(const nlohmann::ordered_json& Codigo, const QString& Mensaje,
                                  const QString& Numero, const QList<QByteArray>& Pdfs);
    // A recording answer for a pickup: its one `etiqueta` object gives the label in the member
    // `etiquetaRecogida`, the member `etiqueta1` with no value (`Vacio`: null, or "").
    static RespuestaCEX GrabacionRecogida(const QString& Numero, const QByteArray& Pdf,
                                          const nlohmann::ordered_json& Vacio = nullptr);
    // A label answer: `listaEtiquetas` with each PDF as Base64 text in lines.
    static RespuestaCEX Etiquetas(const QList<QByteArray>& Pdfs);
    static RespuestaCEX ConJson(const nlohmann::ordered_json& Cuerpo, int Estado = 200);
    // `Niveles` arrays, each inside the one before.
    static RespuestaCEX MuyAnidada(int Niveles);
    static RespuestaCEX Crudo(int Estado, const QByteArray& TipoContenido,
                              const QByteArray& Cuerpo);
    static RespuestaCEX Http500Html();
    static RespuestaCEX Redireccion(const QByteArray& Destino);
    static RespuestaCEX Ninguna();
};

// The two layers of a recording answer's label, and the lines of a label answer's.
QByteArray EtiquetaGrabacion(const QByteArray& Pdf);
QByteArray LineasBase64(const QByteArray& Pdf);

// One request as the fake received it, with what its checks found wrong.
struct PeticionCEX {
    QString Metodo;
    QString Ruta;
    QByteArray TipoContenido;
    QByteArray Aceptar;
    QByteArray Autorizacion;
    QByteArray Cuerpo;
    QByteArray CuerpoRespuesta;   // what the fake answered (empty for SinRespuesta)
    nlohmann::ordered_json Json;  // null when the body is not JSON
    bool EsGrabacion = false;
    // Empty when the request is well formed: method POST, one of the two paths, JSON content,
    // the browser-like Accept, the account's basic authentication, and for a recording its 48
    // members in order (text but the two lists, each package's members in order, text), for a
    // label request exactly keyCli, nenvio and tipo, text.
    QStringList Problemas;

    QString Valor(const char* Miembro) const;  // a text member, empty when absent
};

inline const QString kRutaGrabacionCEX =
    QStringLiteral("/wspsc/apiRestGrabacionEnviok8s/json/grabacionEnvio");
inline const QString kRutaEtiquetaCEX =
    QStringLiteral("/wspsc/apiRestEtiquetaTransporte/json/etiquetaTransporte");

// The service on 127.0.0.1 on a free port, answering each request with the next scripted
// answer; without one left it answers HTTP 500 and notes the problem.
class FalsoCorreosExpress {
public:
    explicit FalsoCorreosExpress(const QString& Usuario = QStringLiteral("levante_cex"),
                                 const QString& Password = QStringLiteral("demo-cex-2"));
    ~FalsoCorreosExpress();
    FalsoCorreosExpress(const FalsoCorreosExpress&) = delete;
    FalsoCorreosExpress& operator=(const FalsoCorreosExpress&) = delete;

    QString DireccionGrabacion() const;
    QString DireccionEtiqueta() const;
    QString Base() const;  // "http://127.0.0.1:<port>"

    void Encolar(const RespuestaCEX& Respuesta);
    int Pendientes() const;
    // The requests from the `Llegada`-th on wait unanswered until let go with 0; the arrivals
    // count the held ones too.
    void RetenerDesde(int Llegada);
    bool EsperarLlegadas(int Cuantas, int EsperaMs = 30000);
    std::vector<PeticionCEX> Peticiones() const;

    // The member names of a recording request, in order.
    static const QStringList& MiembrosGrabacion();

private:
    struct Estado;
    std::unique_ptr<Estado> E_;
};

}  // namespace fakes
