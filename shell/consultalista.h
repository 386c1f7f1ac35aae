#pragma once

#include "components/TvdIBQuery.h"

#include <QHash>
#include <QString>

// The column references of a select's first line, by the name each result field takes:
// "Z.NOMBREZONA" for "Z.NOMBREZONA" and for "Z.NOMBREZONA AS NOMBRE"; expressions have none.
// Names are upper-cased.
QHash<QString, QString> OrigenesDeColumnas(const QString& PrimeraLinea);

// The query of a list window. Its SQL is one line of columns, tables and joins, then the WHERE
// line, then the ORDER BY line, so the filter and order builders can rewrite the lines between.
// After every open each field takes as its origin the column reference the first line writes
// for it (the alias included), which those builders put back into the SQL.
class TConsultaLista : public TvdIBQuery {
public:
    using TvdIBQuery::TvdIBQuery;

protected:
    void doAfterOpen() override;
};
