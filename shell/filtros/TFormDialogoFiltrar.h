#pragma once

#include "platform/data/field.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TvdDBEditLookup;
class TvdDBGrid;
class TvdIBQuery;
namespace data {
class DataSet;
}

// The filter builder ("Filtrar Información"): conditions composed field by field become WHERE
// lines and readable lines; a composition can be saved as a filter and saved filters loaded.
// Ends with done(1) for "&Aplicar" and done(2) for "&Cancelar".
class TFormDialogoFiltrar : public QDialog {
    Q_OBJECT

public:
    explicit TFormDialogoFiltrar(QWidget* parent = nullptr);
    ~TFormDialogoFiltrar() override;
    static QStringList Respuestas();

    // The grid and the filter it starts from; fills the field list from the grid's designed
    // columns and preselects its active column.
    void AsignarRejilla(TvdDBGrid* Grid, const QStringList& Lineas, const QStringList& Where);
    // Modal, through the message service: 0 for "&Aplicar".
    int Ejecutar();

    // Choosing the field at that row of the field list; false for a field without origin.
    bool SeleccionarCampo(int Fila);
    // "Aplicar Campo Seleccionado al Filtro": adds the condition of the value page.
    bool AnadirCondicionActual();
    void BorrarLineaSeleccionada();
    void BorrarTodo();
    // "Modo Experto": the WHERE lines as free text; a text that fails the check is refused.
    void ModoExperto();
    void ModificarObservaciones();
    // A saved filter row chosen in the name lookup (a row of FILTROSBUSQUEDAS).
    void CargarFiltro(const data::DataSet& Fila);
    // "Guardar" / "Cambiar".
    void Guardar();

    QStringList LineasLegibles() const;
    void setLineasLegibles(const QStringList& Lineas);
    // The list query's component name.
    QString NombreConsulta() const;

    QStringList NombreDeCampos;
    QStringList AliasDeCampos;
    QStringList ClausulaWhere;
    QStringList CamposOrdenacion;
    QStringList ColumnasGrid;
    QStringList ListaGridCampos;
    TvdDBGrid* vdDBGridFiltrar = nullptr;
    data::FieldType TipoCampo = data::FieldType::Unknown;
    bool NuevoFiltro = true;
    int NumeroFiltro = -1;
    QString Observaciones;

    QListWidget* ListBoxOrigenCampos;
    QLineEdit* EditCampo;
    QStackedWidget* PaginasValor;
    QLineEdit* EditInformacion;
    QRadioButton* RadioIgual;
    QRadioButton* RadioDistinto;
    QLineEdit* EditDesde;
    QLineEdit* EditHasta;
    QDateEdit* FechaDesde;
    QDateEdit* FechaHasta;
    QComboBox* ComboLogico;
    QListWidget* ListBoxFiltro;
    QPushButton* BitBtnGuardar;
    QPushButton* BitBtnModoExperto;
    TvdDBEditLookup* vdDBEditLookupNombreFiltro;
    QPushButton* BitBtnSeleccionarFiltro;
    QPushButton* BitBtnAnadirCampo;
    QPushButton* BitBtnBorrarCampo;
    QPushButton* BitBtnBorrarTodo;
    QPushButton* BitBtnObservaciones;
    QPushButton* BitBtnAplicar;
    QPushButton* BitBtnCancelar;

protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void MostrarPagina();
    void LimpiarEleccion();
    void PrepararBusquedaFiltros();
    bool EsCasilla(const QString& Campo) const;
    int filaCampo_ = -1;
};
