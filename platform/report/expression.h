#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The expressions of templates: a small language read into a tree and evaluated by walking it,
// so a template can never run code.
//
//   field references   dataset.FIELD          calculated fields   NAME (of the template)
//   numbers            12  3.5                texts               "a" 'b' (a doubled quote is one)
//   arithmetic         + - * / and unary -    concatenation       &
//   comparisons        = <> < <= > >=         parentheses
//   IF(condition, then, else)   SUMA(x): x summed over the band's rows
//   FORMATO(x, "mask"): a number with the Spanish numeric masks ("#,##0.00"), a date with the
//   date masks ("dd/mm/yyyy")
//
// Values are numbers (double), texts, dates (QDateTime) and truth values; null is an invalid
// QVariant. Null or a value of the wrong kind in arithmetic gives null, as does a division by
// zero; texts print as they are, numbers in the shortest Spanish form, dates as dd/mm/yyyy.
namespace report {

// How deeply an expression may nest (parentheses, arguments, operators in a chain): past it the
// text does not parse, so that neither reading nor evaluating it can exhaust the stack.
inline constexpr int kMaxExpressionDepth = 100;

// A text that does not parse; the position counts characters from 1.
class ExpressionError : public std::runtime_error {
public:
    ExpressionError(int position, const QString& reason);
    int position() const { return position_; }
    const QString& reason() const { return reason_; }
    // "Error en la expresión, posición N: reason"
    const QString& message() const { return message_; }

private:
    int position_;
    QString reason_;
    QString message_;
};

struct ExprNode;

class Expression {
public:
    Expression();
    ~Expression();
    Expression(const Expression&);
    Expression& operator=(const Expression&);

    // Throws ExpressionError.
    static Expression parse(const QString& text);

    const QString& text() const { return text_; }
    bool empty() const { return !root_; }
    const ExprNode* root() const { return root_.get(); }

    // What the expression reads, each name with its position: "dataset.FIELD" references and
    // calculated-field names.
    struct Reference {
        QString name;
        int position = 0;
        bool calculated = false;
    };
    std::vector<Reference> references() const;
    // The SUMA(...) nodes, in reading order.
    std::vector<const ExprNode*> sums() const;

private:
    QString text_;
    std::shared_ptr<const ExprNode> root_;
};

struct ExprContext {
    // The value of "dataset.FIELD" on its current row.
    std::function<QVariant(const QString& source)> field;
    // The value of a calculated field of the template.
    std::function<QVariant(const QString& name)> calculated;
    // The value of a SUMA node for the band being printed.
    std::function<QVariant(const ExprNode& sum)> sum;
};

QVariant evaluate(const Expression& expression, const ExprContext& context);
// The argument of a SUMA node on the current row (what the band adds up).
QVariant evaluateSumArgument(const ExprNode& sum, const ExprContext& context);
// What the argument of a SUMA node reads, as Expression::references gives it.
std::vector<Expression::Reference> sumReferences(const ExprNode& sum);
// The number a value adds to a sum; false for null and non-numbers.
bool numberOf(const QVariant& value, double& out);

// A value as printed, with a mask when given (numbers and dates).
QString expressionText(const QVariant& value, const QString& mask = {});

}  // namespace report
