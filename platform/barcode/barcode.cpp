/*
 * Turns text into bars measured in modules and draws those bars on a painter or into BMP bytes.
 * encode checks the data, has zint lay out the symbol as vector rectangles and rounds them back to
 * whole modules; the resulting Bars no longer depend on the encoder. withWideWidth can restretch
 * them before paint, toBmp or toBmpWithText adds the quiet zones and draws. The zint library is
 * looked up at run time, and its symbol is kept per thread and reset before each use.
 */
#include "platform/barcode/barcode.h"

#include "platform/dynlib/dynlib.h"

#include <zint.h>

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace barcode {

namespace {

// Bars.modules leaves this margin out, so each drawing function adds it twice to the width and
// once to each bar's start.
constexpr int kQuietZone = 10;  // modules each side

// The encoder's functions this file calls.
// clang-format off
#define ZINT_FUNCTIONS(X)                \
    X(ZBarcode_Create)                   \
    X(ZBarcode_Clear)                    \
    X(ZBarcode_Delete)                   \
    X(ZBarcode_Encode_and_Buffer_Vector)
// clang-format on
struct Zint {
    DYNLIB_TABLE(Zint, ZINT_FUNCTIONS)
};

// Null when the library's functions cannot be had; encode then throws with the text left in
// `error`.
const Zint* zint(QString* error = nullptr) {
    return dynlib::functions<Zint>(RUVALO_SONAME_ZINT, error);
}

// Only symbols the loaded encoder made are ever deleted.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const {
        if (s) zint()->ZBarcode_Delete(s);
    }
};

int zintSymbology(Symbology s) {
    switch (s) {
        case Symbology::Code39:
            return BARCODE_CODE39;
        case Symbology::Interleaved2of5:
            return BARCODE_C25INTER;
        case Symbology::Codabar:
            return BARCODE_CODABAR;
        case Symbology::Code128:
            return BARCODE_CODE128;
    }
    return BARCODE_CODE128;
}

// A symbol as the encoder creates it, for each encoding on this thread. One is kept and set
// back to that state instead of creating a new one each time: a symbol is some 30 KB, and one
// made and freed for every label of a long run left the heap in pieces, each new one costing
// more than the last.
zint_symbol* freshSymbol(const Zint& z) {
    // `defaults` is shared by the threads and only ever copied from, never encoded into, so its
    // output pointers stay as created. Each thread encodes into its own `symbol`, and the pointer
    // returned stays owned here: callers must not delete it, and the next call on the same thread
    // wipes its results.
    static const std::unique_ptr<zint_symbol, SymbolDeleter> defaults(z.ZBarcode_Create());
    thread_local std::unique_ptr<zint_symbol, SymbolDeleter> symbol(z.ZBarcode_Create());
    if (!defaults || !symbol) return nullptr;
    // the outputs of the last encoding freed, then every field as created
    z.ZBarcode_Clear(symbol.get());
    *symbol = *defaults;
    // These two are pointers to the colour arrays inside the symbol itself. The struct copy made
    // them point into `defaults`, so they are aimed at this symbol's own arrays again.
    symbol->fgcolor = symbol->fgcolour;
    symbol->bgcolor = symbol->bgcolour;
    return symbol.get();
}

// What Code 39 carries as it stands. The encoder would read lower case as capitals, a symbol
// that reads back as another value: such data is refused instead.
const QString kCaracteresCode39 = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");

}  // namespace

BarcodeError::BarcodeError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString symbologyName(Symbology symbology) {
    switch (symbology) {
        case Symbology::Code39:
            return QStringLiteral("code39");
        case Symbology::Interleaved2of5:
            return QStringLiteral("i2of5");
        case Symbology::Codabar:
            return QStringLiteral("codabar");
        case Symbology::Code128:
            return QStringLiteral("code128");
    }
    return {};
}

// Goes through symbologyName, so the two cannot disagree. The match is exact, capitals included,
// and a new symbology must also be added to this list to be found.
std::optional<Symbology> symbologyFromName(const QString& name) {
    for (Symbology s :
         {Symbology::Code39, Symbology::Interleaved2of5, Symbology::Codabar, Symbology::Code128})
        if (symbologyName(s) == name) return s;
    return std::nullopt;
}

Bars encode(Symbology symbology, const QString& data) {
    // Empty data is no error: it gives Bars with no modules, for which paint draws nothing.
    if (data.isEmpty()) return {};
    if (symbology == Symbology::Code39)
        for (const QChar c : data)
            if (!kCaracteresCode39.contains(c))
                throw BarcodeError(
                    QStringLiteral("El texto \"%1\" no se puede codificar en code39: solo admite "
                                   "mayúsculas, cifras, el espacio y - . $ / + %, y lleva \"%2\".")
                        .arg(data, QString(c)));
    QString missing;
    const Zint* z = zint(&missing);
    if (!z) throw BarcodeError(missing);
    zint_symbol* symbol = freshSymbol(*z);
    if (!symbol) throw BarcodeError(QStringLiteral("No hay memoria para el código de barras."));
    symbol->symbology = zintSymbology(symbology);
    symbol->show_hrt = 0;
    symbol->scale = 1.0f;
    const QByteArray bytes = data.toLatin1();
    const int result = z->ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    // Results below ZINT_ERROR are warnings and the symbol is still used. The width test also
    // protects the division below.
    if (result >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        throw BarcodeError(
            QStringLiteral("El texto \"%1\" no se puede codificar en %2: %3")
                .arg(data, symbologyName(symbology), QString::fromLatin1(symbol->errtxt)));
    Bars out;
    out.modules = symbol->width;
    // The vector has its own units, so its width over the module count gives the size of one
    // module. If a 68-module symbol is 136 units wide, the unit is 2 and a rectangle at x 22
    // starts at module 11.
    const double unit = double(symbol->vector->width) / symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        Bar bar;
        bar.start = int(std::lround(r->x / unit));
        bar.width = std::max(1, int(std::lround(r->width / unit)));
        out.bars.push_back(bar);
    }
    return out;
}

void paint(QPainter& painter, const QRectF& area, const Bars& bars) {
    if (bars.modules <= 0) return;
    // For 68 modules the area is shared among 88, the quiet zones included: 176 wide gives modules
    // of 2 and a first bar 20 from the left edge.
    const double module = area.width() / (bars.modules + 2 * kQuietZone);
    const double left = area.left() + kQuietZone * module;
    for (const Bar& b : bars.bars)
        painter.fillRect(
            QRectF(left + b.start * module, area.top(), b.width * module, area.height()),
            Qt::black);
}

QByteArray toBmp(const Bars& bars, int moduleWidth, int height) {
    const int quiet = kQuietZone;
    moduleWidth = std::max(1, moduleWidth);
    height = std::max(1, height);
    QImage image((bars.modules + 2 * quiet) * moduleWidth, height, QImage::Format_Mono);
    // Index 0 is white and 1 black, so the fill with 0 below makes the background and setPixel
    // with 1 the bars.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (const Bar& b : bars.bars)
        for (int x = (quiet + b.start) * moduleWidth; x < (quiet + b.start + b.width) * moduleWidth;
             ++x)
            for (int y = 0; y < height; ++y) image.setPixel(x, y, 1);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

// Walks bars and gaps, rebuilding positions from the left: one module stays one, anything wider
// becomes `wide`. With wide 3, bars (start 0, width 2), (3, 1), (6, 2) become (0, 3), (4, 1), (8,
// 3), and the total goes from 8 modules to 11.
Bars withWideWidth(const Bars& bars, int wide) {
    Bars out;
    int posicion = 0;
    int fin = 0;  // end of the previous bar in the encoder's modules
    for (const Bar& b : bars.bars) {
        const int hueco = b.start - fin;
        if (hueco > 0) posicion += hueco > 1 ? wide : 1;
        Bar n;
        n.start = posicion;
        n.width = b.width > 1 ? wide : 1;
        out.bars.push_back(n);
        posicion += n.width;
        fin = b.start + b.width;
    }
    out.modules = posicion;
    return out;
}

QByteArray toBmpWithText(const Bars& bars, int moduleWidth, int barHeight, const QString& text,
                         const QFont& font) {
    moduleWidth = std::max(1, moduleWidth);
    barHeight = std::max(1, barHeight);
    const QFontMetrics metrics(font);
    const int textHeight = text.isEmpty() ? 0 : metrics.height() + 2;
    const int width = (bars.modules + 2 * kQuietZone) * moduleWidth;
    QImage image(width, barHeight + textHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the conversion reads it.
        QPainter painter(&image);
        for (const Bar& b : bars.bars)
            painter.fillRect((kQuietZone + b.start) * moduleWidth, 0, b.width * moduleWidth,
                             barHeight, Qt::black);
        if (!text.isEmpty()) {
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(0, barHeight + 1, width, textHeight), Qt::AlignCenter, text);
        }
    }
    // Drawn in colour first, then cut to black or white by threshold: text with smoothed edges
    // gets no dither pattern, which would also be unwelcome near the bars.
    const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    mono.save(&buffer, "BMP");
    return out;
}

}  // namespace barcode
