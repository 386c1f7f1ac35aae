#pragma once

#include "platform/data/rowstore.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {

class DataSet;

enum class FieldType {
    Unknown,
    String,
    SmallInt,
    Integer,
    Word,
    AutoInc,
    LargeInt,
    Float,
    Currency,
    Bcd,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
};

enum class FieldKind { Data, Calculated, Lookup };

bool isIntegerType(FieldType type);
bool isFloatType(FieldType type);  // Float, Currency, Bcd
inline bool isNumericType(FieldType type) {
    return isIntegerType(type) || isFloatType(type);
}

// One column of a dataset. A field holds no value itself: it reads and writes the dataset's
// active row (the current row, or the row being calculated or shown). Fields are created and
// owned by their dataset (DataSet::addField for persistent ones, the dataset's open for the
// others).
//
// Values are QVariants of the field's own type: int (SmallInt, Integer, Word, AutoInc), qint64
// (LargeInt), double (Float, Currency, Bcd), bool, QDate, QTime, QDateTime in Qt::UTC as a
// wall-clock value (DateTime), QString (String, Memo), QByteArray (Blob); NULL is an invalid
// QVariant.
class Field {
public:
    ~Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet* dataSet() const { return dataSet_; }
    const QString& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    FieldKind kind() const { return kind_; }
    bool isCalculated() const { return kind_ != FieldKind::Data; }
    // Declared in code (kept across close and open) rather than made by the open.
    bool isPersistent() const { return persistent_; }
    // Position in the dataset's field list.
    int index() const { return slot_; }

    // Characters of a string field; decimals of a BCD field; 0 for the other types.
    int size() const { return size_; }
    void setSize(int size);
    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& label);
    // Numbers: a mask for text::formatNumber ("#,##0.00"). Dates: a date mask ("dd/mm/yyyy",
    // "dd/mm/yyyy hh:nn"). Empty: the plain text.
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format);
    // Numbers only; when empty the edit text uses the display format.
    const QString& editFormat() const { return editFormat_; }
    void setEditFormat(const QString& format);
    bool required() const { return required_; }
    void setRequired(bool required) { required_ = required; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // "TABLE.COLUMN" of the column the field comes from, empty for expressions.
    const QString& origin() const { return origin_; }
    void setOrigin(const QString& origin) { origin_ = origin; }
    // Given to the field when a new row starts, before the new-record hook.
    const QVariant& defaultValue() const { return default_; }
    void setDefaultValue(const QVariant& value) { default_ = value; }
    int displayWidth() const;
    void setDisplayWidth(int width) { displayWidth_ = width; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

    // Lookup fields: the value of `resultField` in the row of `lookupDataSet` whose
    // `lookupKeyFields` equal this dataset's `keyFields` (names separated by ';').
    void setLookup(DataSet* lookupDataSet, const QString& keyFields, const QString& lookupKeyFields,
                   const QString& resultField);
    DataSet* lookupDataSet() const { return lookupDataSet_; }
    const QString& keyFields() const { return keyFields_; }
    const QString& lookupKeyFields() const { return lookupKeyFields_; }
    const QString& lookupResultField() const { return lookupResultField_; }

    // The value in the active row; NULL when there is none.
    QVariant value() const;
    // Writes the active row: the dataset must be editing or inserting (calculated fields also
    // while their row is calculated). Converted to the field's type; an empty text given to a
    // field that is not a string stores NULL.
    void setValue(const QVariant& value);
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    // The value when the edit began (the row as fetched or last posted); NULL while inserting.
    QVariant oldValue() const;

    // NULL reads as "", 0, false and an invalid date.
    QString asString() const;
    void setAsString(const QString& text) { setValue(text); }
    int asInteger() const;
    void setAsInteger(int value) { setValue(value); }
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 value) { setValue(value); }
    double asFloat() const;
    void setAsFloat(double value) { setValue(value); }
    bool asBoolean() const;
    void setAsBoolean(bool value) { setValue(value); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& value) { setValue(value); }

    // The text a control shows (display format) and the one it edits (edit format), through
    // onGetText when set.
    QString displayText() const;
    QString editText() const;
    // What a control writes back: through onSetText when set, else as setAsString.
    void setText(const QString& text);

    // `value` in the field's type; throws data::Error when it does not convert.
    QVariant convert(const QVariant& value) const;
    // The text of a value of this field, as displayText (display) or editText gives it.
    QString format(const QVariant& value, bool display) const;

    // Form handlers. onValidate runs before a value is stored (throw to refuse it), onChange
    // after; onGetText replaces displayText/editText, onSetText replaces setText.
    std::function<void(Field&, const QVariant&)> onValidate;
    std::function<void(Field&)> onChange;
    std::function<QString(const Field&, bool displayText)> onGetText;
    std::function<void(Field&, const QString&)> onSetText;

private:
    friend class DataSet;
    Field(DataSet* dataSet, const QString& name, FieldType type, int size, FieldKind kind,
          bool persistent);
    QString plainText(const QVariant& value) const;
    // The value as its row packs it, so a typed read needs no QVariant; false when the row is
    // read through its values.
    bool readPacked(RowStore::Packed& out) const;
    void changed();

    DataSet* dataSet_;
    QString name_;
    FieldType type_;
    FieldKind kind_;
    bool persistent_;
    int slot_ = -1;
    int size_ = 0;
    QString label_;
    QString displayFormat_;
    QString editFormat_;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    QString origin_;
    QVariant default_;
    int displayWidth_ = 0;
    Qt::Alignment alignment_;
    DataSet* lookupDataSet_ = nullptr;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
};

// "dd/mm/yyyy hh:nn:ss"-style masks: d dd m mm yy yyyy h hh n nn s ss z zzz, 'm' after an hour
// meaning minutes, quoted text copied. Month and day names in Spanish (mmm, mmmm, ddd, dddd).
QString formatDateTimeMask(const QDateTime& value, const QString& mask);

}  // namespace data
