#pragma once

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "shell/actualizacionesquema.h"
#include "shell/despachomodos.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class TvdFormContainer;

// The main window: the run context read from the command line, the host database connection
// with its shared transaction, and the dispatch on the mode when it is first shown.
class TFormPrincipalTransportes : public QMainWindow {
    Q_OBJECT

public:
    // `Argumentos` are the command line without the program name.
    explicit TFormPrincipalTransportes(const QStringList& Argumentos, QWidget* parent = nullptr);
    ~TFormPrincipalTransportes() override;

    // Run context, written once during creation
    int IdEmpresa = 0;
    int IdGrupoEmpresas = 0;
    QString NombreBaseDatos;
    int IdUsuario = 0;
    QString Usuario;
    QString Password;
    int Funcion = 0;

    // The central area that hosts the working windows over the background picture.
    TvdFormContainer* FormContainer = nullptr;

    db::Database BaseDatosKESTREL;
    // read committed, record version, no wait; commit-retaining when its last dataset closes
    db::Transaction IBTTransportes;

    // What the modes open and call; later parts of the program and tests fill it.
    DespachoModos Despacho;

    // Loads the container's background picture; a picture that fails to load is cleared.
    void CargarFondo(const QString& Fichero);
    void EsquemaActualizacion();
    bool VersionPendiente(const QString& Version);
    void EjecutarSentenciaActualizacion(const QString& Sentencia, QString& Error);

    // One-shot operations
    void ImprimirEtiquetasSEUR(int IdAlbaran_Aux, double PesoTotalExpedicion);
    void EnviarAlbaranTIPSA(int IdAlbaran);
    void EnviarRMATIPSA(int IdRMA);
    void EtiquetaTIPSA(const QString& CodAlbaran);
    void BorrarEnvioTIPSA(const QString& CodAlbaran);
    void EtiquetaCORREOSEXPRESS(int IdDocumento);
    void EtiquetaMRW(int IdDocumento);
    void EtiquetaSEUR_WS(int IdDocumento);

    // The status bar's simple text (also written as "ESTADO <text>" in headless runs).
    void EstablecerTextoEstado(const QString& Texto);
    QString TextoEstado() const;

    // True once creation asked the application to end (no arguments).
    bool TerminacionSolicitada() const { return terminacionSolicitada_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The update on this window's connection and shared transaction.
    TActualizacionEsquema Actualizacion();
    void FormCreate();
    void FormShow();
    void ConectarBaseDatosKestrel();
    void ConectarBaseDatosCodigosPostales();
    void ConectarBaseDatosSEUR();
    void DespacharModo();
    void Desconectar();

    QStringList argumentos_;
    bool terminacionSolicitada_ = false;
    bool mostrado_ = false;
};

extern TFormPrincipalTransportes* FormPrincipalTransportes;

// Asks the application to end; holds also when asked before the event loop runs.
void TerminarAplicacion();

// The platform's own handling of an exception that reached no handler of the program: its
// text alone in the error box captioned "Transportes". The silent abort shows nothing.
void MostrarExcepcionNoTratada(const std::function<void()>& Trabajo);
