#pragma once

#include "platform/report/layout.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// The width in millimetres a text of a page takes on one line, in the font the painter draws
// it with (its size in pixels at 600 dpi, as in the PDF).
double AnchoTexto(const report::Primitive& Texto);
// Whether a text shows whole in its box: on one line, or wrapped at its words within its
// height.
bool TextoEntero(const report::Primitive& Texto);
// The pairs of texts of a page whose boxes overlap, described for a failure message.
QStringList TextosSolapados(const report::Page& Pagina);

}  // namespace testsupport
