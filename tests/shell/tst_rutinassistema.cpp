/*
 * Exercises system helpers: values stored by key in an ini file, opening the help page, reading
 * version data from the executable, and a few platform queries. Tests share one temporary folder,
 * passed to the routines through RUVALO_DIR; init deletes the ini file before every run and
 * cleanup removes the variable and the help opener. Help is checked through a replaceable opener
 * function, so no browser starts, and messages are recorded by a scripted service instead of being
 * shown.
 */
#include "platform/files/inifile.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/rutinassistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestRutinasSistema : public QObject {
    Q_OBJECT

    QTemporaryDir carpeta_;
    // The tests and the routines must agree on this path, because some tests write settings here
    // for the routines to read.
    QString ini() const { return carpeta_.path() + QStringLiteral("/Ruvalo.ini"); }

private slots:
    // Qt Test calls this before each test, and before each data row, so no stored value reaches
    // the next one. remove() merely returns false when there is no file yet.
    void init() {
        QVERIFY(carpeta_.isValid());
        qputenv("RUVALO_DIR", carpeta_.path().toLocal8Bit());
        QFile::remove(ini());
    }
    // Clearing the opener matters because mostrarAyuda installs a lambda that refers to its local
    // variables, which are gone once that test returns.
    void cleanup() {
        EstablecerAbridorAyuda({});
        qunsetenv("RUVALO_DIR");
    }

    // The rows pair type 3 with integers and type 1 with text. Any other type, here 4, must store
    // nothing, so the read gives an invalid variant.
    void registroIdaYVuelta_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QVariant>("leido");
        QTest::newRow("entero") << QVariant(42) << 3 << QVariant(42);
        QTest::newRow("entero negativo") << QVariant(-7) << 3 << QVariant(-7);
        QTest::newRow("texto") << QVariant(QStringLiteral("C:\\Kestrel")) << 1
                               << QVariant(QStringLiteral("C:\\Kestrel"));
        // Text that starts with digits must come back whole, not cut down to 12.
        QTest::newRow("texto no numerico") << QVariant(QStringLiteral("12a")) << 1
                                           << QVariant(QStringLiteral("12a"));
        QTest::newRow("otro tipo no escribe") << QVariant(5) << 4 << QVariant();
    }
    void registroIdaYVuelta() {
        QFETCH(QVariant, valor);
        QFETCH(int, tipo);
        QFETCH(QVariant, leido);
        EscribirRegistro(QStringLiteral("\\Software\\Prueba"), QStringLiteral("Valor"), valor, tipo);
        // The earlier content shows that reading always replaces the variable, also when nothing
        // was stored. The key and name are read in a different case from the one written, so both
        // lookups must ignore case.
        QVariant Valor = QStringLiteral("previo");
        LeerRegistro(QStringLiteral("\\software\\prueba"), QStringLiteral("VALOR"), Valor);
        QCOMPARE(Valor, leido);
    }

    // A missing value resets the variable to invalid instead of leaving the 1 in it.
    void registroQueFalta() {
        QVariant Valor = 1;
        LeerRegistro(QStringLiteral("\\Software\\Prueba"), QStringLiteral("Nada"), Valor);
        QVERIFY(!Valor.isValid());
    }

    void registroNoEscribible() {
        // A folder in the file's place: nothing is written, nothing is thrown
        QVERIFY(QDir(carpeta_.path()).mkdir(QStringLiteral("Ruvalo.ini")));
        EscribirRegistro(QStringLiteral("S"), QStringLiteral("K"), 1, 3);
        QVariant Valor;
        LeerRegistro(QStringLiteral("S"), QStringLiteral("K"), Valor);
        QVERIFY(!Valor.isValid());
        // The folder has to be removed here: the QFile::remove in init does not delete
        // directories, so it would block the ini file of later tests.
        QVERIFY(QDir(carpeta_.path()).rmdir(QStringLiteral("Ruvalo.ini")));
    }

    void mostrarAyuda_data() {
        QTest::addColumn<QString>("navegador");  // the ini's value; empty: none
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("programa");  // the path in [Navegadores]
        QTest::addColumn<QString>("esperadoPrograma");
        QTest::addColumn<QString>("esperadaPagina");
        // With nothing configured the program is passed as empty and the page falls back to
        // hh_start.htm.
        QTest::newRow("sin valor, pagina de inicio") << "" << "" << "" << "" << "hh_start.htm";
        QTest::newRow("IExplore configurado") << "0" << "zonas.htm" << "/usr/bin/navegador"
                                              << "/usr/bin/navegador" << "zonas.htm";
        // Value "1" selects the NetScape entry. A relative path is completed with the folder and
        // its backslashes become slashes: "bin\otro" gives "<carpeta>/bin/otro".
        QTest::newRow("NetScape relativo") << "1" << "" << "bin\\otro" << "<carpeta>/bin/otro"
                                           << "hh_start.htm";
    }
    void mostrarAyuda() {
        QFETCH(QString, navegador);
        QFETCH(QString, pagina);
        QFETCH(QString, programa);
        QFETCH(QString, esperadoPrograma);
        QFETCH(QString, esperadaPagina);
        files::IniFile Ajustes(ini());
        const QString Clave = QString::fromUtf16(kClaveAyuda);
        if (!navegador.isEmpty())
            Ajustes.writeString(Clave, QStringLiteral("Navegador"), navegador);
        if (!programa.isEmpty())
            Ajustes.writeString(QStringLiteral("Navegadores"),
                                navegador == "1" ? QStringLiteral("NetScape")
                                                 : QStringLiteral("IExplore"),
                                programa);
        QStringList Llamadas;
        // Records both arguments and returns true, meaning that the page was opened. Since the
        // whole list is compared below, a second call would fail the test.
        EstablecerAbridorAyuda([&](const QString& Programa, const QString& Pagina) {
            Llamadas << Programa << Pagina;
            return true;
        });
        ui::ScriptedMessageService Guion;
        ui::ScopedMessages Usar(Guion);
        MostrarAyuda(pagina);
        esperadoPrograma.replace(QStringLiteral("<carpeta>"), carpeta_.path());
        QCOMPARE(Llamadas, (QStringList{esperadoPrograma,
                                        carpeta_.path() + QStringLiteral("/Ayuda/") +
                                            esperadaPagina}));
        // A missing browser setting must have been written back as "0", while an existing one is
        // kept.
        QCOMPARE(Ajustes.readString(Clave, QStringLiteral("Navegador")),
                 navegador.isEmpty() ? QStringLiteral("0") : navegador);
        QVERIFY(Guion.recorded().isEmpty());
    }

    // An opener that returns false must lead to exactly one message, not to an exception.
    void mostrarAyudaQueFallaAvisa() {
        EstablecerAbridorAyuda([](const QString&, const QString&) { return false; });
        ui::ScriptedMessageService Guion;
        ui::ScopedMessages Usar(Guion);
        MostrarAyuda();
        QCOMPARE(Guion.recorded().size(), 1);
        QCOMPARE(Guion.recorded().at(0).text,
                 QStringLiteral("Error\nNo es posible visualizar el fichero de Ayuda ..."));
    }

    // The test program reads its own version data, so it must be built with a four-part
    // FileVersion and the comment "Transportes".
    void leerInfoVersion() {
        ui::ScriptedMessageService Guion;
        ui::ScopedMessages Usar(Guion);
        const QString Propio = QCoreApplication::applicationFilePath();
        QString Valor;
        LeerInfoVersion(Propio, QStringLiteral("FileVersion"), Valor);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(Valor)
                    .hasMatch());
        LeerInfoVersion(Propio, QStringLiteral("Comments"), Valor);
        QCOMPARE(Valor, QStringLiteral("Transportes"));
        QVERIFY(Guion.recorded().isEmpty());

        // An unknown name empties the variable and shows one message that ends in a number, which
        // may be negative.
        Valor = QStringLiteral("previo");
        LeerInfoVersion(Propio, QStringLiteral("Desconocida"), Valor);
        QVERIFY(Valor.isEmpty());
        QCOMPARE(Guion.recorded().size(), 1);
        QVERIFY(QRegularExpression(
                    QStringLiteral("^No existe esa información en este ejecutable -?\\d+$"))
                    .match(Guion.recorded().at(0).text)
                    .hasMatch());

        // Another file has no version block: empty and silent
        Valor = QStringLiteral("previo");
        LeerInfoVersion(ini(), QStringLiteral("FileVersion"), Valor);
        QVERIFY(Valor.isEmpty());
        // Still 1: that is the message from "Desconocida" above, so this last call added none.
        QCOMPARE(Guion.recorded().size(), 1);
    }

    void textoVersion() {
        ui::ScriptedMessageService Guion;
        ui::ScopedMessages Usar(Guion);
        const QString Propio = QCoreApplication::applicationFilePath();
        QString Version, Comentarios;
        LeerInfoVersion(Propio, QStringLiteral("FileVersion"), Version);
        LeerInfoVersion(Propio, QStringLiteral("Comments"), Comentarios);
        // Without this check the comparison below could pass with an empty version on both sides.
        QVERIFY(!Version.isEmpty());
        QCOMPARE(TextoVersion(), QStringLiteral("Versión : ") + Version + QStringLiteral(" - ") +
                                     Comentarios);
        // Fixes the comment part independently of LeerInfoVersion, which also supplies the
        // expected text above.
        QVERIFY(TextoVersion().endsWith(QStringLiteral(" - Transportes")));
        QVERIFY(Guion.recorded().isEmpty());
    }

    // The expected answers are fixed for this platform: not Windows NT, and true from the other
    // two routines, even with 0 as the argument.
    void rutinasDePlataforma() {
        QVERIFY(!EsWindowsNT());
        QVERIFY(EstablecerImpresoraDefectoNT(0));
        QVERIFY(ComprobarInstanciaPrevia());
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated .moc file has to be
// included after it for the slots to be found.
QTEST_MAIN(TestRutinasSistema)
#include "tst_rutinassistema.moc"
