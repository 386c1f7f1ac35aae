/*
 * Draws running numbers from the label counter and builds or extends SEUR tracking numbers with
 * them. A new number goes from PrefijoTrackingSEUR and a reserved running number into
 * NumeroTrackingSEUR, which appends the check digit; NumeroBultoSEUR takes an existing number
 * apart and rebuilds it for a later package. The counter lives in the database and is shared by
 * all callers, and the thermal variants also send it back to the start of the configured range.
 */
#include "couriers/seur/numerosseur.h"

#include "couriers/seur/configuracionseur.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/TDatos.h"

#include <algorithm>

ErrorNumeroSEUR::ErrorNumeroSEUR(const QString& Mensaje)
    : std::runtime_error(Mensaje.toStdString()), mensaje_(Mensaje) {}

namespace {

bool SoloCifras(const QString& Texto) {
    return std::all_of(Texto.begin(), Texto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString Cifras(const QString& Texto, int Ancho) {
    return Texto.trimmed().rightJustified(Ancho, u'0');
}

}  // namespace

// Positions count from 1, so index 0 belongs to A. For prefix "28" and number 1234567 the text is
// "281234567": A = 2+1+3+5+7 = 18, B = 8+2+4+6 = 20, 3A + B = 74, and the digit is 9 - 4 = 5.
QString DigitoControl(int Numero, const QString& Prefijo) {
    const QString Texto = Prefijo + QString::number(Numero).rightJustified(7, u'0');
    if (Numero < 0 || !SoloCifras(Texto))
        throw ErrorNumeroSEUR(QStringLiteral("No se puede calcular el dígito de control de \"%1\": "
                                             "solo admite cifras.")
                                  .arg(Texto));
    int A = 0;
    int B = 0;
    for (int i = 0; i < Texto.size(); ++i) (i % 2 == 0 ? A : B) += Texto.at(i).unicode() - u'0';
    return QString::number(9 - (3 * A + B) % 10);
}

void DigitoControl(int Numero, const QString& Prefijo, QString& Digito) {
    Digito = DigitoControl(Numero, Prefijo);
}

// The destination is padded to three digits before its first is dropped: origin "8" and
// destination "28" give "08" and "28". Platform and line are only trimmed, so they must supply the
// remaining two digits themselves.
QString PrefijoTrackingSEUR(const QString& DelegacionOrigen, const QString& DelegacionDestino,
                            const QString& Plataforma, const QString& LineaTransporte) {
    return Cifras(DelegacionOrigen, 2) + Cifras(DelegacionDestino, 3).mid(1, 2) +
           Plataforma.trimmed() + LineaTransporte.trimmed();
}

QString NumeroTrackingSEUR(const QString& Prefijo, int Numero) {
    // The check digit covers the origin delegation and the running number only; passing the whole
    // prefix would give a different digit.
    return Prefijo + QString::number(Numero).rightJustified(7, u'0') +
           DigitoControl(Numero, Prefijo.left(2));
}

bool ConservaTrackingSEUR(const QString& Tracking) {
    return Tracking.size() >= 14 && Tracking != kTrackingSEURVacio;
}

void ComprobarTrackingSEUR(const QString& Tracking, int IdExpedicion) {
    if (Tracking.size() == 14 && SoloCifras(Tracking)) return;
    throw ErrorNumeroSEUR(
        QStringLiteral("La expedición %1 tiene el número de seguimiento \"%2\", que no son 14 "
                       "cifras. Corríjalo antes de enviarla a SEUR.")
            .arg(QString::number(IdExpedicion), Tracking));
}

QString NumeroBultoSEUR(const QString& Tracking, int Bulto) {
    const QString Prefijo = Tracking.left(6);
    bool Ok = false;
    const int Corrido = Tracking.mid(6, 7).toInt(&Ok);
    // toInt() also accepts a sign, and mid() returns less than seven characters for a short text,
    // so length and digits are checked separately.
    if (!Ok || Tracking.mid(6, 7).size() != 7 || !SoloCifras(Tracking.mid(6, 7)))
        throw ErrorNumeroSEUR(
            QStringLiteral("El número de seguimiento \"%1\" no tiene un número de bulto válido.")
                .arg(Tracking));
    // The check digit is computed afresh because the running number changes: 0000123 gives 0000125
    // for package 3.
    return NumeroTrackingSEUR(Prefijo, Corrido + Bulto - 1);
}

int ReservarNumerosSEUR(db::Transaction& Transaccion, int Cantidad) {
    Cantidad = std::max(1, Cantidad);
    db::Statement Sentencia(Transaccion);
    Sentencia.setSql(QStringLiteral("SELECT GEN_ID(GENIDCONTADORSEUR, %1) AS CONTADOR "
                                    "FROM RDB$DATABASE")
                         .arg(Cantidad));
    Sentencia.execute();
    int Despues = 0;
    if (Sentencia.fetch()) Despues = Sentencia.valueByName(QStringLiteral("CONTADOR")).toInt();
    Sentencia.close();
    // GEN_ID returns the counter after the step. From 100, a block of 3 returns 103, so the block
    // is 100 to 102 and 103 is the next free number. A rollback does not give the numbers back.
    return Despues - Cantidad;
}

int ReservarNumerosSEUR(int Cantidad) {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    Cantidad = std::max(1, Cantidad);
    return Datos->ContadorSEUR(4, Cantidad) - Cantidad;
}

int SiguienteNumeroTermicoSEUR() {
    return ReservarNumerosTermicosSEUR(1);
}

int ReservarNumerosTermicosSEUR(int Cantidad) {
    Cantidad = std::max(1, Cantidad);
    int Primero = ReservarNumerosSEUR(Cantidad);
    // With a range of 100 to 199, a block of 3 starting at 198 would end at 200, so the counter
    // restarts and the block becomes 100 to 102; 198 and 199 stay unused. A block already at the
    // range's start is kept, since restarting would gain nothing.
    if (Cantidad > 1 && Primero != ContadorEtiquetasDesde &&
        Primero + Cantidad - 1 > ContadorEtiquetasHasta) {
        Datos->ContadorSEUR(1, ContadorEtiquetasDesde);
        Primero = ReservarNumerosSEUR(Cantidad);
    }
    const int Ultimo = Primero + Cantidad - 1;
    // Judged on the block finally used: one ending exactly at the range's end is still valid, and
    // only the next draw starts over.
    if (Ultimo != ContadorEtiquetasDesde && Ultimo >= ContadorEtiquetasHasta)
        Datos->ContadorSEUR(1, ContadorEtiquetasDesde);
    return Primero;
}
