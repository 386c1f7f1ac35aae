/*
 * Plays a SOAP 1.1 service over HTTP for tests, answering calls with scripted answers and noting
 * what is wrong in each request. Atender rebuilds the request's path, has Revisar check and record
 * the request, and then either refuses a call without a valid session or turns the next scripted
 * answer into XML. Sessions tie the calls together: a login answered with a normal session adds
 * its token to a shared list, and later calls must carry a listed token in their header. A lock
 * guards that list, as it is both read and extended while requests are served.
 */
#include "fakes/falsotipsa.h"

#include "fakes/servidorfalso.h"

#include <algorithm>
#include <map>

namespace fakes {
namespace {

// Each name serves twice: Revisar matches it with the service in the path, and it is the prefix of
// operation elements, as in "LoginWSService___LoginCli".
const QString kLogin = QStringLiteral("LoginWSService");
const QString kEnvios = QStringLiteral("WebServService");

// The members of the requests the fake knows, in order; "dt" members are date-times.
const std::map<QString, QStringList>& Miembros() {
    // Revisar compares the received names with the whole list, so a missing, repeated, extra or
    // misplaced member is a problem. Case counts too: the label query has "StrAlbaran" where
    // BorraEnvio has "strAlbaran".
    static const std::map<QString, QStringList> M{
        {QStringLiteral("LoginCli"), {"strCodAge", "strCod", "strPass"}},
        {QStringLiteral("GrabaEnvio16"),
         {"strCodAgeCargo",
          "strCodAgeOri",
          "dtFecha",
          "strCodAgeDes",
          "strCodTipoServ",
          "strCodCli",
          "strCodCliDep",
          "strNomOri",
          "strTipoViaOri",
          "strDirOri",
          "strNumOri",
          "strPisoOri",
          "strPobOri",
          "strCPOri",
          "strCodProOri",
          "strTlfOri",
          "strNomDes",
          "strTipoViaDes",
          "strDirDes",
          "strNumDes",
          "strPisoDes",
          "strPobDes",
          "strCPDes",
          "strCodProDes",
          "strTlfDes",
          "intDoc",
          "intPaq",
          "dPesoOri",
          "dAltoOri",
          "dAnchoOri",
          "dLargoOri",
          "dReembolso",
          "dValor",
          "dAnticipo",
          "dCobCli",
          "strObs",
          "boSabado",
          "boRetorno",
          "boGestOri",
          "boGestDes",
          "boAnulado",
          "boAcuse",
          "strRef",
          "strCodSalRuta",
          "dBaseImp",
          "dImpuesto",
          "boPorteDebCli",
          "strPersContacto",
          "boDesSMS",
          "boDesEmail",
          "strDesMoviles",
          "strDesDirEmails",
          "dtHoraEntrIni",
          "dtHoraEntrFin",
          "strCodPais",
          "dValorFactInt",
          "boInsert",
          "strAlbaran",
          "strConcAgru",
          "strCargosAduaneros",
          "strCodDirAgrupDes",
          "boSeguroFranquicia",
          "strContenido",
          "strCodPuntoRec",
          "strCodDevolucion"}},
        {QStringLiteral("ConsEtiquetaEnvio6"),
         {"strCodAgeOri", "StrAlbaran", "intIdRepDet", "strFormato", "strNumBulto", "intPosIni"}},
        {QStringLiteral("BorraEnvio"), {"strCodAgeCar", "strCodAgeOri", "strAlbaran"}},
    };
    return M;
}

// Any name but LoginCli gives WebServService, even an unknown one, so Revisar also looks the
// operation up in Miembros().
QString ServicioDe(const QString& Operacion) {
    return Operacion == QLatin1String("LoginCli") ? kLogin : kEnvios;
}

// xsi:nil="true", which only a date-time member may carry.
bool EsNulo(const QDomAttr& A) {
    // The match is on namespace and local name, so the prefix the client chose for xsi doesn't
    // matter. Only the literal value "true" counts as nil.
    return A.namespaceURI() == QLatin1String("http://www.w3.org/2001/XMLSchema-instance") &&
           A.localName() == QLatin1String("nil") && A.value() == QLatin1String("true");
}

bool EsNulo(const QDomElement& E) {
    const QDomNamedNodeMap Atributos = E.attributes();
    for (int I = 0; I < Atributos.count(); ++I)
        if (EsNulo(Atributos.item(I).toAttr())) return true;
    return false;
}

// Adds one problem for a foreign namespace and one for each attribute that is neither a namespace
// declaration nor a true xsi:nil. A nil passes here on any element; the limit to date-time members
// is kept by Revisar's loop over the members.
void RevisarEspacio(const QDomElement& E, const QString& Ruta, const QString& Espacio,
                    QStringList& Problemas) {
    if (E.namespaceURI() != Espacio)
        Problemas
            << QStringLiteral("%1 no está en el espacio de TIPSA (%2)").arg(Ruta, E.namespaceURI());
    const QDomNamedNodeMap Atributos = E.attributes();
    for (int I = 0; I < Atributos.count(); ++I) {
        const QString Nombre = Atributos.item(I).nodeName();
        if (Nombre != QLatin1String("xmlns") && !Nombre.startsWith(QLatin1String("xmlns:")) &&
            !EsNulo(Atributos.item(I).toAttr()))
            Problemas << QStringLiteral("%1 lleva el atributo %2").arg(Ruta, Nombre);
    }
}

// `Declaracion` goes between the XML declaration and the envelope.
QByteArray Sobre(const QString& Cuerpo, const QString& Cabecera = {},
                 const QString& Declaracion = {}) {
    // The parts are joined as they come, so callers must pass finished XML with its texts already
    // escaped. An empty Cabecera leaves out the Header element altogether instead of writing an
    // empty one.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + Declaracion +
            QStringLiteral("<SOAP-ENV:Envelope "
                           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">") +
            (Cabecera.isEmpty() ? QString()
                                : QStringLiteral("<SOAP-ENV:Header>") + Cabecera +
                                      QStringLiteral("</SOAP-ENV:Header>")) +
            QStringLiteral("<SOAP-ENV:Body>") + Cuerpo +
            QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>"))
        .toUtf8();
}

// Gives only the Fault element; the caller wraps it with Sobre and sets the HTTP status.
QString Fallo(const QString& Texto) {
    return QStringLiteral(
               "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>%1"
               "</faultstring></SOAP-ENV:Fault>")
        .arg(Texto.toHtmlEscaped());
}

}  // namespace

// The token becomes valid only when Atender sends this answer, not when the answer is made or
// queued.
RespuestaTIPSA RespuestaTIPSA::Sesion(const QString& Token) {
    return {.tipo = Tipo::Sesion, .Texto = Token};
}
// The text ends up in strError with Result "false"; the answer has no session header and adds no
// token.
RespuestaTIPSA RespuestaTIPSA::SesionRechazada(const QString& Error) {
    return {.tipo = Tipo::SesionRechazada, .Texto = Error};
}
// Forma picks one of the odd login answers: with a DTD, malformed or oversized. None of them adds
// its token to the valid ones, so a client that uses it anyway gets the session fault.
RespuestaTIPSA RespuestaTIPSA::SesionIlegible(Tipo Forma, const QString& Token) {
    return {.tipo = Forma, .Texto = Token};
}
// Numero comes back as strAlbaranOut and Agencia as strCodAgeDesOut; the other members of the
// answer are fixed.
RespuestaTIPSA RespuestaTIPSA::Envio(const QString& Numero, const QString& Agencia) {
    return {.tipo = Tipo::Envio, .Numero = Numero, .Agencia = Agencia};
}
// The text goes into strEtiqueta with XML escaping only, so a test that wants an encoded label
// must pass it already encoded.
RespuestaTIPSA RespuestaTIPSA::Etiqueta(const QString& Texto) {
    return {.tipo = Tipo::Etiqueta, .Texto = Texto};
}
RespuestaTIPSA RespuestaTIPSA::Borrado(int Codigo) {
    return {.tipo = Tipo::Borrado, .Codigo = Codigo};
}
RespuestaTIPSA RespuestaTIPSA::Fallo(const QString& Texto) {
    return {.tipo = Tipo::Fallo, .Texto = Texto};
}
RespuestaTIPSA RespuestaTIPSA::Http500Html() {
    return {.tipo = Tipo::Http500Html};
}
// Takes no content, since Atender cuts short a fixed shipment answer.
RespuestaTIPSA RespuestaTIPSA::Truncada() {
    return {.tipo = Tipo::Truncada};
}
RespuestaTIPSA RespuestaTIPSA::SinRespuesta() {
    return {.tipo = Tipo::SinRespuesta};
}

// Keeps the order of arrival and any repeats, which Revisar needs to compare the names with the
// expected list.
QStringList PeticionTIPSA::Nombres() const {
    QStringList S;
    for (const auto& [Nombre, Texto] : Miembros) S << Nombre;
    return S;
}

// Looks at the operation's members only, not at the header entries that Valor also searches.
bool PeticionTIPSA::Tiene(const QString& Miembro) const {
    return Nombres().contains(Miembro);
}

// Members come first, then header entries, which are stored under a joined name such as
// "ROClientIDHeader/ID". The first match wins. An absent member and an empty or nil one both give
// an empty string; Tiene and Nulos tell them apart.
QString PeticionTIPSA::Valor(const QString& Miembro) const {
    for (const auto& [Nombre, Texto] : Miembros)
        if (Nombre == Miembro) return Texto;
    for (const auto& [Nombre, Texto] : Cabecera)
        if (Nombre == Miembro) return Texto;
    return {};
}

// Collects problems instead of stopping at the first, so one request can list several. It stops
// early only when there is no usable envelope or no single operation element. Those returns come
// before the session check, so Atender doesn't answer such requests with the session fault.
PeticionTIPSA FalsoTIPSA::Revisar(const QString& Espacio, const QString& Ruta,
                                  const QByteArray& TipoContenido, const QByteArray& AccionSoap,
                                  const QByteArray& Cuerpo, const QStringList& Tokens) {
    PeticionTIPSA P;
    P.Ruta = Ruta;
    P.TipoContenido = TipoContenido;
    P.AccionSoap = AccionSoap;
    P.Cuerpo = Cuerpo;
    QStringList& Problemas = P.Problemas;

    // The query is part of the comparison, so the text must match what Atender rebuilds and what
    // the Direccion methods hand out. An unknown path leaves P.Servicio empty, and a prefixed
    // operation is then reported as a mismatch as well.
    if (Ruta == QLatin1String("/SOAP?service=LoginWSService"))
        P.Servicio = kLogin;
    else if (Ruta == QLatin1String("/SOAP?service=WebServService"))
        P.Servicio = kEnvios;
    else
        Problemas << QStringLiteral("ruta ") + Ruta;
    RevisarTipoXml(TipoContenido, Problemas);
    RevisarUtf8(Cuerpo, Problemas);

    QDomDocument Documento;
    const QDomElement Raiz = SobreSoap11(Cuerpo, Documento, Problemas);
    if (Raiz.isNull()) return P;
    QDomElement Cabecera, Cuerpos;
    for (const QDomElement& H : Hijos(Raiz)) {
        // A Header counts only once and only before the Body. A second one, or one after the Body,
        // falls through to the last branch and is reported.
        if (H.namespaceURI() == kEspacioSoap11 && H.localName() == QLatin1String("Header") &&
            Cabecera.isNull() && Cuerpos.isNull())
            Cabecera = H;
        else if (H.namespaceURI() == kEspacioSoap11 && H.localName() == QLatin1String("Body") &&
                 Cuerpos.isNull())
            Cuerpos = H;
        else
            Problemas << QStringLiteral("el sobre lleva ") + H.localName();
    }
    if (Cuerpos.isNull() || Hijos(Cuerpos).size() != 1) {
        Problemas << QStringLiteral("el cuerpo no tiene un solo elemento");
        return P;
    }
    const QDomElement Operacion = Hijos(Cuerpos).front();
    RevisarEspacio(Operacion, Operacion.localName(), Espacio, Problemas);
    const QString Nombre = Operacion.localName();
    // For "LoginWSService___LoginCli" the separator is at 14, so the service is the first 14
    // characters and the operation starts at 17. With no separator, or one at the very start, the
    // service stays empty and the whole name counts as the operation.
    const qsizetype Separador = Nombre.indexOf(QLatin1String("___"));
    const QString Servicio = Separador > 0 ? Nombre.left(Separador) : QString();
    P.Operacion = Separador > 0 ? Nombre.mid(Separador + 3) : Nombre;
    // The path and the element's prefix each name a service, and the two must agree.
    if (Servicio != P.Servicio)
        Problemas << QStringLiteral("%1 llega al servicio %2").arg(Nombre, P.Servicio);
    // The second condition catches a known operation under the wrong prefix, such as
    // "WebServService___LoginCli". Lista is used again after the loop, where an unknown operation
    // has no list to compare with.
    const auto Lista = Miembros().find(P.Operacion);
    if (Lista == Miembros().end() || ServicioDe(P.Operacion) != Servicio)
        Problemas << QStringLiteral("operación desconocida ") + Nombre;
    // The expected value is built from the body's element, for example
    // "urn:DinaPaq-LoginWSService#LoginCli", and is compared after SinComillas has handled the
    // header's quotes.
    if (QString::fromUtf8(SinComillas(AccionSoap)) !=
        QStringLiteral("urn:DinaPaq-") + Servicio + u'#' + P.Operacion)
        Problemas
            << QStringLiteral("SOAPAction %1 para %2").arg(QString::fromUtf8(AccionSoap), Nombre);

    for (const QDomElement& M : Hijos(Operacion)) {
        RevisarEspacio(M, Nombre + u'/' + M.localName(), Espacio, Problemas);
        // Members hold plain text; without this check M.text() would quietly join the texts of
        // nested elements.
        if (!M.firstChildElement().isNull())
            Problemas << QStringLiteral("%1 lleva elementos").arg(M.localName());
        // A misplaced nil is reported but still listed in Nulos, so a test can see which members
        // came as nil.
        if (EsNulo(M)) {
            // a date-time without a value is nil, and nil holds nothing
            if (!M.localName().startsWith(QLatin1String("dt")) || !M.text().isEmpty())
                Problemas << QStringLiteral("%1 no puede ser nil").arg(M.localName());
            P.Nulos << M.localName();
        }
        // Nil members are added too, with their text, because the order check below expects every
        // name.
        P.Miembros.emplace_back(M.localName(), M.text());
    }
    // every member, in order
    if (Lista != Miembros().end() && P.Nombres() != Lista->second)
        Problemas << QStringLiteral("%1 lleva %2").arg(Nombre, P.Nombres().join(u','));

    // A missing Header and an empty one give the same empty list, so both count as no session.
    const auto Entradas = Cabecera.isNull() ? std::vector<QDomElement>{} : Hijos(Cabecera);
    for (const QDomElement& H : Entradas) {
        RevisarEspacio(H, H.localName(), Espacio, Problemas);
        for (const QDomElement& C : Hijos(H)) {
            RevisarEspacio(C, H.localName() + u'/' + C.localName(), Espacio, Problemas);
            P.Cabecera.emplace_back(H.localName() + u'/' + C.localName(), C.text());
        }
    }
    // The service comes from the operation's prefix, not from the path. A login must come without
    // header entries. Any other call, even an unknown one, needs exactly one ROClientIDHeader with
    // a single ID whose text is in Tokens.
    if (Servicio == kLogin) {
        if (!Entradas.empty()) Problemas << QStringLiteral("el acceso lleva cabecera");
    } else if (Entradas.size() != 1 ||
               Entradas[0].localName() != QLatin1String("ROClientIDHeader") ||
               P.Cabecera.size() != 1 ||
               P.Cabecera[0].first != QLatin1String("ROClientIDHeader/ID") ||
               !Tokens.contains(P.Cabecera[0].second)) {
        // Atender searches the problems for this exact text to decide on the session fault, so
        // both places must change together.
        Problemas << QStringLiteral("sin sesión válida");
    }
    return P;
}

struct FalsoTIPSA::Estado {
    explicit Estado(const QString& E) : Espacio(E) {}

    QString Espacio;
    // Tokens handed out by normal login answers. They are only added to, so several sessions can
    // be valid at once. Atender reads and extends the list with Servidor.Cerrojo held.
    QStringList Tokens;

    // The session header the service writes, carrying `Token`.
    QString Cabecera(const QString& Token) const {
        // Both values are filled in by one arg call, so a "%1" inside the token is not taken for a
        // placeholder.
        return QStringLiteral(
                   "<NS1:ROClientIDHeader xmlns:NS1=\"%1\"><NS1:ID>%2</NS1:ID>"
                   "</NS1:ROClientIDHeader>")
            .arg(Espacio.toHtmlEscaped(), Token.toHtmlEscaped());
    }

    // The element's name follows the operation that was asked and its members follow the scripted
    // type; the two are not checked against each other. A shipment scripted for a LoginCli call
    // gives a LoginCliResponse with shipment members.
    QString Respuesta(const PeticionTIPSA& P, const RespuestaTIPSA& R) const {
        const QString Elemento = ServicioDe(P.Operacion) + QStringLiteral("___") + P.Operacion +
                                 QStringLiteral("Response");
        // This local list hides the function Miembros() for the rest of the method.
        std::vector<std::pair<QString, QString>> Miembros;
        switch (R.tipo) {
            case RespuestaTIPSA::Tipo::Sesion:
            case RespuestaTIPSA::Tipo::SesionRechazada:
            case RespuestaTIPSA::Tipo::SesionConDtd:
            case RespuestaTIPSA::Tipo::SesionMalformada:
            case RespuestaTIPSA::Tipo::SesionEnorme: {
                // The odd login forms count as accepted here: they get Result "true" and the
                // token, and Atender spoils the finished XML afterwards.
                const bool Bien = R.tipo != RespuestaTIPSA::Tipo::SesionRechazada;
                Miembros = {{"Result", Bien ? "true" : "false"},
                            {"strNom", "Distribuciones Levante"},
                            {"strCodCR", "028100"},
                            {"strTipo", "C"},
                            {"strVersion", "16"},
                            {"strError", Bien ? QString() : R.Texto},
                            {"strSesion", Bien ? R.Texto : QString()},
                            {"strURLDetSegEnv", "https://tipsa.prueba/seguimiento"}};
                break;
            }
            case RespuestaTIPSA::Tipo::Envio:
                // an empty number where the client reads none
                Miembros = {{"strAlbaranOut", R.Numero},
                            {"dPesoVolOriOut", "1.5"},
                            {"dPesoVolpesOut", "0"},
                            {"dAltoVolpesOut", "0"},
                            {"dAnchoVolpesOut", "0"},
                            {"dLargoVolpesOut", "0"},
                            {"dPesoVolVolpesOut", "0"},
                            {"dtFecEntrOut", "12/17/2026 00:00:00"},
                            {"strTipoEnvOut", "N"},
                            {"dtFecHoraAltaOut", "12/16/2026 09:30:12"},
                            {"dKmsManOut", ""},
                            {"boTecleDesOut", "false"},
                            {"strCodAgeDesOut", R.Agencia},
                            {"strCodProDesOut", "08"},
                            {"dPorteDebOut", "0"},
                            {"strGuidOut", "{5B0C3F0E-2A41-4C7E-9D37-1F00A6C0B001}"},
                            {"strCodSalRutaOut", ""},
                            {"strCPDesOut", "08001"},
                            {"strCodPaisOut", "34"},
                            {"boEnvioAgrupadoOut", "false"},
                            {"strCargosAduanerosOut", ""},
                            {"dtFechaOut", "12/16/2026 00:00:00"},
                            {"strCodDirAgrupDesOut", ""},
                            {"intBultosAnteriorOut", "0"},
                            {"intBultosPosteriorOut", "1"},
                            {"strContenidoOut", ""},
                            {"strCodPuntoRecOut", ""},
                            {"dtFecEntrPrevOut", "12/17/2026 14:00:00"}};
                break;
            case RespuestaTIPSA::Tipo::Etiqueta:
                Miembros = {{"strEtiqueta", R.Texto}};
                break;
            case RespuestaTIPSA::Tipo::Borrado:
                Miembros = {{"intCodErrorOut", QString::number(R.Codigo)}};
                break;
            default:
                break;
        }
        // An additional member in every answer built here, so a client has to cope with a name
        // outside the lists above.
        Miembros.emplace_back(QStringLiteral("strNuevoMiembro"), QStringLiteral("x"));
        // Desordenada turns the members round, which puts strNuevoMiembro first, and swaps the NS1
        // prefix for a default namespace. The qualified names stay the same, so a reader that goes
        // by namespace and name finds the same values.
        if (R.Desordenada) std::reverse(Miembros.begin(), Miembros.end());
        const QString Prefijo = R.Desordenada ? QString() : QStringLiteral("NS1:");
        QString Salida =
            u'<' + Prefijo + Elemento +
            (R.Desordenada ? QStringLiteral(" xmlns=\"") : QStringLiteral(" xmlns:NS1=\"")) +
            Espacio.toHtmlEscaped() + QStringLiteral("\">");
        for (const auto& [Nombre, Texto] : Miembros)
            Salida += QStringLiteral("<%1%2>%3</%1%2>").arg(Prefijo, Nombre, Texto.toHtmlEscaped());
        return Salida + QStringLiteral("</") + Prefijo + Elemento + u'>';
    }

    void Atender(const httplib::Request& Pet, httplib::Response& Res) {
        // The path comes without its query, so the loop puts the parameters back: "/SOAP" with
        // service=LoginWSService becomes "/SOAP?service=LoginWSService", the form Revisar
        // compares. The first parameter gets '?', later ones '&'.
        QString Ruta = QString::fromStdString(Pet.path);
        bool Primero = true;
        for (const auto& [Clave, Valor] : Pet.params) {
            Ruta += (Primero ? u'?' : u'&') + QString::fromStdString(Clave) + u'=' +
                    QString::fromStdString(Valor);
            Primero = false;
        }
        // Taken before Revisar, which reads Tokens, and still held when a login answer adds to
        // them.
        std::unique_lock Bloqueo(Servidor.Cerrojo);
        PeticionTIPSA P =
            Revisar(Espacio, Ruta, QByteArray::fromStdString(Pet.get_header_value("Content-Type")),
                    QByteArray::fromStdString(Pet.get_header_value("SOAPAction")),
                    QByteArray::fromStdString(Pet.body), Tokens);
        // Comes before Siguiente is asked, so a call without a valid session gets the fault
        // without drawing on the scripted answers.
        if (P.Problemas.contains(QStringLiteral("sin sesión válida"))) {
            Servidor.Responder(P, Res, 500, Sobre(Fallo(QStringLiteral("Session not found"))),
                               "text/xml; charset=utf-8");
            return;
        }
        const std::optional<RespuestaTIPSA> Siguiente = Servidor.Siguiente(P, Res);
        // Without a scripted answer there is nothing to build; Siguiente was given the request and
        // the response for this case.
        if (!Siguiente) return;
        const RespuestaTIPSA& R = *Siguiente;
        // the session the call carried, which the answer's header echoes
        const QString Enviada = P.Cabecera.empty() ? QString() : P.Cabecera.front().second;
        QByteArray Cuerpo;
        QByteArray Tipo = "text/xml; charset=utf-8";
        int Codigo = 200;
        switch (R.tipo) {
            case RespuestaTIPSA::Tipo::Fallo:
                // SOAP 1.1 over HTTP sends faults with status 500.
                Codigo = 500;
                Cuerpo = Sobre(Fallo(R.Texto));
                break;
            case RespuestaTIPSA::Tipo::Http500Html:
                Codigo = 500;
                Tipo = "text/html; charset=utf-8";
                Cuerpo =
                    "<html><head><title>Error</title></head><body><h1>500 Internal Server "
                    "Error</h1></body></html>";
                break;
            case RespuestaTIPSA::Tipo::Truncada:
                Cuerpo = Sobre(Respuesta(P, RespuestaTIPSA::Envio("1", "1")), Cabecera(Enviada));
                // The closing Body and Envelope tags take 16 + 20 = 36 bytes, so cutting 40 also
                // removes the last four, "nse>", of the response's own closing tag. The status
                // stays 200, so only the XML shows the damage.
                Cuerpo.chop(40);
                break;
            case RespuestaTIPSA::Tipo::SesionConDtd: {
                // Escaping turns the reference into "&amp;sesion;", and the replace at the end
                // restores it in both strSesion and the header. The token itself stands only in
                // the DTD, unescaped, so it must not hold a quote, '&' or '%'. The answer is built
                // from a new Sesion, so R's Desordenada has no effect here.
                const QString Entidad = QStringLiteral("&sesion;");
                Cuerpo = Sobre(Respuesta(P, RespuestaTIPSA::Sesion(Entidad)), Cabecera(Entidad),
                               QStringLiteral("<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY sesion "
                                              "\"%1\">]>")
                                   .arg(R.Texto))
                             .replace("&amp;sesion;", "&sesion;");
                break;
            }
            case RespuestaTIPSA::Tipo::SesionMalformada:
                // The bare '&' and '<' go in after escaping, which would otherwise neutralise
                // them. The searched name must stay equal to the strNom value in Respuesta, or the
                // answer would remain well formed.
                Cuerpo = Sobre(Respuesta(P, R), Cabecera(R.Texto))
                             .replace("Distribuciones Levante", "Distribuciones & Levante <");
                break;
            case RespuestaTIPSA::Tipo::SesionEnorme:
                // Adds a member of 1536 * 1024 = 1,572,864 bytes to XML that stays well formed, so
                // size is its only oddity. The searched tag has the NS1 prefix, which Respuesta
                // writes only when Desordenada is false.
                Cuerpo = Sobre(Respuesta(P, R), Cabecera(R.Texto))
                             .replace("</NS1:strURLDetSegEnv>",
                                      "</NS1:strURLDetSegEnv><NS1:strRelleno>" +
                                          QByteArray(1536 * 1024, 'x') + "</NS1:strRelleno>");
                break;
            case RespuestaTIPSA::Tipo::SinRespuesta:
                // The lock is handed over along with the request, and the return skips the common
                // Responder call below.
                Servidor.NoResponder(P, Bloqueo, Res);
                return;
            case RespuestaTIPSA::Tipo::SesionRechazada:
                Cuerpo = Sobre(Respuesta(P, R));
                break;
            case RespuestaTIPSA::Tipo::Sesion:
                // Added before the answer is sent, so the client's next call already finds its
                // token valid.
                Tokens << R.Texto;
                Cuerpo = Sobre(Respuesta(P, R), Cabecera(R.Texto));
                break;
            default:
                // Ordinary answers echo the session they were sent. If the request had none, as
                // with a login, the header is still written, with an empty ID.
                Cuerpo = Sobre(Respuesta(P, R), Cabecera(Enviada));
                break;
        }
        Servidor.Responder(P, Res, Codigo, Cuerpo, Tipo);
    }

    // last: the server stops before the rest goes
    ServidorFalso<RespuestaTIPSA, PeticionTIPSA> Servidor{
        "TIPSA",
        [this](const httplib::Request& Pet, httplib::Response& Res) { Atender(Pet, Res); }};
};

// Estado stays at one address behind the pointer, which matters because its server's handler
// captures `this`.
FalsoTIPSA::FalsoTIPSA(const QString& Espacio) : E_(std::make_unique<Estado>(Espacio)) {}

// Defined here, where Estado is complete, because unique_ptr needs the full type to delete it.
FalsoTIPSA::~FalsoTIPSA() = default;

QString FalsoTIPSA::Espacio() const {
    return E_->Espacio;
}
QString FalsoTIPSA::DireccionLogin() const {
    return QStringLiteral("http://127.0.0.1:%1/SOAP?service=LoginWSService")
        .arg(E_->Servidor.Puerto());
}
QString FalsoTIPSA::DireccionEnvio() const {
    return QStringLiteral("http://127.0.0.1:%1/SOAP?service=WebServService")
        .arg(E_->Servidor.Puerto());
}

void FalsoTIPSA::Encolar(const RespuestaTIPSA& Respuesta) {
    E_->Servidor.Encolar(Respuesta);
}

int FalsoTIPSA::Pendientes() const {
    return E_->Servidor.Pendientes();
}

void FalsoTIPSA::RetenerDesde(int Llegada) {
    E_->Servidor.RetenerDesde(Llegada);
}

bool FalsoTIPSA::EsperarLlegadas(int Cuantas, int EsperaMs) {
    return E_->Servidor.EsperarLlegadas(Cuantas, EsperaMs);
}

std::vector<PeticionTIPSA> FalsoTIPSA::Peticiones() const {
    return E_->Servidor.Peticiones();
}

// Gives the names without their service prefix, such as "LoginCli", in the order of Peticiones().
// A request whose operation could not be read adds an empty string, so the positions still match.
QStringList FalsoTIPSA::Operaciones() const {
    QStringList S;
    for (const PeticionTIPSA& P : Peticiones()) S << P.Operacion;
    return S;
}

}  // namespace fakes
