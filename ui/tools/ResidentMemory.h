#pragma once
// The resident memory of this process (on Windows: its working set), for the start-up figures.

namespace qzr {

// In KiB; -1 when it cannot be told. Each system brings its own source.
long ResidentKiB();

} // namespace qzr
