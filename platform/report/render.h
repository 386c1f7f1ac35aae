#pragma once

#include "platform/report/layout.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace report {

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

// Pages whose text contains `text`, ignoring case (1-based), for a search.
QList<int> findText(const Document& document, const QString& text);

}  // namespace report
