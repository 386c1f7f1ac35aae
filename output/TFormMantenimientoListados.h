#pragma once

#include "components/TvdIBQuery.h"
#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"
#include "shell/rutinasventanas.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class TvdDBComboBox;
class TvdDBEdit;
class TvdDBGrid;

// One record of the index file "Listados.QRX".
struct RegistroIndiceListado {
    QString NombreTipoListado;
    QString Nombre;  // "/" already replaced
    QString NombreDataSetPrincipal;
    QString NombreMenu;
    QString Observaciones;
    int TipoListado = 0;
    int Privado = 0;
};

// The index as bytes: fixed 468-byte records, no header; strings with a length byte and their
// Windows-1252 characters (cut to the field's size, zeros after), integers little-endian.
QByteArray EscribirIndiceListados(const std::vector<RegistroIndiceListado>& Registros);

// The display names of the export list (type name, menu, main dataset) for a template type.
RegistroIndiceListado NombresExportacion(int TipoListado);

// "  Seleccionar Directorio": a folder tree; "&Aceptar" and "&Salir" (and Escape) both take
// the folder shown, closing the window by its frame cancels.
class TFormSeleccionarDirectorio : public QDialog {
public:
    explicit TFormSeleccionarDirectorio(QWidget* parent = nullptr);
    void reject() override;
    QString Directorio;
};

// "Mantenimiento de Listados": the company group's label templates, made from a file or
// another template, edited, previewed, imported, exported one by one or all at once with
// "Listados.QRX", deleted.
class TFormMantenimientoListados : public QWidget, public VentanaAlojable {
    Q_OBJECT

public:
    explicit TFormMantenimientoListados(QWidget* parent = nullptr);
    ~TFormMantenimientoListados() override;
    bool EsVentanaMantenimiento() const override { return true; }

    // The type and template made current on show; 0: none.
    int TipoListadoAbrir = 0;
    int ListadoAbrir = 0;

    // Called with each dialog the window shows (new template, folder) right before it is
    // shown, so a scripted run can act on it as the user would.
    std::function<void(QDialog&)> AlMostrarDialogo;

    void Mostrar();
    void AccionListado(int Operacion, int TipoListado);
    // The type of the current row of Datos.dsListados, 0 when it cannot be read.
    int TipoActual() const;
    void ActualizarTipos();
    void RecargarListados();
    void LocalizarListado();
    // Makes a type and one of its templates current in the lists and in Datos.dsListados
    // (0: leaves that one as it is).
    void IrAListado(int TipoListado, int IdListado);

    void VerPlantilla();
    void EditarPlantilla();
    void Exportar();
    void Importar();
    void Nuevo();
    void Borrar();
    void Aceptar();
    void Cancelar();
    void Salir();
    void ExportacionGlobal();
    void AceptarExportacion();
    void SalirExportacion();
    // "Seleccionar Todos" and "Desmarcar".
    void MarcarExportacion(bool Marcar);
    // A click in the export list: the current row ticked or unticked.
    void AlternarSeleccion();
    // A column title clicked: the export list sorted on it, ascending, ignoring case.
    void OrdenarExportacion(const QString& Campo);
    // The memo dialog over the observations of the current row.
    void EditarObservaciones();

    TvdIBQuery qTiposListados;
    TvdIBQuery qListados;
    TvdRxMemoryData RxExportacionGlobal;
    data::DataSource dsTiposListados;
    data::DataSource dsListadosTipoActual;
    data::DataSource dsRxExportacionGlobal;

    TvdDBGrid* vdDBGridTipos = nullptr;
    TvdDBGrid* vdDBGridListadosTipoActual = nullptr;
    TvdDBEdit* vdDBEditNombre = nullptr;
    TvdDBEdit* vdDBEditObservaciones = nullptr;
    TvdDBComboBox* vdDBComboBoxImpresoras = nullptr;
    QPushButton* BotonImportar = nullptr;
    QPushButton* BotonExportar = nullptr;
    QWidget* PanelExportacion = nullptr;
    TvdDBGrid* GridExportacion = nullptr;

    QString Directorio;
    QString NombreFichero;
    bool ActualizandoTipoListado = false;

private:
    void MostrarImpresora();
    void LlenarExportacion();
    void PostearExportacion();

    // The row of Datos.dsListados, watched to show its printer.
    data::DataSource dsFila_;
    bool RecargandoListados_ = false;
};

extern QPointer<QWidget> FormMantenimientoListados;
// Reopens Datos.dsListados for the company group and hosts the window in the container.
void AbrirMantenimientoListados();
// Puts AbrirMantenimientoListados in the window factories, where the main window finds it.
void RegistrarMantenimientoListados();
