#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class TvdDBEdit;
class TvdDBEditLookup;

// "Alta Nueva Zona": the name and code of the zone being inserted and, on the pending origin
// row, its agency and warehouse. "Aceptar" posts the zone (done(1)); "Cancelar" and Esc
// discard the zone and its pending origin row (done(2)); the frame's close leaves both pending.
class TFormAltaNuevaZona : public QDialog {
    Q_OBJECT

public:
    explicit TFormAltaNuevaZona(QWidget* parent = nullptr);
    ~TFormAltaNuevaZona() override;

    // Through the message service, `AlMostrar` (may be empty) first: 0 "Aceptar" with the zone
    // posted, 1 "Cancelar", -1 closed otherwise. A refused post asks again.
    int Ejecutar(const std::function<void(QDialog&)>& AlMostrar);
    // False when the post was refused: the dialog stays open.
    bool Aceptar();
    void Cancelar();

    TvdDBEdit* vdDBEditNombreZona = nullptr;
    TvdDBEdit* vdDBEditCodigoZona = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEdit* vdDBEditNombreAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAlmacen = nullptr;
    TvdDBEdit* vdDBEditNombreAlmacen = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Evento) override;

private:
    bool hecho_ = false;  // the button's step already ran
};
