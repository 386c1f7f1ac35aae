// The search window over N clients: opened small, by name, with the last name typed, so it
// lists every client with its count and positions on the last one; against a bare fetch of the
// same rows through the database layer. Prints both times, their ratio and its goal (1.3x).
//
// The bare side runs the list's rows in the window's order (no search condition, no DISTINCT,
// no count) and reads each value as a QVariant, keeping none; it builds no widget and paints
// nothing. The window also builds its widgets and statement, keeps every row, counts them,
// positions on the last name and paints once. The same window over a list of no rows is
// printed too: the part of its time that does not grow with the rows (widgets, statement,
// catalogue, first paint). Figures are medians of six rounds.
//
//   bench_busqueda            N = 10,000 and 100,000
//   bench_busqueda --smoke    N = 1,000, to check that it runs
#include "components/busqueda/tvdscan.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/scriptedmessageservice.h"

#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QStringList kSql{"select CODIGO,", " NOMBRE,", " IDCLIENTES", "from CLIENTES C"};
// The same list with no client in it.
const QStringList kSqlVacia = QStringList(kSql) << "where C.IDCLIENTES < 0";
const QStringList kFormato{"CODIGO@10@Código", "NOMBRE@35@Nombre"};

// Clients after the highest id present, names spread so that their order is not the ids'.
void insertarClientes(db::Database& database, int desde, int hasta) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::Statement ins(
        tr, QStringLiteral("INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE, GRUPOEMPRESAS) "
                           "VALUES (:ID, :CODIGO, :NOMBRE, 1)"));
    for (int i = desde; i < hasta; ++i) {
        const int id = 1000 + i;
        ins.setParam(QStringLiteral("ID"), id);
        ins.setParam(QStringLiteral("CODIGO"), QStringLiteral("K%1").arg(i, 7, 10, QChar(u'0')));
        const unsigned mezcla = unsigned(i) * 2654435761u;
        ins.setParam(
            QStringLiteral("NOMBRE"),
            QStringLiteral("Cliente %1 %2").arg(mezcla % 100000, 5, 10, QChar(u'0')).arg(i));
        ins.execute();
    }
    tr.commit();
}

QString ultimoNombre(db::Database& database) {
    db::Transaction tr(database);
    db::Statement s(tr, QStringLiteral("SELECT MAX(NOMBRE) FROM CLIENTES"));
    s.execute();
    const QString nombre = s.fetch() ? s.value(0).toString() : QString();
    s.close();
    tr.commit();
    return nombre;
}

// The window as the lookup opens it, until it stands on the last name.
double ventana(db::Database& database, const QStringList& sql, const QString& ultimo,
               QString& contador, bool& enElUltimo) {
    data::Params sinParametros;
    QElapsedTimer timer;
    timer.start();
    TvdScan scan;
    scan.Inicializar(false, false, false, false, false, false, 0, 1, sql, kFormato, {}, ultimo,
                     QStringLiteral("Clientes"), &database, sinParametros, false, false, false,
                     true, false, {}, {}, {}, {}, {}, {}, 0);
    scan.show();
    QCoreApplication::processEvents();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    contador = scan.findChild<QLabel*>(QStringLiteral("LabelRegistros"))->text();
    enElUltimo = scan.vdQueryScan.active() &&
                 scan.vdQueryScan.fieldByName(QStringLiteral("NOMBRE")).asString() == ultimo;
    scan.close();
    return ms;
}

// The same rows, in the same order, read value by value.
double desnudo(db::Database& database, qint64& suma) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    QElapsedTimer timer;
    timer.start();
    db::Statement s(
        tr, QStringLiteral("SELECT CODIGO, NOMBRE, IDCLIENTES FROM CLIENTES ORDER BY NOMBRE"));
    s.execute();
    while (s.fetch())
        for (int i = 0; i < 3; ++i) suma += s.value(i).isNull() ? 0 : 1;
    s.close();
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

    fixtures::HostDatabase host;
    int presentes = 0;
    std::printf("%-10s %14s %12s %8s  %-15s  %21s\n", "clients", "TvdScan (ms)", "db:: (ms)",
                "ratio", "count", "TvdScan, no rows (ms)");
    for (int n : sizes) {
        insertarClientes(host.database(), presentes, n);
        presentes = n;
        const QString ultimo = ultimoNombre(host.database());
        QString contador, contadorVacia;
        bool enElUltimo = false, enVacia = false;
        qint64 suma = 0;
        const std::vector<double> t = bench::medianasPorRondas({
            [&] { return ventana(host.database(), kSql, ultimo, contador, enElUltimo); },
            [&] { return desnudo(host.database(), suma); },
            [&] { return ventana(host.database(), kSqlVacia, ultimo, contadorVacia, enVacia); },
        });
        const double scan = t[0], bare = t[1], vacia = t[2];
        std::printf("%-10d %14.1f %12.1f %8.2f  %-15s  %21.1f  goal <= 1.3x: %s%s\n", n, scan, bare,
                    scan / bare, qPrintable(contador), vacia, bench::cumple(scan / bare, 1.3),
                    enElUltimo ? "" : "  (NOT on the last name)");
        std::fflush(stdout);
        if (!enElUltimo) return 1;
    }
    for (const ui::Message& m : mensajes.recorded())
        std::fprintf(stderr, "MENSAJE %s: %s\n", qPrintable(m.caption), qPrintable(m.text));
    return mensajes.recorded().isEmpty() ? 0 : 1;
}
