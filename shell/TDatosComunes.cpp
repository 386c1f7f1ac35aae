/*
 * Configures the company dataset, the saved-filter dataset and three ODBC query definitions, and
 * opens the datasets and the SEUR connection on request. The constructor stores SQL, options and
 * handlers and publishes the instance through a global pointer; the database is bound later, by
 * Enlazar or lazily from the main window. The opening methods take group, company and user ids
 * from that window, or 0 without one. The SEUR connection has two steps joined by
 * cadenaSeurPendiente_: one checks the file and stores the connection string, the other consumes
 * it and connects. Failures there become status-bar text, except ui::Abort, which passes through.
 */
#include "shell/TDatosComunes.h"

#include "platform/db/error.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/ui/guard.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"

#include <QFileInfo>

#include <utility>

TDatosComunes* DatosComunes = nullptr;

namespace {

// Used when the caller gives an empty folder. It is in Windows form, so it goes through
// files::toLocalPath like a given folder before the file name is appended.
const QString kRutaSeurPorDefecto = QStringLiteral("C:\\KestrelSQL\\seur");
const QString kFicheroSeur = QStringLiteral("DESTINOS_SEUR.mdb");

// Sets a parameter only if the dataset has it, and skips it silently otherwise. AbrirtEmpresas
// relies on this: it offers ParEmpresa, which the SELECT set in the constructor does not contain.
void asignarSiExiste(data::SqlDataSet& ds, const QString& parametro, const QVariant& valor) {
    if (data::Param* p = ds.params().find(parametro)) p->setValue(valor);
}

}  // namespace

TDatosComunes::TDatosComunes(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatosComunes"));

    tEmpresas.setName(QStringLiteral("tEmpresas"));
    // MONEDAS is joined twice, once for each currency of the company. The joins are outer so that
    // a company without a secondary currency or a tax type still appears, with nulls in those
    // columns.
    tEmpresas.setSelectSql(QStringLiteral(
        "SELECT E.*, "
        "MB.CODIGO AS CODIGOMONEDABASE, MB.NOMBRE AS NOMBREMONEDABASE, "
        "MS.CODIGO AS CODIGOMONEDASECUNDARIA, MS.NOMBRE AS NOMBREMONEDASECUNDARIA, "
        "IVA.CODIGO AS CODIGOIVA, IVA.NOMBRE AS NOMBREIVA, IVA.PORCENTAJE AS PORCENTAJEIVA "
        "FROM EMPRESAS E "
        "LEFT OUTER JOIN MONEDAS MB ON MB.IDMONEDAS = E.MONEDABASE "
        "LEFT OUTER JOIN MONEDAS MS ON MS.IDMONEDAS = E.MONEDASECUNDARIA "
        "LEFT OUTER JOIN TABLAIVA IVA ON IVA.IDTABLAIVA = E.TIPOIVA "
        "WHERE E.GRUPOEMPRESAS = :ParGrupoEmpresas "
        "ORDER BY E.CODIGO"));
    dsEmpresas.setDataSet(&tEmpresas);
    dsEmpresas.setAutoEdit(false);

    tFiltrosBusquedas.setName(QStringLiteral("tFiltrosBusquedas"));
    // Returns the shared filters plus the private ones created by the user: user 7 gets a private
    // row with USUARIOALTA = 7 but not one of user 8. A null PRIVADO matches neither branch, so
    // such a row would be hidden from everybody.
    tFiltrosBusquedas.setSelectSql(QStringLiteral(
        "SELECT F.CAMPOSORDENACION, F.CAMPOSSELECCIONADOS, F.CLAUSULAWHERE, "
        "F.COLUMNASGRIDVISUALIZAR, F.FECHAALTA, F.FECHAMODIFICACION, F.FILTRODEFECTO, "
        "F.IDFILTROSBUSQUEDAS, F.NOMBREFILTRO, F.NOMBREQUERY, F.OBSERVACIONES, F.PRIVADO, "
        "F.USUARIOALTA, F.USUARIOMODIFICACION, "
        "UA.USUARIO AS NOMBREUSUARIOALTA, UM.USUARIO AS NOMBREUSUARIOMODIFICACION "
        "FROM FILTROSBUSQUEDAS F "
        "LEFT OUTER JOIN USUARIOS UA ON UA.IDUSUARIOS = F.USUARIOALTA "
        "LEFT OUTER JOIN USUARIOS UM ON UM.IDUSUARIOS = F.USUARIOMODIFICACION "
        "WHERE (F.PRIVADO = 0) OR (F.PRIVADO = 1 AND F.USUARIOALTA = :Usuario) "
        "ORDER BY F.NOMBREFILTRO, F.NOMBREQUERY"));
    tFiltrosBusquedas.setInsertSql(QStringLiteral(
        "INSERT INTO FILTROSBUSQUEDAS (CAMPOSORDENACION, CAMPOSSELECCIONADOS, CLAUSULAWHERE, "
        "COLUMNASGRIDVISUALIZAR, FECHAALTA, FECHAMODIFICACION, FILTRODEFECTO, IDFILTROSBUSQUEDAS, "
        "NOMBREFILTRO, NOMBREQUERY, OBSERVACIONES, PRIVADO, USUARIOALTA, USUARIOMODIFICACION) "
        "VALUES (:CAMPOSORDENACION, :CAMPOSSELECCIONADOS, :CLAUSULAWHERE, "
        ":COLUMNASGRIDVISUALIZAR, :FECHAALTA, :FECHAMODIFICACION, :FILTRODEFECTO, "
        ":IDFILTROSBUSQUEDAS, :NOMBREFILTRO, :NOMBREQUERY, :OBSERVACIONES, :PRIVADO, "
        ":USUARIOALTA, :USUARIOMODIFICACION)"));
    // The row is found by the key's old value because the SET list also writes the key column;
    // searching by the new value would miss the row if the id had changed.
    tFiltrosBusquedas.setModifySql(QStringLiteral(
        "UPDATE FILTROSBUSQUEDAS SET CAMPOSORDENACION = :CAMPOSORDENACION, "
        "CAMPOSSELECCIONADOS = :CAMPOSSELECCIONADOS, CLAUSULAWHERE = :CLAUSULAWHERE, "
        "COLUMNASGRIDVISUALIZAR = :COLUMNASGRIDVISUALIZAR, FECHAALTA = :FECHAALTA, "
        "FECHAMODIFICACION = :FECHAMODIFICACION, FILTRODEFECTO = :FILTRODEFECTO, "
        "IDFILTROSBUSQUEDAS = :IDFILTROSBUSQUEDAS, NOMBREFILTRO = :NOMBREFILTRO, "
        "NOMBREQUERY = :NOMBREQUERY, OBSERVACIONES = :OBSERVACIONES, PRIVADO = :PRIVADO, "
        "USUARIOALTA = :USUARIOALTA, USUARIOMODIFICACION = :USUARIOMODIFICACION "
        "WHERE IDFILTROSBUSQUEDAS = :OLD_IDFILTROSBUSQUEDAS"));
    tFiltrosBusquedas.setDeleteSql(QStringLiteral(
        "DELETE FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = :OLD_IDFILTROSBUSQUEDAS"));
    tFiltrosBusquedas.setGenerator(QStringLiteral("GENIDFILTROSBUSQUEDAS"),
                                   QStringLiteral("IDFILTROSBUSQUEDAS"));
    tFiltrosBusquedas.ControlTransacciones = true;
    tFiltrosBusquedas.CommitOnPost = true;
    tFiltrosBusquedas.CommitOnDelete = false;
    tFiltrosBusquedas.AvisoCommit = true;
    tFiltrosBusquedas.TextoAvisoCommit =
        QStringLiteral("¿Confirma los cambios para el Grupo de los Filtros?");
    tFiltrosBusquedas.TextoAvisoRollback = QStringLiteral("¿Confirma la cancelación?");
    tFiltrosBusquedas.ControlAuditoria = true;
    tFiltrosBusquedas.addCalculatedField(QStringLiteral("NombreTablaActuacion"),
                                         data::FieldType::String, 64);
    tFiltrosBusquedas.onCalcFields = [](data::DataSet& ds) {
        // Drops the first character of the query name: "qClientes" shows as "Clientes". An empty
        // or one-character name gives an empty text.
        const QString consulta = ds.fieldByName(QStringLiteral("NOMBREQUERY")).asString();
        ds.fieldByName(QStringLiteral("NombreTablaActuacion")).setValue(consulta.mid(1));
    };
    // A new filter starts as shared. The explicit 0 also keeps it visible, since the SELECT tests
    // PRIVADO against 0 and 1 and a null would fail both.
    tFiltrosBusquedas.onNewRecord = [](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("PRIVADO")).setValue(0);
    };
    dsFiltrosBusquedas.setDataSet(&tFiltrosBusquedas);

    // The first marker is compared with LIKE, so the caller may pass a postcode pattern with
    // wildcards; the service must match exactly.
    qDatosSEUR1 = {QStringLiteral("qDatosSEUR1"),
                   QStringLiteral("SELECT CPOSTALPC.Cp, CPOSTALPC.IdDestino, DESTINOS.IdServicio, "
                                  "DESTINOS.Descripcion, DESTINOS.Muelle "
                                  "FROM CPOSTALPC INNER JOIN DESTINOS "
                                  "ON CPOSTALPC.IdDestino = DESTINOS.IdDestino "
                                  "WHERE CPOSTALPC.Cp LIKE ? AND DESTINOS.IdServicio = ? "
                                  "ORDER BY CPOSTALPC.Cp"),
                   {QStringLiteral("ParCodigoPostal"), QStringLiteral("ParCodigoServicio")}};
    qDatosSEUR = {QStringLiteral("qDatosSEUR"),
                  QStringLiteral("SELECT * FROM CPOSTALPC WHERE CODIGO_POSTAL = ? AND PAIS = ? "
                                 "AND POBLACION = ? ORDER BY CODIGO_POSTAL"),
                  {QStringLiteral("ParCodigoPostal"), QStringLiteral("ParPais"),
                   QStringLiteral("ParPoblacion")}};
    qDatosDestinoSEUR = {QStringLiteral("qDatosDestinoSEUR"),
                         QStringLiteral("SELECT * FROM DESTINOS WHERE DESTINO = ? AND "
                                        "PLATAFORMA = ? AND SERVICIO = ? AND PRODUCTO = ? "
                                        "ORDER BY DESTINO"),
                         {QStringLiteral("ParDestino"), QStringLiteral("ParPlataforma"),
                          QStringLiteral("ParServicio"), QStringLiteral("ParProducto")}};

    DatosComunes = this;
}

TDatosComunes::~TDatosComunes() {
    // The pointer is cleared only if it still names this object, so destroying an older instance
    // does not unhook a newer one.
    if (DatosComunes == this) DatosComunes = nullptr;
}

void TDatosComunes::Enlazar(db::Database& BaseDatos, db::Transaction& Transaccion) {
    for (data::SqlDataSet* ds : {static_cast<data::SqlDataSet*>(&tEmpresas),
                                 static_cast<data::SqlDataSet*>(&tFiltrosBusquedas)}) {
        // An open dataset is closed before its database and transaction change, and it stays
        // closed: whoever rebinds must open it again.
        if (ds->active()) ds->close();
        ds->setDatabase(&BaseDatos);
        ds->setTransaction(&Transaccion);
    }
}

void TDatosComunes::enlazarConPrincipal() {
    // Looking at tEmpresas is enough for both datasets, because Enlazar binds them together. An
    // existing binding is kept, and without a main window nothing is bound.
    if (tEmpresas.database() || !FormPrincipalTransportes) return;
    Enlazar(FormPrincipalTransportes->BaseDatosKESTREL, FormPrincipalTransportes->IBTTransportes);
}

void TDatosComunes::AbrirtEmpresas() {
    try {
        enlazarConPrincipal();
        tEmpresas.close();
        const int IdGrupo = FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
        const int IdEmpresa = FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0;
        asignarSiExiste(tEmpresas, QStringLiteral("ParGrupoEmpresas"), IdGrupo);
        asignarSiExiste(tEmpresas, QStringLiteral("ParEmpresa"), IdEmpresa);
        tEmpresas.open();
        // Runs after the open, since it searches the rows just read. The result is not checked, so
        // a company missing from the group raises no message.
        tEmpresas.locate(QStringLiteral("IDEMPRESAS"), IdEmpresa);
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception&) {
        Aviso(QStringLiteral("Error al abrir tabla Empresas."));
    }
}

// Unlike AbrirtEmpresas, this has no handler of its own: a failure to open goes to the caller.
void TDatosComunes::AbrirtFiltrosBusquedas() {
    enlazarConPrincipal();
    tFiltrosBusquedas.close();
    const int IdUsuario = FormPrincipalTransportes ? FormPrincipalTransportes->IdUsuario : 0;
    asignarSiExiste(tFiltrosBusquedas, QStringLiteral("Usuario"), IdUsuario);
    tFiltrosBusquedas.open();
    tFiltrosBusquedas.IdUsuarioActivo = IdUsuario;
}

QString TDatosComunes::ControladorODBC() {
    const files::IniFile ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    const QString controlador =
        ini.readString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC")).trimmed();
    return controlador.isEmpty() ? QStringLiteral("MDBTools") : controlador;
}

QString TDatosComunes::AtributoBaseDatos(const QString& Controlador) {
    // Matches on the prefix, ignoring case: "sqlite3" gives Database, while "MDBTools" gives DBQ.
    return Controlador.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)
               ? QStringLiteral("Database")
               : QStringLiteral("DBQ");
}

void TDatosComunes::ConectarBDSeur(const QString& RutaPorDefecto) {
    // If the check fails it leaves no pending string, so the second step does nothing and the user
    // sees one message.
    PrepararBDSeur(RutaPorDefecto);
    AbrirBDSeurPendiente();
}

void TDatosComunes::PrepararBDSeur(const QString& RutaPorDefecto) {
    // Cleared first so that a failed check cannot leave the string of an earlier folder waiting to
    // be connected.
    cadenaSeurPendiente_.clear();
    try {
        ADOConnection.close();
        const QString Ruta = RutaPorDefecto.isEmpty() ? kRutaSeurPorDefecto : RutaPorDefecto;
        QString Carpeta = files::toLocalPath(Ruta);
        // Both "/x/seur" and "/x/seur/" end up as "/x/seur/DESTINOS_SEUR.mdb".
        if (!Carpeta.endsWith(QLatin1Char('/'))) Carpeta += QLatin1Char('/');
        const QString BaseDatosPorDefecto = Carpeta + kFicheroSeur;
        const QString Controlador = ControladorODBC();
        // Built before anything is looked up, so a refused folder touches nothing.
        const QString Cadena =
            odbc::connectionString(Controlador, AtributoBaseDatos(Controlador), BaseDatosPorDefecto);
        // Some drivers create a missing file; the destinations file is only read.
        if (!QFileInfo(BaseDatosPorDefecto).isFile())
            throw odbc::Error(QStringLiteral("No existe el fichero ") + BaseDatosPorDefecto);
        cadenaSeurPendiente_ = Cadena;
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        AvisarFalloBDSeur(E);
    }
}

void TDatosComunes::AbrirBDSeurPendiente() {
    if (cadenaSeurPendiente_.isEmpty()) return;
    // one try, as the start-up made: a failed one leaves the program without the file
    const QString Cadena = std::exchange(cadenaSeurPendiente_, QString());
    try {
        // A connection that is already open is kept, but the callback below still runs.
        if (!ADOConnection.isOpen()) ADOConnection.open(Cadena, true);
        if (AlConectarBDSeur) AlConectarBDSeur();
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        AvisarFalloBDSeur(E);
    }
}

void TDatosComunes::AvisarFalloBDSeur(const std::exception& E) {
    const QString Texto =
        QStringLiteral("No se pudo conectar a la BD. de SEUR: ") + MensajeExcepcion(E);
    // Without a main window the text is dropped; the failure is not thrown on.
    if (FormPrincipalTransportes) FormPrincipalTransportes->EstablecerTextoEstado(Texto);
}
