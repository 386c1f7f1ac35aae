// Label rows through the two standard delivery-note templates (10 x 15, one label a page; A4
// sheet of 2 x 4) into a PDF: layout and painting together, against a bare QPdfWriter loop
// that draws the same texts and bars at the same places. Prints the times, the time per page and
// the ratio.
//
//   bench_listados            N = 1,000 and 10,000 rows
//   bench_listados --smoke    N = 100, to check that it runs
#include "output/TDatosInformes.h"
#include "output/plantillasestandar.h"
#include "platform/barcode/barcode.h"
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/render.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {

void llenar(TDatosInformes& informes, int filas) {
    TvdRxMemoryData& t = informes.RxMDEtiquetasAlbaranesVenta;
    t.close();
    t.open();
    for (int i = 0; i < filas; ++i)
        t.appendRecord(
            {100000 + i, 1, 7, 3.0, QVariant(), QStringLiteral("Notas"),
             QStringLiteral("Entregar por la mañana"), 1,
             QStringLiteral("TRK%1").arg(i, 10, 10, QLatin1Char('0')), 1 + i % 3,
             QStringLiteral("Cliente %1\nCalle Mayor, %2\n28001 MADRID").arg(i).arg(i % 90),
             QStringLiteral("REF-%1").arg(i), QStringLiteral("MRW"),
             QDateTime(QDate(2024, 5, 6), QTime(10, 0), Qt::UTC), QStringLiteral("A"), i + 1,
             12.5});
}

// The same pages drawn straight onto the writer: every text and bar the layout placed.
qint64 bare(const report::Document& doc) {
    QElapsedTimer reloj;
    reloj.start();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    writer.setPageSize(
        QPageSize(QSizeF(doc.pages[0].width, doc.pages[0].height), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const double k = 600 / 25.4;
    QPainter p(&writer);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(40);
    p.setFont(font);
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) writer.newPage();
        for (const report::Primitive& item : doc.pages[i].items) {
            const QRectF r(item.rect.x() * k, item.rect.y() * k, item.rect.width() * k,
                           item.rect.height() * k);
            if (item.kind == report::Primitive::Kind::Text)
                p.drawText(r, item.text);
            else if (item.kind == report::Primitive::Kind::Bars)
                barcode::paint(p, r, item.bars);
        }
    }
    p.end();
    return reloj.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const QList<int> tamanos = smoke ? QList<int>{100} : QList<int>{1000, 10000};
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    // the company row the templates print in their header
    data::MemoryDataSet empresa;
    empresa.addField(QStringLiteral("NOMBRE"), data::FieldType::String, 50);
    empresa.addField(QStringLiteral("DIRECCION"), data::FieldType::String, 128);
    empresa.open();
    empresa.appendRecord({QStringLiteral("Distribuciones Norte"), QStringLiteral("Polígono 3")});
    informes.DataSetsListado.add(QStringLiteral("tEmpresas"), &empresa);
    const std::pair<const char*, report::Report> plantillas[] = {
        {"10x15", plantillas::EtiquetaAlbaran10x15()}, {"A4 2x4", plantillas::HojaEtiquetasA4()}};
    std::printf("%-8s %8s %7s %12s %12s %12s %7s\n", "plantilla", "filas", "paginas", "informe ms",
                "ms/pagina", "directo ms", "ratio");
    for (int n : tamanos) {
        llenar(informes, n);
        for (const auto& [nombre, plantilla] : plantillas) {
            QElapsedTimer reloj;
            reloj.start();
            const report::Document doc = informes.PrepararPaginas(plantilla);
            const QByteArray pdf = report::toPdf(doc);
            const qint64 informe = reloj.nsecsElapsed();
            const qint64 directo = bare(doc);
            if (pdf.isEmpty()) return 1;
            const double paginas = double(doc.pages.size());
            std::printf("%-9s %8d %7d %12.1f %12.3f %12.1f %7.2f\n", nombre, n, int(paginas),
                        informe / 1e6, informe / 1e6 / paginas, directo / 1e6,
                        double(informe) / double(directo));
        }
    }
    return 0;
}
