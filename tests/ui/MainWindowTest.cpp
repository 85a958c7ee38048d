// The main window on virtual pedals: start-up, the flag check boxes, saving Global,
// calibration and factory defaults, with the real message boxes answered by a script.
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "ui/AxisConf.h"
#include "ui/UserAction.h"
#include "ui/controls/DataInspector.h"
#include "ui/controls/DBCheckBox.h"
#include "ui/controls/DBPickEdit.h"
#include "ui/controls/DBText.h"
#include "ui/controls/PictureBox.h"
#include "UiTestSupport.h"
#include "tests/support/WriteFaults.h"

using namespace qzr;
using namespace qzr::test;

namespace {

// Checks the main window on emulated pedals through TProgram: what exists before and after the
// first paint, the start-up look with and without pedals, and the flag check boxes editing the
// Global record. It also covers the save sequence and its failures, calibration, factory defaults
// and the calibration-mode pick. Modal message boxes and pick lists are answered by a
// TModalScript. Sent traffic is checked through the pedals' command log, which tests clear right
// before the action they check. Some tests use CreateProgramWindows without Start to see the
// windows before the event loop has run.
constexpr size_t DevConfIndex = 15;   // byte 16 of the Global report
// Mask of the DevConf bit that the majority-filter check box toggles.
constexpr uint8_t MajorityFilterBit = 1 << 3;

// Visible relative to the widget's own window, so a widget counts as shown even before its window
// is shown.
bool Visible(const QWidget* w) { return w->isVisibleTo(w->window()); }

// Counts events of one type reaching the filtered object and never consumes them. The referenced
// counter must outlive the filter.
struct TEventCounter : QObject {
    TEventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count_;
        return false;
    }
    QEvent::Type type_;
    int& count_;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareApplication(*static_cast<QApplication*>(QApplication::instance())); }

    void windowsExistBeforeTheFirstRefresh() {
        TProgram program;
        // The windows are built without Start, so nothing has run in the event loop yet.
        program.window = CreateProgramWindows(program.platform);
        TfmQZR_Rdr_CP_Main& main = program.Main();
        // Nothing has been read yet: the announcement waits for the event loop.
        QVERIFY(main.lbStatus->text().isEmpty());
        // The rubric and axis dialogs exist from construction on.
        QVERIFY(main.fmRubr && main.fmAxisConf);
        QCOMPARE(main.Global().cdsGlobal.RecordCount(), 0);
        QVERIFY(Visible(main.gbController));
        QVERIFY(!main.btnCancelCalibr->isEnabled());
        main.show();
        QTRY_COMPARE(main.lbStatus->text(), Ru("Подключены"));
        // The classifier was there for the first read: the mode has its name.
        QVERIFY(!main.cdDevConf_CalibrMode->text().startsWith(QStringLiteral("???")));
    }

    // What the first frame does not show is built after it, the classifier before it.
    void hiddenPartsAreBuiltAfterTheFirstFrame() {
        TProgram program;
        program.window = CreateProgramWindows(program.platform);
        TfmQZR_Rdr_CP_Main& main = program.Main();
        TfmAxisConf& dialog = *main.fmAxisConf;
        // The engineering view, the axis dialog's check box and the inspector rows do not exist
        // until after the first frame.
        QVERIFY(!main.EngineeringView && !dialog.wwCheckBox1);
        QVERIFY(dialog.wwDataInspector1->EditorRows().isEmpty());
        QVERIFY(main.Global().cdsGlobal.RecordCount() == 0);

        int paints = 0;
        // Counting paints of the main window shows that the late parts appear only after it has
        // painted.
        TEventCounter counter(QEvent::Paint, paints);
        main.installEventFilter(&counter);
        main.show();
        QTRY_VERIFY(main.EngineeringView && dialog.wwCheckBox1);
        QVERIFY2(paints > 0, "built only once the main window has painted");
        // The view built late goes into the second tab page and starts disabled.
        QVERIFY(main.EngineeringView->parent() == main.TabSheet2);
        QVERIFY(!main.EngineeringView->isEnabled());
        QTRY_COMPARE(main.lbStatus->text(), Ru("Подключены"));
        QVERIFY(!main.cdDevConf_CalibrMode->text().startsWith(QStringLiteral("???")));
    }

    // Built late, the engineering page still shows the record read before it existed.
    void engineeringPageBuiltOnDemandShowsTheCurrentRecord() {
        TProgram program;
        program.window = CreateProgramWindows(program.platform);
        TfmQZR_Rdr_CP_Main& main = program.Main();
        QTRY_COMPARE(main.Global().cdsGlobal.RecordCount(), 1);   // the announcement ran, unpainted
        QVERIFY(!main.EngineeringView);
        // The first call to Engineering() builds the view; later calls return the same one.
        QWidget* view = main.Engineering();
        QVERIFY(view && view == main.EngineeringView && main.Engineering() == view);
        QStringList shown;
        for (const QLineEdit* edit : view->findChildren<QLineEdit*>()) shown << edit->text();
        QVERIFY2(shown.contains(QStringLiteral("1234")), "the serial number of the pedals");
    }

    void startUp_data() {
        QTest::addColumn<bool>("withPedals");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("controlsShown");
        QTest::addColumn<QString>("serialNumber");
        // Blue status with pedals and red without; a serial number is shown only with pedals.
        QTest::newRow("pedals") << true << Ru("Подключены") << QColor(0, 0, 255) << true << "1234";
        QTest::newRow("no pedals") << false << Ru("Не подключены") << QColor(255, 0, 0) << false << "";
    }

    void startUp() {
        QFETCH(bool, withPedals);
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        QFETCH(bool, controlsShown);
        QFETCH(QString, serialNumber);
        TProgram program(withPedals);
        // A keyboard is plugged in as well, and the status still follows only the pedals.
        program.platform.PlugKeyboard();
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();

        QTRY_COMPARE(main.lbStatus->text(), status);
        QCOMPARE(main.lbStatus->palette().color(QPalette::WindowText), colour);
        for (QWidget* w : std::initializer_list<QWidget*>{main.gbController, main.pnGeneralInfo, main.btnAxis0,
                                                          main.btnAxis1, main.btnAxis2})
            QCOMPARE(Visible(w), controlsShown);
        QCOMPARE(main.DBText1->text(), serialNumber);
        QVERIFY(Visible(main.Image1) && Visible(main.Image2) && Visible(main.Label3));
        QCOMPARE(main.BtnCalibr->text(), Ru("Калибровать"));
        QVERIFY(!main.btnCancelCalibr->isEnabled());

        QCOMPARE(main.PageControl1->count(), 1);
        QCOMPARE(main.PageControl1->tabText(0), Ru("Педали"));
        QCOMPARE(main.PageControl1->currentWidget(), main.TabSheet1);
        QVERIFY(!main.TabSheet2->isEnabled());
        // Fixed window size and an 11 px font.
        QCOMPARE(main.size(), QSize(1018, 674));
        QCOMPARE(QFontInfo(main.font()).pixelSize(), 11);
        // The family is checked only where the Tahoma font file exists at that path.
        if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
            QCOMPARE(QFontInfo(main.font()).family(), QStringLiteral("Tahoma"));
        // Start sends exactly one select-for-read.
        if (program.pedals) QVERIFY(program.pedals->CommandCodes() == std::vector<uint8_t>{cmdSelectRead});
    }

    void majorityFilterClickSetsFlagAndBitWithoutSending() {
        TProgram program;
        auto global = program.pedals->FactoryStructure(stGlobal);
        // The bit is cleared in the pedals' Global, so the first click turns it on.
        global[DevConfIndex] &= uint8_t(~MajorityFilterBit);
        program.pedals->SetStructure(stGlobal, global);
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        TGlobalRecord& record = main.Global();
        // DevConf before the clicks, for comparison after each click.
        const int64_t devConf = record.DevConf.AsInteger();
        QVERIFY(!main.wwCBDevConf_MF->isChecked());
        program.pedals->ClearLog();

        // A click sets both the flag and the bit and puts the record in edit, without sending
        // anything. The second click restores DevConf, but the record stays in edit.
        QTest::mouseClick(main.wwCBDevConf_MF, Qt::LeftButton);
        QVERIFY(main.wwCBDevConf_MF->isChecked());
        QVERIFY(record.DevConf_MF.AsBoolean());
        QCOMPARE(record.DevConf.AsInteger(), devConf | MajorityFilterBit);
        QCOMPARE(record.cdsGlobal.State(), TDataSetState::Edit);

        QTest::mouseClick(main.wwCBDevConf_MF, Qt::LeftButton);
        QVERIFY(!main.wwCBDevConf_MF->isChecked());
        QVERIFY(!record.DevConf_MF.AsBoolean());
        QCOMPARE(record.DevConf.AsInteger(), devConf);
        QCOMPARE(record.cdsGlobal.State(), TDataSetState::Edit);
        QVERIFY(program.pedals->Log().empty());
    }

    void saveDataSendsSelectWriteStructureAndLaterReboot() {
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        QTest::mouseClick(main.wwCBDevConf_DF, Qt::LeftButton);
        const auto devConf = static_cast<uint8_t>(main.Global().DevConf.AsInteger());
        program.pedals->ClearLog();

        // Half-way through the wait the reboot must not have been sent yet.
        std::vector<std::vector<uint8_t>> halfWay;
        // The click returns only after the whole save, and this timer fires inside it. At 500 ms
        // only the select and structure frames have arrived, so the reboot comes after a wait.
        QTimer::singleShot(500, [&] { halfWay = program.pedals->ReceivedFrames(); });
        QTest::mouseClick(main.btnSaveGlobal, Qt::LeftButton);

        QCOMPARE(halfWay.size(), size_t(2));
        const auto frames = program.pedals->ReceivedFrames();
        QCOMPARE(frames.size(), size_t(3));
        QVERIFY(IsCommand(frames[0], cmdSelectWrite, stGlobal));
        // In the frame, the DevConf byte sits one position past its index in the record.
        QCOMPARE(frames[1].at(DevConfIndex + 1), devConf);
        QVERIFY(IsCommand(frames[2], cmdReboot, 0));
    }

    // "Сохранить данные" with a frame failing at each step of the write: nothing follows the
    // failed frame, and a message box of its own says what failed and what to do.
    void saveDataWithAFailedFrameSaysWhatFailedAndSendsNothingAfterIt() {
        TProgram program;
        program.StartConnected();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        // All faults run on the same program. Unplugging and replugging after each fault starts
        // the next one from a fresh connection.
        for (const TWriteFault& fault : WriteFaults()) {
            const QByteArray name(fault.name);
            program.pedals->ClearLog();
            ArmWriteFault(*program.pedals, fault);
            TModalScript script;
            const std::string text = WriteFailureText(fault.result);
            // Only a fault with a failure text expects a message box, which Ok answers.
            if (!text.empty()) script.Then(TModalScript::Click(QMessageBox::Ok, script));
            QTest::mouseClick(main.btnSaveGlobal, Qt::LeftButton);
            QTRY_VERIFY2(script.Done(), name);
            // Counted from frame 0 because the log was cleared just before.
            QVERIFY2(FramesTakenSince(*program.pedals, 0) == fault.framesTaken, name);
            QCOMPARE(script.seenTexts, text.empty() ? QStringList{} : QStringList{QString::fromStdString(text)});
            program.platform.Unplug(*program.pedals);
            QTRY_COMPARE(main.lbStatus->text(), Ru("Не подключены"));
            program.platform.Plug(program.pedals);
            QTRY_COMPARE(main.lbStatus->text(), Ru("Подключены"));
        }
    }

    // The second of a structure write shows the wait cursor; timers still fire meanwhile.
    void structureWriteShowsTheWaitCursorForItsWait() {
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        QVERIFY(!QApplication::overrideCursor());
        int shapeHalfWay = -1;
        // Samples the override cursor halfway through the write, with -1 meaning none. After the
        // click returns, no override may remain.
        QTimer::singleShot(500, [&] {
            shapeHalfWay = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1;
        });
        QTest::mouseClick(main.btnSaveGlobal, Qt::LeftButton);
        QCOMPARE(shapeHalfWay, int(Qt::WaitCursor));
        QVERIFY(!QApplication::overrideCursor());
    }

    void calibrationButtonStatesAndCancel() {
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        program.pedals->ClearLog();
        struct TStep {
            QPushButton* button;
            const char* caption;
            int tag;
            bool cancelEnabled;
            uint8_t command;
        };
        // Start then finish, then start then cancel. A tag of 1 marks the calibrating state.
        const TStep steps[] = {
            {main.BtnCalibr, "Завершить калибровку", 1, true, cmdCalibrStart},
            {main.BtnCalibr, "Калибровать", 0, false, cmdCalibrFinish},
            {main.BtnCalibr, "Завершить калибровку", 1, true, cmdCalibrStart},
            {main.btnCancelCalibr, "Калибровать", 0, false, cmdCalibrCancel},
        };
        std::vector<uint8_t> expectedCommands;
        for (const TStep& step : steps) {
            QTest::mouseClick(step.button, Qt::LeftButton);
            expectedCommands.push_back(step.command);
            QCOMPARE(main.BtnCalibr->text(), Ru(step.caption));
            QCOMPARE(main.BtnCalibr->property("tag").toInt(), step.tag);
            QCOMPARE(main.btnCancelCalibr->isEnabled(), step.cancelEnabled);
            // The log accumulates, so each step must add exactly one command.
            QVERIFY(program.pedals->CommandCodes() == expectedCommands);
        }
    }

    void factoryDefaults_data() {
        QTest::addColumn<int>("answer");   // a button, or 0 for the Enter key
        QTest::addColumn<bool>("sent");
        QTest::newRow("No") << int(QMessageBox::No) << false;
        // Enter takes the default button, "Нет", so nothing is sent.
        QTest::newRow("Enter") << 0 << false;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    }

    void factoryDefaults() {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        program.pedals->ClearLog();
        TModalScript script;
        QString defaultButton;
        script.Then([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString::fromUtf8(AppTitle));
            // Ampersands are removed so that mnemonic markers do not affect the comparison.
            defaultButton = box->defaultButton()->text().remove(u'&');
            // Both helpers answer the box and move the script on.
            if (answer) TModalScript::Click(QMessageBox::StandardButton(answer), script)(modal);
            else TModalScript::PressKey(Qt::Key_Return, script)(modal);
        });
        QTest::mouseClick(main.BitBtn2, Qt::LeftButton);
        QTRY_VERIFY(script.Done());

        QCOMPARE(script.seenTexts, QStringList{Ru("Записать настройки по умолчанию?")});
        QCOMPARE(defaultButton, Ru("Нет"));   // Qt's own Russian translation is loaded
        // After "Да" and before its frame, the axes not read since the refresh are read for
        // the backup of what the reset replaces.
        const std::vector<uint8_t> expected = sent ? std::vector<uint8_t>{cmdSelectRead, cmdSelectRead, cmdSelectRead,
                                                                          cmdWriteDefaults}
                                                   : std::vector<uint8_t>{};
        QVERIFY(program.pedals->CommandCodes() == expected);
    }

    void commandWithoutPedalsShowsTheMessageBox() {
        TProgram program(false);
        program.Start();
        TModalScript script;
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        // The slot is called directly, without pedals. A message box appears and the calibration
        // tag stays 0.
        program.Main().btnCancelCalibrClick();
        QTRY_VERIFY(script.Done());
        QCOMPARE(script.seenTexts, QStringList{Ru("Контроллер не найден")});
        QCOMPARE(program.Main().BtnCalibr->property("tag").toInt(), 0);
    }

    void calibrationModePickCancelledKeepsModeAndEdit() {
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        const int64_t mode = main.Global().DevConf_CalibrMode.AsInteger();
        QCOMPARE(main.Global().cdsGlobal.State(), TDataSetState::Browse);
        TModalScript script;
        QStringList offered;
        script.Then([&](QWidget& pick) {
            offered = ListedNames(pick);
            static_cast<QDialog&>(pick).reject();
        });
        QTest::mouseClick(main.cdDevConf_CalibrMode->PickButton(), Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        // Three modes, in this order. Opening and cancelling the pick keeps the mode but leaves
        // the record in edit.
        QCOMPARE(offered, (QStringList{Ru("Заводская"), Ru("Авто"), Ru("Ручная")}));
        QCOMPARE(main.Global().DevConf_CalibrMode.AsInteger(), mode);
        QCOMPARE(main.Global().cdsGlobal.State(), TDataSetState::Edit);
    }

    void calibrationModePickAssignsTheChosenCode() {
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        TModalScript script;
        script.Then([](QWidget& pick) { ChooseRow(pick, 2); });   // "Ручная", code 2
        QTest::mouseClick(main.cdDevConf_CalibrMode->PickButton(), Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QCOMPARE(main.Global().DevConf_CalibrMode.AsInteger(), 2);
        QCOMPARE(main.cdDevConf_CalibrMode->text(), Ru("Ручная"));
        // The mode sits in bits 1–2 of DevConf: code 2 shifted left once gives 0b100 under the
        // mask 0b110.
        QCOMPARE(main.Global().DevConf.AsInteger() & 0b110, 0b100);
    }

    // The mode's text box takes typing; closing the window abandons what was typed, so the next
    // refresh (which empties the set and so asks for pending edits) does not store it.
    void closingTheWindowDropsTheTypedMode() {
        TProgram program;
        program.Start();
        TfmQZR_Rdr_CP_Main& main = program.Main();
        const std::string modeName = main.Global().DevConf_CalibrModeCalc.AsString();
        // The window must be active for the focus and the key clicks to reach the edit.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.cdDevConf_CalibrMode->setFocus();
        main.cdDevConf_CalibrMode->selectAll();
        // The typed text replaces the selection and leaves an edit pending.
        QTest::keyClicks(main.cdDevConf_CalibrMode, "xyz");
        QVERIFY(main.cdDevConf_CalibrMode->HasPendingEdit());
        // Closing drops the pending edit, so FinishPending afterwards has nothing to store and the
        // mode's name is unchanged.
        main.close();
        QVERIFY(!main.cdDevConf_CalibrMode->HasPendingEdit());
        main.Global().cdsGlobal.FinishPending();
        QCOMPARE(main.Global().DevConf_CalibrModeCalc.AsString(), modeName);
        main.show();
        // Shown again, the edit displays the stored name, not the typed text.
        QCOMPARE(main.cdDevConf_CalibrMode->text(), QString::fromStdString(modeName));
    }

private:
    // The first-column texts of the "gdRubr" grid; the list is empty if no grid is found.
    static QStringList ListedNames(QWidget& pick) {
        auto* grid = pick.findChild<QAbstractItemView*>("gdRubr");
        QStringList names;
        for (int row = 0; grid && row < grid->model()->rowCount(); ++row)
            names << grid->model()->index(row, 0).data().toString();
        return names;
    }
    // Selects the row in the "gdRubr" grid, then clicks the pick's Ok button.
    static void ChooseRow(QWidget& pick, int row) {
        auto* grid = pick.findChild<QAbstractItemView*>("gdRubr");
        grid->setCurrentIndex(grid->model()->index(row, 0));
        pick.findChild<QPushButton*>("btnOk")->click();
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
