// The print dialog over the sample templates and three captured printers: the template list,
// the printer found by "contains", the copies, the hand-off file and the unattended call.
#include "components/controles/tvddbcombobox.h"
#include "output/TDatosInformes.h"
#include "output/TFormImprimirListado.h"
#include "output/TFormVistaPrevia.h"
#include "platform/files/inifile.h"
#include "platform/print/dialogs.h"
#include "platform/print/printing.h"
#include "platform/ui/qtmessageservice.h"
#include "support/entornoexpediciones.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using testsupport::EntornoExpediciones;

class TestImprimirListado : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listaDePlantillas_data();
    void listaDePlantillas();
    void impresoraQueContiene_data();
    void impresoraQueContiene();
    void copiasCortadas();
    void ficheroDeEntrega_data();
    void ficheroDeEntrega();
    void llamarListadoNoPregunta();
    void opciones();
    void impresoraDeNombreLargo();
    void selectorDePlantilla();
    void vistaPreviaTomaElTeclado();

private:
    QStringList avisos();
    files::IniFile entrega() {
        return files::IniFile(QDir(carpeta_).filePath("ListaDireccionesEMail.ini"));
    }

    std::unique_ptr<EntornoExpediciones> entorno_;
    std::unique_ptr<TDatosInformes> informes_;
    QString carpeta_;
    qsizetype vistos_ = 0;
};

QStringList TestImprimirListado::avisos() {
    const QList<ui::Message>& todos = entorno_->mensajes().recorded();
    QStringList textos;
    for (qsizetype i = vistos_; i < todos.size(); ++i)
        if (todos[i].kind == ui::MessageKind::Notice || todos[i].kind == ui::MessageKind::Error)
            textos << todos[i].text;
    vistos_ = todos.size();
    return textos;
}

void TestImprimirListado::initTestCase() {
    entorno_ = std::make_unique<EntornoExpediciones>(false);
    carpeta_ = qEnvironmentVariable("RUVALO_DIR");
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Sistema", "Captura");
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet;HP Color");
    ini.writeString("Impresion", "ImpresoraPredeterminada", "Brother");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) SELECT 30, 'Etiquetas A4', LISTADO, 21102, 0, 1, 5 FROM LISTADOS WHERE "
        "IDLISTADOS = 3");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) SELECT 31, 'A/B', LISTADO, 21102, 0, 1, 5 FROM LISTADOS WHERE IDLISTADOS = "
        "3");
    entorno_->ejecutar(
        "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, PRIVADO, GRUPOEMPRESAS, "
        "NIVELACCESO) VALUES (32, 'De otro grupo', 'x', 21102, 0, 2, 5)");
}

void TestImprimirListado::cleanupTestCase() {
    entorno_.reset();
}

void TestImprimirListado::init() {
    informes_ = std::make_unique<TDatosInformes>();
    informes_->PrepararTipoListado(21102);
    print::setCurrentPrinter({});
    QDir(print::captureFolder()).removeRecursively();
    avisos();
}

void TestImprimirListado::cleanup() {
    informes_.reset();
    QVERIFY(entorno_->mensajes().remainingAnswers().isEmpty());
    entorno_->ejecutar("UPDATE LISTADOS SET IMPRESORA_DEFECTO = NULL");
}

void TestImprimirListado::listaDePlantillas_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("tipo2");
    QTest::addColumn<QStringList>("nombres");
    QTest::newRow("un tipo") << 21102 << 0
                             << QStringList{"A/B", "Etiqueta A4 2x4", "Etiqueta expedición 10x15",
                                            "Etiquetas A4"};
    QTest::newRow("los dos, por tipo y nombre")
        << 21102 << 21107
        << QStringList{"A/B", "Etiqueta A4 2x4", "Etiqueta expedición 10x15", "Etiquetas A4",
                       "Etiqueta SEUR"};
    QTest::newRow("ninguno") << 21103 << 0 << QStringList{};
}

void TestImprimirListado::listaDePlantillas() {
    QFETCH(int, tipo);
    QFETCH(int, tipo2);
    QFETCH(QStringList, nombres);
    TFormImprimirListado d;
    d.TipoListado = tipo;
    d.TipoListado2 = tipo2;
    d.ArchivoTipo = QStringLiteral("no existe");
    if (nombres.isEmpty()) {
        QCOMPARE(d.Mostrar(), -1);
        QCOMPARE(avisos(), QStringList{"No existen listados definidos ..."});
        return;
    }
    entorno_->mensajes().addAnswers({"&Cancelar"});
    QCOMPARE(d.Mostrar(), 1);
    QStringList vistos;
    for (int i = 0; i < d.vdDBLookupComboListado->count(); ++i)
        vistos << d.vdDBLookupComboListado->itemText(i);
    QCOMPARE(vistos, nombres);
    // a name that is not there: the first template, whose name ArchivoTipo takes
    QCOMPARE(d.ArchivoTipo, nombres.first());
    QVERIFY(d.Salida[1]->isChecked());
    QCOMPARE(avisos(), QStringList());
}

void TestImprimirListado::impresoraQueContiene_data() {
    QTest::addColumn<QString>("parte");
    QTest::addColumn<QString>("impresora");
    QTest::newRow("HP") << "HP"
                        << "HP LaserJet";
    QTest::newRow("hp no") << "hp"
                           << "HP Color";  // the starting printer
    QTest::newRow("Color") << "Color"
                           << "HP Color";
    QTest::newRow("vacía") << ""
                           << "HP Color";
}

void TestImprimirListado::impresoraQueContiene() {
    QFETCH(QString, parte);
    QFETCH(QString, impresora);
    entorno_->ejecutar(QStringLiteral("UPDATE LISTADOS SET IMPRESORA_DEFECTO = '%1' WHERE "
                                      "IDLISTADOS = 30")
                           .arg(parte));
    print::setCurrentPrinter(QStringLiteral("HP Color"));
    {
        TFormImprimirListado d;
        d.TipoListado = 21102;
        d.ArchivoTipo = QStringLiteral("Etiquetas A4");
        entorno_->mensajes().addAnswers({"&Cancelar"});
        d.Mostrar();
        QCOMPARE(d.LabelImpresoraSeleccionada->text(), impresora);
        QCOMPARE(d.ImpresoraDefecto, int(print::printers().indexOf(impresora)));
        QCOMPARE(print::currentPrinter(), QStringLiteral("HP Color"));  // current again on close
    }
    QCOMPARE(print::currentPrinter(), QStringLiteral("HP Color"));
}

void TestImprimirListado::copiasCortadas() {
    entorno_->ejecutar("UPDATE LISTADOS SET IMPRESORA_DEFECTO = 'HP' WHERE IDLISTADOS = 30");
    for (int i = 0; i < 3; ++i) informes_->RxMDEtiquetasAlbaranesVenta.appendRecord({i + 1});
    TFormImprimirListado d;
    d.TipoListado = 21102;
    d.ArchivoTipo = QStringLiteral("Etiquetas A4");
    // the user types 2.9 copies and accepts
    entorno_->mensajes().addAnswers({"&Aceptar"});
    d.RxSpinEditCopias->setValue(2.9);
    QCOMPARE(d.Mostrar(), 0);
    QCOMPARE(avisos(), QStringList());
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].copies, 2);
    QCOMPARE(trabajos[0].printer, QStringLiteral("HP LaserJet"));
    QCOMPARE(trabajos[0].jobName, QStringLiteral("Etiquetas A4 2x4"));
}

void TestImprimirListado::ficheroDeEntrega_data() {
    QTest::addColumn<int>("salida");
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("fichero");
    QTest::newRow("pantalla") << 0 << "Etiquetas A4"
                              << "";
    QTest::newRow("e-mail") << 2 << "Etiquetas A4"
                            << "Etiquetas A4.QRP";
    QTest::newRow("e-mail con barra") << 2 << "A/B"
                                      << "A-B.QRP";
}

void TestImprimirListado::ficheroDeEntrega() {
    QFETCH(int, salida);
    QFETCH(QString, plantilla);
    QFETCH(QString, fichero);
    files::IniFile ini = entrega();
    ini.writeString("Configuracion", "RutaAdjunto", "anterior.pdf");
    ini.writeString("Direcciones", "DireccionEMail5", "quinta@example.com");
    ini.writeString("Configuracion", "GenerarPDF", "1");
    TFormImprimirListado d;
    d.TipoListado = 21102;
    d.ArchivoTipo = plantilla;
    d.AsuntoEmail = QStringLiteral("Etiquetas del día");
    d.LlamarListado(salida);
    QCOMPARE(avisos(), QStringList());
    const QString esperado = fichero.isEmpty() ? QString() : QDir(carpeta_).filePath(fichero);
    QCOMPARE(ini.readString("Configuracion", "NombreArchivo"), esperado);
    QCOMPARE(d.NombreArchivo, esperado);
    QCOMPARE(ini.readString("Configuracion", "GenerarPDF"), QStringLiteral("0"));
    QCOMPARE(ini.readString("Configuracion", "IndiceFiltroQRDefecto"), QStringLiteral("0"));
    QCOMPARE(ini.readString("Configuracion", "PuedeGuardar"), QStringLiteral("1"));
    QCOMPARE(ini.readString("Configuracion", "RutaAdjunto"), QStringLiteral("anterior.pdf"));
    QCOMPARE(ini.readString("Direcciones", "DireccionEMail5"),
             QStringLiteral("quinta@example.com"));
    QCOMPARE(ini.valueExists("Configuracion", "AsuntoEMail"), salida == 2);
    QVERIFY(informes_->UltimaVistaPrevia);
    // the preview read the file: no silent export
    QVERIFY(!informes_->UltimaVistaPrevia->GenerarPDF);
    QCOMPARE(informes_->UltimaVistaPrevia->FFichero, esperado);
    ini.eraseSection("Configuracion");
    ini.eraseSection("Direcciones");
}

void TestImprimirListado::llamarListadoNoPregunta() {
    TFormImprimirListado d;
    d.TipoListado = 21102;
    d.ArchivoTipo = QStringLiteral("Etiquetas A4");
    d.NumeroCopias = 3;
    d.ImpresoraDefecto = 2;
    const qsizetype antes = entorno_->mensajes().recorded().size();
    d.LlamarListado(1);
    QCOMPARE(entorno_->mensajes().recorded().size(), antes);
    const auto trabajos = print::capturedJobs(print::captureFolder());
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(trabajos[0].printer, QStringLiteral("HP Color"));
    QCOMPARE(trabajos[0].copies, 3);
}

// "Opciones": the printer setup with the printer and the copies. Cancelled it changes nothing;
// accepted, the printer becomes the dialog's and the module's, and "Copias" shows the setup's
// count as a whole number.
void TestImprimirListado::opciones() {
    print::setCurrentPrinter(QStringLiteral("Brother"));
    TFormImprimirListado d;
    d.TipoListado = 21102;
    QVERIFY(d.Entrada());
    d.SeleccionarImpresoraListado();
    QCOMPARE(d.RxSpinEditCopias->value(), 1.0);
    QCOMPARE(d.RxSpinEditCopias->text(), QStringLiteral("1"));
    d.RxSpinEditCopias->setValue(3);
    const QString antes = d.LabelImpresoraSeleccionada->text();
    int copiasPropuestas = 0;
    QString impresoraPropuesta;
    bool conPapel = true;
    QString elegir;
    d.AlMostrarDialogo = [&](QDialog& D) {
        auto* s = qobject_cast<print::SetupDialog*>(&D);
        QVERIFY(s);
        copiasPropuestas = s->copies->value();
        impresoraPropuesta = s->printer->currentText();
        conPapel = !s->paper->isHidden();
        if (!elegir.isEmpty()) {
            s->printer->setCurrentIndex(s->printer->findText(elegir));
            s->copies->setValue(4);
        }
    };
    entorno_->mensajes().addAnswers({"&Cancelar"});
    d.vdBotonOpcionesImpresora->click();
    QCOMPARE(copiasPropuestas, 3);
    QCOMPARE(impresoraPropuesta, QStringLiteral("Brother"));
    QVERIFY(!conPapel);  // the paper is the template's
    QCOMPARE(d.ImpresoraDefecto, 0);
    QCOMPARE(d.LabelImpresoraSeleccionada->text(), antes);
    QCOMPARE(informes_->ImpresoraSeleccionada, -1);
    QCOMPARE(d.RxSpinEditCopias->value(), 3.0);
    elegir = QStringLiteral("HP Color");
    entorno_->mensajes().addAnswers({"&Aceptar"});
    d.vdBotonOpcionesImpresora->click();
    QCOMPARE(d.ImpresoraDefecto, 2);
    QCOMPARE(d.LabelImpresoraSeleccionada->text(), QStringLiteral("HP Color"));
    QCOMPARE(print::currentPrinter(), QStringLiteral("HP Color"));
    QCOMPARE(informes_->ImpresoraSeleccionada, 2);
    QCOMPARE(d.RxSpinEditCopias->value(), 4.0);
    QCOMPARE(d.RxSpinEditCopias->text(), QStringLiteral("4"));
    QCOMPARE(avisos(), QStringList());
}

// A printer name over the column's 50 characters is stored cut; "contains" still finds it.
void TestImprimirListado::impresoraDeNombreLargo() {
    const QString larga = QStringLiteral("HP LaserJet ") + QString(60, u'x');
    files::IniFile ini(QDir(carpeta_).filePath("Ruvalo.ini"));
    ini.writeString("Impresion", "Impresoras", "Brother;" + larga + ";HP Color");
    entorno_->ejecutar(QStringLiteral("UPDATE LISTADOS SET IMPRESORA_DEFECTO = '%1' WHERE "
                                      "IDLISTADOS = 30")
                           .arg(larga.left(50)));
    {
        TFormImprimirListado d;
        d.TipoListado = 21102;
        d.ArchivoTipo = QStringLiteral("Etiquetas A4");
        entorno_->mensajes().addAnswers({"&Cancelar"});
        d.Mostrar();
        QCOMPARE(d.LabelImpresoraSeleccionada->text(), larga);
        QCOMPARE(d.ImpresoraDefecto, 1);
    }
    ini.writeString("Impresion", "Impresoras", "Brother;HP LaserJet;HP Color");
}

// The picker: a title row over its list, its label red and bold while it has the focus, the
// arrow keys move the template, Enter moves on like Tab.
void TestImprimirListado::selectorDePlantilla() {
    TFormImprimirListado d;
    d.TipoListado = 21102;
    QVERIFY(d.Entrada());
    d.show();
    TvdDBComboBox* selector = d.vdDBLookupComboListado;
    QVERIFY(!selector->isEditable());
    auto* vista = qobject_cast<QTreeView*>(selector->view());
    QVERIFY(vista);
    QVERIFY(!vista->isHeaderHidden());
    QCOMPARE(selector->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Listado"));
    QLabel* etiqueta = selector->etiqueta1();
    QVERIFY(etiqueta);
    QCOMPARE(etiqueta->text(), QStringLiteral("Listado"));

    QApplication::setActiveWindow(&d);
    selector->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return selector->hasFocus(); }));
    QCOMPARE(etiqueta->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(etiqueta->font().bold());
    QCOMPARE(selector->currentText(), QStringLiteral("A/B"));
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentText(), QStringLiteral("Etiqueta A4 2x4"));
    QCOMPARE(d.qListados.fieldByName(QStringLiteral("NOMBRE")).asString(),
             QStringLiteral("Etiqueta A4 2x4"));

    QTest::keyClick(selector, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !selector->hasFocus(); }));
    QVERIFY(d.isVisible());
    QVERIFY(!etiqueta->font().bold());
    QVERIFY(etiqueta->palette().color(QPalette::WindowText) != QColor(Qt::red));
    d.reject();
}

// The real dialog over the label window, "Pantalla" and "&Aceptar": the preview, shown while
// the dialog still holds the keys, has them once the dialog has closed, and Esc closes the
// preview, not the window under it.
void TestImprimirListado::vistaPreviaTomaElTeclado() {
    ui::QtMessageService reales;
    ui::ScopedMessages usar(reales);
    QWidget ventana;
    ventana.setObjectName(QStringLiteral("FormMantenimientoEtiquetas"));
    ventana.resize(600, 400);
    ventana.show();
    ventana.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
    TFormImprimirListado d(&ventana);
    d.TipoListado = 21102;
    d.ArchivoTipo = QStringLiteral("Etiquetas A4");
    bool pulsado = false;
    QTimer pulsar;
    pulsar.setInterval(10);
    connect(&pulsar, &QTimer::timeout, &d, [&] {
        if (pulsado || QApplication::activeModalWidget() != &d || !d.isActiveWindow()) return;
        pulsado = true;
        d.Salida[0]->click();
        d.BitBtnAceptar->setFocus();
        QTest::keyClick(d.BitBtnAceptar, Qt::Key_Space);
    });
    // as the window manager does once a modal dialog has gone: its parent gets the focus back
    struct Activada : QObject {
        bool vista = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::WindowActivate) vista = true;
            return false;
        }
    } devuelta;
    connect(&d, &QDialog::finished, &ventana, [&] {
        ventana.installEventFilter(&devuelta);
        ventana.activateWindow();
    });
    pulsar.start();
    d.Mostrar();
    pulsar.stop();
    QVERIFY(pulsado);
    QPointer<TFormVistaPrevia> vista = informes_->UltimaVistaPrevia.data();
    QVERIFY(vista);
    QTRY_VERIFY(devuelta.vista);
    QTRY_COMPARE(QApplication::activeWindow(), vista.data());
    QVERIFY(QApplication::focusWidget() && vista->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!vista);
    QVERIFY(ventana.isVisible());
}

QTEST_MAIN(TestImprimirListado)
#include "tst_imprimirlistado.moc"
