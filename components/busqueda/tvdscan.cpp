/*
 * Finds one row of a caller's SELECT in a modal window, by code, by name or by another column. The
 * constructor builds the controls once, Inicializar loads the statement, columns, parameters and
 * start text without running a query, and Ejecutar shows the window, which opens the list through
 * prepararVista. A search goes through MostrarDatos, which rebuilds the statement from FTextoScan
 * and the current order, opens it, positions on Auxtecleado and counts the rows. FTextoScan is the
 * text the statement is built with, Auxtecleado the text the cursor looks for. Accepting leaves
 * vdQueryScan open on the current row until the destructor closes it.
 */
#include "components/busqueda/tvdscan.h"

#include "components/camposdataset.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/field.h"
#include "platform/db/catalog.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/text/formats.h"
#include "platform/ui/guard.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

const QString kNumeroRegistros = QStringLiteral("Nº Reg: ");

// Where the F2, F4 and F5 buttons and their labels stand in the large and the small window.
constexpr int kBotonesGrande[] = {241, 291, 341};
constexpr int kEtiquetasGrande[] = {249, 297, 353};
constexpr int kBotonesPequena[] = {190, 240, 290};
constexpr int kEtiquetasPequena[] = {198, 246, 302};
// Starting widths: prepararVista later sets the width again from the sum of the column widths.
constexpr int kAnchoGrande = 614;
constexpr int kAnchoPequena = 400;

// Cuts at the first tab or '@', whichever comes first, so it reads both the caller's lines and the
// tabbed copies made for the grid: "CODIGO@10@Código" gives "CODIGO". A line with neither mark is
// taken whole, trimmed.
QString campoDeLinea(const QString& linea) {
    const qsizetype tab = linea.indexOf(u'\t');
    const qsizetype arroba = linea.indexOf(u'@');
    qsizetype fin = linea.size();
    if (tab >= 0) fin = tab;
    if (arroba >= 0 && arroba < fin) fin = arroba;
    return linea.left(fin).trimmed();
}

// Needs a line that still has its '@' marks: "CODIGO@10@Código" gives "Código", while fewer than
// three parts, as in a tabbed copy, give an empty title.
QString tituloDeLinea(const QString& linea) {
    const QStringList partes = linea.split(u'@');
    return partes.size() >= 3 ? partes[2] : QString();
}

bool esEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The single-column unique keys of a table, read from the catalogue once per attachment: the
// window opens many times on the same tables, and reading them cost as much as a small list.
// A key dropped while attached is seen after the next attach.
QStringList clavesUnicas(db::Database& base, const QString& tabla) {
    // Both statics are shared by the windows of the process. A changed attachment generation
    // empties the whole cache, not just the entry asked for.
    static quint64 generacion = 0;
    static QHash<QString, QStringList> claves;
    if (generacion != base.attachmentGeneration()) {
        claves.clear();
        generacion = base.attachmentGeneration();
    }
    // Trimmed and in capitals, so "articulos" and " ARTICULOS " share one cache entry.
    const QString nombre = tabla.trimmed().toUpper();
    const auto hallada = claves.constFind(nombre);
    if (hallada != claves.cend()) return *hallada;
    // If this read throws, nothing has been stored yet and the next call asks the catalogue again.
    QStringList leidas = db::uniqueKeyColumns(base.defaultTransaction(), nombre);
    claves.insert(nombre, leidas);
    return leidas;
}

}  // namespace

// The data source takes the address of vdQueryScan, so the query has to live as long as the grid
// follows it. The count query is read forward once for its single value, hence unidirectional.
TvdScan::TvdScan(QWidget* parent) : QDialog(parent), dsScan_(&vdQueryScan) {
    vdQueryScan.setName(QStringLiteral("vdQueryScan"));
    vdQueryScanCount.setName(QStringLiteral("vdQueryScanCount"));
    vdQueryScanCount.setUniDirectional(true);
    construir();
}

TvdScan::~TvdScan() {
    // the grid goes first: it follows the query through its data source
    delete vdDBGridScan;
    vdDBGridScan = nullptr;
    // An exception leaving a destructor would end the program, so a failing close is dropped here.
    try {
        vdQueryScan.close();
        vdQueryScanCount.close();
    } catch (...) {
    }
}

// Builds the controls with their texts and connections. The places of the F2, F4 and F5 buttons
// and the width of the edit are left to Inicializar, since they depend on the window size asked
// for. The event filters go in last because findChildren sees just the widgets that exist by then.
void TvdScan::construir() {
    setObjectName(QStringLiteral("vdScan"));
    setWindowTitle(QStringLiteral("Scan por Nombre"));
    setModal(true);
    resize(kAnchoGrande, 440);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    PanelTitulo = new QWidget(this);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setFixedHeight(92);
    principal->addWidget(PanelTitulo);

    LabelCadena = new QLabel(QStringLiteral("Cadena a Buscar"), PanelTitulo);
    LabelCadena->setObjectName(QStringLiteral("LabelCadena"));
    LabelCadena->move(8, 6);
    EditBuscar = new QLineEdit(PanelTitulo);
    EditBuscar->setObjectName(QStringLiteral("EditBuscar"));
    EditBuscar->setToolTip(QStringLiteral("Posiciona palabra en la lista de abajo."));

    // One row per order button; tipo is the order it selects: 0 by code, 1 by name, 2 scan. The
    // same numbers index the captions in cambiarOrden.
    const struct {
        QToolButton** boton;
        QLabel** etiqueta;
        const char* nombre;
        QString texto;
        int tipo;
    } botones[] = {
        {&BotonF2, &LabelF2, "F2", QStringLiteral("   F2\nCódigo"), 0},
        {&BotonF4, &LabelF4, "F4", QStringLiteral("    F4\nNombre"), 1},
        {&BotonF5, &LabelF5, "F5", QStringLiteral("  F5\nScan"), 2},
    };
    for (const auto& b : botones) {
        auto* boton = new QToolButton(PanelTitulo);
        boton->setObjectName(QStringLiteral("Boton") + QLatin1String(b.nombre));
        boton->setAutoRaise(true);
        // Without focus on the button, a click leaves the cursor where the user was typing.
        boton->setFocusPolicy(Qt::NoFocus);
        boton->resize(48, 40);
        auto* etiqueta = new QLabel(b.texto, PanelTitulo);
        etiqueta->setObjectName(QStringLiteral("Label") + QLatin1String(b.nombre));
        // The label lies over its button, so it lets the mouse through and the click reaches the
        // button below.
        etiqueta->setAttribute(Qt::WA_TransparentForMouseEvents);
        etiqueta->resize(b.tipo == 2 ? 40 : 50, 32);
        // Copied for the lambda, because the row b refers to is gone once construir returns.
        const int tipo = b.tipo;
        ui::connectGuarded(boton, &QToolButton::clicked, this,
                           [this, tipo] { cambiarOrden(tipo); });
        *b.boton = boton;
        *b.etiqueta = etiqueta;
    }

    GroupBoxOtras = new QGroupBox(QStringLiteral("Otras Búsquedas por Scan"), PanelTitulo);
    GroupBoxOtras->setObjectName(QStringLiteral("GroupBoxOtras"));
    GroupBoxOtras->setGeometry(395, 0, 212, 48);
    ComboBusquedas = new QComboBox(GroupBoxOtras);
    ComboBusquedas->setObjectName(QStringLiteral("ComboBusquedas"));
    // Editable so that prepararVista can show a text that is no item, such as "Scan por Nombre".
    // NoInsert keeps typed text from becoming an item, which would break the match between item
    // index and column index.
    ComboBusquedas->setEditable(true);
    ComboBusquedas->setInsertPolicy(QComboBox::NoInsert);
    ComboBusquedas->setGeometry(8, 20, 196, 22);
    // activated comes from the user's choice and not from clear, addItem or setEditText, so
    // filling the combo starts no search.
    ui::connectGuarded(ComboBusquedas, &QComboBox::activated, this,
                       [this](int indice) { elegirColumna(indice); });

    LabelComodin = new QLabel(
        QStringLiteral("El carácter comodín es % (similar a *)\nEjemplo: %Castellana%10%ofic"),
        PanelTitulo);
    LabelComodin->setObjectName(QStringLiteral("LabelComodin"));
    LabelComodin->setGeometry(395, 52, 215, 34);
    // the note is read, not worked with: a size smaller so it fits beside the other searches
    QFont nota = LabelComodin->font();
    if (nota.pointSizeF() > 0) nota.setPointSizeF(nota.pointSizeF() - 1);
    LabelComodin->setFont(nota);

    CheckBoxAutoscan = new QCheckBox(QStringLiteral("Desactivar autoscan"), PanelTitulo);
    CheckBoxAutoscan->setObjectName(QStringLiteral("CheckBoxAutoscan"));
    CheckBoxAutoscan->setToolTip(QStringLiteral(
        "Desactiva la búsqueda automática de la información al teclear para bsucar."));
    CheckBoxAutoscan->move(8, 50);
    // Ticked means off. alTeclear reads the flag before it searches while the user types.
    connect(CheckBoxAutoscan, &QCheckBox::toggled, this,
            [this](bool marcado) { FAutoScan = !marcado; });
    CheckBoxDescatalogados = new QCheckBox(QStringLiteral("Ver Descatalogados"), PanelTitulo);
    CheckBoxDescatalogados->setObjectName(QStringLiteral("CheckBoxDescatalogados"));
    CheckBoxDescatalogados->move(8, 70);
    CheckBoxDescatalogados->hide();

    LabelAlmacen = new QLabel(QStringLiteral("Almacén: "), PanelTitulo);
    LabelAlmacen->setObjectName(QStringLiteral("LabelAlmacen"));
    LabelAlmacen->setGeometry(170, 72, 220, 16);

    RadioGroupTarifa = new QGroupBox(QStringLiteral(" Tarifa Ventas "), PanelTitulo);
    RadioGroupTarifa->setObjectName(QStringLiteral("RadioGroupTarifa"));
    RadioGroupTarifa->setGeometry(612, 0, 135, 64);
    RadioDefecto = new QRadioButton(QStringLiteral("Defecto"), RadioGroupTarifa);
    RadioDefecto->setObjectName(QStringLiteral("RadioDefecto"));
    RadioDefecto->setGeometry(8, 18, 124, 20);
    RadioCliente = new QRadioButton(QStringLiteral("Cliente"), RadioGroupTarifa);
    RadioCliente->setObjectName(QStringLiteral("RadioCliente"));
    RadioCliente->setGeometry(8, 38, 124, 20);
    // clicked is not emitted by setChecked, so Inicializar can preset a tariff without running the
    // query.
    ui::connectGuarded(RadioDefecto, &QRadioButton::clicked, this, [this] { cambiarTarifa(); });
    ui::connectGuarded(RadioCliente, &QRadioButton::clicked, this, [this] { cambiarTarifa(); });

    vdDBGridScan = new TvdDBGrid(this);
    vdDBGridScan->setObjectName(QStringLiteral("vdDBGridScan"));
    vdDBGridScan->setToolTip(
        QStringLiteral("Pulse Return o Doble-click\npara seleccionar elemento."));
    vdDBGridScan->GuardarColumnas = false;
    vdDBGridScan->EnterToTab = false;
    vdDBGridScan->setReadOnly(true);
    vdDBGridScan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vdDBGridScan->setSelectionBehavior(QAbstractItemView::SelectRows);
    vdDBGridScan->setTitleButtons(true);
    vdDBGridScan->setDataSource(&dsScan_);
    vdDBGridScan->OnTitleButtonClick = [this](TvdDBGrid&, const QString& campo) {
        pulsarTitulo(campo);
    };
    connect(vdDBGridScan, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    principal->addWidget(vdDBGridScan, 1);

    auto* panelBotones = new QWidget(this);
    panelBotones->setObjectName(QStringLiteral("PanelBotones"));
    auto* botonera = new QHBoxLayout(panelBotones);
    botonera->setContentsMargins(8, 6, 8, 6);
    LabelRegistros = new QLabel(kNumeroRegistros, panelBotones);
    LabelRegistros->setObjectName(QStringLiteral("LabelRegistros"));
    LabelRegistros->setToolTip(QStringLiteral("Total de registros del scan."));
    botonera->addWidget(LabelRegistros);
    botonera->addStretch(1);
    BotonF6 = new QPushButton(panelBotones);
    BotonF6->setObjectName(QStringLiteral("BotonF6"));
    BotonF6->setAutoDefault(false);
    BotonF6->hide();
    ui::connectGuarded(BotonF6, &QPushButton::clicked, this, [this] { pulsarF6(); });
    botonera->addWidget(BotonF6);
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), panelBotones);
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BotonAceptar->setToolTip(QStringLiteral("Acepta el valor de la lista."));
    // Enter in the search edit presses the default button and so accepts the current row. F6 and
    // Cancelar give up auto-default so that they don't take over that role when they get the
    // focus.
    BotonAceptar->setDefault(true);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    botonera->addWidget(BotonAceptar);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), panelBotones);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonCancelar->setToolTip(QStringLiteral("Sale del Scan sin efecto."));
    BotonCancelar->setAutoDefault(false);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    botonera->addWidget(BotonCancelar);
    principal->addWidget(panelBotones);

    MenuOrdenar = new QMenu(this);
    MenuOrdenar->setObjectName(QStringLiteral("MenuOrdenar"));
    AccionAscendente =
        MenuOrdenar->addAction(QStringLiteral("    Ordenar el Campo:  Ascendentemente"));
    MenuOrdenar->addSeparator();
    AccionDescendente =
        MenuOrdenar->addAction(QStringLiteral("    Ordenar el Campo:  Descendentemente"));
    ui::connectGuarded(AccionAscendente, &QAction::triggered, this, [this] { ordenar(false); });
    ui::connectGuarded(AccionDescendente, &QAction::triggered, this, [this] { ordenar(true); });

    // textEdited, unlike textChanged, stays silent on setText. MostrarDatos and prepararVista
    // write into the edit, and would otherwise start another search from inside the first.
    connect(EditBuscar, &QLineEdit::textEdited, this,
            [this](const QString& texto) { ui::guard([&] { alTeclear(texto); }); });

    // key preview: the window sees the keys of its controls first
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Prepares a search and has to run before Ejecutar. The steps depend on each other: the statement
// is split and its table and alias are read before listaConClave uses them, and the column list is
// ready before campoDeColumna is asked for a column. DataBase may be null; the queries then get no
// transaction and claveEnLista_ is false.
void TvdScan::Inicializar(bool Compras, bool Articulos, bool Clientes, bool Repetidos,
                          bool UsarEmpresa, bool UsarGrupoEmpresas, int GrupoEmpresas,
                          int TipoOrdenacion, const QStringList& TextoSQL,
                          const QStringList& FormatoCampos, const QStringList& OrigenFormatoCampos,
                          const QString& TextoScan, const QString& CaptionVentana,
                          db::Database* DataBase, const data::Params& Parametros, bool VerGrande,
                          bool Funcionamiento_Grande, bool ControlEnRejilla, bool ContarRegistros,
                          bool UsarDatosAuxiliares, const QString& CodTarifa,
                          const QString& NombTarifa, const QString& CodTarifaCli,
                          const QString& NombTarifaCli, const QString& CodAlmacen,
                          const QString& NombAlmacen, int Caract_Ignorar_Codigo) {
    FCompras = Compras;
    FArticulos = Articulos;
    FClientes = Clientes;
    FRepetidos = Repetidos;
    FUsarEmpresa = UsarEmpresa;
    FUsarGrupoEmpresas = UsarGrupoEmpresas;
    FGrupoEmpresas = GrupoEmpresas;
    FTipoOrdenacion = TipoOrdenacion;
    FCaptionVentana = CaptionVentana;
    FVerGrande = VerGrande;
    FFunciona_como_Grande = Funcionamiento_Grande;
    FContarRegistros = ContarRegistros;
    FUsarDatosAuxiliares = UsarDatosAuxiliares;

    // 1. leading characters the code search skips: as many single-character wildcards
    FNumero_Caract_Ignorar_Codigo = std::max(0, Caract_Ignorar_Codigo);
    // A negative count was raised to 0. With 2 ignored characters and the text "45" the search
    // text becomes "__45", and mensaje1108 later selects just the "45".
    FCaract_Ignorar_Codigo = QString(FNumero_Caract_Ignorar_Codigo, u'_');
    FTextoScan = FCaract_Ignorar_Codigo + TextoScan;

    // 2. the column list, the window's width and the search columns
    FFormatoCamposOriginal.clear();
    FFormatoCamposQuery.clear();
    Long_ = 0;
    ComboBusquedas->clear();
    // The original list, the tabbed list and the combo grow together, so one index means the same
    // column in all three; elegirColumna relies on it. A line without a title still adds an empty
    // item for that reason.
    for (const QString& linea : FormatoCampos) {
        FFormatoCamposOriginal << linea;
        // The summed column widths give prepararVista the width of the window.
        Long_ += busqueda::anchoColumna(linea);
        QString columna = linea;
        columna.replace(u'@', u'\t');
        FFormatoCamposQuery << columna;
        ComboBusquedas->addItem(tituloDeLinea(linea));
    }
    const bool hayOrigen = std::any_of(OrigenFormatoCampos.begin(), OrigenFormatoCampos.end(),
                                       [](const QString& l) { return !l.trimmed().isEmpty(); });
    // Blank lines count as no list at all. The origins then fall back to the displayed columns,
    // and Usar_OrigenFormatoCampos keeps formatearCampos and elegirColumna from using them as
    // qualified names.
    Usar_OrigenFormatoCampos = hayOrigen;
    FOrigenFormatoCamposQuery = hayOrigen ? OrigenFormatoCampos : FFormatoCamposQuery;

    // 3. both queries on the database's default transaction; ORDER BY and GROUP BY set aside
    db::Transaction* transaccion = DataBase ? &DataBase->defaultTransaction() : nullptr;
    // Closed first, so that no open cursor is left on the previous database or transaction when
    // these change.
    vdQueryScan.close();
    vdQueryScanCount.close();
    vdQueryScan.setDatabase(DataBase);
    vdQueryScan.setTransaction(transaccion);
    vdQueryScanCount.setDatabase(DataBase);
    vdQueryScanCount.setTransaction(transaccion);
    const busqueda::LineasSeparadas separadas = busqueda::separarOrdenYGrupo(TextoSQL);
    // The lines are kept without ORDER BY and GROUP BY because MostrarDatos hands the three parts
    // separately to construirScan, which puts the search statement together each time.
    FTextoSQL = separadas.lineas;
    OrderBy = separadas.orderBy;
    GroupBy = separadas.groupBy;
    vdQueryScan.setSelectSql(busqueda::texto(FTextoSQL));
    QStringList nombres;
    for (int i = 0; i < Parametros.count(); ++i) nombres << Parametros.at(i).name();
    FParametrosQuery.assign(nombres);
    for (int i = 0; i < Parametros.count(); ++i)
        FParametrosQuery.at(i).setValue(Parametros.at(i).value());

    // 4, 5. table, alias, code and name columns
    const busqueda::TablaAlias tabla = busqueda::tablaYAlias(TextoSQL);
    FTabla = tabla.tabla;
    FAbreviaturaTabla = tabla.alias;
    FScanCampoCodigo = busqueda::columnaCodigo(TextoSQL);
    FScanCampoNombre = busqueda::columnaNombre(TextoSQL);
    // Order 0 uses the code column; both 1 and 2 use the name column.
    FCampoOrdenacion = FTipoOrdenacion == 0 ? FScanCampoCodigo : FScanCampoNombre;
    // Has to follow the lines above: listaConClave reads FTextoSQL, FTabla and FAbreviaturaTabla.
    claveEnLista_ = listaConClave(DataBase);

    // 6. the F2 and F4 labels name the first two columns
    if (FormatoCampos.size() >= 1)
        LabelF2->setText(QStringLiteral("   F2\n") + tituloDeLinea(FormatoCampos[0]).left(7));
    // Seven characters of the title are shown, so "Descripción" reads "Descrip". With a single
    // column the F4 label keeps the text it had.
    if (FormatoCampos.size() >= 2)
        LabelF4->setText(QStringLiteral("    F4\n") + tituloDeLinea(FormatoCampos[1]).left(7));

    // 7. large or small window
    const int* botones = FVerGrande ? kBotonesGrande : kBotonesPequena;
    const int* etiquetas = FVerGrande ? kEtiquetasGrande : kEtiquetasPequena;
    QToolButton* const losBotones[] = {BotonF2, BotonF4, BotonF5};
    QLabel* const lasEtiquetas[] = {LabelF2, LabelF4, LabelF5};
    for (int i = 0; i < 3; ++i) {
        losBotones[i]->move(botones[i], 4);
        lasEtiquetas[i]->move(etiquetas[i], 8);
    }
    // The edit ends 6 pixels before the F2 button: in the large window 241 - 14 gives a width of
    // 227, from 8 to 235; in the small one 190 - 14 gives 176, from 8 to 184.
    EditBuscar->setGeometry(8, 22, botones[0] - 14, 22);
    GroupBoxOtras->setVisible(FVerGrande);
    LabelComodin->setVisible(FVerGrande);
    if (FVerGrande) {
        resize(kAnchoGrande, height());
        Auxtecleado.clear();
    } else {
        resize(kAnchoPequena, height());
        EditBuscar->clear();
        // Here the start text is a place to go to and not a condition. Moved to Auxtecleado, it
        // leaves FTextoScan empty, so the list is built without it, and MostrarDatos then
        // positions on it and puts it back into FTextoScan and the edit.
        if (!FFunciona_como_Grande) {
            Auxtecleado = FTextoScan;
            FTextoScan.clear();
        }
    }

    // 8. caption and first control
    setWindowTitle(CaptionVentana);
    if (ControlEnRejilla)
        vdDBGridScan->setFocus();
    else
        EditBuscar->setFocus();

    // 9. tariff and warehouse texts
    if (FUsarDatosAuxiliares) {
        FCodTarifa = CodTarifa;
        FCodTarifaCli = CodTarifaCli;
        LabelAlmacen->setText(QStringLiteral("Almacén: ") + CodAlmacen + u' ' + NombAlmacen);
        RadioDefecto->setText(QStringLiteral("   Defecto ") + CodTarifa + u' ' + NombTarifa);
        RadioCliente->setText(QStringLiteral("   Cliente   ") + CodTarifaCli + u' ' +
                              NombTarifaCli);
        // Shows the default tariff as chosen but changes no parameter: until the user clicks a
        // radio button, ParCodigoTarifa takes the value from the caller's list.
        RadioDefecto->setChecked(true);
        LabelAlmacen->show();
        RadioGroupTarifa->show();
    } else {
        FCodTarifa.clear();
        FCodTarifaCli.clear();
        LabelAlmacen->hide();
        RadioGroupTarifa->hide();
    }
}

// ---------------------------------------------------------------------------------------------
// Showing

void TvdScan::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window gets further show events, for example when it is shown again after hiding. The list
    // is opened and the window centred on the first one, so later ones keep the user's search and
    // position.
    if (mostrada_) return;
    mostrada_ = true;
    // Runs under the guard because an exception must not travel through Qt's event handling. It
    // comes before the centring, as it changes the width.
    ui::guard([this] { prepararVista(); });
    if (QScreen* pantalla = screen())
        move(pantalla->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // the selection after the ignored characters waits until the window has painted
    QMetaObject::invokeMethod(this, &TvdScan::mensaje1108, Qt::QueuedConnection);
}

// Fits the window to its contents, sets caption and order, and runs the first search. It is
// reached from showEvent, or straight from Ejecutar when no window is shown, so it must not depend
// on the window being visible.
void TvdScan::prepararVista() {
    // isHidden tells whether the tariff group was hidden on purpose; isVisible would be false as
    // well while the window itself is not yet on screen.
    resize(busqueda::anchoVentana(Long_, !RadioGroupTarifa->isHidden()), height());
    // the wildcard note whole in its own type, inside the window
    const QFontMetrics nota(LabelComodin->font());
    int ancho = 0;
    for (const QString& linea : LabelComodin->text().split(u'\n'))
        ancho = std::max(ancho, nota.horizontalAdvance(linea));
    ancho = std::max(215, ancho + 6);
    // The note moves left when it would pass the right edge, with 4 pixels to spare: in a window
    // 614 wide a note of 240 stands at 370 instead of 395. The height is at least 34 and otherwise
    // two lines of its font.
    LabelComodin->setGeometry(std::min(395, width() - ancho - 4), 52, ancho,
                              std::max(34, 2 * nota.lineSpacing() + 2));

    // Hidden unless one of the two cases below shows it. Articles are tested first, so with both
    // flags set the article texts win.
    BotonF6->hide();
    if (FArticulos) {
        CheckBoxDescatalogados->show();
        BotonF6->setText(FCompras ? QStringLiteral("F6   Alta Rápida")
                                  : QStringLiteral("F6   Ver Stocks"));
        BotonF6->show();
    } else if (FClientes) {
        CheckBoxDescatalogados->hide();
        BotonF6->setText(QStringLiteral("F6   Alta Rápida"));
        BotonF6->show();
    }

    switch (FTipoOrdenacion) {
        case 0:
            ComboBusquedas->setEditText(QStringLiteral("Código"));
            ponerCaption(QStringLiteral(" Búsqueda por Código de "));
            break;
        case 1:
            ComboBusquedas->setEditText(QStringLiteral("Nombre"));
            ponerCaption(QStringLiteral(" Búsqueda por Nombre de "));
            break;
        default:
            ComboBusquedas->setEditText(QStringLiteral("Scan por Nombre"));
            ponerCaption(QStringLiteral(" Scan por Nombre de "));
            break;
    }
    FCampoOrdenacion = FTipoOrdenacion == 0 ? FScanCampoCodigo : FScanCampoNombre;
    // The field the cursor search uses: the first listed column for the code, the second for name
    // and scan. With a single column, campoDeColumna gives that one.
    campoBusqueda_ = campoDeColumna(FTipoOrdenacion == 0 ? 0 : 1);

    // Marks the first load, in which MostrarDatos may leave a large article or client list closed
    // when there is no text to search.
    FCargandoSN = true;
    MostrarDatos();
    FCargandoSN = false;
    // After the search, because MostrarDatos may have moved Auxtecleado into FTextoScan.
    EditBuscar->setText(FTextoScan);
}

void TvdScan::mensaje1108() {
    QCoreApplication::processEvents();
    // With "__45" and 2 ignored characters the selection starts at 2 and is 2 long, so typing
    // replaces the "45" and keeps the wildcards in front. A text shorter than the count gives a
    // length of 0.
    if (FNumero_Caract_Ignorar_Codigo > 0) {
        const int n = FNumero_Caract_Ignorar_Codigo;
        EditBuscar->setSelection(n, std::max(0, int(EditBuscar->text().size()) - n));
    }
}

// With a screen, exec shows the dialog and showEvent prepares it. Headless there is no show event,
// so the first search is run here and the user's choice is replaced by a code asked for through
// the message service. The result is set as exec would leave it.
int TvdScan::Ejecutar() {
    if (!ui::headless()) return exec();
    // the picker: the same search, then a code from the answers
    prepararVista();
    const std::optional<QString> respuesta =
        ui::messages().requestText(windowTitle(), QStringLiteral("Código"), EditBuscar->text());
    if (!respuesta) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // The answer must be the whole value of the first column, in capitals or not. A successful
    // locate also leaves the query on that row, as a choice in the grid would.
    if (vdQueryScan.active() && vdQueryScan.fieldCount() > 0 &&
        vdQueryScan.locate(vdQueryScan.field(0)->fieldName(), *respuesta,
                           {.caseInsensitive = true, .partialKey = false})) {
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    // An answer that matches no row is an error and not a cancel, so a wrong script does not pass
    // as a user who closed the window.
    throw ui::ScriptError(QStringLiteral("La respuesta «%1» no es ningún código de «%2»")
                              .arg(*respuesta, windowTitle())
                              .toStdString());
}

void TvdScan::ponerCaption(const QString& separador) {
    setWindowTitle(FCaptionVentana + separador + FTabla);
}

// An index past the end falls back to the first column. An empty list gives an empty name, for
// which posicionar does nothing.
QString TvdScan::campoDeColumna(int indice) const {
    if (FFormatoCamposQuery.isEmpty()) return {};
    if (indice >= FFormatoCamposQuery.size()) indice = 0;
    return campoDeLinea(FFormatoCamposQuery[indice]);
}

// ---------------------------------------------------------------------------------------------
// The search

void TvdScan::darParametros(TvdIBQuery& query) const {
    // Values come in a fixed order of preference: those construirScan made for its own conditions,
    // then the tariff chosen in the window, then the caller's. A name found in none of them is
    // left as it is. The list and the count both pass through here, so they work with the same
    // values. Call it after setSelectSql, since the parameters walked are those of the statement
    // in place.
    data::Params& params = query.params();
    for (int i = 0; i < params.count(); ++i) {
        data::Param& p = params.at(i);
        bool hecho = false;
        for (const auto& v : valores_) {
            if (p.name().compare(v.first, Qt::CaseInsensitive) == 0) {
                p.setValue(v.second);
                hecho = true;
            }
        }
        if (hecho) continue;
        if (usarTarifa_ &&
            p.name().compare(QLatin1String("ParCodigoTarifa"), Qt::CaseInsensitive) == 0) {
            p.setValue(tarifa_);
            continue;
        }
        if (const data::Param* dado = FParametrosQuery.find(p.name())) p.setValue(dado->value());
    }
}

void TvdScan::MostrarDatos() {
    try {
        // The one case that stays closed: a large window on articles or clients, on its first
        // load, with no text. The statement and columns are still prepared, and the user's first
        // search opens the list.
        const bool abrir =
            !(FVerGrande && (FArticulos || FClientes) && FCargandoSN && FTextoScan.isEmpty());
        vdQueryScan.close();

        busqueda::PeticionScan peticion;
        peticion.lineas = FTextoSQL;
        peticion.campoCodigo = FScanCampoCodigo;
        peticion.campoNombre = FScanCampoNombre;
        peticion.alias = FAbreviaturaTabla;
        peticion.tipoOrdenacion = FTipoOrdenacion;
        peticion.texto = FTextoScan;
        peticion.repetidos = FRepetidos;
        // Tells the builder that a unique key is among the listed columns, so rows cannot repeat.
        peticion.claveEnLista = claveEnLista_;
        peticion.compras = FCompras;
        peticion.articulos = FArticulos;
        peticion.verDescatalogados = CheckBoxDescatalogados->isChecked();
        peticion.usarEmpresa = FUsarEmpresa;
        peticion.usarGrupoEmpresas = FUsarGrupoEmpresas;
        peticion.grupoEmpresas = FGrupoEmpresas;
        peticion.groupBy = GroupBy;
        peticion.orderBy = OrderBy;
        const busqueda::SentenciaScan sentencia = busqueda::construirScan(peticion);
        // Three results outlive this call: ordenar reorders lineasScan_, contar wraps sinOrden_,
        // and darParametros reads valores_ for both queries.
        lineasScan_ = sentencia.lineas;
        sinOrden_ = sentencia.sinOrden;
        valores_ = sentencia.parametros;
        vdQueryScan.setSelectSql(busqueda::texto(lineasScan_));
        darParametros(vdQueryScan);
        // Applied before opening so that the headings stand even when the list stays closed, and
        // again afterwards, when the fields of the open query exist.
        aplicarColumnas();
        LabelRegistros->setText(kNumeroRegistros + QStringLiteral("¿?"));
        if (!abrir) return;

        try {
            vdQueryScan.open();
            aplicarColumnas();
            formatearCampos();
        } catch (const std::exception& e) {
            // Errors that are not for showing go up to the caller. The rest are shown here, and
            // cajaError closes the query, so there is nothing to position or count.
            if (!seMuestraEnApertura(e)) throw;
            cajaError(QStringLiteral("Error en SCAN: ") + textoExcepcion(e));
            return;
        }

        // counted after positioning: once it has fetched every row, they are the count
        if (!Auxtecleado.isEmpty()) {
            FTextoScan = Auxtecleado;
            EditBuscar->setText(FTextoScan);
            // the list has just opened on its first row: the rows the search fetches reach the
            // grid at once, when it stands on the row found, and not a block at a time
            vdQueryScan.disableControls();
            try {
                posicionar(FTextoScan);
            } catch (...) {
                // The failed search must not leave the grid disconnected or the label at "¿?", so
                // both are put right before the error goes on to the outer handlers.
                vdQueryScan.enableControls();
                if (FContarRegistros) contar();
                throw;
            }
            vdQueryScan.enableControls();
        }
        if (FContarRegistros) contar();
    } catch (const db::Error& e) {
        cajaError(e.message());
    } catch (const std::exception& e) {
        if (!seMuestraEnApertura(e)) throw;
        cajaError(QStringLiteral("Error NO base datos: ") + textoExcepcion(e));
    }
}

// Avoids a second statement when the rows are already here: a list fetched to its end knows its
// own count. Otherwise the count runs on the unordered statement, as the order does not change the
// number of rows.
void TvdScan::contar() {
    qint64 contador = 0;
    if (vdQueryScan.allFetched()) {
        contador = vdQueryScan.recordCount();
    } else {
        int columnas = 0;
        // Counts the fields that come from the statement and leaves out other kinds, which have no
        // column in the SELECT.
        for (int i = 0; i < vdQueryScan.fieldCount(); ++i)
            if (vdQueryScan.field(i)->kind() == data::FieldKind::Data) ++columnas;
        vdQueryScanCount.close();
        vdQueryScanCount.setSelectSql(busqueda::sentenciaCuenta(sinOrden_, columnas));
        // The count statement has just been replaced, so its parameters need their values again.
        darParametros(vdQueryScanCount);
        vdQueryScanCount.open();
        contador = vdQueryScanCount.fieldByName(QStringLiteral("contador")).asLargeInt();
        vdQueryScanCount.close();
    }
    LabelRegistros->setText(kNumeroRegistros + QString::number(contador));
}

// True when the select list holds a single-column unique key of its one table: no two rows can
// then be equal. A join is refused at once, because it can repeat a row of the keyed table. A
// missing or detached database gives false.
bool TvdScan::listaConClave(db::Database* DataBase) const {
    if (!DataBase || !DataBase->attached() || !busqueda::unaSolaTabla(FTextoSQL)) return false;
    QStringList claves;
    try {
        claves = clavesUnicas(*DataBase, FTabla);
    } catch (const std::exception&) {
        return false;  // without the catalogue the list keeps its DISTINCT
    }
    for (const QString& columna : busqueda::columnasSeleccion(FTextoSQL)) {
        QString nombre = columna;
        const qsizetype punto = nombre.lastIndexOf(u'.');
        // A qualified column counts when its prefix is the alias or the table name: with alias A,
        // "A.CODIGO" is tested as "CODIGO", while "B.CODIGO" is passed over. Unqualified names are
        // tested as they stand.
        if (punto >= 0) {
            const QString prefijo = nombre.left(punto);
            if (prefijo.compare(FAbreviaturaTabla, Qt::CaseInsensitive) != 0 &&
                prefijo.compare(FTabla, Qt::CaseInsensitive) != 0)
                continue;
            nombre = nombre.mid(punto + 1);
        }
        if (claves.contains(nombre.toUpper())) return true;
    }
    return false;
}

// Shows the error and then closes the query, so the window stays up with an empty list. posicionar
// and pulsarF6 check for a closed query and cope with that state. A second error while closing is
// dropped, as the first has been shown.
void TvdScan::cajaError(const QString& texto) {
    ui::messages().error(QStringLiteral("Error"),
                         QStringLiteral("Error en el Scan, detalles:\r\n") + texto);
    try {
        vdQueryScan.close();
    } catch (...) {
    }
}

void TvdScan::aplicarColumnas() {
    try {
        vdDBGridScan->setSelected(FFormatoCamposQuery);
    } catch (const std::exception& e) {
        // A column list the grid refuses is reported and the search goes on, unless the error is
        // of the kind that must go up.
        if (!seMuestraEnApertura(e)) throw;
        avisoPlano(QStringLiteral("Error formateando Campos\r\n") + textoExcepcion(e));
    }
}

void TvdScan::formatearCampos() {
    // the statement's qualified column of each listed field, for the searches on it
    if (Usar_OrigenFormatoCampos) {
        // The two lists are matched by index as far as the shorter one goes. A blank origin or a
        // column the query lacks leaves that field's origin as it was.
        for (qsizetype i = 0;
             i < FFormatoCamposQuery.size() && i < FOrigenFormatoCamposQuery.size(); ++i) {
            const QString origen = FOrigenFormatoCamposQuery[i].trimmed();
            data::Field* f = vdQueryScan.findField(campoDeLinea(FFormatoCamposQuery[i]));
            if (f && !origen.isEmpty()) f->setOrigin(origen);
        }
    }
    for (int i = 0; i < vdQueryScan.fieldCount(); ++i) {
        data::Field* f = vdQueryScan.field(i);
        const data::FieldType tipo = f->dataType();
        // Tested before the numeric types, so a SmallInt becomes a check box of 1 and 0 and gets
        // no number format. Other numbers are grouped with up to two decimals, 1234.5 as 1,234.5,
        // and dates are shown day first.
        if (tipo == data::FieldType::Boolean || tipo == data::FieldType::SmallInt)
            vdDBGridScan->AsignarCasilla(f->fieldName(), QStringLiteral("1"), QStringLiteral("0"));
        else if (data::isNumericType(tipo))
            f->setDisplayFormat(QStringLiteral("#,##0.##"));
        else if (tipo == data::FieldType::DateTime || tipo == data::FieldType::Date)
            f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
}

// Moves to a row whose searched field begins with the text, in capitals or not: "cas" can stop at
// "Castellana". It filters nothing. A closed list, or a search column missing from the query,
// makes it return quietly.
void TvdScan::posicionar(const QString& texto) {
    if (!vdQueryScan.active() || campoBusqueda_.isEmpty() || !vdQueryScan.findField(campoBusqueda_))
        return;
    vdQueryScan.locate(campoBusqueda_, texto, {.caseInsensitive = true, .partialKey = true});
}

// ---------------------------------------------------------------------------------------------
// User actions

bool TvdScan::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* tecla = static_cast<QKeyEvent*>(event);
    const int key = tecla->key();
    switch (key) {
        // Handled for whichever control has the focus. Returning true ends the key here, so the
        // control does not act on it as well.
        case Qt::Key_F2:
            ui::guard([this] { cambiarOrden(0); });
            return true;
        case Qt::Key_F4:
            ui::guard([this] { cambiarOrden(1); });
            return true;
        case Qt::Key_F5:
            ui::guard([this] { cambiarOrden(2); });
            return true;
        case Qt::Key_F6:
            ui::guard([this] { pulsarF6(); });
            return true;
        default:
            break;
    }
    if (watched == EditBuscar && key == Qt::Key_Down) {
        vdDBGridScan->setFocus();
        return true;
    }
    if (watched == vdDBGridScan) {
        // Taken before the grid sees it, so that Enter chooses the current row.
        if (esEnter(key)) {
            accept();
            return true;
        }
        // Stops the search while typing but lets the key go on to the grid.
        if (key == Qt::Key_Backspace) FAutoScan = false;
    }
    return QDialog::eventFilter(watched, event);
}

// Shared by the buttons and the function keys. The text in the edit becomes both the condition and
// the place to go to, so the new order starts from what the user sees typed. tipo must be 0, 1 or
// 2, as it indexes the captions.
void TvdScan::cambiarOrden(int tipo) {
    static const QString separadores[] = {
        QStringLiteral(" Búsqueda por Código de "),
        QStringLiteral(" Búsqueda por Nombre de "),
        QStringLiteral(" Scan por Nombre de "),
    };
    try {
        FTipoOrdenacion = tipo;
        ponerCaption(separadores[tipo]);
        FCampoOrdenacion = tipo == 0 ? FScanCampoCodigo : FScanCampoNombre;
        campoBusqueda_ = campoDeColumna(tipo == 0 ? 0 : 1);
        FTextoScan = EditBuscar->text();
        Auxtecleado = FTextoScan;
        MostrarDatos();
        EditBuscar->setFocus();
    } catch (const ui::ScriptError&) {
        // A script error has to reach whoever runs the script. Other exceptions end here, after
        // MostrarDatos has shown the ones it handles itself.
        throw;
    } catch (...) {
    }
}

void TvdScan::elegirColumna(int indice) {
    if (indice < 0 || indice >= FFormatoCamposQuery.size()) return;
    const QString entrada = ComboBusquedas->itemText(indice);
    const QString campoLista = campoDeLinea(FFormatoCamposQuery[indice]);
    QString columna = campoLista;
    // The origin is preferred for the statement, since it can name the table the column comes
    // from. campoLista stays the name the open query knows, which posicionar needs.
    if (Usar_OrigenFormatoCampos && indice < FOrigenFormatoCamposQuery.size()) {
        const QString origen = campoDeLinea(FOrigenFormatoCamposQuery[indice]);
        if (!origen.isEmpty()) columna = origen;
    }

    int tipo = 2;
    QString caption;
    // The first two columns are the code and name orders and search again with the text in force.
    // Further columns are scans and ask for a text of their own, before anything but local values
    // has changed, so a cancel needs no undoing.
    if (indice == 0 || indice == 1) {
        tipo = indice;
        caption = FCaptionVentana + QStringLiteral(" Búsqueda por ") + entrada;
    } else {
        const std::optional<QString> texto =
            ui::messages().requestText(QStringLiteral("Scan por ") + text::upperSpanish(entrada),
                                       QStringLiteral("Cadena a Buscar"), QString());
        // nothing asked for: the list stays as it is
        if (!texto || texto->isEmpty()) return;
        FTextoScan = *texto;
        caption = FCaptionVentana + QStringLiteral(" Scan por ") + entrada;
    }
    FTipoOrdenacion = tipo;
    setWindowTitle(caption);
    campoBusqueda_ = campoLista;
    // With alias A, "NOMBRE" becomes "A.NOMBRE", while "B.NOMBRE" already has its table and is
    // kept.
    const QString calificada =
        columna.contains(u'.') ? columna : FAbreviaturaTabla + u'.' + columna;
    // construirScan is given just a code and a name column, so the chosen column takes the place
    // of the name.
    FScanCampoNombre = calificada;
    FCampoOrdenacion = calificada;
    // With no text the new order and caption are set but the list is not read again.
    if (!FTextoScan.isEmpty()) {
        MostrarDatos();
        EditBuscar->setFocus();
    }
}

// Either searches again or moves the cursor. Unless the window is large and also works as a large
// one, a text of more than four characters reopens the list when autoscan is on: "tuer" just
// positions, "tuerc" runs the statement. Auxtecleado is noted first because MostrarDatos positions
// on it after opening.
void TvdScan::alTeclear(const QString& texto) {
    if (!FVerGrande || !FFunciona_como_Grande) {
        Auxtecleado = texto;
        if (texto.size() > 4 && FAutoScan) {
            FTextoScan = texto;
            MostrarDatos();
            return;
        }
    }
    posicionar(texto);
}

void TvdScan::cambiarTarifa() {
    // From here on darParametros gives the chosen tariff to ParCodigoTarifa ahead of the caller's
    // value. The list is then read again, as its rows may depend on it.
    usarTarifa_ = true;
    tarifa_ = RadioCliente->isChecked() ? FCodTarifaCli : FCodTarifa;
    MostrarDatos();
}

void TvdScan::pulsarTitulo(const QString& campo) {
    FieldName = campo;
    OrdenarPorCampo.clear();
    // The original lines are searched because the tabbed copies have lost the '@' marks the title
    // is read from. A field with no title there is named by its display label.
    for (const QString& linea : FFormatoCamposOriginal)
        if (campoDeLinea(linea).compare(campo, Qt::CaseInsensitive) == 0)
            OrdenarPorCampo = tituloDeLinea(linea);
    if (OrdenarPorCampo.isEmpty())
        if (const data::Field* f = vdQueryScan.findField(campo))
            OrdenarPorCampo = f->displayLabel();
    vdDBGridScan->setSelectedField(campo);
    aplicarColumnas();
    AccionAscendente->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") +
                              OrdenarPorCampo);
    AccionDescendente->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") +
                               OrdenarPorCampo);
    // popup returns at once and the order is chosen later, which is why FieldName is kept in the
    // window for ordenar to read.
    MenuOrdenar->popup(QCursor::pos());
}

void TvdScan::ordenar(bool descendente) {
    // No title pressed yet, or a field the query does not have, gives a null field and the notice
    // below.
    const data::Field* f = FieldName.isEmpty() ? nullptr : vdQueryScan.findField(FieldName);
    if (!f) {
        avisoPlano(QStringLiteral("Error, Imposible Ordenar por este Campo"));
        return;
    }
    // by its place in the select list: a name could be ambiguous between joined tables
    const QString posicion = QString::number(f->index() + 1);
    // The grid must not follow the query while it is closed and its statement changed. Both ways
    // out enable the controls again, the failing one before it rethrows.
    vdQueryScan.disableControls();
    try {
        vdQueryScan.close();
        // The reordered lines are kept, so a second order starts from them. The position was
        // worked out while the query was open and counts from 1, so the field with index 2 gives
        // "3". The next MostrarDatos builds the lines afresh and this order is gone.
        lineasScan_ = busqueda::ordenarPor(lineasScan_, {posicion}, descendente);
        vdQueryScan.setSelectSql(busqueda::texto(lineasScan_));
        // Given again because the statement was replaced. The row count needs no update, as the
        // same rows come back in another order.
        darParametros(vdQueryScan);
        vdQueryScan.PrepararQuery();
        vdQueryScan.open();
    } catch (...) {
        vdQueryScan.enableControls();
        throw;
    }
    vdQueryScan.enableControls();
    // Reopening calls for the column layout and the field formats again, as after the open in
    // MostrarDatos.
    aplicarColumnas();
    formatearCampos();
}

// Does nothing without a handler. The code passed on is the first column of the current row, or an
// empty text when the list is closed, which is how a large article list starts, so a handler must
// expect an empty code.
void TvdScan::pulsarF6() {
    if (!FOnF6Click) return;
    const QString codigo = vdQueryScan.active() && vdQueryScan.fieldCount() > 0
                               ? vdQueryScan.field(0)->asString()
                               : QString();
    FOnF6Click(*EditBuscar, codigo);
}
