#pragma once

#include "components/rejilla/delegadorejilla.h"

#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace data {
class DataSet;
class DataSetModel;
class DataSource;
class Field;
}  // namespace data

namespace rejilla {
class ModeloRejilla;
struct EntradaColumna;
}  // namespace rejilla

// The data grid of every list: a table over a data source whose columns (which, in which
// order, widths in characters, titles, read-only marks) come from one column list, `Selected`,
// entries "CAMPO\tANCHO\tTITULO[\tMARCA[\tGRUPO]]". Enter and Tab move from cell to cell, "."
// types the decimal comma in floating-point columns, and each grid keeps its layout in
// "Rejillas.ini" in the application folder: loaded when the focus enters the grid (or its
// editor or header), saved when it leaves.
class TvdDBGrid : public QTableView {
    Q_OBJECT

public:
    explicit TvdDBGrid(QWidget* parent = nullptr);
    ~TvdDBGrid() override;

    data::DataSource* dataSource() const;
    void setDataSource(data::DataSource* source);
    // The source's dataset, open or not.
    data::DataSet* dataSet() const;
    data::DataSetModel* modeloDatos() const { return modeloDatos_; }
    rejilla::ModeloRejilla* modeloRejilla() const { return modelo_; }

    // The column list in the grid's order, with the widths the user left. While none was given
    // it is every visible field of the dataset, with its display width and label.
    QStringList Selected() const;
    void setSelected(const QStringList& lista);

    bool GuardarColumnas = true;  // load on entering, save on leaving
    bool FiltrarRejillas = true;  // a saved layout with another column count is overwritten
    bool EnterToTab = true;       // Enter and Tab move from cell to cell
    bool MoveByRow = true;        // at the row's ends and for the vertical keys rows change
    // Over a dataset that takes new rows, an editable grid adds them as a data grid does:
    // Insert inserts one before the current row, Down on the last row (or on an empty grid)
    // and typing into an empty grid append one. Lists whose rows the program fills switch it
    // off.
    bool PermitirAltas = true;

    // The first call remembers the column list as designed; later calls do nothing.
    void CargarListaInicial();
    // Saves the layout into the grid's section of "Rejillas.ini" (erased and written again).
    void GuardarListaColumnas();
    // With an open dataset, applies the saved section to the column list; without one it
    // switches the file off.
    void CargarListaColumnas();
    // With an open dataset, a saved section whose number of keys differs from the column list
    // is overwritten by the current layout.
    void Comprobar_rejillas();
    // Retitles the first entry of field `Columna` (exact name), keeping its width, mark ("F"
    // when it had none) and group, then saves when the grid saves layouts; errors are ignored.
    void CambiarDisplayLabel(const QString& Columna, const QString& NuevoDisplayLabel);
    // Shows the designed columns at the positions (from 0) in `Columnas`.
    void CambioVisor(int Visor, const QSet<int>& Columnas);
    // The platform's own drawing of a cell, for cell-drawing handlers: nothing.
    void DefaultDrawColumnCell(const QRect& Rect, int DataCol, data::Field* Column,
                               QStyle::State State);

    const QStringList& ListaInicialColumnas() const { return listaInicial_; }
    bool PrimeraVez() const { return primeraVez_; }
    int Visor() const { return visor_; }
    // Whether loading and saving use "Rejillas.ini" (off until a load or save switches it on).
    bool PersistenciaIni() const { return persistencia_; }
    // Set by CargarListaInicial: a load adds the listed fields the saved section lacks.
    bool ComprobarCamposNuevos() const { return comprobarNuevos_; }
    // The owning window's objectName followed by the grid's.
    QString SeccionIni() const;
    static QString FicheroIni();

    // The selected column: its position among the shown columns, and its field.
    int SelectedIndex() const;
    void setSelectedIndex(int posicion);
    data::Field* SelectedField() const;
    bool setSelectedField(const QString& campo);

    bool TitleButtons() const { return titleButtons_; }
    void setTitleButtons(bool titleButtons);
    bool ReadOnly() const;
    void setReadOnly(bool readOnly);

    // A check box for the field, ticked at `marcado`; boolean fields always have one.
    void AsignarCasilla(const QString& campo, const QString& marcado = QStringLiteral("1"),
                        const QString& desmarcado = QStringLiteral("0"));
    void QuitarCasilla(const QString& campo);
    bool EsCasilla(const QString& campo) const;

    // The in-place editor (a line edit unless set).
    void setFabricaEditor(rejilla::FabricaEditor fabrica);

    // An expand button at the left of the cells of `campo`: pressed (a click on it, or the
    // space bar on its cell) it makes its row current and asks OnExpandir to show or hide that
    // row's detail, and shows "-" while the row is expanded, "+" otherwise. Only the current
    // row is ever expanded: once another row is current (a move, a sort, a new list) the grid
    // collapses and tells OnExpandir.
    void AsignarBotonExpandir(const QString& campo);
    const QString& CampoExpandir() const { return campoExpandir_; }
    bool EsBotonExpandir(const QModelIndex& celda) const;
    // Whether the current row is expanded.
    bool Expandido() const { return expandido_; }
    // The state the owner left (it showed or hid the detail itself): OnExpandir is not called.
    void EstablecerExpandido(bool Expandido);
    // The button's place in a cell's rectangle.
    QRect BotonExpandir(const QRect& celda) const;

    // Pixels of a column `caracteres` wide in the grid's font, and back: the one conversion of
    // designed widths, for every grid and the search window.
    int PixelesDeAncho(int caracteres) const;
    int AnchoDePixeles(int pixeles) const;
    // The width a title needs in the header (on two lines when the header wraps its titles).
    int PixelesDeTitulo(const QString& titulo) const;
    // A designed column on screen: its characters, and never narrower than its title.
    int PixelesDeColumna(int caracteres, const QString& titulo) const;
    // One character of a designed width in `letra`: the widest of its average character, its
    // digits and its average capital, in the bold the current row is painted in.
    static int AnchoCaracter(const QFont& letra);
    // The pixels a cell of `vista` adds to its text: the delegate's margins and the grid line.
    static int MargenCelda(const QWidget& vista);

    // Form handlers. OnKeyDown may set Key to 0 to keep the grid from acting on it.
    std::function<void(TvdDBGrid& Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(TvdDBGrid& Sender, const QString& Campo)> OnTitleButtonClick;
    // The expand button asks for the current row's detail to show (true) or go (false).
    std::function<void(TvdDBGrid& Sender, bool Expandir)> OnExpandir;
    // After a cell is painted, to paint over it.
    std::function<void(TvdDBGrid& Sender, QPainter& Canvas, const QRect& Rect, int DataCol,
                       data::Field* Column, QStyle::State State)>
        OnDrawColumnCell;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class rejilla::DelegadoRejilla;

    static bool esTeclaDeCelda(const QKeyEvent& tecla);
    static std::unique_ptr<QKeyEvent> conSeparadorDecimal(const QKeyEvent& tecla);
    bool columnaDecimal(const QModelIndex& index) const;
    void procesarTecla(QKeyEvent* tecla);
    // Fires OnKeyDown; whether the grid may still act on the key.
    bool dispararKeyDown(const QKeyEvent& tecla);
    void dibujarCelda(QPainter& painter, const QRect& rect, const QModelIndex& index,
                      QStyle::State state);
    // The expand button of `celda` pressed: its row made current and expanded or collapsed.
    void pulsarExpandir(const QModelIndex& celda);
    // Collapses when the expanded row is no longer the dataset's current one.
    void comprobarExpandida();
    // The pixels the expand button takes from its column.
    int anchoBotonExpandir() const;

    bool activo() const;
    // Whether a row may be added from the grid now.
    bool admiteAltas() const;
    bool enUltimaFila();
    // The value being typed goes into the field and the editor closes.
    void confirmarEditor();
    // Inserts (or appends) a row through the dataset; whether one was added.
    bool nuevaFila(bool alFinal);
    std::vector<int> columnasMostradas() const;  // logical columns in screen order
    void irA(int fila, int columna);
    void seguirCursor();
    void repintarFila(int fila);
    void alReiniciarModelo();
    void aplicarColumnas();
    void alMoverSeccion();
    void alRedimensionarSeccion(int seccion, int nuevo);
    void alPulsarTitulo(int seccion);
    void cambioFoco(QWidget* antes, QWidget* ahora);
    void entrar();
    void salir();
    std::vector<rejilla::EntradaColumna> entradasDeCampos() const;
    int anchoEfectivo(const rejilla::EntradaColumna& entrada) const;
    QString tituloEfectivo(const rejilla::EntradaColumna& entrada) const;

    data::DataSetModel* modeloDatos_;
    rejilla::ModeloRejilla* modelo_;
    rejilla::DelegadoRejilla* delegado_;
    bool automatico_ = true;  // the list follows the dataset's fields
    QStringList listaInicial_;
    bool primeraVez_ = true;
    int visor_ = 0;
    bool persistencia_ = false;
    bool comprobarNuevos_ = false;
    bool titleButtons_ = false;
    bool dentro_ = false;  // the focus is in the grid or one of its children
    int ajustando_ = 0;    // header changes made by the grid itself
    bool sincronizando_ = false;
    QString campoExpandir_;
    bool expandido_ = false;
    quint64 filaExpandida_ = 0;  // the expanded row's bookmark
};
