#pragma once

#include <QObject>

// The common data module: the company record, the saved filters and the SEUR destinations file.
class TDatosComunes : public QObject {
    Q_OBJECT

public:
    explicit TDatosComunes(QObject* parent = nullptr);
    ~TDatosComunes() override;
};

extern TDatosComunes* DatosComunes;
