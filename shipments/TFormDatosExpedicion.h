#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The send data of the ticked shipments: date, driver, plate and transport notes. "Aceptar"
// confirms every ticked row of the shipment list (after the date check and the question);
// "Cancelar" writes nothing.
class TFormDatosExpedicion : public QDialog {
    Q_OBJECT

public:
    explicit TFormDatosExpedicion(QWidget* parent = nullptr);
    ~TFormDatosExpedicion() override;

    // Shows the dialog through the message service and runs what its closing button asks.
    void Ejecutar();
    void Aceptar();

    QLabel* fcLabelAgencia = nullptr;
    QLabel* LabelDBEnvios = nullptr;
    QLabel* DBText1 = nullptr;
    QDateEdit* DateTimePickerFechaEnvio = nullptr;
    QLineEdit* EditConductor = nullptr;
    QLineEdit* EditMatricula = nullptr;
    QPlainTextEdit* MemoNotas = nullptr;
    QPushButton* BitBtnConfirmar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
};
