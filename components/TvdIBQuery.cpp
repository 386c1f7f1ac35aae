/*
 * Runs a query whose open starts with a retaining commit, so that it follows whatever was posted
 * on the same transaction. The first open also sets up the field wrappers; each open then prepares
 * the statement if needed, and closing unprepares it. Declared column references are kept apart,
 * for code that writes filters or ordering.
 */
#include "components/TvdIBQuery.h"

#include "components/TvdCampo.h"
#include "platform/db/transaction.h"

TvdIBQuery::TvdIBQuery(db::Database* database, db::Transaction* transaction)
    : data::Query(database, transaction) {
    setUniDirectional(false);
    setFetchChunk(100);
}

TvdIBQuery::~TvdIBQuery() = default;

bool TvdIBQuery::EsParametroValido(const QString& NombreParametro) const {
    // Only the outer blanks are removed before the lookup.
    return params().contains(NombreParametro.trimmed());
}

void TvdIBQuery::PrepararQuery() {
    if (!prepared()) prepare();
}

bool TvdIBQuery::EsCampoValido(const QString& NombreCampo) const {
    return esCampoValido(*this, NombreCampo);
}

TvdCampo* TvdIBQuery::GetvdCampo(const data::Field* Campo) const {
    return campos_.GetvdCampo(Campo);
}

void TvdIBQuery::SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                            const QString& TextoNoAccesoVisualizacion, double CambioMoneda,
                            int Decimales, bool SeparadorMiles, const QString& TextoFijoAnterior,
                            const QString& TextoFijoPosterior, bool GetText) {
    campos_.SetvdCampo(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion, CambioMoneda,
                       Decimales, SeparadorMiles, TextoFijoAnterior, TextoFijoPosterior, GetText,
                       false);
}

void TvdIBQuery::GuardarXML(const QString& NombreFichero) {
    guardarXML(*this, NombreFichero, VarianteXML::Consulta);
}

void TvdIBQuery::doBeforeOpen() {
    if (campos_.PrimeraVez) {
        cursorEspera();
        // Outside the try below, so an error in the first set-up reaches the caller and is not
        // shown here.
        campos_.PrimeraApertura(*this, Mayusculas::Ascii);
    }
    try {
        // what any dataset posted on this transaction is committed here: the unit of work
        db::Transaction& tr = transaction();
        if (tr.active()) tr.commitRetaining();
        PrepararQuery();
        data::Query::doBeforeOpen();
    } catch (const std::exception& e) {
        if (!seMuestraEnApertura(e)) throw;
        avisoPlano(textoExcepcion(e));
    }
}

void TvdIBQuery::doAfterOpen() {
    cursorDefecto();
    data::Query::doAfterOpen();
}

void TvdIBQuery::doAfterClose() {
    // Makes the next open prepare again, since PrepararQuery skips a prepared statement.
    unprepare();
    data::Query::doAfterClose();
}

void TvdIBQuery::DeclararOrigen(const QString& Campo, const QString& Referencia) {
    // Declaring a field again, in any case, replaces its earlier reference.
    origenes_.insert(Campo.toUpper(), Referencia);
}

QString TvdIBQuery::OrigenCampo(const QString& Campo) const {
    // An undeclared field gives an empty string.
    return origenes_.value(Campo.toUpper());
}
