/*
 * Builds and runs the axis configuration dialog: an inspector whose rows, made by the Add helpers,
 * each hold an editor bound to a field of dsNStruct, with a live-position panel and a save bar
 * below it. The rows are made once, on the first ShowForAxis unless BuildRows ran earlier. Each
 * opening then reads the chosen axis's record through axes_, recaptions the three axis-specific
 * rows and runs the dialog modally. The three pick editors are read-only and change their fields
 * only through the rubric chooser in AssignPick.
 */
#include "ui/AxisConf.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "records/AxisRecords.h"
#include "records/FieldCaptions.h"
#include "records/Rubr.h"
#include "ui/AppFont.h"
#include "ui/AxisLivePosition.h"
#include "ui/Ru.h"
#include "ui/UserAction.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/DBCheckBox.h"
#include "ui/controls/DBPickEdit.h"
#include "ui/controls/DataInspector.h"

namespace qzr {

namespace {

// Rows whose caption is the same for every axis; SetAxisCaptions names the other three.
const char* RowCaption(const char* field) { return CaptionOf(AxisFieldCaptions(0), field); }

} // namespace

// Only the inspector, the save panel and the live-position panel are made here; the editors and
// the kept row pointers stay null until BuildRows. axes_, dsNStruct_ and rubr_ are references, so
// the objects passed in must outlive the dialog.
TfmAxisConf::TfmAxisConf(TAxisRecords& axes, TDataSource& dsNStruct, TRubr& rubr, QWidget* parent)
    : QDialog(parent),
      wwDataInspector1(new TDataInspector(this)),
      Panel1(new QWidget(this)),
      btnSave(new QPushButton(Ru("Сохранить"), Panel1)),
      pnLivePosition(new TAxisLivePosition(axes, dsNStruct, this)),
      axes_(axes),
      dsNStruct_(dsNStruct),
      rubr_(rubr) {
    setObjectName("fmAxisConf");
    setWindowTitle(Ru("Конфигуратор"));
    setFont(UiFont(11));
    resize(394, 472);

    wwDataInspector1->setObjectName("wwDataInspector1");
    wwDataInspector1->SetCaptionWidth(231);

    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(41);
    btnSave->setObjectName("btnSave");
    btnSave->setFixedHeight(25);
    // Without autoDefault, Enter pressed while editing a row does not press Save, as QDialog would
    // otherwise do for a focused push button.
    btnSave->setAutoDefault(false);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(8, 8, 13, 8);
    bottom->addWidget(btnSave);

    // Zero margins and spacing stack the inspector, the live position and the save bar edge to
    // edge, top to bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(wwDataInspector1);
    layout->addWidget(pnLivePosition);
    layout->addWidget(Panel1);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

// rowsBuilt_ makes repeated calls do nothing, so the rows are never added twice.
void TfmAxisConf::BuildRows() {
    if (rowsBuilt_) return;
    rowsBuilt_ = true;
    BuildInspector();
}

void TfmAxisConf::BuildInspector() {
    TDataInspector& inspector = *wwDataInspector1;
    // The order of these calls is the order of the rows in the inspector.
    wwCheckBox1 = AddCheckBox("wwCheckBox1", "ConfUsage_ON");
    // AddPickEdit takes its group from group_ rather than a parameter: group_ is still null here,
    // so these two pick rows go to the top level, while the filter pick edit below lands in the
    // filter group because group_ is set just before it.
    cdNStructConfUsage_HIDUsage =
        AddPickEdit("cdNStructConfUsage_HIDUsage", "ConfUsage_HIDUsagePageCalc");
    cdNStructConfUsage_HIDUsage->OnCustomDlg = [this](TDBPickEdit& e) { cdNStructConfUsage_HIDUsageCustomDlg(e); };
    cdConfUsage_HIDUsagePage = AddPickEdit("cdConfUsage_HIDUsagePage", "HID_UsageCalc");
    cdConfUsage_HIDUsagePage->OnCustomDlg = [this](TDBPickEdit& e) { cdConfUsage_HIDUsagePageCustomDlg(e); };
    // The returned row is kept so SetAxisCaptions can replace this caption for axes 0 to 2; the
    // read-only row after it shows the calculated field.
    rowPrecisionAxis = AddText("Разрядность (бит)", "Precision_Axis", false);
    AddText(RowCaption("Precision_AxisCalc"), "Precision_AxisCalc", true);
    wwCheckBox2 = AddCheckBox("wwCheckBox2", "ConfUsage_Inverted");
    wwCheckBox3 = AddCheckBox("wwCheckBox3", "ConfUsage_Revers");
    wwCheckBox4 = AddCheckBox("wwCheckBox4", "ConfUsage_Centered");

    group_ = inspector.AddGroup(Ru(FilterGroupCaption));
    wwCheckBox5 = AddCheckBox("wwCheckBox5", "CentCalibFiltr_MF", group_);
    wwCheckBox6 = AddCheckBox("wwCheckBox6", "CentCalibFiltr_DF", group_);
    cdCentCalibFiltr_Filter = AddPickEdit("cdCentCalibFiltr_Filter", "CentCalibFiltr_Filter");
    cdCentCalibFiltr_Filter->OnCustomDlg = [this](TDBPickEdit& e) { cdCentCalibFiltr_FilterCustomDlg(e); };

    group_ = inspector.AddGroup(Ru(ZoneGroupCaption));
    // Like the precision row, this literal caption is replaced on every opening for axes 0 to 2.
    rowDeadZoneLow = AddText("Центр РН/Начало КТ  ( х 0,1%) 0-255", "DeadZoneLow", false, group_);
    AddText(RowCaption("DeadZoneLowCalcPerc"), "DeadZoneLowCalcPerc", true, group_);
    AddText(RowCaption("DeadZoneLowCalc"), "DeadZoneLowCalc", true, group_);
    rowDeadZoneHigh = AddText("Крайние РН/ Конец КТ  ( х 0,1%) 0-255", "DeadZoneHigh", false, group_);
    AddText(RowCaption("DeadZoneHighCalcPerc"), "DeadZoneHighCalcPerc", true, group_);
    AddText(RowCaption("DeadZoneHighCalc"), "DeadZoneHighCalc", true, group_);

    group_ = inspector.AddGroup(Ru(LedGroupCaption));
    wwCheckBox7 = AddCheckBox("wwCheckBox7", "AUX_LedOn", group_);
    AddText(RowCaption("Zic"), "Zic", false, group_);
    AddText(RowCaption("ZicCalcPerc"), "ZicCalcPerc", true, group_);
    AddText(RowCaption("ZicCalc"), "ZicCalc", true, group_);
    // Resetting group_ leaves it null after building, the state in which AddPickEdit puts rows at
    // the top level.
    group_ = nullptr;
    inspector.expandAll();
}

TDBCheckBox* TfmAxisConf::AddCheckBox(const char* name, const char* field, QTreeWidgetItem* group) {
    auto* box = new TDBCheckBox;
    box->setObjectName(name);
    box->Bind(&dsNStruct_, field);
    wwDataInspector1->AddRow(Ru(RowCaption(field)), box, group);
    return box;
}

TDBPickEdit* TfmAxisConf::AddPickEdit(const char* name, const char* field) {
    auto* edit = new TDBPickEdit;
    edit->setObjectName(name);
    edit->SetReadOnly(true);
    edit->Bind(&dsNStruct_, field);
    wwDataInspector1->AddRow(Ru(RowCaption(field)), edit, group_);
    return edit;
}

QTreeWidgetItem* TfmAxisConf::AddText(const char* caption, const char* field, bool readOnly,
                                      QTreeWidgetItem* group) {
    auto* edit = new TDBEdit;
    // The object name is "ed" plus the field, e.g. "edDeadZoneLow".
    edit->setObjectName(QStringLiteral("ed") + QLatin1String(field));
    edit->SetReadOnly(readOnly);
    edit->Bind(&dsNStruct_, field);
    return wwDataInspector1->AddRow(Ru(caption), edit, group);
}

// Needs the rows built, since the three row pointers are null before BuildRows; ShowForAxis calls
// BuildRows first.
void TfmAxisConf::SetAxisCaptions(uint8_t N) {
    const std::vector<TFieldCaption>& captions = AxisFieldCaptions(N);
    wwDataInspector1->SetCaption(rowPrecisionAxis, Ru(CaptionOf(captions, "Precision_Axis")));
    wwDataInspector1->SetCaption(rowDeadZoneLow, Ru(CaptionOf(captions, "DeadZoneLow")));
    wwDataInspector1->SetCaption(rowDeadZoneHigh, Ru(CaptionOf(captions, "DeadZoneHigh")));
}

void TfmAxisConf::AttachLiveInput(TLiveInput* live) {
    pnLivePosition->SetLiveInput(live);
}

// N_ is stored before the dialog runs because Save writes axis N_. For an N other than 0, 1 or 2
// no record is read and the captions keep their last text, yet the dialog still opens with that
// N_.
void TfmAxisConf::ShowForAxis(uint8_t N) {
    BuildRows();
    N_ = N;
    pnLivePosition->SetAxis(N);
    switch (N) {
    case 0:
        axes_.ReadAxis(stAxisRudder);
        SetAxisCaptions(0);
        break;
    case 1:
        axes_.ReadAxis(stAxisLeftBrake);
        SetAxisCaptions(1);
        break;
    case 2:
        axes_.ReadAxis(stAxisRightBrake);
        SetAxisCaptions(2);
        break;
    default:
        break;
    }
    // The first top-level row takes the focus on every opening; exec blocks until the dialog
    // closes.
    wwDataInspector1->FocusRow(wwDataInspector1->topLevelItem(0));
    exec();
}

void TfmAxisConf::btnSaveClick() {
    // Taking the focus makes the inspector write an entry the user has just typed.
    btnSave->setFocus(Qt::OtherFocusReason);
    RunUserAction([this] { axes_.WriteAxis(N_); });
    // ShowForAxis discards exec's result, so this mrCancel only ends the modal loop.
    done(mrCancel);
}

// Anything but mrOk from the chooser leaves target unchanged. Otherwise EditIfNeeded on cdsNStruct
// runs before SetInteger, so the record is prepared before the chosen code goes into the field.
void TfmAxisConf::AssignPick(int32_t type, int32_t attr, TField& target) {
    if (rubr_.SelectRubr(type, attr) != mrOk) return;
    const int32_t kod = rubr_.ChosenKod();
    EditIfNeeded(axes_.cdsNStruct);
    target.SetInteger(kod);
}

// The editor shows ConfUsage_HIDUsagePageCalc, but the pick is written to ConfUsage_HIDUsagePage,
// from the usage-pages rubric with attribute 0.
void TfmAxisConf::cdNStructConfUsage_HIDUsageCustomDlg(TDBPickEdit&) {
    AssignPick(rubrUsagePages, 0, axes_.ConfUsage_HIDUsagePage);
}

void TfmAxisConf::cdConfUsage_HIDUsagePageCustomDlg(TDBPickEdit&) {
    // The page is read when the chooser opens, so picking a page first changes which usages are
    // offered: with page 1 this calls SelectRubr(rubrUsages, 1).
    const auto page = static_cast<int32_t>(axes_.ConfUsage_HIDUsagePage.AsInteger());
    AssignPick(rubrUsages, page, axes_.HID_Usage);
}

void TfmAxisConf::cdCentCalibFiltr_FilterCustomDlg(TDBPickEdit&) {
    AssignPick(rubrFilterDegrees, 0, axes_.CentCalibFiltr_Filter);
}

} // namespace qzr
