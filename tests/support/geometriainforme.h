#pragma once

#include "platform/report/layout.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// A template element of `kind` at (x, y) millimetres, `w` by `h`, with nothing else set.
report::Element Elemento(report::ElementKind Tipo, double X, double Y, double Ancho, double Alto);

// The width in millimetres a text of a page takes on one line, in the font the painter draws
// it with (its size in pixels at 600 dpi, as in the PDF).
double AnchoTexto(const report::Primitive& Texto);
// Whether a text shows whole in its box: on one line, or wrapped at its words within its
// height.
bool TextoEntero(const report::Primitive& Texto);
// What of a left-aligned text shows on one line of its box: its longest start that fits the
// box's width, as a text cut at its column's edge prints.
QString ParteVisible(const report::Primitive& Texto);
// What a reader must not find when the text is cut at its edge: the part shown and the text
// after it up to its next character that is not a space.
QString SiguienteAlCorte(const report::Primitive& Texto);
// Whether what a reader of the page (pdftotext) found in `Leido` shows `Texto` as its box
// does: whole when it fits, else its start up to the box's edge and not a character past it.
// Empty when it does; else what is wrong.
QString FalloDeCorte(const QString& Leido, const report::Primitive& Texto);
// The pairs of texts of a page whose boxes overlap, described for a failure message.
QStringList TextosSolapados(const report::Page& Pagina);

}  // namespace testsupport
