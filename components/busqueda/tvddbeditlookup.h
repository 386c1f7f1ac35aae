#pragma once

#include "components/TvdRxMemoryData.h"
#include "components/busqueda/tvdscan.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "platform/data/params.h"
#include "platform/data/sqldataset.h"

#include <QFlags>
#include <QIcon>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace db {
class Database;
}

// Search options of the lookup edit.
enum class TOpcion {
    Filtrar_por_Grupo_de_Empresas = 0x01,
    Filtrar_por_Empresa = 0x02,
    Incluir_Valores_Repetidos = 0x04,
    Es_Compras = 0x08,
    Es_Tabla_Articulos = 0x10,
    Es_Tabla_Clientes = 0x20,
    Usar_Datos_Auxiliares = 0x40,
};
Q_DECLARE_FLAGS(TOpciones, TOpcion)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpciones)

// The tariff and warehouse texts a lookup hands to its search window.
class TDatosAuxiliares {
public:
    const QString& CodigoTarifaVentas() const { return CodigoTarifaVentas_; }
    void setCodigoTarifaVentas(const QString& v) { poner(CodigoTarifaVentas_, v); }
    const QString& NombreTarifaVentas() const { return NombreTarifaVentas_; }
    void setNombreTarifaVentas(const QString& v) { poner(NombreTarifaVentas_, v); }
    const QString& CodigoTarifaCliente() const { return CodigoTarifaCliente_; }
    void setCodigoTarifaCliente(const QString& v) { poner(CodigoTarifaCliente_, v); }
    const QString& NombreTarifaCliente() const { return NombreTarifaCliente_; }
    void setNombreTarifaCliente(const QString& v) { poner(NombreTarifaCliente_, v); }
    const QString& CodigoAlmacen() const { return CodigoAlmacen_; }
    void setCodigoAlmacen(const QString& v) { poner(CodigoAlmacen_, v); }
    const QString& NombreAlmacen() const { return NombreAlmacen_; }
    void setNombreAlmacen(const QString& v) { poner(NombreAlmacen_, v); }

private:
    static void poner(QString& campo, const QString& valor) {
        if (campo != valor) campo = valor;
    }
    QString CodigoTarifaVentas_, NombreTarifaVentas_, CodigoTarifaCliente_, NombreTarifaCliente_,
        CodigoAlmacen_, NombreAlmacen_;
};

// The code field of every form that refers to another table. The user types a code (or its
// start) and leaves the field, or presses F2, F4 or F5 (or the button) to pick a row in the
// search window. The chosen row goes into DataSetResultado, the code into the edit and the
// bound field, and OnConfirmarCambios lets the form read the other columns. A code that is not
// found still goes into the bound field, with no event.
class TvdDBEditLookup : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(int WidthButton READ WidthButton WRITE setWidthButton)
    Q_PROPERTY(bool VisibleButton READ VisibleButton WRITE setVisibleButton)
    Q_PROPERTY(bool AutoScan MEMBER AutoScan)
    Q_PROPERTY(int Tag MEMBER Tag)

public:
    enum TSide { sbLeft, sbRight };

    explicit TvdDBEditLookup(QWidget* parent = nullptr);
    ~TvdDBEditLookup() override;

    // --- the field link
    data::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataSource(data::DataSource* source) { enlace_.setDataSource(source); }
    QString DataField() const { return enlace_.dataField(); }
    void setDataField(const QString& name) { enlace_.setDataField(name); }

    // --- the statement
    db::Database* DataBase() const { return DataBase_; }
    void setDataBase(db::Database* database) { DataBase_ = database; }
    const QStringList& SQL() const { return SQL_; }
    // Takes the lines when they differ; the parameter list follows the statement's parameters
    // (values of the names that remain are kept) and its values go to the lookup query.
    void setSQL(const QStringList& lineas);
    data::Params& ParametrosSQL() { return ParametrosSQL_; }
    const data::Params& ParametrosSQL() const { return ParametrosSQL_; }
    void setParametrosSQL(const data::Params& parametros);
    // The parameter of that name; a missing one shows "Error en ParamByName" and gives a
    // parameter of no list, so a value assigned to it goes nowhere.
    data::Param& ParamByName(const QString& Valor);

    QStringList FormatoCampos;
    QStringList OrigenFormatoCampos;
    TOpciones OpcionesBusqueda() const { return OpcionesBusqueda_; }
    // Of each exclusive pair (the two company filters, articles and clients) a member stays
    // only without the other.
    void setOpcionesBusqueda(TOpciones opciones);
    int ValorGrupoEmpresas = 0;
    QString Caption_Ventana;
    bool Ventana_Scan_Grande = true;
    bool Funcionamiento_Grande = false;
    bool Control_En_Rejilla = false;
    bool Contar_Registros_Seleccion = true;
    int Caracteres_Ignorar_Busqueda_F2 = 0;
    bool AutoScan = false;
    int Tag = 0;
    TDatosAuxiliares& Datos_Auxiliares() { return Datos_Auxiliares_; }

    // --- caption labels
    bool Etiqueta() const { return resaltado_.activo(); }
    void setEtiqueta(bool value) { resaltado_.setActivo(value); }
    QLabel* Etiqueta1() const { return resaltado_.etiqueta1(); }
    void setEtiqueta1(QLabel* label) { resaltado_.setEtiqueta1(label); }
    QLabel* Etiqueta2() const { return resaltado_.etiqueta2(); }
    void setEtiqueta2(QLabel* label) { resaltado_.setEtiqueta2(label); }

    // --- the button
    QToolButton* Boton() const { return boton_; }
    QString TextButton() const;
    void setTextButton(const QString& texto);
    QIcon ImageButton() const { return imagen_; }
    void setImageButton(const QIcon& imagen);
    bool FlatButton() const;
    void setFlatButton(bool flat);
    bool TransparentButton() const { return transparente_; }
    void setTransparentButton(bool transparente);
    bool VisibleButton() const { return visible_; }
    void setVisibleButton(bool visible);
    QFont FontButton() const;
    void setFontButton(const QFont& font);
    int WidthButton() const { return ancho_; }
    // Only 1 to 74 are taken.
    void setWidthButton(int ancho);
    TSide Side() const { return lado_; }
    void setSide(TSide lado);

    // --- results
    TvdRxMemoryData& DataSetResultado() { return DataSetResultado_; }
    bool DataSetCargado() const { return FDataSetCargado; }
    data::Query& QueryLookup() { return query_; }

    // Finds a code without the search window (nothing unless DataBase is attached). With
    // Primero or Ultimo the first or last row's code is taken instead of TextoBusqueda.
    void CargarDataSetResultadoSinVentana(const QString& TextoBusqueda,
                                          bool Ejecutar_ConfirmarCambios, bool Primero,
                                          bool Ultimo);

    controles::EventoNotificacion OnConfirmarCambios;
    controles::EventoNotificacion OnButtonClick;
    TOnF6BotonEventoScan OnBotonF6Click;
    controles::EventoTecla OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // DataBase attached and a statement: the keys and the button work.
    bool operativo() const;
    void abrirScan(int tipo);
    void pulsarBoton();
    void copiarFila(data::DataSet& origen, bool desdeScan);
    void confirmarCambios();
    void salida();
    void colocarBoton();
    void ponerImagen();
    void mostrarCampo();
    void textoEditado(const QString& texto);

    controles::EnlaceCampo enlace_;
    controles::Resaltado resaltado_;
    db::Database* DataBase_ = nullptr;
    QStringList SQL_;
    data::Params ParametrosSQL_;
    std::vector<std::unique_ptr<data::Param>> sueltos_;
    TOpciones OpcionesBusqueda_;
    TDatosAuxiliares Datos_Auxiliares_;
    data::Query query_;
    TvdRxMemoryData DataSetResultado_;
    bool FDataSetCargado = false;
    int Contador_AutoScan = 0;
    bool autoScanEnCurso_ = false;
    bool entrado_ = false;

    QToolButton* boton_ = nullptr;
    QIcon imagen_;
    bool transparente_ = false;
    bool visible_ = true;
    int ancho_ = 16;
    TSide lado_ = sbRight;
};
