// The program against a Firebird server over TCP, as production runs it: a private server
// process of the test's own, the real start-up with its schema update, and one shipment
// confirmed through the shared connection. Skipped, with the reason, where no server can run.
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "fixtures/sqlscript.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shipments/confirmacionexpediciones.h"
#include "shipments/listaexpediciones.h"
#include "support/esquema.h"
#include "support/programa.h"
#include "support/servidorfirebird.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::ServidorFirebird;

namespace {

QStringList Argumentos(const QString& baseDatos, const QString& modo) {
    return {"1", "1",  baseDatos, "1", "SYSDBA", ServidorFirebird::kPassword,
            "0", modo, "0",       "0", "0",      "ALM"};
}

QString Volcado(const testsupport::Ejecucion& e) {
    return e.lineas.join('\n');
}

}  // namespace

class TestServidorFirebird : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void arranqueYActualizacionPorTcp();
    void confirmacionPorTcp();

private:
    // A new attachment of the test to the host database through the server.
    void conectar(db::Database& baseDatos) const;
    QVariant valor(const QString& sql) const;

    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<ServidorFirebird> servidor_;
    QString nombre_;
};

void TestServidorFirebird::initTestCase() {
    // the host database as the host delivers it, made with the embedded engine and then left
    // to the server alone
    fixtures::HostDatabaseOptions opciones;
    opciones.withPostalCodes = true;
    host_ = std::make_unique<fixtures::HostDatabase>(opciones);
    host_->detach();
    servidor_ = std::make_unique<ServidorFirebird>();
    QString motivo;
    if (!servidor_->iniciar(motivo))
        QSKIP(qPrintable(QStringLiteral("No se pudo arrancar un servidor Firebird propio: ") +
                         motivo));
    nombre_ = servidor_->nombre(host_->path());
}

void TestServidorFirebird::cleanupTestCase() {
    servidor_.reset();
    host_.reset();
}

void TestServidorFirebird::conectar(db::Database& baseDatos) const {
    baseDatos.attach(nombre_, fixtures::kUser, ServidorFirebird::kPassword);
}

QVariant TestServidorFirebird::valor(const QString& sql) const {
    db::Database baseDatos;
    conectar(baseDatos);
    db::Transaction t(baseDatos);
    const QVariant v = testsupport::Valor(t, sql);
    t.commit();
    return v;
}

// The program starts on "127.0.0.1/<port>:<path>", updates the schema through the server and
// opens its main window; what it built is the schema the embedded update builds.
void TestServidorFirebird::arranqueYActualizacionPorTcp() {
    // the server checks logins against its own security database
    {
        db::Database ajeno;
        QVERIFY_THROWS_EXCEPTION(
            db::Error, ajeno.attach(nombre_, fixtures::kUser, QStringLiteral("masterkey")));
    }
    {
        db::Database antes;
        conectar(antes);
        db::Transaction t(antes);
        // the module's tables come with the update
        QCOMPARE(testsupport::Valor(t,
                                    "SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                    "RDB$RELATION_NAME = 'ZONAS_AGENCIAS'")
                     .toInt(),
                 0);
        t.commit();
    }

    const testsupport::Ejecucion e =
        testsupport::EjecutarRuvalo(Argumentos(nombre_, "Desconocido"));
    QVERIFY2(e.terminoNormalmente, qPrintable(Volcado(e)));
    QCOMPARE(e.codigoSalida, 0);
    QCOMPARE(e.con("TITULO"),
             QStringList{"Ruvalo        Distribuciones Levante SL        Grupo Demo"});
    QVERIFY2(e.con("MENSAJE").isEmpty(), qPrintable(Volcado(e)));
    QVERIFY2(e.con("ESTADO").isEmpty(), qPrintable(Volcado(e)));
    QVERIFY(!Volcado(e).contains(ServidorFirebird::kPassword));

    QStringList porServidor;
    {
        db::Database baseDatos;
        conectar(baseDatos);
        porServidor = testsupport::Catalogo(baseDatos);
    }
    fixtures::HostDatabase local(testsupport::OpcionesConEsquema(false));
    QCOMPARE(porServidor, testsupport::Catalogo(local.database()));
}

// The shipment list loaded and one shipment confirmed on the program's connection to the
// server; another attachment sees the shipment confirmed and the others as they were.
void TestServidorFirebird::confirmacionPorTcp() {
    QTemporaryDir carpetaAplicacion;
    qputenv("RUVALO_DIR", carpetaAplicacion.path().toUtf8());
    files::IniFile(QDir(carpetaAplicacion.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    ui::ScriptedMessageService mensajes;
    mensajes.setEcho(true);
    ui::setMessages(&mensajes);

    auto datos = std::make_unique<TDatos>();
    auto comunes = std::make_unique<TDatosComunes>();
    auto principal = std::make_unique<TFormPrincipalTransportes>(Argumentos(nombre_, QString()));
    QVERIFY(principal->BaseDatosKESTREL.attached());
    QCOMPARE(principal->BaseDatosKESTREL.name(), nombre_);
    datos->Enlazar(principal->BaseDatosKESTREL, principal->IBTTransportes);
    {
        // the sample documents, whose shipments the module's triggers make on the server
        db::Database baseDatos;
        conectar(baseDatos);
        fixtures::runSqlFile(baseDatos, fixtures::phaseBScript());
    }
    const int elegida = valor(
                            "SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                            "WHERE ALBARANVENTA = 1")
                            .toInt();
    const int otra = valor(
                         "SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                         "WHERE ALBARANVENTA = 9")
                         .toInt();
    QVERIFY(elegida != 0 && otra != 0);

    {
        TListaExpediciones lista(*datos);
        lista.AplicarSeleccion();
        data::DataSet& l = datos->RxExpediciones;
        QVERIFY(l.recordCount() > 1);
        for (l.first(); !l.eof(); l.next()) {
            if (l.fieldByName("IdAlbaranesVenta_Aux").asInteger() == elegida) continue;
            l.edit();
            l.fieldByName("Seleccionar").setValue(0);
            l.post();
        }
        ConfirmarExpedicionesMarcadas(*datos, {QDate(2024, 3, 15), "Luis", "1234-ABC", ""});
        principal->IBTTransportes.commitRetaining();
    }

    db::Database testigo;
    conectar(testigo);
    db::Transaction t(testigo);
    QCOMPARE(testsupport::Fila(t, QString("SELECT STATUSENVIO, FECHAENVIO, CONDUCTOR, MATRICULA "
                                          "FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1")
                                      .arg(elegida)),
             (QVariantList{1, QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC), QString("Luis"),
                           QString("1234-ABC")}));
    QCOMPARE(testsupport::Valor(t, QString("SELECT STATUSENVIO FROM ALBARANESVENTA_AUX "
                                           "WHERE IDALBARANESVENTA_AUX = %1")
                                       .arg(otra))
                 .toInt(),
             0);
    t.commit();
    testigo.detach();

    datos.reset();
    principal.reset();
    comunes.reset();
    ui::setMessages(nullptr);
    qunsetenv("RUVALO_DIR");
    QCOMPARE(mensajes.recorded(), QList<ui::Message>());
}

QTEST_MAIN(TestServidorFirebird)
#include "tst_servidorfirebird.moc"
