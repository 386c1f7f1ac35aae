#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Runs one of the filter dialogs modally through the message service, so scripted runs answer
// it like any other question: answer i closes it with done(i + 1). The hook, when set, gets the
// dialog first (tests act on it there).
int EjecutarDialogoFiltro(QDialog& Dialogo, const QStringList& Respuestas);
std::function<void(QDialog&)>& AlAbrirDialogoFiltro();

// Two lists of titles side by side, each title carrying its value (a column entry or a field
// name): ">" and a double click move the selected title right, "<" and a double click move it
// back, ">>" and "<<" move all, up and down move the selected title of the right-hand list.
class ListasColumnas : public QWidget {
    Q_OBJECT

public:
    ListasColumnas(const QString& TituloIzquierda, const QString& TituloDerecha,
                   bool ConTodos, QWidget* parent = nullptr);

    // The available titles with their values, paired by position; the right-hand list empties.
    void Cargar(const QStringList& Titulos, const QStringList& Valores);
    // Moves to the right the available item of that title (or value), after those already there.
    bool ElegirTitulo(const QString& Titulo);
    bool ElegirValor(const QString& Valor);
    void ElegirTodos();
    QStringList ValoresElegidos() const;
    QStringList TitulosElegidos() const;
    QStringList TitulosDisponibles() const;

    QListWidget* Disponibles;
    QListWidget* Elegidos;
    QLabel* EtiquetaDisponibles;
    QLabel* EtiquetaElegidos;
    QPushButton* BotonDerecha;
    QPushButton* BotonIzquierda;
    QPushButton* BotonTodosDerecha = nullptr;
    QPushButton* BotonTodosIzquierda = nullptr;
    QPushButton* BotonSubir;
    QPushButton* BotonBajar;

private:
    static void Mover(QListWidget* Desde, QListWidget* Hasta, QListWidgetItem* Elemento);
    void Desplazar(int Paso);
};

class QPlainTextEdit;

// The 600 x 400 free-text dialog of the builder ("Modo Experto", remarks). Ends with done(1) for
// "&Aceptar" and done(2) for "&Cancelar".
class TFormEditarTexto : public QDialog {
    Q_OBJECT

public:
    TFormEditarTexto(const QString& Titulo, const QString& Texto, QWidget* parent = nullptr);
    static QStringList Respuestas();
    QString Texto() const;

    QPlainTextEdit* Memo;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnCancelar;
};
