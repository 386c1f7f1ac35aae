#pragma once

#include "components/TvdIBDataSet.h"
#include "platform/data/datasource.h"
#include "platform/odbc/odbc.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

namespace db {
class Database;
class Transaction;
}  // namespace db

// A statement on the SEUR destinations file, with its parameters in the order of its '?'
// markers. The lookups that run them live with the SEUR destinations picker.
struct TConsultaODBC {
    QString Nombre;
    QString Sql;
    QStringList Parametros;
};

// The common data module: the company record, the saved filters and the SEUR destinations file.
class TDatosComunes : public QObject {
    Q_OBJECT

public:
    explicit TDatosComunes(QObject* parent = nullptr);
    ~TDatosComunes() override;

    // Points every dataset at the host database and its shared transaction. The start-up does
    // it with the main window's; unbound datasets are bound to it when first opened.
    void Enlazar(db::Database& BaseDatos, db::Transaction& Transaccion);

    // Reopens tEmpresas for the run's company group and stands it on the run's company.
    void AbrirtEmpresas();
    // Reopens tFiltrosBusquedas for the run's user.
    void AbrirtFiltrosBusquedas();
    // (Re)connects the SEUR destinations file in that folder; any failure goes to the main
    // window's status bar and the program goes on without the file.
    void ConectarBDSeur(const QString& RutaPorDefecto);
    // As ConectarBDSeur, but only checks the folder and the file now (a failure goes to the
    // status bar as there); the driver connects at the first AbrirBDSeurPendiente. The start-up
    // uses it: most modes never look a destination up.
    void PrepararBDSeur(const QString& RutaPorDefecto);
    // Connects the file PrepararBDSeur checked, once; a failure goes to the status bar as
    // ConectarBDSeur's does. Nothing when none is pending.
    void AbrirBDSeurPendiente();
    // Run after every connection ConectarBDSeur makes (the SEUR lookups read the file then);
    // what it throws reaches the status bar as a failed connection.
    std::function<void()> AlConectarBDSeur;

    // The driver named in Ruvalo.ini (section "SEUR", key "ControladorODBC"), "MDBTools" when
    // missing, and the attribute that names its file.
    static QString ControladorODBC();
    static QString AtributoBaseDatos(const QString& Controlador);

    TvdIBDataSet tEmpresas;
    TvdIBDataSet tFiltrosBusquedas;
    data::DataSource dsEmpresas;
    data::DataSource dsFiltrosBusquedas;

    odbc::Connection ADOConnection;
    TConsultaODBC qDatosSEUR1;
    TConsultaODBC qDatosSEUR;
    TConsultaODBC qDatosDestinoSEUR;

private:
    void enlazarConPrincipal();
    static void AvisarFalloBDSeur(const std::exception& E);

    // the connection string PrepararBDSeur checked, until it is connected
    QString cadenaSeurPendiente_;
};

extern TDatosComunes* DatosComunes;
