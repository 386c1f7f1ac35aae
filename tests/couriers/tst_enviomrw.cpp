/*
 * Runs the MRW sending engine against a fake server and checks both what leaves the program and
 * what comes back. Each test queues answers in FalsoMRW, takes a set of hooks from Testigo,
 * replaces some where needed, and calls Grabar or Reimprimir. A successful Grabar goes through a
 * claim, the transmission, the number, the write-back, the label request, the PDF and its
 * printing, and the tests stop or spoil that chain at different points. Testigo holds the fixed
 * clock and the lists the hooks fill, so it has to outlive the engine that uses them.
 */
#include "couriers/mrw/enviomrw.h"
#include "fakes/falsomrw.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;

// Lets single answers and lists of answers be columns of a data table, which stores its cells by
// meta type. Both declarations must stand at global scope.
Q_DECLARE_METATYPE(RespuestaMRW)
Q_DECLARE_METATYPE(QList<RespuestaMRW>)

namespace {

// A minimal document that begins with the PDF signature. The bytes are compared with the saved
// file and with the last label kept in memory; EtiquetaSinPdf uses an HTML text as the contrast.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");

// A file that cannot be opened reads as empty, so a comparison with real content also fails when
// the file is missing.
QByteArray Leer(const QString& Ruta) {
    QFile F(Ruta);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// A delivery note to Valencia with cash on delivery and a euro sign on its way.
mrw::ValoresEnvio Valores(const QString& Pais = QStringLiteral("ES")) {
    mrw::DocumentoMRW D;
    D.Nif = QStringLiteral("B12345678");
    D.Nombre1 = QStringLiteral("Almacenes Ruzafa");
    D.Direccion1 = QStringLiteral("C/ Sueca 12");
    D.Poblacion = QStringLiteral("Valencia");
    D.CodigoPostal = QStringLiteral("46006");
    D.CodigoPais = Pais;
    D.Bultos = 1;
    D.Peso = 3;
    D.ImporteAlbaran = 50;
    D.Reembolso = 50;
    D.TipoServicio = QStringLiteral("0200");
    D.NombreProducto = QStringLiteral("Urgente 19");
    // The shipment id that must turn up again in the claim, in its removal and in the write-back.
    D.IdAlbaranAux = 41;
    mrw::AjustesMRW A;
    A.Cuenta = {QStringLiteral("02700"), QStringLiteral("012345"), QStringLiteral("DEP"),
                QStringLiteral("usuario"), QStringLiteral("SecretoMRW")};
    // The date is the one Testigo's clock shows, and the label request is expected to carry it as
    // 09/03/2026.
    return mrw::CalcularValoresEnvio(D, A, {}, QDate(2026, 3, 9));
}

// An environment that records what leaves the engine.
struct Testigo {
    QTemporaryDir Dir;
    // A subfolder of the temporary one, so that SinCarpetaNoSaleNada can delete it and leave the
    // rest in place.
    QString Carpeta;
    std::vector<ResultadoExpedicion> Escrituras;
    QStringList Impresos;
    QList<int> Esperas;
    QStringList Avisos;
    QStringList Errores;
    // Counts the calls handed to the background hook: a complete national send makes two, the
    // transmission and the label.
    int Hilos = 0;
    // When it is not empty, the printing hook records the file and then throws with this text, as
    // a printer that refuses the job.
    QString FalloImpresion;
    QDateTime Ahora{QDate(2026, 3, 9), QTime(10, 0, 0)};

    Testigo() {
        Carpeta = Dir.filePath(QStringLiteral("MRW"));
        QDir().mkpath(Carpeta);
    }

    // Returns the hooks by value, so a test can replace one without touching the others. The
    // lambdas hold a pointer to this Testigo, which is why the tests declare it before the engine.
    mrw::EntornoEnvioMRW Entorno() {
        mrw::EntornoEnvioMRW E;
        E.EscribirFichero = [this](const QString& Nombre, const QByteArray& Bytes) {
            soap::EscribirCopia(Carpeta, Nombre, Bytes);
            return QDir(Carpeta).filePath(Nombre);
        };
        // The operation name becomes part of both file names: LOGIN gives XML_MRW_LOGINENVIADO.XML
        // for the request and XML_MRW_LOGINRECIBIDO.XML for the answer.
        E.Copias = [this](const QString& Op) {
            return soap::Copias{Carpeta, QStringLiteral("XML_MRW_%1ENVIADO.XML").arg(Op),
                                QStringLiteral("XML_MRW_%1RECIBIDO.XML").arg(Op)};
        };
        E.EscribirResultado = [this](const ResultadoExpedicion& R) { Escrituras.push_back(R); };
        E.ImprimirPdf = [this](const QString& F) {
            Impresos << F;
            if (!FalloImpresion.isEmpty()) throw std::runtime_error(FalloImpresion.toStdString());
        };
        // Nothing really waits: the pause is noted and the clock moved on by it. A retry after
        // 4000 ms therefore sees 10:00:04 and writes its log under another name.
        E.Esperar = [this](int Ms) {
            Esperas << Ms;
            Ahora = Ahora.addMSecs(Ms);
        };
        E.Hoy = [] { return QDate(2026, 3, 9); };
        E.Ahora = [this] { return Ahora; };
        E.Avisar = [this](const QString& T) { Avisos << T; };
        E.AvisarError = [this](const QString& T) { Errores << T; };
        // Runs the task at once on the same thread, which keeps the order of events fixed.
        // LlamadaEnHilo puts the program's own version in its place.
        E.EnSegundoPlano = [this](const std::function<void()>& T) {
            ++Hilos;
            T();
        };
        // Bounds how long a call lasts when the fake gives no answer, a case that must end as an
        // expired timeout.
        E.Cliente = http::Client(http::Timeouts{1000, 1000});
        return E;
    }

    QStringList Ficheros(const QString& Patron) const {
        return QDir(Carpeta).entryList({Patron}, QDir::Files, QDir::Name);
    }
};

QStringList Operaciones(const FalsoMRW& F) {
    QStringList S;
    for (const auto& P : F.Peticiones()) S << P.Operacion;
    return S;
}

}  // namespace

class TstEnvioMrw : public QObject {
    Q_OBJECT

private slots:
    // The note of a send in flight: written before the call, removed after the write-back or
    // a refusal, kept when the send stops right after the answer.
    void NotaDelEnvioEnCurso_data() {
        // Each row is a queue of answers, whether the program stops right after the first one, and
        // the exact order of events expected.
        QTest::addColumn<QList<RespuestaMRW>>("respuestas");
        QTest::addColumn<bool>("parar");
        QTest::addColumn<QStringList>("esperado");
        const RespuestaMRW Exito =
            RespuestaMRW::Exito(QStringLiteral("SOL-77"), QStringLiteral("027001234567"));
        QTest::newRow("grabado") << QList<RespuestaMRW>{Exito, RespuestaMRW::Etiqueta(kPdf)}
                                 << false
                                 << QStringList{"anotar 41", "respuesta", "escrito", "quitar 41"};
        QTest::newRow("rechazado")
            << QList<RespuestaMRW>{RespuestaMRW::ErrorMRW(QStringLiteral("Cliente bloqueado"))}
            << false << QStringList{"anotar 41", "respuesta", "quitar 41"};
        QTest::newRow("parado tras la respuesta")
            << QList<RespuestaMRW>{Exito} << true << QStringList{"anotar 41", "respuesta"};
        // With no answer the hook that follows the call does not run, and the claim stays, since
        // it is not known whether MRW received the shipment.
        QTest::newRow("sin respuesta") << QList<RespuestaMRW>{RespuestaMRW::SinRespuesta()} << false
                                       << QStringList{"anotar 41"};
    }
    void NotaDelEnvioEnCurso() {
        QFETCH(QList<RespuestaMRW>, respuestas);
        QFETCH(bool, parar);
        QFETCH(QStringList, esperado);
        FalsoMRW Falso;
        for (const RespuestaMRW& r : respuestas) Falso.Encolar(r);
        Testigo R;
        QStringList Registro;
        mrw::EntornoEnvioMRW E = R.Entorno();
        // Replaces Testigo's hook so that the write-back enters the same log as the claim and its
        // place between the other events can be compared.
        E.EscribirResultado = [&](const ResultadoExpedicion&) { Registro << "escrito"; };
        E.Pendiente.Anotar = [&](int Id) {
            QVERIFY(Falso.Peticiones().empty());  // nothing has left yet
            Registro << QStringLiteral("anotar %1").arg(Id);
        };
        E.Pendiente.Quitar = [&](int Id) { Registro << QStringLiteral("quitar %1").arg(Id); };
        E.Pendiente.TrasLlamada = [&] {
            Registro << "respuesta";
            // Thrown after the event is logged, this stands for a program that stops between MRW's
            // answer and the write-back; the claim has to remain.
            if (parar) throw std::runtime_error("parada");
        };
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), E);
        // Some rows end in an exception and others do not. It is swallowed because the log of
        // events is the result under test.
        try {
            Envio.Grabar(Valores());
        } catch (const std::exception&) {
        }
        QCOMPARE(Registro, esperado);
    }

    // The complete national send, followed through each of its outputs: both requests, the
    // write-back, the label on disk and in memory, the printing, and the copies kept of the
    // exchange.
    void NacionalGrabaEscribeGuardaEImprime() {
        FalsoMRW Falso;
        Falso.Encolar(
            RespuestaMRW::Exito(QStringLiteral("SOL-77"), QStringLiteral("027001234567")));
        Falso.Encolar(RespuestaMRW::Etiqueta(kPdf));
        Testigo R;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        Envio.Grabar(Valores());

        QVERIFY(Envio.EnviadoOK());
        const auto Peticiones = Falso.Peticiones();
        QCOMPARE(Operaciones(Falso), (QStringList{"TransmEnvio", "GetEtiquetaEnvio"}));
        for (const auto& P : Peticiones)
            QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
        // The euro sign of the address must travel as its three UTF-8 bytes, E2 82 AC.
        QVERIFY(Peticiones[0].Cuerpo.contains("\xE2\x82\xAC"));
        // The last header value is the account's password. It has to reach MRW here, while the end
        // of this test checks that no file written to the folder contains it.
        QCOMPARE(Peticiones[0].Cabecera.back().second, QStringLiteral("SecretoMRW"));
        const auto& Et = Peticiones[1];
        // The label is asked for with the number from the first answer, and with the send date as
        // both ends of the date range.
        QCOMPARE(Et.Valor("request/NumeroEnvio"), QStringLiteral("027001234567"));
        QCOMPARE(Et.Valor("request/FechaInicioEnvio"), QStringLiteral("09/03/2026"));
        QCOMPARE(Et.Valor("request/FechaFinEnvio"), QStringLiteral("09/03/2026"));
        QCOMPARE(Et.Valor("request/TipoEtiquetaEnvio"), QStringLiteral("0"));
        QCOMPARE(Et.Valor("request/ReportTopMargin"), QStringLiteral("1100"));
        QCOMPARE(Et.Valor("request/ReportLeftMargin"), QStringLiteral("650"));
        // The separator element has to be present in the request, while the one for label numbers
        // must be left out altogether, not sent empty.
        QVERIFY(Et.Tiene(QStringLiteral("request/SeparadorNumerosEnvio")));
        QVERIFY(!Et.Tiene(QStringLiteral("request/NumerosEtiqueta")));
        QCOMPARE(R.Hilos, 2);

        QCOMPARE(R.Escrituras.size(), size_t(1));
        QCOMPARE(R.Escrituras[0].IdAlbaranAux, 41);
        QCOMPARE(R.Escrituras[0].NumeroSolicitud, QStringLiteral("SOL-77"));
        QCOMPARE(R.Escrituras[0].NumeroEnvio, QStringLiteral("027001234567"));
        QCOMPARE(R.Escrituras[0].Courier, Mensajeria::MRW);
        QCOMPARE(R.Escrituras[0].FechaEnvio, std::optional<QDate>(QDate(2026, 3, 9)));

        const QString Pdf = QDir(R.Carpeta).filePath(QStringLiteral("Etiqueta027001234567.pdf"));
        QCOMPARE(Leer(Pdf), kPdf);
        QCOMPARE(mrw::UltimaEtiquetaMRW(), kPdf);
        QCOMPARE(R.Impresos, QStringList{Pdf});
        QVERIFY(R.Avisos.isEmpty() && R.Errores.isEmpty());

        // The name comes from the fixed clock, with hyphens in the time because a colon is not
        // allowed in Windows file names.
        QCOMPARE(R.Ficheros(QStringLiteral("LOG_ENVIO_*.TXT")),
                 QStringList{"LOG_ENVIO_2026-03-09 10-00-00.TXT"});
        // The copies of the answers hold exactly the bytes the server sent.
        QCOMPARE(Leer(QDir(R.Carpeta).filePath(QStringLiteral("XML_MRW_LOGINRECIBIDO.XML"))),
                 Peticiones[0].CuerpoRespuesta);
        QCOMPARE(Leer(QDir(R.Carpeta).filePath(QStringLiteral("XML_MRW_ETIQUETARECIBIDO.XML"))),
                 Peticiones[1].CuerpoRespuesta);
        const QByteArray Enviado =
            Leer(QDir(R.Carpeta).filePath(QStringLiteral("XML_MRW_LOGINENVIADO.XML")));
        // In the copy of the request the password element is still there, but closed with nothing
        // inside.
        QVERIFY(Enviado.contains("Password/>"));
        for (const QString& F : R.Ficheros(QStringLiteral("*")))
            QVERIFY2(!Leer(QDir(R.Carpeta).filePath(F)).contains("SecretoMRW"), qPrintable(F));
    }

    // Estado 1 with a 12-character number is recorded, whatever the message: the three notices
    // (national) say nothing more, any other text is shown once the shipment is written back.
    void Avisos_data() {
        QTest::addColumn<QString>("pais");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("informado");
        QTest::newRow("declaracion")
            << "ES"
            << "Debe adjuntar una declaración del contenido del envío." << false;
        // Portugal counts as national here, and so does the empty country two rows down, so the
        // known notices stay silent for them.
        QTest::newRow("kilometraje") << "PT"
                                     << "Envío con coste adicional por kilometraje." << false;
        QTest::newRow("fecha de recogida")
            << ""
            << "1) La fecha de recogida solicitada es 01/08/2016." << false;
        // The same text as the PT row, but for France it is shown: the silence covers national
        // shipments alone.
        QTest::newRow("kilometraje internacional")
            << "FR"
            << "Envío con coste adicional por kilometraje." << true;
        QTest::newRow("texto desconocido") << "ES"
                                           << "Recogida prevista por la tarde." << true;
    }
    void Avisos() {
        QFETCH(QString, pais);
        QFETCH(QString, mensaje);
        QFETCH(bool, informado);
        FalsoMRW Falso;
        Falso.Encolar(
            RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567"), mensaje));
        Falso.Encolar(RespuestaMRW::Etiqueta(kPdf));
        Testigo R;
        QStringList Notas;
        mrw::EntornoEnvioMRW E = R.Entorno();
        E.Pendiente.Anotar = [&](int) { Notas << "anotar"; };
        // Records how many write-backs exist at the moment the number is noted. The 0 expected at
        // the end of the note is what proves the order.
        E.Pendiente.AnotarNumero = [&](int, const QString& N, const QString& S) {
            Notas << "numero " + N + ' ' + S + ' ' + QString::number(R.Escrituras.size());
        };
        E.Pendiente.Quitar = [&](int) { Notas << "quitar"; };
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), E);
        Envio.Grabar(Valores(pais));
        QVERIFY(Envio.EnviadoOK());
        QCOMPARE(R.Escrituras.size(), size_t(1));
        // A notice does not stop the send: shown or not, the label is still requested and printed.
        QCOMPARE(R.Avisos, informado ? QStringList{mensaje} : QStringList());
        QCOMPARE(Falso.Peticiones().size(), size_t(2));
        QCOMPARE(R.Impresos.size(), 1);
        // the number kept before the write-back
        QCOMPARE(Notas, (QStringList{"anotar", "numero 027001234567 S1 0", "quitar"}));
    }

    // Estado 0 is a refusal whatever the number: its message, nothing written, the claim gone.
    void EstadoCeroRechaza() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("El código postal no existe.")));
        Testigo R;
        int Quitadas = 0;
        mrw::EntornoEnvioMRW E = R.Entorno();
        E.Pendiente.Quitar = [&](int) { ++Quitadas; };
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), E);
        Envio.Grabar(Valores());
        QVERIFY(!Envio.EnviadoOK());
        QCOMPARE(R.Avisos, QStringList{"El código postal no existe."});
        QVERIFY(R.Escrituras.empty());
        QCOMPARE(Quitadas, 1);
    }

    // A refusal ends the send at the first request: no label is asked for, and the folder gets no
    // PDF.
    void ErrorDeMrwNoEscribeNada() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("Usuario no válido")));
        Testigo R;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        Envio.Grabar(Valores());
        QVERIFY(!Envio.EnviadoOK());
        QCOMPARE(R.Avisos, QStringList{"Usuario no válido"});
        QCOMPARE(Operaciones(Falso), QStringList{"TransmEnvio"});
        QVERIFY(R.Escrituras.empty());
        QVERIFY(R.Ficheros(QStringLiteral("*.pdf")).isEmpty());
        QVERIFY(R.Impresos.isEmpty());
    }

    // The last column tells whether a copy of the answer must exist. It does for a fault, an HTTP
    // error and broken XML, since a body arrived in each case; with no answer there is nothing to
    // keep.
    void FallosLleganAlLlamador_data() {
        QTest::addColumn<RespuestaMRW>("respuesta");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("copia");
        QTest::newRow("fallo SOAP") << RespuestaMRW::Fallo(QStringLiteral("Server was unable"))
                                    << int(soap::ErrorSoap::Tipo::Fallo) << true;
        QTest::newRow("HTTP 500") << RespuestaMRW::Http500Html() << int(soap::ErrorSoap::Tipo::Http)
                                  << true;
        QTest::newRow("XML roto") << RespuestaMRW::XmlMalformado()
                                  << int(soap::ErrorSoap::Tipo::Malformada) << true;
        QTest::newRow("sin respuesta")
            << RespuestaMRW::SinRespuesta() << int(soap::ErrorSoap::Tipo::TiempoAgotado) << false;
    }
    void FallosLleganAlLlamador() {
        QFETCH(RespuestaMRW, respuesta);
        QFETCH(int, tipo);
        QFETCH(bool, copia);
        FalsoMRW Falso;
        Falso.Encolar(respuesta);
        Testigo R;
        {
            mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
            try {
                Envio.Grabar(Valores());
                QFAIL("the failure did not reach the caller");
            } catch (const soap::ErrorSoap& E) {
                QCOMPARE(int(E.tipo()), tipo);
            }
        }
        // A failed call is not repeated. Asking again is reserved for answers that arrive well
        // formed but with a number of the wrong length.
        QCOMPARE(Operaciones(Falso), QStringList{"TransmEnvio"});
        QVERIFY(R.Escrituras.empty());
        // The engine shows nothing itself: the exception carries the failure, and telling the
        // clerk is up to the caller.
        QVERIFY(R.Avisos.isEmpty());
        QCOMPARE(
            QFile::exists(QDir(R.Carpeta).filePath(QStringLiteral("XML_MRW_LOGINRECIBIDO.XML"))),
            copia);
    }

    // An eleven-character number is not accepted: the engine waits 4000 ms and transmits again.
    // The second answer has twelve, and its request number S2 is the one written back, not S1.
    void OnceYDoceCaracteres() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("02700123456")));
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S2"), QStringLiteral("027001234567")));
        Falso.Encolar(RespuestaMRW::Etiqueta(kPdf));
        Testigo R;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        Envio.Grabar(Valores());
        QCOMPARE(Operaciones(Falso),
                 (QStringList{"TransmEnvio", "TransmEnvio", "GetEtiquetaEnvio"}));
        QCOMPARE(R.Esperas, QList<int>{4000});
        QCOMPARE(R.Escrituras.size(), size_t(1));
        QCOMPARE(R.Escrituras[0].NumeroSolicitud, QStringLiteral("S2"));
        QCOMPARE(R.Escrituras[0].NumeroEnvio, QStringLiteral("027001234567"));
        // One log per attempt. They do not overwrite each other because the wait moved the clock
        // from 10:00:00 to 10:00:04.
        QCOMPARE(R.Ficheros(QStringLiteral("LOG_ENVIO_*.TXT")).size(), 2);
    }

    // Three answers without a 12-character number: MRW may have recorded it, so the claim stays
    // (never removed) and the clerk is told so, with MRW's request number.
    void TresRespuestasSinNumeroValido() {
        FalsoMRW Falso;
        // Lengths of 1, 11 and 13 characters: far too short, one less and one more than the twelve
        // required.
        for (const char* N : {"1", "02700123456", "0270012345678"})
            Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S"), QString::fromLatin1(N)));
        Testigo R;
        int Quitadas = 0;
        QStringList Solicitudes;
        mrw::EntornoEnvioMRW E = R.Entorno();
        E.Pendiente.Quitar = [&](int) { ++Quitadas; };
        E.Pendiente.AnotarNumero = [&](int, const QString& N, const QString& S) {
            Solicitudes << N + '|' + S;
        };
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), E);
        Envio.Grabar(Valores());
        QVERIFY(!Envio.EnviadoOK());
        QCOMPARE(Operaciones(Falso), (QStringList{"TransmEnvio", "TransmEnvio", "TransmEnvio"}));
        // Three attempts make two waits; there is none after the last, when the engine gives up.
        QCOMPARE(R.Esperas, (QList<int>{4000, 4000}));
        QCOMPARE(R.Avisos.size(), 1);
        QVERIFY2(R.Avisos[0].contains(QStringLiteral("Puede que MRW la haya grabado")),
                 qPrintable(R.Avisos[0]));
        QVERIFY2(R.Avisos[0].contains(QStringLiteral("(solicitud S)")), qPrintable(R.Avisos[0]));
        QVERIFY(!R.Avisos[0].contains(QStringLiteral("no se ha grabado")));
        QVERIFY(R.Escrituras.empty());
        QCOMPARE(Quitadas, 0);
        // The number is noted as empty because none was valid, but the request number S is kept
        // after each attempt, so there is something to ask MRW about.
        QCOMPARE(Solicitudes, (QStringList{"|S", "|S", "|S"}));
        // The fake has no answers left, which confirms that the engine stopped at three attempts
        // because of its own limit.
        QCOMPARE(Falso.Pendientes(), 0);
    }

    // aviso tells which way the problem is reported: MRW's own message goes out as a notice,
    // whereas an answer with no usable PDF becomes an error that names the shipment number.
    void EtiquetaSinPdf_data() {
        QTest::addColumn<RespuestaMRW>("respuesta");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("error MRW")
            << RespuestaMRW::ErrorMRW(QStringLiteral("Etiqueta no disponible")) << true;
        QTest::newRow("sin EtiquetaFile") << RespuestaMRW::EtiquetaSinFichero() << false;
        QTest::newRow("no es PDF") << RespuestaMRW::Etiqueta(QByteArrayLiteral("<html>")) << false;
    }
    void EtiquetaSinPdf() {
        QFETCH(RespuestaMRW, respuesta);
        QFETCH(bool, aviso);
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567")));
        Falso.Encolar(respuesta);
        Testigo R;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        Envio.Grabar(Valores());
        QCOMPARE(R.Escrituras.size(), size_t(1));  // the write-back stays
        QVERIFY(R.Ficheros(QStringLiteral("*.pdf")).isEmpty());
        QVERIFY(R.Impresos.isEmpty());
        if (aviso) {
            QCOMPARE(R.Avisos, QStringList{"Etiqueta no disponible"});
        } else {
            QCOMPARE(R.Errores.size(), 1);
            QVERIFY(R.Errores[0].contains(QStringLiteral("027001234567")));
        }
    }

    // A printer failure comes after the shipment is recorded, so it is shown as an error and does
    // not undo anything: the write-back and the saved PDF both remain.
    void ImpresionRechazadaSeMuestra() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567")));
        Falso.Encolar(RespuestaMRW::Etiqueta(kPdf));
        Testigo R;
        R.FalloImpresion = QStringLiteral("La impresora no acepta el trabajo");
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        Envio.Grabar(Valores());
        QCOMPARE(R.Escrituras.size(), size_t(1));
        QCOMPARE(R.Errores.size(), 1);
        QVERIFY(R.Errores[0].contains(R.FalloImpresion));
        QCOMPARE(R.Ficheros(QStringLiteral("*.pdf")).size(), 1);
    }

    // A shipment to France uses the international pair of operations and label type 2, where the
    // national one uses 0. It also leaves no LOG_ENVIO file, but the PDF, the printing and the
    // write-back are the same.
    void Internacional() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027009999999")));
        Falso.Encolar(RespuestaMRW::Etiqueta(kPdf));
        Testigo R;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        Envio.Grabar(Valores(QStringLiteral("FR")));
        QCOMPARE(Operaciones(Falso),
                 (QStringList{"TransmEnvioInternacional", "GetEtiquetaEnvioInternacional"}));
        for (const auto& P : Falso.Peticiones()) QVERIFY(P.Problemas.isEmpty());
        QCOMPARE(Falso.Peticiones()[1].Valor("request/TipoEtiquetaEnvio"), QStringLiteral("2"));
        QVERIFY(R.Ficheros(QStringLiteral("LOG_ENVIO_*")).isEmpty());
        QCOMPARE(R.Ficheros(QStringLiteral("*.pdf")), QStringList{"Etiqueta027009999999.pdf"});
        QCOMPARE(R.Impresos.size(), 1);
        QCOMPARE(R.Escrituras.size(), size_t(1));
    }

    void Reimpresion() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::Etiqueta(kPdf));
        Testigo R;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        // The number is sent to MRW exactly as given, but in the file name each of the three
        // characters before the digits becomes an underscore, which keeps the PDF inside the
        // folder.
        Envio.Reimprimir(Valores().Cuenta, QStringLiteral("../027001234567"), true);
        QCOMPARE(Operaciones(Falso), QStringList{"GetEtiquetaEnvio"});
        const auto P = Falso.Peticiones()[0];
        QVERIFY(P.Problemas.isEmpty());
        QCOMPARE(P.Valor("request/NumeroEnvio"), QStringLiteral("../027001234567"));
        // The elements for both dates are sent but empty: a reprint knows the number and not the
        // day of the shipment.
        QVERIFY(P.Tiene(QStringLiteral("request/FechaInicioEnvio")));
        QCOMPARE(P.Valor("request/FechaInicioEnvio"), QString());
        QCOMPARE(P.Valor("request/FechaFinEnvio"), QString());
        // Printing a label again must not write to the shipment.
        QVERIFY(R.Escrituras.empty());
        QCOMPARE(R.Ficheros(QStringLiteral("*.pdf")), QStringList{"Etiqueta___027001234567.pdf"});
        QCOMPARE(R.Impresos.size(), 1);
    }

    // The folder is needed from the start. National send, international send and reprint must each
    // fail before any request goes out, because a shipment recorded at MRW with nowhere to keep
    // its label and copies would be hard to trace.
    void SinCarpetaNoSaleNada() {
        FalsoMRW Falso;
        Testigo R;
        QDir(R.Carpeta).removeRecursively();
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), R.Entorno());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Envio.Grabar(Valores()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Envio.Grabar(Valores(QStringLiteral("FR"))));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 Envio.Reimprimir(Valores().Cuenta, QStringLiteral("1"), true));
        QVERIFY(Falso.Peticiones().empty());
    }

    void SinDireccionNoSaleNada() {
        Testigo R;
        mrw::EnvioMRW Envio(QString(), QStringLiteral("http://mrw.prueba/servicio/"), R.Entorno());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Envio.Grabar(Valores()));
        QVERIFY(R.Escrituras.empty());
    }

    // The program's helper thread keeps the event loop turning during the call.
    void LlamadaEnHilo() {
        FalsoMRW Falso;
        Falso.Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("No")));
        Testigo R;
        mrw::EntornoEnvioMRW E = R.Entorno();
        // The program's own helper thread replaces the hook that runs in place, while the other
        // hooks stay with Testigo.
        E.EnSegundoPlano = mrw::EntornoBasicoMRW().EnSegundoPlano;
        mrw::EnvioMRW Envio(Falso.Direccion(), Falso.Espacio(), E);
        const Qt::HANDLE Principal = QThread::currentThreadId();
        Envio.Grabar(Valores());
        // Grabar has to come back on the thread that called it, with the refusal already shown.
        QCOMPARE(QThread::currentThreadId(), Principal);
        QCOMPARE(R.Avisos, QStringList{"No"});

        // The same engine is used again with a SOAP fault. The exception arises during the
        // background call and must reach the caller with its type intact.
        Falso.Encolar(RespuestaMRW::Fallo(QStringLiteral("Roto")));
        QVERIFY_THROWS_EXCEPTION(soap::ErrorSoap, Envio.Grabar(Valores()));
    }
};

// Printing, notices and waiting all go through hooks, so an application object without a graphical
// interface is enough.
QTEST_GUILESS_MAIN(TstEnvioMrw)
#include "tst_enviomrw.moc"
