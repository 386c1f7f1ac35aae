#pragma once

#include <QDialog>

class QPushButton;
class TvdDBEditLookup;

// "Copiar Plantilla": picks another template of the same type and company group, of access
// level 5 or more, to copy into the current row.
class TFormCopiarPlantillaListado : public QDialog {
    Q_OBJECT

public:
    explicit TFormCopiarPlantillaListado(QWidget* parent = nullptr);

    int TipoListado = 0;
    int GrupoEmpresas = 0;
    // The row being edited on creation (left out of the search); the chosen template afterwards.
    int Listado = 0;

    // Gives the lookup TipoListado, Listado and the current company group (done on show too).
    void Cargar();
    // Looks the name up as leaving the edit does and confirms it; false when not found.
    bool Elegir(const QString& Nombre);

    TvdDBEditLookup* vdDBEditLookupListados = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
