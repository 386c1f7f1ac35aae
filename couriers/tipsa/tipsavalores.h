#pragma once

#include "couriers/soap/registro.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a TIPSA call carries: the settings row's two accounts, the document of a send, and the
// requests made from them. Nothing here touches the database, the network or the locale.
namespace tipsa {

// One account of the settings row ("  Normal  " or "  DropShipping  ").
struct CuentaTIPSA {
    QString CodigoCliente;       // sign-in strCod, send strCodCli
    QString Password;            // sign-in strPass
    QString CodigoDepartamento;  // stored only
    QString AgenciaCargo;        // strCodAgeCargo, strCodAgeCar
    QString AgenciaEnvio;        // sign-in strCodAge, strCodAgeOri
};

struct AjustesTIPSA {
    CuentaTIPSA Normal;
    CuentaTIPSA DropShipping;
    QString TipoServicio;  // sent when the shipment names none
    bool Pruebas = false;  // URLPRUEBAS_SN 1: the test addresses
};

// The account of a call: the drop-shipping one for a delivery note marked so, else the normal
// one. The one rule for sign-in, send, label and delete.
const CuentaTIPSA& CuentaDe(const AjustesTIPSA& A, bool DropShipping);

struct DireccionTIPSA {
    QString Nombre;
    QString Direccion;
    QString Poblacion;
    QString CP;
    QString Telefono;
};

// A delivery note (qEnvioAlbaranTIPSA) or a customer return (qEnvioRMATIPSA).
struct DocumentoTIPSA {
    bool EsAlbaran = true;
    int IdAlbaranAux = 0;
    DireccionTIPSA Origen;      // the warehouse
    DireccionTIPSA OrigenDrop;  // the note's customer, for drop-shipping
    DireccionTIPSA Destino;
    QString Movil;
    QString Email;
    QString PersonaContacto;
    int MailSN = 0;
    int SmsSN = 0;
    int Retorno = 0;
    int DropShipping = 0;
    QString TipoServicio;
    QString NAlbaran;  // the shipment's TIPSA number, empty until recorded
    int Bultos = 0;
    QString Observaciones;
    double Reembolso = 0;
    QString Referencia;

    bool EsDropShipping() const { return EsAlbaran && DropShipping != 0; }
};

soap::Registro PeticionLoginCli(const CuentaTIPSA& Cuenta);
// The send of `D` at `Ahora`: a new shipment without a number, else a change of that one.
soap::Registro PeticionGrabaEnvio16(const DocumentoTIPSA& D, const AjustesTIPSA& A,
                                    const QDateTime& Ahora);
soap::Registro PeticionConsEtiquetaEnvio6(const QString& Numero);
soap::Registro PeticionBorraEnvio(const CuentaTIPSA& Cuenta, const QString& Numero);

// TRACKLING: the normal account's sending agency, the destination agency and the number.
QString TrackingTIPSA(const AjustesTIPSA& A, const QString& AgenciaDestino, const QString& Numero);

// A label that came as Base64: a text of Base64 characters only (a printer-language text never
// is: it has blanks, commas or "^") that decodes cleanly gives its decoded bytes; any other
// text gives nothing.
std::optional<QByteArray> BytesBase64Etiqueta(const QString& Etiqueta);
// The label's bytes as "Etiqueta.txt" keeps them: the decoded Base64, else the text's
// characters' low bytes.
QByteArray BytesEtiqueta(const QString& Etiqueta);

}  // namespace tipsa
