// The shipment list and grouping against the bare client:
// - loading the list (CargarRxExpediciones) from the delivery-note selection, against a bare
//   object-API fetch of the same statement;
// - grouping the shipments of one client (F10 and "Confirmar Agrupaciones", pricing and spread
//   included), against a bare run of the same UPDATE and DELETE statements.
// Prints the times, their ratios and the list's goal (1.2x at 100,000); beside them the walk of
// the same selection through the query alone, and the list against that walk.
//
// The bare fetch prepares, opens and fetches into one buffer and reads each column's null flag:
// it converts and keeps nothing. The grouping's bare side runs the same note updates, shipment
// deletes and group update, each as one statement text: it leaves out pricing (the cost
// procedures and the spread), the re-pointing of documents grouped into an absorbed shipment
// before (two updates per absorbed shipment), the confirmation and the memory tables, so the
// ratio has no goal.
// Figures are medians of six rounds (each grouping round on a fresh database).
//
//   bench_expediciones            list of 10,000 and 100,000 notes; grouping of 1,000
//   bench_expediciones --smoke    list of 500 notes; grouping of 50, to check that it runs
//   bench_expediciones --crecimiento [N1,N2,...]   the list's time and heap per row at each
//                                  size (100,000 and 1,000,000 by default), three rounds, and
//                                  the growth from the first to the last (goal 1.2x each)
#include "fixtures/sampledata.h"
#include "platform/data/rowpool.h"
#include "platform/db/impl/client.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shipments/listaexpediciones.h"
#include "shipments/seleccionexpediciones.h"
#include "support/entornoexpediciones.h"
#include "support/esquema.h"
#include "support/tempdatabase.h"

#include "fetchdesnudo.h"
#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Notes of client 1 from `desde` on, all to one address by agency 5, each with its shipment.
void prepararAlbaranes(testsupport::EntornoExpediciones& e, int n, int desde) {
    fixtures::insertSampleDeliveryNotes(e.host().database(), n);
    e.ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET CLIENTE = 1, AGENCIATRANSPORTE = 5, "
                       "ALMACEN = 1, BULTOS = 1, PESO = 2, PALETS = 0, "
                       "DESTINATARIO_DIRECCION1 = 'Calle de la Princesa 25', "
                       "DESTINATARIO_NOMBRE1 = 'Tienda Princesa', CPDESTINO_TRANSPORTE = '28008' "
                       "WHERE ALBARANVENTA >= %1").arg(desde));
}

double cargaLista(testsupport::EntornoExpediciones& e, const QString& sql, qint64& suma) {
    TDatos& d = e.datos();
    QElapsedTimer t;
    t.start();
    d.RxExpediciones.close();
    d.RxExpediciones.open();
    d.qExpediciones.close();
    d.qExpediciones.setSelectSql(sql);
    d.qExpediciones.setParam(QStringLiteral("parEmpresa"), 1);
    d.qExpediciones.open();
    d.CargandoRXExpediciones = true;
    d.CargarRxExpediciones(d.qExpediciones);
    d.CargandoRXExpediciones = false;
    const double r = ms(t);
    suma += d.RxExpediciones.recordCount();
    return r;
}

// The same selection opened and walked as the load reads it (forward-only), loading nothing:
// the dataset layer's own fetch, under which the load cannot go.
double recorrido(testsupport::EntornoExpediciones& e, const QString& sql, qint64& suma) {
    TvdIBQuery& q = e.datos().qExpediciones;
    QElapsedTimer t;
    t.start();
    q.close();
    q.setSelectSql(sql);
    q.setParam(QStringLiteral("parEmpresa"), 1);
    q.open();
    for (; !q.eof(); q.next()) ++suma;
    q.close();
    return ms(t);
}

void lista(const std::vector<int>& tamanos) {
    testsupport::EntornoExpediciones e(false);
    std::printf("%-10s %14s %12s %12s %8s %10s\n", "notes", "list (ms)", "walk (ms)", "bare (ms)",
                "ratio", "list/walk");
    CriteriosSeleccion c;
    c.Modo = ModoTodo;
    const QString sql = ConstruirSQLSeleccion(c).Albaranes.join('\n');
    QByteArray desnudo = sql.toLatin1();
    desnudo.replace(":parEmpresa", "1");
    int hay = 0;
    for (int n : tamanos) {
        prepararAlbaranes(e, n - hay, hay + 1);
        hay = n;
        qint64 a = 0, b = 0, c = 0;
        const std::vector<double> t = bench::medianasPorRondas({
            [&] { return cargaLista(e, sql, a); },
            [&] { return recorrido(e, sql, c); },
            [&] { return bench::fetchDesnudo(e.host().database(), desnudo, b); },
        });
        const double carga = t[0], paseo = t[1], bare = t[2];
        std::printf("%-10d %14.1f %12.1f %12.1f %8.2f %10.2f  goal <= 1.2x: %s\n", n, carga, paseo,
                    bare, carga / bare, carga / paseo, bench::cumple(carga / bare, 1.2));
        std::fflush(stdout);
    }
}

// The list's growth, as the shipment window applies a selection of everything
// (TListaExpediciones::AplicarSeleccion: the notes' and the returns' statements, both loaded
// into the list): per row, its time (rounds: min / median / max), the bare fetch of the same
// two statements, and the heap the loaded list holds (the chunks earlier loads left for reuse
// dropped first), at each size; then the largest size against the smallest, goal 1.2x both.
void crecimiento(const std::vector<int>& tamanos, int rondas) {
    testsupport::EntornoExpediciones e(false);
    e.mensajes().setEcho(false);
    TListaExpediciones l(e.datos());
    l.Criterios.Modo = ModoTodo;
    const SentenciasSeleccion s = ConstruirSQLSeleccion(l.Criterios);
    QByteArray albaranes = s.Albaranes.join('\n').toLatin1();
    albaranes.replace(":parEmpresa", "1");
    QByteArray rma = s.RMA.join('\n').toLatin1();
    rma.replace(":parEmpresa", "1");
    std::printf("%-10s %-30s %-30s %12s\n", "notes", "list us/row min/median/max",
                "bare us/row min/median/max", "heap B/row");
    std::vector<double> porFila, bytesPorFila;
    int hay = 0;
    qint64 suma = 0;
    const auto aplicar = [&] {
        QElapsedTimer t;
        t.start();
        l.AplicarSeleccion();
        const double r = ms(t);
        suma += e.datos().RxExpediciones.recordCount();
        return r;
    };
    for (int n : tamanos) {
        prepararAlbaranes(e, n - hay, hay + 1);
        hay = n;
        const auto porFilaDe = [n](double ms) { return ms * 1e3 / n; };
        const bench::Rondas r = bench::rondasPorLados(
            {[&] { return porFilaDe(aplicar()); },
             [&] {
                 return porFilaDe(bench::fetchDesnudo(e.host().database(), albaranes, suma) +
                                  bench::fetchDesnudo(e.host().database(), rma, suma));
             }},
            rondas);
        TDatos& d = e.datos();
        d.RxExpediciones.close();
        data::dropPooledRowChunks();
        const size_t antes = bench::bytesEnUso();
        aplicar();
        if (d.RxExpediciones.recordCount() != n)
            std::printf("the list holds %d rows, not %d\n", d.RxExpediciones.recordCount(), n);
        const double bytes = double(bench::bytesEnUso() - antes) / n;
        d.RxExpediciones.close();
        porFila.push_back(r[0].mediana);
        bytesPorFila.push_back(bytes);
        std::printf("%-10d %-30s %-30s %12.0f\n", n, r[0].texto().c_str(), r[1].texto().c_str(),
                    bytes);
        std::fflush(stdout);
    }
    const double t = porFila.back() / porFila.front();
    const double m = bytesPorFila.back() / bytesPorFila.front();
    std::printf("per row from %d to %d notes: time %.2fx  goal <= 1.2x: %s; heap %.2fx  goal <= "
                "1.2x: %s\n",
                tamanos.front(), tamanos.back(), t, bench::cumple(t, 1.2), m,
                bench::cumple(m, 1.2));
}

double agrupar(int n) {
    testsupport::EntornoExpediciones e(false);
    prepararAlbaranes(e, n, 1);
    TListaExpediciones l(e.datos());
    l.Criterios.IdCliente = 1;
    l.AplicarSeleccion();
    l.PrepararAgrupacion();
    TDatos::ParesAgrupacion pares;
    QElapsedTimer t;
    t.start();
    e.datos().Agrupar_Expediciones_Seleccionadas(pares);
    e.datos().ConfirmarAgrupaciones(pares);
    e.confirmarPrograma();
    const double r = ms(t);
    if (e.valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt() != 1)
        std::printf("grouping left more than one shipment\n");
    return r;
}

// The same note updates and shipment deletes, and the group's update, run bare.
double agruparDesnudo(int n) {
    testsupport::EntornoExpediciones e(false);
    prepararAlbaranes(e, n, 1);
    db::Database& database = e.host().database();
    std::vector<int> expediciones;
    for (const QString& f : e.filas("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                    "ORDER BY 1"))
        expediciones.push_back(f.toInt());
    std::vector<int> albaranes;
    for (const QString& f : e.filas("SELECT IDALBARANESVENTA FROM ALBARANESVENTA ORDER BY 1"))
        albaranes.push_back(f.toInt());
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::impl::Status status;
    const int destino = expediciones.front();
    const auto ejecutar = [&](const QByteArray& sql) {
        database.handle()->execute(&status, tr.handle(), 0, sql.constData(), 1, nullptr, nullptr,
                                   nullptr, nullptr);
        status.check();
    };
    QElapsedTimer t;
    t.start();
    for (int a : albaranes)
        ejecutar(QString("UPDATE ALBARANESVENTA\nSET ALBARANVENTA_AUX = %1\nWHERE IDALBARANESVENTA = %2")
                     .arg(destino).arg(a).toLatin1());
    for (size_t i = 1; i < expediciones.size(); ++i)
        ejecutar(QString("DELETE FROM ALBARANESVENTA_AUX WHERE (IDALBARANESVENTA_AUX = %1)")
                     .arg(expediciones[i]).toLatin1());
    ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET Bultos = %1, Peso = %2, ES_REAGRUPADO = 1 "
                     "WHERE (IDALBARANESVENTA_AUX = %3)").arg(n).arg(2 * n).arg(destino).toLatin1());
    tr.commit();
    return ms(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::ensureLockFolder();
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    try {
        // --crecimiento [sizes]: the list's growth alone, by default 100,000 and 1,000,000
        const qsizetype i = app.arguments().indexOf(QStringLiteral("--crecimiento"));
        if (i >= 0) {
            std::vector<int> tamanos;
            if (i + 1 < app.arguments().size())
                for (const QString& t : app.arguments()[i + 1].split(u','))
                    tamanos.push_back(t.toInt());
            if (tamanos.size() < 2) tamanos = {100000, 1000000};
            crecimiento(tamanos, 3);
            return 0;
        }
        lista(smoke ? std::vector<int>{500} : std::vector<int>{10000, 100000});
        const int n = smoke ? 50 : 1000;
        const std::vector<double> t = bench::medianasPorRondas({
            [&] { return agrupar(n); },
            [&] { return agruparDesnudo(n); },
        });
        const double programa = t[0], desnudo = t[1];
        std::printf("\n%-10s %14s %12s %8s\n", "shipments", "group (ms)", "bare (ms)", "ratio");
        std::printf("%-10d %14.1f %12.1f %8.2f  (the bare side leaves out pricing: no goal)\n", n,
                    programa, desnudo, programa / desnudo);
    } catch (const ui::Abort&) {
        std::printf("the run was abandoned after a message\n");
        return 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    return 0;
}
