// The courier caller rule, the calling order, the already-recorded dialog offscreen, the end of
// a one-shot call and the waiting panel.
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "couriers/TPanelEspera.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/despachomodos.h"
#include "shell/enviospendientes.h"
#include "shell/llamadamensajeria.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

// The data tables keep their values in QVariant, so these enums must be known to Qt's type system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(LlamadorMensajeria)
Q_DECLARE_METATYPE(Mensajeria)
Q_DECLARE_METATYPE(DecisionMensajeria)

namespace {

// A courier window that writes down what is done with it.
class VentanaGrabadora : public VentanaEtiquetaMensajeria {
public:
    // The list is held by reference because the destructor writes to it too: it must outlive the
    // window, and tests can then see when the window was freed.
    VentanaGrabadora(QStringList& r, bool falla) : r_(r), falla_(falla) { r_ << "creada"; }
    ~VentanaGrabadora() override { r_ << "liberada"; }
    void Preparar() override { r_ << "preparada"; }
    void GrabarEnvio(int Id, bool Cerrar, const QString& Tipo) override {
        // The flag is written as 0 or 1, so document 7, not closing, type AV reads "GrabarEnvio 7
        // 0 AV".
        r_ << QString("GrabarEnvio %1 %2 %3").arg(Id).arg(Cerrar).arg(Tipo);
        // The failure comes after the call is noted but before FinalizarLlamadaMensajeria, so a
        // failed send does not reach the request to end the program.
        if (falla_) throw std::runtime_error("sin conexión");
        FinalizarLlamadaMensajeria(Cerrar);
    }
    void ReImprimirEtiqueta(int Id, bool Cerrar, const QString& Tipo) override {
        r_ << QString("ReImprimirEtiqueta %1 %2 %3").arg(Id).arg(Cerrar).arg(Tipo);
        FinalizarLlamadaMensajeria(Cerrar);
    }

private:
    QStringList& r_;
    bool falla_;
};

// The lengths sit on both sides of the two that matter in the rule: 12 for MRW and 14 for SEUR.
const QString k11 = "12345678901", k12 = "123456789012", k13 = "1234567890123",
              k14 = "12345678901234";

// Notices the application's quit request as it is handled.
class VigiaSalida : public QObject {
public:
    bool salida = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == qApp && e->type() == QEvent::Quit) salida = true;
        // False lets the event go on to the application, which still has to act on it.
        return false;
    }
};

// Runs the event loop once through: 0 when the program was asked to end before it ran, else 7.
int FinDelBucle() {
    // Shared with the queued call below, which may still be waiting when the loop ends. If it runs
    // in a later loop it finds its own flag still set and does nothing.
    auto vigia = std::make_shared<VigiaSalida>();
    qApp->installEventFilter(vigia.get());
    // This call is queued behind any quit request made earlier, so the order of the queue decides.
    // A quit handled first sets the flag and the loop ends with 0; otherwise this call ends it
    // with 7.
    QMetaObject::invokeMethod(
        qApp, [vigia] { if (!vigia->salida) QCoreApplication::exit(7); }, Qt::QueuedConnection);
    const int codigo = QCoreApplication::exec();
    qApp->removeEventFilter(vigia.get());
    return codigo;
}

}  // namespace

// Most tests drive LlamarMensajeria with a ServiciosMensajeria whose functions write to a list,
// then compare that list to get both the calls and their order. Others swap the entries of the
// global window and question tables, and must put the former ones back. The rest work on the note
// files, the real dialogs and the waiting panel.
class TestLlamadaMensajeria : public QObject {
    Q_OBJECT

private slots:
    void reglaLlamador_data();
    void reglaLlamador();
    void llamada_data();
    void llamada();
    void envioPendiente_data();
    void envioPendiente();
    void envioPendienteDeUnaGrabada();
    void notaDeEnvioPendiente();
    void ventanaLiberadaTrasError();
    void sinVentanaNoPreguntaNada();
    void avisoSinReimpresion();
    void modoEtiquetaConDialogoYVentanas();
    void preguntaYaGrabadaDeLaTabla();
    void cerrarAplicacionAntesDelBucle();
    void cerrarAplicacionSoloTrasFinNormal();

    void dialogoBotones();
    void dialogoCerradoDesdeTitulo();
    void dialogoTextos_data();
    void dialogoTextos();
    void dialogoPorElServicio_data();
    void dialogoPorElServicio();

    void panelEspera_data();
    void panelEspera();
};

void TestLlamadaMensajeria::reglaLlamador_data() {
    QTest::addColumn<LlamadorMensajeria>("llamador");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QString>("trackling");
    QTest::addColumn<int>("modificado");
    QTest::addColumn<DecisionMensajeria>("decision");
    using L = LlamadorMensajeria;
    using M = Mensajeria;
    using D = DecisionMensajeria;
    // Fixes the column order in one place. The last two values are the modified flag and the
    // expected decision.
    const auto fila = [](const char* n, L l, M m, const QString& t, int f, D d) {
        QTest::newRow(n) << l << m << t << f << d;
    };
    // the one-shot modes want exactly 12 characters for MRW
    fila("principal MRW 11 f0", L::VentanaPrincipal, M::MRW, k11, 0, D::GrabarEnvio);
    fila("principal MRW 11 f1", L::VentanaPrincipal, M::MRW, k11, 1, D::GrabarEnvio);
    // With 12 characters the shipment counts as recorded: unchanged, its label is printed again;
    // changed, the user is asked. The rows with 11 and 13 characters are sent as new whatever the
    // flag says.
    fila("principal MRW 12 f0", L::VentanaPrincipal, M::MRW, k12, 0, D::ReImprimirEtiqueta);
    fila("principal MRW 12 f1", L::VentanaPrincipal, M::MRW, k12, 1, D::Dialogo);
    fila("principal MRW 13 f0", L::VentanaPrincipal, M::MRW, k13, 0, D::GrabarEnvio);
    fila("principal MRW 13 f1", L::VentanaPrincipal, M::MRW, k13, 1, D::GrabarEnvio);
    // The modified flag alone does not bring up the dialog: without a number there is nothing
    // recorded to ask about.
    fila("principal MRW vacío", L::VentanaPrincipal, M::MRW, "", 1, D::GrabarEnvio);
    // elsewhere any number counts
    fila("expediciones MRW 11 f0", L::VentanaExpediciones, M::MRW, k11, 0, D::ReImprimirEtiqueta);
    fila("expediciones MRW 13 f1", L::VentanaExpediciones, M::MRW, k13, 1, D::Dialogo);
    fila("expediciones MRW vacío", L::VentanaExpediciones, M::MRW, "", 1, D::GrabarEnvio);
    fila("etiquetas MRW 11 f1", L::ImpresionEtiquetas, M::MRW, k11, 1, D::Dialogo);
    fila("etiquetas MRW 12 f0", L::ImpresionEtiquetas, M::MRW, k12, 0, D::ReImprimirEtiqueta);
    // SEUR: exactly 14
    fila("principal SEUR 14 f1", L::VentanaPrincipal, M::SEUR, k14, 1, D::Dialogo);
    // A recorded, unchanged SEUR shipment is not reprinted. The main window does nothing, while
    // label printing, a few rows below, shows a notice for the same data.
    fila("principal SEUR 14 f0", L::VentanaPrincipal, M::SEUR, k14, 0, D::Ninguna);
    fila("principal SEUR 13 f1", L::VentanaPrincipal, M::SEUR, k13, 1, D::GrabarEnvio);
    fila("etiquetas SEUR 14 f1", L::ImpresionEtiquetas, M::SEUR, k14, 1, D::Dialogo);
    fila("etiquetas SEUR 14 f0", L::ImpresionEtiquetas, M::SEUR, k14, 0, D::AvisoNoReimpresa);
    fila("etiquetas SEUR 13 f0", L::ImpresionEtiquetas, M::SEUR, k13, 0, D::GrabarEnvio);
    // Correos Express: any number
    fila("principal CEX X f0", L::VentanaPrincipal, M::CorreosExpress, "X", 0,
         D::ReImprimirEtiqueta);
    fila("principal CEX X f1", L::VentanaPrincipal, M::CorreosExpress, "X", 1, D::Dialogo);
    fila("expediciones CEX 20 f0", L::VentanaExpediciones, M::CorreosExpress,
         "12345678901234567890", 0, D::ReImprimirEtiqueta);
    fila("etiquetas CEX vacío", L::ImpresionEtiquetas, M::CorreosExpress, "", 1, D::GrabarEnvio);
    // TIPSA: always a send
    fila("etiquetas TIPSA grabada f1", L::ImpresionEtiquetas, M::TIPSA, "X", 1, D::GrabarEnvio);
    // Even an unmodified shipment without a number is sent; the row above shows that a number and
    // a set flag do not change that.
    fila("etiquetas TIPSA vacío", L::ImpresionEtiquetas, M::TIPSA, "", 0, D::GrabarEnvio);
}

void TestLlamadaMensajeria::reglaLlamador() {
    QFETCH(LlamadorMensajeria, llamador);
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QString, trackling);
    QFETCH(int, modificado);
    QFETCH(DecisionMensajeria, decision);
    // The decision depends on these values alone, so it is tested here without windows, dialogs or
    // services.
    QCOMPARE(DecidirLlamadaMensajeria(llamador, mensajeria, {trackling, modificado}), decision);
}

void TestLlamadaMensajeria::llamada_data() {
    QTest::addColumn<LlamadorMensajeria>("llamador");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QString>("trackling");
    // What the dialog returns: 0 to record again, 1 for the label only, -1 when it is closed
    // without choosing.
    QTest::addColumn<int>("opcion");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("esperado");
    using L = LlamadorMensajeria;
    using M = Mensajeria;
    // The text carries 55, the number shown to the user, while the window calls below carry 7, the
    // document id. Using different numbers exposes a mix-up between the two.
    const QString dlgMrw = "dialogo La Expedición 55 ha sido Modificada y YA estaba GRABADA en el "
                           "Sistema de MRW";
    QTest::newRow("expediciones RMA, volver a grabar")
        << L::VentanaExpediciones << M::MRW << k11 << 0 << "RMA"
        << QStringList{dlgMrw, "creada", "preparada", "GrabarEnvio 7 0 RMA", "liberada"};
    QTest::newRow("sólo etiqueta")
        << L::VentanaExpediciones << M::MRW << k11 << 1 << "AV"
        << QStringList{dlgMrw, "creada", "preparada", "ReImprimirEtiqueta 7 0 AV", "liberada"};
    QTest::newRow("cerrado: ninguna ventana")
        << L::VentanaExpediciones << M::MRW << k11 << -1 << "AV" << QStringList{dlgMrw};
    // For SEUR the label-only answer still goes through GrabarEnvio, with REIMP taking the place
    // of the shipment's own type AV. The MRW row above uses ReImprimirEtiqueta and keeps its type.
    QTest::newRow("SEUR sólo etiqueta: REIMP")
        << L::ImpresionEtiquetas << M::SEUR << k14 << 1 << "AV"
        << QStringList{"dialogo La Expedición 55 ha sido Modificada y YA estaba GRABADA en el "
                       "Sistema de SEUR",
                       "creada", "preparada", "GrabarEnvio 7 0 REIMP", "liberada"};
    // No question is expected, so the answer 9 is not used; a dialog shown by mistake would add an
    // entry to the list.
    QTest::newRow("CEX sin número: envío sin diálogo")
        << L::ImpresionEtiquetas << M::CorreosExpress << "" << 9 << "AV"
        << QStringList{"creada", "preparada", "GrabarEnvio 7 0 AV", "liberada"};
}

void TestLlamadaMensajeria::llamada() {
    QFETCH(LlamadorMensajeria, llamador);
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QString, trackling);
    QFETCH(int, opcion);
    QFETCH(QString, tipo);
    QFETCH(QStringList, esperado);
    QStringList registro;
    PeticionMensajeria p;
    p.Llamador = llamador;
    p.mensajeria = mensajeria;
    p.IdDocumento = 7;
    p.IdMostrado = 55;  // the label window shows the shipment id
    p.TipoEnvio = tipo;
    ServiciosMensajeria s;
    s.HayVentana = [](Mensajeria) { return true; };
    s.PreguntarYaGrabada = [&](Mensajeria, const QString& texto) {
        registro << "dialogo " + texto;
        return opcion;
    };
    s.CrearVentana = [&](Mensajeria) { return std::make_unique<VentanaGrabadora>(registro, false); };
    // The modified flag is 1 in every row, so whether the dialog appears depends on the caller,
    // the courier and the number.
    LlamarMensajeria(p, {trackling, 1}, s);
    QCOMPARE(registro, esperado);
}

void TestLlamadaMensajeria::envioPendiente_data() {
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<int>("opcion");
    QTest::addColumn<QStringList>("esperado");
    // The date and time are those of the note written in envioPendiente, in the form the user
    // reads them.
    const auto dialogo = [](const QString& Palabra) {
        return "dialogo La Expedición 55 se envió al Sistema de " + Palabra +
               " el 16/12/2026 a las 18:40:12 y no se llegó a anotar su respuesta: puede que YA "
               "esté GRABADA. Compruébelo en " +
               Palabra + " antes de volver a grabarla.";
    };
    const QStringList Grabar{"creada", "preparada", "GrabarEnvio 7 0 AV", "liberada"};
    for (const auto& [m, palabra] :
         {std::pair{Mensajeria::CorreosExpress, "CORREOS EXPRESS"}, {Mensajeria::MRW, "MRW"},
          {Mensajeria::SEUR, "SEUR"}, {Mensajeria::TIPSA, "TIPSA"}}) {
        // Recording again after the warning runs the normal sequence, from creating the window to
        // freeing it.
        QTest::addRow("%s, volver a grabar", palabra)
            << m << 0 << (QStringList{dialogo(palabra)} + Grabar);
        QTest::addRow("%s, cerrado", palabra) << m << -1 << QStringList{dialogo(palabra)};
        // The interrupted send left no shipment number, so there is no label to ask for: a notice
        // appears and no window is created.
        QTest::addRow("%s, sólo etiqueta: sin número que imprimir", palabra)
            << m << 1
            << QStringList{dialogo(palabra),
                           QStringLiteral("aviso No consta el número de envío de la Expedición "
                                          "55 en %1: no se puede imprimir su etiqueta. Búsquela "
                                          "en %1 o vuelva a grabarla.")
                               .arg(palabra)};
    }
}

// A send cut short left its note: the next try asks as for a recorded shipment.
void TestLlamadaMensajeria::envioPendiente() {
    QFETCH(Mensajeria, mensajeria);
    QFETCH(int, opcion);
    QFETCH(QStringList, esperado);
    QTemporaryDir app;
    qputenv("RUVALO_DIR", app.path().toUtf8());
    // The courier's folder has to exist before the note is written; AnotarEnvioPendiente throws
    // without it.
    QVERIFY(QDir().mkpath(CarpetaMensajeria(mensajeria)));
    // The 21 is the key of the note. It is matched against the third value of the state passed to
    // LlamarMensajeria, not against IdDocumento or IdMostrado.
    AnotarEnvioPendiente(mensajeria, 21, QDateTime(QDate(2026, 12, 16), QTime(18, 40, 12)));
    QStringList registro;
    PeticionMensajeria p;
    p.Llamador = LlamadorMensajeria::ImpresionEtiquetas;
    p.mensajeria = mensajeria;
    p.IdDocumento = 7;
    p.IdMostrado = 55;
    ServiciosMensajeria s;
    s.HayVentana = [](Mensajeria) { return true; };
    s.PreguntarYaGrabada = [&](Mensajeria, const QString& texto) {
        registro << "dialogo " + texto;
        return opcion;
    };
    s.Avisar = [&](const QString& texto) { registro << "aviso " + texto; };
    s.CrearVentana = [&](Mensajeria) { return std::make_unique<VentanaGrabadora>(registro, false); };
    LlamarMensajeria(p, {"", 0, 21}, s);
    QCOMPARE(registro, esperado);
    // another shipment, or a recorded one, is not held by that note
    registro.clear();
    // State 22 has no note, so the first entry is already the window being created and not a
    // question.
    LlamarMensajeria(p, {"", 0, 22}, s);
    QCOMPARE(registro.value(0), QString("creada"));
    // Correos Express accepts a number of any length as recorded. This ten-character one would be
    // too short for SEUR, and TIPSA sends whatever the number is.
    if (mensajeria == Mensajeria::CorreosExpress) {
        registro.clear();
        LlamarMensajeria(p, {"3230000009", 0, 21}, s);
        // Having "preparada" in second place shows that no dialog came before the window, although
        // the state names 21 again.
        QCOMPARE(registro.value(1), QString("preparada"));
        QCOMPARE(registro.value(2), QString("ReImprimirEtiqueta 7 0 AV"));
    }
    qunsetenv("RUVALO_DIR");
}

// A recorded, changed shipment recorded again meets the note of a send cut short too: the
// second question decides, and closing it calls nothing.
void TestLlamadaMensajeria::envioPendienteDeUnaGrabada() {
    QTemporaryDir app;
    qputenv("RUVALO_DIR", app.path().toUtf8());
    const Mensajeria m = Mensajeria::CorreosExpress;
    QVERIFY(QDir().mkpath(CarpetaMensajeria(m)));
    AnotarEnvioPendiente(m, 21, QDateTime(QDate(2026, 12, 16), QTime(18, 40, 12)));
    for (const int segunda : {-1, 0}) {
        QStringList registro;
        // The first answer, 0, chooses to record the changed shipment again; the second goes to
        // the question about the unfinished send. Each question takes one answer off the list.
        QList<int> opciones{0, segunda};
        PeticionMensajeria p;
        p.Llamador = LlamadorMensajeria::ImpresionEtiquetas;
        p.mensajeria = m;
        p.IdDocumento = 7;
        p.IdMostrado = 55;
        ServiciosMensajeria s;
        s.HayVentana = [](Mensajeria) { return true; };
        s.PreguntarYaGrabada = [&](Mensajeria, const QString& texto) {
            registro << "dialogo " + texto;
            return opciones.takeFirst();
        };
        s.CrearVentana = [&](Mensajeria) {
            return std::make_unique<VentanaGrabadora>(registro, false);
        };
        // The number and the flag 1 bring the first question, and the note for 21 brings the
        // second.
        LlamarMensajeria(p, {"3230000009", 1, 21}, s);
        QVERIFY(registro.value(0).startsWith("dialogo La Expedición 55 ha sido Modificada"));
        QVERIFY(registro.value(1).startsWith("dialogo La Expedición 55 se envió al Sistema"));
        // Closing the second question leaves just the two dialog entries. Otherwise entries 2 and
        // 3 are the window created and prepared, and entry 4 is the send.
        if (segunda < 0)
            QCOMPARE(registro.size(), 2);
        else
            QCOMPARE(registro.value(4), QString("GrabarEnvio 7 0 AV"));
    }
    qunsetenv("RUVALO_DIR");
}

// The note itself, as another program would read it: its lines, replaced whole, synced, gone.
void TestLlamadaMensajeria::notaDeEnvioPendiente() {
    QTemporaryDir app;
    qputenv("RUVALO_DIR", app.path().toUtf8());
    const Mensajeria m = Mensajeria::MRW;
    // no folder: nothing written, the error names the file
    try {
        // The courier's folder is deliberately missing at this point.
        AnotarEnvioPendiente(m, 5, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QFAIL("written");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("ENVIO_PENDIENTE_5.TXT"), e.what());
    }
    // The failed write left nothing that can be read back as a note.
    QVERIFY(!LeerEnvioPendiente(m, 5));
    QVERIFY(QDir().mkpath(CarpetaMensajeria(m)));
    AnotarEnvioPendiente(m, 5, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The second time is one second later, so the content read below tells a replaced note from an
    // appended or an ignored one.
    AnotarEnvioPendiente(m, 5, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)));
    QFile f(QDir(app.path()).filePath("MRW/ENVIO_PENDIENTE_5.TXT"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The comparison is byte by byte, with CRLF line ends and the time in a fixed order, because
    // the file's layout is part of what is promised.
    QCOMPARE(f.readAll(), QByteArray("Expedicion=5\r\nMensajeria=MRW\r\nFecha=2026-01-02 03:04:06\r\n"));
    f.close();
    // The note is the sole file in the folder, so replacing it leaves no temporary file behind.
    QCOMPARE(QDir(CarpetaMensajeria(m)).entryList(QDir::Files), QStringList{"ENVIO_PENDIENTE_5.TXT"});
    // If the note cannot be read, value_or supplies an invalid date and the comparison fails in
    // the normal way.
    QCOMPARE(LeerEnvioPendiente(m, 5).value_or(QDateTime()),
             QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)));
    QVERIFY(QuitarEnvioPendiente(m, 5));
    QVERIFY(!LeerEnvioPendiente(m, 5));
    // Removing a note that is already gone also counts as success, so callers need not check for
    // it first.
    QVERIFY(QuitarEnvioPendiente(m, 5));
    qunsetenv("RUVALO_DIR");
}

void TestLlamadaMensajeria::ventanaLiberadaTrasError() {
    QStringList registro;
    PeticionMensajeria p;
    p.mensajeria = Mensajeria::MRW;
    p.IdDocumento = 7;
    ServiciosMensajeria s;  // a window maker of its own, no HayVentana
    s.CrearVentana = [&](Mensajeria) { return std::make_unique<VentanaGrabadora>(registro, true); };
    // The error reaches the caller unchanged, and the list below ends in "liberada": the window is
    // destroyed on the way out. The type AV in that list is the request's default, as none is set
    // here.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, LlamarMensajeria(p, {}, s));
    QCOMPARE(registro, (QStringList{"creada", "preparada", "GrabarEnvio 7 0 AV", "liberada"}));
}

void TestLlamadaMensajeria::sinVentanaNoPreguntaNada() {
    // no courier has its window in this build of the tests
    QVERIFY(!HayVentanaMensajeria(Mensajeria::MRW));
    // It has no scripted answers and records whatever is shown; alcance makes it the active
    // message service for the rest of the test.
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages alcance(mensajes);
    PeticionMensajeria p;
    p.mensajeria = Mensajeria::MRW;
    // A 12-character number with the flag set would normally bring up the dialog. The missing
    // window is noticed first, so the user is not asked about something that cannot be done.
    QCOMPARE(LlamarMensajeria(p, {k12, 1}), LlamadaEtiqueta::Ninguna);
    QCOMPARE(LlamarMensajeria(p, {"", 0}), LlamadaEtiqueta::Ninguna);
    QVERIFY(mensajes.recorded().isEmpty());

    // a window put in place is found and made
    QStringList registro;
    // The factory refers to the local list, so the former entry must be put back before this test
    // returns.
    const FabricaVentanaMensajeria antes = CambiarVentanaMensajeria(
        Mensajeria::MRW, [&] { return std::make_unique<VentanaGrabadora>(registro, false); });
    p.IdDocumento = 3;
    QCOMPARE(LlamarMensajeria(p, {"", 0}), LlamadaEtiqueta::GrabarEnvio);
    // Restored ahead of the comparison, since a failed QCOMPARE returns from the test at once.
    CambiarVentanaMensajeria(Mensajeria::MRW, antes);
    QCOMPARE(registro, (QStringList{"creada", "preparada", "GrabarEnvio 3 0 AV", "liberada"}));
    QVERIFY(!HayVentanaMensajeria(Mensajeria::MRW));
}

void TestLlamadaMensajeria::avisoSinReimpresion() {
    // The scripted answer stands for the button that dismisses the notice.
    ui::ScriptedMessageService mensajes({"Aceptar"});
    ui::ScopedMessages alcance(mensajes);
    PeticionMensajeria p;
    p.Llamador = LlamadorMensajeria::ImpresionEtiquetas;
    p.mensajeria = Mensajeria::SEUR;
    bool creada = false;
    ServiciosMensajeria s;
    s.CrearVentana = [&](Mensajeria) -> std::unique_ptr<VentanaEtiquetaMensajeria> {
        creada = true;
        return nullptr;
    };
    // Label printing with a 14-character SEUR number and no changes leads to the notice. With no
    // Avisar of its own, the caller shows it through the active message service and does not ask
    // for a window.
    QCOMPARE(LlamarMensajeria(p, {k14, 0}, s), LlamadaEtiqueta::Ninguna);
    QVERIFY(!creada);
    QCOMPARE(mensajes.recorded().size(), 1);
    QCOMPARE(mensajes.recorded()[0].text,
             QString("Revise los datos. NO se ha podido reimprimir la etiqueta"));
}

void TestLlamadaMensajeria::modoEtiquetaConDialogoYVentanas() {
    // the main window's wiring: the real dialog through the service, the courier's window
    ui::ScriptedMessageService mensajes({"SOLO IMPRIMIR ETIQUETA"});
    ui::ScopedMessages alcance(mensajes);
    QStringList registro;
    DespachoModos despacho;
    // A 12-character MRW number marked as modified is the state for which the main window's rule
    // asks the user.
    despacho.LeerEstadoEtiqueta = [&](Mensajeria, int) { return EstadoEtiqueta{k12, 1}; };
    despacho.PreguntarYaGrabada = &PreguntarYaGrabada;
    despacho.HayVentanaEtiqueta = &HayVentanaMensajeria;
    despacho.CrearVentanaEtiqueta = &CrearVentanaMensajeria;
    // without the window: nothing read, nothing asked
    EjecutarModoEtiqueta(despacho, Mensajeria::MRW, 1234);
    // The state above would call for the dialog, so an empty record shows that the missing window
    // stopped the call earlier.
    QVERIFY(mensajes.recorded().isEmpty());

    const FabricaVentanaMensajeria antes = CambiarVentanaMensajeria(
        Mensajeria::MRW, [&] { return std::make_unique<VentanaGrabadora>(registro, false); });
    EjecutarModoEtiqueta(despacho, Mensajeria::MRW, 1234);
    CambiarVentanaMensajeria(Mensajeria::MRW, antes);
    QCOMPARE(mensajes.recorded().size(), 1);
    QCOMPARE(mensajes.recorded()[0].caption, QString("  Expedición YA GRABADA"));
    QCOMPARE(mensajes.recorded()[0].text,
             QString("La Expedición 1234 ha sido Modificada y YA estaba GRABADA en el Sistema de MRW"));
    // The closing flag is 1 here: this mode makes one call and then ends the program. The id 1234
    // serves both as the document and as the number shown.
    QCOMPARE(registro,
             (QStringList{"creada", "preparada", "ReImprimirEtiqueta 1234 1 AV", "liberada"}));
    // the call asked the program to end; let that run here
    QCOMPARE(FinDelBucle(), 0);
}

// Without services of its own the caller asks the dialog the couriers put in the table: none
// there, no choice and no call; the program's, the real dialog through the message service.
void TestLlamadaMensajeria::preguntaYaGrabadaDeLaTabla() {
    ui::ScriptedMessageService mensajes({"VOLVER A GRABAR"});
    ui::ScopedMessages alcance(mensajes);
    QStringList registro;
    const FabricaVentanaMensajeria antes = CambiarVentanaMensajeria(
        Mensajeria::MRW, [&] { return std::make_unique<VentanaGrabadora>(registro, false); });
    PeticionMensajeria p;
    p.Llamador = LlamadorMensajeria::VentanaExpediciones;
    p.IdDocumento = 8;
    p.IdMostrado = 8;

    // The empty function takes the question out of the table; the one that was there is kept so it
    // can be restored.
    const PreguntaYaGrabada anterior = CambiarPreguntaYaGrabada({});
    // With no dialog in the table the answer is -1, the same as a dialog closed without choosing,
    // so the call below does nothing.
    QCOMPARE(PreguntarYaGrabadaMensajeria(Mensajeria::MRW, "texto"), -1);
    QCOMPARE(LlamarMensajeria(p, {k12, 1}), LlamadaEtiqueta::Ninguna);
    QVERIFY(registro.isEmpty());
    QVERIFY(mensajes.recorded().isEmpty());

    // Puts the real dialog in the table. The same request now reaches the user, and the scripted
    // answer chooses to record again.
    RegistrarPreguntaYaGrabada();
    QCOMPARE(LlamarMensajeria(p, {k12, 1}), LlamadaEtiqueta::GrabarEnvio);
    // The question and the window are both global entries, so the two are restored before the
    // checks that could leave the test early.
    CambiarPreguntaYaGrabada(anterior);
    CambiarVentanaMensajeria(Mensajeria::MRW, antes);
    QCOMPARE(mensajes.recorded().size(), 1);
    QCOMPARE(
        mensajes.recorded()[0].text,
        QString("La Expedición 8 ha sido Modificada y YA estaba GRABADA en el Sistema de MRW"));
    QCOMPARE(registro, (QStringList{"creada", "preparada", "GrabarEnvio 8 0 AV", "liberada"}));
}

void TestLlamadaMensajeria::cerrarAplicacionAntesDelBucle() {
    // The request is made while no event loop is running and must still count when one starts: the
    // loop ends with 0. With false nothing is requested, so the second run ends with 7.
    FinalizarLlamadaMensajeria(true);
    QCOMPARE(FinDelBucle(), 0);
    FinalizarLlamadaMensajeria(false);
    QCOMPARE(FinDelBucle(), 7);
}

void TestLlamadaMensajeria::cerrarAplicacionSoloTrasFinNormal() {
    QStringList registro;
    PeticionMensajeria p;
    p.mensajeria = Mensajeria::CorreosExpress;
    // The request does ask to end the program afterwards. The window throws before it gets to
    // FinalizarLlamadaMensajeria, and LlamarMensajeria must not do the closing in its place.
    p.CerrarAplicacion = true;
    ServiciosMensajeria s;
    s.HayVentana = [](Mensajeria) { return true; };
    s.CrearVentana = [&](Mensajeria) { return std::make_unique<VentanaGrabadora>(registro, true); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, LlamarMensajeria(p, {}, s));
    QCOMPARE(FinDelBucle(), 7);  // the failed call left the program running
}

void TestLlamadaMensajeria::dialogoBotones() {
    for (int boton : {0, 1}) {
        TFormEtiquetaMRWYaImpresa d;
        // A new dialog starts at -1, so one that goes away without a click cannot be taken for a
        // choice.
        QCOMPARE(d.Opcion, -1);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(boton == 0 ? d.Button1 : d.Button2, Qt::LeftButton);
        QCOMPARE(d.Opcion, boton);
        // The dialog result is the option plus one, giving 1 and 2, which leaves 0 for Qt's own
        // Rejected.
        QCOMPARE(d.result(), boton + 1);
        QVERIFY(!d.isVisible());
    }
}

void TestLlamadaMensajeria::dialogoCerradoDesdeTitulo() {
    ui::QtMessageService qt;
    ui::ScopedMessages alcance(qt);
    TFormEtiquetaCorreosExpressYaImpresa d;
    // A leftover value, to show that closing from the title bar gives -1 and not whatever was
    // there before.
    d.Opcion = 5;
    // Ejecutar blocks until the dialog ends, so the close is queued first and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &d, [&] { d.close(); });
    QCOMPARE(d.Ejecutar(), -1);
    QCOMPARE(d.Opcion, -1);
    // and modally through the same service, a button
    TFormEtiquetaSEURYaImpresa s;
    QTimer::singleShot(0, &s, [&] { s.Button2->click(); });
    QCOMPARE(s.Ejecutar(), 1);
    QCOMPARE(s.Opcion, 1);
}

void TestLlamadaMensajeria::dialogoTextos_data() {
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<QString>("objeto");
    // The SEUR band carries the courier's name after a run of spaces; the comparison is exact, so
    // the spacing and the final space count.
    QTest::newRow("SEUR") << Mensajeria::SEUR << "Expedición YA GRABADA             SEUR "
                          << "FormEtiquetaSEURYaImpresa";
    QTest::newRow("MRW") << Mensajeria::MRW << "Expedición YA GRABADA"
                         << "FormEtiquetaMRWYaImpresa";
    QTest::newRow("CEX") << Mensajeria::CorreosExpress << "Expedición YA GRABADA"
                         << "FormEtiquetaCorreosExpressYaImpresa";
}

void TestLlamadaMensajeria::dialogoTextos() {
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QString, banda);
    QFETCH(QString, objeto);
    std::unique_ptr<TFormEtiquetaYaImpresa> d;
    // The three dialogs share one base class, and the checks below go through it, so they must
    // hold whichever courier was chosen.
    if (mensajeria == Mensajeria::SEUR) d = std::make_unique<TFormEtiquetaSEURYaImpresa>();
    if (mensajeria == Mensajeria::MRW) d = std::make_unique<TFormEtiquetaMRWYaImpresa>();
    if (mensajeria == Mensajeria::CorreosExpress)
        d = std::make_unique<TFormEtiquetaCorreosExpressYaImpresa>();
    QCOMPARE(d->objectName(), objeto);
    QCOMPARE(d->windowTitle(), QString("  Expedición YA GRABADA"));
    QCOMPARE(d->PanelTitulo->text(), banda);
    // Either a height of 33 or a maximum height of 33 is accepted.
    QCOMPARE(d->PanelTitulo->height() == 33 || d->PanelTitulo->maximumHeight() == 33, true);
    QCOMPARE(d->Button1->text(), QString("VOLVER A GRABAR"));
    QCOMPARE(d->Button2->text(), QString("SOLO IMPRIMIR ETIQUETA"));
    QCOMPARE(d->Button1->size(), QSize(257, 65));
    QVERIFY(d->Button2->font().bold());
    QVERIFY(d->LabelTextoAyuda->font().bold());
    QCOMPARE(d->size(), QSize(714, 269));
}

void TestLlamadaMensajeria::dialogoPorElServicio_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<int>("opcion");
    QTest::newRow("volver a grabar") << "VOLVER A GRABAR" << 0;
    QTest::newRow("sólo imprimir") << "SOLO IMPRIMIR ETIQUETA" << 1;
    // Closing the dialog is scripted under the name "Cerrar" and must give the same -1 as the real
    // one.
    QTest::newRow("cerrada") << "Cerrar" << -1;
}

void TestLlamadaMensajeria::dialogoPorElServicio() {
    QFETCH(QString, respuesta);
    QFETCH(int, opcion);
    ui::ScriptedMessageService mensajes({respuesta});
    ui::ScopedMessages alcance(mensajes);
    // The question and its text come from separate functions; joined here, they must show the user
    // the full sentence checked below.
    QCOMPARE(PreguntarYaGrabada(Mensajeria::MRW, TextoAyudaYaGrabada(Mensajeria::MRW, 1234)),
             opcion);
    QCOMPARE(mensajes.recorded().size(), 1);
    // The message service must see a dialog, not a plain notice, or the scripted button captions
    // would be answering something else.
    QCOMPARE(mensajes.recorded()[0].kind, ui::MessageKind::Dialog);
    QCOMPARE(mensajes.recorded()[0].text,
             QString("La Expedición 1234 ha sido Modificada y YA estaba GRABADA en el Sistema de MRW"));
}

void TestLlamadaMensajeria::panelEspera_data() {
    // When true, the window shrinks to the panel while it is shown; when false, it keeps its size.
    QTest::addColumn<bool>("encoger");
    QTest::addColumn<QString>("texto");
    QTest::newRow("MRW, grabando") << true << kTextoGrabandoEnvio;
    QTest::newRow("SEUR, imprimiendo") << false << kTextoImprimiendoEtiqueta;
}

void TestLlamadaMensajeria::panelEspera() {
    QFETCH(bool, encoger);
    QFETCH(QString, texto);
    QWidget ventana;
    ventana.resize(800, 600);
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    TPanelEspera panel(ventana, encoger);
    QCOMPARE(panel.PanelEspera->objectName(), QString("PanelEspera"));
    // Creating the panel must not cover the window; it stays hidden until Mostrar.
    QVERIFY(!panel.PanelEspera->isVisible());
    panel.Mostrar(texto);
    QVERIFY(panel.PanelEspera->isVisible());
    QCOMPARE(panel.PanelEspera->pos(), QPoint(0, 0));
    // Looking the label up by name from the window shows that it is part of that window's widget
    // tree and that its name is kept.
    QCOMPARE(ventana.findChild<QLabel*>("LabelTabla")->text(), texto);
    QCOMPARE(ventana.findChild<QProgressBar*>("BarraDeProgreso")->maximum(), 0);  // busy
    QCOMPARE(ventana.size(), encoger ? QSize(415, 181) : QSize(800, 600));
    panel.Ocultar();
    QVERIFY(!panel.PanelEspera->isVisible());
    // A maximum of 0 shows the bar as busy, so a value above 0 means the waiting animation has
    // stopped.
    QVERIFY(panel.BarraDeProgreso->maximum() > 0);
    // The shrunk window goes back from 415 by 181 to the size it had before Mostrar, and the other
    // one has not moved from it.
    QCOMPARE(ventana.size(), QSize(800, 600));
    ventana.resize(700, 500);  // the window can be resized again
    QCOMPARE(ventana.size(), QSize(700, 500));
}

// These tests create real widgets, which need a QApplication, so the main function without a GUI
// would not do here.
QTEST_MAIN(TestLlamadaMensajeria)
#include "tst_llamadamensajeria.moc"
