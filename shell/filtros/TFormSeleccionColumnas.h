#pragma once

#include <QDialog>
#include <QStringList>

class ListasColumnas;
class QPushButton;

// The column chooser: titles moved from "Columnas Disponibles" to the right-hand list, in the
// order wanted. Ends with done(1) for "Aceptar", done(2) for "Cancelar" and done(3) for
// "Valores Por Defecto", which asks for the designed columns back.
class TFormSeleccionColumnas : public QDialog {
    Q_OBJECT

public:
    explicit TFormSeleccionColumnas(QWidget* parent = nullptr);

    // The available titles, each paired with its value (column entry or field name).
    void Cargar(const QStringList& Titulos, const QStringList& Valores);
    static QStringList Respuestas();

    QStringList ValoresActuales;
    QStringList ValoresVisualizo;
    bool ValoresVisualizar = false;

    ListasColumnas* Listas;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnCancelar;
    QPushButton* BitBtnValoresDefecto;
};
