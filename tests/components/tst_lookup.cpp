// The lookup edit on the fixture host database's agencies, with rows of its own: codes taken on
// leaving, the search window by F2 (the headless picker), Enter, a disconnected database, the
// result table, the parameters, the options, the button and auto-scan.
#include "components/TvdRxMemoryData.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/ui/headless.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The select is kept in pieces, as the lookup takes its SQL as a string list, and it has no where
// clause. That lets parametrosLleganALaConsulta append "where GRUPOEMPRESAS = :Grupo" as one more
// line without touching the rest.
const QStringList kSqlAgencias{"select CODIGO,", " NOMBRE,", " IDAGENCIASTRANSPORTE",
                               "from AGENCIASTRANSPORTE"};

// Keeps the environment variable set for as long as the object lives. The tests declare it before
// the form, so it is in place when a search could open and is cleared last. Copying is deleted
// because a copy's destructor would clear the variable while the first object still counts on it.
class Headless {
public:
    Headless() { qputenv(ui::kAnswersVariable, "respuestas.txt"); }
    ~Headless() { qunsetenv(ui::kAnswersVariable); }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
};

// A form with one row being shown, and the agency lookup bound to its code between two edits.
struct Formulario {
    QWidget window;
    // The layout gives these edits to the window, which deletes them; that is why they are plain
    // pointers with no cleanup here.
    QLineEdit* antes = nullptr;
    TvdDBEditLookup* lookup = nullptr;
    QLineEdit* despues = nullptr;
    // Must stay ahead of ds, which is built from its address and is destroyed before it.
    TvdRxMemoryData tabla;
    data::DataSource ds{&tabla};
    // Number of confirmations seen, and the agency name read during the last one.
    int eventos = 0;
    QString nombre;
    // The keys passed to OnKeyDown, in order, letters included.
    QList<int> teclas;

    // With enlazado false the lookup gets no data source or field, so it works on its own text
    // alone.
    explicit Formulario(db::Database* database, bool enlazado = true) {
        window.setObjectName("FormPrueba");
        auto* layout = new QVBoxLayout(&window);
        antes = new QLineEdit;
        lookup = new TvdDBEditLookup;
        lookup->setObjectName("vdDBEditLookupCodigoAgencia");
        despues = new QLineEdit;
        layout->addWidget(antes);
        layout->addWidget(lookup);
        layout->addWidget(despues);

        tabla.addField("CODIGOAGENCIA", data::FieldType::String, 20);
        tabla.addField("NOMBREAGENCIA", data::FieldType::String, 35);
        tabla.open();
        // One empty record is posted, so the table starts with a current row that is not being
        // edited. codigoAlSalir relies on this when it checks that typing is what starts the edit.
        tabla.append();
        tabla.post();

        lookup->setDataBase(database);
        lookup->setSQL(kSqlAgencias);
        lookup->FormatoCampos = {"CODIGO@4@Código", "NOMBRE@35@Nombre"};
        // The filter restricts the search to group 1. Without it, row 104 with code 'ab' in group
        // 2 would compete with 'AB' of row 101 whenever "ab" is typed.
        lookup->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
        lookup->ValorGrupoEmpresas = 1;
        lookup->Caption_Ventana = "Agencias";
        if (enlazado) {
            lookup->setDataSource(&ds);
            lookup->setDataField("CODIGOAGENCIA");
        }
        // The name has to be read inside the handler: once the confirmation is over the result
        // table is closed, as codigoAlSalir and confirmarAlCargar check.
        lookup->OnConfirmarCambios = [this](QWidget&) {
            ++eventos;
            nombre = lookup->DataSetResultado().fieldByName("NOMBRE").asString();
        };
        lookup->OnKeyDown = [this](QWidget&, int& key, Qt::KeyboardModifiers) { teclas << key; };

        // Keyboard focus goes only to widgets of the active window, so without these two lines the
        // focus changes the tests depend on would not take place.
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Reads the table and not the edit, so it tells whether the text really reached the record.
    QString campo() const { return tabla.fieldByName("CODIGOAGENCIA").asString(); }
};

}  // namespace

// Qt Test runs each private slot as a test and calls a slot's _data partner first to get its rows.
// The database is built once and shared by all the tests, which only query it; the message script
// is new for each run.
class TestLookup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void codigoAlSalir_data();
    void codigoAlSalir();
    void enterPasaAlSiguiente();
    void desconectado_data();
    void desconectado();
    void busquedaF2_data();
    void busquedaF2();
    void botonAbreLaBusqueda();
    void dataSetResultado();
    void primeroYUltimo();
    void confirmarAlCargar();
    void paramByName();
    void parametrosLleganALaConsulta();
    void opcionesBusqueda_data();
    void opcionesBusqueda();
    void widthButton_data();
    void widthButton();
    void autoScanCompleta();
    void etiquetasResaltadas();

private:
    std::unique_ptr<fixtures::HostDatabase> host_;
    // servicio_ is built on a reference to the object guion_ owns, so guion_ has to be created
    // first and released last.
    std::unique_ptr<ui::ScriptedMessageService> guion_;
    std::unique_ptr<ui::ScopedMessages> servicio_;
};

// Adds the codes the tests depend on: 'AB' is the start of 'ABC', 'Ab2' mixes cases, 'ab' differs
// from 'AB' only in case and sits in group 2, and 'X"Y' holds a double quote. Changing a row
// alters the results expected in several tests.
void TestLookup::initTestCase() {
    host_ = std::make_unique<fixtures::HostDatabase>();
    db::Transaction t(host_->database());
    const char* const filas[] = {
        "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, GRUPOEMPRESAS) "
        "VALUES (101, 'AB', 'Agencia AB', 1)",
        "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, GRUPOEMPRESAS) "
        "VALUES (102, 'ABC', 'Agencia ABC', 1)",
        "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, GRUPOEMPRESAS) "
        "VALUES (103, 'Ab2', 'Agencia Ab2', 1)",
        "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, GRUPOEMPRESAS) "
        "VALUES (104, 'ab', 'Agencia ab del grupo 2', 2)",
        "INSERT INTO AGENCIASTRANSPORTE (IDAGENCIASTRANSPORTE, CODIGO, NOMBRE, GRUPOEMPRESAS) "
        "VALUES (105, 'X\"Y', 'Agencia comillas', 1)",
    };
    for (const char* sql : filas) db::Statement(t, QString::fromUtf8(sql)).execute();
    // Until the commit, the rows are not visible to queries run in other transactions.
    t.commit();
}

void TestLookup::cleanupTestCase() {
    host_.reset();
}

// Runs before every data row as well as every test, so the recorded messages and used answers
// always start empty.
void TestLookup::init() {
    guion_ = std::make_unique<ui::ScriptedMessageService>();
    servicio_ = std::make_unique<ui::ScopedMessages>(*guion_);
}

// Released in the reverse order of init, so the service never refers to a deleted script.
void TestLookup::cleanup() {
    servicio_.reset();
    guion_.reset();
}

// texto is expected both in the edit and in the field after leaving. eventos is 1 only when a code
// was found, and nombre stays empty otherwise.
void TestLookup::codigoAlSalir_data() {
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("eventos");
    QTest::addColumn<QString>("nombre");
    // Case is ignored when matching, and the stored spelling replaces the typed one: "ab" becomes
    // "AB".
    QTest::newRow("the code in any case") << "ab"
                                          << "AB" << 1 << "Agencia AB";
    // 'AB', 'ABC' and 'Ab2' all begin with "a", but leaving the edit takes only a whole code, so
    // the text stays as typed.
    QTest::newRow("only the start of codes") << "a"
                                             << "a" << 0 << "";
    // The quotes must remain part of the value. If they ended the SQL literal, the condition would
    // hold for every row and some code would be taken.
    QTest::newRow("a quote typed") << "x' OR '1'='1"
                                   << "x' OR '1'='1" << 0 << "";
    // Row 105 has exactly this code, yet on leaving it counts as not found. The search window does
    // take it, as botonAbreLaBusqueda shows.
    QTest::newRow("a double quote typed") << "X\"Y"
                                          << "X\"Y" << 0 << "";
    QTest::newRow("a code in another case") << "AB2"
                                            << "Ab2" << 1 << "Agencia Ab2";
}

void TestLookup::codigoAlSalir() {
    QFETCH(QString, tecleado);
    QFETCH(QString, texto);
    QFETCH(int, eventos);
    QFETCH(QString, nombre);
    Formulario f(&host_->database());
    f.lookup->setFocus();
    QTest::keyClicks(f.lookup, tecleado);
    QVERIFY(f.tabla.editing());
    // Losing the focus is what triggers the search for the code and writes the field.
    f.despues->setFocus();

    QCOMPARE(f.lookup->text(), texto);
    // a code that is not found still goes into the field
    QCOMPARE(f.campo(), texto);
    QCOMPARE(f.eventos, eventos);
    QCOMPARE(f.nombre, nombre);
    // Both the result table and the query are closed by now, whether or not a code was found.
    QVERIFY(!f.lookup->DataSetResultado().active());
    QVERIFY(!f.lookup->QueryLookup().active());
    // A code that is not found passes without any message to the user.
    QCOMPARE(guion_->recorded(), QList<ui::Message>());
}

// Enter both confirms the code and moves the focus on, and the move makes the edit lose the focus
// too. The single event shows that the code is not confirmed a second time on the way out.
void TestLookup::enterPasaAlSiguiente() {
    Formulario f(&host_->database());
    f.lookup->setFocus();
    QTest::keyClicks(f.lookup, "ab");
    QTest::keyClick(f.lookup, Qt::Key_Return);
    // Lets any queued events run before the focus is checked.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), f.despues);
    QCOMPARE(f.campo(), QStringLiteral("AB"));
    QCOMPARE(f.eventos, 1);
    QCOMPARE(f.teclas.count(Qt::Key_Return), 1);
}

void TestLookup::desconectado_data() {
    QTest::addColumn<int>("tecla");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("F4") << int(Qt::Key_F4);
    QTest::newRow("F5") << int(Qt::Key_F5);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestLookup::desconectado() {
    QFETCH(int, tecla);
    Headless headless;
    // This answer is there to be left over: a search window would have consumed it, so an empty
    // usedAnswers proves none was opened.
    guion_->addAnswers({"Cancelar"});
    // Never connected, and declared before the form so that it outlives the lookup pointing to it.
    db::Database sinConectar;
    Formulario f(&sinConectar);
    f.lookup->setFocus();
    QTest::keyClick(f.lookup, Qt::Key(tecla));
    QCoreApplication::processEvents();
    // no search window took the answer, and the focus stayed
    QCOMPARE(guion_->usedAnswers(), QStringList());
    QCOMPARE(QApplication::focusWidget(), f.lookup);
    // The form's handler still hears of the key, exactly once, even though no search follows.
    QCOMPARE(f.teclas, QList<int>{tecla});
}

void TestLookup::busquedaF2_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("eventos");
    // The answer decides, not the text in the edit: "ab" was typed, "abc" is answered, and 'ABC'
    // is taken in its stored case.
    QTest::newRow("a code chosen") << "abc"
                                   << "ABC" << 1;
    QTest::newRow("cancelled") << "Cancelar"
                               << "ab" << 0;
}

void TestLookup::busquedaF2() {
    QFETCH(QString, respuesta);
    QFETCH(QString, texto);
    QFETCH(int, eventos);
    Headless headless;
    guion_->addAnswers({respuesta});
    Formulario f(&host_->database());
    f.lookup->setFocus();
    QTest::keyClicks(f.lookup, "ab");
    QTest::keyClick(f.lookup, Qt::Key_F2);

    QCOMPARE(guion_->recorded().size(), 1);
    // The caption joins Caption_Ventana, the title given to the CODIGO column in FormatoCampos and
    // the table named in the SQL.
    QCOMPARE(guion_->recorded().first().caption,
             QStringLiteral("Agencias Búsqueda por Código de AGENCIASTRANSPORTE"));
    QCOMPARE(f.lookup->text(), texto);
    QCOMPARE(f.eventos, eventos);
    if (eventos) {
        QCOMPARE(f.campo(), texto);
        QCOMPARE(f.nombre, QStringLiteral("Agencia ABC"));
        // the pick was confirmed: leaving does not confirm it again
        f.despues->setFocus();
        QCOMPARE(f.eventos, 1);
    }
}

// The focus starts on another edit, so the click itself has to bring it to the lookup.
// OnButtonClick is called in addition to the search, not in place of it.
void TestLookup::botonAbreLaBusqueda() {
    Headless headless;
    guion_->addAnswers({"x\"y"});
    Formulario f(&host_->database());
    int pulsado = 0;
    f.lookup->OnButtonClick = [&](QWidget&) { ++pulsado; };
    f.antes->setFocus();
    f.lookup->Boton()->click();
    QCOMPARE(QApplication::focusWidget(), f.lookup);
    QCOMPARE(f.lookup->text(), QStringLiteral("X\"Y"));
    QCOMPARE(f.eventos, 1);
    QCOMPARE(pulsado, 1);
}

void TestLookup::dataSetResultado() {
    TvdDBEditLookup lookup;
    lookup.setDataBase(&host_->database());
    lookup.setSQL({"select CODIGO,", " CAST(NOMBRE AS VARCHAR(9000)) as LARGO,",
                   " IDAGENCIASTRANSPORTE", "from AGENCIASTRANSPORTE"});
    // Loads the result without a window. As the tests use them, the three flags confirm the result
    // at once, ask for the first code and ask for the last one. With no group filter, row 104 also
    // matches "ab", but a single row is expected, 101.
    lookup.CargarDataSetResultadoSinVentana("ab", false, false, false);
    TvdRxMemoryData& r = lookup.DataSetResultado();
    QVERIFY(r.active());
    QVERIFY(lookup.DataSetCargado());
    QCOMPARE(r.recordCount(), 1);
    QCOMPARE(r.fieldNames(), (QStringList{"CODIGO", "LARGO", "IDAGENCIASTRANSPORTE"}));
    QCOMPARE(r.fieldByName("CODIGO").size(), 4);
    // The column is cast to 9000 characters, but the field of the result table is limited to 8190.
    QCOMPARE(r.fieldByName("LARGO").size(), 8190);
    QCOMPARE(r.fieldByName("IDAGENCIASTRANSPORTE").dataType(), data::FieldType::Integer);
    QCOMPARE(r.fieldByName("CODIGO").asString(), QStringLiteral("AB"));
    QCOMPARE(r.fieldByName("LARGO").asString(), QStringLiteral("Agencia AB"));
    QCOMPARE(r.fieldByName("IDAGENCIASTRANSPORTE").asInteger(), 101);
    QCOMPARE(lookup.text(), QStringLiteral("AB"));
    // the statement is the lookup's own again
    QVERIFY(!lookup.QueryLookup().selectSql().contains(QLatin1String(busqueda::kParamTexto)));
}

void TestLookup::primeroYUltimo() {
    TvdDBEditLookup lookup;
    lookup.setDataBase(&host_->database());
    lookup.setSQL(kSqlAgencias);
    lookup.setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
    lookup.ValorGrupoEmpresas = 1;
    // An empty text names no code, so the flags choose: the first code of group 1 is 'AB' and the
    // last is 'X"Y'.
    lookup.CargarDataSetResultadoSinVentana("", false, true, false);
    QCOMPARE(lookup.DataSetResultado().fieldByName("CODIGO").asString(), QStringLiteral("AB"));
    // the last code holds a double quote: taken as it is
    lookup.CargarDataSetResultadoSinVentana("", false, false, true);
    QCOMPARE(lookup.DataSetResultado().fieldByName("CODIGO").asString(), QStringLiteral("X\"Y"));
}

void TestLookup::confirmarAlCargar() {
    TvdDBEditLookup lookup;
    lookup.setDataBase(&host_->database());
    lookup.setSQL(kSqlAgencias);
    int eventos = 0;
    QString nombre;
    lookup.OnConfirmarCambios = [&](QWidget&) {
        ++eventos;
        nombre = lookup.DataSetResultado().fieldByName("NOMBRE").asString();
    };
    // "seu" is only the start of a code, yet loading accepts it, unlike leaving the edit. SEUR
    // comes from the fixture's own agencies, not from the rows added in initTestCase. As the first
    // flag confirms, the result table is closed again after the event.
    lookup.CargarDataSetResultadoSinVentana("seu", true, false, false);
    QCOMPARE(eventos, 1);
    QCOMPARE(nombre, QStringLiteral("SEUR"));
    QVERIFY(!lookup.DataSetResultado().active());
    QVERIFY(!lookup.DataSetCargado());
}

void TestLookup::paramByName() {
    TvdDBEditLookup lookup;
    // The parameters are read from the SQL text itself, with no database set. Names are kept in
    // upper case, so :Cliente is listed as CLIENTE and found under either spelling.
    lookup.setSQL(
        {"select DIRECCION,", " NOMBRE", "from DIRECCIONESENVIO", "where CLIENTE = :Cliente"});
    QCOMPARE(lookup.ParametrosSQL().names(), QStringList{"CLIENTE"});
    lookup.ParamByName("Cliente").setValue(7);
    QCOMPARE(lookup.ParametrosSQL().byName("CLIENTE").value(), QVariant(7));
    QVERIFY(guion_->recorded().isEmpty());

    // An unknown name gives a notice and a parameter that can be written to but belongs to neither
    // the lookup's list nor its query, so the value set on it goes nowhere.
    data::Param& suelto = lookup.ParamByName("Pais");
    suelto.setValue("ES");
    QCOMPARE(guion_->recorded().size(), 1);
    QCOMPARE(guion_->recorded().first(),
             (ui::Message{ui::MessageKind::Notice, "Transportes",
                          "Error en ParamByName\r\nParámetro 'Pais' no encontrado."}));
    QCOMPARE(lookup.ParametrosSQL().count(), 1);
    QVERIFY(!lookup.QueryLookup().params().contains("Pais"));
}

void TestLookup::parametrosLleganALaConsulta() {
    TvdDBEditLookup lookup;
    lookup.setDataBase(&host_->database());
    // No search option is set here, so only the parameter separates the two groups: with 2, "ab"
    // finds row 104, and with 1 it finds row 101.
    lookup.setSQL(QStringList(kSqlAgencias) << "where GRUPOEMPRESAS = :Grupo");
    lookup.ParamByName("Grupo").setValue(2);
    lookup.CargarDataSetResultadoSinVentana("ab", false, false, false);
    QCOMPARE(lookup.DataSetResultado().fieldByName("IDAGENCIASTRANSPORTE").asInteger(), 104);
    // the list given is copied with its values
    data::Params otros;
    otros.assign({"GRUPO"});
    otros.at(0).setValue(1);
    lookup.setParametrosSQL(otros);
    lookup.CargarDataSetResultadoSinVentana("ab", false, false, false);
    QCOMPARE(lookup.DataSetResultado().fieldByName("IDAGENCIASTRANSPORTE").asInteger(), 101);
}

// The two company filters exclude each other, and so do articles and clients. Giving both of a
// pair drops both, while the other options stay: articles, clients and Es_Compras leave just
// Es_Compras.
void TestLookup::opcionesBusqueda_data() {
    QTest::addColumn<int>("dadas");
    QTest::addColumn<int>("quedan");
    // The test columns are plain ints, so the options are converted here and turned back with
    // fromInt in the test.
    const auto i = [](TOpciones o) { return int(o.toInt()); };
    QTest::newRow("both company filters: neither")
        << i(TOpcion::Filtrar_por_Empresa | TOpcion::Filtrar_por_Grupo_de_Empresas) << 0;
    QTest::newRow("articles and clients: neither")
        << i(TOpcion::Es_Tabla_Articulos | TOpcion::Es_Tabla_Clientes | TOpcion::Es_Compras)
        << i(TOpcion::Es_Compras);
    QTest::newRow("one of each pair")
        << i(TOpcion::Filtrar_por_Empresa | TOpcion::Es_Tabla_Clientes |
             TOpcion::Incluir_Valores_Repetidos | TOpcion::Usar_Datos_Auxiliares)
        << i(TOpcion::Filtrar_por_Empresa | TOpcion::Es_Tabla_Clientes |
             TOpcion::Incluir_Valores_Repetidos | TOpcion::Usar_Datos_Auxiliares);
}

void TestLookup::opcionesBusqueda() {
    QFETCH(int, dadas);
    QFETCH(int, quedan);
    TvdDBEditLookup lookup;
    lookup.setOpcionesBusqueda(TOpciones::fromInt(dadas));
    QCOMPARE(int(lookup.OpcionesBusqueda().toInt()), quedan);
}

// Widths from 1 to 74 are accepted. The values just outside, 0 and 75, leave the initial 16
// unchanged.
void TestLookup::widthButton_data() {
    QTest::addColumn<int>("ancho");
    QTest::addColumn<int>("queda");
    QTest::newRow("0 ignored") << 0 << 16;
    QTest::newRow("75 ignored") << 75 << 16;
    QTest::newRow("1 taken") << 1 << 1;
    QTest::newRow("74 taken") << 74 << 74;
}

void TestLookup::widthButton() {
    QFETCH(int, ancho);
    QFETCH(int, queda);
    TvdDBEditLookup lookup;
    lookup.setWidthButton(ancho);
    QCOMPARE(lookup.WidthButton(), queda);
    QCOMPARE(lookup.Boton()->width(), queda);
    // the button stands at the right edge and the text keeps clear of it
    QCOMPARE(lookup.Boton()->geometry().right() < lookup.width(), true);
    // The margin is the button's width plus 2, so a button of 74 gives a margin of 76.
    QCOMPARE(lookup.textMargins().right(), queda + 2);
}

// Typing "a" finds 'AB' and adds its "B" as selected text, giving "aB". The next letter replaces
// the selection, so "bc" leads to "abc". Completing confirms nothing; only leaving the edit takes
// 'ABC' and raises the event.
void TestLookup::autoScanCompleta() {
    Formulario f(&host_->database());
    f.lookup->AutoScan = true;
    f.lookup->setFocus();
    QTest::keyClicks(f.lookup, "a");
    QCOMPARE(f.lookup->text(), QStringLiteral("aB"));
    QCOMPARE(f.lookup->selectedText(), QStringLiteral("B"));
    QTest::keyClicks(f.lookup, "bc");
    QCOMPARE(f.lookup->text(), QStringLiteral("abc"));
    QCOMPARE(f.eventos, 0);
    f.despues->setFocus();
    QCOMPARE(f.campo(), QStringLiteral("ABC"));
    QCOMPARE(f.eventos, 1);
}

void TestLookup::etiquetasResaltadas() {
    Formulario f(&host_->database());
    auto* etiqueta = new QLabel("Agencia", &f.window);
    // Taken before the lookup gets the focus, as it is the colour that has to come back
    // afterwards.
    const QColor antes = etiqueta->palette().color(QPalette::WindowText);
    // The highlight needs both settings: the flag that turns it on and the label it applies to.
    f.lookup->setEtiqueta(true);
    f.lookup->setEtiqueta1(etiqueta);
    f.lookup->setFocus();
    QCOMPARE(etiqueta->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(etiqueta->font().bold());
    f.despues->setFocus();
    QCOMPARE(etiqueta->palette().color(QPalette::WindowText), antes);
    QVERIFY(!etiqueta->font().bold());
}

// Supplies a main that creates the QApplication the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
