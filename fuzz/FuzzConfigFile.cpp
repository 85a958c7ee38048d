// The configuration file loader: any input is either refused with EConfigFileError or taken,
// and a file taken saves to a text that loads back to the same configuration and saves again
// to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/ConfigFile.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qzr;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TPedalConfig loaded;
    try {
        loaded = ConfigFromText(text);
    } catch (const EConfigFileError&) {
        return 0;
    }
    const std::string saved = ConfigToText(loaded);
    const TPedalConfig again = ConfigFromText(saved);
    fuzz::Check(again.structures == loaded.structures);
    fuzz::Check(again.featureReportLength == loaded.featureReportLength);
    fuzz::Check(ConfigToText(again) == saved);
    return 0;
}
