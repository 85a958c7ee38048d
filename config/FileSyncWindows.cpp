#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>

#include "config/FileSync.h"

namespace qzr {

namespace {

std::string WindowsReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = "ошибка Windows " + std::to_string(code);
    if (length > 0 && text) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        std::string utf8(size_t(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), utf8.data(), size, nullptr, nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
        reason += " (" + utf8 + ")";
    }
    if (text) ::LocalFree(text);
    return reason;
}

// The file's metadata (its new name among them) goes to the disk with its buffers.
bool FlushNamed(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = ::FlushFileBuffers(file);
    ::CloseHandle(file);
    return flushed;
}

} // namespace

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

// ReplaceFileW keeps the old file's attributes and security on the new one.
bool TakeOwnerAndMode(std::FILE*, const std::string&) { return true; }

// An existing file is replaced by ReplaceFileW, which keeps its attributes and security, then
// flushed; a new one is moved into place with MOVEFILE_WRITE_THROUGH.
bool ReplaceDurably(const std::string& part, const std::string& target, std::string& error) {
    const std::wstring from = std::filesystem::path(part).wstring();
    const std::wstring to = std::filesystem::path(target).wstring();
    const bool replaced =
        ::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES
            ? ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                             nullptr) && FlushNamed(to)
            : ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) error = WindowsReason(::GetLastError());
    return replaced;
}

} // namespace qzr
