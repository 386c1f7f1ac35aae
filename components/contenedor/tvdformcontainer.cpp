/*
 * Keeps a set of child windows of which one, active_, is on show, and works out where it sits and
 * how far it is scrolled. Both public show calls go through showHosted, which registers the
 * window, stores its alignment and hands it to place. Later resizes, scroll bar movements and
 * layout requests reach placeActive, which repeats place with the stored alignment. The scroll
 * bars hold the scroll position; place turns their values into negative offsets. Because place
 * also changes the bars, placing_ must be set around that work or their signals would start it
 * again.
 */
#include "components/contenedor/tvdformcontainer.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// A QPointer turns null by itself when its widget is deleted, but its slot stays in the list until
// it is dropped here.
void purge(QList<QPointer<QWidget>>& list) {
    list.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
}

}  // namespace

TvdFormContainer::TvdFormContainer(QWidget* parent)
    : QWidget(parent),
      barraH_(new QScrollBar(Qt::Horizontal, this)),
      barraV_(new QScrollBar(Qt::Vertical, this)) {
    setAutoFillBackground(true);
    for (QScrollBar* barra : {barraH_, barraV_}) {
        barra->setObjectName(barra == barraH_ ? QStringLiteral("BarraHorizontal")
                                              : QStringLiteral("BarraVertical"));
        barra->hide();
        // Clicking a bar must not take the focus away from the control being used in the hosted
        // window.
        barra->setFocusPolicy(Qt::NoFocus);
        barra->setSingleStep(20);
        // The bars move nothing themselves: a new value runs the placement again, which reads it
        // as the offset.
        connect(barra, &QScrollBar::valueChanged, this, [this] { placeActive(); });
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { focusChanged(now); });
        // a layout inside the shown window asking for other room need not reach the window
        // itself (a tab widget keeps its pages' requests): any of them places it again
        app->installEventFilter(this);
    }
}

TvdFormContainer::~TvdFormContainer() {
    // the focus leaves the hosted windows while ~QWidget deletes them, when this is no
    // container any more
    if (QCoreApplication* app = QCoreApplication::instance()) {
        disconnect(app, nullptr, this, nullptr);
        app->removeEventFilter(this);
    }
    // the hosted windows go with their parent; nothing must reach forget() by then
    for (const QPointer<QWidget>& form : forms_)
        if (form) disconnect(form, nullptr, this, nullptr);
}

void TvdFormContainer::InsertForm(QWidget* AForm) {
    if (!AForm) return;
    // A widget that already has this parent may still be a separate window, such as a dialog;
    // setParent with Qt::Widget strips that so it is embedded.
    if (AForm->parentWidget() != this || AForm->isWindow()) {
        AForm->setParent(this, Qt::Widget);
        // a hosted window paints its own background over the picture
        AForm->setAutoFillBackground(true);
    }
    // Inserting the same window again must neither list it twice nor connect forget twice.
    if (!ContainsForm(AForm)) {
        forms_.append(AForm);
        connect(AForm, &QObject::destroyed, this, &TvdFormContainer::forget);
    }
    if (AForm != active_) AForm->hide();
}

void TvdFormContainer::ShowForm(QWidget* AForm, bool DestroyCurrent) {
    showHosted(AForm, DestroyCurrent, fcfaDefault);
}

void TvdFormContainer::ShowFormEx(QWidget* AForm, bool DestroyCurrent,
                                  TFormContainerFormAlign Align) {
    showHosted(AForm, DestroyCurrent, Align);
    if (AForm) focusForm(AForm);
}

// The new window becomes active_ before the previous one is dealt with, so DestroyForm(previous)
// does not take it for the active one and leaves the bars just placed alone. Showing the current
// window again keeps its scroll position, and it is not destroyed even when destroyCurrent is set.
void TvdFormContainer::showHosted(QWidget* form, bool destroyCurrent,
                                  TFormContainerFormAlign align) {
    if (!form) return;
    purge(FFormsOrder);
    // A window stands in the order once: with A, B, C, showing A again gives B, C, A.
    FFormsOrder.removeAll(form);
    FFormsOrder.append(form);
    InsertForm(form);
    QWidget* previous = active_;
    aligns_.insert(form, align);
    active_ = form;
    // another window starts at its top left corner
    if (previous != form) {
        // active_ is already the new window, so without the flag each reset would place it before
        // the call below does.
        placing_ = true;
        barraH_->setValue(0);
        barraV_->setValue(0);
        placing_ = false;
    }
    place(form, align);
    form->show();
    form->raise();
    // Raising the window put it above the bars, which are its siblings.
    barraH_->raise();
    barraV_->raise();
    if (previous && previous != form) {
        if (destroyCurrent)
            DestroyForm(previous);
        else
            previous->hide();
    }
}

void TvdFormContainer::DestroyForm(QWidget* F) {
    if (!F) return;
    purge(FFormsOrder);
    FFormsOrder.removeAll(F);
    forms_.removeAll(F);
    aligns_.remove(F);
    // All its traces are removed here by hand, so forget is no longer needed when the deferred
    // deletion happens.
    disconnect(F, nullptr, this, nullptr);
    if (active_ == F) {
        active_ = nullptr;
        barraH_->hide();
        barraV_->hide();
    }
    F->hide();
    // the request may come from a button of the window itself
    F->deleteLater();
}

// Runs on destroyed, when the QPointers to the object are already null, so purge finds its
// entries. The alignment is keyed by address and has to go too, or a later window at the same
// address would inherit it. The pointer serves only as a key, as the widget part is gone by now.
void TvdFormContainer::forget(QObject* form) {
    purge(FFormsOrder);
    purge(forms_);
    aligns_.remove(form);
}

QWidget* TvdFormContainer::LastForm() const {
    // Deleted windows may still have null entries, and a const method cannot purge them, so they
    // are skipped.
    for (auto it = FFormsOrder.crbegin(); it != FFormsOrder.crend(); ++it)
        if (*it) return *it;
    return nullptr;
}

QList<QWidget*> TvdFormContainer::FormsOrder() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& form : FFormsOrder)
        if (form) out.append(form);
    return out;
}

QList<QWidget*> TvdFormContainer::Forms() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& form : forms_)
        if (form) out.append(form);
    return out;
}

bool TvdFormContainer::ContainsForm(const QWidget* AForm) const {
    return AForm && std::any_of(forms_.cbegin(), forms_.cend(),
                                [&](const QPointer<QWidget>& p) { return p == AForm; });
}

void TvdFormContainer::place(QWidget* form, TFormContainerFormAlign align) {
    // After this line align is never fcfaDefault: a container that is itself set to the default
    // centres.
    if (align == fcfaDefault) align = formAlign_ == fcfaDefault ? fcfaCenter : formAlign_;
    // A window nobody has given a size yet takes the one its contents ask for.
    if (align != fcfaClient && !form->testAttribute(Qt::WA_Resized)) form->adjustSize();
    if (align == fcfaNone) {
        if (form == active_) {
            barraH_->hide();
            barraV_->hide();
        }
        return;
    }
    // The room the window needs: what its layout cannot do without when it fills the
    // container, its own size otherwise. Where the container is smaller, the window keeps it
    // and scrolls.
    const QSize necesario =
        align == fcfaClient
            ? form->minimumSizeHint().expandedTo(form->minimumSize()).expandedTo(QSize(0, 0))
            : form->size();
    const int anchoBarra = barraV_->sizeHint().width();
    const int altoBarra = barraH_->sizeHint().height();
    // Each bar takes room from the other axis, so the width is tested again once the vertical bar
    // is needed. With 16 pixel bars, a container of 800x600 and a window of 790x700: the width
    // fits at first, 700 exceeds 600, then 790 exceeds 784, so both bars show and the area is
    // 784x584.
    bool h = necesario.width() > width();
    bool v = necesario.height() > height() - (h ? altoBarra : 0);
    if (v && !h) h = necesario.width() > width() - anchoBarra;
    const QRect area(0, 0, std::max(0, width() - (v ? anchoBarra : 0)),
                     std::max(0, height() - (h ? altoBarra : 0)));
    if (form == active_) {
        // placeActive may have set the flag already, so its earlier value is put back instead of
        // false.
        const bool antes = placing_;
        placing_ = true;
        // The range is the part that does not fit, 790 - 784 = 6 in the example above. An axis
        // without a bar gets 0, which also brings its value back to 0.
        barraH_->setRange(0, h ? necesario.width() - area.width() : 0);
        barraH_->setPageStep(std::max(1, area.width()));
        barraV_->setRange(0, v ? necesario.height() - area.height() : 0);
        barraV_->setPageStep(std::max(1, area.height()));
        placing_ = antes;
        barraH_->setGeometry(0, area.height(), area.width(), altoBarra);
        barraV_->setGeometry(area.width(), 0, anchoBarra, area.height());
        barraH_->setVisible(h);
        barraV_->setVisible(v);
    }
    // A bar value of 100 puts the window at -100. The bars describe the active window only.
    const int x = h && form == active_ ? -barraH_->value() : 0;
    const int y = v && form == active_ ? -barraV_->value() : 0;
    if (align == fcfaClient) {
        form->setGeometry(x, y, std::max(area.width(), necesario.width()),
                          std::max(area.height(), necesario.height()));
        return;
    }
    const QSize size = form->size();
    QPoint centre(area.width() / 2, area.height() / 2);
    switch (align) {
        case fcfaTopLeft:
            form->move(x, y);
            return;
        case fcfaMainFormCenter: {
            const QWidget* main = window();
            // The main window's centre is translated into the container's coordinates; the case
            // below then uses it like the container's own centre.
            if (main != this) centre = mapFrom(main, QPoint(main->width() / 2, main->height() / 2));
            [[fallthrough]];
        }
        case fcfaCenter:
            // A scrolling axis follows its bar instead of being centred. Otherwise an area 800
            // wide and a window 300 wide give 400 - 150 = 250, and the limit of 0 keeps the left
            // and top edges in reach.
            form->move(h ? x : std::max(0, centre.x() - size.width() / 2),
                       v ? y : std::max(0, centre.y() - size.height() / 2));
            return;
        default:
            return;
    }
}

void TvdFormContainer::placeActive() {
    // Bar signals raised during a placement stop here.
    if (placing_ || !active_) return;
    placing_ = true;
    place(active_, aligns_.value(active_.data(), fcfaDefault));
    placing_ = false;
}

QRect TvdFormContainer::VisibleArea() const {
    // isHidden tells whether a bar was switched off, so the result also holds while the container
    // itself is not on screen.
    const int ancho = width() - (barraV_->isHidden() ? 0 : barraV_->width());
    const int alto = height() - (barraH_->isHidden() ? 0 : barraH_->height());
    return QRect(0, 0, std::max(0, ancho), std::max(0, alto));
}

void TvdFormContainer::EnsureVisible(const QWidget* w) {
    if (!w || !active_ || (w != active_ && !active_->isAncestorOf(w))) return;
    const QRect area = VisibleArea();
    const QRect r(w->mapTo(this, QPoint(0, 0)), w->size());
    // as far as it fits: its left and top edges win over the others
    const auto desplazar = [](QScrollBar* barra, int inicio, int fin, int desde, int hasta) {
        if (barra->isHidden()) return;
        int paso = std::max(0, fin - hasta);
        if (inicio - paso < desde) paso = inicio - desde;
        barra->setValue(barra->value() + paso);
    };
    desplazar(barraH_, r.left(), r.right(), area.left(), area.right());
    desplazar(barraV_, r.top(), r.bottom(), area.top(), area.bottom());
}

void TvdFormContainer::focusChanged(QWidget* now) {
    // The signal reports focus changes across the whole application; only controls inside the
    // shown window matter.
    if (!now || !active_ || !active_->isAncestorOf(now)) return;
    if (barraH_->isHidden() && barraV_->isHidden()) return;
    EnsureVisible(now);
}

void TvdFormContainer::focusForm(QWidget* form) {
    const QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == form || form->isAncestorOf(focused))) return;
    // the control that had the focus last time, else the first one Tab reaches
    QWidget* last = form->focusWidget();
    if (last && last != form && last->isVisibleTo(form) && last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    // a window wider or taller than the container opens at its top left corner: the first
    // control Tab reaches in that view, so the focus does not scroll the window away from it
    const QRect area = VisibleArea();
    QWidget* primero = nullptr;
    // The focus chain is a ring shared with the widgets outside the form, so strangers are skipped
    // and the walk ends on coming back to the form.
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (!form->isAncestorOf(w) || !w->isVisibleTo(form) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (!primero) primero = w;
        if (form != active_ || area.contains(QRect(w->mapTo(this, QPoint(0, 0)), w->size()))) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // No suitable control lies fully in view, so the first one takes the focus and focusChanged
    // scrolls to it.
    if (primero) {
        primero->setFocus(Qt::TabFocusReason);
        return;
    }
    form->setFocus(Qt::OtherFocusReason);
}

void TvdFormContainer::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

bool TvdFormContainer::LoadPicture(const QString& fileName) {
    QPixmap picture;
    const bool loaded = !fileName.isEmpty() && picture.load(fileName);
    setPicture(loaded ? picture : QPixmap());
    return loaded;
}

void TvdFormContainer::setEmptyColor(const QColor& color) {
    emptyColor_ = color;
    update();
}

void TvdFormContainer::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (picture_.isNull()) {
        // With an invalid colour the background already filled from the palette stays.
        if (emptyColor_.isValid()) painter.fillRect(rect(), emptyColor_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture_);
}

bool TvdFormContainer::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, this sees the events of every object, so the cheap tests come
    // first and isWidgetType guards the cast. placementQueued_ merges a burst of requests into one
    // placement. The event is passed on, not consumed.
    if (event->type() == QEvent::LayoutRequest && active_ && !placementQueued_ &&
        watched->isWidgetType() &&
        (watched == active_ || active_->isAncestorOf(static_cast<QWidget*>(watched)))) {
        // once the request has been dealt with
        placementQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                placementQueued_ = false;
                placeActive();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool TvdFormContainer::event(QEvent* event) {
    // a hosted window's layout needs other room (a control shown or hidden)
    if (event->type() == QEvent::LayoutRequest) placeActive();
    return QWidget::event(event);
}

void TvdFormContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeActive();
}

void TvdFormContainer::wheelEvent(QWheelEvent* event) {
    // what the window's controls leave of the wheel scrolls the window
    const QPoint giro = event->angleDelta();
    QScrollBar* barra =
        std::abs(giro.x()) > std::abs(giro.y()) || barraV_->isHidden() ? barraH_ : barraV_;
    if (barra->isHidden()) {
        // Nothing to scroll in that direction: the default handling leaves the event to the parent
        // widget.
        QWidget::wheelEvent(event);
        return;
    }
    QCoreApplication::sendEvent(barra, event);
}
