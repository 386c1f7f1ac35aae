#pragma once

#include <QByteArray>
#include <QString>

namespace print {

// Label texts carry control bytes as backslash escapes: "\" and up to three decimal digits, or
// "\x" / "\X" and up to two hexadecimal digits (fewer only at the end of the text); the byte is
// the number's low 8 bits. Any other character gives the low 8 bits of its UTF-16 code unit.
// Returns false at the first escape that is not made of digits only (a sign, "$", a blank, a
// lone final "\"); `bytes` then holds what came before it.
bool decodeEscapes(const QString& text, QByteArray& bytes);

}  // namespace print
