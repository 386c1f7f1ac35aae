#pragma once

#include "shell/llamadamensajeria.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The already-recorded dialog: the user chooses between recording the shipment again and only
// printing its label again. One implementation; each courier has its name for it.
class TFormEtiquetaYaImpresa : public QDialog {
    Q_OBJECT

public:
    explicit TFormEtiquetaYaImpresa(Mensajeria mensajeria, QWidget* parent = nullptr);

    // -1 closed without a choice, 0 record again, 1 only print the label again.
    int Opcion = -1;

    // Shows it modally through the dialog service (so scripted answers count) and returns Opcion.
    int Ejecutar();

    QLabel* PanelTitulo = nullptr;
    QLabel* LabelTextoAyuda = nullptr;
    QPushButton* Button1 = nullptr;  // "VOLVER A GRABAR"
    QPushButton* Button2 = nullptr;  // "SOLO IMPRIMIR ETIQUETA"

private:
    void Button1Click();
    void Button2Click();
};

class TFormEtiquetaSEURYaImpresa : public TFormEtiquetaYaImpresa {
    Q_OBJECT
public:
    explicit TFormEtiquetaSEURYaImpresa(QWidget* parent = nullptr);
};

class TFormEtiquetaMRWYaImpresa : public TFormEtiquetaYaImpresa {
    Q_OBJECT
public:
    explicit TFormEtiquetaMRWYaImpresa(QWidget* parent = nullptr);
};

class TFormEtiquetaCorreosExpressYaImpresa : public TFormEtiquetaYaImpresa {
    Q_OBJECT
public:
    explicit TFormEtiquetaCorreosExpressYaImpresa(QWidget* parent = nullptr);
};

// The courier's dialog with that help text, shown and freed; returns its Opcion.
int PreguntarYaGrabada(Mensajeria mensajeria, const QString& TextoAyuda);

// Puts PreguntarYaGrabada in the couriers' table as the program's already-recorded question.
// Called once at start-up.
void RegistrarPreguntaYaGrabada();
