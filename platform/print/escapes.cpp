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
    // Never more bytes than characters: write into a buffer of that size, cut it at the end.
    const qsizetype size = text.size();
    bytes.resize(size);
    char* out = bytes.data();
    qsizetype written = 0;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    bool complete = true;
    while (i < size) {
        const char16_t c = data[i];
        if (c != u'\\') {
            out[written++] = static_cast<char>(c & 0xFF);
            ++i;
            continue;
        }
        // The escape takes the three characters after the backslash, or what is left of them.
        const qsizetype end = qMin(i + 4, size);
        const bool hex = i + 1 < end && (data[i + 1] == u'x' || data[i + 1] == u'X');
        const int base = hex ? 16 : 10;
        const qsizetype first = hex ? i + 2 : i + 1;
        int value = 0;
        bool ok = first < end;
        for (qsizetype j = first; ok && j < end; ++j) {
            const int d = digitValue(QChar(data[j]), base);
            ok = d >= 0;
            value = value * base + d;
        }
        if (!ok) {
            complete = false;
            break;
        }
        out[written++] = static_cast<char>(value & 0xFF);
        i = end;
    }
    bytes.truncate(written);
    return complete;
}

}  // namespace print
