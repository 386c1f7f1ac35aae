#pragma once

#include "couriers/resultadoexpedicion.h"
#include "shell/empresaejecucion.h"
#include "shell/enviospendientes.h"
#include "shell/llamadamensajeria.h"

#include <QByteArray>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

class QComboBox;
namespace db {
class Statement;
}

// What the four courier windows share besides the calling rule: the settings row, the label
// printer of each courier and company, the working folders with their copies, and the
// write-back of a recorded shipment.

// The courier's logo, a picture of our own: its short name in its colours on a plate (the main
// window's panels draw the same badges), `Tamano` in size.
QPixmap LogoMensajeria(Mensajeria mensajeria, const QSize& Tamano = QSize(32, 32));

// The courier's key in TRANS_AGENCIASINTEGRACION: "01" SEUR, "02" Correos Express,
// "03" TIPSA, "04" MRW.
QString ClaveIntegracion(Mensajeria mensajeria);

// Opens the company's settings row for the courier in TDatos::tAgenciasIntegracion and leaves
// it in edit mode, or appends one (the dataset's defaults and the key) when there is none;
// nothing is stored until the window posts it. Every courier but TIPSA first sets
// TDatos::ClaveIntegracionAgencias to its key. Errors reach the caller.
void AbrirAgenciaIntegracion(Mensajeria mensajeria);

// A column of that settings row as the windows read it: empty text or 0 while the row is
// closed or lacks the column.
QString TextoAjuste(const char* Campo);
int EnteroAjuste(const char* Campo);

// The name the courier catalogue (TRANS_AGENCIASPRODUCTOSERVICIO, TDatos::tAgenciasProductos)
// gives `Codigo` among the entries of key `Clave` and kind `Tipo` ("P" products, "S" services);
// none when it lists no such entry. Leaves the catalogue closed.
std::optional<QString> NombreEnCatalogo(const QString& Clave, const QString& Tipo,
                                        const QString& Codigo);

// Label printers: one INI file per courier beside the executable, one section per company
// (the courier's prefix and the company's NIF), key "IMPRESORAETIQUETAS".
QString FicheroImpresoraEtiquetas(Mensajeria mensajeria);  // full path
QString SeccionImpresoraEtiquetas(Mensajeria mensajeria, const QString& Nif);

// SEUR, Correos Express and MRW store the index in the print service's printer list; -1
// (and a missing file or key) is the default printer. On creation a window makes the stored
// printer current: the result is the index that holds, -1 when the stored one is no longer in
// the list. Reading writes nothing.
int LeerIndiceImpresoraEtiquetas(Mensajeria mensajeria);
int AplicarImpresoraEtiquetas(Mensajeria mensajeria);
// When the window closes.
void GuardarIndiceImpresoraEtiquetas(Mensajeria mensajeria, int Indice);
// Fills a window's printer list with the print service's printers, in its order, and selects
// `Indice`; for -1 or an index outside the list, the default printer (the one that will be
// used), or none when the list lacks it.
void LlenarListaImpresoras(QComboBox& Lista, int Indice);

// TIPSA stores the printer's name: read when shown, written on "Aceptar"; empty by default.
QString LeerNombreImpresoraTIPSA();
void GuardarNombreImpresoraTIPSA(const QString& Nombre);

// Working folders beside the executable: CarpetaMensajeria (shell/enviospendientes.h).
// Only the TIPSA window creates its folder; the others expect theirs.
void CrearCarpetaTIPSA();

// "XML_" + courier + "_" + operation + "ENVIADO.XML" / "RECIBIDO.XML", e.g. ("MRW", "LOGIN").
QString NombreCopiaEnviada(const QString& Courier, const QString& Operacion);
QString NombreCopiaRecibida(const QString& Courier, const QString& Operacion);

// A file of a courier's folder that could not be written; the text names the file.
class EFicheroMensajeria : public std::runtime_error {
public:
    explicit EFicheroMensajeria(const QString& Mensaje);
    const QString& Mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

// Writes `Bytes` unchanged as `Fichero` in the courier's folder, replacing it; creates no folder.
// Returns the path. Throws EFicheroMensajeria.
QString EscribirFicheroMensajeria(Mensajeria mensajeria, const QString& Fichero,
                                  const QByteArray& Bytes);
// A log or a copy of a request written the same way, replaced whole but not synced: the
// shipment's state lives in the database, and such a file lost in a power cut costs no send.
QString EscribirRegistroMensajeria(Mensajeria mensajeria, const QString& Fichero,
                                   const QByteArray& Bytes);

// The couriers' plain message boxes, captioned "Transportes": a notice and an error.
void AvisoMensajeria(const QString& Texto);
void ErrorMensajeria(const QString& Texto);

// A label file's name: "Etiqueta" + the courier's shipment number + `Resto` (index and
// extension). The number comes from outside: every character of it but ASCII letters, digits
// and "-" becomes "_", so an answer can never name another folder or file.
QString NombreFicheroEtiqueta(const QString& NumeroEnvio, const QString& Resto);

// Runs the courier's UPDATE of ALBARANESVENTA_AUX in TDatos::IBSQLUpdateAlbaranAux with those
// parameter values and commits it at once, so a recorded shipment is never lost nor sent twice.
// A shipment whose send this process claimed (shell/enviosencurso.h) is written on the claim's
// own transaction, which removes the claim and commits both together, leaving the shared
// transaction and the clerk's edits on it alone; any other on the shared transaction, committed
// retaining, or inside a TandaResultadosExpedicion by the run. Errors reach the caller.
void EscribirResultadoExpedicion(const QString& Sentencia, const QVariantMap& Valores);

// A courier's answer written back the same way, its values bound: the numbers, STATUSENVIO 1
// and FECHAENVIO, ENVIOWSMODIFICADO_SN 1 for SEUR and 0 for the others, and SEUR's label trace;
// a deleted number instead clears every shipment that carries it (STATUSENVIO 0, no date).
void EscribirResultadoExpedicion(const ResultadoExpedicion& Resultado);

// The write-backs of one run of many shipments in one transaction: while a run lives, the
// two routines above leave their commit to it. It commits (retaining) when confirmed, or when
// it goes without that (the run stopped by an error), so no write-back run before the stop is
// lost. A run inside another adds nothing.
class TandaResultadosExpedicion {
public:
    TandaResultadosExpedicion();
    ~TandaResultadosExpedicion();
    TandaResultadosExpedicion(const TandaResultadosExpedicion&) = delete;
    TandaResultadosExpedicion& operator=(const TandaResultadosExpedicion&) = delete;
    // Commits what the run wrote back so far; errors reach the caller.
    void Confirmar();

private:
    bool propia_;
};
