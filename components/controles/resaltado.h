#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSize>

#include <functional>

class QFont;
class QWidget;

namespace controles {

// The focus colour of the edits: a pale yellow.
inline QColor colorFoco() {
    return QColor(255, 251, 210);
}

// A Tag that keeps an edit's own colour when it is focused.
inline constexpr int kTagSinColorFoco = 9999;

// How a control and its caption labels show the focus.
enum class ModoResaltado {
    Edicion,  // labels red and bold, restored; the control pale yellow (not with Tag 9999), bold
    Combo,    // labels as Edicion; the control unchanged
    Fecha,    // labels red and bold, their colour restored and bold taken off; the control pale
              // yellow and bold
    Imagen,   // labels bold, bold taken off; colours unchanged
};

// The font styles a highlight saves and puts back.
struct EstiloLetra {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    static EstiloLetra de(const QFont& font);
    void aplicar(QFont& font) const;
};

// The caption labels (up to two) of a control and the highlight they and the control show
// while it has the focus. A label deleted from the window is forgotten.
class Resaltado {
public:
    Resaltado(QWidget& control, ModoResaltado modo, QPalette::ColorRole rolColor);
    Resaltado(const Resaltado&) = delete;
    Resaltado& operator=(const Resaltado&) = delete;

    QLabel* etiqueta1() const { return etiquetas_[0].etiqueta; }
    QLabel* etiqueta2() const { return etiquetas_[1].etiqueta; }
    void setEtiqueta1(QLabel* label) { asignar(0, label); }
    void setEtiqueta2(QLabel* label) { asignar(1, label); }
    // Etiqueta: the highlight is on.
    bool activo() const { return activo_; }
    void setActivo(bool activo) { activo_ = activo; }

    // Focus in and out; `tag` is the control's Tag.
    void entrar(int tag);
    void salir();

    // The control's size hints, `Actual` as its own class gives them: while it is highlighted,
    // those from before its letters turned bold, so a layout around it moves nothing as the
    // focus comes and goes.
    QSize tamano(const QSize& Actual) const { return tamano_.isValid() ? tamano_ : Actual; }
    QSize tamanoMinimo(const QSize& Actual) const {
        return tamanoMinimo_.isValid() ? tamanoMinimo_ : Actual;
    }

    // Called when a label is deleted and none is left.
    std::function<void()> alPerderEtiquetas;

private:
    struct Etiqueta {
        QPointer<QLabel> etiqueta;
        // the same label as a plain object: one being destroyed is no QLabel any more
        const QObject* objeto = nullptr;
        QColor color;
        EstiloLetra estilo;
        int ancho = -1;  // the width before it grew for the bold text
        bool guardada = false;
    };
    void asignar(int index, QLabel* label);
    void etiquetaBorrada(QObject* object);

    QWidget& control_;
    ModoResaltado modo_;
    QPalette::ColorRole rol_;
    bool activo_ = false;
    Etiqueta etiquetas_[2];
    bool dentro_ = false;
    bool colorGuardado_ = false;
    QColor color_;
    EstiloLetra estilo_;
    QSize tamano_;
    QSize tamanoMinimo_;
};

// The colour of `role` in the widget's own palette, and setting it there.
QColor colorDe(const QWidget& widget, QPalette::ColorRole role);
void ponerColor(QWidget& widget, QPalette::ColorRole role, const QColor& color);
void ponerNegrita(QWidget& widget, bool bold);

}  // namespace controles
