/*
 * Reads and writes whole files for the configuration code. WriteFileAtomically first looks at what
 * the path is: a FIFO or character device is written directly, a regular file is resolved through
 * its links to its real path, and a missing path is followed through any dangling links. The text
 * then goes to a part file beside the target, which is synced, passed to TakeOwnerAndMode, closed
 * and put in place by ReplaceDurably. Reading goes through ReadWholeStream, which refuses anything
 * over MaxReadFileSize.
 */
#include "config/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config/FileSync.h"

namespace qzr {

namespace fs = std::filesystem;

namespace {

// The strerror text of an errno value, so every failure is reported in the same form.
std::string SystemReason(int error) { return std::strerror(error); }

// Where a dangling chain of symbolic links points: the file a save there creates.
bool FinalLinkTarget(fs::path& path, std::string& error) {
    // Forty hops bound a cycle of links; past them the error is ELOOP's text.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        // symlink_status does not follow the link, so the first path in the chain that is not a
        // link is where the save goes.
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        // Relative link text is resolved from the link's own folder, not the working directory: a
        // link a/b holding c leads to a/c.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = SystemReason(ELOOP);
    return false;
}

bool WriteAndSync(std::FILE* file, const std::string& text, std::string& error) {
    // A short fwrite, a failed fflush or a failed SyncToDisk all end with errno's text.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        !SyncToDisk(file)) {
        error = SystemReason(errno);
        return false;
    }
    return true;
}

// A FIFO or a device takes the text as it is: there is nothing to rename over.
bool WriteInPlace(const std::string& path, const std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = SystemReason(errno);
        return false;
    }
    // errno is taken before fclose can change it.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    if (!written) error = SystemReason(errno);
    // A close failure is reported only when the write had succeeded, so the first cause is the one
    // kept.
    if (std::fclose(file) != 0 && written) {
        error = SystemReason(errno);
        return false;
    }
    return written;
}

bool WriteThroughPartFile(const std::string& target, const std::string& text, std::string& error) {
    const std::string part = PartFileOf(target);
    std::error_code ignored;
    fs::remove(part, ignored);   // left by a save that was killed half way
    std::FILE* file = OpenNewFile(part);
    if (!file) {
        error = SystemReason(errno);
        return false;
    }
    // Each step runs only if the ones before succeeded (write and sync, owner and mode, close,
    // replace), and error holds the first failure's reason.
    bool done = WriteAndSync(file, text, error);
    if (done && !TakeOwnerAndMode(file, target)) {
        error = SystemReason(errno);
        done = false;
    }
    if (std::fclose(file) != 0 && done) {
        error = SystemReason(errno);
        done = false;
    }
    if (done) done = ReplaceDurably(part, target, error);
    // On any failure the part file is removed and the target is left as it was.
    if (!done) fs::remove(part, ignored);
    return done;
}

} // namespace

std::string PartFileOf(const std::string& path) { return path + ".part"; }

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // fs::status follows links, so a link to a regular file reports regular and a dangling link
    // reports not_found.
    const fs::file_status status = fs::status(path, ec);   // through symbolic links
    fs::path target = path;
    switch (status.type()) {
    case fs::file_type::fifo:
    case fs::file_type::character:
        return WriteInPlace(path, text, error);
    case fs::file_type::regular:
        // A link is followed: the file it points to is replaced, in its own folder.
        target = fs::canonical(path, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        break;
    case fs::file_type::not_found:
        // A dangling link leads to the file its chain finally names, which the save then creates;
        // a plain missing path stays as given.
        if (!FinalLinkTarget(target, error)) return false;
        break;
    case fs::file_type::directory:
        error = SystemReason(EISDIR);
        return false;
    // Block devices, sockets and status failures end here: the error code's message when there is
    // one, otherwise a fixed text.
    default:
        if (ec) {
            error = ec.message();
            return false;
        }
        error = "это не обычный файл";
        return false;
    }
    return WriteThroughPartFile(target.string(), text, error);
}

bool ReadWholeStream(std::FILE* file, std::string& text, std::string& error) {
    text.clear();
    char chunk[8192];
    size_t got;
    // The loop stops once the text passes the cap, so at most one chunk beyond it is read; a file
    // of exactly MaxReadFileSize bytes still reaches its end and is accepted.
    while (text.size() <= MaxReadFileSize && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    if (std::ferror(file) != 0) {
        // ferror carries no errno of its own, so EIO's text stands for any read error.
        error = SystemReason(EIO);
        return false;
    }
    if (text.size() > MaxReadFileSize) {
        error = "файл слишком велик для файла настроек";
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code status;
    // A folder is refused before fopen, with EISDIR's text.
    if (fs::is_directory(path, status)) {
        error = SystemReason(EISDIR);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = SystemReason(errno);
        return false;
    }
    const bool read = ReadWholeStream(file, text, error);
    // A close failure after the read does not change the result.
    std::fclose(file);
    return read;
}

} // namespace qzr
