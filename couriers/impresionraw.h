#pragma once

#include <QString>

// Sends a label text in the printer's own language to `Impresora` as one raw job named
// "Etiqueta", its backslash escapes decoded (print::decodeEscapes). A malformed escape sends the
// bytes before it and gives false; an empty or unknown printer, or a job the print system
// refuses, gives false with nothing printed. `Motivo` (optional) then receives why, for the
// user. The text is never interpreted otherwise: its printer language is the point.
bool ImprimirFicheroRAW(const QString& Impresora, const QString& Texto, QString* Motivo = nullptr);
