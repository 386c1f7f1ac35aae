// Program entry: the host starts the module with positional arguments. Each part above the
// shell puts its windows in the shell's tables here, before anything is created.
#include "couriers/TFormEtiquetaYaImpresa.h"
#include "couriers/correosexpress/TFormConfiguracionEnviosCorreosExpress.h"
#include "couriers/mrw/TFormConfiguracionMRW.h"
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/TFormConfiguracionEnviosSEUR.h"
#include "couriers/tipsa/TFormConfiguracionEnviosTIPSA.h"
#include "output/TDatosInformes.h"
#include "output/TFormMantenimientoEtiquetas.h"
#include "output/TFormGenerarEtiquetasSeur.h"
#include "output/TFormExportacionExcell.h"
#include "output/TFormMantenimientoListados.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/translation.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/rutinassistema.h"
#include "shipments/TFormExpediciones.h"
#include "shipments/TFormFacturacion.h"
#include "shipments/TFormMantenimientoZonas.h"
#include "shipments/etiquetasseurfichero.h"

#include <QApplication>

int main(int argc, char** argv) {
    // read on another core while the application starts; the faces wait for it
    const fonts::ConfigurationAhead configuracionLetras;
    // the engine opens the host's database while the application and the windows below are
    // made; destroyed after the main window, which takes it. Read from the command line as the
    // application will read it (the host passes no options of Qt's; with one, the names would
    // differ and the window would attach on its own)
    QStringList argumentos;
    for (int i = 1; i < argc; ++i) argumentos << QString::fromLocal8Bit(argv[i]);
    const std::unique_ptr<db::AttachAhead> conexion =
        TFormPrincipalTransportes::AnticiparConexion(argumentos);
    QApplication app(argc, argv);
    argumentos = app.arguments().mid(1);
    // its answer does not stop the start-up: several instances may run side by side
    ComprobarInstanciaPrevia();
    // the faces every page is printed in, whatever this machine has installed
    fonts::registerFaces();
    QApplication::setApplicationName(QStringLiteral("Transportes"));
    ui::loadQtTranslation();
    InstalarTratamientoErrores();
    InstalarPreguntasDatos();
    RegistrarVentanaExpediciones();
    RegistrarVentanaFacturacion();
    RegistrarPreguntaYaGrabada();
    RegistrarVentanaMRW();
    RegistrarVentanaSEUR();
    RegistrarEtiquetasSEURFichero();
    RegistrarVentanaCorreosExpress();
    RegistrarVentanaTIPSA();
    RegistrarMantenimientoListados();
    RegistrarMantenimientoZonas();
    RegistrarMantenimientoEtiquetas();
    RegistrarVistaPrevia();
    RegistrarEtiquetasSEUR();
    RegistrarExportacionExcel();

    // created in this order, as every module expects the ones before it
    TDatos datos;
    TDatosInformes datosInformes;
    TDatosComunes datosComunes;
    TFormPrincipalTransportes principal(argumentos);
    TDatosSEUR datosSEUR;

    if (principal.TerminacionSolicitada()) return app.exec();
    principal.showMaximized();
    return app.exec();
}
