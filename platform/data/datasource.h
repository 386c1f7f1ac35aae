#pragma once

#include "platform/data/dataset.h"

#include <QString>

#include <functional>
#include <vector>

namespace data {

class DataLink;

// Connects controls to a dataset. Auto-edit (on by default) lets a control that is typed into
// put the dataset in edit; a disabled source shows its links an inactive dataset.
class DataSource {
public:
    explicit DataSource(DataSet* dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* dataSet);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // The dataset's state, inactive when disabled or without a dataset.
    State state() const;
    // Starts an edit when auto-edit is on and the dataset is browsing.
    void edit();
    const std::vector<DataLink*>& links() const { return links_; }

    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&, Field*)> onDataChange;
    std::function<void(DataSource&)> onUpdateData;

private:
    friend class DataSet;
    friend class DataLink;
    void dataEvent(DataEvent event, const DataEventInfo& info);
    void datasetGone();

    DataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
};

// What a control or view learns from its data source. Override the notifications you need.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    DataSet* dataSet() const;
    // The dataset is open and the source enabled.
    bool active() const;
    bool editing() const;
    // A read-only link never starts an edit.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Starts an edit when the source allows it; whether the dataset is now editing.
    bool edit();

protected:
    virtual void activeChanged() {}
    virtual void editingChanged() {}
    // Rows changed (insert, delete, post, cancel, refresh, controls enabled again).
    virtual void dataSetChanged() {}
    // The cursor moved by `distance` rows.
    virtual void dataSetScrolled(int distance) {
        (void)distance;
        dataSetChanged();
    }
    // A field of the current row changed (nullptr: the whole row, as when an edit starts).
    virtual void recordChanged(Field* field) { (void)field; }
    // The dataset is about to post: write pending edits into the fields.
    virtual void updateData() {}
    // Fields changed (open, close, visibility, labels, formats).
    virtual void layoutChanged() { dataSetChanged(); }
    // Buffer rows, 0-based. Each "about to" comes before the buffer changes, the other after.
    virtual void rowsAboutToBeInserted(int first, int last) { (void)first, (void)last; }
    virtual void rowsInserted(int first, int last) { (void)first, (void)last; }
    virtual void rowsAboutToBeRemoved(int first, int last) { (void)first, (void)last; }
    virtual void rowsRemoved(int first, int last) { (void)first, (void)last; }
    virtual void rowsAboutToBeReset() {}
    virtual void rowsReset() {}
    virtual void rowChanged(int row) { (void)row; }

private:
    friend class DataSource;
    void dataEvent(DataEvent event, const DataEventInfo& info);
    void sourceGone();

    DataSource* source_ = nullptr;
    bool readOnly_ = false;
    bool wasEditing_ = false;
};

// A link to one field by name, for entry controls. The control calls modified() when the
// user changes its text; before a post the link asks it to write back (onUpdateData) only
// then, so values set by code are never mistaken for user edits.
class FieldDataLink : public DataLink {
public:
    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);
    // The bound field, nullptr while inactive or when the dataset has no such field.
    Field* field() const { return field_; }
    bool canModify() const;
    void modified() { modified_ = true; }
    bool isModified() const { return modified_; }
    // Drops the control's pending change and shows the field again.
    void reset();

    std::function<void()> onDataChange;     // show the field's value again
    std::function<void()> onEditingChange;  // the dataset entered or left editing
    std::function<void()> onUpdateData;     // write the control's value into the field
    std::function<void()> onActiveChange;

protected:
    void activeChanged() override;
    void editingChanged() override;
    void dataSetChanged() override;
    void recordChanged(Field* field) override;
    void updateData() override;
    void layoutChanged() override;

private:
    void bind();

    QString fieldName_;
    Field* field_ = nullptr;
    bool modified_ = false;
};

}  // namespace data
