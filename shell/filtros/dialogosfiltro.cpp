/*
 * Holds the pieces the filter dialogs share: the modal runner with its hook, the two-list picker
 * and a plain text editor. In the picker each title is a list item that carries its value, and
 * moving it hands the same item from one list to the other, so title and value stay paired. Cargar
 * comes first, because it empties both lists; then buttons, double clicks or the Elegir methods
 * move items, and the getters read the result from the widgets themselves, with no second copy to
 * keep in step.
 */
#include "shell/filtros/dialogosfiltro.h"

#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(QDialog&)>& AlAbrirDialogoFiltro() {
    // Created at the first call and shared by every caller; returning a reference lets a caller
    // assign the hook through it.
    static std::function<void(QDialog&)> hook;
    return hook;
}

int EjecutarDialogoFiltro(QDialog& Dialogo, const QStringList& Respuestas) {
    // An empty hook tests false and is skipped. A set one runs before the dialog does, so whatever
    // it changes is there when the dialog starts.
    if (AlAbrirDialogoFiltro()) AlAbrirDialogoFiltro()(Dialogo);
    return ui::messages().runDialog(Dialogo, Dialogo.windowTitle(), QString(), Respuestas);
}

ListasColumnas::ListasColumnas(const QString& TituloIzquierda, const QString& TituloDerecha,
                               bool ConTodos, QWidget* parent)
    : QWidget(parent) {
    auto* rejilla = new QGridLayout(this);
    EtiquetaDisponibles = new QLabel(TituloIzquierda, this);
    EtiquetaElegidos = new QLabel(TituloDerecha, this);
    Disponibles = new QListWidget(this);
    Disponibles->setObjectName(QStringLiteral("ListBoxDisponibles"));
    Elegidos = new QListWidget(this);
    Elegidos->setObjectName(QStringLiteral("ListBoxElegidos"));
    auto* medio = new QVBoxLayout;
    // Each call appends to the middle column, so the order of the calls is the order on screen;
    // the stretches before and after keep the group centred.
    auto boton = [this, medio](const QString& nombre, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setFixedWidth(32);
        medio->addWidget(b);
        return b;
    };
    medio->addStretch();
    BotonDerecha = boton(QStringLiteral("BotonDerecha"), QStringLiteral(">"));
    BotonIzquierda = boton(QStringLiteral("BotonIzquierda"), QStringLiteral("<"));
    // Without ConTodos the two buttons stay null, as the header initialises them, so code using
    // them from outside must check first.
    if (ConTodos) {
        BotonTodosDerecha = boton(QStringLiteral("BotonTodosDerecha"), QStringLiteral(">>"));
        BotonTodosIzquierda = boton(QStringLiteral("BotonTodosIzquierda"), QStringLiteral("<<"));
    }
    medio->addStretch();
    auto* derecha = new QVBoxLayout;
    derecha->addStretch();
    BotonSubir = new QPushButton(QStringLiteral("▲"), this);
    BotonSubir->setObjectName(QStringLiteral("BotonSubir"));
    BotonBajar = new QPushButton(QStringLiteral("▼"), this);
    BotonBajar->setObjectName(QStringLiteral("BotonBajar"));
    for (QPushButton* b : {BotonSubir, BotonBajar}) {
        b->setFixedWidth(32);
        derecha->addWidget(b);
    }
    derecha->addStretch();
    rejilla->addWidget(EtiquetaDisponibles, 0, 0);
    rejilla->addWidget(EtiquetaElegidos, 0, 2);
    rejilla->addWidget(Disponibles, 1, 0);
    rejilla->addLayout(medio, 1, 1);
    rejilla->addWidget(Elegidos, 1, 2);
    rejilla->addLayout(derecha, 1, 3);

    // With no current item this passes null, which Mover ignores.
    ui::connectGuarded(BotonDerecha, &QPushButton::clicked, this,
                       [this] { Mover(Disponibles, Elegidos, Disponibles->currentItem()); });
    ui::connectGuarded(BotonIzquierda, &QPushButton::clicked, this,
                       [this] { Mover(Elegidos, Disponibles, Elegidos->currentItem()); });
    ui::connectGuarded(Disponibles, &QListWidget::itemDoubleClicked, this,
                       [this](QListWidgetItem* i) { Mover(Disponibles, Elegidos, i); });
    ui::connectGuarded(Elegidos, &QListWidget::itemDoubleClicked, this,
                       [this](QListWidgetItem* i) { Mover(Elegidos, Disponibles, i); });
    if (ConTodos) {
        ui::connectGuarded(BotonTodosDerecha, &QPushButton::clicked, this, [this] { ElegirTodos(); });
        // Each move takes row 0 out, so the count falls until the loop ends and the titles keep
        // their order.
        ui::connectGuarded(BotonTodosIzquierda, &QPushButton::clicked, this, [this] {
            while (Elegidos->count() > 0) Mover(Elegidos, Disponibles, Elegidos->item(0));
        });
    }
    ui::connectGuarded(BotonSubir, &QPushButton::clicked, this, [this] { Desplazar(-1); });
    ui::connectGuarded(BotonBajar, &QPushButton::clicked, this, [this] { Desplazar(1); });
}

void ListasColumnas::Cargar(const QStringList& Titulos, const QStringList& Valores) {
    Disponibles->clear();
    Elegidos->clear();
    // Only complete pairs are loaded: five titles with three values give three items.
    const qsizetype n = std::min(Titulos.size(), Valores.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(Titulos[i], Disponibles);
        item->setData(Qt::UserRole, Valores[i]);
    }
    if (Disponibles->count() > 0) Disponibles->setCurrentRow(0);
}

// Moves one item to the end of the other list and selects it there. takeItem releases ownership
// and addItem passes it on, so the item is neither copied nor deleted.
void ListasColumnas::Mover(QListWidget* Desde, QListWidget* Hasta, QListWidgetItem* Elemento) {
    if (!Elemento) return;
    // Read before the item is taken, since afterwards it no longer has a row in this list.
    const int fila = Desde->row(Elemento);
    Desde->takeItem(fila);
    Hasta->addItem(Elemento);
    Hasta->setCurrentItem(Elemento);
    // Keeps a selection near the gap, so repeated clicks move successive titles. Taking row 2 of
    // three leaves two, and min(2, 1) selects row 1; taking row 0 selects the new row 0.
    if (Desde->count() > 0) Desde->setCurrentRow(std::min(fila, Desde->count() - 1));
}

// Takes the first exact, case-sensitive match and returns at once, as the move has changed the
// list being walked. With duplicate titles, a second call moves the next one; false means none was
// left on the left.
bool ListasColumnas::ElegirTitulo(const QString& Titulo) {
    for (int i = 0; i < Disponibles->count(); ++i)
        if (Disponibles->item(i)->text() == Titulo) {
            Mover(Disponibles, Elegidos, Disponibles->item(i));
            return true;
        }
    return false;
}

bool ListasColumnas::ElegirValor(const QString& Valor) {
    for (int i = 0; i < Disponibles->count(); ++i)
        if (Disponibles->item(i)->data(Qt::UserRole).toString() == Valor) {
            Mover(Disponibles, Elegidos, Disponibles->item(i));
            return true;
        }
    return false;
}

void ListasColumnas::ElegirTodos() {
    while (Disponibles->count() > 0) Mover(Disponibles, Elegidos, Disponibles->item(0));
}

void ListasColumnas::Desplazar(int Paso) {
    const int fila = Elegidos->currentRow();
    const int destino = fila + Paso;
    // The test on fila is needed by itself: with nothing selected fila is -1, and a step of 1
    // would give destino 0, which passes the other two.
    if (fila < 0 || destino < 0 || destino >= Elegidos->count()) return;
    QListWidgetItem* item = Elegidos->takeItem(fila);
    // destino counts in the list already shortened by takeItem: with A, B, C, moving A down leaves
    // B, C, and inserting at 1 gives B, A, C.
    Elegidos->insertItem(destino, item);
    // Selects the moved title again, so further clicks carry on with the same one.
    Elegidos->setCurrentRow(destino);
}

// Values come in the order shown, so the arrangement made with the up and down buttons is part of
// the result.
QStringList ListasColumnas::ValoresElegidos() const {
    QStringList out;
    for (int i = 0; i < Elegidos->count(); ++i)
        out << Elegidos->item(i)->data(Qt::UserRole).toString();
    return out;
}

QStringList ListasColumnas::TitulosElegidos() const {
    QStringList out;
    for (int i = 0; i < Elegidos->count(); ++i) out << Elegidos->item(i)->text();
    return out;
}

// Titles moved back from the right stand at the end, so this order may differ from the loaded one.
QStringList ListasColumnas::TitulosDisponibles() const {
    QStringList out;
    for (int i = 0; i < Disponibles->count(); ++i) out << Disponibles->item(i)->text();
    return out;
}

TFormEditarTexto::TFormEditarTexto(const QString& Titulo, const QString& Texto, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditarTexto"));
    setWindowTitle(Titulo);
    setModal(true);
    resize(600, 400);
    auto* todo = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setPlainText(Texto);
    todo->addWidget(Memo);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    todo->addLayout(botones);
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { done(2); });
}

QStringList TFormEditarTexto::Respuestas() {
    return {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")};
}

// Returns the memo as it stands, whichever button closed the dialog; the caller must check for
// result 1 before using the text.
QString TFormEditarTexto::Texto() const {
    return Memo->toPlainText();
}
