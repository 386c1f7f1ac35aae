#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The yes/no/cancel question. Sí, No and Cancelar (also Esc) end the dialog with 1, 2 and 3;
// the close box rejects, which is no answer at all.
class TFormDialogoAvisoRepeticion : public QDialog {
    Q_OBJECT

public:
    explicit TFormDialogoAvisoRepeticion(QWidget* parent = nullptr);

    QLabel* Imagen;
    QLabel* LabelMensaje;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnNo;
    QPushButton* BotonCancelar;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
};
