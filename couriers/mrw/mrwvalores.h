#pragma once

#include "couriers/mrw/mrwenvio.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

// What one MRW send carries: the values gathered from a delivery note or a customer return and
// the settings row, and the requests, log and file names made from them. Nothing here touches
// the database, the network or the machine's locale.
namespace mrw {

// The account of the AuthInfo header.
struct CuentaMRW {
    QString CodigoFranquicia;
    QString CodigoAbonado;
    QString CodigoDepartamento;
    QString UserName;
    QString Password;
};

// The 21 values of a pickup or a delivery.
struct DireccionEnvio {
    QString CodigoDireccion;
    QString CodigoTipoVia;
    QString Via;
    QString Numero;
    QString Resto;
    QString CodigoPostal;
    QString Poblacion;
    QString Estado;
    QString CodigoPais;
    QString TipoPuntoEntrega;
    QString CodigoPuntoEntrega;
    QString CodigoFranquiciaAsociadaPuntoEntrega;
    QString Agencia;
    QString Nif;
    QString Nombre;
    QString Telefono;
    QString Contacto;
    QString ALaAtencionDe;
    QString HorarioDesde;
    QString HorarioHasta;
    QString Observaciones;
};

struct ServicioEnvio {
    QString Fecha;
    QString NumeroAlbaran;
    QString Referencia;
    QString EnFranquicia;
    QString CodigoServicio;
    QString DescripcionServicio;
    QString Frecuencia;
    QString CodigoPromocion;
    QString NumeroSobre;
    QString NumeroBultos;
    QString Peso;
    QString NumeroPuentes;
    QString EntregaSabado;
    QString Entrega830;
    QString EntregaPartirDe;
    QString Gestion;
    QString Retorno;
    QString ConfirmacionInmediata;
    QString Reembolso;
    QString ImporteReembolso;
    QString TipoMercancia;
    QString ValorDeclarado;
    QString ServicioEspecial;
    QString CodigoMoneda;
    QString ValorEstadistico;
    QString ValorEstadisticoEuros;
    QString CanalNotificacion;
    QString TipoNotificacion;
    QString MailSMS;
    QString CodigoNaturaleza;
    QString ValorAsegurado;
    QString TramoHorario;
    QString PortesDebidos;
};

// The values of one send request.
struct ValoresEnvio {
    CuentaMRW Cuenta;
    DireccionEnvio Recogida;
    DireccionEnvio Entrega;
    ServicioEnvio Servicio;
    int IdAlbaranAux = 0;  // the shipment the answer is written back to
};

// The values of one label request.
struct ValoresEtiqueta {
    QString NumeroEnvio;
    QString FechaInicioEnvio;
    QString FechaFinEnvio;
    QString TipoEtiquetaEnvio;
    int ReportTopMargin = 1100;
    int ReportLeftMargin = 650;
};

// The document as the send reads it: a delivery note ("AV") or a customer return. The return
// has no amount, series, reference, date, customer name or drop-shipping flag.
struct DocumentoMRW {
    bool EsAlbaran = true;
    QString Nif;  // NIFCLIENTE of the note, NIF of the return
    QString NombreCliente;
    QString TelefonoCliente;
    double ImporteAlbaran = 0;
    QString ReferenciaAlbaran;
    QDate FechaAlbaran;
    QString SerieAlbaran;
    QString NumeroAlbaran;
    QString SerieFactura;  // empty without an invoice
    QString NumeroFactura;
    // The shipment
    QString Nombre1;
    QString Nombre2;
    QString Contacto;
    QString Direccion1;
    QString Poblacion;
    QString CodigoPostal;
    QString CodigoPais;
    QString Telefono1;
    QString Movil;
    int Bultos = 0;
    double Peso = 0;
    int PortesPagados = 0;
    QString TipoServicio;
    QString NombreProducto;  // the service's catalogue name
    QString Frecuencia;
    int Sms = 0;
    QString CodigoPromocion;
    int EntregarSabados = 0;
    double Reembolso = 0;
    QString Notas;
    int DropShipping = 0;
    int IdAlbaranAux = 0;
    QString Trackling;
};

// What the send takes from the company's "04" settings row and its saved accounts.
struct AjustesMRW {
    CuentaMRW Cuenta;
    CuentaMRW CuentaDropShipping;
    QString ProductoContratado;
    QString FrecuenciaContratada;
    QString CodigoPromocionContratado;
    int OpcionReferencia = 0;
    int OpcionFechaEnvio = 0;
    // The text of LabelNombreServicio: the service sent when the shipment has none.
    QString NombreServicioContratado;
};

// The pickup address of drop-shipping notes, from Ruvalo.ini.
struct RecogidaDropShipping {
    QString CodigoTipoVia;
    QString Via;
    QString Numero;
    QString CodigoPostal;
    QString Poblacion;
    QString CodigoPais;
};

// [MRW] of Ruvalo.ini: the service addresses and the drop-shipping pickup. Nothing is built in.
struct InstalacionMRW {
    QString DireccionProduccion;
    QString DireccionPruebas;
    RecogidaDropShipping Recogida;
};
InstalacionMRW LeerInstalacionMRW();

// The address a send goes to: the test one when `Pruebas`. An empty one raises
// std::runtime_error naming the Ruvalo.ini key.
QString DireccionServicioMRW(const InstalacionMRW& Instalacion, bool Pruebas);

// An empty country code and "ES", "GI", "PT", "AD" go to TransmEnvio.
bool EsEnvioNacional(const QString& CodigoPais);

// Kilograms sent for a weight and packages, at least 2 kg per package; a return drops the
// first thousands point. 0 packages raise std::runtime_error with a Spanish message.
QString PesoMRW(double Peso, int Bultos, bool Devolucion);

// An amount as "#,##0.00" without thousands points ("1234567,50").
QString ImporteMRW(double Importe);

// The values of the send of `Documento`, with today's date `Hoy`.
ValoresEnvio CalcularValoresEnvio(const DocumentoMRW& Documento, const AjustesMRW& Ajustes,
                                  const RecogidaDropShipping& DropShipping, const QDate& Hoy);

// The requests of TransmEnvio, TransmEnvioInternacional and both label operations.
Registro PeticionNacional(const ValoresEnvio& V);
Registro PeticionInternacional(const ValoresEnvio& V);
Registro PeticionEtiqueta(const ValoresEtiqueta& V);
Registro CabeceraMRW(const CuentaMRW& Cuenta);

// The send log of a national request: Windows-1252, CR LF, no password.
QByteArray TextoLogEnvio(const ValoresEnvio& V);
// "LOG_ENVIO_yyyy-MM-dd hh-mm-ss.TXT"
QString NombreLogEnvio(const QDateTime& Momento);

// A national answer's Mensaje that MRW uses for a notice on an accepted shipment.
bool EsAvisoMRW(const QString& Mensaje);

}  // namespace mrw
