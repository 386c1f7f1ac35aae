// The real program, started as the host starts it, headless.
#include "fixtures/hostdatabase.h"
#include "support/programa.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using testsupport::EjecutarRuvalo;

namespace {

// Builds a full command line of twelve arguments, of which only positions 0, 2 and 7 (counted from
// zero) vary. Position 5 is the password: tests look for "secreto" in the output and one test
// overwrites that index, so the order here must not shift.
QStringList argumentos(const QString& baseDatos, const QString& modo, const QString& empresa = "1") {
    return {empresa, "1", baseDatos, "1", "SYSDBA", "secreto", "0", modo, "0", "0", "0", "ALM"};
}

// All recorded lines as one text. It serves both as the failure message and as the place to search
// for words that must not appear.
QString volcado(const testsupport::Ejecucion& e) { return e.lineas.join('\n'); }

}  // namespace

// The tests share no state: they run the program as a separate process through EjecutarRuvalo and
// judge it by how it ended and by its recorded lines. Those lines are picked by kind with con():
// "MENSAJE" for message boxes, "TITULO" for the window caption and "ESTADO" for status texts.
class TestPrograma : public QObject {
    Q_OBJECT

private slots:
    void sinArgumentos();
    void modoDesconocidoAbreLaVentanaPrincipal();
    void sinFicheroSeurSeAnotaYSigue();
    void baseDatosInexistente();
    void argumentoNoNumerico();
    void ochoArgumentos();
    void contrasenaFueraDeWindows1252NoSeMuestra();
    void nombreDeBaseLargoDaUnMensajeLimpio();
    void arranqueSinBibliotecasDeUsoOcasional();
};

void TestPrograma::sinArgumentos() {
    const auto e = EjecutarRuvalo({});
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    QCOMPARE(e.con("MENSAJE"),
             QStringList{"Transportes: Esta aplicación sólo puede ejecutarse desde Kestrel SQL."});
    QVERIFY2(e.con("TITULO").isEmpty(), qPrintable(volcado(e)));
}

void TestPrograma::modoDesconocidoAbreLaVentanaPrincipal() {
    fixtures::HostDatabaseOptions opciones;
    opciones.withPostalCodes = true;
    fixtures::HostDatabase host(opciones);
    host.detach();
    const auto e = EjecutarRuvalo(argumentos(host.path(), "Desconocido"));
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    // Comparing with a list of one element checks the text and also that the caption was recorded
    // exactly once.
    QCOMPARE(e.con("TITULO"),
             QStringList{"Ruvalo        Distribuciones Levante SL        Grupo Demo"});
    QVERIFY2(e.con("ESTADO").isEmpty(), qPrintable(volcado(e)));
    QVERIFY2(e.con("MENSAJE").isEmpty(), qPrintable(volcado(e)));
    // the password given on the command line appears nowhere
    QVERIFY(!volcado(e).contains("secreto"));
}

void TestPrograma::sinFicheroSeurSeAnotaYSigue() {
    fixtures::HostDatabaseOptions opciones;
    opciones.withPostalCodes = true;
    fixtures::HostDatabase host(opciones);
    host.detach();
    // QFile::remove returns false for a file that is not there, so this also proves the fixture
    // had supplied it and that its absence is due to this line.
    QVERIFY(QFile::remove(QDir(host.folder()).filePath(QStringLiteral("DESTINOS_SEUR.mdb"))));
    const auto e = EjecutarRuvalo(argumentos(host.path(), "Desconocido"));
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    const QStringList estados = e.con("ESTADO");
    QCOMPARE(estados.size(), 1);
    // Only the beginning is compared; the text after the colon is left open.
    QVERIFY2(estados.first().startsWith("No se pudo conectar a la BD. de SEUR: "),
             qPrintable(volcado(e)));
    // the program goes on: the window gets its caption, nothing is asked
    QCOMPARE(e.con("TITULO"),
             QStringList{"Ruvalo        Distribuciones Levante SL        Grupo Demo"});
    QVERIFY2(e.con("MENSAJE").isEmpty(), qPrintable(volcado(e)));
}

void TestPrograma::baseDatosInexistente() {
    QTemporaryDir dir;
    // The folder is new and empty, so the database file is certain to be absent while its folder
    // exists.
    const auto e = EjecutarRuvalo(argumentos(dir.filePath("NOEXISTE.FDB"), "Zonas"));
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    const QStringList estados = e.con("ESTADO");
    QCOMPARE(estados.size(), 1);
    QVERIFY2(estados.first().startsWith("No se pudo conectar a la BD. de Kestrel SQL: "),
             qPrintable(volcado(e)));
    QVERIFY(estados.first().contains("NOEXISTE.FDB"));
    // the update's first check fails with the connection error; nothing after it is tried
    QVERIFY2(!volcado(e).contains("Códigos Postales"), qPrintable(volcado(e)));
    QVERIFY(!volcado(e).contains("secreto"));
}

void TestPrograma::argumentoNoNumerico() {
    // The "x" takes the place of the first argument. The relative name "kt.fdb" needs no file
    // behind it, since the run stops before connecting.
    const auto e = EjecutarRuvalo(argumentos("kt.fdb", "Zonas", "x"));
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    const QStringList mensajes = e.con("MENSAJE");
    QVERIFY2(!mensajes.isEmpty(), qPrintable(volcado(e)));
    QCOMPARE(mensajes.first(), QString("Transportes: 'x' no es un valor entero válido"));
    // the creation stopped before connecting; the show's caption query then fails: its
    // preparation in the plain box (the open goes on), the open itself into "Aviso"
    QVERIFY(e.con("ESTADO").isEmpty());
    // The size is checked before indexing: a failed QCOMPARE leaves the function, so mensajes[1]
    // and mensajes[2] are not read out of range.
    QCOMPARE(mensajes.size(), 3);
    QCOMPARE(mensajes[1], QString("Transportes: La base de datos no está conectada."));
    // The literal holds a backslash followed by an n, not a line break: the break inside a message
    // is recorded in escaped form, which keeps the message on one line.
    QVERIFY2(mensajes[2].startsWith("Aviso: Aviso\\n"), qPrintable(mensajes[2]));
}

void TestPrograma::ochoArgumentos() {
    // arguments 10 and 11 are converted whenever any argument is given
    const auto e = EjecutarRuvalo({"1", "1", "kt.fdb", "1", "SYSDBA", "", "0", "Zonas"});
    QVERIFY(e.terminoNormalmente);
    // value(0) gives an empty string when no message was recorded, so the check then fails with
    // the dump instead of indexing an empty list.
    QVERIFY2(e.con("MENSAJE").value(0) == "Transportes: '' no es un valor entero válido",
             qPrintable(volcado(e)));
}

void TestPrograma::contrasenaFueraDeWindows1252NoSeMuestra() {
    QTemporaryDir dir;
    QStringList a = argumentos(dir.filePath("KT.FDB"), "Zonas");
    // U+041F is a Cyrillic letter with no code in Windows-1252, while "clave" has one. Both parts
    // are searched for below, so neither the bad character nor the rest of the password may leak
    // into the output.
    a[5] = QStringLiteral("clave\u041f");
    const auto e = EjecutarRuvalo(a);
    QVERIFY(e.terminoNormalmente);
    const QStringList estados = e.con("ESTADO");
    QCOMPARE(estados.size(), 1);
    QVERIFY2(estados.first().contains(QStringLiteral("Un carácter de la contraseña no se puede "
                                                     "guardar")),
             qPrintable(volcado(e)));
    QVERIFY(!volcado(e).contains(QStringLiteral("\u041f")));
    QVERIFY(!volcado(e).contains(QStringLiteral("clave")));
}

void TestPrograma::nombreDeBaseLargoDaUnMensajeLimpio() {
    QTemporaryDir dir;
    const QString nombre = dir.filePath(QString(5000, u'n') + QStringLiteral(".FDB"));
    const auto e = EjecutarRuvalo(argumentos(nombre, "Zonas"));
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    const QStringList estados = e.con("ESTADO");
    QCOMPARE(estados.size(), 1);
    QVERIFY(estados.first().startsWith("No se pudo conectar a la BD. de Kestrel SQL: "));
    // Finding the whole name of more than 5000 characters proves that the message was not cut
    // short.
    QVERIFY(estados.first().contains(nombre));
    // Only 0x20 to 0x7E passes, so a control character or a stray byte after the long name fails
    // the test. An accented letter would fail it too. On failure just the last 200 characters are
    // printed.
    for (const QChar c : estados.first())
        QVERIFY2(c >= u' ' && c.unicode() < 0x7f, qPrintable(estados.first().right(200)));
}

void TestPrograma::arranqueSinBibliotecasDeUsoOcasional() {
    fixtures::HostDatabaseOptions opciones;
    opciones.withPostalCodes = true;
    fixtures::HostDatabase host(opciones);
    host.detach();
    // Declared outside the lambda and filled by reference, because TrazaDelCargador returns the
    // loader's trace and not the result of the run.
    testsupport::Ejecucion e;
    const QByteArray abiertas = testsupport::TrazaDelCargador(
        [&] { e = EjecutarRuvalo(argumentos(host.path(), QString())); });
    QVERIFY(e.terminoNormalmente);
    QCOMPARE(e.codigoSalida, 0);
    QCOMPARE(e.con("TITULO"),
             QStringList{"Ruvalo        Distribuciones Levante SL        Grupo Demo"});
    QVERIFY2(abiertas.contains("libQt6Widgets.so.6"), "el cargador no dejó traza");
    // The names carry no version suffix, so contains() finds any version of them. The check on the
    // widgets library above is what gives an absence meaning: an empty trace would pass this loop.
    for (const char* soname : {"libcups.so", "libzint.so", "libxlsxwriter.so", "libodbc.so"})
        QVERIFY2(!abiertas.contains(soname), soname);
}

// This process needs no widgets of its own, as the windows belong to the program it starts.
QTEST_GUILESS_MAIN(TestPrograma)
#include "tst_programa.moc"
