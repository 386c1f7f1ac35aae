/*
 * Plays the remote SOAP service for tests: it checks a request, then answers it from a script of
 * queued answers. Estado::Atender takes the request from the HTTP server, has Revisar turn it into
 * a PeticionMRW with a list of problems, takes the next RespuestaMRW and builds the matching body.
 * A malformed request still gets its scripted answer, so a test must look at Problemas to learn of
 * it. The script and the received requests live in the shared ServidorFalso, and its Cerrojo
 * guards the answering. The public class only forwards to that state.
 */
#include "fakes/falsomrw.h"

#include "fakes/servidorfalso.h"

#include <chrono>

namespace fakes {
namespace {

// The body element's local name must match one of these exactly, case included; Revisar notes a
// problem for another name but goes on with its checks.
const QStringList kOperaciones{QStringLiteral("TransmitirEnvio"),
                               QStringLiteral("TransmitirEnvioEC"),
                               QStringLiteral("TransmEnvio"),
                               QStringLiteral("TransmEnvioEC"),
                               QStringLiteral("GetEtiquetaEnvio"),
                               QStringLiteral("TransmEnvioInternacional"),
                               QStringLiteral("GetEtiquetaEnvioInternacional")};
// Compared as a whole list, so a missing, repeated, extra or reordered element counts as a
// problem.
const QStringList kAuthInfo{QStringLiteral("CodigoFranquicia"), QStringLiteral("CodigoAbonado"),
                            QStringLiteral("CodigoDepartamento"), QStringLiteral("UserName"),
                            QStringLiteral("Password")};

// Scripted texts go inside XML elements, and the namespace inside a quoted attribute. Escaping &,
// <, > and the double quote keeps the answer well formed whatever a test puts there.
QString Escapar(const QString& Texto) {
    return Texto.toHtmlEscaped();
}

// Every element below `Padre`: qualified, no attributes, no text beside children.
void Recorrer(const QDomElement& Padre, const QString& Prefijo, const QString& Espacio,
              std::vector<std::pair<QString, QString>>& Salida, QStringList& Problemas) {
    // Depth first, with the parent stored before its children, which gives document order. Paths
    // grow by one local name per level: "request", then "request/DatosServicio", then
    // "request/DatosServicio/Fecha".
    for (const QDomElement& H : Hijos(Padre)) {
        const QString Ruta = Prefijo.isEmpty() ? H.localName() : Prefijo + u'/' + H.localName();
        // The walk goes on after a problem, so one request can collect several notes.
        if (H.namespaceURI() != Espacio)
            Problemas << QStringLiteral("%1 no está en el espacio de MRW (%2)")
                             .arg(Ruta, H.namespaceURI());
        const QDomNamedNodeMap Atributos = H.attributes();
        // Namespace declarations are let through, since a client may bind a prefix or a default
        // namespace on whichever element it likes.
        for (int I = 0; I < Atributos.count(); ++I) {
            const QString Nombre = Atributos.item(I).nodeName();
            if (Nombre != QLatin1String("xmlns") && !Nombre.startsWith(QLatin1String("xmlns:")))
                Problemas << QStringLiteral("%1 lleva el atributo %2").arg(Ruta, Nombre);
        }
        const bool ConHijos = !H.firstChildElement().isNull();
        if (ConHijos) {
            // Blank text between child elements is mere indentation and is accepted; only text
            // with something left after trimming is noted.
            for (QDomNode N = H.firstChild(); !N.isNull(); N = N.nextSibling())
                if (N.isText() && !N.nodeValue().trimmed().isEmpty())
                    Problemas << QStringLiteral("%1 mezcla texto y elementos").arg(Ruta);
        }
        // QDomElement::text() joins the text of all descendants, so a parent would repeat its
        // children's values. It is stored with an empty text instead.
        Salida.emplace_back(Ruta, ConHijos ? QString() : H.text());
        Recorrer(H, Ruta, Espacio, Salida, Problemas);
    }
}

// The closing tags here are the same literal that the XmlMalformado answer chops off; change both
// together.
QByteArray Sobre(const QString& Cuerpo) {
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>") +
            Cuerpo + QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

}  // namespace

RespuestaMRW RespuestaMRW::Exito(const QString& NumeroSolicitud, const QString& NumeroEnvio,
                                 const QString& Mensaje) {
    // The braces fill the struct by position: tipo, NumeroSolicitud, NumeroEnvio, Mensaje,
    // Fichero, then Cantidad. A member added or moved in RespuestaMRW shifts the values in these
    // factories. RetrasoMs keeps its 0 unless the test sets it on the returned object.
    return {Tipo::Exito, NumeroSolicitud, NumeroEnvio, Mensaje, {}};
}
RespuestaMRW RespuestaMRW::ErrorMRW(const QString& Mensaje) {
    return {Tipo::ErrorMRW, {}, {}, Mensaje, {}};
}
RespuestaMRW RespuestaMRW::Fallo(const QString& TextoFallo) {
    return {Tipo::FalloSoap, {}, {}, TextoFallo, {}};
}
RespuestaMRW RespuestaMRW::Http500Html() {
    return {Tipo::Http500Html, {}, {}, {}, {}};
}
RespuestaMRW RespuestaMRW::XmlMalformado() {
    return {Tipo::XmlMalformado, {}, {}, {}, {}};
}
RespuestaMRW RespuestaMRW::SinRespuesta() {
    return {Tipo::SinRespuesta, {}, {}, {}, {}};
}
RespuestaMRW RespuestaMRW::Etiqueta(const QByteArray& Pdf) {
    return {Tipo::Etiqueta, {}, {}, {}, Pdf};
}
RespuestaMRW RespuestaMRW::EtiquetaSinFichero() {
    return {Tipo::EtiquetaSinFichero, {}, {}, {}, {}};
}
RespuestaMRW RespuestaMRW::MuyAnidada(qsizetype Niveles) {
    return {Tipo::MuyAnidada, {}, {}, {}, {}, Niveles};
}
RespuestaMRW RespuestaMRW::Enorme(qsizetype Bytes) {
    return {Tipo::Enorme, {}, {}, {}, {}, Bytes};
}

QStringList PeticionMRW::Rutas() const {
    QStringList Salida;
    for (const auto& [Ruta, Texto] : Elementos) Salida << Ruta;
    return Salida;
}

// Looks only at the operation's elements; a header path such as "AuthInfo/Password" is not found
// here, though Valor does find it.
bool PeticionMRW::Tiene(const QString& Ruta) const {
    return Rutas().contains(Ruta);
}

// The body is searched before the header and the first match wins, so a repeated element yields
// its first text. An empty result can mean absent, empty or an element with children; Tiene tells
// the first case apart for body paths.
QString PeticionMRW::Valor(const QString& Ruta) const {
    for (const auto& [R, Texto] : Elementos)
        if (R == Ruta) return Texto;
    for (const auto& [R, Texto] : Cabecera)
        if (R == Ruta) return Texto;
    return {};
}

// Notes what it can and returns early only where the structure needed for the next step is absent.
// The fields filled until then remain, so a request cut off early has an empty Operacion and no
// Elementos.
PeticionMRW FalsoMRW::Revisar(const QString& Espacio, const QString& Ruta,
                              const QByteArray& TipoContenido, const QByteArray& AccionSoap,
                              const QByteArray& Cuerpo) {
    PeticionMRW P;
    P.Ruta = Ruta;
    P.TipoContenido = TipoContenido;
    P.AccionSoap = AccionSoap;
    P.Cuerpo = Cuerpo;
    QStringList& Problemas = P.Problemas;

    if (Ruta != QLatin1String("/MRWEnvio.asmx")) Problemas << QStringLiteral("ruta ") + Ruta;
    RevisarTipoXml(TipoContenido, Problemas);
    RevisarUtf8(Cuerpo, Problemas);

    QDomDocument Documento;
    const QDomElement Raiz = SobreSoap11(Cuerpo, Documento, Problemas);
    if (Raiz.isNull()) return P;
    const auto Partes = Hijos(Raiz);
    // The count is tested first because the later conditions index both parts.
    if (Partes.size() != 2 || Partes[0].namespaceURI() != kEspacioSoap11 ||
        Partes[0].localName() != QLatin1String("Header") ||
        Partes[1].namespaceURI() != kEspacioSoap11 ||
        Partes[1].localName() != QLatin1String("Body")) {
        Problemas << QStringLiteral("el sobre no es Header y Body");
        return P;
    }
    // The walk starts below Header, so its paths begin with "AuthInfo" and not with the envelope's
    // names.
    Recorrer(Partes[0], {}, Espacio, P.Cabecera, Problemas);
    const auto Entradas = Hijos(Partes[0]);
    if (Entradas.size() != 1 || Entradas[0].localName() != QLatin1String("AuthInfo")) {
        Problemas << QStringLiteral("la cabecera no es un AuthInfo");
    } else {
        QStringList Nombres;
        for (const QDomElement& H : Hijos(Entradas[0])) Nombres << H.localName();
        if (Nombres != kAuthInfo)
            Problemas << QStringLiteral("AuthInfo lleva ") + Nombres.join(u',');
    }

    const auto Cuerpos = Hijos(Partes[1]);
    if (Cuerpos.size() != 1) {
        Problemas << QStringLiteral("el cuerpo no tiene un solo elemento");
        return P;
    }
    const QDomElement Operacion = Cuerpos[0];
    P.Operacion = Operacion.localName();
    if (Operacion.namespaceURI() != Espacio)
        Problemas << QStringLiteral("%1 no está en el espacio de MRW").arg(P.Operacion);
    if (!kOperaciones.contains(P.Operacion))
        Problemas << QStringLiteral("operación desconocida ") + P.Operacion;
    // Namespace and operation are joined with nothing between them, so Espacio must bring its own
    // trailing slash for the expected action to come out right.
    if (QString::fromUtf8(SinComillas(AccionSoap)) != Espacio + P.Operacion)
        Problemas << QStringLiteral("SOAPAction %1 para %2")
                         .arg(QString::fromUtf8(AccionSoap), P.Operacion);
    const auto Peticiones = Hijos(Operacion);
    if (Peticiones.size() != 1 || Peticiones[0].localName() != QLatin1String("request"))
        Problemas << QStringLiteral("%1 no lleva un solo request").arg(P.Operacion);
    // Runs even when the request element is wrong, so a test can still see which elements arrived.
    Recorrer(Operacion, {}, Espacio, P.Elementos, Problemas);
    return P;
}

struct FalsoMRW::Estado {
    QString Espacio;
    // Atomic because Atender writes it with the lock released while a test reads it from its own
    // thread through EnLlamada().
    std::atomic<bool> EnLlamada{false};

    // The request is checked before the lock is taken, since Revisar works only on its arguments;
    // from then on the lock covers taking the answer, building it and recording it, except during
    // a delay.
    void Atender(const httplib::Request& Pet, httplib::Response& Res) {
        PeticionMRW P = Revisar(Espacio, QString::fromStdString(Pet.path),
                                QByteArray::fromStdString(Pet.get_header_value("Content-Type")),
                                QByteArray::fromStdString(Pet.get_header_value("SOAPAction")),
                                QByteArray::fromStdString(Pet.body));
        std::unique_lock Bloqueo(Servidor.Cerrojo);
        const std::optional<RespuestaMRW> Siguiente = Servidor.Siguiente(P, Res);
        // With no scripted answer there is nothing to build, and the handler must leave Res as
        // Siguiente left it.
        if (!Siguiente) return;
        const RespuestaMRW& R = *Siguiente;
        // The lock is released for the sleep so that other requests and the test's own calls can
        // proceed, and taken again before the answer is recorded. R stays valid meanwhile because
        // it refers to this function's own copy, not to the queue.
        if (R.RetrasoMs > 0) {
            Bloqueo.unlock();
            EnLlamada = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(R.RetrasoMs));
            EnLlamada = false;
            Bloqueo.lock();
        }
        // A request too broken to name its operation still needs an element name for its answer.
        // For "GetEtiquetaEnvio" the wrappers are GetEtiquetaEnvioResponse and
        // GetEtiquetaEnvioResult.
        const QString Op = P.Operacion.isEmpty() ? QStringLiteral("TransmEnvio") : P.Operacion;
        const QString Abre =
            QStringLiteral("<%1Response xmlns=\"%2\"><%1Result>").arg(Op, Escapar(Espacio));
        const QString Cierra = QStringLiteral("</%1Result></%1Response>").arg(Op);
        QByteArray Cuerpo;
        QByteArray Tipo = "text/xml; charset=utf-8";
        int Codigo = 200;
        switch (R.tipo) {
            case RespuestaMRW::Tipo::Exito:
                // The three texts go into one arg() call, which substitutes them in a single pass;
                // a message that itself contains "%2" is therefore left as it is.
                Cuerpo = Sobre(Abre +
                               QStringLiteral("<Estado>1</Estado><Mensaje>%1</Mensaje>"
                                              "<NumeroSolicitud>%2</NumeroSolicitud>"
                                              "<NumeroEnvio>%3</NumeroEnvio>"
                                              "<Url>https://mrw.prueba/seguimiento</Url>")
                                   .arg(Escapar(R.Mensaje), Escapar(R.NumeroSolicitud),
                                        Escapar(R.NumeroEnvio)) +
                               Cierra);
                break;
            case RespuestaMRW::Tipo::ErrorMRW:
                Cuerpo = Sobre(Abre +
                               QStringLiteral("<Estado>0</Estado><Mensaje>%1</Mensaje>")
                                   .arg(Escapar(R.Mensaje)) +
                               Cierra);
                break;
            case RespuestaMRW::Tipo::FalloSoap:
                Codigo = 500;
                Cuerpo =
                    Sobre(QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode>"
                                         "<faultstring>%1</faultstring><detail /></soap:Fault>")
                              .arg(Escapar(R.Mensaje)));
                break;
            case RespuestaMRW::Tipo::Http500Html:
                Codigo = 500;
                Tipo = "text/html; charset=utf-8";
                Cuerpo =
                    "<html><head><title>Runtime Error</title></head>"
                    "<body><h1>Server Error in '/' Application.</h1></body></html>";
                break;
            case RespuestaMRW::Tipo::XmlMalformado:
                Cuerpo = Sobre(Abre + QStringLiteral("<Estado>1</Estado>"));
                // Cierra is left out and the 28 bytes of envelope ending are removed, so the text
                // stops right after Estado with its outer elements open.
                Cuerpo.chop(QByteArrayLiteral("</soap:Body></soap:Envelope>").size());
                break;
            case RespuestaMRW::Tipo::SinRespuesta:
                // The lock is handed over, and the return skips Responder, which would otherwise
                // send an empty 200 answer.
                Servidor.NoResponder(P, Bloqueo, Res);
                return;
            case RespuestaMRW::Tipo::Etiqueta:
                Cuerpo = Sobre(Abre +
                               QStringLiteral("<Estado>1</Estado><Mensaje /><EtiquetaFile>%1"
                                              "</EtiquetaFile>")
                                   .arg(QString::fromLatin1(R.Fichero.toBase64())) +
                               Cierra);
                break;
            case RespuestaMRW::Tipo::EtiquetaSinFichero:
                Cuerpo = Sobre(Abre + QStringLiteral("<Estado>1</Estado><Mensaje />") + Cierra);
                break;
            case RespuestaMRW::Tipo::MuyAnidada: {
                QByteArray Dentro;
                Dentro.reserve(R.Cantidad * 9);
                for (qsizetype I = 0; I < R.Cantidad; ++I) Dentro += "<Nivel>";
                for (qsizetype I = 0; I < R.Cantidad; ++I) Dentro += "</Nivel>";
                // The nesting replaces a placeholder once the envelope is built: for 2 levels "@"
                // becomes "<Nivel><Nivel></Nivel></Nivel>". Every "@" in the body is replaced, so
                // the namespace must not contain one.
                Cuerpo = Sobre(Abre + QStringLiteral("@") + Cierra);
                Cuerpo.replace("@", Dentro);
                break;
            }
            case RespuestaMRW::Tipo::Enorme:
                Cuerpo =
                    Sobre(Abre + QStringLiteral("<Estado>1</Estado><Mensaje>@</Mensaje>") + Cierra);
                // Cantidad counts the bytes of Mensaje alone; the complete body is larger by the
                // envelope around it.
                Cuerpo.replace("@", QByteArray(R.Cantidad, 'x'));
                break;
        }
        Servidor.Responder(P, Res, Codigo, Cuerpo, Tipo);
    }

    // last: the server stops before the rest goes
    ServidorFalso<RespuestaMRW, PeticionMRW> Servidor{
        "MRW", [this](const httplib::Request& Pet, httplib::Response& Res) { Atender(Pet, Res); }};
};

FalsoMRW::FalsoMRW(const QString& Espacio) : E_(std::make_unique<Estado>()) {
    // Must be in place before the first request, because Atender reads it without the lock to
    // check namespaces and SOAPAction.
    E_->Espacio = Espacio;
}

// Defined here and not in the header because unique_ptr needs the complete Estado to destroy it.
FalsoMRW::~FalsoMRW() = default;

QString FalsoMRW::Espacio() const {
    return E_->Espacio;
}
int FalsoMRW::Puerto() const {
    return E_->Servidor.Puerto();
}
QString FalsoMRW::Direccion() const {
    // The path must stay equal to the one Revisar expects, or each request sent to this address is
    // noted as a problem.
    return QStringLiteral("http://127.0.0.1:%1/MRWEnvio.asmx").arg(E_->Servidor.Puerto());
}

void FalsoMRW::Encolar(const RespuestaMRW& Respuesta) {
    E_->Servidor.Encolar(Respuesta);
}

int FalsoMRW::Pendientes() const {
    return E_->Servidor.Pendientes();
}

void FalsoMRW::RetenerDesde(int Llegada) {
    E_->Servidor.RetenerDesde(Llegada);
}

bool FalsoMRW::EsperarLlegadas(int Cuantas, int EsperaMs) {
    return E_->Servidor.EsperarLlegadas(Cuantas, EsperaMs);
}

std::vector<PeticionMRW> FalsoMRW::Peticiones() const {
    return E_->Servidor.Peticiones();
}

bool FalsoMRW::EnLlamada() const {
    return E_->EnLlamada;
}

}  // namespace fakes
