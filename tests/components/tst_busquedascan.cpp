// The search window on the engine: its sizes, the small window positioning on the typed text,
// the ignored leading characters, the other search columns, re-sorting by a title, the count,
// the F keys, typing in the search box, the error box and the headless picker.
#include "components/busqueda/tvdscan.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/data/field.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/headless.h"
#include "platform/ui/scriptedmessageservice.h"
#include "support/tempdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The arguments of Inicializar that the tests vary, by name. The defaults describe a large window
// searching AGENCIAS by code (tipo 0), with no text, duplicates dropped and rows counted; a test
// changes just what it is about and passes the result to crear.
struct Opciones {
    // One list entry per line of the statement. The order of the columns matters: code first, name
    // second, and further ones become the extra searches in the combo box.
    QStringList sql{"select CODIGO,", " NOMBRE,", " LOCALIDAD", "from AGENCIAS"};
    // Field name, width in characters and title, separated by @.
    QStringList formato{"CODIGO@4@Código", "NOMBRE@35@Nombre", "LOCALIDAD@20@Localidad"};
    QStringList origen;
    int tipo = 0;
    QString texto;
    bool grande = true;
    bool repetidos = false;
    bool contar = true;
    bool auxiliares = false;
    int ignorar = 0;
};

// The values of one column of the scan query, in its order.
QStringList columna(data::DataSet& ds, const QString& campo) {
    QStringList out;
    // A query that failed to open gives an empty list instead of being read.
    if (!ds.active()) return out;
    // The query fetches in blocks, so without this the list could end at the rows fetched so far.
    // It also changes the fetch state: a test that checks allFetched has to do so before calling
    // columna.
    ds.fetchAll();
    for (int i = 0; i < ds.recordCount(); ++i) out << ds.textAt(i, ds.fieldByName(campo), false);
    return out;
}

// The answers file's variable makes the run headless; the scripted service in use answers.
class Headless {
public:
    // Tied to the object's lifetime, so the variable is removed even when a failed check returns
    // from the test early. Left set, it would turn the later windows headless as well.
    Headless() { qputenv(ui::kAnswersVariable, "respuestas.txt"); }
    ~Headless() { qunsetenv(ui::kAnswersVariable); }
    // A copy would unset the variable when it was destroyed, while the original still counted on
    // it.
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
};

}  // namespace

// One database serves the whole run and is created in initTestCase, while the message service is
// renewed for every test. A test builds a window with crear, adjusts it if needed, opens it with
// mostrar and then reads its child widgets by object name. Tests that add tables leave them in the
// shared database.
class TestBusquedaScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ventanaPequenaF4();
    void filaHalladaTrasVariosBloques();
    void anchos_data();
    void anchos();
    void datosAuxiliares();
    void caracteresIgnorados();
    void terceraColumnaPregunta_data();
    void terceraColumnaPregunta();
    void ordenarPorTitulo();
    void cuenta_data();
    void cuenta();
    void cuentaConClaveYNombreNulo_data();
    void cuentaConClaveYNombreNulo();
    void claveLeidaEnCadaConexion();
    void teclasF();
    void teclearPosiciona();
    void autoscanTrasDesmarcar();
    void enterEnLaRejillaAcepta();
    void formatosDeCampos();
    void cajaDeError();
    void selector_data();
    void selector();
    void selectorCodigoInexistente();
    void codigosYNotaEnteros();

private:
    std::unique_ptr<TvdScan> crear(const Opciones& o);
    void mostrar(TvdScan& scan);

    std::unique_ptr<testsupport::TempDatabase> base_;
    std::unique_ptr<ui::ScriptedMessageService> guion_;
    // Refers to the service in guion_, so it is declared after it and has to go before it.
    std::unique_ptr<ui::ScopedMessages> servicio_;
    // The queries of these tests take no parameters.
    data::Params sinParametros_;
};

void TestBusquedaScan::initTestCase() {
    base_ = std::make_unique<testsupport::TempDatabase>();
    db::Transaction t(base_->database());
    const char* const sql[] = {
        "CREATE TABLE AGENCIAS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(4), "
        "NOMBRE VARCHAR(35), LOCALIDAD VARCHAR(20), ACTIVA SMALLINT, PRECIO DOUBLE PRECISION, "
        "ALTA DATE)",
        "CREATE TABLE DUPLICADOS (CODIGO VARCHAR(4), NOMBRE VARCHAR(35))",
    };
    for (const char* s : sql) db::Statement(t, QString::fromUtf8(s)).execute();
    // Firebird makes new tables usable once their transaction commits, so the inserts below have
    // to wait for this.
    t.commit();
    // The codes AB, ABC, Ab2 and ab differ in case and length, XY12 and ZZ12 share their last two
    // characters, and three names start with "ab" in mixed case. Expected lists put capitals
    // before small letters, so "abanico" comes after "Zeta".
    const char* const filas[] = {
        "INSERT INTO AGENCIAS VALUES (1, 'AB', 'Zeta', 'Madrid', 1, 1234.5, '2024-03-01')",
        "INSERT INTO AGENCIAS VALUES (2, 'ABC', 'Alfa', 'Toledo', 0, 2, '2024-03-02')",
        "INSERT INTO AGENCIAS VALUES (3, 'Ab2', 'abeto', 'Teruel', 1, 3, '2024-03-03')",
        "INSERT INTO AGENCIAS VALUES (4, 'ab', 'Beta', 'Getafe', 1, 4, '2024-03-04')",
        "INSERT INTO AGENCIAS VALUES (5, 'XY12', 'Abril', 'Soria', 0, 5, '2024-03-05')",
        "INSERT INTO AGENCIAS VALUES (6, 'ZZ12', 'abanico', 'Madrid', 1, 6, '2024-03-06')",
        "INSERT INTO DUPLICADOS VALUES ('A', 'Uno')",
        "INSERT INTO DUPLICADOS VALUES ('A', 'Uno')",
        "INSERT INTO DUPLICADOS VALUES ('B', 'Dos')",
        "INSERT INTO DUPLICADOS VALUES ('B', 'Dos')",
        "INSERT INTO DUPLICADOS VALUES ('C', 'Tres')",
    };
    for (const char* s : filas) db::Statement(t, QString::fromUtf8(s)).execute();
    t.commit();
}

void TestBusquedaScan::cleanupTestCase() {
    base_.reset();
}

void TestBusquedaScan::init() {
    // A new service per test and data row, so recorded() and the pending answers start empty.
    guion_ = std::make_unique<ui::ScriptedMessageService>();
    servicio_ = std::make_unique<ui::ScopedMessages>(*guion_);
}

void TestBusquedaScan::cleanup() {
    // The scope that installed the service ends before the service itself is destroyed.
    servicio_.reset();
    guion_.reset();
}

// Prepares the window without showing it, which leaves a test room to adjust it, for instance the
// fetch block, before mostrar. The arguments are positional, so the order has to match
// Inicializar. The tariff and warehouse texts are fixed here and are the ones datosAuxiliares
// looks for.
std::unique_ptr<TvdScan> TestBusquedaScan::crear(const Opciones& o) {
    auto scan = std::make_unique<TvdScan>();
    scan->Inicializar(false, false, false, o.repetidos, false, false, 0, o.tipo, o.sql, o.formato,
                      o.origen, o.texto, QStringLiteral("Agencias"), &base_->database(),
                      sinParametros_, o.grande, false, false, o.contar, o.auxiliares,
                      QStringLiteral("01"), QStringLiteral("General"), QStringLiteral("07"),
                      QStringLiteral("Mayorista"), QStringLiteral("A01"), QStringLiteral("Central"),
                      o.ignorar);
    return scan;
}

// Shown as the lookup shows it, and the window's own queued message delivered.
void TestBusquedaScan::mostrar(TvdScan& scan) {
    scan.show();
    // Needed for the checks on QApplication::focusWidget(), which is null without an active
    // window.
    QApplication::setActiveWindow(&scan);
    QCoreApplication::processEvents();
}

// The small window lists every row and puts the cursor on the typed text, whereas the large one
// filters. The test covers the opening position, the labels and layout, and the move to another
// row while typing.
void TestBusquedaScan::ventanaPequenaF4() {
    Opciones o;
    o.grande = false;
    o.tipo = 1;
    o.texto = QStringLiteral("ab");
    auto scan = crear(o);
    mostrar(*scan);

    // every row, by name, on the first name that starts with "ab" in any case
    const QStringList nombres = columna(scan->vdQueryScan, "NOMBRE");
    // All six names are listed although the text is "ab". Abril stands first because capitals sort
    // before small letters, and it is also the first match.
    QCOMPARE(nombres, (QStringList{"Abril", "Alfa", "Beta", "Zeta", "abanico", "abeto"}));
    QCOMPARE(scan->vdQueryScan.fieldByName("NOMBRE").asString(), QStringLiteral("Abril"));
    QCOMPARE(scan->Rejilla()->currentIndex().row(), 0);
    QCOMPARE(scan->findChild<QLineEdit*>("EditBuscar")->text(), QStringLiteral("ab"));
    QCOMPARE(scan->findChild<QLabel*>("LabelRegistros")->text(), QStringLiteral("Nº Reg: 6"));
    QCOMPARE(scan->windowTitle(), QStringLiteral("Agencias Búsqueda por Nombre de AGENCIAS"));
    QCOMPARE(scan->width(), 600);
    QVERIFY(scan->findChild<QGroupBox*>("GroupBoxOtras")->isHidden());
    QCOMPARE(scan->findChild<QToolButton*>("BotonF2")->x(), 190);
    QCOMPARE(scan->findChild<QLabel*>("LabelF4")->x(), 246);
    QCOMPARE(scan->findChild<QLabel*>("LabelF4")->text(), QStringLiteral("    F4\nNombre"));

    // the cursor follows, and the grid with it
    // a later name, typed after the text (shown selected, as the window opens)
    auto* edit = scan->findChild<QLineEdit*>("EditBuscar");
    QCOMPARE(edit->selectedText(), QStringLiteral("ab"));
    // Drops the selection with the cursor at the end. Otherwise the key would replace the selected
    // "ab" and the search would be for "e" instead of "abe".
    edit->end(false);
    QTest::keyClicks(edit, "e");
    QCOMPARE(scan->vdQueryScan.fieldByName("NOMBRE").asString(), QStringLiteral("abeto"));
    // abeto is the last of the six names, so the grid's current row has to move from 0 to 5 along
    // with the query.
    QCOMPARE(scan->Rejilla()->currentIndex().row(), 5);
    QVERIFY(guion_->recorded().isEmpty());
}

void TestBusquedaScan::filaHalladaTrasVariosBloques() {
    // the last name, fetched two rows at a time: grid, cursor and count stand on it
    Opciones o;
    o.grande = false;
    o.tipo = 1;
    o.texto = QStringLiteral("abe");
    auto scan = crear(o);
    // Set between crear and mostrar, so it is in force when the window opens. At two rows a block,
    // the sixth row is in the third block and the positioning has to keep fetching to reach it.
    scan->vdQueryScan.setFetchChunk(2);
    mostrar(*scan);

    TvdDBGrid* rejilla = scan->Rejilla();
    QCOMPARE(rejilla->model()->rowCount(), 6);
    QCOMPARE(scan->vdQueryScan.fieldByName("NOMBRE").asString(), QStringLiteral("abeto"));
    QCOMPARE(rejilla->currentIndex().row(), 5);
    // The header translates the first visible position into the model's column, so the check holds
    // even if the two orders differ.
    QCOMPARE(rejilla->currentIndex().column(), rejilla->horizontalHeader()->logicalIndex(0));
    // Ab2 is the code of abeto, which shows that grid and query stand on the same record.
    QCOMPARE(rejilla->currentIndex().data().toString(), QStringLiteral("Ab2"));
    QCOMPARE(scan->findChild<QLabel*>("LabelRegistros")->text(), QStringLiteral("Nº Reg: 6"));
    QVERIFY(guion_->recorded().isEmpty());
}

// Ten wide columns are expected to give 1000 pixels and a single narrow one 600, the width of the
// small window too. Showing the tariff group adds 153 to the latter.
void TestBusquedaScan::anchos_data() {
    QTest::addColumn<QStringList>("formato");
    QTest::addColumn<bool>("auxiliares");
    QTest::addColumn<int>("ancho");
    QStringList diez;
    for (int i = 1; i <= 10; ++i) diez << QStringLiteral("CODIGO@20@Columna %1").arg(i);
    QTest::newRow("ten columns of 20") << diez << false << 1000;
    QTest::newRow("one column 4 Código") << QStringList{"CODIGO@4@Código"} << false << 600;
    QTest::newRow("tariff group") << QStringList{"CODIGO@4@Código"} << true << 753;
}

void TestBusquedaScan::anchos() {
    QFETCH(QStringList, formato);
    QFETCH(bool, auxiliares);
    QFETCH(int, ancho);
    Opciones o;
    o.formato = formato;
    o.auxiliares = auxiliares;
    auto scan = crear(o);
    // The width is read after the window has been shown and its queued message handled.
    mostrar(*scan);
    QCOMPARE(scan->width(), ancho);
}

void TestBusquedaScan::datosAuxiliares() {
    Opciones o;
    o.auxiliares = true;
    auto scan = crear(o);
    mostrar(*scan);
    // The texts join the code and the name given in crear, with the spacing as part of the
    // expected value.
    QCOMPARE(scan->findChild<QLabel*>("LabelAlmacen")->text(),
             QStringLiteral("Almacén: A01 Central"));
    QCOMPARE(scan->findChild<QRadioButton*>("RadioDefecto")->text(),
             QStringLiteral("   Defecto 01 General"));
    QCOMPARE(scan->findChild<QRadioButton*>("RadioCliente")->text(),
             QStringLiteral("   Cliente   07 Mayorista"));
    QVERIFY(scan->findChild<QRadioButton*>("RadioDefecto")->isChecked());

    // without them: hidden
    auto otra = crear(Opciones());
    mostrar(*otra);
    // isHidden tells a widget hidden on purpose from one that is not visible for another reason.
    QVERIFY(otra->findChild<QLabel*>("LabelAlmacen")->isHidden());
    QVERIFY(otra->findChild<QGroupBox*>("RadioGroupTarifa")->isHidden());
}

void TestBusquedaScan::caracteresIgnorados() {
    Opciones o;
    o.texto = QStringLiteral("12");
    // Two ignored characters become two underscores, each of which stands for exactly one
    // character in a LIKE pattern.
    o.ignorar = 2;
    auto scan = crear(o);
    // The pattern is ready after crear, before the window opens.
    QCOMPARE(scan->TextoScan(), QStringLiteral("__12"));
    mostrar(*scan);
    auto* edit = scan->findChild<QLineEdit*>("EditBuscar");
    QCOMPARE(edit->text(), QStringLiteral("__12"));
    // The selection starts after the underscores, so typing over it replaces the 12 and leaves the
    // wildcards in place.
    QCOMPARE(edit->selectionStart(), 2);
    QCOMPARE(edit->selectedText(), QStringLiteral("12"));
    // the two wildcards skip the first two characters of the code
    QCOMPARE(columna(scan->vdQueryScan, "CODIGO"), (QStringList{"XY12", "ZZ12"}));
}

// An empty answer and a cancelled question both have to leave the search as it was. The third row
// changes it.
void TestBusquedaScan::terceraColumnaPregunta_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("cambia");
    QTest::newRow("empty answer") << "" << false;
    QTest::newRow("cancelled") << "Cancelar" << false;
    // "EL" in capitals occurs just in "Teruel", inside the word and in small letters, so one row
    // tests both the position and the case.
    QTest::newRow("a text") << "EL" << true;
}

void TestBusquedaScan::terceraColumnaPregunta() {
    QFETCH(QString, respuesta);
    QFETCH(bool, cambia);
    auto scan = crear(Opciones());
    mostrar(*scan);
    // Statement and title are kept to compare with after the question.
    const QStringList antes = scan->SentenciaScan();
    const QString titulo = scan->windowTitle();
    QCOMPARE(columna(scan->vdQueryScan, "CODIGO").size(), 6);

    // The answer has to be queued before the key press, because the question is asked and answered
    // during it.
    guion_->addAnswers({respuesta});
    auto* combo = scan->findChild<QComboBox*>("ComboBusquedas");
    // Going to entry 1 from code asks nothing. The Down key then moves to entry 2 as a user would,
    // and emits the activated signal that setCurrentIndex does not.
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 2);

    // Exactly one question, so the step to entry 1 added none.
    QCOMPARE(guion_->recorded().size(), 1);
    QCOMPARE(guion_->recorded().first(),
             (ui::Message{ui::MessageKind::Text, "Scan por LOCALIDAD", "Cadena a Buscar"}));
    if (!cambia) {
        QCOMPARE(scan->SentenciaScan(), antes);
        QCOMPARE(scan->windowTitle(), titulo);
        QCOMPARE(scan->TipoOrdenacion(), 0);
        // Still all six rows: the list was neither filtered nor emptied.
        QCOMPARE(columna(scan->vdQueryScan, "CODIGO").size(), 6);
        return;
    }
    // any part of the chosen column, any case
    QCOMPARE(scan->TipoOrdenacion(), 2);
    QCOMPARE(scan->windowTitle(), QStringLiteral("Agencias Scan por Localidad"));
    // The field is qualified with its table.
    QCOMPARE(scan->ScanCampoNombre(), QStringLiteral("AGENCIAS.LOCALIDAD"));
    QCOMPARE(columna(scan->vdQueryScan, "LOCALIDAD"), QStringList{"Teruel"});
}

void TestBusquedaScan::ordenarPorTitulo() {
    auto scan = crear(Opciones());
    mostrar(*scan);
    auto* menu = scan->findChild<QMenu*>("MenuOrdenar");
    QList<QAction*> acciones;
    // Separators are actions of the menu too. Without them, entry 0 sorts ascending and entry 1
    // descending.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) acciones << a;
    QCOMPARE(acciones.size(), 2);
    QCOMPARE(acciones[0]->text(), QStringLiteral("    Ordenar el Campo:  Ascendentemente"));

    // no title clicked yet
    acciones[1]->trigger();
    QCOMPARE(guion_->recorded().size(), 1);
    // Sorting with no column chosen gives an error message and leaves the statement alone.
    QCOMPARE(guion_->recorded().first().text,
             QStringLiteral("Error, Imposible Ordenar por este Campo"));

    TvdDBGrid* grid = scan->Rejilla();
    QHeaderView* titulos = grid->horizontalHeader();
    // The section is found by its title rather than by a fixed number, so the test does not depend
    // on the order of the grid's columns.
    int seccion = -1;
    for (int i = 0; i < titulos->count(); ++i)
        if (grid->model()->headerData(i, Qt::Horizontal).toString() == QStringLiteral("Nombre"))
            seccion = i;
    QVERIFY(seccion >= 0);
    // The mouse events of a header view go to its viewport. The point is 4 pixels inside the left
    // edge of the section and halfway down.
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(seccion) + 4, titulos->height() / 2));
    QVERIFY(menu->isVisible());
    // The click has put the column's title into both menu texts, which until then named no field.
    QCOMPARE(acciones[0]->text(), QStringLiteral("Ordenar Ascendente por el Campo:   Nombre"));
    QCOMPARE(acciones[1]->text(), QStringLiteral("Ordenar Descendente por el Campo:   Nombre"));
    // Closes the popup, which would otherwise keep taking the mouse and keyboard. The actions can
    // still be triggered from code.
    menu->hide();

    acciones[1]->trigger();
    // The order goes by position: NOMBRE is the second column of the select list.
    QCOMPARE(scan->SentenciaScan().last(), QStringLiteral("ORDER BY 2 DESC;"));
    // The exact reverse of the ascending order, so the names in small letters come first.
    QCOMPARE(columna(scan->vdQueryScan, "NOMBRE"),
             (QStringList{"abeto", "abanico", "Zeta", "Beta", "Alfa", "Abril"}));
    acciones[0]->trigger();
    QCOMPARE(columna(scan->vdQueryScan, "NOMBRE").first(), QStringLiteral("Abril"));
    // Still just the error from the beginning: neither sort raised a message.
    QCOMPARE(guion_->recorded().size(), 1);
}

// DUPLICADOS holds A and B twice and C once: five rows, three of them different. Without counting
// the label shows question marks.
void TestBusquedaScan::cuenta_data() {
    QTest::addColumn<bool>("repetidos");
    QTest::addColumn<bool>("contar");
    QTest::addColumn<QString>("etiqueta");
    QTest::newRow("duplicates dropped") << false << true << "Nº Reg: 3";
    QTest::newRow("duplicates kept") << true << true << "Nº Reg: 5";
    QTest::newRow("not counted") << false << false << "Nº Reg: ¿?";
}

void TestBusquedaScan::cuenta() {
    QFETCH(bool, repetidos);
    QFETCH(bool, contar);
    QFETCH(QString, etiqueta);
    Opciones o;
    o.sql = {"select CODIGO,", " NOMBRE", "from DUPLICADOS"};
    o.formato = {"CODIGO@4@Código", "NOMBRE@35@Nombre"};
    o.repetidos = repetidos;
    o.contar = contar;
    auto scan = crear(o);
    mostrar(*scan);
    QCOMPARE(scan->findChild<QLabel*>("LabelRegistros")->text(), etiqueta);
    // The rows listed depend on dropping duplicates alone; the uncounted case still lists three.
    QCOMPARE(columna(scan->vdQueryScan, "CODIGO").size(), repetidos ? 5 : 3);
}

// The count can come from two places. A small window that fetched every row while positioning
// knows it already, while a large one that has read just its first rows has to ask the engine.
// Both must give the same number.
void TestBusquedaScan::cuentaConClaveYNombreNulo_data() {
    QTest::addColumn<bool>("grande");
    QTest::newRow("every row fetched by positioning") << false;
    QTest::newRow("first rows only: counted in the engine") << true;
}

void TestBusquedaScan::cuentaConClaveYNombreNulo() {
    QFETCH(bool, grande);
    {
        db::Transaction t(base_->database());
        // The database outlives the data row, so the table exists when the second row runs.
        // Firebird stores unquoted names in capitals, hence the spelling in the condition.
        db::Statement existe(t,
                             "SELECT COUNT(*) FROM RDB$RELATIONS "
                             "WHERE RDB$RELATION_NAME = 'CLIENTESN'");
        existe.execute();
        existe.fetch();
        const bool creada = existe.value(0).toInt() > 0;
        // Closes the cursor before the table is created in the same transaction.
        existe.close();
        if (!creada) {
            db::Statement(t,
                          "CREATE TABLE CLIENTESN (ID INTEGER NOT NULL PRIMARY KEY, "
                          "CODIGO VARCHAR(6), NOMBRE VARCHAR(35))")
                .execute();
            // The table has to be committed before the insert can be prepared against it.
            t.commit();
            db::Statement ins(t, "INSERT INTO CLIENTESN VALUES (:ID, :CODIGO, :NOMBRE)");
            // Both ends are included: 151 rows, with codes K000 to K150 and keys 1 to 151. The
            // last has no name, which leaves 150 to list.
            for (int i = 0; i <= 150; ++i) {
                ins.setParam("ID", i + 1);
                // Padding to three digits makes the text order equal to the numeric order.
                ins.setParam("CODIGO", QStringLiteral("K%1").arg(i, 3, 10, QChar(u'0')));
                // one client without a name: LIKE '%' leaves it out of the list and the count
                ins.setParam(
                    "NOMBRE",
                    i == 150 ? QVariant()
                             : QVariant(QStringLiteral("Cliente %1").arg(i, 3, 10, QChar(u'0'))));
                ins.execute();
            }
        }
        t.commit();
    }
    Opciones o;
    o.sql = {"select C.CODIGO,", " C.NOMBRE,", " C.ID", "from CLIENTESN C"};
    o.formato = {"CODIGO@6@Código", "NOMBRE@35@Nombre", "ID@6@Id"};
    o.tipo = 1;
    o.grande = grande;
    // "Cliente 149" is the last name in order, so positioning on it forces the small window to
    // read everything. The large one gets no text and stops after its first rows.
    o.texto = grande ? QString() : QStringLiteral("Cliente 149");
    auto scan = crear(o);
    mostrar(*scan);
    // the key is listed: no row can repeat, so nothing asks for DISTINCT
    QVERIFY2(!scan->SentenciaScan().join(u' ').contains("DISTINCT", Qt::CaseInsensitive),
             qPrintable(scan->SentenciaScan().join(u' ')));
    // Checked before columna, which would fetch the rest and hide the difference.
    QCOMPARE(scan->vdQueryScan.allFetched(), !grande);
    QCOMPARE(scan->findChild<QLabel*>("LabelRegistros")->text(), QStringLiteral("Nº Reg: 150"));
    const QStringList nombres = columna(scan->vdQueryScan, "NOMBRE");
    QCOMPARE(nombres.size(), 150);
    // Compares equal to an empty string, so this also catches a null name shown as empty text.
    QVERIFY(!nombres.contains(QString()));
    // Reading the whole column in between must not have moved the query from the row it was
    // positioned on.
    if (!grande)
        QCOMPARE(scan->vdQueryScan.fieldByName("NOMBRE").asString(), QStringLiteral("Cliente 149"));
}

void TestBusquedaScan::claveLeidaEnCadaConexion() {
    // the same table in two databases: here with a key, there without one and with a row twice
    testsupport::TempDatabase otra(QStringLiteral("OTRA.FDB"));
    // The key allows 1 and 2 once each. The table without a key holds 2 twice, three rows in all,
    // of which two are different.
    const struct {
        db::Database* base;
        const char* tabla;
        QList<int> ids;
    } bases[] = {
        {&base_->database(),
         "CREATE TABLE GEMELOS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(4), "
         "NOMBRE VARCHAR(35))",
         {1, 2}},
        {&otra.database(),
         "CREATE TABLE GEMELOS (ID INTEGER, CODIGO VARCHAR(4), NOMBRE VARCHAR(35))",
         {1, 2, 2}},
    };
    // Each database gets its own transaction, with a commit between creating the table and filling
    // it.
    for (const auto& b : bases) {
        db::Transaction t(*b.base);
        db::Statement(t, QString::fromUtf8(b.tabla)).execute();
        t.commit();
        db::Statement ins(t, "INSERT INTO GEMELOS VALUES (:ID, :CODIGO, :NOMBRE)");
        for (int id : b.ids) {
            ins.setParam("ID", id);
            ins.setParam("CODIGO", QStringLiteral("G%1").arg(id));
            ins.setParam("NOMBRE", QStringLiteral("Gemelo %1").arg(id));
            ins.execute();
        }
        t.commit();
    }

    const QStringList sql{"select CODIGO,", " NOMBRE,", " ID", "from GEMELOS"};
    const QStringList formato{"CODIGO@4@Código", "NOMBRE@35@Nombre", "ID@6@Id"};
    // each window reads the keys of the database it lists, whichever was read before
    const struct {
        db::Database* base;
        bool distinct;
    } pasos[] = {
        {&base_->database(), false}, {&otra.database(), true}, {&base_->database(), false}};
    // The third step returns to the first database. If the keys were remembered by table name
    // alone, the second or third step would use those of the other database.
    for (const auto& paso : pasos) {
        TvdScan scan;
        scan.Inicializar(false, false, false, false, false, false, 0, 0, sql, formato, {}, {},
                         QStringLiteral("Gemelos"), paso.base, sinParametros_, true, false, false,
                         true, false, {}, {}, {}, {}, {}, {}, 0);
        mostrar(scan);
        QCOMPARE(scan.SentenciaScan().join(u' ').contains("DISTINCT", Qt::CaseInsensitive),
                 paso.distinct);
        // Two rows in both databases: in the first because nothing repeats, in the second because
        // DISTINCT drops the repeated row.
        QCOMPARE(scan.findChild<QLabel*>("LabelRegistros")->text(), QStringLiteral("Nº Reg: 2"));
        QCOMPARE(columna(scan.vdQueryScan, "CODIGO"), (QStringList{"G1", "G2"}));
    }
}

// Each F key runs a search with the text in the box. The keys have to work from the box and from
// the grid, and F2 pressed in the grid has to return the focus to the box.
void TestBusquedaScan::teclasF() {
    auto scan = crear(Opciones());
    mostrar(*scan);
    auto* edit = scan->findChild<QLineEdit*>("EditBuscar");
    edit->setFocus();
    QTest::keyClicks(edit, "ab");

    QTest::keyClick(edit, Qt::Key_F4);
    QCOMPARE(scan->TipoOrdenacion(), 1);
    QCOMPARE(scan->windowTitle(), QStringLiteral("Agencias Búsqueda por Nombre de AGENCIAS"));
    // In the large window the search filters: three of the six names start with "ab" when case is
    // ignored.
    QCOMPARE(columna(scan->vdQueryScan, "NOMBRE"), (QStringList{"Abril", "abanico", "abeto"}));
    QCOMPARE(scan->findChild<QLabel*>("LabelRegistros")->text(), QStringLiteral("Nº Reg: 3"));

    // the grid's F2 is the window's, not the grid's editor
    scan->Rejilla()->setFocus();
    QTest::keyClick(scan->Rejilla(), Qt::Key_F2);
    QCOMPARE(scan->TipoOrdenacion(), 0);
    QCOMPARE(scan->windowTitle(), QStringLiteral("Agencias Búsqueda por Código de AGENCIAS"));
    // The same text now applies to the code, and the order is again capitals first, so AB comes
    // first and ab last.
    QCOMPARE(columna(scan->vdQueryScan, "CODIGO"), (QStringList{"AB", "ABC", "Ab2", "ab"}));
    QCOMPARE(QApplication::focusWidget(), edit);

    QTest::keyClick(edit, Qt::Key_F5);
    QCOMPARE(scan->windowTitle(), QStringLiteral("Agencias Scan por Nombre de AGENCIAS"));
    // The same three names as with F4, so here it is the title that tells the two searches apart.
    QCOMPARE(columna(scan->vdQueryScan, "NOMBRE"), (QStringList{"Abril", "abanico", "abeto"}));

    // Down goes to the grid
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), scan->Rejilla());
    QVERIFY(guion_->recorded().isEmpty());
}

void TestBusquedaScan::teclearPosiciona() {
    auto scan = crear(Opciones());
    mostrar(*scan);
    auto* edit = scan->findChild<QLineEdit*>("EditBuscar");
    const QStringList sentencia = scan->SentenciaScan();
    // the code column of the F2 search, case ignored
    QTest::keyClicks(edit, "xy");
    // Typing moves the cursor to the first code that starts with the text; nothing is filtered.
    QCOMPARE(scan->vdQueryScan.fieldByName("CODIGO").asString(), QStringLiteral("XY12"));
    QCOMPARE(scan->TextoPosicion(), QStringLiteral("xy"));
    // no search while typing until autoscan is switched on
    QTest::keyClicks(edit, "123");
    // "xy123" matches no code, yet the statement stays the same and all six rows remain.
    QCOMPARE(scan->SentenciaScan(), sentencia);
    QCOMPARE(columna(scan->vdQueryScan, "CODIGO").size(), 6);
}

void TestBusquedaScan::autoscanTrasDesmarcar() {
    Opciones o;
    o.grande = false;
    o.tipo = 1;
    auto scan = crear(o);
    mostrar(*scan);
    QVERIFY(!scan->AutoScan());
    auto* check = scan->findChild<QCheckBox*>("CheckBoxAutoscan");
    check->setChecked(true);
    // Ticking the box is not enough. Autoscan starts when it is unticked again, which is why the
    // test does both steps.
    QVERIFY(!scan->AutoScan());
    check->setChecked(false);
    QVERIFY(scan->AutoScan());

    auto* edit = scan->findChild<QLineEdit*>("EditBuscar");
    QTest::keyClicks(edit, "abet");
    // After four characters the list is still complete.
    QCOMPARE(columna(scan->vdQueryScan, "NOMBRE").size(), 6);
    QTest::keyClicks(edit, "o");
    // The fifth character starts the search by itself, and a single name is left.
    QCOMPARE(columna(scan->vdQueryScan, "NOMBRE"), QStringList{"abeto"});

    // Backspace in the grid switches it off again
    scan->Rejilla()->setFocus();
    QTest::keyClick(scan->Rejilla(), Qt::Key_Backspace);
    QVERIFY(!scan->AutoScan());
}

void TestBusquedaScan::enterEnLaRejillaAcepta() {
    auto scan = crear(Opciones());
    mostrar(*scan);
    scan->Rejilla()->setFocus();
    // The cursor opens on AB, the first code, and moves to ABC, the second in order.
    QTest::keyClick(scan->Rejilla(), Qt::Key_Down);
    QTest::keyClick(scan->Rejilla(), Qt::Key_Return);
    QCOMPARE(scan->result(), int(QDialog::Accepted));
    QVERIFY(scan->isHidden());
    // The query stays open on the chosen record after the window closes, so the caller can read
    // the result from it.
    QCOMPARE(scan->vdQueryScan.fieldByName("CODIGO").asString(), QStringLiteral("ABC"));
}

void TestBusquedaScan::formatosDeCampos() {
    Opciones o;
    o.sql = {"select CODIGO,", " NOMBRE,", " ACTIVA,", " PRECIO,", " ALTA", "from AGENCIAS"};
    o.formato = {"CODIGO@4@Código", "NOMBRE@35@Nombre", "ACTIVA@6@Activa", "PRECIO@10@Precio",
                 "ALTA@10@Alta"};
    auto scan = crear(o);
    mostrar(*scan);
    // The SMALLINT column that holds 0 and 1 is shown as a check box.
    QVERIFY(scan->Rejilla()->EsCasilla("ACTIVA"));
    // AB is the first code in order and so the current record. Its 1234.5 and 2024-03-01 have to
    // appear with Spanish separators and the day first.
    QCOMPARE(scan->vdQueryScan.fieldByName("PRECIO").displayText(), QStringLiteral("1.234,5"));
    QCOMPARE(scan->vdQueryScan.fieldByName("ALTA").displayText(), QStringLiteral("01/03/2024"));
}

void TestBusquedaScan::cajaDeError() {
    Opciones o;
    // The table does not exist, so the engine rejects the query when the window opens. The error
    // has to end in a message box and not in an exception that leaves mostrar.
    o.sql = {"select CODIGO,", " NOMBRE", "from NOEXISTE"};
    auto scan = crear(o);
    mostrar(*scan);
    bool caja = false;
    // Searches all the messages instead of taking the first, so the test does not depend on others
    // recorded beside it.
    for (const ui::Message& m : guion_->recorded())
        if (m.kind == ui::MessageKind::Error && m.caption == QStringLiteral("Error") &&
            m.text.startsWith(QStringLiteral("Error en el Scan, detalles:\r\n")))
            caja = true;
    QVERIFY(caja);
    QVERIFY(!scan->vdQueryScan.active());
}

void TestBusquedaScan::selector_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("codigo");
    // Typed in small letters and found as ABC. "abc" is not stored in that form, so the comparison
    // has to ignore case.
    QTest::newRow("a code, any case") << "abc" << int(QDialog::Accepted) << "ABC";
    QTest::newRow("cancelled") << "Cancelar" << int(QDialog::Rejected) << "";
}

void TestBusquedaScan::selector() {
    QFETCH(QString, respuesta);
    QFETCH(int, resultado);
    QFETCH(QString, codigo);
    // Has to exist before Ejecutar, which then asks for a code through the message service instead
    // of opening the window.
    Headless headless;
    guion_->addAnswers({respuesta});
    Opciones o;
    o.texto = QStringLiteral("a");
    auto scan = crear(o);
    // Returns at once with the dialog result, since the answer is already queued.
    QCOMPARE(scan->Ejecutar(), resultado);
    QVERIFY(!scan->isVisible());
    QCOMPARE(guion_->recorded().size(), 1);
    QCOMPARE(guion_->recorded().first().kind, ui::MessageKind::Text);
    // The question carries the title the window would have had, so a script can tell which search
    // is asking.
    QCOMPARE(guion_->recorded().first().caption,
             QStringLiteral("Agencias Búsqueda por Código de AGENCIAS"));
    if (resultado == QDialog::Accepted)
        QCOMPARE(scan->vdQueryScan.fieldByName("CODIGO").asString(), codigo);
}

void TestBusquedaScan::selectorCodigoInexistente() {
    Headless headless;
    guion_->addAnswers({"NADA"});
    auto scan = crear(Opciones());
    // A code that is not in the list raises an error instead of counting as a cancelled search, so
    // a wrong answer in a script does not pass unnoticed.
    QVERIFY_THROWS_EXCEPTION(ui::ScriptError, scan->Ejecutar());
}

// The codes in the designed 4 characters whole, in the bold of the current row, with the title
// above them; the wildcard note whole inside the window.
void TestBusquedaScan::codigosYNotaEnteros() {
    Opciones o;
    auto scan = crear(o);
    mostrar(*scan);
    TvdDBGrid* g = scan->Rejilla();
    // Bold text is usually wider than normal text, so a section sized for the normal font could
    // cut the code of the current row.
    QFont negrita = g->font();
    negrita.setBold(true);
    const QFontMetrics m(negrita);
    const int c = g->modeloRejilla()->columnaDeCampo("CODIGO");
    const int seccion = g->horizontalHeader()->sectionSize(c);
    for (const QString& codigo : columna(scan->vdQueryScan, "CODIGO"))
        QVERIFY2(m.horizontalAdvance(codigo) + TvdDBGrid::MargenCelda(*g) <= seccion,
                 qPrintable(codigo));
    // Four digits represent a full code of the designed length, since the test data need not
    // contain the widest one.
    QVERIFY(m.horizontalAdvance("0000") + TvdDBGrid::MargenCelda(*g) <= seccion);
    QVERIFY(g->PixelesDeTitulo("Código") <= seccion);
    auto* nota = scan->findChild<QLabel*>("LabelComodin");
    const QFontMetrics mn(nota->font());
    // horizontalAdvance measures text as a single line, so each line of the note is checked
    // separately against the width inside the label.
    for (const QString& linea : nota->text().split('\n'))
        QVERIFY2(mn.horizontalAdvance(linea) <= nota->contentsRect().width(), qPrintable(linea));
    QVERIFY(nota->geometry().right() < scan->width());
    // The label also has to be high enough for two lines of its own font.
    QVERIFY(2 * mn.lineSpacing() <= nota->height());
}

QTEST_MAIN(TestBusquedaScan)
#include "tst_busquedascan.moc"
