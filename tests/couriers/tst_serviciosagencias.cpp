// The courier products and services catalogue on the real database, offscreen.
#include "components/controles/bordefijo.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/dialogosreales.h"
#include "support/esquema.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Walks the data set from first to last and leaves it at the end, so a caller that needs a certain
// row has to locate it again. A closed set gives an empty list, the same as an open one without
// rows; where that difference matters, active() has to be checked too.
QStringList codigos(data::DataSet& ds) {
    QStringList r;
    if (!ds.active()) return r;
    for (ds.first(); !ds.eof(); ds.next()) r << ds.fieldByName("CODIGOPRODUCTO").asString();
    return r;
}

// Types `texto` into the grid's current cell as a user does (the first key opens the editor)
// and ends it with Enter.
void escribir(TvdDBGrid* g, const QString& texto) {
    // An open editor gets the whole text. Otherwise the first character goes to the grid, which
    // opens the editor with it, and the rest goes to the editor: for "0300", a "0" and then "300".
    QWidget* editor = g->indexWidget(g->currentIndex());
    if (!editor) {
        QTest::keyClick(g, texto.at(0).toLatin1());
        editor = g->indexWidget(g->currentIndex());
        // Returns from this helper only; the calling test goes on, already marked as failed.
        QVERIFY(editor);
        QTest::keyClicks(editor, texto.mid(1));
    } else {
        QTest::keyClicks(editor, texto);
    }
    // Enter also moves on to the next cell, so consecutive calls fill consecutive columns.
    QTest::keyClick(editor, Qt::Key_Return);
}

}  // namespace

// All cases share one database and one catalogue data set, and what they write stays: one deletes
// product 63, another adds service 0300. Qt runs the slots in the order declared here, so
// pestanaYFilas sees the rows before any change, and moving a case can alter what a later one
// finds. The usual path is to set the context values in datos_, show a window, act through its
// buttons or keys, and read the result from the data set or through testigo.
class TestServiciosAgencias : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pestanaYFilas_data();
    void pestanaYFilas();
    void tipsaNoReabre();
    void filaNuevaConSuContexto();
    void borradoConConfirmacion();
    void escapeMientrasSeEditaGraba();
    void escapeEnUnaCeldaGrabaLoEscrito();
    void grabacionFallidaSigueAbierta();
    void coloresDeCelda();
    void filaActivaPintada();
    void disposicion();
    void abrirServiciosAgencia_data();
    void abrirServiciosAgencia();
    void bordeFijo();
    void anadirEditaLaPrimeraCelda();
    void borrarPreguntaConNoPorDefecto();
    void tituloObservacionesEntero_data();
    void tituloObservacionesEntero();

private:
    QVariant testigo(const QString& sql);

    // Created from top to bottom and released from bottom to top in cleanupTestCase, because the
    // main form works with the data modules and all of them with this database.
    std::unique_ptr<fixtures::HostDatabase> host_;
    QTemporaryDir carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
};

// Read through an attachment of its own: what any other program sees.
QVariant TestServiciosAgencias::testigo(const QString& sql) {
    db::Database otra;
    otra.attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    QVariant v;
    {
        // The inner block ends the transaction before the detach below. As it is a separate
        // attachment, it sees only what the program has committed.
        db::Transaction t(otra);
        v = testsupport::Valor(t, sql);
        t.commit();
    }
    otra.detach();
    return v;
}

// The order matters: the folder variable and the message service are in place before any module or
// form is created, and the database exists before the main form receives its path.
void TestServiciosAgencias::initTestCase() {
    QVERIFY(carpeta_.isValid());
    qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(false));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // The path, user and password in the list are those of the test database, so the form opens
    // the same one that testigo reads.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "ALM"});
}

void TestServiciosAgencias::cleanupTestCase() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    // The service was registered by its address. Clearing it here leaves no pointer to an object
    // that is destroyed with this class.
    ui::setMessages(nullptr);
}

// The catalogue outlives each window, so without this a case could be looking at rows that an
// earlier one loaded.
void TestServiciosAgencias::init() {
    datos_->tAgenciasProductos.close();
}

// The last row shows that the agency key can override the kind: MRW has only the services tab, so
// asking for products shows that tab with an empty list.
void TestServiciosAgencias::pestanaYFilas_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("productos");  // the visible tab
    QTest::addColumn<QStringList>("filas");
    QTest::newRow("SEUR productos") << "01" << "P" << true << QStringList{"002", "004"};
    QTest::newRow("SEUR servicios") << "01" << "S" << false << QStringList{"001", "031"};
    QTest::newRow("Correos Express productos") << "02" << "P" << true << QStringList{"63", "93"};
    QTest::newRow("MRW servicios") << "04" << "S" << false
                                   << QStringList{"0005", "0010", "0200"};
    QTest::newRow("MRW con productos: servicios") << "04" << "P" << false << QStringList{};
}

void TestServiciosAgencias::pestanaYFilas() {
    QFETCH(QString, clave);
    QFETCH(QString, tipo);
    QFETCH(bool, productos);
    QFETCH(QStringList, filas);
    datos_->ClaveIntegracionAgencias = clave;
    datos_->TipoProductoServicio = tipo;
    // The context values above must be set before the window is created and shown, since it takes
    // the key and the kind from datos_.
    TFormVentana_ServiciosAgencias v;
    v.show();
    QTabWidget* p = v.PageControl;
    QCOMPARE(p->isTabVisible(p->indexOf(v.TabSheetProductos)), productos);
    QCOMPARE(p->isTabVisible(p->indexOf(v.TabSheetServicios)), !productos);
    // Checked besides the visibility, because the page on top must also be the one for the grid in
    // use.
    QCOMPARE(p->currentWidget(), productos ? v.TabSheetProductos : v.TabSheetServicios);
    // Needed apart from the list: a closed catalogue would also give the empty list that the last
    // row expects.
    QVERIFY(datos_->tAgenciasProductos.active());
    QCOMPARE(codigos(datos_->tAgenciasProductos), filas);
    v.reject();
}

void TestServiciosAgencias::tipsaNoReabre() {
    // the opener loaded another catalogue: TIPSA shows what it finds
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    // The test loads the catalogue itself, as the code that opens this window for TIPSA has to do.
    // The parameters go in before the open, which uses them.
    t.setParam("PARCLAVE", "03");
    t.setParam("PARTIPO", "S");
    t.open();
    datos_->ClaveIntegracionAgencias = "03";
    datos_->TipoProductoServicio = "S";
    TFormVentana_ServiciosAgencias v;
    v.show();
    // These are the rows the test loaded, and the window shows them as they are.
    QCOMPARE(codigos(t), (QStringList{"14", "48"}));
    QVERIFY(v.PageControl->isTabVisible(v.PageControl->indexOf(v.TabSheetServicios)));
    QVERIFY(!v.PageControl->isTabVisible(v.PageControl->indexOf(v.TabSheetProductos)));
    v.reject();
    // not reopened: a closed catalogue stays closed
    t.close();
    TFormVentana_ServiciosAgencias w;
    w.show();
    // For the other agencies showing the window would have opened it.
    QVERIFY(!t.active());
    w.reject();
}

// A new row takes its agency, key and kind from the context values and not from the user, who
// types only the code and the name.
void TestServiciosAgencias::filaNuevaConSuContexto() {
    datos_->ClaveIntegracionAgencias = "04";
    datos_->TipoProductoServicio = "S";
    datos_->AgenciaTrasporteProductoServicio = 4;
    TFormVentana_ServiciosAgencias v;
    v.show();
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    v.BotonAnadir->click();
    // The click leaves the row in insert state with the three values and its id already filled in,
    // before anything is posted.
    QCOMPARE(t.state(), data::State::Insert);
    QCOMPARE(t.fieldByName("CLAVEINTEGRACION").asString(), QString("04"));
    QCOMPARE(t.fieldByName("TIPO").asString(), QString("S"));
    QCOMPARE(t.fieldByName("ID_AGENCIATRANSPORTE").asInteger(), 4);
    QVERIFY(t.fieldByName("ID_TRANS_AGENCIASPRODUCTOS").asInteger() > 11);
    TvdDBGrid* g = v.vdDBGrid1;
    // The first cell is open for editing straight after the click, so the first escribir types
    // into that editor.
    QVERIFY(g->indexWidget(g->currentIndex()));
    escribir(g, "0300");
    escribir(g, "Servicio urgente");
    v.BotonConfirmar->click();
    QCOMPARE(t.state(), data::State::Browse);
    // committed at the post
    QCOMPARE(testigo("SELECT ID_AGENCIATRANSPORTE || TIPO || CLAVEINTEGRACION "
                     "FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE CODIGOPRODUCTO = '0300'")
                 .toString(),
             QString("4S04"));
    v.accept();
}

// The first answer is No and must leave both rows; the second is Sí and must remove exactly the
// located one.
void TestServiciosAgencias::borradoConConfirmacion() {
    datos_->ClaveIntegracionAgencias = "02";
    datos_->TipoProductoServicio = "P";
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    {
        TFormVentana_ServiciosAgencias v;
        v.show();
        QVERIFY(t.locate("CODIGOPRODUCTO", "63"));
        // The answer is queued before the click, because the question is asked and answered inside
        // it.
        mensajes_->addAnswers({"No"});
        v.BotonBorrar->click();
        QCOMPARE(codigos(t), (QStringList{"63", "93"}));
        // codigos has left the data set at its end, so the row has to be located again before the
        // second deletion.
        QVERIFY(t.locate("CODIGOPRODUCTO", "63"));
        mensajes_->addAnswers({"Sí"});
        v.BotonBorrar->click();
        QCOMPARE(mensajes_->recorded().last().text, QString("¿Borrar el registro?"));
        QCOMPARE(codigos(t), QStringList{"93"});
        v.accept();
    }
    // gone after a reopen
    TFormVentana_ServiciosAgencias w;
    w.show();
    QCOMPARE(codigos(t), QStringList{"93"});
    w.accept();
    // and, once the shared transaction commits, for any other attachment
    principal_->IBTTransportes.commitRetaining();
    QCOMPARE(testigo("SELECT COUNT(*) FROM TRANS_AGENCIASPRODUCTOSERVICIO "
                     "WHERE CLAVEINTEGRACION = '02' AND CODIGOPRODUCTO = '63'")
                 .toInt(),
             0);
}

// Esc gives the Rejected result but does not discard the change: the row being edited is posted
// and committed as the window closes.
void TestServiciosAgencias::escapeMientrasSeEditaGraba() {
    datos_->ClaveIntegracionAgencias = "01";
    datos_->TipoProductoServicio = "S";
    TFormVentana_ServiciosAgencias v;
    v.show();
    // The key only has its usual effect once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(t.locate("CODIGOPRODUCTO", "031"));
    v.BotonEditar->click();
    // The value goes straight into the field, so no cell editor is open and Esc reaches the grid
    // itself. escapeEnUnaCeldaGrabaLoEscrito covers the case with an editor.
    t.fieldByName("OBSERVACIONES").setValue("Sólo península");
    v.vdDBGrid1->setFocus();
    QTest::keyClick(v.vdDBGrid1, Qt::Key_Escape);
    QVERIFY(!v.isVisible());
    QCOMPARE(v.result(), int(QDialog::Rejected));
    // Back in browse state, so no half-edited row is left in the shared data set.
    QCOMPARE(t.state(), data::State::Browse);
    QCOMPARE(testigo("SELECT OBSERVACIONES FROM TRANS_AGENCIASPRODUCTOSERVICIO "
                     "WHERE CLAVEINTEGRACION = '01' AND CODIGOPRODUCTO = '031'")
                 .toString(),
             QString("Sólo península"));
}

// The colours apply only when the grid has the focus and the row is the active one, so the other
// three combinations must give the plain look.
void TestServiciosAgencias::coloresDeCelda() {
    using V = TFormVentana_ServiciosAgencias;
    const V::ColoresCelda activa = V::ColoresDeCelda(true, true);
    QCOMPARE(activa.Fondo, QColor(166, 202, 240));
    QCOMPARE(activa.Texto, QColor(0, 0, 128));
    QVERIFY(activa.Negrita);
    for (auto [foco, fila] : {std::pair{true, false}, {false, true}, {false, false}}) {
        const V::ColoresCelda c = V::ColoresDeCelda(foco, fila);
        // An invalid colour means that the cell sets no background of its own.
        QVERIFY(!c.Fondo.isValid());
        QCOMPARE(c.Texto, QColor(Qt::black));
        QVERIFY(!c.Negrita);
    }
}

// Esc typed while a grid cell is being edited closes the window, and the text typed in the cell
// is posted and committed.
void TestServiciosAgencias::escapeEnUnaCeldaGrabaLoEscrito() {
    datos_->ClaveIntegracionAgencias = "04";
    datos_->TipoProductoServicio = "S";
    TFormVentana_ServiciosAgencias v;
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(t.locate("CODIGOPRODUCTO", "0010"));
    TvdDBGrid* g = v.vdDBGrid1;
    g->setFocus();
    // Esc must work on the cell the text was typed in, so the name column is chosen before the
    // editor is opened.
    QVERIFY(g->setSelectedField("NOMBREPRODUCTO"));
    g->edit(g->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
    QVERIFY(editor);
    // With the old text selected the first key replaces it; otherwise the new text would be added
    // to the old name.
    editor->selectAll();
    QTest::keyClicks(editor, "Promo nueva");
    // In a standard Qt item view Esc in an editor drops the typed text. Here it has to reach the
    // window and keep the text.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!v.isVisible());
    QCOMPARE(v.result(), int(QDialog::Rejected));
    QCOMPARE(t.state(), data::State::Browse);
    QCOMPARE(testigo("SELECT NOMBREPRODUCTO FROM TRANS_AGENCIASPRODUCTOSERVICIO "
                     "WHERE CLAVEINTEGRACION = '04' AND CODIGOPRODUCTO = '0010'")
                 .toString(),
             QString("Promo nueva"));
}

// A post the engine refuses (another attachment holds the row) keeps the window open with the
// row still being edited; once the row is free, closing posts it.
void TestServiciosAgencias::grabacionFallidaSigueAbierta() {
    // Accepting and closing both try to post the row. While the post fails the window must stay,
    // or the user's text would be lost.
    datos_->ClaveIntegracionAgencias = "04";
    datos_->TipoProductoServicio = "S";
    TFormVentana_ServiciosAgencias v;
    v.show();
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(t.locate("CODIGOPRODUCTO", "0200"));
    db::Database otra;
    otra.attach(host_->path(), fixtures::kUser, fixtures::kPassword);
    {
        // This transaction updates the row and stays open without a commit, and that is what holds
        // the row against the window's own post.
        db::Transaction bloqueo(otra);
        testsupport::EjecutarSql(bloqueo,
                                 "UPDATE TRANS_AGENCIASPRODUCTOSERVICIO SET "
                                 "OBSERVACIONES = 'Otro puesto' WHERE "
                                 "CLAVEINTEGRACION = '04' AND CODIGOPRODUCTO = '0200'");
        v.BotonEditar->click();
        t.fieldByName("OBSERVACIONES").setValue("Este puesto");
        // The number of messages before the click, so that one from an earlier case is not taken
        // for the error of this one.
        const qsizetype antes = mensajes_->recorded().size();
        v.BotonAceptar->click();
        QVERIFY(v.isVisible());
        QVERIFY(mensajes_->recorded().size() > antes);
        // Still in edit state and with the typed text, so the user can try again without writing
        // it a second time.
        QCOMPARE(t.state(), data::State::Edit);
        QCOMPARE(t.fieldByName("OBSERVACIONES").asString(), QString("Este puesto"));
        // Frees the row and drops the other text, which therefore can never be the value read at
        // the end.
        bloqueo.rollback();
    }
    otra.detach();
    // The same pending edit is posted by this button, with no further change from the user.
    v.BotonCerrar->click();
    QVERIFY(!v.isVisible());
    QCOMPARE(testigo("SELECT OBSERVACIONES FROM TRANS_AGENCIASPRODUCTOSERVICIO "
                     "WHERE CLAVEINTEGRACION = '04' AND CODIGOPRODUCTO = '0200'")
                 .toString(),
             QString("Este puesto"));
}

// As painted: the active row of the focused grid on sky blue, the other rows and an unfocused
// grid not.
void TestServiciosAgencias::filaActivaPintada() {
    datos_->ClaveIntegracionAgencias = "01";
    datos_->TipoProductoServicio = "P";
    TFormVentana_ServiciosAgencias v;
    v.show();
    v.activateWindow();
    // A window that is not active gives its grid no focus, and the row would be painted in the
    // plain colours.
    QVERIFY(QTest::qWaitForWindowActive(&v));
    TvdDBGrid* g = v.vdDBGridProductos;
    datos_->tAgenciasProductos.first();
    const QColor cielo(166, 202, 240);
    // Paints the grid anew at each call and reads one pixel near the right edge of the row's cell,
    // at half its height, away from the text that starts on the left.
    const auto colorEn = [g](int fila) {
        const QRect celda = g->visualRect(g->currentIndex().siblingAtRow(fila));
        return g->viewport()->grab().toImage().pixelColor(celda.right() - 2, celda.center().y());
    };
    // The focus goes to a button first, so that row 0 is seen as the active row of a grid without
    // focus.
    v.BotonAceptar->setFocus();
    QVERIFY(colorEn(0) != cielo);
    g->setFocus();
    QVERIFY(g->hasFocus());
    QCOMPARE(colorEn(0), cielo);
    QVERIFY(colorEn(1) != cielo);
    // the row's own texts: the name reaches well into its cell, the empty notes cell stays empty
    const QImage imagen = g->viewport()->grab().toImage();
    // Counts the pixels of a cell in the dark blue of the active row's text, starting at a given
    // distance from its left edge. Navy (0, 0, 128) passes the three limits; the sky blue
    // background (166, 202, 240) fails on red and green.
    const auto marino = [&](const QModelIndex& celda, int desde) {
        const QRect r = g->visualRect(celda);
        int n = 0;
        // A wide column can run past the visible area, and a pixel outside the image cannot be
        // read, so the width is cut to the image here and the height in the loop below.
        const int derecha = std::min(r.right() - 1, imagen.width());
        for (int x = r.left() + desde; x < derecha; ++x)
            for (int y = r.top() + 1; y < std::min(r.bottom(), imagen.height()); ++y) {
                const QColor c = imagen.pixelColor(x, y);
                // The condition adds 1 or 0.
                n += c.blue() > 60 && c.red() < 60 && c.green() < 60;
            }
        return n;
    };
    // Looks the column up by its field name, so the test does not depend on the order of the
    // columns.
    const auto celda = [g](const char* campo) {
        return g->model()->index(0, g->modeloRejilla()->columnaDeCampo(campo));
    };
    const QModelIndex nombre = celda("NOMBREPRODUCTO");
    const QModelIndex notas = celda("OBSERVACIONES");
    QVERIFY(nombre.isValid() && notas.isValid());
    // Blue pixels more than 60 from the left mean that the name is drawn along its cell and not
    // cut after the first letters.
    QVERIFY(marino(nombre, 60) > 0);
    // Not one blue pixel: the name must not run over into the empty cell, nor may a text from
    // elsewhere appear in it.
    QCOMPARE(marino(notas, 0), 0);
    v.reject();
}

// The opening routine sets the three context values, reopens the catalogue for the keys the
// window does not reopen itself, shows the window modally and gives its result.
void TestServiciosAgencias::abrirServiciosAgencia_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<int>("resultado");
    // The rows cover both ways out, accepting and closing, as well as TIPSA, whose catalogue has
    // to be reopened by the routine itself.
    QTest::newRow("MRW") << "04"
                         << "S"
                         << "BotonAceptar" << int(QDialog::Accepted);
    QTest::newRow("TIPSA") << "03"
                           << "S"
                           << "BotonCerrar" << int(QDialog::Rejected);
    QTest::newRow("Correos Express") << "02"
                                     << "P"
                                     << "BotonAceptar" << int(QDialog::Accepted);
}

void TestServiciosAgencias::abrirServiciosAgencia() {
    QFETCH(QString, clave);
    QFETCH(QString, tipo);
    QFETCH(QString, boton);
    QFETCH(int, resultado);
    QStringList filas;
    {
        // The expected rows are read from the database at this point, because earlier cases have
        // added and deleted some; a fixed list would depend on which cases had run.
        db::Transaction lectura(host_->database());
        filas = testsupport::Filas(
            lectura, QString("SELECT CODIGOPRODUCTO FROM TRANS_AGENCIASPRODUCTOSERVICIO WHERE "
                             "CLAVEINTEGRACION = '%1' AND TIPO = '%2' ORDER BY CODIGOPRODUCTO")
                         .arg(clave, tipo));
        lectura.commit();
    }
    // An empty expectation would also match a catalogue that had not been opened.
    QVERIFY(!filas.isEmpty());
    // left open on another key and kind by an earlier window
    datos_->ClaveIntegracionAgencias = "01";
    datos_->TipoProductoServicio = "P";
    datos_->AgenciaTrasporteProductoServicio = 1;
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    t.setParam("PARCLAVE", "01");
    t.setParam("PARTIPO", "P");
    // Open on products of key 01, so the rows seen later can only be right if the routine changes
    // the parameters and opens it again.
    t.open();
    QWidget padre;
    bool visto = false;
    QStringList vistas;
    // The call below does not return until the window closes. The timer runs inside the window's
    // own event loop and does there what the user would: look at the rows and press the button.
    QTimer::singleShot(0, this, [&] {
        auto* v = qobject_cast<TFormVentana_ServiciosAgencias*>(QApplication::activeModalWidget());
        if (!v) return;
        visto = v->parentWidget() == &padre;
        // Taken while the window is open, as these are the rows the user would see.
        vistas = codigos(t);
        v->findChild<QPushButton*>(boton)->click();
    });
    QCOMPARE(AbrirServiciosAgencia(clave, tipo, 7, &padre), resultado);
    // Stays false if the timer found no such window or if the window had another parent.
    QVERIFY(visto);
    QCOMPARE(vistas, filas);
    QCOMPARE(datos_->ClaveIntegracionAgencias, clave);
    QCOMPARE(datos_->TipoProductoServicio, tipo);
    // The agency was 1 before the call, so the 7 shows that the routine's third argument was
    // stored.
    QCOMPARE(datos_->AgenciaTrasporteProductoServicio, 7);
    QVERIFY(!QApplication::activeModalWidget());
}

// Checks the fixed texts and sizes on a window that is created but never shown, so nothing the
// opening does takes part.
void TestServiciosAgencias::disposicion() {
    datos_->ClaveIntegracionAgencias = "01";
    datos_->TipoProductoServicio = "P";
    TFormVentana_ServiciosAgencias v;
    QCOMPARE(v.windowTitle(), QString("Mantenimiento de Servicios Agencias"));
    QCOMPARE(v.size(), QSize(889, 539));
    QCOMPARE(v.PageControl->tabText(0), QString("  Productos  "));
    QCOMPARE(v.PageControl->tabText(1), QString("  Servicios  "));
    QCOMPARE(v.BotonAnadir->toolTip(), QString("Insertar un registro nuevo"));
    QCOMPARE(v.BotonActualizar->toolTip(), QString("Actualiza el registro actual"));
    QCOMPARE(v.BotonCerrar->text(), QString("&Cerrar"));
    // Each entry has three parts divided by tabs: the field, a width and the title. The same field
    // has 10 in the products grid and 4 in the services grid.
    QCOMPARE(v.vdDBGridProductos->Selected().value(0), QString("CODIGOPRODUCTO\t10\tCódigo"));
    QCOMPARE(v.vdDBGrid1->Selected().value(0), QString("CODIGOPRODUCTO\t4\tCódigo"));
    QCOMPARE(v.vdDBGrid1->Selected().value(1), QString("NOMBREPRODUCTO\t35\tNombre "));
}

// The size is fixed by equal minimum and maximum sizes, and the title bar has no sizing buttons
// but keeps the one to close.
void TestServiciosAgencias::bordeFijo() {
    TFormVentana_ServiciosAgencias v;
    QVERIFY(!controles::TieneBotonesDeTamano(v));
    QVERIFY(v.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(v.minimumSize(), v.maximumSize());
}

// "Añadir" puts the user in the new row's first cell, editing; Enter goes on to the notes with
// the code still in view; "Confirmar" and "Cancelar" act only while a row is edited.
void TestServiciosAgencias::anadirEditaLaPrimeraCelda() {
    datos_->ClaveIntegracionAgencias = "01";
    datos_->TipoProductoServicio = "P";
    datos_->AgenciaTrasporteProductoServicio = 1;
    TFormVentana_ServiciosAgencias v;
    v.show();
    v.activateWindow();
    // The focus checks below need the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(&v));
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(!v.BotonConfirmar->isEnabled());
    QVERIFY(!v.BotonCancelar->isEnabled());
    v.BotonAnadir->click();
    QCOMPARE(t.state(), data::State::Insert);
    QVERIFY(v.BotonConfirmar->isEnabled());
    QVERIFY(v.BotonCancelar->isEnabled());
    TvdDBGrid* g = v.vdDBGridProductos;
    QCOMPARE(g->SelectedField()->fieldName(), QString("CODIGOPRODUCTO"));
    // The data set counts its rows from 1 and the grid from 0: record 3 is row 2.
    QCOMPARE(g->currentIndex().row(), t.recNo() - 1);
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
    QVERIFY(editor);
    // The focus may only arrive with later events, so the check is repeated for a while instead of
    // being made once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    escribir(g, "099");
    // The Enter of the code moved on to the name; this one moves on to the notes, which the next
    // check confirms.
    escribir(g, "Paquete grande");
    QCOMPARE(g->SelectedField()->fieldName(), QString("OBSERVACIONES"));
    const QModelIndex codigo = g->model()->index(
        g->currentIndex().row(), g->modeloRejilla()->columnaDeCampo("CODIGOPRODUCTO"));
    // The code's cell has to be wholly inside the view, while the wide notes cell only has to show
    // in part.
    QTRY_VERIFY(g->viewport()->rect().contains(g->visualRect(codigo)));
    QVERIFY(g->viewport()->rect().intersects(g->visualRect(g->currentIndex())));
    // Cancelling drops the new row, so the products of key 01 stay as they were for the later
    // cases.
    v.BotonCancelar->click();
    QCOMPARE(t.state(), data::State::Browse);
    QVERIFY(!v.BotonConfirmar->isEnabled());
    QVERIFY(!v.BotonCancelar->isEnabled());
    // An edit without any change also turns the button on, and confirming it must turn it off
    // again.
    v.BotonEditar->click();
    QVERIFY(v.BotonConfirmar->isEnabled());
    v.BotonConfirmar->click();
    QVERIFY(!v.BotonConfirmar->isEnabled());
    v.reject();
}

// Answers as the scripted service does and notes the default button of each choice.
class PorDefecto final : public testsupport::MensajesDelegados {
public:
    using MensajesDelegados::MensajesDelegados;
    // The text of the default button of each choice, in the order asked.
    QStringList defectos;

    // The default arrives as an index into the list of buttons. One outside the list is noted as
    // an empty text, so it can never pass for a real button.
    int choose(const QString& c, const QString& t, const QStringList& b, int d, int e) override {
        defectos << (d >= 0 && d < b.size() ? b[d] : QString());
        return MensajesDelegados::choose(c, t, b, d, e);
    }
};

void TestServiciosAgencias::borrarPreguntaConNoPorDefecto() {
    datos_->ClaveIntegracionAgencias = "01";
    datos_->TipoProductoServicio = "S";
    TFormVentana_ServiciosAgencias v;
    v.show();
    TvdIBDataSet& t = datos_->tAgenciasProductos;
    QVERIFY(t.locate("CODIGOPRODUCTO", "001"));
    // Built around the scripted service, so the answers and the recorded texts are still found in
    // mensajes_.
    PorDefecto servicio(*mensajes_);
    {
        // In use only within this block, and the answer is queued in the scripted service behind
        // it.
        ui::ScopedMessages usado(servicio);
        mensajes_->addAnswers({"No"});
        v.BotonBorrar->click();
    }
    // One entry: the question was asked once, and pressing Enter on it would have kept the record.
    QCOMPARE(servicio.defectos, QStringList{"No"});
    QCOMPARE(mensajes_->recorded().last().text, QString("¿Borrar el registro?"));
    // The answer was No, so both services must still be there.
    QCOMPARE(codigos(t), (QStringList{"001", "031"}));
    v.reject();
}

void TestServiciosAgencias::tituloObservacionesEntero_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("tipo");
    // One row for each grid: products are shown in vdDBGridProductos and services in vdDBGrid1.
    QTest::newRow("productos") << "01"
                               << "P";
    QTest::newRow("servicios") << "04"
                               << "S";
}

// The wide last column's title "Observaciones" is drawn whole inside the grid as the window
// opens, without scrolling.
void TestServiciosAgencias::tituloObservacionesEntero() {
    QFETCH(QString, clave);
    QFETCH(QString, tipo);
    datos_->ClaveIntegracionAgencias = clave;
    datos_->TipoProductoServicio = tipo;
    TFormVentana_ServiciosAgencias v;
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // The same choice the window makes between its two tabs.
    TvdDBGrid* g = tipo == "P" ? v.vdDBGridProductos : v.vdDBGrid1;
    QHeaderView* h = g->horizontalHeader();
    const int c = g->modeloRejilla()->columnaDeCampo("OBSERVACIONES");
    QCOMPARE(g->model()->headerData(c, Qt::Horizontal).toString(), QString("Observaciones"));
    // the case the title's place is for, a column past the view's right edge: as the window
    // opens in wide faces, and made so where the tests' narrower ones leave it inside
    if (h->sectionViewportPosition(c) + h->sectionSize(c) <= h->viewport()->width())
        h->resizeSection(c, h->viewport()->width() - h->sectionViewportPosition(c) + 200);
    // The step above leaves the section ending exactly 200 pixels past the view: in a view of 800
    // with the section at 300 its width becomes 700, and it ends at 1000. If the column already
    // passed the edge, its width is left alone.
    QCOMPARE(h->sectionViewportPosition(c) + h->sectionSize(c) > h->viewport()->width(), true);
    // Measured in bold, so the width allowed for the title is enough for a header that draws it
    // bold.
    QFont letra = h->font();
    letra.setBold(true);
    const int margen = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // The room the title needs is the text's width plus the header margin on both sides.
    const QSize texto(QFontMetrics(letra).horizontalAdvance("Observaciones") + 2 * margen,
                      h->height());
    const QRect seccion(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height());
    // Places that room within the whole section by the header's alignment. A title centred in a
    // section that runs past the view would end up partly outside it, and this is what the next
    // check detects.
    const QRect titulo =
        QStyle::alignedRect(h->layoutDirection(), h->defaultAlignment(), texto, seccion);
    QVERIFY2(titulo.left() >= 0 && titulo.right() < h->viewport()->width(),
             qPrintable(QString("título en %1..%2, vista de %3 px")
                            .arg(titulo.left())
                            .arg(titulo.right())
                            .arg(h->viewport()->width())));
    // Leaves a picture of the window named after the data row, such as
    // ruvalo_catalogo_productos.png, for looking at by eye; it takes no part in the result.
    v.grab().save(QString("/tmp/ruvalo_catalogo_%1.png").arg(QTest::currentDataTag()));
    v.reject();
}

QTEST_MAIN(TestServiciosAgencias)
#include "tst_serviciosagencias.moc"
