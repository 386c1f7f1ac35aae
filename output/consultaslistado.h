#pragma once

#include "platform/data/sqldataset.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/report/query.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>

// The queries of templates, on the host database of the main window and on no other, in a
// read-only transaction of their own that ends (rolled back) with the runner. A text runs only
// when the engine, after preparing it, reports one SELECT that acts on nothing outside the
// transaction and reads no courier's credentials, itself or through the routines and views it
// names; anything else is refused with a message naming the query, before it ever runs. A run
// reads all its rows at once, within a time limit and a number of rows ([Listados] of
// Ruvalo.ini); past either it is stopped and refused.
class ConsultasListado : public report::QueryRunner {
public:
    explicit ConsultasListado(db::Database& BaseDatos);
    ~ConsultasListado() override;

    void check(const report::Query& Consulta) override;
    QStringList columns(const report::Query& Consulta) override;
    data::DataSet* run(const report::Query& Consulta, const QVariantHash& Valores) override;

    static constexpr int kEsperaPorDefectoSegundos = 30;
    static constexpr int kFilasPorDefecto = 100000;

private:
    db::Database& baseDatos_;
    db::Transaction transaccion_;
    db::OperationTimer temporizador_;
    int esperaSegundos_;
    int maximoFilas_;
    // declared after the transaction: freed before it ends
    std::map<QString, std::unique_ptr<data::Query>> consultas_;
    QSet<QString> comprobadas_;  // texts already checked on this runner
};
