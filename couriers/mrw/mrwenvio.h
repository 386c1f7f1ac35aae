#pragma once

#include "couriers/soap/soap.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// MRW's shipment service MRWEnvio, port MRWEnvioSoap: its records as data, the one writer and
// reader they drive, and the call. Every element travels qualified in the MRW namespace.
namespace mrw {

enum class TipoElemento {
    Texto,     // optional: written only when assigned, empty text as an empty element
    Entero,    // always written, as decimal text; read absent as 0
    Registro,  // a record element, written when assigned
    Lista,     // a list element holding one item element per entry, written when assigned
    Bytes,     // optional, base64 on the wire
};

struct DefinicionRegistro;

struct DefinicionElemento {
    const char* Nombre;
    TipoElemento Tipo = TipoElemento::Texto;
    const DefinicionRegistro* Registro = nullptr;  // of the record, or of each list item
    const char* NombreItem = nullptr;              // list: the element of each item
};

struct DefinicionRegistro {
    const char* Nombre;
    const DefinicionRegistro* Base;  // its elements come first
    std::vector<DefinicionElemento> Elementos;

    // Base's elements first, then the record's own.
    std::vector<DefinicionElemento> Todos() const;
};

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

// The seven operations in the port's order.
const std::array<const Operacion*, 7>& OperacionesMRWEnvioSoap();

// The value of one record: per element its value and whether it was assigned. A record owns
// the records and list items inside it. Naming an element the record does not have, or using
// it as another kind, is a programming error (std::logic_error).
class Registro {
public:
    explicit Registro(const DefinicionRegistro& Definicion);

    const DefinicionRegistro& Definicion() const { return *Definicion_; }

    bool Asignado(const char* Elemento) const;

    void Asignar(const char* Elemento, const QString& Valor);
    QString Texto(const char* Elemento) const;

    void AsignarEntero(const char* Elemento, int Valor);
    int Entero(const char* Elemento) const;

    void AsignarBytes(const char* Elemento, const QByteArray& Valor);
    QByteArray Bytes(const char* Elemento) const;

    // The record element, assigned (empty) the first time.
    Registro& Subregistro(const char* Elemento);
    // Null while not assigned.
    const Registro* SubregistroAsignado(const char* Elemento) const;

    // Assigns the list without adding an item: written as an empty list element.
    void AsignarLista(const char* Lista);
    // Appends an item (the list is then assigned) and returns it.
    Registro& AnadirItem(const char* Lista);
    const std::vector<Registro>& Items(const char* Lista) const;

private:
    struct Valor {
        bool Asignado = false;
        QString Texto;
        int Entero = 0;
        QByteArray Bytes;
        std::vector<Registro> Registros;  // record: its one value; list: the items
    };

    std::size_t Indice(const char* Elemento, TipoElemento Tipo) const;
    Valor& Asignar(const char* Elemento, TipoElemento Tipo);

    const DefinicionRegistro* Definicion_;
    std::vector<DefinicionElemento> Elementos_;
    std::vector<Valor> Valores_;
};

// The record as the element `Nombre`, every element in namespace `Espacio`.
soap::Elemento EscribirRegistro(const Registro& R, const QString& Espacio, const QString& Nombre);

// Reads `Origen`'s children into a record of `Definicion`: elements of `Espacio` by name; others
// and unknown ones are ignored; absent ones stay unassigned. A bad integer or base64 text raises
// soap::ErrorSoap Malformada.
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
