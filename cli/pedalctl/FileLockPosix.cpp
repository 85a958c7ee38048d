#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cli/pedalctl/FileLock.h"
#include "config/ConfigFile.h"

namespace qzr::pedalctl {

namespace {

// Retries when a signal interrupts flock, so a long blocking wait does not fail the constructor.
int Lock(int fd, int how) {
    int result;
    do result = ::flock(fd, how);
    while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

TFileLock::TFileLock(const std::string& guardedFile, const std::function<void()>& onWait) {
    const std::string path = LockFileOf(guardedFile);
    // O_CLOEXEC keeps child processes from inheriting the descriptor that holds the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EConfigFileError("Не удалось открыть " + path + ": " + std::strerror(errno));
    // A non-blocking attempt first lets onWait run once, only when another process holds the lock,
    // before the blocking wait.
    if (Lock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK && onWait) onWait();
        if (errno != EWOULDBLOCK || Lock(fd, LOCK_EX) != 0) {
            // errno is saved before close, which may overwrite it.
            const int error = errno;
            ::close(fd);
            throw EConfigFileError("Не удалось занять " + path + ": " + std::strerror(error));
        }
    }
    handle_ = fd;
}

TFileLock::~TFileLock() {
    ::close(int(handle_));   // releases the lock
}

} // namespace qzr::pedalctl
