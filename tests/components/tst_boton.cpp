// The painted button: text and glyph positions, gradient strips, glyph strips and
// transparency, toggle groups, the keystroke macro, the action, sizing and the screen depth.
#include "components/boton/tvdboton.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

// Registering the enum with the meta-type system lets addColumn, newRow and QFETCH carry a layout
// as it is. TvdBotonStyle has no such line here, so the tables below pass styles as int and the
// tests cast them back.
Q_DECLARE_METATYPE(TvdBotonLayout)

namespace {

// Paints through pintar into an image of the button's own size, so pixel coordinates in the tests
// are button coordinates and the button need not be shown. The result is a snapshot: after each
// change of state a test has to call this again.
QImage pintado(const TvdBoton& button) {
    QImage image(button.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Starting from transparent makes whatever the button
    // leaves unpainted recognisable, which the transparent case in colorWhenDown relies on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    button.pintar(painter);
    return image;
}

// A glyph image of `size` in `color`, framed by one pixel of `border` (its bottom-left pixel,
// so the see-through colour).
QImage imagenGlifo(QSize size, const QColor& color, const QColor& border) {
    // RGB32 carries no alpha, so any see-through pixel in a painted glyph comes from the button's
    // treatment of the border colour and not from the image.
    QImage image(size, QImage::Format_RGB32);
    image.fill(border);
    QPainter painter(&image);
    // For a 16 x 16 glyph this fills 14 x 14 pixels from (1, 1), so columns and rows 1 to 14 take
    // the colour while 0 and 15 keep the border.
    painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), color);
    return image;
}

// A face colour unlike the glyph, edge and gradient end colours used below, so a pixel equal to it
// shows that the background is visible at that point.
const QColor kCara(200, 200, 200);

}  // namespace

// QtTest runs the private slots through the meta-object, in the order declared. A slot ending in
// _data fills the table for the slot of the same name, which then runs once per row. The tests
// share no members, so each builds the button it needs.
class TestBoton : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void defaults();
    void positions_data();
    void positions();
    void glyphDrawnAtItsPositionAndPressed_data();
    void glyphDrawnAtItsPositionAndPressed();
    void gradientStrips_data();
    void gradientStrips();
    void gradientPainted();
    void modernStyle();
    void numGlyphsAndDisabledHalf();
    void glyphBottomLeftColourIsTransparent();
    void flatShowsEdgesOnlyUnderTheMouse();
    void colorWhenDown();
    void toggleGroup();
    void allowAllUpReleases();
    void pushButtonIsDownOnlyWhilePressed();
    void neverTakesTheFocus();
    void macroReachesControlBeforeOnClick();
    void macroWithoutControlOnlyClicks();
    void macroNotTypedWhenControlCannotTakeFocus();
    void parametersAndClear();
    void screenDepth_data();
    void screenDepth();
    void autoSize();
    void action();
    void actionCheckedAndGroupIndex();
    void cursors();
};

void TestBoton::cleanup() {
    // The depth source is static and outlives any button. QtTest calls cleanup after every test
    // function and data row, also after a failed one, so the depth faked in screenDepth cannot
    // reach the next test.
    TvdBoton::setProfundidadPantalla(nullptr);
}

// Pins the state of a button nobody has configured. Several later tests start from it: the size of
// 100 x 23 and the left alignment are behind their pixel coordinates.
void TestBoton::defaults() {
    TvdBoton button;
    QCOMPARE(button.size(), QSize(100, 23));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(!button.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(button.caption().isEmpty());
    QCOMPARE(button.alignment(), Qt::AlignLeft);
    // Compared with the button's own palette, because the actual colour depends on the style and
    // platform the test runs on.
    QCOMPARE(button.color(), button.palette().color(QPalette::Button));
    // An invalid colour means that no separate colour is set for the pressed state; colorWhenDown
    // checks that the normal face is then kept.
    QVERIFY(!button.colorWhenDown().isValid());
    QCOMPARE(button.lightColor(), QColor(Qt::white));
    QCOMPARE(button.shadowColor(), QColor(Qt::black));
    QCOMPARE(button.glyphLayout(), TvdBotonLayout::blGlyphLeft);
    QCOMPARE(button.buttonStyle(), TvdBotonStyle::bsNormal);
    QCOMPARE(button.numGlyphs(), 0);
    QCOMPARE(button.groupIndex(), 0);
    QVERIFY(!button.isDown() && !button.flat() && !button.transparent() && !button.autoSize() &&
            !button.allowAllUp() && !button.wordWrap());
}

// Each row gives a layout, an alignment, a button size and a pressed offset, with the expected
// top-left corners of text and glyph. The margin at the left and right is 4 pixels, text and glyph
// touch without a gap, and the offset is added to both coordinates of both corners.
void TestBoton::positions_data() {
    QTest::addColumn<TvdBotonLayout>("layout");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QSize>("boton");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QPoint>("texto");
    QTest::addColumn<QPoint>("glifo");

    // W 100, H 23, glyph 16 x 16, text 40 x 13.
    const QSize b(100, 23);
    const auto left = TvdBotonLayout::blGlyphLeft;
    // The glyph starts at the margin, 4, and the text right after it, 4 + 16 = 20. Vertically each
    // is centred on its own: (23 - 13) / 2 = 5 and (23 - 16) / 2 = 3.
    QTest::newRow("left, left") << left << int(Qt::AlignLeft) << b << 0 << QPoint(20, 5)
                                << QPoint(4, 3);
    // Text and glyph are centred as one block: (100 - 40 - 16) / 2 = 22 for the glyph, then 22 +
    // 16 = 38 for the text.
    QTest::newRow("left, centre") << left << int(Qt::AlignHCenter) << b << 0 << QPoint(38, 5)
                                  << QPoint(22, 3);
    // The block ends 4 pixels before the right edge: 100 - 4 - 40 - 16 = 40 for the glyph and 56
    // for the text.
    QTest::newRow("left, right") << left << int(Qt::AlignRight) << b << 0 << QPoint(56, 5)
                                 << QPoint(40, 3);
    QTest::newRow("left, left, down")
        << left << int(Qt::AlignLeft) << b << 1 << QPoint(21, 6) << QPoint(5, 4);
    QTest::newRow("left, centre, down")
        << left << int(Qt::AlignHCenter) << b << 1 << QPoint(39, 6) << QPoint(23, 4);
    QTest::newRow("left, right, down")
        << left << int(Qt::AlignRight) << b << 1 << QPoint(57, 6) << QPoint(41, 4);
    // Halves drop their fraction: (101 - 40 - 16) / 2 = 22.
    QTest::newRow("left, centre, odd width")
        << left << int(Qt::AlignHCenter) << QSize(101, 24) << 0 << QPoint(38, 5) << QPoint(22, 4);

    const auto right = TvdBotonLayout::blGlyphRight;
    // The order is mirrored: the text takes the margin and the glyph follows at 4 + 40 = 44.
    QTest::newRow("right, left") << right << int(Qt::AlignLeft) << b << 0 << QPoint(4, 5)
                                 << QPoint(44, 3);
    QTest::newRow("right, centre")
        << right << int(Qt::AlignHCenter) << b << 0 << QPoint(22, 5) << QPoint(62, 3);
    // Here the glyph is the one against the right margin, 100 - 4 - 16 = 80, and the text ends
    // where it begins, at 80 - 40 = 40.
    QTest::newRow("right, right") << right << int(Qt::AlignRight) << b << 0 << QPoint(40, 5)
                                  << QPoint(80, 3);

    // Text above or below the glyph: H 40, (40 - 13 - 16) / 2 = 5.
    const QSize tall(100, 40);
    const auto top = TvdBotonLayout::blGlyphTop;
    // The glyph starts at row 5 and the text directly below it, at 5 + 16 = 21. Both begin at the
    // left margin.
    QTest::newRow("top, left") << top << int(Qt::AlignLeft) << tall << 0 << QPoint(4, 21)
                               << QPoint(4, 5);
    // Stacked items are centred separately, not as a block: (100 - 40) / 2 = 30 for the text and
    // (100 - 16) / 2 = 42 for the glyph.
    QTest::newRow("top, centre") << top << int(Qt::AlignHCenter) << tall << 0 << QPoint(30, 21)
                                 << QPoint(42, 5);
    // Each item is set against the right margin by its own width, 100 - 4 - 40 = 56 and 100 - 4 -
    // 16 = 80, and the pressed offset then adds 1 to every coordinate.
    QTest::newRow("top, right") << top << int(Qt::AlignRight) << tall << 1 << QPoint(57, 22)
                                << QPoint(81, 6);
    const auto bottom = TvdBotonLayout::blGlyphBottom;
    // The text comes first at row 5 and the glyph below it at 5 + 13 = 18.
    QTest::newRow("bottom, left") << bottom << int(Qt::AlignLeft) << tall << 0 << QPoint(4, 5)
                                  << QPoint(4, 18);
    QTest::newRow("bottom, centre")
        << bottom << int(Qt::AlignHCenter) << tall << 0 << QPoint(30, 5) << QPoint(42, 18);
    // A negative half rounds toward zero: (23 - 13 - 16) / 2 = -3.
    QTest::newRow("top, short button")
        << top << int(Qt::AlignLeft) << b << 0 << QPoint(4, 13) << QPoint(4, -3);
}

void TestBoton::positions() {
    QFETCH(TvdBotonLayout, layout);
    QFETCH(int, alignment);
    QFETCH(QSize, boton);
    QFETCH(int, offset);
    QFETCH(QPoint, texto);
    QFETCH(QPoint, glifo);
    // posiciones is static and receives the measured sizes, so the fixed 40 x 13 text keeps the
    // expected points independent of the fonts on the machine.
    const TvdBotonPosiciones at = TvdBoton::posiciones(layout, Qt::Alignment(alignment), boton,
                                                       QSize(16, 16), QSize(40, 13), offset);
    QCOMPARE(at.texto, texto);
    QCOMPARE(at.glifo, glifo);
}

// The unpressed glyph sits at x 4, y (23 - 16) / 2 = 3. Pressing moves it by one pixel each way in
// the normal style but not in the Encarta style.
void TestBoton::glyphDrawnAtItsPositionAndPressed_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QPoint>("glifo");
    QTest::newRow("normal, up") << int(TvdBotonStyle::bsNormal) << false << QPoint(4, 3);
    QTest::newRow("normal, down") << int(TvdBotonStyle::bsNormal) << true << QPoint(5, 4);
    QTest::newRow("encarta, down: no offset")
        << int(TvdBotonStyle::bsEncarta) << true << QPoint(4, 3);
}

void TestBoton::glyphDrawnAtItsPositionAndPressed() {
    QFETCH(int, style);
    QFETCH(bool, down);
    QFETCH(QPoint, glifo);
    QWidget parent;
    // The parent on the stack owns the button and deletes it, also when a failed QCOMPARE returns
    // early.
    auto* button = new TvdBoton(&parent);
    button->setButtonStyle(TvdBotonStyle(style));
    button->setColor(kCara);
    button->setGlyph(imagenGlifo(QSize(16, 16), Qt::red, QColor(255, 0, 255)));
    button->setDown(down);
    const QImage image = pintado(*button);
    // The glyph's red inside starts one pixel in; its fuchsia frame is see-through.
    QCOMPARE(image.pixelColor(glifo + QPoint(1, 1)), QColor(Qt::red));
    // The far corner is what tells a moved glyph from one left in place. With (5, 4) expected, a
    // glyph still at (4, 3) would be red at (6, 5) too, but at (19, 18) it would have its
    // see-through frame.
    QCOMPARE(image.pixelColor(glifo + QPoint(14, 14)), QColor(Qt::red));
    // These two points lie on the left and right sides of the frame, so the face has to show
    // through them.
    QCOMPARE(image.pixelColor(glifo + QPoint(0, 1)), kCara);
    QCOMPARE(image.pixelColor(glifo + QPoint(15, 14)), kCara);
}

// The rows follow desde + (hasta - desde) * strip / 31, with strip 0 in the first colour and strip
// 31 in the last. Strip n starts on row 2 + n.
void TestBoton::gradientStrips_data() {
    QTest::addColumn<QColor>("desde");
    QTest::addColumn<QColor>("hasta");
    QTest::addColumn<int>("strip");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QColor>("color");
    // Rows 2 to 33: 31 rows between them, strips two rows high, one row apart.
    QTest::newRow("white to black, first")
        << QColor(Qt::white) << QColor(Qt::black) << 0 << 2 << 2 << QColor(255, 255, 255);
    // 255 - 255 / 31 is 246.77. The expected 246 shows that the finished component is truncated,
    // since truncating the step of 8.2 first would give 247.
    QTest::newRow("white to black, strip 1")
        << QColor(Qt::white) << QColor(Qt::black) << 1 << 3 << 2 << QColor(246, 246, 246);
    // A second row would be row 34, outside the band, so this strip is one row high.
    QTest::newRow("white to black, strip 31, cut at the bottom")
        << QColor(Qt::white) << QColor(Qt::black) << 31 << 33 << 1 << QColor(0, 0, 0);
    // Each component truncated on its own, rising or falling.
    QTest::newRow("colour, strip 16")
        << QColor(10, 200, 30) << QColor(250, 0, 130) << 16 << 18 << 2 << QColor(133, 96, 81);
    // The last strip has to reach the end colour exactly, without a rounding loss.
    QTest::newRow("colour, last") << QColor(10, 200, 30) << QColor(250, 0, 130) << 31 << 33 << 1
                                  << QColor(250, 0, 130);
}

void TestBoton::gradientStrips() {
    QFETCH(QColor, desde);
    QFETCH(QColor, hasta);
    QFETCH(int, strip);
    QFETCH(int, row);
    QFETCH(int, rows);
    QFETCH(QColor, color);
    const QList<TvdBotonFranja> strips = TvdBoton::franjasDegradado(2, 33, desde, hasta);
    // Both ends count, so 31 steps make 32 strips. This check also guards the indexing below: when
    // it fails, the test returns before strips is read.
    QCOMPARE(strips.size(), 32);
    QCOMPARE(strips[strip].fila, row);
    QCOMPARE(strips[strip].filas, rows);
    QCOMPARE(strips[strip].color, color);
}

void TestBoton::gradientPainted() {
    QImage image(6, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        // The band covers columns 1 to 4 and rows 2 to 33. The image is one column wider on each
        // side and has rows to spare above and below, so painting outside the band would overwrite
        // red.
        TvdBoton::pintarDegradado(painter, 1, 2, 4, 33, Qt::white, Qt::black);
    }
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(image.pixelColor(1, 2), QColor(255, 255, 255));
    // Strip 0 covers rows 2 and 3, and strip 1, painted later, starts on row 3. That row therefore
    // shows the colour of strip 1.
    QCOMPARE(image.pixelColor(4, 3), QColor(246, 246, 246));
    QCOMPARE(image.pixelColor(2, 33), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(2, 34), QColor(Qt::red));
    // Columns 0 and 5 are the neighbours of the band; both have to stay red.
    QCOMPARE(image.pixelColor(0, 10), QColor(Qt::red));
    QCOMPARE(image.pixelColor(5, 10), QColor(Qt::red));
}

void TestBoton::modernStyle() {
    QWidget parent;
    auto* button = new TvdBoton(&parent);
    button->setButtonStyle(TvdBotonStyle::bsModern);
    // Choosing the modern style also changes the alignment from left to centred.
    QCOMPARE(button->alignment(), Qt::AlignHCenter);
    button->setColor(kCara);
    button->setShadowColor(QColor(0, 0, 120));
    QImage image = pintado(*button);
    // Light (white) to the fill (200) from row 2 to row 23 / 4 = 5, then back to light down to
    // row 21. Strips overlap on short bands, so a row shows the last strip that starts on it:
    // row 2 strip 10 of the first band, rows 5, 6 and 20 strips 1, 3 and 30 of the second. Row
    // 21, the last of the band, is under the inner rectangle.
    QCOMPARE(image.pixelColor(50, 2), QColor(237, 237, 237));
    // The second band runs from row 5 to row 21. Strip 1 starts on row 5 + 16 / 31 = 5 with 200 +
    // 55 / 31 = 201, and strip 2 already starts on row 6.
    QCOMPARE(image.pixelColor(50, 5), QColor(201, 201, 201));
    // Strip 3 is the last to start here, at 5 + 3 * 16 / 31 = 6, with 200 + 3 * 55 / 31 = 205.
    QCOMPARE(image.pixelColor(50, 6), QColor(205, 205, 205));
    // Strip 30 starts on row 5 + 30 * 16 / 31 = 20 and has 200 + 30 * 55 / 31 = 253.
    QCOMPARE(image.pixelColor(50, 20), QColor(253, 253, 253));
    QCOMPARE(image.pixelColor(50, 21), kCara);
    // Columns 2 and 97 are the same distance from the two sides of a 100 pixel button, so equal
    // colours show that the band spans it evenly.
    QCOMPARE(image.pixelColor(2, 12), image.pixelColor(97, 12));
    // The inner rectangle in the fill colour, the outer rounded one in the shadow colour.
    QCOMPARE(image.pixelColor(50, 1), kCara);
    QCOMPARE(image.pixelColor(1, 12), kCara);
    // The outer rectangle is sampled at the middle of its sides, away from the rounded corners.
    QCOMPARE(image.pixelColor(50, 0), QColor(0, 0, 120));
    QCOMPARE(image.pixelColor(99, 12), QColor(0, 0, 120));
    // Down: the inner rectangle in the shadow colour; the first band ends a row lower (row 6)
    // and the second starts there: its strip 2 shows on row 6.
    button->setDown(true);
    image = pintado(*button);
    QCOMPARE(image.pixelColor(50, 1), QColor(0, 0, 120));
    // The second band now has 15 steps of rows: strip 2 starts on 6 + 2 * 15 / 31 = 6 with 200 + 2
    // * 55 / 31 = 203, and strip 3 would start on row 7.
    QCOMPARE(image.pixelColor(50, 6), QColor(203, 203, 203));
}

void TestBoton::numGlyphsAndDisabledHalf() {
    QWidget parent;
    auto* button = new TvdBoton(&parent);
    button->setColor(kCara);
    // Twice as wide as high, so it counts as two glyphs of 20 x 20: the left one for the enabled
    // button, the right one for the disabled button.
    QImage strip(40, 20, QImage::Format_RGB32);
    {
        QPainter painter(&strip);
        painter.drawImage(0, 0, imagenGlifo(QSize(20, 20), Qt::red, Qt::white));
        painter.drawImage(20, 0, imagenGlifo(QSize(20, 20), Qt::green, Qt::white));
    }
    button->setGlyph(strip);
    QCOMPARE(button->numGlyphs(), 2);
    // Glyph at x 4, y (23 - 20) / 2 = 1.
    QCOMPARE(pintado(*button).pixelColor(14, 11), QColor(Qt::red));
    button->setEnabled(false);
    // The same point turns green, so the second half is drawn where the first one was and not 20
    // pixels to the right.
    QCOMPARE(pintado(*button).pixelColor(14, 11), QColor(Qt::green));
    // The top-left pixel of the white frame, which has to be see-through in the disabled half as
    // well.
    QCOMPARE(pintado(*button).pixelColor(4, 1), kCara);

    // 30 / 20 leaves one whole glyph. The size is what is tested; the pixels are never set, and
    // the image is replaced before anything is painted.
    button->setGlyph(QImage(30, 20, QImage::Format_RGB32));
    QCOMPARE(button->numGlyphs(), 1);
    button->setGlyph(QImage());
    QCOMPARE(button->numGlyphs(), 0);
}

void TestBoton::glyphBottomLeftColourIsTransparent() {
    QWidget parent;
    auto* button = new TvdBoton(&parent);
    button->setColor(kCara);
    // A blue frame (the bottom-left pixel) and one fuchsia pixel, which stays: fuchsia is no
    // colour of its own here.
    QImage glyph = imagenGlifo(QSize(16, 16), Qt::red, Qt::blue);
    // Placed inside the red area, so it differs from the frame and has to survive as an ordinary
    // colour.
    glyph.setPixelColor(5, 5, QColor(255, 0, 255));
    button->setGlyph(glyph);
    const QImage image = pintado(*button);
    // A point on the left side of the blue frame: every pixel with the bottom-left colour becomes
    // see-through, not just that one pixel.
    QCOMPARE(image.pixelColor(4 + 0, 3 + 8), kCara);
    QCOMPARE(image.pixelColor(4 + 5, 3 + 5), QColor(255, 0, 255));
    QCOMPARE(image.pixelColor(4 + 8, 3 + 8), QColor(Qt::red));
}

void TestBoton::flatShowsEdgesOnlyUnderTheMouse() {
    QWidget parent;
    auto* button = new TvdBoton(&parent);
    button->setColor(kCara);
    // Yellow and blue differ from the face and from each other, so a single pixel tells the light
    // edge, the shadow edge and no edge apart.
    button->setLightColor(Qt::yellow);
    button->setShadowColor(Qt::blue);
    // Not flat: light top and left, shadow bottom and right.
    QImage image = pintado(*button);
    QCOMPARE(image.pixelColor(50, 0), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(0, 10), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(50, 22), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(99, 10), QColor(Qt::blue));

    button->setFlat(true);
    image = pintado(*button);
    QCOMPARE(image.pixelColor(50, 0), kCara);
    QCOMPARE(image.pixelColor(50, 22), kCara);

    int entered = 0, left = 0;
    button->onMouseEnter = [&](QWidget&) { ++entered; };
    button->onMouseExit = [&](QWidget&) { ++left; };
    // The parent is never shown and no pointer is over it, so the enter and leave events are built
    // here and delivered synchronously with sendEvent.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    QVERIFY(button->mouseOver());
    QCOMPARE(entered, 1);
    image = pintado(*button);
    QCOMPARE(image.pixelColor(50, 0), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(50, 22), QColor(Qt::blue));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(left, 1);
    // Leaving takes the edges away again, since the button is still flat.
    QCOMPARE(pintado(*button).pixelColor(50, 0), kCara);

    // Down swaps the edges, flat or not.
    button->setDown(true);
    image = pintado(*button);
    // The button is still flat and the mouse has left, so being down is enough by itself to bring
    // the edges back.
    QCOMPARE(image.pixelColor(50, 0), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(50, 22), QColor(Qt::yellow));
    // Disabled: no edges.
    button->setFlat(false);
    // Flat and Down are both reset before disabling, so that the missing edges can only be due to
    // the disabled state.
    button->setDown(false);
    button->setEnabled(false);
    QCOMPARE(pintado(*button).pixelColor(50, 0), kCara);
}

void TestBoton::colorWhenDown() {
    QWidget parent;
    auto* button = new TvdBoton(&parent);
    button->setColor(kCara);
    button->setDown(true);
    // With no pressed colour set, a pressed button keeps its normal face. The point is the middle
    // of a button without caption or glyph, where only the fill shows.
    QCOMPARE(pintado(*button).pixelColor(50, 12), kCara);
    button->setColorWhenDown(QColor(10, 20, 30));
    QCOMPARE(pintado(*button).pixelColor(50, 12), QColor(10, 20, 30));
    button->setDown(false);
    QCOMPARE(pintado(*button).pixelColor(50, 12), kCara);
    button->setTransparent(true);
    // A transparent button leaves the face unpainted, so the pixel still has the value pintado
    // started with.
    QCOMPARE(pintado(*button).pixelColor(50, 12), QColor(Qt::transparent));
}

void TestBoton::toggleGroup() {
    QWidget window;
    auto* a = new TvdBoton(&window);
    auto* b = new TvdBoton(&window);
    auto* c = new TvdBoton(&window);
    auto* otherGroup = new TvdBoton(&window);
    // Declared after window, so it is destroyed first and leaves its parent's list of children. In
    // the opposite order window would try to delete an object on the stack.
    QWidget elsewhere(&window);
    auto* otherParent = new TvdBoton(&elsewhere);
    // otherParent gets the same index as a, b and c but has another parent, while otherGroup
    // shares their parent with another index. Neither may react to the three.
    for (TvdBoton* button : {a, b, c, otherParent}) button->setGroupIndex(1);
    otherGroup->setGroupIndex(2);
    b->move(0, 30);
    c->move(0, 60);
    window.show();
    // Both outsiders go down before the clicks, so finding them down at the end proves that
    // nothing released them.
    otherGroup->setDown(true);
    otherParent->setDown(true);

    QTest::mouseClick(a, Qt::LeftButton);
    QVERIFY(a->isDown());
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(b->isDown());
    QVERIFY(!a->isDown());
    // Pressing the one that is down leaves it down.
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(b->isDown());
    // Setting Down from code releases the others too.
    c->setDown(true);
    QVERIFY(!b->isDown() && !a->isDown());
    QVERIFY(otherGroup->isDown());
    QVERIFY(otherParent->isDown());
}

void TestBoton::allowAllUpReleases() {
    QWidget window;
    auto* a = new TvdBoton(&window);
    auto* b = new TvdBoton(&window);
    b->move(0, 30);
    // The same steps as in toggleGroup, where a second click leaves the button down; with
    // AllowAllUp on the whole group that click may leave none down.
    for (TvdBoton* button : {a, b}) {
        button->setGroupIndex(1);
        button->setAllowAllUp(true);
    }
    window.show();
    QTest::mouseClick(a, Qt::LeftButton);
    QVERIFY(a->isDown());
    QTest::mouseClick(a, Qt::LeftButton);
    QVERIFY(!a->isDown() && !b->isDown());
}

void TestBoton::pushButtonIsDownOnlyWhilePressed() {
    QWidget window;
    auto* button = new TvdBoton(&window);
    window.show();
    // Records the state at each click, so its size is also the number of clicks.
    QList<bool> downAtClick;
    button->onClick = [&](QWidget&) { downAtClick << button->isDown(); };
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(!button->isDown());
    QCOMPARE(downAtClick, QList<bool>{true});  // the click comes before the release
    // Released outside: no click.
    QTest::mousePress(button, Qt::LeftButton);
    // x 150 is outside a button 100 pixels wide. The release still has to raise the button, but
    // without a click.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 5));
    QCOMPARE(downAtClick.size(), 1);
    QVERIFY(!button->isDown());
    // Other mouse buttons neither press nor click.
    QTest::mouseClick(button, Qt::RightButton);
    QCOMPARE(downAtClick.size(), 1);
}

void TestBoton::neverTakesTheFocus() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* button = new TvdBoton;
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    // Without an active window QApplication::focusWidget() would be null and the focus check below
    // could not work.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    int clicks = 0;
    button->onClick = [&](QWidget&) { ++clicks; };
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestBoton::macroReachesControlBeforeOnClick() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* target = new QLineEdit;
    auto* button = new TvdBoton;
    layout->addWidget(other);
    layout->addWidget(target);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    // The focus starts on a third widget, so text arriving in target shows that the button itself
    // moved the focus there before typing.
    other->setFocus();
    button->setControl(target);
    button->setTeclas("ab");
    QString seen;
    QWidget* focusAtClick = nullptr;
    // Text and focus are captured inside the handler. Looking after the click would not show
    // whether the keys came before onClick.
    button->onClick = [&](QWidget&) {
        seen = target->text();
        focusAtClick = QApplication::focusWidget();
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(seen, QString("ab"));
    QCOMPARE(focusAtClick, target);
    QVERIFY(other->text().isEmpty());
}

void TestBoton::macroWithoutControlOnlyClicks() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* button = new TvdBoton;
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    // Keys without a control: edit has the focus and would receive them if they were typed to
    // whichever widget has it.
    button->setTeclas("xyz");
    int clicks = 0;
    button->onClick = [&](QWidget&) { ++clicks; };
    button->click();
    QCOMPARE(clicks, 1);
    QVERIFY(edit->text().isEmpty());
}

void TestBoton::macroNotTypedWhenControlCannotTakeFocus() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* hidden = new QLineEdit;
    auto* button = new TvdBoton;
    layout->addWidget(edit);
    layout->addWidget(hidden);
    layout->addWidget(button);
    window.show();
    // A hidden widget cannot receive the focus, which stays on edit. The macro must then be
    // dropped as a whole, not typed into edit, while onClick still runs.
    hidden->hide();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    button->setParametros("Ir", true, hidden, "xyz");
    int clicks = 0;
    button->onClick = [&](QWidget&) { ++clicks; };
    button->click();
    QCOMPARE(clicks, 1);
    QVERIFY(edit->text().isEmpty() && hidden->text().isEmpty());
}

void TestBoton::parametersAndClear() {
    QWidget parent;
    QLineEdit target(&parent);
    auto* button = new TvdBoton(&parent);
    button->setParametros("Aceptar", true, &target, "{TAB}");
    QCOMPARE(button->caption(), QString("Aceptar"));
    // isHidden looks at the button's own state. isVisible would be false in any case, because the
    // parent is never shown.
    QVERIFY(button->isEnabled() && !button->isHidden());
    QCOMPARE(button->control(), &target);
    QCOMPARE(button->teclas(), QString("{TAB}"));
    button->setParametros("Otro", false, &target, "a");
    // The one flag governs both: false disables the button and hides it.
    QVERIFY(!button->isEnabled() && button->isHidden());
    // Enabled again first, so that the disabled state found after clear is the work of clear.
    button->setEnabled(true);
    button->clear();
    QVERIFY(button->caption().isEmpty() && !button->isEnabled() && button->teclas().isEmpty() &&
            !button->control());
    // A nil control clears the button.
    button->setParametros("Aceptar", true, &target, "x");
    button->setControl(nullptr);
    QVERIFY(button->caption().isEmpty() && !button->isEnabled() && button->teclas().isEmpty());
}

// Asking for the modern style at 8 bits or fewer has to give the normal style with its left
// alignment; at 24 bits it is granted and centres the text.
void TestBoton::screenDepth_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("alignment");
    QTest::newRow("256 colours") << 8 << int(TvdBotonStyle::bsNormal) << int(Qt::AlignLeft);
    QTest::newRow("16 colours") << 4 << int(TvdBotonStyle::bsNormal) << int(Qt::AlignLeft);
    QTest::newRow("true colour") << 24 << int(TvdBotonStyle::bsModern) << int(Qt::AlignHCenter);
}

void TestBoton::screenDepth() {
    QFETCH(int, depth);
    QFETCH(int, style);
    QFETCH(int, alignment);
    // Replaces the depth source for all buttons, so the test does not depend on the real screen.
    // It is set before the button exists.
    TvdBoton::setProfundidadPantalla([depth](const QWidget&) { return depth; });
    TvdBoton button;
    button.setButtonStyle(TvdBotonStyle::bsModern);
    QCOMPARE(int(button.buttonStyle()), style);
    QCOMPARE(int(button.alignment()), alignment);
    button.setButtonStyle(TvdBotonStyle::bsEncarta);
    // The Encarta style falls back in the same way, with 8 bits still on the low side of the
    // limit.
    QCOMPARE(button.buttonStyle(), depth <= 8 ? TvdBotonStyle::bsNormal : TvdBotonStyle::bsEncarta);
}

void TestBoton::autoSize() {
    QWidget parent;
    auto* button = new TvdBoton(&parent);
    button->setGeometry(200, 10, 100, 23);
    button->setAlignment(Qt::AlignRight);
    button->setCaption("Aceptar");
    QCOMPARE(button->size(), QSize(100, 23));  // not until AutoSize
    button->setAutoSize(true);
    const QFontMetrics metrics(button->font());
    // Measured with the button's own font and the same text, so the expected size holds for
    // whatever font is installed.
    const QSize measured = metrics.boundingRect(QRect(), Qt::TextShowMnemonic, "Aceptar").size();
    QCOMPARE(button->size(), measured);
    QCOMPARE(button->geometry().right(), 299);  // right-aligned: the right edge stays

    button->setAlignment(Qt::AlignLeft);
    button->setCaption("");
    // An empty caption is measured as one space, which keeps the button from shrinking to no
    // width.
    QCOMPARE(button->width(), metrics.boundingRect(QRect(), Qt::TextShowMnemonic, " ").width());
    // The earlier right-aligned resize moved the left edge to 200 + 100 - width. With left
    // alignment that edge now stays while the width changes.
    QCOMPARE(button->x(), 300 - measured.width());

    button->setEnabled(false);
    button->setCaption("Aceptar");
    // A disabled button asks for one pixel more in each direction than the text measures.
    QCOMPARE(button->size(), measured + QSize(1, 1));
}

void TestBoton::action() {
    QWidget window;
    auto* button = new TvdBoton(&window);
    window.show();
    QAction action("Guardar");
    action.setToolTip("Guarda la ficha");
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    action.setIcon(QIcon(icon));
    int triggered = 0;
    connect(&action, &QAction::triggered, [&] { ++triggered; });
    button->setAction(&action);
    QCOMPARE(button->action(), &action);
    QCOMPARE(button->caption(), QString("Guardar"));
    QCOMPARE(button->toolTip(), QString("Guarda la ficha"));
    QCOMPARE(button->glyph().size(), QSize(16, 16));
    // The icon supplies the glyph without going through the count that setGlyph makes from the
    // image's proportions.
    QCOMPARE(button->numGlyphs(), 0);  // left as it was

    action.setText("Grabar");
    QCOMPARE(button->caption(), QString("Grabar"));
    action.setEnabled(false);
    QVERIFY(!button->isEnabled());
    // Enabled again through the action, because a disabled button would ignore the clicks below.
    action.setEnabled(true);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(triggered, 1);
    int clicks = 0;
    button->onClick = [&](QWidget&) { ++clicks; };
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // Once onClick is set it takes the place of the action: the second click reaches the handler
    // and the trigger count stays at 1.
    QCOMPARE(triggered, 1);
}

void TestBoton::actionCheckedAndGroupIndex() {
    QWidget window;
    auto* button = new TvdBoton(&window);
    QAction action("Ver");
    action.setCheckable(true);
    // QAction has no group index of its own, so it travels as a dynamic property, and the button
    // has to notice later changes to it.
    action.setProperty("GroupIndex", 3);
    button->setAction(&action);
    QCOMPARE(button->groupIndex(), 3);  // taken while the button had none
    action.setProperty("GroupIndex", 4);
    QCOMPARE(button->groupIndex(), 4);  // linked: equal before the change

    // Checked follows only with AllowAllUp and when in step with Down.
    action.setChecked(true);
    QVERIFY(!button->isDown());
    // Brings the action back in step with the raised button before AllowAllUp is switched on,
    // since Checked is followed only from equal states.
    action.setChecked(false);
    button->setAllowAllUp(true);
    action.setChecked(true);
    QVERIFY(button->isDown());
    action.setChecked(false);
    QVERIFY(!button->isDown());

    auto* grouped = new TvdBoton(&window);
    // This button has an index before it gets the action. It keeps 7, and since 7 and 2 differ,
    // later changes of the property are ignored too.
    grouped->setGroupIndex(7);
    QAction other("Otro");
    other.setProperty("GroupIndex", 2);
    grouped->setAction(&other);
    QCOMPARE(grouped->groupIndex(), 7);
    other.setProperty("GroupIndex", 5);
    QCOMPARE(grouped->groupIndex(), 7);  // not linked
}

void TestBoton::cursors() {
    QCOMPARE(TvdBoton::cursorRegistrado(14000).shape(), Qt::PointingHandCursor);
    QCOMPARE(TvdBoton::cursorRegistrado(14001).shape(), Qt::DragMoveCursor);
    // A number that is not registered gives the plain arrow.
    QCOMPARE(TvdBoton::cursorRegistrado(1).shape(), Qt::ArrowCursor);
}

// Supplies a main with a QApplication, which widgets need. The moc output is included afterwards
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBoton)
#include "tst_boton.moc"
