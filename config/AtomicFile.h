#pragma once
// Whole files in and out. A file written here is either the old one or the whole new one:
// the text goes to a part file beside the target, is flushed to the disk and put in its place,
// which is made durable too. A symbolic link is followed, so the file it points to is replaced
// in its own folder; a FIFO or a character device is written to as it is; a replaced file
// keeps its mode (and owner, where the program may set it).
#include <cstddef>
#include <cstdio>
#include <string>

namespace qzr {

// False with the system's reason; no partial file is left behind, and the old file is intact.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);
// The part file of a target: "NAME.part" beside it. A save killed half way leaves it; the
// next save of the same target removes it.
std::string PartFileOf(const std::string& path);

// Far more than any configuration file.
constexpr size_t MaxReadFileSize = 4 << 20;
// False with the reason (also for a file over MaxReadFileSize or a folder).
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);
// The same for an open stream (standard input), read to its end.
bool ReadWholeStream(std::FILE* file, std::string& text, std::string& error);

} // namespace qzr
