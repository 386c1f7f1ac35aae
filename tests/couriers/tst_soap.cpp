/*
 * Makes MRW calls over HTTP on the loopback interface and checks what reaches the server, what is
 * left on disk and which error comes back. A test queues its answers in FalsoMRW before it calls
 * through mrw::Llamar or MRWEnvioSoap; the fake keeps the request and answer bytes, which are then
 * compared with the copy files. Failures of a call or of reading an answer are checked by the type
 * and Spanish text of soap::ErrorSoap. The last tests skip the network and use soap::LeerSobre and
 * soap::EscribirSobre directly.
 */
#include "couriers/mrw/mrwenvio.h"
#include "couriers/soap/soap.h"
#include "fakes/falsomrw.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;
// Lets both types serve as QTest columns in ErroresDeLaLlamada_data(). The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(fakes::RespuestaMRW)
Q_DECLARE_METATYPE(soap::ErrorSoap::Tipo)

namespace {

const QString kEspacio = QStringLiteral("http://mrw.prueba/servicio/");
// Holds characters that are escaped in XML, so the password looks different inside the envelope.
// Its start, Cl4ve, is the same in both forms, which makes it the text to search for in the files.
const QString kClave = QStringLiteral("Cl4ve<&>secreta");
const QString kEnviado = QStringLiteral("XML_MRW_LOGINENVIADO.XML");
const QString kRecibido = QStringLiteral("XML_MRW_LOGINRECIBIDO.XML");

// A file that cannot be opened reads as empty, so tests that care whether a file is there ask
// QFile::exists instead.
QByteArray Leer(const QString& Ruta) {
    QFile F(Ruta);
    if (!F.open(QIODevice::ReadOnly)) return {};
    return F.readAll();
}

mrw::Registro Peticion() {
    mrw::Registro P(mrw::TransmEnvioRequest);
    P.Subregistro("DatosServicio").Asignar("Fecha", QStringLiteral("01/08/2016"));
    // A value that happens to equal the password is no password and stays in the copy.
    P.Subregistro("DatosEntrega").Asignar("Observaciones", QStringLiteral("Password"));
    return P;
}

// Gives a loopback port where nothing listens, for a connection that gets refused. The system
// picks a free port at bind, getsockname reads it back and close releases it. Another process may
// take it later, so ask for it right before use.
int PuertoCerrado() {
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0, which asks bind for a free one.
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A);
    socklen_t L = sizeof A;
    ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L);
    ::close(S);
    return ntohs(A.sin_port);
}

}  // namespace

class TstSoap : public QObject {
    Q_OBJECT

private slots:
    void CopiasSinClave() {
        QTemporaryDir Carpeta;
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567")));
        const soap::Copias Copias{Carpeta.path(), kEnviado, kRecibido};
        const mrw::Registro Cabecera =
            mrw::CrearAuthInfo(QStringLiteral("02700"), QStringLiteral("01"), QString(),
                               QStringLiteral("usuario"), kClave);
        mrw::Llamar(mrw::TransmEnvio, Cabecera, Peticion(), {Falso.Direccion(), kEspacio, &Copias},
                    http::Client({2000, 5000}));

        const fakes::PeticionMRW P = Falso.Peticiones().at(0);
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join(u'\n')));
        // The server has to receive the real password; removing it concerns the file alone.
        QCOMPARE(P.Valor("AuthInfo/Password"), kClave);
        const QByteArray Enviado = Leer(Carpeta.filePath(kEnviado));
        // The copy is the request as sent with only the password's text gone.
        QByteArray Esperado = P.Cuerpo;
        // The password stands in the request in its escaped form, so that is the form to replace;
        // the emptied element is expected in its short, self-closing spelling.
        Esperado.replace("<ns1:Password>Cl4ve&lt;&amp;&gt;secreta</ns1:Password>",
                         "<ns1:Password/>");
        // Had the replacement found nothing, say after a change of prefix, the next comparison
        // would demand a copy that still holds the password.
        QVERIFY(Esperado != P.Cuerpo);
        QCOMPARE(Enviado, Esperado);
        // Puts the copy through the fake's own examination of a request, to show that it is still
        // a well-formed call after the removal.
        const fakes::PeticionMRW Copia = FalsoMRW::Revisar(
            kEspacio, QStringLiteral("/MRWEnvio.asmx"), P.TipoContenido, P.AccionSoap, Enviado);
        QVERIFY(Copia.Problemas.isEmpty());
        QCOMPARE(Copia.Valor("AuthInfo/Password"), QString());
        QCOMPARE(Copia.Valor("request/DatosEntrega/Observaciones"), QStringLiteral("Password"));
        QCOMPARE(Leer(Carpeta.filePath(kRecibido)), P.CuerpoRespuesta);
        // Goes through the files found in the folder, not the two known names, so a password in an
        // extra file would show as well.
        for (const QString& Nombre : QDir(Carpeta.path()).entryList(QDir::Files))
            QVERIFY(!Leer(Carpeta.filePath(Nombre)).contains("Cl4ve"));
    }

    // Two objects over one port, as a send and a label call use them, each with its own copies.
    void CadaServicioConSusCopias() {
        QTemporaryDir Carpeta;
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567")));
        Falso.Encolar(RespuestaMRW::Etiqueta("%PDF-1.4 etiqueta"));
        const http::Client Cliente({2000, 5000});
        const mrw::MRWEnvioSoap Enviar =
            mrw::ObtenerServicioMRW(Falso.Direccion(), kEspacio,
                                    soap::Copias{Carpeta.path(), kEnviado, kRecibido}, Cliente);
        // Same address and client but other file names, so the label call does not overwrite the
        // record of the send.
        const mrw::MRWEnvioSoap Imprimir = mrw::ObtenerServicioMRW(
            Falso.Direccion(), kEspacio,
            soap::Copias{Carpeta.path(), QStringLiteral("XML_MRW_ETIQUETAENVIADO.XML"),
                         QStringLiteral("XML_MRW_ETIQUETARECIBIDO.XML")},
            Cliente);
        const mrw::Registro Cabecera = mrw::CrearAuthInfo({}, {}, {}, QStringLiteral("u"), kClave);
        const mrw::Registro Envio = Enviar.TransmEnvio(Cabecera, Peticion());
        mrw::Registro Etiqueta(mrw::EtiquetaEnvioRequest);
        // The number from the first answer goes into the second request and is looked for again in
        // that request's copy below.
        Etiqueta.Asignar("NumeroEnvio", Envio.Texto("NumeroEnvio"));
        QCOMPARE(Imprimir.EtiquetaEnvio(Cabecera, Etiqueta).Bytes("EtiquetaFile"),
                 QByteArray("%PDF-1.4 etiqueta"));
        const auto Peticiones = Falso.Peticiones();
        QCOMPARE(Peticiones.size(), size_t(2));
        // Read after both calls, so it also shows that the label call left the send's file alone.
        QCOMPARE(Leer(Carpeta.filePath(kRecibido)), Peticiones[0].CuerpoRespuesta);
        QCOMPARE(Leer(Carpeta.filePath(QStringLiteral("XML_MRW_ETIQUETARECIBIDO.XML"))),
                 Peticiones[1].CuerpoRespuesta);
        const fakes::PeticionMRW Copia = FalsoMRW::Revisar(
            kEspacio, QStringLiteral("/MRWEnvio.asmx"), Peticiones[1].TipoContenido,
            Peticiones[1].AccionSoap,
            Leer(Carpeta.filePath(QStringLiteral("XML_MRW_ETIQUETAENVIADO.XML"))));
        QVERIFY(Copia.Problemas.isEmpty());
        QCOMPARE(Copia.Valor("request/NumeroEnvio"), QStringLiteral("027001234567"));
        QCOMPARE(Copia.Valor("AuthInfo/Password"), QString());
    }

    // The folder MRW does not exist, so writing the request copy fails, and that happens before
    // anything is sent. The empty request list at the end proves it: no shipment reaches MRW
    // without a trace on disk.
    void SinCarpetaNoSaleNada() {
        QTemporaryDir Carpeta;
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567")));
        const soap::Copias Copias{Carpeta.filePath(QStringLiteral("MRW")), kEnviado, kRecibido};
        const mrw::Registro Cabecera = mrw::CrearAuthInfo({}, {}, {}, {}, kClave);
        try {
            mrw::Llamar(mrw::TransmEnvio, Cabecera, Peticion(),
                        {Falso.Direccion(), kEspacio, &Copias}, http::Client({2000, 5000}));
            QFAIL("sin error");
        } catch (const std::runtime_error& E) {
            QVERIFY2(QString::fromUtf8(E.what()).startsWith(
                         QLatin1String("No se puede escribir el fichero")),
                     E.what());
        }
        QVERIFY(Falso.Peticiones().empty());
    }

    // Mensaje is the start of the expected text, which lets a row leave the column number open.
    // ConCopiaRecibida is false just for the silent server: an answer that did arrive is kept even
    // when it cannot be read.
    void ErroresDeLaLlamada_data() {
        QTest::addColumn<RespuestaMRW>("Respuesta");
        QTest::addColumn<soap::ErrorSoap::Tipo>("Tipo");
        QTest::addColumn<QString>("Mensaje");  // %1: the address
        QTest::addColumn<bool>("ConCopiaRecibida");
        QTest::newRow("fallo") << RespuestaMRW::Fallo(
                                      QStringLiteral("Usuario o contraseña incorrectos"))
                               << soap::ErrorSoap::Tipo::Fallo
                               << QStringLiteral("Usuario o contraseña incorrectos") << true;
        // The HTTP status decides: an HTML page sent with 500 counts as an HTTP error, not as
        // malformed XML.
        QTest::newRow("500 html") << RespuestaMRW::Http500Html() << soap::ErrorSoap::Tipo::Http
                                  << QStringLiteral(
                                         "El servidor %1 ha respondido con el error HTTP 500.")
                                  << true;
        QTest::newRow("xml malformado")
            << RespuestaMRW::XmlMalformado() << soap::ErrorSoap::Tipo::Malformada
            << QStringLiteral(
                   "La respuesta de %1 no se puede leer: la respuesta está incompleta o "
                   "mal formada (línea 1, columna ")
            << true;
        // These 0,4 seconds are the 400 ms that ErroresDeLaLlamada() sets for this row; change
        // both together.
        QTest::newRow("sin respuesta")
            << RespuestaMRW::SinRespuesta() << soap::ErrorSoap::Tipo::TiempoAgotado
            << QStringLiteral("El servidor %1 no ha respondido en 0,4 segundos.") << false;
        // Deep enough that reading it by plain recursion could exhaust the stack; the limit of 256
        // has to stop the reader long before.
        QTest::newRow("100.000 niveles")
            << RespuestaMRW::MuyAnidada(100000) << soap::ErrorSoap::Tipo::Malformada
            << QStringLiteral("La respuesta de %1 no se puede leer: anida más de 256 elementos.")
            << true;
    }
    void ErroresDeLaLlamada() {
        QFETCH(RespuestaMRW, Respuesta);
        QFETCH(soap::ErrorSoap::Tipo, Tipo);
        QFETCH(QString, Mensaje);
        QFETCH(bool, ConCopiaRecibida);
        QTemporaryDir Carpeta;
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(Respuesta);
        const soap::Copias Copias{Carpeta.path(), kEnviado, kRecibido};
        try {
            // The second client value is the wait for an answer in milliseconds. The generous
            // 60000 keeps a slow machine from turning another expected error into a time-out.
            mrw::Llamar(
                mrw::TransmEnvio, mrw::CrearAuthInfo({}, {}, {}, {}, kClave), Peticion(),
                {Falso.Direccion(), kEspacio, &Copias},
                // only the unanswered call waits for its time-out
                http::Client(
                    {2000, Respuesta.tipo == RespuestaMRW::Tipo::SinRespuesta ? 400 : 60000}));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            QCOMPARE(E.tipo(), Tipo);
            const QString Esperado =
                Mensaje.contains(QLatin1String("%1")) ? Mensaje.arg(Falso.Direccion()) : Mensaje;
            QVERIFY2(E.Mensaje().startsWith(Esperado), qPrintable(E.Mensaje()));
        }
        QVERIFY(QFile::exists(Carpeta.filePath(kEnviado)));
        QCOMPARE(QFile::exists(Carpeta.filePath(kRecibido)), ConCopiaRecibida);
        if (ConCopiaRecibida)
            QCOMPARE(Leer(Carpeta.filePath(kRecibido)), Falso.Peticiones().at(0).CuerpoRespuesta);
    }

    // An address holding what looks like a placeholder is shown as it is: the status goes
    // where the message has its place, not into the address.
    void DireccionConPorcentajesEnElMensaje() {
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::Http500Html());
        // One arg() fills the lowest-numbered marker, so %1 takes the port, while the %2 inside
        // %2D and %2A stays in the address to tempt a later arg().
        const QString Direccion =
            QStringLiteral("http://127.0.0.1:%1/x%2D%2AX-Inyectada").arg(Falso.Puerto());
        try {
            mrw::Llamar(mrw::TransmEnvio, mrw::CrearAuthInfo({}, {}, {}, {}, kClave), Peticion(),
                        {Direccion, kEspacio, nullptr}, http::Client({2000, 60000}));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            // Text inserted by arg() is not scanned again within that call, so %2A survives in the
            // expected message. The check below spells out the address as shown: %2D appears as a
            // hyphen, %2A unchanged.
            QCOMPARE(E.Mensaje(), QStringLiteral("El servidor %1 ha respondido con el error HTTP "
                                                 "500.")
                                      .arg(http::shownAddress(Direccion)));
            // a chain of arg() calls once put the status into the "%2A" as well
            QVERIFY2(E.Mensaje().contains(QLatin1String("/x-%2AX-Inyectada ha respondido")),
                     qPrintable(E.Mensaje()));
        }
    }

    void ConexionRechazada() {
        const QString Direccion =
            QStringLiteral("http://127.0.0.1:%1/MRWEnvio.asmx").arg(PuertoCerrado());
        try {
            mrw::Llamar(mrw::TransmEnvio, mrw::CrearAuthInfo({}, {}, {}, {}, kClave), Peticion(),
                        {Direccion, kEspacio, nullptr}, http::Client({2000, 2000}));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            // A refused connection is told apart from a server that accepts and stays silent,
            // which gives TiempoAgotado. The message is compared up to the address; what follows
            // is left open.
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Transporte);
            QVERIFY2(
                E.Mensaje().startsWith(QStringLiteral("No se ha podido conectar con ") + Direccion),
                qPrintable(E.Mensaje()));
        }
    }

    // Apart from the empty input these are well-formed XML, yet they must be refused as answers.
    // The reasons differ, so the test compares the start that the messages share.
    void SobresQueNoSonRespuestas_data() {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::newRow("vacio") << QByteArray();
        // Right element names but no namespace: the name by itself does not make an envelope.
        QTest::newRow("otro xml") << QByteArray(
            "<?xml version=\"1.0\"?><Envelope><Body/></Envelope>");
        QTest::newRow("soap 1.2") << QByteArray(
            "<e:Envelope "
            "xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><x/></e:Body></"
            "e:Envelope>");
        QTest::newRow("sin cuerpo") << QByteArray(
            "<e:Envelope "
            "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Header/></e:Envelope>");
        QTest::newRow("cuerpo vacio") << QByteArray(
            "<e:Envelope "
            "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>");
        // The envelope is correct and the entity is declared, so the document type declaration and
        // its entity are what is left to refuse.
        QTest::newRow("dtd") << QByteArray(
            "<!DOCTYPE e:Envelope [<!ENTITY a \"aaaa\">]><e:Envelope "
            "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><x>&a;</x></e:Body></"
            "e:Envelope>");
    }
    void SobresQueNoSonRespuestas() {
        QFETCH(QByteArray, Bytes);
        try {
            soap::LeerSobre(Bytes, QStringLiteral("MRW"));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Malformada);
            QVERIFY(
                E.Mensaje().startsWith(QStringLiteral("La respuesta de MRW no se puede leer: ")));
        }
    }

    void XmlMalformadoEnEspanol_data() {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<QString>("Posicion");
        // The input breaks off after 11 characters on its second line: 8 for the Body tag and 3
        // for r.
        QTest::newRow("cortado")
            << QByteArray(
                   "<e:Envelope "
                   "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">\n<e:Body><r>")
            << QStringLiteral("línea 2, columna 11");
        QTest::newRow("cierre cruzado")
            << QByteArray(
                   "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                   "<e:Body>\n<r></e:Body></e:Envelope>")
            << QStringLiteral("línea 3, columna 12");
    }
    void XmlMalformadoEnEspanol() {
        QFETCH(QByteArray, Bytes);
        QFETCH(QString, Posicion);
        try {
            soap::LeerSobre(Bytes, QStringLiteral("MRW"));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Malformada);
            QCOMPARE(E.Mensaje(), QStringLiteral("La respuesta de MRW no se puede leer: la "
                                                 "respuesta está incompleta o mal formada (%1).")
                                      .arg(Posicion));
        }
    }

    void ProfundidadMaxima() {
        // the envelope, its body and the answer's element make three levels
        const auto Sobre = [](int Niveles) {
            QByteArray B =
                "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<e:Body><r>";
            for (int I = 0; I < Niveles; ++I) B += "<n>";
            for (int I = 0; I < Niveles; ++I) B += "</n>";
            return B + "</r></e:Body></e:Envelope>";
        };
        // 3 + 253 = 256 levels are still accepted, and 3 + 254 = 257 are refused. What comes back
        // is the element inside the body, not the envelope.
        const soap::Elemento R = soap::LeerSobre(Sobre(253), QStringLiteral("MRW"));
        QCOMPARE(R.Nombre, QStringLiteral("r"));
        try {
            soap::LeerSobre(Sobre(254), QStringLiteral("MRW"));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Malformada);
            QCOMPARE(E.Mensaje(), QStringLiteral("La respuesta de MRW no se puede leer: anida más "
                                                 "de 256 elementos."));
        }
    }

    void TextoQueXmlNoAdmite() {
        // XML 1.0 forbids U+0001 even as a character reference, so escaping cannot help and
        // writing has to fail. The z ends the hex escape because it is not a hex digit.
        soap::Elemento E{kEspacio, QStringLiteral("Nombre"), QStringLiteral("a\x01z"), {}};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, soap::EscribirSobre({}, E));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstSoap)
#include "tst_soap.moc"
