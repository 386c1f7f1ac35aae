#pragma once

#include "couriers/correosexpress/correosexpressvalores.h"
#include "couriers/enviopendiente.h"
#include "couriers/resultadoexpedicion.h"
#include "platform/http/client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Records a shipment at Correos Express (JSON over HTTP with basic authentication), writes the
// answer back and saves and prints the labels it returns; or fetches and prints again the
// labels of a recorded shipment. Every way out of the program (folder, files, database,
// printer, messages, threads) goes through EntornoEnvioCorreosExpress.
namespace cex {

// [CorreosExpress] of Ruvalo.ini: the two service addresses. Nothing is built in.
struct InstalacionCorreosExpress {
    QString DireccionGrabacion;
    QString DireccionEtiqueta;
};
InstalacionCorreosExpress LeerInstalacionCorreosExpress();

// The user and password of the basic authentication.
struct CuentaCEX {
    QString Usuario;
    QString Password;
};

struct EntornoEnvioCorreosExpress {
    // Raises, naming the folder, when the courier's folder is missing: checked before anything
    // leaves.
    std::function<void()> ComprobarCarpeta;
    // Writes a label file into the courier's folder, replacing one of that name, and returns
    // its path; raises with a message naming the file when it cannot.
    std::function<QString(const QString& Nombre, const QByteArray& Bytes)> EscribirFichero;
    // Writes "ENVIADO", the number, status 1, today and flag 0 to the shipment, durably.
    std::function<void(const ResultadoExpedicion&)> EscribirResultado;
    // Sends a PDF file to the current printer; raises when the print system refuses it.
    std::function<void(const QString& Fichero)> ImprimirPdf;
    // A plain box with the courier's own text, and an error box.
    std::function<void(const QString& Texto)> Avisar;
    std::function<void(const QString& Texto)> AvisarError;
    // Runs one blocking call; the program's runs it on a helper thread.
    std::function<void(const std::function<void()>& Trabajo)> EnSegundoPlano;
    std::function<QDate()> Hoy;
    // The note of a send in flight.
    NotasEnvioPendiente Pendiente;
    http::Client Cliente;
};

// Messages, clock and helper thread of the running program; the other members are the
// caller's.
EntornoEnvioCorreosExpress EntornoBasicoCorreosExpress();

// An answer or a call that went wrong; the text is Spanish and names the shipment.
class ErrorCorreosExpress : public std::runtime_error {
public:
    explicit ErrorCorreosExpress(const QString& Mensaje);
};

// The text of an answer body: the character set of its Content-Type; without one, UTF-8 when
// the bytes are valid UTF-8, else ISO-8859-1.
QString TextoRespuesta(const http::Response& Respuesta);

// The PDF a label of the recording answer holds: Base64 of Base64 lines of the document. Empty
// when either layer is not Base64 or the result is no PDF.
QByteArray PdfDeEtiquetaGrabacion(const QByteArray& Etiqueta, QByteArray* Intermedio = nullptr);
// The PDF of a label of the label answer: Base64 lines of the document. Empty as above.
QByteArray PdfDeLineasBase64(const QByteArray& Lineas);

class EnvioCorreosExpress {
public:
    // The addresses are checked at each call: an empty one stops it before anything leaves.
    EnvioCorreosExpress(InstalacionCorreosExpress Instalacion, EntornoEnvioCorreosExpress Entorno);

    // Posts the recording request of shipment `IdAlbaranAux`. A refusal is shown with the
    // courier's text and changes nothing (false). On "0" the number is written back first,
    // then every value of `etiqueta` that is a PDF is saved (".bin", ".pdf") and printed, and
    // any other value is shown as the service's notice (true); none a PDF raises. Transport,
    // HTTP, answer, file and database errors raise.
    bool Grabar(const nlohmann::ordered_json& Peticion, const CuentaCEX& Cuenta, int IdAlbaranAux);

    // Posts the label request of the recorded shipment `NumeroEnvio`, checks every label, then
    // saves (".txt", ".pdf") and prints them. Writes nothing back. An answer without labels
    // raises.
    void Reimprimir(const nlohmann::ordered_json& Peticion, const CuentaCEX& Cuenta,
                    int IdAlbaranAux, const QString& NumeroEnvio);

    const QString& NumeroEnvio() const { return NumeroEnvio_; }
    // The last answer's body: formatted when it is JSON, else as it came.
    const QString& MemoJSON() const { return MemoJSON_; }

private:
    nlohmann::ordered_json Llamar(const QString& Direccion, const char* Clave,
                                  const nlohmann::ordered_json& Peticion, const CuentaCEX& Cuenta,
                                  const QString& Contexto, EnvioAnotado* Nota = nullptr);
    void GuardarEImprimir(const QString& Numero, const QList<QByteArray>& Primeros,
                          const QString& ExtensionPrimero, const QList<QByteArray>& Pdfs);

    InstalacionCorreosExpress Instalacion_;
    EntornoEnvioCorreosExpress E_;
    QString NumeroEnvio_;
    QString MemoJSON_;
};

}  // namespace cex
