/*
 * Builds the SQL text that lists shipments, and decides which courier buttons go with an agency.
 * Each statement is a list of text lines: shared column fragments, columns of its own, the joins,
 * and then the conditions. ConstruirSQLSeleccion starts from the two column and join parts and
 * adds the filters in step, so the delivery-note and return statements answer the same criteria.
 * The text is only put together here, not run, and there is no shared state beyond the constant
 * fragments.
 */
#include "shipments/seleccionexpediciones.h"

#include "platform/text/formats.h"
#include "shell/rutinastexto.h"

namespace {

// The shipment's own columns, the same in both statements.
const char* const kColumnasAux =
    "SELECT AUX.IDALBARANESVENTA_AUX, AUX.AGENCIATRANSPORTE, AUX.ALBARANVENTA, AUX.ALMACEN,\n"
    "AUX.CLIENTE, AUX.PROVEEDOR, AUX.ID_CABRMACLIENTE, AUX.ID_CLIENTEOCASIONAL, AUX.BULTOS,\n"
    "AUX.PESO, AUX.PALETS, AUX.NUMERO_PALETS, AUX.NOTAS, AUX.TRACKLING, AUX.FECHAENVIO,\n"
    "AUX.CONDUCTOR, AUX.MATRICULA, AUX.STATUSENVIO, AUX.EMPRESA, AUX.DIRECCIONENVIO,\n"
    "AUX.PORTESPAGADOSSN, AUX.PREVISTO, AUX.ES_RMA, AUX.SERVICIO_CONTRATADO_SEUR,\n"
    "AUX.ENTREGAR_SABADOS_SEUR, AUX.Clave_Reembolso_SEUR, AUX.Valor_Reembolso_SEUR,\n"
    "AUX.Valor_Seguro_seur, AUX.Clave_Seguro_seur, AUX.CODIGOPRODUCTO_seur,\n"
    "AUX.NOMBREPRODUCTO_seur, AUX.PLATAFORMADESTINO_SEUR, AUX.DESTINATARIO_NOMBRE1,\n"
    "AUX.DESTINATARIO_NOMBRE2, AUX.DESTINATARIO_CONTACTO, AUX.DESTINATARIO_DIRECCION1,\n"
    "AUX.DESTINATARIO_DIRECCION2, AUX.DESTINATARIO_POBLACION, AUX.DESTINATARIO_PROVINCIA,\n"
    "AUX.DESTINATARIO_PAIS, AUX.DESTINATARIO_PAISCOD, AUX.DESTINATARIO_TELEFONO1,\n"
    "AUX.DESTINATARIO_TELEFONO2, AUX.DESTINATARIO_MOVIL, AUX.DESTINATARIO_MAIL,\n"
    "AUX.DESTINATARIO_MAIL_SN, AUX.DESTINATARIO_SMS_SN, AUX.DESTINATARIO_TIPOSERVICIO,\n"
    "AUX.INTEGRACION_CLASE, AUX.INTEGRACION_NALBARAN, AUX.CPDESTINO_TRANSPORTE,";

// Both statements join DIRECCIONESENVIO twice. DE1 is the address named by the document (delivery
// note or return) and DE2 the one named by the shipment row itself, so the suffixes 1 and 2 tell
// where an address came from. Either set is null when its join finds nothing.
const char* const kDirecciones =
    "DE1.DIRECCION AS NombreDireccionEnvio1, DE1.LOCALIDAD AS LocalidadDireccionEnvio1,\n"
    "DE1.CODIGOPOSTAL AS CodigoPostalDireccionEnvio1, DE1.PROVINCIA AS ProvinciaDireccionEnvio1,\n"
    "DE1.TELEFONO1 AS TelefonoDireccionEnvio1, DE1.TELEFONO2 AS Telefono2DireccionEnvio1,\n"
    "DE1.EMAIL1 AS Email1DireccionEnvio1, DE1.PAIS AS PaisDireccionEnvio1,\n"
    "DE2.DIRECCION AS NombreDireccionEnvio2, DE2.LOCALIDAD AS LocalidadDireccionEnvio2,\n"
    "DE2.CODIGOPOSTAL AS CodigoPostalDireccionEnvio2, DE2.PROVINCIA AS ProvinciaDireccionEnvio2,\n"
    "DE2.TELEFONO1 AS TelefonoDireccionEnvio2, DE2.TELEFONO2 AS Telefono2DireccionEnvio2,\n"
    "DE2.EMAIL1 AS Email1DireccionEnvio2, DE2.PAIS AS PaisDireccionEnvio2,";

// Like the other fragments placed mid-list, this one ends in a comma because more columns follow
// it.
const char* const kCliente =
    "C.NOMBRE AS NombreCliente, C.CODIGO AS CodigoCliente, C.DIRECCION AS DireccionCliente,\n"
    "C.LOCALIDAD AS LocalidadCliente, C.CODIGOPOSTAL AS CodigoPostalCliente,\n"
    "C.PROVINCIA AS ProvinciaCliente, C.TELEFONO1 AS TelefonoCliente,\n"
    "C.TELEFONO2 AS Telefono2Cliente, C.PAIS AS PaisCliente,";
// The same two columns as kClienteRMA in the opposite order. A reader that takes result columns by
// position would swap e-mail and country code between the two statements; by name they agree.
const char* const kClienteAlbaranes =
    "C.nif_codigopais AS CodigoPaisCliente, C.EMAIL1 AS EmailCliente,";
const char* const kClienteRMA =
    "C.EMAIL1 AS EmailCliente, C.nif_codigopais AS CodigoPaisCliente,";

const char* const kProveedorAgencia =
    "P.NOMBRE AS NombreProveedor, P.CODIGO AS CodigoProveedor, P.DIRECCION AS DireccionProveedor,\n"
    "P.LOCALIDAD AS LocalidadProveedor, P.CODIGOPOSTAL AS CodigoPostalProveedor,\n"
    "P.PROVINCIA AS ProvinciaProveedor, P.TELEFONO1 AS TelefonoProveedor,\n"
    "P.TELEFONO2 AS Telefono2Proveedor, P.EMAIL1 AS EmailProveedor, P.PAIS AS PaisProveedor,\n"
    "AGT.CODIGO AS CodigoAgencia, AGT.NOMBRE AS NombreAgencia,";

// Closes the column list of both statements, so it has no trailing comma: the next line is FROM. A
// column added after it needs a comma here first.
const char* const kUltimasAux =
    "AUX.DESTINATARIO_FRECUENCIA, AUX.DESTINATARIO_CODIGOPROMOCION, AUX.ENTREGAR_SABADOS,\n"
    "AUX.NOTASTRASANPORTE, AUX.REEMBOLSO_IMPORTE";

// Gives one list element per SQL line, so the multi-line fragments fit the same list as the lines
// appended singly.
QStringList lineas(const QString& texto) { return texto.split(QLatin1Char('\n')); }

// The columns added between the shared fragments come from ALBARANESVENTA and its series; they are
// null for a shipment without a matching delivery note.
QStringList sentenciaAlbaranes() {
    QStringList s = lineas(QString::fromLatin1(kColumnasAux));
    s << QStringLiteral("AV.SERIEDOCUMENTO AS SERIEALBARAN, AV.NUMERO AS NUMEROALBARAN,")
      << QStringLiteral("AV.FECHAALBARAN, AV.REFERENCIAALBARAN, AV.COSTE_PORTES, AV.ENVIOA,")
      << QStringLiteral("AV.NOTASALBARAN, SERIESD.CODIGO AS CODIGOSERIE,");
    s << lineas(QString::fromLatin1(kDirecciones)) << lineas(QString::fromLatin1(kCliente))
      << QString::fromLatin1(kClienteAlbaranes) << lineas(QString::fromLatin1(kProveedorAgencia))
      << QStringLiteral("ALM.CODIGO AS CodigoAlmacen, ALM.NOMBRE AS NombreAlmacen,")
      << QStringLiteral("ALM.CODIGOPOSTAL AS CPAlmacenOrigen, ALM.direccion AS DireccionAlmacen,")
      << QStringLiteral("ALM.LOCALIDAD AS LocalidadAlmacen, ALM.provincia AS ProvinciaAlmacen,")
      << QStringLiteral("ALM.telefono1 AS TelefonoAlmacen,")
      << lineas(QString::fromLatin1(kUltimasAux));
    // The agency is the only inner join: a shipment whose agency does not exist leaves the list.
    // The others are outer joins, so a missing note, address, customer, supplier or warehouse only
    // leaves its columns null.
    s << QStringLiteral("FROM ALBARANESVENTA_AUX AUX")
      << QStringLiteral("INNER JOIN AGENCIASTRANSPORTE AGT ON AUX.AGENCIATRANSPORTE = AGT.IDAGENCIASTRANSPORTE")
      << QStringLiteral("LEFT OUTER JOIN ALBARANESVENTA AV ON AUX.ALBARANVENTA = AV.IDALBARANESVENTA")
      << QStringLiteral("LEFT OUTER JOIN SERIESDOCUMENTOS SERIESD ON AV.SERIEDOCUMENTO = SERIESD.IDSERIESDOCUMENTOS")
      << QStringLiteral("LEFT OUTER JOIN DIRECCIONESENVIO DE1 ON DE1.IDDIRECCIONESENVIO = AV.DIRECCIONENVIO")
      << QStringLiteral("LEFT OUTER JOIN DIRECCIONESENVIO DE2 ON DE2.IDDIRECCIONESENVIO = AUX.DIRECCIONENVIO")
      << QStringLiteral("LEFT OUTER JOIN CLIENTES C ON AUX.CLIENTE = C.IDCLIENTES")
      << QStringLiteral("LEFT OUTER JOIN PROVEEDORES P ON AUX.PROVEEDOR = P.IDPROVEEDORES")
      << QStringLiteral("LEFT OUTER JOIN ALMACENES ALM ON AUX.ALMACEN = ALM.IDALMACENES");
    return s;
}

QStringList sentenciaRMA() {
    QStringList s = lineas(QString::fromLatin1(kColumnasAux));
    // A return has no note text here, but the NULL keeps a NOTASALBARAN column in both results.
    s << QStringLiteral("NULL AS NOTASALBARAN, CABRMACLI.SERIE AS SERIERMA, CABRMACLI.NUMERO AS NUMERORMA,")
      << QStringLiteral("CABRMACLI.REFERENCIA AS REFERENCIARMA, CABRMACLI.FECHAALTA AS FECHARMA,")
      << QStringLiteral("CABRMACLI.COSTOPORTES AS COSTOSPORTESRMA, CABRMACLI.DIRECCIONENVIO AS ENVIOARMA,")
      << QStringLiteral("SERIESD.CODIGO AS CODIGOSERIE,");
    s << lineas(QString::fromLatin1(kDirecciones)) << lineas(QString::fromLatin1(kCliente))
      << QString::fromLatin1(kClienteRMA) << lineas(QString::fromLatin1(kProveedorAgencia))
      << QStringLiteral("ALM.CODIGO AS CodigoAlmacen, ALM.NOMBRE AS NombreAlmacen,")
      << QStringLiteral("ALM.CODIGOPOSTAL AS CPAlmacenOrigen,")
      << QStringLiteral("AUXCLI.CODIGO AS CodigoClienteAux, AUXCLI.NOMBRE AS NombreClienteAux,")
      << QStringLiteral("AUXCLI.RAZONSOCIAL AS RazonSocialClienteAux, AUXCLI.DIRECCION AS DireccionClienteAux,")
      << QStringLiteral("AUXCLI.LOCALIDAD AS LocalidadClienteAux, AUXCLI.CODIGOPOSTAL AS CodigoPostalClienteAux,")
      << QStringLiteral("AUXCLI.PROVINCIA AS ProvinciaClienteAux, AUXCLI.TELFCONTACTO AS TelefonoClienteAux,")
      << QStringLiteral("AUXCLI.TELEFONOMOVIL AS Telefono2ClienteAux, AUXCLI.EMAILCONTACTO AS EmailClienteAux,")
      << lineas(QString::fromLatin1(kUltimasAux));
    // Same join rules as for delivery notes, with the return header in place of the note. The
    // series and DE1 hang from CABRMACLI, so its join has to come before theirs.
    s << QStringLiteral("FROM ALBARANESVENTA_AUX AUX")
      << QStringLiteral("INNER JOIN AGENCIASTRANSPORTE AGT ON AUX.AGENCIATRANSPORTE = AGT.IDAGENCIASTRANSPORTE")
      << QStringLiteral("LEFT OUTER JOIN CABECERARMACLIENTES CABRMACLI ON AUX.ID_CABRMACLIENTE = CABRMACLI.IDCABRMA")
      << QStringLiteral("LEFT OUTER JOIN SERIESDOCUMENTOS SERIESD ON CABRMACLI.SERIE = SERIESD.IDSERIESDOCUMENTOS")
      << QStringLiteral("LEFT OUTER JOIN DIRECCIONESENVIO DE1 ON DE1.IDDIRECCIONESENVIO = CABRMACLI.ID_DIRECCIONENVIO")
      << QStringLiteral("LEFT OUTER JOIN DIRECCIONESENVIO DE2 ON DE2.IDDIRECCIONESENVIO = AUX.DIRECCIONENVIO")
      << QStringLiteral("LEFT OUTER JOIN CLIENTES C ON AUX.CLIENTE = C.IDCLIENTES")
      << QStringLiteral("LEFT OUTER JOIN PROVEEDORES P ON AUX.PROVEEDOR = P.IDPROVEEDORES")
      << QStringLiteral("LEFT OUTER JOIN ALMACENES ALM ON AUX.ALMACEN = ALM.IDALMACENES")
      << QStringLiteral("LEFT OUTER JOIN AUXCLIENTES AUXCLI ON AUX.ID_CLIENTEOCASIONAL = AUXCLI.IDAUXCLI");
    return s;
}

// Adds a line to both statements. Conditions that read only AUX columns can go through here, as
// AUX is the one document-independent table; those on AV or CABRMACLI must be added separately.
void ambas(SentenciasSeleccion& s, const QString& linea) {
    s.Albaranes << linea;
    s.RMA << linea;
}

}  // namespace

QStringList SentenciaListaAlbaranes() { return sentenciaAlbaranes(); }

// Every condition is joined with AND, so each filter narrows the result. AlbaranesORma is not
// read: both statements are returned whatever it says. The company stays as the parameter
// :parEmpresa, which needs a value before running; the other criteria are written into the text.
SentenciasSeleccion ConstruirSQLSeleccion(const CriteriosSeleccion& C) {
    SentenciasSeleccion s{sentenciaAlbaranes(), sentenciaRMA()};
    // Must be the first condition, since all later ones begin with AND.
    ambas(s, QStringLiteral("WHERE((AUX.EMPRESA = :parEmpresa) AND (AUX.AGENCIATRANSPORTE IS NOT NULL))"));
    // ES_RMA divides the shipments between the statements, so no row can appear in both.
    s.Albaranes << QStringLiteral("AND (AUX.ES_RMA = '0')");
    s.RMA << QStringLiteral("AND (AUX.ES_RMA = '1')");
    // Any other mode adds no condition, and shipments of every status are listed.
    if (C.Modo == ModoPendienteEnviar) ambas(s, QStringLiteral("AND (AUX.STATUSENVIO = '0')"));
    else if (C.Modo == ModoConfirmadas) ambas(s, QStringLiteral("AND (AUX.STATUSENVIO = '1')"));
    // The two tables use different letters for the same choice: 'C' selects closed delivery notes
    // under EstadoCerrados, but in CABRMACLI it answers to EstadoFacturados. Do not merge these
    // into shared lines.
    switch (C.TipoAlbaran) {
    case EstadoCerrados:
        s.Albaranes << QStringLiteral("AND (AV.ESTADO = 'C')");
        s.RMA << QStringLiteral("AND (CABRMACLI.ESTADO = 'P')");
        break;
    case EstadoFacturados:
        s.Albaranes << QStringLiteral("AND (AV.ESTADO = 'F')");
        s.RMA << QStringLiteral("AND (CABRMACLI.ESTADO = 'C')");
        break;
    default:
        // The null test keeps shipments whose outer join found no delivery note. The return
        // condition has no such test, so a return shipment without its header is left out.
        s.Albaranes << QStringLiteral(
            "AND ((AV.ESTADO = 'C') OR (AV.ESTADO = 'F') OR (AV.ESTADO IS Null))");
        s.RMA << QStringLiteral("AND ((CABRMACLI.ESTADO = 'P') OR (CABRMACLI.ESTADO = 'C'))");
        break;
    }
    // Id 0 means no customer was chosen.
    if (C.IdCliente != 0)
        ambas(s, QStringLiteral("AND (Aux.CLIENTE = ") + QString::number(C.IdCliente) + u')');
    // Both ends are inclusive. The upper one has its own formatter because a bare date compares as
    // midnight, which would drop shipments sent later on the last day.
    if (C.FechaEnvio.Aplica()) {
        ambas(s, QStringLiteral("AND (AUX.FECHAENVIO >= '") + FechaSQL(C.FechaEnvio.Desde) +
                     QStringLiteral("')"));
        ambas(s, QStringLiteral("AND (AUX.FECHAENVIO <= '") +
                     FechaHoraFinDiaSQL(C.FechaEnvio.Hasta) + QStringLiteral("')"));
    }
    // The date column differs: the shipment's own FECHA for delivery notes, the header's FECHAALTA
    // for returns.
    if (C.FechaDocumento.Aplica()) {
        const QString Desde = FechaSQL(C.FechaDocumento.Desde);
        const QString Hasta = FechaHoraFinDiaSQL(C.FechaDocumento.Hasta);
        s.Albaranes << QStringLiteral("AND (AUX.FECHA >= '") + Desde + QStringLiteral("')")
                    << QStringLiteral("AND (AUX.FECHA <= '") + Hasta + QStringLiteral("')");
        s.RMA << QStringLiteral("AND (CABRMACLI.FECHAALTA >= '") + Desde + QStringLiteral("')")
              << QStringLiteral("AND (CABRMACLI.FECHAALTA <= '") + Hasta + QStringLiteral("')");
    }
    // The flag alone turns this filter on, unlike the customer's: with the flag set and IdAgencia
    // 0 the statement asks for agency '0'. The warehouse filter works the same way.
    if (C.SeleccionarAgencia)
        ambas(s, QStringLiteral("AND (AUX.AGENCIATRANSPORTE = '") + QString::number(C.IdAgencia) +
                     QStringLiteral("')"));
    if (C.SeleccionarAlmacen)
        ambas(s, QStringLiteral("AND (AUX.ALMACEN = '") + QString::number(C.IdAlmacen) +
                     QStringLiteral("')"));
    // A null weight counts as no weight, so ConPeso and SinPeso divide the rows without overlap or
    // gap. PesoTodo adds nothing.
    if (C.Peso == ConPeso) ambas(s, QStringLiteral("AND (AUX.PESO > 0.0)"));
    else if (C.Peso == SinPeso)
        ambas(s, QStringLiteral("AND ((AUX.PESO IS NULL) OR (AUX.PESO <= 0.0))"));
    // The semicolon ends the statement, so new conditions go above this line.
    ambas(s, QStringLiteral("ORDER BY AUX.IDALBARANESVENTA_AUX;"));
    return s;
}

// Matches on the name in capitals without spaces, so "Correos Express" becomes "CORREOSEXPRESS"
// and is found; text around the match does not matter.
BotonesMensajeria ReglaBotonesMensajeria(const QString& NombreAgencia, int IdIntegracionAgencias) {
    QString N = text::upperSpanish(NombreAgencia);
    N.remove(QLatin1Char(' '));
    BotonesMensajeria b;
    b.Mrw = N.contains(QStringLiteral("MRW"));
    // MRW excludes the other two buttons, even when the agency has an integration id.
    if (b.Mrw) return b;
    // This depends on the integration id and not on the name, so "Correos Express" with id 3 shows
    // both the Seur and CorreosExpress buttons.
    b.Seur = IdIntegracionAgencias != 0;
    b.CorreosExpress = N.contains(QStringLiteral("CORREOSEXPRESS"));
    return b;
}
