/*
 * Offers a key to the shared key helper before the list, reports focus through entrada_, and
 * removes rows without scrolling.
 */
#include "components/controles/tvdlistbox.h"

#include "components/controles/teclado.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

TvdListBox::TvdListBox(QWidget* parent)
    : QListWidget(parent),
      controles::ConEtiquetas(*this, controles::ModoResaltado::Combo, QPalette::Base) {}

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

QListWidgetItem* TvdListBox::SacarElemento(int Fila) {
    if (Fila < 0 || Fila >= count()) return nullptr;
    // the view makes the row after a removed current one current and scrolls to it: not here
    QScrollBar* Barra = verticalScrollBar();
    const int Posicion = Barra->value();
    const bool Desplazar = hasAutoScroll();
    setAutoScroll(false);
    // takeItem ends the list's ownership of the item, so the caller has to delete it.
    QListWidgetItem* Elemento = takeItem(Fila);
    // count() has already dropped by one here: taking row 4 of 5 gives min(4, 3) = 3, the new last
    // row, while taking row 1 keeps row 1 current.
    if (count() > 0) setCurrentRow(std::min(Fila, count() - 1));
    setAutoScroll(Desplazar);
    Barra->setValue(Posicion);
    return Elemento;
}
