#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class TvdBoton;
class TvdDBCheckBox;
class TvdDBDateTimePicker;
class TvdDBEdit;
class TvdDBEditLookup;
class TvdDBRadioGroup;
class TvdGroupBox;
class TvdRadioGroup;

// The data of the shipment a label stands on, most often one made by hand without a delivery
// note: date, agency, warehouse, packages, weight, carriage, the recipient (from a client, one
// of its delivery addresses or a supplier), the courier service and the SEUR product. Every
// control works on the current row of Datos->tAlbaranesVenta_Aux, which showing puts into
// edit; "&Aceptar" posts it (the post prices a shipment without a document) and closes.
class TFormEtiquetasSinAlbaranAsociado : public QDialog {
    Q_OBJECT

public:
    explicit TFormEtiquetasSinAlbaranAsociado(QWidget* parent = nullptr);
    ~TFormEtiquetasSinAlbaranAsociado() override;

    // Shows the dialog modally through the message service until it is accepted or left. True
    // when "&Aceptar" posted the row: the priced row then stands in edit for the caller's post.
    // A scripted "&Aceptar" runs the same step as the button; when that step fails the dialog
    // stays open, that is, the next answer is asked for.
    bool Ejecutar();
    // The answers of the message service: "&Aceptar", "&Cancelar".
    static QStringList Respuestas();
    // When set, gets the dialog once it has been prepared and before it is answered (tests).
    static std::function<void(TFormEtiquetasSinAlbaranAsociado&)>& AlAbrir();
    // When set, gets the "Envío a" memo dialog right before it is shown (tests).
    static std::function<void(QDialog&)>& AlMostrarEnvioA();
    // The memo dialog "Envío a": the label's recipient text, ENVIOA. It opens on what the label
    // would print; a text left as the recipient columns give it keeps ENVIOA empty, so the
    // label goes on following those columns.
    void EditarEnvioA();

    // The service-type statement for an integration key: SEUR, TIPSA and MRW services,
    // Correos Express products. Empty for any other key, which keeps the statement it has.
    static QStringList SentenciaTipoServicio(const QString& Clave);

    QLabel* LabelTitulo = nullptr;
    TvdDBDateTimePicker* vdDBDateTimePickerFecha = nullptr;
    TvdDBEditLookup* vdDBEditLookupCodigoAgencia = nullptr;
    TvdDBEdit* vdDBEditNombreAgencia = nullptr;
    TvdDBEditLookup* vdDBEditLookupCodigoAlmacen = nullptr;
    TvdDBEdit* vdDBEditNombreAlmacen = nullptr;
    TvdDBEdit* vdDBEditBultos = nullptr;
    TvdDBEdit* vdDBEditPeso = nullptr;
    TvdDBRadioGroup* vdDBRadioGroupPortes = nullptr;
    TvdDBEditLookup* vdDBEditLookupTipoServicio = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    TvdDBEditLookup* vdDBEditLookupProductos = nullptr;
    TvdDBEdit* vdDBEditNombreProducto = nullptr;

    TvdRadioGroup* RadioGroupClienteProveedor = nullptr;
    TvdDBEditLookup* vdDBEditLookupCliente = nullptr;
    TvdDBEditLookup* vdDBEditLookupProveedor = nullptr;
    QLabel* LabelNombreClienteProveedor = nullptr;
    QLabel* LabelDireccionEnvio = nullptr;
    TvdDBEditLookup* vdDBEditLookupDireccionEnvio = nullptr;

    TvdGroupBox* GroupBoxDestinatario = nullptr;
    TvdDBEdit* vdDBEditNombre1 = nullptr;
    TvdDBEdit* vdDBEditNombre2 = nullptr;
    TvdDBEdit* vdDBEditDireccion1 = nullptr;
    TvdDBEdit* vdDBEditDireccion2 = nullptr;
    TvdDBEdit* vdDBEditPoblacion = nullptr;
    TvdDBEdit* vdDBEditProvincia = nullptr;
    TvdDBEdit* vdDBEditCodigoPostal = nullptr;
    TvdDBEdit* vdDBEditCodigoPais = nullptr;
    TvdDBEdit* vdDBEditPais = nullptr;
    TvdDBEdit* vdDBEditContacto = nullptr;
    TvdDBEdit* vdDBEditTelefono1 = nullptr;
    TvdDBEdit* vdDBEditTelefono2 = nullptr;
    TvdDBEdit* vdDBEditMovil = nullptr;
    TvdDBEdit* vdDBEditMail = nullptr;
    TvdDBCheckBox* vdDBCheckBoxMail = nullptr;
    TvdDBCheckBox* vdDBCheckBoxSMS = nullptr;
    // Opens the memo dialog "Envío a" over ENVIOA.
    QPushButton* BotonEnvioA = nullptr;

    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
    TvdBoton* T1 = nullptr;
    TvdBoton* T2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void crearControles();
    void configurarLookups();
    void FormShow();
    void AplicarOrigenDestinatario();
    bool Aceptar();
    void ClienteElegido();
    void ProveedorElegido();
    void DireccionEnvioElegida();
    void AgenciaElegida();
    void AlmacenElegido();
    void ProductoSEURElegido();
    void TipoServicioElegido();
    void EntrarTipoServicio();
    void SalirTipoServicio();
    void HabilitarProductoSEUR(const QString& Clave);

    bool preparado_ = false;
    bool aceptado_ = false;
};

// The one entry of the callers: makes the dialog on the current shipment row, runs it
// (Ejecutar) and frees it. True when the row was accepted.
bool EditarEtiquetaSinAlbaranAsociado(QWidget* Padre = nullptr);
