#pragma once

#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QObject>

// The shared data module: the postal-code database with its own transaction, and the shared
// datasets of the host database.
class TDatos : public QObject {
    Q_OBJECT

public:
    explicit TDatos(QObject* parent = nullptr);
    ~TDatos() override;

    db::Database BaseDatosCodigosPostales;
    // read committed, record version, no wait; the postal-code database's default
    db::Transaction IBTransaccionCodigosPostales;
};

extern TDatos* Datos;
