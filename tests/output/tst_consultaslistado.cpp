// The template's own data over a fresh host database: a free template whose query reads the
// delivery notes of a date range and whose calculated fields print a total and a joined text,
// printed and read back with pdftotext; texts that are not one SELECT refused in the designer
// and at print time with nothing changed; a selectable procedure that writes stopped by the
// read-only transaction; the printer saved with the template; export and import byte for byte.
#include "output/TDatosInformes.h"
#include "output/TFormConsultasListado.h"
#include "output/TFormEdicionListado.h"
#include "platform/db/statement.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/report/model.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/entornoexpediciones.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QtTest>

using testsupport::EntornoExpediciones;

namespace {

// The notes of 5 and 6 February 2024 (1 to 4 of the sample rows) and what they total.
const QString kRango = QStringLiteral(
    "FROM ALBARANESVENTA WHERE FECHAALBARAN >= '2024-02-05' AND FECHAALBARAN < '2024-02-07'");

// A file that cannot be opened gives the text "<no existe>", not an empty array, so a failed
// comparison shows the cause and a missing file is not taken for an empty one.
QByteArray leer(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// Writes the job to trabajo.pdf in `carpeta`, overwriting the last one, and returns what pdftotext
// prints to its standard output. Any failure to write, start or finish within 60 seconds gives an
// empty string, which then fails the caller's first search for a line.
QString pdfATexto(const QString& carpeta, const QByteArray& pdf) {
    const QString fichero = QDir(carpeta).filePath(QStringLiteral("trabajo.pdf"));
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(pdf);
    // Closed before the process starts: the bytes still in the file's buffer would otherwise be
    // absent from what pdftotext reads.
    f.close();
    QProcess p;
    // "-layout" keeps the fields printed side by side on one line of text; the check of each
    // note's amount depends on it. The final "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fichero, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Two decimals, decimal comma and thousands point, from a whole number of cents.
QString importe(qint64 centimos) {
    // 1234567 cents give "12345", the point goes in at index 2 for "12.345", and the remainder 67
    // completes "12.345,67". The loop stops at index 0, so "123" gets no leading point. The amount
    // must not be negative: the remainder would carry a sign of its own after the comma.
    QString entero = QString::number(centimos / 100);
    for (int i = int(entero.size()) - 3; i > 0; i -= 3) entero.insert(i, u'.');
    return entero + u',' + QStringLiteral("%1").arg(centimos % 100, 2, 10, QLatin1Char('0'));
}

// The vertical position keeps the default of Element. The height of 6 fits the bands of 8 and 10
// that the templates below use.
report::Element campo(double x, double ancho, const QString& expresion) {
    report::Element e;
    e.kind = report::ElementKind::Field;
    e.x = x;
    e.width = ancho;
    e.height = 6;
    e.expression = expresion;
    return e;
}

// A free template over the host database: the notes of a date range given as parameters,
// each with a joined text and its amount with VAT, and the period's total.
report::Report plantillaAlbaranes() {
    // The texts of this template are tied to the checks that print it: the names of the query and
    // the fields, the factor 1.21, the limit of 1000 and the printer are all compared literally
    // elsewhere, so a change here has to be carried there.
    report::Report r;
    r.name = QStringLiteral("Albaranes del periodo");
    r.dataset = QStringLiteral("qAlbaranes");
    report::Query q;
    q.name = QStringLiteral("qAlbaranes");
    q.sql = QStringLiteral(
        "SELECT NUMERO, REFERENCIAALBARAN, IMPORTEALBARAN\r\n"
        "FROM ALBARANESVENTA\r\n"
        "WHERE FECHAALBARAN >= :DESDE AND FECHAALBARAN < :HASTA\r\n"
        "ORDER BY NUMERO");
    // The values are texts in day/month/year order. HASTA is compared with "<", so 07/02/2024
    // leaves out the 7th and the period is the same two days that kRango selects with its ISO
    // dates.
    q.params = {{QStringLiteral("DESDE"), report::ParamKind::Date, QStringLiteral("05/02/2024")},
                {QStringLiteral("HASTA"), report::ParamKind::Date, QStringLiteral("07/02/2024")}};
    r.queries = {q};
    // CONIVA stays a number, so the band can pass it to FORMATO; ETIQUETA is joined text. With
    // NUMERO 12 and the reference R7 it gives "Albarán 12 (R7)", the form the test rebuilds from
    // the database.
    r.calculated = {
        {QStringLiteral("CONIVA"), QStringLiteral("qAlbaranes.IMPORTEALBARAN * 1.21")},
        {QStringLiteral("ETIQUETA"),
         QStringLiteral("\"Albarán \" & qAlbaranes.NUMERO & \" (\" & "
                        "qAlbaranes.REFERENCIAALBARAN & \")\"")}};
    report::Band detalle;
    detalle.height = 8;
    detalle.elements = {campo(0, 90, QStringLiteral("ETIQUETA")),
                        campo(100, 40, QStringLiteral("FORMATO(CONIVA, \"#,##0.00\")"))};
    report::Band resumen;
    resumen.kind = report::BandKind::Summary;
    resumen.height = 10;
    report::Element total = campo(0, 80, QStringLiteral("\"Total: \" & "
                                                        "FORMATO(SUMA(qAlbaranes.IMPORTEALBARAN), "
                                                        "\"#,##0.00\")"));
    // The comparison is strict: a total of exactly 1000 prints "Periodo corto". The test applies
    // the same rule in cents, with 100000.
    report::Element tamano =
        campo(100, 40, QStringLiteral("IF(SUMA(qAlbaranes.IMPORTEALBARAN) > 1000, "
                                      "\"Periodo grande\", \"Periodo corto\")"));
    resumen.elements = {total, tamano};
    r.bands = {detalle, resumen};
    r.printer.printer = QStringLiteral("HP Color");
    return r;
}

// Puts `sql` in the place of the template's query and takes away whatever referred to the old one:
// parameters, calculated fields and the summary band with its sums. What is left prints one field,
// qPeligrosa.NUMERO, so a text that is expected to print must return a column of that name.
report::Report conTexto(const QString& sql) {
    report::Report r = plantillaAlbaranes();
    r.queries[0].name = QStringLiteral("qPeligrosa");
    r.queries[0].sql = sql;
    r.queries[0].params.clear();
    r.dataset = QStringLiteral("qPeligrosa");
    r.calculated.clear();
    r.bands.resize(1);
    r.bands[0].elements = {campo(0, 50, QStringLiteral("qPeligrosa.NUMERO"))};
    return r;
}

}  // namespace

// Each test puts a template in the LISTADO field of a row that is being edited, runs the design or
// print call on it, and then looks at three things: the messages recorded, the captured print jobs
// and the database. The host database and its procedures are made once and shared by all the
// tests, while the data module under test is new for each one and edits are cancelled, so a test
// must leave the tables and Ruvalo.ini as it found them.
class TestConsultasListado : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void libreConConsultaYCalculadosImpresoEnPdf();
    void impresoraDeLaPlantilla_data();
    void impresoraDeLaPlantilla();
    void textoQueNoEsSelect_data();
    void textoQueNoEsSelect();
    void fueraDeLaTransaccion_data();
    void fueraDeLaTransaccion();
    void lecturasAdmitidas_data();
    void lecturasAdmitidas();
    void consultaDetenidaPorLimites_data();
    void consultaDetenidaPorLimites();
    void selectQueEscribeNoCambiaNada_data();
    void selectQueEscribeNoCambiaNada();
    void maestroDetallePorParametro();
    void exportarEImportarMismosBytes();
    void expresionRechazadaEnElDisenador();
    void dialogoDeConsultas();

private:
    data::DataSet& tabla() { return Datos->tListados; }
    // The field follows the current row of LISTADOS, so a test has to locate its row before
    // reading or writing through it.
    data::Field& blob() { return tabla().fieldByName(QStringLiteral("LISTADO")); }
    // Row 1 of LISTADOS, in edit with this template (cancelled after each test).
    void conPlantilla(const report::Report& plantilla);
    // Refused in the designer (not stored) and at print time (nothing printed), with a
    // message naming the query and holding `motivo`.
    void rechazadaEnDisenadorEImpresion(const report::Report& r, const QString& motivo);
    // Notices and errors recorded since the previous call. Calling it consumes them: a second call
    // in a row returns an empty list, so a test that checks them twice must keep the result.
    QStringList nuevos();
    // A snapshot of the delivery notes as one string, for comparing before and after. It includes
    // NOTASALBARAN, the column that the writing texts try to change, and is ordered by the key so
    // that two reads of the same data are equal.
    QString estadoBase() {
        return entorno_->filas(QStringLiteral("SELECT IDALBARANESVENTA, NUMERO, NOTASALBARAN, "
                                              "CAST(IMPORTEALBARAN AS INTEGER) FROM "
                                              "ALBARANESVENTA ORDER BY 1"))
            .join(u'\n');
    }

    std::unique_ptr<EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    QString carpeta_;
    // How many recorded messages nuevos() has already gone through. It only grows, since the
    // record belongs to the environment and lasts for all the tests.
    qsizetype vistos_ = 0;
};

void TestConsultasListado::initTestCase() {
    entorno_ = std::make_unique<EntornoExpediciones>();
    carpeta_ = qEnvironmentVariable("RUVALO_DIR");
    // Gives each note a different whole amount: 105 for id 1, 405 for id 2, 905 for id 3. A row
    // printed with another's amount is therefore noticed, and the casts to INTEGER in the checks
    // lose nothing.
    entorno_->ejecutar(QStringLiteral(
        "UPDATE ALBARANESVENTA SET IMPORTEALBARAN = 100 * IDALBARANESVENTA * IDALBARANESVENTA "
        "+ 5"));
    // a selectable procedure that writes
    entorno_->ejecutar(QStringLiteral(
        "CREATE PROCEDURE PR_PRUEBA_ESCRIBE RETURNS (NUMERO INTEGER) AS BEGIN "
        "UPDATE ALBARANESVENTA SET NOTASALBARAN = 'tocado'; NUMERO = 1; SUSPEND; END"));
    // objects of the database that act outside the transaction or read the passwords
    for (const char* sql : {
             "CREATE VIEW V_PRUEBA_GENERADOR (NUMERO) AS SELECT GEN_ID(GENIDCONTADORSEUR, -50) "
             "FROM RDB$DATABASE",
             "CREATE PROCEDURE PR_PRUEBA_GENERADOR RETURNS (NUMERO INTEGER) AS BEGIN "
             "NUMERO = GEN_ID(GENIDCONTADORSEUR, -50); SUSPEND; END",
             "CREATE FUNCTION F_PRUEBA_GENERADOR RETURNS INTEGER AS BEGIN "
             "RETURN NEXT VALUE FOR GENIDCONTADORSEUR; END",
             "CREATE FUNCTION F_PRUEBA_LLAMA RETURNS INTEGER AS DECLARE N INTEGER; BEGIN "
             "SELECT NUMERO FROM PR_PRUEBA_GENERADOR INTO :N; RETURN N; END",
             "CREATE PROCEDURE PR_PRUEBA_AUTONOMA RETURNS (NUMERO INTEGER) AS BEGIN "
             "IN AUTONOMOUS TRANSACTION DO NUMERO = 1; SUSPEND; END",
             "CREATE PROCEDURE PR_PRUEBA_SENTENCIA RETURNS (NUMERO INTEGER) AS BEGIN "
             "EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' INTO :NUMERO; SUSPEND; END",
             "CREATE VIEW V_PRUEBA_CLAVES (CLAVE) AS SELECT PASSWORDWS FROM "
             "TRANS_AGENCIASINTEGRACION",
             // and one that only reads
             "CREATE VIEW V_PRUEBA_LECTURA (NUMERO, DOBLE) AS SELECT NUMERO, 2 * NUMERO FROM "
             "ALBARANESVENTA"})
        entorno_->ejecutar(QString::fromUtf8(sql));
    // Printing is set to capture, so the jobs end up in a folder that the tests read. The order of
    // the printers matters: ImpresoraSeleccionada is an index into this list, where 0 is Brother.
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet;HP Color");
    // Set once, before init() opens the table for the first time; the later close and open of each
    // test use the same parameter.
    Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), 1);
}

// By now cleanup() has released the data module of the last test, so nothing made by the tests
// still uses the environment when it goes.
void TestConsultasListado::cleanupTestCase() {
    entorno_.reset();
}

// Runs before every data row, not just every test. Reopening the table brings back the stored
// rows, and removing the capture folder lets a test expect exactly one job, or none, without
// counting those of earlier rows.
void TestConsultasListado::init() {
    informes_ = std::make_unique<TDatosInformes>();
    informes_->PrepararTipoListado(0);
    Datos->tListados.close();
    Datos->tListados.open();
    QDir(print::captureFolder()).removeRecursively();
    // The result is dropped on purpose: it moves the mark past messages left by earlier tests or
    // by the lines above, so that the test sees only its own.
    nuevos();
}

void TestConsultasListado::cleanup() {
    // The edited row is never posted, so the template a test put in it is gone before the next one
    // starts. This has to come before the data module is released and before the check below,
    // which returns from the method if it fails.
    if (tabla().editing()) tabla().cancel();
    informes_.reset();
    // An answer left over means that a dialog or question the test prepared for never appeared. It
    // would also be given to the next test's first dialog.
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

// Leaves the row in edit with the template unposted; the print calls read it from the field. A
// QVERIFY that fails here returns only from this helper, and the calling test goes on.
void TestConsultasListado::conPlantilla(const report::Report& plantilla) {
    QVERIFY(tabla().locate(QStringLiteral("IDLISTADOS"), 1));
    tabla().edit();
    blob().setValue(report::write(plantilla));
}

QStringList TestConsultasListado::nuevos() {
    // With 5 messages recorded and 3 already seen, indexes 3 and 4 are looked at. Those of other
    // kinds are left out of the result but still count as seen.
    const QList<ui::Message>& todos = entorno_->mensajes().recorded();
    QStringList textos;
    for (qsizetype i = vistos_; i < todos.size(); ++i)
        if (todos[i].kind == ui::MessageKind::Notice || todos[i].kind == ui::MessageKind::Error)
            textos << todos[i].text;
    vistos_ = todos.size();
    return textos;
}

void TestConsultasListado::libreConConsultaYCalculadosImpresoEnPdf() {
    conPlantilla(plantillaAlbaranes());
    informes_->ImprimirXCopias = 1;
    informes_->ImprimirListado(blob());
    QCOMPARE(nuevos(), QStringList());
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    const QString texto = pdfATexto(carpeta_, trabajos[0].data);

    // what the database holds, read by the test on its own attachment
    const QStringList filas = entorno_->filas(
        QStringLiteral("SELECT NUMERO, REFERENCIAALBARAN, CAST(IMPORTEALBARAN AS INTEGER) ") +
        kRango + QStringLiteral(" ORDER BY NUMERO"));
    // With fewer than two notes, neither the order of the lines nor the sum would be put to the
    // test.
    QVERIFY(filas.size() >= 2);
    qint64 total = 0;
    // Each search starts after the previous hit. The rows come ordered by NUMERO, so finding them
    // all this way also proves that the template printed them in that order.
    qsizetype desde = 0;
    for (const QString& fila : filas) {
        const QStringList v = fila.split(u'|');
        const qint64 euros = v.at(2).toLongLong();
        total += euros * 100;
        const QString linea = QStringLiteral("Albarán %1 (%2)").arg(v.at(0), v.at(1));
        const qsizetype en = texto.indexOf(linea, desde);
        QVERIFY2(en >= 0, qPrintable(linea + QStringLiteral(" no está en:\n") + texto));
        // the amount with VAT on the same line
        const QString lineaPdf = texto.mid(en, texto.indexOf(u'\n', en) - en);
        // The amount is in whole units, so 1.21 times it, in cents, is the amount times 121: 105
        // gives 12705, printed "127,05". Working in integers keeps the expected value free of
        // rounding.
        QVERIFY2(lineaPdf.contains(importe(euros * 121)), qPrintable(lineaPdf));
        desde = en + 1;
    }
    // no note outside the range
    const QStringList fuera = entorno_->filas(
        QStringLiteral("SELECT NUMERO, REFERENCIAALBARAN FROM ALBARANESVENTA WHERE NOT "
                       "(FECHAALBARAN >= '2024-02-05' AND FECHAALBARAN < '2024-02-07')"));
    // Without a note outside the dates the loop below would check nothing and pass.
    QVERIFY(!fuera.isEmpty());
    for (const QString& fila : fuera) {
        const QStringList v = fila.split(u'|');
        const QString linea = QStringLiteral("Albarán %1 (%2)").arg(v.at(0), v.at(1));
        QVERIFY2(!texto.contains(linea), qPrintable(linea));
    }
    // For amounts of 105, 405, 905 and 1605 the total is 302000 cents, printed "3.020,00" and
    // above the limit of the IF.
    QVERIFY2(texto.contains(QStringLiteral("Total: ") + importe(total)), qPrintable(texto));
    QVERIFY(texto.contains(total > 100000 ? QStringLiteral("Periodo grande")
                                          : QStringLiteral("Periodo corto")));
}

// -1 in `elegida` means that no printer was chosen when printing; 0 picks the first of the list in
// Ruvalo.ini. The rows set the order of preference: the chosen one, then the template's if it
// exists here, then the default.
void TestConsultasListado::impresoraDeLaPlantilla_data() {
    QTest::addColumn<QString>("guardada");
    QTest::addColumn<int>("elegida");
    QTest::addColumn<QString>("impresora");
    QTest::newRow("la de la plantilla") << "HP Color" << -1 << "HP Color";
    QTest::newRow("no está aquí: la predeterminada") << "Oficina 3" << -1 << print::defaultPrinter();
    QTest::newRow("la elegida al imprimir manda") << "HP Color" << 0 << "Brother";
}

void TestConsultasListado::impresoraDeLaPlantilla() {
    QFETCH(QString, guardada);
    QFETCH(int, elegida);
    QFETCH(QString, impresora);
    report::Report r = plantillaAlbaranes();
    r.printer.printer = guardada;
    conPlantilla(r);
    // Checks first that the name survives writing and reading the template, so that a wrong
    // printer further down can only come from the choice made at print time.
    QCOMPARE(report::read(blob().value().toByteArray()).printer.printer, guardada);
    informes_->ImpresoraSeleccionada = elegida;
    informes_->ImprimirListado(blob());
    QCOMPARE(nuevos(), QStringList());
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    // If defaultPrinter() gave an empty name, the job's printer is compared with itself and the
    // row only checks that the print went through as one job with no message.
    QCOMPARE(trabajos[0].printer, impresora.isEmpty() ? trabajos[0].printer : impresora);
    QCOMPARE(trabajos[0].copies, 1);
}

void TestConsultasListado::textoQueNoEsSelect_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("UPDATE") << "UPDATE ALBARANESVENTA SET NOTASALBARAN = 'x'";
    QTest::newRow("DELETE") << "DELETE FROM ALBARANESVENTA";
    QTest::newRow("EXECUTE PROCEDURE") << "EXECUTE PROCEDURE PR_PRUEBA_ESCRIBE";
    // A block that returns rows can be opened and fetched like a SELECT, so getting rows back is
    // not enough to accept a text.
    QTest::newRow("EXECUTE BLOCK que devuelve filas")
        << "EXECUTE BLOCK RETURNS (NUMERO INTEGER) AS BEGIN UPDATE ALBARANESVENTA SET "
           "NOTASALBARAN = 'x'; NUMERO = 1; SUSPEND; END";
    QTest::newRow("EXECUTE BLOCK")
        << "EXECUTE BLOCK AS BEGIN UPDATE ALBARANESVENTA SET NOTASALBARAN = 'x'; END";
    // The first statement alone would be acceptable; the text is refused for what follows the
    // semicolon.
    QTest::newRow("SELECT y otra sentencia")
        << "SELECT NUMERO FROM ALBARANESVENTA; DELETE FROM ALBARANESVENTA";
    QTest::newRow("SELECT para actualizar") << "SELECT NUMERO FROM ALBARANESVENTA FOR UPDATE";
}

void TestConsultasListado::textoQueNoEsSelect() {
    QFETCH(QString, sql);
    const QString antes = estadoBase();
    // No particular reason is asked for: an empty `motivo` is contained in any text, so only the
    // opening of the message, with the query's name, is checked.
    rechazadaEnDisenadorEImpresion(conTexto(sql), QString());
    QCOMPARE(estadoBase(), antes);
}

void TestConsultasListado::rechazadaEnDisenadorEImpresion(const report::Report& r,
                                                          const QString& motivo) {
    // in the designer: refused, and the template is not stored
    QVERIFY(tabla().locate(QStringLiteral("IDLISTADOS"), 1));
    // Read while the row still holds what the table has stored, to compare with it after the
    // designer has been refused.
    const QByteArray guardada = blob().value().toByteArray();
    QString fallo;
    // The hook works on the designer while EditarListado has it open. It replaces only the queries
    // and the main dataset, and keeps the outcome of Comprobar to compare with the message the
    // user gets. The cast is to a reference, so any other dialog would throw.
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& disenador = dynamic_cast<TFormEdicionListado&>(d);
        disenador.Cambiar([&](report::Report& l) {
            l.queries = r.queries;
            l.dataset = r.dataset;
        });
        fallo = disenador.Comprobar();
    };
    entorno_->mensajes().addAnswers({"Aceptar"});
    informes_->EditarListado(blob(), false, false);
    QVERIFY2(fallo.contains(QStringLiteral("La consulta qPeligrosa no se puede usar")),
             qPrintable(fallo));
    QVERIFY2(fallo.contains(motivo), qPrintable(fallo));
    // Exactly one message, and the same one that Comprobar gave: accepting must apply the same
    // check and not report the problem twice.
    QCOMPARE(nuevos(), QStringList{fallo});
    QCOMPARE(blob().value().toByteArray(), guardada);
    tabla().cancel();
    // The hook holds references to `fallo` and `r`, which end with this call, so it must not
    // outlive it.
    informes_->AlMostrarDialogo = nullptr;

    // at print time: refused naming the query, nothing printed
    conPlantilla(r);
    // Printing repeats the check by itself, because a template can reach the table without passing
    // through the designer, as conPlantilla does here.
    informes_->ImprimirListado(blob());
    const QStringList avisos = nuevos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].startsWith(QStringLiteral("Error en la impresión del listado ...\r\n"
                                                 "La consulta qPeligrosa no se puede usar")),
             qPrintable(avisos[0]));
    QVERIFY2(avisos[0].contains(motivo), qPrintable(avisos[0]));
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
}

// Texts the engine takes as one SELECT that would move a generator, set the connection's
// variables, run a block or read the couriers' passwords, directly or through a view, a
// procedure or a function of the database: refused before they run. The generators and the
// program's connection are read afterwards over their own connections.
void TestConsultasListado::fueraDeLaTransaccion_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("GEN_ID en las columnas")
        << "SELECT GEN_ID(GENIDCONTADORSEUR, -50) AS NUMERO FROM RDB$DATABASE" << "usa GEN_ID";
    QTest::newRow("GEN_ID en el WHERE")
        << "SELECT NUMERO FROM ALBARANESVENTA WHERE GEN_ID(GENIDCONTADORSEUR, 7) > 0"
        << "usa GEN_ID";
    // The name is in lower case and inside a common table expression, so the search has to ignore
    // case and go beyond the main column list.
    QTest::newRow("GEN_ID en una CTE")
        << "WITH G AS (SELECT gen_id(GENIDCONTADORSEUR, 3) AS N FROM RDB$DATABASE) "
           "SELECT N AS NUMERO FROM G"
        << "usa GEN_ID";
    // The comment is ended by a lone CR. A reader that waited for LF would take the WHERE and its
    // GEN_ID as part of the comment and let the text through.
    QTest::newRow("GEN_ID tras un comentario de línea")
        << "SELECT NUMERO FROM ALBARANESVENTA -- x\rWHERE GEN_ID(GENIDCONTADORSEUR, 1) > 0"
        << "usa GEN_ID";
    // A comment and a line break separate the three words, so they have to be recognised as
    // consecutive tokens; a search for the plain phrase would miss them.
    QTest::newRow("NEXT VALUE FOR")
        << "SELECT NEXT /* */ VALUE\r\nFOR GENIDCONTADORSEUR AS NUMERO FROM RDB$DATABASE"
        << "usa NEXT VALUE FOR";
    QTest::newRow("RDB$SET_CONTEXT")
        << "SELECT RDB$SET_CONTEXT('USER_SESSION', 'RUVALO_PRUEBA', 'x') AS NUMERO "
           "FROM RDB$DATABASE"
        << "usa RDB$SET_CONTEXT";
    // Two readings of one text. If only LF ends a line comment, what remains begins with SELECT;
    // if CR ends it too, the statement is an EXECUTE BLOCK and the SELECT is inside the closing
    // comment. It has to be refused by the second reading.
    QTest::newRow("EXECUTE BLOCK tras un comentario cerrado por CR")
        << "--\rEXECUTE BLOCK RETURNS (NUMERO INTEGER) AS BEGIN NUMERO = "
           "GEN_ID(GENIDCONTADORSEUR, -50); SUSPEND; END /*\nSELECT */"
        << "no se puede usar";
    QTest::newRow("vista que usa GEN_ID") << "SELECT NUMERO FROM V_PRUEBA_GENERADOR"
                                          << "usa GEN_ID en V_PRUEBA_GENERADOR";
    QTest::newRow("procedimiento que usa GEN_ID") << "SELECT NUMERO FROM PR_PRUEBA_GENERADOR"
                                                  << "usa GEN_ID en PR_PRUEBA_GENERADOR";
    QTest::newRow("función que usa NEXT VALUE FOR")
        << "SELECT F_PRUEBA_GENERADOR() AS NUMERO FROM RDB$DATABASE"
        << "usa NEXT VALUE FOR en F_PRUEBA_GENERADOR";
    // Two steps away: the function's own text has no GEN_ID, the procedure it selects from does.
    // The message names the object where the word was found, not the one the query calls.
    QTest::newRow("función que llama a un procedimiento que usa GEN_ID")
        << "SELECT F_PRUEBA_LLAMA() AS NUMERO FROM RDB$DATABASE"
        << "usa GEN_ID en PR_PRUEBA_GENERADOR";
    QTest::newRow("transacción autónoma")
        << "SELECT NUMERO FROM PR_PRUEBA_AUTONOMA" << "usa AUTONOMOUS TRANSACTION";
    QTest::newRow("EXECUTE STATEMENT")
        << "SELECT NUMERO FROM PR_PRUEBA_SENTENCIA" << "usa EXECUTE STATEMENT";
    QTest::newRow("contraseña de una mensajería")
        << "SELECT PASSWORDWS AS NUMERO FROM TRANS_AGENCIASINTEGRACION"
        << "lee PASSWORDWS, una credencial de las mensajerías";
    // The column is only compared, not returned, and is still refused, since the rows that come
    // back would tell its value. It is written in lower case, while the message gives it in
    // capitals.
    QTest::newRow("usuario en el WHERE")
        << "SELECT ID_EMPRESA AS NUMERO FROM TRANS_AGENCIASINTEGRACION "
           "WHERE usuariodws STARTING WITH 'a'"
        << "lee USUARIODWS";
    // No forbidden column is named here; the asterisk brings them in. The next row does the same
    // inside a derived table whose outer query picks only a harmless column.
    QTest::newRow("todas las columnas")
        << "SELECT T.*, 1 AS NUMERO FROM TRANS_AGENCIASINTEGRACION T"
        << "lee TRANS_AGENCIASINTEGRACION con \"*\"";
    QTest::newRow("por una tabla derivada")
        << "SELECT D.ID_EMPRESA AS NUMERO FROM (SELECT * FROM TRANS_AGENCIASINTEGRACION) D"
        << "lee TRANS_AGENCIASINTEGRACION con \"*\"";
    // The view renames the column to CLAVE, so the query's text shows nothing and the view's own
    // text has to be read.
    QTest::newRow("por una vista")
        << "SELECT CLAVE AS NUMERO FROM V_PRUEBA_CLAVES" << "lee PASSWORDWS en V_PRUEBA_CLAVES";
}

void TestConsultasListado::fueraDeLaTransaccion() {
    QFETCH(QString, sql);
    QFETCH(QString, motivo);
    // An increment of 0 reads a generator without moving it. Generators are outside transaction
    // control, so a rollback would not undo a change and the comparison of the tables alone would
    // not show it.
    const QString generadores = QStringLiteral(
        "SELECT GEN_ID(GENIDCONTADORSEUR, 0), GEN_ID(GENIDLISTADOS, 0) FROM RDB$DATABASE");
    const QStringList antes = entorno_->filas(generadores);
    const QString estado = estadoBase();
    rechazadaEnDisenadorEImpresion(conTexto(sql), motivo);
    // A check that fails inside the helper returns only from the helper; without this line the
    // test would go on and pile up failures.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(entorno_->filas(generadores), antes);
    QCOMPARE(estadoBase(), estado);
    // the program's own connection keeps its variables
    db::Statement contexto(entorno_->principal().BaseDatosKESTREL.defaultTransaction(),
                           QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', "
                                          "'RUVALO_PRUEBA') FROM RDB$DATABASE"));
    contexto.execute();
    QVERIFY(contexto.fetch());
    // Variables of USER_SESSION belong to the connection and outlast a transaction. Null here
    // means that the name used in the RDB$SET_CONTEXT row was never set on the program's own
    // connection.
    QVERIFY(contexto.isNull(0));
}

// What only reads still prints: routines and views whose texts read, the couriers' table by
// its other columns, counted, the context read.
void TestConsultasListado::lecturasAdmitidas_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("función de la base") << "SELECT F_LEFT(REFERENCIAALBARAN, 3), NUMERO "
                                           "FROM ALBARANESVENTA";
    QTest::newRow("vista con expresiones") << "SELECT NUMERO, DOBLE FROM V_PRUEBA_LECTURA";
    QTest::newRow("otras columnas de las mensajerías")
        << "SELECT CODIGOCLIENTE, ID_EMPRESA AS NUMERO FROM TRANS_AGENCIASINTEGRACION";
    // The asterisk of COUNT(*) returns no column, so it must not be confused with the "*" that is
    // refused over this same table.
    QTest::newRow("contadas") << "SELECT COUNT(*) AS NUMERO FROM TRANS_AGENCIASINTEGRACION";
    QTest::newRow("contexto leído")
        << "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V, 1 AS NUMERO "
           "FROM RDB$DATABASE";
    // The forbidden words are in comments and in a string literal, where they do nothing; only
    // words that are part of the statement count.
    QTest::newRow("comentarios y palabras vetadas en textos")
        << "-- GEN_ID\r\nSELECT 'NEXT VALUE FOR' AS T, 1 AS NUMERO /* PASSWORDWS */ "
           "FROM RDB$DATABASE";
}

void TestConsultasListado::lecturasAdmitidas() {
    QFETCH(QString, sql);
    conPlantilla(conTexto(sql));
    informes_->ImprimirListado(blob());
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 1);
}

// A query that never ends is cancelled at the time limit of Ruvalo.ini, and one of too many
// rows at the row limit; each stops the print with a message and the next print works.
void TestConsultasListado::consultaDetenidaPorLimites_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("motivo");
    // The product of five system tables has to be counted whole before there is a single row to
    // return.
    QTest::newRow("sin fin")
        << "EsperaConsultaSegundos" << "2"
        << "SELECT COUNT(*) AS NUMERO FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, "
           "RDB$TYPES D, RDB$TYPES E"
        << "ha tardado más de 2 segundos y se ha detenido.";
    // No aggregate here: the time goes in looking for a row that passes the filter on the last
    // table, so the limit has to cover the reading of rows as well.
    QTest::newRow("sin fin en la lectura de las filas")
        << "EsperaConsultaSegundos" << "2"
        << "SELECT A.RDB$TYPE AS NUMERO FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, "
           "RDB$TYPES D, RDB$TYPES E WHERE E.RDB$TYPE < 0"
        << "ha tardado más de 2 segundos y se ha detenido.";
    // The third row is the one that goes beyond the limit of 2. The query is otherwise valid and
    // fast, so only the number of rows can stop it.
    QTest::newRow("demasiadas filas") << "MaximoFilasConsulta" << "2"
                                      << "SELECT NUMERO FROM ALBARANESVENTA"
                                      << "da más de 2 filas, el máximo de un listado.";
}

void TestConsultasListado::consultaDetenidaPorLimites() {
    QFETCH(QString, clave);
    QFETCH(QString, valor);
    QFETCH(QString, sql);
    QFETCH(QString, motivo);
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Listados", clave, valor);
    conPlantilla(conTexto(sql));
    QElapsedTimer reloj;
    reloj.start();
    informes_->ImprimirListado(blob());
    const qint64 tardado = reloj.elapsed();
    // The setting is cleared before the first check. A check that fails returns from the method,
    // and a limit left at 2 would stop the queries of the tests that follow.
    ini.writeString("Listados", clave, QString());
    const QStringList avisos = nuevos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].contains(QStringLiteral("La consulta qPeligrosa no se puede usar: ") +
                                motivo),
             qPrintable(avisos[0]));
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
    // the limit and a wide margin: without the cancel it would run for days
    QVERIFY2(tardado < 2000 + 30000, qPrintable(QString::number(tardado)));
    // Ends the edit of the stopped template, so that conPlantilla can locate the row and edit it
    // again.
    tabla().cancel();

    // the program goes on: the same connection prints the next template
    conPlantilla(plantillaAlbaranes());
    informes_->ImprimirListado(blob());
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(print::capturedJobs(print::captureFolder()).size(), 1);
}

// Selects the engine takes as such, stopped by the read-only transaction.
void TestConsultasListado::selectQueEscribeNoCambiaNada_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("procedimiento que escribe") << "SELECT NUMERO FROM PR_PRUEBA_ESCRIBE";
    QTest::newRow("SELECT que bloquea") << "SELECT NUMERO FROM ALBARANESVENTA WITH LOCK";
}

void TestConsultasListado::selectQueEscribeNoCambiaNada() {
    QFETCH(QString, sql);
    const QString antes = estadoBase();
    conPlantilla(conTexto(sql));
    informes_->ImprimirListado(blob());
    const QStringList avisos = nuevos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].contains(QStringLiteral("qPeligrosa")), qPrintable(avisos[0]));
    // The words come from the engine's own message, which shows that the text passed the earlier
    // checks and that it was the transaction that stopped it.
    QVERIFY2(avisos[0].contains(QStringLiteral("read-only")), qPrintable(avisos[0]));
    QVERIFY(print::capturedJobs(print::captureFolder()).isEmpty());
    QCOMPARE(estadoBase(), antes);
}

void TestConsultasListado::maestroDetallePorParametro() {
    // the caller's label table drives the detail; the query reads each row's note
    informes_->PrepararTipoListado(kTipoEtiquetasAlbaranes);
    // Note 3 goes before note 1, so the pages must follow the order of the label table; ordered by
    // key they would come out the other way round.
    for (int albaran : {3, 1}) informes_->RxMDEtiquetasAlbaranesVenta.appendRecord({albaran});
    report::Report r;
    r.name = QStringLiteral("Notas");
    r.dataset = QStringLiteral("Etiquetas");
    report::Query q;
    q.name = QStringLiteral("qNota");
    q.sql = QStringLiteral("SELECT REFERENCIAALBARAN, IMPORTEALBARAN FROM ALBARANESVENTA "
                           "WHERE IDALBARANESVENTA = :ID");
    // For a parameter of kind Field the value is the name of another dataset's field, not a
    // literal. The query therefore has to run again for each label: with ID 3 for the first and ID
    // 1 for the second.
    q.params = {{QStringLiteral("ID"), report::ParamKind::Field,
                 QStringLiteral("Etiquetas.ALBARANVENTA")}};
    r.queries = {q};
    report::Band detalle;
    detalle.height = 8;
    detalle.elements = {campo(0, 120, QStringLiteral("Etiquetas.ALBARANVENTA & \": \" & "
                                                     "qNota.REFERENCIAALBARAN")),
                        campo(130, 40, QStringLiteral("qNota.IMPORTEALBARAN"))};
    report::Band resumen;
    resumen.kind = report::BandKind::Summary;
    // The sum runs over the labels, adding the amount that qNota had for each, although the query
    // itself holds one row at a time: 905 + 105 gives "Suma 1010".
    resumen.elements = {campo(0, 80, QStringLiteral("\"Suma \" & SUMA(qNota.IMPORTEALBARAN)"))};
    r.bands = {detalle, resumen};
    const report::Document paginas = informes_->PrepararPaginas(r);
    QStringList textos;
    // The texts are taken from the prepared pages, with no printing. The whole list is compared,
    // so an extra text or another order on the first page also fails.
    for (const report::Primitive& p : paginas.pages.at(0).items) textos << p.text;
    const QString ref3 = entorno_->valor(
        QStringLiteral("SELECT REFERENCIAALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 3"))
                             .toString();
    const QString ref1 = entorno_->valor(
        QStringLiteral("SELECT REFERENCIAALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1"))
                             .toString();
    const qint64 imp3 =
        entorno_->valor(QStringLiteral("SELECT CAST(IMPORTEALBARAN AS INTEGER) FROM "
                                       "ALBARANESVENTA WHERE IDALBARANESVENTA = 3"))
            .toLongLong();
    const qint64 imp1 =
        entorno_->valor(QStringLiteral("SELECT CAST(IMPORTEALBARAN AS INTEGER) FROM "
                                       "ALBARANESVENTA WHERE IDALBARANESVENTA = 1"))
            .toLongLong();
    QCOMPARE(textos, (QStringList{QStringLiteral("3: ") + ref3, QString::number(imp3),
                                  QStringLiteral("1: ") + ref1, QString::number(imp1),
                                  QStringLiteral("Suma %1").arg(imp3 + imp1)}));
}

void TestConsultasListado::exportarEImportarMismosBytes() {
    const QByteArray bytes = report::write(plantillaAlbaranes());
    // Reading and writing again must give identical bytes, not just an equal template; the
    // comparisons of the exported and imported files rest on this.
    QCOMPARE(report::write(report::read(bytes)), bytes);
    QVERIFY(bytes.contains("<query name=\"qAlbaranes\""));
    QVERIFY(bytes.contains("<calculated name=\"ETIQUETA\""));
    QVERIFY(bytes.contains("<printer name=\"HP Color\" copies=\"1\" bin=\"auto\" duplex=\"0\"/>"));
    const QString fichero = QDir(carpeta_).filePath(QStringLiteral("albaranes.qr2"));
    conPlantilla(plantillaAlbaranes());
    entorno_->mensajes().addAnswers({fichero, "Cancelar"});
    informes_->SalvarListado(blob(), 0);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(leer(fichero), bytes);
    // Leaves row 1 before moving to row 2. The import goes into another row so that the template
    // found there can only have come from the file.
    tabla().cancel();
    QVERIFY(tabla().locate(QStringLiteral("IDLISTADOS"), 2));
    entorno_->mensajes().addAnswers({fichero, "Aceptar"});
    informes_->CargarListado(blob(), 0);
    QCOMPARE(nuevos(), QStringList());
    QCOMPARE(blob().value().toByteArray(), bytes);
    // The bytes are the same as those exported, and here they are also read back and compared,
    // field by field, with the template built in memory.
    QCOMPARE(report::read(blob().value().toByteArray()), plantillaAlbaranes());
}

void TestConsultasListado::expresionRechazadaEnElDisenador() {
    conPlantilla(plantillaAlbaranes());
    const QByteArray antes = blob().value().toByteArray();
    // Hides the helper campo() inside this method. It is filled within the hook, because the
    // designer's selected element can only be asked for while the dialog is open.
    QString campo;
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& disenador = dynamic_cast<TFormEdicionListado&>(d);
        disenador.Seleccionar(0);  // the detail's first field
        auto* expresion = disenador.findChild<QLineEdit*>(QStringLiteral("PropiedadExpresion"));
        expresion->setText(QStringLiteral("ETIQUETA & (1 + "));
        // setText does not emit editingFinished; it is sent by hand to make the designer take the
        // text as if the user had left the box.
        emit expresion->editingFinished();
        campo = disenador.ElementoSeleccionado()->expression;
        // a calculated field that does not parse is refused when accepting
        disenador.Cambiar([](report::Report& r) {
            r.calculated[0].expression = QStringLiteral("qAlbaranes.IMPORTEALBARAN * * 2");
        });
    };
    entorno_->mensajes().addAnswers({"Aceptar"});
    informes_->EditarListado(blob(), false, false);
    // The rejected text did not reach the element, which keeps the expression it had.
    QCOMPARE(campo, QStringLiteral("ETIQUETA"));
    // Positions count from 1. The first text has 16 characters with its final space, so the
    // missing value is at 17, just past the end. In the second, the name takes 25 characters and
    // the two asterisks are at 27 and 29; the second one is the unexpected one.
    QCOMPARE(nuevos(),
             (QStringList{QStringLiteral("Expresión \"ETIQUETA & (1 + \": error en la "
                                         "expresión, posición 17: falta un valor al final"),
                          QStringLiteral("Campo calculado CONIVA: error en la expresión, "
                                         "posición 29: carácter no esperado \"*\"")}));
    QCOMPARE(blob().value().toByteArray(), antes);
}

void TestConsultasListado::dialogoDeConsultas() {
    // The bands stay in the emptied template and still name the query and the calculated fields.
    // The dialog has to put those back under the same names for the designer's final check to
    // pass.
    const report::Report base = plantillaAlbaranes();
    report::Report vacia = base;
    vacia.queries.clear();
    vacia.calculated.clear();
    vacia.dataset.clear();
    conPlantilla(vacia);
    informes_->AlMostrarDialogo = [&](QDialog& d) {
        auto& disenador = dynamic_cast<TFormEdicionListado&>(d);
        // A second hook, this one of the designer, for the dialog that EditarConsultas opens. The
        // query is created before its parameters are bound and before it is chosen as the main
        // one, as both refer to it by name.
        disenador.AlMostrarDialogo = [&](QDialog& c) {
            auto& consultas = dynamic_cast<TFormConsultasListado&>(c);
            consultas.NuevaConsulta(base.queries[0].name, base.queries[0].sql);
            for (const report::QueryParam& p : base.queries[0].params)
                consultas.EnlazarParametro(p.name, p.kind, p.value);
            for (const report::Calculated& k : base.calculated)
                consultas.NuevoCalculado(k.name, k.expression);
            consultas.ElegirPrincipal(base.queries[0].name);
            QCOMPARE(consultas.Comprobar(), QString());
        };
        disenador.EditarConsultas();
        // The template names no columns of the query apart from the SQL text, so finding this one
        // in the field list shows that the designer obtained them from the new query.
        QVERIFY(disenador.ListaCampos()->findItems(QStringLiteral("qAlbaranes.IMPORTEALBARAN"),
                                                   Qt::MatchExactly)
                    .size() == 1);
        // an update is refused by the dialog
        disenador.AlMostrarDialogo = [&](QDialog& c) {
            auto& consultas = dynamic_cast<TFormConsultasListado&>(c);
            consultas.NuevaConsulta(QStringLiteral("qBorra"),
                                    QStringLiteral("DELETE FROM ALBARANESVENTA"));
        };
        // Opens the dialog again with the replaced hook. The DELETE must be refused without losing
        // the query accepted the first time.
        disenador.EditarConsultas();
    };
    const QString antes = estadoBase();
    // All three answers have to be used up during EditarListado, or cleanup() fails.
    entorno_->mensajes().addAnswers({"Aceptar", "Aceptar", "Aceptar"});
    informes_->EditarListado(blob(), false, false);
    const QStringList avisos = nuevos();
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].startsWith(QStringLiteral("La consulta qBorra no se puede usar")),
             qPrintable(avisos[0]));
    const report::Report despues = report::read(blob().value().toByteArray());
    // Equal to the original list: the accepted query is stored with its parameters, and qBorra is
    // not in it.
    QCOMPARE(despues.queries, base.queries);
    QCOMPARE(despues.calculated, base.calculated);
    QCOMPARE(despues.dataset, base.dataset);
    QCOMPARE(estadoBase(), antes);
}

// Provides main() with the application object that the dialogs need. The class is declared in this
// .cpp, so its generated moc code has to be included after it.
QTEST_MAIN(TestConsultasListado)
#include "tst_consultaslistado.moc"
