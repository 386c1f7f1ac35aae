// The invoicing list against the bare client and against its own footer:
// - "Aplicar" in mode "Todo" (TListaFacturacion::AplicarSeleccion: ConstruirSQLFacturacion, the
//   query opened, CargarFacturacion filling the grid's and the report's tables, the fields
//   locked), over 10,000 and 100,000 shipments of one agency, every second month invoiced by
//   one carrier invoice; against a bare object-API fetch of the same statement.
// - "Seleccionar Todos" (TListaFacturacion::MarcarTodos): every row put into edit, ticked and
//   posted, the fields locked again and the current shipment found again, then one footer pass;
//   against one footer pass alone (CalcularPie: the three sums over the ticked rows).
// Prints both sides' rounds (fastest, median, slowest), the ratios of the medians and the goals.
//
// The bare fetch prepares, opens and fetches into one buffer and reads each column's null flag:
// it converts and keeps nothing, reads no invoice and fills no table. The list converts every
// column it takes, reads each invoice once where the rows change to it, and keeps two copies
// of every row (the grid's and the report's). The bulk ticks cost the row edits plus a single
// footer pass, never a pass per row (which would make that ratio grow with the rows).
// Figures are six rounds after a warm-up, both sides in each round.
//
//   bench_facturacion            apply over 10,000 and 100,000 shipments; ticks on 10,000 rows
//   bench_facturacion --smoke    500 shipments and 500 rows, to check that it runs
#include "fixtures/sampledata.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shipments/facturacion.h"
#include "support/entornoexpediciones.h"
#include "support/tempdatabase.h"

#include "fetchdesnudo.h"
#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// `n` notes of company 1, each with its shipment: all sent by agency 5 half a day after their
// note; the shipments of every even month invoiced, one invoice a month, at their expected cost.
void prepararExpediciones(testsupport::EntornoExpediciones& e, int n) {
    fixtures::insertSampleDeliveryNotes(e.host().database(), n);
    e.ejecutar(
        QStringLiteral("UPDATE ALBARANESVENTA_AUX AUX SET AGENCIATRANSPORTE = 5, STATUSENVIO = 1, "
                       "PREVISTO = 10 + MOD(AUX.IDALBARANESVENTA_AUX, 7), BULTOS = 1, PESO = 2, "
                       "FECHAENVIO = (SELECT AV.FECHAALBARAN + 0.5 FROM ALBARANESVENTA AV "
                       "WHERE AV.IDALBARANESVENTA = AUX.ALBARANVENTA)"));
    const QString mes =
        QStringLiteral("(EXTRACT(YEAR FROM FECHAENVIO) * 100 + EXTRACT(MONTH FROM FECHAENVIO))");
    e.ejecutar(QStringLiteral(
                   "INSERT INTO FACTURASTRANSPORTE (IDFACTURASTRANSPORTE, SERIE, NUMERO, FECHA, "
                   "TOTAL, REFERENCIA, AGENCIA) "
                   "SELECT T.M, 'A', T.M, MAX(T.FECHAENVIO), SUM(T.PREVISTO), 'FT-' || T.M, 5 FROM "
                   "(SELECT %1 AS M, FECHAENVIO, PREVISTO FROM ALBARANESVENTA_AUX) T "
                   "WHERE MOD(T.M, 2) = 0 GROUP BY T.M")
                   .arg(mes));
    e.ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET STATUSFACTURA = 1, "
                              "FACTURADO = PREVISTO, FACTURA = %1 WHERE MOD(%1, 2) = 0")
                   .arg(mes));
}

double aplicar(TListaFacturacion& l, qint64& suma) {
    QElapsedTimer t;
    t.start();
    l.AplicarSeleccion();
    const double r = ms(t);
    suma += l.RxFacturacion.recordCount();
    return r;
}

void aplicarTodo(const std::vector<int>& tamanos) {
    std::printf("apply (ms, min / median / max) against the bare fetch; goal <= 1.2x\n");
    for (int n : tamanos) {
        testsupport::EntornoExpediciones e(false);
        prepararExpediciones(e, n);
        TListaFacturacion l(e.datos());
        l.Criterios.Modo = ModoFacturacionTodo;
        qint64 a = 0, b = 0;
        l.AplicarSeleccion();
        if (l.RxFacturacion.recordCount() != n)
            std::printf("the list holds %d shipments, not %d\n", l.RxFacturacion.recordCount(), n);
        const QVariantList facturadas =
            e.fila(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT FACTURA) FROM "
                                  "ALBARANESVENTA_AUX WHERE FACTURA IS NOT NULL"));
        QByteArray desnudo = e.datos().qFacturacion.selectSql().toLatin1();
        desnudo.replace(":parEmpresa", "1");
        const bench::Rondas r = bench::rondasPorLados({
            [&] { return aplicar(l, a); },
            [&] { return bench::fetchDesnudo(e.host().database(), desnudo, b); },
        });
        const double ratio = r[0].mediana / r[1].mediana;
        std::printf(
            "%d shipments (%d invoiced, %d invoices): apply %s, bare %s, ratio %.2f  "
            "goal <= 1.2x: %s\n",
            n, facturadas.value(0).toInt(), facturadas.value(1).toInt(), r[0].texto().c_str(),
            r[1].texto().c_str(), ratio, bench::cumple(ratio, 1.2));
        std::fflush(stdout);
    }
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

void seleccionarTodos(int filas) {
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
    std::printf("\nSeleccionar Todos, %d rows: %.2f ms\n", filas, t[0]);
    std::printf("one footer pass, %d rows:   %.3f ms\n", filas, t[1]);
    std::printf("ratio: %.1fx\n", t[1] > 0 ? t[0] / t[1] : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::ensureLockFolder();
    QApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    try {
        aplicarTodo(smoke ? std::vector<int>{500} : std::vector<int>{10000, 100000});
        seleccionarTodos(smoke ? 500 : 10000);
    } catch (const ui::Abort&) {
        std::printf("the run was abandoned after a message\n");
        return 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    return 0;
}
