/*
 * Carries out the window's file actions: saving the pedals' configuration to a file, and loading a
 * file, restoring a backup or applying a planner's changes. Each path that writes reads the
 * pedals, skips writing when nothing would change, shows a preview, reads the pedals again and, if
 * they still match what was previewed, applies the plan with a progress window. While an apply
 * runs, applier_.OnProgress points at that window and applying_ is true; TApplyingScope sets both
 * and puts them back.
 */
#include "ui/ConfigFileActions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "backup/BackupKeeper.h"
#include "backup/BackupRestore.h"
#include "config/ApplyTexts.h"
#include "config/ConfigFile.h"
#include "records/Rubr.h"
#include "ui/ApplyProgress.h"
#include "ui/BackupList.h"
#include "ui/ConfigPreview.h"
#include "ui/FileDialogs.h"

namespace qzr {

namespace {

// QFile::encodeName gives the path in the local file system's encoding.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// On a line of its own: a message box would break a long name at its hyphens.
std::string Quoted(const QString& path) { return "\n«" + QFileInfo(path).fileName().toStdString() + "»"; }

// Plans with takeUnitWords on, so a file that differs only in the unit's own words still counts as
// a change; the preview later plans again with its own options.
bool AnyChange(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
               const TPedalConfig& file) {
    TApplyOptions everything;
    everything.takeUnitWords = true;
    return PlanApply(codec, pedals, file, everything).Changes();
}

} // namespace

TConfigFileActions::TConfigFileActions(TConfigApplier& applier, IUserMessages& messages, IFileDialogs& dialogs,
                                       QWidget& window)
    : applier_(applier), messages_(messages), dialogs_(dialogs), window_(window) {}

// Nothing is asked of the user when the configuration can't be read. The proposed name is built
// from the serial and today's date, and an empty path means the save dialog was cancelled.
void TConfigFileActions::SaveToFile() {
    TPedalConfig config;
    std::string error;
    if (!applier_.ReadConfig(config, error)) {
        messages_.ShowMessage(error);
        return;
    }
    config.programVersion = QZR_PROGRAM_VERSION;
    config.savedAt = UtcTimestamp();
    const QString path =
        dialogs_.SaveFileName(&window_, ProposedConfigFileName(config.Unit().UID_SerN, QDate::currentDate()));
    if (path.isEmpty()) return;
    try {
        SaveConfigFile(LocalPath(path), config);
    } catch (const EConfigFileError& e) {
        messages_.ShowMessage(std::string("Настройки педалей не сохранены.\n") + e.what());
        return;
    }
    messages_.ShowMessage("Настройки педалей (серийный номер " + std::to_string(config.Unit().UID_SerN) +
                          ") сохранены в файл" + Quoted(path) + ".");
}

// The file is loaded before the pedals are read, so a bad file is reported without touching the
// pedals.
void TConfigFileActions::LoadFromFile() {
    const QString path = dialogs_.OpenFileName(&window_);
    if (path.isEmpty()) return;
    TPedalConfig file;
    try {
        file = LoadConfigFile(LocalPath(path));
    } catch (const EConfigFileError& e) {
        messages_.ShowMessage("Настройки не загружены из файла" + Quoted(path) + ".\n" + e.what());
        return;
    }
    std::array<TStructureBytes, StructureCount> pedals{};
    if (!ReadPedals(pedals)) return;
    if (!AnyChange(applier_.Codec(), pedals, file)) {
        messages_.ShowMessage("Изменений нет: педали уже хранят настройки из файла" + Quoted(path) +
                              ".\nНичего не записано.");
        return;
    }
    PreviewAndApply(file, pedals, QFileInfo(path).fileName(), QString());
}

// The list holds only backups of the connected unit's serial.
void TConfigFileActions::RestoreBackup(const TBackupKeeper& backups) {
    std::string error;
    const std::optional<TBackupStore> store = backups.Store(error);
    if (!store) {
        messages_.ShowMessage("Папка резервных копий не найдена: " + error + ".");
        return;
    }
    std::array<TStructureBytes, StructureCount> pedals{};
    if (!ReadPedals(pedals)) return;
    const TUnitIdentity unit = UnitIdentityOf(pedals[siGlobal]);
    const std::vector<TBackup> list = store->List(unit.UID_SerN);
    TfmBackupList chooser(applier_.Codec(), list, pedals, store->Folder(), &window_);
    if (chooser.ShowModal() != mrOk) return;
    // Chosen is non-negative here because ShowModal returns mrOk only when a row is chosen.
    const TBackup& chosen = list[size_t(chooser.Chosen())];
    std::string why;
    // The unit is checked again against the chosen backup before it is previewed.
    if (!CanRestore(chosen, unit, why)) {
        messages_.ShowMessage(why);
        return;
    }
    const TPedalConfig& target = chosen.content.config;
    if (!AnyChange(applier_.Codec(), pedals, target)) {
        messages_.ShowMessage("Изменений нет: педали уже хранят настройки резервной копии от " +
                              LocalTimeText(chosen.savedAt) + ".\nНичего не записано.");
        return;
    }
    PreviewAndApply(target, pedals, QString::fromLocal8Bit(chosen.fileName),
                    QString::fromUtf8("Возврат прежних настроек"));
}

// The preview plans from the file itself; the title replaces its own only when not empty, which
// LoadFromFile relies on by passing an empty one.
void TConfigFileActions::PreviewAndApply(const TPedalConfig& file,
                                         const std::array<TStructureBytes, StructureCount>& pedals,
                                         const QString& fileName, const QString& title) {
    TfmConfigPreview preview(applier_.Codec(), pedals, file, fileName, &window_);
    if (!title.isEmpty()) preview.setWindowTitle(title);
    if (preview.ShowModal() != mrOk) return;
    // The plan is applied only if a fresh read of the pedals still matches it.
    if (StillAsPreviewed(preview.Plan())) Apply(preview.Plan());
}

// Here the plan is made before the preview, and an unchanged plan ends with the caller's `nothing`
// message instead of a preview.
void TConfigFileActions::PreviewAndApply(const TPlanner& planFor, const QString& title, const QString& source,
                                         const std::string& nothing) {
    std::array<TStructureBytes, StructureCount> pedals{};
    if (!ReadPedals(pedals)) return;
    const TApplyPlan plan = planFor(applier_.Codec(), pedals);
    if (!plan.Changes()) {
        messages_.ShowMessage(nothing);
        return;
    }
    TfmConfigPreview preview(plan, title, source, &window_);
    if (preview.ShowModal() != mrOk) return;
    if (StillAsPreviewed(preview.Plan())) Apply(preview.Plan());
}

// Shows the read error itself, so callers only return on false.
bool TConfigFileActions::ReadPedals(std::array<TStructureBytes, StructureCount>& pedals) {
    std::string error;
    if (applier_.ReadAll(pedals, error)) return true;
    messages_.ShowMessage(error);
    return false;
}

// The pedals may have been unplugged, or others plugged in, while the preview was open.
bool TConfigFileActions::StillAsPreviewed(const TApplyPlan& plan) {
    std::array<TStructureBytes, StructureCount> pedals{};
    if (!ReadPedals(pedals)) return false;
    // Each structure must equal the bytes the plan was built from; the first difference aborts the
    // write.
    for (size_t i = 0; i < StructureCount; ++i)
        if (pedals[i] != plan.structures[i].current) {
            messages_.ShowMessage("Педали изменились, пока был открыт просмотр. Ничего не записано: "
                                  "загрузите файл ещё раз.");
            return false;
        }
    return true;
}

// The inner block ends the applying scope and the progress window before the report is shown. The
// scope is declared after the progress window, so it is destroyed first and OnProgress is cleared
// while the window still exists.
void TConfigFileActions::Apply(const TApplyPlan& plan) {
    TApplyReport report;
    {
        TfmApplyProgress progress(&window_);
        // Stop asks the applier to halt through RequestStop.
        progress.OnStop = [this] { StopApplying(); };
        TApplyingScope applying(*this, progress);
        progress.show();
        report = applier_.Execute(plan, false);
    }
    messages_.ShowMessage(ReportMessage(report));
}

// Also when the apply ends in an exception: the progress no longer shown, the window's actions
// back.
TConfigFileActions::TApplyingScope::TApplyingScope(TConfigFileActions& actions, TfmApplyProgress& progress)
    : actions_(actions) {
    // The lambda holds the progress window by reference; Apply's declaration order destroys this
    // scope before that window.
    actions_.applier_.OnProgress = [&progress](const TApplyProgress& step) { progress.ShowProgress(step); };
    actions_.SetApplying(true);
}

// Runs when the block is left, clearing OnProgress and applying_ and telling the window.
TConfigFileActions::TApplyingScope::~TApplyingScope() {
    actions_.applier_.OnProgress = nullptr;
    actions_.SetApplying(false);
}

// The callback is optional and is called only when set.
void TConfigFileActions::SetApplying(bool applying) {
    applying_ = applying;
    if (OnApplyingChanged) OnApplyingChanged(applying);
}

} // namespace qzr
