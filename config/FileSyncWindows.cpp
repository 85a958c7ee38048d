#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "config/FileSync.h"

namespace qzr {

std::FILE* OpenNewFile(const std::string& path) {
    const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) ::_close(fd);
    return file;
}

bool SyncToDisk(std::FILE* file) {
    return ::_commit(::_fileno(file)) == 0;
}

} // namespace qzr
