#pragma once

#include "fixtures/hostdatabase.h"
#include "shell/actualizacionesquema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace testsupport {

// Runs the program's schema update on an attached database, as the program does at start-up,
// and returns the versions that ran. The logs go to `carpetaRegistros`; by default to the
// folder of the database file, so a fixture's logs go with its temporary folder.
std::vector<TVersionAplicada> ActualizarEsquema(db::Database& baseDatos,
                                                const QString& carpetaRegistros = {});

// Fixture options for a host database with the module's schema, and its phase-B sample rows
// when `faseB` is set.
fixtures::HostDatabaseOptions OpcionesConEsquema(bool faseB = false);

// Runs one statement as it is (PSQL bodies keep their ":variables").
void EjecutarSql(db::Transaction& transaccion, const QString& sql);
// The first row of a query (or the outputs of EXECUTE PROCEDURE); empty when there is none.
QVariantList Fila(db::Transaction& transaccion, const QString& sql);
// The first column of the first row; invalid when there is no row.
QVariant Valor(db::Transaction& transaccion, const QString& sql);
// Every row of a query, its values joined by "|" (null as "<null>").
QStringList Filas(db::Transaction& transaccion, const QString& sql);

// The user-defined schema of a database, one line per object: columns with domain, null flag
// and default; primary and foreign keys with their delete rule; other indexes; triggers with
// table, moment, position and state; generators with their value; procedures with their
// parameters in order; the grants to PUBLIC. Columns go by table and position; the rest by
// name.
QStringList Catalogo(db::Database& baseDatos);
// The source of every user trigger and procedure, "name: source".
QStringList Fuentes(db::Database& baseDatos);

}  // namespace testsupport
