/*
 * Implements the file lock on Windows. It opens or creates the lock file, tries an exclusive
 * byte-range lock without waiting, reports a wait through onWait, and then blocks until the lock
 * is granted. The handle is kept as an intptr_t and closed by the destructor.
 */
#include <windows.h>

#include <filesystem>

#include "cli/pedalctl/FileLock.h"
#include "config/ConfigFile.h"

namespace qzr::pedalctl {

namespace {

bool LockWhole(HANDLE file, DWORD flags) {
    OVERLAPPED from{};
    // A zeroed OVERLAPPED gives offset 0 and MAXDWORD in both halves covers the full 64-bit range.
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the lock.
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &from);
}

} // namespace

TFileLock::TFileLock(const std::string& guardedFile, const std::function<void()>& onWait) {
    const std::string path = LockFileOf(guardedFile);
    // OPEN_ALWAYS creates the file when missing. The share flags let other runs open it too, so
    // they block on the lock instead of failing to open.
    const HANDLE file = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EConfigFileError("Не удалось открыть " + path + " (ошибка Windows " +
                               std::to_string(::GetLastError()) + ")");
    if (!LockWhole(file, LOCKFILE_FAIL_IMMEDIATELY)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION && onWait) onWait();
        if (error != ERROR_LOCK_VIOLATION || !LockWhole(file, 0)) {
            // The error is read again because the blocking attempt may have set a different code
            // than the first one.
            const DWORD failure = ::GetLastError();
            ::CloseHandle(file);
            throw EConfigFileError("Не удалось занять " + path + " (ошибка Windows " + std::to_string(failure) + ")");
        }
    }
    handle_ = reinterpret_cast<intptr_t>(file);
}

TFileLock::~TFileLock() {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));   // releases the lock
}

} // namespace qzr::pedalctl
