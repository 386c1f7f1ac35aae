#pragma once

#include "platform/report/model.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace report {
class QueryRunner;
}

// "Consultas" of the designer: the template's named queries (SQL text, and for each ":NAME"
// parameter a field of the offered datasets or a fixed value) and its calculated fields
// (name and expression). "Aceptar" refuses, with the reason, a query the database does not
// take as one SELECT and an expression that does not parse.
class TFormConsultasListado : public QDialog {
    Q_OBJECT

public:
    TFormConsultasListado(const report::Report& Listado, report::QueryRunner* Ejecutor,
                          QWidget* parent = nullptr);
    ~TFormConsultasListado() override;

    const std::vector<report::Query>& Consultas() const { return consultas_; }
    const std::vector<report::Calculated>& Calculados() const { return calculados_; }
    // The dataset that drives the detail band: the template's own, or one of the queries.
    QString Principal() const;
    void ElegirPrincipal(const QString& Nombre);

    // The template as it would be with these queries and fields, and its first fault (empty:
    // none).
    report::Report Aplicado() const;
    QString Comprobar() const;

    // What the buttons and cells do, for scripted runs.
    void NuevaConsulta(const QString& Nombre, const QString& Sql);
    void ElegirConsulta(int Indice);
    void EnlazarParametro(const QString& Parametro, report::ParamKind Tipo, const QString& Valor);
    void NuevoCalculado(const QString& Nombre, const QString& Expresion);

private:
    void MostrarConsulta();
    void LeerConsulta();
    void MostrarCalculados();
    void LeerCalculados();

    report::Report listado_;
    report::QueryRunner* ejecutor_;
    std::vector<report::Query> consultas_;
    std::vector<report::Calculated> calculados_;
    int actual_ = -1;
    bool mostrando_ = false;

    QListWidget* lista_ = nullptr;
    QLineEdit* nombre_ = nullptr;
    QPlainTextEdit* sql_ = nullptr;
    QTableWidget* parametros_ = nullptr;
    QTableWidget* tablaCalculados_ = nullptr;
    QComboBox* principal_ = nullptr;
};
