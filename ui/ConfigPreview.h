#pragma once
// What loading a configuration file would change in the pedals, shown before anything is
// written: per structure the fields that change with their old and new value, what is kept
// and why, and for a file of other pedals the choice to take their own words too.
#include <QDialog>
#include <array>

#include "config/ApplyPlan.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qzr {

class TfmConfigPreview : public QDialog {
public:
    TfmConfigPreview(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                     const TPedalConfig& file, const QString& fileName, QWidget* parent);
    // Changes planned elsewhere (the axis check's advice), shown as planned: no file, no choice.
    TfmConfigPreview(const TApplyPlan& plan, const QString& title, const QString& source, QWidget* parent);

    // mrOk for "Записать", mrCancel for "Отмена" and the close box.
    int ShowModal();
    // The plan as the dialog shows it now (with or without the unit's words).
    const TApplyPlan& Plan() const { return plan_; }
    TApplyOptions Options() const;

    QLabel* lbSource;
    QTreeWidget* tvChanges;
    QLabel* lbNothing;
    QTreeWidget* tvKept;
    QCheckBox* cbTakeUnitWords;
    QPushButton* btnApply;
    QPushButton* btnCancel;

private:
    void CreateControls();
    void Show(const QString& source);
    void Replan();
    void FillChanges();
    void FillKept();

    TStructureCodec* codec_ = nullptr;   // null for a plan made elsewhere
    std::array<TStructureBytes, StructureCount> pedals_;
    TPedalConfig file_;
    TApplyPlan plan_;
};

} // namespace qzr
