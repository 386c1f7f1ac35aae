#pragma once

#include <QDialog>

#include <initializer_list>

class QShowEvent;
class QTabWidget;
namespace data {
class DataSource;
}

// What the MRW, Correos Express and TIPSA windows share as settings windows: every show by
// code fills the window from the company's settings row, its errors shown; Preparar does the
// same for a caller that must know they failed.
class TFormAjustesMensajeria : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;
    // Cuts its controls' connections to the window before the dialog hides itself.
    ~TFormAjustesMensajeria() override;

    // Shows the window and opens the settings row, raising what fails (a caller's preparation).
    void Preparar();

protected:
    void showEvent(QShowEvent* Evento) override;
    // Opens the settings row and fills the window from it.
    virtual void Mostrar() = 0;

private:
    bool MostrarAlEnsenar_ = true;
};

// A field of a courier's account: its column (without the drop-shipping prefix), its caption
// and its hint.
struct CampoCuenta {
    const char* Columna;
    const char* Titulo;
    const char* Ayuda = nullptr;
};

// The tabs "  Normal  " and "  DropShipping  " of a courier's two accounts on the settings row
// through `Fuente`: each field a TvdDBEdit named "vdDBEdit" and its column ("DROPSHIPPING_"
// before it on the second tab), captioned, PASSWORDWS masked. The second tab's fields are made
// when it is first shown, in the Tab order they would have had.
void AnadirPaginasCuentas(QTabWidget& Pestanas, data::DataSource* Fuente,
                          std::initializer_list<CampoCuenta> Campos);
