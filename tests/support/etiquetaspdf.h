#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

class EntornoExpediciones;

// What pdftotext reads in a PDF (with -layout when `Disposicion`), through a temporary file.
QString TextoPdf(const QByteArray& Pdf, bool Disposicion = false);

// Fills the recipient columns of a shipment with a client (its town and postal code kept) with
// accents and "€", so its block has its ten lines; returns those lines as the label window
// builds them, none when the row has no client, town or postal code.
QStringList DestinatarioDiezLineas(EntornoExpediciones& Entorno, int IdExpedicion);

// The lines pdftotext -layout reads in a PDF, each without its outer blanks and with every run
// of blanks inside made one space.
QStringList LineasPdf(const QByteArray& Pdf);

// The fonts pdffonts names in a PDF, without the subset's prefix ("ABCDEF+"), each once.
QStringList FuentesPdf(const QByteArray& Pdf);

// What zbarimg reads on the PDF's first page made a picture at 300 dpi (pdftoppm), one code
// a line ("CODE-39:ABC"); empty when it finds none.
QString BarrasPdf(const QByteArray& Pdf);

}  // namespace testsupport
