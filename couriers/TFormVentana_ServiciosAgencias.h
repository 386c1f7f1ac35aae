#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QStyle>

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TvdDBGrid;
namespace data {
class DataLink;
}

// The catalogue of a courier's product or service codes, for one integration key and one kind
// (TDatos::ClaveIntegracionAgencias and TipoProductoServicio, set by the opener; new rows take
// the agency TDatos::AgenciaTrasporteProductoServicio). A plain modal dialog over
// TDatos::tAgenciasProductos; it catches no errors of its own.
class TFormVentana_ServiciosAgencias : public QDialog {
    Q_OBJECT

public:
    explicit TFormVentana_ServiciosAgencias(QWidget* parent = nullptr);
    ~TFormVentana_ServiciosAgencias() override;

    QLabel* PanelTitulo = nullptr;
    QWidget* Navegador = nullptr;
    QPushButton* BotonAnadir = nullptr;
    QPushButton* BotonBorrar = nullptr;
    QPushButton* BotonEditar = nullptr;
    QPushButton* BotonConfirmar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    QPushButton* BotonActualizar = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheetProductos = nullptr;
    QWidget* TabSheetServicios = nullptr;
    TvdDBGrid* vdDBGridProductos = nullptr;
    TvdDBGrid* vdDBGrid1 = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCerrar = nullptr;

    // How a cell is drawn: the active row of the focused grid on sky blue with bold navy text.
    struct ColoresCelda {
        QColor Fondo;  // invalid: the normal background
        QColor Texto;
        bool Negrita = false;
    };
    static ColoresCelda ColoresDeCelda(bool RejillaConFoco, bool FilaActiva);

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void AbrirCatalogo();
    void Borrar();
    TvdDBGrid* rejillaVisible() const;
    // After "Añadir": the new row's first cell, in edit.
    void editarPrimeraCelda();
    void mostrarPrincipioDeFila(TvdDBGrid& Rejilla);
    void seguirEstado();
    std::unique_ptr<data::DataLink> enlace_;
    void pintarCelda(TvdDBGrid& Rejilla, QPainter& Canvas, const QRect& Rect, int DataCol,
                     QStyle::State State);
};

// Opens the catalogue modally over `Padre` for integration key `Clave` ("01" SEUR, "02" Correos
// Express, "03" TIPSA, "04" MRW) and kind `Tipo` ("P" products, "S" services), new entries on
// agency `IdAgencia`, and frees it: the three context values of TDatos are set first. For the
// keys the window does not reopen itself, the catalogue is reopened here, and nothing shows
// when it did not open (Rejected). The dialog's result otherwise. Database errors propagate.
int AbrirServiciosAgencia(const QString& Clave, const QString& Tipo, int IdAgencia,
                          QWidget* Padre = nullptr);
