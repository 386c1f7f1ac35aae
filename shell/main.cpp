// Until the start-up lands: attach the host database named on the command line and show what
// was found.
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/ui/headless.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Transportes"));
    // Dropping the program name shifts the indexes: value(2) is the fourth entry of arguments().
    // An index past the end gives an empty string, so a missing argument reaches attach as empty
    // text.
    const QStringList args = app.arguments().mid(1);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ruvalo"));
    QString state;
    db::Database database;
    try {
        database.attach(args.value(2), args.value(4), args.value(5));
        db::Statement q(database.defaultTransaction(),
                        QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA"));
        q.execute();
        // COUNT(*) without GROUP BY gives exactly one row, so a single fetch is enough.
        q.fetch();
        state = QStringLiteral("Conectado a %1: %2 albaranes").arg(args.value(2)).arg(q.value(0).toInt());
    } catch (const db::Error& e) {
        state = QStringLiteral("No se pudo conectar a la BD. de Kestrel SQL: ") + e.message();
    }
    window.statusBar()->showMessage(state);
    ui::headlessLine(QStringLiteral("ESTADO"), state);
    // Even an empty value counts as set; the run then ends after the state line, before the event
    // loop starts.
    if (qEnvironmentVariableIsSet("RUVALO_SALIR_TRAS_INICIO")) return 0;
    window.showMaximized();
    return app.exec();
}
