/*
 * Brings a database up to date by running the SQL scripts of the versions that its BDKT table does
 * not yet record as applied. EsquemaActualizacion drives the work: it reads the applied names
 * once, walks Versiones in order, splits each pending script with DividirGuion and runs the
 * statements one at a time, each committed or rolled back on its own. A failed statement does not
 * stop the ones after it; its error goes to the version's log file and to the returned result.
 * When at least one version was pending, RefrescarPlanes finally compiles again the procedures
 * that depend on one table, from the newest text the scripts hold.
 */
#include "shell/actualizacionesquema.h"

#include "platform/db/catalog.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/files/appfolder.h"
#include "platform/text/windows1252.h"
#include "shell/mensajes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kSeparador = QStringLiteral("@@");

// Every line end of a text as CR LF.
QString ConCRLF(QString Texto) {
    // The pairs are reduced to LF first; otherwise the CR and the LF of one line end would each
    // become a CR LF. "a\r\nb\rc" passes through "a\nb\nc" and ends as "a\r\nb\r\nc", so text
    // already in CR LF comes out unchanged.
    Texto.replace(kCRLF, QStringLiteral("\n"));
    Texto.replace(u'\r', u'\n');
    Texto.replace(QStringLiteral("\n"), kCRLF);
    return Texto;
}

// The engine's message alone: the database layer appends the statement it ran, which the log
// writes after the message anyway.
QString MensajeMotor(const std::exception& E, const QString& Sentencia) {
    QString Mensaje = MensajeExcepcion(E);
    const QString Contexto = u'\n' + Sentencia;
    // The tail is cut only when it is exactly a line feed plus the statement as it was passed in;
    // any other message stays whole.
    if (dynamic_cast<const db::Error*>(&E) && Mensaje.endsWith(Contexto))
        Mensaje.chop(Contexto.size());
    return Mensaje;
}

// A name as the engine compares it: trailing blanks do not count.
QString SinBlancosFinales(QString Texto) {
    while (Texto.endsWith(u' ')) Texto.chop(1);
    return Texto;
}

// Reports a log that could not be written on standard error, in the local 8-bit encoding, so that
// the update itself goes on.
void AvisarErrorEstandar(const QString& Texto) {
    std::fprintf(stderr, "%s\n", Texto.toLocal8Bit().constData());
}

}  // namespace

TActualizacionEsquema::TActualizacionEsquema(db::Database& BaseDatos, db::Transaction& Transaccion)
    : baseDatos_(BaseDatos), transaccion_(Transaccion) {}

// Only stores the data and connects nothing. The attach happens later, in
// EjecutarSentenciaActualizacion or RefrescarPlanes, when they find the database detached.
void TActualizacionEsquema::EstablecerConexion(const QString& Nombre, const QString& Usuario,
                                               const QString& Password) {
    nombre_ = Nombre;
    usuario_ = Usuario;
    password_ = Password;
    reconectar_ = true;
}

// The order is part of the data: EsquemaActualizacion applies the scripts from first to last and
// UltimaDefinicion takes the last match as the newest, so a new version belongs at the end. Each
// name must be the one its script records in BDKT, or the version would count as pending again on
// the next run.
const std::vector<TVersionEsquema>& TActualizacionEsquema::Versiones() {
    static const std::vector<TVersionEsquema> versiones = {
        {QStringLiteral("Ruvalo 2009"), QStringLiteral("Actualizacion_Ruvalo_2009.log"),
         QStringLiteral(":/esquema/01_ruvalo_2009.sql")},
        {QStringLiteral("Ruvalo 2011"), QStringLiteral("Actualizacion_Ruvalo_2011.log"),
         QStringLiteral(":/esquema/02_ruvalo_2011.sql")},
        {QStringLiteral("Ruvalo 2012.2"), QStringLiteral("Actualizacion_Ruvalo_2012.log"),
         QStringLiteral(":/esquema/03_ruvalo_2012_2.sql")},
        {QStringLiteral("Ruvalo 2013.2"), QStringLiteral("Actualizacion_Ruvalo_2013.log"),
         QStringLiteral(":/esquema/04_ruvalo_2013_2.sql")},
        {QStringLiteral("Ruvalo 2014.4"), QStringLiteral("Actualizacion_Ruvalo_2014.log"),
         QStringLiteral(":/esquema/05_ruvalo_2014_4.sql")},
        // this version has always logged under the previous year's name
        {QStringLiteral("Ruvalo 2017.4"), QStringLiteral("Actualizacion_Ruvalo_2016.log"),
         QStringLiteral(":/esquema/06_ruvalo_2017_4.sql")},
        {QStringLiteral("Ruvalo 2018.2"), QStringLiteral("Actualizacion_Ruvalo_2018.log"),
         QStringLiteral(":/esquema/07_ruvalo_2018_2.sql")},
        {QStringLiteral("Ruvalo 2019.4"), QStringLiteral("Actualizacion_Ruvalo_2019.log"),
         QStringLiteral(":/esquema/08_ruvalo_2019_4.sql")},
        {QStringLiteral("Ruvalo 2021.5"), QStringLiteral("Actualizacion_Ruvalo_2021.log"),
         QStringLiteral(":/esquema/09_ruvalo_2021_5.sql")},
        {QStringLiteral("Ruvalo 2026.1"), QStringLiteral("Actualizacion_Ruvalo_2026.log"),
         QStringLiteral(":/esquema/10_ruvalo_2026_1.sql")},
        {QStringLiteral("Ruvalo 2026.2"), QStringLiteral("Actualizacion_Ruvalo_2026_2.log"),
         QStringLiteral(":/esquema/11_ruvalo_2026_2.sql")},
        {QStringLiteral("Ruvalo 2026.3"), QStringLiteral("Actualizacion_Ruvalo_2026_3.log"),
         QStringLiteral(":/esquema/12_ruvalo_2026_3.sql")},
        {QStringLiteral("Ruvalo 2026.4"), QStringLiteral("Actualizacion_Ruvalo_2026_4.log"),
         QStringLiteral(":/esquema/13_ruvalo_2026_4.sql")},
        {QStringLiteral("Ruvalo 2026.5"), QStringLiteral("Actualizacion_Ruvalo_2026_5.log"),
         QStringLiteral(":/esquema/14_ruvalo_2026_5.sql")},
    };
    return versiones;
}

// Cuts a script at the lines that hold only "@@", blanks aside, so semicolons inside a procedure
// body split nothing. "-- nota", "A", "@@", "@@", "B" gives two statements, "A" and "B": the
// leading note is dropped and the empty piece between the separators is skipped. Notes after a
// statement's first line stay in it.
QStringList TActualizacionEsquema::DividirGuion(const QString& Guion) {
    QStringList Sentencias;
    QStringList Lineas;
    auto Cerrar = [&] {
        // the notes before a statement are the file's, not the statement's
        while (!Lineas.isEmpty() &&
               (Lineas.first().trimmed().isEmpty() || Lineas.first().trimmed().startsWith(u"--")))
            Lineas.removeFirst();
        const QString Sentencia = Lineas.join(u'\n').trimmed();
        if (!Sentencia.isEmpty()) Sentencias << ConCRLF(Sentencia);
        Lineas.clear();
    };
    QString Texto = Guion;
    Texto.replace(kCRLF, QStringLiteral("\n"));
    for (const QString& Linea : Texto.split(u'\n')) {
        if (Linea.trimmed() == kSeparador)
            Cerrar();
        else
            Lineas << Linea;
    }
    // The last statement needs no separator after it, so what remains is closed here.
    Cerrar();
    return Sentencias;
}

// Reads the script as UTF-8 and throws if it cannot be opened. EsquemaActualizacion lets that
// exception reach its caller, while UltimaDefinicion skips the version.
QStringList TActualizacionEsquema::Sentencias(const TVersionEsquema& Version) {
    QFile Fichero(Version.Recurso);
    if (!Fichero.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No se encuentra el guion de la versión %1")
                                     .arg(Version.Nombre)
                                     .toStdString());
    return DividirGuion(QString::fromUtf8(Fichero.readAll()));
}

bool TActualizacionEsquema::VersionPendiente(const QString& Version) {
    // A rerun leaves the old row with OBJID 0 beside the new one: any applied row counts.
    db::Statement Consulta(transaccion_, QStringLiteral("SELECT COUNT(*) FROM BDKT "
                                                        "WHERE NAME = :ParVersion AND OBJID <> 0"));
    Consulta.setParam(QStringLiteral("ParVersion"), Version);
    Consulta.execute();
    const bool Aplicada = Consulta.fetch() && Consulta.value(0).toLongLong() > 0;
    Consulta.close();
    return !Aplicada;
}

// Runs one statement in a transaction that ends here, whatever the outcome. Engine errors do not
// leave as exceptions: `Error` is emptied on success and otherwise holds the message followed by
// the statement, so it is never blank after a failure and callers can test it for that.
void TActualizacionEsquema::EjecutarSentenciaActualizacion(const QString& Sentencia,
                                                           QString& Error) {
    try {
        if (!baseDatos_.attached() && reconectar_) baseDatos_.attach(nombre_, usuario_, password_);
        {
            // procedure and trigger bodies carry ":variable": no parameter scan
            db::Statement Actualizar(transaccion_);
            Actualizar.setVerbatim(true);
            Actualizar.setSql(Sentencia);
            // A transaction already open is used as it is, so work pending in it is committed or
            // rolled back together with this statement.
            if (!transaccion_.active()) transaccion_.start();
            Actualizar.execute();
        }
        if (transaccion_.active()) transaccion_.commit();
        // The database may be detached once the statement has run; it is attached again so that
        // the next one finds a connection.
        if (!baseDatos_.attached() && reconectar_) baseDatos_.attach(nombre_, usuario_, password_);
        Error.clear();
    } catch (const std::exception& E) {
        Error = ConCRLF(MensajeMotor(E, Sentencia)) + kCRLF + Sentencia;
        try {
            if (transaccion_.active()) transaccion_.rollback();
        } catch (const std::exception&) {
            // the failed statement is what the log reports
        }
    }
}

QStringList TActualizacionEsquema::VersionesAplicadas() {
    db::Statement Consulta(transaccion_,
                           QStringLiteral("SELECT DISTINCT NAME FROM BDKT WHERE OBJID <> 0"));
    Consulta.execute();
    QStringList Nombres;
    while (Consulta.fetch()) Nombres << SinBlancosFinales(Consulta.value(0).toString());
    Consulta.close();
    return Nombres;
}

// Returns one entry for each version that was pending, including those with failed statements; an
// empty result means that there was nothing to apply.
std::vector<TVersionAplicada> TActualizacionEsquema::EsquemaActualizacion() {
    std::vector<TVersionAplicada> Aplicadas;
    // one look at the table for all the versions: each script records only its own version
    const QStringList YaAplicadas = VersionesAplicadas();
    for (const TVersionEsquema& Version : Versiones()) {
        // Both sides lose their trailing blanks because this comparison, unlike the engine's,
        // would tell "X" from "X ". Upper and lower case still count.
        if (YaAplicadas.contains(SinBlancosFinales(Version.Nombre))) continue;
        TVersionAplicada Aplicada{Version.Nombre, Version.FicheroRegistro, {}, {}};
        for (const QString& Sentencia : Sentencias(Version)) {
            QString Error;
            EjecutarSentenciaActualizacion(Sentencia, Error);
            if (Error.trimmed().isEmpty()) continue;
            // The two lists grow together: the error at a given position belongs to the failed
            // statement at the same position.
            Aplicada.SentenciasFallidas << Sentencia;
            Aplicada.Errores << Error;
        }
        if (!Aplicada.Errores.isEmpty()) GuardarRegistro(Version.FicheroRegistro, Aplicada.Errores);
        Aplicadas.push_back(std::move(Aplicada));
    }
    // the procedures compiled while the scripts ran kept the plans of the tables as they were
    if (!Aplicadas.empty()) RefrescarPlanes(QStringLiteral("DESTINOS"));
    return Aplicadas;
}

// Works in three steps: it lists the dependent procedures, renews the table's index statistics and
// then runs each procedure's newest definition again. The statistics come first because the engine
// chooses a plan from them when it compiles.
void TActualizacionEsquema::RefrescarPlanes(const QString& Tabla) {
    QStringList Procedimientos;
    try {
        if (!baseDatos_.attached() && reconectar_) baseDatos_.attach(nombre_, usuario_, password_);
        if (!transaccion_.active()) transaccion_.start();
        {
            // procedures (type 5) that depend on the table
            db::Statement Consulta(transaccion_,
                                   QStringLiteral("SELECT DISTINCT TRIM(RDB$DEPENDENT_NAME) FROM "
                                                  "RDB$DEPENDENCIES WHERE RDB$DEPENDED_ON_NAME = "
                                                  ":TABLA AND RDB$DEPENDENT_TYPE = 5"));
            Consulta.setParam(QStringLiteral("TABLA"), Tabla.toUpper());
            Consulta.execute();
            while (Consulta.fetch()) Procedimientos << Consulta.value(0).toString();
            Consulta.close();
        }
        // The names are already copied, so the reading transaction ends before the definitions
        // run, each in its own.
        transaccion_.commit();
    } catch (const std::exception&) {
        try {
            if (transaccion_.active()) transaccion_.rollback();
        } catch (const std::exception&) {
        }
        // Without the list there is nothing to compile again; the failure is not passed on, and
        // the versions already applied stay as they are.
        return;
    }
    db::refreshIndexStatistics(baseDatos_, {Tabla});
    QString Error;
    for (const QString& Procedimiento : Procedimientos) {
        const QString Definicion = UltimaDefinicion(Procedimiento);
        // A procedure that no script defines is left alone.
        if (!Definicion.isEmpty()) EjecutarSentenciaActualizacion(Definicion, Error);
    }
}

// Looks through the scripts of all the versions, oldest first, and keeps the last statement that
// defines the procedure; the result is empty if none does.
QString TActualizacionEsquema::UltimaDefinicion(const QString& Nombre) {
    // The header must open the statement, which holds because DividirGuion has removed the "--"
    // notes before it. The closing \b keeps a search for ALTA from matching ALTA_2, and escaping
    // the name makes a character such as "$" literal.
    const QRegularExpression Cabecera(
        QStringLiteral("^\\s*(CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+PROCEDURE\\s+%1\\b")
            .arg(QRegularExpression::escape(Nombre)),
        QRegularExpression::CaseInsensitiveOption);
    QString Ultima;
    for (const TVersionEsquema& Version : Versiones()) {
        QStringList Todas;
        try {
            Todas = Sentencias(Version);
        } catch (const std::exception&) {
            continue;
        }
        for (const QString& Sentencia : Todas) {
            const QRegularExpressionMatch m = Cabecera.match(Sentencia);
            // Whatever verb the script used is replaced, so the text also runs when the procedure
            // already exists: "CREATE PROCEDURE ALTA (N INTEGER)" becomes "CREATE OR ALTER
            // PROCEDURE ALTA (N INTEGER)".
            if (m.hasMatch())
                Ultima = QStringLiteral("CREATE OR ALTER PROCEDURE ") + Nombre +
                         Sentencia.mid(m.capturedEnd());
        }
    }
    return Ultima;
}

// Writes the errors of one version, replacing any earlier log of the same name. The folder is the
// application's unless carpetaRegistros_ is set. A failure to write is only reported on standard
// error.
void TActualizacionEsquema::GuardarRegistro(const QString& Fichero,
                                            const QStringList& Errores) const {
    const QString Ruta =
        QDir(carpetaRegistros_.isEmpty() ? files::applicationFolder() : carpetaRegistros_)
            .filePath(Fichero);
    QString Texto;
    for (const QString& Error : Errores) Texto += ConCRLF(Error) + kCRLF;
    QString Caracter;
    // The conversion is all or nothing: one character outside Windows-1252 leaves the log
    // unwritten, and the notice names that character.
    const std::optional<QByteArray> Bytes = text::toWindows1252(Texto, &Caracter);
    if (!Bytes) {
        AvisarErrorEstandar(QStringLiteral("No se escribe el registro %1: el carácter «%2» no cabe "
                                           "en Windows-1252.")
                                .arg(QDir::toNativeSeparators(Ruta), Caracter));
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a write that fails
    // halfway leaves the previous log intact.
    QSaveFile Salida(Ruta);
    if (!Salida.open(QIODevice::WriteOnly) || Salida.write(*Bytes) != Bytes->size() ||
        !Salida.commit())
        AvisarErrorEstandar(QStringLiteral("No se puede escribir el registro %1: %2")
                                .arg(QDir::toNativeSeparators(Ruta), Salida.errorString()));
}
