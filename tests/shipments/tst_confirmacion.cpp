// Confirming the ticked shipments of the list: the send data on each shipment, and for a
// customer return its header, its solved lines and its history, once per confirmation.
#include "shell/TDatos.h"
#include "shipments/confirmacionexpediciones.h"
#include "shipments/listaexpediciones.h"
#include "support/entornoexpediciones.h"

#include <QtTest>

#include <memory>

// Confirms the ticked rows of a listing and compares the tables before and after. The tests set up
// special rows with SQL first, then list, confirm and call confirmarPrograma() before reading; the
// listing must come after the setup, since the confirmation works on what was listed. Shipments of
// notes just get the send data, while those of returns also touch the return's header, its solved
// lines and its history. Several tests compare whole rows with a snapshot, so an unwanted write to
// another column is noticed too.
class TestConfirmacion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void confirmarAlbaranesYDevolucion();
    void nadaMarcadoNoEscribe();
    void entregaEnSabado_data();
    void entregaEnSabado();
    void devolucionSinNumeroSeSalta_data();
    void devolucionSinNumeroSeSalta();
    void albaranNoConfirmaSuDevolucionAgrupada();

private:
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    std::unique_ptr<TListaExpediciones> lista_;
};

void TestConfirmacion::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    lista_ = std::make_unique<TListaExpediciones>(e_->datos());
}

void TestConfirmacion::cleanup() {
    lista_.reset();
    e_.reset();
}

void TestConfirmacion::confirmarAlbaranesYDevolucion() {
    const int s1 = e_->expedicionDeAlbaran(1);
    const int s9 = e_->expedicionDeAlbaran(9);
    const int rma1 = e_->expedicionDeRMA(1);
    const int rma2 = e_->expedicionDeRMA(2);
    // S9 already has a product code, which must still be 002 afterwards.
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET CODIGOPRODUCTO_SEUR = '002' "
                         "WHERE IDALBARANESVENTA_AUX = %1").arg(s9));
    // a second shipment row of return 1
    e_->ejecutar("INSERT INTO ALBARANESVENTA_AUX (ID_CABRMACLIENTE, ES_RMA, EMPRESA, CLIENTE, "
                 "AGENCIATRANSPORTE, ALMACEN, BULTOS, PESO, PORTESPAGADOSSN, TRACKLING) "
                 "VALUES (1, 1, 1, 1, 5, 1, 1, 3, 0, '')");
    const int historial = e_->valor("SELECT COUNT(*) FROM HISTORIAL_RMA").toInt();
    const QVariant lineaSinResolver =
        e_->valor("SELECT ESTADOARTICULO FROM LINEASRMACLIENTES WHERE IDLINRMA = 2");
    const QString devolucion2 =
        e_->filas("SELECT * FROM CABECERARMACLIENTES WHERE IDCABRMA = 2").join(';');

    lista_->AplicarSeleccion();
    TDatos& d = e_->datos();
    // A fresh listing comes ticked, and here all its rows have packages, so all of them go into
    // the confirmation.
    QCOMPARE(lista_->MarcadasConBultos(), d.RxExpediciones.recordCount());
    ConfirmarExpedicionesMarcadas(d, {QDate(2024, 3, 15), QString(""), "1234-ABC", "Frágil"});
    e_->confirmarPrograma();

    // The empty driver is stored as an empty text, not as null, and the date reads back as
    // midnight UTC.
    QCOMPARE(e_->fila(QString("SELECT STATUSENVIO, FECHAENVIO, CONDUCTOR, MATRICULA, "
                              "NOTASTRASANPORTE, SERVICIO_CONTRATADO_SEUR FROM ALBARANESVENTA_AUX "
                              "WHERE IDALBARANESVENTA_AUX = %1").arg(s1)),
             (QVariantList{1, QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC), QString(""),
                           QString("1234-ABC"), QString("Frágil"), QString("001")}));
    QCOMPARE(e_->valor(QString("SELECT CODIGOPRODUCTO_SEUR FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s9)).toString(),
             QString("002"));
    // Both rows of return 1 count as sent, although its header is confirmed once.
    QCOMPARE(e_->filas("SELECT STATUSENVIO FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1"),
             (QStringList{"1", "1"}));
    QVERIFY(rma1 != 0);
    QCOMPARE(e_->valor("SELECT FECHAENVIO FROM CABECERARMACLIENTES WHERE IDCABRMA = 1"),
             QVariant(QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC)));
    QCOMPARE(e_->valor("SELECT ESTADOARTICULO FROM LINEASRMACLIENTES WHERE IDLINRMA = 1").toString(),
             QString("C"));
    QCOMPARE(e_->valor("SELECT ESTADOARTICULO FROM LINEASRMACLIENTES WHERE IDLINRMA = 2"),
             lineaSinResolver);

    QCOMPARE(e_->valor("SELECT COUNT(*) FROM HISTORIAL_RMA").toInt(), historial + 2);
    QCOMPARE(e_->filas("SELECT ESTADO, NOTASRMA, SITUACIONARTICULO, TIPOACCION, NOTAS, TABLA, "
                       "ID_LINRMA, ID_USUARIO, ID_CABRMA, FECHA FROM HISTORIAL_RMA "
                       "ORDER BY IDHISTORIAL_RMA"),
             (QStringList{"C|Cambio de cable defectuoso|L|M|Fecha Envío = 15/03/2024|"
                          "Cabecera RMA Nº. RMA-501|<null>|1|1|2024-03-15T00:00:00.000Z",
                          "C|<null>|C|M|Situación = (C) Enviado al Cliente.|"
                          "Línea [1] - RMA Nº. RMA-501|1|1|1|2024-03-15T00:00:00.000Z"}
));
    // Windows-1252 bytes in the ISO8859_1 columns
    QCOMPARE(e_->valor("SELECT CAST(TABLA AS VARCHAR(100) CHARACTER SET OCTETS) FROM HISTORIAL_RMA "
                       "WHERE ID_LINRMA = 1").toByteArray(),
             QByteArray("L\xEDnea [1] - RMA N\xBA. RMA-501"));

    QCOMPARE(e_->valor(QString("SELECT STATUSENVIO FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(rma2)).toInt(),
             0);
    QCOMPARE(e_->filas("SELECT * FROM CABECERARMACLIENTES WHERE IDCABRMA = 2").join(';'),
             devolucion2);
    // The listing ends up empty even though return 2 stays unsent, and its Bultos field must not
    // be left read-only.
    QCOMPARE(d.RxExpediciones.recordCount(), 0);
    QVERIFY(!d.RxExpediciones.fieldByName("Bultos").readOnly());
}

// With nothing ticked, neither shipments nor history change, but the listing is emptied all the
// same.
void TestConfirmacion::nadaMarcadoNoEscribe() {
    lista_->AplicarSeleccion();
    TDatos& d = e_->datos();
    lista_->EliminarSeleccion();
    // Called before the snapshot so that whatever unticking writes is not taken for an effect of
    // the confirmation.
    e_->confirmarPrograma();
    const QStringList antes = e_->filas("SELECT * FROM ALBARANESVENTA_AUX ORDER BY 1") +
                              e_->filas("SELECT * FROM HISTORIAL_RMA");
    ConfirmarExpedicionesMarcadas(d, {QDate(2024, 3, 15), "Luis", "1234-ABC", ""});
    e_->confirmarPrograma();
    QCOMPARE(e_->filas("SELECT * FROM ALBARANESVENTA_AUX ORDER BY 1") +
                 e_->filas("SELECT * FROM HISTORIAL_RMA"),
             antes);
    QCOMPARE(d.RxExpediciones.recordCount(), 0);
}

// `guardado` is pasted into the SQL as it stands, so NULL is the keyword and not a text. Null and
// 0 are kept apart: a confirmation must not turn an unset Saturday flag into a no.
void TestConfirmacion::entregaEnSabado_data() {
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QVariant>("escrito");
    QTest::newRow("nulo sigue nulo") << "NULL" << QVariant();
    QTest::newRow("sí") << "1" << QVariant(1);
    QTest::newRow("no") << "0" << QVariant(0);
}

void TestConfirmacion::entregaEnSabado() {
    QFETCH(QString, guardado);
    QFETCH(QVariant, escrito);
    const int s1 = e_->expedicionDeAlbaran(1);
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET ENTREGAR_SABADOS_SEUR = %1 "
                         "WHERE IDALBARANESVENTA_AUX = %2").arg(guardado).arg(s1));
    lista_->AplicarSeleccion();
    ConfirmarExpedicionesMarcadas(e_->datos(), {QDate(2024, 3, 15), "", "", ""});
    e_->confirmarPrograma();
    QCOMPARE(e_->fila(QString("SELECT STATUSENVIO, ENTREGAR_SABADOS_SEUR FROM ALBARANESVENTA_AUX "
                              "WHERE IDALBARANESVENTA_AUX = %1").arg(s1)),
             (QVariantList{1, escrito}));
}

void TestConfirmacion::devolucionSinNumeroSeSalta_data() {
    QTest::addColumn<QString>("numero");
    QTest::newRow("nulo") << "NULL";
    QTest::newRow("vacío") << "''";
}

// A return without a number, null or empty, is passed over whole and without a message: shipment,
// header, lines and history stay as they were, and the notes are still confirmed.
void TestConfirmacion::devolucionSinNumeroSeSalta() {
    QFETCH(QString, numero);
    e_->ejecutar(QString("UPDATE CABECERARMACLIENTES SET RMAASIGNADO = %1 WHERE IDCABRMA = 1")
                     .arg(numero));
    const QStringList antes =
        e_->filas("SELECT * FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1") +
        e_->filas("SELECT * FROM CABECERARMACLIENTES WHERE IDCABRMA = 1") +
        e_->filas("SELECT * FROM LINEASRMACLIENTES WHERE CABRMA = 1 ORDER BY 1") +
        e_->filas("SELECT * FROM HISTORIAL_RMA ORDER BY 1");
    lista_->AplicarSeleccion();
    // Clears earlier messages, so the empty list below speaks for the confirmation alone.
    e_->mensajesNuevos();
    ConfirmarExpedicionesMarcadas(e_->datos(), {QDate(2024, 3, 15), "", "", ""});
    e_->confirmarPrograma();
    QCOMPARE(e_->mensajesNuevos(), QStringList());
    QCOMPARE(e_->filas("SELECT * FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1") +
                 e_->filas("SELECT * FROM CABECERARMACLIENTES WHERE IDCABRMA = 1") +
                 e_->filas("SELECT * FROM LINEASRMACLIENTES WHERE CABRMA = 1 ORDER BY 1") +
                 e_->filas("SELECT * FROM HISTORIAL_RMA ORDER BY 1"),
             antes);
    // the notes were confirmed all the same
    QCOMPARE(e_->valor(QString("SELECT STATUSENVIO FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(e_->expedicionDeAlbaran(1)))
                 .toInt(),
             1);
}

// Return 1 keeps its own shipment row but its header links to S1. Confirming S1 marks that
// shipment only; the link must not lead to the return being confirmed with it.
void TestConfirmacion::albaranNoConfirmaSuDevolucionAgrupada() {
    const int s1 = e_->expedicionDeAlbaran(1);
    // return 1 was grouped into note 1's shipment
    e_->ejecutar(QString("UPDATE CABECERARMACLIENTES SET ALBARANVENTA_AUX = %1 WHERE IDCABRMA = 1")
                     .arg(s1));
    const QStringList antes =
        e_->filas("SELECT * FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1") +
        e_->filas("SELECT * FROM CABECERARMACLIENTES WHERE IDCABRMA = 1") +
        e_->filas("SELECT * FROM HISTORIAL_RMA ORDER BY 1");
    // Lists notes only; otherwise return 1's own row would be listed and ticked too, and its
    // confirmation would hide what the test looks for.
    lista_->Criterios.AlbaranesORma = ListarAlbaranes;
    lista_->AplicarSeleccion();
    ConfirmarExpedicionesMarcadas(e_->datos(), {QDate(2024, 3, 15), "", "", ""});
    e_->confirmarPrograma();
    QCOMPARE(e_->valor(QString("SELECT STATUSENVIO FROM ALBARANESVENTA_AUX WHERE "
                               "IDALBARANESVENTA_AUX = %1").arg(s1)).toInt(),
             1);
    QCOMPARE(e_->filas("SELECT * FROM ALBARANESVENTA_AUX WHERE ID_CABRMACLIENTE = 1") +
                 e_->filas("SELECT * FROM CABECERARMACLIENTES WHERE IDCABRMA = 1") +
                 e_->filas("SELECT * FROM HISTORIAL_RMA ORDER BY 1"),
             antes);
}

QTEST_MAIN(TestConfirmacion)
#include "tst_confirmacion.moc"
