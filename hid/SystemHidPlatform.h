#pragma once
// The HID services of the system the program was built for; each platform folder defines it.
#include <memory>

#include "hid/HidPlatform.h"

namespace qzr {

std::unique_ptr<IHidPlatform> MakeSystemHidPlatform();

} // namespace qzr
