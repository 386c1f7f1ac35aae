/*
 * Composes the WHERE filter of a grid's list query one field at a time, and loads or stores such
 * compositions in FILTROSBUSQUEDAS. AsignarRejilla has to run first: it supplies the grid, the
 * starting filter and the field lists that the other methods index by row. SeleccionarCampo then
 * picks the value page for the field's type, and AnadirCondicionActual turns that page into a
 * WHERE line and a readable line. Deleting relies on readable row n and ClausulaWhere line n
 * belonging together. CargarFiltro replaces the whole composition, and NuevoFiltro with
 * NumeroFiltro tells Guardar whether to insert a row or change the loaded one.
 */
#include "shell/filtros/TFormDialogoFiltrar.h"

#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/rejilla/columnasrejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/filtros/TFormInsertarFiltro.h"
#include "shell/filtros/constructorfiltro.h"
#include "shell/filtros/dialogosfiltro.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/mensajes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These values double as page indexes of PaginasValor. The constructor inserts the pages in this
// same order, and QStackedWidget appends when an index lies past the end, so a new page needs both
// its enum position and its insertWidget call in sequence.
enum Pagina { kTexto, kNumericos, kFechas, kLogico };

// Falls back to user 0 when the main form does not exist, so the lookup and the saving code can
// run without it.
int UsuarioEjecucion() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdUsuario : 0;
}

// Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in an edit would
// then click one of them. Switching that off leaves Enter to eventFilter, which uses it to move
// between bounds or add the condition.
QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Builds the widgets and wires them, but leaves them without data. The lookup gets its SQL here
// and its database only in AsignarRejilla, and its two parameters are bound just before each
// search.
TFormDialogoFiltrar::TFormDialogoFiltrar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoFiltrar"));
    setWindowTitle(QStringLiteral("Filtrar Información"));
    setModal(true);
    resize(760, 520);
    auto* todo = new QGridLayout(this);

    auto* grupoCampos = new QGroupBox(QStringLiteral("Campos Disponibles"), this);
    auto* capaCampos = new QVBoxLayout(grupoCampos);
    ListBoxOrigenCampos = new QListWidget(grupoCampos);
    ListBoxOrigenCampos->setObjectName(QStringLiteral("ListBoxOrigenCampos"));
    capaCampos->addWidget(ListBoxOrigenCampos);
    todo->addWidget(grupoCampos, 0, 0, 3, 1);

    auto* grupoCampo = new QGroupBox(QStringLiteral("Campo seleccionado"), this);
    auto* capaCampo = new QVBoxLayout(grupoCampo);
    EditCampo = new QLineEdit(grupoCampo);
    EditCampo->setObjectName(QStringLiteral("EditCampo"));
    // Shows the title of the chosen field and cannot be typed into; SeleccionarCampo fills it and
    // LimpiarEleccion empties it.
    EditCampo->setReadOnly(true);
    capaCampo->addWidget(EditCampo);
    PaginasValor = new QStackedWidget(grupoCampo);
    PaginasValor->setObjectName(QStringLiteral("PaginasValor"));
    capaCampo->addWidget(PaginasValor);
    todo->addWidget(grupoCampo, 0, 1);

    // "Texto"
    auto* texto = new QGroupBox(QStringLiteral("Texto"));
    texto->setObjectName(QStringLiteral("TabSheetTexto"));
    auto* capaTexto = new QGridLayout(texto);
    capaTexto->addWidget(new QLabel(QStringLiteral("Información a Buscar"), texto), 0, 0, 1, 2);
    EditInformacion = new QLineEdit(texto);
    EditInformacion->setObjectName(QStringLiteral("EditInformacion"));
    capaTexto->addWidget(EditInformacion, 1, 0, 1, 2);
    capaTexto->addWidget(new QLabel(QStringLiteral("Comodines:"), texto), 2, 0);
    capaTexto->addWidget(new QLabel(QStringLiteral("*  Cualquier Letra\n?  Una Letra"), texto), 2,
                         1);
    // Both radio buttons share the parent "texto", which is what makes them exclude each other
    // without a QButtonGroup.
    RadioIgual = new QRadioButton(QStringLiteral("Igual"), texto);
    RadioIgual->setObjectName(QStringLiteral("RadioIgual"));
    RadioDistinto = new QRadioButton(QStringLiteral("Distinto"), texto);
    RadioDistinto->setObjectName(QStringLiteral("RadioDistinto"));
    RadioIgual->setChecked(true);
    capaTexto->addWidget(RadioIgual, 3, 0);
    capaTexto->addWidget(RadioDistinto, 3, 1);
    // The page was created without a parent; the stack takes ownership of it here, as it does with
    // the other three.
    PaginasValor->insertWidget(kTexto, texto);

    // "Numéricos": digits, "." grouping, "," decimals, a sign or parentheses, an exponent
    auto* numeros = new QGroupBox(QStringLiteral("Numéricos"));
    numeros->setObjectName(QStringLiteral("TabSheetNumericos"));
    auto* capaNumeros = new QGridLayout(numeros);
    // Checks the shape while typing, not the number: "-1.234,56", "(12,5)" and "1,5e3" pass,
    // "1,234.5" is stopped at the point after the comma, and an empty text or oddly placed points
    // also pass. It only restrains the user, since setText() from code goes in unchecked.
    auto* validador = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+(]?[0-9.]*(,[0-9]*)?([eE][-+]?[0-9]*)?\\)?")), this);
    EditDesde = new QLineEdit(numeros);
    EditDesde->setObjectName(QStringLiteral("EditDesde"));
    EditHasta = new QLineEdit(numeros);
    EditHasta->setObjectName(QStringLiteral("EditHasta"));
    for (QLineEdit* e : {EditDesde, EditHasta}) e->setValidator(validador);
    capaNumeros->addWidget(new QLabel(QStringLiteral("Desde Valor:"), numeros), 0, 0);
    capaNumeros->addWidget(EditDesde, 0, 1);
    capaNumeros->addWidget(new QLabel(QStringLiteral("Hasta Valor:"), numeros), 1, 0);
    capaNumeros->addWidget(EditHasta, 1, 1);
    PaginasValor->insertWidget(kNumericos, numeros);

    // "Fechas"
    auto* fechas = new QGroupBox(QStringLiteral("Fechas"));
    fechas->setObjectName(QStringLiteral("TabSheetFechas"));
    auto* capaFechas = new QGridLayout(fechas);
    FechaDesde = new QDateEdit(fechas);
    FechaDesde->setObjectName(QStringLiteral("DateTimePickerDesde"));
    FechaHasta = new QDateEdit(fechas);
    FechaHasta->setObjectName(QStringLiteral("DateTimePickerHasta"));
    for (QDateEdit* f : {FechaDesde, FechaHasta}) {
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    capaFechas->addWidget(new QLabel(QStringLiteral("Desde Fecha:"), fechas), 0, 0);
    capaFechas->addWidget(FechaDesde, 0, 1);
    capaFechas->addWidget(new QLabel(QStringLiteral("Hasta Fecha:"), fechas), 1, 0);
    capaFechas->addWidget(FechaHasta, 1, 1);
    PaginasValor->insertWidget(kFechas, fechas);

    // "Lógico"
    auto* logico = new QGroupBox(QStringLiteral("Lógico"));
    logico->setObjectName(QStringLiteral("TabSheetLogico"));
    auto* capaLogico = new QHBoxLayout(logico);
    capaLogico->addWidget(new QLabel(QStringLiteral("Seleccione valor:"), logico));
    ComboLogico = new QComboBox(logico);
    ComboLogico->setObjectName(QStringLiteral("ComboBoxLogico"));
    // The 1 and 0 stored as item data are what AnadirCondicionActual reads, so the captions can
    // change without touching the condition.
    ComboLogico->addItem(QStringLiteral("Verdadero"), 1);
    ComboLogico->addItem(QStringLiteral("Falso"), 0);
    capaLogico->addWidget(ComboLogico);
    PaginasValor->insertWidget(kLogico, logico);
    // No value page is visible until a field is chosen; MostrarPagina shows the stack and
    // LimpiarEleccion hides it again.
    PaginasValor->setVisible(false);

    auto* acciones = new QHBoxLayout;
    BitBtnAnadirCampo = Boton(this, "BitBtnAnadirCampo", QStringLiteral("Aplicar Campo Seleccionado al Filtro"));
    BitBtnBorrarCampo = Boton(this, "BitBtnBorrarCampo", QStringLiteral("Borrar Campo del Filtro Seleccionado"));
    BitBtnBorrarTodo = Boton(this, "BitBtnBorrarTodo", QStringLiteral("Borrar Todo el Filtro"));
    for (QPushButton* b : {BitBtnAnadirCampo, BitBtnBorrarCampo, BitBtnBorrarTodo})
        acciones->addWidget(b);
    todo->addLayout(acciones, 1, 1);

    auto* grupoFiltro = new QGroupBox(QStringLiteral("Líneas del Filtro Actual"), this);
    auto* capaFiltro = new QGridLayout(grupoFiltro);
    ListBoxFiltro = new QListWidget(grupoFiltro);
    ListBoxFiltro->setObjectName(QStringLiteral("ListBoxFiltro"));
    ListBoxFiltro->setToolTip(QStringLiteral("Composición del Filtro Actual"));
    capaFiltro->addWidget(ListBoxFiltro, 0, 0, 1, 2);
    BitBtnGuardar = Boton(grupoFiltro, "BitBtnGuardar", QStringLiteral("Guardar"));
    BitBtnModoExperto = Boton(grupoFiltro, "BitBtnModoExperto", QStringLiteral("Modo Experto"));
    BitBtnModoExperto->setToolTip(QStringLiteral("Modifica la Claúsula Where"));
    capaFiltro->addWidget(BitBtnGuardar, 1, 0);
    capaFiltro->addWidget(BitBtnModoExperto, 1, 1);
    todo->addWidget(grupoFiltro, 2, 1);

    auto* grupoNombre = new QGroupBox(QStringLiteral("Filtro Actual"), this);
    auto* capaNombre = new QHBoxLayout(grupoNombre);
    vdDBEditLookupNombreFiltro = new TvdDBEditLookup(grupoNombre);
    vdDBEditLookupNombreFiltro->setObjectName(QStringLiteral("vdDBEditLookupNombreFiltro"));
    BitBtnSeleccionarFiltro = Boton(grupoNombre, "BitBtnSeleccionarFiltro", QStringLiteral("Seleccionar &Filtro"));
    capaNombre->addWidget(vdDBEditLookupNombreFiltro);
    capaNombre->addWidget(BitBtnSeleccionarFiltro);
    todo->addWidget(grupoNombre, 3, 0, 1, 2);

    auto* botones = new QHBoxLayout;
    BitBtnObservaciones = Boton(this, "BitBtnObservaciones", QStringLiteral("Modificar Observaciones"));
    BitBtnAplicar = Boton(this, "BitBtnAplicar", QStringLiteral("&Aplicar"));
    BitBtnCancelar = Boton(this, "BitBtnCancelar", QStringLiteral("&Cancelar"));
    botones->addWidget(BitBtnObservaciones);
    botones->addStretch();
    botones->addWidget(BitBtnAplicar);
    botones->addWidget(BitBtnCancelar);
    todo->addLayout(botones, 4, 0, 1, 2);

    // the saved filters' lookup: the visible filters of this list
    vdDBEditLookupNombreFiltro->setSQL(
        {QStringLiteral("SELECT NOMBREFILTRO, IDFILTROSBUSQUEDAS, NOMBREQUERY, CAMPOSSELECCIONADOS,"),
         QStringLiteral(" CLAUSULAWHERE, CAMPOSORDENACION, COLUMNASGRIDVISUALIZAR, PRIVADO,"),
         QStringLiteral(" FILTRODEFECTO, OBSERVACIONES, USUARIOALTA"),
         QStringLiteral("FROM FILTROSBUSQUEDAS"),
         QStringLiteral("WHERE ( (NombreQuery = :ParNombreQuery) AND ( (Privado = 0) OR ( "
                        "(Privado = 1) AND (UsuarioAlta = :ParUsuarioAlta) ) ) )")});
    vdDBEditLookupNombreFiltro->FormatoCampos = {QStringLiteral("NOMBREFILTRO@35@Filtro")};
    // The row confirmed in the lookup goes straight to CargarFiltro, which replaces the
    // composition on screen.
    vdDBEditLookupNombreFiltro->OnConfirmarCambios = [this](QWidget&) {
        CargarFiltro(vdDBEditLookupNombreFiltro->DataSetResultado());
    };

    // The editors need the filter for Enter and Escape. The lookup needs it also for FocusIn,
    // which binds its parameters before the user searches.
    for (QObject* o : {static_cast<QObject*>(EditInformacion), static_cast<QObject*>(EditDesde),
                       static_cast<QObject*>(EditHasta), static_cast<QObject*>(FechaDesde),
                       static_cast<QObject*>(FechaHasta), static_cast<QObject*>(ComboLogico),
                       static_cast<QObject*>(vdDBEditLookupNombreFiltro)})
        o->installEventFilter(this);

    // itemClicked comes from the mouse only, so the setCurrentRow() inside SeleccionarCampo does
    // not call it a second time.
    ui::connectGuarded(ListBoxOrigenCampos, &QListWidget::itemClicked, this,
                       [this](QListWidgetItem* i) { SeleccionarCampo(ListBoxOrigenCampos->row(i)); });
    ui::connectGuarded(BitBtnAnadirCampo, &QPushButton::clicked, this, [this] { AnadirCondicionActual(); });
    ui::connectGuarded(BitBtnBorrarCampo, &QPushButton::clicked, this, [this] { BorrarLineaSeleccionada(); });
    // A double click is easily made by accident, so this path asks first, while the delete button
    // acts at once.
    ui::connectGuarded(ListBoxFiltro, &QListWidget::itemDoubleClicked, this, [this] {
        if (ConfirmarProceso(QStringLiteral("Confirmación"),
                             QStringLiteral("\n\r    ¿Desea Borrar este Filtro?")))
            BorrarLineaSeleccionada();
    });
    ui::connectGuarded(BitBtnBorrarTodo, &QPushButton::clicked, this, [this] { BorrarTodo(); });
    ui::connectGuarded(BitBtnModoExperto, &QPushButton::clicked, this, [this] { ModoExperto(); });
    ui::connectGuarded(BitBtnObservaciones, &QPushButton::clicked, this,
                       [this] { ModificarObservaciones(); });
    ui::connectGuarded(BitBtnGuardar, &QPushButton::clicked, this, [this] { Guardar(); });
    // The parameters are bound explicitly because setFocus() raises no FocusIn when the lookup
    // already has the focus. The F2 press is then delivered synchronously by sendEvent, which does
    // not take ownership, so an event on the stack is enough.
    ui::connectGuarded(BitBtnSeleccionarFiltro, &QPushButton::clicked, this, [this] {
        PrepararBusquedaFiltros();
        vdDBEditLookupNombreFiltro->setFocus();
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(vdDBEditLookupNombreFiltro, &f2);
    });
    // The codes follow the order of Respuestas() counted from 1. The 2 for cancelling is neither
    // QDialog::Accepted (1) nor Rejected (0), so code that tests for those two does not recognise
    // it.
    ui::connectGuarded(BitBtnAplicar, &QPushButton::clicked, this, [this] { done(1); });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { done(2); });
}

// The table belongs to DatosComunes and outlives this dialog, so an edit left open here would
// still be pending for its next user.
TFormDialogoFiltrar::~TFormDialogoFiltrar() {
    // closing never leaves the saved filters half edited
    if (DatosComunes && DatosComunes->tFiltrosBusquedas.editing())
        DatosComunes->tFiltrosBusquedas.cancel();
}

// The order matters: position 0 pairs with done(1) and position 1 with done(2), and Ejecutar's
// callers compare against the position.
QStringList TFormDialogoFiltrar::Respuestas() {
    return {QStringLiteral("&Aplicar"), QStringLiteral("&Cancelar")};
}

// Saved filters are stored and searched under this name, so renaming the query component separates
// a list from its saved filters. Empty when the grid has no query.
QString TFormDialogoFiltrar::NombreConsulta() const {
    const TvdIBQuery* q = ConsultaDeRejilla(vdDBGridFiltrar);
    return q ? q->name() : QString();
}

// Decides in MostrarPagina whether a SmallInt is a yes/no value or a number; false while no grid
// is assigned.
bool TFormDialogoFiltrar::EsCasilla(const QString& Campo) const {
    return vdDBGridFiltrar && vdDBGridFiltrar->EsCasilla(Campo);
}

// Starts a fresh composition for the grid, which must not be null. The grid is stored first
// because NombreConsulta reads it for the title.
void TFormDialogoFiltrar::AsignarRejilla(TvdDBGrid* Grid, const QStringList& Lineas,
                                         const QStringList& Where) {
    vdDBGridFiltrar = Grid;
    if (DatosComunes && !DatosComunes->tFiltrosBusquedas.active())
        DatosComunes->AbrirtFiltrosBusquedas();
    const QString nombre = NombreConsulta();
    // Drops the first and last characters of the component name and puts an "s" back: "qClientes"
    // has 9 characters, mid(1, 7) gives "Cliente", and the title ends in "Clientes.". An empty
    // name gives just "s.".
    setWindowTitle(QStringLiteral("Filtrar Información de: ") + nombre.mid(1, nombre.size() - 2) +
                   QStringLiteral("s."));
    // The columns as the grid shows them now; Guardar hands them to the save dialog.
    ListaGridCampos = Grid->Selected();
    // The filter passed in counts as unsaved even if it came from a stored one, so Guardar inserts
    // until CargarFiltro locates a row.
    NuevoFiltro = true;
    NumeroFiltro = -1;
    vdDBEditLookupNombreFiltro->clear();
    BitBtnGuardar->setText(QStringLiteral("Guardar"));
    if (FormPrincipalTransportes)
        vdDBEditLookupNombreFiltro->setDataBase(&FormPrincipalTransportes->BaseDatosKESTREL);
    setLineasLegibles(Lineas);
    ClausulaWhere = Where;

    // Prefers the grid's initial column list over its current selection, which serves only when
    // there is no initial list.
    QStringList disenadas = Grid->ListaInicialColumnas();
    if (disenadas.isEmpty()) disenadas = Grid->Selected();
    ListBoxOrigenCampos->clear();
    NombreDeCampos.clear();
    AliasDeCampos.clear();
    // Fills the list box, NombreDeCampos and AliasDeCampos in step, so one row number addresses
    // all three. A field whose origin is empty still gets its entry: skipping it would shift each
    // later row, and SeleccionarCampo refuses it instead.
    for (const QString& e : disenadas) {
        const rejilla::EntradaColumna entrada = rejilla::EntradaColumna::leer(e);
        ListBoxOrigenCampos->addItem(entrada.tieneTitulo() ? entrada.titulo : entrada.campo);
        NombreDeCampos << entrada.campo;
        AliasDeCampos << OrigenDeCampo(Grid->dataSet(), entrada.campo);
    }
    // The active column may be absent from the list; indexOf then gives -1 and nothing is
    // preselected.
    if (data::Field* activo = Grid->SelectedField()) {
        const int fila = int(NombreDeCampos.indexOf(activo->fieldName()));
        if (fila >= 0) SeleccionarCampo(fila);
    }
}

int TFormDialogoFiltrar::Ejecutar() {
    return EjecutarDialogoFiltro(*this, Respuestas());
}

// Makes the row the current field, moves the grid to the same column, and sets up the value page
// with a starting value. A row out of range returns false silently, whereas a field without origin
// also shows a notice.
bool TFormDialogoFiltrar::SeleccionarCampo(int Fila) {
    if (Fila < 0 || Fila >= NombreDeCampos.size()) return false;
    // Without an origin there is nothing to name in the WHERE line. The earlier choice is dropped
    // too, otherwise the add button would still apply the previous field.
    if (AliasDeCampos.value(Fila).isEmpty()) {
        MostrarAviso(QStringLiteral("Campo no Válido"),
                     QStringLiteral("No se puede Filtrar por el campo: ") + NombreDeCampos[Fila]);
        LimpiarEleccion();
        return false;
    }
    // Must be set before MostrarPagina, which uses it together with TipoCampo to pick the page.
    filaCampo_ = Fila;
    ListBoxOrigenCampos->setCurrentRow(Fila);
    EditCampo->setEnabled(true);
    EditCampo->setText(ListBoxOrigenCampos->item(Fila)->text());
    data::DataSet* ds = vdDBGridFiltrar ? vdDBGridFiltrar->dataSet() : nullptr;
    data::Field* campo = ds ? ds->findField(NombreDeCampos[Fila]) : nullptr;
    if (vdDBGridFiltrar) vdDBGridFiltrar->setSelectedField(NombreDeCampos[Fila]);
    // With no dataset, or no such field in it, the type is taken as String, which leads to the
    // text page.
    TipoCampo = campo ? campo->dataType() : data::FieldType::String;
    MostrarPagina();
    // The value under the grid's cursor is offered only when there is a row to read it from. A
    // non-null campo implies a non-null ds, so the later tests can use ds directly.
    const bool conValor = campo && ds->active() && !ds->isEmpty();
    switch (PaginasValor->currentIndex()) {
    case kTexto:
        EditInformacion->setText(conValor ? campo->asString() : QString());
        RadioIgual->setChecked(true);
        break;
    case kNumericos:
        // Both bounds start with the same displayed value, so adding at once describes a range
        // from that value to itself; the user widens it by editing either end.
        EditDesde->setText(conValor ? campo->displayText() : QString());
        EditHasta->setText(EditDesde->text());
        break;
    case kFechas: {
        // A null date, or no row at all, starts the range at today because a QDateEdit has no
        // empty state to show.
        const QDate d = conValor && !campo->isNull() ? campo->asDateTime().date()
                                                     : QDate::currentDate();
        FechaDesde->setDate(d);
        FechaHasta->setDate(d);
        break;
    }
    case kLogico:
        // Starts at "Verdadero" whatever the row holds, unlike the other pages.
        ComboLogico->setCurrentIndex(0);
        break;
    }
    return true;
}

// Chooses the page from TipoCampo and the current field. A SmallInt goes to the logical page only
// when the grid treats it as a check box, and that test comes before the numeric one so that it
// wins. Types that match no branch stay on the text page.
void TFormDialogoFiltrar::MostrarPagina() {
    using data::FieldType;
    int pagina = kTexto;
    const QString campo = filaCampo_ >= 0 ? NombreDeCampos[filaCampo_] : QString();
    if (TipoCampo == FieldType::SmallInt && EsCasilla(campo))
        pagina = kLogico;
    else if (TipoCampo == FieldType::Boolean)
        pagina = kLogico;
    else if (data::isNumericType(TipoCampo))
        pagina = kNumericos;
    else if (TipoCampo == FieldType::Date || TipoCampo == FieldType::DateTime)
        pagina = kFechas;
    PaginasValor->setCurrentIndex(pagina);
    PaginasValor->setVisible(true);
}

// The -1 in filaCampo_ is what disables AnadirCondicionActual; the rest brings the list, the edit
// and the pages into line with it.
void TFormDialogoFiltrar::LimpiarEleccion() {
    filaCampo_ = -1;
    ListBoxOrigenCampos->clearSelection();
    ListBoxOrigenCampos->setCurrentRow(-1);
    PaginasValor->setVisible(false);
    EditCampo->clear();
    EditCampo->setEnabled(false);
}

// Collects the visible page into a CondicionFiltro and lets AnadirCondicion judge it. The page
// index decides which members are filled, so those of the other pages keep their defaults. False
// when no field is chosen or the condition is refused.
bool TFormDialogoFiltrar::AnadirCondicionActual() {
    if (filaCampo_ < 0) return false;
    CondicionFiltro c;
    // Never empty at this point, since SeleccionarCampo sets filaCampo_ only for a field with an
    // origin.
    c.Origen = AliasDeCampos[filaCampo_];
    c.Titulo = ListBoxOrigenCampos->item(filaCampo_)->text();
    switch (PaginasValor->currentIndex()) {
    case kTexto:
        c.Tipo = TipoCondicion::Texto;
        c.Texto = EditInformacion->text();
        c.Distinto = RadioDistinto->isChecked();
        break;
    case kNumericos:
        c.Tipo = TipoCondicion::Numero;
        c.Desde = EditDesde->text();
        c.Hasta = EditHasta->text();
        break;
    case kFechas:
        c.Tipo = TipoCondicion::Fecha;
        c.FechaDesde = FechaDesde->date();
        c.FechaHasta = FechaHasta->date();
        break;
    case kLogico:
        c.Tipo = TipoCondicion::Logico;
        c.Verdadero = ComboLogico->currentData().toInt() == 1;
        break;
    }
    // Both lists are taken over only after acceptance, which keeps them in step. On refusal the
    // page and the field stay as they are, so the user can correct the value and try again.
    const ResultadoCondicion r = AnadirCondicion(c, ClausulaWhere);
    if (!r.Anadida) {
        Aviso(r.Aviso);
        return false;
    }
    ClausulaWhere = r.Where;
    ListBoxFiltro->addItem(r.LineaLegible);
    // With the choice cleared, a second Enter or click does not add the same condition twice.
    LimpiarEleccion();
    return true;
}

// Removes the readable row and the WHERE line at the same index. takeItem() hands the item over to
// the caller, hence the delete. The size check is needed because expert mode can leave fewer WHERE
// lines than readable ones: with 3 rows and 1 line, deleting row 2 changes the list box only.
void TFormDialogoFiltrar::BorrarLineaSeleccionada() {
    const int fila = ListBoxFiltro->currentRow();
    if (fila < 0) return;
    delete ListBoxFiltro->takeItem(fila);
    if (fila < ClausulaWhere.size()) ClausulaWhere.removeAt(fila);
}

void TFormDialogoFiltrar::BorrarTodo() {
    ListBoxFiltro->clear();
    ClausulaWhere.clear();
}

// Edits the WHERE lines joined by line breaks and splits them again afterwards. ClausulaWhere is
// replaced only when the user accepts and the check passes; the readable lines are not rebuilt
// from the text.
void TFormDialogoFiltrar::ModoExperto() {
    TFormEditarTexto d(QStringLiteral("Modifique la Claúsula \"Where\""),
                       ClausulaWhere.join(u'\n'), this);
    if (EjecutarDialogoFiltro(d, TFormEditarTexto::Respuestas()) != 0) return;
    const QStringList lineas = PartirLineas(d.Texto());
    if (!ClausulaWhereValida(lineas)) {
        Aviso(QStringLiteral("La cláusula Where no es válida."));
        return;
    }
    ClausulaWhere = lineas;
}

// Changes only the text held in memory; Guardar offers it as the starting remarks of a new filter.
void TFormDialogoFiltrar::ModificarObservaciones() {
    TFormEditarTexto d(QStringLiteral("Modifique las observaciones"), Observaciones, this);
    if (EjecutarDialogoFiltro(d, TFormEditarTexto::Respuestas()) == 0) Observaciones = d.Texto();
}

QStringList TFormDialogoFiltrar::LineasLegibles() const {
    QStringList out;
    for (int i = 0; i < ListBoxFiltro->count(); ++i) out << ListBoxFiltro->item(i)->text();
    return out;
}

// Replaces the readable side only, so callers set ClausulaWhere alongside it.
void TFormDialogoFiltrar::setLineasLegibles(const QStringList& Lineas) {
    ListBoxFiltro->clear();
    ListBoxFiltro->addItems(Lineas);
}

// The lookup's SQL shows public filters of this query plus the private ones created by this user,
// so both parameters must be bound before it opens. Binding them at each search picks up the
// current user and grid.
void TFormDialogoFiltrar::PrepararBusquedaFiltros() {
    vdDBEditLookupNombreFiltro->ParamByName(QStringLiteral("ParUsuarioAlta"))
        .setValue(UsuarioEjecucion());
    vdDBEditLookupNombreFiltro->ParamByName(QStringLiteral("ParNombreQuery"))
        .setValue(NombreConsulta());
}

// Takes over a stored composition. The row comes from the lookup's own result, so the same record
// has to be located in tFiltrosBusquedas before it can be changed there.
void TFormDialogoFiltrar::CargarFiltro(const data::DataSet& Fila) {
    // A column absent from the row reads as empty text instead of raising an error.
    auto texto = [&Fila](const char* c) {
        const data::Field* f = Fila.findField(QString::fromLatin1(c));
        return f ? f->asString() : QString();
    };
    // Set before the checks so that each early exit leaves Guardar inserting a new row rather than
    // overwriting one that was not located.
    NuevoFiltro = true;
    // A filter stored for another query may name fields this list lacks, so it is turned away and
    // the current composition stays as it was.
    if (texto("NOMBREQUERY") != NombreConsulta()) {
        ui::messages().notice(QStringLiteral("Transportes"), QStringLiteral("El formato no era el esperado"));
        BitBtnGuardar->setText(QStringLiteral("Guardar"));
        return;
    }
    ColumnasGrid = PartirLineas(texto("COLUMNASGRIDVISUALIZAR"));
    setLineasLegibles(PartirLineas(texto("CAMPOSSELECCIONADOS")));
    ClausulaWhere = PartirLineas(texto("CLAUSULAWHERE"));
    CamposOrdenacion = PartirLineas(texto("CAMPOSORDENACION"));
    Observaciones = texto("OBSERVACIONES");
    NumeroFiltro = texto("IDFILTROSBUSQUEDAS").toInt();
    vdDBEditLookupNombreFiltro->setText(texto("NOMBREFILTRO"));
    if (!DatosComunes) return;
    TvdIBDataSet& t = DatosComunes->tFiltrosBusquedas;
    // An open table is refreshed first, so that locate() works on current rows and can find a
    // filter stored since it was opened.
    if (!t.active())
        DatosComunes->AbrirtFiltrosBusquedas();
    else
        t.refresh();
    if (t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), NumeroFiltro)) {
        NuevoFiltro = false;
        BitBtnGuardar->setText(QStringLiteral("Cambiar"));
    }
}

// Stores the composition after asking for name, marks and columns in TFormInsertarFiltro.
// NuevoFiltro selects the path twice: first for the values that dialog starts from, then for
// inserting or changing.
void TFormDialogoFiltrar::Guardar() {
    if (ListBoxFiltro->count() == 0) {
        MostrarAviso(QStringLiteral("Información"),
                     QStringLiteral("No se puede almacenar el filtro vacio."));
        return;
    }
    if (!DatosComunes) return;
    TvdIBDataSet& t = DatosComunes->tFiltrosBusquedas;
    if (!t.active()) DatosComunes->AbrirtFiltrosBusquedas();
    QStringList titulos;
    for (int i = 0; i < ListBoxOrigenCampos->count(); ++i)
        titulos << ListBoxOrigenCampos->item(i)->text();

    TFormInsertarFiltro d(this);
    d.FiltroNuevo = NuevoFiltro;
    // A new filter has no stored order or columns, hence the two empty lists; whatever was typed
    // in the lookup becomes the suggested name.
    if (NuevoFiltro) {
        d.IntroducirColumnasDisonibles(titulos, ListaGridCampos, {}, {});
        d.EditNombre->setText(vdDBEditLookupNombreFiltro->text());
        d.MemoObservaciones->setPlainText(Observaciones);
    } else {
        // The record may have gone since it was loaded. The lines below read their starting values
        // from the table's current record, so saving stops here if it cannot be located.
        if (!t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), NumeroFiltro)) {
            AvisoError(QStringLiteral("Error al localizar el filtro."), QString());
            return;
        }
        auto texto = [&t](const char* c) { return t.fieldByName(QString::fromLatin1(c)).asString(); };
        d.IntroducirColumnasDisonibles(titulos, ListaGridCampos,
                                       PartirLineas(texto("CAMPOSORDENACION")),
                                       PartirLineas(texto("COLUMNASGRIDVISUALIZAR")));
        d.MemoObservaciones->setPlainText(texto("OBSERVACIONES"));
        d.EditNombre->setText(texto("NOMBREFILTRO"));
        d.CheckBoxPrivado->setChecked(t.fieldByName(QStringLiteral("PRIVADO")).asInteger() == 1);
        d.CheckBoxActivo->setChecked(
            t.fieldByName(QStringLiteral("FILTRODEFECTO")).asInteger() == 1);
        // Only the user who created the filter may change these two marks. A disabled box keeps
        // its tick, so the stored values are read back unchanged when the data is gathered.
        if (t.fieldByName(QStringLiteral("USUARIOALTA")).asInteger() != UsuarioEjecucion()) {
            d.CheckBoxPrivado->setEnabled(false);
            d.CheckBoxActivo->setEnabled(false);
        }
    }
    // Comes after FiltroNuevo and the column lists are set, because it fills the dialog's lists
    // from them.
    d.Preparar();
    if (EjecutarDialogoFiltro(d, TFormInsertarFiltro::Respuestas()) != 0) {
        Aviso(QStringLiteral("No se guardó el filtro de busqueda."));
        return;
    }
    // Filled only after acceptance, since the accept button is what writes the chosen order and
    // columns into the dialog's members.
    DatosFiltroGuardado datos;
    datos.Nombre = d.EditNombre->text();
    datos.NombreQuery = NombreConsulta();
    datos.Legibles = LineasLegibles();
    datos.Where = ClausulaWhere;
    datos.Orden = d.ValoresVisualizoOrden;
    datos.Columnas = d.ColumnasGridVisualizar;
    datos.Privado = d.CheckBoxPrivado->isChecked();
    datos.Defecto = d.CheckBoxActivo->isChecked();
    datos.Observaciones = d.MemoObservaciones->toPlainText();
    Observaciones = datos.Observaciones;
    // An id of -1 asks for a new row, and a result above 0 means it was stored; only then does the
    // new order become the current one.
    if (NuevoFiltro) {
        if (GrabarFiltroGuardado(t, datos, -1, UsuarioEjecucion(),
                                 QDateTime::currentDateTime()) > 0)
            CamposOrdenacion = datos.Orden;
    } else {
        // The name may have been changed in the dialog, so the lookup is brought up to date.
        vdDBEditLookupNombreFiltro->setText(datos.Nombre);
        GrabarFiltroGuardado(t, datos, NumeroFiltro, UsuarioEjecucion(),
                             QDateTime::currentDateTime());
    }
}

// Gives the value editors their keyboard flow: Enter goes from the lower bound to the upper one,
// and from there, or from the text, adds the condition. A FocusIn on the lookup is only observed
// and still reaches it.
bool TFormDialogoFiltrar::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Evento->type() == QEvent::FocusIn && Objeto == vdDBEditLookupNombreFiltro)
        PrepararBusquedaFiltros();
    if (Evento->type() != QEvent::KeyPress) return QDialog::eventFilter(Objeto, Evento);
    const int tecla = static_cast<QKeyEvent*>(Evento)->key();
    // Going through the button ends with done(2), whereas QDialog's own Escape handling would
    // reject with 0.
    if (tecla == Qt::Key_Escape) {
        BitBtnCancelar->click();
        return true;
    }
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return QDialog::eventFilter(Objeto, Evento);
    // This runs inside event delivery, through which Qt does not support exceptions; the guard
    // plays the part that connectGuarded plays for the buttons.
    if (Objeto == EditInformacion || Objeto == EditHasta || Objeto == FechaHasta) {
        ui::guard([this] { AnadirCondicionActual(); });
        return true;
    }
    if (Objeto == EditDesde) {
        EditHasta->setFocus();
        return true;
    }
    if (Objeto == FechaDesde) {
        FechaHasta->setFocus();
        return true;
    }
    // Enter in the logical combo or in the lookup is not taken here, so these widgets handle it
    // themselves.
    return QDialog::eventFilter(Objeto, Evento);
}
