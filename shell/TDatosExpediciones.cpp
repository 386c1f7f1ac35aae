// The shipment list of the shared data module: its memory tables and their handlers, the
// documents of one shipment, grouping and ungrouping, and the freight cost of a shipment.
#include "shell/TDatos.h"

#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"
#include "shell/pesolista.h"
#include "shell/rutinasdatos.h"
#include "shell/vistaexpediciones.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <vector>

#include <cmath>
#include <stdexcept>

namespace {

// Company id handed to the stored procedures as PAREMPRESA; 0 when there is no main window.
int empresaEjecucion() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdEmpresa : 0;
}
// Company group of the run, used by CalcularGastosTransporte to accept only agencies of that
// group; 0 when there is no main window.
int grupoEjecucion() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
}

const QString kErrorCalculo = QStringLiteral("Error en el cálculo del transporte ...");

// Display settings of one field. A null pointer or a false leaves that setting of the field as it
// was, so a table entry can add settings but not undo them.
struct Rotulo {
    const char* campo;
    const char* etiqueta;  // nullptr: the field's name
    const char* formato;   // display format, nullptr: none
    bool centrado;
    bool oculto;
};

const Rotulo kRotulosRxExpediciones[] = {
    {"NombreCliente", "Cliente", nullptr, false, false},
    {"Telefono2", "Movil", nullptr, false, false},
    {"Servicio_Contratado_SEUR", "Servicio Contratado", nullptr, false, false},
    {"ReferenciaAlbaran", "Ref. Albarán", nullptr, false, false},
    {"Clave_Reembolso_SEUR", "Clave Reembolso", nullptr, false, false},
    {"Seleccionar", "Seleccionar", nullptr, false, false},
    {"IdAlbaranesVenta_Aux", "Nº Expedición", nullptr, false, false},
    {"SerieAlbaran", "Albarán", nullptr, true, false},
    {"NumeroAlbaran", "Nº Alb", nullptr, false, false},
    {"Es_RMA", "RMA", nullptr, false, false},
    {"PlataformaDestino_SEUR", "Plataforma Destio SEUR", nullptr, false, false},
    {"FechaEnvio", "Fecha Envío", "dd/mm/yyyy", false, false},
    {"FechaAlbaran", "Fecha Albarán", "dd/mm/yyyy", false, false},
    {"Matricula", "Matrícula", nullptr, false, false},
    {"CodigoAgencia", "Cód. Agencia", nullptr, false, false},
    {"NombreAgencia", "Agencia", nullptr, false, false},
    {"CodigoAlmacen", "Cód. Almacén", nullptr, false, false},
    {"NombreAlmacen", "Almacén", nullptr, false, false},
    {"Peso", nullptr, "#,##0.000", false, false},
    {"COSTE_PORTES", "Coste Portes (Agrupado)", "#,##0.000", false, false},
    {"Previsto", "Coste Portes (Previsto)", "#,##0.000", false, false},
    {"Tracking", nullptr, nullptr, true, false},
    {"Portes", "Portes Pagados", nullptr, false, false},
    {"Entregar_Sabados_SEUR", "Entrega Sabados", nullptr, false, false},
    {"Valor_Reembolso_SEUR", "Importe Reembolso", nullptr, false, false},
    {"ID_CABRMACLIENTE", nullptr, nullptr, false, true},
    {"Es_Cliente_Ocasional", nullptr, nullptr, false, true},
    {"AlbaranVenta", nullptr, nullptr, false, true},
    {"Agrupado", nullptr, nullptr, false, true},
    {"Cliente", "Id Cliente", nullptr, false, true},
};

// Each name must exist in the table, because the field is taken by reference and not tested. Names
// are plain Latin-1, while labels carry accents and are decoded as UTF-8.
void rotular(data::DataSet& tabla, const Rotulo* rotulos, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        data::Field& f = tabla.fieldByName(QString::fromLatin1(rotulos[i].campo));
        if (rotulos[i].etiqueta) f.setDisplayLabel(QString::fromUtf8(rotulos[i].etiqueta));
        if (rotulos[i].formato) f.setDisplayFormat(QString::fromLatin1(rotulos[i].formato));
        if (rotulos[i].centrado) f.setAlignment(Qt::AlignHCenter);
        if (rotulos[i].oculto) f.setVisible(false);
    }
}

// The columns of a document's shipment the recipient routine reads.
const char* const kColumnasDestinatario =
    "AUX.ID_CLIENTEOCASIONAL, AUX.PROVEEDOR, AUX.DESTINATARIO_NOMBRE1, "
    "AUX.DESTINATARIO_POBLACION, AUX.DESTINATARIO_PROVINCIA, AUX.CPDESTINO_TRANSPORTE, "
    "AUX.DESTINATARIO_TELEFONO1, AUX.DESTINATARIO_TELEFONO2, AUX.DESTINATARIO_DIRECCION1, "
    "AUX.DESTINATARIO_MAIL, AUX.DESTINATARIO_PAISCOD ";

// A document or shipment id as the statements write it: digits only.
QString idSentencia(const QString& texto) {
    // Blank text becomes "0", " 42 " becomes "42", and "12a" throws. The text goes through an
    // integer and back, so what Desagrupar_Albaran joins into its statement is a formatted number
    // and not the caller's string.
    if (texto.trimmed().isEmpty()) return QStringLiteral("0");
    bool ok = false;
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    if (!ok) throw std::invalid_argument("Identificador no válido: " + texto.toStdString());
    return QString::number(n);
}

// A null gives an empty string, which idSentencia later turns into "0".
QString idTexto(const data::Field& f) { return f.isNull() ? QString() : QString::number(f.asInteger()); }

// Runs one statement on the general statement query.
void ejecutar(TvdIBQuery& Consultas, const QStringList& lineas,
              const QList<QPair<QString, QVariant>>& parametros = {}) {
    // Consultas is shared by several methods here, so its previous result is closed before the SQL
    // is replaced. A caller must not expect a result it opened on Consultas to survive this call.
    Consultas.close();
    Consultas.setSelectSql(lineas.join(QLatin1Char('\n')));
    for (const auto& p : parametros) Consultas.setParam(p.first, p.second);
    Consultas.execSQL();
}

// Disables the bound controls for the life of the object. The destructor enables them again, so an
// early return or an exception cannot leave a grid frozen.
struct Desactivar {
    data::DataSet& ds;
    explicit Desactivar(data::DataSet& d) : ds(d) { ds.disableControls(); }
    ~Desactivar() { ds.enableControls(); }
};

// 30/12/1899 is day zero of the Delphi date type, so a stored zero counts as no date, just like a
// null.
bool fechaUtil(const data::Field& f) {
    if (f.isNull()) return false;
    const QDateTime v = f.asDateTime();
    return v.isValid() && v.date() != QDate(1899, 12, 30);
}

// The recipient routine for a table that lacks some of its fields: it fills a scratch row,
// and the fields the table has are copied from it.
void destinatarioEn(data::DataSet& Consulta, data::DataSet& Tabla) {
    static const char* const kCampos =
        "Cliente:I,NombreCliente:S50,Direccion:S1024,Localidad:S35,Provincia:S25,CPostal:S10,"
        "Telefono:S20,Telefono2:S20,Email:S128,Pais:S25";
    // The scratch row is appended but not posted: its values are read back while it is still being
    // inserted, and the table disappears with the function.
    TvdRxMemoryData Destinatario;
    Destinatario.setName(QStringLiteral("Destinatario"));
    DefinirCampos(Destinatario, kCampos);
    Destinatario.open();
    Destinatario.append();
    // The present values of the table are copied in first, so a field that the recipient routine
    // leaves alone returns with the value it had instead of being blanked.
    for (int i = 0; i < Destinatario.fieldCount(); ++i)
        if (const data::Field* f = Tabla.findField(Destinatario.field(i)->fieldName()))
            Destinatario.field(i)->setValue(f->value());
    CargarDatosDestinatario(&Consulta, &Destinatario);
    for (int i = 0; i < Destinatario.fieldCount(); ++i)
        if (data::Field* f = Tabla.findField(Destinatario.field(i)->fieldName()))
            f->setValue(Destinatario.field(i)->value());
}

}  // namespace

void TDatos::PrepararExpediciones() {
    // Needs the fields of the shipment tables to exist already, since they are looked up by name.
    // RxExpedionesAgrupacion is the exception, as its fields are defined further down. Apart from
    // labels and formats, this connects the handlers that turn a tick into a post and a post into
    // a change of the shipment.
    rotular(RxExpediciones, kRotulosRxExpediciones, std::size(kRotulosRxExpediciones));
    RxExpediciones.fieldByName(QStringLiteral("Valor_Reembolso_SEUR"))
        .setEditFormat(QStringLiteral("#,##0.00"));
    RxExpediciones.fieldByName(QStringLiteral("Valor_Seguro_seur"))
        .setEditFormat(QStringLiteral("#,##0.00"));
    RxExpediciones.afterPost = [this](data::DataSet& ds) { RxExpedicionesAfterPost(ds); };
    // The same handler serves three tables. It sets Agrupado to 0 if the table has that field, so
    // a new row counts as not yet grouped.
    RxExpediciones.onNewRecord = [this](data::DataSet& ds) { RxExpedicionesAgrupadasNewRecord(ds); };
    RxExpediciones.fieldByName(QStringLiteral("Seleccionar")).onChange =
        [this](data::Field& f) { RxExpedicionesSeleccionarChange(f); };

    RxExpedicionesAgrupadas.onNewRecord = [this](data::DataSet& ds) {
        RxExpedicionesAgrupadasNewRecord(ds);
    };
    RxExpedicionesDesagrupadas.onNewRecord = [this](data::DataSet& ds) {
        RxExpedicionesAgrupadasNewRecord(ds);
    };
    // a tick of a group row is posted at once; a group being built is posted when complete
    RxExpedicionesAgrupadas_Aux.fieldByName(QStringLiteral("Seleccionar")).onChange =
        [this](data::Field& f) {
            // The Edit state tells a stored row from one under construction:
            // Agrupar_Expediciones_Seleccionadas also sets Seleccionar, but on an appended row
            // that it posts itself.
            if (EjecutarChangeRxExpediciones && f.dataSet()->state() == data::State::Edit)
                f.dataSet()->post();
        };

    // the list's selections are read once, forward: only the current row is kept
    qExpediciones.setUniDirectional(true);
    qExpedicionesRMA.setUniDirectional(true);

    RxExpedionesAgrupacion.setName(QStringLiteral("RxExpedionesAgrupacion"));
    DefinirCampos(RxExpedionesAgrupacion,
            "SerieAlbaran:S20,NumeroAlbaran:I,FechaAlbaran:T,NombreCliente:S20,"
            "ReferenciaAlbaran:S20,Importe:F,FormaEnvio:S20,Es_RMA:H");
    const Rotulo rotulosAgrupacion[] = {
        {"SerieAlbaran", "Albarán", nullptr, false, false},
        {"NumeroAlbaran", "Nº Alb", nullptr, false, false},
        {"FechaAlbaran", "Fecha Albarán", "dd/mm/yyyy", false, false},
        {"NombreCliente", "Cliente", nullptr, false, false},
        {"ReferenciaAlbaran", "Ref. Albarán", nullptr, false, false},
    };
    rotular(RxExpedionesAgrupacion, rotulosAgrupacion, std::size(rotulosAgrupacion));
    dsRxExpedionesAgrupacion.setDataSet(&RxExpedionesAgrupacion);

    qAlbaranes_Expedicion.setName(QStringLiteral("qAlbaranes_Expedicion"));
    // Uses the same output names as the returns query below (CODIGO, NUMERO, ReferenciaAlbaran,
    // NombreCliente and others), so the loaders can read either. NombreClienteAux is a null here
    // just to keep the column present. Renaming a column in one query means renaming it in the
    // other and in the loaders.
    qAlbaranes_Expedicion.setSelectSql(
        QStringLiteral(
            "SELECT SD.CODIGO, AV.NUMERO, AV.FECHAALBARAN, AV.REFERENCIAALBARAN, "
            "AV.IMPORTEALBARAN, AV.FORMAENVIO, AV.CLIENTE, AV.DIRECCIONENVIO, "
            "AV.ALBARANVENTA_AUX AS IdAlbaranesVenta_Aux, ALM.CODIGO AS CodigoAlmacen, "
            "ALM.NOMBRE AS NombreAlmacen, AV.IDALBARANESVENTA AS AlbaranVenta, AV.NUMERO_BULTOS, "
            "AV.NUMERO_PALETS, DE.DIRECCION AS NombreDireccionEnvio, "
            "DE.LOCALIDAD AS LocalidadDireccionEnvio, DE.CODIGOPOSTAL AS CodigoPostalDireccionEnvio, "
            "DE.PROVINCIA AS ProvinciaDireccionEnvio, DE.TELEFONO1 AS TelefonoDireccionEnvio, "
            "DE.TELEFONO2 AS Telefono2DireccionEnvio, DE.EMAIL1 AS EmailDireccionEnvio, "
            "DE.PAIS AS PaisDireccionEnvio, C.CODIGO AS CodigoCliente, C.NOMBRE AS NombreCliente, "
            "C.RAZONSOCIAL AS RazonSocialCliente, C.DIRECCION AS DireccionCliente, "
            "C.LOCALIDAD AS LocalidadCliente, C.CODIGOPOSTAL AS CodigoPostalCliente, "
            "C.PROVINCIA AS ProvinciaCliente, C.TELEFONO1 AS TelefonoCliente, "
            "C.TELEFONO2 AS Telefono2Cliente, C.EMAIL1 AS EmailCliente, C.PAIS AS PaisCliente, "
            "NULL AS NombreClienteAux, ") +
        QString::fromLatin1(kColumnasDestinatario) +
        QStringLiteral(
            "FROM ALBARANESVENTA AV "
            "LEFT OUTER JOIN SERIESDOCUMENTOS SD ON SD.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO "
            "LEFT OUTER JOIN ALMACENES ALM ON ALM.IDALMACENES = AV.ALMACEN "
            "LEFT OUTER JOIN DIRECCIONESENVIO DE ON DE.IDDIRECCIONESENVIO = AV.DIRECCIONENVIO "
            "LEFT OUTER JOIN CLIENTES C ON C.IDCLIENTES = AV.CLIENTE "
            "LEFT OUTER JOIN ALBARANESVENTA_AUX AUX "
            "ON AUX.IDALBARANESVENTA_AUX = AV.ALBARANVENTA_AUX "
            "WHERE AV.ALBARANVENTA_AUX = :ParIdAlbaranAux ORDER BY AV.IDALBARANESVENTA"));

    qRMA_Expedicion.setName(QStringLiteral("qRMA_Expedicion"));
    // R.CLIENTE points to CLIENTES or to AUXCLIENTES depending on CLIENTEOCASIONALSN, so at most
    // one of the two client joins can match; a null flag counts as a normal client. The flag is
    // tested in the ON clauses, not in WHERE, so the return is kept even if neither matches. Name
    // and address come from the return itself.
    qRMA_Expedicion.setSelectSql(
        QStringLiteral(
            "SELECT SD.CODIGO, R.NUMERO, R.IDCABRMA AS AlbaranVenta, "
            "R.IDCABRMA AS IdCabeceraRMAClientes, R.REFERENCIA AS ReferenciaAlbaran, "
            "R.FECHAALTA AS FechaAlbaran, R.FORMAENVIO, R.CLIENTE, R.DIRECCIONENVIO, "
            "R.ALBARANVENTA_AUX AS IdAlbaranesVenta_Aux, R.CLIENTEOCASIONALSN, "
            "ALM.CODIGO AS CodigoAlmacen, ALM.NOMBRE AS NombreAlmacen, R.NUMERO_BULTOS, "
            "R.NUMERO_PALETS, DE.DIRECCION AS NombreDireccionEnvio, "
            "DE.LOCALIDAD AS LocalidadDireccionEnvio, DE.CODIGOPOSTAL AS CodigoPostalDireccionEnvio, "
            "DE.PROVINCIA AS ProvinciaDireccionEnvio, DE.TELEFONO1 AS TelefonoDireccionEnvio, "
            "DE.TELEFONO2 AS Telefono2DireccionEnvio, DE.EMAIL1 AS EmailDireccionEnvio, "
            "DE.PAIS AS PaisDireccionEnvio, R.NOMBRE AS NombreCliente, "
            "R.RAZONSOCIAL AS RazonSocialCliente, R.DIRECCION AS DireccionCliente, "
            "R.LOCALIDAD AS LocalidadCliente, R.CODIGOPOSTAL AS CodigoPostalCliente, "
            "R.PROVINCIA AS ProvinciaCliente, R.TELFCONTACTO AS TelefonoCliente, "
            "C.CODIGO AS CodigoCliente, AUXCLI.CODIGO AS CodigoClienteAux, "
            "AUXCLI.NOMBRE AS NombreClienteAux, ") +
        QString::fromLatin1(kColumnasDestinatario) +
        QStringLiteral(
            "FROM CABECERARMACLIENTES R "
            "LEFT OUTER JOIN SERIESDOCUMENTOS SD ON SD.IDSERIESDOCUMENTOS = R.SERIE "
            "LEFT OUTER JOIN ALMACENES ALM ON ALM.IDALMACENES = R.ALMACEN "
            "LEFT OUTER JOIN DIRECCIONESENVIO DE ON DE.IDDIRECCIONESENVIO = R.ID_DIRECCIONENVIO "
            "LEFT OUTER JOIN CLIENTES C "
            "ON C.IDCLIENTES = R.CLIENTE AND COALESCE(R.CLIENTEOCASIONALSN, 0) = 0 "
            "LEFT OUTER JOIN AUXCLIENTES AUXCLI "
            "ON AUXCLI.IDAUXCLI = R.CLIENTE AND R.CLIENTEOCASIONALSN = 1 "
            "LEFT OUTER JOIN ALBARANESVENTA_AUX AUX "
            "ON AUX.IDALBARANESVENTA_AUX = R.ALBARANVENTA_AUX "
            "WHERE R.ALBARANVENTA_AUX = :ParIdAlbaranAux ORDER BY R.IDCABRMA"));

    IBSQLActualizarIncrementoPortesAlb.setName(QStringLiteral("IBSQLActualizarIncrementoPortesAlb"));
    // Holds an UPDATE although it is set as the select text; CalcularGastosTransporte runs it with
    // execSQL and does not open it.
    IBSQLActualizarIncrementoPortesAlb.setSelectSql(
        QStringLiteral("UPDATE ALBARANESVENTA\nSET PORTES = :ParPORTES\n"
                       "WHERE IDALBARANESVENTA = :ParIdAlbaranVenta;"));
}

void TDatos::EnlazarExpediciones(db::Database& BaseDatos, db::Transaction& Transaccion) {
    for (data::SqlDataSet* ds : {static_cast<data::SqlDataSet*>(&qAlbaranes_Expedicion),
                                 static_cast<data::SqlDataSet*>(&qRMA_Expedicion),
                                 static_cast<data::SqlDataSet*>(&IBSQLActualizarIncrementoPortesAlb)}) {
        // Rebinding needs the query closed, and it is not reopened here: the opening methods do
        // that with a fresh shipment id.
        if (ds->active()) ds->close();
        ds->setDatabase(&BaseDatos);
        ds->setTransaction(&Transaccion);
    }
}

// ---------------------------------------------------------------- the list

void TDatos::CargarRxExpediciones(TvdIBQuery& DSet) {
    // The caller passes an opened query standing on its first row. The guard closes it on each way
    // out: normal end, empty result or exception.
    const auto cerrar = qScopeGuard([&DSet] { DSet.close(); });
    try {
        if (!RxExpediciones.active()) RxExpediciones.open();
        Desactivar controles(RxExpediciones);
        const auto origen = [&](const char* n) -> data::Field& {
            return DSet.fieldByName(QString::fromLatin1(n));
        };
        const auto destino = [&](const char* n) -> data::Field& {
            return RxExpediciones.fieldByName(QString::fromLatin1(n));
        };
        // the plain copies, resolved once
        static const char* const kComunes[][2] = {
            {"IdAlbaranesVenta_Aux", "IDALBARANESVENTA_AUX"}, {"AlbaranVenta", "ALBARANVENTA"},
            {"Bultos", "BULTOS"}, {"Palets_SN", "PALETS"}, {"Numero_Palets", "NUMERO_PALETS"},
            {"Tracking", "TRACKLING"}, {"Portes", "PORTESPAGADOSSN"}, {"Conductor", "CONDUCTOR"},
            {"Matricula", "MATRICULA"}, {"SerieAlbaran", "CODIGOSERIE"}, {"Es_RMA", "ES_RMA"},
            {"CodigoAgencia", "CODIGOAGENCIA"}, {"NombreAgencia", "NOMBREAGENCIA"},
            {"CodigoAlmacen", "CODIGOALMACEN"}, {"NombreAlmacen", "NOMBREALMACEN"},
            {"CPAlmacenOrigen", "CPALMACENORIGEN"}, {"Notas", "NOTAS"}, {"Previsto", "PREVISTO"},
            {"Entregar_Sabados_SEUR", "ENTREGAR_SABADOS_SEUR"},
            {"Clave_Reembolso_SEUR", "CLAVE_REEMBOLSO_SEUR"},
            {"Valor_Reembolso_SEUR", "VALOR_REEMBOLSO_SEUR"},
            {"Clave_Seguro_Seur", "CLAVE_SEGURO_SEUR"}, {"Valor_Seguro_seur", "VALOR_SEGURO_SEUR"},
            {"PlataformaDestino_SEUR", "PLATAFORMADESTINO_SEUR"},
            // the stored SEUR product, so a confirmation writes it back unchanged
            {"Codigo_Producto_SEUR", "CODIGOPRODUCTO_SEUR"},
            {"Nombre_Producto_SEUR", "NOMBREPRODUCTO_SEUR"},
            {"CodigoPaisCliente", "DESTINATARIO_PAISCOD"},
            {"Destinatario_TipoServicio", "DESTINATARIO_TIPOSERVICIO"},
            {"DESTINATARIO_FRECUENCIA", "DESTINATARIO_FRECUENCIA"},
            {"DESTINATARIO_CODIGOPROMOCION", "DESTINATARIO_CODIGOPROMOCION"},
            {"ENTREGAR_SABADOS", "ENTREGAR_SABADOS"}, {"NOTASTRASANPORTE", "NOTASTRASANPORTE"},
            {"REEMBOLSO_IMPORTE", "REEMBOLSO_IMPORTE"}};
        // Fields are resolved to pointers before the loop, so a long list costs one name lookup
        // per column instead of one per row. A misspelt or missing column therefore shows up
        // before a row is added.
        std::vector<std::pair<data::Field*, const data::Field*>> comunes;
        for (const auto& par : kComunes) comunes.emplace_back(&destino(par[0]), &origen(par[1]));
        // The list comes from two queries, told apart by whether a NUMERORMA column is present.
        // The returns query supplies fewer fields: EnvioA, NotasAlbaran and the warehouse address
        // keep their new-row values for a return.
        const bool esListaRMA = DSet.findField(QStringLiteral("NUMERORMA")) != nullptr;
        const char* const kAlbaran[][2] = {
            {"NumeroAlbaran", "NUMEROALBARAN"}, {"FechaAlbaran", "FECHAALBARAN"},
            {"ReferenciaAlbaran", "REFERENCIAALBARAN"}, {"NotasAlbaran", "NOTASALBARAN"},
            {"COSTE_PORTES", "COSTE_PORTES"}, {"EnvioA", "ENVIOA"},
            {"DireccionAlmacen", "DIRECCIONALMACEN"}, {"LocalidadAlmacen", "LOCALIDADALMACEN"},
            {"ProvinciaAlmacen", "PROVINCIAALMACEN"}, {"telefonoAlmacen", "TELEFONOALMACEN"}};
        const char* const kRMA[][2] = {
            {"NumeroAlbaran", "NUMERORMA"}, {"FechaAlbaran", "FECHARMA"},
            {"ReferenciaAlbaran", "REFERENCIARMA"}, {"COSTE_PORTES", "COSTOSPORTESRMA"},
            {"ID_CABRMACLIENTE", "ID_CABRMACLIENTE"}};
        std::vector<std::pair<data::Field*, const data::Field*>> propios;
        if (esListaRMA)
            for (const auto& par : kRMA) propios.emplace_back(&destino(par[0]), &origen(par[1]));
        else
            for (const auto& par : kAlbaran)
                propios.emplace_back(&destino(par[0]), &origen(par[1]));
        const data::Field& Peso = origen("PESO");
        const data::Field& FechaEnvio = origen("FECHAENVIO");
        const data::Field& EsRma = origen("ES_RMA");
        const data::Field& Ocasional = origen("ID_CLIENTEOCASIONAL");
        const data::Field& Servicio = origen("SERVICIO_CONTRATADO_SEUR");
        // The cells of a row being appended are addressed by position, so the target fields are
        // kept as indexes.
        const int dPeso = destino("Peso").index();
        const int dFechaEnvio = destino("FechaEnvio").index();
        const int dEsRmaTexto = destino("Es_RMA_Texto").index();
        const int dOcasional = destino("Es_Cliente_Ocasional").index();
        const int dSeleccionar = destino("Seleccionar").index();
        const int dServicio = destino("Servicio_Contratado_SEUR").index();
        const data::Field& dBultos = destino("Bultos");
        // With no rows there is nothing to add, and the weight setting below is not read from the
        // database.
        if (DSet.eof()) return;
        // read here: the run's SEUR values may not be loaded before the first send
        const bool PesoConDecimales =
            PesoConDecimalesSEUR(DSet.database(), DSet.assignedTransaction());

        // A new row's values as the table's new-record handlers give them, taken once.
        const std::vector<std::pair<int, QVariant>> nueva = ValoresFilaNueva(RxExpediciones);
        const data::Field& Bultos = origen("BULTOS");

        // The rows go in as a load: the per-row insert and post hooks have nothing to do while
        // loading (CargandoRXExpediciones) and the controls are disabled. Values read as they
        // are go across packed.
        const DestinatarioFilas Destinatario(DSet, RxExpediciones);
        // Points to the row under construction. The two lambdas below write through it, so it must
        // be set before Destinatario.Copiar and is valid only inside the current callback.
        data::MemoryDataSet::NewRow* fila = nullptr;
        const DestinatarioFilas::Poner poner = [&](data::Field& d, const QVariant& v) {
            (*fila)[d.index()] = v;
        };
        const DestinatarioFilas::Pasar pasar = [&](data::Field& d, const data::Field& o) {
            fila->copy(d.index(), o);
        };
        bool primera = true;
        // The callback fills one row per call and ends the load by returning false. It moves the
        // query at its start, not at its end, so the first row is not skipped. With two source
        // rows, call 1 reads row 1, call 2 advances and reads row 2, and call 3 advances, meets
        // the end and returns false.
        RxExpediciones.appendRows([&](data::MemoryDataSet::NewRow& v) {
            if (!primera) DSet.next();
            primera = false;
            if (DSet.eof()) return false;
            // Defaults go in first so that the copies below overwrite them; in the other order
            // they would wipe out loaded values.
            for (const auto& [i, valor] : nueva) v[i] = valor;
            for (auto& [d, o] : comunes) v.copy(d->index(), *o);
            v[dPeso] = PesoLista(Peso.asFloat(), PesoConDecimales);
            // Keeps the day without the time. If the source has no usable date, the cell keeps its
            // new-row value.
            if (fechaUtil(FechaEnvio)) v[dFechaEnvio] = FechaEnvio.asDateTime().date();
            v[dEsRmaTexto] = EsRma.asInteger() == 1 ? QStringLiteral("SI") : QStringLiteral("NO");
            for (auto& [d, o] : propios) v.copy(d->index(), *o);
            v[dOcasional] = Ocasional.isNull() ? 0 : 1;
            // Rows arrive ticked, which is why their packages are added to the running total
            // below.
            v[dSeleccionar] = 1;
            const QString servicio = Servicio.isNull() ? QString() : Servicio.asString();
            // A shipment stored without a service is shown with "001".
            v[dServicio] = servicio.isEmpty() ? QStringLiteral("001") : servicio;
            fila = &v;
            Destinatario.Copiar(poner, pasar);
            // the total of the packages as the list holds them
            const QVariant bultos = dBultos.convert(Bultos.value());
            v[dBultos.index()] = bultos;
            // Adds to the total and does not reset it, so two loads in a row accumulate: 12
            // packages of delivery notes and 3 of returns make 15. The fraction of a package count
            // is cut off, as in the tick handler, so adding and subtracting a row agree.
            TotalBultosExpedicion += int(bultos.toDouble());
            return true;
        });
    } catch (const db::Error& E) {
        // Leaves the table out of edit mode before the error is reported, so a half-filled row is
        // not posted later.
        if (RxExpediciones.editing()) RxExpediciones.cancel();
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        if (RxExpediciones.editing()) RxExpediciones.cancel();
        TratarExcepcion(E);
    }
}

void TDatos::RxExpedicionesSeleccionarChange(data::Field& Sender) {
    // a row being loaded is posted by the loader, once all its fields are set
    if (CargandoRXExpediciones) return;
    // Does two things in this order: it corrects the package total, then posts the row. The post
    // runs RxExpedicionesAfterPost, which carries out the effect of the tick.
    data::DataSet& ds = *Sender.dataSet();
    // the total is the sum of the ticked rows, whoever changes a tick
    if (&ds == &RxExpediciones && VentanaExpediciones && VentanaExpediciones->SumarBultos()) {
        // Compares with the stored value so that writing the same tick again counts nothing. With
        // a total of 10 and a row of 4 packages, unticking gives 6, ticking gives 10 again, and
        // writing 1 over 1 leaves 10.
        const bool antes = Sender.oldValue().toInt() != 0;
        const bool ahora = Sender.asInteger() != 0;
        if (antes != ahora) {
            const int bultos = int(ds.fieldByName(QStringLiteral("Bultos")).asFloat());
            TotalBultosExpedicion += ahora ? bultos : -bultos;
        }
    }
    // With the flag off the total above is still corrected and only the post is skipped.
    // RxExpedicionesAfterPost lowers the flag while it works, so a tick changed there does not
    // start another post from here.
    if (!EjecutarChangeRxExpediciones) return;
    IncidenciasExpediciones = true;
    if (ds.editing()) ds.post();
}

void TDatos::RxExpedicionesAfterPost(data::DataSet& DataSet) {
    if (CargandoRXExpediciones) return;
    // Posts unrelated to the tick must have no effect here, so the method goes on only if the tick
    // column has the focus or a select-all is running.
    const bool columnaEnfocada =
        VentanaExpediciones && VentanaExpediciones->ColumnaSeleccionarEnfocada();
    if (!columnaEnfocada && !SeleccionarTodosExpediciones) return;
    data::Field* Seleccionar = DataSet.findField(QStringLiteral("Seleccionar"));
    if (!Seleccionar) return;
    EjecutarChangeRxExpediciones = false;
    const int modo = VentanaExpediciones ? VentanaExpediciones->ModoExpediciones() : 0;
    // Three outcomes: a ticked row is marked; an unticked row in the confirmed list starts the
    // cancellation, which needs a reason; another unticked row is simply unmarked and the column
    // gets its normal title back.
    if (Seleccionar->asInteger() != 0) {
        if (VentanaExpediciones) VentanaExpediciones->MarcarFilaExpedicion(true);
    } else if (modo == ModoConfirmadas && IncidenciasExpediciones) {
        DesconfirmarExpedicion();
    } else {
        if (VentanaExpediciones) VentanaExpediciones->MarcarFilaExpedicion(false);
        Seleccionar->setDisplayLabel(QStringLiteral("Seleccionar"));
    }
    EjecutarChangeRxExpediciones = true;
}

void TDatos::DesconfirmarExpedicion() {
    // The posts below run RxExpedicionesAfterPost again for the same row, which by then may be
    // unticked. With this flag down, that nested call takes the plain branch instead of entering
    // this method a second time.
    IncidenciasExpediciones = false;
    data::Field& Seleccionar = RxExpediciones.fieldByName(QStringLiteral("Seleccionar"));
    // A reason already set for the whole batch is used without asking, so the user is not prompted
    // for each row.
    QString Motivo = IncidenciaGlobalExpediciones;
    if (Motivo.isEmpty()) {
        Seleccionar.setDisplayLabel(QStringLiteral("Confirmado"));
        // an empty reply is a cancelled request
        PedirDato(QStringLiteral("Incidencias"), QStringLiteral("Escriba el motivo de la cancelación."),
                  Motivo);
    }
    // The list's fields are locked while browsing. They are opened for this edit and locked again
    // below, whichever branch is taken.
    DesbloquearCampos(&RxExpediciones);
    RxExpediciones.edit();
    if (!Motivo.isEmpty()) {
        RxExpediciones.fieldByName(QStringLiteral("Notas")).setValue(Motivo);
        if (VentanaExpediciones) VentanaExpediciones->MarcarFilaExpedicion(false);
        RxExpediciones.post();
        const int Id =
            RxExpediciones.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).asInteger();
        // Takes the shipment back to unsent: status 0, with date, driver and plate bound as empty
        // variants, which store NULL. The reason replaces the previous notes, both in the list row
        // and in the database.
        ejecutar(Consultas,
                 {QStringLiteral("UPDATE ALBARANESVENTA_AUX SET"),
                  QStringLiteral("StatusEnvio = :StatusEnvio,"),
                  QStringLiteral("FECHAENVIO  = :FechaEnvio,"),
                  QStringLiteral("CONDUCTOR   = :Conductor,"),
                  QStringLiteral("MATRICULA   = :Matricula,"),
                  QStringLiteral("NOTAS       = :Notas"),
                  QStringLiteral("WHERE (IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX)")},
                 {{QStringLiteral("StatusEnvio"), 0},
                  {QStringLiteral("FechaEnvio"), QVariant()},
                  {QStringLiteral("Conductor"), QVariant()},
                  {QStringLiteral("Matricula"), QVariant()},
                  {QStringLiteral("Notas"), Motivo},
                  {QStringLiteral("IDALBARANESVENTA_AUX"), Id}});
    } else {
        // No reason means the cancellation is withdrawn, so the tick goes back. Setting it passes
        // through the change handler, which can return the row's packages to the total after the
        // untick had taken them out.
        Seleccionar.setValue(1);
        RxExpediciones.post();
    }
    BloquearCamposLista(&RxExpediciones);
    // Raised again so that the next untick in the confirmed list asks for its reason.
    IncidenciasExpediciones = true;
    if (VentanaExpediciones) VentanaExpediciones->ActivarSeleccion();
}

void TDatos::RxExpedicionesAgrupadasNewRecord(data::DataSet& DataSet) {
    if (data::Field* f = DataSet.findField(QStringLiteral("Agrupado"))) f->setValue(0);
}

void TDatos::AbrirdsAlbaranes_Expedicion(int Id) {
    // Closed before the parameter changes, so the open below runs the query for the new shipment
    // instead of keeping the old rows.
    qAlbaranes_Expedicion.close();
    qAlbaranes_Expedicion.setParam(QStringLiteral("ParIdAlbaranAux"), Id);
    qAlbaranes_Expedicion.open();
}

void TDatos::AbrirdsRMA_Expedicion(int Id) {
    qRMA_Expedicion.close();
    qRMA_Expedicion.setParam(QStringLiteral("ParIdAlbaranAux"), Id);
    qRMA_Expedicion.open();
}

void TDatos::CargarRxExpedicionesAgrupadas(TvdIBQuery& DSet, int Es_RMA) {
    // Besides closing the source, this undoes a disableControls made by the caller, which may
    // switch the grid off before loading.
    const auto cerrar = qScopeGuard([&DSet, this] {
        DSet.close();
        if (RxExpedionesAgrupacion.controlsDisabled()) RxExpedionesAgrupacion.enableControls();
    });
    try {
        // Rows are appended without emptying the table, so the delivery notes and the returns of
        // one shipment can be loaded one after the other. Es_RMA records which kind each row is.
        if (!RxExpedionesAgrupacion.active()) RxExpedionesAgrupacion.open();
        for (; !DSet.eof(); DSet.next()) {
            RxExpedionesAgrupacion.append();
            const auto poner = [&](const char* d, const QVariant& v) {
                RxExpedionesAgrupacion.fieldByName(QString::fromLatin1(d)).setValue(v);
            };
            const auto leer = [&](const char* o) {
                return DSet.fieldByName(QString::fromLatin1(o)).value();
            };
            poner("SerieAlbaran", leer("CODIGO"));
            poner("NumeroAlbaran", leer("NUMERO"));
            poner("FechaAlbaran", leer("FECHAALBARAN"));
            poner("ReferenciaAlbaran", leer("REFERENCIAALBARAN"));
            poner("FormaEnvio", leer("FORMAENVIO"));
            poner("Es_RMA", Es_RMA);
            // The returns query has no IMPORTEALBARAN column, so asking for it would fail; Importe
            // stays unset for a return.
            if (Es_RMA == 0) poner("Importe", leer("IMPORTEALBARAN"));
            poner("NombreCliente", leer("NOMBRECLIENTE"));
            RxExpedionesAgrupacion.post();
        }
    } catch (const db::Error& E) {
        if (RxExpedionesAgrupacion.editing()) RxExpedionesAgrupacion.cancel();
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        if (RxExpedionesAgrupacion.editing()) RxExpedionesAgrupacion.cancel();
        TratarExcepcion(E);
    }
}

QString TDatos::BuscarCodigoCliente(int Id) {
    // Runs on the shared Consultas query and closes it again. An unknown client gives an empty
    // code, not an error.
    Consultas.close();
    Consultas.setSelectSql(QStringLiteral("SELECT CODIGO FROM CLIENTES\nWHERE (IDCLIENTES = :ID)"));
    Consultas.setParam(QStringLiteral("ID"), Id);
    Consultas.open();
    const QString Codigo =
        Consultas.isEmpty() ? QString() : Consultas.fieldByName(QStringLiteral("CODIGO")).asString();
    Consultas.close();
    return Codigo;
}

double TDatos::BuscarImporteReembolso(int Albaran) {
    // a read alone: it stays prepared for the next shipment of a run and commits nothing
    sBuscarReembolso.setParam(QStringLiteral("PARIDALBARAN"), Albaran);
    sBuscarReembolso.setParam(QStringLiteral("PAREMPRESA"), empresaEjecucion());
    try {
        sBuscarReembolso.execProc();
    } catch (...) {
        // After a failure the prepared procedure is dropped before the exception goes on, so the
        // next shipment does not reuse it.
        sBuscarReembolso.unprepare();
        throw;
    }
    // A null result converts to 0, so a shipment without cash on delivery needs no special case.
    return sBuscarReembolso.paramByName(QStringLiteral("PARIMPORTEREEMBOLSO")).value().toDouble();
}

double TDatos::BuscarPesoAlbaran(int Id) {
    // Prepared afresh for each document, unlike BuscarImporteReembolso, which keeps its procedure
    // prepared between calls.
    sPesoAlbaran.unprepare();
    sPesoAlbaran.setParam(QStringLiteral("PARIDALBARANVENTA"), Id);
    sPesoAlbaran.setParam(QStringLiteral("PAREMPRESA"), empresaEjecucion());
    sPesoAlbaran.Preparar();
    sPesoAlbaran.Ejecutar();
    return sPesoAlbaran.paramByName(QStringLiteral("PARPESOALBARAN")).value().toDouble();
}

double TDatos::BuscarPesoRMA(int Id) {
    // The returns procedure lives in a local object on the module's own database and transaction,
    // and is released when the method ends.
    TvdIBStoredProc Peso(baseDatos_, transaccion_);
    Peso.setProcedureName(QStringLiteral("PRRMACLIENTEPESOALBARAN_AUX"));
    Peso.setParam(QStringLiteral("PARIDRMACLIENTE"), Id);
    Peso.setParam(QStringLiteral("PAREMPRESA"), empresaEjecucion());
    Peso.Preparar();
    Peso.Ejecutar();
    return Peso.paramByName(QStringLiteral("PARPESORMACLIENTE")).value().toDouble();
}

// ---------------------------------------------------------------- grouping

void TDatos::Agrupar_Expediciones_Seleccionadas(ParesAgrupacion& Pares) {
    // Works in two passes over the ticked rows. The first checks that they can travel together and
    // changes nothing; the second adds them up into one group row and marks them as used. What
    // must change in the database is recorded in Pares, and ConfirmarAgrupaciones carries it out
    // later.
    data::DataSet& T = RxExpedicionesAgrupadas;
    const auto campo = [](data::DataSet& ds, const char* n) -> data::Field& {
        return ds.fieldByName(QString::fromLatin1(n));
    };
    data::Field& Seleccionar = campo(T, "Seleccionar");
    const data::Field& Bultos = campo(T, "Bultos");
    // A row counts if it is ticked and has at least one whole package; 0.5 is cut to 0 and left
    // out. Both passes use this test, so the rows that are checked are the rows that are grouped.
    const auto cuenta = [&] { return Seleccionar.asInteger() == 1 && int(Bultos.asFloat()) > 0; };
    std::vector<const data::Field*> Clave;
    // Rows may be joined if these four values are equal. Two shipments for the same client but
    // with different addresses are refused, and so are one by weight and one by pallets.
    for (const char* c : {"Cliente", "Direccion", "Palets_SN", "CodigoAgencia"})
        Clave.push_back(&campo(T, c));
    const auto clave = [&] {
        QVariantList v;
        for (const data::Field* f : Clave) v << f->value();
        return v;
    };
    Desactivar controles(T);
    bool hayClave = false;
    QVariantList primera;
    for (T.first(); !T.eof(); T.next()) {
        if (!cuenta()) continue;
        if (!hayClave) {
            primera = clave();
            hayClave = true;
        } else if (clave() != primera) {
            MostrarAviso(
                QStringLiteral("AVISO: Los datos no concuerdan"),
                QStringLiteral("\r\nPuede ser debido a varias causas:\r\n\r\n"
                               " 1) Ha seleccionado envíos de distintos clientes. \r\n\r\n"
                               " 2) Ha seleccionado envíos de distintas agencias. \r\n\r\n"
                               " 3) Ha seleccionado envíos del mismo cliente\r\n"
                               "    pero de distintas direcciones de envío.\r\n\r\n"
                               " 4) Ha seleccionado envíos tarifados por PESO y PALETS\r\n"
                               "    (no se pueden mezclar)\r\n\r\n"
                               "Revise los envíos seleccionados."));
            // Leaves before the group row is appended, so a refusal keeps the ticks and the tables
            // as they were.
            return;
        }
    }
    data::DataSet& G = RxExpedicionesAgrupadas_Aux;
    if (!G.active()) G.open();
    // The group row is opened before it is known whether a row will count; the end of the method
    // posts it or cancels it.
    G.append();
    int Destino = 0;
    static const char* const kCopiados[] = {
        "AlbaranVenta", "NombreCliente", "Cliente", "Palets_SN", "Tracking", "FechaEnvio",
        "Conductor", "Matricula", "SerieAlbaran", "Es_RMA", "NumeroAlbaran", "FechaAlbaran",
        "ReferenciaAlbaran", "ID_CABRMACLIENTE", "Es_Cliente_Ocasional", "CodigoAgencia",
        "NombreAgencia", "CodigoAlmacen", "NombreAlmacen", "CPAlmacenOrigen", "Notas",
        "Localidad", "Provincia", "CPostal", "Telefono", "Direccion"};
    std::vector<std::pair<data::Field*, const data::Field*>> Copiados, Sumados;
    for (const char* c : kCopiados) Copiados.emplace_back(&campo(G, c), &campo(T, c));
    for (const char* c : {"Bultos", "Peso", "Numero_Palets"})
        Sumados.emplace_back(&campo(G, c), &campo(T, c));
    const data::Field& IdAux = campo(T, "IdAlbaranesVenta_Aux");
    const data::Field& EsRma = campo(T, "Es_RMA");
    const data::Field& Albaran = campo(T, "AlbaranVenta");
    const data::Field& Rma = campo(T, "ID_CABRMACLIENTE");
    data::Field& Agrupado = campo(T, "Agrupado");
    data::Field& GId = campo(G, "IdAlbaranesVenta_Aux");
    data::Field& GSeleccionar = campo(G, "Seleccionar");
    for (T.first(); !T.eof(); T.next()) {
        if (!cuenta()) continue;
        const int Id = IdAux.asInteger();
        // The first counted row gives its shipment to the group and the others are absorbed. With
        // shipments 50, 51 and 52, Destino is 50, each document is paired with "50", and
        // DestinoExpedicion receives 51 to 50 and 52 to 50.
        if (Destino == 0) Destino = Id;
        const QString destino = QString::number(Destino);
        // Each document list runs parallel to its _Aux list: entry i of one goes to the shipment
        // in entry i of the other. The two must be appended together.
        if (EsRma.asInteger() == 0) {
            Pares.ListaAlb << idTexto(Albaran);
            Pares.ListaAlb_Aux << destino;
        } else {
            Pares.ListaRMA << idTexto(Rma);
            Pares.ListaRMA_Aux << destino;
        }
        if (Id != Destino) Pares.DestinoExpedicion.insert(Id, Destino);
        // Packages, weight and pallets are accumulated: rows of 2, 3 and 1 packages leave 6 in the
        // group row.
        for (auto& [g, t] : Sumados) g->setValue(g->asFloat() + t->asFloat());
        GId.setValue(Destino);
        GSeleccionar.setValue(1);
        // Copied again for each counted row, so the last one wins. The key fields are equal
        // anyway, but values such as Tracking, FechaEnvio or Notas come from the last row, while
        // the shipment id comes from the first.
        for (auto& [g, t] : Copiados) g->setValue(t->value());
        T.edit();
        // Agrupado = 1 is what ConfirmarAgrupaciones looks for when it removes absorbed shipments.
        // Clearing the tick keeps the row out of the next group built from the same table.
        Agrupado.setValue(1);
        Seleccionar.setValue(0);
        T.post();
    }
    // If no row counted, the appended row is dropped so that an empty group cannot be confirmed.
    if (Destino != 0) G.post();
    else G.cancel();
}

void TDatos::MarcarTodasAgrupadas(bool Marcar) {
    data::DataSet& T = RxExpedicionesAgrupadas;
    if (!T.active() || T.isEmpty()) return;
    // The walk below moves the cursor, so the position is saved here and restored after the inner
    // block, once the controls are enabled again.
    const data::Bookmark Actual = T.bookmark();
    {
        Desactivar controles(T);
        for (T.first(); !T.eof(); T.next()) {
            T.edit();
            T.fieldByName(QStringLiteral("Seleccionar")).setValue(Marcar ? 1 : 0);
            T.post();
        }
    }
    if (T.bookmarkValid(Actual)) T.gotoBookmark(Actual);
}

void TDatos::BorrarAlbAux(const QString& IdAlbAux) {
    // Runs in the transaction of Consultas, the same one the other grouping statements use. A
    // blank id becomes 0, and text that is not a number throws before the delete runs.
    db::Statement Borrar(Consultas.transaction(),
                         QStringLiteral("DELETE FROM ALBARANESVENTA_AUX WHERE "
                                        "(IDALBARANESVENTA_AUX = :ParId)"));
    Borrar.setParam(QStringLiteral("ParId"), idSentencia(IdAlbAux).toLongLong());
    Borrar.execute();
}

void TDatos::ConfirmarAgrupaciones(const ParesAgrupacion& Pares) {
    // Once both tables are seen to have rows, the order matters: the grouped documents are pointed
    // at their new shipment, other documents of the absorbed shipments follow, the absorbed
    // shipments are deleted, and finally the totals and costs of each group are stored.
    if (!RxExpedicionesAgrupadas.active() || RxExpedicionesAgrupadas.isEmpty()) {
        Aviso(QStringLiteral("No se han seleccionado envíos para agrupar"));
        return;
    }
    if (!RxExpedicionesAgrupadas_Aux.active() || RxExpedicionesAgrupadas_Aux.isEmpty()) {
        Aviso(QStringLiteral("No se han seleccionado agrupaciones para confirmar"));
        return;
    }
    try {
        // one statement per kind of row, prepared once for the whole group
        db::Transaction& Transaccion = Consultas.transaction();
        db::Statement Albaran(Transaccion, QStringLiteral("UPDATE ALBARANESVENTA\n"
                                                          "SET ALBARANVENTA_AUX = :ParAux\n"
                                                          "WHERE IDALBARANESVENTA = :ParId"));
        db::Statement Rma(Transaccion, QStringLiteral("UPDATE CABECERARMACLIENTES \n"
                                                      "SET ALBARANVENTA_AUX = :ParAux\n"
                                                      "WHERE IDCABRMA = :ParId"));
        db::Statement Borrar(Transaccion,
                             QStringLiteral("DELETE FROM ALBARANESVENTA_AUX WHERE "
                                            "(IDALBARANESVENTA_AUX = :ParId)"));
        // Both ids are checked by idSentencia before the statement runs, so text that is not a
        // number stops the confirmation with an exception instead of reaching the database.
        const auto repuntar = [](db::Statement& S, const QString& Id, const QString& Aux) {
            const qlonglong Destino = idSentencia(Aux).toLongLong();
            S.setParam(QStringLiteral("ParAux"), Destino);
            S.setParam(QStringLiteral("ParId"), idSentencia(Id).toLongLong());
            S.execute();
        };
        for (qsizetype i = 0; i < Pares.ListaAlb.size(); ++i)
            repuntar(Albaran, Pares.ListaAlb.at(i), Pares.ListaAlb_Aux.value(i));
        for (qsizetype i = 0; i < Pares.ListaRMA.size(); ++i)
            repuntar(Rma, Pares.ListaRMA.at(i), Pares.ListaRMA_Aux.value(i));
        // documents grouped into an absorbed shipment before go with it, so none points at a
        // deleted row
        db::Statement AlbaranesDe(Transaccion,
                                  QStringLiteral("UPDATE ALBARANESVENTA SET ALBARANVENTA_AUX = "
                                                 ":ParDestino\nWHERE ALBARANVENTA_AUX = :ParId"));
        db::Statement RmasDe(Transaccion,
                             QStringLiteral("UPDATE CABECERARMACLIENTES SET ALBARANVENTA_AUX = "
                                            ":ParDestino\nWHERE ALBARANVENTA_AUX = :ParId"));
        QSet<int> Destinos;
        // Collects the surviving shipments. Their rows also carry Agrupado = 1, so this set is
        // what saves them from the delete below.
        for (const QString& d : Pares.ListaAlb_Aux + Pares.ListaRMA_Aux) Destinos.insert(d.toInt());
        TvdRxMemoryData& T = RxExpedicionesAgrupadas;
        {
            Desactivar controles(T);
            T.first();
            const data::Field& IdAux = T.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux"));
            const data::Field& Agrupado = T.fieldByName(QStringLiteral("Agrupado"));
            // the absorbed rows leave the table at once, whatever their place
            std::vector<char> Absorbida(size_t(T.recordCount()), 0);
            // Rebuilds the table from the rows that stay: they are copied out, the table is
            // emptied and they are appended again. With rows 50, 51 and 52 grouped into 50, only
            // row 50 returns. If nothing was absorbed the table is left untouched.
            const auto quitarAbsorbidas = [&] {
                if (std::find(Absorbida.begin(), Absorbida.end(), 1) == Absorbida.end()) return;
                std::vector<std::vector<QVariant>> Quedan;
                for (int i = 0; i < T.recordCount(); ++i) {
                    if (Absorbida[size_t(i)]) continue;
                    std::vector<QVariant>& v = Quedan.emplace_back();
                    for (int c = 0; c < T.fieldCount(); ++c) v.push_back(T.valueAt(i, *T.field(c)));
                }
                T.emptyTable();
                size_t k = 0;
                T.appendRows([&](std::vector<QVariant>& v) {
                    if (k == Quedan.size()) return false;
                    v = std::move(Quedan[k++]);
                    return true;
                });
            };
            try {
                // Rows are read by position without moving the cursor. Absorbed rows are only
                // flagged during the loop, because removing one here would shift the positions
                // that Absorbida relies on.
                for (int i = 0; i < T.recordCount(); ++i) {
                    const int Id = T.valueAt(i, IdAux).toInt();
                    if (T.valueAt(i, Agrupado).toInt() != 1 || Destinos.contains(Id)) continue;
                    if (Pares.DestinoExpedicion.contains(Id)) {
                        const qlonglong Destino = Pares.DestinoExpedicion.value(Id);
                        // Both kinds of document are moved before the shipment is deleted. The map
                        // gives the new owner: for shipment 51 absorbed by 50, whatever still
                        // points at 51 is sent to 50.
                        for (db::Statement* S : {&AlbaranesDe, &RmasDe}) {
                            S->setParam(QStringLiteral("ParDestino"), Destino);
                            S->setParam(QStringLiteral("ParId"), qlonglong(Id));
                            S->execute();
                        }
                    }
                    Borrar.setParam(QStringLiteral("ParId"), qlonglong(Id));
                    Borrar.execute();
                    Absorbida[size_t(i)] = 1;
                }
            } catch (...) {
                // If a statement fails midway, the rows whose delete had already run still leave
                // the table before the exception goes on.
                quitarAbsorbidas();
                throw;
            }
            quitarAbsorbidas();
            T.last();
        }
        // Comes last because it calculates freight for shipments that must already own their
        // documents. It also closes the table of groups.
        Actualizar_Etiquetas_Agrupadas();
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

void TDatos::Actualizar_Etiquetas_Agrupadas() {
    data::DataSet& G = RxExpedicionesAgrupadas_Aux;
    // The groups have been used once this ends, even by an exception, so the table is closed and a
    // second confirmation finds no active groups.
    const auto cerrar = qScopeGuard([&G] { G.close(); });
    for (G.first(); !G.eof(); G.next()) {
        const auto campo = [&](const char* n) -> const data::Field& {
            return G.fieldByName(QString::fromLatin1(n));
        };
        const int Id = campo("IdAlbaranesVenta_Aux").asInteger();
        // Stores the sums built by the grouping and flags the shipment as regrouped. An empty
        // tracking is written as it is; CalcularGastosTransporte below draws a number when it
        // finds none.
        ejecutar(Consultas,
                 {QStringLiteral("UPDATE ALBARANESVENTA_AUX SET"),
                  QStringLiteral("Bultos = :ParBultos,"), QStringLiteral("Peso = :ParPeso,"),
                  QStringLiteral("Numero_Palets = :ParNumPalets,"),
                  QStringLiteral("TRACKLING = :ParTRACKING,"),
                  QStringLiteral("ES_REAGRUPADO = :ES_REAGRUPADO"),
                  QStringLiteral("WHERE (IDALBARANESVENTA_AUX = :ParIDALBARANESVENTA_AUX)")},
                 {{QStringLiteral("ParBultos"), campo("Bultos").asFloat()},
                  {QStringLiteral("ParPeso"), campo("Peso").asFloat()},
                  {QStringLiteral("ParNumPalets"), campo("Numero_Palets").asFloat()},
                  {QStringLiteral("ParTRACKING"), campo("Tracking").asString()},
                  {QStringLiteral("ES_REAGRUPADO"), 1},
                  {QStringLiteral("ParIDALBARANESVENTA_AUX"), Id}});
        // the shipment's own warehouse and client; an occasional client when it has no client
        int Almacen = 0, Cliente = 0;
        int Ocasional = campo("Es_Cliente_Ocasional").asInteger();
        // Client and warehouse are read from the stored shipment, not from the group row. A
        // regular client has priority; failing that, the occasional client's id is used and the
        // flag is forced to 1. If there is neither, the client is 0 and the flag keeps the value
        // of the group row.
        qBuscarDatosAlbaran.close();
        qBuscarDatosAlbaran.setParam(QStringLiteral("ParALBARAN"), Id);
        qBuscarDatosAlbaran.open();
        if (!qBuscarDatosAlbaran.isEmpty()) {
            Almacen = qBuscarDatosAlbaran.fieldByName(QStringLiteral("ALMACEN")).asInteger();
            const data::Field& C = qBuscarDatosAlbaran.fieldByName(QStringLiteral("CLIENTE"));
            const data::Field& O =
                qBuscarDatosAlbaran.fieldByName(QStringLiteral("ID_CLIENTEOCASIONAL"));
            if (!C.isNull()) {
                Cliente = C.asInteger();
            } else if (!O.isNull()) {
                Cliente = O.asInteger();
                Ocasional = 1;
            }
        }
        qBuscarDatosAlbaran.close();
        const int EsRma = campo("Es_RMA").asInteger();
        // The cost procedures take the id of one document, and a return keeps its own in a
        // different field from a delivery note.
        const int Documento = EsRma != 0 ? campo("ID_CABRMACLIENTE").asInteger()
                                         : campo("AlbaranVenta").asInteger();
        const int Palets = campo("Palets_SN").asInteger();
        // The quantity passed as kilos depends on the tariff: a group of 3 pallets weighing 420 kg
        // passes 3 if it is charged by pallets and 420 if by weight.
        const double Kilos = Palets != 0 ? campo("Numero_Palets").asFloat() : campo("Peso").asFloat();
        CalcularGastosTransporte(Almacen, Cliente, Documento, Id, Palets, EsRma, Ocasional, Kilos);
        // Follows the cost calculation, so the new cost is already stored on the shipment when the
        // procedure runs.
        RepartirCostesPortesEnAlbaranes(Id);
    }
}

// ---------------------------------------------------------------- ungrouping

void TDatos::CargarRxExpedicionesDesagrupadas(TvdIBQuery& DSet, int Es_RMA) {
    // Despite its name, the method fills RxExpedicionesAgrupadas, with one row per document of the
    // shipment. The user ticks there what is to leave, and Desagrupar_Expediciones_Seleccionadas
    // copies it into the other table.
    data::DataSet& T = RxExpedicionesAgrupadas;
    const auto cerrar = qScopeGuard([&DSet] { DSet.close(); });
    try {
        if (!T.active()) T.open();
        for (; !DSet.eof(); DSet.next()) {
            const auto leer = [&](const char* o) {
                return DSet.fieldByName(QString::fromLatin1(o)).value();
            };
            const int Expedicion = leer("IDALBARANESVENTA_AUX").toInt();
            const int Documento = leer("ALBARANVENTA").toInt();
            // Asks for the document's own weight, since the shipment's figure may cover several
            // documents. It runs before the append, so a failure here leaves no half-built row
            // behind.
            const double Peso = Es_RMA != 0 ? BuscarPesoRMA(Documento) : BuscarPesoAlbaran(Documento);
            T.append();
            const auto poner = [&](const char* d, const QVariant& v) {
                T.fieldByName(QString::fromLatin1(d)).setValue(v);
            };
            poner("IdAlbaranesVenta_Aux", Expedicion);
            poner("AlbaranVenta", Documento);
            poner("Bultos", leer("NUMERO_BULTOS"));
            poner("Numero_Palets", leer("NUMERO_PALETS"));
            poner("SerieAlbaran", leer("CODIGO"));
            poner("NumeroAlbaran", leer("NUMERO"));
            poner("FechaAlbaran", leer("FECHAALBARAN"));
            poner("ReferenciaAlbaran", leer("REFERENCIAALBARAN"));
            poner("CodigoAlmacen", leer("CODIGOALMACEN"));
            poner("NombreAlmacen", leer("NOMBREALMACEN"));
            if (Es_RMA != 0) poner("ID_CABRMACLIENTE", leer("IDCABECERARMACLIENTES"));
            poner("Peso", Peso);
            // the shipment's own values, from its list row
            if (RxExpediciones.active()) {
                // These values belong to the shipment and not to a document, so they are looked up
                // by shipment id in the list and repeated on each of its documents.
                for (const char* c : {"Palets_SN", "Tracking", "Portes", "Conductor", "Matricula",
                                      "Es_Cliente_Ocasional", "CodigoAgencia", "NombreAgencia",
                                      "CPAlmacenOrigen", "Notas", "FechaEnvio"})
                    poner(c, RxExpediciones.lookup(QStringLiteral("IdAlbaranesVenta_Aux"),
                                                   Expedicion, QString::fromLatin1(c)));
            }
            poner("Es_RMA", Es_RMA);
            poner("Seleccionar", 1);
            // Fills the recipient fields while the row is still being inserted. It goes through a
            // scratch row because this table lacks some of the fields the recipient routine
            // writes.
            destinatarioEn(DSet, T);
            T.post();
        }
    } catch (const db::Error& E) {
        if (T.editing()) T.cancel();
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        if (T.editing()) T.cancel();
        TratarExcepcion(E);
    }
}

void TDatos::Desagrupar_Expediciones_Seleccionadas() {
    data::DataSet& T = RxExpedicionesAgrupadas;
    data::DataSet& D = RxExpedicionesDesagrupadas;
    if (!D.active()) D.open();
    Desactivar controles(T);
    for (T.first(); !T.eof(); T.next()) {
        // Same condition as in the grouping: ticked and with at least one whole package.
        if (T.fieldByName(QStringLiteral("Seleccionar")).asInteger() != 1 ||
            int(T.fieldByName(QStringLiteral("Bultos")).asFloat()) <= 0)
            continue;
        D.append();
        for (int i = 0; i < D.fieldCount(); ++i) {
            data::Field* d = D.field(i);
            const data::Field* o = T.findField(d->fieldName());
            if (!o) continue;
            // An empty number is copied as 0, so later sums and displays have a value; other empty
            // fields stay null.
            if (o->isNull() && data::isFloatType(d->dataType())) d->setValue(0.0);
            else d->setValue(o->value());
        }
        // A row without a shipment id could not be confirmed, so its copy is discarded.
        if (D.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")).isNull()) D.cancel();
        else D.post();
        T.edit();
        // Marks the row as taken and clears its tick, so calling this again does not copy the same
        // document twice.
        T.fieldByName(QStringLiteral("Agrupado")).setValue(1);
        T.fieldByName(QStringLiteral("Seleccionar")).setValue(0);
        T.post();
    }
}

void TDatos::Desagrupar_Albaran(const QString& IdAlb, const QString& IdRMA,
                                const QString& BorrarTodo) {
    // The ids are written into the text and not bound, so each one goes through idSentencia first.
    // For delivery note 812 the statement ends in "812, 0, 0;", where 0 fills the places that do
    // not apply.
    ejecutar(Consultas, {QStringLiteral("EXECUTE PROCEDURE PR_DESAGRUPAR_ALBARAN_EXPEDIC ") +
                         idSentencia(IdAlb) + QStringLiteral(", ") + idSentencia(IdRMA) +
                         QStringLiteral(", ") + idSentencia(BorrarTodo) + u';'});
}

void TDatos::ConfirmarDesagrupacion() {
    data::DataSet& T = RxExpedicionesAgrupadas;
    data::DataSet& D = RxExpedicionesDesagrupadas;
    if (!T.active() || T.isEmpty()) {
        Aviso(QStringLiteral("No se han seleccionado envíos para agrupar"));
        return;
    }
    if (!D.active() || D.isEmpty()) {
        Aviso(QStringLiteral("No se han seleccionado agrupaciones para confirmar"));
        return;
    }
    try {
        // Both counts are taken before the loop empties D; the comparison at the end depends on
        // them.
        const int Documentos = T.recordCount();
        const int Desagrupados = D.recordCount();
        D.last();
        // The shipment id is kept now because no row will be left to read it from. It is taken
        // from the last row, which assumes that the rows belong to one shipment.
        const QString Expedicion = idTexto(D.fieldByName(QStringLiteral("IdAlbaranesVenta_Aux")));
        {
            Desactivar controles(D);
            D.first();
            // Works on the first row until none is left, and removes it after its procedure has
            // run. If a call fails, that document and the ones behind it remain in the table.
            while (!D.isEmpty()) {
                // a return passes its own id only: its AlbaranVenta holds the return id too
                if (D.fieldByName(QStringLiteral("Es_RMA")).asInteger() != 0)
                    Desagrupar_Albaran(QStringLiteral("0"),
                                       idTexto(D.fieldByName(QStringLiteral("ID_CABRMACLIENTE"))),
                                       QStringLiteral("0"));
                else
                    Desagrupar_Albaran(idTexto(D.fieldByName(QStringLiteral("AlbaranVenta"))),
                                       QStringLiteral("0"), QStringLiteral("0"));
                D.first();
                D.remove();
            }
        }
        // The shipment is deleted when no document stays in it: with 3 loaded and 3 taken out it
        // goes, with 2 of 3 taken out it remains.
        if (Documentos == Desagrupados) BorrarAlbAux(Expedicion);
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

// ---------------------------------------------------------------- freight cost

int TDatos::SiguienteTracking(int IdAgencia) {
    // the agency row stays locked until this transaction commits: another running copy gets
    // a lock conflict, never the same number
    db::Statement Tracking(tAlbaranesVenta_Aux.transaction(),
                           QStringLiteral("UPDATE AGENCIASTRANSPORTE SET TRACKING = "
                                          "COALESCE(TRACKING, 0) + 1 WHERE IDAGENCIASTRANSPORTE = "
                                          ":ParIDAgencia RETURNING TRACKING"));
    // Increment and read are a single statement, so no separate SELECT can see another value. A
    // counter at 41 returns 42, and one that is still null starts at 1.
    Tracking.setParam(QStringLiteral("ParIDAgencia"), IdAgencia);
    Tracking.execute();
    const QVariant v = Tracking.value(0);
    Tracking.close();
    // An unknown agency updates no row and returns nothing. Throwing here keeps a shipment from
    // being labelled with number 0.
    if (!v.isValid() || v.isNull()) throw std::runtime_error("Agencia sin contador de seguimiento");
    return int(std::llround(v.toDouble()));
}

// Calculates the freight of a shipment and stores it there together with agency, zone and
// destination. With Es_RMA set, IdAlbaran holds the id of a return, and kilos may carry a number
// of pallets, as Actualizar_Etiquetas_Agrupadas passes it. The procedure runs first and its
// outputs are kept in locals, so the shipment is not touched until there is a result and an
// accepted agency.
void TDatos::CalcularGastosTransporte(int IdAlmacen, int IdCliente, int IdAlbaran,
                                      int IdAlbaran_Aux, int palets, int Es_RMA,
                                      int Es_Cliente_Ocasional, double kilos) {
    enlazarConPrincipal();
    // Notes and returns have separate procedures with different parameters, hence the two
    // parameter sets below.
    TvdIBStoredProc& sp = Es_RMA != 0 ? sCalculoGastosTransporteRMACLI : sCalculoGastosTransporte;
    double Coste = 0;
    QVariant Agencia, Zona, CP, Localidad;
    try {
        sp.unprepare();
        // The agency stored later is the one the procedure returns in PARAGENCIASALIDA, not this
        // value.
        sp.setParam(QStringLiteral("PARIDAGENCIA"), 0);
        sp.setParam(QStringLiteral("PARIDALMACEN"), IdAlmacen);
        sp.setParam(QStringLiteral("PARIDCLIENTE"), IdCliente);
        sp.setParam(QStringLiteral("PAREMPRESA"), empresaEjecucion());
        sp.setParam(QStringLiteral("PARKILOS"), kilos);
        sp.setParam(QStringLiteral("PARPALETS"), palets);
        if (Es_RMA != 0) {
            sp.setParam(QStringLiteral("PARIDRMACLIENTE"), IdAlbaran);
            sp.setParam(QStringLiteral("PARCLIENTEAUX"), Es_Cliente_Ocasional);
        } else {
            sp.setParam(QStringLiteral("PARIDALBARAN"), IdAlbaran);
            sp.setParam(QStringLiteral("ESALBARAN"), 1);
            sp.setParam(QStringLiteral("SERVIDASN"), 0);
        }
        sp.Preparar();
        sp.Ejecutar();
        Coste = sp.paramByName(QStringLiteral("PARGASTOSTRANSPORTE")).value().toDouble();
        Agencia = sp.paramByName(QStringLiteral("PARAGENCIASALIDA")).value();
        Zona = sp.paramByName(QStringLiteral("PARNOMBREZONA")).value();
        CP = sp.paramByName(QStringLiteral("PARCPDESTINO")).value();
        Localidad = sp.paramByName(QStringLiteral("PARLOCALIDADDESTINO")).value();
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception&) {
        Aviso(kErrorCalculo);
        // Without a result the method stops here, and the shipment keeps its previous cost.
        return;
    }
    try {
        // the agency must be one of the run's group: its counter and percentage are used
        double Porcentaje = 0;
        bool AgenciaValida = Agencia.isValid() && !Agencia.isNull();
        if (AgenciaValida) {
            Consultas.close();
            Consultas.setSelectSql(QStringLiteral(
                "SELECT PORCENTAJEINCREMENTOPORTES FROM AGENCIASTRANSPORTE\n"
                "WHERE (IDAGENCIASTRANSPORTE = :ParIdAgencia) AND (GRUPOEMPRESAS = :ParGrupo)"));
            Consultas.setParam(QStringLiteral("ParIdAgencia"), Agencia.toInt());
            Consultas.setParam(QStringLiteral("ParGrupo"), grupoEjecucion());
            Consultas.open();
            AgenciaValida = !Consultas.isEmpty();
            if (AgenciaValida)
                Porcentaje =
                    Consultas.fieldByName(QStringLiteral("PORCENTAJEINCREMENTOPORTES")).asFloat();
            Consultas.close();
        }
        // Covers both a procedure that returned no agency and one that returned an agency of
        // another group. Nothing has been written and no tracking number has been drawn at this
        // point.
        if (!AgenciaValida) {
            Aviso(kErrorCalculo);
            return;
        }
        // Reopened on the requested shipment, so the record this shared dataset stood on before
        // the call is no longer current afterwards.
        tAlbaranesVenta_Aux.close();
        tAlbaranesVenta_Aux.setParam(QStringLiteral("IDALBARANESVENTA_AUX"), IdAlbaran_Aux);
        tAlbaranesVenta_Aux.open();
        if (tAlbaranesVenta_Aux.isEmpty()) {
            Aviso(kErrorCalculo);
            return;
        }
        // Declared before the edit so that it also covers a failure while the fields are being
        // set: the flag is lowered and an unposted edit is cancelled.
        const auto limpieza = qScopeGuard([this] {
            CalculandoGastosTransporte = false;
            if (tAlbaranesVenta_Aux.editing()) tAlbaranesVenta_Aux.cancel();
        });
        tAlbaranesVenta_Aux.edit();
        const auto campo = [this](const char* n) -> data::Field& {
            return tAlbaranesVenta_Aux.fieldByName(QString::fromLatin1(n));
        };
        campo("AGENCIATRANSPORTE").setValue(Agencia);
        campo("PREVISTO").setValue(Coste);
        // an occasional client is not a client: the shipment keeps its own
        if (Es_Cliente_Ocasional == 0) campo("CLIENTE").setValue(IdCliente);
        campo("NOMBREZONATRANSPORTE").setValue(Zona);
        campo("CPDESTINO_TRANSPORTE").setValue(CP);
        campo("LOCALIDAD_DESTINO_TRANSPORTE").setValue(Localidad);
        // A number is drawn only for a shipment that has none; calculating the cost again keeps
        // the number already given and does not advance the agency's counter.
        if (campo("TRACKLING").asString().isEmpty())
            campo("TRACKLING").setValue(QString::number(SiguienteTracking(Agencia.toInt())));
        // Raised just for the post, so handlers can tell this write from a user's; if the post
        // throws, the guard above lowers it.
        CalculandoGastosTransporte = true;
        tAlbaranesVenta_Aux.post();
        CalculandoGastosTransporte = false;
        // Returns are left out because the statement updates ALBARANESVENTA, where a return's id
        // would name a different document. With a percentage of 0, PORTES is not rewritten.
        if (Porcentaje != 0 && Es_RMA == 0) {
            // A cost of 20 with an increase of 5 gives 21. The result is narrowed to single
            // precision before it is stored.
            const float Portes = float(Coste + Coste * Porcentaje * 0.01);
            IBSQLActualizarIncrementoPortesAlb.close();
            IBSQLActualizarIncrementoPortesAlb.setParam(QStringLiteral("ParPORTES"), double(Portes));
            IBSQLActualizarIncrementoPortesAlb.setParam(QStringLiteral("ParIdAlbaranVenta"), IdAlbaran);
            IBSQLActualizarIncrementoPortesAlb.execSQL();
        }
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

// Calculates the freight of the shipment open in tAlbaranesVenta_Aux for an agency chosen by the
// caller, with no document behind it. It leaves the dataset in edit with the new values and does
// not post, so the caller decides whether to save or cancel.
void TDatos::CalcularGastosTransporteNoAlbaran(int IdAlmacen, int IdCliente, int IdAlbaranVenta_Aux,
                                               int IdAgencia, short Esproveedor, double kilos,
                                               double palets) {
    enlazarConPrincipal();
    TvdIBStoredProc& sp = sCalculoGastosTransporteNoAlbaran;
    double Coste = 0;
    int Cambio = 0, NoTrabaja = 0;
    try {
        sp.unprepare();
        sp.setParam(QStringLiteral("PARIDALMACEN"), IdAlmacen);
        sp.setParam(QStringLiteral("PARIDCLIENTE"), IdCliente);
        sp.setParam(QStringLiteral("PARIDALBARANVENTA_AUX"), IdAlbaranVenta_Aux);
        sp.setParam(QStringLiteral("PAREMPRESA"), empresaEjecucion());
        sp.setParam(QStringLiteral("PARESPROVEEDOR"), Esproveedor);
        sp.setParam(QStringLiteral("PARAGENCIA"), IdAgencia);
        sp.setParam(QStringLiteral("PARKILOS"), kilos);
        sp.setParam(QStringLiteral("PARPALETS"), palets);
        sp.Preparar();
        sp.Ejecutar();
        Coste = sp.paramByName(QStringLiteral("PARGASTOSTRANSPORTE")).value().toDouble();
        Cambio = sp.paramByName(QStringLiteral("PARCAMBIOAGENCIA")).value().toInt();
        NoTrabaja = sp.paramByName(QStringLiteral("PARNOTRABAJA")).value().toInt();
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception&) {
        Aviso(kErrorCalculo);
        return;
    }
    // The two refusals of the procedure, here and below, end with a message before the dataset is
    // put in edit, so the earlier cost and tracking stay.
    if (Cambio == 1) {
        Aviso(QStringLiteral("Elija otra agencia de transporte. Es posible que la agencia \r\n"
                             "actual no exista o que no contemple este origen con este \r\n"
                             "destino."));
        return;
    }
    if (NoTrabaja == 1) {
        Aviso(QStringLiteral("Es posible que la agencia actual no trabaje con esa \r\n"
                             "cantidad de kilos o que falten datos por rellenar en las fichas."));
        return;
    }
    try {
        data::DataSet& T = tAlbaranesVenta_Aux;
        // Noted before the edit call below, because a record being inserted must get a number even
        // if its agency has not changed.
        const bool Insertando = T.state() == data::State::Insert;
        if (!T.editing()) T.edit();
        T.fieldByName(QStringLiteral("PREVISTO")).setValue(Coste);
        // only the label window, which owns the barcode, draws a number
        if (VentanaEtiquetas &&
            (Insertando || T.fieldByName(QStringLiteral("AGENCIATRANSPORTE")).asInteger() !=
                               VentanaEtiquetas->AgenciaAnterior())) {
            // A number belongs to one agency's counter, so changing the agency draws another from
            // the new one; with the same agency on a saved record the number stays. The barcode is
            // redrawn after the field is set, since it must show the new number.
            T.fieldByName(QStringLiteral("TRACKLING"))
                .setValue(QString::number(SiguienteTracking(IdAgencia)));
            VentanaEtiquetas->RedibujarCodigoBarras();
        }
    } catch (const db::Error& E) {
        TratarErrorBD(E);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& E) {
        TratarExcepcion(E);
    }
}

void TDatos::RepartirCostesPortesEnAlbaranes(int IdAlbaran_Aux) {
    // Has no handler, so an error goes to the caller; when it comes from confirming groups, it
    // ends in the handlers of ConfirmarAgrupaciones.
    sRepartirCostesPortesEnAlbaranes.unprepare();
    sRepartirCostesPortesEnAlbaranes.setParam(QStringLiteral("PARIDALBARANVENTA_AUX"), IdAlbaran_Aux);
    sRepartirCostesPortesEnAlbaranes.Preparar();
    sRepartirCostesPortesEnAlbaranes.Ejecutar();
}
