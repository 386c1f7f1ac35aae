// Label rows through the two standard delivery-note templates (10 x 15, one label a page; A4
// sheet of 2 x 4) into a PDF: layout and painting together (the program's path: the pages
// prepared from the rows, then written), against a bare QPdfWriter loop that draws the same
// texts in the same fonts, pictures, lines and bars at the same places, each picture decoded
// once. Prints both sides per round (min, median, max), the time per page of both, the ratio
// and its goal (1.5x), and how the time per page grows from 1,000 to 10,000 rows (goal: flat,
// 1.25x at most). Figures are medians of five rounds after a warm-up.
//
//   bench_listados            N = 1,000 and 10,000 rows
//   bench_listados --smoke    N = 100, to check that it runs
#include "output/TDatosInformes.h"
#include "output/plantillasestandar.h"
#include "platform/barcode/barcode.h"
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/render.h"

#include "medidas.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The same pages drawn straight onto the writer: every text in its font, alignment and box,
// every picture, line, box and bar the layout placed, with their pens. What the program adds
// (the layout itself, the check that a text fits its box and the cut of one that does not) is
// left out.
double bare(const report::Document& doc) {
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
    std::optional<report::Font> fuente;
    std::map<QByteArray, QImage> imagenes;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) writer.newPage();
        for (const report::Primitive& item : doc.pages[i].items) {
            const QRectF r(item.rect.x() * k, item.rect.y() * k, item.rect.width() * k,
                           item.rect.height() * k);
            switch (item.kind) {
                case report::Primitive::Kind::Text: {
                    if (!fuente || !(*fuente == item.font)) {
                        // the face the program prints the family in, as the real painter
                        p.setFont(report::qtFont(item.font, k));
                        p.setPen(Qt::black);
                        fuente = item.font;
                    }
                    const Qt::Alignment alineacion =
                        item.align == report::Align::Center  ? Qt::AlignHCenter
                        : item.align == report::Align::Right ? Qt::AlignRight
                                                             : Qt::AlignLeft;
                    p.drawText(
                        r, int(alineacion | Qt::AlignTop) | (item.wrap ? int(Qt::TextWordWrap) : 0),
                        item.text);
                    break;
                }
                case report::Primitive::Kind::Bars:
                    barcode::paint(p, r, item.bars);
                    break;
                case report::Primitive::Kind::Image: {
                    auto it = imagenes.find(item.image);
                    if (it == imagenes.end())
                        it = imagenes.emplace(item.image, QImage::fromData(item.image)).first;
                    p.drawImage(r, it->second);
                    break;
                }
                case report::Primitive::Kind::Line:
                    p.setPen(QPen(Qt::black, std::max(1.0, item.lineWidth * k)));
                    fuente.reset();
                    p.drawLine(QLineF(item.line.p1() * k, item.line.p2() * k));
                    break;
                case report::Primitive::Kind::Rect:
                    p.setPen(QPen(Qt::black, std::max(1.0, item.lineWidth * k)));
                    fuente.reset();
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                    break;
            }
        }
    }
    p.end();
    if (out.isEmpty()) return -1;
    return double(reloj.nsecsElapsed()) / 1e6;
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
    std::printf("ms per round (min / median / max), %d rounds after a warm-up\n", smoke ? 2 : 5);
    std::printf("%-9s %6s %6s %-28s %-28s %17s %6s\n", "template", "rows", "pages", "report",
                "bare QPdfWriter", "ms/page rep/bare", "ratio");
    // each template's median time per page on both sides, at each size
    std::map<std::string, std::vector<std::pair<double, double>>> porPagina;
    for (int n : tamanos) {
        llenar(informes, n);
        for (const auto& [nombre, plantilla] : plantillas) {
            int paginas = 0;
            const report::Document muestra = informes.PrepararPaginas(plantilla);
            paginas = int(muestra.pages.size());
            const bench::Rondas r = bench::rondasPorLados(
                {
                    [&] {
                        QElapsedTimer reloj;
                        reloj.start();
                        const report::Document doc = informes.PrepararPaginas(plantilla);
                        const QByteArray pdf = report::toPdf(doc);
                        if (pdf.isEmpty() || int(doc.pages.size()) != paginas) return -1.0;
                        return double(reloj.nsecsElapsed()) / 1e6;
                    },
                    [&] { return bare(muestra); },
                },
                smoke ? 2 : 5);
            if (r[0].minimo < 0 || r[1].minimo < 0) return 1;
            const double ratio = r[0].mediana / r[1].mediana;
            porPagina[nombre].push_back({r[0].mediana / paginas, r[1].mediana / paginas});
            std::printf("%-9s %6d %6d %-28s %-28s %8.3f/%-8.3f %6.2f  goal <= 1.5x: %s\n", nombre,
                        n, paginas, r[0].texto().c_str(), r[1].texto().c_str(),
                        r[0].mediana / paginas, r[1].mediana / paginas, ratio,
                        bench::cumple(ratio, 1.5));
            std::fflush(stdout);
        }
    }
    // flat per page: the time of a page at the largest size against the smallest
    if (tamanos.size() > 1)
        for (const auto& [nombre, plantilla] : plantillas) {
            const auto& v = porPagina[nombre];
            const double crece = v.back().first / v.front().first;
            std::printf(
                "%-9s ms/page at %d / %d rows: report %.3f / %.3f (%.2fx), bare %.3f / "
                "%.3f (%.2fx)  goal flat, <= 1.25x: %s\n",
                nombre, tamanos.back(), tamanos.front(), v.back().first, v.front().first, crece,
                v.back().second, v.front().second, v.back().second / v.front().second,
                bench::cumple(crece, 1.25));
        }
    return 0;
}
