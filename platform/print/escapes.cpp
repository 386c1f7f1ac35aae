#include "platform/print/escapes.h"

namespace print {
namespace {

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (base == 16) {
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    }
    return -1;
}

}  // namespace

bool decodeEscapes(const QString& text, QByteArray& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = data[i];
        if (c != u'\\') {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            ++i;
            continue;
        }
        // The escape takes the three characters after the backslash, or what is left of them.
        const qsizetype end = qMin(i + 4, size);
        const bool hex = i + 1 < end && (data[i + 1] == u'x' || data[i + 1] == u'X');
        const int base = hex ? 16 : 10;
        qsizetype first = hex ? i + 2 : i + 1;
        if (first >= end) return false;
        int value = 0;
        for (qsizetype j = first; j < end; ++j) {
            const int d = digitValue(data[j], base);
            if (d < 0) return false;
            value = value * base + d;
        }
        bytes.append(static_cast<char>(value & 0xFF));
        i = end;
    }
    return true;
}

}  // namespace print
