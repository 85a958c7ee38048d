/*
 * Makes the system HID platform a default-constructed TWindowsHidPlatform.
 */
#include "hid/SystemHidPlatform.h"

#include "hid/windows/WindowsHidPlatform.h"

namespace qzr {

std::unique_ptr<IHidPlatform> MakeSystemHidPlatform() { return std::make_unique<TWindowsHidPlatform>(); }

} // namespace qzr
