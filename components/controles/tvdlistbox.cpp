#include "components/controles/tvdlistbox.h"

#include "components/controles/teclado.h"

#include <QFocusEvent>
#include <QKeyEvent>

TvdListBox::TvdListBox(QWidget* parent)
    : QListWidget(parent), resaltado_(*this, controles::ModoResaltado::Combo, QPalette::Base) {}

TvdListBox::~TvdListBox() = default;

void TvdListBox::keyPressEvent(QKeyEvent* event) {
    if (enterToTab_ && controles::esEnter(event->key())) {
        controles::avisarTecla(onKeyDown, *this, *event);
        event->accept();
        controles::enviarTab(true);
        return;
    }
    if (!controles::avisarTecla(onKeyDown, *this, *event)) {
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TvdListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    if (entrado_) return;
    entrado_ = true;
    resaltado_.entrar(tag_);
}

void TvdListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    if (!entrado_ || !controles::salidaDeControl(*event)) return;
    entrado_ = false;
    resaltado_.salir();
}
