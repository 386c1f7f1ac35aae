#include "platform/ui/quit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ui {

void quitApplication() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace ui
