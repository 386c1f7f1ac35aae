#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TvdDBDateTimePicker;
class TvdDBEdit;

// The send data of the ticked shipments: date, driver, plate and transport notes. "Aceptar"
// confirms every ticked row of the shipment list (after the date check and the question);
// "Cancelar" writes nothing.
class TFormDatosExpedicion : public QDialog {
    Q_OBJECT

public:
    explicit TFormDatosExpedicion(QWidget* parent = nullptr);
    ~TFormDatosExpedicion() override;

    // Shows the dialog through the message service and runs what its closing button asks;
    // how many shipments were confirmed.
    int Ejecutar();
    int Aceptar();

    QLabel* fcLabelAgencia = nullptr;
    QLabel* LabelDBEnvios = nullptr;
    QLabel* DBText1 = nullptr;
    TvdDBDateTimePicker* DateTimePickerFechaEnvio = nullptr;
    TvdDBEdit* EditConductor = nullptr;
    TvdDBEdit* EditMatricula = nullptr;
    QPlainTextEdit* MemoNotas = nullptr;
    QPushButton* BitBtnConfirmar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
    // The captions, which turn red and bold while their control has the focus.
    QLabel* LabelFechaEnvio = nullptr;
    QLabel* LabelConductor = nullptr;
    QLabel* LabelMatricula = nullptr;
    QLabel* LabelNotas = nullptr;
};
