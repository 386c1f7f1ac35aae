/*
 * Builds an error dialog with a short message beside the icon and a long, scrollable text below.
 * The texts wait in fMensajeCorto and fMensajeLargo and reach the widgets in showEvent, so they
 * must be set before the dialog is shown. Aceptar accepts; Cancelar and Esc reject.
 */
#include "shell/dialogos/dialogoavisoerror.h"

#include "platform/ui/messageservice.h"
#include "shell/dialogos/marcodialogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
constexpr int kAncho = 460;
// Used for the initial size and again in showEvent, which fixes the height to it.
constexpr int kAlto = 300;
}  // namespace

TFormDialogoAvisoError::TFormDialogoAvisoError(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoAvisoError"));
    setWindowTitle(QStringLiteral("Aviso"));
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(kAncho, kAlto));

    Imagen = ImagenDialogo(marco.panel, QStringLiteral("Imagen"));
    CargarIcono(*Imagen, QStyle::SP_MessageBoxCritical);
    LabelMensajeCorto = EtiquetaDialogo(marco.panel, QStringLiteral("LabelMensajeCorto"));

    MemoMensajeLargo = new QTextEdit(marco.panel);
    MemoMensajeLargo->setObjectName(QStringLiteral("MemoMensajeLargo"));
    MemoMensajeLargo->setReadOnly(true);
    MemoMensajeLargo->setAcceptRichText(false);
    MemoMensajeLargo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Starting from a copy of the current font keeps its size and style; only the family changes.
    QFont verdana = MemoMensajeLargo->font();
    verdana.setFamilies({QStringLiteral("Verdana")});
    MemoMensajeLargo->setFont(verdana);
    QPalette fondo = MemoMensajeLargo->palette();
    fondo.setColor(QPalette::Base, ColorFondoAyuda());
    MemoMensajeLargo->setPalette(fondo);

    // Created without a parent; addLayout below makes it a child of `columna`, which then owns it.
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(Imagen, 0, Qt::AlignTop);
    cabecera->addWidget(LabelMensajeCorto, 1);
    auto* columna = new QVBoxLayout(marco.panel);
    columna->addLayout(cabecera);
    // The stretch of 1 gives the long text the height that the header row leaves over.
    columna->addWidget(MemoMensajeLargo, 1);

    BotonAceptar = BotonDialogo(this, QStringLiteral("BotonAceptar"), QStringLiteral("&Aceptar"));
    BotonAceptar->setDefault(true);
    BotonCancelar = BotonDialogo(this, QStringLiteral("BotonCancelar"), QStringLiteral("Cancelar"));
    marco.botones->addWidget(BotonAceptar);
    marco.botones->addWidget(BotonCancelar);
    marco.botones->addStretch(1);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    // Esc rejects as well (QDialog's own handling), which is what Cancelar does.
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);

    BotonAceptar->setFocus();
}

void TFormDialogoAvisoError::showEvent(QShowEvent* evento) {
    // Copied on every show, so a reused dialog displays the latest texts, but a change made while
    // it is visible does not appear.
    LabelMensajeCorto->setText(ui::withLineFeeds(fMensajeCorto));
    // Set as plain text, so '<' or '&' in an error message shows literally.
    MemoMensajeLargo->setPlainText(ui::withLineFeeds(fMensajeLargo));
    setFixedHeight(kAlto);
    // The focus is set again because a dialog shown a second time would otherwise keep it where
    // the user left it.
    BotonAceptar->setFocus();
    QDialog::showEvent(evento);
}
