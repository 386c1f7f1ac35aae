// The real program started by the host in its one-shot mode "EtiquetaMRW" for one delivery note,
// headless, sending to the fake MRW service and printing to the capture backend, or to a CUPS
// server of the test's own.
#include "fakes/falsomrw.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "support/esquema.h"
#include "support/programa.h"
#include "support/programamensajeria.h"
#include "support/servidorcups.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;
using testsupport::Ejecucion;
using testsupport::LeerFichero;
using testsupport::ProgramaEnMarcha;
using testsupport::ServidorCups;
using testsupport::Volcado;

namespace {

// Drives the real program for delivery note 5 against a fake MRW service and checks what is left
// behind: the SOAP operations received, the shipment row, its claim, the files in the MRW folder
// and the printed label. A send takes two requests, TransmEnvio and then GetEtiquetaEnvio, and a
// case queues answers in that order before it starts the program. The environment and a CUPS
// server last for the whole run; the fake, the folder and the row's state are set anew before each
// case. Labels go to the capture backend unless a case calls UsarCups.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n");
const QString kPassword = QStringLiteral("demo-mrw-4");  // the sample row's MRW password
const QString kGrabado = QStringLiteral("027000000555");
// How long a program that should stay open is watched after its message.
constexpr int kMarginMs = 1000;

// Gives the operation names in the order received, so one comparison checks how many requests
// came, which and in what order. A request too many shows by name in the failure text.
QStringList Operaciones(const FalsoMRW& F) {
    QStringList S;
    for (const auto& P : F.Peticiones()) S << P.Operacion;
    return S;
}

}  // namespace

// Cases fall into two kinds. Where the outcome is settled the program must end by itself with code
// 0; where it failed midway it must show its message and stay open until the test ends it.
class TstProgramaMrw : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void AlbaranNacional();
    void ErrorDeMRW();
    void FallosQueDejanElProgramaAbierto_data();
    void FallosQueDejanElProgramaAbierto();
    void ImpresionRechazada();
    void Reimpresion();
    void GrabadoYModificado_data();
    void GrabadoYModificado();
    void EtiquetaPorCups_data();
    void EtiquetaPorCups();
    void RespuestasPorEstado_data();
    void RespuestasPorEstado();
    void BibliotecasQueCargaElEnvio_data();
    void BibliotecasQueCargaElEnvio();

private:
    std::unique_ptr<ProgramaEnMarcha> Arrancar(const QStringList& Respuestas = {});
    void Ejecutar(const QString& Sql);
    QVariantList Envio();
    void PonerEstado(const QString& Trackling, int Modificado);
    QString Carpeta(const QString& Nombre) const;
    QList<print::CapturedJob> Trabajos() const;
    QStringList Pdfs() const;
    void UsarCups();

    std::unique_ptr<testsupport::EntornoProgramaMensajeria> e_;
    std::unique_ptr<FalsoMRW> falso_;
    // Shared by the cases because it is one server for the process. It may not be running, so the
    // cases that print through it ask enMarcha first and are skipped otherwise.
    std::unique_ptr<ServidorCups> cups_;
};

// The mode and its argument 13, the delivery note.
std::unique_ptr<ProgramaEnMarcha> TstProgramaMrw::Arrancar(const QStringList& Respuestas) {
    return e_->Arrancar(QStringLiteral("EtiquetaMRW"), QStringLiteral("5"), Respuestas);
}

void TstProgramaMrw::Ejecutar(const QString& Sql) {
    e_->Ejecutar(Sql);
}

// Note 5's shipment as a fresh attachment sees it.
QVariantList TstProgramaMrw::Envio() {
    // Read by position: 0 request number, 1 shipment number, 2 status, 3 send date, 4 modified
    // flag. Comparing the whole list before and after a run shows that nothing was written.
    return e_->Fila(
        QStringLiteral("SELECT INTEGRACION_NALBARAN, TRACKLING, STATUSENVIO, FECHAENVIO, "
                       "ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = 5"));
}

// One arg call fills both %1 places, so the tracking and integration columns get the same value:
// NULL for an empty text, otherwise the quoted number. Status and date are cleared so that a value
// found later comes from the run.
void TstProgramaMrw::PonerEstado(const QString& Trackling, int Modificado) {
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = %1, INTEGRACION_NALBARAN = "
                            "%1, STATUSENVIO = 0, FECHAENVIO = NULL WHERE ALBARANVENTA = 5")
                 .arg(Trackling.isEmpty() ? QStringLiteral("NULL") : u'\'' + Trackling + u'\''));
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET ENVIOWSMODIFICADO_SN = %1 "
                            "WHERE ALBARANVENTA = 5")
                 .arg(Modificado));
    // Read back because this flag decides whether the program asks. On a mismatch QCOMPARE leaves
    // this helper, not the calling case, and the test counts as failed.
    QCOMPARE(Envio().value(4).toInt(), Modificado);
}

QString TstProgramaMrw::Carpeta(const QString& Nombre) const {
    return e_->Carpeta(Nombre);
}

QList<print::CapturedJob> TstProgramaMrw::Trabajos() const {
    return e_->Trabajos();
}

// Counts labels alone; the XML copies and the send log in the same folder have other endings.
QStringList TstProgramaMrw::Pdfs() const {
    return QDir(Carpeta(QStringLiteral("MRW"))).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// Prints through the test's CUPS server; its "Etiquetas" queue is the first by name.
void TstProgramaMrw::UsarCups() {
    // Call it after init and before Arrancar: init renews the folder and writes printer index 1,
    // which the 0 below replaces.
    files::IniFile(Carpeta(QStringLiteral("Ruvalo.ini")))
        .writeString("Impresion", "Sistema", "CUPS");
    files::IniFile(Carpeta(QStringLiteral("Config_Envios_MRW.ini")))
        .writeInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 0);
    // Removes what earlier cases printed, so an output file found later belongs to this case.
    cups_->borrarSalidas();
}

void TstProgramaMrw::initTestCase() {
    // one server for the process, before anything asks CUPS
    cups_ = std::make_unique<ServidorCups>();
    e_ = std::make_unique<testsupport::EntornoProgramaMensajeria>();
    // the note's own date goes out, so the run does not depend on today; a street with "€"
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET OPCION_FECHAENVIO = 1 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_DIRECCION1 = 'Calle de la Princesa 25 €' "
        "WHERE ALBARANVENTA = 5");
}

void TstProgramaMrw::cleanupTestCase() {
    // Taken down in the reverse of the order in initTestCase, so the CUPS server outlives the
    // environment.
    e_.reset();
    cups_.reset();
}

void TstProgramaMrw::init() {
    // The new fake has an empty queue and no recorded requests. Its address and namespace are
    // passed to the settings below, so they follow the fake of the current case.
    falso_ = std::make_unique<FalsoMRW>();
    e_->NuevaCarpeta({QStringLiteral("MRW")});
    // a claim an earlier case left would make this one ask first
    e_->Ejecutar(QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO"));
    e_->Ajuste("MRW", "DireccionProduccion", falso_->Direccion());
    // a test service nobody answers: a send there would fail, not pass unseen
    e_->Ajuste("MRW", "DireccionPruebas", "http://127.0.0.1:9/MRWEnvio.asmx");
    e_->Ajuste("MRW", "EspacioNombres", falso_->Espacio());
    // Index 1 selects the capture backend's "Etiquetas" printer, the name the captured jobs are
    // compared with.
    files::IniFile(Carpeta(QStringLiteral("Config_Envios_MRW.ini")))
        .writeInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
    // Leaves note 5 unrecorded and unmodified, so by default the program sends at once without a
    // question.
    PonerEstado(QString(), 0);
}

void TstProgramaMrw::cleanup() {
    // A failed check can leave a case before its own call, so the database is attached again here
    // for the next init.
    e_->Reenganchar();
    if (cups_->enMarcha()) {
        // Undoes what a CUPS case may leave behind: jobs still waiting, and the queue that "cola
        // que rechaza" told to refuse. Doing it here rather than in the case covers a case that
        // failed halfway.
        cups_->cancelarTrabajos();
        cups_->administrar(QStringLiteral("cupsaccept"), {QStringLiteral("Etiquetas")});
    }
    falso_.reset();
}

void TstProgramaMrw::AlbaranNacional() {
    // The complete send. The number in this first answer, 027000000077, has to come back in the
    // label request, in the row, and in the name of the saved file.
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-77"), QStringLiteral("027000000077")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    QVERIFY2(E.con("MENSAJE").isEmpty(), qPrintable(Volcado(E)));

    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Operaciones(*falso_), (QStringList{"TransmEnvio", "GetEtiquetaEnvio"}));
    for (const auto& P : Peticiones)
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
    // The note's own date and not today's, because initTestCase set OPCION_FECHAENVIO to 1. That
    // lets the expected dates be constants.
    QCOMPARE(Peticiones[0].Valor("request/DatosServicio/Fecha"), QStringLiteral("07/02/2024"));
    QCOMPARE(Peticiones[0].Valor("request/DatosEntrega/Direccion/Via"),
             QStringLiteral("Calle de la Princesa 25 €"));
    // Valor gives the text as parsed; this looks at the raw body to prove the euro sign left as
    // its three UTF-8 bytes.
    QVERIFY(Peticiones[0].Cuerpo.contains("25 \xE2\x82\xAC"));
    QCOMPARE(Peticiones[1].Valor("request/NumeroEnvio"), QStringLiteral("027000000077"));
    QCOMPARE(Peticiones[1].Valor("request/FechaInicioEnvio"), QStringLiteral("07/02/2024"));
    QCOMPARE(Peticiones[1].Valor("request/FechaFinEnvio"), QStringLiteral("07/02/2024"));
    QCOMPARE(Peticiones[1].Valor("request/TipoEtiquetaEnvio"), QStringLiteral("0"));

    const QVariantList Fila = Envio();
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("SOL-77"));
    QCOMPARE(Fila.value(1).toString(), QStringLiteral("027000000077"));
    QCOMPARE(Fila.value(2).toInt(), 1);
    QCOMPARE(Fila.value(3).toDateTime().date(), QDate(2024, 2, 7));
    // The column can hold a time, but the note's date is stored at midnight.
    QCOMPARE(Fila.value(3).toDateTime().time(), QTime(0, 0));
    QCOMPARE(Fila.value(4).toInt(), 0);

    // the label as decoded, saved and printed once on the company's label printer
    QCOMPARE(LeerFichero(Carpeta("MRW/Etiqueta027000000077.pdf")), kPdf);
    const auto Jobs = Trabajos();
    QCOMPARE(Jobs.size(), 1);
    QCOMPARE(Jobs[0].printer, QStringLiteral("Etiquetas"));
    QCOMPARE(Jobs[0].dataType, print::mimeType(print::DataType::Pdf));
    QCOMPARE(Jobs[0].data, kPdf);

    // the copies: answers unchanged, requests with the password emptied
    QCOMPARE(LeerFichero(Carpeta("MRW/XML_MRW_LOGINRECIBIDO.XML")), Peticiones[0].CuerpoRespuesta);
    QCOMPARE(LeerFichero(Carpeta("MRW/XML_MRW_ETIQUETARECIBIDO.XML")),
             Peticiones[1].CuerpoRespuesta);
    for (const char* Copia : {"MRW/XML_MRW_LOGINENVIADO.XML", "MRW/XML_MRW_ETIQUETAENVIADO.XML"}) {
        // The saved request is parsed by the same code that reads live requests, so the copy has
        // to be a readable SOAP message and not just a text without the password.
        const fakes::PeticionMRW Enviada =
            FalsoMRW::Revisar(falso_->Espacio(), QStringLiteral("/MRWEnvio.asmx"),
                              "text/xml; charset=utf-8", {}, LeerFichero(Carpeta(Copia)));
        // Tells an emptied password from one cut out with its element: the header entry has to be
        // there, and its value has to be empty.
        bool Hay = false;
        for (const auto& [Ruta, Valor] : Enviada.Cabecera)
            if (Ruta == QLatin1String("AuthInfo/Password")) {
                Hay = true;
                QCOMPARE(Valor, QString());
            }
        QVERIFY2(Hay, Copia);
    }
    QDirIterator Todos(e_->Carpeta(), QDir::Files, QDirIterator::Subdirectories);
    while (Todos.hasNext()) {
        const QString F = Todos.next();
        QVERIFY2(!LeerFichero(F).contains(kPassword.toUtf8()), qPrintable(F));
    }

    // one send log, Windows-1252 with CR LF
    const QStringList Logs = QDir(Carpeta("MRW")).entryList({"LOG_ENVIO_*.TXT"}, QDir::Files);
    // The log's name has a varying part, so it is found by pattern. The count is checked before
    // Logs[0] is used.
    QCOMPARE(Logs.size(), 1);
    const QByteArray Log = LeerFichero(Carpeta("MRW/" + Logs[0]));
    QVERIFY(Log.startsWith("CABECERA\r\nCodigoFranquicia :02800\r\n"));
    // In Windows-1252 the euro sign is the single byte 80, where the request to the service
    // carried three bytes for the same street.
    QVERIFY(Log.contains("\r\nVia :Calle de la Princesa 25 \x80\r\n"));
    QVERIFY(Log.contains("\r\nFecha :07/02/2024\r\n"));
    // Each "\r\n" contains one '\n', so equal counts mean there is no bare line feed. Three lines
    // with one bare ending would give 3 against 2.
    QCOMPARE(Log.count('\n'), Log.count("\r\n"));

    // the log and the copies, replaced whole like the label, leave nothing beside their names
    QStringList EnCarpeta = QDir(Carpeta("MRW")).entryList(QDir::Files | QDir::Hidden);
    EnCarpeta.sort();
    QStringList Esperados{Logs[0], "Etiqueta027000000077.pdf", "XML_MRW_ETIQUETAENVIADO.XML",
                          "XML_MRW_ETIQUETARECIBIDO.XML", "XML_MRW_LOGINENVIADO.XML",
                          "XML_MRW_LOGINRECIBIDO.XML"};
    Esperados.sort();
    QCOMPARE(EnCarpeta, Esperados);
}

void TstProgramaMrw::ErrorDeMRW() {
    const QVariantList Antes = Envio();
    falso_->Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("El código postal no existe")));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    QCOMPARE(E.con("MENSAJE"), QStringList{"Transportes: El código postal no existe"});
    // After a refusal there is no number to ask a label for, so the second operation must not be
    // sent. The program ends by itself, as the outcome is known.
    QCOMPARE(Operaciones(*falso_), QStringList{"TransmEnvio"});
    QCOMPARE(Envio(), Antes);
    QVERIFY(Pdfs().isEmpty());
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaMrw::FallosQueDejanElProgramaAbierto_data() {
    // The answer type travels as an int, which QtTest can store without a metatype declaration. -1
    // stands outside the enumeration and marks the row where no answer is queued.
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<QString>("texto");
    QTest::newRow("fallo SOAP") << int(RespuestaMRW::Tipo::FalloSoap) << "Servidor ocupado";
    QTest::newRow("HTTP 500") << int(RespuestaMRW::Tipo::Http500Html) << "error HTTP 500";
    QTest::newRow("XML mal formado")
        << int(RespuestaMRW::Tipo::XmlMalformado) << "no se puede leer";
    QTest::newRow("sin respuesta") << int(RespuestaMRW::Tipo::SinRespuesta) << "no ha respondido";
    // no built-in service: a missing production address sends nothing anywhere
    QTest::newRow("sin dirección") << -1 << "DireccionProduccion";
}

void TstProgramaMrw::FallosQueDejanElProgramaAbierto() {
    QFETCH(int, respuesta);
    QFETCH(QString, texto);
    const QVariantList Antes = Envio();
    if (respuesta < 0) {
        // Replaces the address init wrote. The message then has to name the absent setting, and
        // the checks below want no request and an empty folder, without even a log.
        files::IniFile(Carpeta(QStringLiteral("Ruvalo.ini")))
            .writeString("MRW", "DireccionProduccion", "");
    } else {
        // Built as a SOAP fault so that its text is present, then given the row's type. "Servidor
        // ocupado" is expected back only in the "fallo SOAP" row.
        RespuestaMRW R = RespuestaMRW::Fallo(QStringLiteral("Servidor ocupado"));
        R.tipo = RespuestaMRW::Tipo(respuesta);
        falso_->Encolar(R);
    }
    const auto Programa = Arrancar();
    const QString Linea = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    // The line was awaited first, so the margin measures the time after the message. A program
    // that ends here by itself fails the case.
    QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Linea));
    const Ejecucion E = Programa->terminar();
    e_->Reenganchar();
    QVERIFY2(!E.terminoNormalmente, qPrintable(Volcado(E)));  // the test ended it
    // esperarLinea returns the whole line with its "MENSAJE " mark, whereas E.con returns the text
    // after it.
    QVERIFY2(Linea.startsWith(QStringLiteral("MENSAJE Transportes: ")), qPrintable(Volcado(E)));
    QVERIFY2(Linea.contains(texto), qPrintable(Linea));
    QCOMPARE(E.con("MENSAJE").size(), 1);
    QCOMPARE(Operaciones(*falso_), respuesta < 0 ? QStringList() : QStringList{"TransmEnvio"});
    if (respuesta < 0) QVERIFY(QDir(Carpeta("MRW")).isEmpty());
    QCOMPARE(Envio(), Antes);
    QVERIFY(Pdfs().isEmpty());
    QVERIFY(Trabajos().isEmpty());
}

// No printer at all: the job is refused and shown, but the shipment stays recorded and written
// back, its label saved, and the run ends as after any finished send.
void TstProgramaMrw::ImpresionRechazada() {
    // With the printer list empty, the index 1 written by init has no printer to point to.
    files::IniFile(Carpeta(QStringLiteral("Ruvalo.ini")))
        .writeString("Impresion", "Impresoras", "");
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-79"), QStringLiteral("027000000079")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    const QStringList Mensajes = E.con("MENSAJE");
    QCOMPARE(Mensajes.size(), 1);
    QVERIFY2(Mensajes[0].contains(QStringLiteral("No se ha podido imprimir la etiqueta")),
             qPrintable(Mensajes[0]));
    // The shipment counts as done before the print is tried: number written back and label saved,
    // so the label can be printed later without recording again.
    QCOMPARE(Envio().value(1).toString(), QStringLiteral("027000000079"));
    QCOMPARE(LeerFichero(Carpeta("MRW/Etiqueta027000000079.pdf")), kPdf);
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaMrw::Reimpresion() {
    // A recorded and unmodified shipment skips TransmEnvio: only the label is asked for, under the
    // number already in the row.
    PonerEstado(kGrabado, 0);
    const QVariantList Antes = Envio();
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    QVERIFY2(E.con("MENSAJE").isEmpty(), qPrintable(Volcado(E)));
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Operaciones(*falso_), QStringList{"GetEtiquetaEnvio"});
    QVERIFY2(Peticiones[0].Problemas.isEmpty(), qPrintable(Peticiones[0].Problemas.join('\n')));
    QCOMPARE(Peticiones[0].Valor("request/NumeroEnvio"), kGrabado);
    // The date elements are sent but empty, where a new send puts 07/02/2024 in both. Presence is
    // checked apart from the value, so leaving the element out would fail.
    QVERIFY(Peticiones[0].Tiene("request/FechaInicioEnvio"));
    QCOMPARE(Peticiones[0].Valor("request/FechaInicioEnvio"), QString());
    QCOMPARE(Peticiones[0].Valor("request/FechaFinEnvio"), QString());
    QCOMPARE(Envio(), Antes);
    QCOMPARE(LeerFichero(Carpeta("MRW/Etiqueta" + kGrabado + ".pdf")), kPdf);
    QCOMPARE(Trabajos().size(), 1);
    QCOMPARE(Trabajos()[0].printer, QStringLiteral("Etiquetas"));
    // The send log belongs to TransmEnvio, so a reprint writes none.
    QVERIFY(QDir(Carpeta("MRW")).entryList({"LOG_ENVIO_*.TXT"}, QDir::Files).isEmpty());
}

// The operations column steers the whole case by its length: 0 closes and sends nothing, 1 only
// fetches the label, 2 records again and then fetches it.
void TstProgramaMrw::GrabadoYModificado_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QStringList>("operaciones");
    QTest::addColumn<bool>("terminaSolo");
    QTest::newRow("-1: cerrar") << "Cerrar" << QStringList() << false;
    QTest::newRow("0: volver a grabar")
        << "VOLVER A GRABAR" << QStringList{"TransmEnvio", "GetEtiquetaEnvio"} << true;
    QTest::newRow("1: solo imprimir")
        << "SOLO IMPRIMIR ETIQUETA" << QStringList{"GetEtiquetaEnvio"} << true;
}

void TstProgramaMrw::GrabadoYModificado() {
    QFETCH(QString, respuesta);
    QFETCH(QStringList, operaciones);
    QFETCH(bool, terminaSolo);
    PonerEstado(kGrabado, 1);
    const QVariantList Antes = Envio();
    // Answers are queued in the order the operations will come, and just as many as are expected,
    // so the label answer cannot be taken by a TransmEnvio.
    if (operaciones.size() == 2)
        falso_->Encolar(
            RespuestaMRW::Exito(QStringLiteral("SOL-78"), QStringLiteral("027000000078")));
    if (!operaciones.isEmpty()) falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const auto Programa = Arrancar({respuesta});
    const QString Pregunta = Programa->esperarLinea(QStringLiteral("MENSAJE "));
    Ejecucion E;
    // Closing the question is the one choice that leaves the program open; the test then ends it,
    // so no exit code is checked there.
    if (terminaSolo) {
        E = Programa->esperarFin();
        QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
        QCOMPARE(E.codigoSalida, 0);
    } else {
        QVERIFY2(Programa->sigueEnMarchaTras(kMarginMs), qPrintable(Pregunta));
        E = Programa->terminar();
    }
    e_->Reenganchar();
    QVERIFY2(Pregunta.contains(QStringLiteral("La Expedición 5 ha sido Modificada y YA estaba "
                                              "GRABADA en el Sistema de MRW")),
             qPrintable(Volcado(E)));
    QCOMPARE(E.con("MENSAJE").size(), 1);
    QCOMPARE(Operaciones(*falso_), operaciones);
    const QVariantList Fila = Envio();
    // A new recording replaces the old number with 027000000078 and clears the modified flag.
    // After the other two choices the row has to be unchanged.
    if (operaciones.size() == 2) {
        QCOMPARE(Fila.value(1).toString(), QStringLiteral("027000000078"));
        QCOMPARE(Fila.value(4).toInt(), 0);
    } else {
        QCOMPARE(Fila, Antes);
    }
    if (operaciones.size() == 1)
        QCOMPARE(falso_->Peticiones()[0].Valor("request/NumeroEnvio"), kGrabado);
    // One label fetched means one job, also after recording again, where two operations still give
    // a single print.
    QCOMPARE(Trabajos().size(), operaciones.isEmpty() ? 0 : 1);
}

void TstProgramaMrw::EtiquetaPorCups_data() {
    // Each row has its own shipment number, so the job title and file name of one row cannot be
    // mistaken for the other's.
    QTest::addColumn<bool>("rechaza");
    QTest::addColumn<QString>("envio");
    QTest::newRow("impresa") << false << "027000000080";
    QTest::newRow("cola que rechaza") << true << "027000000081";
}

// Through the test's CUPS server the label as the service sent it arrives in the label queue's
// file. A queue that refuses jobs: the refusal is shown, the shipment stays written back and its
// label saved, and the run ends as after any finished send.
void TstProgramaMrw::EtiquetaPorCups() {
    QFETCH(bool, rechaza);
    QFETCH(QString, envio);
    // Skips before anything is changed, so a machine without a usable CUPS server reports the
    // reason and not a failure.
    if (!cups_->enMarcha()) QSKIP(qPrintable("sin servidor CUPS propio: " + cups_->motivo()));
    UsarCups();
    QString Error;
    // Set on the server before the program starts, so the refusal is met when the job is handed
    // over. cleanup opens the queue again.
    if (rechaza)
        QVERIFY2(
            cups_->administrar(QStringLiteral("cupsreject"), {QStringLiteral("Etiquetas")}, &Error),
            qPrintable(Error));
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-8"), envio));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QCOMPARE(E.codigoSalida, 0);
    const QStringList Mensajes = E.con("MENSAJE");
    if (rechaza) {
        QCOMPARE(Mensajes.size(), 1);
        QVERIFY2(Mensajes[0].contains(QStringLiteral("No se ha podido imprimir la etiqueta")) &&
                     Mensajes[0].contains(QStringLiteral(
                         "No se ha podido imprimir en la impresora \"Etiquetas\": la impresora "
                         "no acepta trabajos.")),
                 qPrintable(Mensajes[0]));
    } else {
        QVERIFY2(Mensajes.isEmpty(), qPrintable(Volcado(E)));
    }
    // Checked the same way in both rows: whether the label prints has no effect on what is written
    // back.
    const QVariantList Fila = Envio();
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("SOL-8"));
    QCOMPARE(Fila.value(1).toString(), envio);
    QCOMPARE(Fila.value(2).toInt(), 1);
    const QByteArray Etiqueta = LeerFichero(Carpeta("MRW/Etiqueta" + envio + ".pdf"));
    QCOMPARE(Etiqueta, kPdf);
    // CUPS works through jobs after accepting them, so the output file can be judged only once the
    // queue has finished. In the refusing row it also makes the absent output meaningful.
    QVERIFY(cups_->esperarTrabajos());
    if (rechaza) {
        QVERIFY(!cups_->haySalida(QStringLiteral("Etiquetas")));
    } else {
        QCOMPARE(cups_->leerSalida(QStringLiteral("Etiquetas")), Etiqueta);
        // The last finished job is this case's. On an empty list the index is -1, for which value
        // returns an empty text, so the comparison fails instead of reading outside the list.
        QCOMPARE(cups_->titulosTerminados().value(cups_->titulosTerminados().size() - 1),
                 "Etiqueta" + envio + ".pdf");
    }
    // The label must not have gone to the other queue, nor, as the next line checks, to the
    // capture backend.
    QVERIFY(!cups_->haySalida(QStringLiteral("Oficina")));
    QVERIFY(Trabajos().isEmpty());
}

void TstProgramaMrw::RespuestasPorEstado_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("Estado 1, número y un texto desconocido") << "desconocido";
    QTest::newRow("Estado 1 sin número") << "sin numero";
    QTest::newRow("Estado 0") << "rechazo";
}

// MRW's answer read by its state; the shipment row and the claim as another attachment sees
// them afterwards.
void TstProgramaMrw::RespuestasPorEstado() {
    QFETCH(QString, caso);
    const QVariantList Antes = Envio();
    if (caso == QLatin1String("desconocido")) {
        falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-80"),
                                            QStringLiteral("027000000080"),
                                            QStringLiteral("Recogida prevista por la tarde.")));
        falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    } else if (caso == QLatin1String("sin numero")) {
        // An answer that says recorded but gives no number makes the program send again, three
        // times in all before it gives up; hence three answers here and three TransmEnvio below.
        for (int i = 0; i < 3; ++i)
            falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-81"), QString()));
    } else {
        falso_->Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("El código postal no existe")));
    }
    const auto Programa = Arrancar();
    const Ejecucion E = Programa->esperarFin();
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    const QStringList Mensajes = E.con("MENSAJE");
    QCOMPARE(Mensajes.size(), 1);
    // The claim is found through note 5's row id. An empty list means no claim is left; otherwise
    // the columns are 0 shipment number, 1 request number, 2 courier.
    const QVariantList Reserva = e_->Fila(
        "SELECT R.NUMEROENVIO, R.NUMEROSOLICITUD, R.MENSAJERIA FROM TRANS_ENVIOSENCURSO R JOIN "
        "ALBARANESVENTA_AUX A ON A.IDALBARANESVENTA_AUX = R.IDALBARANESVENTA_AUX WHERE "
        "A.ALBARANVENTA = 5");
    if (caso == QLatin1String("desconocido")) {
        // recorded: written back, the text shown as information, the claim gone
        QCOMPARE(Mensajes[0], QStringLiteral("Transportes: Recogida prevista por la tarde."));
        QCOMPARE(Operaciones(*falso_), (QStringList{"TransmEnvio", "GetEtiquetaEnvio"}));
        QCOMPARE(Envio().value(0).toString(), QStringLiteral("SOL-80"));
        QCOMPARE(Envio().value(1).toString(), QStringLiteral("027000000080"));
        QCOMPARE(Envio().value(2).toInt(), 1);
        QVERIFY(Reserva.isEmpty());
    } else if (caso == QLatin1String("sin numero")) {
        // MRW may have recorded it: told so with its request number, the claim kept
        QVERIFY2(Mensajes[0].contains(QStringLiteral("Puede que MRW la haya grabado")) &&
                     Mensajes[0].contains(QStringLiteral("solicitud SOL-81")),
                 qPrintable(Mensajes[0]));
        QCOMPARE(Operaciones(*falso_),
                 (QStringList{"TransmEnvio", "TransmEnvio", "TransmEnvio"}));
        // The shipment row stays as it was while the claim keeps SOL-81 with a NULL shipment
        // number, so the doubtful send remains on record apart from the finished ones.
        QCOMPARE(Envio(), Antes);
        QVERIFY(Reserva.value(0).isNull());
        QCOMPARE(Reserva.value(1).toString(), QStringLiteral("SOL-81"));
        QCOMPARE(Reserva.value(2).toString(), QStringLiteral("MRW"));
    } else {
        QCOMPARE(Mensajes[0], QStringLiteral("Transportes: El código postal no existe"));
        QCOMPARE(Operaciones(*falso_), QStringList{"TransmEnvio"});
        QCOMPARE(Envio(), Antes);
        // A plain refusal recorded nothing at the courier, so the claim is given up and the next
        // run can send without asking.
        QVERIFY(Reserva.isEmpty());
    }
}

// The send and its label printed load only what they call: the printing system's library when
// the label goes to CUPS, none of the rarely used ones when it goes to the capture folder.
void TstProgramaMrw::BibliotecasQueCargaElEnvio_data() {
    QTest::addColumn<bool>("porCups");
    // Lists the libraries among the four checked at the end that this path must load; those not
    // listed must stay out.
    QTest::addColumn<QStringList>("cargadas");
    QTest::newRow("etiqueta a la carpeta de captura") << false << QStringList();
    QTest::newRow("etiqueta por CUPS") << true << QStringList{"libcups.so"};
}

void TstProgramaMrw::BibliotecasQueCargaElEnvio() {
    QFETCH(bool, porCups);
    QFETCH(QStringList, cargadas);
    if (porCups) {
        if (!cups_->enMarcha()) QSKIP(qPrintable("sin servidor CUPS propio: " + cups_->motivo()));
        UsarCups();
    }
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-9"), QStringLiteral("027000000099")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    Ejecucion E;
    // The program has to start and end inside the lambda, so that the trace covers its whole run.
    // E is declared outside and filled by reference, since the lambda's own result is not what the
    // call returns.
    const QByteArray Traza = testsupport::TrazaDelCargador([&] { E = Arrancar()->esperarFin(); });
    e_->Reenganchar();
    QVERIFY2(E.terminoNormalmente, qPrintable(Volcado(E)));
    QVERIFY2(E.con("MENSAJE").isEmpty(), qPrintable(Volcado(E)));
    QCOMPARE(Envio().value(1).toString(), QStringLiteral("027000000099"));
    // the label went where it was sent
    if (porCups) {
        // Proves that the label really took the path whose libraries are judged below; a run that
        // printed nothing would load less.
        QVERIFY(cups_->esperarTrabajos());
        QCOMPARE(cups_->leerSalida(QStringLiteral("Etiquetas")), kPdf);
    } else {
        const auto Jobs = Trabajos();
        QCOMPARE(Jobs.size(), 1);
        QCOMPARE(Jobs[0].data, kPdf);
    }
    // A control on the trace itself: the program does load this library, so an empty trace fails
    // here and cannot pass for one in which nothing unwanted was loaded.
    QVERIFY2(Traza.contains("libQt6Widgets.so.6"), "el cargador no dejó traza");
    // The equality works both ways. With CUPS, libcups.so has to appear and the other three must
    // not; with the capture folder none of the four may. The search is for part of a name, so
    // libcups.so also matches a name with a version after it.
    for (const char* Soname : {"libcups.so", "libzint.so", "libxlsxwriter.so", "libodbc.so"})
        QVERIFY2(Traza.contains(Soname) == cargadas.contains(QLatin1String(Soname)), Soname);
}

// Starts a core application without a display, as the windows belong to the program under test.
// The moc file included next is needed because the Q_OBJECT class is declared in this source and
// not in a header.
QTEST_GUILESS_MAIN(TstProgramaMrw)
#include "tst_programamrw.moc"
