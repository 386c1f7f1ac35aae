#pragma once

#include "platform/report/model.h"

#include <QString>

#include <vector>

// Sizes taken from the face that prints a text (platform/fonts maps the family), in
// millimetres as the PDF prints them: the boxes that must hold given lines or values are sized
// with these, so nothing is cut whichever mapped face prints them. They need the
// QGuiApplication.
namespace report {

// The height one line of `font` takes (its line spacing).
double lineHeight(const Font& font);
// The height `lines` lines take, rounded up to a tenth of a millimetre.
double linesHeight(const Font& font, int lines);
// The width `text` takes on one line.
double textWidth(const Font& font, const QString& text);
// The narrowest width in which `text` wraps at its spaces onto at most `lines` lines.
double wrappedWidth(const Font& font, const QString& text, int lines);

// A column of a report built in code, along one line of the page.
struct ColumnFit {
    double x = 0;       // where it starts as drawn
    double width = 0;   // its width as drawn; at least `needed` once fitted
    double needed = 0;  // what its longest value (or title) takes
    bool cut = false;   // a name, cut at its edge: it gives up width when the line is full
};

// Widens each column to what it needs, moving those after it along to keep at least `gap`
// between neighbours, then takes what passes `right` from the columns that may be cut, in
// proportion to their widths. Columns are in order from the left.
void fitColumns(std::vector<ColumnFit>& columns, double gap, double right);

}  // namespace report
