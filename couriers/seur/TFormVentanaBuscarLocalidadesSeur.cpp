/*
 * Lets the user replace a town that SEUR's database does not know with one it lists under the same
 * postal code. The caller sets the shipment and Origen_Destino, fills the labels and the in-memory
 * list, then calls Ejecutar, which runs the dialog and returns 0 for accepted, 1 for cancelled or
 * -1 when no answer came back. Ticking a row copies its data into members, and accepting writes
 * those members to the shipment, the postal-code database and, if asked, the client's records.
 * With Origen_Destino "O" the window only informs and can only be cancelled.
 */
#include "couriers/seur/TFormVentanaBuscarLocalidadesSeur.h"

#include "components/TvdIBQuery.h"
#include "components/controles/bordefijo.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/seur/TDatosSEUR.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormAyudaRapida.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// These texts are also keys: Respuestas, terminar and Ejecutar tell the answers apart by comparing
// them, so buttons and answers must share the constants, down to the trailing space of the second
// one.
const QString kAceptar = QStringLiteral("&Aceptar");
const QString kCancelar = QStringLiteral("&Cancelar ");

// The shipment's customer, shipping address, town and province.
struct DatosExpedicion {
    QVariant Cliente;
    // Null when the shipment names no particular address; BitBtnAceptarClick then leaves the
    // address id out of its filter.
    QVariant DireccionEnvio;
    // The town as it stood when read, which later serves as the old value to look for in the
    // client's records.
    QString Localidad;
    QString Provincia;
};

// Reads through the shipment dataset's own database and transaction, so it sees what that
// transaction has already written. If the id is not found, the result keeps null variants and
// empty strings and nothing is raised here.
DatosExpedicion LeerExpedicion(int Id) {
    TvdIBQuery q(Datos->tAlbaranesVenta_Aux.database(),
                 Datos->tAlbaranesVenta_Aux.assignedTransaction());
    q.setName(QStringLiteral("qConsultaDatos"));
    q.setSelectSql(
        QStringLiteral("select AVX.cliente, AVX.direccionenvio, AVX.DESTINATARIO_POBLACION, "
                       "AVX.destinatario_provincia \nfrom ALBARANESVENTA_AUX AVX\n"
                       "where AVX.IDALBARANESVENTA_AUX = :Id"));
    q.setParam(QStringLiteral("Id"), Id);
    q.open();
    DatosExpedicion d;
    if (!q.isEmpty()) {
        d.Cliente = q.fieldByName(QStringLiteral("CLIENTE")).value();
        d.DireccionEnvio = q.fieldByName(QStringLiteral("DIRECCIONENVIO")).value();
        d.Localidad = q.fieldByName(QStringLiteral("DESTINATARIO_POBLACION")).asString();
        d.Provincia = q.fieldByName(QStringLiteral("DESTINATARIO_PROVINCIA")).asString();
    }
    q.close();
    return d;
}

// Commits but keeps the transaction context open, so datasets already open on it are not closed by
// the commit. An inactive transaction is left alone.
void Confirmar(db::Transaction& t) {
    if (t.active()) t.commitRetaining();
}

}  // namespace

// One hook shared by every instance, returned by reference so that a caller can install or clear
// it. Ejecutar calls it just before the dialog runs; while it is empty nothing happens.
std::function<void(TFormVentanaBuscarLocalidadesSeur&)>&
TFormVentanaBuscarLocalidadesSeur::AlMostrar() {
    static std::function<void(TFormVentanaBuscarLocalidadesSeur&)> Gancho;
    return Gancho;
}

TFormVentanaBuscarLocalidadesSeur::TFormVentanaBuscarLocalidadesSeur(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormVentanaBuscarLocalidadesSeur"));
    setWindowTitle(QStringLiteral("Buscar Localidades en BD de SEUR"));
    controles::BordeDialogoFijo(*this);

    RxLocalidadesSeur.setName(QStringLiteral("RxLocalidadesSeur"));
    DefinirCampos(RxLocalidadesSeur,
                  "ID:I,CodigoPostal:S5,CodigoPais:S2,Localidad:S50,Seleccionar:I");
    RxLocalidadesSeur.open();
    // The tick column drives the selection: each change of its value reaches the handler that
    // remembers the row and unticks the others.
    RxLocalidadesSeur.fieldByName(QStringLiteral("Seleccionar")).onChange = [this](data::Field& f) {
        ui::guard([&] { RxLocalidadesSeurSeleccionarChange(f); });
    };
    dsRxLocalidadesSeur.setDataSet(&RxLocalidadesSeur);

    auto* raiz = new QVBoxLayout(this);
    PanelSeleccion = new QWidget(this);
    auto* sel = new QVBoxLayout(PanelSeleccion);
    auto* cabecera = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("No existe la localidad  "), PanelSeleccion);
    LabelLocalidad = new QLabel(PanelSeleccion);
    LabelLocalidad->setObjectName(QStringLiteral("LabelLocalidad"));
    QFont negrita = LabelLocalidad->font();
    negrita.setBold(true);
    LabelLocalidad->setFont(negrita);
    cabecera->addWidget(titulo);
    cabecera->addWidget(LabelLocalidad, 1);
    sel->addLayout(cabecera);
    auto* cp = new QHBoxLayout;
    cp->addWidget(new QLabel(QStringLiteral("Código Postal: "), PanelSeleccion));
    LabelCodigoPostal = new QLabel(PanelSeleccion);
    LabelCodigoPostal->setFont(negrita);
    cp->addWidget(LabelCodigoPostal);
    cp->addStretch();
    sel->addLayout(cp);
    sel->addWidget(
        new QLabel(QStringLiteral("Seleccione de la lista la correcta."), PanelSeleccion));
    raiz->addWidget(PanelSeleccion);

    // Alternative to PanelSeleccion, for a sender's town that is missing. It stays hidden until
    // CMAfterShow decides which of the two panels applies.
    PanelInformacion = new QWidget(this);
    PanelInformacion->setObjectName(QStringLiteral("PanelInformacion"));
    auto* info = new QVBoxLayout(PanelInformacion);
    auto* textoInfo = new QLabel(
        QStringLiteral("En la base de datos de SEUR no existe la localidad del remitente.\n"
                       "Revise la Localidad de la ficha de la Empresa o del Almacén."),
        PanelInformacion);
    textoInfo->setWordWrap(true);
    info->addWidget(textoInfo);
    auto* cp2 = new QHBoxLayout;
    cp2->addWidget(new QLabel(QStringLiteral("Código Postal: "), PanelInformacion));
    LabelCodigoPostal2 = new QLabel(PanelInformacion);
    LabelCodigoPostal2->setFont(negrita);
    cp2->addWidget(LabelCodigoPostal2);
    cp2->addStretch();
    info->addLayout(cp2);
    PanelInformacion->setFixedSize(396, 180);
    PanelInformacion->hide();
    raiz->addWidget(PanelInformacion);

    vdDBGridLocalidades = new TvdDBGrid(this);
    vdDBGridLocalidades->setObjectName(QStringLiteral("vdDBGridLocalidades"));
    vdDBGridLocalidades->GuardarColumnas = false;
    vdDBGridLocalidades->setDataSource(&dsRxLocalidadesSeur);
    // Rows come only from CargarRxLocalidades; the user may tick them but not add new ones.
    vdDBGridLocalidades->PermitirAltas = false;
    // Each entry holds field, width in characters and title, separated by tabs. The loop below
    // that works out the minimum width repeats these widths and titles, so change both together.
    vdDBGridLocalidades->setSelected({QStringLiteral("CodigoPostal\t15\tCódigo Postal"),
                                      QStringLiteral("CodigoPais\t5\tPaís "),
                                      QStringLiteral("Localidad\t60\tLocalidad"),
                                      QStringLiteral("Seleccionar\t10\tSeleccionar")});
    vdDBGridLocalidades->AsignarCasilla(QStringLiteral("Seleccionar"));
    // the active row in bold navy on sky blue
    vdDBGridLocalidades->OnDrawColumnCell = [](TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect,
                                               int, data::Field* Campo, QStyle::State) {
        // The tick column keeps its own drawing; filling the cell here would paint over the box.
        if (Campo && Grid.EsCasilla(Campo->fieldName())) return;
        const QModelIndex celda = Grid.indexAt(Rect.center());
        // Only cells in the grid's current row are repainted, so the highlight follows the cursor
        // and not the tick.
        if (!celda.isValid() || celda.row() != Grid.currentIndex().row()) return;
        // Clip, font and pen are changed for this cell alone; the matching restore keeps them from
        // leaking into the next cells drawn.
        Canvas.save();
        Canvas.setClipRect(Rect);
        Canvas.fillRect(Rect, QColor(0xA6, 0xCA, 0xF0));
        QFont letra = Grid.font();
        letra.setBold(true);
        Canvas.setFont(letra);
        Canvas.setPen(QColor(0, 0, 0x80));
        Canvas.drawText(Rect.adjusted(3, 0, -3, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                        celda.data(Qt::DisplayRole).toString());
        Canvas.restore();
    };
    // every column in sight, the tick one included
    int Ancho = 2 * vdDBGridLocalidades->frameWidth() + 24;
    for (const auto& [Caracteres, Titulo] :
         {std::pair{15, "Código Postal"}, {5, "País "}, {60, "Localidad"}, {10, "Seleccionar"}})
        Ancho += vdDBGridLocalidades->PixelesDeColumna(Caracteres, QString::fromUtf8(Titulo));
    vdDBGridLocalidades->setMinimumSize(Ancho, 200);
    raiz->addWidget(vdDBGridLocalidades, 1);

    auto* grupo = new QGroupBox(QStringLiteral(" Modificar localidad         "), this);
    auto* g = new QHBoxLayout(grupo);
    auto* siempre = new QGroupBox(QStringLiteral("Siempre"), grupo);
    auto* s = new QVBoxLayout(siempre);
    CheckBoxBDCodigosPostales =
        new QCheckBox(QStringLiteral("En Base Datos Códigos Postales"), siempre);
    CheckBoxDatosEtiqueta = new QCheckBox(QStringLiteral("En Datos Etiqueta de envío"), siempre);
    // Ticked and disabled because they only tell the user what accepting does; BitBtnAceptarClick
    // does not read them, unlike the optional boxes below.
    for (QCheckBox* c : {CheckBoxBDCodigosPostales, CheckBoxDatosEtiqueta}) {
        c->setChecked(true);
        c->setEnabled(false);
        s->addWidget(c);
    }
    auto* opcional = new QGroupBox(QStringLiteral("Opcional"), grupo);
    auto* o = new QVBoxLayout(opcional);
    CheckBoxFichaCliente = new QCheckBox(QStringLiteral("En la ficha del Cliente"), opcional);
    CheckBoxDireccionEnvio =
        new QCheckBox(QStringLiteral("En la  ficha Dirección de envío"), opcional);
    CheckBoxModificarTodo = new QCheckBox(QStringLiteral("Todas       "), opcional);
    o->addWidget(CheckBoxFichaCliente);
    o->addWidget(CheckBoxDireccionEnvio);
    o->addWidget(CheckBoxModificarTodo);
    g->addWidget(siempre);
    g->addWidget(opcional);
    raiz->addWidget(grupo);
    // Uses clicked, which fires on user action only, so a setChecked from code does not overwrite
    // the two optional boxes.
    connect(CheckBoxModificarTodo, &QCheckBox::clicked, this,
            [this] { ui::guard([this] { CheckBoxModificarTodoClick(); }); });

    auto* botones = new QHBoxLayout;
    BotonAyuda = new QPushButton(QStringLiteral("Ayuda"), this);
    BitBtnAceptar = new QPushButton(kAceptar, this);
    BitBtnSalir = new QPushButton(kCancelar, this);
    botones->addWidget(BotonAyuda);
    botones->addStretch();
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnSalir);
    raiz->addLayout(botones);
    connect(BotonAyuda, &QPushButton::clicked, this, [this] { ui::guard([this] { Ayuda(); }); });
    // The window closes only if the accept step succeeded; with no row ticked it stays open for
    // another try.
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            if (BitBtnAceptarClick()) terminar(0);
        });
    });
    connect(BitBtnSalir, &QPushButton::clicked, this,
            [this] { ui::guard([this] { BitBtnSalirClick(); }); });
}

TFormVentanaBuscarLocalidadesSeur::~TFormVentanaBuscarLocalidadesSeur() = default;

// Fills the code in both panels, since which one will be seen is not settled until CMAfterShow. It
// only sets labels; the list is loaded separately by CargarRxLocalidades.
void TFormVentanaBuscarLocalidadesSeur::MostrarBusqueda(const QString& CodigoPostal_,
                                                        const QString& Localidad) {
    LabelCodigoPostal->setText(CodigoPostal_.trimmed());
    LabelCodigoPostal2->setText(CodigoPostal_.trimmed());
    LabelLocalidad->setText(Localidad.trimmed());
}

void TFormVentanaBuscarLocalidadesSeur::CargarRxLocalidades(const QString& CPDestino,
                                                            const QString& CodigoPais_) {
    // Setting Seleccionar fires the change handler, which must ignore values written by the load.
    // The scope guard lowers the flag on the early return and on an exception too; left raised,
    // the user's ticks would be ignored.
    CargandoDatosLocalidades = true;
    const auto fin = qScopeGuard([this] { CargandoDatosLocalidades = false; });
    RxLocalidadesSeur.emptyTable();
    // Without the SEUR data module the list simply stays empty.
    if (!DatosSEUR) return;
    for (const CodigoPostalSEUR& c : DatosSEUR->qConsultaCPSeur(CPDestino, CodigoPais_)) {
        RxLocalidadesSeur.append();
        RxLocalidadesSeur.fieldByName(QStringLiteral("ID")).setValue(c.Id);
        RxLocalidadesSeur.fieldByName(QStringLiteral("CodigoPostal")).setValue(c.CodigoPostal);
        RxLocalidadesSeur.fieldByName(QStringLiteral("CodigoPais")).setValue(c.Pais);
        RxLocalidadesSeur.fieldByName(QStringLiteral("Localidad")).setValue(c.Poblacion);
        RxLocalidadesSeur.fieldByName(QStringLiteral("Seleccionar")).setValue(0);
        RxLocalidadesSeur.post();
    }
    RxLocalidadesSeur.first();
}

// The possible answers, in the order that gives runDialog its indexes. For the sender's town ("O")
// accepting is not offered, so Cancelar moves from index 1 to index 0; look answers up by text,
// never by a fixed position.
QStringList TFormVentanaBuscarLocalidadesSeur::Respuestas() const {
    if (Origen_Destino == QLatin1String("O")) return {kCancelar};
    return {kAceptar, kCancelar};
}

// Respuesta is 0 for accept and 1 for cancel, whatever the list holds. With both answers, accept
// ends in done(1) and cancel in done(2); with "O", cancel is at index 0 and ends in done(1).
void TFormVentanaBuscarLocalidadesSeur::terminar(int Respuesta) {
    // done(i + 1) for the i-th answer of Respuestas()
    const QString Texto = Respuesta == 0 ? kAceptar : kCancelar;
    // Tells Ejecutar that the button has already done the writes, so they are not repeated when
    // the dialog returns.
    if (Respuesta == 0) aceptada_ = true;
    done(int(Respuestas().indexOf(Texto)) + 1);
}

// Origen_Destino must be set before this call, because both the answers and the panel shown depend
// on it. The loop repeats only when accept was answered but BitBtnAceptarClick refused it for lack
// of a ticked row.
int TFormVentanaBuscarLocalidadesSeur::Ejecutar() {
    if (AlMostrar()) AlMostrar()(*this);
    for (;;) {
        // a window nobody shows (scripted runs) gets its after-show step all the same
        if (dynamic_cast<ui::ScriptedMessageService*>(&ui::messages())) CMAfterShow();
        const int r =
            ui::messages().runDialog(*this, windowTitle(), LabelLocalidad->text(), Respuestas());
        // No answer was given: reported apart from a cancel, and CancelarProceso is left as it
        // was.
        if (r < 0) return -1;
        const QString Texto = Respuestas().at(r);
        if (Texto == kCancelar) {
            CancelarProceso = true;
            return 1;
        }
        // After a real click aceptada_ is already true and the accept step is skipped. An answer
        // given without pressing the button, as in a scripted run, does the accept step here
        // instead.
        if (aceptada_ || BitBtnAceptarClick()) return 0;
    }
}

// Queues the after-show step so that it runs from the event loop once this event has been handled,
// since it may open a notice on top of the window. Only the first show queues it.
void TFormVentanaBuscarLocalidadesSeur::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mostrada_) return;
    mostrada_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ui::guard([this] { CMAfterShow(); }); }, Qt::QueuedConnection);
}

void TFormVentanaBuscarLocalidadesSeur::keyPressEvent(QKeyEvent* event) {
    // The default handling of Escape would reject the dialog without setting CancelarProceso, so
    // the key takes the same path as the cancel button.
    if (event->key() == Qt::Key_Escape) {
        ui::guard([this] { BitBtnSalirClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormVentanaBuscarLocalidadesSeur::CMAfterShow() {
    if (preparada_) return;
    // Set before processEvents, which may deliver the call queued by showEvent; otherwise that
    // nested call would run the step, and its notice, a second time. It also makes the repeated
    // calls from Ejecutar's loop harmless.
    preparada_ = true;
    QCoreApplication::processEvents();
    // Sender's town: nothing can be chosen here, as the correction belongs in the company or
    // warehouse record. The grid and the accept button are therefore disabled, and focus goes to
    // cancel.
    if (Origen_Destino == QLatin1String("O")) {
        ui::messages().notice(
            windowTitle(),
            QStringLiteral(" Revise la Localidad de la ficha de la Empresa o del Almacén,\r\n\r\n "
                           "En la base de datos de SEUR no existe esa localidad.\r\n Compruebe "
                           "que esté escrito exactamente igual. Si tiene tilde \r\n también "
                           "puede afectar. "));
        PanelSeleccion->hide();
        PanelInformacion->move(0, 0);
        PanelInformacion->show();
        vdDBGridLocalidades->setEnabled(false);
        BitBtnAceptar->setEnabled(false);
        BitBtnAceptar->hide();
        BitBtnSalir->setFocus();
    } else {
        PanelInformacion->hide();
        PanelSeleccion->show();
        PanelSeleccion->setEnabled(true);
        vdDBGridLocalidades->setEnabled(true);
        BitBtnAceptar->setFocus();
    }
}

// Keeps at most one row ticked and copies that row into members, so accepting does not depend on
// where the cursor is by then.
void TFormVentanaBuscarLocalidadesSeur::RxLocalidadesSeurSeleccionarChange(data::Field& Sender) {
    if (CargandoDatosLocalidades) return;
    data::DataSet& ds = *Sender.dataSet();
    // As no more than one row can be ticked, unticking it means that none is left.
    if (Sender.asInteger() != 1) {
        HayMarcados = false;
        return;
    }
    const int Id = ds.fieldByName(QStringLiteral("ID")).asInteger();
    CodigoPostal = ds.fieldByName(QStringLiteral("CodigoPostal")).asString();
    NuevaLocalidad = ds.fieldByName(QStringLiteral("Localidad")).asString();
    CodigoPais = ds.fieldByName(QStringLiteral("CodigoPais")).asString();
    HayMarcados = true;
    // only one row ticked: the others are unticked
    CargandoDatosLocalidades = true;
    const auto fin = qScopeGuard([this] { CargandoDatosLocalidades = false; });
    // The new tick is posted before the cursor leaves the row; the bookmark then brings the user
    // back to it after the scan.
    if (ds.editing()) ds.post();
    const data::Bookmark Marca = ds.bookmark();
    ds.disableControls();
    ds.first();
    while (!ds.eof()) {
        // Rows are told apart by ID, because all of them may share the same postal code. Rows
        // already clear are not edited.
        if (ds.fieldByName(QStringLiteral("ID")).asInteger() != Id &&
            ds.fieldByName(QStringLiteral("Seleccionar")).asInteger() != 0) {
            ds.edit();
            ds.fieldByName(QStringLiteral("Seleccionar")).setValue(0);
            ds.post();
        }
        ds.next();
    }
    ds.gotoBookmark(Marca);
    ds.enableControls();
}

// Copies its state to both optional boxes, ticking or unticking them together. It does not work
// the other way: changing one of them leaves this box as it is.
void TFormVentanaBuscarLocalidadesSeur::CheckBoxModificarTodoClick() {
    const bool Todas = CheckBoxModificarTodo->isChecked();
    CheckBoxFichaCliente->setChecked(Todas);
    CheckBoxDireccionEnvio->setChecked(Todas);
}

// Does all the writes for the chosen town and returns true, or warns and returns false, with
// nothing written to the databases, when no row is ticked. The shipment comes first, then the
// postal-code database, then the client's records.
bool TFormVentanaBuscarLocalidadesSeur::BitBtnAceptarClick() {
    // An untick leaves the row in edit, since the change handler returns before its own post.
    if (RxLocalidadesSeur.editing()) RxLocalidadesSeur.post();
    if (!HayMarcados) {
        ui::messages().notice(windowTitle(),
                              QStringLiteral("Seleccione un Localidad o Pulse Cancelar"));
        return false;
    }
    // the code as SEUR writes it: five digits, whatever the file's column holds
    const QString Codigo = CodigoPostal.trimmed().rightJustified(5, u'0');
    // Must be read before the update below: once the shipment holds the new town, the old one
    // needed to filter the client's records would be gone.
    const DatosExpedicion Exp = LeerExpedicion(IdAlbaranVenta_Aux);

    // the shipment's recipient town
    TvdIBDataSet& t = Datos->tAlbaranesVenta_Aux;
    // Closed and reopened so that the dataset stands on this shipment, whatever it held before. If
    // the id finds no row, this write is skipped and the rest goes on.
    t.close();
    t.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), IdAlbaranVenta_Aux);
    t.open();
    if (!t.isEmpty()) {
        t.edit();
        t.fieldByName(QStringLiteral("DESTINATARIO_POBLACION")).setValue(NuevaLocalidad);
        t.post();
    }

    // the postal-code database, in its own transaction
    if (Datos->BaseDatosCodigosPostales.attached()) {
        db::Transaction& tc = Datos->IBTransaccionCodigosPostales;
        int Contador = 0;
        {
            db::Statement q(tc);
            q.setSql(
                QStringLiteral("SELECT COUNT(ID) as Contador FROM CODIGOS_POSTALES "
                               "WHERE CODIGOPOSTAL = :CODIGOPOSTAL AND LOCALIDAD = :LOCALIDAD"));
            q.setParam(QStringLiteral("CODIGOPOSTAL"), Codigo);
            q.setParam(QStringLiteral("LOCALIDAD"), NuevaLocalidad);
            q.execute();
            if (q.fetch()) Contador = q.valueByName(QStringLiteral("CONTADOR")).toInt();
            q.close();
        }
        // Inserted only if that exact pair of code and town is missing, so choosing the same town
        // again adds no duplicate. The province comes from the shipment and the country from the
        // ticked row.
        if (Contador == 0) {
            db::Statement i(tc);
            i.setSql(QStringLiteral(
                "INSERT INTO CODIGOS_POSTALES (ID, CODIGOPOSTAL, LOCALIDAD, PROVINCIA, CODIGOPAIS) "
                "VALUES (GEN_ID(GENIDCODIGOS_POSTALES, 1), :CODIGOPOSTAL, :LOCALIDAD, :PROVINCIA, "
                ":CODIGOPAIS)"));
            i.setParam(QStringLiteral("CODIGOPOSTAL"), Codigo);
            i.setParam(QStringLiteral("LOCALIDAD"), NuevaLocalidad);
            i.setParam(QStringLiteral("PROVINCIA"), Exp.Provincia);
            i.setParam(QStringLiteral("CODIGOPAIS"), CodigoPais);
            i.execute();
            Confirmar(tc);
        }
    }

    // the client's records, only where the old town still stands under that code
    db::Transaction& ts = *Datos->tAlbaranesVenta_Aux.assignedTransaction();
    if (CheckBoxDireccionEnvio->isChecked()) {
        db::Statement u(ts);
        QString Sql = QStringLiteral(
            "UPDATE DIRECCIONESENVIO SET LOCALIDAD = :NUEVA WHERE CLIENTE = :CLIENTE "
            "AND CODIGOPOSTAL = :CODIGOPOSTAL AND LOCALIDAD = :ANTIGUA");
        // With an address on the shipment only that record changes. Without one, every address of
        // the client that has this code and the old town is updated.
        if (!Exp.DireccionEnvio.isNull())
            Sql += QStringLiteral(" AND IDDIRECCIONESENVIO = :DIRECCION");
        u.setSql(Sql);
        u.setParam(QStringLiteral("NUEVA"), NuevaLocalidad);
        u.setParam(QStringLiteral("CLIENTE"), Exp.Cliente);
        u.setParam(QStringLiteral("CODIGOPOSTAL"), Codigo);
        u.setParam(QStringLiteral("ANTIGUA"), Exp.Localidad);
        // Same condition as above: the parameter exists only when its clause was added to the SQL.
        if (!Exp.DireccionEnvio.isNull())
            u.setParam(QStringLiteral("DIRECCION"), Exp.DireccionEnvio);
        u.execute();
        Confirmar(ts);
    }
    // Independent of the address update, with its own commit. A client whose record already has
    // another town or code matches no row and stays unchanged.
    if (CheckBoxFichaCliente->isChecked()) {
        db::Statement u(ts);
        u.setSql(
            QStringLiteral("UPDATE CLIENTES SET LOCALIDAD = :NUEVA WHERE IDCLIENTES = :CLIENTE "
                           "AND CODIGOPOSTAL = :CODIGOPOSTAL AND LOCALIDAD = :ANTIGUA"));
        u.setParam(QStringLiteral("NUEVA"), NuevaLocalidad);
        u.setParam(QStringLiteral("CLIENTE"), Exp.Cliente);
        u.setParam(QStringLiteral("CODIGOPOSTAL"), Codigo);
        u.setParam(QStringLiteral("ANTIGUA"), Exp.Localidad);
        u.execute();
        Confirmar(ts);
    }
    // Clears any earlier cancel, so the caller sees the process as going ahead.
    CancelarProceso = false;
    return true;
}

// Shared by the cancel button and Escape. The flag is set before the dialog ends, so it is already
// in place when Ejecutar returns.
void TFormVentanaBuscarLocalidadesSeur::BitBtnSalirClick() {
    CancelarProceso = true;
    terminar(1);
}

void TFormVentanaBuscarLocalidadesSeur::Ayuda() {
    TFormAyudaRapida Ayuda(this);
    Ayuda.setWindowTitle(QStringLiteral("Actualización de localidades con SEUR "));
    Ayuda.PanelTitulo->setText(QStringLiteral("Información para Actualizar las Localidades"));
    QFont Letra(QStringLiteral("Verdana"), 9);
    Ayuda.TextoAyuda->setFont(Letra);
    Ayuda.EstablecerLineas(
        {QStringLiteral("Los datos de seguimiento vienen de la base de datos de SEUR, que se busca "
                        "por código postal y localidad;"),
         QStringLiteral("los nombres deben coincidir exactamente."),
         QStringLiteral("Cuando la localidad no existe, se listan todas las localidades de ese "
                        "código postal."),
         QStringLiteral("La elegida se escribe en la expedición y, si falta, se añade a la base de "
                        "datos de códigos postales;"),
         QStringLiteral("opcionalmente, también en la ficha del cliente y en su dirección de "
                        "envío.")});
    Ayuda.Mostrar();
}
