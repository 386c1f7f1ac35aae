/*
 * Resolves a postal code and town to a SEUR route from two database tables held in memory. A
 * lookup makes sure the tables are loaded, tries the full code and then its first five characters,
 * and while neither gives a route asks for another town and tries again. The picker's outcome
 * travels through the CancelarProceso member, which the loop clears before each request and reads
 * after it.
 */
#include "couriers/seur/TDatosSEUR.h"

#include "couriers/seur/TFormVentanaBuscarLocalidadesSeur.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/mensajes.h"

#include <stdexcept>

TDatosSEUR* DatosSEUR = nullptr;

TDatosSEUR::TDatosSEUR(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatosSEUR"));
    // The newest module becomes the global one; the destructor clears the pointer only if it still
    // points here, so destroying an older module leaves a newer one registered.
    DatosSEUR = this;
    if (!DatosComunes) return;
    DatosComunes->AlConectarBDSeur = [this] { CargarDestinos(); };
    // the start-up connected the file before this module existed
    if (DatosComunes->ADOConnection.isOpen()) {
        try {
            CargarDestinos();
        } catch (const std::exception&) {
            // the first lookup reads it again and reports what fails
        }
    }
}

TDatosSEUR::~TDatosSEUR() {
    // The hook captured this object; left set, the next connection of the SEUR file would call
    // into a destroyed module.
    if (DatosComunes) DatosComunes->AlConectarBDSeur = nullptr;
    if (DatosSEUR == this) DatosSEUR = nullptr;
}

void TDatosSEUR::CargarDestinos() {
    // Emptied first, so a closed connection or a failed SELECT leaves no rows of an earlier file
    // behind. Both SELECTs finish before Cargar is entered.
    destinos_.Vaciar();
    if (!DatosComunes || !DatosComunes->ADOConnection.isOpen())
        throw odbc::Error(QStringLiteral("No hay conexión con la BD. de SEUR."));
    odbc::Connection& C = DatosComunes->ADOConnection;
    destinos_.Cargar(C.select(QStringLiteral("SELECT * FROM CPOSTALPC")),
                     C.select(QStringLiteral("SELECT * FROM DESTINOS")));
}

void TDatosSEUR::asegurarDestinos() {
    // the start-up only checked the file: the first lookup connects it (and reads it)
    if (DatosComunes) DatosComunes->AbrirBDSeurPendiente();
    // Rows in memory are not enough: with the connection closed this goes on to CargarDestinos,
    // which throws the odbc::Error that BuscarRuta shows.
    if (destinos_.Cargado() && DatosComunes && DatosComunes->ADOConnection.isOpen()) return;
    CargarDestinos();
}

void TDatosSEUR::buscarUnaVez(const QString& CP, const QString& Pais, const QString& Localidad,
                              int Producto, int Servicio, RutaSEUR& Ruta) {
    // Delegation and platform are overwritten even when nothing matches, so a retry never keeps
    // half of an earlier attempt. The line fields change only once the route is resolved.
    const CodigoPostalSEUR* c = destinos_.BuscarCodigoPostal(CP, Pais, Localidad);
    Ruta.Delegacion = c ? c->Delegacion : QString();
    Ruta.Plataforma = c ? c->Plataforma : QString();
    if (!Ruta.Resuelta()) return;
    // The destination key is numeric, so a delegation "08" is looked up as 8.
    const DestinoSEUR* d = destinos_.BuscarDestino(Ruta.Delegacion.toInt(), Ruta.Plataforma.toInt(),
                                                   Servicio, Producto);
    // A missing destination row does not undo the route: it stays resolved with transport line "0"
    // and empty load line and platform name, and no picker opens.
    Ruta.LineaTransporte = d ? d->LineaTransporte : QStringLiteral("0");
    Ruta.LineaCarga = d ? d->LineaCarga : QString();
    Ruta.PlataformaDestino = d ? d->Descripcion : QString();
}

RutaSEUR TDatosSEUR::BuscarRuta(const QString& CPDestino, const QString& CodigoPais,
                                const QString& Localidad, const QString& OrigenDestino,
                                int Producto, int Servicio, int IdAlbaran_Aux) {
    RutaSEUR Ruta;
    Ruta.Localidad = Localidad;
    // Each turn searches with another town. The loop has no turn limit: it ends on a resolved
    // route, a cancelled picker or a database error.
    for (;;) {
        try {
            asegurarDestinos();
            buscarUnaVez(CPDestino, CodigoPais, Ruta.Localidad, Producto, Servicio, Ruta);
            if (!Ruta.Resuelta()) {
                // A code such as "28001-12" is tried again as "28001"; one of five characters or
                // fewer is searched again unchanged.
                buscarUnaVez(CPDestino.left(5), CodigoPais, Ruta.Localidad, Producto, Servicio,
                             Ruta);
                if (!Ruta.Resuelta()) {
                    // These blanks remain in the result if the user then cancels, since cancelling
                    // clears only delegation and platform.
                    Ruta.LineaTransporte = QStringLiteral(" ");
                    Ruta.LineaCarga = QStringLiteral(" ");
                }
            }
        } catch (const odbc::Error& E) {
            MostrarAviso(QStringLiteral("Error: "), E.message());
            return Ruta;
        }
        if (Ruta.Resuelta()) return Ruta;
        CancelarProceso = false;
        QString Nueva;
        BuscarActualizarDatosEtiquetasSeur(IdAlbaran_Aux, CPDestino, CodigoPais, Ruta.Localidad,
                                           OrigenDestino, Nueva);
        if (CancelarProceso) {
            // One of the two may have been filled without the other; clearing both makes the
            // cancelled route plainly empty.
            Ruta.Delegacion.clear();
            Ruta.Plataforma.clear();
            return Ruta;
        }
        Ruta.Localidad = Nueva;
    }
}

void TDatosSEUR::BuscarCodigoPlazaDestino(const QString& CPDestino, const QString& CodigoPais,
                                          const QString& LocalidadRemitente,
                                          const QString& OrigenDestino, int Producto, int Servicio,
                                          int IdAlbaran_Aux, QString& DelegacionDestino,
                                          QString& Plataforma, QString& LineaCarga,
                                          QString& LineaTransporte, QString& PlataformaDestino) {
    const RutaSEUR R = BuscarRuta(CPDestino, CodigoPais, LocalidadRemitente, OrigenDestino,
                                  Producto, Servicio, IdAlbaran_Aux);
    DelegacionDestino = R.Delegacion;
    Plataforma = R.Plataforma;
    LineaCarga = R.LineaCarga;
    LineaTransporte = R.LineaTransporte;
    PlataformaDestino = R.PlataformaDestino;
}

void TDatosSEUR::BuscarActualizarDatosEtiquetasSeur(
    int IdAlbaran_Aux, const QString& CodigoPostalDestino, const QString& CPais,
    const QString& LocalidadCliente, const QString& OrigenDestino, QString& LocalidadActualizada) {
    if (SelectorLocalidades) {
        CancelarProceso =
            SelectorLocalidades(IdAlbaran_Aux, CodigoPostalDestino, CPais, LocalidadCliente,
                                OrigenDestino, LocalidadActualizada);
        return;
    }
    // The picker is local, so its town and cancel flag are copied out before it is destroyed on
    // return.
    TFormVentanaBuscarLocalidadesSeur Picker;
    Picker.IdAlbaranVenta_Aux = IdAlbaran_Aux;
    Picker.Origen_Destino = OrigenDestino;
    Picker.MostrarBusqueda(CodigoPostalDestino, LocalidadCliente);
    Picker.CargarRxLocalidades(CodigoPostalDestino, CPais);
    Picker.Ejecutar();
    LocalidadActualizada = Picker.NuevaLocalidad;
    CancelarProceso = Picker.CancelarProceso;
}

QList<CodigoPostalSEUR> TDatosSEUR::qConsultaCPSeur(const QString& CodigoPostal,
                                                    const QString& Pais) {
    asegurarDestinos();
    // The matches are pointers to rows; returning copies keeps the caller's list valid after a
    // later reload empties the tables.
    QList<const CodigoPostalSEUR*> Filas = destinos_.CodigosPostales(CodigoPostal, Pais);
    if (Filas.isEmpty()) Filas = destinos_.CodigosPostales(CodigoPostal.left(5), Pais);
    QList<CodigoPostalSEUR> Copia;
    for (const CodigoPostalSEUR* f : Filas) Copia << *f;
    return Copia;
}

double TDatosSEUR::BuscarImporteReembolso(int Albaran) {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    return Datos->BuscarImporteReembolso(Albaran);
}

int TDatosSEUR::ContadorSEUR(int Peticion, int Numero) {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    return Datos->ContadorSEUR(Peticion, Numero);
}
