/*
 * Joins a check box to a field through enlace_: showing turns the field into a checked state, and
 * a click goes through cambioDelUsuario and stays pending until the control is left or the link
 * asks for it. Keys and focus go through the shared helpers, with no highlight.
 */
#include "components/controles/tvddbcheckbox.h"

#include "components/controles/teclado.h"
#include "platform/data/field.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

// Compares whole items, ignoring case but not spaces: "si" is in "S;Si" but not in "S; Si".
bool estaEnLista(const QString& text, const QString& list) {
    for (const QString& item : list.split(u';'))
        if (item.compare(text, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

TvdDBCheckBox::TvdDBCheckBox(QWidget* parent) : TvdDBCheckBox(QString(), parent) {}

TvdDBCheckBox::TvdDBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    enlace_.alMostrar = [this] { mostrarCampo(); };
    enlace_.alEscribir = [this] { escribirCampo(); };
    // Uses clicked, which setChecked does not emit, so filling the box never looks like a click.
    // The box has already changed by now; starting the edit may show the old field value, hence
    // the setChecked that puts the click back.
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) {
        if (enlace_.cambioDelUsuario([&] { setChecked(checked); }))
            controles::avisar(onClick, *this);
    });
}

TvdDBCheckBox::~TvdDBCheckBox() = default;

void TvdDBCheckBox::setValueChecked(const QString& value) {
    valueChecked_ = value;
    // The same field text may now mean another state, so it is shown again.
    enlace_.mostrar();
}

void TvdDBCheckBox::setValueUnchecked(const QString& value) {
    valueUnchecked_ = value;
    enlace_.mostrar();
}

void TvdDBCheckBox::mostrarCampo() {
    // Without a data source the box keeps the state it has.
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
    // A null or absent field shows as unchecked, as does a text that is not in valueChecked_.
    bool checked = false;
    if (f && !f->isNull()) {
        checked = f->dataType() == data::FieldType::Boolean
                      ? f->asBoolean()
                      : estaEnLista(f->asString(), valueChecked_);
    }
    setChecked(checked);
}

void TvdDBCheckBox::escribirCampo() {
    data::Field* f = enlace_.field();
    if (!f) return;
    // For other types the first item is written: with "S;Si" a checked box writes "S".
    if (f->dataType() == data::FieldType::Boolean)
        f->setValue(isChecked());
    else
        f->setText((isChecked() ? valueChecked_ : valueUnchecked_).section(u';', 0, 0));
}

void TvdDBCheckBox::keyPressEvent(QKeyEvent* event) {
    if (!controles::tomarTecla(*this, *event, onKeyDown, enterToTab_,
                               {.flechas = true, .posteado = true}))
        QCheckBox::keyPressEvent(event);
}

void TvdDBCheckBox::focusInEvent(QFocusEvent* event) {
    QCheckBox::focusInEvent(event);
    if (entrada_.entrar(tag_)) controles::avisar(onEnter, *this);
}

void TvdDBCheckBox::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    // A refused value ends here: the box stays entered and onExit is not told until a later
    // focus-out succeeds.
    if (!entrada_.saliendo(*event) || !entrada_.guardar([this] { enlace_.actualizar(); })) return;
    entrada_.salir();
    controles::avisar(onExit, *this);
}
