#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

class QFont;
class QPainter;

// One-dimensional barcodes, encoded by zint, as bars of a width in modules: drawn as vectors
// on any painter, or as a monochrome BMP picture for a picture field.
namespace barcode {

enum class Symbology { Code39, Interleaved2of5, Codabar, Code128 };

// The names templates use: "code39", "i2of5", "codabar", "code128".
QString symbologyName(Symbology symbology);
std::optional<Symbology> symbologyFromName(const QString& name);

struct Bar {
    int start = 0;  // first module
    int width = 0;  // modules
};

struct Bars {
    int modules = 0;  // width of the symbol, quiet zones excluded
    std::vector<Bar> bars;
};

// Data the symbology cannot carry; the text is for the user.
class BarcodeError : public std::runtime_error {
public:
    explicit BarcodeError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Code 39 without check character (its 43 characters only: lower case is refused, never read
// as capitals), interleaved 2 of 5 (an odd count gets a leading zero),
// Codabar with its start and stop letters in the data, Code 128 in the subsets it needs.
Bars encode(Symbology symbology, const QString& data);

// Draws the bars, black, over the full height of `area`, stretched to its width less a quiet
// zone of ten modules each side.
void paint(QPainter& painter, const QRectF& area, const Bars& bars);

// A 1-bit-deep picture of the bars, `moduleWidth` pixels a module, with a quiet zone of ten
// modules each side, as BMP file bytes.
QByteArray toBmp(const Bars& bars, int moduleWidth, int height);

// The same bars with every wide element (bar or space) `wide` modules across and every narrow
// one a module: a two-width symbology at another wide-to-narrow ratio than the encoder draws.
Bars withWideWidth(const Bars& bars, int wide);

// As toBmp, `barHeight` pixels of bars with `text` centred below them in `font`.
QByteArray toBmpWithText(const Bars& bars, int moduleWidth, int barHeight, const QString& text,
                         const QFont& font);

}  // namespace barcode
