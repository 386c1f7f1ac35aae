/*
 * Draws a push button by hand and turns mouse, key and action events into its down state and its
 * clicks. Setters store a value and redraw through cambiado(); pintar() works from the stored
 * fields, with posiciones() and franjasDegradado() as plain arithmetic. A left press goes through
 * pulsar() to setDown(), which releases the rest of the group, and letting go inside the button
 * runs click(). The action link copies the action's properties into the button and keeps the last
 * checked state and group index it saw, to tell whether both were in step.
 */
#include "components/boton/tvdboton.h"

#include "components/controles/teclado.h"
#include "platform/ui/guard.h"
#include "platform/ui/teclas.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace {

// Built on first use and returned by reference, so the setter can replace it. While it is empty,
// the screen's own depth counts.
std::function<int(const QWidget&)>& proveedorProfundidad() {
    static std::function<int(const QWidget&)> provider;
    return provider;
}

// The glyph's bottom-left pixel colour is see-through.
QImage conTransparencia(const QImage& part) {
    // This format stores each pixel as one QRgb, which the cast below relies on, and has the alpha
    // channel the cleared pixels need.
    QImage image = part.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    // Each pixel of exactly this colour is cleared, also inside the drawing, not just around it.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

// Everything goes over one division, so it truncates once. From 255 to 192 at step 1: (7905 - 63)
// / 31 = 252, where truncating the -63 / 31 by itself would give 253.
int componente(int desde, int hasta, int i) {
    // Truncated like the real value desde + i * (hasta - desde) / 31, never negative.
    return (31 * desde + i * (hasta - desde)) / 31;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TvdBotonActionLink

TvdBotonActionLink::TvdBotonActionLink(TvdBoton& client, QAction& action)
    : client_(client), action_(&action) {
    // The starting point for later comparisons. The button is not pressed here even if the action
    // is already checked; only later toggles reach it.
    checked_ = action.isChecked();
    groupIndex_ = groupIndexOf(action);
    connect(&action, &QAction::changed, this, &TvdBotonActionLink::actionChanged);
    connect(&action, &QAction::toggled, this, &TvdBotonActionLink::actionToggled);
    action.installEventFilter(this);
    // Assigning the action: its properties, its group index while the button has none.
    copiarPropiedades();
    if (client_.groupIndex() == 0) client_.setGroupIndex(groupIndex_);
    tomarIcono();
}

TvdBotonActionLink::~TvdBotonActionLink() {
    // The pointer is null when the action died first, and then there is no filter left to remove.
    if (action_) action_->removeEventFilter(this);
}

int TvdBotonActionLink::groupIndexOf(const QAction& action) {
    return action.property("GroupIndex").toInt();
}

// Compares with the remembered state, not the action's current one, so actionToggled() must ask
// before it updates checked_.
bool TvdBotonActionLink::isCheckedLinked() const {
    return action_ && client_.groupIndex() != 0 && client_.allowAllUp() &&
           checked_ == client_.isDown();
}

bool TvdBotonActionLink::isGroupIndexLinked() const {
    return action_ && groupIndex_ == client_.groupIndex();
}

void TvdBotonActionLink::execute() {
    if (action_) action_->trigger();
}

// QAction::changed does not report dynamic properties, so a "GroupIndex" set later is noticed
// here. The event is always passed on.
bool TvdBotonActionLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == action_ && event->type() == QEvent::DynamicPropertyChange) actionChanged();
    return QObject::eventFilter(watched, event);
}

// Runs on every change of the action, so a caption, tooltip or state set directly on the button
// lasts only until the next one.
void TvdBotonActionLink::copiarPropiedades() {
    client_.setCaption(action_->text());
    client_.setEnabled(action_->isEnabled());
    client_.setToolTip(action_->toolTip());
    client_.setVisible(action_->isVisible());
}

void TvdBotonActionLink::tomarIcono() {
    // Once a glyph is in place, the action's icon never replaces it, not even when that icon
    // changes later.
    if (!client_.glyph().isNull() || action_->icon().isNull()) return;
    const QList<QSize> sizes = action_->icon().availableSizes();
    const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    // Without an alpha channel, the icon's see-through parts keep the fill colour.
    // conTransparencia() clears them when painting, provided the bottom-left pixel is one of them.
    QImage glyph(size, QImage::Format_RGB32);
    glyph.fill(QColor(255, 0, 255));
    {
        // The inner block ends the painter before the image is handed over.
        QPainter painter(&glyph);
        action_->icon().paint(&painter, QRect(QPoint(0, 0), size));
    }
    client_.setGlyphDeAccion(glyph);
}

void TvdBotonActionLink::actionChanged() {
    if (!action_) return;
    copiarPropiedades();
    const int index = groupIndexOf(*action_);
    if (index != groupIndex_) {
        // Asked before groupIndex_ changes. If the action goes from 3 to 5, a button in group 3
        // follows to 5, while one moved to group 4 stays there.
        const bool linked = isGroupIndexLinked();
        groupIndex_ = index;
        if (linked) client_.setGroupIndex(index);
    }
    tomarIcono();
}

void TvdBotonActionLink::actionToggled(bool checked) {
    // Same order as with the group index: after the assignment the old state would be lost and the
    // answer would be about the new one.
    const bool linked = isCheckedLinked();
    checked_ = checked;
    if (linked) client_.setDown(checked);
}

// ---------------------------------------------------------------------------------------------
// TvdBoton

TvdBoton::TvdBoton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    // Read once, so a later palette change leaves the background colour as it is.
    color_ = palette().color(QPalette::Button);
    resize(100, 23);
}

TvdBoton::~TvdBoton() = default;

// repaint() draws before it returns, so a setter must have stored its value before calling this. A
// pressed button is thus already drawn down when its click handler runs.
void TvdBoton::cambiado() {
    if (transparent_)
        update();
    else
        repaint();
}

void TvdBoton::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    ajustarTamano();
    cambiado();
}

void TvdBoton::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped; posiciones() centres vertically by itself.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    cambiado();
}

void TvdBoton::setAllowAllUp(bool value) {
    allowAllUp_ = value;
    cambiado();
}

void TvdBoton::setAutoSize(bool value) {
    autoSize_ = value;
    ajustarTamano();
    cambiado();
}

void TvdBoton::setColor(const QColor& color) {
    color_ = color;
    cambiado();
}

void TvdBoton::setColorWhenDown(const QColor& color) {
    colorWhenDown_ = color;
    cambiado();
}

// Reaches only direct children of the same parent. down_ is written directly because setDown()
// would start another round over the group from each sibling.
void TvdBoton::soltarOtros() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    for (QObject* child : parent->children()) {
        auto* other = qobject_cast<TvdBoton*>(child);
        if (!other || other == this || other->groupIndex_ != groupIndex_ || !other->down_) continue;
        other->down_ = false;
        other->cambiado();
    }
}

// Does not look at AllowAllUp, which only pulsar() respects, so code can release the last button
// of a group that the mouse cannot.
void TvdBoton::setDown(bool down) {
    if (down == down_) return;
    if (groupIndex_ != 0) soltarOtros();
    down_ = down;
    cambiado();
}

void TvdBoton::setFlat(bool value) {
    flat_ = value;
    cambiado();
}

void TvdBoton::setGlyph(const QImage& glyph) {
    glyph_ = glyph;
    // A 32 by 16 strip gives 2 images, and one narrower than its height gives 0, which paints
    // none. A different count has to be set after the glyph, since this overwrites it.
    numGlyphs_ = glyph.height() > 0 ? glyph.width() / glyph.height() : 0;
    cambiado();
}

void TvdBoton::setGlyphDeAccion(const QImage& glyph) {
    glyph_ = glyph;
    cambiado();
}

void TvdBoton::setGroupIndex(int index) {
    groupIndex_ = index;
    cambiado();
}

void TvdBoton::setGlyphLayout(TvdBotonLayout layout) {
    layout_ = layout;
    cambiado();
}

void TvdBoton::setLightColor(const QColor& color) {
    lightColor_ = color;
    cambiado();
}

void TvdBoton::setNumGlyphs(int count) {
    numGlyphs_ = count;
    cambiado();
}

void TvdBoton::setShadowColor(const QColor& color) {
    shadowColor_ = color;
    cambiado();
}

void TvdBoton::setButtonStyle(TvdBotonStyle style) {
    if (style == style_) return;
    style_ = style;
    // The replacement is stored, so buttonStyle() returns bsNormal and stays so if the depth rises
    // later.
    if (profundidadPantalla(*this) <= 8) style_ = TvdBotonStyle::bsNormal;
    // Overwrites the alignment, and leaving bsModern does not bring the old one back. An alignment
    // set afterwards stands.
    if (style_ == TvdBotonStyle::bsModern) alignment_ = Qt::AlignHCenter;
    cambiado();
}

void TvdBoton::setTransparent(bool value) {
    transparent_ = value;
    cambiado();
}

void TvdBoton::setWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    ajustarTamano();
    update();
}

QAction* TvdBoton::action() const {
    return link_ ? link_->action() : nullptr;
}

void TvdBoton::setAction(QAction* action) {
    if (action == this->action()) return;
    // Only the connection goes; the caption, state and glyph copied from the old action stay on
    // the button.
    link_.reset();
    if (!action) return;
    link_ = std::make_unique<TvdBotonActionLink>(*this, *action);
    // Connections made for earlier actions outlive their link. The test keeps the death of such an
    // action from dropping the link to the current one; a null action() means the linked action
    // itself is gone.
    connect(action, &QObject::destroyed, this, [this, action] {
        if (link_ && (!link_->action() || link_->action() == action)) link_.reset();
    });
}

void TvdBoton::setControl(QWidget* control) {
    if (!control) {
        clear();
        return;
    }
    control_ = control;
}

void TvdBoton::clear() {
    setCaption(QString());
    setEnabled(false);
    teclas_.clear();
    control_ = nullptr;
}

void TvdBoton::setParametros(const QString& titulo, bool activo, QWidget* controlAsociado,
                             const QString& bufferTeclas) {
    // The control is set last because a null one calls clear(), which wipes the caption, the
    // enabled state and the macro just given. Visibility is not touched by that.
    setCaption(titulo);
    setEnabled(activo);
    setVisible(activo);
    teclas_ = bufferTeclas;
    setControl(controlAsociado);
}

void TvdBoton::click() {
    // control_ turns null by itself when the control is destroyed, and the macro is then skipped
    // while the click goes on.
    if (!teclas_.isEmpty() && control_) {
        control_->setFocus(Qt::OtherFocusReason);
        // Typed only where the control took the focus, never into another widget.
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == control_ || control_->isAncestorOf(focus))) ui::sendKeys(teclas_);
    }
    if (onClick)
        controles::avisar(onClick, *this);
    else if (link_)
        ui::guard([this] { link_->execute(); });
}

QSize TvdBoton::sizeHint() const {
    // With AutoSize the current size is already the caption's, as ajustarTamano() has applied it
    // to the geometry.
    return autoSize_ ? size() : QSize(100, 23);
}

void TvdBoton::ajustarTamano() {
    if (!autoSize_) return;
    QString text = caption_;
    // The added space gives an empty caption the height of a line instead of an empty box.
    if (text.isEmpty() || text == u"&") text += u' ';
    int flags = Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (wordWrap_) flags |= Qt::TextWordWrap;
    const QFontMetrics metrics(font());
    // When wrapping, the current width is the limit and the text grows downwards; otherwise the
    // text sets the width.
    const QRect bounds = wordWrap_
                             ? metrics.boundingRect(QRect(0, 0, width(), INT_MAX / 2), flags, text)
                             : metrics.boundingRect(QRect(), flags, text);
    QSize size = bounds.size();
    // A disabled caption is drawn twice, one pixel apart.
    if (!isEnabled()) size += QSize(1, 1);
    bool right = alignment_ & Qt::AlignRight;
    // Left and right trade places in a right-to-left layout; centred text is unaffected.
    if (layoutDirection() == Qt::RightToLeft && !(alignment_ & Qt::AlignHCenter)) right = !right;
    // QRect::right() is the last column inside, hence the + 1. A button at x 10, 100 wide,
    // shrinking to 60 moves to 109 + 1 - 60 = 50 and keeps its right edge.
    const int x = right ? geometry().right() + 1 - size.width() : this->x();
    setGeometry(x, y(), size.width(), size.height());
    updateGeometry();
}

// ---------------------------------------------------------------------------------------------
// Painting

TvdBotonPosiciones TvdBoton::posiciones(TvdBotonLayout layout, Qt::Alignment alignment, QSize boton,
                                        QSize glifo, QSize texto, int desplazamiento) {
    const int W = boton.width(), H = boton.height();
    const int GW = glifo.width(), GH = glifo.height();
    const int TW = texto.width(), TH = texto.height();
    // Added to every coordinate, so text and glyph move together when pressed.
    const int o = desplazamiento;
    const bool right = alignment & Qt::AlignRight;
    const bool centre = alignment & Qt::AlignHCenter;
    int tx = 0, ty = 0, gx = 0, gy = 0;
    switch (layout) {
        case TvdBotonLayout::blGlyphLeft:
        case TvdBotonLayout::blGlyphRight:
            // Side by side, text and glyph are centred vertically each on its own.
            ty = (H - TH) / 2 + o;
            gy = (H - GH) / 2 + o;
            break;
        case TvdBotonLayout::blGlyphTop:
            // Stacked, they are centred as one block. With height 60, glyph 32 and text 16, the
            // glyph starts at 6 and the text at 38.
            gy = (H - TH - GH) / 2 + o;
            ty = gy + GH;
            break;
        case TvdBotonLayout::blGlyphBottom:
            ty = (H - TH - GH) / 2 + o;
            gy = ty + TH;
            break;
    }
    switch (layout) {
        case TvdBotonLayout::blGlyphLeft:
            // Width 100, text 40, glyph 16, no offset: centred, the glyph is at 22 and the text at
            // 38; right-aligned, 40 and 56; left-aligned, 4 and 20. The 4 is the margin to the
            // edge.
            if (centre) {
                gx = (W - TW - GW) / 2 + o;
                tx = gx + GW;
            } else if (right) {
                tx = W - TW - 4 + o;
                gx = W - TW - 4 - GW + o;
            } else {
                tx = GW + o + 4;
                gx = o + 4;
            }
            break;
        case TvdBotonLayout::blGlyphRight:
            if (centre) {
                tx = (W - TW - GW) / 2 + o;
                gx = tx + TW;
            } else if (right) {
                // The glyph takes the right margin here, so the text stops where it begins: with
                // the same sizes, text at 40 and glyph at 80.
                tx = W - TW - GW - 4 + o;
                gx = W - 4 - GW + o;
            } else {
                tx = o + 4;
                gx = TW + o + 4;
            }
            break;
        case TvdBotonLayout::blGlyphTop:
        case TvdBotonLayout::blGlyphBottom:
            if (centre) {
                tx = (W - TW) / 2 + o;
                gx = (W - GW) / 2 + o;
            } else if (right) {
                tx = W - TW - 4 + o;
                gx = W - GW - 4 + o;
            } else {
                tx = gx = o + 4;
            }
            break;
    }
    return {QPoint(tx, ty), QPoint(gx, gy)};
}

QList<TvdBotonFranja> TvdBoton::franjasDegradado(int top, int bottom, const QColor& desde,
                                                 const QColor& hasta) {
    QList<TvdBotonFranja> strips;
    if (bottom < top) return strips;
    const int span = bottom - top;
    // Rounded up so no row is left out between strips. From row 2 to 64 the strips start every 2
    // rows but are 3 high, and the next one covers the overlap, so they must be painted in order.
    // In short spans several strips share a row and the last one wins.
    const int height = span / 31 + 1;
    for (int i = 0; i < 32; ++i) {
        const int row = top + i * span / 31;
        // Cuts the last strips at the bottom row; in that example the last one starts at 64 and
        // keeps a single row.
        const int last = std::min(row + height - 1, bottom);
        strips << TvdBotonFranja{row, last - row + 1,
                                 QColor(componente(desde.red(), hasta.red(), i),
                                        componente(desde.green(), hasta.green(), i),
                                        componente(desde.blue(), hasta.blue(), i))};
    }
    return strips;
}

void TvdBoton::pintarDegradado(QPainter& painter, int left, int top, int right, int bottom,
                               const QColor& desde, const QColor& hasta) {
    if (right < left) return;
    for (const TvdBotonFranja& strip : franjasDegradado(top, bottom, desde, hasta))
        painter.fillRect(QRect(left, strip.fila, right - left + 1, strip.filas), strip.color);
}

void TvdBoton::pintar(QPainter& p) const {
    if (isHidden()) return;
    // Paired with the last restore, so the caller's painter comes back with its own pen, font and
    // hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int W = width(), H = height();
    const bool pressStyle = style_ == TvdBotonStyle::bsNormal || style_ == TvdBotonStyle::bsModern;
    // bsEncarta does not shift when down; it turns the caption bold instead.
    const int o = down_ && pressStyle ? 1 : 0;
    const QColor fill = down_ && colorWhenDown_.isValid() ? colorWhenDown_ : color_;

    // Background.
    if (!transparent_) {
        if (style_ == TvdBotonStyle::bsModern) {
            // Light colour to fill down to this row, then back to light. With height 40 the turn
            // is at row 10, or 11 when down. Both start inside the two outer lines, which the
            // frame paints.
            const int quarter = H / 4 + o;
            pintarDegradado(p, 2, 2, W - 3, quarter, lightColor_, fill);
            pintarDegradado(p, 2, quarter, W - 3, H - 2, fill, lightColor_);
        } else {
            p.fillRect(QRect(0, 0, W, H), fill);
        }
    }

    // Frame.
    if (style_ == TvdBotonStyle::bsModern) {
        // The line inside the border blends into the fill while up and takes the shadow colour
        // while down.
        const QColor inner = down_ ? shadowColor_ : fill;
        p.fillRect(QRect(1, 1, W - 2, 1), inner);
        p.fillRect(QRect(1, H - 2, W - 2, 1), inner);
        p.fillRect(QRect(1, 1, 1, H - 2), inner);
        p.fillRect(QRect(W - 2, 1, 1, H - 2), inner);
        p.setPen(QPen(shadowColor_, 0));
        p.setBrush(Qt::NoBrush);
        // The outline is drawn one pixel beyond the rectangle's size, so W - 1 and H - 1 put it on
        // the last column and row.
        p.drawRoundedRect(QRect(0, 0, W - 1, H - 1), 3, 3);
    } else if (isEnabled() && (!flat_ || mouseOver_ || down_)) {
        // Swapping the two colours makes the button look sunken.
        const QColor topLeft = down_ ? shadowColor_ : lightColor_;
        const QColor bottomRight = down_ ? lightColor_ : shadowColor_;
        // The top and left lines stop one pixel short, and the other two run full length, so those
        // own the shared corners.
        p.fillRect(QRect(0, 0, W - 1, 1), topLeft);
        p.fillRect(QRect(0, 0, 1, H - 1), topLeft);
        p.fillRect(QRect(W - 1, 0, 1, H), bottomRight);
        p.fillRect(QRect(0, H - 1, W, 1), bottomRight);
    }

    // Text and glyph.
    QFont font = this->font();
    // Set before the metrics are taken, so the position is worked out for the wider bold text.
    if (down_ && style_ == TvdBotonStyle::bsEncarta) font.setBold(true);
    p.setFont(font);
    const bool hasGlyph = !glyph_.isNull();
    QString text = caption_;
    if (hasGlyph) {
        // The space keeps the caption off the glyph. With no caption only the space would remain,
        // so it is cleared to leave the glyph centred by itself.
        text = layout_ == TvdBotonLayout::blGlyphLeft ? u' ' + caption_ : caption_ + u' ';
        if (text == u" ") text.clear();
    }
    const QFontMetrics metrics(font);
    const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
    const int GW = numGlyphs_ > 0 ? glyph_.width() / numGlyphs_ : 0;
    const int GH = glyph_.height();
    const TvdBotonPosiciones at =
        posiciones(layout_, alignment_, size(), QSize(GW, GH), textSize, o);

    p.save();
    // Keeps a long caption off the outermost lines. The inner restore lifts the clip again before
    // the glyph is drawn.
    p.setClipRect(QRect(1, 1, W - 2, H - 2));
    p.setPen(isEnabled() ? palette().color(QPalette::Active, foregroundRole())
                         : QColor(128, 128, 128));
    // drawText() expects the baseline, while the computed position is the top of the text, hence
    // the ascent.
    p.drawText(QPoint(at.texto.x(), at.texto.y() + metrics.ascent()), text);
    p.restore();

    if (hasGlyph && GW > 0) {
        // With images 16 wide, an enabled button copies columns 0 to 15 and a disabled one 16 to
        // 31.
        const int index = isEnabled() ? 0 : 1;
        const QImage part = glyph_.copy(index * GW, 0, GW, GH);
        p.drawImage(at.glifo, conTransparencia(part));
    }
    p.restore();
}

void TvdBoton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    pintar(painter);
}

int TvdBoton::profundidadPantalla(const QWidget& widget) {
    if (const auto& provider = proveedorProfundidad()) return provider(widget);
    const QScreen* screen = widget.screen();
    // A widget with no screen counts as 32 bits, so its style is kept.
    return screen ? screen->depth() : 32;
}

void TvdBoton::setProfundidadPantalla(std::function<int(const QWidget&)> provider) {
    proveedorProfundidad() = std::move(provider);
}

QCursor TvdBoton::cursorRegistrado(int id) {
    switch (id) {
        case kCursorMano:
            return QCursor(Qt::PointingHandCursor);
        case kCursorArrastrar:
            return QCursor(Qt::DragMoveCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse, keys and focus

void TvdBoton::pulsar() {
    // An ungrouped button goes down on each press, and the release raises it. In a group, a press
    // on the button already down raises it only with AllowAllUp; otherwise nothing happens and one
    // stays down.
    if (groupIndex_ == 0 || !down_)
        setDown(true);
    else if (allowAllUp_)
        setDown(false);
}

void TvdBoton::mousePressEvent(QMouseEvent* event) {
    if (onMouseDown)
        ui::guard([&] {
            onMouseDown(*this, event->button(), event->modifiers(), event->position().toPoint());
        });
    // Other mouse buttons reach the handler but neither press the button nor arm a click.
    if (event->button() != Qt::LeftButton) return;
    clicked_ = true;
    pulsar();
}

// Qt sends the second press of a double click here instead of to mousePressEvent(), so the press
// is repeated. clicked_ stays unset, so the release that follows runs no second click().
void TvdBoton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) controles::avisar(onDblClick, *this);
    if (onMouseDown)
        ui::guard([&] {
            onMouseDown(*this, event->button(), event->modifiers(), event->position().toPoint());
        });
    if (event->button() == Qt::LeftButton) pulsar();
}

void TvdBoton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clicked_) {
        // Cleared before click(), so a handler that runs its own event loop cannot have the same
        // press clicked again.
        clicked_ = false;
        // The click comes before the release, so OnClick still sees the button down.
        if (rect().contains(event->position().toPoint())) click();
    }
    if (onMouseUp)
        ui::guard([&] {
            onMouseUp(*this, event->button(), event->modifiers(), event->position().toPoint());
        });
    // Also when let go outside, where no click ran. A grouped button keeps the state pulsar() gave
    // it.
    if (event->button() == Qt::LeftButton && groupIndex_ == 0) setDown(false);
}

void TvdBoton::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove)
        ui::guard([&] { onMouseMove(*this, event->modifiers(), event->position().toPoint()); });
}

void TvdBoton::enterEvent(QEnterEvent*) {
    mouseOver_ = true;
    // The frame of a flat button depends on mouseOver_, so it is redrawn before the handler runs.
    cambiado();
    controles::avisar(onMouseEnter, *this);
}

void TvdBoton::leaveEvent(QEvent*) {
    mouseOver_ = false;
    cambiado();
    controles::avisar(onMouseExit, *this);
}

void TvdBoton::keyPressEvent(QKeyEvent* event) {
    // A false result ends the key here: accepting the event keeps Qt from offering it to the
    // parent widget.
    if (!controles::avisarTecla(onKeyDown, *this, *event)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Only keys that give exactly one character get here; arrows and function keys, which have no
    // text, go straight to the base class.
    if (onKeyPress && text.size() == 1) {
        QChar key = text[0];
        ui::guard([&] { onKeyPress(*this, key); });
        // A null character after the handler means the key is used up. Otherwise the base class
        // gets the original event.
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TvdBoton::keyReleaseEvent(QKeyEvent* event) {
    if (!controles::avisarTecla(onKeyUp, *this, *event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TvdBoton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    controles::avisar(onEnter, *this);
}

void TvdBoton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    controles::avisar(onExit, *this);
}

void TvdBoton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The caption measures differently in another font, so the size is redone before drawing.
        ajustarTamano();
        cambiado();
    } else if (event->type() == QEvent::EnabledChange) {
        // Enabling changes the text colour, the frame and which image of the strip is shown, so a
        // redraw is enough.
        cambiado();
    }
}
