#include "config/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "config/FileSync.h"

namespace qzr {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// A name beside the target that no other writer picks.
std::string PartFileName(const std::string& path) {
    std::random_device random;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".part-%08x", unsigned(random()));
    return path + suffix;
}

bool WriteAndSync(std::FILE* file, const std::string& text, std::string& error) {
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        !SyncToDisk(file)) {
        error = SystemReason(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string part = PartFileName(path);
    std::FILE* file = OpenNewFile(part);
    if (!file) {
        error = SystemReason(errno);
        return false;
    }
    const bool written = WriteAndSync(file, text, error);
    if (std::fclose(file) != 0 && written)
        error = SystemReason(errno);
    std::error_code renameError;
    if (written && error.empty())
        std::filesystem::rename(part, path, renameError);
    if (!written || !error.empty() || renameError) {
        if (renameError) error = renameError.message();
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        error = SystemReason(EISDIR);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = SystemReason(errno);
        return false;
    }
    text.clear();
    char chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() <= MaxReadFileSize)
        text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || text.size() > MaxReadFileSize) {
        error = failed ? SystemReason(EIO) : "файл слишком велик для файла настроек";
        return false;
    }
    return true;
}

} // namespace qzr
