/*
 * Lets the user pick which columns of a data set go to an Excel workbook, in which order and to
 * which file. ExportarExcel drives it: Inicializar takes the data source and the file prefix,
 * Mostrar fills the lists, the message service runs the dialog, and Aceptar writes the workbook.
 * Column titles move between two list boxes, and the order of the second one is the order handed
 * to the export. With a non-empty prefix the choice can also be saved as a named set, one ini file
 * per set, and loaded again later.
 */
#include "output/TFormExportacionExcell.h"

#include "components/controles/teclado.h"
#include "output/exportacionexcel.h"
#include "platform/data/datasource.h"
#include "platform/excel/xlsx.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/mensajes.h"
#include "shell/rutinassistema.h"
#include "shell/rutinasventanas.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// These sections and keys are the layout of the saved set files, so a renamed one would no longer
// be found in sets already on disk.
const QString kSeccionFichero = QStringLiteral("FicheroExportacion");
const QString kClaveFichero = QStringLiteral("NombreFichero");
const QString kSeccionSeleccionados = QStringLiteral("ListBoxSeleccionados");
const QString kSeccionTotal = QStringLiteral("ListBoxTotal");
// Keys "0" to "1000" at most are read from a set's list.
constexpr int kMaximoClaves = 1001;

// The texts in row order, which is what makes the order of a list box count when it is saved or
// exported.
QStringList elementos(const QListWidget* Lista) {
    QStringList Textos;
    for (int i = 0; i < Lista->count(); ++i) Textos << Lista->item(i)->text();
    return Textos;
}

// Reads the keys "0", "1", "2" and so on up to the first one missing: with keys 0, 1 and 3
// present, two texts come back. An absent section gives an empty list.
QStringList leerLista(const files::IniFile& Ini, const QString& Seccion) {
    QStringList Textos;
    for (int i = 0; i < kMaximoClaves; ++i) {
        const QString Clave = QString::number(i);
        if (!Ini.valueExists(Seccion, Clave)) break;
        Textos << Ini.readString(Seccion, Clave);
    }
    return Textos;
}

// Numbers the texts from 0 without a gap, as leerLista expects. Keys left from a longer list are
// not removed here: three texts written over five would read back as five. GuardarConjunto avoids
// that by starting from a new file.
void escribirLista(files::IniFile& Ini, const QString& Seccion, const QStringList& Textos) {
    for (int i = 0; i < Textos.size(); ++i) Ini.writeString(Seccion, QString::number(i), Textos[i]);
}

// The button belongs to Padre, which deletes it. Inside a QDialog a push button is auto-default
// unless told otherwise, and Enter would then press it instead of moving the focus on.
QPushButton* boton(const char* Texto, const char* Nombre, QWidget* Padre) {
    auto* b = new QPushButton(QString::fromUtf8(Texto), Padre);
    b->setObjectName(QString::fromLatin1(Nombre));
    b->setAutoDefault(false);
    return b;
}

// The path is made absolute first because a file URL built from a relative one would not tell the
// desktop where the file is. The result is false when the desktop could not open it.
bool abrirConEscritorio(const QString& Fichero) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Fichero).absoluteFilePath()));
}

}  // namespace

// Shared by all dialogs and empty until someone sets it. ExportarExcel calls it once the lists are
// filled and before the dialog runs.
std::function<void(TFormExportacionExcell&)> TFormExportacionExcell::AlMostrarDialogo;
// Opens the finished workbook and can be replaced. If it is emptied, Aceptar still asks its
// question but opens nothing.
std::function<bool(const QString&)> TFormExportacionExcell::AbridorFicheros = &abrirConEscritorio;

// Builds the controls and their connections only; the lists stay empty until Mostrar. The child
// widgets are owned by the dialog, so there is no explicit delete.
TFormExportacionExcell::TFormExportacionExcell(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormExportacionExcell"));
    setWindowTitle(QStringLiteral("   Selección de Columnas"));
    auto* Raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(QStringLiteral("Seleccionar Columnas a Exportar"), this);
    QFont Negrita = LabelTitulo->font();
    Negrita.setBold(true);
    Negrita.setPointSizeF(Negrita.pointSizeF() * 1.2);
    LabelTitulo->setFont(Negrita);
    Raiz->addWidget(LabelTitulo);

    // Grid columns: 0 the available columns, 1 the buttons that move between lists, 2 the chosen
    // columns, 3 the buttons that order them.
    auto* Listas = new QGridLayout;
    auto* EtiquetaTotal = new QLabel(QStringLiteral("Columnas Disponibles"), this);
    auto* EtiquetaSeleccionados = new QLabel(QStringLiteral("Columnas a Visualizar"), this);
    ListBoxTotal = new TvdListBox(this);
    ListBoxTotal->setObjectName(QStringLiteral("ListBoxTotal"));
    ListBoxTotal->setEtiqueta1(EtiquetaTotal);
    ListBoxSeleccionados = new TvdListBox(this);
    ListBoxSeleccionados->setObjectName(QStringLiteral("ListBoxSeleccionados"));
    ListBoxSeleccionados->setEtiqueta1(EtiquetaSeleccionados);
    for (TvdListBox* l : {ListBoxTotal, ListBoxSeleccionados}) {
        l->setMinimumSize(30 * fontMetrics().averageCharWidth(), 18 * fontMetrics().height());
        l->setEtiqueta(true);
    }
    SpeedButtonAnadir = boton(">", "SpeedButtonAnadir", this);
    SpeedButtonAnadirTodos = boton(">>", "SpeedButtonAnadirTodos", this);
    SpeedButtonQuitar = boton("<", "SpeedButtonQuitar", this);
    SpeedButtonQuitarTodos = boton("<<", "SpeedButtonQuitarTodos", this);
    SpeedButtonSubir = boton("▲", "SpeedButtonSubir", this);
    SpeedButtonBajar = boton("▼", "SpeedButtonBajar", this);
    for (QPushButton* b : {SpeedButtonSubir, SpeedButtonBajar})
        b->setToolTip(QStringLiteral("Ordena las columnas"));
    auto* Mover = new QVBoxLayout;
    Mover->addStretch(1);
    for (QPushButton* b :
         {SpeedButtonAnadir, SpeedButtonAnadirTodos, SpeedButtonQuitar, SpeedButtonQuitarTodos})
        Mover->addWidget(b);
    Mover->addStretch(1);
    auto* Ordenar = new QVBoxLayout;
    Ordenar->addStretch(1);
    Ordenar->addWidget(SpeedButtonSubir);
    Ordenar->addWidget(SpeedButtonBajar);
    Ordenar->addStretch(1);
    Listas->addWidget(EtiquetaTotal, 0, 0);
    Listas->addWidget(EtiquetaSeleccionados, 0, 2);
    Listas->addWidget(ListBoxTotal, 1, 0);
    Listas->addLayout(Mover, 1, 1);
    Listas->addWidget(ListBoxSeleccionados, 1, 2);
    Listas->addLayout(Ordenar, 1, 3);
    Raiz->addLayout(Listas, 1);

    auto* Ficheros = new QGridLayout;
    LabelFichero = new QLabel(QStringLiteral("Fichero Excel"), this);
    EditFichero = new TvdDBEdit(this);
    EditFichero->setObjectName(QStringLiteral("EditFichero"));
    EditFichero->setEtiqueta1(LabelFichero);
    EditFichero->setEtiqueta(true);
    SpeedButtonFichero = boton("...", "SpeedButtonFichero", this);
    LabelCargar = new QLabel(QStringLiteral("Cargar columnas"), this);
    // a choice among the saved sets, not free text
    ComboBoxColumnas = new TvdDBComboBox(this);
    ComboBoxColumnas->setObjectName(QStringLiteral("ComboBoxColumnas"));
    ComboBoxColumnas->setEditable(false);
    ComboBoxColumnas->setMinimumWidth(30 * fontMetrics().averageCharWidth());
    ComboBoxColumnas->setEtiqueta1(LabelCargar);
    ComboBoxColumnas->setEtiqueta(true);
    BitBtnGuardarColumnas = boton("Guardar columnas", "BitBtnGuardarColumnas", this);
    Ficheros->addWidget(LabelFichero, 0, 0);
    Ficheros->addWidget(EditFichero, 0, 1);
    Ficheros->addWidget(SpeedButtonFichero, 0, 2);
    Ficheros->addWidget(LabelCargar, 1, 0);
    Ficheros->addWidget(ComboBoxColumnas, 1, 1);
    Ficheros->addWidget(BitBtnGuardarColumnas, 1, 2);
    Ficheros->setColumnStretch(1, 1);
    Raiz->addLayout(Ficheros);

    auto* Botones = new QHBoxLayout;
    BitBtnAceptar = boton("&Aceptar", "BitBtnAceptar", this);
    BitBtnCancelar = boton("&Cancelar", "BitBtnCancelar", this);
    Botones->addStretch(1);
    Botones->addWidget(BitBtnAceptar);
    Botones->addWidget(BitBtnCancelar);
    Raiz->addLayout(Botones);

    // the focus goes as the window reads: the first list, its buttons, the second list, its
    // buttons, the file, the sets, then the answers
    QWidget* Anterior = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ListBoxTotal, SpeedButtonAnadir, SpeedButtonAnadirTodos, SpeedButtonQuitar,
             SpeedButtonQuitarTodos, ListBoxSeleccionados, SpeedButtonSubir, SpeedButtonBajar,
             EditFichero, SpeedButtonFichero, ComboBoxColumnas, BitBtnGuardarColumnas,
             BitBtnAceptar, BitBtnCancelar}) {
        // Each call links one pair, so the chain holds only if the widgets are visited in focus
        // order. The first has no predecessor and is skipped.
        if (Anterior) setTabOrder(Anterior, w);
        Anterior = w;
    }
    // the entry controls move on with Enter themselves; the buttons do it here
    for (QPushButton* b : findChildren<QPushButton*>()) b->installEventFilter(this);

    ui::connectGuarded(SpeedButtonAnadir, &QPushButton::clicked, this, [this] { Anadir(); });
    ui::connectGuarded(SpeedButtonQuitar, &QPushButton::clicked, this, [this] { Quitar(); });
    ui::connectGuarded(SpeedButtonAnadirTodos, &QPushButton::clicked, this,
                       [this] { AnadirTodos(); });
    ui::connectGuarded(SpeedButtonQuitarTodos, &QPushButton::clicked, this,
                       [this] { QuitarTodos(); });
    ui::connectGuarded(SpeedButtonSubir, &QPushButton::clicked, this, [this] { Subir(); });
    ui::connectGuarded(SpeedButtonBajar, &QPushButton::clicked, this, [this] { Bajar(); });
    // A double click has already made the item current, so Anadir, which works on the current row,
    // moves the item clicked.
    ui::connectGuarded(ListBoxTotal, &QListWidget::itemDoubleClicked, this,
                       [this](QListWidgetItem*) { Anadir(); });
    ui::connectGuarded(ListBoxSeleccionados, &QListWidget::itemDoubleClicked, this,
                       [this](QListWidgetItem*) { Quitar(); });
    ui::connectGuarded(SpeedButtonFichero, &QPushButton::clicked, this,
                       [this] { ElegirFichero(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex.
    // RellenarConjuntos can therefore select a name without loading that set over the lists on
    // screen.
    ui::connectGuarded(ComboBoxColumnas, &QComboBox::activated, this, [this](int Indice) {
        if (Indice >= 0) CargarConjunto(ComboBoxColumnas->itemText(Indice));
    });
    ui::connectGuarded(BitBtnGuardarColumnas, &QPushButton::clicked, this,
                       [this] { GuardarConjunto(); });
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        // Set before the export starts, so that ExportarExcel sees the answer was already handled
        // here and does not export a second time.
        Aceptado_ = true;
        // The guard closes the dialog on every way out of Aceptar, an exception included. It is
        // declared before the call so that it is already in place if the call throws.
        const auto AlTerminar = qScopeGuard([this] { done(1); });
        Aceptar();
    });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

// Reached by the buttons, on which the constructor installs this filter. Returning true consumes
// the event, so a key already used to move the focus does not also act on the button.
bool TFormExportacionExcell::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QPushButton*>(watched) && controles::enterComoTab(*event)) return true;
    return QDialog::eventFilter(watched, event);
}

// Has to run before Mostrar, which reads the source and the prefix kept here. A null source or an
// inactive data set leaves the count at 0.
void TFormExportacionExcell::Inicializar(data::DataSource* DSource,
                                         const QString& PrefijoFicheroINI) {
    Prefijo_ = PrefijoFicheroINI;
    // An empty prefix means no saved sets: the file name field and the controls for sets are
    // hidden, and Aceptar then asks for the file because the field is empty.
    const bool ConConjuntos = !Prefijo_.isEmpty();
    for (QWidget* w :
         std::initializer_list<QWidget*>{LabelFichero, EditFichero, SpeedButtonFichero, LabelCargar,
                                         ComboBoxColumnas, BitBtnGuardarColumnas})
        w->setVisible(ConConjuntos);
    DSource_ = DSource;
    Registros_ = 0;
    data::DataSet* ds = DSource_ ? DSource_->dataSet() : nullptr;
    if (ds && ds->active()) {
        // the whole count for the progress
        ds->disableControls();
        // Controls come back on even if moving through the data throws; otherwise the screens
        // bound to this data set would stay frozen.
        const auto AlTerminar = qScopeGuard([ds] { ds->enableControls(); });
        // The count is read after going to the end and back, and the data set is left at its first
        // record.
        ds->last();
        ds->first();
        Registros_ = ds->recordCount();
    }
}

// Starts from a clean choice: all exportable columns on the available side, none chosen, and no
// set selected in the combo box.
void TFormExportacionExcell::Mostrar() {
    RellenarConjuntos(QString());
    ListBoxTotal->clear();
    ListBoxSeleccionados->clear();
    if (data::DataSet* ds = DSource_ ? DSource_->dataSet() : nullptr)
        for (const ColumnaExportable& c : ColumnasExportables(*ds)) ListBoxTotal->addItem(c.Titulo);
    // With a current row from the start, the add button works without a click in the list first.
    if (ListBoxTotal->count() > 0) ListBoxTotal->setCurrentRow(0);
}

// The item itself moves, not a copy, so a title is in one list at a time. It goes to the end of
// the chosen list, and nothing happens when no item is handed back.
void TFormExportacionExcell::Anadir() {
    if (QListWidgetItem* Elemento = ListBoxTotal->SacarElemento(ListBoxTotal->currentRow()))
        ListBoxSeleccionados->addItem(Elemento);
}

// The column returns to the end of the available list, not to the place it had there before.
void TFormExportacionExcell::Quitar() {
    if (QListWidgetItem* Elemento =
            ListBoxSeleccionados->SacarElemento(ListBoxSeleccionados->currentRow()))
        ListBoxTotal->addItem(Elemento);
}

// takeItem gives up ownership of the item and addItem passes it to the other list, so nothing is
// leaked or freed twice. Taking row 0 each time keeps the order, and the items land after those
// already in the destination.
void TFormExportacionExcell::MoverTodos(QListWidget* Desde, QListWidget* Hacia) {
    while (Desde->count() > 0) Hacia->addItem(Desde->takeItem(0));
}

void TFormExportacionExcell::AnadirTodos() {
    MoverTodos(ListBoxTotal, ListBoxSeleccionados);
}

void TFormExportacionExcell::QuitarTodos() {
    MoverTodos(ListBoxSeleccionados, ListBoxTotal);
}

// Row 0 cannot go higher and -1 means no current row; both return early. With row 2 current, the
// item is taken out, put in at 1, and the former row 1 becomes row 2. Taking the item changes the
// current row, so it is set again and repeated clicks keep moving the same column.
void TFormExportacionExcell::Subir() {
    const int Fila = ListBoxSeleccionados->currentRow();
    if (Fila <= 0) return;
    ListBoxSeleccionados->insertItem(Fila - 1, ListBoxSeleccionados->takeItem(Fila));
    ListBoxSeleccionados->setCurrentRow(Fila - 1);
}

// The argument is evaluated first, so the insert position refers to the list without the item.
// With four rows and row 1 current, three remain, and inserting at 2 puts the item one place
// lower. The last row and "no row" return early.
void TFormExportacionExcell::Bajar() {
    const int Fila = ListBoxSeleccionados->currentRow();
    if (Fila < 0 || Fila >= ListBoxSeleccionados->count() - 1) return;
    ListBoxSeleccionados->insertItem(Fila + 1, ListBoxSeleccionados->takeItem(Fila));
    ListBoxSeleccionados->setCurrentRow(Fila + 1);
}

// A set "Norte" under the prefix "Ventas_" is the file "Ventas_Norte.ini". ConjuntosGuardados
// takes the same pattern apart, so both have to change together.
QString TFormExportacionExcell::FicheroConjunto(const QString& Nombre) const {
    return files::besideExecutable(Prefijo_ + Nombre + QStringLiteral(".ini"));
}

QStringList TFormExportacionExcell::ConjuntosGuardados() const {
    QStringList Nombres;
    // Without this check an empty prefix would match all ini files in the folder and offer them as
    // column sets.
    if (Prefijo_.isEmpty()) return Nombres;
    const QStringList Ficheros =
        QDir(files::applicationFolder()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : Ficheros) {
        if (!f.startsWith(Prefijo_, Qt::CaseInsensitive) ||
            !f.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
            continue;
        // Cuts off the prefix and the four characters of ".ini". For "Ventas_Norte.ini" with
        // "Ventas_" that is 16 - 7 - 4 = 5 characters, "Norte". A file named just prefix and
        // extension gives an empty name and is left out.
        const QString Nombre = f.mid(Prefijo_.size(), f.size() - Prefijo_.size() - 4);
        if (!Nombre.isEmpty()) Nombres << Nombre;
    }
    return Nombres;
}

void TFormExportacionExcell::RellenarConjuntos(const QString& Mostrado) {
    ComboBoxColumnas->clear();
    ComboBoxColumnas->addItems(ConjuntosGuardados());
    // A name that is not in the list, such as the empty one Mostrar passes, gives -1 and leaves
    // nothing selected. Aceptar relies on that empty text to know there is no set to save.
    ComboBoxColumnas->setCurrentIndex(ComboBoxColumnas->findText(Mostrado));
}

// The name becomes part of a path, so it is checked before any file is touched. A loaded set
// replaces both lists and the workbook name, not just the chosen columns.
void TFormExportacionExcell::CargarConjunto(const QString& Nombre) {
    if (!ComprobarNombreFichero(Nombre, QStringLiteral("El nombre de las columnas guardadas")))
        return;
    const files::IniFile Ini(FicheroConjunto(Nombre));
    ListBoxSeleccionados->clear();
    ListBoxSeleccionados->addItems(leerLista(Ini, kSeccionSeleccionados));
    ListBoxTotal->clear();
    ListBoxTotal->addItems(leerLista(Ini, kSeccionTotal));
    EditFichero->setText(Ini.readString(kSeccionFichero, kClaveFichero));
}

// Takes the name by value because the prompt fills it in when it comes empty. Returns true only
// once the new file is in place; an empty prefix, a name left empty or a rejected one gives false
// with the old set untouched.
bool TFormExportacionExcell::GuardarConjunto(QString Nombre) {
    if (Prefijo_.isEmpty()) return false;
    if (Nombre.isEmpty())
        PedirDato(QStringLiteral("Guardar columnas para exportación Excel"),
                  QStringLiteral("Escriba una descripción para el fichero ini donde se guardarán "
                                 "las columnas a exportar en excel"),
                  Nombre);
    if (Nombre.isEmpty()) return false;
    if (!ComprobarNombreFichero(Nombre, QStringLiteral("El nombre de las columnas guardadas")))
        return false;
    // written whole beside the set's file and put in its place, so a failure keeps the old set
    const QString Fichero = FicheroConjunto(Nombre);
    const QString Nuevo = Fichero + QStringLiteral(".nuevo");
    // A leftover from an interrupted save would otherwise mix its old keys with the new ones.
    QFile::remove(Nuevo);
    try {
        files::IniFile Ini(Nuevo);
        Ini.writeString(kSeccionFichero, kClaveFichero, EditFichero->text());
        escribirLista(Ini, kSeccionSeleccionados, elementos(ListBoxSeleccionados));
        escribirLista(Ini, kSeccionTotal, elementos(ListBoxTotal));
        // rename reports failure by its result, so it is turned into the exception the handler
        // below already deals with: the temporary file is removed and the user is told.
        if (std::rename(QFile::encodeName(Nuevo).constData(),
                        QFile::encodeName(Fichero).constData()) != 0)
            throw files::IniFileError(
                QStringLiteral("No se puede escribir el fichero \"%1\".").arg(Fichero));
    } catch (const files::IniFileError& e) {
        QFile::remove(Nuevo);
        Aviso(QStringLiteral("No se han podido guardar las columnas \"%1\": %2")
                  .arg(Nombre, e.message()));
        return false;
    } catch (const std::exception& e) {
        QFile::remove(Nuevo);
        Aviso(QStringLiteral("No se han podido guardar las columnas \"%1\": %2")
                  .arg(Nombre, MensajeExcepcion(e)));
        return false;
    }
    // The folder is read again so that a new set shows up in the combo box, with the name just
    // saved selected.
    RellenarConjuntos(Nombre);
    return true;
}

// The dialog opens in the folder of the current file name. Cancelling it keeps the name already in
// the field.
void TFormExportacionExcell::ElegirFichero() {
    const std::optional<QString> Elegido = ui::messages().saveFileName(
        QStringLiteral("Fichero Excel"), QFileInfo(EditFichero->text()).absolutePath(),
        QStringLiteral("Ficheros Excel (*.xlsx);;All files (*.*)"));
    if (!Elegido || Elegido->isEmpty()) return;
    EditFichero->setText(NombreLibro(*Elegido));
}

// "ventas" becomes "ventas.xlsx" and "ventas.XLS" becomes "ventas.xlsx", while a name with another
// extension, such as "ventas.xlsm", is kept as typed.
QString TFormExportacionExcell::NombreLibro(const QString& Nombre) {
    // the content is a workbook of the new kind whatever the name says
    const QString Extension = QFileInfo(Nombre).suffix();
    if (Extension.isEmpty()) return Nombre + QStringLiteral(".xlsx");
    if (Extension.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return Nombre.chopped(Extension.size()) + QStringLiteral("xlsx");
    return Nombre;
}

// Called from the accept button or from ExportarExcel. It settles the file name first, then saves
// the set, then exports, so the saved set holds the final name.
void TFormExportacionExcell::Aceptar() {
    // An empty field goes to the file dialog and not through NombreLibro, which would turn it into
    // the bare name ".xlsx".
    if (EditFichero->text().isEmpty())
        ElegirFichero();
    else
        EditFichero->setText(NombreLibro(EditFichero->text()));
    // The set shown in the combo box is overwritten with the lists as they are now. The result is
    // not looked at: a failed save has already been reported and does not stop the export.
    if (!ComboBoxColumnas->currentText().isEmpty())
        GuardarConjunto(ComboBoxColumnas->currentText());
    const QString Fichero = files::toLocalPath(EditFichero->text());
    // Still empty when the user cancelled the file dialog; the export is then dropped without a
    // message.
    if (Fichero.isEmpty()) return;
    data::DataSet* ds = DSource_ ? DSource_->dataSet() : nullptr;
    if (!ds) return;

    bool Terminado = false;
    {
        // Lives in its own block so that the progress window is gone before the closing question
        // appears. The maximum is at least 1 because a range of 0 to 0 shows a busy bar with no
        // progress.
        QProgressDialog Progreso(QStringLiteral("Exportando a MS Excel..."),
                                 QStringLiteral("Cancelar"), 0, std::max(Registros_, 1), this);
        Progreso.setWindowTitle(QStringLiteral("Exportando a MS Excel..."));
        Progreso.setWindowModality(Qt::WindowModal);
        Progreso.setMinimumDuration(0);
        Progreso.setValue(0);
        int Mostrado = 0;
        // a few repaints, not one per record
        const int Paso = std::max(1, Registros_ / 100);
        try {
            Terminado =
                ExportarColumnasExcel(*ds, ColumnasVisualizar(), Fichero, [&](int Registro) {
                    // Counts from the last value shown, so it also works if the record numbers do
                    // not fall on exact multiples of the step.
                    if (Registro - Mostrado >= Paso) {
                        Mostrado = Registro;
                        // Capped because more records may arrive than were counted in Inicializar.
                        // For a modal progress dialog setValue also processes events, which is
                        // what lets a click on its cancel button be noticed.
                        Progreso.setValue(std::min(Registro, Progreso.maximum()));
                    }
                    return !Progreso.wasCanceled();
                });
        } catch (const ui::Abort&) {
            // Listed first so that no later handler can turn an abort into an error message.
            throw;
        } catch (const excel::Error& e) {
            // Hidden before the message so the progress window does not stay up beside it.
            Progreso.hide();
            ui::messages().error(QStringLiteral("Error"), e.message());
            return;
        } catch (const std::exception& e) {
            Progreso.hide();
            ui::messages().error(QStringLiteral("Error"),
                                 QStringLiteral("No se ha podido exportar el fichero \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(Fichero), MensajeExcepcion(e)));
            return;
        }
    }
    // An export that did not finish, for example a cancelled one, ends here without the success
    // message.
    if (!Terminado) return;
    if (ui::messages().question(
            QStringLiteral("Confirmación"),
            QStringLiteral(
                "Se ha guardado el fichero excel correctamente.\r\n¿Desea abrir el fichero?"),
            QStringLiteral("&Sí"), QStringLiteral("&No")) &&
        AbridorFicheros)
        AbridorFicheros(Fichero);
}

QStringList TFormExportacionExcell::ColumnasDisponibles() const {
    return elementos(ListBoxTotal);
}

// Top to bottom as shown, so Subir and Bajar decide the order of the columns passed to
// ExportarColumnasExcel.
QStringList TFormExportacionExcell::ColumnasVisualizar() const {
    return elementos(ListBoxSeleccionados);
}

// Entry point for the rest of the program. The dialog lives on the stack for this one call, and
// DSource must stay valid until it returns.
void ExportarExcel(data::DataSource* DSource, const QString& Prefijo) {
    TFormExportacionExcell Dialogo;
    Dialogo.Inicializar(DSource, Prefijo);
    Dialogo.Mostrar();
    if (TFormExportacionExcell::AlMostrarDialogo) TFormExportacionExcell::AlMostrarDialogo(Dialogo);
    Dialogo.Aceptado_ = false;
    const int Respuesta =
        ui::messages().runDialog(Dialogo, Dialogo.windowTitle().trimmed(), QString(),
                                 {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")});
    // The message service can return the first answer, 0, without the dialog's own button having
    // been pressed. The export is then run here; if the button did run it, Aceptado_ is true and
    // this is skipped.
    if (Respuesta == 0 && !Dialogo.Aceptado_) Dialogo.Aceptar();
}

// Puts the export in the table of functions, so callers can reach it through Fabricas() without
// including this dialog.
void RegistrarExportacionExcel() {
    Fabricas().ExportarExcel = &ExportarExcel;
}
