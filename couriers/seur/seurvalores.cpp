/*
 * Turns the sender's settings and one shipment into the values, the XML payload and the label
 * request of a SEUR web-service send. CalcularValoresEnvioSEUR gathers everything into one
 * ValoresEnvioSEUR, applying defaults and length limits there. ComprobarValoresSEUR decides from
 * that record whether the send may go, GenerarXMLBultos writes it as XML, and PeticionEtiqueta
 * joins the access data with the payload text passed as In5. The functions keep no state between
 * calls, so the record is all that links them.
 */
#include "couriers/seur/seurvalores.h"

#include "couriers/seur/TXMLGenerador.h"
#include "platform/text/formats.h"

namespace seur {
namespace {

// A value may not add markup to the payload (nor close its CDATA section).
QString Valor(QString V) {
    V.remove(u'<');
    V.remove(u'>');
    return V;
}

// SEUR refuses a longer value ("VALIDATION ERROR"): cut at the last blank within the limit
// when that keeps at least half of it, else at the limit itself.
QString CortarEnPalabra(const QString& Texto, qsizetype Maximo) {
    if (Texto.size() <= Maximo) return Texto;
    qsizetype Corte = Maximo;
    // The character at Maximo is the first one left out. If it is a blank, the limit already falls
    // at the end of a word and no search is needed.
    if (!Texto.at(Maximo).isSpace()) {
        // With a limit of 40, a last blank at 35 cuts there, while one at 12 is below 20 and the
        // text is cut at 40. Without a blank the index is -1, which also leads to the hard cut.
        const qsizetype Blanco = Texto.lastIndexOf(u' ', Maximo - 1);
        if (Blanco >= Maximo / 2)
            Corte = Blanco;
        else if (Texto.at(Maximo - 1).isHighSurrogate())
            --Corte;  // never half a character
    }
    // The blank at the cut is left out by left(); the loop removes blanks standing before it, so
    // the result may be shorter than the cut.
    QString Cortado = Texto.left(Corte);
    while (!Cortado.isEmpty() && Cortado.back().isSpace()) Cortado.chop(1);
    return Cortado;
}

// Empty or non-numeric text gives the default, but a stored "0" is a valid number and stays 0.
int EnteroODefecto(const QString& Texto, int Defecto) {
    bool Ok = false;
    const int N = Texto.trimmed().toInt(&Ok);
    return Ok ? N : Defecto;
}

}  // namespace

const QString kFaltanDatosConfiguracion = QStringLiteral(
    "Error. Faltan datos. Revise la Configuración de SEUR en el módulo del Transporte");
const QString kFaltanDatosAlbaran = QStringLiteral(
    "Error. Faltan datos. Revise los datos del albarán. Bultos y kilos es obligatorio");

ValoresEnvioSEUR CalcularValoresEnvioSEUR(const RemitenteSEUR& R, const DocumentoSEUR& D) {
    ValoresEnvioSEUR V;
    // The tax number, integration code and client code are each stored twice: once for the checks
    // and the request, once under the payload's node name. Both copies must stay equal, or the
    // request and its payload would name different senders.
    V.Nif_Remitente = V.nif = R.Nif;
    V.COD_CLIENTE_CIT = V.ci = R.CodigoIntegracion;
    V.Cod_Cliente_CCC = V.ccc = R.CodigoCliente;
    V.Franquicia = R.Franquicia;
    V.Usuario_CIT = R.Usuario;
    V.Clave_Conex_CIT = R.Clave;
    V.IMPRESORA_MARCA = R.Marca;
    V.IMPRESORA_MODELO = R.Modelo;
    V.FORMATO_IMPRESION_ETIQUETA = QStringLiteral("2C");
    const qsizetype Blanco = R.NombreEmpresa.indexOf(u' ');
    // The reference is the text before the first blank; a name without a blank gives an empty one.
    V.NombreEmpresa_Ref = Blanco < 0 ? QString() : R.NombreEmpresa.left(Blanco);
    V.IdAlbaranVenta_Aux = D.IdAlbaranAux;
    V.servicio = EnteroODefecto(D.TipoServicio, 1);
    V.producto = EnteroODefecto(D.CodigoProducto, 2);
    V.total_bultos = D.Bultos;
    V.total_kilos = D.Peso;
    // Every package gets an equal share of the total: 10 kg in 3 packages is 3.33 each once
    // written. Without packages the share is 0, which avoids dividing by zero.
    V.pesoBulto = D.Bultos < 1 ? 0 : D.Peso / D.Bultos;
    V.valorReembolso = D.ImporteReembolso;
    V.observaciones = CortarEnPalabra(D.Notas, kMaximoNotasSEUR);
    V.referencia_expedicion = CortarEnPalabra(D.Referencia, kMaximoReferenciaSEUR);
    // Only the value 1 selects "F"; any other number gives "D".
    V.clavePortes = D.PortesPagados == 1 ? QStringLiteral("F") : QStringLiteral("D");
    V.clavePod = R.ComprobanteEntrega;
    V.claveReembolso = D.ClaveReembolso;
    V.nombre_consignatario = CortarEnPalabra(D.Nombre1, kMaximoNombreSEUR);
    V.direccion_consignatario = CortarEnPalabra(D.Direccion1, kMaximoDireccionSEUR);
    V.poblacion_consignatario = D.Poblacion;
    V.pais_consignatario = D.CodigoPais;
    V.codPostal_consignatario = D.CodigoPostal;
    V.telefono_consignatario = D.Telefono1;
    V.atencion_de = D.Contacto;
    V.test_email = D.MailSN == 1 ? QStringLiteral("S") : QStringLiteral("N");
    // The stored address goes out only when its flag is 1, so the flag and the address in the
    // payload agree. The mobile number below follows the same rule.
    V.email_consignatario = D.MailSN == 1 ? D.Mail : QString();
    V.test_sms = D.SmsSN == 1 ? QStringLiteral("S") : QStringLiteral("N");
    V.sms_consignatario = D.SmsSN == 1 ? D.Movil : QString();
    return V;
}

QString NumeroSEUR(double Valor) {
    // The decimal separator is forced to a point whichever of the two formatNumber writes. The
    // pattern has no thousands separator, so a comma could only be the decimal one.
    return text::formatNumber(Valor, QStringLiteral("0.00")).replace(u',', u'.');
}

QString RefBulto(const QString& Referencia, int Bulto) {
    return Referencia + (Bulto < 10 ? QStringLiteral("_0") : QStringLiteral("_")) +
           QString::number(Bulto);
}

// Writes the shipment's data again in full for each package, with total_bultos and total_kilos as
// shipment totals; only ref_bulto changes from one package to the next. With no packages the
// document has an empty exp node, so ComprobarValoresSEUR should have accepted the values first.
PayloadSEUR GenerarXMLBultos(const ValoresEnvioSEUR& V) {
    TXMLGenerador X;
    X.TextoLibre(QStringLiteral("<![CDATA["));
    X.TextoLibre(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    X.AbreNodo(QStringLiteral("root"));
    X.AbreNodo(QStringLiteral("exp"));
    // Without a reimbursement key the amount is written as 0.00, even if the shipment has one
    // stored.
    const QString Reembolso =
        V.claveReembolso.isEmpty() ? QStringLiteral("0.00") : NumeroSEUR(V.valorReembolso);
    for (int B = 1; B <= V.total_bultos; ++B) {
        X.AbreNodo(QStringLiteral("bulto"));
        // Values pass through this lambda so that Valor strips the angle brackets; a node written
        // directly with ValorNodo would skip that and could break the markup.
        auto N = [&X](const char* Nodo, const QString& Texto) {
            X.ValorNodo(QString::fromLatin1(Nodo), Valor(Texto));
        };
        N("ci", V.ci);
        N("nif", V.nif);
        N("ccc", V.ccc);
        N("servicio", QString::number(V.servicio));
        N("producto", QString::number(V.producto));
        N("total_bultos", QString::number(V.total_bultos));
        N("total_kilos", NumeroSEUR(V.total_kilos));
        N("pesoBulto", NumeroSEUR(V.pesoBulto));
        N("observaciones", V.observaciones);
        N("referencia_expedicion", V.referencia_expedicion);
        N("ref_bulto", RefBulto(V.referencia_expedicion, B));
        N("clavePortes", V.clavePortes);
        N("clavePod", V.clavePod);
        N("claveReembolso", V.claveReembolso);
        N("valorReembolso", Reembolso);
        N("nombre_consignatario", V.nombre_consignatario);
        N("direccion_consignatario", V.direccion_consignatario);
        // These nodes are written empty rather than left out; the address travels whole in
        // direccion_consignatario.
        for (const char* Vacio :
             {"tipoVia_consignatario", "tNumVia_consignatario", "numVia_consignatario",
              "escalera_consignatario", "piso_consignatario", "puerta_consignatario"})
            N(Vacio, QString());
        N("poblacion_consignatario", V.poblacion_consignatario);
        N("pais_consignatario", V.pais_consignatario);
        N("codPostal_consignatario", V.codPostal_consignatario);
        N("telefono_consignatario", V.telefono_consignatario);
        N("atencion_de", V.atencion_de);
        N("test_preaviso", QString());
        N("test_reparto", QString());
        N("test_entrega", QString());
        N("test_email", V.test_email);
        N("test_sms", V.test_sms);
        N("email_consignatario", V.email_consignatario);
        N("sms_consignatario", V.sms_consignatario);
        X.CierraNodo(QStringLiteral("bulto"));
    }
    X.CierraNodo(QStringLiteral("exp"));
    X.CierraNodo(QStringLiteral("root"));
    // Closes the CDATA section opened as the first text, so it has to come after the last node.
    X.TextoLibre(QStringLiteral("]]>"));
    PayloadSEUR P;
    P.Fichero = X.Guardado();
    P.Texto = X.FListaTexto.value(0) + QStringLiteral("\r\n");
    return P;
}

// Returns the first refusal found, settings before shipment, so a send lacking both reports only
// the settings. Package count and weight are compared with exactly 0, so a weight of 0.01 passes.
QString ComprobarValoresSEUR(const ValoresEnvioSEUR& V) {
    for (const QString* Campo : {&V.Nif_Remitente, &V.COD_CLIENTE_CIT, &V.Cod_Cliente_CCC,
                                 &V.Usuario_CIT, &V.Clave_Conex_CIT, &V.IMPRESORA_MARCA,
                                 &V.IMPRESORA_MODELO, &V.FORMATO_IMPRESION_ETIQUETA})
        if (Campo->isEmpty()) return kFaltanDatosConfiguracion;
    if (V.Franquicia == 0) return kFaltanDatosConfiguracion;
    if (V.total_bultos == 0 || V.total_kilos == 0) return kFaltanDatosAlbaran;
    return {};
}

// The comparison is exact, so the code must arrive in upper case and without blanks.
bool EsEnvioNacionalSEUR(const QString& CodigoPais) {
    return CodigoPais.isEmpty() || CodigoPais == QLatin1String("ES");
}

// In5 is the payload's Texto, made from the same V; mixing records would pair one sender's access
// data with another's shipment.
PeticionEtiquetaSEUR PeticionEtiqueta(const ValoresEnvioSEUR& V, const QString& In5) {
    PeticionEtiquetaSEUR P;
    P.Usuario = V.Usuario_CIT;
    P.Clave = V.Clave_Conex_CIT;
    P.Marca = V.IMPRESORA_MARCA;
    P.Modelo = V.IMPRESORA_MODELO;
    P.Formato = V.FORMATO_IMPRESION_ETIQUETA;
    P.Bultos = In5;
    P.NombreFichero = V.NombreEmpresa_Ref + QStringLiteral(".xml");
    P.Nif = V.Nif_Remitente;
    P.Franquicia = V.Franquicia;
    P.Indicador = -1;
    P.NombreEmpresa = V.NombreEmpresa_Ref;
    return P;
}

}  // namespace seur
