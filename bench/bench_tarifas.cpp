// The cost of a shipment without a delivery note (PRCALCULOTRANSPORTENOALBARAN) by the way its
// destination is found: the exact code, a three-character prefix, a two-character prefix, and
// no destination at all, with a zone of 1,000 and of 100,000 destinations. Prints the time per
// call, its ratio to a bare round trip of a trivial statement (the floor a call can reach) and
// the growth between the two zone sizes, against its goal (2x).
//
// The bare side is one prepared SELECT 1 FROM RDB$DATABASE run and fetched: the engine's round
// trip, without any table or procedure. Each case is prepared once, called once to compile the
// procedure, then timed over the same number of calls at both sizes; the figure is the median
// of six rounds. The destinations go in after the schema update, so the statistics of their
// indexes are computed again once they are in, as an update over a filled table leaves them.
//
//   bench_tarifas            1,000 and 100,000 destinations
//   bench_tarifas --smoke    100 and 1,000, to check that it runs
#include "fixtures/hostdatabase.h"
#include "medidas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/esquema.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::EjecutarSql;
using testsupport::Valor;

struct Caso {
    const char* nombre;
    const char* destino;
};

// The zone's own destinations; the cases' codes are not among the padding ones.
const Caso kCasos[] = {
    {"exact", "08001"},
    {"3-character prefix", "08201"},
    {"2-character prefix", "08950"},
    {"no destination", "46001"},
};

void preparar(db::Database& baseDatos, int destinos) {
    db::Transaction t(baseDatos);
    EjecutarSql(t,
                "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, "
                "GRUPOEMPRESAS, KGSUPERADOS, INTERVALOKG, PRECIOKGR) "
                "VALUES (20, 'AGA', 'AGENCIA A', 1, 1, 5, 3)");
    EjecutarSql(t,
                "INSERT INTO ALMACENES (IDALMACENES, CODIGO, NOMBRE, GRUPOEMPRESAS, "
                "CODIGOPOSTAL) VALUES (20, 'A20', 'Origen', 1, '28001')");
    EjecutarSql(t,
                "INSERT INTO ZONAS_AGENCIAS (IDZONAS, AGENCIA, NOMBREZONA, CPOSTAL, LOCALIDAD, "
                "PRECIOKG) VALUES (20, 20, 'BARCELONA', '28001', 'MADRID', 2)");
    EjecutarSql(t,
                "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO) "
                "VALUES (1, 20, 5, 10)");
    EjecutarSql(t,
                "INSERT INTO TARIFAS_AGENCIAS (IDTARIFAS_AGENCIAS, ZONA, PESO, PRECIO) "
                "VALUES (2, 20, 20, 30)");
    EjecutarSql(t,
                "INSERT INTO TARIFAS_REEXPEDICION (IDTARIFAS_REEXPEDICION, AGENCIA, PESO, "
                "PRECIO) VALUES (1, 20, 50, 8)");
    EjecutarSql(t,
                "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, REEXPEDICION, CODIGOPAIS) "
                "VALUES (1, 20, '08001', 0, 'ES')");
    EjecutarSql(t,
                "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, REEXPEDICION, CODIGOPAIS) "
                "VALUES (2, 20, '08200', 1, 'ES')");
    EjecutarSql(t, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 3; BEGIN "
                                  "WHILE (I <= %1) DO BEGIN "
                                  "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, REEXPEDICION, "
                                  "CODIGOPAIS) VALUES (:I, 20, '9' || LPAD(:I, 6, '0'), 0, 'ES'); "
                                  "I = I + 1; END END")
                       .arg(destinos));
    for (const Caso& caso : kCasos)
        EjecutarSql(t,
                    QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE, "
                                   "NOTAS) VALUES (1, '%1', '%1')")
                        .arg(QLatin1String(caso.destino)));
    t.commit();
    // the statistics a schema update leaves on a filled table (a database that lacks one of
    // these indexes skips it)
    for (const char* indice : {"IDXDESTINOS_ZONA_CP", "FKDESTINOS1"}) {
        try {
            EjecutarSql(t, QStringLiteral("SET STATISTICS INDEX ") + QLatin1String(indice));
            t.commit();
        } catch (const std::exception&) {
            t.rollback();
        }
    }
}

// Microseconds per run of `sql`, prepared once, called once unmeasured (the first call
// compiles a procedure), then the median of the rounds of `veces` calls each.
double porLlamada(db::Database& baseDatos, const QString& sql, int veces, double& control) {
    db::Transaction t(baseDatos, db::TransactionOptions::sharedHost());
    db::Statement sentencia(t, sql);
    sentencia.prepare();
    const auto llamar = [&] {
        sentencia.execute();
        if (sentencia.fetch()) control += sentencia.value(0).toDouble();
        sentencia.close();
    };
    llamar();
    const double us = bench::medianaDe([&] {
        QElapsedTimer reloj;
        reloj.start();
        for (int i = 0; i < veces; ++i) llamar();
        return double(reloj.nsecsElapsed()) / 1e3 / veces;
    });
    t.commit();
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const std::vector<int> tamanos =
        smoke ? std::vector<int>{100, 1000} : std::vector<int>{1000, 100000};

    double control = 0;
    std::map<std::string, std::vector<double>> tiempos;
    for (int destinos : tamanos) {
        fixtures::HostDatabase host(testsupport::OpcionesConEsquema());
        preparar(host.database(), destinos);
        // a fresh attachment, as the program's next start: the procedures compiled by the
        // schema update keep the plans they were made with while the engine holds them
        host.detach();
        host.reattach();
        const int veces = smoke ? 5 : 20;
        const double suelo =
            porLlamada(host.database(), "SELECT 1 FROM RDB$DATABASE", 200, control);
        std::printf("%d destinations, %d calls each; bare round trip %.1f us\n", destinos, veces,
                    suelo);
        for (const Caso& caso : kCasos) {
            db::Transaction t(host.database());
            const int expedicion =
                Valor(t, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                        "WHERE NOTAS = '%1'")
                             .arg(QLatin1String(caso.destino)))
                    .toInt();
            t.commit();
            const double us = porLlamada(
                host.database(),
                QStringLiteral(
                    "SELECT PARGASTOSTRANSPORTE FROM PRCALCULOTRANSPORTENOALBARAN(20, 0, "
                    "%1, 1, 0, 20, 12, 0)")
                    .arg(expedicion),
                veces, control);
            tiempos[caso.nombre].push_back(us);
            std::printf("  %-20s %10.1f us/call  %8.1fx bare\n", caso.nombre, us, us / suelo);
        }
    }
    std::printf("growth from %d to %d destinations (goal <= 2x):\n", tamanos[0], tamanos[1]);
    for (const Caso& caso : kCasos) {
        const std::vector<double>& t = tiempos[caso.nombre];
        std::printf("  %-20s %8.1fx  %s\n", caso.nombre, t[1] / t[0],
                    bench::cumple(t[1] / t[0], 2.0));
    }
    std::printf("(checksum %.0f)\n", control);
    return 0;
}
