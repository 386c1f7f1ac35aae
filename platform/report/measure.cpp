#include "platform/report/measure.h"

#include "platform/report/render.h"

#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The PDF's resolution, on a device of no other effect.
constexpr double kDotsPerMm = 600 / 25.4;

QFontMetricsF metrics(const Font& f) {
    static const QImage canvas(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(qtFont(f, kDotsPerMm), &canvas);
}

// Up to the next hundredth of a millimetre, never below: a box of that size holds the text
// whatever the rounding of the comparisons.
double roundedUp(double mm) {
    return std::ceil(mm * 100 + 1e-6) / 100;
}

}  // namespace

double lineHeight(const Font& font) {
    // the renderer lays a wrapped text's lines out at their height in whole device pixels,
    // which for a face with no leading (the mono one) passes its line spacing
    const QFontMetricsF m = metrics(font);
    return roundedUp(std::max(m.lineSpacing(), std::ceil(m.height())) / kDotsPerMm);
}

double linesHeight(const Font& font, int lines) {
    return std::ceil(lines * lineHeight(font) * 10 - 1e-6) / 10;
}

double textWidth(const Font& font, const QString& text) {
    return roundedUp(metrics(font).horizontalAdvance(text) / kDotsPerMm);
}

double wrappedWidth(const Font& font, const QString& text, int lines) {
    const QFontMetricsF m = metrics(font);
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // greedy filling at a trial width; the narrowest one that gives `lines` lines is between
    // the widest word and the whole text
    const auto fits = [&](double width) {
        int used = 1;
        double line = 0;
        for (const QString& w : words) {
            const double ww = m.horizontalAdvance(w);
            const double next = line == 0 ? ww : line + m.horizontalAdvance(u' ') + ww;
            if (next <= width || line == 0) {
                line = next;
            } else {
                ++used;
                line = ww;
            }
        }
        return used <= lines;
    };
    double low = 0, high = m.horizontalAdvance(text);
    for (const QString& w : words) low = std::max(low, m.horizontalAdvance(w));
    if (fits(low)) return roundedUp(low / kDotsPerMm);
    for (int i = 0; i < 30 && high - low > 0.5; ++i) {
        const double mid = (low + high) / 2;
        (fits(mid) ? high : low) = mid;
    }
    return roundedUp(high / kDotsPerMm);
}

void fitColumns(std::vector<ColumnFit>& columns, double gap, double right) {
    double end = -gap;
    for (ColumnFit& c : columns) {
        c.width = std::max(c.width, c.needed);
        c.x = std::max(c.x, end + gap);
        end = c.x + c.width;
    }
    double over = end - right;
    if (over <= 0) return;
    double spare = 0;  // what the cut columns can give
    for (const ColumnFit& c : columns)
        if (c.cut) spare += c.width;
    if (spare <= 0) return;
    const double share = std::min(1.0, over / spare);
    double moved = 0;
    for (ColumnFit& c : columns) {
        c.x -= moved;
        if (!c.cut) continue;
        const double taken = c.width * share;
        c.width -= taken;
        moved += taken;
    }
}

}  // namespace report
