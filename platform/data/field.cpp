/*
 * Reads, writes, converts and formats the value of one dataset column. A field holds no value
 * itself: value(), isNull() and the typed reads fetch it from dataSet_ at slot_, and setValue()
 * hands it to the dataset. The typed reads try the packed form of the row first and fall back on
 * the QVariant. convert() turns an incoming value into the type the field stores or throws Error,
 * while format() and plainText() turn a stored value into text. Date-times built here are UTC
 * clock readings, so no time zone shift enters.
 */
#include "platform/data/field.h"

#include "platform/data/dataset.h"
#include "platform/data/error.h"
#include "platform/data/integerrange.h"
#include "platform/text/formats.h"
#include "platform/text/windows1252.h"

#include <cmath>
#include <limits>
#include <optional>

namespace data {

bool fitsIntegerType(FieldType type, qint64 n) {
    switch (type) {
        case FieldType::LargeInt:
            return true;
        case FieldType::SmallInt:
            return n >= -32768 && n <= 32767;
        case FieldType::Word:
            return n >= 0 && n <= 65535;
        // Integer and AutoInc end up here with the 32-bit range, and so would a type that is not
        // an integer; callers check the type first.
        default:
            return n >= std::numeric_limits<qint32>::min() &&
                   n <= std::numeric_limits<qint32>::max();
    }
}

bool isIntegerType(FieldType type) {
    switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::LargeInt:
            return true;
        default:
            return false;
    }
}

bool isFloatType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::Bcd;
}

namespace {

const char* const kMonths[] = {"enero",      "febrero", "marzo",     "abril",
                               "mayo",       "junio",   "julio",     "agosto",
                               "septiembre", "octubre", "noviembre", "diciembre"};
// Monday comes first, to match QDate::dayOfWeek(), which counts from 1 for Monday; the lookups
// subtract 1.
const char* const kDays[] = {"lunes",   "martes", "miércoles", "jueves",
                             "viernes", "sábado", "domingo"};

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool isTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::Memo;
}

bool isDateType(FieldType type) {
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

QString timeText(const QTime& time) {
    return twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' +
           twoDigits(time.second());
}

// Takes hours and minutes, with optional seconds and a fraction on the seconds only. "8:30" gives
// 08:30:00, while "8", "8:30:15:2" and "24:00" give nothing.
std::optional<QTime> parseTime(const QString& text) {
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    int numbers[3] = {0, 0, 0};
    int msec = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (i == 2) {
            const qsizetype dot = part.indexOf(u'.');
            if (dot >= 0) {
                bool ok = false;
                // The fraction is cut or padded on the right to three digits, so ".5" is 500 ms
                // and ".1239" is 123 ms.
                msec = part.mid(dot + 1).left(3).leftJustified(3, u'0').toInt(&ok);
                if (!ok) return std::nullopt;
                part = part.left(dot);
            }
        }
        bool ok = false;
        numbers[i] = part.toInt(&ok);
        if (!ok) return std::nullopt;
    }
    const QTime time(numbers[0], numbers[1], numbers[2], msec);
    if (!time.isValid()) return std::nullopt;
    return time;
}

// A null QString is NULL; an empty one is a text like any other for string fields.
bool isNullValue(const QVariant& v) {
    // Invalid dates and times count as NULL here, so convert() stores them as NULL and raises no
    // error.
    switch (v.typeId()) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::QString:
            return v.toString().isNull();
        case QMetaType::QByteArray:
            return v.toByteArray().isNull();
        case QMetaType::QDateTime:
            return !v.toDateTime().isValid();
        case QMetaType::QDate:
            return !v.toDate().isValid();
        case QMetaType::QTime:
            return !v.toTime().isValid();
        case QMetaType::Nullptr:
            return true;
        default:
            return v.isNull();
    }
}

QDateTime wallClock(const QDate& date, const QTime& time) {
    // UTC has no daylight saving changes, so each date and time pair exists and reads back exactly
    // as given. Local time would have hours that are skipped or repeated.
    return QDateTime(date, time, Qt::UTC);
}

// A packed NULL (0), number or truth value (1 or 0) as the numeric reads take it; nothing for
// the other values, which they read through value().
struct PackedNumber {
    // Tells which member counts: real when true, whole when false.
    bool isReal = false;
    qint64 whole = 0;
    double real = 0;
};
std::optional<PackedNumber> packedNumber(const RowStore::Packed& p) {
    using P = RowStore::Packed;
    switch (p.kind) {
        case P::Null:
            // The default is a whole 0, which makes the integer and decimal reads of a NULL return
            // 0.
            return PackedNumber{};
        case P::Int:
        case P::Long:
            return PackedNumber{false, p.number, 0};
        case P::Double:
            return PackedNumber{true, 0, p.real};
        case P::Bool:
            return PackedNumber{false, p.truth ? 1 : 0, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace

// Walks the mask in runs of the same letter, ignoring case, and replaces the runs it knows. With
// "dd/mm/yyyy hh:mm", 5 March 2024 at 14:07 becomes "05/03/2024 14:07": the first "mm" is the
// month, the second follows an hour and is the minutes. An invalid value gives a null string.
QString formatDateTimeMask(const QDateTime& value, const QString& mask) {
    if (!value.isValid()) return QString();
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    // Set by an hour run and cleared by the next run that is replaced, so it decides whether an
    // "m" means minutes or month.
    bool afterHour = false;
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask[i];
        if (c == u'"' || c == u'\'') {
            // Quoted text is copied without its quotes and leaves afterHour as it was. Without a
            // closing quote, the rest of the mask is taken as literal text.
            const qsizetype end = mask.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(mask).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < n && mask[i + run].toLower() == lower) ++run;
        if (lower == u'd') {
            // One letter gives the plain day number, two pad it, three give the short name and
            // more the full one. The name is decoded before it is cut, so left(3) counts
            // characters and not UTF-8 bytes: "miércoles" gives "mié".
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += QString::fromUtf8(kDays[date.dayOfWeek() - 1]).left(3);
            else
                out += QString::fromUtf8(kDays[date.dayOfWeek() - 1]);
        } else if (lower == u'm' && afterHour && run <= 2) {
            // Only one or two letters can mean minutes; "mmm" after an hour is still a month name.
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            afterHour = false;
        } else if (lower == u'm') {
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += twoDigits(date.month());
            else if (run == 3)
                out += QString::fromUtf8(kMonths[date.month() - 1]).left(3);
            else
                out += QString::fromUtf8(kMonths[date.month() - 1]);
        } else if (lower == u'y') {
            // Up to two letters give the last two digits, 2024 as "24"; three or more give the
            // year padded to four.
            out += run <= 2 ? twoDigits(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        } else if (lower == u'h') {
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            afterHour = true;
            // Moves on here to skip the reset at the end of the loop, which would clear afterHour
            // at once.
            i += run;
            continue;
        } else if (lower == u'n') {
            // Always minutes, whatever stands before it, so a mask can show minutes without an
            // hour.
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        } else if (lower == u's') {
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
        } else if (lower == u'z') {
            // Three or more letters pad to three digits: 7 ms is "007" with "zzz" and "7" with
            // "z".
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
        } else {
            out += QStringView(mask).mid(i, run);
            i += run;
            continue;  // separators keep an hour's 'm' meaning minutes
        }
        afterHour = false;
        i += run;
    }
    return out;
}

Field::Field(DataSet* dataSet, const QString& name, FieldType type, int size, FieldKind kind,
             bool persistent)
    : dataSet_(dataSet),
      name_(name),
      type_(type),
      kind_(kind),
      persistent_(persistent),
      size_(size) {}

void Field::setSize(int size) {
    size_ = size;
}

void Field::setDisplayLabel(const QString& label) {
    label_ = label;
    changed();
}

void Field::setDisplayFormat(const QString& format) {
    displayFormat_ = format;
    changed();
}

void Field::setEditFormat(const QString& format) {
    // Not announced through changed(), unlike the display format; the next editText() picks it up.
    editFormat_ = format;
}

void Field::setVisible(bool visible) {
    // Setting the same value again must not make the dataset announce a layout change for nothing.
    if (visible_ == visible) return;
    visible_ = visible;
    changed();
}

void Field::changed() {
    // A field may stand alone without a dataset, as the temporary one in asDateTime() does.
    if (dataSet_) dataSet_->fieldPropertyChanged();
}

int Field::displayWidth() const {
    // A width that was set wins; zero or less means it is derived from the type. The fallbacks are
    // characters: 5 holds "False", and 19 is a date of 10, a space and a time of 8.
    if (displayWidth_ > 0) return displayWidth_;
    switch (type_) {
        case FieldType::String:
            return size_ > 0 ? size_ : 20;
        case FieldType::Boolean:
            return 5;
        case FieldType::DateTime:
            return 19;
        case FieldType::Date:
            return 10;
        case FieldType::Time:
            return 8;
        case FieldType::Memo:
        case FieldType::Blob:
            return 10;
        default:
            return 10;
    }
}

Qt::Alignment Field::alignment() const {
    // No flags set means no explicit choice, so numbers go right and the rest left.
    if (alignment_) return alignment_;
    return isNumericType(type_) ? Qt::AlignRight : Qt::AlignLeft;
}

void Field::setLookup(DataSet* lookupDataSet, const QString& keyFields,
                      const QString& lookupKeyFields, const QString& resultField) {
    // Only stores the four settings; nothing is checked or announced here.
    lookupDataSet_ = lookupDataSet;
    keyFields_ = keyFields;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = resultField;
}

QVariant Field::value() const {
    // A negative slot means the field has no place in the row. Reads then give NULL without an
    // error, as they do without a dataset, whereas setValue() throws when there is no dataset.
    if (!dataSet_ || slot_ < 0) return QVariant();
    return dataSet_->readValue(slot_);
}

bool Field::isNull() const {
    if (!dataSet_ || slot_ < 0) return true;
    return dataSet_->readIsNull(slot_);
}

void Field::setValue(const QVariant& value) {
    if (!dataSet_)
        throw Error(
            QStringLiteral("El campo '%1' no pertenece a ningún conjunto de datos.").arg(name_));
    dataSet_->writeValue(*this, value);
}

QVariant Field::oldValue() const {
    if (!dataSet_ || slot_ < 0) return QVariant();
    return dataSet_->readOldValue(slot_);
}

bool Field::readPacked(RowStore::Packed& out) const {
    if (!dataSet_ || slot_ < 0) {
        // Reports success with an empty packed value, so the typed reads need not go on to
        // value(), which would be invalid as well.
        out = {};
        return true;
    }
    return dataSet_->readPacked(slot_, out);
}

// The typed reads take the common packed values straight from the row, giving what the same
// read of value() gives; anything else goes through value().
QString Field::asString() const {
    using P = RowStore::Packed;
    P p;
    if (readPacked(p)) {
        if (p.kind == P::Null) return QString();
        // The packed kind has to agree with the field's type, because plainText() formats by type.
        // A packed 1 in a Boolean field must not come out as "1" here; it falls through and
        // becomes "True".
        if (p.kind == P::Text && (isTextType(type_) || type_ == FieldType::Unknown))
            return text::fromWindows1252(p.bytes, p.size);
        if ((p.kind == P::Int || p.kind == P::Long) && isIntegerType(type_))
            return QString::number(p.number);
        if (p.kind == P::Double && isFloatType(type_)) return text::shortestNumber(p.real);
    }
    return plainText(value());
}

int Field::asInteger() const {
    return int(asLargeInt());
}

qint64 Field::asLargeInt() const {
    RowStore::Packed p;
    // Decimals round to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5
    // gives -3. The QVariant path below rounds the same way, so both paths agree.
    if (readPacked(p))
        if (const auto n = packedNumber(p)) return n->isReal ? std::llround(n->real) : n->whole;
    const QVariant v = value();
    if (!v.isValid()) return 0;
    if (v.typeId() == QMetaType::Double) return std::llround(v.toDouble());
    // Text has to be a whole number once trimmed. "12" is read, while "12.5" and empty text throw.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok) throw Error(QStringLiteral("'%1' no es un valor entero válido").arg(v.toString()));
        return n;
    }
    return v.toLongLong();
}

double Field::asFloat() const {
    RowStore::Packed p;
    if (readPacked(p))
        if (const auto n = packedNumber(p)) return n->isReal ? n->real : double(n->whole);
    const QVariant v = value();
    if (!v.isValid()) return 0;
    // Text goes through the same parser as convert(), so a number typed by the user and one read
    // from a text field follow the same rules.
    if (v.typeId() == QMetaType::QString) {
        const auto n = text::parseNumber(v.toString());
        if (!n) throw Error(QStringLiteral("'%1' no es un valor decimal válido").arg(v.toString()));
        return *n;
    }
    return v.toDouble();
}

bool Field::asBoolean() const {
    using P = RowStore::Packed;
    P p;
    if (readPacked(p)) {
        // Decimals and text have no case here and are decided by the QVariant below.
        switch (p.kind) {
            case P::Null:
                return false;
            case P::Bool:
                return p.truth;
            case P::Int:
            case P::Long:
                return p.number != 0;
            default:
                break;
        }
    }
    const QVariant v = value();
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        // Any other text reads as false; this read raises no error, unlike convert().
        return t == u"true" || t == u"s" || t == u"si" || t == u"sí" || t == u"1" || t == u"t";
    }
    return v.toBool();
}

QDateTime Field::asDateTime() const {
    using P = RowStore::Packed;
    P p;
    if (readPacked(p)) {
        switch (p.kind) {
            case P::Null:
                return QDateTime();
            case P::DateTime:
                return wallClock(QDate::fromJulianDay(p.number),
                                 QTime::fromMSecsSinceStartOfDay(p.msecs));
            case P::Date:
                return wallClock(QDate::fromJulianDay(p.number), QTime(0, 0));
            case P::Time:
                // A time without a date gets this fixed day. The QVariant path below and format()
                // use the same one, so a time gives the same result whichever way it is read.
                return wallClock(QDate(1899, 12, 30),
                                 QTime::fromMSecsSinceStartOfDay(int(p.number)));
            default:
                break;
        }
    }
    const QVariant v = value();
    switch (v.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // Keeps the clock reading and only changes the time zone: 10:00 local becomes 10:00
            // UTC, with no shift.
            return wallClock(dt.date(), dt.time());
        }
        case QMetaType::QDate:
            return wallClock(v.toDate(), QTime(0, 0));
        case QMetaType::QTime:
            return wallClock(QDate(1899, 12, 30), v.toTime());
        case QMetaType::QString: {
            // A temporary DateTime field without a dataset lends its convert() to parse the text,
            // whatever this field's own type is. Text that is no date throws; blank text gives an
            // invalid QDateTime.
            const QVariant c =
                Field(nullptr, name_, FieldType::DateTime, 0, FieldKind::Data, false).convert(v);
            return c.toDateTime();
        }
        default:
            return QDateTime();
    }
}

QString Field::displayText() const {
    // The handler replaces the formatting altogether, masks included; true asks for display text
    // and false for edit text. It must not call displayText() or editText() on the same field,
    // which would call it again without end.
    if (onGetText) return onGetText(*this, true);
    return format(value(), true);
}

QString Field::editText() const {
    if (onGetText) return onGetText(*this, false);
    return format(value(), false);
}

void Field::setText(const QString& text) {
    // With a handler set, nothing is stored here: writing the value is up to the handler.
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    setAsString(text);
}

QString Field::plainText(const QVariant& v) const {
    if (!v.isValid()) return QString();
    // The field's type picks the form, not the type inside the QVariant, so a Date field holding a
    // QDateTime shows just the date.
    switch (type_) {
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd:
            return text::shortestNumber(v.toDouble());
        case FieldType::Boolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case FieldType::Date:
            return text::formatDate(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                                                                       : v.toDate());
        case FieldType::Time:
            return timeText(v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                                                               : v.toTime());
        case FieldType::DateTime: {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? wallClock(v.toDate(), QTime(0, 0))
                                                                : v.toDateTime();
            // Midnight is taken as "no time given": 5 March 2024 at 00:00 shows the date alone, at
            // 00:01 the date and time.
            if (dt.time() == QTime(0, 0)) return text::formatDate(dt.date());
            return text::formatDateTime(dt);
        }
        case FieldType::Blob:
            // Raw bytes are read as Windows-1252, the encoding convert() uses when text is put
            // into a blob.
            return v.typeId() == QMetaType::QByteArray ? text::fromWindows1252(v.toByteArray())
                                                       : v.toString();
        default:
            if (v.typeId() == QMetaType::QByteArray) return text::fromWindows1252(v.toByteArray());
            return v.toString();
    }
}

QString Field::format(const QVariant& v, bool display) const {
    if (!v.isValid()) return QString();
    if (isNumericType(type_)) {
        // The edit format applies to numbers only and falls back on the display format when empty.
        // With neither set, currency gets a two-decimal mask for display, and its edit text stays
        // the plain number.
        const QString& mask = !display && !editFormat_.isEmpty() ? editFormat_ : displayFormat_;
        if (!mask.isEmpty()) return text::formatNumber(v.toDouble(), mask);
        if (type_ == FieldType::Currency && display)
            return text::formatNumber(v.toDouble(), "#,##0.00");
        return plainText(v);
    }
    // The mask is for display. Edit text of a date goes through plainText(), so a mask with month
    // names never reaches an entry control.
    if (isDateType(type_) && display && !displayFormat_.isEmpty()) {
        // The mask formatter needs both parts, so a lone date gets midnight and a lone time the
        // fixed day.
        QDateTime dt;
        if (v.typeId() == QMetaType::QDate)
            dt = wallClock(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::QTime)
            dt = wallClock(QDate(1899, 12, 30), v.toTime());
        else
            dt = v.toDateTime();
        return formatDateTimeMask(dt, displayFormat_);
    }
    if (type_ == FieldType::Blob && display) return QStringLiteral("(BLOB)");
    return plainText(v);
}

// Returns the value in the type the field stores, an invalid QVariant for NULL, or throws Error.
// It changes nothing in the field.
QVariant Field::convert(const QVariant& v) const {
    if (isNullValue(v)) return QVariant();
    const bool isText = v.typeId() == QMetaType::QString;
    const QString text = isText ? v.toString() : QString();
    // Clearing an entry control means NULL for numbers, dates and truth values. In String, Memo
    // and Blob fields blank text is kept, since spaces are data there.
    if (isText && !isTextType(type_) && type_ != FieldType::Blob && text.trimmed().isEmpty())
        return QVariant();
    // Builds the error without throwing it; the callers write "throw bad(...)", so the compiler
    // sees that the path ends there.
    auto bad = [&](const char* what) -> Error {
        return Error(QStringLiteral("'%1' %2").arg(v.toString(), QString::fromUtf8(what)));
    };
    switch (type_) {
        case FieldType::String: {
            QString s = v.typeId() == QMetaType::QByteArray ? text::fromWindows1252(v.toByteArray())
                                                            : v.toString();
            // Longer text is cut without an error: size 3 turns "abcd" into "abc". Size 0 means no
            // limit.
            if (size_ > 0 && s.size() > size_) s.truncate(size_);
            return s;
        }
        case FieldType::Memo:
            return v.typeId() == QMetaType::QByteArray ? text::fromWindows1252(v.toByteArray())
                                                       : v.toString();
        case FieldType::Blob:
            if (v.typeId() == QMetaType::QByteArray) return v;
            return text::toWindows1252OrThrow(v.toString(), name_);
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::LargeInt: {
            qint64 n = 0;
            if (isText) {
                bool ok = false;
                // Text must be a whole number, so "12.5" throws, whereas the number 12.5 is
                // rounded to 13 below.
                n = text.trimmed().toLongLong(&ok);
                if (!ok) throw bad("no es un valor entero válido");
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                const double d = v.toDouble();
                // llround() has no defined result outside the 64-bit range, so NaN, infinities and
                // values close to that limit, about 9.22e18, are refused first.
                if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                    throw bad("no es un valor entero válido");
                n = std::llround(d);
            } else if (v.typeId() == QMetaType::Bool) {
                n = v.toBool() ? 1 : 0;
            } else {
                bool ok = false;
                n = v.toLongLong(&ok);
                if (!ok) throw bad("no es un valor entero válido");
            }
            // Returned as 64 bits before the range check. The narrower types all leave as int, so
            // the stored type does not depend on what came in.
            if (type_ == FieldType::LargeInt) return n;
            // The same number can fit one type and not another: 40000 throws for SmallInt, which
            // ends at 32767, and passes for Word, which ends at 65535.
            if (!fitsIntegerType(type_, n))
                throw Error(QStringLiteral("El valor %1 está fuera del rango del campo '%2'.")
                                .arg(n)
                                .arg(displayLabel()));
            return int(n);
        }
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd: {
            if (isText) {
                // The raw text is passed on untrimmed; a failed parse throws and is not taken as
                // 0.
                const auto n = text::parseNumber(text);
                if (!n) throw bad("no es un valor decimal válido");
                return *n;
            }
            if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) throw bad("no es un valor decimal válido");
            return d;
        }
        case FieldType::Boolean: {
            if (isText) {
                // Text must be one of the listed words, whatever its case, and anything else
                // throws. Other values follow QVariant, where a nonzero number is true.
                const QString t = text.trimmed().toLower();
                if (t == u"true" || t == u"t" || t == u"1" || t == u"s" || t == u"si" ||
                    t == u"sí" || t == u"y" || t == u"yes")
                    return true;
                if (t == u"false" || t == u"f" || t == u"0" || t == u"n" || t == u"no")
                    return false;
                throw bad("no es un valor lógico válido");
            }
            return v.toBool();
        }
        case FieldType::Date: {
            if (isText) {
                // Only the part before the first space is parsed, so a time after the date is
                // dropped unchecked.
                const auto d = text::parseDate(text.trimmed().section(u' ', 0, 0));
                if (!d) throw bad("no es una fecha válida");
                return *d;
            }
            // The time of day is dropped, so a Date field never stores one.
            if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
            if (v.typeId() == QMetaType::QDate) return v;
            throw bad("no es una fecha válida");
        }
        case FieldType::Time: {
            if (isText) {
                const auto t = parseTime(text);
                if (!t) throw bad("no es una hora válida");
                return *t;
            }
            // The mirror of the Date case: the day is dropped and the time kept.
            if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
            if (v.typeId() == QMetaType::QTime) return v;
            throw bad("no es una hora válida");
        }
        case FieldType::DateTime: {
            if (isText) {
                const QString t = text.trimmed();
                // The first space splits date from time. Without one the time is midnight; with
                // one, the rest must be a valid time or the whole text is refused.
                const qsizetype space = t.indexOf(u' ');
                const auto d = text::parseDate(space < 0 ? t : t.left(space));
                if (!d) throw bad("no es una fecha válida");
                QTime time(0, 0);
                if (space >= 0) {
                    const auto parsed = parseTime(t.mid(space + 1));
                    if (!parsed) throw bad("no es una fecha válida");
                    time = *parsed;
                }
                return wallClock(*d, time);
            }
            if (v.typeId() == QMetaType::QDate) return wallClock(v.toDate(), QTime(0, 0));
            if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                // A UTC value is already in the stored form. Others keep their clock reading and
                // are relabelled as UTC, so 10:00 local is stored as 10:00.
                if (dt.timeSpec() == Qt::UTC) return v;
                return wallClock(dt.date(), dt.time());
            }
            throw bad("no es una fecha válida");
        }
        case FieldType::Unknown:
            // With no known type there is nothing to convert to, so the value passes unchanged.
            return v;
    }
    return v;
}

}  // namespace data
