/*
 * Shows a picture held as bytes in a field and lets the user insert, delete, cut, copy or paste it
 * by menu or keyboard. Commands that change the picture first call campoEnEdicion, then write
 * straight to the field, so leaving the control has nothing to save. The shown copy, imagen_, is
 * set from the field in mostrarCampo, not by the commands. New pictures are stored as BMP whatever
 * their source format.
 */
#include "components/controles/tvddbimage.h"

#include "components/controles/teclado.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <stdexcept>

namespace {

// Two filters separated by ";;". The accented text is a plain char string, so it is decoded with
// fromUtf8 where it is used.
const char* const kFiltroImagenes =
    "Imágenes (*.bmp *.jpg *.jpeg *.png *.gif *.ico);;Todos los archivos (*)";

}  // namespace

TvdDBImage::TvdDBImage(QWidget* parent)
    : QLabel(parent),
      controles::ConEtiquetas(*this, controles::ModoResaltado::Imagen, QPalette::Window) {
    // A QLabel takes no focus by default, and without it the keyboard commands and focus events
    // would not arrive.
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    enlace_.alMostrar = [this] { mostrarCampo(); };

    menu_ = new QMenu(this);
    auto add = [this](const QString& text, void (TvdDBImage::*slot)()) {
        QAction* action = menu_->addAction(text);
        // Commands may throw, as insertarImagen does on a bad file, and an exception must not
        // escape into Qt's event loop.
        connect(action, &QAction::triggered, this,
                [this, slot] { ui::guard([&] { (this->*slot)(); }); });
        // The position here is the icon's index in setDibujosMenu. The separator is not counted:
        // Borrar is 1 and Cortar is 2.
        acciones_ << action;
    };
    add(QStringLiteral("Insertar Imagen"), &TvdDBImage::insertarImagen);
    add(QStringLiteral("Borrar Imagen"), &TvdDBImage::borrarImagen);
    menu_->addSeparator();
    add(QStringLiteral("Cortar Imagen"), &TvdDBImage::cortarImagen);
    add(QStringLiteral("Copiar Imagen"), &TvdDBImage::copiarImagen);
    add(QStringLiteral("Pegar Imagen"), &TvdDBImage::pegarImagen);
}

TvdDBImage::~TvdDBImage() = default;

void TvdDBImage::setDibujosMenu(const QList<QIcon>& icons) {
    dibujosMenu_ = icons;
    // A list that is too short clears the icons of the remaining actions; surplus icons are
    // ignored.
    for (int i = 0; i < acciones_.size(); ++i)
        acciones_[i]->setIcon(i < icons.size() ? icons[i] : QIcon());
}

QByteArray TvdDBImage::comoBitmap(const QImage& image) {
    // A bitmap has no transparency: transparent parts show white, as on a form.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    opaque.save(&buffer, "BMP");
    return bytes;
}

void TvdDBImage::mostrarCampo() {
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
    QImage image;
    if (f && !f->isNull()) {
        const QVariant value = f->value();
        // The format is recognised from the bytes themselves, so pictures stored in formats other
        // than BMP show too. A null field, another value type or unreadable bytes leave the image
        // null, which empties the label.
        if (value.typeId() == QMetaType::QByteArray) image.loadFromData(value.toByteArray());
    }
    imagen_ = image;
    mostrarImagen();
}

void TvdDBImage::mostrarImagen() {
    if (imagen_.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(imagen_));
}

data::Field* TvdDBImage::campoEnEdicion() {
    data::Field* f = enlace_.field();
    data::DataSet* set = enlace_.link().dataSet();
    // Null means the picture may not be changed, and callers stop there. Otherwise the data set is
    // in edit mode by the time the field is returned, as writing to it needs.
    if (!f || !set || enlace_.link().readOnly()) return nullptr;
    if (!set->editing()) set->edit();
    return f;
}

void TvdDBImage::guardar(const QImage& image) {
    // Expects campoEnEdicion to have succeeded already. The field is fetched anew, so no pointer
    // is carried across the file dialog.
    if (data::Field* f = enlace_.field()) f->setValue(comoBitmap(image));
}

void TvdDBImage::insertarImagen() {
    // Checked before the dialog, so the user is not asked for a file that could not be stored.
    if (!campoEnEdicion()) return;
    const std::optional<QString> file = ui::messages().openFileName(
        QStringLiteral("Seleccione una Imagen"), QString(), QString::fromUtf8(kFiltroImagenes));
    if (!file) return;
    QImage image;
    // Loaded in full before anything is written: a file that is no picture leaves the field as it
    // was.
    if (!image.load(*file))
        throw std::runtime_error(QStringLiteral("El archivo \"%1\" no contiene una imagen válida.")
                                     .arg(*file)
                                     .toStdString());
    guardar(image);
}

void TvdDBImage::borrarImagen() {
    if (data::Field* f = campoEnEdicion()) f->clear();
}

void TvdDBImage::cortarImagen() {
    data::Field* f = campoEnEdicion();
    if (!f) return;
    // Must precede the clear: once the field is empty, a redraw leaves imagen_ with nothing to
    // copy. A read-only field has already returned, so cutting there does not copy either.
    copiarImagen();
    f->clear();
}

void TvdDBImage::copiarImagen() {
    // Needs no edit mode, so it also works on a read-only field. With no picture shown, the
    // clipboard keeps its contents.
    if (!imagen_.isNull()) QGuiApplication::clipboard()->setImage(imagen_);
}

void TvdDBImage::pegarImagen() {
    if (!campoEnEdicion()) return;
    const QImage image = QGuiApplication::clipboard()->image();
    // The clipboard gives a null image when it holds no picture; pasting then leaves the field's
    // value alone.
    if (!image.isNull()) guardar(image);
}

void TvdDBImage::keyPressEvent(QKeyEvent* event) {
    if (controles::tomarTecla(*this, *event, onKeyDown, enterToTab_, {.flechas = true})) return;
    const int key = event->key();
    void (TvdDBImage::*action)() = nullptr;
    // matches() follows the platform's own shortcuts. Delete counts only without modifiers, which
    // leaves combinations such as Shift+Delete to the cut test above it.
    if (event->matches(QKeySequence::Copy))
        action = &TvdDBImage::copiarImagen;
    else if (event->matches(QKeySequence::Cut))
        action = &TvdDBImage::cortarImagen;
    else if (event->matches(QKeySequence::Paste))
        action = &TvdDBImage::pegarImagen;
    else if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)
        action = &TvdDBImage::borrarImagen;
    if (action) {
        event->accept();
        ui::guard([&] { (this->*action)(); });
        return;
    }
    QLabel::keyPressEvent(event);
}

void TvdDBImage::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    if (entrada_.entrar(tag_)) controles::avisar(onEnter, *this);
}

void TvdDBImage::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    if (!entrada_.saliendo(*event)) return;
    entrada_.salir();
    controles::avisar(onExit, *this);
}

void TvdDBImage::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, so the menu has to be a lasting member and not a local object.
    menu_->popup(event->globalPos());
    event->accept();
}
