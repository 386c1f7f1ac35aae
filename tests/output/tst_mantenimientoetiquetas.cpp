// The label printing window on the sample database: the record reload and the recipient block,
// the courier dispatch through fake courier windows, the template label on a captured printer
// (read back with pdftotext and zbarimg), the finds and a new label without a document.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "output/TDatosInformes.h"
#include "output/TFormMantenimientoEtiquetas.h"
#include "output/TFormVistaPrevia.h"
#include "output/plantillasestandar.h"
#include "platform/data/memorydataset.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/report/render.h"
#include "platform/ui/headless.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/despachomodos.h"
#include "shell/destinatarioetiqueta.h"
#include "shell/llamadamensajeria.h"
#include "shell/registromensajerias.h"
#include "shell/rutinas.h"
#include "shell/rutinasdatos.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormBuscarDocumentos.h"
#include "shipments/TFormEtiquetasSinAlbaranAsociado.h"
#include "shipments/TFormFacturacion.h"
#include "shipments/TFormMantenimientoZonas.h"
#include "support/alcance.h"
#include "support/entornoexpediciones.h"
#include "support/dialogosreales.h"
#include "support/etiquetaspdf.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QScrollArea>
#include <QtTest>

#include <memory>

using testsupport::EntornoExpediciones;

Q_DECLARE_METATYPE(report::Report)

namespace {

// A courier window that records its calls and may act as the courier does.
struct Llamadas {
    QStringList hechas;
    std::function<void()> alLlamar;
};

class VentanaFalsa : public VentanaEtiquetaMensajeria {
public:
    explicit VentanaFalsa(Llamadas& l) : l_(l) {}
    void Preparar() override {}
    void GrabarEnvio(int Id, bool, const QString& Tipo) override {
        anotar("GrabarEnvio", Id, Tipo);
    }
    void ReImprimirEtiqueta(int Id, bool, const QString& Tipo) override {
        anotar("ReImprimirEtiqueta", Id, Tipo);
    }

private:
    void anotar(const char* que, int Id, const QString& Tipo) {
        l_.hechas << QStringLiteral("%1 %2 %3").arg(QLatin1String(que)).arg(Id).arg(Tipo);
        if (l_.alLlamar) l_.alLlamar();
    }
    Llamadas& l_;
};

class TIPSAFalsa : public VentanaTIPSA {
public:
    explicit TIPSAFalsa(Llamadas& l) : l_(l) {}
    ~TIPSAFalsa() override { l_.hechas << QStringLiteral("liberada"); }
    void Mostrar() override { l_.hechas << QStringLiteral("Mostrar"); }
    void GrabarEnvio(int, bool, const QString&) override {}
    void ImprimirEtiqueta(const QString&, bool) override {}
    void BorrarEnvio(const QString& Cod, bool Cerrar) override {
        l_.hechas << QStringLiteral("BorrarEnvio %1 %2").arg(Cod).arg(Cerrar);
        if (l_.alLlamar) l_.alLlamar();
    }

private:
    Llamadas& l_;
};

QString kFaltanDatosEsperado() {
    return QStringLiteral(
        "A esta etiqueta le faltan datos.Si quiere generarlos vuelva\r\nal "
        "albarán y confirme la cabecera y alguna línea.");
}

QString ejecutar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestMantenimientoEtiquetas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void abreEnLaExpedicionDelModo();
    void recargaDocumentoYParte_data();
    void recargaDocumentoYParte();
    void envioA_data();
    void envioA();
    void servicioContratado_data();
    void servicioContratado();
    void despacho_data();
    void despacho();
    void recargaTrasUnFallo();
    void filaEditadaSeConfirmaAntes();
    void eliminarEnvioTIPSA();
    void plantillaUnaEtiquetaPorBulto();
    void plantillaSinBultosNiAlbaran();
    void plantillaSinRegistro();
    void imagenCode39_data();
    void imagenCode39();
    void serieEnMinusculasSinCodigoDeBarras();
    void plantillasConElDestinatarioEntero_data();
    void plantillasConElDestinatarioEntero();
    void plantillasConLosDatosDelAlbaranEnteros_data();
    void plantillasConLosDatosDelAlbaranEnteros();
    void buscarPorDocumento_data();
    void buscarPorDocumento();
    void buscarEditandoNoBusca();
    void buscarExpedicionSoloDeLaEmpresa();
    void nuevaEtiqueta();
    void nuevaEtiquetaRechazadaSeCancela();
    void eliminarEtiquetaNoPregunta();
    void verAgrupacionYReagrupar();
    void envioATecleadoSaleEnLaEtiqueta();
    void ventanaRestauradaDejaVerTodosLosControles();
    void volverALaVentanaConservaLaExpedicion();
    void cancelarEtiquetaNoGraba_data();
    void cancelarEtiquetaNoGraba();
    void cerrarVistaPreviaYCambiarDeVentana();

private:
    TFormMantenimientoEtiquetas* abrir(int IdExpedicion);
    QStringList avisos();
    void grabar(const QString& nombre);

    std::unique_ptr<EntornoExpediciones> e_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<TvdFormContainer> contenedor_;
    QTemporaryDir tmp_;
    qsizetype vistos_ = 0;
};

void TestMantenimientoEtiquetas::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("zbarimg y pdftotext hacen falta: scripts/install-deps.sh");
    RegistrarMantenimientoEtiquetas();
    e_ = std::make_unique<EntornoExpediciones>();
    informes_ = std::make_unique<TDatosInformes>();
    files::IniFile ini(QDir(qEnvironmentVariable("RUVALO_DIR")).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Etiquetas");
    ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
}

void TestMantenimientoEtiquetas::cleanupTestCase() {
    informes_.reset();
    e_.reset();
}

void TestMantenimientoEtiquetas::init() {
    contenedor_ = std::make_unique<TvdFormContainer>();
    contenedor_->resize(1100, 760);
    contenedor_->show();
    EstablecerContenedorFormularios(contenedor_.get());
    QDir(print::captureFolder()).removeRecursively();
    avisos();
}

void TestMantenimientoEtiquetas::cleanup() {
    if (FormMantenimientoEtiquetas) delete FormMantenimientoEtiquetas.data();
    EstablecerContenedorFormularios(nullptr);
    contenedor_.reset();
    QVERIFY2(e_->mensajes().remainingAnswers().isEmpty(),
             qPrintable(e_->mensajes().remainingAnswers().join(u',')));
    if (Datos->tAlbaranesVenta_Aux.active() && Datos->tAlbaranesVenta_Aux.editing())
        Datos->tAlbaranesVenta_Aux.cancel();
}

TFormMantenimientoEtiquetas* TestMantenimientoEtiquetas::abrir(int IdExpedicion) {
    AbrirMantenimientoEtiquetas(IdExpedicion);
    auto* f = qobject_cast<TFormMantenimientoEtiquetas*>(FormMantenimientoEtiquetas.data());
    avisos();
    return f;
}

QStringList TestMantenimientoEtiquetas::avisos() {
    const QList<ui::Message>& todos = e_->mensajes().recorded();
    QStringList textos;
    for (qsizetype i = vistos_; i < todos.size(); ++i) textos << todos[i].text;
    vistos_ = todos.size();
    return textos;
}

void TestMantenimientoEtiquetas::grabar(const QString& nombre) {
    if (FormMantenimientoEtiquetas)
        FormMantenimientoEtiquetas->grab().save(QDir::temp().filePath(nombre + ".png"));
}

// --- reload

void TestMantenimientoEtiquetas::abreEnLaExpedicionDelModo() {
    QVERIFY(FormPrincipalTransportes->ActionMtoEtiquetas->isEnabled());
    const int id = e_->expedicionDeAlbaran(4);
    TFormMantenimientoEtiquetas* f = abrir(id);
    QVERIFY(f);
    QCOMPARE(Datos->VentanaEtiquetas, static_cast<VentanaEtiquetaTracking*>(f));
    QCOMPARE(f->windowTitle(), QStringLiteral("Impresión de Etiquetas"));
    QCOMPARE(contenedor_->ActiveForm(), f);
    QCOMPARE(f->PageControl->currentWidget(), f->TabSheetFicha);
    QCOMPARE(f->vdDBEditExpedicion->text(), QString::number(id));
    QCOMPARE(f->LabelNumero->text(), QStringLiteral("Nº Albarán"));
    QCOMPARE(f->LabelNumeroValor->text(), QStringLiteral("4"));
    QCOMPARE(f->LabelSerieValor->text(), QStringLiteral("A"));
    QCOMPARE(f->LabelClienteProveedor->text(), QStringLiteral("Cliente"));
    QCOMPARE(f->LabelNombreParte->text(), QStringLiteral("Ferretería Centro"));
    QCOMPARE(f->ListBoxDestinatario->item(0)->text(), QStringLiteral("Almacén Sant Cugat"));
    QCOMPARE(f->AgenciaAnterior(), 1);
    QVERIFY(!f->vdDBEditLookupAgencia->isEnabled());
    QVERIFY(f->vdDBEditPeso->isReadOnly());
    grabar(QStringLiteral("etiquetas_ficha"));
    // the navigator moves to another key: the record follows
    Datos->RxAV_AUX.first();
    QCOMPARE(f->vdDBEditExpedicion->text(),
             Datos->RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asString());
    // the list tab, and the deactivation brings the record tab back
    f->PageControl->setCurrentWidget(f->TabSheetLista);
    QVERIFY(Datos->qAlbaranesVenta_Aux.active());
    QVERIFY(!Datos->qAlbaranesVenta_Aux.locate("EMPRESA", 2));
    grabar(QStringLiteral("etiquetas_lista"));
    contenedor_->ShowForm(new QWidget, false);
    QCOMPARE(f->PageControl->currentWidget(), f->TabSheetFicha);
    // the mode of the command line opens the same window on its shipment
    FormPrincipalTransportes->Despacho.AbrirMantenimientoEtiquetas(e_->expedicionDeAlbaran(5));
    QCOMPARE(FormMantenimientoEtiquetas.data(), f);
    QCOMPARE(contenedor_->ActiveForm(), f);
    QCOMPARE(f->vdDBEditExpedicion->text(), QString::number(e_->expedicionDeAlbaran(5)));
    QCOMPARE(f->LabelNumeroValor->text(), QStringLiteral("5"));
    // and the record still follows the navigator
    f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Primero)->click();
    QCOMPARE(f->vdDBEditExpedicion->text(),
             Datos->RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asString());
}

void TestMantenimientoEtiquetas::recargaDocumentoYParte_data() {
    QTest::addColumn<QString>("donde");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("serie");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("parte");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("albarán") << "ALBARANVENTA = 9"
                             << "Nº Albarán"
                             << "A"
                             << "9"
                             << "Cliente"
                             << "Bazar Diagonal";
    QTest::newRow("devolución") << "ID_CABRMACLIENTE = 1"
                                << "Nº RMA"
                                << "R"
                                << "1"
                                << "Cliente"
                                << "Ferretería Centro";
    QTest::newRow("proveedor") << "PROVEEDOR = 1"
                               << "Nº Albarán"
                               << ""
                               << ""
                               << "Proveedor"
                               << "Envases del Turia";
}

void TestMantenimientoEtiquetas::recargaDocumentoYParte() {
    QFETCH(QString, donde);
    QFETCH(QString, numero);
    QFETCH(QString, serie);
    QFETCH(QString, titulo);
    QFETCH(QString, parte);
    QFETCH(QString, nombre);
    const int id =
        e_->valor("SELECT MIN(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX WHERE " + donde)
            .toInt();
    TFormMantenimientoEtiquetas* f = abrir(id);
    QCOMPARE(f->LabelNumero->text(), numero);
    QCOMPARE(f->LabelSerieValor->text(), serie);
    QCOMPARE(f->LabelNumeroValor->text(), titulo);
    QCOMPARE(f->LabelClienteProveedor->text(), parte);
    QCOMPARE(f->LabelNombreParte->text(), nombre);
}

void TestMantenimientoEtiquetas::envioA_data() {
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<QStringList>("lineas");
    // CLIENTE, PROVEEDOR, NOMBRE1, NOMBRE2, DIRECCION1, POBLACION, PROVINCIA, CP, PAISCOD, PAIS,
    // TELEFONO1, TELEFONO2, CONTACTO, MOVIL, MAIL, the supplier's six
    const QVariant n;
    QTest::newRow("cliente") << QVariantList{1,
                                             n,
                                             "Tienda",
                                             "Ferretería SL",
                                             "Princesa 25",
                                             "MADRID",
                                             "MADRID",
                                             "28008",
                                             "ES",
                                             "España",
                                             "91",
                                             "92",
                                             "Marisa",
                                             "600",
                                             "a@b.example",
                                             n,
                                             n,
                                             n,
                                             n,
                                             n,
                                             n}
                             << QStringList{"Tienda",           "Ferretería SL",
                                            "Princesa 25",      "MADRID",
                                            "MADRID",           "CP: 28008",
                                            "ES España",        "Tlf.: 91     Tlf. 2:92",
                                            "Contacto: Marisa", "600     a@b.example"};
    QTest::newRow("cliente con nulos")
        << QVariantList{1, n, "Tienda", n, n, "MADRID", n, n, n, n, n, n, n, n, n, n, n, n, n, n, n}
        << QStringList{"Tienda", "MADRID", " ", "Tlf.:      Tlf. 2:", "Contacto: ", "     "};
    QTest::newRow("solo proveedor")
        << QVariantList{n,
                        1,
                        "no",
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        n,
                        "Envases",
                        "Envases SA",
                        "San Vicente 20",
                        n,
                        "VALENCIA",
                        "46001"}
        << QStringList{"Envases", "Envases SA", "San Vicente 20", "VALENCIA", "CP: 46001"};
    QTest::newRow("ninguno") << QVariantList{n, n, "no", n, n, n, n, n, n, n, n,
                                             n, n, n,    n, n, n, n, n, n, n}
                             << QStringList{};
}

void TestMantenimientoEtiquetas::envioA() {
    QFETCH(QVariantList, valores);
    QFETCH(QStringList, lineas);
    data::MemoryDataSet ds;
    const QStringList campos = {"CLIENTE",
                                "PROVEEDOR",
                                "DESTINATARIO_NOMBRE1",
                                "DESTINATARIO_NOMBRE2",
                                "DESTINATARIO_DIRECCION1",
                                "DESTINATARIO_POBLACION",
                                "DESTINATARIO_PROVINCIA",
                                "CPDESTINO_TRANSPORTE",
                                "DESTINATARIO_PAISCOD",
                                "DESTINATARIO_PAIS",
                                "DESTINATARIO_TELEFONO1",
                                "DESTINATARIO_TELEFONO2",
                                "DESTINATARIO_CONTACTO",
                                "DESTINATARIO_MOVIL",
                                "DESTINATARIO_MAIL",
                                "NOMBREPROVEEDOR",
                                "RAZONSOCIALPROVEEDOR",
                                "DIRECCIONPROVEEDOR",
                                "LOCALIDADPROVEEDOR",
                                "PROVINCIAPROVEEDOR",
                                "CODIGOPOSTALPROVEEDOR"};
    for (const QString& c : campos)
        ds.addField(
            c,
            c == "CLIENTE" || c == "PROVEEDOR" ? data::FieldType::Integer : data::FieldType::String,
            60);
    ds.open();
    ds.append();
    for (int i = 0; i < campos.size(); ++i) ds.fieldByName(campos[i]).setValue(valores[i]);
    ds.post();
    QCOMPARE(LineasDestinatario(ds), lineas);
}

void TestMantenimientoEtiquetas::servicioContratado_data() {
    QTest::addColumn<int>("agencia");
    QTest::addColumn<QString>("servicio");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("auxiliar");
    QTest::newRow("MRW frecuencia") << 4 << "0005"
                                    << "Servicio periódico"
                                    << "Frecuencia";
    QTest::newRow("MRW promoción") << 4 << "0010"
                                   << "Servicio promocional"
                                   << "Cód. Promoción";
    QTest::newRow("MRW otro") << 4 << "0200"
                              << "Servicio 19 horas"
                              << "";
    QTest::newRow("SEUR servicio S") << 1 << "001"
                                     << "Servicio 24 horas"
                                     << "";
    QTest::newRow("SEUR no lee productos") << 1 << "002"
                                           << ""
                                           << "";
    QTest::newRow("Correos Express producto P") << 2 << "93"
                                                << "Paquete 24 horas"
                                                << "";
    QTest::newRow("TIPSA 0005 sin auxiliar") << 3 << "0005"
                                             << ""
                                             << "";
    QTest::newRow("sin mensajería") << 5 << "0005"
                                    << ""
                                    << "";
}

void TestMantenimientoEtiquetas::servicioContratado() {
    QFETCH(int, agencia);
    QFETCH(QString, servicio);
    QFETCH(QString, nombre);
    QFETCH(QString, auxiliar);
    const int id = e_->expedicionDeAlbaran(2);
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = %1, "
                                "DESTINATARIO_TIPOSERVICIO = '%2', DESTINATARIO_FRECUENCIA = 3, "
                                "DESTINATARIO_CODIGOPROMOCION = 'PROMO' "
                                "WHERE IDALBARANESVENTA_AUX = %3")
                     .arg(agencia)
                     .arg(servicio)
                     .arg(id));
    TFormMantenimientoEtiquetas* f = abrir(id);
    QCOMPARE(f->LabelNombreServicio->text(), nombre);
    QCOMPARE(!f->LabelServicioAux->isHidden(), !auxiliar.isEmpty());
    QCOMPARE(!f->vdDBEditServicioAux->isHidden(), !auxiliar.isEmpty());
    if (!auxiliar.isEmpty()) {
        QCOMPARE(f->LabelServicioAux->text(), auxiliar);
        QCOMPARE(f->vdDBEditServicioAux->text(),
                 servicio == "0005" ? QStringLiteral("3") : QStringLiteral("PROMO"));
    }
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 5 "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
}

// --- dispatch

void TestMantenimientoEtiquetas::despacho_data() {
    QTest::addColumn<int>("agencia");
    QTest::addColumn<QString>("trackling");
    QTest::addColumn<int>("modificado");
    QTest::addColumn<bool>("devolucion");
    QTest::addColumn<bool>("ventana");
    QTest::addColumn<int>("impresionWS");
    QTest::addColumn<int>("opcion");
    QTest::addColumn<QStringList>("llamadas");
    QTest::addColumn<QString>("pregunta");
    QTest::addColumn<QString>("aviso");
    const QString t13 = "1234567890123", t14 = "12345678901234";
    const auto fila = [](const char* nombre) -> QTestData& { return QTest::newRow(nombre); };
    fila("SEUR sin grabar") << 1 << t13 << 0 << false << true << 1 << -1
                            << QStringList{"GrabarEnvio 2 AV"} << ""
                            << "";
    fila("SEUR grabada y modificada, nada")
        << 1 << t14 << 1 << false << true << 1 << -1 << QStringList{} << "SEUR"
        << "";
    fila("SEUR grabada y modificada, otra vez")
        << 1 << t14 << 1 << false << true << 1 << 0 << QStringList{"GrabarEnvio 2 AV"} << "SEUR"
        << "";
    fila("SEUR grabada y modificada, reimprimir")
        << 1 << t14 << 1 << false << true << 1 << 1 << QStringList{"GrabarEnvio 2 REIMP"} << "SEUR"
        << "";
    fila("SEUR grabada sin modificar")
        << 1 << t14 << 0 << false << true << 1 << -1 << QStringList{} << "" << kAvisoNoReimpresa;
    fila("SEUR de una devolución: el albarán")
        << 1 << t13 << 0 << true << true << 1 << -1 << QStringList{"GrabarEnvio 0 AV"} << ""
        << "";
    fila("Correos Express modificada")
        << 2 << "CEX1" << 1 << false << true << 1 << 1 << QStringList{"ReImprimirEtiqueta 2 AV"}
        << "CORREOS EXPRESS"
        << "";
    fila("Correos Express con número") << 2 << "CEX1" << 0 << false << true << 1 << -1
                                       << QStringList{"ReImprimirEtiqueta 2 AV"} << ""
                                       << "";
    fila("Correos Express sin número")
        << 2 << "" << 0 << false << true << 1 << -1 << QStringList{"GrabarEnvio 2 AV"} << ""
        << "";
    fila("MRW modificada, otra vez") << 4 << "012345678901" << 1 << false << true << 1 << 0
                                     << QStringList{"GrabarEnvio 2 AV"} << "MRW"
                                     << "";
    fila("MRW con número") << 4 << "012345678901" << 0 << false << true << 1 << -1
                           << QStringList{"ReImprimirEtiqueta 2 AV"} << ""
                           << "";
    fila("MRW devolución") << 4 << "" << 0 << true << true << 1 << -1
                           << QStringList{"GrabarEnvio 1 RMA"} << ""
                           << "";
    fila("TIPSA siempre graba") << 3 << "X" << 1 << false << true << 1 << -1
                                << QStringList{"GrabarEnvio 2 AV"} << ""
                                << "";
    fila("MRW sin ventana") << 4 << "" << 0 << false << false << 1 << -1 << QStringList{} << ""
                            << "La integración con MRW aún no está disponible.";
}

void TestMantenimientoEtiquetas::despacho() {
    QFETCH(int, agencia);
    QFETCH(QString, trackling);
    QFETCH(int, modificado);
    QFETCH(bool, devolucion);
    QFETCH(bool, ventana);
    QFETCH(int, impresionWS);
    QFETCH(int, opcion);
    QFETCH(QStringList, llamadas);
    QFETCH(QString, pregunta);
    QFETCH(QString, aviso);
    const int id = devolucion ? e_->expedicionDeRMA(1) : e_->expedicionDeAlbaran(2);
    const QString antes = e_->valor(QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX "
                                                   "WHERE IDALBARANESVENTA_AUX = %1")
                                        .arg(id))
                              .toString();
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = %1, "
                                "TRACKLING = '%2', ENVIOWSMODIFICADO_SN = %3 "
                                "WHERE IDALBARANESVENTA_AUX = %4")
                     .arg(agencia)
                     .arg(trackling)
                     .arg(modificado)
                     .arg(id));
    e_->ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET SEUR_IMPRESION_WS = %1 "
                                "WHERE CLAVEINTEGRACION = '01'")
                     .arg(impresionWS));
    Llamadas l;
    // the courier writes its answer back as it records the shipment
    l.alLlamar = [&] {
        e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = 'ESCRITO' "
                                    "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(id));
    };
    std::vector<std::pair<Mensajeria, FabricaVentanaMensajeria>> anteriores;
    for (Mensajeria m :
         {Mensajeria::SEUR, Mensajeria::CorreosExpress, Mensajeria::MRW, Mensajeria::TIPSA})
        anteriores.emplace_back(
            m, CambiarVentanaMensajeria(m, ventana ? FabricaVentanaMensajeria([&l] {
                                            return std::make_unique<VentanaFalsa>(l);
                                        })
                                                   : FabricaVentanaMensajeria()));
    QStringList preguntas;
    PreguntaYaGrabada preguntaAnterior =
        CambiarPreguntaYaGrabada([&](Mensajeria, const QString& texto) {
            preguntas << texto;
            return opcion;
        });

    TFormMantenimientoEtiquetas* f = abrir(id);
    f->BitBtnImprimirEtiqueta->click();

    CambiarPreguntaYaGrabada(preguntaAnterior);
    for (auto& [m, fabrica] : anteriores) CambiarVentanaMensajeria(m, fabrica);
    e_->ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET SEUR_IMPRESION_WS = 1 "
        "WHERE CLAVEINTEGRACION = '01'");

    QCOMPARE(l.hechas, llamadas);
    QCOMPARE(preguntas, pregunta.isEmpty()
                            ? QStringList{}
                            : QStringList{QStringLiteral("La Expedición %1 ha sido Modificada y YA "
                                                         "estaba GRABADA en el Sistema de %2")
                                              .arg(id)
                                              .arg(pregunta)});
    QCOMPARE(avisos(), aviso.isEmpty() ? QStringList{} : QStringList{aviso});
    // what the courier wrote is on screen at once
    QCOMPARE(f->vdDBEditTracking->text(),
             llamadas.isEmpty() ? trackling : QStringLiteral("ESCRITO"));
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 5, "
                                "TRACKLING = '%1', ENVIOWSMODIFICADO_SN = 0 "
                                "WHERE IDALBARANESVENTA_AUX = %2")
                     .arg(antes)
                     .arg(id));
}

void TestMantenimientoEtiquetas::recargaTrasUnFallo() {
    const int id = e_->expedicionDeAlbaran(6);
    Llamadas l;
    // MRW recorded the shipment, then its label failed
    l.alLlamar = [&] {
        e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '099999999999', "
                                    "INTEGRACION_NALBARAN = '099999999999' "
                                    "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(id));
        throw std::runtime_error("La etiqueta no se pudo imprimir");
    };
    FabricaVentanaMensajeria anterior = CambiarVentanaMensajeria(
        Mensajeria::MRW, [&l] { return std::make_unique<VentanaFalsa>(l); });
    TFormMantenimientoEtiquetas* f = abrir(id);
    f->BitBtnImprimirEtiqueta->click();
    CambiarVentanaMensajeria(Mensajeria::MRW, anterior);
    QCOMPARE(l.hechas, QStringList{"GrabarEnvio 6 AV"});
    QCOMPARE(avisos(), QStringList{"La etiqueta no se pudo imprimir"});
    QCOMPARE(f->vdDBEditTracking->text(), QStringLiteral("099999999999"));
    // the next edit and post keep the courier's columns
    Datos->tAlbaranesVenta_Aux.edit();
    Datos->tAlbaranesVenta_Aux.fieldByName("NOTASTRASANPORTE").setValue("Con cuidado");
    Datos->tAlbaranesVenta_Aux.post();
    QCOMPARE(e_->valor(QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(id))
                 .toString(),
             QStringLiteral("099999999999"));
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = '', "
                                "INTEGRACION_NALBARAN = NULL WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
}

void TestMantenimientoEtiquetas::filaEditadaSeConfirmaAntes() {
    const int id = e_->expedicionDeAlbaran(6);
    Llamadas l;
    QString leida;
    l.alLlamar = [&] {
        leida = e_->valor(QStringLiteral("SELECT NOTASTRASANPORTE FROM ALBARANESVENTA_AUX "
                                         "WHERE IDALBARANESVENTA_AUX = %1")
                              .arg(id))
                    .toString();
    };
    FabricaVentanaMensajeria anterior = CambiarVentanaMensajeria(
        Mensajeria::MRW, [&l] { return std::make_unique<VentanaFalsa>(l); });
    TFormMantenimientoEtiquetas* f = abrir(id);
    f->ModificarEtiqueta();
    Datos->tAlbaranesVenta_Aux.fieldByName("NOTASTRASANPORTE").setValue("Puerta trasera");
    f->BitBtnImprimirEtiqueta->click();
    CambiarVentanaMensajeria(Mensajeria::MRW, anterior);
    QCOMPARE(l.hechas, QStringList{"GrabarEnvio 6 AV"});
    QCOMPARE(leida, QStringLiteral("Puerta trasera"));
    QVERIFY(!Datos->tAlbaranesVenta_Aux.editing());
}

void TestMantenimientoEtiquetas::eliminarEnvioTIPSA() {
    const int id = e_->expedicionDeAlbaran(7);
    Llamadas l;
    l.alLlamar = [&] {
        e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = NULL "
                                    "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(id));
    };
    auto crearAnterior = FormPrincipalTransportes->Despacho.CrearVentanaTIPSA;
    FormPrincipalTransportes->Despacho.CrearVentanaTIPSA = [&l] {
        return std::unique_ptr<VentanaTIPSA>(new TIPSAFalsa(l));
    };
    FabricaVentanaMensajeria anterior = CambiarVentanaMensajeria(
        Mensajeria::TIPSA, [&l] { return std::make_unique<VentanaFalsa>(l); });
    TFormMantenimientoEtiquetas* f = abrir(id);
    QVERIFY(!f->BitBtnEliminarEnvioTIPSA->isHidden());
    QVERIFY(f->BitBtnEliminarEnvioTIPSA->isEnabled());
    f->BitBtnEliminarEnvioTIPSA->click();
    QCOMPARE(l.hechas, (QStringList{"Mostrar", "BorrarEnvio 0000012345 0", "liberada"}));
    // reloaded: nothing left to delete
    QVERIFY(!f->BitBtnEliminarEnvioTIPSA->isEnabled());
    // without a TIPSA window the button stays disabled
    CambiarVentanaMensajeria(Mensajeria::TIPSA, anterior);
    FormPrincipalTransportes->Despacho.CrearVentanaTIPSA = crearAnterior;
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = '0000012345' "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    f->Actualizar();
    QCOMPARE(f->BitBtnEliminarEnvioTIPSA->isEnabled(), HayVentanaMensajeria(Mensajeria::TIPSA));
}

// --- template label

void TestMantenimientoEtiquetas::plantillaUnaEtiquetaPorBulto() {
    const int id = e_->expedicionDeAlbaran(1);
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = 3.7 "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    TFormMantenimientoEtiquetas* f = abrir(id);
    e_->mensajes().addAnswers({"&Aceptar"});
    f->BitBtnImprimirEtiqueta->click();
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = 2 "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    // the print dialog on the first template of the type
    QCOMPARE(avisos(), QStringList{"Etiqueta A4 2x4"});
    TvdRxMemoryData& r = informes_->RxMDEtiquetasAlbaranesVenta;
    QCOMPARE(r.recordCount(), 3);
    r.first();
    for (int i = 1; i <= 3; ++i, r.next()) {
        QCOMPARE(r.fieldByName("NUMEROBULTO").asInteger(), i);
        QCOMPARE(r.fieldByName("ALBARANVENTA").asInteger(), 1);
        QCOMPARE(r.fieldByName("SERIEALBARAN").asString(), QStringLiteral("A"));
        QCOMPARE(r.fieldByName("NUMERO").asInteger(), 1);
        QCOMPARE(r.fieldByName("REFERENCIAALBARAN").asString(), QStringLiteral("PED-1001"));
        QCOMPARE(r.fieldByName("FECHAALBARAN").asDateTime(),
                 QDateTime(QDate(2024, 2, 5), QTime(9, 0), Qt::UTC));
        QCOMPARE(r.fieldByName("NOMBREAGENCIA").asString(), QStringLiteral("TRANSPORTES PROPIOS"));
        QCOMPARE(r.fieldByName("PESO").asFloat(), 20.0);
        QVERIFY(r.fieldByName("ENVIOA").asString().startsWith("Tienda Princesa\r\nFerretería"));
    }
    r.first();
    QTemporaryDir d;
    const QString bmp = d.filePath("serie.bmp");
    {
        QFile fichero(bmp);
        QVERIFY(fichero.open(QIODevice::WriteOnly));
        fichero.write(r.fieldByName("ImagenEnBarrasSerieNumero").value().toByteArray());
    }
    QCOMPARE(ejecutar("zbarimg", {"-q", bmp}).trimmed(), QStringLiteral("CODE-39:A1"));
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    const QString pdf = d.filePath("etiquetas.pdf");
    {
        QFile fichero(pdf);
        QVERIFY(fichero.open(QIODevice::WriteOnly));
        fichero.write(trabajos[0].data);
    }
    const QString textoPdf = ejecutar("pdftotext", {"-layout", pdf, "-"});
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(
            textoPdf.contains(QRegularExpression(QStringLiteral("Bulto\\s+%1\\s+de\\s+3").arg(i))),
            qPrintable(textoPdf));
}

void TestMantenimientoEtiquetas::plantillaSinBultosNiAlbaran() {
    // the label without a document of the sample data
    const int id = e_->valor(
                         "SELECT MIN(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX "
                         "WHERE PROVEEDOR = 1")
                       .toInt();
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = 0 "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    TFormMantenimientoEtiquetas* f = abrir(id);
    f->SerieNumero = QStringLiteral("antes");
    e_->mensajes().addAnswers({"&Cancelar"});
    f->ImprimirEtiquetaPlantilla();
    QCOMPARE(informes_->RxMDEtiquetasAlbaranesVenta.recordCount(), 0);
    // the print dialog opened all the same
    QCOMPARE(e_->mensajes().recorded().last().kind, ui::MessageKind::Dialog);
    QCOMPARE(f->SerieNumero, QStringLiteral("antes"));
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = 1 "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    f->Actualizar();
    e_->mensajes().addAnswers({"&Cancelar"});
    f->ImprimirEtiquetaPlantilla();
    QCOMPARE(informes_->RxMDEtiquetasAlbaranesVenta.recordCount(), 1);
    QVERIFY(
        informes_->RxMDEtiquetasAlbaranesVenta.fieldByName("ImagenEnBarrasSerieNumero").isNull());
    QVERIFY(informes_->RxMDEtiquetasAlbaranesVenta.fieldByName("ENVIOA").asString().startsWith(
        "Envases del Turia\r\nEnvases Turia SA"));
    // a series-number picture Code 39 cannot carry stays empty
    QVERIFY(TFormMantenimientoEtiquetas::ImagenCode39(QStringLiteral("Añ1")).isEmpty());
}

void TestMantenimientoEtiquetas::imagenCode39_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("dibujada");
    QTest::newRow("serie y número") << "A1" << true;
    QTest::newRow("signos de Code 39") << "AB-12 345.$/+%" << true;
    QTest::newRow("minúsculas") << "ab12345" << false;
    QTest::newRow("mayúsculas y minúsculas") << "Ab12345" << false;
    QTest::newRow("eñe") << "AÑ1" << false;
}

// The picture reads back (zbarimg) exactly as the value, or there is none and a reason.
void TestMantenimientoEtiquetas::imagenCode39() {
    QFETCH(QString, texto);
    QFETCH(bool, dibujada);
    QString motivo;
    const QByteArray bmp = TFormMantenimientoEtiquetas::ImagenCode39(texto, &motivo);
    QCOMPARE(bmp.isEmpty(), !dibujada);
    QCOMPARE(motivo.isEmpty(), dibujada);
    if (!dibujada) {
        QVERIFY2(motivo.contains(texto), qPrintable(motivo));
        return;
    }
    QTemporaryDir d;
    const QString fichero = d.filePath("serie.bmp");
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bmp);
    }
    QCOMPARE(ejecutar("zbarimg", {"-q", "--raw", fichero}).trimmed(), texto);
}

// A series in lower case: the labels come out without the series-number barcode, never with
// one that reads as capitals, and the clerk is told.
void TestMantenimientoEtiquetas::serieEnMinusculasSinCodigoDeBarras() {
    const int id = e_->expedicionDeAlbaran(1);
    const QString serie = e_->valor(
                                "SELECT SERIEDOCUMENTO FROM ALBARANESVENTA "
                                "WHERE IDALBARANESVENTA = 1")
                              .toString();
    const QString codigo = e_->valor(QStringLiteral("SELECT CODIGO FROM SERIESDOCUMENTOS "
                                                    "WHERE IDSERIESDOCUMENTOS = %1")
                                         .arg(serie))
                               .toString();
    QCOMPARE(codigo, QStringLiteral("A"));
    e_->ejecutar(QStringLiteral("UPDATE SERIESDOCUMENTOS SET CODIGO = 'a' "
                                "WHERE IDSERIESDOCUMENTOS = %1")
                     .arg(serie));
    const auto restaurar = qScopeGuard([&e = *e_, serie] {
        e.ejecutar(QStringLiteral("UPDATE SERIESDOCUMENTOS SET CODIGO = 'A' "
                                  "WHERE IDSERIESDOCUMENTOS = %1")
                       .arg(serie));
    });
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET BULTOS = 1 "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    TFormMantenimientoEtiquetas* f = abrir(id);
    e_->mensajes().addAnswers({"&Cancelar"});
    f->ImprimirEtiquetaPlantilla();
    QCOMPARE(f->SerieNumero, QStringLiteral("a1"));
    const QStringList vistos = avisos();
    QVERIFY2(!vistos.isEmpty() &&
                 vistos[0].startsWith("La etiqueta sale sin el código de barras "
                                      "de la serie y número.") &&
                 vistos[0].contains("\"a1\""),
             qPrintable(vistos.join('\n')));
    QCOMPARE(informes_->RxMDEtiquetasAlbaranesVenta.recordCount(), 1);
    QVERIFY(
        informes_->RxMDEtiquetasAlbaranesVenta.fieldByName("ImagenEnBarrasSerieNumero").isNull());
}

void TestMantenimientoEtiquetas::plantillaSinRegistro() {
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(1));
    Datos->tAlbaranesVenta_Aux.close();
    f->ImprimirEtiquetaPlantilla();
    QCOMPARE(avisos(), QStringList{"No hay ningún registro activo"});
}

// The two standard delivery-note labels print every line of a ten-line recipient and their
// heading whole, as pdftotext reads them.
void TestMantenimientoEtiquetas::plantillasConElDestinatarioEntero_data() {
    QTest::addColumn<report::Report>("plantilla");
    QTest::newRow("A4 2x4") << plantillas::HojaEtiquetasA4();
    QTest::newRow("10x15") << plantillas::EtiquetaAlbaran10x15();
}

void TestMantenimientoEtiquetas::plantillasConElDestinatarioEntero() {
    QFETCH(report::Report, plantilla);
    // a note no other test reads
    const int id = e_->expedicionDeAlbaran(9);
    const QStringList lineas = testsupport::DestinatarioDiezLineas(*e_, id);
    QCOMPARE(lineas.size(), 10);
    TFormMantenimientoEtiquetas* f = abrir(id);
    e_->mensajes().addAnswers({"&Cancelar"});
    f->ImprimirEtiquetaPlantilla();
    TvdRxMemoryData& r = informes_->RxMDEtiquetasAlbaranesVenta;
    QVERIFY(r.recordCount() >= 1);
    QCOMPARE(r.fieldByName("ENVIOA").asString(), lineas.join(QStringLiteral("\r\n")));
    const QByteArray pdf = report::toPdf(informes_->PrepararPaginas(plantilla));
    const QStringList leidas = testsupport::LineasPdf(pdf);
    const QString todo = leidas.join(u'\n');
    QVERIFY2(leidas.contains(QStringLiteral("Destinatario")), qPrintable(todo));
    for (const QString& l : lineas)
        QVERIFY2(leidas.contains(l.simplified()), qPrintable(l + QStringLiteral(" en\n") + todo));
    // printed in the faces the program carries for Arial, its bold included
    QCOMPARE(testsupport::FuentesPdf(pdf), (QStringList{QStringLiteral("LiberationSans-Bold"),
                                                        QStringLiteral("LiberationSans")}));
}

// The note's series, number, date and weight fit their boxes at the widest they come: a text
// cut at its box's edge would read short.
void TestMantenimientoEtiquetas::plantillasConLosDatosDelAlbaranEnteros_data() {
    plantillasConElDestinatarioEntero_data();
}

void TestMantenimientoEtiquetas::plantillasConLosDatosDelAlbaranEnteros() {
    QFETCH(report::Report, plantilla);
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(1));
    e_->mensajes().addAnswers({"&Cancelar"});
    f->ImprimirEtiquetaPlantilla();
    TvdRxMemoryData& r = informes_->RxMDEtiquetasAlbaranesVenta;
    QVERIFY(r.recordCount() >= 1);
    r.first();
    r.edit();
    r.fieldByName("SERIEALBARAN").setAsString(QStringLiteral("WMWM"));
    r.fieldByName("NUMERO").setAsInteger(2147483647);
    r.fieldByName("FECHAALBARAN").setAsDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 58)));
    r.fieldByName("PESO").setAsFloat(8888.88);
    r.post();
    const QString todo =
        testsupport::LineasPdf(report::toPdf(informes_->PrepararPaginas(plantilla))).join(u'\n');
    for (const QString& t : {QStringLiteral("WMWM"), QStringLiteral("2147483647"),
                             QStringLiteral("28/12/2026"), QStringLiteral("8.888,88")})
        QVERIFY2(todo.contains(t), qPrintable(t + QStringLiteral(" en\n") + todo));
}

// --- finds

void TestMantenimientoEtiquetas::buscarPorDocumento_data() {
    QTest::addColumn<bool>("devolucion");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("donde");
    QTest::addColumn<QStringList>("mensajes");
    QTest::newRow("albarán") << false << "9"
                             << "ALBARANVENTA = 9" << QStringList{};
    QTest::newRow("devolución") << true << "1"
                                << "ID_CABRMACLIENTE = 1" << QStringList{};
    QTest::newRow("sin expedición") << false << "2"
                                    << "" << QStringList{kFaltanDatosEsperado()};
}

void TestMantenimientoEtiquetas::buscarPorDocumento() {
    QFETCH(bool, devolucion);
    QFETCH(QString, numero);
    QFETCH(QString, donde);
    QFETCH(QStringList, mensajes);
    // note 2's shipment lost its agency: no label shipment stands for it
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = NULL WHERE ALBARANVENTA = 2");
    const int inicial = e_->expedicionDeAlbaran(1);
    TFormMantenimientoEtiquetas* f = abrir(inicial);
    QTimer::singleShot(0, this, [&] {
        auto* F = qobject_cast<TFormBuscarDocumentos*>(QApplication::activeModalWidget());
        if (!F) return;
        if (devolucion) {
            F->RGBuscarDocumento->setItemIndex(1);
            F->RGBuscarDocumentoClick();
            F->vdDBEditLookupSerie->setText(QStringLiteral("R"));
        }
        F->EditNumero->setText(numero);
        F->EditNumeroExit();
    });
    f->BotonBuscarDocumento->click();
    e_->ejecutar("UPDATE ALBARANESVENTA_AUX SET AGENCIATRANSPORTE = 5 WHERE ALBARANVENTA = 2");
    QCOMPARE(avisos(), mensajes);
    const int esperado =
        donde.isEmpty()
            ? inicial
            : e_->valor("SELECT MIN(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX WHERE " + donde)
                  .toInt();
    QCOMPARE(f->vdDBEditExpedicion->text(), QString::number(esperado));
}

void TestMantenimientoEtiquetas::buscarEditandoNoBusca() {
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(1));
    f->ModificarEtiqueta();
    f->BotonBuscarDocumento->click();
    QCOMPARE(avisos(), QStringList{"Debe confirmar los cambios antes de buscar"});
    QVERIFY(!f->BotonBuscarDocumento->isEnabled() || Datos->tAlbaranesVenta_Aux.editing());
    Datos->tAlbaranesVenta_Aux.cancel();
}

void TestMantenimientoEtiquetas::buscarExpedicionSoloDeLaEmpresa() {
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(1));
    // a shipment made after the window loaded its keys
    e_->ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CLIENTE, AGENCIATRANSPORTE, ALMACEN, "
        "FECHA, BULTOS, PESO, PORTESPAGADOSSN, TRACKLING, ENTREGAR_SABADOS) VALUES "
        "(1, 1, 5, 1, '2024-03-01 10:00:00', 1, 1, 1, 'NUEVA', 0)");
    const int nueva = e_->valor("SELECT MAX(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX").toInt();
    const int filas = Datos->RxAV_AUX.recordCount();
    TvdDBEditLookup* l = f->vdDBEditLookupBuscarExpedicion;
    // the search window's answer: the shipment's number
    e_->mensajes().addAnswers({QString::number(nueva)});
    // the search window as the headless picker
    qputenv(ui::kAnswersVariable, "respuestas.txt");
    f->BotonBuscarExpedicion->click();
    qunsetenv(ui::kAnswersVariable);
    QCOMPARE(Datos->RxAV_AUX.recordCount(), filas + 1);
    QCOMPARE(f->vdDBEditExpedicion->text(), QString::number(nueva));
    QCOMPARE(f->vdDBEditTracking->text(), QStringLiteral("NUEVA"));
    QVERIFY(l->text().isEmpty());
    // another company's shipment is not among them
    const int otra = e_->expedicionDeAlbaran(10);
    l->CargarDataSetResultadoSinVentana(QString::number(otra), true, false, false);
    QVERIFY(!l->DataSetCargado());
    QCOMPARE(f->vdDBEditExpedicion->text(), QString::number(nueva));
    QCOMPARE(Datos->RxAV_AUX.recordCount(), filas + 1);
    avisos();
    e_->ejecutar(QStringLiteral("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(nueva));
}

// --- new label

void TestMantenimientoEtiquetas::nuevaEtiqueta() {
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(1));
    const int tracking = e_->valor(
                               "SELECT TRACKING FROM AGENCIASTRANSPORTE "
                               "WHERE IDAGENCIASTRANSPORTE = 5")
                             .toInt();
    const int filas = Datos->RxAV_AUX.recordCount();
    TFormEtiquetasSinAlbaranAsociado::AlAbrir() = [](TFormEtiquetasSinAlbaranAsociado&) {
        data::DataSet& t = Datos->tAlbaranesVenta_Aux;
        t.fieldByName("CLIENTE").setValue(2);
        t.fieldByName("AGENCIATRANSPORTE").setValue(5);
        t.fieldByName("ALMACEN").setValue(1);
        t.fieldByName("PESO").setValue(10);
        t.fieldByName("BULTOS").setValue(1);
        t.fieldByName("CPDESTINO_TRANSPORTE").setValue("08001");
        t.fieldByName("DESTINATARIO_NOMBRE1").setValue("Cliente de mostrador");
    };
    e_->mensajes().addAnswers({"&Aceptar"});
    f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Anadir)->click();
    TFormEtiquetasSinAlbaranAsociado::AlAbrir() = nullptr;
    QVERIFY(!Datos->tAlbaranesVenta_Aux.editing());
    QCOMPARE(Datos->RxAV_AUX.recordCount(), filas + 1);
    const int id = f->vdDBEditExpedicion->text().toInt();
    QVERIFY(id > 0);
    QCOMPARE(Datos->RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asInteger(), id);
    const QVariantList fila =
        e_->fila(QStringLiteral("SELECT PREVISTO, TRACKLING, PORTESPAGADOSSN, "
                                "IMAGENTRACKLING FROM ALBARANESVENTA_AUX "
                                "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
    QVERIFY(fila.at(0).toDouble() > 0);
    QCOMPARE(fila.at(1).toString(), QString::number(tracking + 1));
    QCOMPARE(fila.at(2).toInt(), 1);
    QTemporaryDir d;
    const QString bmp = d.filePath("tracking.bmp");
    {
        QFile fichero(bmp);
        QVERIFY(fichero.open(QIODevice::WriteOnly));
        fichero.write(fila.at(3).toByteArray());
    }
    QCOMPARE(ejecutar("zbarimg", {"-q", bmp}).trimmed(),
             QStringLiteral("CODE-128:") + QString::number(tracking + 1));
    QCOMPARE(f->ListBoxDestinatario->item(0)->text(), QStringLiteral("Cliente de mostrador"));
    grabar(QStringLiteral("etiquetas_nueva"));
    avisos();
    e_->ejecutar(
        QStringLiteral("DELETE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(id));
}

void TestMantenimientoEtiquetas::nuevaEtiquetaRechazadaSeCancela() {
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(1));
    const int filas = Datos->RxAV_AUX.recordCount();
    TFormEtiquetasSinAlbaranAsociado::AlAbrir() = [](TFormEtiquetasSinAlbaranAsociado&) {
        data::DataSet& t = Datos->tAlbaranesVenta_Aux;
        t.fieldByName("CLIENTE").setValue(2);
        t.fieldByName("AGENCIATRANSPORTE").setValue(5);
        t.fieldByName("ALMACEN").setValue(1);
        t.fieldByName("CPDESTINO_TRANSPORTE").setValue("08001");
        // a client the database does not know: its foreign key refuses the row
        t.fieldByName("CLIENTE").setValue(999);
    };
    // refused in the dialog, which asks again; cancelled then, the new label goes
    const int guardadas = e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt();
    e_->mensajes().addAnswers({"&Aceptar", "&Cancelar"});
    f->MenuAnadir->trigger();
    TFormEtiquetasSinAlbaranAsociado::AlAbrir() = nullptr;
    QVERIFY(!avisos().isEmpty());
    QVERIFY(!Datos->tAlbaranesVenta_Aux.editing());
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt(), guardadas);
    // the pending key row went with it; the record is the last key's, where the insert began
    QCOMPARE(Datos->RxAV_AUX.recordCount(), filas);
    Datos->RxAV_AUX.last();
    QCOMPARE(f->vdDBEditExpedicion->text(),
             Datos->RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asString());
}

void TestMantenimientoEtiquetas::eliminarEtiquetaNoPregunta() {
    e_->ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CLIENTE, AGENCIATRANSPORTE, ALMACEN, "
        "FECHA, BULTOS, PESO, PORTESPAGADOSSN, TRACKLING, ENTREGAR_SABADOS) VALUES "
        "(1, 1, 5, 1, '2024-03-02 10:00:00', 1, 1, 1, 'BORRAR', 0)");
    const int id = e_->valor("SELECT MAX(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX").toInt();
    const int otras = e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt();
    TFormMantenimientoEtiquetas* f = abrir(id);
    QCOMPARE(f->vdDBEditTracking->text(), QStringLiteral("BORRAR"));
    QVERIFY(f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Eliminar)->isHidden());
    f->MenuEliminar->trigger();
    QCOMPARE(avisos(), QStringList{});
    // only that shipment went
    QCOMPARE(e_->valor(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA_AUX "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(id))
                 .toInt(),
             0);
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt(), otras - 1);
    QVERIFY(!LocalizarRegistro(&Datos->RxAV_AUX, QStringLiteral("IDALBARANESVENTA_AUX"), id));
}

void TestMantenimientoEtiquetas::verAgrupacionYReagrupar() {
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(3));
    f->BitBtnVerAgrupacion->click();
    const ui::Message visto = e_->mensajes().recorded().last();
    QCOMPARE(visto.kind, ui::MessageKind::Notice);
    avisos();
    // "REAGRUPAR CARGAS CLIENTE": the shipment window on the client and agency, not from the menu
    FabricasVentanas& F = Fabricas();
    const FabricasVentanas antes = F;
    QString pedido;
    F.CrearExpediciones = [](TvdFormContainer&) -> QWidget* { return new QWidget; };
    F.AsignarExpediciones = [&](QWidget&, int Cliente, const QString& Agencia, bool Menu) {
        pedido = QStringLiteral("%1 %2 %3").arg(Cliente).arg(Agencia).arg(Menu);
    };
    f->BitBtnReagrupar->click();
    F = antes;
    QCOMPARE(pedido, QStringLiteral("2 SEU 0"));
    if (FormExpediciones) delete FormExpediciones.data();
}

// "Envío a" in the label dialog: the memo opens on the recipient block, what is typed there is
// kept with the shipment and is the block the label window shows and the label prints.
void TestMantenimientoEtiquetas::envioATecleadoSaleEnLaEtiqueta() {
    const int id = e_->expedicionDeAlbaran(1);
    TFormMantenimientoEtiquetas* f = abrir(id);
    QStringList bloque;
    for (int i = 0; i < f->ListBoxDestinatario->count(); ++i)
        bloque << f->ListBoxDestinatario->item(i)->text();
    QVERIFY(!bloque.isEmpty());
    const QString tecleado =
        QStringLiteral("Sra. Pérez (almacén)\nMuelle 3, nave 2\n46000 València");
    QString titulo, inicial;
    TFormEtiquetasSinAlbaranAsociado::AlMostrarEnvioA() = [&](QDialog& d) {
        titulo = d.windowTitle();
        auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("MemoObservaciones"));
        inicial = memo->toPlainText();
        memo->setPlainText(tecleado);
    };
    TFormEtiquetasSinAlbaranAsociado::AlAbrir() = [](TFormEtiquetasSinAlbaranAsociado& d) {
        d.BotonEnvioA->click();
    };
    const auto sinGanchos = qScopeGuard([] {
        TFormEtiquetasSinAlbaranAsociado::AlAbrir() = nullptr;
        TFormEtiquetasSinAlbaranAsociado::AlMostrarEnvioA() = nullptr;
    });
    // the memo's "&Aceptar", then the dialog's
    e_->mensajes().addAnswers({"&Aceptar", "&Aceptar"});
    f->BitBtnModificarDireccion->click();
    QCOMPARE(titulo, QStringLiteral("Envío a"));
    QCOMPARE(inicial, bloque.join(u'\n'));
    QVERIFY(!Datos->tAlbaranesVenta_Aux.editing());
    QCOMPARE(e_->valor(QStringLiteral("SELECT ENVIOA FROM ALBARANESVENTA_AUX "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(id))
                 .toString(),
             QString(tecleado).replace(u'\n', QStringLiteral("\r\n")));
    QStringList mostrado;
    for (int i = 0; i < f->ListBoxDestinatario->count(); ++i)
        mostrado << f->ListBoxDestinatario->item(i)->text();
    QCOMPARE(mostrado, tecleado.split(u'\n'));
    grabar(QStringLiteral("etiquetas_envioa"));
    avisos();

    e_->mensajes().addAnswers({"&Aceptar"});
    f->BitBtnImprimirEtiqueta->click();
    avisos();
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    const QStringList leidas = testsupport::LineasPdf(trabajos[0].data);
    for (const QString& l : tecleado.split(u'\n'))
        QVERIFY2(leidas.contains(l), qPrintable(l + QStringLiteral(" en\n") + leidas.join(u'\n')));
    QVERIFY(!leidas.contains(bloque.first()));
    e_->ejecutar(QStringLiteral(
                     "UPDATE ALBARANESVENTA_AUX SET ENVIOA = NULL WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(id));
}

// In the main window restored to 1024 x 720 every control of both tabs can be reached: the
// window keeps the room it needs and the container scrolls.
void TestMantenimientoEtiquetas::ventanaRestauradaDejaVerTodosLosControles() {
    TFormPrincipalTransportes& principal = e_->principal();
    testsupport::RestaurarVentanaPrincipal(principal);
    EstablecerContenedorFormularios(principal.FormContainer);
    TFormMantenimientoEtiquetas* f = abrir(e_->expedicionDeAlbaran(4));
    QVERIFY(f);
    TvdFormContainer& c = *principal.FormContainer;
    QCOMPARE(c.ActiveForm(), f);
    for (QWidget* pagina : {f->TabSheetFicha, f->TabSheetLista}) {
        f->PageControl->setCurrentWidget(pagina);
        const QStringList fuera = testsupport::ControlesFueraDeAlcance(c);
        QVERIFY2(fuera.isEmpty(), qPrintable(fuera.join(u'\n')));
        if (pagina != f->TabSheetFicha) continue;
        // the sheet's button column in view as the window opens, in the sheet's own scroll
        // box and in the container, without scrolling either
        const QWidget* caja = f->ScrollBox->viewport();
        for (const QPushButton* b : {f->BitBtnModificarDireccion, f->BitBtnReagrupar,
                                     f->BitBtnImprimirEtiqueta}) {
            const QRect r(b->mapTo(caja, QPoint(0, 0)), b->size());
            QVERIFY2(caja->rect().contains(r), qPrintable(b->text()));
            QVERIFY2(c.VisibleArea().contains(QRect(b->mapTo(&c, QPoint(0, 0)), b->size())),
                     qPrintable(b->text()));
        }
        principal.grab().save(QDir::temp().filePath(
            QStringLiteral("etiquetas_1024x720_%1.png").arg(pagina == f->TabSheetFicha ? 1 : 2)));
    }
    principal.hide();
}

// The label window left for another window and opened again from its menu entry (Alt+E, no
// shipment given) is still on its shipment, and "IMPRIMIR ETIQUETA" prints that one's label.
void TestMantenimientoEtiquetas::volverALaVentanaConservaLaExpedicion() {
    const int id = e_->expedicionDeAlbaran(4);
    TFormMantenimientoEtiquetas* f = abrir(id);
    QVERIFY(f);
    QVERIFY(Datos->RxAV_AUX.recordCount() > 1);
    Datos->RxAV_AUX.first();
    QVERIFY(Datos->RxAV_AUX.fieldByName("IDALBARANESVENTA_AUX").asInteger() != id);
    LocalizarRegistro(&Datos->RxAV_AUX, QStringLiteral("IDALBARANESVENTA_AUX"), id);
    RegistrarVentanaFacturacion();
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        FormPrincipalTransportes->ActionFacturacion->trigger();
        QVERIFY(contenedor_->ActiveForm() != f);
        FormPrincipalTransportes->ActionMtoEtiquetas->trigger();
        QCOMPARE(contenedor_->ActiveForm(), f);
        QCOMPARE(f->vdDBEditExpedicion->text(), QString::number(id));
        QCOMPARE(Datos->tAlbaranesVenta_Aux.fieldByName("IDALBARANESVENTA_AUX").asInteger(), id);
    }
    e_->mensajes().addAnswers({"&Cancelar"});
    f->ImprimirEtiquetaPlantilla();
    TvdRxMemoryData& r = informes_->RxMDEtiquetasAlbaranesVenta;
    QVERIFY(r.recordCount() >= 1);
    r.first();
    QCOMPARE(r.fieldByName("NUMERO").asInteger(), 4);
    avisos();
    if (FormFacturacion) delete FormFacturacion.data();
}

// "Cancelar" in "Datos  Etiqueta Nueva", clicked as the clerk does: a new label is not stored
// and leaves the list as it was; an existing label's row keeps what it held, in the window and
// in the database, whatever was typed into the dialog.
void TestMantenimientoEtiquetas::cancelarEtiquetaNoGraba_data() {
    QTest::addColumn<bool>("nueva");
    QTest::addColumn<bool>("editando");
    QTest::newRow("nueva") << true << false;
    QTest::newRow("existente") << false << false;
    // the window's own change typed before the dialog stays, still unsaved
    QTest::newRow("existente en edición") << false << true;
}

void TestMantenimientoEtiquetas::cancelarEtiquetaNoGraba() {
    QFETCH(bool, nueva);
    QFETCH(bool, editando);
    e_->ejecutar(
        "INSERT INTO ALBARANESVENTA_AUX (EMPRESA, CLIENTE, AGENCIATRANSPORTE, ALMACEN, FECHA, "
        "BULTOS, PESO, PORTESPAGADOSSN, TRACKLING, ENTREGAR_SABADOS, DESTINATARIO_NOMBRE1, "
        "CPDESTINO_TRANSPORTE) VALUES (1, 1, 5, 1, '2024-03-02 10:00:00', 1, 1, 1, 'SIN ALB', 0, "
        "'Recepción Norte', '28001')");
    const int id = e_->valor("SELECT MAX(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX").toInt();
    const int filas = e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt();
    TFormMantenimientoEtiquetas* f = abrir(id);
    const int lista = Datos->RxAV_AUX.recordCount();
    testsupport::DialogosReales dialogos(e_->mensajes());
    ui::ScopedMessages alcance(dialogos);
    dialogos.siguiente([](QDialog& d) {
        auto& e = static_cast<TFormEtiquetasSinAlbaranAsociado&>(d);
        e.vdDBEditNombre1->setFocus();
        QTest::keyClicks(e.vdDBEditNombre1, QStringLiteral(" Cambiado"));
        QTest::keyClick(e.vdDBEditNombre1, Qt::Key_Tab);
        QTest::mouseClick(e.BitBtnCancelar, Qt::LeftButton);
    });
    data::DataSet& t = Datos->tAlbaranesVenta_Aux;
    if (editando) {
        f->ModificarEtiqueta();
        t.fieldByName("NOTASTRASANPORTE").setValue("Puerta trasera");
    }
    if (nueva)
        f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Anadir)->click();
    else
        f->BitBtnModificarDireccion->click();
    QCOMPARE(dialogos.mostrados(), QStringList{"Datos  Etiqueta Nueva"});
    QCOMPARE(t.editing(), editando);
    if (editando) {
        QCOMPARE(t.fieldByName("NOTASTRASANPORTE").asString(), QStringLiteral("Puerta trasera"));
        QVERIFY(e_->valor(QStringLiteral("SELECT NOTASTRASANPORTE FROM ALBARANESVENTA_AUX "
                                         "WHERE IDALBARANESVENTA_AUX = %1")
                              .arg(id))
                    .isNull());
    }
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt(), filas);
    QCOMPARE(e_->valor("SELECT MAX(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX").toInt(), id);
    QCOMPARE(e_->valor(QStringLiteral("SELECT DESTINATARIO_NOMBRE1 FROM ALBARANESVENTA_AUX "
                                      "WHERE IDALBARANESVENTA_AUX = %1")
                           .arg(id))
                 .toString(),
             QStringLiteral("Recepción Norte"));
    QCOMPARE(Datos->RxAV_AUX.recordCount(), lista);
    if (!nueva) {
        QCOMPARE(t.fieldByName("IDALBARANESVENTA_AUX").asInteger(), id);
        QCOMPARE(t.fieldByName("DESTINATARIO_NOMBRE1").asString(), QStringLiteral("Recepción Norte"));
        QCOMPARE(f->ListBoxDestinatario->item(0)->text(), QStringLiteral("Recepción Norte"));
    }
    if (t.editing()) f->CancelarEtiqueta();
    avisos();
}

// The walk of a clerk's day that once ended the program, in the main window with its keys: the
// label window (Alt+E), a label shown in the preview and its "Cerrar", then "Zonas y Tarifas"
// (Alt+Z) and "Etiquetas" (Alt+E) again, twice, the preview's timer and the windows' events
// run between the steps. Every window comes and goes and the label window stays on its
// shipment. The sanitizer build runs it too.
void TestMantenimientoEtiquetas::cerrarVistaPreviaYCambiarDeVentana() {
    const auto Anterior = Fabricas().MostrarVistaPrevia;
    RegistrarVistaPrevia();
    RegistrarMantenimientoZonas();
    IdAgenciaParametro = 5;
    IdAlmacenParametro = 1;
    TFormPrincipalTransportes* p = FormPrincipalTransportes;
    EstablecerContenedorFormularios(nullptr);
    p->resize(1400, 900);
    p->show();
    const auto activa = [p] {
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p));
    };
    activa();
    QTest::keyClick(p, Qt::Key_E, Qt::AltModifier);
    auto* f = qobject_cast<TFormMantenimientoEtiquetas*>(FormMantenimientoEtiquetas.data());
    QVERIFY(f);
    QCOMPARE(p->FormContainer->ActiveForm(), f);
    const QString id = f->vdDBEditExpedicion->text();
    QVERIFY(!id.isEmpty());
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        {
            // "Imprimir Listado" run for real: "Pantalla", then "Aceptar"
            testsupport::DialogosReales dialogos(e_->mensajes());
            ui::ScopedMessages alcance(dialogos);
            dialogos.siguiente([](QDialog& d) {
                auto* pantalla = d.findChild<QRadioButton*>(QStringLiteral("Salida0"));
                QVERIFY(pantalla);
                QTest::mouseClick(pantalla, Qt::LeftButton);
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")),
                                  Qt::LeftButton);
            });
            f->ImprimirEtiquetaPlantilla();
            QCOMPARE(dialogos.mostrados().size(), 1);
        }
        QPointer<TFormVistaPrevia> vista = informes_->UltimaVistaPrevia;
        QVERIFY(vista);
        QVERIFY(QTest::qWaitForWindowExposed(vista.data()));
        auto* cerrar = vista->findChild<QToolButton*>(QStringLiteral("BotonCerrar"));
        QVERIFY(cerrar);
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QTRY_VERIFY(!vista);
        activa();
        QTest::keyClick(p, Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<TFormMantenimientoZonas*>(p->FormContainer->ActiveForm()));
        QTest::qWait(200);
        QTest::keyClick(p, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(p->FormContainer->ActiveForm(), f);
        QTest::qWait(1200);
        QCOMPARE(f->vdDBEditExpedicion->text(), id);
    }
    p->CerrarVentanasAbiertas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p->hide();
    EstablecerContenedorFormularios(contenedor_.get());
    Fabricas().MostrarVistaPrevia = Anterior;
    avisos();
}

QTEST_MAIN(TestMantenimientoEtiquetas)
#include "tst_mantenimientoetiquetas.moc"
