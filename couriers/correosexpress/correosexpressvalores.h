#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

// What one Correos Express call carries: the values gathered from a delivery note or a customer
// return, the company and its settings row, and the JSON requests made from them. Nothing here
// touches the database, the network or the machine's locale.
namespace cex {

// The company's "02" settings row as the send reads it, with the company's own data.
struct RemitenteCEX {
    QString CodigoCliente;
    QString CodigoRemitente;
    QString Usuario;
    QString Password;
    QString RazonSocial;
    QString Nif;
    QString Direccion;
    QString Localidad;
    QString CodigoPostal;
    QString Telefono1;
    QString Email1;
};

// A delivery note ("AV") or a customer return with its shipment. A return has no series or
// numbers.
struct DocumentoCEX {
    bool EsAlbaran = true;
    QString Nif;  // NIFCLIENTE of the note, NIF of the return
    QString Nombre1;
    QString Contacto;
    QString Direccion1;
    QString Poblacion;
    QString CodigoPostal;
    QString CodigoPais;
    QString Telefono1;
    QString Mail;
    QString Movil;
    QString Notas;
    int Bultos = 0;
    double Peso = 0;
    int PortesPagados = 0;
    QString TipoServicio;
    double Reembolso = 0;
    int EntregarSabados = 0;
    QString TarjetaCliente;
    QString SerieAlbaran;
    QString NumeroAlbaran;
    QString SerieFactura;  // empty without an invoice
    QString NumeroFactura;
    int IdAlbaranAux = 0;
    QString Trackling;
};

// What the send takes from the row being edited.
struct AjustesCEX {
    QString ProductoContratado;
    int OpcionReferencia = 0;
};

// `ref` of a delivery note by OPCION_REFERENCIA: 0 none, 1 series/note, 2 series/invoice,
// 3 note, 4 invoice; a return sends none.
QString ReferenciaCEX(const DocumentoCEX& Documento, int Opcion);
// A weight with three decimals, an amount with two: a point, no grouping.
QString KilosCEX(double Peso);
QString ImporteCEX(double Importe);

// The recording request, its 48 members in the service's order, every value text but the
// package list and the additional-information list.
nlohmann::ordered_json PeticionGrabacion(const DocumentoCEX& Documento,
                                         const RemitenteCEX& Remitente, const AjustesCEX& Ajustes,
                                         const QDate& Hoy);

// The label request of a recorded shipment.
nlohmann::ordered_json PeticionEtiquetas(const QString& CodigoRemitente,
                                         const QString& NumeroEnvio);

}  // namespace cex
