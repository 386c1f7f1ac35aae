// Fields: values and their conversions, old values, texts with formats, required and
// read-only fields, calculated and lookup fields, and writing through a data source.
#include "platform/data/datasource.h"
#include "platform/data/error.h"
#include "platform/data/field.h"
#include "platform/data/memorydataset.h"

#include <QtTest>

using data::FieldType;

// Exercises the dataset fields through an in-memory dataset, with the regional texts in Spanish
// form: decimal comma, day first. Most tests follow one path: add fields, open the dataset, append
// a record or start an edit, write through the field, then compare what the field, its texts or
// its old value give back. The two data-driven tests cover value to text and text to value. The
// last three put a data source and a link between dataset and control. Each test builds its own
// datasets, so they share no state and can run in any order.
Q_DECLARE_METATYPE(data::FieldType)

class TestDataSetFields : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
    // table for the slot of the same name without the suffix. Renaming one of a pair means
    // renaming both.
    void texts_data();
    void texts();
    void textsAssigned_data();
    void textsAssigned();
    void oldValueIsTheRowAsRead();
    void requiredFieldMissingFailsThePost();
    void readOnlyFieldIsRefused();
    void nullReadsAsEmptyAndZero();
    void stringsKeepTheirSize();
    void validateAndChangeHandlers();
    void getTextHandlerReplacesTheText();
    void calculatedFields();
    void lookupFields();
    void controlWritesThroughAutoEdit();
    void fieldLinkWritesBackOnlyUserEdits();
    void layoutChangesReachLinks();
};

// Each row gives one value, its two formats and the three texts expected from it: displayText(),
// editText() and asString(). The rows fix which format reaches which text. For numbers the edit
// text falls back to the display format when there is no edit format; for dates it does not;
// asString() ignores both.
void TestDataSetFields::texts_data() {
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("displayFormat");
    QTest::addColumn<QString>("editFormat");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("asString");
    const QDateTime afternoon(QDate(2024, 1, 31), QTime(14, 5, 9, 123), Qt::UTC);
    const QDateTime midnight(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC);
    // Expected texts go through fromUtf8, so the table can hold them as plain UTF-8 literals.
    auto row = [](const char* name, FieldType type, QVariant value, const char* display,
                  const char* edit, const char* shown, const char* edited, const char* plain) {
        QTest::newRow(name) << type << value << QString(display) << QString(edit)
                            << QString::fromUtf8(shown) << QString::fromUtf8(edited)
                            << QString::fromUtf8(plain);
    };
    // The mask is written with a comma for thousands and a point for decimals, but the text comes
    // out with them swapped: 1234.5 under "#,##0.00" reads 1.234,50.
    row("float plain", FieldType::Float, 2.5, "", "", "2,5", "2,5", "2,5");
    row("float with mask", FieldType::Float, 1234.5, "#,##0.00", "", "1.234,50", "1.234,50",
        "1234,5");
    row("float with edit mask", FieldType::Float, 1234.5, "#,##0.00", "0.0", "1.234,50", "1234,5",
        "1234,5");
    // 0.125 is exact in binary, so this is a true tie at two decimals: it must round away from
    // zero to 0,13, where rounding half to even would give 0,12.
    row("bcd with mask", FieldType::Bcd, 0.125, "#,##0.00", "", "0,13", "0,13", "0,125");
    // Without a format, currency still displays two decimals, while its edit text and asString()
    // stay bare.
    row("currency", FieldType::Currency, 3.0, "", "", "3,00", "3", "3");
    row("integer with mask", FieldType::Integer, 1234567, "#,##0", "", "1.234.567", "1.234.567",
        "1234567");
    row("smallint plain", FieldType::SmallInt, -7, "", "", "-7", "-7", "-7");
    row("datetime", FieldType::DateTime, afternoon, "", "", "31/01/2024 14:05:09",
        "31/01/2024 14:05:09", "31/01/2024 14:05:09");
    // A time of exactly 00:00 is dropped from the default text, so only the date remains.
    row("datetime at midnight", FieldType::DateTime, midnight, "", "", "31/01/2024", "31/01/2024",
        "31/01/2024");
    row("datetime with mask", FieldType::DateTime, afternoon, "dd/mm/yyyy hh:nn", "",
        "31/01/2024 14:05", "31/01/2024 14:05:09", "31/01/2024 14:05:09");
    // In a mask mm is normally the month. Right after hh it must give the minutes, 05; taken as
    // the month it would read 14:01 for this January date.
    row("datetime, m after the hour is minutes", FieldType::DateTime, afternoon, "hh:mm", "",
        "14:05", "31/01/2024 14:05:09", "31/01/2024 14:05:09");
    row("datetime with milliseconds", FieldType::DateTime, afternoon, "yyyymmdd hhnnsszzz", "",
        "20240131 140509123", "31/01/2024 14:05:09", "31/01/2024 14:05:09");
    row("date with short year", FieldType::Date, QDate(2024, 1, 5), "d/m/yy", "", "5/1/24",
        "05/01/2024", "05/01/2024");
    // Quoted parts of the mask are copied as they are, so the d in 'de' is not replaced by the
    // day.
    row("date with month name", FieldType::Date, QDate(2024, 3, 5), "d 'de' mmmm 'de' yyyy", "",
        "5 de marzo de 2024", "05/03/2024", "05/03/2024");
    row("time", FieldType::Time, QTime(8, 30, 0), "", "", "08:30:00", "08:30:00", "08:30:00");
    row("boolean", FieldType::Boolean, true, "", "", "True", "True", "True");
    // NULL gives empty texts even with a mask; it must not show as 0,00.
    row("null number with mask", FieldType::Float, QVariant(), "#,##0.00", "", "", "", "");
    row("memo", FieldType::Memo, "a\r\nb", "", "", "a\r\nb", "a\r\nb", "a\r\nb");
    // The display text of a blob is a fixed marker, while the edit text and asString() carry its
    // bytes.
    row("blob", FieldType::Blob, QByteArray("\x01\x02"), "", "", "(BLOB)", "\x01\x02", "\x01\x02");
}

// The field reads the appended value without any move, because appendRecord() leaves the dataset
// on the new record.
void TestDataSetFields::texts() {
    QFETCH(FieldType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, displayFormat);
    QFETCH(QString, editFormat);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    QFETCH(QString, asString);
    data::MemoryDataSet ds;
    data::Field* field = ds.addField("V", type, 10);
    field->setDisplayFormat(displayFormat);
    field->setEditFormat(editFormat);
    ds.open();
    ds.appendRecord({value});
    QCOMPARE(field->displayText(), display);
    QCOMPARE(field->editText(), edit);
    QCOMPARE(field->asString(), asString);
}

// An empty error column marks a text that must be accepted and give the stored value. A filled one
// marks a text that must be refused with exactly that message, and its stored column is then not
// looked at.
void TestDataSetFields::textsAssigned_data() {
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");  // invalid: NULL
    QTest::addColumn<QString>("error");
    auto row = [](const char* name, FieldType type, const char* text, QVariant stored,
                  const char* error = "") {
        QTest::newRow(name) << type << QString::fromUtf8(text) << stored
                            << QString::fromUtf8(error);
    };
    row("empty integer is NULL", FieldType::Integer, "", QVariant());
    row("blank float is NULL", FieldType::Float, "  ", QVariant());
    row("empty date is NULL", FieldType::DateTime, "", QVariant());
    row("empty boolean is NULL", FieldType::Boolean, "", QVariant());
    // Strings are the exception to the rows above: an empty text is a value of its own, not NULL.
    // The expected QString("") is a valid variant, so isNull() must be false here.
    row("empty string stays a text", FieldType::String, "", QString(""));
    row("integer", FieldType::Integer, " 12 ", 12);
    row("float with decimal comma", FieldType::Float, "2,5", 2.5);
    // The point groups thousands and the comma starts the decimals, so 1.234,5 is 1234.5. That is
    // also why 1,2,3 is refused below.
    row("float with thousands", FieldType::Float, "1.234,5", 1234.5);
    row("date", FieldType::Date, "31/01/2024", QDate(2024, 1, 31));
    // Date-times are compared as instants, so the expected value must be in UTC like the one the
    // field builds from the text.
    row("date and time", FieldType::DateTime, "31/01/2024 14:05",
        QDateTime(QDate(2024, 1, 31), QTime(14, 5), Qt::UTC));
    row("boolean S", FieldType::Boolean, "S", true);
    row("boolean False", FieldType::Boolean, "False", false);
    row("not an integer", FieldType::Integer, "abc", QVariant(),
        "'abc' no es un valor entero válido");
    row("not a decimal", FieldType::Float, "1,2,3", QVariant(),
        "'1,2,3' no es un valor decimal válido");
    // February has no 31st: the text is refused, not rolled over into March.
    row("not a date", FieldType::Date, "31/02/2024", QVariant(),
        "'31/02/2024' no es una fecha válida");
    // 40000 is a well-formed integer but above 32767, the largest 16-bit value, so it gets the
    // range message, which names the field V.
    row("small integer out of range", FieldType::SmallInt, "40000", QVariant(),
        "El valor 40000 está fuera del rango del campo 'V'.");
}

void TestDataSetFields::textsAssigned() {
    QFETCH(FieldType, type);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    data::MemoryDataSet ds;
    data::Field* field = ds.addField("V", type, 10);
    // The row starts with a value that is not NULL, so that a text turned into NULL, or a refused
    // text that leaves the field alone, can be told from a field never written. Dates and booleans
    // need a start value of their own type; the other types take 1.
    ds.open();
    // a value to overwrite
    const QVariant before = type == FieldType::Date ? QVariant(QDate(2000, 1, 1))
                            : type == FieldType::DateTime
                                ? QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC))
                            : type == FieldType::Boolean ? QVariant(true)
                                                         : QVariant(1);
    ds.appendRecord({before});
    ds.edit();
    if (!error.isEmpty()) {
        // QFAIL leaves the test function at once, so the comparisons after the catch run only when
        // the error was thrown.
        try {
            field->setAsString(text);
            QFAIL("the text was accepted");
        } catch (const data::Error& e) {
            QCOMPARE(e.message(), error);
        }
        // convert() brings the start value to the form the field stores, so that both sides are
        // compared alike.
        QCOMPARE(field->value(), field->convert(before));  // the old value stays
        return;
    }
    field->setText(text);
    QCOMPARE(field->isNull(), !stored.isValid());
    QCOMPARE(field->value(), stored);
    // Variants holding different numeric types can compare equal, 12 and 12.0 for example, so the
    // type is checked apart from the value.
    if (stored.isValid()) QCOMPARE(field->value().typeId(), stored.typeId());
}

// The old value is the row as last posted, not the previous assignment: after 1 is posted, setting
// 2 and then 3 still leaves 1 as the old value. Posting makes 3 the old value, and cancel() brings
// back 3 after 4 was set.
void TestDataSetFields::oldValueIsTheRowAsRead() {
    data::MemoryDataSet ds;
    data::Field* n = ds.addField("N", FieldType::Integer);
    ds.open();
    ds.append();
    QVERIFY(!n->oldValue().isValid());  // a new row has no old value
    n->setValue(1);
    QVERIFY(!n->oldValue().isValid());
    ds.post();
    QCOMPARE(n->oldValue().toInt(), 1);
    ds.edit();
    n->setValue(2);
    n->setValue(3);
    QCOMPARE(n->oldValue().toInt(), 1);
    QCOMPARE(n->asInteger(), 3);
    ds.post();
    QCOMPARE(n->oldValue().toInt(), 3);
    ds.edit();
    n->setValue(4);
    ds.cancel();
    QCOMPARE(n->asInteger(), 3);
}

// A failed post must leave the dataset in Insert with the entered values kept, so that the user
// can complete the record and post again. The count of 1 at the end shows that the first attempt
// added no row.
void TestDataSetFields::requiredFieldMissingFailsThePost() {
    data::MemoryDataSet ds;
    ds.setName("tTabla");
    ds.addField("ID", FieldType::Integer);
    data::Field* nombre = ds.addField("NOMBRE", FieldType::String, 20);
    nombre->setRequired(true);
    // The message uses this label instead of the field name, after the name of the dataset.
    nombre->setDisplayLabel("Nombre completo");
    ds.open();
    ds.append();
    ds.fieldByName("ID").setValue(1);
    try {
        ds.post();
        QFAIL("posted without a required value");
    } catch (const data::Error& e) {
        QCOMPARE(e.message(), QString("tTabla: El campo 'Nombre completo' debe tener un valor."));
    }
    QCOMPARE(ds.state(), data::State::Insert);
    nombre->setValue("");  // an empty text is a value
    ds.post();
    QCOMPARE(ds.recordCount(), 1);
}

// The default is put in by append(), which gets past the read-only check that stops setValue().
// Neither the default nor the refused write may mark the record as modified.
void TestDataSetFields::readOnlyFieldIsRefused() {
    data::MemoryDataSet ds;
    data::Field* id = ds.addField("ID", FieldType::Integer);
    id->setDefaultValue(5);  // what the dataset itself sets is not refused
    id->setReadOnly(true);
    ds.addField("NOMBRE", FieldType::String, 10);
    ds.open();
    ds.append();
    QCOMPARE(id->asInteger(), 5);
    try {
        id->setValue(6);
        QFAIL("a read-only field was written");
    } catch (const data::Error& e) {
        QCOMPARE(e.message(), QString("El campo 'ID' no se puede modificar."));
    }
    QCOMPARE(id->asInteger(), 5);
    QVERIFY(!ds.modified());
    id->setRequired(true);  // read-only fields are not checked as required
    ds.post();
}

void TestDataSetFields::nullReadsAsEmptyAndZero() {
    data::MemoryDataSet ds;
    data::Field* f = ds.addField("F", FieldType::Float);
    data::Field* s = ds.addField("S", FieldType::String, 5);
    data::Field* d = ds.addField("D", FieldType::DateTime);
    data::Field* b = ds.addField("B", FieldType::Boolean);
    ds.open();
    // An empty list gives no value for any field, so all four stay NULL.
    ds.appendRecord({});
    QVERIFY(f->isNull() && s->isNull() && d->isNull() && b->isNull());
    QCOMPARE(f->asFloat(), 0.0);
    QCOMPARE(f->asInteger(), 0);
    QCOMPARE(s->asString(), QString());
    QVERIFY(!d->asDateTime().isValid());
    QCOMPARE(b->asBoolean(), false);
    ds.edit();
    s->setValue("x");
    s->clear();
    QVERIFY(s->isNull());
    // QString() and QString("") differ here: the null one stores NULL, the empty one is kept as a
    // text, which is enough to satisfy a required field.
    s->setValue(QString());  // a null text is NULL
    QVERIFY(s->isNull());
}

// A text longer than the field is cut to its size without an error: with size 4, "abcdef" is kept
// as "abcd".
void TestDataSetFields::stringsKeepTheirSize() {
    data::MemoryDataSet ds;
    data::Field* s = ds.addField("S", FieldType::String, 4);
    ds.open();
    ds.appendRecord({"abcdef"});
    QCOMPARE(s->asString(), QString("abcd"));
}

// onValidate runs before the value is stored and refuses it by throwing; onChange runs afterwards
// and already reads the new value. So 4 gives 8 in DOBLE, while -1 stops in onValidate: N keeps 4,
// and DOBLE keeps 8 instead of becoming -2.
void TestDataSetFields::validateAndChangeHandlers() {
    data::MemoryDataSet ds;
    data::Field* n = ds.addField("N", FieldType::Integer);
    ds.addField("DOBLE", FieldType::Integer);
    n->onValidate = [](data::Field&, const QVariant& v) {
        if (v.toInt() < 0) throw data::Error("negativo");
    };
    n->onChange = [](data::Field& f) {
        f.dataSet()->fieldByName("DOBLE").setValue(f.asInteger() * 2);
    };
    ds.open();
    ds.append();
    n->setValue(4);
    QCOMPARE(ds.fieldByName("DOBLE").asInteger(), 8);
    QVERIFY_THROWS_EXCEPTION(data::Error, n->setValue(-1));
    QCOMPARE(n->asInteger(), 4);
    QCOMPARE(ds.fieldByName("DOBLE").asInteger(), 8);
}

void TestDataSetFields::getTextHandlerReplacesTheText() {
    data::MemoryDataSet ds;
    data::Field* n = ds.addField("N", FieldType::Integer);
    // The flag tells the two texts apart: true for displayText(), false for editText().
    n->onGetText = [](const data::Field& f, bool display) {
        return display ? QString("[%1]").arg(f.asInteger()) : f.asString();
    };
    // Drops the first character, so "#12" becomes "12", which the field converts to 12. The
    // handler must store with setValue(), since setText() is what calls it.
    n->onSetText = [](data::Field& f, const QString& text) { f.setValue(text.mid(1)); };
    ds.open();
    ds.appendRecord({7});
    QCOMPARE(n->displayText(), QString("[7]"));
    QCOMPARE(n->editText(), QString("7"));
    ds.edit();
    n->setText("#12");
    QCOMPARE(n->asInteger(), 12);
}

// The calculated value follows the current row, including edits not yet posted: setting TIPO to 1
// gives "Libre" at once, and cancel() brings back the text for 7.
void TestDataSetFields::calculatedFields() {
    data::MemoryDataSet ds;
    data::Field* tipo = ds.addField("TIPO", FieldType::Integer);
    data::Field* nombre = ds.addCalculatedField("NombreTipo", FieldType::String, 30);
    int calls = 0;
    ds.onCalcFields = [&](data::DataSet& d) {
        ++calls;
        const int t = d.fieldByName("TIPO").asInteger();
        // Field names are found regardless of case: the field was added as NombreTipo.
        d.fieldByName("NOMBRETIPO").setValue(t == 7 ? "Tipo principal" : "Libre");
    };
    ds.open();
    ds.appendRecord({7});
    ds.appendRecord({5});
    QCOMPARE(nombre->asString(), QString("Libre"));
    ds.first();
    QCOMPARE(nombre->asString(), QString("Tipo principal"));
    // every row holds its own value
    QCOMPARE(ds.textAt(1, *nombre), QString("Libre"));
    ds.edit();
    tipo->setValue(1);
    QCOMPARE(nombre->asString(), QString("Libre"));
    ds.cancel();
    QCOMPARE(nombre->asString(), QString("Tipo principal"));
    QVERIFY_THROWS_EXCEPTION(data::Error, nombre->setValue("x"));  // only while calculating
    // a calculated field is neither required nor written
    QVERIFY(calls > 0);
    // The dataset is still open here; the fields in these tests are otherwise added before open().
    QVERIFY_THROWS_EXCEPTION(data::Error, ds.addCalculatedField("OTRO", FieldType::Integer));
}

// The value is found by taking GRUPO from personas, searching for it in ID of grupos and returning
// NOMBRE: 2 gives "Sur". It follows an unposted change of GRUPO, and a key with no match, such as
// 9, reads as NULL.
void TestDataSetFields::lookupFields() {
    data::MemoryDataSet grupos;
    grupos.addField("ID", FieldType::Integer);
    grupos.addField("NOMBRE", FieldType::String, 20);
    grupos.open();
    grupos.appendRecord({1, "Norte"});
    grupos.appendRecord({2, "Sur"});
    // Moves off the last appended record, so that a lookup of 2 that moved grupos would show in
    // the check of ID below.
    grupos.first();

    data::MemoryDataSet personas;
    personas.addField("GRUPO", FieldType::Integer);
    data::Field* nombre = personas.addLookupField("NOMBREGRUPO", FieldType::String, 20, &grupos,
                                                  "GRUPO", "ID", "NOMBRE");
    personas.open();
    personas.appendRecord({2});
    QCOMPARE(nombre->asString(), QString("Sur"));
    QCOMPARE(grupos.fieldByName("ID").asInteger(), 1);  // the lookup does not move its dataset
    personas.edit();
    personas.fieldByName("GRUPO").setValue(1);
    QCOMPARE(nombre->asString(), QString("Norte"));
    personas.fieldByName("GRUPO").setValue(9);
    QVERIFY(nombre->isNull());
    // personas is in Edit at this point, so the refusal comes from the field being a lookup, not
    // from the state of the dataset.
    QVERIFY_THROWS_EXCEPTION(data::Error, nombre->setValue("x"));
}

// A control asks link.edit() before it accepts typing. The result says whether the dataset is now
// being edited, which with auto-edit off is true only if someone else has already started the
// edit.
void TestDataSetFields::controlWritesThroughAutoEdit() {
    data::MemoryDataSet ds;
    data::Field* n = ds.addField("N", FieldType::Integer);
    ds.open();
    ds.appendRecord({1});
    data::DataSource source(&ds);
    data::FieldDataLink link;
    link.setDataSource(&source);
    // The link finds N from "n", as its names ignore case too.
    link.setFieldName("n");
    QCOMPARE(link.field(), n);
    QVERIFY(link.canModify());
    // auto-edit on: a control that is typed into starts the edit
    QVERIFY(link.edit());
    QCOMPARE(ds.state(), data::State::Edit);
    n->setValue(2);
    ds.post();
    // auto-edit off: the control cannot start one, and setting a value in browse is refused
    source.setAutoEdit(false);
    QVERIFY(!link.edit());
    QCOMPARE(ds.state(), data::State::Browse);
    QVERIFY_THROWS_EXCEPTION(data::Error, n->setValue(3));
    ds.edit();
    QVERIFY(link.edit());  // editing already
    // A read-only link stops its own control only; the dataset stays in Edit until cancel().
    link.setReadOnly(true);
    QVERIFY(!link.canModify());
    ds.cancel();
    QVERIFY(!link.edit());
}

// Data flows both ways through the link: onDataChange brings the field to the control, and
// onUpdateData takes the control's text to the field. The second runs only after modified() has
// marked the link, so a value set by code is not overwritten by a stale text.
void TestDataSetFields::fieldLinkWritesBackOnlyUserEdits() {
    data::MemoryDataSet ds;
    data::Field* s = ds.addField("S", FieldType::String, 10);
    ds.open();
    ds.appendRecord({"uno"});
    data::DataSource source(&ds);
    data::FieldDataLink link;
    QString shown;  // what the control shows
    QString typed;
    int writes = 0;
    // The check for null is needed because this also runs when the dataset closes, when the link
    // has no field any more; the control must then go blank.
    link.onDataChange = [&] { shown = link.field() ? link.field()->displayText() : QString(); };
    link.onUpdateData = [&] {
        ++writes;
        link.field()->setText(typed);
    };
    link.setDataSource(&source);
    link.setFieldName("S");
    QCOMPARE(shown, QString("uno"));
    ds.edit();
    s->setValue("por código");  // shown, and not mistaken for a user edit
    QCOMPARE(shown, QString::fromUtf8("por código"));
    ds.post();
    QCOMPARE(writes, 0);
    QCOMPARE(s->asString(), QString::fromUtf8("por código"));

    // The record must be in edit before the text is marked as modified, since the post that
    // follows writes it to the field.
    QVERIFY(link.edit());
    typed = "tecleado";
    link.modified();
    ds.post();  // the control writes back before the post
    QCOMPARE(writes, 1);
    QCOMPARE(s->asString(), QString("tecleado"));
    QCOMPARE(shown, QString("tecleado"));
    // Writing back clears the mark; otherwise the next post would write the same text again.
    QVERIFY(!link.isModified());

    ds.close();
    QVERIFY(link.field() == nullptr);
    QCOMPARE(shown, QString());
}

// A change to how a field is shown must reach the links of an open dataset, so that a control can
// lay itself out again.
void TestDataSetFields::layoutChangesReachLinks() {
    class Layout : public data::DataLink {
    public:
        int layouts = 0;

    protected:
        void layoutChanged() override { ++layouts; }
    };
    data::MemoryDataSet ds;
    data::Field* s = ds.addField("S", FieldType::String, 10);
    data::DataSource source(&ds);
    Layout link;
    link.setDataSource(&source);
    s->setVisible(false);  // closed: nothing to tell
    ds.open();
    s->setVisible(true);
    s->setDisplayLabel("Texto");
    s->setDisplayFormat("");
    // The count is the total for open() and the three setters after it, so notifying while closed,
    // or twice for one change, breaks it.
    QCOMPARE(link.layouts, 3);
}

// Nothing here needs a window, so a main without the GUI is enough. The moc include that follows
// is needed because the Q_OBJECT class is declared in a source file instead of a header.
QTEST_GUILESS_MAIN(TestDataSetFields)
#include "tst_datasetfields.moc"
