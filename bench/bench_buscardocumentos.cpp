// The document finder over N open delivery notes: series and number typed, the number edit
// left, the note found; against a bare loop over the same rows held in a plain vector. Each
// side searches the same numbers, spread over the list with the last one among them. Prints
// both times, their ratio and its goal (3x).
//
// The bare loop walks a vector of the rows already converted (series text, number, id) and
// compares the number first; the finder goes through its edits and the dataset's locate. The
// dataset stays open over the rounds, as a finder's list does: its first search (the warm-up
// round) builds what later searches use. Figures are medians of six rounds.
//
//   bench_buscardocumentos            N = 10,000 and 100,000
//   bench_buscardocumentos --smoke    N = 1,000, to check that it runs
#include "components/TvdIBQuery.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/field.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/rutinas.h"
#include "shipments/TFormBuscarDocumentos.h"

#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBusquedas = 20;
const QString kSql = QStringLiteral(
    "SELECT SD.CODIGO, AV.NUMERO, AV.IDALBARANESVENTA FROM ALBARANESVENTA AV "
    "JOIN SERIESDOCUMENTOS SD ON SD.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO "
    "WHERE AV.EMPRESA = 1 ORDER BY AV.IDALBARANESVENTA");

// Notes of series "A" (id 1) after those present, numbered 1 to N; ids from 100,000 on.
void insertarAlbaranes(db::Database& database, int desde, int hasta) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::Statement ins(tr, QStringLiteral("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, "
                                         "SERIEDOCUMENTO, NUMERO) VALUES (:ID, 1, 1, :NUMERO)"));
    for (int i = desde; i < hasta; ++i) {
        ins.setParam(QStringLiteral("ID"), 100000 + i);
        ins.setParam(QStringLiteral("NUMERO"), i + 1);
        ins.execute();
    }
    tr.commit();
}

// The numbers searched: spread over 1..n, the last note last.
std::vector<int> numerosBuscados(int n) {
    std::vector<int> out;
    for (int k = 1; k <= kBusquedas; ++k) out.push_back(std::max(1, n * k / kBusquedas));
    return out;
}

double finder(TvdIBQuery& albaranes, const std::vector<int>& numeros, qint64& suma, int& hallados) {
    TFormBuscarDocumentos F;
    F.Inicializar(&albaranes, &albaranes, QStringLiteral("CODIGO"), QStringLiteral("NUMERO"),
                  QStringLiteral("IDALBARANESVENTA"), QStringLiteral("IDALBARANESVENTA"),
                  QStringLiteral("A"));
    F.vdDBEditLookupSerie->setText(QStringLiteral("A"));
    QElapsedTimer timer;
    timer.start();
    for (int numero : numeros) {
        F.EditNumero->setText(QString::number(numero));
        F.EditNumeroExit();
        if (F.Encontrado) {
            ++hallados;
            suma += IdDocumentoEncontrado;
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Fila {
    QString serie;
    qint64 numero;
    int id;
};

// The same search as plain code: the first row whose series and number equal the texts given.
double desnudo(const std::vector<Fila>& filas, const std::vector<int>& numeros, qint64& suma,
               int& hallados) {
    QElapsedTimer timer;
    timer.start();
    for (int numero : numeros) {
        const QString serie = QStringLiteral("A");
        const qint64 buscado = QString::number(numero).trimmed().toLongLong();
        for (const Fila& f : filas)
            if (f.numero == buscado && f.serie == serie) {
                ++hallados;
                suma += f.id;
                break;
            }
    }
    return double(timer.nsecsElapsed()) / 1e6;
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

    fixtures::HostDatabaseOptions opciones;
    opciones.withPhaseA = true;
    fixtures::HostDatabase host(opciones);
    int presentes = 0;
    std::printf("%-10s %12s %14s %8s  %s\n", "notes", "finder (ms)", "bare loop (ms)", "ratio",
                "found");
    for (int n : sizes) {
        insertarAlbaranes(host.database(), presentes, n);
        presentes = n;
        db::Transaction tr(host.database(), db::TransactionOptions::sharedHost());
        TvdIBQuery albaranes(&host.database(), &tr);
        albaranes.setSelectSql(kSql);
        albaranes.open();
        albaranes.fetchAll();
        std::vector<Fila> filas;
        filas.reserve(size_t(albaranes.recordCount()));
        const data::Field& serie = albaranes.fieldByName(QStringLiteral("CODIGO"));
        const data::Field& numero = albaranes.fieldByName(QStringLiteral("NUMERO"));
        const data::Field& id = albaranes.fieldByName(QStringLiteral("IDALBARANESVENTA"));
        for (int i = 0; i < albaranes.recordCount(); ++i)
            filas.push_back({albaranes.valueAt(i, serie).toString(),
                             albaranes.valueAt(i, numero).toLongLong(),
                             albaranes.valueAt(i, id).toInt()});
        const std::vector<int> numeros = numerosBuscados(n);
        qint64 sumaFinder = 0, sumaDesnudo = 0;
        int halladosFinder = 0, halladosDesnudo = 0;
        const std::vector<double> t = bench::medianasPorRondas({
            [&] { return finder(albaranes, numeros, sumaFinder, halladosFinder); },
            [&] { return desnudo(filas, numeros, sumaDesnudo, halladosDesnudo); },
        });
        const double buscador = t[0], bare = t[1];
        const int rondas = bench::kRondas + 1;
        const bool iguales = halladosFinder == halladosDesnudo && sumaFinder == sumaDesnudo &&
                             halladosFinder == rondas * kBusquedas;
        std::printf("%-10d %12.2f %14.2f %8.2f  %d of %d  goal <= 3x: %s%s\n", n, buscador, bare,
                    buscador / bare, halladosFinder / rondas, kBusquedas,
                    bench::cumple(buscador / bare, 3.0), iguales ? "" : "  (RESULTS DIFFER)");
        std::fflush(stdout);
        albaranes.close();
        tr.commit();
        if (!iguales) return 1;
    }
    for (const ui::Message& m : mensajes.recorded())
        std::fprintf(stderr, "MENSAJE %s: %s\n", qPrintable(m.caption), qPrintable(m.text));
    return mensajes.recorded().isEmpty() ? 0 : 1;
}
