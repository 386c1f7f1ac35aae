#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace data {
class DataSet;
}

// The SEUR send file: one fixed-width record of 1500 characters (Windows-1252, CR LF) per
// ticked shipment, in the day's file of the send folder, with the shipment's tracking number.

// A record writer: the ordered field texts, joined without separators as one line.
class TRegistro {
public:
    TRegistro();
    virtual ~TRegistro();

    // Empties the list and adds FTope + 1 empty fields.
    virtual void PrepararRegistro();
    // The line the fields make.
    QString Linea() const;
    // The line's bytes and CR LF, appended to the file `Numero` (created when missing).
    // Anything that fails (a character Windows-1252 lacks included) raises FMensajeExcepcion.
    void GrabarEnFichero(const QString& Numero);
    // Bytes appended to the file `Numero` (created when missing); `Mensaje` when that fails.
    static void GrabarEnFichero(const QString& Numero, const QByteArray& B,
                                const QString& Mensaje);
    // The bytes the line and CR LF make, or the FMensajeExcepcion error.
    QByteArray Bytes() const;

    QStringList FRegistro;
    int FTope = 0;
    QString FMensajeExcepcion;
};

// The send record: 98 fields with the fixed values as defaults.
class TRegistroClientes : public TRegistro {
public:
    TRegistroClientes();
    void PrepararRegistro() override;
};

// Everything one record takes: the run settings, the company, the sender, the route and the
// shipment's list row, as plain values.
struct ValoresRegistroSEUR {
    // run settings
    QString CodigoIntegracion;
    int Producto = 0;
    int Servicio = 0;
    QString CodigoCliente;
    QString ComprobanteEntrega;
    int DecimalesPeso = 0;
    QDate Fecha;
    // company
    QString NifEmpresa;
    QString NombreEmpresa;
    // sender
    QString DireccionRemitente;
    QString LocalidadRemitente;
    QString TelefonoRemitente;
    QString CPAlmacenOrigen;
    // route
    QString DelegacionDestino;
    QString Plataforma;
    QString LineaTransporte;
    // shipment
    int IdExpedicion = 0;
    QString NombreCliente;
    QString Direccion;
    QString Localidad;
    QString CPostal;
    QString Telefono;
    QString Email;
    QString CodigoPaisCliente;
    QString SerieAlbaran;
    QString NumeroAlbaran;
    QString ReferenciaAlbaran;
    QString Notas;
    int Bultos = 0;
    double Peso = 0;
    int Portes = 0;
    double Reembolso = 0;  // already rounded as the send writes it back
    double ValorSeguro = 0;
    int EntregarSabados = 0;
    QString Tracking;
};

// Fills a prepared record from the values.
void RellenarRegistroSEUR(TRegistroClientes& Registro, const ValoresRegistroSEUR& V);
// The record's 1500 characters.
QString RegistroEnvioSEUR(const ValoresRegistroSEUR& V);
// A cash-on-delivery amount as the send writes it: whole cents, an odd cent up to the even.
double ImporteReembolsoSEUR(double Importe);
// Field 27: whole kilograms (setting 0) or hundredths of a kilogram rounded half away from
// zero (setting 1).
QString PesoRegistroSEUR(double Peso, int DecimalesPeso);

// The send file's name: "<2 digits of the warehouse code>_<integration code>_ddMMyyyyhhmmss.TXT";
// for the company with tax id "999", "SEUR" + year, month and day unpadded + ".ASC".
QString NombreFicheroEnvioSEUR(const QString& CPAlmacenOrigen, const QString& CodigoIntegracion,
                               const QDateTime& Ahora, bool Empresa999);
// The normal name up to and including the year: the day's files start so.
QString PrefijoDiaEnvioSEUR(const QString& CPAlmacenOrigen, const QString& CodigoIntegracion,
                            const QDateTime& Ahora);
// The name a file of the day is renamed to before a new one starts: its name without extension,
// then hour and minute (and second for "999"), unpadded, and its extension.
QString NombreCopiaEnvioSEUR(const QString& Existente, const QDateTime& Ahora, bool Empresa999);
// The first file of `Ruta` (by name) whose name starts with the prefix; empty when none. The
// process's current folder is not changed.
QString BuscarEnvioSEURDelDia(const QString& Ruta, const QString& Prefijo);

// Fills TDatos::RxAVSeur_AUX with the ticked rows with packages of `Tabla`, for the labels.
void CargarSeleccionSEUR(data::DataSet& Tabla);

// The send's ways out, replaceable by tests: the clock, and the opener of the rejected
// shipments' file (default: the desktop's handler for the file).
struct EntornoEnvioFicheroSEUR {
    std::function<QDateTime()> Reloj;
    std::function<void(const QString& Fichero)> AbrirFichero;
};
EntornoEnvioFicheroSEUR& EntornoEnvioSEURFichero();

// The whole send of the ticked rows of `Tabla` (TDatos::RxExpediciones, sorted, on its first
// row): the existing-file question, the check of every row against the destinations file, the
// rejected rows' file, the records and write-backs, then the label question.
void GenerarEnvioSEUR(data::DataSet& Tabla);
