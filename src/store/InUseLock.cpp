#include "InUseLock.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrin {

// flock() locks belong to the open file, not to the process, so two opens inside one process exclude each
// other exactly as two copies of the program do; and they never meet the byte-range locks the engine
// itself takes on the database file.
QString InUseLock::lockPath(const QString& databasePath) { return databasePath + QStringLiteral("-inuse"); }

InUseLock::Result InUseLock::tryAcquire(const QString& databasePath, Mode mode, std::unique_ptr<InUseLock>& lock) {
    lock.reset();
    const QString path = lockPath(databasePath);
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result::Unavailable;
    const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldByOthers : Result::Unavailable;
    }
    lock.reset(new InUseLock(fd, path));
    return Result::Acquired;
}

void InUseLock::removeFile() { QFile::remove(m_path); }

InUseLock::~InUseLock() {
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace tavrin
