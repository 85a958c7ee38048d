#pragma once
// What the verbs of qzr-pedalctl share: the connected session, the messages on standard
// error, and the end of a write with its report and exit status.
#include <memory>
#include <string>

#include "cli/InterruptWatch.h"
#include "cli/pedalctl/ExitStatus.h"
#include "cli/pedalctl/PedalctlSession.h"
#include "cli/pedalctl/Verbs.h"

namespace qzr::pedalctl {

// "qzr-pedalctl: MESSAGE" on standard error.
void Complain(const std::string& message);

// The session with usable pedals, or the exit status that tells why there is none.
struct TConnected {
    std::unique_ptr<TPedalctlSession> session;
    int status = ExitDone;
};
TConnected Connect(const TCommonOptions& common);

// Prints the report; the exit status of an apply.
int Finish(const TApplyReport& report);

// What every write of the command line has while it runs: a line on standard error while the
// pedals reboot after each structure, and Ctrl+C asking the applier to stop once the structure
// being written is whole.
class TAttendedWrite {
public:
    explicit TAttendedWrite(TPedalctlSession& session);

private:
    cli::TInterruptWatch interrupts_;
};

} // namespace qzr::pedalctl
