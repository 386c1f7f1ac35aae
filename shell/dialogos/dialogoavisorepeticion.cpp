/*
 * Builds a question box whose answer is the number given to done(). The constructor takes the
 * panel and button row from PrepararDialogo, fills the panel with a warning icon and an empty
 * label for the caller's text, and ties each button to its own result. The keyboard handler goes
 * through the Cancelar button, so a key press and a click end the same way.
 */
#include "shell/dialogos/dialogoavisorepeticion.h"

#include "shell/dialogos/marcodialogo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFormDialogoAvisoRepeticion::TFormDialogoAvisoRepeticion(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoAvisoRepeticion"));
    setWindowTitle(QString());
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(482, 265));

    Imagen = ImagenDialogo(marco.panel, QStringLiteral("Imagen"));
    CargarIcono(*Imagen, QStyle::SP_MessageBoxWarning);
    LabelMensaje = EtiquetaDialogo(marco.panel, QStringLiteral("LabelMensaje"));
    LabelMensaje->setFixedSize(401, 186);

    auto* fila = new QHBoxLayout(marco.panel);
    fila->addWidget(Imagen, 0, Qt::AlignTop);
    fila->addWidget(LabelMensaje, 0, Qt::AlignTop);
    fila->addStretch(1);

    // resultado is captured by value because the click comes after this helper has returned. 2 and
    // 3 lie outside QDialog's Accepted and Rejected, so callers must compare the number itself.
    const auto boton = [&](const QString& nombre, const QString& texto,
                           QStyle::StandardPixmap icono, int resultado) {
        QPushButton* b = BotonDialogo(this, nombre, texto);
        b->setIcon(style()->standardIcon(icono, nullptr, b));
        marco.botones->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
        return b;
    };
    BitBtnAceptar =
        boton(QStringLiteral("BitBtnAceptar"), QStringLiteral("Sí"), QStyle::SP_DialogYesButton, 1);
    BitBtnNo =
        boton(QStringLiteral("BitBtnNo"), QStringLiteral("No"), QStyle::SP_DialogNoButton, 2);
    BotonCancelar = boton(QStringLiteral("BotonCancelar"), QStringLiteral("Cancelar"),
                          QStyle::SP_DialogCancelButton, 3);
    // PrepararDialogo already put a stretch before the buttons; this second one centres them.
    marco.botones->addStretch(1);

    BitBtnAceptar->setFocus();
}

void TFormDialogoAvisoRepeticion::keyPressEvent(QKeyEvent* evento) {
    // Esc answers Cancelar; only the close box leaves the question unanswered.
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        // Left to QDialog, Esc would reject with 0 instead of ending with 3.
        BotonCancelar->click();
        return;
    }
    QDialog::keyPressEvent(evento);
}
