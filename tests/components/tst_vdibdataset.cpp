// The editable dataset on the engine: its transaction control under each set of flags, seen
// by a second attachment; the rolled-back edit read again; the failed commit; empty texts;
// audit stamps; new rows.
#include "components/TvdIBDataSet.h"
#include "components/entornobd.h"
#include "platform/data/error.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using prueba::BaseDatosPrueba;

namespace {

const QString kTextoCommit = QStringLiteral("¿Confirma los cambios para el Listado?");
// Kept distinct from the commit text so that the recorded messages tell which of the two questions
// was asked.
const QString kTextoRollback = QStringLiteral("¿Confirma la cancelación?");

// Whether a buffered row (no cursor move, no hooks) has `valor` in `campo` ...
bool enBuffer(const data::DataSet& ds, const QString& campo, const QVariant& valor) {
    // The scan reads the buffer by row index, so it can check a row the cursor has left without
    // setting off the scroll commits under test.
    const data::Field& f = ds.fieldByName(campo);
    for (int i = 0; i < ds.recordCount(); ++i)
        if (ds.valueAt(i, f) == valor) return true;
    return false;
}

// ... and the value of `campo` in the buffered row whose ID is `id`.
QVariant enFila(const data::DataSet& ds, int id, const QString& campo) {
    const data::Field& key = ds.fieldByName(QStringLiteral("ID"));
    for (int i = 0; i < ds.recordCount(); ++i)
        if (ds.valueAt(i, key).toInt() == id) return ds.valueAt(i, ds.fieldByName(campo));
    // A missing row gives an invalid QVariant, which reads as an empty text or 0 and so fails
    // against the "uno" and 10 the tests expect.
    return QVariant();
}

// Turns the expected texts into the messages the service should have recorded, in order. Comparing
// whole lists checks the number of questions, their kind and their caption along with the text.
QList<ui::Message> preguntas(const QStringList& textos) {
    QList<ui::Message> out;
    for (const QString& t : textos)
        out.append({ui::MessageKind::Choice, QStringLiteral("Confirmación"), t});
    return out;
}

}  // namespace

// One test database serves the whole run; init and cleanup put it back and renew the transaction
// around each data row. Datasets work inside tr_ unless a test passes its own transaction, and the
// results are checked twice: in the dataset's buffer, and through testigo, which sees committed
// data only. The gap between the two views is what tells a pending change from a saved one.
class TestVdIBDataSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlDeTransacciones_data();
    void controlDeTransacciones();
    void rollbackDeUnaModificacionReleeLaFila_data();
    void rollbackDeUnaModificacionReleeLaFila();
    void commitFallidoSeMuestraYDaFalso();
    void commitEnConflictoVaAlTratamientoDeErrores();
    void textoVacioSeGuardaComoNulo_data();
    void textoVacioSeGuardaComoNulo();
    void textoVacioSinTocarNoSeEscribe();
    void sellosDeAuditoriaNoEnfrentanDosPuestos();
    void camposDeAuditoria_data();
    void camposDeAuditoria();
    void auditoriaIncompletaFalla_data();
    void auditoriaIncompletaFalla();
    void registroNuevoPoneCeroEnFlotantesNulos();
    void errorDeLaPrimeraAperturaSeMuestraYSigue();
    void borradoFallidoNoDejaElBorradoEnCurso();
    void guardarXMLConOrigenYReferencias();

private:
    std::unique_ptr<TvdIBDataSet> dataSet(const QString& tabla = QStringLiteral("T"),
                                          db::Transaction* tr = nullptr);

    // Declared before tr_, so it is destroyed after it: the transaction refers to the database
    // held here.
    std::unique_ptr<BaseDatosPrueba> base_;
    std::unique_ptr<db::Transaction> tr_;
};

void TestVdIBDataSet::initTestCase() {
    base_ = std::make_unique<BaseDatosPrueba>();
}

void TestVdIBDataSet::init() {
    // The reset comes before the new transaction starts, so tr_ sees the fresh rows. The tests
    // count on them: T starts with three rows, and row 1 has NOMBRE "uno" and N 10.
    base_->reiniciar();
    tr_ =
        std::make_unique<db::Transaction>(base_->database(), db::TransactionOptions::sharedHost());
}

void TestVdIBDataSet::cleanup() {
    // Whatever a test left uncommitted is dropped here, before the next init resets the database.
    // The datasets are locals of the tests, so they are already gone when the transaction is
    // destroyed.
    tr_->rollback();
    tr_.reset();
}

std::unique_ptr<TvdIBDataSet> TestVdIBDataSet::dataSet(const QString& tabla,
                                                       db::Transaction* tr) {
    // Without a transaction argument the dataset joins tr_. A test that plays two workstations
    // must pass a second one, or both datasets would see and commit each other's work.
    auto ds = std::make_unique<TvdIBDataSet>(&base_->database(), tr ? tr : tr_.get());
    ds->setName(QStringLiteral("t") + tabla);
    if (tabla == u"T") {
        ds->setSelectSql("SELECT ID, NOMBRE, N, SM, F, IMPORTE FROM T ORDER BY ID");
        ds->setInsertSql(
            "INSERT INTO T (ID, NOMBRE, N, SM, F, IMPORTE) VALUES (:ID, :NOMBRE, :N, :SM, :F, "
            ":IMPORTE)");
        ds->setModifySql(
            "UPDATE T SET NOMBRE = :NOMBRE, N = :N, SM = :SM, F = :F, IMPORTE = :IMPORTE "
            "WHERE ID = :OLD_ID");
        ds->setDeleteSql("DELETE FROM T WHERE ID = :OLD_ID");
        ds->setRefreshSql("SELECT ID, NOMBRE, N, SM, F, IMPORTE FROM T WHERE ID = :ID");
    } else if (tabla == u"AUDITADA") {
        // This table gets no delete or refresh statement, and neither does the one below; tests
        // that need them must use T.
        ds->setSelectSql(
            "SELECT ID, NOMBRE, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION, FECHAMODIFICACION "
            "FROM AUDITADA ORDER BY ID");
        ds->setInsertSql(
            "INSERT INTO AUDITADA (ID, NOMBRE, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION, "
            "FECHAMODIFICACION) VALUES (:ID, :NOMBRE, :USUARIOALTA, :FECHAALTA, "
            ":USUARIOMODIFICACION, :FECHAMODIFICACION)");
        ds->setModifySql(
            "UPDATE AUDITADA SET NOMBRE = :NOMBRE, USUARIOALTA = :USUARIOALTA, FECHAALTA = "
            ":FECHAALTA, USUARIOMODIFICACION = :USUARIOMODIFICACION, FECHAMODIFICACION = "
            ":FECHAMODIFICACION WHERE ID = :OLD_ID");
    } else {
        // Any other table name ends up here. The table has USUARIOALTA but no other audit column,
        // which is the incomplete case that auditoriaIncompletaFalla is after.
        ds->setSelectSql("SELECT ID, NOMBRE, USUARIOALTA FROM SOLOALTA ORDER BY ID");
        ds->setInsertSql(
            "INSERT INTO SOLOALTA (ID, NOMBRE, USUARIOALTA) VALUES (:ID, :NOMBRE, :USUARIOALTA)");
        ds->setModifySql(
            "UPDATE SOLOALTA SET NOMBRE = :NOMBRE, USUARIOALTA = :USUARIOALTA WHERE ID = :OLD_ID");
    }
    // The tests insert without setting ID: the key comes from this generator, and is already there
    // when the new-record handler runs.
    ds->setGenerator("GENIDT", "ID");
    return ds;
}

// flags: words "control", "post", "borrado", "scroll", "aviso". Operations: "alta" (insert and
// post), "modificacion" (edit row 1 and post), "baja" (delete row 1; the form's before-delete
// handler marks the dataset modified, so a commit at the delete's own scroll would show),
// "desplazamiento" (edit row 1, post, move on), "commit" and "rollback" (edit row 1, post,
// then Commit(true) or Rollback(true)). "cambio": the change is committed (seen by the
// witness); "visible": the dataset shows it.
void TestVdIBDataSet::controlDeTransacciones_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("operacion");
    QTest::addColumn<QStringList>("respuestas");
    QTest::addColumn<QStringList>("preguntas");
    QTest::addColumn<bool>("confirmado");
    QTest::addColumn<int>("resultado");  // of Commit or Rollback: 1 true, 0 false, -1 none
    QTest::addColumn<bool>("visible");
    // Commits and rollbacks are counted from just after the open, so a before-edit commit is
    // included but the opening is not.
    QTest::addColumn<int>("commits");
    QTest::addColumn<int>("rollbacks");
    QTest::addColumn<bool>("modificado");

    const QString tc = kTextoCommit;
    const QString tr = kTextoRollback;
    const QStringList nada;
    // The answers are button captions, given to the questions in order. Rows that expect no
    // question pass none.
    const QStringList si{QStringLiteral("Sí")};
    const QStringList no{QStringLiteral("No")};
    const QStringList cerrar{QStringLiteral("Cerrar")};

    // without ControlTransacciones nothing commits or rolls back, whatever the other flags
    QTest::newRow("sin control: alta") << "post borrado scroll aviso" << tc << "alta" << nada
                                       << nada << false << -1 << true << 0 << 0 << true;
    QTest::newRow("sin control: baja") << "post borrado scroll aviso" << tc << "baja" << nada
                                       << nada << false << -1 << true << 0 << 0 << true;
    QTest::newRow("sin control: desplazamiento")
        << "post borrado scroll aviso" << tc << "desplazamiento" << nada << nada << false << -1
        << true << 0 << 0 << true;
    // With transaction control off the two calls answer differently though neither does anything:
    // Commit gives 1 (true) and Rollback 0 (false), and the change stays pending.
    QTest::newRow("sin control: Commit da verdadero sin hacer nada")
        << "aviso" << tc << "commit" << nada << nada << false << 1 << true << 0 << 0 << true;
    QTest::newRow("sin control: Rollback da falso sin hacer nada")
        << "aviso" << tc << "rollback" << nada << nada << false << 0 << true << 0 << 0 << true;

    QTest::newRow("alta con commit al grabar")
        << "control post" << tc << "alta" << nada << nada << true << -1 << true << 1 << 0 << false;
    // Two commits against one in the row above: the insert's own move counts as a scroll and adds
    // the second.
    QTest::newRow("alta: el desplazamiento del alta también confirma")
        << "control post scroll" << tc << "alta" << nada << nada << true << -1 << true << 2 << 0
        << false;
    // AvisoCommit is on but the text is empty, so nothing is asked and the commit goes ahead as if
    // the answer had been yes.
    QTest::newRow("aviso sin texto confirma sin preguntar")
        << "control post aviso"
        << ""
        << "alta" << nada << nada << true << -1 << true << 1 << 0 << false;
    QTest::newRow("alta, Sí") << "control post aviso" << tc << "alta" << si << QStringList{tc}
                              << true << -1 << true << 1 << 0 << false;
    // Answering No rolls back at once, without putting the rollback question after it. The
    // inserted row also leaves the buffer, which goes back to 3 records.
    QTest::newRow("alta, No: sin segunda pregunta y sin la fila nueva")
        << "control post aviso" << tc << "alta" << no << QStringList{tc} << false << -1 << false
        << 0 << 1 << false;
    QTest::newRow("alta, pregunta cerrada vale No")
        << "control post aviso" << tc << "alta" << cerrar << QStringList{tc} << false << -1 << false
        << 0 << 1 << false;

    // before-edit commits first, so an edit starts on a fresh transaction
    QTest::newRow("modificación con commit al grabar")
        << "control post" << tc << "modificacion" << nada << nada << true << -1 << true << 2 << 0
        << false;
    // The commit count is 1 although the answer was No: that one is the before-edit commit, which
    // asks nothing. The refused post then adds one rollback, and the dataset shows "uno" again.
    QTest::newRow("modificación, No: se ve lo guardado")
        << "control post aviso" << tc << "modificacion" << no << QStringList{tc} << false << -1
        << false << 1 << 1 << false;
    // Zero commits here show that the before-edit commit depends on CommitOnPost as well as on
    // transaction control. The edit stays pending in tr_.
    QTest::newRow("modificación sin commit al grabar")
        << "control" << tc << "modificacion" << nada << nada << false << -1 << true << 0 << 0
        << true;

    QTest::newRow("desplazamiento con commit") << "control scroll" << tc << "desplazamiento" << nada
                                               << nada << true << -1 << true << 1 << 0 << false;
    QTest::newRow("desplazamiento, Sí") << "control scroll aviso" << tc << "desplazamiento" << si
                                        << QStringList{tc} << true << -1 << true << 1 << 0 << false;
    // The post left the change pending, and the question comes with the move to the next row. No
    // undoes the edit of row 1 even though the cursor is already leaving it.
    QTest::newRow("desplazamiento, No")
        << "control scroll aviso" << tc << "desplazamiento" << no << QStringList{tc} << false << -1
        << false << 0 << 1 << false;

    // a delete commits before it and, with CommitOnDelete, after it; never at its own scroll,
    // and never with a question
    QTest::newRow("baja: commit antes y después, no en su desplazamiento")
        << "control borrado scroll aviso" << tc << "baja" << nada << nada << true << -1 << true << 2
        << 0 << false;
    // The single commit is the one before the delete, so the delete itself is still pending: the
    // witness sees row 1 while the dataset no longer does.
    QTest::newRow("baja sin commit al borrar") << "control scroll aviso" << tc << "baja" << nada
                                               << nada << false << -1 << true << 1 << 0 << true;

    // AvisoCommit is off in these rows, so the question comes from the true passed to Commit and
    // not from the flag.
    QTest::newRow("Commit, Sí") << "control" << tc << "commit" << si << QStringList{tc} << true << 1
                                << true << 1 << 0 << false;
    // Refusing a commit means undoing: Commit returns false after one rollback, and the edit is
    // gone from the dataset.
    QTest::newRow("Commit, No") << "control" << tc << "commit" << no << QStringList{tc} << false
                                << 0 << false << 0 << 1 << false;
    QTest::newRow("Commit sin texto")
        << "control"
        << ""
        << "commit" << nada << nada << true << 1 << true << 1 << 0 << false;
    QTest::newRow("Rollback, Sí") << "control" << tc << "rollback" << si << QStringList{tr} << false
                                  << 1 << false << 0 << 1 << false;
    // Refusing a rollback changes nothing, unlike refusing a commit: no rollback is counted, the
    // edit stays visible and the dataset stays modified.
    QTest::newRow("Rollback, No") << "control" << tc << "rollback" << no << QStringList{tr} << false
                                  << 0 << true << 0 << 0 << true;
}

void TestVdIBDataSet::controlDeTransacciones() {
    QFETCH(QString, flags);
    QFETCH(QString, texto);
    QFETCH(QString, operacion);
    QFETCH(QStringList, respuestas);
    QFETCH(QStringList, preguntas);
    QFETCH(bool, confirmado);
    QFETCH(int, resultado);
    QFETCH(bool, visible);
    QFETCH(int, commits);
    QFETCH(int, rollbacks);
    QFETCH(bool, modificado);

    ui::ScriptedMessageService mensajes(respuestas);
    // Installed before the dataset is created and so removed after it is destroyed; a message
    // during the whole life of the dataset goes to the script.
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    const QStringList f = flags.split(u' ', Qt::SkipEmptyParts);
    ds->ControlTransacciones = f.contains("control");
    ds->CommitOnPost = f.contains("post");
    ds->CommitOnDelete = f.contains("borrado");
    ds->CommitOnScroll = f.contains("scroll");
    ds->AvisoCommit = f.contains("aviso");
    ds->TextoAvisoCommit = texto;
    ds->TextoAvisoRollback = kTextoRollback;
    // The flags are set before the open so that they hold from the first hook on. Opening starts
    // the transaction, as the next check shows.
    ds->open();
    QVERIFY(tr_->active());

    // Read after the open and before the operation, so that the differences below belong to the
    // operation alone.
    const qint64 commitsAntes = base_->commits();
    const qint64 rollbacksAntes = base_->rollbacks();
    // Stays -1 for operations that call neither Commit nor Rollback, to match the "none" of the
    // data rows.
    int obtenido = -1;
    if (operacion == u"alta") {
        ds->insert();
        ds->fieldByName("NOMBRE").setValue("nuevo");
        ds->post();
    } else if (operacion == u"baja") {
        ds->beforeDelete = [&](data::DataSet&) { ds->EstadoModificado(); };
        ds->remove();
    } else {
        ds->edit();
        ds->fieldByName("NOMBRE").setValue("cambiado");
        ds->post();
        // These tests share the edit and post above; "modificacion" matches none of them and so
        // ends at the post.
        if (operacion == u"desplazamiento") ds->next();
        if (operacion == u"commit") obtenido = ds->Commit(true) ? 1 : 0;
        if (operacion == u"rollback") obtenido = ds->Rollback(true) ? 1 : 0;
    }

    // The leading :: is needed: the fetched variable of the same name hides the helper function.
    QCOMPARE(mensajes.recorded(), ::preguntas(preguntas));
    // An answer left over means that an expected question did not come.
    QVERIFY(mensajes.remainingAnswers().isEmpty());
    QCOMPARE(obtenido, resultado);
    // The counters are qint64 and the columns int; QCOMPARE wants both sides of one type, hence
    // the cast.
    QCOMPARE(int(base_->commits() - commitsAntes), commits);
    QCOMPARE(int(base_->rollbacks() - rollbacksAntes), rollbacks);
    QCOMPARE(ds->GetEstadoModificado(), modificado);
    QCOMPARE(ds->state(), data::State::Browse);
    if (operacion == u"alta") {
        // The count is turned into a bool and compared with confirmado, so the check works both
        // ways: a commit that should not have happened fails as much as a missing one.
        QCOMPARE(base_->testigo("SELECT COUNT(*) FROM T WHERE NOMBRE = 'nuevo'").toInt() == 1,
                 confirmado);
        QCOMPARE(enBuffer(*ds, "NOMBRE", "nuevo"), visible);
        QCOMPARE(ds->recordCount(), visible ? 4 : 3);
    } else if (operacion == u"baja") {
        QCOMPARE(base_->testigo("SELECT COUNT(*) FROM T WHERE ID = 1").toInt() == 0, confirmado);
        // For a delete, "visible" means that the dataset shows the deletion, so the row has to be
        // absent from the buffer.
        QCOMPARE(!enBuffer(*ds, "ID", 1), visible);
    } else {
        QCOMPARE(base_->testigo("SELECT NOMBRE FROM T WHERE ID = 1").toString() == u"cambiado",
                 confirmado);
        QCOMPARE(enFila(*ds, 1, "NOMBRE").toString(),
                 visible ? QStringLiteral("cambiado") : QStringLiteral("uno"));
    }
}

// Rolling back an edit reads the row again, with the refresh statement or, without one, with
// the select; the dataset no longer holds the rejected values, so the next post cannot write
// them. Reading a row the cursor has left fires no scroll handler.
void TestVdIBDataSet::rollbackDeUnaModificacionReleeLaFila_data() {
    QTest::addColumn<bool>("conRefresco");
    QTest::addColumn<bool>("alejarse");
    QTest::newRow("sentencia de refresco, en la fila") << true << false;
    QTest::newRow("sentencia de refresco, en otra fila") << true << true;
    QTest::newRow("sin sentencia de refresco, en la fila") << false << false;
    QTest::newRow("sin sentencia de refresco, en otra fila") << false << true;
}

void TestVdIBDataSet::rollbackDeUnaModificacionReleeLaFila() {
    QFETCH(bool, conRefresco);
    QFETCH(bool, alejarse);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    // An empty refresh statement forces the other way of reading the row again, through the
    // select.
    if (!conRefresco) ds->setRefreshSql(QString());
    // CommitOnPost stays off, so the post leaves the edit pending and the rollback has something
    // to undo.
    ds->ControlTransacciones = true;
    ds->open();
    ds->edit();
    ds->fieldByName("NOMBRE").setValue("rechazado");
    ds->fieldByName("N").setValue(99);
    ds->post();
    if (alejarse) ds->next();
    int desplazamientos = 0;
    // Hooked up after the move above, so it counts just the scrolls fired during the rollback.
    // Reading row 1 again from row 2 must add none.
    ds->afterScroll = [&](data::DataSet&) { ++desplazamientos; };

    QVERIFY(ds->Rollback(false));
    QCOMPARE(desplazamientos, 0);
    // The cursor has to stay where the user left it: on row 2 after moving away, otherwise on row
    // 1.
    QCOMPARE(ds->fieldByName("ID").asInteger(), alejarse ? 2 : 1);
    QCOMPARE(enFila(*ds, 1, "NOMBRE").toString(), QStringLiteral("uno"));
    QCOMPARE(enFila(*ds, 1, "N").toInt(), 10);
    QCOMPARE(ds->recordCount(), 3);

    // a later edit of the row writes its own change only
    if (alejarse) ds->prior();
    // The expected "uno 11" takes N from this edit and NOMBRE from the database. A buffer still
    // holding the refused edit could bring back "rechazado".
    ds->edit();
    ds->fieldByName("N").setValue(11);
    ds->post();
    QVERIFY(ds->Commit(false));
    QCOMPARE(base_->testigo("SELECT NOMBRE || ' ' || N FROM T WHERE ID = 1").toString(),
             QStringLiteral("uno 11"));
    QVERIFY(mensajes.recorded().isEmpty());
}

// The engine refuses the commit: its message in the plain box, false, and the change still
// waiting, so the next commit tries again.
void TestVdIBDataSet::commitFallidoSeMuestraYDaFalso() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    ds->insert();
    // The insert itself is accepted with this text; the refusal comes at the commit.
    ds->fieldByName("NOMBRE").setValue("FALLO");
    ds->post();  // its commit fails

    QCOMPARE(mensajes.recorded().size(), 1);
    QCOMPARE(mensajes.recorded()[0].kind, ui::MessageKind::Notice);
    QCOMPARE(mensajes.recorded()[0].caption, QStringLiteral("Transportes"));
    QVERIFY2(mensajes.recorded()[0].text.contains("No se admite FALLO"),
             qPrintable(mensajes.recorded()[0].text));
    // Three views of the failed commit: the dataset still counts as modified, its buffer keeps the
    // new row, and the witness sees the original 3 rows.
    QVERIFY(ds->GetEstadoModificado());
    QVERIFY(enBuffer(*ds, "NOMBRE", "FALLO"));
    QCOMPARE(base_->testigo("SELECT COUNT(*) FROM T").toInt(), 3);

    // Trying again fails in the same way and shows a second message, so the failure is not
    // remembered as handled.
    QVERIFY(!ds->Commit(false));
    QCOMPARE(mensajes.recorded().size(), 2);
    QVERIFY(ds->GetEstadoModificado());

    // undone, the row leaves the dataset and the next commit goes through
    QVERIFY(ds->Rollback(false));
    QVERIFY(!enBuffer(*ds, "NOMBRE", "FALLO"));
    ds->first();
    ds->edit();
    ds->fieldByName("NOMBRE").setValue("bien");
    ds->post();
    // Still two messages: the commits around this edit went through without a word, so nothing of
    // the refused row was left in the transaction.
    QCOMPARE(mensajes.recorded().size(), 2);
    QCOMPARE(base_->testigo("SELECT NOMBRE FROM T WHERE ID = 1").toString(),
             QStringLiteral("bien"));
}

// A commit that meets a row another transaction holds is a conflict like any other: it goes to
// the program's database error routine (here a recorder), not to the plain notice.
void TestVdIBDataSet::commitEnConflictoVaAlTratamientoDeErrores() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    QStringList tratados;
    // Classifier and handler work as a pair: the first decides which exceptions count as database
    // errors, the second receives them. The cast by reference in the handler relies on that
    // choice, as it would throw for another type.
    ui::setDatabaseErrorClassifier(
        [](const std::exception& e) { return dynamic_cast<const db::Error*>(&e) != nullptr; });
    ui::setDatabaseErrorHandler([&](const std::exception& e) {
        const auto& error = dynamic_cast<const db::Error&>(e);
        tratados << (error.isLockConflict() ? QStringLiteral("bloqueo") : error.message());
        // Ends the handling without a further message. The exception does not reach the test:
        // post() returns normally and the checks after it run.
        throw ui::Abort();
    });
    // The two routines are global and the handler holds a reference to the local tratados. The
    // guard also runs when a QCOMPARE fails and returns early, and as it is declared after
    // tratados it runs before that list is destroyed.
    const auto restaurar = qScopeGuard([] { ui::resetErrorHandling(); });
    db::Transaction otro(base_->database(), db::TransactionOptions::sharedHost());
    // Setting ID to itself changes no value but still makes this transaction the holder of the row
    // until it ends.
    prueba::ejecutar(otro, QStringLiteral("UPDATE MUCHAS SET ID = ID WHERE ID = 1"));
    auto ds = dataSet();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    ds->edit();
    // This value is what makes the commit run into the row held by otro; the post itself goes
    // through.
    ds->fieldByName("NOMBRE").setValue("BLOQUEA");
    ds->post();  // its commit fails
    QCOMPARE(tratados, QStringList{"bloqueo"});
    QCOMPARE(mensajes.recorded(), QList<ui::Message>());
    QVERIFY(ds->GetEstadoModificado());
    otro.rollback();
    // No new edit is needed: the pending change survived the conflict, so once the other
    // transaction lets go of the row the same commit succeeds.
    QVERIFY(ds->Commit(false));
    QCOMPARE(base_->testigo("SELECT NOMBRE FROM T WHERE ID = 1").toString(),
             QStringLiteral("BLOQUEA"));
}

void TestVdIBDataSet::textoVacioSeGuardaComoNulo_data() {
    QTest::addColumn<bool>("alta");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariant>("guardado");
    // An invalid QVariant stands for NULL, both in the field after the post and in the witness's
    // reading of the row.
    QTest::newRow("alta con texto vacío") << true << "" << QVariant();
    QTest::newRow("modificación a texto vacío") << false << "" << QVariant();
    QTest::newRow("los blancos son texto") << true << "  " << QVariant(QStringLiteral("  "));
}

void TestVdIBDataSet::textoVacioSeGuardaComoNulo() {
    QFETCH(bool, alta);
    QFETCH(QString, texto);
    QFETCH(QVariant, guardado);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    // The edit works on row 1, where the dataset stands after the open; the insert draws a new
    // key.
    alta ? ds->insert() : ds->edit();
    ds->fieldByName("NOMBRE").setValue(texto);
    // The empty text is not NULL when it is set. The change to NULL happens during the post, which
    // is why the field is compared again after it.
    QVERIFY(!ds->fieldByName("NOMBRE").isNull());
    ds->post();
    const int id = ds->fieldByName("ID").asInteger();
    QCOMPARE(ds->fieldByName("NOMBRE").value(), guardado);
    QCOMPARE(base_->testigo(QStringLiteral("SELECT NOMBRE FROM T WHERE ID = %1").arg(id)),
             guardado);
    // Confirms that the row exists, so that the empty reading above stands for a NULL column and
    // not for a row that was not saved.
    QCOMPARE(base_->testigo(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = %1").arg(id)).toInt(),
             1);
}

// An empty text read and left as it was is no change: it is not written as NULL, and so not
// over what another workstation stored there meanwhile.
void TestVdIBDataSet::textoVacioSinTocarNoSeEscribe() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    {
        // Committed before the dataset opens, so that rows 1 and 2 are read with an empty NOMBRE,
        // which is not NULL.
        db::Transaction t(base_->database());
        prueba::ejecutar(t, QStringLiteral("UPDATE T SET NOMBRE = '' WHERE ID IN (1, 2)"));
        t.commit();
    }
    auto ds = dataSet();
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->open();
    {
        // This change is committed after the open: the dataset's buffer still has the empty text
        // for row 1 while the database already has "otro puesto".
        db::Transaction otroPuesto(base_->database(), db::TransactionOptions::sharedHost());
        prueba::ejecutar(otroPuesto,
                         QStringLiteral("UPDATE T SET NOMBRE = 'otro puesto' WHERE ID = 1"));
        otroPuesto.commit();
    }
    ds->edit();
    ds->fieldByName("N").setValue(11);
    ds->post();
    ds->next();
    ds->edit();
    ds->fieldByName("N").setValue(21);
    ds->post();
    // The modify statement names NOMBRE, yet the other workstation's text must survive: an edit of
    // N alone may not carry the old empty value over it.
    QCOMPARE(base_->testigo("SELECT NOMBRE || '|' || N FROM T WHERE ID = 1").toString(),
             QStringLiteral("otro puesto|11"));
    // COALESCE tells the two cases apart: an empty text that was kept gives "|21", one turned into
    // NULL would give "nulo|21".
    QCOMPARE(base_->testigo("SELECT COALESCE(NOMBRE, 'nulo') || '|' || N FROM T WHERE ID = 2")
                 .toString(),
             QStringLiteral("|21"));
    QCOMPARE(mensajes.recorded(), QList<ui::Message>());
}

// Two workstations stamping their saves of different columns of one row: both saves stay, the
// last stamp with them, as the stamps are not checked against what was read.
void TestVdIBDataSet::sellosDeAuditoriaNoEnfrentanDosPuestos() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    // The second workstation needs a transaction of its own, as otherwise B would work inside A's.
    db::Transaction trB(base_->database(), db::TransactionOptions::sharedHost());
    auto a = dataSet("AUDITADA");
    auto b = dataSet("AUDITADA", &trB);
    // Both datasets open before either saves, so B has read row 1 without A's text and without A's
    // stamp.
    for (TvdIBDataSet* ds : {a.get(), b.get()}) {
        ds->ControlTransacciones = true;
        ds->CommitOnPost = true;
        ds->ControlAuditoria = true;
        ds->open();
    }
    a->IdUsuarioActivo = 7;
    b->IdUsuarioActivo = 8;
    a->edit();
    a->fieldByName("NOMBRE").setValue("de A");
    a->post();
    b->edit();
    // An edit stamps the modification columns, so USUARIOALTA serves here as an ordinary column
    // that A did not touch.
    b->fieldByName("USUARIOALTA").setValue(3);
    b->post();
    // NOMBRE is from A, USUARIOALTA from B, and the user is B's 8, as B saved last and wrote over
    // A's 7. A check of the stamp against what B had read would have refused B's save.
    QCOMPARE(base_->testigo("SELECT NOMBRE || '|' || USUARIOALTA || '|' || USUARIOMODIFICACION "
                            "FROM AUDITADA WHERE ID = 1")
                 .toString(),
             QStringLiteral("de A|3|8"));
    QCOMPARE(mensajes.recorded(), QList<ui::Message>());
    // cleanup ends tr_ alone, so this transaction is ended by the test.
    trB.rollback();
}

void TestVdIBDataSet::camposDeAuditoria_data() {
    QTest::addColumn<bool>("auditoria");
    QTest::addColumn<bool>("alta");
    QTest::addColumn<bool>("manejador");  // the form's before-post handler sets the user
    QTest::addColumn<QVariant>("usuarioAlta");
    // The dates are expected as yes or no because their value depends on the clock; the test
    // checks that they fall between two readings of it.
    QTest::addColumn<bool>("fechaAlta");
    QTest::addColumn<QVariant>("usuarioModificacion");
    QTest::addColumn<bool>("fechaModificacion");
    QTest::newRow("alta") << true << true << false << QVariant(7) << true << QVariant() << false;
    QTest::newRow("modificación") << true << false << false << QVariant() << false << QVariant(7)
                                  << true;
    QTest::newRow("sin auditoría")
        << false << true << false << QVariant() << false << QVariant() << false;
    // User 7 is active but 99 is expected: the stamps are set first and the form's handler can
    // replace them. In the opposite order the 7 would win.
    QTest::newRow("el manejador del formulario va después")
        << true << true << true << QVariant(99) << true << QVariant() << false;
}

void TestVdIBDataSet::camposDeAuditoria() {
    QFETCH(bool, auditoria);
    QFETCH(bool, alta);
    QFETCH(bool, manejador);
    QFETCH(QVariant, usuarioAlta);
    QFETCH(bool, fechaAlta);
    QFETCH(QVariant, usuarioModificacion);
    QFETCH(bool, fechaModificacion);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet("AUDITADA");
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->ControlAuditoria = auditoria;
    ds->IdUsuarioActivo = 7;
    if (manejador)
        ds->beforePost = [](data::DataSet& d) { d.fieldByName("USUARIOALTA").setValue(99); };
    ds->open();
    QVERIFY(ds->ExistenCamposAuditoria());
    // Takes the local wall-clock time and labels it UTC without converting: 14:30 local becomes
    // 14:30 UTC. QDateTime compares instants, so the readings need the same label as the stamps
    // from the database, or the comparison would be off by the local offset.
    const auto reloj = [] {
        const QDateTime t = QDateTime::currentDateTime();
        return QDateTime(t.date(), t.time(), Qt::UTC);
    };
    const QDateTime antes = reloj();
    alta ? ds->insert() : ds->edit();
    ds->fieldByName("NOMBRE").setValue("auditado");
    ds->post();
    const QDateTime despues = reloj();
    const int id = ds->fieldByName("ID").asInteger();

    const auto leer = [&](const char* columna) {
        return base_->testigo(
            QStringLiteral("SELECT %1 FROM AUDITADA WHERE ID = %2").arg(columna).arg(id));
    };
    // A NULL column gives an invalid QVariant and so false; a stamp outside the interval gives
    // false too.
    const auto sello = [&](const QVariant& v) {
        const QDateTime t = v.toDateTime();
        return v.isValid() && t >= antes && t <= despues;
    };
    QCOMPARE(leer("NOMBRE").toString(), QStringLiteral("auditado"));
    QCOMPARE(leer("USUARIOALTA"), usuarioAlta);
    QCOMPARE(leer("USUARIOMODIFICACION"), usuarioModificacion);
    QCOMPARE(sello(leer("FECHAALTA")), fechaAlta);
    // Needed besides the check above: where no stamp is expected, a wrong date outside the
    // interval would also make sello false. This one requires the column to be really NULL.
    QCOMPARE(leer("FECHAALTA").isValid(), fechaAlta);
    QCOMPARE(sello(leer("FECHAMODIFICACION")), fechaModificacion);
    QCOMPARE(leer("FECHAMODIFICACION").isValid(), fechaModificacion);
}

// One audit column needs the pair the state uses; the names are looked for exactly.
void TestVdIBDataSet::auditoriaIncompletaFalla_data() {
    QTest::addColumn<bool>("alta");
    QTest::addColumn<bool>("nombreEnMinusculas");
    QTest::addColumn<QString>("falta");  // empty: the post succeeds without stamps
    // The text is looked for between quotes in the error message, with the capitals written here
    // and not those of the database column.
    QTest::newRow("alta sin FECHAALTA") << true << false << "FechaAlta";
    QTest::newRow("modificación sin USUARIOMODIFICACION")
        << false << false << "UsuarioModificacion";
    // The field's name differs from the audit name in case alone, so auditing does not find it:
    // the post goes through and the column stays NULL.
    QTest::newRow("UsuarioAlta no es USUARIOALTA") << true << true << "";
}

void TestVdIBDataSet::auditoriaIncompletaFalla() {
    QFETCH(bool, alta);
    QFETCH(bool, nombreEnMinusculas);
    QFETCH(QString, falta);
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet("SOLOALTA");
    // The fields are declared before the open so that the dataset works with the name
    // "UsuarioAlta" and not with the column's own spelling.
    if (nombreEnMinusculas) {
        ds->addField("ID", data::FieldType::Integer);
        ds->addField("NOMBRE", data::FieldType::String, 20);
        ds->addField("UsuarioAlta", data::FieldType::Integer);
    }
    ds->ControlTransacciones = true;
    ds->CommitOnPost = true;
    ds->ControlAuditoria = true;
    ds->IdUsuarioActivo = 7;
    ds->open();
    QCOMPARE(ds->ExistenCamposAuditoria(), !nombreEnMinusculas);
    alta ? ds->insert() : ds->edit();
    ds->fieldByName("NOMBRE").setValue("nuevo");
    // Without a missing column to name, the post has to succeed, and the witness must find the new
    // row without a user even though auditing is on.
    if (falta.isEmpty()) {
        ds->post();
        QCOMPARE(base_
                     ->testigo("SELECT COUNT(*) FROM SOLOALTA WHERE NOMBRE = 'nuevo' AND "
                               "USUARIOALTA IS NULL")
                     .toInt(),
                 1);
        return;
    }
    // Unlike a failed commit, a missing audit column reaches the caller as an exception and not as
    // a message box.
    try {
        ds->post();
        QFAIL("the post went through without its audit column");
    } catch (const data::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("'%1'").arg(falta)), qPrintable(e.message()));
    }
    // The refused post leaves the dataset in the state it was in, so the user's input is still
    // there to correct or cancel.
    QCOMPARE(ds->state(), alta ? data::State::Insert : data::State::Edit);
    QCOMPARE(base_->testigo("SELECT COUNT(*) FROM SOLOALTA WHERE NOMBRE = 'nuevo'").toInt(), 0);
    ds->cancel();
}

// NULL floating-point fields are 0 when the form's handler runs; what it sets stays, a float
// with a value keeps it, and the other types stay NULL.
void TestVdIBDataSet::registroNuevoPoneCeroEnFlotantesNulos() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    ds->open();
    // F gets a value from its default and so must not be set to 0; IMPORTE has no default and
    // shows the zero being put in.
    ds->fieldByName("F").setDefaultValue(3.5);
    QVariant fVisto, importeVisto;
    // The handler keeps what it finds before changing anything. Its 5.25 must outlive the insert,
    // which fails if the zeros are put in after the handler.
    ds->onNewRecord = [&](data::DataSet& d) {
        fVisto = d.fieldByName("F").value();
        importeVisto = d.fieldByName("IMPORTE").value();
        d.fieldByName("IMPORTE").setValue(5.25);
    };
    ds->insert();
    QCOMPARE(fVisto, QVariant(3.5));
    QCOMPARE(importeVisto, QVariant(0.0));
    QCOMPARE(ds->fieldByName("F").value(), QVariant(3.5));
    QCOMPARE(ds->fieldByName("IMPORTE").value(), QVariant(5.25));
    // N, SM and NOMBRE were NULL as well, but they are not floating-point fields, so they are left
    // alone.
    QVERIFY(ds->fieldByName("N").isNull());
    QVERIFY(ds->fieldByName("SM").isNull());
    QVERIFY(ds->fieldByName("NOMBRE").isNull());
    QVERIFY(!ds->fieldByName("ID").isNull());  // the generator's key, drawn before the handler
    ds->cancel();
}

// A failure of the first-open set-up (here the open of a lookup field's dataset) is shown; the
// form's before-open handler still runs and the open goes on.
void TestVdIBDataSet::errorDeLaPrimeraAperturaSeMuestraYSigue() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    // Declared before ds so that it is destroyed after it, since the lookup field keeps pointing
    // to it. Its select names a table that does not exist, which makes its open fail.
    TvdIBDataSet roto(&base_->database(), tr_.get());
    roto.setSelectSql("SELECT NADA FROM NINGUNA");
    auto ds = dataSet();
    ds->addLookupField("NOMBRE_ROTO", data::FieldType::String, 20, &roto, "ID", "ID", "NADA");
    bool manejador = false;
    ds->beforeOpen = [&](data::DataSet&) { manejador = true; };
    ds->open();
    QVERIFY(ds->active());
    QVERIFY(manejador);
    // Exactly one message: the failure is shown once and is not repeated as the open goes on.
    QCOMPARE(mensajes.recorded().size(), 1);
    QCOMPARE(mensajes.recorded()[0].caption, QStringLiteral("Transportes"));
    QVERIFY2(mensajes.recorded()[0].text.contains("NINGUNA"),
             qPrintable(mensajes.recorded()[0].text));
    // The first opening counts as done even though its set-up failed.
    QVERIFY(!ds->PrimeraVez());
}

// A delete the engine refuses ends the delete: later moves commit on scroll again.
void TestVdIBDataSet::borradoFallidoNoDejaElBorradoEnCurso() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    // The statement names a table that does not exist, so the engine refuses it when the delete
    // runs and remove() throws.
    ds->setDeleteSql("DELETE FROM NINGUNA WHERE ID = :OLD_ID");
    ds->ControlTransacciones = true;
    ds->CommitOnScroll = true;
    ds->open();
    QVERIFY_THROWS_EXCEPTION(db::Error, ds->remove());
    // While a delete is in progress its scroll does not commit. A mark left set after the failure
    // would therefore keep later moves from committing.
    QVERIFY(!ds->EstoyEnBorrado());
    ds->edit();
    ds->fieldByName("NOMBRE").setValue("movido");
    ds->post();
    // CommitOnPost is off, so the post alone leaves "movido" pending; the witness can see it only
    // if this move commits.
    ds->next();
    QCOMPARE(base_->testigo("SELECT NOMBRE FROM T WHERE ID = 1").toString(),
             QStringLiteral("movido"));
}

// The editable dataset writes the columns' origins and its own replacement table.
void TestVdIBDataSet::guardarXMLConOrigenYReferencias() {
    ui::ScriptedMessageService mensajes;
    ui::ScopedMessages usar(mensajes);
    auto ds = dataSet();
    // Narrowed to one row, so that the whole ROWDATA element can be compared as one piece.
    ds->setSelectSql("SELECT ID, NOMBRE, N, SM, F, IMPORTE FROM T WHERE ID = 1");
    ds->open();
    ds->edit();
    // Covers two changes made on writing: the line break comes out as a space, and Ç and ª become
    // the references &#199; and &#170;, giving "&#199;a &#170;".
    ds->fieldByName("NOMBRE").setValue(QStringLiteral("Ça\nª"));
    // Transaction control is off, so this edit is posted but not committed: the file has to show
    // the dataset's own rows.
    ds->post();
    QTemporaryDir carpeta;
    const QString fichero = carpeta.filePath("t.xml");
    ds->GuardarXML(fichero);
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray todo = f.readAll();
    // The ORIGIN parameter joins table and column, here "T.ID", and sits inside the FIELD element
    // of its column.
    QVERIFY2(todo.contains("<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\">"
                           "<PARAM Name=\"ORIGIN\" Value=\"T.ID\" Roundtrip=\"True\"/></FIELD>"),
             todo.constData());
    // SM, F and IMPORTE do not appear in the ROW element at all, not even as empty attributes.
    QVERIFY2(todo.contains("<ROWDATA><ROW ID=\"1\" NOMBRE=\"&#199;a &#170;\" N=\"10\"/></ROWDATA>"),
             todo.constData());
}

QTEST_GUILESS_MAIN(TestVdIBDataSet)
#include "tst_vdibdataset.moc"
