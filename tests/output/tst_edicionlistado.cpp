// The designer offscreen: the field list, a field inserted, moved with the keys and undone, the
// live preview of a 2 x 4 sheet.
#include "output/TDatosInformes.h"
#include "output/TFormEdicionListado.h"
#include "output/plantillasestandar.h"

#include <QListWidget>
#include <QtTest>

class TestEdicionListado : public QObject {
    Q_OBJECT

private slots:
    void vistaDeOchoCeldas();
    void insertarMoverDeshacer();
    void paginaConUndo();
    void ratonMueveYRedimensiona();
};

namespace {

int celdas(const report::Document& doc, const QString& texto) {
    int n = 0;
    for (const report::Page& p : doc.pages)
        for (const report::Primitive& i : p.items)
            if (i.text == texto) ++n;
    return n;
}

}  // namespace

void TestEdicionListado::vistaDeOchoCeldas() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::HojaEtiquetasA4(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    QCOMPARE(d.windowTitle(), QStringLiteral("Edición Listado"));
    QCOMPARE(d.PaginasVista().pages.size(), size_t(1));
    QCOMPARE(
        celdas(d.PaginasVista(), QStringLiteral("[RxMDEtiquetasAlbaranesVenta.NOMBREAGENCIA]")), 8);
    d.show();
    d.grab().save(QStringLiteral("/tmp/ruvalo_disenador.png"));
}

void TestEdicionListado::insertarMoverDeshacer() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::EtiquetaAlbaran10x15(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QListWidget* campos = d.ListaCampos();
    QStringList nombres;
    for (int i = 0; i < campos->count(); ++i) nombres << campos->item(i)->text();
    QStringList ordenados = nombres;
    ordenados.sort(Qt::CaseInsensitive);
    QCOMPARE(nombres, ordenados);
    const auto hallado =
        campos->findItems(QStringLiteral("RxMDEtiquetasAlbaranesVenta.PESO"), Qt::MatchExactly);
    QCOMPARE(hallado.size(), 1);
    const size_t antes = d.Listado().band(report::BandKind::Detail)->elements.size();
    emit campos->itemDoubleClicked(hallado.first());
    QCOMPARE(d.Listado().band(report::BandKind::Detail)->elements.size(), antes + 1);
    QVERIFY(d.ElementoSeleccionado());
    QCOMPARE(d.ElementoSeleccionado()->source, QStringLiteral("RxMDEtiquetasAlbaranesVenta.PESO"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PropiedadCampo"));
    const double x = d.ElementoSeleccionado()->x;
    QWidget* lienzo = d.findChild<QWidget*>(QStringLiteral("LienzoListado"));
    QVERIFY(lienzo);
    lienzo->setFocus();
    QTest::keyClick(lienzo, Qt::Key_Right);
    QCOMPARE(d.ElementoSeleccionado()->x, x + 1);
    QCOMPARE(celdas(d.PaginasVista(), QStringLiteral("[RxMDEtiquetasAlbaranesVenta.PESO]")), 2);
    QTest::keyClick(lienzo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d.ElementoSeleccionado()->x, x);
    QVERIFY(d.Deshacer());
    QCOMPARE(d.Listado().band(report::BandKind::Detail)->elements.size(), antes);
    QCOMPARE(d.Listado(), plantillas::EtiquetaAlbaran10x15());
}

void TestEdicionListado::paginaConUndo() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::EtiquetaAlbaran10x15(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    d.Cambiar([](report::Report& r) {
        r.page.paper = QStringLiteral("A4");
        r.page.width = 210;
        r.page.height = 297;
        r.page.across = 2;
        r.page.down = 4;
        r.page.labelWidth = 100;
        r.page.labelHeight = 70;
    });
    QCOMPARE(
        celdas(d.PaginasVista(), QStringLiteral("[RxMDEtiquetasAlbaranesVenta.NOMBREAGENCIA]")), 8);
    QVERIFY(d.Deshacer());
    QCOMPARE(
        celdas(d.PaginasVista(), QStringLiteral("[RxMDEtiquetasAlbaranesVenta.NOMBREAGENCIA]")), 1);
}

// Dragging an element moves it; dragging its corner handle resizes it; each drag is one undo.
void TestEdicionListado::ratonMueveYRedimensiona() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::EtiquetaAlbaran10x15(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QWidget* lienzo = d.findChild<QWidget*>(QStringLiteral("LienzoListado"));
    QVERIFY(lienzo);
    d.Seleccionar(-1);
    d.Insertar(report::ElementKind::Box);
    const report::Element antes = *d.ElementoSeleccionado();
    const double mm = 4;  // pixels per millimetre on the canvas
    auto arrastrar = [&](QPointF desde, QPointF hasta) {
        QTest::mousePress(lienzo, Qt::LeftButton, {}, desde.toPoint());
        QMouseEvent mover(QEvent::MouseMove, hasta, lienzo->mapToGlobal(hasta), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lienzo, &mover);
        QTest::mouseRelease(lienzo, Qt::LeftButton, {}, hasta.toPoint());
    };
    const QPointF esquina((antes.x + antes.width) * mm, (antes.y + antes.height) * mm);
    const int pasos = d.CambiosDeshacer();
    arrastrar(esquina, esquina + QPointF(6 * mm, 3 * mm));
    QCOMPARE(d.ElementoSeleccionado()->width, antes.width + 6);
    QCOMPARE(d.ElementoSeleccionado()->height, antes.height + 3);
    QCOMPARE(d.ElementoSeleccionado()->x, antes.x);
    QCOMPARE(d.CambiosDeshacer(), pasos + 1);
    const QPointF dentro((antes.x + 2) * mm, (antes.y + 2) * mm);
    arrastrar(dentro, dentro + QPointF(2 * mm, 1 * mm));
    QCOMPARE(d.ElementoSeleccionado()->x, antes.x + 2);
    QCOMPARE(d.ElementoSeleccionado()->y, antes.y + 1);
    QCOMPARE(d.ElementoSeleccionado()->width, antes.width + 6);
    d.grab().save(QStringLiteral("/tmp/ruvalo_disenador_raton.png"));
    QVERIFY(d.Deshacer());
    QVERIFY(d.Deshacer());
    QCOMPARE(*d.ElementoSeleccionado(), antes);
}

QTEST_MAIN(TestEdicionListado)
#include "tst_edicionlistado.moc"
