/*
 * Shows a text in a memo and gives back its current content through Texto(). Cancelling does not
 * restore the memo, so callers must look at the dialog's result before taking the text.
 */
#include "shell/dialogos/editarobservaciones.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEditarObservaciones::TFormEditarObservaciones(const QString& Texto, QWidget* parent,
                                                   const QString& Titulo)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditarObservaciones"));
    setWindowTitle(Titulo);
    resize(500, 250);
    auto* l = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("MemoObservaciones"));
    Memo->setPlainText(Texto);
    l->addWidget(Memo, 1);
    auto* Botones = new QHBoxLayout;
    Botones->addStretch(1);
    auto* Aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* Cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    Botones->addWidget(Aceptar);
    Botones->addWidget(Cancelar);
    l->addLayout(Botones);
    connect(Aceptar, &QPushButton::clicked, this, [this] { done(1); });
    // Gives 0, the same result as Esc and the close box.
    connect(Cancelar, &QPushButton::clicked, this, [this] { reject(); });
}

QString TFormEditarObservaciones::Texto() const {
    // Lines come back separated by a plain line feed, even if the original text used carriage
    // returns as well.
    return Memo->toPlainText();
}
