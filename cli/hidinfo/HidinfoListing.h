#pragma once
// qzr-hidinfo's listing: one line per HID interface with what the control panel would see of
// it, the rudder pedals marked (also when their node cannot be opened), then on the error
// stream why the pedals cannot be used and what to do. The exit status tells scripts.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "hid/HidPlatform.h"

namespace qzr::hidinfo {

constexpr int ExitPedalsUsable = 0;     // the pedals are there and open
constexpr int ExitPedalsAbsent = 1;     // no node of the pedals (or no hidraw node at all)
constexpr int ExitPedalsUnusable = 2;   // a node of the pedals cannot be opened or identified
constexpr int ExitFailure = 3;          // nothing to tell: udev missing, listing or file unreadable
constexpr int ExitUsage = 64;           // bad command line

// What the listing says and does differently on each system.
struct THidinfoSystem {
    std::function<std::string(int error)> errorText;
    // The feature report length of an open interface, or "?" and why.
    std::function<std::string(IHidPlatform&, THidHandle)> featureLength;
    const char* servicesMissing;
    const char* listingFailed;
    const char* noInterfaces;
    const char* monitorDown;
    bool ruleInstalled = false;
};

// Every interface the platform lists, or only `named` when some are. Returns the exit status.
int ListInterfaces(IHidPlatform& platform, std::vector<THidInterface> named,
                   const THidinfoSystem& system, std::ostream& out, std::ostream& err);

// How the listing speaks on the system the program was built for.
const THidinfoSystem& ThisSystem();

// The listing on this system's own platform, for the interfaces named on the command line
// (none: every one). Each system brings its own source.
int ListSystemInterfaces(const std::vector<std::string>& names, std::ostream& out, std::ostream& err);

} // namespace qzr::hidinfo
