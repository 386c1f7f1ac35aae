#include "shell/TFormPrincipalTransportes.h"

#include "components/TvdIBQuery.h"
#include "components/contenedor/tvdformcontainer.h"
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/files/appfolder.h"
#include "platform/ui/guard.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/actualizacionesquema.h"
#include "shell/argumentos.h"
#include "shell/rutinas.h"
#include "shell/rutinasventanas.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStatusBar>
#include <QTimer>

TFormPrincipalTransportes* FormPrincipalTransportes = nullptr;

namespace {

const QString kTituloAplicacion = QStringLiteral("Transportes");

}  // namespace

void TerminarAplicacion() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MostrarExcepcionNoTratada(const std::function<void()>& Trabajo) {
    try {
        Trabajo();
    } catch (const ui::Abort&) {
    } catch (const EConvertError& E) {
        ui::messages().error(kTituloAplicacion, E.Mensaje());
    } catch (const std::exception& E) {
        ui::messages().error(kTituloAplicacion, MensajeExcepcion(E));
    }
}

TFormPrincipalTransportes::TFormPrincipalTransportes(const QStringList& Argumentos, QWidget* parent)
    : QMainWindow(parent),
      IBTTransportes(BaseDatosKESTREL, db::TransactionOptions::sharedHost()),
      argumentos_(Argumentos) {
    setObjectName(QStringLiteral("FormPrincipalTransportes"));
    FormPrincipalTransportes = this;
    IBTTransportes.setAutoStop(db::AutoStop::CommitRetaining);
    Despacho.LeerEstadoEtiqueta = [](Mensajeria mensajeria, int IdDocumento) {
        return Datos ? Datos->LeerEstadoEtiqueta(mensajeria, IdDocumento) : EstadoEtiqueta{};
    };
    Despacho.PreguntarYaGrabada = &PreguntarYaGrabada;
    Despacho.CrearVentanaEtiqueta = &CrearVentanaMensajeria;
    Despacho.HayVentanaEtiqueta = &HayVentanaMensajeria;
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    FormContainer = new TvdFormContainer(this);
    FormContainer->setObjectName(QStringLiteral("FormContainer"));
    setCentralWidget(FormContainer);
    ConectarVentanasDespacho(Despacho);
    MostrarExcepcionNoTratada([this] { FormCreate(); });
}

TFormPrincipalTransportes::~TFormPrincipalTransportes() {
    try {
        Desconectar();
    } catch (...) {
    }
    if (FormPrincipalTransportes == this) FormPrincipalTransportes = nullptr;
}

void TFormPrincipalTransportes::FormCreate() {
    setWindowState(Qt::WindowMaximized);
    if (argumentos_.isEmpty()) {
        ui::messages().notice(kTituloAplicacion,
                              QStringLiteral("Esta aplicación sólo puede ejecutarse desde Kestrel SQL."));
        terminacionSolicitada_ = true;
        TerminarAplicacion();
        return;
    }
    CargarFondo(files::applicationFolder() + QStringLiteral("/FondoPrincipalTransporte.jpg"));

    IdEmpresa = ConvertirEntero(Argumento(argumentos_, 1));
    IdGrupoEmpresas = ConvertirEntero(Argumento(argumentos_, 2));
    NombreBaseDatos = Argumento(argumentos_, 3);
    IdUsuario = ConvertirEntero(Argumento(argumentos_, 4));
    Usuario = Argumento(argumentos_, 5);
    Password = Argumento(argumentos_, 6);

    Funcion = FuncionDeModo(Argumento(argumentos_, 8));
    if (Funcion == FuncionExpediciones) IdExpedicionParametro = ConvertirEntero(Argumento(argumentos_, 9));

    IdAgenciaParametro = ConvertirEntero(Argumento(argumentos_, 10));
    IdAlmacenParametro = ConvertirEntero(Argumento(argumentos_, 11));
    CodigoAlmacenParametro = Argumento(argumentos_, 12);

    ConectarBaseDatosKestrel();
    EsquemaActualizacion();
    ConectarBaseDatosCodigosPostales();
    ConectarBaseDatosSEUR();
    if (DatosComunes && !DatosComunes->tEmpresas.active()) DatosComunes->AbrirtEmpresas();
}

void TFormPrincipalTransportes::ConectarBaseDatosKestrel() {
    try {
        BaseDatosKESTREL.attach(NombreBaseDatos, Usuario, Password);
    } catch (const std::exception& E) {
        EstablecerTextoEstado(QStringLiteral("No se pudo conectar a la BD. de Kestrel SQL: ") +
                              MensajeExcepcion(E));
    }
}

TActualizacionEsquema TFormPrincipalTransportes::Actualizacion() {
    TActualizacionEsquema Actualizacion(BaseDatosKESTREL, IBTTransportes);
    Actualizacion.EstablecerConexion(NombreBaseDatos, Usuario, Password);
    return Actualizacion;
}

void TFormPrincipalTransportes::EsquemaActualizacion() {
    // Without a connection the first version check fails here, and the rest of the creation
    // is skipped.
    Actualizacion().EsquemaActualizacion();
}

bool TFormPrincipalTransportes::VersionPendiente(const QString& Version) {
    return Actualizacion().VersionPendiente(Version);
}

void TFormPrincipalTransportes::EjecutarSentenciaActualizacion(const QString& Sentencia,
                                                               QString& Error) {
    Actualizacion().EjecutarSentenciaActualizacion(Sentencia, Error);
}

void TFormPrincipalTransportes::ConectarBaseDatosCodigosPostales() {
    if (!Datos) return;
    try {
        if (Datos->BaseDatosCodigosPostales.attached()) {
            Datos->IBTransaccionCodigosPostales.commit();
            Datos->BaseDatosCodigosPostales.detach();
        }
        Datos->BaseDatosCodigosPostales.attach(NombreBaseDatosCodigosPostales(NombreBaseDatos),
                                               Usuario, Password);
        Datos->IBTransaccionCodigosPostales.start();
    } catch (const std::exception& E) {
        EstablecerTextoEstado(QStringLiteral("No se pudo conectar a la BD. de Códigos Postales: ") +
                              MensajeExcepcion(E));
    }
}

void TFormPrincipalTransportes::ConectarBaseDatosSEUR() {
    if (!Datos || !DatosComunes) return;
    Datos->Enlazar(BaseDatosKESTREL, IBTTransportes);
    DatosComunes->Enlazar(BaseDatosKESTREL, IBTTransportes);
    try {
        TvdIBDataSet& Ajustes = Datos->tAgenciasIntegracion;
        Ajustes.close();
        Ajustes.setParam(QStringLiteral("EMPRESA"), IdEmpresa);
        Ajustes.setParam(QStringLiteral("CLAVEINTEGRACION"), QStringLiteral("01"));
        Ajustes.open();
        const QString Ruta = Ajustes.isEmpty()
                                 ? QStringLiteral("C:\\KestrelSQL\\seur")
                                 : Ajustes.fieldByName(QStringLiteral("RUTAFICHEROENVIO")).asString();
        DatosComunes->ConectarBDSeur(Ruta);
        Ajustes.close();
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        EstablecerTextoEstado(QStringLiteral("No se pudo conectar a la BD. de SEUR: ") +
                              MensajeExcepcion(E));
    }
}

void TFormPrincipalTransportes::CargarFondo(const QString& Fichero) {
    // a picture that cannot be read leaves the background empty, without a word
    FormContainer->LoadPicture(Fichero);
}

void TFormPrincipalTransportes::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (mostrado_) return;
    mostrado_ = true;
    MostrarExcepcionNoTratada([this] { FormShow(); });
    if (qEnvironmentVariable("RUVALO_SALIR_TRAS_INICIO") == QLatin1String("1"))
        QTimer::singleShot(0, this, &QWidget::close);
}

void TFormPrincipalTransportes::FormShow() {
    QString NombreEmpresa, NombreGrupoEmpresas;
    {
        // created for this look-up and freed in every case
        TvdIBQuery Consulta(&BaseDatosKESTREL, &IBTTransportes);
        Consulta.setName(QStringLiteral("ConsultaTitulo"));
        Consulta.setSelectSql(
            QStringLiteral("SELECT E.NOMBRE AS NombreEmpresa, G.NOMBRE AS NombreGrupoEmpresas "
                           "FROM EMPRESAS E, GRUPOSEMPRESAS G "
                           "WHERE E.IDEMPRESAS = %1 AND G.IDGRUPOSEMPRESAS = %2")
                .arg(IdEmpresa)
                .arg(IdGrupoEmpresas));
        try {
            Consulta.open();
            NombreEmpresa = Consulta.fieldByName(QStringLiteral("NombreEmpresa")).asString();
            NombreGrupoEmpresas =
                Consulta.fieldByName(QStringLiteral("NombreGrupoEmpresas")).asString();
            Consulta.close();
        } catch (const db::Error& E) {
            TratarErrorBD(E);
        } catch (const ui::Abort&) {
            throw;
        } catch (const std::exception& E) {
            TratarExcepcion(E);
        }
    }
    const QString Titulo = QStringLiteral("Ruvalo        ") + NombreEmpresa +
                           QStringLiteral("        ") + NombreGrupoEmpresas;
    setWindowTitle(Titulo);
    DespacharModo();
}

void TFormPrincipalTransportes::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        ui::headlessLine(QStringLiteral("TITULO"), windowTitle());
}

void TFormPrincipalTransportes::DespacharModo() {
    const DespachoModos& d = Despacho;
    switch (Funcion) {
    case FuncionZonas:
        if (d.AbrirMantenimientoZonas) d.AbrirMantenimientoZonas(IdAgenciaParametro, IdAlmacenParametro);
        break;
    case FuncionEtiquetas: {
        const int IdAlbaranAux = ConvertirEntero(Argumento(argumentos_, 9));
        if (d.AbrirMantenimientoEtiquetas) d.AbrirMantenimientoEtiquetas(IdAlbaranAux);
        break;
    }
    case FuncionExpediciones:
        if (d.AbrirExpediciones) d.AbrirExpediciones(IdExpedicionParametro, QString(), false);
        break;
    case FuncionSEUR:
        ImprimirEtiquetasSEUR(ConvertirEntero(Argumento(argumentos_, 9)),
                              ConvertirDecimal(Argumento(argumentos_, 13)));
        break;
    case FuncionEnvioTIPSAAlbaran: EnviarAlbaranTIPSA(ConvertirEntero(Argumento(argumentos_, 13))); break;
    case FuncionEtiquetaTIPSA: EtiquetaTIPSA(Argumento(argumentos_, 13)); break;
    case FuncionBorrarEnvioTIPSA: BorrarEnvioTIPSA(Argumento(argumentos_, 13)); break;
    case FuncionEnvioTIPSARMA: EnviarRMATIPSA(ConvertirEntero(Argumento(argumentos_, 13))); break;
    case FuncionEtiquetaCorreosExpress:
        EtiquetaCORREOSEXPRESS(ConvertirEntero(Argumento(argumentos_, 13)));
        break;
    case FuncionEtiquetaMRW: EtiquetaMRW(ConvertirEntero(Argumento(argumentos_, 13))); break;
    case FuncionEtiquetaSEURWS: EtiquetaSEUR_WS(ConvertirEntero(Argumento(argumentos_, 13))); break;
    default: break;
    }
}

void TFormPrincipalTransportes::ImprimirEtiquetasSEUR(int IdAlbaran_Aux, double PesoTotalExpedicion) {
    if (!Despacho.ImprimirEtiquetasSEUR) return;
    Despacho.ImprimirEtiquetasSEUR(IdAlbaran_Aux, PesoTotalExpedicion);
    close();
}

void TFormPrincipalTransportes::EnviarAlbaranTIPSA(int IdAlbaran) { ::EnviarAlbaranTIPSA(Despacho, IdAlbaran); }
void TFormPrincipalTransportes::EnviarRMATIPSA(int IdRMA) { ::EnviarRMATIPSA(Despacho, IdRMA); }
void TFormPrincipalTransportes::EtiquetaTIPSA(const QString& CodAlbaran) { ::EtiquetaTIPSA(Despacho, CodAlbaran); }
void TFormPrincipalTransportes::BorrarEnvioTIPSA(const QString& CodAlbaran) {
    ::BorrarEnvioTIPSA(Despacho, CodAlbaran);
}
void TFormPrincipalTransportes::EtiquetaCORREOSEXPRESS(int IdDocumento) {
    EjecutarModoEtiqueta(Despacho, Mensajeria::CorreosExpress, IdDocumento);
}
void TFormPrincipalTransportes::EtiquetaMRW(int IdDocumento) {
    EjecutarModoEtiqueta(Despacho, Mensajeria::MRW, IdDocumento);
}
void TFormPrincipalTransportes::EtiquetaSEUR_WS(int IdDocumento) {
    EjecutarModoEtiqueta(Despacho, Mensajeria::SEUR, IdDocumento);
}

void TFormPrincipalTransportes::EstablecerTextoEstado(const QString& Texto) {
    statusBar()->showMessage(Texto);
    ui::headlessLine(QStringLiteral("ESTADO"), Texto);
}

QString TFormPrincipalTransportes::TextoEstado() const { return statusBar()->currentMessage(); }

void TFormPrincipalTransportes::Desconectar() {
    if (!BaseDatosKESTREL.attached()) return;
    IBTTransportes.commit();
    BaseDatosKESTREL.detach();
}
