#pragma once
// How the windows caption the records' fields: the main window's controller rows, and the axis
// dialog's rows with their groups, three of which name what they mean for the axis shown. The
// file preview lists changes under the same words.
#include <cstdint>
#include <vector>

namespace qzr {

struct TFieldCaption {
    const char* field;
    const char* group;     // the axis dialog's group the row stands in, or "" for none
    const char* caption;
};

extern const char* const FilterGroupCaption;
extern const char* const ZoneGroupCaption;
extern const char* const LedGroupCaption;

// The main window's controller rows, in their order.
const std::vector<TFieldCaption>& GlobalFieldCaptions();
// The axis dialog's rows, in their order, as they read for axis N (0 the rudder, 1 and 2 the
// toe brakes).
const std::vector<TFieldCaption>& AxisFieldCaptions(uint8_t N);
// The caption of `field` among `captions`; "" when it has none.
const char* CaptionOf(const std::vector<TFieldCaption>& captions, const char* field);

} // namespace qzr
