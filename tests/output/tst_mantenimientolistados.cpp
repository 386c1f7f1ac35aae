// The template maintenance window, hosted from the main window: its lists, the preview of a
// shipped template, the global export with its index file, a row accepted without template and
// a new template made from a file.
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "output/TDatosInformes.h"
#include "output/TFormCopiarPlantillaListado.h"
#include "output/TFormEdicionListado.h"
#include "output/TFormMantenimientoListados.h"
#include "output/TFormVistaPrevia.h"
#include "output/plantillasestandar.h"
#include "platform/files/inifile.h"
#include "platform/text/windows1252.h"
#include "shell/mensajes.h"
#include "support/entornoexpediciones.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using testsupport::EntornoExpediciones;

namespace {

// One record as the offset table describes it, built without the program's writer.
QByteArray registro(const QByteArray& tipo, const QByteArray& nombre, const QByteArray& conjunto,
                    const QByteArray& menu, const QByteArray& observaciones,
                    const QByteArray& numero, char privado) {
    // The record is filled with zeros first, so a text shorter than its slot is followed by zeros
    // up to the next offset. The later replacements swap equal lengths and leave the size at 468.
    QByteArray r(468, '\0');
    // Each text is stored as one length byte followed by its characters. "Libre" at 0 puts 5 in
    // byte 0 and the letters in bytes 1 to 5. A text must fit before the next offset: the slot at
    // 51 ends where the one at 102 begins, which leaves 50 characters after the length byte.
    auto cadena = [&](int desde, const QByteArray& t) {
        r[desde] = char(t.size());
        r.replace(desde + 1, t.size(), t);
    };
    cadena(0, tipo);
    cadena(51, nombre);
    // The file name is built from the name given, so a caller passes the name as the export cleans
    // it: "Etiq A-B", not "Etiq A/B".
    cadena(102, nombre + ".QR2");
    cadena(203, conjunto);
    cadena(254, menu);
    cadena(355, observaciones);
    r[456] = 1;
    // `numero` has to be exactly four bytes, since any other length would shift the end of the
    // record and change its size.
    r.replace(460, 4, numero);
    r[464] = privado;
    return r;
}

}  // namespace

// One environment, one database and one report module serve the whole run, and QtTest calls the
// private slots in the order they are declared. Rows that a test inserts and does not delete are
// there for the tests after it, so moving a slot can change what the others find.
class TestMantenimientoListados : public QObject {
    Q_OBJECT

private:
    // These two helpers stand under plain `private`, because QtTest would run them as tests if
    // they were argument-free private slots. The first prepares a folder and the second compares
    // it after a failed export, so the bytes written by one must match those expected by the
    // other.
    void exportacionAnterior(const QString& destino);
    void exportacionAnteriorIntacta(const QString& destino, const QStringList& ademas);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void accionAlojaLaVentana();
    void verPlantillaEnviada();
    void exportacionGlobal();
    void carpetaDeSoloLectura();
    void discoLleno();
    void aceptarSinPlantilla();
    void nuevoDesdeFicheroExterno();
    void copiaQuedaActual();
    void editarObservaciones_data();
    void editarObservaciones();
    void listaDeExportacion();
    void nombresQueDanElMismoFichero();
    void impresoraCortadaA50();
    void plantillaAbiertaAlMostrar();
    void confirmacionesConUnMismoCuadro();

private:
    // The cast gives null once the window has been destroyed. init() opens it again and checks it
    // before each test, so the tests use the result directly.
    TFormMantenimientoListados* ventana() {
        return qobject_cast<TFormMantenimientoListados*>(FormMantenimientoListados.data());
    }
    QStringList avisos();
    // The lookup goes by object name, so renaming a button in the form makes this return null.
    QPushButton* boton(const char* nombre) {
        return ventana()->findChild<QPushButton*>(QString::fromLatin1(nombre));
    }
    // The grid's row showing `texto` in the column of `campo` made current, as a click does.
    void elegir(TvdDBGrid* rejilla, const QString& campo, const QString& texto);
    static QStringList textos(TvdDBGrid* rejilla, const QString& campo);
    static QModelIndex celda(TvdDBGrid* rejilla, const QString& campo, const QString& texto);
    // The export panel filled for `destino`.
    void abrirExportacion(const QString& destino, const char* respuesta);
    void marcar(const QStringList& nombres);

    // Declared before informes_, so that even without cleanupTestCase() the environment would be
    // destroyed after the report module.
    std::unique_ptr<EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    // Taken from RUVALO_DIR. The tests create their export folders, the external template file and
    // Ruvalo.ini under it, each export test with a folder name of its own so that one does not
    // find the files of another.
    QString carpeta_;
    // Index of the first recorded message that avisos() has not yet looked at.
    qsizetype vistos_ = 0;
};

// Returns the notices and errors recorded since the previous call and moves the mark to the end,
// so a second call in a row gives an empty list. Questions and dialogs are passed over but count
// as seen; a test that needs them reads recorded() itself.
QStringList TestMantenimientoListados::avisos() {
    const QList<ui::Message>& todos = entorno_->mensajes().recorded();
    QStringList textos;
    for (qsizetype i = vistos_; i < todos.size(); ++i)
        if (todos[i].kind == ui::MessageKind::Notice || todos[i].kind == ui::MessageKind::Error)
            textos << todos[i].text;
    vistos_ = todos.size();
    return textos;
}

QModelIndex TestMantenimientoListados::celda(TvdDBGrid* rejilla, const QString& campo,
                                             const QString& texto) {
    // Goes through the model from the top and stops at the first row whose shown text is equal, so
    // with repeated names the upper one is taken. When no row matches, an invalid index comes
    // back, which elegir() and marcar() check.
    const QAbstractItemModel* m = rejilla->model();
    const int c = rejilla->modeloRejilla()->columnaDeCampo(campo);
    for (int f = 0; f < m->rowCount(); ++f)
        if (m->index(f, c).data().toString() == texto) return m->index(f, c);
    return {};
}

QStringList TestMantenimientoListados::textos(TvdDBGrid* rejilla, const QString& campo) {
    const QAbstractItemModel* m = rejilla->model();
    const int c = rejilla->modeloRejilla()->columnaDeCampo(campo);
    QStringList out;
    for (int f = 0; f < m->rowCount(); ++f) out << m->index(f, c).data().toString();
    return out;
}

void TestMantenimientoListados::elegir(TvdDBGrid* rejilla, const QString& campo,
                                       const QString& texto) {
    const QModelIndex i = celda(rejilla, campo, texto);
    QVERIFY2(i.isValid(), qPrintable(texto));
    rejilla->setCurrentIndex(i);
    // Making the cell current must also move the data set behind the grid. The check reads the
    // field from there, because the window's buttons and edits work on the record and not on the
    // cell.
    QCOMPARE(rejilla->dataSet()->fieldByName(campo).asString(), texto);
}

void TestMantenimientoListados::abrirExportacion(const QString& destino, const char* respuesta) {
    // The hook runs while the folder dialog is on show and puts the path in, and the queued answer
    // then closes the dialog. Both have to be in place before the click, which returns only when
    // the dialog is done. The cast is to a reference, so a dialog of another class would throw.
    ventana()->AlMostrarDialogo = [&](QDialog& d) {
        dynamic_cast<TFormSeleccionarDirectorio&>(d).Directorio = destino;
    };
    entorno_->mensajes().addAnswers({respuesta});
    boton("BotonExportacionGlobal")->click();
    // The hook is cleared because it holds a reference to `destino` and accepts the folder dialog
    // alone; left in place, it would run for the next dialog of the window.
    ventana()->AlMostrarDialogo = {};
    QVERIFY(!ventana()->PanelExportacion->isHidden());
}

// Ticked with a click on the name, as the user does.
void TestMantenimientoListados::marcar(const QStringList& nombres) {
    TvdDBGrid* g = ventana()->GridExportacion;
    for (const QString& n : nombres) {
        const QModelIndex i = celda(g, QStringLiteral("NOMBRE"), n);
        QVERIFY2(i.isValid(), qPrintable(n));
        // visualRect() gives a place inside the viewport only for a row in view, so the row is
        // scrolled in before its centre is clicked. Each click toggles the tick: naming a row a
        // second time unticks it.
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    }
}

void TestMantenimientoListados::initTestCase() {
    RegistrarMantenimientoListados();
    InstalarPreguntasDatos();
    entorno_ = std::make_unique<EntornoExpediciones>(false);
    carpeta_ = qEnvironmentVariable("RUVALO_DIR");
    informes_ = std::make_unique<TDatosInformes>();
    entorno_->principal().resize(1200, 800);
    entorno_->principal().show();
    // Later tests send mouse clicks, set the focus and count painted pixels, which need a main
    // window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&entorno_->principal()));
}

void TestMantenimientoListados::cleanupTestCase() {
    // Taken down in the reverse order of creation: the window that init() opened, then the report
    // module, then the environment that both were built on.
    delete FormMantenimientoListados.data();
    informes_.reset();
    entorno_.reset();
}

void TestMantenimientoListados::init() {
    // The window is kept from one test to the next and opened through the menu action only when
    // there is none, so a test that closes it does not break the one after.
    if (!FormMantenimientoListados) entorno_->principal().ActionMantenimientoListados->trigger();
    QVERIFY(ventana());
    // The result is dropped on purpose: this moves the mark past the messages of earlier tests, so
    // that each test sees its own.
    avisos();
}

void TestMantenimientoListados::cleanup() {
    // A test may end in the middle of an insert or an edit, as aceptarSinPlantilla does.
    // Cancelling here gives the next test a table with no pending change.
    if (Datos->tListados.editing()) Datos->tListados.cancel();
    // An answer still queued means that an expected dialog did not appear, and it would otherwise
    // be taken by the first dialog of the next test.
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
}

void TestMantenimientoListados::accionAlojaLaVentana() {
    QVERIFY(entorno_->principal().ActionMantenimientoListados->isEnabled());
    QCOMPARE(ventana()->windowTitle(), QStringLiteral("Mantenimiento de Listados"));
    TvdDBGrid* tipos = ventana()->vdDBGridTipos;
    QCOMPARE(tipos->model()
                 ->headerData(tipos->modeloRejilla()->columnaDeCampo("NombreTipoListado"),
                              Qt::Horizontal)
                 .toString(),
             QStringLiteral("Tipos de Listados"));
    QStringList nombres = textos(tipos, QStringLiteral("NombreTipoListado"));
    // Sorted before comparing, so this test fixes which types are listed and not their order.
    nombres.sort();
    QCOMPARE(nombres,
             (QStringList{"Etiquetas SEUR (Alb. Venta)", "Etiquetas TRANSPORTE Alb. Venta"}));
    elegir(tipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas SEUR (Alb. Venta)"));
    // Choosing a type refills the lower grid with the templates of that type alone, and
    // TipoActual() gives its number: 21107 for this one and 21102 for the transport labels.
    QCOMPARE(textos(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE")),
             QStringList{"Etiqueta SEUR"});
    QCOMPARE(ventana()->TipoActual(), 21107);
    elegir(tipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    QCOMPARE(textos(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE")),
             (QStringList{"Etiqueta A4 2x4", "Etiqueta expedición 10x15"}));
    // the row below follows the list
    elegir(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE"),
           QStringLiteral("Etiqueta expedición 10x15"));
    QCOMPARE(Datos->tListados.fieldByName("IDLISTADOS").asInteger(), 1);
    QCOMPARE(ventana()->vdDBEditNombre->text(), QStringLiteral("Etiqueta expedición 10x15"));
    QVERIFY(ventana()->BotonImportar->isVisible() || !ventana()->isVisible());
}

void TestMantenimientoListados::verPlantillaEnviada() {
    elegir(ventana()->vdDBGridTipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    elegir(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE"),
           QStringLiteral("Etiqueta A4 2x4"));
    QCOMPARE(ventana()->vdDBEditNombre->text(), QStringLiteral("Etiqueta A4 2x4"));
    QCOMPARE(ventana()->TipoActual(), 21102);
    boton("BotonVerPlantilla")->click();
    // An empty list shows that the preview gave neither a notice nor an error. The pictures saved
    // further down are for looking at and no check depends on them.
    QCOMPARE(avisos(), QStringList());
    QVERIFY(informes_->UltimaVistaPrevia);
    QCOMPARE(informes_->UltimaVistaPrevia->windowTitle(),
             QStringLiteral("Vista previa del informe : Etiqueta A4 2x4"));
    QCOMPARE(boton("BotonVerPlantilla")->text(), QStringLiteral("  Ver Plantilla   "));
    entorno_->principal().grab().save(QStringLiteral("/tmp/ruvalo_mantenimientolistados.png"));
    informes_->UltimaVistaPrevia->resize(900, 700);
    informes_->UltimaVistaPrevia->grab().save(QStringLiteral("/tmp/ruvalo_vistaplantilla.png"));
    informes_->UltimaVistaPrevia->close();
}

void TestMantenimientoListados::exportacionGlobal() {
    // 150 characters, more than the 100 that fit in the record, so that the index has to cut them.
    const QString observaciones = QString(150, u'o');
    // The four rows each bring one case: a name with a slash and long observations, an empty
    // template, a private row without type, and a row of another company group. This one copies
    // the template of row 3, which is what its exported file is compared with. None of the four is
    // deleted afterwards, so the later export lists show them too.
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
        // The index already there holds 4680 bytes, more than the 1872 of the new one. Appending
        // to it, or writing over its start without truncating, would fail the size check below.
        QFile anterior(QDir(destino).filePath("Listados.QRX"));
        QVERIFY(anterior.open(QIODevice::WriteOnly));
        anterior.write(QByteArray(468 * 10, 'x'));
    }
    // The folder dialog is answered with "&Salir" here and with "&Aceptar" in the other tests.
    // Both must open the panel, and the files are still expected in `destino`.
    abrirExportacion(destino, "&Salir");
    const QStringList tipos = textos(ventana()->GridExportacion, "NombreTipoListado");
    // The four rows inserted above and four that the database already had.
    QCOMPARE(tipos.size(), 8);  // every group's rows
    marcar({"Etiq A/B", "Vacía SEUR", "Libre privado", "Del grupo dos"});
    // The list goes by type number, from 0 for "Libre" to 21107, and not by name, since "Libre"
    // would come after "Etiquetas" in the alphabet. `tipos` was read before the rows were ticked.
    QCOMPARE(tipos.first(), QStringLiteral("Libre"));
    QCOMPARE(tipos.last(), QStringLiteral("Etiquetas de Seur desde Alb. Venta"));
    ventana()->AceptarExportacion();
    QCOMPARE(avisos(), QStringList{"El Proceso de Exportación se ha realizado correctamente"});
    QVERIFY(ventana()->PanelExportacion->isHidden());

    // The length 4 must be given, because a QByteArray made from the literal alone would stop at
    // the first zero and come out empty. The two "Libre" records differ in the name, the file name
    // and the private byte.
    const QByteArray libre =
        registro("Libre", "Libre privado", "", "Libre", "", QByteArray("\0\0\0\0", 4), 1);
    const QByteArray dos =
        registro("Libre", "Del grupo dos", "", "Libre", "", QByteArray("\0\0\0\0", 4), 0);
    // The type number is stored with its low byte first: 6E 52 is 0x526E, that is 21102. The slash
    // of the name has become a hyphen, and 100 of the 150 letters remain.
    const QByteArray ab = registro("Etiquetas TRANSPORTE Alb. Venta", "Etiq A-B",
                                   "RxMDEtiquetasAlbaranesVenta", "4 - Ventas / Albaranes",
                                   QByteArray(100, 'o'), QByteArray("\x6E\x52\x00\x00", 4), 0);
    // The name is in Windows-1252, where "í" takes one byte, so the length byte is 10; in UTF-8 it
    // would be 11. The type is called "Etiquetas de Seur desde Alb. Venta" in the export, while
    // the window's own list says "Etiquetas SEUR (Alb. Venta)".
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
    // The two rows of type 0 may come in either order, so they are only looked for. The other two
    // have types of their own, 21102 and 21107, and their places are fixed.
    QVERIFY(registros.contains(libre));
    QVERIFY(registros.contains(dos));
    QCOMPARE(registros[2], ab);
    QCOMPARE(registros[3], seur);
    // A file that cannot be opened gives a marker text, not an empty array. Without it, a missing
    // "Vacía SEUR.QR2" would pass for the empty file that is expected.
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

// An older export in the folder, as the test leaves it: an index and one template file.
void TestMantenimientoListados::exportacionAnterior(const QString& destino) {
    QVERIFY(QDir().mkpath(destino));
    // The index has the size of three records, 3 * 468 = 1404, filled with a letter that no real
    // index would repeat like this. Any byte the failed export wrote into either file shows up in
    // the comparison.
    for (const auto& [nombre, bytes] :
         {std::pair{"Listados.QRX", QByteArray(1404, 'i')},
          std::pair{"Etiqueta A4 2x4.QR2", QByteArray("plantilla anterior")}}) {
        QFile f(QDir(destino).filePath(nombre));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
}

// The older export is as it was and nothing of the failed one is left beside it.
void TestMantenimientoListados::exportacionAnteriorIntacta(const QString& destino,
                                                           const QStringList& ademas) {
    auto contenido = [&](const char* nombre) {
        QFile f(QDir(destino).filePath(nombre));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
    };
    QCOMPARE(contenido("Listados.QRX"), QByteArray(1404, 'i'));
    QCOMPARE(contenido("Etiqueta A4 2x4.QR2"), QByteArray("plantilla anterior"));
    // The whole folder is compared, not just the two files, so that a partly written or temporary
    // file left by the export is noticed. `ademas` names what the test itself had put there.
    QStringList quedan = QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    quedan.sort();
    QStringList esperados = QStringList{"Etiqueta A4 2x4.QR2", "Listados.QRX"} + ademas;
    esperados.sort();
    QCOMPARE(quedan, esperados);
}

void TestMantenimientoListados::carpetaDeSoloLectura() {
    // a file that cannot be written (a folder stands in its place) stops the export with the
    // error, and the older export stays whole
    const QString destino = QDir(carpeta_).filePath(QStringLiteral("bloqueada"));
    exportacionAnterior(destino);
    // A folder bearing the name of the file stops the write even when the tests run as root, whom
    // folder permissions would not stop.
    QVERIFY(QDir().mkpath(QDir(destino).filePath("Etiqueta SEUR.QR2")));
    abrirExportacion(destino, "&Aceptar");
    // With all the rows ticked, "Etiqueta A4 2x4" is exported as well. Its file could be written,
    // yet the old one must still be there, so one failure has to undo the whole export.
    ventana()->findChild<QPushButton*>("BotonSeleccionarTodos")->click();
    ventana()->AceptarExportacion();
    const QStringList vistos = avisos();
    // One message alone: the error, without the notice of success after it.
    QCOMPARE(vistos.size(), 1);
    QVERIFY2(vistos[0].startsWith(QStringLiteral("Error de entrada/salida")),
             qPrintable(vistos[0]));
    QVERIFY(vistos[0].contains(QStringLiteral("Etiqueta SEUR.QR2")));
    exportacionAnteriorIntacta(destino, {"Etiqueta SEUR.QR2"});
    ventana()->SalirExportacion();
}

void TestMantenimientoListados::discoLleno() {
    // a small file system that the export fills half way
    const QString destino = QDir(carpeta_).filePath(QStringLiteral("pequena"));
    QVERIFY(QDir().mkpath(destino));
    QProcess montaje;
    // With pages of 4 KiB the 12 KiB make three. The two files of the older export take one each
    // and leave one, while the 6000 bytes of "Grande" need two.
    montaje.start("mount", {"-t", "tmpfs", "-o", "size=12k", "tmpfs", destino});
    // Covers a mount program that cannot be started, one that crashes and one that refuses for
    // lack of rights. The test is then skipped, and "Grande" is not inserted for the tests that
    // follow.
    if (!montaje.waitForFinished() || montaje.exitStatus() != QProcess::NormalExit ||
        montaje.exitCode() != 0)
        QSKIP("no se puede montar un sistema de ficheros pequeño aquí (hace falta ser root)");
    // A failed check returns from the test at once, so the unmounting hangs on leaving the scope.
    // It is set up only after the mount has succeeded.
    const auto desmontar = qScopeGuard([&] { QProcess::execute("umount", {destino}); });
    // Must come after the mount, which hides whatever the folder held before.
    exportacionAnterior(destino);
    // every template the list holds, more than the space left
    const QByteArray grande(6000, 'g');
    entorno_->ejecutar(QStringLiteral(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (44, 'Grande', '%1', 0, 0, 1, 5)").arg(QString::fromLatin1(grande)));
    entorno_->confirmarPrograma();
    abrirExportacion(destino, "&Aceptar");
    ventana()->findChild<QPushButton*>("BotonSeleccionarTodos")->click();
    ventana()->AceptarExportacion();
    const QStringList vistos = avisos();
    QCOMPARE(vistos.size(), 1);
    QVERIFY2(vistos[0].startsWith(QStringLiteral("Error de entrada/salida")),
             qPrintable(vistos[0]));
    exportacionAnteriorIntacta(destino, {});
    ventana()->SalirExportacion();
}

void TestMantenimientoListados::aceptarSinPlantilla() {
    Datos->tListados.append();
    Datos->tListados.fieldByName("NOMBRE").setValue(QStringLiteral("Sin plantilla"));
    boton("BotonAceptar")->click();
    // Taken straight from the recorded messages because the caption is checked too, and avisos()
    // returns only the texts.
    const ui::Message aviso = entorno_->mensajes().recorded().last();
    QCOMPARE(aviso.caption, QStringLiteral("Aviso"));
    QVERIFY(aviso.text.startsWith(QStringLiteral("No hay un listado definido")));
    // The refusal must keep the new record open with what was typed in it; cleanup() cancels it
    // later.
    QCOMPARE(Datos->tListados.state(), data::State::Insert);
}

void TestMantenimientoListados::nuevoDesdeFicheroExterno() {
    const QString fichero = QDir(carpeta_).filePath("ListadoEtiquetasEnvioSeur.qr2");
    // The shipped template is written out to bytes once, and the same bytes serve as the file and
    // as the value expected in the database, so the import has to store them unchanged.
    const QByteArray enviado = report::write(plantillas::EtiquetaSeur10x15());
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(enviado);
    }
    elegir(ventana()->vdDBGridTipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas SEUR (Alb. Venta)"));
    QString tipo;
    ventana()->AlMostrarDialogo = [&](QDialog& d) {
        tipo = d.findChild<QLabel*>(QStringLiteral("LabelNombreTipoListado"))->text();
        auto* nombre = d.findChild<QLineEdit*>(QStringLiteral("vdDBEditNombre"));
        nombre->setText(QStringLiteral("SEUR nueva"));
        // setText() does not emit textEdited, which QLineEdit keeps for typing by the user. It is
        // emitted by hand so that the edit handles the name as typed text.
        emit nombre->textEdited(nombre->text());
        d.grab().save(QStringLiteral("/tmp/ruvalo_nuevolistado.png"));
    };
    // The answers are queued in the order the questions come: how to create the template, which
    // file, the dialog with the name, and the final confirmation. cleanup() checks that all four
    // were used.
    entorno_->mensajes().addAnswers({"Crear desde fichero externo", fichero, "Aceptar", "Sí"});
    boton("BotonNuevo")->click();
    ventana()->AlMostrarDialogo = {};
    QCOMPARE(tipo, QStringLiteral("Etiquetas SEUR (Alb. Venta)"));  // as the types list says
    QCOMPARE(avisos(), QStringList());
    entorno_->confirmarPrograma();
    QCOMPARE(
        entorno_->valor("SELECT LISTADO FROM LISTADOS WHERE NOMBRE = 'SEUR nueva'").toByteArray(),
        enviado);
    QCOMPARE(
        entorno_->valor("SELECT TIPOLISTADO FROM LISTADOS WHERE NOMBRE = 'SEUR nueva'").toInt(),
        21107);
}

// After "Copiar desde otro listado" the copy is the current row: "Editar plantilla" edits it,
// not its source, and its preview bears its own name.
void TestMantenimientoListados::copiaQuedaActual() {
    elegir(ventana()->vdDBGridTipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    elegir(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE"),
           QStringLiteral("Etiqueta A4 2x4"));
    // Commits the program's side first and reads afterwards, so the value is the one stored and
    // not one still pending.
    const auto blob = [&](int id) {
        entorno_->confirmarPrograma();
        return entorno_->valor(QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = %1")
                                   .arg(id))
            .toByteArray();
    };
    // Row 1 is "Etiqueta expedición 10x15", the source of the copy, and row 3 is "Etiqueta A4
    // 2x4", the one current when the copy is made. Both are kept to prove later that editing the
    // copy touches neither.
    const QByteArray fuente = blob(1), otra = blob(3);
    QString tipo;
    ventana()->AlMostrarDialogo = [&tipo](QDialog& d) {
        tipo = d.findChild<QLabel*>(QStringLiteral("LabelNombreTipoListado"))->text();
        auto* nombre = d.findChild<QLineEdit*>(QStringLiteral("vdDBEditNombre"));
        nombre->setText(QStringLiteral("Copia de 10x15"));
        emit nombre->textEdited(nombre->text());
    };
    // Two hooks take part: the window's gives the new name, and this one, of the report module,
    // chooses the source in the copy dialog.
    informes_->AlMostrarDialogo = [](QDialog& d) {
        QVERIFY(dynamic_cast<TFormCopiarPlantillaListado&>(d).Elegir(
            QStringLiteral("Etiqueta expedición 10x15")));
    };
    entorno_->mensajes().addAnswers({"Copiar desde otro listado", "&Aceptar", "&Aceptar", "Sí"});
    boton("BotonNuevo")->click();
    ventana()->AlMostrarDialogo = {};
    QCOMPARE(tipo, QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    QCOMPARE(avisos(), QStringList());
    const int copia =
        entorno_->valor("SELECT IDLISTADOS FROM LISTADOS WHERE NOMBRE = 'Copia de 10x15'").toInt();
    // A name that is not found would give 0 from toInt(), so this also proves that the row exists.
    QVERIFY(copia > 3);
    QCOMPARE(blob(copia), fuente);
    // the copy is current everywhere the buttons look
    QCOMPARE(Datos->tListados.fieldByName("IDLISTADOS").asInteger(), copia);
    QCOMPARE(ventana()->qListados.fieldByName("IDLISTADOS").asInteger(), copia);
    QCOMPARE(ventana()->vdDBEditNombre->text(), QStringLiteral("Copia de 10x15"));

    // Replaces the hook of the copy dialog, since the next dialog is the template editor. Only the
    // left margin is changed, a value that can be read back from the stored bytes.
    informes_->AlMostrarDialogo = [](QDialog& d) {
        dynamic_cast<TFormEdicionListado&>(d).Cambiar(
            [](report::Report& r) { r.page.marginLeft = 3; });
    };
    entorno_->mensajes().addAnswers({"Aceptar", "Sí"});
    boton("BotonEditarPlantilla")->click();
    informes_->AlMostrarDialogo = {};
    QCOMPARE(avisos(), QStringList());
    QCOMPARE(report::read(blob(copia)).page.marginLeft, 3.0);
    QCOMPARE(blob(1), fuente);
    QCOMPARE(blob(3), otra);

    boton("BotonVerPlantilla")->click();
    QVERIFY(informes_->UltimaVistaPrevia);
    QCOMPARE(informes_->UltimaVistaPrevia->windowTitle(),
             QStringLiteral("Vista previa del informe : Copia de 10x15"));
    informes_->UltimaVistaPrevia->close();
    // The row is deleted behind the window's back, so its lists are filled again before the next
    // test uses them.
    entorno_->ejecutar(QStringLiteral("DELETE FROM LISTADOS WHERE IDLISTADOS = %1").arg(copia));
    entorno_->confirmarPrograma();
    ventana()->ActualizarTipos();
}

void TestMantenimientoListados::editarObservaciones_data() {
    QTest::addColumn<QString>("respuesta");
    QTest::newRow("Aceptar") << "&Aceptar";
    QTest::newRow("Cancelar") << "&Cancelar";
}

// Any key in the observations opens the memo; "Aceptar" takes its text into the row.
void TestMantenimientoListados::editarObservaciones() {
    QFETCH(QString, respuesta);
    elegir(ventana()->vdDBGridTipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    elegir(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE"),
           QStringLiteral("Etiqueta A4 2x4"));
    const QString antes = Datos->tListados.fieldByName("OBSERVACIONES").asString();
    const QString nuevo = QStringLiteral("Hoja A4 de ocho etiquetas,\nen dos columnas");
    QString titulo;
    QSize tamano;
    QString mostrado;
    // Title, size and text are noted while the dialog is open and compared after the key press
    // returns. The new text is set for "&Cancelar" as well, which shows that cancelling discards
    // it.
    ventana()->AlMostrarDialogo = [&](QDialog& d) {
        titulo = d.windowTitle();
        tamano = d.size();
        auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("MemoObservaciones"));
        mostrado = memo->toPlainText();
        memo->setPlainText(nuevo);
    };
    entorno_->mensajes().addAnswers({respuesta});
    TvdDBEdit* edit = ventana()->vdDBEditObservaciones;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_X);
    ventana()->AlMostrarDialogo = {};
    QCOMPARE(titulo, QStringLiteral("Editar Observaciones"));
    QCOMPARE(tamano, QSize(500, 250));
    QCOMPARE(mostrado, antes);
    if (respuesta == "&Cancelar") {
        // Cancelling must not even put the row into edit, or leaving the window would ask about a
        // change that nobody made.
        QVERIFY(!Datos->tListados.editing());
        QCOMPARE(Datos->tListados.fieldByName("OBSERVACIONES").asString(), antes);
        return;
    }
    QVERIFY(Datos->tListados.editing());
    QCOMPARE(Datos->tListados.fieldByName("OBSERVACIONES").asString(), nuevo);
    // `nuevo` has no "x" in it, so finding one here could only come from the key pressed.
    QVERIFY(!edit->text().contains(u'x'));  // the key went to the memo, not the edit
    entorno_->mensajes().addAnswers({"Sí"});
    boton("BotonAceptar")->click();
    entorno_->confirmarPrograma();
    QCOMPARE(entorno_->valor("SELECT OBSERVACIONES FROM LISTADOS WHERE IDLISTADOS = 3").toString(),
             nuevo);
}

// The export list: a click ticks and unticks, ticked rows in blue, the current row white on
// navy, a title click sorts ascending, typed keys change nothing.
void TestMantenimientoListados::listaDeExportacion() {
    const QString destino = QDir(carpeta_).filePath(QStringLiteral("lista"));
    QVERIFY(QDir().mkpath(destino));
    ventana()->resize(1100, 700);
    abrirExportacion(destino, "&Aceptar");
    TvdDBGrid* g = ventana()->GridExportacion;
    QCOMPARE(g->model()
                 ->headerData(g->modeloRejilla()->columnaDeCampo("Seleccion"), Qt::Horizontal)
                 .toString(),
             QStringLiteral("Seleccion"));
    // Looks a name up in the data set itself and returns its tick, 0 or 1, or -1 when the name is
    // not there. Walking the set moves the current record, so the position is saved and put back;
    // otherwise the colour checks on the current row would be upset.
    auto seleccion = [&](const QString& nombre) {
        data::DataSet& t = ventana()->RxExportacionGlobal;
        const int fila = t.recNo();
        int valor = -1;
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("NOMBRE").asString() == nombre)
                valor = t.fieldByName("Seleccion").asInteger();
        t.setRecNo(fila);
        return valor;
    };
    marcar({"Etiqueta SEUR"});
    QCOMPARE(seleccion("Etiqueta SEUR"), 1);
    // Two clicks on the same row, the first to tick it and the second to untick it.
    marcar({"Etiqueta A4 2x4"});
    marcar({"Etiqueta A4 2x4"});
    QCOMPARE(seleccion("Etiqueta A4 2x4"), 0);

    // typing in the name column changes nothing
    const QModelIndex nombreSeur = celda(g, "NOMBRE", "Etiqueta SEUR");
    g->setFocus();
    g->setCurrentIndex(nombreSeur);
    // The blank at the end is part of the check: the tick read below must still be 1, so the space
    // bar does not toggle it.
    QTest::keyClicks(g, "zz ");
    QCOMPARE(g->model()->index(nombreSeur.row(), nombreSeur.column()).data().toString(),
             QStringLiteral("Etiqueta SEUR"));
    QCOMPARE(seleccion("Etiqueta SEUR"), 1);

    // colours: another row current, the ticked row blue, an unticked one black
    g->setCurrentIndex(celda(g, "NOMBRE", "Etiqueta expedición 10x15"));
    const QImage imagen = g->viewport()->grab().toImage();
    // Counts the pixels of exactly this colour in the cell. Smoothed letter edges have mixed
    // colours and are not counted, hence the low limit of 10 for text. visualRect() and the
    // picture both start at the viewport's corner, so the coordinates agree.
    auto cuenta = [&](const QModelIndex& i, const QColor& color) {
        const QRect r = g->visualRect(i);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (imagen.pixelColor(x, y) == color) ++n;
        return n;
    };
    const QColor azul(0, 0, 0xFF), marino(0, 0, 0x80);
    QVERIFY(cuenta(celda(g, "NOMBRE", "Etiqueta SEUR"), azul) > 10);
    QCOMPARE(cuenta(celda(g, "NOMBRE", "Etiqueta A4 2x4"), azul), 0);
    const QModelIndex actual = celda(g, "NOMBRE", "Etiqueta expedición 10x15");
    // More than four full lines of pixels: a cell 200 wide needs over 800. That asks for a navy
    // background, not just some navy strokes.
    QVERIFY(cuenta(actual, marino) > g->visualRect(actual).width() * 4);
    QVERIFY(cuenta(actual, Qt::white) > 10);
    ventana()->grab().save(QStringLiteral("/tmp/ruvalo_exportacionlistados.png"));

    // a title click sorts on that column, ascending and ignoring case
    const int columnaNombre = g->modeloRejilla()->columnaDeCampo("NOMBRE");
    // The click falls 5 pixels inside the left edge of the title. The position is taken in the
    // header's viewport, so it stays right when the grid is scrolled sideways.
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(g->horizontalHeader()->sectionViewportPosition(columnaNombre) + 5,
                             g->horizontalHeader()->height() / 2));
    QStringList nombres = textos(g, "NOMBRE");
    QStringList ordenados = nombres;
    // A stable sort keeps names that differ only in case in the order the grid gave them, so such
    // a pair cannot fail the comparison.
    std::stable_sort(ordenados.begin(), ordenados.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(nombres, ordenados);
    // Sorting moves the rows, and the tick has to move with its template.
    QCOMPARE(seleccion("Etiqueta SEUR"), 1);
    ventana()->findChild<QPushButton*>("BotonSeleccionarTodos")->click();
    QVERIFY(!textos(g, "Seleccion").isEmpty());
    for (const QString& n : nombres) QCOMPARE(seleccion(n), 1);
    ventana()->findChild<QPushButton*>("BotonDesmarcar")->click();
    for (const QString& n : nombres) QCOMPARE(seleccion(n), 0);
    ventana()->findChild<QPushButton*>("BotonSalirExportacion")->click();
    QVERIFY(ventana()->PanelExportacion->isHidden());
    QVERIFY(!ventana()->RxExportacionGlobal.active());
}

// "A/B" and "A-B" both export to "A-B.QR2": the later one in the list's order wins, and both
// index records name it.
void TestMantenimientoListados::nombresQueDanElMismoFichero() {
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (50, 'A/B', 'barra', 21102, 0, 1, 5)");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (51, 'A-B', 'guion', 21102, 0, 1, 5)");
    entorno_->confirmarPrograma();
    const QString destino = QDir(carpeta_).filePath(QStringLiteral("mismo"));
    QVERIFY(QDir().mkpath(destino));
    abrirExportacion(destino, "&Aceptar");
    marcar({"A/B", "A-B"});
    const QStringList orden = textos(ventana()->GridExportacion, "NOMBRE");
    // The list's order decides which template remains, so it is read from the grid before
    // exporting and the expected content follows from it: with "A/B" after "A-B" the file holds
    // "barra", otherwise "guion".
    const bool barraUltima = orden.indexOf("A/B") > orden.indexOf("A-B");
    ventana()->findChild<QPushButton*>("BotonAceptarExportacion")->click();
    QCOMPARE(avisos(), QStringList{"El Proceso de Exportación se ha realizado correctamente"});
    QFile f(QDir(destino).filePath("A-B.QR2"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), barraUltima ? QByteArray("barra") : QByteArray("guion"));
    QFile indice(QDir(destino).filePath("Listados.QRX"));
    QVERIFY(indice.open(QIODevice::ReadOnly));
    const QByteArray bytes = indice.readAll();
    QCOMPARE(bytes.size(), 2 * 468);
    for (int i = 0; i < 2; ++i) {
        // The literal is split because "\x03A" would be read as the single character 0x3A. The
        // four bytes are the length 3 and "A-B"; at 102 there are eight, the length 7 and
        // "A-B.QR2".
        QCOMPARE(bytes.mid(i * 468 + 51, 4), QByteArray("\x03"
                                                        "A-B",
                                                        4));
        QCOMPARE(bytes.mid(i * 468 + 102, 8), QByteArray("\x07"
                                                         "A-B.QR2",
                                                         8));
    }
    entorno_->ejecutar("DELETE FROM LISTADOS WHERE IDLISTADOS IN (50, 51)");
    entorno_->confirmarPrograma();
}

// The printer combo stores the printer's name cut to the column's 50 characters.
void TestMantenimientoListados::impresoraCortadaA50() {
    // 23 characters and 60 more make 83, so the stored name keeps the first 23 and 27 of the "z".
    const QString larga = QStringLiteral("Impresora de etiquetas ") + QString(60, u'z');
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;" + larga);
    // Shown again after the file is written, so that the combo is filled with the two printers of
    // the list, which are separated by a semicolon.
    ventana()->Mostrar();
    elegir(ventana()->vdDBGridTipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas SEUR (Alb. Venta)"));
    TvdDBComboBox* combo = ventana()->vdDBComboBoxImpresoras;
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), -1);
    combo->setCurrentIndex(1);
    // QComboBox emits activated() only for a choice made by the user and not for
    // setCurrentIndex(), so the signal is sent by hand.
    emit combo->activated(1);
    QVERIFY(Datos->tListados.editing());
    QCOMPARE(Datos->tListados.fieldByName("IMPRESORA_DEFECTO").asString(), larga.left(50));
    // The combo must still show the full name although the field now holds only 50 characters of
    // it.
    QCOMPARE(combo->currentText(), larga);
    Datos->tListados.cancel();
    // Cancelling empties the field again, and the combo follows it back to no selection.
    QCOMPARE(combo->currentIndex(), -1);
}

void TestMantenimientoListados::plantillaAbiertaAlMostrar() {
    ventana()->TipoListadoAbrir = 21107;
    ventana()->ListadoAbrir = 2;
    ventana()->Mostrar();
    // Both are set back to 0 so that a later Mostrar() is not asked to open this template again.
    ventana()->TipoListadoAbrir = ventana()->ListadoAbrir = 0;
    QCOMPARE(ventana()->qTiposListados.fieldByName("TIPOLISTADO").asInteger(), 21107);
    QCOMPARE(Datos->tListados.fieldByName("IDLISTADOS").asInteger(), 2);
    QCOMPARE(ventana()->vdDBEditNombre->text(), QStringLiteral("Etiqueta SEUR"));
}

// "Salir" over a pending change asks twice, the window and then the template table; both
// questions come in the same box.
void TestMantenimientoListados::confirmacionesConUnMismoCuadro() {
    elegir(ventana()->vdDBGridTipos, QStringLiteral("NombreTipoListado"),
           QStringLiteral("Etiquetas TRANSPORTE Alb. Venta"));
    elegir(ventana()->vdDBGridListadosTipoActual, QStringLiteral("NOMBRE"),
           QStringLiteral("Etiqueta A4 2x4"));
    Datos->tListados.edit();
    Datos->tListados.fieldByName("OBSERVACIONES").setValue(QStringLiteral("Dos preguntas"));
    // The number of messages before the click marks where the new ones begin. avisos() would not
    // do here, as it leaves out those of kind Dialog.
    const qsizetype antes = entorno_->mensajes().recorded().size();
    // The first answer goes to the window's question and the second to the table's. Comparing the
    // whole list below fixes their order, and also that there is no third question.
    entorno_->mensajes().addAnswers({"&Aceptar", "Sí"});
    boton("BotonSalir")->click();
    const QList<ui::Message> vistos = entorno_->mensajes().recorded().mid(antes);
    QCOMPARE(
        vistos,
        (QList<ui::Message>{
            {ui::MessageKind::Dialog, "Confirmar cambios", "¿Desea confirmar los cambios?"},
            {ui::MessageKind::Dialog, "Confirmación", "¿Confirma los cambios para el Listado?"}}));
    entorno_->confirmarPrograma();
    QCOMPARE(entorno_->valor("SELECT OBSERVACIONES FROM LISTADOS WHERE IDLISTADOS = 3").toString(),
             QStringLiteral("Dos preguntas"));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// moc code has to be included here at the end.
QTEST_MAIN(TestMantenimientoListados)
#include "tst_mantenimientolistados.moc"
