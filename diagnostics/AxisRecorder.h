#pragma once
// Records the pedals' axes from their input reports: each pedal axis is found among the
// report's values by the usage page and usage its axis structure configures, as the axis
// dialog's live bar finds it, and every report taken adds a row.
#include <array>
#include <cstdint>
#include <vector>

#include "config/StructureCodec.h"
#include "config/StructureLayout.h"
#include "diagnostics/Recording.h"
#include "hid/LiveAxes.h"

namespace qzr::diag {

struct TAxisUsage {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};
// The usage page (ConfUsage_HIDUsagePage) and usage (HID_Usage) of each pedal axis.
std::array<TAxisUsage, PedalAxisCount> ConfiguredUsages(TStructureCodec& codec,
                                                        const std::array<TStructureBytes, StructureCount>& pedals);

class TAxisRecorder {
public:
    // Forgets what was recorded and picks the live axes the usages name. False when none of
    // them is among the reports' values.
    bool Start(const TLiveAxes& live, const std::array<TAxisUsage, PedalAxisCount>& usages);
    // A row of the axes' values as the last report left them, `nowMs` on any steady clock. No
    // row until every recorded axis has had a value. A value outside its declared range is held
    // to that range, so that the recording stays readable.
    void TakeReport(const TLiveAxes& live, int64_t nowMs);

    const TRecording& Recording() const { return recording_; }
    size_t Rows() const { return recording_.Rows(); }

private:
    TRecording recording_;
    std::vector<size_t> liveIndex_;   // per recorded axis, its place in the live axes
    std::vector<int64_t> row_;
    int64_t firstMs_ = 0;
};

} // namespace qzr::diag
