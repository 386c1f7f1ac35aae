/*
 * Turns two query results into rows and hash indexes held in memory, and answers lookups from them
 * without going back to a database. Cargar finds the columns by name, converts the values to text
 * and builds the indexes; the lookups build their keys with the same helpers, so a change in a
 * key's form reaches both sides. The postal-code indexes hold positions in codigos_, which ties
 * them to that vector's order. The pointers returned aim into the containers and last only until
 * the next Cargar or Vaciar.
 */
#include "couriers/seur/destinosseur.h"

#include <cmath>

namespace {

// Resolves a column's position once per load, so the row loops work by index and the order of the
// columns in the table does not matter.
int Columna(const odbc::Result& R, const char* Nombre, const char* Tabla) {
    for (int i = 0; i < R.columns.size(); ++i)
        if (R.columns.at(i).compare(QLatin1String(Nombre), Qt::CaseInsensitive) == 0) return i;
    throw odbc::Error(QStringLiteral("La tabla %1 de la BD. de SEUR no tiene la columna %2.")
                          .arg(QLatin1String(Tabla), QLatin1String(Nombre)));
}

QString Entero(const QVariant& Valor) {
    if (Valor.isNull() || !Valor.isValid()) return {};
    if (Valor.typeId() == QMetaType::Double) {
        const double d = Valor.toDouble();
        if (std::isfinite(d) && d == std::floor(d)) return QString::number(qint64(d));
        return QString::number(d);
    }
    if (Valor.typeId() == QMetaType::QString) return Valor.toString().trimmed();
    return QString::number(Valor.toLongLong());
}

// Null, empty or non-integer text ends as 0, because toInt returns 0 when it cannot convert.
int EnteroDe(const QVariant& Valor) {
    return Entero(Valor).toInt();
}

// The bars keep neighbouring numbers apart: without them 1 and 23 would give the same key as 12
// and 3.
QString ClaveDestino(int Destino, int Plataforma, int Servicio, int Producto) {
    return QStringLiteral("%1|%2|%3|%4").arg(Destino).arg(Plataforma).arg(Servicio).arg(Producto);
}

// Only the country is normalised. The code enters as received, so "8001" and "08001" are different
// keys and callers must pass it in the form TextoCodigoPostal gives.
QString ClaveCodigoPais(const QString& Codigo, const QString& Pais) {
    return Codigo + u'|' + DestinosSEUR::Clave(Pais);
}

}  // namespace

// Text is returned untouched, with the blanks it may carry; a number gets its leading zeros back,
// so 8001 becomes "08001".
QString DestinosSEUR::TextoCodigoPostal(const QVariant& Valor) {
    if (Valor.isNull() || !Valor.isValid()) return {};
    if (Valor.typeId() == QMetaType::QString) return Valor.toString();
    return Entero(Valor).rightJustified(5, u'0');
}

// Strips blanks at the end only; "Madrid  " gives "MADRID", while a leading blank stays part of
// the key.
QString DestinosSEUR::Clave(const QString& Texto) {
    qsizetype Fin = Texto.size();
    while (Fin > 0 && Texto.at(Fin - 1) == u' ') --Fin;
    return Texto.left(Fin).toUpper();
}

// Everything is emptied together, since an index left behind would point at positions codigos_ no
// longer has.
void DestinosSEUR::Vaciar() {
    codigos_.clear();
    porCodigoPaisPoblacion_.clear();
    porCodigoPais_.clear();
    destinos_.clear();
    cargado_ = false;
}

void DestinosSEUR::Cargar(const odbc::Result& CodigosPostales, const odbc::Result& Destinos) {
    Vaciar();
    const int cId = Columna(CodigosPostales, "ID", "CPOSTALPC");
    const int cCodigo = Columna(CodigosPostales, "CODIGO_POSTAL", "CPOSTALPC");
    const int cPais = Columna(CodigosPostales, "PAIS", "CPOSTALPC");
    const int cPoblacion = Columna(CodigosPostales, "POBLACION", "CPOSTALPC");
    const int cDelegacion = Columna(CodigosPostales, "DELEGACION_SEUR", "CPOSTALPC");
    const int cPlataforma = Columna(CodigosPostales, "PLATAFORMA_SEUR", "CPOSTALPC");
    codigos_.reserve(CodigosPostales.rows.size());
    for (const QVariantList& f : CodigosPostales.rows) {
        CodigoPostalSEUR c;
        c.Id = EnteroDe(f.at(cId));
        c.CodigoPostal = TextoCodigoPostal(f.at(cCodigo));
        c.Pais = f.at(cPais).toString();
        c.Poblacion = f.at(cPoblacion).toString();
        c.Delegacion = Entero(f.at(cDelegacion));
        c.Plataforma = Entero(f.at(cPlataforma));
        // Taken before push_back, so it is the position the new row is about to occupy.
        const int i = int(codigos_.size());
        codigos_.push_back(c);
        const QString cp = ClaveCodigoPais(c.CodigoPostal, c.Pais);
        const QString k = cp + u'|' + Clave(c.Poblacion);
        // QHash::insert replaces the value of an existing key, so without this test the last row
        // would win instead of the first.
        if (!porCodigoPaisPoblacion_.contains(k)) porCodigoPaisPoblacion_.insert(k, i);
        // Repeated towns are kept here too: operator[] starts an empty list for a new key and the
        // rows are added in reading order.
        porCodigoPais_[cp].append(i);
    }
    const int dDestino = Columna(Destinos, "DESTINO", "DESTINOS");
    const int dPlataforma = Columna(Destinos, "PLATAFORMA", "DESTINOS");
    const int dServicio = Columna(Destinos, "SERVICIO", "DESTINOS");
    const int dProducto = Columna(Destinos, "PRODUCTO", "DESTINOS");
    const int dDescripcion = Columna(Destinos, "DESCRIPCION", "DESTINOS");
    const int dLineaCarga = Columna(Destinos, "LINEA_CARGA", "DESTINOS");
    const int dLineaTransporte = Columna(Destinos, "LINEA_TRANSPORTE", "DESTINOS");
    for (const QVariantList& f : Destinos.rows) {
        const QString k = ClaveDestino(EnteroDe(f.at(dDestino)), EnteroDe(f.at(dPlataforma)),
                                       EnteroDe(f.at(dServicio)), EnteroDe(f.at(dProducto)));
        if (destinos_.contains(k)) continue;
        DestinoSEUR d;
        d.Descripcion = f.at(dDescripcion).toString();
        d.LineaCarga = f.at(dLineaCarga).toString();
        d.LineaTransporte = Entero(f.at(dLineaTransporte));
        // A null line becomes "0", unlike Delegacion and Plataforma above, which stay empty.
        if (d.LineaTransporte.isEmpty()) d.LineaTransporte = QStringLiteral("0");
        destinos_.insert(k, d);
    }
    // Set last: if a column of either table is not found, the exception leaves Cargado() false
    // even though some rows may already be in.
    cargado_ = true;
}

const CodigoPostalSEUR* DestinosSEUR::BuscarCodigoPostal(const QString& CodigoPostal,
                                                         const QString& Pais,
                                                         const QString& Poblacion) const {
    const auto i = porCodigoPaisPoblacion_.constFind(ClaveCodigoPais(CodigoPostal, Pais) + u'|' +
                                                     Clave(Poblacion));
    // Null means that no row has this exact combination; there is no fallback to the postal code
    // alone.
    return i == porCodigoPaisPoblacion_.constEnd() ? nullptr : &codigos_[size_t(*i)];
}

const DestinoSEUR* DestinosSEUR::BuscarDestino(int Destino, int Plataforma, int Servicio,
                                               int Producto) const {
    const auto i = destinos_.constFind(ClaveDestino(Destino, Plataforma, Servicio, Producto));
    return i == destinos_.constEnd() ? nullptr : &*i;
}

QList<const CodigoPostalSEUR*> DestinosSEUR::CodigosPostales(const QString& CodigoPostal,
                                                             const QString& Pais) const {
    QList<const CodigoPostalSEUR*> Filas;
    // An unknown key yields an empty list, so the caller gets no rows rather than an error.
    for (int i : porCodigoPais_.value(ClaveCodigoPais(CodigoPostal, Pais)))
        Filas << &codigos_[size_t(i)];
    return Filas;
}
