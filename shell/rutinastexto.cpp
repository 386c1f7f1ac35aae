/*
 * Turns dates into SQL and six-digit texts, trims strings and pads them to a width, and rounds
 * numbers to a step. The routines share no state and can be called in any order. Rellenar is where
 * several meet: it trims with QuitarEspacios and shortens an overlong number through Redondear,
 * which works on the integers that redondearPar gives it.
 */
#include "shell/rutinastexto.h"

#include "platform/text/formats.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Nearest integer, a half to the even neighbour; nothing when the result leaves the range of
// a 64-bit integer (the scaling of a huge value).
std::optional<std::int64_t> redondearPar(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    double entero = std::floor(x);
    const double resto = x - entero;
    // 2.5 has an even floor and stays 2; 3.5 has an odd floor and becomes 4.
    if (resto > 0.5 || (resto == 0.5 && std::fmod(entero, 2.0) != 0.0)) entero += 1.0;
    // 2^63 itself does not fit
    if (entero >= 9223372036854775808.0 || entero < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(entero);
}

}  // namespace

QString FechaSQL(const QDate& Fecha) {
    return QStringLiteral("%1/%2/%3")
        .arg(Fecha.month())
        .arg(Fecha.day())
        .arg(Fecha.year(), 4, 10, QLatin1Char('0'));
}

QString FechaHoraFinDiaSQL(const QDate& Fecha) {
    return FechaSQL(Fecha) + QStringLiteral(" 23:59:59");
}

QString FechaAAMMDD(const QDate& Fecha) {
    // "dd/mm/yyyy": characters 9-10, 4-5 and 1-2
    const QString Texto = text::formatDate(Fecha);
    if (Texto.size() < 10) return QString();
    return Texto.mid(8, 2) + Texto.mid(3, 2) + Texto.mid(0, 2);
}

void Rellenar(const QString& Texto, int Ancho, const QString& Relleno, QString& Resultado,
              bool PorIzquierda) {
    QString S = QuitarEspacios(Texto);
    if (const std::optional<double> Numero = text::parseNumber(S)) {
        // With a width of 5, "12,357" has 6 characters and becomes 12.36; without its separator
        // that is "1236", which the padding below fills up to 5.
        if (S.size() > Ancho) S = text::shortestNumber(Redondear(*Numero, 0.02));
        S.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    }
    const int Ancho0 = Ancho < 0 ? 0 : Ancho;
    if (S.size() > Ancho0) {
        S.truncate(Ancho0);
    } else if (S.size() < Ancho0 && !Relleno.isEmpty()) {
        const QString Copias = Relleno.repeated(Ancho0 - S.size());
        S = PorIzquierda ? Copias + S : S + Copias;
    }
    Resultado = text::upperSpanish(S);
}

QString QuitarEspacios(const QString& Texto) {
    qsizetype Fin = Texto.size();
    while (Fin > 0 && Texto.at(Fin - 1) == QLatin1Char(' ')) --Fin;
    qsizetype Inicio = 0;
    while (Inicio < Fin && Texto.at(Inicio) == QLatin1Char(' ')) ++Inicio;
    return Texto.mid(Inicio, Fin - Inicio);
}

QString QuitarSaltosLinea(const QString& Texto) {
    QString S = Texto;
    S.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return S;
}

double Redondear(double Valor, double Paso) {
    if (Paso == 0.0) return Valor;
    double F = 1.0;
    // Scales the step by tens until it has a whole part: 0.02 gives F = 100 and a step of 2. The
    // limit of 15 rounds ends the loop for a tiny step.
    for (int Paso10 = 0; Paso10 < 15 && std::trunc(Paso * F) < 1.0; ++Paso10) F *= 10.0;
    const std::optional<std::int64_t> e = redondearPar(Valor * F);
    const std::optional<std::int64_t> g = redondearPar(Paso * F);
    if (!e || !g || *g == 0) return Valor;
    // The one quotient that overflows a 64-bit integer: its minimum divided by -1.
    if (*g == -1 && *e == std::numeric_limits<std::int64_t>::min()) return Valor;
    const std::int64_t q = *e / *g;
    // 12.35 with step 0.02: e = 1235, g = 2, q = 617, r = 1. The remainder is not below 2 - 1, so
    // the result is 618 * 2 / 100 = 12.36.
    const std::int64_t r = *e - q * *g;
    // g - r may leave the integer range; |r| < |g| keeps the doubles exact enough
    const double Resultado = double(r) < double(*g) - double(r) ? double(q) * double(*g) / F
                                        : (double(q) + 1.0) * double(*g) / F;
    if (!std::isfinite(Resultado)) return Valor;
    return Resultado;
}
