/*
 * Builds a notice dialog with a read-only text and a single button, where Esc and the button both
 * end in accept. The event filter hands the focus from the text box back to BotonAceptar, and
 * keyPressEvent turns Esc into a click. The caller fills MemoMensaje, as no text is set here.
 */
#include "shell/dialogos/dialogoaviso.h"

#include "shell/dialogos/marcodialogo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

TFormDialogoAviso::TFormDialogoAviso(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoAviso"));
    setWindowTitle(QStringLiteral("Aviso"));
    // A title without a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(428, 226));

    Imagen = ImagenDialogo(marco.panel, QStringLiteral("Imagen"));

    MemoMensaje = new QTextEdit(marco.panel);
    MemoMensaje->setObjectName(QStringLiteral("MemoMensaje"));
    MemoMensaje->setReadOnly(true);
    MemoMensaje->setAcceptRichText(false);
    MemoMensaje->setFrameShape(QFrame::NoFrame);
    QPalette fondo = MemoMensaje->palette();
    // Base is the background of the text area; giving it the panel's colour makes the text look
    // like part of the panel.
    fondo.setColor(QPalette::Base, ColorPanelDialogo());
    MemoMensaje->setPalette(fondo);
    // The filter uses BotonAceptar, which is created further down, so nothing in between may give
    // the text box the focus.
    MemoMensaje->installEventFilter(this);

    auto* fila = new QHBoxLayout(marco.panel);
    fila->addWidget(Imagen, 0, Qt::AlignTop);
    fila->addWidget(MemoMensaje, 1);

    BotonAceptar = BotonDialogo(this, QStringLiteral("BotonAceptar"), QStringLiteral("&Aceptar"));
    BotonAceptar->setDefault(true);
    marco.botones->addWidget(BotonAceptar);
    marco.botones->addStretch(1);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);

    BotonAceptar->setFocus();
}

bool TFormDialogoAviso::eventFilter(QObject* objeto, QEvent* evento) {
    // The event is still passed on, so the text box finishes its own focus handling after the
    // button has taken the focus.
    if (objeto == MemoMensaje && evento->type() == QEvent::FocusIn) BotonAceptar->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

void TFormDialogoAviso::keyPressEvent(QKeyEvent* evento) {
    // Aceptar is the cancel button too: Esc closes with OK.
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        // QDialog's own Esc handling would end with Rejected; the click ends with Accepted.
        BotonAceptar->click();
        return;
    }
    QDialog::keyPressEvent(evento);
}
