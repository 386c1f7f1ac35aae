/*
 * Sends one shipment to SEUR's label service, prints the label that comes back and writes the
 * answer to the shipment. Grabar writes the payload file and runs the checks, then hands over to
 * EnviarEnvioSEUR, which makes the blocking call and goes on to printing and write-back only for
 * an accepted answer. The steps share Fecha_, XMLEnvio_IN5_ and Respuesta_, so one object carries
 * one send at a time. A pending note is placed before the call and resolved once the outcome is
 * settled.
 */
#include "couriers/seur/envioseur.h"

#include "couriers/comunmensajeria.h"
#include "couriers/impresionraw.h"
#include "couriers/piezarequerida.h"
#include "platform/text/windows1252.h"
#include "platform/ui/esperaenhilo.h"

#include <stdexcept>

namespace seur {
namespace {

constexpr PiezaRequerida Requerido("seur: entorno sin ");

// SEUR's own reason under the program's message, so that a wrong password and refused data
// read apart; an "OK" is no reason.
QString ConMotivoSEUR(const QString& Mensaje, const QString& Motivo) {
    const QString M = Motivo.trimmed();
    // The reason is trimmed first, so blanks or " ok " leave the message alone, while "Clave" adds
    // a second line, "SEUR: Clave".
    if (M.isEmpty() || M.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0) return Mensaje;
    return Mensaje + QStringLiteral("\nSEUR: ") + M;
}

}  // namespace

const QString kErrorEnvioSEUR = QStringLiteral(
    "Se ha producido un ERROR en el envío de datos para la impresión de la etiqueta");
const QString kEnvioSEURCorrecto = QStringLiteral("Envío a SEUR realizado correctamente.");
const QString kSinImpresoraSEUR =
    QStringLiteral("No tiene seleccionada una impresora para etiquetas SEUR.");
const QString kEtiquetaImpresa = QStringLiteral("Etiqueta impresa correctamente.");
const QString kInternacionalSEUR =
    QStringLiteral("NO esta la integración con INTERNACIONAL. Consulte con Vandrel");

EntornoEnvioSEUR EntornoBasicoSEUR() {
    EntornoEnvioSEUR E;
    E.ImprimirRaw = [](const QString& Impresora, const QString& Texto, QString* Motivo) {
        return ImprimirFicheroRAW(Impresora, Texto, Motivo);
    };
    E.Hoy = [] { return QDate::currentDate(); };
    E.Avisar = AvisoMensajeria;
    E.AvisarError = ErrorMensajeria;
    E.EnSegundoPlano = [](const std::function<void()>& Trabajo) { ui::EsperarEnHilo(Trabajo); };
    return E;
}

bool TrazaCabeEnFila(const QString& Traza) {
    // The limit itself still fits: 32000 characters pass, 32001 do not. size() counts UTF-16
    // units.
    return Traza.size() <= kLongitudTrazaEtiqueta && text::toWindows1252(Traza).has_value();
}

QByteArray FicheroTraza(const QString& Traza) {
    QString T = Traza;
    // CR LF goes first, or its CR would become a line break of its own and double the lines.
    // "A\r\nB\rC\n" ends as the three lines A, B and C.
    T.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList Lineas = T.split(u'\n');
    // The last line break leaves one empty piece, which is no line. Only that one goes, so a blank
    // line before it is kept, and an empty label gives an empty file.
    if (!Lineas.isEmpty() && Lineas.back().isEmpty()) Lineas.removeLast();
    QByteArray Bytes;
    for (const QString& Linea : Lineas) {
        // Converted one by one, so a character that does not fit costs only itself and not the
        // whole line.
        for (const QChar C : Linea) {
            const auto B = text::toWindows1252(QString(C));
            Bytes += B ? *B : QByteArray("?");
        }
        Bytes += "\r\n";
    }
    return Bytes;
}

EnvioSEUR::EnvioSEUR(InstalacionSEUR Instalacion, QString Impresora, EntornoEnvioSEUR Entorno)
    : Instalacion_(std::move(Instalacion)),
      Impresora_(std::move(Impresora)),
      E_(std::move(Entorno)) {}

void EnvioSEUR::Grabar(const ValoresEnvioSEUR& V) {
    // Cleared first, so that a refusal or an exception further on cannot leave the success of an
    // earlier send. Respuesta_ is not cleared here and keeps the earlier answer until a new one
    // arrives.
    EnvioOK_ = false;
    // The payload file is kept also for a send that the checks then refuse.
    const PayloadSEUR P = GenerarXMLBultos(V);
    const auto& Escribir =
        E_.EscribirCopia ? E_.EscribirCopia : Requerido(E_.EscribirFichero, "EscribirFichero");
    Escribir(kFicheroBultos, P.Fichero);
    XMLEnvio_IN5_ = P.Texto;
    // Taken before the call, so a send that passes midnight keeps the day it began.
    // ActualizarExpedicionEnviada reads it back with this same format.
    Fecha_ = Requerido(E_.Hoy, "Hoy")().toString(QStringLiteral("dd/MM/yyyy"));
    const QString Rechazo = ComprobarValoresSEUR(V);
    if (!Rechazo.isEmpty()) {
        E_.Avisar(Rechazo);
        return;
    }
    EnviarEnvioSEUR(V);
}

void EnvioSEUR::EnviarEnvioSEUR(const ValoresEnvioSEUR& V) {
    if (!EsEnvioNacionalSEUR(V.pais_consignatario)) {
        E_.Avisar(kInternacionalSEUR);
        return;
    }
    // This check, the request and the copies come before Nota.Anotar, so an exception in them
    // leaves no pending note for a send that never started.
    ComprobarServicioEtiquetas(Instalacion_);
    const PeticionEtiquetaSEUR Peticion = PeticionEtiqueta(V, XMLEnvio_IN5_);
    const soap::Copias Copias = Requerido(E_.Copias, "Copias")();
    const QString Origen = QStringLiteral("al envío %1").arg(V.referencia_expedicion);
    EnvioAnotado Nota(E_.Pendiente, V.IdAlbaranVenta_Aux);
    Nota.Anotar();
    try {
        // The job captures locals by reference and the code below reads Respuesta_, so
        // EnSegundoPlano must return only when the job has ended, and must let its ErrorSoap out
        // for the catch below.
        Requerido(E_.EnSegundoPlano, "EnSegundoPlano")([&] {
            Respuesta_ =
                ImpresionIntegracionConECBWS(Instalacion_, Peticion, &Copias, E_.Cliente, Origen);
        });
    } catch (const soap::ErrorSoap& Error) {
        // a connection that never opened sent nothing: no claim stays behind
        if (Error.SinConexion) Nota.Resuelta();
        throw std::runtime_error(QStringLiteral("No se ha podido grabar el envío %1 en SEUR: %2")
                                     .arg(V.referencia_expedicion, Error.Mensaje())
                                     .toStdString());
    }
    // Comes before the label file, since that write can raise after SEUR has already answered.
    Nota.Respondida();
    Requerido(E_.EscribirFichero, "EscribirFichero")(kFicheroEtiquetas,
                                                     FicheroTraza(Respuesta_.Traza));
    // Both are needed: a shipment number and exactly "OK", in capitals. "OK" with an empty ECB
    // counts as not sent.
    EnvioOK_ = !Respuesta_.ECB.isEmpty() && Respuesta_.Mensaje == QLatin1String("OK");
    // A label "ERROR" is a refusal too, whatever the message says.
    if (!EnvioOK_ || Respuesta_.Traza == QLatin1String("ERROR")) {
        EnvioOK_ = false;
        // "OK" without its number may still be recorded at SEUR: the claim stays, and asks
        if (Respuesta_.Mensaje != QLatin1String("OK") || Respuesta_.Traza == QLatin1String("ERROR"))
            Nota.Resuelta();
        E_.Avisar(ConMotivoSEUR(kErrorEnvioSEUR, Respuesta_.Mensaje));
        return;
    }
    // The numbers go into the note before printing and write-back. If the write-back raises,
    // Resuelta is not reached and the note still has them. value(0) gives an empty text when a
    // list is empty.
    Nota.Numero(Respuesta_.ECB.value(0), Respuesta_.RefExped.value(0));
    // SEUR has recorded it: the label's fate does not stop the write-back.
    ImprimirEtiquetaTraza(Respuesta_.Traza);
    ActualizarExpedicionEnviada(V);
    Nota.Resuelta();
    E_.Avisar(kEnvioSEURCorrecto);
}

bool EnvioSEUR::ImprimirEtiquetaTraza(const QString& Texto) {
    if (Impresora_.isEmpty()) {
        E_.Avisar(kSinImpresoraSEUR);
        return false;
    }
    QString Motivo;
    if (!Requerido(E_.ImprimirRaw, "ImprimirRaw")(Impresora_, Texto, &Motivo)) {
        E_.AvisarError(QStringLiteral("No se ha podido imprimir la etiqueta en la impresora "
                                      "\"%1\": %2\nPuede imprimirla de nuevo con \"SOLO IMPRIMIR "
                                      "ETIQUETA\".")
                           .arg(Impresora_, Motivo));
        return false;
    }
    E_.Avisar(kEtiquetaImpresa);
    return true;
}

// Needs Fecha_ from Grabar and an accepted Respuesta_.
void EnvioSEUR::ActualizarExpedicionEnviada(const ValoresEnvioSEUR& V) {
    ResultadoExpedicion R;
    R.Courier = Mensajeria::SEUR;
    R.IdAlbaranAux = V.IdAlbaranVenta_Aux;
    R.NumeroSolicitud = Respuesta_.RefExped.value(0);
    R.NumeroEnvio = Respuesta_.ECB.value(0);
    R.FechaEnvio = QDate::fromString(Fecha_, QStringLiteral("dd/MM/yyyy"));
    const bool Cabe = TrazaCabeEnFila(Respuesta_.Traza);
    // A label that does not fit is left out whole and not cut, as part of a label could not be
    // printed again. The numbers and the date are written all the same, and the warning follows
    // the write.
    if (Cabe) R.Traza = Respuesta_.Traza;
    Requerido(E_.EscribirResultado, "EscribirResultado")(R);
    if (!Cabe)
        E_.AvisarError(QStringLiteral("La etiqueta del envío %1 no se ha podido guardar: no se "
                                      "podrá reimprimir con \"SOLO IMPRIMIR ETIQUETA\".")
                           .arg(V.referencia_expedicion));
}

}  // namespace seur
