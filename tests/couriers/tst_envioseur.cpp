// The SEUR web-service send against the fake SEUR services: the request as it leaves, every
// kind of answer, and what is printed, written back, copied and shown.
#include "couriers/seur/envioseur.h"
#include "fakes/falsoseur.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// Lets QVariant hold the fake's answer, which addColumn and QFETCH need for the "respuesta"
// columns. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(fakes::RespuestaSEUR)

using fakes::FalsoSEUR;
using fakes::RespuestaSEUR;
using namespace seur;

namespace {

// The doubled backslashes make \027 and \x0D plain text, four characters each, not control bytes;
// only the CR LF in the middle is real. Printer text, write-back and label file are all compared
// with this value, so any tidying of it on the way shows.
const QString kTraza = QStringLiteral("\\027^XA^FO50,50^FD28083100001019^FS\r\n^XZ\\x0D");
// Holds <, & and >, so it can only travel in XML if it is escaped, and it ends like the closing
// tag of in1, the element that carries it.
const QString kClave = QStringLiteral("a<b&c>in1>");

// Builds a complete sender and a two-package document, then derives the send values from them.
// Cambiar runs before the calculation, so its changes pass through cutting and cleaning; a test
// that needs an inconsistent result changes the returned values instead.
ValoresEnvioSEUR Valores(const std::function<void(DocumentoSEUR&)>& Cambiar = {}) {
    RemitenteSEUR R;
    R.CodigoCliente = "1234567";
    R.CodigoIntegracion = "1234";
    R.Usuario = "levante_demo";
    R.Clave = kClave;
    R.Franquicia = 12;
    R.Marca = "ZEBRA";
    R.Modelo = "LP2844-Z";
    R.ComprobanteEntrega = " ";
    R.NombreEmpresa = "Distribuciones Levante SL";
    R.Nif = "B46000001";
    DocumentoSEUR D;
    D.IdAlbaranAux = 7;
    D.Referencia = "A_1002";
    // The angle brackets are dropped on the way to the payload: EnvioCorrecto expects "Bazar
    // Diagonal".
    D.Nombre1 = "Bazar <Diagonal>";
    D.Poblacion = "BARCELONA";
    D.CodigoPais = "ES";
    D.Bultos = 2;
    D.Peso = 5;
    if (Cambiar) Cambiar(D);
    return CalcularValoresEnvioSEUR(R, D);
}

// One call to ImprimirRaw, kept whether or not the print was accepted.
struct Impresion {
    QString Impresora;
    QString Texto;
};

}  // namespace

// Qt Test runs init and cleanup around each test function, and again around each row of its _data
// function, so no row sees what another left behind. The recorders below are filled by the
// callbacks that Envio installs and read by the tests after Grabar returns.
class TestEnvioSeur : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void EnvioCorrecto();
    void NotaDelEnvioEnCurso_data();
    void NotaDelEnvioEnCurso();
    void Respuestas_data();
    void Respuestas();
    void Fallos_data();
    void Fallos();
    void RechazoConMotivo_data();
    void RechazoConMotivo();
    void ValoresCortados_data();
    void ValoresCortados();
    void PaisNoNacional();
    void ComprobacionRechazada();
    void CarpetaInexistente();
    void SinDireccion_data();
    void SinDireccion();
    void RespuestaEnLatin1();
    void Manifiesto_data();
    void Manifiesto();
    void ManifiestoNoPdf();

private:
    // Takes pendiente_ and instalacion_ as they are at the time of the call, so a test must change
    // them first. imprimirFalla_ and registro_ are read later, when the callbacks run.
    EnvioSEUR Envio(const QString& Impresora = QStringLiteral("Zebra"));
    QByteArray Fichero(const QString& Nombre) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FalsoSEUR> falso_;
    InstalacionSEUR instalacion_;
    QString carpeta_;
    QStringList avisos_;
    QStringList errores_;
    std::vector<ResultadoExpedicion> resultados_;
    std::vector<Impresion> impresiones_;
    // Makes ImprimirRaw report a refusal; the call is still recorded in impresiones_.
    bool imprimirFalla_ = false;
    NotasEnvioPendiente pendiente_;
    QStringList* registro_ = nullptr;  // where the write-back is noted too
};

// A failed check here makes Qt Test skip the test function, so the tests can count on the folder
// and the fake being there.
void TestEnvioSeur::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A subfolder and not the temporary directory itself, so that CarpetaInexistente can remove it
    // while dir_ stays valid.
    carpeta_ = dir_->filePath("SEUR_XML");
    QVERIFY(QDir().mkpath(carpeta_));
    falso_ = std::make_unique<FalsoSEUR>();
    // The addresses come from the running fake, so it has to be created first. SinDireccion blanks
    // single fields of this value before it builds the send.
    instalacion_ = {falso_->DireccionEtiquetas(), falso_->DireccionManifiesto(),
                    FalsoSEUR::EspacioEtiquetas(), FalsoSEUR::EspacioManifiesto()};
    avisos_.clear();
    errores_.clear();
    resultados_.clear();
    impresiones_.clear();
    imprimirFalla_ = false;
    // The callbacks set by NotaDelEnvioEnCurso capture locals of that test by reference, so they
    // must not survive into the next row. The same goes for registro_, which points to a local
    // list.
    pendiente_ = {};
    registro_ = nullptr;
}

void TestEnvioSeur::cleanup() {
    falso_.reset();
    dir_.reset();
}

// Builds a send whose every effect ends in a member of this class or in carpeta_, with a fixed
// date and no second thread. The tests can therefore check results as soon as Grabar returns.
EnvioSEUR TestEnvioSeur::Envio(const QString& Impresora) {
    EntornoEnvioSEUR E;
    E.EscribirFichero = [this](const QString& Nombre, const QByteArray& Bytes) {
        const QString Ruta = QDir(carpeta_).filePath(Nombre);
        QFile F(Ruta);
        // Opening a file does not create its folder, so once carpeta_ is gone this throws instead
        // of losing the file silently.
        if (!F.open(QIODevice::WriteOnly))
            throw std::runtime_error(("No se ha podido escribir el fichero " + Ruta).toStdString());
        F.write(Bytes);
        return Ruta;
    };
    // Names the file that keeps the answer as it came. Fallos looks for it to tell an answer that
    // arrived but was no use from no answer at all.
    E.Copias = [this] {
        return soap::Copias{carpeta_, QString(), QStringLiteral("XML_SEUR_ENVIORECIBIDO.XML"), {}};
    };
    E.EscribirResultado = [this](const ResultadoExpedicion& R) {
        resultados_.push_back(R);
        // Puts the write-back into the same list as the note's callbacks, which is how
        // NotaDelEnvioEnCurso can check their order.
        if (registro_) *registro_ << "escrito";
    };
    E.ImprimirRaw = [this](const QString& Impresora, const QString& Texto, QString* Motivo) {
        // Recorded before the outcome is decided, so a refused print counts as one attempt.
        impresiones_.push_back({Impresora, Texto});
        if (imprimirFalla_ && Motivo) *Motivo = QStringLiteral("rechazado");
        return !imprimirFalla_;
    };
    // A fixed day, so that FechaEnvio can be compared with an exact date.
    E.Hoy = [] { return QDate(2024, 2, 6); };
    E.Avisar = [this](const QString& T) { avisos_ << T; };
    E.AvisarError = [this](const QString& T) { errores_ << T; };
    // Runs the task at once in the calling thread: what it throws comes straight out of this call,
    // and no event loop is needed.
    E.EnSegundoPlano = [](const std::function<void()>& T) { T(); };
    E.Cliente = http::Client(http::Timeouts{2000, 1500});
    E.Pendiente = pendiente_;
    return EnvioSEUR(instalacion_, Impresora, E);
}

// Gives an empty array both for a missing file and for an empty one. Tests that care whether the
// file exists ask QFile::exists instead.
QByteArray TestEnvioSeur::Fichero(const QString& Nombre) const {
    QFile F(QDir(carpeta_).filePath(Nombre));
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// "esperado" is the whole log in order, so a step that is missing, repeated or out of place fails
// the row.
void TestEnvioSeur::NotaDelEnvioEnCurso_data() {
    QTest::addColumn<RespuestaSEUR>("respuesta");
    QTest::addColumn<bool>("parar");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("grabado") << RespuestaSEUR::Exito("28083100001019", "REF-1", kTraza) << false
                             << QStringList{"anotar 8", "respuesta", "escrito", "quitar 8"};
    // The lower-case "ok" is what makes this a refusal. The answer was read, so the note is
    // removed, but nothing is written back.
    QTest::newRow("rechazado") << RespuestaSEUR::Etiqueta({"1"}, "ok", {"R"}, kTraza) << false
                               << QStringList{"anotar 8", "respuesta", "quitar 8"};
    // The same good answer as in the first row, but the send is stopped before the write-back. The
    // note stays because the shipment exists at the service and has not been recorded here.
    QTest::newRow("parado tras la respuesta")
        << RespuestaSEUR::Exito("28083100001019", "REF-1", kTraza) << true
        << QStringList{"anotar 8", "respuesta"};
    // A SOAP fault ends the send before TrasLlamada is called, so the note stays here too.
    QTest::newRow("fallo SOAP") << RespuestaSEUR::Fallo("Servidor ocupado") << false
                                << QStringList{"anotar 8"};
}

// The note of a send in flight: written before the call, removed after the write-back or a
// refusal, kept when the send stops right after the answer.
void TestEnvioSeur::NotaDelEnvioEnCurso() {
    QFETCH(RespuestaSEUR, respuesta);
    QFETCH(bool, parar);
    QFETCH(QStringList, esperado);
    falso_->Encolar(respuesta);
    QStringList Registro;
    registro_ = &Registro;
    pendiente_.Anotar = [&](int Id) {
        // On failure QVERIFY returns only from this lambda, so "anotar" is then missing from the
        // log as well.
        QVERIFY(falso_->Peticiones().empty());  // nothing has left yet
        Registro << QStringLiteral("anotar %1").arg(Id);
    };
    pendiente_.Quitar = [&](int Id) { Registro << QStringLiteral("quitar %1").arg(Id); };
    pendiente_.TrasLlamada = [&] {
        Registro << "respuesta";
        if (parar) throw std::runtime_error("parada");
    };
    ValoresEnvioSEUR V = Valores();
    // Differs from the 7 that Valores sets, so the 8 in the log shows that the note takes its
    // number from this field.
    V.IdAlbaranVenta_Aux = 8;
    // Has to come after the three callbacks are set, because Envio copies pendiente_.
    EnvioSEUR E = Envio();
    // Two of the rows are meant to throw, the stopped one and the SOAP fault. The exception itself
    // is not checked: one that comes unexpectedly shows as a log that is too short.
    try {
        E.Grabar(V);
    } catch (const std::exception&) {
    }
    QCOMPARE(Registro, esperado);
}

void TestEnvioSeur::EnvioCorrecto() {
    // The answer must be queued before Grabar, which makes the call and reads the reply before it
    // returns.
    falso_->Encolar(RespuestaSEUR::Exito("28083100001019", "REF-1", kTraza));
    EnvioSEUR E = Envio();
    E.Grabar(Valores());
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), size_t(1));
    const auto& P = Peticiones[0];
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join("; ")));
    QCOMPARE(P.Valor("in0"), QString("levante_demo"));
    QCOMPARE(P.Valor("in1"), kClave);  // escaped on the wire, read back unchanged
    // The raw body must not hold the password as typed; finding it there would mean that it was
    // sent without escaping.
    QVERIFY(!P.Cuerpo.contains(kClave.toUtf8()));
    // The first word of "Distribuciones Levante SL" plus the extension.
    QCOMPARE(P.Valor("in6"), QString("Distribuciones.xml"));
    QCOMPARE(P.Valor("in7"), QString("B46000001"));
    QCOMPARE(P.Valor("in8"), QString("12"));
    QCOMPARE(P.Bultos.size(), size_t(2));
    // Each package has its own reference, the document's plus a two-digit number: A_1002 becomes
    // A_1002_02 for the second.
    QCOMPARE(P.Bultos[1][10].second, QString("A_1002_02"));
    QCOMPARE(P.Bultos[0][15].second, QString("Bazar Diagonal"));
    // The payload travels in a CDATA section. The fake sees only its content, so the closing mark
    // is added back on the left, and mid(9) drops the nine characters of the opening <![CDATA[ on
    // the right.
    QCOMPARE(P.In5 + "]]>\r\n", E.XMLEnvio_IN5().mid(9));

    QCOMPARE(impresiones_.size(), size_t(1));
    QCOMPARE(impresiones_[0].Impresora, QString("Zebra"));
    QCOMPARE(impresiones_[0].Texto, kTraza);
    QCOMPARE(resultados_.size(), size_t(1));
    const ResultadoExpedicion& R = resultados_[0];
    QCOMPARE(R.Courier, Mensajeria::SEUR);
    QCOMPARE(R.IdAlbaranAux, 7);
    QCOMPARE(R.NumeroEnvio, QString("28083100001019"));
    QCOMPARE(R.NumeroSolicitud, QString("REF-1"));
    QCOMPARE(R.FechaEnvio, std::optional<QDate>(QDate(2024, 2, 6)));
    QCOMPARE(R.Traza, std::optional<QString>(kTraza));
    // The order counts: the label is announced before the send is.
    QCOMPARE(avisos_, QStringList({kEtiquetaImpresa, kEnvioSEURCorrecto}));
    QVERIFY(errores_.isEmpty());
    QVERIFY(E.EnvioOK());
    // the copies: the answer as it came, the label as lines, the payload; no request copy
    QCOMPARE(Fichero("XML_SEUR_ENVIORECIBIDO.XML"), P.CuerpoRespuesta);
    // The label text unchanged, with one line end added after it.
    QCOMPARE(Fichero(kFicheroEtiquetas),
             QByteArray("\\027^XA^FO50,50^FD28083100001019^FS\r\n^XZ\\x0D\r\n"));
    QCOMPARE(Fichero(kFicheroBultos), E.XMLEnvio_IN5().toLatin1());
    const QStringList Ficheros = QDir(carpeta_).entryList(QDir::Files);
    // Exactly the three files compared above. A fourth, such as a copy of the request, would fail
    // here, and the loop then checks that none of the three holds the password.
    QCOMPARE(Ficheros.size(), 3);
    for (const QString& Nombre : Ficheros) QVERIFY(!Fichero(Nombre).contains(kClave.toUtf8()));
}

// "impresiones" counts print attempts, and "escrito" stands both for the write-back and for
// EnvioOK. The refused rows expect the bare kErrorEnvioSEUR, since their answers carry no reason
// worth showing, unlike those of RechazoConMotivo.
void TestEnvioSeur::Respuestas_data() {
    QTest::addColumn<RespuestaSEUR>("respuesta");
    QTest::addColumn<QString>("impresora");
    QTest::addColumn<bool>("falla");
    QTest::addColumn<int>("impresiones");
    QTest::addColumn<bool>("escrito");
    QTest::addColumn<QStringList>("avisos");
    QTest::addColumn<int>("errores");
    const QString Error = kErrorEnvioSEUR;
    QTest::newRow("ECB vacío") << RespuestaSEUR::Etiqueta({}, "OK", {"R"}, kTraza) << "Zebra"
                               << false << 0 << false << QStringList{Error} << 0;
    // Only the exact "OK" is a success; the comparison is case-sensitive.
    QTest::newRow("ok en minúsculas") << RespuestaSEUR::Etiqueta({"1"}, "ok", {"R"}, kTraza)
                                      << "Zebra" << false << 0 << false << QStringList{Error} << 0;
    // The label text can refuse a send by itself, even when the message says OK.
    QTest::newRow("traza ERROR con OK")
        << RespuestaSEUR::Etiqueta({"1"}, "OK", {"R"}, "ERROR") << "Zebra" << false << 0 << false
        << QStringList{Error} << 0;
    QTest::newRow("todo nulo") << RespuestaSEUR::Nula() << "Zebra" << false << 0 << false
                               << QStringList{Error} << 0;
    // With several numbers the first of each list is used, 111 and R1, and the label is printed
    // once.
    QTest::newRow("dos ECB") << RespuestaSEUR::Etiqueta({"111", "222"}, "OK", {"R1", "R2"}, "^XA")
                             << "Zebra" << false << 1 << true
                             << QStringList{kEtiquetaImpresa, kEnvioSEURCorrecto} << 0;
    // The shipment already exists when the printer refuses, so it is still written back and
    // announced as correct; only the label notice is replaced by an error.
    QTest::newRow("impresión rechazada")
        << RespuestaSEUR::Exito("111", "R1", "^XA") << "Zebra" << true << 1 << true
        << QStringList{kEnvioSEURCorrecto} << 1;
    QTest::newRow("sin impresora")
        << RespuestaSEUR::Exito("111", "R1", "^XA") << "" << false << 0 << true
        << QStringList{kSinImpresoraSEUR, kEnvioSEURCorrecto} << 0;
    // Too long to store: the label is printed and the shipment written back without its Traza, and
    // the one error says how to get the label again.
    QTest::newRow("etiqueta de 40000")
        << RespuestaSEUR::Exito("111", "R1", QString(40000, u'A')) << "Zebra" << false << 1 << true
        << QStringList{kEtiquetaImpresa, kEnvioSEURCorrecto} << 1;
}

void TestEnvioSeur::Respuestas() {
    QFETCH(RespuestaSEUR, respuesta);
    QFETCH(QString, impresora);
    QFETCH(bool, falla);
    QFETCH(int, impresiones);
    QFETCH(bool, escrito);
    QFETCH(QStringList, avisos);
    QFETCH(int, errores);
    imprimirFalla_ = falla;
    falso_->Encolar(respuesta);
    EnvioSEUR E = Envio(impresora);
    E.Grabar(Valores());
    QCOMPARE(int(impresiones_.size()), impresiones);
    QCOMPARE(resultados_.size(), size_t(escrito ? 1 : 0));
    QCOMPARE(avisos_, avisos);
    QCOMPARE(errores_.size(), errores);
    QCOMPARE(E.EnvioOK(), escrito);
    if (escrito) {
        QCOMPARE(resultados_[0].NumeroEnvio, QString("111"));
        QCOMPARE(resultados_[0].NumeroSolicitud, QString("R1"));
        // Reached only by the rows that are written back, and all of those carry a Traza, so
        // reading it is valid.
        if (respuesta.Traza->size() > kLongitudTrazaEtiqueta) {
            QVERIFY(!resultados_[0].Traza);
            QVERIFY(errores_[0].contains("SOLO IMPRIMIR ETIQUETA"));
        } else {
            QCOMPARE(resultados_[0].Traza, respuesta.Traza);
        }
    }
    if (falla) {
        QVERIFY(errores_[0].contains("\"Zebra\""));
        QVERIFY(errores_[0].contains("SOLO IMPRIMIR ETIQUETA"));
    }
    // the label file for every answer read
    QVERIFY(QFile::exists(QDir(carpeta_).filePath(kFicheroEtiquetas)));
}

// "copia" says whether the answer file must exist: whatever arrived is kept, even a page or a cut
// body that cannot be read. The last row gets no answer, so it has no copy and no text of its own
// to look for.
void TestEnvioSeur::Fallos_data() {
    QTest::addColumn<RespuestaSEUR>("respuesta");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("copia");
    QTest::newRow("fallo SOAP") << RespuestaSEUR::Fallo("Usuario no valido") << "Usuario no valido"
                                << true;
    QTest::newRow("página HTML") << RespuestaSEUR::Html() << "HTTP 500" << true;
    QTest::newRow("cuerpo cortado") << RespuestaSEUR::CuerpoCortado() << "no se puede leer" << true;
    QTest::newRow("otra operación")
        << RespuestaSEUR::OtraOperacion() << "no es la esperada" << true;
    QTest::newRow("sin respuesta") << RespuestaSEUR::Ninguna() << "" << false;
}

void TestEnvioSeur::Fallos() {
    QFETCH(RespuestaSEUR, respuesta);
    QFETCH(QString, texto);
    QFETCH(bool, copia);
    falso_->Encolar(respuesta);
    EnvioSEUR E = Envio();
    QString Mensaje;
    try {
        E.Grabar(Valores());
        QFAIL("sin error");
    } catch (const std::runtime_error& Error) {
        Mensaje = QString::fromUtf8(Error.what());
    }
    // Whatever the failure, the message must name the document by its reference, so that the user
    // knows which one did not go out.
    QVERIFY2(Mensaje.contains("A_1002"), qPrintable(Mensaje));
    QVERIFY2(Mensaje.contains(texto), qPrintable(Mensaje));
    QVERIFY(impresiones_.empty());
    QVERIFY(resultados_.empty());
    QVERIFY(avisos_.isEmpty());
    QVERIFY(!E.EnvioOK());
    // The label file appears only once an answer has been read as a label, in contrast with
    // Respuestas, where even a refusal leaves one.
    QVERIFY(!QFile::exists(QDir(carpeta_).filePath(kFicheroEtiquetas)));
    QCOMPARE(QFile::exists(QDir(carpeta_).filePath("XML_SEUR_ENVIORECIBIDO.XML")), copia);
}

// A refusal shows SEUR's own reason under the program's message: a wrong password and refused
// data read apart. Nothing is printed or written back.
void TestEnvioSeur::RechazoConMotivo_data() {
    QTest::addColumn<RespuestaSEUR>("respuesta");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("datos no válidos")
        << RespuestaSEUR::Etiqueta({}, "VALIDATION ERROR", {}, QString())
        << kErrorEnvioSEUR + "\nSEUR: VALIDATION ERROR";
    // The dash lies outside Latin-1, so this row also shows that the reason reaches the notice
    // without loss of characters.
    QTest::newRow("contraseña equivocada")
        << RespuestaSEUR::Etiqueta({}, QStringLiteral("ERROR – INCORRECT USER/PASSWORD"), {},
                                   QString())
        << kErrorEnvioSEUR + QStringLiteral("\nSEUR: ERROR – INCORRECT USER/PASSWORD");
    // A label text of ERROR does not hide the reason given in the message.
    QTest::newRow("motivo con traza ERROR")
        << RespuestaSEUR::Etiqueta({"1"}, "VALIDATION ERROR", {"R"}, "ERROR")
        << kErrorEnvioSEUR + "\nSEUR: VALIDATION ERROR";
}

void TestEnvioSeur::RechazoConMotivo() {
    QFETCH(RespuestaSEUR, respuesta);
    QFETCH(QString, aviso);
    falso_->Encolar(respuesta);
    EnvioSEUR E = Envio();
    E.Grabar(Valores());
    QCOMPARE(avisos_, QStringList{aviso});
    // A refusal is a normal outcome: Grabar does not throw, and the text goes through Avisar, not
    // AvisarError.
    QVERIFY(errores_.isEmpty());
    QVERIFY(impresiones_.empty());
    QVERIFY(resultados_.empty());
    QVERIFY(!E.EnvioOK());
}

// Values longer than SEUR takes go out cut at a word (or at the limit when one word fills it);
// the fake refuses any longer one, as SEUR does.
void TestEnvioSeur::ValoresCortados_data() {
    QTest::addColumn<QString>("elemento");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("enviado");
    // plain letters: the payload writes accented ones without their accents
    const QString Nombre60 =
        QStringLiteral("Ferreteria y Suministros Industriales Hermanos Ruiz Lorca SL");
    // The cuts expected below depend on these exact lengths, so a changed text fails here first.
    QCOMPARE(Nombre60.size(), 60);
    const QString Direccion100 = QStringLiteral(
        "Avenida del Doctor Fernando Primo de Rivera numero 123, escalera B, piso 4, puerta 2, "
        "junto mercado.");
    QCOMPARE(Direccion100.size(), 100);
    // The first 40 characters end in "Industriales He", so the cut goes back to the last whole
    // word and 37 are sent.
    QTest::newRow("nombre de 60") << "nombre_consignatario" << Nombre60
                                  << "Ferreteria y Suministros Industriales";
    // Keeps 67 characters, the comma included; the next word, "piso", would end at 72.
    QTest::newRow("dirección de 100")
        << "direccion_consignatario" << Direccion100
        << "Avenida del Doctor Fernando Primo de Rivera numero 123, escalera B,";
    // Each phrase has 23 characters, so seven make 161. Six take 138 and "Entregar por" 12 more,
    // which puts a blank right after character 150: the last word is whole and must not be
    // dropped.
    QString Notas;
    while (Notas.size() < 160) Notas += QStringLiteral("Entregar por la manana ");
    QTest::newRow("notas, el blanco justo en 150") << "observaciones" << Notas << Notas.left(150);
    QTest::newRow("nombre de una palabra")
        << "nombre_consignatario" << QString(60, u'Z') << QString(40, u'Z');
    // Going back to the only blank would leave just "SL", so the long word is cut at the limit
    // instead: 3 + 37 = 40.
    QTest::newRow("nombre con una palabra larga")
        << "nombre_consignatario"
        << "SL " + QString(57, u'Z') << "SL " + QString(37, u'Z');
    // The 52 characters are cut to 45, and the package suffix is added after the cut, so "_02" is
    // never lost: 45 + 3 = 48.
    QTest::newRow("referencia") << "referencia_expedicion"
                                << "A_" + QString(50, u'7') << "A_" + QString(43, u'7');
    // Exactly at the limit, so it goes out whole even though it ends in "He", half a word.
    QTest::newRow("nombre de 40 entero")
        << "nombre_consignatario" << Nombre60.left(40) << Nombre60.left(40);
}

void TestEnvioSeur::ValoresCortados() {
    QFETCH(QString, elemento);
    QFETCH(QString, valor);
    QFETCH(QString, enviado);
    falso_->Encolar(RespuestaSEUR::Exito("111", "R1", "^XA"));
    EnvioSEUR E = Envio();
    // The long value goes in through the document, before the values are calculated.
    E.Grabar(Valores([&](DocumentoSEUR& D) {
        if (elemento == "nombre_consignatario") D.Nombre1 = valor;
        if (elemento == "direccion_consignatario") D.Direccion1 = valor;
        if (elemento == "observaciones") D.Notas = valor;
        if (elemento == "referencia_expedicion") D.Referencia = valor;
    }));
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), size_t(1));
    const auto& P = Peticiones[0];
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join("; ")));
    // The position comes from the fake's own list of elements. The name in the row must be spelt
    // as it is there, since indexOf gives -1 for an unknown one.
    const qsizetype Indice = FalsoSEUR::ElementosBulto().indexOf(elemento);
    QCOMPARE(P.Bultos.size(), size_t(2));
    for (const auto& Bulto : P.Bultos) QCOMPARE(Bulto[Indice].second, enviado);
    if (elemento == "referencia_expedicion") QCOMPARE(P.Bultos[1][10].second, enviado + "_02");
    QVERIFY(E.EnvioOK());
}

void TestEnvioSeur::PaisNoNacional() {
    ValoresEnvioSEUR V = Valores();
    // Set after the calculation, so the rest of the values stay those of a valid national send.
    // The payload file is still written, but the send ends with a notice and no request.
    V.pais_consignatario = "FR";
    EnvioSEUR E = Envio();
    E.Grabar(V);
    QCOMPARE(avisos_, QStringList{kInternacionalSEUR});
    QVERIFY(falso_->Peticiones().empty());
    QVERIFY(!Fichero(kFicheroBultos).isEmpty());
    QVERIFY(resultados_.empty());
}

void TestEnvioSeur::ComprobacionRechazada() {
    ValoresEnvioSEUR V = Valores();
    // With no packages the payload has an empty exp element. It is written to disk before the
    // check stops the send, so the file shows what was refused.
    V.total_bultos = 0;
    EnvioSEUR E = Envio();
    E.Grabar(V);
    QCOMPARE(avisos_, QStringList{kFaltanDatosAlbaran});
    QVERIFY(falso_->Peticiones().empty());
    QVERIFY(Fichero(kFicheroBultos).contains("<exp></exp>"));
}

// A folder that cannot be written to must stop the send before the request leaves, or a shipment
// would exist without its files. The folder must not be created on the way either.
void TestEnvioSeur::CarpetaInexistente() {
    QVERIFY(QDir(carpeta_).removeRecursively());
    falso_->Encolar(RespuestaSEUR::Exito("111", "R1", "^XA"));
    EnvioSEUR E = Envio();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, E.Grabar(Valores()));
    QVERIFY(falso_->Peticiones().empty());
    QVERIFY(!QDir(carpeta_).exists());
}

// "vacia" is the position of the blanked field in InstalacionSEUR, in the order init fills it, and
// "clave" is the setting name that the error must mention.
void TestEnvioSeur::SinDireccion_data() {
    QTest::addColumn<int>("vacia");
    QTest::addColumn<QString>("clave");
    QTest::newRow("dirección") << 0 << "DireccionEtiquetas";
    QTest::newRow("espacio") << 2 << "EspacioNombresEtiquetas";
}

void TestEnvioSeur::SinDireccion() {
    QFETCH(int, vacia);
    QFETCH(QString, clave);
    if (vacia == 0) instalacion_.DireccionEtiquetas.clear();
    if (vacia == 2) instalacion_.EspacioNombresEtiquetas.clear();
    // A good answer is waiting, so if the check let the send through it would succeed and reach
    // QFAIL.
    falso_->Encolar(RespuestaSEUR::Exito("111", "R1", "^XA"));
    EnvioSEUR E = Envio();
    try {
        E.Grabar(Valores());
        QFAIL("sin error");
    } catch (const std::runtime_error& Error) {
        QVERIFY(QString::fromUtf8(Error.what()).contains(clave));
    }
    QVERIFY(falso_->Peticiones().empty());
}

void TestEnvioSeur::RespuestaEnLatin1() {
    const QString Traza = QString::fromUtf8("^XA^FDPeña^FS^XZ");
    // One round with the character set named and one with it left empty; the ñ must reach the
    // printer intact in both.
    for (const QByteArray& Juego : {QByteArray("iso-8859-1"), QByteArray()}) {
        RespuestaSEUR R = RespuestaSEUR::Exito("111", "R1", Traza);
        R.Juego = Juego;
        falso_->Encolar(R);
        // Both rounds run inside one test, with no init between them, so the first print has to be
        // cleared for the count of one to hold.
        impresiones_.clear();
        EnvioSEUR E = Envio();
        E.Grabar(Valores());
        QCOMPARE(impresiones_.size(), size_t(1));
        QCOMPARE(impresiones_[0].Texto, Traza);
    }
}

void TestEnvioSeur::Manifiesto_data() {
    QTest::addColumn<bool>("envuelto");
    QTest::newRow("una línea") << false;
    QTest::newRow("a 76") << true;
}

// Calls the manifest function directly, without an EnvioSEUR, and expects the same bytes back
// whether or not the fake wraps the content.
void TestEnvioSeur::Manifiesto() {
    QFETCH(bool, envuelto);
    QByteArray Pdf = "%PDF-1.4\n";
    // Runs through all 256 byte values and then 0 to 43 again, so zeros, line ends and high bytes
    // must all survive.
    for (int I = 0; I < 300; ++I) Pdf.append(char(I));
    falso_->Encolar(RespuestaSEUR::Manifiesto(Pdf, envuelto));
    PeticionManifiestoSEUR P;
    P.Nif = "B46000001";
    P.Franquicia = 12;
    // Midnight is sent in full, as 2024-02-06T00:00:00, with no zone.
    P.Dia = QDateTime(QDate(2024, 2, 6), QTime(0, 0));
    P.Usuario = "levante_demo";
    P.Clave = kClave;
    QCOMPARE(GeneracionPDFDetallePorFecha(instalacion_, P, nullptr, http::Client()), Pdf);
    const auto Peticion = falso_->Peticiones().at(0);
    QVERIFY2(Peticion.Problemas.isEmpty(), qPrintable(Peticion.Problemas.join("; ")));
    QCOMPARE(Peticion.Operacion, QString("generacionPDFDetallePorFecha"));
    QCOMPARE(Peticion.Valor("in0"), QString("B46000001"));
    QCOMPARE(Peticion.Valor("in1"), QString("12"));
    QCOMPARE(Peticion.Valor("in2"), QString("2024-02-06T00:00:00"));
    QCOMPARE(Peticion.Valor("in3"), QString("levante_demo"));
    QCOMPARE(Peticion.Valor("in4"), kClave);
}

// An answer that arrives well but whose content is not a PDF must end in ErrorSoap and not be
// handed back as a document.
void TestEnvioSeur::ManifiestoNoPdf() {
    falso_->Encolar(RespuestaSEUR::Manifiesto("no es un pdf", false));
    PeticionManifiestoSEUR P;
    P.Dia = QDateTime(QDate(2024, 2, 6), QTime(0, 0));
    QVERIFY_THROWS_EXCEPTION(
        soap::ErrorSoap, GeneracionPDFDetallePorFecha(instalacion_, P, nullptr, http::Client()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestEnvioSeur)
#include "tst_envioseur.moc"
