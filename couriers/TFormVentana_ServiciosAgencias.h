#pragma once

#include <QDialog>
#include <QString>
#include <QStyle>

#include <memory>

class QLabel;
class QPainter;
class QPushButton;
class QTabWidget;
class QToolButton;
class TvdDBGrid;

namespace data {
class DataSet;
class Field;
}  // namespace data

// The courier catalogue: the product or service codes of one integration key and kind, kept in
// TDatos::tAgenciasProductos. The opener sets TDatos' ClaveIntegracionAgencias,
// TipoProductoServicio and AgenciaTrasporteProductoServicio before creating it; new rows take
// those three values. Only the tab of the kind is shown. Esc closes; a row still being edited is
// posted on closing (each post commits); a delete is committed with the next commit of the
// shared transaction.
class TFormVentana_ServiciosAgencias : public QDialog {
    Q_OBJECT

public:
    explicit TFormVentana_ServiciosAgencias(QWidget* parent = nullptr);
    ~TFormVentana_ServiciosAgencias() override;

    // The tab rule and the reopening of the catalogue by key; runs when the window is shown.
    void FormShow();
    // Posts a row still being edited or inserted; false when the post failed (the window then
    // stays open with the row as it is).
    bool FormClose();
    // Key seen before the focused control; Key set to 0 when the window took it.
    void FormKeyDown(int& Key);

    // The navigator's buttons as they act (the delete asks first).
    void Anadir();
    void Borrar();
    void Editar();
    void Confirmar();
    void Cancelar();
    void Actualizar();

    QLabel* LabelTitulo;
    QWidget* wwDBNavigator1;
    QToolButton* BotonAnadir;
    QToolButton* BotonBorrar;
    QToolButton* BotonEditar;
    QToolButton* BotonConfirmar;
    QToolButton* BotonCancelar;
    QToolButton* BotonActualizar;
    QTabWidget* PageControl;
    QWidget* TabSheetProductos;
    QWidget* TabSheetServicios;
    TvdDBGrid* vdDBGridProductos;
    TvdDBGrid* vdDBGrid1;  // the services grid
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnCerrar;

    // The question asked before a delete.
    static QString TextoConfirmarBorrado();

protected:
    void showEvent(QShowEvent* Evento) override;
    void closeEvent(QCloseEvent* Evento) override;
    void done(int Resultado) override;

private:
    void AbrirCatalogo();
    // Only the tab of the current kind, active.
    void MostrarSoloPestanaTipo();
    void MostrarSoloPestana(QWidget* Pestana);
    // The value typed into a grid cell goes into its field before a post.
    void RecogerEditores();
    // Active row of the focused grid: sky blue, bold navy text.
    void CalcCellColors(TvdDBGrid& Grid, QPainter& Canvas, const QRect& Rect, data::Field* Campo,
                        QStyle::State Estado);
    void ActualizarBotones();
    data::DataSet* Catalogo() const;

    class Enlace;
    std::unique_ptr<Enlace> enlace_;
    bool cerrando_ = false;
};

// Opens the catalogue modally for integration key `Clave` ("01" SEUR, "02" Correos Express,
// "03" TIPSA, "04" MRW) and kind `Tipo` ("P" products, "S" services), new entries on agency
// `IdAgencia`, and frees it. For the keys the window does not reopen itself, the catalogue is
// reopened first, and nothing shows when it did not open. The dialog's result (Accepted on
// "Aceptar"), or Rejected when nothing showed. Database errors go to the program's handler.
int AbrirServiciosAgencia(const QString& Clave, const QString& Tipo, int IdAgencia);
