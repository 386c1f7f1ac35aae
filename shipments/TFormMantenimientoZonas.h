#pragma once

#include "shell/mantenimiento/TFormMantenimiento.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TvdDBEdit;
class TvdDBEditLookup;
class TvdDBImage;
class TvdRadioGroup;

// "Transporte:  Zonas y Tarifas": per agency and origin (a warehouse's postal code) its zones,
// each zone's destinations and price bands of three kinds, the agency's re-dispatch bands, and
// the dialogs to add a zone, copy bands to another zone and see the other supplements. Works on
// the zone datasets of the data module, whose rules live there.
class TFormMantenimientoZonas : public TFormMantenimiento {
    Q_OBJECT

public:
    explicit TFormMantenimientoZonas(QWidget* parent = nullptr);
    ~TFormMantenimientoZonas() override;

    // Called with each dialog the window shows (new zone, duplicate, other supplements) right
    // before it runs, so a scripted run can act on it as the user would.
    std::function<void(QDialog&)> AlMostrarDialogo;

    // --- handlers
    void FormShow();
    void IrAFicha() override;
    void FormDeactivate() override;
    // A row typed into the window and not posted is saved, dropped or kept (the clerk's
    // answer) before another window shows over it.
    bool PuedeDejarse() override;
    // The origin row changed, or the refresh button: the zones of the new origin.
    void OrigenSeleccionado();
    // The zone changed: its destinations, bands and labels.
    void ZonaSeleccionada();
    // The kind selector and the band tabs, each moving the other.
    void TipoTarifaElegido(int Tipo);
    void PestanaTarifaElegida(int Indice);
    // The record navigator's buttons act on the zone, its moves on the origins: false for the
    // moves, which the base runs.
    bool AccionNavegador(TNavegadorMantenimiento::Boton Boton) override;
    // The zones navigator
    void InsertarZona();
    void ModificarZona();
    void BorrarZona();
    void ConfirmarZona();
    void CancelarZona();
    void RefrescarZonas();
    // Runs the new-zone dialog (the one-shot after an insert calls it).
    void AbrirAltaNuevaZona();
    void DuplicarClick();
    void OtrosSuplementosClick();
    void FichaClick();
    void EscribirProvincia(const QString& Texto);
    void IrAFichaAgencia(int IdAgencia);
    void BorrarDestino();
    void BorrarTarifa();
    void BorrarTarifaReexpedicion();
    // Leaving a column of a band row being edited.
    void SalirColumnaTarifa(data::DataSet& Tramos);
    // The keys of the destinations grid (Enter, F2, F4, F5).
    void TeclaDestinos(int& Key);
    // A choice in the agency and warehouse lookups of the origin.
    void AgenciaElegida();
    void AlmacenElegido();

    // The labels by the agency's pricing.
    static QString TextoTarifaPorKilo(bool PorKilo);
    static QString TextoKgSuperados(int KgSuperados);

    // --- controls
    TvdDBEdit* vdDBEditNombreAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBImage* vdDBImageAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAlmacen = nullptr;
    TvdDBEdit* vdDBEditNombreAlmacen = nullptr;
    TvdDBEdit* vdDBEditLocalidadAlmacen = nullptr;
    TvdDBEdit* vdDBEditCPostal = nullptr;
    TvdDBEdit* vdDBEditSeguroPorcentaje = nullptr;
    TvdDBEdit* vdDBEditSeguroMinimo = nullptr;
    TvdDBGrid* vdDBGridZonas = nullptr;
    QWidget* wwDBNavegadorZonas = nullptr;
    QToolButton* BotonZonasAnadir = nullptr;
    QToolButton* BotonZonasEliminar = nullptr;
    QToolButton* BotonZonasModificar = nullptr;
    QToolButton* BotonZonasConfirmar = nullptr;
    QToolButton* BotonZonasCancelar = nullptr;
    QToolButton* BotonZonasRefrescar = nullptr;
    QLabel* LabelAnadirZona = nullptr;
    TvdDBGrid* vdDBGridDestinos = nullptr;
    TvdDBEditLookup* vdDBEditLookupCPDestino = nullptr;
    TvdDBEditLookup* vdDBEditLookupLocalidadDestino = nullptr;
    TvdDBEditLookup* vdDBEditLookupPais = nullptr;
    QTabWidget* PageControlTarifas = nullptr;
    TvdDBGrid* vdDBGridTarifasPeso = nullptr;
    TvdDBGrid* vdDBGridTarifasPalets = nullptr;
    TvdDBGrid* vdDBGridTarifasToneladas = nullptr;
    TvdRadioGroup* vdDBRadioGroupPaletsBultos = nullptr;
    TvdDBEdit* vdDBEditPrecioKg = nullptr;
    TvdDBEdit* vdDBEditCambioTonelada = nullptr;
    TvdDBGrid* vdDBGridReexpediciones = nullptr;
    TvdDBEdit* vdDBEditPrecioKgR = nullptr;
    QLabel* LabelTarifaPorKilo = nullptr;
    QLabel* LabelAgenciaKgSuperados = nullptr;
    QLabel* LabelDestinos = nullptr;
    QPushButton* BotonDuplicar = nullptr;
    QPushButton* BotonOtrosSuplementos = nullptr;
    QPushButton* BotonFicha = nullptr;
    QMenu* PopupDestinos = nullptr;
    QMenu* PopupTarifas = nullptr;
    QMenu* PopupReexpediciones = nullptr;
    QAction* MenuEliminarDestino = nullptr;
    QAction* MenuEliminarTarifa = nullptr;
    QAction* MenuEliminarTarifaReexpedicion = nullptr;
    // The 100 ms one-shot that opens the new-zone dialog after an insert.
    QTimer* TimerAltaZona = nullptr;

protected:
    void showEvent(QShowEvent* Evento) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void crearControles();
    void configurarLookups();
    void conectar();
    void reabrirZonasDeOrigen();
    // The origin (agency and postal code) made current with its zones, then the zone whose
    // `Campos` equal `Valores`.
    void situarZona(int Agencia, const QString& CPostal, const QString& Campos,
                    const QVariantList& Valores);
    void mostrarEtiquetasAgencia();
    int dialogo(QDialog& Dialogo, const QString& Titulo, const QStringList& Respuestas);

    struct Seguidores;
    std::unique_ptr<Seguidores> seguidores_;
    int tipoTarifa_ = 0;
    bool cambiandoTipo_ = false;
    bool mostrado_ = false;
    // The zone current when the window was left: an open again (whose data preparation goes
    // back to the first zone) comes back to it.
    struct ZonaDejada {
        int Agencia = 0;
        QString CPostal;
        int IdZona = 0;
    } zonaDejada_;
    // last member: the handlers of the grids' signals go before anything else
    std::unique_ptr<QObject> contexto_;
};

// Puts the window in the window factories, where the main window and the mode "Zonas" find it.
void RegistrarMantenimientoZonas();
