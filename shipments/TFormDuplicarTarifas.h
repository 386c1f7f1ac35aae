#pragma once

#include "components/TvdIBQuery.h"
#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"

#include <QDialog>
#include <QVariant>

#include <functional>

class QPushButton;
class TvdDBEdit;
class TvdDBEditLookup;
class TvdDBGrid;

// "Duplicar Tarifas": the zones of an agency and origin, the zone whose bands are copied left
// out; "&Aceptar" on one replaces its bands with copies of every band of that zone.
class TFormDuplicarTarifas : public QDialog {
    Q_OBJECT

public:
    explicit TFormDuplicarTarifas(int IdZonaOrigen, QWidget* parent = nullptr);
    ~TFormDuplicarTarifas() override;

    // Copies the selected origin row of the zones window into the memory row (every field of
    // both) and opens the target list for its agency and postal code.
    void CargarRxDuplicar();
    void AbrirZonasDestino();
    // 0 when the bands were copied, 1 "&Salir", -1 closed otherwise.
    int Ejecutar(const std::function<void(QDialog&)>& AlMostrar);
    // False without a target zone or when the copy failed (shown).
    bool Aceptar();

    // The target's origin and name, once copied.
    QVariant AgenciaDestino;
    QVariant CPostalDestino;
    QString NombreZonaDestino;

    TvdRxMemoryData RxDuplicar;
    data::DataSource dsRxDuplicar;
    TvdIBQuery qZonaDestino;
    data::DataSource dsZonaDestino;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEdit* vdDBEditNombreAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAlmacen = nullptr;
    TvdDBEdit* vdDBEditNombreAlmacen = nullptr;
    TvdDBGrid* vdDBGridZonaDestino = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnSalir = nullptr;

protected:
    void showEvent(QShowEvent* Evento) override;

private:
    void agenciaElegida();
    void almacenElegido();
    int idZonaOrigen_ = 0;
    bool hecho_ = false;
    bool cargado_ = false;
};
