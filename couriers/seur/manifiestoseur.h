#pragma once

#include "couriers/seur/seurws.h"

#include <QString>

#include <functional>

// The day's manifest from SEUR's manifest service, printed on the system's default printer.
// Every way out (folder, printer, helper thread) goes through EntornoManifiestoSEUR.
namespace seur {

inline const QString kManifiestoEnviado = QStringLiteral("XML_SEUR_MANIFIESTOENVIADO.XML");
inline const QString kManifiestoRecibido = QStringLiteral("XML_SEUR_MANIFIESTORECIBIDO.XML");
inline const QString kListadoTexto = QStringLiteral("listado.txt");
inline const QString kListadoPdf = QStringLiteral("listado.pdf");

struct EntornoManifiestoSEUR {
    // "SEUR_XML": the copies, the returned text and the PDF go there; it is never made.
    QString Carpeta;
    // Prints the PDF file on the default printer, made current first; raises print::PrintError
    // when no printer takes it.
    std::function<void(const QString& Fichero)> ImprimirPdf;
    // Runs the blocking call; the program's runs it on a helper thread.
    std::function<void(const std::function<void()>& Trabajo)> EnSegundoPlano;
    http::Client Cliente;
};

// The running program's: "SEUR_XML" beside the executable, the print service, ui::EsperarEnHilo.
EntornoManifiestoSEUR EntornoProgramaManifiestoSEUR();

// Asks for the manifest of P.Dia, keeps the request copy (password emptied) and the answer in
// the folder, writes the returned text to "listado.txt" and its PDF to "listado.pdf", and
// prints it. A call that fails leaves "listado.txt" and "listado.pdf" as they were; a text
// that is no Base64 of a PDF deletes "listado.pdf". Either way nothing is printed and a
// std::runtime_error names the day (and carries the service's text when it sent a plain one).
void ImprimirManifiestoWebService(const InstalacionSEUR& I, const PeticionManifiestoSEUR& P,
                                  const EntornoManifiestoSEUR& E);

}  // namespace seur
