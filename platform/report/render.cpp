/*
 * Turns a laid-out document, pages of items placed in millimetres, into PDF, a raster image, CSV,
 * plain text, RTF, two spreadsheet formats, HTML and an XML dump. The PDF and image outputs share
 * one painting loop, which multiplies every position by a factor k in dots per millimetre and
 * keeps font, pen, measures and pictures between items in a Pintura. Text, RTF and spreadsheet
 * outputs go through textTable, which rebuilds rows and columns from where the texts stand. CSV
 * alone is written from the document's records instead of its pages. The tables hold pointers into
 * the page's items, so the page must outlive them unchanged.
 */
#include "platform/report/render.h"

#include "platform/excel/xlsx.h"
#include "platform/fonts/fonts.h"
#include "platform/text/windows1252.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <QXmlStreamWriter>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace report {

QFont qtFont(const Font& f, double dotsPerMm) {
    QFont font(fonts::family(f.family));
    // A point is 25.4/72 mm, so 10 points at 600 dpi (23.62 dots per mm) come to 83.3 and round to
    // 83 pixels. The floor of 1 is there because Qt refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(f.size * 25.4 / 72.0 * dotsPerMm + 0.5)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

namespace {

Qt::Alignment qtAlign(Align a) {
    switch (a) {
        case Align::Left:
            return Qt::AlignLeft;
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
    }
    // Reached only by a value outside the enumerators, which then reads as left-aligned.
    return Qt::AlignLeft;
}

// From millimetres to device dots, left unrounded so that neighbouring boxes do not gather
// rounding errors.
QRectF scaled(const QRectF& r, double k) {
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// Texts of a page in reading order.
std::vector<const Primitive*> textsInOrder(const Page& page) {
    std::vector<const Primitive*> texts;
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::Text) texts.push_back(&p);
    // Tops are compared exactly, so a text at 10.0 comes before one at 10.2 whatever their lefts;
    // the 1 mm tolerance for a row is applied later, in textTable. The sort is stable, so texts at
    // the same spot keep the page's order.
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        if (a->rect.top() != b->rect.top()) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    return texts;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". The doubling has to come before the outer quotes are added, or those
// would be doubled too.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Texts joined by a space, as a line of the text export reads.
QString joined(const std::vector<const Primitive*>& texts) {
    QString line;
    for (const Primitive* p : texts) {
        // The separator depends on the line so far, not on the position, so empty texts at the
        // start add no leading space.
        if (!line.isEmpty()) line += u' ';
        line += p->text;
    }
    return line;
}

// What the spreadsheet exports write: the cells of each page's table, pages one below the other
// with an empty row between.
std::vector<QStringList> sheetRows(const Document& document) {
    std::vector<QStringList> rows;
    for (size_t i = 0; i < document.pages.size(); ++i) {
        // Written before each page but the first, so a page without texts still leaves its
        // separating row.
        if (i > 0) rows.emplace_back();
        // The loop binds to a member of the returned table, which keeps the whole temporary alive
        // until the loop ends.
        for (const TextTable::Row& row : textTable(document.pages[i]).rows) {
            QStringList cells;
            for (const auto& cell : row.cells) cells << joined(cell);
            rows.push_back(cells);
        }
    }
    return rows;
}

// A length in twentieths of a point.
QByteArray twips(double mm) {
    // 1440 twips make an inch of 25.4 mm: 210 mm is 11905.5 and is written as 11906.
    return QByteArray::number(qlonglong(std::llround(mm * 1440.0 / 25.4)));
}

// Text for an RTF group: Windows-1252 bytes as hexadecimal escapes, other characters as Unicode
// escapes (each UTF-16 unit, with '?' for readers without them), control characters left out.
QByteArray rtfText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These three are RTF syntax and would open or close groups or start a control word if
        // written bare.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            // Newline and tab are below 0x20 as well, so their branches must come first. This test
            // must in turn come before the plain ASCII one, which would let the control codes
            // through. A carriage return is dropped here, so "\r\n" gives a single \line.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else if (const auto b = text::toWindows1252(QString(c))) {
            out += "\\'" + b->toHex();
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// A picture or barcode as PNG bytes, with its size in pixels; empty when it has no picture.
QByteArray pngOf(const Primitive& p, QSize* pixels) {
    QImage image;
    if (p.kind == Primitive::Kind::Image) {
        // `pixels` is left untouched on failure, so a caller must test the returned bytes before
        // using it.
        if (!image.loadFromData(p.image)) return {};
    } else {
        // Barcodes are drawn at 300 dpi: a box 50 mm wide gives 590.6 and rounds to 591 pixels.
        // Each side is at least 1, since an image with an empty side cannot be painted on.
        const double k = 300 / 25.4;
        image = QImage(std::max(1, int(p.rect.width() * k + 0.5)),
                       std::max(1, int(p.rect.height() * k + 0.5)), QImage::Format_RGB32);
        // A new QImage holds uninitialised memory, so the background has to be filled before the
        // bars are drawn.
        image.fill(Qt::white);
        // The painter lives only in this block, so it has finished with the image before the image
        // is saved below.
        QPainter painter(&image);
        barcode::paint(painter, QRectF(QPointF(0, 0), QSizeF(image.size())), p.bars);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    *pixels = image.size();
    return png;
}

// The characters of one line that fit `width`: the start of a left-aligned or centred text,
// the end of a right-aligned one.
QString fitted(const QString& line, const QFontMetricsF& metrics, double width, Align align) {
    // A line that fits is returned whole; otherwise a binary search finds the largest count of
    // characters whose width fits. It relies on a longer part not being narrower. When not even
    // one character fits, the result is empty.
    if (metrics.horizontalAdvance(line) <= width) return line;
    const bool fromEnd = align == Align::Right;
    qsizetype low = 0, high = line.size();
    while (low < high) {
        // Rounded up so that each step makes progress: with low 4 and high 5 it tries 5, while
        // rounding down would try 4 again and never end.
        const qsizetype n = (low + high + 1) / 2;
        const QString part = fromEnd ? line.right(n) : line.left(n);
        if (metrics.horizontalAdvance(part) <= width)
            low = n;
        else
            high = n - 1;
    }
    return fromEnd ? line.right(low) : line.left(low);
}

// One line of a text cut at its box: the characters drawn and where, from the box's top.
struct CutLine {
    QString text;
    double y;
    double height;
};

// A text as far as its box reaches: the lines that fit its height (the first one always) and
// of each the characters that fit its width. What lies beyond is not drawn at all, so a
// reader of the file finds no hidden text running into its neighbours.
std::vector<CutLine> cutText(QPaintDevice* device, const Primitive& p, const QRectF& r, double k) {
    // Lays the text out line by line at the box's width, stops at the first line that passes the
    // bottom, then trims what is still too wide. The positions kept are relative to the box, so
    // the result serves any box of the same size.
    const QFont font = qtFont(p.font, k);
    QString text = p.text;
    // QTextLayout breaks lines at the line separator, not at '\n'. The pair goes first, otherwise
    // each "\r\n" would turn into two separators and leave an empty line between.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    QTextOption option;
    option.setWrapMode(p.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // The device is passed so that the layout measures at its resolution, as the painting does.
    QTextLayout layout(text, font, device);
    layout.setTextOption(option);
    std::vector<CutLine> lines;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line gets its characters and its height from this call, so it must come before
        // either is read.
        line.setLineWidth(r.width());
        // A hundredth of a millimetre of tolerance, in dots, keeps a line that passes the bottom
        // only by rounding. The first line skips the test, so a box lower than its font still
        // shows something.
        if (!lines.empty() && y + line.height() > r.height() + 0.01 * k) break;
        QString part = text.mid(line.textStart(), line.textLength());
        // The separator belongs to the line that it ends. It and the trailing spaces are removed
        // so that they do not count in the width or shift a centred or right-aligned line.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back() == u' '))
            part.chop(1);
        lines.push_back({part, y, line.height()});
        y += line.height();
    }
    layout.endLayout();
    const QFontMetricsF metrics(font, device);
    // Needed above all for texts that do not wrap, whose lines can be wider than the box.
    for (CutLine& l : lines) l.text = fitted(l.text, metrics, r.width(), p.align);
    return lines;
}

// Font, pen and clip are set between save and restore, so the painter returns to the state that
// Pintura remembers. Without that, the next text would be drawn with a font or pen that Pintura
// does not know about.
void paintCut(QPainter& painter, const Primitive& p, const QRectF& r, double k,
              const std::vector<CutLine>& lines) {
    painter.save();
    painter.setFont(qtFont(p.font, k));
    painter.setPen(Qt::black);
    // The lines are already cut by their advance widths; the clip also stops glyph parts that
    // reach beyond their advance, such as an italic's slant.
    painter.setClipRect(r);
    for (const CutLine& l : lines)
        painter.drawText(QRectF(r.left(), r.top() + l.y, r.width(), l.height),
                         int(qtAlign(p.align)) | Qt::AlignTop | Qt::TextSingleLine, l.text);
    painter.restore();
}

}  // namespace

namespace {

// Whether a text drawn in `r` stays inside it: only one that does not needs the clip.
bool cabe(const QFontMetricsF& metricas, const QRectF& r, const QString& texto, int flags) {
    if (!(flags & Qt::TextWordWrap)) {
        // lines as they are: the widest and the lines' height
        const QStringList lineas = texto.split(u'\n');
        // The first line takes the full height and each further one a line spacing: with height 12
        // and spacing 14, three lines need 40. An empty text still counts as one line.
        if (metricas.height() + (lineas.size() - 1) * metricas.lineSpacing() > r.height())
            return false;
        for (const QString& linea : lineas)
            if (metricas.horizontalAdvance(linea) > r.width()) return false;
        return true;
    }
    // With wrapping, the rectangle grows out of `r` when there are too many lines or a word is
    // wider than the box.
    const QRectF caja = metricas.boundingRect(r, flags, texto);
    return r.contains(caja);
}

// What painting the pages of one output keeps from item to item: the font and pen last set
// (setting them again costs the engine a state change), the metrics of that font and each
// picture decoded once, so a logo on every page is decoded and embedded once.
struct Pintura {
    // Empty before the first text and again after each page, which forces the next text to set its
    // font.
    std::optional<Font> font;
    // Filled by fuente(), which must run before cabe() because cabe() reads it without a check.
    std::optional<QFontMetricsF> metricas;
    // True only while the pen is known to be the plain black one; whoever sets another pen must
    // turn it off.
    bool lapizNegro = false;
    std::vector<std::pair<QByteArray, QImage>> imagenes;

    void fuente(QPainter& painter, const Font& f, double k) {
        if (font && *font == f) return;
        painter.setFont(qtFont(f, k));
        font = f;
        metricas.emplace(painter.font(), painter.device());
    }
    // Whether a text fits its box, for the texts met before: a label's headings and the values
    // many rows share are measured once, not on every page. Emptied when full, so a long run of
    // texts seen once does not make it grow without end.
    struct Medida {
        // The key holds the size of the box but not its position, so a label repeated down a page
        // is found again. It does not hold the device or the scale either, so one Pintura must
        // serve a single output at a single k.
        QString texto;
        Font font;
        double ancho = 0;
        double alto = 0;
        int flags = 0;
        friend bool operator==(const Medida&, const Medida&) = default;
        // QHash finds this by argument-dependent lookup, as a friend defined inside the key type.
        friend size_t qHash(const Medida& m, size_t seed = 0) {
            return qHashMulti(seed, m.texto, m.font.family, m.font.size, m.font.bold, m.font.italic,
                              m.ancho, m.alto, m.flags);
        }
    };
    // The limit applies to each of the two tables on its own, and a full one is emptied whole
    // before the next insertion.
    static constexpr qsizetype kMedidas = 4096;
    QHash<Medida, bool> medidas;
    // the lines of the texts that do not fit, cut at their box, kept as the measures are
    QHash<Medida, std::vector<CutLine>> cortes;

    void negro(QPainter& painter) {
        if (lapizNegro) return;
        painter.setPen(Qt::black);
        lapizNegro = true;
    }
    // The last few pictures only: a logo repeats on every page, a row's own picture (a
    // barcode) does not and must not make each lookup longer.
    static constexpr size_t kImagenes = 8;
    const QImage* imagen(const QByteArray& bytes) {
        // Copies of a byte array share their buffer, so the same picture usually matches by
        // address without reading its bytes. The copy kept in the list holds that buffer, so its
        // address cannot be reused for other data. Equal pictures in separate buffers are found by
        // size and content.
        for (const auto& [datos, imagen] : imagenes)
            if (datos.constData() == bytes.constData() ||
                (datos.size() == bytes.size() && datos == bytes))
                return &imagen;
        QImage imagen;
        // A picture that cannot be decoded is not remembered, so it is tried again each time it
        // appears.
        if (!imagen.loadFromData(bytes)) return nullptr;
        // The oldest entry is at the front and a hit does not move it. Erasing or adding can shift
        // the others, so a pointer returned earlier holds only until the next call.
        if (imagenes.size() >= kImagenes) imagenes.erase(imagenes.begin());
        imagenes.emplace_back(bytes, std::move(imagen));
        return &imagenes.back().second;
    }
    const std::vector<CutLine>& corte(QPaintDevice* device, const Primitive& p, const QRectF& r,
                                      double k, int flags) {
        // Same key as cabe() builds. The reference returned points into the table and holds only
        // until the next call, which may empty or grow it; pintar hands it straight to paintCut.
        Medida m{p.text, p.font, r.width(), r.height(), flags};
        const auto it = cortes.constFind(m);
        if (it != cortes.cend()) return *it;
        if (cortes.size() >= kMedidas) cortes.clear();
        return *cortes.insert(std::move(m), cutText(device, p, r, k));
    }
    // cabe() in the current font, which is the text's
    bool cabe(const Primitive& p, const QRectF& r, int flags) {
        Medida m{p.text, p.font, r.width(), r.height(), flags};
        const auto it = medidas.constFind(m);
        if (it != medidas.cend()) return *it;
        if (medidas.size() >= kMedidas) medidas.clear();
        // The qualified name is needed, since inside the struct the plain one would find this
        // method and not the free function that measures.
        const bool cabido = report::cabe(*metricas, r, p.text, flags);
        medidas.insert(std::move(m), cabido);
        return cabido;
    }
};

// Draws the items in the page's order, so later ones cover earlier ones. The caller keeps the
// Pintura: passing the same one for several pages carries measures, cut lines and pictures over,
// while font and pen start afresh on each.
void pintar(QPainter& painter, const Page& page, double k, Pintura& pintura) {
    painter.save();
    // Without smoothing, rules and bars have hard edges and not grey ones.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Primitive& p : page.items) {
        const QRectF r = scaled(p.rect, k);
        switch (p.kind) {
            case Primitive::Kind::Text: {
                // Comes before the fit test, which measures with the metrics set here.
                pintura.fuente(painter, p.font, k);
                pintura.negro(painter);
                // Used both to measure the text and as part of the cache key, so a wrapped and an
                // unwrapped text with the same words and box are kept apart.
                const int flags =
                    int(qtAlign(p.align) | Qt::AlignTop) | (p.wrap ? int(Qt::TextWordWrap) : 0);
                if (pintura.cabe(p, r, flags)) {
                    QTextOption option(qtAlign(p.align) | Qt::AlignTop);
                    option.setWrapMode(p.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
                    painter.drawText(r, p.text, option);
                } else {
                    // cut at the box: no hidden text runs on into its neighbours
                    paintCut(painter, p, r, k, pintura.corte(painter.device(), p, r, k, flags));
                }
                break;
            }
            case Primitive::Kind::Image: {
                const QImage* imagen = pintura.imagen(p.image);
                // A picture that cannot be decoded leaves its box empty and the rest of the page
                // goes on.
                if (!imagen) break;
                const QImage& image = *imagen;
                QRectF target = r;
                // Keep grows or shrinks the picture to the largest size that fits with its
                // proportions: 100x50 in a box of 300x300 dots becomes 300x150. The remaining mode
                // counts each pixel as a dot and limits each side to the box, so the same picture
                // stays 100x50. Both are centred.
                if (p.fit != PictureFit::Stretch) {
                    QSizeF size = image.size();
                    if (p.fit == PictureFit::Keep)
                        size.scale(r.size(), Qt::KeepAspectRatio);
                    else
                        size = size.boundedTo(r.size());
                    target =
                        QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
                }
                painter.drawImage(target, image);
                break;
            }
            case Primitive::Kind::Line:
                // The width is in millimetres and is at least one dot, so a thin rule does not
                // vanish at low resolutions: 0.1 mm is 2.4 dots at 600 dpi but less than one at
                // 96.
                painter.setPen(QPen(Qt::black, std::max(1.0, p.lineWidth * k)));
                // This pen may be thicker than the text's, so the next text has to set its own
                // again.
                pintura.lapizNegro = false;
                painter.drawLine(QLineF(p.line.p1() * k, p.line.p2() * k));
                break;
            case Primitive::Kind::Rect:
                painter.setPen(QPen(Qt::black, std::max(1.0, p.lineWidth * k)));
                pintura.lapizNegro = false;
                // Only the outline is drawn, so what was painted before inside the box stays
                // visible.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                break;
            case Primitive::Kind::Bars:
                barcode::paint(painter, r, p.bars);
                break;
        }
    }
    painter.restore();
    // the restore brings back the font and pen of before the page
    pintura.font.reset();
    pintura.lapizNegro = false;
}

}  // namespace

// Each call starts with empty caches, so nothing is shared between pages painted this way; toPdf
// calls pintar directly in order to share them.
void paintPage(QPainter& painter, const Page& page, double k) {
    Pintura pintura;
    pintar(painter, page, k, pintura);
}

namespace {

// The PDF writer takes two scratch buffers of 10 and 16 MB for every page it closes. With the
// allocator's sliding thresholds those land at the top of the heap and are given back to the
// system on every page, so each page pays the system calls and page faults again, and how many
// depends on what else the heap holds (a large document made them cost more per page). Fixed
// thresholds above the scratch (32 MB is as high as the allocator's own sliding one goes) keep
// it in the heap, reused from page to page.
void conservarMemoriaPaginas() {
#if defined(__GLIBC__)
    // The static's initialiser runs once, even when several threads arrive together. The setting
    // changes the allocator for the whole process, not just for this export.
    static const bool hecho = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)hecho;
#endif
}

}  // namespace

QByteArray toPdf(const Document& document) {
    // Before the writer exists, so that the first page's scratch buffers already follow the
    // thresholds.
    conservarMemoriaPaginas();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Ruvalo"));
    writer.setResolution(600);
    const double k = 600 / 25.4;
    auto sizeOf = [](const Page& p) {
        return QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    };
    const Page blank;
    // A document without pages takes the size of a default Page and gives a PDF with one empty
    // page.
    const Page& first = document.pages.empty() ? blank : document.pages.front();
    // Size and margins must be set before the painter starts, because starting it opens the first
    // page. With zero margins, the page's coordinates count from the edge of the paper.
    writer.setPageSize(sizeOf(first));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    Pintura pintura;
    for (size_t i = 0; i < document.pages.size(); ++i) {
        if (i > 0) {
            // The size applies to the page opened next, so it must be set before newPage().
            writer.setPageSize(sizeOf(document.pages[i]));
            writer.newPage();
        }
        pintar(painter, document.pages[i], k, pintura);
    }
    // Ending the painter finishes the PDF and writes its closing part into `out`, so it must
    // happen before `out` is returned.
    painter.end();
    return out;
}

QImage toImage(const Page& page, double dpi) {
    const double k = dpi / 25.4;
    // At 96 dpi a width of 210 mm is 793.7 and rounds to 794 pixels.
    QImage image(std::max(1, int(page.width * k + 0.5)), std::max(1, int(page.height * k + 0.5)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, k);
    return image;
}

QByteArray toCsv(const Document& document) {
    QByteArray out;
    for (const QStringList& record : document.records) {
        QStringList fields;
        for (const QString& t : record) fields << csvField(t);
        // Each record ends in CRLF, the last one included; line breaks inside a field stay as they
        // are, within its quotes.
        out += fields.join(u',').toUtf8() + "\r\n";
    }
    return out;
}

// Columns come from the distinct lefts of all the page's texts and rows from their tops. They are
// worked out first because each row needs a cell for every column, filled or not.
TextTable textTable(const Page& page) {
    TextTable table;
    const std::vector<const Primitive*> texts = textsInOrder(page);
    std::vector<double> lefts;
    for (const Primitive* p : texts) lefts.push_back(p->rect.left());
    std::sort(lefts.begin(), lefts.end());
    // A left starts a new column when it is more than 1 mm from the start of the last one, not
    // from its nearest neighbour: 10, 10.6 and 11.2 give columns at 10 and 11.2.
    for (double left : lefts)
        if (table.columns.empty() || left - table.columns.back() > 1.0)
            table.columns.push_back(left);
    double top = 0;
    for (const Primitive* p : texts) {
        // Here the distance is to the text before, so a row can drift: tops 20, 20.8 and 21.6 make
        // one row, whose own top stays at 20.
        if (table.rows.empty() || p->rect.top() - top > 1.0) {
            TextTable::Row row;
            row.top = p->rect.top();
            row.cells.resize(table.columns.size());
            table.rows.push_back(std::move(row));
        }
        TextTable::Row& row = table.rows.back();
        row.texts.push_back(p);
        row.height = std::max(row.height, p->rect.height());
        // The last column that starts at or before the text, so 10.6 falls in the column at 10.
        // Stepping back one is possible for any text, since the first column is the smallest left
        // of all.
        const auto column =
            std::upper_bound(table.columns.begin(), table.columns.end(), p->rect.left()) - 1;
        row.cells[size_t(column - table.columns.begin())].push_back(p);
        top = p->rect.top();
    }
    return table;
}

QString toText(const Document& document) {
    QStringList pages;
    for (const Page& page : document.pages) {
        QStringList lines;
        for (const TextTable::Row& row : textTable(page).rows) lines << joined(row.texts);
        // Removes at most one empty line at the end; a row is empty here only when its texts are.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        pages << lines.join(u'\n');
    }
    // The form feed goes between pages, not after the last one.
    return pages.join(QStringLiteral("\n\f"));
}

// The body is built first because the font table, which must stand before it in the file, is known
// only once the texts have been written. Lines and rectangles are not exported.
QByteArray toRtf(const Document& document) {
    QStringList fonts;
    auto font = [&](const Font& f) {
        // A family's place in the list is its number in the \f control word and in the font table,
        // so the list may only grow at its end.
        qsizetype i = fonts.indexOf(f.family);
        if (i < 0) {
            i = fonts.size();
            fonts << f.family;
        }
        // Sizes go in half points, so 10.5 points is written as \fs21.
        QByteArray run = "\\f" + QByteArray::number(i) + "\\fs" +
                         QByteArray::number(std::max(1, int(std::lround(f.size * 2))));
        if (f.bold) run += "\\b";
        if (f.italic) run += "\\i";
        return run;
    };
    QByteArray body;
    for (size_t i = 0; i < document.pages.size(); ++i) {
        const Page& page = document.pages[i];
        // Ends the section of the page before. Each page is its own section, which lets it have
        // its own paper size.
        if (i > 0) body += "\\sect";
        body += "\\sectd\\sbkpage\\pgwsxn" + twips(page.width) + "\\pghsxn" + twips(page.height) +
                "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n";
        const TextTable table = textTable(page);
        std::vector<const Primitive*> pictures;
        for (const Primitive& p : page.items)
            if (p.kind == Primitive::Kind::Image || p.kind == Primitive::Kind::Bars)
                pictures.push_back(&p);
        // Stable, so pictures that start at the same height keep the page's order.
        std::stable_sort(pictures.begin(), pictures.end(), [](const auto* a, const auto* b) {
            return a->rect.top() < b->rect.top();
        });
        // what follows starts where it stands from the top: an empty paragraph of exactly the
        // space left
        double y = 0;
        // `y` is how far down the page the output has reached. From 20 to 30 mm this writes
        // \sl-567, where the minus sign asks for exactly that height and not a minimum. Gaps of up
        // to 0.05 mm are ignored, and an item that starts above `y` simply follows what is already
        // there.
        auto advance = [&](double top) {
            if (top - y > 0.05)
                body += "\\pard\\plain\\sl-" + twips(top - y) + "\\slmult0\\fs2\\par\n";
            y = std::max(y, top);
        };
        auto picture = [&](const Primitive& p) {
            QSize pixels;
            const QByteArray png = pngOf(p, &pixels);
            // Nothing has been written yet, so a picture that cannot be converted leaves no trace
            // and no gap.
            if (png.isEmpty()) return;
            QSizeF shown = p.rect.size();
            // The pixel size only gives the proportions here: 100x50 pixels in a box of 40x40 mm
            // are shown as 40x20 mm. Both fits other than Stretch are treated this way.
            if (p.kind == Primitive::Kind::Image && p.fit != PictureFit::Stretch)
                shown = QSizeF(pixels).scaled(p.rect.size(), Qt::KeepAspectRatio);
            // Centres the picture across its box by means of the paragraph's indent; vertically it
            // starts at the top of the box.
            const double left = p.rect.center().x() - shown.width() / 2;
            advance(p.rect.top());
            body += "\\pard\\plain\\li" + twips(std::max(0.0, left)) + "{\\pict\\pngblip\\picw" +
                    QByteArray::number(pixels.width()) + "\\pich" +
                    QByteArray::number(pixels.height()) + "\\picwgoal" + twips(shown.width()) +
                    "\\pichgoal" + twips(shown.height()) + "\n";
            const QByteArray hex = png.toHex();
            // Lines of 128 digits, 64 bytes each; readers skip line breaks within picture data.
            for (qsizetype at = 0; at < hex.size(); at += 128) body += hex.mid(at, 128) + '\n';
            body += "}\\par\n";
            y = p.rect.top() + shown.height();
        };
        size_t next = 0;
        for (const TextTable::Row& row : table.rows) {
            // Pictures that start strictly above the row go before it. One with the same top comes
            // after the row, and those left over follow the last row.
            while (next < pictures.size() && pictures[next]->rect.top() < row.top)
                picture(*pictures[next++]);
            advance(row.top);
            body += "\\trowd\\trgaph0\\trleft" + twips(table.columns.front()) + "\\trrh" +
                    twips(row.height);
            for (size_t c = 0; c < table.columns.size(); ++c) {
                // A cell is defined by its right edge, which is where the next column starts; the
                // last reaches the page's edge and is at least 5 mm wide. Columns at 10 and 80 on
                // a page of 210 end at 80 and 210.
                const double right = c + 1 < table.columns.size()
                                         ? table.columns[c + 1]
                                         : std::max(page.width, table.columns[c] + 5);
                body += "\\cellx" + twips(right);
            }
            body += '\n';
            // Empty cells are written too, because each \cellx above needs its \cell.
            for (const auto& cell : row.cells) {
                body += "\\pard\\intbl\\plain";
                // A cell has one alignment, taken from its first text.
                if (!cell.empty())
                    body += cell.front()->align == Align::Center  ? "\\qc"
                            : cell.front()->align == Align::Right ? "\\qr"
                                                                  : "\\ql";
                for (size_t t = 0; t < cell.size(); ++t) {
                    if (t > 0) body += ' ';
                    // The braces keep font, bold and italic within this text, and the space ends
                    // the last control word so that the text cannot run into it.
                    body += '{' + font(cell[t]->font) + ' ' + rtfText(cell[t]->text) + '}';
                }
                body += "\\cell\n";
            }
            body += "\\row\n";
            y = row.top + row.height;
        }
        while (next < pictures.size()) picture(*pictures[next++]);
    }
    // A document without texts still needs an entry for the \deff0 of the header to refer to.
    if (fonts.isEmpty()) fonts << Font().family;
    const Page blank;
    const Page& first = document.pages.empty() ? blank : document.pages.front();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + rtfText(fonts[i]) + ";}";
    // The first page's size also stands as the whole document's; the sections then set their own.
    out += "}\n{\\info{\\title " + rtfText(document.title) + "}}\n\\paperw" + twips(first.width) +
           "\\paperh" + twips(first.height) + "\\margl0\\margr0\\margt0\\margb0\n";
    return out + body + "}\n";
}

QByteArray toSpreadsheetXml(const Document& document) {
    const QString sheet = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Workbook"));
    xml.writeAttribute(QStringLiteral("xmlns"), sheet);
    xml.writeAttribute(QStringLiteral("xmlns:ss"), sheet);
    xml.writeStartElement(QStringLiteral("DocumentProperties"));
    xml.writeAttribute(QStringLiteral("xmlns"),
                       QStringLiteral("urn:schemas-microsoft-com:office:office"));
    xml.writeTextElement(QStringLiteral("Title"), document.title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Worksheet"));
    xml.writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Hoja1"));
    xml.writeStartElement(QStringLiteral("Table"));
    for (const QStringList& row : sheetRows(document)) {
        // Rows without any text are written as well, since leaving them out would move all those
        // below up.
        if (row.join(QString()).isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("Row"));
            continue;
        }
        xml.writeStartElement(QStringLiteral("Row"));
        bool skipped = false;  // a cell after empty ones names its column
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty()) {
                skipped = true;
                continue;
            }
            xml.writeStartElement(QStringLiteral("Cell"));
            // Columns count from 1 here: in a row "a", "", "c" the last cell has c = 2 and is
            // written with index 3. Cells that follow directly need no index.
            if (skipped) xml.writeAttribute(QStringLiteral("ss:Index"), QString::number(c + 1));
            skipped = false;
            xml.writeStartElement(QStringLiteral("Data"));
            xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
            xml.writeCharacters(row[c]);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Returns how many cells had their text shortened, so that the caller can tell the user.
int toXlsx(const Document& document, const QString& path) {
    excel::SheetWriter sheet(path, QStringLiteral("Hoja1"));
    const std::vector<QStringList> rows = sheetRows(document);
    int cut = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            // Cells are written by explicit row and column, so skipping the empty ones does not
            // shift the rest.
            if (rows[r][c].isEmpty()) continue;
            // Declared within the loop so that it starts as false for each cell.
            bool wasCut = false;
            sheet.writeText(int(r), int(c), excel::cellText(rows[r][c], &wasCut));
            if (wasCut) ++cut;
        }
    sheet.save();
    return cut;
}

// Only texts are written, each in its own box at its place in millimetres.
QString toHtml(const Document& document) {
    QString html;
    QXmlStreamWriter xml(&html);
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    xml.writeTextElement(QStringLiteral("title"), document.title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("body"));
    // numbers as arg() writes them; one arg() for all, so a font name never takes a later value
    const auto n = [](auto v) { return QStringLiteral("%1").arg(v); };
    for (const Page& page : document.pages) {
        // Relative positioning makes the page the origin for the absolute positions of its texts.
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("style"),
                           QStringLiteral("position:relative;width:%1mm;height:%2mm;"
                                          "border:1px solid #ccc;margin:4mm")
                               .arg(n(page.width), n(page.height)));
        for (const Primitive* p : textsInOrder(page)) {
            xml.writeStartElement(QStringLiteral("div"));
            xml.writeAttribute(
                QStringLiteral("style"),
                QStringLiteral("position:absolute;left:%1mm;top:%2mm;width:%3mm;"
                               "font-family:%4;font-size:%5pt;text-align:%6%7%8")
                    .arg(n(p->rect.left()), n(p->rect.top()), n(p->rect.width()), p->font.family,
                         n(p->font.size),
                         p->align == Align::Left     ? QStringLiteral("left")
                         : p->align == Align::Center ? QStringLiteral("center")
                                                     : QStringLiteral("right"),
                         p->font.bold ? QStringLiteral(";font-weight:bold") : QString(),
                         p->font.italic ? QStringLiteral(";font-style:italic") : QString()));
            xml.writeCharacters(p->text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    return html;
}

QByteArray toPages(const Document& document) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("pages"));
    xml.writeAttribute(QStringLiteral("format"), QStringLiteral("ruvalo-pages"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("title"), document.title);
    // The shortest digits that read back as the same double, so 210 stays "210" and no precision
    // is lost.
    auto n = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    for (const Page& page : document.pages) {
        xml.writeStartElement(QStringLiteral("page"));
        xml.writeAttribute(QStringLiteral("width"), n(page.width));
        xml.writeAttribute(QStringLiteral("height"), n(page.height));
        for (const Primitive& p : page.items) {
            // Indexed by the enumerator's value, so the names must stay in the same order as the
            // kinds, and a new kind needs its name here.
            static const char* const kinds[] = {"text", "image", "line", "rect", "bars"};
            xml.writeStartElement(QString::fromLatin1(kinds[int(p.kind)]));
            xml.writeAttribute(QStringLiteral("x"), n(p.rect.x()));
            xml.writeAttribute(QStringLiteral("y"), n(p.rect.y()));
            xml.writeAttribute(QStringLiteral("width"), n(p.rect.width()));
            xml.writeAttribute(QStringLiteral("height"), n(p.rect.height()));
            // Attributes must come before the characters in each case, because writing content
            // closes the start tag.
            switch (p.kind) {
                case Primitive::Kind::Text:
                    xml.writeAttribute(QStringLiteral("font"), p.font.family);
                    xml.writeAttribute(QStringLiteral("size"), n(p.font.size));
                    xml.writeCharacters(p.text);
                    break;
                case Primitive::Kind::Image:
                    xml.writeCharacters(QString::fromLatin1(p.image.toBase64()));
                    break;
                case Primitive::Kind::Line:
                case Primitive::Kind::Rect:
                    xml.writeAttribute(QStringLiteral("line-width"), n(p.lineWidth));
                    break;
                case Primitive::Kind::Bars: {
                    QStringList bars;
                    for (const barcode::Bar& b : p.bars.bars)
                        bars << QStringLiteral("%1+%2").arg(b.start).arg(b.width);
                    xml.writeAttribute(QStringLiteral("modules"), QString::number(p.bars.modules));
                    xml.writeCharacters(bars.join(u' '));
                    break;
                }
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Gives the page numbers, counted from 1 and ascending. The search ignores case and looks within
// one text at a time, so words split between two texts are not found.
QList<int> findText(const Document& document, const QString& text) {
    QList<int> found;
    // Every text contains the empty one, so without this an empty search would return every page
    // that has a text.
    if (text.isEmpty()) return found;
    for (size_t i = 0; i < document.pages.size(); ++i)
        for (const Primitive& p : document.pages[i].items)
            if (p.kind == Primitive::Kind::Text && p.text.contains(text, Qt::CaseInsensitive)) {
                found << int(i) + 1;
                // One match is enough, so a page is listed once.
                break;
            }
    return found;
}

}  // namespace report
