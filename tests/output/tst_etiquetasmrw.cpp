// "IMPRIMIR ETIQUETA" of the label window with the program's MRW window against the fake MRW
// service: a shipment not yet recorded is sent and its write-back is on screen after the
// reload; a recorded and changed one asks, and "SOLO IMPRIMIR ETIQUETA" fetches its label only.
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbedit.h"
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "fakes/falsomrw.h"
#include "output/TDatosInformes.h"
#include "output/TFormMantenimientoEtiquetas.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "shell/TDatos.h"
#include "shell/registromensajerias.h"
#include "shell/rutinasventanas.h"
#include "support/entornoexpediciones.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <memory>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;
using testsupport::EntornoExpediciones;

namespace {

// The fake hands out these bytes as the label and the captured print job must hold the same ones,
// so the comparison shows that the label reaches the printer unchanged.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
const QDate kHoy(2026, 3, 9);

// Gives the names of the requests in the order the fake holds them. The fake lives for the whole
// class, so requests of an earlier test are still at the front of the list.
QStringList Operaciones(const FalsoMRW& F) {
    QStringList S;
    for (const auto& P : F.Peticiones()) S << P.Operacion;
    return S;
}

}  // namespace

// The environment, the report data and the fake service are built once and shared by the tests,
// while the container and the label window are made anew for each. What one test sends or writes
// is therefore still there for the next.
class TestEtiquetasMRW : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void enviaYMuestraLaRespuesta();
    void grabadaYModificadaSoloImprime();

private:
    TFormMantenimientoEtiquetas* abrir(int Albaran);
    QVariantList expedicion(int Albaran);

    std::unique_ptr<EntornoExpediciones> e_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<FalsoMRW> falso_;
    std::unique_ptr<TvdFormContainer> contenedor_;
    // What CambiarVentanaMensajeria gave back when the test's factory went in, kept so that
    // cleanupTestCase can restore it.
    FabricaVentanaMensajeria anterior_;
    PiezasMRW piezas_;
};

void TestEtiquetasMRW::initTestCase() {
    RegistrarMantenimientoEtiquetas();
    RegistrarPreguntaYaGrabada();
    e_ = std::make_unique<EntornoExpediciones>();
    informes_ = std::make_unique<TDatosInformes>();
    falso_ = std::make_unique<FalsoMRW>();
    const QDir carpeta(qEnvironmentVariable("RUVALO_DIR"));
    carpeta.mkpath(QStringLiteral("MRW"));
    files::IniFile Ini(carpeta.filePath(QStringLiteral("Ruvalo.ini")));
    // Jobs are captured instead of printed. The default printer is "Oficina" and
    // IMPRESORAETIQUETAS is 1, which counted from zero in "Oficina;Etiquetas" is "Etiquetas", so a
    // label sent to the default printer would be noticed.
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
    // Only the production address leads to the fake. A window that took the testing one would
    // leave no request in the fake's list.
    Ini.writeString("MRW", "DireccionProduccion", falso_->Direccion());
    Ini.writeString("MRW", "DireccionPruebas", "http://127.0.0.1:9/MRWEnvio.asmx");
    Ini.writeString("MRW", "EspacioNombres", falso_->Espacio());
    files::IniFile(carpeta.filePath(QStringLiteral("Config_Envios_MRW.ini")))
        .writeInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
    piezas_ = PiezasProgramaMRW();
    // Date and time are fixed and the wait does nothing, so the result does not depend on the day
    // of the run and no pause slows it.
    piezas_.Envio.Hoy = [] { return kHoy; };
    piezas_.Envio.Ahora = [] { return QDateTime(kHoy, QTime(12, 0)); };
    piezas_.Envio.Esperar = [](int) {};
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
    // The factory captures this and reads piezas_ when a window is made, so piezas_ can be filled
    // before but must still exist then.
    anterior_ = CambiarVentanaMensajeria(Mensajeria::MRW, [this] {
        return std::unique_ptr<VentanaEtiquetaMensajeria>(
            std::make_unique<VentanaEtiquetaMRW>(piezas_));
    });
}

void TestEtiquetasMRW::cleanupTestCase() {
    // The factory that captures this is taken out first, before the objects the window works with
    // are destroyed.
    CambiarVentanaMensajeria(Mensajeria::MRW, std::move(anterior_));
    informes_.reset();
    e_.reset();
    falso_.reset();
}

void TestEtiquetasMRW::init() {
    contenedor_ = std::make_unique<TvdFormContainer>();
    contenedor_->resize(1100, 760);
    contenedor_->show();
    EstablecerContenedorFormularios(contenedor_.get());
    // Jobs left by an earlier test are removed, so a count of one is this test's own label.
    QDir(print::captureFolder()).removeRecursively();
}

void TestEtiquetasMRW::cleanup() {
    // The window goes before the container, and the container is unregistered before it is freed,
    // so the shell is not left with a pointer to a dead widget.
    if (FormMantenimientoEtiquetas) delete FormMantenimientoEtiquetas.data();
    EstablecerContenedorFormularios(nullptr);
    contenedor_.reset();
    // An answer still queued means that a question the test expected was not asked.
    QCOMPARE(e_->mensajes().remainingAnswers(), QStringList());
}

TFormMantenimientoEtiquetas* TestEtiquetasMRW::abrir(int Albaran) {
    AbrirMantenimientoEtiquetas(e_->expedicionDeAlbaran(Albaran));
    // Takes the messages that opening produced, so a later call in the test reports just those
    // that came after the click.
    e_->mensajesNuevos();
    return qobject_cast<TFormMantenimientoEtiquetas*>(FormMantenimientoEtiquetas.data());
}

QVariantList TestEtiquetasMRW::expedicion(int Albaran) {
    // Callers read the values by position: 0 is the integration number, 1 the tracking, 2 the
    // sending status and 3 the modified flag.
    return e_->fila(QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, "
                                   "ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX "
                                   "WHERE ALBARANVENTA = %1")
                        .arg(Albaran));
}

void TestEtiquetasMRW::enviaYMuestraLaRespuesta() {
    // The replies are queued before the click and in the order of the requests: the sending first,
    // then the label.
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-6"), QStringLiteral("027000000006")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    TFormMantenimientoEtiquetas* f = abrir(6);
    QVERIFY(f);
    QVERIFY(f->vdDBEditTracking->text().isEmpty());
    f->BitBtnImprimirEtiqueta->click();
    QCOMPARE(e_->mensajesNuevos(), QStringList());
    // This compares the whole list of the fake, so it holds as long as no earlier test has made a
    // request.
    QCOMPARE(Operaciones(*falso_), (QStringList{"TransmEnvio", "GetEtiquetaEnvio"}));
    for (const auto& P : falso_->Peticiones())
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
    QCOMPARE(falso_->Peticiones()[0].Valor("request/DatosServicio/Referencia"),
             QStringLiteral("A/6"));
    const QVariantList fila = expedicion(6);
    QCOMPARE(fila.value(0).toString(), QStringLiteral("SOL-6"));
    QCOMPARE(fila.value(1).toString(), QStringLiteral("027000000006"));
    QCOMPARE(fila.value(2).toInt(), 1);
    // the reload shows the write-back, so the next post cannot put the old values back
    QCOMPARE(f->vdDBEditTracking->text(), QStringLiteral("027000000006"));
    QCOMPARE(f->vdDBEditIntegracion->text(), QStringLiteral("SOL-6"));
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].printer, QStringLiteral("Etiquetas"));
    QCOMPARE(trabajos[0].data, kPdf);
}

void TestEtiquetasMRW::grabadaYModificadaSoloImprime() {
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    // The fake still holds the requests of the previous test. Their number is noted here and
    // mid(antes) skips them below.
    const int antes = int(falso_->Peticiones().size());
    TFormMantenimientoEtiquetas* f = abrir(5);
    QVERIFY(f);
    const QVariantList fila = expedicion(5);
    e_->mensajes().addAnswers({"SOLO IMPRIMIR ETIQUETA"});
    f->BitBtnImprimirEtiqueta->click();
    const QList<ui::Message>& todos = e_->mensajes().recorded();
    QCOMPARE(todos.last().kind, ui::MessageKind::Dialog);
    QCOMPARE(todos.last().text,
             QStringLiteral("La Expedición %1 ha sido Modificada y YA estaba GRABADA en el "
                            "Sistema de MRW")
                 .arg(e_->expedicionDeAlbaran(5)));
    const QStringList ops = Operaciones(*falso_).mid(antes);
    QCOMPARE(ops, QStringList{"GetEtiquetaEnvio"});
    QCOMPARE(falso_->Peticiones().back().Valor("request/NumeroEnvio"),
             QStringLiteral("012345678901"));
    // Printing alone must leave the record as it was, the modified flag included, since that flag
    // is one of the four values compared.
    QCOMPARE(expedicion(5), fila);
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 1);
}

QTEST_MAIN(TestEtiquetasMRW)
#include "tst_etiquetasmrw.moc"
