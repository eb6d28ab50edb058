#pragma once
// Which copies of the program have an account set open. Every copy that opens a set holds a shared lock on a
// small file beside it ("abc.mdb-inuse"); deleting the set takes that lock exclusively, which fails while any
// copy holds it. The operating system drops a copy's lock when the copy ends, killed or not, so a crash never
// leaves a set locked, and a stale lock file means nothing.
#include <QString>
#include <memory>

namespace tavrin {

class InUseLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Result { Acquired, HeldByOthers, Unavailable };

    // Acquired: the lock is held until the object is destroyed. HeldByOthers: another holder keeps it the
    // other way (a shared holder blocks an exclusive one and the other way round). Unavailable: no lock file
    // can be made (a read-only folder, say); the caller decides whether to go on without one.
    static Result tryAcquire(const QString& databasePath, Mode mode, std::unique_ptr<InUseLock>& lock);
    static QString lockPath(const QString& databasePath);

    ~InUseLock();
    InUseLock(const InUseLock&) = delete;
    InUseLock& operator=(const InUseLock&) = delete;

    // For the exclusive holder whose set is gone: removes the lock file while still holding it.
    void removeFile();

private:
    InUseLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    QString m_path;
};

} // namespace tavrin
