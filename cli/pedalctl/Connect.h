#pragma once
// The pedals every verb works on.
#include <memory>

#include "cli/pedalctl/PedalctlSession.h"
#include "cli/pedalctl/Verbs.h"

namespace qzr::pedalctl {

// The session with usable pedals, or the exit status that tells why there is none.
struct TConnected {
    std::unique_ptr<TPedalctlSession> session;
    int status = 0;
};
TConnected Connect(const TCommonOptions& common);

} // namespace qzr::pedalctl
