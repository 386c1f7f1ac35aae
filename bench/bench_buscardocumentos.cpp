// The document finder as the label window uses it, over N delivery notes of the company: the
// window's "buscar por documento" button, the finder it shows, series and number typed, the
// number edit left, the note found; against a bare keyed SELECT of the same note (company,
// series code and number) through the database layer, which the schema's index on those
// columns answers without reading the other notes. Prints both sides per round (min, median,
// max) and their ratio, and the finder's growth from the first size to the last against its
// goal (2x). The ratio has no goal since the floor is keyed: the finder also makes, shows and
// closes its dialog on each search, which the floor does not (about 1 ms a search).
//
// Each round opens a fresh label window (not timed) and searches the same numbers, spread over
// the notes with the last one among them: the round's first search pays what a first search
// pays (the window's queries prepared). The finder is timed from the click until its search
// returns; the window then moves to the note's shipment (not timed). The bare side prepares its
// statement once per round and runs it for each number. Figures are medians of the rounds.
//
//   bench_buscardocumentos            N = 100,000 and 1,000,000
//   bench_buscardocumentos --smoke    N = 500 and 1,000, to check that it runs
#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "output/TDatosInformes.h"
#include "output/TFormMantenimientoEtiquetas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "shell/rutinas.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormBuscarDocumentos.h"
#include "support/entornoexpediciones.h"

#include "medidas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBusquedas = 20;

// The same note as the finder finds it: the window's columns, keyed by company, series code
// and number.
const QString kClave = QStringLiteral(
    "SELECT AV.IDALBARANESVENTA, AV.NUMERO, AV.NOMBRECLIENTE, SD.CODIGO, SD.NOMBRE, "
    "SD.IDSERIESDOCUMENTOS FROM ALBARANESVENTA AV INNER JOIN SERIESDOCUMENTOS SD ON "
    "(AV.SERIEDOCUMENTO = SD.IDSERIESDOCUMENTOS) WHERE AV.EMPRESA = :EMPRESA AND "
    "SD.CODIGO = :SERIE AND AV.NUMERO = :NUMERO");

// Notes of series "A" (id 1) after those present, numbered 1 to N; ids from 100,000 on.
void insertarAlbaranes(db::Database& database, int desde, int hasta) {
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::Statement ins(tr, QStringLiteral("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, "
                                         "SERIEDOCUMENTO, NUMERO, NOMBRECLIENTE) VALUES (:ID, 1, "
                                         "1, :NUMERO, 'Cliente')"));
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

// The notes searched get an agency on their shipment (the notes' trigger made it without
// one), so that the window has a shipment to move to.
void darAgencia(testsupport::EntornoExpediciones& e, const std::vector<int>& numeros) {
    for (int numero : numeros)
        e.ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 1, "
                                  "ALMACEN = 1, CLIENTE = 1, BULTOS = 1, PESO = 1 "
                                  "WHERE ALBARANVENTA = %1")
                       .arg(100000 + numero - 1));
}

double finder(testsupport::EntornoExpediciones& e, const std::vector<int>& numeros, qint64& suma,
              int& hallados) {
    AbrirMantenimientoEtiquetas(
        e.valor(QStringLiteral("SELECT MIN(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX "
                               "WHERE AGENCIATRANSPORTE IS NOT NULL"))
            .toInt());
    auto* f = qobject_cast<TFormMantenimientoEtiquetas*>(FormMantenimientoEtiquetas.data());
    if (!f) throw std::runtime_error("the label window did not open");
    double total = 0;
    for (int numero : numeros) {
        QElapsedTimer reloj;
        double hasta = -1;
        QTimer::singleShot(0, [&] {
            auto* F = qobject_cast<TFormBuscarDocumentos*>(QApplication::activeModalWidget());
            if (!F) return;
            F->vdDBEditLookupSerie->setText(QStringLiteral("A"));
            F->EditNumero->setText(QString::number(numero));
            F->EditNumeroExit();
            hasta = double(reloj.nsecsElapsed()) / 1e6;
            if (F->Encontrado) {
                ++hallados;
                suma += IdDocumentoEncontrado;
            }
        });
        reloj.start();
        f->BotonBuscarDocumento->click();
        if (hasta < 0) throw std::runtime_error("the finder did not search");
        total += hasta;
    }
    delete f;
    return total;
}

double desnudo(db::Database& database, const std::vector<int>& numeros, qint64& suma,
               int& hallados) {
    QElapsedTimer reloj;
    reloj.start();
    db::Transaction tr(database, db::TransactionOptions::sharedHost());
    db::Statement s(tr, kClave);
    for (int numero : numeros) {
        s.setParam(QStringLiteral("EMPRESA"), 1);
        s.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        s.setParam(QStringLiteral("NUMERO"), numero);
        s.execute();
        if (s.fetch()) {
            ++hallados;
            suma += s.value(0).toInt();
        }
        s.close();
    }
    tr.commit();
    return double(reloj.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const std::vector<int> sizes =
        smoke ? std::vector<int>{500, 1000} : std::vector<int>{100000, 1000000};
    const int rondas = smoke ? 2 : bench::kRondas;
    bool iguales = true;
    try {
        RegistrarMantenimientoEtiquetas();
        testsupport::EntornoExpediciones e(false);
        e.mensajes().setEcho(false);
        TDatosInformes informes;
        TvdFormContainer contenedor;
        contenedor.resize(1100, 760);
        contenedor.show();
        EstablecerContenedorFormularios(&contenedor);
        int presentes = 0;
        std::vector<double> finderPorTamano;
        std::printf("%d searches per round, %d rounds after a warm-up; times in ms per round\n",
                    kBusquedas, rondas);
        std::printf("%-8s %-30s %-30s %7s\n", "notes", "finder min/median/max",
                    "keyed SELECT min/median/max", "ratio");
        for (int n : sizes) {
            insertarAlbaranes(e.host().database(), presentes, n);
            presentes = n;
            const std::vector<int> numeros = numerosBuscados(n);
            darAgencia(e, numeros);
            e.confirmarPrograma();
            qint64 sumaFinder = 0, sumaDesnudo = 0;
            int halladosFinder = 0, halladosDesnudo = 0;
            const bench::Rondas r = bench::rondasPorLados(
                {
                    [&] { return finder(e, numeros, sumaFinder, halladosFinder); },
                    [&] { return desnudo(e.host().database(), numeros, sumaDesnudo,
                                         halladosDesnudo); },
                },
                rondas);
            const double ratio = r[0].mediana / r[1].mediana;
            finderPorTamano.push_back(r[0].mediana);
            const bool bien = halladosFinder == halladosDesnudo && sumaFinder == sumaDesnudo &&
                              halladosFinder == (rondas + 1) * kBusquedas;
            iguales = iguales && bien;
            std::printf("%-8d %-30s %-30s %7.2f%s\n", n, r[0].texto().c_str(),
                        r[1].texto().c_str(), ratio, bien ? "" : "  (RESULTS DIFFER)");
            std::fflush(stdout);
        }
        const double crecimiento = finderPorTamano.back() / finderPorTamano.front();
        std::printf("finder growth from %d to %d notes: %.2fx  goal <= 2x: %s\n", sizes.front(),
                    sizes.back(), crecimiento, bench::cumple(crecimiento, 2.0));
        EstablecerContenedorFormularios(nullptr);
        const QStringList avisos = e.mensajesNuevos();
        for (const QString& m : avisos) std::fprintf(stderr, "MENSAJE: %s\n", qPrintable(m));
        if (!avisos.isEmpty()) return 1;
    } catch (const std::exception& ex) {
        std::printf("error: %s\n", ex.what());
        return 1;
    }
    return iguales ? 0 : 1;
}
