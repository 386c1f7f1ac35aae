#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace data {
class DataSet;
}

// The sheet of an Excel export, without the window: the rows of a dataset under the columns a
// user chose.

// One column a grid over `Origen` offers: its title (the field's display label) and field.
struct ColumnaExportable {
    QString Titulo;
    QString Campo;
};
// The visible fields of `Origen`, in order: the columns of a plain grid over it.
QList<ColumnaExportable> ColumnasExportables(const data::DataSet& Origen);

// Writes every row of `Origen` (fetched to the end) to a new workbook "Fichero": sheet "Hoja1",
// portrait, row 1 the titles of `ColumnasVisualizar` that name a column (the last one when
// several share a title; others are skipped and the columns close up), a row per record below.
// Text fields go as text formatted "@", date-and-time fields as their text "dd/mm/yyyy
// hh:nn:ss" ("dd/mm/yyyy" at 00:00:00) formatted "@", dates as date cells, numbers as numbers,
// NULL as an empty cell; a blob or untyped field keeps its title over empty cells. A cell that
// cannot be written stays empty and the export goes on. The dataset's current row and its
// controls are left as they were. `Progreso` (may be empty) hears each record written (from 1)
// and returning false stops the export: nothing is saved and the result is false. Throws
// excel::Error naming the file when the workbook cannot be written; an existing file of that
// name is replaced only by a complete workbook.
bool ExportarColumnasExcel(data::DataSet& Origen, const QStringList& ColumnasVisualizar,
                           const QString& Fichero,
                           const std::function<bool(int Registro)>& Progreso = {});
