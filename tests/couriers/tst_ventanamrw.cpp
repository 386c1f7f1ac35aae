// The MRW window on a host database with the module's schema and sample documents, sending to
// the fake MRW service.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/resaltado.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "fakes/falsomrw.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/alcance.h"
#include "support/esquema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;

namespace {

// Stands in for a label's bytes. The tests look at the file's name and at its being handed to the
// printer, so the PDF needs no real page.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n%%EOF\n");
// Given to the send through piezas_.Envio.Hoy, so dates compare exactly whatever day the tests
// run: 2026-03-09 becomes "09/03/2026" in the request.
const QDate kHoy(2026, 3, 9);

// Searches the header's (path, value) pairs in order and returns the first franchise code. The
// fallback text cannot be taken for a code, so a failed comparison tells a missing element from an
// empty one.
QString Franquicia(const fakes::PeticionMRW& P) {
    for (const auto& [Ruta, Valor] : P.Cabecera)
        if (Ruta == QLatin1String("AuthInfo/CodigoFranquicia")) return Valor;
    return QStringLiteral("<ninguna>");
}

}  // namespace

// Lets a whole queued answer travel in a QTest data column. It has to stand at global scope and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(RespuestaMRW)

class TstVentanaMrw : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared here, not in the order of their definitions.
    // They share one database, one pair of fake services and one set of pieces, so what a test
    // commits is seen by the later ones unless it puts it back.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void AlbaranNacional();
    void DevolucionDeClienteOcasional();
    void DropShipping();
    void DocumentoInexistente();
    void Reimpresion();
    void SinDireccionNoSeEnvia();
    void MostrarConFila_data();
    void MostrarConFila();
    void CuentaDropShippingAlMostrarSuPestana();
    void AceptarGrabaYCerrarCancela();
    void PruebasVaAlServicioDePruebas();
    void EditarServiciosYCerrar();
    void ModalDesdeElMenu();
    void EditarServiciosAbreElCatalogo();
    // Deletes settings row 4 and does not restore it, so a test that updates or reads that row
    // belongs above this one.
    void SinFilaSeAnade();
    void EleccionesFijasYResaltado();
    void ImpresoraPredeterminadaALaVista();
    void RespuestaQueNoSeLeeDejaLaFila_data();
    void RespuestaQueNoSeLeeDejaLaFila();
    void RelojesQuietosDuranteLaLlamada();

    void CentradaSobreLaPrincipal();
private:
    // Callers index the result by the order of the SELECT: 0 INTEGRACION_NALBARAN, 1 TRACKLING, 2
    // STATUSENVIO, 3 FECHAENVIO, 4 ENVIOWSMODIFICADO_SN. A new column goes at the end, or the
    // checks in AlbaranNacional shift.
    QVariantList Envio(int IdAlbaran);
    void Ejecutar(const QString& Sql);
    void EscribirIni(bool ConProduccion = true);
    std::unique_ptr<TFormConfiguracionMRW> Ventana();

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<FalsoMRW> falso_;
    std::unique_ptr<FalsoMRW> falsoPruebas_;
    // Handed to each window the tests build or open. init() does not rebuild it, so a test that
    // swaps a piece restores it afterwards or works on a copy.
    PiezasMRW piezas_;
    QStringList impresos_;
    // Receives both the 1 from AplicarImpresoraEtiquetas and any index passed to
    // EstablecerImpresora, in call order.
    QList<int> impresoras_;
    std::vector<int> guardadas_;
    // One text per waiting panel shown, with the window's size at that moment, and "fin" for each
    // one hidden, so a single comparison checks the pairing as well.
    QStringList esperas_;
    int catalogos_ = 0;
    int agenciaCatalogo_ = 0;
    // Counts the Finalizar calls that ask to close; a call with false leaves it alone.
    int terminados_ = 0;
    // The message service's record keeps growing through the run, so a test compares its size with
    // this count taken in init().
    qsizetype avisosAntes_ = 0;
};

// Commits before returning, so the change is there for the window, which works on principal_'s
// database and transaction rather than on this one.
void TstVentanaMrw::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// The shipment of a delivery note as a transaction of its own sees it: what was committed.
QVariantList TstVentanaMrw::Envio(int IdAlbaran) {
    db::Transaction t(host_->database());
    // The id given is the delivery note's. The shipment lies in the auxiliary table, reached
    // through the note's ALBARANVENTA_AUX key, so a return, which has no note, cannot be read this
    // way.
    const QVariantList Fila = testsupport::Fila(
        t, QStringLiteral("SELECT AUX.INTEGRACION_NALBARAN, AUX.TRACKLING, AUX.STATUSENVIO, "
                          "AUX.FECHAENVIO, AUX.ENVIOWSMODIFICADO_SN FROM ALBARANESVENTA_AUX AUX "
                          "INNER JOIN ALBARANESVENTA AV ON AV.ALBARANVENTA_AUX = "
                          "AUX.IDALBARANESVENTA_AUX WHERE AV.IDALBARANESVENTA = %1")
               .arg(IdAlbaran));
    t.commit();
    return Fila;
}

void TstVentanaMrw::EscribirIni(bool ConProduccion) {
    files::IniFile Ini(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")));
    // Clearing the section first is what makes ConProduccion = false work: otherwise the
    // production address written by init() would still be in the file.
    Ini.eraseSection(QStringLiteral("MRW"));
    if (ConProduccion)
        Ini.writeString(QStringLiteral("MRW"), QStringLiteral("DireccionProduccion"),
                        falso_->Direccion());
    Ini.writeString(QStringLiteral("MRW"), QStringLiteral("DireccionPruebas"),
                    falsoPruebas_->Direccion());
    Ini.writeString(QStringLiteral("MRW"), QStringLiteral("EspacioNombres"), falso_->Espacio());
    // DropShipping expects this street back as the pickup address of its request.
    Ini.writeString(QStringLiteral("MRW"), QStringLiteral("DropShippingVia"),
                    QStringLiteral("Mayor"));
}

// Builds the shared world once, in order of need: the message recorder, the host database, the
// data modules, then the main window that opens that database by its path. Only then can the
// modules be bound to its connection.
void TstVentanaMrw::initTestCase() {
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
    // Both modules use the main window's database and transaction, so the tests reach the very
    // data set the settings window edits through datos_.
    datos_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->AbrirtEmpresas();

    carpeta_ = std::make_unique<QTemporaryDir>();
    // Points the program at a temporary folder, the same one where EscribirIni writes Ruvalo.ini.
    // Its MRW subfolder takes the labels and the copies of the answers.
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    QDir(carpeta_->path()).mkdir(QStringLiteral("MRW"));
    // Two separate services, one for production and one for tests, so a request that goes to the
    // wrong one shows up in the counts.
    falso_ = std::make_unique<FalsoMRW>();
    falsoPruebas_ = std::make_unique<FalsoMRW>();

    // the contract's own opener, waiting panel and catalogue key; recorders for the rest
    piezas_.AbrirFilaAjustes = [] { AbrirAgenciaIntegracion(Mensajeria::MRW); };
    // Answers that printer 1 is stored. With the two entries filled in below, the window's box
    // should then stand on index 1, "Etiquetas".
    piezas_.AplicarImpresoraEtiquetas = [this] {
        impresoras_ << 1;
        return 1;
    };
    piezas_.GuardarImpresoraEtiquetas = [this](int I) { guardadas_.push_back(I); };
    piezas_.LlenarImpresoras = [](QComboBox& Lista, int Indice) {
        Lista.clear();
        Lista.addItems({"Oficina", "Etiquetas"});
        Lista.setCurrentIndex(Indice);
    };
    piezas_.EstablecerImpresora = [this](int I) { impresoras_ << I; };
    // Runs the program's own panel first and records afterwards, so the size noted is the one the
    // window has with the panel showing.
    piezas_.MostrarEspera = [this](QWidget& V, const QString& Texto) {
        PiezasProgramaMRW().MostrarEspera(V, Texto);
        esperas_ << QStringLiteral("%1 %2x%3").arg(Texto).arg(V.width()).arg(V.height());
    };
    piezas_.OcultarEspera = [this](QWidget& V) {
        PiezasProgramaMRW().OcultarEspera(V);
        esperas_ << QStringLiteral("fin");
    };
    // Only notes the call. No modal catalogue opens, so a click on the button returns at once.
    piezas_.AbrirServiciosAgencia = [this](QWidget&, int IdAgencia) {
        ++catalogos_;
        agenciaCatalogo_ = IdAgencia;
    };
    piezas_.Finalizar = [this](bool Cerrar) { terminados_ += Cerrar ? 1 : 0; };
    // Starts from the basic environment and takes the three file-writing pieces from the program,
    // so labels and copies really reach the temporary folder. Printing, waiting and the clock are
    // replaced below, which keeps the tests free of printers, pauses and today's date.
    piezas_.Envio = mrw::EntornoBasicoMRW();
    piezas_.Envio.EscribirFichero = PiezasProgramaMRW().Envio.EscribirFichero;
    piezas_.Envio.Copias = PiezasProgramaMRW().Envio.Copias;
    piezas_.Envio.EscribirResultado = PiezasProgramaMRW().Envio.EscribirResultado;
    piezas_.Envio.ImprimirPdf = [this](const QString& F) { impresos_ << F; };
    piezas_.Envio.Esperar = [](int) {};
    piezas_.Envio.Hoy = [] { return kHoy; };
    piezas_.Envio.Ahora = [] { return QDateTime(kHoy, QTime(12, 0)); };
    // Short limits, so a send that gets no answer fails soon. RespuestaQueNoSeLeeDejaLaFila raises
    // the second one for its large body.
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
}

// Takes the fixture down by hand: the main window, which has the database open, goes before the
// host that holds it.
void TstVentanaMrw::cleanupTestCase() {
    falso_.reset();
    falsoPruebas_.reset();
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    // mensajes_ lives until the test object is destroyed, so the program's pointer to it is
    // withdrawn first.
    ui::setMessages(nullptr);
    qunsetenv("RUVALO_DIR");
}

// Runs before each test and before each data row. It rewrites the MRW section and empties the
// recorders, but leaves the database and piezas_ as the previous test left them.
void TstVentanaMrw::init() {
    EscribirIni();
    impresos_.clear();
    impresoras_.clear();
    guardadas_.clear();
    esperas_.clear();
    catalogos_ = terminados_ = 0;
    avisosAntes_ = mensajes_->recorded().size();
}

// Only builds the window. Callers run Preparar() themselves, which lets AlbaranNacional check what
// creation alone does.
std::unique_ptr<TFormConfiguracionMRW> TstVentanaMrw::Ventana() {
    return std::make_unique<TFormConfiguracionMRW>(nullptr, piezas_);
}

void TstVentanaMrw::AlbaranNacional() {
    // Answers are served in the order queued: the first replies to the shipment, the second to the
    // label request that follows it.
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-5"), QStringLiteral("027000000005")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    // The fake keeps its requests from one test to the next, so this count is also the index of
    // the first request made here.
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        QCOMPARE(impresoras_, QList<int>{1});  // the stored printer, from creation on
        V->Preparar();
        // With true as second argument a successful send asks to finish, seen below as terminados_
        // = 1; the tests that pass false expect 0. The last argument tells a delivery note, "AV",
        // from a return, "RMA".
        V->GrabarEnvio(5, true, QStringLiteral("AV"));
    }
    const auto Peticiones = falso_->Peticiones();
    // Exactly two: the shipment, then its label. A third would mean a repeated send.
    QCOMPARE(Peticiones.size(), Antes + 2);
    const auto& P = Peticiones[Antes];
    QCOMPARE(P.Operacion, QStringLiteral("TransmEnvio"));
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
    QCOMPARE(Franquicia(P), QStringLiteral("02800"));
    QCOMPARE(P.Valor("request/DatosServicio/Referencia"), QStringLiteral("A/5"));
    QCOMPARE(P.Valor("request/DatosServicio/Fecha"), QStringLiteral("09/03/2026"));
    QCOMPARE(P.Valor("request/DatosServicio/CodigoServicio"), QStringLiteral("0200"));
    QCOMPARE(P.Valor("request/DatosServicio/DescripcionServicio"),
             QStringLiteral("Servicio 19 horas"));
    // The weight carries three decimals after a comma. The return in the next test sends a plain
    // "2".
    QCOMPARE(P.Valor("request/DatosServicio/Peso"), QStringLiteral("10,000"));
    QCOMPARE(P.Valor("request/DatosEntrega/Nif"), QStringLiteral("B28000001"));
    QCOMPARE(P.Valor("request/DatosEntrega/ALaAtencionDe"), QStringLiteral("Ferretería Centro SL"));
    QCOMPARE(P.Valor("request/DatosRecogida/Direccion/Via"), QString());
    QCOMPARE(Peticiones[Antes + 1].Valor("request/NumeroEnvio"), QStringLiteral("027000000005"));

    const QVariantList Fila = Envio(5);
    QCOMPARE(Fila.value(0).toString(), QStringLiteral("SOL-5"));
    QCOMPARE(Fila.value(1).toString(), QStringLiteral("027000000005"));
    QCOMPARE(Fila.value(2).toInt(), 1);
    // The shipment is stored with the day alone, at midnight UTC, although the fixed clock of
    // piezas_.Envio.Ahora says 12:00.
    QCOMPARE(Fila.value(3).toDateTime(), QDateTime(kHoy, QTime(0, 0), Qt::UTC));
    QCOMPARE(Fila.value(4).toInt(), 0);
    QCOMPARE(impresos_.size(), 1);
    QVERIFY(impresos_[0].endsWith(QStringLiteral("MRW/Etiqueta027000000005.pdf")));
    // One panel, shown and hidden once, covers both requests.
    QCOMPARE(esperas_, (QStringList{"Grabando Envio .... 415x181", "fin"}));
    QCOMPARE(terminados_, 1);
    QVERIFY(guardadas_.empty());  // freed without being closed
}

// Sends a return, number 2, to a customer whose name comes out as the delivery name. Reference and
// declared value stay empty, and no pickup address is given.
void TstVentanaMrw::DevolucionDeClienteOcasional() {
    falso_->Encolar(RespuestaMRW::Exito(QStringLiteral("SOL-R2"), QStringLiteral("027000000099")));
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        V->GrabarEnvio(2, false, QStringLiteral("RMA"));
    }
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), Antes + 2);
    const auto& P = Peticiones[Antes];
    QCOMPARE(Franquicia(P), QStringLiteral("02800"));
    QCOMPARE(P.Valor("request/DatosEntrega/Nombre"), QStringLiteral("Juan Pérez"));
    QCOMPARE(P.Valor("request/DatosServicio/Referencia"), QString());
    QCOMPARE(P.Valor("request/DatosServicio/ValorDeclarado"), QString());
    QCOMPARE(P.Valor("request/DatosServicio/Peso"), QStringLiteral("2"));
    QCOMPARE(P.Valor("request/DatosServicio/Fecha"), QStringLiteral("09/03/2026"));
    QCOMPARE(P.Valor("request/DatosRecogida/Direccion/Via"), QString());
    QCOMPARE(terminados_, 0);
    // Envio() joins through ALBARANESVENTA, so the return's shipment is looked up by
    // ID_CABRMACLIENTE instead.
    db::Transaction t(host_->database());
    QCOMPARE(testsupport::Valor(t,
                                "SELECT TRACKLING FROM ALBARANESVENTA_AUX "
                                "WHERE ID_CABRMACLIENTE = 2")
                 .toString(),
             QStringLiteral("027000000099"));
    t.commit();
}

// Note 6 goes to Portugal (national for MRW) with the drop-shipping account and pickup.
void TstVentanaMrw::DropShipping() {
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = 1 WHERE ALBARANVENTA = 6");
    // An error from MRW stops the send after its first request, so no label answer has to be
    // queued and the count grows by one, not two.
    falso_->Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("Parada aquí")));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        V->GrabarEnvio(6, false, QStringLiteral("AV"));
    }
    // The flag is put back before the checks, because a failing QCOMPARE returns from the test at
    // once and would leave it set for later ones.
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = 0 WHERE ALBARANVENTA = 6");
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), Antes + 1);
    const auto& P = Peticiones[Antes];
    QCOMPARE(P.Operacion, QStringLiteral("TransmEnvio"));
    // Flattened to "path=value" so that one comparison covers the second account's values, the
    // order of the elements and the absence of extra ones. "AuthInfo=" is the enclosing element,
    // which has no text of its own.
    QStringList Cabecera;
    for (const auto& [Ruta, Valor] : P.Cabecera) Cabecera << Ruta + u'=' + Valor;
    QCOMPARE(Cabecera,
             (QStringList{"AuthInfo=", "AuthInfo/CodigoFranquicia=02800",
                          "AuthInfo/CodigoAbonado=012399", "AuthInfo/CodigoDepartamento=DS",
                          "AuthInfo/UserName=levante_mrw_ds", "AuthInfo/Password=demo-mrw-ds"}));
    // The street comes from DropShippingVia in the ini file. The postal code has no entry there
    // and goes out empty.
    QCOMPARE(P.Valor("request/DatosRecogida/Direccion/Via"), QStringLiteral("Mayor"));
    QCOMPARE(P.Valor("request/DatosRecogida/Direccion/CodigoPostal"), QString());
    QCOMPARE(P.Valor("request/DatosRecogida/Nif"), QStringLiteral("PT500000003"));
    QCOMPARE(P.Valor("request/DatosRecogida/Nombre"), QStringLiteral("Loja Porto"));
    QCOMPARE(P.Valor("request/DatosRecogida/Telefono"), QStringLiteral("351220000003"));
    QCOMPARE(P.Valor("request/DatosEntrega/Direccion/CodigoPais"), QStringLiteral("PT"));
}

void TstVentanaMrw::DocumentoInexistente() {
    const size_t Antes = falso_->Peticiones().size();
    auto V = Ventana();
    V->Preparar();
    // An unknown note is reported by an exception that names its number, not by a message box.
    // QFAIL is reached only if the call returns normally.
    try {
        V->GrabarEnvio(999, true, QStringLiteral("AV"));
        QFAIL("a missing note was sent");
    } catch (const std::runtime_error& E) {
        QVERIFY(QString::fromUtf8(E.what()).contains(QStringLiteral("999")));
    }
    // The exception has to come before anything is sent, and terminados_ at 0 shows that the
    // window did not ask to finish, even with true passed.
    QCOMPARE(falso_->Peticiones().size(), Antes);
    QCOMPARE(terminados_, 0);
}

void TstVentanaMrw::Reimpresion() {
    // Gives note 6 a tracking number, as if it had been sent before, so that a label can be asked
    // for without a new shipment.
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = '027000000777', ENVIOWSMODIFICADO_SN = 0 "
        "WHERE ALBARANVENTA = 6");
    falso_->Encolar(RespuestaMRW::Etiqueta(kPdf));
    const size_t Antes = falso_->Peticiones().size();
    // Taken after the update and compared whole at the end: reprinting must leave the five
    // shipment columns as they were.
    const QVariantList Fila = Envio(6);
    {
        auto V = Ventana();
        V->Preparar();
        V->ReImprimirEtiqueta(6, true, QStringLiteral("AV"));
    }
    const auto Peticiones = falso_->Peticiones();
    QCOMPARE(Peticiones.size(), Antes + 1);
    QCOMPARE(Peticiones[Antes].Operacion, QStringLiteral("GetEtiquetaEnvio"));  // PT: national
    QCOMPARE(Peticiones[Antes].Valor("request/NumeroEnvio"), QStringLiteral("027000000777"));
    QCOMPARE(Peticiones[Antes].Valor("request/FechaInicioEnvio"), QString());
    QCOMPARE(Peticiones[Antes].Valor("request/TipoEtiquetaEnvio"), QStringLiteral("0"));
    QCOMPARE(Envio(6), Fila);
    QCOMPARE(impresos_.size(), 1);
    QCOMPARE(esperas_, (QStringList{"Imprimiendo Etiqueta .... 415x181", "fin"}));
    QCOMPARE(terminados_, 1);
}

void TstVentanaMrw::SinDireccionNoSeEnvia() {
    // Overwrites the section init() has just written, this time without the production address.
    EscribirIni(false);
    const size_t Antes = falso_->Peticiones().size();
    auto V = Ventana();
    V->Preparar();
    try {
        V->GrabarEnvio(5, true, QStringLiteral("AV"));
        QFAIL("sent without an address");
    } catch (const std::runtime_error& E) {
        // The error has to name the missing key, so the user knows what to fill in.
        QVERIFY(QString::fromUtf8(E.what()).contains(QStringLiteral("DireccionProduccion")));
    }
    QCOMPARE(falso_->Peticiones().size(), Antes);
    // The address is checked before the waiting panel appears, so there is none to take away.
    QVERIFY(esperas_.isEmpty());
}

void TstVentanaMrw::RespuestaQueNoSeLeeDejaLaFila_data() {
    QTest::addColumn<RespuestaMRW>("respuesta");
    QTest::addColumn<QString>("mensaje");  // %1: the address
    // 100,000 nested elements against a limit of 256: the answer is refused for its depth.
    QTest::newRow("100.000 niveles")
        << RespuestaMRW::MuyAnidada(100000)
        << QStringLiteral("La respuesta de %1 no se puede leer: anida más de 256 elementos.");
    // 40 * 1024 * 1024 is 41,943,040 bytes, above the 32 MB maximum, so the size is what refuses
    // it.
    QTest::newRow("40 MB") << RespuestaMRW::Enorme(40 * 1024 * 1024)
                           << QStringLiteral(
                                  "La respuesta de %1 es mayor que el máximo de 32 MB "
                                  "que se admite.");
}

// The send runs on the program's helper thread: an answer it cannot read is a message, and the
// shipment's row stays as it was, so a retry cannot record it twice.
void TstVentanaMrw::RespuestaQueNoSeLeeDejaLaFila() {
    QFETCH(RespuestaMRW, respuesta);
    QFETCH(QString, mensaje);
    falso_->Encolar(respuesta);
    // a large answer may take its time on a busy machine; the others keep theirs
    const http::Client Antes = piezas_.Envio.Cliente;
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 120000});
    // Restores the short limits however the test ends, including the early return of a failed
    // check.
    const auto Restaurar = qScopeGuard([&] { piezas_.Envio.Cliente = Antes; });
    const QVariantList Fila = Envio(6);
    const QDir Copias(QDir(carpeta_->path()).filePath(QStringLiteral("MRW")));
    // Earlier sends leave their own received copies in this folder. They are removed so that the
    // single file counted at the end is the one from this answer.
    for (const QString& F : Copias.entryList({QStringLiteral("*RECIBIDO*")}, QDir::Files))
        QVERIFY(QFile::remove(Copias.filePath(F)));
    {
        auto V = Ventana();
        V->Preparar();
        try {
            V->GrabarEnvio(6, true, QStringLiteral("AV"));
            QFAIL("an answer that cannot be read was taken");
        } catch (const soap::ErrorSoap& E) {
            // The expected text has %1 for the service's address, which is known only once the
            // fake is running, so it is filled in here and not in the data table.
            QCOMPARE(E.Mensaje(), mensaje.arg(falso_->Direccion()));
        }
    }
    QCOMPARE(Envio(6), Fila);
    QCOMPARE(terminados_, 0);
    QVERIFY(impresos_.isEmpty());
    // the answer's copy is kept, as far as it was taken
    const QStringList Recibidas = Copias.entryList({QStringLiteral("*RECIBIDO*")}, QDir::Files);
    QCOMPARE(Recibidas.size(), 1);
    // The size shows that the body itself was kept, and not merely a file created or cut off near
    // its beginning.
    QVERIFY(QFileInfo(Copias.filePath(Recibidas[0])).size() > 100000);
}

// Each row gives a product code, the service name it must show and the caption of the auxiliary
// field. An empty caption means the field is hidden.
void TstVentanaMrw::MostrarConFila_data() {
    QTest::addColumn<QString>("producto");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("aux");
    QTest::newRow("0200") << "0200"
                          << "Servicio 19 horas"
                          << "";
    QTest::newRow("0005") << "0005"
                          << "Servicio periódico"
                          << "Frecuencia";
    QTest::newRow("0010") << "0010"
                          << "Servicio promocional"
                          << "Cód. Promoción";
    // A code that matches no known service falls back to the general name and has no auxiliary
    // field.
    QTest::newRow("desconocido") << "9999"
                                 << "Servicio Correo Express contratado"
                                 << "";
}

void TstVentanaMrw::MostrarConFila() {
    QFETCH(QString, producto);
    QFETCH(QString, nombre);
    QFETCH(QString, aux);
    // Written before the window is built, because Preparar() reads the settings row and sets name
    // and auxiliary field from it.
    Ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET PRODUCTOCONTRATADO = '%1' "
                            "WHERE ID_TRANS_AGENCIASINTEGRACION = 4")
                 .arg(producto));
    auto V = Ventana();
    V->Preparar();
    QCOMPARE(V->windowTitle(), QStringLiteral("Configuración de envíos a MRW"));
    QCOMPARE(V->size(), QSize(792, 558));
    QCOMPARE(datos_->ClaveIntegracionAgencias, QStringLiteral("04"));
    // Preparar() leaves the row open for editing. Tests that neither save nor close with the
    // button therefore cancel the data set themselves.
    QCOMPARE(datos_->tAgenciasIntegracion.state(), data::State::Edit);
    QCOMPARE(V->LabelNombreServicio->text(), nombre);
    // isVisible() is true only when the enclosing window is shown too, so the rows with a caption
    // also prove that Preparar() shows the window.
    QCOMPARE(V->vdDBEditServicioAux->isVisible(), !aux.isEmpty());
    if (!aux.isEmpty()) QCOMPARE(V->LabelServicioAux->text(), aux);
    QCOMPARE(V->cmbPrinters->count(), 2);
    QCOMPARE(V->cmbPrinters->currentIndex(), 1);
    QVERIFY(!V->CheckBoxPruebas->isChecked());
    QCOMPARE(V->URLConexionMRW(), falso_->Direccion());
    datos_->tAgenciasIntegracion.cancel();
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET PRODUCTOCONTRATADO = '0200' "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
}

void TstVentanaMrw::AceptarGrabaYCerrarCancela() {
    // Reads in a transaction of its own, so it sees the code only once the window has committed
    // it.
    auto Codigo = [this] {
        db::Transaction t(host_->database());
        const QString C = testsupport::Valor(t,
                                             "SELECT CODIGOCLIENTE FROM "
                                             "TRANS_AGENCIASINTEGRACION WHERE "
                                             "ID_TRANS_AGENCIASINTEGRACION = 4")
                              .toString();
        t.commit();
        return C;
    };
    {
        auto V = Ventana();
        V->Preparar();
        datos_->tAgenciasIntegracion.fieldByName("CODIGOCLIENTE").setValue("02899");
        V->BotonCerrar->click();
        // The new code was set in the data set and then dropped by the close button: the table
        // still has 02800.
        QCOMPARE(Codigo(), QStringLiteral("02800"));
    }
    {
        auto V = Ventana();
        V->Preparar();
        datos_->tAgenciasIntegracion.fieldByName("CODIGOCLIENTE").setValue("02899");
        V->BotonAceptar->click();
        QCOMPARE(Codigo(), QStringLiteral("02899"));
        // Here the change was committed, so the row is set back to the code that AlbaranNacional
        // and the return expect.
        Ejecutar(
            "UPDATE TRANS_AGENCIASINTEGRACION SET CODIGOCLIENTE = '02800' "
            "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
    }
}

void TstVentanaMrw::PruebasVaAlServicioDePruebas() {
    {
        auto V = Ventana();
        V->Preparar();
        // The first window saves the test mode and the second one, built anew, has to read it from
        // the settings row.
        V->CheckBoxPruebas->click();
        V->BotonAceptar->click();
    }
    falsoPruebas_->Encolar(RespuestaMRW::ErrorMRW(QStringLiteral("Cuenta de pruebas")));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Preparar();
        QVERIFY(V->CheckBoxPruebas->isChecked());
        QCOMPARE(V->URLConexionMRW(), falsoPruebas_->Direccion());
        V->GrabarEnvio(5, false, QStringLiteral("AV"));
        datos_->tAgenciasIntegracion.cancel();
    }
    // Counts from the start of the run, unlike the checks with Antes: no earlier test sends to
    // this service. One that did would need a starting count here.
    QCOMPARE(falsoPruebas_->Peticiones().size(), size_t(1));
    QCOMPARE(falso_->Peticiones().size(), Antes);
    // An error from MRW reaches the user as one message with its own text, while GrabarEnvio
    // returns without throwing.
    QCOMPARE(mensajes_->recorded().size(), avisosAntes_ + 1);
    QCOMPARE(mensajes_->recorded().last().text, QStringLiteral("Cuenta de pruebas"));
    Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET URLPRUEBAS_SN = 0 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
}

void TstVentanaMrw::EditarServiciosYCerrar() {
    auto V = Ventana();
    V->Preparar();
    V->vdBotonBuscarProductos->click();
    QCOMPARE(catalogos_, 1);
    QCOMPARE(agenciaCatalogo_, 4);  // the settings row's agency
    V->cmbPrinters->setCurrentIndex(0);
    // Closing the window stores the printer's index, here the 0 just chosen. AlbaranNacional shows
    // the other side: a window destroyed without being closed stores nothing.
    V->close();
    QCOMPARE(guardadas_.size(), size_t(1));
    QCOMPARE(guardadas_[0], 0);
    datos_->tAgenciasIntegracion.cancel();
}

// Shown modally from the main window's button: "Aceptar" saves and ends it, saving the printer.
void TstVentanaMrw::ModalDesdeElMenu() {
    // The dialog blocks its caller, so the steps are queued beforehand and run in the dialog's own
    // event loop. The lambda captures nothing and therefore uses the program's global Datos.
    QTimer::singleShot(0, [] {
        auto* V = qobject_cast<TFormConfiguracionMRW*>(QApplication::activeModalWidget());
        QVERIFY(V);
        QCOMPARE(Datos->tAgenciasIntegracion.state(), data::State::Edit);
        V->cmbPrinters->setCurrentIndex(0);
        V->BotonAceptar->click();
    });
    QCOMPARE(AbrirConfiguracionMRW(nullptr, piezas_), int(QDialog::Accepted));
    // Back in Browse: "Aceptar" ended the edit as well as the dialog.
    QCOMPARE(datos_->tAgenciasIntegracion.state(), data::State::Browse);
    QCOMPARE(guardadas_.size(), size_t(1));
    QCOMPARE(guardadas_[0], 0);
}

void TstVentanaMrw::SinFilaSeAnade() {
    Ejecutar("DELETE FROM TRANS_AGENCIASINTEGRACION WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
    auto V = Ventana();
    V->Preparar();
    TvdIBDataSet& t = datos_->tAgenciasIntegracion;
    // With no row for MRW the window begins a new one, already filled with the integration key
    // "04" and its defaults, instead of editing.
    QCOMPARE(t.state(), data::State::Insert);
    QCOMPARE(t.fieldByName("DECIMALES_PESO_SN").asInteger(), 1);
    QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), QStringLiteral("04"));
    QCOMPARE(t.fieldByName("OPCION_REFERENCIA").asInteger(), 0);
    QCOMPARE(t.fieldByName("OPCION_FECHAENVIO").asInteger(), 0);
    QVERIFY(!V->vdDBEditServicioAux->isVisible());
    QCOMPARE(V->LabelNombreServicio->text(), QStringLiteral("Servicio Correo Express contratado"));
    // Drops the new row, so nothing is added to the table.
    t.cancel();
}

// With the program's piece, "Editar Servicios " shows the catalogue of MRW's services, and a
// new row there takes the settings row's agency.
void TstVentanaMrw::EditarServiciosAbreElCatalogo() {
    // A copy, so that the real catalogue reaches this window only and piezas_ keeps its recorder
    // for later tests.
    PiezasMRW Piezas = piezas_;
    Piezas.AbrirServiciosAgencia = PiezasProgramaMRW().AbrirServiciosAgencia;
    TFormConfiguracionMRW V(nullptr, Piezas);
    V.Preparar();
    // another window's catalogue context, left behind
    datos_->ClaveIntegracionAgencias = QStringLiteral("01");
    // These leftovers differ from what is expected below: "01", "P" and 1 must become "04", "S"
    // and 4 when the button is clicked.
    datos_->TipoProductoServicio = QStringLiteral("P");
    datos_->AgenciaTrasporteProductoServicio = 1;
    // Both start at the opposite of the expected value, so the checks fail if the catalogue never
    // opened and the lambda left early.
    bool Servicios = false, Productos = true;
    QString Clave, Tipo;
    QVariant Agencia;
    // Capturing locals by reference holds because click() does not return until the catalogue
    // closes. The results are checked after it, since a QVERIFY inside would leave only the
    // lambda.
    QTimer::singleShot(0, [&] {
        auto* C = qobject_cast<TFormVentana_ServiciosAgencias*>(QApplication::activeModalWidget());
        if (!C) return;
        Servicios = C->PageControl->isTabVisible(C->PageControl->indexOf(C->TabSheetServicios));
        Productos = C->PageControl->isTabVisible(C->PageControl->indexOf(C->TabSheetProductos));
        TvdIBDataSet& T = datos_->tAgenciasProductos;
        Clave = datos_->ClaveIntegracionAgencias;
        Tipo = datos_->TipoProductoServicio;
        // Appending shows which agency a new row receives; the cancel that follows keeps the row
        // out of the table.
        T.append();
        Agencia = T.fieldByName(QStringLiteral("ID_AGENCIATRANSPORTE")).value();
        T.cancel();
        C->reject();
    });
    V.vdBotonBuscarProductos->click();
    QVERIFY(Servicios);
    QVERIFY(!Productos);
    QCOMPARE(Clave, QStringLiteral("04"));
    QCOMPARE(Tipo, QStringLiteral("S"));
    QCOMPARE(Agencia.toInt(), 4);
    datos_->tAgenciasIntegracion.cancel();
}

// The fixed-choice combos take no typing; every entry's caption turns red and bold while it has
// the focus, and the edits pale yellow; the border has no minimise or maximise box.
void TstVentanaMrw::EleccionesFijasYResaltado() {
    auto V = Ventana();
    QVERIFY(!controles::TieneBotonesDeTamano(*V));
    V->Preparar();
    V->activateWindow();
    // Keyboard focus is given only in an active window, and the focus checks below depend on it.
    QVERIFY(QTest::qWaitForWindowActive(V.get()));
    for (TvdDBComboBox* C : {V->vdDBComboBox1, V->vdDBComboBox2}) QVERIFY(!C->isEditable());
    QVERIFY(!V->cmbPrinters->isEditable());
    // a key in "Opción Referencia" picks an item, never a text of its own
    V->vdDBComboBox1->setFocus();
    QTRY_VERIFY(V->vdDBComboBox1->hasFocus());
    QTest::keyClicks(V->vdDBComboBox1, "zz");
    QVERIFY(V->vdDBComboBox1->findText(V->vdDBComboBox1->currentText()) >= 0);
    // Leaving the box with Tab must not bring up a message about the keys typed, so the count may
    // not grow.
    const qsizetype Avisos = mensajes_->recorded().size();
    QTest::keyClick(V->vdDBComboBox1, Qt::Key_Tab);
    QCOMPARE(mensajes_->recorded().size(), Avisos);
    auto* Codigo = V->findChild<TvdDBEdit*>(QStringLiteral("vdDBEditCODIGOCLIENTE"));
    QVERIFY(Codigo);
    QList<QWidget*> Entradas{Codigo,           V->vdDBEditLookupAgencia, V->vdDBEditLookupProductos,
                             V->vdDBComboBox1, V->vdDBComboBox2,         V->cmbPrinters};
    for (QWidget* W : Entradas) {
        W->setFocus();
        QTRY_VERIFY(W->hasFocus());
        // Each class of control reaches its caption through its own accessor. A widget that fits
        // none of the three, or has no caption linked, leaves this null and fails with its name.
        QLabel* Etiqueta = nullptr;
        if (auto* E = qobject_cast<TvdDBEdit*>(W)) Etiqueta = E->etiqueta1();
        if (auto* L = qobject_cast<TvdDBEditLookup*>(W)) Etiqueta = L->Etiqueta1();
        if (auto* C = qobject_cast<TvdDBComboBox*>(W)) Etiqueta = C->etiqueta1();
        QVERIFY2(Etiqueta, qPrintable(W->objectName()));
        QCOMPARE(Etiqueta->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(Etiqueta->font().bold());
    }
    // Focus goes to a button first, so the edit's background is seen without the highlight and
    // then with it.
    V->BotonAceptar->setFocus();
    QTRY_VERIFY(!Codigo->hasFocus());
    QVERIFY(Codigo->palette().color(QPalette::Base) != controles::colorFoco());
    Codigo->setFocus();
    QTRY_VERIFY(Codigo->hasFocus());
    QCOMPARE(Codigo->palette().color(QPalette::Base), controles::colorFoco());
    datos_->tAgenciasIntegracion.cancel();
}

// The label printer's box shows the printer a label goes to: the default one when the file
// holds none; left so, the default stays the choice.
void TstVentanaMrw::ImpresoraPredeterminadaALaVista() {
    // The whole set is saved because the loop and the last case replace pieces; it is restored on
    // the last line.
    const PiezasMRW Antes = piezas_;
    files::IniFile Ini(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")));
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
    // The program's own filling of the list replaces the fixed one, so the entries come from the
    // Impresion section written above.
    piezas_.LlenarImpresoras = [](QComboBox& Lista, int Indice) {
        LlenarListaImpresoras(Lista, Indice);
    };
    // -1 means that no printer is stored: the box shows the default, "Etiquetas", at position 1.
    // With 0 it shows "Oficina", the first entry.
    for (const int Guardada : {-1, 0}) {
        piezas_.AplicarImpresoraEtiquetas = [Guardada] { return Guardada; };
        guardadas_.clear();
        auto V = Ventana();
        V->Preparar();
        QCOMPARE(V->cmbPrinters->currentText(),
                 Guardada < 0 ? QStringLiteral("Etiquetas") : QStringLiteral("Oficina"));
        V->BotonCerrar->click();
        V->close();
        // With -1 the box stood on entry 1, yet -1 is stored again, so a later change of default
        // is still followed. The button and the close() after it must store once, not twice.
        QCOMPARE(guardadas_, std::vector<int>{Guardada});
    }
    // a printer chosen is kept by its index
    piezas_.AplicarImpresoraEtiquetas = [] { return -1; };
    guardadas_.clear();
    auto V = Ventana();
    V->Preparar();
    V->cmbPrinters->setCurrentIndex(0);
    V->close();
    QCOMPARE(guardadas_, std::vector<int>{0});
    // init() rewrites only the MRW section, so this one has to be removed here.
    Ini.eraseSection("Impresion");
    piezas_ = Antes;
}

// While MRW takes 300 ms to answer only the busy bar moves: a 50 ms timer of the waiting window
// never fires while the request is in flight, and runs again once the call is over.
void TstVentanaMrw::RelojesQuietosDuranteLaLlamada() {
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = 1 WHERE ALBARANVENTA = 6");
    RespuestaMRW Lenta = RespuestaMRW::ErrorMRW(QStringLiteral("Parada aquí"));
    // A 50 ms timer would come due about six times in a 300 ms wait, enough to notice one that
    // still runs.
    Lenta.RetrasoMs = 300;
    falso_->Encolar(Lenta);
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        // A child of the window, because it is the waiting window's timers that have to stay
        // still.
        auto* Parpadeo = new QTimer(V.get());
        Parpadeo->setInterval(50);
        int Disparos = 0;
        int EnLlamada = 0;
        // Counts every tick, and apart from that those that fall while the fake is still holding
        // the request.
        connect(Parpadeo, &QTimer::timeout, [&] {
            ++Disparos;
            if (falso_->EnLlamada()) ++EnLlamada;
        });
        Parpadeo->start();
        V->Preparar();
        V->GrabarEnvio(6, false, QStringLiteral("AV"));
        QCOMPARE(falso_->Peticiones().size(), Antes + 1);
        QCOMPARE(EnLlamada, 0);
        QVERIFY(Parpadeo->isActive());
        // The count right after the call. Waiting for it to grow proves that the timer really runs
        // again, which isActive() alone would not.
        const int Tras = Disparos;
        QTRY_VERIFY(Disparos > Tras);
    }
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET DROPSHIPPING_SN = 0 WHERE ALBARANVENTA = 6");
}

// Opened from the main window filling the screen, the settings window shows centred over it at
// the size its show step gives it, whole on the screen.
void TstVentanaMrw::CentradaSobreLaPrincipal() {
    // The helper receives the way to open the window and returns a description of what is off,
    // empty if nothing is, which then serves as the failure text.
    const QString fuera = testsupport::FueraDeCentroAlAbrir(
        [this](QWidget* principal) { AbrirConfiguracionMRW(principal, piezas_); });
    QVERIFY2(fuera.isEmpty(), qPrintable(fuera));
}

QTEST_MAIN(TstVentanaMrw)
#include "tst_ventanamrw.moc"

void TstVentanaMrw::CuentaDropShippingAlMostrarSuPestana() {
    // Endings of both the DROPSHIPPING_ columns and the edits' names, listed in the order Tab must
    // follow. Valores matches them by position.
    const QStringList Columnas{"CODIGOCLIENTE", "CODIGOREMITENTE", "PASSWORDWS", "USUARIODWS",
                               "CODIGODEPARTAMENTO"};
    const QStringList Valores{"02811", "ABON-7", "secreto", "usuario.ds", "D07"};
    // Writes the five columns at once, for example DROPSHIPPING_CODIGODEPARTAMENTO = 'D07', with
    // NULL for a null value, so the same function can put the original row back exactly.
    auto Poner = [&](const QVariantList& V) {
        QStringList Sets;
        for (qsizetype I = 0; I < Columnas.size(); ++I)
            Sets << "DROPSHIPPING_" + Columnas.at(I) + " = " +
                        (V.at(I).isNull() ? QStringLiteral("NULL") : "'" + V.at(I).toString() + "'");
        Ejecutar("UPDATE TRANS_AGENCIASINTEGRACION SET " + Sets.join(", ") +
                 " WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
    };
    QVariantList Antes;
    {
        db::Transaction t(host_->database());
        // The first prefix is written out and join() supplies the others:
        // "DROPSHIPPING_CODIGOCLIENTE, DROPSHIPPING_CODIGOREMITENTE" and so on.
        Antes = testsupport::Fila(t, "SELECT DROPSHIPPING_" + Columnas.join(", DROPSHIPPING_") +
                                         " FROM TRANS_AGENCIASINTEGRACION "
                                         "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
        t.commit();
    }
    QCOMPARE(Antes.size(), Columnas.size());
    Poner(QVariantList(Valores.begin(), Valores.end()));
    // Declared before the window, so it runs after the window is gone, and also when a check ends
    // the test early.
    const auto Reponer = qScopeGuard([&] { Poner(Antes); });
    auto V = Ventana();
    V->Preparar();
    V->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(V.get()));
    // Searches again on each call instead of keeping pointers, because the edits do not exist
    // until their tab is shown.
    auto Edit = [&](const QString& Columna) {
        return V->findChild<TvdDBEdit*>("vdDBEditDROPSHIPPING_" + Columna);
    };
    // a send never shows the second account, so its fields wait for its tab
    QVERIFY(!Edit(Columnas.at(0)));
    QCOMPARE(V->PageControlWS->tabText(1), QStringLiteral("  DropShipping  "));
    V->PageControlWS->setCurrentIndex(1);
    // there and shown at once, with the row's values, before the window paints again
    for (qsizetype I = 0; I < Columnas.size(); ++I) {
        TvdDBEdit* E = Edit(Columnas.at(I));
        QVERIFY2(E, qPrintable(Columnas.at(I)));
        QVERIFY(E->isVisible());
        QCOMPARE(E->text(), Valores.at(I));
        // Only the password is masked; the other four show their text.
        QCOMPARE(E->echoMode(),
                 Columnas.at(I) == "PASSWORDWS" ? QLineEdit::Password : QLineEdit::Normal);
        QVERIFY(E->etiqueta1());
        QVERIFY(E->etiqueta1()->isVisible());
    }
    // Tab goes through them in order from the tabs, then on to the printer as before
    V->PageControlWS->tabBar()->setFocus();
    QTRY_VERIFY(V->PageControlWS->tabBar()->hasFocus());
    // Starting from the tab bar, five presses of Tab must visit the five edits in the order of
    // Columnas, and a sixth reaches the printer.
    for (const QString& Columna : Columnas) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Edit(Columna));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), V->cmbPrinters);
    // what is typed there is saved by "Aceptar"
    TvdDBEdit* Cliente = Edit(Columnas.at(0));
    Cliente->setFocus();
    QTRY_VERIFY(Cliente->hasFocus());
    // Selects the loaded "02811" so that typing replaces it instead of adding to it.
    Cliente->selectAll();
    QTest::keyClicks(Cliente, "55501");
    // click() does not move the focus, so it is moved first, and the edit is left as it would be
    // by a user pressing the button.
    V->BotonAceptar->setFocus();
    V->BotonAceptar->click();
    // A separate transaction again, so the value found is one that "Aceptar" has committed.
    db::Transaction t(host_->database());
    QCOMPARE(testsupport::Fila(t, "SELECT DROPSHIPPING_CODIGOCLIENTE FROM "
                                  "TRANS_AGENCIASINTEGRACION WHERE ID_TRANS_AGENCIASINTEGRACION = 4")
                 .at(0)
                 .toString(),
             QStringLiteral("55501"));
    t.commit();
}
