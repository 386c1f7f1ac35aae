/*
 * Holds the display wrappers of a dataset's fields and finds them by the field's address, not its
 * name.
 */
#include "components/TvdCampo.h"

#include "components/TListaAccesoCampos.h"

TvdCampo::TvdCampo(data::Field* Campo) : FField(Campo) {}

void TvdCampo::SetNivelAcceso(const TListaAccesoCampos& ListaCampos, const QString& Campo) {
    FAccesoVisualizacion = ListaCampos.NivelAcceso(Campo);
}

TvdListaCampos::~TvdListaCampos() {
    // from the front, until the list is empty
    while (!campos_.empty()) campos_.erase(campos_.begin());
}

TvdCampo* TvdListaCampos::Add(std::unique_ptr<TvdCampo> Campo) {
    // Growing the vector moves only the owning pointers, so the address returned stays good until
    // the list is destroyed.
    campos_.push_back(std::move(Campo));
    return campos_.back().get();
}

TvdCampo* TvdListaCampos::Buscar(const data::Field* Campo) const {
    for (const auto& campo : campos_)
        if (campo->FField == Campo) return campo.get();
    return nullptr;
}
