/*
 * Writes the records of a dataset to a one-sheet workbook under the column titles it is given.
 * ColumnasExportables turns the visible fields into pairs of title and field name;
 * ExportarColumnasExcel matches the wanted titles against them, fixes once per column how its
 * values are written, and then passes each record's cells to escribir. A cell that fails is logged
 * and the loop goes on. The workbook is saved as the last step, so an export stopped by the
 * progress callback returns before it.
 */
#include "output/exportacionexcel.h"

#include "platform/data/dataset.h"
#include "platform/excel/xlsx.h"
#include "platform/text/formats.h"

#include <QDebug>

#include <vector>

namespace {

// How a column's values reach the sheet, chosen once from the field type so that the row loop does
// not look at types again.
enum class Escritura { Texto, FechaHora, Fecha, Hora, Numero, Logico, Ninguna };

Escritura escrituraDe(data::FieldType Tipo) {
    using data::FieldType;
    switch (Tipo) {
        case FieldType::String:
        case FieldType::Memo:
            return Escritura::Texto;
        case FieldType::DateTime:
            return Escritura::FechaHora;
        case FieldType::Date:
            return Escritura::Fecha;
        case FieldType::Time:
            return Escritura::Hora;
        case FieldType::Boolean:
            return Escritura::Logico;
        case FieldType::Unknown:
        case FieldType::Blob:
            return Escritura::Ninguna;
        default:
            // Unknown and Blob are ruled out above, so what arrives here is either numeric or has
            // no form on the sheet.
            return data::isNumericType(Tipo) ? Escritura::Numero : Escritura::Ninguna;
    }
}

// Campo is borrowed from the dataset's own field list, so the fields must outlive the export.
struct ColumnaHoja {
    const data::Field* Campo;
    Escritura Como;
};

// A timestamp field's value may arrive as a plain date; it becomes midnight UTC, which escribir
// then prints as the date alone.
QDateTime fechaHora(const QVariant& Valor) {
    if (Valor.typeId() == QMetaType::QDate) return QDateTime(Valor.toDate(), QTime(0, 0), Qt::UTC);
    return Valor.toDateTime();
}

bool escribir(excel::SheetWriter& Hoja, int Fila, int Columna, const data::DataSet& Origen,
              int Registro, const ColumnaHoja& C) {
    const QVariant Valor = Origen.valueAt(Registro, *C.Campo);
    // A null counts as written: the cell stays empty and no warning is logged.
    if (!Valor.isValid() || Valor.isNull()) return true;
    switch (C.Como) {
        case Escritura::Texto:
            // The false asks textAt for the field's edit text instead of its display text.
            return Hoja.writeText(Fila, Columna, Origen.textAt(Registro, *C.Campo, false));
        case Escritura::FechaHora: {
            const QDateTime Momento = fechaHora(Valor);
            return Hoja.writeText(Fila, Columna,
                                  Momento.time() == QTime(0, 0) ? text::formatDate(Momento.date())
                                                                : text::formatDateTime(Momento));
        }
        case Escritura::Fecha:
            return Hoja.writeDate(Fila, Columna,
                                  Valor.typeId() == QMetaType::QDateTime ? Valor.toDateTime().date()
                                                                         : Valor.toDate());
        case Escritura::Hora:
            return Hoja.writeTime(Fila, Columna,
                                  Valor.typeId() == QMetaType::QDateTime ? Valor.toDateTime().time()
                                                                         : Valor.toTime());
        case Escritura::Numero:
            return Hoja.writeNumber(Fila, Columna, Valor.toDouble());
        case Escritura::Logico:
            return Hoja.writeBoolean(Fila, Columna, Valor.toBool());
        case Escritura::Ninguna:
            return true;
    }
    return true;
}

}  // namespace

QList<ColumnaExportable> ColumnasExportables(const data::DataSet& Origen) {
    QList<ColumnaExportable> Columnas;
    for (int i = 0; i < Origen.fieldCount(); ++i) {
        const data::Field* f = Origen.field(i);
        if (f->visible()) Columnas.append({f->displayLabel(), f->fieldName()});
    }
    return Columnas;
}

bool ExportarColumnasExcel(data::DataSet& Origen, const QStringList& ColumnasVisualizar,
                           const QString& Fichero,
                           const std::function<bool(int Registro)>& Progreso) {
    const QList<ColumnaExportable> Disponibles = ColumnasExportables(Origen);
    std::vector<ColumnaHoja> Columnas;
    for (const QString& Titulo : ColumnasVisualizar) {
        const data::Field* Campo = nullptr;
        for (const ColumnaExportable& c : Disponibles)
            if (c.Titulo == Titulo) Campo = Origen.findField(c.Campo);  // the last one counts
        // Titles that match nothing add no entry, so the position in Columnas is the sheet column
        // and no gap is left.
        if (Campo) Columnas.push_back({Campo, escrituraDe(Campo->dataType())});
    }

    excel::SheetWriter Hoja(Fichero, QStringLiteral("Hoja1"));
    Hoja.setPortrait();
    for (size_t c = 0; c < Columnas.size(); ++c)
        Hoja.writeText(0, int(c), Columnas[c].Campo->displayLabel());
    // A closed dataset still gives a workbook, with the title row only.
    if (Origen.active()) {
        Origen.fetchAll();
        for (int r = 0; r < Origen.recordCount(); ++r) {
            // Sheet rows count from 0 and row 0 holds the titles, so record 0 goes to row 1. The
            // warning counts from 1 as a reader of the sheet does, hence r + 2: record 0 is
            // reported as row 2.
            for (size_t c = 0; c < Columnas.size(); ++c)
                if (!escribir(Hoja, r + 1, int(c), Origen, r, Columnas[c]))
                    qWarning().noquote() << QStringLiteral(
                                                "Excel: no se pudo escribir la celda "
                                                "de la fila %1, columna %2 (%3)")
                                                .arg(r + 2)
                                                .arg(c + 1)
                                                .arg(Columnas[c].Campo->fieldName());
            if (Progreso && !Progreso(r + 1)) return false;
        }
    }
    Hoja.save();
    return true;
}
