#pragma once

#include "platform/data/datasource.h"

#include <QString>

#include <functional>

namespace controles {

// Binds one entry control to a field through a data link: shows the field, starts the edit
// (auto-edit) when the user changes the control, and writes back user changes only, so a value
// the control was given by code never looks like an edit.
class EnlaceCampo {
public:
    EnlaceCampo();
    EnlaceCampo(const EnlaceCampo&) = delete;
    EnlaceCampo& operator=(const EnlaceCampo&) = delete;

    data::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(data::DataSource* source);
    const QString& dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name);
    // The bound field; nullptr while the dataset is closed or has no such field.
    data::Field* field() const { return link_.field(); }
    data::FieldDataLink& link() { return link_; }
    const data::FieldDataLink& link() const { return link_; }
    // A data source is set: the control shows its field and not a value of its own.
    bool enlazado() const { return link_.dataSource() != nullptr; }
    bool puedeModificar() const { return link_.canModify(); }
    bool editando() const { return link_.editing(); }

    // True while the control is being filled from the field: its change signals are not the
    // user's.
    bool rellenando() const { return rellenando_ > 0; }
    // Fills the control from the field (alMostrar, with rellenando() true).
    void mostrar();

    // The user has just changed the control. Starts the edit when needed; starting it shows the
    // field again, so `reponer` puts the user's value back. False when the field takes no
    // change: the control then shows the field again.
    bool cambioDelUsuario(const std::function<void()>& reponer);
    // Writes a pending user change into the field now (the control is being left). Throws what
    // the field throws; the change stays pending then.
    void actualizar();

    std::function<void()> alMostrar;   // show the field (or nothing when there is none)
    std::function<void()> alEscribir;  // write the control's value into the field

private:
    data::FieldDataLink link_;
    int rellenando_ = 0;
};

}  // namespace controles
