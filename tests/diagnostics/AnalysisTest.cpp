// The figures each kind of recording must give, the spike rule at its edges, and advice that
// never shrinks as the noise grows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "diagnostics/Analysis.h"

namespace qzr::diag {
namespace {

// A rudder over 0..4095 and a brake over 0..1023; Range() of each is the base for every percent
// figure checked below.
constexpr TRecordedAxis Rudder{paRudder, 0, 4095};
constexpr TRecordedAxis LeftBrake{paLeftBrake, 0, 1023};

// A flat run of one value, for rest recordings.
std::vector<int64_t> Repeat(int64_t value, size_t count) { return std::vector<int64_t>(count, value); }

// Concatenates the parts in order into one recording.
std::vector<int64_t> Join(std::initializer_list<std::vector<int64_t>> parts) {
    std::vector<int64_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gaussian with the given deviation round `centre`, from the engine's own numbers.
std::vector<int64_t> Gaussian(double centre, double deviation, size_t count, uint32_t seed) {
    // Box–Muller on a fixed-seed mt19937, so a seed always yields the same samples; u1 adds 1 and
    // divides by 2^32 + 1 so it is never 0 and the log stays finite.
    std::mt19937 random(seed);
    std::vector<int64_t> values;
    for (size_t i = 0; i < count; ++i) {
        const double u1 = (double(random()) + 1.0) / 4294967297.0;
        // u2 lies in [0, 1), a fraction of a full turn for the cosine.
        const double u2 = double(random()) / 4294967296.0;
        // llround turns each sample into the whole counts a recording holds.
        values.push_back(std::llround(centre + deviation * std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307 * u2)));
    }
    return values;
}

// Goes up from `from` to `to` and back down, so both ends and every inner value appear twice:
// Ramp(0, 900) gives 901 + 901 = 1802 samples, 901 distinct, mean and median 450.
std::vector<int64_t> Ramp(int64_t from, int64_t to) {
    std::vector<int64_t> values;
    for (int64_t v = from; v <= to; ++v) values.push_back(v);
    for (int64_t v = to; v >= from; --v) values.push_back(v);
    return values;
}

// Wraps the values as a one-axis recording whose time is the sample index, then analyses it in the
// given mode.
TCheckReport Analyse(const TRecordedAxis& axis, const std::vector<int64_t>& values, TCheckMode mode) {
    TRecording recording;
    recording.axes = {axis};
    for (size_t i = 0; i < values.size(); ++i) recording.Append(int64_t(i), {values[i]});
    return AnalyseRecording(recording, mode);
}

using TVerdict = std::vector<std::string>;

// One recording together with every figure, verdict and piece of advice its analysis must give.
struct TKnownRecording {
    const char* what;
    TRecordedAxis axis;
    std::vector<int64_t> values;
    TCheckMode mode;
    size_t samples, spikes;
    int64_t min, max;
    double mean, median;
    size_t distinct;
    int64_t smallestStep;
    TVerdict verdict;
    int deadZoneLow, deadZoneHigh, filter;
};

TEST(Analysis, KnownRecordingsGiveTheirFigures) {
    // samples counts what is left after spikes leave the figures: the second case has 10 + 1 + 10
    // + 2 + 10 + 3 + 10 = 46 values, and its 6 spike samples leave 40 at 100. Brake dead zones are
    // the reach scaled by 1000 / 1023 and rounded up: a sweep ending 123 short advises 123 × 1000
    // / 1023 = 120.2, so 121, and a rest reaching 110 advises 107.5, so 108; reaching 400 would
    // give 391, yet the advice stops at 255.
    const TKnownRecording cases[] = {
        {"quiet rudder", Rudder, Repeat(2047, 1000), TCheckMode::Rest, 1000, 0, 2047, 2047, 2047, 2047, 1, 0, {"ok"}, 0, 0, 0},
        {"spikes of 1, 2 and 3 samples", LeftBrake,
         Join({Repeat(100, 10), {400}, Repeat(100, 10), {400, 380}, Repeat(100, 10), {400, 390, 410}, Repeat(100, 10)}),
         TCheckMode::Rest, 40, 3, 100, 100, 100, 100, 1, 0, {"spikes"}, 0, 0, 2},
        {"a spike that comes back within 1 %", LeftBrake,
         Join({Repeat(100, 5), {300}, {110}, Repeat(110, 5)}), TCheckMode::Rest, 11, 1, 100, 110, 1160.0 / 11, 110, 2, 10,
         {"noisy", "spikes"}, 108, 0, 3},
        {"four samples away is not a spike", LeftBrake, Join({Repeat(100, 5), Repeat(400, 4), Repeat(100, 5)}),
         TCheckMode::Rest, 14, 0, 100, 400, 2600.0 / 14, 100, 2, 300, {"noisy"}, 255, 0, 5},
        {"a jump that stays", LeftBrake, Join({Repeat(100, 10), Repeat(400, 10)}), TCheckMode::Rest, 20, 0, 100, 400, 250,
         250, 2, 300, {"noisy"}, 255, 0, 5},
        {"a sweep that stops short", LeftBrake, Ramp(0, 900), TCheckMode::Sweep, 1802, 0, 0, 900, 450, 450, 901, 1,
         {"short-travel"}, 0, 121, 0},
        {"a full sweep", LeftBrake, Ramp(0, 1023), TCheckMode::Sweep, 2048, 0, 0, 1023, 511.5, 511.5, 1024, 1, {"ok"}, 0, 0, 0},
        {"a rudder sweep short at both ends", Rudder, Ramp(300, 3900), TCheckMode::Sweep, 7202, 0, 300, 3900, 2100, 2100,
         3601, 1, {"short-travel"}, 0, 74, 0},
        {"a quiet rudder centred off the middle", Rudder, Join({Repeat(2199, 10), Repeat(2201, 10)}), TCheckMode::Rest, 20,
         0, 2199, 2201, 2200, 2200, 2, 2, {"ok"}, 0, 0, 0},
        {"a noisy rudder centred off the middle", Rudder, Join({Repeat(2185, 10), Repeat(2215, 10)}), TCheckMode::Rest, 20,
         0, 2185, 2215, 2200, 2200, 2, 30, {"noisy"}, 82, 0, 2},
        {"a brake resting at its high end", LeftBrake, Join({Repeat(1023, 10), Repeat(1000, 10)}), TCheckMode::Rest, 20, 0,
         1000, 1023, 1011.5, 1011.5, 2, 23, {"noisy"}, 0, 23, 5},
    };
    // Each case runs on its own, with SCOPED_TRACE naming the failing one.
    for (const TKnownRecording& known : cases) {
        SCOPED_TRACE(known.what);
        const TCheckReport report = Analyse(known.axis, known.values, known.mode);
        ASSERT_EQ(report.axes.size(), 1u);
        const TAxisCheck& check = report.axes[0];
        const TAxisFigures& f = check.figures;
        EXPECT_EQ(f.samples, known.samples);
        EXPECT_EQ(f.spikes, known.spikes);
        EXPECT_EQ(f.min, known.min);
        EXPECT_EQ(f.max, known.max);
        EXPECT_NEAR(f.mean, known.mean, 1e-9);
        EXPECT_DOUBLE_EQ(f.median, known.median);
        // Peak-to-peak and the percent figures are derived from the case's min and max, so they
        // need no columns of their own.
        EXPECT_EQ(f.peakToPeak, known.max - known.min);
        EXPECT_NEAR(f.peakToPeakPercent, 100.0 * double(known.max - known.min) / double(known.axis.Range()), 1e-9);
        EXPECT_NEAR(f.reachedLowPercent, 100.0 * double(known.min - known.axis.logicalMin) / double(known.axis.Range()), 1e-9);
        EXPECT_NEAR(f.reachedHighPercent, 100.0 * double(known.max - known.axis.logicalMin) / double(known.axis.Range()), 1e-9);
        EXPECT_EQ(f.distinctValues, known.distinct);
        EXPECT_EQ(f.smallestStep, known.smallestStep);
        EXPECT_EQ(check.verdict, known.verdict);
        EXPECT_EQ(check.advice.deadZoneLow, known.deadZoneLow);
        EXPECT_EQ(check.advice.deadZoneHigh, known.deadZoneHigh);
        EXPECT_EQ(check.advice.filter, known.filter);
        // AllOk must hold exactly when the single axis's verdict is just "ok".
        EXPECT_EQ(report.AllOk(), known.verdict == TVerdict{"ok"});
        ASSERT_FALSE(check.advice.reasons.empty());
        // Whatever the case, the last reason must carry this fixed phrase.
        EXPECT_NE(check.advice.reasons.back().find("собственными мёртвыми зонами и фильтром"), std::string::npos);
    }
}

TEST(Analysis, GaussianNoiseOfKnownDeviation) {
    // 20000 samples of deviation 5 round 40 with seed 7; 5 is 0.49 % of 1023, so nothing jumps the
    // spike threshold of 5 % and spikes stay 0.
    const TCheckReport report = Analyse(LeftBrake, Gaussian(40, 5, 20000, 7), TCheckMode::Rest);
    const TAxisCheck& check = report.axes[0];
    EXPECT_NEAR(check.figures.stddev, 5.0, 0.15);
    EXPECT_NEAR(check.figures.mean, 40.0, 0.15);
    EXPECT_NEAR(check.figures.median, 40.0, 0.5);
    EXPECT_EQ(check.figures.spikes, 0u);
    EXPECT_EQ(check.verdict, TVerdict{"noisy"});
    // The dead zone at the start of the travel reaches the highest sample, and no further.
    const double reach = double(check.figures.max) * 1000 / 1023;
    // Together with the next check: deadZoneLow is reach rounded up to a whole number.
    EXPECT_GE(check.advice.deadZoneLow, reach);
    EXPECT_LT(check.advice.deadZoneLow - 1, reach);
    // 0.49 % of the range: degree 3 brings it under 0.2 %, degree 2 would not.
    EXPECT_EQ(check.advice.filter, 3);
}

// One short sequence for FindSpikes and the number of spike runs it must find.
struct TSpikeEdge {
    const char* what;
    std::vector<int64_t> values;   // on a range of exactly 1000
    size_t runs;
};

// On a range of 1000, a spike departs from the sample before it by more than 50 and comes back
// within 10 of that sample in at most three samples. A run that never returns, or that starts at
// the first sample, is not counted. The 500 between two spikes ends the first and starts the
// second.
TEST(Analysis, SpikeRuleAtItsEdges) {
    const TSpikeEdge cases[] = {
        {"departs by exactly 5 %", {500, 550, 500}, 0},
        {"departs by more than 5 %", {500, 551, 500}, 1},
        {"departs downwards", {500, 449, 500}, 1},
        {"returns within exactly 1 %", {500, 600, 510}, 1},
        {"returns just outside 1 %", {500, 600, 511}, 0},
        {"three samples away", {500, 600, 620, 640, 500}, 1},
        {"a run with one sample not departing", {500, 600, 540, 520, 500}, 0},
        {"a sample back within 5 % is a spike of its own", {500, 600, 520, 600, 500}, 1},
        {"a run at the very end never returns", {500, 500, 600}, 0},
        {"the first sample has nothing before it", {900, 500, 500}, 0},
        {"two spikes back to back share the sample between", {500, 600, 500, 600, 500}, 2},
    };
    for (const TSpikeEdge& edge : cases) {
        SCOPED_TRACE(edge.what);
        // FindSpikes is called with the range given directly, so 5 % is exactly 50 and 1 % exactly
        // 10.
        EXPECT_EQ(FindSpikes(edge.values, 1000).runs, edge.runs);
    }
}

TEST(Analysis, MoreNoiseNeverGivesSmallerAdvice) {
    for (const TRecordedAxis& axis : {Rudder, LeftBrake}) {
        // The rudder rests at its centre, 2047.5, and the brake near its low end, at 10.
        const double rest = axis.pedalAxis == paRudder ? 2047.5 : 10;
        TAxisAdvice previous;
        // Up to a deviation of 3 % of the range: beyond, plain noise jumps by more than 5 % and
        // back often enough to count as spikes, which leave the figures.
        for (double deviation = 0; deviation <= 0.03 * double(axis.Range()); deviation += 0.5) {
            SCOPED_TRACE(deviation);
            std::vector<int64_t> values = Gaussian(rest, deviation, 4000, 11);
            // Clamping keeps every sample inside the axis range, so brake noise below 0 folds onto
            // 0.
            for (int64_t& value : values) value = std::clamp(value, axis.logicalMin, axis.logicalMax);
            const TAxisAdvice advice = Analyse(axis, values, TCheckMode::Rest).axes[0].advice;
            // Every step is compared with the step before, so dead zones and filter rise or stay
            // as the deviation grows by 0.5.
            EXPECT_GE(advice.deadZoneLow, previous.deadZoneLow);
            EXPECT_GE(advice.deadZoneHigh, previous.deadZoneHigh);
            EXPECT_GE(advice.filter, previous.filter);
            previous = advice;
        }
        // At the largest deviation there is a dead zone at the start of travel and the filter has
        // reached 5.
        EXPECT_GT(previous.deadZoneLow, 0);
        EXPECT_EQ(previous.filter, 5);
    }
}

// Two reports 250 ms apart give durationMs 250 and reports 2. In a sweep the brake rests at 0 and
// never travels, so it is short-travel and the report as a whole is not ok.
TEST(Analysis, ReportCarriesModeDurationAndEveryAxis) {
    TRecording recording;
    recording.axes = {Rudder, LeftBrake};
    recording.Append(0, {2047, 0});
    recording.Append(250, {2047, 0});
    const TCheckReport report = AnalyseRecording(recording, TCheckMode::Sweep);
    EXPECT_EQ(report.durationMs, 250);
    EXPECT_EQ(report.reports, 2u);
    ASSERT_EQ(report.axes.size(), 2u);
    EXPECT_EQ(report.axes[1].verdict, TVerdict{"short-travel"});
    EXPECT_FALSE(report.AllOk());
}

} // namespace
} // namespace qzr::diag
