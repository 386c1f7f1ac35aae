// The designer offscreen: the field list, a field inserted, moved with the keys and undone, the
// live preview of a 2 x 4 sheet, the "Campo" and "Código de barras" buttons bound to the chosen
// field (printed and scanned back with pdftotext and zbarimg).
#include "output/TDatosInformes.h"
#include "output/TFormEdicionListado.h"
#include "output/plantillasestandar.h"
#include "platform/data/memorydataset.h"
#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "support/etiquetaspdf.h"

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the label designer through its widgets and its own calls, then checks the report it
// holds and the pages it previews. Each test prepares its own TDatosInformes and passes the form a
// template, the data sets and the main data set, so no test depends on another having run. The
// data object is declared before the form and therefore outlives it. An edit goes from a click,
// key or call into the report returned by Listado(), and from there into PaginasVista() and the
// undo steps that Deshacer() takes back.
class TestEdicionListado : public QObject {
    Q_OBJECT

private slots:
    void vistaDeOchoCeldas();
    void insertarMoverDeshacer();
    void paginaConUndo();
    void ratonMueveYRedimensiona();
    void botonesLigadosAlCampoElegido();
    void listaDeCamposConNombresEnteros();
    void camposCalculadosEnLaLista();
    void elementoFueraDeLaEtiquetaAvisa();
};

namespace {

// Counts, over all the pages, the primitives whose text is exactly `texto`; a field joined with
// other text in one primitive does not count. A field placed once in the template is found once
// per label cell, so the result tells how many cells were laid out.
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
    // No row has been added, so the view shows the field's name in brackets instead of a value.
    // One page with eight matches means that all the cells of the sheet are filled.
    QCOMPARE(
        celdas(d.PaginasVista(), QStringLiteral("[RxMDEtiquetasAlbaranesVenta.NOMBREAGENCIA]")), 8);
    d.show();
    // The result of save() is not checked: the picture is there to be looked at, and a failed
    // write does not fail the test.
    d.grab().save(QStringLiteral("/tmp/ruvalo_disenador.png"));
}

// Makes two edits, an insertion and a move, and takes them back in reverse order, one undo each,
// until the report equals the untouched template.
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
    // The names are compared with a sorted copy of themselves, so the order is checked without
    // listing the fields here, and new fields do not break the test.
    QStringList ordenados = nombres;
    ordenados.sort(Qt::CaseInsensitive);
    QCOMPARE(nombres, ordenados);
    const auto hallado =
        campos->findItems(QStringLiteral("RxMDEtiquetasAlbaranesVenta.PESO"), Qt::MatchExactly);
    // Exactly one match rules out duplicates and also guards the first() below, which needs a list
    // that is not empty.
    QCOMPARE(hallado.size(), 1);
    const size_t antes = d.Listado().band(report::BandKind::Detail)->elements.size();
    // Emitting the signal stands in for the double click without working out where the row is on
    // screen. The connected slots have run when emit returns, so the next line already sees the
    // new element.
    emit campos->itemDoubleClicked(hallado.first());
    QCOMPARE(d.Listado().band(report::BandKind::Detail)->elements.size(), antes + 1);
    QVERIFY(d.ElementoSeleccionado());
    QCOMPARE(d.ElementoSeleccionado()->source, QStringLiteral("RxMDEtiquetasAlbaranesVenta.PESO"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PropiedadCampo"));
    const double x = d.ElementoSeleccionado()->x;
    QWidget* lienzo = d.findChild<QWidget*>(QStringLiteral("LienzoListado"));
    QVERIFY(lienzo);
    // The insertion left the focus in PropiedadCampo. The arrow and Ctrl+Z are meant for the
    // canvas, so the focus goes there first.
    lienzo->setFocus();
    QTest::keyClick(lienzo, Qt::Key_Right);
    QCOMPARE(d.ElementoSeleccionado()->x, x + 1);
    // The template is a single label that already shows PESO once; the inserted element makes two.
    QCOMPARE(celdas(d.PaginasVista(), QStringLiteral("[RxMDEtiquetasAlbaranesVenta.PESO]")), 2);
    QTest::keyClick(lienzo, Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back only the move: the element is still there, and still selected, at
    // its former x.
    QCOMPARE(d.ElementoSeleccionado()->x, x);
    QVERIFY(d.Deshacer());
    QCOMPARE(d.Listado().band(report::BandKind::Detail)->elements.size(), antes);
    // The whole report is compared, not just the number of elements, so an undo that left any
    // other compared property changed would show here.
    QCOMPARE(d.Listado(), plantillas::EtiquetaAlbaran10x15());
}

void TestEdicionListado::paginaConUndo() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::EtiquetaAlbaran10x15(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    // The seven assignments go through one Cambiar call and so make one undo step. Two labels of
    // 100 across take 200 of the 210 width, four of 70 down take 280 of the 297 height, and 2 x 4
    // gives the eight cells expected.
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
    // A single undo restores the paper, the sizes and the label counts together, which brings back
    // the one cell of the template.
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
    // A copy, not a pointer or reference: the drags change the element, and its first position and
    // size are needed up to the last comparison.
    const report::Element antes = *d.ElementoSeleccionado();
    const double mm = 4;  // pixels per millimetre on the canvas
    // Press, move and release in canvas pixels. The move is built by hand so that it reports the
    // left button as held, with NoButton as the button that changed, which is how a drag differs
    // from plain hovering.
    auto arrastrar = [&](QPointF desde, QPointF hasta) {
        QTest::mousePress(lienzo, Qt::LeftButton, {}, desde.toPoint());
        QMouseEvent mover(QEvent::MouseMove, hasta, lienzo->mapToGlobal(hasta), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lienzo, &mover);
        QTest::mouseRelease(lienzo, Qt::LeftButton, {}, hasta.toPoint());
    };
    // The bottom right corner, where the resize handle is. Canvas positions are just millimetres
    // times `mm`, with no margin to add.
    const QPointF esquina((antes.x + antes.width) * mm, (antes.y + antes.height) * mm);
    // Taken after the insertion, which is a change too, so that the difference counts only the
    // drag.
    const int pasos = d.CambiosDeshacer();
    // A drag of 24 by 12 pixels, at 4 per millimetre, must widen the box by 6 and heighten it by
    // 3, leaving its left edge in place.
    arrastrar(esquina, esquina + QPointF(6 * mm, 3 * mm));
    QCOMPARE(d.ElementoSeleccionado()->width, antes.width + 6);
    QCOMPARE(d.ElementoSeleccionado()->height, antes.height + 3);
    QCOMPARE(d.ElementoSeleccionado()->x, antes.x);
    QCOMPARE(d.CambiosDeshacer(), pasos + 1);
    // Two millimetres in from the top left corner: inside the box and away from the handle, so
    // this drag moves it. The 8 by 4 pixels become 2 mm right and 1 mm down, and the new width
    // stays.
    const QPointF dentro((antes.x + 2) * mm, (antes.y + 2) * mm);
    arrastrar(dentro, dentro + QPointF(2 * mm, 1 * mm));
    QCOMPARE(d.ElementoSeleccionado()->x, antes.x + 2);
    QCOMPARE(d.ElementoSeleccionado()->y, antes.y + 1);
    QCOMPARE(d.ElementoSeleccionado()->width, antes.width + 6);
    d.grab().save(QStringLiteral("/tmp/ruvalo_disenador_raton.png"));
    // One undo for the move and one for the resize; the box is then as inserted and still
    // selected.
    QVERIFY(d.Deshacer());
    QVERIFY(d.Deshacer());
    QCOMPARE(*d.ElementoSeleccionado(), antes);
}

// "Campo" and "Código de barras" read the field chosen in the list, land where no other
// element is and print its value; with no field chosen the user is told and nothing is added.
void TestEdicionListado::botonesLigadosAlCampoElegido() {
    ui::ScriptedMessageService mensajes;
    ui::setMessages(&mensajes);
    // The service is a local object, so the global pointer to it must be cleared before it is
    // destroyed. The guard does so even when a failed check returns early from the test.
    const auto restaurar = qScopeGuard([] { ui::setMessages(nullptr); });
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::EtiquetaAlbaran10x15(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto* campo = d.findChild<QPushButton*>(QStringLiteral("BotonCampo"));
    auto* barras = d.findChild<QPushButton*>(QStringLiteral("BotonBarras"));
    QVERIFY(campo && barras);
    // Returns a copy of the detail band's elements at the time of the call, so `ahora` below is a
    // fixed picture of the report.
    const auto elementos = [&] { return d.Listado().band(report::BandKind::Detail)->elements; };
    const size_t antes = elementos().size();

    d.ListaCampos()->clearSelection();
    for (QPushButton* b : {campo, barras}) {
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(elementos().size(), antes);
        QCOMPARE(mensajes.recorded().last().text,
                 QStringLiteral("Seleccione antes en la lista de campos el campo que ha de "
                                "mostrar."));
    }

    const QString origen = QStringLiteral("RxMDEtiquetasAlbaranesVenta.REFERENCIAALBARAN");
    const auto hallado = d.ListaCampos()->findItems(origen, Qt::MatchExactly);
    QCOMPARE(hallado.size(), 1);
    // Making the row current only chooses the field; nothing is inserted until a button is
    // clicked.
    d.ListaCampos()->setCurrentItem(hallado.first());
    QTest::mouseClick(campo, Qt::LeftButton);
    QTest::mouseClick(barras, Qt::LeftButton);
    const std::vector<report::Element> ahora = elementos();
    QCOMPARE(ahora.size(), antes + 2);
    // New elements go at the end of the band in the order of the clicks: index `antes` is the
    // field and `antes + 1` the bar code.
    const report::Element& texto = ahora[antes];
    const report::Element& codigo = ahora[antes + 1];
    QCOMPARE(texto.kind, report::ElementKind::Field);
    QCOMPARE(texto.source, origen);
    QCOMPARE(codigo.kind, report::ElementKind::Barcode);
    QCOMPARE(codigo.source, origen);
    // The bar code takes its value from the field in `source`, so it must carry no fixed text.
    QVERIFY(codigo.text.isEmpty());
    // on the label, inside its frame, over no other element
    const auto rect = [](const report::Element& e) {
        // QRectF treats a rectangle of zero width or height as intersecting nothing, so a thin
        // line would never count as covered. The minimum of 0.1 gives it an area.
        return QRectF(e.x, e.y, std::max(e.width, 0.1), std::max(e.height, 0.1));
    };
    const QRectF etiqueta(0, 0, 100, 150);
    for (size_t n : {antes, antes + 1}) {
        QVERIFY(etiqueta.contains(rect(ahora[n])));
        // Boxes are skipped because a frame rightly surrounds other elements. Only the element
        // itself is left out besides, so the two new ones are also checked against each other.
        for (size_t i = 0; i < ahora.size(); ++i)
            if (i != n && ahora[i].kind != report::ElementKind::Box)
                QVERIFY2(!rect(ahora[n]).intersects(rect(ahora[i])),
                         qPrintable(QStringLiteral("%1 sobre %2").arg(n).arg(i)));
    }
    d.grab().save(QStringLiteral("/tmp/ruvalo_disenador_botones.png"));

    // a label row: the field prints its value and the bars scan back as it
    data::MemoryDataSet empresa;
    for (const char* c : {"NOMBRE", "DIRECCION"})
        empresa.addField(QString::fromLatin1(c), data::FieldType::String, 50);
    empresa.open();
    informes.DataSetsListado.add(QStringLiteral("tEmpresas"), &empresa);
    TvdRxMemoryData& t = informes.RxMDEtiquetasAlbaranesVenta;
    // Emptied first so that the row appended is the only one, which makes page 0 below the page of
    // this label. The post() stores the row before the pages are prepared.
    t.emptyTable();
    t.append();
    t.fieldByName(QStringLiteral("REFERENCIAALBARAN")).setValue(QStringLiteral("PED-4711"));
    t.post();
    report::Document doc = informes.PrepararPaginas(d.Listado());
    QVERIFY(testsupport::TextoPdf(report::toPdf(doc)).contains(QStringLiteral("PED-4711")));
    QTemporaryDir carpeta;
    const QString png = carpeta.filePath(QStringLiteral("etiqueta.png"));
    QVERIFY(report::toImage(doc.pages.at(0), 300).save(png));
    QProcess zbar;
    // Needs zbarimg on the path; if it cannot start, waitForFinished returns false and the test
    // fails. With -q it prints just the type and the data of each code, so the exact comparison
    // also fails if another, different code is read from the page.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
             QStringLiteral("CODE-128:PED-4711"));
}

// Every name of the field list shows whole when the designer opens: no horizontal scroll bar,
// the viewport as wide as the longest name.
void TestEdicionListado::listaDeCamposConNombresEnteros() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::EtiquetaAlbaran10x15(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QListWidget* campos = d.ListaCampos();
    QVERIFY(campos->count() > 0);
    int masLargo = 0;
    QString nombre;
    for (int i = 0; i < campos->count(); ++i) {
        // Measured with the list's own font, since the width in pixels depends on it.
        const int ancho = campos->fontMetrics().horizontalAdvance(campos->item(i)->text());
        if (ancho > masLargo) {
            masLargo = ancho;
            nombre = campos->item(i)->text();
        }
    }
    // The viewport is the area left for the rows, without the frame or a vertical scroll bar, so
    // it is the width a name really has. On failure the message gives the longest name and both
    // widths.
    QVERIFY2(campos->viewport()->width() >= masLargo,
             qPrintable(QStringLiteral("%1: %2 px en %3 px")
                            .arg(nombre)
                            .arg(masLargo)
                            .arg(campos->viewport()->width())));
    QVERIFY(!campos->horizontalScrollBar()->isVisible());
    d.grab().save(QStringLiteral("/tmp/ruvalo_disenador_campos.png"));
}

// The template's calculated fields are in the field list by name, in its order; a double click
// on one adds a field element that shows it, and the view prints its value.
void TestEdicionListado::camposCalculadosEnLaLista() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    report::Report plantilla = plantillas::EtiquetaAlbaran10x15();
    // Added before the form is built, because the form receives the template in its constructor. A
    // calculated field has a name and an expression but no data set, so the list shows it without
    // a prefix.
    plantilla.calculated.push_back({QStringLiteral("KILOSPORBULTO"), QStringLiteral("2 * 3")});
    TFormEdicionListado d(plantilla, informes.DataSetsListado, informes.DataSetPrincipalListado);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QListWidget* campos = d.ListaCampos();
    QStringList nombres;
    for (int i = 0; i < campos->count(); ++i) nombres << campos->item(i)->text();
    QStringList ordenados = nombres;
    ordenados.sort(Qt::CaseInsensitive);
    QCOMPARE(nombres, ordenados);
    const auto hallado = campos->findItems(QStringLiteral("KILOSPORBULTO"), Qt::MatchExactly);
    QCOMPARE(hallado.size(), 1);
    const size_t antes = d.Listado().band(report::BandKind::Detail)->elements.size();
    emit campos->itemDoubleClicked(hallado.first());
    QCOMPARE(d.Listado().band(report::BandKind::Detail)->elements.size(), antes + 1);
    QVERIFY(d.ElementoSeleccionado());
    QCOMPARE(d.ElementoSeleccionado()->kind, report::ElementKind::Field);
    // A calculated field is referred to by name in `expression`, while a data set field goes in
    // `source`; exactly one of them is filled here.
    QCOMPARE(d.ElementoSeleccionado()->expression, QStringLiteral("KILOSPORBULTO"));
    QVERIFY(d.ElementoSeleccionado()->source.isEmpty());
    QVERIFY(d.Comprobar().isEmpty());
}

// On a sheet of labels, an element grown past its label's edge, which would print over the next
// label, is named in a warning; back inside, the warning goes.
void TestEdicionListado::elementoFueraDeLaEtiquetaAvisa() {
    TDatosInformes informes;
    informes.PrepararTipoListado(21102);
    TFormEdicionListado d(plantillas::HojaEtiquetasA4(), informes.DataSetsListado,
                          informes.DataSetPrincipalListado);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.Listado().page.labels());
    QVERIFY(d.AvisoEtiqueta());
    // isHidden() looks at the label's own state, whereas isVisible() would also be false just
    // because a parent was not shown.
    QVERIFY(d.AvisoEtiqueta()->isHidden());
    d.InsertarCampo(QStringLiteral("RxMDEtiquetasAlbaranesVenta.PESO"));
    // placed at the label's top left corner, inside it
    d.MoverSeleccion(-d.ElementoSeleccionado()->x, -d.ElementoSeleccionado()->y);
    QVERIFY2(d.AvisoEtiqueta()->isHidden(), qPrintable(d.AvisoEtiqueta()->text()));
    const QSizeF celda = report::labelCell(d.Listado());
    const double ancho = d.ElementoSeleccionado()->width;
    // Growing by a whole cell passes the right edge whatever the element's width was: starting at
    // 0 in a cell 100 wide, an element of 30 would end at 130.
    d.RedimensionarSeleccion(celda.width(), 0);
    QVERIFY(d.AvisoEtiqueta()->isVisible());
    QVERIFY2(d.AvisoEtiqueta()->text().contains(QStringLiteral("RxMDEtiquetasAlbaranesVenta.PESO")),
             qPrintable(d.AvisoEtiqueta()->text()));
    // Shrinking by the same amount gives back the first width, and the warning must go with this
    // edit alone, without an undo.
    d.RedimensionarSeleccion(-celda.width(), 0);
    QCOMPARE(d.ElementoSeleccionado()->width, ancho);
    QVERIFY(d.AvisoEtiqueta()->isHidden());
}

// Creates the application object the widgets need and runs the private slots as tests.
QTEST_MAIN(TestEdicionListado)
#include "tst_edicionlistado.moc"
