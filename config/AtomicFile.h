#pragma once
// Whole files in and out. A file written here is either the old one or the whole new one:
// the text goes to a file beside the target, is flushed to the disk and renamed over it.
#include <cstddef>
#include <string>

namespace qzr {

// False with the system's reason; no partial file is left behind.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// Far more than any configuration file.
constexpr size_t MaxReadFileSize = 4 << 20;
// False with the reason (also for a file over MaxReadFileSize or a folder).
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

} // namespace qzr
