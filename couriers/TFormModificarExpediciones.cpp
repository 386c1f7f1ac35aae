/*
 * Lets the user correct one shipment of the in-memory list and writes the result to its
 * ALBARANESVENTA_AUX row. A ColumnasModificacion per courier decides which controls the dialog
 * builds and which UPDATE it runs. ModificarExpedicionActual is the way in: it unlocks the list,
 * puts the current row into edit, runs the dialog, then cancels what is pending and locks the list
 * again. The controls are bound to that shared row, so typing changes the row and not the
 * database. On confirmation the row is posted first, and then each :name in the statement is
 * filled from the row's field of the same name.
 */
#include "couriers/TFormModificarExpediciones.h"

#include "components/TvdIBQuery.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controlesficha.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "couriers/lookupagencia.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "platform/data/dataset.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TwwRichEditForm.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Opening lines of every courier's statement, so Correos Express and MRW write the SEUR columns
// back too. Each column line ends in a comma because the builders below always add more columns.
const QStringList kLineasSEUR = {
    QStringLiteral("UPDATE ALBARANESVENTA_AUX SET"),
    QStringLiteral("ENTREGAR_SABADOS_SEUR = :ENTREGAR_SABADOS_SEUR,"),
    QStringLiteral("SERVICIO_CONTRATADO_SEUR = :SERVICIO_CONTRATADO_SEUR,"),
    QStringLiteral("CLAVE_SEGURO_SEUR = :CLAVE_SEGURO_SEUR,"),
    QStringLiteral("VALOR_SEGURO_SEUR = :VALOR_SEGURO_SEUR,"),
};
// Restricts the UPDATE to one shipment. The key is a parameter like the others, so it is filled
// from the row in the same loop.
const QString kDonde = QStringLiteral("WHERE (IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX)");

// How each parameter is bound from the posted memory row (by the same name).
enum class Tipo { Entero, Texto, Numero, Fecha };
// Compares in upper case because the statements mix spellings, such as :Bultos and :PESO. A name
// not listed here is bound as text, so a new whole-number, decimal or date column has to be added
// to one of these tests.
Tipo TipoParametro(const QString& Nombre) {
    const QString N = Nombre.toUpper();
    if (N == QLatin1String("ENTREGAR_SABADOS_SEUR") || N == QLatin1String("BULTOS") ||
        N == QLatin1String("DESTINATARIO_FRECUENCIA") || N == QLatin1String("ENTREGAR_SABADOS") ||
        N == QLatin1String("IDALBARANESVENTA_AUX"))
        return Tipo::Entero;
    if (N == QLatin1String("VALOR_SEGURO_SEUR") || N == QLatin1String("REEMBOLSO_IMPORTE") ||
        N == QLatin1String("PESO"))
        return Tipo::Numero;
    if (N == QLatin1String("FECHAENVIO")) return Tipo::Fecha;
    return Tipo::Texto;
}

// A null field gives an empty QVariant before its type is looked at, so an empty weight is not
// turned into 0.
QVariant ValorDe(const data::Field& Campo, Tipo T) {
    if (Campo.isNull()) return {};
    switch (T) {
        case Tipo::Entero:
            return Campo.asInteger();
        case Tipo::Numero:
            return Campo.asFloat();
        case Tipo::Fecha:
            return Campo.asDateTime();
        case Tipo::Texto:
            return Campo.asString();
    }
    return {};
}

// The list belongs to Datos and is shared with the rest of the program; what is done through this
// reference shows there too.
data::DataSet& Lista() {
    return Datos->RxExpediciones;
}

// The date line closes the SET list and therefore has no comma; the WHERE line must come straight
// after it.
ColumnasModificacion Seur() {
    ColumnasModificacion C;
    C.mensajeria = Mensajeria::SEUR;
    C.Titulo = QStringLiteral("Modificación datos Expediciones para SEUR");
    C.Clave = QStringLiteral("01");
    C.Tipo = QStringLiteral("S");
    C.CampoServicio = QStringLiteral("Servicio_Contratado_SEUR");
    C.TextoServicio = QStringLiteral("Servicio contratado");
    C.NombreServicioInicial = QStringLiteral("Servicio SEUR contratado");
    C.CampoNotas = QStringLiteral("Notas");
    C.TextoCatalogo = QStringLiteral("Editar Productos y Servicios");
    C.Fecha = C.SabadoSEUR = C.ClaveReembolso = C.ValorReembolso = C.ClaveSeguro = C.ValorSeguro =
        true;
    C.Sentencia = kLineasSEUR;
    C.Sentencia << QStringLiteral("NOTAS = :Notas,") << QStringLiteral("BULTOS = :Bultos,")
                << QStringLiteral("FECHAENVIO = :FechaEnvio") << kDonde;
    return C;
}

// One builder for two couriers whose dialogs differ in texts, catalogue kind and the MRW extras.
// FECHAENVIO is in the statement although Fecha stays false: there is no date picker, and the
// row's own date is written back.
ColumnasModificacion CorreosExpressOMRW(Mensajeria M) {
    const bool Mrw = M == Mensajeria::MRW;
    ColumnasModificacion C;
    C.mensajeria = M;
    C.Titulo = Mrw ? QStringLiteral("Modificación datos Expediciones para MRW")
                   : QStringLiteral("Modificación datos Expediciones para Correos Express");
    C.Clave = ClaveIntegracion(M);
    C.Tipo = Mrw ? QStringLiteral("S") : QStringLiteral("P");
    C.CampoServicio = QStringLiteral("Destinatario_TipoServicio");
    C.TextoServicio = QStringLiteral("Servicio Contratado");
    C.CampoNotas = QStringLiteral("NOTASTRASANPORTE");
    C.TextoCatalogo = QStringLiteral("Editar Servicios ");
    C.Sabados = C.Reembolso = C.Peso = true;
    C.Auxiliar = Mrw;
    C.Sentencia = kLineasSEUR;
    C.Sentencia << QStringLiteral("NOTASTRASANPORTE = :NOTASTRASANPORTE,")
                << QStringLiteral("BULTOS = :Bultos,")
                << QStringLiteral("FECHAENVIO = :FechaEnvio,")
                << QStringLiteral("DESTINATARIO_TIPOSERVICIO = :DESTINATARIO_TIPOSERVICIO,");
    // Added in the middle of the list, so that PESO, the line without a comma, is last for both
    // couriers.
    if (Mrw)
        C.Sentencia << QStringLiteral("DESTINATARIO_FRECUENCIA = :DESTINATARIO_FRECUENCIA,")
                    << QStringLiteral(
                           "DESTINATARIO_CODIGOPROMOCION = :DESTINATARIO_CODIGOPROMOCION,");
    C.Sentencia << QStringLiteral("ENTREGAR_SABADOS = :ENTREGAR_SABADOS,")
                << QStringLiteral("REEMBOLSO_IMPORTE = :REEMBOLSO_IMPORTE,")
                << QStringLiteral("PESO = :PESO") << kDonde;
    return C;
}

}  // namespace

// The three descriptions are built on the first call and live until the program ends, so the
// returned reference stays valid. A courier other than Correos Express and MRW, TIPSA included,
// gets the SEUR description.
const ColumnasModificacion& ColumnasModificacionDe(Mensajeria mensajeria) {
    static const ColumnasModificacion S = Seur();
    static const ColumnasModificacion C = CorreosExpressOMRW(Mensajeria::CorreosExpress);
    static const ColumnasModificacion M = CorreosExpressOMRW(Mensajeria::MRW);
    switch (mensajeria) {
        case Mensajeria::CorreosExpress:
            return C;
        case Mensajeria::MRW:
            return M;
        default:
            return S;
    }
}

// Both hooks start empty and are tested before each call, so normal use skips them.
std::function<void(TFormModificarExpediciones&)> TFormModificarExpediciones::AlAbrir;
std::function<void(TwwRichEditForm&)> TFormModificarExpediciones::AlAbrirEditor;

// Returning true stops the double click here, so the control does not handle it as well. Other
// events, and those of other objects, go on to QDialog.
bool TFormModificarExpediciones::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Objeto == vdDBEditObservaciones && Evento->type() == QEvent::MouseButtonDblClick) {
        ui::guard([this] { EditarObservaciones(); });
        return true;
    }
    return QDialog::eventFilter(Objeto, Evento);
}

// Does nothing while the control has no field. The editor works on a local document, so the row
// changes only when AlGuardar runs.
void TFormModificarExpediciones::EditarObservaciones() {
    data::Field* Campo = vdDBEditObservaciones->field();
    if (!Campo) return;
    QTextDocument Texto;
    Texto.setPlainText(Campo->asString());
    TwwRichEditForm Editor(Texto, this);
    Editor.AlGuardar = [Campo](QTextDocument& Documento) {
        data::DataSet* Filas = Campo->dataSet();
        // A field can be written only while its data set is in edit. ModificarExpedicionActual has
        // normally seen to that already, and then edit is not called again.
        if (Filas && !Filas->editing()) Filas->edit();
        Campo->setValue(Documento.toPlainText());
        return true;
    };
    if (AlAbrirEditor) AlAbrirEditor(Editor);
    Editor.Ejecutar();
}

// Keeps its own copy of the description, so the argument need not outlive the call. A control
// whose flag is off is not created and its pointer stays null: code that uses an optional control
// has to check the pointer or the flag first.
TFormModificarExpediciones::TFormModificarExpediciones(const ColumnasModificacion& Columnas,
                                                       QWidget* parent)
    : QDialog(parent), Columnas_(Columnas) {
    setWindowTitle(Columnas.Titulo);
    data::DataSource* Fuente = &Datos->dsRxExpediciones;

    // Widgets here are created without a parent; the dialog takes them over when their layout or
    // group box is added to it.
    auto* Principal = new QVBoxLayout(this);
    auto* Expedicion = new QGroupBox(QStringLiteral("   Datos Expedición "));
    auto* RejillaExp = new QGridLayout(Expedicion);
    LabelCliente = new QLabel;
    LabelCliente->setObjectName(QStringLiteral("LabelCliente"));
    LabelAlbaran = new QLabel;
    LabelAlbaran->setObjectName(QStringLiteral("LabelAlbaran"));
    LabelExpedicion = new QLabel;
    LabelExpedicion->setObjectName(QStringLiteral("LabelExpedicion"));
    RejillaExp->addWidget(new QLabel(QStringLiteral("Cliente")), 0, 0);
    RejillaExp->addWidget(LabelCliente, 0, 1, 1, 3);
    RejillaExp->addWidget(new QLabel(QStringLiteral("Nº Albarán")), 1, 0);
    RejillaExp->addWidget(LabelAlbaran, 1, 1);
    RejillaExp->addWidget(new QLabel(QStringLiteral("Nº Expedición")), 1, 2);
    RejillaExp->addWidget(LabelExpedicion, 1, 3);
    Principal->addWidget(Expedicion);

    auto* Modificables = new QGroupBox(QStringLiteral("   Datos Modificables de la Expedición   "));
    auto* Rejilla = new QGridLayout(Modificables);
    // Next free row of the grid. For SEUR the service takes row 0, the date 1, the Saturday box 2
    // and the notes 3; for MRW the Saturday box takes 1 and the notes 2, as there is no date.
    int F = 0;
    // Puts caption and control on the same row and only then moves F on. The control spans columns
    // 1 and 2, since column 2 is needed only for the service name. The caption is returned for
    // setEtiqueta1, and also stored through Etiqueta when the caller has to reach it later.
    auto Poner = [&](const QString& Titulo, QWidget* Control, QLabel** Etiqueta = nullptr) {
        auto* L = new QLabel(Titulo);
        if (Etiqueta) *Etiqueta = L;
        Rejilla->addWidget(L, F, 0);
        Rejilla->addWidget(Control, F++, 1, 1, 2);
        return L;
    };
    auto Edit = [&](const char* Nombre, const QString& Campo, const QString& Titulo) {
        TvdDBEdit* E = controles::CrearEdit(nullptr, QString::fromLatin1(Nombre), Fuente, Campo);
        // named by its caption, which stays as it is with the focus
        E->setEtiqueta1(Poner(Titulo, E));
        return E;
    };
    // The box carries its own caption, so column 0 of its row stays empty. Ticked and unticked
    // stand for the texts 1 and 0 in the row, and the parameter is later bound as a whole number.
    auto Casilla = [&](const char* Nombre, const QString& Campo, const QString& Titulo) {
        auto* C = new TvdDBCheckBox(Titulo);
        C->setObjectName(QString::fromLatin1(Nombre));
        C->setValueChecked(QStringLiteral("1"));
        C->setValueUnchecked(QStringLiteral("0"));
        C->setDataSource(Fuente);
        C->setDataField(Campo);
        Rejilla->addWidget(C, F++, 1, 1, 2);
        return C;
    };

    // Clave and Tipo limit the lookup to this courier's catalogue; FormShow uses the same pair to
    // find the name, so both must come from Columnas.
    vdDBEditLookupServicios = CrearLookupCatalogo(
        Fuente,
        Columnas.mensajeria == Mensajeria::SEUR ? QStringLiteral("vdDBEditLookupServicios")
                                                : QStringLiteral("vdDBEditLookupProductos"),
        Columnas.CampoServicio, Columnas.Clave, Columnas.Tipo);
    vdDBEditLookupServicios->OnConfirmarCambios = [this](QWidget&) {
        ui::guard([&] { ConfirmarServicio(); });
    };
    LabelNombreServicio = new QLabel(Columnas.NombreServicioInicial);
    LabelNombreServicio->setObjectName(QStringLiteral("LabelNombreServicio"));
    auto* LabelServicio = new QLabel(Columnas.TextoServicio);
    vdDBEditLookupServicios->setEtiqueta1(LabelServicio);
    Rejilla->addWidget(LabelServicio, F, 0);
    Rejilla->addWidget(vdDBEditLookupServicios, F, 1);
    // Only the last of the three calls advances F, which keeps caption, lookup and name on one
    // row.
    Rejilla->addWidget(LabelNombreServicio, F++, 2);

    if (Columnas.Fecha) {
        DateTimePickerFecha = new TvdDBDateTimePicker;
        DateTimePickerFecha->setObjectName(QStringLiteral("DateTimePickerFecha"));
        DateTimePickerFecha->setSoloFecha(true);
        DateTimePickerFecha->setDataSource(Fuente);
        DateTimePickerFecha->setDataField(QStringLiteral("FechaEnvio"));
        DateTimePickerFecha->setEtiqueta1(Poner(QStringLiteral("Fecha"), DateTimePickerFecha));
    }
    if (Columnas.SabadoSEUR)
        CheckBoxSabadoSEUR = Casilla("CheckBoxSabadoSEUR", QStringLiteral("Entregar_Sabados_SEUR"),
                                     QStringLiteral(" Entregar el Sábado"));
    if (Columnas.Sabados)
        CheckBoxSabados = Casilla("CheckBoxSabados", QStringLiteral("ENTREGAR_SABADOS"),
                                  QStringLiteral("Entregar Sabados"));
    vdDBEditObservaciones =
        Edit("vdDBEditObservaciones", Columnas.CampoNotas, QStringLiteral("Observaciones "));
    vdDBEditObservaciones->setToolTip(QStringLiteral("Doble click para editar el texto"));
    // Without this filter the double click announced in the tooltip would not reach
    // EditarObservaciones.
    vdDBEditObservaciones->installEventFilter(this);
    if (Columnas.ClaveReembolso) {
        vdDBComboBoxClaveReembolso = new TvdDBComboBox;
        vdDBComboBoxClaveReembolso->setObjectName(QStringLiteral("vdDBComboBoxClaveReembolso"));
        // Each item holds a caption, a tab and a code; the code for no reimbursement is a single
        // blank.
        vdDBComboBoxClaveReembolso->setItems(
            {QStringLiteral("Debido (Los gastos de  reembolso los paga el destinatario)\tD"),
             QStringLiteral("Factura (Los gastos de reembolso los paga el remitente)\tF"),
             QStringLiteral("Sin Reembolso (No hay reembolso)\t ")});
        vdDBComboBoxClaveReembolso->setDataSource(Fuente);
        vdDBComboBoxClaveReembolso->setDataField(QStringLiteral("Clave_Reembolso_SEUR"));
        vdDBComboBoxClaveReembolso->setEtiqueta1(
            Poner(QStringLiteral("Clave Reembolso"), vdDBComboBoxClaveReembolso));
    }
    if (Columnas.ValorReembolso)
        vdDBEditValorReembolso =
            Edit("vdDBEditValorReembolso", QStringLiteral("Valor_Reembolso_SEUR"),
                 QStringLiteral("Valor del Reembolso"));
    vdDBEditBultos =
        Edit("vdDBEditBultos", QStringLiteral("Bultos"), QStringLiteral("Nº de Bultos"));
    if (Columnas.ClaveSeguro) {
        vdDBComboBoxClaveSeguro = new TvdDBComboBox;
        vdDBComboBoxClaveSeguro->setObjectName(QStringLiteral("vdDBComboBoxClaveSeguro"));
        vdDBComboBoxClaveSeguro->setItems(
            {QStringLiteral("Factura\tF"), QStringLiteral("Sin Seguro\t")});
        vdDBComboBoxClaveSeguro->setDataSource(Fuente);
        vdDBComboBoxClaveSeguro->setDataField(QStringLiteral("Clave_Seguro_Seur"));
        vdDBComboBoxClaveSeguro->setEtiqueta1(
            Poner(QStringLiteral("Clave Seguro"), vdDBComboBoxClaveSeguro));
    }
    if (Columnas.ValorSeguro)
        vdDBEditValorSeguro = Edit("vdDBEditValorSeguro", QStringLiteral("Valor_Seguro_seur"),
                                   QStringLiteral("Valor del Seguro"));
    if (Columnas.Reembolso)
        vdDBEditReembolso = Edit("vdDBEditReembolso", QStringLiteral("REEMBOLSO_IMPORTE"),
                                 QStringLiteral("Reembolso"));
    if (Columnas.Peso)
        vdDBEditPeso = Edit("vdDBEditPeso", QStringLiteral("Peso"), QStringLiteral("Peso"));
    // No field is set on this control here: which one it edits, the frequency or the promotion
    // code, depends on the service, and MostrarServicioAux handles that. Caption and control start
    // hidden until FormShow has a service code.
    if (Columnas.Auxiliar) {
        vdDBEditServicioAux = new TvdDBEdit;
        vdDBEditServicioAux->setObjectName(QStringLiteral("vdDBEditServicioAux"));
        vdDBEditServicioAux->setDataSource(Fuente);
        vdDBEditServicioAux->setEtiqueta1(
            Poner(QStringLiteral("Frecuencia"), vdDBEditServicioAux, &LabelServicioAux));
        LabelServicioAux->setObjectName(QStringLiteral("LabelServicioAux"));
        LabelServicioAux->hide();
        vdDBEditServicioAux->hide();
    }
    // From here on the group box and its controls are children of the dialog, which the
    // findChildren loops below rely on.
    Principal->addWidget(Modificables);

    auto* Botones = new QHBoxLayout;
    vdBotonBuscarProductos = new QPushButton(Columnas.TextoCatalogo);
    vdBotonBuscarProductos->setObjectName(QStringLiteral("vdBotonBuscarProductos"));
    connect(vdBotonBuscarProductos, &QPushButton::clicked, this,
            [this] { ui::guard([&] { vdBotonBuscarProductosClick(); }); });
    BitBtnConfirmar = new QPushButton(QStringLiteral("Aceptar"));
    BitBtnConfirmar->setObjectName(QStringLiteral("BitBtnConfirmar"));
    // Only closes the dialog, as the answer with index 0; Ejecutar does the work afterwards.
    // Cancelar is index 1 and so uses done(2).
    connect(BitBtnConfirmar, &QPushButton::clicked, this, [this] { done(1); });
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    connect(BitBtnCancelar, &QPushButton::clicked, this, [this] { done(2); });
    Botones->addWidget(vdBotonBuscarProductos);
    Botones->addStretch(1);
    Botones->addWidget(BitBtnConfirmar);
    Botones->addWidget(BitBtnCancelar);
    Principal->addLayout(Botones);

    // the focused control shows it: its caption red and bold
    for (TvdDBEdit* E : findChildren<TvdDBEdit*>()) E->setEtiqueta(true);
    for (TvdDBComboBox* C : findChildren<TvdDBComboBox*>()) C->setEtiqueta(true);
    for (TvdDBDateTimePicker* D : findChildren<TvdDBDateTimePicker*>()) D->setEtiqueta(true);
    for (TvdDBEditLookup* L : findChildren<TvdDBEditLookup*>()) L->setEtiqueta(true);
    // the captions' column as wide as its widest caption in bold, so the fields beside it do
    // not move as a caption turns bold
    int AnchoEtiquetas = 0;
    for (int Fila = 0; Fila < Rejilla->rowCount(); ++Fila) {
        // A row with a check box has nothing in column 0 and is skipped. The hidden MRW caption is
        // still found, so the column is already wide enough when it appears.
        QLayoutItem* Celda = Rejilla->itemAtPosition(Fila, 0);
        const auto* Etiqueta = Celda ? qobject_cast<QLabel*>(Celda->widget()) : nullptr;
        if (!Etiqueta) continue;
        QFont Negrita = Etiqueta->font();
        Negrita.setBold(true);
        // measured as the label measures itself
        const QRect Texto = QFontMetrics(Negrita).boundingRect(
            QRect(0, 0, 2000, 2000), int(Etiqueta->alignment()) | Qt::TextShowMnemonic,
            Etiqueta->text());
        // Keeps the widest so far: bold captions of 80, 120 and 95 pixels without margin give a
        // column of 120.
        AnchoEtiquetas = std::max(AnchoEtiquetas, Texto.width() + 2 * Etiqueta->margin());
    }
    Rejilla->setColumnMinimumWidth(0, AnchoEtiquetas);
}

TFormModificarExpediciones::~TFormModificarExpediciones() = default;

// FormShow has to come first, so that AlAbrir sees the labels filled and the shown weight is noted
// before anything can change it. The row must already be in edit.
void TFormModificarExpediciones::Ejecutar() {
    FormShow();
    if (AlAbrir) AlAbrir(*this);
    const int Respuesta = ui::messages().runDialog(
        *this, windowTitle(), QString(), {BitBtnConfirmar->text(), BitBtnCancelar->text()});
    // Index 0 is Aceptar; any other result, such as closing the window, goes the way of Cancelar.
    // The dialog is closed by now, so answering No to the confirmation does not bring it back.
    if (Respuesta == 0)
        BitBtnConfirmarClick();
    else
        BitBtnCancelarClick();
}

void TFormModificarExpediciones::FormShow() {
    // wide enough for its whole title beside the frame's buttons
    setMinimumWidth(std::max(minimumWidth(), fontMetrics().horizontalAdvance(windowTitle()) +
                                                 8 * fontMetrics().height()));
    // The three labels are not bound to the row, so they are filled once here. Series A and number
    // 123 show as A/123.
    data::DataSet& L = Lista();
    LabelCliente->setText(L.fieldByName(QStringLiteral("NombreCliente")).asString());
    LabelAlbaran->setText(L.fieldByName(QStringLiteral("SerieAlbaran")).asString() + u'/' +
                          L.fieldByName(QStringLiteral("NumeroAlbaran")).asString());
    LabelExpedicion->setText(L.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asString());
    // Noted before the user can type; BitBtnConfirmarClick compares with it to tell whether the
    // weight was changed.
    PesoMostrado_ = L.fieldByName(QStringLiteral("Peso")).value();

    // the SEUR dialog names the open settings row's service
    const QString Codigo =
        Columnas_.mensajeria == Mensajeria::SEUR
            ? TextoAjuste("TIPOSERVICIO")
            : L.fieldByName(QStringLiteral("Destinatario_TipoServicio")).asString();
    const auto Nombre = NombreEnCatalogo(Columnas_.Clave, Columnas_.Tipo, Codigo);
    // With an empty code, or one the catalogue does not hold, the label keeps
    // NombreServicioInicial, which only SEUR sets.
    if (!Codigo.isEmpty() && Nombre) LabelNombreServicio->setText(*Nombre);
    if (Columnas_.Auxiliar) MostrarServicioAux(Codigo);
}

// Runs when the dialog opens and again when another service is confirmed, so the extra field
// follows the service. Both possible field names are handed over, and the helper gets the caption
// along with the control.
void TFormModificarExpediciones::MostrarServicioAux(const QString& Servicio) {
    MostrarServicioAuxMRW(*LabelServicioAux, *vdDBEditServicioAux, Servicio,
                          QStringLiteral("DESTINATARIO_FRECUENCIA"),
                          QStringLiteral("DESTINATARIO_CODIGOPROMOCION"));
}

// Takes the chosen product from the lookup's result row. For SEUR only the name beside the lookup
// is refreshed here.
void TFormModificarExpediciones::ConfirmarServicio() {
    TvdRxMemoryData& R = vdDBEditLookupServicios->DataSetResultado();
    if (Columnas_.mensajeria == Mensajeria::SEUR) {
        LabelNombreServicio->setText(R.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
        return;
    }
    // Outside edit neither the code nor the label changes, so the name shown never runs ahead of
    // the row.
    if (!Lista().editing()) return;
    const QString Codigo = R.fieldByName(QStringLiteral("CODIGOPRODUCTO")).asString();
    // The code goes in before MostrarServicioAux, so the row already holds the new service when
    // the extra field is set up for it.
    Lista().fieldByName(QStringLiteral("Destinatario_TipoServicio")).setValue(Codigo);
    LabelNombreServicio->setText(R.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
    if (Columnas_.Auxiliar) MostrarServicioAux(Codigo);
}

void TFormModificarExpediciones::vdBotonBuscarProductosClick() {
    // every dialog names its own key and kind, so a SEUR entry is never filed under another
    // courier; the agency is the open settings row's
    AbrirServiciosAgencia(Columnas_.Clave, Columnas_.Tipo, EnteroAjuste("ID_AGENCIATRANSPORTE"),
                          this);
}

// Any answer but Yes returns with the row still in edit; the cleanup in ModificarExpedicionActual
// then cancels it.
void TFormModificarExpediciones::BitBtnConfirmarClick() {
    if (ui::messages().choose(windowTitle(), QStringLiteral("¿Desea confirmar los cambios?"),
                              {QStringLiteral("&Sí"), QStringLiteral("&No")}, 0, 1) != 0)
        return;
    data::DataSet& L = Lista();
    // Compares values, not keystrokes: a weight retyped as the same figure counts as unchanged.
    const bool PesoCambiado = L.fieldByName(QStringLiteral("Peso")).value() != PesoMostrado_;
    // Closes the edit of the memory row before its fields are read, so the parameters come from
    // the posted values. The database is reached only with execSQL below.
    if (L.editing()) L.post();

    TvdIBQuery& Q = Datos->Consultas;
    // Consultas is shared through Datos and may still be open from an earlier use, so it is closed
    // before it gets a new statement.
    Q.close();
    Q.setSelectSql(Columnas_.Sentencia.join(u'\n'));
    // Captures the word after a colon without the colon itself. The line BULTOS = :Bultos, gives
    // Bultos, which is bound as a whole number from the field Bultos; the comma ends the match.
    static const QRegularExpression Parametro(QStringLiteral(":(\\w+)"));
    for (const QString& Linea : Columnas_.Sentencia) {
        for (auto It = Parametro.globalMatch(Linea); It.hasNext();) {
            const QString Nombre = It.next().captured(1);
            // Every parameter needs a field of that name in the list. The key is looked up in two
            // spellings in this code, IDALBARANESVENTA_AUX here and IdAlbaranesVenta_Aux
            // elsewhere, so the lookup has to ignore case.
            Q.setParam(Nombre, ValorDe(L.fieldByName(Nombre), TipoParametro(Nombre)));
        }
    }
    // The list shows the weight rounded: one the user did not change goes back as stored.
    if (Columnas_.Peso && !PesoCambiado) {
        // A query of its own, because Q already holds the statement and its parameters. Sharing
        // Q's transaction makes it read the weight as that transaction sees it.
        TvdIBQuery Peso(Q.database(), Q.assignedTransaction());
        Peso.setName(QStringLiteral("qPesoExpedicion"));
        Peso.setSelectSql(
            QStringLiteral("SELECT PESO FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = :ID"));
        Peso.setParam(QStringLiteral("ID"),
                      L.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asInteger());
        Peso.open();
        // Replaces the value the loop bound: a stored 2.346 shown as 2.35 goes back as 2.346. If
        // the shipment is not found, the value from the list stays.
        if (!Peso.isEmpty()) Q.setParam(QStringLiteral("PESO"), Peso.fieldByName("PESO").value());
        Peso.close();
    }
    Q.execSQL();
}

void TFormModificarExpediciones::BitBtnCancelarClick() {
    // Tests active first, since a closed list has no row to cancel. Cancelling restores the row as
    // it was before edit.
    if (Lista().active() && Lista().editing()) Lista().cancel();
}

TFormModificarExpedicionesSeur::TFormModificarExpedicionesSeur(const QString& EnvioAgencia,
                                                               QWidget* parent)
    : TFormModificarExpediciones(ColumnasModificacionDe(Mensajeria::SEUR), parent) {
    setObjectName(QStringLiteral("FormModificarExpedicionesSeur"));
    // Replaces the title the base class took from the description. It is set before FormShow,
    // which widens the window to fit whatever title it finds.
    setWindowTitle(QStringLiteral("Modificación datos Expediciones para ") + EnvioAgencia);
}

TFormModificarExpedicionesCorreosExpress::TFormModificarExpedicionesCorreosExpress(QWidget* parent)
    : TFormModificarExpediciones(ColumnasModificacionDe(Mensajeria::CorreosExpress), parent) {
    setObjectName(QStringLiteral("FormModificarExpedicionesCorreosExpress"));
}

TFormModificarExpedicionesMRW::TFormModificarExpedicionesMRW(QWidget* parent)
    : TFormModificarExpediciones(ColumnasModificacionDe(Mensajeria::MRW), parent) {
    setObjectName(QStringLiteral("FormModificarExpedicionesMRW"));
}

void ModificarExpedicionActual(Mensajeria mensajeria, const QString& EnvioAgencia, QWidget* Padre) {
    data::DataSet& L = Lista();
    // The list may be closed or have no rows; isEmpty is asked only once it is known to be open.
    // Nothing has been unlocked yet, so there is nothing to undo.
    if (!L.active() || L.isEmpty()) {
        Aviso(QStringLiteral("No hay ningún registro seleccionado"));
        return;
    }
    // The dialog is built before the row is touched: if that fails, the list is still locked and
    // not in edit.
    std::unique_ptr<TFormModificarExpediciones> Dialogo;
    switch (mensajeria) {
        case Mensajeria::CorreosExpress:
            Dialogo = std::make_unique<TFormModificarExpedicionesCorreosExpress>(Padre);
            break;
        case Mensajeria::MRW:
            Dialogo = std::make_unique<TFormModificarExpedicionesMRW>(Padre);
            break;
        // TIPSA and any other courier get the SEUR dialog, in line with the default in
        // ColumnasModificacionDe; keep the two in step.
        default:
            Dialogo = std::make_unique<TFormModificarExpedicionesSeur>(EnvioAgencia, Padre);
            break;
    }
    // whatever way the dialog ends, nothing the user declined stays in the row, and the list
    // is locked again
    const auto despues = qScopeGuard([&L] {
        // This runs inside a destructor, where an exception that got out would end the program, so
        // errors of the cleanup are dropped. An error from the dialog itself still reaches the
        // caller.
        try {
            if (L.active() && L.editing()) L.cancel();
            BloquearCamposLista(&L);
        } catch (...) {
        }
    });
    // The cleanup is in place before this line, so a failure while unlocking or entering edit also
    // locks the list again. The fields are made writable before the row goes into edit, and the
    // row is in edit before the dialog runs, because ConfirmarServicio ignores a choice otherwise.
    DesbloquearCampos(&L);
    L.edit();
    Dialogo->Ejecutar();
}
