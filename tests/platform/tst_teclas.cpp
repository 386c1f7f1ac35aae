// Typing keys from code: the notation, and delivery to this program's focused widget only.
#include "platform/ui/teclas.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(QList<ui::Keystroke>)

namespace {

// With the defaults a stroke has no modifiers and a null text; QString compares null and empty as
// equal, so a row that leaves the text out accepts either from the parser.
ui::Keystroke key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, QString text = {}) {
    return ui::Keystroke{code, mods, std::move(text)};
}

}  // namespace

class TestTeclas : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void badNotation_data();
    void badNotation();
    void tabMovesForwardAndShiftTabBack();
    void charactersGoToTheFocusedWidget();
    void altLetterReachesTheAccelerator();
    void nothingWithoutAFocusedWidget();
    void badNotationTypesNothing();

private:
    // A window with three edits, active, the middle one focused.
    struct Form {
        // Owns the three edits: the layout makes them its children, so the pointers below die with
        // it and must not be deleted.
        QWidget window;
        QLineEdit* first = nullptr;
        QLineEdit* middle = nullptr;
        QLineEdit* last = nullptr;
    };
    std::unique_ptr<Form> form();
};

void TestTeclas::parse_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<ui::Keystroke>>("expected");
    QTest::newRow("tab") << "{TAB}" << QList{key(Qt::Key_Tab, {}, "\t")};
    // Shift turns the key code itself into Backtab, keeps the modifier and drops the tab text, so
    // a shifted Key_Tab would not match.
    QTest::newRow("shift tab is back-tab")
        << "+{TAB}" << QList{key(Qt::Key_Backtab, Qt::ShiftModifier)};
    QTest::newRow("alt f types nothing") << "%f" << QList{key(Qt::Key_F, Qt::AltModifier)};
    QTest::newRow("plain characters")
        << "a1,"
        << QList{key(Qt::Key_A, {}, "a"), key(Qt::Key_1, {}, "1"), key(Qt::Key_Comma, {}, ",")};
    QTest::newRow("upper case holds shift") << "B" << QList{key(Qt::Key_B, Qt::ShiftModifier, "B")};
    QTest::newRow("shift letter") << "+b" << QList{key(Qt::Key_B, Qt::ShiftModifier, "B")};
    // Key codes of letters are those of the upper case, 0xD1 being Ñ, while the text keeps the ñ
    // as written.
    QTest::newRow("accented letter") << "ñ" << QList{key(0xD1, {}, "ñ")};
    QTest::newRow("control letter") << "^c" << QList{key(Qt::Key_C, Qt::ControlModifier, "\x03")};
    // The modifier spans the parentheses and ends with them: a and b come out shifted, c does not.
    QTest::newRow("group under shift")
        << "+(ab)c"
        << QList{key(Qt::Key_A, Qt::ShiftModifier, "A"), key(Qt::Key_B, Qt::ShiftModifier, "B"),
                 key(Qt::Key_C, {}, "c")};
    QTest::newRow("tilde is enter") << "~" << QList{key(Qt::Key_Return, {}, "\r")};
    QTest::newRow("named keys, any case")
        << "{enter}{F2}{Up}"
        << QList{key(Qt::Key_Return, {}, "\r"), key(Qt::Key_F2), key(Qt::Key_Up)};
    QTest::newRow("repeat count") << "{TAB 3}"
                                  << QList{key(Qt::Key_Tab, {}, "\t"), key(Qt::Key_Tab, {}, "\t"),
                                           key(Qt::Key_Tab, {}, "\t")};
    // Inside braces the first character is taken literally even when it is a brace: {}} is one
    // quoted }, not an empty name followed by a stray brace.
    QTest::newRow("quoted specials")
        << "{+}{%}{{}{}}{~}"
        << QList{key('+', {}, "+"), key('%', {}, "%"), key('{', {}, "{"), key('}', {}, "}"),
                 key('~', {}, "~")};
    // Nothing to type is valid notation: an empty list, as opposed to the empty optional that
    // marks an error.
    QTest::newRow("empty") << "" << QList<ui::Keystroke>{};
}

void TestTeclas::parse() {
    QFETCH(QString, keys);
    QFETCH(QList<ui::Keystroke>, expected);
    const std::optional<QList<ui::Keystroke>> parsed = ui::parseKeys(keys);
    QVERIFY(parsed);
    QCOMPARE(parsed->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(parsed->at(i).key, expected[i].key);
        QCOMPARE(parsed->at(i).modifiers, expected[i].modifiers);
        QCOMPARE(parsed->at(i).text, expected[i].text);
    }
}

void TestTeclas::badNotation_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("unknown name") << "{NOEXISTE}";
    QTest::newRow("unclosed brace") << "{TAB";
    QTest::newRow("unclosed group") << "+(ab";
    QTest::newRow("stray close") << "a)";
    QTest::newRow("modifier without a key") << "ab+";
    QTest::newRow("bad count") << "{TAB x}";
}

void TestTeclas::badNotation() {
    QFETCH(QString, keys);
    QVERIFY(!ui::parseKeys(keys));
}

std::unique_ptr<TestTeclas::Form> TestTeclas::form() {
    auto f = std::make_unique<Form>();
    auto* layout = new QVBoxLayout(&f->window);
    f->first = new QLineEdit;
    f->middle = new QLineEdit;
    f->last = new QLineEdit;
    // Tab follows the order in which the edits join the window, so adding them in another order
    // would change what the focus tests expect.
    layout->addWidget(f->first);
    layout->addWidget(f->middle);
    layout->addWidget(f->last);
    f->window.show();
    // Focus is only reported for the active window, so this comes before setFocus and spares
    // waiting for the window system.
    QApplication::setActiveWindow(&f->window);
    f->middle->setFocus();
    return f;
}

void TestTeclas::tabMovesForwardAndShiftTabBack() {
    auto f = form();
    QCOMPARE(QApplication::focusWidget(), f->middle);
    // Delivered before sendKeys returns: no event processing in between.
    QVERIFY(ui::sendKeys("{TAB}"));
    QCOMPARE(QApplication::focusWidget(), f->last);
    QVERIFY(ui::sendKeys("+{TAB}+{TAB}"));
    QCOMPARE(QApplication::focusWidget(), f->first);
    QVERIFY(f->first->text().isEmpty() && f->last->text().isEmpty());
}

void TestTeclas::charactersGoToTheFocusedWidget() {
    auto f = form();
    // The target follows the focus within one call: Ab goes to middle, the Tab moves on and 1,5
    // lands in last.
    QVERIFY(ui::sendKeys("Ab{TAB}1,5"));
    QCOMPARE(f->middle->text(), QString("Ab"));
    QCOMPARE(f->last->text(), QString("1,5"));
    QVERIFY(f->first->text().isEmpty());
}

void TestTeclas::altLetterReachesTheAccelerator() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget;
    auto* lista = new QLineEdit;
    tabs->addTab(lista, "&Lista");
    tabs->addTab(new QLineEdit, "&Ficha");
    layout->addWidget(tabs);
    window.show();
    QApplication::setActiveWindow(&window);
    // The focus starts inside the first page, so Alt+F has to pass from the edit to the tab bar's
    // shortcut for &Ficha, page 1 counting from 0.
    lista->setFocus();
    QVERIFY(ui::sendKeys("%f"));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(lista->text().isEmpty());
}

void TestTeclas::nothingWithoutAFocusedWidget() {
    auto f = form();
    QApplication::setActiveWindow(nullptr);
    QCOMPARE(QApplication::focusWidget(), nullptr);
    // True means the notation was read, not that a widget took the keys.
    QVERIFY(ui::sendKeys("abc{TAB}"));
    QVERIFY(f->first->text().isEmpty() && f->middle->text().isEmpty() && f->last->text().isEmpty());
}

void TestTeclas::badNotationTypesNothing() {
    auto f = form();
    // The whole string is parsed before the first stroke goes out; otherwise the valid ab would
    // already be in middle when the unknown name fails.
    QVERIFY(!ui::sendKeys("ab{NOEXISTE}"));
    QVERIFY(f->middle->text().isEmpty());
}

QTEST_MAIN(TestTeclas)
#include "tst_teclas.moc"
