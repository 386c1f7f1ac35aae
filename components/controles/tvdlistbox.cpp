#include "components/controles/tvdlistbox.h"

#include "components/controles/teclado.h"

#include <QFocusEvent>
#include <QKeyEvent>

TvdListBox::TvdListBox(QWidget* parent)
    : QListWidget(parent), resaltado_(*this, controles::ModoResaltado::Combo, QPalette::Base) {}

TvdListBox::~TvdListBox() = default;

void TvdListBox::keyPressEvent(QKeyEvent* event) {
    if (!controles::tomarTecla(*this, *event, onKeyDown, enterToTab_))
        QListWidget::keyPressEvent(event);
}

void TvdListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    entrada_.entrar(tag_);
}

void TvdListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    if (entrada_.saliendo(*event)) entrada_.salir();
}
