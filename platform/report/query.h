#pragma once

#include "platform/report/model.h"

#include <QStringList>
#include <QVariant>
#include <QVariantHash>

namespace data {
class DataSet;
}

namespace report {

// Runs a template's queries. The report layer knows no database: the application gives one
// (output/ runs them on the host database, read only). Every refusal is a LayoutError whose
// text names the query.
class QueryRunner {
public:
    virtual ~QueryRunner() = default;
    // Refuses a text the database does not take as one SELECT.
    virtual void check(const Query& query) = 0;
    // The names of its columns (checked first), for the designer.
    virtual QStringList columns(const Query& query) = 0;
    // Runs it (checked first) with the values by parameter name (upper case); the rows stay
    // readable until the same query runs again or the runner ends.
    virtual data::DataSet* run(const Query& query, const QVariantHash& values) = 0;
};

// A fixed parameter's value: the text, the number or the date (as a wall-clock QDateTime in
// Qt::UTC) it holds. Throws LayoutError naming the query and the parameter when the text is
// not of its kind. Not for ParamKind::Field.
QVariant fixedParamValue(const Query& query, const QueryParam& param);

// Whether a query reads `dataset` by one of its parameters (its rows follow that dataset).
bool queryFollows(const Query& query, const QString& dataset);

// The fault of the template's sub-detail: a sub-detail band without a query, or with one the
// template does not have or that drives the detail, on a sheet of labels, or a sub-detail
// header or footer without a sub-detail band. Empty when there is none.
QString subDetailFault(const Report& report);

// The first fault of the template's queries and expressions that the designer must refuse:
// an expression that does not parse (with its position), a calculated field unknown or using
// itself, a query without name, twice the same name, a parameter without binding or a fixed
// value not of its kind, a fault of the sub-detail (subDetailFault). Empty when there is none. The
// queries' texts are checked by the runner.
QString templateFault(const Report& report);
// templateFault, then each query's text checked by the runner (none: a template with queries
// has nothing to check them with, which is a fault too).
QString templateFault(const Report& report, QueryRunner* runner);

}  // namespace report
