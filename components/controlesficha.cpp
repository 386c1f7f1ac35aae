/*
 * Builds the bound controls of a form by running a new control through one template that names it,
 * binds it and attaches its caption. The public functions then add what differs: the width, and
 * for display fields the read-only state.
 */
#include "components/controlesficha.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbedit.h"

namespace controles {

namespace {

// Both kinds take the same steps in the same order: the name, the field, the caption.
template <typename Control>
Control* Enlazar(Control* C, const QString& Nombre, data::DataSource* Fuente, const QString& Campo,
                 QLabel* Titulo) {
    C->setObjectName(Nombre);
    C->setDataSource(Fuente);
    C->setDataField(Campo);
    // Without a caption label the highlighting is left at the control's own default.
    if (Titulo) {
        C->setEtiqueta1(Titulo);
        C->setEtiqueta(true);
    }
    return C;
}

}  // namespace

TvdDBEdit* CrearEdit(QWidget* Padre, const QString& Nombre, data::DataSource* Fuente,
                     const QString& Campo, QLabel* Titulo, int Ancho) {
    auto* E = Enlazar(new TvdDBEdit(Padre), Nombre, Fuente, Campo, Titulo);
    if (Ancho > 0) E->setFixedWidth(Ancho);
    return E;
}

TvdDBEdit* CrearSoloLectura(QWidget* Padre, const QString& Nombre, data::DataSource* Fuente,
                            const QString& Campo, QLabel* Titulo, int Ancho) {
    TvdDBEdit* E = CrearEdit(Padre, Nombre, Fuente, Campo, Titulo, Ancho);
    E->setReadOnly(true);
    // Read-only alone would still let Tab and clicks focus the edit.
    E->setFocusPolicy(Qt::NoFocus);
    return E;
}

TvdDBEditLookup* CrearLookup(QWidget* Padre, const QString& Nombre, data::DataSource* Fuente,
                             const QString& Campo, QLabel* Titulo, int Ancho) {
    auto* L = Enlazar(new TvdDBEditLookup(Padre), Nombre, Fuente, Campo, Titulo);
    // Unlike in CrearEdit, the width is applied as given; 0 does not mean a free width here.
    L->setFixedWidth(Ancho);
    return L;
}

}  // namespace controles
