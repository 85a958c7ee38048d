#pragma once
// A recording of the pedals' axes: the logical value of each pedal axis in every input report,
// with the time it was read. As a file it is UTF-8 CSV that a spreadsheet opens:
//
//   # qzr-rudder-pedals recording 1
//   # axis rudder 0 4095
//   # axis left-brake 0 1023
//   time_ms,rudder,left-brake
//   0,2047,0
//
// one "# axis KEY LOGICAL_MIN LOGICAL_MAX" line per axis present, the header naming the same
// keys in the same order, time in whole milliseconds since the first report, never decreasing.
// Other lines starting with '#' are comments.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qzr::diag {

constexpr size_t PedalAxisCount = 3;
enum TPedalAxis : size_t { paRudder = 0, paLeftBrake = 1, paRightBrake = 2 };
// "rudder", "left-brake", "right-brake": the keys of the configuration file.
const char* PedalAxisKey(size_t pedalAxis);
// The index of a key, or PedalAxisCount.
size_t PedalAxisOfKey(std::string_view key);

struct TRecordedAxis {
    size_t pedalAxis = paRudder;
    int64_t logicalMin = 0;
    int64_t logicalMax = 0;
    int64_t Range() const { return logicalMax - logicalMin; }
};

struct TRecording {
    std::vector<TRecordedAxis> axes;
    std::vector<int64_t> timeMs;
    std::vector<std::vector<int64_t>> values;   // one column per axis, a value per row

    size_t Rows() const { return timeMs.size(); }
    int64_t DurationMs() const { return timeMs.empty() ? 0 : timeMs.back() - timeMs.front(); }
    // Appends a row; `row` holds a value per axis, in the axes' order.
    void Append(int64_t time, const std::vector<int64_t>& row);
};

// What reading a recording refused, with the line (counted from 1) it refused at.
class ERecordingError : public std::runtime_error {
public:
    ERecordingError(size_t line, const std::string& message);
    explicit ERecordingError(const std::string& message) : std::runtime_error(message) {}
    size_t Line() const { return line_; }

private:
    size_t line_ = 0;
};

constexpr int RecordingFormatVersion = 1;
constexpr std::string_view RecordingFirstLine = "# qzr-rudder-pedals recording ";

std::string RecordingToText(const TRecording& recording);
// Throws ERecordingError for anything but a recording of this format with at least one row.
TRecording RecordingFromText(std::string_view text);

// Far more than an hour at a thousand reports a second.
constexpr size_t MaxRecordingFileSize = size_t(256) << 20;

// Written atomically, as the configuration file is; throws ERecordingError with the reason.
void SaveRecording(const std::string& path, const TRecording& recording);
// Throws ERecordingError: the file cannot be read, is too large, or is not a recording.
TRecording LoadRecording(const std::string& path);

} // namespace qzr::diag
