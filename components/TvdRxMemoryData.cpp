/*
 * Keeps display settings for the fields of an in-memory table and remembers whether the current
 * row was being inserted or edited. Settings, validity checks and XML export are handed to campos_
 * or to free helpers. The overridden hooks add one step before or after the base class's, and that
 * order decides what the form's handlers find.
 */
#include "components/TvdRxMemoryData.h"

#include "components/TvdCampo.h"

TvdRxMemoryData::TvdRxMemoryData() = default;
TvdRxMemoryData::~TvdRxMemoryData() = default;

bool TvdRxMemoryData::EsCampoValido(const QString& NombreCampo) const {
    return esCampoValido(*this, NombreCampo);
}

TvdCampo* TvdRxMemoryData::GetvdCampo(const data::Field* Campo) const {
    return campos_.GetvdCampo(Campo);
}

void TvdRxMemoryData::SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                                 const QString& TextoNoAccesoVisualizacion, double CambioMoneda,
                                 int Decimales, bool SeparadorMiles,
                                 const QString& TextoFijoAnterior,
                                 const QString& TextoFijoPosterior, bool GetText) {
    try {
        campos_.SetvdCampo(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion,
                           CambioMoneda, Decimales, SeparadorMiles, TextoFijoAnterior,
                           TextoFijoPosterior, GetText, true);
    } catch (...) {
    }
}

void TvdRxMemoryData::GuardarXML(const QString& NombreFichero) {
    guardarXML(*this, NombreFichero, VarianteXML::Edicion);
}

void TvdRxMemoryData::doBeforeOpen() {
    try {
        campos_.PrimeraApertura(*this, Mayusculas::Ascii);
        data::MemoryDataSet::doBeforeOpen();
    } catch (const std::exception& e) {
        // Errors accepted here are shown and swallowed, so this hook no longer stops the opening;
        // all others reach the caller.
        if (!seMuestraEnApertura(e)) throw;
        avisoPlano(QStringLiteral("Error en DoBeforeOpen: ") + textoExcepcion(e));
    }
}

void TvdRxMemoryData::doBeforePost() {
    // Taken before the base call, 1 for an insert, 2 for an edit, 0 otherwise, so EstadoAnterior()
    // still answers once the row is posted.
    EstadoAnterior_ = state() == data::State::Insert ? 1 : state() == data::State::Edit ? 2 : 0;
    data::MemoryDataSet::doBeforePost();
}

void TvdRxMemoryData::doAfterEdit() {
    EstadoAnterior_ = 2;
    data::MemoryDataSet::doAfterEdit();
}

void TvdRxMemoryData::doAfterInsert() {
    EstadoAnterior_ = 1;
    data::MemoryDataSet::doAfterInsert();
}

void TvdRxMemoryData::doBeforeDelete() {
    // With a null bookmark neither the pending edit is cancelled nor the base hook run.
    if (!bookmark().isNull()) {
        if (editing()) cancel();
        data::MemoryDataSet::doBeforeDelete();
    }
}

void TvdRxMemoryData::doOnNewRecord() {
    // Must come first: the zeros then overwrite what the handler put in those fields.
    data::MemoryDataSet::doOnNewRecord();
    for (int i = 0; i < fieldCount(); ++i) {
        data::Field& campo = *field(i);
        if (campo.kind() != data::FieldKind::Data) continue;
        // An ordinary integer field is skipped and keeps its value.
        if (!data::isFloatType(campo.dataType()) && campo.dataType() != data::FieldType::SmallInt)
            continue;
        if (campo.readOnly())
            setInitialValue(campo, 0);
        else
            campo.setValue(0);
    }
}
