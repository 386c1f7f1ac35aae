// The widget floor of the one-shot send and start-up benchmarks: the least a Qt Widgets
// program that sends one shipment does in any form. It registers the printing faces, loads
// Qt's Spanish texts, attaches the database, reads the shipment's row, shows a main window with
// a title, a menu and a status-bar text, paints it, claims the shipment for the send (its own
// read-committed no-wait transaction), sends the requests the program sent, each on a fresh
// connection, removes the claim and ends. With ALBARANVENTA 0 it only attaches and shows the
// window.
//
//   bench_suelowidgets <database> <user> <password> <ALBARANVENTA> [<requests file>]
// Exit 0 when all went well.
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/translation.h"

#include "peticiones.h"

#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// The shipment's row, read whole; its IDALBARANESVENTA_AUX, 0 when there is none.
int LeerExpedicion(db::Database& base, int albaran) {
    db::Transaction t(base);
    db::Statement s(t, QStringLiteral("SELECT * FROM ALBARANESVENTA_AUX WHERE ALBARANVENTA = :ID"));
    s.setParam(QStringLiteral("ID"), albaran);
    s.execute();
    int id = 0;
    qint64 valores = 0;
    while (s.fetch()) {
        for (int i = 0; i < s.columnCount(); ++i) valores += s.value(i).isValid();
        if (!id) id = s.valueByName(QStringLiteral("IDALBARANESVENTA_AUX")).toInt();
    }
    s.close();
    t.commit();
    return valores ? id : 0;
}

db::TransactionOptions OpcionesReserva() {
    return db::TransactionOptions()
        .isolation(db::Isolation::ReadCommitted)
        .recordVersion(true)
        .wait(false);
}

// The send: the claim written and committed, the requests, the claim removed.
bool Enviar(db::Database& base, int expedicion, const std::vector<bench::PeticionHttp>& lista) {
    db::Transaction t(base, OpcionesReserva());
    db::Statement alta(t, QStringLiteral("INSERT INTO TRANS_ENVIOSENCURSO (IDALBARANESVENTA_AUX, "
                                         "MENSAJERIA, PUESTO, USUARIO, INICIO) VALUES (:ID, "
                                         "'BENCH', 'BENCH', 'BENCH', :INICIO)"));
    alta.setParam(QStringLiteral("ID"), expedicion);
    alta.setParam(QStringLiteral("INICIO"), QDateTime::currentDateTimeUtc());
    alta.execute();
    t.commitRetaining();
    const bool bien = bench::EnviarPeticiones(lista);
    db::Statement baja(
        t, QStringLiteral("DELETE FROM TRANS_ENVIOSENCURSO WHERE IDALBARANESVENTA_AUX = :ID"));
    baja.setParam(QStringLiteral("ID"), expedicion);
    baja.execute();
    t.commit();
    return bien;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fonts::registerFaces();
    QApplication::setApplicationName(QStringLiteral("Transportes"));
    ui::loadQtTranslation();
    const QStringList a = app.arguments();
    const int albaran = a.value(4).toInt();
    std::vector<bench::PeticionHttp> peticiones;
    if (a.size() > 5 && !bench::LeerPeticiones(a.value(5), peticiones)) return 2;
    try {
        db::Database base;
        base.attach(a.value(1), a.value(2), a.value(3));
        const int expedicion = albaran > 0 ? LeerExpedicion(base, albaran) : 0;
        if (albaran > 0 && expedicion == 0) return 3;

        QMainWindow ventana;
        ventana.setWindowTitle(QStringLiteral("Ruvalo        Empresa        Grupo"));
        QMenu* menu = ventana.menuBar()->addMenu(QStringLiteral("&Utilidades"));
        menu->addAction(QStringLiteral("&Salir"), &ventana, &QWidget::close);
        ventana.statusBar()->showMessage(QStringLiteral("Preparado"));
        ventana.show();

        int codigo = 0;
        QTimer::singleShot(0, &ventana, [&] {
            try {
                // a send keeps the window on screen (the program's event loop runs while it
                // waits for the courier), so it is painted once; a bare start ends unpainted,
                // as the program's does
                if (expedicion > 0) ventana.repaint();
                if (expedicion > 0 && !Enviar(base, expedicion, peticiones)) codigo = 4;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                codigo = 5;
            }
            ventana.close();
        });
        app.exec();
        return codigo;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 5;
    }
}
