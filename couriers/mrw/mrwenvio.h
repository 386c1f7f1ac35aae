#pragma once

#include "couriers/soap/registro.h"
#include "couriers/soap/soap.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// MRW's shipment service MRWEnvio, port MRWEnvioSoap: its records as data, the one writer and
// reader they drive, and the call. Every element travels qualified in the MRW namespace.
namespace mrw {

// The record machinery is the SOAP layer's; MRW's records are written only where assigned.
using soap::DefinicionElemento;
using soap::DefinicionRegistro;
using soap::EscribirRegistro;
using soap::Registro;
using soap::TipoElemento;

// A list type: its item element and item record.
struct DefinicionLista {
    const char* Nombre;
    const char* NombreItem;
    const DefinicionRegistro* Item;
};

// Headers.
extern const DefinicionRegistro AuthInfo2, AuthInfo, AuthInfoSWGE2, AuthInfoSWGE;
// Requests.
extern const DefinicionRegistro BaseRequest, TransmEnvioRequest, TransmEnvioIntRequest,
    DatosRemitenteRequest, DatosDestinatarioRequest, DatosDestinatarioIntRequest, DireccionRequest,
    DireccionIntRequest, HorarioRequest, HorarioRangoRequest, DatosServicioRequest,
    DatosServicioIntRequest, NotificacionRequest, NotificacionIntRequest, SeguroOpcionalRequest,
    BultoRequest, BultoIntRequest, EtiquetaEnvioRequest, TransmitirEnvioRequest,
    TransmitirEnvioECRequest;
// Answers.
extern const DefinicionRegistro BaseResponse, TransmEnvioResponse2, EtiquetaEnvioResponse,
    TransmitirEnvioResponse2, TransEnvioECResponse, TransmitirEnvioECResponse2, Label_;
// Lists.
extern const DefinicionLista ArrayOfHorarioRangoRequest, ArrayOfBultoRequest,
    ArrayOfBultoIntRequest, ArrayOfNotificacionRequest, ArrayOfLabel;

// One operation of the port: request element (holding `request`), SOAP action name, response
// element (holding the result element).
struct Operacion {
    const char* Nombre;
    const char* ElementoPeticion;
    const DefinicionRegistro* Peticion;
    const char* Accion;
    const char* ElementoRespuesta;
    const char* ElementoResultado;
    const DefinicionRegistro* Respuesta;
};

extern const Operacion TransmitirEnvio, TransmitirEnvioEC, TransmEnvio, TransmEnvioEC,
    EtiquetaEnvio, TransmEnvioInternacional, EtiquetaEnvioInternacional;

// Reads `Origen`'s children into a record of `Definicion`, elements of `Espacio` by name (as
// soap::LeerRegistro, naming MRW in its errors).
Registro LeerRegistro(const soap::Elemento& Origen, const DefinicionRegistro& Definicion,
                      const QString& Espacio);

// The header with its five elements, each assigned.
Registro CrearAuthInfo(const QString& CodigoFranquicia, const QString& CodigoAbonado,
                       const QString& CodigoDepartamento, const QString& UserName,
                       const QString& Password);

// [MRW] EspacioNombres of Ruvalo.ini. An empty value raises std::runtime_error naming the
// setting: there is no built-in namespace.
QString EspacioNombresMRW();

struct Conexion {
    QString Direccion;  // the endpoint ".../MRWEnvio.asmx"
    QString Espacio;    // the MRW namespace
    const soap::Copias* Copias = nullptr;
};

// The call's envelope: `AuthInfo` in the header, the operation's request element with
// `request` in the body. `Peticion` must be the operation's request record.
soap::Llamada PrepararLlamada(const Operacion& Op, const Registro& Cabecera,
                              const Registro& Peticion, const Conexion& C);

// Calls `Op` and returns its result record (empty when the answer has no result element). An
// empty address or namespace is refused before anything is sent. A failed call raises
// soap::ErrorSoap: a fault with the service's faultstring, anything else with a Spanish text.
Registro Llamar(const Operacion& Op, const Registro& Cabecera, const Registro& Peticion,
                const Conexion& C, const http::Client& Cliente);

// The port at one address, keeping its calls' copies (when given) under its own file names.
// Each operation takes the `AuthInfo` header and its request record and returns its result
// record; failures as Llamar.
class MRWEnvioSoap {
public:
    MRWEnvioSoap(const QString& Direccion, const QString& Espacio,
                 std::optional<soap::Copias> Copias, const http::Client& Cliente);

    Registro TransmitirEnvio(const Registro& Cabecera, const Registro& request) const;
    Registro TransmitirEnvioEC(const Registro& Cabecera, const Registro& request) const;
    Registro TransmEnvio(const Registro& Cabecera, const Registro& request) const;
    Registro TransmEnvioEC(const Registro& Cabecera, const Registro& request) const;
    Registro EtiquetaEnvio(const Registro& Cabecera, const Registro& request) const;
    Registro TransmEnvioInternacional(const Registro& Cabecera, const Registro& request) const;
    Registro EtiquetaEnvioInternacional(const Registro& Cabecera, const Registro& request) const;

private:
    Registro Llamar(const Operacion& Op, const Registro& Cabecera, const Registro& request) const;

    QString Direccion_;
    QString Espacio_;
    std::optional<soap::Copias> Copias_;
    http::Client Cliente_;
};

// The port at `Direccion` (never its service description). The address is the caller's
// setting: an empty one is refused at the first call, never replaced by the test service.
MRWEnvioSoap ObtenerServicioMRW(const QString& Direccion, const QString& Espacio,
                                std::optional<soap::Copias> Copias = std::nullopt,
                                const http::Client& Cliente = http::Client());

}  // namespace mrw
