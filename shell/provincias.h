#pragma once

#include <QList>
#include <QString>

// The province list of the destinations and the province of a postal code.

struct ProvinciaDestino {
    QString Texto;  // as the list shows it
    QString Valor;  // as DESTINOS.PROVINCIA stores it
};

// The 52 Spanish provinces by their postal-code number: entry i is prefix i + 1.
const QList<ProvinciaDestino>& ListaProvincias();

// The stored province of a postal code's two-digit prefix; empty outside 01 to 52.
QString ProvinciaDeCodigoPostal(const QString& CodigoPostal);
