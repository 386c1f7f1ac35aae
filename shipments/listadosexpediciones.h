#pragma once

#include "platform/report/layout.h"
#include "platform/report/model.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TDatos;
namespace data {
class DataSet;
}

// The shipment window's printed lists: the shipment list and the SEUR load manifest, reports
// built in code on the report layer over the ticked rows of RxExpediciones that have at least
// one whole package; and the hand-off of the list's selection to the host's listing program.

// The shipment list ("Listado Normal"): one line per printed row, the sums of packages and
// kilos and the number of lines. The header's labels are the window's.
class TQuickReportExpediciones {
public:
    TQuickReportExpediciones();

    QString QRFechaEnvio;
    QString QRLabelCodigoAlmacen;
    QString QRLabelNombreAlmacen;
    QString QRLabelCodigoAgencia;
    QString QRLabelNombreAgencia;

    const report::Report& Informe() const { return informe_; }
    // The pages over `Lista`, with the company (qEmpresa) and the user (qUsuario) of
    // `Cabeceras`. Every call counts from 0. Leaves `Lista` on its first row.
    report::Document Preparar(data::DataSet& Lista, const report::Registry& Cabeceras) const;

private:
    report::Report informe_;
};

// The manifest's totals over the rows it prints, worked out before it is laid out.
struct TotalesManifiestoSEUR {
    int TotalEnvios = 0;
    int Totalbultos = 0;
    double TotalKilos = 0;
    double TotalValorReembolso_SEUR = 0;
    double TotalValorSeguro_SEUR = 0;
};
TotalesManifiestoSEUR CalcularTotalesManifiestoSEUR(const data::DataSet& Lista);

// The load-manifest number: the integration code, "-" and the counter with at least 5 digits
// (padded with "0" on the left, never cut).
QString NumeroManifiestoSEUR(const QString& CodigoIntegracion, int Contador);

// The SEUR load manifest ("Manifiesto de Carga").
class TQuickReportExpedicionesSeurAmpliado {
public:
    TQuickReportExpedicionesSeurAmpliado();

    QString QRFechaEnvio;
    QString QRLabelCodigoRemitente;
    QString QRLabelNumeroDocumento;
    QString QRLabelNotas;
    // The totals' labels, header and summary.
    QString QRLabelTotalReembolso;
    QString QRLabelTotalSeguro;
    QString QRLabelTotaValorRS;
    QString QRLabelTotalEnvios;
    QString QRTotalBultos;
    QString QRTotalKilos;
    QString QRLabelTotalReembolsoGeneral;
    QString QRLabelTotalSeguroGeneral;
    QString QRLabelTotaValorRSGeneral;
    QString QRLabelTotalEnviosGeneral;
    QString QRLabelQRTotalBultosGeneral;
    QString QRLabelTotalKilosGeneral;

    // Fills the totals' labels in their formats.
    void AsignarTotales(const TotalesManifiestoSEUR& T);

    const report::Report& Informe() const { return informe_; }
    // The pages over `Lista`; the warehouse's address comes from its current row.
    report::Document Preparar(data::DataSet& Lista, const report::Registry& Cabeceras) const;

private:
    report::Report informe_;
};

// "Listado Normal": the shipment list in the preview. The header texts are the window's; the
// send date is the list's current row's.
struct CabeceraListadoExpediciones {
    QString CodigoAgencia;
    QString NombreAgencia;
    QString CodigoAlmacen;
    QString NombreAlmacen;
};
void ImprimirListadoNormal(TDatos& Datos, const CabeceraListadoExpediciones& Cabecera);

// "Manifiesto SEUR" without SEUR's web services (and after the SEUR send file): the totals, the
// SEUR settings loaded again, the manifest in the preview.
void ImprimirManifiestoSEUR(TDatos& Datos);

// "Manifiesto SEUR" and the SEUR send button with SEUR's web services: the manifest of the day
// of `Desde` (the send-date "from" picker, also with its filter off) fetched from SEUR's service
// with the company's SEUR settings row and printed on the default printer. Without a settings
// row: a notice, nothing sent.
void ImprimirManifiestoSEURWebService(const QDateTime& Desde);
extern const QString kSinConfiguracionManifiestoSEUR;

// The two lines of the hand-off file from the delivery-note selection statement: upper case,
// line breaks removed (the lines joined as they are), ":PAREMPRESA" replaced by the company;
// the text from the first "WHERE" without its ORDER BY part, and the text from the first
// "ORDER BY". A missing keyword gives an empty line.
struct LineasListadoExpediciones {
    QString Where;
    QString OrderBy;
};
LineasListadoExpediciones ConstruirLineasListadoExpediciones(const QString& Sentencia,
                                                             int IdEmpresa);

// The run context the host's listing program is started with.
struct ContextoListadoExpediciones {
    int IdEmpresa = 0;
    int IdGrupoEmpresas = 0;
    QString BaseDatos;
    int IdUsuario = 0;
    QString Usuario;
    QString Password;
};
// Its 13 arguments, in order.
QStringList ArgumentosListadoExpediciones(const ContextoListadoExpediciones& C);
// The hand-off file's name: the user name + "_ListadoExpedicion.txt".
QString FicheroListadoExpediciones(const QString& Usuario);
inline const QString kProgramaListados = QStringLiteral("Kestrel_IMPRESION.exe");

// "Listados de Expediciones": writes the hand-off file into the application folder (Windows-1252,
// each line ended by CR LF) and starts the host's listing program. A user name that cannot be
// part of a file name is refused with a message: nothing written, nothing started.
void ListadosDeExpediciones(const QString& SentenciaAlbaranes,
                            const ContextoListadoExpediciones& C);
