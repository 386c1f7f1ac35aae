/*
 * Keeps a buffer of rows with a cursor, an edit state and a list of listening sources, over data
 * that derived classes fetch and store through hooks such as internalOpen, fetchRows and
 * internalPost. Rows arrive in chunks as navigation or searches need them and are held packed in
 * store_; the row being edited is the exception, its values living in edit_ until post packs them
 * or cancel drops them. Field reads go to the row under calculation first, then to the row textAt
 * is showing, then to the cursor. Changes reach the sources through notify, as before and after
 * pairs where rows move, and are gathered into one reset while controls are disabled. Navigation
 * first ends a pending edit through checkBrowseMode.
 */
#include "platform/data/dataset.h"

#include "platform/data/datasource.h"
#include "platform/data/error.h"
#include "platform/data/integerrange.h"
#include "platform/ui/guard.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace data {

namespace {

// Splits a semicolon list of field names and ignores blank parts: "A; ;B" gives A and B.
QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) out << name;
    }
    return out;
}

// Drops blanks only, and only at the end, so that values padded to a column's width compare equal
// to unpadded ones. Tabs and leading blanks count as content.
QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}

// The events that speak of row positions. notify holds these back while the whole buffer is being
// reset, and turns them into a single reset while controls are disabled.
bool isRowEvent(DataEvent event) {
    switch (event) {
        case DataEvent::RowsAboutToBeInserted:
        case DataEvent::RowsInserted:
        case DataEvent::RowsAboutToBeRemoved:
        case DataEvent::RowsRemoved:
        case DataEvent::RowChanged:
            return true;
        default:
            return false;
    }
}

// Stores a packed value into `slot` as a field of `type` and `size` takes it, when that needs
// no conversion beyond a copy, a widening or a truncation of its text; false when it needs more
// (decoding, parsing, a range error), which the caller does through QVariant.
bool putPacked(RowStore& store, int slot, FieldType type, int size, const RowStore::Packed& p) {
    using P = RowStore::Packed;
    // A null leaves the slot unwritten and still counts as done, so the caller does not try the
    // slower way.
    if (p.kind == P::Null) return true;
    switch (type) {
        case FieldType::String:
        case FieldType::Memo: {
            if (p.kind != P::Text) return false;
            // Only String fields are cut to their size: 14 bytes for a field of size 10 store the
            // first 10, while a Memo or a field of size 0 keeps them all.
            qsizetype n = p.size;
            // a Windows-1252 byte is one character
            if (type == FieldType::String && size > 0 && n > size) n = size;
            store.setText(slot, p.bytes, n);
            return true;
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::LargeInt: {
            qint64 n = 0;
            if (p.kind == P::Int || p.kind == P::Long)
                n = p.number;
            else if (p.kind == P::Bool)
                n = p.truth ? 1 : 0;
            else
                return false;
            if (type == FieldType::LargeInt) {
                store.setLong(slot, n);
                return true;
            }
            if (!fitsIntegerType(type, n)) return false;  // the conversion's own message
            store.setInt(slot, qint32(n));
            return true;
        }
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd:
            if (p.kind == P::Double)
                store.setDouble(slot, p.real);
            else if (p.kind == P::Int || p.kind == P::Long)
                store.setDouble(slot, double(p.number));
            else if (p.kind == P::Bool)
                store.setDouble(slot, p.truth ? 1.0 : 0.0);
            else
                return false;
            return true;
        case FieldType::Boolean:
            if (p.kind != P::Bool) return false;
            store.setBool(slot, p.truth);
            return true;
        case FieldType::Date:
            // For a timestamp p.number is the day and p.msecs the time within it. A date field
            // takes the first and drops the second; the time field below does the reverse.
            if (p.kind != P::Date && p.kind != P::DateTime) return false;
            store.setDate(slot, p.number);
            return true;
        case FieldType::Time:
            if (p.kind == P::Time)
                store.setTime(slot, int(p.number));
            else if (p.kind == P::DateTime)
                store.setTime(slot, p.msecs);
            else
                return false;
            return true;
        case FieldType::DateTime:
            // a timestamp is kept packed only as a UTC wall clock, as the field holds it
            if (p.kind == P::DateTime)
                store.setDateTime(slot, p.number, p.msecs);
            else if (p.kind == P::Date)
                store.setDateTime(slot, p.number, 0);
            else
                return false;
            return true;
        default:
            return false;
    }
}

}  // namespace

DataSet::DataSet() = default;

DataSet::~DataSet() {
    // Walks a copy, so a source that detaches itself while told the dataset has gone does not
    // disturb the loop.
    const std::vector<DataSource*> sources = sources_;
    for (DataSource* source : sources) source->datasetGone();
}

QString DataSet::prefixed(const QString& message) const {
    return name_.isEmpty() ? message : name_ + QStringLiteral(": ") + message;
}

void DataSet::fail(const QString& message) const {
    throw Error(prefixed(message));
}

void DataSet::checkActive() const {
    if (!active()) fail(QStringLiteral("Operación no permitida con el conjunto de datos cerrado."));
}

void DataSet::checkBiDirectional() const {
    if (uniDirectional_)
        fail(QStringLiteral("Operación no permitida en un conjunto de datos unidireccional."));
}

// Stored rows are read by field slot, so adding or removing fields under an open buffer would make
// old rows answer for the wrong fields.
void DataSet::checkFieldsChangeable() const {
    if (active())
        fail(QStringLiteral("No se pueden cambiar los campos con el conjunto de datos abierto."));
}

// ---------------------------------------------------------------------------------------------
// Fields

Field& DataSet::fieldByName(const QString& name) const {
    Field* field = findField(name);
    if (!field) fail(QStringLiteral("Campo '%1' no encontrado.").arg(name));
    return *field;
}

// Names are matched without regard to case or surrounding blanks, as the index keys are stored in
// capitals. Returns null when there is no such field; fieldByName throws instead.
Field* DataSet::findField(const QString& name) const {
    return byName_.value(name.trimmed().toUpper(), nullptr);
}

QStringList DataSet::fieldNames() const {
    QStringList out;
    for (const auto& field : fields_) out << field->fieldName();
    return out;
}

// Rebuilds slots, the name index and hasCalcFields_ from the order of fields_. It must follow any
// removal or reordering, because a slot is the field's position in the vector.
void DataSet::renumberFields() {
    byName_.clear();
    hasCalcFields_ = false;
    for (size_t i = 0; i < fields_.size(); ++i)
        indexField(fields_[i].get(), int(i), fields_[i]->fieldName().toUpper());
}

void DataSet::indexField(Field* field, int slot, const QString& key) {
    field->slot_ = slot;
    byName_.insert(key, field);
    // Only ever switched on here; renumberFields clears it first, which is how it goes off again
    // when the last calculated field is removed.
    if (field->kind() != FieldKind::Data) hasCalcFields_ = true;
}

// Adds a field the program declares. The dataset owns it and the pointer returned lives until the
// field is removed. Declaring a data field drops the fields made by the last open, while adding a
// calculated or lookup field keeps them and goes after them.
Field* DataSet::addField(const QString& name, FieldType type, int size, FieldKind kind) {
    checkFieldsChangeable();
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) fail(QStringLiteral("Un campo necesita nombre."));
    // declared data fields replace the ones the last open made
    if (kind == FieldKind::Data &&
        std::erase_if(fields_, [](const auto& f) { return !f->isPersistent(); }) > 0)
        renumberFields();
    // the name's key is made once, for the check and the index
    const QString key = trimmed.toUpper();
    if (byName_.contains(key)) fail(QStringLiteral("El campo '%1' ya existe.").arg(trimmed));
    // the new field goes last: only its own number and name are added, not every field's again
    Field* field = new Field(this, trimmed, type, size, kind, true);
    fields_.push_back(std::unique_ptr<Field>(field));
    indexField(field, int(fields_.size() - 1), key);
    return field;
}

Field* DataSet::addCalculatedField(const QString& name, FieldType type, int size) {
    return addField(name, type, size, FieldKind::Calculated);
}

Field* DataSet::addLookupField(const QString& name, FieldType type, int size,
                               DataSet* lookupDataSet, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& resultField) {
    Field* field = addField(name, type, size, FieldKind::Lookup);
    field->setLookup(lookupDataSet, keyFields, lookupKeyFields, resultField);
    return field;
}

// Deletes the field as well as unlisting it, so pointers to it are dead afterwards, and the slots
// of the fields behind it move down by one.
void DataSet::removeField(Field* field) {
    checkFieldsChangeable();
    std::erase_if(fields_, [field](const auto& f) { return f.get() == field; });
    renumberFields();
}

void DataSet::clearFields() {
    checkFieldsChangeable();
    fields_.clear();
    renumberFields();
}

bool DataSet::hasPersistentDataFields() const {
    return std::any_of(fields_.begin(), fields_.end(), [](const auto& f) {
        return f->isPersistent() && f->kind() == FieldKind::Data;
    });
}

// The field is marked as not persistent, so bindFields is free to replace it at a later open, and
// a declared data field pushes it out.
Field* DataSet::makeDefaultField(const QString& name, FieldType type, int size) {
    fields_.push_back(
        std::unique_ptr<Field>(new Field(this, name, type, size, FieldKind::Data, false)));
    renumberFields();
    return fields_.back().get();
}

// True when the fields are exactly one default field per column, in the same order, followed only
// by persistent ones. Names must agree to the letter; a changed size or origin does not matter,
// since bindFields refreshes both.
bool DataSet::sameDataFields(const std::vector<ColumnInfo>& columns) const {
    size_t data = 0;
    while (data < fields_.size() && !fields_[data]->isPersistent()) ++data;
    if (data != columns.size()) return false;
    // the fields the program declared or calculates come after the columns' own
    for (size_t i = data; i < fields_.size(); ++i)
        if (!fields_[i]->isPersistent()) return false;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Field& field = *fields_[i];
        if (field.dataType() != columns[i].type || field.fieldName() != columns[i].name)
            return false;
    }
    return true;
}

// Matches the columns of an opened statement to fields and returns, for each column, the slot its
// values go to, or -1 when no field wants it. Declared data fields take precedence and decide
// which columns are kept; otherwise there is one field per column, reused from the last open where
// possible.
std::vector<int> DataSet::bindFields(const std::vector<ColumnInfo>& columns) {
    std::vector<int> map(columns.size(), -1);
    auto columnNamed = [&](const QString& name) -> int {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    };
    // With declared data fields, a column nobody declared stays at -1, but a declared field
    // without a column is an error. Slots are settled by renumberFields before the map records
    // them.
    if (hasPersistentDataFields()) {
        std::erase_if(fields_, [](const auto& f) { return !f->isPersistent(); });
        renumberFields();
        for (const auto& field : fields_) {
            if (field->kind() != FieldKind::Data) continue;
            const int column = columnNamed(field->fieldName());
            if (column < 0)
                fail(QStringLiteral("Campo '%1' no encontrado.").arg(field->fieldName()));
            map[size_t(column)] = field->index();
            // What the program set on the field wins; the column only fills in an empty origin or
            // a size of 0.
            if (field->origin().isEmpty()) field->setOrigin(columns[size_t(column)].origin);
            if (field->size() == 0) field->setSize(columns[size_t(column)].size);
        }
        return map;
    }
    // The same columns as the last open, in the same order (a record opened again on another
    // key): every field stays where it is, its number and name as they were.
    if (sameDataFields(columns)) {
        for (size_t i = 0; i < columns.size(); ++i) {
            Field& field = *fields_[i];
            field.setSize(columns[i].size);
            field.setOrigin(columns[i].origin);
            map[i] = int(i);
        }
        return map;
    }
    // One field per column; those of the last open that still fit are kept, so pointers the
    // program holds stay valid across reopening the same statement.
    std::vector<std::unique_ptr<Field>> previous;
    // Declared data fields took the first branch, so what is persistent here is calculated or
    // lookup fields. They are put back after the columns.
    std::vector<std::unique_ptr<Field>> persistent;
    for (auto& field : fields_)
        (field->isPersistent() ? persistent : previous).push_back(std::move(field));
    fields_.clear();
    byName_.clear();
    QHash<QString, int> used;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& column = columns[i];
        QString name = column.name;
        // the same name twice (a join without aliases) gets a suffix, as NOMBRE_1
        for (int n = 1; used.contains(name.toUpper()); ++n)
            name = column.name + u'_' + QString::number(n);
        used.insert(name.toUpper(), 1);
        std::unique_ptr<Field> field;
        // An entry already taken is null, so no old field serves two columns. One whose type has
        // changed is not reused, and the fields left over are deleted with `previous` on return.
        for (auto& old : previous) {
            if (old && old->fieldName().compare(name, Qt::CaseInsensitive) == 0 &&
                old->dataType() == column.type) {
                field = std::move(old);
                break;
            }
        }
        if (!field) {
            field.reset(new Field(this, name, column.type, column.size, FieldKind::Data, false));
            field->setRequired(column.required);
        }
        field->setSize(column.size);
        field->setOrigin(column.origin);
        fields_.push_back(std::move(field));
        map[i] = int(i);
    }
    // Going last keeps column i at slot i, as map already says. A calculated field may not share a
    // name with a column, since the name index can hold only one of them.
    for (auto& field : persistent) {
        if (used.contains(field->fieldName().toUpper()))
            fail(QStringLiteral("El campo '%1' ya existe.").arg(field->fieldName()));
        fields_.push_back(std::move(field));
    }
    renumberFields();
    return map;
}

void DataSet::fieldPropertyChanged() {
    if (active()) notify(DataEvent::LayoutChanged);
}

// ---------------------------------------------------------------------------------------------
// Values

int DataSet::activeIndex() const {
    // A row under calculation has no place in the buffer, hence -1. Otherwise the row textAt is
    // showing comes before the cursor, provided it still exists.
    if (calcRow_) return -1;
    if (viewRow_ >= 0 && size_t(viewRow_) < rows_.size()) return viewRow_;
    return cursor_;
}

// `index` must be a buffered row. The loose row, the one whose values sit in edit_, is read from
// there, since its packed data is missing or out of date while it is edited.
QVariant DataSet::valueOf(int index, int slot) const {
    if (isLoose(index))
        return slot >= 0 && size_t(slot) < edit_.size() ? edit_[size_t(slot)] : QVariant();
    return store_.value(rows_[size_t(index)].data, slot);
}

void DataSet::valuesOf(int index, std::vector<QVariant>& out) const {
    if (isLoose(index)) {
        out = edit_;
        return;
    }
    // Before any row has been packed there is no layout to read, so the row reads as null in every
    // field.
    if (store_.hasLayout())
        store_.values(rows_[size_t(index)].data, out);
    else
        out.assign(fields_.size(), QVariant());
}

// Gives the store one slot per field, marked wide for 64-bit integers, floating values, timestamps
// and unknown types. Needed before anything is packed; it returns at once when the slot count
// already matches.
void DataSet::ensureLayout() {
    if (store_.hasLayout() && store_.slotCount() == int(fields_.size())) return;
    std::vector<bool> wide;
    for (const auto& field : fields_) {
        switch (field->dataType()) {
            case FieldType::LargeInt:
            case FieldType::Float:
            case FieldType::Currency:
            case FieldType::Bcd:
            case FieldType::DateTime:
            case FieldType::Unknown:
                wide.push_back(true);
                break;
            default:
                wide.push_back(false);
        }
    }
    store_.setLayout(wide);
}

void DataSet::storeValues(int index, const std::vector<QVariant>& values) {
    ensureLayout();
    Row& row = rows_[size_t(index)];
    // The old block is given back before the new one is packed, so repeated edits of a row do not
    // pile up its earlier versions. `values` must therefore not depend on the old block.
    releaseRow(row);
    row.data = store_.pack(values);
}

// Moves the edited values into the packed store and ends the loose state. If the row has left the
// buffer in the meantime, its values are simply dropped.
void DataSet::packLoose() {
    if (looseId_ == 0) return;
    const int index = indexOf(Bookmark{looseId_});
    looseId_ = 0;
    if (index >= 0) storeValues(index, edit_);
    edit_.clear();
}

void DataSet::compactIfWasteful() {
    // Never in the middle of a fetch: rows staged by then are not yet in rows_, so their blocks
    // would be missing from the list of blocks in use.
    if (fetching_ || !store_.wasteful()) return;
    std::vector<RowStore::Block*> used;
    used.reserve(rows_.size());
    for (Row& row : rows_) used.push_back(&row.data);
    store_.compact(used);
}

// What a field reads: the row under calculation if there is one, else the active row, and null
// when there is no row at all.
QVariant DataSet::readValue(int slot) const {
    if (calcRow_)
        return slot >= 0 && size_t(slot) < calcRow_->size() ? (*calcRow_)[size_t(slot)]
                                                            : QVariant();
    const int index = activeIndex();
    if (index < 0) return QVariant();
    return valueOf(index, slot);
}

// Gives the value without building a QVariant. False means the row is held as QVariants, being
// edited or calculated, and the caller must use readValue; with no active row it succeeds with an
// empty value.
bool DataSet::readPacked(int slot, RowStore::Packed& out) const {
    if (calcRow_) return false;
    const int index = activeIndex();
    if (index < 0) {
        out = {};
        return true;
    }
    if (isLoose(index)) return false;
    out = store_.packed(rows_[size_t(index)].data, slot);
    return true;
}

bool DataSet::readIsNull(int slot) const {
    if (calcRow_ || looseId_ != 0) return !readValue(slot).isValid();
    const int index = activeIndex();
    if (index < 0) return true;
    return store_.isNull(rows_[size_t(index)].data, slot);
}

// Reads the cursor's row even while textAt is showing another row or a calculation is running.
QVariant DataSet::currentValue(int slot) const {
    if (cursor_ < 0) return QVariant();
    return valueOf(cursor_, slot);
}

// The value from before the edit exists only for the row being edited. Another row shown by
// textAt, or a row under calculation, answers with its ordinary value.
QVariant DataSet::readOldValue(int slot) const {
    const bool onCurrent = !calcRow_ && (viewRow_ < 0 || viewRow_ == cursor_);
    if (editing() && onCurrent && size_t(slot) < original_.size()) return original_[size_t(slot)];
    return readValue(slot);
}

void DataSet::writeValue(Field& field, const QVariant& value) {
    checkActive();
    // During a calculation only calculated and lookup fields may be set. The value goes straight
    // into the row being calculated, without events, validation or a change to the edit state.
    if (calcRow_) {
        if (field.kind() == FieldKind::Data)
            fail(QStringLiteral("El conjunto de datos no está en modo de edición o inserción."));
        (*calcRow_)[size_t(field.index())] = field.convert(value);
        return;
    }
    if (!editing())
        fail(QStringLiteral("El conjunto de datos no está en modo de edición o inserción."));
    if (field.readOnly() || field.kind() == FieldKind::Lookup)
        fail(QStringLiteral("El campo '%1' no se puede modificar.").arg(field.displayLabel()));
    // Conversion and validation come before the store, so an exception from either leaves the
    // edited row as it was.
    QVariant converted = field.convert(value);
    if (field.onValidate) field.onValidate(field, converted);
    edit_[size_t(field.index())] = std::move(converted);
    touchBuffer();
    // Only data fields count as a modification. An edit that touched nothing else is cancelled by
    // checkBrowseMode, not posted.
    if (field.kind() == FieldKind::Data) {
        modified_ = true;
        if (autoCalcFields_ && hasCalcFields_) calculate(edit_);
    }
    notify(DataEvent::RecordChanged, {.field = &field});
    if (field.onChange) field.onChange(field);
}

// Fills the non-data fields of `values`, one value per slot. calcRow_ points field reads and
// writes at that vector meanwhile; the earlier pointer is put back even after an exception, so
// calculations can nest.
void DataSet::calculate(std::vector<QVariant>& values) {
    std::vector<QVariant>* saved = calcRow_;
    calcRow_ = &values;
    const auto restore = qScopeGuard([&] { calcRow_ = saved; });
    // Cleared first, so a field that neither its lookup nor the handler sets comes out null
    // instead of keeping its last result.
    for (const auto& field : fields_) {
        if (field->kind() == FieldKind::Data) continue;
        values[size_t(field->index())] = QVariant();
    }
    // Resolved in field order: a lookup keyed on another lookup finds its value only if that one
    // comes earlier. When the other dataset is closed, unidirectional or this same one, the field
    // stays null.
    for (const auto& field : fields_) {
        if (field->kind() != FieldKind::Lookup) continue;
        DataSet* other = field->lookupDataSet();
        if (!other || !other->active() || other == this || other->uniDirectional()) continue;
        QVariantList keys;
        for (const QString& name : splitNames(field->keyFields()))
            keys << fieldByName(name).value();
        // findRow takes one key as the bare value and several as a list, so a list of one has to
        // be unwrapped.
        const QVariant key = keys.size() == 1 ? keys.front() : QVariant(keys);
        values[size_t(field->index())] = field->convert(
            other->lookup(field->lookupKeyFields(), key, field->lookupResultField()));
    }
    // Runs last, with calcRow_ still set, so the handler can read the lookups just found.
    doOnCalcFields();
}

// Reads buffered rows only. A row not fetched yet, or a field of another dataset, gives null.
QVariant DataSet::valueAt(int row, const Field& field) const {
    if (row < 0 || size_t(row) >= rows_.size() || field.dataSet() != this) return QVariant();
    return valueOf(row, field.index());
}

QString DataSet::textAt(int row, const Field& field, bool display) const {
    if (row < 0 || size_t(row) >= rows_.size() || field.dataSet() != this) return QString();
    // Field texts are made from the active row, so that row is switched for the length of the
    // call. The cursor stays put and no event is sent; the guard restores the view even if
    // formatting throws.
    const int saved = viewRow_;
    viewRow_ = row;
    const auto restore = qScopeGuard([&] { viewRow_ = saved; });
    return display ? field.displayText() : field.editText();
}

// Begins a row that is written slot by slot straight into the store; finishRow must close it and
// returns the row to put in the buffer.
RowStore& DataSet::startRow() {
    ensureLayout();
    store_.begin();
    return store_;
}

DataSet::Row DataSet::finishRow() {
    Row row;
    row.id = nextId_++;
    // Without calculated fields the packed row is final. Otherwise its values are read back, the
    // calculated ones worked out from them, and the whole row packed again.
    if (!hasCalcFields_) {
        row.data = store_.finish();
        return row;
    }
    std::vector<QVariant> values;
    store_.written(values);
    calculate(values);
    row.data = store_.pack(values);
    return row;
}

// Copies a field of another dataset into the row begun by startRow. The packed value is moved
// directly when putPacked can take it; if not, it goes through QVariant and the target field's
// conversion. A missing source row or a null leaves the slot unwritten.
void DataSet::copyIntoRow(int slot, const Field& source) {
    const Field& target = *fields_[size_t(slot)];
    const DataSet* from = source.dataSet();
    // the source's active row as its fields read it; a row being edited or calculated is
    // read through its values
    if (from && !from->calcRow_ && source.index() >= 0) {
        const int index = from->activeIndex();
        if (index < 0) return;
        if (!from->isLoose(index) && from->store_.hasLayout() &&
            putPacked(store_, slot, target.dataType(), target.size(),
                      from->store_.packed(from->rows_[size_t(index)].data, source.index())))
            return;
    }
    const QVariant value = source.value();
    if (value.isValid()) store_.setValue(slot, target.convert(value));
}

// Sets a value on the current row outside the normal edit rules: no edit state is required,
// read-only is not checked, and neither modified_ nor the calculated fields change. Sources hear
// of the one field.
void DataSet::setInitialValue(Field& field, const QVariant& value) {
    if (cursor_ < 0) return;
    touchBuffer();
    if (isLoose(cursor_)) {
        edit_[size_t(field.index())] = field.convert(value);
    } else {
        std::vector<QVariant> values;
        valuesOf(cursor_, values);
        values[size_t(field.index())] = field.convert(value);
        storeValues(cursor_, values);
    }
    notify(DataEvent::RecordChanged, {.field = &field});
}

void DataSet::replaceCurrentValues(const std::vector<std::pair<int, QVariant>>& values) {
    if (cursor_ < 0) return;
    touchBuffer();
    const bool loose = isLoose(cursor_);
    std::vector<QVariant> stored;
    if (!loose) valuesOf(cursor_, stored);
    // Writes into the edit buffer when the current row is being edited, otherwise into an unpacked
    // copy that is stored again below. Calculated fields are worked out once, after all the new
    // values are in.
    std::vector<QVariant>& row = loose ? edit_ : stored;
    for (const auto& [slot, value] : values) {
        if (slot < 0 || size_t(slot) >= row.size()) continue;
        row[size_t(slot)] = fields_[size_t(slot)]->convert(value);
    }
    if (hasCalcFields_) calculate(row);
    if (!loose) storeValues(cursor_, stored);
    notify(DataEvent::RowChanged, {.first = cursor_, .last = cursor_});
    notify(DataEvent::RecordChanged);
}

// ---------------------------------------------------------------------------------------------
// Buffer

int DataSet::fetchRows(std::vector<Row>&, int) {
    // The base class has no rows to offer. A derived class adds up to the requested number to the
    // vector; stageChunk goes by what the vector holds, not by this result.
    return 0;
}

void DataSet::internalPost(bool) {}

int DataSet::fetchChunkIntoBuffer() {
    // a link that asks for rows while told of the last ones gets none
    if (fetching_) return 0;
    const int count = stageChunk();
    // Has to wait until stageChunk has returned, because compaction refuses to run while fetching_
    // is set.
    compactIfWasteful();
    return count;
}

int DataSet::stageChunk() {
    fetching_ = true;
    const auto done = qScopeGuard([&] { fetching_ = false; });
    // Rows are collected apart first: a fetch that throws leaves rows_ untouched, and the events
    // below can name the exact range before anything is inserted.
    std::vector<Row> staged;
    staged.reserve(size_t(chunk_));
    fetchRows(staged, chunk_);
    if (staged.empty()) return 0;
    // Notes whether ids still rise along the buffer, which lets indexOf search by halves. Ids 4,
    // 5, 7 keep the flag; a 6 after the 7 clears it until the buffer is emptied.
    if (idsAscending_) {
        quint64 last = rows_.empty() ? 0 : rows_.back().id;
        for (const Row& row : staged) {
            if (row.id <= last) idsAscending_ = false;
            last = row.id;
        }
    }
    // A unidirectional set gives up the rows before the cursor with each new chunk. At cursor 49,
    // rows 0 to 48 go, dropped_ grows by 49 and the current row becomes row 0.
    if (uniDirectional_ && cursor_ > 0) {
        // only the current row is kept
        touchBuffer();
        notify(DataEvent::RowsAboutToBeRemoved, {.first = 0, .last = cursor_ - 1});
        for (int i = 0; i < cursor_; ++i) releaseRow(rows_[size_t(i)]);
        rows_.erase(rows_.begin(), rows_.begin() + cursor_);
        dropped_ += cursor_;
        const int gone = cursor_;
        cursor_ = 0;
        notify(DataEvent::RowsRemoved, {.first = 0, .last = gone - 1});
    }
    const int first = int(rows_.size());
    const int count = int(staged.size());
    // Both ends of the range are inclusive: 20 rows added to a buffer of 50 are announced as 50 to
    // 69.
    notify(DataEvent::RowsAboutToBeInserted, {.first = first, .last = first + count - 1});
    rows_.insert(rows_.end(), std::make_move_iterator(staged.begin()),
                 std::make_move_iterator(staged.end()));
    notify(DataEvent::RowsInserted, {.first = first, .last = first + count - 1});
    return count;
}

// Fetches until the buffer reaches `index` or the data ends, and says whether the row exists. A
// chunk that brings nothing stops the loop even if more rows were promised, or it would never end.
bool DataSet::ensureRow(int index) {
    while (index >= int(rows_.size()) && hasMoreRows())
        if (fetchChunkIntoBuffer() == 0) break;
    return index >= 0 && index < int(rows_.size());
}

int DataSet::fetchMore() {
    checkActive();
    if (!hasMoreRows()) return 0;
    return fetchChunkIntoBuffer();
}

void DataSet::fetchAll() {
    checkActive();
    while (hasMoreRows()) {
        // Moving to the last buffered row lets the next chunk drop everything before it, so a long
        // unidirectional read does not keep all its rows.
        if (uniDirectional_ && !rows_.empty()) cursor_ = int(rows_.size()) - 1;
        if (fetchChunkIntoBuffer() == 0) break;
    }
}

void DataSet::setUniDirectional(bool value) {
    if (active()) fail(QStringLiteral("No se puede cambiar con el conjunto de datos abierto."));
    uniDirectional_ = value;
}

// Takes one row out of the buffer only; nothing is deleted at the source. cursor_ is left alone,
// so the caller must place it afterwards. If the row was being edited, its loose values go with
// it.
void DataSet::removeRowAt(int index) {
    notify(DataEvent::RowsAboutToBeRemoved, {.first = index, .last = index});
    touchBuffer();
    if (isLoose(index)) {
        looseId_ = 0;
        edit_.clear();
    }
    releaseRow(rows_[size_t(index)]);
    rows_.erase(rows_.begin() + index);
    notify(DataEvent::RowsRemoved, {.first = index, .last = index});
    compactIfWasteful();
}

// Empties the buffer without sending events, so callers put the reset events around it. An empty
// buffer counts as having rising ids, and the count of dropped rows starts again.
void DataSet::clearRows() {
    touchBuffer();
    idsAscending_ = true;
    rows_.clear();
    store_.clear();
    looseId_ = 0;
    edit_.clear();
    cursor_ = -1;
    dropped_ = 0;
}

void DataSet::recalculateAll() {
    if (!hasCalcFields_) return;
    touchBuffer();
    std::vector<QVariant> values;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // The row being edited is recalculated in edit_ and stays loose; packing it here would
        // store an edit that may yet be cancelled.
        if (isLoose(int(i))) {
            calculate(edit_);
            continue;
        }
        valuesOf(int(i), values);
        calculate(values);
        storeValues(int(i), values);
    }
    compactIfWasteful();
}

void DataSet::emptyBuffer() {
    checkActive();
    // An edit in progress is thrown away without the cancel hooks, since its row is about to
    // vanish. The dataset itself stays open.
    if (editing()) {
        state_ = State::Browse;
        original_.clear();
        modified_ = false;
        notify(DataEvent::StateChanged);
    }
    notify(DataEvent::RowsAboutToBeReset);
    clearRows();
    bof_ = eof_ = true;
    notify(DataEvent::RowsReset);
    notify(DataEvent::DataSetChanged);
}

void DataSet::sortRows(const std::vector<int>& keySlots,
                       const std::function<bool(SortKey, SortKey)>& less) {
    checkBrowseMode();
    // Taken after checkBrowseMode, which may post or cancel and so change the current row. The
    // cursor then follows that record to its new position.
    const Bookmark current = bookmark();
    notify(DataEvent::RowsAboutToBeReset);
    touchBuffer();
    // From here ids no longer follow buffer order, so indexOf must not use its binary search.
    idsAscending_ = false;
    // each row's key decoded once, then the rows put in the order of their keys
    const size_t width = keySlots.size();
    // Keys lie in one flat vector, row i's from i * width on: with 3 key fields, row 2 owns
    // entries 6 to 8.
    std::vector<QVariant> keys(rows_.size() * width);
    for (size_t i = 0; i < rows_.size(); ++i)
        for (size_t k = 0; k < width; ++k) keys[i * width + k] = valueOf(int(i), keySlots[k]);
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable, so rows with equal keys keep the order they had and sorting by one field
    // after another builds on the earlier order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return less(SortKey(keys.data() + a * width, width),
                    SortKey(keys.data() + b * width, width));
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (const size_t i : order) sorted.push_back(rows_[i]);
    rows_ = std::move(sorted);
    cursor_ = indexOf(current);
    if (cursor_ < 0 && !rows_.empty()) cursor_ = 0;
    notify(DataEvent::RowsReset);
    notify(DataEvent::DataSetChanged);
}

int DataSet::indexOf(const Bookmark& bookmark, bool lookups) const {
    if (bookmark.isNull()) return -1;
    if (cursor_ >= 0 && rows_[size_t(cursor_)].id == bookmark.id) return cursor_;
    // With rising ids a binary search is enough, and a miss is final.
    if (idsAscending_) {
        const auto it = std::lower_bound(rows_.begin(), rows_.end(), bookmark.id,
                                         [](const Row& r, quint64 id) { return r.id < id; });
        return it != rows_.end() && it->id == bookmark.id ? int(it - rows_.begin()) : -1;
    }
    // Ids out of order: callers that pass `lookups` get a hash from id to position, worth building
    // only beyond 64 rows. It is discarded when bufferGeneration_ has moved and otherwise only
    // extended. The rest scan the rows.
    if (lookups && rows_.size() > 64) {
        if (rowOfIdGeneration_ != bufferGeneration_ || rowOfIdRows_ > int(rows_.size())) {
            rowOfId_.clear();
            rowOfIdRows_ = 0;
            rowOfIdGeneration_ = bufferGeneration_;
        }
        // rows fetched since are added; the ones before did not move
        for (; rowOfIdRows_ < int(rows_.size()); ++rowOfIdRows_)
            rowOfId_.insert(rows_[size_t(rowOfIdRows_)].id, rowOfIdRows_);
        return rowOfId_.value(bookmark.id, -1);
    }
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == bookmark.id) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Open and close

void DataSet::open() {
    if (active()) return;
    doBeforeOpen();
    notify(DataEvent::RowsAboutToBeReset);
    // Until the closing reset event, the insertions made by the first fetch are not announced:
    // sources have been told the whole buffer is changing and must not get row events in between.
    resetting_ = true;
    try {
        clearRows();
        original_.clear();
        modified_ = false;
        internalOpen();
        state_ = State::Browse;
        // The first chunk is read inside the try block, so a failing first fetch undoes the
        // opening as well.
        ensureRow(0);
        cursor_ = rows_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = rows_.empty();
    } catch (...) {
        state_ = State::Inactive;
        clearRows();
        bof_ = eof_ = true;
        try {
            // Whatever internalOpen had acquired is given back. An error from that is swallowed so
            // that the one that made the opening fail is what the caller sees.
            internalClose();
        } catch (...) {
        }
        resetting_ = false;
        notify(DataEvent::RowsReset);
        throw;
    }
    resetting_ = false;
    notify(DataEvent::RowsReset);
    notify(DataEvent::ActiveChanged);
    doAfterOpen();
    if (!rows_.empty()) doAfterScroll();
}

void DataSet::close() {
    if (!active()) return;
    doBeforeClose();
    notify(DataEvent::RowsAboutToBeReset);
    // Set before internalClose, so an edit still pending here is dropped and not posted. The
    // cleanup runs even when internalClose throws, leaving the dataset closed; only the
    // after-close hook is skipped.
    state_ = State::Inactive;
    auto cleanup = [&] {
        clearRows();
        bof_ = eof_ = true;
        original_.clear();
        modified_ = false;
        notify(DataEvent::RowsReset);
        notify(DataEvent::ActiveChanged);
    };
    try {
        internalClose();
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    doAfterClose();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void DataSet::checkBrowseMode() {
    checkActive();
    if (!editing()) return;
    // Controls may still hold typed text, so they are asked for it before modified_ is read; that
    // text can turn a cancel into a post.
    updateRecord();
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::first() {
    checkBrowseMode();
    // A unidirectional set may be sent to its first row only while it is still there, with nothing
    // dropped.
    if (uniDirectional_ && (dropped_ > 0 || cursor_ > 0)) checkBiDirectional();
    doBeforeScroll();
    const int old = cursor_;
    ensureRow(0);
    cursor_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    if (cursor_ != old) notify(DataEvent::DataSetScrolled, {.distance = cursor_ - old});
    doAfterScroll();
}

void DataSet::last() {
    checkBrowseMode();
    doBeforeScroll();
    // Measured by record number and not by cursor_, because fetchAll on a unidirectional set drops
    // rows and renumbers the buffer on the way.
    const int oldRecNo = recNo();
    fetchAll();
    cursor_ = rows_.empty() ? -1 : int(rows_.size()) - 1;
    bof_ = rows_.empty();
    eof_ = true;
    if (recNo() != oldRecNo) notify(DataEvent::DataSetScrolled, {.distance = recNo() - oldRecNo});
    doAfterScroll();
}

int DataSet::moveBy(int distance) {
    checkBrowseMode();
    if (distance < 0) checkBiDirectional();
    doBeforeScroll();
    int moved = 0;
    if (!rows_.empty() && ((distance > 0 && !eof_) || (distance < 0 && !bof_))) {
        // The end flags mean an attempt to pass the end, not standing on it. With 10 rows and the
        // cursor at 7, moving by 2 reaches row 9 with eof_ false; moving by 5 stops there too,
        // returns 2 and sets eof_.
        bof_ = eof_ = false;
        if (distance > 0) {
            while (moved < distance) {
                if (cursor_ + 1 < int(rows_.size())) {
                    ++cursor_;
                    ++moved;
                } else if (!hasMoreRows() || fetchChunkIntoBuffer() == 0) {
                    eof_ = true;
                    break;
                }
            }
        } else {
            const int target = cursor_ + distance;
            // From row 3, a distance of -5 aims at -2, so only -3 is moved and bof_ is set; a
            // distance of -3 lands on row 0 with bof_ false.
            moved = target < 0 ? -cursor_ : distance;
            bof_ = target < 0;
            cursor_ += moved;
        }
        if (moved != 0) notify(DataEvent::DataSetScrolled, {.distance = moved});
    }
    doAfterScroll();
    return moved;
}

void DataSet::setRecNo(int recNo) {
    checkActive();
    moveBy(recNo - this->recNo());
}

// Holds the row's id, not its position, so it still finds the row after insertions, removals and
// sorting.
Bookmark DataSet::bookmark() const {
    if (cursor_ < 0) return {};
    return Bookmark{rows_[size_t(cursor_)].id};
}

bool DataSet::bookmarkValid(const Bookmark& bookmark) const {
    return indexOf(bookmark, true) >= 0;
}

void DataSet::gotoBookmark(const Bookmark& bookmark) {
    checkBrowseMode();
    checkBiDirectional();
    // Checked once before the scroll hook, so that a bookmark that leads nowhere does not start a
    // scroll that never happens.
    if (indexOf(bookmark, true) < 0) fail(QStringLiteral("Registro no encontrado."));
    doBeforeScroll();
    const int old = cursor_;
    const int index = indexOf(bookmark, true);  // the hook may have changed the buffer
    if (index < 0) fail(QStringLiteral("Registro no encontrado."));
    cursor_ = index;
    bof_ = eof_ = false;
    if (cursor_ != old) notify(DataEvent::DataSetScrolled, {.distance = cursor_ - old});
    doAfterScroll();
}

// Finds the first matching row from the top of the buffer, fetching as needed, without moving the
// cursor. Returns its index or -1; wrong names or a wrong number of values throw.
int DataSet::findRow(const QString& names, const QVariant& values, LocateOptions options) {
    checkActive();
    checkBiDirectional();
    const QStringList list = splitNames(names);
    if (list.isEmpty()) fail(QStringLiteral("No se indicó ningún campo para buscar."));
    QVariantList given;
    if (list.size() == 1)
        given << values;
    else
        given = values.toList();
    if (given.size() != list.size())
        fail(QStringLiteral("Se buscan %1 campos con %2 valores.")
                 .arg(list.size())
                 .arg(given.size()));
    struct Key {
        int slot;
        bool text;
        QVariant value;
        QString textValue;
    };
    std::vector<Key> keys;
    for (qsizetype i = 0; i < list.size(); ++i) {
        Field& field = fieldByName(list[i]);
        // Each value is converted to its field's type, so that a number given as text, say,
        // compares with what the rows hold.
        Key key{field.index(), false, field.convert(given[i]), {}};
        key.text = key.value.typeId() == QMetaType::QString;
        if (key.text) key.textValue = trimmedRight(key.value.toString());
        keys.push_back(std::move(key));
    }
    // Only exact searches can use an index, because it keys on whole values. A result of -2 means
    // the index cannot serve these values and the scan below decides.
    if (!options.caseInsensitive && !options.partialKey) {
        std::vector<int> keySlots, texts;
        QVariantList converted;
        for (const Key& key : keys) {
            keySlots.push_back(key.slot);
            texts.push_back(!key.value.isValid() ? -1 : key.text ? 1 : 0);
            converted << (key.text ? QVariant(key.textValue) : key.value);
        }
        const int found = findIndexed(keySlots, converted, texts);
        if (found != -2) return found;
    }
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; ensureRow(i); ++i) {
        bool match = true;
        for (const Key& key : keys) {
            const QVariant v = valueOf(i, key.slot);
            // A null matches null and nothing else; an empty text is a value and does not match
            // it.
            if (!key.value.isValid()) {
                match = !v.isValid();
            } else if (!v.isValid()) {
                match = false;
            } else if (key.text) {
                const QString s = trimmedRight(v.toString());
                // Trailing blanks are already off both sides. With partialKey "AB" finds "ABC";
                // without it only "AB" itself.
                match = options.partialKey ? s.startsWith(key.textValue, cs)
                                           : s.compare(key.textValue, cs) == 0;
            } else {
                match = v == key.value;
            }
            if (!match) break;
        }
        if (match) return i;
    }
    return -1;
}

namespace {

// One value of an index key as text, length first so that parts cannot run together. Text
// keys compare the row's value as text without its trailing blanks; other keys compare values
// of one type, and only the types whose equality is their text are taken.
bool appendKeyPart(QString& key, const QVariant& value, bool text) {
    QString part;
    if (!value.isValid()) {
        // The mark for a null cannot be confused with a value, whose part always begins with the
        // digits of its length.
        key += QStringLiteral("N;");
        return true;
    }
    if (text) {
        part = trimmedRight(value.toString());
    } else {
        switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Bool:
            case QMetaType::QString:
                part = value.toString();
                break;
            case QMetaType::QDate:
                part = QString::number(value.toDate().toJulianDay());
                break;
            // Types such as floating numbers and timestamps are refused, since two equal values
            // might not give the same text. The search then falls back to comparing values.
            default:
                return false;
        }
    }
    // The length keeps neighbouring parts apart: "AB" and "C" give 2:AB1:C, while "A" and "BC"
    // give 1:A2:BC.
    key += QString::number(part.size());
    key += u':';
    key += part;
    return true;
}

}  // namespace

// The first row whose key fields hold `values` (text keys already without trailing blanks),
// through the index of those fields; -2 when the values cannot go through an index. `texts`
// says for each key whether it compares as text (-1: a NULL, either way).
int DataSet::findIndexed(const std::vector<int>& keySlots, const QVariantList& values,
                         const std::vector<int>& texts) {
    LocateIndex* index = nullptr;
    for (const auto& candidate : indexes_) {
        if (candidate->keySlots != keySlots) continue;
        bool fits = true;
        // An index serves when it covers the same fields in the same order and treats each as text
        // or not as these values do. A null fits either way.
        for (size_t k = 0; k < keySlots.size(); ++k)
            if (texts[k] >= 0 && candidate->texts[k] != (texts[k] == 1)) fits = false;
        if (fits) index = candidate.get();
    }
    if (!index) {
        // At most eight indexes are kept; the one created first makes room for a new one.
        if (indexes_.size() >= 8) indexes_.erase(indexes_.begin());
        indexes_.push_back(std::make_unique<LocateIndex>());
        index = indexes_.back().get();
        index->keySlots = keySlots;
        for (const int text : texts) index->texts.push_back(text == 1);
    }
    QString wanted;
    for (size_t k = 0; k < keySlots.size(); ++k)
        if (!appendKeyPart(wanted, values[qsizetype(k)], index->texts[k])) return -2;
    // keys of another type than the field holds compare as values, not as text
    const auto typesFit = [&] {
        for (size_t k = 0; k < keySlots.size(); ++k) {
            const QVariant& v = values[qsizetype(k)];
            if (!index->texts[k] && v.isValid() && index->types[k] != 0 &&
                index->types[k] != v.typeId())
                return false;
        }
        return true;
    };
    for (;;) {
        // The buffer has changed since the index was filled, so positions may be wrong and it
        // starts again from row 0. An index marked unusable gets another chance here.
        if (index->generation != bufferGeneration_) {
            index->first.clear();
            index->types.assign(keySlots.size(), 0);
            index->indexed = 0;
            index->usable = true;
            index->generation = bufferGeneration_;
        }
        const int rows = int(rows_.size());
        QString key;
        // Continues where the last search stopped, so only rows fetched since are added.
        for (; index->usable && index->indexed < rows; ++index->indexed) {
            key.clear();
            for (size_t k = 0; k < keySlots.size() && index->usable; ++k) {
                const QVariant v = valueOf(index->indexed, keySlots[k]);
                if (!index->texts[k] && v.isValid()) {
                    int& type = index->types[k];
                    // The first non-null value fixes the type for the key. A row with another type
                    // makes the index unusable, as equal texts would no longer prove equal values.
                    if (type == 0) type = v.typeId();
                    if (type != v.typeId()) index->usable = false;
                }
                if (!appendKeyPart(key, v, index->texts[k])) index->usable = false;
            }
            if (!index->usable) break;
            // The first row with a key keeps its place, so duplicates give the same answer as a
            // scan from the top.
            if (!index->first.contains(key)) index->first.insert(key, index->indexed);
        }
        if (!index->usable || !typesFit()) return -2;
        const auto it = index->first.constFind(wanted);
        if (it != index->first.constEnd()) return it.value();
        // A miss is certain only once all rows are in: one more chunk is read, indexed and
        // searched, until a hit or the end of the data.
        if (!hasMoreRows() || fetchChunkIntoBuffer() == 0) return -1;
    }
}

bool DataSet::locate(const QString& fields, const QVariant& values, LocateOptions options) {
    checkBrowseMode();
    checkBiDirectional();
    doBeforeScroll();
    const int index = findRow(fields, values, options);
    // A failed search leaves the cursor and the end flags as they were. The before-scroll hook has
    // run by then, but the after-scroll one does not.
    if (index < 0) return false;
    const int old = cursor_;
    cursor_ = index;
    bof_ = eof_ = false;
    if (cursor_ != old) notify(DataEvent::DataSetScrolled, {.distance = cursor_ - old});
    doAfterScroll();
    return true;
}

QVariant DataSet::lookup(const QString& fields, const QVariant& values,
                         const QString& resultField) {
    const int index = findRow(fields, values, {});
    // Resolved before the result of the search is looked at, so a wrong field name throws even
    // when no row matches. The cursor does not move.
    const Field& result = fieldByName(resultField);
    if (index < 0) return QVariant();
    return valueOf(index, result.index());
}

// ---------------------------------------------------------------------------------------------
// Editing

void DataSet::insert() {
    insertRow(false);
}

void DataSet::append() {
    insertRow(true);
}

void DataSet::insertRow(bool atEnd) {
    checkBrowseMode();
    if (!canInsert()) fail(QStringLiteral("El conjunto de datos no admite altas."));
    doBeforeInsert();
    doBeforeScroll();
    // Kept so that discardEdit can take the cursor back to this row if the insertion is given up.
    beforeInsert_ = bookmark();
    // insert goes before the current row, append after the last buffered one
    const int position = atEnd || cursor_ < 0 ? int(rows_.size()) : cursor_;
    notify(DataEvent::RowsAboutToBeInserted, {.first = position, .last = position});
    touchBuffer();
    // The new row gets the highest id so far, so placing it anywhere but at the end breaks the
    // rising order.
    if (position < int(rows_.size())) idsAscending_ = false;
    // The row has no packed data yet. Setting looseId_ to its id sends reads to edit_, which must
    // be filled with one null per field before anyone reads it.
    const Row row{nextId_++, nullptr};
    rows_.insert(rows_.begin() + position, row);
    looseId_ = row.id;
    edit_.assign(fields_.size(), QVariant());
    cursor_ = position;
    bof_ = eof_ = false;
    notify(DataEvent::RowsInserted, {.first = position, .last = position});
    original_.assign(fields_.size(), QVariant());
    state_ = State::Insert;
    modified_ = false;
    notify(DataEvent::StateChanged);
    // Defaults, the derived class and the new-record handler fill the row in that order, each able
    // to overrule the one before. If any throws, the row is taken out again and the error goes on.
    try {
        for (const auto& field : fields_)
            if (field->kind() == FieldKind::Data && field->defaultValue().isValid())
                edit_[size_t(field->index())] = field->convert(field->defaultValue());
        internalInitRecord();
        if (hasCalcFields_) calculate(edit_);
        doOnNewRecord();
    } catch (...) {
        discardEdit();
        notify(DataEvent::DataSetChanged);
        throw;
    }
    // Values filled in so far do not count as changes by the user, so leaving an untouched new
    // record cancels it instead of posting it.
    modified_ = false;
    notify(DataEvent::DataSetChanged);
    doAfterInsert();
    doAfterScroll();
}

void DataSet::edit() {
    checkActive();
    if (editing()) return;
    // There is no row to edit in an empty set, so editing it starts a new record.
    if (rows_.empty()) {
        insert();
        return;
    }
    if (!canEdit()) fail(QStringLiteral("El conjunto de datos no se puede modificar."));
    doBeforeEdit();
    // The hook may have started an edit itself or left no current row; either way nothing remains
    // to be done here.
    if (editing() || cursor_ < 0) return;
    valuesOf(cursor_, original_);
    // From here changes go to the copy. The packed row keeps the values as read, so cancelling
    // only has to drop the copy.
    edit_ = original_;
    looseId_ = rows_[size_t(cursor_)].id;
    state_ = State::Edit;
    modified_ = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::RecordChanged);
    doAfterEdit();
}

void DataSet::post() {
    checkActive();
    if (!editing()) return;
    updateRecord();
    doBeforePost();
    // The hook may have posted or cancelled the record itself.
    if (!editing()) return;
    const bool inserting = state_ == State::Insert;
    for (;;) {
        try {
            // Checked inside the try block, so a missing value also goes to onPostError. A handler
            // that answers Retry has the fields checked and the record posted again; otherwise the
            // exception leaves the dataset still editing.
            for (const auto& field : fields_) {
                if (field->kind() == FieldKind::Data && field->required() && !field->readOnly() &&
                    !valueOf(cursor_, field->index()).isValid())
                    fail(QStringLiteral("El campo '%1' debe tener un valor.")
                             .arg(field->displayLabel()));
            }
            internalPost(inserting);
            break;
        } catch (const std::exception& error) {
            const ErrorAction action = doOnPostError(error);
            if (action == ErrorAction::Retry) continue;
            if (action == ErrorAction::Abort) throw ui::Abort();
            throw;
        }
    }
    state_ = State::Browse;
    original_.clear();
    modified_ = false;
    touchBuffer();
    // Must come before packLoose, which stores edit_ and empties it. It picks up values that
    // internalPost may have changed.
    if (hasCalcFields_) calculate(edit_);
    packLoose();
    compactIfWasteful();
    notify(DataEvent::StateChanged);
    notify(DataEvent::RowChanged, {.first = cursor_, .last = cursor_});
    notify(DataEvent::DataSetChanged);
    doAfterPost();
}

// Leaves edit or insert mode without running the cancel hooks and without sending DataSetChanged,
// which its callers send when their own work is done.
void DataSet::discardEdit() {
    if (state_ == State::Insert) {
        const int position = cursor_;
        state_ = State::Browse;
        original_.clear();
        modified_ = false;
        removeRowAt(position);
        const int back = indexOf(beforeInsert_);
        if (back >= 0)
            cursor_ = back;
        else
            cursor_ = rows_.empty() ? -1 : std::min(position, int(rows_.size()) - 1);
        bof_ = eof_ = rows_.empty();
        notify(DataEvent::StateChanged);
    } else if (state_ == State::Edit) {
        touchBuffer();
        // the stored values are still those read
        looseId_ = 0;
        edit_.clear();
        state_ = State::Browse;
        original_.clear();
        modified_ = false;
        notify(DataEvent::StateChanged);
        notify(DataEvent::RowChanged, {.first = cursor_, .last = cursor_});
    }
}

void DataSet::cancel() {
    checkActive();
    if (!editing()) return;
    doBeforeCancel();
    if (!editing()) return;
    const bool inserting = state_ == State::Insert;
    // Cancelling an insertion takes the row away and moves the cursor, so the scroll hooks run
    // around it; cancelling an edit stays on the same row.
    if (inserting) doBeforeScroll();
    discardEdit();
    notify(DataEvent::DataSetChanged);
    doAfterCancel();
    if (inserting) doAfterScroll();
}

void DataSet::remove() {
    checkActive();
    // A record that was never posted exists only in the buffer, so deleting it is the same as
    // cancelling it.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (rows_.empty() || cursor_ < 0)
        fail(QStringLiteral("Operación no permitida en un conjunto de datos vacío."));
    if (!canDelete()) fail(QStringLiteral("El conjunto de datos no admite bajas."));
    doBeforeDelete();
    // The hook may have left no current row or begun an insertion, and then there is nothing to
    // delete.
    if (cursor_ < 0 || state_ == State::Insert) return;
    doBeforeScroll();
    if (state_ == State::Edit) discardEdit();  // the row is deleted as it was read
    for (;;) {
        try {
            internalDelete();
            break;
        } catch (const std::exception& error) {
            const ErrorAction action = doOnDeleteError(error);
            if (action == ErrorAction::Retry) continue;
            if (action == ErrorAction::Abort) throw ui::Abort();
            throw;
        }
    }
    const int position = cursor_;
    removeRowAt(position);
    // The cursor stays at the same position, now the next row, which is fetched if the deleted one
    // was the last buffered. With none following, deleting row 9 of 10 moves to row 8 and sets
    // eof_.
    if (ensureRow(position)) {
        cursor_ = position;
        bof_ = eof_ = false;
    } else if (rows_.empty()) {
        cursor_ = -1;
        bof_ = eof_ = true;
    } else {
        cursor_ = int(rows_.size()) - 1;
        bof_ = false;
        eof_ = true;
    }
    notify(DataEvent::DataSetChanged);
    doAfterDelete();
    doAfterScroll();
}

void DataSet::appendRecord(const QVariantList& values) {
    append();
    // Values go by field position. One that falls on a calculated or lookup field is passed over
    // but still uses up its place, and values beyond the last field are ignored.
    for (qsizetype i = 0; i < values.size() && i < qsizetype(fields_.size()); ++i)
        if (fields_[size_t(i)]->kind() == FieldKind::Data) fields_[size_t(i)]->setValue(values[i]);
    post();
}

void DataSet::refresh() {
    checkBrowseMode();
    doBeforeRefresh();
    // The cursor is kept by position, not by record: after the refresh it stands at the same row
    // number, or on the last row if there are now fewer.
    const int keep = cursor_;
    notify(DataEvent::RowsAboutToBeReset);
    resetting_ = true;
    // Runs after success and failure alike, because the opening reset event must always be closed
    // and the cursor must fit whatever rows are left.
    auto done = [&] {
        resetting_ = false;
        if (rows_.empty())
            cursor_ = -1;
        else
            cursor_ = std::clamp(keep, 0, int(rows_.size()) - 1);
        bof_ = eof_ = rows_.empty();
        notify(DataEvent::RowsReset);
        notify(DataEvent::DataSetChanged);
    };
    try {
        internalRefresh();
        if (keep >= 0 && !ensureRow(keep)) ensureRow(0);
    } catch (...) {
        done();
        throw;
    }
    done();
    doAfterRefresh();
}

// Takes a row out of the buffer without deleting it at the source and without the delete hooks.
// False when the bookmark matches no buffered row. An edit on another row goes on, as that row is
// known by id.
bool DataSet::dropRow(const Bookmark& bookmark) {
    checkActive();
    int index = indexOf(bookmark);
    if (index < 0) return false;
    if (editing() && index == cursor_) {
        const bool inserting = state_ == State::Insert;
        discardEdit();
        // discardEdit has already removed an inserted row, so a second removal would take the
        // wrong one.
        if (inserting) {
            notify(DataEvent::DataSetChanged);
            return true;
        }
    }
    const bool wasCurrent = index == cursor_;
    removeRowAt(index);
    // A row above the cursor has gone, so the same record now sits one place higher: cursor 5
    // becomes 4 when row 2 is dropped.
    if (index < cursor_) {
        --cursor_;
    } else if (wasCurrent) {
        if (ensureRow(index)) {
            cursor_ = index;
            bof_ = eof_ = false;
        } else if (rows_.empty()) {
            cursor_ = -1;
            bof_ = eof_ = true;
        } else {
            cursor_ = int(rows_.size()) - 1;
            bof_ = false;
            eof_ = true;
        }
    }
    notify(DataEvent::DataSetChanged);
    return true;
}

void DataSet::updateRecord() {
    checkActive();
    if (editing()) notify(DataEvent::UpdateData);
}

ErrorAction DataSet::doOnPostError(const std::exception& error) {
    // With no handler the answer is Fail, which makes post throw the original error on.
    return onPostError ? onPostError(*this, error) : ErrorAction::Fail;
}

ErrorAction DataSet::doOnDeleteError(const std::exception& error) {
    return onDeleteError ? onDeleteError(*this, error) : ErrorAction::Fail;
}

// ---------------------------------------------------------------------------------------------
// Controls

void DataSet::disableControls() {
    // Calls nest. Only the outermost one clears the pending flags and notes the state that
    // enableControls will compare with.
    if (disabled_++ == 0) {
        pendingReset_ = false;
        pendingActive_ = false;
        disabledState_ = state_;
    }
}

void DataSet::enableControls() {
    // Only the call that matches the outermost disableControls goes further; a surplus call does
    // nothing.
    if (disabled_ == 0 || --disabled_ > 0) return;
    // Copied and cleared before sending, because a source may disable the controls again while it
    // handles these events.
    const bool reset = pendingReset_;
    const bool activeChanged = pendingActive_;
    pendingReset_ = pendingActive_ = false;
    // However many rows came, went or changed meanwhile, sources see a single reset and read the
    // buffer afresh.
    if (reset) {
        notify(DataEvent::RowsAboutToBeReset);
        notify(DataEvent::RowsReset);
    }
    if (activeChanged)
        notify(DataEvent::ActiveChanged);
    else if (state_ != disabledState_)
        notify(DataEvent::StateChanged);
    if (active()) notify(DataEvent::DataSetChanged);
}

void DataSet::notify(DataEvent event, const DataEventInfo& info) {
    // While disabled nothing is sent. Row changes and resets are remembered as one pending reset,
    // and opening, closing or layout changes as one pending ActiveChanged; scrolls and field
    // changes are covered by the DataSetChanged that enableControls sends at the end.
    if (disabled_ > 0) {
        if (isRowEvent(event) || event == DataEvent::RowsAboutToBeReset ||
            event == DataEvent::RowsReset)
            pendingReset_ = true;
        if (event == DataEvent::ActiveChanged || event == DataEvent::LayoutChanged)
            pendingActive_ = true;
        return;
    }
    if (resetting_ && isRowEvent(event)) return;
    if (sources_.empty()) return;
    // A source may attach or detach others while handling the event. The loop therefore walks a
    // copy, and each source is looked up in the live list before it is called, so one already
    // detached is skipped.
    const std::vector<DataSource*> sources = sources_;
    for (DataSource* source : sources)
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end())
            source->dataEvent(event, info);
}

void DataSet::attachSource(DataSource* source) {
    // Attaching twice has no effect, so a source hears each event once and one detach is enough.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void DataSet::detachSource(DataSource* source) {
    std::erase(sources_, source);
}

}  // namespace data
