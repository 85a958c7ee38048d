#pragma once
// The figures of a recording, per axis, defined so that anyone computes the same ones, the
// verdict they lead to, and advice in the pedals' own units.
//
// A spike is a run of 1 to 3 consecutive samples that all depart from the sample just before
// the run by more than 5 % of the axis's logical range, followed by a sample within 1 % of
// the range of that sample before the run. Spike samples are left out of every figure.
//
// Verdicts: "noisy" (rest only: peak to peak above 0.5 % of the range), "spikes" (any spike),
// "short-travel" (sweep only: the lowest value above 2 % or the highest below 98 % of the
// range), else "ok".
//
// Advice (DeadZoneLow and DeadZoneHigh in tenths of a percent, 0 to 255; the filter degree 0 to
// 7), the least the measurement calls for, never smaller for more noise, 0 for a quiet axis:
// - at rest, a noisy rudder gets a centre dead zone (DeadZoneLow, the whole width round the
//   middle of the range) that reaches the sample farthest from the middle; a noisy toe brake a
//   dead zone at the end it rests at (nearer its median: DeadZoneLow at the low end,
//   DeadZoneHigh at the high end) that reaches its farthest sample;
// - at rest, a filter when the noise's standard deviation is above 0.2 % of the range: taking
//   degree d to average about 2^d reports, which divides independent noise by sqrt(2^d) and
//   delays by about 2^(d-1) reports (milliseconds at 1000 reports a second), the smallest
//   degree from 2 (the list's first) to 5 (its last) that brings the deviation to 0.2 %;
// - spikes, in either mode: a filter of at least degree 2, which softens a spike of a report
//   or two (the cause, a loose magnet or a bad contact, is for the hands);
// - in a sweep, an end the pedal does not reach gets a dead zone there as wide as the part of
//   the travel it misses (the rudder's DeadZoneHigh lies at both extremes: the wider miss).
// Every figure is measured behind the controller's own dead zones and filter, which the
// reasons say.
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/Recording.h"

namespace qzr::diag {

enum class TCheckMode { Rest, Sweep };

// The reason of an axis found ok, and the note that ends every axis's reasons.
extern const char* const AxisOkReason;
extern const char* const MeasuredBehindOwnSettings;
const char* CheckModeKey(TCheckMode mode);   // "rest", "sweep"

struct TAxisFigures {
    size_t samples = 0;   // kept
    size_t spikes = 0;    // runs
    int64_t min = 0, max = 0;
    double mean = 0, median = 0, stddev = 0;
    int64_t peakToPeak = 0;
    double peakToPeakPercent = 0;
    double reachedLowPercent = 0, reachedHighPercent = 0;
    size_t distinctValues = 0;
    int64_t smallestStep = 0;
};

struct TAxisAdvice {
    int deadZoneLow = 0;    // DeadZoneLow
    int deadZoneHigh = 0;   // DeadZoneHigh
    int filter = 0;         // CentCalibFiltr_Filter
    std::vector<std::string> reasons;   // one line each, in Russian
};

struct TAxisCheck {
    TRecordedAxis axis;
    TAxisFigures figures;
    std::vector<std::string> verdict;   // "noisy", "spikes", "short-travel" or just "ok"
    TAxisAdvice advice;
    bool Ok() const { return verdict.size() == 1 && verdict.front() == "ok"; }
};

struct TCheckReport {
    TCheckMode mode = TCheckMode::Rest;
    int64_t durationMs = 0;
    size_t reports = 0;
    std::vector<TAxisCheck> axes;
    bool AllOk() const;
};

// Which samples of a column belong to spikes, and how many runs there are.
struct TSpikeScan {
    std::vector<bool> inSpike;
    size_t runs = 0;
};
TSpikeScan FindSpikes(const std::vector<int64_t>& values, int64_t range);

TAxisFigures AxisFigures(const std::vector<int64_t>& values, const TRecordedAxis& axis);
TCheckReport AnalyseRecording(const TRecording& recording, TCheckMode mode);

} // namespace qzr::diag
