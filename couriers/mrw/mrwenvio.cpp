/*
 * Describes MRW's SOAP service as tables and makes its calls from them. Record definitions list
 * the elements of each request and response, and each Operacion ties a request record, the wire
 * names and a response record together. A call on MRWEnvioSoap picks its Operacion and goes
 * through mrw::Llamar, where PrepararLlamada checks the records and builds the envelope, and the
 * answer is read back by the response definition. The tables hold pointers to one another and are
 * compared by address, so records must be built from these very objects.
 */
#include "couriers/mrw/mrwenvio.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"

#include <algorithm>
#include <stdexcept>

namespace mrw {
namespace {

// Used for dates, amounts, counts and yes/no values as well, so their format is settled by whoever
// assigns the text.
DefinicionElemento T(const char* Nombre) {
    return {Nombre, TipoElemento::Texto};
}
DefinicionElemento N(const char* Nombre) {
    return {Nombre, TipoElemento::Entero};
}
DefinicionElemento B(const char* Nombre) {
    return {Nombre, TipoElemento::Bytes};
}
// Keeps the address of the nested definition, not a copy: it has to be an object that lasts as
// long as the program, like those below, never a temporary.
DefinicionElemento R(const char* Nombre, const DefinicionRegistro& Registro) {
    return {Nombre, TipoElemento::Registro, &Registro};
}
// A list needs two names: Nombre for the element that encloses it and Item for each entry.
// "Rangos" with "HorarioRangoRequest", for example, encloses one HorarioRangoRequest per range.
DefinicionElemento L(const char* Nombre, const char* Item, const DefinicionRegistro& Registro) {
    return {Nombre, TipoElemento::Lista, &Registro, Item};
}

}  // namespace

// Holds the five credentials; AuthInfo below adds no elements and only derives from it. Both carry
// the name "AuthInfo", so PrepararLlamada can tell them apart by address alone and accepts either.
const DefinicionRegistro AuthInfo2{"AuthInfo",
                                   nullptr,
                                   {T("CodigoFranquicia"), T("CodigoAbonado"),
                                    T("CodigoDepartamento"), T("UserName"), T("Password")}};
const DefinicionRegistro AuthInfo{"AuthInfo", &AuthInfo2, {}};
// Same pattern as AuthInfo with other element names. PrepararLlamada refuses a header built on it,
// because its base is not AuthInfo2.
const DefinicionRegistro AuthInfoSWGE2{
    "AuthInfoSWGE",
    nullptr,
    {T("Cliente"), T("Password"), T("Departamento"), T("Franquicia"), T("Usuario")}};
const DefinicionRegistro AuthInfoSWGE{"AuthInfoSWGE", &AuthInfoSWGE2, {}};

// Has no elements of its own; it serves as the base of the send requests, while the label request
// has no base.
const DefinicionRegistro BaseRequest{"BaseRequest", nullptr, {}};

const DefinicionRegistro DireccionRequest{
    "DireccionRequest",
    nullptr,
    {T("CodigoDireccion"), T("CodigoTipoVia"), T("Via"), T("Numero"), T("Resto"), T("CodigoPostal"),
     T("Poblacion"), T("Provincia"), T("Estado"), T("CodigoPais"), T("TipoPuntoEntrega"),
     T("CodigoPuntoEntrega"), T("CodigoFranquiciaAsociadaPuntoEntrega"), T("TipoPuntoRecogida"),
     T("CodigoPuntoRecogida"), T("CodigoFranquiciaAsociadaPuntoRecogida"), T("Agencia")}};
// An international address has one Direccion text where the national one splits it into
// CodigoTipoVia, Via, Numero and Resto. Values prepared for one cannot be assigned to the other
// name by name.
const DefinicionRegistro DireccionIntRequest{
    "DireccionIntRequest",
    nullptr,
    {T("Direccion"), T("CodigoPostal"), T("Poblacion"), T("Estado"), T("CodigoPais")}};
const DefinicionRegistro HorarioRangoRequest{
    "HorarioRangoRequest", nullptr, {T("Desde"), T("Hasta")}};
const DefinicionRegistro HorarioRequest{
    "HorarioRequest", nullptr, {L("Rangos", "HorarioRangoRequest", HorarioRangoRequest)}};

const DefinicionRegistro DatosRemitenteRequest{
    "DatosRemitenteRequest",
    nullptr,
    {R("Direccion", DireccionRequest), T("Nif"), T("Nombre"), T("Telefono"), T("Contacto"),
     R("Horario", HorarioRequest), T("Observaciones")}};
// Differs from the sender's record by ALaAtencionDe, placed between Contacto and Horario. The
// international recipient below keeps that element but has no Contacto, Horario or Observaciones.
const DefinicionRegistro DatosDestinatarioRequest{
    "DatosDestinatarioRequest",
    nullptr,
    {R("Direccion", DireccionRequest), T("Nif"), T("Nombre"), T("Telefono"), T("Contacto"),
     T("ALaAtencionDe"), R("Horario", HorarioRequest), T("Observaciones")}};
const DefinicionRegistro DatosDestinatarioIntRequest{
    "DatosDestinatarioIntRequest",
    nullptr,
    {R("Direccion", DireccionIntRequest), T("Nif"), T("Nombre"), T("Telefono"),
     T("ALaAtencionDe")}};

// A national send carries a list of these, each with its channel, type and destination. An
// international send has room for a single NotificacionIntRequest, which holds just a telephone.
const DefinicionRegistro NotificacionRequest{
    "NotificacionRequest", nullptr, {T("CanalNotificacion"), T("TipoNotificacion"), T("MailSMS")}};
const DefinicionRegistro NotificacionIntRequest{
    "NotificacionIntRequest", nullptr, {T("TelefonoSMS")}};
const DefinicionRegistro SeguroOpcionalRequest{
    "SeguroOpcionalRequest", nullptr, {T("CodigoNaturaleza"), T("ValorAsegurado")}};
// Referencia and Peso exist per parcel only in the national record; the international one has
// measurements alone, and its weight goes in the Peso of the service.
const DefinicionRegistro BultoRequest{
    "BultoRequest",
    nullptr,
    {T("Alto"), T("Largo"), T("Ancho"), T("Dimension"), T("Referencia"), T("Peso")}};
const DefinicionRegistro BultoIntRequest{
    "BultoIntRequest", nullptr, {T("Alto"), T("Largo"), T("Ancho"), T("Dimension")}};

// The Bultos list does not replace NumeroBultos and Peso: they are separate elements, and nothing
// in the definition derives one from the other or checks that they agree.
const DefinicionRegistro DatosServicioRequest{
    "DatosServicioRequest",
    nullptr,
    {T("Fecha"),
     T("NumeroAlbaran"),
     T("Referencia"),
     T("EnFranquicia"),
     T("CodigoServicio"),
     T("DescripcionServicio"),
     T("Frecuencia"),
     T("CodigoPromocion"),
     T("NumeroSobre"),
     L("Bultos", "BultoRequest", BultoRequest),
     T("NumeroBultos"),
     T("Peso"),
     T("NumeroPuentes"),
     T("EntregaSabado"),
     T("Entrega830"),
     T("EntregaPartirDe"),
     T("Gestion"),
     T("Retorno"),
     T("CodigoServicioRetorno"),
     T("ConfirmacionInmediata"),
     T("Reembolso"),
     T("ImporteReembolso"),
     T("TipoMercancia"),
     T("ValorDeclarado"),
     T("ServicioEspecial"),
     T("CodigoMoneda"),
     T("ValorEstadistico"),
     T("ValorEstadisticoEuros"),
     L("Notificaciones", "NotificacionRequest", NotificacionRequest),
     R("SeguroOpcional", SeguroOpcionalRequest),
     T("TramoHorario"),
     T("PortesDebidos"),
     T("Mascara_Tipos"),
     T("Mascara_Campos"),
     T("Asistente")}};
// Much shorter than the national service: it has no element for cash on delivery, frequency,
// promotion code, Saturday delivery or delivery note number. Such a value needs a national send.
const DefinicionRegistro DatosServicioIntRequest{
    "DatosServicioIntRequest",
    nullptr,
    {T("Fecha"), T("Referencia"), T("CodigoServicio"), T("DescripcionServicio"),
     L("Bultos", "BultoIntRequest", BultoIntRequest), T("NumeroBultos"), T("Peso"),
     T("ServicioEspecial"), T("CodigoMoneda"), T("ValorEstadistico"), T("ValorEstadisticoEuros"),
     R("NotificacionSMS", NotificacionIntRequest), R("SeguroOpcional", SeguroOpcionalRequest)}};

// Serves both TransmEnvio and TransmEnvioEC, so a change to this record reaches the two
// operations.
const DefinicionRegistro TransmEnvioRequest{
    "TransmEnvioRequest",
    &BaseRequest,
    {R("DatosRecogida", DatosRemitenteRequest), R("DatosEntrega", DatosDestinatarioRequest),
     R("DatosServicio", DatosServicioRequest)}};
// Mixes both families: the sender keeps the national record with its split address, while the
// recipient and the service use the international ones.
const DefinicionRegistro TransmEnvioIntRequest{
    "TransmEnvioIntRequest",
    &BaseRequest,
    {R("DatosRecogida", DatosRemitenteRequest), R("DatosEntrega", DatosDestinatarioIntRequest),
     R("DatosServicio", DatosServicioIntRequest)}};

// One record for national and international labels; the operation and the text of
// TipoEtiquetaEnvio make the difference. The two margins are integers, unlike the elements of the
// send requests.
const DefinicionRegistro EtiquetaEnvioRequest{
    "EtiquetaEnvioRequest",
    nullptr,
    {T("NumeroEnvio"), T("NumerosEtiqueta"), T("SeparadorNumerosEnvio"), T("FechaInicioEnvio"),
     T("FechaFinEnvio"), T("TipoEtiquetaEnvio"), N("ReportTopMargin"), N("ReportLeftMargin")}};

namespace {

// TransmitirEnvioRequest from Fecha to Asistente; the EC variant adds three elements.
std::vector<DefinicionElemento> ElementosTransmitirEnvio(bool EC) {
    // The extra elements are inserted in place, not appended, to keep the sequence: DatosRecogida
    // before Fecha, NumeroAlbaran after it, ListaBultos between Servicio and Bultos,
    // SeguroOpcional between PortesDebidos and Mascara_Tipos. Without EC the list has 1 + 13 + 28
    // + 3 = 45 elements; with it, 49.
    std::vector<DefinicionElemento> E;
    if (EC) E.push_back(R("DatosRecogida", DatosRemitenteRequest));
    E.push_back(T("Fecha"));
    if (EC) E.push_back(T("NumeroAlbaran"));
    for (const char* Nombre :
         {"Nombre", "VerificacionDireccion", "Via", "Direccion", "NumeroDireccion",
          "RestoDireccion", "CodigoPostal", "Poblacion", "EnFranquicia", "SMSRecogida",
          "SMSEntrega", "Referencia", "Servicio"})
        E.push_back(T(Nombre));
    if (EC) E.push_back(L("ListaBultos", "BultoRequest", BultoRequest));
    for (const char* Nombre : {"Bultos",           "Kilos",
                               "Puentes",          "Nif",
                               "Reembolso",        "ComisionReembolso",
                               "ImporteReembolso", "Mercancia",
                               "ValorDeclarado",   "AtencionDe",
                               "Telefono",         "Observaciones",
                               "EntregaPartirDe",  "ConfirmacionInmediata",
                               "Retorno",          "Gestion",
                               "EntregaSabado",    "Entrega830",
                               "CodigoPromocion",  "NumeroSobre",
                               "Frecuencia",       "TipoNotificacion",
                               "Notificacion1",    "Notificacion2",
                               "MailSMS1",         "MailSMS2",
                               "TramoHorario",     "PortesDebidos"})
        E.push_back(T(Nombre));
    if (EC) E.push_back(R("SeguroOpcional", SeguroOpcionalRequest));
    for (const char* Nombre : {"Mascara_Tipos", "Mascara_Campos", "Asistente"})
        E.push_back(T(Nombre));
    return E;
}

// The elements that TransmitirEnvioECResponse and Label share after their first ones.
std::vector<DefinicionElemento> ElementosEtiqueta(std::initializer_list<const char*> Primeros,
                                                  std::initializer_list<const char*> Medios) {
    // The two arguments are simply joined in order ahead of the common tail of 9 texts, 2 integers
    // and 3 texts. Label_ passes 12 and 4 names and gets 30 elements; TransmitirEnvioECResponse2
    // passes 11 and 3 and gets 28.
    std::vector<DefinicionElemento> E;
    for (const char* Nombre : Primeros) E.push_back(T(Nombre));
    for (const char* Nombre : Medios) E.push_back(T(Nombre));
    for (const char* Nombre :
         {"NombreServicio", "NombrePlanAccionSocial", "DescripcionTipoRetorno",
          "DescripcionTipoGestion", "DescripcionEntregaSabado", "ImporteTotalReembolso",
          "DescripcionTipoMercancia", "HoraMaximaEntrega", "DescripcionConfirmacionInmediata"})
        E.push_back(T(Nombre));
    E.push_back(N("KmRecogida"));
    E.push_back(N("KmEntrega"));
    for (const char* Nombre : {"DescripcionRevisionEnFranquicia", "CodigoBarrasNumEnvio",
                               "CodigoBarrasNumEnvioLecturaPlataformas"})
        E.push_back(T(Nombre));
    return E;
}

}  // namespace

const DefinicionRegistro TransmitirEnvioRequest{"TransmitirEnvioRequest", &BaseRequest,
                                                ElementosTransmitirEnvio(false)};
const DefinicionRegistro TransmitirEnvioECRequest{"TransmitirEnvioECRequest", &BaseRequest,
                                                  ElementosTransmitirEnvio(true)};

// Base of the response records, which is why Grabar and Etiqueta can both ask for "Estado" or
// "Mensaje" whatever the operation. EnvioMRW::Llamar also uses it as its placeholder.
const DefinicionRegistro BaseResponse{"BaseResponse", nullptr, {T("Estado"), T("Mensaje")}};
// Common to national and international sends, so Grabar reads the numbers by the same names in
// both cases.
const DefinicionRegistro TransmEnvioResponse2{
    "TransmEnvioResponse", &BaseResponse, {T("NumeroSolicitud"), T("NumeroEnvio"), T("Url")}};
// The label arrives as bytes, so it is read with Bytes and not with Texto.
const DefinicionRegistro EtiquetaEnvioResponse{
    "EtiquetaEnvioResponse", &BaseResponse, {B("EtiquetaFile")}};
// The shipment number is called NumEnvio here and NumeroEnvio in TransmEnvioResponse2; code moved
// from one operation to the other has to change the name it reads.
const DefinicionRegistro TransmitirEnvioResponse2{
    "TransmitirEnvioResponse", &BaseResponse, {T("NumEnvio"), T("Url")}};
const DefinicionRegistro Label_{
    "Label", nullptr,
    ElementosEtiqueta({"FechaSolicitud", "NumEnvio", "NumEnvioLecturaPlataformas",
                       "CodigoClasificacionPlataformas", "CodigoFranquiciaDestino",
                       "NombreFranquiciaDestino", "CodigoSaca", "NombreSaca", "CodigoRuta",
                       "CodigoTipoCobro", "DescripcionTipoCobro", "CodigoTipoEnvio"},
                      {"Bultos", "PesoExpedicion", "BultoExpedicion", "PesoBulto"})};
// This is the name of the type, spelt without the "m". The element that Llamar expects in the
// answer is "TransmEnvioECResponse", taken from the Operacion, so the two texts must not be made
// equal.
const DefinicionRegistro TransEnvioECResponse{
    "TransEnvioECResponse", &BaseResponse, {T("NumeroSolicitud"), L("Labels", "Label", Label_)}};
const DefinicionRegistro TransmitirEnvioECResponse2{
    "TransmitirEnvioECResponse", &BaseResponse,
    ElementosEtiqueta(
        {"FechaSolicitud", "NumEnvio", "NumEnvioLecturaPlataformas", "CodigoFranquiciaDestino",
         "NombreFranquiciaDestino", "CodigoSaca", "NombreSaca", "CodigoRuta", "CodigoTipoCobro",
         "DescripcionTipoCobro", "CodigoTipoEnvio"},
        {"NumeroPuentes", "NumeroKilos", "NumeroBultos"})};

// The array definitions pair the name of an array type with the name and record of its items. The
// item names repeat those given to L above, and the two have to be changed together.
const DefinicionLista ArrayOfHorarioRangoRequest{"ArrayOfHorarioRangoRequest",
                                                 "HorarioRangoRequest", &HorarioRangoRequest};
const DefinicionLista ArrayOfBultoRequest{"ArrayOfBultoRequest", "BultoRequest", &BultoRequest};
const DefinicionLista ArrayOfBultoIntRequest{"ArrayOfBultoIntRequest", "BultoIntRequest",
                                             &BultoIntRequest};
const DefinicionLista ArrayOfNotificacionRequest{"ArrayOfNotificacionRequest",
                                                 "NotificacionRequest", &NotificacionRequest};
const DefinicionLista ArrayOfLabel{"ArrayOfLabel", "Label", &Label_};

// Filled by position: the operation's name, the action, the request record, the request element,
// then the response element, the result element inside it and the response record. Most of these
// are texts, so a swap compiles and shows up only in a call.
const Operacion TransmitirEnvio{
    "TransmitirEnvio",         "TransmitirEnvio",       &TransmitirEnvioRequest,  "TransmitirEnvio",
    "TransmitirEnvioResponse", "TransmitirEnvioResult", &TransmitirEnvioResponse2};
const Operacion TransmitirEnvioEC{"TransmitirEnvioEC",         "TransmitirEnvioEC",
                                  &TransmitirEnvioECRequest,   "TransmitirEnvioEC",
                                  "TransmitirEnvioECResponse", "TransmitirEnvioECResult",
                                  &TransmitirEnvioECResponse2};
const Operacion TransmEnvio{"TransmEnvio",        "TransmEnvio",         &TransmEnvioRequest,
                            "TransmEnvio",        "TransmEnvioResponse", "TransmEnvioResult",
                            &TransmEnvioResponse2};
// Sends the same record as TransmEnvio, but the answer brings a list of labels and no NumeroEnvio
// element beside NumeroSolicitud.
const Operacion TransmEnvioEC{"TransmEnvioEC",      "TransmEnvioEC",         &TransmEnvioRequest,
                              "TransmEnvioEC",      "TransmEnvioECResponse", "TransmEnvioECResult",
                              &TransEnvioECResponse};
// The name used in the program and the one on the wire differ: EtiquetaEnvio here,
// GetEtiquetaEnvio in the action and the elements. PrepararLlamada puts the first in its error
// text, Llamar the second.
const Operacion EtiquetaEnvio{
    "EtiquetaEnvio",       "GetEtiquetaEnvio",         &EtiquetaEnvioRequest,
    "GetEtiquetaEnvio",    "GetEtiquetaEnvioResponse", "GetEtiquetaEnvioResult",
    &EtiquetaEnvioResponse};
const Operacion TransmEnvioInternacional{"TransmEnvioInternacional",
                                         "TransmEnvioInternacional",
                                         &TransmEnvioIntRequest,
                                         "TransmEnvioInternacional",
                                         "TransmEnvioInternacionalResponse",
                                         "TransmEnvioInternacionalResult",
                                         &TransmEnvioResponse2};
const Operacion EtiquetaEnvioInternacional{"EtiquetaEnvioInternacional",
                                           "GetEtiquetaEnvioInternacional",
                                           &EtiquetaEnvioRequest,
                                           "GetEtiquetaEnvioInternacional",
                                           "GetEtiquetaEnvioInternacionalResponse",
                                           "GetEtiquetaEnvioInternacionalResult",
                                           &EtiquetaEnvioResponse};

// Adds the courier's name to the shared reader, so callers here need not repeat it.
Registro LeerRegistro(const soap::Elemento& Origen, const DefinicionRegistro& Definicion,
                      const QString& Espacio) {
    return soap::LeerRegistro(Origen, Definicion, Espacio, QStringLiteral("MRW"));
}

Registro CrearAuthInfo(const QString& CodigoFranquicia, const QString& CodigoAbonado,
                       const QString& CodigoDepartamento, const QString& UserName,
                       const QString& Password) {
    // The record is made from AuthInfo although the elements belong to AuthInfo2: assigning by
    // name reaches those of the base. Franchise, subscriber and department are texts, so leading
    // zeros survive.
    Registro R(AuthInfo);
    R.Asignar("CodigoFranquicia", CodigoFranquicia);
    R.Asignar("CodigoAbonado", CodigoAbonado);
    R.Asignar("CodigoDepartamento", CodigoDepartamento);
    R.Asignar("UserName", UserName);
    R.Asignar("Password", Password);
    return R;
}

QString EspacioNombresMRW() {
    // Read again at each call, from the file beside the executable, so an edited value counts from
    // the next call.
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    const QString Espacio = Ini.readString(QStringLiteral("MRW"), QStringLiteral("EspacioNombres"));
    // A missing key and an empty one end alike. The message names key, section and file, because
    // the user has to fill it in.
    if (Espacio.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Falta el espacio de nombres del servicio de MRW: clave "
                           "EspacioNombres de la sección [MRW] de Ruvalo.ini.")
                .toStdString());
    return Espacio;
}

soap::Llamada PrepararLlamada(const Operacion& Op, const Registro& Cabecera,
                              const Registro& Peticion, const Conexion& C) {
    // Compares addresses, not names: a record of equal shape built from another definition is
    // refused. Wrong records are mistakes in the program and raise logic_error; the two settings
    // checked afterwards raise runtime_error, with a message for the user. All four checks come
    // before anything is sent.
    if (&Peticion.Definicion() != Op.Peticion)
        throw std::logic_error(std::string("mrw: ") + Op.Nombre + " no lleva " +
                               Peticion.Definicion().Nombre);
    // Passes for AuthInfo, whose base is AuthInfo2, and for AuthInfo2 itself.
    if (Cabecera.Definicion().Base != &AuthInfo2 && &Cabecera.Definicion() != &AuthInfo2)
        throw std::logic_error("mrw: la cabecera ha de ser AuthInfo");
    if (C.Direccion.trimmed().isEmpty())
        throw std::runtime_error("No hay dirección del servicio de MRW a la que enviar.");
    if (C.Espacio.trimmed().isEmpty())
        throw std::runtime_error("No hay espacio de nombres del servicio de MRW.");
    soap::Llamada L;
    L.Direccion = C.Direccion;
    // Joined with nothing in between, so the separator must be the last character of the
    // namespace: "urn:x/" with "TransmEnvio" gives "urn:x/TransmEnvio", while "urn:x" would give
    // "urn:xTransmEnvio".
    L.Accion = C.Espacio + QString::fromLatin1(Op.Accion);
    L.Cabecera.push_back(EscribirRegistro(Cabecera, C.Espacio, QStringLiteral("AuthInfo")));
    // The body has two levels: the element of the operation, and inside it the record under the
    // fixed name "request", whatever the record's own type name is. Both are in the service's
    // namespace.
    L.Cuerpo = soap::Elemento{C.Espacio, QString::fromLatin1(Op.ElementoPeticion), {}, {}};
    L.Cuerpo.Hijos.push_back(EscribirRegistro(Peticion, C.Espacio, QStringLiteral("request")));
    return L;
}

Registro Llamar(const Operacion& Op, const Registro& Cabecera, const Registro& Peticion,
                const Conexion& C, const http::Client& Cliente) {
    const soap::Llamada L = PrepararLlamada(Op, Cabecera, Peticion, C);
    const soap::Elemento Respuesta = soap::Llamar(L, C.Copias, Cliente);
    // Namespace and name must both match. An answer to another operation, or one under a different
    // namespace, is thus reported as malformed instead of being read as a record without values.
    if (Respuesta.Espacio != C.Espacio || Respuesta.Nombre != QLatin1String(Op.ElementoRespuesta))
        throw soap::ErrorSoap(soap::ErrorSoap::Tipo::Malformada,
                              QStringLiteral("La respuesta de MRW no es la de %1: trae %2.")
                                  .arg(QString::fromLatin1(Op.ElementoPeticion), Respuesta.Nombre));
    const soap::Elemento* Resultado =
        Respuesta.Hijo(C.Espacio, QString::fromLatin1(Op.ElementoResultado));
    // An answer without its result element is no error here: the caller gets a record of the right
    // type with nothing assigned. It is left to the caller to notice, as Grabar does by the length
    // of the number and Etiqueta by the start of the PDF.
    if (!Resultado) return Registro(*Op.Respuesta);
    return LeerRegistro(*Resultado, *Op.Respuesta, C.Espacio);
}

// Only stores what later calls need: no connection is opened and neither the address nor the
// namespace is checked until an operation is called.
MRWEnvioSoap::MRWEnvioSoap(const QString& Direccion, const QString& Espacio,
                           std::optional<soap::Copias> Copias, const http::Client& Cliente)
    : Direccion_(Direccion), Espacio_(Espacio), Copias_(std::move(Copias)), Cliente_(Cliente) {}

Registro MRWEnvioSoap::Llamar(const Operacion& Op, const Registro& Cabecera,
                              const Registro& request) const {
    // The mrw:: prefix is needed, since a plain Llamar would find this same method. The copies are
    // passed as a pointer into this object, null when there are none, so the object must outlive
    // the call.
    return mrw::Llamar(Op, Cabecera, request, {Direccion_, Espacio_, Copias_ ? &*Copias_ : nullptr},
                       Cliente_);
}

Registro MRWEnvioSoap::TransmitirEnvio(const Registro& Cabecera, const Registro& request) const {
    // Here too the prefix selects the Operacion table, as the method's own name hides it. The
    // other operations follow the same form.
    return Llamar(mrw::TransmitirEnvio, Cabecera, request);
}
Registro MRWEnvioSoap::TransmitirEnvioEC(const Registro& Cabecera, const Registro& request) const {
    return Llamar(mrw::TransmitirEnvioEC, Cabecera, request);
}
Registro MRWEnvioSoap::TransmEnvio(const Registro& Cabecera, const Registro& request) const {
    // The national send that Grabar uses; its international counterpart further down returns the
    // same kind of record.
    return Llamar(mrw::TransmEnvio, Cabecera, request);
}
Registro MRWEnvioSoap::TransmEnvioEC(const Registro& Cabecera, const Registro& request) const {
    return Llamar(mrw::TransmEnvioEC, Cabecera, request);
}
Registro MRWEnvioSoap::EtiquetaEnvio(const Registro& Cabecera, const Registro& request) const {
    return Llamar(mrw::EtiquetaEnvio, Cabecera, request);
}
Registro MRWEnvioSoap::TransmEnvioInternacional(const Registro& Cabecera,
                                                const Registro& request) const {
    return Llamar(mrw::TransmEnvioInternacional, Cabecera, request);
}
Registro MRWEnvioSoap::EtiquetaEnvioInternacional(const Registro& Cabecera,
                                                  const Registro& request) const {
    // Takes the same request record as the national label and differs in the operation alone,
    // which lets Etiqueta build its request before choosing between them.
    return Llamar(mrw::EtiquetaEnvioInternacional, Cabecera, request);
}

MRWEnvioSoap ObtenerServicioMRW(const QString& Direccion, const QString& Espacio,
                                std::optional<soap::Copias> Copias, const http::Client& Cliente) {
    // Returned by value with its own copy settings, so the caller can keep it for the length of
    // one call, as EnvioMRW::Llamar does.
    return MRWEnvioSoap(Direccion, Espacio, std::move(Copias), Cliente);
}

}  // namespace mrw
