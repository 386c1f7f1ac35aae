#pragma once

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "shell/actualizacionesquema.h"
#include "shell/despachomodos.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class TDivisorPlegable;
class TPanelMenu;
class TvdDBDateTimePicker;
class TvdFormContainer;

// The weekday's name by its number, Monday = 1 ("Sabado" without accent); empty outside 1 to 7.
QString NombreDiaSemana(int Dia);

// The main window: the run context read from the command line, the host database connection
// with its shared transaction, the dispatch on the mode when it is first shown, and what the
// user works with afterwards: the button column with the working date, the main menu and its
// actions, the list of open windows, help, and closing.
class TFormPrincipalTransportes : public QMainWindow {
    Q_OBJECT

public:
    // `Argumentos` are the command line without the program name.
    explicit TFormPrincipalTransportes(const QStringList& Argumentos, QWidget* parent = nullptr);
    ~TFormPrincipalTransportes() override;

    // Begins opening the host database these arguments name, on a thread of its own, for the
    // window made later with the same arguments: its connection then waits for it and takes
    // it, or its error, at the same point of its creation. None without arguments. Kept alive
    // until that window is gone.
    static std::unique_ptr<db::AttachAhead> AnticiparConexion(const QStringList& Argumentos);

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
    // "Versión : " + file version + " - " + comments, at the container's top right.
    QLabel* LabelVersion = nullptr;

    // The button column and the bar that folds it away.
    QWidget* PanelMenuBotones = nullptr;
    QWidget* PanelLateral = nullptr;
    TDivisorPlegable* SplitterMenuBotones = nullptr;
    // The weekday name over the working date, the default date of new documents.
    TPanelMenu* PanelFecha = nullptr;
    TvdDBDateTimePicker* vdDBDateTimePickerFechaTrabajo = nullptr;
    TPanelMenu* PanelZonasTarifas = nullptr;
    TPanelMenu* PanelEtiquetas = nullptr;
    TPanelMenu* PanelExpediciones = nullptr;
    TPanelMenu* PanelFacturacion = nullptr;
    TPanelMenu* PanelConfigEnvios = nullptr;        // SEUR
    TPanelMenu* PanelConfigEnvios1 = nullptr;       // Correos Express
    TPanelMenu* PanelConfigEnviosTIPSA = nullptr;
    TPanelMenu* PanelConfigEnviosMRW = nullptr;
    TPanelMenu* PanelAyuda = nullptr;
    TPanelMenu* PanelVentanas = nullptr;
    TPanelMenu* PanelSalir = nullptr;

    // The actions of the menu and the button column (children of ActionListPrincipal).
    QObject* ActionListPrincipal = nullptr;
    QAction* ActionMtoZonas = nullptr;
    QAction* ActionMtoEtiquetas = nullptr;
    QAction* ActionExpediciones = nullptr;
    QAction* ActionFacturacion = nullptr;
    QAction* ActionConfigSEUR = nullptr;
    QAction* ActionMantenimientoListados = nullptr;
    QAction* ActionVerVentanas = nullptr;
    QAction* ActionAyuda = nullptr;
    QAction* ActionSalir = nullptr;
    QAction* ActionFacturacionAduanas = nullptr;
    QMenu* MenuFacturacion = nullptr;
    QMenu* MenuUtilidades = nullptr;

    // The list of open windows: one entry per window of the container's show order (its tag,
    // the entry's data, is the position), a separator and "Cerrar Ventanas Abiertas" (tag -1).
    QMenu* RxVentanas = nullptr;
    void MostrarPopupVentanasCoordenadasRaton();
    void MostrarMenuVentanasAbiertas();
    void MiManejadorPopup(QAction* Sender);
    // Destroys every hosted window; the show order is left empty.
    void CerrarVentanasAbiertas();
    // Help for the window shown, or the general page when no window is hosted.
    void ActionAyudaExecute();
    // Restores, shows and brings the window to the front (the host asks for it).
    void UMEnsureRestored();
    // The keyboard to the menu bar, its first entry current (F10, as Alt); done again, back to
    // the control that had the focus.
    void ActivarMenuPorTeclado();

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
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The update on this window's connection and shared transaction.
    TActualizacionEsquema Actualizacion();
    void CrearInterfaz();
    void CrearAcciones();
    void CrearMenu();
    void CrearColumnaBotones();
    void ColocarLabelVersion();
    // The couriers' settings panels (SEUR's action) are enabled while the courier has a
    // settings window in the program; done when created and at every show.
    void SeguirConfiguracionesMensajeria();
    void vdDBDateTimePickerFechaTrabajoChange();
    void MostrarIndicacion(QWidget* Control);
    // Around an action of the menu or the button column: a hint still showing from before it
    // goes afterwards, a text the action wrote (or a newer hint) stays.
    void AntesDeAccion();
    void TrasAccion();
    void FormCreate();
    void FormShow();
    void ConectarBaseDatosKestrel();
    void ConectarBaseDatosCodigosPostales();
    void ConectarBaseDatosSEUR();
    void DespacharModo();
    void DespacharModoSinTratar();
    // The SEUR destinations file, the host database and the postal-code database, each when
    // connected; a failure in one does not keep the others connected. Failures are shown unless
    // `MostrarErrores` is false.
    void Desconectar(bool MostrarErrores = true);

    QStringList argumentos_;
    bool terminacionSolicitada_ = false;
    bool mostrado_ = false;
    QString ultimaIndicacion_;  // the hint last written for a focused control
    int indicacionesMostradas_ = 0;
    QList<int> indicacionesAntesDeAccion_;  // one per action running, nested ones included
};

extern TFormPrincipalTransportes* FormPrincipalTransportes;

// The platform's own handling of an exception that reached no handler of the program: its
// text alone in the error box captioned "Transportes". The silent abort shows nothing.
void MostrarExcepcionNoTratada(const std::function<void()>& Trabajo);
