#pragma once

#include "fixtures/hostdatabase.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/vistaexpediciones.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace testsupport {

// The shipment window as the list's handlers see it, driven by the test.
class VistaPrueba : public VistaExpediciones {
public:
    int Modo = 0;
    bool ColumnaEnfocada = true;
    bool Sumar = true;
    int Marcadas = 0;
    int Desmarcadas = 0;
    int Activaciones = 0;

    int ModoExpediciones() const override { return Modo; }
    bool ColumnaSeleccionarEnfocada() const override { return ColumnaEnfocada; }
    bool SumarBultos() const override { return Sumar; }
    void MarcarFilaExpedicion(bool Marcada) override { ++(Marcada ? Marcadas : Desmarcadas); }
    void ActivarSeleccion() override { ++Activaciones; }
};

// A fresh sample database with the module's schema and the phase-B rows, the run context of
// company 1, group 1, user 1 (the main window, not shown), the shared data modules bound to its
// connection and a scripted message service. Reads and writes of the test go through a second
// attachment, so they see only what the program committed.
class EntornoExpediciones {
public:
    // `faseB`: with the phase-B sample rows (the tests' data); without them for benchmarks
    // that bring their own.
    explicit EntornoExpediciones(bool faseB = true);
    ~EntornoExpediciones();

    fixtures::HostDatabase& host() { return *host_; }
    TDatos& datos() { return *datos_; }
    TFormPrincipalTransportes& principal() { return *principal_; }
    ui::ScriptedMessageService& mensajes() { return *mensajes_; }

    // Commits the program's shared transaction (retaining), as its next query open would.
    void confirmarPrograma();
    void ejecutar(const QString& sql);
    QVariant valor(const QString& sql);
    QVariantList fila(const QString& sql);
    QStringList filas(const QString& sql);

    int expedicionDeAlbaran(int albaran);
    int expedicionDeRMA(int rma);
    // The texts of the messages shown since the last call.
    QStringList mensajesNuevos();

private:
    QTemporaryDir carpetaAplicacion_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    int vistos_ = 0;
};

}  // namespace testsupport
