#pragma once

#include "platform/data/field.h"
#include "platform/data/rowstore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace data {

class DataSource;

enum class State { Inactive, Browse, Edit, Insert };

// A row of the buffer, independent of its position.
struct Bookmark {
    quint64 id = 0;
    bool isNull() const { return id == 0; }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text fields: the row's text starts with the value
};

// What a post or delete error handler decides: rethrow, end silently (ui::Abort), try again.
enum class ErrorAction { Fail, Abort, Retry };

// Events a dataset sends to its data sources' links.
enum class DataEvent {
    ActiveChanged,
    StateChanged,
    DataSetChanged,
    DataSetScrolled,
    RecordChanged,
    UpdateData,
    LayoutChanged,
    RowsAboutToBeInserted,
    RowsInserted,
    RowsAboutToBeRemoved,
    RowsRemoved,
    RowsAboutToBeReset,
    RowsReset,
    RowChanged,
};

// The rows of a data event: the range of a row event, the distance of a scroll, the field of
// a record change (nullptr: the whole row).
struct DataEventInfo {
    int first = -1;
    int last = -1;
    int distance = 0;
    Field* field = nullptr;
};

// The dataset framework's base: a buffer of rows with a cursor, fields over the active row,
// states, navigation, bookmarks, locate, editing with its hooks, and notification of data
// sources. Subclasses give the rows (fetchRows) and store the changes (internalPost...).
//
// Hook order (each do* hook's base fires the matching handler; an override acts before or
// after calling it):
//   open    before open, [rows], after open, after scroll (unless empty)
//   insert  [post or cancel a pending edit], before insert, before scroll, [new row: default
//           values, internalInitRecord], new record, after insert, after scroll
//   edit    before edit, after edit (an empty dataset inserts instead)
//   post    [controls write back], before post, [required fields, internalPost], after post
//   cancel  before cancel, (insert:) before scroll, after cancel, (insert:) after scroll
//   delete  before delete, before scroll, [internalDelete], after delete, after scroll;
//           while inserting it cancels instead
//   moves   [post a modified pending edit, cancel an unmodified one], before scroll, after
//           scroll: both fire even when the cursor cannot move
//   close   before close, after close (a pending edit is dropped)
class DataSet {
public:
    using Handler = std::function<void(DataSet&)>;
    using ErrorHandler = std::function<ErrorAction(DataSet&, const std::exception&)>;

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // Shown in error messages ("tClientes: Campo 'X' no encontrado.").
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // --- state
    State state() const { return state_; }
    bool active() const { return state_ != State::Inactive; }
    bool editing() const { return state_ == State::Edit || state_ == State::Insert; }
    // A field was set since the edit or insert began.
    bool modified() const { return modified_; }
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    // Whether the dataset takes changes at all, and each kind of change.
    virtual bool canModify() const { return true; }
    virtual bool canInsert() const { return canModify(); }
    virtual bool canEdit() const { return canModify(); }
    virtual bool canDelete() const { return canModify(); }

    // --- fields
    int fieldCount() const { return int(fields_.size()); }
    Field* field(int index) const { return fields_.at(size_t(index)).get(); }
    // Ignoring case. fieldByName throws data::Error naming the field; findField gives nullptr.
    Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    QStringList fieldNames() const;
    // Persistent fields, declared while the dataset is closed and kept across close and open
    // in their order. When data fields are declared, they are the dataset's columns;
    // otherwise the open makes one field per column and the calculated and lookup fields
    // follow them.
    Field* addField(const QString& name, FieldType type, int size = 0,
                    FieldKind kind = FieldKind::Data);
    Field* addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field* addLookupField(const QString& name, FieldType type, int size, DataSet* lookupDataSet,
                          const QString& keyFields, const QString& lookupKeyFields,
                          const QString& resultField);
    void removeField(Field* field);
    void clearFields();
    // Calculated fields are computed again after each change of a data field while editing.
    bool autoCalcFields() const { return autoCalcFields_; }
    void setAutoCalcFields(bool value) { autoCalcFields_ = value; }

    // --- navigation
    void first();
    void prior() { moveBy(-1); }
    void next() { moveBy(1); }
    void last();
    // Returns how far the cursor moved.
    int moveBy(int distance);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return rows_.empty(); }
    // The rows in the buffer: for a database dataset, those fetched so far (last() and
    // fetchAll() fetch the rest).
    int recordCount() const { return int(rows_.size()); }
    // 1-based position of the current row, 0 when there is none.
    int recNo() const { return cursor_ < 0 ? 0 : dropped_ + cursor_ + 1; }
    void setRecNo(int recNo);
    bool allFetched() const { return !hasMoreRows(); }
    void fetchAll();
    // One more chunk into the buffer; how many rows came.
    int fetchMore();
    int fetchChunk() const { return chunk_; }
    void setFetchChunk(int rows) { chunk_ = rows > 0 ? rows : 1; }
    // Only the current row is kept: prior, first (when not on the first row), bookmarks and
    // locate are refused.
    bool uniDirectional() const { return uniDirectional_; }
    void setUniDirectional(bool value);

    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;
    void gotoBookmark(const Bookmark& bookmark);

    // `fields` separated by ';'; `values` one value, or a QVariantList with one per field.
    // Moves to the first matching row (scroll hooks: before, and after when found).
    bool locate(const QString& fields, const QVariant& values, LocateOptions options = {});
    // The value of `resultField` in the first matching row, without moving; NULL if none.
    QVariant lookup(const QString& fields, const QVariant& values, const QString& resultField);

    // --- editing
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    // Appends a row, sets the given values to the fields in order, and posts.
    void appendRecord(const QVariantList& values);
    // Reads the rows again, keeping the position as far as it can.
    void refresh();
    // Forgets a row without any statement or hook (a pending edit of it is dropped). Returns
    // false when the row is not in the buffer.
    bool dropRow(const Bookmark& bookmark);
    void dropCurrentRow() { dropRow(bookmark()); }
    // Controls write their pending edits into the fields.
    void updateRecord();

    // --- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }
    const std::vector<DataSource*>& dataSources() const { return sources_; }

    // Values and texts of any buffered row (0-based), for views that show many rows.
    QVariant valueAt(int row, const Field& field) const;
    QString textAt(int row, const Field& field, bool display = true) const;

    // Form handlers, fired by the base of each hook.
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handler beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handler beforeRefresh, afterRefresh;
    Handler onNewRecord, onCalcFields;
    ErrorHandler onPostError, onDeleteError;

protected:
    // A row of the buffer: its values packed in the dataset's store (none: every value NULL).
    struct Row {
        quint64 id = 0;
        RowStore::Block data = nullptr;
    };

    virtual void doBeforeOpen() { fire(beforeOpen); }
    virtual void doAfterOpen() { fire(afterOpen); }
    virtual void doBeforeClose() { fire(beforeClose); }
    virtual void doAfterClose() { fire(afterClose); }
    virtual void doBeforeInsert() { fire(beforeInsert); }
    virtual void doAfterInsert() { fire(afterInsert); }
    virtual void doBeforeEdit() { fire(beforeEdit); }
    virtual void doAfterEdit() { fire(afterEdit); }
    virtual void doBeforePost() { fire(beforePost); }
    virtual void doAfterPost() { fire(afterPost); }
    virtual void doBeforeCancel() { fire(beforeCancel); }
    virtual void doAfterCancel() { fire(afterCancel); }
    virtual void doBeforeDelete() { fire(beforeDelete); }
    virtual void doAfterDelete() { fire(afterDelete); }
    virtual void doBeforeScroll() { fire(beforeScroll); }
    virtual void doAfterScroll() { fire(afterScroll); }
    virtual void doBeforeRefresh() { fire(beforeRefresh); }
    virtual void doAfterRefresh() { fire(afterRefresh); }
    virtual void doOnNewRecord() { fire(onNewRecord); }
    virtual void doOnCalcFields() { fire(onCalcFields); }
    virtual ErrorAction doOnPostError(const std::exception& error);
    virtual ErrorAction doOnDeleteError(const std::exception& error);

    // --- what a subclass provides
    // Makes the fields (bindFields or the persistent ones) and starts the row source. The
    // first chunk is fetched by open() afterwards.
    virtual void internalOpen() = 0;
    virtual void internalClose() {}
    // Appends up to `max` rows to `into` (each from startRow() and finishRow()); how many it
    // appended.
    virtual int fetchRows(std::vector<Row>& into, int max);
    virtual bool hasMoreRows() const { return false; }
    // A new row has its default values; give it what the source adds (generator keys).
    virtual void internalInitRecord() {}
    // Store the current row (values in the row, the old ones in oldValues()).
    virtual void internalPost(bool inserting);
    virtual void internalDelete() {}
    // Read the rows again: the buffer is empty when this runs; fetch nothing.
    virtual void internalRefresh() {}

    // --- helpers for subclasses
    // A new fetched row: set its values (by field index) in the store returned, every one NULL
    // until set, then finishRow() gives the row with its calculated fields.
    RowStore& startRow();
    Row finishRow();
    // Sets value `slot` of the row being written to the value `source` holds on its dataset's
    // active row, as the store's setValue(field(slot)->convert(source.value())) would: a
    // packed value that needs no conversion is copied as it is, without decoding it.
    void copyIntoRow(int slot, const Field& source);
    // The values of the current row when its edit began (NULLs while inserting).
    const std::vector<QVariant>& oldValues() const { return original_; }
    bool hasCurrentRow() const { return cursor_ >= 0; }
    // A value of the current row (NULL when there is none), as being edited.
    QVariant currentValue(int slot) const;
    // Stores `value` (converted) without state or read-only checks, as a new row's defaults
    // and generator keys are set.
    void setInitialValue(Field& field, const QVariant& value);
    // Replaces the current row's values by column and recomputes its calculated fields.
    void replaceCurrentValues(const std::vector<std::pair<int, QVariant>>& values);
    // Makes a non-persistent field (the open's fields from the source's columns).
    Field* makeDefaultField(const QString& name, FieldType type, int size);
    // At open: when there are persistent data fields, `columns` must name each of them (one
    // field index per column, -1 for columns without a field is returned); otherwise default
    // fields are made from `columns` (reusing those of the last open that still fit).
    struct ColumnInfo {
        QString name;
        FieldType type = FieldType::Unknown;
        int size = 0;
        QString origin;
        bool required = false;
    };
    std::vector<int> bindFields(const std::vector<ColumnInfo>& columns);
    // The fields made for `columns` by the last open are there, in order, before the others.
    bool sameDataFields(const std::vector<ColumnInfo>& columns) const;
    bool hasPersistentDataFields() const;
    // Empties the buffer without notifications (internalRefresh, before fetching again).
    void clearRows();
    // Computes the calculated fields of every buffered row again.
    void recalculateAll();
    // Drops every row (a pending edit too) without hooks; views are reset.
    void emptyBuffer();
    // Reorders the buffer (stable) by `less` over each row's values of `keySlots`, given in that
    // order; the current row stays current.
    using SortKey = std::span<const QVariant>;
    void sortRows(const std::vector<int>& keySlots,
                  const std::function<bool(SortKey, SortKey)>& less);
    QString prefixed(const QString& message) const;
    [[noreturn]] void fail(const QString& message) const;
    void notify(DataEvent event, const DataEventInfo& info = {});
    void checkActive() const;
    void checkBrowseMode();

private:
    friend class Field;
    friend class DataSource;
    void fire(const Handler& handler) {
        if (handler) handler(*this);
    }
    // The buffered row read by fields (-1: none, or the row being calculated).
    int activeIndex() const;
    QVariant readValue(int slot) const;
    // The value readValue gives, as it is packed (Null when there is no row); false when the
    // row is read through its values (being edited or calculated).
    bool readPacked(int slot, RowStore::Packed& out) const;
    bool readIsNull(int slot) const;
    QVariant readOldValue(int slot) const;
    void writeValue(Field& field, const QVariant& value);
    void fieldPropertyChanged();
    void renumberFields();
    // Gives `field` its number `slot` and enters it in the name index.
    void indexField(Field* field, int slot, const QString& key);
    void calculate(std::vector<QVariant>& values);
    // Values of a buffered row; the one being edited is read from its edit.
    QVariant valueOf(int index, int slot) const;
    void valuesOf(int index, std::vector<QVariant>& out) const;
    // Replaces a buffered row's values (not the one being edited).
    void storeValues(int index, const std::vector<QVariant>& values);
    bool isLoose(int index) const { return looseId_ != 0 && rows_[size_t(index)].id == looseId_; }
    // The edited row's values go back to the store.
    void packLoose();
    void ensureLayout();
    void releaseRow(const Row& row) { store_.release(row.data); }
    void compactIfWasteful();
    bool ensureRow(int index);
    int fetchChunkIntoBuffer();
    int stageChunk();
    // `lookups`: the row of a bookmark through an index rather than a walk of the buffer.
    int indexOf(const Bookmark& bookmark, bool lookups = false) const;
    int findIndexed(const std::vector<int>& keySlots, const QVariantList& values,
                    const std::vector<int>& texts);
    // Something changed rows that were already buffered: indexes over them start again.
    void touchBuffer() { ++bufferGeneration_; }
    int findRow(const QString& fields, const QVariant& values, LocateOptions options);
    void removeRowAt(int index);
    void discardEdit();
    void insertRow(bool atEnd);
    void setCursor(int index, bool bof, bool eof);
    void checkBiDirectional() const;
    void checkFieldsChangeable() const;
    void attachSource(DataSource* source);
    void detachSource(DataSource* source);

    QString name_;
    State state_ = State::Inactive;
    bool modified_ = false;
    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, Field*> byName_;
    bool hasCalcFields_ = false;
    bool autoCalcFields_ = true;
    std::vector<Row> rows_;
    int cursor_ = -1;
    int dropped_ = 0;  // rows a unidirectional dataset has let go
    bool bof_ = true;
    bool eof_ = true;
    int chunk_ = 100;
    bool uniDirectional_ = false;
    mutable quint64 nextId_ = 1;
    std::vector<QVariant> original_;
    // The values of the row being edited or inserted (the current one), kept loose until post;
    // its packed values, if any, stay as they were read.
    quint64 looseId_ = 0;
    std::vector<QVariant> edit_;
    RowStore store_;
    Bookmark beforeInsert_;
    std::vector<QVariant>* calcRow_ = nullptr;
    mutable int viewRow_ = -1;
    int disabled_ = 0;
    State disabledState_ = State::Inactive;
    bool pendingReset_ = false;
    bool pendingActive_ = false;
    bool resetting_ = false;
    bool fetching_ = false;
    std::vector<DataSource*> sources_;

    // Lazy indexes of exact locates, one per key field list, built on the first one and
    // extended as rows come; a change of the buffer's generation drops them.
    struct LocateIndex {
        std::vector<int> keySlots;
        std::vector<bool> texts;  // the key field compares as text
        std::vector<int> types;   // the value type each other key field holds, 0 while only NULLs
        quint64 generation = 0;
        int indexed = 0;
        bool usable = true;
        QHash<QString, int> first;
    };
    std::vector<std::unique_ptr<LocateIndex>> indexes_;
    quint64 bufferGeneration_ = 1;
    // Rows in ascending id order (as fetched and appended): a bookmark is found by bisection;
    // otherwise through a map of ids made on demand.
    bool idsAscending_ = true;
    mutable QHash<quint64, int> rowOfId_;
    mutable quint64 rowOfIdGeneration_ = 0;
    mutable int rowOfIdRows_ = -1;
};

}  // namespace data
