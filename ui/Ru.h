#pragma once
// The windows' texts stand in the source as UTF-8 and come from the core as std::string.
#include <QString>
#include <string>

namespace qzr {

inline QString Ru(const char* text) { return QString::fromUtf8(text); }
inline QString Ru(const std::string& text) { return QString::fromStdString(text); }

} // namespace qzr
