/*
 * Puts a temporary database, the data modules and the main window together in dependency order and
 * takes them down in reverse. The SQL helpers each run in a transaction of their own on the host
 * connection and commit it, while the zone query works on the main window's connection and
 * transaction. Data therefore passes between the two sides through commits. Messages raised
 * meanwhile are recorded by the scripted service, from which tests read them back.
 */
#pragma once

// What the saved-filter and maintenance tests share: a host database with the module's schema
// and sample rows plus a zone of group 2, the common data module, the main window's run context
// (user 1, group 1) and a zone list query shaped as the zones window's.

#include "components/TvdIBQuery.h"
#include "fixtures/hostdatabase.h"
#include "platform/db/transaction.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "support/esquema.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace prueba {

// The zone list: every zone of the group with its agency and origin warehouse.
inline const QStringList kSqlZonas{
    QStringLiteral("SELECT Z.IDZONAS, Z.NOMBREZONA, Z.CODIGOZONA, Z.CPOSTAL, Z.LOCALIDAD, "
                   "Z.PRECIOKG, A.CODIGO AS CODIGOAGENCIA, A.NOMBRE AS NOMBREAGENCIA, "
                   "AL.CODIGO AS CODIGOALMACEN, AL.NOMBRE AS NOMBREALMACEN"),
    QStringLiteral("FROM ZONAS_AGENCIAS Z LEFT OUTER JOIN AGENCIASTRANSPORTE A ON "
                   "A.IDAGENCIASTRANSPORTE = Z.AGENCIA LEFT OUTER JOIN ALMACENES AL ON "
                   "AL.CODIGOPOSTAL = Z.CPOSTAL AND AL.GRUPOEMPRESAS = Z.GRUPOEMPRESAS"),
    QStringLiteral("WHERE Z.GRUPOEMPRESAS = :PARGRUPOEMPRESAS"),
    QStringLiteral("ORDER BY A.CODIGO, AL.CODIGO"),
};

// The designed grid columns of the list; LOCALIDAD has no origin.
inline const QStringList kColumnasZonas{
    QStringLiteral("NOMBREALMACEN\t20\tAlmacén"),   QStringLiteral("NOMBREAGENCIA\t20\tAgencia"),
    QStringLiteral("NOMBREZONA\t20\tNombre Zona"), QStringLiteral("CPOSTAL\t8\tC.Postal"),
    QStringLiteral("LOCALIDAD\t20\tLocalidad"),    QStringLiteral("PRECIOKG\t8\tPrecio Kg"),
    QStringLiteral("CODIGOZONA\t4\tZona"),
};

// Ties each list column to the qualified name a WHERE must use, since a select alias such as
// NOMBREAGENCIA cannot be used there. CODIGO and NOMBRE exist in both joined tables, so the A. or
// AL. prefix tells them apart.
inline void DeclararOrigenesZonas(TvdIBQuery& q) {
    const std::pair<const char*, const char*> origenes[] = {
        {"IDZONAS", "Z.IDZONAS"},       {"NOMBREZONA", "Z.NOMBREZONA"},
        {"CODIGOZONA", "Z.CODIGOZONA"}, {"CPOSTAL", "Z.CPOSTAL"},
        {"PRECIOKG", "Z.PRECIOKG"},     {"CODIGOAGENCIA", "A.CODIGO"},
        {"NOMBREAGENCIA", "A.NOMBRE"},  {"CODIGOALMACEN", "AL.CODIGO"},
        {"NOMBREALMACEN", "AL.NOMBRE"},
    };
    for (const auto& [campo, origen] : origenes)
        q.DeclararOrigen(QString::fromLatin1(campo), QString::fromLatin1(origen));
}

class EntornoFiltros {
public:
    EntornoFiltros() {
        QVERIFY(carpeta_.isValid());
        // Set before the objects below are built, so that code reading the variable during their
        // construction finds the temporary folder.
        qputenv("RUVALO_DIR", carpeta_.path().toUtf8());
        // Installed first so that messages raised while the modules and the window are built are
        // recorded too.
        ui::setMessages(&mensajes);
        host = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
        Ejecutar(QStringLiteral(
            "INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, CPOSTAL, LOCALIDAD, "
            "PRECIOKG, GRUPOEMPRESAS) VALUES (6, 'NORTE', 'N1', '48001', 'BILBAO', 3, 2)"));
        // Belongs to group 1, so the query of NuevaQZonas, bound to that group, can list ISLAS but
        // not NORTE above.
        Ejecutar(QStringLiteral(
            "INSERT INTO ZONAS_AGENCIAS (AGENCIA, NOMBREZONA, CODIGOZONA, CPOSTAL, LOCALIDAD, "
            "PRECIOKG, GRUPOEMPRESAS) VALUES (5, 'ISLAS', 'Z2', '28021', 'MADRID', 7, 1)"));
        datos = std::make_unique<TDatos>();
        comunes = std::make_unique<TDatosComunes>();
        // The arguments are positional strings. The third is the path of the database created
        // above, so host must exist by now.
        principal = std::make_unique<TFormPrincipalTransportes>(
            QStringList{"1", "1", host->path(), "1", fixtures::kUser, fixtures::kPassword, "0",
                        "", "0", "0", "0", "ALM"});
    }
    ~EntornoFiltros() {
        // Reverse order of construction: the window goes before the modules and the database last
        // of the four. The message service is detached at the end, before the member it points to
        // is destroyed.
        principal.reset();
        comunes.reset();
        datos.reset();
        host.reset();
        ui::setMessages(nullptr);
    }

    // A zone list query named "qZonas" on the main window's connection, for group 1.
    std::unique_ptr<TvdIBQuery> NuevaQZonas() {
        // The query receives the addresses of the window's connection and transaction, so the
        // caller must release it before this environment goes.
        auto q = std::make_unique<TvdIBQuery>(&principal->BaseDatosKESTREL,
                                              &principal->IBTTransportes);
        q->setName(QStringLiteral("qZonas"));
        // One entry per line keeps WHERE and ORDER BY on lines of their own, the layout in which a
        // filter is inserted.
        q->setSelectSql(kSqlZonas.join(u'\n'));
        q->setParam(QStringLiteral("PARGRUPOEMPRESAS"), 1);
        DeclararOrigenesZonas(*q);
        return q;
    }

    // Commits before returning, so that the window's connection can see the change.
    void Ejecutar(const QString& sql) {
        db::Transaction t(host->database());
        testsupport::EjecutarSql(t, sql);
        t.commit();
    }
    // A new transaction for each call, so a value another connection has committed since the last
    // call is seen.
    QVariant Valor(const QString& sql) {
        db::Transaction t(host->database());
        const QVariant v = testsupport::Valor(t, sql);
        t.commit();
        return v;
    }
    QStringList Filas(const QString& sql) {
        db::Transaction t(host->database());
        const QStringList v = testsupport::Filas(t, sql);
        t.commit();
        return v;
    }

    // A saved filter row; its id.
    int Filtro(const QString& nombre, const QString& consulta, const QString& where, int usuario,
               int privado, int defecto, const QString& orden = QString(),
               const QString& columnas = QString()) {
        // The id is drawn first, in its own transaction. Generators do not roll back, so the
        // number stays used even if the insert below fails.
        const int id = Valor(QStringLiteral(
                                 "SELECT GEN_ID(GENIDFILTROSBUSQUEDAS, 1) FROM RDB$DATABASE"))
                           .toInt();
        db::Transaction t(host->database());
        db::Statement s(t, QStringLiteral(
                               "INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, "
                               "NOMBREQUERY, CAMPOSSELECCIONADOS, CLAUSULAWHERE, CAMPOSORDENACION, "
                               "COLUMNASGRIDVISUALIZAR, PRIVADO, FILTRODEFECTO, USUARIOALTA) "
                               "VALUES (:ID, :N, :Q, :S, :W, :O, :C, :P, :D, :U)"));
        s.setParam(QStringLiteral("ID"), id);
        s.setParam(QStringLiteral("N"), nombre);
        s.setParam(QStringLiteral("Q"), consulta);
        // A fixed readable text, ended with CR LF as UnirLineas ends its lines.
        s.setParam(QStringLiteral("S"), QStringLiteral("Legible\r\n"));
        s.setParam(QStringLiteral("W"), where);
        // An empty order or column list is passed as an invalid QVariant, a null, and not as an
        // empty text.
        s.setParam(QStringLiteral("O"), orden.isEmpty() ? QVariant() : QVariant(orden));
        s.setParam(QStringLiteral("C"), columnas.isEmpty() ? QVariant() : QVariant(columnas));
        s.setParam(QStringLiteral("P"), privado);
        s.setParam(QStringLiteral("D"), defecto);
        s.setParam(QStringLiteral("U"), usuario);
        s.execute();
        t.commit();
        return id;
    }

    // Every value of one column of an open dataset, in its order.
    static QStringList Columna(data::DataSet& ds, const QString& campo) {
        // A closed dataset gives an empty list. The rows are all fetched before the loop so that
        // recordCount() covers the whole result.
        QStringList out;
        if (!ds.active()) return out;
        ds.fetchAll();
        for (int i = 0; i < ds.recordCount(); ++i) out << ds.textAt(i, ds.fieldByName(campo), false);
        return out;
    }

    // Keeps the order of recording and leaves out other kinds of message, so an expected error
    // needs its kind passed.
    QStringList Textos(ui::MessageKind tipo = ui::MessageKind::Notice) const {
        QStringList out;
        for (const ui::Message& m : mensajes.recorded())
            if (m.kind == tipo) out << m.text;
        return out;
    }
    QStringList TodosLosTextos() const {
        QStringList out;
        for (const ui::Message& m : mensajes.recorded()) out << m.caption + u'|' + m.text;
        return out;
    }

    ui::ScriptedMessageService mensajes;
    std::unique_ptr<fixtures::HostDatabase> host;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TDatosComunes> comunes;
    std::unique_ptr<TFormPrincipalTransportes> principal;

private:
    // As the last member it is destroyed first, but by then the destructor's body has released the
    // database, the modules and the window.
    QTemporaryDir carpeta_;
};

}  // namespace prueba
