#pragma once

namespace qzr::pedalctl {

// qzr-pedalctl's exit statuses, as its --help, manual page and README list them.
constexpr int ExitDone = 0;
constexpr int ExitDifferent = 1;      // diff found differences
constexpr int ExitFound = 1;          // check found an axis that is not ok
constexpr int ExitNoPedals = 2;       // no usable pedals
constexpr int ExitBadFile = 3;        // the file is unreadable or invalid
constexpr int ExitNotApplied = 4;     // the pedals did not come back or read back different
constexpr int ExitValueRefused = 5;   // a value was refused
constexpr int ExitUsage = 64;         // a wrong command line

} // namespace qzr::pedalctl
