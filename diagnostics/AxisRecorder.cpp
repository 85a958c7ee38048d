/*
 * Builds a recording from live input reports. ConfiguredUsages reads which HID usage each pedal
 * axis is configured for, Start maps those usages to positions among the live axes, and TakeReport
 * appends at most one row per call. Start must come before TakeReport, which does nothing while no
 * axis has been picked.
 */
#include "diagnostics/AxisRecorder.h"

#include <algorithm>

namespace qzr::diag {

std::array<TAxisUsage, PedalAxisCount> ConfiguredUsages(TStructureCodec& codec,
                                                        const std::array<TStructureBytes, StructureCount>& pedals) {
    std::array<TAxisUsage, PedalAxisCount> usages{};
    for (size_t axis = 0; axis < PedalAxisCount; ++axis) {
        // The three axis structures are read in pedal-axis order, starting at siRudder; both
        // numbers are cut to 16 bits.
        const std::vector<TFieldValue> fields = codec.Decode(siRudder + axis, pedals[siRudder + axis]);
        usages[axis] = {uint16_t(FieldInteger(fields, "ConfUsage_HIDUsagePage")),
                        uint16_t(FieldInteger(fields, "HID_Usage"))};
    }
    return usages;
}

bool TAxisRecorder::Start(const TLiveAxes& live, const std::array<TAxisUsage, PedalAxisCount>& usages) {
    recording_ = TRecording();
    liveIndex_.clear();
    for (size_t axis = 0; axis < PedalAxisCount; ++axis) {
        const TLiveAxis* found = live.Find(usages[axis].usagePage, usages[axis].usage);
        // An axis whose declared range is empty or inverted is left out, since its range would be
        // zero or negative in every percentage.
        if (!found || found->field.logicalMax <= found->field.logicalMin) continue;
        liveIndex_.push_back(size_t(found - live.Axes().data()));
        recording_.axes.push_back({axis, found->field.logicalMin, found->field.logicalMax});
    }
    recording_.values.resize(recording_.axes.size());
    row_.assign(recording_.axes.size(), 0);
    return !liveIndex_.empty();
}

void TAxisRecorder::TakeReport(const TLiveAxes& live, int64_t nowMs) {
    if (liveIndex_.empty()) return;
    for (size_t i = 0; i < liveIndex_.size(); ++i) {
        // A report that drops any recorded axis, or leaves one without a value so far, adds no
        // row.
        if (liveIndex_[i] >= live.Axes().size()) return;
        const TLiveAxis& axis = live.Axes()[liveIndex_[i]];
        if (!axis.received) return;
        row_[i] = std::clamp(axis.value, recording_.axes[i].logicalMin, recording_.axes[i].logicalMax);
    }
    if (recording_.Rows() == 0) firstMs_ = nowMs;
    // Times count from the first row and never go backwards, as the file format requires; a clock
    // that steps back repeats the last time. Example: rows at 5000 and 5003 give 0 and 3, and a
    // later call at 4999 gives 3 again.
    const int64_t since = std::max<int64_t>(0, nowMs - firstMs_);
    recording_.Append(std::max(since, recording_.Rows() ? recording_.timeMs.back() : 0), row_);
}

} // namespace qzr::diag
