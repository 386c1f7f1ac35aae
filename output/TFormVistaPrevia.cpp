/*
 * Shows a finished report in a preview window, from which it can be paged, searched, printed,
 * saved in eight formats or handed to the e-mail program. The pages arrive complete in the
 * constructor and stay in paginas_, which the view, the thumbnails, the search and the exports all
 * read. Settings and permissions come from an ini file beside the executable, read again on
 * activation and before saving or sending. The first activation also starts a one-shot timer that,
 * when GenerarPDF is set, writes the configured file and closes the window unattended. Saving by
 * hand and the timer meet in Exportar, which turns a three-letter type into a file.
 */
#include "output/TFormVistaPrevia.h"

#include "platform/excel/xlsx.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/host/programs.h"
#include "platform/print/printing.h"
#include "platform/report/pageview.h"
#include "platform/report/render.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/mensajes.h"
#include "shell/rutinasventanas.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMenu>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The ini section that holds every key this window reads or writes.
const QString kConfiguracion = QStringLiteral("Configuracion");
const QString kSinPermiso = QStringLiteral(
    "No tiene permisos para guardar/enviar el informe.\r\nConsulte con su Administrador de "
    "Kestrel SQL");

// Extensions of the save types, in their order (the ExtensionIndicada codes).
const QStringList kExtensiones = {"QRP", "HTM", "PDF", "RTF", "XLS", "TXT", "QRX", "CSV"};
// Added to a name without extension, by type.
const QStringList kAnadidas = {".QRP", ".HTML", ".PDF", ".RTF", ".XLSX", ".TXT", ".QRX", ".CSV"};

// The ExtensionIndicada code of an extension (upper case); -1 for one of no save type.
int CodigoExtension(const QString& Extension) {
    // the workbook is written as .xlsx, the code of the spreadsheet type
    if (Extension == u"XLSX") return 4;
    // The comparison is case-sensitive, so a lower-case extension would give -1. "PDF" gives 2 and
    // "XLS" gives 4, the same code as "XLSX" above.
    return int(kExtensiones.indexOf(Extension));
}

}  // namespace

// Builds the whole window in code: tool bar, side panel, page view and status bar, then the
// thumbnails and the connections. Paginas is moved into paginas_, and the view receives a pointer
// to that member, so paginas_ must not be replaced or emptied while the view uses it.
TFormVistaPrevia::TFormVistaPrevia(report::Document Paginas, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), paginas_(std::move(Paginas)) {
    setObjectName(QStringLiteral("QRStandardPreview"));
    setWindowTitle(QStringLiteral("Vista previa del informe : ") + paginas_.title);
    auto* Principal = new QVBoxLayout(this);
    Principal->setContentsMargins(0, 0, 0, 0);
    auto* Barra = new QToolBar(this);
    Barra->setObjectName(QStringLiteral("BarraHerramientas"));
    auto* Arriba = new QHBoxLayout;
    Arriba->setContentsMargins(0, 0, 0, 0);
    Arriba->setSpacing(0);
    Arriba->addWidget(Barra, 1);
    Principal->addLayout(Arriba);
    // Makes one bar action. The object name is the handle by which it can be found from outside,
    // and an empty Ayuda makes the caption serve as tool tip.
    auto Boton = [&](const char* Nombre, const QString& Texto, const QString& Ayuda,
                     std::function<void()> Accion) {
        QAction* A = Barra->addAction(Texto);
        A->setObjectName(QString::fromLatin1(Nombre));
        A->setToolTip(Ayuda.isEmpty() ? Texto : Ayuda);
        ui::connectGuarded(A, &QAction::triggered, this, std::move(Accion));
        return A;
    };
    // The button actions use vista_, panelLateral_ and buscarTexto_, which are created further
    // down. That holds because they capture this and run only when triggered, after the
    // constructor has set the pointers.
    Boton("PrimeraPagina", QStringLiteral("Primera Página"), {}, [this] { IrAPagina(1); });
    Boton("PaginaAnterior", QStringLiteral("Página anterior"), {},
          [this] { IrAPagina(PaginaActual() - 1); });
    numeroPagina_ = new QLabel(this);
    numeroPagina_->setObjectName(QStringLiteral("NumeroPagina"));
    numeroPagina_->setMinimumWidth(90);
    numeroPagina_->setAlignment(Qt::AlignCenter);
    Barra->addWidget(numeroPagina_);
    Boton("PaginaSiguiente", QStringLiteral("Página siguiente"), {},
          [this] { IrAPagina(PaginaActual() + 1); });
    Boton("UltimaPagina", QStringLiteral("Última página"), {},
          [this] { IrAPagina(vista_->pageCount()); });
    Boton("IrAPagina", QStringLiteral("Ir a la página..."), {}, [this] {
        const auto Texto =
            ui::messages().requestText(QStringLiteral("Ir a la página..."),
                                       QStringLiteral("Página:"), QString::number(PaginaActual()));
        // A cancelled prompt does nothing. Text that is not a number becomes 0 through toInt and
        // goes to IrAPagina as page 0.
        if (Texto) IrAPagina(Texto->toInt());
    });
    Boton("Buscar", QStringLiteral("Buscar"), {}, [this] {
        MostrarMiniaturas(true);
        // Index 1 is the search tab because the thumbnails tab is added first; changing the order
        // of the addTab calls means changing this number too.
        panelLateral_->setCurrentIndex(1);
        buscarTexto_->setFocus();
    });
    Barra->addSeparator();
    Boton("AjustarPantalla", QStringLiteral("Ajustar a pantalla"), {},
          [this] { vista_->fitPage(); });
    Boton("AjustarPapel", QStringLiteral("Ajustar a papel"), {}, [this] { vista_->fitWidth(); });
    Boton("TamanoReal", QStringLiteral("Tamaño Real"), QStringLiteral("Zoom al 100% (Tamaño Real)"),
          [this] { vista_->setZoom(100); });
    auto* Zoom = new QToolButton(this);
    Zoom->setObjectName(QStringLiteral("MenuZoom"));
    Zoom->setText(QStringLiteral("Zoom"));
    Zoom->setPopupMode(QToolButton::InstantPopup);
    auto* MenuZoom = new QMenu(Zoom);
    // Eleven entries, 50% to 150%. z is captured by value, so each entry keeps its own percentage
    // after the loop has moved on.
    for (int z = 50; z <= 150; z += 10)
        ui::connectGuarded(MenuZoom->addAction(QStringLiteral("%1%").arg(z)), &QAction::triggered,
                           this, [this, z] { vista_->setZoom(z); });
    Zoom->setMenu(MenuZoom);
    Barra->addWidget(Zoom);
    // The panel's width doubles as its open or closed state: 0 means folded, so the button opens
    // it then and folds it otherwise.
    QAction* Mini = Boton("Miniaturas", QStringLiteral("Miniaturas"), {},
                          [this] { MostrarMiniaturas(panelLateral_->width() == 0); });
    Mini->setCheckable(false);
    Barra->addSeparator();
    Boton("ConfigImpresora", QStringLiteral("Config. Impresora"), {},
          [this] { ConfigurarImpresora(); });
    Boton("Imprimir", QStringLiteral("Imprimir"), {}, [this] { Imprimir(); });
    Boton("Guardar", QStringLiteral("Guardar"), {}, [this] { Guardar(); });
    Boton("EnviarEmail", QStringLiteral("Enviar email"), {}, [this] { Enviar(); });
    Boton("CancelarPrevisualizacion", QStringLiteral("Cancelar"),
          QStringLiteral("Cancelar previsualización"), [this] { close(); });
    // beside the bar, never in its overflow: closing is always in sight
    QAction* Cerrar = Boton("Cerrar", QStringLiteral("Cerrar"), {}, [this] { close(); });
    // removeAction takes the action off the bar without deleting it; the bar remains its parent,
    // so the separate button below can go on showing and triggering it.
    Barra->removeAction(Cerrar);
    auto* BotonCerrar = new QToolButton(this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    BotonCerrar->setAutoRaise(true);
    BotonCerrar->setDefaultAction(Cerrar);
    Arriba->addWidget(BotonCerrar);

    auto* Cuerpo = new QHBoxLayout;
    Principal->addLayout(Cuerpo, 1);
    panelLateral_ = new QTabWidget(this);
    panelLateral_->setObjectName(QStringLiteral("PanelLateral"));
    miniaturas_ = new QListWidget(panelLateral_);
    miniaturas_->setObjectName(QStringLiteral("GridMiniaturas"));
    miniaturas_->setViewMode(QListView::IconMode);
    miniaturas_->setIconSize(QSize(120, 160));
    miniaturas_->setFlow(QListView::TopToBottom);
    panelLateral_->addTab(miniaturas_, QStringLiteral("Miniaturas"));
    auto* Busqueda = new QWidget(panelLateral_);
    auto* BusquedaLayout = new QVBoxLayout(Busqueda);
    BusquedaLayout->addWidget(new QLabel(QStringLiteral("Buscar texto"), Busqueda));
    buscarTexto_ = new QLineEdit(Busqueda);
    buscarTexto_->setObjectName(QStringLiteral("BuscarTexto"));
    BusquedaLayout->addWidget(buscarTexto_);
    resultados_ = new QListWidget(Busqueda);
    resultados_->setObjectName(QStringLiteral("ResultadosBusqueda"));
    BusquedaLayout->addWidget(resultados_, 1);
    panelLateral_->addTab(Busqueda, QStringLiteral("Resultados de la búsqueda"));
    // The panel starts folded; MostrarMiniaturas gives it a width when it is asked for.
    panelLateral_->setFixedWidth(0);
    Cuerpo->addWidget(panelLateral_);
    vista_ = new report::PageView(this);
    Cuerpo->addWidget(vista_, 1);
    estado_ = new QStatusBar(this);
    estado_->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 3; ++i) {
        auto* Panel = new QLabel(estado_);
        // The names matter: Guardar looks up "Panel2", the label that takes the spare width, to
        // show the path of the saved file.
        Panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        estado_->addWidget(Panel, i == 2 ? 1 : 0);
    }
    Principal->addWidget(estado_);

    // One thumbnail per page, in page order. Row i holds page i + 1, and PaginaCambiada relies on
    // this when it selects the row with the view's zero-based index. The user data carries the
    // one-based number that IrAPagina expects.
    for (int i = 0; i < int(paginas_.pages.size()); ++i) {
        const QImage Imagen = report::toImage(paginas_.pages[size_t(i)], 24);
        auto* Item = new QListWidgetItem(QIcon(QPixmap::fromImage(Imagen)), QString::number(i + 1),
                                         miniaturas_);
        Item->setData(Qt::UserRole, i + 1);
    }
    ui::connectGuarded(miniaturas_, &QListWidget::itemClicked, this,
                       [this](QListWidgetItem* I) { IrAPagina(I->data(Qt::UserRole).toInt()); });
    ui::connectGuarded(resultados_, &QListWidget::itemClicked, this,
                       [this](QListWidgetItem* I) { IrAPagina(I->data(Qt::UserRole).toInt()); });
    ui::connectGuarded(buscarTexto_, &QLineEdit::returnPressed, this,
                       [this] { Buscar(buscarTexto_->text()); });
    connect(vista_, &report::PageView::pageChanged, this, [this] { PaginaCambiada(); });

    // Started by Activar and not here, so the second is counted from the first activation of the
    // window and not from its construction.
    temporizador_ = new QTimer(this);
    temporizador_->setObjectName(QStringLiteral("TemporizadorExportacion"));
    temporizador_->setSingleShot(true);
    temporizador_->setInterval(1000);
    ui::connectGuarded(temporizador_, &QTimer::timeout, this, [this] { TemporizadorVencido(); });

    // Keys are caught on the view and on its viewport, whichever of them receives them, and on the
    // thumbnail list so that Escape closes the window from there too.
    vista_->installEventFilter(this);
    vista_->viewport()->installEventFilter(this);
    miniaturas_->installEventFilter(this);
    // The document is set after the thumbnails and the pageChanged connection exist, so a page
    // change signalled from here on finds the label and the list ready.
    vista_->setDocument(&paginas_);
    vista_->setFocus();
}

TFormVistaPrevia::~TFormVistaPrevia() = default;

// The unattended export. Without GenerarPDF the preview simply stays open. With it, GuardarFichero
// writes FFichero in the format its extension names, which need not be PDF, and reports its own
// errors; the window closes whatever the result.
void TFormVistaPrevia::TemporizadorVencido() {
    temporizador_->stop();
    if (!GenerarPDF) return;
    GuardarFichero();
    close();
}

// The one settings file shared by Activar, LeerPermisos, Guardar and Enviar. Enviar also writes to
// it, to pass the attachment on to the e-mail program.
QString TFormVistaPrevia::FicheroConfiguracion() {
    return files::besideExecutable(QStringLiteral("ListaDireccionesEMail.ini"));
}

// The order must match kExtensiones and kAnadidas: Guardar uses one type number both to pick the
// filter here and to pick the extension to add.
QStringList TFormVistaPrevia::TiposGuardar() {
    return {QStringLiteral("Fichero de páginas (*.QRP)"),
            QStringLiteral("Documento HTML (*.HTM)"),
            QStringLiteral("Documento PDF (*.PDF)"),
            QStringLiteral("Fichero RTF (*.RTF)"),
            QStringLiteral("Hoja de Excel (*.XLSX)"),
            QStringLiteral("Fichero de texto (*.TXT)"),
            QStringLiteral("Documento QRX (XML) (*.QRX)"),
            QStringLiteral("Delimitado por comas (*.CSV)")};
}

// Turns the stored filter index into the type number and the name pattern proposed in the save
// dialog. Index 3 gives type 3 and "*.RTF"; index 2, the default when nothing is stored, falls to
// the last branch and gives PDF, as does a negative or too large value.
std::pair<int, QString> TFormVistaPrevia::PresetGuardar(int IndiceFiltro) {
    switch (IndiceFiltro) {
        case 0:
            return {0, QStringLiteral("*.QRP")};
        case 1:
            return {1, QStringLiteral("*.HTML")};
        case 3:
            return {3, QStringLiteral("*.RTF")};
        case 4:
            return {4, QStringLiteral("*.XLSX")};
        case 5:
            return {7, QStringLiteral("*.CSV")};
        default:
            return {2, QStringLiteral("*.PDF")};
    }
}

// Activation is only observed: the event still goes on to QWidget for its normal handling.
bool TFormVistaPrevia::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Activar();
    return QWidget::event(e);
}

// Runs on each activation, so returning to the window reloads the settings. Without the ini file
// the fields keep the values they had.
void TFormVistaPrevia::Activar() {
    QCoreApplication::processEvents();
    if (QFileInfo::exists(FicheroConfiguracion())) {
        const files::IniFile Ini(FicheroConfiguracion());
        // This replaces FFichero each time, including a name that Guardar had left there.
        FFichero = Ini.readString(kConfiguracion, QStringLiteral("NombreArchivo"));
        NivelAccesoUsuario =
            Ini.readInteger(kConfiguracion, QStringLiteral("NivelAccesoUsuario"), 0);
        PuedeImprimir = Ini.readBool(kConfiguracion, QStringLiteral("PuedeImprimir"), true);
        PuedeGuardar = Ini.readBool(kConfiguracion, QStringLiteral("PuedeGuardar"), true);
        GestionDocumental = Ini.readInteger(kConfiguracion, QStringLiteral("GestionDocumental"), 0);
        // A missing key counts as true, so an ini file without it makes the window export and
        // close by itself.
        GenerarPDF = Ini.readBool(kConfiguracion, QStringLiteral("GenerarPDF"), true);
    }
    // the pages are all prepared before the window exists: the report is complete now
    if (!exportacionLanzada_) {
        // Set before the timer starts and never reset here, so later activations do not launch the
        // export a second time.
        exportacionLanzada_ = true;
        temporizador_->start();
    }
}

// Reads the permissions afresh just before they are needed, so a change made since the last
// activation counts. Keys that are missing allow printing and saving.
void TFormVistaPrevia::LeerPermisos() {
    const files::IniFile Ini(FicheroConfiguracion());
    NivelAccesoUsuario = Ini.readInteger(kConfiguracion, QStringLiteral("NivelAccesoUsuario"), 0);
    PuedeImprimir = Ini.readBool(kConfiguracion, QStringLiteral("PuedeImprimir"), true);
    PuedeGuardar = Ini.readBool(kConfiguracion, QStringLiteral("PuedeGuardar"), true);
}

// Writes the report to Fichero. Tipo must be one of the upper-case three-letter codes in
// kExtensiones; another one returns false with no message, which is why both callers check the
// type first. Errors in writing are shown here, so callers need not report them again.
bool TFormVistaPrevia::Exportar(const QString& Fichero, const QString& Tipo) {
    if (Tipo == u"XLS") {
        int Cortadas = 0;
        try {
            // The workbook is the one format written straight to its path instead of through
            // Bytes. The result is the number of cells cut for length: above 0 the user is told,
            // but the save still counts as done.
            Cortadas = report::toXlsx(paginas_, files::toLocalPath(Fichero));
        } catch (const excel::Error& E) {
            ui::messages().error(QStringLiteral("Error"), E.message());
            return false;
        }
        if (Cortadas > 0)
            ui::messages().notice(
                QStringLiteral("Aviso"),
                QStringLiteral("Se ha guardado el fichero %1, pero %2 de sus celdas tenían más "
                               "de %3 caracteres, lo máximo que admite una celda de la hoja: se "
                               "han cortado y terminan en \"%4\".")
                    .arg(Fichero)
                    .arg(Cortadas)
                    .arg(QLocale(QLocale::Spanish).toString(excel::kMaxCellText))
                    .arg(QString::fromUtf16(excel::kCutMark)));
        return true;
    }
    QByteArray Bytes;
    if (Tipo == u"PDF")
        Bytes = report::toPdf(paginas_);
    else if (Tipo == u"CSV")
        Bytes = report::toCsv(paginas_);
    else if (Tipo == u"TXT")
        Bytes = report::toText(paginas_).toUtf8();
    else if (Tipo == u"HTM")
        Bytes = report::toHtml(paginas_).toUtf8();
    else if (Tipo == u"QRP")
        Bytes = report::toPages(paginas_);
    else if (Tipo == u"RTF")
        Bytes = report::toRtf(paginas_);
    else if (Tipo == u"QRX")
        Bytes = report::toSpreadsheetXml(paginas_);
    else
        return false;
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit. If
    // opening, writing or committing fails, a file already there under that name is left as it
    // was.
    QSaveFile Salida(files::toLocalPath(Fichero));
    if (!Salida.open(QIODevice::WriteOnly) || Salida.write(Bytes) != Bytes.size() ||
        !Salida.commit()) {
        ui::messages().error(QStringLiteral("Error"),
                             QStringLiteral("No se ha podido escribir el fichero ") + Fichero);
        return false;
    }
    return true;
}

// Saves to the name already in FFichero without asking, for the timer and for Enviar. An empty
// name or an unknown extension is reported and returns false.
bool TFormVistaPrevia::GuardarFichero() {
    // Three letters are enough to name the format: "informe.html" gives "HTM" and "informe.xlsx"
    // gives "XLS", both found in kExtensiones.
    const QString Tipo = QFileInfo(FFichero).suffix().toUpper().left(3);
    if (FFichero.isEmpty() || !kExtensiones.contains(Tipo)) {
        ui::messages().error(
            QStringLiteral("Error"),
            QStringLiteral("No se puede guardar el informe en el fichero \"%1\".").arg(FFichero));
        return false;
    }
    return Exportar(FFichero, Tipo);
}

// Asks for a name and saves the report there. Returns the path written, or an empty string when
// saving is not permitted, is cancelled, has an unknown format or fails; Enviar relies on that to
// stop.
QString TFormVistaPrevia::Guardar() {
    // Override cursors form a stack. On every way out, this removes all of them, including ones
    // set before the call, so no wait cursor outlives the save.
    const auto cursor = qScopeGuard([] {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
    // Cleared first, so a cancelled or failed save does not leave an older name that Enviar would
    // take as the file to attach.
    FFichero.clear();
    LeerPermisos();
    if (!PuedeGuardar) {
        MostrarAviso(QStringLiteral("Aviso"), kSinPermiso);
        return {};
    }
    const files::IniFile Ini(FicheroConfiguracion());
    const auto [Tipo, Propuesto] =
        PresetGuardar(Ini.readInteger(kConfiguracion, QStringLiteral("IndiceFiltroQRDefecto"), 2));
    // Only this copy is reordered. Tipo keeps its meaning as an index into kAnadidas: with Tipo 4
    // the Excel filter moves to the front, and kAnadidas.at(4) is still ".XLSX".
    QStringList Filtros = TiposGuardar();
    // the preselected type goes first: the one a name without extension is saved as
    Filtros.move(Tipo, 0);
    const std::optional<QString> Elegido = ui::messages().saveFileName(
        QStringLiteral("Guardar informe"), Propuesto, Filtros.join(QStringLiteral(";;")));
    if (!Elegido || Elegido->isEmpty()) return {};
    // the status bar names only what this save writes: a refused one leaves it empty
    QLabel* Panel = estado_->findChild<QLabel*>(QStringLiteral("Panel2"));
    if (Panel) Panel->clear();
    QString Fichero = *Elegido;
    QString Extension = QFileInfo(Fichero).suffix().toUpper();
    // With Tipo 1, "informe" becomes "informe.HTML"; mid(1) drops the dot and the three-letter
    // format is "HTM". Whatever follows the last dot counts as an extension, so "informe.2024" is
    // not completed but refused below as an unknown format.
    if (Extension.isEmpty()) {
        Fichero += kAnadidas.at(Tipo);
        Extension = kAnadidas.at(Tipo).mid(1);
    }
    const int Codigo = CodigoExtension(Extension);
    if (Codigo >= 0) ExtensionIndicada = Codigo;
    const QString Formato = Extension.left(3);
    if (!kExtensiones.contains(Formato)) {
        MostrarAviso(QStringLiteral("Aviso"),
                     QStringLiteral("No se puede guardar el informe en ese formato."));
        return {};
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool Escrito = Exportar(Fichero, Formato);
    // Restored before the notice below, which would otherwise open under the wait cursor; the
    // guard above covers leaving by an exception.
    QApplication::restoreOverrideCursor();
    if (!Escrito) return {};
    // A pages file ends here: no notice, no status text, and FFichero stays empty, so a later
    // Enviar asks for a name unless an activation has loaded one.
    if (Formato == u"QRP") return Fichero;
    if (Panel) Panel->setText(QStringLiteral("Informe guardado: ") + Fichero);
    ui::messages().notice(QStringLiteral("Aviso"),
                          QStringLiteral("Informe guardado en: \r\n") + Fichero);
    // Remembered so that Enviar can write and attach the same file without asking again.
    FFichero = Fichero;
    return Fichero;
}

// Sending needs a file on disk, so it falls under the permission to save. With a name in FFichero
// the report is written there again, so the attachment matches what is on view; otherwise Guardar
// asks for one. If either fails, nothing is sent.
void TFormVistaPrevia::Enviar() {
    if (QFileInfo::exists(FicheroConfiguracion())) LeerPermisos();
    if (!PuedeGuardar) {
        MostrarAviso(QStringLiteral("Aviso"), kSinPermiso);
        return;
    }
    QString Adjunto;
    if (!FFichero.isEmpty()) {
        if (!GuardarFichero()) return;
        Adjunto = FFichero;
    } else {
        Adjunto = Guardar();
        if (Adjunto.isEmpty()) return;
    }
    files::IniFile Ini(FicheroConfiguracion());
    // The program is started with no arguments, so the path has to be in the ini file before the
    // launch. The format code stored next to it is what the next Guardar reads to choose its
    // proposal: 4 makes it offer "*.XLSX".
    Ini.writeString(kConfiguracion, QStringLiteral("RutaAdjunto"), Adjunto);
    Ini.writeInteger(kConfiguracion, QStringLiteral("IndiceFiltroQRDefecto"), ExtensionIndicada);
    try {
        host::startProgram(QStringLiteral("Kestrel_GestorEmails.exe"));
    } catch (const host::LaunchError& E) {
        ui::messages().error(QStringLiteral("Error"), E.message());
    }
}

// Prints the chosen page range as a new PDF document. The printer set in ConfigurarImpresora is
// used, or the current one if none was set.
void TFormVistaPrevia::Imprimir() {
    const int Total = int(paginas_.pages.size());
    if (Total == 0) {
        MostrarAviso(QStringLiteral("Aviso"), QStringLiteral("El informe no tiene páginas."));
        return;
    }
    const QString Impresora =
        impresion_.printer.isEmpty() ? print::currentPrinter() : impresion_.printer;
    const auto Eleccion =
        print::askPrint(Impresora, Total, impresion_.options.copies, AlMostrarDialogo);
    if (!Eleccion) return;
    report::Document Parte;
    Parte.title = paginas_.title;
    // from and to are one-based and inclusive, while assign takes a half-open range. Pages 2 to 4
    // become begin + 1 to begin + 4, which copies indexes 1, 2 and 3. The range must lie within 1
    // and Total, with from not above to.
    Parte.pages.assign(paginas_.pages.begin() + (Eleccion->from - 1),
                       paginas_.pages.begin() + Eleccion->to);
    // A copy, so the number of copies chosen for this job does not change the settings kept in
    // impresion_.
    print::JobOptions Opciones = impresion_.options;
    Opciones.copies = Eleccion->copies;
    try {
        print::sendJob(Impresora, paginas_.title, report::toPdf(Parte), print::DataType::Pdf,
                       Opciones);
    } catch (const print::PrintError& E) {
        ui::messages().error(QStringLiteral("Error"), E.message());
    }
}

// Cancelling returns no value and leaves the former settings in place. Accepted ones last as long
// as this window and are used by Imprimir.
void TFormVistaPrevia::ConfigurarImpresora() {
    if (auto Elegida = print::askSetup(impresion_, true, AlMostrarDialogo)) impresion_ = *Elegida;
}

// The view counts pages from 0 and the rest of this class from 1; this method and IrAPagina do the
// conversion.
int TFormVistaPrevia::PaginaActual() const {
    return vista_->page() + 1;
}

// The number is passed on unchecked: "Página anterior" on page 1 asks the view for index -1, so
// setPage is left to deal with values out of range.
void TFormVistaPrevia::IrAPagina(int Pagina) {
    vista_->setPage(Pagina - 1);
}

// Keeps the page label and the selected thumbnail in step with the view, however the page was
// changed. Selecting a row from code does not emit itemClicked, so this does not call IrAPagina
// back.
void TFormVistaPrevia::PaginaCambiada() {
    numeroPagina_->setText(
        QStringLiteral("Página %1 de %2").arg(PaginaActual()).arg(vista_->pageCount()));
    if (vista_->pageCount() > 0) miniaturas_->setCurrentRow(vista_->page());
}

// Lists the pages that findText returns and goes to the first one. Earlier results are cleared
// first, so a search without matches leaves an empty list and the page as it was.
void TFormVistaPrevia::Buscar(const QString& Texto) {
    resultados_->clear();
    for (int Pagina : report::findText(paginas_, Texto)) {
        auto* Item = new QListWidgetItem(QStringLiteral("Página %1").arg(Pagina), resultados_);
        Item->setData(Qt::UserRole, Pagina);
    }
    if (resultados_->count() > 0) IrAPagina(resultados_->item(0)->data(Qt::UserRole).toInt());
}

void TFormVistaPrevia::MostrarMiniaturas(bool Mostrar) {
    panelLateral_->setFixedWidth(Mostrar ? 160 : 0);
}

// Sees the keys before the watched widgets do. Returning false lets the widget handle the event
// itself: the thumbnail list keeps its arrows and paging keys, and gives up only Escape.
bool TFormVistaPrevia::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* Tecla = static_cast<QKeyEvent*>(e);
        if (watched == miniaturas_ && Tecla->key() != Qt::Key_Escape) return false;
        return TeclaPulsada(Tecla);
    }
    if (e->type() == QEvent::Wheel && watched == vista_->viewport()) {
        return false;  // the page view steps itself
    }
    return QWidget::eventFilter(watched, e);
}

// Returns true for the keys it has used, which stops the view from acting on them a second time.
// Control matters only with Page Up and Page Down, where it jumps to the first or last page
// instead of the neighbouring one.
bool TFormVistaPrevia::TeclaPulsada(QKeyEvent* e) {
    const bool Control = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_PageUp:
            IrAPagina(Control ? 1 : PaginaActual() - 1);
            return true;
        case Qt::Key_PageDown:
            IrAPagina(Control ? vista_->pageCount() : PaginaActual() + 1);
            return true;
        case Qt::Key_Home:
            IrAPagina(1);
            return true;
        case Qt::Key_End:
            IrAPagina(vista_->pageCount());
            return true;
        case Qt::Key_Up:
            vista_->stepUp();
            return true;
        case Qt::Key_Down:
            vista_->stepDown();
            return true;
        default:
            return false;
    }
}

