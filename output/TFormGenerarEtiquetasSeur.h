#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
namespace data {
class DataSet;
}

// SEUR package labels on the file path, printed from a template of type 21107: each shipment
// of `Dset` keeps its tracking number or gets a new one, its SEUR columns are written, and one
// label row per package (with its Interleaved 2 of 5 barcode) goes to
// TDatosInformes::RxMDEtiquetasEnvioSeur.

// The barcode picture of a tracking number: Interleaved 2 of 5 at wide-to-narrow ratio 2, no
// added check digit, the digits below in Tahoma 8, as BMP bytes.
QByteArray ImagenCodigoBarrasSEUR(const QString& Numero);

// One shipment (a row of TDatos::RxAVSeur_AUX): the route, the number, the write-backs and its
// label rows, replacing the previous shipment's. Returns whether the destination was resolved.
bool PrepararEtiquetasExpedicionSEUR(const data::DataSet& Fila);

class TFormGenerarEtiquetasSeur : public QDialog {
    Q_OBJECT

public:
    explicit TFormGenerarEtiquetasSeur(QWidget* parent = nullptr);
    ~TFormGenerarEtiquetasSeur() override;

    // The shipments to label, set before the window shows.
    data::DataSet* Dset = nullptr;

    // Shows the window modally; its run starts once it has painted (at once where nothing
    // shows it).
    void Ejecutar();
    // The whole run over Dset: the first shipment through the print dialog, the later ones
    // straight to the printer and template chosen there.
    void GenerarCodigoBarrarTracking();
    void Ayuda();

    QLabel* LabelAlbaran = nullptr;
    QLabel* LabelExpedicion = nullptr;
    QLabel* LabelTracking = nullptr;
    QLabel* LabelCliente = nullptr;
    QLabel* ImagenTracking = nullptr;
    QPushButton* vdBotonAyudaFicha = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CMAfterShow();
    void MostrarExpedicion();

    bool iniciada_ = false;
};

// The label window's SEUR template label of one shipment (file path): nothing is printed when
// its destination is not found, only a notice naming it. `ArchivoTipo`: the template first
// offered in the print dialog.
void ImprimirEtiquetaSEURPlantilla(int IdExpedicion, const QString& ArchivoTipo);

// Puts the label run in the window factories, for the SEUR send. Called once at start-up.
void RegistrarEtiquetasSEUR();
