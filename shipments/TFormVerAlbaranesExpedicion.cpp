/*
 * Lists the delivery notes or the RMAs of one expedition in a read-only grid. Inicializar picks
 * one of two queries owned by the shared data module, opens it and attaches it to the grid's data
 * source; it has to run before each showing, because closing the dialog releases the query.
 * Columns the query lacks are added to it as temporary fields, and CerrarConsulta takes them out
 * again so that the shared query is left as it was found.
 */
#include "shipments/TFormVerAlbaranesExpedicion.h"

#include "components/TvdIBQuery.h"
#include "components/rejilla/filaactiva.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/field.h"
#include "shell/TDatos.h"
#include "shell/dialogos/marcodialogo.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTituloAlbaranes = QStringLiteral("Albaranes de la Expedición");

}  // namespace

// Each entry is field name, width and title separated by tabs. The constructor gives the whole
// list to the grid, while Inicializar reads just the part before the first tab, so the field name
// has to stay first.
QStringList TFormVerAlbaranesExpedicion::ColumnasPorDefecto() {
    return {QStringLiteral("IDALBARANESVENTA_AUX\t10\tNº Expedición"),
            QStringLiteral("CODIGO\t4\tSerie"),
            QStringLiteral("NUMERO\t10\tNúmero"),
            QStringLiteral("FECHAALBARAN\t18\tFecha"),
            QStringLiteral("REFERENCIAALBARAN\t25\tReferencia"),
            QStringLiteral("CODIGOCLIENTE\t7\tCód. Cliente"),
            QStringLiteral("NOMBRECLIENTE\t30\tCliente"),
            QStringLiteral("IMPORTEALBARAN\t10\tTotal Alb."),
            QStringLiteral("RAZONSOCIALCLIENTE\t35\tRazón Social"),
            QStringLiteral("DIRECCIONCLIENTE\t50\tDirección"),
            QStringLiteral("CODIGOPOSTALCLIENTE\t10\tC.P."),
            QStringLiteral("LOCALIDADCLIENTE\t35\tLocalidad"),
            QStringLiteral("PROVINCIACLIENTE\t25\tProvincia"),
            QStringLiteral("DIRECCIONDIRECCIONENVIO\t128\tDirección (Dir. Envío)"),
            QStringLiteral("CODIGOPOSTALDIRECCIONENVIO\t10\tC.P. (Dir. Envío)"),
            QStringLiteral("LOCALIDADDIRECCIONENVIO\t35\tLocalidad (Dir. Envío)"),
            QStringLiteral("PROVINCIADIRECCIONENVIO\t25\tProvincia (Dir. Envío)"),
            QStringLiteral("CODIGOALMACEN\t4\tCód. Almacen"),
            QStringLiteral("NOMBREALMACEN\t35\tAlmacen")};
}

TFormVerAlbaranesExpedicion::TFormVerAlbaranesExpedicion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormVerAlbaranesExpedicion"));
    setWindowTitle(kTituloAlbaranes);
    const MarcoDialogo marco = PrepararDialogo(*this, QSize(900, 420));

    auto* columna = new QVBoxLayout(marco.panel);
    LabelTitulo = new QLabel(kTituloAlbaranes, marco.panel);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setTextFormat(Qt::PlainText);
    QFont negrita = LabelTitulo->font();
    negrita.setBold(true);
    LabelTitulo->setFont(negrita);
    columna->addWidget(LabelTitulo);

    vdDBGridMasInfo = new TvdDBGrid(marco.panel);
    vdDBGridMasInfo->setObjectName(QStringLiteral("vdDBGridMasInfo"));
    vdDBGridMasInfo->setDataSource(&dsMasInfo);
    vdDBGridMasInfo->setReadOnly(true);
    vdDBGridMasInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    vdDBGridMasInfo->setSelected(ColumnasPorDefecto());
    vdDBGridMasInfo->CargarListaInicial();
    vdDBGridMasInfo->OnDrawColumnCell = [](TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect,
                                           int, data::Field*, QStyle::State) {
        PintarFilaActiva(Grid, Canvas, Rect, ColorWindows(0xF0CAA6), ColorWindows(0x800000));
    };
    columna->addWidget(vdDBGridMasInfo, 1);

    BitBtnCerrar = BotonDialogo(this, QStringLiteral("BitBtnCerrar"), QStringLiteral("&Cerrar"));
    // As the default button, it lets Enter close the dialog.
    BitBtnCerrar->setDefault(true);
    marco.botones->addWidget(BitBtnCerrar);
    // QDialog::reject ends in done, which is virtual, so this button, Escape and the window's
    // close button all release the query through the override below.
    connect(BitBtnCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid is a child widget, deleted by the base class after the members of this class are gone,
// so it has to let go of dsMasInfo first.
TFormVerAlbaranesExpedicion::~TFormVerAlbaranesExpedicion() {
    vdDBGridMasInfo->setDataSource(nullptr);
    CerrarConsulta();
}

// Any value of Viene_de_RMA other than 1 selects the delivery notes. For expedition 57 the title
// reads "Albaranes de la Expedición 57", or "RMA de la Expedición 57" when it is 1.
void TFormVerAlbaranesExpedicion::Inicializar(int IdExpedicion, int Viene_de_RMA) {
    // Releases the query of an earlier call first; otherwise its added fields would stay behind
    // once consulta_ points to another one.
    CerrarConsulta();
    const bool rma = Viene_de_RMA == 1;
    const QString titulo =
        (rma ? QStringLiteral("RMA de la Expedición ") : kTituloAlbaranes + u' ') +
        QString::number(IdExpedicion);
    setWindowTitle(titulo);
    LabelTitulo->setText(titulo);
    consulta_ = rma ? &Datos->qRMA_Expedicion : &Datos->qAlbaranes_Expedicion;
    // Kept as a lambda because the same opening may be needed twice, before and after adding
    // fields.
    const auto abrir = [&] {
        if (rma)
            Datos->AbrirdsRMA_Expedicion(IdExpedicion);
        else
            Datos->AbrirdsAlbaranes_Expedicion(IdExpedicion);
    };
    abrir();
    // a designed column the query does not deliver shows, empty
    QStringList faltan;
    for (const QString& entrada : ColumnasPorDefecto()) {
        const QString campo = entrada.section(u'\t', 0, 0);
        if (!consulta_->findField(campo)) faltan << campo;
    }
    if (!faltan.isEmpty()) {
        // The fields are added with the query closed, and it is then opened again. If
        // CODIGOALMACEN alone were missing, faltan would hold one name, one field would be added
        // and the query would run a second time; with nothing missing it runs once.
        consulta_->close();
        for (const QString& campo : faltan)
            vacios_.push_back(consulta_->addCalculatedField(campo, data::FieldType::String, 1));
        abrir();
    }
    // Attached last, so the grid does not follow the close and second open above.
    dsMasInfo.setDataSet(consulta_);
}

// Does nothing when no query is held, so done and the destructor can both call it. The order
// matters: the grid is detached before the query closes, and the fields are removed after that,
// when nothing shows them; clearing the list drops pointers that are no longer valid.
void TFormVerAlbaranesExpedicion::CerrarConsulta() {
    if (!consulta_) return;
    dsMasInfo.setDataSet(nullptr);
    consulta_->close();
    for (data::Field* f : vacios_) consulta_->removeField(f);
    vacios_.clear();
    consulta_ = nullptr;
}

// The base call hides the dialog first, so the grid is not seen emptying.
void TFormVerAlbaranesExpedicion::done(int Resultado) {
    QDialog::done(Resultado);
    CerrarConsulta();
}
