/*
 * Converts recordings to and from their CSV text. RecordingFromText reads in a fixed order: the
 * version line, then axis lines up to the header, then rows. Each stage throws ERecordingError
 * with the number of the line where it stopped. The axes collected before the header set the
 * columns the header must name, and the width and ranges every row is checked against. Rows go
 * through TRecording::Append, as recorded rows do.
 */
#include <charconv>
#include <cstdint>
#include <string>

#include "diagnostics/Recording.h"

namespace qzr::diag {

namespace {

constexpr const char* AxisKeys[PedalAxisCount] = {"rudder", "left-brake", "right-brake"};
constexpr std::string_view AxisLinePrefix = "# axis ";
constexpr std::string_view TimeColumn = "time_ms";

// Splits the text into lines, a CR before the LF taken off, counting them from 1.
class TLineReader {
public:
    explicit TLineReader(std::string_view text) : text_(text) {}
    // A last line without a newline is still returned; a final newline adds no extra empty line,
    // because pos_ then reaches the end.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    size_t Number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// The whole text must be the number. from_chars takes no leading spaces or plus sign, and trailing
// characters fail the end check, so "12 " and "+3" are both refused.
bool ParseInteger(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The next field up to `separator`; the rest of the text stays in `text`.
std::string_view NextField(std::string_view& text, char separator) {
    const size_t end = text.find(separator);
    std::string_view field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return field;
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

void ReadFirstLine(TLineReader& lines) {
    std::string_view line;
    if (!lines.Next(line) || line.substr(0, RecordingFirstLine.size()) != RecordingFirstLine)
        throw ERecordingError(1, "это не запись осей педалей: первая строка должна быть «" +
                                     std::string(RecordingFirstLine) + "1»");
    int64_t version = 0;
    // The version must be a whole number from 1 to RecordingFormatVersion; a newer one gets its
    // own message.
    if (!ParseInteger(line.substr(RecordingFirstLine.size()), version) || version < 1)
        throw ERecordingError(1, "непонятная версия записи " + Quoted(line.substr(RecordingFirstLine.size())));
    if (version > RecordingFormatVersion)
        throw ERecordingError(1, "запись более новой версии (" + std::to_string(version) +
                                     "), чем понимает эта программа (" +
                                     std::to_string(RecordingFormatVersion) + ")");
}

TRecordedAxis ParseAxisLine(std::string_view rest, size_t number, const TRecording& recording) {
    // Expects exactly three fields separated by single spaces. A doubled space gives an empty
    // field that fails ParseInteger, and a fourth field leaves rest nonempty.
    const std::string_view key = NextField(rest, ' ');
    const std::string_view low = NextField(rest, ' ');
    const std::string_view high = NextField(rest, ' ');
    TRecordedAxis axis;
    axis.pedalAxis = PedalAxisOfKey(key);
    if (axis.pedalAxis == PedalAxisCount)
        throw ERecordingError(number, "неизвестная ось " + Quoted(key) + " (бывают rudder, left-brake, right-brake)");
    if (!ParseInteger(low, axis.logicalMin) || !ParseInteger(high, axis.logicalMax) || !rest.empty())
        throw ERecordingError(number, "строка оси должна быть «# axis КЛЮЧ МИНИМУМ МАКСИМУМ»");
    // As HID reports declare them; the figures are computed without overflow within these.
    if (axis.logicalMin < INT32_MIN || axis.logicalMax > INT32_MAX)
        throw ERecordingError(number, "у оси " + Quoted(key) + " диапазон шире 32-битных чисел");
    // A range must be positive, since every figure divides by it.
    if (axis.logicalMax <= axis.logicalMin)
        throw ERecordingError(number, "у оси " + Quoted(key) + " максимум не больше минимума");
    // Checked against the axes read so far, so the second line for a key is the one reported.
    for (const TRecordedAxis& known : recording.axes)
        if (known.pedalAxis == axis.pedalAxis)
            throw ERecordingError(number, "ось " + Quoted(key) + " описана дважды");
    return axis;
}

void CheckHeader(std::string_view line, size_t number, const TRecording& recording) {
    std::vector<std::string_view> columns;
    while (line.data() != nullptr) columns.push_back(NextField(line, ','));
    if (columns.front() != TimeColumn)
        throw ERecordingError(number, "заголовок должен начинаться с «time_ms»");
    // Columns after time_ms must name the axes in the order of the axis lines; surplus columns are
    // refused at the first one that has no axis line.
    for (size_t i = 1; i < columns.size(); ++i) {
        if (i > recording.axes.size())
            throw ERecordingError(number, "столбец " + Quoted(columns[i]) + " без строки «# axis»");
        const char* expected = PedalAxisKey(recording.axes[i - 1].pedalAxis);
        if (columns[i] != expected)
            throw ERecordingError(number, "столбец " + std::to_string(i + 1) + " должен быть «" + expected +
                                              "», как в строках «# axis», а не " + Quoted(columns[i]));
    }
    // With fewer columns than axes, the message names the first axis that has no column.
    if (columns.size() - 1 < recording.axes.size())
        throw ERecordingError(number, "нет столбца оси «" +
                                          std::string(PedalAxisKey(recording.axes[columns.size() - 1].pedalAxis)) +
                                          "», описанной строкой «# axis»");
}

void ParseRow(std::string_view line, size_t number, TRecording& recording, std::vector<int64_t>& row) {
    // Fills the caller's row vector, which is reused across rows, and appends only once the whole
    // line has passed. Example with two axes: "0,5" leaves no field for the second axis and is
    // refused as too few, while "0,5,6,7" leaves "7" and is refused as too many.
    const size_t columns = recording.axes.size() + 1;
    int64_t time = 0;
    if (!ParseInteger(NextField(line, ','), time) || time < 0)
        throw ERecordingError(number, "время должно быть целым неотрицательным числом миллисекунд");
    // Equal times are allowed; only a decrease is refused.
    if (!recording.timeMs.empty() && time < recording.timeMs.back())
        throw ERecordingError(number, "время идёт назад: " + std::to_string(time) + " после " +
                                          std::to_string(recording.timeMs.back()));
    for (size_t i = 0; i < recording.axes.size(); ++i) {
        if (line.data() == nullptr)
            throw ERecordingError(number, "значений меньше, чем столбцов (" + std::to_string(columns) + ")");
        const std::string_view field = NextField(line, ',');
        const TRecordedAxis& axis = recording.axes[i];
        if (!ParseInteger(field, row[i]))
            throw ERecordingError(number, "не число: " + Quoted(field));
        // Values must lie within the declared range, the rule the recorder keeps by clamping.
        if (row[i] < axis.logicalMin || row[i] > axis.logicalMax)
            throw ERecordingError(number, "значение " + std::to_string(row[i]) + " оси «" +
                                              PedalAxisKey(axis.pedalAxis) + "» вне её диапазона " +
                                              std::to_string(axis.logicalMin) + "…" +
                                              std::to_string(axis.logicalMax));
    }
    if (line.data() != nullptr)
        throw ERecordingError(number, "значений больше, чем столбцов (" + std::to_string(columns) + ")");
    recording.Append(time, row);
}

} // namespace

const char* PedalAxisKey(size_t pedalAxis) { return pedalAxis < PedalAxisCount ? AxisKeys[pedalAxis] : ""; }

// An unknown key gives PedalAxisCount, which callers test for.
size_t PedalAxisOfKey(std::string_view key) {
    for (size_t i = 0; i < PedalAxisCount; ++i)
        if (key == AxisKeys[i]) return i;
    return PedalAxisCount;
}

void TRecording::Append(int64_t time, const std::vector<int64_t>& row) {
    // Sizes the columns to the axes on first use, so rows can be appended to a recording whose
    // value columns were never set up.
    if (values.size() != axes.size()) values.resize(axes.size());
    timeMs.push_back(time);
    // Reads row[i] for each axis, so row must hold at least one value per axis.
    for (size_t i = 0; i < axes.size(); ++i) values[i].push_back(row[i]);
}

// Puts the line number in front of the message, so what() already says where reading stopped.
ERecordingError::ERecordingError(size_t line, const std::string& message)
    : std::runtime_error("строка " + std::to_string(line) + ": " + message), line_(line) {}

std::string RecordingToText(const TRecording& recording) {
    std::string text = std::string(RecordingFirstLine) + std::to_string(RecordingFormatVersion) + "\n";
    std::string header(TimeColumn);
    for (const TRecordedAxis& axis : recording.axes) {
        text += std::string(AxisLinePrefix) + PedalAxisKey(axis.pedalAxis) + " " + std::to_string(axis.logicalMin) +
                " " + std::to_string(axis.logicalMax) + "\n";
        header += std::string(",") + PedalAxisKey(axis.pedalAxis);
    }
    text += header + "\n";
    // Reserves an estimate of 8 characters for the time and 6 for each value, per row, before the
    // rows are appended.
    text.reserve(text.size() + recording.Rows() * (8 + 6 * recording.axes.size()));
    // 24 characters hold any int64_t in decimal, sign included, so to_chars cannot run out of
    // room.
    char number[24];
    const auto put = [&](int64_t value) {
        const auto result = std::to_chars(number, number + sizeof number, value);
        text.append(number, result.ptr);
    };
    for (size_t row = 0; row < recording.Rows(); ++row) {
        put(recording.timeMs[row]);
        // Columns are written in the order of values, which matches the axes and therefore the
        // header.
        for (const std::vector<int64_t>& column : recording.values) {
            text += ',';
            put(column[row]);
        }
        text += '\n';
    }
    return text;
}

// A line is not a row while it is empty; rows of a recording never are.
TRecording RecordingFromText(std::string_view text) {
    TLineReader lines(text);
    ReadFirstLine(lines);
    TRecording recording;
    std::string_view line;
    bool header = false;
    // Before the header, axis lines are collected, empty and '#' lines are skipped, and the first
    // other line is taken as the header; after that, an "# axis" line is just a comment.
    while (!header && lines.Next(line)) {
        if (line.substr(0, AxisLinePrefix.size()) == AxisLinePrefix) {
            recording.axes.push_back(ParseAxisLine(line.substr(AxisLinePrefix.size()), lines.Number(), recording));
        } else if (!line.empty() && line.front() != '#') {
            CheckHeader(line, lines.Number(), recording);
            header = true;
        }
    }
    // Errors here cite the last line read, which is the file's last line when the loop ran out.
    if (!header) throw ERecordingError(lines.Number(), "нет строки заголовка «time_ms,…»");
    if (recording.axes.empty()) throw ERecordingError(lines.Number(), "в записи нет ни одной оси");
    // values and row are sized once here, after the set of axes is final.
    recording.values.resize(recording.axes.size());
    std::vector<int64_t> row(recording.axes.size());
    while (lines.Next(line))
        if (!line.empty() && line.front() != '#') ParseRow(line, lines.Number(), recording, row);
    if (recording.Rows() == 0) throw ERecordingError(lines.Number(), "в записи нет ни одной строки значений");
    return recording;
}

} // namespace qzr::diag
