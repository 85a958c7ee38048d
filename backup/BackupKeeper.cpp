/*
 * Watches the command channel as its observer and writes a backup of the pedals' structures just
 * before a write changes them. Reads reported since the last refresh are cached per structure in
 * read_. A write drops that structure's entry, and a refresh or the factory defaults drop them
 * all. TOperation nests through depth_, so one operation backs up once with its own reason. Failed
 * backups are gathered by Problem for TakeProblem.
 */
#include "backup/BackupKeeper.h"

#include <utility>

#include "backup/BackupPlace.h"
#include "config/ConfigFile.h"
#include "config/StructureCodec.h"

namespace qzr {

namespace {

// Linear search of the structure kinds. StructureCount marks an unknown id, which callers skip.
size_t IndexOfId(uint8_t structureId) {
    for (size_t i = 0; i < StructureCount; ++i)
        if (StructureKinds()[i].id == structureId) return i;
    return StructureCount;
}

// A write outside any operation: the window and the tool name theirs, so only a new path
// that forgets to lands here, and it is still backed up.
constexpr const char* UnnamedReason = "write";

} // namespace

TBackupKeeper::TBackupKeeper(TCommandChannel& channel, bool demo) : channel_(channel), demo_(demo) {
    channel_.SetObserver(this);
}

TBackupKeeper::~TBackupKeeper() {
    // Clears the channel's observer only while it is still this keeper, so an observer set later
    // stays in place.
    if (channel_.Observer() == this) channel_.SetObserver(nullptr);
}

std::optional<TBackupStore> TBackupKeeper::Store(std::string& error) const {
    if (folder_) return TBackupStore(*folder_);
    std::string folder;
    if (!BackupFolder(demo_, folder, error)) return std::nullopt;
    return TBackupStore(folder);
}

std::string TBackupKeeper::TakeProblem() {
    return std::exchange(problem_, std::string());
}

TBackupKeeper::TOperation::TOperation(TBackupKeeper* keeper, TBackupReason reason) : keeper_(keeper) {
    if (!keeper_) return;
    // Only the outermost operation sets the reason and resets backedUp_; inner ones only raise
    // depth_. A null keeper makes the operation do nothing.
    if (keeper_->depth_++ > 0) return;   // part of the operation around it
    keeper_->reason_ = ReasonKey(reason);
    keeper_->backedUp_ = false;
}

TBackupKeeper::TOperation::~TOperation() {
    // The outermost operation's end clears the reason, so later writes back up as UnnamedReason.
    if (keeper_ && --keeper_->depth_ == 0) keeper_->reason_.clear();
}

void TBackupKeeper::ConnectionRefreshed() {
    read_.fill(std::nullopt);
}

// A report shorter than a structure holds only part of it: not the pedals' state.
void TBackupKeeper::StructureRead(uint8_t structureId, const TReportBuffer& report) {
    const size_t index = IndexOfId(structureId);
    if (index == StructureCount || channel_.FeatureReportLength() <= int32_t(StructureSize)) return;
    read_[index] = TStructureCodec::BytesOf(report);
}

bool TBackupKeeper::Sending() const {
    return channel_.HasDevice() && channel_.FeatureReportsSupported();
}

void TBackupKeeper::BeforeStructureWrite(uint8_t structureId) {
    if (!Sending()) return;
    // Outside an operation every write backs up; inside one, only the first does, so an operation
    // writing three structures keeps one backup. backedUp_ is set even when that backup failed, so
    // it is not tried again within the operation.
    if (depth_ == 0 || !backedUp_) KeepBackup(depth_ > 0 ? reason_ : UnnamedReason);
    if (depth_ > 0) backedUp_ = true;
    // What is read of it from now on is what the write left.
    const size_t index = IndexOfId(structureId);
    if (index < StructureCount) read_[index].reset();
}

void TBackupKeeper::BeforeFactoryDefaults() {
    if (!Sending()) return;
    if (channel_.FeatureReportLength() > int32_t(StructureSize))
        for (size_t i = 0; i < StructureCount; ++i) {
            // Reads only the structures not cached. The report buffer here is not used, since
            // read_ changes only in StructureRead.
            if (read_[i]) continue;
            TReportBuffer report;
            channel_.TryReadStructure(StructureKinds()[i].id, report);
        }
    KeepBackup(ReasonKey(TBackupReason::FactoryReset));
    if (depth_ > 0) backedUp_ = true;
    read_.fill(std::nullopt);
}

void TBackupKeeper::KeepBackup(const std::string& reason) {
    TBackupContent content;
    content.reason = reason;
    for (size_t i = 0; i < StructureCount; ++i) {
        content.config.present[i] = read_[i].has_value();
        if (read_[i]) content.config.structures[i] = *read_[i];
    }
    // Without the Global structure no file is written, and a problem is recorded instead.
    if (!content.config.present[siGlobal]) {
        Problem("настройки педалей не удалось прочитать");
        return;
    }
    content.config.featureReportLength = channel_.FeatureReportLength();
    content.config.programVersion = programVersion;
    content.config.savedAt = UtcTimestamp();
    std::string error;
    std::optional<TBackupStore> store = Store(error);
    if (!store) {
        Problem(error);
        return;
    }
    try {
        // Keep's result is not used: a copy equal to the unit's newest also counts as success.
        store->Keep(content);
    } catch (const EConfigFileError& e) {
        Problem(e.what());
    }
}

void TBackupKeeper::Problem(const std::string& text) {
    const std::string message = "Резервная копия прежних настроек педалей не сохранена: " + text + ".";
    // Messages accumulate one per line; OnProblem gets only the new one.
    problem_ += (problem_.empty() ? "" : "\n") + message;
    if (OnProblem) OnProblem(message);
}

} // namespace qzr
