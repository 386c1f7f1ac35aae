/*
 * Sends a recording or label request to the Correos Express service, checks the answer, and saves
 * and prints the labels it carries. Grabar and Reimprimir both go through Llamar, which posts the
 * JSON and returns only a readable object, and both end in GuardarEImprimir. Recording has a
 * strict order: the shipment is noted as pending before the post, its number is written back as
 * soon as it is known, and only then are labels handled. Files, printing, messages and the
 * background wait come from the environment's callbacks.
 */
#include "couriers/correosexpress/enviocorreosexpress.h"

#include "couriers/comunmensajeria.h"
#include "couriers/piezarequerida.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/ui/esperaenhilo.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

#include <stdexcept>

namespace cex {
namespace {

using Json = nlohmann::ordered_json;

const QByteArray kAceptar = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

constexpr PiezaRequerida Requerido("cex: entorno sin ");

// The service's address as messages show it: never a user or password it may hold.
QString DireccionMostrada(const QString& Direccion) {
    const QUrl Url(Direccion);
    return Url.isValid() ? Url.toString(QUrl::RemoveUserInfo)
                         : QStringLiteral("de Correos Express");
}

// A member's value as text: services send some numbers as numbers, others as text.
QString TextoValor(const Json& Valor) {
    // Text comes without its JSON quotes and other values in their JSON form, so a return code
    // sent as 0 or as "0" reads the same, which the comparison in Grabar relies on.
    if (Valor.is_string()) return QString::fromStdString(Valor.get<std::string>());
    if (Valor.is_null()) return {};
    return QString::fromStdString(Valor.dump());
}

// The pointer looks into Objeto and is valid only while that value lives. A missing member gives
// nullptr; a member present with null gives a pointer to a null value.
const Json* Miembro(const Json& Objeto, const char* Nombre) {
    const auto It = Objeto.find(Nombre);
    return It == Objeto.end() ? nullptr : &*It;
}

// By name when the answer has it, else by position.
const Json* MiembroOPosicion(const Json& Objeto, const char* Nombre, size_t Posicion) {
    // Positions count from 0 and mean something because ordered_json keeps members in the order
    // the answer sent them.
    if (const Json* V = Miembro(Objeto, Nombre)) return V;
    if (Objeto.size() <= Posicion) return nullptr;
    auto It = Objeto.begin();
    std::advance(It, static_cast<std::ptrdiff_t>(Posicion));
    return &*It;
}

// The service's own text in an answer: its message member by name (`desErr` in the label
// answer, `mensajeRetorno` in the recording one) or else the second member. Empty when it has
// none.
QString TextoServicio(const Json& J) {
    if (!J.is_object()) return {};
    // A desErr that is missing, blank or not text falls through to the recording answer's member.
    // Only text is accepted there too, so a number in second place is not shown as a message.
    const Json* Mensaje = Miembro(J, "desErr");
    if (!Mensaje || !Mensaje->is_string() || TextoValor(*Mensaje).trimmed().isEmpty())
        Mensaje = MiembroOPosicion(J, "mensajeRetorno", 1);
    return Mensaje && Mensaje->is_string() ? TextoValor(*Mensaje).trimmed() : QString();
}

// Far deeper than any answer of the service; the SOAP reader stops at the same depth.
constexpr int kProfundidadMaxima = 256;

// `Texto` as JSON, discarded when it is not. A value nested deeper than kProfundidadMaxima is
// left out and sets `Honda`: the parser itself keeps no recursion, but formatting would.
Json LeerJson(const QString& Texto, bool& Honda) {
    Honda = false;
    // The final false turns exceptions off, so malformed text comes back as a discarded value. The
    // root is at depth 0: 256 nested levels are kept and a value opening the 257th is dropped. The
    // rest can still parse, so the caller has to look at Honda as well.
    return Json::parse(
        Texto.toStdString(),
        [&Honda](int Profundidad, Json::parse_event_t Evento, Json&) {
            if ((Evento == Json::parse_event_t::object_start ||
                 Evento == Json::parse_event_t::array_start) &&
                Profundidad >= kProfundidadMaxima) {
                Honda = true;
                return false;
            }
            return true;
        },
        false);
}

// The values of a recording answer's `etiqueta`: the value of every member of each of its
// objects (or of the one object it may be), in order. A member without a value (null or empty
// text) is left out; the others are labels or the service's notices.
QList<Json> ValoresEtiqueta(const Json* Etiquetas) {
    auto SinValor = [](const Json& V) {
        return V.is_null() || (V.is_string() && TextoValor(V).trimmed().isEmpty());
    };
    QList<Json> Valores;
    if (!Etiquetas || SinValor(*Etiquetas)) return Valores;
    // A lone object or text is wrapped in an array, so one loop serves every form.
    const Json Lista = Etiquetas->is_array() ? *Etiquetas : Json::array({*Etiquetas});
    for (const Json& Objeto : Lista) {
        // An element that is not an object counts as a value itself: [{"a":"X","b":""},"Y"] gives
        // X and Y.
        if (!Objeto.is_object()) {
            if (!SinValor(Objeto)) Valores << Objeto;
            continue;
        }
        for (const auto& [Nombre, Valor] : Objeto.items())
            if (!SinValor(Valor)) Valores << Valor;
    }
    return Valores;
}

}  // namespace

ErrorCorreosExpress::ErrorCorreosExpress(const QString& Mensaje)
    : std::runtime_error(Mensaje.toStdString()) {}

// Both addresses are trimmed, so a key holding only spaces reads as empty and Llamar stops before
// sending.
InstalacionCorreosExpress LeerInstalacionCorreosExpress() {
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    InstalacionCorreosExpress I;
    I.DireccionGrabacion =
        Ini.readString(QStringLiteral("CorreosExpress"), QStringLiteral("DireccionGrabacion"))
            .trimmed();
    I.DireccionEtiqueta =
        Ini.readString(QStringLiteral("CorreosExpress"), QStringLiteral("DireccionEtiqueta"))
            .trimmed();
    return I;
}

// Sets the date, the two kinds of message and the background wait. The callbacks for the folder
// check, files, printing and the written result are not set here, and a recording needs them too.
EntornoEnvioCorreosExpress EntornoBasicoCorreosExpress() {
    EntornoEnvioCorreosExpress E;
    E.Hoy = [] { return QDate::currentDate(); };
    E.Avisar = AvisoMensajeria;
    E.AvisarError = ErrorMensajeria;
    E.EnSegundoPlano = [](const std::function<void()>& Trabajo) { ui::EsperarEnHilo(Trabajo); };
    return E;
}

QString TextoRespuesta(const http::Response& Respuesta) {
    const QByteArray Tipo = Respuesta.contentType.toLower();
    // The header is lowercased for this search, and 8 is the length of "charset=". From
    // application/json; charset="ISO-8859-1" the steps below leave iso-8859-1. A name the decoder
    // does not know falls through to the UTF-8 attempt.
    const qsizetype Pos = Tipo.indexOf("charset=");
    if (Pos >= 0) {
        QByteArray Juego = Tipo.mid(Pos + 8);
        const qsizetype Fin = Juego.indexOf(';');
        if (Fin >= 0) Juego.truncate(Fin);
        Juego = Juego.trimmed();
        if (Juego.size() >= 2 && Juego.startsWith('"') && Juego.endsWith('"'))
            Juego = Juego.mid(1, Juego.size() - 2);
        QStringDecoder Decodificador(Juego.constData());
        if (Decodificador.isValid()) return Decodificador(Respuesta.body);
    }
    QStringDecoder Utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is converted to QString, so this has to be a QString,
    // made before hasError is asked.
    const QString Texto = Utf8(Respuesta.body);
    if (!Utf8.hasError()) return Texto;
    // Latin-1 maps every byte to a character, so this last attempt cannot fail.
    return QString::fromLatin1(Respuesta.body);
}

QByteArray PdfDeLineasBase64(const QByteArray& Lineas) {
    QByteArray Pdf;
    // Each line is decoded on its own because it may end with its own padding, and because the
    // strict option would reject a line break inside the text. Trimming also removes the "\r" of
    // Windows line ends.
    for (QByteArray Linea : Lineas.split('\n')) {
        Linea = Linea.trimmed();
        if (Linea.isEmpty()) continue;
        const auto Parte =
            QByteArray::fromBase64Encoding(Linea, QByteArray::AbortOnBase64DecodingErrors);
        // One bad line discards the whole label, so a PDF with a hole in it is not returned.
        if (!Parte) return {};
        Pdf += *Parte;
    }
    // Text can be valid Base64 by chance; the PDF signature tells a label from such text. Empty
    // input also ends here as an empty result.
    return Pdf.startsWith("%PDF-") ? Pdf : QByteArray();
}

QByteArray PdfDeEtiquetaGrabacion(const QByteArray& Etiqueta, QByteArray* Intermedio) {
    // A recording label is wrapped twice: the outer Base64 gives lines of text, and those lines
    // are Base64 of the PDF.
    const auto Lineas =
        QByteArray::fromBase64Encoding(Etiqueta.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!Lineas) return {};
    // Handed over before the inner lines are decoded, so it may be filled even when the result is
    // empty.
    if (Intermedio) *Intermedio = *Lineas;
    return PdfDeLineasBase64(*Lineas);
}

EnvioCorreosExpress::EnvioCorreosExpress(InstalacionCorreosExpress Instalacion,
                                         EntornoEnvioCorreosExpress Entorno)
    : Instalacion_(std::move(Instalacion)), E_(std::move(Entorno)) {}

// Returns only a complete JSON object from a 2xx answer; anything else ends in an exception.
// Contexto opens the message of failures from the post onwards. Nota is passed only by Grabar,
// since a reprint creates no shipment that could be left in doubt.
Json EnvioCorreosExpress::Llamar(const QString& Direccion, const char* Clave, const Json& Peticion,
                                 const CuentaCEX& Cuenta, const QString& Contexto,
                                 EnvioAnotado* Nota) {
    // No built-in service: a missing address stops here, before anything leaves.
    if (Direccion.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Falta la dirección del servicio de Correos Express: clave %1 de la "
                           "sección [CorreosExpress] de Ruvalo.ini.")
                .arg(QString::fromLatin1(Clave))
                .toStdString());
    // Checked before the post, so a folder problem shows up while nothing has been recorded yet.
    Requerido(E_.ComprobarCarpeta, "ComprobarCarpeta")();

    const QByteArray Cuerpo = QByteArray::fromStdString(Peticion.dump());
    const QByteArray Credencial = (Cuenta.Usuario + u':' + Cuenta.Password).toUtf8().toBase64();
    const http::Headers Cabeceras{{"Content-Type", "application/json"},
                                  {"Accept", kAceptar},
                                  {"Authorization", "Basic " + Credencial}};
    auto Fallo = [&](const QString& Detalle) { return ErrorCorreosExpress(Contexto + Detalle); };
    http::Response Respuesta;
    // Noted before the post: if the program stops or the connection drops halfway, a trace remains
    // of a shipment the service may have recorded.
    if (Nota) Nota->Anotar();
    try {
        // The work uses this function's locals by reference, so EnSegundoPlano must not return
        // until it has finished.
        Requerido(E_.EnSegundoPlano, "EnSegundoPlano")(
            [&] { Respuesta = E_.Cliente.post(Direccion, Cuerpo, Cabeceras); });
    } catch (const http::Error& Error) {
        // a connection that never opened sent nothing: no claim stays behind
        if (Nota && http::nothingSent(Error)) Nota->Resuelta();
        throw Fallo(Error.message());
    }
    // From here an answer exists, whatever it says; Grabar decides later whether the note is
    // resolved.
    if (Nota) Nota->Respondida();

    // The answer goes into MemoJSON_ ahead of the checks, so it can still be shown when one of
    // them throws.
    const QString Texto = TextoRespuesta(Respuesta);
    bool Honda = false;
    const Json J = LeerJson(Texto, Honda);
    // only a checked answer is formatted
    MemoJSON_ = J.is_discarded() || Honda
                    ? Texto
                    : QString::fromStdString(J.dump(2, ' ', false, Json::error_handler_t::replace));
    // a redirection is an error too: it is never followed with the account's password
    if (Respuesta.status < 200 || Respuesta.status >= 300) {
        // An answer cut for depth may have lost members, and the second one could then be another,
        // so its text is not quoted.
        const QString Servicio = Honda ? QString() : TextoServicio(J);
        throw Fallo(Servicio.isEmpty()
                        ? QStringLiteral("el servidor %1 ha respondido con el error HTTP %2.")
                              .arg(DireccionMostrada(Direccion),
                                   QString::number(Respuesta.status))
                        : QStringLiteral("el servidor %1 ha respondido con el error HTTP %2: %3")
                              .arg(DireccionMostrada(Direccion), QString::number(Respuesta.status),
                                   Servicio));
    }
    // Needs its own test, because an answer with its deep part dropped can look like a valid
    // object.
    if (Honda)
        throw Fallo(QStringLiteral("la respuesta del servidor %1 anida más de %2 niveles: no se "
                                   "puede leer.")
                        .arg(DireccionMostrada(Direccion), QString::number(kProfundidadMaxima)));
    if (J.is_discarded())
        throw Fallo(QStringLiteral("la respuesta del servidor %1 no es JSON válido.")
                        .arg(DireccionMostrada(Direccion)));
    if (!J.is_object())
        throw Fallo(QStringLiteral("la respuesta del servidor %1 no es un objeto JSON.")
                        .arg(DireccionMostrada(Direccion)));
    return J;
}

bool EnvioCorreosExpress::Grabar(const Json& Peticion, const CuentaCEX& Cuenta, int IdAlbaranAux) {
    // Cleared first, so a failed call does not leave the number of an earlier shipment.
    NumeroEnvio_.clear();
    const QString Contexto =
        QStringLiteral("No se ha podido grabar la expedición %1 en Correos Express: ")
            .arg(IdAlbaranAux);
    EnvioAnotado Nota(E_.Pendiente, IdAlbaranAux);
    const Json J = Llamar(Instalacion_.DireccionGrabacion, "DireccionGrabacion", Peticion, Cuenta,
                          Contexto, &Nota);
    const Json* Codigo = MiembroOPosicion(J, "codigoRetorno", 0);
    const Json* Mensaje = MiembroOPosicion(J, "mensajeRetorno", 1);
    // Without both members the outcome is unknown, so the exception leaves without resolving the
    // note.
    if (!Codigo || !Mensaje)
        throw ErrorCorreosExpress(Contexto +
                                  QStringLiteral("la respuesta no trae el código y el mensaje."));
    // A refusal is a definite answer: no shipment exists, so the note is resolved, the service's
    // message is shown and false is returned instead of an exception.
    if (TextoValor(*Codigo) != QLatin1String("0")) {
        Nota.Resuelta();
        Requerido(E_.Avisar, "Avisar")(TextoValor(*Mensaje));
        return false;
    }
    const Json* Numero = Miembro(J, "datosResultado");
    NumeroEnvio_ = Numero ? TextoValor(*Numero).trimmed() : QString();
    // Accepted but without a number: there is nothing to write back, and the note stays unresolved
    // because the shipment does exist at the service.
    if (NumeroEnvio_.isEmpty())
        throw ErrorCorreosExpress(
            QStringLiteral("Correos Express ha aceptado la expedición %1 sin devolver su número "
                           "de envío: no se ha escrito nada en la expedición.")
                .arg(IdAlbaranAux));

    // recorded: the number is kept and stored before any label work, so nothing can lose it
    Nota.Numero(NumeroEnvio_, QStringLiteral("ENVIADO"));
    ResultadoExpedicion R;
    R.Courier = Mensajeria::CorreosExpress;
    R.IdAlbaranAux = IdAlbaranAux;
    R.NumeroSolicitud = QStringLiteral("ENVIADO");
    R.NumeroEnvio = NumeroEnvio_;
    // If this write throws, the note already holds the number and is not resolved; the order of
    // these steps keeps the number from being lost.
    Requerido(E_.EscribirResultado, "EscribirResultado")(R);
    Nota.Resuelta();

    // Failures from here on must tell the user that the shipment exists, so that it is not
    // recorded a second time.
    const QString Grabada =
        QStringLiteral("La expedición %1 está grabada en Correos Express con el envío %2, pero ")
            .arg(QString::number(IdAlbaranAux), NumeroEnvio_);
    QList<QByteArray> Binarios, Pdfs;
    QStringList Avisos;
    // Whatever does not decode to a PDF is treated as a notice; a number such as 123 is shown as
    // "123".
    for (const Json& Valor : ValoresEtiqueta(Miembro(J, "etiqueta"))) {
        QByteArray Intermedio;
        const QByteArray Pdf =
            Valor.is_string()
                ? PdfDeEtiquetaGrabacion(QByteArray::fromStdString(Valor.get<std::string>()),
                                         &Intermedio)
                : QByteArray();
        // Beside the labels the service may put a notice or a pickup number: it is shown, and
        // the labels still go.
        if (Pdf.isEmpty()) {
            Avisos << TextoValor(Valor).trimmed();
            continue;
        }
        // Both lists grow together, so the same index stands for the same label in
        // GuardarEImprimir.
        Binarios << Intermedio;
        Pdfs << Pdf;
    }
    const QString Aviso = Avisos.join(u'\n');
    if (Pdfs.isEmpty())
        throw ErrorCorreosExpress(
            Grabada + QStringLiteral("no ha devuelto ninguna etiqueta.") +
            (Aviso.isEmpty() ? QString() : QStringLiteral("\nAviso de Correos Express: ") + Aviso));
    GuardarEImprimir(NumeroEnvio_, Binarios, QStringLiteral(".bin"), Pdfs);
    // Shown after printing, so an open message does not hold the labels back.
    if (!Aviso.isEmpty()) Requerido(E_.Avisar, "Avisar")(Aviso);
    return true;
}

void EnvioCorreosExpress::Reimprimir(const Json& Peticion, const CuentaCEX& Cuenta,
                                     int IdAlbaranAux, const QString& NumeroEnvio) {
    // Set before the call, so the number is available even if the service refuses. Nothing is
    // written back to the shipment here.
    NumeroEnvio_ = NumeroEnvio;
    const QString Contexto =
        QStringLiteral(
            "No se han podido imprimir las etiquetas de la expedición %1 (envío %2) de "
            "Correos Express: ")
            .arg(QString::number(IdAlbaranAux), NumeroEnvio);
    const Json J =
        Llamar(Instalacion_.DireccionEtiqueta, "DireccionEtiqueta", Peticion, Cuenta, Contexto);
    const Json* Lista = Miembro(J, "listaEtiquetas");
    if (!Lista || !Lista->is_array() || Lista->empty()) {
        // a refusal says why in the service's own words
        const QString Servicio = TextoServicio(J);
        throw ErrorCorreosExpress(
            Contexto +
            (Servicio.isEmpty() ? QStringLiteral("la respuesta no trae etiquetas.") : Servicio));
    }
    QList<QByteArray> Textos, Pdfs;
    // All labels are decoded before the first is saved, so one bad entry stops the whole set. An
    // entry that is not text becomes empty and fails the same check.
    for (const Json& Valor : *Lista) {
        const QByteArray Texto =
            Valor.is_string() ? QByteArray::fromStdString(Valor.get<std::string>()) : QByteArray();
        // These labels carry a single Base64 layer, unlike those of a recording, so the text goes
        // straight to the line decoder.
        const QByteArray Pdf = PdfDeLineasBase64(Texto);
        if (Pdf.isEmpty())
            throw ErrorCorreosExpress(
                Contexto + QStringLiteral("alguna etiqueta no es un PDF en Base64: no se ha "
                                          "guardado ni impreso ninguna."));
        Textos << Texto;
        Pdfs << Pdf;
    }
    GuardarEImprimir(NumeroEnvio, Textos, QStringLiteral(".txt"), Pdfs);
}

void EnvioCorreosExpress::GuardarEImprimir(const QString& Numero, const QList<QByteArray>& Primeros,
                                           const QString& ExtensionPrimero,
                                           const QList<QByteArray>& Pdfs) {
    const auto& Escribir = Requerido(E_.EscribirFichero, "EscribirFichero");
    const auto& Imprimir = Requerido(E_.ImprimirPdf, "ImprimirPdf");
    // Primeros must have at least as many entries as Pdfs, since one index reads both. Label 0 of
    // a recording gives the endings "0.bin" and "0.pdf"; a reprint uses "0.txt" for the first.
    for (int I = 0; I < Pdfs.size(); ++I) {
        const QString Indice = QString::number(I);
        // The intermediate form is written before the PDF. A failed write is not caught here: it
        // ends the loop, and later labels are neither saved nor printed.
        Escribir(NombreFicheroEtiqueta(Numero, Indice + ExtensionPrimero), Primeros[I]);
        const QString Ruta =
            Escribir(NombreFicheroEtiqueta(Numero, Indice + QStringLiteral(".pdf")), Pdfs[I]);
        // The shipment is recorded and written back by now: a refused job is only reported.
        try {
            // Printing works from the saved file, so a label whose job fails is still on disk, and
            // the loop goes on with the next one.
            Imprimir(Ruta);
        } catch (const std::exception& Error) {
            Requerido(E_.AvisarError, "AvisarError")(
                QStringLiteral("No se ha podido imprimir la etiqueta %1: %2")
                    .arg(QDir::toNativeSeparators(Ruta), QString::fromUtf8(Error.what())));
        }
    }
}

}  // namespace cex
