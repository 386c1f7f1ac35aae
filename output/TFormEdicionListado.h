#pragma once

#include "platform/report/layout.h"
#include "platform/report/model.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace data {
class DataSet;
}
namespace report {
class PageView;
class QueryRunner;
}  // namespace report

class TLienzoListado;

// "Edición Listado": page setup and printer, bands (a sub-detail with the query it prints) and
// their elements laid out on a millimetre canvas, a property panel, the sorted field list of
// the offered datasets and of the template's queries, the queries and calculated fields
// ("Consultas"), undo and a live preview of the first page.
class TFormEdicionListado : public QDialog {
    Q_OBJECT

public:
    // `Consultas` checks the template's queries (none: a template with queries is refused).
    TFormEdicionListado(report::Report Listado, const report::Registry& Conjuntos,
                        data::DataSet* Principal, QWidget* parent = nullptr,
                        report::QueryRunner* Consultas = nullptr);
    ~TFormEdicionListado() override;

    const report::Report& Listado() const { return listado_; }

    // The band being edited (created when missing) and its selected element (-1: none).
    report::BandKind BandaActual() const { return banda_; }
    void EditarBanda(report::BandKind Banda);
    int Seleccion() const { return seleccion_; }
    void Seleccionar(int Elemento);
    const report::Element* ElementoSeleccionado() const;

    // Adds an element of that kind to the current band, at the first place where it lies over
    // no other, and selects it.
    void Insertar(report::ElementKind Tipo);
    // Adds a field (or barcode) element reading `Origen` ("dataset.FIELD") and selects it, its
    // properties shown for editing.
    void InsertarCampo(const QString& Origen,
                       report::ElementKind Tipo = report::ElementKind::Field);
    // "Campo" and "Código de barras": InsertarCampo with the field selected in the list; with
    // none, the user is told and nothing is added. A calculated field of the template (listed
    // by its name) goes in as a field element showing it.
    void InsertarCampoElegido(report::ElementKind Tipo);
    void BorrarSeleccion();
    // Moves or resizes the selected element by millimetres.
    void MoverSeleccion(double dx, double dy);
    void RedimensionarSeleccion(double dw, double dh);
    bool Deshacer();
    int CambiosDeshacer() const { return int(deshacer_.size()); }

    // The preview of the first page.
    const report::Document& PaginasVista() const { return vista_; }
    QListWidget* ListaCampos() const { return listaCampos_; }
    // The warning about elements of a label passing its edge (hidden when none does).
    QLabel* AvisoEtiqueta() const { return avisoEtiqueta_; }

    // Changes the template as a whole, with undo (the page setup panel and the tests).
    void Cambiar(const std::function<void(report::Report&)>& Cambio);

    // The first fault that keeps the template from being accepted: a query the database does
    // not take as one SELECT, an expression that does not parse (with its position). Empty:
    // none.
    QString Comprobar() const;
    // "Consultas": the queries and calculated fields dialog, run through the message service.
    void EditarConsultas();
    // Called with the queries dialog right before it is shown.
    std::function<void(QDialog&)> AlMostrarDialogo;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TLienzoListado;
    report::Band& Banda();
    report::Element* Elemento();
    void Guardar();  // pushes an undo step
    // The width of the current band: the label's for a detail band of labels.
    double AnchoBanda() const;
    // Places a new element where it lies over no other.
    void Ubicar(report::Element& e);
    void Actualizar();
    void MostrarPropiedades();
    void LeerPropiedades();
    void MostrarPagina();
    void LeerPagina();
    void LlenarCampos();
    // Shows or hides the warning about the label's elements that pass its edge.
    void AvisarFueraDeEtiqueta();
    // An entry of the field list: a dataset's field, or a calculated field shown by a field.
    void InsertarEntrada(const QListWidgetItem& Entrada, report::ElementKind Tipo);

    report::Report listado_;
    const report::Registry& conjuntos_;
    data::DataSet* principal_;
    report::QueryRunner* consultas_ = nullptr;
    report::BandKind banda_ = report::BandKind::Detail;
    int seleccion_ = -1;
    std::vector<report::Report> deshacer_;
    report::Document vista_;
    bool mostrando_ = false;

    TLienzoListado* lienzo_ = nullptr;
    report::PageView* vistaPrevia_ = nullptr;
    QListWidget* listaCampos_ = nullptr;
    QComboBox* bandas_ = nullptr;
    QDoubleSpinBox* altoBanda_ = nullptr;
    QLineEdit* campoGrupo_ = nullptr;
    QComboBox* consultaBanda_ = nullptr;
    // page setup
    QComboBox* papel_ = nullptr;
    QComboBox* orientacion_ = nullptr;
    QComboBox* impresora_ = nullptr;
    std::vector<QDoubleSpinBox*> medidasPagina_;
    QSpinBox* alTraves_ = nullptr;
    QSpinBox* haciaAbajo_ = nullptr;
    // properties
    std::vector<QDoubleSpinBox*> posicion_;
    QLineEdit* texto_ = nullptr;
    QLineEdit* origen_ = nullptr;
    QLineEdit* fuente_ = nullptr;
    QDoubleSpinBox* tamano_ = nullptr;
    QCheckBox* negrita_ = nullptr;
    QCheckBox* cursiva_ = nullptr;
    QComboBox* alineacion_ = nullptr;
    QCheckBox* ajuste_ = nullptr;
    QLineEdit* mascara_ = nullptr;
    QLineEdit* expresion_ = nullptr;
    QComboBox* simbologia_ = nullptr;
    QComboBox* encaje_ = nullptr;
    QDoubleSpinBox* grosor_ = nullptr;
    QCheckBox* marco_ = nullptr;
    // a label's element that passes the label's edge, and so prints over the next label
    QLabel* avisoEtiqueta_ = nullptr;
};
