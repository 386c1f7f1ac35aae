// The shipment window's "Hoja Excel": only the ticked rows reach the workbook, under the 45
// columns the window's Excel copy offers, through the export window of the factories.
#include "components/busqueda/tvddbeditlookup.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "output/TFormExportacionExcell.h"
#include "platform/files/inifile.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormExpediciones.h"
#include "support/esquema.h"
#include "support/libroexcel.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Spreadsheet letters for a 1-based column, last letter first: 45 gives 44 % 26 = 18, 'S', then 44
// / 26 = 1, 'A', so "AS". Taking one off before each step is what makes 27 "AA"; 0 gives an empty
// text.
QString letras(int columna) {
    QString t;
    for (; columna > 0; columna = (columna - 1) / 26) t.prepend(QChar(u'A' + (columna - 1) % 26));
    return t;
}

// Looks the action up by its visible text, so a renamed menu entry comes back as nullptr; the
// first test checks for that before it reads the state.
QAction* hojaExcel(TFormExpediciones& f) {
    for (QAction* a : f.pmListados->actions())
        if (a->text() == "Hoja Excel") return a;
    return nullptr;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function, so each one gets its own host
// database, data modules and main window. The temporary folder belongs to the object and is shared
// by both tests.
class TestHojaExcel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sinVentanaDeExportacionQuedaDesactivada();
    void soloLasFilasMarcadas();

private:
    std::unique_ptr<TFormExpediciones> ventana();

    QTemporaryDir carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

void TestHojaExcel::init() {
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    files::IniFile(QDir(carpeta_.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // The service is handed over as a raw pointer. cleanup() takes it back out before the next
    // init() replaces, and so destroys, the object.
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    RegistrarVentanaExpediciones();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "A01"});
    principal_->show();
}

// Tears down in the reverse order of init(): main window, shared data, data module and finally the
// database they were built over.
void TestHojaExcel::cleanup() {
    // The hook is static and its lambda holds references to locals of the test that set it, so it
    // must not outlive that test.
    TFormExportacionExcell::AlMostrarDialogo = {};
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    // Drops the registered factories; otherwise the Excel export registered by one test would
    // still be there for the test that needs it absent.
    Fabricas() = FabricasVentanas();
    ui::setMessages(nullptr);
}

std::unique_ptr<TFormExpediciones> TestHojaExcel::ventana() {
    auto f = std::make_unique<TFormExpediciones>();
    f->resize(1200, 700);
    f->show();
    return f;
}

void TestHojaExcel::sinVentanaDeExportacionQuedaDesactivada() {
    auto f = ventana();
    QVERIFY(hojaExcel(*f));
    QVERIFY(!hojaExcel(*f)->isEnabled());
}

void TestHojaExcel::soloLasFilasMarcadas() {
    // Registered before the window is built; this is what separates the enabled action here from
    // the disabled one in the previous test.
    RegistrarExportacionExcel();
    auto f = ventana();
    QVERIFY(hojaExcel(*f)->isEnabled());
    f->RadioButtonAgencia->setChecked(true);
    f->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana("PRO", true, false, false);
    f->RadioButtonAlmacen->setChecked(true);
    f->vdDBEditLookupAlmacen->CargarDataSetResultadoSinVentana("A01", true, false, false);
    f->SpeedButtonSeleccion->click();
    data::DataSet& l = datos_->RxExpediciones;
    QCOMPARE(l.recordCount(), 5);
    // two rows unticked; the others stay ticked
    QStringList marcadas;
    for (l.first(); !l.eof(); l.next()) {
        l.edit();
        // Record numbers start at 1, so rows 1, 3 and 5 get 1 and rows 2 and 4 get 0; three ids
        // end up in the expected list.
        l.fieldByName("Seleccionar").setValue(l.recNo() % 2);
        l.post();
        if (l.recNo() % 2) marcadas << l.fieldByName("IdAlbaranesVenta_Aux").asString();
    }
    // An unticked row away from both ends: a cursor left at the start or the end by the export
    // would show.
    l.setRecNo(4);

    const QString libro = QDir(carpeta_.path()).filePath("expediciones.xlsx");
    QStringList ofrecidas;
    TFormExportacionExcell::AlMostrarDialogo = [&](TFormExportacionExcell& v) {
        QCOMPARE(v.Prefijo(), QString("Excel_ExpedicionesTransporte"));
        ofrecidas = v.ColumnasDisponibles();
        v.AnadirTodos();
        v.EditFichero->setText(libro);
    };
    // Queued before the trigger because the prompts come up while it runs; the empty remainder
    // afterwards shows that both answers were used.
    mensajes_->addAnswers({"Aceptar", "No"});
    hojaExcel(*f)->trigger();
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    // the list and its cursor as they were
    QCOMPARE(l.recordCount(), 5);
    QCOMPARE(l.recNo(), 4);

    QCOMPARE(ofrecidas.size(), 45);
    QCOMPARE(ofrecidas.first(), QString("Cliente"));
    QVERIFY(ofrecidas.contains("Nº Expedición"));
    for (const char* oculto : {"ID_CABRMACLIENTE", "Id Cliente", "AlbaranVenta", "Agrupado"})
        QVERIFY2(!ofrecidas.contains(oculto), oculto);
    const QJsonObject hoja = testsupport::LeerLibroExcel(libro);
    QVERIFY2(!hoja.contains("error"), qPrintable(hoja.value("error").toString()));
    const QJsonObject c = hoja.value("celdas").toObject();
    QStringList titulos;
    // Reads row 1 to the right until the first missing cell, so a gap in the titles shortens the
    // list and fails the comparison, which also covers their order.
    for (int col = 1; c.contains(letras(col) + "1"); ++col)
        titulos << c.value(letras(col) + "1").toObject().value("v").toString();
    QCOMPARE(titulos, ofrecidas);
    QCOMPARE(c.value("AS1").toObject().value("v").toString(), ofrecidas.at(44));
    // indexOf() counts from 0 and letras() from 1.
    const QString id = letras(int(ofrecidas.indexOf("Nº Expedición")) + 1);
    QStringList exportadas;
    for (int fila = 2; c.contains(id + QString::number(fila)); ++fila)
        exportadas << QString::number(
            c.value(id + QString::number(fila)).toObject().value("v").toInteger());
    QCOMPARE(exportadas, marcadas);
    // The data starts in row 2, so three exported ids fill rows 2 to 4 and row 5 must be empty.
    QVERIFY(!c.contains(id + QString::number(marcadas.size() + 2)));
}

QTEST_MAIN(TestHojaExcel)
#include "tst_hojaexcel.moc"
