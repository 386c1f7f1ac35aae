#include "components/contenedor/tvdformcontainer.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

void purge(QList<QPointer<QWidget>>& list) {
    list.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
}

}  // namespace

TvdFormContainer::TvdFormContainer(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

TvdFormContainer::~TvdFormContainer() {
    // the hosted windows go with their parent; nothing must reach forget() by then
    for (const QPointer<QWidget>& form : forms_)
        if (form) disconnect(form, nullptr, this, nullptr);
}

void TvdFormContainer::InsertForm(QWidget* AForm) {
    if (!AForm) return;
    if (AForm->parentWidget() != this || AForm->isWindow()) {
        AForm->setParent(this, Qt::Widget);
        // a hosted window paints its own background over the picture
        AForm->setAutoFillBackground(true);
    }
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

void TvdFormContainer::showHosted(QWidget* form, bool destroyCurrent,
                                  TFormContainerFormAlign align) {
    if (!form) return;
    purge(FFormsOrder);
    FFormsOrder.removeAll(form);
    FFormsOrder.append(form);
    InsertForm(form);
    QWidget* previous = active_;
    aligns_.insert(form, align);
    place(form, align);
    form->show();
    form->raise();
    active_ = form;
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
    disconnect(F, nullptr, this, nullptr);
    if (active_ == F) active_ = nullptr;
    F->hide();
    // the request may come from a button of the window itself
    F->deleteLater();
}

void TvdFormContainer::forget(QObject* form) {
    purge(FFormsOrder);
    purge(forms_);
    aligns_.remove(form);
}

QWidget* TvdFormContainer::LastForm() const {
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
    if (align == fcfaDefault) align = formAlign_ == fcfaDefault ? fcfaCenter : formAlign_;
    if (align == fcfaClient) {
        form->setGeometry(rect());
        return;
    }
    if (!form->testAttribute(Qt::WA_Resized)) form->adjustSize();
    const QSize size = form->size();
    QPoint centre(width() / 2, height() / 2);
    switch (align) {
        case fcfaTopLeft:
            form->move(0, 0);
            return;
        case fcfaMainFormCenter: {
            const QWidget* main = window();
            if (main != this) centre = mapFrom(main, QPoint(main->width() / 2, main->height() / 2));
            [[fallthrough]];
        }
        case fcfaCenter:
            form->move(std::max(0, centre.x() - size.width() / 2),
                       std::max(0, centre.y() - size.height() / 2));
            return;
        default:
            return;
    }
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
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (form->isAncestorOf(w) && w->isVisibleTo(form) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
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
        if (emptyColor_.isValid()) painter.fillRect(rect(), emptyColor_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture_);
}

void TvdFormContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (active_) place(active_, aligns_.value(active_.data(), fcfaDefault));
}
