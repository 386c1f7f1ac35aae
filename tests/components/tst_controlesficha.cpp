// The bound controls the record forms build: each named, showing its field, labelled by its
// caption (highlighted with the focus), at its width; the read-only edit out of the focus chain.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbedit.h"
#include "components/controlesficha.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydataset.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// One row with a name and a code; a window with an edit before the control built and one after
// it, the focus on the one before.
struct Ficha {
    data::MemoryDataSet tabla;
    data::DataSource fuente;
    QWidget window;
    QVBoxLayout* layout = nullptr;
    QLabel* titulo = nullptr;
    QLineEdit* antes = nullptr;
    QLineEdit* despues = nullptr;

    Ficha() {
        tabla.addField("NOMBRE", data::FieldType::String, 20);
        tabla.addField("CODIGO", data::FieldType::String, 10);
        tabla.open();
        tabla.appendRecord({"Almacén Norte", "A7"});
        fuente.setDataSet(&tabla);
        layout = new QVBoxLayout(&window);
        titulo = new QLabel("Nombre");
        layout->addWidget(titulo);
        antes = new QLineEdit;
        layout->addWidget(antes);
    }
    // Puts the control in the window, then the edit after it, and shows it active.
    void poner(QWidget* control) {
        layout->addWidget(control);
        despues = new QLineEdit;
        layout->addWidget(despues);
        window.show();
        QApplication::setActiveWindow(&window);
        antes->setFocus();
    }
};

}  // namespace

class TestControlesFicha : public QObject {
    Q_OBJECT

private slots:
    void edit_data();
    void edit();
    void readOnlyIsShownAndSkipped();
    void lookup();
};

void TestControlesFicha::edit_data() {
    QTest::addColumn<bool>("conTitulo");
    QTest::addColumn<int>("ancho");

    QTest::newRow("with caption") << true << 0;
    QTest::newRow("with caption, fixed width") << true << 140;
    QTest::newRow("without caption") << false << 0;
}

void TestControlesFicha::edit() {
    QFETCH(bool, conTitulo);
    QFETCH(int, ancho);

    Ficha f;
    TvdDBEdit* e = controles::CrearEdit(&f.window, "vdDBEditNombre", &f.fuente, "NOMBRE",
                                        conTitulo ? f.titulo : nullptr, ancho);
    f.poner(e);
    QCOMPARE(f.window.findChild<TvdDBEdit*>("vdDBEditNombre"), e);
    QCOMPARE(e->dataSource(), &f.fuente);
    QCOMPARE(e->dataField(), QString("NOMBRE"));
    QCOMPARE(e->text(), QString("Almacén Norte"));
    QCOMPARE(e->etiqueta1(), conTitulo ? f.titulo : nullptr);
    QCOMPARE(e->etiqueta(), conTitulo);
    QVERIFY(!e->isReadOnly());
    if (ancho > 0) {
        QCOMPARE(e->minimumWidth(), ancho);
        QCOMPARE(e->maximumWidth(), ancho);
    } else {
        QCOMPARE(e->maximumWidth(), QWIDGETSIZE_MAX);
    }

    // The caption turns red with the focus, and typing goes into the field on leaving.
    const QColor color = f.titulo->palette().color(QPalette::WindowText);
    e->setFocus();
    QVERIFY(e->hasFocus());
    QCOMPARE(f.titulo->palette().color(QPalette::WindowText), conTitulo ? QColor(Qt::red) : color);
    e->selectAll();
    QTest::keyClicks(e, "Sur");
    f.despues->setFocus();
    QCOMPARE(f.titulo->palette().color(QPalette::WindowText), color);
    QCOMPARE(f.tabla.fieldByName("NOMBRE").asString(), QString("Sur"));
}

void TestControlesFicha::readOnlyIsShownAndSkipped() {
    Ficha f;
    TvdDBEdit* e =
        controles::CrearSoloLectura(&f.window, "vdDBEditNombre", &f.fuente, "NOMBRE", f.titulo, 90);
    f.poner(e);
    QCOMPARE(e->objectName(), QString("vdDBEditNombre"));
    QCOMPARE(e->text(), QString("Almacén Norte"));
    QCOMPARE(e->etiqueta1(), f.titulo);
    QVERIFY(e->isReadOnly());
    QCOMPARE(e->focusPolicy(), Qt::NoFocus);
    QCOMPARE(e->minimumWidth(), 90);
    QCOMPARE(e->maximumWidth(), 90);

    // Tab from the edit before it goes past it, and a key typed at it changes nothing.
    QVERIFY(f.antes->hasFocus());
    QTest::keyClick(f.antes, Qt::Key_Tab);
    QVERIFY(f.despues->hasFocus());
    QTest::keyClicks(e, "X");
    QCOMPARE(e->text(), QString("Almacén Norte"));
    QCOMPARE(f.tabla.fieldByName("NOMBRE").asString(), QString("Almacén Norte"));
}

void TestControlesFicha::lookup() {
    Ficha f;
    TvdDBEditLookup* l = controles::CrearLookup(&f.window, "vdDBEditLookupCodigo", &f.fuente,
                                                "CODIGO", f.titulo, 80);
    f.poner(l);
    QCOMPARE(f.window.findChild<TvdDBEditLookup*>("vdDBEditLookupCodigo"), l);
    QCOMPARE(l->DataSource(), &f.fuente);
    QCOMPARE(l->DataField(), QString("CODIGO"));
    QCOMPARE(l->text(), QString("A7"));
    QCOMPARE(l->Etiqueta1(), f.titulo);
    QVERIFY(l->Etiqueta());
    QCOMPARE(l->minimumWidth(), 80);
    QCOMPARE(l->maximumWidth(), 80);

    const QColor color = f.titulo->palette().color(QPalette::WindowText);
    l->setFocus();
    QCOMPARE(f.titulo->palette().color(QPalette::WindowText), QColor(Qt::red));
    f.despues->setFocus();
    QCOMPARE(f.titulo->palette().color(QPalette::WindowText), color);
}

QTEST_MAIN(TestControlesFicha)
#include "tst_controlesficha.moc"
