#include "platform/fonts/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QResource>
#include <QSet>
#include <QtGlobal>

#include <fontconfig/fontconfig.h>

#include <mutex>

// The faces are compiled, uncompressed, into a shared library of their own (libruvalo_faces):
// one copy on disk for the tests and benchmarks (the program links its object in), and
// registering reads them in place.
static void initFaces() {
    Q_INIT_RESOURCE(faces);
}

namespace fonts {

namespace {

constexpr const char* kFaces[] = {"LiberationSans-Regular.ttf",  "LiberationSans-Bold.ttf",
                                  "LiberationSans-Italic.ttf",   "LiberationSans-BoldItalic.ttf",
                                  "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                                  "LiberationSerif-Italic.ttf",  "LiberationSerif-BoldItalic.ttf",
                                  "LiberationMono-Regular.ttf",  "LiberationMono-Bold.ttf",
                                  "LiberationMono-Italic.ttf",   "LiberationMono-BoldItalic.ttf"};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

bool registered = false;

// The configuration being read ahead, if any; its thread is joined once, under this lock.
std::mutex& aheadLock() {
    static std::mutex m;
    return m;
}
std::thread* ahead = nullptr;

void waitAhead() {
    const std::lock_guard guard(aheadLock());
    if (ahead && ahead->joinable()) ahead->join();
}

// The names mapped to a carried face, lower case: the ones the templates use, the families
// they stand for, the generic names (which the font configuration would resolve) and the
// carried faces' own names.
const QHash<QString, QString>& mapped() {
    static const QHash<QString, QString> m = [] {
        const QString sans = QString::fromUtf16(kSans), serif = QString::fromUtf16(kSerif),
                      mono = QString::fromUtf16(kMono);
        return QHash<QString, QString>{{QStringLiteral("arial"), sans},
                                       {QStringLiteral("helvetica"), sans},
                                       {QStringLiteral("sans serif"), sans},
                                       {QStringLiteral("sans-serif"), sans},
                                       {QStringLiteral("sans"), sans},
                                       {sans.toLower(), sans},
                                       {QStringLiteral("serif"), serif},
                                       {QStringLiteral("monospace"), mono},
                                       {QStringLiteral("times new roman"), serif},
                                       {QStringLiteral("times"), serif},
                                       {serif.toLower(), serif},
                                       {QStringLiteral("courier new"), mono},
                                       {QStringLiteral("courier"), mono},
                                       {mono.toLower(), mono}};
    }();
    return m;
}

bool registerLocked() {
    if (registered) return true;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    waitAhead();
    initFaces();
    for (const char* name : kFaces) {
        const QResource face(QStringLiteral(":/ruvalo/faces/") + QLatin1String(name));
        if (!face.isValid()) {
            qWarning("fonts: no face %s in the program's resources", name);
            continue;
        }
        // uncompressed: the bytes are the library's own, read where they lie
        const QByteArray bytes =
            face.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(face.data()),
                                          qsizetype(face.size()))
                : face.uncompressedData();
        if (QFontDatabase::addApplicationFontFromData(bytes) < 0)
            qWarning("fonts: the face %s could not be registered", name);
    }
    registered = true;
    return true;
}

}  // namespace

ConfigurationAhead::ConfigurationAhead() {
    const std::lock_guard guard(aheadLock());
    if (ahead) return;
    // the configuration the application's font database asks for first: made current here,
    // it is the one that database then finds
    thread_ = std::thread([] { FcInit(); });
    ahead = &thread_;
}

ConfigurationAhead::~ConfigurationAhead() {
    const std::lock_guard guard(aheadLock());
    if (thread_.joinable()) thread_.join();
    if (ahead == &thread_) ahead = nullptr;
}

bool registerFaces() {
    const std::lock_guard guard(lock());
    return registerLocked();
}

QString family(const QString& requested) {
    const std::lock_guard guard(lock());
    registerLocked();
    const QString key = requested.trimmed().toLower();
    if (const auto it = mapped().constFind(key); it != mapped().cend()) return *it;
    // what this machine has, asked once: a family it lacks is never left to the font
    // configuration's choice of a stand-in
    static QHash<QString, QString> others;
    if (const auto it = others.constFind(key); it != others.cend()) return *it;
    static QSet<QString> installed;
    if (installed.isEmpty() && registered)
        for (QString f : QFontDatabase::families()) {
            // a family of several foundries is listed once for each, "Name [Foundry]"
            if (const qsizetype at = f.indexOf(QStringLiteral(" [")); at > 0) f.truncate(at);
            installed.insert(f.toLower());
        }
    const QString chosen = installed.contains(key) ? requested : QString::fromUtf16(kSans);
    if (registered) others.insert(key, chosen);
    return chosen;
}

}  // namespace fonts
