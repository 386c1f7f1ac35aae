/*
 * Converts between QString and Windows-1252, one byte for each QChar in both directions. A table
 * covers 0x80 to 0x9F; elsewhere byte and code unit have the same value. Reading accepts every
 * byte, while writing stops at the first character without one, which the throwing variants turn
 * into an EncodingError.
 */
#include "platform/text/windows1252.h"

#include <array>

namespace text {
namespace {

// 0x80-0x9F of Windows-1252; 0 marks the five undefined bytes, which pass through as C1 controls.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int byteFor(char16_t c) {
    // Code units 0x80 to 0x9F are not passed straight through, since most of those bytes mean
    // other characters: U+20AC is found at index 0 and gives 0x80, while U+0080 is not in the
    // table and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

}  // namespace

QString fromWindows1252(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        // char may be signed, and a negative value would miss the table range.
        const auto b = static_cast<unsigned char>(data[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes) {
    return fromWindows1252(bytes.constData(), bytes.size());
}

std::optional<QByteArray> toWindows1252(const QString& text, QString* offending) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text[i].unicode());
        if (b < 0) {
            if (offending) {
                // keep a surrogate pair whole so the message shows the real character
                if (text[i].isHighSurrogate() && i + 1 < text.size())
                    *offending = text.mid(i, 2);
                else
                    *offending = text.mid(i, 1);
            }
            return std::nullopt;
        }
        d[i] = static_cast<char>(b);
    }
    return out;
}

QByteArray toWindows1252OrThrow(const QString& text, const QString& what) {
    QString bad;
    if (auto bytes = toWindows1252(text, &bad)) return *bytes;
    throw EncodingError(what, bad);
}

QByteArray secretToWindows1252OrThrow(const QString& text, const QString& what) {
    // The offending character is not even asked for, so no part of the secret reaches the error.
    if (auto bytes = toWindows1252(text)) return *bytes;
    throw EncodingError(what, QString());
}

// what() carries the same fixed text for every failure; the field and the character appear only in
// message().
EncodingError::EncodingError(const QString& what, const QString& character)
    : std::runtime_error("character outside Windows-1252"),
      message_(character.isEmpty()
                   ? QStringLiteral("Un carácter de %1 no se puede guardar: no pertenece al juego "
                                    "de caracteres Windows-1252.")
                         .arg(what)
                   : QStringLiteral("El carácter '%1' de %2 no se puede guardar: no pertenece al "
                                    "juego de caracteres Windows-1252.")
                         .arg(character, what)) {}

}  // namespace text
