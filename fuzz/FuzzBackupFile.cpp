// The backup loader: any input is either refused with EConfigFileError or taken, and a backup
// taken saves to a text that loads back to the same structures, reason and structures held.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backup/BackupStore.h"
#include "config/ConfigFile.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qzr;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TBackupContent loaded;
    try {
        loaded = BackupFromText(text);
    } catch (const EConfigFileError&) {
        return 0;
    }
    fuzz::Check(loaded.config.present[siGlobal]);
    const TBackupContent again = BackupFromText(BackupToText(loaded));
    fuzz::Check(again.config.structures == loaded.config.structures);
    fuzz::Check(again.config.present == loaded.config.present);
    fuzz::Check(again.reason == loaded.reason);
    return 0;
}
