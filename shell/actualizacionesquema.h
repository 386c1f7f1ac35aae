#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

// One version of the module's schema: its name in BDKT, the log file of its failures and the
// resource holding its statements.
struct TVersionEsquema {
    QString Nombre;
    QString FicheroRegistro;
    QString Recurso;
};

// What one pending version left: every statement that failed, with the text it logged.
struct TVersionAplicada {
    QString Nombre;
    QString FicheroRegistro;
    QStringList SentenciasFallidas;
    QStringList Errores;  // message, CR LF, statement; one per failed statement
};

// Brings the host database to the module's current schema: runs, in order, every versioned
// script whose version is not yet recorded in BDKT. Each statement runs verbatim and is
// committed alone; a failure is logged and the next statement runs.
class TActualizacionEsquema {
public:
    // `Transaccion` is the transaction the statements run in; it is fully committed after each
    // one, so it must hold no work of its own.
    TActualizacionEsquema(db::Database& BaseDatos, db::Transaction& Transaccion);

    // Where the log files go; empty (the default) is the process's current folder.
    void EstablecerCarpetaRegistros(const QString& Carpeta) { carpetaRegistros_ = Carpeta; }
    // Lets a statement attach again when it finds the database detached.
    void EstablecerConexion(const QString& Nombre, const QString& Usuario, const QString& Password);

    // True when no BDKT row of that name has an OBJID other than 0. Database errors (an
    // unreachable database) propagate.
    bool VersionPendiente(const QString& Version);
    // The names of the versions VersionPendiente counts as applied, trailing blanks cut.
    QStringList VersionesAplicadas();
    // Runs one statement in a transaction of its own. `Error` is empty on success (warnings
    // alone are success), else the engine's message, CR LF and the statement.
    void EjecutarSentenciaActualizacion(const QString& Sentencia, QString& Error);
    // Runs every pending version and writes the log of each one that had failures. Returns
    // the versions that ran.
    std::vector<TVersionAplicada> EsquemaActualizacion();
    // Makes the plans over table `Tabla` fit the rows it holds now: the statistics of its
    // indexes computed again, then each procedure that reads it defined again from its latest
    // script text (the engine keeps a procedure's plans, made when it was compiled, while it
    // holds the procedure, also across attachments). For after a bulk load into the table;
    // the update does it for DESTINOS once it ran a version. A failure here costs speed, not
    // data: it is left alone.
    void RefrescarPlanes(const QString& Tabla);

    // The versions in the order they run.
    static const std::vector<TVersionEsquema>& Versiones();
    // The statements of one version, as they are sent.
    static QStringList Sentencias(const TVersionEsquema& Version);
    // Splits a script: statements are separated by a line holding only "@@", which no SQL or
    // PSQL text contains. Leading comment lines of a piece are notes of the file and are left
    // out; line ends become CR LF, as in the texts the host's Windows programs store.
    static QStringList DividirGuion(const QString& Guion);

private:
    void GuardarRegistro(const QString& Fichero, const QStringList& Errores) const;
    // The latest statement of the scripts that defines procedure `Nombre`, as CREATE OR ALTER;
    // empty when no script defines it.
    static QString UltimaDefinicion(const QString& Nombre);

    db::Database& baseDatos_;
    db::Transaction& transaccion_;
    QString carpetaRegistros_;
    QString nombre_, usuario_, password_;
    bool reconectar_ = false;
};
