#pragma once

#include "platform/odbc/odbc.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

// The SEUR destinations file in memory: CPOSTALPC and DESTINOS read whole (the production
// driver binds no parameters, so nothing typed ever goes into a statement's text) and looked up
// through indexes. A postal code compares as text with the column's value, an integer column
// written with five digits; country and town ignore letter case and trailing blanks, not
// accents. Among equal keys the first row read wins.

struct CodigoPostalSEUR {
    int Id = 0;
    QString CodigoPostal;  // the column's value as text (an integer with five digits)
    QString Pais;
    QString Poblacion;
    QString Delegacion;  // decimal text; empty when null
    QString Plataforma;
};

struct DestinoSEUR {
    QString LineaCarga;
    QString LineaTransporte;  // decimal text
    QString Descripcion;
};

class DestinosSEUR {
public:
    // The rows of "SELECT * FROM CPOSTALPC" and "SELECT * FROM DESTINOS". Throws odbc::Error
    // naming a missing column.
    void Cargar(const odbc::Result& CodigosPostales, const odbc::Result& Destinos);
    void Vaciar();
    bool Cargado() const { return cargado_; }
    int FilasCodigosPostales() const { return int(codigos_.size()); }

    const CodigoPostalSEUR* BuscarCodigoPostal(const QString& CodigoPostal, const QString& Pais,
                                               const QString& Poblacion) const;
    const DestinoSEUR* BuscarDestino(int Destino, int Plataforma, int Servicio, int Producto) const;
    // Every row of that postal code and country, in the file's order.
    QList<const CodigoPostalSEUR*> CodigosPostales(const QString& CodigoPostal,
                                                   const QString& Pais) const;

    // The value of CODIGO_POSTAL as the lookups compare it.
    static QString TextoCodigoPostal(const QVariant& Valor);
    // Country and town as keys.
    static QString Clave(const QString& Texto);

private:
    std::vector<CodigoPostalSEUR> codigos_;
    QHash<QString, int> porCodigoPaisPoblacion_;
    QHash<QString, QList<int>> porCodigoPais_;
    QHash<QString, DestinoSEUR> destinos_;
    bool cargado_ = false;
};
