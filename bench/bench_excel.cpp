// An Excel export of a table of 45 columns (texts, integers, numbers, dates, dates with time, as
// the shipment window's copy holds) against a bare libxlsxwriter loop that writes the same
// cells, with the same formats, converting the same values of the same table as it goes (each
// value read, a text to UTF-8, a number to double, a date to the library's date, a date with
// time to its text): the least any export of that table must do. The export also measures
// each column's width and checks each cell. Prints both sides' rounds (min / median / max)
// and the ratio against its goal (1.3x).
//
//   bench_excel            10,000 rows
//   bench_excel --smoke    300 rows, to check that it runs
#include "medidas.h"
#include "output/exportacionexcel.h"
#include "platform/data/memorydataset.h"
#include "platform/text/formats.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kColumnas = 45;

data::FieldType tipoDe(int c) {
    if (c < 25) return data::FieldType::String;
    if (c < 33) return data::FieldType::Integer;
    if (c < 41) return data::FieldType::Float;
    if (c < 43) return data::FieldType::Date;
    return data::FieldType::DateTime;
}

QVariant valor(int fila, int c) {
    switch (tipoDe(c)) {
        case data::FieldType::String:
            return QStringLiteral("Texto %1 de la columna %2 ñ").arg(fila).arg(c);
        case data::FieldType::Integer:
            return fila * 7 + c;
        case data::FieldType::Float:
            return fila * 0.25 + c;
        case data::FieldType::Date:
            return QDate(2024, 1, 1).addDays(fila % 700);
        default:
            return QDateTime(QDate(2024, 1, 1).addDays(fila % 700), QTime(fila % 24, 30, 0),
                             Qt::UTC);
    }
}

double exportar(data::DataSet& t, const QStringList& columnas, const QString& fichero) {
    QElapsedTimer r;
    r.start();
    if (!ExportarColumnasExcel(t, columnas, fichero)) std::fprintf(stderr, "cancelled\n");
    return r.nsecsElapsed() / 1e6;
}

double desnudo(const data::DataSet& t, const QString& fichero) {
    QElapsedTimer r;
    r.start();
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook* libro = workbook_new_opt(QFile::encodeName(fichero).constData(), &o);
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Hoja1");
    lxw_format* texto = workbook_add_format(libro);
    format_set_num_format(texto, "@");
    lxw_format* fecha = workbook_add_format(libro);
    format_set_num_format(fecha, "dd/mm/yyyy");
    std::vector<const data::Field*> campos;
    for (int c = 0; c < t.fieldCount(); ++c) campos.push_back(t.field(c));
    for (size_t c = 0; c < campos.size(); ++c)
        worksheet_write_string(hoja, 0, lxw_col_t(c),
                               campos[c]->displayLabel().toUtf8().constData(), texto);
    for (int f = 0; f < t.recordCount(); ++f)
        for (size_t c = 0; c < campos.size(); ++c) {
            const QVariant v = t.valueAt(f, *campos[c]);
            const lxw_row_t fila = lxw_row_t(f + 1);
            switch (tipoDe(int(c))) {
                case data::FieldType::String:
                    worksheet_write_string(hoja, fila, lxw_col_t(c),
                                           v.toString().toUtf8().constData(), texto);
                    break;
                case data::FieldType::Date: {
                    const QDate d = v.toDate();
                    lxw_datetime x{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(hoja, fila, lxw_col_t(c), &x, fecha);
                    break;
                }
                case data::FieldType::DateTime:
                    worksheet_write_string(
                        hoja, fila, lxw_col_t(c),
                        text::formatDateTime(v.toDateTime()).toUtf8().constData(), texto);
                    break;
                default:
                    worksheet_write_number(hoja, fila, lxw_col_t(c), v.toDouble(), nullptr);
            }
        }
    workbook_close(libro);
    return r.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int filas = smoke ? 300 : 10000;
    QTemporaryDir carpeta;

    data::MemoryDataSet t;
    QStringList titulos;
    for (int c = 0; c < kColumnas; ++c) {
        t.addField(QStringLiteral("CAMPO%1").arg(c), tipoDe(c), 60);
        titulos << QStringLiteral("CAMPO%1").arg(c);
    }
    t.open();
    for (int f = 0; f < filas; ++f) {
        QVariantList v;
        for (int c = 0; c < kColumnas; ++c) v << valor(f, c);
        t.appendRecord(v);
    }

    const QString a = QDir(carpeta.path()).filePath("exportacion.xlsx");
    const QString b = QDir(carpeta.path()).filePath("desnudo.xlsx");
    const bench::Rondas m = bench::rondasPorLados(
        {[&] { return exportar(t, titulos, a); }, [&] { return desnudo(t, b); }},
        smoke ? 2 : bench::kRondas);
    const double ratio = m[1].mediana > 0 ? m[0].mediana / m[1].mediana : 0;
    std::printf("Excel export, %d rows x %d columns (ms, min / median / max): export %s; bare "
                "loop converting the same values %s; ratio %.2f (goal <= 1.30: %s)\n",
                filas, kColumnas, m[0].texto().c_str(), m[1].texto().c_str(), ratio,
                bench::cumple(ratio, 1.3));
    return 0;
}
