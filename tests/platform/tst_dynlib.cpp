// Libraries opened at their first use: the functions typed as their header declares them,
// looked up once whatever the threads, and a missing library or function named in the message.
#include "platform/dynlib/dynlib.h"

#include <QtTest>

#include <zlib.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> tablasConstruidas{0};

#define ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)
struct ZlibFunciones {
    DYNLIB_TABLE(ZlibFunciones, ZLIB_FUNCTIONS)
};
// counts the tables built
struct Zlib : ZlibFunciones {
    explicit Zlib(dynlib::Library& library) : ZlibFunciones(library) { ++tablasConstruidas; }
};

// One function whose name each case gives.
const char* funcionPedida = nullptr;
struct UnaFuncion {
    explicit UnaFuncion(dynlib::Library& library) { library.resolve(funcion, funcionPedida); }
    void (*funcion)() = nullptr;
};

}  // namespace

class TestDynlib : public QObject {
    Q_OBJECT

private slots:
    void llamaALasFuncionesDeLaBiblioteca();
    void cargaUnaVezDesdeVariosHilos();
    void loQueFaltaSeNombra_data();
    void loQueFaltaSeNombra();
};

void TestDynlib::llamaALasFuncionesDeLaBiblioteca() {
    const dynlib::Functions<Zlib> zlib("libz.so.1");
    QString error = QStringLiteral("sin tocar");
    const Zlib* z = zlib.get(&error);
    QVERIFY(z);
    QCOMPARE(error, QStringLiteral("sin tocar"));  // set only on a failure
    QCOMPARE(QByteArray(z->zlibVersion()), QByteArray(ZLIB_VERSION));
    // the check value of CRC-32 over "123456789"
    const char* const digitos = "123456789";
    QCOMPARE(z->crc32(0, reinterpret_cast<const Bytef*>(digitos), 9), 0xCBF43926UL);
}

void TestDynlib::cargaUnaVezDesdeVariosHilos() {
    const dynlib::Functions<Zlib> zlib("libz.so.1");
    const int antes = tablasConstruidas;
    std::vector<const Zlib*> vistas(8, nullptr);
    std::vector<std::thread> hilos;
    for (size_t i = 0; i < vistas.size(); ++i)
        hilos.emplace_back([&, i] { vistas[i] = zlib.get(); });
    for (std::thread& h : hilos) h.join();
    QCOMPARE(tablasConstruidas - antes, 1);
    QVERIFY(vistas.front());
    for (const Zlib* z : vistas) QCOMPARE(z, vistas.front());
    QCOMPARE(zlib.get(), vistas.front());
    QCOMPARE(tablasConstruidas - antes, 1);
}

void TestDynlib::loQueFaltaSeNombra_data() {
    QTest::addColumn<QByteArray>("soname");
    QTest::addColumn<QByteArray>("funcion");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("biblioteca que no está")
        << QByteArray("libruvalo-no-existe.so.3") << QByteArray("zlibVersion")
        << QStringLiteral(
               "No se ha podido cargar la biblioteca libruvalo-no-existe.so.3: no está "
               "instalada o no se puede abrir.");
    QTest::newRow("función que la biblioteca no tiene")
        << QByteArray("libz.so.1") << QByteArray("ruvalo_no_existe")
        << QStringLiteral(
               "La biblioteca libz.so.1 no tiene la función ruvalo_no_existe: la "
               "versión instalada no es la que el programa necesita.");
}

void TestDynlib::loQueFaltaSeNombra() {
    QFETCH(QByteArray, soname);
    QFETCH(QByteArray, funcion);
    QFETCH(QString, mensaje);
    funcionPedida = funcion.constData();
    const dynlib::Functions<UnaFuncion> tabla(soname.constData());
    QString error;
    QVERIFY(!tabla.get(&error));
    QCOMPARE(error, mensaje);
    // the failure is kept: asked again, the same answer without looking again
    funcionPedida = "zlibVersion";
    error.clear();
    QVERIFY(!tabla.get(&error));
    QCOMPARE(error, mensaje);
    QVERIFY(!tabla.get());
}

QTEST_GUILESS_MAIN(TestDynlib)
#include "tst_dynlib.moc"
