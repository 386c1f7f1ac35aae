/*
 * Converts doubles and dates to fixed Spanish text and reads such text back. For output a double
 * becomes a Decimal of up to 15 digits, is rounded on those digits, and is written through one
 * section of a mask or in the shortest form. A mask section is read twice: scan counts its
 * placeholders, then render fills them from the right. Parsing checks the text strictly, drops
 * thousands points, and gives nullopt for what does not fit. The functions share no state.
 */
#include "platform/text/formats.h"

#include "platform/text/windows1252.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace text {
namespace {

// A magnitude as decimal digits: value = 0.d1d2d3... * 10^point. No leading or trailing zeros;
// no digits means zero.
struct Decimal {
    QByteArray digits;
    // May lie outside the digits: 1200 is "12" with point 4, and 0.05 is "5" with point -1.
    int point = 0;
    // Taken from the sign bit, so -0.0 is negative too; callers test isZero before writing a
    // minus.
    bool negative = false;

    bool isZero() const { return digits.isEmpty(); }
};

void stripTrailingZeros(QByteArray& digits) {
    while (!digits.isEmpty() && digits.back() == '0') digits.chop(1);
}

// The value as a person reads it: the 15 significant digits a double holds reliably, so that
// 2.675 is 2675 and not the binary 2.67499999...
Decimal toDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) return d;
    char buffer[64];
    // A precision of 14 after the first digit gives 15 significant digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, 14);
    const QByteArray text(buffer, result.ptr - buffer);  // "d.ddddddddddddddde+XX"
    const qsizetype e = text.indexOf('e');
    d.digits = text.left(1) + text.mid(2, e - 2);
    // Scientific form has one digit before the point and Decimal has none, hence the + 1: 2.675
    // prints as 2.67500000000000e+00 and becomes "2675" with point 1.
    d.point = text.mid(e + 1).toInt() + 1;
    stripTrailingZeros(d.digits);
    return d;
}

// Half away from zero at `decimals` places after the point.
Decimal roundTo(Decimal d, int decimals) {
    // How many leading digits survive: 0.125 at 2 places keeps 0 + 2 digits, and the third, '5',
    // rounds "12" up to "13".
    const qsizetype keep = qsizetype(d.point) + decimals;
    if (keep >= d.digits.size()) return d;
    // The value is below a tenth of the last place kept, so it rounds to zero: 0.04 at 0 places
    // has keep -1.
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = d.digits.size() - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // The carry ran past the first digit, or no digit was kept. 9.99 at 1 place goes from
            // "99" to "00" to "100" with point 2, which is 10; 0.5 at 0 places becomes "1" with
            // point 1.
            d.digits.prepend('1');
            ++d.point;
        }
    }
    stripTrailingZeros(d.digits);
    return d;
}

// Digits before the point, without leading zeros ("" below 1).
QByteArray integerDigits(const Decimal& d) {
    if (d.point <= 0) return {};
    QByteArray out = d.digits.left(d.point);
    while (out.size() < d.point) out.append('0');
    return out;
}

// `count` digits after the point.
QByteArray fractionDigits(const Decimal& d, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // Negative while still in the zeros after the point: 0.05 reads index -1 for its first
        // place and gives '0', then index 0 and gives '5'.
        const qsizetype at = qsizetype(d.point) + i;
        out.append(at >= 0 && at < d.digits.size() ? d.digits[at] : '0');
    }
    return out;
}

QString nonFinite(double value) {
    // Tested first, since a NaN compares false with 0 and would come out as INF.
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

bool isWindows1252(QChar c) {
    return toWindows1252(QString(c)).has_value();
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

// Cuts a mask at each ';' outside quotes. The quotes stay in, because scan and render read them
// again. There is at least one section even for an empty mask, so formatNumber can read
// sections[0] unchecked.
QStringList splitSections(const QString& mask) {
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.back().append(c);
    }
    return sections;
}

// What a mask section asks for.
struct Layout {
    int integerPlaces = 0;  // '0' and '#' before the point
    int minInteger = 0;     // places from the first '0' to the point
    int maxDecimals = 0;
    int minDecimals = 0;  // up to the last '0' after the point
    bool thousands = false;
};

// Counts the placeholders outside quotes. "#,##0.00" has 4 integer places with the first '0' at
// index 3, so minInteger is 4 - 3 = 1, and both decimal counts are 2. "0.0#" shows at least 1 and
// at most 2 decimals.
Layout scan(const QString& section) {
    Layout l;
    bool afterPoint = false;
    int firstZero = -1;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            l.thousands = true;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++l.maxDecimals;
                if (c == u'0') l.minDecimals = l.maxDecimals;
            } else {
                if (c == u'0' && firstZero < 0) firstZero = l.integerPlaces;
                ++l.integerPlaces;
            }
        }
    }
    if (firstZero >= 0) l.minInteger = l.integerPlaces - firstZero;
    return l;
}

// Writes an already rounded magnitude through a mask section.
QString render(const QString& section, const Layout& l, const Decimal& value, bool minus) {
    QByteArray integer = integerDigits(value);
    while (integer.size() < l.minInteger) integer.prepend('0');
    // Zeros in optional places are dropped: 2.5 through "0.0##" takes "500" and keeps "5".
    QByteArray fraction = fractionDigits(value, l.maxDecimals);
    while (fraction.size() > l.minDecimals && fraction.back() == '0') fraction.chop(1);

    const qsizetype length = integer.size();
    QString out;
    if (minus) out += u'-';
    auto emitDigit = [&](qsizetype j) {
        out += QLatin1Char(integer[j]);
        // A point follows a digit when a multiple of three digits remains to its right: in 1234567
        // after index 0 (6 left) and index 3 (3 left).
        if (l.thousands && j < length - 1 && (length - 1 - j) % 3 == 0) out += u'.';
    };
    auto emitAllUpTo = [&](qsizetype last) {
        for (qsizetype j = 0; j <= last; ++j) emitDigit(j);
    };

    int place = 0;    // integer placeholder index
    int decimal = 0;  // fraction placeholder index
    bool afterPoint = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u'.') {
            if (afterPoint) continue;  // only the first point counts
            afterPoint = true;
            // A mask such as ".00" has no integer place to write these digits, so they go out
            // here: 12.5 gives "12,50".
            if (l.integerPlaces == 0) emitAllUpTo(length - 1);
            // No comma when no decimal is left: 3 through "0.##" gives "3".
            if (!fraction.isEmpty()) out += u',';
        } else if (c == u',') {
            // only switches grouping on
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (decimal < fraction.size()) out += QLatin1Char(fraction[decimal]);
                ++decimal;
            } else {
                // placeholders take digits from the right; the first takes any surplus
                const qsizetype digit = place - (l.integerPlaces - length);
                // With "#,##0" and 1234567 the first place gets index 3 and writes "1.234." at
                // once; the other three take 5, 6 and 7. With the value 5 the indexes are -3, -2,
                // -1 and 0, so only the last place writes.
                if (place == 0)
                    emitAllUpTo(digit);
                else if (digit >= 0)
                    emitDigit(digit);
                ++place;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString fourDigits(int n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString clock(const QTime& t) {
    return twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second());
}

// True for an empty text, which lets ",5" and "5," through; callers that need a digit test for
// emptiness themselves. Digits of other scripts are refused.
bool allDigits(QStringView s) {
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// "1.234.567": a first group of 1 to 3 digits without a leading zero, then groups of 3.
bool isGrouped(QStringView s) {
    const QList<QStringView> groups = s.split(u'.');
    if (groups.size() < 2) return false;
    const QStringView first = groups.front();
    // "0.125" fails here on its leading zero, so parseNumber goes on to read it as a decimal.
    if (first.isEmpty() || first.size() > 3 || first[0] == u'0' || !allDigits(first)) return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3 || !allDigits(groups[i])) return false;
    return true;
}

QString withoutPoints(QStringView s) {
    QString out = s.toString();
    out.remove(u'.');
    return out;
}

}  // namespace

QString shortestNumber(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    const Decimal d = toDecimal(value);
    if (d.isZero()) return QStringLiteral("0");
    QString out;
    if (d.negative) out += u'-';
    // Plain form holds for a point from -4 to 15: 0.00001 has point -4 and gives "0,00001", while
    // 0.000001 gives "1E-6".
    if (d.point > 15 || d.point < -4) {
        out += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1) out += u',' + QString::fromLatin1(d.digits.mid(1));
        out += u'E' + QString::number(d.point - 1);
        return out;
    }
    const QByteArray integer = integerDigits(d);
    out += integer.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(integer);
    // Zero or less for whole numbers, which then get no comma: 1200 has 2 - 4 = -2. For 0.05 it is
    // 1 + 1 = 2, giving "05".
    const int decimals = int(d.digits.size()) - d.point;
    if (decimals > 0) out += u',' + QString::fromLatin1(fractionDigits(d, decimals));
    return out;
}

QString formatNumber(double value, const QString& mask) {
    if (!std::isfinite(value)) return nonFinite(value);
    const QStringList sections = splitSections(mask);
    const Decimal exact = toDecimal(value);
    const Layout first = scan(sections[0]);
    // the section is chosen on the value rounded as the first section shows it
    const Decimal rounded = roundTo(exact, first.maxDecimals);

    // With "0.00;(0.00);-" the value -0.004 rounds to zero and takes this third section. An empty
    // one leaves zero to the first section.
    if (rounded.isZero() && sections.size() > 2 && !sections[2].isEmpty())
        return render(sections[2], scan(sections[2]), Decimal{}, false);
    if (!rounded.isZero() && exact.negative && sections.size() > 1 && !sections[1].isEmpty()) {
        // the negative section writes its own sign, if any
        const Layout negative = scan(sections[1]);
        // Rounded again from the exact value, as this section may show fewer decimals: -2.45
        // through "0.0;(0)" gives "(2)", where rounding 2.5 once more would give 3.
        return render(sections[1], negative, roundTo(exact, negative.maxDecimals), false);
    }
    if (sections[0].isEmpty()) return shortestNumber(value);
    // A value that rounds to zero loses its minus: -0.004 through "0.00" gives "0,00".
    return render(sections[0], first, rounded, exact.negative && !rounded.isZero());
}

QString formatDate(const QDate& date) {
    if (!date.isValid()) return {};
    return twoDigits(date.day()) + u'/' + twoDigits(date.month()) + u'/' + fourDigits(date.year());
}

QString formatDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return {};
    return formatDate(dateTime.date()) + u' ' + clock(dateTime.time());
}

QString sqlDate(const QDate& date) {
    if (!date.isValid()) return {};
    return twoDigits(date.month()) + u'/' + twoDigits(date.day()) + u'/' + fourDigits(date.year());
}

QString sqlDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return {};
    return sqlDate(dateTime.date()) + u' ' + clock(dateTime.time());
}

std::optional<QDate> parseDate(const QString& text) {
    // day, month (one or two digits each) and a year of two or four, apart by one of "/.-"
    // used twice; read by hand, as compiling a pattern cost the first date of every run more
    // than all its reading
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    // Reads at most `most` digits from i on and leaves i at the first character not taken.
    // `digits` tells a missing number from a zero.
    const auto number = [&](int most, int& digits) {
        int value = 0;
        digits = 0;
        while (i < s.size() && digits < most && s[i] >= u'0' && s[i] <= u'9') {
            value = value * 10 + (s[i].unicode() - u'0');
            ++i;
            ++digits;
        }
        return value;
    };
    int digits = 0;
    const int day = number(2, digits);
    if (digits == 0 || i >= s.size()) return std::nullopt;
    const QChar separator = s[i++];
    if (separator != u'/' && separator != u'.' && separator != u'-') return std::nullopt;
    const int month = number(2, digits);
    // The bounds test must come before s[i++]. The second separator has to equal the first, so
    // "1/2-24" is refused.
    if (digits == 0 || i >= s.size() || s[i++] != separator) return std::nullopt;
    int year = number(4, digits);
    // Refuses a three-digit year and anything left over, such as a fifth digit or a time.
    if ((digits != 2 && digits != 4) || i != s.size()) return std::nullopt;
    if (digits == 2) year += year < 50 ? 2000 : 1900;
    // QDate checks the calendar: 31/02/2024 gets this far and is then refused as invalid.
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<double> parseNumber(const QString& text) {
    QStringView s = QStringView(text).trimmed();
    QString sign;
    // The sign is set aside so that the checks below see digits only. A '+' is not kept, because
    // from_chars does not accept one.
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        if (s[0] == u'-') sign = QStringLiteral("-");
        s = s.mid(1);
    }

    QString integer;
    QString fraction;
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        const QStringView before = s.left(comma);
        const QStringView after = s.mid(comma + 1);
        if (!allDigits(after)) return std::nullopt;  // also refuses a second comma
        if (before.contains(u'.')) {
            if (!isGrouped(before)) return std::nullopt;
            integer = withoutPoints(before);
        } else {
            if (!allDigits(before)) return std::nullopt;
            integer = before.toString();
        }
        fraction = after.toString();
    } else {
        const qsizetype points = s.count(u'.');
        if (points == 0) {
            if (!allDigits(s)) return std::nullopt;
            integer = s.toString();
        } else if (isGrouped(s)) {
            // Tested before the single decimal point, so "1.234" is 1234, while "1.5" and
            // "1234.567" reach the next branch as decimals.
            integer = withoutPoints(s);
        } else if (points == 1) {
            const qsizetype point = s.indexOf(u'.');
            if (!allDigits(s.left(point)) || !allDigits(s.mid(point + 1))) return std::nullopt;
            integer = s.left(point).toString();
            fraction = s.mid(point + 1).toString();
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign, "," and ".".
    if (integer.isEmpty() && fraction.isEmpty()) return std::nullopt;

    // from_chars wants a decimal point whatever the locale. The added zeros leave a digit on both
    // sides: ",5" becomes "0.50" and "12" becomes "12.0".
    const QByteArray plain =
        (sign + (integer.isEmpty() ? QStringLiteral("0") : integer) + u'.' + fraction + u'0')
            .toLatin1();
    double value = 0;
    const auto result = std::from_chars(plain.constData(), plain.constData() + plain.size(), value);
    // A number too large for a double is reported as an error, so it gives nothing instead of
    // infinity.
    if (result.ec != std::errc() || result.ptr != plain.constData() + plain.size())
        return std::nullopt;
    return value;
}

QString upperSpanish(const QString& text) {
    QString out = text;
    // Each QChar is replaced by a single QChar, so the length of the text stays the same.
    // Surrogates are left as they are.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(u - 0x20);
        else if (u < 0x80)
            continue;
        else if (u >= 0xE0 && u <= 0xFE && u != 0xF7)  // à..þ except ÷
            c = QChar(u - 0x20);
        else if (u == 0xFF)
            c = QChar(0x0178);                               // ÿ -> Ÿ
        else if (u == 0x0161 || u == 0x0153 || u == 0x017E)  // š œ ž
            c = QChar(u - 1);
        else if (u >= 0x80 && u <= 0xFF)
            continue;  // ß and µ have no upper case in Windows-1252
        else if (!c.isSurrogate() && !(isWindows1252(c) && !isWindows1252(c.toUpper())))
            c = c.toUpper();  // ƒ stays: its capital is not Windows-1252
    }
    return out;
}

// The last branch has no Windows-1252 test as in upperSpanish, so the two are not exact inverses:
// Ƒ becomes ƒ, which upperSpanish then leaves alone.
QString lowerSpanish(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(u + 0x20);
        else if (u < 0x80)
            continue;
        else if (u >= 0xC0 && u <= 0xDE && u != 0xD7)  // À..Þ except ×
            c = QChar(u + 0x20);
        else if (u == 0x0178)
            c = QChar(0xFF);                                 // Ÿ -> ÿ
        else if (u == 0x0160 || u == 0x0152 || u == 0x017D)  // Š Œ Ž
            c = QChar(u + 1);
        else if (u >= 0x80 && u <= 0xFF)
            continue;
        else if (!c.isSurrogate())
            c = c.toLower();
    }
    return out;
}

std::optional<QString> plainNumberText(const QString& text) {
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    // Parentheses take the place of a sign. A '-' inside them is not read as one and fails the
    // digit check, so "(-5)" gives nothing.
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    } else if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    QString exponent;
    // indexOf gives -1 for a letter not found, so max picks the one present. If both occur, the
    // earlier one stays in the number and fails the digit checks.
    const qsizetype e = std::max(s.indexOf(u'e'), s.indexOf(u'E'));
    if (e >= 0) {
        QStringView exp = s.mid(e + 1);
        s = s.left(e);
        QString expSign;
        if (!exp.isEmpty() && (exp.front() == u'-' || exp.front() == u'+')) {
            if (exp.front() == u'-') expSign = QStringLiteral("-");
            exp = exp.mid(1);
        }
        // Emptiness needs its own test, since allDigits accepts an empty text; "5E" is refused
        // here.
        if (exp.isEmpty() || !allDigits(exp)) return std::nullopt;
        exponent = u'E' + expSign + exp.toString();
    }
    QStringView integer = s;
    QStringView fraction;
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        integer = s.left(comma);
        fraction = s.mid(comma + 1);
        if (!allDigits(fraction)) return std::nullopt;  // also refuses a second comma
    }
    QString digits;
    // Unlike in parseNumber, a point can only be a thousands point here: "1.234" gives "1234" and
    // "1.5" gives nothing.
    if (integer.contains(u'.')) {
        if (!isGrouped(integer)) return std::nullopt;
        digits = withoutPoints(integer);
    } else {
        if (!allDigits(integer)) return std::nullopt;
        digits = integer.toString();
    }
    if (digits.isEmpty() && fraction.isEmpty()) return std::nullopt;
    QString out = negative ? QStringLiteral("-") : QString();
    // A bare fraction gets a zero in front, so ",5" gives "0.5"; "5," gives "5" without a point.
    out += digits.isEmpty() ? QStringLiteral("0") : digits;
    if (!fraction.isEmpty()) out += u'.' + fraction.toString();
    return out + exponent;
}

}  // namespace text
