#pragma once
// The main window's "Сохранить в файл…" and "Загрузить из файла…": the pedals' configuration
// saved to a file, and a file previewed, then applied with its progress shown.
#include <QString>
#include <functional>

#include "config/ConfigApplier.h"
#include "link/UserServices.h"

class QWidget;

namespace qzr {

class IFileDialogs;
class TBackupKeeper;
class TfmApplyProgress;

class TConfigFileActions {
public:
    TConfigFileActions(TConfigApplier& applier, IUserMessages& messages, IFileDialogs& dialogs, QWidget& window);

    void SaveToFile();
    void LoadFromFile();
    // "Вернуть прежние настройки…": the connected pedals' backups, one chosen, previewed and
    // applied as a file is.
    void RestoreBackup(const TBackupKeeper& backups);

    // Changes planned from the pedals as they are now (the axis check's advice): previewed
    // under `title` with `source` above them, then applied as a file's are. `nothing` is said
    // when the plan changes nothing.
    using TPlanner = std::function<TApplyPlan(TStructureCodec&, const std::array<TStructureBytes, StructureCount>&)>;
    void PreviewAndApply(const TPlanner& planFor, const QString& title, const QString& source, const std::string& nothing);

    bool Applying() const { return applying_; }
    // The structure being written is finished first.
    void StopApplying() { applier_.RequestStop(); }
    // Told when an apply starts (true) and when it has ended (false).
    std::function<void(bool applying)> OnApplyingChanged;

private:
    bool ReadPedals(std::array<TStructureBytes, StructureCount>& pedals);
    void PreviewAndApply(const TPedalConfig& file, const std::array<TStructureBytes, StructureCount>& pedals,
                         const QString& fileName, const QString& title);
    bool StillAsPreviewed(const TApplyPlan& plan);
    void Apply(const TApplyPlan& plan);
    void SetApplying(bool applying);

    // The time an apply runs: its progress shown, the window's other actions off.
    class TApplyingScope {
    public:
        TApplyingScope(TConfigFileActions& actions, TfmApplyProgress& progress);
        ~TApplyingScope();
        TApplyingScope(const TApplyingScope&) = delete;
        TApplyingScope& operator=(const TApplyingScope&) = delete;

    private:
        TConfigFileActions& actions_;
    };

    TConfigApplier& applier_;
    IUserMessages& messages_;
    IFileDialogs& dialogs_;
    QWidget& window_;
    bool applying_ = false;
};

} // namespace qzr
