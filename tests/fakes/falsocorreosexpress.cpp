#include "fakes/falsocorreosexpress.h"

#include "fakes/servidorfalso.h"

namespace fakes {
namespace {

using Json = nlohmann::ordered_json;

const QByteArray kAceptar = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
// The order counts as well as the names, because Revisar compares this list with the members in
// the order they were sent.
const QStringList kBulto{"alto",        "ancho",      "codBultoCli", "codUnico",
                         "descripcion", "kilos",      "largo",       "observaciones",
                         "orden",       "referencia", "volumen"};

// Breaks the text with CRLF after every 76 characters and adds none at the end: 100 characters
// become 76, CRLF, 24, while exactly 76 stay on one line.
QByteArray EnLineas(const QByteArray& Base64) {
    QByteArray Salida;
    for (qsizetype I = 0; I < Base64.size(); I += 76) {
        if (I) Salida += "\r\n";
        Salida += Base64.mid(I, 76);
    }
    return Salida;
}

// ordered_json keeps the order of the document, so comparing this list also checks member order.
// For a non-object value there are no real names: an array yields its indexes.
QStringList Nombres(const Json& Objeto) {
    QStringList S;
    for (const auto& [Nombre, Valor] : Objeto.items()) S << QString::fromStdString(Nombre);
    return S;
}

// Adds one problem for each member that is not a string, except those named in Salvo. Donde
// prefixes the message, so a numeric kilos in a parcel gives "bulto kilos no es texto".
void RevisarTextos(const Json& Objeto, const QString& Donde, const QStringList& Salvo,
                   QStringList& Problemas) {
    for (const auto& [Nombre, Valor] : Objeto.items()) {
        const QString N = QString::fromStdString(Nombre);
        if (!Salvo.contains(N) && !Valor.is_string())
            Problemas << QStringLiteral("%1%2 no es texto").arg(Donde, N);
    }
}

}  // namespace

QByteArray LineasBase64(const QByteArray& Pdf) {
    return EnLineas(Pdf.toBase64());
}

// The PDF is encoded twice: the inner base64 has line breaks, the outer has none. 58 bytes become
// 80 characters, 82 with the CRLF, and then 112. A reader must decode twice and accept CRLF in the
// inner text.
QByteArray EtiquetaGrabacion(const QByteArray& Pdf) {
    return LineasBase64(Pdf).toBase64();
}

// Codigo is a Json value so that a test can send the code as a number, a string or null. An empty
// Numero or Pdfs leaves its member out altogether instead of sending it empty.
RespuestaCEX RespuestaCEX::Grabacion(const Json& Codigo, const QString& Mensaje,
                                     const QString& Numero, const QList<QByteArray>& Pdfs) {
    Json J = Json::object();
    J["codigoRetorno"] = Codigo;
    J["mensajeRetorno"] = Mensaje.toStdString();
    if (!Numero.isEmpty()) J["datosResultado"] = Numero.toStdString();
    if (!Pdfs.isEmpty()) {
        Json Lista = Json::array();
        for (const QByteArray& Pdf : Pdfs) {
            Json Una = Json::object();
            Una["etiqueta1"] = EtiquetaGrabacion(Pdf).toStdString();
            Lista.push_back(Una);
        }
        J["etiqueta"] = Lista;
    }
    return RespuestaCEX::ConJson(J);
}

// Vacio is what etiqueta1 carries while the real label travels in etiquetaRecogida, so a test can
// choose how the unused member looks, for instance null or "".
RespuestaCEX RespuestaCEX::GrabacionRecogida(const QString& Numero, const QByteArray& Pdf,
                                             const Json& Vacio) {
    Json Una = Json::object();
    Una["etiqueta1"] = Vacio;
    Una["etiquetaRecogida"] = EtiquetaGrabacion(Pdf).toStdString();
    Json J = Json::object();
    J["codigoRetorno"] = 0;
    J["mensajeRetorno"] = "";
    J["datosResultado"] = Numero.toStdString();
    J["etiqueta"] = Json::array({Una});
    return RespuestaCEX::ConJson(J);
}

// Written as text, without building a Json tree: 2 gives "[[]]". Zero gives an empty body, which
// is not valid JSON.
RespuestaCEX RespuestaCEX::MuyAnidada(int Niveles) {
    return Crudo(200, "application/json", QByteArray(Niveles, '[') + QByteArray(Niveles, ']'));
}

// Labels here are encoded once, unlike the recording replies. An empty Pdfs still sends
// listaEtiquetas, as an empty list.
RespuestaCEX RespuestaCEX::Etiquetas(const QList<QByteArray>& Pdfs) {
    Json Lista = Json::array();
    for (const QByteArray& Pdf : Pdfs) Lista.push_back(LineasBase64(Pdf).toStdString());
    Json J = Json::object();
    J["listaEtiquetas"] = Lista;
    return RespuestaCEX::ConJson(J);
}

RespuestaCEX RespuestaCEX::ConJson(const nlohmann::ordered_json& Cuerpo, int Estado) {
    return Crudo(Estado, "application/json", QByteArray::fromStdString(Cuerpo.dump()));
}

RespuestaCEX RespuestaCEX::Crudo(int Estado, const QByteArray& TipoContenido,
                                 const QByteArray& Cuerpo) {
    RespuestaCEX R;
    R.Estado = Estado;
    R.TipoContenido = TipoContenido;
    R.Cuerpo = Cuerpo;
    return R;
}

RespuestaCEX RespuestaCEX::Http500Html() {
    return Crudo(500, "text/html; charset=utf-8",
                 "<html><head><title>Error</title></head><body><h1>Error interno</h1></body>"
                 "</html>");
}

// Atender sends Ubicacion as the Location header only when it is not empty, so an empty Destino
// produces a 302 without that header.
RespuestaCEX RespuestaCEX::Redireccion(const QByteArray& Destino) {
    RespuestaCEX R = Crudo(302, "text/html", "<html><body>Moved</body></html>");
    R.Ubicacion = Destino;
    return R;
}

RespuestaCEX RespuestaCEX::Ninguna() {
    RespuestaCEX R;
    R.SinRespuesta = true;
    return R;
}

// A missing member, one that is not a string and a body that was not an object all give the same
// null QString. To tell them apart, look at Json itself.
QString PeticionCEX::Valor(const char* Miembro) const {
    if (!Json.is_object()) return {};
    const auto It = Json.find(Miembro);
    return It != Json.end() && It->is_string() ? QString::fromStdString(It->get<std::string>())
                                               : QString();
}

// Revisar requires exactly these names in exactly this order, so moving an entry changes which
// requests are accepted as well formed.
const QStringList& FalsoCorreosExpress::MiembrosGrabacion() {
    static const QStringList Miembros{
        "solicitante",    "canalEntrada",    "numEnvio",      "ref",
        "refCliente",     "fecha",           "codRte",        "nomRte",
        "nifRte",         "dirRte",          "pobRte",        "codPosNacRte",
        "paisISORte",     "codPosIntRte",    "contacRte",     "telefRte",
        "emailRte",       "codDest",         "nomDest",       "nifDest",
        "dirDest",        "pobDest",         "codPosNacDest", "paisISODest",
        "codPostIntDest", "contacDest",      "telefDest",     "emailDest",
        "contacOtrs",     "telefOtrs",       "emailOtrs",     "observac",
        "numBultos",      "kilos",           "volumen",       "alto",
        "largo",          "ancho",           "producto",      "portes",
        "reembolso",      "entrSabado",      "seguro",        "numEnvioVuelta",
        "listaBultos",    "codDirecDestino", "password",      "listaInformacionAdicional"};
    return Miembros;
}

// The server's handler captures this, so the object must stay at one address; the owner holds it
// through a unique_ptr. Autorizacion is set by the owner's constructor and only read afterwards.
struct FalsoCorreosExpress::Estado {
    QByteArray Autorizacion;

    // Gathers every problem it can instead of stopping at the first; only a body that is not a
    // JSON object ends the check early. It uses no server state, so Atender can call it before
    // taking the lock.
    PeticionCEX Revisar(const httplib::Request& Pet) const {
        PeticionCEX P;
        P.Metodo = QString::fromStdString(Pet.method);
        P.Ruta = QString::fromStdString(Pet.path);
        P.TipoContenido = QByteArray::fromStdString(Pet.get_header_value("Content-Type"));
        P.Aceptar = QByteArray::fromStdString(Pet.get_header_value("Accept"));
        P.Autorizacion = QByteArray::fromStdString(Pet.get_header_value("Authorization"));
        P.Cuerpo = QByteArray::fromStdString(Pet.body);
        QStringList& Problemas = P.Problemas;
        if (P.Metodo != QLatin1String("POST")) Problemas << QStringLiteral("método ") + P.Metodo;
        // An unknown route is reported and its body is then checked as a label request.
        P.EsGrabacion = P.Ruta == kRutaGrabacionCEX;
        if (!P.EsGrabacion && P.Ruta != kRutaEtiquetaCEX)
            Problemas << QStringLiteral("ruta ") + P.Ruta;
        if (P.TipoContenido != "application/json")
            Problemas << QStringLiteral("tipo de contenido ") +
                             QString::fromLatin1(P.TipoContenido);
        if (P.Aceptar != kAceptar)
            Problemas << QStringLiteral("Accept ") + QString::fromLatin1(P.Aceptar);
        if (P.Autorizacion != Autorizacion) Problemas << QStringLiteral("autorización equivocada");
        // With exceptions turned off, malformed text comes back as a discarded value instead of
        // throwing inside the handler.
        P.Json = Json::parse(Pet.body, nullptr, false);
        if (P.Json.is_discarded() || !P.Json.is_object()) {
            Problemas << QStringLiteral("el cuerpo no es un objeto JSON");
            // Replaces the discarded or non-object value with a plain null, for which Valor
            // returns an empty result.
            P.Json = nullptr;
            return P;
        }
        if (!P.EsGrabacion) {
            if (Nombres(P.Json) != QStringList{"keyCli", "nenvio", "tipo"})
                Problemas << QStringLiteral("etiqueta con ") + Nombres(P.Json).join(u',');
            RevisarTextos(P.Json, {}, {}, Problemas);
            return P;
        }
        if (Nombres(P.Json) != MiembrosGrabacion())
            Problemas << QStringLiteral("grabación con ") + Nombres(P.Json).join(u',');
        // These two members are lists, so they are exempt from the text rule and checked
        // separately below.
        RevisarTextos(P.Json, {}, {"listaBultos", "listaInformacionAdicional"}, Problemas);
        const auto Bultos = P.Json.find("listaBultos");
        if (Bultos == P.Json.end() || !Bultos->is_array()) {
            Problemas << QStringLiteral("listaBultos no es una lista");
        } else {
            for (const Json& B : *Bultos) {
                // The text check runs only on parcels whose names match, so a malformed parcel
                // yields a single problem.
                if (!B.is_object() || Nombres(B) != kBulto)
                    Problemas << QStringLiteral("bulto con ") + Nombres(B).join(u',');
                else
                    RevisarTextos(B, QStringLiteral("bulto "), {}, Problemas);
            }
        }
        const auto Info = P.Json.find("listaInformacionAdicional");
        // Only the type is checked; the contents of this list are not examined.
        if (Info == P.Json.end() || !Info->is_array())
            Problemas << QStringLiteral("listaInformacionAdicional no es una lista");
        return P;
    }

    // The lock is taken before choosing the reply and is still held when Responder runs. An empty
    // Siguiente ends the handling here, with Res as that call left it.
    void Atender(const httplib::Request& Pet, httplib::Response& Res) {
        PeticionCEX P = Revisar(Pet);
        std::unique_lock Bloqueo(Servidor.Cerrojo);
        const std::optional<RespuestaCEX> Siguiente = Servidor.Siguiente(P, Res);
        if (!Siguiente) return;
        const RespuestaCEX& R = *Siguiente;
        // Tested first, so the status, body and location of such a reply are ignored.
        if (R.SinRespuesta) {
            Servidor.NoResponder(P, Bloqueo, Res);
            return;
        }
        if (!R.Ubicacion.isEmpty()) Res.set_header("Location", R.Ubicacion.toStdString());
        Servidor.Responder(P, Res, R.Estado, R.Cuerpo, R.TipoContenido);
    }

    // last: the server stops before the rest goes
    ServidorFalso<RespuestaCEX, PeticionCEX> Servidor{
        "Correos Express",
        [this](const httplib::Request& Pet, httplib::Response& Res) { Atender(Pet, Res); },
        {"POST", "GET", "PUT"}};
};

FalsoCorreosExpress::FalsoCorreosExpress(const QString& Usuario, const QString& Password)
    : E_(std::make_unique<Estado>()) {
    // User and password are joined with a colon as UTF-8 and encoded without line breaks, since
    // this must match a header value: "ana" and "1" give "Basic YW5hOjE=".
    E_->Autorizacion = "Basic " + (Usuario + u':' + Password).toUtf8().toBase64();
}

// Defaulted here, where Estado is a complete type, because unique_ptr needs that to delete it.
FalsoCorreosExpress::~FalsoCorreosExpress() = default;

// Has no trailing slash, since the route constants appended to it are the same ones Revisar
// compares with the request path.
QString FalsoCorreosExpress::Base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(E_->Servidor.Puerto());
}
QString FalsoCorreosExpress::DireccionGrabacion() const {
    return Base() + kRutaGrabacionCEX;
}
QString FalsoCorreosExpress::DireccionEtiqueta() const {
    return Base() + kRutaEtiquetaCEX;
}

void FalsoCorreosExpress::Encolar(const RespuestaCEX& Respuesta) {
    E_->Servidor.Encolar(Respuesta);
}

int FalsoCorreosExpress::Pendientes() const {
    return E_->Servidor.Pendientes();
}

void FalsoCorreosExpress::RetenerDesde(int Llegada) {
    E_->Servidor.RetenerDesde(Llegada);
}

bool FalsoCorreosExpress::EsperarLlegadas(int Cuantas, int EsperaMs) {
    return E_->Servidor.EsperarLlegadas(Cuantas, EsperaMs);
}

// Returned by value, so the caller's list does not grow when later requests arrive; call again to
// see them.
std::vector<PeticionCEX> FalsoCorreosExpress::Peticiones() const {
    return E_->Servidor.Peticiones();
}

}  // namespace fakes
