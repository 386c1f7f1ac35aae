#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for one line of text. Aceptar (Enter) ends the dialog with 1 and Cancelar with 2; Esc
// and the close box reject.
class TFormDialogoPeticionDatos : public QDialog {
    Q_OBJECT

public:
    explicit TFormDialogoPeticionDatos(QWidget* parent = nullptr);

    QLabel* lblMensaje;
    QLineEdit* edtPeticionDatos;
    QPushButton* BotonAceptar;
    QPushButton* BotonCancelar;

protected:
    void showEvent(QShowEvent* evento) override;
};
