#pragma once

#include "platform/data/dataset.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <vector>

namespace data {

// A table held in memory, with the fields declared in code (addField...) before opening.
// Closing empties it. Every editing operation and hook of DataSet applies.
class MemoryDataSet : public DataSet {
public:
    MemoryDataSet() = default;

    // Replaces the fields by one data field for each data field of `source`, with its name,
    // type and size. The table must be closed.
    void copyStructure(const DataSet& source);
    // Drops every row at once, without delete hooks.
    void emptyTable();
    // Stable sort by the fields named (separated by ';'); NULL first. Texts compare in Spanish
    // order. The current row stays current.
    void sortOnFields(const QString& fields, bool caseInsensitive = true, bool descending = false);
    // Appends rows as a load does, without the insert and post hooks or their checks (read-only
    // fields are filled too): `fill` gets one NULL per field, sets the new row's values by field
    // index and returns false when there is no row left (nothing of that call is added). Values
    // are converted to their fields' types and the calculated fields computed; data sources hear
    // of the rows once per fetch chunk. A pending edit is posted first. The last row added
    // becomes current (one scroll); rows completed before `fill` throws stay. Returns how many
    // rows were added.
    int appendRows(const std::function<bool(std::vector<QVariant>& values)>& fill);

    // A row being made by appendRows: each field's value by index, given or copied from a
    // field of another dataset. Every value starts NULL.
    class NewRow {
    public:
        // The value given for field `index`: NULL after a copy, which it replaces.
        QVariant& operator[](int index);
        // Field `index` takes the value `source` holds on its dataset's active row when the
        // row is stored, right after the fill returns: what (*this)[index] = source.value()
        // gives, without decoding a value that needs no conversion.
        void copy(int index, const Field& source);

    private:
        friend class MemoryDataSet;
        void reset(size_t fields);
        std::vector<QVariant> values_;
        std::vector<const Field*> copies_;  // the source of each index copied, else nullptr
        std::vector<int> given_;            // the indexes given since the last reset
        std::vector<int> copied_;           // the indexes copied since the last reset
        bool all_ = true;                   // any index may have been given
    };
    // The same load with rows made through NewRow.
    int appendRows(const std::function<bool(NewRow& row)>& fill);

protected:
    void internalOpen() override;
    void internalRefresh() override { recalculateAll(); }
    int fetchRows(std::vector<Row>& into, int max) override;
    bool hasMoreRows() const override { return fill_ != nullptr; }

private:
    const std::function<bool(NewRow&)>* fill_ = nullptr;
    NewRow row_;
    std::exception_ptr fillError_;
    quint64 lastAdded_ = 0;
};

}  // namespace data
