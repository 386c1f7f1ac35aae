/*
 * Shows a list of texts as radio buttons in a painted frame and, in the bound variant, keeps the
 * checked button and a field's value in step. Focus and keys arrive at the buttons, so an event
 * filter and the application's focus signal turn them into events of the group as a whole. The
 * bound group overrides the key, click and exit hooks. Its link callbacks go both ways through
 * valorDe: mostrarCampo looks for the index whose value matches the field, and escribirCampo
 * writes the value of the checked index.
 */
#include "components/controles/tvdradiogroup.h"

#include "components/controles/marco.h"
#include "components/controles/teclado.h"
#include "platform/data/field.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>

TvdRadioGroup::TvdRadioGroup(QWidget* parent) : TvdRadioGroup(QString(), parent) {}

TvdRadioGroup::TvdRadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    borderColor_ = controles::colorSombraBoton(*this);
    grupo_ = new QButtonGroup(this);
    rejilla_ = new QGridLayout(this);
    // idClicked comes from clicks and not from setChecked, so setting ItemIndex in code raises no
    // onClick.
    connect(grupo_, &QButtonGroup::idClicked, this, [this](int id) { botonPulsado(id); });
    connect(qApp, &QApplication::focusChanged, this, &TvdRadioGroup::focoCambiado);
}

TvdRadioGroup::~TvdRadioGroup() = default;

void TvdRadioGroup::setBorderColor(const QColor& color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    update();
}

void TvdRadioGroup::setItems(const QStringList& items) {
    // Deleting the buttons loses the checked one, so its index is read first and applied to the
    // new buttons at the end.
    const int checked = itemIndex();
    qDeleteAll(botones_);
    botones_.clear();
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        button->installEventFilter(this);
        // The button id is the item's index, which lets itemIndex return checkedId directly; that
        // is -1 when nothing is checked.
        grupo_->addButton(button, i);
        botones_ << button;
    }
    colocarBotones();
    // Shown now, not when the layout gets round to it; and where the group is in the tab order,
    // not after the controls made since (the group itself takes no focus, so the buttons follow
    // the focusable control before it).
    QWidget* previous = nullptr;
    for (QWidget* w = previousInFocusChain(); w && w != this && w != window();
         w = w->previousInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus && !isAncestorOf(w)) {
            previous = w;
            break;
        }
    }
    for (QRadioButton* button : botones_) {
        button->show();
        if (previous) QWidget::setTabOrder(previous, button);
        previous = button;
    }
    setItemIndex(checked < items_.size() ? checked : -1);
}

void TvdRadioGroup::colocarBotones() {
    // Rows are rounded up and filled column by column: 5 items in 2 columns give (5 + 2 - 1) / 2 =
    // 3 rows, and item 3 lands at row 0, column 1. With no buttons rows is 0, but the loop that
    // divides by it does not run.
    const int rows = botones_.isEmpty() ? 0 : int((botones_.size() + columns_ - 1) / columns_);
    for (int i = 0; i < botones_.size(); ++i) rejilla_->addWidget(botones_[i], i % rows, i / rows);
}

void TvdRadioGroup::setColumns(int columns) {
    // colocarBotones divides by columns_, so it must stay at 1 or more.
    columns_ = columns < 1 ? 1 : columns;
    for (QRadioButton* button : botones_) rejilla_->removeWidget(button);
    colocarBotones();
}

int TvdRadioGroup::itemIndex() const {
    return grupo_->checkedId();
}

void TvdRadioGroup::setItemIndex(int index) {
    if (index < 0 || index >= botones_.size()) {
        // An exclusive group keeps one button checked; none is checked only with it off.
        if (QAbstractButton* checked = grupo_->checkedButton()) {
            grupo_->setExclusive(false);
            checked->setChecked(false);
            grupo_->setExclusive(true);
        }
        return;
    }
    botones_[index]->setChecked(true);
}

QRadioButton* TvdRadioGroup::boton(int index) const {
    return index >= 0 && index < botones_.size() ? botones_[index] : nullptr;
}

void TvdRadioGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    controles::pintarMarco(painter, *this, title(), borderColor_);
}

bool TvdRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && botones_.contains(watched))
        return teclaDeBoton(*static_cast<QKeyEvent*>(event));
    return QGroupBox::eventFilter(watched, event);
}

bool TvdRadioGroup::teclaDeBoton(QKeyEvent& event) {
    return controles::tomarTecla(*this, event, onKeyDown, false);
}

void TvdRadioGroup::botonPulsado(int) {
    controles::avisar(onClick, *this);
}

void TvdRadioGroup::entrar() {
    controles::avisar(onEnter, *this);
}

void TvdRadioGroup::salir() {
    controles::avisar(onExit, *this);
}

void TvdRadioGroup::focoCambiado(QWidget*, QWidget* now) {
    // The focus sits on the buttons; the group is entered and left as a whole. A pop-up or
    // another window taking the focus (now null) does not leave it.
    if (!now) return;
    const bool inside = now == this || isAncestorOf(now);
    // Moving from one button to another leaves the state as it was, so it raises neither onEnter
    // nor onExit.
    if (inside == dentro_) return;
    // dentro_ stays true while another window has the focus, so coming back to the group does not
    // count as entering it again.
    if (!inside && now->window() != window()) return;
    dentro_ = inside;
    inside ? entrar() : salir();
}

// ---------------------------------------------------------------------------------------------
// TvdDBRadioGroup

TvdDBRadioGroup::TvdDBRadioGroup(QWidget* parent) : TvdDBRadioGroup(QString(), parent) {}

TvdDBRadioGroup::TvdDBRadioGroup(const QString& title, QWidget* parent)
    : TvdRadioGroup(title, parent) {
    setAutoFillBackground(true);
    enlace_.alMostrar = [this] { mostrarCampo(); };
    enlace_.alEscribir = [this] { escribirCampo(); };
}

TvdDBRadioGroup::~TvdDBRadioGroup() = default;

void TvdDBRadioGroup::setValues(const QStringList& values) {
    values_ = values;
    enlace_.mostrar();
}

void TvdDBRadioGroup::setItems(const QStringList& items) {
    TvdRadioGroup::setItems(items);
    // The base carries over just the checked index; the field's value has to be matched again
    // against the new items.
    enlace_.mostrar();
}

QString TvdDBRadioGroup::valorDe(int index) const {
    if (index < 0 || index >= items().size()) return QString();
    return index < values_.size() ? values_[index] : items()[index];
}

void TvdDBRadioGroup::mostrarCampo() {
    // Without a binding the checked item is left as it is. With one, a null field or a value that
    // no item stands for unchecks the buttons.
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
    int index = -1;
    if (f && !f->isNull()) {
        const QString value = f->asString();
        // The search stops at the first match, so of two items with the same value the earlier one
        // is checked.
        for (int i = 0; i < items().size() && index < 0; ++i)
            if (valorDe(i) == value) index = i;
    }
    setItemIndex(index);
}

void TvdDBRadioGroup::escribirCampo() {
    // With nothing checked the index is -1 and valorDe gives an empty text, which is what the
    // field receives.
    if (data::Field* f = enlace_.field()) f->setText(valorDe(itemIndex()));
}

bool TvdDBRadioGroup::teclaDeBoton(QKeyEvent& event) {
    return controles::tomarTecla(*this, event, onKeyDown, enterToTab_, {.posteado = true});
}

void TvdDBRadioGroup::botonPulsado(int index) {
    // The click is passed on to onClick just when cambioDelUsuario returns true.
    if (enlace_.cambioDelUsuario([&] { setItemIndex(index); })) TvdRadioGroup::botonPulsado(index);
}

void TvdDBRadioGroup::salir() {
    // The field is updated before onExit, so its handler runs after the update; if the guard
    // returns false, onExit is not raised.
    if (!ui::guard([this] { enlace_.actualizar(); })) return;
    TvdRadioGroup::salir();
}
