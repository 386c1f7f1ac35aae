#pragma once

#include "components/TvdIBQuery.h"
#include "platform/data/datasource.h"
#include "shell/rutinasventanas.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TvdBoton;
class TvdDBGrid;

// One set for every maintenance window of the run; each new window resets the first two.
extern int IdFiltroActivo;                    // the saved filter applied to the list, 0 none
extern QStringList ListaCamposOrdenacion;     // field names the list is ordered by
extern QString CampoOrdenacion;               // what follows ORDER BY: their origins
// The main window's window list, popped up by the navigator's windows button.
extern std::function<void()> MostrarVentanasAbiertas;

// The record navigator: first, prior, next, last, insert, edit, delete, post, cancel and refresh
// on its data source's dataset, and four buttons of its own.
class TNavegadorMantenimiento : public QWidget {
    Q_OBJECT

public:
    enum Boton { Primero, Anterior, Siguiente, Ultimo, Anadir, Modificar, Eliminar, Confirmar,
                 Cancelar, Refrescar };
    explicit TNavegadorMantenimiento(QWidget* parent = nullptr);

    data::DataSource* DataSource() const { return fuente_; }
    void setDataSource(data::DataSource* Fuente) { fuente_ = Fuente; }
    QToolButton* BotonEstandar(Boton b) const { return botones_.at(b); }
    // Runs what the standard button does; an insert also fires OnInsertar. A window that
    // answers Sustituir with true has run its own action in place of the standard one.
    void Pulsar(Boton b);

    QToolButton* wwDBNavegadorImprimir;
    QToolButton* wwDBNavegadorAyuda;
    QToolButton* wwDBNavegadorVentanas;
    QToolButton* wwDBNavegadorCerrarFormulario;
    std::function<void()> OnInsertar;
    std::function<bool(Boton)> Sustituir;

private:
    data::DataSource* fuente_ = nullptr;
    std::map<Boton, QToolButton*> botones_;
};

// The base of the table-maintenance windows: a list tab over a read-only list query with
// ordering, saved filters, the filter builder and column choice, a record tab for the
// subclass's controls, a navigator and an edit menu. A subclass calls FormCreate first in its
// constructor, then sets the contract fields; its show handler calls FormShow. The data sources
// must outlive the window: its destructor confirms the record dataset.
class TFormMantenimiento : public QWidget, public VentanaAlojable {
    Q_OBJECT

public:
    explicit TFormMantenimiento(QWidget* parent = nullptr);
    ~TFormMantenimiento() override;
    bool EsVentanaMantenimiento() const override { return true; }

    // --- contract
    QString IdPrincipal;
    QString FiltroPrincipal;
    int ValorFiltroPrincipal = 0;
    data::DataSource* DataSourcevdQuery = nullptr;
    data::DataSource* DataSourcevdTable = nullptr;
    data::DataSource* DataSourcevdModificar = nullptr;
    std::function<void()> ProcedureAbrirvdQuery;
    QWidget* ControlFocoLista = nullptr;
    QWidget* ControlFocoFicha = nullptr;
    QString FicheroAyuda;
    int ModoMantenimiento = 1;

    // --- base handlers
    void FormCreate();
    void FormShow();
    void FormClose();
    void ConfirmarCambios(bool HacerPost);
    // On the editable dataset: a failed post is shown and the record kept as it is; what was
    // posted is still committed. False when the post or the commit failed.
    bool ConfirmarCambiosDataSet(bool HacerPost);
    void IrALista();
    // The go-to-record step; the tab change and the deactivation run the window's own.
    virtual void IrAFicha();
    // Applies the saved filter IdFiltroActivo; false when it is not among this list's filters.
    bool ProcedureAplicarFiltro();
    void OrdenarLista(bool Ascendente);
    void MostrarOrdenacion();
    void BitBtnOrdenAscendenteClick();
    void BitBtnOrdenDescendenteClick();
    void TituloClick(const QString& Campo);
    void SeleccionColumnasOrdenClick();
    void BitBtnInicialesClick();
    void BitBtnBusquedaClick();
    void BitBtnSeleccionColumnasClick();
    void BitBtnDetallesClick();
    // A pick in the saved-filter combo (its close-up).
    void FiltroElegido(int Indice);
    // The navigator's close: the record tab, its changes confirmed, then BitBtnCerrarClick
    // unless the record is still being edited (a notice says so).
    void CerrarFormularioClick();
    // Closes the window through the container, the one before it shown again; asks nothing.
    void BitBtnCerrarClick();
    void wwDBNavigator1InsertClick();
    void TabSheetListaShow();
    void TabSheetFichaShow();

    // The list query, when the list is one.
    TvdIBQuery* ConsultaLista() const;

    // --- hooks for the windows
    // A standard navigator button (also pressed by the edit menu): a window that runs its own
    // action in its place returns true, and the navigator's action on its source does not run.
    // What the window throws ends the press as any action's error does (ui::Abort silently).
    virtual bool AccionNavegador(TNavegadorMantenimiento::Boton Boton);
    // The container shows another window in this one's place. The base does nothing.
    virtual void FormDeactivate();

    // --- components
    TNavegadorMantenimiento* wwDBNavegador;
    QTabWidget* PageControl;
    QWidget* TabSheetLista;
    QWidget* TabSheetFicha;
    TvdDBGrid* vdDBGridLista;
    QToolButton* vdDBGridListaSeleccionColumnas;
    QLabel* LabelTituloLista;
    TvdBoton* vdBotonAyudaLista;
    QPushButton* BitBtnOrdenAscendente;
    QPushButton* BitBtnOrdenDescendente;
    QPushButton* BitBtnBusqueda;
    QPushButton* BitBtnDetalles;
    QPushButton* BitBtnIniciales;
    QPushButton* BitBtnSeleccionColumnas;
    QLabel* LabelCampodeOrdenacion;
    QComboBox* vdDBLookupComboFiltro;
    QWidget* PanelDatos;
    QScrollArea* ScrollBox;
    QLabel* LabelTituloFicha;
    TvdBoton* vdBotonAyudaFicha;
    QMenu* MenuEdicion;
    QAction* PopUpMenuItemCabecera;
    QAction* MenuAnadir;
    QAction* MenuModificar;
    QAction* MenuEliminar;
    QAction* MenuImprimir;
    TvdIBQuery qFiltros;
    data::DataSource dsFiltros;

protected:
    void closeEvent(QCloseEvent* Evento) override;
    void hideEvent(QHideEvent* Evento) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void CambioPestana(int Indice);
    // A typed name that is no filter of the list is refused.
    void ComprobarTextoFiltro();
    void AbrirqFiltros();
    void LlenarComboFiltros();
    void MostrarFiltroEnCombo();
    // Steps 1 to 7 on qFiltros' current row; false when step 1 refused it or the open failed.
    bool AplicarFilaFiltro(bool& Paso1);
    void OrdenarPorListaCampos();
    QVariant ClaveActual(data::DataSource* Fuente) const;
    int indiceCombo_ = -1;
};
