/*
 * Parses a report expression into a tree of ExprNode and evaluates that tree to a QVariant. Parser
 * reads the text by recursive descent, with a method for each level of precedence, and reports
 * errors at a position counted from 1. Evaluation gets its data through the callbacks in
 * ExprContext; an invalid QVariant means no value and passes through arithmetic and comparison
 * without raising an error. References and sums are collected by walking the same tree, so a
 * caller can learn what an expression needs before evaluating it. Depth is limited both while
 * parsing and while evaluating, to protect the stack.
 */
#include "platform/report/expression.h"

#include "platform/data/field.h"
#include "platform/text/formats.h"

#include <QDateTime>

#include <algorithm>

namespace report {

// The kind decides what args holds: one node for Unary and Sum, two for Binary and Format, three
// for If, none for the others. evalBody indexes them without a check, so the parser must supply
// exactly these counts.
struct ExprNode {
    enum class Kind { Number, Text, Field, Calculated, Unary, Binary, If, Sum, Format };
    Kind kind = Kind::Number;
    int position = 0;
    double number = 0;
    QString text;  // a literal, a reference's name, a binary operator
    int height = 1;  // the levels of the tree under it, itself included
    std::vector<std::unique_ptr<ExprNode>> args;
};

namespace {

using Node = ExprNode;
using NodePtr = std::unique_ptr<Node>;

bool nameStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}
bool namePart(QChar c) {
    return nameStart(c) || c.isDigit();
}

// Precedence from loosest to tightest: comparison, &, + and -, * and /, unary minus, then values,
// calls and parentheses. So 1+2&3*4 groups as (1+2)&(3*4).
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    // The text must be used up: what remains after one comparison is an error. Comparisons do not
    // chain, so a=b=c stops at the second "=".
    NodePtr run() {
        skip();
        if (i_ >= s_.size()) fail(QStringLiteral("la expresión está vacía"));
        NodePtr n = comparison();
        skip();
        if (i_ < s_.size()) fail(QStringLiteral("sobra \"%1\"").arg(s_.mid(i_, 10)));
        return n;
    }

private:
    // Takes an index from 0, or -1 for the current place, and reports it one higher. Nodes store
    // their position already raised by one, which is why finish() subtracts 1 again.
    [[noreturn]] void fail(const QString& reason, qsizetype at = -1) const {
        throw ExpressionError(int((at < 0 ? i_ : at) + 1), reason);
    }
    [[noreturn]] void tooDeep(qsizetype at) const {
        fail(QStringLiteral("la expresión anida más de %1 niveles").arg(kMaxExpressionDepth), at);
    }
    // Counts a level of the parser's own recursion (parentheses, arguments, unary minus).
    struct Deeper {
        Parser& p;
        // A throw from here skips the destructor and leaves depth_ raised, which has no effect
        // because the exception ends the parse.
        explicit Deeper(Parser& parser) : p(parser) {
            if (++p.depth_ > kMaxExpressionDepth) p.tooDeep(p.i_);
        }
        ~Deeper() { --p.depth_; }
    };
    // A node with its arguments in place: refused when the tree grows too deep (a long
    // chain such as 1+1+...+1 nests without any parenthesis).
    NodePtr finish(NodePtr n) {
        // 1+2+3 is built as (1+2)+3 with height 3: each further operator adds a level to the tree
        // while the parser's recursion stays flat. Without this check such a chain would pass, and
        // walk() would recurse as deep as the chain is long.
        for (const NodePtr& a : n->args) n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxExpressionDepth) tooDeep(n->position - 1);
        return n;
    }
    void skip() {
        while (i_ < s_.size() && s_.at(i_).isSpace()) ++i_;
    }
    // Moves past the operator just on a match, but blanks before it are skipped even when the
    // result is false.
    bool take(QStringView op) {
        skip();
        if (!QStringView(s_).mid(i_).startsWith(op)) return false;
        i_ += op.size();
        return true;
    }
    NodePtr binary(QString op, NodePtr a, NodePtr b, qsizetype at) {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Binary;
        n->text = std::move(op);
        n->position = int(at + 1);
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return finish(std::move(n));
    }

    NodePtr comparison() {
        const Deeper deeper(*this);
        NodePtr a = concat();
        skip();
        const qsizetype at = i_;
        // The two-character operators come first: if "<" were tried before "<=", a<=b would be
        // left with "=b" as its right side.
        for (QStringView op : {u"<=", u">=", u"<>", u"=", u"<", u">"})
            if (take(op)) return binary(op.toString(), std::move(a), concat(), at);
        return a;
    }
    // A left-associative level: operands from `next`, joined by any of `ops`.
    NodePtr level(NodePtr (Parser::*next)(), std::initializer_list<QStringView> ops) {
        // Each operator found makes the tree so far its left operand, so 10-4-3 is (10-4)-3 and
        // gives 3. After a match the search starts again with the first operator, so those of one
        // level can be mixed in a chain.
        NodePtr a = (this->*next)();
        for (;;) {
            skip();
            const qsizetype at = i_;
            bool taken = false;
            for (QStringView op : ops)
                if (!taken && take(op)) {
                    a = binary(op.toString(), std::move(a), (this->*next)(), at);
                    taken = true;
                }
            if (!taken) return a;
        }
    }
    NodePtr concat() { return level(&Parser::additive, {u"&"}); }
    NodePtr additive() { return level(&Parser::term, {u"+", u"-"}); }
    NodePtr term() { return level(&Parser::unary, {u"*", u"/"}); }
    NodePtr unary() {
        skip();
        const qsizetype at = i_;
        if (take(u"-")) {
            const Deeper deeper(*this);
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->position = int(at + 1);
            // Calling itself allows --5, and taking a unary operand and not a whole term makes
            // -2*3 group as (-2)*3.
            n->args.push_back(unary());
            return finish(std::move(n));
        }
        return primary();
    }

    NodePtr primary() {
        skip();
        if (i_ >= s_.size()) fail(QStringLiteral("falta un valor al final"));
        const qsizetype at = i_;
        const QChar c = s_.at(i_);
        auto n = std::make_unique<Node>();
        n->position = int(at + 1);
        if (c == u'(') {
            ++i_;
            // Parentheses leave no node of their own, just the grouping; comparison() counts their
            // depth.
            NodePtr inner = comparison();
            if (!take(u")")) fail(QStringLiteral("falta el paréntesis de cierre"));
            return inner;
        }
        if (c.isDigit()) {
            while (i_ < s_.size() && s_.at(i_).isDigit()) ++i_;
            // A point must be followed by digits: 1.5 is a number and 1. is an error, while .5 is
            // refused further down as an unexpected character. No exponent is read, so 1e3 fails
            // on the remaining "e3".
            if (i_ < s_.size() && s_.at(i_) == u'.') {
                ++i_;
                if (i_ >= s_.size() || !s_.at(i_).isDigit())
                    fail(QStringLiteral("falta la parte decimal del número"));
                while (i_ < s_.size() && s_.at(i_).isDigit()) ++i_;
            }
            n->kind = Node::Kind::Number;
            n->number = s_.mid(at, i_ - at).toDouble();
            return n;
        }
        if (c == u'"' || c == u'\'') {
            ++i_;
            QString t;
            for (;;) {
                if (i_ >= s_.size()) fail(QStringLiteral("falta cerrar el texto"), at);
                if (s_.at(i_) == c) {
                    // A doubled quote stands for one, so 'it''s' gives it's. The other kind of
                    // quote needs no doubling inside the text.
                    if (i_ + 1 < s_.size() && s_.at(i_ + 1) == c) {
                        t += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t += s_.at(i_++);
            }
            n->kind = Node::Kind::Text;
            n->text = t;
            return n;
        }
        if (!nameStart(c)) fail(QStringLiteral("carácter no esperado \"%1\"").arg(c));
        while (i_ < s_.size() && namePart(s_.at(i_))) ++i_;
        QString name = s_.mid(at, i_ - at);
        // Tested before blanks are skipped, so a field reference has no blank around its point.
        // The node keeps both names joined by the point, and that is what the field callback
        // receives.
        if (i_ < s_.size() && s_.at(i_) == u'.') {
            ++i_;
            if (i_ >= s_.size() || !nameStart(s_.at(i_)))
                fail(QStringLiteral("falta el nombre del campo tras el punto"));
            const qsizetype f = i_;
            while (i_ < s_.size() && namePart(s_.at(i_))) ++i_;
            n->kind = Node::Kind::Field;
            n->text = name + u'.' + s_.mid(f, i_ - f);
            return n;
        }
        // A name is a function just when "(" follows, blanks allowed; a bare IF is read as a
        // calculated name. Function names ignore case.
        skip();
        if (i_ < s_.size() && s_.at(i_) == u'(') {
            ++i_;
            const QString upper = name.toUpper();
            int count = 0;
            if (upper == u"IF") {
                n->kind = Node::Kind::If;
                count = 3;
            } else if (upper == u"SUMA") {
                n->kind = Node::Kind::Sum;
                count = 1;
            } else if (upper == u"FORMATO") {
                n->kind = Node::Kind::Format;
                count = 2;
            } else {
                fail(QStringLiteral("función desconocida \"%1\"").arg(name), at);
            }
            // The count is exact: IF(a,b) fails for want of a comma, and IF(a,b,c,d) at the
            // missing closing parenthesis.
            for (int k = 0; k < count; ++k) {
                if (k > 0 && !take(u","))
                    fail(QStringLiteral("%1 lleva %2 argumentos separados por comas")
                             .arg(upper)
                             .arg(count));
                n->args.push_back(comparison());
            }
            if (!take(u")")) fail(QStringLiteral("falta el paréntesis de cierre de %1").arg(upper));
            return finish(std::move(n));
        }
        n->kind = Node::Kind::Calculated;
        n->text = name;
        return n;
    }

    // A reference, so the text must outlive the parser; in Expression::parse the parser is a
    // temporary that ends with its statement.
    const QString& s_;
    qsizetype i_ = 0;
    int depth_ = 0;
};

// Just a double counts as a number, and just a QDateTime as a date. The ExprContext callbacks have
// to return these types: an int is handled like text, and arithmetic with it gives no value.
bool isNumber(const QVariant& v) {
    return v.typeId() == QMetaType::Double;
}
bool isDate(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime;
}

// No value, zero, false and empty text are false. The text "0" is true, because text is tested for
// emptiness and not converted.
bool truth(const QVariant& v) {
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v)) return v.toDouble() != 0;
    if (isDate(v)) return true;
    return !v.toString().isEmpty();
}

// A missing operand gives a missing result, for "<>" too, and truth() takes that as false. Two
// numbers or two dates compare by value; other pairs compare by their text with case respected, so
// the text "10" comes before "9".
QVariant compare(const QString& op, const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) return {};
    int c = 0;
    if (isNumber(a) && isNumber(b)) {
        c = a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    } else if (isDate(a) && isDate(b)) {
        c = a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    } else {
        c = expressionText(a).compare(expressionText(b));
    }
    if (op == u"=") return c == 0;
    if (op == u"<>") return c != 0;
    if (op == u"<") return c < 0;
    if (op == u"<=") return c <= 0;
    if (op == u">") return c > 0;
    return c >= 0;
}

// Declared ahead because eval and evalBody call each other; evaluate() and evaluateSumArgument()
// start at the default depth 0.
QVariant eval(const Node& n, const ExprContext& cx, int depth = 0);

QVariant evalBody(const Node& n, const ExprContext& cx, int depth) {
    // Hides the outer eval within this function, so the children below are evaluated one level
    // deeper without passing the depth by hand.
    const auto eval = [depth](const Node& a, const ExprContext& c) {
        return report::eval(a, c, depth + 1);
    };
    switch (n.kind) {
        case Node::Kind::Number:
            return n.number;
        case Node::Kind::Text:
            return n.text;
        case Node::Kind::Field:
            return cx.field ? cx.field(n.text) : QVariant();
        case Node::Kind::Calculated:
            return cx.calculated ? cx.calculated(n.text) : QVariant();
        case Node::Kind::Sum:
            // The callback gets the node itself and can pass it to evaluateSumArgument; nothing is
            // added up here.
            return cx.sum ? cx.sum(n) : QVariant();
        case Node::Kind::Unary: {
            const QVariant v = eval(*n.args[0], cx);
            return isNumber(v) ? QVariant(-v.toDouble()) : QVariant();
        }
        case Node::Kind::If:
            // Just the chosen branch is evaluated. A condition without a value selects the third
            // argument.
            return truth(eval(*n.args[0], cx)) ? eval(*n.args[1], cx) : eval(*n.args[2], cx);
        case Node::Kind::Format: {
            const QVariant v = eval(*n.args[0], cx);
            // The result is text, so a formatted number can no longer take part in arithmetic. A
            // mask that is empty or missing gives the plain text of the value.
            return expressionText(v, expressionText(eval(*n.args[1], cx)));
        }
        case Node::Kind::Binary: {
            const QVariant a = eval(*n.args[0], cx);
            const QVariant b = eval(*n.args[1], cx);
            const QString& op = n.text;
            // A missing operand joins as empty text, unlike in arithmetic, where it makes the
            // whole result missing.
            if (op == u"&") return expressionText(a) + expressionText(b);
            if (op == u"+" || op == u"-" || op == u"*" || op == u"/") {
                if (!isNumber(a) || !isNumber(b)) return {};
                const double x = a.toDouble(), y = b.toDouble();
                if (op == u"+") return x + y;
                if (op == u"-") return x - y;
                if (op == u"*") return x * y;
                // Dividing by zero gives no value, so the result is missing and not infinite.
                if (y == 0) return {};
                return x / y;
            }
            return compare(op, a, b);
        }
    }
    return {};
}

// Parsed trees are never deeper than the limit; a tree built otherwise stops here too, before
// the stack does.
QVariant eval(const Node& n, const ExprContext& cx, int depth) {
    // The root has depth 0, so a tree as high as finish() allows has its deepest node one below
    // the limit and passes.
    if (depth >= kMaxExpressionDepth)
        throw ExpressionError(n.position, QStringLiteral("la expresión anida más de %1 niveles")
                                              .arg(kMaxExpressionDepth));
    return evalBody(n, cx, depth);
}

// Visits a node before its arguments and these from left to right, so references come out in the
// order of the text. An empty tree is accepted and visits nothing.
void walk(const Node* n, const std::function<void(const Node&)>& f) {
    if (!n) return;
    f(*n);
    for (const auto& a : n->args) walk(a.get(), f);
}

}  // namespace

ExpressionError::ExpressionError(int position, const QString& reason)
    : std::runtime_error(reason.toStdString()),
      position_(position),
      reason_(reason),
      message_(QStringLiteral("Error en la expresión, posición %1: %2").arg(position).arg(reason)) {
}

// Defined here because ExprNode is a complete type in this file.
Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;

// A syntax error leaves as an ExpressionError, so a half-built expression is not returned.
Expression Expression::parse(const QString& text) {
    Expression e;
    e.text_ = text;
    e.root_ = Parser(text).run();
    return e;
}

namespace {

std::vector<Expression::Reference> referencesUnder(const Node* root) {
    std::vector<Expression::Reference> out;
    walk(root, [&](const Node& n) {
        if (n.kind == Node::Kind::Field || n.kind == Node::Kind::Calculated)
            out.push_back({n.text, n.position, n.kind == Node::Kind::Calculated});
    });
    return out;
}

}  // namespace

// Names inside SUMA are included, since the walk enters its argument; sumReferences gives those of
// one sum alone. A name used twice is listed twice, with the position of each use.
std::vector<Expression::Reference> Expression::references() const {
    return referencesUnder(root_.get());
}

std::vector<Expression::Reference> sumReferences(const ExprNode& sum) {
    return sum.args.empty() ? std::vector<Expression::Reference>()
                            : referencesUnder(sum.args[0].get());
}

// The pointers lead into this expression's tree and are valid no longer than that tree. A SUMA
// inside another is listed after the outer one.
std::vector<const ExprNode*> Expression::sums() const {
    std::vector<const ExprNode*> out;
    walk(root_.get(), [&](const Node& n) {
        if (n.kind == Node::Kind::Sum) out.push_back(&n);
    });
    return out;
}

// A default-constructed Expression has no tree and gives no value.
QVariant evaluate(const Expression& expression, const ExprContext& context) {
    return expression.root() ? eval(*expression.root(), context) : QVariant();
}

QVariant evaluateSumArgument(const ExprNode& sum, const ExprContext& context) {
    return sum.args.empty() ? QVariant() : eval(*sum.args[0], context);
}

// Leaves out untouched when the value is not a number, so the caller must check the result before
// using it.
bool numberOf(const QVariant& value, double& out) {
    if (!isNumber(value)) return false;
    out = value.toDouble();
    return true;
}

// The mask applies to numbers and dates; booleans and text ignore it.
QString expressionText(const QVariant& v, const QString& mask) {
    if (!v.isValid()) return {};
    if (isNumber(v))
        return mask.isEmpty() ? text::shortestNumber(v.toDouble())
                              : text::formatNumber(v.toDouble(), mask);
    if (isDate(v)) {
        const QDateTime d = v.toDateTime();
        if (!mask.isEmpty()) return data::formatDateTimeMask(d, mask);
        // A time of exactly midnight is taken as a date without a time, and just the date is
        // shown.
        return d.time() == QTime(0, 0) ? text::formatDate(d.date()) : text::formatDateTime(d);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    return v.toString();
}

}  // namespace report
