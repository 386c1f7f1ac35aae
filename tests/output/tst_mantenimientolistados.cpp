// The template maintenance window, hosted from the main window: its lists, the preview of a
// shipped template, the global export with its index file, a row accepted without template and
// a new template made from a file.
#include "output/TDatosInformes.h"
#include "output/TFormMantenimientoListados.h"
#include "output/TFormVistaPrevia.h"
#include "output/plantillasestandar.h"
#include "platform/text/windows1252.h"
#include "support/entornoexpediciones.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using testsupport::EntornoExpediciones;

namespace {

// One record as the offset table describes it, built without the program's writer.
QByteArray registro(const QByteArray& tipo, const QByteArray& nombre, const QByteArray& conjunto,
                    const QByteArray& menu, const QByteArray& observaciones,
                    const QByteArray& numero, char privado) {
    QByteArray r(468, '\0');
    auto cadena = [&](int desde, const QByteArray& t) {
        r[desde] = char(t.size());
        r.replace(desde + 1, t.size(), t);
    };
    cadena(0, tipo);
    cadena(51, nombre);
    cadena(102, nombre + ".QR2");
    cadena(203, conjunto);
    cadena(254, menu);
    cadena(355, observaciones);
    r[456] = 1;
    r.replace(460, 4, numero);
    r[464] = privado;
    return r;
}

}  // namespace

class TestMantenimientoListados : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void accionAlojaLaVentana();
    void verPlantillaEnviada();
    void exportacionGlobal();
    void carpetaDeSoloLectura();
    void aceptarSinPlantilla();
    void nuevoDesdeFicheroExterno();

private:
    TFormMantenimientoListados* ventana() {
        return qobject_cast<TFormMantenimientoListados*>(FormMantenimientoListados.data());
    }
    QStringList avisos();
    QPushButton* boton(const char* nombre) {
        return ventana()->findChild<QPushButton*>(QString::fromLatin1(nombre));
    }
    void elegir(QListWidget* lista, const QString& texto);

    std::unique_ptr<EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    QString carpeta_;
    qsizetype vistos_ = 0;
};

QStringList TestMantenimientoListados::avisos() {
    const QList<ui::Message>& todos = entorno_->mensajes().recorded();
    QStringList textos;
    for (qsizetype i = vistos_; i < todos.size(); ++i)
        if (todos[i].kind == ui::MessageKind::Notice || todos[i].kind == ui::MessageKind::Error)
            textos << todos[i].text;
    vistos_ = todos.size();
    return textos;
}

void TestMantenimientoListados::elegir(QListWidget* lista, const QString& texto) {
    const auto hallados = lista->findItems(texto, Qt::MatchExactly);
    QCOMPARE(hallados.size(), 1);
    lista->setCurrentItem(hallados.first());
}

void TestMantenimientoListados::initTestCase() {
    RegistrarMantenimientoListados();
    entorno_ = std::make_unique<EntornoExpediciones>(false);
    carpeta_ = qEnvironmentVariable("RUVALO_DIR");
    informes_ = std::make_unique<TDatosInformes>();
    entorno_->principal().resize(1200, 800);
}

void TestMantenimientoListados::cleanupTestCase() {
    delete FormMantenimientoListados.data();
    informes_.reset();
    entorno_.reset();
}

void TestMantenimientoListados::init() {
    if (!FormMantenimientoListados) entorno_->principal().ActionMantenimientoListados->trigger();
    QVERIFY(ventana());
    avisos();
}

void TestMantenimientoListados::cleanup() {
    if (Datos->tListados.editing()) Datos->tListados.cancel();
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

void TestMantenimientoListados::accionAlojaLaVentana() {
    QVERIFY(entorno_->principal().ActionMantenimientoListados->isEnabled());
    QCOMPARE(ventana()->windowTitle(), QStringLiteral("Mantenimiento de Listados"));
    QListWidget* tipos = ventana()->vdDBGridTipos;
    QStringList nombres;
    for (int i = 0; i < tipos->count(); ++i) nombres << tipos->item(i)->text();
    nombres.sort();
    QCOMPARE(nombres,
             (QStringList{"Etiquetas SEUR (Alb. Venta)", "Etiquetas TRANSPORTE Alb. Venta"}));
    elegir(tipos, QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    QStringList listados;
    for (int i = 0; i < ventana()->vdDBGridListadosTipoActual->count(); ++i)
        listados << ventana()->vdDBGridListadosTipoActual->item(i)->text();
    QCOMPARE(listados, (QStringList{"Etiqueta A4 2x4", "Etiqueta expedición 10x15"}));
    QVERIFY(ventana()->BotonImportar->isVisible() || !ventana()->isVisible());
}

void TestMantenimientoListados::verPlantillaEnviada() {
    elegir(ventana()->vdDBGridTipos, QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    elegir(ventana()->vdDBGridListadosTipoActual, QStringLiteral("Etiqueta A4 2x4"));
    QCOMPARE(ventana()->vdDBEditNombre->text(), QStringLiteral("Etiqueta A4 2x4"));
    QCOMPARE(ventana()->TipoActual(), 21102);
    boton("BotonVerPlantilla")->click();
    QCOMPARE(avisos(), QStringList());
    QVERIFY(informes_->UltimaVistaPrevia);
    QCOMPARE(informes_->UltimaVistaPrevia->windowTitle(),
             QStringLiteral("Vista previa del informe : Etiquetas A4 2x4"));
    QCOMPARE(boton("BotonVerPlantilla")->text(), QStringLiteral("  Ver Plantilla   "));
    entorno_->principal().grab().save(QStringLiteral("/tmp/ruvalo_mantenimientolistados.png"));
    informes_->UltimaVistaPrevia->resize(900, 700);
    informes_->UltimaVistaPrevia->grab().save(QStringLiteral("/tmp/ruvalo_vistaplantilla.png"));
    informes_->UltimaVistaPrevia->close();
}

void TestMantenimientoListados::exportacionGlobal() {
    const QString observaciones = QString(150, u'o');
    entorno_->ejecutar(
        QStringLiteral(
            "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, OBSERVACIONES, TIPOLISTADO, "
            "PRIVADO, "
            "GRUPOEMPRESAS, NIVELACCESO) SELECT 40, 'Etiq A/B', LISTADO, '%1', 21102, 0, 1, 5 "
            "FROM LISTADOS WHERE IDLISTADOS = 3")
            .arg(observaciones));
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (41, 'Vacía SEUR', '', 21107, 0, 1, 5)");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (42, 'Libre privado', 'libre', 0, 1, 1, 5)");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (43, 'Del grupo dos', 'dos', 0, 0, 2, 5)");
    entorno_->confirmarPrograma();
    const QString destino = QDir(carpeta_).filePath(QStringLiteral("exportacion"));
    QVERIFY(QDir().mkpath(destino));
    {
        QFile anterior(QDir(destino).filePath("Listados.QRX"));
        QVERIFY(anterior.open(QIODevice::WriteOnly));
        anterior.write(QByteArray(468 * 10, 'x'));
    }
    ventana()->AlMostrarDialogo = [&](QDialog& d) {
        dynamic_cast<TFormSeleccionarDirectorio&>(d).Directorio = destino;
    };
    entorno_->mensajes().addAnswers({"&Salir"});
    boton("BotonExportacionGlobal")->click();
    ventana()->AlMostrarDialogo = {};
    QVERIFY(!ventana()->PanelExportacion->isHidden());
    QTableWidget* lista = ventana()->GridExportacion;
    QStringList tipos;
    for (int i = 0; i < lista->rowCount(); ++i) {
        tipos << lista->item(i, 1)->text();
        if (QStringList{"Etiq A/B", "Vacía SEUR", "Libre privado", "Del grupo dos"}.contains(
                lista->item(i, 2)->text()))
            lista->item(i, 0)->setCheckState(Qt::Checked);
    }
    QCOMPARE(lista->rowCount(), 8);  // every group's rows
    QCOMPARE(tipos.first(), QStringLiteral("Libre"));
    QCOMPARE(tipos.last(), QStringLiteral("Etiquetas de Seur desde Alb. Venta"));
    ventana()->AceptarExportacion();
    QCOMPARE(avisos(), QStringList{"El Proceso de Exportación se ha realizado correctamente"});
    QVERIFY(ventana()->PanelExportacion->isHidden());

    const QByteArray libre =
        registro("Libre", "Libre privado", "", "Libre", "", QByteArray("\0\0\0\0", 4), 1);
    const QByteArray dos =
        registro("Libre", "Del grupo dos", "", "Libre", "", QByteArray("\0\0\0\0", 4), 0);
    const QByteArray ab = registro("Etiquetas TRANSPORTE Alb. Venta", "Etiq A-B",
                                   "RxMDEtiquetasAlbaranesVenta", "4 - Ventas / Albaranes",
                                   QByteArray(100, 'o'), QByteArray("\x6E\x52\x00\x00", 4), 0);
    const QByteArray seur =
        registro("Etiquetas de Seur desde Alb. Venta",
                 text::toWindows1252OrThrow("Vacía SEUR", "nombre"), "RxMDEtiquetasEnvioSeur",
                 "4 - Ventas / Albaranes", "", QByteArray("\x73\x52\x00\x00", 4), 0);
    QFile indice(QDir(destino).filePath("Listados.QRX"));
    QVERIFY(indice.open(QIODevice::ReadOnly));
    const QByteArray bytes = indice.readAll();
    QCOMPARE(bytes.size(), 4 * 468);
    const QList<QByteArray> registros = {bytes.mid(0, 468), bytes.mid(468, 468),
                                         bytes.mid(936, 468), bytes.mid(1404, 468)};
    QVERIFY(registros.contains(libre));
    QVERIFY(registros.contains(dos));
    QCOMPARE(registros[2], ab);
    QCOMPARE(registros[3], seur);
    auto contenido = [&](const QString& nombre) {
        QFile f(QDir(destino).filePath(nombre));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
    };
    QCOMPARE(contenido("Etiq A-B.QR2"),
             entorno_->valor("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = 3").toByteArray());
    QCOMPARE(contenido("Vacía SEUR.QR2"), QByteArray(""));
    QCOMPARE(contenido("Libre privado.QR2"), QByteArray("libre"));
    QCOMPARE(contenido("Del grupo dos.QR2"), QByteArray("dos"));
}

void TestMantenimientoListados::carpetaDeSoloLectura() {
    // a file that cannot be written (a folder stands in its place) stops the export there;
    // what was written before stays
    const QString destino = QDir(carpeta_).filePath(QStringLiteral("bloqueada"));
    QVERIFY(QDir().mkpath(QDir(destino).filePath("Etiqueta SEUR.QR2")));
    ventana()->AlMostrarDialogo = [&](QDialog& d) {
        dynamic_cast<TFormSeleccionarDirectorio&>(d).Directorio = destino;
    };
    entorno_->mensajes().addAnswers({"&Aceptar"});
    ventana()->ExportacionGlobal();
    ventana()->AlMostrarDialogo = {};
    for (int i = 0; i < ventana()->GridExportacion->rowCount(); ++i)
        ventana()->GridExportacion->item(i, 0)->setCheckState(Qt::Checked);
    ventana()->AceptarExportacion();
    const QStringList vistos = avisos();
    QCOMPARE(vistos.size(), 1);
    QVERIFY2(vistos[0].startsWith(QStringLiteral("Error de entrada/salida")),
             qPrintable(vistos[0]));
    QVERIFY(vistos[0].contains(QStringLiteral("Etiqueta SEUR.QR2")));
    QVERIFY(QFile::exists(QDir(destino).filePath("Etiqueta A4 2x4.QR2")));
    QVERIFY(QFile::exists(QDir(destino).filePath("Listados.QRX")));
    ventana()->SalirExportacion();
}

void TestMantenimientoListados::aceptarSinPlantilla() {
    Datos->tListados.append();
    Datos->tListados.fieldByName("NOMBRE").setValue(QStringLiteral("Sin plantilla"));
    boton("BotonAceptar")->click();
    const ui::Message aviso = entorno_->mensajes().recorded().last();
    QCOMPARE(aviso.caption, QStringLiteral("Aviso"));
    QVERIFY(aviso.text.startsWith(QStringLiteral("No hay un listado definido")));
    QCOMPARE(Datos->tListados.state(), data::State::Insert);
}

void TestMantenimientoListados::nuevoDesdeFicheroExterno() {
    const QString fichero = QDir(carpeta_).filePath("ListadoEtiquetasEnvioSeur.qr2");
    const QByteArray enviado = report::write(plantillas::EtiquetaSeur10x15());
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(enviado);
    }
    elegir(ventana()->vdDBGridTipos, QStringLiteral("Etiquetas SEUR (Alb. Venta)"));
    ventana()->AlMostrarDialogo = [&](QDialog& d) {
        auto* nombre = d.findChild<QLineEdit*>(QStringLiteral("vdDBEditNombre"));
        nombre->setText(QStringLiteral("SEUR nueva"));
        emit nombre->textEdited(nombre->text());
    };
    entorno_->mensajes().addAnswers({"Crear desde fichero externo", fichero, "Aceptar", "Sí"});
    boton("BotonNuevo")->click();
    ventana()->AlMostrarDialogo = {};
    QCOMPARE(avisos(), QStringList());
    entorno_->confirmarPrograma();
    QCOMPARE(
        entorno_->valor("SELECT LISTADO FROM LISTADOS WHERE NOMBRE = 'SEUR nueva'").toByteArray(),
        enviado);
    QCOMPARE(
        entorno_->valor("SELECT TIPOLISTADO FROM LISTADOS WHERE NOMBRE = 'SEUR nueva'").toInt(),
        21107);
}

QTEST_MAIN(TestMantenimientoListados)
#include "tst_mantenimientolistados.moc"
