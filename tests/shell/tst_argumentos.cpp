// The command line: modes, conversions, the postal-code database name and the label-mode rule.
#include "shell/argumentos.h"
#include "shell/despachomodos.h"

#include <QtTest>

namespace {

// A courier window that records what it was asked.
class VentanaGrabadora : public VentanaEtiquetaMensajeria {
public:
    // The list is borrowed, not copied, so its entries outlive the window and can be read after
    // the code under test has released it. With falla true, GrabarEnvio throws once it has written
    // its entry.
    VentanaGrabadora(QStringList& registro, bool falla) : registro_(registro), falla_(falla) {}
    // The release is an entry like the calls, so comparing the list checks that the window was
    // destroyed, and that it happened after the last call on it.
    ~VentanaGrabadora() override { registro_ << "liberada"; }
    void Preparar() override { registro_ << "preparada"; }
    void GrabarEnvio(int Id, bool Cerrar, const QString& Tipo) override {
        // Recorded before the throw, so a failing call still shows in the list. Cerrar is written
        // as 1 or 0, as in "GrabarEnvio 7 1 AV".
        registro_ << QString("GrabarEnvio %1 %2 %3").arg(Id).arg(Cerrar).arg(Tipo);
        if (falla_) throw std::runtime_error("fallo de la mensajería");
    }
    void ReImprimirEtiqueta(int Id, bool Cerrar, const QString& Tipo) override {
        registro_ << QString("ReImprimirEtiqueta %1 %2 %3").arg(Id).arg(Cerrar).arg(Tipo);
    }

private:
    // Must outlive the window, because the destructor writes to it too.
    QStringList& registro_;
    bool falla_;
};

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row.
class TestArgumentos : public QObject {
    Q_OBJECT

private slots:
    void modos_data();
    void modos();
    void enteros_data();
    void enteros();
    void decimales_data();
    void decimales();
    void nombreCodigosPostales_data();
    void nombreCodigosPostales();
    void modoEtiqueta_data();
    void modoEtiqueta();
    void ventanaLiberadaCuandoLaLlamadaFalla();
    void modosTIPSA();
};

// The mode is compared literally: a lower-case initial or a trailing blank is enough to miss, and
// a missed mode gives 0 rather than an error. "Zonas" gives 3, while "zonas" and "Zonas " both
// give 0.
void TestArgumentos::modos_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<int>("funcion");
    QTest::newRow("Zonas") << "Zonas" << 3;
    QTest::newRow("zonas") << "zonas" << 0;
    QTest::newRow("Zonas con blanco") << "Zonas " << 0;
    QTest::newRow("Etiquetas") << "Etiquetas" << 5;
    QTest::newRow("Expediciones") << "Expediciones" << 6;
    QTest::newRow("SEUR") << "SEUR" << 8;
    QTest::newRow("EnvioTIPSAAlbaran") << "EnvioTIPSAAlbaran" << 9;
    QTest::newRow("EtiquetaTIPSA") << "EtiquetaTIPSA" << 10;
    QTest::newRow("BorrarEnvioTIPSA") << "BorrarEnvioTIPSA" << 11;
    QTest::newRow("EnvioTIPSARMA") << "EnvioTIPSARMA" << 12;
    // The row's title differs from its argument here. The text looked up is the second string,
    // spelt exactly as written, and that spelling gives 13.
    QTest::newRow("Correos Express") << "EtiquetaTIPSACORREOSEPRESS" << 13;
    QTest::newRow("EtiquetaMRW") << "EtiquetaMRW" << 14;
    QTest::newRow("EtiquetaSEUR_WS") << "EtiquetaSEUR_WS" << 15;
    QTest::newRow("vacío") << "" << 0;
    QTest::newRow("otro") << "Principal" << 0;
}

void TestArgumentos::modos() {
    QFETCH(QString, modo);
    QFETCH(int, funcion);
    QCOMPARE(FuncionDeModo(modo), funcion);
}

// When valido is false the valor column is not read; its 0 only fills the row.
void TestArgumentos::enteros_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<int>("valor");
    QTest::newRow("número") << "12" << true << 12;
    QTest::newRow("negativo") << "-3" << true << -3;
    // Blanks are tolerated in front of the number but not behind it, as the "7 " row below shows.
    QTest::newRow("blancos delante") << "  7" << true << 7;
    QTest::newRow("letra") << "x" << false << 0;
    QTest::newRow("vacío") << "" << false << 0;
    QTest::newRow("blanco detrás") << "7 " << false << 0;
    QTest::newRow("decimal") << "1,5" << false << 0;
    // 99999999999 does not fit in a 32-bit int, whose largest value is 2147483647, so it must be
    // refused instead of wrapped or clipped.
    QTest::newRow("demasiado grande") << "99999999999" << false << 0;
}

void TestArgumentos::enteros() {
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(int, valor);
    if (valido) {
        QCOMPARE(ConvertirEntero(texto), valor);
        return;
    }
    // QFAIL leaves the slot when the conversion returns normally. Just EConvertError is caught, so
    // an exception of another type would not pass for the expected refusal.
    try {
        ConvertirEntero(texto);
        QFAIL("accepted");
    } catch (const EConvertError& e) {
        // The message quotes the text as it was given, blanks included: "7 " is reported as '7 '.
        QCOMPARE(e.Mensaje(), QString("'%1' no es un valor entero válido").arg(texto));
    }
}

// Comma and dot both serve as the decimal mark, whatever the locale, but just one mark may appear.
// "1.234,5" is therefore refused, not read as a thousands group, and exponent notation is refused
// as well.
void TestArgumentos::decimales_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<double>("valor");
    QTest::newRow("coma") << "12,5" << true << 12.5;
    QTest::newRow("punto") << "12.5" << true << 12.5;
    QTest::newRow("entero") << "3" << true << 3.0;
    QTest::newRow("dos separadores") << "1.234,5" << false << 0.0;
    QTest::newRow("exponente") << "1e3" << false << 0.0;
    QTest::newRow("letras") << "doce" << false << 0.0;
}

void TestArgumentos::decimales() {
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(double, valor);
    if (valido) {
        QCOMPARE(ConvertirDecimal(texto), valor);
        return;
    }
    try {
        ConvertirDecimal(texto);
        QFAIL("accepted");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Mensaje(), QString("'%1' no es un valor decimal válido").arg(texto));
    }
}

// What follows the last backslash, slash or colon is replaced and everything up to it is kept. In
// "srv:C:\KT\kt.fdb" the cut falls after "KT\", in "srv:kt" after the colon, and "kt.fdb" has no
// separator, so the whole name is replaced.
void TestArgumentos::nombreCodigosPostales_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("postales");
    QTest::newRow("servidor y unidad") << "srv:C:\\KT\\kt.fdb" << "srv:C:\\KT\\CODIGOS_POSTALES.FDB";
    QTest::newRow("servidor y ruta") << "srv:/d/kt.fdb" << "srv:/d/CODIGOS_POSTALES.FDB";
    QTest::newRow("sólo fichero") << "kt.fdb" << "CODIGOS_POSTALES.FDB";
    QTest::newRow("ruta local") << "/datos/kt.fdb" << "/datos/CODIGOS_POSTALES.FDB";
    QTest::newRow("alias de servidor") << "srv:kt" << "srv:CODIGOS_POSTALES.FDB";
}

void TestArgumentos::nombreCodigosPostales() {
    QFETCH(QString, host);
    QFETCH(QString, postales);
    QCOMPARE(NombreBaseDatosCodigosPostales(host), postales);
}

// An opcion of 9 marks rows where the dialog must not appear; if it did, "dialogo" would enter the
// list and the comparison would fail. The real answers are 0 to record again, 1 for the label
// alone and -1 for a closed dialog.
void TestArgumentos::modoEtiqueta_data() {
    QTest::addColumn<int>("mensajeria");
    QTest::addColumn<QString>("trackling");
    QTest::addColumn<int>("modificado");
    QTest::addColumn<int>("opcion");  // the dialog's answer, when it is asked
    QTest::addColumn<QStringList>("esperado");
    // The couriers travel through the table as int, the type of its column, and modoEtiqueta casts
    // them back.
    const int ce = int(Mensajeria::CorreosExpress), mrw = int(Mensajeria::MRW),
              seur = int(Mensajeria::SEUR);
    const QStringList grabar{"preparada", "GrabarEnvio 7 1 AV", "liberada"};
    const QStringList reimprimir{"preparada", "ReImprimirEtiqueta 7 1 AV", "liberada"};
    // For MRW a number of exactly 12 characters counts as already recorded. With 11 or 13 the
    // shipment is recorded straight away, without a question, even though it is marked as
    // modified.
    QTest::newRow("MRW 11 caracteres") << mrw << "12345678901" << 1 << 9 << grabar;
    QTest::newRow("MRW 12 caracteres sin cambios") << mrw << "123456789012" << 0 << 9 << reimprimir;
    QTest::newRow("MRW 13 caracteres") << mrw << "1234567890123" << 1 << 9 << grabar;
    QTest::newRow("MRW 12 cambiada, volver a grabar")
        << mrw << "123456789012" << 1 << 0 << (QStringList{"dialogo"} + grabar);
    // For Correos Express a number that is not empty is enough, so "X" counts as recorded and ""
    // does not.
    QTest::newRow("Correos Express sin cambios") << ce << "X" << 0 << 9 << reimprimir;
    QTest::newRow("Correos Express sin número") << ce << "" << 1 << 9 << grabar;
    // SEUR takes the label-only answer through GrabarEnvio with the type REIMP, where the other
    // couriers call ReImprimirEtiqueta.
    QTest::newRow("SEUR 14 cambiada, sólo etiqueta")
        << seur << "12345678901234" << 1 << 1
        << QStringList{"dialogo", "preparada", "GrabarEnvio 7 1 REIMP", "liberada"};
    // The empty list means that no window is even created: an unchanged SEUR shipment with a
    // 14-character number needs nothing.
    QTest::newRow("SEUR 14 sin cambios") << seur << "12345678901234" << 0 << 9 << QStringList{};
    QTest::newRow("SEUR 13 caracteres") << seur << "1234567890123" << 0 << 9 << grabar;
    QTest::newRow("diálogo cerrado") << mrw << "123456789012" << 1 << -1 << QStringList{"dialogo"};
    QTest::newRow("Correos Express cambiada, sólo etiqueta")
        << ce << "X" << 1 << 1 << (QStringList{"dialogo"} + reimprimir);
}

void TestArgumentos::modoEtiqueta() {
    QFETCH(int, mensajeria);
    QFETCH(QString, trackling);
    QFETCH(int, modificado);
    QFETCH(int, opcion);
    QFETCH(QStringList, esperado);
    QStringList registro;
    DespachoModos despacho;
    // The lambdas return values, so the QVERIFY macros, which leave with a bare return, cannot be
    // used in them. A wrong argument is reported by throwing instead.
    despacho.LeerEstadoEtiqueta = [&](Mensajeria, int id) {
        if (id != 7) throw std::runtime_error("documento equivocado");
        return EstadoEtiqueta{trackling, modificado};
    };
    despacho.PreguntarYaGrabada = [&](Mensajeria m, const QString& texto) {
        registro << "dialogo";
        if (!texto.startsWith("La Expedición 7 ha sido Modificada y YA estaba GRABADA en el Sistema de "))
            throw std::runtime_error("texto de ayuda equivocado");
        if (m == Mensajeria::CorreosExpress && !texto.endsWith("CORREOS EXPRESS"))
            throw std::runtime_error("texto de ayuda equivocado");
        return opcion;
    };
    despacho.CrearVentanaEtiqueta = [&](Mensajeria) {
        return std::make_unique<VentanaGrabadora>(registro, false);
    };
    // The window has to be gone when this returns, since "liberada" is expected in the comparison
    // that follows.
    EjecutarModoEtiqueta(despacho, Mensajeria(mensajeria), 7);
    QCOMPARE(registro, esperado);
}

void TestArgumentos::ventanaLiberadaCuandoLaLlamadaFalla() {
    QStringList registro;
    DespachoModos despacho;
    // A default state leads straight to recording, so no dialog hook is set.
    despacho.LeerEstadoEtiqueta = [](Mensajeria, int) { return EstadoEtiqueta{}; };
    despacho.CrearVentanaEtiqueta = [&](Mensajeria) {
        return std::make_unique<VentanaGrabadora>(registro, true);
    };
    // The exception has to reach the caller, and unwinding has to release the window on the way.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             EjecutarModoEtiqueta(despacho, Mensajeria::MRW, 7));
    QCOMPARE(registro, (QStringList{"preparada", "GrabarEnvio 7 1 AV", "liberada"}));
}

void TestArgumentos::modosTIPSA() {
    class Tipsa : public VentanaTIPSA {
    public:
        explicit Tipsa(QStringList& r) : r_(r) {}
        ~Tipsa() override { r_ << "liberada"; }
        void Mostrar() override { r_ << "mostrada"; }
        void GrabarEnvio(int Id, bool Cerrar, const QString& Tipo) override {
            r_ << QString("GrabarEnvio %1 %2 %3").arg(Id).arg(Cerrar).arg(Tipo);
        }
        void ImprimirEtiqueta(const QString& Cod, bool Cerrar) override {
            r_ << QString("ImprimirEtiqueta %1 %2").arg(Cod).arg(Cerrar);
            // Thrown after the entry is written, so the failing print is seen between "mostrada"
            // and "liberada".
            throw std::runtime_error("sin conexión");
        }
        void BorrarEnvio(const QString& Cod, bool Cerrar) override {
            r_ << QString("BorrarEnvio %1 %2").arg(Cod).arg(Cerrar);
        }

    private:
        QStringList& r_;
    };
    QStringList registro;
    DespachoModos despacho;
    // Each call under test gets a window of its own, which is why the expected list holds four
    // separate pairs of "mostrada" and "liberada".
    despacho.CrearVentanaTIPSA = [&] { return std::make_unique<Tipsa>(registro); };
    EnviarAlbaranTIPSA(despacho, 5);
    EnviarRMATIPSA(despacho, 6);
    // The code is passed as text; as a number it would lose the zeros of "0001".
    BorrarEnvioTIPSA(despacho, "0001");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, EtiquetaTIPSA(despacho, "0002"));
    QCOMPARE(registro, (QStringList{"mostrada", "GrabarEnvio 5 1 AV", "liberada",  //
                                    "mostrada", "GrabarEnvio 6 1 RMA", "liberada",  //
                                    "mostrada", "BorrarEnvio 0001 1", "liberada",   //
                                    "mostrada", "ImprimirEtiqueta 0002 1", "liberada"}));
}

// This main creates a QCoreApplication, so no display is needed, but a QWidget constructed in
// these tests would abort the program.
QTEST_GUILESS_MAIN(TestArgumentos)
#include "tst_argumentos.moc"
