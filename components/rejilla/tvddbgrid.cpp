/*
 * Shows a dataset as a table whose columns follow an editable list. The data model supplies the
 * records, ModeloRejilla lays the column list over it, and aplicarColumnas() turns that list into
 * header order, hidden sections and widths; what the user drags in the header goes back into the
 * list, with `ajustando_` keeping the two directions apart. The current row is also tied both
 * ways: currentChanged() moves the dataset, seguirCursor() moves the view, and `sincronizando_`
 * stops the echo. Entering and leaving the grid load and save the list in an ini file when
 * GuardarColumnas is set.
 */
#include "components/rejilla/tvddbgrid.h"

#include "components/contenedor/tvdformcontainer.h"
#include "components/rejilla/columnasrejilla.h"
#include "components/rejilla/modelorejilla.h"
#include "platform/data/dataset.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/datasource.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>

using rejilla::EntradaColumna;

namespace {

const QString kFicheroRejillas = QStringLiteral("Rejillas.ini");
// The program's numbers are Spanish whatever the machine says (platform/text).
const QString kSeparadorDecimal = QStringLiteral(",");
// The grid line between two cells.
constexpr int kLineaRejilla = 1;

// The window whose objectName names the grid's section: the first ancestor that is a window of
// its own or a window hosted in a form container.
QWidget* formularioDe(const QWidget* widget) {
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (p->isWindow()) return p;
        // A hosted window is met before the real window around its container, so two forms hosted
        // in one window keep separate sections.
        if (qobject_cast<TvdFormContainer*>(p->parentWidget())) return p;
    }
    return nullptr;
}

}  // namespace

TvdDBGrid::TvdDBGrid(QWidget* parent)
    : QTableView(parent),
      modeloDatos_(new data::DataSetModel(nullptr, this)),
      modelo_(new rejilla::ModeloRejilla(modeloDatos_, this)),
      delegado_(new rejilla::DelegadoRejilla(this)) {
    // The model is set before modelReset is connected below. Slots run in the order they were
    // connected, so on a reset the view and its header take in the new columns before
    // alReiniciarModelo() arranges them.
    setModel(modelo_);
    setItemDelegate(delegado_);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* titulos = horizontalHeader();
    titulos->setSectionsMovable(true);
    titulos->setSectionsClickable(false);
    titulos->setHighlightSections(false);
    // a title starts where its column does: a column wider than the view still shows it whole
    titulos->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    connect(modelo_, &QAbstractItemModel::modelReset, this, &TvdDBGrid::alReiniciarModelo);
    connect(modeloDatos_, &data::DataSetModel::currentRowChanged, this, &TvdDBGrid::seguirCursor);
    connect(titulos, &QHeaderView::sectionMoved, this, &TvdDBGrid::alMoverSeccion);
    connect(titulos, &QHeaderView::sectionResized, this,
            [this](int seccion, int, int nuevo) { alRedimensionarSeccion(seccion, nuevo); });
    connect(titulos, &QHeaderView::sectionClicked, this, &TvdDBGrid::alPulsarTitulo);
    // The application's signal is used because the grid's own focus events also fire when the
    // focus goes to its in-place editor, which is not leaving the grid.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TvdDBGrid::cambioFoco);
}

TvdDBGrid::~TvdDBGrid() {
    // the focus leaves a widget while ~QWidget runs, when this is no grid any more
    if (QCoreApplication* app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    // The data model resets as it lets go of the dataset. Left to ~QWidget, which deletes it,
    // that reset would reach this when it is no grid any more: it lets go now, unheard here,
    // while the view is whole.
    disconnect(modelo_, nullptr, this, nullptr);
    disconnect(modeloDatos_, nullptr, this, nullptr);
    modeloDatos_->setDataSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Data

data::DataSource* TvdDBGrid::dataSource() const {
    return modeloDatos_->dataSource();
}

void TvdDBGrid::setDataSource(data::DataSource* source) {
    modeloDatos_->setDataSource(source);
}

data::DataSet* TvdDBGrid::dataSet() const {
    data::DataSource* source = dataSource();
    return source ? source->dataSet() : nullptr;
}

bool TvdDBGrid::activo() const {
    const data::DataSet* ds = dataSet();
    return ds && ds->active();
}

// Beyond the dataset's own consent, the grid must be editable and show at least one column, since
// a new row needs a cell to be typed into.
bool TvdDBGrid::admiteAltas() const {
    const data::DataSet* ds = dataSet();
    return PermitirAltas && ds && ds->active() && ds->canInsert() && !ReadOnly() &&
           editTriggers() != NoEditTriggers && !columnasMostradas().empty();
}

// Rows are loaded in batches, so the last loaded row may not be the last record. With 100 rows
// loaded and row 99 current, a fetch of 50 more makes the count 150 and the answer false. An empty
// grid counts as being on its last row.
bool TvdDBGrid::enUltimaFila() {
    const int filas = modelo_->rowCount();
    if (filas == 0) return true;
    const QModelIndex actual = currentIndex();
    if (!actual.isValid() || actual.row() < filas - 1) return false;
    if (modelo_->canFetchMore(QModelIndex())) modelo_->fetchMore(QModelIndex());
    return actual.row() == modelo_->rowCount() - 1;
}

// Writes what is typed in the open editor to the model and closes it without opening another.
// nuevaFila() calls this first, because its test of modified() must see that text.
void TvdDBGrid::confirmarEditor() {
    if (state() != EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TvdDBGrid::nuevaFila(bool alFinal) {
    confirmarEditor();
    data::DataSet* ds = dataSet();
    if (!ds) return false;
    // a new row nobody typed into is not followed by another
    if (alFinal && ds->state() == data::State::Insert && !ds->modified()) return false;
    // The state alone would not prove success: a dataset already in Insert when the call fails is
    // still in Insert. A count going from 5 to 6 shows that a row was really added.
    const int antes = ds->recordCount();
    ui::guard([&] { alFinal ? ds->append() : ds->insert(); });
    return ds->state() == data::State::Insert && ds->recordCount() > antes;
}

// ---------------------------------------------------------------------------------------------
// Column list

QStringList TvdDBGrid::Selected() const {
    return rejilla::textoLista(modelo_->entradas());
}

// An empty list turns on the automatic mode, with one entry per field, rebuilt at each model
// reset. A list with entries stays as given, even where the dataset lacks some of its fields.
void TvdDBGrid::setSelected(const QStringList& lista) {
    std::vector<EntradaColumna> entradas = rejilla::leerLista(lista);
    automatico_ = entradas.empty();
    modelo_->setEntradas(automatico_ ? entradasDeCampos() : std::move(entradas));
    aplicarColumnas();
}

std::vector<EntradaColumna> TvdDBGrid::entradasDeCampos() const {
    std::vector<EntradaColumna> out;
    for (int c = 0; c < modeloDatos_->columnCount(); ++c) {
        const data::Field* f = modeloDatos_->fieldAt(c);
        EntradaColumna e;
        e.campo = f->fieldName();
        e.ancho = f->displayWidth();
        e.titulo = f->displayLabel();
        // Field, width and title are all filled in, so the entry counts as having its three parts.
        e.partes = 3;
        out.push_back(std::move(e));
    }
    return out;
}

// The entry's own width wins, then the field's display width, raised to 1 if smaller, and 10
// characters when the dataset lacks the field.
int TvdDBGrid::anchoEfectivo(const EntradaColumna& entrada) const {
    if (entrada.tieneAncho()) return entrada.ancho;
    const int c = modelo_->columnaDeCampo(entrada.campo);
    return c >= 0 ? std::max(1, modelo_->campo(c)->displayWidth()) : 10;
}

QString TvdDBGrid::tituloEfectivo(const EntradaColumna& entrada) const {
    if (entrada.tieneTitulo()) return entrada.titulo;
    const int c = modelo_->columnaDeCampo(entrada.campo);
    return c >= 0 ? modelo_->campo(c)->displayLabel() : entrada.campo;
}

int TvdDBGrid::AnchoCaracter(const QFont& letra) {
    // the current row is painted bold: a code must fit in that type too
    QFont negrita = letra;
    negrita.setBold(true);
    const QFontMetrics m(negrita);
    // codes, dates and postal codes are digits, and the host writes many texts in capitals:
    // both are wider than the average character of most fonts
    static const QString kMayusculas = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Adding 25 before dividing by 26 rounds up: an alphabet of 260 pixels gives 10 per letter,
    // one of 261 gives 11.
    const int mayuscula = (m.horizontalAdvance(kMayusculas) + 25) / 26;
    return std::max({1, m.averageCharWidth(), m.horizontalAdvance(QLatin1Char('0')), mayuscula});
}

int TvdDBGrid::MargenCelda(const QWidget& vista) {
    // the text margin a styled item delegate leaves on each side, and the grid line
    const int margen = vista.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &vista);
    // With a focus margin of 2 this is 2 * 3 + 1 = 7 pixels.
    return 2 * (margen + 1) + kLineaRejilla;
}

int TvdDBGrid::PixelesDeAncho(int caracteres) const {
    return caracteres * AnchoCaracter(font()) + MargenCelda(*this);
}

// The reverse of PixelesDeAncho(), rounded to the nearest character. With 9 pixels a character and
// a margin of 7, 10 characters take 97 pixels, and a drag to 100 gives 93 / 9, again 10. A column
// narrower than its margin still counts as 1.
int TvdDBGrid::AnchoDePixeles(int pixeles) const {
    const int caracter = AnchoCaracter(font());
    return std::max(1, int(std::lround(double(pixeles - MargenCelda(*this)) / caracter)));
}

int TvdDBGrid::PixelesDeTitulo(const QString& titulo) const {
    const QHeaderView* h = horizontalHeader();
    QFont letra = h->font();
    letra.setBold(true);  // some styles draw the titles bold
    const QFontMetrics m(letra);
    const int margen =
        2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + kLineaRejilla + 2;
    const QString t = titulo.trimmed();
    int ancho = m.horizontalAdvance(t);
    // titles wrapped at their blanks take the narrowest split into two lines
    if (h->defaultAlignment() & Qt::TextWordWrap) {
        // Each blank is tried as the break, and a split is as wide as its longer line. "Fecha de
        // alta" can be "Fecha" over "de alta" or "Fecha de" over "alta"; the narrower pair wins.
        // The trimmed title cannot start with a blank, so the loop ends when indexOf() gives -1.
        for (qsizetype i = t.indexOf(u' '); i > 0; i = t.indexOf(u' ', i + 1))
            ancho = std::min(
                ancho, std::max(m.horizontalAdvance(t.left(i)), m.horizontalAdvance(t.mid(i + 1))));
    }
    return ancho + margen;
}

int TvdDBGrid::PixelesDeColumna(int caracteres, const QString& titulo) const {
    return std::max(PixelesDeAncho(caracteres), PixelesDeTitulo(titulo));
}

// Model column numbers in screen order, without the hidden ones. A position in this list is what
// SelectedIndex() and the drawing event count in, so it changes when the user moves a column while
// the model's number does not.
std::vector<int> TvdDBGrid::columnasMostradas() const {
    const QHeaderView* titulos = horizontalHeader();
    std::vector<int> out;
    for (int v = 0; v < titulos->count(); ++v) {
        const int c = titulos->logicalIndex(v);
        if (!titulos->isSectionHidden(c)) out.push_back(c);
    }
    return out;
}

// The order matters: the automatic entries must match the new fields before the columns are laid
// out, and seguirCursor() needs to know which columns ended up hidden.
void TvdDBGrid::alReiniciarModelo() {
    if (automatico_) modelo_->setEntradas(entradasDeCampos());
    aplicarColumnas();
    seguirCursor();
}

// Lays out the header from the entry list. It has to be called after the list, the fields or the
// expand button's column change, since the model's signals alone do not move, hide or size
// sections.
void TvdDBGrid::aplicarColumnas() {
    QHeaderView* titulos = horizontalHeader();
    const int n = modelo_->columnCount();
    std::vector<bool> usada(size_t(n), false);
    std::vector<std::pair<int, int>> orden;  // column, width in pixels
    for (const EntradaColumna& e : modelo_->entradas()) {
        const int c = modelo_->columnaDeCampo(e.campo);
        // An entry whose field the dataset lacks stays in the list but gets no column. When two
        // entries name one field the first wins, as in entradaDeColumna().
        if (c < 0 || usada[size_t(c)]) continue;
        usada[size_t(c)] = true;
        // the expand button takes a strip of its own before the text
        const int boton =
            !campoExpandir_.isEmpty() && e.campo.compare(campoExpandir_, Qt::CaseInsensitive) == 0
                ? anchoBotonExpandir()
                : 0;
        orden.emplace_back(c, std::max(PixelesDeAncho(anchoEfectivo(e)) + boton,
                                       PixelesDeTitulo(tituloEfectivo(e))));
    }
    // The header reports the moves and sizes made here like those of the user. While this is above
    // zero they are not written back into the list; being a counter, it also holds if calls nest.
    ++ajustando_;
    for (int c = 0; c < n; ++c) titulos->setSectionHidden(c, !usada[size_t(c)]);
    for (size_t k = 0; k < orden.size(); ++k) {
        const auto [columna, ancho] = orden[k];
        // After step k the first k + 1 places are settled, and a later move takes a section from
        // further right, so it leaves them alone. From A B C with the list C, A: C goes from 2 to
        // 0, giving C A B, and A is already at 1.
        const int desde = titulos->visualIndex(columna);
        if (desde != int(k)) titulos->moveSection(desde, int(k));
        titulos->resizeSection(columna, ancho);
    }
    --ajustando_;
    const QModelIndex actual = currentIndex();
    // A current cell in a column that was just hidden could not be seen or typed into, so the
    // first shown column of the same row takes over.
    if (actual.isValid() && titulos->isSectionHidden(actual.column()) && !orden.empty())
        irA(actual.row(), orden.front().first);
}

void TvdDBGrid::alMoverSeccion() {
    if (ajustando_) return;
    // the entries shown take the screen's order among the places they held; entries of fields
    // the dataset lacks stay where they were
    const std::vector<EntradaColumna>& antes = modelo_->entradas();
    std::vector<int> enPantalla;
    for (int c : columnasMostradas()) {
        const int i = modelo_->entradaDeColumna(c);
        if (i >= 0) enPantalla.push_back(i);
    }
    // With entries A, X, B, C, where the dataset lacks X, and the screen showing C A B,
    // `enPantalla` is 3, 0, 2 and the sorted places are 0, 2, 3. The result is C, X, A, B: X keeps
    // its place. The new list is a copy because `antes` refers to the model's own.
    std::vector<int> lugares = enPantalla;
    std::sort(lugares.begin(), lugares.end());
    std::vector<EntradaColumna> despues = antes;
    for (size_t k = 0; k < lugares.size(); ++k)
        despues[size_t(lugares[k])] = antes[size_t(enPantalla[k])];
    modelo_->setEntradas(std::move(despues));
}

void TvdDBGrid::alRedimensionarSeccion(int seccion, int nuevo) {
    // Hiding a section reports a new size of 0, which must not replace the width kept for when it
    // is shown again.
    if (ajustando_ || nuevo <= 0) return;
    // the button's strip is no part of the designed width
    const data::Field* f = modelo_->campo(seccion);
    if (f && !campoExpandir_.isEmpty() &&
        f->fieldName().compare(campoExpandir_, Qt::CaseInsensitive) == 0)
        nuevo -= anchoBotonExpandir();
    modelo_->cambiarAncho(modelo_->entradaDeColumna(seccion), AnchoDePixeles(nuevo));
}

void TvdDBGrid::alPulsarTitulo(int seccion) {
    const data::Field* f = modelo_->campo(seccion);
    if (!titleButtons_ || !OnTitleButtonClick || !f) return;
    // The name is copied first, since the handler may change the dataset and with it the field.
    const QString campo = f->fieldName();
    ui::guard([&] { OnTitleButtonClick(*this, campo); });
}

void TvdDBGrid::setTitleButtons(bool titleButtons) {
    titleButtons_ = titleButtons;
    // The header emits sectionClicked only while its sections are clickable, so this switches the
    // clicks themselves, not just the look of the titles.
    horizontalHeader()->setSectionsClickable(titleButtons);
}

bool TvdDBGrid::ReadOnly() const {
    return modelo_->soloLectura();
}

void TvdDBGrid::setReadOnly(bool readOnly) {
    modelo_->setSoloLectura(readOnly);
}

void TvdDBGrid::AsignarCasilla(const QString& campo, const QString& marcado,
                               const QString& desmarcado) {
    modelo_->asignarCasilla(campo, marcado, desmarcado);
}

void TvdDBGrid::QuitarCasilla(const QString& campo) {
    modelo_->quitarCasilla(campo);
}

bool TvdDBGrid::EsCasilla(const QString& campo) const {
    return modelo_->esCasilla(campo);
}

void TvdDBGrid::AsignarBotonExpandir(const QString& campo) {
    campoExpandir_ = campo;
    // The button's strip is part of the column's width, so the columns are laid out again, both
    // for the column that gains it and for the one that loses it. An empty name removes the
    // button.
    aplicarColumnas();
    viewport()->update();
}

bool TvdDBGrid::EsBotonExpandir(const QModelIndex& celda) const {
    if (campoExpandir_.isEmpty() || !celda.isValid()) return false;
    const data::Field* f = modelo_->campo(celda.column());
    return f && f->fieldName().compare(campoExpandir_, Qt::CaseInsensitive) == 0;
}

// Sets the state without raising OnExpandir; the callers raise it. The row is remembered by its
// bookmark, not its number, which may shift as rows come and go. Without a current record the
// state stays collapsed.
void TvdDBGrid::EstablecerExpandido(bool Expandido) {
    const data::DataSet* ds = dataSet();
    const bool fila = ds && ds->active() && !ds->isEmpty();
    expandido_ = Expandido && fila;
    filaExpandida_ = expandido_ ? ds->bookmark().id : 0;
    viewport()->update();
}

int TvdDBGrid::anchoBotonExpandir() const {
    return fontMetrics().height() + 6;
}

QRect TvdDBGrid::BotonExpandir(const QRect& celda) const {
    // odd, so the cross has a middle line
    const int lado = (std::max(7, std::min(celda.height() - 4, fontMetrics().height())) - 1) | 1;
    return QRect(celda.left() + 3, celda.top() + (celda.height() - lado) / 2, lado, lado);
}

void TvdDBGrid::pulsarExpandir(const QModelIndex& celda) {
    if (!EsBotonExpandir(celda)) return;
    // another row becoming current collapses the one expanded before
    if (currentIndex() != celda) setCurrentIndex(celda);
    if (modeloDatos_->currentRow() != celda.row()) return;  // the dataset stayed where it was
    // Read after the move above: changing row goes through currentChanged(), where
    // comprobarExpandida() collapses the old row. Read earlier, the old row's state would make
    // this click collapse instead of expand.
    const bool expandir = !expandido_;
    EstablecerExpandido(expandir);
    if (OnExpandir) ui::guard([&] { OnExpandir(*this, expandir); });
}

void TvdDBGrid::comprobarExpandida() {
    if (!expandido_) return;
    const data::DataSet* ds = dataSet();
    if (ds && ds->active() && !ds->isEmpty() && ds->bookmark().id == filaExpandida_) return;
    // Cleared before the event, so a handler that moves the dataset and comes back here finds
    // nothing expanded and the event is not raised twice.
    EstablecerExpandido(false);
    if (OnExpandir) ui::guard([&] { OnExpandir(*this, false); });
}

void TvdDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint punto = event->position().toPoint();
    const QModelIndex celda = indexAt(punto);
    // Qt delivers the second of two quick clicks as a double click and not as a press, so without
    // this the button would miss it. Elsewhere in the cell the double click keeps its usual
    // meaning.
    if (event->button() == Qt::LeftButton && EsBotonExpandir(celda) &&
        BotonExpandir(visualRect(celda)).contains(punto)) {
        // two clicks on the button, not a double click on the cell
        QMouseEvent pulsacion(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                              event->globalPosition(), event->button(), event->buttons(),
                              event->modifiers(), event->pointingDevice());
        mousePressEvent(&pulsacion);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// An empty factory brings back the default one, so the delegate is not left with nothing to call.
void TvdDBGrid::setFabricaEditor(rejilla::FabricaEditor fabrica) {
    delegado_->setFabrica(fabrica ? std::move(fabrica)
                                  : rejilla::FabricaEditor(&rejilla::editorPorDefecto));
}

// ---------------------------------------------------------------------------------------------
// Saved layouts

QString TvdDBGrid::FicheroIni() {
    return files::besideExecutable(kFicheroRejillas);
}

QString TvdDBGrid::SeccionIni() const {
    const QWidget* formulario = formularioDe(this);
    // A form `Ventas` with a grid `Lineas` gives the section VentasLineas. Renaming either object
    // makes the grid look for its saved layout under another section.
    return (formulario ? formulario->objectName() : QString()) + objectName();
}

// Keeps the list as it stands at the first call; later calls do nothing. CambioVisor() picks its
// columns from that copy, and `comprobarNuevos_` makes CargarListaColumnas() add columns the saved
// list lacks.
void TvdDBGrid::CargarListaInicial() {
    if (!primeraVez_) return;
    comprobarNuevos_ = true;
    listaInicial_ = Selected();
    primeraVez_ = false;
}

void TvdDBGrid::GuardarListaColumnas() {
    persistencia_ = true;
    // without an open dataset the list was never loaded: writing it would lose the saved one
    if (!activo()) return;
    files::IniFile ini(FicheroIni());
    const QString seccion = SeccionIni();
    QStringList claves, valores;
    for (const EntradaColumna& e : modelo_->entradas()) {
        claves << e.campo;
        // Effective values are written, so an entry without a width or title of its own is saved
        // with those of its field.
        valores << rejilla::valorIni(e, anchoEfectivo(e), tituloEfectivo(e));
    }
    // each write saves the whole file: leave it alone when the section already says this
    if (ini.keys(seccion) == claves) {
        bool igual = true;
        for (qsizetype i = 0; i < claves.size() && igual; ++i)
            igual = ini.readString(seccion, claves[i]) == valores[i];
        if (igual) return;
    }
    // Erased first, or the keys of columns no longer in the list would remain and come back at the
    // next load.
    ini.eraseSection(seccion);
    for (qsizetype i = 0; i < claves.size(); ++i) ini.writeString(seccion, claves[i], valores[i]);
}

void TvdDBGrid::CargarListaColumnas() {
    if (!activo()) {
        persistencia_ = false;
        return;
    }
    persistencia_ = true;
    files::IniFile ini(FicheroIni());
    const QString seccion = SeccionIni();
    std::vector<EntradaColumna> cargadas;
    for (const QString& clave : ini.keys(seccion)) {
        EntradaColumna e = rejilla::entradaIni(clave, ini.readString(seccion, clave));
        // A saved column whose field the dataset no longer has is dropped. If none is left, the
        // current list stays as it is.
        if (modelo_->columnaDeCampo(e.campo) >= 0) cargadas.push_back(std::move(e));
    }
    if (cargadas.empty()) return;
    if (comprobarNuevos_) {
        // Columns in the current list but not in the file go to the end: a file with B, A and a
        // list A, B, C give B, A, C.
        for (const EntradaColumna& e : modelo_->entradas()) {
            const bool esta = std::any_of(cargadas.begin(), cargadas.end(), [&](const auto& c) {
                return c.campo.compare(e.campo, Qt::CaseInsensitive) == 0;
            });
            if (!esta && modelo_->columnaDeCampo(e.campo) >= 0) cargadas.push_back(e);
        }
    }
    // Left on, the next model reset would replace the loaded list with one made from the fields.
    automatico_ = false;
    modelo_->setEntradas(std::move(cargadas));
    aplicarColumnas();
}

// Compares the number of columns, not their names: with 5 saved and 6 in the grid, the current
// list is written over the saved one. entrar() calls this before loading, so the load then reads
// what was just written.
void TvdDBGrid::Comprobar_rejillas() {
    if (!activo()) return;
    const files::IniFile ini(FicheroIni());
    if (ini.keys(SeccionIni()).size() != qsizetype(modelo_->entradas().size()))
        GuardarListaColumnas();
}

void TvdDBGrid::CambiarDisplayLabel(const QString& Columna, const QString& NuevoDisplayLabel) {
    std::vector<EntradaColumna> entradas = modelo_->entradas();
    // The name must match here in upper and lower case as well.
    const auto e = std::find_if(entradas.begin(), entradas.end(),
                                [&](const EntradaColumna& x) { return x.campo == Columna; });
    if (e == entradas.end()) return;
    *e = rejilla::conTitulo(*e, anchoEfectivo(*e), NuevoDisplayLabel);
    // The list is no longer the fields' own, and a reset must not undo the new title.
    automatico_ = false;
    modelo_->setEntradas(std::move(entradas));
    aplicarColumnas();
    if (!GuardarColumnas) return;
    // A failed save is swallowed: the new title is already on screen and stays there.
    try {
        CargarListaInicial();
        GuardarListaColumnas();
    } catch (...) {
    }
}

void TvdDBGrid::CambioVisor(int Visor, const QSet<int>& Columnas) {
    // Has to come before setSelected() below, which replaces the list this copies.
    CargarListaInicial();
    {
        // the dataset's controls come back however the work ends
        data::DataSet* ds = dataSet();
        if (ds) ds->disableControls();
        const auto desactivados = qScopeGuard([ds] {
            if (ds) ds->enableControls();
        });
        QStringList lista;
        // The numbers count in the initial list, not the current one, so a view can bring back
        // columns an earlier view left out. With a, b, c, d and the set 0, 2 the list becomes a,
        // c; numbers past the end are ignored.
        for (qsizetype k = 0; k < listaInicial_.size(); ++k)
            if (Columnas.contains(int(k))) lista << listaInicial_[k];
        setSelected(lista);
    }
    visor_ = Visor;
}

void TvdDBGrid::DefaultDrawColumnCell(const QRect& Rect, int DataCol, data::Field* Column,
                                      QStyle::State State) {
    // The cell is already painted when the drawing event runs, so a handler that calls this has
    // nothing left to draw.
    Q_UNUSED(Rect);
    Q_UNUSED(DataCol);
    Q_UNUSED(Column);
    Q_UNUSED(State);
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving

void TvdDBGrid::cambioFoco(QWidget* antes, QWidget* ahora) {
    Q_UNUSED(antes);
    // the window losing activation, or a dialog over it, leaves the grid where it was; only a
    // move to another control of its own window leaves it
    if (!ahora || ahora->window() != window()) return;
    // The in-place editor is a descendant of the grid, so moving between it and the cells is not a
    // change.
    const bool dentro = ahora == this || isAncestorOf(ahora);
    if (dentro == dentro_) return;
    // Set before the work, so a focus change during the load or save is compared with the new
    // state.
    dentro_ = dentro;
    ui::guard([&] { dentro ? entrar() : salir(); });
}

void TvdDBGrid::entrar() {
    if (!GuardarColumnas) return;
    if (FiltrarRejillas) Comprobar_rejillas();
    CargarListaColumnas();
}

void TvdDBGrid::salir() {
    if (GuardarColumnas) GuardarListaColumnas();
}

// ---------------------------------------------------------------------------------------------
// Current cell

int TvdDBGrid::SelectedIndex() const {
    const QModelIndex actual = currentIndex();
    if (!actual.isValid()) return -1;
    const std::vector<int> columnas = columnasMostradas();
    const auto at = std::find(columnas.begin(), columnas.end(), actual.column());
    return at == columnas.end() ? -1 : int(at - columnas.begin());
}

void TvdDBGrid::setSelectedIndex(int posicion) {
    const std::vector<int> columnas = columnasMostradas();
    if (posicion < 0 || size_t(posicion) >= columnas.size()) return;
    // Without a current cell the dataset's row is used, and irA() turns a row of -1 into 0.
    irA(currentIndex().isValid() ? currentIndex().row() : modeloDatos_->currentRow(),
        columnas[size_t(posicion)]);
}

data::Field* TvdDBGrid::SelectedField() const {
    const QModelIndex actual = currentIndex();
    return actual.isValid() ? modelo_->campo(actual.column()) : nullptr;
}

bool TvdDBGrid::setSelectedField(const QString& campo) {
    const int c = modelo_->columnaDeCampo(campo);
    if (c < 0 || isColumnHidden(c)) return false;
    irA(currentIndex().isValid() ? currentIndex().row() : modeloDatos_->currentRow(), c);
    return true;
}

void TvdDBGrid::irA(int fila, int columna) {
    if (fila < 0) fila = 0;
    // Reaches loaded rows only; a caller that needs a further one has to fetch it first, as
    // keyPressEvent() does.
    if (fila >= modelo_->rowCount() || columna < 0) return;
    setCurrentIndex(modelo_->index(fila, columna));
}

void TvdDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // a form that paints the current row paints whole rows: the one left and the one entered
    if (OnDrawColumnCell && previous.row() != current.row()) {
        repintarFila(previous.row());
        repintarFila(current.row());
    }
    // Moves made by seguirCursor() come from the dataset and must not be sent back to it. A change
    // of column within the dataset's row needs nothing either.
    if (sincronizando_ || !current.isValid() || current.row() == modeloDatos_->currentRow()) return;
    // The number is copied because moving the dataset may reset the model and leave the index
    // stale. If the dataset stays on its row, seguirCursor() is queued, so it runs once the view
    // has finished this change.
    const int fila = current.row();
    ui::guard([&] { modeloDatos_->setCurrentRow(fila); });
    comprobarExpandida();
    // a row the dataset refused to leave stays current on screen too
    if (modeloDatos_->currentRow() != fila)
        QMetaObject::invokeMethod(this, &TvdDBGrid::seguirCursor, Qt::QueuedConnection);
}

void TvdDBGrid::repintarFila(int fila) {
    if (fila < 0 || fila >= modelo_->rowCount()) return;
    const int y = rowViewportPosition(fila);
    // Row -1, meaning no row, has already returned above; a row scrolled out of sight needs no
    // painting.
    if (y < -rowHeight(fila) || y > viewport()->height()) return;
    viewport()->update(QRect(0, y, viewport()->width(), rowHeight(fila)));
}

void TvdDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // A handler may paint the current row only while the grid has the focus, as PintarFilaActiva()
    // does, so gaining or losing it calls for a repaint.
    if (OnDrawColumnCell) repintarFila(currentIndex().row());
}

void TvdDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (OnDrawColumnCell) repintarFila(currentIndex().row());
}

void TvdDBGrid::seguirCursor() {
    comprobarExpandida();
    const int fila = modeloDatos_->currentRow();
    if (fila < 0 || fila >= modelo_->rowCount()) return;
    const QModelIndex actual = currentIndex();
    // The user's column is kept while it is visible; otherwise the first shown column is taken.
    int columna = actual.isValid() && !isColumnHidden(actual.column()) ? actual.column() : -1;
    if (columna < 0) {
        const std::vector<int> columnas = columnasMostradas();
        if (columnas.empty()) return;
        columna = columnas.front();
    }
    if (actual.isValid() && actual.row() == fila && actual.column() == columna) return;
    // Tells currentChanged() that this move comes from the dataset.
    sincronizando_ = true;
    setCurrentIndex(modelo_->index(fila, columna));
    sincronizando_ = false;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TvdDBGrid::esTeclaDeCelda(const QKeyEvent& tecla) {
    // Shift is let through, since Shift+Tab moves backwards.
    if (tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const int k = tecla.key();
    return k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter;
}

// Gives a copy of the key with the program's separator, or null when nothing has to change. With
// the comma as separator, typing 12.5 enters 12,5, and a typed comma gives null.
std::unique_ptr<QKeyEvent> TvdDBGrid::conSeparadorDecimal(const QKeyEvent& tecla) {
    const QString texto = tecla.text();
    const bool punto = texto == QLatin1String(".") && kSeparadorDecimal != texto;
    const bool coma = texto == QLatin1String(",") && kSeparadorDecimal != texto;
    if (!punto && !coma) return nullptr;
    const int clave = kSeparadorDecimal == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period;
    return std::make_unique<QKeyEvent>(tecla.type(), clave, tecla.modifiers(), kSeparadorDecimal,
                                       tecla.isAutoRepeat(), ushort(tecla.count()));
}

bool TvdDBGrid::columnaDecimal(const QModelIndex& index) const {
    const data::Field* f = index.isValid() ? modelo_->campo(index.column()) : nullptr;
    return f && data::isFloatType(f->dataType());
}

bool TvdDBGrid::dispararKeyDown(const QKeyEvent& tecla) {
    if (!OnKeyDown) return true;
    int clave = tecla.key();
    // The handler can set the key to 0 to swallow it. A handler that did not finish also stops the
    // key.
    const bool terminado = ui::guard([&] { OnKeyDown(*this, clave, tecla.modifiers()); });
    return terminado && clave != 0;
}

bool TvdDBGrid::event(QEvent* event) {
    // Tab would move the focus to the next control before keyPressEvent sees it
    if (event->type() == QEvent::KeyPress && EnterToTab) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab and Alt+Tab fail the test and keep their usual handling.
        if ((tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab) &&
            esTeclaDeCelda(*tecla)) {
            keyPressEvent(tecla);
            return true;
        }
    }
    return QTableView::event(event);
}

void TvdDBGrid::procesarTecla(QKeyEvent* tecla) {
    keyPressEvent(tecla);
}

// Handles the grid's own keys first and leaves the rest to the table view. Enter and Tab moving
// inside a row do not raise OnKeyDown; at the row's end, and for other keys, the handler comes
// first and can stop what follows.
void TvdDBGrid::keyPressEvent(QKeyEvent* event) {
    const int clave = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    event->accept();
    if (EnterToTab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool atras =
            clave == Qt::Key_Backtab || (clave == Qt::Key_Tab && (mods & Qt::ShiftModifier));
        // Shift+Enter is neither forward nor back and goes on as an ordinary key.
        const bool adelante =
            !atras &&
            (clave == Qt::Key_Tab ||
             ((clave == Qt::Key_Return || clave == Qt::Key_Enter) && !(mods & Qt::ShiftModifier)));
        if (adelante || atras) {
            const std::vector<int> columnas = columnasMostradas();
            const QModelIndex actual = currentIndex();
            // Neighbours are taken in screen order: with columns 2, 0, 3 shown and 0 current, Tab
            // goes to 3 and Shift+Tab to 2.
            const auto at = std::find(columnas.begin(), columnas.end(), actual.column());
            if (actual.isValid() && at != columnas.end()) {
                if (adelante && at + 1 != columnas.end()) {
                    irA(actual.row(), *(at + 1));
                    return;
                }
                if (atras && at != columnas.begin()) {
                    irA(actual.row(), *(at - 1));
                    return;
                }
            }
            // at the row's end: the event, then (MoveByRow) the next or previous row
            if (!dispararKeyDown(*event) || !MoveByRow || !actual.isValid() || columnas.empty())
                return;
            if (adelante) {
                const int siguiente = actual.row() + 1;
                // More rows are fetched before deciding that there is no next one, or Tab would
                // stop at the end of the loaded batch.
                if (siguiente >= modelo_->rowCount() && modelo_->canFetchMore(QModelIndex()))
                    modelo_->fetchMore(QModelIndex());
                if (siguiente < modelo_->rowCount()) irA(siguiente, columnas.front());
            } else if (actual.row() > 0) {
                irA(actual.row() - 1, columnas.back());
            }
            return;
        }
        // Without MoveByRow these keys reach the handler but leave the row alone.
        if (!MoveByRow && (clave == Qt::Key_PageUp || clave == Qt::Key_PageDown ||
                           clave == Qt::Key_Up || clave == Qt::Key_Down)) {
            dispararKeyDown(*event);
            return;
        }
    }
    if (!dispararKeyDown(*event)) return;
    const bool sinControl = !(mods & (Qt::ControlModifier | Qt::AltModifier));
    if (clave == Qt::Key_Escape && sinControl) {
        data::DataSet* ds = dataSet();
        // Escape cancels the record being edited; with nothing being edited it goes on to the
        // table view.
        if (ds && ds->editing()) {
            ui::guard([&] { ds->cancel(); });
            return;
        }
    }
    if (sinControl && admiteAltas()) {
        if (clave == Qt::Key_Insert) {
            nuevaFila(false);
            return;
        }
        if (clave == Qt::Key_Down && MoveByRow && enUltimaFila()) {
            nuevaFila(true);
            return;
        }
        // typing into an empty grid starts a row with that key
        const QString texto = event->text();
        // When the row is made, the key goes on to the code below, so its character starts the
        // edit. When it is refused, the key is dropped.
        if (modelo_->rowCount() == 0 && !texto.isEmpty() && texto.at(0).isPrint() &&
            !nuevaFila(true))
            return;
    }
    if (columnaDecimal(currentIndex())) {
        if (auto cambiada = conSeparadorDecimal(*event)) {
            QTableView::keyPressEvent(cambiada.get());
            // Qt looks at the original event to decide whether to pass the key to the parent, so
            // the copy's answer is carried over.
            event->setAccepted(cambiada->isAccepted());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TvdDBGrid::dibujarCelda(QPainter& painter, const QRect& rect, const QModelIndex& index,
                             QStyle::State state) {
    if (!OnDrawColumnCell) return;
    const std::vector<int> columnas = columnasMostradas();
    const auto at = std::find(columnas.begin(), columnas.end(), index.column());
    const int dataCol = at == columnas.end() ? -1 : int(at - columnas.begin());
    // A pen, font or clip set by the handler must not reach the next cell. The exceptions are
    // caught below, so the matching restore runs even after a handler fails.
    painter.save();
    // a message box from inside a paint would ask for the same paint again
    try {
        OnDrawColumnCell(*this, painter, rect, dataCol, modelo_->campo(index.column()), state);
    } catch (const std::exception& e) {
        qWarning("%s: %s", qPrintable(objectName()), e.what());
    } catch (...) {
    }
    painter.restore();
}
