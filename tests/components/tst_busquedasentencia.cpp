// The statement surgery of the lookup edit and the search window: the parser, the statements
// built for each search, the count, the re-sort, the window's width; then the same statements
// run on the engine.
#include "components/busqueda/sentenciabusqueda.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QtTest>

#include <memory>

using namespace busqueda;

// QTest::addColumn and QFETCH carry row values through the metatype system, so both request types
// are declared to it. The macro has to stand at global scope, which is why it sits outside the
// anonymous namespace and spells out the full names.
Q_DECLARE_METATYPE(busqueda::PeticionScan)
Q_DECLARE_METATYPE(busqueda::PeticionBusqueda)

namespace {

// The base statement of many rows. It has no WHERE, DISTINCT, GROUP BY or ORDER BY, so whatever of
// these appears in a built statement was put there by the builder.
const QStringList kAgencias{"select CODIGO,", " NOMBRE", "from AGENCIAS"};

// The expected lines with "%C:col:n%" standing for the condition on `col` over texts of n
// characters (its exact text is pinned by condicionLiteral).
QStringList conCondicion(QStringList lineas) {
    // Group 1 takes everything up to the next colon, so a marked column expression cannot hold a
    // colon itself. Group 2 is the length of the bound pattern, wildcards included: "ab" searched
    // as a prefix is "ab%", hence 3.
    static const QRegularExpression marca(QStringLiteral("%C:([^:]+):(\\d+)%"));
    // The list came in by value, so the markers are replaced in a copy and the row's own data
    // stays as written.
    for (QString& l : lineas) {
        QRegularExpressionMatch m;
        // Each turn searches the line from its start again, and the loop ends because the
        // condition put in holds no "%C:" marker. In "%C:A.CODIGO|AP.REFERENCIA_PROVEEDOR:2%" the
        // bar separates two columns that share one condition over texts of 2 characters.
        while ((m = marca.match(l)).hasMatch())
            l.replace(m.capturedStart(), m.capturedLength(),
                      condicionTexto(m.captured(1).split(u'|'), m.captured(2).toInt()));
    }
    return lineas;
}

// Builds a request from a whole statement. ORDER BY and GROUP BY are taken out first because the
// builder has to put its WHERE before them; the columns and the alias are read from the untouched
// statement. The flags for filters, duplicates, articles and purchases keep their defaults, and a
// row that needs one sets it on the result.
PeticionScan scan(const QStringList& sql, int tipo, const QString& texto) {
    // The lines taken out leave empty ones behind, which is why some expected statements below
    // contain "" entries.
    const LineasSeparadas separadas = separarOrdenYGrupo(sql);
    PeticionScan p;
    p.lineas = separadas.lineas;
    p.orderBy = separadas.orderBy;
    p.groupBy = separadas.groupBy;
    p.campoCodigo = columnaCodigo(sql);
    p.campoNombre = columnaNombre(sql);
    p.alias = tablaYAlias(sql).alias;
    p.tipoOrdenacion = tipo;
    p.texto = texto;
    return p;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The first group compares built text; the second
// sends the same builders' output to the database that initTestCase fills. The engine tests only
// read it, so they don't depend on one another.
class TestBusquedaSentencia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void parser_data();
    void parser();
    void condicionLiteral();
    void valoresDelTexto_data();
    void valoresDelTexto();
    void construirScan_data();
    void construirScan();
    void claveEnLaLista_data();
    void claveEnLaLista();
    void textoTecleadoNuncaEnLaSentencia_data();
    void textoTecleadoNuncaEnLaSentencia();
    void construirBusqueda_data();
    void construirBusqueda();
    void sentenciaCuenta();
    void ordenarPor_data();
    void ordenarPor();
    void anchoVentana_data();
    void anchoVentana();
    void anchoColumna_data();
    void anchoColumna();

    void scanEnElMotor_data();
    void scanEnElMotor();
    void cuentaEnElMotor_data();
    void cuentaEnElMotor();
    void busquedaEnElMotor_data();
    void busquedaEnElMotor();
    void ordenEnElMotor();

private:
    // Gives the first column of each row in the order the engine returned it, so a comparison
    // checks the sorting as well as the matching.
    QStringList filas(const QStringList& lineas, const ValoresParametros& valores);
    qint64 cuenta(const QString& sql, const ValoresParametros& valores);

    // Created in initTestCase and dropped in cleanupTestCase; filas and cuenta dereference it
    // without a check, so they can be called only between the two.
    std::unique_ptr<testsupport::TempDatabase> base_;
};

void TestBusquedaSentencia::initTestCase() {
    base_ = std::make_unique<testsupport::TempDatabase>();
    // One transaction object serves both halves: the tables are committed before the inserts are
    // prepared, and the inserts get a commit of their own. This relies on commit() leaving the
    // object usable for further statements.
    db::Transaction t(base_->database());
    const char* const sql[] = {
        "CREATE TABLE AGENCIAS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(4), "
        "NOMBRE VARCHAR(35), GRUPOEMPRESAS INTEGER, EMPRESA INTEGER, TIPO INTEGER)",
        "CREATE TABLE DUPLICADOS (CODIGO VARCHAR(4), NOMBRE VARCHAR(35), GRUPO INTEGER)",
    };
    for (const char* s : sql) {
        db::Statement st(t, QString::fromUtf8(s));
        st.execute();
    }
    t.commit();
    // The values are chosen for the expectations further down. AB, ABC, Ab2 and ab differ in case,
    // with ab alone in group 2; XY12 has a name that starts like those codes; ÑU tests letters
    // beyond ASCII. DUPLICADOS has five rows but three different code and name pairs, since the
    // two B rows differ only in GRUPO. Changing a row means checking every engine test.
    const char* const filas[] = {
        "INSERT INTO AGENCIAS VALUES (1, 'AB', 'Zeta', 1, 1, 1)",
        "INSERT INTO AGENCIAS VALUES (2, 'ABC', 'Alfa', 1, 1, 2)",
        "INSERT INTO AGENCIAS VALUES (3, 'Ab2', 'abeto', 1, 2, 3)",
        "INSERT INTO AGENCIAS VALUES (4, 'ab', 'Beta', 2, 2, 1)",
        "INSERT INTO AGENCIAS VALUES (5, 'XY12', 'Abril', 1, 1, 2)",
        "INSERT INTO AGENCIAS VALUES (6, 'ÑU', 'ñandú', 1, 1, 1)",
        "INSERT INTO DUPLICADOS VALUES ('A', 'Uno', 1)",
        "INSERT INTO DUPLICADOS VALUES ('A', 'Uno', 1)",
        "INSERT INTO DUPLICADOS VALUES ('B', 'Dos', 1)",
        "INSERT INTO DUPLICADOS VALUES ('B', 'Dos', 2)",
        "INSERT INTO DUPLICADOS VALUES ('C', 'Tres', 2)",
    };
    for (const char* s : filas) {
        // The literals hold Ñ and accented letters as UTF-8 bytes; reading them as Latin-1 would
        // store other characters, and the "ñu" search would find nothing.
        db::Statement st(t, QString::fromUtf8(s));
        st.execute();
    }
    t.commit();
}

void TestBusquedaSentencia::cleanupTestCase() {
    // The database goes away here, once the last test has run, and not later with the test object.
    base_.reset();
}

// ---------------------------------------------------------------------------------------------
// Alone

void TestBusquedaSentencia::parser_data() {
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("alias");

    // With no alias in the FROM the table's own name is given back as the alias, so a filter can
    // be prefixed in the same way in either case.
    QTest::newRow("usual form") << QStringList{"select CODIGO,", " NOMBRE,",
                                               " IDAGENCIASTRANSPORTE", "from AGENCIASTRANSPORTE"}
                                << "CODIGO"
                                << "NOMBRE"
                                << "AGENCIASTRANSPORTE"
                                << "AGENCIASTRANSPORTE";
    // The qualifier stays and the AS name goes. The result is used inside a WHERE, where C.CODIGO
    // is valid and the output name COD is not.
    QTest::newRow("alias and AS") << QStringList{"SELECT C.CODIGO AS COD,", "  C.NOMBRE as NOM,",
                                                 "FROM CLIENTES C"}
                                  << "C.CODIGO"
                                  << "C.NOMBRE"
                                  << "CLIENTES"
                                  << "C";
    QTest::newRow("FIRST n skipped")
        << QStringList{"select first 10 CODIGO,", " NOMBRE", "from ALMACENES A"} << "CODIGO"
        << "NOMBRE"
        << "ALMACENES"
        << "A";
    // The keywords and their numbers come before the first column and must not end up in it: the
    // code is A.CODIGO, not "5 SKIP 2 DISTINCT A.CODIGO".
    QTest::newRow("FIRST, SKIP and DISTINCT skipped")
        << QStringList{"Select FIRST 5 SKIP 2 DISTINCT A.CODIGO,", " A.NOMBRE", "From ALMACENES A"}
        << "A.CODIGO"
        << "A.NOMBRE"
        << "ALMACENES"
        << "A";
    QTest::newRow("lowercase keywords")
        << QStringList{"select codigo,", " nombre", "from almacenes a", "where a.grupoempresas = 1"}
        << "codigo"
        << "nombre"
        << "almacenes"
        << "a";
    // The word after the table is a keyword, so it is not taken as an alias. The later T belongs
    // to the joined table and must not be picked up either.
    QTest::newRow("join after the table: no alias")
        << QStringList{"select CODIGO,", " NOMBRE,", " T.CLAVEINTEGRACION",
                       "from AGENCIASTRANSPORTE left outer join TRANS_AGENCIASINTEGRACION T",
                       " on T.ID_AGENCIATRANSPORTE = AGENCIASTRANSPORTE.IDAGENCIASTRANSPORTE"}
        << "CODIGO"
        << "NOMBRE"
        << "AGENCIASTRANSPORTE"
        << "AGENCIASTRANSPORTE";
    QTest::newRow("where after the table: no alias")
        << QStringList{"select CODIGOPRODUCTO,", "  NOMBREPRODUCTO",
                       "from TRANS_AGENCIASPRODUCTOSERVICIO where CLAVEINTEGRACION = '02'"}
        << "CODIGOPRODUCTO"
        << "NOMBREPRODUCTO"
        << "TRANS_AGENCIASPRODUCTOSERVICIO"
        << "TRANS_AGENCIASPRODUCTOSERVICIO";
    QTest::newRow("FROM table AS alias")
        << QStringList{"select CODIGO,", " NOMBRE", "from CLIENTES as C"} << "CODIGO"
        << "NOMBRE"
        << "CLIENTES"
        << "C";
    // The call is kept whole as the code column. The builder needs it that way, both to leave the
    // search condition out and to write ORDER BY MIN(CODIGO).
    QTest::newRow("aggregate code column")
        << QStringList{"select MIN(CODIGO) as CODIGO,", " NOMBRE", "from SERIESDOCUMENTOS S",
                       "group by NOMBRE"}
        << "MIN(CODIGO)"
        << "NOMBRE"
        << "SERIESDOCUMENTOS"
        << "S";
    // Only a comma outside parentheses separates columns; cutting at the first one would give
    // "COALESCE(CODIGO".
    QTest::newRow("comma inside parentheses")
        << QStringList{"select COALESCE(CODIGO, '') as CODIGO,", " NOMBRE", "from ALMACENES"}
        << "COALESCE(CODIGO, '')"
        << "NOMBRE"
        << "ALMACENES"
        << "ALMACENES";
    QTest::newRow("a digit ends the name column")
        << QStringList{"select CODIGO,", " NOMBRE2,", "from ALMACENES"} << "CODIGO"
        << "NOMBRE"
        << "ALMACENES"
        << "ALMACENES";
    // With a single column the name falls back to the code, so a search by name still has a column
    // to work on.
    QTest::newRow("one column: the code is the name")
        << QStringList{"select CODIGO", "from SERIESDOCUMENTOS"} << "CODIGO"
        << "CODIGO"
        << "SERIESDOCUMENTOS"
        << "SERIESDOCUMENTOS";
    // The first FROM in the text is inside parentheses. Taking it would give table CLIENTES with
    // alias X, and the filters would then name a table the outer statement does not have.
    QTest::newRow("a subselect's FROM is not the statement's")
        << QStringList{"select CODIGO,", " NOMBRE,",
                       " (select count(*) from CLIENTES X where X.AGENCIATRANSPORTE = "
                       "A.IDAGENCIASTRANSPORTE) as N",
                       "from AGENCIASTRANSPORTE A"}
        << "CODIGO"
        << "NOMBRE"
        << "AGENCIASTRANSPORTE"
        << "A";
    // In q'{...}' the text ends at }' and not at the next quote. Read as an ordinary literal it
    // would end at "it", and the FROM inside the text would pass for the statement's own.
    QTest::newRow("a q-literal holding a quote and FROM is one text")
        << QStringList{"select q'{it's FROM}' || CODIGO,", " NOMBRE",
                       "from ALMACENES A where A.NOMBRE <> q'[']'"}
        << "q'{it's FROM}' || CODIGO"
        << "NOMBRE"
        << "ALMACENES"
        << "A";
}

void TestBusquedaSentencia::parser() {
    QFETCH(QStringList, lineas);
    QFETCH(QString, codigo);
    QFETCH(QString, nombre);
    QFETCH(QString, tabla);
    QFETCH(QString, alias);
    QCOMPARE(columnaCodigo(lineas), codigo);
    QCOMPARE(columnaNombre(lineas), nombre);
    QCOMPARE(tablaYAlias(lineas).tabla, tabla);
    QCOMPARE(tablaYAlias(lineas).alias, alias);
}

// The only check of the condition's exact text: conCondicion calls condicionTexto itself, so the
// other tests would follow a change in it without noticing. The cast gives each parameter the
// length of the pattern rather than that of the column, and the three branches compare the text as
// typed, in upper case against UPPER of the column, and in lower case.
void TestBusquedaSentencia::condicionLiteral() {
    QCOMPARE(condicionTexto({"CODIGO"}, 3),
             QStringLiteral("(CODIGO LIKE CAST(:VDSCAN_TEXTO AS VARCHAR(3)) OR "
                            "UPPER(CODIGO) LIKE CAST(:VDSCAN_MAYUSCULAS AS VARCHAR(3)) OR "
                            "CODIGO LIKE CAST(:VDSCAN_MINUSCULAS AS VARCHAR(3)))"));
}

void TestBusquedaSentencia::valoresDelTexto_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("contiene");
    QTest::addColumn<QStringList>("valores");
    // A prefix search adds one wildcard at the end. The case change has to work on Ñ too, not just
    // on ASCII letters.
    QTest::newRow("starts with") << "Ñu" << false << QStringList{"Ñu%", "ÑU%", "ñu%"};
    QTest::newRow("contains") << "Ñu" << true << QStringList{"%Ñu%", "%ÑU%", "%ñu%"};
    // Wildcards that the user types are not escaped: "%Cas_" stays a pattern and still gets its
    // final %.
    QTest::newRow("wildcards pass")
        << "%Cas_" << false << QStringList{"%Cas_%", "%CAS_%", "%cas_%"};
}

void TestBusquedaSentencia::valoresDelTexto() {
    QFETCH(QString, texto);
    QFETCH(bool, contiene);
    QFETCH(QStringList, valores);
    const ValoresParametros v = valoresTexto(texto, contiene);
    // The order is checked along with the names, because construirBusqueda's test reads the first
    // parameter as the text in the case it was typed.
    QCOMPARE(v.size(), 3);
    QCOMPARE(v[0].first, QString::fromLatin1(kParamTexto));
    QCOMPARE(v[1].first, QString::fromLatin1(kParamMayusculas));
    QCOMPARE(v[2].first, QString::fromLatin1(kParamMinusculas));
    // The extra parentheses are for the preprocessor, which would otherwise split the macro's
    // arguments at the commas inside the braces.
    QCOMPARE((QStringList{v[0].second.toString(), v[1].second.toString(), v[2].second.toString()}),
             valores);
}

// Expected lines are compared character by character, spacing included; the two spaces in "select
// DISTINCT" are part of what is pinned.
void TestBusquedaSentencia::construirScan_data() {
    QTest::addColumn<PeticionScan>("peticion");
    QTest::addColumn<QStringList>("esperado");

    QTest::newRow("no WHERE: WHERE, DISTINCT, order by the code")
        << scan(kAgencias, 0, "ab")
        << QStringList{"select  DISTINCT CODIGO,", " NOMBRE", "from AGENCIAS", "WHERE %C:CODIGO:3%",
                       "ORDER BY CODIGO"};
    // The parentheses keep the statement's own OR together. Without them AND would bind tighter,
    // and GRUPOEMPRESAS = 1 would let rows through whatever their code.
    QTest::newRow("a WHERE: kept in parentheses, AND")
        << scan(QStringList(kAgencias) << "where GRUPOEMPRESAS = 1 or TIPO = 2", 0, "ab")
        << QStringList{"select  DISTINCT CODIGO,",
                       " NOMBRE",
                       "from AGENCIAS",
                       "WHERE ( GRUPOEMPRESAS = 1 or TIPO = 2",
                       ")",
                       "AND %C:CODIGO:3%",
                       "ORDER BY CODIGO"};
    // The FROM line is cut at the WHERE and keeps the space before it. An empty text still makes
    // the pattern "%", one character long, so the condition is there with length 1.
    QTest::newRow("WHERE in the FROM line")
        << scan({"select CODIGO,", " NOMBRE", "from AGENCIAS where TIPO = 1"}, 0, "")
        << QStringList{"select  DISTINCT CODIGO,", " NOMBRE", "from AGENCIAS ",
                       "WHERE ( TIPO = 1",         ")",       "AND %C:CODIGO:1%",
                       "ORDER BY CODIGO"};
    QTest::newRow("DISTINCT once")
        << scan({"select distinct CODIGO,", " NOMBRE", "from AGENCIAS"}, 0, "a")
        << QStringList{"select distinct CODIGO,", " NOMBRE", "from AGENCIAS", "WHERE %C:CODIGO:2%",
                       "ORDER BY CODIGO"};
    PeticionScan repetidos = scan(kAgencias, 0, "a");
    repetidos.repetidos = true;
    QTest::newRow("no DISTINCT with Repetidos")
        << repetidos
        << QStringList{"select CODIGO,", " NOMBRE", "from AGENCIAS", "WHERE %C:CODIGO:2%",
                       "ORDER BY CODIGO"};
    // The GROUP BY and ORDER BY lines each leave an empty line where they stood and come back
    // after the WHERE. The statement's own ORDER BY is kept, so none is added for the searched
    // column.
    QTest::newRow("GROUP and ORDER at the end")
        << scan({"select CODIGO,", " NOMBRE", "from AGENCIAS", "group by CODIGO, NOMBRE",
                 "order by NOMBRE"},
                1, "b")
        << QStringList{"select  DISTINCT CODIGO,",
                       " NOMBRE",
                       "from AGENCIAS",
                       "",
                       "",
                       "WHERE %C:NOMBRE:2%",
                       "group by CODIGO, NOMBRE",
                       "order by NOMBRE"};
    // An aggregate cannot be tested in a WHERE, so the typed "ab" is ignored and no condition is
    // written. The single empty line is the one GROUP BY left behind.
    QTest::newRow("MIN without condition")
        << scan({"select MIN(CODIGO) as CODIGO,", " GRUPOEMPRESAS", "from AGENCIAS",
                 "group by GRUPOEMPRESAS"},
                0, "ab")
        << QStringList{"select  DISTINCT MIN(CODIGO) as CODIGO,",
                       " GRUPOEMPRESAS",
                       "from AGENCIAS",
                       "",
                       "group by GRUPOEMPRESAS",
                       "ORDER BY MIN(CODIGO)"};
    PeticionScan maximo =
        scan({"select MAX(CODIGO),", " GRUPOEMPRESAS", "from AGENCIAS A", "group by GRUPOEMPRESAS"},
             0, "ab");
    // The condition is left out for the aggregate but the company filter is not. As nothing comes
    // before it, it has to open with WHERE instead of AND.
    maximo.usarEmpresa = true;
    maximo.grupoEmpresas = 3;
    QTest::newRow("MAX with a filter: the filter opens the WHERE")
        << maximo
        << QStringList{
               "select  DISTINCT MAX(CODIGO),", " GRUPOEMPRESAS",         "from AGENCIAS A",     "",
               "WHERE (A.Empresa = 3)",         "group by GRUPOEMPRESAS", "ORDER BY MAX(CODIGO)"};
    QTest::newRow("order 1: the name, ordered by it")
        << scan(kAgencias, 1, "Al")
        << QStringList{"select  DISTINCT CODIGO,", " NOMBRE", "from AGENCIAS", "WHERE %C:NOMBRE:3%",
                       "ORDER BY NOMBRE"};
    // A search for contained text puts a wildcard on both sides: "et" becomes "%et%", 4
    // characters, where order 1 would give 3.
    QTest::newRow("order 2: the name contains")
        << scan(kAgencias, 2, "et")
        << QStringList{"select  DISTINCT CODIGO,", " NOMBRE", "from AGENCIAS", "WHERE %C:NOMBRE:4%",
                       "ORDER BY NOMBRE"};
    // Here the ORDER BY line came after the WHERE, so its empty line falls inside the parentheses,
    // before the closing one.
    QTest::newRow("lowercase keywords") << scan({"select codigo,", " nombre", "from agencias a",
                                                 "where a.tipo = 1", "order by nombre"},
                                                0, "x")
                                        << QStringList{"select  DISTINCT codigo,",
                                                       " nombre",
                                                       "from agencias a",
                                                       "WHERE ( a.tipo = 1",
                                                       "",
                                                       ")",
                                                       "AND %C:codigo:2%",
                                                       "order by nombre"};
    PeticionScan filtros = scan({"select CODIGO,", " NOMBRE", "from AGENCIAS A"}, 0, "");
    filtros.usarEmpresa = true;
    filtros.usarGrupoEmpresas = true;
    // One value feeds both filters: 7 appears under Empresa and under GrupoEmpresas.
    filtros.grupoEmpresas = 7;
    QTest::newRow("company and group filters on the alias")
        << filtros
        << QStringList{"select  DISTINCT CODIGO,", " NOMBRE", "from AGENCIAS A",
                       "WHERE %C:CODIGO:1% AND (A.Empresa = 7) AND (A.GrupoEmpresas = 7)",
                       "ORDER BY CODIGO"};
    PeticionScan articulos = scan({"select A.CODIGO,", " A.NOMBRE", "from ARTICULOS A"}, 1, "c");
    articulos.articulos = true;
    QTest::newRow("articles hide the discontinued")
        << articulos
        << QStringList{"select  DISTINCT A.CODIGO,", " A.NOMBRE", "from ARTICULOS A",
                       "WHERE %C:A.NOMBRE:2% AND (A.DESCATALOGADO = 0)", "ORDER BY A.NOMBRE"};
    // The row above already holds its own copy of the request, so the same variable can be changed
    // and used again.
    articulos.verDescatalogados = true;
    QTest::newRow("articles with the discontinued")
        << articulos
        << QStringList{"select  DISTINCT A.CODIGO,", " A.NOMBRE", "from ARTICULOS A",
                       "WHERE %C:A.NOMBRE:2%", "ORDER BY A.NOMBRE"};
    // The condition covers the code and the supplier's reference, while the order stays on the
    // code alone.
    PeticionScan compras = scan({"select A.CODIGO,", " A.NOMBRE,", " AP.REFERENCIA_PROVEEDOR",
                                 "from ARTICULOS A join ARTICULOSPROVEEDOR AP on 1 = 1"},
                                0, "r");
    compras.compras = true;
    QTest::newRow("purchases search the supplier's reference too")
        << compras
        << QStringList{"select  DISTINCT A.CODIGO,",
                       " A.NOMBRE,",
                       " AP.REFERENCIA_PROVEEDOR",
                       "from ARTICULOS A join ARTICULOSPROVEEDOR AP on 1 = 1",
                       "WHERE %C:A.CODIGO|AP.REFERENCIA_PROVEEDOR:2%",
                       "ORDER BY A.CODIGO"};
    // The engine's grammar wants FIRST n before DISTINCT, so the word cannot simply go straight
    // after "select".
    QTest::newRow("FIRST n: DISTINCT after it")
        << scan({"select FIRST 50 CODIGO,", " NOMBRE", "from AGENCIAS"}, 0, "")
        << QStringList{"select FIRST 50  DISTINCT CODIGO,", " NOMBRE", "from AGENCIAS",
                       "WHERE %C:CODIGO:1%", "ORDER BY CODIGO"};
}

void TestBusquedaSentencia::construirScan() {
    QFETCH(PeticionScan, peticion);
    QFETCH(QStringList, esperado);
    // The prefix is required: inside the class the plain name finds the test slot, which hides the
    // function of the namespace. The same holds for the other functions called with it whose names
    // match a slot.
    const SentenciaScan s = busqueda::construirScan(peticion);
    QCOMPARE(s.lineas, conCondicion(esperado));
    // the count's statement is the same without its ORDER BY line
    QCOMPARE(s.sinOrden, s.lineas.mid(0, s.lineas.size() - 1));
}

// Two questions about a statement: which entries of its list are plain columns, and whether it
// reads from just one table.
void TestBusquedaSentencia::claveEnLaLista_data() {
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<QStringList>("columnas");
    QTest::addColumn<bool>("unaTabla");
    QTest::newRow("alias and key") << QStringList{"select C.CODIGO,", " C.NOMBRE AS N,", " C.ID",
                                                  "from CLIENTES C", "where C.ACTIVO = 1"}
                                   << QStringList{"C.CODIGO", "C.NOMBRE", "C.ID"} << true;
    // UPPER(NOMBRE), ID + 1 and 7 are not plain columns. ID must not be reported just because it
    // occurs inside an expression, since its own value is not in the list.
    QTest::newRow("expressions left out")
        << QStringList{"select FIRST 5 DISTINCT CODIGO,", " UPPER(NOMBRE) AS U,", " ID + 1,", " 7",
                       "from CLIENTES"}
        << QStringList{"CODIGO"} << true;
    QTest::newRow("a join") << QStringList{"select A.CODIGO,", " A.ID", "from ARTICULOS A",
                                           "left join PROVEEDORES P on P.ID = A.PROVEEDOR"}
                            << QStringList{"A.CODIGO", "A.ID"} << false;
    QTest::newRow("two tables") << QStringList{"select A.CODIGO,", " A.ID", "from ARTICULOS A, X"}
                                << QStringList{"A.CODIGO", "A.ID"} << false;
    // A subselect in the FROM does not count as one table, although a single name follows it.
    QTest::newRow("a derived table")
        << QStringList{"select CODIGO,", " ID", "from (select CODIGO, ID from T) D"}
        << QStringList{"CODIGO", "ID"} << false;
    QTest::newRow("ordered") << QStringList{"select codigo, id from agencias order by 1"}
                             << QStringList{"codigo", "id"} << true;
}

void TestBusquedaSentencia::claveEnLaLista() {
    QFETCH(QStringList, lineas);
    QFETCH(QStringList, columnas);
    QFETCH(bool, unaTabla);
    QCOMPARE(busqueda::columnasSeleccion(lineas), columnas);
    QCOMPARE(busqueda::unaSolaTabla(lineas), unaTabla);
    // a listed key leaves DISTINCT out, as Repetidos does
    PeticionScan p = scan(kAgencias, 0, "a");
    // When a key is in the list, no two rows of its table are equal, so DISTINCT would have
    // nothing to drop.
    p.claveEnLista = true;
    // kAgencias has no DISTINCT of its own, so the word could come only from the builder.
    QVERIFY(!busqueda::construirScan(p).lineas.join(u' ').contains("DISTINCT"));
}

// Texts with characters that mean something in SQL: quotes, a comment mark and a parameter's
// colon.
void TestBusquedaSentencia::textoTecleadoNuncaEnLaSentencia_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("quote") << "x' OR '1'='1";
    QTest::newRow("double quote") << "X\"Y";
    QTest::newRow("comment") << "a -- b";
    QTest::newRow("parameter") << ":NOMBRE";
}

void TestBusquedaSentencia::textoTecleadoNuncaEnLaSentencia() {
    QFETCH(QString, texto);
    // The three search kinds: the code starts with, the name starts with, the name contains.
    for (int tipo = 0; tipo < 3; ++tipo) {
        const SentenciaScan s = busqueda::construirScan(scan(kAgencias, tipo, texto));
        QVERIFY(!busqueda::texto(s.lineas).contains(texto));
        // Absence alone would also hold if the text were simply lost; the parameters show that it
        // travels as a value.
        QVERIFY(!s.parametros.isEmpty());
    }
    PeticionBusqueda b;
    b.lineas = kAgencias;
    b.texto = texto;
    QVERIFY(!busqueda::texto(busqueda::construirBusqueda(b).lineas).contains(texto));
}

void TestBusquedaSentencia::construirBusqueda_data() {
    QTest::addColumn<PeticionBusqueda>("peticion");
    QTest::addColumn<QStringList>("esperado");
    QTest::addColumn<QString>("valor");  // the first parameter's value

    PeticionBusqueda p;
    p.lineas = {"select CODIGO,", " NOMBRE,", " IDAGENCIASTRANSPORTE", "from AGENCIASTRANSPORTE"};
    p.texto = "ab";
    // Unlike the scan, this builder adds no DISTINCT.
    QTest::newRow("no ORDER: by the code")
        << p
        << QStringList{"select CODIGO,",          " NOMBRE,",           " IDAGENCIASTRANSPORTE",
                       "from AGENCIASTRANSPORTE", "WHERE %C:CODIGO:3%", "ORDER BY CODIGO"}
        << "ab%";
    PeticionBusqueda grupo = p;
    grupo.filtrarGrupoEmpresas = true;
    grupo.valorGrupoEmpresas = 1;
    QTest::newRow("group filter on the table")
        << grupo
        << QStringList{"select CODIGO,",
                       " NOMBRE,",
                       " IDAGENCIASTRANSPORTE",
                       "from AGENCIASTRANSPORTE",
                       "WHERE %C:CODIGO:3% AND (AGENCIASTRANSPORTE.GrupoEmpresas = 1)",
                       "ORDER BY CODIGO"}
        << "ab%";
    // The company filter takes its value from valorGrupoEmpresas, so 2 ends up under Empresa.
    PeticionBusqueda empresa;
    empresa.lineas = {"select S.CODIGO,", " S.NOMBRE", "from SERIESDOCUMENTOS S",
                      "where S.TIPO = 1", "order by S.NOMBRE"};
    empresa.texto = "A";
    empresa.filtrarEmpresa = true;
    empresa.valorGrupoEmpresas = 2;
    QTest::newRow("WHERE, ORDER kept at the end, company filter on the alias")
        << empresa
        << QStringList{"select S.CODIGO,",
                       " S.NOMBRE",
                       "from SERIESDOCUMENTOS S",
                       "WHERE ( S.TIPO = 1",
                       "",
                       ")",
                       "AND %C:S.CODIGO:2% AND (S.Empresa = 2)",
                       "order by S.NOMBRE"}
        << "A%";
    // Only the first double quote is dropped: X"Y"Z becomes XY"Z, and with its wildcard that makes
    // 5 characters.
    PeticionBusqueda comillas = p;
    comillas.texto = "X\"Y\"Z";
    QTest::newRow("the first double quote leaves the condition")
        << comillas
        << QStringList{"select CODIGO,",          " NOMBRE,",           " IDAGENCIASTRANSPORTE",
                       "from AGENCIASTRANSPORTE", "WHERE %C:CODIGO:5%", "ORDER BY CODIGO"}
        << "XY\"Z%";
    // For an aggregate this builder leaves out the company filter as well, although it is switched
    // on; the scan keeps it in the same case. The empty value in the row stands for no parameters.
    PeticionBusqueda agregado;
    agregado.lineas = {"select max(CODIGO) as CODIGO,", " GRUPOEMPRESAS", "from AGENCIASTRANSPORTE",
                       "group by GRUPOEMPRESAS"};
    agregado.texto = "SEU";
    agregado.filtrarEmpresa = true;
    QTest::newRow("aggregate: no condition and no filter")
        << agregado << QStringList{"select max(CODIGO) as CODIGO,", " GRUPOEMPRESAS",
                                   "from AGENCIASTRANSPORTE",       "",
                                   "group by GRUPOEMPRESAS",        "ORDER BY max(CODIGO)"}
        << QString();
}

void TestBusquedaSentencia::construirBusqueda() {
    QFETCH(PeticionBusqueda, peticion);
    QFETCH(QStringList, esperado);
    QFETCH(QString, valor);
    const SentenciaScan s = busqueda::construirBusqueda(peticion);
    QCOMPARE(s.lineas, conCondicion(esperado));
    // The list may be empty, as for the aggregate, and first() must not be called then.
    QCOMPARE(s.parametros.isEmpty() ? QString() : s.parametros.first().second.toString(), valor);
}

// The statement is wrapped as a derived table whose columns are renamed C1, C2 and so on. The
// given number has to match the select list, and the new names let it hold unnamed expressions or
// two columns called the same.
void TestBusquedaSentencia::sentenciaCuenta() {
    QCOMPARE(busqueda::sentenciaCuenta({"select  DISTINCT CODIGO,", " NOMBRE", "from T"}, 2),
             QStringLiteral("Select count(*) as contador from (\r\nselect  DISTINCT CODIGO,\r\n"
                            " NOMBRE\r\nfrom T\r\n) D (C1, C2)"));
}

void TestBusquedaSentencia::ordenarPor_data() {
    QTest::addColumn<QStringList>("lineas");
    QTest::addColumn<bool>("descendente");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("the ORDER line at the end")
        << QStringList{"select CODIGO,", " NOMBRE", "from T", "ORDER BY CODIGO"} << true
        << QStringList{"select CODIGO,", " NOMBRE", "from T", "ORDER BY 2 DESC;"};
    // The subselect on the second line has an ORDER BY too and must stay as it is; the one
    // replaced is the last. The empty line after it is kept.
    QTest::newRow("the last one, going up")
        << QStringList{"select CODIGO,", " (select first 1 X from Y order by X)", "from T",
                       "order by NOMBRE", ""}
        << false
        << QStringList{"select CODIGO,", " (select first 1 X from Y order by X)", "from T",
                       "ORDER BY 2 ASC;", ""};
    // The column ORDERS contains the word looked for, but the first line is never replaced. With
    // no other candidate the statement comes back unchanged.
    QTest::newRow("never the first line")
        << QStringList{"select ORDERS,", " NOMBRE", "from T"} << false
        << QStringList{"select ORDERS,", " NOMBRE", "from T"};
}

void TestBusquedaSentencia::ordenarPor() {
    QFETCH(QStringList, lineas);
    QFETCH(bool, descendente);
    QFETCH(QStringList, esperado);
    QCOMPARE(busqueda::ordenarPor(lineas, {"2"}, descendente), esperado);
}

// The rows fit six per unit of the sum within limits: 120 gives 720 and 140 gives 840. 200 would
// give 1200 and is held at 1000; 12 would give 72 and is raised to 600, or to 753 with the tariff
// group.
void TestBusquedaSentencia::anchoVentana_data() {
    QTest::addColumn<int>("suma");
    QTest::addColumn<bool>("tarifa");
    QTest::addColumn<int>("ancho");
    QTest::newRow("ten columns of 20") << 200 << false << 1000;
    QTest::newRow("one column 4 Código") << 12 << false << 600;
    QTest::newRow("tariff group, short list") << 12 << true << 753;
    QTest::newRow("tariff group, long list") << 140 << true << 840;
    QTest::newRow("between") << 120 << false << 720;
}

void TestBusquedaSentencia::anchoVentana() {
    QFETCH(int, suma);
    QFETCH(bool, tarifa);
    QFETCH(int, ancho);
    QCOMPARE(busqueda::anchoVentana(suma, tarifa), ancho);
}

// The line is field, width and title separated by @. For "Código", six letters, a width of 7 is
// kept and 4 is widened to 12, the sum used in the window rows above. A width that is not a number
// gives 0.
void TestBusquedaSentencia::anchoColumna_data() {
    QTest::addColumn<QString>("linea");
    QTest::addColumn<int>("ancho");
    QTest::newRow("wide enough") << "NOMBRE@35@Nombre" << 35;
    QTest::newRow("title plus one") << "CODIGO@7@Código" << 7;
    QTest::newRow("narrower than the title") << "CODIGO@4@Código" << 12;
    QTest::newRow("not a number") << "CODIGO@cuatro@Código" << 0;
}

void TestBusquedaSentencia::anchoColumna() {
    QFETCH(QString, linea);
    QFETCH(int, ancho);
    QCOMPARE(busqueda::anchoColumna(linea), ancho);
}

// ---------------------------------------------------------------------------------------------
// On the engine

QStringList TestBusquedaSentencia::filas(const QStringList& lineas,
                                         const ValoresParametros& valores) {
    db::Transaction t(base_->database());
    db::Statement s(t, busqueda::texto(lineas));
    // The values are bound by name, so their order in the list does not matter here.
    for (const auto& v : valores) s.setParam(v.first, v.second);
    s.execute();
    QStringList out;
    while (s.fetch()) out << s.value(0).toString();
    // The cursor is closed before the commit ends the transaction it reads in.
    s.close();
    t.commit();
    return out;
}

qint64 TestBusquedaSentencia::cuenta(const QString& sql, const ValoresParametros& valores) {
    db::Transaction t(base_->database());
    db::Statement s(t, sql);
    for (const auto& v : valores) s.setParam(v.first, v.second);
    s.execute();
    // A count always returns a row; -1 marks the case where none came, and it can match no
    // expected number.
    const qint64 n = s.fetch() ? s.value(0).toLongLong() : -1;
    s.close();
    t.commit();
    return n;
}

void TestBusquedaSentencia::scanEnElMotor_data() {
    QTest::addColumn<PeticionScan>("peticion");
    QTest::addColumn<QStringList>("codigos");

    // The expected order shows that the engine sorts upper case before lower: AB, ABC, Ab2, ab.
    QTest::newRow("code in any case")
        << scan(kAgencias, 0, "ab") << QStringList{"AB", "ABC", "Ab2", "ab"};
    QTest::newRow("accented upper case") << scan(kAgencias, 0, "ñu") << QStringList{"ÑU"};
    // Abril comes before abeto for the same reason, so XY12 is listed ahead of Ab2.
    QTest::newRow("name starts") << scan(kAgencias, 1, "ab") << QStringList{"XY12", "Ab2"};
    QTest::newRow("name contains") << scan(kAgencias, 2, "et") << QStringList{"ab", "AB", "Ab2"};
    QTest::newRow("wildcards skip characters") << scan(kAgencias, 0, "__12") << QStringList{"XY12"};
    // The text has 12 characters and the column 4. The row expects an empty list and no error,
    // which depends on the cast to the pattern's own length.
    QTest::newRow("text longer than the column")
        << scan(kAgencias, 0, "x' OR '1'='1") << QStringList{};
    // The same OR as in the text test, now by its effect: without the parentheses XY12, of type 2,
    // would be listed although its code does not start with AB.
    QTest::newRow("an OR in the statement's WHERE stays apart")
        << scan(QStringList(kAgencias) << "where TIPO = 2 or TIPO = 3", 0, "AB")
        << QStringList{"ABC", "Ab2"};
    PeticionScan grupo = scan({"select A.CODIGO,", " A.NOMBRE", "from AGENCIAS A"}, 0, "a");
    grupo.usarGrupoEmpresas = true;
    grupo.grupoEmpresas = 2;
    QTest::newRow("group filter") << grupo << QStringList{"ab"};
    // "zz" matches no code, yet both groups come back because the aggregate gets no condition. ÑU
    // is the highest code of group 1, as Ñ sorts after the ASCII letters.
    QTest::newRow("aggregate with GROUP BY")
        << scan({"select MAX(CODIGO) as CODIGO,", " GRUPOEMPRESAS", "from AGENCIAS",
                 "group by GRUPOEMPRESAS", "order by GRUPOEMPRESAS"},
                0, "zz")
        << QStringList{"ÑU", "ab"};
}

void TestBusquedaSentencia::scanEnElMotor() {
    QFETCH(PeticionScan, peticion);
    QFETCH(QStringList, codigos);
    const SentenciaScan s = busqueda::construirScan(peticion);
    QCOMPARE(filas(s.lineas, s.parametros), codigos);
}

void TestBusquedaSentencia::cuentaEnElMotor_data() {
    QTest::addColumn<PeticionScan>("peticion");
    QTest::addColumn<qint64>("contador");

    const QStringList duplicados{"select CODIGO,", " NOMBRE", "from DUPLICADOS"};
    // The two B rows count once, because GRUPO, where they differ, is not in the list.
    QTest::newRow("duplicates dropped") << scan(duplicados, 0, "") << qint64(3);
    PeticionScan repetidos = scan(duplicados, 0, "");
    repetidos.repetidos = true;
    QTest::newRow("duplicates kept") << repetidos << qint64(5);
    QTest::newRow("groups") << scan({"select CODIGO,", " count(*) as N", "from DUPLICADOS",
                                     "group by CODIGO"},
                                    0, "")
                            << qint64(3);
    // Group 2 has one B and one C row. B joins both Dos rows and C joins one, which makes three
    // rows; DISTINCT reduces them to two. Both columns are called CODIGO, so the count works only
    // with its renamed columns.
    QTest::newRow("two columns of one name")
        << scan({"select D.CODIGO,", " E.CODIGO", "from DUPLICADOS D",
                 "join DUPLICADOS E on E.NOMBRE = D.NOMBRE", "where D.GRUPO = 2"},
                0, "")
        << qint64(2);
}

// The number of columns is worked out as commas plus one, so "select CODIGO, NOMBRE from
// DUPLICADOS" gives 2. A new row with a comma inside an expression or in its WHERE would make the
// number wrong.
void TestBusquedaSentencia::cuentaEnElMotor() {
    QFETCH(PeticionScan, peticion);
    QFETCH(qint64, contador);
    const SentenciaScan s = busqueda::construirScan(peticion);
    // the count says what the list shows
    const int columnas = peticion.lineas.join(u' ').count(u',') + 1;
    // The count runs on the statement without ORDER BY but with the same parameters, since the
    // condition is still in it.
    QCOMPARE(cuenta(busqueda::sentenciaCuenta(s.sinOrden, columnas), s.parametros), contador);
    QCOMPARE(qint64(filas(s.lineas, s.parametros).size()), contador);
}

void TestBusquedaSentencia::busquedaEnElMotor_data() {
    QTest::addColumn<PeticionBusqueda>("peticion");
    QTest::addColumn<QStringList>("codigos");
    PeticionBusqueda p;
    p.lineas = {"select CODIGO,", " NOMBRE,", " ID", "from AGENCIAS"};
    p.texto = "ab";
    p.filtrarGrupoEmpresas = true;
    p.valorGrupoEmpresas = 1;
    // The code ab matches the text as well, but it belongs to group 2 and the filter removes it.
    QTest::newRow("group 1") << p << QStringList{"AB", "ABC", "Ab2"};
    PeticionBusqueda inyeccion = p;
    inyeccion.texto = "x' OR '1'='1";
    QTest::newRow("quote typed") << inyeccion << QStringList{};
    PeticionBusqueda comillas = p;
    // With the quote dropped the search is for AB, so the result is the same as in the first row.
    comillas.texto = "A\"B";
    QTest::newRow("double quote left out") << comillas << QStringList{"AB", "ABC", "Ab2"};
}

void TestBusquedaSentencia::busquedaEnElMotor() {
    QFETCH(PeticionBusqueda, peticion);
    QFETCH(QStringList, codigos);
    const SentenciaScan s = busqueda::construirBusqueda(peticion);
    QCOMPARE(filas(s.lineas, s.parametros), codigos);
}

void TestBusquedaSentencia::ordenEnElMotor() {
    const SentenciaScan s = busqueda::construirScan(scan(kAgencias, 0, "a"));
    // Only the order line changes, so the parameters of the first statement still fit. Position 2
    // is the name; going down, the names are abeto, Zeta, Beta, Alfa. The run also shows that the
    // engine accepts the semicolon ordenarPor adds.
    const QStringList ordenadas = busqueda::ordenarPor(s.lineas, {"2"}, true);
    QCOMPARE(filas(ordenadas, s.parametros), (QStringList{"Ab2", "AB", "ab", "ABC"}));
}

// The guiless main creates just a core application, as no widget is used here. The moc file has to
// be included because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestBusquedaSentencia)
#include "tst_busquedasentencia.moc"
