#include "platform/data/memorydataset.h"

#include "platform/data/error.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <utility>

namespace data {

void MemoryDataSet::internalOpen() {
    if (fieldCount() == 0) fail(QStringLiteral("La tabla en memoria no tiene campos."));
}

int MemoryDataSet::appendRows(const std::function<bool(std::vector<QVariant>&)>& fill) {
    checkBrowseMode();
    const int before = recordCount();
    fill_ = &fill;
    fillError_ = nullptr;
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
    if (fillError_) std::rethrow_exception(std::exchange(fillError_, nullptr));
    return added;
}

// The rows of appendRows: an error ends the fill, the rows made before it are given.
int MemoryDataSet::fetchRows(std::vector<Row>& into, int max) {
    int made = 0;
    std::vector<QVariant> values;
    while (fill_ && made < max) {
        try {
            values.assign(size_t(fieldCount()), QVariant());
            if (!(*fill_)(values)) {
                fill_ = nullptr;
                break;
            }
            RowStore& store = startRow();
            for (int i = 0; i < fieldCount() && size_t(i) < values.size(); ++i) {
                const Field* f = field(i);
                if (f->kind() == FieldKind::Data && values[size_t(i)].isValid())
                    store.setValue(i, f->convert(values[size_t(i)]));
            }
            Row row = finishRow();
            lastAdded_ = row.id;
            into.push_back(std::move(row));
            ++made;
        } catch (...) {
            fillError_ = std::current_exception();
            fill_ = nullptr;
        }
    }
    return made;
}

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
        if (!a.isValid() || !b.isValid()) return int(a.isValid()) - int(b.isValid());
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
        return false;
    });
}

}  // namespace data
