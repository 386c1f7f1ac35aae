#pragma once

#include "platform/barcode/barcode.h"
#include "platform/report/model.h"

#include <QByteArray>
#include <QHash>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace data {
class DataSet;
}

namespace report {

class QueryRunner;

// What a laid-out page is made of; rectangles in millimetres from the sheet's top left.
struct Primitive {
    enum class Kind { Text, Image, Line, Rect, Bars };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    Font font;
    Align align = Align::Left;
    bool wrap = false;
    QByteArray image;  // BMP or PNG bytes
    PictureFit fit = PictureFit::Keep;
    QLineF line;
    double lineWidth = 0.2;
    barcode::Bars bars;
    int record = -1;  // the record it shows (0-based: a detail or sub-detail row), -1 otherwise
};

struct Page {
    double width = 210;
    double height = 297;
    std::vector<Primitive> items;
};

// The prepared pages, and the texts of each detail record in element order (the CSV export);
// each row of a sub-detail is a record of its own, after its detail row's.
struct Document {
    QString title;
    std::vector<Page> pages;
    std::vector<QStringList> records;
    // What printed incomplete, each message once, for the user: a barcode whose value its
    // symbology cannot carry is left empty (never drawn for another value) and named here.
    QStringList warnings;
};

// The datasets a template may name, besides its main dataset.
class Registry {
public:
    void add(const QString& name, data::DataSet* dataSet);
    void remove(const QString& name);
    void clear() { sets_.clear(); }
    // Ignoring case; nullptr when unknown.
    data::DataSet* find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, std::pair<QString, data::DataSet*>> sets_;
};

// Texts a report built in code sets, shown by field elements whose source is "#texto.NAME".
using Texts = QHash<QString, QString>;
inline constexpr char16_t kVariableText[] = u"#texto.";
// A sum over the printed detail rows, shown by field elements whose source is "#total.NAME"
// (formatted by the element's mask). Every layout starts it at 0.
inline constexpr char16_t kVariableTotal[] = u"#total.";
struct Total {
    QString name;
    // The current row's share (1 counts the rows).
    std::function<double()> value;
};

struct Binding {
    // Drives the detail band: one band or label per row, from its first row. Fields naming the
    // template's main dataset read this one, whatever it is called.
    data::DataSet* main = nullptr;
    const Registry* registry = nullptr;
    // The designer's preview: without rows, one detail (every label cell) with the field names
    // in brackets.
    bool placeholders = false;

    // Reports built in code. Whether the main dataset's current row prints; a row that does
    // not is passed over as if it were not there. Empty: every row prints.
    std::function<bool()> printsRow{};
    // The texts as the layout starts; a text no one set is empty.
    Texts texts{};
    // Called for each row that prints, before its band is placed: the texts it changes stay
    // for every band placed after it.
    std::function<void(Texts&)> beforeRow{};
    std::vector<Total> totals{};
    // Runs the template's queries (by name they are datasets too, the main one included); a
    // query with a parameter bound to the main dataset runs again for each of its rows, and a
    // sub-detail band prints every row of its query under each detail row. None:
    // a template with queries is refused, except in the designer's preview.
    QueryRunner* queries = nullptr;
};

// A field that names an unknown dataset or field.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Lays the template out in pages. No rows: one page without detail. The main dataset is left
// on its first row.
Document layout(const Report& report, const Binding& binding);

// The size of one label of a label template (millimetres): the label's own, else its share of
// the printable area between the page header and footer.
QSizeF labelCell(const Report& report);

}  // namespace report
