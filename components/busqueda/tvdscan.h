#pragma once

#include "components/TvdIBQuery.h"
#include "components/busqueda/sentenciabusqueda.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TvdDBGrid;

namespace db {
class Database;
}

// The F6 handler a lookup hands to its search window: the sender and the code of the current
// row.
using TOnF6BotonEventoScan = std::function<void(QWidget& Sender, const QString& Codigo)>;

// The modal search window ("Scan") of the lookup edit: runs the lookup's statement with a search
// condition on the code (F2), the start of the name (F4) or any part of it (F5), lists the rows
// in a grid with the lookup's columns, positions on the text typed in its search box, re-sorts
// by a column title and counts the rows. The lookup reads the current row of vdQueryScan when
// the window closes with OK. In a headless run it is a picker: after its search it takes the
// next answer, a code of its first column (accepted) or "Cancelar".
class TvdScan : public QDialog {
    Q_OBJECT

public:
    explicit TvdScan(QWidget* parent = nullptr);
    ~TvdScan() override;

    // Called by the lookup before Ejecutar; Parametros are the lookup's parameters, copied.
    void Inicializar(bool Compras, bool Articulos, bool Clientes, bool Repetidos, bool UsarEmpresa,
                     bool UsarGrupoEmpresas, int GrupoEmpresas, int TipoOrdenacion,
                     const QStringList& TextoSQL, const QStringList& FormatoCampos,
                     const QStringList& OrigenFormatoCampos, const QString& TextoScan,
                     const QString& CaptionVentana, db::Database* DataBase,
                     const data::Params& Parametros, bool VerGrande, bool Funcionamiento_Grande,
                     bool ControlEnRejilla, bool ContarRegistros, bool UsarDatosAuxiliares,
                     const QString& CodTarifa, const QString& NombTarifa,
                     const QString& CodTarifaCli, const QString& NombTarifaCli,
                     const QString& CodAlmacen, const QString& NombAlmacen,
                     int Caract_Ignorar_Codigo);

    // Builds the statement, counts and opens it, and positions on the position text.
    void MostrarDatos();

    // Shows the window modally (the picker in a headless run); QDialog::Accepted for OK.
    int Ejecutar();

    TvdIBQuery vdQueryScan;
    TvdIBQuery vdQueryScanCount;
    TOnF6BotonEventoScan FOnF6Click;

    // What the window works with, for the lookup and for checks.
    const QStringList& SentenciaScan() const { return lineasScan_; }
    const QString& TextoScan() const { return FTextoScan; }
    const QString& TextoPosicion() const { return Auxtecleado; }
    int TipoOrdenacion() const { return FTipoOrdenacion; }
    bool AutoScan() const { return FAutoScan; }
    int Long() const { return Long_; }
    const QString& Tabla() const { return FTabla; }
    const QString& AbreviaturaTabla() const { return FAbreviaturaTabla; }
    const QString& ScanCampoCodigo() const { return FScanCampoCodigo; }
    const QString& ScanCampoNombre() const { return FScanCampoNombre; }
    const QString& CampoOrdenacion() const { return FCampoOrdenacion; }
    // The field the search box positions on.
    const QString& CampoBusqueda() const { return campoBusqueda_; }
    TvdDBGrid* Rejilla() const { return vdDBGridScan; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    // What showing does before the window paints: size, F6, order type, the first search.
    void prepararVista();
    void mensaje1108();
    void cambiarOrden(int tipo);
    void elegirColumna(int indice);
    void alTeclear(const QString& texto);
    void cambiarTarifa();
    void pulsarTitulo(const QString& campo);
    void ordenar(bool descendente);
    void pulsarF6();
    void aplicarColumnas();
    void formatearCampos();
    void posicionar(const QString& texto);
    void darParametros(TvdIBQuery& query) const;
    void cajaError(const QString& texto);
    // The count label: the rows when all are fetched, else a count in the engine.
    void contar();
    // The statement reads one table and lists one of its unique keys: no row can repeat.
    bool listaConClave(db::Database* DataBase) const;
    void ponerCaption(const QString& separador);
    QString campoDeColumna(int indice) const;

    // state handed over by the lookup
    QStringList FTextoSQL;
    QString OrderBy, GroupBy;
    QStringList FFormatoCamposOriginal, FFormatoCamposQuery, FOrigenFormatoCamposQuery;
    bool Usar_OrigenFormatoCampos = false;
    data::Params FParametrosQuery;
    QString FTabla, FAbreviaturaTabla;
    QString FScanCampoCodigo, FScanCampoNombre, FCampoOrdenacion;
    int FTipoOrdenacion = 0;
    QString FTextoScan, Auxtecleado;
    QString FCaptionVentana;
    int Long_ = 0;
    int FGrupoEmpresas = 0;
    bool FUsarEmpresa = false, FUsarGrupoEmpresas = false, FRepetidos = false, FCompras = false,
         FArticulos = false, FClientes = false, FVerGrande = true, FFunciona_como_Grande = false,
         FContarRegistros = true, FUsarDatosAuxiliares = false;
    QString FCodTarifa, FCodTarifaCli;
    int FNumero_Caract_Ignorar_Codigo = 0;
    QString FCaract_Ignorar_Codigo;
    bool FAutoScan = false;
    bool claveEnLista_ = false;
    QString FieldName, OrdenarPorCampo;
    bool FCargandoSN = false;

    // the statement as last built, and its parameter values
    QStringList lineasScan_;
    QStringList sinOrden_;
    busqueda::ValoresParametros valores_;
    QString tarifa_;
    bool usarTarifa_ = false;
    QString campoBusqueda_;
    bool mostrada_ = false;

    data::DataSource dsScan_;

    QWidget* PanelTitulo = nullptr;
    QLabel* LabelCadena = nullptr;
    QLineEdit* EditBuscar = nullptr;
    QToolButton* BotonF2 = nullptr;
    QToolButton* BotonF4 = nullptr;
    QToolButton* BotonF5 = nullptr;
    QLabel* LabelF2 = nullptr;
    QLabel* LabelF4 = nullptr;
    QLabel* LabelF5 = nullptr;
    QGroupBox* GroupBoxOtras = nullptr;
    QComboBox* ComboBusquedas = nullptr;
    QLabel* LabelComodin = nullptr;
    QCheckBox* CheckBoxDescatalogados = nullptr;
    QCheckBox* CheckBoxAutoscan = nullptr;
    QGroupBox* RadioGroupTarifa = nullptr;
    QRadioButton* RadioDefecto = nullptr;
    QRadioButton* RadioCliente = nullptr;
    QLabel* LabelAlmacen = nullptr;
    TvdDBGrid* vdDBGridScan = nullptr;
    QLabel* LabelRegistros = nullptr;
    QPushButton* BotonF6 = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    QMenu* MenuOrdenar = nullptr;
    QAction* AccionAscendente = nullptr;
    QAction* AccionDescendente = nullptr;
};
