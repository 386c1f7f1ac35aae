/*
 * Asks for what a filter needs before it is stored: name, remarks, two marks, visible columns and
 * sort order. The dialog touches no database; its user sets FiltroNuevo, passes the lists through
 * IntroducirColumnasDisonibles, and calls Preparar before running it. Accepting copies the two
 * column choices into ColumnasGridVisualizar and ValoresVisualizoOrden, so these hold the user's
 * choice only after that answer.
 */
#include "shell/filtros/TFormInsertarFiltro.h"

#include "components/rejilla/columnasrejilla.h"
#include "platform/ui/guard.h"
#include "shell/filtros/dialogosfiltro.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFormInsertarFiltro::TFormInsertarFiltro(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormInsertarFiltro"));
    setWindowTitle(QStringLiteral("Insertar Filtro Actual"));
    setModal(true);
    resize(560, 420);
    auto* todo = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    todo->addWidget(PageControl);

    // Created without a parent because addTab() takes ownership, as it also does for the two
    // column pages.
    auto* datos = new QWidget;
    auto* forma = new QFormLayout(datos);
    EditNombre = new QLineEdit(datos);
    EditNombre->setObjectName(QStringLiteral("EditNombre"));
    // QLineEdit applies this limit to setText() too, so a longer name supplied by code is cut to
    // 35 characters.
    EditNombre->setMaxLength(35);
    MemoObservaciones = new QPlainTextEdit(datos);
    MemoObservaciones->setObjectName(QStringLiteral("MemoObservaciones"));
    CheckBoxPrivado = new QCheckBox(QStringLiteral("Filtro Privado"), datos);
    CheckBoxPrivado->setObjectName(QStringLiteral("CheckBoxPrivado"));
    CheckBoxActivo = new QCheckBox(QStringLiteral("Filtro Activo"), datos);
    CheckBoxActivo->setObjectName(QStringLiteral("CheckBoxActivo"));
    forma->addRow(QStringLiteral("Nombre"), EditNombre);
    forma->addRow(QStringLiteral("Observaciones"), MemoObservaciones);
    forma->addRow(QString(), CheckBoxPrivado);
    forma->addRow(QString(), CheckBoxActivo);
    PageControl->addTab(datos, QStringLiteral("&1 Datos Principales"));

    ListasVisualizar = new ListasColumnas(QStringLiteral("Columnas Disponibles"),
                                          QStringLiteral("Columnas a Visualizar"), true);
    ListasVisualizar->setObjectName(QStringLiteral("ListasVisualizar"));
    PageControl->addTab(ListasVisualizar, QStringLiteral("&2 Columnas Filtro"));
    ListasOrden = new ListasColumnas(QStringLiteral("Columnas Disponibles"),
                                     QStringLiteral("Orden de Columnas"), false);
    ListasOrden->setObjectName(QStringLiteral("ListasOrden"));
    PageControl->addTab(ListasOrden, QStringLiteral("&3 Orden de Campos"));

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    // Keeps Enter in the name field from accepting the dialog; eventFilter uses it to move on
    // instead.
    BitBtnAceptar->setAutoDefault(false);
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setAutoDefault(false);
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    todo->addLayout(botones);

    EditNombre->installEventFilter(this);
    CheckBoxActivo->installEventFilter(this);
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        // The choices are copied before done(), because the code that runs the dialog reads them
        // as soon as it ends. Cancelling skips the copy.
        ColumnasGridVisualizar = ListasVisualizar->ValoresElegidos();
        ValoresVisualizo = ColumnasGridVisualizar;
        ValoresVisualizoOrden = ListasOrden->ValoresElegidos();
        done(1);
    });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { done(2); });
}

// Same pairing as the buttons: position 0 goes with done(1), position 1 with done(2).
QStringList TFormInsertarFiltro::Respuestas() {
    return {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")};
}

// Only stores the lists; nothing appears until Preparar. The two saved lists are empty for a new
// filter. ColumnasGridVisualizar starts as the grid's own columns and is overwritten on accepting.
void TFormInsertarFiltro::IntroducirColumnasDisonibles(const QStringList& ListaColumnas,
                                                       const QStringList& ListaGrid,
                                                       const QStringList& CamposOrdenacionGuardar,
                                                       const QStringList& ListaGuardada) {
    ColumnasVisualizar = ListaColumnas;
    ListaGridVisualizar = ListaGrid;
    ColumnasGridVisualizar = ListaGrid;
    ValoresGuardados = ListaGuardada;
    ColumnasGuardadas = ListaGuardada;
    CamposOrdenacionGuardados = CamposOrdenacionGuardar;
}

// Loads both column pages, then applies the stored choices. Cargar has to come first, since the
// Elegir calls pick among the columns it has loaded.
void TFormInsertarFiltro::Preparar() {
    ValoresActuales = ListaGridVisualizar;
    // The visible-columns page works with whole column entries, but the order page needs bare
    // field names, so each entry is reduced to its field.
    ValoresActualesOrden.clear();
    for (const QString& entrada : ListaGridVisualizar)
        ValoresActualesOrden << rejilla::EntradaColumna::leer(entrada).campo;
    ListasVisualizar->Cargar(ColumnasVisualizar, ValoresActuales);
    ListasOrden->Cargar(ColumnasVisualizar, ValoresActualesOrden);
    // Chosen one by one in the stored sequence, so the sort order is rebuilt as it was saved.
    for (const QString& campo : CamposOrdenacionGuardados) ListasOrden->ElegirValor(campo);
    // A new filter starts with all columns chosen. A stored one gets just its saved columns,
    // matched by title rather than by the whole entry.
    if (FiltroNuevo) {
        ListasVisualizar->ElegirTodos();
    } else {
        for (const QString& entrada : ValoresGuardados)
            ListasVisualizar->ElegirTitulo(rejilla::EntradaColumna::leer(entrada).titulo);
    }
    // The first tab is shown before focusing because the name field sits on it, and a widget on a
    // hidden page cannot take the focus right away.
    PageControl->setCurrentIndex(0);
    EditNombre->setFocus();
}

// Enter in the name moves to the next field and is consumed, so the dialog does not see it. The
// private mark follows a ticked default mark only while its box is enabled; Guardar disables it
// for users who did not create the filter.
bool TFormInsertarFiltro::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Objeto == EditNombre && Evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(Evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    // leaving a ticked default mark makes the filter private as well
    if (Objeto == CheckBoxActivo && Evento->type() == QEvent::FocusOut &&
        CheckBoxActivo->isChecked() && CheckBoxPrivado->isEnabled())
        CheckBoxPrivado->setChecked(true);
    return QDialog::eventFilter(Objeto, Evento);
}

// Uses the cancel button so that the result is 2, not the 0 that QDialog gives when Escape rejects
// it.
void TFormInsertarFiltro::keyPressEvent(QKeyEvent* Evento) {
    if (Evento->key() == Qt::Key_Escape) {
        BitBtnCancelar->click();
        return;
    }
    QDialog::keyPressEvent(Evento);
}
