#pragma once
// Keeps the configuration a write replaces, before the write goes out. It watches the command
// channel: the structures read since the connection's last refresh are the pedals' state, so a
// structure write needs no frame of its own; before the factory defaults it reads the
// structures not read since, so that the backup is whole. A backup that cannot be written
// never stops the write: the problem is kept for the caller to tell after the operation.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "backup/BackupStore.h"
#include "link/CommandChannel.h"

namespace qzr {

class TBackupKeeper : public ITransferObserver {
public:
    // Sets itself as the channel's observer for its lifetime.
    TBackupKeeper(TCommandChannel& channel, bool demo = false);
    ~TBackupKeeper() override;
    TBackupKeeper(const TBackupKeeper&) = delete;
    TBackupKeeper& operator=(const TBackupKeeper&) = delete;

    // The folder, for tests and for virtual pedals; else the user's own (BackupFolder).
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    // Virtual pedals keep theirs in a folder of their own (BackupFolder).
    void SetDemo(bool demo) { demo_ = demo; }
    // The store, or nullopt with the reason when the system names no folder.
    std::optional<TBackupStore> Store(std::string& error) const;

    // Recorded in every backup.
    std::string programVersion;
    // Told at once of a backup that could not be written (qzr-pedalctl prints it).
    std::function<void(const std::string&)> OnProblem;
    // What could not be backed up since the last call; empty when all went well.
    std::string TakeProblem();

    // One operation the user asked for (a button, an apply of all its structures, a command):
    // one backup before its first write, with the operation's reason.
    class TOperation {
    public:
        TOperation(TBackupKeeper* keeper, TBackupReason reason);
        ~TOperation();
        TOperation(const TOperation&) = delete;
        TOperation& operator=(const TOperation&) = delete;

    private:
        TBackupKeeper* keeper_;
    };

    void ConnectionRefreshed() override;
    void StructureRead(uint8_t structureId, const TReportBuffer& report) override;
    void BeforeStructureWrite(uint8_t structureId) override;
    void BeforeFactoryDefaults() override;

private:
    bool Sending() const;
    void KeepBackup(const std::string& reason);
    void Problem(const std::string& text);

    TCommandChannel& channel_;
    bool demo_;
    std::optional<std::string> folder_;
    std::array<std::optional<TStructureBytes>, StructureCount> read_;
    int depth_ = 0;
    std::string reason_;
    bool backedUp_ = false;
    std::string problem_;
};

} // namespace qzr
