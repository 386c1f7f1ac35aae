#pragma once

#include <QString>

#include <stdexcept>

namespace db {
class Transaction;
}

// SEUR's 14-digit tracking numbers on the file path: a route prefix of six digits (origin
// delegation, two digits of the destination delegation, platform, transport line), a running
// number of seven digits from the label counter and a check digit.

// A number or prefix that cannot make a tracking number; the text is for the user.
class ErrorNumeroSEUR : public std::runtime_error {
public:
    explicit ErrorNumeroSEUR(const QString& Mensaje);
    const QString& Mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

// The check digit of `Prefijo` followed by `Numero` with seven digits: A the sum of the digits
// at odd positions, B at even ones, 9 - (3A + B) mod 10. Throws ErrorNumeroSEUR when the text
// holds anything but digits (a negative number included).
QString DigitoControl(int Numero, const QString& Prefijo);
void DigitoControl(int Numero, const QString& Prefijo, QString& Digito);

// The six route digits: the origin delegation with two digits, the second and third digits of
// the destination delegation written with three, the platform and the transport line.
QString PrefijoTrackingSEUR(const QString& DelegacionOrigen, const QString& DelegacionDestino,
                            const QString& Plataforma, const QString& LineaTransporte);
// Prefix + running number (seven digits) + check digit of the number under the prefix's first
// two digits.
QString NumeroTrackingSEUR(const QString& Prefijo, int Numero);
// What a shipment without a resolved destination gets.
inline const QString kTrackingSEURVacio = QStringLiteral("00000000000000");

// A stored number is kept when it has 14 characters or more and is not all zeros.
bool ConservaTrackingSEUR(const QString& Tracking);
// A kept number must be exactly 14 digits (the send record and the barcode have no room for
// another); otherwise ErrorNumeroSEUR naming the shipment.
void ComprobarTrackingSEUR(const QString& Tracking, int IdExpedicion);
// The number of package k (from 1) of a shipment's number: its running number + k - 1 under
// the same prefix.
QString NumeroBultoSEUR(const QString& Tracking, int Bulto);

// The label counter holds the next free running number. These draw in one generator step of
// the counters' own transaction, so two running copies never share a number.
// A block of `Cantidad` numbers (at least one); returns the first. The block may pass the
// range's end: only the thermal labels restart.
int ReservarNumerosSEUR(int Cantidad);
// One number for a thermal label; when it reached the range's end (and that is not its start)
// the counter goes back to the range's start for the next one.
int SiguienteNumeroTermicoSEUR();
// The thermal labels' numbers of one shipment of `Cantidad` packages, consecutive (the send file
// names only the first): a block that would pass the range's end starts at the range's start
// instead, and the counter restarts as for one number. Returns the first.
int ReservarNumerosTermicosSEUR(int Cantidad);
// The generator step itself, on any attachment's transaction (committed by the caller).
int ReservarNumerosSEUR(db::Transaction& Transaccion, int Cantidad);
