/*
 * Checks the fake MRW service itself, so that the tests built on it can rely on the problems it
 * reports. One well-formed TransmEnvio call is built and serialised, then its path, content type,
 * action and body go straight to the fake's check, with no network involved. The untouched request
 * must give no problems, and a copy with a single fault must give at least one. The last test
 * sends the call over HTTP to a running fake that has no reply scripted.
 */
#include "couriers/mrw/mrwenvio.h"
#include "fakes/falsomrw.h"

#include <QTest>

using fakes::FalsoMRW;

namespace {

// The rows below write this namespace out in full inside their quoted actions, so a change here
// has to be made there too.
const QString kEspacio = QStringLiteral("http://mrw.prueba/servicio/");

// The address is a placeholder for the tests that just serialise the call; SinGuionResponde500
// overwrites it with the fake's own. The three empty credentials still appear in the header as
// empty elements.
soap::Llamada Llamada() {
    mrw::Registro Peticion(mrw::TransmEnvioRequest);
    Peticion.Subregistro("DatosServicio").Asignar("Fecha", QStringLiteral("01/08/2016"));
    return mrw::PrepararLlamada(
        mrw::TransmEnvio, mrw::CrearAuthInfo({}, {}, {}, QStringLiteral("u"), QStringLiteral("p")),
        Peticion, {QStringLiteral("http://127.0.0.1:1/MRWEnvio.asmx"), kEspacio, nullptr});
}

}  // namespace

// The fake's own checks: the MRW tests rely on them to see what leaves.
class TstFalsoMRW : public QObject {
    Q_OBJECT

private slots:
    void PeticionCorrectaSinProblemas() {
        const soap::Llamada L = Llamada();
        const fakes::PeticionMRW P =
            FalsoMRW::Revisar(kEspacio, QStringLiteral("/MRWEnvio.asmx"), "text/xml; charset=utf-8",
                              '"' + L.Accion.toUtf8() + '"', soap::TextoPeticion(L));
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join(u'\n')));
        // The listed paths leave out the header, although Valor still reaches AuthInfo by its own
        // path.
        QCOMPARE(P.Rutas(),
                 QStringList({"request", "request/DatosServicio", "request/DatosServicio/Fecha"}));
        QCOMPARE(P.Valor("AuthInfo/UserName"), QStringLiteral("u"));
    }

    void CadaFaltaSeVe_data() {
        QTest::addColumn<QString>("Ruta");
        QTest::addColumn<QByteArray>("Tipo");
        QTest::addColumn<QByteArray>("Accion");
        // Quitar is cut from the serialised body and Poner put in its place. With Quitar empty the
        // body stays correct and the fault lies in one of the first three columns.
        QTest::addColumn<QByteArray>("Quitar");
        QTest::addColumn<QByteArray>("Poner");
        const QString R = QStringLiteral("/MRWEnvio.asmx");
        const QByteArray T = "text/xml; charset=utf-8";
        const QByteArray A = "\"http://mrw.prueba/servicio/TransmEnvio\"";
        QTest::newRow("ruta") << QStringLiteral("/MRWEnvio.asmx/x") << T << A << QByteArray()
                              << QByteArray();
        QTest::newRow("sin charset")
            << R << QByteArray("text/xml") << A << QByteArray() << QByteArray();
        QTest::newRow("otra accion")
            << R << T << QByteArray("\"http://mrw.prueba/servicio/GetEtiquetaEnvio\"")
            << QByteArray() << QByteArray();
        QTest::newRow("accion sin espacio")
            << R << T << QByteArray("\"TransmEnvio\"") << QByteArray() << QByteArray();
        // The replacement hits both the opening and the closing tag, so the XML stays well formed
        // and the element loses just its namespace.
        QTest::newRow("sin calificar")
            << R << T << A << QByteArray("ns1:Fecha") << QByteArray("Fecha");
        QTest::newRow("falta UserName")
            << R << T << A << QByteArray("<ns1:UserName>u</ns1:UserName>") << QByteArray();
        QTest::newRow("orden de AuthInfo")
            << R << T << A
            << QByteArray("<ns1:UserName>u</ns1:UserName><ns1:Password>p</ns1:Password>")
            << QByteArray("<ns1:Password>p</ns1:Password><ns1:UserName>u</ns1:UserName>");
        QTest::newRow("soap 1.2") << R << T << A
                                  << QByteArray("http://schemas.xmlsoap.org/soap/envelope/")
                                  << QByteArray("http://www.w3.org/2003/05/soap-envelope");
        // A lone E9 byte followed by "<" is not a valid UTF-8 sequence.
        QTest::newRow("no utf-8") << R << T << A << QByteArray("01/08/2016")
                                  << QByteArray("01/08/2016\xE9");
        QTest::newRow("atributo")
            << R << T << A << QByteArray("<ns1:Fecha>")
            << QByteArray(
                   "<ns1:Fecha xsi:type=\"x\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
        QTest::newRow("sin cabecera") << R << T << A
                                      << QByteArray(
                                             "<soap:Header><ns1:AuthInfo><ns1:CodigoFranquicia/>"
                                             "<ns1:CodigoAbonado/><ns1:CodigoDepartamento/>"
                                             "<ns1:UserName>u</ns1:UserName><ns1:Password>p"
                                             "</ns1:Password></ns1:AuthInfo></soap:Header>")
                                      << QByteArray();
        QTest::newRow("texto y elementos") << R << T << A << QByteArray("<ns1:DatosServicio>")
                                           << QByteArray("<ns1:DatosServicio>suelto");
    }
    void CadaFaltaSeVe() {
        QFETCH(QString, Ruta);
        QFETCH(QByteArray, Tipo);
        QFETCH(QByteArray, Accion);
        QFETCH(QByteArray, Quitar);
        QFETCH(QByteArray, Poner);
        QByteArray Cuerpo = soap::TextoPeticion(Llamada());
        if (!Quitar.isEmpty()) {
            // A row whose text no longer matches the serialised body fails here, instead of
            // looking like a fault that the fake overlooked.
            QVERIFY2(Cuerpo.contains(Quitar), Cuerpo.constData());
            Cuerpo.replace(Quitar, Poner);
        }
        const fakes::PeticionMRW P = FalsoMRW::Revisar(kEspacio, Ruta, Tipo, Accion, Cuerpo);
        QVERIFY2(!P.Problemas.isEmpty(), Cuerpo.constData());
    }

    void SinGuionResponde500() {
        FalsoMRW Falso(kEspacio);
        const soap::Llamada L = [&] {
            soap::Llamada C = Llamada();
            C.Direccion = Falso.Direccion();
            return C;
        }();
        QVERIFY_THROWS_EXCEPTION(soap::ErrorSoap,
                                 soap::Llamar(L, nullptr, http::Client({2000, 5000})));
        const auto Peticiones = Falso.Peticiones();
        // The request is kept even though there was no reply for it, and the client did not send
        // it a second time.
        QCOMPARE(Peticiones.size(), size_t(1));
        QVERIFY(
            Peticiones[0].Problemas.contains(QStringLiteral("no quedaba respuesta en el guion")));
    }
};

QTEST_GUILESS_MAIN(TstFalsoMRW)
#include "tst_falsomrw.moc"
