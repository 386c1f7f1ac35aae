/*
 * Edits rich text in a dialog, working directly on the caller's QTextDocument and keeping a clone
 * from which the text is put back when the user does not save. The constructor builds the controls
 * first and runs Abrir last, because Abrir reads the active user and the stored letter from ini
 * files and writes them into those controls. Character formats chosen in menus, buttons, combos or
 * keys are merged through aplicarFormato, which hands the focus back to the text, while the
 * editor's signals return through mostrarFormato to keep the controls in step. Ejecutar,
 * GuardarYSalir, done and restaurar share Guardado_ and Restaurado_, so a session ends either
 * saved or restored. Two free functions turn colours into text for the ini file and back.
 */
#include "shell/TwwRichEditForm.h"

#include "components/boton/tvdboton.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/mensajes.h"
#include "shell/rutinassistema.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Two ini files are involved: this section is read from UsuarioRTF.ini, and the next one is read
// and written in the active user's own file.
const QString kSeccionUsuario = QStringLiteral("RTF");
const QString kSeccionConfiguracion = QStringLiteral("ConfiguracionRTF");
const QString kFuentePorDefecto = QStringLiteral("Segoe UI");
// In points. It stands in when the stored size is missing or out of range, and is what gets
// written when the size to save is not a positive number.
constexpr int kTamanoPorDefecto = 9;

struct ColorMenu {
    const char* Titulo;
    const char* Nombre;
    QRgb Bgr;  // as the platform writes colours: blue, green, red
};

// Titulo is what the colour menu shows and Nombre is what the ini file stores, so renaming a
// Nombre makes settings already saved with it fall back to the default colour. The values are in
// BGR order: 0x000080 under clMaroon is red 128 with no green or blue.
const ColorMenu kColores[] = {
    {"Negro", "clBlack", 0x000000},      {"Marron", "clMaroon", 0x000080},
    {"Verde", "clGreen", 0x008000},      {"Oliva", "clOlive", 0x008080},
    {"Azul Marino", "clNavy", 0x800000}, {"Purpura", "clPurple", 0x800080},
    {"Aguamarina", "clTeal", 0x808000},  {"Gris", "clGray", 0x808080},
    {"Plateado", "clSilver", 0xC0C0C0},  {"Rojo", "clRed", 0x0000FF},
    {"Verde Lima", "clLime", 0x00FF00},  {"Amarillo", "clYellow", 0x00FFFF},
    {"Azul", "clBlue", 0xFF0000},        {"Fucsia", "clFuchsia", 0xFF00FF},
    {"Aqua", "clAqua", 0xFFFF00},        {"Blanco", "clWhite", 0xFFFFFF},
};

// Takes red from the lowest byte and blue from the third, so 0x808000 becomes red 0, green 128,
// blue 128. A fourth byte is ignored here; ColorRTF rejects such values before calling.
QColor deBgr(quint32 v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
// Inverse of deBgr. Alpha is dropped, so two colours that differ only in transparency give the
// same number.
quint32 aBgr(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// The first three are character formats, while Vinetas changes paragraphs and takes its own path
// in pulsarEstilo. Negrita is 0, which is why eventFilter uses -1 for "no style".
enum Estilo { Negrita, Cursiva, Subrayado, Vinetas };

// The colour a format shows: its own, else the editor's text colour.
QColor colorDe(const QTextCharFormat& f, const QTextEdit& e) {
    // A format without its own brush would report black whatever the palette says, hence the test
    // for the property before reading it.
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                       : e.palette().color(QPalette::Text);
}

// Gives the first family of the list, or an empty string when the format names none;
// mostrarFormato then leaves the combo as it is.
QString familiaDe(const QTextCharFormat& f) {
    const QStringList Familias = f.fontFamilies().toStringList();
    return Familias.isEmpty() ? QString() : Familias.first();
}

// The help button's picture: a question mark on the transparent colour.
QImage imagenAyuda() {
    // This image format carries no alpha, so the background can only be marked by a colour, the
    // magenta filled in below.
    QImage Imagen(18, 18, QImage::Format_RGB32);
    Imagen.fill(QColor(255, 0, 255));
    QPainter p(&Imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 90, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 15, 15));
    QFont f;
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 15, 15), Qt::AlignCenter, QStringLiteral("?"));
    return Imagen;
}

// A ruler in centimetres over the text.
class ReglaCentimetros : public QWidget {
public:
    explicit ReglaCentimetros(QWidget* padre) : QWidget(padre) { setFixedHeight(18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Text));
        // An inch is 25.4 mm, so at 96 dpi a millimetre takes about 3.78 pixels.
        const double PorMilimetro = logicalDpiX() / 25.4;
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.7);
        p.setFont(f);
        // Each millimetre is placed from its own exact product, so rounding does not add up along
        // the ruler. At 96 dpi the mark for 10 mm falls at 37.8, rounded to 38, plus the offset of
        // 4: x = 42.
        for (int mm = 0; mm * PorMilimetro < width(); ++mm) {
            const int x = int(std::lround(mm * PorMilimetro)) + 4;
            // Tick heights are 8 pixels on whole centimetres, 5 on half centimetres and 2
            // elsewhere. Zero gets the tall tick but no number.
            const int alto = mm % 10 == 0 ? 8 : (mm % 5 == 0 ? 5 : 2);
            p.drawLine(x, height() - 1, x, height() - 1 - alto);
            if (mm % 10 == 0 && mm > 0) p.drawText(x + 2, 9, QString::number(mm / 10));
        }
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

QToolButton* botonFormato(const QString& Texto, const QString& Nombre, const QString& Ayuda,
                          QWidget* Padre) {
    auto* b = new QToolButton(Padre);
    b->setObjectName(Nombre);
    b->setText(Texto);
    b->setToolTip(Ayuda);
    // Without a focus policy a click leaves the keyboard in the editor.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// Gives the palette name when the colour is in kColores, otherwise "$" and eight hexadecimal
// digits in BGR order: red 0, green 90, blue 180 becomes "$00B45A00". ColorRTF reads both forms
// back.
QString NombreColorRTF(const QColor& Color) {
    const quint32 v = aBgr(Color);
    for (const ColorMenu& c : kColores)
        if (c.Bgr == v) return QString::fromLatin1(c.Nombre);
    return QStringLiteral("$%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// Tries the known names without regard to case, then "$" followed by hexadecimal, then plain
// decimal, so "clRed", "$0000FF" and "255" all give red. Empty or unreadable text returns
// PorDefecto.
QColor ColorRTF(const QString& Nombre, const QColor& PorDefecto) {
    const QString t = Nombre.trimmed();
    for (const ColorMenu& c : kColores)
        if (t.compare(QLatin1String(c.Nombre), Qt::CaseInsensitive) == 0) return deBgr(c.Bgr);
    // Stays false when neither number form matches, so an unknown name ends in the default colour
    // too.
    bool ok = false;
    qulonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toULongLong(&ok, 16);
    else if (!t.isEmpty() && t.at(0).isDigit())
        v = t.toULongLong(&ok, 10);
    // the top byte names the platform's system colours: none of them is a plain colour
    if (!ok || v > 0xFFFFFF) return PorDefecto;
    return deBgr(quint32(v));
}

TwwRichEditForm::TwwRichEditForm(QTextDocument& Texto, QWidget* parent)
    : QDialog(parent), Texto_(Texto) {
    // While this is true the Vista menu's toggles do not touch the panels; it is cleared once
    // everything is built and loaded.
    Cargando = true;
    setObjectName(QStringLiteral("wwRichEditForm"));
    setWindowTitle(QStringLiteral("Edit Rich Text"));
    // The clone must be taken before Abrir runs, since Abrir can restyle the whole document and
    // restaurar has to bring back the text as the caller handed it over. The dialog is its parent
    // and deletes it.
    Original_ = Texto_.clone(this);

    // Created without a parent because a scene only accepts a top-level widget; the proxy made by
    // addWidget then owns it.
    Editor_ = new QTextEdit;
    Editor_->setObjectName(QStringLiteral("Editor"));
    // Every edit goes straight into the caller's document. There is no copy to transfer on saving,
    // which is why cancelling has to restore.
    Editor_->setDocument(&Texto_);
    Editor_->setFrameShape(QFrame::NoFrame);
    // the text is drawn scaled: the zoom
    auto* Escena = new QGraphicsScene(this);
    Proxy_ = Escena->addWidget(Editor_);
    Vista_ = new QGraphicsView(Escena, this);
    Vista_->setObjectName(QStringLiteral("VistaTexto"));
    Vista_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The editor is resized to fill the view exactly and scrolls its own text, so the outer view
    // needs no bars of its own.
    Vista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Vista_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both filters lead to eventFilter: the viewport's to follow size changes, the editor's to
    // catch the style keys.
    Vista_->viewport()->installEventFilter(this);
    Editor_->installEventFilter(this);

    auto* Raiz = new QVBoxLayout(this);
    Raiz->setContentsMargins(0, 0, 0, 0);
    Raiz->setSpacing(2);
    crearMenus();
    Raiz->setMenuBar(MenuPrincipal);
    crearPaneles();
    Raiz->addWidget(PanelHerramientas);
    Raiz->addWidget(PanelFormato);
    Regla = new ReglaCentimetros(this);
    Regla->setObjectName(QStringLiteral("Regla"));
    Raiz->addWidget(Regla);
    Raiz->addWidget(Vista_, 1);
    auto* Botones = new QHBoxLayout;
    Botones->setContentsMargins(6, 2, 6, 2);
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Otherwise pressing Enter in a combo or another control could trigger one of these buttons
    // and close the dialog.
    for (QPushButton* b : {btnAceptar, btnCancelar}) b->setAutoDefault(false);
    Botones->addStretch(1);
    Botones->addWidget(btnAceptar);
    Botones->addWidget(btnCancelar);
    Raiz->addLayout(Botones);
    BarraEstado = new QStatusBar(this);
    BarraEstado->setObjectName(QStringLiteral("BarraEstado"));
    BarraEstado->setSizeGripEnabled(false);
    Raiz->addWidget(BarraEstado);
    resize(900, 620);

    ui::connectGuarded(btnAceptar, &QPushButton::clicked, this, [this] { GuardarYSalir(); });
    ui::connectGuarded(btnCancelar, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(Editor_, &QTextEdit::currentCharFormatChanged, this,
                       [this](const QTextCharFormat& f) { mostrarFormato(f); });
    // Moving the cursor may enter or leave a list without changing the character format, so the
    // controls are refreshed here as well. Block and column numbers count from zero and are shown
    // from one.
    ui::connectGuarded(Editor_, &QTextEdit::cursorPositionChanged, this, [this] {
        mostrarFormato(Editor_->currentCharFormat());
        const QTextCursor c = Editor_->textCursor();
        BarraEstado->showMessage(QStringLiteral("Línea %1, Columna %2")
                                     .arg(c.blockNumber() + 1)
                                     .arg(c.positionInBlock() + 1));
    });

    // Runs after the signals are connected, so moving the cursor to the end inside it already
    // updates the buttons and the status bar.
    Abrir();
    Cargando = false;
}

TwwRichEditForm::~TwwRichEditForm() {
    // the editor shows the caller's document: let it go before the scene deletes the editor
    Editor_->setDocument(new QTextDocument(Editor_));
}

void TwwRichEditForm::crearMenus() {
    MenuPrincipal = new QMenuBar(this);
    // Adds an entry to a menu and connects it to its work. The shortcut is set only when a key is
    // given, and is then limited to this dialog and its children.
    const auto accion = [this](QMenu* Menu, const QString& Texto, auto Que,
                               const QKeySequence& Tecla = {}) {
        QAction* a = Menu->addAction(Texto);
        if (!Tecla.isEmpty()) {
            a->setShortcut(Tecla);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        ui::connectGuarded(a, &QAction::triggered, this, Que);
        return a;
    };
    QMenu* Fichero = MenuPrincipal->addMenu(QStringLiteral("&Fichero"));
    accion(Fichero, QStringLiteral("&Imprimir"), [this] {
        QPrinter Impresora;
        QPrintDialog Dialogo(&Impresora, this);
        if (Dialogo.exec() == QDialog::Accepted) Texto_.print(&Impresora);
    });
    accion(Fichero, QStringLiteral("Configurar Página"), [this] {
        QPrinter Impresora;
        QPageSetupDialog Dialogo(&Impresora, this);
        Dialogo.exec();
    });
    Fichero->addSeparator();
    GuardarySalir1 =
        accion(Fichero, QStringLiteral("&Guardar y Salir"), [this] { GuardarYSalir(); });
    // Leaves through reject, which reaches the overridden done and so puts the original text back.
    accion(Fichero, QStringLiteral("&Salir"), [this] { reject(); });

    QMenu* Editar = MenuPrincipal->addMenu(QStringLiteral("&Editar"));
    accion(Editar, QStringLiteral("&Deshacer"), [this] { Editor_->undo(); });
    accion(Editar, QStringLiteral("&Rehacer"), [this] { Editor_->redo(); });
    Editar->addSeparator();
    accion(Editar, QStringLiteral("&Cortar"), [this] { Editor_->cut(); });
    accion(Editar, QStringLiteral("C&opiar"), [this] { Editor_->copy(); });
    accion(Editar, QStringLiteral("&Pegar"), [this] { Editor_->paste(); });
    // Does nothing without a selection.
    accion(Editar, QStringLiteral("&Borrar"),
           [this] { Editor_->textCursor().removeSelectedText(); });
    accion(Editar, QStringLiteral("&Seleccionar Todo"), [this] { Editor_->selectAll(); });
    Editar->addSeparator();
    accion(Editar, QStringLiteral("&Buscar"), [this] { buscar(false); });
    accion(Editar, QStringLiteral("B&uscar Siguiente"), [this] { buscar(true); });
    accion(Editar, QStringLiteral("R&emplazar"), [this] { reemplazar(); });

    QMenu* Vista = MenuPrincipal->addMenu(QStringLiteral("&Vista"));
    // Takes a pointer to the member rather than the widget itself, because crearMenus runs before
    // the panels, the ruler and the status bar exist. The widget is looked up only when the entry
    // is toggled.
    const auto panel = [&](const QString& Texto, auto Widget) {
        QAction* a = Vista->addAction(Texto);
        a->setCheckable(true);
        // Checked before the connection is made, so this first change calls nothing.
        a->setChecked(true);
        ui::connectGuarded(a, &QAction::toggled, this, [this, Widget](bool Visible) {
            if (!Cargando) (this->*Widget)->setVisible(Visible);
        });
        return a;
    };
    AccionBarraHerramientas =
        panel(QStringLiteral("Barra de &Heramientas"), &TwwRichEditForm::PanelHerramientas);
    AccionBarraFormato = panel(QStringLiteral("Barra de &Formato"), &TwwRichEditForm::PanelFormato);
    AccionBarraEstado = panel(QStringLiteral("Barra de &Estado"), &TwwRichEditForm::BarraEstado);
    AccionRegla = panel(QStringLiteral("&Regla"), &TwwRichEditForm::Regla);

    QMenu* Insertar = MenuPrincipal->addMenu(QStringLiteral("&Insertar"));
    AccionObjeto = Insertar->addAction(QStringLiteral("&Objecto"));
    AccionObjeto->setEnabled(false);

    QMenu* Formato = MenuPrincipal->addMenu(QStringLiteral("F&ormato"));
    accion(Formato, QStringLiteral("&Fuente"), [this] {
        QFontDialog Dialogo(Editor_->currentCharFormat().font(), this);
        if (Dialogo.exec() != QDialog::Accepted) return;
        // The chosen font sets its properties together, family, size, weight and slant included,
        // so they replace what the selection had. The text colour is not part of it and stays.
        QTextCharFormat f;
        f.setFont(Dialogo.selectedFont());
        aplicarFormato(f);
    });
    accion(Formato, QStringLiteral("&Estilo"), [this] {
        const int i = ui::messages().choose(
            QStringLiteral("Estilo"), QStringLiteral("Estilo del texto seleccionado:"),
            {QStringLiteral("Normal"), QStringLiteral("Negrita"), QStringLiteral("Cursiva"),
             QStringLiteral("Subrayado"), QStringLiteral("Cancelar")},
            0, 4);
        // Index 4 is "Cancelar"; that and a negative answer leave the text alone.
        if (i < 0 || i > 3) return;
        QTextCharFormat f;
        // All three properties are written whatever the choice, which makes the styles exclusive.
        // Choosing "Cursiva" (2) also clears bold and underline, and "Normal" (0) clears the
        // three.
        f.setFontWeight(i == 1 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(i == 2);
        f.setFontUnderline(i == 3);
        aplicarFormato(f);
    });
    accion(Formato, QStringLiteral("&Párrafo"), [this] {
        const int i = ui::messages().choose(
            QStringLiteral("Párrafo"), QStringLiteral("Alineación del párrafo:"),
            {QStringLiteral("Izquierda"), QStringLiteral("Centrado"), QStringLiteral("Derecha"),
             QStringLiteral("Justificado"), QStringLiteral("Cancelar")},
            0, 4);
        // Must keep the order of the options above, because the answer is used directly as the
        // index.
        static const Qt::Alignment Alineaciones[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                     Qt::AlignRight, Qt::AlignJustify};
        if (i >= 0 && i <= 3) Editor_->setAlignment(Alineaciones[i]);
    });
    accion(Formato, QStringLiteral("&Pestañas"), [this] {
        // The editor holds the distance in pixels and the user sees centimetres. At 96 dpi there
        // are 37.8 pixels to a centimetre, so 80 pixels are offered as "2.12".
        const std::optional<QString> Texto = ui::messages().requestText(
            QStringLiteral("Pestañas"), QStringLiteral("Distancia entre tabulaciones (cm):"),
            QString::number(Editor_->tabStopDistance() / (logicalDpiX() / 2.54), 'f', 2));
        if (!Texto) return;
        bool ok = false;
        // Accepts a decimal comma as well as a point: "1,25" is read as 1.25, which at 96 dpi sets
        // 47.2 pixels. Text that is no number, zero, negative values and anything above 50 are
        // refused with a notice.
        const double Cm = QString(*Texto).replace(u',', u'.').toDouble(&ok);
        if (!ok || Cm <= 0 || Cm > 50) {
            Aviso(QStringLiteral("La distancia \"%1\" no es válida.").arg(*Texto));
            return;
        }
        Editor_->setTabStopDistance(Cm * logicalDpiX() / 2.54);
    });
}

void TwwRichEditForm::crearPaneles() {
    PanelHerramientas = new QWidget(this);
    PanelHerramientas->setObjectName(QStringLiteral("PanelHerramientas"));
    auto* h = new QHBoxLayout(PanelHerramientas);
    h->setContentsMargins(4, 2, 4, 2);
    const auto herramienta = [&](const QString& Texto, const QString& Ayuda, auto Que) {
        QToolButton* b = botonFormato(Texto, QString(), Ayuda, PanelHerramientas);
        ui::connectGuarded(b, &QToolButton::clicked, this, Que);
        h->addWidget(b);
    };
    herramienta(QStringLiteral("Cortar"), QStringLiteral("Cortar"), [this] { Editor_->cut(); });
    herramienta(QStringLiteral("Copiar"), QStringLiteral("Copiar"), [this] { Editor_->copy(); });
    herramienta(QStringLiteral("Pegar"), QStringLiteral("Pegar"), [this] { Editor_->paste(); });
    herramienta(QStringLiteral("Deshacer"), QStringLiteral("Deshacer"),
                [this] { Editor_->undo(); });
    herramienta(QStringLiteral("Buscar"), QStringLiteral("Buscar"), [this] { buscar(false); });
    h->addSpacing(12);
    h->addWidget(new QLabel(QStringLiteral("Zoom"), PanelHerramientas));
    RxSlider1 = new QSlider(Qt::Horizontal, PanelHerramientas);
    RxSlider1->setObjectName(QStringLiteral("RxSlider1"));
    RxSlider1->setRange(150, 300);
    // Set before the signal is connected, so building the panel does not call setZoom; Abrir
    // applies the first zoom.
    RxSlider1->setValue(150);
    RxSlider1->setFixedWidth(160);
    RxSlider1->setFocusPolicy(Qt::NoFocus);
    h->addWidget(RxSlider1);
    ui::connectGuarded(RxSlider1, &QSlider::valueChanged, this, [this](int v) { setZoom(v); });
    h->addStretch(1);
    vdBotonAydaFormaCobro = new TvdBoton(PanelHerramientas);
    vdBotonAydaFormaCobro->setObjectName(QStringLiteral("vdBotonAydaFormaCobro"));
    vdBotonAydaFormaCobro->setFlat(true);
    vdBotonAydaFormaCobro->setTransparent(true);
    vdBotonAydaFormaCobro->setGlyph(imagenAyuda());
    vdBotonAydaFormaCobro->setFixedSize(26, 24);
    vdBotonAydaFormaCobro->setToolTip(QStringLiteral("Ayuda"));
    vdBotonAydaFormaCobro->onClick = [this](QWidget&) { ui::guard([this] { MostrarAyudaRTF(); }); };
    h->addWidget(vdBotonAydaFormaCobro);

    PanelFormato = new QWidget(this);
    PanelFormato->setObjectName(QStringLiteral("PanelFormato"));
    auto* f = new QHBoxLayout(PanelFormato);
    f->setContentsMargins(4, 2, 4, 2);
    const QStringList Fuentes = QFontDatabase::families();
    const QStringList Tamanos = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                 "20", "22", "24", "26", "28", "36", "48", "72"};
    // Shared by the two combos for the current letter and the two for the default one. They are
    // editable, so a font or size outside the list can still be shown, and NoInsert keeps typed
    // text from being added to the list.
    const auto combo = [&](const QString& Nombre, const QStringList& Elementos, int Ancho) {
        auto* c = new QComboBox(PanelFormato);
        c->setObjectName(Nombre);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(Elementos);
        c->setMaxVisibleItems(20);
        c->setMinimumWidth(Ancho * fontMetrics().averageCharWidth());
        return c;
    };
    QStringList Ordenadas = Fuentes;
    Ordenadas.sort(Qt::CaseInsensitive);
    FontNameCombo = combo(QStringLiteral("FontNameCombo"), Ordenadas, 22);
    FontSizeCombo = combo(QStringLiteral("FontSizeCombo"), Tamanos, 5);
    f->addWidget(FontNameCombo);
    f->addWidget(FontSizeCombo);
    // textActivated comes only from the user's choice, not from setCurrentText, so showing a
    // format in the combo does not apply it again to the text.
    ui::connectGuarded(FontNameCombo, &QComboBox::textActivated, this, [this](const QString& t) {
        QTextCharFormat c;
        c.setFontFamilies({t});
        aplicarFormato(c);
    });
    ui::connectGuarded(FontSizeCombo, &QComboBox::textActivated, this, [this](const QString& t) {
        const double Puntos = t.toDouble();
        // Text that is not a number converts to 0 and is ignored.
        if (Puntos <= 0) return;
        QTextCharFormat c;
        c.setFontPointSize(Puntos);
        aplicarFormato(c);
    });
    BotonNegrita = botonFormato(QStringLiteral("N"), QStringLiteral("BotonNegrita"),
                                QStringLiteral("Negrita"), PanelFormato);
    BotonCursiva = botonFormato(QStringLiteral("K"), QStringLiteral("BotonCursiva"),
                                QStringLiteral("Cursiva"), PanelFormato);
    BotonSubrayado = botonFormato(QStringLiteral("S"), QStringLiteral("BotonSubrayado"),
                                  QStringLiteral("Subrayado"), PanelFormato);
    BotonVinetas = botonFormato(QStringLiteral("•"), QStringLiteral("BotonVinetas"),
                                QStringLiteral("Viñetas"), PanelFormato);
    {
        QFont n = BotonNegrita->font();
        n.setBold(true);
        BotonNegrita->setFont(n);
        QFont k = BotonCursiva->font();
        k.setItalic(true);
        BotonCursiva->setFont(k);
        QFont s = BotonSubrayado->font();
        s.setUnderline(true);
        BotonSubrayado->setFont(s);
    }
    const std::pair<QToolButton*, int> Estilos[] = {{BotonNegrita, Negrita},
                                                    {BotonCursiva, Cursiva},
                                                    {BotonSubrayado, Subrayado},
                                                    {BotonVinetas, Vinetas}};
    for (const auto& [Boton, Cual] : Estilos) {
        Boton->setCheckable(true);
        f->addWidget(Boton);
        // Plain copies for the lambdas, since a structured binding cannot be captured before
        // C++20.
        QToolButton* b = Boton;
        const int e = Cual;
        // The press arrives before Qt flips a checkable button, so this keeps the state the user
        // saw. The click comes after the flip, and pulsarEstilo relies on the value stored here.
        connect(b, &QToolButton::pressed, this, [this, b] { tempDown = b->isChecked(); });
        ui::connectGuarded(b, &QToolButton::clicked, this, [this, b, e] { pulsarEstilo(b, e); });
    }
    BotonColor = botonFormato(QStringLiteral("Color"), QStringLiteral("BotonColor"),
                              QStringLiteral("Color del texto"), PanelFormato);
    f->addWidget(BotonColor);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const ColorMenu& c : kColores) {
        QPixmap Muestra(12, 12);
        Muestra.fill(deBgr(c.Bgr));
        QAction* a = PopupMenu1->addAction(QIcon(Muestra), QString::fromUtf8(c.Titulo));
        const QColor Valor = deBgr(c.Bgr);
        ui::connectGuarded(a, &QAction::triggered, this, [this, Valor] { colorear(Valor); });
    }
    // Reads ColorAutomatico_ when chosen rather than copying it now, because Abrir fills it only
    // after the panels are built.
    ui::connectGuarded(PopupMenu1->addAction(QStringLiteral("Automatico")), &QAction::triggered,
                       this, [this] { colorear(ColorAutomatico_); });
    ui::connectGuarded(BotonColor, &QToolButton::clicked, this, [this] {
        // Opens the menu at the button's lower left corner.
        PopupMenu1->popup(BotonColor->mapToGlobal(QPoint(0, BotonColor->height())));
    });

    f->addSpacing(16);
    FontNameComboDefecto = combo(QStringLiteral("FontNameComboDefecto"), Ordenadas, 22);
    FontSizeComboDefecto = combo(QStringLiteral("FontSizeComboDefecto"), Tamanos, 5);
    f->addWidget(FontNameComboDefecto);
    f->addWidget(FontSizeComboDefecto);
    vdBoton1 = new TvdBoton(PanelFormato);
    vdBoton1->setObjectName(QStringLiteral("vdBoton1"));
    vdBoton1->setCaption(QStringLiteral("Aplicar"));
    vdBoton1->setToolTip(
        QStringLiteral("Cambia el Tipo de Letra por defecto al texto seleccionado."));
    vdBoton1->setFixedWidth(70);
    vdBoton1->onClick = [this](QWidget&) { ui::guard([this] { Aplicar(); }); };
    vdBotonGuardarConfRTF = new TvdBoton(PanelFormato);
    vdBotonGuardarConfRTF->setObjectName(QStringLiteral("vdBotonGuardarConfRTF"));
    vdBotonGuardarConfRTF->setCaption(QStringLiteral("Guardar Letra por Defecto"));
    vdBotonGuardarConfRTF->setToolTip(
        QStringLiteral("Guardar Tipo de Letra y Color del texto seleccionado, como valores por "
                       "defecto."));
    // Sized from the caption in the button's own font plus 24 pixels, so a longer caption still
    // fits.
    vdBotonGuardarConfRTF->setFixedWidth(
        vdBotonGuardarConfRTF->fontMetrics().horizontalAdvance(vdBotonGuardarConfRTF->caption()) +
        24);
    vdBotonGuardarConfRTF->onClick = [this](QWidget&) {
        ui::guard([this] { GuardarLetraPorDefecto(); });
    };
    f->addWidget(vdBoton1);
    f->addWidget(vdBotonGuardarConfRTF);
    f->addStretch(1);
}

QString TwwRichEditForm::FicheroUsuarioRTF() {
    return files::besideExecutable(QStringLiteral("UsuarioRTF.ini"));
}

// The active user's name is part of the file name: user "VENTAS" gives
// "EscritorioKTSQLVENTAS.ini". NombreUsuarioActivo must be loaded first, and both callers ask
// ComprobarNombreFichero before using the path.
QString TwwRichEditForm::FicheroConfiguracion() const {
    return files::besideExecutable(QStringLiteral("EscritorioKTSQL") + NombreUsuarioActivo +
                                   QStringLiteral(".ini"));
}

// Loads the stored letter into Color, Neg1, Ita1 and Und1 and into both pairs of combos. The
// built-in values, Segoe UI 9 in black without styles, are set first and remain for whatever is
// missing, or for everything when the user name is not accepted.
void TwwRichEditForm::leerDefectos() {
    QString Fuente = kFuentePorDefecto;
    int Tamano = kTamanoPorDefecto;
    QColor Defecto = Qt::black;
    Neg1 = Ita1 = Und1 = 0;
    if (ComprobarNombreFichero(NombreUsuarioActivo, QStringLiteral("El nombre de usuario"))) {
        const files::IniFile Ini(FicheroConfiguracion());
        const QString Leida = Ini.readString(kSeccionConfiguracion, QStringLiteral("Font"));
        if (!Leida.trimmed().isEmpty()) Fuente = Leida;
        Tamano = Ini.readInteger(kSeccionConfiguracion, QStringLiteral("Size"), kTamanoPorDefecto);
        // A size outside 1 to 1638 is replaced by the default, so Abrir can use it as a point size
        // without checking again.
        if (Tamano <= 0 || Tamano > 1638) Tamano = kTamanoPorDefecto;
        Defecto = ColorRTF(Ini.readString(kSeccionConfiguracion, QStringLiteral("Color")), Defecto);
        // Just the value 1 switches a style on; any other number counts as off.
        Neg1 = Ini.readInteger(kSeccionConfiguracion, QStringLiteral("fsBold")) == 1 ? 1 : 0;
        Ita1 = Ini.readInteger(kSeccionConfiguracion, QStringLiteral("fsItalic")) == 1 ? 1 : 0;
        Und1 = Ini.readInteger(kSeccionConfiguracion, QStringLiteral("fsUnderline")) == 1 ? 1 : 0;
    }
    // Passing through QColor and back normalises what was stored: "255" in the file becomes
    // "clRed" here.
    Color = NombreColorRTF(Defecto);
    for (QComboBox* c : {FontNameCombo, FontNameComboDefecto}) c->setCurrentText(Fuente);
    for (QComboBox* c : {FontSizeCombo, FontSizeComboDefecto})
        c->setCurrentText(QString::number(Tamano));
}

// Prepares the session. The order matters: the user name has to be read before leerDefectos, which
// builds the file name from it, and the combos have to be filled before the formatting below takes
// family and size from them.
void TwwRichEditForm::Abrir() {
    ColorAutomatico_ = Editor_->palette().color(QPalette::Text);
    const files::IniFile Usuario(FicheroUsuarioRTF());
    NombreUsuarioActivo = Usuario.readString(kSeccionUsuario, QStringLiteral("Usuario"));
    // A missing key counts as "SI", so the default letter is applied unless the file says
    // otherwise. The comparison below is exact, so "si" does not count.
    ArticuloNuevoRTF =
        Usuario.readString(kSeccionUsuario, QStringLiteral("ArticuloNuevo"), QStringLiteral("SI"));
    leerDefectos();
    if (ArticuloNuevoRTF == QLatin1String("SI")) {
        QTextCharFormat f;
        f.setFontFamilies({FontNameComboDefecto->currentText()});
        f.setFontPointSize(FontSizeComboDefecto->currentText().toDouble());
        f.setForeground(ColorRTF(Color, Qt::black));
        // Weight, slant, underline and strike-out are written even when off, so the merge also
        // removes them from text that had them.
        f.setFontWeight(Neg1 == 1 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(Ita1 == 1);
        f.setFontUnderline(Und1 == 1);
        f.setFontStrikeOut(false);
        QTextCursor Todo(&Texto_);
        Todo.select(QTextCursor::Document);
        Todo.mergeCharFormat(f);
        // The merge above covers existing characters; this covers what is typed next, which
        // matters when the document is empty.
        Editor_->setCurrentCharFormat(f);
        // Text that carries no font of its own takes the document's default font, so that is
        // changed as well.
        QFont Defecto = Texto_.defaultFont();
        Defecto.setFamilies({FontNameComboDefecto->currentText()});
        Defecto.setPointSizeF(FontSizeComboDefecto->currentText().toDouble());
        Texto_.setDefaultFont(Defecto);
    }
    Editor_->moveCursor(QTextCursor::End);
    mostrarFormato(Editor_->currentCharFormat());
    // the stored font and size stay shown even where the text says otherwise
    FontNameCombo->setCurrentText(FontNameComboDefecto->currentText());
    FontSizeCombo->setCurrentText(FontSizeComboDefecto->currentText());
    RxSlider1->setValue(150);
    // Called directly because the slider, already at 150, sends no signal when given the same
    // value.
    setZoom(150);
}

// Shows a format in the controls without applying anything: the combos' signals are blocked, and
// setChecked does not send the clicked signal that pulsarEstilo waits for.
void TwwRichEditForm::mostrarFormato(const QTextCharFormat& Formato) {
    const QSignalBlocker b1(FontNameCombo), b2(FontSizeCombo);
    const QString Familia = familiaDe(Formato);
    if (!Familia.isEmpty()) FontNameCombo->setCurrentText(Familia);
    // A format without a point size reports 0; the combo then keeps its last size.
    if (Formato.fontPointSize() > 0)
        FontSizeCombo->setCurrentText(QString::number(Formato.fontPointSize()));
    // Weights below bold, such as demi-bold, show the button as up.
    BotonNegrita->setChecked(Formato.fontWeight() >= QFont::Bold);
    BotonCursiva->setChecked(Formato.fontItalic());
    BotonSubrayado->setChecked(Formato.fontUnderline());
    // Lights up for any kind of list the cursor is in, numbered ones included.
    BotonVinetas->setChecked(Editor_->textCursor().currentList() != nullptr);
}

// Merging changes only the properties set in Formato and keeps the rest. With a selection it
// affects the selected text, without one the text typed next.
void TwwRichEditForm::aplicarFormato(const QTextCharFormat& Formato) {
    Editor_->mergeCurrentCharFormat(Formato);
    enfocarTexto();
}

// The editor lives inside a scene, so focus has to be given at each level from the outside in: the
// view, the proxy within the scene, and the editor itself.
void TwwRichEditForm::enfocarTexto() {
    Vista_->setFocus();
    Proxy_->setFocus();
    Editor_->setFocus();
}

void TwwRichEditForm::pulsarEstilo(QToolButton* Boton, int Cual) {
    // the opposite of what the button showed when it was pressed
    const bool Activar = !tempDown;
    // Qt has already flipped the button by now, and showing a format may have changed it too; this
    // sets it to the state being applied.
    Boton->setChecked(Activar);
    QTextCharFormat f;
    switch (Cual) {
        case Negrita:
            f.setFontWeight(Activar ? QFont::Bold : QFont::Normal);
            break;
        case Cursiva:
            f.setFontItalic(Activar);
            break;
        case Subrayado:
            f.setFontUnderline(Activar);
            break;
        case Vinetas: {
            QTextCursor c = Editor_->textCursor();
            if (Activar) {
                c.createList(QTextListFormat::ListDisc);
            } else if (QTextList* Lista = c.currentList()) {
                // Takes every paragraph out of the list, not just the current one. Going from the
                // last to the first keeps the remaining positions valid while the list shrinks.
                for (int i = Lista->count() - 1; i >= 0; --i) Lista->remove(Lista->item(i));
                // Read after the removal, so writing it back does not tie the paragraph to the
                // list again.
                QTextBlockFormat b = c.blockFormat();
                b.setIndent(0);
                c.setBlockFormat(b);
            }
            // Lists are paragraph formatting, so there is nothing to merge through aplicarFormato;
            // only the focus has to be returned.
            enfocarTexto();
            return;
        }
    }
    aplicarFormato(f);
}

// Keyboard counterpart of pulsarEstilo. No button was pressed, so tempDown says nothing here and
// the style is reversed from the format at the cursor; the buttons follow through
// currentCharFormatChanged.
void TwwRichEditForm::teclaEstilo(int Cual) {
    const QTextCharFormat Actual = Editor_->currentCharFormat();
    QTextCharFormat f;
    switch (Cual) {
        case Negrita:
            f.setFontWeight(Actual.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
            break;
        case Cursiva:
            f.setFontItalic(!Actual.fontItalic());
            break;
        case Subrayado:
            f.setFontUnderline(!Actual.fontUnderline());
            break;
    }
    aplicarFormato(f);
}

void TwwRichEditForm::colorear(const QColor& Valor) {
    QTextCharFormat f;
    f.setForeground(Valor);
    aplicarFormato(f);
}

// Puts the default letter on the selection. Family, colour and a valid size replace what is there,
// but styles are only added: with Neg1 at 0, text that is already bold stays bold.
void TwwRichEditForm::Aplicar() {
    QTextCharFormat f;
    f.setFontFamilies({FontNameComboDefecto->currentText()});
    const double Puntos = FontSizeComboDefecto->currentText().toDouble();
    if (Puntos > 0) f.setFontPointSize(Puntos);
    f.setForeground(ColorRTF(Color, Qt::black));
    if (Neg1 == 1 && !BotonNegrita->isChecked()) f.setFontWeight(QFont::Bold);
    if (Ita1 == 1 && !BotonCursiva->isChecked()) f.setFontItalic(true);
    if (Und1 == 1 && !BotonSubrayado->isChecked()) f.setFontUnderline(true);
    aplicarFormato(f);
}

// Makes the letter at the cursor the default one. The default combos change at once, even if the
// file cannot be written, whereas Color, Neg1, Ita1 and Und1 change only after every write has
// succeeded.
void TwwRichEditForm::GuardarLetraPorDefecto() {
    FontNameComboDefecto->setCurrentText(FontNameCombo->currentText());
    FontSizeComboDefecto->setCurrentText(FontSizeCombo->currentText());
    if (!ComprobarNombreFichero(NombreUsuarioActivo, QStringLiteral("El nombre de usuario")))
        return;
    const QString Nombre = NombreColorRTF(colorDe(Editor_->currentCharFormat(), *Editor_));
    // The file holds whole points: 10.5 is stored as 11. Text that is no number gives 0, and the
    // default size is written instead.
    const int Tamano = int(std::lround(FontSizeCombo->currentText().toDouble()));
    const int Negrita_ = BotonNegrita->isChecked() ? 1 : 0;
    const int Cursiva_ = BotonCursiva->isChecked() ? 1 : 0;
    const int Subrayado_ = BotonSubrayado->isChecked() ? 1 : 0;
    try {
        files::IniFile Ini(FicheroConfiguracion());
        Ini.writeString(kSeccionConfiguracion, QStringLiteral("Font"),
                        FontNameCombo->currentText());
        Ini.writeInteger(kSeccionConfiguracion, QStringLiteral("Size"),
                         Tamano > 0 ? Tamano : kTamanoPorDefecto);
        Ini.writeString(kSeccionConfiguracion, QStringLiteral("Color"), Nombre);
        Ini.writeInteger(kSeccionConfiguracion, QStringLiteral("fsBold"), Negrita_);
        Ini.writeInteger(kSeccionConfiguracion, QStringLiteral("fsItalic"), Cursiva_);
        Ini.writeInteger(kSeccionConfiguracion, QStringLiteral("fsUnderline"), Subrayado_);
    } catch (const files::IniFileError& e) {
        Aviso(QStringLiteral("No se ha podido guardar la letra por defecto: %1").arg(e.message()));
        // Leaves before the members below are updated, so they keep the previous colour and
        // styles.
        return;
    }
    Color = Nombre;
    Neg1 = Negrita_;
    Ita1 = Cursiva_;
    Und1 = Subrayado_;
}

void TwwRichEditForm::MostrarAyudaRTF() {
    ui::messages().notice(
        QStringLiteral("Ayuda"),
        QStringList{QString(), QStringLiteral("  Guardar Letra por Defecto "), QString(),
                    QStringLiteral("  Te Guarda el Estilo RTF que usted quiera para poder Aplicar "
                                   "de manera rápida seleccionando el Texto. "),
                    QString(),
                    QStringLiteral("  El Estilo RTF (Tipo Letra, Tamaño, Color) se guarda en "
                                   "EscritorioKTSQLUSUARIO.ini")}
            .join(QLatin1Char('\n')));
}

void TwwRichEditForm::GuardarYSalir() {
    // AlGuardar can refuse by returning false; the dialog then stays open and nothing is marked as
    // saved. Without a callback the text counts as saved directly.
    if (AlGuardar && !AlGuardar(Texto_)) return;
    // Must be set before done, which restores the original text when it does not see it.
    Guardado_ = true;
    // Ejecutar may call this once the dialog is no longer on screen, and then there is nothing
    // left to close.
    if (isVisible()) done(Accepted);
}

// Runs the dialog and returns true only if the text was saved. Otherwise the caller's document
// holds its original content again by the time this returns.
bool TwwRichEditForm::Ejecutar() {
    Guardado_ = false;
    const int Respuesta = ui::messages().runDialog(
        *this, windowTitle(), QString(), {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")});
    // Answer 0 is the first button, "Aceptar". If it came without the dialog's own button having
    // been pressed, the saving is done here, and AlGuardar can still refuse it.
    if (Respuesta == 0 && !Guardado_) GuardarYSalir();
    if (!Guardado_) restaurar();
    return Guardado_;
}

// Cancel, Escape and closing the window all arrive here through reject. The text is restored
// before the base class sends its signals, so whoever listens to them already finds the original.
void TwwRichEditForm::done(int r) {
    if (r != Accepted && !Guardado_) restaurar();
    QDialog::done(r);
}

void TwwRichEditForm::restaurar() {
    // Both done and Ejecutar may ask for this after one cancellation; the flag lets the first call
    // act and the second do nothing.
    if (Restaurado_ || Guardado_) return;
    Restaurado_ = true;
    QTextCursor Todo(&Texto_);
    Todo.select(QTextCursor::Document);
    // Inserting over a full selection replaces the content while keeping the same QTextDocument
    // object, so the caller's reference stays valid.
    Todo.insertFragment(QTextDocumentFragment(Original_));
}

void TwwRichEditForm::setZoom(int Porcentaje) {
    // Wider than the slider's own range of 150 to 300; it also keeps the scale away from zero, by
    // which ajustarZoom divides.
    Zoom_ = std::clamp(Porcentaje, 10, 500);
    ajustarZoom();
}

// Scales the editor up and shrinks its logical size by the same factor, so it always fills the
// view and lines wrap at the visible edge. For a viewport of 900 by 450 at 150 %, the editor is
// laid out at 600 by 300 and drawn at 900 by 450.
void TwwRichEditForm::ajustarZoom() {
    const double Escala = Zoom_ / 100.0;
    Proxy_->setScale(Escala);
    const QSize Visible = Vista_->viewport()->size();
    Proxy_->resize(Visible.width() / Escala, Visible.height() / Escala);
    Vista_->setSceneRect(0, 0, Visible.width(), Visible.height());
}

bool TwwRichEditForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed, so the view still handles its own resize.
    if (watched == Vista_->viewport() && event->type() == QEvent::Resize) ajustarZoom();
    if (watched == Editor_ && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl has to be the only modifier; Ctrl+Shift+B passes on to the editor.
        if (k->modifiers() == Qt::ControlModifier) {
            const int Cual = k->key() == Qt::Key_B   ? Negrita
                             : k->key() == Qt::Key_I ? Cursiva
                             : k->key() == Qt::Key_U ? Subrayado
                                                     : -1;
            if (Cual >= 0) {
                ui::guard([this, Cual] { teclaEstilo(Cual); });
                // Consumes the key, so the editor does not act on it as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Asks for the text unless it is repeating an earlier search. Cancelling or leaving it empty keeps
// the previous term in Buscado_ for "Buscar Siguiente".
void TwwRichEditForm::buscar(bool Siguiente) {
    if (!Siguiente || Buscado_.isEmpty()) {
        const std::optional<QString> Texto = ui::messages().requestText(
            QStringLiteral("Buscar"), QStringLiteral("Buscar:"), Buscado_);
        if (!Texto || Texto->isEmpty()) return;
        Buscado_ = *Texto;
    }
    // The search goes from the cursor to the end and, if that fails, once more from the beginning.
    // When nothing matches there either, the cursor stays at the start of the text.
    if (!Editor_->find(Buscado_)) {
        QTextCursor Inicio = Editor_->textCursor();
        Inicio.movePosition(QTextCursor::Start);
        Editor_->setTextCursor(Inicio);
        if (!Editor_->find(Buscado_))
            Aviso(QStringLiteral("No se encuentra \"%1\".").arg(Buscado_));
    }
    enfocarTexto();
}

void TwwRichEditForm::reemplazar() {
    const std::optional<QString> Buscado = ui::messages().requestText(
        QStringLiteral("Remplazar"), QStringLiteral("Buscar:"), Buscado_);
    // An empty search text stops here, but an empty replacement is accepted and deletes each
    // match; only cancelling the second question gives up.
    if (!Buscado || Buscado->isEmpty()) return;
    const std::optional<QString> Nuevo = ui::messages().requestText(
        QStringLiteral("Remplazar"), QStringLiteral("Remplazar por:"), QString());
    if (!Nuevo) return;
    Buscado_ = *Buscado;
    int Veces = 0;
    QTextCursor c(&Texto_);
    // Groups all the replacements into one step, so a single "Deshacer" takes them back together.
    c.beginEditBlock();
    for (QTextCursor Hallado = Texto_.find(Buscado_, c); !Hallado.isNull();
         Hallado = Texto_.find(Buscado_, Hallado)) {
        // After the insertion the cursor stands behind the new text and the next search starts
        // there. Replacing "a" with "aa" therefore does not find its own result and the loop ends.
        Hallado.insertText(*Nuevo);
        ++Veces;
    }
    c.endEditBlock();
    Aviso(QStringLiteral("Se han remplazado %1 apariciones.").arg(Veces));
}
