// One-shot send: the real program started in its mode "EtiquetaMRW" for one delivery note,
// headless, from start to exit, sending to the fake MRW service on 127.0.0.1 (send, label, PDF
// saved and printed to the capture backend); against a bare process that attaches to the same
// database, reads the note's shipment row and makes one POST of the same request to the fake.
// Also the time one attachment of a missing database file takes to fail (the program tries the
// postal-code database next to the host's, which the test folder does not have).
//
// The bare process leaves out what the program adds around the send: Qt's widgets, the main
// window, the settings, the schema check, the second request (the label), the files and the
// printing. Figures are medians of six rounds; no goal for the ratio: the figure to watch is that
// no run stalls (a failing attach that falls through to a server would cost seconds).
//
//   bench_etiquetamrw            six rounds
//   bench_etiquetamrw --smoke    one round, to check that it runs
#include "fakes/falsomrw.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/http/client.h"
#include "support/esquema.h"
#include "support/programa.h"
#include "support/tempdatabase.h"

#include "medidas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The bare process: attach, read the note's shipment row, POST the request in `fichero`.
int desnudo(const QStringList& a) {
    const QString base = a.value(2), url = a.value(3), fichero = a.value(4), espacio = a.value(5);
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray cuerpo = f.readAll();
    try {
        db::Database database;
        database.attach(base, fixtures::kUser, fixtures::kPassword);
        {
            db::Transaction t(database);
            db::Statement s(t, QStringLiteral("SELECT * FROM ALBARANESVENTA_AUX "
                                              "WHERE ALBARANVENTA = 5"));
            s.execute();
            qint64 valores = 0;
            while (s.fetch())
                for (int i = 0; i < s.columnCount(); ++i) valores += s.value(i).isValid();
            s.close();
            t.commit();
            if (valores == 0) return 3;
        }
        const http::Response r =
            http::Client(http::Timeouts{2000, 5000})
                .post(url, cuerpo,
                      {{"Content-Type", "text/xml; charset=utf-8"},
                       {"SOAPAction", "\"" + espacio.toUtf8() + "TransmEnvio\""}});
        return r.status == 200 ? 0 : 4;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 5;
    }
}

class Banco {
public:
    Banco() : host_(testsupport::OpcionesConEsquema(true)) {
        ejecutar(
            "UPDATE TRANS_AGENCIASINTEGRACION SET OPCION_FECHAENVIO = 1 "
            "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
        QDir(app_.path()).mkdir(QStringLiteral("MRW"));
        files::IniFile ini(carpeta(QStringLiteral("Ruvalo.ini")));
        ini.writeString("SEUR", "ControladorODBC", "SQLite3");
        ini.writeString("Impresion", "Sistema", "Captura");
        ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
        ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
        ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
        ini.writeString("MRW", "DireccionProduccion", falso_.Direccion());
        ini.writeString("MRW", "DireccionPruebas", "http://127.0.0.1:9/MRWEnvio.asmx");
        ini.writeString("MRW", "EspacioNombres", falso_.Espacio());
        ini.writeString("HTTP", "ConexionMs", "2000");
        ini.writeString("HTTP", "EsperaMs", "5000");
        files::IniFile(carpeta(QStringLiteral("Config_Envios_MRW.ini")))
            .writeInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
    }

    // Start to exit of the program; false in `bien` when it did not send and end cleanly.
    double programa(bool& bien) {
        reponer();
        falso_.Encolar(
            fakes::RespuestaMRW::Exito(QStringLiteral("SOL-1"), QStringLiteral("027000000001")));
        falso_.Encolar(fakes::RespuestaMRW::Etiqueta(QByteArrayLiteral("%PDF-1.4\n%%EOF\n")));
        host_.detach();
        QElapsedTimer t;
        t.start();
        testsupport::ProgramaEnMarcha p(
            {"1", "1", host_.path(), "1", fixtures::kUser, fixtures::kPassword, "0", "EtiquetaMRW",
             "0", "0", "0", "ALM", "5"},
            {}, app_.path());
        const testsupport::Ejecucion e = p.esperarFin();
        const double r = ms(t);
        host_.reattach();
        bien = bien && e.terminoNormalmente && e.codigoSalida == 0 && e.con("MENSAJE").isEmpty();
        if (!e.terminoNormalmente || !e.con("MENSAJE").isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(e.lineas.join(u'\n')));
        return r;
    }

    // Start to exit of the bare process, with the request the program sent.
    double proceso(bool& bien) {
        falso_.Encolar(
            fakes::RespuestaMRW::Exito(QStringLiteral("SOL-2"), QStringLiteral("027000000002")));
        host_.detach();
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(),
                {"--desnudo", host_.path(), falso_.Direccion(),
                 carpeta(QStringLiteral("MRW/XML_MRW_LOGINENVIADO.XML")), falso_.Espacio()});
        p.waitForFinished(60000);
        const double r = ms(t);
        host_.reattach();
        bien = bien && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return r;
    }

    // One attachment of a file that is not there, until it fails.
    double adjuntoFallido() {
        QElapsedTimer t;
        t.start();
        db::Database d;
        try {
            d.attach(carpeta(QStringLiteral("CODIGOS_POSTALES.FDB")), fixtures::kUser,
                     fixtures::kPassword);
        } catch (const db::Error&) {
        }
        return ms(t);
    }

private:
    QString carpeta(const QString& nombre) const { return QDir(app_.path()).filePath(nombre); }

    void ejecutar(const QString& sql) {
        db::Transaction t(host_.database());
        testsupport::EjecutarSql(t, sql);
        t.commit();
    }

    // The note not sent yet, so the program sends again.
    void reponer() {
        ejecutar(
            "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL, "
            "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 0 "
            "WHERE ALBARANVENTA = 5");
    }

    fixtures::HostDatabase host_;
    QTemporaryDir app_;
    fakes::FalsoMRW falso_;
};

}  // namespace

int main(int argc, char** argv) {
    testsupport::ensureLockFolder();
    if (argc > 1 && QByteArray(argv[1]) == "--desnudo") {
        QCoreApplication app(argc, argv);
        return desnudo(app.arguments());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int rondas = smoke ? 1 : bench::kRondas;
    try {
        Banco banco;
        bool bien = true;
        const double fallo =
            bench::medianasPorRondas({[&] { return banco.adjuntoFallido(); }}, smoke ? 1 : 20)[0];
        const std::vector<double> t = bench::medianasPorRondas(
            {[&] { return banco.programa(bien); }, [&] { return banco.proceso(bien); }}, rondas);
        std::printf("%-28s %10s\n", "", "ms");
        std::printf("%-28s %10.2f\n", "failing attach (no file)", fallo);
        std::printf("%-28s %10.1f\n", "EtiquetaMRW, start to exit", t[0]);
        std::printf("%-28s %10.1f\n", "bare process, start to exit", t[1]);
        std::printf("%-28s %10.2f%s\n", "ratio", t[0] / t[1], bien ? "" : "  (A RUN FAILED)");
        return bien ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
