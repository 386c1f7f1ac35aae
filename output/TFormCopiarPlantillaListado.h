#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "Copiar Plantilla": picks another template of the same type and company group, of access
// level 5 or more, to copy into the current row.
class TFormCopiarPlantillaListado : public QDialog {
    Q_OBJECT

public:
    explicit TFormCopiarPlantillaListado(QWidget* parent = nullptr);

    int TipoListado = 0;
    int GrupoEmpresas = 0;
    // The row being edited on creation (left out of the list); the chosen template afterwards.
    int Listado = 0;

    // Fills the list for TipoListado, the current company group and Listado.
    void Cargar();
    // Confirms the template of that name (as a click in the list does); false when not listed.
    bool Elegir(const QString& Nombre);

    QListWidget* vdDBEditLookupListados = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
};
