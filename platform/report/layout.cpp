/*
 * Turns a report template and its bound data into a document: pages of positioned primitives, the
 * texts printed for each record, and warnings about barcodes that could not be encoded. The entry
 * function builds a Layouter, whose constructor parses the expressions and marks the sums that
 * read the sub-detail; its run then opens the queries and walks the main dataset as a grid of
 * labels or as a flow of bands. Both walks end in place(), which reads fields at the datasets'
 * current rows, so cursors, running sums and the record list must be in position before a band is
 * placed. Dataset names resolve to the report's main dataset, then its queries, then the registry.
 */
#include "platform/report/layout.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/expression.h"
#include "platform/report/query.h"
#include "platform/text/formats.h"

#include <QDate>
#include <QScopeGuard>
#include <QSizeF>
#include <QTime>

#include <algorithm>

namespace report {

namespace {

// Holds the state of one layout. The template and the binding are kept by reference and must
// outlive it, and run() moves the document out, so an instance serves for a single run.
class Layouter {
public:
    // Sum sources are collected once per exact spelling, because the source text is also the key
    // under which addSums() stores the sum and sumText() looks it up.
    Layouter(const Report& report, const Binding& binding) : report_(report), binding_(binding) {
        for (const Band& b : report.bands)
            for (const Element& e : b.elements)
                if (e.kind == ElementKind::Field && e.sum && !e.source.isEmpty() &&
                    !sumSources_.contains(e.source))
                    sumSources_ << e.source;
        // expressions are read once; their SUMA nodes add up with the field sums
        for (const Band& b : report.bands)
            for (const Element& e : b.elements)
                if (e.kind == ElementKind::Field && !e.expression.isEmpty()) parsed(e.expression);
        // Calculated fields are parsed even when no element uses them, so a bad one fails here
        // under its own name. After this loop the expressions of elements and calculated fields
        // are all cached; later calls to parsed() find them without inserting, which keeps the
        // references it returned valid while nested expressions are evaluated.
        for (const Calculated& c : report.calculated) parsed(c.expression, c.name);
        for (const auto& e : parsed_)
            for (const ExprNode* n : e.sums()) sumNodes_.push_back(n);
        // a sum that reads the sub-detail's query adds up its rows, not the detail's
        const Band* sub = report.band(BandKind::SubDetail);
        // Must be set before the two lists below are filled: readsSubDetail() dereferences it, and
        // the lists stay all false without it.
        if (sub && !report.page.labels()) subDetail_ = sub;
        for (const QString& source : sumSources_)
            sourceInSub_.push_back(subDetail_ && readsSubDetail({{source, 0, false}}, 0));
        // Runs parallel to sumNodes_, so index i means the same sum in both, and in sumKey(i).
        for (const ExprNode* n : sumNodes_)
            nodeInSub_.push_back(subDetail_ && readsSubDetail(sumReferences(*n), 0));
    }

    Document run() {
        doc_.title = report_.name;
        // A copy, since beforeRow changes the texts row by row while the binding stays constant.
        texts_ = binding_.texts;
        totals_.assign(binding_.totals.size(), 0.0);
        const PageSetup& p = report_.page;
        main_ = binding_.main;
        // Checked before any query runs, so a faulty template fails without reaching the database.
        // A preview goes on regardless, so that an unfinished template can still be shown.
        if (const QString fault = subDetailFault(report_);
            !fault.isEmpty() && !binding_.placeholders)
            throw LayoutError(fault);
        openQueries();
        if (subDetail_) sub_ = queries_.value(subDetail_->query.toLower());
        // Walking the sub-detail moves its cursor. If it were the main dataset, the detail loop
        // would lose its place, so such a sub-detail gets no rows of its own.
        if (sub_ == main_) sub_ = nullptr;
        data::DataSet* main = main_;
        // Computed after openQueries(), which may have replaced the caller's main dataset with the
        // driving query's.
        const bool rows = main && main->active() && !main->isEmpty();
        if (p.labels())
            runLabels(main, rows);
        else
            runBands(main, rows);
        // The walk leaves the cursor past the end; the caller gets the dataset back on its first
        // row.
        if (rows) main->first();
        return std::move(doc_);
    }

private:
    void newPage() {
        Page page;
        page.width = report_.page.sheetWidth();
        page.height = report_.page.sheetHeight();
        // room for as many items as the page before: the items of a long run are placed
        // without growing each page's list step by step, which left the heap in pieces that
        // made every later allocation slower
        if (!doc_.pages.empty()) page.items.reserve(doc_.pages.back().items.size());
        doc_.pages.push_back(std::move(page));
    }

    // Needs a page to exist: both walks call startPage() before they place anything.
    Page& page() { return doc_.pages.back(); }
    int pageNumber() const { return int(doc_.pages.size()); }

    // --- labels
    void runLabels(data::DataSet* main, bool rows) {
        // Cells fill row by row, left to right. The vertical limits repeat the arithmetic of
        // labelCell(), which sizes the cells to fit between them; a change to one needs the same
        // change in the other.
        const PageSetup& p = report_.page;
        const Band* header = report_.band(BandKind::PageHeader);
        const Band* footer = report_.band(BandKind::PageFooter);
        const Band* detail = report_.band(BandKind::Detail);
        const double top = p.marginTop + (header ? header->height : 0);
        const double bottom = p.sheetHeight() - p.marginBottom - (footer ? footer->height : 0);
        const QSizeF size = labelCell(report_);
        const double cellWidth = size.width();
        const double cellHeight = size.height();
        const int perPage = p.across * p.down;
        auto startPage = [&] {
            newPage();
            if (header) place(*header, p.marginLeft, p.marginTop, -1);
            if (footer) place(*footer, p.marginLeft, bottom, -1);
        };
        auto cell = [&](int index, int record) {
            // With 3 across and 8 down a page holds 24 cells. Index 28 gives 28 % 24 = 4, so
            // column 4 % 3 = 1 and row 4 / 3 = 1: the second label of the second row. Index 24
            // gives 0 and opens the page before that.
            if (index % perPage == 0) startPage();
            const int inPage = index % perPage;
            const double x = p.marginLeft + (inPage % p.across) * (cellWidth + p.gapX);
            const double y = top + (inPage / p.across) * (cellHeight + p.gapY);
            if (detail) place(*detail, x, y, record);
        };
        if (rows) {
            int index = 0;
            for (main->first(); !main->eof(); main->next()) {
                // A row that does not print takes no cell, so the labels stay contiguous.
                if (!printRow()) continue;
                beginRecord();
                // The index doubles as the record number: beginRecord() has just added one record
                // per printed row, so it equals the position of the last record.
                cell(index, index);
                ++index;
            }
        } else if (binding_.placeholders) {
            // A preview without rows fills one whole page with the detail's names, under record -1
            // so that no record is needed.
            for (int i = 0; i < perPage; ++i) cell(i, -1);
        } else {
            // Without rows the result is still one page, with its header and footer.
            startPage();
        }
    }

    // --- bands
    void runBands(data::DataSet* main, bool rows) {
        // One pass over the main dataset, with y as the top of the next band. Order matters for
        // each row: close the groups that ended, open the new ones, place the detail, add its
        // sums, then print the sub-detail under it.
        const PageSetup& p = report_.page;
        const Band* title = report_.band(BandKind::Title);
        const Band* header = report_.band(BandKind::PageHeader);
        const Band* footer = report_.band(BandKind::PageFooter);
        const Band* detail = report_.band(BandKind::Detail);
        const Band* summary = report_.band(BandKind::Summary);
        const double bottom = p.sheetHeight() - p.marginBottom - (footer ? footer->height : 0);
        double y = 0;
        auto startPage = [&] {
            newPage();
            y = p.marginTop;
            // The footer has a fixed place and does not move y; its height was already taken off
            // `bottom`.
            if (footer) place(*footer, p.marginLeft, bottom, -1);
            if (header) {
                place(*header, p.marginLeft, y, -1);
                y += header->height;
            }
        };
        auto put = [&](const Band& band, int record) {
            // The second condition keeps a band taller than the free area from asking for new
            // pages in vain: at the top of a page it is placed even if it overflows. With a top
            // margin of 10, a header of 20 and bottom at 280, a band of 15 at y = 270 would reach
            // 285, and 270 > 30, so it goes to a new page at y = 30.
            if (y + band.height > bottom && y > p.marginTop + (header ? header->height : 0))
                startPage();
            place(band, p.marginLeft, y, record);
            y += band.height;
        };
        const Band* subHeader = report_.band(BandKind::SubDetailHeader);
        const Band* subFooter = report_.band(BandKind::SubDetailFooter);
        // under the current detail row: the sub-detail's header, a band for each of its rows
        // and its footer (which reads the last row and sums these rows); nothing without rows
        auto subRows = [&] {
            if (!subDetail_) return;
            if (!rows || !sub_) {
                // the designer's preview: the bands once, with the names
                if (!binding_.placeholders) return;
                if (subHeader) put(*subHeader, -1);
                put(*subDetail_, -1);
                if (subFooter) put(*subFooter, -1);
                return;
            }
            if (!sub_->active() || sub_->isEmpty()) return;
            // These sums belong to a single detail row, so they start from nothing for each one.
            subSums_.clear();
            if (subHeader) put(*subHeader, -1);
            for (sub_->first(); !sub_->eof(); sub_->next()) {
                // Each sub-detail row gets a record of its own, after the detail's. place() writes
                // to the last record, which is why the detail has to be placed before this loop
                // starts.
                beginRecord();
                put(*subDetail_, int(doc_.records.size()) - 1);
                addSums(true);
            }
            // The loop ends past the last row, where the footer's fields would have no row to
            // read.
            sub_->last();
            if (subFooter) {
                // The sum elements and SUMA nodes read whatever sums_ points at. It is switched
                // for this band and set back to the report's totals afterwards, which the other
                // bands expect.
                sums_ = &subSums_;
                put(*subFooter, -1);
                sums_ = &totalSums_;
            }
            // Leaves the sub-detail on its first row for bands placed later that read its fields.
            sub_->first();
        };
        startPage();
        if (title) put(*title, -1);
        const std::vector<Level> levels = groupLevels();
        const int count = int(levels.size());
        levelSums_.assign(size_t(count), {});
        totalSums_.clear();
        // footers from the innermost level up to `from`, on the row that closes their groups
        auto footers = [&](int from) {
            // Inner groups close before the ones that contain them. Levels without a footer are
            // skipped here, though their sums are still kept.
            for (int k = count - 1; k >= from; --k) {
                if (!levels[size_t(k)].footer) continue;
                sums_ = &levelSums_[size_t(k)];
                put(*levels[size_t(k)].footer, -1);
            }
            sums_ = &totalSums_;
        };
        if (rows || binding_.placeholders) {
            QStringList last;
            bool first = true;
            if (rows) main->first();
            // Without rows the body runs exactly once, as a preview with names in place of values.
            while (rows ? !main->eof() : first) {
                // printRow() adds to the caller's totals, so it is called once per row visited. A
                // skipped row leaves groups and sums untouched, and the cursor has to be advanced
                // here because the `continue` bypasses the step at the end of the loop.
                if (rows && !printRow()) {
                    main->next();
                    continue;
                }
                beginRecord();
                QStringList values;
                for (const Level& l : levels)
                    values << (rows ? valueText(l.field, QString()) : QString());
                // `changed` is the outermost level whose value differs, or `count` if none does.
                // With levels region and city, going from North/León to North/Burgos gives 1: only
                // the city closes and reopens. A new region gives 0, which closes and reopens both
                // even if the city's text is the same. The first row gives 0 as well, so that all
                // the headers print.
                int changed = first ? 0 : count;
                for (int k = 0; k < count && changed == count; ++k)
                    if (values.at(k) != last.at(k)) changed = k;
                if (!first && changed < count) {
                    // The change shows only once the cursor is on the new group's first row, while
                    // the footers belong to the group before it; they are placed one row back and
                    // the cursor returns.
                    main->prior();
                    footers(changed);
                    main->next();
                }
                for (int k = changed; k < count; ++k) {
                    // Cleared before the header is placed, so a sum in a group header starts at 0
                    // instead of showing the previous group's.
                    levelSums_[size_t(k)].clear();
                    if (levels[size_t(k)].header) put(*levels[size_t(k)].header, -1);
                }
                // Placed before addSums(), so a sum shown in the detail band is the report's total
                // up to the row before.
                if (detail) put(*detail, rows ? int(doc_.records.size()) - 1 : -1);
                if (rows) addSums(false);
                subRows();
                last = values;
                first = false;
                if (rows) main->next();
            }
            // the cursor is past the end on the last row, which closes every group
            footers(0);
        }
        // By now sums_ is back on the report's totals, which is what the summary shows.
        if (summary) put(*summary, -1);
    }

    // The groups of the bands, outermost first.
    struct Level {
        QString field;
        const Band* header = nullptr;
        const Band* footer = nullptr;
    };
    // Order of appearance decides the nesting. Headers are read first, so they fix the order, and
    // a footer whose field has no header adds a level inside the others. A band without a field
    // joins the innermost level found so far, or is ignored if there is none. The first header and
    // the first footer of a level win.
    std::vector<Level> groupLevels() const {
        std::vector<Level> levels;
        auto levelOf = [&](const QString& field) -> Level* {
            if (field.isEmpty()) return levels.empty() ? nullptr : &levels.back();
            for (Level& l : levels)
                if (l.field.compare(field, Qt::CaseInsensitive) == 0) return &l;
            levels.push_back({field});
            return &levels.back();
        };
        for (BandKind kind : {BandKind::GroupHeader, BandKind::GroupFooter})
            for (const Band& b : report_.bands) {
                if (b.kind != kind) continue;
                // The pointer is good only until the next levelOf() call, since adding a level may
                // move the vector's elements.
                Level* l = levelOf(b.groupField);
                if (!l) continue;
                const Band*& slot = kind == BandKind::GroupHeader ? l->header : l->footer;
                if (!slot) slot = &b;
            }
        return levels;
    }

    // Adds the current row to every open group's sums and to the report's: a detail row the
    // sums that do not read the sub-detail, a sub-detail row those that do. A sub-detail row
    // adds every sum to the sub-detail's own, which its footer shows.
    void addSums(bool subRow) {
        // Sum arguments may read calculated fields, and the values kept from placing a band could
        // belong to another row.
        calculatedValues_.clear();
        auto add = [&](const QString& key, double v, bool inSub) {
            // Say a detail row has an amount of 7 and two sub-detail rows of 10 and 5. The
            // sub-detail's own sums get 15 for the lines and 7 + 7 = 14 for the amount, as each
            // sub-row adds every sum. The groups and the report get 15 from the sub-rows and 7,
            // once, from the detail row.
            if (subRow) subSums_[key] += v;
            if (subRow != inSub) return;
            for (auto& level : levelSums_) level[key] += v;
            totalSums_[key] += v;
        };
        for (size_t i = 0; i < size_t(sumSources_.size()); ++i) {
            const QString& source = sumSources_.at(qsizetype(i));
            if (!subRow && sourceInSub_[i]) continue;
            data::Field* f = field(source);
            // A null field adds 0, so the sum goes on with the values of the other rows.
            add(source, f && !f->isNull() ? f->asFloat() : 0, sourceInSub_[i]);
        }
        if (sumNodes_.empty()) return;
        const ExprContext cx = context();
        for (size_t i = 0; i < sumNodes_.size(); ++i) {
            if (!subRow && nodeInSub_[i]) continue;
            double v = 0;
            // Null and non-numeric results leave the sum as it was.
            if (!numberOf(evaluateSumArgument(*sumNodes_[i], cx), v)) continue;
            add(sumKey(i), v, nodeInSub_[i]);
            calculatedValues_.clear();  // a calculated field may read the sum just added to
        }
    }

    // Whether these references read the sub-detail's query, directly or through calculated
    // fields.
    bool readsSubDetail(const std::vector<Expression::Reference>& references, int depth) {
        // A calculated name is followed into its own expression. The depth limit ends the search
        // when fields refer to each other in a circle; evaluation reports such a circle later,
        // with an error.
        for (const Expression::Reference& r : references) {
            if (!r.calculated) {
                const int dot = int(r.name.lastIndexOf(u'.'));
                if (dot > 0 &&
                    r.name.left(dot).compare(subDetail_->query, Qt::CaseInsensitive) == 0)
                    return true;
                continue;
            }
            const Calculated* c = report_.calculatedField(r.name);
            if (c && depth < 32 && readsSubDetail(parsed(c->expression).references(), depth + 1))
                return true;
        }
        return false;
    }

    // --- queries and expressions
    static QString sumKey(size_t i) { return QStringLiteral("@suma%1").arg(i); }

    // Runs the template's queries: the one that drives the detail band first, then the others
    // in their order.
    void openQueries() {
        if (report_.queries.empty()) return;
        if (!binding_.queries) {
            if (binding_.placeholders) return;
            throw LayoutError(
                QStringLiteral("El listado tiene consultas y no hay base de datos para ellas."));
        }
        // The driving query comes first and is put on its first row because parameters of the
        // other queries may be fields of that row. Its dataset takes the place of the one the
        // caller bound.
        const Query* driving = report_.dataset.isEmpty() ? nullptr : report_.query(report_.dataset);
        if (driving) {
            runQuery(*driving);
            main_ = queries_.value(driving->name.toLower());
        }
        if (main_ && main_->active() && !main_->isEmpty()) main_->first();
        for (const Query& q : report_.queries) {
            if (&q == driving) continue;
            // Queries that depend on the driving row run now and again in printRow() for each row
            // that prints.
            if (!report_.dataset.isEmpty() && queryFollows(q, report_.dataset))
                followers_.push_back(&q);
            runQuery(q);
        }
    }

    // Parameters taken from a field are read at the current row, so the cursors have to be in
    // place before the call; a missing or null field passes a null value. The result replaces the
    // earlier dataset of the same name, and field() looks it up afresh on each read.
    void runQuery(const Query& q) {
        QVariantHash values;
        for (const QueryParam& p : q.params) {
            if (p.kind != ParamKind::Field) {
                values.insert(p.name.toUpper(), fixedParamValue(q, p));
                continue;
            }
            data::Field* f = field(p.value);
            values.insert(p.name.toUpper(), f && !f->isNull() ? f->value() : QVariant());
        }
        queries_.insert(q.name.toLower(), binding_.queries->run(q, values));
    }

    // As the designer's check words it.
    static LayoutError calculatedError(const QString& name, const ExpressionError& e) {
        return LayoutError(QStringLiteral("Campo calculado %1: %2%3")
                               .arg(name, e.message().left(1).toLower(), e.message().mid(1)));
    }

    // `calculated`: the calculated field whose expression it is, which the message names.
    const Expression& parsed(const QString& text, const QString& calculated = {}) {
        // The cache goes by text, so equal expressions share one tree and their SUMA nodes are
        // added up once, not once per element.
        auto it = parsed_.find(text);
        if (it != parsed_.end()) return *it;
        try {
            return *parsed_.insert(text, Expression::parse(text));
        } catch (const ExpressionError& e) {
            if (!calculated.isEmpty()) throw calculatedError(calculated, e);
            // a long text is named by its start
            const QString shown = text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
            throw LayoutError(QStringLiteral("Expresión \"%1\": %2").arg(shown, e.message()));
        }
    }

    // Reduces a field to the kinds of value an expression knows: any numeric type becomes a
    // double, dates and date-times a QDateTime, the rest text, and null an invalid QVariant.
    static QVariant fieldValue(const data::Field& f) {
        if (f.isNull()) return {};
        if (data::isNumericType(f.dataType())) return f.asFloat();
        if (f.dataType() == data::FieldType::Date || f.dataType() == data::FieldType::DateTime)
            return f.asDateTime();
        return f.asString();
    }

    ExprContext context() {
        ExprContext cx;
        cx.field = [this](const QString& source) -> QVariant {
            const data::Field* f = field(source);
            return f ? fieldValue(*f) : QVariant();
        };
        cx.calculated = [this](const QString& name) -> QVariant {
            const Calculated* c = report_.calculatedField(name);
            if (!c)
                throw LayoutError(
                    QStringLiteral("El listado usa un campo calculado desconocido: %1").arg(name));
            // A field that reads itself never reaches the cache, since its value is stored only
            // after evaluation; each turn goes one level deeper until this stops it with a message
            // instead of exhausting the stack.
            if (depth_ > 32)
                throw LayoutError(
                    QStringLiteral("El campo calculado %1 se usa a sí mismo.").arg(name));
            // once per row: what a band or a sum reads again comes from here
            const QString key = c->name.toLower();
            if (const auto hit = calculatedValues_.constFind(key); hit != calculatedValues_.cend())
                return *hit;
            ++depth_;
            // Restores the depth on an exception too.
            const auto back = qScopeGuard([this] { --depth_; });
            QVariant value;
            try {
                value = evaluate(parsed(c->expression, c->name), context());
            } catch (const ExpressionError& e) {
                throw calculatedError(c->name, e);
            }
            calculatedValues_.insert(key, value);
            return value;
        };
        cx.sum = [this](const ExprNode& node) -> QVariant {
            // Nodes are recognised by address, so the one evaluated has to come from a tree held
            // in parsed_. A sum with nothing added yet reads as 0.
            for (size_t i = 0; i < sumNodes_.size(); ++i)
                if (sumNodes_[i] == &node) return sums_ ? sums_->value(sumKey(i)) : 0.0;
            return {};
        };
        return cx;
    }

    QString expressionValue(const Element& e) {
        if (placeholderMode()) return u'[' + e.expression + u']';
        return expressionText(evaluate(parsed(e.expression), context()), e.mask);
    }

    void beginRecord() { doc_.records.emplace_back(); }

    // The caller's condition for the current row; a row that prints adds to the totals and
    // sets its texts.
    bool printRow() {
        if (binding_.printsRow && !binding_.printsRow()) return false;
        // Followers run before the caller's callbacks, so those see the queries of this row.
        // Totals are added before the row is placed: with rows of 10 and 5, a caller's total in
        // the second detail shows 15, where a template sum there still shows 10.
        for (const Query* q : followers_) runQuery(*q);
        for (size_t i = 0; i < binding_.totals.size(); ++i)
            if (binding_.totals[i].value) totals_[i] += binding_.totals[i].value();
        if (binding_.beforeRow) binding_.beforeRow(texts_);
        return true;
    }

    // "#texto.NAME" and "#total.NAME"; false for any other source.
    bool codeValue(const QString& source, const QString& mask, QString& out) const {
        // Unlike an unknown total, which throws, an unknown text prints as empty.
        if (source.startsWith(QStringView(kVariableText))) {
            out = texts_.value(source.mid(QStringView(kVariableText).size()));
            return true;
        }
        if (!source.startsWith(QStringView(kVariableTotal))) return false;
        const QString name = source.mid(QStringView(kVariableTotal).size());
        for (size_t i = 0; i < binding_.totals.size(); ++i) {
            if (binding_.totals[i].name != name) continue;
            out = mask.isEmpty() ? text::shortestNumber(totals_[i])
                                 : text::formatNumber(totals_[i], mask);
            return true;
        }
        throw LayoutError(QStringLiteral("El listado usa un total desconocido: %1").arg(name));
    }

    // A record of 0 or more means the band's texts also go to the last record, so beginRecord()
    // must have run for that row; -1 marks bands outside any record. Elements are drawn in
    // template order.
    void place(const Band& band, double x0, double y0, int record) {
        // a band is placed on one row and one state of the sums
        calculatedValues_.clear();
        for (const Element& e : band.elements) {
            const QRectF rect(x0 + e.x, y0 + e.y, e.width, e.height);
            Primitive item;
            item.rect = rect;
            item.record = record;
            item.font = e.font;
            item.align = e.align;
            item.wrap = e.wrap;
            switch (e.kind) {
                case ElementKind::Text:
                case ElementKind::Field: {
                    item.kind = Primitive::Kind::Text;
                    if (e.kind == ElementKind::Text)
                        item.text = e.text;
                    else if (!e.expression.isEmpty())
                        item.text = expressionValue(e);
                    else
                        item.text = e.sum ? sumText(e.source, e.mask) : valueText(e.source, e.mask);
                    // Has to come before the next line, which moves the text out of the item.
                    if (record >= 0) doc_.records.back() << item.text;
                    page().items.push_back(std::move(item));
                    break;
                }
                case ElementKind::Barcode: {
                    const QString data =
                        e.source.isEmpty() ? e.text : valueText(e.source, QString());
                    // In a preview the data may be a bracketed name, which is no real barcode
                    // content, so it is shown as text.
                    if (binding_.placeholders && record < 0 && !e.source.isEmpty()) {
                        item.kind = Primitive::Kind::Text;
                        item.text = data;
                        page().items.push_back(std::move(item));
                        break;
                    }
                    item.kind = Primitive::Kind::Bars;
                    try {
                        item.bars = barcode::encode(e.symbology, data);
                    } catch (const barcode::BarcodeError& error) {
                        // the rest prints; the barcode stays empty and the user is told
                        if (!doc_.warnings.contains(error.message()))
                            doc_.warnings << error.message();
                        // Leaves the switch, not the element, so a requested frame is still drawn
                        // around the empty place.
                        break;
                    }
                    page().items.push_back(std::move(item));
                    break;
                }
                case ElementKind::Picture: {
                    item.kind = Primitive::Kind::Image;
                    item.fit = e.fit;
                    item.image = e.source.isEmpty() ? e.picture : blob(e.source);
                    if (!item.image.isEmpty()) page().items.push_back(std::move(item));
                    break;
                }
                case ElementKind::Line:
                    item.kind = Primitive::Kind::Line;
                    // The line runs along the rectangle's diagonal: height 0 gives a horizontal
                    // line, width 0 a vertical one.
                    item.line = QLineF(item.rect.topLeft(), item.rect.bottomRight());
                    item.lineWidth = e.lineWidth;
                    page().items.push_back(std::move(item));
                    break;
                case ElementKind::Box:
                    item.kind = Primitive::Kind::Rect;
                    item.lineWidth = e.lineWidth;
                    page().items.push_back(std::move(item));
                    break;
            }
            // A box already is its own rectangle, so a frame would draw it twice.
            if (e.frame && e.kind != ElementKind::Box) {
                Primitive frame;
                frame.kind = Primitive::Kind::Rect;
                frame.rect = rect;
                frame.lineWidth = e.lineWidth;
                frame.record = record;
                page().items.push_back(std::move(frame));
            }
        }
    }

    // The field a source names; nullptr in the designer's preview without data.
    data::Field* field(const QString& source) const {
        // Split at the last dot, so a dataset name may contain dots itself: a.b.TOTAL is field
        // TOTAL of a.b. The report's own dataset name always means main_, even if the registry has
        // another of that name.
        const int dot = int(source.lastIndexOf(u'.'));
        const QString set = dot < 0 ? QString() : source.left(dot);
        const QString name = source.mid(dot + 1);
        data::DataSet* ds = nullptr;
        if (!report_.dataset.isEmpty() && set.compare(report_.dataset, Qt::CaseInsensitive) == 0)
            ds = main_;
        else if (data::DataSet* q = queries_.value(set.toLower()))
            ds = q;
        else if (binding_.registry)
            ds = binding_.registry->find(set);
        if (!ds) {
            if (binding_.placeholders) return nullptr;
            throw LayoutError(
                QStringLiteral("El listado usa un conjunto de datos desconocido: %1").arg(set));
        }
        data::Field* f = ds->findField(name);
        if (!f) {
            if (binding_.placeholders) return nullptr;
            throw LayoutError(
                QStringLiteral("El listado usa un campo desconocido: %1").arg(source));
        }
        return f;
    }

    // The designer's preview without rows shows names, not values.
    bool placeholderMode() const {
        // Once a preview has rows, real values are shown.
        if (!binding_.placeholders) return false;
        const data::DataSet* main = main_;
        return !main || !main->active() || main->isEmpty();
    }

    QString valueText(const QString& source, const QString& mask) {
        if (source.isEmpty()) return {};
        // Page, date, time and the caller's texts and totals are settled before the preview check,
        // so they show real values there too. The page number is the count of pages so far.
        if (source == QStringView(kVariablePage)) return QString::number(pageNumber());
        if (source == QStringView(kVariableDate)) return text::formatDate(QDate::currentDate());
        if (source == QStringView(kVariableTime))
            return QTime::currentTime().toString(QStringLiteral("HH:mm"));
        if (QString code; codeValue(source, mask, code)) return code;
        if (placeholderMode()) return u'[' + source + u']';
        data::Field* f = field(source);
        if (!f) return u'[' + source + u']';
        if (f->isNull()) return {};
        // Masks apply to numbers and dates; for other types the mask is ignored.
        if (!mask.isEmpty()) {
            if (data::isNumericType(f->dataType())) return text::formatNumber(f->asFloat(), mask);
            if (f->dataType() == data::FieldType::Date ||
                f->dataType() == data::FieldType::DateTime)
                return data::formatDateTimeMask(f->asDateTime(), mask);
        }
        if (data::isFloatType(f->dataType())) return text::shortestNumber(f->asFloat());
        return f->asString();
    }

    QString sumText(const QString& source, const QString& mask) const {
        if (placeholderMode()) return u'[' + source + u']';
        const double v = sums_ ? sums_->value(source) : 0;
        return mask.isEmpty() ? text::shortestNumber(v) : text::formatNumber(v, mask);
    }

    QByteArray blob(const QString& source) {
        if (placeholderMode()) return {};
        data::Field* f = field(source);
        if (!f || f->isNull()) return {};
        return f->value().toByteArray();
    }

    const Report& report_;
    const Binding& binding_;
    Document doc_;
    Texts texts_;
    // the caller's totals, in the order of Binding::totals
    std::vector<double> totals_;
    // The sources of the sum elements, and their sums: per open group level and overall.
    QStringList sumSources_;
    // One hash per level, in the order groupLevels() returns, indexed like its result.
    std::vector<QHash<QString, double>> levelSums_;
    QHash<QString, double> totalSums_;
    const QHash<QString, double>* sums_ = &totalSums_;
    // the main dataset (the caller's, or the query that drives the detail), the datasets of
    // the queries by lower-case name and the queries that follow the main dataset's rows
    data::DataSet* main_ = nullptr;
    QHash<QString, data::DataSet*> queries_;
    std::vector<const Query*> followers_;
    // the sub-detail band (none on labels), its query's rows, its sums and which of the sums
    // (in the order of sumSources_ and sumNodes_) read it
    const Band* subDetail_ = nullptr;
    data::DataSet* sub_ = nullptr;
    QHash<QString, double> subSums_;
    std::vector<bool> sourceInSub_;
    std::vector<bool> nodeInSub_;
    QHash<QString, Expression> parsed_;
    std::vector<const ExprNode*> sumNodes_;
    int depth_ = 0;
    // The calculated fields' values on the row being placed or summed, by lower-case name;
    // emptied whenever the rows or the sums may have moved.
    QHash<QString, QVariant> calculatedValues_;
};

}  // namespace

// The message is kept as a QString besides the UTF-8 copy that what() returns.
LayoutError::LayoutError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

// Names differ regardless of case only in display: the key is lower-case, so adding the same name
// in another case replaces the entry. The dataset is held as a plain pointer and must stay alive
// while registered.
void Registry::add(const QString& name, data::DataSet* dataSet) {
    sets_.insert(name.toLower(), {name, dataSet});
}

void Registry::remove(const QString& name) {
    sets_.remove(name.toLower());
}

data::DataSet* Registry::find(const QString& name) const {
    const auto it = sets_.constFind(name.toLower());
    return it == sets_.cend() ? nullptr : it->second;
}

QStringList Registry::names() const {
    QStringList out;
    for (const auto& v : sets_) out << v.first;
    out.sort(Qt::CaseInsensitive);
    return out;
}

// A fixed label size wins; otherwise the free area is shared out after taking off the gaps. With
// 190 of width, 3 across and gaps of 5, each cell gets (190 - 2 * 5) / 3 = 60. Counts below 1 are
// taken as 1, which avoids dividing by zero.
QSizeF labelCell(const Report& report) {
    const PageSetup& p = report.page;
    const Band* header = report.band(BandKind::PageHeader);
    const Band* footer = report.band(BandKind::PageFooter);
    const double top = p.marginTop + (header ? header->height : 0);
    const double bottom = p.sheetHeight() - p.marginBottom - (footer ? footer->height : 0);
    const double areaWidth = p.sheetWidth() - p.marginLeft - p.marginRight;
    const int across = std::max(1, p.across);
    const int down = std::max(1, p.down);
    return QSizeF(p.labelWidth > 0 ? p.labelWidth : (areaWidth - (across - 1) * p.gapX) / across,
                  p.labelHeight > 0 ? p.labelHeight : (bottom - top - (down - 1) * p.gapY) / down);
}

Document layout(const Report& report, const Binding& binding) {
    return Layouter(report, binding).run();
}

}  // namespace report
