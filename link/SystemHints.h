#pragma once
// The part of the hints that depends on the system the program runs on: its services' names
// and its error codes. Each system brings its own ConnectionHints source.
#include <string>

#include "hid/HidDiagnosis.h"

namespace qzr::hints {

std::string UnlistedText();
std::string NoInterfaceText();
std::string UnopenableText(const TDeviceDiagnosis& diagnosis, bool ruleInstalled);
std::string NotificationDownCause();

} // namespace qzr::hints
