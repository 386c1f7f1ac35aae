/*
 * Turns a document, the account settings and the Ruvalo.ini installation values into the records
 * MRW's port takes, and into a text log of the same data. Control starts at CalcularValoresEnvio,
 * which settles each business choice once and leaves plain strings in a ValoresEnvio.
 * PeticionNacional, PeticionInternacional and TextoLogEnvio then only copy those strings out, so
 * what is logged and what is sent come from the same values. CabeceraMRW builds the header from
 * the account chosen there. The functions share no mutable state, and bad input such as an empty
 * address or zero packages raises std::runtime_error with a Spanish text.
 */
#include "couriers/mrw/mrwvalores.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/text/formats.h"
#include "platform/text/windows1252.h"

#include <stdexcept>

namespace mrw {
namespace {

const QString kSeccion = QStringLiteral("MRW");

// Values are trimmed here, so a setting holding only spaces counts as empty in later checks such
// as the one in DireccionServicioMRW.
QString Leer(const files::IniFile& Ini, const char* Clave) {
    return Ini.readString(kSeccion, QString::fromLatin1(Clave)).trimmed();
}

// Shared by the pickup and delivery addresses of a national request and by the pickup of an
// international one. Each field is assigned whether or not it has a value, which matters because a
// record is written only where assigned.
void LlenarDireccion(Registro& Direccion, const DireccionEnvio& D) {
    Direccion.Asignar("CodigoDireccion", D.CodigoDireccion);
    Direccion.Asignar("CodigoTipoVia", D.CodigoTipoVia);
    Direccion.Asignar("Via", D.Via);
    Direccion.Asignar("Numero", D.Numero);
    Direccion.Asignar("Resto", D.Resto);
    Direccion.Asignar("CodigoPostal", D.CodigoPostal);
    Direccion.Asignar("Poblacion", D.Poblacion);
    Direccion.Asignar("Estado", D.Estado);
    Direccion.Asignar("CodigoPais", D.CodigoPais);
    Direccion.Asignar("TipoPuntoEntrega", D.TipoPuntoEntrega);
    Direccion.Asignar("CodigoPuntoEntrega", D.CodigoPuntoEntrega);
    Direccion.Asignar("CodigoFranquiciaAsociadaPuntoEntrega",
                      D.CodigoFranquiciaAsociadaPuntoEntrega);
    Direccion.Asignar("Agencia", D.Agencia);
}

// DatosRemitenteRequest, or DatosDestinatarioRequest with ALaAtencionDe after Contacto.
void LlenarPersona(Registro& Datos, const DireccionEnvio& D, bool ConAtencion) {
    LlenarDireccion(Datos.Subregistro("Direccion"), D);
    Datos.Asignar("Nif", D.Nif);
    Datos.Asignar("Nombre", D.Nombre);
    Datos.Asignar("Telefono", D.Telefono);
    Datos.Asignar("Contacto", D.Contacto);
    if (ConAtencion) Datos.Asignar("ALaAtencionDe", D.ALaAtencionDe);
    // One time range is added on every call, even when both ends are empty; the data carries a
    // single range per person.
    Registro& Rango = Datos.Subregistro("Horario").AnadirItem("Rangos");
    Rango.Asignar("Desde", D.HorarioDesde);
    Rango.Asignar("Hasta", D.HorarioHasta);
    Datos.Asignar("Observaciones", D.Observaciones);
}

// Called last by both request builders, since the insurance sub-record has the same two fields in
// the national and international service data.
void LlenarSeguro(Registro& Servicio, const ServicioEnvio& S) {
    Registro& Seguro = Servicio.Subregistro("SeguroOpcional");
    Seguro.Asignar("CodigoNaturaleza", S.CodigoNaturaleza);
    Seguro.Asignar("ValorAsegurado", S.ValorAsegurado);
}

// One "Label :value" line per pair.
void Lineas(QString& Salida, std::initializer_list<std::pair<const char*, QString>> Pares) {
    // Appends to what Salida already holds, so successive calls build one text. An empty value
    // still gets its line, such as "Agencia :", which shows in the log that the field was blank.
    for (const auto& [Etiqueta, Valor] : Pares)
        Salida +=
            QString::fromLatin1(Etiqueta) + QStringLiteral(" :") + Valor + QStringLiteral("\r\n");
}

// Used for pickup and delivery alike, so it stops at the fields both share; TextoLogEnvio adds
// ALaAtencionDe itself for the delivery.
void LineasDireccion(QString& Salida, const DireccionEnvio& D) {
    Lineas(Salida,
           {{"CodigoDireccion", D.CodigoDireccion},
            {"CodigoTipoVia", D.CodigoTipoVia},
            {"Via", D.Via},
            {"Numero", D.Numero},
            {"Resto", D.Resto},
            {"CodigoPostal", D.CodigoPostal},
            {"Poblacion", D.Poblacion},
            {"Estado", D.Estado},
            {"CodigoPais", D.CodigoPais},
            {"TipoPuntoEntrega", D.TipoPuntoEntrega},
            {"CodigoPuntoEntrega", D.CodigoPuntoEntrega},
            {"CodigoFranquiciaAsociadaPuntoEntrega", D.CodigoFranquiciaAsociadaPuntoEntrega},
            {"Agencia", D.Agencia},
            {"Nif", D.Nif},
            {"Nombre", D.Nombre},
            {"Telefono", D.Telefono},
            {"Contacto", D.Contacto}});
}

}  // namespace

// Reads the file anew on each call and checks nothing: an empty service address is noticed only in
// DireccionServicioMRW. The pickup gets just its place from here; its tax number, name and
// telephone come from the document in CalcularValoresEnvio.
InstalacionMRW LeerInstalacionMRW() {
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    InstalacionMRW I;
    I.DireccionProduccion = Leer(Ini, "DireccionProduccion");
    I.DireccionPruebas = Leer(Ini, "DireccionPruebas");
    I.Recogida.CodigoTipoVia = Leer(Ini, "DropShippingTipoVia");
    I.Recogida.Via = Leer(Ini, "DropShippingVia");
    I.Recogida.Numero = Leer(Ini, "DropShippingNumero");
    I.Recogida.CodigoPostal = Leer(Ini, "DropShippingCodigoPostal");
    I.Recogida.Poblacion = Leer(Ini, "DropShippingPoblacion");
    I.Recogida.CodigoPais = Leer(Ini, "DropShippingPais");
    return I;
}

QString DireccionServicioMRW(const InstalacionMRW& Instalacion, bool Pruebas) {
    const QString& Direccion =
        Pruebas ? Instalacion.DireccionPruebas : Instalacion.DireccionProduccion;
    // An unset address stops the shipment with the name of the exact key to fill in. It does not
    // fall back to the other address, which could send a test shipment to production or a real one
    // to the test service.
    if (Direccion.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Falta la dirección del servicio de MRW %1: clave %2 de la sección "
                           "[MRW] de Ruvalo.ini.")
                .arg(Pruebas ? QStringLiteral("de pruebas") : QStringLiteral("de producción"),
                     Pruebas ? QStringLiteral("DireccionPruebas")
                             : QStringLiteral("DireccionProduccion"))
                .toStdString());
    return Direccion;
}

// An empty country counts as national, so a document without one takes the national route. The
// match is case sensitive after trimming: " PT " is national, "pt" and "FR" are not.
bool EsEnvioNacional(const QString& CodigoPais) {
    const QString Pais = CodigoPais.trimmed();
    return Pais.isEmpty() || Pais == QLatin1String("ES") || Pais == QLatin1String("GI") ||
           Pais == QLatin1String("PT") || Pais == QLatin1String("AD");
}

// The weight as text, with a floor of 2 per package on average. Peso 10 in 4 packages averages
// 2.5, so the 10 is formatted as it stands; Peso 3 in 2 packages averages 1.5, so 2 x 2 = 4 is
// sent instead.
QString PesoMRW(double Peso, int Bultos, bool Devolucion) {
    // Peso is a double, so dividing by zero would not fail by itself: 5 / 0 gives infinity, passes
    // the test for 2 and would send a weight for no packages.
    if (Bultos == 0)
        throw std::runtime_error(
            "La expedición no tiene bultos: no se puede calcular el peso que se envía a MRW.");
    QString Texto;
    if (Peso / Bultos >= 2)
        Texto = Peso >= 2 ? text::formatNumber(Peso, QStringLiteral("#,###0.000"))
                          : QStringLiteral("2");
    else
        Texto = text::shortestNumber(Bultos * 2.0);
    // Only the first dot goes, and only for returns; ImporteMRW, in contrast, strips every dot.
    if (Devolucion) {
        const qsizetype Punto = Texto.indexOf(u'.');
        if (Punto >= 0) Texto.remove(Punto, 1);
    }
    return Texto;
}

QString ImporteMRW(double Importe) {
    return text::formatNumber(Importe, QStringLiteral("#,##0.00")).remove(u'.');
}

// Hoy is passed in rather than read from the clock, so the result depends on the arguments alone.
// Fields not set here keep the defaults of ValoresEnvio and are still copied by the request
// builders. Zero packages raise from PesoMRW.
ValoresEnvio CalcularValoresEnvio(const DocumentoMRW& D, const AjustesMRW& A,
                                  const RecogidaDropShipping& DropShipping, const QDate& Hoy) {
    ValoresEnvio V;
    V.IdAlbaranAux = D.IdAlbaranAux;
    V.Cuenta = A.Cuenta;
    // Drop shipping applies to delivery notes only. It changes the account and the pickup
    // together: the place comes from the installation, the identity from the customer. Otherwise
    // Recogida stays as constructed.
    if (D.EsAlbaran && D.DropShipping == 1) {
        V.Cuenta = A.CuentaDropShipping;
        V.Recogida.CodigoTipoVia = DropShipping.CodigoTipoVia;
        V.Recogida.Via = DropShipping.Via;
        V.Recogida.Numero = DropShipping.Numero;
        V.Recogida.CodigoPostal = DropShipping.CodigoPostal;
        V.Recogida.Poblacion = DropShipping.Poblacion;
        V.Recogida.CodigoPais = DropShipping.CodigoPais;
        V.Recogida.Nif = D.Nif;
        V.Recogida.Nombre = D.NombreCliente;
        V.Recogida.Telefono = D.TelefonoCliente;
    }

    DireccionEnvio& E = V.Entrega;
    // The whole first address line goes into Via; number, street type and remainder are not split
    // out. PeticionInternacional depends on this when it sends Via as the full address.
    E.Via = D.Direccion1;
    E.CodigoPostal = D.CodigoPostal;
    E.Poblacion = D.Poblacion;
    E.CodigoPais = D.CodigoPais;
    E.Nif = D.Nif;
    E.Nombre = D.Nombre1;
    E.Telefono = D.Telefono1;
    E.Contacto = D.Contacto;
    // The second name is preferred as the person to ask for; without one the addressee's own name
    // is repeated.
    E.ALaAtencionDe = D.Nombre2.isEmpty() ? D.Nombre1 : D.Nombre2;
    E.Observaciones = D.Notas;

    ServicioEnvio& S = V.Servicio;
    // The delivery note's date is used only when the option is non-zero; returns take Hoy whatever
    // the option says.
    S.Fecha = text::formatDate(D.EsAlbaran && A.OpcionFechaEnvio != 0 ? D.FechaAlbaran : Hoy);
    if (D.EsAlbaran) {
        // With series A and number 123, option 1 gives "A/123" and option 3 gives "123". An
        // unknown option leaves the reference unset, as does a return, which skips the switch.
        switch (A.OpcionReferencia) {
            case 1:
                S.Referencia = D.SerieAlbaran + u'/' + D.NumeroAlbaran;
                break;
            case 2:
                S.Referencia = D.SerieFactura + u'/' + D.NumeroFactura;
                break;
            case 3:
                S.Referencia = D.NumeroAlbaran;
                break;
            case 4:
                S.Referencia = D.NumeroFactura;
                break;
            case 5:
                S.Referencia = D.ReferenciaAlbaran;
                break;
            default:
                break;
        }
        S.ValorDeclarado = ImporteMRW(D.ImporteAlbaran);
    }
    S.EnFranquicia = QStringLiteral("N");
    // Code and description are taken from the same source, so they cannot disagree. The two checks
    // below look at the code chosen here, so this must come first.
    if (D.TipoServicio.isEmpty()) {
        S.CodigoServicio = A.ProductoContratado;
        S.DescripcionServicio = A.NombreServicioContratado;
    } else {
        S.CodigoServicio = D.TipoServicio;
        S.DescripcionServicio = D.NombreProducto;
    }
    // Frequency and promotion code each belong to one service code and stay unset for the others.
    // The document's value wins over the contracted one.
    if (S.CodigoServicio == QLatin1String("0005"))
        S.Frecuencia = D.Frecuencia.isEmpty() ? A.FrecuenciaContratada : D.Frecuencia;
    if (S.CodigoServicio == QLatin1String("0010"))
        S.CodigoPromocion =
            D.CodigoPromocion.isEmpty() ? A.CodigoPromocionContratado : D.CodigoPromocion;
    S.NumeroBultos = QString::number(D.Bultos);
    // A document that is not a delivery note is treated as a return, which changes how the weight
    // is written.
    S.Peso = PesoMRW(D.Peso, D.Bultos, !D.EsAlbaran);
    S.EntregaSabado = D.EntregarSabados != 0 ? QStringLiteral("S") : QStringLiteral("N");
    S.Entrega830 = S.Gestion = S.Retorno = S.ConfirmacionInmediata = QStringLiteral("N");
    // The amount is set only together with "O"; a zero or negative value gives "N" and no amount.
    if (D.Reembolso > 0) {
        S.Reembolso = QStringLiteral("O");
        S.ImporteReembolso = ImporteMRW(D.Reembolso);
    } else {
        S.Reembolso = QStringLiteral("N");
    }
    S.CodigoMoneda = QStringLiteral("€");
    // Without SMS these three fields stay at their defaults, yet PeticionNacional still adds a
    // notification item carrying them.
    if (D.Sms == 1) {
        S.CanalNotificacion = QStringLiteral("2");
        S.TipoNotificacion = QStringLiteral("1");
        S.MailSMS = D.Movil;
    }
    S.TramoHorario = QStringLiteral("0");
    // The sense is inverted: PortesPagados 1 gives "N", and every other value gives "S".
    S.PortesDebidos = D.PortesPagados == 1 ? QStringLiteral("N") : QStringLiteral("S");
    return V;
}

Registro PeticionNacional(const ValoresEnvio& V) {
    Registro P(TransmEnvioRequest);
    LlenarPersona(P.Subregistro("DatosRecogida"), V.Recogida, false);
    LlenarPersona(P.Subregistro("DatosEntrega"), V.Entrega, true);
    const ServicioEnvio& S = V.Servicio;
    Registro& Servicio = P.Subregistro("DatosServicio");
    // The names must match the elements of the service record exactly. A field added here should
    // also go into TextoLogEnvio, which keeps its own list.
    for (const auto& [Nombre, Valor] : std::initializer_list<std::pair<const char*, QString>>{
             {"Fecha", S.Fecha},
             {"NumeroAlbaran", S.NumeroAlbaran},
             {"Referencia", S.Referencia},
             {"EnFranquicia", S.EnFranquicia},
             {"CodigoServicio", S.CodigoServicio},
             {"DescripcionServicio", S.DescripcionServicio},
             {"Frecuencia", S.Frecuencia},
             {"CodigoPromocion", S.CodigoPromocion},
             {"NumeroSobre", S.NumeroSobre},
             {"NumeroBultos", S.NumeroBultos},
             {"Peso", S.Peso},
             {"NumeroPuentes", S.NumeroPuentes},
             {"EntregaSabado", S.EntregaSabado},
             {"Entrega830", S.Entrega830},
             {"EntregaPartirDe", S.EntregaPartirDe},
             {"Gestion", S.Gestion},
             {"Retorno", S.Retorno},
             {"ConfirmacionInmediata", S.ConfirmacionInmediata},
             {"Reembolso", S.Reembolso},
             {"ImporteReembolso", S.ImporteReembolso},
             {"TipoMercancia", S.TipoMercancia},
             {"ValorDeclarado", S.ValorDeclarado},
             {"ServicioEspecial", S.ServicioEspecial},
             {"CodigoMoneda", S.CodigoMoneda},
             {"ValorEstadistico", S.ValorEstadistico},
             {"ValorEstadisticoEuros", S.ValorEstadisticoEuros},
             {"TramoHorario", S.TramoHorario},
             {"PortesDebidos", S.PortesDebidos}})
        Servicio.Asignar(Nombre, Valor);
    Registro& Notificacion = Servicio.AnadirItem("Notificaciones");
    Notificacion.Asignar("CanalNotificacion", S.CanalNotificacion);
    Notificacion.Asignar("TipoNotificacion", S.TipoNotificacion);
    Notificacion.Asignar("MailSMS", S.MailSMS);
    LlenarSeguro(Servicio, S);
    return P;
}

// The international delivery has its own shape, with one address line and no contact, hours or
// remarks. The service data is shorter too: cash on delivery, Saturday delivery, frequency and
// notifications in V are not carried over.
Registro PeticionInternacional(const ValoresEnvio& V) {
    Registro P(TransmEnvioIntRequest);
    LlenarPersona(P.Subregistro("DatosRecogida"), V.Recogida, false);
    Registro& Entrega = P.Subregistro("DatosEntrega");
    Registro& Direccion = Entrega.Subregistro("Direccion");
    Direccion.Asignar("Direccion", V.Entrega.Via);
    Direccion.Asignar("CodigoPostal", V.Entrega.CodigoPostal);
    Direccion.Asignar("Poblacion", V.Entrega.Poblacion);
    Direccion.Asignar("Estado", V.Entrega.Estado);
    Direccion.Asignar("CodigoPais", V.Entrega.CodigoPais);
    Entrega.Asignar("Nif", V.Entrega.Nif);
    Entrega.Asignar("Nombre", V.Entrega.Nombre);
    Entrega.Asignar("Telefono", V.Entrega.Telefono);
    Entrega.Asignar("ALaAtencionDe", V.Entrega.ALaAtencionDe);
    const ServicioEnvio& S = V.Servicio;
    Registro& Servicio = P.Subregistro("DatosServicio");
    for (const auto& [Nombre, Valor] : std::initializer_list<std::pair<const char*, QString>>{
             {"Fecha", S.Fecha},
             {"Referencia", S.Referencia},
             {"CodigoServicio", S.CodigoServicio},
             {"DescripcionServicio", S.DescripcionServicio},
             {"NumeroBultos", S.NumeroBultos},
             {"Peso", S.Peso},
             {"ServicioEspecial", S.ServicioEspecial},
             {"CodigoMoneda", S.CodigoMoneda},
             {"ValorEstadistico", S.ValorEstadistico},
             {"ValorEstadisticoEuros", S.ValorEstadisticoEuros}})
        Servicio.Asignar(Nombre, Valor);
    LlenarSeguro(Servicio, S);
    return P;
}

// Dates arrive already as text and pass through unchanged; only the two margins are integers.
Registro PeticionEtiqueta(const ValoresEtiqueta& V) {
    Registro P(EtiquetaEnvioRequest);
    P.Asignar("NumeroEnvio", V.NumeroEnvio);
    P.Asignar("SeparadorNumerosEnvio", QString());
    P.Asignar("FechaInicioEnvio", V.FechaInicioEnvio);
    P.Asignar("FechaFinEnvio", V.FechaFinEnvio);
    P.Asignar("TipoEtiquetaEnvio", V.TipoEtiquetaEnvio);
    P.AsignarEntero("ReportTopMargin", V.ReportTopMargin);
    P.AsignarEntero("ReportLeftMargin", V.ReportLeftMargin);
    return P;
}

Registro CabeceraMRW(const CuentaMRW& C) {
    return CrearAuthInfo(C.CodigoFranquicia, C.CodigoAbonado, C.CodigoDepartamento, C.UserName,
                         C.Password);
}

// The header block lists the user name but leaves out the password. Notification data, hours and
// remarks are not logged either.
QByteArray TextoLogEnvio(const ValoresEnvio& V) {
    const QString Fin = QStringLiteral("\r\n");
    QString T = QStringLiteral("CABECERA") + Fin;
    Lineas(T, {{"CodigoFranquicia", V.Cuenta.CodigoFranquicia},
               {"CodigoAbonado", V.Cuenta.CodigoAbonado},
               {"CodigoDepartamento", V.Cuenta.CodigoDepartamento},
               {"UserName", V.Cuenta.UserName}});
    T += Fin + QStringLiteral("DATOS DE RECOGIDA") + Fin;
    LineasDireccion(T, V.Recogida);
    T += Fin + QStringLiteral("DATOS DE ENTREGA") + Fin;
    LineasDireccion(T, V.Entrega);
    Lineas(T, {{"ALaAtencionDe", V.Entrega.ALaAtencionDe}});
    const ServicioEnvio& S = V.Servicio;
    T += Fin + QStringLiteral("DATOS DE SERVICIO") + Fin;
    Lineas(T, {{"Fecha", S.Fecha},
               {"NumeroAlbaran", S.NumeroAlbaran},
               {"Referencia", S.Referencia},
               {"EnFranquicia", S.EnFranquicia},
               {"CodigoServicio", S.CodigoServicio},
               {"DescripcionServicio", S.DescripcionServicio},
               {"Frecuencia", S.Frecuencia},
               {"CodigoPromocion", S.CodigoPromocion},
               {"NumeroSobre", S.NumeroSobre},
               {"NumeroBultos", S.NumeroBultos},
               {"Peso", S.Peso},
               {"NumeroPuentes", S.NumeroPuentes},
               {"EntregaSabado", S.EntregaSabado},
               {"Entrega830", S.Entrega830},
               {"EntregaPartirDe", S.EntregaPartirDe},
               {"Gestion", S.Gestion},
               {"Retorno", S.Retorno},
               {"ConfirmacionInmediata", S.ConfirmacionInmediata},
               {"Reembolso", S.Reembolso},
               {"ImporteReembolso", S.ImporteReembolso},
               {"TipoMercancia", S.TipoMercancia},
               {"ValorDeclarado", S.ValorDeclarado},
               {"ServicioEspecial", S.ServicioEspecial},
               {"CodigoMoneda", S.CodigoMoneda},
               {"ValorEstadistico", S.ValorEstadistico},
               {"ValorEstadisticoEuros", S.ValorEstadisticoEuros}});
    T += Fin + QStringLiteral("SEGURO") + Fin;
    Lineas(T, {{"CodigoNaturaleza", S.CodigoNaturaleza},
               {"ValorAsegurado", S.ValorAsegurado},
               {"TramoHorario", S.TramoHorario},
               {"PortesDebidos", S.PortesDebidos}});
    // Raises when a character has no Windows-1252 form instead of replacing it, so a name in Greek
    // letters stops the log. The euro sign set as currency does have one.
    return text::toWindows1252OrThrow(T, QStringLiteral("el registro de envío a MRW"));
}

// Hyphens separate the time because Windows file names cannot hold colons: 14:07:09 becomes
// "14-07-09". Two shipments within the same second get the same name.
QString NombreLogEnvio(const QDateTime& Momento) {
    return QStringLiteral("LOG_ENVIO_") + Momento.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) +
           QStringLiteral(".TXT");
}

// Tells MRW's notices from other messages by their wording. The text may stand anywhere in the
// message, but case and accents must match; an empty message gives false.
bool EsAvisoMRW(const QString& Mensaje) {
    // Matched without the closing full stop: MRW adds the date and a number to the third.
    static const QStringList Avisos{
        QStringLiteral("Debe adjuntar una declaración del contenido del envío"),
        QStringLiteral("Envío con coste adicional por kilometraje"),
        QStringLiteral("La fecha de recogida solicitada es")};
    for (const QString& Aviso : Avisos)
        if (Mensaje.contains(Aviso)) return true;
    return false;
}

}  // namespace mrw
