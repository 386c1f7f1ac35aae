#pragma once

#include "components/TvdIBQuery.h"
#include "platform/data/datasource.h"

#include <QDialog>

class QPushButton;
class TvdDBEdit;

// "Otros Suplementos Transporte": the agency's increments and supplements and the warehouse's
// transport supplement, read-only.
class TFormVentanaOtrosSuplementos : public QDialog {
    Q_OBJECT

public:
    explicit TFormVentanaOtrosSuplementos(QWidget* parent = nullptr);
    ~TFormVentanaOtrosSuplementos() override;

    void AbrirConsultas(int Agencia, int Almacen);

    TvdIBQuery qAgencia;
    TvdIBQuery qAlmacen;
    data::DataSource dsAgencia;
    data::DataSource dsAlmacen;
    QPushButton* BitBtnAceptar = nullptr;

    // The edit of a column ("AGENCIA.NOMBRE", "ALMACEN.CODIGO"), nullptr when none; the
    // APLICAR_ flags are check boxes of the same names.
    TvdDBEdit* Control(const QString& Nombre) const;

protected:
    void showEvent(QShowEvent* Evento) override;
};
