/*
 * Picks the hidraw platform, with its default sysfs folder, as the Linux system HID platform.
 */
#include "hid/SystemHidPlatform.h"

#include "hid/linux/HidrawPlatform.h"

namespace qzr {

std::unique_ptr<IHidPlatform> MakeSystemHidPlatform() { return std::make_unique<THidrawPlatform>(); }

} // namespace qzr
