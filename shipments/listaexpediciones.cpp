/*
 * Runs the shipment window's selection: it turns the criteria into two queries, loads their rows
 * into RxExpediciones and ticks or unticks them in bulk. The datasets and flags live in the shared
 * TDatos, so a method here that changes a flag also affects code outside the window. Bulk edits
 * follow one pattern: unlock the fields, switch off SumarBultosActivo, walk the rows, then lock
 * again and restore the flag. The grouping methods then refill their own tables, one from the
 * loaded rows and the other from a stored shipment.
 */
#include "shipments/listaexpediciones.h"

#include "shell/TDatos.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include <QScopeGuard>

#include <algorithm>

TListaExpediciones::TListaExpediciones(TDatos& Datos) : datos_(Datos) {
    datos_.VentanaExpediciones = this;
}

// The pointer is cleared only while it still names this window, so destroying an older window
// leaves a newer one registered.
TListaExpediciones::~TListaExpediciones() {
    if (datos_.VentanaExpediciones == this) datos_.VentanaExpediciones = nullptr;
}

void TListaExpediciones::MarcarFilaExpedicion(bool Marcada) {
    if (AlMarcarFila) AlMarcarFila(Marcada);
}

// The flag changes before the callback runs, so a listener that reads it sees the new state.
void TListaExpediciones::ActivarSeleccion() {
    pendiente_ = true;
    if (AlCambiarSeleccion) AlCambiarSeleccion();
}

void TListaExpediciones::DesactivarSeleccion() {
    pendiente_ = false;
    if (AlCambiarSeleccion) AlCambiarSeleccion();
}

namespace {

// A result whose current row has a null IDALBARANESVENTA_AUX counts as having no rows.
bool tieneFilas(TvdIBQuery& q) {
    return q.active() && !q.isEmpty() &&
           !q.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX")).isNull();
}

}  // namespace

// Reloads the list from Criterios. If neither query has rows, it returns early with vacio at 1,
// the list emptied and SumarBultosActivo off. Otherwise delivery notes load before RMA rows, and a
// query the criteria exclude is closed unread.
void TListaExpediciones::AplicarSeleccion() {
    TDatos& D = datos_;
    SumarBultosActivo = false;
    if (D.RxExpediciones.active()) D.RxExpediciones.emptyTable();
    DesbloquearCampos(&D.RxExpediciones);
    D.EjecutarChangeRxExpediciones = true;
    vacio = 1;
    DesactivarSeleccion();
    const SentenciasSeleccion S = ConstruirSQLSeleccion(Criterios);
    D.qExpediciones.setSelectSql(S.Albaranes.join(QLatin1Char('\n')));
    D.qExpedicionesRMA.setSelectSql(S.RMA.join(QLatin1Char('\n')));
    D.AbrirExpedicionesQuery();
    if (!tieneFilas(D.qExpediciones) && !tieneFilas(D.qExpedicionesRMA)) {
        D.qExpediciones.close();
        D.qExpedicionesRMA.close();
        Aviso(QStringLiteral("No existe ningún registro con esas especificaciones."));
        return;
    }
    vacio = 0;
    D.RxExpediciones.close();
    D.RxExpediciones.open();
    D.TotalBultosExpedicion = 0;
    // Resets the loading flag if a load throws. The normal path clears it by hand further down, so
    // that locking the fields and moving to the first row already run with it off.
    const auto carga = qScopeGuard([&D] { D.CargandoRXExpediciones = false; });
    D.CargandoRXExpediciones = true;
    if (Criterios.AlbaranesORma != ListarRMA) D.CargarRxExpediciones(D.qExpediciones);
    else D.qExpediciones.close();
    if (Criterios.AlbaranesORma != ListarAlbaranes) D.CargarRxExpediciones(D.qExpedicionesRMA);
    else D.qExpedicionesRMA.close();
    D.CargandoRXExpediciones = false;
    BloquearCamposLista(&D.RxExpediciones);
    D.RxExpediciones.first();
    SumarBultosActivo = true;
}

// Rebuilds the package total from 0 while ticking, so repeating the call does not count rows
// twice. Each row's packages are truncated before adding: 2.5 and 1.5 give 3, not 4.
void TListaExpediciones::SeleccionarTodos() {
    TDatos& D = datos_;
    data::DataSet& L = D.RxExpediciones;
    if (!L.active()) return;
    const bool Sumar = SumarBultosActivo;
    SumarBultosActivo = false;
    D.SeleccionarTodosExpediciones = true;
    DesbloquearCampos(&L);
    D.TotalBultosExpedicion = 0;
    {
        L.disableControls();
        const auto fin = qScopeGuard([&L, &D, this, Sumar] {
            L.enableControls();
            BloquearCamposLista(&L);
            D.SeleccionarTodosExpediciones = false;
            SumarBultosActivo = Sumar;
        });
        for (L.first(); !L.eof(); L.next()) {
            L.edit();
            L.fieldByName(QStringLiteral("Seleccionar")).setValue(1);
            if (L.editing()) L.post();
            D.TotalBultosExpedicion += int(L.fieldByName(QStringLiteral("Bultos")).asFloat());
        }
    }
}

// Unticks every row. In confirmed mode it first asks for a reason, which goes into each row's
// Notas before the tick changes; with an empty reply all rows are ticked again and the total stays
// as it was.
void TListaExpediciones::EliminarSeleccion() {
    TDatos& D = datos_;
    data::DataSet& L = D.RxExpediciones;
    if (!L.active()) return;
    const bool Sumar = SumarBultosActivo;
    SumarBultosActivo = false;
    D.SeleccionarTodosExpediciones = true;
    DesbloquearCampos(&L);
    const auto fin = qScopeGuard([&L, &D, this, Sumar] {
        // The cancelled path returns before controls are disabled, hence the test.
        if (L.controlsDisabled()) L.enableControls();
        D.SeleccionarTodosExpediciones = false;
        BloquearCamposLista(&L);
        D.IncidenciaGlobalExpediciones.clear();
        SumarBultosActivo = Sumar;
    });
    if (Criterios.Modo == ModoConfirmadas) {
        QString Motivo;
        // an empty reply is a cancelled request
        PedirDato(QStringLiteral("Incidencias"),
                  QStringLiteral("Escriba el motivo de la cancelación."), Motivo);
        if (Motivo.isEmpty()) {
            // Change handling is off while the ticks are put back, then returns to its previous
            // value.
            const bool Ejecutar = D.EjecutarChangeRxExpediciones;
            D.EjecutarChangeRxExpediciones = false;
            for (L.first(); !L.eof(); L.next()) {
                L.edit();
                L.fieldByName(QStringLiteral("Seleccionar")).setValue(1);
                L.post();
            }
            D.EjecutarChangeRxExpediciones = Ejecutar;
            return;
        }
        D.IncidenciaGlobalExpediciones = Motivo;
    }
    D.TotalBultosExpedicion = 0;
    D.IncidenciasExpediciones = true;
    D.EjecutarChangeRxExpediciones = true;
    L.disableControls();
    for (L.first(); !L.eof(); L.next()) {
        L.edit();
        if (Criterios.Modo == ModoConfirmadas)
            L.fieldByName(QStringLiteral("Notas")).setValue(D.IncidenciaGlobalExpediciones);
        L.fieldByName(QStringLiteral("Seleccionar")).setValue(0);
        if (L.editing()) L.post();
        // Set again after each post, so the next row starts with it true whatever the post did to
        // it.
        D.IncidenciasExpediciones = true;
    }
    D.IncidenciasExpediciones = true;
}

// Truncates toward zero after clamping: 0.9 gives 0, and 3e9 gives 2000000000, which still fits a
// 32-bit int.
int BultosEnteros(double Bultos) {
    // a count no list reaches stays inside an int instead of overflowing
    return int(std::clamp(Bultos, -2e9, 2e9));
}

// A ticked row with 0.9 packages fails and one with 1.5 passes. A null tick reads as 0 and fails
// too.
bool FilaConBultos(const QVariant& Seleccionar, const QVariant& Bultos) {
    return Seleccionar.toInt() == 1 && BultosEnteros(Bultos.toDouble()) >= 1;
}

// Reads rows by index, so the list's cursor does not move. A closed list gives 0.
int TListaExpediciones::MarcadasConBultos() const {
    const data::DataSet& L = datos_.RxExpediciones;
    if (!L.active()) return 0;
    const data::Field& Sel = L.fieldByName(QStringLiteral("Seleccionar"));
    const data::Field& Bultos = L.fieldByName(QStringLiteral("Bultos"));
    int n = 0;
    for (int i = 0; i < L.recordCount(); ++i)
        if (FilaConBultos(L.valueAt(i, Sel), L.valueAt(i, Bultos))) ++n;
    return n;
}

// Copies every loaded row, ticked or not, into the grouping table, then returns the list to the
// row it was on.
void TListaExpediciones::PrepararAgrupacion() {
    TDatos& D = datos_;
    data::DataSet& A = D.RxExpedicionesAgrupadas;
    A.close();
    A.open();
    A.fieldByName(QStringLiteral("Seleccionar")).setReadOnly(false);
    data::DataSet& L = D.RxExpediciones;
    if (!L.active()) return;
    // Fields are paired by name once, before the walk; each source field then yields the value of
    // the current row. Grouping fields without a namesake in the list are not written.
    std::vector<std::pair<data::Field*, const data::Field*>> campos;
    for (int i = 0; i < A.fieldCount(); ++i)
        if (const data::Field* o = L.findField(A.field(i)->fieldName()))
            campos.emplace_back(A.field(i), o);
    const data::Bookmark Actual = L.bookmark();
    L.disableControls();
    A.disableControls();
    for (L.first(); !L.eof(); L.next()) {
        A.append();
        for (auto& [d, o] : campos) d->setValue(o->value());
        A.post();
    }
    A.first();
    A.enableControls();
    if (L.bookmarkValid(Actual)) L.gotoBookmark(Actual);
    L.enableControls();
}

// Both tables are reopened before loading, so the two loads add to the same fresh start: delivery
// notes are passed with 0, RMA rows with 1.
void TListaExpediciones::PrepararDesagrupacion(int IdExpedicion) {
    TDatos& D = datos_;
    data::DataSet& A = D.RxExpedicionesAgrupadas;
    A.close();
    A.open();
    A.fieldByName(QStringLiteral("Seleccionar")).setReadOnly(false);
    D.RxExpedicionesDesagrupadas.close();
    D.RxExpedicionesDesagrupadas.open();
    A.disableControls();
    const auto activar = qScopeGuard([&A] { A.enableControls(); });
    D.AbrirdsAlbaranes_Expedicion(IdExpedicion);
    D.CargarRxExpedicionesDesagrupadas(D.qAlbaranes_Expedicion, 0);
    D.AbrirdsRMA_Expedicion(IdExpedicion);
    D.CargarRxExpedicionesDesagrupadas(D.qRMA_Expedicion, 1);
    A.first();
}
