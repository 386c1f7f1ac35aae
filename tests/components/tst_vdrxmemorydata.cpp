// The memory table: zeroed numbers on new rows, its hooks, its open guard and the XML data
// packet it writes.
#include "components/TvdCampo.h"
#include "components/TvdRxMemoryData.h"
#include "platform/data/error.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the memory table with no database: each case builds its own table, adds the fields, opens
// it and appends rows, so nothing is shared between cases. Some cases record what the hooks see,
// and in which state. The others write the XML packet to a temporary folder and compare it byte
// for byte with one assembled from the constants below. Reading back a file that cannot be opened
// gives an empty array, so the comparison fails instead of stopping the run.
QByteArray leer(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expected packets are joined in a fixed order: this header, an opening FIELD tag plus
// kOrigenVacio for each field, kParametros, the rows and kPie.
const char* const kCabecera =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
// Also closes the FIELD element, so the expected texts write only its opening tag. The origin is
// empty because these fields come from no database column.
const char* const kOrigenVacio = "<PARAM Name=\"ORIGIN\" Value=\"\" Roundtrip=\"True\"/></FIELD>";
// Closes the field list and opens the row data, so kParametros followed directly by kPie is a
// packet without rows.
const char* const kParametros =
    "</FIELDS><PARAMS PRIMARY_KEY=\"1\"><PARAM Name=\"NO_RESET_CALL\" Value=\"TRUE\" "
    "Type=\"boolean\"/></PARAMS></METADATA><ROWDATA>";
const char* const kPie = "</ROWDATA></DATAPACKET>";

}  // namespace

class TestVdRxMemoryData : public QObject {
    Q_OBJECT

private slots:
    void registroNuevoPoneCeroTrasElManejador();
    void estadoAnterior();
    void borrarCancelaLaEdicionPendiente();
    void errorAntesDeAbrirSeMuestraYLaTablaAbre_data();
    void errorAntesDeAbrirSeMuestraYLaTablaAbre();
    void guardarXML();
    void guardarXMLTiposDeCampo_data();
    void guardarXMLTiposDeCampo();
    void guardarXMLReemplazos_data();
    void guardarXMLReemplazos();
    void guardarXMLFueraDeWindows1252Falla();
};

// Whatever the form's handler sets, floating-point and small-integer fields start at 0.
void TestVdRxMemoryData::registroNuevoPoneCeroTrasElManejador() {
    TvdRxMemoryData m;
    m.addField("F", data::FieldType::Float);
    m.addField("C", data::FieldType::Currency);
    m.addField("S", data::FieldType::SmallInt);
    m.addField("N", data::FieldType::Integer);
    m.addField("T", data::FieldType::String, 10);
    // The handler never touches this field, so its 0 comes from the table itself, which must be
    // able to zero a field even when it is read-only.
    m.addField("SOLOLECTURA", data::FieldType::Float)->setReadOnly(true);
    // The zeroing runs after this handler: the 7 is overwritten in F, C and S, but survives in the
    // integer N, as does the text in T.
    m.onNewRecord = [](data::DataSet& d) {
        for (const char* campo : {"F", "C", "S", "N"}) d.fieldByName(campo).setValue(7);
        d.fieldByName("T").setValue("siete");
    };
    m.open();
    m.append();
    QCOMPARE(m.fieldByName("F").value(), QVariant(0.0));
    QCOMPARE(m.fieldByName("C").value(), QVariant(0.0));
    QCOMPARE(m.fieldByName("S").value(), QVariant(0));
    QCOMPARE(m.fieldByName("SOLOLECTURA").value(), QVariant(0.0));
    QCOMPARE(m.fieldByName("N").value(), QVariant(7));
    QCOMPARE(m.fieldByName("T").asString(), QStringLiteral("siete"));
    m.post();
}

void TestVdRxMemoryData::estadoAnterior() {
    TvdRxMemoryData m;
    m.addField("N", data::FieldType::Integer);
    QList<int> vistos;
    // The three hooks write to one list, so the final comparison checks the order of the calls as
    // well as the value seen in each.
    m.beforePost = [&](data::DataSet&) { vistos << m.EstadoAnterior(); };
    m.afterInsert = [&](data::DataSet&) { vistos << m.EstadoAnterior(); };
    m.afterEdit = [&](data::DataSet&) { vistos << m.EstadoAnterior(); };
    m.open();
    // 0 until the first insert or edit begins.
    QCOMPARE(m.EstadoAnterior(), 0);
    m.append();
    m.fieldByName("N").setValue(1);
    m.post();
    m.edit();
    m.fieldByName("N").setValue(2);
    m.post();
    // append() gives 1 in afterInsert and its post() 1 in beforePost; edit() gives 2 in afterEdit
    // and its post() 2. The value is set before the after-hooks run and still holds when the row
    // is about to be posted.
    QCOMPARE(vistos, (QList<int>{1, 1, 2, 2}));
}

void TestVdRxMemoryData::borrarCancelaLaEdicionPendiente() {
    TvdRxMemoryData m;
    m.addField("N", data::FieldType::Integer);
    m.open();
    m.appendRecord({1});
    m.appendRecord({2});
    m.first();
    m.edit();
    m.fieldByName("N").setValue(10);
    // Starts at a state the handler cannot see on an open table, so a beforeDelete that never ran
    // would fail the check.
    data::State enElManejador = data::State::Inactive;
    int cancelaciones = 0;
    m.beforeCancel = [&](data::DataSet&) { ++cancelaciones; };
    m.beforeDelete = [&](data::DataSet& d) { enElManejador = d.state(); };
    m.remove();
    QCOMPARE(cancelaciones, 1);
    // The pending edit is cancelled before beforeDelete runs, so the handler finds the table
    // browsing, not editing.
    QCOMPARE(enElManejador, data::State::Browse);
    QCOMPARE(m.recordCount(), 1);
    // The whole first row is gone, along with the 10 typed into it, and the table now stands on
    // the row that held 2.
    QCOMPARE(m.fieldByName("N").asInteger(), 2);
}

void TestVdRxMemoryData::errorAntesDeAbrirSeMuestraYLaTablaAbre_data() {
    QTest::addColumn<bool>("enLaPreparacion");  // else in the form's handler
    QTest::addColumn<QString>("texto");
    // Both sources of failure give the same prefix followed by the error's own text, so the notice
    // alone does not say which stage failed.
    QTest::newRow("la tabla de un campo de búsqueda no abre")
        << true << "Error en DoBeforeOpen: La tabla en memoria no tiene campos.";
    QTest::newRow("el manejador del formulario falla")
        << false << "Error en DoBeforeOpen: El manejador falló.";
}

void TestVdRxMemoryData::errorAntesDeAbrirSeMuestraYLaTablaAbre() {
    QFETCH(bool, enLaPreparacion);
    QFETCH(QString, texto);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    // Declared before m, whose lookup field points to it, so it is destroyed after m.
    TvdRxMemoryData vacia;  // no fields: it cannot open
    TvdRxMemoryData m;
    m.addField("N", data::FieldType::Integer);
    if (enLaPreparacion)
        m.addLookupField("NOMBRE", data::FieldType::String, 10, &vacia, "N", "N", "NOMBRE");
    else
        m.beforeOpen = [](data::DataSet&) {
            throw data::Error(QStringLiteral("El manejador falló."));
        };
    m.open();
    // In both rows the failure ends as one notice and open() still completes; the caller gets no
    // exception.
    QVERIFY(m.active());
    const QList<ui::Message> esperado{
        {ui::MessageKind::Notice, QStringLiteral("Transportes"), texto}};
    QCOMPARE(mensajes.recorded(), esperado);
}

// The packet of the memory table with NOMBRE (string 20, required), N (integer), F (float),
// D (date-time) and B (boolean), whole and byte by byte.
void TestVdRxMemoryData::guardarXML() {
    TvdRxMemoryData m;
    // Being required adds an attribute to this field's FIELD element; the others have none.
    m.addField("NOMBRE", data::FieldType::String, 20)->setRequired(true);
    m.addField("N", data::FieldType::Integer);
    m.addField("F", data::FieldType::Float);
    m.addField("D", data::FieldType::DateTime);
    m.addField("B", data::FieldType::Boolean);
    m.open();
    // Values go by position, in the order the fields were added. In the packet 2.5 is written with
    // a decimal comma, and the time as 14:05:09 with the milliseconds 123 joined on without a
    // separator.
    m.appendRecord({QStringLiteral("Ñandú & Cía"), 1, 2.5,
                    QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9, 123), Qt::UTC), true});
    // The edge cases: a null N is left out of the ROW, whereas 0.0 is written as "0"; a date-time
    // at midnight is written as the date alone; and Ç becomes a numeric reference while Ñ in the
    // other row becomes N.
    m.appendRecord({QStringLiteral("Ça"), QVariant(), 0.0,
                    QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC), false});
    m.first();
    m.next();
    QTemporaryDir carpeta;
    const QString fichero = carpeta.filePath("memoria.xml");
    m.GuardarXML(fichero);

    const QByteArray esperado =
        QByteArray(kCabecera) +
        "<FIELD attrname=\"NOMBRE\" fieldtype=\"string\" WIDTH=\"20\" required=\"true\">" +
        kOrigenVacio + "<FIELD attrname=\"N\" fieldtype=\"i4\">" + kOrigenVacio +
        "<FIELD attrname=\"F\" fieldtype=\"r8\">" + kOrigenVacio +
        "<FIELD attrname=\"D\" fieldtype=\"datetime\">" + kOrigenVacio +
        "<FIELD attrname=\"B\" fieldtype=\"boolean\">" + kOrigenVacio + kParametros +
        "<ROW NOMBRE=\"Nandu &amp; Cia\" N=\"1\" F=\"2,5\" D=\"20240131T14:05:09123\" "
        "B=\"TRUE\"/>"
        "<ROW NOMBRE=\"&#199;a\" F=\"0\" D=\"20240131\" B=\"FALSE\"/>" +
        kPie;
    QCOMPARE(leer(fichero), esperado);
    QCOMPARE(m.recNo(), 2);  // back on the row it was on

    // overwritten, not appended to
    m.emptyTable();
    // The same path is written again with a shorter packet, so remains of the first one would show
    // up at the end of the file.
    m.GuardarXML(fichero);
    QVERIFY(leer(fichero).endsWith(QByteArray(kParametros) + kPie));
}

// Each type's FIELD element and a value's text.
void TestVdRxMemoryData::guardarXMLTiposDeCampo_data() {
    // The field type travels as an int and is cast back in the test. An empty "campo" means that
    // the FIELD element carries no type attributes.
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("tamano");
    QTest::addColumn<bool>("soloLectura");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QByteArray>("campo");
    QTest::addColumn<QByteArray>("fila");
    using T = data::FieldType;
    QTest::newRow("entero corto") << int(T::SmallInt) << 0 << false << QVariant(-3)
                                  << QByteArray("fieldtype=\"i4\"") << QByteArray("X=\"-3\"");
    QTest::newRow("palabra") << int(T::Word) << 0 << false << QVariant(65000)
                             << QByteArray("fieldtype=\"i4\"") << QByteArray("X=\"65000\"");
    QTest::newRow("autoincremento")
        << int(T::AutoInc) << 0 << false << QVariant(4)
        << QByteArray("fieldtype=\"i4\" SUBTYPE=\"Autoinc\"") << QByteArray("X=\"4\"");
    QTest::newRow("moneda") << int(T::Currency) << 0 << false << QVariant(1234.5)
                            << QByteArray("fieldtype=\"r8\" SUBTYPE=\"Money\"")
                            << QByteArray("X=\"1234,5\"");
    QTest::newRow("BCD") << int(T::Bcd) << 2 << false << QVariant(0.25)
                         << QByteArray("fieldtype=\"r8\"") << QByteArray("X=\"0,25\"");
    QTest::newRow("fecha") << int(T::Date) << 0 << false << QVariant(QDate(2024, 2, 29))
                           << QByteArray("fieldtype=\"date\"") << QByteArray("X=\"20240229\"");
    // A plain time has no separators, unlike the time inside a date-time, which has colons.
    QTest::newRow("hora") << int(T::Time) << 0 << false << QVariant(QTime(7, 5, 9))
                          << QByteArray("fieldtype=\"time\"") << QByteArray("X=\"070509\"");
    // One second past midnight is enough to bring in the time part, with its milliseconds written
    // as 000.
    QTest::newRow("fecha y hora con un segundo")
        << int(T::DateTime) << 0 << false
        << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0, 1), Qt::UTC))
        << QByteArray("fieldtype=\"datetime\"") << QByteArray("X=\"20240102T00:00:01000\"");
    // 2 to the power of 40 does not fit in 32 bits, so a value cut to an int on the way would show
    // here.
    QTest::newRow("entero grande sin tipo")
        << int(T::LargeInt) << 0 << false << QVariant(qint64(1) << 40) << QByteArray()
        << QByteArray("X=\"1099511627776\"");
    // With no type attribute the value is still written, and its line feed becomes a space.
    QTest::newRow("memo sin tipo") << int(T::Memo) << 0 << false << QVariant("a\nb") << QByteArray()
                                   << QByteArray("X=\"a b\"");
    QTest::newRow("solo lectura") << int(T::String) << 5 << true << QVariant("abc")
                                  << QByteArray(
                                         "fieldtype=\"string\" WIDTH=\"5\" readonly=\"true\"")
                                  << QByteArray("X=\"abc\"");
}

void TestVdRxMemoryData::guardarXMLTiposDeCampo() {
    QFETCH(int, tipo);
    QFETCH(int, tamano);
    QFETCH(bool, soloLectura);
    QFETCH(QVariant, valor);
    QFETCH(QByteArray, campo);
    QFETCH(QByteArray, fila);
    TvdRxMemoryData m;
    data::Field* x = m.addField("X", data::FieldType(tipo), tamano);
    m.open();
    m.appendRecord({valor});
    // Set once the row is in, so the value is stored while the field is still writable and the
    // flag matters only for the packet.
    x->setReadOnly(soloLectura);
    QTemporaryDir carpeta;
    m.GuardarXML(carpeta.filePath("x.xml"));
    // The separating space belongs to the attributes: without any, the element must be exactly
    // <FIELD attrname="X">.
    const QByteArray atributos = campo.isEmpty() ? QByteArray() : " " + campo;
    const QByteArray esperado = QByteArray(kCabecera) + "<FIELD attrname=\"X\"" + atributos + ">" +
                                kOrigenVacio + kParametros + "<ROW " + fila + "/>" + kPie;
    QCOMPARE(leer(carpeta.filePath("x.xml")), esperado);
}

// The editable dataset's and memory table's replacements; the value's own '&', '<' and '>'
// are escaped, the references the table writes are not.
void TestVdRxMemoryData::guardarXMLReemplazos_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("escrito");
    QTest::newRow("acentos, diéresis y eñes")
        << "ÁÉÍÓÚáéíóúÑñäëïöü" << QByteArray("AEIOUaeiouNnaeiou");
    // These four keep their identity as references to their code points: 170, 186, 199 and 231.
    QTest::newRow("referencias") << "ªºÇç" << QByteArray("&#170;&#186;&#199;&#231;");
    QTest::newRow("comillas y acentos sueltos") << "\"´`" << QByteArray("'''");
    // CR and LF each become a space, so one Windows line break gives two. The query's table keeps
    // them as they are.
    QTest::newRow("saltos de línea") << "a\r\nb" << QByteArray("a  b");
    QTest::newRow("especiales de XML") << "<a & b>" << QByteArray("&lt;a &amp; b&gt;");
    QTest::newRow("una referencia del propio texto") << "&#170;" << QByteArray("&amp;#170;");
    // Characters outside the replacement table are written in Windows-1252, one byte each: è is
    // E8, € is 80 and Ä is C4. So é loses its accent but è does not, and ä becomes a while Ä
    // stays.
    QTest::newRow("un byte por carácter") << "è€ Ä" << QByteArray("\xE8\x80 \xC4");
}

void TestVdRxMemoryData::guardarXMLReemplazos() {
    QFETCH(QString, texto);
    QFETCH(QByteArray, escrito);
    TvdRxMemoryData m;
    m.addField("T", data::FieldType::String, 40);
    m.open();
    m.appendRecord({texto});
    QTemporaryDir carpeta;
    m.GuardarXML(carpeta.filePath("t.xml"));
    const QByteArray todo = leer(carpeta.filePath("t.xml"));
    // Starting from kParametros pins the row as the first and only one; the header and the field
    // are left to the other cases.
    const QByteArray fila = QByteArray(kParametros) + "<ROW T=\"" + escrito + "\"/>" + kPie;
    QVERIFY2(todo.endsWith(fila), todo.constData());
}

void TestVdRxMemoryData::guardarXMLFueraDeWindows1252Falla() {
    TvdRxMemoryData m;
    m.addField("T", data::FieldType::String, 10);
    m.open();
    // Ł and ź have no Windows-1252 byte and no replacement, so the text cannot be written.
    m.appendRecord({QStringLiteral("Łódź")});
    QTemporaryDir carpeta;
    const QString fichero = carpeta.filePath("t.xml");
    QVERIFY_THROWS_EXCEPTION(std::exception, m.GuardarXML(fichero));
    // The failure must leave no file behind, not even a partial one, and the table must still be
    // on its row.
    QVERIFY(!QFile::exists(fichero));
    QCOMPARE(m.recNo(), 1);
}

// Nothing here needs a window system, since notices go to the scripted service, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestVdRxMemoryData)
#include "tst_vdrxmemorydata.moc"
