/*
 * Collects the date, driver, plate and notes of a shipment and hands them to
 * ConfirmarExpedicionesMarcadas. The constructor builds the controls, and both buttons only close
 * the dialog; the work starts in Ejecutar, which learns from the message service which answer
 * closed it and calls Aceptar for the first one. Aceptar reads the values straight from the
 * controls, so the form object must still exist after its window has closed. A result of 0 also
 * stands for a cancelled or refused run and for one without a date.
 */
#include "shipments/TFormDatosExpedicion.h"

#include "components/controles/bordefijo.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/mensajes.h"
#include "shipments/confirmacionexpediciones.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Counted as QString::size counts. QPlainTextEdit has no maximum length of its own, so the
// textChanged handler in the constructor applies this one.
constexpr int kMaximoNotas = 1000;

QLabel* caption(const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    return l;
}

// A value shown in a sunken box, as the read-only fields of the form.
QLabel* valor(QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(90);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
}  // namespace

TFormDatosExpedicion::TFormDatosExpedicion(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Datos de la Expedición"));
    controles::BordeDialogoFijo(*this);
    auto* raiz = new QVBoxLayout(this);
    raiz->setSizeConstraint(QLayout::SetFixedSize);

    auto* envio = new QGroupBox(QStringLiteral("Datos Envío "), this);
    auto* ge = new QGridLayout(envio);
    fcLabelAgencia = new QLabel(QStringLiteral("Seur"), envio);
    QFont grande = fcLabelAgencia->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    fcLabelAgencia->setFont(grande);
    ge->addWidget(fcLabelAgencia, 0, 0, 1, 3);
    ge->addWidget(caption(QStringLiteral("Nº Envíos"), envio), 1, 0);
    ge->addWidget(caption(QStringLiteral("Nº Expedición"), envio), 1, 1);
    LabelFechaEnvio = caption(QStringLiteral("Fecha Envío"), envio);
    ge->addWidget(LabelFechaEnvio, 1, 2);
    LabelDBEnvios = valor(envio);
    ge->addWidget(LabelDBEnvios, 2, 0);
    DBText1 = valor(envio);
    // The row that is current when the form is built is the one shown. With the dataset closed or
    // empty, fieldByName is not reached and the box stays blank.
    const data::DataSet& l = Datos->RxExpediciones;
    if (l.active() && !l.isEmpty())
        DBText1->setText(l.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asString());
    ge->addWidget(DBText1, 2, 1);
    DateTimePickerFechaEnvio = new TvdDBDateTimePicker(envio);
    DateTimePickerFechaEnvio->setEtiqueta1(LabelFechaEnvio);
    DateTimePickerFechaEnvio->setEtiqueta(true);
    ge->addWidget(DateTimePickerFechaEnvio, 2, 2);
    raiz->addWidget(envio);

    auto* factura = new QGroupBox(QStringLiteral("Datos Factura "), this);
    auto* gf = new QGridLayout(factura);
    LabelConductor = caption(QStringLiteral("Conductor"), factura);
    LabelMatricula = caption(QStringLiteral("Matrícula"), factura);
    LabelNotas = caption(QStringLiteral("Notas"), factura);
    EditConductor = new TvdDBEdit(factura);
    EditConductor->setMaxLength(35);
    EditConductor->setMinimumWidth(260);
    EditConductor->setEtiqueta1(LabelConductor);
    EditConductor->setEtiqueta(true);
    EditMatricula = new TvdDBEdit(factura);
    EditMatricula->setMaxLength(10);
    EditMatricula->setEtiqueta1(LabelMatricula);
    EditMatricula->setEtiqueta(true);
    MemoNotas = new QPlainTextEdit(factura);
    MemoNotas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab would otherwise be typed into the notes instead of moving on to the next control.
    MemoNotas->setTabChangesFocus(true);
    MemoNotas->setFixedHeight(MemoNotas->fontMetrics().height() * 5 + 12);
    // Cuts a text that is too long after it has gone in: pasting 1005 characters leaves the first
    // 1000. setPlainText raises textChanged again, but the size is then exactly 1000, the test
    // fails and the recursion ends.
    connect(MemoNotas, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoNotas->toPlainText();
        if (t.size() > kMaximoNotas) MemoNotas->setPlainText(t.left(kMaximoNotas));
    });
    gf->addWidget(LabelConductor, 0, 0);
    gf->addWidget(LabelMatricula, 0, 1);
    gf->addWidget(EditConductor, 1, 0);
    gf->addWidget(EditMatricula, 1, 1);
    gf->addWidget(LabelNotas, 2, 0, 1, 2);
    gf->addWidget(MemoNotas, 3, 0, 1, 2);
    gf->setColumnStretch(0, 3);
    gf->setColumnStretch(1, 1);
    raiz->addWidget(factura);

    auto* botones = new QHBoxLayout;
    BitBtnConfirmar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    // Enter moves between the fields (they take it) and presses the button that has the focus;
    // no button is the default one
    for (QPushButton* b : {BitBtnConfirmar, BitBtnCancelar}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(100);
    }
    botones->addStretch(1);
    botones->addWidget(BitBtnConfirmar);
    botones->addWidget(BitBtnCancelar);
    raiz->addLayout(botones);
    connect(BitBtnConfirmar, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });

    // The final size must be set before the move, because the centring takes half of it,
    // rect().center(), off the centre of the screen.
    adjustSize();
    if (const QScreen* pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
}

TFormDatosExpedicion::~TFormDatosExpedicion() = default;

// runDialog gives the index of the answer in the list it receives, so the text of BitBtnConfirmar
// must stay first: index 0 leads to Aceptar and any other result returns 0.
int TFormDatosExpedicion::Ejecutar() {
    const int r = ui::messages().runDialog(*this, windowTitle(), QString(),
                                           {BitBtnConfirmar->text(), BitBtnCancelar->text()});
    return r == 0 ? Aceptar() : 0;
}

int TFormDatosExpedicion::Aceptar() {
    const QDate Fecha = DateTimePickerFechaEnvio->date();
    if (!Fecha.isValid()) {
        Aviso(QStringLiteral("Debe elegir una fecha para la expedición"));
        return 0;
    }
    if (ui::messages().choose(windowTitle(), QStringLiteral("¿Desea confirmar los cambios?"),
                              {QStringLiteral("&Sí"), QStringLiteral("&No")}, 0, 1) != 0)
        return 0;
    // The braces fill the argument by position: date, driver, plate, notes. The last three are all
    // text, so swapping two of them would still compile.
    return ConfirmarExpedicionesMarcadas(
        *Datos, {Fecha, EditConductor->text(), EditMatricula->text(), MemoNotas->toPlainText()});
}
