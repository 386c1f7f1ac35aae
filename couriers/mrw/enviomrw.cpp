/*
 * Carries one shipment through MRW: send, write-back, label, print. Grabar repeats Enviar until a
 * usable number arrives, stores the result and then runs Etiqueta; Reimprimir enters directly at
 * Etiqueta with a known number. Both kinds of request pass through Llamar, which runs them in the
 * background and, for sends, keeps the pending note in step. That note is set before the request
 * leaves and cleared once the outcome is settled, so an interrupted send leaves a trace.
 */
#include "couriers/mrw/enviomrw.h"

#include "couriers/comunmensajeria.h"
#include "couriers/piezarequerida.h"
#include "platform/text/formats.h"
#include "platform/ui/esperaenhilo.h"

#include <QDir>

#include <stdexcept>

namespace mrw {
namespace {

// One buffer for the whole process, shared by every EnvioMRW and created at first use.
QByteArray& BytesEtiqueta() {
    static QByteArray Bytes;
    return Bytes;
}

constexpr PiezaRequerida Requerido("mrw: entorno sin ");

}  // namespace

// Gives a reference to the shared buffer, so the next label changes what the caller sees; copy it
// to keep it.
const QByteArray& UltimaEtiquetaMRW() {
    return BytesEtiqueta();
}

EntornoEnvioMRW EntornoBasicoMRW() {
    EntornoEnvioMRW E;
    E.Esperar = [](int Ms) { ui::EsperarSinEntrada(Ms); };
    E.Hoy = [] { return QDate::currentDate(); };
    E.Ahora = [] { return QDateTime::currentDateTime(); };
    E.Avisar = AvisoMensajeria;
    E.AvisarError = ErrorMensajeria;
    E.EnSegundoPlano = [](const std::function<void()>& Trabajo) { ui::EsperarEnHilo(Trabajo); };
    return E;
}

EnvioMRW::EnvioMRW(const QString& Direccion, const QString& Espacio, EntornoEnvioMRW Entorno)
    : Direccion_(Direccion), Espacio_(Espacio), E_(std::move(Entorno)) {}

Registro EnvioMRW::Llamar(const QString& Copia,
                          const std::function<Registro(const MRWEnvioSoap&)>& Op,
                          EnvioAnotado* Nota) {
    // Built before the note is set, so a failure to prepare the copies leaves no claim.
    const MRWEnvioSoap Puerto =
        ObtenerServicioMRW(Direccion_, Espacio_, Requerido(E_.Copias, "Copias")(Copia), E_.Cliente);
    // A placeholder, since a Registro needs a definition; the answer replaces it. The lambda
    // writes to this local, so EnSegundoPlano must not return before the work has ended.
    Registro Respuesta(BaseResponse);
    // Must precede the send: if the program ends while waiting, the claim is already there.
    if (Nota) Nota->Anotar();
    try {
        E_.EnSegundoPlano([&] { Respuesta = Op(Puerto); });
    } catch (const soap::ErrorSoap& Error) {
        // a connection that never opened sent nothing: no claim stays behind
        if (Nota && Error.SinConexion) Nota->Resuelta();
        throw;
    }
    if (Nota) Nota->Respondida();
    return Respuesta;
}

void EnvioMRW::EscribirLog(const ValoresEnvio& V) {
    const auto& Escribir =
        E_.EscribirLog ? E_.EscribirLog : Requerido(E_.EscribirFichero, "EscribirFichero");
    Escribir(NombreLogEnvio(E_.Ahora()), TextoLogEnvio(V));
}

Registro EnvioMRW::Enviar(const ValoresEnvio& V, bool Nacional, EnvioAnotado& Nota) {
    const Registro Cabecera = CabeceraMRW(V.Cuenta);
    if (Nacional) {
        // The request is built before the log and the claim, so values that cannot be converted
        // leave neither. Each resend comes through here and writes its log again; the
        // international branch writes none.
        const Registro Peticion = PeticionNacional(V);
        EscribirLog(V);
        return Llamar(
            QStringLiteral("LOGIN"),
            [&](const MRWEnvioSoap& P) { return P.TransmEnvio(Cabecera, Peticion); }, &Nota);
    }
    const Registro Peticion = PeticionInternacional(V);
    return Llamar(
        QStringLiteral("LOGIN"),
        [&](const MRWEnvioSoap& P) { return P.TransmEnvioInternacional(Cabecera, Peticion); },
        &Nota);
}

void EnvioMRW::Grabar(const ValoresEnvio& V) {
    const bool Nacional = EsEnvioNacional(V.Entrega.CodigoPais);
    // Cleared first, so an early return or an exception leaves it false.
    EnviadoOK_ = false;
    EnvioAnotado Nota(E_.Pendiente, V.IdAlbaranAux);
    // Each send may record the shipment again at MRW, so the resends are bounded.
    QString Informacion;
    // With three sends and 4000 ms between them, the pauses come to 8 seconds at most: after the
    // first and second answers, none after the third.
    for (int Envio = 1;; ++Envio) {
        const Registro Respuesta = Enviar(V, Nacional, Nota);
        const QString Mensaje = Respuesta.Texto("Mensaje");
        // the state says whether MRW recorded it; the message only informs
        const QString Estado = Respuesta.Texto("Estado").trimmed();
        // State "0" is a refusal even without a message. With no state, a message refuses unless
        // it is a known notice on a national send. State and message both empty is no refusal: the
        // number decides below.
        const bool Rechazo = Estado == QLatin1String("0") ||
                             (Estado.isEmpty() && !Mensaje.isEmpty() &&
                              !(Nacional && EsAvisoMRW(Mensaje)));
        if (Rechazo) {
            Nota.Resuelta();
            E_.Avisar(Mensaje.isEmpty()
                          ? QStringLiteral("MRW ha rechazado la expedición %1.").arg(V.IdAlbaranAux)
                          : Mensaje);
            return;
        }
        CodigoExpedicionDevuelto_ = Respuesta.Texto("NumeroEnvio");
        NumeroSolicitud_ = Respuesta.Texto("NumeroSolicitud");
        if (CodigoExpedicionDevuelto_.size() == 12) {
            // Kept for after the write-back, so a message box left open cannot delay it.
            if (!Mensaje.isEmpty() && !(Nacional && EsAvisoMRW(Mensaje))) Informacion = Mensaje;
            break;
        }
        // Even without a shipment number, the request number is noted, to have something to ask
        // MRW about.
        if (!NumeroSolicitud_.isEmpty()) Nota.Numero(QString(), NumeroSolicitud_);
        if (Envio == kEnviosMRW) {
            // MRW may have recorded it all the same: the claim stays, and the next try asks
            E_.Avisar(
                QStringLiteral("MRW no ha devuelto un número de envío válido para la Expedición "
                               "%1%2. Puede que MRW la haya grabado: compruébelo en MRW antes de "
                               "volver a grabarla.")
                    .arg(QString::number(V.IdAlbaranAux),
                         NumeroSolicitud_.isEmpty()
                             ? QString()
                             : QStringLiteral(" (solicitud %1)").arg(NumeroSolicitud_)));
            return;
        }
        E_.Esperar(kEsperaReenvioMs);
    }
    EnviadoOK_ = true;
    // Noted before the write-back: if that raises, the claim stays and carries the number.
    Nota.Numero(CodigoExpedicionDevuelto_, NumeroSolicitud_);

    ResultadoExpedicion R;
    R.Courier = Mensajeria::MRW;
    R.IdAlbaranAux = V.IdAlbaranAux;
    R.NumeroSolicitud = NumeroSolicitud_;
    R.NumeroEnvio = CodigoExpedicionDevuelto_;
    // A date that cannot be parsed becomes a null QDate instead of stopping the write-back.
    R.FechaEnvio = text::parseDate(V.Servicio.Fecha).value_or(QDate());
    Requerido(E_.EscribirResultado, "EscribirResultado")(R);
    Nota.Resuelta();
    if (!Informacion.isEmpty()) E_.Avisar(Informacion);

    ValoresEtiqueta Et;
    Et.NumeroEnvio = CodigoExpedicionDevuelto_;
    Et.FechaInicioEnvio = Et.FechaFinEnvio = V.Servicio.Fecha;
    Et.TipoEtiquetaEnvio = Nacional ? QStringLiteral("0") : QStringLiteral("2");
    // From here EnviadoOK_ follows the label: a failed label sets it to false although the
    // shipment is already written back.
    Etiqueta(V.Cuenta, Et, Nacional);
}

void EnvioMRW::Reimprimir(const CuentaMRW& Cuenta, const QString& NumeroEnvio, bool Nacional) {
    CodigoExpedicionDevuelto_ = NumeroEnvio;
    ValoresEtiqueta Et;
    Et.NumeroEnvio = NumeroEnvio;
    Et.TipoEtiquetaEnvio = Nacional ? QStringLiteral("0") : QStringLiteral("2");
    Etiqueta(Cuenta, Et, Nacional);
}

void EnvioMRW::Etiqueta(const CuentaMRW& Cuenta, const ValoresEtiqueta& Et, bool Nacional) {
    const Registro Cabecera = CabeceraMRW(Cuenta);
    const Registro Peticion = PeticionEtiqueta(Et);
    // Passes no note, as fetching a label records nothing. Here any message means failure, whereas
    // in Grabar the state comes first.
    const Registro Respuesta = Llamar(QStringLiteral("ETIQUETA"), [&](const MRWEnvioSoap& P) {
        return Nacional ? P.EtiquetaEnvio(Cabecera, Peticion)
                        : P.EtiquetaEnvioInternacional(Cabecera, Peticion);
    });
    const QString Mensaje = Respuesta.Texto("Mensaje");
    if (!Mensaje.isEmpty()) {
        EnviadoOK_ = false;
        E_.Avisar(Mensaje);
        return;
    }
    const QByteArray Bytes = Respuesta.Bytes("EtiquetaFile");
    // Stored before the PDF test, so UltimaEtiquetaMRW also shows an answer that was rejected;
    // after an MRW message the earlier bytes remain.
    BytesEtiqueta() = Bytes;
    if (!Bytes.startsWith("%PDF-")) {
        EnviadoOK_ = false;
        E_.AvisarError(QStringLiteral("MRW no ha devuelto la etiqueta en PDF del envío %1: no se "
                                      "ha guardado ni impreso.")
                           .arg(Et.NumeroEnvio));
        return;
    }
    EnviadoOK_ = true;

    const QString Ruta = Requerido(E_.EscribirFichero, "EscribirFichero")(
        ::NombreFicheroEtiqueta(Et.NumeroEnvio, QStringLiteral(".pdf")), Bytes);
    // The shipment is recorded and written back by now: a refused job is only reported.
    const auto& Imprimir = Requerido(E_.ImprimirPdf, "ImprimirPdf");
    try {
        Imprimir(Ruta);
    } catch (const std::exception& Error) {
        E_.AvisarError(QStringLiteral("No se ha podido imprimir la etiqueta %1: %2")
                           .arg(QDir::toNativeSeparators(Ruta), QString::fromUtf8(Error.what())));
    }
}

}  // namespace mrw
