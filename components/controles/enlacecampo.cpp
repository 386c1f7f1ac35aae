/*
 * Stands between a data link and a control: the link's callbacks run alMostrar and alEscribir, and
 * the control reports its changes through cambioDelUsuario. The count rellenando_ is what tells a
 * change made by filling from one made by the user.
 */
#include "components/controles/enlacecampo.h"

#include "platform/ui/guard.h"

namespace controles {

EnlaceCampo::EnlaceCampo() {
    link_.onDataChange = [this] { mostrar(); };
    link_.onUpdateData = [this] {
        if (alEscribir) alEscribir();
    };
}

void EnlaceCampo::setDataSource(data::DataSource* source) {
    link_.setDataSource(source);
}

void EnlaceCampo::setDataField(const QString& name) {
    link_.setFieldName(name);
}

void EnlaceCampo::mostrar() {
    if (!alMostrar) return;
    // A count and not a flag, so the end of a nested showing does not end the outer one.
    ++rellenando_;
    try {
        alMostrar();
    } catch (...) {
        --rellenando_;
        throw;
    }
    --rellenando_;
}

bool EnlaceCampo::cambioDelUsuario(const std::function<void()>& reponer) {
    if (rellenando()) return false;
    if (!enlazado()) return true;
    if (!puedeModificar()) {
        mostrar();
        return false;
    }
    if (!editando()) {
        bool editing = false;
        ui::guard([&] { editing = link_.edit(); });
        if (!editing) {
            mostrar();
            return false;
        }
        // Counted as filling, so the change signals reponer sets off come back to this method and
        // are turned away at its first line.
        ++rellenando_;
        reponer();
        --rellenando_;
    }
    link_.modified();
    return true;
}

void EnlaceCampo::actualizar() {
    if (!link_.isModified() || !alEscribir) return;
    alEscribir();
    // Writing the field shows it again; a value equal to the old one may not.
    if (link_.isModified()) link_.reset();
}

}  // namespace controles
