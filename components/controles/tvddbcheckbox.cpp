#include "components/controles/tvddbcheckbox.h"

#include "components/controles/teclado.h"
#include "platform/data/field.h"
#include "platform/ui/guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>

namespace {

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
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) {
        if (enlace_.cambioDelUsuario([&] { setChecked(checked); }))
            controles::avisar(onClick, *this);
    });
}

TvdDBCheckBox::~TvdDBCheckBox() = default;

void TvdDBCheckBox::setValueChecked(const QString& value) {
    valueChecked_ = value;
    enlace_.mostrar();
}

void TvdDBCheckBox::setValueUnchecked(const QString& value) {
    valueUnchecked_ = value;
    enlace_.mostrar();
}

void TvdDBCheckBox::mostrarCampo() {
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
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
    if (f->dataType() == data::FieldType::Boolean)
        f->setValue(isChecked());
    else
        f->setText((isChecked() ? valueChecked_ : valueUnchecked_).section(u';', 0, 0));
}

void TvdDBCheckBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (enterToTab_ && (controles::esEnter(key) || key == Qt::Key_Down || key == Qt::Key_Up)) {
        controles::avisarTecla(onKeyDown, *this, *event);
        event->accept();
        if (key != Qt::Key_Up) controles::postearTab(*this);
        return;
    }
    if (!controles::avisarTecla(onKeyDown, *this, *event)) {
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TvdDBCheckBox::focusInEvent(QFocusEvent* event) {
    QCheckBox::focusInEvent(event);
    if (entrado_) return;
    entrado_ = true;
    controles::avisar(onEnter, *this);
}

void TvdDBCheckBox::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    if (!entrado_ || !controles::salidaDeControl(*event)) return;
    if (!ui::guard([this] { enlace_.actualizar(); })) {
        QMetaObject::invokeMethod(
            this, [this] { setFocus(); }, Qt::QueuedConnection);
        return;
    }
    entrado_ = false;
    controles::avisar(onExit, *this);
}
