#include "platform/ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

bool loadQtTranslation() {
    static const bool loaded = [] {
        // lives as long as the program: the application keeps only a pointer to it
        static QTranslator translator;
        if (!translator.load(QStringLiteral("qtbase_es"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return false;
        return QCoreApplication::installTranslator(&translator);
    }();
    return loaded;
}

}  // namespace ui
