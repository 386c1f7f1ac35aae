/*
 * Turns settings and documents into the request records of the four TIPSA calls, and label texts
 * into bytes. CuentaDe picks the account, and its agency and client codes then fill the requests
 * that need them. The functions keep no state and take the time as an argument, so the same input
 * gives the same result.
 */
#include "couriers/tipsa/tipsavalores.h"

#include "couriers/tipsa/tipsaws.h"

namespace tipsa {

const CuentaTIPSA& CuentaDe(const AjustesTIPSA& A, bool DropShipping) {
    // Returns a reference into A, so A must outlive its use.
    return DropShipping ? A.DropShipping : A.Normal;
}

soap::Registro PeticionLoginCli(const CuentaTIPSA& Cuenta) {
    soap::Registro R(LoginCliRequest);
    R.Asignar("strCodAge", Cuenta.AgenciaEnvio);
    R.Asignar("strCod", Cuenta.CodigoCliente);
    R.Asignar("strPass", Cuenta.Password);
    return R;
}

soap::Registro PeticionGrabaEnvio16(const DocumentoTIPSA& D, const AjustesTIPSA& A,
                                    const QDateTime& Ahora) {
    const bool Drop = D.EsDropShipping();
    const CuentaTIPSA& C = CuentaDe(A, Drop);
    // The sender's address follows the same flag as the account, so a drop-shipping note leaves
    // with the customer's address and the drop-shipping codes together.
    const DireccionTIPSA& Origen = Drop ? D.OrigenDrop : D.Origen;
    soap::Registro R(GrabaEnvio16Request);
    R.Asignar("strCodAgeCargo", C.AgenciaCargo);
    R.Asignar("strCodAgeOri", C.AgenciaEnvio);
    R.AsignarFechaHora("dtFecha", Ahora);
    R.Asignar("strCodTipoServ", D.TipoServicio.isEmpty() ? A.TipoServicio : D.TipoServicio);
    R.Asignar("strCodCli", C.CodigoCliente);
    R.Asignar("strNomOri", Origen.Nombre);
    R.Asignar("strDirOri", Origen.Direccion);
    R.Asignar("strPobOri", Origen.Poblacion);
    R.Asignar("strCPOri", Origen.CP);
    R.Asignar("strTlfOri", Origen.Telefono);
    R.Asignar("strNomDes", D.Destino.Nombre);
    R.Asignar("strDirDes", D.Destino.Direccion);
    R.Asignar("strPobDes", D.Destino.Poblacion);
    R.Asignar("strCPDes", D.Destino.CP);
    R.Asignar("strTlfDes", D.Destino.Telefono);
    R.AsignarEntero("intPaq", D.Bultos);
    R.Asignar("strObs", D.Observaciones);
    R.Asignar("strRef", D.Referencia);
    R.Asignar("strPersContacto", D.PersonaContacto);
    // Only exactly 1 turns a notice on, unlike the drop-shipping flag, where any nonzero value
    // counts.
    R.AsignarBooleano("boDesEmail", D.MailSN == 1);
    R.AsignarBooleano("boDesSMS", D.SmsSN == 1);
    R.Asignar("strDesMoviles", D.Movil);
    R.Asignar("strDesDirEmails", D.Email);
    // A return leaves both fields unassigned instead of sending zero and false.
    if (D.EsAlbaran) {
        R.AsignarDoble("dReembolso", D.Reembolso);
        R.AsignarBooleano("boRetorno", D.Retorno == 1);
    }
    // An empty number asks for a new shipment. With one, boInsert is false and strAlbaran names
    // the shipment to change, so sending a recorded document again updates it.
    R.AsignarBooleano("boInsert", D.NAlbaran.isEmpty());
    if (!D.NAlbaran.isEmpty()) R.Asignar("strAlbaran", D.NAlbaran);
    return R;
}

soap::Registro PeticionConsEtiquetaEnvio6(const QString& Numero) {
    soap::Registro R(ConsEtiquetaEnvio6Request);
    R.Asignar("strCodAgeOri", QString());
    R.Asignar("StrAlbaran", Numero);
    R.AsignarEntero("intIdRepDet", 226);
    R.Asignar("strFormato", QStringLiteral("TXT"));
    R.Asignar("strNumBulto", QString());
    R.AsignarEntero("intPosIni", 0);
    return R;
}

soap::Registro PeticionBorraEnvio(const CuentaTIPSA& Cuenta, const QString& Numero) {
    soap::Registro R(BorraEnvioRequest);
    R.Asignar("strCodAgeCar", Cuenta.AgenciaCargo);
    R.Asignar("strCodAgeOri", Cuenta.AgenciaEnvio);
    R.Asignar("strAlbaran", Numero);
    return R;
}

QString TrackingTIPSA(const AjustesTIPSA& A, const QString& AgenciaDestino, const QString& Numero) {
    // Agencies "001" and "002" with number "123" give "001-002-123". The first part is the normal
    // account's agency even when the shipment went out on the drop-shipping one.
    return A.Normal.AgenciaEnvio + u'-' + AgenciaDestino + u'-' + Numero;
}

std::optional<QByteArray> BytesBase64Etiqueta(const QString& Etiqueta) {
    QByteArray Base64;
    // A label that is empty or only blanks and line breaks is never taken as Base64.
    bool SoloBase64 = !Etiqueta.trimmed().isEmpty();
    for (const QChar C : Etiqueta) {
        const char16_t U = C.unicode();
        if (U == u'\r' || U == u'\n') continue;  // line-wrapped Base64
        const bool Vale = (U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') ||
                          (U >= u'0' && U <= u'9') || U == u'+' || U == u'/' || U == u'=';
        if (!Vale) {
            SoloBase64 = false;
            break;
        }
        Base64 += static_cast<char>(U);
    }
    // Base64 comes in groups of four: "QUJD" decodes to "ABC", while "QUJ" is left as text. The
    // strict option also turns away misplaced padding, such as "QU=D".
    if (SoloBase64 && Base64.size() % 4 == 0) {
        const auto Decodificado =
            QByteArray::fromBase64Encoding(Base64, QByteArray::AbortOnBase64DecodingErrors);
        if (Decodificado) return *Decodificado;
    }
    return std::nullopt;
}

QByteArray BytesEtiqueta(const QString& Etiqueta) {
    if (const std::optional<QByteArray> Decodificado = BytesBase64Etiqueta(Etiqueta))
        return *Decodificado;
    QByteArray Bytes;
    Bytes.reserve(Etiqueta.size());
    // One byte per character: "ñ" (U+00F1) becomes the byte F1, not its two UTF-8 bytes. Escapes
    // in the text are kept as written.
    for (const QChar C : Etiqueta) Bytes += static_cast<char>(C.unicode() & 0xFF);
    return Bytes;
}

}  // namespace tipsa
