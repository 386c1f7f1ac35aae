#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

// The error box: a short text beside the picture and a long one below it, shown together.
// Aceptar (Enter) closes with OK, Cancelar (Esc) and the close box with Cancel.
class TFormDialogoAvisoError : public QDialog {
    Q_OBJECT

public:
    explicit TFormDialogoAvisoError(QWidget* parent = nullptr);

    // Set before showing; they reach the label and the box when the dialog is shown.
    QString fMensajeCorto;
    QString fMensajeLargo;

    QLabel* Imagen;
    QLabel* LabelMensajeCorto;
    QTextEdit* MemoMensajeLargo;
    QPushButton* BotonAceptar;
    QPushButton* BotonCancelar;

protected:
    void showEvent(QShowEvent* evento) override;
};
