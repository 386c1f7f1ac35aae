#pragma once
// What the one-shot send benchmarks share. The program side is the real program started by the
// host in a courier mode for one document, headless, from start to exit, against a fake courier
// service on 127.0.0.1 (the send, its write-back, its copies, its label saved and printed to the
// capture backend). The goal is against the widget floor (bench_suelowidgets): a Qt Widgets
// process that registers the faces, loads Qt's Spanish texts, attaches the same database, reads
// the shipment's row, shows a main window with a title, a menu and a status-bar text (painted
// once, as the program's is while it waits for the courier), claims the shipment, POSTs the
// requests the program sent in its warm-up run, each on a fresh connection, removes the claim
// and ends. The widget-less bare side is this benchmark started again with
// --desnudo: it attaches, reads the row and POSTs the same requests, with no window. Each side
// pays a start-up, measured apart: the program started with no mode (its main window closes
// once shown) against the floor that attaches and shows its window, and against the bare
// process that only attaches; what is left of each is the send itself.
//
//   bench_<courier>            one warm-up round, then six rounds
//   bench_<courier> --smoke    one round, to check that it runs
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/http/client.h"
#include "support/programa.h"
#include "support/programamensajeria.h"
#include "support/tempdatabase.h"

#include "medidas.h"
#include "peticiones.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline constexpr double kMetaEnvioUnico = 1.3;

// The address of `ruta` (path and query) on the server of `direccion`.
inline QString EnServidor(const QString& direccion, const QString& ruta) {
    return QUrl(direccion)
               .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
               .toString() +
           ruta;
}

// The requests a SOAP fake received so far, with the Content-Type and SOAPAction they came with;
// `direccion` is any address of the fake's server.
template <typename Falso>
std::vector<PeticionHttp> PeticionesSoap(const Falso& falso, const QString& direccion) {
    std::vector<PeticionHttp> lista;
    for (const auto& p : falso.Peticiones())
        lista.push_back({EnServidor(direccion, p.Ruta),
                         {{"Content-Type", p.TipoContenido}, {"SOAPAction", p.AccionSoap}},
                         p.Cuerpo});
    return lista;
}

// What a benchmark tells of its courier.
struct EnvioUnico {
    QString modo;          // argument 8
    QString argumento;     // argument 13
    int albaran = 0;       // the shipment row's ALBARANVENTA
    QString reponer;       // the statement that puts the shipment back as not sent
    QStringList mensajes;  // the MENSAJE lines of a good run
    // The fake's answers to one run; the bare replay takes the same.
    std::function<void()> encolar;
    // Every request the fake received so far, in order.
    std::function<std::vector<PeticionHttp>()> peticiones;
};

inline double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The bare process: `--desnudo <database> <ALBARANVENTA> [<requests file>]`; 0 attaches only.
inline int Desnudo(const QStringList& a) {
    const QString base = a.value(2);
    const int albaran = a.value(3).toInt();
    std::vector<PeticionHttp> peticiones;
    if (a.size() > 4 && !LeerPeticiones(a.value(4), peticiones)) return 2;
    try {
        db::Database database;
        database.attach(base, fixtures::kUser, fixtures::kPassword);
        if (albaran > 0) {
            db::Transaction t(database);
            db::Statement s(t, QStringLiteral("SELECT * FROM ALBARANESVENTA_AUX "
                                              "WHERE ALBARANVENTA = %1")
                                   .arg(albaran));
            s.execute();
            qint64 valores = 0;
            while (s.fetch())
                for (int i = 0; i < s.columnCount(); ++i) valores += s.value(i).isValid();
            s.close();
            t.commit();
            if (valores == 0) return 3;
        }
        return EnviarPeticiones(peticiones) ? 0 : 4;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 5;
    }
}

// The four sides of one courier's send, over the environment the benchmark set up.
class BancoEnvioUnico {
public:
    BancoEnvioUnico(testsupport::EntornoProgramaMensajeria& entorno, EnvioUnico envio)
        : e_(entorno), envio_(std::move(envio)) {}

    // Start to exit of the program in its mode; false in `bien` when it did not send and end
    // as a good run does. The first run's requests are the bare side's.
    double Programa(bool& bien) {
        e_.Ejecutar(envio_.reponer);
        envio_.encolar();
        const size_t antes = envio_.peticiones().size();
        // the benchmark's own detach is no part of the run
        e_.host().detach();
        QElapsedTimer t;
        t.start();
        const auto p = e_.Arrancar(envio_.modo, envio_.argumento);
        const testsupport::Ejecucion r = p->esperarFin();
        const double ms = Ms(t);
        e_.Reenganchar();
        const bool bueno = r.terminoNormalmente && r.codigoSalida == 0 &&
                           r.con(QStringLiteral("MENSAJE")) == envio_.mensajes;
        if (!bueno) std::fprintf(stderr, "%s\n", qPrintable(testsupport::Volcado(r)));
        bien = bien && bueno;
        if (peticiones_.isEmpty()) {
            const std::vector<PeticionHttp> todas = envio_.peticiones();
            const std::vector<PeticionHttp> estas(todas.begin() + qsizetype(antes), todas.end());
            bien = bien && !estas.empty();
            peticiones_ = e_.Carpeta(QStringLiteral("peticiones.bin"));
            if (!GuardarPeticiones(peticiones_, estas)) bien = false;
            cuantas_ = int(estas.size());
        }
        return ms;
    }

    // Start to exit of the widget floor with the program's requests.
    double Suelo(bool& bien) {
        envio_.encolar();
        return ProcesoSuelo({QString::number(envio_.albaran), peticiones_}, bien);
    }

    // Start to exit of the widget floor that attaches and shows its window only.
    double ArranqueSuelo(bool& bien) { return ProcesoSuelo({QStringLiteral("0")}, bien); }

    // Start to exit of the bare process with the program's requests.
    double Desnudo(bool& bien) {
        envio_.encolar();
        return Proceso({QString::number(envio_.albaran), peticiones_}, bien);
    }

    // Start to exit of the program with no mode: connections, schema check, data modules and
    // the main window, closed once shown.
    double ArranquePrograma(bool& bien) {
        e_.host().detach();
        QElapsedTimer t;
        t.start();
        const testsupport::Ejecucion r =
            testsupport::EjecutarRuvalo(e_.Argumentos(QString(), QString()), {}, e_.Carpeta());
        const double ms = Ms(t);
        e_.Reenganchar();
        const bool bueno = r.terminoNormalmente && r.codigoSalida == 0;
        if (!bueno) std::fprintf(stderr, "%s\n", qPrintable(testsupport::Volcado(r)));
        bien = bien && bueno;
        return ms;
    }

    // Start to exit of the bare process that only attaches.
    double ArranqueDesnudo(bool& bien) { return Proceso({QStringLiteral("0")}, bien); }

    // One attachment of the postal-code database the test folder does not have, until it
    // fails: the program tries it at every start.
    double AdjuntoFallido() {
        QElapsedTimer t;
        t.start();
        db::Database d;
        try {
            d.attach(QDir(e_.host().folder()).filePath(fixtures::kPostalCodesFileName),
                     fixtures::kUser, fixtures::kPassword);
        } catch (const db::Error&) {
        }
        return Ms(t);
    }

    // Measures the six sides round by round and prints them; the exit code.
    int Medir(bool smoke) {
        bool bien = true;
        const double fallo =
            medianasPorRondas({[&] { return AdjuntoFallido(); }}, smoke ? 1 : 20)[0];
        const Rondas r = rondasPorLados(
            {[&] { return Programa(bien); }, [&] { return Suelo(bien); },
             [&] { return Desnudo(bien); }, [&] { return ArranquePrograma(bien); },
             [&] { return ArranqueSuelo(bien); }, [&] { return ArranqueDesnudo(bien); }},
            smoke ? 1 : kRondas);
        const double ratio = r[0].minimo / r[1].minimo;
        const double ratioArranque = r[3].minimo / r[4].minimo;
        std::printf("%s %s, %d request(s) to 127.0.0.1; ms, min / median / max\n",
                    qPrintable(envio_.modo), qPrintable(envio_.argumento), cuantas_);
        std::printf("  %-48s %s\n", "program, start to exit", r[0].texto().c_str());
        std::printf("  %-48s %s\n", "widget floor, start to exit", r[1].texto().c_str());
        std::printf("  %-48s %s\n", "bare, no widgets, start to exit", r[2].texto().c_str());
        std::printf("  %-48s %s\n", "start-up: program, no mode, closes once shown",
                    r[3].texto().c_str());
        std::printf("  %-48s %s\n", "start-up: widget floor, attach and show",
                    r[4].texto().c_str());
        std::printf("  %-48s %s\n", "start-up: bare, no widgets, attach and end",
                    r[5].texto().c_str());
        std::printf("  %-48s %.2f\n", "start-up: failing attach (no postal codes)", fallo);
        std::printf("  %-48s program %.1f, widget floor %.1f, bare %.1f\n",
                    "the send past start-up (minima)", r[0].minimo - r[3].minimo,
                    r[1].minimo - r[4].minimo, r[2].minimo - r[5].minimo);
        std::printf("  send ratio to the widget floor (minima) %.2f  goal <= %.1fx: %s\n", ratio,
                    kMetaEnvioUnico, cumple(ratio, kMetaEnvioUnico));
        std::printf("  start-up ratio to the widget floor (minima) %.2f  goal <= %.1fx: %s%s\n",
                    ratioArranque, kMetaEnvioUnico, cumple(ratioArranque, kMetaEnvioUnico),
                    bien ? "" : "  (A RUN FAILED)");
        return bien ? 0 : 1;
    }

private:
    double Proceso(QStringList argumentos, bool& bien) {
        argumentos.prepend(e_.host().path());
        argumentos.prepend(QStringLiteral("--desnudo"));
        return Iniciar(QCoreApplication::applicationFilePath(), argumentos, bien);
    }

    double ProcesoSuelo(QStringList argumentos, bool& bien) {
        argumentos = QStringList{e_.host().path(), fixtures::kUser, fixtures::kPassword} +
                     argumentos;
        return Iniciar(QString::fromUtf8(RUVALO_SUELO_WIDGETS), argumentos, bien);
    }

    // Start to exit of one bare process; false in `bien` when it did not end well.
    double Iniciar(const QString& programa, const QStringList& argumentos, bool& bien) {
        e_.host().detach();
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(programa, argumentos);
        p.waitForFinished(60000);
        const double ms = Ms(t);
        e_.Reenganchar();
        const bool bueno = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!bueno)
            std::fprintf(stderr, "%s: exit %d %s\n", qPrintable(QFileInfo(programa).fileName()),
                         p.exitCode(),
                         p.readAllStandardError().constData());
        bien = bien && bueno;
        return ms;
    }

    testsupport::EntornoProgramaMensajeria& e_;
    EnvioUnico envio_;
    QString peticiones_;
    int cuantas_ = 0;
};

// A one-shot send benchmark's main: the bare process with --desnudo, else `medir(smoke)`
// under a widget application (offscreen unless a platform is named).
inline int Principal(int argc, char** argv, const std::function<int(bool)>& medir) {
    testsupport::ensureLockFolder();
    if (argc > 1 && QByteArray(argv[1]) == "--desnudo") {
        QCoreApplication app(argc, argv);
        return Desnudo(app.arguments());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return medir(app.arguments().contains(QStringLiteral("--smoke")));
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}

}  // namespace bench
