/*
 * Turns one recording into a check report: for each recorded axis, FindSpikes marks short
 * excursions, AxisFigures measures the remaining samples, and Judge turns the figures into verdict
 * keys and advice through AdviseRest and AdviseSweep. Judge only ever appends to the check's
 * verdict and reasons, so the order of its steps sets the order of the keys and reasons. A later
 * step raises a filter degree an earlier one set but does not lower it. All percentages are of the
 * axis's logical range, which the recorder and the file reader accept only when positive. Dead
 * zones come out in tenths of a percent, clamped to 255.
 */
#include "diagnostics/Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qzr::diag {

namespace {

// The largest value the dead-zone fields take; Tenths clamps to it, so a miss of more than 25.5 %
// of the range is advised as 255.
constexpr int MaxDeadZone = 255;
constexpr int FirstListedFilter = 2;   // the filter degrees the pick list offers: 2 to 5
constexpr int LastListedFilter = 5;
// The percent of the range the filtered standard deviation should come down to; noise at or below
// it gets no filter.
constexpr double FilterTargetPercent = 0.2;

// Departs means more than 5 % of the range away from the base, and Returns means within 1 %. Both
// compare in integers, scaling the distance by 100 instead of dividing the range. Example, range
// 4095 and base 2000: 2205 departs (205·100 > 20475), and 2040 returns (40·100 ≤ 4095).
bool Departs(int64_t value, int64_t base, int64_t range) { return std::llabs(value - base) * 100 > 5 * range; }
bool Returns(int64_t value, int64_t base, int64_t range) { return std::llabs(value - base) * 100 <= range; }

// Tenths of a percent of the range that cover `distance`, rounded up.
int Tenths(int64_t distance, int64_t range) {
    if (distance <= 0) return 0;
    // Ceiling division: a distance of 100 in a range of 4095 is 24.4 tenths, and (100000 + 4094) /
    // 4095 gives 25.
    const int64_t tenths = (distance * 1000 + range - 1) / range;
    return int(std::min<int64_t>(tenths, MaxDeadZone));
}

std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", value);
    return text;
}

std::string Tenth(int tenths) { return Percent(tenths / 10.0); }

double PercentOf(int64_t distance, int64_t range) { return 100.0 * double(distance) / double(range); }

// Picks the first listed degree whose noise reduction sqrt(2^d) reaches the needed factor, and
// degree 5 when none does. Example: σ = 0.5 % gives factor 2.5; degree 2 divides by 2, which is
// too little, and degree 3 divides by 2.83, so the result is 3.
int FilterForNoise(double stddevPercent) {
    if (stddevPercent <= FilterTargetPercent) return 0;
    const double factor = stddevPercent / FilterTargetPercent;
    for (int degree = FirstListedFilter; degree <= LastListedFilter; ++degree)
        if (std::sqrt(std::pow(2.0, degree)) >= factor) return degree;
    return LastListedFilter;
}

std::string FilterReason(int degree, double stddevPercent) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "Шум в покое σ = %.2f %% хода: фильтр степени %d ослабляет его примерно в %.1f раза "
                  "ценой задержки около %d мс при 1000 отчётах в секунду.",
                  stddevPercent, degree, std::sqrt(std::pow(2.0, degree)), 1 << (degree - 1));
    return text;
}

void AdviseRest(const TAxisCheck& check, TAxisAdvice& advice) {
    const TAxisFigures& f = check.figures;
    const TRecordedAxis& axis = check.axis;
    const int64_t range = axis.Range();
    if (axis.pedalAxis == paRudder) {
        // Twice the middle is used so that an odd sum stays exact in integers. farthest2 is then
        // twice the farthest sample's distance from the middle, which is the whole width of a
        // centred dead zone that reaches that sample. Example, range 0..4095 and samples
        // 2030..2060: |4060 − 4095| = 35 beats |4120 − 4095| = 25, and Tenths(35, 4095) = 9.
        const int64_t middle2 = axis.logicalMin + axis.logicalMax;
        const int64_t farthest2 = std::max(std::llabs(2 * f.max - middle2), std::llabs(2 * f.min - middle2));
        advice.deadZoneLow = Tenths(farthest2, range);
        advice.reasons.push_back("В покое руль гуляет на " + Percent(f.peakToPeakPercent) + " хода (от " +
                                 std::to_string(f.min) + " до " + std::to_string(f.max) +
                                 "): мёртвая зона в центре " + Tenth(advice.deadZoneLow) + " это скрывает.");
    } else if (f.median - double(axis.logicalMin) <= double(axis.logicalMax) - f.median) {
        advice.deadZoneLow = Tenths(f.max - axis.logicalMin, range);
        advice.reasons.push_back("В покое тормоз гуляет на " + Percent(f.peakToPeakPercent) + " хода, до " +
                                 Percent(f.reachedHighPercent) + " от начала: мёртвая зона в начале хода " +
                                 Tenth(advice.deadZoneLow) + " это скрывает.");
    } else {
        advice.deadZoneHigh = Tenths(axis.logicalMax - f.min, range);
        advice.reasons.push_back("В покое тормоз гуляет на " + Percent(f.peakToPeakPercent) + " хода у конца: "
                                 "мёртвая зона в конце хода " + Tenth(advice.deadZoneHigh) + " это скрывает.");
    }
    // The standard deviation in percent of the range: the percent that one unit is, times the
    // deviation in units.
    const double stddevPercent = PercentOf(1, range) * f.stddev;
    advice.filter = FilterForNoise(stddevPercent);
    if (advice.filter > 0) advice.reasons.push_back(FilterReason(advice.filter, stddevPercent));
}

void AdviseSweep(const TAxisCheck& check, TAxisAdvice& advice) {
    const TAxisFigures& f = check.figures;
    const TRecordedAxis& axis = check.axis;
    const int64_t range = axis.Range();
    // How far the sweep stayed short of each end; both are non-negative while the samples lie
    // within the declared range.
    const int64_t lowMiss = f.min - axis.logicalMin;
    const int64_t highMiss = axis.logicalMax - f.max;
    if (axis.pedalAxis == paRudder) {
        // The rudder's DeadZoneHigh covers both extremes, so it takes the wider of the two misses,
        // even when that miss is small.
        advice.deadZoneHigh = Tenths(std::max(lowMiss, highMiss), range);
        advice.reasons.push_back("Руль доходит только от " + Percent(f.reachedLowPercent) + " до " +
                                 Percent(f.reachedHighPercent) + " хода: мёртвая зона по краям " +
                                 Tenth(advice.deadZoneHigh) + " даст полный ход.");
        return;
    }
    // Each brake end is advised on its own, and only when its miss is above 2 % of the range, the
    // same bound Judge uses to call the travel short.
    if (lowMiss * 100 > 2 * range) {
        advice.deadZoneLow = Tenths(lowMiss, range);
        advice.reasons.push_back("Тормоз не возвращается ниже " + Percent(f.reachedLowPercent) +
                                 " хода: мёртвая зона в начале хода " + Tenth(advice.deadZoneLow) + ".");
    }
    if (highMiss * 100 > 2 * range) {
        advice.deadZoneHigh = Tenths(highMiss, range);
        advice.reasons.push_back("Тормоз доходит только до " + Percent(f.reachedHighPercent) +
                                 " хода: мёртвая зона в конце хода " + Tenth(advice.deadZoneHigh) +
                                 " даст полный ход.");
    }
}

void Judge(TCheckMode mode, TAxisCheck& check) {
    const TAxisFigures& f = check.figures;
    const int64_t range = check.axis.Range();
    TAxisAdvice& advice = check.advice;
    // Noisy means peak to peak above 0.5 % of the range (peak to peak times 1000 against 5 times
    // the range); only a rest recording is judged for it.
    if (mode == TCheckMode::Rest && f.peakToPeak * 1000 > 5 * range) {
        check.verdict.push_back("noisy");
        AdviseRest(check, advice);
    }
    if (f.spikes > 0) {
        check.verdict.push_back("spikes");
        // This runs after AdviseRest so that a larger degree already chosen for the noise stays; a
        // spike alone brings the filter to 2.
        advice.filter = std::max(advice.filter, FirstListedFilter);
        advice.reasons.push_back("Выбросов: " + std::to_string(f.spikes) +
                                 " (ось на 1–3 отчёта прыгает и возвращается) — так бывает при разболтанном "
                                 "магните или плохом контакте; фильтр степени 2 и выше их смягчает, но причину "
                                 "лучше устранить.");
    }
    // Short travel means the lowest kept sample lies more than 2 % of the range above the low end,
    // or the highest lies below 98 %.
    if (mode == TCheckMode::Sweep &&
        ((f.min - check.axis.logicalMin) * 100 > 2 * range || (f.max - check.axis.logicalMin) * 100 < 98 * range)) {
        check.verdict.push_back("short-travel");
        AdviseSweep(check, advice);
    }
    // The axis is marked ok only when no other verdict was added; TAxisCheck::Ok tests for exactly
    // this single key.
    if (check.verdict.empty()) {
        check.verdict.push_back("ok");
        advice.reasons.push_back(AxisOkReason);
    }
    // This note is appended last whatever the verdict, so it always ends the reasons.
    advice.reasons.push_back(MeasuredBehindOwnSettings);
}

} // namespace

const char* const AxisOkReason = "Ось в порядке: менять ничего не нужно.";
const char* const MeasuredBehindOwnSettings =
    "Измерено уже за собственными мёртвыми зонами и фильтром педалей: спокойной оси за широкой мёртвой зоной "
    "может хватить и меньшей.";

const char* CheckModeKey(TCheckMode mode) { return mode == TCheckMode::Rest ? "rest" : "sweep"; }

bool TCheckReport::AllOk() const {
    // Also true for a report with no axes, as std::all_of is on an empty range.
    return std::all_of(axes.begin(), axes.end(), [](const TAxisCheck& axis) { return axis.Ok(); });
}

// Tries each sample as the start of a run, taking the sample before it as the base, so the first
// sample is never in a spike. A run grows while samples depart, stops early once the next sample
// returns, and counts only if a returning sample follows within the data. Example, range 4095:
// 2000, 2500, 2001 is one run of length 1, and scanning resumes with 2001 as the base. By
// contrast, 2000 followed by four samples of 2500 is a step and holds no spike.
TSpikeScan FindSpikes(const std::vector<int64_t>& values, int64_t range) {
    TSpikeScan scan;
    scan.inSpike.assign(values.size(), false);
    size_t i = 1;
    while (i < values.size()) {
        const int64_t base = values[i - 1];
        size_t length = 0;
        while (length < 3 && i + length < values.size() && Departs(values[i + length], base, range)) {
            ++length;
            if (i + length < values.size() && Returns(values[i + length], base, range)) break;
        }
        const bool spike = length > 0 && i + length < values.size() && Returns(values[i + length], base, range);
        if (!spike) {
            ++i;
            continue;
        }
        for (size_t k = i; k < i + length; ++k) scan.inSpike[k] = true;
        ++scan.runs;
        i += length + 1;   // the sample it returned to is the next run's base
    }
    return scan;
}

// Measures only the samples outside spikes; when none are left, only the spike count is set and
// every other figure stays zero.
TAxisFigures AxisFigures(const std::vector<int64_t>& values, const TRecordedAxis& axis) {
    TAxisFigures f;
    const int64_t range = axis.Range();
    const TSpikeScan scan = FindSpikes(values, range);
    f.spikes = scan.runs;
    std::vector<int64_t> kept;
    kept.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        if (!scan.inSpike[i]) kept.push_back(values[i]);
    f.samples = kept.size();
    if (kept.empty()) return f;
    const auto [low, high] = std::minmax_element(kept.begin(), kept.end());
    f.min = *low;
    f.max = *high;
    double sum = 0;
    for (int64_t value : kept) sum += double(value);
    f.mean = sum / double(kept.size());
    double squares = 0;
    for (int64_t value : kept) squares += (double(value) - f.mean) * (double(value) - f.mean);
    f.stddev = std::sqrt(squares / double(kept.size()));
    f.peakToPeak = f.max - f.min;
    f.peakToPeakPercent = PercentOf(f.peakToPeak, range);
    f.reachedLowPercent = PercentOf(f.min - axis.logicalMin, range);
    f.reachedHighPercent = PercentOf(f.max - axis.logicalMin, range);
    // Computed in recorded order, before the sort below reorders kept. Steps of zero are skipped,
    // so the value stays 0 for a constant axis.
    for (size_t i = 1; i < kept.size(); ++i) {
        const int64_t step = std::llabs(kept[i] - kept[i - 1]);
        if (step != 0 && (f.smallestStep == 0 || step < f.smallestStep)) f.smallestStep = step;
    }
    // The sort serves the median and must come before std::unique, which only merges adjacent
    // duplicates. Example: 5, 3, 5, 4 sorts to 3, 4, 5, 5, giving a median of (4 + 5) / 2 = 4.5
    // and three distinct values.
    std::sort(kept.begin(), kept.end());
    const size_t middle = kept.size() / 2;
    f.median = kept.size() % 2 ? double(kept[middle]) : (double(kept[middle - 1]) + double(kept[middle])) / 2;
    f.distinctValues = size_t(std::unique(kept.begin(), kept.end()) - kept.begin());
    return f;
}

TCheckReport AnalyseRecording(const TRecording& recording, TCheckMode mode) {
    TCheckReport report;
    report.mode = mode;
    report.durationMs = recording.DurationMs();
    report.reports = recording.Rows();
    // Column i of values belongs to axes[i], so the checks come out in the recording's axis order.
    for (size_t i = 0; i < recording.axes.size(); ++i) {
        TAxisCheck check;
        check.axis = recording.axes[i];
        check.figures = AxisFigures(recording.values[i], check.axis);
        Judge(mode, check);
        report.axes.push_back(std::move(check));
    }
    return report;
}

} // namespace qzr::diag
