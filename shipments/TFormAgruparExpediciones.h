#pragma once

#include "shell/TDatos.h"

#include <QDialog>

#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TvdDBGrid;

// A title click of a shipment grid: asks, then sorts its memory table on that field, ascending
// and ignoring case, and goes to the first row. `PorOrigen`: on the field's origin instead,
// and a field without one is refused before the question.
void OrdenarRejillaPorCampo(TvdDBGrid& Rejilla, const QString& Campo, bool PorOrigen = false);

// The rows of a shipment grid: while the grid has the focus its current row shows sky blue with
// a bold navy font; with GrisAgrupadas, rows already taken into a group (Agrupado 1) show silver.
// Check-box cells keep their own look.
void PintarFilasExpediciones(TvdDBGrid& Rejilla, bool GrisAgrupadas);

// Column titles on up to two lines, wrapped at their blanks.
void TitulosEnDosLineas(TvdDBGrid& Rejilla);

// The grouping dialog over RxExpedicionesAgrupadas (candidates) and RxExpedicionesAgrupadas_Aux
// (groups made). F10 groups the ticked rows, F8 and F9 tick and untick them all;
// "Confirmar Agrupaciones" ends with done(1), "C&errar" with done(2). Ejecutar shows it through
// the message service and confirms or drops the groups; the tables are closed afterwards.
class TFormAgruparExpediciones : public QDialog {
    Q_OBJECT

public:
    explicit TFormAgruparExpediciones(QWidget* parent = nullptr);
    ~TFormAgruparExpediciones() override;

    void Ejecutar();
    void Agrupar();
    void SeleccionarTodos(bool Marcar);

    TvdDBGrid* vdDBGridAgrupadasInicial = nullptr;
    TvdDBGrid* vdDBGridAgrupadasFinal = nullptr;
    QPushButton* vdBotonAgrupar = nullptr;
    QPushButton* vdBotonSeleccionarTodos = nullptr;
    QPushButton* vdBotonEliminarSeleccion = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCerrar = nullptr;
    QPushButton* vdBotonAyudaFicha = nullptr;
    QPlainTextEdit* MemoAyuda = nullptr;
    TDatos::ParesAgrupacion Pares;

protected:
    // The candidates' grid takes the focus on its current row.
    void showEvent(QShowEvent* event) override;
};

// The ungrouping dialog over RxExpedicionesAgrupadas (the shipment's documents) and
// RxExpedicionesDesagrupadas; the same keys and closing as the grouping dialog.
class TFormDesagruparExpediciones : public QDialog {
    Q_OBJECT

public:
    explicit TFormDesagruparExpediciones(QWidget* parent = nullptr);
    ~TFormDesagruparExpediciones() override;

    void Ejecutar();
    void Desagrupar();
    void SeleccionarTodos(bool Marcar);

    QLabel* LabelTitulo = nullptr;
    TvdDBGrid* vdDBGridExpedicionesAgrupadas = nullptr;
    TvdDBGrid* vdDBGridExpedicionesDesagrupadas = nullptr;
    QPushButton* vdBotonAgrupar = nullptr;
    QPushButton* vdBotonSeleccionarTodos = nullptr;
    QPushButton* vdBotonEliminarSeleccion = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCerrar = nullptr;
    QPushButton* vdBotonAyudaFicha = nullptr;
    QPlainTextEdit* MemoAyuda = nullptr;

protected:
    // The documents' grid takes the focus on its current row.
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::pair<data::Field*, QString>> formatosFecha_;
};
