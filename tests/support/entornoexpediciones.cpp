/*
 * Stands up the program on a fresh sample database and gives tests a second way into the same
 * data. The constructor builds in dependency order: settings folder, message service, database,
 * data modules, main window, and then binds the data module to the window's connection. The SQL
 * helpers each open and commit their own transaction on the host database's connection, apart from
 * the one the program works in. A test therefore calls confirmarPrograma() before it reads what
 * the program has just written.
 */
#include "support/entornoexpediciones.h"

#include "fixtures/seurdestinations.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "support/esquema.h"

#include <QDir>

namespace testsupport {

EntornoExpediciones::EntornoExpediciones(bool faseB) {
    qputenv("RUVALO_DIR", carpetaAplicacion_.path().toUtf8());
    files::IniFile(QDir(carpetaAplicacion_.path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString(QStringLiteral("SEUR"), QStringLiteral("ControladorODBC"),
                     fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // what the program shows goes to the test log as well
    mensajes_->setEcho(true);
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(OpcionesConEsquema(faseB));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // The database must exist by now, because its path is one of the window's arguments.
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{QStringLiteral("1"), QStringLiteral("1"), host_->path(), QStringLiteral("1"),
                    fixtures::kUser, fixtures::kPassword, QStringLiteral("0"), QString(),
                    QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("A01")});
    datos_->Enlazar(principal_->BaseDatosKESTREL, principal_->IBTTransportes);
    // Messages shown while starting count as already seen, so the first mensajesNuevos() returns
    // only what the test itself caused.
    vistos_ = int(mensajes_->recorded().size());
}

EntornoExpediciones::~EntornoExpediciones() {
    // The data module goes first because it was bound to objects that the main window owns, and
    // the database goes after everything that uses it.
    datos_.reset();
    principal_.reset();
    comunes_.reset();
    host_.reset();
    // Unregistered while mensajes_ is still alive: members are destroyed only after this body
    // ends.
    ui::setMessages(nullptr);
}

void EntornoExpediciones::confirmarPrograma() {
    // With no active transaction there is nothing to commit, so the call does nothing.
    if (principal_->IBTTransportes.active()) principal_->IBTTransportes.commitRetaining();
}

void EntornoExpediciones::ejecutar(const QString& sql) {
    db::Transaction t(host_->database());
    EjecutarSql(t, sql);
    t.commit();
}

QVariant EntornoExpediciones::valor(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariant v = Valor(t, sql);
    t.commit();
    return v;
}

QVariantList EntornoExpediciones::fila(const QString& sql) {
    db::Transaction t(host_->database());
    const QVariantList v = Fila(t, sql);
    t.commit();
    return v;
}

QStringList EntornoExpediciones::filas(const QString& sql) {
    db::Transaction t(host_->database());
    const QStringList v = Filas(t, sql);
    t.commit();
    return v;
}

int EntornoExpediciones::expedicionDeAlbaran(int albaran) {
    // No matching row gives an invalid QVariant, which toInt() turns into 0.
    return valor(QStringLiteral("SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                                "WHERE ALBARANVENTA = %1").arg(albaran)).toInt();
}

int EntornoExpediciones::expedicionDeRMA(int rma) {
    // A return can have several rows and the lowest id is taken. MIN yields a null row when none
    // match, so the result is again 0.
    return valor(QStringLiteral("SELECT MIN(IDALBARANESVENTA_AUX) FROM ALBARANESVENTA_AUX "
                                "WHERE ID_CABRMACLIENTE = %1").arg(rma)).toInt();
}

QStringList EntornoExpediciones::mensajesNuevos() {
    QStringList textos;
    const auto& r = mensajes_->recorded();
    // The service keeps its whole record and vistos_ is the index of the first unread entry: with
    // 5 recorded and vistos_ at 3, entries 3 and 4 are returned and vistos_ becomes 5.
    for (int i = vistos_; i < r.size(); ++i) textos << r.at(i).text;
    vistos_ = int(r.size());
    return textos;
}

}  // namespace testsupport
