/*
 * Builds a two-button question dialog whose result tells how it was closed. The caller sets
 * LabelMensaje and Icono after construction and before showing, because showEvent loads the icon.
 */
#include "shell/dialogos/confirmarproceso.h"

#include "shell/dialogos/marcodialogo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFormConfirmarProceso::TFormConfirmarProceso(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormConfirmarProceso"));
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(443, 163));

    Imagen = ImagenDialogo(marco.panel, QStringLiteral("Imagen"));
    LabelMensaje = EtiquetaDialogo(marco.panel, QStringLiteral("LabelMensaje"));
    LabelMensaje->setAlignment(Qt::AlignCenter);

    auto* fila = new QHBoxLayout(marco.panel);
    fila->setContentsMargins(8, 8, 8, 8);
    fila->addWidget(Imagen, 0, Qt::AlignTop);
    fila->addWidget(LabelMensaje, 1);

    BotonAceptar = BotonDialogo(this, QStringLiteral("BotonAceptar"), QStringLiteral("&Aceptar"));
    BotonAceptar->setDefault(true);
    BotonCancelar =
        BotonDialogo(this, QStringLiteral("BotonCancelar"), QStringLiteral("&Cancelar"));
    marco.botones->addWidget(BotonAceptar);
    marco.botones->addWidget(BotonCancelar);
    marco.botones->addStretch(1);
    connect(BotonAceptar, &QPushButton::clicked, this, [this] { done(1); });
    // 2 is neither Accepted (1) nor Rejected (0), so callers can tell Cancelar from the close box;
    // done(2) emits finished but not rejected.
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { done(2); });

    BotonAceptar->setFocus();
}

void TFormConfirmarProceso::showEvent(QShowEvent* evento) {
    // Loading on show picks up an Icono set after construction; a change while the dialog is
    // visible waits for the next show.
    CargarIcono(*Imagen, Icono);
    QDialog::showEvent(evento);
}

void TFormConfirmarProceso::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        // QDialog would reject with 0 on Esc; clicking the button gives 2, the same as Cancelar.
        BotonCancelar->click();
        return;
    }
    QDialog::keyPressEvent(evento);
}
