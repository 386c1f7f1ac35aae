#pragma once

#include "platform/print/dialogs.h"
#include "platform/report/layout.h"

#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace report {
class PageView;
}

// The preview of prepared pages: pages, zoom, thumbnails, search, print, save and send by
// e-mail. It reads the hand-off file "ListaDireccionesEMail.ini" beside the executable, which
// the print dialog writes and the host's e-mail manager reads.
class TFormVistaPrevia : public QWidget {
    Q_OBJECT

public:
    explicit TFormVistaPrevia(report::Document Paginas, QWidget* parent = nullptr);
    ~TFormVistaPrevia() override;

    // Target of the silent export and of the send (hand-off key NombreArchivo).
    QString FFichero;
    bool PuedeImprimir = false;
    bool PuedeGuardar = false;
    bool GenerarPDF = false;
    int NivelAccesoUsuario = 0;
    int GestionDocumental = 0;
    // Format of the last save: 0 QRP, 1 HTM, 2 PDF, 3 RTF, 4 XLS, 5 TXT, 6 QRX, 7 CSV.
    int ExtensionIndicada = 0;

    static QString FicheroConfiguracion();
    // The save dialog's types, in order.
    static QStringList TiposGuardar();
    // The preselected type (0-based in TiposGuardar) and file name for an
    // IndiceFiltroQRDefecto value.
    static std::pair<int, QString> PresetGuardar(int IndiceFiltro);

    // Reads the hand-off file (when it is there) and starts the one-second export timer once.
    void Activar();
    // Writes the pages to FFichero by its extension (QRP, HTM/HTML, PDF, RTF, XLS/XLSX, TXT,
    // QRX, CSV). False, after telling the user, when nothing was written.
    bool GuardarFichero();
    // "Guardar": the file written, empty when nothing was.
    QString Guardar();
    // "Enviar email".
    void Enviar();
    // "Imprimir": the print dialog (pages and copies), then one job with the pages chosen as
    // the printer setup says.
    void Imprimir();
    // "Config. Impresora": printer, paper, orientation and copies for this preview's prints.
    void ConfigurarImpresora();
    const print::Setup& ConfiguracionImpresora() const { return impresion_; }
    // Called with each dialog the window shows (printer setup, print) right before it is
    // shown, so a scripted run can act on it as the user would.
    std::function<void(QDialog&)> AlMostrarDialogo;

    const report::Document& Paginas() const { return paginas_; }
    report::PageView* Vista() const { return vista_; }
    QTimer* TemporizadorExportacion() const { return temporizador_; }
    // The export timer fired: with GenerarPDF, the export to FFichero and the close.
    void TemporizadorVencido();
    int PaginaActual() const;  // 1-based
    void IrAPagina(int Pagina);
    void Buscar(const QString& Texto);
    QListWidget* ResultadosBusqueda() const { return resultados_; }
    QListWidget* Miniaturas() const { return miniaturas_; }
    void MostrarMiniaturas(bool Mostrar);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool TeclaPulsada(QKeyEvent* e);
    void LeerPermisos();
    // Writes the pages to `Fichero` in the format `Tipo` (the first three letters of its
    // extension: "QRP", "HTM", "PDF", "RTF", "XLS", "TXT", "QRX", "CSV"); false, after telling
    // the user when it could not be written, for any other format.
    bool Exportar(const QString& Fichero, const QString& Tipo);
    void PaginaCambiada();

    report::Document paginas_;
    report::PageView* vista_;
    QTimer* temporizador_;
    QLabel* numeroPagina_;
    QTabWidget* panelLateral_;
    QListWidget* miniaturas_;
    QListWidget* resultados_;
    QLineEdit* buscarTexto_;
    QStatusBar* estado_;
    bool exportacionLanzada_ = false;
    print::Setup impresion_;
};

