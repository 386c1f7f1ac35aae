/*
 * Holds a service's records as values beside their definition and converts them to and from
 * message elements. The definition's flattened list of elements drives it all: Registro keeps one
 * value slot per entry at the same index, EscribirRegistro walks the list to write, and
 * LeerRegistro looks each child up in it to read. Both converters recurse into nested records and
 * list items. A definition has to outlive the records made from it, as they keep a pointer to it.
 */
#include "couriers/soap/registro.h"

#include <QLocale>

#include <algorithm>
#include <stdexcept>

namespace soap {
namespace {

std::logic_error ErrorUso(const DefinicionRegistro& D, const char* Elemento, const char* Que) {
    return std::logic_error(std::string("soap: ") + D.Nombre + "." + Elemento + Que);
}

}  // namespace

// Recursion puts the outermost base first: a base of two elements and a record of three give the
// base's at 0 and 1 and the record's own at 2 to 4. EscribirRegistro writes in this order.
std::vector<DefinicionElemento> DefinicionRegistro::Todos() const {
    std::vector<DefinicionElemento> E = Base ? Base->Todos() : std::vector<DefinicionElemento>{};
    E.insert(E.end(), Elementos.begin(), Elementos.end());
    return E;
}

// Valores_ takes its size from Elementos_, which works because the class declares Elementos_
// first: members are initialised in declaration order, whatever the order of this list.
Registro::Registro(const DefinicionRegistro& Definicion)
    : Definicion_(&Definicion), Elementos_(Definicion.Todos()), Valores_(Elementos_.size()) {}

// The index found here serves Elementos_ and Valores_ alike. The first entry of that name wins, so
// a base's element hides one of the same name in the record built on it. A match of another type
// throws at once instead of searching on.
std::size_t Registro::Indice(const char* Elemento, TipoElemento Tipo) const {
    for (std::size_t I = 0; I < Elementos_.size(); ++I) {
        if (qstrcmp(Elementos_[I].Nombre, Elemento) != 0) continue;
        if (Elementos_[I].Tipo != Tipo) throw ErrorUso(*Definicion_, Elemento, " es de otro tipo");
        return I;
    }
    throw ErrorUso(*Definicion_, Elemento, ": no existe");
}

Registro::Valor& Registro::Asignar(const char* Elemento, TipoElemento Tipo) {
    Valor& V = Valores_[Indice(Elemento, Tipo)];
    V.Asignado = true;
    return V;
}

// Searches by name alone, since EscribirRegistro asks about elements of several types; Indice
// would need to be told which.
bool Registro::Asignado(const char* Elemento) const {
    for (std::size_t I = 0; I < Elementos_.size(); ++I)
        if (qstrcmp(Elementos_[I].Nombre, Elemento) == 0) return Valores_[I].Asignado;
    throw ErrorUso(*Definicion_, Elemento, ": no existe");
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

// Entero and Entero64 share one 64-bit field. The cast loses nothing: Indice keeps the two types
// apart, and AsignarEntero takes only an int.
int Registro::Entero(const char* Elemento) const {
    return static_cast<int>(Valores_[Indice(Elemento, TipoElemento::Entero)].Entero);
}

void Registro::AsignarEntero64(const char* Elemento, qint64 Valor) {
    Asignar(Elemento, TipoElemento::Entero64).Entero = Valor;
}

qint64 Registro::Entero64(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::Entero64)].Entero;
}

void Registro::AsignarDoble(const char* Elemento, double Valor) {
    Asignar(Elemento, TipoElemento::Doble).Doble = Valor;
}

double Registro::Doble(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::Doble)].Doble;
}

void Registro::AsignarBooleano(const char* Elemento, bool Valor) {
    Asignar(Elemento, TipoElemento::Booleano).Booleano = Valor;
}

bool Registro::Booleano(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::Booleano)].Booleano;
}

void Registro::AsignarFechaHora(const char* Elemento, const QDateTime& Fecha) {
    // Not through Asignar, which would mark the member as assigned whatever it gets. An invalid
    // date also replaces an earlier valid one, leaving the member unassigned.
    Valor& V = Valores_[Indice(Elemento, TipoElemento::FechaHora)];
    V.Asignado = Fecha.isValid();
    V.FechaHora = Fecha;
}

QDateTime Registro::FechaHora(const char* Elemento) const {
    return Valores_[Indice(Elemento, TipoElemento::FechaHora)].FechaHora;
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
    // Created on first use and not in the constructor, so a definition may contain itself without
    // endless construction. Later calls return the same record with what it already holds.
    if (V.Registros.empty()) V.Registros.emplace_back(*Elementos_[I].Registro);
    return V.Registros.front();
}

const Registro* Registro::SubregistroAsignado(const char* Elemento) const {
    const Valor& V = Valores_[Indice(Elemento, TipoElemento::Registro)];
    // front() exists whenever Asignado is true, because Subregistro sets the flag and adds the
    // record together.
    return V.Asignado ? &V.Registros.front() : nullptr;
}

void Registro::AsignarLista(const char* Lista) {
    Asignar(Lista, TipoElemento::Lista);
}

// The reference lasts only until the next item is added to this list: the vector may then move its
// records.
Registro& Registro::AnadirItem(const char* Lista) {
    const std::size_t I = Indice(Lista, TipoElemento::Lista);
    Valor& V = Valores_[I];
    V.Asignado = true;
    return V.Registros.emplace_back(*Elementos_[I].Registro);
}

const std::vector<Registro>& Registro::Items(const char* Lista) const {
    return Valores_[Indice(Lista, TipoElemento::Lista)].Registros;
}

QString TextoFechaHora(const QDateTime& Valor) {
    return Valor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString TextoDoble(double Valor) {
    // QString::number never follows the machine's locale
    return QString::number(Valor, 'g', QLocale::FloatingPointShortest);
}

Elemento EscribirRegistro(const Registro& R, const QString& Espacio, const QString& Nombre) {
    Elemento Salida{Espacio, Nombre, {}, {}};
    // Taken from this record's own definition: the flag of a base is not inherited, and each
    // nested record or list item goes by its own.
    const bool Todos = R.Definicion().TodosEscritos;
    for (const DefinicionElemento& D : R.Definicion().Todos()) {
        const QString NombreElemento = QString::fromLatin1(D.Nombre);
        switch (D.Tipo) {
            case TipoElemento::Texto:
                if (Todos || R.Asignado(D.Nombre))
                    Salida.Anadir(Espacio, NombreElemento, R.Texto(D.Nombre));
                break;
            case TipoElemento::Entero:
                Salida.Anadir(Espacio, NombreElemento, QString::number(R.Entero(D.Nombre)));
                break;
            case TipoElemento::Entero64:
                Salida.Anadir(Espacio, NombreElemento, QString::number(R.Entero64(D.Nombre)));
                break;
            case TipoElemento::Doble:
                Salida.Anadir(Espacio, NombreElemento, TextoDoble(R.Doble(D.Nombre)));
                break;
            case TipoElemento::Booleano:
                Salida.Anadir(
                    Espacio, NombreElemento,
                    R.Booleano(D.Nombre) ? QStringLiteral("true") : QStringLiteral("false"));
                break;
            case TipoElemento::FechaHora:
                // the service refuses an empty date-time element; a record of all members
                // carries one without a value as nil
                if (R.Asignado(D.Nombre))
                    Salida.Anadir(Espacio, NombreElemento, TextoFechaHora(R.FechaHora(D.Nombre)));
                else if (Todos)
                    Salida.Anadir(Espacio, NombreElemento).Nulo = true;
                break;
            case TipoElemento::Bytes:
                if (Todos || R.Asignado(D.Nombre))
                    Salida.Anadir(Espacio, NombreElemento,
                                  QString::fromLatin1(R.Bytes(D.Nombre).toBase64()));
                break;
            case TipoElemento::Registro:
                if (const Registro* Sub = R.SubregistroAsignado(D.Nombre))
                    Salida.Hijos.push_back(EscribirRegistro(*Sub, Espacio, NombreElemento));
                break;
            case TipoElemento::Lista:
                if (R.Asignado(D.Nombre)) {
                    // Added before the items, so an assigned list without any still goes out as an
                    // empty element, which differs from one left out.
                    Elemento& Lista = Salida.Anadir(Espacio, NombreElemento);
                    for (const Registro& Item : R.Items(D.Nombre))
                        Lista.Hijos.push_back(
                            EscribirRegistro(Item, Espacio, QString::fromLatin1(D.NombreItem)));
                }
                break;
        }
    }
    return Salida;
}

namespace {

bool DelEspacio(const Elemento& E, const QString& Espacio) {
    return Espacio.isEmpty() || E.Espacio == Espacio;
}

QDateTime LeerFechaHora(const QString& Texto) {
    const QString T = Texto.trimmed();
    // Each format is tried only when the one before gave no valid date, so a text in ISO form is
    // never read as month first.
    QDateTime Valor = QDateTime::fromString(T, Qt::ISODateWithMs);
    if (!Valor.isValid()) Valor = QDateTime::fromString(T, Qt::ISODate);
    // some services write month first, with no zone: "12/17/2026 00:00:00"
    if (!Valor.isValid()) Valor = QDateTime::fromString(T, QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    return Valor;
}

}  // namespace

Registro LeerRegistro(const Elemento& Origen, const DefinicionRegistro& Definicion,
                      const QString& Espacio, const QString& Servicio) {
    Registro R(Definicion);
    const std::vector<DefinicionElemento> Elementos = Definicion.Todos();
    auto Malformada = [&Servicio](const QString& Nombre, const char* Que) {
        return ErrorSoap(ErrorSoap::Tipo::Malformada,
                         QStringLiteral("La respuesta de %1 no se puede leer: el elemento %2 no "
                                        "es %3.")
                             .arg(Servicio, Nombre, QString::fromUtf8(Que)));
    };
    // Children are taken in the answer's order. A simple element that comes twice keeps its last
    // readable value, a nested record is replaced whole, and a repeated list adds to the items
    // already read.
    for (const Elemento& Hijo : Origen.Hijos) {
        if (!DelEspacio(Hijo, Espacio)) continue;
        const QByteArray Nombre = Hijo.Nombre.toLatin1();
        const auto D = std::find_if(Elementos.begin(), Elementos.end(),
                                    [&](const auto& E) { return Nombre == E.Nombre; });
        if (D == Elementos.end()) continue;
        // Trimmed for numbers, booleans and dates, which may come with line breaks around them.
        // Text members take Hijo.Texto untouched, as their blanks may matter.
        const QString Valor = Hijo.Texto.trimmed();
        bool Correcto = false;
        switch (D->Tipo) {
            case TipoElemento::Texto:
                R.Asignar(D->Nombre, Hijo.Texto);
                break;
            case TipoElemento::Entero: {
                // Out of range counts as not a number: 3000000000 is above 2147483647 and fails
                // here, though the 64-bit case takes it. An empty element fails too.
                const int Numero = Valor.toInt(&Correcto);
                if (Correcto)
                    R.AsignarEntero(D->Nombre, Numero);
                else if (D->Usado)
                    throw Malformada(Hijo.Nombre, "un número entero");
                break;
            }
            case TipoElemento::Entero64: {
                const qint64 Numero = Valor.toLongLong(&Correcto);
                if (Correcto)
                    R.AsignarEntero64(D->Nombre, Numero);
                else if (D->Usado)
                    throw Malformada(Hijo.Nombre, "un número entero");
                break;
            }
            case TipoElemento::Doble: {
                const double Numero = Valor.toDouble(&Correcto);
                if (Correcto)
                    R.AsignarDoble(D->Nombre, Numero);
                else if (D->Usado)
                    throw Malformada(Hijo.Nombre, "un número");
                break;
            }
            case TipoElemento::Booleano:
                // The spellings XML Schema gives a boolean. Case matters, so "True" is neither.
                if (Valor == QLatin1String("true") || Valor == QLatin1String("1"))
                    R.AsignarBooleano(D->Nombre, true);
                else if (Valor == QLatin1String("false") || Valor == QLatin1String("0"))
                    R.AsignarBooleano(D->Nombre, false);
                else if (D->Usado)
                    throw Malformada(Hijo.Nombre, "true ni false");
                break;
            case TipoElemento::FechaHora: {
                // Leaves the member unassigned even when it is Usado; an empty number or boolean
                // raises an error there.
                if (Valor.isEmpty()) break;
                const QDateTime Fecha = LeerFechaHora(Valor);
                if (Fecha.isValid())
                    R.AsignarFechaHora(D->Nombre, Fecha);
                else if (D->Usado)
                    throw Malformada(Hijo.Nombre, "una fecha y hora");
                break;
            }
            case TipoElemento::Bytes: {
                QByteArray Base64 = Hijo.Texto.toLatin1();
                // The strict decoding refuses blanks and line breaks, so they go first. A
                // character outside Latin-1 has become '?' by now, which is not in the alphabet
                // and makes the decoding fail.
                Base64.replace(' ', "").replace('\t', "").replace('\r', "").replace('\n', "");
                const auto Decodificado =
                    QByteArray::fromBase64Encoding(Base64, QByteArray::AbortOnBase64DecodingErrors);
                if (Decodificado)
                    R.AsignarBytes(D->Nombre, *Decodificado);
                else if (D->Usado)
                    throw Malformada(Hijo.Nombre, "base64 válido");
                break;
            }
            case TipoElemento::Registro:
                R.Subregistro(D->Nombre) = LeerRegistro(Hijo, *D->Registro, Espacio, Servicio);
                break;
            case TipoElemento::Lista: {
                // Before the loop, so a list that came empty counts as assigned and differs from
                // one that did not come.
                R.AsignarLista(D->Nombre);
                const QString Item = QString::fromLatin1(D->NombreItem);
                for (const Elemento& Entrada : Hijo.Hijos) {
                    if (!DelEspacio(Entrada, Espacio) || Entrada.Nombre != Item) continue;
                    R.AnadirItem(D->Nombre) =
                        LeerRegistro(Entrada, *D->Registro, Espacio, Servicio);
                }
                break;
            }
        }
    }
    return R;
}

}  // namespace soap
