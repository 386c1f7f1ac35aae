/*
 * Passes a dataset's events on to the controls that show it. An event enters at
 * DataSource::dataEvent, goes to the registered links and then to the source's own callback;
 * DataLink::dataEvent turns it into a virtual call, and FieldDataLink narrows that to one field
 * found by name. Links enter and leave the source's list themselves, and when either side is
 * destroyed the other drops its pointer. A link is active or editing only through its source's
 * state, so disabling the source makes an open dataset look closed.
 */
#include "platform/data/datasource.h"

#include <algorithm>

namespace data {

// ---------------------------------------------------------------------------------------------
// DataSource

DataSource::DataSource(DataSet* dataSet) {
    setDataSet(dataSet);
}

DataSource::~DataSource() {
    // Detaches while this object is still whole. The links are told from a copy, with links_
    // already empty, because their callbacks may run code that touches the list.
    if (dataSet_) dataSet_->detachSource(this);
    const std::vector<DataLink*> links = links_;
    links_.clear();
    for (DataLink* link : links) link->sourceGone();
}

void DataSource::setDataSet(DataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->detachSource(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->attachSource(this);
    // Sent for a null dataset too, so that field links drop the field they had bound.
    dataEvent(DataEvent::ActiveChanged, {});
}

void DataSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    dataEvent(DataEvent::ActiveChanged, {});
}

State DataSource::state() const {
    if (!dataSet_ || !enabled_) return State::Inactive;
    return dataSet_->state();
}

void DataSource::edit() {
    if (autoEdit_ && dataSet_ && enabled_ && dataSet_->state() == State::Browse) dataSet_->edit();
}

void DataSource::datasetGone() {
    // Cleared before the event goes out: a link that asks for the state while handling it gets
    // Inactive. Unlike setDataSet(nullptr), this makes no call back into the dataset.
    dataSet_ = nullptr;
    dataEvent(DataEvent::ActiveChanged, {});
}

void DataSource::dataEvent(DataEvent event, const DataEventInfo& info) {
    // a disabled source still learns that it became disabled or enabled
    if (!enabled_ && event != DataEvent::ActiveChanged) return;
    // Handlers may connect or disconnect links, which would invalidate an iterator over links_.
    // The loop therefore walks a copy and looks each link up again: one removed meanwhile is
    // skipped, one added meanwhile misses this event.
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            link->dataEvent(event, info);
    switch (event) {
        case DataEvent::ActiveChanged:
        case DataEvent::StateChanged:
            if (onStateChange) onStateChange(*this);
            break;
        case DataEvent::DataSetChanged:
        case DataEvent::DataSetScrolled:
        case DataEvent::LayoutChanged:
            if (onDataChange) onDataChange(*this, nullptr);
            break;
        case DataEvent::RecordChanged:
            if (onDataChange) onDataChange(*this, info.field);
            break;
        case DataEvent::UpdateData:
            if (onUpdateData) onUpdateData(*this);
            break;
        // Row-level events reach the links only; the source has no callback for them.
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// DataLink

DataLink::~DataLink() {
    if (source_) std::erase(source_->links_, this);
}

void DataLink::setDataSource(DataSource* source) {
    if (source == source_) return;
    if (source_) std::erase(source_->links_, this);
    source_ = source;
    if (source_) source_->links_.push_back(this);
    // Taken from the new source without calling editingChanged(); the next StateChanged is then
    // compared with this source and not with the previous one.
    wasEditing_ = editing();
    activeChanged();
}

DataSet* DataLink::dataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}

bool DataLink::active() const {
    return source_ && source_->state() != State::Inactive;
}

bool DataLink::editing() const {
    if (!source_) return false;
    const State state = source_->state();
    return state == State::Edit || state == State::Insert;
}

bool DataLink::edit() {
    DataSet* set = dataSet();
    // The source still decides: it starts an edit only with auto-edit on and the dataset browsing.
    // The result is the state afterwards, so a read-only link returns true when the dataset was
    // already editing.
    if (!readOnly_ && set && set->canEdit()) source_->edit();
    return editing();
}

void DataLink::sourceGone() {
    // The source has emptied its list by now, so there is nothing to unregister.
    source_ = nullptr;
    wasEditing_ = false;
    activeChanged();
}

void DataLink::dataEvent(DataEvent event, const DataEventInfo& info) {
    switch (event) {
        case DataEvent::ActiveChanged:
            wasEditing_ = editing();
            activeChanged();
            break;
        case DataEvent::StateChanged:
            // Only a real change is passed on: Browse to Edit notifies, Edit to Insert does not,
            // since both count as editing.
            if (editing() != wasEditing_) {
                wasEditing_ = editing();
                editingChanged();
            }
            break;
        case DataEvent::DataSetChanged:
            dataSetChanged();
            break;
        case DataEvent::DataSetScrolled:
            dataSetScrolled(info.distance);
            break;
        case DataEvent::RecordChanged:
            recordChanged(info.field);
            break;
        case DataEvent::UpdateData:
            updateData();
            break;
        case DataEvent::LayoutChanged:
            layoutChanged();
            break;
        case DataEvent::RowsAboutToBeInserted:
            rowsAboutToBeInserted(info.first, info.last);
            break;
        case DataEvent::RowsInserted:
            rowsInserted(info.first, info.last);
            break;
        case DataEvent::RowsAboutToBeRemoved:
            rowsAboutToBeRemoved(info.first, info.last);
            break;
        case DataEvent::RowsRemoved:
            rowsRemoved(info.first, info.last);
            break;
        case DataEvent::RowsAboutToBeReset:
            rowsAboutToBeReset();
            break;
        case DataEvent::RowsReset:
            rowsReset();
            break;
        case DataEvent::RowChanged:
            rowChanged(info.first);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// FieldDataLink

void FieldDataLink::setFieldName(const QString& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    // Binds first, so that onDataChange, run by reset(), already sees the new field.
    bind();
    reset();
}

bool FieldDataLink::canModify() const {
    return field_ && !readOnly() && !field_->readOnly() && field_->kind() == FieldKind::Data &&
           dataSet() && (dataSet()->editing() || dataSet()->canEdit());
}

void FieldDataLink::reset() {
    modified_ = false;
    if (onDataChange) onDataChange();
}

void FieldDataLink::bind() {
    DataSet* set = dataSet();
    // An inactive link holds no field pointer, so field_ has to be looked up again on activation
    // and on layout changes.
    field_ = active() && set && !fieldName_.isEmpty() ? set->findField(fieldName_) : nullptr;
}

void FieldDataLink::activeChanged() {
    bind();
    if (onActiveChange) onActiveChange();
    reset();
}

void FieldDataLink::layoutChanged() {
    bind();
    reset();
}

void FieldDataLink::editingChanged() {
    // Leaving the edit drops the mark before the callback runs, so a later post does not write
    // back stale text.
    if (!editing()) modified_ = false;
    if (onEditingChange) onEditingChange();
}

void FieldDataLink::dataSetChanged() {
    reset();
}

void FieldDataLink::recordChanged(Field* field) {
    if (field == nullptr || field == field_) reset();
}

void FieldDataLink::updateData() {
    // The mark is cleared after the callback, so isModified() is still true when the callback
    // starts. If it throws, the line below is not reached.
    if (modified_ && onUpdateData) onUpdateData();
    modified_ = false;
}

}  // namespace data
