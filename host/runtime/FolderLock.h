#pragma once

#include <QString>

namespace rt {

/// Keeps two runs from writing into one folder at once: an exclusive lock on the folder,
/// held while the object lives. Another process that takes the same folder's lock waits
/// for it; so the files and the manifest a run leaves there are all of one run.
///
/// The lock is flock() on the folder itself, which leaves nothing in it. Where the file
/// system cannot lock a folder (NFS emulates flock with byte-range locks, which need a file
/// open for writing), the hidden file ".quorvat-destino.lock" in the folder is locked
/// instead; it is never removed (removing a lock file lets a third run lock another inode).
///
/// Raises EInOutError "La carpeta de destino \"DIR\" está en uso por otra corrida desde hace
/// más de N s" when the lock stayed taken for `waitMs` milliseconds. A folder that cannot be
/// opened, or locked in either way, is not locked and raises nothing: writing into it then
/// fails with its own reason.
///
/// Threads: one thread creates and destroys it; the lock belongs to the process's open
/// file, so a second FolderLock of the same folder in the same process waits as well.
class FolderLock {
public:
    FolderLock(const QString& folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return mFd >= 0; }

    /// QUORVAT_ESPERA_DESTINO in seconds (fractions allowed, at most a day); 30 s when
    /// unset or not a number.
    static int waitFromEnvironment();

private:
    int mFd = -1;
};

} // namespace rt
