/*
 * Converts a report template between its in-memory form and an XML text, and finds bands, queries
 * and calculated fields inside a loaded one. Reading is strict: read() checks the root element,
 * then a forward-only reader descends from report to page, printer, query, calculated and band,
 * and from a band to its elements, throwing FormatError at an element, attribute or value it does
 * not know. Writing walks the same structure in a fixed order. Both directions share the name
 * functions and attribute lists at the top, so a new kind or attribute has to be added there and
 * in both the reading and the writing code.
 */
#include "platform/report/model.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <optional>

namespace report {

namespace {

// Value of the root's format attribute; isOurFormat() and Reader::run() both require exactly this
// text.
const QString kFormat = QStringLiteral("ruvalo-report");
// Compared for equality, not as a minimum: a template with a higher or a lower number is refused.
const int kVersion = 1;

// The values choice() searches when it reads a band's kind. A kind missing here would still be
// written by write(), but the resulting template could not be read back.
constexpr std::array<BandKind, 10> kBandKinds = {BandKind::Title,           BandKind::PageHeader,
                                                 BandKind::GroupHeader,     BandKind::Detail,
                                                 BandKind::SubDetailHeader, BandKind::SubDetail,
                                                 BandKind::SubDetailFooter, BandKind::GroupFooter,
                                                 BandKind::Summary,         BandKind::PageFooter};
// readBand() matches tag names against this list, so it has to hold each kind that write() can
// produce.
constexpr std::array<ElementKind, 6> kElementKinds = {ElementKind::Text,    ElementKind::Field,
                                                      ElementKind::Barcode, ElementKind::Picture,
                                                      ElementKind::Line,    ElementKind::Box};

// The shortest digits that read back as the same double, with a point whatever the user's locale:
// 0.2 is written as 0.2, not as 0.20000000000000001, and loading and saving again does not change
// it.
QString number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
// The two spellings that Reader::flag() accepts.
QString flagText(bool v) {
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// Used in both directions: write() stores the name and choice() compares against it. The empty
// return after the switch is reached only by a value outside the enum.
QString alignName(Align a) {
    switch (a) {
        case Align::Left:
            return QStringLiteral("left");
        case Align::Center:
            return QStringLiteral("center");
        case Align::Right:
            return QStringLiteral("right");
    }
    return {};
}

QString fitName(PictureFit f) {
    switch (f) {
        case PictureFit::Stretch:
            return QStringLiteral("stretch");
        case PictureFit::Keep:
            return QStringLiteral("keep");
        case PictureFit::Center:
            return QStringLiteral("center");
    }
    return {};
}

// Attributes each element kind writes, in the order written; the reader takes no others.
QStringList attributesOf(ElementKind kind) {
    // The position and size are common to all kinds; the switch adds the rest. Since check() uses
    // this list too, taking a name out makes existing templates that carry it unreadable.
    QStringList a = {"x", "y", "width", "height"};
    switch (kind) {
        case ElementKind::Text:
            a << "font"
              << "size"
              << "bold"
              << "italic"
              << "align"
              << "wrap"
              << "frame";
            break;
        case ElementKind::Field:
            a << "source"
              << "font"
              << "size"
              << "bold"
              << "italic"
              << "align"
              << "wrap"
              << "mask"
              << "frame"
              << "sum"
              << "expression";
            break;
        case ElementKind::Barcode:
            // A barcode's literal is an attribute, while a text element's literal is the content
            // between its tags, which is why the Text case above lists no such name.
            a << "source"
              << "text"
              << "symbology";
            break;
        case ElementKind::Picture:
            a << "source"
              << "fit"
              << "frame";
            break;
        case ElementKind::Line:
        case ElementKind::Box:
            a << "line-width";
            break;
    }
    return a;
}

constexpr std::array<ParamKind, 4> kParamKinds = {ParamKind::Field, ParamKind::Text,
                                                  ParamKind::Number, ParamKind::Date};

// write() pairs this list by position with its own list of values, so the order and the length of
// the two must match.
const QStringList kPageAttributes = {"paper",       "width",        "height", "orientation", "left",
                                     "top",         "right",        "bottom", "across",      "down",
                                     "label-width", "label-height", "gap-x",  "gap-y"};

// A single pass over one template. Each read function is entered with xml_ on its start element,
// takes the attributes first, because they are gone once the reader moves on, and returns after
// consuming the matching end element. The loops depend on that: if a child left its end tag
// unread, the parent would take it for its own and stop early.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : xml_(bytes) {}

    Report run() {
        // No element is open yet, so this first call yields the root.
        if (!nextElement() || xml_.name() != u"report" ||
            xml_.attributes().value(QLatin1String("format")) != kFormat)
            throw FormatError(foreignFormatText());
        check({"format", "version", "name", "dataset"}, "report");
        // A missing version reads as 0, which differs from kVersion and is refused as well.
        const int version = integer("version");
        if (version != kVersion)
            throw FormatError(
                QStringLiteral("La plantilla es de una versión (%1) que este programa no conoce.")
                    .arg(version));
        Report r;
        r.name = text("name");
        r.dataset = text("dataset");
        // Remember that page and printer were seen: a second one fails its condition below and
        // ends in unknownElement(). Queries, calculated fields and bands may repeat and keep their
        // order.
        bool page = false;
        bool printer = false;
        while (nextElement()) {
            if (xml_.name() == u"page" && !page) {
                r.page = readPage();
                page = true;
            } else if (xml_.name() == u"printer" && !printer) {
                r.printer = readPrinter();
                printer = true;
            } else if (xml_.name() == u"query") {
                r.queries.push_back(readQuery());
            } else if (xml_.name() == u"calculated") {
                check({"name", "expression"}, "calculated");
                r.calculated.push_back({text("name"), text("expression")});
                // These elements have no children. The call must return false, and in doing so it
                // consumes the end tag.
                if (nextElement()) unknownElement();
            } else if (xml_.name() == u"band") {
                r.bands.push_back(readBand());
            } else {
                unknownElement();
            }
        }
        return r;
    }

private:
    // The next start element among the current one's children; false at its end.
    bool nextElement() {
        // Comments and processing instructions fall to the default case and are skipped. So is the
        // whitespace that indentation puts between tags, but other text is an error here; elements
        // with content are read by readElement() without this function.
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
                case QXmlStreamReader::StartElement:
                    return true;
                case QXmlStreamReader::EndElement:
                    return false;
                case QXmlStreamReader::Characters:
                    if (!xml_.isWhitespace())
                        throw FormatError(QStringLiteral("Texto inesperado en la plantilla: %1")
                                              .arg(xml_.text().toString().left(40)));
                    break;
                // Malformed or truncated XML gets the same message as a file of another format.
                case QXmlStreamReader::Invalid:
                    throw FormatError(foreignFormatText());
                default:
                    break;
            }
        }
        if (xml_.hasError()) throw FormatError(foreignFormatText());
        return false;
    }

    // Never returns, so callers can use it as the last branch of a choice without a value to
    // return after it.
    [[noreturn]] void unknownElement() {
        throw FormatError(QStringLiteral("Elemento desconocido en la plantilla: <%1>")
                              .arg(xml_.name().toString()));
    }

    // Refuses an unlisted attribute instead of ignoring it, since it would be lost on the next
    // save. A mask on a text element, for instance, throws. The element name serves only the
    // message.
    void check(const QStringList& allowed, const QString& element) {
        for (const QXmlStreamAttribute& a : xml_.attributes())
            if (!allowed.contains(a.name().toString()))
                throw FormatError(
                    QStringLiteral("Atributo desconocido en la plantilla: %1 (en <%2>)")
                        .arg(a.name().toString(), element));
    }

    bool has(const char* name) const { return xml_.attributes().hasAttribute(QLatin1String(name)); }
    // The fallback stands for an absent attribute only; one that is present but empty gives an
    // empty string.
    QString text(const char* name, const QString& fallback = QString()) const {
        return has(name) ? xml_.attributes().value(QLatin1String(name)).toString() : fallback;
    }
    // Takes the offending value and the tag from the current element, so it has to be called
    // before the reader advances.
    [[noreturn]] void badValue(const char* name) const {
        throw FormatError(QStringLiteral("Valor no válido en la plantilla: %1=\"%2\" (en <%3>)")
                              .arg(QLatin1String(name), text(name), xml_.name().toString()));
    }
    // An attribute that is present but empty or not a number throws; it does not get the fallback.
    double decimal(const char* name, double fallback) const {
        if (!has(name)) return fallback;
        bool ok = false;
        const double v = xml_.attributes().value(QLatin1String(name)).toDouble(&ok);
        if (!ok) badValue(name);
        return v;
    }
    int integer(const char* name, int fallback = 0) const {
        if (!has(name)) return fallback;
        bool ok = false;
        const int v = xml_.attributes().value(QLatin1String(name)).toInt(&ok);
        if (!ok) badValue(name);
        return v;
    }
    // Absent means false. Other spellings, such as true or yes, are refused.
    bool flag(const char* name) const {
        const QString v = text(name, QStringLiteral("0"));
        if (v != u"0" && v != u"1") badValue(name);
        return v == u"1";
    }
    // Finds the value whose written name equals the attribute, using the same name function as
    // write(), so there is no second table to keep in step. The comparison is case-sensitive, and
    // a name not among the values throws.
    template <typename T, typename Names>
    T choice(const char* name, T fallback, const Names& values, QString (*nameOf)(T)) const {
        if (!has(name)) return fallback;
        for (T v : values)
            if (nameOf(v) == xml_.attributes().value(QLatin1String(name))) return v;
        badValue(name);
    }

    // An absent attribute leaves the default of PageSetup for the sizes and margins, an empty
    // paper name, portrait orientation, a grid of one by one, and 0 for label sizes and gaps.
    PageSetup readPage() {
        check(kPageAttributes, "page");
        PageSetup p;
        p.paper = text("paper");
        p.width = decimal("width", p.width);
        p.height = decimal("height", p.height);
        const QString o = text("orientation", QStringLiteral("portrait"));
        if (o != u"portrait" && o != u"landscape") badValue("orientation");
        p.orientation = o == u"landscape" ? Orientation::Landscape : Orientation::Portrait;
        p.marginLeft = decimal("left", p.marginLeft);
        p.marginTop = decimal("top", p.marginTop);
        p.marginRight = decimal("right", p.marginRight);
        p.marginBottom = decimal("bottom", p.marginBottom);
        p.across = integer("across", 1);
        p.down = integer("down", 1);
        // Both bounds are allowed: 1 and 50 pass, 0 and 51 throw.
        if (p.across < 1 || p.across > 50) badValue("across");
        if (p.down < 1 || p.down > 50) badValue("down");
        p.labelWidth = decimal("label-width", 0);
        p.labelHeight = decimal("label-height", 0);
        p.gapX = decimal("gap-x", 0);
        p.gapY = decimal("gap-y", 0);
        // Tested after the fallback, so a sheet that is loaded has a width and a height above 0.
        if (p.width <= 0) badValue("width");
        if (p.height <= 0) badValue("height");
        if (nextElement()) unknownElement();
        return p;
    }

    // Only the printer's name is kept. The other attributes are accepted solely with the fixed
    // values write() gives them, or absent; copies="2" throws, because the setting would otherwise
    // be dropped silently.
    PrinterSetup readPrinter() {
        check({"name", "copies", "bin", "duplex"}, "printer");
        PrinterSetup p;
        p.printer = text("name");
        if (integer("copies", 1) != 1) badValue("copies");
        if (text("bin", QStringLiteral("auto")) != u"auto") badValue("bin");
        if (flag("duplex")) badValue("duplex");
        if (nextElement()) unknownElement();
        return p;
    }

    Query readQuery() {
        check({"name", "sql"}, "query");
        Query q;
        q.name = text("name");
        q.sql = text("sql");
        // Other parts refer to a query by its name, so an empty one is refused. An empty sql is
        // accepted.
        if (q.name.isEmpty()) badValue("name");
        while (nextElement()) {
            if (xml_.name() != u"param") unknownElement();
            check({"name", "kind", "value"}, "param");
            QueryParam p;
            p.name = text("name");
            // Without a kind the parameter is a text.
            p.kind = choice("kind", ParamKind::Text, kParamKinds, &paramKindName);
            p.value = text("value");
            q.params.push_back(p);
            // Moves past the end tag of param, so that the loop's next call looks for a sibling.
            if (nextElement()) unknownElement();
        }
        return q;
    }

    Band readBand() {
        check({"kind", "height", "group", "query"}, "band");
        Band b;
        // A band without a kind is a detail band.
        b.kind = choice("kind", BandKind::Detail, kBandKinds, &bandKindName);
        b.height = decimal("height", b.height);
        b.groupField = text("group");
        b.query = text("query");
        while (nextElement()) {
            // Stays empty when no kind has this tag name, which is how an unknown element is told
            // apart.
            std::optional<ElementKind> kind;
            for (ElementKind k : kElementKinds)
                if (elementKindName(k) == xml_.name()) kind = k;
            if (!kind) unknownElement();
            b.elements.push_back(readElement(*kind));
        }
        return b;
    }

    Element readElement(ElementKind kind) {
        const QString name = elementKindName(kind);
        // After this check, an attribute foreign to the kind cannot be present. The code below can
        // therefore ask for all attributes whatever the kind: those that do not apply come back as
        // their fallbacks and leave the defaults in place.
        check(attributesOf(kind), name);
        Element e;
        e.kind = kind;
        e.x = decimal("x", 0);
        e.y = decimal("y", 0);
        e.width = decimal("width", e.width);
        e.height = decimal("height", e.height);
        e.source = text("source");
        e.font.family = text("font", e.font.family);
        e.font.size = decimal("size", e.font.size);
        e.font.bold = flag("bold");
        e.font.italic = flag("italic");
        e.align = choice("align", Align::Left, std::array{Align::Left, Align::Center, Align::Right},
                         &alignName);
        e.wrap = flag("wrap");
        e.mask = text("mask");
        e.frame = flag("frame");
        e.sum = flag("sum");
        e.expression = text("expression");
        e.lineWidth = decimal("line-width", e.lineWidth);
        e.fit =
            choice("fit", PictureFit::Keep,
                   std::array{PictureFit::Stretch, PictureFit::Keep, PictureFit::Center}, &fitName);
        // Looked up by barcode's own name function instead of choice(). Without the attribute the
        // element keeps its default symbology.
        if (has("symbology")) {
            const auto s = barcode::symbologyFromName(text("symbology"));
            if (!s) badValue("symbology");
            e.symbology = *s;
        }
        if (kind == ElementKind::Barcode) e.text = text("text");
        // the content: a text's literal, a picture's bytes in base64
        QString content;
        // nextElement() would refuse text, so the tokens are read here. The content is appended
        // piece by piece because the parser may deliver it in several parts, for example around a
        // CDATA section. The loop ends on the element's own end tag, as the callers expect; a
        // nested element throws.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::Characters)
                content += xml_.text();
            else if (token == QXmlStreamReader::EndElement)
                break;
            else if (token == QXmlStreamReader::StartElement)
                unknownElement();
            else if (token == QXmlStreamReader::Invalid)
                throw FormatError(foreignFormatText());
        }
        if (kind == ElementKind::Text) {
            // Taken untrimmed: spaces and line breaks at the ends belong to the printed text.
            e.text = content;
        } else if (kind == ElementKind::Picture) {
            // Decoding stops at the first character outside base64, so whitespace around the data
            // is trimmed first. Empty content decodes to an empty picture without error.
            const auto decoded = QByteArray::fromBase64Encoding(
                content.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw FormatError(QStringLiteral("La imagen de la plantilla no es válida."));
            e.picture = *decoded;
        } else if (!content.trimmed().isEmpty()) {
            // A field, barcode, line or box may hold whitespace between its tags, but nothing
            // else.
            throw FormatError(
                QStringLiteral("Texto inesperado en la plantilla: %1").arg(content.left(40)));
        }
        return e;
    }

    // The cursor all the read functions share and advance. It cannot go back, so a Reader serves
    // for one run().
    QXmlStreamReader xml_;
};

}  // namespace

// The first band of that kind, in template order, or nullptr. Several bands may share a kind; the
// later ones are reached only by walking bands.
const Band* Report::band(BandKind kind) const {
    for (const Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

// The same search for callers that change the band in place. The pointer refers into bands, so
// adding or removing bands can leave it dangling.
Band* Report::band(BandKind kind) {
    for (Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

// Ignores case and returns the first match. Reading does not refuse repeated names, so a later
// query with the same name is hidden by the first.
const Query* Report::query(const QString& n) const {
    for (const Query& q : queries)
        if (q.name.compare(n, Qt::CaseInsensitive) == 0) return &q;
    return nullptr;
}

// Ignores case like query(), with the first match winning.
const Calculated* Report::calculatedField(const QString& n) const {
    for (const Calculated& c : calculated)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// These words are stored in templates. Changing one makes the templates already saved with it fail
// in choice().
QString paramKindName(ParamKind kind) {
    switch (kind) {
        case ParamKind::Field:
            return QStringLiteral("campo");
        case ParamKind::Text:
            return QStringLiteral("texto");
        case ParamKind::Number:
            return QStringLiteral("numero");
        case ParamKind::Date:
            return QStringLiteral("fecha");
    }
    return {};
}

QString bandKindName(BandKind kind) {
    switch (kind) {
        case BandKind::Title:
            return QStringLiteral("title");
        case BandKind::PageHeader:
            return QStringLiteral("page-header");
        case BandKind::GroupHeader:
            return QStringLiteral("group-header");
        case BandKind::Detail:
            return QStringLiteral("detail");
        case BandKind::SubDetailHeader:
            return QStringLiteral("sub-detail-header");
        case BandKind::SubDetail:
            return QStringLiteral("sub-detail");
        case BandKind::SubDetailFooter:
            return QStringLiteral("sub-detail-footer");
        case BandKind::GroupFooter:
            return QStringLiteral("group-footer");
        case BandKind::Summary:
            return QStringLiteral("summary");
        case BandKind::PageFooter:
            return QStringLiteral("page-footer");
    }
    return {};
}

// These are the tag names themselves, not attribute values: write() opens an element with them and
// readBand() recognises it by them.
QString elementKindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Text:
            return QStringLiteral("text");
        case ElementKind::Field:
            return QStringLiteral("field");
        case ElementKind::Barcode:
            return QStringLiteral("barcode");
        case ElementKind::Picture:
            return QStringLiteral("picture");
        case ElementKind::Line:
            return QStringLiteral("line");
        case ElementKind::Box:
            return QStringLiteral("box");
    }
    return {};
}

// The text is held twice: as UTF-8 for what(), and as a QString that needs no conversion to be
// shown.
FormatError::FormatError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString foreignFormatText() {
    return QStringLiteral("La plantilla no tiene el formato de este programa.");
}

// Produces the same bytes for the same template, since the order of elements and attributes is
// fixed.
QByteArray write(const Report& r) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // The line breaks and indentation go between tags, where nextElement() skips them; they are
    // not added inside a text element's content.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("format"), kFormat);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    xml.writeAttribute(QStringLiteral("name"), r.name);
    xml.writeAttribute(QStringLiteral("dataset"), r.dataset);

    const PageSetup& p = r.page;
    // The attributes written next still belong to this element, as the writer closes an empty
    // element only when something else follows.
    xml.writeEmptyElement(QStringLiteral("page"));
    // In the order of kPageAttributes: the fourth value, the orientation, goes out under the
    // fourth name. A value added in only one of the lists would shift the pairs or run past the
    // end.
    const QStringList pageValues = {p.paper,
                                    number(p.width),
                                    number(p.height),
                                    p.orientation == Orientation::Landscape
                                        ? QStringLiteral("landscape")
                                        : QStringLiteral("portrait"),
                                    number(p.marginLeft),
                                    number(p.marginTop),
                                    number(p.marginRight),
                                    number(p.marginBottom),
                                    QString::number(p.across),
                                    QString::number(p.down),
                                    number(p.labelWidth),
                                    number(p.labelHeight),
                                    number(p.gapX),
                                    number(p.gapY)};
    for (int i = 0; i < kPageAttributes.size(); ++i)
        xml.writeAttribute(kPageAttributes.at(i), pageValues.at(i));

    // printer, queries and calculated fields only when the template has them, so templates
    // without them keep their bytes
    if (r.printer != PrinterSetup()) {
        xml.writeEmptyElement(QStringLiteral("printer"));
        xml.writeAttribute(QStringLiteral("name"), r.printer.printer);
        // Constants, and the only values readPrinter() takes for these three.
        xml.writeAttribute(QStringLiteral("copies"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("bin"), QStringLiteral("auto"));
        xml.writeAttribute(QStringLiteral("duplex"), QStringLiteral("0"));
    }
    for (const Query& q : r.queries) {
        // Opened as a full element, not an empty one, because the parameters nest inside it.
        xml.writeStartElement(QStringLiteral("query"));
        xml.writeAttribute(QStringLiteral("name"), q.name);
        xml.writeAttribute(QStringLiteral("sql"), q.sql);
        for (const QueryParam& p : q.params) {
            xml.writeEmptyElement(QStringLiteral("param"));
            xml.writeAttribute(QStringLiteral("name"), p.name);
            xml.writeAttribute(QStringLiteral("kind"), paramKindName(p.kind));
            xml.writeAttribute(QStringLiteral("value"), p.value);
        }
        xml.writeEndElement();
    }
    for (const Calculated& c : r.calculated) {
        xml.writeEmptyElement(QStringLiteral("calculated"));
        xml.writeAttribute(QStringLiteral("name"), c.name);
        xml.writeAttribute(QStringLiteral("expression"), c.expression);
    }

    for (const Band& b : r.bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("kind"), bandKindName(b.kind));
        xml.writeAttribute(QStringLiteral("height"), number(b.height));
        xml.writeAttribute(QStringLiteral("group"), b.groupField);
        // only on a band that prints a query, so templates without one keep their bytes
        if (!b.query.isEmpty()) xml.writeAttribute(QStringLiteral("query"), b.query);
        for (const Element& e : b.elements) {
            // Text and pictures carry their data between the tags and need a start and an end; the
            // other kinds are complete with their attributes.
            const bool content = e.kind == ElementKind::Text || e.kind == ElementKind::Picture;
            if (content)
                xml.writeStartElement(elementKindName(e.kind));
            else
                xml.writeEmptyElement(elementKindName(e.kind));
            // Walks the list the reader checks against, so no attribute is written that reading
            // would refuse.
            for (const QString& a : attributesOf(e.kind)) {
                // written only when set, so templates without sums keep their bytes
                if (a == u"sum" && !e.sum) continue;
                if (a == u"expression" && e.expression.isEmpty()) continue;
                // Stays empty for a name without a branch below. A numeric attribute added to the
                // list but not here would be written as an empty value, which decimal() then
                // rejects on loading.
                QString v;
                if (a == u"x")
                    v = number(e.x);
                else if (a == u"y")
                    v = number(e.y);
                else if (a == u"width")
                    v = number(e.width);
                else if (a == u"height")
                    v = number(e.height);
                else if (a == u"source")
                    v = e.source;
                else if (a == u"font")
                    v = e.font.family;
                else if (a == u"size")
                    v = number(e.font.size);
                else if (a == u"bold")
                    v = flagText(e.font.bold);
                else if (a == u"italic")
                    v = flagText(e.font.italic);
                else if (a == u"align")
                    v = alignName(e.align);
                else if (a == u"wrap")
                    v = flagText(e.wrap);
                else if (a == u"mask")
                    v = e.mask;
                else if (a == u"frame")
                    v = flagText(e.frame);
                else if (a == u"sum")
                    v = flagText(e.sum);
                else if (a == u"expression")
                    v = e.expression;
                else if (a == u"text")
                    v = e.text;
                else if (a == u"symbology")
                    v = barcode::symbologyName(e.symbology);
                else if (a == u"fit")
                    v = fitName(e.fit);
                else if (a == u"line-width")
                    v = number(e.lineWidth);
                xml.writeAttribute(a, v);
            }
            if (e.kind == ElementKind::Text) xml.writeCharacters(e.text);
            // Base64 is plain ASCII, so the conversion from Latin-1 loses nothing.
            if (e.kind == ElementKind::Picture)
                xml.writeCharacters(QString::fromLatin1(e.picture.toBase64()));
            if (content) xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// The bytes are parsed twice, each time from the start: once for the root alone, then in full.
// Whatever is wrong with the template surfaces as a FormatError.
Report read(const QByteArray& bytes) {
    if (!isOurFormat(bytes)) throw FormatError(foreignFormatText());
    return Reader(bytes).run();
}

// Decides on the first start element and reads no further, so true does not promise that read()
// will succeed: the version and the body are not examined. Empty input, or XML broken before the
// root, gives false.
bool isOurFormat(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == u"report" &&
                   xml.attributes().value(QLatin1String("format")) == kFormat;
        if (xml.hasError()) return false;
    }
    return false;
}

}  // namespace report
