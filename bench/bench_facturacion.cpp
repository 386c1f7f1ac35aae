// The invoicing list's bulk ticks against the footer they end with:
// - "Seleccionar Todos" (TListaFacturacion::MarcarTodos): every row put into edit, ticked and
//   posted, the fields locked again and the current shipment found again, then one footer pass;
// - one footer pass alone (CalcularPie): the three sums over the ticked rows.
// Prints both times and their ratio: the bulk ticks cost the row edits plus a single footer
// pass, never a pass per row (which would make the ratio grow with the rows).
// Figures are medians of six rounds.
//
//   bench_facturacion            10,000 rows
//   bench_facturacion --smoke    500 rows, to check that it runs
#include "shell/TDatos.h"
#include "shipments/facturacion.h"

#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void llenar(TListaFacturacion& l, int filas) {
    TvdRxMemoryData& t = l.RxFacturacion;
    t.close();
    t.open();
    l.cargando = true;
    data::Field& id = t.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux"));
    data::Field& previsto = t.fieldByName(QStringLiteral("Previsto"));
    data::Field& facturado = t.fieldByName(QStringLiteral("Facturado"));
    data::Field& portes = t.fieldByName(QStringLiteral("PortesAlbaran"));
    data::Field& cliente = t.fieldByName(QStringLiteral("NombreCliente"));
    for (int i = 0; i < filas; ++i) {
        t.append();
        id.setValue(i + 1);
        previsto.setValue(10.0 + i % 7);
        facturado.setValue(9.5 + i % 5);
        portes.setValue(i % 3 * 1.25);
        cliente.setValue(QStringLiteral("Cliente %1").arg(i));
        t.post();
    }
    l.cargando = false;
    t.first();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int filas = smoke ? 500 : 10000;
    TDatos datos;
    TListaFacturacion lista(datos);
    llenar(lista, filas);
    bool marcar = true;
    const std::vector<double> t = bench::medianasPorRondas({
        [&] {
            QElapsedTimer r;
            r.start();
            lista.MarcarTodos(marcar);
            marcar = !marcar;
            return ms(r);
        },
        [&] {
            QElapsedTimer r;
            r.start();
            lista.CalcularPie();
            return ms(r);
        },
    });
    std::printf("Seleccionar Todos, %d rows: %.2f ms\n", filas, t[0]);
    std::printf("one footer pass, %d rows:   %.3f ms\n", filas, t[1]);
    std::printf("ratio: %.1fx\n", t[1] > 0 ? t[0] / t[1] : 0.0);
    return 0;
}
