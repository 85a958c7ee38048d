/*
 * Builds and drives the pedals' main window. The constructor creates the pages, side panel, file
 * buttons and live axis rows at fixed geometry, wires the handlers and shows the connection's
 * current view. Every button handler runs through RunUserAction, and those that write to the
 * pedals go through RunWriting, which holds a backup operation for the write and reports any
 * backup problem afterwards. The connection object owns the state shown, and ShowConnectionView
 * copies its view into labels, visibility and the live input. While a file apply runs, the actions
 * are disabled and a close is held back until the current structure is written.
 */
#include "ui/QZR_RDR_Main.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "records/FieldCaptions.h"
#include "records/Rubr.h"
#include "ui/AppFont.h"
#include "ui/AxisCheckDialog.h"
#include "ui/AxisConf.h"
#include "ui/ConfigFileActions.h"
#include "ui/FileDialogs.h"
#include "ui/LiveInput.h"
#include "ui/Ru.h"
#include "ui/RubrWindow.h"
#include "ui/UserAction.h"
#include "ui/controls/BoundControl.h"
#include "ui/controls/DBCheckBox.h"
#include "ui/controls/DBPickEdit.h"
#include "ui/controls/DBText.h"
#include "ui/controls/PictureBox.h"
#include "ui/controls/RecordViewPanel.h"
#ifdef QZR_HAVE_ENGINEERING_VIEW
#include "ui/engineering/EngineeringView.h"
#endif

namespace qzr {

namespace {

// Creates a button at a fixed rectangle in its parent; the caption passes through Ru before it is
// shown.
QPushButton* CreateButton(const char* name, const char* caption, QWidget* parent, QRect geometry) {
    auto* button = new QPushButton(Ru(caption), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

// The pedal picture is 1471 x 878, centred on the page, and the page is never larger than the
// page control: the resource holds only that middle part (ui/pictures/render.sh cuts it).
const QSize PedalPictureSize(1471, 878);
// Top-left corner of the stored part within the full picture; it must match where the resource was
// cut, since SetPicturePart is given both it and the full size.
const QPoint PedalPicturePartOrigin(335, 102);

// Fixed RGB colours rather than palette roles; ShowConnectionView uses them for the blue and red
// states, and any other state takes the window's own text colour.
const QColor StatusBlue(0x00, 0x00, 0xFF);
// In Panel1, from under lbStatus to well above BitBtn1.
const QRect StatusHintArea(6, 168, 206, 420);
const QColor StatusRed(0xFF, 0x00, 0x00);

} // namespace

TMainWindowCore::TMainWindowCore(IHidPlatform& hidPlatform) : platform(hidPlatform) {}

// Order matters: the file buttons are placed relative to BitBtn1, so the side panel comes first;
// the live axes fit above btnAxisCheck, so they follow the file buttons; ShowConnectionView needs
// liveInput_ and runs only after it exists.
TfmQZR_Rdr_CP_Main::TfmQZR_Rdr_CP_Main(IHidPlatform& platform, QWidget* parent)
    : TMainWindowCore(platform), QWidget(parent) {
    setObjectName("fmQZR_Rdr_CP_Main");
    setWindowTitle(QString::fromUtf8(AppTitle));
    setFont(UiFont(11));
    // Fixed size, because every child below is placed by absolute geometry: 800 pixels wide for
    // the pages and 218 for the side panel.
    setFixedSize(1018, 674);
    backups.programVersion = QZR_PROGRAM_VERSION;
    setAutoFillBackground(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(0, 0, 800, 674);
    PageControl1->setDocumentMode(false);
    CreatePedalPage();
    CreateEngineeringPage();
    CreateSidePanel();
    CreateFileButtons();
    CreateLiveAxes();
    SetTabOrder();
    WireHandlers();
    notificationWatcher_ = new TQtNotificationWatcher(platform, this);
    ShowConnectionView();
    // Runs last, once every page exists: it removes the engineering tab, so the window starts with
    // the pedal page alone.
    FormCreate();
}

TfmQZR_Rdr_CP_Main::~TfmQZR_Rdr_CP_Main() {
    // The controller must not call into a half-destroyed window.
    HidCtl.OnDeviceChange = nullptr;
    HidCtl.OnEnumerate = nullptr;
    connection.OnViewChanged = nullptr;
    SetClassifier(nullptr);   // the classifier dialog goes with the child widgets
}

void TfmQZR_Rdr_CP_Main::CreatePedalPage() {
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, Ru("Педали"));

    Image1 = new TPictureBox(TabSheet1);
    Image1->setObjectName("Image1");
    Image1->SetPicturePart(LoadPicture(QStringLiteral(":/pictures/pedals.png"), devicePixelRatioF()),
                           PedalPictureSize, PedalPicturePartOrigin);
    // The picture box fills the page through a layout, while the serial number, the axis buttons
    // and the controller group are laid over it at fixed positions.
    auto* fill = new QVBoxLayout(TabSheet1);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Image1);

    DBText1 = new TDBText(TabSheet1);
    DBText1->setObjectName("DBText1");
    DBText1->setGeometry(330, 223, 83, 24);
    DBText1->setAlignment(Qt::AlignCenter);
    DBText1->setFont(UiFont(19));
    DBText1->setAttribute(Qt::WA_TranslucentBackground);
    DBText1->Bind(&dsGlobal, "UID_SerN");

    // Button to axis: Левый КТ is axis 1, Правый КТ axis 2, Руль axis 0, as the click handlers
    // pass them to ShowAxis.
    btnAxis1 = CreateButton("btnAxis1", "Левый КТ", TabSheet1, {101, 312, 75, 25});
    btnAxis2 = CreateButton("btnAxis2", "Правый КТ", TabSheet1, {566, 312, 75, 25});
    btnAxis0 = CreateButton("btnAxis0", "Руль", TabSheet1, {334, 482, 75, 25});
    CreateControllerGroup();
}

// Each flag box reports clicks to wwCBDevConf_Click, which sets the bound Boolean field; the box
// is created without a parent and handed to AddEntry later.
TDBCheckBox* TfmQZR_Rdr_CP_Main::CreateFlagBox(const char* name, const char* field) {
    auto* box = new TDBCheckBox;
    box->setObjectName(name);
    box->Bind(&dsGlobal, field);
    box->OnClick = [this](TDBCheckBox& sender) { wwCBDevConf_Click(sender); };
    return box;
}

void TfmQZR_Rdr_CP_Main::CreateControllerGroup() {
    gbController = new QGroupBox(Ru("Контроллер"), TabSheet1);
    gbController->setObjectName("gbController");
    gbController->setGeometry(260, 3, 241, 199);
    gbController->setAutoFillBackground(true);

    wwRecordViewPanel1 = new TRecordViewPanel(gbController);
    wwRecordViewPanel1->setObjectName("wwRecordViewPanel1");
    wwRecordViewPanel1->setGeometry(2, 15, 237, 90);
    wwRecordViewPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    wwCBDevConf_MF = CreateFlagBox("wwCBDevConf_MF", "DevConf_MF");
    wwCBDevConf_DF = CreateFlagBox("wwCBDevConf_DF", "DevConf_DF");
    wwCBDevConf_AxesAuto = CreateFlagBox("wwCBDevConf_AxesAuto", "DevConf_AxesAuto");
    // The pick edit shows the computed DevConf_CalibrModeCalc field, but its dialog writes the
    // chosen code into DevConf_CalibrMode.
    cdDevConf_CalibrMode = new TDBPickEdit;
    cdDevConf_CalibrMode->setObjectName("cdDevConf_CalibrMode");
    cdDevConf_CalibrMode->Bind(&dsGlobal, "DevConf_CalibrModeCalc");
    cdDevConf_CalibrMode->OnCustomDlg = [this](TDBPickEdit& sender) { cdDevConf_CalibrModeCustomDlg(sender); };

    // Each row is captioned from GlobalFieldCaptions by the same field name its control is bound
    // to, and NewLine after each of the first three stacks the four rows.
    wwRecordViewPanel1->AddEntry(Ru(CaptionOf(GlobalFieldCaptions(), "DevConf_MF")), wwCBDevConf_MF, 5);
    wwRecordViewPanel1->NewLine();
    wwRecordViewPanel1->AddEntry(Ru(CaptionOf(GlobalFieldCaptions(), "DevConf_DF")), wwCBDevConf_DF, 5);
    wwRecordViewPanel1->NewLine();
    wwRecordViewPanel1->AddEntry(Ru(CaptionOf(GlobalFieldCaptions(), "DevConf_AxesAuto")), wwCBDevConf_AxesAuto, 5);
    wwRecordViewPanel1->NewLine();
    wwRecordViewPanel1->AddEntry(Ru(CaptionOf(GlobalFieldCaptions(), "DevConf_CalibrModeCalc")), cdDevConf_CalibrMode, 20);

    btnSaveGlobal = CreateButton("btnSaveGlobal", "Сохранить данные", gbController, {16, 107, 209, 25});
    BtnCalibr = CreateButton("BtnCalibr", "Калибровать", gbController, {16, 140, 209, 25});
    btnCancelCalibr = CreateButton("btnCancelCalibr", "Отменить калибровку", gbController, {16, 171, 209, 25});
    // The tag starts at 0; ShowConnectionView later copies view.calibrTag into it, and
    // btnCancelCalibr stays disabled until the view enables it.
    BtnCalibr->setProperty("tag", 0);
    btnCancelCalibr->setEnabled(false);
}

void TfmQZR_Rdr_CP_Main::CreateSidePanel() {
    auto* side = new QFrame(this);
    side->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1 = side;
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(800, 0, 218, 674);

    auto* logoFrame = new QFrame(Panel1);
    logoFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The selector matches the frame by object name, which is set just below, before the window is
    // shown.
    logoFrame->setStyleSheet(QStringLiteral("QFrame#Panel4 { border: 1px solid palette(mid); }"));
    Panel4 = logoFrame;
    Panel4->setObjectName("Panel4");
    Panel4->setGeometry(1, 1, 216, 104);
    Image2 = new TPictureBox(Panel4);
    Image2->setObjectName("Image2");
    Image2->SetPicture(LoadPicture(QStringLiteral(":/pictures/logo.png"), devicePixelRatioF()));
    auto* fill = new QVBoxLayout(Panel4);
    fill->setContentsMargins(1, 1, 1, 1);
    fill->addWidget(Image2);

    Label3 = new QLabel(Ru("ЮЗР педали"), Panel1);
    Label3->setObjectName("Label3");
    Label3->setGeometry(1, 105, 216, 29);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(UiFont(24));

    lbStatus = new QLabel(Panel1);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setGeometry(1, 134, 216, 29);
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setFont(UiFont(24));

    pnGeneralInfo = new QWidget(Panel1);
    pnGeneralInfo->setObjectName("pnGeneralInfo");
    pnGeneralInfo->setGeometry(1, 163, 216, 510);
    // The two bottom buttons sit at y 439 and 470; CreateFileButtons stacks four more above them
    // with the same 31-pixel step.
    BitBtn1 = CreateButton("BitBtn1", "Перегрузить", pnGeneralInfo, {5, 439, 203, 25});
    BitBtn2 = CreateButton("BitBtn2", "Переписать установки по умолчанию", pnGeneralInfo, {5, 470, 203, 25});
    CreateStatusHint();
}

// Under lbStatus, over the top of pnGeneralInfo (which is hidden whenever there is much to
// say), so its text can be selected in either state; it never reaches the buttons below.
void TfmQZR_Rdr_CP_Main::CreateStatusHint() {
    lbStatusHint = new QLabel(Panel1);
    lbStatusHint->setObjectName("lbStatusHint");
    lbStatusHint->setGeometry(StatusHintArea);
    lbStatusHint->setWordWrap(true);
    lbStatusHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a hint holding markup characters is shown literally rather than formatted.
    lbStatusHint->setTextFormat(Qt::PlainText);
    lbStatusHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbStatusHint->hide();
}

void TfmQZR_Rdr_CP_Main::ShowStatusHint(const std::string& hint) {
    lbStatusHint->setText(QString::fromStdString(hint));
    // The label shrinks to the wrapped text's height, capped at the area's 420 pixels, so a short
    // hint leaves the rest of pnGeneralInfo visible; a hint that wraps to 60 pixels gets a 206 x
    // 60 rectangle at (6, 168).
    const int height = std::min(lbStatusHint->heightForWidth(StatusHintArea.width()), StatusHintArea.height());
    lbStatusHint->setGeometry(StatusHintArea.adjusted(0, 0, 0, height - StatusHintArea.height()));
    // An empty hint hides the label, whatever height was worked out above.
    lbStatusHint->setVisible(!hint.empty());
}

// The file buttons take the free space of pnGeneralInfo just above BitBtn1, spaced as BitBtn1
// and BitBtn2 are.
void TfmQZR_Rdr_CP_Main::CreateFileButtons() {
    // The step is 31 (470 - 439), so the buttons go up from BitBtn1's 439 to y 408, 377, 346 and
    // 315.
    const int step = BitBtn2->y() - BitBtn1->y();
    btnLoadFromFile = CreateButton("btnLoadFromFile", "Загрузить из файла…", pnGeneralInfo,
                                   BitBtn1->geometry().translated(0, -step));
    btnSaveToFile = CreateButton("btnSaveToFile", "Сохранить в файл…", pnGeneralInfo,
                                 btnLoadFromFile->geometry().translated(0, -step));
    btnRestoreBackup = CreateButton("btnRestoreBackup", "Вернуть прежние настройки…", pnGeneralInfo,
                                    btnSaveToFile->geometry().translated(0, -step));
    btnAxisCheck = CreateButton("btnAxisCheck", "Проверка осей…", pnGeneralInfo,
                                btnRestoreBackup->geometry().translated(0, -step));
    // The desktop dialogs are owned here; SetFileDialogs(nullptr) selects them and builds
    // fileActions_, which the file buttons need before any click.
    desktopFileDialogs_ = std::make_unique<TQtFileDialogs>();
    SetFileDialogs(nullptr);
}

// Tests may pass their own dialogs, and null returns to the desktop ones. fileActions_ is rebuilt
// on each call because it is constructed with the chosen dialogs, so dialogs passed in must
// outlive it.
void TfmQZR_Rdr_CP_Main::SetFileDialogs(IFileDialogs* dialogs) {
    fileDialogs_ = dialogs ? dialogs : desktopFileDialogs_.get();
    fileActions_ = std::make_unique<TConfigFileActions>(applier, messages, *fileDialogs_, *this);
    // Actions are disabled for as long as an apply runs and enabled again when it ends.
    fileActions_->OnApplyingChanged = [this](bool applying) { EnableActions(!applying); };
}

// While an apply runs, only the live axes and the window itself stay alive.
void TfmQZR_Rdr_CP_Main::EnableActions(bool enabled) {
    // Disabling gbController as a whole also disables its check boxes, pick edit and calibration
    // buttons.
    for (QWidget* action : std::initializer_list<QWidget*>{btnAxis0, btnAxis1, btnAxis2, gbController, BitBtn1,
                                                           BitBtn2, btnSaveToFile, btnLoadFromFile, btnRestoreBackup,
                                                           btnAxisCheck})
        action->setEnabled(enabled);
}

// Live axis rows sit in the free part of pnGeneralInfo, their bottom just above the topmost button.
void TfmQZR_Rdr_CP_Main::CreateLiveAxes() {
    // The height leaves 8 pixels above and below: with btnAxisCheck at y 315 the panel is 299
    // pixels tall, starting at y 8.
    pnLiveAxes = new TLiveAxesPanel(axisNames_, pnGeneralInfo);
    pnLiveAxes->setGeometry(5, 8, 203, btnAxisCheck->y() - 8 - 8);
    liveInput_ = new TLiveInput(platform, this);
    // Each refresh repaints the rows with the current axes; the panel is the context object, so
    // the connection ends when the panel is destroyed.
    connect(liveInput_, &TLiveInput::refreshed, pnLiveAxes, [this] { pnLiveAxes->Show(liveInput_->Axes()); });
}

// Nothing is read while the window cannot be seen.
void TfmQZR_Rdr_CP_Main::changeEvent(QEvent* event) {
    // The null check covers change events sent while the constructor is still building the window;
    // minimising pauses reading and restoring resumes it.
    if (event->type() == QEvent::WindowStateChange && liveInput_) liveInput_->SetPaused(isMinimized());
    QWidget::changeEvent(event);
}

// Null only clears fmAxisConf, after which ShowAxis returns at once and the axis buttons do
// nothing.
void TfmQZR_Rdr_CP_Main::SetAxisDialog(TfmAxisConf* axisConf) {
    fmAxisConf = axisConf;
    if (fmAxisConf) fmAxisConf->AttachLiveInput(liveInput_);
}

// The page starts empty; its view is built on the first call of Engineering.
void TfmQZR_Rdr_CP_Main::CreateEngineeringPage() {
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, Ru("Конфигуратор"));
}

QWidget* TfmQZR_Rdr_CP_Main::Engineering() {
    BuildEngineeringView();
    return EngineeringView;
}

void TfmQZR_Rdr_CP_Main::BuildEngineeringView() {
#ifdef QZR_HAVE_ENGINEERING_VIEW
    // Later calls return here, so the view and its layout are made only once.
    if (EngineeringView) return;
    TEngineeringHooks hooks;
    // Each hook wraps its action in RunUserAction as the window's own handlers do; Writing alone
    // goes through RunWriting, which also holds a backup operation under the Engineering reason.
    hooks.CheckBoxClick = [this](TDataSource& source, const std::string& field, bool checked) {
        RunUserAction([&] { AssignCheckBoxState(source, field, checked); });
    };
    hooks.cdNStructConfUsage_HIDUsageCustomDlg = [this] { RunUserAction([this] { cdNStructConfUsage_HIDUsageCustomDlg(); }); };
    hooks.cdConfUsage_HIDUsagePageCustomDlg = [this] { RunUserAction([this] { cdConfUsage_HIDUsagePageCustomDlg(); }); };
    hooks.cdCentCalibFiltr_FilterCustomDlg = [this] { RunUserAction([this] { cdCentCalibFiltr_FilterCustomDlg(); }); };
    hooks.Writing = [this](const std::function<void()>& write) { RunWriting(TBackupReason::Engineering, write); };
    // This pick calls AssignPick directly with the same classifier and field that
    // cdDevConf_CalibrModeCustomDlg uses.
    hooks.cdDevConf_CalibrModeCustomDlg = [this] {
        RunUserAction([this] { AssignPick(rubrCalibrModes, 0, global.DevConf_CalibrMode); });
    };
    auto* view = new TEngineeringView(global, axes, dsGlobal, dsNStruct, std::move(hooks), TabSheet2);
    view->setObjectName("EngineeringView");
    auto* fill = new QVBoxLayout(TabSheet2);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(view);
    EngineeringView = view;
#endif
}

void TfmQZR_Rdr_CP_Main::SetTabOrder() {
    const QList<QWidget*> chain = {PageControl1, btnAxis1, btnAxis2, btnAxis0,
                                   wwCBDevConf_MF, wwCBDevConf_DF, wwCBDevConf_AxesAuto, cdDevConf_CalibrMode,
                                   BtnCalibr, btnCancelCalibr, btnSaveGlobal, btnSaveToFile, btnLoadFromFile,
                                   btnRestoreBackup, btnAxisCheck, BitBtn1, BitBtn2};
    // Each neighbouring pair is linked, so Tab walks from the page control through the axis
    // buttons, the controller fields and the file buttons to BitBtn2.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);
}

void TfmQZR_Rdr_CP_Main::WireHandlers() {
    // Enumeration goes straight to the connection and returns its answer; device changes run
    // inside RunUserAction like the button handlers.
    HidCtl.OnEnumerate = [this](THidDevice& device, int32_t index) {
        return connection.HidCtlEnumerate(device, index);
    };
    HidCtl.OnDeviceChange = [this](THidDeviceController&) {
        RunUserAction([this] { connection.HidCtlDeviceChange(); });
    };
    connection.OnViewChanged = [this] { ShowConnectionView(); };

    // Binds a button's clicked signal to a member handler; the window is the context object, so
    // the connections end with it.
    const auto onClick = [this](QPushButton* button, void (TfmQZR_Rdr_CP_Main::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(btnAxis0, &TfmQZR_Rdr_CP_Main::btnAxis0Click);
    onClick(btnAxis1, &TfmQZR_Rdr_CP_Main::btnAxis1Click);
    onClick(btnAxis2, &TfmQZR_Rdr_CP_Main::btnAxis2Click);
    onClick(btnSaveGlobal, &TfmQZR_Rdr_CP_Main::btnSaveGlobalClick);
    onClick(BtnCalibr, &TfmQZR_Rdr_CP_Main::BtnCalibrClick);
    onClick(btnCancelCalibr, &TfmQZR_Rdr_CP_Main::btnCancelCalibrClick);
    onClick(BitBtn1, &TfmQZR_Rdr_CP_Main::BitBtn1Click);
    onClick(BitBtn2, &TfmQZR_Rdr_CP_Main::BitBtn2Click);
    onClick(btnSaveToFile, &TfmQZR_Rdr_CP_Main::btnSaveToFileClick);
    onClick(btnLoadFromFile, &TfmQZR_Rdr_CP_Main::btnLoadFromFileClick);
    onClick(btnRestoreBackup, &TfmQZR_Rdr_CP_Main::btnRestoreBackupClick);
    onClick(btnAxisCheck, &TfmQZR_Rdr_CP_Main::btnAxisCheckClick);
}

void TfmQZR_Rdr_CP_Main::FormCreate() {
    // The tab is removed from the bar and disabled but not deleted, so TabSheet2 is still there
    // for Engineering() to build the view into.
    PageControl1->removeTab(PageControl1->indexOf(TabSheet2));
    TabSheet2->setEnabled(false);
    PageControl1->setCurrentWidget(TabSheet1);
}

// Null clears the records' classifier but leaves the axis names as last read, and AssignPick then
// does nothing.
void TfmQZR_Rdr_CP_Main::SetClassifier(TfmRubr* rubr) {
    fmRubr = rubr;
    if (rubr) axisNames_.ReadClassifier(rubr->Rubr());
    global.SetClassifier(rubr ? &rubr->Rubr() : nullptr);
    axes.SetClassifier(rubr ? &rubr->Rubr() : nullptr);
}

// Copies each part of the connection's view into the widgets; a colour other than blue or red
// falls back to the window's text colour.
void TfmQZR_Rdr_CP_Main::ShowConnectionView() {
    const TConnectionView& view = connection.View();
    lbStatus->setText(QString::fromStdString(view.statusText));
    QPalette palette = lbStatus->palette();
    palette.setColor(QPalette::WindowText, view.statusColour == TStatusColour::Blue ? StatusBlue
                                           : view.statusColour == TStatusColour::Red ? StatusRed
                                                                                     : this->palette().color(QPalette::WindowText));
    lbStatus->setPalette(palette);
    pnGeneralInfo->setVisible(view.generalInfoVisible);
    gbController->setVisible(view.controllerVisible);
    for (QPushButton* button : {btnAxis0, btnAxis1, btnAxis2}) button->setVisible(view.axisButtonsVisible);
    BtnCalibr->setText(QString::fromStdString(view.calibrCaption));
    BtnCalibr->setProperty("tag", view.calibrTag);
    btnCancelCalibr->setEnabled(view.cancelCalibrEnabled);
    ShowStatusHint(view.statusHint);
    // Last, so the live input follows the connection's current device; Follow treats a device that
    // is not plugged in as none.
    liveInput_->Follow(connection.Device());
}

// The inner block ends the backup operation before TellBackupProblem runs, so the problem is read
// only after both the action and the operation are over.
template <class Action>
void TfmQZR_Rdr_CP_Main::RunWriting(TBackupReason reason, Action&& action) {
    {
        const TBackupKeeper::TOperation operation(&backups, reason);
        RunUserAction(std::forward<Action>(action));
    }
    TellBackupProblem();
}

void TfmQZR_Rdr_CP_Main::TellBackupProblem() {
    // An empty string means there is nothing to report.
    const std::string problem = backups.TakeProblem();
    if (!problem.empty()) messages.ShowMessage(problem);
}

// The dialog's "Сохранить" is its one write.
void TfmQZR_Rdr_CP_Main::ShowAxis(uint8_t N) {
    // With no axis dialog the buttons do nothing and no backup operation is opened.
    if (!fmAxisConf) return;
    RunWriting(TBackupReason::AxisDialog, [&] { fmAxisConf->ShowForAxis(N); });
}

void TfmQZR_Rdr_CP_Main::btnAxis0Click() { ShowAxis(0); }
void TfmQZR_Rdr_CP_Main::btnAxis1Click() { ShowAxis(1); }
void TfmQZR_Rdr_CP_Main::btnAxis2Click() { ShowAxis(2); }

void TfmQZR_Rdr_CP_Main::btnSaveGlobalClick() {
    RunWriting(TBackupReason::Global, [this] { global.WriteGlobal(); });
}

// Calibration, its cancel and BitBtn1 go through RunUserAction alone, with no backup operation.
void TfmQZR_Rdr_CP_Main::BtnCalibrClick() {
    RunUserAction([this] { connection.BtnCalibrClick(); });
}

void TfmQZR_Rdr_CP_Main::btnCancelCalibrClick() {
    RunUserAction([this] { connection.btnCancelCalibrClick(); });
}

void TfmQZR_Rdr_CP_Main::BitBtn1Click() {
    RunUserAction([this] { connection.BitBtn1Click(); });
}

void TfmQZR_Rdr_CP_Main::BitBtn2Click() {
    // Rewriting the defaults writes to the pedals, so it is backed up under its own FactoryReset
    // reason.
    RunWriting(TBackupReason::FactoryReset, [this] { connection.BitBtn2Click(); });
}

void TfmQZR_Rdr_CP_Main::btnSaveToFileClick() {
    // Saving to a file writes nothing to the pedals, so no backup operation is opened.
    RunUserAction([this] { fileActions_->SaveToFile(); });
}

void TfmQZR_Rdr_CP_Main::btnLoadFromFileClick() {
    RunWriting(TBackupReason::FileApply, [this] { fileActions_->LoadFromFile(); });
    // closeAfterApply_ is set only by closeEvent during an apply; the close is posted with a zero
    // timer, so it runs from the event loop after this click handler has unwound.
    if (closeAfterApply_) QTimer::singleShot(0, this, &QWidget::close);
}

void TfmQZR_Rdr_CP_Main::btnRestoreBackupClick() {
    // Restoring a backup writes like a file load and uses the same FileApply reason.
    RunWriting(TBackupReason::FileApply, [this] { fileActions_->RestoreBackup(backups); });
    if (closeAfterApply_) QTimer::singleShot(0, this, &QWidget::close);
}

void TfmQZR_Rdr_CP_Main::btnAxisCheckClick() {
    RunUserAction([this] {
        // The check dialog shares fileActions_, so an apply it starts counts for closeEvent too,
        // and the deferred close is checked after it as for the file buttons.
        TfmAxisCheck check({platform, connection, applier, *fileActions_, *fileDialogs_, messages}, this);
        check.exec();
    });
    if (closeAfterApply_) QTimer::singleShot(0, this, &QWidget::close);
}

// A structure write is never cut in half: the window closes once the one being written is
// done and the pedals are back.
void TfmQZR_Rdr_CP_Main::closeEvent(QCloseEvent* event) {
    // With no apply running, or no file actions yet, the close goes ahead as usual.
    if (!fileActions_ || !fileActions_->Applying()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    // A stop has already been asked for: the window waits for the click handler's deferred close
    // and does not ask again.
    if (closeAfterApply_) return;
    if (messages.Confirm("Идёт запись настроек в педали. Остановить её, когда допишется текущая "
                         "структура, и закрыть окно?")) {
        // Only on confirmation: the flag makes the running click handler close the window once its
        // apply returns, and StopApplying asks for the stop after the current structure.
        closeAfterApply_ = true;
        fileActions_->StopApplying();
    }
}

void TfmQZR_Rdr_CP_Main::AssignCheckBoxState(TDataSource& source, const std::string& dataField, bool checked) {
    // EditIfNeeded comes first, so the value is set while the field's data set is in edit.
    TField& field = source.DataSet()->FieldNamed(dataField);
    EditIfNeeded(field.DataSet());
    field.SetBoolean(checked);
}

void TfmQZR_Rdr_CP_Main::wwCBDevConf_Click(TDBCheckBox& Sender) {
    // A box with no data source has nothing to write to and is ignored.
    if (!Sender.DataSource()) return;
    AssignCheckBoxState(*Sender.DataSource(), Sender.DataField(), Sender.isChecked());
}

// The editors of the main window have made their edit request before the pick runs.
void TfmQZR_Rdr_CP_Main::AssignPick(int32_t type, int32_t attr, TField& target) {
    // Nothing is assigned without a classifier or when the pick does not end with mrOk; the chosen
    // code is written as an integer.
    if (!fmRubr || fmRubr->Rubr().SelectRubr(type, attr) != mrOk) return;
    target.SetInteger(fmRubr->Rubr().ChosenKod());
}

void TfmQZR_Rdr_CP_Main::cdDevConf_CalibrModeCustomDlg(TDBPickEdit&) {
    AssignPick(rubrCalibrModes, 0, global.DevConf_CalibrMode);
}

void TfmQZR_Rdr_CP_Main::cdNStructConfUsage_HIDUsageCustomDlg() {
    AssignPick(rubrUsagePages, 0, axes.ConfUsage_HIDUsagePage);
}

void TfmQZR_Rdr_CP_Main::cdConfUsage_HIDUsagePageCustomDlg() {
    // The current usage page is passed as the attribute for this pick, while every other pick
    // passes 0.
    AssignPick(rubrUsages, static_cast<int32_t>(axes.ConfUsage_HIDUsagePage.AsInteger()), axes.HID_Usage);
}

void TfmQZR_Rdr_CP_Main::cdCentCalibFiltr_FilterCustomDlg() {
    AssignPick(rubrFilterDegrees, 0, axes.CentCalibFiltr_Filter);
}

} // namespace qzr
