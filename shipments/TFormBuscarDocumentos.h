#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class TvdDBEditLookup;
class TvdRadioGroup;

namespace data {
class DataSet;
}

// The document finder: a delivery note or a customer return by series and number, looked up
// in the datasets the caller hands over: open ones, or ones the caller opens for the typed
// series and number as the search begins (AbrirDocumentos). Leaving the number edit searches
// and closes with
// OK, found or not (Encontrado says which); Esc closes with Cancel. A find sets the run-wide
// IdDocumentoEncontrado and DocumentoEsAlbaran (shell/rutinas.h).
class TFormBuscarDocumentos : public QDialog {
    Q_OBJECT

public:
    // Opens `Documentos` with the documents of series `Serie` and number `Numero` (as typed);
    // false when no document can have that number.
    using AbrirDocumentos =
        std::function<bool(data::DataSet& Documentos, const QString& Serie, const QString& Numero)>;

    explicit TFormBuscarDocumentos(QWidget* parent = nullptr);

    // `DSet1` the delivery notes, `DSet2` the returns; the names of their series-code and number
    // fields, of the note id and the return id; the series to propose. The notes are searched
    // unless the user chooses the returns. With `Abrir`, each search first opens the dataset it
    // searches for the typed key.
    void Inicializar(data::DataSet* DSet1, data::DataSet* DSet2, const QString& CampoSerie,
                     const QString& CampoNumero, const QString& CampoId, const QString& CampoIdRMA,
                     const QString& CodigoSerieAnterior, AbrirDocumentos Abrir = {});

    bool Encontrado = false;

    // Handlers, as the controls call them.
    void FormShow();
    void FormKeyDown(int& Key);
    void RGBuscarDocumentoClick();
    void EditNumeroExit();

    // The dataset and id field a search uses now.
    data::DataSet* DataSetActual() const { return actual_; }
    const QString& CampoIdActual() const { return campoIdActual_; }

    QLabel* LabelSerie;
    TvdDBEditLookup* vdDBEditLookupSerie;
    QLabel* LabelNumero;
    QLineEdit* EditNumero;
    TvdRadioGroup* RGBuscarDocumento;

protected:
    void showEvent(QShowEvent* Evento) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;
    void done(int Resultado) override;

private:
    // The current dataset, id field and DocumentoEsAlbaran from the radio group.
    void AplicarEleccion();
    bool Buscar(const QString& Serie, const QString& Numero);

    data::DataSet* albaranes_ = nullptr;
    data::DataSet* rmas_ = nullptr;
    data::DataSet* actual_ = nullptr;
    AbrirDocumentos abrir_;
    QString campoSerie_, campoNumero_, campoId_, campoIdRMA_, campoIdActual_, serieAnterior_;
    bool cerrando_ = false;
};

// The document finder over the delivery notes `DSet1` and returns `DSet2` (field names of
// series code, number, note id and return id), proposing series `CodigoSerieAnterior`; open
// datasets, or `Abrir` opens the one searched for the typed key. The id
// found; 0 when the finder was cancelled, or, after the notice "No se ha encontrado el
// documento", when it found nothing.
int BuscarDocumento(data::DataSet* DSet1, data::DataSet* DSet2, const QString& CampoSerie,
                    const QString& CampoNumero, const QString& CampoId, const QString& CampoIdRMA,
                    const QString& CodigoSerieAnterior,
                    TFormBuscarDocumentos::AbrirDocumentos Abrir = {});
