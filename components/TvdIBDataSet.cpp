/*
 * Ties transaction control to the life of an editable dataset. Posts, edits and deletes raise
 * FModificado, and Commit and Rollback act only while it is raised, ControlTransacciones is on and
 * the transaction is active. The hooks also note which row was last touched and how, so that
 * Rollback can bring the rows in memory back in line with the database. EstoyEnBorrado_ and
 * moviendoSinEventos_ keep cursor moves that are part of a delete or a re-read from committing.
 */
#include "components/TvdIBDataSet.h"

#include "components/TvdCampo.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"

#include <QDateTime>

#include <utility>

namespace {

TvdIBDataSet::Pregunta& preguntaInstalada() {
    // One question for all the datasets, built on first use; the reference lets CambiarPregunta
    // replace it in place.
    static TvdIBDataSet::Pregunta pregunta;
    return pregunta;
}

bool preguntar(const QString& texto) {
    const QString titulo = QStringLiteral("Confirmación");
    // An empty function counts as not set, so installing one brings back the message service's
    // question.
    if (const TvdIBDataSet::Pregunta& pregunta = preguntaInstalada())
        return pregunta(titulo, texto);
    return ui::messages().question(titulo, texto, QStringLiteral("Sí"), QStringLiteral("No"));
}

}  // namespace

void TvdIBDataSet::CambiarPregunta(Pregunta NuevaPregunta) {
    preguntaInstalada() = std::move(NuevaPregunta);
}

TvdIBDataSet::TvdIBDataSet(db::Database* database, db::Transaction* transaction)
    : data::SqlDataSet(database, transaction) {
    setFetchChunk(100);
}

TvdIBDataSet::~TvdIBDataSet() = default;

db::Transaction* TvdIBDataSet::transaccion() const {
    // An assigned transaction wins; the database's default one is used only while the database is
    // attached.
    if (assignedTransaction()) return assignedTransaction();
    if (database() && database()->attached()) return &database()->defaultTransaction();
    return nullptr;
}

bool TvdIBDataSet::Commit(bool Aviso) {
    db::Transaction* tr = transaccion();
    // Nothing to do counts as success here, while Rollback gives false in the same case.
    if (!tr || !tr->active() || !FModificado || !ControlTransacciones) return true;
    if (Aviso && !TextoAvisoCommit.isEmpty() && !preguntar(TextoAvisoCommit)) {
        // The user has already said No, so the rollback asks no second question.
        Rollback(false);
        return false;
    }
    try {
        tr->commitRetaining();
    } catch (const db::Error& e) {
        // FModificado stays: the next commit tries again. A row in use by another connection
        // goes to the program's database error routine, as every other conflict does.
        if (e.isLockConflict())
            ui::guard([&] { throw e; });
        else
            avisoPlano(textoExcepcion(e));
        return false;
    } catch (const std::exception& e) {
        avisoPlano(textoExcepcion(e));
        return false;
    } catch (...) {
        return false;
    }
    // Trimming the working set has no equivalent here.
    cursorDefecto();
    FModificado = false;
    // The row is settled now; a later rollback must not drop it or read it again on account of
    // this change.
    filaAnterior_ = {};
    return true;
}

bool TvdIBDataSet::Rollback(bool Aviso) {
    db::Transaction* tr = transaccion();
    if (!tr || !tr->active() || !FModificado || !ControlTransacciones) return false;
    if (Aviso && !TextoAvisoRollback.isEmpty() && !preguntar(TextoAvisoRollback)) return false;
    try {
        tr->rollbackRetaining();
        cursorDefecto();
        FModificado = false;
        // Copied before the member is cleared, because both branches below still need it. Clearing
        // first also means that an error while re-reading leaves no stale row behind.
        const data::Bookmark fila = filaAnterior_;
        filaAnterior_ = {};
        // No delete statement for the undone insert: once the cursor has moved, a statement
        // could hit a committed row.
        if (EstadoAnterior_ == 1 && active() && bookmarkValid(fila))
            dropRow(fila);
        else if (EstadoAnterior_ == 2)
            releerFila(fila);
    } catch (...) {
    }
    return true;
}

void TvdIBDataSet::releerFila(const data::Bookmark& fila) {
    // An edit in progress is left alone, since a refresh would work on the row being edited.
    if (!active() || editing() || !bookmarkValid(fila)) return;
    // Without a refresh statement the whole select is read again, the position kept.
    if (refreshSql().trimmed().isEmpty()) {
        refresh();
        return;
    }
    const data::Bookmark actual = bookmark();
    // On the current row no move is needed, so the controls and scroll hooks need no silencing.
    if (fila == actual) {
        refreshRecord();
        return;
    }
    disableControls();
    // Both scroll hooks return at once while this is set; otherwise the two moves below could
    // commit through CommitOnScroll and run the form's scroll handling.
    moviendoSinEventos_ = true;
    // Runs on the normal and on the error path: a flag left set would silence the scroll hooks for
    // good, and the controls would stay disabled.
    const auto fin = [&] {
        moviendoSinEventos_ = false;
        enableControls();
    };
    try {
        gotoBookmark(fila);
        refreshRecord();
        gotoBookmark(actual);
    } catch (...) {
        fin();
        throw;
    }
    fin();
}

void TvdIBDataSet::Borrado() {
    FModificado = true;
    // Commits without a question, whatever AvisoCommit says.
    if (CommitOnDelete && ControlTransacciones) Commit(false);
}

bool TvdIBDataSet::ExistenCamposAuditoria() const {
    for (int i = 0; i < fieldCount(); ++i) {
        const QString& nombre = field(i)->fieldName();
        if (nombre == u"USUARIOALTA" || nombre == u"USUARIOMODIFICACION") return true;
    }
    return false;
}

bool TvdIBDataSet::EsCampoValido(const QString& NombreCampo) const {
    return esCampoValido(*this, NombreCampo);
}

TvdCampo* TvdIBDataSet::GetvdCampo(const data::Field* Campo) const {
    return campos_.GetvdCampo(Campo);
}

void TvdIBDataSet::SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                              const QString& TextoNoAccesoVisualizacion, double CambioMoneda,
                              int Decimales, bool SeparadorMiles, const QString& TextoFijoAnterior,
                              const QString& TextoFijoPosterior, bool GetText) {
    campos_.SetvdCampo(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion, CambioMoneda,
                       Decimales, SeparadorMiles, TextoFijoAnterior, TextoFijoPosterior, GetText,
                       false);
}

void TvdIBDataSet::GuardarXML(const QString& NombreFichero) {
    guardarXML(*this, NombreFichero, VarianteXML::Edicion);
}

// Called once an insert or edit has started and again before its post, so the bookmark is that of
// the row being worked on.
void TvdIBDataSet::recordarFila(int estado) {
    EstadoAnterior_ = estado;
    filaAnterior_ = bookmark();
}

// --- hooks

void TvdIBDataSet::doBeforeOpen() {
    // The wrappers are set up on the first open only. An error that seMuestraEnApertura accepts is
    // shown and the open goes on; others stop it.
    if (campos_.PrimeraVez) {
        try {
            cursorEspera();
            campos_.PrimeraApertura(*this, Mayusculas::Locales);
        } catch (const std::exception& e) {
            if (!seMuestraEnApertura(e)) throw;
            avisoPlano(textoExcepcion(e));
            cursorDefecto();
        }
    }
    ComenzarTransaccion();
    data::SqlDataSet::doBeforeOpen();
}

void TvdIBDataSet::doAfterOpen() {
    data::SqlDataSet::doAfterOpen();
    cursorDefecto();
    FModificado = false;
}

void TvdIBDataSet::doAfterClose() {
    unprepare();
    data::SqlDataSet::doAfterClose();
    db::Transaction* tr = transaccion();
    // Goes straight to the transaction and not through Commit, so it asks nothing, does not look
    // at FModificado and lets an error reach the caller.
    if (ControlTransacciones && tr && tr->active()) tr->commitRetaining();
}

void TvdIBDataSet::doBeforePost() {
    FModificado = true;
    ComenzarTransaccion();
    // Turns empty texts into NULL in stored string fields. In an edit, a field read as "ABC" and
    // blanked to "" is cleared, because its old value was not empty; one read as "" and still ""
    // is skipped. In an insert there is no such exception.
    for (int i = 0; i < fieldCount(); ++i) {
        data::Field& campo = *field(i);
        if (campo.kind() != data::FieldKind::Data || campo.dataType() != data::FieldType::String ||
            campo.isNull() || !campo.asString().isEmpty())
            continue;
        // an empty text stored so and left as it was is not written: it is no change
        if (state() == data::State::Edit && size_t(campo.index()) < oldValues().size()) {
            const QVariant& leido = oldValues()[size_t(campo.index())];
            if (leido.isValid() && !leido.toString().isNull() && leido.toString().isEmpty())
                continue;
        }
        if (campo.readOnly())
            setInitialValue(campo, QVariant());
        else
            campo.clear();
    }
    // Noted before the post, while state() still tells an insert (1) from an edit (2).
    recordarFila(state() == data::State::Insert ? 1 : state() == data::State::Edit ? 2 : 0);
    if (ControlAuditoria && ExistenCamposAuditoria()) {
        const QDateTime ahora = QDateTime::currentDateTime();
        if (state() == data::State::Insert) {
            fieldByName(QStringLiteral("UsuarioAlta")).setValue(IdUsuarioActivo);
            fieldByName(QStringLiteral("FechaAlta")).setValue(ahora);
        } else if (state() == data::State::Edit) {
            fieldByName(QStringLiteral("UsuarioModificacion")).setValue(IdUsuarioActivo);
            fieldByName(QStringLiteral("FechaModificacion")).setValue(ahora);
        }
    }
    data::SqlDataSet::doBeforePost();
}

void TvdIBDataSet::doAfterPost() {
    cursorDefecto();
    // The commit, with its question, comes before the base hook, which therefore runs when the
    // answer has already been dealt with.
    if (ControlTransacciones && CommitOnPost) Commit(AvisoCommit);
    data::SqlDataSet::doAfterPost();
}

void TvdIBDataSet::doBeforeEdit() {
    // Raised first because Commit returns early without it. Work pending in the transaction is
    // thus committed before the edit starts, and a successful commit lowers the flag again until
    // the post.
    FModificado = true;
    if (ControlTransacciones && CommitOnPost) Commit(false);
    data::SqlDataSet::doBeforeEdit();
}

void TvdIBDataSet::doAfterEdit() {
    recordarFila(2);
    data::SqlDataSet::doAfterEdit();
}

void TvdIBDataSet::doBeforeInsert() {
    // Unlike doBeforeEdit, this only marks the change; nothing is committed before an insert.
    if (ControlTransacciones && CommitOnPost) FModificado = true;
    data::SqlDataSet::doBeforeInsert();
}

void TvdIBDataSet::doAfterInsert() {
    recordarFila(1);
    data::SqlDataSet::doAfterInsert();
}

void TvdIBDataSet::doBeforeDelete() {
    // An open edit is given up first, before the delete flag is raised.
    if (editing()) cancel();
    EstoyEnBorrado_ = true;
    try {
        FModificado = true;
        // Commits earlier work apart from the delete: once this succeeds, a rollback after the
        // delete undoes the delete alone.
        if (ControlTransacciones) Commit(false);
        data::SqlDataSet::doBeforeDelete();
    } catch (...) {
        EstoyEnBorrado_ = false;  // the delete ends here
        throw;
    }
}

void TvdIBDataSet::doAfterDelete() {
    cursorDefecto();
    Borrado();
    // Lowered only after Borrado, so the flag covers the delete's own commit too.
    EstoyEnBorrado_ = false;
    data::SqlDataSet::doAfterDelete();
}

data::ErrorAction TvdIBDataSet::doOnDeleteError(const std::exception& error) {
    const data::ErrorAction accion = data::SqlDataSet::doOnDeleteError(error);
    // On Retry the delete is still under way, so the flag must stay up; any other answer ends it.
    if (accion != data::ErrorAction::Retry) EstoyEnBorrado_ = false;
    return accion;
}

bool TvdIBDataSet::checkedOnModify(const data::Field& field) const {
    if (ControlAuditoria) {
        // Compared in upper case, so these names match in any case, unlike the exact match of
        // ExistenCamposAuditoria.
        const QString nombre = field.fieldName().toUpper();
        if (nombre == u"USUARIOMODIFICACION" || nombre == u"FECHAMODIFICACION") return false;
    }
    return data::SqlDataSet::checkedOnModify(field);
}

void TvdIBDataSet::doBeforeCancel() {
    FModificado = false;
    data::SqlDataSet::doBeforeCancel();
}

void TvdIBDataSet::doBeforeScroll() {
    if (moviendoSinEventos_) return;
    try {
        data::SqlDataSet::doBeforeScroll();
    } catch (...) {
        EstoyEnBorrado_ = false;  // a delete under way ends with the handler's error
        throw;
    }
    // the scroll a delete causes does not commit
    if (CommitOnScroll && ControlTransacciones && !EstoyEnBorrado_) Commit(AvisoCommit);
}

void TvdIBDataSet::doAfterScroll() {
    if (moviendoSinEventos_) return;
    data::SqlDataSet::doAfterScroll();
}

void TvdIBDataSet::doOnNewRecord() {
    // Only stored floating-point fields that are still NULL get 0; integers stay NULL. This runs
    // before the base hook, so values set there are not overwritten by the zeros.
    for (int i = 0; i < fieldCount(); ++i) {
        data::Field& campo = *field(i);
        if (campo.kind() != data::FieldKind::Data || !data::isFloatType(campo.dataType()) ||
            !campo.isNull())
            continue;
        if (campo.readOnly())
            setInitialValue(campo, 0.0);
        else
            campo.setValue(0.0);
    }
    data::SqlDataSet::doOnNewRecord();
}
