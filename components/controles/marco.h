#pragma once

#include <QColor>

class QPainter;
class QString;
class QWidget;

namespace controles {

// The frame of the framed groups, painted over the whole widget with its font: a rounded
// rectangle (5 by 5 corners) from half the height of a line of text less one pixel down to the
// bottom, outlined in `borde` and filled with the widget's colour; then the caption, when there
// is one, on one line 8 pixels in from the left (from the right in right-to-left layout), on
// the widget's colour over the frame line.
void pintarMarco(QPainter& painter, const QWidget& widget, const QString& caption,
                 const QColor& borde);

// The top of the frame line for the widget's font.
int lineaMarco(const QWidget& widget);

// The button-shadow colour of the widget's palette, the frames' default border.
QColor colorSombraBoton(const QWidget& widget);

}  // namespace controles
