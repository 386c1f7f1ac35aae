#pragma once

#include "couriers/seur/seurws.h"

#include <QByteArray>
#include <QString>

// What one SEUR web-service send carries: the values gathered from the company's settings row
// and the document's shipment, and the shipment payload made from them. Nothing here touches
// the database, the network or the machine's locale.
namespace seur {

// The saved "01" row and the company, as qDatosRemitente reads them.
struct RemitenteSEUR {
    QString CodigoCliente;       // CODIGOCLIENTE
    QString CodigoIntegracion;   // CODIGOINTEGRACION
    QString Usuario;             // USUARIODWS
    QString Clave;               // PASSWORDWS
    int Franquicia = 0;          // SEUR_FRANQUICIA
    QString Marca;               // SEUR_IMPRESORA_MARCA
    QString Modelo;              // SEUR_IMPRESORA_MODELO
    QString ComprobanteEntrega;  // COMPROBANTEENTREGA
    QString NombreEmpresa;       // EMPRESAS.NOMBRE
    QString Nif;                 // EMPRESAS.NIF
};

// The document's shipment, as qDatosDestino or qDatosDestinoRMA read it.
struct DocumentoSEUR {
    int IdAlbaranAux = 0;  // IDALBARANESVENTA_AUX: the row the answer is written back to
    QString Referencia;    // REFERENCIA_EXPEDICION: series code "_" number
    QString Nombre1;
    QString Contacto;
    QString Direccion1;
    QString Poblacion;
    QString CodigoPostal;
    QString CodigoPais;
    QString Telefono1;
    QString Movil;
    QString Mail;
    int MailSN = 0;
    int SmsSN = 0;
    QString TipoServicio;    // DESTINATARIO_TIPOSERVICIO
    QString CodigoProducto;  // CODIGOPRODUCTO_SEUR
    QString ClaveReembolso;
    double ImporteReembolso = 0;  // REEMBOLSO_IMPORTE
    int Bultos = 0;
    double Peso = 0;
    int PortesPagados = 0;
    QString Notas;
    QString TrazaEtiqueta;  // SEUR_TRAZA_ETIQUETA
};

// The send record.
struct ValoresEnvioSEUR {
    QString Nif_Remitente;
    QString Cod_Cliente_CCC;
    QString COD_CLIENTE_CIT;
    QString Usuario_CIT;
    QString Clave_Conex_CIT;
    QString IMPRESORA_MARCA;
    QString IMPRESORA_MODELO;
    QString FORMATO_IMPRESION_ETIQUETA;
    QString NombreEmpresa_Ref;
    int Franquicia = 0;
    int IdAlbaranVenta_Aux = 0;
    // The payload's values.
    QString ci, nif, ccc;
    int servicio = 0, producto = 0, total_bultos = 0;
    double total_kilos = 0, pesoBulto = 0, valorReembolso = 0;
    QString observaciones, referencia_expedicion, clavePortes, clavePod, claveReembolso;
    QString nombre_consignatario, direccion_consignatario, poblacion_consignatario,
        pais_consignatario, codPostal_consignatario, telefono_consignatario, atencion_de;
    QString test_email, test_sms, email_consignatario, sms_consignatario;
};

// The longest recipient name, address, notes and reference SEUR takes; longer ones are cut,
// at a word where possible.
inline constexpr int kMaximoNombreSEUR = 40;
inline constexpr int kMaximoDireccionSEUR = 70;
inline constexpr int kMaximoNotasSEUR = 150;
inline constexpr int kMaximoReferenciaSEUR = 45;

ValoresEnvioSEUR CalcularValoresEnvioSEUR(const RemitenteSEUR& R, const DocumentoSEUR& D);

// A number with two decimals and a point ("3.33"), ties away from zero.
QString NumeroSEUR(double Valor);
// The package reference: "_0" and the number for packages 1 to 9, "_" and the number after.
QString RefBulto(const QString& Referencia, int Bulto);

// The payload: the CDATA-wrapped document with one `bulto` per package, cleaned into one line.
// `Fichero` is what "XML_SEUR_DataBultos.XML" holds (Windows-1252, CR LF); `Texto` is the
// same line and line break, for in5. "<" and ">" are dropped from every value.
struct PayloadSEUR {
    QByteArray Fichero;
    QString Texto;
};
PayloadSEUR GenerarXMLBultos(const ValoresEnvioSEUR& V);

// The refusal of step 6, or empty when the send may go.
extern const QString kFaltanDatosConfiguracion;
extern const QString kFaltanDatosAlbaran;
QString ComprobarValoresSEUR(const ValoresEnvioSEUR& V);

// A country other than "" and "ES" is not sent.
bool EsEnvioNacionalSEUR(const QString& CodigoPais);

PeticionEtiquetaSEUR PeticionEtiqueta(const ValoresEnvioSEUR& V, const QString& In5);

}  // namespace seur
