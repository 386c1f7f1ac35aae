#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// The notice: a text and one Aceptar button that Enter, Esc and Space all press. There is no
// close box; the text box never keeps the focus, so every key reaches the button.
class TFormDialogoAviso : public QDialog {
    Q_OBJECT

public:
    explicit TFormDialogoAviso(QWidget* parent = nullptr);

    QLabel* Imagen;  // picture place, left empty
    QTextEdit* MemoMensaje;
    QPushButton* BotonAceptar;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
};
