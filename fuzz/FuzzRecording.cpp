// The recording reader: any input is either refused with ERecordingError or taken; a recording
// taken has a row, values within their ranges and time that never goes back, is analysed
// without fault, and writes to a text that reads back to the same recording.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnostics/Analysis.h"
#include "diagnostics/Recording.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qzr::diag;
    namespace fuzz = qzr::fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TRecording read;
    try {
        read = RecordingFromText(text);
    } catch (const ERecordingError& e) {
        fuzz::Check(e.Line() >= 1);
        return 0;
    }
    fuzz::Check(read.Rows() > 0 && !read.axes.empty() && read.values.size() == read.axes.size());
    for (size_t row = 1; row < read.Rows(); ++row) fuzz::Check(read.timeMs[row] >= read.timeMs[row - 1]);
    for (size_t i = 0; i < read.axes.size(); ++i)
        for (int64_t value : read.values[i])
            fuzz::Check(value >= read.axes[i].logicalMin && value <= read.axes[i].logicalMax);
    for (TCheckMode mode : {TCheckMode::Rest, TCheckMode::Sweep})
        for (const TAxisCheck& check : AnalyseRecording(read, mode).axes) {
            fuzz::Check(check.advice.deadZoneLow >= 0 && check.advice.deadZoneLow <= 255);
            fuzz::Check(check.advice.deadZoneHigh >= 0 && check.advice.deadZoneHigh <= 255);
            fuzz::Check(check.advice.filter >= 0 && check.advice.filter <= 7);
            fuzz::Check(!check.verdict.empty());
        }
    const std::string written = RecordingToText(read);
    const TRecording again = RecordingFromText(written);
    fuzz::Check(again.timeMs == read.timeMs && again.values == read.values);
    fuzz::Check(RecordingToText(again) == written);
    return 0;
}
