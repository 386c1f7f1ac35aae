// The real program started by the host in its one-shot mode "SEUR" for one shipment, headless:
// the thermal-printer label file in the send folder, one raw job to the capture backend, and
// the program ends by itself.
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "support/esquema.h"
#include "support/programa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TstProgramaSeurFichero : public QObject {
    Q_OBJECT

private slots:
    void etiquetasTermicas();
};

void TstProgramaSeurFichero::etiquetasTermicas() {
    fixtures::HostDatabase host(testsupport::OpcionesConEsquema(true));
    QTemporaryDir app;
    QTemporaryDir envio;
    fixtures::createSeurDestinationsFile(envio.path(), true);
    int Expedicion = 0;
    {
        db::Transaction t(host.database());
        testsupport::EjecutarSql(
            t, QStringLiteral("UPDATE TRANS_AGENCIASINTEGRACION SET RUTAFICHEROENVIO = '%1', "
                              "SEUR_IMPRESION_WS = 0 WHERE ID_TRANS_AGENCIASINTEGRACION = 1")
                   .arg(envio.path()));
        testsupport::EjecutarSql(t, "SET GENERATOR GENIDCONTADORSEUR TO 500");
        testsupport::EjecutarSql(
            t, "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL WHERE ALBARANVENTA = 3");
        Expedicion = testsupport::Valor(t,
                                        "SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                        "WHERE ALBARANVENTA = 3")
                         .toInt();
        t.commit();
    }
    files::IniFile Ini(QDir(app.path()).filePath(QStringLiteral("Ruvalo.ini")));
    Ini.writeString("SEUR", "ControladorODBC", fixtures::kSeurOdbcDriver);
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Etiquetas");
    Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
    host.detach();
    testsupport::ProgramaEnMarcha Programa(
        {"1", "1", host.path(), "1", fixtures::kUser, fixtures::kPassword, "0", "SEUR",
         QString::number(Expedicion), "0", "0", "ALM", "7"},
        {}, app.path());
    const testsupport::Ejecucion E = Programa.esperarFin();
    host.reattach();
    QVERIFY2(E.terminoNormalmente, qPrintable(E.lineas.join('\n')));
    QCOMPARE(E.codigoSalida, 0);
    QFile F(QDir(envio.path()).filePath("IMPRESORA1.ASC"));
    QVERIFY(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    const QList<QByteArray> Lineas = Bytes.split('\n');
    QCOMPARE(Lineas.size(), 35);
    // the delivery note's notes are the observations; argument 13 the weight
    QCOMPARE(Lineas.at(22), QByteArray("{RC051;HORARIO DE TIENDA|}\r"));
    QCOMPARE(Lineas.at(9), QByteArray("{RC019;    7|}\r"));
    // a shipment without a number draws one per package under the route found
    QCOMPARE(Lineas.at(31), QByteArray("{RC;2828083100005000|}\r"));
    const auto Jobs = print::capturedJobs(QDir(app.path()).filePath("Capturas"));
    QCOMPARE(Jobs.size(), 1);
    QCOMPARE(Jobs[0].jobName, QString("IMPRESORA1.ASC"));
    QCOMPARE(Jobs[0].data, Bytes);
    db::Transaction t(host.database());
    QCOMPARE(testsupport::Valor(t, "SELECT GEN_ID(GENIDCONTADORSEUR, 0) FROM RDB$DATABASE").toInt(),
             501);
    // the shipment keeps the number its parcel carries, for a later send by file
    QCOMPARE(testsupport::Valor(t, QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX WHERE "
                                                  "IDALBARANESVENTA_AUX = %1")
                                       .arg(Expedicion))
                 .toString(),
             QString("28083100005000"));
    t.commit();
}

QTEST_MAIN(TstProgramaSeurFichero)
#include "tst_programaseurfichero.moc"
