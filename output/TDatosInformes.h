#pragma once

#include <QObject>

// The report data module: storage, design, preview and printing of user-designed templates.
class TDatosInformes : public QObject {
    Q_OBJECT

public:
    explicit TDatosInformes(QObject* parent = nullptr);
    ~TDatosInformes() override;
};

extern TDatosInformes* DatosInformes;
