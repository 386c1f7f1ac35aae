/*
 * Draws and drives two clickable widgets: a caption panel and a bar that folds another widget
 * away. Both act when the left button is released inside them. A panel passes the click to its
 * QAction or, without one, to its AlPulsar callback, and the action's changed signal brings the
 * enabled state back. The bar stores no folded flag but asks its target each time. Action and
 * target are held by QPointer, so one destroyed elsewhere reads as null.
 */
#include "shell/panelesmenu.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TPanelMenu::TPanelMenu(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void TPanelMenu::EstablecerCaption(const QString& Caption) {
    if (caption_ == Caption) return;
    caption_ = Caption;
    // The size hint depends on the caption's length, so the layout has to ask for it again; a
    // change of alignment needs only the repaint.
    updateGeometry();
    update();
}

void TPanelMenu::EstablecerAlineacion(Qt::Alignment Alineacion) {
    alineacion_ = Alineacion;
    update();
}

void TPanelMenu::EstablecerImagen(const QPixmap& Imagen) {
    imagen_ = Imagen;
    updateGeometry();
    update();
}

void TPanelMenu::EstablecerAccion(QAction* Accion) {
    // Drops the old action's connection, or its changes would go on calling this panel. It also
    // keeps a second call with the same action from connecting twice.
    if (accion_) disconnect(accion_, nullptr, this, nullptr);
    accion_ = Accion;
    if (accion_) connect(accion_, &QAction::changed, this, &TPanelMenu::accionCambiada);
    // The signal reports only later changes, so the present state is copied at once.
    accionCambiada();
}

void TPanelMenu::accionCambiada() {
    if (!accion_) return;
    setEnabled(accion_->isEnabled());
}

void TPanelMenu::Pulsar() {
    // Qt sends no mouse clicks to a disabled widget, but direct calls also come through here.
    if (!isEnabled()) return;
    if (accion_)
        accion_->trigger();
    else if (AlPulsar)
        AlPulsar();
}

QSize TPanelMenu::sizeHint() const {
    const QFontMetrics Medidas = fontMetrics();
    // The picture with 8 pixels of margin or the text with 12, whichever is taller, but at least
    // 44: a 32-pixel picture gives 40 and so 44, a 48-pixel one gives 56.
    const int Alto = qMax(imagen_.isNull() ? 0 : imagen_.height() + 8, Medidas.height() + 12);
    // The panels fill a column of fixed width, so the width asked for places nothing: it is
    // the caption's characters at the face's average width, not the laid-out caption, whose
    // shaping was the only one of a courier mode (its window is never painted).
    return QSize(Medidas.averageCharWidth() * int(caption_.size()) + 16, qMax(Alto, 44));
}

void TPanelMenu::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter Pintor(this);
    const QRect Interior = contentsRect().adjusted(4, 2, -4, -2);
    // Painted first, so that the highlight lies under the picture and the caption.
    if (encima_ && isEnabled()) Pintor.fillRect(contentsRect(), palette().color(QPalette::Light));
    if (!imagen_.isNull()) {
        QPixmap Dibujo = imagen_;
        if (!isEnabled()) {
            QStyleOption Opcion;
            Opcion.initFrom(this);
            Dibujo = style()->generatedIconPixmap(QIcon::Disabled, imagen_, &Opcion);
        }
        Pintor.drawPixmap(Interior.left(),
                          Interior.top() + (Interior.height() - Dibujo.height()) / 2, Dibujo);
    }
    Pintor.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // the caption's blanks are drawn as they are: they leave room for the picture
    Pintor.drawText(Interior, int(alineacion_) | Qt::TextSingleLine, caption_);
}

void TPanelMenu::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
    // position test lets the user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Pulsar();
}

void TPanelMenu::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    encima_ = true;
    update();
}

void TPanelMenu::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    encima_ = false;
    update();
}

TDivisorPlegable::TDivisorPlegable(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAutoFillBackground(true);
}

void TDivisorPlegable::EstablecerObjetivo(QWidget* Objetivo) {
    objetivo_ = Objetivo;
    update();
}

bool TDivisorPlegable::Plegado() const {
    // isHidden looks at the target's own state, so a target out of sight only because its window
    // is hidden does not count as folded. Without a target the answer is false.
    return objetivo_ && objetivo_->isHidden();
}

void TDivisorPlegable::EstablecerPlegado(bool Plegado) {
    if (!objetivo_) return;
    objetivo_->setHidden(Plegado);
    // The bar does not watch its target, so folding must go through here for the arrow to turn.
    update();
}

void TDivisorPlegable::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Alternar();
}

void TDivisorPlegable::paintEvent(QPaintEvent*) {
    QPainter Pintor(this);
    Pintor.fillRect(rect(), palette().color(QPalette::Button));
    Pintor.setPen(palette().color(QPalette::Mid));
    Pintor.drawLine(rect().topRight(), rect().bottomRight());
    // a small arrow pointing where a click moves the column
    const QPointF C = QRectF(rect()).center();
    // Half the arrow's height: on a bar 8 pixels wide A is 4, giving an arrow 8 high and 4 wide,
    // and a narrower bar shrinks it.
    const qreal A = qMin(width(), 8) / 2.0;
    QPolygonF Flecha;
    if (Plegado())
        Flecha << QPointF(C.x() - A / 2, C.y() - A) << QPointF(C.x() + A / 2, C.y())
               << QPointF(C.x() - A / 2, C.y() + A);
    else
        Flecha << QPointF(C.x() + A / 2, C.y() - A) << QPointF(C.x() - A / 2, C.y())
               << QPointF(C.x() + A / 2, C.y() + A);
    Pintor.setRenderHint(QPainter::Antialiasing);
    Pintor.setPen(Qt::NoPen);
    Pintor.setBrush(palette().color(QPalette::ButtonText));
    Pintor.drawPolygon(Flecha);
}
