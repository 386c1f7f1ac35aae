/*
 * Paints a group's frame and its caption with the widget's own font and palette. The height of the
 * frame line comes from lineaMarco, so other code can ask for it without painting.
 */
#include "components/controles/marco.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace controles {

// A font 16 pixels high gives 7, so the line runs behind the middle of the caption.
int lineaMarco(const QWidget& widget) {
    return QFontMetrics(widget.font()).height() / 2 - 1;
}

QColor colorSombraBoton(const QWidget& widget) {
    return widget.palette().color(QPalette::Dark);
}

void pintarMarco(QPainter& painter, const QWidget& widget, const QString& caption,
                 const QColor& borde) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(widget.font());
    const QColor fill = widget.palette().color(widget.backgroundRole());
    const int top = lineaMarco(widget);
    painter.setPen(QPen(borde, 0));
    painter.setBrush(fill);
    // One pixel short each way because the outline is drawn one pixel past the rectangle's size: a
    // widget of 100 by 50 with top 7 gets 99 by 42.
    painter.drawRoundedRect(QRect(0, top, widget.width() - 1, widget.height() - 1 - top), 2.5, 2.5);
    if (!caption.isEmpty()) {
        const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic;
        const QSize size = QFontMetrics(widget.font()).size(flags, caption);
        const int x =
            widget.layoutDirection() == Qt::RightToLeft ? widget.width() - size.width() - 8 : 8;
        const QRect box(QPoint(x, 0), size);
        // Wipes the frame line behind the caption, so it must come after the rectangle and before
        // the text.
        painter.fillRect(box, fill);
        painter.setPen(widget.palette().color(widget.foregroundRole()));
        painter.drawText(box, flags | Qt::AlignLeft | Qt::AlignTop, caption);
    }
    painter.restore();
}

}  // namespace controles
