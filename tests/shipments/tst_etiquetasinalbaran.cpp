// The label dialog of a shipment without a delivery note, offscreen on the sample database:
// the recipient from a client, an address or a supplier, the agency and its key, the service
// list per key, the postal-code gate and the priced post. End states are read through an
// attachment of their own.
#include "components/boton/tvdboton.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbdatetimepicker.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "couriers/seur/configuracionseur.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/headless.h"
#include "shell/TDatos.h"
#include "shell/destinatarioetiqueta.h"
#include "shipments/TFormEtiquetasSinAlbaranAsociado.h"
#include "support/entornoexpediciones.h"
#include "support/esquema.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

using Dialogo = TFormEtiquetasSinAlbaranAsociado;

// Fills a lookup as a user does: types the code and leaves the field.
void teclear(TvdDBEditLookup* lookup, const QString& texto, QWidget* siguiente) {
    lookup->setFocus();
    // Selecting everything first makes the typed keys replace the old content; without it they
    // would be added to what the row already holds.
    lookup->selectAll();
    // keyClicks on an empty string sends no key at all, so the selected text would stay in the
    // field. Backspace deletes the selection, which is how the tests empty a field.
    if (texto.isEmpty())
        QTest::keyClick(lookup, Qt::Key_Backspace);
    else
        QTest::keyClicks(lookup, texto);
    // The tests read the dataset straight after this call, so the entry has to be taken over when
    // the focus leaves. The next widget must therefore be able to take the focus: visible, enabled
    // and in the active window.
    siguiente->setFocus();
}

// Same sequence for a plain edit: select, replace or erase, then leave the field so that the value
// reaches the dataset.
void teclear(TvdDBEdit* edit, const QString& texto, QWidget* siguiente) {
    edit->setFocus();
    edit->selectAll();
    if (texto.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, texto);
    siguiente->setFocus();
}

// Called first in the callbacks that type into the dialog, because focus changes only work as for
// a user once the window is active. A failed QVERIFY returns from this helper alone: the test is
// marked as failed, but the calling lambda goes on.
void mostrar(Dialogo& d) {
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
}

// Takes the local wall-clock digits and labels them UTC, the form in which the tests expect a
// FECHA to come back. At 10:00 in a zone two hours ahead, the plain local value would be the
// instant 08:00 UTC and comparing it with a stored 10:00 would be two hours out.
QDateTime reloj() {
    const QDateTime ahora = QDateTime::currentDateTime();
    return QDateTime(ahora.date(), ahora.time(), Qt::UTC);
}

}  // namespace

// Most tests share one scheme: put a row in the shipment dataset, install a callback in
// Dialogo::AlAbrir, queue the answers that will end the dialog, then call
// EditarEtiquetaSinAlbaranAsociado. The callback works the controls and copies what it sees into
// locals; the checks after the call use those locals, the dataset and a second connection.
// Callback and answers must be in place before the call, as the dialog runs inside it. The two
// "Envío a" tests build a Dialogo themselves and hook the memo through AlMostrarEnvioA instead.
class TestEtiquetaSinAlbaran : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void alMostrar();
    void sinCodigoPostal();
    void clienteDestinatarioAgenciaYClave_data();
    void clienteDestinatarioAgenciaYClave();
    void direccionCambiaSoloCodigoAgencia();
    void proveedor();
    void sentenciaServicioPorClave_data();
    void sentenciaServicioPorClave();
    void servicioVacioLimpia();
    void etiquetaAceptadaConPrevisto();
    void dobleClicYBotonesDeTeclas();
    void envioA_data();
    void envioA();
    void envioADeUnDestinatarioTecleado();

private:
    // Through an attachment of its own: what any other program sees.
    QVariantList testigo(const QString& sql);
    // For a query whose first column is all that matters. value(0) on an empty list gives an
    // invalid QVariant, which counts as null and converts to 0, instead of an out-of-range access.
    QVariant testigoValor(const QString& sql) { return testigo(sql).value(0); }
    // The shipment row of that id current (an id of no row: an empty dataset).
    void abrirExpedicion(int id);
    // A new label row, as the label window starts one.
    int nuevaEtiqueta();
    // Reads the program's own dataset, so it shows values that are not posted yet, numbers
    // included, as text. A null and an empty QString compare equal here; where the difference
    // matters, ask the field with isNull.
    QString campo(const char* nombre) {
        return e_->datos().tAlbaranesVenta_Aux.fieldByName(QString::fromLatin1(nombre)).asString();
    }

    // Built in init and destroyed in cleanup, so each test and each data row gets its own
    // environment object.
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    int proveedor_ = 0;  // the sample's shipment without a document, for a supplier
};

// Runs before each test function and before each row of a data-driven one.
void TestEtiquetaSinAlbaran::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    proveedor_ = e_->valor(
                       "SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                       "WHERE PROVEEDOR = 1")
                     .toInt();
    // toInt gives 0 for a missing value, so this stops the test early if the sample has no such
    // shipment, before later statements use the id 0.
    QVERIFY(proveedor_ > 0);
}

void TestEtiquetaSinAlbaran::cleanup() {
    // Both callbacks outlive the test that set them and hold references to its locals. Cleared
    // here, they can't be called by the next test with locals that are gone.
    Dialogo::AlAbrir() = nullptr;
    Dialogo::AlMostrarEnvioA() = nullptr;
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    // A test may end with the row still in insert or edit, on purpose or after a failed check. The
    // change is dropped before the close, and the dataset is closed before the environment that
    // owns it goes.
    if (t.active() && t.editing()) t.cancel();
    t.close();
    e_.reset();
}

// Sees committed data only, so a change that is still pending in the dialog's dataset does not
// show up here. Tests use this both ways: to prove that a row was written and that it was not.
QVariantList TestEtiquetaSinAlbaran::testigo(const QString& sql) {
    db::Database otra;
    otra.attach(e_->host().path(), fixtures::kUser, fixtures::kPassword);
    // Declared outside the block because the transaction has to be committed and destroyed before
    // the database is detached, while the result must outlive both.
    QVariantList v;
    {
        db::Transaction t(otra);
        v = testsupport::Fila(t, sql);
        t.commit();
    }
    otra.detach();
    return v;
}

// The dataset is closed before the parameter changes, so that the opening that follows runs the
// query for the new id rather than staying on the rows already fetched.
void TestEtiquetaSinAlbaran::abrirExpedicion(int id) {
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    t.close();
    t.setParam("IDALBARANESVENTA_AUX", id);
    e_->datos().AbrirdsAlbaranesVenta_Aux();
}

int TestEtiquetaSinAlbaran::nuevaEtiqueta() {
    // -1 matches no shipment, so the append starts from an empty dataset and the new row is the
    // only one.
    abrirExpedicion(-1);
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    t.append();
    t.fieldByName("PORTESPAGADOSSN").setValue(1);
    // The id is already in the field after the append, before any post. Tests keep it to look for
    // the row through testigo, whether they expect to find it or not.
    return t.fieldByName("IDALBARANESVENTA_AUX").asInteger();
}

void TestEtiquetaSinAlbaran::alMostrar() {
    // The row starts with values the opening must change: both flags at 1 and a date long past.
    // With the flags at 0 beforehand, the checks below would pass even if the dialog left them
    // alone.
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_MAIL_SN = 1, "
                         "DESTINATARIO_SMS_SN = 1, FECHA = '2020-01-01 10:00:00' "
                         "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(proveedor_));
    abrirExpedicion(proveedor_);
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    QCOMPARE(t.state(), data::State::Browse);
    // Taken before and after the run, the two clock readings bracket the date that the dialog puts
    // in the row.
    const QDateTime antes = reloj();
    QDateTime fecha;
    QString fechaMostrada;
    // Each flag starts at the opposite of what is expected, so the test also fails if the callback
    // never runs.
    bool clienteVisible = false, proveedorVisible = true;
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        fecha = t.fieldByName("FECHA").asDateTime();
        fechaMostrada = d.vdDBDateTimePickerFecha->text();
        clienteVisible = d.vdDBEditLookupCliente->isVisible();
        proveedorVisible = d.vdDBEditLookupProveedor->isVisible();
        QCOMPARE(d.windowTitle(), QString("Datos  Etiqueta Nueva"));
        QCOMPARE(d.LabelTitulo->text(), QString("Alta Nueva Etiqueta Sin Albarán Asociado"));
        // "Proveedor" shows the supplier lookup alone
        d.RadioGroupClienteProveedor->boton(1)->click();
        QVERIFY(d.vdDBEditLookupProveedor->isVisible());
        QVERIFY(!d.vdDBEditLookupCliente->isVisible());
        QVERIFY(!d.vdDBEditLookupDireccionEnvio->isVisible());
        QVERIFY(!d.LabelDireccionEnvio->isVisible());
    };
    e_->mensajes().addAnswers({"Cerrar"});
    // False is the answer for a dialog that was closed without accepting.
    QVERIFY(!EditarEtiquetaSinAlbaranAsociado());
    const QDateTime despues = reloj();

    // The row was in Browse before the call; the dialog put it into edit and leaves it so. That is
    // why the flags read 0 in the dataset below while the database still holds 1.
    QCOMPARE(t.state(), data::State::Edit);
    QVERIFY(antes <= fecha && fecha <= despues);
    // the date is shown without its time, which the field keeps
    QCOMPARE(fechaMostrada, fecha.date().toString("dd/MM/yyyy"));
    QCOMPARE(campo("DESTINATARIO_MAIL_SN"), QString("0"));
    QCOMPARE(campo("DESTINATARIO_SMS_SN"), QString("0"));
    QVERIFY(clienteVisible);
    QVERIFY(!proveedorVisible);
    // closing leaves the row to the caller: nothing is written
    QCOMPARE(testigo(QString("SELECT DESTINATARIO_MAIL_SN, DESTINATARIO_SMS_SN, FECHA "
                             "FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(proveedor_)),
             (QVariantList{1, 1, QDateTime(QDate(2020, 1, 1), QTime(10, 0), Qt::UTC)}));
}

void TestEtiquetaSinAlbaran::sinCodigoPostal() {
    const int id = nuevaEtiqueta();
    const QString aviso = "Es obligatorio rellenar el Código Postal de destino";
    bool abiertoTrasElBoton = false;
    // -1 is not the expected result: the check for 0 shows that the value was really read after
    // the refused click.
    int resultadoTrasElBoton = -1;
    QStringList avisosDelBoton;
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        teclear(d.vdDBEditLookupCliente, "C0001", d.vdDBEditNombre1);
        // Proves that the client filled in a postal code, so that the next line empties a field
        // that had one.
        QCOMPARE(campo("CPDESTINO_TRANSPORTE"), QString("28009"));
        teclear(d.vdDBEditCodigoPostal, "", d.vdDBEditPais);
        // Throws away the messages gathered so far; the next call then returns only what the click
        // on the button caused.
        e_->mensajesNuevos();
        d.BitBtnAceptar->click();
        avisosDelBoton = e_->mensajesNuevos();
        abiertoTrasElBoton = d.isVisible();
        resultadoTrasElBoton = d.result();
    };
    // asked again after the refused "&Aceptar", then cancelled
    e_->mensajes().addAnswers({"&Aceptar", "&Cancelar"});
    QVERIFY(!EditarEtiquetaSinAlbaranAsociado());

    QCOMPARE(avisosDelBoton, QStringList{aviso});
    QVERIFY(abiertoTrasElBoton);
    QCOMPARE(resultadoTrasElBoton, 0);
    const QStringList despues = e_->mensajesNuevos();
    // The order tells the story: the dialog is asked, "&Aceptar" is refused with the warning, and
    // the dialog is asked again and cancelled. The warning from the button is not in this list,
    // because the callback has already collected it.
    QCOMPARE(despues, (QStringList{"Alta Nueva Etiqueta Sin Albarán Asociado", aviso,
                                   "Alta Nueva Etiqueta Sin Albarán Asociado"}));
    // A cancelled new label stays in insert for the caller to settle, and the count below shows
    // that no row reached the database.
    QCOMPARE(e_->datos().tAlbaranesVenta_Aux.state(), data::State::Insert);
    QCOMPARE(testigoValor(QString("SELECT COUNT(*) FROM ALBARANESVENTA_AUX "
                                  "WHERE IDALBARANESVENTA_AUX = %1")
                              .arg(id))
                 .toInt(),
             0);
}

void TestEtiquetaSinAlbaran::clienteDestinatarioAgenciaYClave_data() {
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<bool>("productoSEUR");
    // Agency 1 gives the key 01 and the only enabled product lookup of the three rows. MRW has a
    // key as well, 04, yet its lookup stays disabled, so having a key is not enough.
    QTest::newRow("SEUR") << "C0002" << 1 << "01" << true;
    QTest::newRow("agency without settings") << "C0001" << 5 << "" << false;
    QTest::newRow("MRW") << "C0003" << 4 << "04" << false;
}

void TestEtiquetaSinAlbaran::clienteDestinatarioAgenciaYClave() {
    QFETCH(QString, cliente);
    QFETCH(int, agencia);
    QFETCH(QString, clave);
    QFETCH(bool, productoSEUR);
    // another company's settings rows on the same agencies give no key and no second row
    e_->ejecutar(
        "INSERT INTO TRANS_AGENCIASINTEGRACION (ID_TRANS_AGENCIASINTEGRACION, "
        "ID_AGENCIATRANSPORTE, ID_EMPRESA, CLAVEINTEGRACION) VALUES (90, 5, 2, '02')");
    e_->ejecutar(
        "INSERT INTO TRANS_AGENCIASINTEGRACION (ID_TRANS_AGENCIASINTEGRACION, "
        "ID_AGENCIATRANSPORTE, ID_EMPRESA, CLAVEINTEGRACION) VALUES (91, 1, 2, '03')");
    nuevaEtiqueta();
    // The expected values come from the sample database itself, client and agency in one row, so
    // the test does not repeat them and follows the sample if it changes.
    const QVariantList c = e_->fila(
        QString("SELECT C.IDCLIENTES, C.NOMBRE, C.RAZONSOCIAL, C.DIRECCION, C.LOCALIDAD, "
                "C.CODIGOPOSTAL, C.PROVINCIA, C.NIF_CODIGOPAIS, C.PAIS, C.TELEFONO1, "
                "C.TELEFONO2, A.CODIGO, A.NOMBRE FROM CLIENTES C JOIN AGENCIASTRANSPORTE A "
                "ON A.IDAGENCIASTRANSPORTE = C.AGENCIATRANSPORTE WHERE C.CODIGO = '%1'")
            .arg(cliente));
    // Guards the fixed positions used below: c[0] to c[10] are the client's, c[11] and c[12] the
    // code and name of its agency.
    QCOMPARE(c.size(), 13);
    // Starts at the opposite of the expected value, so a callback that does not get as far as
    // reading it fails the last check.
    bool habilitado = !productoSEUR;
    QString nombreEnEtiqueta, agenciaEnPantalla;
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        teclear(d.vdDBEditLookupCliente, cliente, d.vdDBEditNombre1);
        habilitado = d.vdDBEditLookupProductos->isEnabled();
        nombreEnEtiqueta = d.LabelNombreClienteProveedor->text();
        agenciaEnPantalla =
            d.vdDBEditLookupCodigoAgencia->text() + "|" + d.vdDBEditNombreAgencia->text();
    };
    e_->mensajes().addAnswers({"&Cancelar"});
    QVERIFY(!EditarEtiquetaSinAlbaranAsociado());

    // The dialog was cancelled, but the dataset is still in insert and keeps what the client
    // lookup filled in, so the fields can be compared here.
    QCOMPARE(campo("CLIENTE").toInt(), c[0].toInt());
    QCOMPARE(campo("DESTINATARIO_NOMBRE1"), c[1].toString());
    QCOMPARE(nombreEnEtiqueta, c[1].toString());
    QCOMPARE(campo("DESTINATARIO_NOMBRE2"), c[2].toString());
    QCOMPARE(campo("DESTINATARIO_DIRECCION1"), c[3].toString());
    QCOMPARE(campo("DESTINATARIO_POBLACION"), c[4].toString());
    QCOMPARE(campo("CPDESTINO_TRANSPORTE"), c[5].toString());
    QCOMPARE(campo("DESTINATARIO_PROVINCIA"), c[6].toString());
    QCOMPARE(campo("DESTINATARIO_PAISCOD"), c[7].toString());
    QCOMPARE(campo("DESTINATARIO_PAIS"), c[8].toString());
    QCOMPARE(campo("DESTINATARIO_TELEFONO1"), c[9].toString());
    QCOMPARE(campo("DESTINATARIO_TELEFONO2"), c[10].toString());
    QCOMPARE(campo("CODIGOAGENCIA"), c[11].toString());
    QCOMPARE(campo("NOMBREAGENCIA"), c[12].toString());
    QCOMPARE(agenciaEnPantalla, c[11].toString() + "|" + c[12].toString());
    QCOMPARE(campo("AGENCIATRANSPORTE").toInt(), agencia);
    QCOMPARE(campo("INTEGRACION_CLAVE"), clave);
    QCOMPARE(habilitado, productoSEUR);
}

void TestEtiquetaSinAlbaran::direccionCambiaSoloCodigoAgencia() {
    const int id = nuevaEtiqueta();
    const QVariantList dir = e_->fila(
        "SELECT NOMBRE, DIRECCION, LOCALIDAD, CODIGOPOSTAL, "
        "PROVINCIA, CODIGOAGENCIA FROM DIRECCIONESENVIO "
        "WHERE IDDIRECCIONESENVIO = 2");
    // The test only means something if the address names another agency than the client's. Here it
    // names SEU while C0001 brings agency 5, so the two can be told apart below.
    QCOMPARE(dir.value(5).toString(), QString("SEU"));
    QString agenciaEnPantalla;
    bool habilitado = true;
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        teclear(d.vdDBEditLookupCliente, "C0001", d.vdDBEditNombre1);
        QCOMPARE(campo("AGENCIATRANSPORTE"), QString("5"));
        // This lookup is searched by the text of the address, dir[1], and not by a code like the
        // others.
        teclear(d.vdDBEditLookupDireccionEnvio, dir[1].toString(), d.vdDBEditNombre1);
        agenciaEnPantalla = d.vdDBEditLookupCodigoAgencia->text();
        habilitado = d.vdDBEditLookupProductos->isEnabled();
        QCOMPARE(d.LabelNombreClienteProveedor->text(), dir[0].toString());
        teclear(d.vdDBEditLookupCodigoAlmacen, "A01", d.vdDBEditBultos);
    };
    e_->mensajes().addAnswers({"&Aceptar"});
    QVERIFY(EditarEtiquetaSinAlbaranAsociado());

    // The address changes the agency code on show, while AGENCIATRANSPORTE stays at 5. Key and
    // product lookup go with the 5: the key is empty and the lookup disabled, whereas choosing SEU
    // itself would give the key 01.
    QCOMPARE(campo("CODIGOAGENCIA"), QString("SEU"));
    QCOMPARE(agenciaEnPantalla, QString("SEU"));
    QCOMPARE(campo("DIRECCIONENVIO"), QString("2"));
    QCOMPARE(campo("AGENCIATRANSPORTE"), QString("5"));
    QCOMPARE(campo("INTEGRACION_CLAVE"), QString());
    QVERIFY(!habilitado);
    // the agency stays the client's; the address gives the recipient (the shipment dataset
    // does not write DIRECCIONENVIO)
    QCOMPARE(testigo(QString("SELECT AGENCIATRANSPORTE, DESTINATARIO_NOMBRE1, "
                             "DESTINATARIO_DIRECCION1, DESTINATARIO_POBLACION, "
                             "CPDESTINO_TRANSPORTE, DESTINATARIO_PROVINCIA, DIRECCIONENVIO, "
                             "CLIENTE, ALMACEN FROM ALBARANESVENTA_AUX "
                             "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(id)),
             (QVariantList{5, dir[0], dir[1], dir[2], dir[3], dir[4], QVariant(), 1, 1}));
}

void TestEtiquetaSinAlbaran::proveedor() {
    const int id = nuevaEtiqueta();
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        // No client is chosen in this test, so the agency is typed by hand; PRO is stored as
        // agency 5.
        teclear(d.vdDBEditLookupCodigoAgencia, "PRO", d.vdDBEditLookupCodigoAlmacen);
        teclear(d.vdDBEditLookupCodigoAlmacen, "A01", d.vdDBEditBultos);
        // The supplier lookup is hidden while the client side is selected, and a hidden widget
        // can't take the focus, so this click has to come before the typing.
        d.RadioGroupClienteProveedor->boton(1)->click();
        teclear(d.vdDBEditLookupProveedor, "P0001", d.vdDBEditNombre1);
        QCOMPARE(d.LabelNombreClienteProveedor->text(), QString("Envases del Turia"));
    };
    e_->mensajes().addAnswers({"&Aceptar"});
    QVERIFY(EditarEtiquetaSinAlbaranAsociado());
    // A supplier label leaves CLIENTE null. DESTINATARIO_NOMBRE2 is null too, as the supplier
    // gives only one name here.
    QCOMPARE(testigo(QString("SELECT PROVEEDOR, CLIENTE, AGENCIATRANSPORTE, ALMACEN, "
                             "DESTINATARIO_NOMBRE1, DESTINATARIO_NOMBRE2, DESTINATARIO_DIRECCION1, "
                             "CPDESTINO_TRANSPORTE, DESTINATARIO_PAISCOD, DESTINATARIO_TELEFONO2 "
                             "FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(id)),
             (QVariantList{1, QVariant(), 5, 1, "Envases del Turia", QVariant(),
                           "Calle de San Vicente 20", "46001", "ES", "600200001"}));
}

void TestEtiquetaSinAlbaran::sentenciaServicioPorClave_data() {
    QTest::addColumn<QString>("agencia");  // the agency chosen before entering the service
    QTest::addColumn<QStringList>("sentencia");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nombre");  // found in that list
    // Builds the expected statement line by line, as the lookup's SQL() returns it, so the
    // indentation inside the strings counts in the comparison. The key and the letter of TIPO are
    // the only parts that differ between agencies: "02" goes with P, the others with S.
    const auto lineas = [](const char* clave, const char* tipo) {
        return QStringList{"select CODIGOPRODUCTO,", "  NOMBREPRODUCTO",
                           "from TRANS_AGENCIASPRODUCTOSERVICIO",
                           QString("where CLAVEINTEGRACION = '%1' AND").arg(clave),
                           QString("           TIPO = '%1'").arg(tipo)};
    };
    QTest::newRow("SEUR services") << "SEU" << lineas("01", "S") << "031"
                                   << "Servicio 48 horas";
    QTest::newRow("Correos Express products") << "CEX" << lineas("02", "P") << "63"
                                              << "Paquete 72 horas";
    QTest::newRow("TIPSA services") << "TIP" << lineas("03", "S") << "48"
                                    << "Servicio económico";
    QTest::newRow("MRW services") << "MRW" << lineas("04", "S") << "0005"
                                  << "Servicio periódico";
    // PRO has no key, so the lookup still has the statement it opened with, the one for key 02 and
    // type P, and 93 is found in it.
    QTest::newRow("no key: the first list stays") << "PRO" << lineas("02", "P") << "93"
                                                  << "Paquete 24 horas";
    // The code 002 is typed against the services of key 01 and gives no name, which shows that
    // TIPO really narrows the list.
    QTest::newRow("a SEUR product is no SEUR service") << "SEU" << lineas("01", "S") << "002"
                                                       << "";
}

void TestEtiquetaSinAlbaran::sentenciaServicioPorClave() {
    QFETCH(QString, agencia);
    QFETCH(QStringList, sentencia);
    QFETCH(QString, codigo);
    QFETCH(QString, nombre);
    nuevaEtiqueta();
    QStringList leida, trasOtraClave;
    QString nombreServicio;
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        teclear(d.vdDBEditLookupCodigoAgencia, agencia, d.vdDBEditLookupCodigoAlmacen);
        // The statement is read only after entering the service field, as the list for the current
        // key is expected from that moment on.
        d.vdDBEditLookupTipoServicio->setFocus();
        leida = d.vdDBEditLookupTipoServicio->SQL();
        teclear(d.vdDBEditLookupTipoServicio, codigo, d.vdDBEditNombre1);
        nombreServicio = d.LabelNombreServicio->text();
        // an agency without a key keeps the list the last key gave
        teclear(d.vdDBEditLookupCodigoAgencia, "PRO", d.vdDBEditLookupCodigoAlmacen);
        QCOMPARE(campo("INTEGRACION_CLAVE"), QString());
        // Enters the field again, since that is when a list would be replaced. With the key now
        // empty, the statement must still be the one read the first time.
        d.vdDBEditLookupTipoServicio->setFocus();
        trasOtraClave = d.vdDBEditLookupTipoServicio->SQL();
    };
    e_->mensajes().addAnswers({"&Cancelar"});
    QVERIFY(!EditarEtiquetaSinAlbaranAsociado());
    QCOMPARE(leida, sentencia);
    QCOMPARE(trasOtraClave, sentencia);
    QCOMPARE(nombreServicio, nombre);
    // a code that is not in the list still goes into the field, with no name
    QCOMPARE(campo("DESTINATARIO_TIPOSERVICIO"), codigo);
}

void TestEtiquetaSinAlbaran::servicioVacioLimpia() {
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_TIPOSERVICIO = '0200' "
                         "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(proveedor_));
    abrirExpedicion(proveedor_);
    QString textoAntes;
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        // Shows that the field opened with a value, so that emptying it is a real change.
        textoAntes = d.vdDBEditLookupTipoServicio->text();
        teclear(d.vdDBEditLookupTipoServicio, "", d.vdDBEditNombre1);
        QVERIFY(d.LabelNombreServicio->text().isEmpty());
    };
    e_->mensajes().addAnswers({"&Aceptar"});
    QVERIFY(EditarEtiquetaSinAlbaranAsociado());
    QCOMPARE(textoAntes, QString("0200"));
    // Asked with isNull because campo would give the same text for a null and for an empty string.
    // The query below checks that NULL is also what reached the database.
    QVERIFY(e_->datos().tAlbaranesVenta_Aux.fieldByName("DESTINATARIO_TIPOSERVICIO").isNull());
    QCOMPARE(testigo(QString("SELECT DESTINATARIO_TIPOSERVICIO FROM ALBARANESVENTA_AUX "
                             "WHERE IDALBARANESVENTA_AUX = %1")
                         .arg(proveedor_)),
             QVariantList{QVariant()});
}

void TestEtiquetaSinAlbaran::etiquetaAceptadaConPrevisto() {
    // These two are globals that outlive the dialog. Resetting them makes sure that the 4 and the
    // name checked below come from this run.
    ProductoContratadoSEUR = 0;
    NombreProductoSEUR.clear();
    const int id = nuevaEtiqueta();
    const QDateTime antes = reloj();
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        // The client goes first: C0002 brings agency 1 and its key 01, which enable the product
        // lookup and give the service list. Typed earlier, the product would meet a disabled
        // field.
        teclear(d.vdDBEditLookupCliente, "C0002", d.vdDBEditNombre1);
        teclear(d.vdDBEditLookupCodigoAlmacen, "A01", d.vdDBEditBultos);
        teclear(d.vdDBEditBultos, "2", d.vdDBEditPeso);
        teclear(d.vdDBEditPeso, "12", d.vdDBEditLookupTipoServicio);
        teclear(d.vdDBEditLookupTipoServicio, "001", d.vdDBEditLookupProductos);
        teclear(d.vdDBEditLookupProductos, "004", d.vdDBEditNombre1);
        teclear(d.vdDBEditContacto, "Jordi", d.vdDBEditMovil);
        QCOMPARE(d.vdDBEditNombreProducto->text(), QString("Documentación"));
        d.BitBtnAceptar->setFocus();
        d.BitBtnAceptar->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), 1);
    };
    // the button already closed it: the answer only ends the modal run
    e_->mensajes().addAnswers({"&Aceptar"});
    QVERIFY(EditarEtiquetaSinAlbaranAsociado());
    const QDateTime despues = reloj();

    // the product of the SEUR send path
    QCOMPARE(ProductoContratadoSEUR, 4);
    QCOMPARE(NombreProductoSEUR, QString("Documentación"));

    const QVariantList escrita = testigo(
        QString("SELECT CLIENTE, AGENCIATRANSPORTE, ALMACEN, BULTOS, PESO, PORTESPAGADOSSN, "
                "DESTINATARIO_TIPOSERVICIO, CODIGOPRODUCTO_SEUR, NOMBREPRODUCTO_SEUR, "
                "DESTINATARIO_CONTACTO, DESTINATARIO_MAIL_SN, DESTINATARIO_SMS_SN, EMPRESA, "
                "CPDESTINO_TRANSPORTE FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
            .arg(id));
    QCOMPARE(escrita, (QVariantList{2, 1, 1, 2, 12.0, 1, "001", "004", "Documentación", "Jordi", 0,
                                    0, 1, "08019"}));
    const QDateTime fecha = testigoValor(QString("SELECT FECHA FROM ALBARANESVENTA_AUX "
                                                 "WHERE IDALBARANESVENTA_AUX = %1")
                                             .arg(id))
                                .toDateTime();
    // Unlike in alMostrar, this date has been through the database and back, so one second of
    // slack is allowed at either end.
    QVERIFY(antes.addSecs(-1) <= fecha && fecha <= despues.addSecs(1));

    // priced after the post, left in edit for the caller, which posts it
    const double coste = testigoValor(QString("SELECT PARGASTOSTRANSPORTE FROM "
                                              "PRCALCULOTRANSPORTENOALBARAN(1, 2, %1, 1, 0, 1, "
                                              "12, 0)")
                                          .arg(id))
                             .toDouble();
    QVERIFY(coste > 0);
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    QCOMPARE(t.state(), data::State::Edit);
    QCOMPARE(t.fieldByName("PREVISTO").asFloat(), coste);
    // Until this post the amount is only in the dataset; the second connection can see it
    // afterwards.
    t.post();
    QCOMPARE(testigoValor(QString("SELECT PREVISTO FROM ALBARANESVENTA_AUX "
                                  "WHERE IDALBARANESVENTA_AUX = %1")
                              .arg(id))
                 .toDouble(),
             coste);
}

void TestEtiquetaSinAlbaran::dobleClicYBotonesDeTeclas() {
    // the search window, headless, takes its code from the answers
    qputenv(ui::kAnswersVariable, "respuestas.txt");
    // The guard removes the variable on every way out, including the early return of a failed
    // check, so later tests don't run with it set.
    const auto sinPantalla = qScopeGuard([] { qunsetenv(ui::kAnswersVariable); });
    nuevaEtiqueta();
    // A text that can't be the expected empty one: if the callback stops early, the final checks
    // fail instead of passing on an untouched string.
    QString controlTrasAceptar = "sin mirar";
    QString tituloTrasAceptar = "sin mirar";
    Dialogo::AlAbrir() = [&](Dialogo& d) {
        mostrar(d);
        QTest::mouseDClick(d.vdDBEditLookupCodigoAgencia, Qt::LeftButton);
        // Keeps checking while events are processed, as the code chosen in the search window need
        // not be in the field right after the double click.
        QTRY_COMPARE(campo("AGENCIATRANSPORTE"), QString("4"));
        // Gives both key buttons a target edit, a caption and keys, so that there is something to
        // clear when the focus moves to the accept button.
        d.T1->setParametros("T1", true, d.vdDBEditNombre1, "abc");
        d.T2->setParametros("T2", true, d.vdDBEditNombre2, "def");
        d.BitBtnAceptar->setFocus();
        controlTrasAceptar = d.T1->control() || d.T2->control() ? "con control" : "";
        // The four texts are joined so that one comparison covers them: the result is empty only
        // if each of them is.
        tituloTrasAceptar = d.T1->caption() + d.T2->caption() + d.T1->teclas() + d.T2->teclas();
    };
    // the code for the search window, then the dialog's answer
    e_->mensajes().addAnswers({"MRW", "&Cancelar"});
    QVERIFY(!EditarEtiquetaSinAlbaranAsociado());
    QCOMPARE(campo("CODIGOAGENCIA"), QString("MRW"));
    QCOMPARE(campo("INTEGRACION_CLAVE"), QString("04"));
    QCOMPARE(controlTrasAceptar, QString());
    QCOMPARE(tituloTrasAceptar, QString());
}

void TestEtiquetaSinAlbaran::envioA_data() {
    QTest::addColumn<bool>("cambiar");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QVariant>("guardado");
    // What is saved differs from what is typed in two ways: line ends become \r\n and the blank
    // lines at the end go. "Att. Sr. Gil\nMuelle 3\n\n" is kept as "Att. Sr. Gil\r\nMuelle 3". An
    // invalid QVariant in the last column stands for a NULL.
    QTest::newRow("tecleado") << true << QStringLiteral("Att. Sr. Gil\nMuelle 3\n\n") << "&Aceptar"
                              << QVariant(QStringLiteral("Att. Sr. Gil\r\nMuelle 3"));
    QTest::newRow("sin tocar") << false << QString() << "&Aceptar" << QVariant();
    QTest::newRow("vaciado") << true << QString() << "&Aceptar" << QVariant();
    QTest::newRow("cancelado") << true << QStringLiteral("No vale") << "&Cancelar" << QVariant();
}

// The memo "Envío a" opens on the recipient block; only a text of the clerk's own is kept.
void TestEtiquetaSinAlbaran::envioA() {
    QFETCH(bool, cambiar);
    QFETCH(QString, tecleado);
    QFETCH(QString, respuesta);
    QFETCH(QVariant, guardado);
    abrirExpedicion(proveedor_);
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    // Taken before the memo opens, from the row as it stands, to compare with the text the memo
    // starts with.
    const QStringList bloque = LineasDestinatarioColumnas(t);
    QVERIFY(!bloque.isEmpty());
    Dialogo d;
    QString titulo, inicial;
    // Called with the memo open and before its answer is applied, so a text set here is what the
    // answer accepts or discards. The edit is found by its object name, which must stay
    // MemoObservaciones.
    Dialogo::AlMostrarEnvioA() = [&](QDialog& memo) {
        titulo = memo.windowTitle();
        auto* texto = memo.findChild<QPlainTextEdit*>(QStringLiteral("MemoObservaciones"));
        inicial = texto->toPlainText();
        if (cambiar) texto->setPlainText(tecleado);
    };
    e_->mensajes().addAnswers({respuesta});
    d.BotonEnvioA->click();
    QCOMPARE(titulo, QStringLiteral("Envío a"));
    QCOMPARE(inicial, bloque.join(u'\n'));
    // Not every row of the table need leave the dataset in edit, so it is posted only if there is
    // something pending; without the post, testigo would not see the text.
    if (t.editing()) t.post();
    const QVariant visto = testigoValor(
        QStringLiteral("SELECT ENVIOA FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
            .arg(proveedor_));
    // Null is compared first because toString turns a NULL into an empty string, which would hide
    // the difference between the two.
    QCOMPARE(visto.isNull(), guardado.isNull());
    if (!guardado.isNull()) QCOMPARE(visto.toString(), guardado.toString());
    // Saves a picture for one row only. The result of save is not checked, so the test does not
    // depend on it.
    if (QTest::currentDataTag() == QLatin1String("tecleado"))
        d.grab().save(QStringLiteral("/tmp/ruvalo_etiqueta_envioa.png"));
}

// A new label's recipient typed by hand, no client chosen: "Envío a" opens on what was typed,
// and kept it becomes the label's recipient block.
void TestEtiquetaSinAlbaran::envioADeUnDestinatarioTecleado() {
    // The new row must be there before the dialog is built, so that its edits work on it from the
    // start.
    nuevaEtiqueta();
    TvdIBDataSet& t = e_->datos().tAlbaranesVenta_Aux;
    QVERIFY(t.fieldByName("CLIENTE").isNull());
    Dialogo d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    for (const auto& [edit, texto] : {std::pair{d.vdDBEditNombre1, "Talleres Ruiz"},
                                      std::pair{d.vdDBEditDireccion1, "Calle Mayor 5"}}) {
        edit->setFocus(Qt::TabFocusReason);
        // Waits until the edit really has the focus before sending keys. In the second round,
        // moving the focus also leaves the first edit, which writes the name.
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QString::fromUtf8(texto));
    }
    // leaving the last one writes it
    d.vdDBEditDireccion2->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(d.vdDBEditDireccion2->hasFocus());
    // Makes sure the typed address is in the row before the memo opens, so a wrong text in the
    // memo can't be put down to an entry that was never written.
    QCOMPARE(t.fieldByName("DESTINATARIO_DIRECCION1").asString(), QStringLiteral("Calle Mayor 5"));
    QString inicial;
    Dialogo::AlMostrarEnvioA() = [&](QDialog& memo) {
        inicial = memo.findChild<QPlainTextEdit*>(QStringLiteral("MemoObservaciones"))
                      ->toPlainText();
    };
    e_->mensajes().addAnswers({"&Aceptar"});
    d.BotonEnvioA->click();
    const QStringList lineas = inicial.split(u'\n');
    // at() needs an existing index, so the size is checked first, and the memo's text is printed
    // if it is too short.
    QVERIFY2(lineas.size() >= 2, qPrintable(inicial));
    QCOMPARE(lineas.at(0), QStringLiteral("Talleres Ruiz"));
    QCOMPARE(lineas.at(1), QStringLiteral("Calle Mayor 5"));
    // kept as it was offered, it is the label's recipient block
    QVERIFY2(t.fieldByName("ENVIOA").asString().startsWith(
                 QStringLiteral("Talleres Ruiz\r\nCalle Mayor 5")),
             qPrintable(t.fieldByName("ENVIOA").asString()));
    d.hide();
}

// Creates the QApplication that the widgets need and runs the private slots. The .moc file below
// has to be included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestEtiquetaSinAlbaran)
#include "tst_etiquetasinalbaran.moc"
