// The courier catalogue on a database with the module's schema: the tab and rows per key and
// kind, new rows' context values, deletes and their commit, closing with Esc while editing, a
// failed post, the active row's colours and the opening routine.
#include "components/rejilla/tvddbgrid.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "fixtures/hostdatabase.h"
#include "platform/data/datasetmodel.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/esquema.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestServiciosAgencias : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pestanaYFilasPorClave_data();
    void pestanaYFilasPorClave();
    void filaNuevaConValoresDelModulo();
    void borrado_data();
    void borrado();
    void escapeMientrasEditaGraba();
    void cerrarConGrabacionFallidaSigueAbierta();
    void filaActivaEnColores();
    void abrirServiciosAgencia_data();
    void abrirServiciosAgencia();

private:
    void ejecutar(const QString& sql);
    // What a fresh attachment of its own reads.
    QStringList filasNuevaConexion(const QString& sql);
    QStringList codigos();
    void preparar(const QString& clave, const QString& tipo, int agencia);

    QTemporaryDir carpeta_;
    ui::ScriptedMessageService mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

void TestServiciosAgencias::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    testsupport::EjecutarSql(t, sql);
    t.commit();
}

QStringList TestServiciosAgencias::filasNuevaConexion(const QString& sql) {
    db::Database otra;
    otra.attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    QStringList out;
    {
        db::Transaction t(otra);
        out = testsupport::Filas(t, sql);
        t.commit();
    }
    otra.detach();
    return out;
}

QStringList TestServiciosAgencias::codigos() {
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QStringList out;
    if (!t.active()) return out;
    t.fetchAll();
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.textAt(i, t.fieldByName(QStringLiteral("CODIGOPRODUCTO")), false);
    return out;
}

void TestServiciosAgencias::preparar(const QString& clave, const QString& tipo, int agencia) {
    datos_->ClaveIntegracionAgencias = clave;
    datos_->TipoProductoServicio = tipo;
    datos_->AgenciaTrasporteProductoServicio = agencia;
}

void TestServiciosAgencias::initTestCase() {
    QVERIFY(carpeta_.isValid());
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    ui::setMessages(&mensajes_);
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(false));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
}

void TestServiciosAgencias::cleanupTestCase() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    ui::setMessages(nullptr);
}

void TestServiciosAgencias::init() {
    datos_->tAgenciasProductos.close();
}

void TestServiciosAgencias::cleanup() {
    QVERIFY2(mensajes_.remainingAnswers().isEmpty(),
             qPrintable(mensajes_.remainingAnswers().join(u',')));
}

// Which tab shows and which rows it lists, for each key and kind; `precarga` is the key and
// kind the opener loaded beforehand ("-" none).
void TestServiciosAgencias::pestanaYFilasPorClave_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("precarga");
    QTest::addColumn<QString>("pestana");
    QTest::addColumn<QStringList>("filas");
    QTest::newRow("SEUR productos") << "01"
                                    << "P"
                                    << "-"
                                    << "  Productos  " << QStringList{"002", "004"};
    QTest::newRow("SEUR servicios") << "01"
                                    << "S"
                                    << "-"
                                    << "  Servicios  " << QStringList{"001", "031"};
    QTest::newRow("Correos Express productos") << "02"
                                               << "P"
                                               << "-"
                                               << "  Productos  " << QStringList{"63", "93"};
    QTest::newRow("MRW servicios") << "04"
                                   << "S"
                                   << "-"
                                   << "  Servicios  " << QStringList{"0005", "0010", "0200"};
    // MRW shows only its services tab, over whatever kind was asked
    QTest::newRow("MRW productos") << "04"
                                   << "P"
                                   << "-"
                                   << "  Servicios  " << QStringList{};
    // TIPSA keeps the rows its window loaded, not reopened here
    QTest::newRow("TIPSA sin reabrir") << "03"
                                       << "S"
                                       << "01P"
                                       << "  Servicios  " << QStringList{"002", "004"};
    QTest::newRow("clave desconocida") << "99"
                                       << "P"
                                       << "04S"
                                       << "  Productos  " << QStringList{"0005", "0010", "0200"};
}

void TestServiciosAgencias::pestanaYFilasPorClave() {
    QFETCH(QString, clave);
    QFETCH(QString, tipo);
    QFETCH(QString, precarga);
    QFETCH(QString, pestana);
    QFETCH(QStringList, filas);
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    if (precarga != QLatin1String("-")) {
        t.setParam(QStringLiteral("PARCLAVE"), precarga.left(2));
        t.setParam(QStringLiteral("PARTIPO"), precarga.mid(2));
        t.open();
    }
    preparar(clave, tipo, 1);
    TFormVentana_ServiciosAgencias F;
    F.show();
    QCOMPARE(F.windowTitle(), QStringLiteral("Mantenimiento de Servicios Agencias"));
    QCOMPARE(F.size(), QSize(889, 539));
    int visibles = 0;
    for (int i = 0; i < F.PageControl->count(); ++i)
        if (F.PageControl->isTabVisible(i)) {
            ++visibles;
            QCOMPARE(F.PageControl->tabText(i), pestana);
        }
    QCOMPARE(visibles, 1);
    QCOMPARE(F.PageControl->tabText(F.PageControl->currentIndex()), pestana);
    QCOMPARE(codigos(), filas);
    F.reject();
}

// A row added through the navigator takes the module's key, kind and agency, and its post is
// committed at once.
void TestServiciosAgencias::filaNuevaConValoresDelModulo() {
    preparar(QStringLiteral("04"), QStringLiteral("S"), 4);
    TFormVentana_ServiciosAgencias F;
    F.show();
    F.BotonAnadir->click();
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QCOMPARE(t.state(), data::State::Insert);
    QVERIFY(F.BotonConfirmar->isEnabled());
    QVERIFY(!F.BotonAnadir->isEnabled());
    t.fieldByName(QStringLiteral("CODIGOPRODUCTO")).setValue(QStringLiteral("0800"));
    t.fieldByName(QStringLiteral("NOMBREPRODUCTO")).setValue(QStringLiteral("Urgente 8 horas"));
    F.BotonConfirmar->click();
    QCOMPARE(t.state(), data::State::Browse);
    QCOMPARE(filasNuevaConexion(QStringLiteral(
                 "SELECT CLAVEINTEGRACION, TIPO, ID_AGENCIATRANSPORTE, NOMBREPRODUCTO FROM "
                 "TRANS_AGENCIASPRODUCTOSERVICIO WHERE CODIGOPRODUCTO = '0800'")),
             QStringList{QStringLiteral("04|S|4|Urgente 8 horas")});
    F.accept();
    ejecutar(
        QStringLiteral("DELETE FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE CODIGOPRODUCTO = '0800'"));
}

// A delete asks first; once confirmed the row is gone from the window and from a reopened
// catalogue. The delete itself waits for the next commit of the shared transaction: another
// attachment sees the row until a post commits.
void TestServiciosAgencias::borrado_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("borrada");
    QTest::newRow("Aceptar") << "Aceptar" << true;
    QTest::newRow("Cancelar") << "Cancelar" << false;
}

void TestServiciosAgencias::borrado() {
    QFETCH(QString, respuesta);
    QFETCH(bool, borrada);
    ejecutar(QStringLiteral(
        "INSERT INTO TRANS_AGENCIASPRODUCTOSERVICIO (ID_TRANS_AGENCIASPRODUCTOS, "
        "ID_AGENCIATRANSPORTE, TIPO, CLAVEINTEGRACION, CODIGOPRODUCTO, NOMBREPRODUCTO) "
        "VALUES (901, 4, 'S', '04', '0999', 'Para borrar')"));
    const QString consulta = QStringLiteral(
        "SELECT CODIGOPRODUCTO FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE "
        "ID_TRANS_AGENCIASPRODUCTOS = 901");
    preparar(QStringLiteral("04"), QStringLiteral("S"), 4);
    {
        TFormVentana_ServiciosAgencias F;
        F.show();
        TvdIBDataSet& t = datos_->tAgenciasProductos;
        QVERIFY(t.locate(QStringLiteral("CODIGOPRODUCTO"), QStringLiteral("0999")));
        const qsizetype antes = mensajes_.recorded().size();
        mensajes_.addAnswers({respuesta});
        F.BotonBorrar->click();
        QCOMPARE(mensajes_.recorded().size(), antes + 1);
        QCOMPARE(mensajes_.recorded().last().text,
                 TFormVentana_ServiciosAgencias::TextoConfirmarBorrado());
        QCOMPARE(codigos().contains(QStringLiteral("0999")), !borrada);
        QCOMPARE(filasNuevaConexion(consulta), QStringList{QStringLiteral("0999")});
        F.accept();
    }
    {
        // reopened in the same run
        TFormVentana_ServiciosAgencias F;
        F.show();
        QCOMPARE(codigos().contains(QStringLiteral("0999")), !borrada);
        // the next post commits the delete with it
        TvdIBDataSet& t = datos_->tAgenciasProductos;
        QVERIFY(t.locate(QStringLiteral("CODIGOPRODUCTO"), QStringLiteral("0200")));
        F.BotonEditar->click();
        t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(QStringLiteral("Revisado"));
        F.BotonConfirmar->click();
        QCOMPARE(filasNuevaConexion(consulta),
                 borrada ? QStringList{} : QStringList{QStringLiteral("0999")});
        F.accept();
    }
    {
        TFormVentana_ServiciosAgencias F;
        F.show();
        QCOMPARE(codigos().contains(QStringLiteral("0999")), !borrada);
        F.accept();
    }
    ejecutar(QStringLiteral(
        "DELETE FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE ID_TRANS_AGENCIASPRODUCTOS = 901"));
    ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASPRODUCTOSERVICIO SET OBSERVACIONES = NULL "
                       "WHERE CODIGOPRODUCTO = '0200'"));
}

// Esc typed in a grid cell being edited closes the window, and the text typed is posted and
// committed.
void TestServiciosAgencias::escapeMientrasEditaGraba() {
    preparar(QStringLiteral("04"), QStringLiteral("S"), 4);
    TFormVentana_ServiciosAgencias F;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(t.locate(QStringLiteral("CODIGOPRODUCTO"), QStringLiteral("0010")));
    TvdDBGrid* g = F.vdDBGrid1;
    QVERIFY(g->isVisible());
    g->setFocus();
    g->setSelectedField(QStringLiteral("NOMBREPRODUCTO"));
    g->edit(g->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Promo nueva"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!F.isVisible());
    QCOMPARE(F.result(), int(QDialog::Rejected));
    QCOMPARE(t.state(), data::State::Browse);
    QCOMPARE(filasNuevaConexion(
                 QStringLiteral("SELECT NOMBREPRODUCTO FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE "
                                "CLAVEINTEGRACION = '04' AND CODIGOPRODUCTO = '0010'")),
             QStringList{QStringLiteral("Promo nueva")});
    ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASPRODUCTOSERVICIO SET NOMBREPRODUCTO = "
                       "'Servicio promocional' WHERE CODIGOPRODUCTO = '0010'"));
}

// A post the engine refuses (the row is held by another attachment) keeps the window open with
// the row still being edited.
void TestServiciosAgencias::cerrarConGrabacionFallidaSigueAbierta() {
    preparar(QStringLiteral("04"), QStringLiteral("S"), 4);
    TFormVentana_ServiciosAgencias F;
    F.show();
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(t.locate(QStringLiteral("CODIGOPRODUCTO"), QStringLiteral("0200")));
    db::Database otra;
    otra.attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    {
        db::Transaction bloqueo(otra);
        testsupport::EjecutarSql(
            bloqueo,
            QStringLiteral(
                "UPDATE TRANS_AGENCIASPRODUCTOSERVICIO SET OBSERVACIONES = 'Otro puesto' WHERE "
                "CLAVEINTEGRACION = '04' AND CODIGOPRODUCTO = '0200'"));
        F.BotonEditar->click();
        t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(QStringLiteral("Este puesto"));
        const qsizetype antes = mensajes_.recorded().size();
        F.BitBtnAceptar->click();
        QVERIFY(F.isVisible());
        QVERIFY(mensajes_.recorded().size() > antes);
        QCOMPARE(t.state(), data::State::Edit);
        QCOMPARE(t.fieldByName(QStringLiteral("OBSERVACIONES")).asString(),
                 QStringLiteral("Este puesto"));
        bloqueo.rollback();
    }
    otra.detach();
    F.BitBtnCerrar->click();
    QVERIFY(!F.isVisible());
    QCOMPARE(filasNuevaConexion(
                 QStringLiteral("SELECT OBSERVACIONES FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE "
                                "CLAVEINTEGRACION = '04' AND CODIGOPRODUCTO = '0200'")),
             QStringList{QStringLiteral("Este puesto")});
    ejecutar(
        QStringLiteral("UPDATE TRANS_AGENCIASPRODUCTOSERVICIO SET OBSERVACIONES = NULL "
                       "WHERE CODIGOPRODUCTO = '0200'"));
}

// The active row of the focused grid is sky blue; other rows and an unfocused grid are not.
void TestServiciosAgencias::filaActivaEnColores() {
    preparar(QStringLiteral("01"), QStringLiteral("P"), 1);
    TFormVentana_ServiciosAgencias F;
    F.show();
    F.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F));
    TvdDBGrid* g = F.vdDBGridProductos;
    datos_->tAgenciasProductos.first();
    const QColor cielo(0xA6, 0xCA, 0xF0);
    auto colorEn = [g](int fila) {
        const QRect celda = g->visualRect(g->currentIndex().siblingAtRow(fila));
        const QImage imagen = g->viewport()->grab().toImage();
        return imagen.pixelColor(celda.right() - 2, celda.center().y());
    };
    F.BitBtnAceptar->setFocus();
    QVERIFY(colorEn(0) != cielo);
    g->setFocus();
    QVERIFY(g->hasFocus());
    QCOMPARE(colorEn(0), cielo);
    QVERIFY(colorEn(1) != cielo);
    F.reject();
}

// The opening routine sets the module's three values, reopens the catalogue for the keys the
// window does not reopen, shows it modally and gives its result.
void TestServiciosAgencias::abrirServiciosAgencia_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QStringList>("filas");
    QTest::addColumn<int>("resultado");
    QTest::newRow("MRW") << "04"
                         << "S"
                         << "BitBtnAceptar" << QStringList{"0005", "0010", "0200"}
                         << int(QDialog::Accepted);
    QTest::newRow("TIPSA") << "03"
                           << "S"
                           << "BitBtnCerrar" << QStringList{"14", "48"} << int(QDialog::Rejected);
    QTest::newRow("Correos Express")
        << "02"
        << "P"
        << "BitBtnAceptar" << QStringList{"63", "93"} << int(QDialog::Accepted);
}

void TestServiciosAgencias::abrirServiciosAgencia() {
    QFETCH(QString, clave);
    QFETCH(QString, tipo);
    QFETCH(QString, boton);
    QFETCH(QStringList, filas);
    QFETCH(int, resultado);
    // the TIPSA rows must not come from a catalogue left open on another key
    preparar(QStringLiteral("01"), QStringLiteral("P"), 1);
    datos_->tAgenciasProductos.setParam(QStringLiteral("PARCLAVE"), QStringLiteral("01"));
    datos_->tAgenciasProductos.setParam(QStringLiteral("PARTIPO"), QStringLiteral("P"));
    datos_->tAgenciasProductos.open();
    bool visto = false;
    QStringList vistas;
    QTimer::singleShot(0, this, [&] {
        auto* F = qobject_cast<TFormVentana_ServiciosAgencias*>(QApplication::activeModalWidget());
        if (!F) return;
        visto = true;
        vistas = codigos();
        F->findChild<QPushButton*>(boton)->click();
    });
    QCOMPARE(AbrirServiciosAgencia(clave, tipo, 7), resultado);
    QVERIFY(visto);
    QCOMPARE(vistas, filas);
    QCOMPARE(datos_->ClaveIntegracionAgencias, clave);
    QCOMPARE(datos_->TipoProductoServicio, tipo);
    QCOMPARE(datos_->AgenciaTrasporteProductoServicio, 7);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestServiciosAgencias)
#include "tst_serviciosagencias.moc"
