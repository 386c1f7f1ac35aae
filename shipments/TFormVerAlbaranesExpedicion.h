#pragma once

#include "platform/data/datasource.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class TvdDBGrid;
class TvdIBQuery;

namespace data {
class Field;
}

// The delivery notes, or the customer returns, of one shipment, read-only. Works on TDatos'
// qAlbaranes_Expedicion or qRMA_Expedicion and closes it when the window goes.
class TFormVerAlbaranesExpedicion : public QDialog {
    Q_OBJECT

public:
    explicit TFormVerAlbaranesExpedicion(QWidget* parent = nullptr);
    ~TFormVerAlbaranesExpedicion() override;

    // Opens the returns (Viene_de_RMA 1) or the delivery notes (any other value) of shipment
    // IdExpedicion and names the window after them. Database errors propagate.
    void Inicializar(int IdExpedicion, int Viene_de_RMA);

    // The query shown, nullptr before Inicializar and after closing.
    TvdIBQuery* Consulta() const { return consulta_; }

    // The designed columns of the grid.
    static QStringList ColumnasPorDefecto();

    QLabel* LabelTitulo;
    TvdDBGrid* vdDBGridMasInfo;
    QPushButton* BitBtnCerrar;
    data::DataSource dsMasInfo;

protected:
    void done(int Resultado) override;

private:
    void CerrarConsulta();

    TvdIBQuery* consulta_ = nullptr;
    // Empty stand-ins for the designed columns the query does not deliver.
    std::vector<data::Field*> vacios_;
};
