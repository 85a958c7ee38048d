#pragma once
// How an apply's progress and its outcome per structure are told to the user, in Russian.
#include <string>

#include "config/ConfigApplier.h"

namespace qzr {

// "записана и проверена", "не записана", ...
const char* OutcomeText(TStructureOutcome outcome);
// "Запись: Левый КТ (2 из 3)", "Ожидание перезагрузки контроллера после записи: Левый КТ", ...
std::string ProgressText(const TApplyProgress& progress);

// The message that ends an apply: done or why not, then each structure's outcome and what
// was read back otherwise.
std::string ReportMessage(const TApplyReport& report);

} // namespace qzr
