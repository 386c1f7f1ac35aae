// The shipment window hosted in the main window, offscreen: opened by the mode "Expediciones"
// for a client, it applies the selection and opens the grouping dialog after its two timers;
// the selection controls make the applied selection stale.
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormAgruparExpediciones.h"
#include "shipments/TFormExpediciones.h"
#include "components/controles/tvdradiogroup.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/db/transaction.h"
#include "support/esquema.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestVentanaExpediciones : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modoExpedicionesParaUnCliente();
    void seleccionPendienteTrasUnCambio();
    void confirmarDesdeLaVentana();

private:
    void arrancar(const QString& modo, const QString& cliente);
    bool dialogoAgrupacionMostrado() const;

    QTemporaryDir carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

void TestVentanaExpediciones::init() {
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    files::IniFile(QDir(carpeta_.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    mensajes_->setEcho(true);
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    RegistrarVentanaExpediciones();
}

void TestVentanaExpediciones::cleanup() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    Fabricas() = FabricasVentanas();
    ui::setMessages(nullptr);
}

void TestVentanaExpediciones::arrancar(const QString& modo, const QString& cliente) {
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", modo,
                    cliente, "0", "0", "A01"});
    principal_->show();
}

bool TestVentanaExpediciones::dialogoAgrupacionMostrado() const {
    for (const ui::Message& m : mensajes_->recorded())
        if (m.kind == ui::MessageKind::Dialog && m.caption == "Agrupación de Expediciones")
            return true;
    return false;
}

void TestVentanaExpediciones::modoExpedicionesParaUnCliente() {
    mensajes_->addAnswers({"&Cerrar"});
    arrancar("Expediciones", "1");
    QTRY_VERIFY(dialogoAgrupacionMostrado());
    auto* f = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    QVERIFY(f);
    QCOMPARE(f->IdCliente, 1);
    QVERIFY(f->RadioButtonClientes->isChecked());
    QCOMPARE(f->LabelNombreClientes->text(), QString("Ferretería Centro"));
    QCOMPARE(f->LabelNombreAlmacenes->text(), QString("Almacén Central"));
    QCOMPARE(f->idAlmacen, 1);
    // the list was applied again after the dialog: client 1's pending notes 1, 2, 4 and return 1
    QCOMPARE(f->Lista().vacio, 0);
    QTRY_COMPARE(datos_->RxExpediciones.recordCount(), 4);
    QVERIFY(!f->Lista().SeleccionPendiente());
    QVERIFY(f->BitBtnAceptar->isEnabled());
    QVERIFY(!f->SpeedButtonSeleccion->isEnabled());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Selección"));
    QVERIFY(!f->BitBtnSEUR->isVisible());
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
}

void TestVentanaExpediciones::seleccionPendienteTrasUnCambio() {
    arrancar("", "0");
    auto* f = new TFormExpediciones;
    std::unique_ptr<TFormExpediciones> ventana(f);
    f->Lista().DesactivarSeleccion();
    QVERIFY(!f->Lista().SeleccionPendiente());
    // a change made by program counts as the user's
    f->vdRadioGroupPeso->setItemIndex(0);
    QVERIFY(f->Lista().SeleccionPendiente());
    QVERIFY(f->SpeedButtonSeleccion->isEnabled());
    QCOMPARE(f->SpeedButtonSeleccion->text(), QString("Aplicar"));
    QVERIFY(!f->BitBtnAceptar->isEnabled());
    f->Lista().DesactivarSeleccion();
    f->RadioGroupModos->setItemIndex(1);
    QVERIFY(f->Lista().SeleccionPendiente());
    QVERIFY(!f->CheckBoxFecha->isChecked());
    QCOMPARE(datos_->RxExpediciones.fieldByName("Seleccionar").displayLabel(), QString("Confirmado"));
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    f->RadioGroupModos->setItemIndex(0);
    QVERIFY(f->CheckBoxFecha->isChecked());
    QCOMPARE(datos_->RxExpediciones.fieldByName("Seleccionar").displayLabel(), QString("Seleccionar"));
}

void TestVentanaExpediciones::confirmarDesdeLaVentana() {
    arrancar("", "0");
    std::unique_ptr<TFormExpediciones> f(new TFormExpediciones);
    // without agency and warehouse nothing is confirmed
    f->BitBtnAceptar->setEnabled(true);
    f->BitBtnAceptar->click();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Para confirmar la expedición debe\r\n elegir una agencia y un almacén."));
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    QCOMPARE(f->idAgencia, 5);
    QCOMPARE(f->LabelNombreAgencia->text(), QString("TRANSPORTES PROPIOS"));
    QVERIFY(f->BitBtnAgruparExpediciones->isHidden());
    f->RadioButtonAlmacen->setChecked(true);
    f->vdDBEditLookupAlmacen->CargarDataSetResultadoSinVentana("A01", true, false, false);
    QCOMPARE(f->idAlmacen, 1);
    f->SpeedButtonSeleccion->click();
    QCOMPARE(f->Lista().vacio, 0);
    // notes 1 and 2, the label and returns 1 and 2 go by agency 5
    QCOMPARE(datos_->RxExpediciones.recordCount(), 5);
    QCOMPARE(f->LabelTotalBultos->text(), QString::number(datos_->TotalBultosExpedicion));
    QVERIFY(f->BitBtnAceptar->isEnabled());
    // a title click sorts the list on that column once confirmed
    mensajes_->addAnswers({"Aceptar"});
    OrdenarRejillaPorCampo(*f->vdDBGridExpediciones, "Peso");
    QCOMPARE(mensajes_->recorded().last().text,
             QString("\n\r¿ Desea Ordenar por el campo: Peso Ascendentemente ?"));
    data::DataSet& l = datos_->RxExpediciones;
    double anterior = -1;
    for (l.first(); !l.eof(); l.next()) {
        QVERIFY(l.fieldByName("Peso").asFloat() >= anterior);
        anterior = l.fieldByName("Peso").asFloat();
    }
    // the expanded row shows its shipment's document
    l.first();
    f->MostrarDocumentos(true);
    QVERIFY(!f->vdDBGridMasInfo->isHidden());
    QCOMPARE(datos_->RxExpedionesAgrupacion.recordCount(), 1);
    f->MostrarDocumentos(false);
    QVERIFY(!datos_->RxExpedionesAgrupacion.active());
    mensajes_->addAnswers({"Aceptar", "Sí"});
    f->BitBtnAceptar->click();
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    principal_->IBTTransportes.commitRetaining();
    db::Transaction t(host_->database());
    QCOMPARE(testsupport::Valor(t, "SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE STATUSENVIO = 1 "
                                   "AND AGENCIATRANSPORTE = 5 AND ALMACEN = 1 "
                                   "AND FECHAENVIO IS NOT NULL").toInt(),
             // notes 1, 2 and 8, the label and return 1; return 2 is not in state "C"
             5);
    t.commit();
    QCOMPARE(datos_->RxExpediciones.recordCount(), 0);
    // in mode "Todo" the dialog is refused
    f->RadioGroupModos->setItemIndex(2);
    f->BitBtnAceptar->setEnabled(true);
    f->BitBtnAceptar->click();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Debe elegir los paquetes pendientes o los enviados."));
}

QTEST_MAIN(TestVentanaExpediciones)
#include "tst_ventanaexpediciones.moc"
