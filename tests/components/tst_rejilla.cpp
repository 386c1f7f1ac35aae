// The data grid: columns from its list, check boxes, keys, the decimal comma, and the layouts it
// keeps in "Rejillas.ini". Every grid's model runs under QAbstractItemModelTester.
#include "components/contenedor/tvdformcontainer.h"
#include "components/controles/tvddbedit.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydataset.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The fold streams the values left to right into one QTest row, so they must follow the order of
// the addColumn calls and have exactly their types. QTest checks the type of each cell, which is
// why callers spell out QString(...), QVariant(...) or int(...) where a bare literal or enum would
// be of another type.
template <typename... Values>
void fila(const QByteArray& name, const Values&... values) {
    (QTest::newRow(name.constData()) << ... << values);
}

// Types into whatever has the focus, as a keyboard does: the grid's editor once it opens.
void teclear(const QString& texto) {
    for (const QChar c : texto) {
        // Looked up again for each character, because the first one can open an editor that takes
        // the focus. Typing "D4" sends "D" to the grid and "4" to the editor; keeping the first
        // widget would send both to the grid.
        QWidget* foco = QApplication::focusWidget();
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
        // caller carries on with its next line.
        QVERIFY(foco);
        // QTest's char overload takes one byte, so the texts used here must stay within Latin-1;
        // QChar::toLatin1 gives 0 for anything beyond it.
        QTest::keyClick(foco, c.toLatin1());
    }
}

// An entry is tab separated: field name, width in characters, title, then optionally a read-only
// mark (T or F) and a group. Entries without a mark are editable, and they read back without one
// until the layout has been through the ini file.
const QStringList kTresColumnas{"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre", "IMPORTE\t10\tImporte"};

// Opened without the Text flag, so "\r\n" reaches the comparisons untouched on any platform. A
// file that cannot be opened gives the same empty array as an empty file; a test that must tell
// them apart asks QFile::exists.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file. The QFile closes when the function returns, so the bytes are on disk
// before the grid under test reads them.
void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A window "FormPrueba" with a line edit and the grid "vdDBGridLista" over a memory table.
struct Ventana {
    // The order of the members matters, since they are destroyed from the last to the first: the
    // tester lets go of the model, then the window deletes the grid, and only then do the source
    // and the dataset go. Moving the dataset below the window would leave the grid with a dead
    // source while it is being destroyed.
    data::MemoryDataSet ds;
    data::DataSource fuente{&ds};
    QWidget w;
    // Both widgets are children of the window, which deletes them; these pointers only give the
    // tests access.
    QLineEdit* otro = nullptr;
    TvdDBGrid* rejilla = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // With abrir false the fields exist but the dataset stays closed and without records, for
    // tests of a closed or an empty table.
    explicit Ventana(const QStringList& lista = kTresColumnas, bool abrir = true) {
        ds.addField("CODIGO", data::FieldType::String, 10);
        // The only field with a display label. The others show their own name as title when no
        // list is given, which is how sinListaMuestraLosCamposVisibles tells the two cases apart.
        ds.addField("NOMBRE", data::FieldType::String, 40)->setDisplayLabel("Nombre");
        ds.addField("IMPORTE", data::FieldType::Float)->setDisplayFormat("#,##0.00");
        ds.addField("ACTIVO", data::FieldType::SmallInt);
        ds.addField("BAJA", data::FieldType::Boolean);
        w.setObjectName("FormPrueba");
        auto* capas = new QVBoxLayout(&w);
        otro = new QLineEdit(&w);
        rejilla = new TvdDBGrid(&w);
        rejilla->setObjectName("vdDBGridLista");
        capas->addWidget(otro);
        capas->addWidget(rejilla);
        w.resize(600, 300);
        // Attached before the list and the source are set, so the model changes those two calls
        // cause are checked as well as the later ones.
        tester = std::make_unique<QAbstractItemModelTester>(rejilla->modeloRejilla());
        rejilla->setSelected(lista);
        rejilla->setDataSource(&fuente);
        if (abrir) {
            ds.open();
            // Three records make row 1 the middle one, with a neighbour on each side, which is
            // where most key tests start. Rows count from 0 and recNo from 1, so row 1 is record 2
            // throughout.
            ds.appendRecord({"A1", "Uno", 1234.5, 1, false});
            ds.appendRecord({"B2", "Dos", 2.0, 0, true});
            ds.appendRecord({"C3", "Tres", 0.0, 1, false});
            // Tests that never choose a cell rely on starting at the first record rather than at
            // the last one appended.
            ds.first();
        }
    }

    // Shown and active, the focus in the line edit: focus moves are real from here on.
    bool mostrar() {
        w.show();
        w.activateWindow();
        // Until the window is active, setFocus only notes the wish and QApplication::focusWidget()
        // does not report the line edit. Tests that follow the focus must therefore check this
        // result before going on.
        if (!QTest::qWaitForWindowActive(&w)) return false;
        otro->setFocus();
        return QApplication::focusWidget() == otro;
    }

    // The column is looked up by field name in the model, not by its place on the screen. A cell
    // can still be reached after the header has moved its section, or when the column is hidden,
    // as ACTIVO is with the usual list.
    QModelIndex celda(int f, const QString& campo) const {
        return rejilla->modeloRejilla()->index(f, rejilla->modeloRejilla()->columnaDeCampo(campo));
    }
    // Setting the current cell also moves the dataset's cursor: irA(2, ...) leaves recNo() at 3.
    void irA(int f, const QString& campo) { rejilla->setCurrentIndex(celda(f, campo)); }
    QString campoActual() const {
        const data::Field* f = rejilla->SelectedField();
        return f ? f->fieldName() : QString();
    }
    // Titles of the shown columns, in screen order.
    QStringList titulos() const {
        const QHeaderView* h = rejilla->horizontalHeader();
        QStringList out;
        for (int v = 0; v < h->count(); ++v) {
            // The loop runs over visual positions and translates each to its model column; without
            // that the titles would come in model order and a moved column would go unnoticed.
            // Hidden sections are part of count(), hence the test below.
            const int c = h->logicalIndex(v);
            if (!h->isSectionHidden(c))
                out << rejilla->model()->headerData(c, Qt::Horizontal).toString();
        }
        return out;
    }
};

}  // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. init and cleanup run around each single row, so no row sees an ini file
// left by another.
class TestRejilla : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void laListaDecideColumnasOrdenAnchosTitulosYSoloLectura();
    void sinListaMuestraLosCamposVisibles();
    void casillas_data();
    void casillas();
    void clicEnUnTitulo();
    void botonExpandir();
    void elCursorDelDataSetYLaCeldaActualSeSiguen();
    void teclas_data();
    void teclas();
    void teclasVerticalesSinMoveByRow_data();
    void teclasVerticalesSinMoveByRow();
    void altasDesdeLaRejilla_data();
    void altasDesdeLaRejilla();
    void filaNuevaSinTocarNoDejaNada();
    void filaNuevaTecleadaSeGraba();
    void teclearEnUnaRejillaVacia();
    void onKeyDownPuedeQuedarseConLaTecla();
    void enterEnElEditorGuardaYPasaALaSiguienteColumna();
    void puntoDecimal_data();
    void puntoDecimal();
    void elUsuarioMueveYEnsanchaColumnas();

    void guardarRejillasIni_data();
    void guardarRejillasIni();
    void unaRejillaNuevaCargaLaMismaLista();
    void comprobarRejillasAlEntrar_data();
    void comprobarRejillasAlEntrar();
    void moverseDentroDeLaRejillaNiCargaNiGuarda();
    void sinGuardarColumnasNoTocaElFichero();
    void cambiarDisplayLabel_data();
    void cambiarDisplayLabel();
    void cambioVisor();
    void laSeccionEsLaDeLaVentanaAlojada();

private:
    // Owns the folder on disk: resetting or replacing the pointer deletes it with its contents.
    // fichero_ is only a path inside it, and the file does not exist until a test or a grid writes
    // it.
    std::unique_ptr<QTemporaryDir> carpeta_;
    QString fichero_;
};

void TestRejilla::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    // Must be set before any grid asks for its file. The comparison below proves that the path
    // follows the variable; if the grid kept the path of an earlier folder, the tests would read
    // and write the wrong file.
    qputenv("RUVALO_DIR", carpeta_->path().toLocal8Bit());
    fichero_ = carpeta_->filePath("Rejillas.ini");
    QCOMPARE(TvdDBGrid::FicheroIni(), fichero_);
}

// Runs after failed tests too, so the folder and the variable never outlive the row that made
// them.
void TestRejilla::cleanup() {
    carpeta_.reset();
    qunsetenv("RUVALO_DIR");
}

// ---------------------------------------------------------------------------------------------
// Columns

void TestRejilla::laListaDecideColumnasOrdenAnchosTitulosYSoloLectura() {
    // The list runs against the order of the dataset's fields and has one entry without a mark,
    // one with F and one with T and a group, so neither the order nor the marks can come out right
    // by chance.
    Ventana v({"IMPORTE\t10\tImporte", "NOMBRE\t35\tNombre\tF", "CODIGO\t4\tCódigo\tT\tClave"});
    QCOMPARE(v.titulos(), (QStringList{"Importe", "Nombre", "Código"}));
    const QHeaderView* h = v.rejilla->horizontalHeader();
    QCOMPARE(h->sectionSize(v.celda(0, "NOMBRE").column()), v.rejilla->PixelesDeAncho(35));
    // a column narrower than its title is as wide as the title
    QCOMPARE(h->sectionSize(v.celda(0, "CODIGO").column()),
             std::max(v.rejilla->PixelesDeAncho(4), v.rejilla->PixelesDeTitulo("Código")));
    QVERIFY(v.rejilla->PixelesDeAncho(35) > v.rejilla->PixelesDeAncho(4));
    // the designed characters come back from the pixels
    QCOMPARE(v.rejilla->AnchoDePixeles(v.rejilla->PixelesDeAncho(4)), 4);
    // ACTIVO is a field the list does not name. It keeps its model column and is hidden in the
    // header, rather than being left out of the model.
    QVERIFY(v.rejilla->isColumnHidden(v.celda(0, "ACTIVO").column()));
    // the read-only mark, and the field's display format
    QVERIFY(!(v.celda(0, "CODIGO").flags() & Qt::ItemIsEditable));
    QVERIFY(v.celda(0, "NOMBRE").flags() & Qt::ItemIsEditable);
    // 1234.5 through "#,##0.00" comes out with a dot for thousands and a comma for decimals, two
    // decimals always shown.
    QCOMPARE(v.celda(0, "IMPORTE").data().toString(), QString("1.234,50"));
    // the list reads back as it was written
    QCOMPARE(v.rejilla->Selected(), (QStringList{"IMPORTE\t10\tImporte", "NOMBRE\t35\tNombre\tF",
                                                 "CODIGO\t4\tCódigo\tT\tClave"}));
    // a whole read-only grid edits nothing
    v.rejilla->setReadOnly(true);
    // NOMBRE carries the mark F and was editable above, so the grid's own read-only setting
    // overrides the column's.
    QVERIFY(!(v.celda(0, "NOMBRE").flags() & Qt::ItemIsEditable));
    // reopening the dataset keeps the list's columns
    v.ds.close();
    v.ds.open();
    QCOMPARE(v.titulos(), (QStringList{"Importe", "Nombre", "Código"}));
}

void TestRejilla::sinListaMuestraLosCamposVisibles() {
    Ventana v(QStringList{});
    QCOMPARE(v.titulos(), (QStringList{"CODIGO", "Nombre", "IMPORTE", "ACTIVO", "BAJA"}));
    // With no list, the entry is built from the field: its size of 10 as the width and its name as
    // the title, because CODIGO has no display label.
    QCOMPARE(v.rejilla->Selected().first(), QString("CODIGO\t10\tCODIGO"));
    // the list follows the fields while none was given
    v.ds.close();
    // The change is made while the dataset is closed; the reopening rebuilds the columns from the
    // fields and drops ACTIVO. With a list given, a reopening keeps the list's columns instead.
    v.ds.findField("ACTIVO")->setVisible(false);
    v.ds.open();
    QCOMPARE(v.titulos(), (QStringList{"CODIGO", "Nombre", "IMPORTE", "BAJA"}));
}

void TestRejilla::casillas_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<bool>("soloLectura");
    QTest::addColumn<QVariant>("antes");
    QTest::addColumn<QVariant>("despues");
    const QStringList lista{"ACTIVO\t5\tActivo", "BAJA\t5\tBaja"};
    fila("pequeño entero 1 -> 0", QString("ACTIVO"), lista, false, QVariant(1), QVariant(0));
    fila("lógico sin valores", QString("BAJA"), lista, false, QVariant(false), QVariant(true));
    // In the read-only rows "antes" and "despues" are equal: the box is still drawn with its
    // state, but the click must not change the value.
    fila("columna de solo lectura", QString("ACTIVO"), QStringList{"ACTIVO\t5\tActivo\tT"}, false,
         QVariant(1), QVariant(1));
    fila("rejilla de solo lectura", QString("ACTIVO"), lista, true, QVariant(1), QVariant(1));
}

void TestRejilla::casillas() {
    QFETCH(QString, campo);
    QFETCH(QStringList, lista);
    QFETCH(bool, soloLectura);
    QFETCH(QVariant, antes);
    QFETCH(QVariant, despues);
    Ventana v(lista);
    // A SmallInt is a plain number until AsignarCasilla names its column, while a Boolean field
    // shows a box with no call at all.
    QVERIFY(!v.rejilla->EsCasilla("ACTIVO"));
    QVERIFY(v.rejilla->EsCasilla("BAJA"));
    v.rejilla->AsignarCasilla("ACTIVO");
    v.rejilla->setReadOnly(soloLectura);
    QVERIFY(v.mostrar());
    const QModelIndex celda = v.celda(0, campo);
    QCOMPARE(celda.data(Qt::CheckStateRole).toInt(),
             int(antes.toBool() ? Qt::Checked : Qt::Unchecked));
    // The value shows only as the check state; display text here would put a "1" or "0" beside the
    // box.
    QVERIFY(celda.data(Qt::DisplayRole).toString().isEmpty());
    // one click anywhere in the cell toggles it
    const QRect r = v.rejilla->visualRect(celda);
    QTest::mouseClick(v.rejilla->viewport(), Qt::LeftButton, {}, r.topLeft() + QPoint(2, 2));
    QCOMPARE(v.ds.fieldByName(campo).value(), despues);
    // The click that toggles must not also open a text editor on the cell.
    QVERIFY(!v.rejilla->findChild<QLineEdit*>());
}

// The expand button of a column: a click on it (or the space bar on its cell) expands its row,
// which becomes current, and collapses it again; another row becoming current collapses it.
// The button shows "+" on a collapsed row and "-" on the expanded one.
void TestRejilla::botonExpandir() {
    Ventana v;
    v.rejilla->AsignarBotonExpandir("CODIGO");
    // Keeps each request in order and is never cleared, so the comparisons below spell out the
    // whole history and would show an extra or a missing request.
    QList<bool> pedidos;
    v.rejilla->OnExpandir = [&](TvdDBGrid& g, bool Expandir) {
        QCOMPARE(&g, v.rejilla);
        pedidos << Expandir;
    };
    QVERIFY(v.mostrar());
    QVERIFY(v.rejilla->EsBotonExpandir(v.celda(0, "CODIGO")));
    QVERIFY(!v.rejilla->EsBotonExpandir(v.celda(0, "NOMBRE")));
    // the column gives the button a strip of its own beside its designed width
    const int columna = v.celda(0, "CODIGO").column();
    const QRect celda0 = v.rejilla->visualRect(v.celda(0, "CODIGO"));
    const QRect boton0 = v.rejilla->BotonExpandir(celda0);
    QVERIFY(celda0.contains(boton0));
    QVERIFY(v.rejilla->columnWidth(columna) >= v.rejilla->PixelesDeAncho(4) + boton0.width());
    // "+" has the vertical stroke "-" lacks; the text is drawn after the button
    const auto trazoVertical = [&](int fila) {
        const QRect b = v.rejilla->BotonExpandir(v.rejilla->visualRect(v.celda(fila, "CODIGO")));
        const QImage imagen = v.rejilla->viewport()->grab().toImage();
        const QPoint centro = b.topLeft() + QPoint(b.width() / 2, b.height() / 2);
        // Compares the centre of the button with the point two pixels above it. On "+" both lie on
        // the vertical stroke and have the same colour; on "-" the upper one falls on the
        // background, so they differ. The viewport is painted anew for each call, so the answer
        // reflects the current state.
        return imagen.pixelColor(centro - QPoint(0, 2)) == imagen.pixelColor(centro);
    };
    QVERIFY(trazoVertical(1));

    const auto pulsar = [&](int fila) {
        // The rectangle is worked out on each press, as it depends on where the row and the column
        // are at that moment.
        const QRect b = v.rejilla->BotonExpandir(v.rejilla->visualRect(v.celda(fila, "CODIGO")));
        QTest::mouseClick(v.rejilla->viewport(), Qt::LeftButton, {}, b.center());
    };
    pulsar(1);
    QCOMPARE(pedidos, QList<bool>{true});
    // The current row was 0: the click on the button of row 1 also moved the dataset to record 2.
    QCOMPARE(v.ds.recNo(), 2);
    QVERIFY(v.rejilla->Expandido());
    QVERIFY(!trazoVertical(1));
    QVERIFY(trazoVertical(0));
    QVERIFY(!v.rejilla->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly));
    pulsar(1);
    QCOMPARE(pedidos, (QList<bool>{true, false}));
    QVERIFY(!v.rejilla->Expandido());
    QVERIFY(trazoVertical(1));
    // the space bar on the cell, as the click
    v.irA(1, "CODIGO");
    QTest::keyClick(v.rejilla, Qt::Key_Space);
    QCOMPARE(pedidos, (QList<bool>{true, false, true}));
    // another row expanded: the first collapses as that row becomes current
    pulsar(2);
    // One press gives two requests, and their order matters: false while row 1 collapses, then
    // true for row 2. An owner that shows a detail for the expanded row has closed the old one
    // before it opens the new one.
    QCOMPARE(pedidos, (QList<bool>{true, false, true, false, true}));
    QCOMPARE(v.ds.recNo(), 3);
    // a move to another row collapses it; a click beside the button is a click on the cell
    QTest::keyClick(v.rejilla, Qt::Key_Up);
    QCOMPARE(v.ds.recNo(), 2);
    QCOMPARE(pedidos.size(), 6);
    QCOMPARE(pedidos.last(), false);
    const QRect celda1 = v.rejilla->visualRect(v.celda(1, "CODIGO"));
    // Three pixels in from the bottom right corner lies outside the button, and row 1 is already
    // current, so neither the button nor a change of row can cause a request.
    QTest::mouseClick(v.rejilla->viewport(), Qt::LeftButton, {},
                      celda1.bottomRight() - QPoint(3, 3));
    QCOMPARE(pedidos.size(), 6);
    // a double click on the button is two presses of it
    const QRect b1 = v.rejilla->BotonExpandir(celda1);
    QTest::mousePress(v.rejilla->viewport(), Qt::LeftButton, {}, b1.center());
    QTest::mouseRelease(v.rejilla->viewport(), Qt::LeftButton, {}, b1.center());
    // Qt delivers the second press of a double click as a double-click event and not as a press. A
    // grid that handled only presses would count one here; the two requests, from 6 to 8, expand
    // the row and collapse it again.
    QTest::mouseDClick(v.rejilla->viewport(), Qt::LeftButton, {}, b1.center());
    QTest::mouseRelease(v.rejilla->viewport(), Qt::LeftButton, {}, b1.center());
    QCOMPARE(pedidos.size(), 8);
    QVERIFY(!v.rejilla->Expandido());
    // set by the owner: no request; a closed list collapses
    v.rejilla->EstablecerExpandido(true);
    QCOMPARE(pedidos.size(), 8);
    QVERIFY(v.rejilla->Expandido());
    v.ds.close();
    QVERIFY(!v.rejilla->Expandido());
    QCOMPARE(pedidos.size(), 9);
    QCOMPARE(pedidos.last(), false);
}

void TestRejilla::clicEnUnTitulo() {
    Ventana v;
    QVERIFY(v.mostrar());
    QStringList pulsados;
    v.rejilla->OnTitleButtonClick = [&](TvdDBGrid&, const QString& campo) { pulsados << campo; };
    QHeaderView* h = v.rejilla->horizontalHeader();
    // The position comes from the header itself, so it holds whatever the width of the columns
    // before. Both clicks use the same point, and only setTitleButtons differs between them.
    const int x = h->sectionViewportPosition(v.celda(0, "NOMBRE").column()) + 5;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    QVERIFY(pulsados.isEmpty());  // titles are no buttons until asked
    v.rejilla->setTitleButtons(true);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    // The handler gets the field name, not the title "Nombre" that the user sees.
    QCOMPARE(pulsados, QStringList{"NOMBRE"});
}

void TestRejilla::elCursorDelDataSetYLaCeldaActualSeSiguen() {
    Ventana v;
    v.irA(2, "NOMBRE");
    QCOMPARE(v.ds.recNo(), 3);
    // The other direction: here the dataset moves and the grid follows. Only the row changes, as
    // the check of the column below shows.
    QVERIFY(v.ds.locate("CODIGO", "A1"));
    QCOMPARE(v.rejilla->currentIndex().row(), 0);
    QCOMPARE(v.campoActual(), QString("NOMBRE"));  // the column stays
    QVERIFY(v.rejilla->setSelectedField("IMPORTE"));
    // Counts from 0, so IMPORTE, the third column of the list, is 2.
    QCOMPARE(v.rejilla->SelectedIndex(), 2);
    QVERIFY(!v.rejilla->setSelectedField("ACTIVO"));  // not shown
}

// ---------------------------------------------------------------------------------------------
// Keys

void TestRejilla::teclas_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("modificadores");
    QTest::addColumn<QString>("desde");
    QTest::addColumn<bool>("moveByRow");
    QTest::addColumn<int>("filaFinal");
    QTest::addColumn<QString>("campoFinal");
    // Whether OnKeyDown gets to see the key. Moves between columns inside a row are handled
    // without it; it is called when Tab, Enter or Shift+Tab is pressed at the row's end or start,
    // even if the cell then stays where it is.
    QTest::addColumn<bool>("evento");
    const int sin = Qt::NoModifier, shift = Qt::ShiftModifier;
    for (const auto& [nombre, tecla] :
         {std::pair{"Tab", int(Qt::Key_Tab)}, std::pair{"Enter", int(Qt::Key_Return)}}) {
        const QByteArray n(nombre);
        for (bool mbr : {true, false}) {
            const QByteArray m = mbr ? " MoveByRow" : " sin MoveByRow";
            fila(n + " primera" + m, tecla, sin, QString("CODIGO"), mbr, 1, QString("NOMBRE"),
                 false);
            fila(n + " media" + m, tecla, sin, QString("NOMBRE"), mbr, 1, QString("IMPORTE"),
                 false);
        }
        // Each row of this table starts at grid row 1. From IMPORTE, the last column, MoveByRow
        // goes on to row 2 and CODIGO; without it the cell stays at row 1, IMPORTE.
        fila(n + " última MoveByRow", tecla, sin, QString("IMPORTE"), true, 2, QString("CODIGO"),
             true);
        fila(n + " última sin MoveByRow", tecla, sin, QString("IMPORTE"), false, 1,
             QString("IMPORTE"), true);
    }
    // Qt normally reports Shift+Tab as Key_Backtab. The last entry sends Key_Tab with the Shift
    // modifier instead, and the grid must treat both alike.
    const int atras = Qt::Key_Backtab;
    fila("Shift+Tab primera MoveByRow", atras, shift, QString("CODIGO"), true, 0,
         QString("IMPORTE"), true);
    fila("Shift+Tab primera sin MoveByRow", atras, shift, QString("CODIGO"), false, 1,
         QString("CODIGO"), true);
    for (bool mbr : {true, false}) {
        const QByteArray m = mbr ? " MoveByRow" : " sin MoveByRow";
        fila("Shift+Tab media" + m, atras, shift, QString("NOMBRE"), mbr, 1, QString("CODIGO"),
             false);
        fila("Shift+Tab última" + m, atras, shift, QString("IMPORTE"), mbr, 1, QString("NOMBRE"),
             false);
    }
    fila("Tab con Shift primera MoveByRow", int(Qt::Key_Tab), shift, QString("CODIGO"), true, 0,
         QString("IMPORTE"), true);
}

void TestRejilla::teclas() {
    QFETCH(int, tecla);
    QFETCH(int, modificadores);
    QFETCH(QString, desde);
    QFETCH(bool, moveByRow);
    QFETCH(int, filaFinal);
    QFETCH(QString, campoFinal);
    QFETCH(bool, evento);
    Ventana v;
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    v.rejilla->MoveByRow = moveByRow;
    QList<int> vistas;
    v.rejilla->OnKeyDown = [&](TvdDBGrid&, int& k, Qt::KeyboardModifiers) {
        if (k != Qt::Key_Shift) vistas << k;  // the simulated keyboard presses Shift too
    };
    // Done after the handler is set and just before the key, so vistas holds what this one key
    // caused.
    v.irA(1, desde);
    QTest::keyClick(v.rejilla, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
    QCOMPARE(v.rejilla->currentIndex().row(), filaFinal);
    QCOMPARE(v.campoActual(), campoFinal);
    QCOMPARE(v.ds.recNo(), filaFinal + 1);
    QCOMPARE(vistas.size(), evento ? 1 : 0);
    QCOMPARE(QApplication::focusWidget(), v.rejilla);  // Tab never leaves the grid
}

// Without MoveByRow, the vertical keys and the page keys leave the current row alone, and yet
// OnKeyDown sees each of them once. A form can so give these keys a meaning of its own.
void TestRejilla::teclasVerticalesSinMoveByRow_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("moveByRow");
    QTest::addColumn<int>("filaFinal");
    fila("Re Pág", int(Qt::Key_PageUp), false, 1);
    fila("Av Pág", int(Qt::Key_PageDown), false, 1);
    fila("Arriba", int(Qt::Key_Up), false, 1);
    fila("Abajo", int(Qt::Key_Down), false, 1);
    fila("Arriba con MoveByRow", int(Qt::Key_Up), true, 0);
    fila("Abajo con MoveByRow", int(Qt::Key_Down), true, 2);
}

void TestRejilla::teclasVerticalesSinMoveByRow() {
    QFETCH(int, tecla);
    QFETCH(bool, moveByRow);
    QFETCH(int, filaFinal);
    Ventana v;
    v.rejilla->MoveByRow = moveByRow;
    int vistas = 0;
    v.rejilla->OnKeyDown = [&](TvdDBGrid&, int& k, Qt::KeyboardModifiers) {
        QCOMPARE(k, tecla);
        ++vistas;
    };
    v.irA(1, "NOMBRE");
    // The key is sent straight to the grid, so the window need not be shown nor hold the focus.
    QTest::keyClick(v.rejilla, Qt::Key(tecla));
    QCOMPARE(v.rejilla->currentIndex().row(), filaFinal);
    QCOMPARE(v.ds.recNo(), filaFinal + 1);
    QCOMPARE(vistas, 1);
}

void TestRejilla::altasDesdeLaRejilla_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("desde");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("soloLectura");
    QTest::addColumn<bool>("permitir");
    QTest::addColumn<int>("filas");
    QTest::addColumn<int>("filaFinal");
    const int abajo = Qt::Key_Down, insertar = Qt::Key_Insert;
    const QString codigo("CODIGO"), importe("IMPORTE");
    // Down on row 2, the last, appends a record: 4 rows, the new one at row 3. Down on row 1 is
    // only a move. Insert puts the new record at the current row, so the row stays 1 and the old
    // one is pushed down.
    fila("Abajo en la última", abajo, 2, importe, false, true, 4, 3);
    fila("Abajo en otra", abajo, 1, importe, false, true, 3, 2);
    fila("Insertar", insertar, 1, codigo, false, true, 4, 1);
    fila("Abajo, solo lectura", abajo, 2, importe, true, true, 3, 2);
    fila("Insertar, solo lectura", insertar, 1, codigo, true, true, 3, 1);
    fila("Abajo, sin altas", abajo, 2, importe, false, false, 3, 2);
    fila("Insertar, sin altas", insertar, 1, codigo, false, false, 3, 1);
    // the row's end moves to the next row, never past the last one
    fila("Tab al final", int(Qt::Key_Tab), 2, importe, false, true, 3, 2);
    fila("Enter al final", int(Qt::Key_Return), 2, importe, false, true, 3, 2);
}

void TestRejilla::altasDesdeLaRejilla() {
    QFETCH(int, tecla);
    QFETCH(int, desde);
    QFETCH(QString, campo);
    QFETCH(bool, soloLectura);
    QFETCH(bool, permitir);
    QFETCH(int, filas);
    QFETCH(int, filaFinal);
    Ventana v;
    v.rejilla->setReadOnly(soloLectura);
    v.rejilla->PermitirAltas = permitir;
    v.irA(desde, campo);
    QTest::keyClick(v.rejilla, Qt::Key(tecla));
    QCOMPARE(v.ds.recordCount(), filas);
    // Three records are there at the start, so more than 3 expected means one was added. It is
    // still pending in Insert state at this point, not posted.
    QCOMPARE(v.ds.state(), filas > 3 ? data::State::Insert : data::State::Browse);
    QCOMPARE(v.rejilla->currentIndex().row(), filaFinal);
    QCOMPARE(v.ds.recNo(), filaFinal + 1);
    QCOMPARE(v.campoActual(), campo);  // the column stays
    if (filas > 3) QVERIFY(v.ds.fieldByName("CODIGO").isNull());
}

// A new row nobody typed into: Down adds no second one, Esc and a move away drop it.
void TestRejilla::filaNuevaSinTocarNoDejaNada() {
    Ventana v;
    v.irA(2, "NOMBRE");
    QTest::keyClick(v.rejilla, Qt::Key_Down);
    QCOMPARE(v.ds.recordCount(), 4);
    // The first Down appended row 3. As that row is untouched, the second neither posts it nor
    // adds another, which keeps a held-down key from filling the table with blank rows.
    QTest::keyClick(v.rejilla, Qt::Key_Down);
    QCOMPARE(v.ds.recordCount(), 4);
    QCOMPARE(v.rejilla->currentIndex().row(), 3);
    QTest::keyClick(v.rejilla, Qt::Key_Escape);
    QCOMPARE(v.ds.recordCount(), 3);
    QCOMPARE(v.ds.state(), data::State::Browse);
    QCOMPARE(v.rejilla->currentIndex().row(), 2);
    // Cancelling returns to the record the new row was started from, C3, and not to the first one.
    QCOMPARE(v.ds.fieldByName("CODIGO").asString(), QString("C3"));
    // inserted and left: the dataset cancels an untouched row when the cursor moves
    v.irA(1, "NOMBRE");
    QTest::keyClick(v.rejilla, Qt::Key_Insert);
    QCOMPARE(v.ds.recordCount(), 4);
    QTest::keyClick(v.rejilla, Qt::Key_Up);
    QCOMPARE(v.ds.recordCount(), 3);
    QCOMPARE(v.ds.state(), data::State::Browse);
    QStringList codigos;
    for (int f = 0; f < v.ds.recordCount(); ++f)
        codigos << v.ds.valueAt(f, v.ds.fieldByName("CODIGO")).toString();
    // The count alone would not show that the wrong row was dropped; the codes prove that the
    // blank one went and the three original ones kept their order.
    QCOMPARE(codigos, (QStringList{"A1", "B2", "C3"}));
}

// What is typed into the new row goes in; Down posts it on the way to another new row.
void TestRejilla::filaNuevaTecleadaSeGraba() {
    Ventana v;
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    v.irA(2, "IMPORTE");
    QTest::keyClick(v.rejilla, Qt::Key_Down);
    v.irA(3, "CODIGO");
    teclear("D4");
    // Tab goes to the editor, not to the grid: it stores "D4", moves to NOMBRE and leaves the
    // focus where the next typing opens a new editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    teclear("Cuatro");
    // Down with the editor open: the typed name goes in before the row is posted
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Three records, plus D4 now posted at row 3, plus the new pending one at row 4. Escape then
    // drops only the pending one and leaves 4.
    QCOMPARE(v.ds.recordCount(), 5);
    QCOMPARE(v.ds.state(), data::State::Insert);
    QCOMPARE(v.rejilla->currentIndex().row(), 4);
    QCOMPARE(v.ds.valueAt(3, v.ds.fieldByName("CODIGO")).toString(), QString("D4"));
    QCOMPARE(v.ds.valueAt(3, v.ds.fieldByName("NOMBRE")).toString(), QString("Cuatro"));
    QTest::keyClick(v.rejilla, Qt::Key_Escape);
    QCOMPARE(v.ds.recordCount(), 4);
    QCOMPARE(v.ds.state(), data::State::Browse);
    QVERIFY(v.rejilla->hasFocus());
}

void TestRejilla::teclearEnUnaRejillaVacia() {
    Ventana v(kTresColumnas, false);
    v.ds.open();
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    QCOMPARE(v.rejilla->model()->rowCount(), 0);
    // There is no cell to edit yet, so the first letter must create the record, choose the first
    // column and open the editor. The text "X9" below shows that this letter is not lost on the
    // way.
    teclear("X9");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("X9"));
    QCOMPARE(v.ds.state(), data::State::Insert);
    QCOMPARE(v.campoActual(), QString("CODIGO"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(v.ds.fieldByName("CODIGO").asString(), QString("X9"));
    QCOMPARE(v.campoActual(), QString("NOMBRE"));
    // the same grid read-only takes nothing
    Ventana w(kTresColumnas, false);
    w.ds.open();
    w.rejilla->setReadOnly(true);
    QTest::keyClick(w.rejilla, Qt::Key_X);
    QTest::keyClick(w.rejilla, Qt::Key_Down);
    QVERIFY(w.ds.isEmpty());
    QCOMPARE(w.ds.state(), data::State::Browse);
}

void TestRejilla::onKeyDownPuedeQuedarseConLaTecla() {
    Ventana v;
    v.rejilla->OnKeyDown = [](TvdDBGrid&, int& k, Qt::KeyboardModifiers) {
        // The key comes by reference, and setting it to 0 tells the grid to ignore it. Both keys
        // would otherwise leave row 0, as Tab is pressed at the last column, which is also the
        // place where the handler gets to see it.
        if (k == Qt::Key_Down || k == Qt::Key_Tab) k = 0;
    };
    v.irA(0, "IMPORTE");
    QTest::keyClick(v.rejilla, Qt::Key_Down);
    QTest::keyClick(v.rejilla, Qt::Key_Tab);
    QCOMPARE(v.rejilla->currentIndex().row(), 0);
    QCOMPARE(v.campoActual(), QString("IMPORTE"));
}

void TestRejilla::enterEnElEditorGuardaYPasaALaSiguienteColumna() {
    Ventana v;
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    v.irA(1, "NOMBRE");
    teclear("Otro");
    auto* editor = qobject_cast<TvdDBEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(v.rejilla->isAncestorOf(editor));
    QCOMPARE(editor->text(), QString("Otro"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(v.ds.fieldByName("NOMBRE").asString(), QString("Otro"));
    // Enter in the editor writes the value into the field but does not post the record, which
    // stays in Edit until the row is left.
    QCOMPARE(v.ds.state(), data::State::Edit);
    QCOMPARE(v.campoActual(), QString("IMPORTE"));
    QCOMPARE(QApplication::focusWidget(), v.rejilla);
    // Tab at the last column posts the row on the way to the next one
    QTest::keyClick(v.rejilla, Qt::Key_Tab);
    QCOMPARE(v.ds.state(), data::State::Browse);
    QCOMPARE(v.ds.recNo(), 3);
    QCOMPARE(v.ds.valueAt(1, v.ds.fieldByName("NOMBRE")).toString(), QString("Otro"));
    // Up and Down in the editor move the grid's row, not the window's focus
    v.irA(2, "NOMBRE");
    teclear("Z");
    QVERIFY(v.rejilla->isAncestorOf(QApplication::focusWidget()));
    // One key does four things in order: the editor's "Z" goes into the field, the record is
    // posted, the row moves from 2 to 1 and the focus returns to the grid. Moving before storing
    // would put the text in the wrong record or lose it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(v.rejilla->currentIndex().row(), 1);
    QCOMPARE(v.ds.state(), data::State::Browse);
    QCOMPARE(v.ds.valueAt(2, v.ds.fieldByName("NOMBRE")).toString(), QString("Z"));
    QVERIFY(v.rejilla->hasFocus());
}

void TestRejilla::puntoDecimal_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("enElEditor");
    QTest::addColumn<QVariant>("valor");
    // Rows with IMPORTE, a Float field, expect a typed dot to appear as a comma: "12.5" reads
    // "12,5" and is stored as 12.5. The row with NOMBRE shows that a text column keeps its dot.
    fila("decimal: punto", QString("IMPORTE"), QString("12.5"), QString("12,5"), QVariant(12.5));
    // Here the dot is the key that opens the editor, so it reaches the grid before any editor
    // exists and takes another path than a dot typed later.
    fila("decimal: punto al empezar", QString("IMPORTE"), QString(".5"), QString(",5"),
         QVariant(0.5));
    fila("decimal: coma", QString("IMPORTE"), QString("3,25"), QString("3,25"), QVariant(3.25));
    fila("texto", QString("NOMBRE"), QString("a.b"), QString("a.b"), QVariant("a.b"));
}

void TestRejilla::puntoDecimal() {
    QFETCH(QString, campo);
    QFETCH(QString, tecleado);
    QFETCH(QString, enElEditor);
    QFETCH(QVariant, valor);
    Ventana v;
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    v.irA(0, campo);
    teclear(tecleado);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), enElEditor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(v.ds.valueAt(0, v.ds.fieldByName(campo)), valor);
}

void TestRejilla::elUsuarioMueveYEnsanchaColumnas() {
    Ventana v({"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre\tF\tDatos", "IMPORTE\t10\tImporte",
               "NOEXISTE\t3\tX"});
    QHeaderView* h = v.rejilla->horizontalHeader();
    // what a drag does: the header moves the section and says so
    h->moveSection(h->visualIndex(v.celda(0, "IMPORTE").column()), 0);
    h->resizeSection(v.celda(0, "NOMBRE").column(), v.rejilla->PixelesDeAncho(20));
    // IMPORTE comes first after the move, and the width of NOMBRE, set to the pixels of 20
    // characters, reads back as 20. Its mark and group are kept, although the header knows nothing
    // of them.
    QCOMPARE(v.rejilla->Selected(),
             (QStringList{"IMPORTE\t10\tImporte", "CODIGO\t4\tCódigo",
                          "NOMBRE\t20\tNombre\tF\tDatos", "NOEXISTE\t3\tX"}));
    // and it survives a reopening
    v.ds.close();
    v.ds.open();
    QCOMPARE(v.titulos(), (QStringList{"Importe", "Código", "Nombre"}));
}

// ---------------------------------------------------------------------------------------------
// Rejillas.ini

void TestRejilla::guardarRejillasIni_data() {
    QTest::addColumn<QByteArray>("antes");
    QTest::addColumn<QByteArray>("despues");
    // The section is the form's name followed by the grid's, and a line is
    // field=width;;title;;mark, with F for an entry without one. The file is in a single-byte
    // encoding, "ó" being F3. The literal is cut after it because a hex escape would take the
    // following "d" as one more digit.
    const QByteArray seccion =
        "[FormPruebavdDBGridLista]\r\nCODIGO=4;;C\xF3"
        "digo;;F\r\nNOMBRE=35;;Nombre;;F\r\n";
    fila("fichero con otra sección", QByteArray("[Otra]\r\n"), QByteArray("[Otra]\r\n") + seccion);
    // A null array, not just an empty one, stands for no file: the test writes the file only when
    // "antes" is not null.
    fila("sin fichero", QByteArray(), seccion);
    // The old section is removed whole, with its key VIEJO, and the new one is written at the end;
    // the other section and its key stay as they were.
    fila("sección vieja antes de otra",
         QByteArray("[FormPruebavdDBGridLista]\r\nVIEJO=9;;Viejo;;T\r\n[Otra]\r\nX=1\r\n"),
         QByteArray("[Otra]\r\nX=1\r\n") + seccion);
}

void TestRejilla::guardarRejillasIni() {
    QFETCH(QByteArray, antes);
    QFETCH(QByteArray, despues);
    if (!antes.isNull()) escribir(fichero_, antes);
    Ventana v({"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre"});
    QCOMPARE(v.rejilla->SeccionIni(), QString("FormPruebavdDBGridLista"));
    v.rejilla->GuardarListaColumnas();
    QVERIFY(v.rejilla->PersistenciaIni());
    QCOMPARE(leer(fichero_), despues);
    // saving the same layout again writes the same bytes
    v.rejilla->GuardarListaColumnas();
    QCOMPARE(leer(fichero_), despues);
}

void TestRejilla::unaRejillaNuevaCargaLaMismaLista() {
    const QStringList guardada{"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre\tT",
                               "IMPORTE\t12\tImporte\tF\tTotales"};
    {
        // The inner block makes the first window save its layout as the focus leaves the grid,
        // then destroys it, so the second can only learn the layout from the file.
        Ventana v(guardada);
        QVERIFY(v.mostrar());
        v.rejilla->setFocus();
        v.otro->setFocus();
    }
    // same columns, other order, widths and titles as designed
    Ventana nueva({"IMPORTE\t10\tI", "NOMBRE\t8\tN", "CODIGO\t8\tC"});
    QVERIFY(nueva.mostrar());
    nueva.rejilla->setFocus();
    // The designed order, widths and titles give way to the saved ones when the grid gets the
    // focus. CODIGO was saved without a mark and comes back with F, since the file always writes
    // one.
    QCOMPARE(nueva.rejilla->Selected(),
             (QStringList{"CODIGO\t4\tCódigo\tF", "NOMBRE\t35\tNombre\tT",
                          "IMPORTE\t12\tImporte\tF\tTotales"}));
    QCOMPARE(nueva.titulos(), (QStringList{"Código", "Nombre", "Importe"}));
    QCOMPARE(nueva.rejilla->horizontalHeader()->sectionSize(nueva.celda(0, "NOMBRE").column()),
             nueva.rejilla->PixelesDeAncho(35));
    QVERIFY(!(nueva.celda(0, "NOMBRE").flags() & Qt::ItemIsEditable));
}

void TestRejilla::comprobarRejillasAlEntrar_data() {
    QTest::addColumn<QByteArray>("antes");
    QTest::addColumn<bool>("abierto");
    QTest::addColumn<QByteArray>("despues");
    QTest::addColumn<QStringList>("lista");
    const QStringList diseno{"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre"};
    // One key against two designed columns: the saved layout is taken as out of date and the
    // designed one is written over it. With as many keys as columns, as in the next row, the file
    // wins, whatever its order.
    fila("una clave para dos columnas: se sobrescribe",
         QByteArray("[FormPruebavdDBGridLista]\r\nNOMBRE=20;;Nom;;F\r\n"), true,
         QByteArray("[FormPruebavdDBGridLista]\r\nCODIGO=4;;C\xF3"
                    "digo;;F\r\nNOMBRE=35;;Nombre;;F\r\n"),
         QStringList{"CODIGO\t4\tCódigo\tF", "NOMBRE\t35\tNombre\tF"});
    const QByteArray otroOrden =
        "[FormPruebavdDBGridLista]\r\nNOMBRE=20;;Nom;;T\r\nCODIGO=6;;Cod;;F;;Claves\r\n";
    fila("dos claves en otro orden: se cargan", otroOrden, true, otroOrden,
         QStringList{"NOMBRE\t20\tNom\tT", "CODIGO\t6\tCod\tF\tClaves"});
    // Entering the grid with its dataset closed neither loads nor writes, so the list stays as
    // designed, still without marks.
    fila("dataset cerrado: nada", QByteArray("[FormPruebavdDBGridLista]\r\nNOMBRE=20;;Nom;;F\r\n"),
         false, QByteArray("[FormPruebavdDBGridLista]\r\nNOMBRE=20;;Nom;;F\r\n"), diseno);
}

void TestRejilla::comprobarRejillasAlEntrar() {
    QFETCH(QByteArray, antes);
    QFETCH(bool, abierto);
    QFETCH(QByteArray, despues);
    QFETCH(QStringList, lista);
    escribir(fichero_, antes);
    Ventana v({"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre"}, abierto);
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    QCOMPARE(v.rejilla->PersistenciaIni(), abierto);
    QCOMPARE(leer(fichero_), despues);
    QCOMPARE(v.rejilla->Selected(), lista);
    // The third tab-separated part is the title, so this checks that the header shows the list
    // that was loaded and not only that Selected() returns it.
    if (abierto) QCOMPARE(v.titulos().first(), lista.first().section(u'\t', 2, 2));
    v.otro->setFocus();  // leaving writes what was loaded: the same bytes
    QCOMPARE(leer(fichero_), despues);
}

void TestRejilla::moverseDentroDeLaRejillaNiCargaNiGuarda() {
    Ventana v({"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre"});
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    // Entering the grid with no file yet has already written the designed layout, which the line
    // below relies on.
    const QByteArray guardado = leer(fichero_);
    QVERIFY(guardado.contains("NOMBRE=35;;Nombre;;F"));
    const QStringList cargada = v.rejilla->Selected();
    // changed behind the grid's back: a move inside the grid must neither read nor write it
    const QByteArray ajeno = "[FormPruebavdDBGridLista]\r\nNOMBRE=9;;N;;F\r\nCODIGO=9;;C;;F\r\n";
    escribir(fichero_, ajeno);
    v.irA(0, "NOMBRE");
    teclear("x");  // the editor takes the focus
    QVERIFY(v.rejilla->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // and gives it back
    QCOMPARE(QApplication::focusWidget(), v.rejilla);
    QCOMPARE(leer(fichero_), ajeno);
    QCOMPARE(v.rejilla->Selected(), cargada);
    // the window losing activation is no leaving either
    QWidget otraVentana;
    // The child belongs to otraVentana, which lives on the stack and deletes it at the end of the
    // test.
    new QLineEdit(&otraVentana);
    otraVentana.show();
    otraVentana.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&otraVentana));
    QCOMPARE(leer(fichero_), ajeno);
    otraVentana.hide();
    // Coming back gives the focus to the grid again, which must not count as entering it: a reload
    // here would bring in the widths of 9.
    v.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v.w));
    QCOMPARE(QApplication::focusWidget(), v.rejilla);
    QCOMPARE(v.rejilla->Selected(), cargada);
    // leaving does write
    v.otro->setFocus();
    // The grid writes the layout it holds in memory, so the bytes put there meanwhile are replaced
    // by those of the first save.
    QCOMPARE(leer(fichero_), guardado);
}

void TestRejilla::sinGuardarColumnasNoTocaElFichero() {
    const QByteArray antes = "[FormPruebavdDBGridLista]\r\nNOMBRE=20;;Nom;;F\r\n";
    escribir(fichero_, antes);
    Ventana v({"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre"});
    // Set before the grid first gets the focus, as entering is already enough to load or write.
    // The one key in the file would otherwise be overwritten, as comprobarRejillasAlEntrar shows.
    v.rejilla->GuardarColumnas = false;
    QVERIFY(v.mostrar());
    v.rejilla->setFocus();
    v.otro->setFocus();
    QCOMPARE(leer(fichero_), antes);
    QCOMPARE(v.rejilla->Selected(), (QStringList{"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre"}));
    QVERIFY(!v.rejilla->PersistenciaIni());
}

void TestRejilla::cambiarDisplayLabel_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("nueva");
    QTest::addColumn<QByteArray>("lineaIni");
    // Changing a title completes the entry: a missing mark becomes F, while an existing T and the
    // group are kept.
    fila("sin marca: F", QString("CODIGO\t4\tCódigo"), QString("CODIGO"),
         QString("CODIGO\t4\tCód.\tF"),
         QByteArray("CODIGO=4;;C\xF3"
                    "d.;;F\r\n"));
    fila("marca T", QString("CODIGO\t4\tCódigo\tT"), QString("CODIGO"),
         QString("CODIGO\t4\tCód.\tT"),
         QByteArray("CODIGO=4;;C\xF3"
                    "d.;;T\r\n"));
    fila("con grupo", QString("CODIGO\t4\tCódigo\tT\tClaves"), QString("CODIGO"),
         QString("CODIGO\t4\tCód.\tT\tClaves"),
         QByteArray("CODIGO=4;;C\xF3"
                    "d.;;T;;Claves\r\n"));
    // From a bare field name the width is filled in from the field's size, 10 for CODIGO.
    fila("sin título ni ancho", QString("CODIGO"), QString("CODIGO"),
         QString("CODIGO\t10\tCód.\tF"),
         QByteArray("CODIGO=10;;C\xF3"
                    "d.;;F\r\n"));
    // The column name is compared with its case, so "codigo" matches nothing. The empty ini line
    // tells the test to expect no file at all.
    fila("otro nombre: nada", QString("CODIGO\t4\tCódigo"), QString("codigo"),
         QString("CODIGO\t4\tCódigo"), QByteArray());
}

void TestRejilla::cambiarDisplayLabel() {
    QFETCH(QString, entrada);
    QFETCH(QString, columna);
    QFETCH(QString, nueva);
    QFETCH(QByteArray, lineaIni);
    Ventana v({entrada, "NOMBRE\t35\tNombre"});
    v.rejilla->CambiarDisplayLabel(columna, "Cód.");
    QCOMPARE(v.rejilla->Selected().first(), nueva);
    QCOMPARE(v.rejilla->PrimeraVez(), lineaIni.isEmpty());
    if (lineaIni.isEmpty()) {
        QVERIFY(!QFile::exists(fichero_));
    } else {
        // The line must come directly after the section's header, as CODIGO is the first column.
        QVERIFY(leer(fichero_).contains("[FormPruebavdDBGridLista]\r\n" + lineaIni));
        QCOMPARE(v.titulos().first(), QString("Cód."));
        // The designed list takes the new title too, so a view chosen later from that list keeps
        // it.
        QCOMPARE(v.rejilla->ListaInicialColumnas().first(), nueva);
    }
}

void TestRejilla::cambioVisor() {
    Ventana v(
        {"CODIGO\t4\tCódigo", "NOMBRE\t35\tNombre", "IMPORTE\t10\tImporte", "ACTIVO\t3\tAct"});
    // Shows the entries at positions 0, 2 and 3 of the designed list and so leaves out NOMBRE,
    // while the designed list keeps its four entries.
    v.rejilla->CambioVisor(2, {0, 2, 3});
    QCOMPARE(v.rejilla->Visor(), 2);
    QCOMPARE(v.titulos(), (QStringList{"Código", "Importe", "Act"}));
    QCOMPARE(v.rejilla->ListaInicialColumnas().size(), 4);
    // positions count in the designed list, not the current one
    v.rejilla->CambioVisor(1, {1});
    QCOMPARE(v.rejilla->Selected(), QStringList{"NOMBRE\t35\tNombre"});
    QVERIFY(!v.ds.controlsDisabled());
    // the designed list is made once
    v.rejilla->CargarListaInicial();
    QCOMPARE(v.rejilla->ListaInicialColumnas().size(), 4);
    QVERIFY(v.rejilla->ComprobarCamposNuevos());
}

void TestRejilla::laSeccionEsLaDeLaVentanaAlojada() {
    QMainWindow principal;
    principal.setObjectName("FormPrincipalTransportes");
    auto* contenedor = new TvdFormContainer(&principal);
    principal.setCentralWidget(contenedor);
    auto* formulario = new QWidget;
    formulario->setObjectName("FormExpediciones");
    auto* panel = new QWidget(formulario);
    // The grid sits in a panel inside the form, so the section's name cannot come from its direct
    // parent. Once hosted, the form is no longer a top-level window either, and taking the
    // top-level one would give FormPrincipalTransportes.
    auto* rejilla = new TvdDBGrid(panel);
    rejilla->setObjectName("vdDBGridExpediciones");
    contenedor->ShowForm(formulario, false);
    QCOMPARE(rejilla->SeccionIni(), QString("FormExpedicionesvdDBGridExpediciones"));
}

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestRejilla)
#include "tst_rejilla.moc"
