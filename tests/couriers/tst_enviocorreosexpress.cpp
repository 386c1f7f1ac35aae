// The Correos Express engine against the fake service: what is posted, written back, saved and
// printed, and every way an answer can go wrong.
#include "couriers/comunmensajeria.h"
#include "couriers/correosexpress/enviocorreosexpress.h"
#include "fakes/falsocorreosexpress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using fakes::FalsoCorreosExpress;
using fakes::RespuestaCEX;
using Json = nlohmann::ordered_json;

// QTest::addColumn and QFETCH carry column values through Qt's metatype system, so the answers can
// only be table columns once their type is declared here. The macro specialises a template and has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(RespuestaCEX)

namespace {

// The two PDFs differ in content, so a label saved under the wrong index shows up as a byte
// mismatch and not just as a wrong count.
const QByteArray kPdf1 = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
// long enough for its Base64 to take several lines
const QByteArray kPdf2 = QByteArrayLiteral("%PDF-1.7\n") + QByteArray(300, 'x') + "\n%%EOF\n";
// Also part of the expected file names: label 0 of this shipment is Etiqueta32300055512340.pdf,
// the number followed directly by the index.
const QString kNumero = QStringLiteral("3230005551234");
const cex::CuentaCEX kCuenta{QStringLiteral("levante_cex"), QStringLiteral("demo-cex-2")};

// A file that cannot be opened reads as empty, so comparing the result with a PDF fails when the
// file was never saved. A missing file and an empty one look the same here.
QByteArray Leer(const QString& Ruta) {
    QFile F(Ruta);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Every value is fixed, the date included, so two calls give identical JSON.
// GrabaEscribeGuardaEImprime relies on this when it compares a fresh call with what the fake
// received.
Json Peticion() {
    cex::DocumentoCEX D;
    D.Nombre1 = QStringLiteral("Almacenes Ruzafa");
    D.Bultos = 2;
    D.Peso = 3;
    cex::RemitenteCEX R;
    R.CodigoCliente = QStringLiteral("555123");
    R.CodigoRemitente = QStringLiteral("555123001");
    return cex::PeticionGrabacion(D, R, {QStringLiteral("93"), 0}, QDate(2026, 3, 9));
}

// An environment that records what leaves the engine.
struct Testigo {
    // Deletes the folder and all it holds when the Testigo goes, so each test starts with no files
    // and leaves none behind.
    QTemporaryDir Dir;
    QString Carpeta;
    // Read when the engine checks the folder, not when Entorno() is called, so a test may set it
    // at any point before the send. The real folder exists either way.
    bool SinCarpeta = false;
    // One pair of expedition id and shipment number per result written back. Solicitudes grows in
    // step with it and holds the request number of the same write.
    std::vector<std::pair<int, QString>> Escrituras;
    QStringList Solicitudes;
    // Bare file names of every print attempt, refused ones included, since the name is added
    // before the failure is thrown.
    QStringList Impresos;
    QStringList Avisos;
    QStringList Errores;
    // Counts the jobs handed over for background work; no thread is started.
    int Hilos = 0;
    // Empty means that printing succeeds; any other text becomes the message of the exception
    // thrown for each print.
    QString FalloImpresion;

    Testigo() {
        Carpeta = Dir.filePath(QStringLiteral("CORREOS_EXPRESS"));
        QDir().mkpath(Carpeta);
    }

    // The lambdas hold this, so the Testigo must outlive the engine and must not be moved or
    // copied in between. The tests declare it before the engine, which makes it be destroyed after
    // it.
    cex::EntornoEnvioCorreosExpress Entorno() {
        cex::EntornoEnvioCorreosExpress E;
        E.ComprobarCarpeta = [this] {
            if (SinCarpeta) throw EFicheroMensajeria(QStringLiteral("No existe la carpeta"));
        };
        // A short write counts as a failure just like a file that does not open. The full path is
        // returned, and the local QFile closes on the way out, so the bytes are on disk before
        // anyone opens that path.
        E.EscribirFichero = [this](const QString& Nombre, const QByteArray& Bytes) {
            QFile F(QDir(Carpeta).filePath(Nombre));
            if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size())
                throw std::runtime_error("no se escribe");
            return F.fileName();
        };
        E.EscribirResultado = [this](const ResultadoExpedicion& R) {
            // On a mismatch QCOMPARE marks the test as failed and returns from this lambda only,
            // so the engine goes on and nothing is added to Escrituras.
            QCOMPARE(R.Courier, Mensajeria::CorreosExpress);
            Escrituras.emplace_back(R.IdAlbaranAux, R.NumeroEnvio);
            Solicitudes << R.NumeroSolicitud;
        };
        E.ImprimirPdf = [this](const QString& F) {
            // The temporary folder has a different path on each run, so only the file name is kept
            // for comparison.
            Impresos << QFileInfo(F).fileName();
            if (!FalloImpresion.isEmpty()) throw std::runtime_error(FalloImpresion.toStdString());
        };
        E.Avisar = [this](const QString& T) { Avisos << T; };
        E.AvisarError = [this](const QString& T) { Errores << T; };
        // Runs the job at once on the calling thread. By the time Grabar or Reimprimir returns,
        // the lists are complete and need no locking, and an exception from the job reaches the
        // caller.
        E.EnSegundoPlano = [this](const std::function<void()>& T) {
            ++Hilos;
            T();
        };
        // A fixed day, the same as in Peticion(), keeps the results independent of the date of the
        // run.
        E.Hoy = [] { return QDate(2026, 3, 9); };
        E.Cliente = http::Client(http::Timeouts{1000, 1000});
        return E;
    }

    // Sorted by name, so a test can compare the whole list: Etiqueta0.pdf comes before
    // Etiqueta0.txt.
    QStringList Ficheros() const { return QDir(Carpeta).entryList(QDir::Files, QDir::Name); }
};

// The recording address goes first and the label address second; swapped, the fake would see each
// request at the other's place. The engine keeps lambdas that point into T, so T must stay alive
// as long as the result.
cex::EnvioCorreosExpress Envio(const FalsoCorreosExpress& F, Testigo& T) {
    return cex::EnvioCorreosExpress({F.DireccionGrabacion(), F.DireccionEtiqueta()}, T.Entorno());
}

// Gives the text of the exception, or an empty string when nothing was thrown, so a later
// contains() check also fails if the expected error never came. The text is read as UTF-8 because
// the messages carry accents, as in "expedición 41".
QString ErrorDe(const std::function<void()>& Trabajo) {
    try {
        Trabajo();
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    }
    return {};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. Each test builds its own fake, Testigo and
// engine, so no state passes from one to the next. The answer is queued on the fake before the
// engine is called, because the call does all its work before it returns.
class TstEnvioCorreosExpress : public QObject {
    Q_OBJECT

private slots:
    // The full path of a good recording: one request, one write of the number, two files per label
    // and one print per label, in the order of the answer.
    void GrabaEscribeGuardaEImprime() {
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Grabacion(0, QString(), kNumero, {kPdf1, kPdf2}));
        Testigo T;
        auto E = Envio(Falso, T);
        QVERIFY(E.Grabar(Peticion(), kCuenta, 41));
        const auto Peticiones = Falso.Peticiones();
        QCOMPARE(Peticiones.size(), size_t(1));
        // Problemas lists what the fake found wrong with the request; joining it into the failure
        // message shows the cause at once.
        QVERIFY2(Peticiones[0].Problemas.isEmpty(), qPrintable(Peticiones[0].Problemas.join('\n')));
        QVERIFY(Peticiones[0].EsGrabacion);
        QCOMPARE(Peticiones[0].Valor("nomDest"), QStringLiteral("Almacenes Ruzafa"));
        // Comparing the dumped text makes the order of the members count as well as their values,
        // as ordered_json keeps the order in which they were added.
        QCOMPARE(QByteArray::fromStdString(Peticiones[0].Json.dump()),
                 QByteArray::fromStdString(Peticion().dump()));
        QCOMPARE(T.Hilos, 1);
        QCOMPARE(T.Escrituras.size(), size_t(1));
        QCOMPARE(T.Escrituras[0], std::make_pair(41, kNumero));
        QCOMPARE(T.Solicitudes, QStringList{"ENVIADO"});
        QCOMPARE(E.NumeroEnvio(), kNumero);
        const QString Base = QDir(T.Carpeta).filePath("Etiqueta" + kNumero);
        // Each label leaves two files with the same base name: the .bin with the Base64 text split
        // in lines, and the .pdf with the decoded bytes that go to the printer.
        QCOMPARE(Leer(Base + "0.bin"), fakes::LineasBase64(kPdf1));
        QCOMPARE(Leer(Base + "0.pdf"), kPdf1);
        QCOMPARE(Leer(Base + "1.bin"), fakes::LineasBase64(kPdf2));
        // Makes sure the second label really is long enough to wrap; without a line break the
        // comparison above would say nothing about how lines are split.
        QVERIFY(Leer(Base + "1.bin").contains("\r\n"));
        QCOMPARE(Leer(Base + "1.pdf"), kPdf2);
        QCOMPARE(T.Impresos,
                 (QStringList{"Etiqueta" + kNumero + "0.pdf", "Etiqueta" + kNumero + "1.pdf"}));
        QVERIFY(T.Avisos.isEmpty());
        QVERIFY(T.Errores.isEmpty());
        // The space after the colon matters: the memo holds the answer laid out for reading.
        // RespuestaMuyAnidada covers the case where it keeps the raw text.
        QVERIFY(E.MemoJSON().contains(QStringLiteral("\"datosResultado\": \"") + kNumero));
    }

    // A member without a value holds nothing; every value that is a PDF is a label, wherever it
    // stands, indexed from 0 in order; any other (a notice, a pickup number) is shown as the
    // service's notice and the labels still go.
    void EtiquetaEnCualquierMiembro_data() {
        QTest::addColumn<RespuestaCEX>("respuesta");
        QTest::addColumn<QList<QByteArray>>("pdfs");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("recogida, la otra null") << RespuestaCEX::GrabacionRecogida(kNumero, kPdf1)
                                                << QList<QByteArray>{kPdf1} << QString();
        QTest::newRow("recogida, la otra vacía")
            << RespuestaCEX::GrabacionRecogida(kNumero, kPdf2, "") << QList<QByteArray>{kPdf2}
            << QString();
        // Here "etiqueta" is an object with two members where the other rows have a list of
        // objects. The labels must still come out in member order, as 0 and 1.
        Json Dos = Json::object();
        Dos["codigoRetorno"] = 0;
        Dos["mensajeRetorno"] = "";
        Dos["datosResultado"] = kNumero.toStdString();
        Dos["etiqueta"] = Json::object({{"etiqueta1", fakes::EtiquetaGrabacion(kPdf1)},
                                        {"etiquetaRecogida", fakes::EtiquetaGrabacion(kPdf2)}});
        QTest::newRow("un objeto, no una lista")
            << RespuestaCEX::ConJson(Dos) << QList<QByteArray>{kPdf1, kPdf2} << QString();
        const std::string Pdf1 = fakes::EtiquetaGrabacion(kPdf1).toStdString();
        const std::string Pdf2 = fakes::EtiquetaGrabacion(kPdf2).toStdString();
        const std::string Aviso =
            "Al no indicar el tipoEtiqueta se devuelve la etiqueta en formato PDF";
        // Wraps any value of "etiqueta" in an otherwise good answer, with code 0, no message and a
        // number, so the rows below differ only in the labels.
        auto Respuesta = [](const Json& Etiqueta) {
            Json J = Json::object();
            J["codigoRetorno"] = 0;
            J["mensajeRetorno"] = "";
            J["datosResultado"] = kNumero.toStdString();
            J["etiqueta"] = Etiqueta;
            return RespuestaCEX::ConJson(J);
        };
        // The notice must not use up an index: the PDF after it is the third element but is saved
        // as label 1, not 2.
        QTest::newRow("un aviso entre dos PDF")
            << Respuesta(Json::array({Json::object({{"etiqueta1", Pdf1}}),
                                      Json::object({{"etiqueta1", Aviso}}),
                                      Json::object({{"etiqueta1", Pdf2}})}))
            << QList<QByteArray>{kPdf1, kPdf2} << QString::fromStdString(Aviso);
        QTest::newRow("en el mismo objeto")
            << Respuesta(Json::array(
                   {Json::object({{"etiqueta1", Pdf1}, {"etiqueta2", Pdf2}, {"texto", Aviso}})}))
            << QList<QByteArray>{kPdf1, kPdf2} << QString::fromStdString(Aviso);
        // The pickup number is a JSON number, not text, and must be shown by its digits,
        // "8120034".
        QTest::newRow("número de recogida")
            << Respuesta(Json::array(
                   {Json::object({{"etiqueta1", Pdf2}}), Json::object({{"numRecogida", 8120034}})}))
            << QList<QByteArray>{kPdf2} << "8120034";
        // After a good label, a value that is no PDF is not an error. It is shown exactly as it
        // came, still encoded.
        QTest::newRow("Base64 que no es PDF tras uno bueno")
            << Respuesta(Json::array({Json::object({{"a", Pdf1}}), Json::object({{"b", "eHh4"}})}))
            << QList<QByteArray>{kPdf1} << "eHh4";
    }
    void EtiquetaEnCualquierMiembro() {
        QFETCH(RespuestaCEX, respuesta);
        QFETCH(QList<QByteArray>, pdfs);
        QFETCH(QString, aviso);
        FalsoCorreosExpress Falso;
        Falso.Encolar(respuesta);
        Testigo T;
        auto E = Envio(Falso, T);
        QVERIFY(E.Grabar(Peticion(), kCuenta, 41));
        QVERIFY2(T.Errores.isEmpty(), qPrintable(T.Errores.join('\n')));
        QCOMPARE(T.Escrituras.size(), size_t(1));
        QStringList Impresos;
        const QString Base = QDir(T.Carpeta).filePath("Etiqueta" + kNumero);
        for (int I = 0; I < pdfs.size(); ++I) {
            QCOMPARE(Leer(Base + QString::number(I) + ".pdf"), pdfs[I]);
            QCOMPARE(Leer(Base + QString::number(I) + ".bin"), fakes::LineasBase64(pdfs[I]));
            Impresos << "Etiqueta" + kNumero + QString::number(I) + ".pdf";
        }
        QCOMPARE(T.Impresos, Impresos);
        // Two files per PDF and nothing else: with two labels and a notice there must be 4 files,
        // so the notice was not saved as a label.
        QCOMPARE(T.Ficheros().size(), 2 * pdfs.size());
        QCOMPARE(T.Avisos, aviso.isEmpty() ? QStringList() : QStringList{aviso});
    }

    // An answer nested past any real one is refused unread, never formatted, and changes
    // nothing.
    void RespuestaMuyAnidada_data() {
        // The body is sent byte for byte, and "reimpresion" picks the method, since recordings and
        // reprints must both refuse it.
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("reimpresion");
        // 100000 opening brackets and as many closing ones are valid JSON, so depth is the only
        // reason to refuse this body.
        const QByteArray Hondo = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("listas") << Hondo << false;
        QByteArray Objetos;
        for (int I = 0; I < 100000; ++I) Objetos += "{\"a\":";
        Objetos += "0" + QByteArray(100000, '}');
        QTest::newRow("objetos") << Objetos << false;
        // The outer object alone would be a successful recording, with code 0 and a number. The
        // depth of one extra member is enough to reject it all, so the number must not be written
        // back.
        QTest::newRow("en un miembro")
            << "{\"codigoRetorno\":0,\"mensajeRetorno\":\"\",\"datosResultado\":\"" +
                   kNumero.toLatin1() + "\",\"x\":" + Hondo + '}'
            << false;
        QTest::newRow("reimpresión") << Hondo << true;
        // One level past the limit of 256, to catch a check that is off by one on the permissive
        // side.
        QTest::newRow("257 niveles") << QByteArray(257, '[') + QByteArray(257, ']') << false;
    }
    void RespuestaMuyAnidada() {
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, reimpresion);
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Crudo(200, "application/json", cuerpo));
        Testigo T;
        auto E = Envio(Falso, T);
        const QString Error = ErrorDe([&] {
            if (reimpresion)
                E.Reimprimir(cex::PeticionEtiquetas("1", kNumero), kCuenta, 41, kNumero);
            else
                E.Grabar(Peticion(), kCuenta, 41);
        });
        // The message is cut to 300 characters so that a failing check does not print a body of
        // some 200000 bytes.
        QVERIFY2(Error.contains(QStringLiteral("anida más de 256 niveles: no se puede leer")),
                 qPrintable(Error.left(300)));
        QVERIFY2(Error.contains(QStringLiteral("expedición 41")), qPrintable(Error.left(300)));
        // The memo still gets the refused answer, byte for byte, so the user can see what came
        // even though it was not read.
        QCOMPARE(E.MemoJSON(), QString::fromLatin1(cuerpo));
        QVERIFY(T.Escrituras.empty());
        QVERIFY(T.Ficheros().isEmpty());
        QVERIFY(T.Impresos.isEmpty());
    }

    // In these rows the code may be text or a number, and code and message are found by name first
    // or, if the names are unknown, as the first and second members.
    void CodigoYMensaje_data() {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("grabada");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("0 en texto") << QByteArray(
                                           "{\"codigoRetorno\":\"0\",\"mensajeRetorno\":\"\","
                                           "\"datosResultado\":\"N1\",\"etiqueta\":[{\"a\":\"") +
                                           fakes::EtiquetaGrabacion(kPdf1) + "\"}]}"
                                    << true << QString();
        // The code comes third here. Reading by position would take "N1" as the code, so the known
        // names have to win.
        QTest::newRow("por nombre, en otro orden")
            << QByteArray(
                   "{\"datosResultado\":\"N1\",\"mensajeRetorno\":\"\",\"codigoRetorno\":0,"
                   "\"etiqueta\":[{\"a\":\"") +
                   fakes::EtiquetaGrabacion(kPdf1) + "\"}]}"
            << true << QString();
        // Neither "resultado" nor "texto" is a known name, so the first member, 0, is the code and
        // the second, an empty text, the message.
        QTest::newRow("por posición")
            << QByteArray(
                   "{\"resultado\":0,\"texto\":\"\",\"datosResultado\":\"N1\",\"etiqueta\":"
                   "[{\"a\":\"") +
                   fakes::EtiquetaGrabacion(kPdf1) + "\"}]}"
            << true << QString();
        QTest::newRow("1 en número") << QByteArray(
                                            "{\"codigoRetorno\":1,\"mensajeRetorno\":\"CP "
                                            "erróneo\"}")
                                     << false << QStringLiteral("CP erróneo");
        // The answer carries a number as well, but the code 1 decides: nothing is written and the
        // second member is shown as the reason.
        QTest::newRow("1 en texto por posición")
            << QByteArray("{\"c\":\"1\",\"m\":\"Cliente bloqueado\",\"datosResultado\":\"N1\"}")
            << false << QStringLiteral("Cliente bloqueado");
        // Cut down to an integer, 0.5 would become 0 and pass for a recorded shipment. It has to
        // be compared as it stands.
        QTest::newRow("0.0 no es 0")
            << QByteArray("{\"codigoRetorno\":0.5,\"mensajeRetorno\":\"x\"}") << false
            << QStringLiteral("x");
    }
    void CodigoYMensaje() {
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, grabada);
        QFETCH(QString, aviso);
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Crudo(200, "application/json; charset=utf-8", cuerpo));
        Testigo T;
        auto E = Envio(Falso, T);
        // A refusal by the service is a normal outcome: Grabar returns false and shows the message
        // through Avisar, without throwing. Exceptions are for answers that cannot be used, as in
        // Fallos.
        QCOMPARE(E.Grabar(Peticion(), kCuenta, 41), grabada);
        QCOMPARE(T.Escrituras.size(), size_t(grabada ? 1 : 0));
        QCOMPARE(T.Avisos, grabada ? QStringList() : QStringList{aviso});
        // One label gives a .bin and a .pdf, hence 2.
        QCOMPARE(T.Ficheros().size(), grabada ? 2 : 0);
    }

    // the message reads right whatever character set it came in
    void JuegoDeCaracteres_data() {
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<QByteArray>("cuerpo");
        // In Latin-1 the "ó" is a single byte, which followed by "n" is not valid UTF-8. That is
        // how the engine can tell the two apart when no character set is declared.
        const QByteArray Latin1 = QString(
                                      "{\"codigoRetorno\":\"1\",\"mensajeRetorno\":\"Dirección "
                                      "errónea\"}")
                                      .toLatin1();
        QTest::newRow("UTF-8 declarado")
            << QByteArray("application/json; charset=UTF-8")
            << QString("{\"codigoRetorno\":\"1\",\"mensajeRetorno\":\"Dirección errónea\"}")
                   .toUtf8();
        // The character set is in quotes and has no space before it, both allowed in a
        // Content-Type header, so the header cannot be matched as one fixed text.
        QTest::newRow("ISO-8859-1 declarado")
            << QByteArray("application/json;charset=\"ISO-8859-1\"") << Latin1;
        QTest::newRow("sin declarar, no UTF-8") << QByteArray("application/json") << Latin1;
    }
    void JuegoDeCaracteres() {
        QFETCH(QByteArray, tipo);
        QFETCH(QByteArray, cuerpo);
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Crudo(200, tipo, cuerpo));
        Testigo T;
        auto E = Envio(Falso, T);
        QVERIFY(!E.Grabar(Peticion(), kCuenta, 41));
        QCOMPARE(T.Avisos, QStringList{QStringLiteral("Dirección errónea")});
    }

    // Each row is an answer from which the engine cannot tell that the shipment was recorded. All
    // must throw and leave nothing written, saved, printed or shown.
    void Fallos_data() {
        QTest::addColumn<RespuestaCEX>("respuesta");
        QTest::addColumn<QString>("texto");
        QTest::newRow("HTTP 500 con HTML") << RespuestaCEX::Http500Html() << "error HTTP 500";
        QTest::newRow("no es JSON")
            << RespuestaCEX::Crudo(200, "text/plain", "Servicio en mantenimiento")
            << "no es JSON válido";
        QTest::newRow("HTML con 200")
            << RespuestaCEX::Crudo(200, "text/html", "<html><body>Hola</body></html>")
            << "no es JSON válido";
        // The elements look like a code and a message, but reading by position applies to the
        // members of an object only.
        QTest::newRow("una lista") << RespuestaCEX::Crudo(200, "application/json", "[\"0\",\"ok\"]")
                                   << "no es un objeto JSON";
        // A lone 0 is valid JSON and equals the success code, yet it must not be taken for one.
        QTest::newRow("un número")
            << RespuestaCEX::Crudo(200, "application/json", "0") << "no es un objeto JSON";
        QTest::newRow("cortada") << RespuestaCEX::Crudo(200, "application/json",
                                                        "{\"codigoRetorno\":0,\"mensajeRet")
                                 << "no es JSON válido";
        QTest::newRow("vacía") << RespuestaCEX::Crudo(200, "application/json", "")
                               << "no es JSON válido";
        QTest::newRow("objeto vacío")
            << RespuestaCEX::Crudo(200, "application/json", "{}") << "no trae el código";
        // Only the expedition is looked for, since the wording of a network failure is not fixed
        // by this test.
        QTest::newRow("sin respuesta") << RespuestaCEX::Ninguna() << "expedición 41";
        QTest::newRow("redirección")
            << RespuestaCEX::Redireccion("http://127.0.0.1:9/otra") << "error HTTP 302";
        // Code 0 and a good label are not enough: without a number there is nothing to write back
        // or to name the files with, so the label is not saved either.
        QTest::newRow("0 sin número") << RespuestaCEX::Grabacion(0, QString(), QString(), {kPdf1})
                                      << "sin devolver su número";
    }
    void Fallos() {
        QFETCH(RespuestaCEX, respuesta);
        QFETCH(QString, texto);
        FalsoCorreosExpress Falso;
        Falso.Encolar(respuesta);
        Testigo T;
        auto E = Envio(Falso, T);
        const QString Error = ErrorDe([&] { E.Grabar(Peticion(), kCuenta, 41); });
        QVERIFY2(Error.contains(texto), qPrintable(Error));
        QVERIFY2(Error.contains(QStringLiteral("expedición 41")), qPrintable(Error));
        // Error texts are shown to users, so the account's password must not appear in them,
        // whatever went wrong.
        QVERIFY(!Error.contains(kCuenta.Password));
        QCOMPARE(Falso.Peticiones().size(), size_t(1));  // a redirection is not followed
        QVERIFY(T.Escrituras.empty());
        QVERIFY(T.Ficheros().isEmpty());
        QVERIFY(T.Impresos.isEmpty());
        QVERIFY(T.Avisos.isEmpty());
    }

    // Recorded, then no value that is a label: the number stays written, nothing is saved, and
    // what the service sent instead is in the message.
    void EtiquetasMalas_data() {
        // The text is placed as the raw value of "etiqueta"; an empty one leaves the member out of
        // the answer altogether.
        QTest::addColumn<QByteArray>("etiquetas");
        QTest::addColumn<QString>("texto");
        QTest::newRow("no es Base64")
            << QByteArray("[{\"a\":\"%%%no base64%%%\"}]") << "%%%no base64%%%";
        // Labels in a recording answer are Base64 twice over. With a single layer the second
        // decoding does not give a PDF, so the value is reported as it came.
        const QByteArray UnaCapa = kPdf1.toBase64();
        QTest::newRow("una capa sola")
            << QByteArray("[{\"a\":\"") + UnaCapa + "\"}]" << QString::fromLatin1(UnaCapa);
        // Both layers decode properly here, so only the check that the content is a PDF can turn
        // it down.
        const QByteArray Hola = QByteArray("hola").toBase64().toBase64();
        QTest::newRow("no es PDF")
            << QByteArray("[{\"a\":\"") + Hola + "\"}]" << QString::fromLatin1(Hola);
        QTest::newRow("un número") << QByteArray("[{\"a\":5}]") << "Correos Express: 5";
        QTest::newRow("sin etiquetas") << QByteArray() << "ninguna etiqueta";
        QTest::newRow("lista vacía") << QByteArray("[]") << "ninguna etiqueta";
    }
    void EtiquetasMalas() {
        QFETCH(QByteArray, etiquetas);
        QFETCH(QString, texto);
        QByteArray Cuerpo = "{\"codigoRetorno\":0,\"mensajeRetorno\":\"\",\"datosResultado\":\"" +
                            kNumero.toLatin1() + '"';
        if (!etiquetas.isEmpty()) Cuerpo += ",\"etiqueta\":" + etiquetas;
        Cuerpo += '}';
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Crudo(200, "application/json", Cuerpo));
        Testigo T;
        auto E = Envio(Falso, T);
        const QString Error = ErrorDe([&] { E.Grabar(Peticion(), kCuenta, 41); });
        QVERIFY2(Error.contains(texto), qPrintable(Error));
        QVERIFY2(Error.contains(QStringLiteral("ninguna etiqueta")), qPrintable(Error));
        QVERIFY2(Error.contains(QStringLiteral("expedición 41")), qPrintable(Error));
        QVERIFY2(Error.contains(kNumero), qPrintable(Error));
        // The number is written back before the labels count as failed. The shipment already
        // exists at the service, and losing its number here would leave no way to ask for the
        // labels again.
        QCOMPARE(T.Escrituras.size(), size_t(1));
        QVERIFY(T.Ficheros().isEmpty());
        QVERIFY(T.Impresos.isEmpty());
    }

    // The folder is checked before anything is sent, for recordings and reprints alike. Checked
    // later, a shipment could be recorded at the service with nowhere to save its labels.
    void SinCarpetaNoSaleNada() {
        FalsoCorreosExpress Falso;
        Testigo T;
        T.SinCarpeta = true;
        auto E = Envio(Falso, T);
        QVERIFY(
            ErrorDe([&] { E.Grabar(Peticion(), kCuenta, 41); }).contains("No existe la carpeta"));
        QVERIFY(ErrorDe([&] {
                    E.Reimprimir(cex::PeticionEtiquetas("1", kNumero), kCuenta, 41, kNumero);
                }).contains("No existe la carpeta"));
        QVERIFY(Falso.Peticiones().empty());
    }

    void SinDireccionNoSaleNada() {
        FalsoCorreosExpress Falso;
        Testigo T;
        // With both addresses empty, each method must name the one it needs: DireccionGrabacion
        // for Grabar and DireccionEtiqueta for Reimprimir.
        cex::EnvioCorreosExpress E({QString(), QString()}, T.Entorno());
        QVERIFY(ErrorDe([&] { E.Grabar(Peticion(), kCuenta, 41); }).contains("DireccionGrabacion"));
        QVERIFY(ErrorDe([&] {
                    E.Reimprimir(cex::PeticionEtiquetas("1", kNumero), kCuenta, 41, kNumero);
                }).contains("DireccionEtiqueta"));
        QVERIFY(Falso.Peticiones().empty());
    }

    // A refused job is reported; the other label still prints and the send counts as done.
    void ImpresionRechazada() {
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Grabacion(0, QString(), kNumero, {kPdf1, kPdf2}));
        Testigo T;
        T.FalloImpresion = QStringLiteral("impresora apagada");
        auto E = Envio(Falso, T);
        QVERIFY(E.Grabar(Peticion(), kCuenta, 41));
        // Both names are there although both jobs failed, which shows that the first refusal did
        // not stop the second label.
        QCOMPARE(T.Impresos.size(), 2);
        // One error per refused label, each with its file name and the reason, so the user knows
        // which ones to print again.
        QCOMPARE(T.Errores.size(), 2);
        QVERIFY(T.Errores[0].contains("Etiqueta" + kNumero + "0.pdf"));
        QVERIFY(T.Errores[0].contains("impresora apagada"));
        QCOMPARE(T.Escrituras.size(), size_t(1));
    }

    // The PDFs are queued in the opposite order to the recording test, so the index must follow
    // the position in the answer. A reprint saves its Base64 text as .txt where a recording uses
    // .bin.
    void Reimprime() {
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Etiquetas({kPdf2, kPdf1}));
        Testigo T;
        auto E = Envio(Falso, T);
        E.Reimprimir(cex::PeticionEtiquetas("555123001", kNumero), kCuenta, 41, kNumero);
        const auto P = Falso.Peticiones();
        QCOMPARE(P.size(), size_t(1));
        QVERIFY2(P[0].Problemas.isEmpty(), qPrintable(P[0].Problemas.join('\n')));
        QVERIFY(!P[0].EsGrabacion);
        QCOMPARE(P[0].Valor("keyCli"), QStringLiteral("555123001"));
        QCOMPARE(P[0].Valor("nenvio"), kNumero);
        QCOMPARE(P[0].Valor("tipo"), QStringLiteral("1"));
        const QString Base = QDir(T.Carpeta).filePath("Etiqueta" + kNumero);
        QCOMPARE(Leer(Base + "0.txt"), fakes::LineasBase64(kPdf2));
        QCOMPARE(Leer(Base + "0.pdf"), kPdf2);
        QCOMPARE(Leer(Base + "1.txt"), fakes::LineasBase64(kPdf1));
        QCOMPARE(Leer(Base + "1.pdf"), kPdf1);
        QCOMPARE(T.Impresos.size(), 2);
        // A reprint changes nothing in the expedition, so no result is written back.
        QVERIFY(T.Escrituras.empty());
    }

    void ReimpresionSinNumeroPideIgual() {
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Etiquetas({kPdf1}));
        Testigo T;
        auto E = Envio(Falso, T);
        // An empty number is not refused: the request still goes out with an empty "nenvio", and
        // the file name is left with just the index, as in Etiqueta0.pdf.
        E.Reimprimir(cex::PeticionEtiquetas("555123001", QString()), kCuenta, 41, QString());
        QCOMPARE(Falso.Peticiones().at(0).Valor("nenvio"), QString());
        QCOMPARE(T.Ficheros(), (QStringList{"Etiqueta0.pdf", "Etiqueta0.txt"}));
    }

    void ReimpresionSinEtiquetas_data() {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("texto");
        // Without a list, the service's own message explains the failure and takes the place of a
        // general text.
        QTest::newRow("sin lista")
            << QByteArray("{\"codigoRetorno\":1,\"mensajeRetorno\":\"No existe\"}")
            << "Correos Express: No existe";
        QTest::newRow("lista vacía")
            << QByteArray("{\"listaEtiquetas\":[]}") << "no trae etiquetas";
        QTest::newRow("no es PDF")
            << QByteArray("{\"listaEtiquetas\":[\"aG9sYQ==\"]}") << "no es un PDF";
        // An element that is not text gets the same error as text that is not a PDF, rather than a
        // JSON type error.
        QTest::newRow("no es texto") << QByteArray("{\"listaEtiquetas\":[{}]}") << "no es un PDF";
    }
    void ReimpresionSinEtiquetas() {
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, texto);
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Crudo(200, "application/json", cuerpo));
        Testigo T;
        auto E = Envio(Falso, T);
        const QString Error = ErrorDe(
            [&] { E.Reimprimir(cex::PeticionEtiquetas("1", kNumero), kCuenta, 41, kNumero); });
        QVERIFY2(Error.contains(texto), qPrintable(Error));
        QVERIFY2(Error.contains(QStringLiteral("expedición 41")), qPrintable(Error));
        QVERIFY(T.Ficheros().isEmpty());
        QVERIFY(T.Impresos.isEmpty());
    }

    // A refused reprint shows the service's own reason, whatever status and member it came in.
    void ReimpresionRechazada_data() {
        QTest::addColumn<RespuestaCEX>("respuesta");
        const std::string Motivo = "No se ha encontrado ningún envío con los datos indicados";
        // Each inner pair starts with a string, so nlohmann builds an object from the braces and
        // not a list of lists. The status is the second argument; an error status with a readable
        // body must give the service's reason, not just the HTTP code.
        QTest::newRow("HTTP 404") << RespuestaCEX::ConJson(
            {{"codigoRetorno", 1}, {"mensajeRetorno", Motivo}}, 404);
        QTest::newRow("HTTP 400 por posición")
            << RespuestaCEX::ConJson({{"codigo", "1"}, {"descripcion", Motivo}}, 400);
        QTest::newRow("por posición")
            << RespuestaCEX::ConJson({{"codigo", "1"}, {"descripcion", Motivo}});
        QTest::newRow("lista null") << RespuestaCEX::ConJson(
            {{"codigoRetorno", 1}, {"mensajeRetorno", Motivo}, {"listaEtiquetas", nullptr}});
        // Position would mislead here: the second member is the code "1". The reason can only be
        // found by the name desErr.
        QTest::newRow("desErr tras la lista vacía") << RespuestaCEX::ConJson(
            {{"listaEtiquetas", Json::array()}, {"codErr", "1"}, {"desErr", Motivo}});
        // The second member is now the null list, so again only the name leads to the reason.
        QTest::newRow("desErr tras la lista null") << RespuestaCEX::ConJson(
            {{"codErr", 2}, {"listaEtiquetas", nullptr}, {"desErr", Motivo}});
    }
    void ReimpresionRechazada() {
        QFETCH(RespuestaCEX, respuesta);
        FalsoCorreosExpress Falso;
        Falso.Encolar(respuesta);
        Testigo T;
        auto E = Envio(Falso, T);
        const QString Error = ErrorDe(
            [&] { E.Reimprimir(cex::PeticionEtiquetas("1", kNumero), kCuenta, 41, kNumero); });
        // The reason must close the message, with nothing added after it, and the next check rules
        // out the general text for an empty list.
        QVERIFY2(Error.endsWith(
                     QStringLiteral("No se ha encontrado ningún envío con los datos indicados")),
                 qPrintable(Error));
        QVERIFY2(!Error.contains(QStringLiteral("no trae etiquetas")), qPrintable(Error));
        QVERIFY2(Error.contains(QStringLiteral("expedición 41")), qPrintable(Error));
        QVERIFY(T.Ficheros().isEmpty());
        QVERIFY(T.Impresos.isEmpty());
    }

    // the fake refuses what the real service would: another account is seen
    void CuentaEquivocadaLaVeElFalso() {
        FalsoCorreosExpress Falso;
        Falso.Encolar(RespuestaCEX::Grabacion(0, QString(), kNumero, {kPdf1}));
        Testigo T;
        auto E = Envio(Falso, T);
        // The call is not wrapped in ErrorDe, so an exception would fail the test: the fake still
        // gives the queued answer and only notes the wrong password. This is why other tests check
        // that Problemas is empty, as a good answer alone does not prove a good request.
        E.Grabar(Peticion(), {kCuenta.Usuario, QStringLiteral("otra")}, 41);
        QCOMPARE(Falso.Peticiones().at(0).Problemas, QStringList{"autorización equivocada"});
    }
};

QTEST_GUILESS_MAIN(TstEnvioCorreosExpress)
#include "tst_enviocorreosexpress.moc"
