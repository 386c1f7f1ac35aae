#include "platform/ui/picturecache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace ui {

namespace {

constexpr quint32 kMagic = 0x52564c43;  // "RVLC"
constexpr quint32 kFormatVersion = 1;

// The file of the set: its name, the key and the executable's size and time in a hash.
QString CacheFile(const QString& name, const QString& key) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(QByteArray::number(program.size()));
    hash.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
    hash.addData(qVersion());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/pictures-") + name + u'-' +
           QString::fromLatin1(hash.result().toHex().left(16)) + QStringLiteral(".bin");
}

// The raw premultiplied pixels: what is read back is the very picture drawn.
bool Read(const QString& file, std::vector<QPixmap>& pictures) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QDataStream s(&f);
    quint32 magic = 0, version = 0, count = 0;
    s >> magic >> version >> count;
    if (s.status() != QDataStream::Ok || magic != kMagic || version != kFormatVersion ||
        count > 256)
        return false;
    std::vector<QPixmap> read;
    for (quint32 i = 0; i < count; ++i) {
        qint32 width = 0, height = 0;
        double ratio = 1;
        s >> width >> height >> ratio;
        if (s.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > 1024 ||
            height > 1024)
            return false;
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        const qsizetype bytes = image.sizeInBytes();
        if (s.readRawData(reinterpret_cast<char*>(image.bits()), int(bytes)) != bytes)
            return false;
        image.setDevicePixelRatio(ratio);
        read.push_back(QPixmap::fromImage(std::move(image)));
    }
    pictures = std::move(read);
    return true;
}

void Write(const QString& file, const std::vector<QPixmap>& pictures) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    // written whole or not at all: another instance may be reading it
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return;
    QDataStream s(&f);
    s << kMagic << kFormatVersion << quint32(pictures.size());
    for (const QPixmap& p : pictures) {
        const QImage image = p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        s << qint32(image.width()) << qint32(image.height()) << double(image.devicePixelRatio());
        s.writeRawData(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
    }
    if (s.status() != QDataStream::Ok) {
        f.cancelWriting();
        return;
    }
    if (!f.commit()) return;
    // the sets of earlier builds or looks are never read again
    const QFileInfo written(file);
    const QString prefix = written.fileName().left(written.fileName().lastIndexOf(u'-') + 1);
    QDir folder = written.absoluteDir();
    for (const QString& old : folder.entryList({prefix + QStringLiteral("*.bin")}, QDir::Files))
        if (old != written.fileName()) folder.remove(old);
}

}  // namespace

std::vector<QPixmap> cachedPictures(const QString& name, const QString& key, size_t count,
                                    const std::function<std::vector<QPixmap>()>& draw) {
    const QString file = CacheFile(name, key);
    std::vector<QPixmap> pictures;
    if (!file.isEmpty() && Read(file, pictures) && pictures.size() == count) return pictures;
    pictures = draw();
    if (!file.isEmpty()) Write(file, pictures);
    return pictures;
}

}  // namespace ui
