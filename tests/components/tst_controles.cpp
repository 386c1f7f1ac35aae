// The entry controls of the forms: Enter as Tab, the label highlight, the decimal comma, the
// two-digit years and the calendar, the picture menu, the framed groups and the data binding.
#include "components/controles/marco.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvddbimage.h"
#include "components/controles/tvdgroupbox.h"
#include "components/controles/tvdlistbox.h"
#include "components/controles/tvdradiogroup.h"
#include "platform/data/memorydataset.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCompleter>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// One row of the form's table and a lookup table of three codes.
struct Datos {
    data::MemoryDataSet tabla;
    data::MemoryDataSet claves;
    // Declared after the two tables, so it is destroyed before the table it points to.
    data::DataSource fuente;

    // The single record holds "dos" in NOMBRE and 2 in N. Both match the second entry of the
    // three-item lists the tests use, so a bound list starts at index 1 with a neighbour on either
    // side. IMPORTE, FECHA and FOTO start null.
    Datos() {
        tabla.addField("NOMBRE", data::FieldType::String, 20);
        tabla.addField("IMPORTE", data::FieldType::Float);
        tabla.addField("N", data::FieldType::Integer);
        tabla.addField("FECHA", data::FieldType::Date);
        tabla.addField("ACTIVO", data::FieldType::Boolean);
        tabla.addField("FOTO", data::FieldType::Blob);
        tabla.open();
        // The values go by position, in the order of the addField calls above: NOMBRE, IMPORTE, N,
        // FECHA, ACTIVO, FOTO. A new field needs a value at the same place here.
        tabla.appendRecord({"dos", QVariant(), 2, QVariant(), false, QVariant()});
        claves.addField("ID", data::FieldType::Integer);
        claves.addField("TEXTO", data::FieldType::String, 10);
        claves.open();
        claves.appendRecord({1, "uno"});
        claves.appendRecord({2, "dos"});
        claves.appendRecord({3, "tres"});
        // Bound after the record is in, so a control attached to fuente finds a current row at
        // once. The table is open and in Browse, which the auto-edit tests rely on.
        fuente.setDataSet(&tabla);
    }
    data::Field& campo(const char* name) { return tabla.fieldByName(name); }
};

// A window with an edit before the control and one after it; active, so keys typed from code
// reach it.
struct Ventana {
    // Held by value: the widgets put in its layout become its children and are deleted with it at
    // the end of the test. Tests that use both declare Datos first, so the controls go before the
    // tables they are bound to.
    QWidget window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* antes = nullptr;
    // Null until poner has run.
    QLineEdit* despues = nullptr;

    // The layout is installed on the window first, so addWidget makes antes its child at once. It
    // joins the focus chain ahead of the control, which is what makes it the target of a backward
    // move.
    Ventana() {
        layout = new QVBoxLayout(&window);
        antes = new QLineEdit;
        antes->setObjectName("antes");
        layout->addWidget(antes);
    }
    // Adds the control and then a new despues, so that a Tab from the control lands on despues.
    // Use it once per window and for the last control of the form: it replaces the despues
    // pointer, and widgets laid out earlier come between antes and this control. It returns the
    // pointer with its own type, so the call can wrap the new expression.
    template <typename T>
    T* poner(T* control) {
        layout->addWidget(control);
        despues = new QLineEdit;
        despues->setObjectName("despues");
        layout->addWidget(despues);
        window.show();
        // QApplication::focusWidget() belongs to the active window. Without this the setFocus
        // calls would not show there until the window system activated the window.
        QApplication::setActiveWindow(&window);
        return control;
    }
};

// The format is taken from the bytes themselves, so a bitmap or any other readable picture will
// do. An empty blob or one that cannot be read gives a null image.
QImage imagenDe(const QVariant& blob) {
    QImage image;
    image.loadFromData(blob.toByteArray());
    return image;
}

// The menu's item texts in order, "-" for a separator.
QStringList textosMenu(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// The first item whose text is exactly this one, or nullptr when there is none. Triggering it runs
// the same path as a choice in the open menu.
QAction* accion(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. There is no setup or cleanup slot, so a test
// builds its own tables and widgets. The clipboard is shared between tests, and those that depend
// on it set or clear it first.
class TestControles : public QObject {
    Q_OBJECT

private slots:
    void enterAsTab_data();
    void enterAsTab();
    void f3OpensTheCalendarAlways_data();
    void f3OpensTheCalendarAlways();
    void highlight_data();
    void highlight();
    void highlightNeedsEtiqueta();
    void deletedLabelsAreForgotten();
    void gridEditorSelectsItsText();
    void decimalComma_data();
    void decimalComma();
    void typedValueIsWrittenOnLeaving();
    void valueSetByCodeIsNotOverwritten();
    void readOnlyFieldRefusesTyping();
    void noAutoEditRefusesTyping();
    void readOnlyControlsRefuseChanges();
    void twoDigitYears_data();
    void twoDigitYears();
    void calendarChoiceGoesToTheField();
    void dateOnlyKeepsTheTime_data();
    void dateOnlyKeepsTheTime();
    void comboStoresTheItemValue();
    void lookupComboShowsAndStoresTheKey();
    void fixedListCombosBuildNoLineEdit_data();
    void fixedListCombosBuildNoLineEdit();
    void checkBoxAndRadioGroupWriteTheirValues();
    void frames_data();
    void frames();
    void groupBoxDefaults();
    void imageMenu();
    void insertImageStoresABitmapAndLeavesTheClipboard();
    void insertImageCancelledStoresNothing();
    void cutCopyPasteUseTheClipboard();
};

// ---------------------------------------------------------------------------------------------
// Enter as Tab

void TestControles::enterAsTab_data() {
    QTest::addColumn<QString>("clase");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("enterToTab");
    QTest::addColumn<QString>("destino");  // siguiente, anterior, control
    QTest::addColumn<int>("indice");       // the item chosen afterwards, -99: not a list

    // Not -1, which the list controls use for no choice. For the rows that carry it no index is
    // read at all, so the value is only a filler.
    const int none = -99;
    // Seven rows for each of these controls. With EnterToTab on, both Enter keys and Down go
    // forward and Up goes back; with it off, none of the keys tried moves the focus.
    for (const char* clase : {"TvdDBEdit", "TvdDBDateTimePicker", "TvdDBImage"}) {
        const QString c = clase;
        // The key goes in as int because the column was declared int, and Qt Test insists that the
        // streamed type is the declared one.
        QTest::addRow("%s enter", clase) << c << int(Qt::Key_Return) << true << "siguiente" << none;
        QTest::addRow("%s keypad enter", clase)
            << c << int(Qt::Key_Enter) << true << "siguiente" << none;
        QTest::addRow("%s down", clase) << c << int(Qt::Key_Down) << true << "siguiente" << none;
        QTest::addRow("%s up", clase) << c << int(Qt::Key_Up) << true << "anterior" << none;
        QTest::addRow("%s enter, off", clase)
            << c << int(Qt::Key_Return) << false << "control" << none;
        QTest::addRow("%s down, off", clase)
            << c << int(Qt::Key_Down) << false << "control" << none;
        QTest::addRow("%s up, off", clase) << c << int(Qt::Key_Up) << false << "control" << none;
    }
    // The combos and the list move on with Enter only; Up and Down choose items as ever.
    for (const char* clase : {"TvdDBComboBox", "TvdDBLookupCombo", "TvdListBox"}) {
        const QString c = clase;
        // The index starts at 1, so the last column shows what the key did: Enter leaves 1, Down
        // gives 2 and Up gives 0. The arrows must keep the focus even with EnterToTab on.
        QTest::addRow("%s enter", clase) << c << int(Qt::Key_Return) << true << "siguiente" << 1;
        QTest::addRow("%s down", clase) << c << int(Qt::Key_Down) << true << "control" << 2;
        QTest::addRow("%s up", clase) << c << int(Qt::Key_Up) << true << "control" << 0;
        QTest::addRow("%s enter, off", clase)
            << c << int(Qt::Key_Return) << false << "control" << 1;
    }
    // The check box posts a Tab to its parent and ignores Up; without EnterToTab the arrows
    // move as they do on any check box.
    const QString check = "TvdDBCheckBox";
    QTest::newRow("check enter") << check << int(Qt::Key_Return) << true << "siguiente" << none;
    QTest::newRow("check down") << check << int(Qt::Key_Down) << true << "siguiente" << none;
    QTest::newRow("check up") << check << int(Qt::Key_Up) << true << "control" << none;
    QTest::newRow("check enter, off") << check << int(Qt::Key_Return) << false << "control" << none;
    QTest::newRow("check down, off") << check << int(Qt::Key_Down) << false << "siguiente" << none;
    QTest::newRow("check up, off") << check << int(Qt::Key_Up) << false << "anterior" << none;
    // The radio group posts a Tab for Enter; the arrows go from button to button.
    const QString radio = "TvdDBRadioGroup";
    QTest::newRow("radio enter") << radio << int(Qt::Key_Return) << true << "siguiente" << 1;
    QTest::newRow("radio down") << radio << int(Qt::Key_Down) << true << "control" << 2;
    QTest::newRow("radio up") << radio << int(Qt::Key_Up) << true << "control" << 0;
    QTest::newRow("radio enter, off") << radio << int(Qt::Key_Return) << false << "control" << 1;
}

// Builds the control the row names, binds it where it has a data source, records its key events,
// sends one key and then checks three things: where the focus is, which item is chosen and what
// the handler saw.
void TestControles::enterAsTab() {
    QFETCH(QString, clase);
    QFETCH(int, tecla);
    QFETCH(bool, enterToTab);
    QFETCH(QString, destino);
    QFETCH(int, indice);

    Datos datos;
    Ventana v;
    QList<int> seen;
    // Copies the key code as it stands on entry. The key arrives by reference, so a handler could
    // change it; this one only watches.
    auto handler = [&](QWidget&, int& key, Qt::KeyboardModifiers) { seen << key; };
    QWidget* control = nullptr;
    // The widget that takes the focus when it is not the control itself, as with the radio group.
    QWidget* foco = nullptr;
    // Left empty for the controls without a list, and tested as a condition before each use.
    std::function<int()> elegido;
    // True for the two controls that post their Tab instead of moving the focus within the key
    // event.
    bool encolado = false;
    if (clase == "TvdDBEdit") {
        auto* c = v.poner(new TvdDBEdit);
        c->setDataSource(&datos.fuente);
        c->setDataField("NOMBRE");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
    } else if (clase == "TvdDBDateTimePicker") {
        auto* c = v.poner(new TvdDBDateTimePicker);
        c->setDataSource(&datos.fuente);
        c->setDataField("FECHA");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
    } else if (clase == "TvdDBImage") {
        auto* c = v.poner(new TvdDBImage);
        c->setDataSource(&datos.fuente);
        c->setDataField("FOTO");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
    } else if (clase == "TvdDBComboBox") {
        auto* c = v.poner(new TvdDBComboBox);
        c->setItems({"uno", "dos", "tres"});
        c->setDataSource(&datos.fuente);
        c->setDataField("NOMBRE");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
        elegido = [c] { return c->currentIndex(); };
    } else if (clase == "TvdDBLookupCombo") {
        // The field N holds 2, which is the key of "dos" in claves, so the combo starts at index 1
        // like the plain one.
        auto* c = v.poner(new TvdDBLookupCombo);
        c->setLookupTable(&datos.claves);
        c->setLookupField("ID");
        c->setLookupDisplay("TEXTO");
        c->setDataSource(&datos.fuente);
        c->setDataField("N");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
        elegido = [c] { return c->currentIndex(); };
    } else if (clase == "TvdListBox") {
        auto* c = v.poner(new TvdListBox);
        c->addItems({"uno", "dos", "tres"});
        // This list has no binding, so its starting row is set by hand to the same index 1.
        c->setCurrentRow(1);
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
        elegido = [c] { return c->currentRow(); };
    } else if (clase == "TvdDBCheckBox") {
        auto* c = v.poner(new TvdDBCheckBox("Activo"));
        c->setDataSource(&datos.fuente);
        c->setDataField("ACTIVO");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
        encolado = true;
    } else if (clase == "TvdDBRadioGroup") {
        auto* c = v.poner(new TvdDBRadioGroup("Opción"));
        c->setItems({"uno", "dos", "tres"});
        // The second value matches the 2 in N, which puts the group at index 1.
        c->setValues({"1", "2", "3"});
        c->setDataSource(&datos.fuente);
        c->setDataField("N");
        c->setEnterToTab(enterToTab);
        c->onKeyDown = handler;
        control = c;
        // Keys go to a button and not to the frame. This must come after the binding, since
        // itemIndex follows the field's value.
        foco = c->boton(c->itemIndex());
        elegido = [c] { return c->itemIndex(); };
        encolado = true;
    }
    QVERIFY(control);
    if (!foco) foco = control;
    foco->setFocus();
    // Checked before the key is sent, so that a control that could not take the focus is not
    // mistaken for one that handled the key badly.
    QCOMPARE(QApplication::focusWidget(), foco);
    if (elegido) QCOMPARE(elegido(), 1);

    // Sent to the widget that has the focus, which for the radio group is a button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla));
    // A child counts as the control, because an arrow in the radio group moves the focus to
    // another of its buttons.
    auto inControl = [&] {
        QWidget* f = QApplication::focusWidget();
        return f == control || control->isAncestorOf(f);
    };
    if (encolado && enterToTab && destino == "siguiente") {
        // Posted: the focus moves once the event loop delivers the Tab.
        QVERIFY(inControl());
    }
    // Run for all rows. The controls that moved at once are unaffected, while the check box and
    // the radio group get their posted Tab here.
    QCoreApplication::sendPostedEvents();

    if (destino == "siguiente")
        QCOMPARE(QApplication::focusWidget(), v.despues);
    else if (destino == "anterior")
        QCOMPARE(QApplication::focusWidget(), v.antes);
    else
        QVERIFY2(inControl(), qPrintable(QApplication::focusWidget()->objectName()));
    // For rows that leave the control this also shows that Enter did not change the choice on the
    // way out.
    if (elegido) QCOMPARE(elegido(), indice);
    // Exactly one call with the key that was pressed: the handler sees Return even when the
    // control turns it into a Tab, and the Tab itself does not come back to it.
    QCOMPARE(seen, QList<int>{tecla});
}

void TestControles::f3OpensTheCalendarAlways_data() {
    QTest::addColumn<bool>("enterToTab");
    QTest::newRow("with EnterToTab") << true;
    QTest::newRow("without") << false;
}

// The picker has no data source here, so the calendar works from the typed text alone, with or
// without EnterToTab.
void TestControles::f3OpensTheCalendarAlways() {
    QFETCH(bool, enterToTab);
    Ventana v;
    auto* picker = v.poner(new TvdDBDateTimePicker);
    picker->setEnterToTab(enterToTab);
    picker->setText("05/03/2024");
    picker->setFocus();
    QVERIFY(!picker->calendarioVisible());
    QTest::keyClick(picker, Qt::Key_F3);
    QVERIFY(picker->calendarioVisible());
    // Day comes first: 05/03/2024 is the 5th of March. The calendar opens on that date and not on
    // today's.
    QCOMPARE(picker->calendario()->selectedDate(), QDate(2024, 3, 5));
}

// ---------------------------------------------------------------------------------------------
// Label highlight

void TestControles::highlight_data() {
    QTest::addColumn<QString>("clase");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("etiquetasRojas");   // labels turn red while focused
    QTest::addColumn<bool>("controlAmarillo");  // the control turns pale yellow
    QTest::addColumn<bool>("controlNegrita");
    QTest::addColumn<bool>("negritaVuelve");  // a label bold before is bold again after

    // A control with Tag 9999 keeps its own background, while its labels still turn red and its
    // font still turns bold, as the next row says.
    QTest::newRow("edit") << "TvdDBEdit" << 0 << true << true << true << true;
    QTest::newRow("edit, Tag 9999") << "TvdDBEdit" << 9999 << true << false << true << true;
    QTest::newRow("combo") << "TvdDBComboBox" << 0 << true << false << false << true;
    QTest::newRow("lookup combo") << "TvdDBLookupCombo" << 0 << true << false << false << true;
    QTest::newRow("list") << "TvdListBox" << 0 << true << false << false << true;
    // The date picker takes bold off its labels instead of restoring it, and has no Tag rule.
    QTest::newRow("date picker") << "TvdDBDateTimePicker" << 0 << true << true << true << false;
    QTest::newRow("date picker, Tag 9999")
        << "TvdDBDateTimePicker" << 9999 << true << true << true << false;
    // The image only makes its labels bold, and takes it off.
    QTest::newRow("image") << "TvdDBImage" << 0 << false << false << false << false;
}

// Gives one control two labels that differ in colour and weight, then moves the focus in and out.
// With two different starting states, a control that restored a fixed colour, or one label's look
// on both, would fail.
void TestControles::highlight() {
    QFETCH(QString, clase);
    QFETCH(int, tag);
    QFETCH(bool, etiquetasRojas);
    QFETCH(bool, controlAmarillo);
    QFETCH(bool, controlNegrita);
    QFETCH(bool, negritaVuelve);

    Ventana v;
    auto* plain = new QLabel("Nombre");
    auto* bold = new QLabel("Código");
    const QColor blue(0, 0, 200), green(0, 120, 0);
    controles::ponerColor(*plain, QPalette::WindowText, blue);
    controles::ponerColor(*bold, QPalette::WindowText, green);
    // This label is bold before any focus, so leaving the control shows whether bold is restored
    // or simply taken off.
    controles::ponerNegrita(*bold, true);
    v.layout->addWidget(plain);
    v.layout->addWidget(bold);

    QWidget* control = nullptr;
    // Generic, because it is called with pointers to different control classes. It also keeps the
    // pointer as a plain QWidget for the checks that follow.
    auto configure = [&](auto* c) {
        c->setEtiqueta1(plain);
        c->setEtiqueta2(bold);
        c->setEtiqueta(true);
        c->setTag(tag);
        control = c;
    };
    if (clase == "TvdDBEdit") configure(v.poner(new TvdDBEdit));
    if (clase == "TvdDBComboBox") configure(v.poner(new TvdDBComboBox));
    if (clase == "TvdDBLookupCombo") configure(v.poner(new TvdDBLookupCombo));
    if (clase == "TvdListBox") configure(v.poner(new TvdListBox));
    if (clase == "TvdDBDateTimePicker") configure(v.poner(new TvdDBDateTimePicker));
    if (clase == "TvdDBImage") configure(v.poner(new TvdDBImage));
    QVERIFY(control);
    // Read before the focus arrives, as the values the control has to return to.
    const QColor base = control->palette().color(QPalette::Base);
    const QColor window = control->palette().color(QPalette::Window);
    // Were the normal background already the focus colour, the rows that expect no yellow could
    // not tell the two apart.
    QVERIFY(base != controles::colorFoco());

    control->setFocus();
    QCOMPARE(plain->palette().color(QPalette::WindowText), etiquetasRojas ? QColor(Qt::red) : blue);
    QCOMPARE(bold->palette().color(QPalette::WindowText), etiquetasRojas ? QColor(Qt::red) : green);
    // Both labels are bold while focused in all rows, the image included.
    QVERIFY(plain->font().bold());
    QVERIFY(bold->font().bold());
    // The colour is written out instead of calling colorFoco(), so a change to that function shows
    // up as a failure. Rows without yellow compare with the colour read earlier.
    QCOMPARE(control->palette().color(QPalette::Base),
             controlAmarillo ? QColor(255, 251, 210) : base);
    // The highlight may touch the Base role but has to leave Window alone.
    QCOMPARE(control->palette().color(QPalette::Window), window);
    QCOMPARE(control->font().bold(), controlNegrita);

    v.despues->setFocus();
    QCOMPARE(plain->palette().color(QPalette::WindowText), blue);
    QCOMPARE(bold->palette().color(QPalette::WindowText), green);
    QVERIFY(!plain->font().bold());
    // The label that was bold from the start comes back bold, except with the date picker and the
    // image, which leave it plain.
    QCOMPARE(bold->font().bold(), negritaVuelve);
    QCOMPARE(control->palette().color(QPalette::Base), base);
    QVERIFY(!control->font().bold());
}

// Naming a label is not enough to switch the highlight on: until setEtiqueta(true) is called, the
// focus changes neither the label nor the edit itself.
void TestControles::highlightNeedsEtiqueta() {
    Ventana v;
    auto* label = new QLabel("Nombre");
    v.layout->addWidget(label);
    auto* edit = v.poner(new TvdDBEdit);
    edit->setEtiqueta1(label);
    QVERIFY(!edit->etiqueta());  // off at creation
    const QColor text = label->palette().color(QPalette::WindowText);
    const QColor base = edit->palette().color(QPalette::Base);
    edit->setFocus();
    QCOMPARE(label->palette().color(QPalette::WindowText), text);
    QVERIFY(!label->font().bold());
    QCOMPARE(edit->palette().color(QPalette::Base), base);
    QVERIFY(!edit->font().bold());
}

// The control points to labels it does not own, and a form may delete them first. A deleted label
// has to drop out of the control, and the highlight switches itself off once the last one is gone.
void TestControles::deletedLabelsAreForgotten() {
    Ventana v;
    auto* one = new QLabel("Uno");
    auto* two = new QLabel("Dos");
    v.layout->addWidget(one);
    v.layout->addWidget(two);
    auto* edit = v.poner(new TvdDBEdit);
    edit->setEtiqueta1(one);
    edit->setEtiqueta2(two);
    edit->setEtiqueta(true);
    edit->setFocus();
    // Deleted while the edit is focused and the label highlighted, the hardest moment: the colours
    // saved for it will have nothing to go back to.
    delete one;
    QCOMPARE(edit->etiqueta1(), nullptr);
    QVERIFY(edit->etiqueta());  // one label is left
    // Leaving has to restore the surviving label without reaching for the deleted one.
    v.despues->setFocus();
    QVERIFY(!two->font().bold());
    delete two;
    QCOMPARE(edit->etiqueta2(), nullptr);
    QVERIFY(!edit->etiqueta());
    // One more pass in and out with both labels gone. There is nothing left to compare; the test
    // only asks that the edit comes through it.
    edit->setFocus();
    v.despues->setFocus();
}

// An edit created inside a table view's viewport knows that it is a grid editor and selects its
// text on any focus. Elsewhere the flag starts off and can be set by code, as decimalComma does.
void TestControles::gridEditorSelectsItsText() {
    Ventana v;
    auto* view = v.poner(new QTableView);
    auto* editor = new TvdDBEdit(view->viewport());
    editor->setText("abc");
    editor->show();
    QVERIFY(editor->enRejilla());
    // Puts the caret inside the text with nothing selected, so the selection found below can only
    // come from the focus change.
    editor->setCursorPosition(1);
    editor->setFocus(Qt::OtherFocusReason);  // not a Tab, which selects in any edit
    QCOMPARE(editor->selectedText(), QString("abc"));

    auto* plain = new TvdDBEdit;
    v.layout->addWidget(plain);
    QVERIFY(!plain->enRejilla());
    plain->setEnRejilla(true);
    QVERIFY(plain->enRejilla());
}

// ---------------------------------------------------------------------------------------------
// Decimal comma

void TestControles::decimalComma_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("enRejilla");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("texto");

    // The first key that would be a decimal mark is shown as a comma, whatever was typed.
    QTest::newRow("point gives comma") << "IMPORTE" << false << "12.5"
                                       << "12,5";
    // Typed 1 , 2 , 3: the second comma is dropped and the digits around it stay, which leaves
    // 1,23.
    QTest::newRow("second comma ignored") << "IMPORTE" << false << "1,2,3"
                                          << "1,23";
    QTest::newRow("second point ignored") << "IMPORTE" << false << "1.2.3"
                                          << "1,23";
    QTest::newRow("rejected letter becomes the comma") << "IMPORTE" << false << "12a"
                                                       << "12,";
    // The e is not taken as an exponent, though a float could be written with one. It is handled
    // like any other letter and becomes the comma.
    QTest::newRow("exponent letter too") << "IMPORTE" << false << "-3e2"
                                         << "-3,2";
    QTest::newRow("signs pass") << "IMPORTE" << false << "+1-"
                                << "+1-";
    QTest::newRow("in a grid the letter is refused") << "IMPORTE" << true << "12a"
                                                     << "12";
    // With the point dropped, the digits close up and 12.5 reads 125.
    QTest::newRow("in a grid the point is refused") << "IMPORTE" << true << "12.5"
                                                    << "125";
    QTest::newRow("text field unchanged") << "NOMBRE" << false << "12.a,"
                                          << "12.a,";
    // A whole-number field drops the point and the letter, so -12.5a leaves -125.
    QTest::newRow("integer field takes digits and signs") << "N" << false << "-12.5a"
                                                          << "-125";
}

// Types a string key by key into an empty edit and compares only the text shown. Some results,
// such as +1-, are not numbers; the test is about which keys are let through and not about the
// value stored.
void TestControles::decimalComma() {
    QFETCH(QString, campo);
    QFETCH(bool, enRejilla);
    QFETCH(QString, tecleado);
    QFETCH(QString, texto);
    Datos datos;
    // The table must be in edit before a field can be cleared. Clearing matters for N and NOMBRE,
    // whose row values 2 and "dos" would otherwise stand in front of the typed text.
    datos.tabla.edit();
    datos.tabla.fieldByName(campo).clear();
    Ventana v;
    auto* edit = v.poner(new TvdDBEdit);
    edit->setDataSource(&datos.fuente);
    edit->setDataField(campo);
    edit->setEnRejilla(enRejilla);
    edit->setFocus();
    QCOMPARE(edit->text(), QString());
    QTest::keyClicks(edit, tecleado);
    QCOMPARE(edit->text(), texto);
}

// ---------------------------------------------------------------------------------------------
// Binding

void TestControles::typedValueIsWrittenOnLeaving() {
    Datos datos;
    Ventana v;
    auto* edit = v.poner(new TvdDBEdit);
    edit->setDataSource(&datos.fuente);
    edit->setDataField("IMPORTE");
    edit->setFocus();
    QCOMPARE(datos.tabla.state(), data::State::Browse);
    QTest::keyClicks(edit, "1234.5");
    QCOMPARE(datos.tabla.state(), data::State::Edit);  // auto-edit on typing
    QVERIFY(datos.campo("IMPORTE").isNull());          // not before leaving
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), v.despues);
    // The point was shown as a comma, so the text reads 1234,5; it is read back with that comma
    // into the number 1234.5.
    QCOMPARE(datos.campo("IMPORTE").asFloat(), 1234.5);
    datos.tabla.post();
    QCOMPARE(datos.campo("IMPORTE").asFloat(), 1234.5);
}

// The edit has the focus but the user has typed nothing, so a value put in the field by code must
// show at once, and leaving the edit must not write the old "dos" back over it.
void TestControles::valueSetByCodeIsNotOverwritten() {
    Datos datos;
    Ventana v;
    auto* edit = v.poner(new TvdDBEdit);
    edit->setDataSource(&datos.fuente);
    edit->setDataField("NOMBRE");
    edit->setFocus();
    QCOMPARE(edit->text(), QString("dos"));
    datos.tabla.edit();
    datos.campo("NOMBRE").setAsString("puesto en código");
    QCOMPARE(edit->text(), QString("puesto en código"));
    v.despues->setFocus();
    datos.tabla.post();
    QCOMPARE(datos.campo("NOMBRE").asString(), QString("puesto en código"));

    // A user edit on top of it is written by the post, focused or not.
    edit->setFocus();
    // Moves the caret to the end and drops any selection, so that the ! is added to the text
    // instead of replacing it.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "!");
    // The edit still has the focus here, so post itself has to fetch the typed text before it
    // stores the record.
    datos.tabla.post();
    QCOMPARE(datos.campo("NOMBRE").asString(), QString("puesto en código!"));
}

// A read-only field stops the typing before auto-edit acts: the text stays and the table is still
// in Browse afterwards.
void TestControles::readOnlyFieldRefusesTyping() {
    Datos datos;
    datos.campo("NOMBRE").setReadOnly(true);
    Ventana v;
    auto* edit = v.poner(new TvdDBEdit);
    edit->setDataSource(&datos.fuente);
    edit->setDataField("NOMBRE");
    edit->setFocus();
    QTest::keyClicks(edit, "xyz");
    QCOMPARE(edit->text(), QString("dos"));
    QCOMPARE(datos.tabla.state(), data::State::Browse);
}

void TestControles::noAutoEditRefusesTyping() {
    Datos datos;
    // With auto-edit off, a key cannot move the table from Browse to Edit, so it is refused
    // although neither the field nor the control is read-only.
    datos.fuente.setAutoEdit(false);
    Ventana v;
    auto* edit = v.poner(new TvdDBEdit);
    edit->setDataSource(&datos.fuente);
    edit->setDataField("NOMBRE");
    edit->setFocus();
    QTest::keyClicks(edit, "xyz");
    QCOMPARE(edit->text(), QString("dos"));
    datos.tabla.edit();  // once the form edits, typing is taken
    QTest::keyClicks(edit, "!");
    QCOMPARE(edit->text(), QString("dos!"));
}

void TestControles::readOnlyControlsRefuseChanges() {
    Datos datos;
    Ventana v;
    // Added through the layout and not with poner, which is kept for the last control of the form.
    auto* combo = new TvdDBComboBox;
    v.layout->addWidget(combo);
    combo->setItems({"uno", "dos", "tres"});
    combo->setDataSource(&datos.fuente);
    combo->setDataField("NOMBRE");
    combo->setReadOnly(true);
    auto* check = v.poner(new TvdDBCheckBox("Activo"));
    check->setDataSource(&datos.fuente);
    check->setDataField("ACTIVO");
    check->setReadOnly(true);

    combo->setFocus();
    // Down would otherwise move from "dos" to "tres".
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QString("dos"));
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    QVERIFY(!check->isChecked());
    QCOMPARE(datos.tabla.state(), data::State::Browse);

    // Stands alone with no window, as the test calls its method directly and needs no focus.
    TvdDBImage image;
    image.setDataSource(&datos.fuente);
    image.setDataField("FOTO");
    image.setReadOnly(true);
    // No answers are prepared. The read-only image has to return before it asks for a file, and
    // the empty record below proves that it did.
    ui::ScriptedMessageService script;
    ui::ScopedMessages scoped(script);
    image.insertarImagen();
    QVERIFY(script.recorded().isEmpty());
    QCOMPARE(datos.tabla.state(), data::State::Browse);
}

// The epoch is the first year of the hundred that two digits can mean. With 2000 they run from
// 2000 to 2099, so 99 gives 2099. With 1950 they run from 1950 to 2049, so 50 gives 1950 and 49
// gives 2049. Four digits are taken as typed.
void TestControles::twoDigitYears_data() {
    QTest::addColumn<int>("epoch");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QDate>("fecha");
    QTest::newRow("24") << 2000 << "1/2/24" << QDate(2024, 2, 1);
    QTest::newRow("00") << 2000 << "01/01/00" << QDate(2000, 1, 1);
    QTest::newRow("99 is 2099, not 1999") << 2000 << "31/12/99" << QDate(2099, 12, 31);
    // Points separate the parts as well as slashes do, and the day and month may have one digit.
    QTest::newRow("50 is 2050") << 2000 << "15.6.50" << QDate(2050, 6, 15);
    QTest::newRow("four digits as typed") << 2000 << "15/06/1985" << QDate(1985, 6, 15);
    QTest::newRow("epoch 1950, 49") << 1950 << "1/1/49" << QDate(2049, 1, 1);
    QTest::newRow("epoch 1950, 50") << 1950 << "1/1/50" << QDate(1950, 1, 1);
}

void TestControles::twoDigitYears() {
    QFETCH(int, epoch);
    QFETCH(QString, tecleado);
    QFETCH(QDate, fecha);
    Datos datos;
    Ventana v;
    auto* picker = v.poner(new TvdDBDateTimePicker);
    QCOMPARE(picker->epoch(), 2000);
    picker->setEpoch(epoch);
    picker->setDataSource(&datos.fuente);
    picker->setDataField("FECHA");
    picker->setFocus();
    QTest::keyClicks(picker, tecleado);
    // The date is already known from the typed text, before the picker is left and before the
    // field is written.
    QCOMPARE(picker->date(), fecha);
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), v.despues);
    QCOMPARE(datos.campo("FECHA").value().toDate(), fecha);
    // Leaving also rewrites the text in full: 1/2/24 becomes 01/02/2024.
    QCOMPARE(picker->text(), fecha.toString("dd/MM/yyyy"));
}

// A date accepted in the calendar with Return closes it, fills in the text and puts the table in
// edit. Storing the record is still left to post.
void TestControles::calendarChoiceGoesToTheField() {
    Datos datos;
    Ventana v;
    auto* picker = v.poner(new TvdDBDateTimePicker);
    picker->setDataSource(&datos.fuente);
    picker->setDataField("FECHA");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_F3);
    QVERIFY(picker->calendarioVisible());
    picker->calendario()->setSelectedDate(QDate(2024, 7, 9));
    // Goes to whatever has the focus, which moved into the calendar when it opened.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!picker->calendarioVisible());
    QCOMPARE(picker->text(), QString("09/07/2024"));
    QCOMPARE(datos.tabla.state(), data::State::Edit);
    datos.tabla.post();
    QCOMPARE(datos.campo("FECHA").value().toDate(), QDate(2024, 7, 9));
}

void TestControles::dateOnlyKeepsTheTime_data() {
    QTest::addColumn<QVariant>("guardado");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QVariant>("escrito");
    // Hour, minute and second are all different from zero, so the loss of any of them shows in the
    // comparison.
    const QDateTime momento(QDate(2024, 3, 15), QTime(17, 42, 9), Qt::UTC);
    QTest::newRow("another date keeps the time")
        << QVariant(momento) << "15/03/2024" << "02/04/2025"
        << QVariant(QDateTime(QDate(2025, 4, 2), QTime(17, 42, 9), Qt::UTC));
    QTest::newRow("two-digit year") << QVariant(momento) << "15/03/2024" << "1/2/24"
                                    << QVariant(QDateTime(QDate(2024, 2, 1), QTime(17, 42, 9),
                                                          Qt::UTC));
    // There is no stored time to keep, so the new value starts at 0:00 of the typed day.
    QTest::newRow("no value yet: midnight")
        << QVariant() << "" << "02/04/2025"
        << QVariant(QDateTime(QDate(2025, 4, 2), QTime(0, 0), Qt::UTC));
    // Emptying the text makes the field null; the old time is not kept on its own.
    QTest::newRow("emptied") << QVariant(momento) << "15/03/2024" << "" << QVariant();
}

// With soloFecha the picker shows and takes only the date of a date-and-time field, and the stored
// time has to survive the edit. The test has its own one-field table because FECHA in Datos is a
// plain date.
void TestControles::dateOnlyKeepsTheTime() {
    QFETCH(QVariant, guardado);
    QFETCH(QString, mostrado);
    QFETCH(QString, tecleado);
    QFETCH(QVariant, escrito);
    data::MemoryDataSet tabla;
    tabla.addField("MOMENTO", data::FieldType::DateTime);
    tabla.open();
    tabla.appendRecord({guardado});
    data::DataSource fuente;
    fuente.setDataSet(&tabla);
    Ventana v;
    auto* picker = v.poner(new TvdDBDateTimePicker);
    QVERIFY(!picker->soloFecha());
    picker->setSoloFecha(true);
    picker->setDataSource(&fuente);
    picker->setDataField("MOMENTO");
    QCOMPARE(picker->text(), mostrado);
    picker->setFocus();
    // Taking the focus must not bring the time into the text.
    QCOMPARE(picker->text(), mostrado);
    // The old text goes first, so the typed date replaces it. In the row that types nothing, this
    // deletion is the whole edit.
    picker->selectAll();
    QTest::keyClick(picker, Qt::Key_Delete);
    QTest::keyClicks(picker, tecleado);
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), v.despues);
    tabla.post();
    QCOMPARE(tabla.fieldByName("MOMENTO").value(), escrito);
    // An invalid variant means the field ended null, and the picker must then be empty.
    QCOMPARE(picker->text(), escrito.isValid() ? escrito.toDate().toString("dd/MM/yyyy") : "");
}

// An item may carry its stored value after a tab: the part before it is shown, the part after it
// goes to the field. With N at 2 the combo shows the third item; Up and Return then store 1.
void TestControles::comboStoresTheItemValue() {
    Datos datos;
    Ventana v;
    auto* combo = v.poner(new TvdDBComboBox);
    combo->setItems({"Ninguna\t0", "Serie/Nº Albarán\t1", "Nº Albarán\t2"});
    combo->setDataSource(&datos.fuente);
    combo->setDataField("N");
    QCOMPARE(combo->currentText(), QString("Nº Albarán"));  // N is 2
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentText(), QString("Serie/Nº Albarán"));
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(datos.campo("N").asInteger(), 1);
    // items() gives the entries back whole, with the tab and the value.
    QCOMPARE(combo->items().at(1), QString("Serie/Nº Albarán\t1"));
}

// Keys come from ID and texts from TEXTO. The combo holds its own copy of the rows, so one added
// later appears only after the list is opened.
void TestControles::lookupComboShowsAndStoresTheKey() {
    Datos datos;
    Ventana v;
    auto* combo = v.poner(new TvdDBLookupCombo);
    combo->setLookupTable(&datos.claves);
    combo->setLookupField("ID");
    combo->setLookupDisplay("TEXTO");
    combo->setDataSource(&datos.fuente);
    combo->setDataField("N");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QString("dos"));
    datos.claves.appendRecord({4, "cuatro"});
    combo->setFocus();
    // End reaches "tres" and not "cuatro", since the copy still has three rows.
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(combo->currentText(), QString("tres"));  // the list is read again on drop-down
    combo->showPopup();
    combo->hidePopup();
    QCOMPARE(combo->count(), 4);
    // Index 3 is the new row. Up and Down then leave it and return to it by keyboard, so the
    // choice that gets written is one made with keys.
    combo->setCurrentIndex(3);
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(datos.campo("N").asInteger(), 4);
}

void TestControles::fixedListCombosBuildNoLineEdit_data() {
    QTest::addColumn<QString>("clase");
    QTest::addColumn<bool>("editable");
    QTest::newRow("combo") << "TvdDBComboBox" << true;
    QTest::newRow("fixed list combo") << "SoloLista" << false;
    QTest::newRow("lookup combo") << "TvdDBLookupCombo" << false;
}

// Checks the combo first as its constructor left it and then in use. All three kinds must show
// "dos" for 2, store 3 after Down and open a list of three rows.
void TestControles::fixedListCombosBuildNoLineEdit() {
    QFETCH(QString, clase);
    QFETCH(bool, editable);
    Datos datos;
    Ventana v;
    TvdDBComboBox* combo = nullptr;
    if (clase == "TvdDBComboBox") combo = new TvdDBComboBox;
    if (clase == "SoloLista") combo = new TvdDBComboBox(TvdDBComboBox::Edicion::SoloLista);
    if (clase == "TvdDBLookupCombo") combo = new TvdDBLookupCombo;
    QVERIFY(combo);
    // a fixed list never had a line edit or its completer, not even one waiting to be deleted
    QCOMPARE(combo->isEditable(), editable);
    // findChildren also returns an object already marked for later deletion, so a line edit that
    // was built and then discarded would be counted.
    QCOMPARE(combo->findChildren<QLineEdit*>().size(), editable ? 1 : 0);
    QCOMPARE(combo->findChildren<QCompleter*>().isEmpty(), !editable);
    v.poner(combo);
    // The lookup combo is a kind of TvdDBComboBox but takes its rows from a table, so it is filled
    // through its own setters; the others get the same texts and values as items.
    if (auto* lookup = qobject_cast<TvdDBLookupCombo*>(combo)) {
        lookup->setLookupTable(&datos.claves);
        lookup->setLookupField("ID");
        lookup->setLookupDisplay("TEXTO");
    } else {
        combo->setItems({"uno\t1", "dos\t2", "tres\t3"});
    }
    combo->setDataSource(&datos.fuente);
    combo->setDataField("N");
    QCOMPARE(combo->currentText(), QString("dos"));  // N is 2
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(datos.campo("N").asInteger(), 3);
    combo->showPopup();
    // Waits for the list, as the popup need not be visible as soon as showPopup returns.
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(combo->view()->model()->rowCount(), 3);
    combo->hidePopup();
}

void TestControles::checkBoxAndRadioGroupWriteTheirValues() {
    Datos datos;
    Ventana v;
    auto* group = new TvdDBRadioGroup("Opción");
    v.layout->addWidget(group);
    group->setItems({"uno", "dos", "tres"});
    group->setValues({"1", "2"});  // "tres" stands for itself
    group->setDataSource(&datos.fuente);
    group->setDataField("NOMBRE");
    // The values in force are "1", "2" and "tres". The field's "dos" equals an item's text, but
    // that item stands for "2", so nothing is chosen.
    QCOMPARE(group->itemIndex(), -1);  // "dos" is no value of its
    auto* check = v.poner(new TvdDBCheckBox("Activo"));
    check->setDataSource(&datos.fuente);
    check->setDataField("ACTIVO");
    QVERIFY(!check->isChecked());

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    QVERIFY(check->isChecked());
    // The toggle puts the table in edit at once, though ACTIVO is not written until the focus
    // leaves the check box.
    QCOMPARE(datos.tabla.state(), data::State::Edit);
    // On the button's indicator: a radio button takes clicks on its indicator and text only.
    QTest::mouseClick(group->boton(2), Qt::LeftButton, {},
                      QPoint(6, group->boton(2)->height() / 2));
    // The click also takes the focus from the check box, which is what makes it write its value.
    QCOMPARE(group->itemIndex(), 2);
    QVERIFY(datos.campo("ACTIVO").asBoolean());  // written when the check box was left
    v.despues->setFocus();
    datos.tabla.post();
    QCOMPARE(datos.campo("NOMBRE").asString(), QString("tres"));

    // A text field holds ValueChecked's first text.
    auto* text = new TvdDBCheckBox("Texto");
    v.layout->addWidget(text);
    // The window is already visible, and a widget added to its layout now is not shown straight
    // away. Without this it could not take the focus below.
    text->show();
    // Several texts separated by semicolons can mean checked. The lower-case "si" set further on
    // matches "Si", so case does not count.
    text->setValueChecked("S;Si");
    text->setValueUnchecked("N");
    text->setDataSource(&datos.fuente);
    text->setDataField("NOMBRE");
    QVERIFY(!text->isChecked());
    datos.tabla.edit();
    datos.campo("NOMBRE").setAsString("si");
    QVERIFY(text->isChecked());
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Space);
    QVERIFY(!text->isChecked());
    v.despues->setFocus();
    QCOMPARE(datos.campo("NOMBRE").asString(), QString("N"));
}

// ---------------------------------------------------------------------------------------------
// Frames

void TestControles::frames_data() {
    QTest::addColumn<QString>("clase");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("borra");  // the corner above the frame line shows the control colour

    QTest::newRow("group box, no caption") << "TvdGroupBox"
                                           << "" << true;
    QTest::newRow("group box, caption") << "TvdGroupBox"
                                        << "Datos" << true;
    QTest::newRow("data radio group, no caption") << "TvdDBRadioGroup"
                                                  << "" << true;
    QTest::newRow("radio group, no caption") << "TvdRadioGroup"
                                             << "" << false;
    QTest::newRow("radio group, caption") << "TvdRadioGroup"
                                          << "Datos" << false;
}

// Paints the frame into a transparent image and reads single pixels. The border, the fill and the
// untouched background have different colours, so each pixel tells which of them was painted
// there.
void TestControles::frames() {
    QFETCH(QString, clase);
    QFETCH(QString, caption);
    QFETCH(bool, borra);
    QWidget parent;
    QGroupBox* frame = nullptr;
    const QColor border(0, 0, 255);
    if (clase == "TvdGroupBox") {
        auto* f = new TvdGroupBox(caption, &parent);
        f->setBorderColor(border);
        frame = f;
    } else if (clase == "TvdRadioGroup") {
        auto* f = new TvdRadioGroup(caption, &parent);
        f->setBorderColor(border);
        frame = f;
    } else {
        auto* f = new TvdDBRadioGroup(caption, &parent);
        f->setBorderColor(border);
        frame = f;
    }
    const QColor fill(250, 240, 200);
    controles::ponerColor(*frame, QPalette::Window, fill);
    // At 120 by 60 the right edge is column 119 and the bottom edge is row 59, the coordinates
    // read below.
    frame->resize(120, 60);
    QImage image(frame->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The flags leave out the window background, so Qt does not fill it and what appears is what
    // the frame paints itself. A spot it leaves alone stays transparent.
    frame->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // The row of the top border. It must be below row 0, or the corner pixel would lie on the line
    // and not above it.
    const int line = controles::lineaMarco(*frame);
    QVERIFY(line > 0);
    const int textWidth = QFontMetrics(frame->font()).horizontalAdvance(caption);
    // The frame line left of the caption, and beyond it.
    QCOMPARE(image.pixelColor(5, line), border);
    // The caption starts near column 8, so this point lies a little past its end; with no caption
    // it is column 14.
    QCOMPARE(image.pixelColor(8 + textWidth + 6, line), border);
    // The sides and the bottom, and the fill inside.
    QCOMPARE(image.pixelColor(0, 30), border);
    QCOMPARE(image.pixelColor(119, 30), border);
    QCOMPARE(image.pixelColor(60, 59), border);
    QCOMPARE(image.pixelColor(60, 40), fill);
    // Above the line: erased to the control's colour, or the parent showing through.
    QCOMPARE(image.pixelColor(0, 0), borra ? fill : QColor(Qt::transparent));
    // Under the caption the line is hidden; with no caption it runs on.
    for (int x = 10; x < 8 + textWidth; ++x) QVERIFY(image.pixelColor(x, line) != border);
    // An unbroken line is expected from column 4 to 115, which keeps clear of the corners. The
    // loop above does nothing in this case, as its end is 8 and it starts at 10.
    if (caption.isEmpty())
        for (int x = 4; x < 116; ++x) QCOMPARE(image.pixelColor(x, line), border);
}

// Fixes the values that forms rely on when they set nothing: the tags, a border in the palette's
// Dark colour, and EnterToTab already on for the data radio group.
void TestControles::groupBoxDefaults() {
    TvdGroupBox box;
    QCOMPARE(box.tag(), 99);
    QCOMPARE(box.borderColor(), box.palette().color(QPalette::Dark));
    TvdRadioGroup radio;
    QCOMPARE(radio.tag(), 0);
    QCOMPARE(radio.borderColor(), radio.palette().color(QPalette::Dark));
    TvdDBRadioGroup dbRadio;
    QVERIFY(dbRadio.enterToTab());
    radio.setItems({"a", "b", "c"});
    QCOMPARE(radio.itemIndex(), -1);
    radio.setItemIndex(1);
    QVERIFY(radio.boton(1)->isChecked());
    // A Qt exclusive group does not let its checked button be unchecked directly, so going back to
    // no choice is worth checking by itself.
    radio.setItemIndex(-1);
    QCOMPARE(radio.itemIndex(), -1);
}

// ---------------------------------------------------------------------------------------------
// Picture

void TestControles::imageMenu() {
    TvdDBImage image;
    QCOMPARE(textosMenu(*image.menu()),
             QStringList({"Insertar Imagen", "Borrar Imagen", "-", "Cortar Imagen", "Copiar Imagen",
                          "Pegar Imagen"}));
    QList<QIcon> icons;
    // Five icons for five items: the separator takes none. Magenta, the last, must therefore land
    // on "Pegar Imagen" although that is the sixth entry of the menu.
    for (const QColor c : {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta}) {
        QPixmap pixmap(8, 8);
        pixmap.fill(c);
        icons << QIcon(pixmap);
    }
    image.setDibujosMenu(icons);
    QCOMPARE(
        accion(*image.menu(), "Insertar Imagen")->icon().pixmap(8, 8).toImage().pixelColor(1, 1),
        QColor(Qt::red));
    QCOMPARE(accion(*image.menu(), "Pegar Imagen")->icon().pixmap(8, 8).toImage().pixelColor(1, 1),
             QColor(Qt::magenta));
    // As a child of the control the menu is deleted along with it.
    QVERIFY(image.menu()->parent() == &image);
}

// The picture starts as a PNG file and must reach the field as a bitmap. The text put on the
// clipboard beforehand would be lost if the insertion went by copy and paste.
void TestControles::insertImageStoresABitmapAndLeavesTheClipboard() {
    QTemporaryDir dir;
    const QString file = dir.filePath("foto.png");
    // Width and height differ, so swapped sides would show in the size check.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 20));
    QVERIFY(picture.save(file));
    QGuiApplication::clipboard()->setText("lo que el usuario copió");

    Datos datos;
    TvdDBImage image;
    image.setDataSource(&datos.fuente);
    image.setDataField("FOTO");
    // The script answers the file dialog with this path, so no window opens and the test can read
    // afterwards what was asked.
    ui::ScriptedMessageService script({file});
    ui::ScopedMessages scoped(script);
    accion(*image.menu(), "Insertar Imagen")->trigger();

    QCOMPARE(script.recorded().size(), 1);
    QCOMPARE(script.recorded()[0].kind, ui::MessageKind::OpenFile);
    QCOMPARE(script.recorded()[0].caption, QString("Seleccione una Imagen"));
    QCOMPARE(datos.tabla.state(), data::State::Edit);
    const QByteArray blob = datos.campo("FOTO").value().toByteArray();
    // BM are the first two bytes of a bitmap file, so the picture was converted and not stored as
    // the PNG it came from.
    QVERIFY(blob.startsWith("BM"));
    const QImage stored = imagenDe(blob);
    QCOMPARE(stored.size(), QSize(4, 3));
    QCOMPARE(stored.pixelColor(2, 1), QColor(200, 10, 20));
    QCOMPARE(image.imagen().size(), QSize(4, 3));  // shown
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("lo que el usuario copió"));
}

void TestControles::insertImageCancelledStoresNothing() {
    Datos datos;
    TvdDBImage image;
    image.setDataSource(&datos.fuente);
    image.setDataField("FOTO");
    // This answer stands for the user closing the dialog without a file. The dialog was asked for
    // once, and FOTO stays null.
    ui::ScriptedMessageService script({"Cancelar"});
    ui::ScopedMessages scoped(script);
    image.insertarImagen();
    QCOMPARE(script.recorded().size(), 1);
    QVERIFY(datos.campo("FOTO").isNull());
    QCOMPARE(datos.tabla.state(), data::State::Edit);  // put in edit before the dialog
}

// Takes one picture through copy, delete, paste and cut, following the field and the clipboard at
// each step.
void TestControles::cutCopyPasteUseTheClipboard() {
    Datos datos;
    QImage picture(5, 5, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 255));
    datos.tabla.edit();
    datos.campo("FOTO").setValue(TvdDBImage::comoBitmap(picture));
    // Back to Browse, so that the check after copying can tell whether it started an edit.
    datos.tabla.post();
    TvdDBImage image;
    image.setDataSource(&datos.fuente);
    image.setDataField("FOTO");
    QCOMPARE(image.imagen().size(), QSize(5, 5));

    // Emptied first, so the picture found afterwards can only be the one just copied.
    QGuiApplication::clipboard()->clear();
    accion(*image.menu(), "Copiar Imagen")->trigger();
    QCOMPARE(datos.tabla.state(), data::State::Browse);  // copying edits nothing
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(5, 5));
    accion(*image.menu(), "Borrar Imagen")->trigger();
    QVERIFY(datos.campo("FOTO").isNull());
    QVERIFY(image.imagen().isNull());
    // The clipboard still has the copy after the field was emptied. Pasting writes it as a bitmap
    // again, whatever form the clipboard held it in.
    accion(*image.menu(), "Pegar Imagen")->trigger();
    QVERIFY(datos.campo("FOTO").value().toByteArray().startsWith("BM"));
    QCOMPARE(imagenDe(datos.campo("FOTO").value()).pixelColor(2, 2), QColor(0, 128, 255));
    datos.tabla.post();

    // Emptied once more, or the image left by the earlier copy would make the cut look right even
    // if it put nothing there.
    QGuiApplication::clipboard()->clear();
    accion(*image.menu(), "Cortar Imagen")->trigger();
    QVERIFY(datos.campo("FOTO").isNull());
    QCOMPARE(QGuiApplication::clipboard()->image().pixelColor(2, 2), QColor(0, 128, 255));
}

// Supplies main with the QApplication that widgets, focus and clipboard need. The test class is
// declared in this .cpp, so its generated moc code is included after it.
QTEST_MAIN(TestControles)
#include "tst_controles.moc"
