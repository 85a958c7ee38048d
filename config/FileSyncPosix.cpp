#include "config/FileSync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qzr {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename lives in the folder's entries: they reach the disk only with the folder.
bool SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;   // some file systems cannot
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace

std::FILE* OpenNewFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

bool SyncToDisk(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

bool TakeOwnerAndMode(std::FILE* file, const std::string& original) {
    struct stat old {};
    if (::stat(original.c_str(), &old) != 0) return errno == ENOENT;
    const int fd = ::fileno(file);
    // Only root may give a file away; a user keeps the file as their own, with its mode.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool ReplaceDurably(const std::string& part, const std::string& target, std::string& error) {
    if (::rename(part.c_str(), target.c_str()) != 0 || !SyncFolder(target)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace qzr
