#pragma once
// qzr-pedalctl's verbs on the pedals' axes: watch (and record) them, and check their health.
#include <string>

#include "cli/pedalctl/Verbs.h"
#include "diagnostics/Analysis.h"

namespace qzr::pedalctl {

struct TWatchOptions {
    int count = 0;            // lines to show; 0 until interrupted (or `seconds`)
    std::string recordFile;   // "" none, "-" standard output (the lines then go to standard error)
    double seconds = 0;       // 0: no limit
};
int Watch(const TCommonOptions& common, const TWatchOptions& options);

struct TCheckOptions {
    diag::TCheckMode mode = diag::TCheckMode::Rest;
    double seconds = 10;
    std::string inputFile;   // analyse this recording instead of the pedals ("-" standard input)
    bool json = false;
};
constexpr double DefaultRestSeconds = 10;
constexpr double DefaultSweepSeconds = 15;
// ExitDone when every axis is ok, ExitFound when a verdict other than ok is found.
int Check(const TCommonOptions& common, const TCheckOptions& options);

} // namespace qzr::pedalctl
