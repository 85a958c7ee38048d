#pragma once
// A check's results as people and programs read them: the Russian captions the windows and
// qzr-pedalctl share, the text form, and the JSON document
// {"format": "qzr-rudder-pedals-check", "version": 1, "mode": ..., "axes": {...}}.
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/Analysis.h"

namespace qzr::diag {

const char* AxisCaption(size_t pedalAxis);        // "Руль", "Левый тормоз", "Правый тормоз"
const char* StageInstruction(TCheckMode mode);    // "Не касайтесь педалей", "Нажмите каждую педаль до упора"
std::string VerdictText(const std::string& key);   // "шумит", "выбросы", "неполный ход", "в порядке"
std::string VerdictLine(const TAxisCheck& check);  // the verdicts joined
// The figures, caption and value, in the order the JSON names them.
std::vector<std::pair<std::string, std::string>> FigureRows(const TAxisFigures& figures);
// "DeadZoneLow 25 (2.5 %), DeadZoneHigh 0, CentCalibFiltr_Filter 2", or that nothing is needed.
std::string AdviceLine(const TAxisAdvice& advice);

std::string CheckReportText(const TCheckReport& report);
std::string CheckReportJson(const TCheckReport& report);

} // namespace qzr::diag
