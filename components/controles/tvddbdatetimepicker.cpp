/*
 * Edits a date as text and exchanges it with a bound field. Typing and calendar picks both go
 * through enlace_.cambioDelUsuario, and escribirCampo writes out short years before it hands the
 * value to the field; mostrarCampo brings the field's value back. Half-typed text is tolerated
 * while the entry has the focus. The check comes in focusOutEvent, which completes the year,
 * refuses what is no date, updates the link and only then lets the entry go.
 */
#include "components/controles/tvddbdatetimepicker.h"

#include "components/controles/teclado.h"
#include "platform/data/field.h"
#include "platform/text/formats.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The drop-down arrow of a combo box, for the calendar button.
QIcon flechaAbajo(const QWidget& widget) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    // initFrom fills in the rectangle and state of the widget, so both are adjusted after it: the
    // arrow is drawn to the pixmap's size and looks enabled even if the entry is not.
    option.initFrom(&widget);
    option.rect = pixmap.rect();
    option.state |= QStyle::State_Enabled;
    widget.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &widget);
    return QIcon(pixmap);
}

}  // namespace

TvdDBDateTimePicker::TvdDBDateTimePicker(QWidget* parent)
    : QLineEdit(parent),
      controles::ConEtiquetas(*this, controles::ModoResaltado::Fecha, QPalette::Base) {
    // Limits which characters can be typed, not their order; whether the text is a date is decided
    // in focusOutEvent.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\- :]*")), this));
    QAction* boton = addAction(flechaAbajo(*this), QLineEdit::TrailingPosition);
    connect(boton, &QAction::triggered, this, &TvdDBDateTimePicker::abrirCalendario);

    enlace_.alMostrar = [this] { mostrarCampo(); };
    enlace_.alEscribir = [this] { escribirCampo(); };
    connect(this, &QLineEdit::textEdited, this, &TvdDBDateTimePicker::textoEditado);
    connect(this, &QLineEdit::textChanged, this, [this] { controles::avisar(onChange, *this); });
}

TvdDBDateTimePicker::~TvdDBDateTimePicker() = default;

QString TvdDBDateTimePicker::completarAnio(const QString& text, int epoch) {
    // The back reference requires the same separator twice, so "1/2-24" is left alone. So is
    // "1/2/2024", because after two year digits only white space or the end may follow. In "1/2/24
    // 10:30" the time is captured and put back.
    static const QRegularExpression shortYear(
        QStringLiteral("^(\\s*\\d{1,2}([/.-])\\d{1,2}\\2)(\\d{1,2})(\\s.*)?$"));
    const QRegularExpressionMatch m = shortYear.match(text);
    if (!m.hasMatch()) return text;
    // Puts the two digits in the epoch's century, then moves on a hundred years if that falls
    // before the epoch. With epoch 1950, "60" gives 1960, while "24" gives 1924 and then 2024.
    int year = epoch - epoch % 100 + m.captured(3).toInt();
    if (year < epoch) year += 100;
    return m.captured(1) + QString::number(year) + m.captured(4);
}

QString TvdDBDateTimePicker::nombreEntrada() const {
    if (!accessibleName().isEmpty()) return accessibleName();
    if (const QLabel* l = etiqueta1()) {
        QString t = l->text().trimmed();
        // The ampersand marks a label's shortcut key and would look odd in a message: "&Fecha"
        // becomes "Fecha".
        t.remove(u'&');
        if (!t.isEmpty()) return t;
    }
    return toolTip();
}

QDate TvdDBDateTimePicker::date() const {
    // Works on a completed copy, so asking for the date never alters what the user is typing. Only
    // the part before the first space is parsed, which leaves out a time.
    const QString full = completarAnio(text(), epoch_).trimmed();
    const std::optional<QDate> d = text::parseDate(full.section(u' ', 0, 0));
    return d ? *d : QDate();
}

void TvdDBDateTimePicker::setDate(const QDate& date) {
    setText(text::formatDate(date));
}

void TvdDBDateTimePicker::setSoloFecha(bool value) {
    soloFecha_ = value;
    enlace_.mostrar();
}

void TvdDBDateTimePicker::mostrarCampo() {
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
    QString text;
    // A null field takes the second branch even with soloFecha_. There, the editing form is shown
    // only while the entry has the focus and may be changed. The local variable does not hide the
    // text namespace, as a name before "::" is never looked up as a variable.
    if (f && soloFecha_ && !f->isNull())
        text = text::formatDate(f->value().toDate());
    else if (f)
        text = hasFocus() && enlace_.puedeModificar() ? f->editText() : f->displayText();
    // Setting an equal text would still move the cursor and drop the undo history.
    if (text != this->text()) setText(text);
}

void TvdDBDateTimePicker::completar() {
    const QString full = completarAnio(text(), epoch_);
    if (full != text()) {
        // Not a user edit of its own: the text the user typed, written out.
        const bool blocked = blockSignals(true);
        setText(full);
        blockSignals(blocked);
    }
}

void TvdDBDateTimePicker::escribirCampo() {
    // Comes first so that the field is given the four-digit year when it receives plain text.
    completar();
    data::Field* f = enlace_.field();
    if (!f) return;
    const QDate typed = date();
    // A field holding 14:30 on some day gets the typed day, still at 14:30. The time is taken as
    // it stands and labelled UTC, with no conversion. An invalid date, or a field that holds no
    // date-time, goes on to setText.
    if (soloFecha_ && typed.isValid() && f->value().typeId() == QMetaType::QDateTime) {
        const QDateTime held = f->asDateTime();
        f->setValue(QDateTime(typed, held.time(), Qt::UTC));
        return;
    }
    f->setText(text());
}

void TvdDBDateTimePicker::textoEditado(const QString& text) {
    // setText sends the cursor to the end, so its place is saved here and restored once the text
    // has been set again.
    const int cursor = cursorPosition();
    enlace_.cambioDelUsuario([&] {
        setText(text);
        setCursorPosition(cursor);
    });
}

void TvdDBDateTimePicker::fechaElegida(const QDate& date) {
    desplegable_->hide();
    QString text = text::formatDate(date);
    // A time already typed stays.
    const QString current = this->text().trimmed();
    const qsizetype space = current.indexOf(u' ');
    // The tail starts at the space itself, so "1/2/24 10:30" becomes the new date followed by "
    // 10:30". Running twice for one pick, as clicked and activated may both fire, gives the same
    // text.
    if (space >= 0) text += current.mid(space);
    setText(text);
    enlace_.cambioDelUsuario([&] { setText(text); });
    setFocus(Qt::PopupFocusReason);
}

QCalendarWidget* TvdDBDateTimePicker::calendario() {
    // Made when it first drops down: a calendar costs more to build than the entry itself, and
    // most entries of a window are typed into.
    if (!calendario_) {
        // The frame and the calendar are made together, so testing one pointer is enough for both.
        // Qt parents own them.
        desplegable_ = new QFrame(this, Qt::Popup);
        desplegable_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(desplegable_);
        layout->setContentsMargins(1, 1, 1, 1);
        calendario_ = new QCalendarWidget(desplegable_);
        calendario_->setGridVisible(true);
        layout->addWidget(calendario_);
        connect(calendario_, &QCalendarWidget::clicked, this, &TvdDBDateTimePicker::fechaElegida);
        connect(calendario_, &QCalendarWidget::activated, this,
                &TvdDBDateTimePicker::fechaElegida);
    }
    return calendario_;
}

void TvdDBDateTimePicker::abrirCalendario() {
    const QDate shown = date();
    // This call must come first, as it creates the frame used below. Without a valid date the
    // calendar opens on today.
    calendario()->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    desplegable_->adjustSize();
    desplegable_->move(mapToGlobal(QPoint(0, height())));
    desplegable_->show();
    calendario_->setFocus(Qt::PopupFocusReason);
}

bool TvdDBDateTimePicker::calendarioVisible() const {
    return desplegable_ && desplegable_->isVisible();
}

void TvdDBDateTimePicker::keyPressEvent(QKeyEvent* event) {
    // Handled before the common key handling, but onKeyDown still hears of it.
    if (event->key() == Qt::Key_F3) {
        controles::avisarTecla(onKeyDown, *this, *event);
        event->accept();
        abrirCalendario();
        return;
    }
    if (!controles::tomarTecla(*this, *event, onKeyDown, enterToTab_, {.flechas = true}))
        QLineEdit::keyPressEvent(event);
}

void TvdDBDateTimePicker::focusInEvent(QFocusEvent* event) {
    // Before the base class, which may select the whole text on entry; a later setText would lose
    // that selection.
    enlace_.mostrar();
    QLineEdit::focusInEvent(event);
    if (entrada_.entrar(tag_)) controles::avisar(onEnter, *this);
}

void TvdDBDateTimePicker::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!entrada_.saliendo(*event)) return;
    if (!entrada_.guardar([this] {
            // The year is completed first, so the check and the message see the full text. The
            // exception leaves before actualizar, and a blank entry passes.
            completar();
            // only a date, or nothing, leaves the entry
            if (!text().trimmed().isEmpty() && !date().isValid())
                throw std::runtime_error(QStringLiteral("%1: \"%2\" no es una fecha (dd/mm/aaaa).")
                                             .arg(nombreEntrada(), text().trimmed())
                                             .toStdString());
            enlace_.actualizar();
        })) {
        // The refused text is selected so that typing replaces it. salir and onExit are skipped,
        // as the entry was not left.
        selectAll();
        return;
    }
    // The focus is gone by now, so this switches from the editing form to the display form before
    // onExit runs.
    enlace_.mostrar();
    entrada_.salir();
    controles::avisar(onExit, *this);
}

QSize TvdDBDateTimePicker::sizeHint() const {
    return resaltado_.tamano(QLineEdit::sizeHint());
}

QSize TvdDBDateTimePicker::minimumSizeHint() const {
    return resaltado_.tamanoMinimo(QLineEdit::minimumSizeHint());
}
