/*
 * Renders a check report as Russian text for people and as JSON for programs. CheckReportText
 * builds each axis's block from the caption, verdict, figure and advice helpers, which can also be
 * called one by one. CheckReportJson writes the same figures, verdict and advice under fixed
 * English keys, in a fixed order.
 */
#include "diagnostics/CheckReportText.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace qzr::diag {

namespace {

std::string Fixed(double value, int decimals) {
    char text[48];
    // The precision comes from the argument through %.*f, so one buffer serves every number of
    // decimals.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

const char* AxisCaption(size_t pedalAxis) {
    static const char* const captions[PedalAxisCount] = {"Руль", "Левый тормоз", "Правый тормоз"};
    // An index past the pedal axes gives an empty caption instead of reading past the array.
    return pedalAxis < PedalAxisCount ? captions[pedalAxis] : "";
}

const char* StageInstruction(TCheckMode mode) {
    return mode == TCheckMode::Rest ? "Не касайтесь педалей" : "Нажмите каждую педаль до упора";
}

std::string VerdictText(const std::string& key) {
    if (key == "noisy") return "шумит в покое";
    if (key == "spikes") return "выбросы";
    if (key == "short-travel") return "неполный ход";
    if (key == "ok") return "в порядке";
    // A key with no translation is shown unchanged.
    return key;
}

std::string VerdictLine(const TAxisCheck& check) {
    std::string line;
    for (const std::string& key : check.verdict) line += (line.empty() ? "" : ", ") + VerdictText(key);
    return line;
}

std::vector<std::pair<std::string, std::string>> FigureRows(const TAxisFigures& f) {
    return {
        {"Отсчётов", std::to_string(f.samples)},
        {"Выбросов", std::to_string(f.spikes)},
        {"Минимум", std::to_string(f.min)},
        {"Максимум", std::to_string(f.max)},
        {"Среднее", Fixed(f.mean, 2)},
        {"Медиана", Fixed(f.median, 1)},
        {"Ст. отклонение", Fixed(f.stddev, 2)},
        {"Размах", std::to_string(f.peakToPeak) + " (" + Fixed(f.peakToPeakPercent, 2) + " %)"},
        {"Ход", Fixed(f.reachedLowPercent, 1) + "…" + Fixed(f.reachedHighPercent, 1) + " %"},
        {"Разных значений", std::to_string(f.distinctValues)},
        {"Наименьший шаг", std::to_string(f.smallestStep)},
    };
}

std::string AdviceLine(const TAxisAdvice& a) {
    // Only nonzero fields are listed, and each dead zone is also given in percent, so 25 reads as
    // DeadZoneLow 25 (2.5 %). "не меньше чем" goes in front because the advice is the least the
    // measurement calls for.
    if (a.deadZoneLow == 0 && a.deadZoneHigh == 0 && a.filter == 0) return "ничего менять не нужно";
    std::string line;
    const auto add = [&line](const std::string& part) { line += (line.empty() ? "" : ", ") + part; };
    if (a.deadZoneLow > 0) add("DeadZoneLow " + std::to_string(a.deadZoneLow) + " (" + Fixed(a.deadZoneLow / 10.0, 1) + " %)");
    if (a.deadZoneHigh > 0)
        add("DeadZoneHigh " + std::to_string(a.deadZoneHigh) + " (" + Fixed(a.deadZoneHigh / 10.0, 1) + " %)");
    if (a.filter > 0) add("CentCalibFiltr_Filter " + std::to_string(a.filter));
    return "не меньше чем " + line;
}

std::string CheckReportText(const TCheckReport& report) {
    // The first line gives the mode, the report count and the duration in seconds with one
    // decimal; for example, 1000 reports over 999 ms read as "1000 отчётов за 1.0 с".
    std::string text = std::string(report.mode == TCheckMode::Rest ? "Проверка в покое" : "Проверка полного хода") +
                       ": " + std::to_string(report.reports) + " отчётов за " +
                       Fixed(double(report.durationMs) / 1000.0, 1) + " с\n";
    for (const TAxisCheck& check : report.axes) {
        text += std::string("\n") + AxisCaption(check.axis.pedalAxis) + " (" + PedalAxisKey(check.axis.pedalAxis) +
                "): " + VerdictLine(check) + "\n";
        // Figures are indented two spaces and reasons four, under the advice line that the reasons
        // explain.
        for (const auto& [caption, value] : FigureRows(check.figures)) text += "  " + caption + ": " + value + "\n";
        text += "  Совет: " + AdviceLine(check.advice) + "\n";
        for (const std::string& reason : check.advice.reasons) text += "    " + reason + "\n";
    }
    return text;
}

std::string CheckReportJson(const TCheckReport& report) {
    // ordered_json keeps keys in insertion order, so the document lists them as they are written
    // here. Each pedal axis key appears once, since a recording holds each pedal axis at most
    // once.
    nlohmann::ordered_json axes = nlohmann::ordered_json::object();
    for (const TAxisCheck& check : report.axes) {
        const TAxisFigures& f = check.figures;
        nlohmann::ordered_json axis;
        axis["samples"] = f.samples;
        axis["spikes"] = f.spikes;
        axis["min"] = f.min;
        axis["max"] = f.max;
        axis["mean"] = f.mean;
        axis["median"] = f.median;
        axis["stddev"] = f.stddev;
        axis["peak_to_peak"] = f.peakToPeak;
        axis["peak_to_peak_percent"] = f.peakToPeakPercent;
        axis["reached_low_percent"] = f.reachedLowPercent;
        axis["reached_high_percent"] = f.reachedHighPercent;
        axis["distinct_values"] = f.distinctValues;
        axis["smallest_step"] = f.smallestStep;
        axis["verdict"] = check.verdict;
        axis["advice"] = {{"DeadZoneLow", check.advice.deadZoneLow},
                          {"DeadZoneHigh", check.advice.deadZoneHigh},
                          {"CentCalibFiltr_Filter", check.advice.filter},
                          {"reasons", check.advice.reasons}};
        axes[PedalAxisKey(check.axis.pedalAxis)] = std::move(axis);
    }
    nlohmann::ordered_json document;
    // format and version let a reader recognise the document before reading the axes.
    document["format"] = "qzr-rudder-pedals-check";
    document["version"] = 1;
    document["mode"] = CheckModeKey(report.mode);
    document["duration_ms"] = report.durationMs;
    document["reports"] = report.reports;
    document["axes"] = std::move(axes);
    // Indented by two spaces and ended with a newline, like a text file.
    return document.dump(2) + "\n";
}

} // namespace qzr::diag
