/*
 * Carries out a send, a label or a delete against TIPSA in the same pattern: sign in with the
 * account that applies, build the request, pass it through Llamar and act on the answer. Llamar
 * chooses the address, prepares the masked copies, runs the call in the background and turns SOAP
 * errors into ErrorTIPSA. Secretos_ is shared by the steps: sign-in adds the password and token to
 * it, and later calls hand it to their copies. Refused or failed calls raise, while answers that
 * arrive but can't be used are shown through the environment's message boxes.
 */
#include "couriers/tipsa/enviotipsa.h"

#include "couriers/comunmensajeria.h"
#include "couriers/impresionraw.h"
#include "couriers/piezarequerida.h"
#include "platform/ui/esperaenhilo.h"

namespace tipsa {
namespace {

constexpr PiezaRequerida Requerido("tipsa: entorno sin ");

}  // namespace

const QString kAvisoSinNumeroTIPSA = QStringLiteral(
    "Ha ocurrido un problema con el envío a TIPSA, revise los datos y vuelva a intentarlo de "
    "nuevo.");
const QString kAvisoSinImpresoraTIPSA =
    QStringLiteral("No tiene seleccionada una impresora para etiquetas TIPSA.");
const QString kAvisoEnvioTIPSA = QStringLiteral("Envío a TIPSA realizado correctamente.");

QString TextoBorradoTIPSA(int Codigo) {
    switch (Codigo) {
        case 0:
            return QStringLiteral("El envío ha sido borrado correctamente.");
        case 1:
            return QStringLiteral("El envío no existe.");
        case 2:
            return QStringLiteral("No tiene permisos para borrar el envío.");
        case 3:
            return QStringLiteral("No tiene permisos para modificar el envío.");
        case 4:
            return QStringLiteral("Error desconocido.");
        // The empty text marks a code outside 0 to 4; Borrar relies on it to tell known codes from
        // unknown ones.
        default:
            return {};
    }
}

ErrorTIPSA::ErrorTIPSA(const QString& Mensaje) : std::runtime_error(Mensaje.toStdString()) {}

EntornoEnvioTIPSA EntornoBasicoTIPSA() {
    // Copias, EscribirFichero, EscribirResultado and NombreImpresora stay unset here and must be
    // filled in by the caller before an operation that uses them.
    EntornoEnvioTIPSA E;
    E.ImprimirRaw = [](const QString& Impresora, const QString& Texto, QString* Motivo) {
        return ImprimirFicheroRAW(Impresora, Texto, Motivo);
    };
    E.ImprimirBytes = [](const QString& Impresora, const QByteArray& Bytes, QString* Motivo) {
        return ImprimirBytesRAW(Impresora, Bytes, Motivo);
    };
    E.Ahora = [] { return QDateTime::currentDateTime(); };
    E.Avisar = AvisoMensajeria;
    E.AvisarError = ErrorMensajeria;
    E.EnSegundoPlano = [](const std::function<void()>& Trabajo) { ui::EsperarEnHilo(Trabajo); };
    return E;
}

EnvioTIPSA::EnvioTIPSA(InstalacionTIPSA Instalacion, AjustesTIPSA Ajustes,
                       EntornoEnvioTIPSA Entorno)
    : Instalacion_(std::move(Instalacion)), Ajustes_(std::move(Ajustes)), E_(std::move(Entorno)) {}

// Common path of every call. Login selects both the sign-in address and the sign-in service. Nota
// is given only by Grabar, since a label, a delete or a sign-in leaves no shipment in doubt.
soap::Registro EnvioTIPSA::Llamar(const QString& Copia, const QString& Contexto,
                                  const std::function<soap::Registro(const ServicioTIPSA&)>& Op,
                                  bool Login, EnvioAnotado* Nota) {
    // an address or namespace missing from Ruvalo.ini stops here, before anything leaves
    const QString Espacio = EspacioNombres(Instalacion_);
    const QString Direccion = Login ? DireccionLogin(Instalacion_, Ajustes_.Pruebas)
                                    : DireccionEnvio(Instalacion_, Ajustes_.Pruebas);
    soap::Copias Copias = Requerido(E_.Copias, "Copias")(Copia);
    // neither the password nor the session token reaches a file, wherever an answer puts them
    Copias.Secretos = {QStringLiteral("strPass"), QStringLiteral("ID")};
    Copias.SecretosRespuesta = {QStringLiteral("strPass"), QStringLiteral("ID"),
                                QStringLiteral("strSesion")};
    // Field names catch the known places; these values also catch a password or token repeated
    // elsewhere. The list is taken as it stands now, so secrets must be added before the call that
    // carries them.
    Copias.TextosSecretos = Secretos_;
    const ServicioTIPSA Servicio =
        Login ? ObtenerServicioLoginTIPSA(Direccion, Espacio, Copias, E_.Cliente)
              : ObtenerServicioWebTIPSA(Direccion, Espacio, Copias, E_.Cliente);
    // The schema named here is just a starting value: Op assigns the real answer over it.
    soap::Registro Respuesta(BorraEnvioResponse);
    // Noted before the request leaves, so a send cut off midway still has its trace.
    if (Nota) Nota->Anotar();
    try {
        // The work writes to Respuesta by reference, so EnSegundoPlano must not return until the
        // work has ended.
        Requerido(E_.EnSegundoPlano, "EnSegundoPlano")([&] { Respuesta = Op(Servicio); });
    } catch (const soap::ErrorSoap& Error) {
        // a connection that never opened sent nothing: no claim stays behind
        if (Nota && Error.SinConexion) Nota->Resuelta();
        // A fault is an answer from TIPSA and is worded as a refusal; other errors are worded as
        // not completed. Unless the connection never opened, neither path resolves the note,
        // because the outcome of the send may be unknown.
        if (Error.tipo() == soap::ErrorSoap::Tipo::Fallo)
            throw ErrorTIPSA(
                QStringLiteral("TIPSA ha rechazado %1: %2").arg(Contexto, Error.Mensaje()));
        throw ErrorTIPSA(QStringLiteral("No se ha podido completar con TIPSA %1: %2")
                             .arg(Contexto, Error.Mensaje()));
    }
    if (Nota) Nota->Respondida();
    return Respuesta;
}

QString EnvioTIPSA::IniciarSesionTIPSA(const CuentaTIPSA& Cuenta, const QString& Contexto) {
    const soap::Registro Peticion = PeticionLoginCli(Cuenta);
    // Added before Llamar, which copies the list into the settings of the LOGIN copies.
    Secretos_ << Cuenta.Password;
    const soap::Registro Respuesta = Llamar(
        QStringLiteral("LOGIN"), QStringLiteral("el acceso para ") + Contexto,
        [&](const ServicioTIPSA& S) { return S.LoginCli(Peticion); }, true);
    const QString Token = Respuesta.Texto("strSesion");
    // Kept even if the sign-in is then judged refused, so that a token which came with a refusal
    // is masked as well.
    Secretos_ << Token;
    // Both conditions are needed: a true Result without a token leaves nothing to authorise the
    // next call with.
    if (!Respuesta.Booleano("Result") || Token.isEmpty()) {
        const QString Error = Respuesta.Texto("strError").trimmed();
        throw ErrorTIPSA(
            QStringLiteral("TIPSA ha rechazado el acceso para %1: %2")
                .arg(Contexto, Error.isEmpty() ? QStringLiteral("no ha dado sesión.") : Error));
    }
    return Token;
}

QString EnvioTIPSA::Grabar(const DocumentoTIPSA& D) {
    const QString Contexto = QStringLiteral("la expedición %1").arg(D.IdAlbaranAux);
    const QString Token = IniciarSesionTIPSA(CuentaDe(Ajustes_, D.EsDropShipping()), Contexto);
    const soap::Registro Peticion =
        PeticionGrabaEnvio16(D, Ajustes_, Requerido(E_.Ahora, "Ahora")());
    // Created after the sign-in and the request, so a failure in either leaves no note of a send
    // that never started.
    EnvioAnotado Nota(E_.Pendiente, D.IdAlbaranAux);
    const soap::Registro Respuesta = Llamar(
        QStringLiteral("ENVIO"), Contexto,
        [&](const ServicioTIPSA& S) { return S.GrabaEnvio16(Peticion, Token); }, false, &Nota);
    // Trimmed before the test, so an answer of blanks counts as no number.
    const QString Numero = Respuesta.Texto("strAlbaranOut").trimmed();
    if (Numero.isEmpty()) {
        // TIPSA answered without a number, so there is nothing to write back and the note need not
        // stay pending.
        Nota.Resuelta();
        Requerido(E_.Avisar, "Avisar")(kAvisoSinNumeroTIPSA);
        return {};
    }
    const QString Tracking =
        TrackingTIPSA(Ajustes_, Respuesta.Texto("strCodAgeDesOut").trimmed(), Numero);
    // The note gets both numbers before the database is touched. If EscribirResultado raises,
    // Resuelta is not reached and the note is left with the number TIPSA gave.
    Nota.Numero(Tracking, Numero);
    ResultadoExpedicion R;
    R.Courier = Mensajeria::TIPSA;
    R.IdAlbaranAux = D.IdAlbaranAux;
    // NumeroSolicitud is the bare number that later label and delete calls use; NumeroEnvio is the
    // composed tracking text.
    R.NumeroSolicitud = Numero;
    R.NumeroEnvio = Tracking;
    Requerido(E_.EscribirResultado, "EscribirResultado")(R);
    Nota.Resuelta();
    return Numero;
}

// The label is saved before the printer is looked up, so a missing printer or a failed print still
// leaves the file. True means no error was reported, not that something was printed: without a
// printer name it shows the notice and returns true.
bool EnvioTIPSA::ImprimirEtiqueta(const QString& Numero, bool DropShipping) {
    const QString Contexto = QStringLiteral("la etiqueta del envío %1").arg(Numero);
    const QString Token = IniciarSesionTIPSA(CuentaDe(Ajustes_, DropShipping), Contexto);
    const soap::Registro Peticion = PeticionConsEtiquetaEnvio6(Numero);
    const soap::Registro Respuesta = Llamar(
        QStringLiteral("ETIQUETA"), Contexto,
        [&](const ServicioTIPSA& S) { return S.ConsEtiquetaEnvio6(Peticion, Token); }, false);
    const QString Etiqueta = Respuesta.Texto("strEtiqueta");
    // a label that came as Base64 is bytes (a PDF, a binary file): they go out untouched, and
    // only a label given as text has escapes to decode
    const std::optional<QByteArray> Binaria = BytesBase64Etiqueta(Etiqueta);
    const QByteArray Bytes = Binaria ? *Binaria : BytesEtiqueta(Etiqueta);
    if (Bytes.isEmpty()) {
        Requerido(E_.AvisarError, "AvisarError")(
            QStringLiteral("TIPSA no ha devuelto la etiqueta del envío %1: no se ha guardado ni "
                           "impreso.")
                .arg(Numero));
        return false;
    }
    Requerido(E_.EscribirFichero, "EscribirFichero")(QStringLiteral("Etiqueta.txt"), Bytes);
    const QString Impresora = Requerido(E_.NombreImpresora, "NombreImpresora")();
    if (Impresora.isEmpty()) {
        Requerido(E_.Avisar, "Avisar")(kAvisoSinImpresoraTIPSA);
        return true;
    }
    QString Motivo;
    // Decoded bytes go to the printer unchanged. A text label is sent as the original text, not as
    // Bytes, because ImprimirRaw decodes its escapes itself.
    const bool Impresa =
        Binaria ? Requerido(E_.ImprimirBytes, "ImprimirBytes")(Impresora, *Binaria, &Motivo)
                : Requerido(E_.ImprimirRaw, "ImprimirRaw")(Impresora, Etiqueta, &Motivo);
    if (!Impresa) {
        Requerido(E_.AvisarError, "AvisarError")(
            QStringLiteral("No se ha podido imprimir la etiqueta del envío %1 en la impresora "
                           "%2: %3")
                .arg(Numero, Impresora, Motivo));
        return false;
    }
    return true;
}

// Returns TIPSA's code. The local write happens only on 0, and before the message, so the success
// text is not shown if that write raises.
int EnvioTIPSA::Borrar(const QString& Numero, bool DropShipping) {
    const QString Contexto = QStringLiteral("el borrado del envío %1").arg(Numero);
    const CuentaTIPSA& Cuenta = CuentaDe(Ajustes_, DropShipping);
    const QString Token = IniciarSesionTIPSA(Cuenta, Contexto);
    const soap::Registro Peticion = PeticionBorraEnvio(Cuenta, Numero);
    const soap::Registro Respuesta = Llamar(
        QStringLiteral("BORRAENVIO"), Contexto,
        [&](const ServicioTIPSA& S) { return S.BorraEnvio(Peticion, Token); }, false);
    const int Codigo = Respuesta.Entero("intCodErrorOut");
    // Presence is checked apart from the value, so an absent code can't pass for 0 and clear
    // shipments that TIPSA may still hold.
    if (!Respuesta.Asignado("intCodErrorOut") || TextoBorradoTIPSA(Codigo).isEmpty()) {
        Requerido(E_.AvisarError, "AvisarError")(
            QStringLiteral("TIPSA ha respondido al borrado del envío %1 con un código que no "
                           "conoce (%2): no se ha cambiado nada.")
                .arg(Numero, Respuesta.Asignado("intCodErrorOut") ? QString::number(Codigo)
                                                                  : QStringLiteral("ninguno")));
        return Codigo;
    }
    if (Codigo == 0) {
        ResultadoExpedicion R;
        R.Courier = Mensajeria::TIPSA;
        // NumeroBorrado, with no shipment id, asks for the clearing by number.
        R.NumeroBorrado = Numero;
        Requerido(E_.EscribirResultado, "EscribirResultado")(R);
    }
    Requerido(E_.Avisar, "Avisar")(TextoBorradoTIPSA(Codigo));
    return Codigo;
}

}  // namespace tipsa
