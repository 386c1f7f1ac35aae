#pragma once

#include "shell/rutinasventanas.h"
#include "shipments/facturacion.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class PieRejilla;
class TvdDBDateTimePicker;
class TvdDBEdit;
class TvdDBEditLookup;
class TvdDBGrid;
class TvdRadioGroup;

// The carrier's invoice data ("Factura de la Agencia de Transporte") over the new invoice row
// of tFacturacionOtros. "Aceptar" runs the list's confirmation and stays open while it refuses;
// "Cancelar" writes nothing.
class TFormDatosFactura : public QDialog {
    Q_OBJECT

public:
    TFormDatosFactura(TListaFacturacion& Lista, QWidget* parent = nullptr);
    ~TFormDatosFactura() override;

    // Shows the dialog through the message service until it closes.
    void Ejecutar();

    QLabel* LabelNombreAgencia = nullptr;
    TvdDBEdit* EditSerie = nullptr;
    TvdDBEdit* EditNumero = nullptr;
    TvdDBDateTimePicker* DateTimePickerFecha = nullptr;
    TvdDBEdit* EditReferencia = nullptr;
    QLabel* LabelEnvios = nullptr;
    QLabel* LabelTotalPrevisto = nullptr;
    TvdDBEdit* EditTotal = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;

private:
    TListaFacturacion& lista_;
};

// The carrier invoicing window, hosted in the main window's container: the selection, the
// shipment list with its footer sums, the invoice confirmation and the listing. The list logic
// is TListaFacturacion's; this is its face.
class TFormFacturacion : public QWidget, public VentanaAlojable {
    Q_OBJECT

public:
    explicit TFormFacturacion(QWidget* parent = nullptr);
    ~TFormFacturacion() override;

    TListaFacturacion& Lista() { return lista_; }
    int idAgencia = 0;

    // A selection control changed: "Selección" blinks as "Aplicar", the confirmation waits.
    void ActivarSeleccionFacturacion();
    void AplicarSeleccion();
    // "&Confirmar factura": the checks, the dialog, and its end whatever it did.
    void ConfirmarFactura();
    // "Listado"
    void Listado();
    // The grid's corner button: the order chooser, then both tables sorted by the origins.
    void OrdenarPorColumnas();

    TvdRadioGroup* RadioGroupModos = nullptr;
    QGroupBox* GroupBoxFechas = nullptr;
    TvdDBDateTimePicker* DateTimePickerDesde = nullptr;
    TvdDBDateTimePicker* DateTimePickerHasta = nullptr;
    QCheckBox* CheckBoxTodas = nullptr;
    QRadioButton* RadioButtonTodas = nullptr;
    QRadioButton* RadioButtonAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    QLabel* LabelNombreAgencia = nullptr;
    QPushButton* SpeedButtonSeleccion = nullptr;
    QPushButton* SpeedButtonListado = nullptr;
    QPushButton* SpeedButtonSalir = nullptr;
    TvdBoton* vdBotonAyudaFicha = nullptr;
    TvdDBGrid* vdDBGridFacturacion = nullptr;
    QToolButton* vdDBGridFacturacionOrden = nullptr;
    PieRejilla* PieFacturacion = nullptr;
    QPushButton* vdBotonSeleccionarTodos = nullptr;
    QPushButton* vdBotonEliminarSeleccion = nullptr;
    QPushButton* vdBotonCalcularTotal = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QTimer TimerSeleccion;

    // Tests reach the invoice dialog through this before it is answered.
    static std::function<void(TFormDatosFactura&)>& AlAbrirDatosFactura();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void crearSeleccion(QWidget* pagina);
    void crearLista(QWidget* pagina);
    void parpadeo();
    void escribirPie();
    void salir();
    CriteriosFacturacion criterios() const;

    TListaFacturacion lista_;
    bool rojo_ = false;
    // The context of the connections to the grid and its model; declared last, so it goes first.
    QObject vivo_;
};

// Puts the window into the hosted-window factories (ActionFacturacion opens it through
// AbrirFacturacion).
void RegistrarVentanaFacturacion();
