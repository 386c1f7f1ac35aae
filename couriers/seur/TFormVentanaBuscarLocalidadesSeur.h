#pragma once

#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TvdDBGrid;
namespace data {
class Field;
}

// "Buscar Localidades en BD de SEUR": the towns SEUR knows under a postal code, for a town it
// spells otherwise. The chosen spelling goes to the shipment, the postal-code database and, on
// request, the client's records. A sender town ("O") can only be reported: the picker then
// only cancels.
class TFormVentanaBuscarLocalidadesSeur : public QDialog {
    Q_OBJECT

public:
    explicit TFormVentanaBuscarLocalidadesSeur(QWidget* parent = nullptr);
    ~TFormVentanaBuscarLocalidadesSeur() override;

    int IdAlbaranVenta_Aux = 0;
    QString Origen_Destino;  // "O" sender, "D" recipient
    QString NuevaLocalidad;  // the town ticked last
    bool CancelarProceso = false;

    TvdRxMemoryData RxLocalidadesSeur;
    data::DataSource dsRxLocalidadesSeur;

    // The postal code in its two labels and the town that was not found.
    void MostrarBusqueda(const QString& CodigoPostal, const QString& Localidad);
    void CargarRxLocalidades(const QString& CPDestino, const QString& CodigoPais);
    // Shows the window modally through the message service (the after-show step runs first
    // when nothing shows it). 0 "&Aceptar" done, 1 "&Cancelar ", -1 closed otherwise.
    int Ejecutar();
    // The answers the window can be closed with: both for "D", only "&Cancelar " for "O".
    QStringList Respuestas() const;

    // "&Aceptar": false (and the message) without a ticked row; else the writes, then true.
    bool BitBtnAceptarClick();
    void BitBtnSalirClick();
    void CheckBoxModificarTodoClick();
    void RxLocalidadesSeurSeleccionarChange(data::Field& Sender);
    void CMAfterShow();
    void Ayuda();

    // Called with the window right before it is run (tests tick rows here).
    static std::function<void(TFormVentanaBuscarLocalidadesSeur&)>& AlMostrar();

    QLabel* LabelCodigoPostal = nullptr;
    QLabel* LabelCodigoPostal2 = nullptr;
    QLabel* LabelLocalidad = nullptr;
    QWidget* PanelSeleccion = nullptr;
    QWidget* PanelInformacion = nullptr;
    TvdDBGrid* vdDBGridLocalidades = nullptr;
    QCheckBox* CheckBoxBDCodigosPostales = nullptr;
    QCheckBox* CheckBoxDatosEtiqueta = nullptr;
    QCheckBox* CheckBoxFichaCliente = nullptr;
    QCheckBox* CheckBoxDireccionEnvio = nullptr;
    QCheckBox* CheckBoxModificarTodo = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnSalir = nullptr;
    QPushButton* BotonAyuda = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void terminar(int Respuesta);

    QString CodigoPais;
    QString CodigoPostal;
    bool CargandoDatosLocalidades = false;
    bool HayMarcados = false;
    bool mostrada_ = false;
    bool preparada_ = false;
    bool aceptada_ = false;
};
