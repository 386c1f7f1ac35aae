/*
 * Lets the user pick a target zone and has Datos copy the bands of zone idZonaOrigen_ to it. The
 * memory table RxDuplicar holds the agency and warehouse on screen, and its AGENCIA and CPOSTAL
 * are the filter of qZonaDestino, which feeds the grid; so a choice in a lookup is written to that
 * row first and the list is reopened after it. CargarRxDuplicar must run before a choice or
 * Aceptar, since it adds the row and opens the list; Ejecutar calls it when the caller has not.
 */
#include "shipments/TFormDuplicarTarifas.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbedit.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shipments/zonas.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

// findField gives null for a column that the lookup's result does not have; the value is then an
// invalid QVariant, which leaves the target field without a value.
QVariant columna(data::DataSet& Fila, const char* Nombre) {
    const data::Field* f = Fila.findField(QString::fromLatin1(Nombre));
    return f ? f->value() : QVariant();
}

}  // namespace

TFormDuplicarTarifas::TFormDuplicarTarifas(int IdZonaOrigen, QWidget* parent)
    : QDialog(parent),
      qZonaDestino(FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr,
                   FormPrincipalTransportes ? &FormPrincipalTransportes->IBTTransportes : nullptr),
      idZonaOrigen_(IdZonaOrigen) {
    setObjectName(QStringLiteral("FormDuplicarTarifas"));
    setWindowTitle(QStringLiteral("Duplicar Tarifas"));
    controles::BordeDialogoFijo(*this);
    RxDuplicar.setName(QStringLiteral("RxDuplicar"));
    // The memory row gets the fields of the zones dataset, so CargarRxDuplicar can copy by name
    // and the edits below find their columns.
    RxDuplicar.copyStructure(Datos->RxZonas);
    dsRxDuplicar.setDataSet(&RxDuplicar);
    qZonaDestino.setName(QStringLiteral("qZonaDestino"));
    // the zone copied from is no target: deleting its bands would lose what is copied
    qZonaDestino.setSelectSql(QStringLiteral(
        "SELECT CODIGOZONA, NOMBREZONA, IDZONAS, AGENCIA, CPOSTAL FROM ZONAS_AGENCIAS\n"
        "WHERE AGENCIA = :IdAgenciasTransporte AND CPOSTAL = :CPostal AND IDZONAS <> "
        ":IdZonaOrigen\n"
        "ORDER BY CODIGOZONA"));
    dsZonaDestino.setDataSet(&qZonaDestino);

    auto* l = new QGridLayout(this);
    const auto lookup = [this](const char* Objeto, const char* Campo, QLabel* Titulo) {
        return LookupZona(this, Objeto, &dsRxDuplicar, Campo, Titulo);
    };
    const auto nombre = [this](const char* Objeto, const char* Campo) {
        TvdDBEdit* e = EditZona(this, Objeto, &dsRxDuplicar, Campo, nullptr, true);
        e->setMinimumWidth(35 * fontMetrics().averageCharWidth());
        return e;
    };
    auto* lAgencia = new QLabel(QStringLiteral("Agencia"), this);
    auto* lAlmacen = new QLabel(QStringLiteral("Almacén"), this);
    vdDBEditLookupAgencia = lookup("vdDBEditLookupAgencia", "CODIGOAGENCIA", lAgencia);
    vdDBEditNombreAgencia = nombre("vdDBEditNombreAgencia", "NOMBREAGENCIA");
    vdDBEditLookupAlmacen = lookup("vdDBEditLookupAlmacen", "CODIGOALMACEN", lAlmacen);
    vdDBEditNombreAlmacen = nombre("vdDBEditNombreAlmacen", "NOMBREALMACEN");
    PrepararLookupAgenciaZona(*vdDBEditLookupAgencia);
    PrepararLookupAlmacenZona(*vdDBEditLookupAlmacen);
    vdDBEditLookupAgencia->OnConfirmarCambios = [this](QWidget&) { agenciaElegida(); };
    vdDBEditLookupAlmacen->OnConfirmarCambios = [this](QWidget&) { almacenElegido(); };
    l->addWidget(lAgencia, 0, 0);
    l->addWidget(vdDBEditLookupAgencia, 0, 1);
    l->addWidget(vdDBEditNombreAgencia, 0, 2);
    l->addWidget(lAlmacen, 1, 0);
    l->addWidget(vdDBEditLookupAlmacen, 1, 1);
    l->addWidget(vdDBEditNombreAlmacen, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Zona de destino"), this), 2, 0, 1, 3);
    vdDBGridZonaDestino = new TvdDBGrid(this);
    vdDBGridZonaDestino->setObjectName(QStringLiteral("vdDBGridZonaDestino"));
    vdDBGridZonaDestino->GuardarColumnas = false;
    vdDBGridZonaDestino->setReadOnly(true);
    vdDBGridZonaDestino->setSelected(
        {QStringLiteral("CODIGOZONA\t8\tCódigo"), QStringLiteral("NOMBREZONA\t35\tNombre Zona")});
    vdDBGridZonaDestino->setDataSource(&dsZonaDestino);
    l->addWidget(vdDBGridZonaDestino, 3, 0, 1, 3);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnSalir = new QPushButton(QStringLiteral("&Salir"), this);
    BitBtnSalir->setObjectName(QStringLiteral("BitBtnSalir"));
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnSalir);
    l->addLayout(botones, 4, 0, 1, 3);
    // hecho_ is set before done(1) so that Ejecutar, once the dialog returns, knows the copy was
    // made and does not make it twice. When Aceptar gives false the dialog stays open.
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        if (!Aceptar()) return;
        hecho_ = true;
        done(1);
    });
    ui::connectGuarded(BitBtnSalir, &QPushButton::clicked, this, [this] { done(2); });
}

// The grid is a child widget, destroyed by the QDialog base after the members dsZonaDestino and
// qZonaDestino are gone. It must let go of the source here, while both still exist.
TFormDuplicarTarifas::~TFormDuplicarTarifas() {
    vdDBGridZonaDestino->setDataSource(nullptr);
    qZonaDestino.close();
}

void TFormDuplicarTarifas::CargarRxDuplicar() {
    cargado_ = true;
    RxDuplicar.close();
    RxDuplicar.open();
    RxDuplicar.append();
    // A value goes across only where both datasets have a field of that name. With no current zone
    // the new row is posted without values, so the lookups still have a row to edit.
    data::DataSet& Origen = Datos->RxZonas;
    if (Origen.active() && !Origen.isEmpty())
        for (int i = 0; i < RxDuplicar.fieldCount(); ++i) {
            data::Field* Destino = RxDuplicar.field(i);
            if (const data::Field* f = Origen.findField(Destino->fieldName()))
                Destino->setValue(f->value());
        }
    RxDuplicar.post();
    AbrirZonasDestino();
}

// Closes first, so that the open runs the query with the new parameters. With agency 3, postal
// code 28001 and origin zone 7, the list holds the zones of that agency and code except zone 7.
void TFormDuplicarTarifas::AbrirZonasDestino() {
    qZonaDestino.close();
    qZonaDestino.setParam(QStringLiteral("IdAgenciasTransporte"),
                          RxDuplicar.fieldByName(QStringLiteral("AGENCIA")).asInteger());
    qZonaDestino.setParam(QStringLiteral("CPostal"),
                          RxDuplicar.fieldByName(QStringLiteral("CPOSTAL")).asString());
    qZonaDestino.setParam(QStringLiteral("IdZonaOrigen"), idZonaOrigen_);
    qZonaDestino.open();
}

void TFormDuplicarTarifas::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    vdDBGridZonaDestino->setFocus();
}

// Returns the index in Respuestas, or -1 when loading the row failed. A 0 can come without a click
// on the button, if the message service gives the answer itself; hecho_ is then false and the copy
// is made here. When that copy does not go through, the dialog is run again.
int TFormDuplicarTarifas::Ejecutar(const std::function<void(QDialog&)>& AlMostrar) {
    if (!cargado_ && !ui::guard([this] { CargarRxDuplicar(); })) return -1;
    if (AlMostrar) AlMostrar(*this);
    const QStringList Respuestas = {QStringLiteral("&Aceptar"), QStringLiteral("&Salir")};
    for (;;) {
        hecho_ = false;
        const int r = ui::messages().runDialog(*this, windowTitle(), windowTitle(), Respuestas);
        if (r != 0 || hecho_) return r;
        bool Copiado = false;
        ui::guard([&] { Copiado = Aceptar(); });
        if (Copiado) return r;
    }
}

bool TFormDuplicarTarifas::Aceptar() {
    if (!qZonaDestino.active() || qZonaDestino.isEmpty()) return false;
    const int Destino = qZonaDestino.fieldByName(QStringLiteral("IDZONAS")).asInteger();
    try {
        Datos->DuplicarTarifasZona(idZonaOrigen_, Destino);
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        // Clauses are tried in order, so an Abort is passed on untouched before the std::exception
        // clause can take it.
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
    AgenciaDestino = qZonaDestino.fieldByName(QStringLiteral("AGENCIA")).value();
    CPostalDestino = qZonaDestino.fieldByName(QStringLiteral("CPOSTAL")).value();
    NombreZonaDestino = qZonaDestino.fieldByName(QStringLiteral("NOMBREZONA")).asString();
    return true;
}

// Id, code and name are written together so that they describe one agency. The post comes before
// the reopening because the list reads AGENCIA from this row.
void TFormDuplicarTarifas::agenciaElegida() {
    data::DataSet& r = vdDBEditLookupAgencia->DataSetResultado();
    if (!RxDuplicar.editing()) RxDuplicar.edit();
    RxDuplicar.fieldByName(QStringLiteral("AGENCIA")).setValue(columna(r, "IDAGENCIASTRANSPORTE"));
    RxDuplicar.fieldByName(QStringLiteral("CODIGOAGENCIA")).setValue(columna(r, "CODIGO"));
    RxDuplicar.fieldByName(QStringLiteral("NOMBREAGENCIA")).setValue(columna(r, "NOMBRE"));
    RxDuplicar.post();
    AbrirZonasDestino();
}

// The list does not filter by ALMACEN but by the CPOSTAL that comes with the warehouse: for one
// agency, two warehouses with the same postal code give the same zones.
void TFormDuplicarTarifas::almacenElegido() {
    data::DataSet& r = vdDBEditLookupAlmacen->DataSetResultado();
    if (!RxDuplicar.editing()) RxDuplicar.edit();
    RxDuplicar.fieldByName(QStringLiteral("ALMACEN")).setValue(columna(r, "IDALMACENES"));
    RxDuplicar.fieldByName(QStringLiteral("CODIGOALMACEN")).setValue(columna(r, "CODIGO"));
    RxDuplicar.fieldByName(QStringLiteral("NOMBREALMACEN")).setValue(columna(r, "NOMBRE"));
    RxDuplicar.fieldByName(QStringLiteral("CPOSTAL")).setValue(columna(r, "CODIGOPOSTAL"));
    RxDuplicar.fieldByName(QStringLiteral("LOCALIDAD")).setValue(columna(r, "LOCALIDAD"));
    RxDuplicar.post();
    AbrirZonasDestino();
}
