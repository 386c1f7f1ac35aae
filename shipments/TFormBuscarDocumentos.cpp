/*
 * Asks for a series and a number and looks the document up in one of two datasets, delivery notes
 * or customer RMAs. BuscarDocumento drives it: Inicializar hands over the datasets and field
 * names, then the modal dialog runs. There is no search button; leaving the number edit starts the
 * search, and the dialog then closes whether or not a document was found. Encontrado and the found
 * id carry the outcome back. The datasets are held as plain pointers and must outlive the dialog.
 */
#include "shipments/TFormBuscarDocumentos.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/teclado.h"
#include "components/controles/teclasventana.h"
#include "components/controles/tvdradiogroup.h"
#include "platform/data/dataset.h"
#include "platform/data/error.h"
#include "platform/data/field.h"
#include "platform/ui/guard.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/dialogos/marcodialogo.h"
#include "shell/mensajes.h"
#include "shell/rutinas.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShowEvent>

TFormBuscarDocumentos::TFormBuscarDocumentos(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormBuscarDocumentos"));
    setWindowTitle(QStringLiteral("Buscar Documentos"));
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(380, 150));
    // The button panel is hidden because Enter or leaving the number edit does the accepting and
    // Esc the cancelling.
    if (QWidget* pie = findChild<QWidget*>(QStringLiteral("PanelBotones"))) pie->hide();

    auto* rejilla = new QGridLayout(marco.panel);
    rejilla->setContentsMargins(12, 10, 12, 10);
    LabelSerie = new QLabel(QStringLiteral("Serie"), marco.panel);
    LabelSerie->setObjectName(QStringLiteral("LabelSerie"));
    vdDBEditLookupSerie = new TvdDBEditLookup(marco.panel);
    vdDBEditLookupSerie->setObjectName(QStringLiteral("vdDBEditLookupSerie"));
    vdDBEditLookupSerie->setSQL({QStringLiteral("select CODIGO,"), QStringLiteral("  NOMBRE"),
                                 QStringLiteral("from SERIESDOCUMENTOS")});
    vdDBEditLookupSerie->FormatoCampos = {QStringLiteral("CODIGO@5@Código"),
                                          QStringLiteral("NOMBRE@35@Nombre")};
    vdDBEditLookupSerie->setOpcionesBusqueda(TOpcion::Filtrar_por_Empresa);
    // Without a main form the lookup gets neither a database nor a company from here.
    if (FormPrincipalTransportes) {
        vdDBEditLookupSerie->setDataBase(&FormPrincipalTransportes->BaseDatosKESTREL);
        vdDBEditLookupSerie->ValorGrupoEmpresas = FormPrincipalTransportes->IdEmpresa;
    }
    LabelSerie->setBuddy(vdDBEditLookupSerie);
    LabelNumero = new QLabel(QStringLiteral("Número"), marco.panel);
    LabelNumero->setObjectName(QStringLiteral("LabelNumero"));
    EditNumero = new QLineEdit(marco.panel);
    EditNumero->setObjectName(QStringLiteral("EditNumero"));
    LabelNumero->setBuddy(EditNumero);
    rejilla->addWidget(LabelSerie, 0, 0);
    rejilla->addWidget(LabelNumero, 0, 1);
    rejilla->addWidget(vdDBEditLookupSerie, 1, 0);
    rejilla->addWidget(EditNumero, 1, 1);

    RGBuscarDocumento = new TvdRadioGroup(QStringLiteral(" Buscar en .... "), marco.panel);
    RGBuscarDocumento->setObjectName(QStringLiteral("RGBuscarDocumento"));
    RGBuscarDocumento->setToolTip(
        QStringLiteral("Si quiere Buscar un Albaran de Venta o RMA de clientes"));
    RGBuscarDocumento->setColumns(2);
    RGBuscarDocumento->setItems({QStringLiteral(" Albaranes "), QStringLiteral(" RMA Clientes ")});
    RGBuscarDocumento->setItemIndex(0);
    // Assigned after the index is set, so selecting the first item during construction cannot run
    // the handler.
    RGBuscarDocumento->onClick = [this](QWidget&) { RGBuscarDocumentoClick(); };
    rejilla->addWidget(RGBuscarDocumento, 2, 0, 1, 2);
    rejilla->setRowStretch(3, 1);
    setTabOrder(vdDBEditLookupSerie, EditNumero);

    // The filter sees the number edit lose the focus, which is what triggers the search.
    EditNumero->installEventFilter(this);
    controles::VerTeclasAntes(*this, [this](int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); });
}

void TFormBuscarDocumentos::Inicializar(data::DataSet* DSet1, data::DataSet* DSet2,
                                        const QString& CampoSerie, const QString& CampoNumero,
                                        const QString& CampoId, const QString& CampoIdRMA,
                                        const QString& CodigoSerieAnterior,
                                        AbrirDocumentos Abrir) {
    albaranes_ = DSet1;
    abrir_ = std::move(Abrir);
    rmas_ = DSet2;
    campoSerie_ = CampoSerie;
    campoNumero_ = CampoNumero;
    campoId_ = CampoId;
    campoIdRMA_ = CampoIdRMA;
    serieAnterior_ = CodigoSerieAnterior;
    // Starts on the delivery notes, in step with item 0 chosen in the constructor. Buscar uses
    // actual_ and not the radio group, so the two must agree.
    actual_ = albaranes_;
    campoIdActual_ = campoId_;
}

void TFormBuscarDocumentos::FormShow() {
    vdDBEditLookupSerie->setText(serieAnterior_);
}

void TFormBuscarDocumentos::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    // Only a show requested by the program sets the series. A spontaneous one, such as restoring a
    // minimised window, would otherwise overwrite what the user had chosen.
    if (!Evento->spontaneous()) ui::guard([this] { FormShow(); });
}

// Dataset, id field and document kind change together, so an id is never read with the other
// kind's field name. Item 1 selects the RMAs and sets DocumentoEsAlbaran to 0; any other index
// means delivery notes and 1.
void TFormBuscarDocumentos::AplicarEleccion() {
    const bool rma = RGBuscarDocumento->itemIndex() == 1;
    actual_ = rma ? rmas_ : albaranes_;
    campoIdActual_ = rma ? campoIdRMA_ : campoId_;
    DocumentoEsAlbaran = rma ? 0 : 1;
}

void TFormBuscarDocumentos::RGBuscarDocumentoClick() {
    AplicarEleccion();
}

void TFormBuscarDocumentos::FormKeyDown(int& Key) {
    if (Key == Qt::Key_Escape) {
        Key = 0;
        reject();
    } else if (controles::esEnter(Key) && EditNumero->hasFocus()) {
        Key = 0;
        // Enter does not search by itself: moving the focus away makes the number edit send the
        // FocusOut that eventFilter turns into EditNumeroExit.
        vdDBEditLookupSerie->setFocus(Qt::TabFocusReason);
    }
}

bool TFormBuscarDocumentos::Buscar(const QString& Serie, const QString& Numero) {
    if (!actual_) return false;
    // The optional callback can prepare the dataset for this series and number, and its false ends
    // the search as not found. Without a callback the dataset must already be open.
    if (abrir_ && !abrir_(*actual_, Serie, Numero)) return false;
    if (!actual_->active()) return false;
    // a number the field cannot hold is a number no document has
    QVariant numero;
    try {
        // The typed text is converted to the number field's own type before comparing. For an
        // integer field, a text like 12A would be expected to fail here and end as not found.
        numero = actual_->fieldByName(campoNumero_).convert(Numero);
    } catch (const data::Error&) {
        return false;
    }
    // the number first: it tells most rows apart without a text comparison
    return actual_->locate(campoNumero_ + u';' + campoSerie_, QVariantList{numero, Serie});
}

void TFormBuscarDocumentos::EditNumeroExit() {
    // Cleared first, so an empty series or number, or a failed search, closes the dialog as
    // accepted but not found.
    Encontrado = false;
    const QString serie = vdDBEditLookupSerie->text();
    const QString numero = EditNumero->text();
    if (!serie.isEmpty() && !numero.isEmpty() && Buscar(serie, numero)) {
        Encontrado = true;
        // Read while actual_ still stands on the row that Buscar located.
        IdDocumentoEncontrado = actual_->fieldByName(campoIdActual_).asInteger();
        // Sets DocumentoEsAlbaran even if the user never touched the radio group.
        AplicarEleccion();
    }
    accept();
}

bool TFormBuscarDocumentos::eventFilter(QObject* Objeto, QEvent* Evento) {
    // Focus losses while closing or hidden are ignored, and salidaDeControl decides which of the
    // others count as leaving the edit. The event still goes on to the edit afterwards.
    if (Objeto == EditNumero && Evento->type() == QEvent::FocusOut && !cerrando_ && isVisible() &&
        controles::salidaDeControl(*static_cast<QFocusEvent*>(Evento)))
        ui::guard([this] { EditNumeroExit(); });
    return QDialog::eventFilter(Objeto, Evento);
}

void TFormBuscarDocumentos::done(int Resultado) {
    // the number edit loses the focus as the window goes: that is no search
    const QScopedValueRollback<bool> dentro(cerrando_, true);
    QDialog::done(Resultado);
}

int BuscarDocumento(data::DataSet* DSet1, data::DataSet* DSet2, const QString& CampoSerie,
                    const QString& CampoNumero, const QString& CampoId, const QString& CampoIdRMA,
                    const QString& CodigoSerieAnterior,
                    TFormBuscarDocumentos::AbrirDocumentos Abrir) {
    TFormBuscarDocumentos Buscador(QApplication::activeWindow());
    Buscador.Inicializar(DSet1, DSet2, CampoSerie, CampoNumero, CampoId, CampoIdRMA,
                         CodigoSerieAnterior, std::move(Abrir));
    // Esc or closing the window gives 0 without a notice; an accepted search that found nothing
    // gives 0 after one.
    if (Buscador.exec() != QDialog::Accepted) return 0;
    if (Buscador.Encontrado) return IdDocumentoEncontrado;
    Aviso(QStringLiteral("No se ha encontrado el documento"));
    return 0;
}
