#include "platform/report/render.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <QXmlStreamWriter>

#include <algorithm>

namespace report {

namespace {

QFont qtFont(const Font& f, double dotsPerMm) {
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(f.size * 25.4 / 72.0 * dotsPerMm + 0.5)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

Qt::Alignment qtAlign(Align a) {
    switch (a) {
        case Align::Left:
            return Qt::AlignLeft;
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

QRectF scaled(const QRectF& r, double k) {
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// Texts of a page in reading order.
std::vector<const Primitive*> textsInOrder(const Page& page) {
    std::vector<const Primitive*> texts;
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::Text) texts.push_back(&p);
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        if (a->rect.top() != b->rect.top()) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    return texts;
}

QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The characters of one line that fit `width`: the start of a left-aligned or centred text,
// the end of a right-aligned one.
QString fitted(const QString& line, const QFontMetricsF& metrics, double width, Align align) {
    if (metrics.horizontalAdvance(line) <= width) return line;
    const bool fromEnd = align == Align::Right;
    qsizetype low = 0, high = line.size();
    while (low < high) {
        const qsizetype n = (low + high + 1) / 2;
        const QString part = fromEnd ? line.right(n) : line.left(n);
        if (metrics.horizontalAdvance(part) <= width)
            low = n;
        else
            high = n - 1;
    }
    return fromEnd ? line.right(low) : line.left(low);
}

// A text as far as its box reaches: the lines that fit its height (the first one always) and
// of each the characters that fit its width. What lies beyond is not drawn at all, so a
// reader of the file finds no hidden text running into its neighbours.
void paintText(QPainter& painter, const Primitive& p, const QRectF& r, double k) {
    const QFont font = qtFont(p.font, k);
    QString text = p.text;
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    QTextOption option;
    option.setWrapMode(p.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                              : QTextOption::NoWrap);
    QTextLayout layout(text, font, painter.device());
    layout.setTextOption(option);
    struct Line {
        QString text;
        double y;
        double height;
    };
    std::vector<Line> lines;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        if (!lines.empty() && y + line.height() > r.height() + 0.01 * k) break;
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back() == u' '))
            part.chop(1);
        lines.push_back({part, y, line.height()});
        y += line.height();
    }
    layout.endLayout();
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setClipRect(r);
    for (const Line& l : lines)
        painter.drawText(QRectF(r.left(), r.top() + l.y, r.width(), l.height),
                         int(qtAlign(p.align)) | Qt::AlignTop | Qt::TextSingleLine,
                         fitted(l.text, metrics, r.width(), p.align));
    painter.restore();
}

}  // namespace

void paintPage(QPainter& painter, const Page& page, double k) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Primitive& p : page.items) {
        const QRectF r = scaled(p.rect, k);
        switch (p.kind) {
            case Primitive::Kind::Text:
                paintText(painter, p, r, k);
                break;
            case Primitive::Kind::Image: {
                QImage image;
                if (!image.loadFromData(p.image)) break;
                QRectF target = r;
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
                painter.setPen(QPen(Qt::black, std::max(1.0, p.lineWidth * k)));
                painter.drawLine(QLineF(p.line.p1() * k, p.line.p2() * k));
                break;
            case Primitive::Kind::Rect:
                painter.setPen(QPen(Qt::black, std::max(1.0, p.lineWidth * k)));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                break;
            case Primitive::Kind::Bars:
                barcode::paint(painter, r, p.bars);
                break;
        }
    }
    painter.restore();
}

QByteArray toPdf(const Document& document) {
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
    const Page& first = document.pages.empty() ? blank : document.pages.front();
    writer.setPageSize(sizeOf(first));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (size_t i = 0; i < document.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(sizeOf(document.pages[i]));
            writer.newPage();
        }
        paintPage(painter, document.pages[i], k);
    }
    painter.end();
    return out;
}

QImage toImage(const Page& page, double dpi) {
    const double k = dpi / 25.4;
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
        out += fields.join(u',').toUtf8() + "\r\n";
    }
    return out;
}

QString toText(const Document& document) {
    QStringList pages;
    for (const Page& page : document.pages) {
        QStringList lines;
        QString line;
        double top = -1;
        for (const Primitive* p : textsInOrder(page)) {
            if (top >= 0 && p->rect.top() - top > 1.0) {
                lines << line;
                line.clear();
            }
            if (!line.isEmpty()) line += u' ';
            line += p->text;
            top = p->rect.top();
        }
        if (!line.isEmpty()) lines << line;
        pages << lines.join(u'\n');
    }
    return pages.join(QStringLiteral("\n\f"));
}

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
    for (const Page& page : document.pages) {
        xml.writeStartElement(QStringLiteral("div"));
        xml.writeAttribute(QStringLiteral("style"),
                           QStringLiteral("position:relative;width:%1mm;height:%2mm;"
                                          "border:1px solid #ccc;margin:4mm")
                               .arg(page.width)
                               .arg(page.height));
        for (const Primitive* p : textsInOrder(page)) {
            xml.writeStartElement(QStringLiteral("div"));
            xml.writeAttribute(
                QStringLiteral("style"),
                QStringLiteral("position:absolute;left:%1mm;top:%2mm;width:%3mm;"
                               "font-family:%4;font-size:%5pt;text-align:%6%7%8")
                    .arg(p->rect.left())
                    .arg(p->rect.top())
                    .arg(p->rect.width())
                    .arg(p->font.family)
                    .arg(p->font.size)
                    .arg(p->align == Align::Left     ? QStringLiteral("left")
                         : p->align == Align::Center ? QStringLiteral("center")
                                                     : QStringLiteral("right"))
                    .arg(p->font.bold ? QStringLiteral(";font-weight:bold") : QString())
                    .arg(p->font.italic ? QStringLiteral(";font-style:italic") : QString()));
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
    auto n = [](double v) { return QString::number(v, 'g', 12); };
    for (const Page& page : document.pages) {
        xml.writeStartElement(QStringLiteral("page"));
        xml.writeAttribute(QStringLiteral("width"), n(page.width));
        xml.writeAttribute(QStringLiteral("height"), n(page.height));
        for (const Primitive& p : page.items) {
            static const char* const kinds[] = {"text", "image", "line", "rect", "bars"};
            xml.writeStartElement(QString::fromLatin1(kinds[int(p.kind)]));
            xml.writeAttribute(QStringLiteral("x"), n(p.rect.x()));
            xml.writeAttribute(QStringLiteral("y"), n(p.rect.y()));
            xml.writeAttribute(QStringLiteral("width"), n(p.rect.width()));
            xml.writeAttribute(QStringLiteral("height"), n(p.rect.height()));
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

QList<int> findText(const Document& document, const QString& text) {
    QList<int> found;
    if (text.isEmpty()) return found;
    for (size_t i = 0; i < document.pages.size(); ++i)
        for (const Primitive& p : document.pages[i].items)
            if (p.kind == Primitive::Kind::Text && p.text.contains(text, Qt::CaseInsensitive)) {
                found << int(i) + 1;
                break;
            }
    return found;
}

}  // namespace report
