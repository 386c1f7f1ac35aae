/*
 * Replaces files by writing the new bytes to a temporary beside each target and renaming it over.
 * replaceFile() does this at once for one file. FileBatch splits it: add() writes and syncs a
 * temporary and queues it in pending_, and commit() renames the queue in the order of adding, then
 * syncs the folders. Its failures go through fail(), which records the path and reason and
 * discards whatever is still queued, so one failed add() also drops the files added before it.
 */
#include "platform/files/filebatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace files {

bool syncFolder(const QString& folder) {
    // fsync() needs a descriptor, and O_DIRECTORY makes the open fail when the path is not a
    // folder.
    const int d = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return false;
    const bool synced = ::fsync(d) == 0;
    ::close(d);
    return synced;
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    const auto failed = [&](int error) {
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return failed(EISDIR);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // a name of its own beside the target; the kernel applies the umask to a new file
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + '.' +
                    QByteArray::number(QRandomGenerator::global()->bounded(0x1000000), 16);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failed(errno);
    }
    // Reached only when all 100 names tried were taken.
    if (fd < 0) return failed(EEXIST);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    // write() may take only part of the data: of 10 bytes with 4 written, the next pass starts at
    // the fifth with 6 left. An interrupted call is repeated, and a write of nothing counts as an
    // I/O error, since the loop would otherwise not end.
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        if (written == 0) error = EIO;
        data += written;
        left -= written;
    }
    // Closing can report a write that failed late, but an earlier error is the one kept.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && info.exists())
        QFile::setPermissions(QFile::decodeName(temporary), info.permissions());
    if (error == 0 && std::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return failed(error);
    }
    return true;
}

FileBatch::~FileBatch() noexcept { discard(); }

bool FileBatch::fail(const QString& path, int error) {
    failedPath_ = path;
    // An error of 0 means the failing call left no system error, and the reason stays empty.
    reason_ = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString();
    discard();
    return false;
}

bool FileBatch::add(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    // a folder or the like in the target's place could not be replaced at commit
    if (info.exists() && !info.isFile()) return fail(path, EISDIR);
    // beside the target, so the rename stays on one file system
    QTemporaryFile file(QDir(info.absolutePath()).filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    // The file has to outlive this object until commit() or discard() deals with it.
    file.setAutoRemove(false);
    errno = 0;
    if (!file.open()) return fail(path, errno);
    const QString temporary = file.fileName();
    // Queued before a byte is written, so that fail() also removes a file left half written.
    pending_.push_back({temporary, info.absoluteFilePath()});
    errno = 0;
    // flush() hands Qt's buffer to the system first, because fsync() covers only what the system
    // already has.
    bool ok = file.write(bytes) == bytes.size() && file.flush();
    if (ok && ::fsync(file.handle()) != 0) ok = false;
    // Saved before close(), which may change errno.
    const int error = errno;
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) return fail(path, error);
    // a file replaced keeps its permissions
    if (info.exists() && info.isFile()) QFile::setPermissions(temporary, info.permissions());
    return true;
}

bool FileBatch::commit() {
    QStringList folders;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        const QString folder = QFileInfo(p.target).absolutePath();
        // Each folder is listed once, so several files in one folder cost a single sync.
        if (!folders.contains(folder)) folders << folder;
        // rename() replaces an existing file in one step: there is never a moment without it
        if (std::rename(QFile::encodeName(p.temporary).constData(),
                        QFile::encodeName(p.target).constData()) != 0) {
            const int error = errno;
            // Copied because the erase below invalidates p.
            const QString target = p.target;
            // The first i files are already in place and their temporaries gone. If the third
            // rename fails, i is 2 and the discard in fail() handles the third entry onwards.
            pending_.erase(pending_.begin(), pending_.begin() + qsizetype(i));
            return fail(target, error);
        }
    }
    // Emptied before the syncs: if one fails the files are already in place and there is no
    // temporary to remove.
    pending_.clear();
    for (const QString& folder : folders)
        if (!syncFolder(folder)) return fail(folder, errno);
    return true;
}

void FileBatch::discard() noexcept {
    for (const Pending& p : pending_) QFile::remove(p.temporary);
    pending_.clear();
}

}  // namespace files
