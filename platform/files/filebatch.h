#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace files {

// A rename or a removal lasts only once the folder's own entry is on the disk: false when the
// folder could not be synced.
bool syncFolder(const QString& folder);

// Writes `bytes` beside `path` and renames them over it: a reader finds the old file or the
// whole new one, never a part, but nothing is synced, so a power cut may lose the write. For
// files whose loss costs nothing (copies of a call, logs), where a sync per file is a disk
// wait the user feels. A new file gets the usual permissions, a replaced one keeps its own.
// False (and `reason` when given) when it could not be written; the target is then as it was.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Several files written together: each goes to a file of its own beside its target, synced to
// disk, and only when every one is complete are they renamed over their targets. A failure, or a
// batch dropped without commit, leaves every target as it was and no temporary behind.
class FileBatch {
public:
    FileBatch() = default;
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;
    ~FileBatch() noexcept;

    // False when the bytes could not be written whole; failedPath() and reason() say why.
    bool add(const QString& path, const QByteArray& bytes);
    // Puts every file in place; false (with the reason) when a rename fails.
    bool commit();
    // Removes the temporaries of what was added and not committed.
    void discard() noexcept;

    const QString& failedPath() const { return failedPath_; }
    const QString& reason() const { return reason_; }

private:
    bool fail(const QString& path, int error);

    struct Pending {
        QString temporary;
        QString target;
    };
    std::vector<Pending> pending_;
    QString failedPath_;
    QString reason_;
};

}  // namespace files
