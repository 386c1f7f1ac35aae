#pragma once

#include <QObject>

// Look-ups in the SEUR destinations database.
class TDatosSEUR : public QObject {
    Q_OBJECT

public:
    explicit TDatosSEUR(QObject* parent = nullptr);
    ~TDatosSEUR() override;
};

extern TDatosSEUR* DatosSEUR;
