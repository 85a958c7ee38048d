/*
 * Builds the Windows description for the shared listing: error texts come from FormatMessage with
 * the numeric code kept, and the feature length comes from the preparsed capabilities. Paths given
 * on the command line become interfaces through WindowsInterfaceOf before being handed to the
 * shared listing.
 */
#include <windows.h>

#include "cli/hidinfo/HidinfoListing.h"
#include "hid/windows/WindowsHidPlatform.h"

namespace qzr::hidinfo {

namespace {

// The system's own text for the code, in the language of its setup, and the code itself.
std::string WindowsErrorText(int error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : std::string();
    if (text) ::LocalFree(text);
    // Trailing newlines, carriage returns and full stops are cut so the code can follow the text:
    // "Access is denied.\r\n" with code 5 gives "Access is denied (Windows error 5)".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    // When the system has no text, only "(Windows error N)" remains.
    return (message.empty() ? "" : message + " ") + "(Windows error " + std::to_string(error) + ")";
}

std::string FeatureLengthOf(IHidPlatform& platform, THidHandle handle) {
    std::vector<uint8_t> preparsed;
    THidCaps caps;
    if (!platform.GetPreparsedData(handle, preparsed) || !platform.GetCaps(preparsed, caps))
        return "? (capabilities unreadable: " + WindowsErrorText(platform.LastError()) + ")";
    return std::to_string(caps.FeatureReportByteLength);
}

THidinfoSystem WindowsSystem() {
    THidinfoSystem system{};
    system.errorText = WindowsErrorText;
    system.featureLength = FeatureLengthOf;
    system.servicesMissing = "the HID services of Windows (HID.dll, SetupApi.dll) cannot be loaded";
    system.listingFailed = "SetupAPI cannot list the HID interfaces";
    system.noInterfaces = "no HID interfaces";
    system.monitorDown = "the device-change window cannot be created";
    return system;
}

} // namespace

const THidinfoSystem& ThisSystem() {
    static const THidinfoSystem system = WindowsSystem();
    return system;
}

int ListSystemInterfaces(const std::vector<std::string>& names, std::ostream& out, std::ostream& err) {
    TWindowsHidPlatform platform;
    std::vector<THidInterface> named;
    for (const std::string& path : names)
        named.push_back(WindowsInterfaceOf(path, 0));
    return ListInterfaces(platform, std::move(named), ThisSystem(), out, err);
}

} // namespace qzr::hidinfo
