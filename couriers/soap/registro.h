#pragma once

#include "couriers/soap/soap.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// A service's records as data: each record a list of typed elements, one writer that turns a
// record's value into a message element and one reader that turns an answer's element back.
namespace soap {

enum class TipoElemento {
    Texto,      // written when assigned (always, in a record of all members); empty: empty element
    Entero,     // 32-bit, always written as decimal text; read absent as 0
    Entero64,   // 64-bit, as Entero
    Doble,      // always written, the shortest text that reads back to the same value
    Booleano,   // always written, "true" or "false"
    FechaHora,  // XML dateTime; without a value nil in a record of all members, else left out;
                // read also "MM/dd/yyyy HH:mm:ss"
    Registro,   // a record element, written when assigned
    Lista,      // a list element holding one item element per entry, written when assigned
    Bytes,      // base64 on the wire, written as Texto is
};

struct DefinicionRegistro;

struct DefinicionElemento {
    const char* Nombre;
    TipoElemento Tipo = TipoElemento::Texto;
    const DefinicionRegistro* Registro = nullptr;  // of the record, or of each list item
    const char* NombreItem = nullptr;              // list: the element of each item
    // Reading an answer: a member the program does not use never makes it unreadable; a value
    // not of its type leaves it unassigned.
    bool Usado = true;
};

struct DefinicionRegistro {
    const char* Nombre;
    const DefinicionRegistro* Base;  // its elements come first
    std::vector<DefinicionElemento> Elementos;
    // Every text and bytes member is written, assigned or not; a date-time without a value as
    // nil.
    bool TodosEscritos = false;

    // Base's elements first, then the record's own.
    std::vector<DefinicionElemento> Todos() const;
};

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

    void AsignarEntero64(const char* Elemento, qint64 Valor);
    qint64 Entero64(const char* Elemento) const;

    void AsignarDoble(const char* Elemento, double Valor);
    double Doble(const char* Elemento) const;

    void AsignarBooleano(const char* Elemento, bool Valor);
    bool Booleano(const char* Elemento) const;

    // An invalid value leaves the member without one.
    void AsignarFechaHora(const char* Elemento, const QDateTime& Valor);
    QDateTime FechaHora(const char* Elemento) const;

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
        qint64 Entero = 0;
        double Doble = 0;
        bool Booleano = false;
        QDateTime FechaHora;
        QByteArray Bytes;
        std::vector<Registro> Registros;  // record: its one value; list: the items
    };

    std::size_t Indice(const char* Elemento, TipoElemento Tipo) const;
    Valor& Asignar(const char* Elemento, TipoElemento Tipo);

    const DefinicionRegistro* Definicion_;
    std::vector<DefinicionElemento> Elementos_;
    std::vector<Valor> Valores_;
};

// The text of a date-time member: "yyyy-MM-ddTHH:mm:ss", the wall-clock time as it is.
QString TextoFechaHora(const QDateTime& Valor);
// The text of a double member.
QString TextoDoble(double Valor);

// The record as the element `Nombre`, every element in namespace `Espacio`.
Elemento EscribirRegistro(const Registro& R, const QString& Espacio, const QString& Nombre);

// Reads `Origen`'s children into a record of `Definicion`: elements of `Espacio` by name (an
// empty `Espacio`: by local name, whatever their namespace); others and unknown ones are
// ignored, in any order; absent ones stay unassigned. A value that is not of its member's type
// raises ErrorSoap Malformada, naming `Servicio` and the element (a member not Usado stays
// unassigned instead). An empty date-time element is no value.
Registro LeerRegistro(const Elemento& Origen, const DefinicionRegistro& Definicion,
                      const QString& Espacio, const QString& Servicio);

}  // namespace soap
