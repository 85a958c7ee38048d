#pragma once
// The backups of the connected pedals, newest first: when, why, and how many fields restoring
// each would change. Unusable ones are listed with the reason and cannot be chosen.
#include <QDialog>
#include <array>
#include <vector>

#include "backup/BackupStore.h"
#include "config/ApplyPlan.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qzr {

class TfmBackupList : public QDialog {
public:
    TfmBackupList(TStructureCodec& codec, const std::vector<TBackup>& backups,
                  const std::array<TStructureBytes, StructureCount>& pedals, const std::string& folder,
                  QWidget* parent);

    // mrOk for "Просмотреть…" (or a double click) on a usable backup, mrCancel otherwise.
    int ShowModal();
    // The index of the chosen backup in the list it was given; -1 for none.
    int Chosen() const;

    QLabel* lbBackups;
    QTreeWidget* tvBackups;
    QPushButton* btnPreview;
    QPushButton* btnClose;

private:
    void Fill(TStructureCodec& codec, const std::vector<TBackup>& backups,
              const std::array<TStructureBytes, StructureCount>& pedals);
    void UpdatePreviewButton();
};

} // namespace qzr
