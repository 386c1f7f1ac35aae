/*
 * Applies the schema update to test databases, runs raw SQL for the tests and renders a database's
 * schema as text lines that can be compared. Fila and Filas do the reading; Valor is the first
 * column of Fila, and the two dumps at the end are built on Filas and Valor. Filas joins a row's
 * values with "|", and Catalogo splits them again by position, so the order of the columns in each
 * SELECT and the v[n] indexes below it must change together. The caller owns the transaction
 * passed to the SQL helpers, which neither commit nor roll back.
 */
#include "support/esquema.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QFileInfo>

namespace testsupport {

namespace {

// Keeps a null apart from an empty string in the joined rows; Catalogo compares against this same
// "<null>" mark.
QString texto(const QVariant& valor) {
    return valor.isValid() ? valor.toString() : QStringLiteral("<null>");
}

// Turns a field type code from RDB$FIELDS into SQL text. The length matters only for the two
// character types: 37 with 40 gives VARCHAR(40), while 8 gives INTEGER whatever the length. A code
// without a case stays visible as its number, so 12 gives TIPO12.
QString tipo(int campo, int longitud) {
    switch (campo) {
        case 7:
            return QStringLiteral("SMALLINT");
        case 8:
            return QStringLiteral("INTEGER");
        case 10:
            return QStringLiteral("FLOAT");
        case 16:
            return QStringLiteral("BIGINT");
        case 27:
            return QStringLiteral("DOUBLE PRECISION");
        case 35:
            return QStringLiteral("TIMESTAMP");
        case 14:
            return QStringLiteral("CHAR(%1)").arg(longitud);
        case 37:
            return QStringLiteral("VARCHAR(%1)").arg(longitud);
        case 261:
            return QStringLiteral("BLOB");
        default:
            return QStringLiteral("TIPO%1").arg(campo);
    }
}

}  // namespace

std::vector<TVersionAplicada> ActualizarEsquema(db::Database& baseDatos,
                                                const QString& carpetaRegistros) {
    // the program's own transaction settings: the host's shared transaction
    db::Transaction transaccion(baseDatos, db::TransactionOptions::sharedHost());
    TActualizacionEsquema actualizacion(baseDatos, transaccion);
    // The folder is set before the update runs, since the update writes its logs there.
    actualizacion.EstablecerCarpetaRegistros(
        carpetaRegistros.isEmpty() ? QFileInfo(baseDatos.name()).absolutePath() : carpetaRegistros);
    auto aplicadas = actualizacion.EsquemaActualizacion();
    // The update may have ended the transaction itself, so only one that is still active is
    // committed.
    if (transaccion.active()) transaccion.commit();
    return aplicadas;
}

fixtures::HostDatabaseOptions OpcionesConEsquema(bool faseB) {
    fixtures::HostDatabaseOptions opciones;
    // The lambda leaves out the log folder, so the logs land beside the database file. The
    // returned versions are dropped here; a test that needs them calls ActualizarEsquema itself.
    opciones.withSchemaUpdate = [](db::Database& baseDatos) { ActualizarEsquema(baseDatos); };
    opciones.withPhaseB = faseB;
    return opciones;
}

void EjecutarSql(db::Transaction& transaccion, const QString& sql) {
    db::Statement sentencia(transaccion);
    // Set before the text is handed over, so that a ":name" in a procedure or trigger body is not
    // taken for a parameter of the statement.
    sentencia.setVerbatim(true);
    sentencia.setSql(sql);
    sentencia.execute();
}

QVariantList Fila(db::Transaction& transaccion, const QString& sql) {
    db::Statement sentencia(transaccion);
    sentencia.setVerbatim(true);
    sentencia.setSql(sql);
    sentencia.execute();
    QVariantList fila;
    // EXECUTE PROCEDURE delivers its outputs with the execution itself and opens no cursor. Its
    // values are therefore read without a fetch, and there is no cursor to close afterwards. A
    // query needs the fetch, and when that finds no row the list stays empty.
    const bool procedimiento = sentencia.type() == db::StatementType::ExecProcedure;
    if (procedimiento || sentencia.fetch()) {
        for (int i = 0; i < sentencia.columnCount(); ++i) fila << sentencia.value(i);
    }
    if (!procedimiento) sentencia.close();
    return fila;
}

QVariant Valor(db::Transaction& transaccion, const QString& sql) {
    // QList::value() returns a default QVariant when the index is out of range, so an empty row
    // gives an invalid value instead of a failed access.
    return Fila(transaccion, sql).value(0);
}

QStringList Filas(db::Transaction& transaccion, const QString& sql) {
    db::Statement sentencia(transaccion);
    sentencia.setVerbatim(true);
    sentencia.setSql(sql);
    sentencia.execute();
    QStringList filas;
    // A row with the values 7, null and "A" becomes "7|<null>|A". A single-column query gives the
    // bare values, which is why names can be read with it and used directly.
    while (sentencia.fetch()) {
        QStringList valores;
        for (int i = 0; i < sentencia.columnCount(); ++i) valores << texto(sentencia.value(i));
        filas << valores.join(u'|');
    }
    sentencia.close();
    return filas;
}

QStringList Catalogo(db::Database& baseDatos) {
    // Reading the catalogue changes nothing, and one transaction serves all the queries below,
    // including the nested ones run for each row.
    db::Transaction t(baseDatos, db::TransactionOptions().readOnly(true));
    QStringList lineas;

    for (const QString& fila : Filas(
             t, QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), "
                               "TRIM(RF.RDB$FIELD_SOURCE), COALESCE(RF.RDB$NULL_FLAG, 0), "
                               "RF.RDB$DEFAULT_SOURCE "
                               "FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                               "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                               "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION"))) {
        const QStringList v = fila.split(u'|');
        // The third value is the column's domain. For a column declared without one it is the name
        // Firebird generated, of the form RDB$ and a number.
        QString linea = QStringLiteral("COLUMNA %1.%2 %3").arg(v[0], v[1], v[2]);
        // The null flag is stored as null for nullable columns; COALESCE makes that 0, so
        // comparing with "1" is enough.
        if (v[3] == QLatin1String("1")) linea += QStringLiteral(" NOT NULL");
        // The default's source text already carries its DEFAULT keyword and may span lines;
        // simplified() brings it to one line. A full entry reads like "COLUMNA T.C D NOT NULL
        // DEFAULT 0".
        if (v[4] != QLatin1String("<null>")) linea += u' ' + v[4].simplified();
        lineas << linea;
    }

    // keys with their columns and, for a foreign key, the target and the delete rule
    for (const QString& fila :
         Filas(t, QStringLiteral(
                      "SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE), "
                      "TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$INDEX_NAME), "
                      "TRIM(REF.RDB$DELETE_RULE), TRIM(I.RDB$FOREIGN_KEY) "
                      "FROM RDB$RELATION_CONSTRAINTS RC "
                      "JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                      "LEFT JOIN RDB$REF_CONSTRAINTS REF "
                      "  ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                      "WHERE RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') "
                      "ORDER BY RC.RDB$CONSTRAINT_NAME"))) {
        const QStringList v = fila.split(u'|');
        // Lists an index's columns in key order. It is used for the constraint's own index and
        // again for the index a foreign key points to.
        auto columnas = [&t](const QString& indice) {
            return Filas(t,
                         QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                                        "WHERE RDB$INDEX_NAME = '%1' ORDER BY RDB$FIELD_POSITION")
                             .arg(indice))
                .join(QStringLiteral(", "));
        };
        QString linea =
            QStringLiteral("RESTRICCION %1 %2 %3 (%4)").arg(v[0], v[1], v[2], columnas(v[3]));
        // RDB$FOREIGN_KEY holds the name of the referenced index, not of a table, so the target
        // table needs a lookup of its own. For the other constraint types v[5] is "<null>" and
        // must not be used as a name.
        if (v[1] == QLatin1String("FOREIGN KEY")) {
            const QString destino = Valor(t, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) "
                                                            "FROM RDB$INDICES WHERE "
                                                            "RDB$INDEX_NAME = '%1'")
                                                 .arg(v[5]))
                                        .toString();
            linea += QStringLiteral(" -> %1 (%2) ON DELETE %3").arg(destino, columnas(v[5]), v[4]);
        }
        lineas << linea;
    }

    // Indexes that back a constraint are left out, because their columns were already listed with
    // the constraint above.
    for (const QString& fila :
         Filas(t, QStringLiteral(
                      "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME) FROM RDB$INDICES I "
                      "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                      "RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                      "ORDER BY I.RDB$INDEX_NAME"))) {
        const QStringList v = fila.split(u'|');
        const QString columnas =
            Filas(t, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                                    "WHERE RDB$INDEX_NAME = '%1' ORDER BY RDB$FIELD_POSITION")
                         .arg(v[0]))
                .join(QStringLiteral(", "));
        lineas << QStringLiteral("INDICE %1 %2 (%3)").arg(v[0], v[1], columnas);
    }

    // Indexed by the trigger type, where 1 to 6 are the single-event moments; entry 0 only fills
    // the place so that no offset is needed.
    static const char* const momentos[] = {"",
                                           "BEFORE INSERT",
                                           "AFTER INSERT",
                                           "BEFORE UPDATE",
                                           "AFTER UPDATE",
                                           "BEFORE DELETE",
                                           "AFTER DELETE"};
    for (const QString& fila :
         Filas(t, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), "
                                 "RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                                 "COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                 "ORDER BY RDB$TRIGGER_NAME"))) {
        const QStringList v = fila.split(u'|');
        // Type 3 gives "BEFORE UPDATE". A type outside 1 to 6, such as 17 for a trigger on more
        // than one event, is printed as TIPO17 and never used as an index.
        const int momento = v[2].toInt();
        lineas << QStringLiteral("DISPARADOR %1 %2 %3 %4 %5")
                      .arg(v[0], v[1],
                           momento > 0 && momento < 7 ? QLatin1String(momentos[momento])
                                                      : QLatin1String("TIPO") + v[2],
                           v[3], v[4] == QLatin1String("1") ? "INACTIVO" : "ACTIVO");
    }

    for (const QString& nombre :
         Filas(t, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                 "ORDER BY RDB$GENERATOR_NAME"))) {
        // GEN_ID with a step of 0 returns the current value without advancing it, so taking the
        // catalogue does not alter the generators. The name goes into the text because an
        // identifier cannot be a parameter.
        const QVariant valor =
            Valor(t, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(nombre));
        lineas << QStringLiteral("GENERADOR %1 %2").arg(nombre, valor.toString());
    }

    for (const QString& nombre :
         Filas(t, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                 "ORDER BY RDB$PROCEDURE_NAME"))) {
        QStringList entradas, salidas;
        // The rows come sorted by parameter type and then by number. Type 0 is an input and
        // anything else an output, so each list fills in declaration order.
        for (const QString& fila :
             Filas(t, QStringLiteral("SELECT TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, "
                                     "F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_LENGTH, "
                                     "F.RDB$FIELD_LENGTH) "
                                     "FROM RDB$PROCEDURE_PARAMETERS P "
                                     "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                                     "WHERE P.RDB$PROCEDURE_NAME = '%1' "
                                     "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER")
                          .arg(nombre))) {
            const QStringList v = fila.split(u'|');
            (v[1] == QLatin1String("0") ? entradas : salidas)
                << v[0] + u' ' + tipo(v[2].toInt(), v[3].toInt());
        }
        QString linea = QStringLiteral("PROCEDIMIENTO %1 (%2)")
                            .arg(nombre, entradas.join(QStringLiteral(", ")));
        // A procedure without outputs gets no RETURNS part, while one without inputs still shows
        // empty parentheses.
        if (!salidas.isEmpty())
            linea += QStringLiteral(" RETURNS (%1)").arg(salidas.join(QStringLiteral(", ")));
        lineas << linea;
    }

    // Gathers the one-letter privileges of each object into one string, so S, I, U and D share a
    // single line. The inner ORDER BY is there to feed the letters to LIST alphabetically. MAX
    // adds the grant option as soon as one of the privileges has it.
    for (const QString& fila :
         Filas(t, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), "
                                 "LIST(TRIM(RDB$PRIVILEGE), ''), MAX(RDB$GRANT_OPTION) "
                                 "FROM (SELECT RDB$RELATION_NAME, RDB$PRIVILEGE, RDB$GRANT_OPTION "
                                 "      FROM RDB$USER_PRIVILEGES "
                                 "      WHERE RDB$USER = 'PUBLIC' ORDER BY RDB$PRIVILEGE) "
                                 "GROUP BY RDB$RELATION_NAME ORDER BY RDB$RELATION_NAME"))) {
        const QStringList v = fila.split(u'|');
        lineas << QStringLiteral("PERMISO PUBLIC %1 %2%3")
                      .arg(v[1], v[0], v[2] == QLatin1String("1") ? " WITH GRANT OPTION" : "");
    }
    t.commit();
    return lineas;
}

QStringList Fuentes(db::Database& baseDatos) {
    db::Transaction t(baseDatos, db::TransactionOptions().readOnly(true));
    // In SQL, joining text to a null gives null, so an object whose source is null appears as the
    // line "<null>", without its name.
    QStringList fuentes =
        Filas(t, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) || ': ' || RDB$TRIGGER_SOURCE "
                                "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                "ORDER BY RDB$TRIGGER_NAME"));
    // Procedures follow the triggers, and each group is sorted by name on its own.
    fuentes << Filas(t, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) || ': ' || "
                                       "RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                       "ORDER BY RDB$PROCEDURE_NAME"));
    t.commit();
    return fuentes;
}

}  // namespace testsupport
