#include "platform/http/client.h"

#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A cpp-httplib server on 127.0.0.1 answering every POST with `Responder`.
class Servidor {
public:
    using Responder = std::function<void(const httplib::Request&, httplib::Response&)>;
    explicit Servidor(Responder R, const QString& Certificado = {}, const QString& Clave = {})
        : seguro_(!Certificado.isEmpty()),
          propio_(seguro_
                      ? std::make_unique<httplib::SSLServer>(Certificado.toLocal8Bit().constData(),
                                                             Clave.toLocal8Bit().constData())
                      : std::make_unique<httplib::Server>()),
          servidor_(*propio_) {
        servidor_.Post(".*", [this, R](const httplib::Request& Pet, httplib::Response& Res) {
            {
                std::lock_guard Bloqueo(cerrojo_);
                ultima_ = Pet;
            }
            R(Pet, Res);
        });
        puerto_ = servidor_.bind_to_any_port("127.0.0.1");
        hilo_ = std::thread([this] {
            servidor_.listen_after_bind();
            acabado_ = true;
        });
        // stop() only reaches a server that is already running.
        while (!servidor_.is_running() && !acabado_) std::this_thread::yield();
    }
    ~Servidor() {
        servidor_.stop();
        hilo_.join();
    }
    QString Direccion(const QString& Ruta = QStringLiteral("/servicio")) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(seguro_ ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(puerto_)
            .arg(Ruta);
    }
    httplib::Request Ultima() const {
        std::lock_guard Bloqueo(cerrojo_);
        return ultima_;
    }

private:
    bool seguro_;
    std::unique_ptr<httplib::Server> propio_;
    httplib::Server& servidor_;
    int puerto_ = 0;
    std::thread hilo_;
    std::atomic<bool> acabado_{false};
    mutable std::mutex cerrojo_;
    httplib::Request ultima_;
};

QByteArray Comprimir(const QByteArray& Datos, bool Gzip) {
    z_stream Z{};
    // 31: gzip wrapper; 15: zlib wrapper, which is what HTTP calls deflate.
    deflateInit2(&Z, Z_BEST_COMPRESSION, Z_DEFLATED, Gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray Salida(static_cast<int>(deflateBound(&Z, Datos.size())), '\0');
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Datos.constData()));
    Z.avail_in = static_cast<uInt>(Datos.size());
    Z.next_out = reinterpret_cast<Bytef*>(Salida.data());
    Z.avail_out = static_cast<uInt>(Salida.size());
    deflate(&Z, Z_FINISH);
    Salida.resize(static_cast<int>(Z.total_out));
    deflateEnd(&Z);
    return Salida;
}

// A port on 127.0.0.1 that nobody listens on.
int PuertoCerrado() {
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A);
    socklen_t L = sizeof A;
    ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &L);
    ::close(S);
    return ntohs(A.sin_port);
}

// A self-signed certificate for 127.0.0.1 and its key, as PEM files in `Carpeta`.
bool CertificadoPropio(const QString& Carpeta, QString& Certificado, QString& Clave) {
    EVP_PKEY* K = EVP_EC_gen("P-256");
    X509* C = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(C), 1);
    X509_gmtime_adj(X509_getm_notBefore(C), -3600);
    X509_gmtime_adj(X509_getm_notAfter(C), 86400);
    X509_set_pubkey(C, K);
    X509_NAME* Nombre = X509_get_subject_name(C);
    X509_NAME_add_entry_by_txt(Nombre, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(C, Nombre);
    const bool Firmado = X509_sign(C, K, EVP_sha256()) > 0;
    Certificado = Carpeta + QStringLiteral("/certificado.pem");
    Clave = Carpeta + QStringLiteral("/clave.pem");
    FILE* F1 = std::fopen(Certificado.toLocal8Bit().constData(), "w");
    FILE* F2 = std::fopen(Clave.toLocal8Bit().constData(), "w");
    const bool Escrito = F1 && F2 && PEM_write_X509(F1, C) &&
                         PEM_write_PrivateKey(F2, K, nullptr, nullptr, 0, nullptr, nullptr);
    if (F1) std::fclose(F1);
    if (F2) std::fclose(F2);
    X509_free(C);
    EVP_PKEY_free(K);
    return Firmado && Escrito;
}

const http::Timeouts kRapido{2000, 5000};

// A bare TCP listener on 127.0.0.1 that hands each connection to `Atender` and closes it, for
// answers no HTTP server gives.
class ServidorCrudo {
public:
    explicit ServidorCrudo(std::function<void(int)> Atender) : atender_(std::move(Atender)) {
        escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escucha_, reinterpret_cast<sockaddr*>(&A), sizeof A);
        ::listen(escucha_, 4);
        socklen_t L = sizeof A;
        ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&A), &L);
        puerto_ = ntohs(A.sin_port);
        hilo_ = std::thread([this] {
            const int C = ::accept(escucha_, nullptr, nullptr);
            if (C < 0) return;
            atender_(C);
            ::close(C);
        });
    }
    ~ServidorCrudo() {
        ::shutdown(escucha_, SHUT_RDWR);
        ::close(escucha_);
        hilo_.join();
    }
    QString Direccion() const {
        return QStringLiteral("http://127.0.0.1:%1/servicio").arg(puerto_);
    }

private:
    std::function<void(int)> atender_;
    int escucha_ = -1;
    int puerto_ = 0;
    std::thread hilo_;
};

// Reads the request up to the end of its headers and body (this client sends both at once).
void LeerPeticion(int C) {
    char Trozo[4096];
    QByteArray Leido;
    while (!Leido.contains("\r\n\r\nx")) {
        const ssize_t N = ::recv(C, Trozo, sizeof Trozo, 0);
        if (N <= 0) return;
        Leido.append(Trozo, N);
    }
}

void Escribir(int C, const QByteArray& Datos) {
    ::send(C, Datos.constData(), size_t(Datos.size()), MSG_NOSIGNAL);
}

}  // namespace

class TstHttp : public QObject {
    Q_OBJECT

private slots:
    void DireccionMostrada_data() {
        QTest::addColumn<QString>("Direccion");
        QTest::addColumn<QString>("Mostrada");
        QTest::newRow("completa") << "https://u:clave@servidor.es:8443/ws/Envio?token=1#f"
                                  << "https://servidor.es:8443/ws/Envio";
        QTest::newRow("sin esquema") << "127.0.0.1:8080/ws/Envio" << "127.0.0.1:8080/ws/Envio";
        QTest::newRow("sin esquema con usuario y consulta")
            << "usuario:clave@servidor/ruta?token=secreto" << "servidor/ruta";
        QTest::newRow("solo servidor") << "servidor" << "servidor";
        QTest::newRow("vacia") << "" << "";
    }
    void DireccionMostrada() {
        QFETCH(QString, Direccion);
        QFETCH(QString, Mostrada);
        QCOMPARE(http::shownAddress(Direccion), Mostrada);
    }

    void PostEnviaCuerpoYCabeceras() {
        Servidor S([](const httplib::Request& Pet, httplib::Response& Res) {
            Res.status = 200;
            Res.set_content("eco:" + Pet.body, "text/xml; charset=utf-8");
        });
        const QByteArray Cuerpo = "<a>\xE2\x82\xAC</a>";
        const http::Response R = http::Client(kRapido).post(
            S.Direccion(), Cuerpo,
            {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"x\""}});
        QCOMPARE(R.status, 200L);
        QCOMPARE(R.body, QByteArray("eco:") + Cuerpo);
        QCOMPARE(R.contentType, QByteArray("text/xml; charset=utf-8"));
        const httplib::Request Pet = S.Ultima();
        QCOMPARE(QByteArray::fromStdString(Pet.body), Cuerpo);
        QCOMPARE(Pet.path, std::string("/servicio"));
        QCOMPARE(Pet.get_header_value("SOAPAction"), std::string("\"x\""));
        QCOMPARE(Pet.get_header_value("Content-Type"), std::string("text/xml; charset=utf-8"));
        QVERIFY(!Pet.has_header("Expect"));
        // The client offers both encodings it decodes.
        const QByteArray Ofrece =
            QByteArray::fromStdString(Pet.get_header_value("Accept-Encoding"));
        QVERIFY2(Ofrece.contains("gzip") && Ofrece.contains("deflate"), Ofrece.constData());
    }

    void CuerpoComprimidoLlegaDescomprimido_data() {
        QTest::addColumn<bool>("Gzip");
        QTest::newRow("gzip") << true;
        QTest::newRow("deflate") << false;
    }
    void CuerpoComprimidoLlegaDescomprimido() {
        QFETCH(bool, Gzip);
        QByteArray Original;
        for (int I = 0; I < 2000; ++I) Original += "<Linea>" + QByteArray::number(I) + "</Linea>";
        const QByteArray Comprimido = Comprimir(Original, Gzip);
        QVERIFY(Comprimido.size() < Original.size() / 4);
        Servidor S([&](const httplib::Request&, httplib::Response& Res) {
            Res.status = 200;
            Res.set_header("Content-Encoding", Gzip ? "gzip" : "deflate");
            Res.set_content(Comprimido.toStdString(), "text/xml");
        });
        const http::Response R = http::Client(kRapido).post(S.Direccion(), "x", {});
        QCOMPARE(R.status, 200L);
        QCOMPARE(R.body, Original);
    }

    void ErrorHttpEsUnaRespuesta() {
        Servidor S([](const httplib::Request&, httplib::Response& Res) {
            Res.status = 500;
            Res.set_content("<html>Server Error</html>", "text/html");
        });
        const http::Response R = http::Client(kRapido).post(S.Direccion(), "x", {});
        QCOMPARE(R.status, 500L);
        QCOMPARE(R.body, QByteArray("<html>Server Error</html>"));
    }

    void SinRespuestaATiempo() {
        std::mutex M;
        std::condition_variable C;
        bool Fin = false;
        {
            Servidor S([&](const httplib::Request&, httplib::Response& Res) {
                std::unique_lock B(M);
                C.wait(B, [&] { return Fin; });
                Res.status = 200;
            });
            try {
                http::Client({2000, 300}).post(S.Direccion(), "x", {});
                QFAIL("sin error");
            } catch (const http::Error& E) {
                QCOMPARE(E.kind(), http::Error::Kind::Timeout);
                QCOMPARE(E.message(),
                         QStringLiteral("El servidor %1 no ha respondido en 0,3 segundos.")
                             .arg(S.Direccion()));
            }
            {
                std::lock_guard B(M);
                Fin = true;
            }
            C.notify_all();
        }
    }

    void ConexionRechazada() {
        const QString Direccion =
            QStringLiteral("http://127.0.0.1:%1/MRWEnvio.asmx").arg(PuertoCerrado());
        try {
            http::Client(kRapido).post(Direccion, "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QCOMPARE(E.kind(), http::Error::Kind::Connect);
            QVERIFY2(
                E.message().startsWith(QStringLiteral("No se ha podido conectar con ") + Direccion),
                qPrintable(E.message()));
        }
    }

    void DireccionSinUsuarioEnElMensaje() {
        const QString Direccion =
            QStringLiteral("http://usuario:clave@127.0.0.1:%1/s?token=secreto")
                .arg(PuertoCerrado());
        try {
            http::Client(kRapido).post(Direccion, "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QVERIFY2(!E.message().contains(QLatin1String("clave")) &&
                         !E.message().contains(QLatin1String("secreto")),
                     qPrintable(E.message()));
        }
    }

    void CertificadoNoReconocidoSeRechaza() {
        QTemporaryDir Carpeta;
        QString Certificado, Clave;
        QVERIFY(CertificadoPropio(Carpeta.path(), Certificado, Clave));
        bool Atendida = false;
        Servidor S(
            [&](const httplib::Request&, httplib::Response& Res) {
                Atendida = true;
                Res.status = 200;
                Res.set_content("<ok/>", "text/xml");
            },
            Certificado, Clave);
        try {
            http::Client(kRapido).post(S.Direccion(), "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QCOMPARE(E.kind(), http::Error::Kind::Certificate);
            QVERIFY2(E.message().startsWith(
                         QStringLiteral("No se ha podido comprobar el certificado de ")),
                     qPrintable(E.message()));
        }
        QVERIFY(!Atendida);
    }

    void CabeceraConSaltoDeLinea() {
        bool Atendida = false;
        Servidor S([&](const httplib::Request&, httplib::Response& Res) {
            Atendida = true;
            Res.status = 200;
        });
        QVERIFY_THROWS_EXCEPTION(
            http::Error,
            http::Client(kRapido).post(S.Direccion(), "x", {{"SOAPAction", "\"a\"\r\nX-Otra: 1"}}));
        QVERIFY(!Atendida);
    }

    void SoloHttpYHttps() {
        try {
            http::Client(kRapido).post(QStringLiteral("file:///etc/hostname"), "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QCOMPARE(E.kind(), http::Error::Kind::Other);
            QCOMPARE(E.message(), QStringLiteral("La dirección file:///etc/hostname no es http ni "
                                                 "https."));
        }
    }

    // Every failure in Spanish with the address; nothing of the transport library's English.
    void FallosEnEspanol_data() {
        QTest::addColumn<int>("Caso");
        QTest::addColumn<int>("Tipo");
        QTest::addColumn<QString>("Mensaje");
        QTest::newRow("rechazada") << 0 << int(http::Error::Kind::Connect)
                                   << "No se ha podido conectar con %1: el servidor ha rechazado "
                                      "la conexión.";
        QTest::newRow("cerrada sin responder")
            << 1 << int(http::Error::Kind::Reset)
            << "El servidor %1 ha cerrado la conexión sin responder.";
        QTest::newRow("cortada a medias")
            << 2 << int(http::Error::Kind::Reset)
            << "La conexión con %1 se ha cortado antes de terminar la respuesta.";
        QTest::newRow("reiniciada") << 3 << int(http::Error::Kind::Reset)
                                    << "La conexión con %1 se ha cortado antes de terminar la "
                                       "respuesta.";
        QTest::newRow("no es HTTP") << 4 << int(http::Error::Kind::Other)
                                    << "El servidor %1 ha respondido algo que no es HTTP válido.";
    }
    void FallosEnEspanol() {
        QFETCH(int, Caso);
        QFETCH(int, Tipo);
        QFETCH(QString, Mensaje);
        std::unique_ptr<ServidorCrudo> S;
        QString Direccion = QStringLiteral("http://127.0.0.1:%1/servicio").arg(PuertoCerrado());
        if (Caso > 0) {
            S = std::make_unique<ServidorCrudo>([Caso](int C) {
                LeerPeticion(C);
                if (Caso == 2) Escribir(C, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<a>");
                if (Caso == 3) {
                    // a reset, not an orderly close
                    const linger L{1, 0};
                    ::setsockopt(C, SOL_SOCKET, SO_LINGER, &L, sizeof L);
                }
                if (Caso == 4) Escribir(C, "SSH-2.0-OpenSSH\r\n");
            });
            Direccion = S->Direccion();
        }
        try {
            http::Client(kRapido).post(Direccion, "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QCOMPARE(int(E.kind()), Tipo);
            QCOMPARE(E.message(), Mensaje.arg(Direccion));
        }
    }

    void RespuestaMayorQueElMaximo() {
        Servidor S([](const httplib::Request&, httplib::Response& Res) {
            Res.status = 200;
            Res.set_content(std::string(5000, 'x'), "text/xml");
        });
        try {
            http::Client(kRapido, 4096).post(S.Direccion(), "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QCOMPARE(E.kind(), http::Error::Kind::TooLarge);
            QCOMPARE(E.message(),
                     QStringLiteral("La respuesta de %1 es mayor que el máximo de 4096 bytes que "
                                    "se admite.")
                         .arg(S.Direccion()));
            QCOMPARE(E.partialBody(), QByteArray(4096, 'x'));
        }
        // up to the maximum it is an answer
        const http::Response R = http::Client(kRapido, 5000).post(S.Direccion(), "x", {});
        QCOMPARE(R.body.size(), 5000);
    }

    void RespuestaComprimidaMayorQueElMaximo() {
        // the maximum counts the decoded body: a small compressed one can be very large
        const QByteArray Comprimido = Comprimir(QByteArray(3 * 1024 * 1024, ' '), true);
        QVERIFY(Comprimido.size() < 64 * 1024);
        Servidor S([&](const httplib::Request&, httplib::Response& Res) {
            Res.status = 200;
            Res.set_header("Content-Encoding", "gzip");
            Res.set_content(Comprimido.toStdString(), "text/xml");
        });
        try {
            http::Client(kRapido, 1024 * 1024).post(S.Direccion(), "x", {});
            QFAIL("sin error");
        } catch (const http::Error& E) {
            QCOMPARE(E.kind(), http::Error::Kind::TooLarge);
            QVERIFY2(E.message().contains(QStringLiteral("1 MB")), qPrintable(E.message()));
        }
    }

    void MaximoDeRuvaloIni_data() {
        QTest::addColumn<QByteArray>("Contenido");
        QTest::addColumn<qint64>("Maximo");
        QTest::newRow("sin fichero") << QByteArray() << http::kDefaultMaxBodyBytes;
        QTest::newRow("valor") << QByteArray("[HTTP]\r\nMaximoRespuestaMB=8\r\n")
                               << qint64(8) * 1024 * 1024;
        QTest::newRow("no valido")
            << QByteArray("[HTTP]\r\nMaximoRespuestaMB=0\r\n") << http::kDefaultMaxBodyBytes;
    }
    void MaximoDeRuvaloIni() {
        QFETCH(QByteArray, Contenido);
        QFETCH(qint64, Maximo);
        QTemporaryDir Carpeta;
        if (!Contenido.isEmpty()) {
            QFile F(Carpeta.filePath(QStringLiteral("Ruvalo.ini")));
            QVERIFY(F.open(QIODevice::WriteOnly));
            F.write(Contenido);
        }
        qputenv("RUVALO_DIR", Carpeta.path().toLocal8Bit());
        const qint64 Leido = http::maxBodyFromSettings();
        const qint64 DelCliente = http::Client().maxBodyBytes();
        qunsetenv("RUVALO_DIR");
        QCOMPARE(Leido, Maximo);
        QCOMPARE(DelCliente, Maximo);
    }

    void TiemposDeRuvaloIni_data() {
        QTest::addColumn<QByteArray>("Contenido");
        QTest::addColumn<int>("Conexion");
        QTest::addColumn<int>("Espera");
        const http::Timeouts D;
        QTest::newRow("sin fichero") << QByteArray() << D.connectMs << D.totalMs;
        QTest::newRow("valores") << QByteArray("[HTTP]\r\nConexionMs=1500\r\nEsperaMs=45000\r\n")
                                 << 1500 << 45000;
        QTest::newRow("no validos") << QByteArray("[http]\r\nconexionms=0\r\nEsperaMs=mucho\r\n")
                                    << D.connectMs << D.totalMs;
        QTest::newRow("solo uno") << QByteArray("[HTTP]\r\nEsperaMs=900\r\n") << D.connectMs << 900;
    }
    void TiemposDeRuvaloIni() {
        QFETCH(QByteArray, Contenido);
        QFETCH(int, Conexion);
        QFETCH(int, Espera);
        QTemporaryDir Carpeta;
        if (!Contenido.isEmpty()) {
            QFile F(Carpeta.filePath(QStringLiteral("Ruvalo.ini")));
            QVERIFY(F.open(QIODevice::WriteOnly));
            F.write(Contenido);
        }
        qputenv("RUVALO_DIR", Carpeta.path().toLocal8Bit());
        const http::Timeouts T = http::timeoutsFromSettings();
        qunsetenv("RUVALO_DIR");
        QCOMPARE(T.connectMs, Conexion);
        QCOMPARE(T.totalMs, Espera);
    }
};

QTEST_GUILESS_MAIN(TstHttp)
#include "tst_http.moc"
