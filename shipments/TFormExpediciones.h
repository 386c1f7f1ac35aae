#pragma once

#include "platform/data/datasource.h"
#include "platform/data/memorydataset.h"
#include "shell/llamadamensajeria.h"
#include "shell/rutinasventanas.h"
#include "shipments/listaexpediciones.h"

#include <QTime>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TvdDBDateTimePicker;
class TvdDBEditLookup;
class PieRejilla;
class TvdDBGrid;
class TvdRadioGroup;

// The dispatch office's shipment window, hosted in the main window's container: the selection
// controls, the shipment list with its tick total, and the buttons that confirm, group and
// ungroup the ticked shipments. The list logic is TListaExpediciones'; this is its face.
class TFormExpediciones : public QWidget, public VentanaAlojable {
    Q_OBJECT

public:
    explicit TFormExpediciones(QWidget* parent = nullptr);
    ~TFormExpediciones() override;

    // Set by the opener before the window shows.
    int IdCliente = 0;
    QString CodigoAgencia;
    bool VieneDesdeMenu = false;

    // Window state
    int idAgencia = 0;
    int idAlmacen = 0;
    int IdIntegracionAgencias = 0;
    int ImpresionEtiquetasSEUR_WS = 0;
    QString EnvioAgencia;

    TListaExpediciones& Lista() { return lista_; }
    void ActivarSeleccion() { lista_.ActivarSeleccion(); }
    void AplicarSeleccion();
    // "Confirmar expedición"
    void ConfirmarExpedicion();
    // The documents of the current shipment under the list (the expand button of its id), or
    // none.
    void MostrarDocumentos(bool Mostrar);
    // "Agrupar Exp." and "Desagrupar Exp."
    void AbrirAgrupacion();
    void AbrirDesagrupacion();
    // The grid's indicator button: the order-column chooser, then the list sorted on the
    // chosen columns.
    void OrdenarPorColumnas();

    // The "Listado" menu (pmListados): the hand-off to the host's listing program, the shipment
    // list, and the SEUR manifest (fetched from SEUR's service for a web-service agency).
    void ListadosDeExpediciones();
    void ImprimirListadoNormal();
    void ImprimirManifiestoSEUR();
    void ImprimirManifiestoSEURWebService();

    // The courier buttons. MRW and Correos Express send every ticked shipment in id order
    // through the courier caller rule, each enabled once its courier has a window; SEUR's is
    // enabled for an agency with SEUR's web services, whose send fetches the day's manifest.
    // The modify buttons, enabled whenever shown, open their courier's modify dialog on the
    // current row of the list.
    void BitBtnSEURClick();
    void BitBtnModificarSeurClick();
    void BitBtnCorreoExpressClick();
    void BitBtnModificarCorreosExpressClick();
    void BitBtnMrwClick();
    void BitBtnModificarMrwClick();

    TvdRadioGroup* RadioGroupModos = nullptr;
    TvdRadioGroup* vdRGTipoAlbaran = nullptr;
    TvdRadioGroup* vdRadioGroupAlbaranesORma = nullptr;
    TvdRadioGroup* vdRadioGroupPeso = nullptr;
    QGroupBox* GroupBoxFechas = nullptr;
    QGroupBox* GroupBoxFechasAlbaran = nullptr;
    TvdDBDateTimePicker* DateTimePickerFechaDesde = nullptr;
    TvdDBDateTimePicker* DateTimePickerFechaHasta = nullptr;
    TvdDBDateTimePicker* DateTimePickerFechaAlbaranDesde = nullptr;
    TvdDBDateTimePicker* DateTimePickerFechaAlbaranHasta = nullptr;
    QCheckBox* CheckBoxFecha = nullptr;
    QCheckBox* CheckBoxFechaAlbaran = nullptr;
    QRadioButton* RadioButtonTodas = nullptr;
    QRadioButton* RadioButtonAgencia = nullptr;
    QRadioButton* RadioButtonTodasAlmacenes = nullptr;
    QRadioButton* RadioButtonAlmacen = nullptr;
    QRadioButton* RadioButtonTodosCLientes = nullptr;
    QRadioButton* RadioButtonClientes = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAlmacen = nullptr;
    TvdDBEditLookup* vdDBEditLookupCliente = nullptr;
    QLabel* LabelNombreAgencia = nullptr;
    QLabel* LabelNombreAlmacenes = nullptr;
    QLabel* LabelNombreClientes = nullptr;
    QPushButton* SpeedButtonSeleccion = nullptr;
    QTabWidget* Paginas = nullptr;
    TvdDBGrid* vdDBGridExpediciones = nullptr;
    TvdDBGrid* vdDBGridMasInfo = nullptr;
    PieRejilla* PieExpediciones = nullptr;
    QLabel* LabelTotalBultos = nullptr;
    QPushButton* vdBotonSeleccionarTodos = nullptr;
    QPushButton* vdBotonEliminarSeleccion = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnAgruparExpediciones = nullptr;
    QPushButton* BitBtnDesagruparExpediciones = nullptr;
    QPushButton* BitBtnSEUR = nullptr;
    QPushButton* BitBtnModificarSeur = nullptr;
    QPushButton* BitBtnCorreoExpress = nullptr;
    QPushButton* BitBtnModificarCorreosExpress = nullptr;
    QPushButton* BitBtnMrw = nullptr;
    QPushButton* BitBtnModificarMrw = nullptr;
    QPushButton* SpeedButtonCerrar = nullptr;
    QPushButton* SpeedButtonListado = nullptr;
    TvdBoton* vdBotonAyudaFicha = nullptr;
    QToolButton* vdDBGridExpedicionesOrden = nullptr;
    QMenu* pmListados = nullptr;
    QTimer TimerSeleccion;
    QTimer Timer1;
    QTimer Timer2;

    // "Hoja Excel": the ticked rows of the list, copied into RxExpediciones_Excel (45 columns
    // offered, five more hidden), to the Excel export with the sets "Excel_ExpedicionesTransporte".
    void HojaExcel();
    data::MemoryDataSet RxExpediciones_Excel;
    data::DataSource dsRxExpediciones_Excel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enviarFicheroSEUR();
    // The tick total as the sum of the ticked rows' packages.
    void recontarMarcadas();
    void crearSeleccion(QWidget* pagina);
    void crearDetalle(QWidget* pagina);
    void configurarLookups();
    void conectarHojaExcel();
    void FormShow();
    void alCambiarSeleccion();
    void parpadeo();
    void modoPulsado();
    void aplicarReglaBotones();
    void agenciaConfirmada();
    int BuscarConfiguracionSEUR(int IdAgencia);
    void refrescarPie();
    void colocarPie();
    void marcarTodas();
    void marcarMarcadas();
    bool listaVacia();
    void enviarMarcadas(Mensajeria mensajeria);
    void modificar(Mensajeria mensajeria);
    void cerrar();
    CriteriosSeleccion criterios() const;
    bool hayFilas() const;
    // "Desagrupar Exp. N" and the modify buttons name the current shipment, none over no list.
    void rotularBotones();
    // Over an empty list no courier button shows and the documents panel closes.
    void seguirLista();
    // The tick column is "Confirmado" in the confirmed mode, "Seleccionar" otherwise.
    void tituloTick();
    // The focus stays in the page shown (with `Lista`, in the list when it is shown).
    void enfocarPagina(bool Lista);

    TListaExpediciones lista_;
    bool rojo_ = false;
    // The time of day the date pickers were set to now: a picker keeps it with its date.
    QTime horaFechas_;
    // The context of the connections to the grids, their models and headers. Declared last, so
    // it goes first: a grid being destroyed reaches no handler of a half-destroyed window.
    QObject vivo_;
};

// Puts the window into the hosted-window factories (the mode "Expediciones" and the menu open
// it through AbrirExpediciones).
void RegistrarVentanaExpediciones();
