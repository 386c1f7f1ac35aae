#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A CUPS server of this test process's own: cupsd run in the foreground from a temporary folder
// (its configuration, spool, cache, state, logs and the queues' output files), listening only on
// a local socket there, with no browsing and no sharing. It touches no system service and no
// system configuration; the process reaches it through CUPS_SERVER, which the constructor sets
// (and CUPS_SERVERROOT, so the machine's client settings and lpoptions are not read).
//
// Queues, each a file device in the folder: "Etiquetas", which passes every job to its file
// unchanged, and "Oficina", the server's default, which prints a PDF through the server's own
// filters when they are installed (else it passes jobs unchanged too). With those filters a raw
// job to "Oficina" writes nothing: the server hands raw data to a driver's queue unfiltered.
//
// Start it once per test process. When the server cannot start here (no cupsd, no filters, no
// permission), enMarcha() is false and motivo() says why, for the test to skip with it.
class ServidorCups {
public:
    // The largest request the server takes, in bytes: a larger job is refused part-way.
    static constexpr int kMayorPeticion = 8 * 1024 * 1024;

    ServidorCups();
    ~ServidorCups();
    ServidorCups(const ServidorCups&) = delete;
    ServidorCups& operator=(const ServidorCups&) = delete;

    bool enMarcha() const;
    const QString& motivo() const { return motivo_; }
    // What CUPS_SERVER names: the server's socket.
    QString direccion() const;
    // True when "Oficina" converts PDF jobs through the server's filters.
    bool oficinaFiltraPdf() const { return oficinaFiltraPdf_; }

    // The file the queue's device writes; each job replaces it.
    QString salida(const QString& cola) const;
    QByteArray leerSalida(const QString& cola) const;
    bool haySalida(const QString& cola) const;
    // Removes every queue's file.
    void borrarSalidas() const;

    // Runs a CUPS administration program (lpadmin, cupsreject, cupsdisable...) against this
    // server. False, with the program's output in *error, when it fails.
    bool administrar(const QString& programa, const QStringList& argumentos,
                     QString* error = nullptr) const;
    // Jobs the server has not finished (pending, held or printing); -1 when it does not answer.
    int trabajosSinTerminar() const;
    // Waits until every job is finished; false when some is still there after `esperaMs`.
    bool esperarTrabajos(int esperaMs = 30000);
    // Titles of the finished jobs, oldest first.
    QStringList titulosTerminados() const;
    // A finished job as the server keeps it: its title and the options it was sent with.
    struct Trabajo {
        QString titulo;
        int copias = 1;
        QString papel;        // "media", empty when not given
        int orientacion = 0;  // "orientation-requested", 0 when not given
    };
    // The finished jobs, oldest first.
    QList<Trabajo> trabajosTerminados() const;
    // Cancels every job still in a queue.
    void cancelarTrabajos() const;

    // Stops the server (by its pid) and waits for it to end.
    void parar();

private:
    bool arrancar();
    bool fallo(const QString& motivo);
    bool esperarRespuesta(int esperaMs);
    bool crearColas();
    QString ultimasLineasDelRegistro() const;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> cupsd_;
    QString motivo_;
    bool oficinaFiltraPdf_ = false;
};

}  // namespace testsupport
