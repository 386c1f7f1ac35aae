/*
 * Describes the messages of TIPSA's two SOAP services as data and sends calls built from them.
 * Static record definitions name and type the elements of each message, and one table per service
 * ties an operation's name to its records. A call goes from a named method such as GrabaEnvio16
 * through the table lookup to Llamar, which has PrepararLlamada build the envelope, sends it,
 * checks the name of the answer and reads it into a record. The address and namespace come from
 * the installation's ini file and are checked before use. LoginCli has to come first, because the
 * shipment calls carry its session token in their header.
 */
#include "couriers/tipsa/tipsaws.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"

#include <algorithm>
#include <stdexcept>

namespace tipsa {
namespace {

using soap::DefinicionElemento;
using soap::DefinicionRegistro;
using soap::TipoElemento;

// The five one-letter helpers pair an element name with its value type, so that the definitions
// below read as plain lists. What they don't set keeps its default, which Respuesta relies on when
// it decides Usado afterwards.
DefinicionElemento T(const char* Nombre) {
    return {Nombre, TipoElemento::Texto};
}
DefinicionElemento I(const char* Nombre) {
    return {Nombre, TipoElemento::Entero};
}
DefinicionElemento D(const char* Nombre) {
    return {Nombre, TipoElemento::Doble};
}
DefinicionElemento B(const char* Nombre) {
    return {Nombre, TipoElemento::Booleano};
}
DefinicionElemento F(const char* Nombre) {
    return {Nombre, TipoElemento::FechaHora};
}

// Takes the list by value and moves it into the record. It leaves the elements' Usado as it finds
// it, so Respuesta can set the marks first and then finish through here.
DefinicionRegistro Todos(const char* Nombre, std::vector<DefinicionElemento> Elementos) {
    return {Nombre, nullptr, std::move(Elementos), true};
}

// An answer's record: only the members the program reads must hold a value of their type.
DefinicionRegistro Respuesta(const char* Nombre, std::vector<DefinicionElemento> Elementos,
                             std::initializer_list<const char*> Leidos) {
    // Overwrites Usado on each element: true when its name is in Leidos, false otherwise. In
    // LoginCliResponse that marks Result, strError and strSesion and clears the other five. The
    // texts are compared with qstrcmp, because two equal literals need not share an address. The
    // comparison is case-sensitive, and a name in Leidos that matches no element is passed over
    // without an error, so a typing mistake there leaves the element unmarked.
    for (DefinicionElemento& E : Elementos)
        E.Usado = std::any_of(Leidos.begin(), Leidos.end(),
                              [&E](const char* L) { return qstrcmp(L, E.Nombre) == 0; });
    return Todos(Nombre, std::move(Elementos));
}

}  // namespace

// Used by PrepararLlamada for the shipment service only. The element ID is filled by name there,
// so renaming it here means changing that Asignar too.
const DefinicionRegistro ROClientIDHeader = Todos("ROClientIDHeader", {T("ID")});

// Callers must build their request on this very object, not on a copy with the same elements:
// PrepararLlamada compares the address of the record's definition with the one in the operations
// table. The same holds for the other request definitions below.
const DefinicionRegistro LoginCliRequest =
    Todos("LoginWSService___LoginCli", {T("strCodAge"), T("strCod"), T("strPass")});
// Eight elements, matching the 8 in the LoginCli row of the table. strSesion is the session value
// that later shipment calls need, and Result and strError tell whether the sign-in worked.
const DefinicionRegistro LoginCliResponse =
    Respuesta("LoginWSService___LoginCliResponse",
              {B("Result"), T("strNom"), T("strCodCR"), T("strTipo"), T("strVersion"),
               T("strError"), T("strSesion"), T("strURLDetSegEnv")},
              {"Result", "strError", "strSesion"});

// Sixty-five elements, the count given in the GrabaEnvio16 row. When one is added or removed, the
// row's number has to follow, since nothing here compares the two.
const DefinicionRegistro GrabaEnvio16Request =
    Todos("WebServService___GrabaEnvio16", {T("strCodAgeCargo"),
                                            T("strCodAgeOri"),
                                            F("dtFecha"),
                                            T("strCodAgeDes"),
                                            T("strCodTipoServ"),
                                            T("strCodCli"),
                                            T("strCodCliDep"),
                                            T("strNomOri"),
                                            T("strTipoViaOri"),
                                            T("strDirOri"),
                                            T("strNumOri"),
                                            T("strPisoOri"),
                                            T("strPobOri"),
                                            T("strCPOri"),
                                            T("strCodProOri"),
                                            T("strTlfOri"),
                                            T("strNomDes"),
                                            T("strTipoViaDes"),
                                            T("strDirDes"),
                                            T("strNumDes"),
                                            T("strPisoDes"),
                                            T("strPobDes"),
                                            T("strCPDes"),
                                            T("strCodProDes"),
                                            T("strTlfDes"),
                                            I("intDoc"),
                                            I("intPaq"),
                                            D("dPesoOri"),
                                            D("dAltoOri"),
                                            D("dAnchoOri"),
                                            D("dLargoOri"),
                                            D("dReembolso"),
                                            D("dValor"),
                                            D("dAnticipo"),
                                            D("dCobCli"),
                                            T("strObs"),
                                            B("boSabado"),
                                            B("boRetorno"),
                                            B("boGestOri"),
                                            B("boGestDes"),
                                            B("boAnulado"),
                                            B("boAcuse"),
                                            T("strRef"),
                                            T("strCodSalRuta"),
                                            D("dBaseImp"),
                                            D("dImpuesto"),
                                            B("boPorteDebCli"),
                                            T("strPersContacto"),
                                            B("boDesSMS"),
                                            B("boDesEmail"),
                                            T("strDesMoviles"),
                                            T("strDesDirEmails"),
                                            F("dtHoraEntrIni"),
                                            F("dtHoraEntrFin"),
                                            T("strCodPais"),
                                            D("dValorFactInt"),
                                            B("boInsert"),
                                            T("strAlbaran"),
                                            T("strConcAgru"),
                                            T("strCargosAduaneros"),
                                            T("strCodDirAgrupDes"),
                                            B("boSeguroFranquicia"),
                                            T("strContenido"),
                                            T("strCodPuntoRec"),
                                            T("strCodDevolucion")});
// Twenty-seven elements are declared but just two are marked as read, the shipment number and the
// destination agency code. To use another one, such as dtFecEntrOut, add its name to the list at
// the end, so that its value is required to fit its type.
const DefinicionRegistro GrabaEnvio16Response = Respuesta("WebServService___GrabaEnvio16Response",
                                                          {T("strAlbaranOut"),
                                                           D("dPesoVolOriOut"),
                                                           D("dPesoVolpesOut"),
                                                           D("dAltoVolpesOut"),
                                                           D("dAnchoVolpesOut"),
                                                           D("dLargoVolpesOut"),
                                                           D("dPesoVolVolpesOut"),
                                                           F("dtFecEntrOut"),
                                                           T("strTipoEnvOut"),
                                                           F("dtFecHoraAltaOut"),
                                                           D("dKmsManOut"),
                                                           B("boTecleDesOut"),
                                                           T("strCodAgeDesOut"),
                                                           T("strCodProDesOut"),
                                                           D("dPorteDebOut"),
                                                           T("strGuidOut"),
                                                           T("strCodSalRutaOut"),
                                                           T("strCPDesOut"),
                                                           T("strCodPaisOut"),
                                                           B("boEnvioAgrupadoOut"),
                                                           T("strCargosAduanerosOut"),
                                                           F("dtFechaOut"),
                                                           T("strCodDirAgrupDesOut"),
                                                           I("intBultosAnteriorOut"),
                                                           I("intBultosPosteriorOut"),
                                                           T("strContenidoOut"),
                                                           T("strCodPuntoRecOut")},
                                                          {"strAlbaranOut", "strCodAgeDesOut"});

// StrAlbaran starts with a capital here, unlike strAlbaran in the other requests. XML names are
// case-sensitive, so keep the spelling, and use the same one when assigning the value.
const DefinicionRegistro ConsEtiquetaEnvio6Request = Todos(
    "WebServService___ConsEtiquetaEnvio6", {T("strCodAgeOri"), T("StrAlbaran"), I("intIdRepDet"),
                                            T("strFormato"), T("strNumBulto"), I("intPosIni")});
// The label arrives as text in the single element strEtiqueta. No decoding is done in this layer;
// the caller gets the record as it was read.
const DefinicionRegistro ConsEtiquetaEnvio6Response =
    Respuesta("WebServService___ConsEtiquetaEnvio6Response", {T("strEtiqueta")}, {"strEtiqueta"});

// The first agency element is strCodAgeCar here, while GrabaEnvio16 calls its own strCodAgeCargo.
// Values are assigned by name, so code copied from one request to the other needs the name
// changed.
const DefinicionRegistro BorraEnvioRequest =
    Todos("WebServService___BorraEnvio", {T("strCodAgeCar"), T("strCodAgeOri"), T("strAlbaran")});
// The whole answer is one integer, and it is marked as read. A code that reports a refusal is
// still an ordinary answer at this level, so the caller has to look at it.
const DefinicionRegistro BorraEnvioResponse =
    Respuesta("WebServService___BorraEnvioResponse", {I("intCodErrorOut")}, {"intCodErrorOut"});

// Built on the first call and kept until the program ends. The vector is const and never grows, so
// pointers to its rows, which BuscarOperacion hands out, stay valid.
const std::vector<OperacionTIPSA>& OperacionesLoginWSService() {
    static const std::vector<OperacionTIPSA> Operaciones{
        {"Login", 2, 9},
        {"LoginCli", 3, 8, &LoginCliRequest, &LoginCliResponse},
        {"LoginDep", 4, 8},
    };
    // The rows hold addresses of the record definitions above, not copies. That is what lets
    // PrepararLlamada recognise a request by identity.
    return Operaciones;
}

// Each row gives the name, the number of request elements and the number of answer elements;
// {"GrabaEnvio16", 65, 27, ...} means 65 out and 27 back. Rows without the two pointers can be
// found by name, but PrepararLlamada refuses to call them. To make one callable, define both
// records and add both addresses, as Llamar dereferences the answer's.
const std::vector<OperacionTIPSA>& OperacionesWebServService() {
    static const std::vector<OperacionTIPSA> Operaciones{
        {"ConsEnvio", 3, 1},
        {"ConsEnvEstados", 3, 1},
        {"ConsEnvEstadosRef", 1, 1},
        {"ConsRecogida", 1, 1},
        {"ConsRecEstados", 1, 1},
        {"GrabaEnvio", 69, 16},
        {"GrabaEnvio2", 51, 16},
        {"GrabaEnvio3", 51, 17},
        {"GrabaEnvio4", 53, 18},
        {"GrabaEnvio5", 55, 18},
        {"GrabaEnvio6", 54, 17},
        {"GrabaEnvio7", 55, 19},
        {"GrabaEnvio8", 56, 19},
        {"GrabaEnvio9", 58, 19},
        {"GrabaEnvio10", 59, 20},
        {"GrabaEnvio11", 60, 22},
        {"GrabaEnvio12", 61, 23},
        {"GrabaEnvio13", 62, 23},
        {"GrabaEnvio14", 62, 25},
        {"GrabaEnvio15", 63, 26},
        {"GrabaEnvio16", 65, 27, &GrabaEnvio16Request, &GrabaEnvio16Response},
        {"GrabaEnvioPendiente", 58, 23},
        {"GrabaEnvioPendiente2", 59, 24},
        {"GrabaRecogida", 53, 8},
        {"GrabaRecogida2", 61, 8},
        {"GrabaRecogida3", 62, 8},
        {"GrabaRecogida4", 63, 8},
        {"GrabaRecogida5", 65, 8},
        {"GrabaRecogida6", 65, 9},
        {"InfEnvios", 1, 1},
        {"ConsEtiquetaEnvio", 1, 1},
        {"ConsEtiquetaEnvio2", 2, 1},
        {"ConsEtiquetaEnvio3", 3, 1},
        {"ConsEtiquetaEnvio4", 4, 1},
        {"ConsEtiquetaEnvio5", 5, 1},
        {"ConsEtiquetaEnvio6", 6, 1, &ConsEtiquetaEnvio6Request, &ConsEtiquetaEnvio6Response},
        {"GrabaPedido", 2, 2},
        {"ConsEnvEstadosUltimo", 2, 1},
        {"ConsUltimoEstadoEnvio", 3, 1},
        {"ConsEnvIncidencias", 3, 1},
        {"ConsEnvEstadosFecha", 1, 1},
        {"ConsEnvIncidenciasFecha", 1, 1},
        {"GrabaEnvIncActuacion", 7, 0},
        {"ConsEnvTraz", 3, 1},
        {"ConsEnvTrazFecAge", 2, 1},
        {"DigitalizaEnvios", 1, 3},
        {"InfEnviosRef", 2, 1},
        {"ConsURLDocAgrupados", 3, 1},
        {"GrabaEnvIncActuacionLibre", 5, 0},
        {"GrabaRecIncActuacionLibre", 3, 0},
        {"ConsRecogidasRef", 1, 1},
        {"ConsKilometros", 2, 2},
        {"ConsEtiquetaEnvioMasiva", 3, 1},
        {"ConsEtiquetaEnvioMasiva2", 4, 1},
        {"ConsUltimoEnvEstadosFecha", 1, 1},
        {"ConsAgeCanaliza", 2, 1},
        {"ValidaEnvio", 3, 1},
        {"ConsURLDocAgrupadosRec", 1, 1},
        {"DigitalizaEnviosAcuse", 1, 3},
        {"BorraEnvio", 3, 1, &BorraEnvioRequest, &BorraEnvioResponse},
        {"ConsRepPosicionGPS", 4, 2},
        {"ConsEnvEstIncCambiosEstados", 3, 2},
        {"ConsRecEstIncCambiosEstados", 3, 2},
    };
    // Same lifetime as the sign-in table: one static vector, returned by reference.
    return Operaciones;
}

// Searches one service's table from the top. The result points into that static table, so the
// caller must not delete it and may keep it.
const OperacionTIPSA* BuscarOperacion(const QString& Servicio, const QString& Nombre) {
    const auto& Lista =
        Servicio == kServicioLogin ? OperacionesLoginWSService() : OperacionesWebServService();
    // The choice above falls to the shipment table for any name that isn't the sign-in service.
    // Without this test an unknown service would be given shipment operations instead of null.
    if (Servicio != kServicioLogin && Servicio != kServicioEnvios) return nullptr;
    // The whole name must match, case included: "GrabaEnvio1" finds nothing, and "GrabaEnvio"
    // finds its own row rather than a numbered variant.
    for (const OperacionTIPSA& Op : Lista)
        if (Nombre == QLatin1String(Op.Nombre)) return &Op;
    return nullptr;
}

// For WebServService and BorraEnvio this gives "urn:DinaPaq-WebServService#BorraEnvio".
QString AccionSoap(const QString& Servicio, const QString& Operacion) {
    return QStringLiteral("urn:DinaPaq-") + Servicio + u'#' + Operacion;
}

// For LoginWSService and LoginCli this gives "LoginWSService___LoginCli", the name the request's
// definition carries as well. Llamar appends "Response" to the same text to know which answer to
// expect.
QString ElementoPeticion(const QString& Servicio, const QString& Operacion) {
    return Servicio + QStringLiteral("___") + Operacion;
}

// Reads the five values afresh at each call and checks none of them. An installation with just the
// production addresses therefore loads without complaint, and a gap shows when the accessor for
// that value is called.
InstalacionTIPSA LeerInstalacionTIPSA() {
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    const QString S = QStringLiteral("TIPSA");
    InstalacionTIPSA I;
    // Trimming turns a value of blanks into an empty one, which Requerida then reports as missing.
    I.EspacioNombres = Ini.readString(S, QStringLiteral("EspacioNombres")).trimmed();
    I.DireccionLoginProduccion =
        Ini.readString(S, QStringLiteral("DireccionLoginProduccion")).trimmed();
    I.DireccionLoginPruebas = Ini.readString(S, QStringLiteral("DireccionLoginPruebas")).trimmed();
    I.DireccionEnvioProduccion =
        Ini.readString(S, QStringLiteral("DireccionEnvioProduccion")).trimmed();
    I.DireccionEnvioPruebas = Ini.readString(S, QStringLiteral("DireccionEnvioPruebas")).trimmed();
    return I;
}

namespace {

// Returns the value it was given, by reference, so the argument must outlive the result. The
// accessors below pass members of the installation and return a copy.
const QString& Requerida(const QString& Valor, const char* Clave, const char* Que) {
    // For an empty production sign-in address the text begins "Falta la dirección del servicio de
    // acceso de TIPSA: clave DireccionLoginProduccion". Que holds accented letters and is read as
    // UTF-8, while Clave is a plain ASCII key.
    if (Valor.isEmpty())
        throw std::runtime_error(QStringLiteral("Falta %1 de TIPSA: clave %2 de la sección [TIPSA] "
                                                "de Ruvalo.ini. No se ha enviado nada.")
                                     .arg(QString::fromUtf8(Que), QString::fromLatin1(Clave))
                                     .toStdString());
    return Valor;
}

}  // namespace

// The conditional evaluates one branch only, so a missing test address raises nothing in
// production mode, and the reverse.
QString DireccionLogin(const InstalacionTIPSA& I, bool Pruebas) {
    return Pruebas ? Requerida(I.DireccionLoginPruebas, "DireccionLoginPruebas",
                               "la dirección de pruebas del servicio de acceso")
                   : Requerida(I.DireccionLoginProduccion, "DireccionLoginProduccion",
                               "la dirección del servicio de acceso");
}

// Same rule as DireccionLogin, for the shipment service. The two services have separate addresses,
// so a caller that signs in and then ships should pass the same Pruebas to both.
QString DireccionEnvio(const InstalacionTIPSA& I, bool Pruebas) {
    return Pruebas ? Requerida(I.DireccionEnvioPruebas, "DireccionEnvioPruebas",
                               "la dirección de pruebas del servicio de envíos")
                   : Requerida(I.DireccionEnvioProduccion, "DireccionEnvioProduccion",
                               "la dirección del servicio de envíos");
}

// There is a single namespace for both services and both modes, hence no Pruebas argument.
QString EspacioNombres(const InstalacionTIPSA& I) {
    return Requerida(I.EspacioNombres, "EspacioNombres", "el espacio de nombres de los servicios");
}

// Keeps its own copies of the arguments and checks nothing. An empty address or namespace is
// reported at the first call, by PrepararLlamada. Servicio_ decides the element names, the SOAP
// action and whether a session header is sent.
ServicioTIPSA::ServicioTIPSA(const QString& Servicio, const QString& Direccion,
                             const QString& Espacio, std::optional<soap::Copias> Copias,
                             const http::Client& Cliente)
    : Servicio_(Servicio),
      Direccion_(Direccion),
      Espacio_(Espacio),
      Copias_(std::move(Copias)),
      Cliente_(Cliente) {}

// Builds the envelope without sending it, so its result can be inspected on its own. It runs all
// its checks first and throws before any part is written.
soap::Llamada ServicioTIPSA::PrepararLlamada(const OperacionTIPSA& Op,
                                             const soap::Registro& Peticion,
                                             const QString& Token) const {
    const QString Nombre = QString::fromLatin1(Op.Nombre);
    // Two mistakes of the calling code end here: an operation that has no records in the table,
    // and a request built on another operation's definition. Passing a BorraEnvioRequest record
    // with the GrabaEnvio16 operation is refused because the addresses differ. They raise
    // std::logic_error, while the missing settings below raise std::runtime_error.
    if (!Op.Peticion || &Peticion.Definicion() != Op.Peticion)
        throw std::logic_error(std::string("tipsa: ") + Op.Nombre + " no lleva " +
                               Peticion.Definicion().Nombre);
    // Repeated although DireccionLogin and DireccionEnvio check it, because the constructor
    // accepts any text. Trimming serves the test alone; the address is sent as it was given.
    if (Direccion_.trimmed().isEmpty())
        throw std::runtime_error("No hay dirección del servicio de TIPSA a la que enviar.");
    // The namespace qualifies the header and the body, so it is required for both services.
    if (Espacio_.trimmed().isEmpty())
        throw std::runtime_error("No hay espacio de nombres de los servicios de TIPSA.");
    soap::Llamada L;
    L.Direccion = Direccion_;
    L.Accion = AccionSoap(Servicio_, Nombre);
    // the sign-in service takes no session header
    if (Servicio_ == kServicioEnvios) {
        // An empty Token is not refused here; the header then goes out with an empty ID. Getting a
        // valid token first is the caller's duty.
        soap::Registro Cabecera(ROClientIDHeader);
        Cabecera.Asignar("ID", Token);
        L.Cabecera.push_back(
            soap::EscribirRegistro(Cabecera, Espacio_, QStringLiteral("ROClientIDHeader")));
    }
    // The body element is named after the operation, in the same form that Llamar later expects
    // back with "Response" added.
    L.Cuerpo = soap::EscribirRegistro(Peticion, Espacio_, ElementoPeticion(Servicio_, Nombre));
    return L;
}

// The path shared by the four named methods: build, send, check the answer's name, read it. It is
// const and keeps no session, so the token has to be passed with each call.
soap::Registro ServicioTIPSA::Llamar(const OperacionTIPSA& Op, const soap::Registro& Peticion,
                                     const QString& Token) const {
    // Anything wrong with the request or the settings throws at this step, before the network is
    // touched.
    const soap::Llamada L = PrepararLlamada(Op, Peticion, Token);
    // Copies are optional: a null pointer is passed when the service was made without them,
    // otherwise a pointer to the member, which outlives the call.
    const soap::Elemento Respuesta = soap::Llamar(L, Copias_ ? &*Copias_ : nullptr, Cliente_);
    // For BorraEnvio on the shipment service this is "WebServService___BorraEnvioResponse".
    // Checking it keeps an answer of another operation from being read with the wrong definition.
    const QString Esperada =
        ElementoPeticion(Servicio_, QString::fromLatin1(Op.Nombre)) + QStringLiteral("Response");
    // by local name: the prefix or default namespace the service uses does not matter
    if (Respuesta.Nombre != Esperada)
        throw soap::ErrorSoap(soap::ErrorSoap::Tipo::Malformada,
                              QStringLiteral("La respuesta de TIPSA no es la de %1: trae %2.")
                                  .arg(QString::fromLatin1(Op.Nombre), Respuesta.Nombre));
    // Respuesta is not null for a table row: PrepararLlamada has already refused rows without a
    // request record, and the tables set both pointers together.
    return soap::LeerRegistro(Respuesta, *Op.Respuesta, QString(), QStringLiteral("TIPSA"));
}

namespace {

// Turns the null of BuscarOperacion into an exception, so the methods below can work with a
// reference. A failure means that the name in the code and the table no longer agree, hence
// std::logic_error.
const OperacionTIPSA& Operacion(const QString& Servicio, const char* Nombre) {
    const OperacionTIPSA* Op = BuscarOperacion(Servicio, QString::fromLatin1(Nombre));
    if (!Op) throw std::logic_error(std::string("tipsa: sin operación ") + Nombre);
    return *Op;
}

}  // namespace

// Needs an object made by ObtenerServicioLoginTIPSA: the row comes from the sign-in table, but the
// element names are built from Servicio_. No token is passed, as this call is the one that obtains
// it.
soap::Registro ServicioTIPSA::LoginCli(const soap::Registro& Peticion) const {
    return Llamar(Operacion(kServicioLogin, "LoginCli"), Peticion);
}

// Needs an object made by ObtenerServicioWebTIPSA, like the next two methods, and the session
// token from LoginCli. Peticion must be built on GrabaEnvio16Request.
soap::Registro ServicioTIPSA::GrabaEnvio16(const soap::Registro& Peticion,
                                           const QString& Token) const {
    return Llamar(Operacion(kServicioEnvios, "GrabaEnvio16"), Peticion, Token);
}

// Peticion must be built on ConsEtiquetaEnvio6Request. The label text is in strEtiqueta of the
// returned record.
soap::Registro ServicioTIPSA::ConsEtiquetaEnvio6(const soap::Registro& Peticion,
                                                 const QString& Token) const {
    return Llamar(Operacion(kServicioEnvios, "ConsEtiquetaEnvio6"), Peticion, Token);
}

// Peticion must be built on BorraEnvioRequest. A normal return means that an answer was read, not
// that the shipment is gone; intCodErrorOut carries the result.
soap::Registro ServicioTIPSA::BorraEnvio(const soap::Registro& Peticion,
                                         const QString& Token) const {
    return Llamar(Operacion(kServicioEnvios, "BorraEnvio"), Peticion, Token);
}

// Fixes the service name, so a caller can't pair the sign-in calls with the wrong one. Nothing is
// sent and nothing is checked yet.
ServicioTIPSA ObtenerServicioLoginTIPSA(const QString& Direccion, const QString& Espacio,
                                        std::optional<soap::Copias> Copias,
                                        const http::Client& Cliente) {
    return ServicioTIPSA(kServicioLogin, Direccion, Espacio, std::move(Copias), Cliente);
}

// The shipment counterpart. The name it fixes is also what makes PrepararLlamada add the session
// header.
ServicioTIPSA ObtenerServicioWebTIPSA(const QString& Direccion, const QString& Espacio,
                                      std::optional<soap::Copias> Copias,
                                      const http::Client& Cliente) {
    return ServicioTIPSA(kServicioEnvios, Direccion, Espacio, std::move(Copias), Cliente);
}

}  // namespace tipsa
