/*
 * Sets up what a courier test needs around the program: a host database kept for the life of the
 * object and an application folder replaced at will. A test calls NuevaCarpeta() first, adjusts
 * the ini, and starts the program with Arrancar(), which gives up the database to the child. After
 * the run Reenganchar() takes it back, so that Ejecutar() and Fila() can work on it again, and
 * Trabajos() reads what was printed.
 */
#include "support/programamensajeria.h"

#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "support/esquema.h"

#include <QDir>
#include <QFile>

namespace testsupport {

EntornoProgramaMensajeria::EntornoProgramaMensajeria()
    : host_(std::make_unique<fixtures::HostDatabase>(OpcionesConEsquema(true))) {}

EntornoProgramaMensajeria::~EntornoProgramaMensajeria() = default;

void AjustesProgramaMensajeria(const QString& CarpetaAplicacion, int EsperaMs) {
    files::IniFile Ini(QDir(CarpetaAplicacion).filePath(QStringLiteral("Ruvalo.ini")));
    // the fixture's SEUR destinations file is an SQLite file
    Ini.writeString("SEUR", "ControladorODBC", "SQLite3");
    Ini.writeString("Impresion", "Sistema", "Captura");
    Ini.writeString("Impresion", "Impresoras", "Oficina;Etiquetas");
    Ini.writeString("Impresion", "ImpresoraPredeterminada", "Oficina");
    // Trabajos() looks for this same name inside the application folder; change both together.
    Ini.writeString("Impresion", "CarpetaCaptura", "Capturas");
    Ini.writeString("HTTP", "ConexionMs", "2000");
    Ini.writeString("HTTP", "EsperaMs", QString::number(EsperaMs));
}

void EntornoProgramaMensajeria::NuevaCarpeta(const QStringList& Subcarpetas) {
    // app_ is null until the first call, and Carpeta(), Ajuste(), Arrancar() and Trabajos()
    // dereference it. A later call deletes the previous folder with its captures, so end any
    // program running on it first.
    app_ = std::make_unique<QTemporaryDir>();
    for (const QString& S : Subcarpetas) QDir(app_->path()).mkdir(S);
    AjustesProgramaMensajeria(app_->path());
}

QString EntornoProgramaMensajeria::Carpeta(const QString& Nombre) const {
    return Nombre.isEmpty() ? app_->path() : QDir(app_->path()).filePath(Nombre);
}

void EntornoProgramaMensajeria::Ajuste(const QString& Seccion, const QString& Clave,
                                       const QString& Valor) {
    files::IniFile(Carpeta(QStringLiteral("Ruvalo.ini"))).writeString(Seccion, Clave, Valor);
}

void EntornoProgramaMensajeria::Ejecutar(const QString& Sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, Sql);
    t.commit();
}

QVariantList EntornoProgramaMensajeria::Fila(const QString& Sql) {
    db::Transaction t(host_->database());
    // Qualified because the member Fila() hides the free function of that name.
    const QVariantList F = testsupport::Fila(t, Sql);
    t.commit();
    return F;
}

QStringList EntornoProgramaMensajeria::Argumentos(const QString& Modo,
                                                  const QString& Argumento) const {
    // The places matter: Modo is the eighth argument and Argumento the thirteenth.
    return {"1", "1", host_->path(), "1",   fixtures::kUser, fixtures::kPassword, "0", Modo,
            "0", "0", "0",           "ALM", Argumento};
}

std::unique_ptr<ProgramaEnMarcha> EntornoProgramaMensajeria::Arrancar(
    const QString& Modo, const QString& Argumento, const QStringList& Respuestas) {
    host_->detach();
    return std::make_unique<ProgramaEnMarcha>(Argumentos(Modo, Argumento), Respuestas, Carpeta());
}

void EntornoProgramaMensajeria::Reenganchar() {
    // The test makes a repeated call, or one with no run before it, do nothing.
    if (!host_->database().attached()) host_->reattach();
}

QList<print::CapturedJob> EntornoProgramaMensajeria::Trabajos() const {
    return print::capturedJobs(Carpeta(QStringLiteral("Capturas")));
}

QString Volcado(const Ejecucion& E) {
    return E.lineas.join(u'\n');
}

QByteArray LeerFichero(const QString& Ruta) {
    QFile F(Ruta);
    // An empty file and one that cannot be opened give the same result.
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

}  // namespace testsupport
