#include "shipments/TFormDatosExpedicion.h"

#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/mensajes.h"
#include "shipments/confirmacionexpediciones.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMaximoNotas = 1000;
}

TFormDatosExpedicion::TFormDatosExpedicion(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Datos de la Expedición"));
    auto* raiz = new QVBoxLayout(this);
    auto* envio = new QGroupBox(QStringLiteral("Datos Envío "), this);
    auto* fe = new QFormLayout(envio);
    fcLabelAgencia = new QLabel(QStringLiteral("Seur"), envio);
    fe->addRow(fcLabelAgencia);
    LabelDBEnvios = new QLabel(envio);
    fe->addRow(QStringLiteral("Nº Envíos"), LabelDBEnvios);
    DBText1 = new QLabel(envio);
    const data::DataSet& l = Datos->RxExpediciones;
    if (l.active() && !l.isEmpty())
        DBText1->setText(l.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asString());
    fe->addRow(QStringLiteral("Nº Expedición"), DBText1);
    DateTimePickerFechaEnvio = new QDateEdit(envio);
    DateTimePickerFechaEnvio->setCalendarPopup(true);
    DateTimePickerFechaEnvio->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fe->addRow(QStringLiteral("Fecha Envío"), DateTimePickerFechaEnvio);
    raiz->addWidget(envio);
    auto* factura = new QGroupBox(QStringLiteral("Datos Factura "), this);
    auto* ff = new QFormLayout(factura);
    EditConductor = new QLineEdit(factura);
    EditConductor->setMaxLength(35);
    ff->addRow(QStringLiteral("Conductor"), EditConductor);
    EditMatricula = new QLineEdit(factura);
    EditMatricula->setMaxLength(10);
    ff->addRow(QStringLiteral("Matrícula"), EditMatricula);
    MemoNotas = new QPlainTextEdit(factura);
    MemoNotas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(MemoNotas, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoNotas->toPlainText();
        if (t.size() > kMaximoNotas) MemoNotas->setPlainText(t.left(kMaximoNotas));
    });
    ff->addRow(QStringLiteral("Notas"), MemoNotas);
    raiz->addWidget(factura);
    auto* botones = new QHBoxLayout;
    BitBtnConfirmar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    botones->addStretch(1);
    botones->addWidget(BitBtnConfirmar);
    botones->addWidget(BitBtnCancelar);
    raiz->addLayout(botones);
    connect(BitBtnConfirmar, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

TFormDatosExpedicion::~TFormDatosExpedicion() = default;

void TFormDatosExpedicion::Ejecutar() {
    const int r = ui::messages().runDialog(*this, windowTitle(), QString(),
                                           {BitBtnConfirmar->text(), BitBtnCancelar->text()});
    if (r == 0) Aceptar();
}

void TFormDatosExpedicion::Aceptar() {
    const QDate Fecha = DateTimePickerFechaEnvio->date();
    if (!Fecha.isValid() || Fecha == DateTimePickerFechaEnvio->minimumDate()) {
        Aviso(QStringLiteral("Debe elegir una fecha para la expedición"));
        return;
    }
    if (ui::messages().choose(windowTitle(), QStringLiteral("¿Desea confirmar los cambios?"),
                              {QStringLiteral("&Sí"), QStringLiteral("&No")}, 0, 1) != 0)
        return;
    ConfirmarExpedicionesMarcadas(*Datos, {Fecha, EditConductor->text(), EditMatricula->text(),
                                           MemoNotas->toPlainText()});
}
