#pragma once

#include "couriers/seur/destinosseur.h"

#include <QObject>
#include <QString>

#include <functional>

// What a destinations lookup gives: the delegation and platform of the postal code and town,
// the transport line, load line and platform name of that route, and the town that matched
// (the one the user chose in the picker when the first did not).
struct RutaSEUR {
    QString Delegacion;
    QString Plataforma;
    QString LineaCarga;
    QString LineaTransporte;
    QString PlataformaDestino;
    QString Localidad;

    bool Resuelta() const { return !Delegacion.isEmpty() && !Plataforma.isEmpty(); }
};

// Look-ups in the SEUR destinations database. The file's two tables are read whole whenever
// TDatosComunes::ConectarBDSeur connects it, and looked up in memory.
class TDatosSEUR : public QObject {
    Q_OBJECT

public:
    explicit TDatosSEUR(QObject* parent = nullptr);
    ~TDatosSEUR() override;

    // The picker was cancelled.
    bool CancelarProceso = false;

    // Reads CPOSTALPC and DESTINOS of the open destinations connection. Throws.
    void CargarDestinos();
    const DestinosSEUR& Destinos() const { return destinos_; }

    // One postal code and town ("O" sender, "D" recipient): the code as given, then its first
    // five characters; while nothing matches, the picker offers the towns of that code, until
    // the user cancels (the route comes back empty). A failure of the destinations file shows
    // the "Error: " box and gives what was found so far.
    RutaSEUR BuscarRuta(const QString& CPDestino, const QString& CodigoPais,
                        const QString& Localidad, const QString& OrigenDestino, int Producto,
                        int Servicio, int IdAlbaran_Aux);
    void BuscarCodigoPlazaDestino(const QString& CPDestino, const QString& CodigoPais,
                                  const QString& LocalidadRemitente, const QString& OrigenDestino,
                                  int Producto, int Servicio, int IdAlbaran_Aux,
                                  QString& DelegacionDestino, QString& Plataforma,
                                  QString& LineaCarga, QString& LineaTransporte,
                                  QString& PlataformaDestino);
    // Shows the picker for the shipment; the chosen town comes back in LocalidadActualizada and
    // CancelarProceso tells whether the user cancelled.
    void BuscarActualizarDatosEtiquetasSeur(int IdAlbaran_Aux, const QString& CodigoPostalDestino,
                                            const QString& CPais, const QString& LocalidadCliente,
                                            const QString& OrigenDestino,
                                            QString& LocalidadActualizada);
    // The towns of a postal code and country (the code as given, else its first five
    // characters), in the file's order.
    QList<CodigoPostalSEUR> qConsultaCPSeur(const QString& CodigoPostal, const QString& Pais);

    double BuscarImporteReembolso(int Albaran);
    int ContadorSEUR(int Peticion, int Numero);

    // Replaces the picker (tests): called with the shipment, code, country, town and kind; it
    // sets the chosen town and returns whether the user cancelled. Empty: the real picker.
    using Selector = std::function<bool(int IdAlbaran_Aux, const QString& CodigoPostal,
                                        const QString& Pais, const QString& Localidad,
                                        const QString& OrigenDestino, QString& Elegida)>;
    Selector SelectorLocalidades;

private:
    void asegurarDestinos();
    void buscarUnaVez(const QString& CP, const QString& Pais, const QString& Localidad,
                      int Producto, int Servicio, RutaSEUR& Ruta);

    DestinosSEUR destinos_;
};

extern TDatosSEUR* DatosSEUR;
