#pragma once

#include "couriers/soap/registro.h"
#include "couriers/soap/soap.h"
#include "platform/http/client.h"

#include <QString>

#include <optional>
#include <vector>

// TIPSA's two SOAP services, the sign-in service LoginWSService and the shipment service
// WebServService: their operations, the records of the four the program calls, the session
// header and the calls. A request's body is "<service>___<operation>", its answer's the same
// with "Response"; every element belongs to the one TIPSA namespace.
namespace tipsa {

inline const QString kServicioLogin = QStringLiteral("LoginWSService");
inline const QString kServicioEnvios = QStringLiteral("WebServService");

// The session header: its one member ID carries the token LoginCli returned.
extern const soap::DefinicionRegistro ROClientIDHeader;

extern const soap::DefinicionRegistro LoginCliRequest, LoginCliResponse, GrabaEnvio16Request,
    GrabaEnvio16Response, ConsEtiquetaEnvio6Request, ConsEtiquetaEnvio6Response, BorraEnvioRequest,
    BorraEnvioResponse;

// One operation of a service. Only the four the program calls carry their records; the others
// are known by name, place and member counts.
struct OperacionTIPSA {
    const char* Nombre;
    int MiembrosPeticion;
    int MiembrosRespuesta;
    const soap::DefinicionRegistro* Peticion = nullptr;
    const soap::DefinicionRegistro* Respuesta = nullptr;
};

// The operations of each service, in the interface's order (3 and 63).
const std::vector<OperacionTIPSA>& OperacionesLoginWSService();
const std::vector<OperacionTIPSA>& OperacionesWebServService();
// The operation of that name of the service; null when it has none.
const OperacionTIPSA* BuscarOperacion(const QString& Servicio, const QString& Nombre);

// "urn:DinaPaq-<service>#<operation>".
QString AccionSoap(const QString& Servicio, const QString& Operacion);
// "<service>___<operation>".
QString ElementoPeticion(const QString& Servicio, const QString& Operacion);

// [TIPSA] of Ruvalo.ini: the namespace and the four addresses. Nothing is built in.
struct InstalacionTIPSA {
    QString EspacioNombres;
    QString DireccionLoginProduccion;
    QString DireccionLoginPruebas;
    QString DireccionEnvioProduccion;
    QString DireccionEnvioPruebas;
};
InstalacionTIPSA LeerInstalacionTIPSA();

// The address of a service in that mode; an empty one raises std::runtime_error naming its
// key, never falling back on the other mode's. The namespace is checked the same way.
QString DireccionLogin(const InstalacionTIPSA& I, bool Pruebas);
QString DireccionEnvio(const InstalacionTIPSA& I, bool Pruebas);
QString EspacioNombres(const InstalacionTIPSA& I);

// One service at one address, keeping its calls' copies (when given). Each call takes the
// operation's request record and returns its answer record; the shipment service's calls carry
// the session header with `Token`. Failures raise soap::ErrorSoap: a fault with TIPSA's
// faultstring; an HTTP error, a malformed answer or one of another operation, a transport
// failure or a time-out with a Spanish text.
class ServicioTIPSA {
public:
    ServicioTIPSA(const QString& Servicio, const QString& Direccion, const QString& Espacio,
                  std::optional<soap::Copias> Copias, const http::Client& Cliente);

    soap::Registro Llamar(const OperacionTIPSA& Op, const soap::Registro& Peticion,
                          const QString& Token = {}) const;
    // The call's envelope, as Llamar sends it.
    soap::Llamada PrepararLlamada(const OperacionTIPSA& Op, const soap::Registro& Peticion,
                                  const QString& Token) const;

    // LoginWSService.
    soap::Registro LoginCli(const soap::Registro& Peticion) const;
    // WebServService.
    soap::Registro GrabaEnvio16(const soap::Registro& Peticion, const QString& Token) const;
    soap::Registro ConsEtiquetaEnvio6(const soap::Registro& Peticion, const QString& Token) const;
    soap::Registro BorraEnvio(const soap::Registro& Peticion, const QString& Token) const;

private:
    QString Servicio_;
    QString Direccion_;
    QString Espacio_;
    std::optional<soap::Copias> Copias_;
    http::Client Cliente_;
};

// The services at `Direccion`: the address and the copies are the caller's, never built in.
ServicioTIPSA ObtenerServicioLoginTIPSA(const QString& Direccion, const QString& Espacio,
                                        std::optional<soap::Copias> Copias = std::nullopt,
                                        const http::Client& Cliente = http::Client());
ServicioTIPSA ObtenerServicioWebTIPSA(const QString& Direccion, const QString& Espacio,
                                      std::optional<soap::Copias> Copias = std::nullopt,
                                      const http::Client& Cliente = http::Client());

}  // namespace tipsa
