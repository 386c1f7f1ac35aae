/*
 * Plays a second SOAP service for tests, with one path for printing labels and another for the
 * delivery manifest. Estado::Atender has Revisar check the request, takes the next scripted
 * RespuestaSEUR under the server's lock and builds its body. The path decides which operation and
 * namespace are expected and used in the answer, while the script alone decides the kind of
 * answer, so tests must queue answers in the order their requests arrive. A label request carries
 * a second XML document inside its in5 argument, which RevisarBultos parses on its own. Problems
 * are collected on the request and do not change the answer.
 */
#include "fakes/falsoseur.h"

#include <QDateTime>

#include <map>

#include "fakes/servidorfalso.h"

namespace fakes {
namespace {

const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// Namespace of the fields inside a label answer, bound to the prefix m; the operation's own
// elements use ns1.
const QString kModelo = QStringLiteral("http://seur.prueba/model");
const QString kRutaEtiquetas = QStringLiteral("/CIT-war/services/ImprimirECBWebService");
const QString kRutaManifiesto = QStringLiteral("/CIT-war/services/DetalleBultoPDFWebService");
const QString kOpEtiqueta = QStringLiteral("impresionIntegracionConECBWS");
const QString kOpManifiesto = QStringLiteral("generacionPDFDetallePorFecha");

// The ampersand must go first: replaced later, it would turn the "&lt;" made from "<" into
// "&amp;lt;". A carriage return becomes a character reference because an XML parser turns a
// literal one into a line feed, and the scripted text would not come back as written.
QString Escapar(const QString& T) {
    QString S = T;
    S.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    S.replace(u'>', QStringLiteral("&gt;"));
    return S.replace(u'\r', QStringLiteral("&#13;"));
}

// Only the opening literal goes through arg(); the body is appended afterwards, so a "%1" inside
// it is not taken for a placeholder.
QByteArray Sobre(const QString& Cuerpo) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<soap:Envelope xmlns:soap=\"%1\" xmlns:xsi=\"%2\"><soap:Body>")
                .arg(kEspacioSoap11, kXsi) +
            Cuerpo + QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Uses the prefixes m and ns1 without declaring them, so the result is valid only between Abre and
// Cierra. An empty list still gives the element, with no strings in it.
QString Lista(const char* Nombre, const QStringList& Items) {
    QString S = QStringLiteral("<m:%1>").arg(QLatin1String(Nombre));
    for (const QString& I : Items)
        S += QStringLiteral("<ns1:string>%1</ns1:string>").arg(Escapar(I));
    return S + QStringLiteral("</m:%1>").arg(QLatin1String(Nombre));
}

// The text is a document of its own, with root, one exp and a bulto per package. It is parsed
// without namespace handling, hence tagName() here where the envelope checks use localName(). A
// wrong outer shape ends the check with Bultos left empty.
void RevisarBultos(const QString& Texto, PeticionSEUR& P) {
    QDomDocument Doc;
    QString Error;
    if (!Doc.setContent(Texto, &Error)) {
        P.Problemas << QStringLiteral("in5 no es XML: ") + Error;
        return;
    }
    const QDomElement Raiz = Doc.documentElement();
    const auto Exps = Hijos(Raiz);
    if (Raiz.tagName() != QLatin1String("root") || Exps.size() != 1 ||
        Exps[0].tagName() != QLatin1String("exp")) {
        P.Problemas << QStringLiteral("in5 no es root/exp");
        return;
    }
    for (const QDomElement& B : Hijos(Exps[0])) {
        if (B.tagName() != QLatin1String("bulto")) {
            P.Problemas << QStringLiteral("exp lleva ") + B.tagName();
            // A foreign element is noted and skipped, so it does not count as a package in the
            // total below.
            continue;
        }
        // the longest values SEUR takes; it answers "VALIDATION ERROR" beyond them
        static const std::map<QString, int> Maximos{{QStringLiteral("nombre_consignatario"), 40},
                                                    {QStringLiteral("direccion_consignatario"), 70},
                                                    {QStringLiteral("observaciones"), 150},
                                                    {QStringLiteral("referencia_expedicion"), 45}};
        std::vector<std::pair<QString, QString>> Elementos;
        QStringList Nombres;
        for (const QDomElement& E : Hijos(B)) {
            Elementos.emplace_back(E.tagName(), E.text());
            Nombres << E.tagName();
            const auto Maximo = Maximos.find(E.tagName());
            // The limit itself is allowed: a nombre_consignatario of 40 passes and one of 41 is
            // noted. The size is in UTF-16 units, not in encoded bytes.
            if (Maximo != Maximos.end() && E.text().size() > Maximo->second)
                P.Problemas << QStringLiteral("%1 pasa de %2 caracteres")
                                   .arg(E.tagName())
                                   .arg(Maximo->second);
        }
        // Names and order must both match, so a package with the right elements in another order
        // is noted too.
        if (Nombres != FalsoSEUR::ElementosBulto())
            P.Problemas << QStringLiteral("bulto lleva ") + Nombres.join(u',');
        // Stored even when a check failed, so that a test can inspect what was sent.
        P.Bultos.push_back(std::move(Elementos));
    }
    const QString Total = P.Bultos.empty() ? QString() : P.Bultos.front()[5].second;
    // Compared as text with the number of packages read: for 2 packages "2" passes, while "3" or
    // "02" is noted.
    if (!P.Bultos.empty() && Total != QString::number(P.Bultos.size()))
        P.Problemas
            << QStringLiteral("%1 bultos con total_bultos %2").arg(P.Bultos.size()).arg(Total);
}

}  // namespace

// The plain success is a label answer with one ECB, one reference and the message "OK".
RespuestaSEUR RespuestaSEUR::Exito(const QString& Ecb, const QString& Ref, const QString& Traza) {
    return Etiqueta({Ecb}, QStringLiteral("OK"), {Ref}, Traza);
}
RespuestaSEUR RespuestaSEUR::Etiqueta(const QStringList& Ecb, const QString& Mensaje,
                                      const QStringList& Ref, const QString& Traza) {
    // Designated initialisers must follow the member order of the struct, and members not named
    // keep its defaults. tipo is one of those here, so the label factories depend on its default
    // being the label kind.
    return {.ECB = Ecb, .Mensaje = Mensaje, .RefExped = Ref, .Traza = Traza};
}
RespuestaSEUR RespuestaSEUR::Nula() {
    return {.tipo = Tipo::EtiquetaNula};
}
RespuestaSEUR RespuestaSEUR::Manifiesto(const QByteArray& Pdf, bool Envuelto) {
    return {.tipo = Tipo::Manifiesto, .Pdf = Pdf, .Envuelto = Envuelto};
}
RespuestaSEUR RespuestaSEUR::ManifiestoEnTexto(const QString& Texto) {
    return {.tipo = Tipo::TextoPlano, .Mensaje = Texto};
}
RespuestaSEUR RespuestaSEUR::Fallo(const QString& TextoFallo) {
    return {.tipo = Tipo::FalloSoap, .Mensaje = TextoFallo};
}
RespuestaSEUR RespuestaSEUR::Html() {
    return {.tipo = Tipo::Http500Html};
}
RespuestaSEUR RespuestaSEUR::CuerpoCortado() {
    return {.tipo = Tipo::Cortada};
}
RespuestaSEUR RespuestaSEUR::OtraOperacion() {
    return {.tipo = Tipo::Ajena};
}
RespuestaSEUR RespuestaSEUR::Ninguna() {
    return {.tipo = Tipo::SinRespuesta};
}

// The first argument of that name wins, and an absent one gives the same empty text as an empty
// one.
QString PeticionSEUR::Valor(const QString& Argumento) const {
    for (const auto& [N, T] : Argumentos)
        if (N == Argumento) return T;
    return {};
}

// The order is part of the check, and RevisarBultos also reads total_bultos by its position, index
// 5. A name inserted before it means changing that index as well.
const QStringList& FalsoSEUR::ElementosBulto() {
    // The adjacent literals are joined before the split, so each line but the last needs its
    // trailing space, or two names would merge into one.
    static const QStringList Nombres =
        QStringLiteral(
            "ci nif ccc servicio producto total_bultos total_kilos pesoBulto observaciones "
            "referencia_expedicion ref_bulto clavePortes clavePod claveReembolso valorReembolso "
            "nombre_consignatario direccion_consignatario tipoVia_consignatario "
            "tNumVia_consignatario numVia_consignatario escalera_consignatario piso_consignatario "
            "puerta_consignatario poblacion_consignatario pais_consignatario "
            "codPostal_consignatario "
            "telefono_consignatario atencion_de test_preaviso test_reparto test_entrega test_email "
            "test_sms email_consignatario sms_consignatario")
            .split(u' ');
    return Nombres;
}

QString FalsoSEUR::EspacioEtiquetas() {
    return QStringLiteral("http://seur.prueba/ImprimirECBWebService");
}
QString FalsoSEUR::EspacioManifiesto() {
    return QStringLiteral("http://seur.prueba/DetalleBultoPDFWebService");
}

// The path is judged first, since the namespace, the operation and the number of arguments follow
// from it. Later problems are gathered together, and the early returns come only where the
// envelope lacks the part to be read next.
PeticionSEUR FalsoSEUR::Revisar(const QString& Ruta, const QByteArray& TipoContenido,
                                const QByteArray& AccionSoap, const QByteArray& Cuerpo) {
    PeticionSEUR P;
    P.Ruta = Ruta;
    P.TipoContenido = TipoContenido;
    P.AccionSoap = AccionSoap;
    P.Cuerpo = Cuerpo;
    QStringList& Problemas = P.Problemas;
    // An unknown path is noted and then checked against the manifest's rules, so such a request
    // usually collects further notes.
    const bool Etiqueta = Ruta == kRutaEtiquetas;
    if (!Etiqueta && Ruta != kRutaManifiesto) Problemas << QStringLiteral("ruta ") + Ruta;
    const QString Espacio = Etiqueta ? EspacioEtiquetas() : EspacioManifiesto();
    const QString Esperada = Etiqueta ? kOpEtiqueta : kOpManifiesto;
    RevisarTipoXml(TipoContenido, Problemas);
    // Accepts either a header holding just two quote characters or an empty one; a missing header
    // also arrives here as empty.
    if (AccionSoap != "\"\"" && !AccionSoap.isEmpty())
        Problemas << QStringLiteral("SOAPAction ") + QString::fromLatin1(AccionSoap);
    RevisarUtf8(Cuerpo, Problemas);
    QDomDocument Documento;
    if (!LeerXml(Cuerpo, Documento, Problemas)) return P;
    const QDomElement Raiz = Documento.documentElement();
    // The prefix is checked as well as the namespace, so an envelope equal in XML terms but
    // written with another prefix than soapenv is noted and not read further.
    if (Raiz.namespaceURI() != kEspacioSoap11 || Raiz.localName() != QLatin1String("Envelope") ||
        Raiz.prefix() != QLatin1String("soapenv")) {
        Problemas << QStringLiteral("no es un sobre soapenv:Envelope");
        return P;
    }
    const auto Partes = Hijos(Raiz);
    if (Partes.size() != 2 || Partes[0].localName() != QLatin1String("Header") ||
        Partes[0].namespaceURI() != kEspacioSoap11 ||
        Partes[0].prefix() != QLatin1String("soapenv") ||
        Partes[1].localName() != QLatin1String("Body") ||
        Partes[1].namespaceURI() != kEspacioSoap11 ||
        Partes[1].prefix() != QLatin1String("soapenv")) {
        Problemas << QStringLiteral("el sobre no es soapenv:Header y soapenv:Body");
        return P;
    }
    // Any child node counts, not only elements, so a comment or text in the header is noted too.
    if (Partes[0].hasChildNodes()) Problemas << QStringLiteral("la cabecera no está vacía");
    const auto Cuerpos = Hijos(Partes[1]);
    if (Cuerpos.size() != 1) {
        Problemas << QStringLiteral("el cuerpo no tiene un solo elemento");
        return P;
    }
    const QDomElement Op = Cuerpos[0];
    P.Operacion = Op.localName();
    // Name, namespace and prefix share a single note that shows all three, and the arguments are
    // still read afterwards.
    if (P.Operacion != Esperada || Op.namespaceURI() != Espacio ||
        Op.prefix() != QLatin1String("imp"))
        Problemas << QStringLiteral("operación %1:%2 en %3")
                         .arg(Op.prefix(), P.Operacion, Op.namespaceURI());
    QStringList Nombres;
    for (const QDomElement& A : Hijos(Op)) {
        Nombres << A.localName();
        if (A.namespaceURI() != Espacio || A.prefix() != QLatin1String("imp"))
            Problemas
                << QStringLiteral("%1 no es imp: en el espacio del servicio").arg(A.localName());
        if (!Hijos(A).empty()) Problemas << QStringLiteral("%1 lleva elementos").arg(A.localName());
        P.Argumentos.emplace_back(A.localName(), A.text());
        // Only the label operation carries a document in in5. It must be a CDATA section as the
        // first node, followed by nothing but blank text; an empty in5 has no first node and is
        // noted as well.
        if (A.localName() == QLatin1String("in5") && Etiqueta) {
            const QDomNode Primero = A.firstChild();
            bool SoloBlancos = true;
            for (QDomNode N = Primero.nextSibling(); !N.isNull(); N = N.nextSibling())
                if (!N.isText() || !N.nodeValue().trimmed().isEmpty()) SoloBlancos = false;
            if (!Primero.isCDATASection() || !SoloBlancos) {
                Problemas << QStringLiteral("in5 no es una sección CDATA");
            } else {
                // The inner document is checked only when the section was accepted, so otherwise
                // In5 and Bultos stay empty.
                P.In5 = Primero.nodeValue();
                RevisarBultos(P.In5, P);
            }
        }
    }
    // Labels take in0 to in10 and the manifest in0 to in4. Comparing whole lists catches a
    // missing, repeated or misplaced argument.
    const int Cuantos = Etiqueta ? 11 : 5;
    QStringList Esperados;
    for (int I = 0; I < Cuantos; ++I) Esperados << QStringLiteral("in%1").arg(I);
    if (Nombres != Esperados) Problemas << QStringLiteral("argumentos ") + Nombres.join(u',');
    if (Etiqueta) {
        if (P.Valor("in4") != QLatin1String("2C"))
            Problemas << QStringLiteral("in4 ") + P.Valor("in4");
        if (P.Valor("in9") != QLatin1String("-1"))
            Problemas << QStringLiteral("in9 ") + P.Valor("in9");
        // The two names must agree: with in10 "A1", in6 has to be "A1.xml".
        if (P.Valor("in6") != P.Valor("in10") + QStringLiteral(".xml"))
            Problemas << QStringLiteral("in6 %1 con in10 %2").arg(P.Valor("in6"), P.Valor("in10"));
    } else if (!QDateTime::fromString(P.Valor("in2"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                    .isValid()) {
        // The manifest's in2 must be a real date and time with seconds, joined by a T; a date
        // alone does not parse and is noted.
        Problemas << QStringLiteral("in2 ") + P.Valor("in2");
    }
    return P;
}

struct FalsoSEUR::Estado {
    // Revisar runs before the lock because it uses only its arguments. From there to Responder the
    // lock is held, which keeps taking an answer and recording its request together.
    void Atender(const httplib::Request& Pet, httplib::Response& Res) {
        PeticionSEUR P = Revisar(QString::fromStdString(Pet.path),
                                 QByteArray::fromStdString(Pet.get_header_value("Content-Type")),
                                 QByteArray::fromStdString(Pet.get_header_value("SOAPAction")),
                                 QByteArray::fromStdString(Pet.body));
        std::unique_lock Bloqueo(Servidor.Cerrojo);
        const std::optional<RespuestaSEUR> Siguiente = Servidor.Siguiente(P, Res);
        // Nothing was scripted for this request, so there is no body to build and Res stays as
        // Siguiente left it.
        if (!Siguiente) return;
        const RespuestaSEUR& R = *Siguiente;
        const bool Etiqueta = P.Ruta == kRutaEtiquetas;
        const QString Op = Etiqueta ? kOpEtiqueta : kOpManifiesto;
        const QString Espacio = Etiqueta ? EspacioEtiquetas() : EspacioManifiesto();
        const QString Abre = QStringLiteral("<ns1:%1Response xmlns:ns1=\"%2\" xmlns:m=\"%3\">")
                                 .arg(Op, Espacio, kModelo);
        const QString Cierra = QStringLiteral("</ns1:%1Response>").arg(Op);
        QByteArray Cuerpo;
        QByteArray Tipo = "text/xml";
        int Codigo = 200;
        switch (R.tipo) {
            case RespuestaSEUR::Tipo::Etiqueta: {
                // unknown elements and another order: the reader goes by names
                QString Out = QStringLiteral("<ns1:out><m:desconocido>x</m:desconocido>") +
                              QStringLiteral("<m:mensaje>%1</m:mensaje>").arg(Escapar(R.Mensaje)) +
                              Lista("ECB", R.ECB) + Lista("refExped", R.RefExped);
                // An unset Traza leaves the element out altogether, while a set but empty one
                // sends it empty, so a test can script both cases.
                if (R.Traza) Out += QStringLiteral("<m:traza>%1</m:traza>").arg(Escapar(*R.Traza));
                Out += QStringLiteral("</ns1:out>");
                // Sobre is not used here because its XML declaration names UTF-8, and this body
                // may be sent in another encoding. With no encoding declared, the reader has to
                // rely on the charset in Content-Type.
                const QString Texto = QStringLiteral(
                                          "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"%1\" "
                                          "xmlns:xsi=\"%2\"><soap:Body>")
                                          .arg(kEspacioSoap11, kXsi) +
                                      Abre + Out + Cierra +
                                      QStringLiteral("</soap:Body></soap:Envelope>");
                // Letter case does not matter for "utf-8"; any other value, an empty one included,
                // sends Latin-1 bytes.
                Cuerpo = R.Juego.toLower() == "utf-8" ? Texto.toUtf8() : Texto.toLatin1();
                break;
            }
            case RespuestaSEUR::Tipo::EtiquetaNula:
                // The fields are present but marked nil, which differs from empty texts; the xsi
                // prefix they need is declared by Sobre.
                Cuerpo = Sobre(Abre +
                               QStringLiteral("<ns1:out><m:ECB xsi:nil=\"true\"/><m:mensaje "
                                              "xsi:nil=\"true\"/><m:refExped xsi:nil=\"true\"/>"
                                              "<m:traza xsi:nil=\"true\"/></ns1:out>") +
                               Cierra);
                break;
            case RespuestaSEUR::Tipo::Manifiesto: {
                QByteArray B = R.Pdf.toBase64();
                // Each step is 78, a line of 76 characters plus the break just inserted. For 200
                // characters the breaks go in at 76 and 154, giving lines of 76, 76 and 48. The
                // size is read again on each turn because it grows, and a text of exactly 76 gets
                // no break.
                if (R.Envuelto)
                    for (qsizetype I = 76; I < B.size(); I += 78) B.insert(I, "\r\n");
                Cuerpo = Sobre(Abre +
                               QStringLiteral("<ns1:out>%1</ns1:out>").arg(QString::fromLatin1(B)) +
                               Cierra);
                break;
            }
            case RespuestaSEUR::Tipo::TextoPlano:
                Cuerpo =
                    Sobre(Abre + QStringLiteral("<ns1:out>%1</ns1:out>").arg(Escapar(R.Mensaje)) +
                          Cierra);
                break;
            case RespuestaSEUR::Tipo::FalloSoap:
                Codigo = 500;
                Cuerpo = Sobre(QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode>"
                                              "<faultstring>%1</faultstring></soap:Fault>")
                                   .arg(Escapar(R.Mensaje)));
                break;
            case RespuestaSEUR::Tipo::Http500Html:
                Codigo = 500;
                Tipo = "text/html";
                Cuerpo =
                    "<html><head><title>Error</title></head><body><h1>HTTP Status 500"
                    "</h1></body></html>";
                break;
            case RespuestaSEUR::Tipo::Cortada:
                Cuerpo = Sobre(Abre + QStringLiteral("<ns1:out><m:mensaje>OK</m:mensaje>"));
                // Cierra was never added and the envelope's ending is cut off here, so the body
                // stops after a complete mensaje with out and its parents still open.
                Cuerpo.chop(QByteArrayLiteral("</soap:Body></soap:Envelope>").size());
                break;
            case RespuestaSEUR::Tipo::Ajena:
                // Well-formed XML in the expected namespace, but under an operation name that was
                // not asked for.
                Cuerpo = Sobre(QStringLiteral("<ns1:configImprResponse xmlns:ns1=\"%1\"><ns1:out>"
                                              "x</ns1:out></ns1:configImprResponse>")
                                   .arg(Espacio));
                break;
            case RespuestaSEUR::Tipo::SinRespuesta:
                Servidor.NoResponder(P, Bloqueo, Res);
                // Returning here keeps Responder from sending an answer after NoResponder has
                // taken the request over.
                return;
        }
        // Added for every kind of answer that gets this far. Only the label body is encoded to
        // match Juego; for the others it changes nothing but the header.
        if (!R.Juego.isEmpty()) Tipo += "; charset=" + R.Juego;
        Servidor.Responder(P, Res, Codigo, Cuerpo, Tipo);
    }

    // last: the server stops before the rest goes
    ServidorFalso<RespuestaSEUR, PeticionSEUR> Servidor{
        "SEUR", [this](const httplib::Request& Pet, httplib::Response& Res) { Atender(Pet, Res); }};
};

FalsoSEUR::FalsoSEUR() : E_(std::make_unique<Estado>()) {}

// Placed where Estado is complete, which unique_ptr needs in order to delete it.
FalsoSEUR::~FalsoSEUR() = default;

QString FalsoSEUR::DireccionEtiquetas() const {
    // Built from the same path constant that Revisar compares with, so address and check cannot
    // drift apart.
    return QStringLiteral("http://127.0.0.1:%1").arg(E_->Servidor.Puerto()) + kRutaEtiquetas;
}
QString FalsoSEUR::DireccionManifiesto() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(E_->Servidor.Puerto()) + kRutaManifiesto;
}

void FalsoSEUR::Encolar(const RespuestaSEUR& Respuesta) {
    E_->Servidor.Encolar(Respuesta);
}

int FalsoSEUR::Pendientes() const {
    return E_->Servidor.Pendientes();
}

void FalsoSEUR::RetenerDesde(int Llegada) {
    E_->Servidor.RetenerDesde(Llegada);
}

bool FalsoSEUR::EsperarLlegadas(int Cuantas, int EsperaMs) {
    return E_->Servidor.EsperarLlegadas(Cuantas, EsperaMs);
}

std::vector<PeticionSEUR> FalsoSEUR::Peticiones() const {
    return E_->Servidor.Peticiones();
}

}  // namespace fakes
