#pragma once

#include "couriers/enviopendiente.h"
#include "couriers/resultadoexpedicion.h"
#include "couriers/seur/seurvalores.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// Records a shipment at SEUR's label service, prints the label it returns raw on the label
// printer and writes the answer back; or prints again the label stored for a shipment. Every
// way out of the program (files, copies, database, printer, clock, messages, thread) goes
// through EntornoEnvioSEUR.
namespace seur {

inline const QString kFicheroBultos = QStringLiteral("XML_SEUR_DataBultos.XML");
inline const QString kFicheroEtiquetas = QStringLiteral("FicheroImpresionEtiquetas.PRN");
// The longest label SEUR_TRAZA_ETIQUETA holds.
inline constexpr int kLongitudTrazaEtiqueta = 32000;

struct EntornoEnvioSEUR {
    // Writes a file into "SEUR_XML", replacing one of that name, and returns its path; raises
    // with a message naming the file when it cannot (the folder is never made).
    std::function<QString(const QString& Nombre, const QByteArray& Bytes)> EscribirFichero;
    // Writes the payload's copy as that, but it need not outlive a power cut; unset,
    // EscribirFichero writes it.
    std::function<QString(const QString& Nombre, const QByteArray& Bytes)> EscribirCopia;
    // Where the answer copy goes; no request copy, since it carries the password.
    std::function<soap::Copias()> Copias;
    // Writes the result back and makes it durable.
    std::function<void(const ResultadoExpedicion&)> EscribirResultado;
    // One raw job to the named printer; false when nothing or only part was printed.
    std::function<bool(const QString& Impresora, const QString& Texto, QString* Motivo)>
        ImprimirRaw;
    std::function<QDate()> Hoy;
    // Plain message boxes captioned "Transportes".
    std::function<void(const QString& Texto)> Avisar;
    std::function<void(const QString& Texto)> AvisarError;
    // Runs one blocking call; the program's runs it on a helper thread.
    std::function<void(const std::function<void()>& Trabajo)> EnSegundoPlano;
    // The note of a send in flight.
    NotasEnvioPendiente Pendiente;
    http::Client Cliente;
};

// Clock, messages, raw printing and helper thread of the running program; the other members
// are left for the caller.
EntornoEnvioSEUR EntornoBasicoSEUR();

extern const QString kErrorEnvioSEUR;
extern const QString kEnvioSEURCorrecto;
extern const QString kSinImpresoraSEUR;
extern const QString kEtiquetaImpresa;
extern const QString kInternacionalSEUR;

// The label as SEUR_TRAZA_ETIQUETA can hold it: at most kLongitudTrazaEtiqueta characters,
// each one Windows-1252 can hold.
bool TrazaCabeEnFila(const QString& Traza);

// The label data as the ".PRN" file keeps it: its lines, CR LF, Windows-1252 (a character it
// cannot hold is written as "?": the file is only a copy for looking at).
QByteArray FicheroTraza(const QString& Traza);

class EnvioSEUR {
public:
    // `Impresora`: the label printer's name chosen in the window (empty: none chosen).
    EnvioSEUR(InstalacionSEUR Instalacion, QString Impresora, EntornoEnvioSEUR Entorno);

    // Steps 5 to 7 of a send: the payload file, the checks, and the send. A refusal is shown
    // and leaves the shipment as it was; faults, transport, database and file errors raise.
    void Grabar(const ValoresEnvioSEUR& V);

    // Prints label data on the chosen printer; a printer missing or refusing is shown.
    // Returns true when the whole label was handed over.
    bool ImprimirEtiquetaTraza(const QString& Texto);

    bool EnvioOK() const { return EnvioOK_; }
    const QString& XMLEnvio_IN5() const { return XMLEnvio_IN5_; }
    const RespuestaEtiquetaSEUR& Respuesta() const { return Respuesta_; }

private:
    void EnviarEnvioSEUR(const ValoresEnvioSEUR& V);
    void ActualizarExpedicionEnviada(const ValoresEnvioSEUR& V);

    InstalacionSEUR Instalacion_;
    QString Impresora_;
    EntornoEnvioSEUR E_;
    bool EnvioOK_ = false;
    QString XMLEnvio_IN5_;
    QString Fecha_;
    RespuestaEtiquetaSEUR Respuesta_;
};

}  // namespace seur
