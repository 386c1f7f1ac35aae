#pragma once

#include "platform/barcode/barcode.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

// A report template as plain values: page setup, bands and their elements. Lengths are in
// millimetres, positions relative to the band (or to the label cell for a detail band of
// labels). Data comes from datasets the caller names and from the template's own queries, which
// the caller runs (QueryRunner); expressions are evaluated, never executed: no script.
namespace report {

enum class Orientation { Portrait, Landscape };

struct PageSetup {
    QString paper;  // "A4", "A5", "Letter" or empty (width x height as given)
    double width = 210;
    double height = 297;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;
    // Labels: the detail band fills cells across, then down, then a new page. A label size of
    // 0 shares the printable area among the cells.
    int across = 1;
    int down = 1;
    double labelWidth = 0;
    double labelHeight = 0;
    double gapX = 0;
    double gapY = 0;

    bool labels() const { return across * down > 1 || labelWidth > 0 || labelHeight > 0; }
    // The sheet as printed: width and height swapped in landscape.
    double sheetWidth() const { return orientation == Orientation::Portrait ? width : height; }
    double sheetHeight() const { return orientation == Orientation::Portrait ? height : width; }
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

enum class BandKind {
    Title,
    PageHeader,
    GroupHeader,
    Detail,
    SubDetailHeader,
    SubDetail,
    SubDetailFooter,
    GroupFooter,
    Summary,
    PageFooter
};
enum class ElementKind { Text, Field, Barcode, Picture, Line, Box };
enum class Align { Left, Center, Right };
enum class PictureFit { Stretch, Keep, Center };

struct Font {
    QString family = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// Variables a field element may name in place of "dataset.FIELD".
inline constexpr char16_t kVariablePage[] = u"#pagina";
inline constexpr char16_t kVariableDate[] = u"#fecha";
inline constexpr char16_t kVariableTime[] = u"#hora";

struct Element {
    ElementKind kind = ElementKind::Text;
    double x = 0;
    double y = 0;
    double width = 30;
    double height = 5;
    // Text: the literal. Barcode: the data when there is no source.
    QString text;
    // Field, barcode, picture: "dataset.FIELD" or a variable (#pagina, #fecha, #hora).
    QString source;
    Font font;
    Align align = Align::Left;
    bool wrap = false;
    // Numbers: text::formatNumber's mask; dates: a date mask ("dd/mm/yyyy").
    QString mask;
    barcode::Symbology symbology = barcode::Symbology::Code128;
    PictureFit fit = PictureFit::Keep;
    QByteArray picture;  // a picture taken from a file, stored in the template (BMP or PNG)
    double lineWidth = 0.2;
    bool frame = false;  // text, field and picture: a box around them
    // Field: an expression (report/expression.h) printed in place of the source when set.
    QString expression;
    // Field: the sum of its numeric source over the rows of its band's group (a group footer)
    // or of the whole report (summary and the other bands); null values add nothing.
    bool sum = false;
    friend bool operator==(const Element&, const Element&) = default;
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 20;
    // Group header and footer: "dataset.FIELD" whose change starts a group. Several groups
    // nest in the order of their headers, the first the outermost; a footer belongs to the
    // header of its field (one with no field to the innermost group).
    QString groupField;
    // Sub-detail: the template query whose rows it prints, one band each, under every detail
    // row; the sub-detail header and footer frame them and print only when there are rows.
    QString query;
    std::vector<Element> elements;
    friend bool operator==(const Band&, const Band&) = default;
};

// Where a query's ":NAME" parameter takes its value: a field of the caller's datasets
// ("dataset.FIELD", read on its current row) or a fixed text, number or date typed in the
// Spanish formats ("1.234,5", "31/01/2026").
enum class ParamKind { Field, Text, Number, Date };
struct QueryParam {
    QString name;  // upper case, as the query's text names it
    ParamKind kind = ParamKind::Text;
    QString value;
    friend bool operator==(const QueryParam&, const QueryParam&) = default;
};

// A named query of the template: a single SELECT run by the caller on its database, read only.
// Its name is a dataset name for the elements ("name.FIELD") and may be the main dataset.
struct Query {
    QString name;
    QString sql;
    std::vector<QueryParam> params;
    friend bool operator==(const Query&, const Query&) = default;
};

// A named expression, used by name in other expressions.
struct Calculated {
    QString name;
    QString expression;
    friend bool operator==(const Calculated&, const Calculated&) = default;
};

// The printer the template prints on (empty: the default one; one missing on this machine is
// the default one too). Always one copy, automatic bin and no duplex, written as such; paper
// and orientation are the page's.
struct PrinterSetup {
    QString printer;
    friend bool operator==(const PrinterSetup&, const PrinterSetup&) = default;
};

struct Report {
    QString name;
    QString dataset;  // the main dataset: it drives the detail band
    PageSetup page;
    std::vector<Band> bands;
    PrinterSetup printer;
    std::vector<Query> queries;
    std::vector<Calculated> calculated;

    const Query* query(const QString& name) const;                 // ignoring case
    const Calculated* calculatedField(const QString& name) const;  // ignoring case

    const Band* band(BandKind kind) const;
    Band* band(BandKind kind);
    friend bool operator==(const Report&, const Report&) = default;
};

QString bandKindName(BandKind kind);
QString elementKindName(ElementKind kind);
QString paramKindName(ParamKind kind);

// A template the reader cannot take; the text is for the user.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The text of a blob that is not a template of this program.
QString foreignFormatText();

// Our XML, UTF-8. The writer is canonical: write(read(b)) == b for what it wrote.
QByteArray write(const Report& report);
// Throws FormatError: foreign bytes, an unknown element or attribute (named), a bad value.
Report read(const QByteArray& bytes);
// Whether the bytes start as a template of ours (root element and format), without reading it.
bool isOurFormat(const QByteArray& bytes);

}  // namespace report
