#pragma once

#include <QDialog>
#include <QStyle>

class QLabel;
class QPushButton;

// The confirmation: a question with Aceptar (Enter, Space) and Cancelar (Esc). Aceptar ends
// the dialog with 1 and Cancelar with 2; the close box rejects.
class TFormConfirmarProceso : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfirmarProceso(QWidget* parent = nullptr);

    // The system icon shown at the left, loaded when the dialog is shown.
    QStyle::StandardPixmap Icono = QStyle::SP_MessageBoxQuestion;

    QLabel* Imagen;
    QLabel* LabelMensaje;
    QPushButton* BotonAceptar;
    QPushButton* BotonCancelar;

protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
};
