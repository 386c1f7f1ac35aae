/*
 * Decides which folder counts as the program's own and builds paths inside it. The folder is
 * worked out anew at each call, so a change of the environment variable takes effect at the next
 * one.
 */
#include "platform/files/appfolder.h"

#include "platform/files/paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace files {

QString applicationFolder() {
    QString folder = qEnvironmentVariable("RUVALO_DIR");
    if (folder.isEmpty()) {
        // applicationDirPath() needs an application object; tools and tests may have none
        if (QCoreApplication::instance())
            folder = QCoreApplication::applicationDirPath();
        else
            folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    }
    folder = toLocalPath(folder);
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

QString besideExecutable(const QString& name) {
    // Leading slashes go, so "/datos/a.txt" is joined under the folder instead of standing as an
    // absolute path.
    QString relative = toLocalPath(name);
    while (relative.startsWith(u'/')) relative.remove(0, 1);
    const QString folder = applicationFolder();
    if (relative.isEmpty()) return folder;
    // Only the root folder still ends in a slash here, and it must not get a second one.
    return folder.endsWith(u'/') ? folder + relative : folder + u'/' + relative;
}

}  // namespace files
