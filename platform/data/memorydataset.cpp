/*
 * Loads rows from a caller's callback into memory and sorts them, leaving the cursor, buffer and
 * notifications to the base dataset. appendRows parks the callback in fill_ and loops on
 * fetchMore; fetchRows then draws rows from it until it returns false or throws, and either one
 * sets fill_ to null. The callback fills the one reused NewRow, whose bookkeeping lets reset undo
 * just what the last row touched. An exception is held in fillError_ until the finished rows are
 * in place and the last of them is current.
 */
#include "platform/data/memorydataset.h"

#include "platform/data/error.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace data {

void MemoryDataSet::internalOpen() {
    if (fieldCount() == 0) fail(QStringLiteral("La tabla en memoria no tiene campos."));
}

int MemoryDataSet::appendRows(const std::function<bool(std::vector<QVariant>&)>& fill) {
    return appendRows([&](NewRow& row) {
        // The callback writes to the vector directly, so no index gets recorded. The flag makes
        // the next reset wipe the whole row, and it is set for each row because reset clears it.
        row.all_ = true;
        return fill(row.values_);
    });
}

// fill_ points at the caller's function, so it has to be null again on every way out. hasMoreRows
// reads the same pointer, which makes the dataset look partly fetched during the load.
int MemoryDataSet::appendRows(const std::function<bool(NewRow&)>& fill) {
    checkBrowseMode();
    const int before = recordCount();
    fill_ = &fill;
    fillError_ = nullptr;
    // row_ outlives the call, so the first reset has to clear whatever an earlier load left in it.
    row_.all_ = true;
    try {
        while (fill_ && fetchMore() > 0) {
        }
    } catch (...) {
        fill_ = nullptr;
        throw;
    }
    fill_ = nullptr;
    const int added = recordCount() - before;
    // on the last row, as appending it would leave the cursor (not past the end)
    if (added > 0) gotoBookmark(Bookmark{lastAdded_});
    // Thrown after the cursor has moved; the exchange leaves no stale error behind.
    if (fillError_) std::rethrow_exception(std::exchange(fillError_, nullptr));
    return added;
}

// Only the first lookup is bounds-checked: reset gives both vectors the same size. Replacing a
// copy also drops the value set aside before it, so the caller starts from NULL.
QVariant& MemoryDataSet::NewRow::operator[](int index) {
    const Field*& copy = copies_.at(size_t(index));
    QVariant& value = values_[size_t(index)];
    if (copy) {
        copy = nullptr;
        value = QVariant();
    }
    if (!all_) given_.push_back(index);
    return value;
}

void MemoryDataSet::NewRow::copy(int index, const Field& source) {
    // a value given before stays aside until the reset; the copy is what gets stored
    copies_.at(size_t(index)) = &source;
    copied_.push_back(index);
}

// Every value NULL again: only those set since the last reset, unless any may have been.
void MemoryDataSet::NewRow::reset(size_t fields) {
    // With 40 fields and 3 of them given, the else branch clears 3 values instead of 40. Sizes can
    // differ after a change of fields, or when a callback has resized the vector.
    if (all_ || values_.size() != fields || copies_.size() != fields) {
        values_.assign(fields, QVariant());
        copies_.assign(fields, nullptr);
    } else {
        for (const int i : given_) values_[size_t(i)] = QVariant();
        for (const int i : copied_) copies_[size_t(i)] = nullptr;
    }
    given_.clear();
    copied_.clear();
    all_ = false;
}

// The rows of appendRows: an error ends the fill, the rows made before it are given.
int MemoryDataSet::fetchRows(std::vector<Row>& into, int max) {
    int made = 0;
    const size_t fields = size_t(fieldCount());
    while (fill_ && made < max) {
        try {
            row_.reset(fields);
            if (!(*fill_)(row_)) {
                fill_ = nullptr;
                break;
            }
            RowStore& store = startRow();
            // A callback that shortened the vector leaves the trailing fields NULL; extra values
            // are ignored.
            const size_t given = std::min(fields, row_.values_.size());
            for (size_t i = 0; i < fields; ++i) {
                const Field* f = field(int(i));
                if (f->kind() != FieldKind::Data) continue;
                if (const Field* source = row_.copies_[i])
                    copyIntoRow(int(i), *source);
                else if (i < given && row_.values_[i].isValid())
                    store.setValue(int(i), f->convert(row_.values_[i]));
            }
            Row row = finishRow();
            lastAdded_ = row.id;
            into.push_back(std::move(row));
            ++made;
        } catch (...) {
            // Held here so that the rows already in `into` still reach the dataset. The row that
            // failed is not among them.
            fillError_ = std::current_exception();
            fill_ = nullptr;
        }
    }
    return made;
}

// Labels, formats and the required and read-only flags are not carried over. Indexes may shift: a
// data field behind one lookup field at index 2 of the source lands at 1 here.
void MemoryDataSet::copyStructure(const DataSet& source) {
    clearFields();
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field* f = source.field(i);
        if (f->kind() == FieldKind::Data) addField(f->fieldName(), f->dataType(), f->size());
    }
}

void MemoryDataSet::emptyTable() {
    if (!active()) return;
    emptyBuffer();
}

void MemoryDataSet::sortOnFields(const QString& fields, bool caseInsensitive, bool descending) {
    checkActive();
    std::vector<int> columns;
    for (const QString& name : fields.split(u';', Qt::SkipEmptyParts))
        columns.push_back(fieldByName(name.trimmed()).index());
    if (columns.empty()) return;
    QCollator collator(QLocale(QLocale::Spanish, QLocale::Spain));
    collator.setCaseSensitivity(caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    collator.setNumericMode(false);
    const auto compare = [&](const QVariant& a, const QVariant& b) -> int {
        // A NULL against a value gives 0 - 1 = -1, so NULL comes first; two NULLs tie and the next
        // field decides. Descending order turns this round too and puts NULL last.
        if (!a.isValid() || !b.isValid()) return int(a.isValid()) - int(b.isValid());
        // Both values come from the same field, so the type of one serves for both.
        switch (a.typeId()) {
            case QMetaType::QString: {
                const int c = collator.compare(a.toString(), b.toString());
                return c < 0 ? -1 : c > 0 ? 1 : 0;
            }
            case QMetaType::QDateTime: {
                const QDateTime x = a.toDateTime(), y = b.toDateTime();
                return x < y ? -1 : y < x ? 1 : 0;
            }
            case QMetaType::QDate: {
                const QDate x = a.toDate(), y = b.toDate();
                return x < y ? -1 : y < x ? 1 : 0;
            }
            case QMetaType::QTime: {
                const QTime x = a.toTime(), y = b.toTime();
                return x < y ? -1 : y < x ? 1 : 0;
            }
            case QMetaType::QByteArray: {
                const int c = a.toByteArray().compare(b.toByteArray());
                return c < 0 ? -1 : c > 0 ? 1 : 0;
            }
            default: {
                const double x = a.toDouble(), y = b.toDouble();
                return x < y ? -1 : y < x ? 1 : 0;
            }
        }
    };
    sortRows(columns, [&](SortKey a, SortKey b) {
        for (size_t k = 0; k < a.size(); ++k) {
            const int c = compare(a[k], b[k]);
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        // Rows equal in every field are not less than each other either way, as a strict ordering
        // requires.
        return false;
    });
}

}  // namespace data
