// The fixture host database: its scripts, the host functions and procedures, the postal-code
// database, the script runner and the sample-note generator.
#include "fixtures/hostdatabase.h"
#include "fixtures/sampledata.h"
#include "fixtures/sqlscript.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using fixtures::HostDatabase;
using fixtures::HostDatabaseOptions;

namespace {

// Runs one statement without parameters in the caller's transaction. It neither commits nor rolls
// back, so the caller decides whether the change lasts; most tests here end with a rollback to
// leave the shared database as it was.
void exec(db::Transaction& transaction, const QString& sql) {
    db::Statement statement(transaction);
    statement.setVerbatim(true);
    statement.setSql(sql);
    statement.execute();
}

// Gives the first column of the first row, read inside the caller's transaction, so rows not yet
// committed there are seen.
QVariant single(db::Transaction& transaction, const QString& sql) {
    db::Statement statement(transaction, sql);
    statement.execute();
    // No row gives an invalid QVariant, whose toInt() is 0. A check against 0 therefore can't tell
    // a missing row from a stored zero, unless the query is a COUNT, which returns a row even when
    // nothing matches.
    const QVariant value = statement.fetch() ? statement.value(0) : QVariant();
    statement.close();
    return value;
}

// Runs the query in a transaction of its own. It sees committed data but nothing a test has
// pending in another transaction; for that, pass the transaction to the overload above.
QVariant single(db::Database& database, const QString& sql) {
    db::Transaction transaction(database);
    const QVariant value = single(transaction, sql);
    transaction.commit();
    return value;
}

// The first column of every row, trimmed (system-table names are blank-padded).
QStringList column(db::Database& database, const QString& sql) {
    db::Transaction transaction(database);
    db::Statement statement(transaction, sql);
    statement.execute();
    QStringList values;
    while (statement.fetch()) values << statement.value(0).toString().trimmed();
    statement.close();
    transaction.commit();
    // System tables return names in no promised order. The result is sorted here, and expected
    // lists of more than one name go through sorted(), so both sides use the same string order.
    values.sort();
    return values;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Data rows write a null id as -1, since an int column can't hold null. The invalid QVariant made
// here is not equal to QVariant(0), so a procedure that answers 0 where null is wanted fails.
QVariant orNull(int value) {
    return value < 0 ? QVariant() : QVariant(value);
}

}  // namespace

// The tests share one database that initTestCase builds once, and Qt Test runs them in the order
// declared. A test that writes rows to it rolls back, or drops its table, so that later ones still
// find the sample rows they count. sampleNotes leaves its rows in place and runs last. A new test
// that commits changes must clean up after itself or it will upset the exact lists and counts
// checked here.
class TestFixture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // script runner
    void splitScript_data();
    void splitScript();
    void splitScriptKeepsStartLines();
    void runnerStopsAtFirstRefusedStatement();

    // schema
    void hostObjectsAreExactlyTheHostOnes();
    void moduleColumnsAreAbsent_data();
    void moduleColumnsAreAbsent();
    void keysConstraintsAndTriggers();
    void domains_data();
    void domains();
    void logicalDomainDefaultsToZero();
    void versionRowsGetAnIdAbove100();

    // phase A
    void generatorsFollowSampleRows_data();
    void generatorsFollowSampleRows();
    void sampleRowsKeepTheirRules();
    void textIsStoredOneBytePerCharacter();
    void seurFolderIsTheDatabaseFolder();

    // host functions and procedures
    void functions_data();
    void functions();
    void functionErrors_data();
    void functionErrors();
    void weightOfDeliveryNote_data();
    void weightOfDeliveryNote();
    void weightAnswersSelectToo();
    void totalsOfDeliveryNote_data();
    void totalsOfDeliveryNote();
    void costProcedureSignatures_data();
    void costProcedureSignatures();
    void costProceduresChooseAgency_data();
    void costProceduresChooseAgency();

    // side database, attachment, sample notes
    void postalCodeDatabase();
    void detachLetsAnotherProcessOpenTheFile();
    void sampleNotes();

    void cleanupTestCase();

private:
    // Holds the host schema with its sample rows and no module objects;
    // hostObjectsAreExactlyTheHostOnes and moduleColumnsAreAbsent depend on that.
    std::unique_ptr<HostDatabase> host_;
    // Null until the first row of costProceduresChooseAgency creates it; the later rows reuse it,
    // and cleanupTestCase releases it.
    std::unique_ptr<HostDatabase> standIn_;  // with a stand-in of the module's objects
};

void TestFixture::initTestCase() {
    HostDatabaseOptions options;
    // postalCodeDatabase attaches the second file that this option asks for.
    options.withPostalCodes = true;
    // throws with the refused statement and the engine's message if a single one fails
    host_ = std::make_unique<HostDatabase>(options);
    QVERIFY(host_->database().attached());
    QVERIFY(QFileInfo::exists(host_->path()));
    QCOMPARE(QFileInfo(host_->path()).fileName(), QStringLiteral("KESTREL.FDB"));
}

void TestFixture::cleanupTestCase() {
    // Still null when costProceduresChooseAgency was not among the tests run; reset() does nothing
    // then.
    standIn_.reset();
    host_.reset();
}

// ---- script runner ----

void TestFixture::splitScript_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    // The statement comes back without its terminator and without the blanks around it, also when
    // a blank stands before the semicolon.
    QTest::newRow("plain") << "CREATE TABLE A (X INTEGER);\n  INSERT INTO A VALUES (1) ;\n"
                           << QStringList{"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"};
    // A semicolon inside single or double quotes is text. The doubled \"\" is an escaped quote, so
    // the name goes on to d\" and the semicolon in front of it does not end the statement.
    QTest::newRow("terminator inside quotes")
        << "INSERT INTO A VALUES ('a;b');INSERT INTO A VALUES (\"c;\"\"d\");"
        << QStringList{"INSERT INTO A VALUES ('a;b')", "INSERT INTO A VALUES (\"c;\"\"d\")"};
    QTest::newRow("doubled single quote")
        << "SELECT 'it''s; fine' FROM X;" << QStringList{"SELECT 'it''s; fine' FROM X"};
    // Quotes also hide comment markers. If -- were taken as a comment here, the closing quote and
    // the terminator would be lost with the rest of the line.
    QTest::newRow("comment markers inside quotes")
        << "INSERT INTO A VALUES ('--x;', '/*y;*/');"
        << QStringList{"INSERT INTO A VALUES ('--x;', '/*y;*/')"};
    // Comments between statements are dropped whole, so the semicolons in \"a; b\" and \"c;\"
    // neither end a statement nor leave a fragment behind.
    QTest::newRow("comments between statements")
        << "-- a; b\nCREATE TABLE A (X INTEGER); /* c;\n d */ CREATE TABLE B (Y INTEGER);"
        << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"};
    // SET TERM changes the terminator and is not returned itself. While ^ is in force the
    // semicolons of the procedure body are plain text; after SET TERM ; ^ they separate statements
    // again.
    QTest::newRow("set term")
        << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nSELECT 1 FROM R;"
        << QStringList{"CREATE PROCEDURE P AS BEGIN EXIT; END", "SELECT 1 FROM R"};
    // A comment inside a statement is kept, semicolon and all, as it is part of the text sent to
    // the engine. The row also covers a terminator of two characters and SET TERM in lower case.
    QTest::newRow("comment inside a body stays")
        << "set term !! ;\nCREATE PROCEDURE P AS BEGIN -- why; not\n EXIT; END!!\nset term ; !!"
        << QStringList{"CREATE PROCEDURE P AS BEGIN -- why; not\n EXIT; END"};
    // SET SQL DIALECT, SET NAMES and COMMIT are left out of the result. SET GENERATOR also begins
    // with SET but is a statement for the engine, so skipping everything that starts with SET
    // would lose it.
    QTest::newRow("client commands")
        << "SET SQL DIALECT 1;\nSET NAMES UTF8;\nCOMMIT WORK;\ncommit;\nSET GENERATOR G TO 5;"
        << QStringList{"SET GENERATOR G TO 5"};
    // The end of the text closes the last statement, even with no terminator after it.
    QTest::newRow("last statement without terminator") << "SELECT 1 FROM RDB$DATABASE\n"
                                                       << QStringList{"SELECT 1 FROM RDB$DATABASE"};
    // Nothing but terminators, blanks and a comment gives an empty list, not a list of empty
    // statements.
    QTest::newRow("empty statements") << ";;\n ; -- nothing\n" << QStringList{};
}

void TestFixture::splitScript() {
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QStringList got;
    for (const fixtures::ScriptStatement& s : fixtures::splitSqlScript(script)) got << s.sql;
    QCOMPARE(got, statements);
}

void TestFixture::splitScriptKeepsStartLines() {
    const auto statements = fixtures::splitSqlScript(
        "CREATE TABLE A (X INTEGER);\n\n/* two\nlines */\nINSERT INTO A\n VALUES ('x\ny');\n"
        "-- note\nINSERT INTO A VALUES (2);");
    QCOMPARE(statements.size(), size_t(3));
    QCOMPARE(statements[0].line, 1);
    QCOMPARE(statements[1].line, 5);
    QCOMPARE(statements[2].line, 9);
}

void TestFixture::runnerStopsAtFirstRefusedStatement() {
    testsupport::TempDatabase temp;
    const QString script = QStringLiteral(
        "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);\n"
        "INSERT INTO NO_EXISTE VALUES (2);\nINSERT INTO A VALUES (3);\n");
    // QFAIL returns from the test, so reaching it means that the runner swallowed the error or
    // carried on. Only ScriptError is caught; another exception type would fail the test as
    // unexpected.
    try {
        fixtures::runSqlScript(temp.database(), script, QStringLiteral("prueba.sql"));
        QFAIL("the refused statement did not throw");
    } catch (const fixtures::ScriptError& error) {
        QCOMPARE(error.statement().sql, QStringLiteral("INSERT INTO NO_EXISTE VALUES (2)"));
        // The statement's own line within the script, which lets a failure be found in a long
        // file.
        QCOMPARE(error.statement().line, 3);
        QVERIFY2(error.engineMessage().contains(QStringLiteral("NO_EXISTE")),
                 qPrintable(error.engineMessage()));
        // The text of what() has to name both the script and the statement, as it may be all that
        // a log shows.
        const QString what = QString::fromUtf8(error.what());
        QVERIFY(what.contains(QStringLiteral("prueba.sql")));
        QVERIFY(what.contains(QStringLiteral("INSERT INTO NO_EXISTE")));
    }
    // what ran before stays committed; nothing after the failure ran
    QCOMPARE(single(temp.database(), "SELECT COUNT(*) FROM A").toInt(), 1);
}

// ---- schema ----

void TestFixture::hostObjectsAreExactlyTheHostOnes() {
    // The lists are compared whole, so an extra object fails the test just as a missing one does.
    // An object added to the host scripts has to be added here as well.
    db::Database& d = host_->database();
    // the module's own tables, generators and procedures must not exist before its update
    QCOMPARE(column(d, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"),
             sorted({"GRUPOSEMPRESAS",
                     "EMPRESAS",
                     "MONEDAS",
                     "TABLAIVA",
                     "USUARIOS",
                     "ALMACENES",
                     "AGENCIASTRANSPORTE",
                     "FORMASPAGO",
                     "CLIENTES",
                     "PROVEEDORES",
                     "AUXCLIENTES",
                     "DIRECCIONESENVIO",
                     "PAISES",
                     "SERIESDOCUMENTOS",
                     "SERIESFACTURAS",
                     "FACTURASVENTA",
                     "ARTICULOS",
                     "ALBARANESVENTA",
                     "LINEASALBARANVENTA",
                     "CABECERARMACLIENTES",
                     "LINEASRMACLIENTES",
                     "HISTORIAL_RMA",
                     "PEDIDOSVENTA",
                     "LINEASPEDIDOVENTA",
                     "PRESUPUESTOSVENTA",
                     "LINEASPRESUPUESTOVENTA",
                     "ALBARANESVENTA_AUX",
                     "TRANS_AGENCIASINTEGRACION",
                     "TRANS_AGENCIASPRODUCTOSERVICIO",
                     "LISTADOS",
                     "FILTROSBUSQUEDAS",
                     "BDKT"}));
    // System flag 0 marks user objects; without that filter the engine's own generators would be
    // in the list.
    QCOMPARE(column(d, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"),
             sorted({"GENIDAGENCIASTRANSPORTE", "GENIDLISTADOS", "GENIDFILTROSBUSQUEDAS",
                     "GENID_TRANS_AGENCIASINTEGRACION", "GENID_TRANS_AGENCIASPRODUCTOS",
                     "GENIDHISTORIAL_RMA", "GENIDBDKT"}));
    QCOMPARE(
        column(d, "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0"),
        sorted({"F_LEFT", "F_RIGHT", "F_STRINGLENGTH", "F_TRUNCATE", "F_MODULO", "F_DOUBLEABS"}));
    QCOMPARE(column(d, "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0"),
             sorted({"PRPESOALBARAN_AUX", "PRCALCULOALBARANVENTA", "PRCALCULOGASTOSTRANSPORTE",
                     "PRCALCULOGASTOSTRANSPORTERMACLI"}));
    // The one trigger is the one that versionRowsGetAnIdAbove100 exercises.
    QCOMPARE(column(d, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"),
             QStringList{"BDKT_BI0"});
    // The shipment table exists before the module's update, but without rows.
    QCOMPARE(single(d, "SELECT COUNT(*) FROM ALBARANESVENTA_AUX").toInt(), 0);
}

// Each row names a host table and columns that it must not have yet. If a fixture script already
// had one of them, the module's update would no longer be tested as the step that adds it.
void TestFixture::moduleColumnsAreAbsent_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("ALBARANESVENTA")
        << "ALBARANESVENTA"
        << QStringList{"ALBARANVENTA_AUX", "COSTE_PORTES", "NUMERO_PALETS", "NUMERO_BULTOS"};
    QTest::newRow("AGENCIASTRANSPORTE")
        << "AGENCIASTRANSPORTE"
        << QStringList{"SEGURO_MINIMO", "SEGURO_PORCENTAJEPORDEFECTO", "CAMBIO_A_TONELADA_DESDE_KG",
                       "PORCENTAJERECARGOFUEL", "TARIFA_PRECIO_POR_KILO"};
    QTest::newRow("PEDIDOSVENTA") << "PEDIDOSVENTA" << QStringList{"PALETS", "NUMERO_PALETS"};
    QTest::newRow("CABECERARMACLIENTES")
        << "CABECERARMACLIENTES" << QStringList{"ID_DIRECCIONENVIO"};
    QTest::newRow("TRANS_AGENCIASINTEGRACION") << "TRANS_AGENCIASINTEGRACION"
                                               << QStringList{"DECIMALES_PESO_SN",
                                                              "SEUR_FRANQUICIA",
                                                              "SEUR_IMPRESORA_MARCA",
                                                              "SEUR_IMPRESORA_MODELO",
                                                              "SEUR_FORMATO_IMPRESION_ETIQUETA",
                                                              "SEUR_IMPRESION_WS"};
    QTest::newRow("ALBARANESVENTA_AUX") << "ALBARANESVENTA_AUX"
                                        << QStringList{"IDALBARANESVENTA_AUX",
                                                       "EMPRESA",
                                                       "CLIENTE",
                                                       "PROVEEDOR",
                                                       "AGENCIATRANSPORTE",
                                                       "ALMACEN",
                                                       "DIRECCIONENVIO",
                                                       "FECHA",
                                                       "PALETS",
                                                       "STATUSENVIO",
                                                       "PREVISTO",
                                                       "FACTURA",
                                                       "ES_RMA",
                                                       "ID_CABRMACLIENTE",
                                                       "ID_CLIENTEOCASIONAL",
                                                       "SERVICIO_CONTRATADO_SEUR",
                                                       "CODIGOPRODUCTO_SEUR",
                                                       "PLATAFORMADESTINO_SEUR",
                                                       "DESTINOINTERMEDIO",
                                                       "INCIDENCIAS_TRANSPORTE"};
}

void TestFixture::moduleColumnsAreAbsent() {
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    // The name is compared with a blank-padded system column; column() trims the answers so that
    // contains() can match them exactly.
    const QStringList present =
        column(host_->database(), QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                                                 "WHERE RDB$RELATION_NAME = '%1'")
                                      .arg(table));
    // A misspelt or missing table would give no columns at all, and the loop below would then pass
    // without checking anything.
    QVERIFY(!present.isEmpty());
    for (const QString& name : columns)
        QVERIFY2(!present.contains(name), qPrintable(table + "." + name));
}

void TestFixture::keysConstraintsAndTriggers() {
    db::Database& d = host_->database();
    // the module's foreign keys need a primary key on every host table but two
    const QStringList keys =
        column(d,
               "SELECT TRIM(C.RDB$RELATION_NAME) || '.' || TRIM(S.RDB$FIELD_NAME) "
               "FROM RDB$RELATION_CONSTRAINTS C "
               "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
               "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    // One entry appears per key column, so a key of two columns would show up as two entries. The
    // 30 entries cover the 32 host tables except ALBARANESVENTA_AUX and BDKT.
    QCOMPARE(keys, sorted({"GRUPOSEMPRESAS.IDGRUPOSEMPRESAS",
                           "EMPRESAS.IDEMPRESAS",
                           "MONEDAS.IDMONEDAS",
                           "TABLAIVA.IDTABLAIVA",
                           "USUARIOS.IDUSUARIOS",
                           "ALMACENES.IDALMACENES",
                           "AGENCIASTRANSPORTE.IDAGENCIASTRANSPORTE",
                           "FORMASPAGO.IDFORMASPAGO",
                           "CLIENTES.IDCLIENTES",
                           "PROVEEDORES.IDPROVEEDORES",
                           "AUXCLIENTES.IDAUXCLI",
                           "DIRECCIONESENVIO.IDDIRECCIONESENVIO",
                           "PAISES.IDPAISES",
                           "SERIESDOCUMENTOS.IDSERIESDOCUMENTOS",
                           "SERIESFACTURAS.IDSERIESFACTURAS",
                           "FACTURASVENTA.IDFACTURASVENTA",
                           "ARTICULOS.IDARTICULOS",
                           "ALBARANESVENTA.IDALBARANESVENTA",
                           "LINEASALBARANVENTA.IDLINEASALBARANVENTA",
                           "CABECERARMACLIENTES.IDCABRMA",
                           "LINEASRMACLIENTES.IDLINRMA",
                           "HISTORIAL_RMA.IDHISTORIAL_RMA",
                           "PEDIDOSVENTA.IDPEDIDOSVENTA",
                           "LINEASPEDIDOVENTA.IDLINEASPEDIDOVENTA",
                           "PRESUPUESTOSVENTA.IDPRESUPUESTOSVENTA",
                           "LINEASPRESUPUESTOVENTA.IDLINEASPRESUPUESTOVENTA",
                           "TRANS_AGENCIASINTEGRACION.ID_TRANS_AGENCIASINTEGRACION",
                           "TRANS_AGENCIASPRODUCTOSERVICIO.ID_TRANS_AGENCIASPRODUCTOS",
                           "LISTADOS.IDLISTADOS",
                           "FILTROSBUSQUEDAS.IDFILTROSBUSQUEDAS"}));
    // Foreign keys, checks and unique constraints must be absent from the user tables. NOT NULL is
    // also recorded as a constraint in this system table, so the types are listed rather than
    // counting everything.
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                    "WHERE RDB$CONSTRAINT_TYPE IN ('FOREIGN KEY', 'CHECK', 'UNIQUE') AND "
                    "RDB$RELATION_NAME IN (SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                    "WHERE RDB$SYSTEM_FLAG = 0)")
                 .toInt(),
             0);
    // A CHECK on a domain is stored with the field, not among the relation constraints, so the
    // count above would miss it.
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$VALIDATION_SOURCE IS NOT NULL "
                    "AND RDB$SYSTEM_FLAG = 0")
                 .toInt(),
             0);
}

void TestFixture::domains_data() {
    // the module's columns are declared with these; type codes as in RDB$FIELDS
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("type");
    // Counted in characters, with 0 for the types that have no character length; the COALESCE in
    // domains() maps their null to the same 0.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("defaultZero");
    const int smallint = 7, integer = 8, dbl = 27, timestamp = 35, varchar = 37;
    // A local table keeps each domain on one line; the loop at the end turns every entry into a
    // data row named after its domain.
    struct Row {
        const char* name;
        int type;
        int length;
        bool zero;
    };
    const Row rows[] = {
        {"TVDID", integer, 0, false},
        {"TVDLOGICO", smallint, 0, true},
        {"TVDTRIESTADO", smallint, 0, true},
        {"TVDCANTIDAD", dbl, 0, false},
        {"TVDIMPORTE", dbl, 0, false},
        {"TVDPORCENTAJE", dbl, 0, false},
        {"TVDCONTADOR", integer, 0, false},
        {"TVDNIVELACCESO", integer, 0, false},
        {"TVDFECHA", timestamp, 0, false},
        {"TVDCODIGO2", varchar, 2, false},
        {"TVDCODIGO4", varchar, 4, false},
        {"TVDESTADO1", varchar, 1, false},
        {"TVDCODIGOPOSTAL", varchar, 10, false},
        {"TVDPROVINCIA", varchar, 25, false},
        {"TVDLOCALIDAD", varchar, 35, false},
        {"TVDNOMBRE", varchar, 35, false},
        {"TVDDESCRIPCION", varchar, 128, false},
        {"TVDOBSERVACIONES", varchar, 1024, false},
        {"TVDTELEFONO", varchar, 15, false},
        {"TVDNIF", varchar, 20, false},
        {"TVDRAZONSOCIAL", varchar, 50, false},
        {"TVDNOMBRECLIENTE", varchar, 50, false},
        {"TVDDIRECCIONLARGA", varchar, 255, false},
        {"TVDCONCEPTO", varchar, 100, false},
    };
    for (const Row& r : rows) QTest::newRow(r.name) << r.name << r.type << r.length << r.zero;
}

// Reads the domain's definition from the system tables and compares type, character length,
// default and nullability one by one.
void TestFixture::domains() {
    QFETCH(QString, domain);
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(bool, defaultZero);
    db::Transaction transaction(host_->database());
    db::Statement q(transaction,
                    "SELECT RDB$FIELD_TYPE, COALESCE(RDB$CHARACTER_LENGTH, 0), "
                    "RDB$DEFAULT_SOURCE, COALESCE(RDB$NULL_FLAG, 0) FROM RDB$FIELDS "
                    "WHERE RDB$FIELD_NAME = :NOMBRE");
    q.setParam("NOMBRE", domain);
    q.execute();
    // A missing domain stops the test here with its name as the message, before any column is
    // read.
    QVERIFY2(q.fetch(), qPrintable(domain));
    QCOMPARE(q.value(0).toInt(), type);
    QCOMPARE(q.value(1).toInt(), length);
    // The engine keeps the default as source text, with the spacing of the script, so it is
    // simplified before comparing. A domain without a default gives null, which becomes an empty
    // string.
    const QString defaultSource = q.value(2).toString().simplified();
    QCOMPARE(defaultSource, defaultZero ? QStringLiteral("DEFAULT 0") : QString());
    // NOT NULL belongs to the columns, not the domains
    QCOMPARE(q.value(3).toInt(), 0);
}

// Proves with a real insert what domains() only reads from the catalogue: a NOT NULL column takes
// the default of its domain when the insert leaves the column out.
void TestFixture::logicalDomainDefaultsToZero() {
    // shipment rows are inserted without PALETS, a TVDLOGICO NOT NULL column with no default
    // of its own
    db::Database& d = host_->database();
    // The table has to be committed before the insert can use it, as Firebird makes a new table
    // available only once its DDL is committed. The same transaction object later runs the DROP.
    db::Transaction ddl(d);
    exec(ddl, "CREATE TABLE PRUEBA_LOGICO (ID INTEGER, PALETS TVDLOGICO NOT NULL)");
    ddl.commit();
    {
        db::Transaction transaction(d);
        exec(transaction, "INSERT INTO PRUEBA_LOGICO (ID) VALUES (1)");
        QCOMPARE(single(transaction, "SELECT PALETS FROM PRUEBA_LOGICO").toInt(), 0);
        // The insert is undone and its transaction goes out of scope before the DROP, because
        // Firebird refuses to drop a table that is still in use.
        transaction.rollback();
    }
    // Dropping the table keeps the shared schema as the other tests expect it.
    exec(ddl, "DROP TABLE PRUEBA_LOGICO");
    ddl.commit();
}

// Covers the three cases of the insert trigger on BDKT: no id, id 0 and an ordinary id. Only a
// missing one is filled in, from GENIDBDKT.
void TestFixture::versionRowsGetAnIdAbove100() {
    db::Transaction transaction(host_->database());
    exec(transaction, "INSERT INTO BDKT (VERSION, NAME) VALUES (7, 'SIN ID')");
    exec(transaction, "INSERT INTO BDKT (OBJID, VERSION, NAME) VALUES (0, 8, 'CERO')");
    exec(transaction, "INSERT INTO BDKT (OBJID, VERSION, NAME) VALUES (90, 9, 'NOVENTA')");
    const int assigned =
        single(transaction, "SELECT OBJID FROM BDKT WHERE NAME = 'SIN ID'").toInt();
    QVERIFY2(assigned > 100, qPrintable(QString::number(assigned)));
    // GEN_ID with a step of 0 reads the generator without moving it, so the assigned id must be
    // the value the trigger has just drawn.
    QCOMPARE(assigned,
             single(transaction, "SELECT GEN_ID(GENIDBDKT, 0) FROM RDB$DATABASE").toInt());
    // a given id, even 0, is left alone
    QCOMPARE(single(transaction, "SELECT OBJID FROM BDKT WHERE NAME = 'CERO'").toInt(), 0);
    QCOMPARE(single(transaction, "SELECT OBJID FROM BDKT WHERE NAME = 'NOVENTA'").toInt(), 90);
    // The rows go, but the generator keeps its new value, as generators stand outside
    // transactions. No other test may count on an exact value of GENIDBDKT.
    transaction.rollback();
}

// ---- phase A ----

void TestFixture::generatorsFollowSampleRows_data() {
    QTest::addColumn<QString>("generator");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rows");
    QTest::newRow("agencias") << "GENIDAGENCIASTRANSPORTE"
                              << "AGENCIASTRANSPORTE"
                              << "IDAGENCIASTRANSPORTE" << 6;
    QTest::newRow("listados") << "GENIDLISTADOS"
                              << "LISTADOS"
                              << "IDLISTADOS" << 4;
    QTest::newRow("filtros") << "GENIDFILTROSBUSQUEDAS"
                             << "FILTROSBUSQUEDAS"
                             << "IDFILTROSBUSQUEDAS" << 2;
    QTest::newRow("integracion") << "GENID_TRANS_AGENCIASINTEGRACION"
                                 << "TRANS_AGENCIASINTEGRACION"
                                 << "ID_TRANS_AGENCIASINTEGRACION" << 4;
    QTest::newRow("productos") << "GENID_TRANS_AGENCIASPRODUCTOS"
                               << "TRANS_AGENCIASPRODUCTOSERVICIO"
                               << "ID_TRANS_AGENCIASPRODUCTOS" << 11;
    // An empty table: MAX gives null, the COALESCE makes it 0, and the generator must still be at
    // 0.
    QTest::newRow("historial") << "GENIDHISTORIAL_RMA"
                               << "HISTORIAL_RMA"
                               << "IDHISTORIAL_RMA" << 0;
}

// If a generator lagged behind the highest key of the sample rows, the next insert drawing from it
// would hit an id already in use. Both must therefore be equal, and the row count guards against a
// table that was never filled.
void TestFixture::generatorsFollowSampleRows() {
    QFETCH(QString, generator);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(int, rows);
    db::Database& d = host_->database();
    QCOMPARE(single(d, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), rows);
    const int highest =
        single(d, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(key, table)).toInt();
    // A step of 0 reads the value without using one up, so the check can be repeated.
    QCOMPARE(
        single(d, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator)).toInt(),
        highest);
}

void TestFixture::sampleRowsKeepTheirRules() {
    // These checks tie the sample rows to the way the program reads them. Changing a sample name,
    // postal code or courier key can break one of them although the schema stays the same.
    db::Database& d = host_->database();
    // the cash-on-delivery method is found with one single-row LIKE
    QCOMPARE(column(d, "SELECT NOMBRE FROM FORMASPAGO WHERE NOMBRE LIKE '%REEMBOLSO%'"),
             QStringList{"CONTRA REEMBOLSO"});
    // a document's FORMAENVIO is matched LIKE on every agency of every group
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM AGENCIASTRANSPORTE A JOIN AGENCIASTRANSPORTE B "
                    "ON A.NOMBRE LIKE B.NOMBRE AND A.IDAGENCIASTRANSPORTE <> "
                    "B.IDAGENCIASTRANSPORTE")
                 .toInt(),
             0);
    // CONTAINING takes % and _ literally, whereas LIKE treats them as wildcards. A name holding
    // either could match other agencies when it stands on the right of LIKE.
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM AGENCIASTRANSPORTE WHERE NOMBRE CONTAINING '%' "
                    "OR NOMBRE CONTAINING '_' OR CHAR_LENGTH(NOMBRE) > 25")
                 .toInt(),
             0);
    // memory tables of the program hold 20 characters of these names
    QCOMPARE(single(d, "SELECT COUNT(*) FROM CLIENTES WHERE CHAR_LENGTH(NOMBRE) > 20").toInt(), 0);
    QCOMPARE(single(d, "SELECT COUNT(*) FROM PROVEEDORES WHERE CHAR_LENGTH(NOMBRE) > 20").toInt(),
             0);
    QCOMPARE(
        single(d, "SELECT COUNT(*) FROM DIRECCIONESENVIO WHERE CHAR_LENGTH(NOMBRE) > 20").toInt(),
        0);
    // read into an integer field
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM ALMACENES WHERE CODIGOPOSTAL IS NULL OR "
                    "CODIGOPOSTAL SIMILAR TO '%[^0-9]%'")
                 .toInt(),
             0);
    // each courier settings row has an agency of its own, and every key reads as a number
    QCOMPARE(column(d,
                    "SELECT CLAVEINTEGRACION || ':' || ID_AGENCIATRANSPORTE FROM "
                    "TRANS_AGENCIASINTEGRACION I JOIN AGENCIASTRANSPORTE A ON "
                    "A.IDAGENCIASTRANSPORTE = I.ID_AGENCIATRANSPORTE WHERE I.ID_EMPRESA = 1 "
                    "AND CLAVEINTEGRACION SIMILAR TO '[0-9]+'"),
             sorted({"01:1", "02:2", "03:3", "04:4"}));
}

void TestFixture::textIsStoredOneBytePerCharacter() {
    db::Database& d = host_->database();
    QCOMPARE(single(d, "SELECT NOMBRE FROM ALMACENES WHERE IDALMACENES = 1").toString(),
             QStringLiteral("Almacén Central"));
    // \"Almacén Central\" has 15 characters. In UTF-8 the é would take two bytes and give 16, so
    // 15 shows a single-byte character set.
    QCOMPARE(single(d, "SELECT OCTET_LENGTH(NOMBRE) FROM ALMACENES WHERE IDALMACENES = 1").toInt(),
             15);
    QCOMPARE(single(d, "SELECT NOMBRE FROM PAISES WHERE CODIGO = 'ES'").toString(),
             QStringLiteral("España"));
}

// The sample row for key 01 can't hold a fixed path, since the database folder differs per run. It
// must hold the folder of this database with the platform's own separators.
void TestFixture::seurFolderIsTheDatabaseFolder() {
    QCOMPARE(single(host_->database(),
                    "SELECT RUTAFICHEROENVIO FROM TRANS_AGENCIASINTEGRACION "
                    "WHERE CLAVEINTEGRACION = '01'")
                 .toString(),
             QDir::toNativeSeparators(host_->folder()));
}

// ---- host functions and procedures ----

void TestFixture::functions_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("left") << "F_LEFT('ABCDE', 2)" << QVariant(QStringLiteral("AB"));
    QTest::newRow("left beyond length") << "F_LEFT('ABC', 10)" << QVariant(QStringLiteral("ABC"));
    // A negative count gives empty text, the same as zero, and not null or an error. Null comes
    // only from a null argument, as the rows at the end show.
    QTest::newRow("left negative") << "F_LEFT('ABC', -1)" << QVariant(QString());
    QTest::newRow("left zero") << "F_LEFT('ABC', 0)" << QVariant(QString());
    QTest::newRow("right") << "F_RIGHT('ABCDE', 2)" << QVariant(QStringLiteral("DE"));
    QTest::newRow("right beyond length") << "F_RIGHT('ABC', 9)" << QVariant(QStringLiteral("ABC"));
    QTest::newRow("right negative") << "F_RIGHT('ABC', -3)" << QVariant(QString());
    QTest::newRow("length counts trailing blanks") << "F_STRINGLENGTH('AB  ')" << QVariant(4);
    QTest::newRow("length of accented text") << "F_STRINGLENGTH('Almacén')" << QVariant(7);
    QTest::newRow("truncate positive") << "F_TRUNCATE(5.99)" << QVariant(5);
    // Rounding down would give -3, so this row tells truncation from floor.
    QTest::newRow("truncate negative toward zero") << "F_TRUNCATE(-2.7)" << QVariant(-2);
    QTest::newRow("modulo") << "F_MODULO(17, 5)" << QVariant(2);
    // The argument is rounded to a whole number before the division: 12.5 becomes 13 and 13 mod 5
    // is 3, while 10.4 in the next row becomes 10 and leaves 0.
    QTest::newRow("modulo rounds up its argument") << "F_MODULO(12.5, 5)" << QVariant(3);
    QTest::newRow("modulo rounds down its argument") << "F_MODULO(10.4, 5)" << QVariant(0);
    // -7 is -2 * 3 - 1, so the remainder is -1; a modulo that takes the sign of the divisor would
    // give 2.
    QTest::newRow("modulo keeps the sign of a") << "F_MODULO(-7, 3)" << QVariant(-1);
    QTest::newRow("abs") << "F_DOUBLEABS(-3.25)" << QVariant(3.25);
    QTest::newRow("abs positive") << "F_DOUBLEABS(2.5)" << QVariant(2.5);
    // An invalid QVariant stands for SQL null; functions() tests it on a path of its own.
    QTest::newRow("null text") << "F_LEFT(NULL, 2)" << QVariant();
    QTest::newRow("null count") << "F_RIGHT('ABC', NULL)" << QVariant();
    QTest::newRow("null length") << "F_STRINGLENGTH(NULL)" << QVariant();
    QTest::newRow("null truncate") << "F_TRUNCATE(NULL)" << QVariant();
    QTest::newRow("null modulo") << "F_MODULO(NULL, 2)" << QVariant();
    QTest::newRow("null abs") << "F_DOUBLEABS(NULL)" << QVariant();
}

void TestFixture::functions() {
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    const QVariant value =
        single(host_->database(), QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(expression));
    if (!expected.isValid()) {
        QVERIFY2(value.isNull(), qPrintable(value.toString()));
        return;
    }
    QVERIFY(!value.isNull());
    // QVariant compares numbers across types, so 5 and 5.0 would be equal. The type is checked
    // first to make sure that F_TRUNCATE answers an integer and F_DOUBLEABS a double.
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);
}

void TestFixture::functionErrors_data() {
    QTest::addColumn<QString>("expression");
    // 5000000000 is above 2147483647, the largest 32-bit integer, and has to be refused rather
    // than wrapped.
    QTest::newRow("truncate beyond 32 bits") << "F_TRUNCATE(5000000000.0)";
    QTest::newRow("modulo by zero") << "F_MODULO(5, 0)";
}

void TestFixture::functionErrors() {
    QFETCH(QString, expression);
    // The exception leaves single() before its commit. db::Error or a type derived from it is
    // accepted; the wording of the message is not checked.
    QVERIFY_THROWS_EXCEPTION(
        db::Error,
        single(host_->database(), QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(expression)));
}

void TestFixture::weightOfDeliveryNote_data() {
    // lines as "article:quantity1:quantity2;..." with "-" for null; article 1 weighs 2.5 kg
    // (single stock), article 2 10 kg (double stock)
    QTest::addColumn<int>("companyDoubleStock");
    QTest::addColumn<int>("noteCompany");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<double>("kilos");
    // 4 * 2.5 + 1 * 10 = 20: without double stock in the company the first quantity counts for
    // both articles, and the 3 of the second line is ignored.
    QTest::newRow("single stock") << 0 << 1 << "1:4:0;2:1:3" << 20.0;
    // Article 1 keeps single stock, so its 9 is ignored: 4 * 2.5 = 10. Article 2 and the company
    // both keep double stock, so the second quantity replaces the first: 3 * 10 = 30, together 40.
    QTest::newRow("double stock only where both keep it") << 1 << 1 << "1:4:9;2:1:3" << 40.0;
    QTest::newRow("no lines") << 0 << 1 << "" << 0.0;
    // The note belongs to company 2 but the weight is asked for company 1, so its lines must not
    // count.
    QTest::newRow("note of another company") << 0 << 2 << "1:4:0" << 0.0;
    QTest::newRow("missing quantity") << 0 << 1 << "1:-:0;2:2:0" << 20.0;
    // With double stock a null second quantity counts as 0; the procedure does not fall back to
    // the 5 in the first.
    QTest::newRow("second quantity missing") << 1 << 1 << "2:5:-" << 0.0;
    // Article 99 does not exist. Its line adds nothing and must not turn the whole sum into null:
    // 2 * 2.5 = 5 remains.
    QTest::newRow("unknown article") << 0 << 1 << "99:5:0;1:2:0" << 5.0;
}

void TestFixture::weightOfDeliveryNote() {
    QFETCH(int, companyDoubleStock);
    QFETCH(int, noteCompany);
    QFETCH(QString, lines);
    QFETCH(double, kilos);

    db::Transaction transaction(host_->database());
    // Changes a sample row that other tests share, so the rollback at the end matters as much for
    // this update as for the inserted note.
    exec(transaction, QStringLiteral("UPDATE EMPRESAS SET DOBLESTOCK = %1 WHERE IDEMPRESAS = 1")
                          .arg(companyDoubleStock));
    exec(transaction,
         QStringLiteral("INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA) VALUES (9001, %1)")
             .arg(noteCompany));
    int id = 9001;
    for (const QString& line : lines.split(u';', Qt::SkipEmptyParts)) {
        QStringList f = line.split(u':');
        for (QString& v : f)
            if (v == QLatin1String("-")) v = QStringLiteral("NULL");
        // The first arg() fills in the line id, and the three-argument call then fills article and
        // quantities together. The dashes have become NULL by now, written without quotes.
        exec(transaction, QStringLiteral("INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, "
                                         "ALBARANVENTA, ARTICULO, CANTIDADSTOCK1, CANTIDADSTOCK2) "
                                         "VALUES (%1, 9001, %2, %3, %4)")
                              .arg(id++)
                              .arg(f[0], f[1], f[2]));
    }
    db::Statement weight(transaction,
                         "EXECUTE PROCEDURE PRPESOALBARAN_AUX(:PARIDALBARANVENTA, :PAREMPRESA)");
    weight.setParam("PARIDALBARANVENTA", 9001);
    weight.setParam("PAREMPRESA", 1);
    weight.execute();
    // EXECUTE PROCEDURE gives its outputs right after execute(), with no fetch(). The weight must
    // be a number in every row: a note without lines weighs 0, not null.
    QVERIFY(!weight.isNull(0));
    QCOMPARE(weight.value(0).toDouble(), kilos);
    transaction.rollback();
}

// The same procedure has to work in a SELECT too, which yields a row only if its body reaches
// SUSPEND. Exactly one row is wanted, with 2 * 2.5 = 5 kg. Article 1 keeps single stock, so the
// company's own setting does not affect the result.
void TestFixture::weightAnswersSelectToo() {
    db::Transaction transaction(host_->database());
    exec(transaction, "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA) VALUES (9002, 1)");
    exec(transaction,
         "INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, ALBARANVENTA, "
         "ARTICULO, CANTIDADSTOCK1) VALUES (9002, 9002, 1, 2)");
    db::Statement select(transaction, "SELECT PARPESOALBARAN FROM PRPESOALBARAN_AUX(9002, 1)");
    select.execute();
    QVERIFY(select.fetch());
    QCOMPARE(select.value(0).toDouble(), 5.0);
    QVERIFY(!select.fetch());
    // The cursor is closed before its transaction is rolled back.
    select.close();
    transaction.rollback();
}

void TestFixture::totalsOfDeliveryNote_data() {
    QTest::addColumn<QString>("amounts");  // line IMPORTE values, "-" for null
    QTest::addColumn<QVariant>("portes");
    QTest::addColumn<double>("total");
    // The total is the sum of the lines plus the note's freight: 10 + 15.5 + 4 = 29.5.
    QTest::newRow("lines and freight") << "10;15.5" << QVariant(4.0) << 29.5;
    QTest::newRow("no freight") << "10;15.5" << QVariant() << 25.5;
    // A null amount counts as 0 and must not make the sum null: 10 + 1 = 11.
    QTest::newRow("null line amount") << "10;-" << QVariant(1.0) << 11.0;
    QTest::newRow("freight only") << "" << QVariant(7.0) << 7.0;
    // With neither lines nor freight the procedure must write 0. The note starts at 999, so
    // leaving it untouched would fail.
    QTest::newRow("nothing") << "" << QVariant() << 0.0;
}

void TestFixture::totalsOfDeliveryNote() {
    QFETCH(QString, amounts);
    QFETCH(QVariant, portes);
    QFETCH(double, total);
    db::Transaction transaction(host_->database());
    // 999 is a total that no row expects, which shows whether the procedure really wrote the
    // field.
    db::Statement note(transaction,
                       "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, "
                       "IMPORTEALBARAN, PORTES) VALUES (:ID, 1, 999, :PORTES)");
    note.setParam("PORTES", portes);
    note.setParam("ID", 9003);
    note.execute();
    // a second note shows the update stays on its own note
    note.setParam("ID", 9004);
    note.execute();
    int id = 9003;
    for (const QString& amount : amounts.split(u';', Qt::SkipEmptyParts))
        exec(transaction, QStringLiteral("INSERT INTO LINEASALBARANVENTA (IDLINEASALBARANVENTA, "
                                         "ALBARANVENTA, IMPORTE) VALUES (%1, 9003, %2)")
                              .arg(id++)
                              .arg(amount == QLatin1String("-") ? QStringLiteral("NULL") : amount));
    exec(transaction, "EXECUTE PROCEDURE PRCALCULOALBARANVENTA(9003)");
    QCOMPARE(single(transaction,
                    "SELECT IMPORTEALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 9003")
                 .toDouble(),
             total);
    // Note 9004 has the same company and freight but no lines. An update without a condition on
    // the note would have changed its 999 as well.
    QCOMPARE(single(transaction,
                    "SELECT IMPORTEALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 9004")
                 .toDouble(),
             999.0);
    transaction.rollback();
}

void TestFixture::costProcedureSignatures_data() {
    // the module's callers pass these by position and the program binds them by name
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QStringList>("inputs");
    // Both cost procedures return these ten outputs in this order, so one list serves the two
    // rows.
    const QStringList outputs{"PARGASTOSTRANSPORTE", "PARPRECIOTARIFA",  "PARPRECIOREEXPEDICION",
                              "PARPESOSALIDA",       "PARAGENCIASALIDA", "PARCAMBIOAGENCIA",
                              "PARNOTRABAJA",        "PARNOMBREZONA",    "PARCPDESTINO",
                              "PARLOCALIDADDESTINO"};
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("albaran") << "PRCALCULOGASTOSTRANSPORTE"
                             << QStringList{"PARIDAGENCIA", "PARIDALMACEN", "PARIDCLIENTE",
                                            "PARIDALBARAN", "PAREMPRESA",   "PARKILOS",
                                            "ESALBARAN",    "SERVIDASN",    "PARPALETS"}
                             << outputs;
    QTest::newRow("rma") << "PRCALCULOGASTOSTRANSPORTERMACLI"
                         << QStringList{"PARIDAGENCIA",    "PARIDALMACEN", "PARIDCLIENTE",
                                        "PARIDRMACLIENTE", "PAREMPRESA",   "PARKILOS",
                                        "PARCLIENTEAUX",   "PARPALETS"}
                         << outputs;
    QTest::newRow("peso") << "PRPESOALBARAN_AUX" << QStringList{"PARIDALBARANVENTA", "PAREMPRESA"}
                          << QStringList{"PARPESOALBARAN"};
    // This procedure has no outputs; it writes its result to the note, as totalsOfDeliveryNote
    // checks.
    QTest::newRow("calculo") << "PRCALCULOALBARANVENTA" << QStringList{"PARIDALBARANVENTA"}
                             << QStringList{};
}

void TestFixture::costProcedureSignatures() {
    QFETCH(QString, procedure);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, outputs);
    db::Transaction transaction(host_->database());
    QStringList in, out;
    // Inputs and outputs are kept in the order reported and are not sorted. Callers pass arguments
    // by position, so two swapped parameters must fail the test although the names are all there.
    for (const db::ProcedureParameter& p : db::procedureParameters(transaction, procedure))
        (p.output ? out : in) << p.name;
    QCOMPARE(in, inputs);
    QCOMPARE(out, outputs);
    transaction.commit();
}

void TestFixture::costProceduresChooseAgency_data() {
    // The cost procedures need the module's schema: a stand-in gives the shipment its key and
    // agency columns and prices with "agency * 100 + kilos". The note belongs to client 1
    // (agency 5); the return to client 2 (agency 1) or to occasional client 1.
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<int>("paridAgencia");
    QTest::addColumn<bool>("hasShipment");
    QTest::addColumn<int>("shipmentAgency");  // -1: null
    QTest::addColumn<QString>("formaEnvio");  // of the note
    QTest::addColumn<int>("returnAgency");    // -1: null
    QTest::addColumn<int>("occasional");
    QTest::addColumn<int>("agency");  // expected PARAGENCIASALIDA, -1: null
    QTest::addColumn<int>("cambio");
    QTest::addColumn<double>("cost");

    // A known agency passed by the caller wins over the shipment's agency 1 and over FORMAENVIO: 4
    // * 100 + 10 kg = 410.
    QTest::newRow("note: given agency")
        << false << 4 << true << 1 << "TIPSA" << -1 << 0 << 4 << 0 << 410.0;
    // Agency 99 does not exist and is treated like the 0 of the next row, so the shipment's agency
    // 1 is used: 1 * 100 + 10 = 110.
    QTest::newRow("note: unknown given agency falls through")
        << false << 99 << true << 1 << "TIPSA" << -1 << 0 << 1 << 0 << 110.0;
    QTest::newRow("note: the shipment's agency")
        << false << 0 << true << 1 << "TIPSA" << -1 << 0 << 1 << 0 << 110.0;
    // Only when the shipment has no agency does the note's FORMAENVIO decide; the agency named MRW
    // has id 4.
    QTest::newRow("note: agency named by FORMAENVIO")
        << false << 0 << true << -1 << "MRW" << -1 << 0 << 4 << 0 << 410.0;
    // With FORMAENVIO null as well, the agency of client 1 is the last resort: 5 * 100 + 10 = 510.
    QTest::newRow("note: the client's agency")
        << false << 0 << true << -1 << "" << -1 << 0 << 5 << 0 << 510.0;
    // The agency is still found by name, but without a shipment nothing can be priced: the cost is
    // 0 and PARCAMBIOAGENCIA is 1.
    QTest::newRow("note: no shipment")
        << false << 0 << false << -1 << "MRW" << -1 << 0 << 4 << 1 << 0.0;
    // A return asks in a similar order: the shipment's agency 2 comes before the 3 on the return
    // itself, which in turn comes before the client's.
    QTest::newRow("return: the shipment's agency")
        << true << 0 << true << 2 << "" << 3 << 0 << 2 << 0 << 210.0;
    QTest::newRow("return: its own agency")
        << true << 0 << true << -1 << "" << 3 << 0 << 3 << 0 << 310.0;
    QTest::newRow("return: the client's agency")
        << true << 0 << true << -1 << "" << -1 << 0 << 1 << 0 << 110.0;
    // An occasional client has no agency to fall back on, so the agency is null. The cost is 0 and
    // PARCAMBIOAGENCIA is 1, although a shipment exists.
    QTest::newRow("return: occasional client has none")
        << true << 0 << true << -1 << "" << -1 << 1 << -1 << 1 << 0.0;
}

void TestFixture::costProceduresChooseAgency() {
    QFETCH(bool, isReturn);
    QFETCH(int, paridAgencia);
    QFETCH(bool, hasShipment);
    QFETCH(int, shipmentAgency);
    QFETCH(QString, formaEnvio);
    QFETCH(int, returnAgency);
    QFETCH(int, occasional);
    QFETCH(int, agency);
    QFETCH(int, cambio);
    QFETCH(double, cost);

    // module objects may not enter the shared fixture
    if (!standIn_) {
        standIn_ = std::make_unique<HostDatabase>();
        fixtures::runSqlScript(
            standIn_->database(),
            "ALTER TABLE ALBARANESVENTA ADD ALBARANVENTA_AUX INTEGER;\n"
            "ALTER TABLE ALBARANESVENTA_AUX ADD IDALBARANESVENTA_AUX INTEGER, "
            "ADD AGENCIATRANSPORTE INTEGER;\n"
            "SET TERM ^ ;\n"
            "CREATE PROCEDURE PRCALCULOTRANSPORTENOALBARAN (PARIDALMACEN INTEGER, "
            "PARIDCLIENTE INTEGER, PARIDALBARANVENTA_AUX INTEGER, PAREMPRESA INTEGER, "
            "PARESPROVEEDOR SMALLINT, PARAGENCIA INTEGER, PARKILOS DOUBLE PRECISION, "
            "PARPALETS INTEGER) RETURNS (PARGASTOSTRANSPORTE DOUBLE PRECISION, "
            "PARPRECIOTARIFA DOUBLE PRECISION, PARPRECIOREEXPEDICION DOUBLE PRECISION, "
            "PARPESOSALIDA DOUBLE PRECISION, PARAGENCIASALIDA INTEGER, PARCAMBIOAGENCIA "
            "SMALLINT, PARNOTRABAJA SMALLINT, PARNOMBREZONA VARCHAR(25), PARCPDESTINO "
            "VARCHAR(10), PARLOCALIDADDESTINO VARCHAR(35)) AS BEGIN "
            "PARGASTOSTRANSPORTE = PARAGENCIA * 100 + PARKILOS; PARPRECIOTARIFA = 7; "
            "PARPRECIOREEXPEDICION = 0; PARPESOSALIDA = PARKILOS; PARAGENCIASALIDA = -1; "
            "PARCAMBIOAGENCIA = 0; PARNOTRABAJA = 0; PARNOMBREZONA = 'PENINSULA'; "
            "PARCPDESTINO = '08'; PARLOCALIDADDESTINO = 'MADRID'; SUSPEND; END^\n"
            "SET TERM ; ^\n");
    }

    db::Transaction transaction(standIn_->database());
    // Shipment 500 is inserted in every case. When hasShipment is false the note and the return
    // simply don't point to it, so the procedures must follow the link and not just find a row.
    const QString shipment = hasShipment ? QStringLiteral("500") : QStringLiteral("NULL");
    exec(transaction,
         QStringLiteral("INSERT INTO ALBARANESVENTA_AUX (IDALBARANESVENTA_AUX, "
                        "AGENCIATRANSPORTE, CPDESTINO_TRANSPORTE, "
                        "DESTINATARIO_POBLACION) VALUES (500, %1, '08019', "
                        "'BARCELONA')")
             .arg(shipmentAgency < 0 ? QStringLiteral("NULL") : QString::number(shipmentAgency)));
    // The note and the return both get id 9100 but different clients, so a procedure reading the
    // wrong table would choose another agency: client 1 leads to 510, client 2 to 110.
    db::Statement note(transaction,
                       "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, EMPRESA, "
                       "CLIENTE, FORMAENVIO, ALBARANVENTA_AUX) VALUES (9100, 1, 1, "
                       ":FORMAENVIO, :EXPEDICION)");
    // An empty table cell stands for a null FORMAENVIO, not for an empty text.
    note.setParam("FORMAENVIO", formaEnvio.isEmpty() ? QVariant() : QVariant(formaEnvio));
    note.setParam("EXPEDICION", hasShipment ? QVariant(500) : QVariant());
    note.execute();
    exec(transaction,
         QStringLiteral("INSERT INTO CABECERARMACLIENTES (IDCABRMA, EMPRESA, CLIENTE, "
                        "CLIENTEOCASIONALSN, AGENCIATRANSPORTE, ALBARANVENTA_AUX) VALUES (9100, 1, "
                        "%1, %2, %3, %4)")
             .arg(occasional ? 1 : 2)
             .arg(occasional)
             .arg(returnAgency < 0 ? QStringLiteral("NULL") : QString::number(returnAgency))
             .arg(shipment));

    db::Statement call(transaction);
    // The two procedures take different inputs. Those they share are set once after the branches,
    // so a parameter that is new to only one of them belongs inside its branch.
    if (isReturn) {
        call.setSql(
            "EXECUTE PROCEDURE PRCALCULOGASTOSTRANSPORTERMACLI(:PARIDAGENCIA, "
            ":PARIDALMACEN, :PARIDCLIENTE, :PARIDRMACLIENTE, :PAREMPRESA, :PARKILOS, "
            ":PARCLIENTEAUX, :PARPALETS)");
        call.setParam("PARIDRMACLIENTE", 9100);
        call.setParam("PARCLIENTEAUX", occasional);
        // some callers pass the return id here: it must not matter
        call.setParam("PARIDCLIENTE", 9100);
    } else {
        call.setSql(
            "EXECUTE PROCEDURE PRCALCULOGASTOSTRANSPORTE(:PARIDAGENCIA, :PARIDALMACEN, "
            ":PARIDCLIENTE, :PARIDALBARAN, :PAREMPRESA, :PARKILOS, :ESALBARAN, "
            ":SERVIDASN, :PARPALETS)");
        call.setParam("PARIDALBARAN", 9100);
        call.setParam("PARIDCLIENTE", 1);
        call.setParam("ESALBARAN", 1);
        call.setParam("SERVIDASN", 0);
    }
    call.setParam("PARIDAGENCIA", paridAgencia);
    call.setParam("PARIDALMACEN", 1);
    call.setParam("PAREMPRESA", 1);
    call.setParam("PARKILOS", 10.0);
    call.setParam("PARPALETS", 0);
    call.execute();
    // Outputs are read by name, so these checks don't depend on their order;
    // costProcedureSignatures is the test that fixes it.
    auto out = [&call](const char* name) {
        return call.value(call.columnIndex(QString::fromLatin1(name)));
    };

    QCOMPARE(out("PARAGENCIASALIDA"), orNull(agency));
    QCOMPARE(out("PARCAMBIOAGENCIA").toInt(), cambio);
    QCOMPARE(out("PARGASTOSTRANSPORTE").toDouble(), cost);
    // The weight comes back in every case, also when no price could be worked out.
    QCOMPARE(out("PARPESOSALIDA").toDouble(), 10.0);
    if (cambio == 0) {
        // the shipment's full destination, not the module's prefix and zone locality
        QCOMPARE(out("PARCPDESTINO").toString(), QStringLiteral("08019"));
        QCOMPARE(out("PARLOCALIDADDESTINO").toString(), QStringLiteral("BARCELONA"));
        QCOMPARE(out("PARNOMBREZONA").toString(), QStringLiteral("PENINSULA"));
        QCOMPARE(out("PARPRECIOTARIFA").toDouble(), 7.0);
    } else {
        QVERIFY(out("PARCPDESTINO").isNull());
        QCOMPARE(out("PARPRECIOTARIFA").toDouble(), 0.0);
    }
    // The rows use fixed ids (500 and 9100), so without the rollback the next data row would
    // collide with them.
    transaction.rollback();
}

// ---- side database, attachment, sample notes ----

void TestFixture::postalCodeDatabase() {
    // The postal-code file must lie in the same folder as the host database. Both sides are made
    // absolute so that only the location counts, not how the path is written.
    QCOMPARE(QFileInfo(host_->postalCodesPath()).absolutePath(),
             QDir(host_->folder()).absolutePath());
    QCOMPARE(QFileInfo(host_->postalCodesPath()).fileName(),
             QStringLiteral("CODIGOS_POSTALES.FDB"));
    // A separate connection is used, as this is a database file of its own and not part of host_.
    db::Database postal;
    postal.attach(host_->postalCodesPath(), fixtures::kUser, fixtures::kPassword);
    QCOMPARE(
        single(postal, "SELECT COUNT(*) FROM CODIGOS_POSTALES WHERE CODIGOPAIS = 'ES'").toInt(),
        10);
    QCOMPARE(single(postal,
                    "SELECT LOCALIDAD || '/' || PROVINCIA FROM CODIGOS_POSTALES "
                    "WHERE CODIGOPOSTAL = '08172'")
                 .toString(),
             QStringLiteral("SANT CUGAT DEL VALLES/BARCELONA"));
    QCOMPARE(column(postal, "SELECT CODIGOPOSTAL FROM CODIGOS_POSTALES WHERE LOCALIDAD = 'MADRID'"),
             sorted({"28001", "28008", "28009", "28021"}));
    // the locality picker adds rows with the next generator value
    QCOMPARE(single(postal, "SELECT GEN_ID(GENIDCODIGOS_POSTALES, 0) FROM RDB$DATABASE").toInt(),
             10);
    postal.detach();
}

void TestFixture::detachLetsAnotherProcessOpenTheFile() {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    // The test needs the Firebird command-line client. Where it is missing the test is skipped,
    // not failed.
    if (isql.isEmpty()) QSKIP("isql-fb is not installed");
    // The file must be released first: the point is that another process can open it while this
    // one still runs.
    host_->detach();
    QVERIFY(!host_->database().attached());

    QProcess process;
    process.start(isql,
                  {QStringLiteral("-q"), QStringLiteral("-user"), fixtures::kUser, host_->path()});
    QVERIFY(process.waitForStarted());
    // The label is joined to the count, so the check can search the output for \"EMPRESAS=2\"
    // without depending on column headings or layout.
    process.write("SELECT 'EMPRESAS=' || COUNT(*) FROM EMPRESAS;\nQUIT;\n");
    // Closing the input lets the client see the end of its commands and finish instead of waiting
    // for more.
    process.closeWriteChannel();
    // Gives up after 60 seconds, so a client blocked on the file makes the test fail and not hang.
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("EMPRESAS=2")),
             qPrintable(output + QString::fromLocal8Bit(process.readAllStandardError())));

    // sampleNotes uses host_ next and needs it attached; the count afterwards shows that the
    // connection really works again.
    host_->reattach();
    QVERIFY(host_->database().attached());
    QCOMPARE(single(host_->database(), "SELECT COUNT(*) FROM EMPRESAS").toInt(), 2);
}

void TestFixture::sampleNotes() {
    db::Database& d = host_->database();
    // Taken first so that the check afterwards holds however many notes are already there.
    const int before = single(d, "SELECT COUNT(*) FROM ALBARANESVENTA").toInt();
    const fixtures::SampleNotesResult first = fixtures::insertSampleDeliveryNotes(d, 300);
    QCOMPARE(first.count, 300);
    // The ids must form one closed range, since the queries below select this run's notes by first
    // and last id alone.
    QCOMPARE(first.lastId - first.firstId + 1, 300);
    QCOMPARE(single(d, "SELECT COUNT(*) FROM ALBARANESVENTA").toInt(), before + 300);

    // Appended to the queries below, which must therefore name ALBARANESVENTA as V and add further
    // conditions with AND. BETWEEN includes both ends.
    const QString ours = QStringLiteral(" WHERE V.IDALBARANESVENTA BETWEEN %1 AND %2")
                             .arg(first.firstId)
                             .arg(first.lastId);
    // of the run's company and series, numbered one after another
    QCOMPARE(single(d, "SELECT COUNT(DISTINCT NUMERO) FROM ALBARANESVENTA V" + ours +
                           " AND V.EMPRESA = 1 AND V.SERIEDOCUMENTO = 1 AND V.ALMACEN = 1 "
                           "AND V.ESTADO = 'C'")
                 .toInt(),
             300);
    // 300 different numbers whose highest and lowest lie 299 apart leave no room for a gap.
    QCOMPARE(single(d, "SELECT MAX(NUMERO) - MIN(NUMERO) FROM ALBARANESVENTA V" + ours).toInt(),
             299);
    // every FORMAENVIO names exactly one agency, as the module's triggers need
    QCOMPARE(single(d, "SELECT COUNT(*) FROM ALBARANESVENTA V" + ours +
                           " AND 1 <> (SELECT COUNT(*) FROM AGENCIASTRANSPORTE A "
                           "WHERE A.NOMBRE LIKE V.FORMAENVIO)")
                 .toInt(),
             0);
    // customers of the company's group, their own copy columns and their own addresses
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM ALBARANESVENTA V JOIN CLIENTES C ON C.IDCLIENTES = "
                    "V.CLIENTE AND C.GRUPOEMPRESAS = 1 AND C.NOMBRE = V.NOMBRECLIENTE AND "
                    "C.LOCALIDAD = V.LOCALIDADCLIENTE AND C.CODIGOPOSTAL = "
                    "V.CODIGOPOSTALCLIENTE" +
                        ours)
                 .toInt(),
             300);
    // The LEFT JOIN keeps notes whose address does not exist, and IS DISTINCT FROM counts them,
    // since null differs from a client id. A plain <> would give unknown and let them pass.
    QCOMPARE(single(d,
                    "SELECT COUNT(*) FROM ALBARANESVENTA V LEFT JOIN DIRECCIONESENVIO E ON "
                    "E.IDDIRECCIONESENVIO = V.DIRECCIONENVIO" +
                        ours +
                        " AND V.DIRECCIONENVIO IS NOT NULL AND E.CLIENTE IS DISTINCT FROM "
                        "V.CLIENTE")
                 .toInt(),
             0);
    // Guards the checks above against passing on uniform data: more than one customer must occur,
    // and some notes must have a delivery address.
    QVERIFY(single(d, "SELECT COUNT(DISTINCT CLIENTE) FROM ALBARANESVENTA V" + ours).toInt() > 1);
    QVERIFY(single(d, "SELECT COUNT(*) FROM ALBARANESVENTA V" + ours +
                          " AND V.DIRECCIONENVIO IS NOT NULL")
                .toInt() > 0);

    // a second run continues after the first
    const fixtures::SampleNotesResult second = fixtures::insertSampleDeliveryNotes(d, 5);
    // Ids and document numbers both go on without a gap, so repeated runs add notes and never
    // clash with earlier ones.
    QCOMPARE(second.firstId, first.lastId + 1);
    QCOMPARE(second.firstNumber, first.firstNumber + 300);
}

QTEST_GUILESS_MAIN(TestFixture)
#include "tst_fixture.moc"
