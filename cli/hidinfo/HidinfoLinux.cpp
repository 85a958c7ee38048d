/*
 * Builds the Linux description for the shared listing: strerror texts, udev-worded messages, and a
 * feature length parsed from the hidraw report descriptor. It then hands either the named hidraw
 * nodes or every enumerated node to the shared listing.
 */
#include "cli/hidinfo/HidinfoLinux.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/hidinfo/HidinfoListing.h"
#include "hid/HidReportDescriptor.h"
#include "hid/linux/HidrawDevice.h"
#include "link/ConnectionHints.h"

namespace qzr::hidinfo {

namespace {

std::string FeatureLengthOf(IHidPlatform& platform, THidHandle handle) {
    std::vector<uint8_t> descriptor;
    // errno is cleared first, so a failure that sets no errno shows no stray reason left over from
    // an earlier call.
    errno = 0;
    if (!platform.GetPreparsedData(handle, descriptor))
        return std::string("? (report descriptor unreadable") + (errno != 0 ? ": " : "") +
               (errno != 0 ? std::strerror(errno) : "") + ")";
    const THidDescriptorResult parsed =
        ParseReportDescriptor(descriptor, hidraw::EndOfReadDescriptor(descriptor));
    if (!parsed.ok)
        return "? (malformed report descriptor: " + parsed.error + ")";
    return std::to_string(parsed.lengths.feature);
}

THidinfoSystem LinuxSystem(bool udevRuleInstalled) {
    THidinfoSystem system{};
    system.errorText = [](int error) { return std::string(std::strerror(error)); };
    system.featureLength = FeatureLengthOf;
    system.servicesMissing = "udev is not available; name the hidraw nodes to probe";
    system.listingFailed = "cannot list the hidraw devices through udev";
    system.noInterfaces = "no HID interfaces (no hidraw nodes: is the hidraw driver loaded?)";
    system.monitorDown = "the udev monitor cannot be started";
    system.ruleInstalled = udevRuleInstalled;
    return system;
}

} // namespace

const THidinfoSystem& ThisSystem() {
    // Built once, on first use; the udev rule check runs only at that moment.
    static const THidinfoSystem system = LinuxSystem(PedalsUdevRuleInstalled());
    return system;
}

int ListInterfaces(THidrawPlatform& platform, const std::vector<std::string>& nodes,
                   bool udevRuleInstalled, std::ostream& out, std::ostream& err) {
    std::vector<THidInterface> named;
    for (const std::string& node : nodes)
        named.push_back(platform.InterfaceOfNode(node));
    // An empty nodes list leaves named empty, which makes the shared listing enumerate every
    // interface itself.
    return ListInterfaces(platform, std::move(named), LinuxSystem(udevRuleInstalled), out, err);
}

int ListSystemInterfaces(const std::vector<std::string>& names, std::ostream& out, std::ostream& err) {
    THidrawPlatform platform;
    return ListInterfaces(platform, names, PedalsUdevRuleInstalled(), out, err);
}

} // namespace qzr::hidinfo
