#pragma once

#include "components/TvdRxMemoryData.h"
#include "platform/data/datasource.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace data {
class DataSet;
class Field;
}  // namespace data

class QDialog;
class TFormVistaPrevia;

// The template types this program prints from.
inline constexpr int kTipoEtiquetasAlbaranes = 21102;
inline constexpr int kTipoEtiquetasSeur = 21107;

// What loading a template does with FicheroListado: nothing, replace the blob's bytes by the
// file's (import), or save the blob's bytes to it (export).
enum class ModoFicheroListado { Ninguno, Importar, Exportar };

// The report data module: storage, design, preview and printing of the templates of LISTADOS,
// and the memory tables the label templates print from.
class TDatosInformes : public QObject {
    Q_OBJECT

public:
    explicit TDatosInformes(QObject* parent = nullptr);
    ~TDatosInformes() override;

    // Main dataset given to every template loaded; nullptr for type 0.
    data::DataSet* DataSetPrincipalListado = nullptr;
    QString FicheroListado;
    int ImprimirXCopias = 1;
    int ImpresoraSeleccionada = -1;

    TvdRxMemoryData RxMDEtiquetasAlbaranesVenta;
    TvdRxMemoryData RxMDEtiquetasEnvioSeur;
    TvdRxMemoryData RxDatosSeleccion;
    data::DataSource dsRxDatosSeleccion;

    // The datasets offered to the designer and resolved by name when a template is laid out.
    report::Registry DataSetsListado;

    // Prepares the designer for a template type: the offered datasets cleared, and for 21102 and
    // 21107 the type's memory table opened, offered with "tEmpresas", and made the main
    // dataset. Any other type leaves nothing offered and no main dataset.
    void PrepararTipoListado(int TipoListado);
    // The type's memory table; nullptr for any other type.
    TvdRxMemoryData* TablaTipoListado(int TipoListado);
    // The file offered first in the import and export dialogs; empty for other types.
    static QString ArchivoEstandar(int TipoListado);

    void CrearListado(data::Field& BlobField, int TipoListado);
    void CargarListado(data::Field& BlobField, int TipoListado);
    void SalvarListado(data::Field& BlobField, int TipoListado);
    void EditarListado(data::Field& BlobField, bool Cargar, bool Salvar);
    void PrevisualizarListado(data::Field& BlobField);
    void ImprimirListado(data::Field& BlobField);
    void CopiarListado(int TipoListado);
    // Asks for the import or export file; false when the user cancelled (nothing to do).
    bool ObtenerListadoOrigen(int TipoListado, ModoFicheroListado Modo);
    void CargarRxDatosSeleccion(int TipoListado, const QString& NombreListado,
                                const QString& TituloListado);

    // After a template was read from a blob: saved to FicheroListado on export, replaced by that
    // file on import (checked, refused when it is not ours), then bound to the main dataset.
    // Throws what went wrong.
    report::Report GeneradorListadosAfterReportLoaded(const QByteArray& Listado,
                                                      ModoFicheroListado Modo);

    // The pages of a template with the current main dataset and the offered datasets.
    // Its queries run on the main window's host database, read only.
    report::Document PrepararPaginas(const report::Report& Listado) const;
    // The printer a print goes to: the one chosen for it (ImpresoraSeleccionada), else the
    // template's own when installed here, else the default one (empty).
    QString ImpresoraListado(const report::Report& Listado) const;

    // The last preview opened (tests and the label windows look at it).
    QPointer<TFormVistaPrevia> UltimaVistaPrevia;
    // Called with each dialog this module shows (designer, copy) right before it is shown, so
    // a scripted run can act on it as the user would.
    std::function<void(QDialog&)> AlMostrarDialogo;

private:
    void EditarListadoInterno(data::Field& BlobField, ModoFicheroListado Modo, bool Crear);
};

extern TDatosInformes* DatosInformes;

// Puts the preview into the window factories (Fabricas().MostrarVistaPrevia), so the fixed
// reports of the shipment window show in it without including output/.
void RegistrarVistaPrevia();
