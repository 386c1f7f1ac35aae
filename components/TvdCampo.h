#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace data {
class Field;
}

class TListaAccesoCampos;

// Display settings of one dataset field: kind, access level, currency factor and display mask.
// The wrappers only hold these settings; nothing reads them to show a value.
class TvdCampo {
public:
    explicit TvdCampo(data::Field* Campo = nullptr);

    // FAccesoVisualizacion := the list's level for `Campo`.
    void SetNivelAcceso(const TListaAccesoCampos& ListaCampos, const QString& Campo);

    data::Field* Field() const { return FField; }
    int Tipo() const { return FTipo; }
    int AccesoVisualizacion() const { return FAccesoVisualizacion; }
    const QString& TextoNoAccesoVisualizacion() const { return FTextoNoAccesoVisualizacion; }
    double CambioMoneda() const { return FCambioMoneda; }
    int Decimales() const { return FDecimales; }
    bool SeparadorMiles() const { return FSeparadorMiles; }
    const QString& TextoFijoAnterior() const { return FTextoFijoAnterior; }
    const QString& TextoFijoPosterior() const { return FTextoFijoPosterior; }
    const QString& MascaraVisualizacion() const { return FMascaraVisualizacion; }
    bool GetText() const { return FGetText; }

private:
    friend class TvdListaCampos;
    friend struct CamposDataSet;

    int FTipo = 0;
    int FAccesoVisualizacion = 4;
    QString FTextoNoAccesoVisualizacion = QStringLiteral("*");
    double FCambioMoneda = 0;
    int FDecimales = 2;
    bool FSeparadorMiles = true;
    QString FTextoFijoAnterior;
    QString FTextoFijoPosterior;
    QString FMascaraVisualizacion;
    bool FGetText = false;
    data::Field* FField = nullptr;
};

// The wrappers of one dataset, in field order; owns them.
class TvdListaCampos {
public:
    TvdListaCampos() = default;
    ~TvdListaCampos();
    TvdListaCampos(const TvdListaCampos&) = delete;
    TvdListaCampos& operator=(const TvdListaCampos&) = delete;

    TvdCampo* Add(std::unique_ptr<TvdCampo> Campo);
    int Count() const { return int(campos_.size()); }
    TvdCampo* Items(int index) const { return campos_.at(size_t(index)).get(); }
    // The wrapper of `Campo`, nullptr when there is none.
    TvdCampo* Buscar(const data::Field* Campo) const;

private:
    std::vector<std::unique_ptr<TvdCampo>> campos_;
};
