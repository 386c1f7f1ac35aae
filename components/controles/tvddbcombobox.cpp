/*
 * Keeps a combo box and a database field in step, translating between the text an item shows and
 * the value stored for it. From field to screen, mostrarCampo looks for the item whose stored
 * value matches. In the other direction, user changes enter through enlace_.cambioDelUsuario and
 * escribirCampo turns the shown text back into a stored value. The lookup variant only replaces
 * cargarElementos, which rebuilds the items from a table's rows and runs before a value is shown
 * or the list drops down.
 */
#include "components/controles/tvddbcombobox.h"

#include "components/controles/teclado.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

TvdDBComboBox::TvdDBComboBox(QWidget* parent) : TvdDBComboBox(Edicion::Escribible, parent) {}

TvdDBComboBox::TvdDBComboBox(Edicion edicion, QWidget* parent)
    : QComboBox(parent),
      controles::ConEtiquetas(*this, controles::ModoResaltado::Combo, QPalette::Base) {
    if (edicion == Edicion::Escribible) setEditable(true);
    // Typed text is a value for the field, never a new item.
    setInsertPolicy(QComboBox::NoInsert);
    enlace_.alMostrar = [this] { mostrarCampo(); };
    enlace_.alEscribir = [this] { escribirCampo(); };
    // The index is set again inside the callback, so the user's choice is what the combo holds
    // when the callback ends, whatever the link showed in between.
    connect(this, &QComboBox::activated, this,
            [this](int index) { enlace_.cambioDelUsuario([&] { setCurrentIndex(index); }); });
    vigilarEdicion();
    connect(this, &QComboBox::currentTextChanged, this,
            [this] { controles::avisar(onChange, *this); });
}

TvdDBComboBox::~TvdDBComboBox() = default;

void TvdDBComboBox::vigilarEdicion() {
    QLineEdit* edit = lineEdit();
    // One connection per line edit: a second call for the same one would run the handler twice per
    // keystroke. The QPointer turns null when Qt deletes the line edit, so a replacement is
    // recognised as new.
    if (!edit || edit == edicionVigilada_) return;
    edicionVigilada_ = edit;
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        QLineEdit* e = lineEdit();
        // setEditText moves the cursor to the end. Without the saved position, typing in the
        // middle of a text would continue at its end.
        const int cursor = e ? e->cursorPosition() : 0;
        enlace_.cambioDelUsuario([&] {
            setEditText(text);
            if (QLineEdit* again = lineEdit()) again->setCursorPosition(cursor);
        });
    });
}

void TvdDBComboBox::setItems(const QStringList& items) {
    clear();
    for (const QString& item : items) {
        // Only the first tab splits the item: "Hoy\t0" gives the text "Hoy" and the value "0". An
        // item without a tab gets no data at all, which is how valorDe and items() know to use its
        // text.
        const qsizetype tab = item.indexOf(u'\t');
        if (tab < 0)
            addItem(item);
        else
            addItem(item.left(tab), item.mid(tab + 1));
    }
    // Refilling disturbs the current item, so the field's value is looked up again among the new
    // ones.
    enlace_.mostrar();
}

QStringList TvdDBComboBox::items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) {
        const QVariant value = itemData(i);
        out << (value.isValid() ? itemText(i) + u'\t' + value.toString() : itemText(i));
    }
    return out;
}

QString TvdDBComboBox::valorDe(int index) const {
    if (index < 0 || index >= count()) return QString();
    const QVariant value = itemData(index);
    return value.isValid() ? value.toString() : itemText(index);
}

void TvdDBComboBox::setTituloLista(const QString& titulo) {
    // Only a tree view has a header to carry the title. One made by an earlier call is reused, and
    // setView hands the new one to the combo.
    auto* vista = qobject_cast<QTreeView*>(view());
    if (!vista) {
        vista = new QTreeView(this);
        vista->setRootIsDecorated(false);
        vista->setUniformRowHeights(true);
        vista->setAllColumnsShowFocus(true);
        setView(vista);
    }
    vista->setHeaderHidden(titulo.isEmpty());
    model()->setHeaderData(0, Qt::Horizontal, titulo);
}

void TvdDBComboBox::mostrarCampo() {
    if (!enlace_.enlazado()) return;
    // Must come before the search, so the value is matched against up-to-date items.
    cargarElementos();
    const data::Field* f = enlace_.field();
    int index = -1;
    if (f && !f->isNull()) {
        const QString value = f->asString();
        // The first match wins when several items store the same value.
        for (int i = 0; i < count() && index < 0; ++i)
            if (valorDe(i) == value) index = i;
    }
    setCurrentIndex(index);
    // After setCurrentIndex(-1), which empties the line edit. A value that matches no item thus
    // stays visible in an editable combo, while a list-only combo shows nothing.
    if (isEditable() && index < 0) setEditText(f ? f->displayText() : QString());
}

void TvdDBComboBox::escribirCampo() {
    data::Field* f = enlace_.field();
    if (!f) return;
    int index = currentIndex();
    // Typed text need not move the current index, so an editable combo is searched by its text.
    // With "Hoy\t0" in the list, typing "Hoy" stores "0"; typing a text that is no item stores
    // that text.
    if (isEditable()) index = findText(currentText(), Qt::MatchExactly);
    f->setText(index >= 0 ? valorDe(index) : currentText());
}

void TvdDBComboBox::showPopup() {
    cargarElementos();
    QComboBox::showPopup();
}

void TvdDBComboBox::keyPressEvent(QKeyEvent* event) {
    if (!controles::tomarTecla(*this, *event, onKeyDown, enterToTab_))
        QComboBox::keyPressEvent(event);
}

void TvdDBComboBox::focusInEvent(QFocusEvent* event) {
    // setEditable may have made a new line edit since.
    vigilarEdicion();
    QComboBox::focusInEvent(event);
    if (entrada_.entrar(tag_)) controles::avisar(onEnter, *this);
}

void TvdDBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // If the value cannot be saved, the entry counts as not left: salir and onExit are both
    // skipped.
    if (!entrada_.saliendo(*event) || !entrada_.guardar([this] { enlace_.actualizar(); })) return;
    entrada_.salir();
    controles::avisar(onExit, *this);
}

// ---------------------------------------------------------------------------------------------
// TvdDBLookupCombo

TvdDBLookupCombo::TvdDBLookupCombo(QWidget* parent)
    : TvdDBComboBox(Edicion::SoloLista, parent) {}

TvdDBLookupCombo::~TvdDBLookupCombo() = default;

void TvdDBLookupCombo::setLookupTable(data::DataSet* table) {
    // Kept as a plain pointer and not owned, so the table must outlive its use here. The three
    // setters each refresh and may come in any order; the list stays empty until the table is
    // active and the fields are found.
    lookupTable_ = table;
    enlace().mostrar();
}

void TvdDBLookupCombo::setLookupField(const QString& name) {
    lookupField_ = name;
    enlace().mostrar();
}

void TvdDBLookupCombo::setLookupDisplay(const QString& name) {
    lookupDisplay_ = name;
    enlace().mostrar();
}

void TvdDBLookupCombo::cargarElementos() {
    QStringList items;
    data::DataSet* table = lookupTable_;
    const data::Field* key = table && table->active() ? table->findField(lookupField_) : nullptr;
    // With no display field named, the key serves as both text and value. A display name the table
    // lacks gives null, and so an empty list.
    const data::Field* shown =
        key ? (lookupDisplay_.isEmpty() ? key : table->findField(lookupDisplay_)) : nullptr;
    if (key && shown) {
        ui::guard([&] {
            if (!table->allFetched()) table->fetchAll();
        });
        for (int row = 0; row < table->recordCount(); ++row)
            items << table->textAt(row, *shown) + u'\t' + table->textAt(row, *key, false);
    }
    // An unchanged list is left alone, which keeps the current selection and avoids a rebuild on
    // each show.
    if (items == this->items()) return;
    // Clearing and filling change the current text, which would otherwise fire onChange without
    // any user action. The earlier blocking state is restored afterwards.
    const bool blocked = blockSignals(true);
    clear();
    for (const QString& item : items) {
        const qsizetype tab = item.indexOf(u'\t');
        addItem(item.left(tab), item.mid(tab + 1));
    }
    blockSignals(blocked);
}
