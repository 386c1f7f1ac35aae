#pragma once

#include "components/controles/eventos.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QPainter;
class TvdBoton;

enum class TvdBotonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TvdBotonStyle { bsNormal, bsEncarta, bsModern };

// Where a button draws its text and its glyph (top-left corners).
struct TvdBotonPosiciones {
    QPoint texto;
    QPoint glifo;

    friend bool operator==(const TvdBotonPosiciones&, const TvdBotonPosiciones&) = default;
};

// One strip of a button's gradient: its first row, how many rows it covers and its colour.
struct TvdBotonFranja {
    int fila = 0;
    int filas = 0;
    QColor color;

    friend bool operator==(const TvdBotonFranja&, const TvdBotonFranja&) = default;
};

// Connects a button to a QAction: the button shows the action's text, enabled and visible
// state and tooltip, runs the action when clicked (unless it has its own OnClick), follows the
// action's checked state when it is a grouped button that may be released (AllowAllUp) and
// was in step with it, and takes the action's group index (the action's int property
// "GroupIndex") while its own is 0 or equal to the action's old one. A button without a glyph
// takes the action's icon, drawn on fuchsia.
class TvdBotonActionLink : public QObject {
    Q_OBJECT

public:
    TvdBotonActionLink(TvdBoton& client, QAction& action);
    ~TvdBotonActionLink() override;

    QAction* action() const { return action_; }
    bool isCheckedLinked() const;
    bool isGroupIndexLinked() const;
    void execute();

    // The group index of an action: its int property "GroupIndex", 0 when it has none.
    static int groupIndexOf(const QAction& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actionChanged();
    void actionToggled(bool checked);
    void copiarPropiedades();
    void tomarIcono();

    TvdBoton& client_;
    QPointer<QAction> action_;
    bool checked_ = false;
    int groupIndex_ = 0;
};

// The button of the windows: a control that never takes the focus and paints itself in one of
// three styles (bsNormal, bsEncarta, bsModern), with an optional strip of glyphs (the first for
// enabled, the second for disabled; the colour of a glyph's bottom-left pixel is transparent),
// toggle groups among the buttons of one parent (GroupIndex), an action, and a keystroke macro
// typed into Control before the click.
class TvdBoton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool AllowAllUp READ allowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(QColor ColorWhenDown READ colorWhenDown WRITE setColorWhenDown)
    Q_PROPERTY(bool Down READ isDown WRITE setDown)
    Q_PROPERTY(bool Flat READ flat WRITE setFlat)
    Q_PROPERTY(int GroupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(QColor LightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(int NumGlyphs READ numGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(QColor ShadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(bool Transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(int Tag READ tag WRITE setTag)

public:
    explicit TvdBoton(QWidget* parent = nullptr);
    ~TvdBoton() override;

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    bool allowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool value);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // Invalid: none, the button keeps Color while down.
    QColor colorWhenDown() const { return colorWhenDown_; }
    void setColorWhenDown(const QColor& color);
    bool isDown() const { return down_; }
    void setDown(bool down);
    bool flat() const { return flat_; }
    void setFlat(bool value);
    // The strip of glyphs; setting it sets NumGlyphs to its width divided by its height.
    const QImage& glyph() const { return glyph_; }
    void setGlyph(const QImage& glyph);
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int index);
    TvdBotonLayout glyphLayout() const { return layout_; }
    void setGlyphLayout(TvdBotonLayout layout);
    QColor lightColor() const { return lightColor_; }
    void setLightColor(const QColor& color);
    int numGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int count);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& color);
    // On a screen of 8 bits per pixel or fewer every style paints as bsNormal; bsModern
    // centres the text.
    TvdBotonStyle buttonStyle() const { return style_; }
    void setButtonStyle(TvdBotonStyle style);
    bool transparent() const { return transparent_; }
    void setTransparent(bool value);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool value);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool mouseOver() const { return mouseOver_; }

    QAction* action() const;
    void setAction(QAction* action);
    TvdBotonActionLink* actionLink() const { return link_.get(); }

    // The control the keystroke macro is typed into; nullptr clears the button (clear()).
    QWidget* control() const { return control_; }
    void setControl(QWidget* control);
    QString teclas() const { return teclas_; }
    void setTeclas(const QString& keys) { teclas_ = keys; }

    // Caption empty, disabled, no macro, no control.
    void clear();
    // Caption, enabled and visible, macro and control at once.
    void setParametros(const QString& titulo, bool activo, QWidget* controlAsociado,
                       const QString& bufferTeclas);
    // With a macro and a control: focuses the control and types the macro into it, and once
    // the keys are handled, the click: OnClick, or the action when there is no OnClick.
    void click();

    // In a layout: 100 by 23, or the caption's size with AutoSize.
    QSize sizeHint() const override;

    // Paints the button (nothing when it is hidden).
    void pintar(QPainter& painter) const;

    // Text and glyph positions for a button of size `boton`, a glyph of size `glifo` (one
    // image), a text of size `texto` and the press offset.
    static TvdBotonPosiciones posiciones(TvdBotonLayout layout, Qt::Alignment alignment,
                                         QSize boton, QSize glifo, QSize texto, int desplazamiento);
    // The 32 strips of a gradient from row `top` to row `bottom` (both painted).
    static QList<TvdBotonFranja> franjasDegradado(int top, int bottom, const QColor& desde,
                                                  const QColor& hasta);
    // Paints that gradient between columns `left` and `right` (both painted).
    static void pintarDegradado(QPainter& painter, int left, int top, int right, int bottom,
                                const QColor& desde, const QColor& hasta);

    // The screen's bits per pixel for a widget: its screen's depth, unless replaced (tests).
    static int profundidadPantalla(const QWidget& widget);
    static void setProfundidadPantalla(std::function<int(const QWidget&)> provider);

    // The program's registered cursors.
    static constexpr int kCursorMano = 14000;
    static constexpr int kCursorArrastrar = 14001;
    static QCursor cursorRegistrado(int id);

    controles::EventoNotificacion onClick, onDblClick, onEnter, onExit, onMouseEnter, onMouseExit;
    controles::EventoTecla onKeyDown, onKeyUp;
    controles::EventoCaracter onKeyPress;
    controles::EventoRaton onMouseDown, onMouseUp;
    controles::EventoMovimiento onMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TvdBotonActionLink;
    // Repaints after a change: later when transparent, at once otherwise.
    void cambiado();
    void ajustarTamano();
    void pulsar();
    void soltarOtros();
    // The glyph an action gives; NumGlyphs stays.
    void setGlyphDeAccion(const QImage& glyph);

    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool allowAllUp_ = false;
    bool autoSize_ = false;
    QColor color_;
    QColor colorWhenDown_;
    bool down_ = false;
    bool flat_ = false;
    QImage glyph_;
    int groupIndex_ = 0;
    TvdBotonLayout layout_ = TvdBotonLayout::blGlyphLeft;
    QColor lightColor_ = Qt::white;
    int numGlyphs_ = 0;
    QColor shadowColor_ = Qt::black;
    TvdBotonStyle style_ = TvdBotonStyle::bsNormal;
    bool transparent_ = false;
    bool wordWrap_ = false;
    int tag_ = 0;
    bool mouseOver_ = false;
    bool clicked_ = false;
    QPointer<QWidget> control_;
    QString teclas_;
    std::unique_ptr<TvdBotonActionLink> link_;
};
