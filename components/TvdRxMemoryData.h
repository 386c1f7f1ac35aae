#pragma once

#include "components/camposdataset.h"
#include "platform/data/memorydataset.h"

#include <QString>

class TvdCampo;
class TvdListaCampos;
class TListaAccesoCampos;

// The memory table. New rows get 0 in every floating-point and small-integer field, after the
// form's new-record handler.
class TvdRxMemoryData : public data::MemoryDataSet {
public:
    TvdRxMemoryData();
    ~TvdRxMemoryData() override;

    bool EsCampoValido(const QString& NombreCampo) const;
    TvdCampo* GetvdCampo(const data::Field* Campo) const;
    // As the other datasets', kind 6 also giving the date mask; never throws.
    void SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                    const QString& TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                    bool SeparadorMiles, const QString& TextoFijoAnterior,
                    const QString& TextoFijoPosterior, bool GetText);
    void GuardarXML(const QString& NombreFichero);

    int EstadoAnterior() const { return EstadoAnterior_; }
    bool PrimeraVez() const { return campos_.PrimeraVez; }
    TvdListaCampos* ListaCampos() const { return campos_.Lista.get(); }
    TListaAccesoCampos* ListaAcceso() const { return campos_.ListaAcceso; }

protected:
    void doBeforeOpen() override;
    void doBeforePost() override;
    void doAfterEdit() override;
    void doAfterInsert() override;
    void doBeforeDelete() override;
    void doOnNewRecord() override;

private:
    CamposDataSet campos_;
    int EstadoAnterior_ = 0;
};
