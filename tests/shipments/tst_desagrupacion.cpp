// Ungrouping from the shipment window as the clerk does it: notes 1 and 2 grouped (ticks, F10,
// "Confirmar Agrupaciones"), then "Desagrupar Exp." on the group, note 2 ticked, F10 and
// "Confirmar Cambios". The new shipment delivers to the same recipient: its columns read over a
// second connection, its label's recipient block read back with pdftotext, and invoicing shows
// its spread cost rounded.
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbedit.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "output/TDatosInformes.h"
#include "output/TFormMantenimientoEtiquetas.h"
#include "output/plantillasestandar.h"
#include "platform/data/datasetmodel.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/report/render.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormAgruparExpediciones.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/TFormFacturacion.h"
#include "support/dialogosreales.h"
#include "support/entornoexpediciones.h"
#include "support/etiquetaspdf.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using testsupport::EntornoExpediciones;

namespace {

// The recipient a shipment carries: the delivery address and every recipient column.
const char* const kDestinatario =
    "DIRECCIONENVIO, CPDESTINO_TRANSPORTE, DESTINATARIO_NOMBRE1, DESTINATARIO_NOMBRE2, "
    "DESTINATARIO_CONTACTO, DESTINATARIO_DIRECCION1, DESTINATARIO_DIRECCION2, "
    "DESTINATARIO_POBLACION, DESTINATARIO_PROVINCIA, DESTINATARIO_PAIS, DESTINATARIO_PAISCOD, "
    "DESTINATARIO_TELEFONO1, DESTINATARIO_TELEFONO2, DESTINATARIO_MOVIL, DESTINATARIO_MAIL, "
    "DESTINATARIO_MAIL_SN, DESTINATARIO_SMS_SN, DESTINATARIO_RETORNO, DESTINATARIO_FRECUENCIA, "
    "DESTINATARIO_TIPOSERVICIO, DESTINATARIO_CODIGOPROMOCION";

// A click of the clerk on a cell of a grid's row.
void clic(TvdDBGrid* g, int fila, const char* campo) {
    const QModelIndex i =
        g->model()->index(fila, g->modeloDatos()->columnOf(&g->dataSet()->fieldByName(campo)));
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

// The grid row of a dataset whose field holds the value; -1 when none does.
int filaDe(const data::DataSet& ds, const char* campo, const QVariant& valor) {
    const data::Field& f = ds.fieldByName(campo);
    const data::Field* rma = ds.findField(QStringLiteral("Es_RMA"));
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.valueAt(r, f) == valor && (!rma || ds.valueAt(r, *rma).toInt() == 0)) return r;
    return -1;
}

// In a grouping dialog's grid: F9, the notes' ticks clicked, F10 and the confirm button.
void marcarYConfirmar(QDialog& d, TvdDBGrid* g, QPushButton* confirmar, QList<int> albaranes) {
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    g->setFocus();
    QTRY_VERIFY(g->hasFocus());
    // the rows come ticked: none first (F9)
    QTest::keyClick(g, Qt::Key_F9);
    for (int albaran : albaranes) {
        const int fila = filaDe(*g->dataSet(), "AlbaranVenta", albaran);
        QVERIFY2(fila >= 0, qPrintable(QString::number(albaran)));
        clic(g, fila, "Seleccionar");
        // a grid not yet entered takes its first click as the entry alone
        if (g->dataSet()->fieldByName("Seleccionar").asInteger() != 1)
            clic(g, fila, "Seleccionar");
        QCOMPARE(g->dataSet()->recNo() - 1, fila);
        QCOMPARE(g->dataSet()->fieldByName("Seleccionar").asInteger(), 1);
    }
    QTest::keyClick(g, Qt::Key_F10);
    QTest::mouseClick(confirmar, Qt::LeftButton);
    QVERIFY(!d.isVisible());
}

}  // namespace

class TestDesagrupacion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void laNuevaExpedicionConservaElDestinatario();

private:
    std::unique_ptr<EntornoExpediciones> e_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<TvdFormContainer> contenedor_;
};

void TestDesagrupacion::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext hace falta: scripts/install-deps.sh");
    e_ = std::make_unique<EntornoExpediciones>();
    informes_ = std::make_unique<TDatosInformes>();
    RegistrarMantenimientoEtiquetas();
    RegistrarVentanaFacturacion();
    files::IniFile ini(QDir(qEnvironmentVariable("RUVALO_DIR")).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Etiquetas");
    ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
    contenedor_ = std::make_unique<TvdFormContainer>();
    contenedor_->resize(1400, 800);
    contenedor_->show();
    EstablecerContenedorFormularios(contenedor_.get());
}

void TestDesagrupacion::cleanupTestCase() {
    if (FormMantenimientoEtiquetas) delete FormMantenimientoEtiquetas.data();
    if (FormFacturacion) delete FormFacturacion.data();
    EstablecerContenedorFormularios(nullptr);
    contenedor_.reset();
    informes_.reset();
    e_.reset();
    Fabricas() = FabricasVentanas();
}

void TestDesagrupacion::laNuevaExpedicionConservaElDestinatario() {
    const QString destinatario = QString::fromLatin1(kDestinatario);
    const auto destinatarioDe = [&](int expedicion) {
        return e_->fila(QStringLiteral("SELECT %1 FROM ALBARANESVENTA_AUX "
                                       "WHERE IDALBARANESVENTA_AUX = %2")
                            .arg(destinatario)
                            .arg(expedicion));
    };
    const auto expedicionDeNota = [&](int albaran) {
        return e_->valor(QStringLiteral("SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA "
                                        "WHERE IDALBARANESVENTA = %1")
                             .arg(albaran))
            .toInt();
    };
    // what note 2's own shipment carried before it was grouped
    const QVariantList antes = destinatarioDe(expedicionDeNota(2));
    QCOMPARE(antes.value(2).toString(), QString("Tienda Princesa"));

    testsupport::DialogosReales dialogos(e_->mensajes());
    ui::ScopedMessages alcance(dialogos);
    TFormExpediciones f;
    f.resize(1300, 760);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.IdCliente = 1;
    QTest::mouseClick(f.SpeedButtonSeleccion, Qt::LeftButton);
    QCOMPARE(f.Lista().vacio, 0);

    dialogos.siguiente([](QDialog& d) {
        auto& a = static_cast<TFormAgruparExpediciones&>(d);
        marcarYConfirmar(d, a.vdDBGridAgrupadasInicial, a.BitBtnAceptar, {1, 2});
    });
    QTest::mouseClick(f.BitBtnAgruparExpediciones, Qt::LeftButton);
    QVERIFY(!dialogos.pendientes());
    const int grupo = expedicionDeNota(1);
    QCOMPARE(expedicionDeNota(2), grupo);

    // the group current in the list, then its ungrouping
    data::DataSet& lista = e_->datos().RxExpediciones;
    const int fila = filaDe(lista, "IdAlbaranesVenta_Aux", grupo);
    QVERIFY(fila >= 0);
    clic(f.vdDBGridExpediciones, fila, "Peso");
    QCOMPARE(lista.fieldByName("IdAlbaranesVenta_Aux").asInteger(), grupo);
    dialogos.siguiente([](QDialog& d) {
        auto& a = static_cast<TFormDesagruparExpediciones&>(d);
        marcarYConfirmar(d, a.vdDBGridExpedicionesAgrupadas, a.BitBtnAceptar, {2});
    });
    QTest::mouseClick(f.BitBtnDesagruparExpediciones, Qt::LeftButton);
    QVERIFY(!dialogos.pendientes());
    QCOMPARE(dialogos.mostrados().size(), 2);
    const int nueva = expedicionDeNota(2);
    QVERIFY(nueva != grupo && nueva > 0);
    QCOMPARE(expedicionDeNota(1), grupo);

    // the new shipment's recipient is the one the note had, and the group keeps its own
    const QVariantList despues = destinatarioDe(nueva);
    const QStringList columnas = destinatario.split(QStringLiteral(", "));
    for (int i = 0; i < columnas.size(); ++i)
        QVERIFY2(despues.value(i) == antes.value(i),
                 qPrintable(columnas[i] + ": " + despues.value(i).toString() + " / " +
                            antes.value(i).toString()));
    QCOMPARE(destinatarioDe(grupo), antes);

    // its label prints the recipient block
    AbrirMantenimientoEtiquetas(nueva);
    auto* etiquetas = qobject_cast<TFormMantenimientoEtiquetas*>(FormMantenimientoEtiquetas.data());
    QVERIFY(etiquetas);
    QCOMPARE(etiquetas->vdDBEditExpedicion->text(), QString::number(nueva));
    e_->mensajes().addAnswers({"&Cancelar"});
    etiquetas->ImprimirEtiquetaPlantilla();
    QVERIFY(informes_->RxMDEtiquetasAlbaranesVenta.recordCount() >= 1);
    const QStringList leidas = testsupport::LineasPdf(
        report::toPdf(informes_->PrepararPaginas(plantillas::HojaEtiquetasA4())));
    const QString todo = leidas.join(u'\n');
    QVERIFY2(leidas.contains(QStringLiteral("Destinatario")), qPrintable(todo));
    for (const QString& t : {QStringLiteral("Tienda Princesa"),
                             QStringLiteral("Calle de la Princesa 25"), QStringLiteral("28008")})
        QVERIFY2(todo.contains(t), qPrintable(t + QStringLiteral(" en\n") + todo));

    // invoicing: a cost spread in three shows rounded in its columns
    e_->ejecutar(QStringLiteral("UPDATE ALBARANESVENTA SET COSTE_PORTES = 16.0 / 3, "
                                "PORTES = 16.0 / 3 WHERE IDALBARANESVENTA = 2"));
    e_->principal().ActionFacturacion->trigger();
    auto* facturacion = qobject_cast<TFormFacturacion*>(FormFacturacion.data());
    QVERIFY(facturacion);
    QTest::mouseClick(facturacion->SpeedButtonSeleccion, Qt::LeftButton);
    TvdDBGrid* g = facturacion->vdDBGridFacturacion;
    data::DataSet& l = facturacion->Lista().RxFacturacion;
    const int r = filaDe(l, "IdAlbaranesVenta_Aux", nueva);
    QVERIFY(r >= 0);
    for (const char* c : {"CostePortes", "PortesAlbaran"}) {
        const QModelIndex i = g->model()->index(r, g->modeloDatos()->columnOf(&l.fieldByName(c)));
        QCOMPARE(i.data(Qt::DisplayRole).toString(), QString("5,333"));
    }
}

QTEST_MAIN(TestDesagrupacion)
#include "tst_desagrupacion.moc"
