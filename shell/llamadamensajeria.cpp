#include "shell/llamadamensajeria.h"

#include "platform/ui/quit.h"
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
    } else if (decision == DecisionMensajeria::GrabarEnvio && Estado.IdExpedicion > 0) {
        // a send cut short: the courier may have recorded it
        if (const std::optional<QDateTime> enviado = LeerEnvioPendiente(m, Estado.IdExpedicion)) {
            const int opcion =
                preguntar(TextoAyudaEnvioPendiente(m, Peticion.IdMostrado, *enviado));
            if (opcion == 1) {
                const QString aviso = AvisoEnvioPendienteSinNumero(m, Peticion.IdMostrado);
                if (Servicios.Avisar)
                    Servicios.Avisar(aviso);
                else
                    Aviso(aviso);
            }
            if (opcion != 0) return LlamadaEtiqueta::Ninguna;
        }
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
