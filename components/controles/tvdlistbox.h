#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "components/controles/teclado.h"

#include <QListWidget>

// The list of texts of the forms' choosers. Enter moves to the next control (EnterToTab); Up
// and Down go from item to item as ever. Its caption labels turn red and bold while it has the
// focus (Etiqueta), as a combo's do; the list itself keeps its look.
class TvdListBox : public QListWidget, public controles::ConAvance, public controles::ConEtiquetas {
    Q_OBJECT
    Q_PROPERTY(bool EnterToTab READ enterToTab WRITE setEnterToTab)
    Q_PROPERTY(bool Etiqueta READ etiqueta WRITE setEtiqueta)
    Q_PROPERTY(QLabel* Etiqueta1 READ etiqueta1 WRITE setEtiqueta1)
    Q_PROPERTY(QLabel* Etiqueta2 READ etiqueta2 WRITE setEtiqueta2)
    Q_PROPERTY(int Tag READ tag WRITE setTag)

public:
    explicit TvdListBox(QWidget* parent = nullptr);
    ~TvdListBox() override;

    // Takes out the item at `Fila` as a list box deletes a line: the list keeps its scroll
    // position and the same position stays current, so the row under the pointer is the one
    // that moved into it. Null for a row outside the list.
    QListWidgetItem* SacarElemento(int Fila);

    controles::EventoTecla onKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    controles::Entrada entrada_{*this, &resaltado_};
};
