#pragma once

#include "components/camposdataset.h"
#include "platform/data/sqldataset.h"

#include <QHash>
#include <QString>

class TvdCampo;
class TvdListaCampos;
class TListaAccesoCampos;

// The read-only query. Every open commits its transaction (retaining) and prepares first; every
// close unprepares. Errors of that step and of the form's before-open handler are shown and
// the open goes on.
class TvdIBQuery : public data::Query {
public:
    explicit TvdIBQuery(db::Database* database = nullptr, db::Transaction* transaction = nullptr);
    ~TvdIBQuery() override;

    bool EsParametroValido(const QString& NombreParametro) const;
    // Prepares unless prepared already.
    void PrepararQuery();

    bool EsCampoValido(const QString& NombreCampo) const;
    TvdCampo* GetvdCampo(const data::Field* Campo) const;
    void SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                    const QString& TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                    bool SeparadorMiles, const QString& TextoFijoAnterior,
                    const QString& TextoFijoPosterior, bool GetText);
    void GuardarXML(const QString& NombreFichero);

    // The column reference a list field is written as in this query's own SQL, alias included
    // ("Z.NOMBREZONA"), declared with the query. Filters and ordering write only these; a field
    // without one cannot be filtered or ordered. Names ignore case.
    void DeclararOrigen(const QString& Campo, const QString& Referencia);
    QString OrigenCampo(const QString& Campo) const;

    bool PrimeraVez() const { return campos_.PrimeraVez; }
    TvdListaCampos* ListaCampos() const { return campos_.Lista.get(); }
    TListaAccesoCampos* ListaAcceso() const { return campos_.ListaAcceso; }

protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterClose() override;

private:
    CamposDataSet campos_;
    QHash<QString, QString> origenes_;
};
