#pragma once

#include "components/camposdataset.h"
#include "platform/data/sqldataset.h"

#include <QString>

#include <functional>

class TvdCampo;
class TvdListaCampos;
class TListaAccesoCampos;

// The editable dataset over the host database, with its own transaction control: it commits
// (retaining) after a post, a delete or before the cursor leaves a row, optionally asking
// first, rolls back on a "No", turns empty texts into NULL, gives NULL floating-point fields 0
// on new rows and stamps the audit columns. It never starts or ends its transaction.
class TvdIBDataSet : public data::SqlDataSet {
public:
    explicit TvdIBDataSet(db::Database* database = nullptr, db::Transaction* transaction = nullptr);
    ~TvdIBDataSet() override;

    // Settings, as each form gives them.
    QString TextoAvisoCommit;  // the question before a commit; empty: no question
    bool AvisoCommit = false;  // the commits after post and on scroll ask it
    bool CommitOnScroll = false;
    QString TextoAvisoRollback;         // the question before a rollback; empty: no question
    bool ControlTransacciones = false;  // without it the dataset never commits or rolls back
    bool CommitOnDelete = false;
    bool CommitOnPost = false;  // after a post, and before an edit starts
    bool ControlAuditoria = false;
    int IdUsuarioActivo = -1;

    // Commit-retaining of the transaction, after the question when `Aviso` (a "No" rolls back
    // and gives false). True when there was nothing to commit; false, with the engine's
    // message shown, when the commit failed. Never throws.
    bool Commit(bool Aviso);
    // Rollback-retaining, after the question when `Aviso`. Drops the row of an insert it
    // undoes and reads the row of an edit it undoes again. Never throws.
    bool Rollback(bool Aviso);

    // How every editable dataset asks its commit and rollback questions: true for Yes. Until
    // one is set, a plain Yes/No question of the message service; the program sets the box its
    // other confirmations use, so both look alike.
    using Pregunta = std::function<bool(const QString& Titulo, const QString& Texto)>;
    static void CambiarPregunta(Pregunta NuevaPregunta);
    void EstadoModificado() { FModificado = true; }
    bool GetEstadoModificado() const { return FModificado; }
    void SetEstadoModificado(bool Estado) { FModificado = Estado; }
    // After a delete: there is something to commit, and with CommitOnDelete it is committed.
    void Borrado();
    // Kept for the forms that call it; the transaction is the form's.
    void ComenzarTransaccion() {}
    // A field named exactly USUARIOALTA or USUARIOMODIFICACION.
    bool ExistenCamposAuditoria() const;

    bool EsCampoValido(const QString& NombreCampo) const;
    TvdCampo* GetvdCampo(const data::Field* Campo) const;
    void SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                    const QString& TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                    bool SeparadorMiles, const QString& TextoFijoAnterior,
                    const QString& TextoFijoPosterior, bool GetText);
    void GuardarXML(const QString& NombreFichero);

    // 0 none, 1 the last post or edit started as an insert, 2 as an edit.
    int EstadoAnterior() const { return EstadoAnterior_; }
    bool EstoyEnBorrado() const { return EstoyEnBorrado_; }
    bool PrimeraVez() const { return campos_.PrimeraVez; }
    // Made on the first open; nullptr before.
    TvdListaCampos* ListaCampos() const { return campos_.Lista.get(); }
    TListaAccesoCampos* ListaAcceso() const { return campos_.ListaAcceso; }

protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterClose() override;
    void doBeforePost() override;
    void doAfterPost() override;
    void doBeforeEdit() override;
    void doAfterEdit() override;
    void doBeforeInsert() override;
    void doAfterInsert() override;
    void doBeforeDelete() override;
    void doAfterDelete() override;
    void doBeforeCancel() override;
    void doBeforeScroll() override;
    void doAfterScroll() override;
    void doOnNewRecord() override;
    data::ErrorAction doOnDeleteError(const std::exception& error) override;
    // The modification stamps are this dataset's own: two saves of different columns both
    // stamp them, so they are written without the check that the value read is still stored.
    bool checkedOnModify(const data::Field& field) const override;

private:
    // The transaction, nullptr when the dataset has neither one nor a database.
    db::Transaction* transaccion() const;
    void recordarFila(int estado);
    void releerFila(const data::Bookmark& fila);

    CamposDataSet campos_;
    bool FModificado = false;
    bool EstoyEnBorrado_ = false;
    int EstadoAnterior_ = 0;
    // The row EstadoAnterior speaks of, until a commit or rollback settles it.
    data::Bookmark filaAnterior_;
    // Moving to re-read a row fires no scroll hook.
    bool moviendoSinEventos_ = false;
};
