/*
 * Gives the four couriers their common ground: keys and logos, the settings row, the label
 * printer's ini entry, files in the courier's folder and the write-back of a shipment's result.
 * The settings readers work on the row AbrirAgenciaIntegracion leaves open in Datos. Write-backs
 * meet in EjecutarResultadoExpedicion, which commits at once or, while a TandaResultadosExpedicion
 * lives, leaves the commit to it. That run is held in two file-level variables, so there is one at
 * a time.
 */
#include "couriers/comunmensajeria.h"

#include "components/controles/distintivo.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/files/appfolder.h"
#include "platform/files/filebatch.h"
#include "platform/files/inifile.h"
#include "platform/print/printing.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/enviosencurso.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace {

const QString kClaveImpresora = QStringLiteral("IMPRESORAETIQUETAS");

// Throws when there is no data module. A settings dataset still without a database is first linked
// to the main window's; with no main window the module is returned unlinked.
TDatos& datos() {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    if (!Datos->tAgenciasIntegracion.database() && FormPrincipalTransportes)
        Datos->Enlazar(FormPrincipalTransportes->BaseDatosKESTREL,
                       FormPrincipalTransportes->IBTTransportes);
    return *Datos;
}

// Null stands for a closed dataset as well as for a missing field, so TextoAjuste answers empty
// and EnteroAjuste 0 in both cases. Datos is used unchecked and must exist by now.
const data::Field* CampoAjuste(const char* Campo) {
    const data::DataSet& Fila = Datos->tAgenciasIntegracion;
    return Fila.active() ? Fila.findField(QString::fromLatin1(Campo)) : nullptr;
}

}  // namespace

// The plate is 2 pixels narrower than the picture, with a height of 22/30 of the picture's width
// unless that is too tall. For 90 x 80 that is min(78, 66) = 66; for 60 x 40 it is min(38, 44) =
// 38.
QPixmap LogoMensajeria(Mensajeria mensajeria, const QSize& Tamano) {
    const auto logo = [&](const char* Nombre, const QColor& Color) {
        // the plate keeps the panels' proportions, a pixel inside the picture
        const int Alto = std::min(Tamano.height() - 2, Tamano.width() * 22 / 30);
        return controles::Distintivo(QString::fromLatin1(Nombre), Color, Tamano,
                                     QSize(Tamano.width() - 2, Alto));
    };
    switch (mensajeria) {
        case Mensajeria::SEUR:
            return logo("SEUR", QColor(0, 120, 200));
        case Mensajeria::CorreosExpress:
            return logo("CEX", QColor(200, 40, 40));
        case Mensajeria::TIPSA:
            return logo("TIPSA", QColor(0, 140, 90));
        case Mensajeria::MRW:
            return logo("MRW", QColor(220, 0, 30));
    }
    return QPixmap();
}

// AbrirServiciosAgencia and SeReabreAlMostrar compare against these same texts, so a changed key
// has to change there too.
QString ClaveIntegracion(Mensajeria mensajeria) {
    switch (mensajeria) {
    case Mensajeria::SEUR: return QStringLiteral("01");
    case Mensajeria::CorreosExpress: return QStringLiteral("02");
    case Mensajeria::TIPSA: return QStringLiteral("03");
    case Mensajeria::MRW: return QStringLiteral("04");
    }
    return {};
}

void AbrirAgenciaIntegracion(Mensajeria mensajeria) {
    TDatos& d = datos();
    const QString clave = ClaveIntegracion(mensajeria);
    // TIPSA leaves the shared key as it was; its own key still goes to the query below through
    // `clave`.
    if (mensajeria != Mensajeria::TIPSA) d.ClaveIntegracionAgencias = clave;
    const int empresa = IdEmpresaMensajeria();
    TvdIBDataSet& tabla = d.tAgenciasIntegracion;
    tabla.close();
    tabla.setParam(QStringLiteral("EMPRESA"), empresa);
    tabla.setParam(QStringLiteral("CLAVEINTEGRACION"), clave);
    tabla.open();
    // Either way the dataset is left in an editing state, on the row found or on a new one that
    // already has its key, so a post or cancel has to follow.
    if (!tabla.isEmpty()) {
        tabla.edit();
    } else {
        tabla.append();
        tabla.fieldByName(QStringLiteral("CLAVEINTEGRACION")).setValue(clave);
    }
}

QString TextoAjuste(const char* Campo) {
    const data::Field* F = CampoAjuste(Campo);
    return F ? F->asString() : QString();
}

int EnteroAjuste(const char* Campo) {
    const data::Field* F = CampoAjuste(Campo);
    return F ? F->asInteger() : 0;
}

// No value means the code is not in the catalogue; an empty string means it is there without a
// name. The shared catalogue dataset is closed on return, so rows that were open in it before the
// call are gone.
std::optional<QString> NombreEnCatalogo(const QString& Clave, const QString& Tipo,
                                        const QString& Codigo) {
    TvdIBDataSet& Catalogo = Datos->tAgenciasProductos;
    Catalogo.close();
    Catalogo.setParam(QStringLiteral("PARCLAVE"), Clave);
    Catalogo.setParam(QStringLiteral("PARTIPO"), Tipo);
    Catalogo.open();
    std::optional<QString> Nombre;
    if (Catalogo.locate(QStringLiteral("CODIGOPRODUCTO"), Codigo))
        Nombre = Catalogo.fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString();
    Catalogo.close();
    return Nombre;
}

QString FicheroImpresoraEtiquetas(Mensajeria mensajeria) {
    QString nombre;
    switch (mensajeria) {
    case Mensajeria::SEUR: nombre = QStringLiteral("Config_Envios_SEUR.ini"); break;
    case Mensajeria::CorreosExpress: nombre = QStringLiteral("Config_Envios_CORREOEXPRESS.ini"); break;
    case Mensajeria::TIPSA: nombre = QStringLiteral("Config_Envios_TIPSA.ini"); break;
    case Mensajeria::MRW: nombre = QStringLiteral("Config_Envios_MRW.ini"); break;
    }
    return files::besideExecutable(nombre);
}

// The prefixes are not uniform: for a NIF "X1" SEUR gives "SEURX1" but MRW gives "MRW_X1". Saved
// choices are found by this exact text, so changing a prefix loses them.
QString SeccionImpresoraEtiquetas(Mensajeria mensajeria, const QString& Nif) {
    switch (mensajeria) {
    case Mensajeria::SEUR: return QStringLiteral("SEUR") + Nif;
    case Mensajeria::CorreosExpress: return QStringLiteral("CORREOEXPRES_") + Nif;
    case Mensajeria::TIPSA: return QStringLiteral("TIPSA_") + Nif;
    case Mensajeria::MRW: return QStringLiteral("MRW_") + Nif;
    }
    return Nif;
}

int LeerIndiceImpresoraEtiquetas(Mensajeria mensajeria) {
    const files::IniFile ini(FicheroImpresoraEtiquetas(mensajeria));
    // Without a saved entry the result is -1, which LlenarListaImpresoras shows as the default
    // printer.
    return ini.readInteger(SeccionImpresoraEtiquetas(mensajeria, NifEmpresa()), kClaveImpresora,
                           -1);
}

int AplicarImpresoraEtiquetas(Mensajeria mensajeria) {
    return print::setCurrentPrinterIndex(LeerIndiceImpresoraEtiquetas(mensajeria));
}

void GuardarIndiceImpresoraEtiquetas(Mensajeria mensajeria, int Indice) {
    files::IniFile ini(FicheroImpresoraEtiquetas(mensajeria));
    ini.writeInteger(SeccionImpresoraEtiquetas(mensajeria, NifEmpresa()), kClaveImpresora, Indice);
}

// With three printers, 0 to 2 select directly, while -1 or 3 falls back to the default one. If the
// default is not listed either, findText gives -1 and nothing is selected.
void LlenarListaImpresoras(QComboBox& Lista, int Indice) {
    Lista.clear();
    Lista.addItems(print::printers());
    // an index outside the list is the default printer, which is then the one shown
    Lista.setCurrentIndex(Indice >= 0 && Indice < Lista.count()
                              ? Indice
                              : Lista.findText(print::defaultPrinter(), Qt::MatchExactly));
}

// TIPSA's printer is kept by name, under the same section and entry the index functions would use
// for a number, so the two kinds must not be mixed for this courier.
QString LeerNombreImpresoraTIPSA() {
    const files::IniFile ini(FicheroImpresoraEtiquetas(Mensajeria::TIPSA));
    return ini.readString(SeccionImpresoraEtiquetas(Mensajeria::TIPSA, NifEmpresa()),
                          kClaveImpresora);
}

void GuardarNombreImpresoraTIPSA(const QString& Nombre) {
    files::IniFile ini(FicheroImpresoraEtiquetas(Mensajeria::TIPSA));
    ini.writeString(SeccionImpresoraEtiquetas(Mensajeria::TIPSA, NifEmpresa()), kClaveImpresora,
                    Nombre);
}

void CrearCarpetaTIPSA() {
    const QString carpeta = CarpetaMensajeria(Mensajeria::TIPSA);
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // this can be called again and again.
    if (!QDir().mkpath(carpeta))
        throw EFicheroMensajeria(QStringLiteral("No se ha podido crear la carpeta ") + carpeta);
}

// No separator goes before the ending: "TIPSA" and "ALTA" give "XML_TIPSA_ALTAENVIADO.XML".
QString NombreCopiaEnviada(const QString& Courier, const QString& Operacion) {
    return QStringLiteral("XML_") + Courier + u'_' + Operacion + QStringLiteral("ENVIADO.XML");
}

QString NombreCopiaRecibida(const QString& Courier, const QString& Operacion) {
    return QStringLiteral("XML_") + Courier + u'_' + Operacion + QStringLiteral("RECIBIDO.XML");
}

// The text is kept twice: as bytes for what(), and as the QString, which needs no conversion back.
EFicheroMensajeria::EFicheroMensajeria(const QString& Mensaje)
    : std::runtime_error(Mensaje.toStdString()), mensaje_(Mensaje) {}

namespace {

QString EscribirEnCarpeta(Mensajeria mensajeria, const QString& Fichero, const QByteArray& Bytes,
                          bool Sincronizado) {
    const QString carpeta = CarpetaMensajeria(mensajeria);
    const QString ruta = carpeta + u'/' + Fichero;
    // neither way creates the folder; the check gives the clearer message
    bool escrito = QDir(carpeta).exists();
    if (escrito && Sincronizado) {
        // QSaveFile writes to a temporary file and puts it in place on commit. A failed open or a
        // short write skips the commit, so a file already there keeps its old content.
        QSaveFile fichero(ruta);
        escrito = fichero.open(QIODevice::WriteOnly) && fichero.write(Bytes) == Bytes.size() &&
                  fichero.commit();
    } else if (escrito) {
        escrito = files::replaceFile(ruta, Bytes);
    }
    if (!escrito)
        throw EFicheroMensajeria(QStringLiteral("No se ha podido escribir el fichero ") + ruta);
    return ruta;
}

}  // namespace

QString EscribirFicheroMensajeria(Mensajeria mensajeria, const QString& Fichero,
                                  const QByteArray& Bytes) {
    return EscribirEnCarpeta(mensajeria, Fichero, Bytes, true);
}

QString EscribirRegistroMensajeria(Mensajeria mensajeria, const QString& Fichero,
                                   const QByteArray& Bytes) {
    return EscribirEnCarpeta(mensajeria, Fichero, Bytes, false);
}

// Letters outside a-z and A-Z are replaced too, so "12/3ñ" with the ending ".pdf" becomes
// "Etiqueta12_3_.pdf". Resto is added unchanged, so its dot survives.
QString NombreFicheroEtiqueta(const QString& NumeroEnvio, const QString& Resto) {
    QString Limpio = NumeroEnvio;
    for (QChar& C : Limpio) {
        const char16_t U = C.unicode();
        const bool Vale = (U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') ||
                          (U >= u'0' && U <= u'9') || U == u'-';
        if (!Vale) C = u'_';
    }
    return QStringLiteral("Etiqueta") + Limpio + Resto;
}

namespace {

// The run whose end commits the write-backs; null when each commits at once.
db::Transaction* TandaAbierta = nullptr;
// True for the whole life of a run, whereas TandaAbierta is set only once something has been
// written and is waiting for its commit.
bool HayTanda = false;

}  // namespace

// Only the outermost run owns the commit; one made inside it does nothing, so its end does not
// commit the outer run's work early.
TandaResultadosExpedicion::TandaResultadosExpedicion() : propia_(!HayTanda) {
    if (propia_) HayTanda = true;
}

// Commits what was written even when the run is left by an exception. Errors are held back because
// one leaving a destructor during that would end the program; the two variables are cleared in
// either case.
TandaResultadosExpedicion::~TandaResultadosExpedicion() {
    if (!propia_) return;
    try {
        Confirmar();
    } catch (const std::exception&) {
        // the error that stopped the run is the one the caller sees
    }
    HayTanda = false;
    TandaAbierta = nullptr;
}

void TandaResultadosExpedicion::Confirmar() {
    if (!propia_ || !TandaAbierta) return;
    db::Transaction& transaccion = *TandaAbierta;
    // Cleared before the commit, so a commit that fails is not tried again by the destructor. The
    // run itself goes on, and the next write sets it again.
    TandaAbierta = nullptr;
    if (transaccion.active()) transaccion.commitRetaining();
}

namespace {

void EjecutarResultadoExpedicion(db::Statement& Sentencia) {
    const QString Clave = QStringLiteral("IDALBARANESVENTA_AUX");
    // 0 when the statement has no such parameter, as in the update for a deleted shipment; the
    // claim step below is then skipped.
    const int Id = Sentencia.hasParam(Clave) ? Sentencia.param(Clave).toInt() : 0;
    try {
        // a send's write-back commits with its claim's removal, on the claim's own transaction
        if (!HayTanda && Id > 0 && EscribirConReserva(Id, Sentencia)) return;
        db::Transaction& transaccion = Sentencia.transaction();
        // Inside a run the first write starts the transaction and later ones join it, since none
        // of them commits.
        if (!transaccion.active()) transaccion.start();
        Sentencia.execute();
        if (HayTanda)
            TandaAbierta = &transaccion;
        else
            transaccion.commitRetaining();
    } catch (const db::Error& E) {
        const QString Numero = QStringLiteral("TRACKING");
        // The database error goes on with the shipment's id and, where the statement carries one,
        // its tracking number.
        throw ErrorBDEnvio(E, Id, Sentencia.hasParam(Numero) ? Sentencia.param(Numero).toString()
                                                             : QString());
    }
}

}  // namespace

void EscribirResultadoExpedicion(const QString& Sentencia, const QVariantMap& Valores) {
    db::Statement& sentencia = datos().SentenciaUpdateAlbaranAux();
    // One statement object serves all the write-backs, so it is closed before it is changed, and
    // its parameters are cleared so that no value of the previous shipment stays behind.
    sentencia.close();
    // the same update again stays prepared
    if (sentencia.sql() != Sentencia) sentencia.setSql(Sentencia);
    sentencia.clearParams();
    for (auto it = Valores.cbegin(); it != Valores.cend(); ++it)
        sentencia.setParam(it.key(), it.value());
    EjecutarResultadoExpedicion(sentencia);
}

void EscribirResultadoExpedicion(const ResultadoExpedicion& R) {
    const bool SEUR = R.Courier == Mensajeria::SEUR;
    QVariantMap Valores{{QStringLiteral("INTEGRACION_NALBARAN"), R.NumeroSolicitud},
                        {QStringLiteral("TRACKING"), R.NumeroEnvio},
                        {QStringLiteral("ENVIOWSMODIFICADO_SN"), SEUR ? 1 : 0}};
    QString Sql = QStringLiteral(
        "UPDATE ALBARANESVENTA_AUX AV_A\n"
        "SET AV_A.INTEGRACION_NALBARAN = :INTEGRACION_NALBARAN, AV_A.TRACKLING = :TRACKING,\n"
        "AV_A.ENVIOWSMODIFICADO_SN = :ENVIOWSMODIFICADO_SN, ");
    // A deletion finds its rows by the old request number, not by id, and sets them back to unsent
    // with no date. As no id is bound, the write does not go through a claim.
    if (R.NumeroBorrado) {
        Sql += QStringLiteral(
            "AV_A.STATUSENVIO = 0, FECHAENVIO = NULL\n"
            "WHERE AV_A.INTEGRACION_NALBARAN = :INTEGRACION_NALBARAN_ANTIGUO");
        Valores.insert(QStringLiteral("INTEGRACION_NALBARAN_ANTIGUO"), *R.NumeroBorrado);
        EscribirResultadoExpedicion(Sql, Valores);
        return;
    }
    Sql += QStringLiteral("AV_A.STATUSENVIO = 1, ");
    // Three cases: no date given takes the database's current time, a valid one is stored at
    // midnight, and one given but invalid is stored as NULL.
    if (R.FechaEnvio) {
        Sql += QStringLiteral("FECHAENVIO = :FECHAENVIO");
        // the courier's day, at midnight
        Valores.insert(QStringLiteral("FECHAENVIO"),
                       R.FechaEnvio->isValid()
                           ? QVariant(QDateTime(*R.FechaEnvio, QTime(0, 0), Qt::UTC))
                           : QVariant());
    } else {
        Sql += QStringLiteral("FECHAENVIO = 'NOW'");
    }
    // Only SEUR's update names the trace column; without a trace it is set to NULL, so an earlier
    // one does not remain.
    if (SEUR) {
        Sql += QStringLiteral(", AV_A.SEUR_TRAZA_ETIQUETA = :ParTRAZA_ETIQUETA_SEUR");
        Valores.insert(QStringLiteral("ParTRAZA_ETIQUETA_SEUR"),
                       R.Traza ? QVariant(*R.Traza) : QVariant());
    }
    Sql += QStringLiteral("\nWHERE AV_A.IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX");
    Valores.insert(QStringLiteral("IDALBARANESVENTA_AUX"), R.IdAlbaranAux);
    EscribirResultadoExpedicion(Sql, Valores);
}

// Notices and errors share the fixed title "Transportes", so a text that concerns one courier has
// to name it itself.
void AvisoMensajeria(const QString& Texto) {
    ui::messages().notice(QStringLiteral("Transportes"), Texto);
}

void ErrorMensajeria(const QString& Texto) {
    ui::messages().error(QStringLiteral("Transportes"), Texto);
}
