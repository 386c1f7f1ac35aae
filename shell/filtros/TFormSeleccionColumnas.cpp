/*
 * Builds the column chooser around a shared ListasColumnas widget and turns its three buttons into
 * result codes. Cargar fills the left-hand list and then the user moves titles across. Accepting
 * copies the chosen values into ValoresVisualizo, while asking for the defaults sets only a flag.
 */
#include "shell/filtros/TFormSeleccionColumnas.h"

#include "platform/ui/guard.h"
#include "shell/filtros/dialogosfiltro.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormSeleccionColumnas::TFormSeleccionColumnas(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSeleccionColumnas"));
    setWindowTitle(QStringLiteral("Selección Columnas"));
    setModal(true);
    resize(520, 380);
    auto* todo = new QVBoxLayout(this);
    Listas = new ListasColumnas(QStringLiteral("Columnas Disponibles"),
                               QStringLiteral("Columnas a Visualizar"), true, this);
    todo->addWidget(Listas);
    auto* botones = new QHBoxLayout;
    BitBtnValoresDefecto = new QPushButton(QStringLiteral("Valores Por Defecto"), this);
    BitBtnValoresDefecto->setObjectName(QStringLiteral("BitBtnValoresDefecto"));
    BitBtnValoresDefecto->setToolTip(
        QStringLiteral("Restaura los Valores programados por defecto "));
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    botones->addWidget(BitBtnValoresDefecto);
    botones->addStretch();
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    todo->addLayout(botones);

    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        // Copied before done() so that the values are in place when the caller sees result 1;
        // after a cancel ValoresVisualizo keeps what it held.
        ValoresVisualizo = Listas->ValoresElegidos();
        done(1);
    });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { done(2); });
    ui::connectGuarded(BitBtnValoresDefecto, &QPushButton::clicked, this, [this] {
        // The lists are not touched here: the flag and result 3 tell the caller to restore the
        // defaults.
        ValoresVisualizar = true;
        done(3);
    });
}

// The order must follow the done() codes, since answer i closes with i + 1: "Valores Por Defecto"
// at index 2 matches done(3).
QStringList TFormSeleccionColumnas::Respuestas() {
    return {QStringLiteral("Aceptar"), QStringLiteral("Cancelar"),
            QStringLiteral("Valores Por Defecto")};
}

void TFormSeleccionColumnas::Cargar(const QStringList& Titulos, const QStringList& Valores) {
    ValoresActuales = Valores;
    Listas->Cargar(Titulos, Valores);
    Listas->Disponibles->setFocus();
}
