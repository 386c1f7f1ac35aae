#pragma once

#include <QDate>
#include <QString>

// Text, date and number routines over the fixed Spanish formats of platform/text: the same
// result on every machine, whatever its locale.

// "m/d/yyyy" without leading zeros, as the SQL statements of the program write dates.
QString FechaSQL(const QDate& Fecha);
// FechaSQL + " 23:59:59": the last second of the day (a time after 23:59:59.0 falls outside).
QString FechaHoraFinDiaSQL(const QDate& Fecha);
// "yymmdd", each part with its leading zero.
QString FechaAAMMDD(const QDate& Fecha);

// Brings `Texto` (its blanks trimmed) to exactly `Ancho` characters in upper case. A numeric
// text ("12,345") longer than `Ancho` is first rounded to a multiple of 0.02, and the decimal
// comma and thousands points are removed. A longer text is cut; a shorter one gets copies of
// `Relleno` before it (`PorIzquierda`) or after it; an empty `Relleno` leaves it short.
void Rellenar(const QString& Texto, int Ancho, const QString& Relleno, QString& Resultado,
              bool PorIzquierda);

// Without leading and trailing blanks; only ' ' counts (a tab stays).
QString QuitarEspacios(const QString& Texto);
// Without any carriage return or line feed.
QString QuitarSaltosLinea(const QString& Texto);

// `Valor` rounded to the nearest multiple of `Paso` (an exact half goes up); `Paso` 0, or any
// overflow on the way, gives `Valor` itself.
double Redondear(double Valor, double Paso);
