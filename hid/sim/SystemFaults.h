#pragma once
// The faults the demo's situations play, as the system the program runs on reports them: the
// error codes of an open that is refused, and the reason notifications fail. The hints read
// them as the system's own, so each system brings its own source.

namespace qzr::sim {

struct TSystemFaults {
    int accessDenied;                // the pedals' node may not be opened by this user
    int busy;                        // another program holds the pedals
    const char* notificationsDown;   // why plug and unplug go unnoticed
};

const TSystemFaults& SystemFaults();

} // namespace qzr::sim
