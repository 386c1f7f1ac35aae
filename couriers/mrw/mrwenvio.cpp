#include "couriers/mrw/mrwenvio.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"

#include <algorithm>
#include <stdexcept>

namespace mrw {
namespace {

DefinicionElemento T(const char* Nombre) {
    return {Nombre, TipoElemento::Texto};
}
DefinicionElemento N(const char* Nombre) {
    return {Nombre, TipoElemento::Entero};
}
DefinicionElemento B(const char* Nombre) {
    return {Nombre, TipoElemento::Bytes};
}
DefinicionElemento R(const char* Nombre, const DefinicionRegistro& Registro) {
    return {Nombre, TipoElemento::Registro, &Registro};
}
DefinicionElemento L(const char* Nombre, const char* Item, const DefinicionRegistro& Registro) {
    return {Nombre, TipoElemento::Lista, &Registro, Item};
}

}  // namespace

const DefinicionRegistro AuthInfo2{"AuthInfo",
                                   nullptr,
                                   {T("CodigoFranquicia"), T("CodigoAbonado"),
                                    T("CodigoDepartamento"), T("UserName"), T("Password")}};
const DefinicionRegistro AuthInfo{"AuthInfo", &AuthInfo2, {}};
const DefinicionRegistro AuthInfoSWGE2{
    "AuthInfoSWGE",
    nullptr,
    {T("Cliente"), T("Password"), T("Departamento"), T("Franquicia"), T("Usuario")}};
const DefinicionRegistro AuthInfoSWGE{"AuthInfoSWGE", &AuthInfoSWGE2, {}};

const DefinicionRegistro BaseRequest{"BaseRequest", nullptr, {}};

const DefinicionRegistro DireccionRequest{
    "DireccionRequest",
    nullptr,
    {T("CodigoDireccion"), T("CodigoTipoVia"), T("Via"), T("Numero"), T("Resto"), T("CodigoPostal"),
     T("Poblacion"), T("Provincia"), T("Estado"), T("CodigoPais"), T("TipoPuntoEntrega"),
     T("CodigoPuntoEntrega"), T("CodigoFranquiciaAsociadaPuntoEntrega"), T("TipoPuntoRecogida"),
     T("CodigoPuntoRecogida"), T("CodigoFranquiciaAsociadaPuntoRecogida"), T("Agencia")}};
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

const DefinicionRegistro NotificacionRequest{
    "NotificacionRequest", nullptr, {T("CanalNotificacion"), T("TipoNotificacion"), T("MailSMS")}};
const DefinicionRegistro NotificacionIntRequest{
    "NotificacionIntRequest", nullptr, {T("TelefonoSMS")}};
const DefinicionRegistro SeguroOpcionalRequest{
    "SeguroOpcionalRequest", nullptr, {T("CodigoNaturaleza"), T("ValorAsegurado")}};
const DefinicionRegistro BultoRequest{
    "BultoRequest",
    nullptr,
    {T("Alto"), T("Largo"), T("Ancho"), T("Dimension"), T("Referencia"), T("Peso")}};
const DefinicionRegistro BultoIntRequest{
    "BultoIntRequest", nullptr, {T("Alto"), T("Largo"), T("Ancho"), T("Dimension")}};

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
const DefinicionRegistro DatosServicioIntRequest{
    "DatosServicioIntRequest",
    nullptr,
    {T("Fecha"), T("Referencia"), T("CodigoServicio"), T("DescripcionServicio"),
     L("Bultos", "BultoIntRequest", BultoIntRequest), T("NumeroBultos"), T("Peso"),
     T("ServicioEspecial"), T("CodigoMoneda"), T("ValorEstadistico"), T("ValorEstadisticoEuros"),
     R("NotificacionSMS", NotificacionIntRequest), R("SeguroOpcional", SeguroOpcionalRequest)}};

const DefinicionRegistro TransmEnvioRequest{
    "TransmEnvioRequest",
    &BaseRequest,
    {R("DatosRecogida", DatosRemitenteRequest), R("DatosEntrega", DatosDestinatarioRequest),
     R("DatosServicio", DatosServicioRequest)}};
const DefinicionRegistro TransmEnvioIntRequest{
    "TransmEnvioIntRequest",
    &BaseRequest,
    {R("DatosRecogida", DatosRemitenteRequest), R("DatosEntrega", DatosDestinatarioIntRequest),
     R("DatosServicio", DatosServicioIntRequest)}};

const DefinicionRegistro EtiquetaEnvioRequest{
    "EtiquetaEnvioRequest",
    nullptr,
    {T("NumeroEnvio"), T("NumerosEtiqueta"), T("SeparadorNumerosEnvio"), T("FechaInicioEnvio"),
     T("FechaFinEnvio"), T("TipoEtiquetaEnvio"), N("ReportTopMargin"), N("ReportLeftMargin")}};

namespace {

// TransmitirEnvioRequest from Fecha to Asistente; the EC variant adds three elements.
std::vector<DefinicionElemento> ElementosTransmitirEnvio(bool EC) {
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

const DefinicionRegistro BaseResponse{"BaseResponse", nullptr, {T("Estado"), T("Mensaje")}};
const DefinicionRegistro TransmEnvioResponse2{
    "TransmEnvioResponse", &BaseResponse, {T("NumeroSolicitud"), T("NumeroEnvio"), T("Url")}};
const DefinicionRegistro EtiquetaEnvioResponse{
    "EtiquetaEnvioResponse", &BaseResponse, {B("EtiquetaFile")}};
const DefinicionRegistro TransmitirEnvioResponse2{
    "TransmitirEnvioResponse", &BaseResponse, {T("NumEnvio"), T("Url")}};
const DefinicionRegistro Label_{
    "Label", nullptr,
    ElementosEtiqueta({"FechaSolicitud", "NumEnvio", "NumEnvioLecturaPlataformas",
                       "CodigoClasificacionPlataformas", "CodigoFranquiciaDestino",
                       "NombreFranquiciaDestino", "CodigoSaca", "NombreSaca", "CodigoRuta",
                       "CodigoTipoCobro", "DescripcionTipoCobro", "CodigoTipoEnvio"},
                      {"Bultos", "PesoExpedicion", "BultoExpedicion", "PesoBulto"})};
const DefinicionRegistro TransEnvioECResponse{
    "TransEnvioECResponse", &BaseResponse, {T("NumeroSolicitud"), L("Labels", "Label", Label_)}};
const DefinicionRegistro TransmitirEnvioECResponse2{
    "TransmitirEnvioECResponse", &BaseResponse,
    ElementosEtiqueta(
        {"FechaSolicitud", "NumEnvio", "NumEnvioLecturaPlataformas", "CodigoFranquiciaDestino",
         "NombreFranquiciaDestino", "CodigoSaca", "NombreSaca", "CodigoRuta", "CodigoTipoCobro",
         "DescripcionTipoCobro", "CodigoTipoEnvio"},
        {"NumeroPuentes", "NumeroKilos", "NumeroBultos"})};

const DefinicionLista ArrayOfHorarioRangoRequest{"ArrayOfHorarioRangoRequest",
                                                 "HorarioRangoRequest", &HorarioRangoRequest};
const DefinicionLista ArrayOfBultoRequest{"ArrayOfBultoRequest", "BultoRequest", &BultoRequest};
const DefinicionLista ArrayOfBultoIntRequest{"ArrayOfBultoIntRequest", "BultoIntRequest",
                                             &BultoIntRequest};
const DefinicionLista ArrayOfNotificacionRequest{"ArrayOfNotificacionRequest",
                                                 "NotificacionRequest", &NotificacionRequest};
const DefinicionLista ArrayOfLabel{"ArrayOfLabel", "Label", &Label_};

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
const Operacion TransmEnvioEC{"TransmEnvioEC",      "TransmEnvioEC",         &TransmEnvioRequest,
                              "TransmEnvioEC",      "TransmEnvioECResponse", "TransmEnvioECResult",
                              &TransEnvioECResponse};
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

const std::array<const Operacion*, 7>& OperacionesMRWEnvioSoap() {
    static const std::array<const Operacion*, 7> Operaciones{&TransmitirEnvio,
                                                             &TransmitirEnvioEC,
                                                             &TransmEnvio,
                                                             &TransmEnvioEC,
                                                             &EtiquetaEnvio,
                                                             &TransmEnvioInternacional,
                                                             &EtiquetaEnvioInternacional};
    return Operaciones;
}

std::vector<DefinicionElemento> DefinicionRegistro::Todos() const {
    std::vector<DefinicionElemento> E = Base ? Base->Todos() : std::vector<DefinicionElemento>{};
    E.insert(E.end(), Elementos.begin(), Elementos.end());
    return E;
}

Registro::Registro(const DefinicionRegistro& Definicion)
    : Definicion_(&Definicion), Elementos_(Definicion.Todos()), Valores_(Elementos_.size()) {}

std::size_t Registro::Indice(const char* Elemento, TipoElemento Tipo) const {
    for (std::size_t I = 0; I < Elementos_.size(); ++I) {
        if (qstrcmp(Elementos_[I].Nombre, Elemento) != 0) continue;
        if (Elementos_[I].Tipo != Tipo)
            throw std::logic_error(std::string("mrw: ") + Definicion_->Nombre + "." + Elemento +
                                   " es de otro tipo");
        return I;
    }
    throw std::logic_error(std::string("mrw: ") + Definicion_->Nombre + " no tiene " + Elemento);
}

Registro::Valor& Registro::Asignar(const char* Elemento, TipoElemento Tipo) {
    Valor& V = Valores_[Indice(Elemento, Tipo)];
    V.Asignado = true;
    return V;
}

bool Registro::Asignado(const char* Elemento) const {
    for (std::size_t I = 0; I < Elementos_.size(); ++I)
        if (qstrcmp(Elementos_[I].Nombre, Elemento) == 0) return Valores_[I].Asignado;
    throw std::logic_error(std::string("mrw: ") + Definicion_->Nombre + " no tiene " + Elemento);
}

void Registro::Asignar(const char* Elemento, const QString& Valor) {
    Asignar(Elemento, TipoElemento::Texto).Texto = Valor;
}

QString Registro::Texto(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::Texto)].Texto;
}

void Registro::AsignarEntero(const char* Elemento, int Valor) {
    Asignar(Elemento, TipoElemento::Entero).Entero = Valor;
}

int Registro::Entero(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::Entero)].Entero;
}

void Registro::AsignarBytes(const char* Elemento, const QByteArray& Valor) {
    Asignar(Elemento, TipoElemento::Bytes).Bytes = Valor;
}

QByteArray Registro::Bytes(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::Bytes)].Bytes;
}

Registro& Registro::Subregistro(const char* Elemento) {
    const std::size_t I = Indice(Elemento, TipoElemento::Registro);
    Valor& V = Valores_[I];
    V.Asignado = true;
    if (V.Registros.empty()) V.Registros.emplace_back(*Elementos_[I].Registro);
    return V.Registros.front();
}

const Registro* Registro::SubregistroAsignado(const char* Elemento) const {
    const Valor& V = Valores_[Indice(Elemento, TipoElemento::Registro)];
    return V.Asignado ? &V.Registros.front() : nullptr;
}

void Registro::AsignarLista(const char* Lista) {
    Asignar(Lista, TipoElemento::Lista);
}

Registro& Registro::AnadirItem(const char* Lista) {
    const std::size_t I = Indice(Lista, TipoElemento::Lista);
    Valor& V = Valores_[I];
    V.Asignado = true;
    return V.Registros.emplace_back(*Elementos_[I].Registro);
}

const std::vector<Registro>& Registro::Items(const char* Lista) const {
    return Valores_[Indice(Lista, TipoElemento::Lista)].Registros;
}

soap::Elemento EscribirRegistro(const Registro& R, const QString& Espacio, const QString& Nombre) {
    soap::Elemento Salida{Espacio, Nombre, {}, {}};
    for (const DefinicionElemento& D : R.Definicion().Todos()) {
        const QString NombreElemento = QString::fromLatin1(D.Nombre);
        switch (D.Tipo) {
            case TipoElemento::Texto:
                if (R.Asignado(D.Nombre)) Salida.Anadir(Espacio, NombreElemento, R.Texto(D.Nombre));
                break;
            case TipoElemento::Entero:
                Salida.Anadir(Espacio, NombreElemento, QString::number(R.Entero(D.Nombre)));
                break;
            case TipoElemento::Bytes:
                if (R.Asignado(D.Nombre))
                    Salida.Anadir(Espacio, NombreElemento,
                                  QString::fromLatin1(R.Bytes(D.Nombre).toBase64()));
                break;
            case TipoElemento::Registro:
                if (const Registro* Sub = R.SubregistroAsignado(D.Nombre))
                    Salida.Hijos.push_back(EscribirRegistro(*Sub, Espacio, NombreElemento));
                break;
            case TipoElemento::Lista:
                if (R.Asignado(D.Nombre)) {
                    soap::Elemento& Lista = Salida.Anadir(Espacio, NombreElemento);
                    for (const Registro& Item : R.Items(D.Nombre))
                        Lista.Hijos.push_back(
                            EscribirRegistro(Item, Espacio, QString::fromLatin1(D.NombreItem)));
                }
                break;
        }
    }
    return Salida;
}

Registro LeerRegistro(const soap::Elemento& Origen, const DefinicionRegistro& Definicion,
                      const QString& Espacio) {
    Registro R(Definicion);
    const std::vector<DefinicionElemento> Elementos = Definicion.Todos();
    auto Malformada = [](const QString& Nombre, const char* Que) {
        return soap::ErrorSoap(soap::ErrorSoap::Tipo::Malformada,
                               QStringLiteral("La respuesta de MRW no se puede leer: el elemento "
                                              "%1 no es %2.")
                                   .arg(Nombre, QString::fromUtf8(Que)));
    };
    for (const soap::Elemento& Hijo : Origen.Hijos) {
        if (Hijo.Espacio != Espacio) continue;
        const QByteArray Nombre = Hijo.Nombre.toLatin1();
        const auto D = std::find_if(Elementos.begin(), Elementos.end(),
                                    [&](const auto& E) { return Nombre == E.Nombre; });
        if (D == Elementos.end()) continue;
        switch (D->Tipo) {
            case TipoElemento::Texto:
                R.Asignar(D->Nombre, Hijo.Texto);
                break;
            case TipoElemento::Entero: {
                bool Correcto = false;
                const int Valor = Hijo.Texto.trimmed().toInt(&Correcto);
                if (!Correcto) throw Malformada(Hijo.Nombre, "un número entero");
                R.AsignarEntero(D->Nombre, Valor);
                break;
            }
            case TipoElemento::Bytes: {
                QByteArray Base64 = Hijo.Texto.toLatin1();
                Base64.replace(' ', "").replace('\t', "").replace('\r', "").replace('\n', "");
                const auto Decodificado =
                    QByteArray::fromBase64Encoding(Base64, QByteArray::AbortOnBase64DecodingErrors);
                if (!Decodificado) throw Malformada(Hijo.Nombre, "base64 válido");
                R.AsignarBytes(D->Nombre, *Decodificado);
                break;
            }
            case TipoElemento::Registro:
                R.Subregistro(D->Nombre) = LeerRegistro(Hijo, *D->Registro, Espacio);
                break;
            case TipoElemento::Lista: {
                R.AsignarLista(D->Nombre);
                const QString Item = QString::fromLatin1(D->NombreItem);
                for (const soap::Elemento& Entrada : Hijo.Hijos) {
                    if (Entrada.Espacio != Espacio || Entrada.Nombre != Item) continue;
                    R.AnadirItem(D->Nombre) = LeerRegistro(Entrada, *D->Registro, Espacio);
                }
                break;
            }
        }
    }
    return R;
}

Registro CrearAuthInfo(const QString& CodigoFranquicia, const QString& CodigoAbonado,
                       const QString& CodigoDepartamento, const QString& UserName,
                       const QString& Password) {
    Registro R(AuthInfo);
    R.Asignar("CodigoFranquicia", CodigoFranquicia);
    R.Asignar("CodigoAbonado", CodigoAbonado);
    R.Asignar("CodigoDepartamento", CodigoDepartamento);
    R.Asignar("UserName", UserName);
    R.Asignar("Password", Password);
    return R;
}

QString EspacioNombresMRW() {
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    const QString Espacio = Ini.readString(QStringLiteral("MRW"), QStringLiteral("EspacioNombres"));
    if (Espacio.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Falta el espacio de nombres del servicio de MRW: clave "
                           "EspacioNombres de la sección [MRW] de Ruvalo.ini.")
                .toStdString());
    return Espacio;
}

soap::Llamada PrepararLlamada(const Operacion& Op, const Registro& Cabecera,
                              const Registro& Peticion, const Conexion& C) {
    if (&Peticion.Definicion() != Op.Peticion)
        throw std::logic_error(std::string("mrw: ") + Op.Nombre + " no lleva " +
                               Peticion.Definicion().Nombre);
    if (Cabecera.Definicion().Base != &AuthInfo2 && &Cabecera.Definicion() != &AuthInfo2)
        throw std::logic_error("mrw: la cabecera ha de ser AuthInfo");
    if (C.Direccion.trimmed().isEmpty())
        throw std::runtime_error("No hay dirección del servicio de MRW a la que enviar.");
    if (C.Espacio.trimmed().isEmpty())
        throw std::runtime_error("No hay espacio de nombres del servicio de MRW.");
    soap::Llamada L;
    L.Direccion = C.Direccion;
    L.Accion = C.Espacio + QString::fromLatin1(Op.Accion);
    L.Cabecera.push_back(EscribirRegistro(Cabecera, C.Espacio, QStringLiteral("AuthInfo")));
    L.Cuerpo = soap::Elemento{C.Espacio, QString::fromLatin1(Op.ElementoPeticion), {}, {}};
    L.Cuerpo.Hijos.push_back(EscribirRegistro(Peticion, C.Espacio, QStringLiteral("request")));
    return L;
}

Registro Llamar(const Operacion& Op, const Registro& Cabecera, const Registro& Peticion,
                const Conexion& C, const http::Client& Cliente) {
    const soap::Llamada L = PrepararLlamada(Op, Cabecera, Peticion, C);
    const soap::Elemento Respuesta = soap::Llamar(L, C.Copias, Cliente);
    if (Respuesta.Espacio != C.Espacio || Respuesta.Nombre != QLatin1String(Op.ElementoRespuesta))
        throw soap::ErrorSoap(soap::ErrorSoap::Tipo::Malformada,
                              QStringLiteral("La respuesta de MRW no es la de %1: trae %2.")
                                  .arg(QString::fromLatin1(Op.ElementoPeticion), Respuesta.Nombre));
    const soap::Elemento* Resultado =
        Respuesta.Hijo(C.Espacio, QString::fromLatin1(Op.ElementoResultado));
    if (!Resultado) return Registro(*Op.Respuesta);
    return LeerRegistro(*Resultado, *Op.Respuesta, C.Espacio);
}

MRWEnvioSoap::MRWEnvioSoap(const QString& Direccion, const QString& Espacio,
                           std::optional<soap::Copias> Copias, const http::Client& Cliente)
    : Direccion_(Direccion), Espacio_(Espacio), Copias_(std::move(Copias)), Cliente_(Cliente) {}

Registro MRWEnvioSoap::Llamar(const Operacion& Op, const Registro& Cabecera,
                              const Registro& request) const {
    return mrw::Llamar(Op, Cabecera, request, {Direccion_, Espacio_, Copias_ ? &*Copias_ : nullptr},
                       Cliente_);
}

Registro MRWEnvioSoap::TransmitirEnvio(const Registro& Cabecera, const Registro& request) const {
    return Llamar(mrw::TransmitirEnvio, Cabecera, request);
}
Registro MRWEnvioSoap::TransmitirEnvioEC(const Registro& Cabecera, const Registro& request) const {
    return Llamar(mrw::TransmitirEnvioEC, Cabecera, request);
}
Registro MRWEnvioSoap::TransmEnvio(const Registro& Cabecera, const Registro& request) const {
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
    return Llamar(mrw::EtiquetaEnvioInternacional, Cabecera, request);
}

MRWEnvioSoap ObtenerServicioMRW(const QString& Direccion, const QString& Espacio,
                                std::optional<soap::Copias> Copias, const http::Client& Cliente) {
    return MRWEnvioSoap(Direccion, Espacio, std::move(Copias), Cliente);
}

}  // namespace mrw
