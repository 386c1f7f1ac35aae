#pragma once

#include "platform/data/dataset.h"

#include <QString>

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

protected:
    void internalOpen() override;
    void internalRefresh() override { recalculateAll(); }
};

}  // namespace data
