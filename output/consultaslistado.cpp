#include "output/consultaslistado.h"

#include "platform/db/catalog.h"
#include "platform/db/error.h"
#include "platform/db/sqllexer.h"
#include "platform/db/statement.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/report/layout.h"
#include "shell/registromensajerias.h"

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

const QString kSeccion = QStringLiteral("Listados");

int PositivoDeRuvaloIni(const QString& Clave, int PorDefecto) {
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    const int Valor = Ini.readInteger(kSeccion, Clave, PorDefecto);
    return Valor < 1 ? PorDefecto : Valor;
}

// Why `Texto` may not run for a template: it acts outside the transaction or reads the couriers'
// credentials, itself or in the text of a routine, view, package or computed column it names
// (`Donde`: whose text it is, empty for the query's own). Empty when nothing is found. `Vistos`
// holds the names already looked up.
QString Motivo(db::Transaction& T, const QString& Texto, const QString& Donde,
               QSet<QString>& Vistos) {
    using Kind = db::SqlToken::Kind;
    const QString En = Donde.isEmpty() ? QString() : QStringLiteral(" en %1").arg(Donde);
    if (const QString C = db::outsideTransaction(Texto); !C.isEmpty())
        return QStringLiteral("usa %1%2, que cambia la base de datos fuera de la transacción "
                              "del listado.")
            .arg(C, En);
    const CredencialesMensajerias& Cred = Credenciales();
    const std::vector<db::SqlToken> Piezas = db::lexSql(Texto);
    QStringList Nombres;
    bool LeeTabla = false;
    bool Asterisco = false;
    QChar Anterior;  // the last symbol, past blanks and comments (null after anything else)
    for (const db::SqlToken& t : Piezas) {
        if (t.kind == Kind::Blank || t.kind == Kind::LineComment || t.kind == Kind::BlockComment)
            continue;
        if (t.kind == Kind::Symbol) {
            const QChar c = Texto[t.start];
            // "*" names every column; COUNT(*) reads none
            if (c == u'*' && Anterior != u'(') Asterisco = true;
            Anterior = c;
            continue;
        }
        Anterior = QChar();
        if (t.kind != Kind::Word) continue;
        const QString Palabra = t.in(Texto).toString().toUpper();
        if (Cred.Columnas.contains(Palabra))
            return QStringLiteral("lee %1%2, una credencial de las mensajerías.").arg(Palabra, En);
        if (Palabra == Cred.Tabla) LeeTabla = true;
        if (!Nombres.contains(Palabra)) Nombres << Palabra;
    }
    if (LeeTabla && Asterisco)
        return QStringLiteral("lee %1 con \"*\"%2, que incluye las credenciales de las "
                              "mensajerías: ha de nombrar las columnas que lee (y no "
                              "multiplicar en esa consulta).")
            .arg(Cred.Tabla, En);
    // what the names it uses run: their own texts are held to the same rule
    for (const QString& Nombre : Nombres) {
        if (Nombre.size() > 31 || Vistos.contains(Nombre)) continue;
        Vistos.insert(Nombre);
        for (const db::ObjectText& O : db::objectTexts(T, Nombre)) {
            if (O.external)
                return QStringLiteral("llama a %1%2, una función externa que no se puede "
                                      "comprobar.")
                    .arg(Nombre, En);
            if (O.text.trimmed().isEmpty())
                return QStringLiteral("usa %1%2, cuyo texto no está en la base de datos y no se "
                                      "puede comprobar.")
                    .arg(Nombre, En);
            if (QString M = Motivo(T, O.text, Nombre, Vistos); !M.isEmpty()) return M;
        }
    }
    return {};
}

// Calls stop() on the way out, whatever the way.
struct Parada {
    db::OperationTimer& Temporizador;
    bool Parado = false;
    bool Hecho = false;
    bool Parar() {
        if (!Hecho) Parado = Temporizador.stop();
        Hecho = true;
        return Parado;
    }
    ~Parada() { Parar(); }
};

}  // namespace

ConsultasListado::ConsultasListado(db::Database& BaseDatos)
    : baseDatos_(BaseDatos),
      transaccion_(BaseDatos, db::TransactionOptions()
                                  .isolation(db::Isolation::Concurrency)
                                  .readOnly(true)
                                  .wait(false)),
      temporizador_(BaseDatos),
      esperaSegundos_(PositivoDeRuvaloIni(QStringLiteral("EsperaConsultaSegundos"),
                                          kEsperaPorDefectoSegundos)),
      maximoFilas_(PositivoDeRuvaloIni(QStringLiteral("MaximoFilasConsulta"), kFilasPorDefecto)) {
}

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
    QString Porque;
    try {
        // the catalog as it is now: a routine made since the runner began is read too
        db::Transaction Catalogo(baseDatos_, db::TransactionOptions()
                                                 .isolation(db::Isolation::ReadCommitted)
                                                 .recordVersion(true)
                                                 .readOnly(true));
        QSet<QString> Vistos;
        Porque = Motivo(Catalogo, Consulta.sql, QString(), Vistos);
        // "SELECT *" or a view's columns by their own names
        for (int i = 0; Porque.isEmpty() && i < Sentencia.columnCount(); ++i)
            if (Credenciales().Columnas.contains(Sentencia.column(i).name.trimmed().toUpper()))
                Porque = QStringLiteral("lee %1, una credencial de las mensajerías.")
                             .arg(Sentencia.column(i).name.trimmed().toUpper());
    } catch (const db::Error& E) {
        throw Rechazo(Consulta, QStringLiteral("no se ha podido comprobar (%1)").arg(E.message()));
    }
    if (!Porque.isEmpty()) throw Rechazo(Consulta, Porque);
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
    const auto Tarde = [&] {
        return Rechazo(Consulta,
                       QStringLiteral("ha tardado más de %1 segundos y se ha detenido.")
                           .arg(esperaSegundos_));
    };
    {
        // every row is read here, against the clock, so that a failure of the engine, a query
        // that never ends and one of too many rows are refused naming the query
        Parada P{temporizador_};
        try {
            temporizador_.start(esperaSegundos_ * 1000);
            C->open();
            while (!C->allFetched() && C->recordCount() <= maximoFilas_) C->fetchMore();
        } catch (const db::Error& E) {
            const bool Parado = P.Parar();
            try {
                C->close();
            } catch (const std::exception&) {
            }
            if (Parado || db::cancelled(E)) throw Tarde();
            throw Rechazo(Consulta, E.message());
        }
        if (P.Parar()) {
            C->close();
            throw Tarde();
        }
    }
    if (C->recordCount() > maximoFilas_) {
        C->close();
        throw Rechazo(Consulta, QStringLiteral("da más de %1 filas, el máximo de un listado.")
                                    .arg(maximoFilas_));
    }
    return C.get();
}
