#pragma once

#include "platform/report/layout.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

class QFont;
class QPainter;

namespace report {

// The font a text is painted in at `dotsPerMm` device pixels to the millimetre: its family as
// the program maps it (platform/fonts), its size in pixels.
QFont qtFont(const Font& font, double dotsPerMm);

// Paints one page with `dotsPerMm` device pixels to the millimetre, from the painter's origin.
void paintPage(QPainter& painter, const Page& page, double dotsPerMm);

// Every page as one PDF, each page its own size.
QByteArray toPdf(const Document& document);
// One page as a picture, white behind.
QImage toImage(const Page& page, double dotsPerInch);

// The detail records, one line each, their texts separated by ',' (quoted when needed).
QByteArray toCsv(const Document& document);
// The texts of each page in reading order (top to bottom, left to right); pages separated by
// a form feed.
QString toText(const Document& document);
// One HTML page: each page's texts placed where they are printed.
QString toHtml(const Document& document);
// The prepared pages in our own page format (XML), pictures and bars included.
QByteArray toPages(const Document& document);

// The texts of a page as a table: a row for each line (texts whose tops lie within 1 mm of the
// one before, in reading order), a column for each left edge texts start at (edges within 1 mm
// are one). Several texts of a line in one column share its cell.
struct TextTable {
    struct Row {
        double top = 0;
        double height = 0;                                 // of its tallest text
        std::vector<const Primitive*> texts;               // reading order
        std::vector<std::vector<const Primitive*>> cells;  // one for each column
    };
    std::vector<double> columns;  // left edges, in mm, from the left
    std::vector<Row> rows;
};
TextTable textTable(const Page& page);

// RTF (Windows-1252, other characters as Unicode escapes): each page a section of its size,
// its texts a table of the page (textTable) in their fonts and alignment, where they stand from
// the top; pictures and barcodes as PNG pictures. Lines and boxes are left out.
QByteArray toRtf(const Document& document);
// The two spreadsheets hold the texts in the cells of one sheet ("Hoja1"), a row for each line
// and a column for each left edge (textTable), pages one below the other with an empty row
// between, every cell a text.
// An XML spreadsheet (SpreadsheetML 2003), UTF-8.
QByteArray toSpreadsheetXml(const Document& document);
// A workbook (.xlsx) through platform/excel, written beside `path` and renamed over it when
// complete. A text longer than a cell holds is cut, ending in excel::kCutMark; returns how
// many were. Throws excel::Error naming the file.
int toXlsx(const Document& document, const QString& path);

// Pages whose text contains `text`, ignoring case (1-based), for a search.
QList<int> findText(const Document& document, const QString& text);

}  // namespace report
