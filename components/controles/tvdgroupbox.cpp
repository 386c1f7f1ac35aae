/*
 * Draws a titled group box through the shared frame painter instead of the style's own painting.
 * The constructor works out the first border colour from the widget and stores it, and setting
 * another one repaints.
 */
#include "components/controles/tvdgroupbox.h"

#include "components/controles/marco.h"

#include <QPainter>

TvdGroupBox::TvdGroupBox(QWidget* parent) : TvdGroupBox(QString(), parent) {}

TvdGroupBox::TvdGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    borderColor_ = controles::colorSombraBoton(*this);
    setAutoFillBackground(true);
}

TvdGroupBox::~TvdGroupBox() = default;

void TvdGroupBox::setBorderColor(const QColor& color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    update();
}

void TvdGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    controles::pintarMarco(painter, *this, title(), borderColor_);
}
