/*
 * Opens each interface, whether named or enumerated, the way the control panel does and prints it
 * on one line. The outcomes are collected in a THidListing, which DiagnoseDevice judges for the
 * pedals. That finding picks both the explanation written to the error stream and the exit status.
 * The texts that differ between systems, and the feature length, come from THidinfoSystem.
 */
#include "cli/hidinfo/HidinfoListing.h"

#include <cerrno>
#include <cstdio>

#include "hid/HidDiagnosis.h"
#include "link/ConnectionHints.h"
#include "link/PedalIds.h"

namespace qzr::hidinfo {

namespace {

const char* const PedalsMark = "  <- rudder pedals";

std::string Hex4(unsigned value) {
    char text[8];
    // The mask keeps the value to four digits: 0x12345 prints as 2345.
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFFu);
    return text;
}

std::string IdsOf(const THidInterface& interface) {
    return "  " + Hex4(interface.vendorID) + ":" + Hex4(interface.productID);
}

// Opens the node the way the control panel does, prints its line and notes the outcome.
THidNodeOutcome ShowInterface(IHidPlatform& platform, const THidinfoSystem& system,
                              const THidInterface& interface, std::ostream& out) {
    THidNodeOutcome outcome{interface, 0};
    const bool pedals = IsDevice(interface, PedalsVendorID, PedalsProductID);
    out << interface.instanceKey << "  " << interface.devicePath;
    const char* access = "read-write";
    errno = 0;
    // Read-write is tried first and query-only second, so the line shows the widest access the
    // node grants. errno is cleared before each try so that no value from an earlier call remains.
    THidHandle handle = platform.Open(interface.devicePath, true);
    if (handle == InvalidHidHandle) {
        access = "query-only";
        errno = 0;
        handle = platform.Open(interface.devicePath, false);
    }
    if (handle == InvalidHidHandle) {
        outcome.error = platform.LastError();
        // Ids are printed only when the enumeration already knew them. The pedal mark is judged on
        // those enumerated ids, so pedals that cannot be opened are still marked.
        out << (interface.idsKnown ? IdsOf(interface) : "") << "  cannot be opened: "
            << system.errorText(outcome.error) << (pedals ? PedalsMark : "") << "\n";
        return outcome;
    }
    THidAttributes attributes;
    errno = 0;
    if (!platform.GetAttributes(handle, attributes)) {
        outcome.error = platform.LastError();
        out << (interface.idsKnown ? IdsOf(interface) : "") << "  " << access
            << "  cannot be identified: " << system.errorText(outcome.error)
            << (pedals ? PedalsMark : "") << "\n";
        platform.Close(handle);
        return outcome;
    }
    // From here on, the ids the device reports replace the enumerated ones in the outcome, and the
    // pedal mark is judged on them.
    outcome.interface.idsKnown = true;
    outcome.interface.vendorID = attributes.VendorID;
    outcome.interface.productID = attributes.ProductID;
    char version[8];
    std::snprintf(version, sizeof version, "%04x", unsigned(attributes.VersionNumber));
    out << IdsOf(outcome.interface) << "  version=0x" << version << "  " << access
        << "  feature=" << system.featureLength(platform, handle)
        << (IsDevice(outcome.interface, PedalsVendorID, PedalsProductID) ? PedalsMark : "")
        << "\n";
    platform.Close(handle);
    return outcome;
}

// No interface and absent both map to status 1; unlisted falls through to the failure status 3.
int StatusOf(TDeviceFinding finding) {
    switch (finding) {
    case TDeviceFinding::Usable: return ExitPedalsUsable;
    case TDeviceFinding::NoInterface:
    case TDeviceFinding::Absent: return ExitPedalsAbsent;
    case TDeviceFinding::Unopenable: return ExitPedalsUnusable;
    case TDeviceFinding::Unlisted: break;
    }
    return ExitFailure;
}

void TellWhy(const TDeviceDiagnosis& diagnosis, const THidinfoSystem& system, std::ostream& err) {
    if (diagnosis.finding == TDeviceFinding::Usable)
        return;
    // An unopenable device gets a line naming its node and the system error. Every other finding
    // that is not usable gets the same absence line. Both are followed by the shared advice.
    if (diagnosis.finding == TDeviceFinding::Unopenable)
        err << "qzr-hidinfo: the rudder pedals (" << diagnosis.node
            << ") cannot be used: " << system.errorText(diagnosis.error) << "\n";
    else
        err << "qzr-hidinfo: no rudder pedals (16c0:0612) among the HID interfaces\n";
    err << ExplainPedalsAbsence(diagnosis, system.ruleInstalled) << "\n";
}

void NoteMonitor(const IHidPlatform& platform, const THidinfoSystem& system, std::ostream& err) {
    // An empty text means the device-change monitor is running; otherwise the warning is printed
    // before the listing.
    const std::string why = platform.NotificationError();
    if (why.empty())
        return;
    err << "qzr-hidinfo: " << system.monitorDown << " (" << why
        << "): the control panel will not notice the pedals being plugged in or out\n"
        << NotificationDownNote() << "\n";
}

} // namespace

int ListInterfaces(IHidPlatform& platform, std::vector<THidInterface> interfaces,
                   const THidinfoSystem& system, std::ostream& out, std::ostream& err) {
    NoteMonitor(platform, system, err);
    // With no named interfaces, the platform is asked for all of them. An empty enumeration still
    // produces a listing, and that listing leads to the absent status.
    if (interfaces.empty()) {
        if (!platform.ServicesPresent()) {
            err << "qzr-hidinfo: " << system.servicesMissing << "\n";
            return ExitFailure;
        }
        if (!platform.EnumerateInterfaces(interfaces)) {
            err << "qzr-hidinfo: " << system.listingFailed << "\n";
            return ExitFailure;
        }
        if (interfaces.empty())
            out << system.noInterfaces << "\n";
    }
    THidListing listing;
    listing.taken = true;
    for (const THidInterface& interface : interfaces)
        listing.nodes.push_back(ShowInterface(platform, system, interface, out));
    const TDeviceDiagnosis diagnosis = DiagnoseDevice(listing, PedalsVendorID, PedalsProductID);
    TellWhy(diagnosis, system, err);
    return StatusOf(diagnosis.finding);
}

} // namespace qzr::hidinfo
