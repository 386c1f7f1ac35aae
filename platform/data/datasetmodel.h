#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace data {

class DataSource;
class DataSet;
class Field;

// A table model that follows a data source's dataset: one row per buffered row (more come
// through fetchMore), one column per visible field with its display label, display texts with
// the fields' formats. The current row follows the dataset's cursor, and setCurrentRow moves
// the cursor. Edits go through the source's auto-edit.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)

public:
    explicit DataSetModel(DataSource* source = nullptr, QObject* parent = nullptr);
    ~DataSetModel() override;

    DataSource* dataSource() const;
    void setDataSource(DataSource* source);
    DataSet* dataSet() const;
    Field* fieldAt(int column) const;
    int columnOf(const Field* field) const;

    // 0-based row of the dataset's cursor, -1 when there is none.
    int currentRow() const { return current_; }
    // Moves the dataset there (its scroll hooks run; a pending edit is posted first).
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void currentRowChanged(int current, int previous);

private:
    class Link;
    friend class Link;
    void rebuildColumns();
    void resetAll();
    void followCursor();

    std::unique_ptr<Link> link_;
    std::vector<Field*> columns_;
    int rows_ = 0;
    int current_ = -1;
    bool resetting_ = false;
    int inserting_ = 0;  // rows of a pending beginInsertRows
    int removing_ = 0;
    int emitting_ = 0;  // inside one of our own change signals
};

}  // namespace data
