// Saved filters through the builder and its save dialog: every column of a new filter with CR LF
// lines, a change that keeps the id, another user's filter with its marks locked, another list's
// filter refused, the failures that leave no row behind; and the two column choosers.
#include "components/TvdIBQuery.h"
#include "components/busqueda/tvddbeditlookup.h"
#include "components/rejilla/columnasrejilla.h"
#include "components/rejilla/tvddbgrid.h"
#include "entornofiltros.h"
#include "shell/filtros/TFormDialogoFiltrar.h"
#include "shell/filtros/TFormInsertarFiltro.h"
#include "shell/filtros/TFormSeleccionColumnas.h"
#include "shell/filtros/constructorfiltro.h"
#include "shell/filtros/dialogosfiltro.h"
#include "shell/filtros/rutinasfiltro.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Reduces grid column entries to their field names, keeping the order: "PRECIOKG\t8\tPrecio Kg"
// becomes "PRECIOKG". Comparisons made through it therefore ignore width and title.
QStringList CamposDe(const QStringList& entradas) {
    QStringList out;
    for (const QString& e : entradas) out << rejilla::EntradaColumna::leer(e).campo;
    return out;
}

}  // namespace

// One database environment serves the whole class, while query, data source, grid and builder are
// built anew for each test. Modal dialogs are driven from two sides: the callback in
// AlAbrirDialogoFiltro() works on the open dialog's controls, and the captions queued in
// e_->mensajes answer the dialogs and questions in the order they appear.
class TestFiltrosGuardados : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void camposDelConstructor();
    void filtroNuevoGuardaCadaColumna();
    void cambioConservaElId();
    void filtroDeOtroUsuario();
    void textoDeOtroUsuarioQuedaEnElAmbito();
    void filtroDeOtraListaRechazado();
    void filtroVacioYDialogoCancelado();
    void fallosNoDejanFila_data();
    void fallosNoDejanFila();
    void dialogoGuardarAlAbrir();
    void activoMarcaPrivado();
    void teclasDelConstructor();
    void escCancelaElConstructor_data();
    void escCancelaElConstructor();
    void teclasDelDialogoGuardar();
    void elegirOrden();
    void elegirColumnasVisibles();

private:
    TFormDialogoFiltrar* NuevoConstructor(const QStringList& lineas = {},
                                          const QStringList& where = {});
    // Counts the rows that meet a condition pasted as it stands into the WHERE; "1=1" counts the
    // whole table.
    int Filas(const QString& condicion);
    QVariantList Fila(int id);
    std::unique_ptr<TvdIBQuery> FilaFiltro(int id);

    // Members are declared in order of dependency, so that reverse destruction drops the builder
    // before its grid, the grid before its data source, and the environment last.
    std::unique_ptr<prueba::EntornoFiltros> e_;
    std::unique_ptr<TvdIBQuery> q_;
    std::unique_ptr<data::DataSource> ds_;
    std::unique_ptr<TvdDBGrid> grid_;
    std::unique_ptr<TFormDialogoFiltrar> d_;
};

void TestFiltrosGuardados::initTestCase() {
    e_ = std::make_unique<prueba::EntornoFiltros>();
}

void TestFiltrosGuardados::cleanupTestCase() {
    e_.reset();
}

// Leaves every test the same start: an empty filter table, user 1 logged in and a grid showing all
// the designed columns. The chooser tests expect "Valores Por Defecto" to give back the columns
// set here, even after the grid's selection has changed.
void TestFiltrosGuardados::init() {
    e_->Ejecutar(QStringLiteral("DELETE FROM FILTROSBUSQUEDAS"));
    // Needed because textoDeOtroUsuarioQuedaEnElAmbito ends as user 2, and the tests on owners and
    // locked marks count on user 1.
    e_->principal->IdUsuario = 1;
    // The dataset belongs to the shared environment, so one left open by an earlier test could
    // still hold rows that the DELETE has just removed.
    if (e_->comunes->tFiltrosBusquedas.active()) e_->comunes->tFiltrosBusquedas.close();
    q_ = e_->NuevaQZonas();
    q_->open();
    ds_ = std::make_unique<data::DataSource>(q_.get());
    grid_ = std::make_unique<TvdDBGrid>();
    grid_->setObjectName(QStringLiteral("vdDBGridLista"));
    grid_->GuardarColumnas = false;
    grid_->setDataSource(ds_.get());
    grid_->setSelected(prueba::kColumnasZonas);
    grid_->CargarListaInicial();
    AlAbrirDialogoFiltro() = nullptr;
}

void TestFiltrosGuardados::cleanup() {
    AlAbrirDialogoFiltro() = nullptr;
    // An answer still queued means that an expected dialog or question did not appear. The failure
    // message lists the captions left over.
    QVERIFY2(e_->mensajes.remainingAnswers().isEmpty(),
             qPrintable(e_->mensajes.remainingAnswers().join(u',')));
    // The order matters: the builder was given the grid's pointer, the grid the data source's, and
    // the data source the query's.
    d_.reset();
    grid_.reset();
    ds_.reset();
    q_.reset();
}

// Builds a fresh builder over the grid, optionally with conditions already in it; lineas and where
// run in parallel, one readable line for each WHERE line. The returned pointer belongs to d_ and
// is valid until cleanup or the next call.
TFormDialogoFiltrar* TestFiltrosGuardados::NuevoConstructor(const QStringList& lineas,
                                                            const QStringList& where) {
    d_ = std::make_unique<TFormDialogoFiltrar>();
    // Must come before AsignarRejilla: the builder opens on the grid's active column, and several
    // tests rely on that being "Nombre Zona".
    grid_->setSelectedField(QStringLiteral("NOMBREZONA"));
    d_->AsignarRejilla(grid_.get(), lineas, where);
    return d_.get();
}

int TestFiltrosGuardados::Filas(const QString& condicion) {
    return e_->Valor(QStringLiteral("SELECT COUNT(*) FROM FILTROSBUSQUEDAS WHERE ") + condicion)
        .toInt();
}

// Reads the row in a transaction of its own, so the values come from the table and not from the
// builder or the shared dataset. Callers pick values by position (0 name, 3 WHERE, 6 private, 7
// default, 9 creating user, 11 modifying user), so a change to the SELECT order must be carried
// into every test that indexes the list.
QVariantList TestFiltrosGuardados::Fila(int id) {
    db::Transaction t(e_->host->database());
    // The namespace is required: inside the class, plain Fila would find this member instead of
    // the helper.
    const QVariantList v = testsupport::Fila(
        t, QStringLiteral("SELECT NOMBREFILTRO, NOMBREQUERY, CAMPOSSELECCIONADOS, CLAUSULAWHERE, "
                          "CAMPOSORDENACION, COLUMNASGRIDVISUALIZAR, PRIVADO, FILTRODEFECTO, "
                          "OBSERVACIONES, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION, "
                          "FECHAMODIFICACION FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = %1")
                   .arg(id));
    t.commit();
    return v;
}

// Opens the saved filter as a one-row query to hand to CargarFiltro. The caller owns it, and the
// tests keep it alive until they end.
std::unique_ptr<TvdIBQuery> TestFiltrosGuardados::FilaFiltro(int id) {
    auto f = std::make_unique<TvdIBQuery>(&e_->principal->BaseDatosKESTREL,
                                          &e_->principal->IBTTransportes);
    f->setSelectSql(
        QStringLiteral("SELECT * FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = %1").arg(id));
    f->open();
    return f;
}

void TestFiltrosGuardados::camposDelConstructor() {
    TFormDialogoFiltrar* d = NuevoConstructor();
    // Builder positions equal grid column positions, which is why the tests can call
    // SeleccionarCampo with 2 for "Nombre Zona", 3 for "C.Postal" and 5 for "Precio Kg".
    QCOMPARE(d->NombreDeCampos, CamposDe(prueba::kColumnasZonas));
    // The empty alias at position 4 is LOCALIDAD's: with no table column behind it there is
    // nothing to write into a WHERE, and the selection below must fail.
    QCOMPARE(d->AliasDeCampos, (QStringList{"AL.NOMBRE", "A.NOMBRE", "Z.NOMBREZONA", "Z.CPOSTAL",
                                            "", "Z.PRECIOKG", "Z.CODIGOZONA"}));
    QCOMPARE(d->ListBoxOrigenCampos->currentItem()->text(), QStringLiteral("Nombre Zona"));
    QCOMPARE(d->EditInformacion->text(), q_->fieldByName(QStringLiteral("NOMBREZONA")).asString());
    // a field without origin is refused
    QVERIFY(!d->SeleccionarCampo(4));
    QCOMPARE(e_->mensajes.recorded().last().caption, QStringLiteral("Campo no Válido"));
    QCOMPARE(e_->mensajes.recorded().last().text,
             QStringLiteral("No se puede Filtrar por el campo: LOCALIDAD"));
    // The refusal also hides the value pages, so no value can be entered for a field that cannot
    // be filtered.
    QVERIFY(d->PaginasValor->isHidden());
    // Enter in the text adds the condition; in "Desde" it moves on
    QVERIFY(d->SeleccionarCampo(3));
    d->EditInformacion->setText(QStringLiteral("28*"));
    QTest::keyClick(d->EditInformacion, Qt::Key_Return);
    QCOMPARE(d->LineasLegibles(), QStringList{"C.Postal (28*) "});
    QCOMPARE(d->ClausulaWhere.size(), 1);
    QVERIFY(d->SeleccionarCampo(5));
    d->EditDesde->setText(QStringLiteral("1,5"));
    // An empty upper bound makes an open range, so only the ">=" half is written. The readable
    // line keeps the typed "1,5", while the SQL gets "1.5" with a decimal point.
    d->EditHasta->clear();
    QTest::keyClicks(d->EditHasta, QStringLiteral("x"));  // refused by the edit's validator
    QCOMPARE(d->EditHasta->text(), QString());
    QTest::keyClick(d->EditHasta, Qt::Key_Return);
    QCOMPARE(d->LineasLegibles().last(), QStringLiteral("Precio Kg (>= 1,5) "));
    QCOMPARE(d->ClausulaWhere.last(), QStringLiteral(" AND ( (Z.PRECIOKG >= 1.5 )  ) "));
    // deleting a readable line deletes its WHERE line
    d->ListBoxFiltro->setCurrentRow(0);
    d->BitBtnBorrarCampo->click();
    QCOMPARE(d->LineasLegibles(), QStringList{"Precio Kg (>= 1,5) "});
    QCOMPARE(d->ClausulaWhere, QStringList{" AND ( (Z.PRECIOKG >= 1.5 )  ) "});
}

// Follows a new filter the whole way: two conditions in the builder, choices in the save dialog,
// the stored row column by column, and finally the stored WHERE run against the list.
void TestFiltrosGuardados::filtroNuevoGuardaCadaColumna() {
    TFormDialogoFiltrar* d = NuevoConstructor();
    QCOMPARE(d->EditCampo->text(), QStringLiteral("Nombre Zona"));  // the active column
    d->EditInformacion->setText(QStringLiteral("isl*"));
    QVERIFY(d->AnadirCondicionActual());
    QVERIFY(!d->EditCampo->isEnabled());
    // The position is looked up by the full entry text, so a change of width or title in
    // kColumnasZonas makes indexOf return -1 and this step fail.
    QVERIFY(d->SeleccionarCampo(int(prueba::kColumnasZonas.indexOf(
        QStringLiteral("PRECIOKG\t8\tPrecio Kg")))));
    // The reverse of the open range above: an empty lower bound leaves only "<=". The thousands
    // dot is dropped and the comma turned into a point, so "1.234,5" reaches the SQL as 1234.5.
    d->EditDesde->clear();
    d->EditHasta->setText(QStringLiteral("1.234,5"));
    QVERIFY(d->AnadirCondicionActual());
    d->Observaciones = QStringLiteral("Para el informe\nsemanal");
    QCOMPARE(d->BitBtnGuardar->text(), QStringLiteral("Guardar"));

    QStringList visibles;
    // Runs inside Guardar, while the save dialog is open, so capturing the local list by reference
    // is sound. A QVERIFY or QCOMPARE that fails in here leaves only the lambda; the test is
    // marked as failed, but the code after Guardar still runs.
    AlAbrirDialogoFiltro() = [&visibles](QDialog& dlg) {
        auto* f = qobject_cast<TFormInsertarFiltro*>(&dlg);
        QVERIFY(f);
        QVERIFY(f->CheckBoxPrivado->isEnabled());
        QVERIFY(!f->CheckBoxPrivado->isChecked() && !f->CheckBoxActivo->isChecked());
        // a new filter starts with every column visible
        QCOMPARE(f->ListasVisualizar->Elegidos->count(), int(prueba::kColumnasZonas.size()));
        // Emptying the chosen list first makes the order of the next picks the stored order. Price
        // is picked before name, against the grid's order, so the later check on
        // COLUMNASGRIDVISUALIZAR can tell the two orders apart.
        f->ListasVisualizar->BotonTodosIzquierda->click();
        f->ListasVisualizar->ElegirTitulo(QStringLiteral("Precio Kg"));
        f->ListasVisualizar->ElegirTitulo(QStringLiteral("Nombre Zona"));
        f->ListasOrden->ElegirTitulo(QStringLiteral("C.Postal"));
        f->ListasOrden->ElegirTitulo(QStringLiteral("Almacén"));
        f->EditNombre->setText(QStringLiteral("Islas caras"));
        f->CheckBoxActivo->setChecked(true);
        f->CheckBoxPrivado->setChecked(true);
        visibles = f->ListasVisualizar->ValoresElegidos();
        f->BitBtnAceptar->click();
    };
    // "&Aceptar" answers the save dialog and "Sí" the question that follows it.
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar"), QStringLiteral("Sí")});
    d->Guardar();
    QCOMPARE(Filas(QStringLiteral("1=1")), 1);
    const int id = e_->Valor(QStringLiteral("SELECT MAX(IDFILTROSBUSQUEDAS) FROM FILTROSBUSQUEDAS")).toInt();
    const QVariantList f = Fila(id);
    QCOMPARE(f[0].toString(), QStringLiteral("Islas caras"));
    QCOMPARE(f[1].toString(), QStringLiteral("qZonas"));
    // Every line is ended by CR LF, the last one included, and the trailing space of each readable
    // line is kept.
    QCOMPARE(f[2].toString(),
             QStringLiteral("Nombre Zona (isl*) \r\nPrecio Kg (<= 1.234,5) \r\n"));
    QCOMPARE(f[3].toString(), UnirLineas(d->ClausulaWhere));
    QVERIFY(f[3].toString().contains(QStringLiteral("(Z.PRECIOKG <= 1234.5 )")));
    // The order list is picked by title but stored by field name: "C.Postal" and "Almacén" become
    // CPOSTAL and NOMBREALMACEN.
    QCOMPARE(f[4].toString(), QStringLiteral("CPOSTAL\r\nNOMBREALMACEN\r\n"));
    QCOMPARE(CamposDe(PartirLineas(f[5].toString())), (QStringList{"PRECIOKG", "NOMBREZONA"}));
    QCOMPARE(f[5].toString(), UnirLineas(visibles));
    QCOMPARE(f[6].toInt(), 1);
    QCOMPARE(f[7].toInt(), 1);
    // Free text keeps its bare LF; only the line lists are joined with CR LF.
    QCOMPARE(f[8].toString(), QStringLiteral("Para el informe\nsemanal"));
    QCOMPARE(f[9].toInt(), 1);
    QVERIFY(f[10].isValid());
    QCOMPARE(d->CamposOrdenacion, (QStringList{"CPOSTAL", "NOMBREALMACEN"}));
    QVERIFY(!e_->comunes->tFiltrosBusquedas.editing());
    // the stored lines go back into the list query as they were built
    QVERIFY(InsertarFiltroConsulta(*q_, PartirLineas(f[3].toString())));
    q_->open();
    QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")),
             QStringList{"ISLAS"});
}

void TestFiltrosGuardados::cambioConservaElId() {
    // The three numbers are the creating user, the private mark and the default mark: here user
    // 1's own filter, private and not the default.
    const int id = e_->Filtro(QStringLiteral("Peninsula"), QStringLiteral("qZonas"),
                              QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) \r\n"), 1, 1, 0,
                              QStringLiteral("CPOSTAL\r\n"),
                              QStringLiteral("NOMBREZONA\t20\tNombre Zona\r\n"));
    TFormDialogoFiltrar* d = NuevoConstructor();
    auto fila = FilaFiltro(id);
    d->CargarFiltro(*fila);
    QVERIFY(!d->NuevoFiltro);
    QCOMPARE(d->NumeroFiltro, id);
    QCOMPARE(d->BitBtnGuardar->text(), QStringLiteral("Cambiar"));
    QCOMPARE(d->LineasLegibles(), QStringList{"Legible"});
    QCOMPARE(d->ClausulaWhere, QStringList{" AND ( Z.CODIGOZONA = \"Z1\" ) "});
    QCOMPARE(d->CamposOrdenacion, QStringList{"CPOSTAL"});
    QCOMPARE(d->ColumnasGrid, QStringList{"NOMBREZONA\t20\tNombre Zona"});

    AlAbrirDialogoFiltro() = [](QDialog& dlg) {
        auto* f = qobject_cast<TFormInsertarFiltro*>(&dlg);
        QVERIFY(f);
        QCOMPARE(f->EditNombre->text(), QStringLiteral("Peninsula"));
        // User 1 created this filter, so its marks can be edited; filtroDeOtroUsuario covers the
        // locked case.
        QVERIFY(f->CheckBoxPrivado->isChecked() && f->CheckBoxPrivado->isEnabled());
        QCOMPARE(f->ListasVisualizar->TitulosElegidos(), QStringList{"Nombre Zona"});
        QCOMPARE(f->ListasOrden->ValoresElegidos(), QStringList{"CPOSTAL"});
        f->EditNombre->setText(QStringLiteral("Peninsula Z1"));
        f->CheckBoxPrivado->setChecked(false);
        f->BitBtnAceptar->click();
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar"), QStringLiteral("Sí")});
    d->Guardar();
    // Still one row, and Fila(id) finds the new name under the old id: the save updated the row
    // and did not add a second one.
    QCOMPARE(Filas(QStringLiteral("1=1")), 1);
    const QVariantList f = Fila(id);
    QCOMPARE(f[0].toString(), QStringLiteral("Peninsula Z1"));
    QCOMPARE(f[6].toInt(), 0);
    QCOMPARE(f[9].toInt(), 1);
    QCOMPARE(f[11].toInt(), 1);
    QVERIFY(f[12].isValid());
    QCOMPARE(d->vdDBEditLookupNombreFiltro->text(), QStringLiteral("Peninsula Z1"));
}

// User 1 edits a filter created by user 2. Name and conditions may change, but the private and
// default marks must stay as their creator left them.
void TestFiltrosGuardados::filtroDeOtroUsuario() {
    const int id = e_->Filtro(QStringLiteral("De Ana"), QStringLiteral("qZonas"),
                              QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) \r\n"), 2, 0, 1);
    TFormDialogoFiltrar* d = NuevoConstructor();
    auto fila = FilaFiltro(id);
    d->CargarFiltro(*fila);
    QVERIFY(!d->NuevoFiltro);
    // its conditions change
    d->BorrarTodo();
    d->EditInformacion->setText(QStringLiteral("ISLAS"));
    QVERIFY(d->SeleccionarCampo(2));
    d->EditInformacion->setText(QStringLiteral("ISLAS"));
    QVERIFY(d->AnadirCondicionActual());
    bool bloqueadas = false;
    AlAbrirDialogoFiltro() = [&bloqueadas](QDialog& dlg) {
        auto* f = qobject_cast<TFormInsertarFiltro*>(&dlg);
        QVERIFY(f);
        bloqueadas = !f->CheckBoxPrivado->isEnabled() && !f->CheckBoxActivo->isEnabled();
        QVERIFY(f->CheckBoxActivo->isChecked());
        // Real mouse clicks are used because a disabled check box ignores them, whereas setChecked
        // would change it even when disabled and prove nothing about the lock.
        QTest::mouseClick(f->CheckBoxActivo, Qt::LeftButton);
        QTest::mouseClick(f->CheckBoxPrivado, Qt::LeftButton);
        f->EditNombre->setText(QStringLiteral("De Ana, cambiado"));
        f->BitBtnAceptar->click();
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar"), QStringLiteral("Sí")});
    d->Guardar();
    QVERIFY(bloqueadas);
    const QVariantList f = Fila(id);
    QCOMPARE(f[0].toString(), QStringLiteral("De Ana, cambiado"));
    QCOMPARE(f[3].toString(), UnirLineas(d->ClausulaWhere));
    QCOMPARE(f[6].toInt(), 0);  // the marks as they were
    QCOMPARE(f[7].toInt(), 1);
    // The creating user stays 2, and only the modifying user becomes 1, so a change by someone
    // else does not take the filter over.
    QCOMPARE(f[9].toInt(), 2);
    QCOMPARE(f[11].toInt(), 1);
}

// Free text typed in expert mode must not widen the list beyond the restriction that the query
// already carries, whoever applies the filter.
void TestFiltrosGuardados::textoDeOtroUsuarioQuedaEnElAmbito() {
    const int id = e_->Filtro(QStringLiteral("De Ana"), QStringLiteral("qZonas"),
                              QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) \r\n"), 2, 0, 0);
    TFormDialogoFiltrar* d = NuevoConstructor();
    auto fila = FilaFiltro(id);
    d->CargarFiltro(*fila);
    // One callback serves both dialogs: ModoExperto opens the text editor and Guardar the save
    // dialog, and on each call only the matching cast succeeds.
    AlAbrirDialogoFiltro() = [](QDialog& dlg) {
        if (auto* t = qobject_cast<TFormEditarTexto*>(&dlg))
            t->Memo->setPlainText(QStringLiteral("OR 1=1"));
        if (auto* f = qobject_cast<TFormInsertarFiltro*>(&dlg)) f->BitBtnAceptar->click();
    };
    // Queued in order of appearance: the text editor, the save dialog, then the question.
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar"), QStringLiteral("&Aceptar"),
                             QStringLiteral("Sí")});
    d->ModoExperto();
    QCOMPARE(d->ClausulaWhere, QStringList{"OR 1=1"});
    d->Guardar();
    // its author applies it: still only the group's zones
    e_->principal->IdUsuario = 2;
    QVERIFY(InsertarFiltroConsulta(*q_, PartirLineas(Fila(id)[3].toString())));
    q_->open();
    const QStringList nombres = prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA"));
    // AND binds tighter than OR, so a bare "OR 1=1" after the query's own conditions would let
    // every zone through, NORTE included. Three rows without NORTE show that the restriction still
    // applies.
    QCOMPARE(nombres.size(), 3);
    QVERIFY(!nombres.contains(QStringLiteral("NORTE")));
}

void TestFiltrosGuardados::filtroDeOtraListaRechazado() {
    // The row names another list's query, while the builder works on qZonas; that mismatch is what
    // gets it refused.
    const int id = e_->Filtro(QStringLiteral("Envios"), QStringLiteral("qAlbaranesVenta_Aux"),
                              QStringLiteral(" AND ( X.PESO >= 1 ) \r\n"), 1, 0, 0);
    // The builder starts with a condition already in place, so the checks below can show that a
    // refused load leaves lines, WHERE and new-filter state untouched. A number of -1 means that
    // no saved filter is loaded.
    TFormDialogoFiltrar* d =
        NuevoConstructor({QStringLiteral("Zona (Z1) ")}, {QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) ")});
    auto fila = FilaFiltro(id);
    d->CargarFiltro(*fila);
    QCOMPARE(e_->mensajes.recorded().last().text, QStringLiteral("El formato no era el esperado"));
    QVERIFY(d->NuevoFiltro);
    QCOMPARE(d->NumeroFiltro, -1);
    QCOMPARE(d->BitBtnGuardar->text(), QStringLiteral("Guardar"));
    QCOMPARE(d->LineasLegibles(), QStringList{"Zona (Z1) "});
    QCOMPARE(d->ClausulaWhere, QStringList{" AND ( Z.CODIGOZONA = \"Z1\" ) "});
}

void TestFiltrosGuardados::filtroVacioYDialogoCancelado() {
    TFormDialogoFiltrar* d = NuevoConstructor();
    // No answer is queued here because the empty filter is refused before any dialog opens.
    d->Guardar();
    QCOMPARE(e_->mensajes.recorded().last().text,
             QStringLiteral("No se puede almacenar el filtro vacio."));
    // Both lists are filled by hand and must keep the same number of lines, since line n of one
    // describes line n of the other.
    d->setLineasLegibles({QStringLiteral("Zona (Z1) ")});
    d->ClausulaWhere = {QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) ")};
    // A single answer is enough: after "&Cancelar" the question that would need "Sí" is not asked.
    e_->mensajes.addAnswers({QStringLiteral("&Cancelar")});
    d->Guardar();
    QCOMPARE(e_->mensajes.recorded().last().text,
             QStringLiteral("No se guardó el filtro de busqueda."));
    QCOMPARE(Filas(QStringLiteral("1=1")), 0);
}

// QtTest pairs this with fallosNoDejanFila by name and runs that test once per row: "alta"
// inserts, "cambio" modifies.
void TestFiltrosGuardados::fallosNoDejanFila_data() {
    QTest::addColumn<bool>("nuevo");
    QTest::newRow("alta") << true;
    QTest::newRow("cambio") << false;
}

void TestFiltrosGuardados::fallosNoDejanFila() {
    QFETCH(bool, nuevo);
    // The row exists in both cases. For the insert it shows that nothing was added or altered; for
    // the change it holds the old values that must survive.
    const int id = e_->Filtro(QStringLiteral("Antes"), QStringLiteral("qZonas"),
                              QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) \r\n"), 1, 0, 0);
    TvdIBDataSet& t = e_->comunes->tFiltrosBusquedas;
    e_->comunes->AbrirtFiltrosBusquedas();
    DatosFiltroGuardado datos;
    datos.Nombre = QStringLiteral("Nuevo");
    datos.NombreQuery = QStringLiteral("qZonas");
    // The capital omega has no place in Windows-1252, so the write fails with valid data in every
    // other field.
    datos.Legibles = {QStringLiteral("Zona (Ω) ")};  // no Windows-1252 character
    datos.Where = {QStringLiteral(" AND ( Z.CODIGOZONA = \"X\" ) ")};
    // Messages accumulate across tests in the shared environment; remembering the count limits the
    // comparison to those of this call.
    const qsizetype antes = e_->mensajes.recorded().size();
    // An id of -1 asks for an insert and any other for a change of that row. The result 0 reports
    // the failure.
    QCOMPARE(GrabarFiltroGuardado(t, datos, nuevo ? -1 : id, 1, QDateTime::currentDateTime()), 0);
    QCOMPARE(e_->TodosLosTextos().mid(antes),
             QStringList{nuevo ? QStringLiteral("Aviso|Error al insertar el Filtro")
                               : QStringLiteral("Aviso|Error al modificar el Filtro")});
    QVERIFY(!t.editing());
    QCOMPARE(Filas(QStringLiteral("1=1")), 1);
    const QVariantList f = Fila(id);
    QCOMPARE(f[0].toString(), QStringLiteral("Antes"));
    QCOMPARE(f[3].toString(), QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) \r\n"));
    if (!nuevo) {
        // The table is already checked; this looks at the open dataset, whose record must also be
        // back to "Antes" and not hold the rejected "Nuevo".
        QVERIFY(t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), id));
        QCOMPARE(t.fieldByName(QStringLiteral("NOMBREFILTRO")).asString(), QStringLiteral("Antes"));
    }
}

void TestFiltrosGuardados::dialogoGuardarAlAbrir() {
    const QStringList titulos{"Almacén", "Agencia", "Nombre Zona", "C.Postal"};
    const QStringList entradas{"NOMBREALMACEN\t20\tAlmacén", "NOMBREAGENCIA\t20\tAgencia",
                               "NOMBREZONA\t20\tNombre Zona", "CPOSTAL\t8\tC.Postal"};
    // Titles and entries are parallel lists. The stored order and columns each include one unknown
    // item, "OTRO" and "X", which must be dropped without disturbing the order of the rest.
    TFormInsertarFiltro f;
    f.IntroducirColumnasDisonibles(titulos, entradas, {"CPOSTAL", "OTRO", "NOMBREALMACEN"},
                                   {"CPOSTAL\t10\tC.Postal", "X\t3\tNo existe",
                                    "NOMBREALMACEN\t20\tAlmacén"});
    // Set before Preparar, which fills the lists: a new filter would start with every column
    // visible, while an existing one takes its stored columns.
    f.FiltroNuevo = false;
    f.Preparar();
    QCOMPARE(f.ListasVisualizar->TitulosElegidos(), (QStringList{"C.Postal", "Almacén"}));
    QCOMPARE(f.ListasVisualizar->TitulosDisponibles(), (QStringList{"Agencia", "Nombre Zona"}));
    QCOMPARE(f.ListasOrden->ValoresElegidos(), (QStringList{"CPOSTAL", "NOMBREALMACEN"}));
    QCOMPARE(f.ListasOrden->TitulosElegidos(), (QStringList{"C.Postal", "Almacén"}));
    // moves keep the entries with their titles
    f.ListasVisualizar->Elegidos->setCurrentRow(1);
    // Traced through: "C.Postal, Almacén" becomes "Almacén, C.Postal", then "Nombre Zona" is added
    // at the end. The result holds the offered entries, so CPOSTAL comes back with width 8 and not
    // the stored 10.
    f.ListasVisualizar->BotonSubir->click();
    f.ListasVisualizar->Disponibles->setCurrentRow(1);
    f.ListasVisualizar->BotonDerecha->click();
    f.ListasOrden->Elegidos->setCurrentRow(0);
    f.ListasOrden->BotonIzquierda->click();
    f.BitBtnAceptar->click();
    QCOMPARE(f.result(), 1);
    QCOMPARE(f.ColumnasGridVisualizar,
             (QStringList{entradas[0], entradas[3], entradas[2]}));
    QCOMPARE(f.ValoresVisualizoOrden, QStringList{"NOMBREALMACEN"});
}

void TestFiltrosGuardados::activoMarcaPrivado() {
    TFormInsertarFiltro f;
    f.CheckBoxActivo->setChecked(true);
    QFocusEvent fuera(QEvent::FocusOut);
    // The dialog is not shown here, so no real focus change can happen; the event is sent by hand.
    // Leaving a ticked "Activo" ticks "Privado", because the rule runs on focus loss and not on
    // the tick itself.
    QCoreApplication::sendEvent(f.CheckBoxActivo, &fuera);
    QVERIFY(f.CheckBoxPrivado->isChecked());
    // unticked, leaving it changes nothing
    f.CheckBoxPrivado->setChecked(false);
    f.CheckBoxActivo->setChecked(false);
    QCoreApplication::sendEvent(f.CheckBoxActivo, &fuera);
    QVERIFY(!f.CheckBoxPrivado->isChecked());
}

void TestFiltrosGuardados::elegirOrden() {
    // The placeholder shows two things: earlier contents are not preselected in the dialog, and
    // accepting replaces the list instead of adding to it.
    QStringList elegidas{QStringLiteral("sin tocar")};
    AlAbrirDialogoFiltro() = [](QDialog& dlg) {
        auto* s = qobject_cast<TFormSeleccionColumnas*>(&dlg);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("Seleccione Orden de Columnas"));
        QCOMPARE(s->Listas->EtiquetaElegidos->text(), QStringLiteral("Ordenado por"));
        QCOMPARE(s->Listas->Elegidos->count(), 0);
        s->Listas->ElegirTitulo(QStringLiteral("C.Postal"));
        s->Listas->ElegirTitulo(QStringLiteral("Nombre Zona"));
        s->Listas->ElegirTitulo(QStringLiteral("Agencia"));
        // Row 2 is "Agencia", picked last; moving it up once puts it before "Nombre Zona", which
        // gives the order expected below.
        s->Listas->Elegidos->setCurrentRow(2);
        s->Listas->BotonSubir->click();
        s->BitBtnAceptar->click();
    };
    e_->mensajes.addAnswers({QStringLiteral("Aceptar")});
    SeleccionarOrdenColumnas(prueba::kColumnasZonas, elegidas, grid_.get());
    QCOMPARE(elegidas, (QStringList{"CPOSTAL", "NOMBREAGENCIA", "NOMBREZONA"}));

    // cancelled, or accepted with nothing chosen: nothing changes
    AlAbrirDialogoFiltro() = nullptr;
    // One answer for each of the two calls: the first cancels, the second accepts with an empty
    // choice.
    e_->mensajes.addAnswers({QStringLiteral("Cancelar"), QStringLiteral("Aceptar")});
    SeleccionarOrdenColumnas(prueba::kColumnasZonas, elegidas, grid_.get());
    SeleccionarOrdenColumnas(prueba::kColumnasZonas, elegidas, grid_.get());
    QCOMPARE(elegidas, (QStringList{"CPOSTAL", "NOMBREAGENCIA", "NOMBREZONA"}));

    // "Valores Por Defecto" brings the designed columns back
    grid_->setSelected({prueba::kColumnasZonas[2]});
    e_->mensajes.addAnswers({QStringLiteral("Valores Por Defecto")});
    SeleccionarOrdenColumnas(prueba::kColumnasZonas, elegidas, grid_.get());
    QCOMPARE(CamposDe(grid_->Selected()), CamposDe(prueba::kColumnasZonas));
    QCOMPARE(elegidas, (QStringList{"CPOSTAL", "NOMBREAGENCIA", "NOMBREZONA"}));
}

void TestFiltrosGuardados::elegirColumnasVisibles() {
    AlAbrirDialogoFiltro() = [](QDialog& dlg) {
        auto* s = qobject_cast<TFormSeleccionColumnas*>(&dlg);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("Seleccione Columnas de Visualización"));
        QCOMPARE(s->Listas->EtiquetaElegidos->text(), QStringLiteral("Columnas a Visualizar"));
        // All columns start on the available side, so row 5 matches the position in
        // kColumnasZonas. Taking it out does not shift row 0, which is still "Almacén" for the
        // next step.
        s->Listas->Disponibles->setCurrentRow(5);  // Precio Kg
        s->Listas->BotonDerecha->click();
        // Emitting the signal stands in for a double click, which must move the item just as the
        // arrow button does.
        emit s->Listas->Disponibles->itemDoubleClicked(s->Listas->Disponibles->item(0));
        s->BitBtnAceptar->click();
    };
    e_->mensajes.addAnswers({QStringLiteral("Aceptar")});
    SeleccionarColumnasVisibles(prueba::kColumnasZonas, grid_.get());
    QCOMPARE(CamposDe(grid_->Selected()), (QStringList{"PRECIOKG", "NOMBREALMACEN"}));

    // Cancel changes nothing
    AlAbrirDialogoFiltro() = [](QDialog& dlg) {
        auto* s = qobject_cast<TFormSeleccionColumnas*>(&dlg);
        s->Listas->ElegirTodos();
    };
    e_->mensajes.addAnswers({QStringLiteral("Cancelar")});
    SeleccionarColumnasVisibles(prueba::kColumnasZonas, grid_.get());
    QCOMPARE(CamposDe(grid_->Selected()), (QStringList{"PRECIOKG", "NOMBREALMACEN"}));

    // "Valores Por Defecto": the designed columns
    AlAbrirDialogoFiltro() = nullptr;
    e_->mensajes.addAnswers({QStringLiteral("Valores Por Defecto")});
    // Only one column is offered here, yet the whole designed set returns: the defaults come from
    // the grid and not from this argument.
    SeleccionarColumnasVisibles({prueba::kColumnasZonas[0]}, grid_.get());
    QCOMPARE(CamposDe(grid_->Selected()), CamposDe(prueba::kColumnasZonas));
}

void TestFiltrosGuardados::teclasDelConstructor() {
    TFormDialogoFiltrar* d = NuevoConstructor();
    QVERIFY(d->SeleccionarCampo(2));
    QCOMPARE(qobject_cast<QGroupBox*>(d->PaginasValor->currentWidget())->title(),
             QStringLiteral("Texto"));
    QVERIFY(d->SeleccionarCampo(5));  // Precio Kg
    // only the page of the field's type shows, under its name
    QCOMPARE(qobject_cast<QGroupBox*>(d->PaginasValor->currentWidget())->title(),
             QString::fromUtf8("Numéricos"));
    d->show();
    // Keyboard focus needs an active window; without this wait focusWidget() could be null and the
    // key presses below would have no target.
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->EditDesde->setText(QStringLiteral("2"));
    d->EditHasta->setText(QStringLiteral("3"));
    d->EditDesde->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), d->EditDesde);
    // Enter in "Desde" moves to "Hasta" and adds nothing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d->EditHasta);
    QVERIFY(d->ClausulaWhere.isEmpty());
    QVERIFY(d->LineasLegibles().isEmpty());
    // Enter in "Hasta" adds the condition
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // With both bounds set, one condition carries the two comparisons joined by AND inside a
    // single pair of brackets.
    QCOMPARE(d->LineasLegibles(), QStringList{"Precio Kg (>= 2 y <=3) "});
    QCOMPARE(d->ClausulaWhere,
             QStringList{" AND ( (Z.PRECIOKG >= 2 )  AND (Z.PRECIOKG <= 3 )  ) "});
    // Enter must not fall through to a default button and close the builder.
    QVERIFY(d->isVisible());
}

void TestFiltrosGuardados::escCancelaElConstructor_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("informacion") << "EditInformacion";
    QTest::newRow("desde") << "EditDesde";
    QTest::newRow("hasta") << "EditHasta";
    QTest::newRow("logico") << "ComboLogico";
    QTest::newRow("nombre del filtro") << "vdDBEditLookupNombreFiltro";
}

// Presses Esc in each kind of input, since an edit, a combo or a lookup could take the key for
// itself before the dialog sees it.
void TestFiltrosGuardados::escCancelaElConstructor() {
    QFETCH(QString, control);
    TFormDialogoFiltrar* d = NuevoConstructor();
    QWidget* w = nullptr;
    if (control == "EditInformacion") {
        // Choosing a field of the right type first brings up the page that holds the edit: text
        // for position 2, numeric for position 5.
        QVERIFY(d->SeleccionarCampo(2));
        w = d->EditInformacion;
    } else if (control == "EditDesde" || control == "EditHasta") {
        QVERIFY(d->SeleccionarCampo(5));
        w = control == "EditDesde" ? static_cast<QWidget*>(d->EditDesde) : d->EditHasta;
    } else if (control == "ComboLogico") {
        w = d->ComboLogico;
    } else {
        w = d->vdDBEditLookupNombreFiltro;
    }
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    // QDialog's own handling of Esc would end in reject() and leave 0, so 2 shows that the key
    // went through the button.
    QCOMPARE(d->result(), 2);  // "&Cancelar"'s result, not the platform's own Esc
    QVERIFY(d->ClausulaWhere.isEmpty());
}

void TestFiltrosGuardados::teclasDelDialogoGuardar() {
    TFormInsertarFiltro f;
    f.IntroducirColumnasDisonibles({"Nombre Zona"}, {"NOMBREZONA\t20\tNombre Zona"}, {}, {});
    f.Preparar();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Retried because the focus may settle only after the window becomes active.
    QTRY_COMPARE(QApplication::focusWidget(), f.EditNombre);
    QTest::keyClicks(f.EditNombre, QStringLiteral("Norte"));
    // Enter in "Nombre" moves on like Tab and does not accept the dialog
    QTest::keyClick(f.EditNombre, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.MemoObservaciones);
    QVERIFY(f.isVisible());
    QCOMPARE(f.EditNombre->text(), QStringLiteral("Norte"));
    // Esc in any control presses "&Cancelar"
    QTest::keyClick(f.MemoObservaciones, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), 2);  // "&Cancelar"'s result
}

// Supplies main() with a QApplication, which the widgets need. The .moc include that follows is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFiltrosGuardados)
#include "tst_filtrosguardados.moc"
