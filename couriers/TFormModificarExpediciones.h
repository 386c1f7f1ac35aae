#pragma once

#include "shell/llamadamensajeria.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QLabel;
class QPushButton;
class TvdDBCheckBox;
class TvdDBComboBox;
class TvdDBDateTimePicker;
class TvdDBEdit;
class TvdDBEditLookup;
class TwwRichEditForm;

// What one courier's modify dialog shows and writes: its column of the two tables.
struct ColumnasModificacion {
    Mensajeria mensajeria = Mensajeria::SEUR;
    QString Titulo;
    // the catalogue of the service lookup
    QString Clave;
    QString Tipo;
    QString CampoServicio;
    QString TextoServicio;  // the caption of the service lookup
    QString NombreServicioInicial;
    QString CampoNotas;
    QString TextoCatalogo;
    bool Fecha = false;
    bool SabadoSEUR = false;
    bool Sabados = false;
    bool ClaveReembolso = false;
    bool ValorReembolso = false;
    bool ClaveSeguro = false;
    bool ValorSeguro = false;
    bool Reembolso = false;
    bool Peso = false;
    bool Auxiliar = false;  // MRW's frequency or promotion code
    // The write-back statement, one line each.
    QStringList Sentencia;
};

const ColumnasModificacion& ColumnasModificacionDe(Mensajeria mensajeria);

// The dialog in which the dispatcher corrects what a courier will receive for the current
// shipment of the list (TDatos::RxExpediciones, put into edit by the caller). "Aceptar" asks,
// and on Yes posts the row and writes the dialog's columns to the shipment on the shared
// transaction, without a commit of its own. It never touches ENVIOWSMODIFICADO_SN.
class TFormModificarExpediciones : public QDialog {
    Q_OBJECT

public:
    TFormModificarExpediciones(const ColumnasModificacion& Columnas, QWidget* parent);
    ~TFormModificarExpediciones() override;

    // Shows the dialog modally through the message service, then runs the step of the button
    // that closed it. Database errors reach the caller.
    void Ejecutar();

    // Tests act on the dialog here, before it is answered.
    static std::function<void(TFormModificarExpediciones&)> AlAbrir;
    // ... and on the notes' text editor, before it is answered.
    static std::function<void(TwwRichEditForm&)> AlAbrirEditor;

    // A double click on the notes: the full-window editor on the field's text; its "Aceptar"
    // writes the plain text back, since the field goes to the courier as it is.
    void EditarObservaciones();

    const ColumnasModificacion& Columnas() const { return Columnas_; }

    QLabel* LabelCliente = nullptr;
    QLabel* LabelAlbaran = nullptr;
    QLabel* LabelExpedicion = nullptr;
    TvdDBEditLookup* vdDBEditLookupServicios = nullptr;
    QLabel* LabelNombreServicio = nullptr;
    TvdDBDateTimePicker* DateTimePickerFecha = nullptr;
    TvdDBCheckBox* CheckBoxSabadoSEUR = nullptr;
    TvdDBCheckBox* CheckBoxSabados = nullptr;
    TvdDBEdit* vdDBEditObservaciones = nullptr;
    TvdDBComboBox* vdDBComboBoxClaveReembolso = nullptr;
    TvdDBEdit* vdDBEditValorReembolso = nullptr;
    TvdDBEdit* vdDBEditBultos = nullptr;
    TvdDBComboBox* vdDBComboBoxClaveSeguro = nullptr;
    TvdDBEdit* vdDBEditValorSeguro = nullptr;
    TvdDBEdit* vdDBEditReembolso = nullptr;
    TvdDBEdit* vdDBEditPeso = nullptr;
    QLabel* LabelServicioAux = nullptr;
    TvdDBEdit* vdDBEditServicioAux = nullptr;
    QPushButton* vdBotonBuscarProductos = nullptr;
    QPushButton* BitBtnConfirmar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;

protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;
    void FormShow();
    void BitBtnConfirmarClick();
    void BitBtnCancelarClick();
    void vdBotonBuscarProductosClick();
    void ConfirmarServicio();
    void MostrarServicioAux(const QString& Servicio);

private:
    ColumnasModificacion Columnas_;
    QVariant PesoMostrado_;
};

class TFormModificarExpedicionesSeur : public TFormModificarExpediciones {
    Q_OBJECT

public:
    // The caption names the agency the shipment window shows (its EnvioAgencia).
    TFormModificarExpedicionesSeur(const QString& EnvioAgencia, QWidget* parent = nullptr);
};

class TFormModificarExpedicionesCorreosExpress : public TFormModificarExpediciones {
    Q_OBJECT

public:
    explicit TFormModificarExpedicionesCorreosExpress(QWidget* parent = nullptr);
};

class TFormModificarExpedicionesMRW : public TFormModificarExpediciones {
    Q_OBJECT

public:
    explicit TFormModificarExpedicionesMRW(QWidget* parent = nullptr);
};

// The shipment window's modify buttons: the current row of the list into edit (its fields
// made writable), the courier's dialog, and afterwards whatever the dialog left pending
// cancelled and the list locked again, also after an error. A list without rows shows
// "No hay ningún registro seleccionado" and opens nothing.
void ModificarExpedicionActual(Mensajeria mensajeria, const QString& EnvioAgencia, QWidget* Padre);
