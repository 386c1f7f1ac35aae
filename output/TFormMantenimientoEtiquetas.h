#pragma once

#include "components/TvdIBQuery.h"
#include "platform/data/datasource.h"
#include "shell/llamadamensajeria.h"
#include "shell/mantenimiento/TFormMantenimiento.h"
#include "shell/vistaexpediciones.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class TvdDBCheckBox;
class TvdDBDateTimePicker;
class TvdDBEdit;
class TvdDBEditLookup;
class TvdDBImage;
class TvdDBRadioGroup;
class TvdGroupBox;

namespace data {
class DataSet;
}

// "Impresión de Etiquetas": the company's shipments on the list tab, one shipment on the record
// tab (Datos->tAlbaranesVenta_Aux on the key current in Datos->RxAV_AUX), its label data,
// labels without a document, and its label: a type-21102 template, or the courier the agency is
// integrated with through the courier caller rule. Hosted in the main container; while it
// exists it is Datos->VentanaEtiquetas, the owner of the tracking barcode.
class TFormMantenimientoEtiquetas : public TFormMantenimiento, public VentanaEtiquetaTracking {
    Q_OBJECT

public:
    explicit TFormMantenimientoEtiquetas(QWidget* parent = nullptr);
    ~TFormMantenimientoEtiquetas() override;

    // --- VentanaEtiquetaTracking
    int AgenciaAnterior() const override { return agenciaAnterior_; }
    // The tracking number's Code 128 picture into ImageEAN and IMAGENTRACKLING (the row must
    // be in edit); an empty or unencodable number leaves both empty.
    void RedibujarCodigoBarras() override;

    // --- the maintenance window's hooks
    bool AccionNavegador(TNavegadorMantenimiento::Boton Boton) override;
    void FormDeactivate() override;

    // The record reload: nothing while Datos->CargandoRxEtiquetas; the row reopened for the
    // current key unless it is edited; the texts, the recipient block and the service name.
    void Actualizar();
    // The recipient block from the row (LineasDestinatario, shell/destinatarioetiqueta.h).
    void CargarListBox();
    QString EnvioA() const;
    void DeshabilitarControles();
    void HabilitarControles();

    // Navigator and menu actions.
    void NuevaEtiqueta();
    void ModificarEtiqueta();
    // Posts and locks (a refused post stays in edit), reloads, and always ends with ui::Abort.
    void ConfirmarEtiqueta();
    void CancelarEtiqueta();
    void ModificarDatosDireccionEnvio();

    // Finds: by series and number, and by shipment through the hidden lookup.
    void BuscarPorDocumento();
    void BuscarExpedicion();
    // A row confirmed in the hidden lookup: its NUMERO shown on the record tab.
    void ExpedicionElegida();

    // "IMPRIMIR ETIQUETA", "ELIMINAR ENVIO TIPSA", "Ver Agrupación", "REAGRUPAR CARGAS CLIENTE".
    void ImprimirEtiqueta();
    void ImprimirEtiquetaPlantilla();
    void EliminarEnvioTIPSA();
    void VerAgrupacion();
    void ReagruparCargasCliente();

    // The Code 39 picture of a series and number as BMP bytes; empty when Code 39 cannot
    // carry it as it stands, and then `Motivo` (optional) says why.
    static QByteArray ImagenCode39(const QString& Texto, QString* Motivo = nullptr);
    static QByteArray ImagenCode128(const QString& Texto);

    // The notice of a courier whose window is not there yet.
    static QString AvisoSinIntegracion(const QString& Palabra);

    QString SerieNumero;

    // --- record tab
    TvdDBEdit* vdDBEditExpedicion = nullptr;
    QToolButton* BotonBuscarExpedicion = nullptr;
    QPushButton* BitBtnVerAgrupacion = nullptr;
    TvdDBCheckBox* vdDBCheckBoxReagrupado = nullptr;
    QLabel* LabelSerie = nullptr;
    QLabel* LabelNumero = nullptr;
    QLabel* LabelSerieValor = nullptr;
    QLabel* LabelNumeroValor = nullptr;
    QLabel* LabelFechaValor = nullptr;
    QLabel* LabelReferenciaValor = nullptr;
    QToolButton* BotonBuscarDocumento = nullptr;
    QLabel* LabelClienteProveedor = nullptr;
    QLabel* LabelCodigoParte = nullptr;
    QLabel* LabelNombreParte = nullptr;
    QLabel* LabelLocalidadParte = nullptr;
    QListWidget* ListBoxDestinatario = nullptr;
    QPushButton* BitBtnModificarDireccion = nullptr;
    TvdDBEdit* vdDBEditNotasTransporte = nullptr;
    TvdDBEdit* vdDBEditNotas = nullptr;
    QPushButton* BitBtnReagrupar = nullptr;
    QPushButton* BitBtnImprimirEtiqueta = nullptr;
    QTabWidget* PageControlFicha = nullptr;
    // "Datos Generales"
    TvdDBDateTimePicker* vdDBDateTimePickerFecha = nullptr;
    TvdDBEdit* vdDBEditTracking = nullptr;
    TvdDBEdit* vdDBEditBultos = nullptr;
    TvdDBEdit* vdDBEditPeso = nullptr;
    TvdDBEdit* vdDBEditPrevisto = nullptr;
    TvdDBEditLookup* vdDBEditLookupAgencia = nullptr;
    TvdDBEdit* vdDBEditNombreAgencia = nullptr;
    TvdDBImage* vdDBImageAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupAlmacen = nullptr;
    TvdDBEdit* vdDBEditNombreAlmacen = nullptr;
    TvdDBEdit* vdDBEditZona = nullptr;
    TvdDBEdit* vdDBEditCodigoPostal = nullptr;
    TvdDBEdit* vdDBEditLocalidad = nullptr;
    TvdDBEditLookup* vdDBEditLookupServicio = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    QLabel* LabelServicioAux = nullptr;
    TvdDBEdit* vdDBEditServicioAux = nullptr;
    TvdDBEdit* vdDBEditReembolso = nullptr;
    TvdDBEditLookup* vdDBEditLookupProductoSEUR = nullptr;
    TvdDBEdit* vdDBEditNombreProductoSEUR = nullptr;
    TvdDBCheckBox* vdDBCheckBoxEnviado = nullptr;
    TvdDBCheckBox* vdDBCheckBoxPalets = nullptr;
    TvdDBEdit* vdDBEditNumeroPalets = nullptr;
    TvdDBRadioGroup* vdDBRadioGroupPortes = nullptr;
    TvdDBCheckBox* vdDBCheckBoxEsRMA = nullptr;
    TvdDBCheckBox* vdDBCheckBoxSabados = nullptr;
    TvdDBImage* vdDBImageIMAGENTRACKLING = nullptr;
    QLabel* ImageEAN = nullptr;
    // "Datos Integración"
    TvdDBEdit* vdDBEditIntegracion = nullptr;
    QPushButton* BitBtnEliminarEnvioTIPSA = nullptr;
    // "Datos Facturación"
    TvdDBCheckBox* vdDBCheckBoxFacturado = nullptr;
    // the shipment finder
    TvdDBEditLookup* vdDBEditLookupBuscarExpedicion = nullptr;

    TvdIBQuery qBuscarAlbaran;
    TvdIBQuery qBuscarRMA;
    TvdIBQuery qNombreServicioContratado;

protected:
    void showEvent(QShowEvent* Evento) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void crearFicha();
    void configurarLookups();
    void FormShow();
    void FiltrarControlesPorDocumento();
    void MostrarServicio();
    void AgenciaElegida();
    void AlmacenElegido();
    void ServicioElegido();
    void ProductoSEURElegido();
    void EntrarServicio();
    // Runs a courier call: pending changes confirmed first (nothing when that fails), the record
    // reloaded afterwards, also when the call throws.
    void LlamarConRecarga(const std::function<void()>& Llamada);
    void DespacharMensajeria(Mensajeria mensajeria);
    bool EditandoFila() const;
    void ActualizarBotones();

    int agenciaAnterior_ = 0;
    bool mostrado_ = false;
    QByteArray imagenSerieNumero_;
    // the handlers of the shipment row's signals die first
    QObject* contexto_ = nullptr;
};

// Puts the window in the window factories (start-up).
void RegistrarMantenimientoEtiquetas();
