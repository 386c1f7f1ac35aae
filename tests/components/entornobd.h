#pragma once

// The engine side of the component tests: one embedded database with the tables the tests
// write, a commit that fails while a row named FALLO is pending, the number of commits and
// rollbacks (retaining or not) of the main attachment, and a second attachment as witness.

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "support/tempdatabase.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace prueba {

inline void ejecutar(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.setVerbatim(true);
    s.execute();
}

inline QVariant valor(db::Transaction& tr, const QString& sql) {
    db::Statement s(tr, sql);
    s.execute();
    return s.fetch() ? s.value(0) : QVariant();
}

class BaseDatosPrueba {
public:
    BaseDatosPrueba() {
        db::Transaction t(temp_.database());
        const char* const esquema[] = {
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), N INTEGER, "
            "SM SMALLINT, F DOUBLE PRECISION, IMPORTE NUMERIC(15,2))",
            "CREATE GENERATOR GENIDT",
            "SET GENERATOR GENIDT TO 100",
            "CREATE TABLE AUDITADA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), "
            "USUARIOALTA INTEGER, FECHAALTA DATE, USUARIOMODIFICACION INTEGER, "
            "FECHAMODIFICACION DATE)",
            "CREATE TABLE SOLOALTA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), "
            "USUARIOALTA INTEGER)",
            "CREATE TABLE MUCHAS (ID INTEGER NOT NULL PRIMARY KEY)",
            "CREATE EXCEPTION E_FALLO 'No se admite FALLO'",
            "CREATE GENERATOR COMMITS",
            "CREATE GENERATOR ROLLBACKS",
            "CREATE PROCEDURE PRSUMA (A INTEGER, B INTEGER) RETURNS (SUMA INTEGER) AS "
            "BEGIN IF (A < 0) THEN EXCEPTION E_FALLO; SUMA = A + B; END",
        };
        for (const char* sql : esquema) ejecutar(t, QString::fromUtf8(sql));
        t.commit();
        // the counting triggers only count the main attachment (its session variable)
        const char* const disparadores[] = {
            "CREATE TRIGGER FALLA ACTIVE ON TRANSACTION COMMIT POSITION 0 AS BEGIN "
            "IF (EXISTS(SELECT 1 FROM T WHERE NOMBRE = 'FALLO')) THEN EXCEPTION E_FALLO; END",
            // a commit that must write a row another transaction holds
            "CREATE TRIGGER BLOQUEA ACTIVE ON TRANSACTION COMMIT POSITION 5 AS BEGIN "
            "IF (EXISTS(SELECT 1 FROM T WHERE NOMBRE = 'BLOQUEA')) THEN "
            "UPDATE MUCHAS SET ID = ID WHERE ID = 1; END",
            "CREATE TRIGGER CUENTA_COMMIT ACTIVE ON TRANSACTION COMMIT POSITION 10 AS "
            "DECLARE VARIABLE X INTEGER; BEGIN IF (RDB$GET_CONTEXT('USER_SESSION', 'CONTAR') "
            "= '1') THEN X = GEN_ID(COMMITS, 1); END",
            "CREATE TRIGGER CUENTA_ROLLBACK ACTIVE ON TRANSACTION ROLLBACK POSITION 10 AS "
            "DECLARE VARIABLE X INTEGER; BEGIN IF (RDB$GET_CONTEXT('USER_SESSION', 'CONTAR') "
            "= '1') THEN X = GEN_ID(ROLLBACKS, 1); END",
        };
        for (const char* sql : disparadores) ejecutar(t, QString::fromUtf8(sql));
        t.commit();
        db::Statement muchas(t, QStringLiteral("INSERT INTO MUCHAS (ID) VALUES (:ID)"));
        for (int id = 1; id <= 250; ++id) {
            muchas.setParam(QStringLiteral("ID"), id);
            muchas.execute();
        }
        valor(t, QStringLiteral(
                     "SELECT RDB$SET_CONTEXT('USER_SESSION', 'CONTAR', '1') FROM RDB$DATABASE"));
        t.commit();
        temp_.attachAnother(testigo_);
        reiniciar();
    }

    ~BaseDatosPrueba() {
        try {
            testigo_.detach();
        } catch (...) {
        }
    }

    db::Database& database() { return temp_.database(); }

    // T and AUDITADA back to their first rows, committed.
    void reiniciar() {
        db::Transaction t(testigo_);
        ejecutar(t, QStringLiteral("DELETE FROM T"));
        ejecutar(t, QStringLiteral("DELETE FROM AUDITADA"));
        ejecutar(t, QStringLiteral("DELETE FROM SOLOALTA"));
        ejecutar(t, QStringLiteral("INSERT INTO T (ID, NOMBRE, N) VALUES (1, 'uno', 10)"));
        ejecutar(t, QStringLiteral("INSERT INTO T (ID, NOMBRE, N) VALUES (2, 'dos', 20)"));
        ejecutar(t, QStringLiteral("INSERT INTO T (ID, NOMBRE, N) VALUES (3, 'tres', 30)"));
        ejecutar(t, QStringLiteral("INSERT INTO AUDITADA (ID, NOMBRE) VALUES (1, 'uno')"));
        ejecutar(t, QStringLiteral("INSERT INTO SOLOALTA (ID, NOMBRE) VALUES (1, 'uno')"));
        t.commit();
    }

    // What another attachment sees: committed data only.
    QVariant testigo(const QString& sql) {
        db::Transaction t(testigo_, db::TransactionOptions::sharedHost());
        const QVariant v = valor(t, sql);
        t.commit();
        return v;
    }

    // Commits and rollbacks of the main attachment so far; generators ignore transactions.
    qint64 commits() {
        return testigo(QStringLiteral("SELECT GEN_ID(COMMITS, 0) FROM RDB$DATABASE")).toLongLong();
    }
    qint64 rollbacks() {
        return testigo(QStringLiteral("SELECT GEN_ID(ROLLBACKS, 0) FROM RDB$DATABASE"))
            .toLongLong();
    }

private:
    testsupport::TempDatabase temp_;
    db::Database testigo_;
};

}  // namespace prueba
