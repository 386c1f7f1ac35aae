/*
 * Puts a message above a one-line edit and ends with 1 or 2 according to the button. The typed
 * text stays in edtPeticionDatos for the caller to read afterwards; it is not checked here, so an
 * empty line is accepted too.
 */
#include "shell/dialogos/dialogopeticiondatos.h"

#include "shell/dialogos/marcodialogo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormDialogoPeticionDatos::TFormDialogoPeticionDatos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoPeticionDatos"));
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(506, 210));

    lblMensaje = EtiquetaDialogo(marco.panel, QStringLiteral("lblMensaje"));
    edtPeticionDatos = new QLineEdit(marco.panel);
    edtPeticionDatos->setObjectName(QStringLiteral("edtPeticionDatos"));

    auto* columna = new QVBoxLayout(marco.panel);
    columna->setContentsMargins(12, 12, 12, 12);
    // The stretch gives the label the spare height, and the edit keeps its natural height below
    // it.
    columna->addWidget(lblMensaje, 1);
    columna->addWidget(edtPeticionDatos);

    BotonAceptar = BotonDialogo(this, QStringLiteral("BotonAceptar"), QStringLiteral("&Aceptar"));
    // Enter in the edit presses Aceptar.
    BotonAceptar->setDefault(true);
    BotonCancelar =
        BotonDialogo(this, QStringLiteral("BotonCancelar"), QStringLiteral("&Cancelar"));
    marco.botones->addWidget(BotonAceptar);
    marco.botones->addWidget(BotonCancelar);
    marco.botones->addStretch(1);
    connect(BotonAceptar, &QPushButton::clicked, this, [this] { done(1); });
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { done(2); });

    edtPeticionDatos->setFocus();
}

void TFormDialogoPeticionDatos::showEvent(QShowEvent* evento) {
    // Set on each showing, so a dialog used again starts in the edit and not on the button last
    // clicked.
    edtPeticionDatos->setFocus();
    QDialog::showEvent(evento);
}
