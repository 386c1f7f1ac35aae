/*
 * Edits a field as text and filters keystrokes by the field's type. A key first goes to the shared
 * key handling, then through filtrar, and reaches QLineEdit unchanged, replaced by the decimal
 * comma, or not at all. The resulting edit passes through enlace_.cambioDelUsuario, with
 * escribirCampo and mostrarCampo as the link's two directions. Gaining or losing the focus shows
 * the field again, because its text differs between editing and display.
 */
#include "components/controles/tvddbedit.h"

#include "components/controles/teclado.h"
#include "platform/data/field.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>

namespace {

// The program's decimal separator, whatever the machine's locale.
constexpr char16_t kSeparador = u',';

bool esSigno(QChar c) {
    return c == u'+' || c == u'-';
}

}  // namespace

TvdDBEdit::TvdDBEdit(QWidget* parent)
    : QLineEdit(parent),
      controles::ConEtiquetas(*this, controles::ModoResaltado::Edicion, QPalette::Base) {
    resaltado_.alPerderEtiquetas = [this] { resaltado_.setActivo(false); };
    enlace_.alMostrar = [this] { mostrarCampo(); };
    enlace_.alEscribir = [this] { escribirCampo(); };
    connect(this, &QLineEdit::textEdited, this, &TvdDBEdit::textoEditado);
    connect(this, &QLineEdit::textChanged, this, [this] { controles::avisar(onChange, *this); });
}

TvdDBEdit::~TvdDBEdit() = default;

bool TvdDBEdit::enRejilla() const {
    if (enRejilla_) return true;
    // Searched on each call, so an edit moved into or out of an item view is judged by its present
    // parents.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w)) return true;
    return false;
}

void TvdDBEdit::mostrarCampo() {
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
    QString text;
    // The default limit of QLineEdit, restored when the edit goes from a sized string field to one
    // without a size.
    int maxLength = 32767;
    if (f) {
        text = hasFocus() && enlace_.puedeModificar() ? f->editText() : f->displayText();
        if (f->dataType() == data::FieldType::String && f->size() > 0) maxLength = f->size();
    }
    // The limit is set before the text because QLineEdit cuts text to it. Going from a field of
    // size 10 to one of size 40, a text of 30 characters would otherwise lose 20.
    setMaxLength(maxLength);
    if (text != this->text()) setText(text);
}

void TvdDBEdit::escribirCampo() {
    if (data::Field* f = enlace_.field()) f->setText(text());
}

void TvdDBEdit::textoEditado(const QString& text) {
    // setText moves the cursor to the end; restoring it lets the user go on typing in the middle.
    const int cursor = cursorPosition();
    enlace_.cambioDelUsuario([&] {
        setText(text);
        setCursorPosition(cursor);
    });
}

QChar TvdDBEdit::filtrar(QChar typed) const {
    const data::Field* f = enlace_.field();
    if (!f) return typed;
    const data::FieldType type = f->dataType();
    // Signs are let through at any position, so the filter alone does not make the text a number.
    if (data::isIntegerType(type)) return typed.isDigit() || esSigno(typed) ? typed : QChar();
    if (!data::isFloatType(type)) return typed;
    // The number filter first, then the decimal rule.
    QChar c = typed;
    if (!(c.isDigit() || esSigno(c) || c == kSeparador)) {
        // In a grid even "." is swallowed here; elsewhere "." or "x" turns into the comma.
        if (enRejilla()) return QChar();
        c = kSeparador;
    }
    if (c == u'.') c = kSeparador;
    // A number takes one separator: with "1,5" in the edit, another comma or a key turned into one
    // is dropped.
    if (c == kSeparador && text().contains(kSeparador)) return QChar();
    return c;
}

void TvdDBEdit::keyPressEvent(QKeyEvent* event) {
    if (controles::tomarTecla(*this, *event, onKeyDown, enterToTab_, {.flechas = true})) return;
    const int key = event->key();
    const QString typed = event->text();
    // Only single printable characters are filtered. Backspace, arrows and shortcuts such as
    // Ctrl+V carry no printable text and go straight to QLineEdit.
    if (typed.size() == 1 && typed[0].isPrint() && !isReadOnly()) {
        const QChar c = filtrar(typed[0]);
        if (c.isNull()) {
            // Accepted although nothing is inserted, so the key does not travel on to the parent
            // widget.
            event->accept();
            return;
        }
        if (c != typed[0]) {
            // A key event's text cannot be changed in place, so a new event carries the comma and
            // its key code. The result is copied back because Qt looks at the original event to
            // decide whether the key was handled.
            QKeyEvent changed(event->type(), c == kSeparador ? int(Qt::Key_Comma) : key,
                              event->modifiers(), QString(c), event->isAutoRepeat(),
                              event->count());
            QLineEdit::keyPressEvent(&changed);
            event->setAccepted(changed.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TvdDBEdit::focusInEvent(QFocusEvent* event) {
    enlace_.mostrar();
    QLineEdit::focusInEvent(event);
    // Focus can return while the entry was never left, for instance after a refused value; onEnter
    // must not fire again then.
    if (entrada_.entrado()) return;
    if (enRejilla()) selectAll();
    entrada_.entrar(tag_);
    controles::avisar(onEnter, *this);
}

void TvdDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!entrada_.saliendo(*event)) return;
    // A value the field refuses keeps the focus here, as the user must mend it.
    if (!entrada_.guardar([this] { enlace_.actualizar(); })) {
        selectAll();
        return;
    }
    // Without the focus, mostrarCampo now picks the display text, so an onExit handler sees that
    // form.
    enlace_.mostrar();
    entrada_.salir();
    controles::avisar(onExit, *this);
}

QSize TvdDBEdit::sizeHint() const {
    return resaltado_.tamano(QLineEdit::sizeHint());
}

QSize TvdDBEdit::minimumSizeHint() const {
    return resaltado_.tamanoMinimo(QLineEdit::minimumSizeHint());
}
