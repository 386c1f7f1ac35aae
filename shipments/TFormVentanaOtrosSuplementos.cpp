/*
 * Shows, read-only, the supplement data of one agency and one warehouse, each read by its own
 * one-row query and shown through its own data source. The constructor prepares the SELECT texts
 * and builds both groups of controls from lists of column and caption, but runs nothing: the
 * controls have rows to show once AbrirConsultas has been called with the two ids. Each bound
 * control is named after its group and column, which is how Control finds an edit again.
 */
#include "shipments/TFormVentanaOtrosSuplementos.h"

#include "components/controles/bordefijo.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbedit.h"
#include "shell/TFormPrincipalTransportes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Gives nullptr while the main window does not exist, so the constructor can pass the result on
// without dereferencing a missing window; transaccion does the same.
db::Database* baseDatos() {
    return FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr;
}

db::Transaction* transaccion() {
    return FormPrincipalTransportes ? &FormPrincipalTransportes->IBTTransportes : nullptr;
}

}  // namespace

TFormVentanaOtrosSuplementos::TFormVentanaOtrosSuplementos(QWidget* parent)
    : QDialog(parent), qAgencia(baseDatos(), transaccion()), qAlmacen(baseDatos(), transaccion()) {
    setObjectName(QStringLiteral("FormVentanaOtrosSuplementos"));
    setWindowTitle(QStringLiteral("Otros Suplementos Transporte"));
    controles::BordeDialogoFijo(*this);
    qAgencia.setName(QStringLiteral("qAgencia"));
    qAgencia.setSelectSql(QStringLiteral(
        "SELECT NOMBRE, CODIGO, PORCENTAJEINCREMENTOPORTES, PORCENTAJERECARGOFUEL, "
        "NOMBRE_SUPLEMENTO1, NOMBRE_SUPLEMENTO2, NOMBRE_SUPLEMENTO3, IMPORTE_SUPLEMENTO1, "
        "IMPORTE_SUPLEMENTO2, IMPORTE_SUPLEMENTO3, APLICAR_SUPLEMENTO1, APLICAR_SUPLEMENTO2, "
        "APLICAR_SUPLEMENTO3 FROM AGENCIASTRANSPORTE WHERE IDAGENCIASTRANSPORTE = :Agencia"));
    qAlmacen.setName(QStringLiteral("qAlmacen"));
    qAlmacen.setSelectSql(QStringLiteral(
        "SELECT CODIGO, NOMBRE, TRANSPORTE_NOMBRE_SUPLEMENTO1, TRANSPORTE_IMPORTE_SUPLEMENTO1, "
        "TRANSPORTE_TIPO_SUPLEMENTO1, TRANSPORTE_APLICAR_SUPLEMENTO1 FROM ALMACENES "
        "WHERE IDALMACENES = :Almacen"));
    dsAgencia.setDataSet(&qAgencia);
    dsAlmacen.setDataSet(&qAlmacen);
    // With automatic editing off on both sources, a bound control does not put its query into edit
    // state by itself.
    dsAgencia.setAutoEdit(false);
    dsAlmacen.setAutoEdit(false);

    auto* todo = new QVBoxLayout(this);
    // Adds one framed group, with one grid row per pair of column and caption. A column listed
    // here has to be in the SELECT of the group's query too, so a new one is added in both places.
    const auto grupo = [&](const QString& Titulo, data::DataSource* Fuente, const char* Prefijo,
                           const QList<QPair<const char*, const char*>>& Campos) {
        auto* g = new QGroupBox(Titulo, this);
        auto* l = new QGridLayout(g);
        int fila = 0;
        for (const auto& [Campo, Texto] : Campos) {
            const QString Nombre = QString::fromLatin1(Campo);
            // The prefix keeps the groups apart, since both have CODIGO and NOMBRE: "AGENCIA" and
            // "NOMBRE" give "AGENCIA.NOMBRE", the warehouse's gives "ALMACEN.NOMBRE".
            const QString Objeto = QString::fromLatin1(Prefijo) + u'.' + Nombre;
            l->addWidget(new QLabel(QString::fromUtf8(Texto), g), fila, 0);
            // Looks anywhere in the name, not just at its start, so that
            // TRANSPORTE_APLICAR_SUPLEMENTO1 becomes a tick as APLICAR_SUPLEMENTO1 does.
            if (Nombre.contains(QLatin1String("APLICAR_"))) {
                // a flag reads as a tick, and is only shown
                auto* c = new TvdDBCheckBox(QString(), g);
                c->setObjectName(Objeto);
                c->setValueChecked(QStringLiteral("1"));
                c->setValueUnchecked(QStringLiteral("0"));
                c->setDataSource(Fuente);
                c->setDataField(Nombre);
                c->setReadOnly(true);
                // Without focus or mouse events the box takes neither the space bar nor a click,
                // and keeps its normal look, which disabling it would grey.
                c->setFocusPolicy(Qt::NoFocus);
                c->setAttribute(Qt::WA_TransparentForMouseEvents);
                // The row advances here or at the edit below, never at the label, so that label
                // and control share a row.
                l->addWidget(c, fila++, 1);
                continue;
            }
            auto* e = new TvdDBEdit(g);
            e->setObjectName(Objeto);
            e->setDataSource(Fuente);
            e->setDataField(Nombre);
            e->setReadOnly(true);
            // a whole agency or warehouse name in sight
            e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 40);
            l->addWidget(e, fila++, 1);
        }
        todo->addWidget(g);
    };
    grupo(QStringLiteral("Agencia"), &dsAgencia, "AGENCIA",
          {{"CODIGO", "Código"},
           {"NOMBRE", "Nombre"},
           {"PORCENTAJEINCREMENTOPORTES", "% Incremento Portes"},
           {"PORCENTAJERECARGOFUEL", "% Recargo Combustible"},
           {"NOMBRE_SUPLEMENTO1", "Suplemento 1"},
           {"IMPORTE_SUPLEMENTO1", "Importe 1"},
           {"APLICAR_SUPLEMENTO1", "Aplicar 1"},
           {"NOMBRE_SUPLEMENTO2", "Suplemento 2"},
           {"IMPORTE_SUPLEMENTO2", "Importe 2"},
           {"APLICAR_SUPLEMENTO2", "Aplicar 2"},
           {"NOMBRE_SUPLEMENTO3", "Suplemento 3"},
           {"IMPORTE_SUPLEMENTO3", "Importe 3"},
           {"APLICAR_SUPLEMENTO3", "Aplicar 3"}});
    grupo(QStringLiteral("Almacén"), &dsAlmacen, "ALMACEN",
          {{"CODIGO", "Código"},
           {"NOMBRE", "Nombre"},
           {"TRANSPORTE_NOMBRE_SUPLEMENTO1", "Suplemento"},
           {"TRANSPORTE_IMPORTE_SUPLEMENTO1", "Importe"},
           {"TRANSPORTE_TIPO_SUPLEMENTO1", "Tipo"},
           {"TRANSPORTE_APLICAR_SUPLEMENTO1", "Aplicar"}});
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    botones->addWidget(BitBtnAceptar);
    todo->addLayout(botones);
    // The result 1 equals QDialog::Accepted.
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
}

TFormVentanaOtrosSuplementos::~TFormVentanaOtrosSuplementos() {
    qAgencia.close();
    qAlmacen.close();
}

// Can be called again for another pair of ids: each query is closed before its parameter changes,
// so that the following open reads with the new value. An id that matches no row leaves that group
// without data.
void TFormVentanaOtrosSuplementos::AbrirConsultas(int Agencia, int Almacen) {
    qAgencia.close();
    qAgencia.setParam(QStringLiteral("Agencia"), Agencia);
    qAgencia.open();
    qAlmacen.close();
    qAlmacen.setParam(QStringLiteral("Almacen"), Almacen);
    qAlmacen.open();
}

// Searches the children at any depth, by type as well as by name, so
// "ALMACEN.TRANSPORTE_IMPORTE_SUPLEMENTO1" is found inside its group box.
TvdDBEdit* TFormVentanaOtrosSuplementos::Control(const QString& Nombre) const {
    return findChild<TvdDBEdit*>(Nombre);
}

// Puts the focus on the accept button at each showing, rather than on the first read-only edit.
void TFormVentanaOtrosSuplementos::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    BitBtnAceptar->setFocus();
}
