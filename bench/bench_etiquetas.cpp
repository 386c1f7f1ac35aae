// The label window's data over N shipments of the run's company (and a tenth as many of another
// company and without agency, which the filters leave out): filling the id list with
// CargarRxAV_AUX, and opening the shipment record by key on spread ids; each against a bare
// fetch of the same ids through the database layer (for the record, also with the statement
// prepared again for each id). Prints the times, the ratios and the record's goal (2x the
// statement kept prepared), with its rounds.
//
// The bare list reads the ids alone through the database layer; CargarRxAV_AUX also copies each
// row into its memory table. The bare record runs the record's own statement through the
// database layer and reads each column's null flag; the record also goes through its dataset's
// hooks and fields. Figures are medians of six rounds.
//
//   bench_etiquetas            N = 10,000 and 100,000
//   bench_etiquetas --smoke    N = 1,000, to check that it runs
#include "fixtures/hostdatabase.h"
#include "platform/data/field.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/esquema.h"

#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kAperturas = 200;

// Shipments after the highest id present: every tenth of another company or without agency.
void insertarExpediciones(db::Database& database, int desde, int hasta) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::Statement ins(
        tr,
        QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, "
                       "AGENCIATRANSPORTE, ALMACEN, CLIENTE, EMPRESA, BULTOS, PESO, "
                       "PORTESPAGADOSSN, DESTINATARIO_NOMBRE1, DESTINATARIO_POBLACION) "
                       "VALUES (:ID, :AGENCIA, 1, 1, :EMPRESA, 1, :PESO, 0, :NOMBRE, 'MADRID')"));
    for (int i = desde; i < hasta; ++i) {
        const int extra = (i + 1) / 10 - i / 10;  // one more row every ten
        for (int k = 0; k <= extra; ++k) {
            const bool propia = k == 0;
            ins.setParam(QStringLiteral("ID"), 100000 + 2 * i + k);
            ins.setParam(QStringLiteral("AGENCIA"),
                         propia || i % 20 == 9 ? QVariant(1 + i % 5) : QVariant());
            ins.setParam(QStringLiteral("EMPRESA"), propia ? 1 : 2);
            ins.setParam(QStringLiteral("PESO"), double(i % 97) + 0.5);
            ins.setParam(QStringLiteral("NOMBRE"), QStringLiteral("Destinatario %1").arg(i));
            ins.execute();
        }
    }
    tr.commit();
}

QList<int> idsDeLaEmpresa(db::Database& database) {
    db::Transaction tr(database);
    db::Statement s(tr, QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                       "WHERE EMPRESA = 1 AND AGENCIATRANSPORTE IS NOT NULL "
                                       "ORDER BY IDALBARANESVENTA_AUX"));
    s.execute();
    QList<int> ids;
    while (s.fetch()) ids << s.value(0).toInt();
    s.close();
    tr.commit();
    return ids;
}

double lista(TDatos& datos, int& filas) {
    QElapsedTimer timer;
    timer.start();
    datos.CargarRxAV_AUX();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    filas = datos.RxAV_AUX.recordCount();
    return ms;
}

// The same ids in the same order, as values.
double listaDesnuda(db::Database& database, qint64& suma) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    QElapsedTimer timer;
    timer.start();
    db::Statement s(tr,
                    QStringLiteral("SELECT AUX.IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX AUX "
                                   "LEFT OUTER JOIN EMPRESAS E ON E.IDEMPRESAS = AUX.EMPRESA "
                                   "WHERE AUX.EMPRESA = 1 AND AUX.AGENCIATRANSPORTE IS NOT NULL "
                                   "ORDER BY AUX.IDALBARANESVENTA_AUX"));
    s.execute();
    while (s.fetch()) suma += s.value(0).toInt();
    s.close();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

// Opened as the label window opens it, on each id in turn, every field read.
double registro(TDatos& datos, const QList<int>& ids, qint64& suma) {
    TvdIBDataSet& t = datos.tAlbaranesVenta_Aux;
    QElapsedTimer timer;
    timer.start();
    for (int id : ids) {
        t.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), id);
        datos.AbrirdsAlbaranesVenta_Aux();
        for (int i = 0; i < t.fieldCount(); ++i) suma += t.field(i)->isNull() ? 0 : 1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    t.close();
    return ms;
}

// The record's own statement run on each id, every column read: prepared once, or again for
// each id (`preparaCadaVez`) as the record's reopening does.
double registroDesnudo(db::Database& database, const QString& sql, const QList<int>& ids,
                       qint64& suma, bool preparaCadaVez) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    QElapsedTimer timer;
    timer.start();
    db::Statement s(tr, sql);
    s.prepare();
    const int columnas = s.columnCount();
    for (int id : ids) {
        if (preparaCadaVez) {
            s.unprepare();
            s.prepare();
        }
        s.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), id);
        s.execute();
        while (s.fetch())
            for (int i = 0; i < columnas; ++i) suma += s.isNull(i) ? 0 : 1;
        s.close();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.commit();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const std::vector<int> sizes = smoke ? std::vector<int>{1000} : std::vector<int>{10000, 100000};

    // messages are recorded, never shown: a benchmark must not wait for a click
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages servicio(mensajes);

    fixtures::HostDatabase host(testsupport::OpcionesConEsquema(false));
    TDatos datos;
    TDatosComunes comunes;
    TFormPrincipalTransportes principal(QStringList{"1", "1", host.path(), "1", fixtures::kUser,
                                                    fixtures::kPassword, "0", "", "0", "0", "0",
                                                    "ALM"});

    int presentes = 0;
    std::printf("%-10s %19s %10s %6s %21s %10s %6s %16s %6s\n", "shipments", "CargarRxAV_AUX (ms)",
                "db:: (ms)", "ratio", "open by key (ms/200)", "db:: (ms)", "ratio",
                "db::+prep. (ms)", "ratio");
    for (int n : sizes) {
        insertarExpediciones(host.database(), presentes, n);
        presentes = n;
        const QList<int> todos = idsDeLaEmpresa(host.database());
        QList<int> elegidos;
        for (int i = 0; i < kAperturas; ++i)
            elegidos << todos[int((qint64(i) * 7919) % todos.size())];
        const QString sql = datos.tAlbaranesVenta_Aux.selectSql();
        int filas = 0;
        qint64 suma = 0;
        const bench::Rondas rondas = bench::rondasPorLados({
            [&] { return lista(datos, filas); },
            [&] { return listaDesnuda(host.database(), suma); },
            [&] { return registro(datos, elegidos, suma); },
            [&] { return registroDesnudo(host.database(), sql, elegidos, suma, false); },
            [&] { return registroDesnudo(host.database(), sql, elegidos, suma, true); },
        });
        const double l = rondas[0].mediana, lb = rondas[1].mediana, r = rondas[2].mediana,
                     rb = rondas[3].mediana, rp = rondas[4].mediana;
        std::printf("%-10d %19.1f %10.1f %6.2f %21.1f %10.1f %6.2f %16.1f %6.2f\n", filas, l, lb,
                    l / lb, r, rb, r / rb, rp, r / rp);
        std::printf("           open by key (ms, min / median / max): %s, kept statement %s; "
                    "goal <= 2x the kept statement: %s\n",
                    rondas[2].texto().c_str(), rondas[3].texto().c_str(),
                    bench::cumple(r / rb, 2.0));
        std::fflush(stdout);
        if (filas != todos.size()) {
            std::fprintf(stderr, "the list holds %d ids, the company has %d\n", filas,
                         int(todos.size()));
            return 1;
        }
    }
    for (const ui::Message& m : mensajes.recorded())
        std::fprintf(stderr, "MENSAJE %s: %s\n", qPrintable(m.caption), qPrintable(m.text));
    return mensajes.recorded().isEmpty() ? 0 : 1;
}
