#include "output/consultaslistado.h"

#include "platform/db/error.h"
#include "platform/db/sqllexer.h"
#include "platform/db/statement.h"
#include "platform/report/layout.h"

namespace {

report::LayoutError Rechazo(const report::Query& Consulta, const QString& Motivo) {
    return report::LayoutError(
        QStringLiteral("La consulta %1 no se puede usar: %2").arg(Consulta.name, Motivo));
}

// The first word of the text, past blanks and comments.
QString PrimeraPalabra(const QString& Sql) {
    for (const db::SqlToken& t : db::lexSql(Sql)) {
        if (t.kind == db::SqlToken::Kind::Blank || t.kind == db::SqlToken::Kind::LineComment ||
            t.kind == db::SqlToken::Kind::BlockComment)
            continue;
        return t.kind == db::SqlToken::Kind::Word ? t.in(Sql).toString().toUpper() : QString();
    }
    return {};
}

}  // namespace

ConsultasListado::ConsultasListado(db::Database& BaseDatos)
    : baseDatos_(BaseDatos),
      transaccion_(BaseDatos, db::TransactionOptions()
                                  .isolation(db::Isolation::Concurrency)
                                  .readOnly(true)
                                  .wait(false)) {}

ConsultasListado::~ConsultasListado() = default;

void ConsultasListado::check(const report::Query& Consulta) {
    if (comprobadas_.contains(Consulta.sql)) return;
    if (!baseDatos_.attached())
        throw Rechazo(Consulta, QStringLiteral("no hay conexión con la base de datos."));
    if (Consulta.sql.trimmed().isEmpty())
        throw Rechazo(Consulta, QStringLiteral("no tiene texto."));
    db::Statement Sentencia(transaccion_, Consulta.sql);
    db::StatementType Tipo = db::StatementType::Unknown;
    try {
        Tipo = Sentencia.type();
    } catch (const db::Error& E) {
        throw Rechazo(Consulta, QStringLiteral("la base de datos no la acepta (%1)").arg(E.message()));
    }
    // The kind is the engine's. It reports an EXECUTE BLOCK that returns rows as a select too,
    // so the statement must also be written as one.
    const QString Primera = PrimeraPalabra(Consulta.sql);
    if (Tipo != db::StatementType::Select || (Primera != u"SELECT" && Primera != u"WITH"))
        throw Rechazo(Consulta,
                      QStringLiteral("solo se admite una consulta de lectura (SELECT)."));
    for (const QString& Nombre : Sentencia.paramNames()) {
        bool Enlazado = false;
        for (const report::QueryParam& P : Consulta.params)
            if (P.name.compare(Nombre, Qt::CaseInsensitive) == 0) Enlazado = true;
        if (!Enlazado)
            throw Rechazo(Consulta,
                          QStringLiteral("el parámetro %1 no tiene valor ni campo.").arg(Nombre));
    }
    comprobadas_.insert(Consulta.sql);
}

QStringList ConsultasListado::columns(const report::Query& Consulta) {
    check(Consulta);
    db::Statement Sentencia(transaccion_, Consulta.sql);
    QStringList Columnas;
    for (int i = 0; i < Sentencia.columnCount(); ++i) Columnas << Sentencia.column(i).alias;
    return Columnas;
}

data::DataSet* ConsultasListado::run(const report::Query& Consulta, const QVariantHash& Valores) {
    check(Consulta);
    std::unique_ptr<data::Query>& C = consultas_[Consulta.name.toLower()];
    if (!C) {
        C = std::make_unique<data::Query>(&baseDatos_, &transaccion_);
        C->setName(Consulta.name);
    }
    C->close();
    if (C->selectSql() != Consulta.sql) C->setSelectSql(Consulta.sql);
    for (const QString& Nombre : C->params().names())
        C->setParam(Nombre, Valores.value(Nombre.toUpper()));
    try {
        C->open();
        // the first rows are read here, so that a failure of the engine names the query
        (void)C->isEmpty();
    } catch (const db::Error& E) {
        throw Rechazo(Consulta, E.message());
    }
    return C.get();
}
