// The SEUR settings and send window on a host database with the module's schema and sample
// documents, sending to the fake SEUR services.
#include "components/controles/tvddbedit.h"
#include "couriers/comunmensajeria.h"
#include "couriers/seur/TFormConfiguracionEnviosSEUR.h"
#include "fakes/falsoseur.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/esquema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using fakes::FalsoSEUR;
using fakes::RespuestaSEUR;

namespace {

// Envio.Hoy hands out this fixed date, so the shipment date that AlbaranPorLaVentana reads back
// does not depend on the day the tests run.
const QDate kHoy(2026, 3, 9);
// The doubled backslash puts four plain characters, a backslash and 027, at the start. The tests
// expect them unchanged in the database and at the printer, so nothing on the way may decode them.
const QString kTraza = QStringLiteral("\\027^XA^FDEtiqueta^FS^XZ");

}  // namespace

// Qt Test runs the slots in the order they are declared, on one object with one database, one main
// window and one fake service. What a test writes to the database stays for those after it, so
// tests that edit the settings row either cancel or put it back, and a new test belongs before the
// one that deletes it.
class TstVentanaSeur : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void AlbaranPorLaVentana();
    void DevolucionSinLlamador();
    void EtiquetaQueNoCabe();
    void Reimpresion();
    void DocumentoInexistente();
    void ContrasenaOculta();
    void CarpetaSinBaseDeDestinos();
    void ContadorReiniciado();
    void AceptarGrabaYCerrarNo();
    void CerrarGuardaLaImpresora();
    void CapturasDeLosPaneles();
    void ModalDesdeElMenu();
    void Ayudas();
    void SinFilaSeAnadeConLosValores();

private:
    QVariantList Envio(const QString& Donde);
    QVariant Valor(const QString& Sql);
    void Ejecutar(const QString& Sql);
    QStringList AvisosNuevos() const;
    std::unique_ptr<TFormConfiguracionEnviosSEUR> Ventana();

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<FalsoSEUR> falso_;
    // The pieces given to each window. A test that needs other behaviour changes a copy, as
    // CerrarGuardaLaImpresora does, so that the rest keep the recording versions.
    PiezasSEUR piezas_;
    // One entry per raw print, as printer, bar and text: "Etiquetas|^XA...".
    QStringList impresiones_;
    QStringList conexiones_;
    // Printer indexes, not names, in the order the window asked to save them.
    std::vector<int> guardadas_;
    // Counts just the Finalizar calls that ask to close. A call with false adds nothing, so 0 does
    // not mean that Finalizar was not called.
    int terminados_ = 0;
    // Size of the message record when the current test began; AvisosNuevos starts reading there.
    qsizetype avisosAntes_ = 0;
};

// Runs in a transaction of its own and commits before returning, so the window under test, which
// works through the main window's connection, can see the change.
void TstVentanaSeur::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, Sql);
    t.commit();
}

// A new transaction for each read sees what the window has committed by then. An edit still
// pending in the window's dataset does not show here, and that is what lets the tests tell a saved
// value from a typed one.
QVariant TstVentanaSeur::Valor(const QString& Sql) {
    db::Transaction t(host_->database());
    const QVariant V = testsupport::Valor(t, Sql);
    t.commit();
    return V;
}

// Donde is appended as it is after WHERE, so it must be a full condition on the alias AUX. Callers
// use the result by position: 0 number, 1 tracking, 2 status, 3 date, 4 modified mark, 5 stored
// label.
QVariantList TstVentanaSeur::Envio(const QString& Donde) {
    db::Transaction t(host_->database());
    const QVariantList Fila = testsupport::Fila(
        t, QStringLiteral("SELECT AUX.INTEGRACION_NALBARAN, AUX.TRACKLING, AUX.STATUSENVIO, "
                          "AUX.FECHAENVIO, AUX.ENVIOWSMODIFICADO_SN, AUX.SEUR_TRAZA_ETIQUETA "
                          "FROM ALBARANESVENTA_AUX AUX WHERE ") +
               Donde);
    t.commit();
    return Fila;
}

// The message service keeps its record for the whole run. If 12 messages were there when init ran,
// reading starts at index 12, so a test sees none of its predecessors' notices.
QStringList TstVentanaSeur::AvisosNuevos() const {
    QStringList S;
    const auto& R = mensajes_->recorded();
    for (qsizetype I = avisosAntes_; I < R.size(); ++I) S << R[I].text;
    return S;
}

// The order matters: the message service comes first so that anything raised during start-up is
// recorded, then the database, because the main window needs its path, and then the links between
// the data modules and that window's connection.
void TstVentanaSeur::initTestCase() {
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // The arguments go by position. The third is the path of the temporary host database, followed
    // later by the fixture's user and password, so the main window opens the same database that
    // Ejecutar and Valor use.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
    // Both modules borrow the database and transaction that belong to the main window, so it has
    // to exist before they are linked and before the companies table is opened.
    datos_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    comunes_->AbrirtEmpresas();

    carpeta_ = std::make_unique<QTemporaryDir>();
    // The settings files are looked up in this temporary folder, so the tests neither read nor
    // change the settings of an installed program.
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    QDir(carpeta_->path()).mkdir(QStringLiteral("SEUR_XML"));
    falso_ = std::make_unique<FalsoSEUR>();
    files::IniFile Ini(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")));
    // The service addresses are asked of the fake object, which therefore has to be built before
    // the settings are written.
    Ini.writeString("SEUR", "DireccionEtiquetas", falso_->DireccionEtiquetas());
    Ini.writeString("SEUR", "DireccionManifiesto", falso_->DireccionManifiesto());
    Ini.writeString("SEUR", "EspacioNombresEtiquetas", FalsoSEUR::EspacioEtiquetas());
    Ini.writeString("SEUR", "EspacioNombresManifiesto", FalsoSEUR::EspacioManifiesto());
    Ini.writeString("Impresion", "Sistema", "Captura");
    // The position in this list is the index used by the printer pieces: 0 is Oficina and 1 is
    // Etiquetas.
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "CarpetaCaptura", "capturas");

    // Starts from the program's own pieces and replaces some of them; whatever is not assigned
    // below keeps its real behaviour.
    piezas_ = PiezasProgramaSEUR();
    // Index 1 makes the window start on Etiquetas, the name the print records are expected to
    // carry.
    piezas_.AplicarImpresoraEtiquetas = [] { return 1; };
    piezas_.GuardarImpresoraEtiquetas = [this](int I) { guardadas_.push_back(I); };
    piezas_.ConectarBDSeur = [this](const QString& C) { conexiones_ << C; };
    piezas_.Finalizar = [this](bool Cerrar) { terminados_ += Cerrar ? 1 : 0; };
    // Returning true reports a successful print, so the window goes on to its printed notice. The
    // error text argument is left untouched.
    piezas_.Envio.ImprimirRaw = [this](const QString& Impresora, const QString& Texto, QString*) {
        impresiones_ << Impresora + u'|' + Texto;
        return true;
    };
    piezas_.Envio.Hoy = [] { return kHoy; };
    // Runs the task at once in the calling thread. Tests can then check results right after
    // GrabarEnvio returns, with no event loop or waiting.
    piezas_.Envio.EnSegundoPlano = [](const std::function<void()>& T) { T(); };
    piezas_.Envio.Cliente = http::Client(http::Timeouts{2000, 2000});
}

// The main window goes before the data modules and the database it has open. The message service
// is withdrawn last, so a notice raised while the others are destroyed still has a receiver, and
// before the object itself dies with the test class.
void TstVentanaSeur::cleanupTestCase() {
    falso_.reset();
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
    qunsetenv("RUVALO_DIR");
}

// Clears what the pieces recorded. The fake's request list and the database are not reset, which
// is why tests note the number of requests before acting and compare against it.
void TstVentanaSeur::init() {
    impresiones_.clear();
    conexiones_.clear();
    guardadas_.clear();
    terminados_ = 0;
    avisosAntes_ = mensajes_->recorded().size();
}

// The window has no parent, so the returned pointer is its sole owner. It comes neither shown nor
// prepared: callers go on with Inicializar to work unseen, or with show when visibility or clicks
// matter.
std::unique_ptr<TFormConfiguracionEnviosSEUR> TstVentanaSeur::Ventana() {
    return std::make_unique<TFormConfiguracionEnviosSEUR>(nullptr, piezas_);
}

void TstVentanaSeur::AlbaranPorLaVentana() {
    falso_->Encolar(RespuestaSEUR::Exito("28083100004444", "EXP-4", kTraza));
    // The requests so far; the one sent by this test will be at this index.
    const size_t Antes = falso_->Peticiones().size();
    {
        // The inner block destroys the window before the checks, so they look at what remains in
        // the database and the records.
        auto V = Ventana();
        V->Inicializar();
        QCOMPARE(V->cmbPrinters1->currentText(), QString("Etiquetas"));
        // The second argument reaches Finalizar: true here ends with terminados_ at 1, while the
        // tests that pass false leave it at 0.
        V->GrabarEnvio(4, true, "AV");
        QVERIFY(V->EnvioOK());
    }
    const auto P = falso_->Peticiones().at(Antes);
    // The fake collects its objections to the request in Problemas; joining them makes a failure
    // say what was wrong with it.
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join("; ")));
    QCOMPARE(P.Valor("in0"), QString("levante_demo"));
    QCOMPARE(P.Valor("in2"), QString("ZEBRA"));
    QCOMPARE(P.Bultos.size(), size_t(3));
    QCOMPARE(P.Bultos[0][7].second, QString("2.50"));  // pesoBulto
    const QVariantList Fila = Envio(
        "AUX.IDALBARANESVENTA_AUX = (SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE "
        "IDALBARANESVENTA = 4)");
    QCOMPARE(Fila.value(0).toString(), QString("EXP-4"));
    QCOMPARE(Fila.value(1).toString(), QString("28083100004444"));
    QCOMPARE(Fila.value(2).toInt(), 1);
    // The column holds the day alone: 9 March 2026 at midnight, compared as UTC so that the
    // machine's time zone cannot shift it.
    QCOMPARE(Fila.value(3).toDateTime(), QDateTime(kHoy, QTime(0, 0), Qt::UTC));
    QCOMPARE(Fila.value(4).toInt(), 1);
    QCOMPARE(Fila.value(5).toString(), kTraza);
    QCOMPARE(impresiones_, QStringList{"Etiquetas|" + kTraza});
    // The order is part of the check: the label's notice comes before the one for the shipment.
    QCOMPARE(AvisosNuevos(), (QStringList{seur::kEtiquetaImpresa, seur::kEnvioSEURCorrecto}));
    QCOMPARE(mensajes_->recorded().last().caption, QString("Transportes"));
    QCOMPARE(terminados_, 1);
    // The window was destroyed without its close button, and that path must not save a printer
    // choice.
    QVERIFY(guardadas_.empty());
}

void TstVentanaSeur::DevolucionSinLlamador() {
    // an occasional customer's return: CLIENTES is a left join
    Ejecutar("UPDATE ALBARANESVENTA_AUX SET PESO = 3 WHERE ID_CABRMACLIENTE = 2");
    falso_->Encolar(RespuestaSEUR::Exito("28083100002222", "EXP-R2", kTraza));
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Inicializar();
        // An exception here is turned into a failure that shows its text, which says more than an
        // escaped exception would.
        try {
            V->GrabarEnvio(2, false, "RMA");
        } catch (const std::exception& E) {
            QFAIL(E.what());
        }
    }
    QCOMPARE(falso_->Peticiones().size(), Antes + 1);
    const auto P = falso_->Peticiones().at(Antes);
    QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join("; ")));
    // A return is found by its own key, not through a delivery note as in the other tests.
    QCOMPARE(Envio("AUX.ID_CABRMACLIENTE = 2").value(1).toString(), QString("28083100002222"));
    QCOMPARE(terminados_, 0);
}

// A label of 40000 characters is too long to be stored, yet the shipment has already been
// accepted. The test expects tracking and status to be saved, the label column to stay null, the
// label to be printed once, and a warning that it cannot be reprinted.
void TstVentanaSeur::EtiquetaQueNoCabe() {
    const QString Larga(40000, u'A');
    falso_->Encolar(RespuestaSEUR::Exito("28083100006666", "EXP-6", Larga));
    {
        auto V = Ventana();
        V->Inicializar();
        V->GrabarEnvio(1, false, "AV");
    }
    const QVariantList Fila = Envio(
        "AUX.IDALBARANESVENTA_AUX = (SELECT ALBARANVENTA_AUX FROM ALBARANESVENTA WHERE "
        "IDALBARANESVENTA = 1)");
    QCOMPARE(Fila.value(1).toString(), QString("28083100006666"));
    QCOMPARE(Fila.value(2).toInt(), 1);
    QVERIFY(Fila.value(5).isNull());
    QCOMPARE(impresiones_.size(), 1);
    const QStringList Avisos = AvisosNuevos();
    QVERIFY(Avisos.contains(seur::kEnvioSEURCorrecto));
    // Looks for a fragment in any of the notices, so neither the full wording nor the position of
    // the warning is fixed here.
    QVERIFY(std::any_of(Avisos.begin(), Avisos.end(),
                        [](const QString& T) { return T.contains("no se podrá reimprimir"); }));
}

// "REIMP" prints the label stored with the sample document and sends nothing, so no answer is
// queued in the fake. The label notice must be the sole one: a shipment notice would mean it had
// been sent again.
void TstVentanaSeur::Reimpresion() {
    const size_t Antes = falso_->Peticiones().size();
    {
        auto V = Ventana();
        V->Inicializar();
        V->GrabarEnvio(3, true, "REIMP");
    }
    QCOMPARE(falso_->Peticiones().size(), Antes);
    QCOMPARE(impresiones_, QStringList{"Etiquetas|^XA^FO50,50^A0N,40,40^FD28083100001019^FS^XZ"});
    QCOMPARE(AvisosNuevos(), QStringList{seur::kEtiquetaImpresa});
    QCOMPARE(terminados_, 1);
}

void TstVentanaSeur::DocumentoInexistente() {
    const size_t Antes = falso_->Peticiones().size();
    auto V = Ventana();
    V->Inicializar();
    // The window reports a missing document by throwing. QFAIL covers the case where it returns
    // normally, and the number in the message lets the user tell which document failed.
    try {
        V->GrabarEnvio(999, true, "AV");
        QFAIL("a missing note was sent");
    } catch (const std::runtime_error& E) {
        QVERIFY(QString::fromUtf8(E.what()).contains("999"));
    }
    QCOMPARE(falso_->Peticiones().size(), Antes);
    QCOMPARE(terminados_, 0);
}

void TstVentanaSeur::ContrasenaOculta() {
    auto V = Ventana();
    V->Inicializar();
    QCOMPARE(V->vdDBEditPasswordWS->echoMode(), QLineEdit::Password);
    QCOMPARE(V->windowTitle(), QString("Configuración de envíos a SEUR"));
}

void TstVentanaSeur::CarpetaSinBaseDeDestinos() {
    QTemporaryDir Otra;
    auto V = Ventana();
    V->Inicializar();
    V->DirectoryEditRutaFichero->setText(Otra.path());
    // Emitted by hand to stand for the user leaving the field, which is when the window checks the
    // folder.
    emit V->DirectoryEditRutaFichero->editingFinished();
    QCOMPARE(AvisosNuevos().size(), 1);
    QVERIFY(AvisosNuevos()[0].contains("DESTINOS_SEUR.mdb es necesario"));
    // The missing file causes a notice but does not stop the change: the connection is rebuilt and
    // the field takes the new folder all the same.
    QCOMPARE(conexiones_, QStringList{Otra.path()});
    QCOMPARE(Datos->tAgenciasIntegracion.fieldByName("RUTAFICHEROENVIO").asString(), Otra.path());
    // with the file there: no notice, the connection rebuilt again
    QTemporaryDir ConBase;
    // An empty file is enough, since the check is for its presence and not its contents.
    QFile(ConBase.filePath("DESTINOS_SEUR.mdb")).open(QIODevice::WriteOnly);
    V->DirectoryEditRutaFichero->setText(ConBase.path());
    emit V->DirectoryEditRutaFichero->editingFinished();
    // Still 1 because the count runs from the start of the test; a second notice would make it 2.
    QCOMPARE(AvisosNuevos().size(), 1);
    QCOMPARE(conexiones_, (QStringList{Otra.path(), ConBase.path()}));
    // Drops the pending edit so that a temporary folder, soon deleted, is not left as the path in
    // the settings row.
    Datos->tAgenciasIntegracion.cancel();
}

// Two steps: leaving the spin box only gives a notice about the changed counter, and the button
// then applies it. Both the label and the counter read through the data module must show 4321.
void TstVentanaSeur::ContadorReiniciado() {
    auto V = Ventana();
    V->Inicializar();
    V->SpinEtiquetasDesde->setValue(4321);
    emit V->SpinEtiquetasDesde->editingFinished();
    QCOMPARE(AvisosNuevos().size(), 1);
    QVERIFY(AvisosNuevos()[0].contains("Ha cambiado el contador de etiquetas."));
    QTest::mouseClick(V->vdbtnInicializarEtiquetas, Qt::LeftButton);
    QCOMPARE(V->LabelContadorEtiquetas->text(), QString("4321"));
    QCOMPARE(Datos->ContadorSEUR(3, 0), 4321);
    Datos->tAgenciasIntegracion.cancel();
}

void TstVentanaSeur::AceptarGrabaYCerrarNo() {
    // Kept so that the sample row can be restored at the end for the later tests.
    const QString Antes =
        Valor(
            "SELECT USUARIODWS FROM TRANS_AGENCIASINTEGRACION WHERE CLAVEINTEGRACION = '01' "
            "AND ID_EMPRESA = 1")
            .toString();
    {
        auto V = Ventana();
        // Showing the window is enough to open the row for editing; Inicializar is not called
        // here.
        V->show();
        QVERIFY(Datos->tAgenciasIntegracion.editing());
        Datos->tAgenciasIntegracion.fieldByName("USUARIODWS").setValue("usuario_nuevo");
        QTest::mouseClick(V->BitBtnAceptar, Qt::LeftButton);
        QVERIFY(V->isVisible());  // stays open
        // Read in a separate transaction, so finding the new name shows that Aceptar committed it
        // rather than just posting it to the dataset.
        QCOMPARE(Valor("SELECT USUARIODWS FROM TRANS_AGENCIASINTEGRACION WHERE "
                       "CLAVEINTEGRACION = '01' AND ID_EMPRESA = 1")
                     .toString(),
                 QString("usuario_nuevo"));
        // Typed after the accepted value and never accepted itself; Cerrar must discard it,
        // leaving "usuario_nuevo" in the table.
        Datos->tAgenciasIntegracion.fieldByName("USUARIODWS").setValue("otro");
        QTest::mouseClick(V->BitBtnCerrar, Qt::LeftButton);
        QVERIFY(!V->isVisible());
    }
    QCOMPARE(Valor("SELECT USUARIODWS FROM TRANS_AGENCIASINTEGRACION WHERE CLAVEINTEGRACION = "
                   "'01' AND ID_EMPRESA = 1")
                 .toString(),
             QString("usuario_nuevo"));
    Ejecutar(QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET USUARIODWS = '%1' WHERE "
                            "CLAVEINTEGRACION = '01' AND ID_EMPRESA = 1")
                 .arg(Antes));
    // The two clicks together save the printer once, with the index 1 that was applied at the
    // start.
    QCOMPARE(guardadas_, std::vector<int>{1});
}

void TstVentanaSeur::CerrarGuardaLaImpresora() {
    PiezasSEUR P = piezas_;
    // Puts the program's real printer pieces back in a copy, so this test goes through the
    // settings file instead of the recorder.
    P.AplicarImpresoraEtiquetas = PiezasProgramaSEUR().AplicarImpresoraEtiquetas;
    P.GuardarImpresoraEtiquetas = PiezasProgramaSEUR().GuardarImpresoraEtiquetas;
    TFormConfiguracionEnviosSEUR V(nullptr, P);
    V.show();
    V.cmbPrinters1->setCurrentIndex(1);
    QTest::mouseClick(V.BitBtnCerrar, Qt::LeftButton);
    files::IniFile Ini(QDir(carpeta_->path()).filePath("Config_Envios_SEUR.ini"));
    // The choice is stored as the combo's index written as text, "1" for Etiquetas, so it depends
    // on the order of the printer list.
    QCOMPARE(Ini.readString("SEURB46000001", "IMPRESORAETIQUETAS"), QString("1"));
}

void TstVentanaSeur::CapturasDeLosPaneles() {
    auto V = Ventana();
    // A child widget counts as visible only when its window is shown, so the panel checks need
    // this first.
    V->show();
    // True selects the web service panel and false the label data panel. The two exclude each
    // other, and the version text changes with them.
    V->MostrarPaneles(true);
    QVERIFY(V->PanelWS->isVisible());
    QVERIFY(!V->PanelDatosEtiquetas->isVisible());
    QCOMPARE(V->LabelVersion->text(), QString("Versión 1.1 - Noviembre 2012"));
    V->grab().save("/tmp/seur_panel_ws.png");
    V->MostrarPaneles(false);
    QVERIFY(!V->PanelWS->isVisible());
    QVERIFY(V->PanelDatosEtiquetas->isVisible());
    QCOMPARE(V->LabelVersion->text(), QString("Seur  V.8 y 9 Enero 2010"));
    V->grab().save("/tmp/seur_panel_fichero.png");
    QTest::mouseClick(V->BitBtnCerrar, Qt::LeftButton);
}

void TstVentanaSeur::ModalDesdeElMenu() {
    // Queued before the window opens, because AbrirConfiguracionSEUR does not return until it is
    // closed. The timer fires inside the modal loop and works the window from there.
    QTimer::singleShot(0, [] {
        auto* V = qobject_cast<TFormConfiguracionEnviosSEUR*>(QApplication::activeModalWidget());
        QVERIFY(V);
        QCOMPARE(Datos->tAgenciasIntegracion.state(), data::State::Edit);
        V->cmbPrinters1->setCurrentIndex(0);
        V->BitBtnCerrar->click();
    });
    QCOMPARE(AbrirConfiguracionSEUR(nullptr, piezas_), int(QDialog::Rejected));
    // After closing, the row must no longer be in edit, or the next opening would start from a
    // leftover edit.
    QCOMPARE(datos_->tAgenciasIntegracion.state(), data::State::Browse);
    QCOMPARE(guardadas_, std::vector<int>{0});
}

void TstVentanaSeur::Ayudas() {
    auto V = Ventana();
    V->show();
    QTest::mouseClick(V->vdBotonAyuda, Qt::LeftButton);
    QTest::mouseClick(V->vdBotonInfoQR, Qt::LeftButton);
    const auto& R = mensajes_->recorded();
    // The two clicks add two messages in order, so the general help is second to last. The space
    // at the end of its caption is part of the expected text.
    QCOMPARE(R[R.size() - 2].caption, QString("Configuración envíos SEUR "));
    QVERIFY(R[R.size() - 2].text.startsWith("Información General:"));
    QVERIFY(R[R.size() - 2].text.contains("C:\\KESTRELSQL\\SEUR"));
    QCOMPARE(R.last().caption, QString("Ruvalo SEUR."));
    QVERIFY(R.last().text.contains("\"ZEBRA\""));
    QTest::mouseClick(V->BitBtnCerrar, Qt::LeftButton);
}

// Last: it removes the sample row.
void TstVentanaSeur::SinFilaSeAnadeConLosValores() {
    // Closed before the row is deleted, so that Inicializar has to open the table again and finds
    // no row instead of a buffered one.
    Datos->tAgenciasIntegracion.close();
    Ejecutar(
        "DELETE FROM TRANS_AGENCIASINTEGRACION WHERE CLAVEINTEGRACION = '01' AND "
        "ID_EMPRESA = 1");
    {
        auto V = Ventana();
        // Aceptar is not clicked, yet the row is found by the separate read below: the missing row
        // is added and committed without the user confirming it.
        V->Inicializar();
    }
    // Called on the spot so that the read transaction ends before the comparisons.
    const QVariantList Fila = [&] {
        db::Transaction t(host_->database());
        const QVariantList F = testsupport::Fila(
            t,
            "SELECT SEUR_IMPRESORA_MARCA, SEUR_IMPRESORA_MODELO, "
            "SEUR_FORMATO_IMPRESION_ETIQUETA, SEUR_IMPRESION_WS, COMPROBANTEENTREGA FROM "
            "TRANS_AGENCIASINTEGRACION WHERE CLAVEINTEGRACION = '01' AND ID_EMPRESA = 1");
        t.commit();
        return F;
    }();
    QCOMPARE(Fila.value(0).toString(), QString("ZEBRA"));
    QCOMPARE(Fila.value(1).toString(), QString("LP2844-Z"));
    QCOMPARE(Fila.value(2).toString(), QString("2C"));
    QCOMPARE(Fila.value(3).toInt(), 1);
    // The default is a single space, neither null nor empty.
    QCOMPARE(Fila.value(4).toString(), QString(" "));
}

// Builds a QApplication, which the windows need, and runs the slots. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstVentanaSeur)
#include "tst_ventanaseur.moc"
