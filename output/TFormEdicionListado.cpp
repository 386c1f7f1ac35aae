/*
 * Edits a report template in a dialog: page setup on top, then field list, canvas, property panel
 * and preview side by side. The dialog works on its own listado_; banda_ and seleccion_ say which
 * band and element the tools act on. An edit calls Guardar first to store an undo copy, changes
 * listado_, then calls Actualizar, which refills the widgets and lays out the preview again. The
 * widgets' own signals lead back through LeerPropiedades and LeerPagina, and mostrando_ keeps a
 * refill from being taken for user input. The canvas holds no template data and reads the dialog's
 * state directly.
 */
#include "output/TFormEdicionListado.h"

#include "output/TFormConsultasListado.h"
#include "platform/data/dataset.h"
#include "platform/print/printing.h"
#include "platform/report/expression.h"
#include "platform/report/pageview.h"
#include "platform/report/query.h"
#include "platform/report/render.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace report;

namespace {

// Pixels per millimetre, shared by painting, hit testing and dragging: an element 50 mm wide is
// 200 pixels wide on the canvas.
constexpr double kPixelesMm = 4;  // canvas scale
// past this the field list leaves the rest of the dialog to the canvas
constexpr int kAnchoMaximoCampos = 420;

const std::vector<std::pair<BandKind, QString>>& NombresBandas() {
    static const std::vector<std::pair<BandKind, QString>> n = {
        {BandKind::Title, QStringLiteral("Título")},
        {BandKind::PageHeader, QStringLiteral("Cabecera de página")},
        {BandKind::GroupHeader, QStringLiteral("Cabecera de grupo")},
        {BandKind::Detail, QStringLiteral("Detalle")},
        {BandKind::SubDetailHeader, QStringLiteral("Cabecera de subdetalle")},
        {BandKind::SubDetail, QStringLiteral("Subdetalle")},
        {BandKind::SubDetailFooter, QStringLiteral("Pie de subdetalle")},
        {BandKind::GroupFooter, QStringLiteral("Pie de grupo")},
        {BandKind::Summary, QStringLiteral("Resumen")},
        {BandKind::PageFooter, QStringLiteral("Pie de página")}};
    return n;
}

// The range starts at 0 and one decimal is kept, so a value of 25.43 is shown, and read back by
// LeerPropiedades or LeerPagina, as 25.4.
QDoubleSpinBox* Medida(QWidget* Padre, double Maximo = 2000) {
    auto* s = new QDoubleSpinBox(Padre);
    s->setRange(0, Maximo);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

}  // namespace

// The current band at its size, its elements drawn as boxes; a click selects, a drag moves, a
// drag of the selected element's corner handle resizes.
class TLienzoListado : public QWidget {
public:
    // Created without a parent because the scroll area takes ownership in setWidget. The dialog's
    // template and band must already be set, as ajustar reads them at once.
    explicit TLienzoListado(TFormEdicionListado& d) : QWidget(nullptr), d_(d) {
        setObjectName(QStringLiteral("LienzoListado"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        ajustar();
    }
    void ajustar() {
        // At least 10 by 5 mm, so there is something to click even for a tiny band; a band the
        // template lacks is shown 20 mm high. The extra pixel leaves room for the closing grid
        // line: 100 by 20 mm gives 401 by 81 pixels.
        const double ancho = d_.AnchoBanda();
        const Band* b = d_.listado_.band(d_.banda_);
        setFixedSize(int(std::max(10.0, ancho) * kPixelesMm) + 1,
                     int(std::max(5.0, b ? b->height : 20) * kPixelesMm) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(225, 225, 225));
        for (int x = 0; x < width(); x += int(10 * kPixelesMm)) p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += int(10 * kPixelesMm)) p.drawLine(0, y, width(), y);
        const Band* b = d_.listado_.band(d_.banda_);
        if (!b) return;
        // Later elements are painted over earlier ones; mousePressEvent searches backwards to
        // match, so a click takes the one seen on top.
        for (int i = 0; i < int(b->elements.size()); ++i) {
            const Element& e = b->elements[size_t(i)];
            const QRectF r(e.x * kPixelesMm, e.y * kPixelesMm, e.width * kPixelesMm,
                           e.height * kPixelesMm);
            p.setPen(i == d_.seleccion_ ? QPen(Qt::red, 2) : QPen(Qt::darkGray, 1, Qt::DashLine));
            // A line runs from the top left to the bottom right of its rectangle: height 0 makes
            // it horizontal, width 0 vertical.
            if (e.kind == ElementKind::Line)
                p.drawLine(r.topLeft(), r.bottomRight());
            else
                p.drawRect(r);
            QString t;
            switch (e.kind) {
                case ElementKind::Text:
                    t = e.text;
                    break;
                case ElementKind::Field:
                    t = u'[' + (e.expression.isEmpty() ? e.source : e.expression) + u']';
                    break;
                case ElementKind::Barcode:
                    t = QStringLiteral("|||| ") + (e.source.isEmpty() ? e.text : e.source);
                    break;
                case ElementKind::Picture:
                    t = QStringLiteral("Imagen");
                    break;
                default:
                    break;
            }
            p.setPen(Qt::black);
            QFont f = report::qtFont(e.font, kPixelesMm);
            // Small print would be unreadable at this scale, so canvas text never goes below 6
            // pixels; the element's own font size is not touched.
            f.setPixelSize(std::max(6, f.pixelSize()));
            p.setFont(f);
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t);
        }
        if (const QRectF a = asa(); !a.isNull()) p.fillRect(a.adjusted(1, 1, -1, -1), Qt::red);
    }
    void mousePressEvent(QMouseEvent* ev) override {
        setFocus();
        // The point that drag distances are measured from; mouseMoveEvent advances it as the
        // element moves. Clearing movido_ makes the next drag store its own undo copy.
        arrastre_ = ev->position();
        movido_ = false;
        // the selected element's corner handle resizes it
        redimensionando_ = sobreAsa(ev->position());
        // The handle is tested before the elements because half of it lies outside its element;
        // otherwise a press there could select a neighbour or clear the selection.
        if (redimensionando_) return;
        const Band* b = d_.listado_.band(d_.banda_);
        int elegido = -1;
        if (b)
            for (int i = int(b->elements.size()) - 1; i >= 0 && elegido < 0; --i) {
                const Element& e = b->elements[size_t(i)];
                // Thin elements get a target that can be hit: a line of height 0 counts as 2
                // pixels high and gains 2 more on each side, 6 in all.
                if (QRectF(e.x * kPixelesMm, e.y * kPixelesMm, std::max(2.0, e.width * kPixelesMm),
                           std::max(2.0, e.height * kPixelesMm))
                        .adjusted(-2, -2, 2, 2)
                        .contains(ev->position()))
                    elegido = i;
            }
        // A press on empty canvas passes -1, which clears the selection.
        d_.Seleccionar(elegido);
    }
    void mouseMoveEvent(QMouseEvent* ev) override {
        // Mouse tracking sends moves with no button held too; those only choose the cursor and
        // must not move anything.
        if (!(ev->buttons() & Qt::LeftButton)) {
            setCursor(sobreAsa(ev->position()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
            return;
        }
        if (d_.seleccion_ < 0) return;
        const QPointF delta = (ev->position() - arrastre_) / kPixelesMm;
        // Movement goes in half-millimetre steps, 2 pixels each. A pointer 5 pixels along is 1.25
        // mm, which rounds to 1.5.
        const double dx = std::round(delta.x() * 2) / 2, dy = std::round(delta.y() * 2) / 2;
        if (dx == 0 && dy == 0) return;
        // The undo copy is taken at the first real step only, so one undo reverts the whole drag
        // and a plain click stores nothing.
        if (!movido_) d_.Guardar();
        movido_ = true;
        Element* e = d_.Elemento();
        if (redimensionando_) {
            e->width = std::max(0.0, e->width + dx);
            e->height = std::max(0.0, e->height + dy);
        } else {
            e->x = std::max(0.0, e->x + dx);
            e->y = std::max(0.0, e->y + dy);
        }
        // Advances by the rounded step rather than to the pointer, so the remainder is not lost:
        // after 5 pixels rounded to 1.5 mm the anchor moves 6, and the surplus pixel counts in the
        // next move.
        arrastre_ += QPointF(dx, dy) * kPixelesMm;
        d_.Actualizar();
    }
    void mouseReleaseEvent(QMouseEvent*) override { redimensionando_ = false; }
    // A click gives the canvas the focus, so arrows, Delete and undo arrive here and are handed to
    // the dialog's handler.
    void keyPressEvent(QKeyEvent* ev) override { d_.keyPressEvent(ev); }

private:
    // The handle at the selected element's bottom right corner, in pixels.
    QRectF asa() const {
        // With nothing selected the rectangle is null: it contains no point, and paintEvent skips
        // it.
        const Element* e = d_.ElementoSeleccionado();
        if (!e) return {};
        const QPointF esquina((e->x + e->width) * kPixelesMm, (e->y + e->height) * kPixelesMm);
        // A square of 8 by 8 pixels centred on the corner.
        return QRectF(esquina - QPointF(kAsa, kAsa), QSizeF(2 * kAsa, 2 * kAsa));
    }
    bool sobreAsa(const QPointF& p) const { return asa().contains(p); }

    static constexpr double kAsa = 4;
    TFormEdicionListado& d_;
    QPointF arrastre_;
    bool movido_ = false;
    bool redimensionando_ = false;
};

TFormEdicionListado::TFormEdicionListado(Report Listado, const Registry& Conjuntos,
                                         data::DataSet* Principal, QWidget* parent,
                                         QueryRunner* Consultas)
    : QDialog(parent),
      listado_(std::move(Listado)),
      conjuntos_(Conjuntos),
      principal_(Principal),
      consultas_(Consultas) {
    setObjectName(QStringLiteral("FormEdicionListado"));
    setWindowTitle(QStringLiteral("Edición Listado"));
    resize(1200, 800);
    // A template with no detail band gets a band added before the widgets are built, as tall as
    // the label on a label page whose label height is set, else 20 mm. This happens without
    // Guardar, so undo does not go back past it.
    if (!listado_.band(BandKind::Detail)) {
        Band b;
        b.height = listado_.page.labels() && listado_.page.labelHeight > 0
                       ? listado_.page.labelHeight
                       : 20;
        listado_.bands.push_back(b);
    }
    auto* Principal_ = new QVBoxLayout(this);

    // --- page setup
    auto* Pagina = new QGroupBox(QStringLiteral("Página"), this);
    auto* PaginaLayout = new QHBoxLayout(Pagina);
    papel_ = new QComboBox(Pagina);
    papel_->setObjectName(QStringLiteral("Papel"));
    papel_->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Letter"),
                      QStringLiteral("Ancho x alto")});
    orientacion_ = new QComboBox(Pagina);
    orientacion_->setObjectName(QStringLiteral("Orientacion"));
    orientacion_->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    PaginaLayout->addWidget(new QLabel(QStringLiteral("Papel"), Pagina));
    PaginaLayout->addWidget(papel_);
    PaginaLayout->addWidget(orientacion_);
    // the template's printer; one not installed here stays listed, and prints on the default
    impresora_ = new QComboBox(Pagina);
    impresora_->setObjectName(QStringLiteral("Impresora"));
    impresora_->addItem(QStringLiteral("Predeterminada"), QString());
    // If the printers cannot be listed the dialog still opens, with the default entry;
    // MostrarPagina adds the template's own printer when it is not in the list.
    try {
        for (const QString& n : print::printers()) impresora_->addItem(n, n);
    } catch (const std::exception&) {
    }
    PaginaLayout->addWidget(new QLabel(QStringLiteral("Impresora"), Pagina));
    PaginaLayout->addWidget(impresora_);
    // The order is a contract: MostrarPagina fills and LeerPagina reads medidasPagina_ by
    // position, from 0 for the sheet width to 9 for the vertical gap. A measure added or moved
    // here has to change in both.
    const QStringList Medidas = {"Ancho",       "Alto",      "Izq.",           "Sup.",
                                 "Der.",        "Inf.",      "Ancho etiqueta", "Alto etiqueta",
                                 "Sep. horiz.", "Sep. vert."};
    for (const QString& m : Medidas) {
        auto* s = Medida(Pagina);
        // Spaces and dots are dropped for the object name: "Sep. horiz." becomes PaginaSephoriz.
        s->setObjectName(QStringLiteral("Pagina") + QString(m).remove(u' ').remove(u'.'));
        PaginaLayout->addWidget(new QLabel(m, Pagina));
        PaginaLayout->addWidget(s);
        medidasPagina_.push_back(s);
        ui::connectGuarded(s, &QDoubleSpinBox::valueChanged, this, [this] { LeerPagina(); });
        if (m == u"Inf.") {
            alTraves_ = new QSpinBox(Pagina);
            alTraves_->setObjectName(QStringLiteral("EtiquetasAlTraves"));
            // Counts start at 1 because AnchoBanda divides by the number of labels across.
            alTraves_->setRange(1, 50);
            haciaAbajo_ = new QSpinBox(Pagina);
            haciaAbajo_->setObjectName(QStringLiteral("EtiquetasHaciaAbajo"));
            haciaAbajo_->setRange(1, 50);
            PaginaLayout->addWidget(new QLabel(QStringLiteral("Etiquetas"), Pagina));
            PaginaLayout->addWidget(alTraves_);
            PaginaLayout->addWidget(new QLabel(QStringLiteral("×"), Pagina));
            PaginaLayout->addWidget(haciaAbajo_);
            for (QSpinBox* sb : {alTraves_, haciaAbajo_})
                ui::connectGuarded(sb, &QSpinBox::valueChanged, this, [this] { LeerPagina(); });
        }
    }
    // Connected only after the combos are filled and the measures exist: adding the first item to
    // an empty combo already changes its index, and LeerPagina reads the measures as well.
    for (QComboBox* c : {papel_, orientacion_, impresora_})
        ui::connectGuarded(c, &QComboBox::currentIndexChanged, this, [this] { LeerPagina(); });
    auto* PaginaScroll = new QScrollArea(this);
    PaginaScroll->setWidget(Pagina);
    PaginaScroll->setWidgetResizable(true);
    // Fixed to the height of the row plus 24 pixels, so the page row takes no height from the
    // editing area and has some spare for a horizontal scroll bar.
    PaginaScroll->setFixedHeight(Pagina->sizeHint().height() + 24);
    Principal_->addWidget(PaginaScroll);

    // --- band and element tools
    auto* Herramientas = new QHBoxLayout;
    Principal_->addLayout(Herramientas);
    bandas_ = new QComboBox(this);
    bandas_->setObjectName(QStringLiteral("Bandas"));
    // The band kind travels as item data, so the handlers and EditarBanda do not depend on the
    // order of the entries.
    for (const auto& [k, n] : NombresBandas()) bandas_->addItem(n, int(k));
    Herramientas->addWidget(new QLabel(QStringLiteral("Banda"), this));
    Herramientas->addWidget(bandas_);
    altoBanda_ = Medida(this);
    altoBanda_->setObjectName(QStringLiteral("AltoBanda"));
    Herramientas->addWidget(new QLabel(QStringLiteral("Alto"), this));
    Herramientas->addWidget(altoBanda_);
    campoGrupo_ = new QLineEdit(this);
    campoGrupo_->setObjectName(QStringLiteral("CampoGrupo"));
    campoGrupo_->setPlaceholderText(QStringLiteral("Campo del grupo"));
    Herramientas->addWidget(campoGrupo_);
    // the sub-detail prints every row of one of the template's queries under each detail row
    consultaBanda_ = new QComboBox(this);
    consultaBanda_->setObjectName(QStringLiteral("ConsultaBanda"));
    consultaBanda_->setMinimumContentsLength(12);
    Herramientas->addWidget(new QLabel(QStringLiteral("Consulta"), this));
    Herramientas->addWidget(consultaBanda_);
    ui::connectGuarded(bandas_, &QComboBox::currentIndexChanged, this,
                       [this] { EditarBanda(BandKind(bandas_->currentData().toInt())); });
    ui::connectGuarded(altoBanda_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // Skips changes made by Actualizar itself, and equal values, which would only fill the
        // undo list with identical copies.
        if (mostrando_ || Banda().height == v) return;
        Guardar();
        Banda().height = v;
        Actualizar();
    });
    ui::connectGuarded(consultaBanda_, &QComboBox::currentIndexChanged, this, [this] {
        // Actualizar clears and refills this combo, which changes its index several times; without
        // the mostrando_ test those changes would overwrite the band's query.
        if (mostrando_ || banda_ != BandKind::SubDetail) return;
        const QString Consulta = consultaBanda_->currentData().toString();
        if (Banda().query == Consulta) return;
        Guardar();
        Banda().query = Consulta;
        Actualizar();
    });
    // editingFinished is not emitted by setText, so refilling the edit from Actualizar cannot come
    // back here and no mostrando_ test is needed.
    ui::connectGuarded(campoGrupo_, &QLineEdit::editingFinished, this, [this] {
        if (Banda().groupField == campoGrupo_->text()) return;
        Guardar();
        Banda().groupField = campoGrupo_->text();
        Actualizar();
    });
    auto Herramienta = [&](const char* Nombre, const QString& Texto, std::function<void()> f) {
        auto* b = new QPushButton(Texto, this);
        b->setObjectName(QString::fromLatin1(Nombre));
        // Buttons in a QDialog are auto-default otherwise, and Enter pressed in a line edit would
        // trigger one of them.
        b->setAutoDefault(false);
        Herramientas->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, std::move(f));
    };
    Herramienta("BotonTexto", QStringLiteral("Texto"), [this] { Insertar(ElementKind::Text); });
    // Field and barcode need an entry selected in the field list; the other tools insert straight
    // away.
    Herramienta("BotonCampo", QStringLiteral("Campo"),
                [this] { InsertarCampoElegido(ElementKind::Field); });
    Herramienta("BotonBarras", QStringLiteral("Código de barras"),
                [this] { InsertarCampoElegido(ElementKind::Barcode); });
    Herramienta("BotonImagen", QStringLiteral("Imagen"),
                [this] { Insertar(ElementKind::Picture); });
    Herramienta("BotonLinea", QStringLiteral("Línea"), [this] { Insertar(ElementKind::Line); });
    Herramienta("BotonRecuadro", QStringLiteral("Recuadro"),
                [this] { Insertar(ElementKind::Box); });
    Herramienta("BotonBorrar", QStringLiteral("Borrar"), [this] { BorrarSeleccion(); });
    Herramienta("BotonDeshacer", QStringLiteral("Deshacer"), [this] { Deshacer(); });
    Herramienta("BotonConsultas", QStringLiteral("Consultas"), [this] { EditarConsultas(); });
    Herramientas->addStretch(1);

    // --- fields | canvas | properties | preview
    auto* Division = new QSplitter(this);
    Principal_->addWidget(Division, 1);
    listaCampos_ = new QListWidget(Division);
    listaCampos_->setObjectName(QStringLiteral("ListaCampos"));
    LlenarCampos();
    ui::connectGuarded(listaCampos_, &QListWidget::itemDoubleClicked, this,
                       [this](QListWidgetItem* i) { InsertarEntrada(*i, ElementKind::Field); });
    auto* LienzoScroll = new QScrollArea(Division);
    lienzo_ = new TLienzoListado(*this);
    LienzoScroll->setWidget(lienzo_);
    LienzoScroll->setBackgroundRole(QPalette::Dark);

    auto* Propiedades = new QGroupBox(QStringLiteral("Propiedades"), Division);
    Propiedades->setObjectName(QStringLiteral("PanelPropiedades"));
    auto* Form = new QFormLayout(Propiedades);
    // The order fixes the positions in posicion_: 0 is x, 1 is y, 2 the width and 3 the height, as
    // MostrarPropiedades and LeerPropiedades use them.
    for (const char* n : {"X", "Y", "Ancho", "Alto"}) {
        auto* s = Medida(Propiedades);
        s->setObjectName(QStringLiteral("Propiedad") + QString::fromLatin1(n));
        Form->addRow(QString::fromLatin1(n), s);
        posicion_.push_back(s);
    }
    texto_ = new QLineEdit(Propiedades);
    origen_ = new QLineEdit(Propiedades);
    fuente_ = new QLineEdit(Propiedades);
    tamano_ = new QDoubleSpinBox(Propiedades);
    tamano_->setRange(1, 200);
    negrita_ = new QCheckBox(QStringLiteral("Negrita"), Propiedades);
    cursiva_ = new QCheckBox(QStringLiteral("Cursiva"), Propiedades);
    alineacion_ = new QComboBox(Propiedades);
    // LeerPropiedades casts the index of this combo, and those of simbologia_ and encaje_,
    // straight to the enum value, so entries must stay in the order of Align, barcode::Symbology
    // and PictureFit.
    alineacion_->addItems(
        {QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha")});
    ajuste_ = new QCheckBox(QStringLiteral("Ajustar texto"), Propiedades);
    mascara_ = new QLineEdit(Propiedades);
    expresion_ = new QLineEdit(Propiedades);
    expresion_->setObjectName(QStringLiteral("PropiedadExpresion"));
    expresion_->setPlaceholderText(QStringLiteral("en lugar del campo"));
    simbologia_ = new QComboBox(Propiedades);
    simbologia_->addItems({QStringLiteral("Code 39"), QStringLiteral("2 de 5 intercalado"),
                           QStringLiteral("Codabar"), QStringLiteral("Code 128")});
    encaje_ = new QComboBox(Propiedades);
    encaje_->addItems(
        {QStringLiteral("Estirar"), QStringLiteral("Proporcional"), QStringLiteral("Centrar")});
    grosor_ = new QDoubleSpinBox(Propiedades);
    grosor_->setRange(0.1, 10);
    grosor_->setSingleStep(0.1);
    marco_ = new QCheckBox(QStringLiteral("Marco"), Propiedades);
    texto_->setObjectName(QStringLiteral("PropiedadTexto"));
    origen_->setObjectName(QStringLiteral("PropiedadCampo"));
    mascara_->setObjectName(QStringLiteral("PropiedadMascara"));
    Form->addRow(QStringLiteral("Texto"), texto_);
    Form->addRow(QStringLiteral("Campo"), origen_);
    Form->addRow(QStringLiteral("Expresión"), expresion_);
    Form->addRow(QStringLiteral("Fuente"), fuente_);
    Form->addRow(QStringLiteral("Tamaño"), tamano_);
    Form->addRow(negrita_, cursiva_);
    Form->addRow(QStringLiteral("Alineación"), alineacion_);
    Form->addRow(ajuste_);
    Form->addRow(QStringLiteral("Máscara"), mascara_);
    Form->addRow(QStringLiteral("Tipo de código"), simbologia_);
    Form->addRow(QStringLiteral("Ajuste imagen"), encaje_);
    auto* ImagenFichero = new QPushButton(QStringLiteral("Imagen de fichero..."), Propiedades);
    ImagenFichero->setAutoDefault(false);
    Form->addRow(ImagenFichero);
    Form->addRow(QStringLiteral("Grosor línea"), grosor_);
    Form->addRow(marco_);
    for (QDoubleSpinBox* s : posicion_)
        ui::connectGuarded(s, &QDoubleSpinBox::valueChanged, this, [this] { LeerPropiedades(); });
    // Line edits report only when editing ends, so a half-typed expression is not parsed and a
    // word typed makes one undo step, not one for each letter.
    for (QLineEdit* l : {texto_, origen_, fuente_, mascara_, expresion_})
        ui::connectGuarded(l, &QLineEdit::editingFinished, this, [this] { LeerPropiedades(); });
    for (QCheckBox* c : {negrita_, cursiva_, ajuste_, marco_})
        ui::connectGuarded(c, &QCheckBox::toggled, this, [this] { LeerPropiedades(); });
    for (QComboBox* c : {alineacion_, simbologia_, encaje_})
        ui::connectGuarded(c, &QComboBox::currentIndexChanged, this, [this] { LeerPropiedades(); });
    for (QDoubleSpinBox* s : {tamano_, grosor_})
        ui::connectGuarded(s, &QDoubleSpinBox::valueChanged, this, [this] { LeerPropiedades(); });
    ui::connectGuarded(ImagenFichero, &QPushButton::clicked, this, [this] {
        if (!Elemento() || Elemento()->kind != ElementKind::Picture) return;
        const auto Nombre = ui::messages().openFileName(QStringLiteral("Imagen"), QString(),
                                                        QStringLiteral("Imágenes (*.bmp *.png)"));
        if (!Nombre) return;
        QFile f(*Nombre);
        // The file is decoded only to check that it is an image. peek leaves the read position at
        // the start, so the readAll below still stores the complete bytes.
        if (!f.open(QIODevice::ReadOnly) || QImage::fromData(f.peek(1 << 26)).isNull()) {
            ui::messages().error(QStringLiteral("Error"),
                                 QStringLiteral("No se puede leer la imagen ") + *Nombre);
            return;
        }
        Guardar();
        Elemento()->picture = f.readAll();
        Actualizar();
    });

    vistaPrevia_ = new PageView(Division);
    vistaPrevia_->setObjectName(QStringLiteral("VistaPreviaDisenador"));
    vistaPrevia_->setZoom(60);
    // Stretch goes by the order in which the children were added: 1 is the canvas and 3 the
    // preview, while the field list and the properties keep their natural share.
    Division->setStretchFactor(1, 2);
    Division->setStretchFactor(3, 2);

    auto* Botones = new QHBoxLayout;
    avisoEtiqueta_ = new QLabel(this);
    avisoEtiqueta_->setObjectName(QStringLiteral("AvisoEtiqueta"));
    avisoEtiqueta_->setStyleSheet(QStringLiteral("color: #b00000;"));
    avisoEtiqueta_->hide();
    Botones->addWidget(avisoEtiqueta_);
    Botones->addStretch(1);
    auto* Aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    Aceptar->setObjectName(QStringLiteral("BotonAceptar"));
    auto* Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    Cancelar->setObjectName(QStringLiteral("BotonCancelar"));
    Aceptar->setAutoDefault(false);
    Cancelar->setAutoDefault(false);
    Botones->addWidget(Aceptar);
    Botones->addWidget(Cancelar);
    Principal_->addLayout(Botones);
    ui::connectGuarded(Aceptar, &QPushButton::clicked, this, [this] {
        // A template with a fault cannot be accepted: the fault is shown and the dialog stays open
        // with the edits intact.
        if (const QString Fallo = Comprobar(); !Fallo.isEmpty()) {
            ui::messages().error(QStringLiteral("Edición Listado"), Fallo);
            return;
        }
        done(1);
    });
    ui::connectGuarded(Cancelar, &QPushButton::clicked, this, [this] { reject(); });

    // Kept to the end because changing the index runs EditarBanda and, through it, Actualizar,
    // which writes to the canvas, the properties, the preview and the label warning; all of them
    // must exist by now.
    bandas_->setCurrentIndex(bandas_->findData(int(BandKind::Detail)));
    MostrarPagina();
    Actualizar();
}

TFormEdicionListado::~TFormEdicionListado() {
    // Has to happen here, while the members are alive: child widgets are deleted by the base class
    // destructor, and a signal sent at that point would reach handlers that use members already
    // destroyed.
    ui::disconnectFromChildren(*this);
}

// Collects "dataset.field" names from the registry and the template's queries, and bare names for
// calculated fields, into one list sorted without regard to case. It must run again whenever
// queries or calculated fields are edited, as EditarConsultas does.
void TFormEdicionListado::LlenarCampos() {
    QStringList Campos;
    for (const QString& Nombre : conjuntos_.names())
        if (data::DataSet* ds = conjuntos_.find(Nombre))
            for (const QString& c : ds->fieldNames()) Campos << Nombre + u'.' + c;
    // a query that the database refuses offers no fields; Comprobar tells why
    if (consultas_)
        for (const Query& q : listado_.queries) try {
                // The try is the body of the loop, so one refused query does not keep the fields
                // of the next ones out of the list.
                for (const QString& c : consultas_->columns(q)) Campos << q.name + u'.' + c;
            } catch (const std::exception&) {
            }
    // the template's calculated fields, by the names its expressions use
    QStringList Calculados;
    for (const report::Calculated& c : listado_.calculated)
        if (!c.name.isEmpty()) Calculados << c.name;
    Campos << Calculados;
    Campos.sort(Qt::CaseInsensitive);
    listaCampos_->clear();
    for (const QString& c : Campos) {
        auto* Entrada = new QListWidgetItem(c, listaCampos_);
        // Marks a calculated field; InsertarEntrada reads this flag to put the name in the
        // element's expression instead of its source.
        if (Calculados.contains(c)) Entrada->setData(Qt::UserRole, true);
    }
    // wide enough for its longest name beside a vertical scroll bar; the splitter widens it
    const int Ancho =
        listaCampos_->sizeHintForColumn(0) + 2 * listaCampos_->frameWidth() +
        listaCampos_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listaCampos_);
    listaCampos_->setMinimumWidth(std::min(Ancho, kAnchoMaximoCampos));
}

// Returns the fault as text, or an empty string when there is none; the accept button relies on
// that.
QString TFormEdicionListado::Comprobar() const {
    return templateFault(listado_, consultas_);
}

void TFormEdicionListado::EditarConsultas() {
    TFormConsultasListado Dialogo(listado_, consultas_, this);
    if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
    const int Respuesta =
        ui::messages().runDialog(Dialogo, QStringLiteral("Consultas"), listado_.name,
                                 {QStringLiteral("Aceptar"), QStringLiteral("Cancelar")});
    // Any answer but 0 leaves the template untouched, since the dialog's results are copied into
    // it only by Cambiar below.
    if (Respuesta != 0) return;
    if (const QString Fallo = Dialogo.Comprobar(); !Fallo.isEmpty()) {
        ui::messages().error(QStringLiteral("Consultas"), Fallo);
        return;
    }
    // Accepting without changes must not store an undo copy.
    if (Dialogo.Consultas() == listado_.queries && Dialogo.Calculados() == listado_.calculated &&
        Dialogo.Principal() == listado_.dataset)
        return;
    // Queries, calculated fields and main dataset change together, so one undo reverts all three.
    Cambiar([&](Report& r) {
        r.queries = Dialogo.Consultas();
        r.calculated = Dialogo.Calculados();
        r.dataset = Dialogo.Principal();
    });
    // Actualizar does not touch the field list, so it is refilled here from the new queries.
    LlenarCampos();
}

// Returns the current band, adding one 20 mm high when the template lacks it. Code that only
// looks, such as Elemento and Actualizar, uses listado_.band instead and handles null, so that
// showing a band does not create it.
Band& TFormEdicionListado::Banda() {
    if (Band* b = listado_.band(banda_)) return *b;
    Band b;
    b.kind = banda_;
    b.height = 20;
    listado_.bands.push_back(b);
    // Bands are kept in the order of their kind values, and the stable sort leaves bands of the
    // same kind in their relative order. Sorting moves them, hence the new search below rather
    // than a reference taken earlier.
    std::stable_sort(listado_.bands.begin(), listado_.bands.end(),
                     [](const Band& a, const Band& c) { return int(a.kind) < int(c.kind); });
    return *listado_.band(banda_);
}

// Null when the band is missing, nothing is selected or the index is past the last element. The
// pointer goes into the band's vector, so it must not be kept across an insertion, a deletion or
// an undo.
Element* TFormEdicionListado::Elemento() {
    Band* b = listado_.band(banda_);
    if (!b || seleccion_ < 0 || seleccion_ >= int(b->elements.size())) return nullptr;
    return &b->elements[size_t(seleccion_)];
}

const Element* TFormEdicionListado::ElementoSeleccionado() const {
    // The cast is harmless because Elemento only searches and changes nothing; callers get the
    // result as const.
    return const_cast<TFormEdicionListado*>(this)->Elemento();
}

void TFormEdicionListado::EditarBanda(BandKind Banda_) {
    banda_ = Banda_;
    // An index belongs to one band's elements and would point at an unrelated element in another.
    seleccion_ = -1;
    const int i = bandas_->findData(int(Banda_));
    // Setting the index fires the combo's handler, which calls this method again; by then index
    // and kind agree, so the nested call goes no deeper.
    if (bandas_->currentIndex() != i) bandas_->setCurrentIndex(i);
    Actualizar();
}

// Takes an element index, or -1 for none. The template does not change, so the panel and canvas
// are refreshed without a new layout for the preview.
void TFormEdicionListado::Seleccionar(int Elemento_) {
    seleccion_ = Elemento_;
    MostrarPropiedades();
    lienzo_->update();
}

// Stores a copy of the whole template and must be called before the change, since Deshacer
// restores exactly what was copied. Past 100 copies the oldest is dropped.
void TFormEdicionListado::Guardar() {
    deshacer_.push_back(listado_);
    if (deshacer_.size() > 100) deshacer_.erase(deshacer_.begin());
}

// Wraps any change to the template in one undo step and refreshes both the page row and the rest,
// so the change may touch any part of it.
void TFormEdicionListado::Cambiar(const std::function<void(Report&)>& Cambio) {
    Guardar();
    Cambio(listado_);
    MostrarPagina();
    Actualizar();
}

// Width in millimetres that the current band can fill. Only the detail band of a label page is
// narrower: a label's own width if set, else an equal share. With a 210 mm sheet, margins of 10
// and 10, three across and a 2 mm gap, that is (190 - 4) / 3 = 62 mm.
double TFormEdicionListado::AnchoBanda() const {
    const PageSetup& p = listado_.page;
    const double ancho = p.sheetWidth() - p.marginLeft - p.marginRight;
    if (banda_ == BandKind::Detail && p.labels())
        return p.labelWidth > 0 ? p.labelWidth : (ancho - (p.across - 1) * p.gapX) / p.across;
    return ancho;
}

namespace {

// Whether an element at `r` would lie over `e`: over its area, or for a box over its border
// only (an element inside a frame is not on top of it).
bool Encima(const QRectF& r, const Element& e) {
    // QRectF finds no intersection with an empty rectangle, so a line of height 0 is given 0.3 mm
    // to count as occupied.
    const QRectF area(e.x, e.y, std::max(e.width, 0.3), std::max(e.height, 0.3));
    if (e.kind != ElementKind::Box) return r.intersects(area);
    const double g = std::max(e.lineWidth, 0.3);
    // A box blocks only what crosses its border: with a 50 by 30 mm frame at 0,0 and a 0.3 mm
    // line, something wholly between 0.3 and 49.7 across and 0.3 and 29.7 down is free to stay.
    return r.intersects(area) &&
           !QRectF(area.x() + g, area.y() + g, area.width() - 2 * g, area.height() - 2 * g)
                .contains(r);
}

}  // namespace

// Chooses position and, if needed, a smaller size for a new element; it may also grow the band.
// The element must not be in the band yet, or it would collide with itself.
void TFormEdicionListado::Ubicar(Element& e) {
    Band& b = Banda();
    const double ancho = std::max(10.0, AnchoBanda());
    // Leaves 1 mm at either side: in a 50 mm band the width is cut to 48, which fits exactly at x
    // = 1.
    e.width = std::min(e.width, std::max(1.0, ancho - 2));
    // the first free place from the top left, in millimetre steps and half a millimetre apart
    // from the others; a tall element may come lower, down to 5 mm, to fit a gap
    const auto libre = [&](double x, double y, double alto) {
        const QRectF r(x - 0.5, y - 0.5, e.width + 1, alto + 1);
        return std::none_of(b.elements.begin(), b.elements.end(),
                            [&](const Element& o) { return Encima(r, o); });
    };
    const double Alto = std::max(e.height, 0.3);
    // The whole band is searched at one height before the next smaller one is tried, so an element
    // shrinks only when it fits nowhere at full height. A height of 20 goes 20, 19 and so on to 5;
    // one under 5 is tried just as it is.
    for (double alto = Alto; alto >= std::min(Alto, 5.0); alto -= 1)
        for (double y = 1; y + alto <= b.height; y += 1)
            for (double x = 1; x + e.width <= ancho; x += 1)
                if (libre(x, y, alto)) {
                    e.x = x;
                    e.y = y;
                    // A horizontal line keeps its height of 0; the 0.3 mm used in the search is
                    // not written back.
                    if (e.height > 0) e.height = alto;
                    return;
                }
    // no room left: below everything, the band grown to show it
    double fin = 0;
    // If the lowest element ends at 18.4 mm, the new one starts at 19 + 1 = 20; with a height of
    // 15 the band becomes at least 36 mm high. A band that is already taller is not shrunk.
    for (const Element& o : b.elements) fin = std::max(fin, o.y + std::max(o.height, 0.3));
    e.x = 1;
    e.y = std::ceil(fin) + 1;
    b.height = std::max(b.height, e.y + Alto + 1);
}

void TFormEdicionListado::Insertar(ElementKind Tipo) {
    // Saved before Ubicar, which can add or grow the band, so a single undo removes the element
    // and restores the band.
    Guardar();
    Element e;
    e.kind = Tipo;
    switch (Tipo) {
        case ElementKind::Text:
            e.text = QStringLiteral("Texto");
            break;
        case ElementKind::Barcode:
            e.width = 50;
            e.height = 15;
            break;
        case ElementKind::Picture:
            e.width = e.height = 20;
            break;
        case ElementKind::Line:
            // Height 0 makes the new line horizontal.
            e.height = 0;
            break;
        case ElementKind::Box:
            e.width = e.height = 20;
            break;
        default:
            break;
    }
    Ubicar(e);
    Banda().elements.push_back(e);
    // Appended last, so it is painted on top, and selected so that callers can go on filling it in
    // through Elemento.
    seleccion_ = int(Banda().elements.size()) - 1;
    Actualizar();
}

void TFormEdicionListado::InsertarCampo(const QString& Origen, ElementKind Tipo) {
    // Insertar has stored the undo copy and selected the new element, so the source can be set
    // without another Guardar and Elemento is not null.
    Insertar(Tipo);
    Elemento()->source = Origen;
    Actualizar();
    // Focus with the text selected lets the user type over the source at once.
    origen_->setFocus();
    origen_->selectAll();
}

void TFormEdicionListado::InsertarCampoElegido(ElementKind Tipo) {
    const QListWidgetItem* Elegido = listaCampos_->currentItem();
    // A list's current item can remain after it is deselected, so being current is not enough.
    if (!Elegido || !Elegido->isSelected()) {
        ui::messages().notice(windowTitle(),
                              QStringLiteral("Seleccione antes en la lista de campos el campo "
                                             "que ha de mostrar."));
        return;
    }
    InsertarEntrada(*Elegido, Tipo);
}

// Inserts a list entry as an element. A plain field goes into source with the kind asked for; a
// calculated one becomes a Field element even if a barcode was asked for, with its name as the
// expression.
void TFormEdicionListado::InsertarEntrada(const QListWidgetItem& Entrada, ElementKind Tipo) {
    if (!Entrada.data(Qt::UserRole).toBool()) {
        InsertarCampo(Entrada.text(), Tipo);
        return;
    }
    Insertar(ElementKind::Field);
    Elemento()->expression = Entrada.text();
    Actualizar();
    expresion_->setFocus();
}

void TFormEdicionListado::BorrarSeleccion() {
    // Checked before Guardar, so Delete with nothing selected adds no undo step.
    if (!Elemento()) return;
    Guardar();
    Banda().elements.erase(Banda().elements.begin() + seleccion_);
    // The old index would now mean the next element, or none, so the selection is dropped.
    seleccion_ = -1;
    Actualizar();
}

// Shifts by millimetres, stopping at 0 on the left and top; there is no limit on the right or
// bottom. Unlike a drag, each call is an undo step of its own.
void TFormEdicionListado::MoverSeleccion(double dx, double dy) {
    if (!Elemento()) return;
    Guardar();
    Elemento()->x = std::max(0.0, Elemento()->x + dx);
    Elemento()->y = std::max(0.0, Elemento()->y + dy);
    Actualizar();
}

// Sizes stop at 0, and the top left corner stays in place.
void TFormEdicionListado::RedimensionarSeleccion(double dw, double dh) {
    if (!Elemento()) return;
    Guardar();
    Elemento()->width = std::max(0.0, Elemento()->width + dw);
    Elemento()->height = std::max(0.0, Elemento()->height + dh);
    Actualizar();
}

// Puts back the last stored copy and drops it from the list, so an undone change cannot be redone.
// Returns false when nothing is stored.
bool TFormEdicionListado::Deshacer() {
    if (deshacer_.empty()) return false;
    listado_ = deshacer_.back();
    deshacer_.pop_back();
    // The restored band may have fewer elements than the selection index needs, as after undoing
    // an insertion.
    if (!Elemento()) seleccion_ = -1;
    // The copies include page setup and printer, which Actualizar does not show.
    MostrarPagina();
    Actualizar();
    return true;
}

// Arrows move the selection by 1 mm, or resize it with Shift: Shift+Right widens, Shift+Up makes
// it lower in height. The canvas passes its keys here too.
void TFormEdicionListado::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Undo)) {
        Deshacer();
        return;
    }
    const bool Tamano = e->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        case Qt::Key_Delete:
            BorrarSeleccion();
            return;
        case Qt::Key_Escape:
            // Escape closes the dialog as cancelled, like the button.
            reject();
            return;
        default:
            QDialog::keyPressEvent(e);
            return;
    }
    if (Tamano)
        RedimensionarSeleccion(dx, dy);
    else
        MoverSeleccion(dx, dy);
}

// Call it after any change to listado_ or banda_. It only reads the template, and runs a full
// layout each time, so it is also the costly part of an edit.
void TFormEdicionListado::Actualizar() {
    mostrando_ = true;
    const Band* b = listado_.band(banda_);
    altoBanda_->setValue(b ? b->height : 20);
    campoGrupo_->setText(b ? b->groupField : QString());
    campoGrupo_->setEnabled(banda_ == BandKind::GroupHeader || banda_ == BandKind::GroupFooter);
    // the queries of the template, and the one a sub-detail names even when it is gone
    consultaBanda_->clear();
    consultaBanda_->addItem(QString(), QString());
    for (const Query& q : listado_.queries) consultaBanda_->addItem(q.name, q.name);
    const QString Consulta = b && banda_ == BandKind::SubDetail ? b->query : QString();
    // A query name the template no longer has is added, so the combo shows the stored value
    // instead of falling back to blank.
    if (consultaBanda_->findData(Consulta) < 0) consultaBanda_->addItem(Consulta, Consulta);
    consultaBanda_->setCurrentIndex(consultaBanda_->findData(Consulta));
    consultaBanda_->setEnabled(banda_ == BandKind::SubDetail);
    // Cleared before MostrarPropiedades, which sets and clears the same flag; it is a plain bool,
    // not a counter, so nesting the two would lift the protection early.
    mostrando_ = false;
    MostrarPropiedades();
    lienzo_->ajustar();
    Binding Enlace;
    Enlace.main = principal_;
    Enlace.registry = &conjuntos_;
    Enlace.placeholders = true;
    try {
        // A half-edited template may fail to lay out; the preview is then empty and editing goes
        // on.
        vista_ = report::layout(listado_, Enlace);
    } catch (const std::exception&) {
        vista_ = Document();
    }
    // The preview shows the first page only. vista_ is a member, so the address given to the view
    // stays valid between refreshes.
    if (vista_.pages.size() > 1) vista_.pages.resize(1);
    vistaPrevia_->setDocument(&vista_);
    AvisarFueraDeEtiqueta();
}

// Warns, without blocking, when detail elements run past the right or bottom edge of a label. On
// other pages the list stays empty and the label is hidden.
void TFormEdicionListado::AvisarFueraDeEtiqueta() {
    QStringList Fuera;
    const Band* Detalle = listado_.band(BandKind::Detail);
    if (listado_.page.labels() && Detalle) {
        const QSizeF Celda = report::labelCell(listado_);
        // a thousandth of a millimetre of rounding is no overlap
        constexpr double kHolgura = 0.001;
        // With a cell of 70 by 35 mm, an element at x = 50 and 20 wide ends at 70 and fits; at
        // 20.5 wide it ends at 70.5 and is listed.
        for (const Element& E : Detalle->elements)
            if (E.x + E.width > Celda.width() + kHolgura ||
                E.y + E.height > Celda.height() + kHolgura) {
                // Named by what identifies it best: its source, else its expression, else its
                // text.
                const QString Nombre = !E.source.isEmpty()       ? E.source
                                       : !E.expression.isEmpty() ? E.expression
                                                                 : E.text;
                Fuera << (Nombre.isEmpty() ? QStringLiteral("(sin nombre)") : Nombre);
            }
    }
    avisoEtiqueta_->setVisible(!Fuera.isEmpty());
    avisoEtiqueta_->setText(
        Fuera.isEmpty()
            ? QString()
            : QStringLiteral("Sobrepasa la etiqueta y se imprimirá sobre la siguiente: ") +
                  Fuera.join(QStringLiteral(", ")));
}

// Copies the selected element into the panel, or disables the panel when there is none. The
// setters fire the same signals as the user, so mostrando_ stays true until the last one is done.
void TFormEdicionListado::MostrarPropiedades() {
    mostrando_ = true;
    const Element* e = Elemento();
    for (QWidget* w : std::initializer_list<QWidget*>{texto_, origen_, fuente_, tamano_, negrita_,
                                                      cursiva_, alineacion_, ajuste_, mascara_,
                                                      simbologia_, encaje_, grosor_, marco_})
        w->setEnabled(e != nullptr);
    // Only Field elements use an expression; LeerPropiedades applies the same test and ignores
    // this edit for other kinds.
    expresion_->setEnabled(e && e->kind == ElementKind::Field);
    if (!e) expresion_->clear();
    for (QDoubleSpinBox* s : posicion_) s->setEnabled(e != nullptr);
    if (e) {
        posicion_[0]->setValue(e->x);
        posicion_[1]->setValue(e->y);
        posicion_[2]->setValue(e->width);
        posicion_[3]->setValue(e->height);
        texto_->setText(e->text);
        origen_->setText(e->source);
        fuente_->setText(e->font.family);
        tamano_->setValue(e->font.size);
        negrita_->setChecked(e->font.bold);
        cursiva_->setChecked(e->font.italic);
        alineacion_->setCurrentIndex(int(e->align));
        ajuste_->setChecked(e->wrap);
        mascara_->setText(e->mask);
        expresion_->setText(e->expression);
        simbologia_->setCurrentIndex(int(e->symbology));
        encaje_->setCurrentIndex(int(e->fit));
        grosor_->setValue(e->lineWidth);
        marco_->setChecked(e->frame);
    }
    mostrando_ = false;
}

// Reads the whole panel, whichever widget fired, into a copy of the element. The template changes
// only at the end, so a refused expression leaves it as it was.
void TFormEdicionListado::LeerPropiedades() {
    if (mostrando_) return;
    Element* actual = Elemento();
    if (!actual) return;
    Element e = *actual;
    e.x = posicion_[0]->value();
    e.y = posicion_[1]->value();
    e.width = posicion_[2]->value();
    e.height = posicion_[3]->value();
    e.text = texto_->text();
    e.source = origen_->text();
    e.font.family = fuente_->text();
    e.font.size = tamano_->value();
    e.font.bold = negrita_->isChecked();
    e.font.italic = cursiva_->isChecked();
    e.align = Align(alineacion_->currentIndex());
    e.wrap = ajuste_->isChecked();
    e.mask = mascara_->text();
    if (e.kind == ElementKind::Field && e.expression != expresion_->text()) {
        // an expression that does not parse is refused here, with its position
        Report Prueba = listado_;
        // The trial template keeps the calculated fields and dataset name but has only this
        // element in one band, so a fault elsewhere in the template does not block the edit.
        Prueba.queries.clear();
        Prueba.bands.clear();
        Prueba.bands.push_back({});
        Prueba.bands.back().elements.push_back(e);
        Prueba.bands.back().elements.back().expression = expresion_->text();
        // e.expression still holds the old text here, so it goes back into the edit; returning
        // leaves the element unchanged.
        if (const QString Fallo = templateFault(Prueba); !Fallo.isEmpty()) {
            ui::messages().error(QStringLiteral("Expresión"), Fallo);
            const QSignalBlocker Bloqueo(expresion_);
            expresion_->setText(e.expression);
            return;
        }
        e.expression = expresion_->text();
    }
    e.symbology = barcode::Symbology(simbologia_->currentIndex());
    e.fit = PictureFit(encaje_->currentIndex());
    e.lineWidth = grosor_->value();
    e.frame = marco_->isChecked();
    // Leaving an edit without typing also ends up here, and must not add an undo step.
    if (e == *actual) return;
    Guardar();
    *Elemento() = e;
    Actualizar();
}

// Copies page setup and printer into the top row. The flag keeps LeerPagina from reading a row
// that is only partly filled and storing the mixture.
void TFormEdicionListado::MostrarPagina() {
    mostrando_ = true;
    const PageSetup& p = listado_.page;
    const int Papel = papel_->findText(p.paper);
    // Index 3 is the entry for a free size, used when the stored paper name is not in the list.
    papel_->setCurrentIndex(Papel >= 0 ? Papel : 3);
    orientacion_->setCurrentIndex(p.orientation == Orientation::Landscape ? 1 : 0);
    // Adds a template's printer that is missing from the combo, so that LeerPagina does not swap
    // it for another one at the next page change.
    if (impresora_->findData(listado_.printer.printer) < 0)
        impresora_->addItem(listado_.printer.printer, listado_.printer.printer);
    impresora_->setCurrentIndex(impresora_->findData(listado_.printer.printer));
    // Same order as Medidas in the constructor; the loop below pairs the two by index.
    const double v[] = {p.width,        p.height,     p.marginLeft,  p.marginTop, p.marginRight,
                        p.marginBottom, p.labelWidth, p.labelHeight, p.gapX,      p.gapY};
    for (size_t i = 0; i < medidasPagina_.size(); ++i) medidasPagina_[i]->setValue(v[i]);
    alTraves_->setValue(p.across);
    haciaAbajo_->setValue(p.down);
    mostrando_ = false;
}

// Builds a new page setup from the row and stores it only if it differs and has a size above zero,
// with one undo step.
void TFormEdicionListado::LeerPagina() {
    if (mostrando_) return;
    PageSetup p = listado_.page;
    p.paper = papel_->currentIndex() == 3 ? QString() : papel_->currentText();
    // A named paper sets its own width and height, short side first whatever the orientation, and
    // the two size boxes are ignored; only the free size reads them.
    if (p.paper == u"A4")
        std::tie(p.width, p.height) = std::pair(210.0, 297.0);
    else if (p.paper == u"A5")
        std::tie(p.width, p.height) = std::pair(148.0, 210.0);
    else if (p.paper == u"Letter")
        std::tie(p.width, p.height) = std::pair(215.9, 279.4);
    else {
        p.width = medidasPagina_[0]->value();
        p.height = medidasPagina_[1]->value();
    }
    p.orientation =
        orientacion_->currentIndex() == 1 ? Orientation::Landscape : Orientation::Portrait;
    p.marginLeft = medidasPagina_[2]->value();
    p.marginTop = medidasPagina_[3]->value();
    p.marginRight = medidasPagina_[4]->value();
    p.marginBottom = medidasPagina_[5]->value();
    p.labelWidth = medidasPagina_[6]->value();
    p.labelHeight = medidasPagina_[7]->value();
    p.gapX = medidasPagina_[8]->value();
    p.gapY = medidasPagina_[9]->value();
    p.across = alTraves_->value();
    p.down = haciaAbajo_->value();
    const QString Impresora = impresora_->currentData().toString();
    if ((p == listado_.page && Impresora == listado_.printer.printer) || p.width <= 0 ||
        p.height <= 0)
        return;
    Guardar();
    listado_.page = p;
    listado_.printer.printer = Impresora;
    // Writes the result back to the row, so choosing A5 makes the size boxes show 148 and 210.
    MostrarPagina();
    Actualizar();
}
