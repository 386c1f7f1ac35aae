// The SEUR send by file against writing its records alone:
// - a send (GenerarEnvioSEUR) of n ticked shipments to Barcelona, each looked up twice in a
//   destinations file of 60,000 extra postal codes read into memory, its cash-on-delivery
//   amount read, its number drawn, its record written and its write-back committed;
// - the bare side: the same n records built (RegistroEnvioSEUR) and appended to a file.
// Prints the time per shipment and the ratio. Figures are medians of six rounds.
//
//   bench_envioseurfichero            1,000 shipments, 60,000 extra codes
//   bench_envioseurfichero --smoke    50 shipments, 2,000 extra codes, to check that it runs
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/envioficheroseur.h"
#include "fixtures/sampledata.h"
#include "fixtures/seurdestinations.h"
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

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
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
        const fixtures::SampleNotesResult notas =
            fixtures::insertSampleDeliveryNotes(e.host().database(), n);
        e.ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1', "
                                  "SEUR_IMPRESION_WS = 0 WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
                       .arg(carpeta.path()));
        e.ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 1, ALMACEN = 1, "
                                  "BULTOS = 1, PESO = 2, CPDESTINO_TRANSPORTE = '08019', "
                                  "DESTINATARIO_POBLACION = 'BARCELONA', DESTINATARIO_NOMBRE1 = "
                                  "'Bazar Diagonal' WHERE ALBARANVENTA >= %1")
                       .arg(notas.firstId));
        TDatosSEUR seur;
        DatosComunes->ConectarBDSeur(carpeta.path());
        if (!seur.Destinos().Cargado()) throw std::runtime_error("destinations file not read");
        EntornoEnvioSEURFichero().AbrirFichero = [](const QString&) {};
        TDatos& d = e.datos();
        const auto cargar = [&] {
            if (!d.RxExpediciones.active()) d.RxExpediciones.open();
            d.RxExpediciones.emptyTable();
            TvdIBQuery& q = d.vdIBQuery1ExpedicionSEUR;
            q.close();
            q.setSelectSql((SentenciaListaAlbaranes()
                            << QStringLiteral("WHERE (AUX.ALBARANVENTA >= %1)").arg(notas.firstId))
                               .join(u'\n'));
            q.open();
            d.CargandoRXExpediciones = true;
            d.CargarRxExpediciones(q);
            d.CargandoRXExpediciones = false;
            d.RxExpediciones.sortOnFields(QStringLiteral("IdAlbaranesVenta_Aux"));
        };
        const auto vaciar = [&] {
            for (const QString& f : QDir(carpeta.path()).entryList({"*.TXT"}, QDir::Files))
                QFile::remove(QDir(carpeta.path()).filePath(f));
            e.ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL "
                                      "WHERE ALBARANVENTA >= %1")
                           .arg(notas.firstId));
            e.confirmarPrograma();
        };
        int Ronda = 0;
        const auto envio = [&] {
            vaciar();
            cargar();
            // a clock of its own each round: every send starts a file of its own
            EntornoEnvioSEURFichero().Reloj = [r = ++Ronda] {
                return QDateTime(QDate(2024, 2, 6), QTime(10, 0, r % 60));
            };
            e.mensajes().addAnswers({"No", "No"});
            QElapsedTimer t;
            t.start();
            GenerarEnvioSEUR(d.RxExpediciones);
            return ms(t);
        };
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
            QElapsedTimer t;
            t.start();
            F.open(QIODevice::WriteOnly | QIODevice::Truncate);
            for (int i = 0; i < n; ++i) {
                V.IdExpedicion = i;
                V.Tracking = QString::number(28083100000000LL + i);
                F.write(*text::toWindows1252(RegistroEnvioSEUR(V)) + "\r\n");
            }
            F.close();
            return ms(t);
        };
        const std::vector<double> r = bench::medianasPorRondas({envio, desnudo});
        std::printf("%-10s %-10s %12s %12s %14s %8s\n", "shipments", "codes", "send (ms)",
                    "bare (ms)", "per shipment", "ratio");
        std::printf("%-10d %-10d %12.1f %12.1f %11.3f ms %8.1f  (the bare side writes the records "
                    "alone: no goal)\n",
                    n, codigos + 8, r[0], r[1], r[0] / n, r[0] / r[1]);
        EntornoEnvioSEURFichero() = {};
    } catch (const ui::Abort&) {
        std::printf("the run was abandoned after a message\n");
        return 1;
    } catch (const std::exception& ex) {
        std::printf("error: %s\n", ex.what());
        return 1;
    }
    return 0;
}
