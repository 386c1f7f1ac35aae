#pragma once

#include <QByteArray>
#include <QString>

// Sends `Bytes` to `Impresora` as one raw job named `Trabajo`, exactly as they are: the one way
// a courier's label (decoded Base64, a binary file, printer-language text already turned into
// bytes) reaches a label printer. An empty or unknown printer, or a job the print system
// refuses, gives false with nothing printed; `Motivo` (optional) then receives why, for the
// user.
bool ImprimirBytesRAW(const QString& Impresora, const QByteArray& Bytes, QString* Motivo = nullptr,
                      const QString& Trabajo = QStringLiteral("Etiqueta"));

// Sends a label text in the printer's own language to `Impresora` as one raw job named
// "Etiqueta", its backslash escapes decoded (print::decodeEscapes) and then sent by
// ImprimirBytesRAW. A malformed escape sends the bytes before it and gives false. The text is
// never interpreted otherwise: its printer language is the point. Only for labels given as
// text: bytes go through ImprimirBytesRAW untouched.
bool ImprimirFicheroRAW(const QString& Impresora, const QString& Texto, QString* Motivo = nullptr);
