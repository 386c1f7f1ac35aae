// A listing whose detail prints the last of a chain of 32 calculated fields, each reading the
// one before twice, and whose summary sums it: the time per row of the layout (each field is
// evaluated once a row, so the chain costs 32 evaluations, not 2^32). Goal: one row well under
// a millisecond; the median of the rounds after a warm-up, with the fastest and slowest.
//
//   bench_calculados            N = 10,000 rows
//   bench_calculados --smoke    N = 100, to check that it runs
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"

#include "medidas.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

report::Report cadena(int eslabones) {
    report::Report r;
    r.name = QStringLiteral("Cadena");
    r.dataset = QStringLiteral("T");
    r.calculated = {{QStringLiteral("C1"), QStringLiteral("T.Importe")}};
    for (int i = 2; i <= eslabones; ++i)
        r.calculated.push_back({QStringLiteral("C%1").arg(i),
                                QStringLiteral("(C%1 + C%1) / 2 + 1").arg(i - 1)});
    report::Band detalle;
    detalle.height = 5;
    report::Element e;
    e.kind = report::ElementKind::Field;
    e.width = 40;
    e.height = 5;
    e.expression = QStringLiteral("C%1").arg(eslabones);
    detalle.elements = {e};
    report::Band resumen = detalle;
    resumen.kind = report::BandKind::Summary;
    resumen.elements[0].expression = QStringLiteral("SUMA(C%1)").arg(eslabones);
    r.bands = {detalle, resumen};
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int filas = smoke ? 100 : 10000;
    data::MemoryDataSet t;
    t.setName(QStringLiteral("T"));
    t.addField(QStringLiteral("Importe"), data::FieldType::Float);
    t.open();
    for (int i = 0; i < filas; ++i) t.appendRecord({double(i % 97) + 0.5});
    const report::Report r = cadena(32);
    report::Binding b;
    b.main = &t;
    const bench::Rondas rondas = bench::rondasPorLados({[&] {
        QElapsedTimer reloj;
        reloj.start();
        const report::Document d = report::layout(r, b);
        const double ms = reloj.nsecsElapsed() / 1e6;
        if (d.pages.empty()) std::printf("no pages\n");
        return ms;
    }});
    const double porFila = rondas[0].mediana / filas;
    std::printf("chain of 32 calculated fields, %d rows: %s ms (min / median / max)\n", filas,
                rondas[0].texto().c_str());
    std::printf("per row: %.4f ms, goal 1 ms: %s\n", porFila, bench::cumple(porFila, 1.0));
    return 0;
}
