/*
 * Presents the open dataset behind a data source as a Qt table model, with one row per buffered
 * row and one column per visible field. Dataset events arrive through the nested link, which turns
 * them into model signals and then calls followCursor() so that current_ matches the dataset's
 * cursor. Reads go straight to the dataset's buffer, while row moves, edits and fetches are
 * requested from the dataset and come back as events. The model keeps its own row count, which
 * changes only together with the begin and end calls Qt requires, so each "about to" event must be
 * followed by its completing event.
 */
#include "platform/data/datasetmodel.h"

#include "platform/data/datasource.h"
#include "platform/ui/guard.h"

namespace data {

namespace {

// Views may ask for more rows from inside a change signal; fetching then would start a second
// change inside the first one.
class Emitting {
public:
    // A depth count rather than a flag: when one signal is sent inside another, leaving the inner
    // one must not reopen fetching while the outer one is still running.
    explicit Emitting(int& depth) : depth_(depth) { ++depth_; }
    ~Emitting() { --depth_; }
    Emitting(const Emitting&) = delete;
    Emitting& operator=(const Emitting&) = delete;

private:
    int& depth_;
};

}  // namespace

class DataSetModel::Link : public DataLink {
public:
    explicit Link(DataSetModel* model) : model_(model) {}

protected:
    void activeChanged() override { model_->resetAll(); }
    void layoutChanged() override { model_->resetAll(); }
    void editingChanged() override { model_->followCursor(); }
    void dataSetChanged() override {
        DataSet* set = dataSet();
        // A count that differs from the model's means rows changed without row events, so
        // dataChanged would not be enough. During a reset this is left to rowsReset(), which
        // counts again.
        if (!model_->resetting_ && set && set->recordCount() != model_->rows_) {
            model_->resetAll();
            return;
        }
        // With no rows or no columns the bottom right index would be invalid.
        if (model_->rows_ > 0 && !model_->columns_.empty())
            emit model_->dataChanged(
                model_->index(0, 0),
                model_->index(model_->rows_ - 1, int(model_->columns_.size()) - 1));
        model_->followCursor();
    }
    void dataSetScrolled(int) override { model_->followCursor(); }
    void recordChanged(Field*) override {
        const int row = model_->current_;
        if (row >= 0 && row < model_->rows_ && !model_->columns_.empty())
            emit model_->dataChanged(model_->index(row, 0),
                                     model_->index(row, int(model_->columns_.size()) - 1));
    }
    void rowChanged(int row) override {
        if (row >= 0 && row < model_->rows_ && !model_->columns_.empty())
            emit model_->dataChanged(model_->index(row, 0),
                                     model_->index(row, int(model_->columns_.size()) - 1));
    }
    void rowsAboutToBeInserted(int first, int last) override {
        if (model_->resetting_) return;
        Emitting emitting(model_->emitting_);
        model_->beginInsertRows(QModelIndex(), first, last);
        // Kept for rowsInserted(), which adds it to rows_. Until then rowCount() still gives the
        // old count, as Qt expects between begin and end.
        model_->inserting_ = last - first + 1;
    }
    void rowsInserted(int first, int) override {
        // Zero means no insertion was begun here, so there is none to end.
        if (model_->resetting_ || model_->inserting_ == 0) return;
        model_->rows_ += model_->inserting_;
        // the row that was current moved down with the rows put before it: a new row at the
        // cursor's place is another current row, which views must hear of
        if (model_->current_ >= first) model_->current_ += model_->inserting_;
        model_->inserting_ = 0;
        Emitting emitting(model_->emitting_);
        model_->endInsertRows();
        model_->followCursor();
    }
    void rowsAboutToBeRemoved(int first, int last) override {
        if (model_->resetting_) return;
        Emitting emitting(model_->emitting_);
        model_->beginRemoveRows(QModelIndex(), first, last);
        model_->removing_ = last - first + 1;
    }
    void rowsRemoved(int first, int last) override {
        if (model_->resetting_ || model_->removing_ == 0) return;
        model_->rows_ -= model_->removing_;
        // For example, removing rows 2 to 4 turns current row 6 into 3, while current row 3
        // becomes -1. followCursor() then reports the row the dataset chose, even if it has the
        // same number as the removed one.
        if (model_->current_ > last)
            model_->current_ -= model_->removing_;
        else if (model_->current_ >= first)
            model_->current_ = -1;
        model_->removing_ = 0;
        Emitting emitting(model_->emitting_);
        model_->endRemoveRows();
        model_->followCursor();
    }
    void rowsAboutToBeReset() override {
        if (model_->resetting_) return;
        // From here until rowsReset() the row events and resetAll() do nothing, because a model
        // reset is already open and covers them.
        model_->resetting_ = true;
        Emitting emitting(model_->emitting_);
        model_->beginResetModel();
    }
    void rowsReset() override {
        if (!model_->resetting_) return;
        // Columns and count must be new before endResetModel(), since views read them again in
        // response to it.
        model_->rebuildColumns();
        model_->resetting_ = false;
        Emitting emitting(model_->emitting_);
        model_->endResetModel();
        model_->followCursor();
    }

private:
    DataSetModel* model_;
};

DataSetModel::DataSetModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<Link>(this)) {
    setDataSource(source);
}

DataSetModel::~DataSetModel() {
    // Detached first, while the members that the link's callbacks use still exist.
    link_->setDataSource(nullptr);
}

DataSource* DataSetModel::dataSource() const {
    return link_->dataSource();
}

void DataSetModel::setDataSource(DataSource* source) {
    if (source == link_->dataSource()) return;
    link_->setDataSource(source);  // activeChanged resets
}

DataSet* DataSetModel::dataSet() const {
    return link_->active() ? link_->dataSet() : nullptr;
}

// The columns are plain pointers to fields the dataset owns, so they have to be collected again
// whenever its layout or active state changes. Without an active dataset the model is left with no
// rows and no columns.
void DataSetModel::rebuildColumns() {
    columns_.clear();
    rows_ = 0;
    DataSet* set = dataSet();
    if (!set) return;
    for (int i = 0; i < set->fieldCount(); ++i)
        if (set->field(i)->visible()) columns_.push_back(set->field(i));
    rows_ = set->recordCount();
}

void DataSetModel::resetAll() {
    if (resetting_) return;
    {
        Emitting emitting(emitting_);
        beginResetModel();
        rebuildColumns();
        endResetModel();
    }
    followCursor();
}

void DataSetModel::followCursor() {
    DataSet* set = dataSet();
    // recNo() is 1-based and 0 when there is no row: record 3 gives row 2, and 0 gives -1. A
    // record beyond rows_ also gives -1, as views don't know that row yet.
    const int row = set && set->recNo() > 0 && set->recNo() <= rows_ ? set->recNo() - 1 : -1;
    if (row == current_) return;
    const int previous = current_;
    current_ = row;
    emit currentRowChanged(current_, previous);
}

Field* DataSetModel::fieldAt(int column) const {
    if (column < 0 || size_t(column) >= columns_.size()) return nullptr;
    return columns_[size_t(column)];
}

int DataSetModel::columnOf(const Field* field) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == field) return int(i);
    return -1;
}

void DataSetModel::setCurrentRow(int row) {
    DataSet* set = dataSet();
    if (!set || row == current_ || row < 0 || row >= rows_) return;
    // A relative move: from record 3 (row 2) to row 5 the distance is 3. It runs the scroll hooks
    // and settles a pending edit first; current_ changes only when the scroll event comes back.
    set->moveBy(row - (set->recNo() - 1));
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    DataSet* set = dataSet();
    // The model's count and the dataset's can differ while a change is being reported, so the row
    // must be within both.
    if (!set || !index.isValid() || index.row() >= rows_ || index.row() >= set->recordCount())
        return QVariant();
    const Field* field = fieldAt(index.column());
    if (!field) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return set->textAt(index.row(), *field, true);
        case Qt::EditRole:
            return set->textAt(index.row(), *field, false);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(field->alignment() | Qt::AlignVCenter);
        case Qt::UserRole:
            return set->valueAt(index.row(), *field);
        default:
            return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        const Field* field = fieldAt(section);
        return field ? QVariant(field->displayLabel()) : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const Field* field = fieldAt(index.column());
    DataSource* source = dataSource();
    DataSet* set = dataSet();
    // Besides a writable data field, this takes either an edit already under way or a data source
    // allowed to start one, which setData() does through the link.
    if (field && set && source && index.isValid() && field->kind() == FieldKind::Data &&
        !field->readOnly() && (set->editing() || (set->canEdit() && source->autoEdit())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    Field* field = fieldAt(index.column());
    if (!field || !dataSet()) return false;
    // called by views from their event handlers: no exception may leave
    bool stored = false;
    ui::guard([&] {
        setCurrentRow(index.row());
        // The move can be refused, for instance when posting the pending edit of the old row fails
        // or a hook stops it. Without this check the value could land in another row.
        if (current_ != index.row() || !link_->edit()) return;
        // Text typed in a view is parsed by the field as its edit text; other types are stored as
        // values.
        if (value.typeId() == QMetaType::QString)
            field->setText(value.toString());
        else
            field->setValue(value);
        // Reached only when nothing threw, so a failed edit returns false to the view.
        stored = true;
    });
    return stored;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    DataSet* set = dataSet();
    // A unidirectional dataset keeps just its current row, so fetching ahead for a view would lose
    // rows instead of adding them.
    return !parent.isValid() && emitting_ == 0 && set && !set->allFetched() &&
           !set->uniDirectional();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The new rows reach the views through the link's row events, so the number fetched isn't
    // needed here.
    ui::guard([&] { dataSet()->fetchMore(); });
}

}  // namespace data
