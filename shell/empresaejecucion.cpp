/*
 * Looks up the run's company in the shared company dataset, opening its table when needed; with no
 * usable row, the NIF comes back empty and the id falls back on the main window's, or 0 without
 * one.
 */
#include "shell/empresaejecucion.h"

#include "platform/data/dataset.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"

namespace {

// The dataset behind dsEmpresas may still be null, inactive or empty, so both callers test it
// again.
data::DataSet* empresas() {
    if (!DatosComunes) return nullptr;
    if (!DatosComunes->tEmpresas.active()) DatosComunes->AbrirtEmpresas();
    return DatosComunes->dsEmpresas.dataSet();
}

}  // namespace

QString NifEmpresa() {
    data::DataSet* e = empresas();
    if (!e || !e->active() || e->isEmpty()) return {};
    return e->fieldByName(QStringLiteral("NIF")).asString();
}

int IdEmpresaMensajeria() {
    if (data::DataSet* e = empresas(); e && e->active() && !e->isEmpty())
        return e->fieldByName(QStringLiteral("IDEMPRESAS")).asInteger();
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0;
}
