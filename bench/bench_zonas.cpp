// Selecting a zone in the zones window against a bare fetch of the same destinations: the
// window moves from a small zone to one of 1,000 and of 10,000 destinations, which reopens its
// destinations and bands (the grids follow) and, here, fetches every destination, as scrolling
// to the end would. The bare side prepares, opens and fetches the destinations' statement into
// one buffer through the object API and keeps nothing; it prepares its statement and starts its
// transaction each round, where the window's datasets keep theirs prepared, so a ratio below 1
// is possible. Prints both times and their ratio; figures are medians of six rounds.
//
//   bench_zonas            zones of 1,000 and 10,000 destinations
//   bench_zonas --smoke    a zone of 200, to check that it runs
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/rutinasdatos.h"
#include "shipments/TFormMantenimientoZonas.h"
#include "support/entornoexpediciones.h"
#include "support/esquema.h"
#include "support/tempdatabase.h"

#include "fetchdesnudo.h"
#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void medir(testsupport::EntornoExpediciones& e, TFormMantenimientoZonas& w, int destinos) {
    TDatos& d = e.datos();
    const int zona =
        e.valor(QStringLiteral("INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, "
                               "CPOSTAL, LOCALIDAD, PRECIOKG, GRUPOEMPRESAS) VALUES (5, 'GRANDE "
                               "%1', 'G%2', '28021', 'MADRID', 0, 1) RETURNING IDZONAS")
                    .arg(destinos)
                    .arg(destinos / 1000))
            .toInt();
    e.ejecutar(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO "
                              "BEGIN INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, LOCALIDAD, "
                              "PROVINCIA, REEXPEDICION, CODIGOPAIS) VALUES (GEN_ID(GENIDDESTINOS, "
                              "1), %2, LPAD(:I, 5, '0'), 'LOCALIDAD ' || :I, 'PROVINCIA', 0, "
                              "'ES'); I = I + 1; END END")
                   .arg(destinos)
                   .arg(zona));
    e.ejecutar("SET STATISTICS INDEX IDXDESTINOS_ZONA_CP");
    w.RefrescarZonas();
    const int pequena = e.valor(
                             "SELECT IDZONAS FROM ZONAS_AGENCIAS WHERE AGENCIA = 5 AND "
                             "CODIGOZONA = 'Z1'")
                            .toInt();
    const QByteArray sql =
        QStringLiteral(
            "SELECT D.ZONA, D.CPOSTAL, D.LOCALIDAD, D.PROVINCIA, D.REEXPEDICION, "
            "D.IDDESTINOS, D.CODIGOPAIS FROM DESTINOS D WHERE D.ZONA = %1 "
            "ORDER BY D.CPOSTAL")
            .arg(zona)
            .toLatin1();
    qint64 suma = 0;
    int filas = 0;
    const std::vector<double> t = bench::medianasPorRondas({
        [&] {
            LocalizarRegistro(&d.tZonas, QStringLiteral("IDZONAS"), pequena);
            QElapsedTimer r;
            r.start();
            LocalizarRegistro(&d.tZonas, QStringLiteral("IDZONAS"), zona);
            d.tDestinos.fetchAll();
            const double v = ms(r);
            filas = d.tDestinos.recordCount();
            return v;
        },
        [&] { return bench::fetchDesnudo(e.host().database(), sql, suma); },
    });
    std::printf("%-14d %12d %14.1f %12.1f %8.2f\n", destinos, filas, t[0], t[1], t[0] / t[1]);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::ensureLockFolder();
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    try {
        testsupport::EntornoExpediciones e;
        e.datos().PrepararMantenimientoZonas(5, 1);
        TFormMantenimientoZonas w;
        w.show();
        std::printf("%-14s %12s %14s %12s %8s\n", "destinations", "rows shown", "select (ms)",
                    "bare (ms)", "ratio");
        for (int n : smoke ? std::vector<int>{200} : std::vector<int>{1000, 10000}) medir(e, w, n);
    } catch (const ui::Abort&) {
        std::printf("the run was abandoned after a message\n");
        return 1;
    } catch (const std::exception& ex) {
        std::printf("error: %s\n", ex.what());
        return 1;
    }
    return 0;
}
