#pragma once
// An exclusive lock on a file beside the one it guards ("FILE.lock", made when missing and left
// for the next run), held for the lock's lifetime, so that two runs on one file take turns.
// The guarded file itself cannot carry the lock: every save replaces it. Each system brings
// its own source.
#include <cstdint>
#include <functional>
#include <string>

namespace qzr::pedalctl {

class TFileLock {
public:
    // Waits while another process holds the lock; `onWait` is told once before waiting.
    // Throws EConfigFileError when the lock file cannot be made or locked.
    TFileLock(const std::string& guardedFile, const std::function<void()>& onWait);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    static std::string LockFileOf(const std::string& guardedFile) { return guardedFile + ".lock"; }

private:
    intptr_t handle_;
};

} // namespace qzr::pedalctl
