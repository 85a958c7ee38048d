// The configuration file loader: any input is either refused with EConfigFileError or taken,
// and a file taken saves to a text that loads back to the same configuration and saves again
// to the same text. Every input is also fed nested deep inside arrays (up to 100 000 levels,
// where the JSON library's recursion once overflowed the stack), and every file taken is fed
// again with a key given twice: both must be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/ConfigFile.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool Refused(const std::string& text) {
    try {
        qzr::ConfigFromText(text);
    } catch (const qzr::EConfigFileError&) {
        return true;
    }
    return false;
}

// The first key after `after` written once more in front of itself, with another value.
std::string WithKeyTwice(const std::string& text, const std::string& after) {
    const size_t from = text.find(after);
    if (from == std::string::npos) return {};
    const size_t key = text.find('"', from + after.size());
    const size_t end = key == std::string::npos ? key : text.find('"', key + 1);
    if (end == std::string::npos) return {};
    std::string twice = text;
    return twice.insert(key, text.substr(key, end - key + 1) + ": null, ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qzr;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Now and then as deep as the library's recursion once broke, else just past the limit.
    const size_t depth = size % 64 == 0 ? 100000 : 17 + size % 1000;
    fuzz::Check(Refused(std::string(depth, '[') + text + std::string(depth, ']')));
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
    fuzz::Check(again.present == loaded.present);
    fuzz::Check(ConfigToText(again) == saved);
    for (const char* after : {"{", "\"fields\": {", "\"unit\": {"}) {
        const std::string twice = WithKeyTwice(saved, after);
        fuzz::Check(twice.empty() || Refused(twice));
    }
    return 0;
}
