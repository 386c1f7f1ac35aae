// An Excel export of a table of 45 columns (texts, integers, numbers, dates, dates with time, as
// the shipment window's copy holds) against a bare libxlsxwriter loop that writes the same
// cells, with the same formats, from values made beforehand: the least any export must do.
// Prints the medians and the ratio.
//
//   bench_excel            10,000 rows
//   bench_excel --smoke    300 rows, to check that it runs
#include "medidas.h"
#include "output/exportacionexcel.h"
#include "platform/data/memorydataset.h"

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

// What the bare loop writes: each cell as the library takes it.
struct Celda {
    int tipo = 0;  // 0 text, 1 number, 2 date
    std::string texto;
    double numero = 0;
    lxw_datetime fecha{};
};

double exportar(data::DataSet& t, const QStringList& columnas, const QString& fichero) {
    QElapsedTimer r;
    r.start();
    if (!ExportarColumnasExcel(t, columnas, fichero)) std::fprintf(stderr, "cancelled\n");
    return r.nsecsElapsed() / 1e6;
}

double desnudo(const std::vector<std::vector<Celda>>& filas, const QStringList& titulos,
               const QString& fichero) {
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
    for (int c = 0; c < titulos.size(); ++c)
        worksheet_write_string(hoja, 0, lxw_col_t(c), titulos[c].toUtf8().constData(), texto);
    for (size_t f = 0; f < filas.size(); ++f)
        for (size_t c = 0; c < filas[f].size(); ++c) {
            const Celda& v = filas[f][c];
            const lxw_row_t fila = lxw_row_t(f + 1);
            if (v.tipo == 0)
                worksheet_write_string(hoja, fila, lxw_col_t(c), v.texto.c_str(), texto);
            else if (v.tipo == 1)
                worksheet_write_number(hoja, fila, lxw_col_t(c), v.numero, nullptr);
            else
                worksheet_write_datetime(hoja, fila, lxw_col_t(c),
                                         const_cast<lxw_datetime*>(&v.fecha), fecha);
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
    std::vector<std::vector<Celda>> celdas(static_cast<size_t>(filas),
                                           std::vector<Celda>(static_cast<size_t>(kColumnas)));
    for (int f = 0; f < filas; ++f) {
        QVariantList v;
        for (int c = 0; c < kColumnas; ++c) {
            v << valor(f, c);
            Celda& x = celdas[size_t(f)][size_t(c)];
            switch (tipoDe(c)) {
                case data::FieldType::String:
                    x.texto = v.last().toString().toStdString();
                    break;
                case data::FieldType::Integer:
                case data::FieldType::Float:
                    x.tipo = 1;
                    x.numero = v.last().toDouble();
                    break;
                case data::FieldType::Date: {
                    const QDate d = v.last().toDate();
                    x.tipo = 2;
                    x.fecha = {d.year(), d.month(), d.day(), 0, 0, 0};
                    break;
                }
                default:
                    x.texto = v.last().toDateTime().toString("dd/MM/yyyy hh:mm:ss").toStdString();
            }
        }
        t.appendRecord(v);
    }

    const QString a = QDir(carpeta.path()).filePath("exportacion.xlsx");
    const QString b = QDir(carpeta.path()).filePath("desnudo.xlsx");
    const std::vector<double> m = bench::medianasPorRondas(
        {[&] { return exportar(t, titulos, a); }, [&] { return desnudo(celdas, titulos, b); }},
        smoke ? 2 : bench::kRondas);
    const double ratio = m[1] > 0 ? m[0] / m[1] : 0;
    std::printf(
        "Excel export, %d rows x %d columns: %.1f ms; bare libxlsxwriter loop: %.1f ms; "
        "ratio %.2f (goal <= 2.00: %s)\n",
        filas, kColumnas, m[0], m[1], ratio, bench::cumple(ratio, 2.0));
    return 0;
}
