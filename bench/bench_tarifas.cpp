// The cost of a shipment without a delivery note (PRCALCULOTRANSPORTENOALBARAN) by the way its
// destination is found: the exact code, a three-character prefix, a two-character prefix, and
// no destination at all, with a zone of 1,000 and of 100,000 destinations. Prints the time per
// call (min, median, max of the rounds), its ratio to a bare round trip of a trivial statement
// (the floor a call can reach) and the growth between the two zone sizes, against its goal
// (2x), in two cases:
// - same session: in the program's attachment that added the destinations: the zone's padding
//   destinations inserted there in bulk (as the many rows a clerk types over a session), then
//   the zone's own destinations added through the zones window's data module (tDestinos
//   posted, as the grid posts a row, each post committed and followed by the data module's
//   refresh of the tariff indexes' statistics). The bench refreshes nothing itself. The
//   session prices for the first time once the destinations are in: a procedure the
//   attachment compiled before keeps the plan it made then (redefining it to drop that plan
//   conflicts with every other attachment that holds it), which no statistics change.
// - next start: a fresh attachment to the same database, as the program's next start.
//
// The bare side is one prepared SELECT 1 FROM RDB$DATABASE run and fetched: the engine's round
// trip, without any table or procedure. Each case is prepared once, called once to compile the
// procedure, then timed over the same number of calls at both sizes; the figure is the median
// of six rounds after a warm-up.
//
//   bench_tarifas            1,000 and 100,000 destinations
//   bench_tarifas --smoke    100 and 1,000, to check that it runs
#include "fixtures/hostdatabase.h"
#include "medidas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/TDatos.h"
#include "shell/rutinasdatos.h"
#include "support/entornoexpediciones.h"
#include "support/esquema.h"

#include <QApplication>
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

// The agency, origin, zone and bands, and a shipment per case; committed.
void prepararTarifa(db::Database& baseDatos) {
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
    for (const Caso& caso : kCasos)
        EjecutarSql(t,
                    QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CPDESTINO_TRANSPORTE, "
                                   "NOTAS) VALUES (1, '%1', '%1')")
                        .arg(QLatin1String(caso.destino)));
    t.commit();
}

// The zone's destinations added in the program's session: the padding ones in bulk, then its
// own two through the zones window's data module, each posted as the grid posts it.
void anadirDestinos(testsupport::EntornoExpediciones& e, int destinos) {
    {
        db::Transaction t(e.principal().BaseDatosKESTREL);
        EjecutarSql(t, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 3; BEGIN "
                                      "WHILE (I <= %1) DO BEGIN "
                                      "INSERT INTO DESTINOS (IDDESTINOS, ZONA, CPOSTAL, "
                                      "REEXPEDICION, CODIGOPAIS) VALUES (GEN_ID(GENIDDESTINOS, 1), "
                                      "20, '9' || LPAD(:I, 6, '0'), 0, 'ES'); "
                                      "I = I + 1; END END")
                           .arg(destinos));
        t.commit();
    }
    TDatos& d = e.datos();
    d.PrepararMantenimientoZonas(20, 20);
    AbrirConsultaAgencia(20, QStringLiteral("28001"), &d.tZonas);
    if (!LocalizarRegistro(&d.tZonas, QStringLiteral("IDZONAS"), 20))
        throw std::runtime_error("the zones window does not show the zone");
    AbrirConsultaZona(20, &d.tDestinos);
    QElapsedTimer reloj;
    reloj.start();
    for (const auto& [codigo, reexpedicion] : {std::pair{"08001", 0}, std::pair{"08200", 1}}) {
        d.tDestinos.insert();
        d.tDestinos.fieldByName(QStringLiteral("CPOSTAL")).setValue(QString::fromLatin1(codigo));
        d.tDestinos.fieldByName(QStringLiteral("REEXPEDICION")).setValue(reexpedicion);
        d.tDestinos.post();
    }
    const double ms = double(reloj.nsecsElapsed()) / 1e6 / 2;
    d.tDestinos.close();
    std::printf("  a destination posted in the window (its commit and the statistics computed again): %.1f ms\n",
                ms);
    e.confirmarPrograma();
}

// Microseconds per run of `sql`, prepared once, called once unmeasured (the first call
// compiles a procedure), then the rounds of `veces` calls each.
bench::Lado porLlamada(db::Database& baseDatos, const QString& sql, int veces, double& control) {
    db::Transaction t(baseDatos, db::TransactionOptions::sharedHost());
    db::Statement sentencia(t, sql);
    sentencia.prepare();
    const auto llamar = [&] {
        sentencia.execute();
        if (sentencia.fetch()) control += sentencia.value(0).toDouble();
        sentencia.close();
    };
    llamar();
    const bench::Rondas r = bench::rondasPorLados({[&] {
        QElapsedTimer reloj;
        reloj.start();
        for (int i = 0; i < veces; ++i) llamar();
        return double(reloj.nsecsElapsed()) / 1e3 / veces;
    }});
    t.commit();
    return r[0];
}

// Every case priced on `baseDatos`; the medians by case name.
std::map<std::string, double> medir(db::Database& baseDatos, int veces, double& control) {
    std::map<std::string, double> out;
    const double suelo = porLlamada(baseDatos, "SELECT 1 FROM RDB$DATABASE", 200, control).mediana;
    std::printf("    bare round trip %.1f us\n", suelo);
    for (const Caso& caso : kCasos) {
        db::Transaction t(baseDatos);
        const int expedicion =
            Valor(t, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                    "WHERE NOTAS = '%1'")
                         .arg(QLatin1String(caso.destino)))
                .toInt();
        t.commit();
        const bench::Lado l = porLlamada(
            baseDatos,
            QStringLiteral("SELECT PARGASTOSTRANSPORTE FROM PRCALCULOTRANSPORTENOALBARAN(20, 0, "
                           "%1, 1, 0, 20, 12, 0)")
                .arg(expedicion),
            veces, control);
        out[caso.nombre] = l.mediana;
        std::printf("    %-20s %-30s us/call  %8.1fx bare\n", caso.nombre, l.texto().c_str(),
                    l.mediana / suelo);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const std::vector<int> tamanos =
        smoke ? std::vector<int>{100, 1000} : std::vector<int>{1000, 100000};
    const int veces = smoke ? 5 : 20;

    double control = 0;
    // by case: same session, next start; each a time per size
    std::map<std::string, std::vector<double>> misma, siguiente;
    for (int destinos : tamanos) {
        testsupport::EntornoExpediciones e(false);
        e.mensajes().setEcho(false);
        db::Database& programa = e.principal().BaseDatosKESTREL;
        prepararTarifa(programa);
        anadirDestinos(e, destinos);
        std::printf("%d destinations, %d calls a round\n  same session:\n", destinos, veces);
        for (const auto& [caso, us] : medir(programa, veces, control))
            misma[caso].push_back(us);
        std::printf("  next start:\n");
        {
            db::Database siguienteArranque;
            siguienteArranque.attach(e.host().path(), fixtures::kUser, fixtures::kPassword);
            for (const auto& [caso, us] : medir(siguienteArranque, veces, control))
                siguiente[caso].push_back(us);
        }
        const QStringList avisos = e.mensajesNuevos();
        for (const QString& m : avisos) std::fprintf(stderr, "MENSAJE: %s\n", qPrintable(m));
        if (!avisos.isEmpty()) return 1;
    }
    for (const auto& [titulo, tiempos] :
         {std::pair{"same session", &misma}, std::pair{"next start", &siguiente}}) {
        std::printf("growth from %d to %d destinations, %s:\n", tamanos[0], tamanos[1], titulo);
        for (const Caso& caso : kCasos) {
            const std::vector<double>& t = (*tiempos)[caso.nombre];
            std::printf("  %-20s %8.2fx  goal <= 2x: %s\n", caso.nombre, t[1] / t[0],
                        bench::cumple(t[1] / t[0], 2.0));
        }
    }
    std::printf("(checksum %.0f)\n", control);
    return 0;
}
