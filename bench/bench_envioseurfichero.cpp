// The SEUR send by file against the same database work and records done bare:
// - a send (GenerarEnvioSEUR) of n ticked shipments to Barcelona, each looked up twice in a
//   destinations file of 60,000 extra postal codes read into memory, its cash-on-delivery
//   amount read, its number drawn, its record written and its write-back committed;
// - the bare side, the floor: in one transaction of its own, one counter step for the run, and
//   per shipment the cash-on-delivery procedure (prepared once), the same write-back update
//   (prepared once) and its record built (RegistroEnvioSEUR); committed, then the records
//   appended to a file.
// Prints both sides per round (min, median, max), the time per shipment, the ratio and its
// goal (2x). Figures are medians of six rounds after a warm-up.
//
//   bench_envioseurfichero            1,000 shipments, 60,000 extra codes
//   bench_envioseurfichero --smoke    50 shipments, 2,000 extra codes, to check that it runs
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/envioficheroseur.h"
#include "couriers/seur/numerosseur.h"
#include "fixtures/sampledata.h"
#include "fixtures/seurdestinations.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/text/windows1252.h"
#include "platform/ui/guard.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shipments/seleccionexpediciones.h"
#include "support/entornoexpediciones.h"
#include "support/tempdatabase.h"

#include "medidas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Nanoseconds divided by a million keep the fraction, so 1,500,000 ns gives 1.5 ms where a
// whole-millisecond reading would give 1.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

// Sets up one database and folder for the whole run, then hands two lambdas to the round runner.
// Both work on the same shipments, do their preparation before starting their own timer and return
// the milliseconds measured. The exit code is 1 only when an exception ends the run.
int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first; a
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::ensureLockFolder();
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int n = smoke ? 50 : 1000;
    const int codigos = smoke ? 2000 : 60000;
    try {
        testsupport::EntornoExpediciones e(false);
        QTemporaryDir carpeta;
        fixtures::createSeurDestinationsFile(carpeta.path(), true, codigos);
        // firstId marks where the inserted notes begin. Every later update and select filters on
        // it, so other notes in the database stay out of both sides.
        const fixtures::SampleNotesResult notas =
            fixtures::insertSampleDeliveryNotes(e.host().database(), n);
        // The send's folder is the temporary one, which vaciar clears between rounds and which
        // disappears at the end.
        e.ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1', "
                                  "SEUR_IMPRESION_WS = 0 WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
                       .arg(carpeta.path()));
        // All shipments get the same destination, parcel count and weight. The bare side repeats
        // these values by hand in V, so a change here has to be made there too.
        e.ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 1, ALMACEN = 1, "
                                  "BULTOS = 1, PESO = 2, CPDESTINO_TRANSPORTE = '08019', "
                                  "DESTINATARIO_POBLACION = 'BARCELONA', DESTINATARIO_NOMBRE1 = "
                                  "'Bazar Diagonal' WHERE ALBARANVENTA >= %1")
                       .arg(notas.firstId));
        TDatosSEUR seur;
        DatosComunes->ConectarBDSeur(carpeta.path());
        // Without the destinations in memory the send would not do the lookups being measured, so
        // the run stops here.
        if (!seur.Destinos().Cargado()) throw std::runtime_error("destinations file not read");
        // An empty hook, so that nothing is opened on the desktop during a round.
        EntornoEnvioSEURFichero().AbrirFichero = [](const QString&) {};
        TDatos& d = e.datos();
        // Refills the in-memory selection from the database, so each send starts from rows as
        // vaciar left them and not as the previous send changed them. The table must be open
        // before it is emptied.
        const auto cargar = [&] {
            if (!d.RxExpediciones.active()) d.RxExpediciones.open();
            d.RxExpediciones.emptyTable();
            TvdIBQuery& q = d.vdIBQuery1ExpedicionSEUR;
            q.close();
            q.setSelectSql((SentenciaListaAlbaranes()
                            << QStringLiteral("WHERE (AUX.ALBARANVENTA >= %1)").arg(notas.firstId))
                               .join(u'\n'));
            q.open();
            // The flag is up only while the rows are copied in, and must come down again before
            // the send uses the table.
            d.CargandoRXExpediciones = true;
            d.CargarRxExpediciones(q);
            d.CargandoRXExpediciones = false;
            // Same order as the ids read for the bare side, so both go through the shipments
            // alike.
            d.RxExpediciones.sortOnFields(QStringLiteral("IdAlbaranesVenta_Aux"));
        };
        const auto vaciar = [&] {
            // QDir name filters ignore case by default, so this also removes the bare side's
            // desnudo.txt.
            for (const QString& f : QDir(carpeta.path()).entryList({"*.TXT"}, QDir::Files))
                QFile::remove(QDir(carpeta.path()).filePath(f));
            e.ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL "
                                      "WHERE ALBARANVENTA >= %1")
                           .arg(notas.firstId));
            // The bare side updates these same rows from a transaction of its own, so the reset
            // must not be left pending.
            e.confirmarPrograma();
        };
        int Ronda = 0;
        const auto envio = [&] {
            // Clearing and reloading happen before the timer starts and are not part of the
            // figure.
            vaciar();
            cargar();
            // a clock of its own each round: every send starts a file of its own
            EntornoEnvioSEURFichero().Reloj = [r = ++Ronda] {
                return QDateTime(QDate(2024, 2, 6), QTime(10, 0, r % 60));
            };
            // Queued anew for each round, since the send may ask its questions every time.
            e.mensajes().addAnswers({"No", "No"});
            QElapsedTimer t;
            t.start();
            GenerarEnvioSEUR(d.RxExpediciones);
            return ms(t);
        };
        // Read once, outside the timing: the bare side is given its keys and does not pay for
        // finding them.
        QList<int> ids;
        {
            const QStringList filas = e.filas(
                QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX WHERE "
                               "ALBARANVENTA >= %1 ORDER BY IDALBARANESVENTA_AUX")
                    .arg(notas.firstId));
            for (const QString& f : filas) ids << f.toInt();
        }
        // Needs no reset of the rows beforehand: its update goes by key and overwrites whatever
        // the last round left.
        const auto desnudo = [&] {
            ValoresRegistroSEUR V;
            V.CodigoIntegracion = "1234";
            V.Fecha = QDate(2024, 2, 6);
            V.NombreCliente = "Bazar Diagonal";
            V.Localidad = "BARCELONA";
            V.CPostal = "08019";
            V.Bultos = 1;
            V.Peso = 2;
            QFile F(QDir(carpeta.path()).filePath("desnudo.txt"));
            // The file is opened for appending further down, so the last round's records have to
            // go first.
            F.remove();
            QElapsedTimer t;
            // Started before the transaction, so that preparing both statements and the commit
            // count as well.
            t.start();
            db::Transaction tr(e.host().database(), db::TransactionOptions::sharedHost());
            db::Statement reembolso(
                tr, QStringLiteral("EXECUTE PROCEDURE PR_BUSCAR_REEMBOLSO_TTE(:ID, :EMPRESA)"));
            db::Statement escritura(
                tr, QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = :TRACKLING, "
                                   "CODIGOPRODUCTO_SEUR = :CODIGOPRODUCTO_SEUR, "
                                   "NOMBREPRODUCTO_SEUR = :NOMBREPRODUCTO_SEUR, "
                                   "CLAVE_REEMBOLSO_SEUR = :CLAVE_REEMBOLSO_SEUR, "
                                   "VALOR_REEMBOLSO_SEUR = :VALOR_REEMBOLSO_SEUR, "
                                   "PLATAFORMADESTINO_SEUR = :PLATAFORMADESTINO_SEUR "
                                   "WHERE IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX"));
            // One call reserves the whole block and shipment i takes primero + i: with 50
            // shipments and a first number of 300, they run from 300 to 349.
            const int primero = ReservarNumerosSEUR(tr, int(ids.size()));
            QByteArray registros;
            for (int i = 0; i < ids.size(); ++i) {
                reembolso.setParam(QStringLiteral("ID"), ids[i]);
                reembolso.setParam(QStringLiteral("EMPRESA"), 1);
                reembolso.execute();
                const double importe = reembolso.value(0).toDouble();
                // Closed so that the prepared procedure can run again for the next shipment.
                reembolso.close();
                // Only these three fields change per shipment; the rest of V stays as filled
                // above.
                V.IdExpedicion = ids[i];
                V.Reembolso = importe;
                V.Tracking = NumeroTrackingSEUR(QStringLiteral("280831"), primero + i);
                escritura.setParam(QStringLiteral("TRACKLING"), V.Tracking);
                escritura.setParam(QStringLiteral("CODIGOPRODUCTO_SEUR"), QStringLiteral("2"));
                escritura.setParam(QStringLiteral("NOMBREPRODUCTO_SEUR"), QStringLiteral("24H"));
                // An amount of 0 writes a blank key, anything above it writes R.
                escritura.setParam(QStringLiteral("CLAVE_REEMBOLSO_SEUR"),
                                   importe > 0 ? QStringLiteral("R") : QStringLiteral(" "));
                escritura.setParam(QStringLiteral("VALOR_REEMBOLSO_SEUR"), importe);
                escritura.setParam(QStringLiteral("PLATAFORMADESTINO_SEUR"),
                                   QStringLiteral("BARCELONA"));
                escritura.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), ids[i]);
                escritura.execute();
                // Records gather in memory, each ended by CR LF, so the file is written in one go.
                registros += *text::toWindows1252(RegistroEnvioSEUR(V)) + "\r\n";
            }
            // The commit comes before the file, so no record is written for an update that failed
            // to commit.
            tr.commit();
            F.open(QIODevice::WriteOnly | QIODevice::Append);
            F.write(registros);
            F.close();
            return ms(t);
        };
        // The order fixes the indexes below: r[0] is the send, r[1] the bare side.
        const bench::Rondas r = bench::rondasPorLados({envio, desnudo});
        const double ratio = r[0].mediana / r[1].mediana;
        std::printf("%d shipments, %d codes in the destinations file; ms per round "
                    "(min / median / max)\n",
                    n, codigos + 8);
        std::printf("  send  %-28s %8.3f ms per shipment\n", r[0].texto().c_str(),
                    r[0].mediana / n);
        std::printf("  bare  %-28s %8.3f ms per shipment\n", r[1].texto().c_str(),
                    r[1].mediana / n);
        std::printf("  ratio %.2f  goal <= 2x: %s\n", ratio, bench::cumple(ratio, 2.0));
        // Drops the clock and file hooks set above.
        EntornoEnvioSEURFichero() = {};
    } catch (const ui::Abort&) {
        std::printf("the run was abandoned after a message\n");
        return 1;
    } catch (const std::exception& ex) {
        std::printf("error: %s\n", ex.what());
        return 1;
    }
    // A missed goal is only printed; the exit code is still 0.
    return 0;
}
