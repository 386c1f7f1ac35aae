#include "shell/llamadamensajeria.h"

#include "platform/ui/quit.h"
#include "platform/db/error.h"
#include "shell/enviosencurso.h"
#include "shell/enviospendientes.h"
#include "shell/mensajes.h"

const QString kAvisoNoReimpresa =
    QStringLiteral("Revise los datos. NO se ha podido reimprimir la etiqueta");

bool GrabadaEnMensajeria(LlamadorMensajeria Llamador, Mensajeria mensajeria,
                         const QString& Trackling) {
    switch (mensajeria) {
    case Mensajeria::SEUR: return Trackling.size() == 14;
    case Mensajeria::MRW:
        return Llamador == LlamadorMensajeria::VentanaPrincipal ? Trackling.size() == 12
                                                                : !Trackling.isEmpty();
    case Mensajeria::CorreosExpress: return !Trackling.isEmpty();
    case Mensajeria::TIPSA: return false;
    }
    return false;
}

DecisionMensajeria DecidirLlamadaMensajeria(LlamadorMensajeria Llamador, Mensajeria mensajeria,
                                            const EstadoEtiqueta& Estado) {
    if (mensajeria == Mensajeria::TIPSA) return DecisionMensajeria::GrabarEnvio;
    if (!GrabadaEnMensajeria(Llamador, mensajeria, Estado.Trackling))
        return DecisionMensajeria::GrabarEnvio;
    if (Estado.EnvioWsModificado == 1) return DecisionMensajeria::Dialogo;
    if (mensajeria != Mensajeria::SEUR) return DecisionMensajeria::ReImprimirEtiqueta;
    // SEUR reprints only through the dialog; the one-shot mode then does nothing
    return Llamador == LlamadorMensajeria::VentanaPrincipal ? DecisionMensajeria::Ninguna
                                                            : DecisionMensajeria::AvisoNoReimpresa;
}

LlamadaEtiqueta LlamadaTrasDialogo(Mensajeria mensajeria, int Opcion) {
    switch (Opcion) {
    case 0: return LlamadaEtiqueta::GrabarEnvio;
    case 1:
        return mensajeria == Mensajeria::SEUR ? LlamadaEtiqueta::GrabarEnvioReimp
                                              : LlamadaEtiqueta::ReImprimirEtiqueta;
    default: return LlamadaEtiqueta::Ninguna;
    }
}

QString PalabraMensajeria(Mensajeria mensajeria) {
    switch (mensajeria) {
    case Mensajeria::CorreosExpress: return QStringLiteral("CORREOS EXPRESS");
    case Mensajeria::MRW: return QStringLiteral("MRW");
    case Mensajeria::SEUR: return QStringLiteral("SEUR");
    case Mensajeria::TIPSA: return QStringLiteral("TIPSA");
    }
    return {};
}

QString TextoAyudaYaGrabada(Mensajeria mensajeria, int Id) {
    return QStringLiteral("La Expedición ") + QString::number(Id) +
           QStringLiteral(" ha sido Modificada y YA estaba GRABADA en el Sistema de ") +
           PalabraMensajeria(mensajeria);
}

QString TextoAyudaEnvioPendiente(Mensajeria mensajeria, int Id, const QDateTime& Cuando) {
    return QStringLiteral("La Expedición %1 se envió al Sistema de %2 el %3 a las %4 y no se "
                          "llegó a anotar su respuesta: puede que YA esté GRABADA. Compruébelo "
                          "en %2 antes de volver a grabarla.")
        .arg(QString::number(Id), PalabraMensajeria(mensajeria),
             Cuando.toString(QStringLiteral("dd/MM/yyyy")),
             Cuando.toString(QStringLiteral("HH:mm:ss")));
}

QString AvisoEnvioPendienteSinNumero(Mensajeria mensajeria, int Id) {
    return QStringLiteral("No consta el número de envío de la Expedición %1 en %2: no se puede "
                          "imprimir su etiqueta. Búsquela en %2 o vuelva a grabarla.")
        .arg(QString::number(Id), PalabraMensajeria(mensajeria));
}

QString TextoAyudaReserva(const ReservaEnvio& Reserva, int Id) {
    const QString Base =
        QStringLiteral("La Expedición %1 se envió al Sistema de %2 el %3 a las %4 y no se "
                       "llegó a anotar su respuesta")
            .arg(QString::number(Id), Reserva.Mensajeria,
                 Reserva.Inicio.toString(QStringLiteral("dd/MM/yyyy")),
                 Reserva.Inicio.toString(QStringLiteral("HH:mm:ss")));
    if (!Reserva.NumeroEnvio.isEmpty())
        return Base + QStringLiteral(", pero %1 la GRABÓ con el número de envío %2. \"SOLO "
                                     "IMPRIMIR ETIQUETA\" anota ese número en la expedición sin "
                                     "volver a enviarla.")
                          .arg(Reserva.Mensajeria, Reserva.NumeroEnvio);
    const QString Solicitud =
        Reserva.NumeroSolicitud.isEmpty()
            ? QString()
            : QStringLiteral(" (solicitud %1)").arg(Reserva.NumeroSolicitud);
    return Base + QStringLiteral("%1: puede que YA esté GRABADA. Compruébelo en %2 antes de "
                                 "volver a grabarla.")
                      .arg(Solicitud, Reserva.Mensajeria);
}

QString AvisoNumeroAnotado(const ReservaEnvio& Reserva, int Id) {
    return QStringLiteral("Se ha anotado en la Expedición %1 el número de envío %2 de %3, sin "
                          "volver a enviarla. Vuelva a pedir su etiqueta para imprimirla.")
        .arg(QString::number(Id), Reserva.NumeroEnvio, Reserva.Mensajeria);
}

ComprobacionEnvio ComprobarEnvioPendiente(Mensajeria m, int IdExpedicion, int IdMostrado,
                                          const std::function<int(const QString&)>& Preguntar,
                                          const std::function<void(const QString&)>& Avisar) {
    if (IdExpedicion <= 0) return ComprobacionEnvio::Grabar;
    std::optional<ReservaEnvio> reserva;
    try {
        reserva = LeerReservaEnvio(IdExpedicion);
    } catch (const db::Error&) {
        // no claims to read (no database, or one without the table): the note decides
    }
    if (reserva && reserva->EnCurso) {
        Avisar(TextoEnvioEnCurso(*reserva));
        return ComprobacionEnvio::Ninguna;
    }
    if (reserva) {
        const int opcion = Preguntar(TextoAyudaReserva(*reserva, IdMostrado));
        if (opcion == 0) {
            PermitirRetomarReserva(IdExpedicion);
            return ComprobacionEnvio::Grabar;
        }
        if (opcion != 1) return ComprobacionEnvio::Ninguna;
        if (reserva->NumeroEnvio.isEmpty()) {
            Avisar(AvisoEnvioPendienteSinNumero(m, IdMostrado));
            return ComprobacionEnvio::Ninguna;
        }
        AnotarNumeroDeReserva(*reserva);
        QuitarEnvioPendiente(m, IdExpedicion);
        Avisar(AvisoNumeroAnotado(*reserva, IdMostrado));
        return ComprobacionEnvio::NumeroAnotado;
    }
    // a send cut short where the database took no claim: the courier may have recorded it
    if (const std::optional<QDateTime> enviado = LeerEnvioPendiente(m, IdExpedicion)) {
        const int opcion = Preguntar(TextoAyudaEnvioPendiente(m, IdMostrado, *enviado));
        if (opcion == 1) Avisar(AvisoEnvioPendienteSinNumero(m, IdMostrado));
        if (opcion != 0) return ComprobacionEnvio::Ninguna;
    }
    return ComprobacionEnvio::Grabar;
}

LlamadaEtiqueta LlamarMensajeria(const PeticionMensajeria& Peticion, const EstadoEtiqueta& Estado,
                                 const ServiciosMensajeria& Servicios) {
    const Mensajeria m = Peticion.mensajeria;
    const DecisionMensajeria decision = DecidirLlamadaMensajeria(Peticion.Llamador, m, Estado);
    if (decision == DecisionMensajeria::Ninguna) return LlamadaEtiqueta::Ninguna;
    if (decision == DecisionMensajeria::AvisoNoReimpresa) {
        if (Servicios.Avisar)
            Servicios.Avisar(kAvisoNoReimpresa);
        else
            Aviso(kAvisoNoReimpresa);
        return LlamadaEtiqueta::Ninguna;
    }
    // a caller that brings its own window maker has a window unless it says otherwise
    const bool hayVentana = Servicios.HayVentana    ? Servicios.HayVentana(m)
                            : Servicios.CrearVentana ? true
                                                     : HayVentanaMensajeria(m);
    if (!hayVentana) return LlamadaEtiqueta::Ninguna;

    LlamadaEtiqueta llamada = decision == DecisionMensajeria::GrabarEnvio
                                  ? LlamadaEtiqueta::GrabarEnvio
                                  : LlamadaEtiqueta::ReImprimirEtiqueta;
    const auto preguntar = [&](const QString& texto) {
        return Servicios.PreguntarYaGrabada ? Servicios.PreguntarYaGrabada(m, texto)
                                            : PreguntarYaGrabadaMensajeria(m, texto);
    };
    if (decision == DecisionMensajeria::Dialogo) {
        llamada = LlamadaTrasDialogo(m, preguntar(TextoAyudaYaGrabada(m, Peticion.IdMostrado)));
        if (llamada == LlamadaEtiqueta::Ninguna) return llamada;
    }
    // every recording call first meets the claim or note a send cut short may have left, also a
    // recorded shipment recorded again
    if (llamada == LlamadaEtiqueta::GrabarEnvio && Estado.IdExpedicion > 0) {
        const ComprobacionEnvio comprobacion = ComprobarEnvioPendiente(
            m, Estado.IdExpedicion, Peticion.IdMostrado, preguntar, [&](const QString& aviso) {
                if (Servicios.Avisar)
                    Servicios.Avisar(aviso);
                else
                    Aviso(aviso);
            });
        // a number written back is all: the next call finds the shipment recorded
        if (comprobacion != ComprobacionEnvio::Grabar) return LlamadaEtiqueta::Ninguna;
    }

    // freed with this scope, also when the call throws
    std::unique_ptr<VentanaEtiquetaMensajeria> ventana =
        Servicios.CrearVentana ? Servicios.CrearVentana(m) : CrearVentanaMensajeria(m);
    if (!ventana) return LlamadaEtiqueta::Ninguna;
    ventana->Preparar();
    switch (llamada) {
    case LlamadaEtiqueta::GrabarEnvio:
        ventana->GrabarEnvio(Peticion.IdDocumento, Peticion.CerrarAplicacion, Peticion.TipoEnvio);
        break;
    case LlamadaEtiqueta::ReImprimirEtiqueta:
        ventana->ReImprimirEtiqueta(Peticion.IdDocumento, Peticion.CerrarAplicacion,
                                    Peticion.TipoEnvio);
        break;
    case LlamadaEtiqueta::GrabarEnvioReimp:
        ventana->GrabarEnvio(Peticion.IdDocumento, Peticion.CerrarAplicacion,
                             QStringLiteral("REIMP"));
        break;
    case LlamadaEtiqueta::Ninguna: break;
    }
    return llamada;
}

void FinalizarLlamadaMensajeria(bool CerrarAplicacion) {
    if (CerrarAplicacion) ui::quitApplication();
}
