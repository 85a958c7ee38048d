/*
 * Saves and loads recording files, going through the CSV text form in both directions. Loading
 * checks the file size before reading anything.
 */
#include <fstream>

#include "config/AtomicFile.h"
#include "diagnostics/Recording.h"

namespace qzr::diag {

void SaveRecording(const std::string& path, const TRecording& recording) {
    std::string error;
    if (!WriteFileAtomically(path, RecordingToText(recording), error)) throw ERecordingError(error);
}

// Read here rather than through ReadWholeFile: a long recording is far larger than any
// configuration file.
TRecording LoadRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ERecordingError("не удаётся открыть файл");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg returns −1 when the stream cannot seek, which an opened directory can cause.
    if (size < 0) throw ERecordingError("не удаётся прочитать файл (это папка?)");
    // Checked before allocating, so an oversized file is refused without reserving memory for it.
    if (size_t(size) > MaxRecordingFileSize)
        throw ERecordingError("файл больше " + std::to_string(MaxRecordingFileSize >> 20) + " МиБ");
    std::string text(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) throw ERecordingError("не удаётся прочитать файл");
    return RecordingFromText(text);
}

} // namespace qzr::diag
