#include "shell/despachomodos.h"

bool EstaGrabadaEnMensajeria(Mensajeria mensajeria, const QString& Trackling) {
    switch (mensajeria) {
    case Mensajeria::CorreosExpress: return !Trackling.isEmpty();
    case Mensajeria::MRW: return Trackling.size() == 12;
    case Mensajeria::SEUR: return Trackling.size() == 14;
    }
    return false;
}

bool NecesitaDialogoYaGrabada(Mensajeria mensajeria, const EstadoEtiqueta& estado) {
    return EstaGrabadaEnMensajeria(mensajeria, estado.Trackling) && estado.EnvioWsModificado == 1;
}

LlamadaEtiqueta LlamadaSinDialogo(Mensajeria mensajeria, const EstadoEtiqueta& estado) {
    if (!EstaGrabadaEnMensajeria(mensajeria, estado.Trackling)) return LlamadaEtiqueta::GrabarEnvio;
    // recorded and unchanged: Correos Express and MRW print the label again; SEUR does nothing
    return mensajeria == Mensajeria::SEUR ? LlamadaEtiqueta::Ninguna
                                          : LlamadaEtiqueta::ReImprimirEtiqueta;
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

QString TextoAyudaYaGrabada(Mensajeria mensajeria, int IdDocumento) {
    QString sistema;
    switch (mensajeria) {
    case Mensajeria::CorreosExpress: sistema = QStringLiteral("CORREOS EXPRESS"); break;
    case Mensajeria::MRW: sistema = QStringLiteral("MRW"); break;
    case Mensajeria::SEUR: sistema = QStringLiteral("SEUR"); break;
    }
    return QStringLiteral("La Expedición ") + QString::number(IdDocumento) +
           QStringLiteral(" ha sido Modificada y YA estaba GRABADA en el Sistema de ") + sistema;
}

void EjecutarModoEtiqueta(const DespachoModos& despacho, Mensajeria mensajeria, int IdDocumento) {
    if (!despacho.LeerEstadoEtiqueta) return;
    const EstadoEtiqueta estado = despacho.LeerEstadoEtiqueta(mensajeria, IdDocumento);
    LlamadaEtiqueta llamada;
    if (NecesitaDialogoYaGrabada(mensajeria, estado)) {
        if (!despacho.PreguntarYaGrabada) return;
        const int opcion =
            despacho.PreguntarYaGrabada(mensajeria, TextoAyudaYaGrabada(mensajeria, IdDocumento));
        llamada = LlamadaTrasDialogo(mensajeria, opcion);
    } else {
        llamada = LlamadaSinDialogo(mensajeria, estado);
    }
    if (llamada == LlamadaEtiqueta::Ninguna || !despacho.CrearVentanaEtiqueta) return;

    // the window goes with this scope, also when the call throws
    std::unique_ptr<VentanaEtiquetaMensajeria> ventana = despacho.CrearVentanaEtiqueta(mensajeria);
    if (!ventana) return;
    ventana->Preparar();
    switch (llamada) {
    case LlamadaEtiqueta::GrabarEnvio:
        ventana->GrabarEnvio(IdDocumento, true, QStringLiteral("AV"));
        break;
    case LlamadaEtiqueta::ReImprimirEtiqueta:
        ventana->ReImprimirEtiqueta(IdDocumento, true, QStringLiteral("AV"));
        break;
    case LlamadaEtiqueta::GrabarEnvioReimp:
        ventana->GrabarEnvio(IdDocumento, true, QStringLiteral("REIMP"));
        break;
    case LlamadaEtiqueta::Ninguna: break;
    }
}

namespace {

template <typename Llamada>
void ConVentanaTIPSA(const DespachoModos& despacho, Llamada llamada) {
    if (!despacho.CrearVentanaTIPSA) return;
    std::unique_ptr<VentanaTIPSA> ventana = despacho.CrearVentanaTIPSA();
    if (!ventana) return;
    ventana->Mostrar();
    llamada(*ventana);
}

}  // namespace

void EnviarAlbaranTIPSA(const DespachoModos& despacho, int IdAlbaran) {
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.GrabarEnvio(IdAlbaran, true, "AV"); });
}

void EnviarRMATIPSA(const DespachoModos& despacho, int IdRMA) {
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.GrabarEnvio(IdRMA, true, "RMA"); });
}

void EtiquetaTIPSA(const DespachoModos& despacho, const QString& CodAlbaran) {
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.ImprimirEtiqueta(CodAlbaran, true); });
}

void BorrarEnvioTIPSA(const DespachoModos& despacho, const QString& CodAlbaran) {
    ConVentanaTIPSA(despacho, [&](VentanaTIPSA& v) { v.BorrarEnvio(CodAlbaran, true); });
}
