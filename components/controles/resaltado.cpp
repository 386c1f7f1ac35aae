/*
 * Changes the look of a control and its labels on entering and undoes it on leaving. entrar saves
 * each colour, font style and width just before changing it, and salir puts back what the mode
 * calls for. The flag dentro_ pairs the two calls, so a repeated one does nothing. Labels may be
 * replaced or deleted in between; each slot therefore carries its own saved state, which goes when
 * its label goes.
 */
#include "components/controles/resaltado.h"

#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QObject>
#include <QWidget>

namespace controles {

EstiloLetra EstiloLetra::de(const QFont& font) {
    return {font.bold(), font.italic(), font.underline(), font.strikeOut()};
}

// Sets the four styles alone, so a family or size changed during the highlight survives the
// restoring.
void EstiloLetra::aplicar(QFont& font) const {
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
}

QColor colorDe(const QWidget& widget, QPalette::ColorRole role) {
    return widget.palette().color(role);
}

void ponerColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

void ponerNegrita(QWidget& widget, bool bold) {
    QFont font = widget.font();
    font.setBold(bold);
    widget.setFont(font);
}

namespace {

// A label outside a layout grows to its text, as an auto-sized label does, so bold text is not
// cut; the width it had before, or -1 when it did not grow.
int crecer(QLabel& label) {
    // A label that wraps or sits in a layout keeps its width, since wrapping or the layout decides
    // it. Otherwise one 40 wide whose text now needs 46 is made 46, and 40 is returned for salir.
    const QWidget* parent = label.parentWidget();
    if (label.wordWrap() || (parent && parent->layout() && parent->layout()->indexOf(&label) >= 0))
        return -1;
    const int wanted = label.sizeHint().width();
    if (wanted <= label.width()) return -1;
    const int before = label.width();
    label.resize(wanted, label.height());
    return before;
}

void ponerEstilo(QWidget& widget, const EstiloLetra& estilo) {
    QFont font = widget.font();
    estilo.aplicar(font);
    widget.setFont(font);
}

}  // namespace

Resaltado::Resaltado(QWidget& control, ModoResaltado modo, QPalette::ColorRole rolColor)
    : control_(control), modo_(modo), rol_(rolColor) {}

void Resaltado::asignar(int index, QLabel* label) {
    Etiqueta& e = etiquetas_[index];
    if (e.etiqueta == label) return;
    if (e.etiqueta) QObject::disconnect(e.etiqueta, &QObject::destroyed, &control_, nullptr);
    // Drops the saved look with the old label: a label set during the highlight has guardada
    // false, so salir leaves it as it is.
    e = Etiqueta{};
    e.etiqueta = label;
    e.objeto = label;
    if (label)
        QObject::connect(label, &QObject::destroyed, &control_,
                         [this](QObject* object) { etiquetaBorrada(object); });
}

void Resaltado::etiquetaBorrada(QObject* object) {
    // Compares plain addresses, because the QPointer may be null by the time destroyed arrives.
    // Clearing a slot that is already empty changes nothing.
    for (Etiqueta& e : etiquetas_)
        if (e.etiqueta.isNull() || e.objeto == object) e = Etiqueta{};
    if (etiquetas_[0].etiqueta.isNull() && etiquetas_[1].etiqueta.isNull() && alPerderEtiquetas)
        alPerderEtiquetas();
}

void Resaltado::entrar(int tag) {
    // A second entry would save the red and bold look as if it were the label's own.
    if (!activo_ || dentro_) return;
    dentro_ = true;
    for (Etiqueta& e : etiquetas_) {
        QLabel* label = e.etiqueta;
        if (!label) continue;
        e.color = colorDe(*label, QPalette::WindowText);
        e.estilo = EstiloLetra::de(label->font());
        e.guardada = true;
        if (modo_ != ModoResaltado::Imagen) ponerColor(*label, QPalette::WindowText, Qt::red);
        ponerNegrita(*label, true);
        // Must follow the bold font, as it measures the text with the font now set.
        e.ancho = crecer(*label);
    }
    if (modo_ == ModoResaltado::Edicion || modo_ == ModoResaltado::Fecha) {
        // Kept for salir, which gets no tag: the colour is put back only if it was changed here,
        // even when the Tag is different by then.
        colorGuardado_ = modo_ == ModoResaltado::Fecha || tag != kTagSinColorFoco;
        if (colorGuardado_) {
            color_ = colorDe(control_, rol_);
            ponerColor(control_, rol_, colorFoco());
        }
        estilo_ = EstiloLetra::de(control_.font());
        // Read before the control turns bold; from here on tamano() and tamanoMinimo() answer with
        // these.
        tamano_ = control_.sizeHint();
        tamanoMinimo_ = control_.minimumSizeHint();
        ponerNegrita(control_, true);
    }
}

void Resaltado::salir() {
    // Looks at dentro_ and not at activo_, so a highlight switched off while it shows is still
    // undone.
    if (!dentro_) return;
    dentro_ = false;
    for (Etiqueta& e : etiquetas_) {
        QLabel* label = e.etiqueta;
        if (!label || !e.guardada) continue;
        e.guardada = false;
        switch (modo_) {
            case ModoResaltado::Edicion:
            case ModoResaltado::Combo:
                ponerColor(*label, QPalette::WindowText, e.color);
                ponerEstilo(*label, e.estilo);
                break;
            case ModoResaltado::Fecha:
                ponerColor(*label, QPalette::WindowText, e.color);
                ponerNegrita(*label, false);
                break;
            case ModoResaltado::Imagen:
                ponerNegrita(*label, false);
                break;
        }
        if (e.ancho >= 0) label->resize(e.ancho, label->height());
        e.ancho = -1;
    }
    if (modo_ == ModoResaltado::Edicion || modo_ == ModoResaltado::Fecha) {
        if (colorGuardado_) ponerColor(control_, rol_, color_);
        colorGuardado_ = false;
        // Emptied before the font is put back, so a layout that asks again because of the font
        // gets the control's actual hints.
        tamano_ = tamanoMinimo_ = QSize();
        ponerEstilo(control_, estilo_);
    }
}

}  // namespace controles
