// Saving the pedals' configuration to a file and loading one from the main window, on virtual
// pedals: the preview of what changes, the apply with its progress, and what is never sent.
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <fstream>

#include "config/ConfigFile.h"
#include "link/CommandChannel.h"
#include "ui/ConfigPreview.h"
#include "ui/FileDialogs.h"
#include "UiTestSupport.h"

using namespace qzr;
using namespace qzr::test;

namespace {

// Drives saving the configuration to a file and loading one through the main window, on emulated
// pedals. File dialogs are replaced by TScriptedFileDialogs, and the preview and message boxes are
// answered by a TModalScript. For every test function, init builds a fresh connected program and
// temporary folder and installs the scripted dialogs. SaveThroughWindow yields a file equal to the
// pedals' configuration; tests edit its bytes, write it back with WriteFile, and load it with
// LoadThroughWindow, which clicks the load button and waits up to 30 s. WhileApplying and
// ExpectApply poll the window while the apply's progress is visible, and the tests then check the
// pedals' bytes, the reboot count and the command log.
class TScriptedFileDialogs : public IFileDialogs {
public:
    // The test sets the path each dialog returns, and an unset path comes back empty. proposedName
    // records the file name the window suggested for saving.
    QString savePath, openPath, proposedName;
    QString SaveFileName(QWidget*, const QString& proposed) override {
        proposedName = proposed;
        return savePath;
    }
    QString OpenFileName(QWidget*) override { return openPath; }
};

// Structure ids as the emulated pedals look them up in Structure(). A file indexes its structures
// by si constants instead.
constexpr uint8_t RudderId = 0x10, LeftBrakeId = 0x11;
// Byte offsets inside one structure, used for file structures and pedal structures alike.
constexpr size_t FilterByte = 5, DeadZoneLowByte = 8, DeadZoneHighByte = 9, KdHighByte = 10;

// True when the log holds a select-for-write, a reboot or a write-defaults command. Reads do not
// count.
bool SentAnyWrite(const sim::TEmulatedPedals& pedals) {
    const std::vector<uint8_t> codes = pedals.CommandCodes();
    return std::any_of(codes.begin(), codes.end(), [](uint8_t code) {
        return code == cmdSelectWrite || code == cmdReboot || code == cmdWriteDefaults;
    });
}

// The captions of the tree's top-level items, which in the preview are the structure headings.
QStringList TopLevelTexts(const QTreeWidget& tree) {
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) texts << tree.topLevelItem(i)->text(0);
    return texts;
}

// Every row under a structure's heading (groups opened), as "caption: old -> new".
QStringList RowsUnder(const QTreeWidget& tree, const QString& heading) {
    QStringList rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (tree.topLevelItem(i)->text(0) != heading) continue;
        // The iterator starts at the heading's first child and runs on past that subtree, so
        // reaching an item with no parent means the next heading has begun.
        for (QTreeWidgetItemIterator it(tree.topLevelItem(i)->child(0)); *it; ++it) {
            QTreeWidgetItem* item = *it;
            if (item->parent() == nullptr) break;
            // Only leaf items are kept, so group rows are left out. Columns 1 and 2 hold the old
            // and the new value.
            if (item->childCount() == 0) rows << item->text(0) + ": " + item->text(1) + " -> " + item->text(2);
        }
    }
    return rows;
}

} // namespace

class ConfigFileTest : public QObject {
    Q_OBJECT

private:
    // Recreated by init for every test function, so each test starts with fresh pedals and a fresh
    // window.
    std::unique_ptr<TProgram> program;
    TScriptedFileDialogs dialogs;
    std::unique_ptr<QTemporaryDir> folder;
    // Written by ExpectApply's watcher and reset in init.
    bool actionsDisabledDuringApply = false;

    TfmQZR_Rdr_CP_Main& Main() { return program->Main(); }
    sim::TEmulatedPedals& Pedals() { return *program->pedals; }
    QString PathOf(const char* name) const { return folder->filePath(QString::fromLatin1(name)); }

    // The pedals' configuration saved through the window, then read from its file.
    TPedalConfig SaveThroughWindow(const QString& path) {
        // The window takes this path from the scripted dialog, and the Ok step answers the message
        // that follows the save.
        dialogs.savePath = path;
        TModalScript script;
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        QTest::mouseClick(Main().btnSaveToFile, Qt::LeftButton);
        // QTRY_VERIFY expands to a bare return on failure, which cannot compile in a method that
        // returns a value. The lambda gives it a void scope: a failure is still recorded, but the
        // file is then read anyway.
        [&] { QTRY_VERIFY(script.Done()); }();
        // encodeName converts the path to the local file-name encoding for the std::string
        // interface of the file functions.
        return LoadConfigFile(QFile::encodeName(path).toStdString());
    }
    void WriteFile(const QString& path, const TPedalConfig& config) {
        SaveConfigFile(QFile::encodeName(path).toStdString(), config);
    }
    // The apply's progress is up (not modal: the main window's close box must reach the window).
    bool Applying() {
        // Looked up by object name among the main window's descendants. If it is missing or
        // hidden, no apply is running.
        const QWidget* progress = Main().findChild<QWidget*>("fmApplyProgress");
        return progress && progress->isVisible();
    }
    // Runs `check` every few milliseconds while an apply runs, from the event loop the apply
    // keeps running.
    void WhileApplying(QTimer& timer, std::function<void()> check) {
        // The connection lasts as long as the caller's timer. Every 5 ms the check runs, but only
        // while the progress window is visible.
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [this, check = std::move(check)] {
            if (Applying()) check();
        });
        timer.start();
    }
    // The message that ends the apply; the main window's actions are checked meanwhile.
    void ExpectApply(TModalScript& script, QTimer& timer) {
        // Overwritten on every poll, so it holds the last poll taken during the apply. It is true
        // only if all five actions were disabled at that moment.
        WhileApplying(timer, [this] {
            actionsDisabledDuringApply = !Main().btnAxis0->isEnabled() && !Main().gbController->isEnabled() &&
                                         !Main().BitBtn1->isEnabled() && !Main().btnLoadFromFile->isEnabled() &&
                                         !Main().btnSaveToFile->isEnabled();
        });
        // Queued after any step already added, for example the preview's step, so it answers the
        // message shown after the apply.
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
    }
    void LoadThroughWindow(const QString& path, TModalScript& script) {
        dialogs.openPath = path;
        QTest::mouseClick(Main().btnLoadFromFile, Qt::LeftButton);
        // The apply waits through emulated reboots, which needs far longer than QTRY's default
        // timeout of 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 30000);
    }
    void ExpectActionsEnabled() {
        // Every action must be enabled again, and a failure reports the widget's object name.
        for (QWidget* w : std::initializer_list<QWidget*>{Main().btnAxis0, Main().btnAxis1, Main().btnAxis2,
                                                          Main().gbController, Main().BitBtn1, Main().BitBtn2,
                                                          Main().btnSaveToFile, Main().btnLoadFromFile})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        // The dialogs are installed right after the connected start, before any test clicks save
        // or load.
        program = std::make_unique<TProgram>();
        program->StartConnected();
        Main().SetFileDialogs(&dialogs);
        actionsDisabledDuringApply = false;
    }
    void cleanup() {
        // Torn down in the reverse order of init.
        program.reset();
        folder.reset();
    }

    void buttonsShowOnlyWithThePedals() {
        QVERIFY(Main().btnSaveToFile->isVisible());
        QCOMPARE(Main().btnSaveToFile->text(), Ru("Сохранить в файл…"));
        QCOMPARE(Main().btnLoadFromFile->text(), Ru("Загрузить из файла…"));
        // The buttons are stacked between the live axes panel and BitBtn1: save above load, and
        // load above BitBtn1.
        QVERIFY(Main().btnLoadFromFile->geometry().bottom() < Main().BitBtn1->y());
        QVERIFY(Main().btnSaveToFile->geometry().bottom() < Main().btnLoadFromFile->y());
        QVERIFY(Main().pnLiveAxes->geometry().bottom() < Main().btnSaveToFile->y());
        // Once the pedals are unplugged and the status shows disconnected, both file buttons must
        // be hidden.
        program->platform.Unplug(Pedals());
        QTRY_COMPARE(Main().lbStatus->text(), Ru("Не подключены"));
        QVERIFY(!Main().btnSaveToFile->isVisible());
        QVERIFY(!Main().btnLoadFromFile->isVisible());
    }

    void saveThenLoadTheSameFileChangesNothing() {
        const TPedalConfig saved = SaveThroughWindow(PathOf("pedals.json"));
        // The proposed name carries the pedals' serial number and today's date in ISO form.
        QCOMPARE(dialogs.proposedName,
                 QString("qzr-pedals-%1-%2.json").arg(Pedals().SerialNumber()).arg(QDate::currentDate().toString(Qt::ISODate)));
        // Each structure in the saved file must equal the one the pedals hold, paired through the
        // order of StructureKinds.
        for (size_t i = 0; i < StructureCount; ++i) {
            const auto& held = Pedals().Structure(StructureKinds()[i].id);
            QVERIFY(std::equal(held.begin(), held.end(), saved.structures[i].begin()));
        }
        // The log is cleared so that only commands caused by the load are checked.
        Pedals().ClearLog();
        TModalScript script;
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        LoadThroughWindow(PathOf("pedals.json"), script);
        // A file equal to the pedals gives a single message and no preview.
        QCOMPARE(script.seenTexts.size(), 1);
        QVERIFY2(script.seenTexts[0].startsWith(Ru("Изменений нет")), qPrintable(script.seenTexts[0]));
        QVERIFY(!SentAnyWrite(Pedals()));
    }

    void aFailedSaveLeavesNoFile() {
        // Saving into a folder that does not exist must fail with a message. The temporary folder
        // must stay empty, so not even a partial file is left.
        dialogs.savePath = PathOf("no-such-folder/pedals.json");
        TModalScript script;
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        QTest::mouseClick(Main().btnSaveToFile, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QVERIFY2(script.seenTexts.value(0).contains(Ru("не сохранены")), qPrintable(script.seenTexts.value(0)));
        QVERIFY(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void changedZonesAndFilterShowExactlyThoseRowsAndAreWritten() {
        // Starting from the saved file keeps every other byte equal to the pedals, so the preview
        // can show only these three edits.
        TPedalConfig file = SaveThroughWindow(PathOf("pedals.json"));
        file.structures[siRudder][DeadZoneLowByte] = 40;
        file.structures[siRudder][DeadZoneHighByte] = 60;
        file.structures[siLeftBrake][FilterByte] ^= 0x08;
        WriteFile(PathOf("changed.json"), file);
        // Read before the load, to check the old value in the first rudder row.
        const uint8_t oldLow = Pedals().Structure(RudderId)[DeadZoneLowByte];

        TModalScript script;
        script.Then([&](QWidget& modal) {
            // If any check returns early, the preview is closed, so the modal does not block the
            // rest of the test.
            const auto cancelOnFailure = qScopeGuard([&] { modal.close(); });
            auto* preview = dynamic_cast<TfmConfigPreview*>(&modal);
            QVERIFY(preview);
            QCOMPARE(TopLevelTexts(*preview->tvChanges), QStringList({Ru("Руль"), Ru("Левый КТ")}));
            const QStringList rudder = RowsUnder(*preview->tvChanges, Ru("Руль"));
            // The two changed rudder bytes give six rows, and the first four are checked by their
            // text.
            QCOMPARE(rudder.size(), 6);
            QCOMPARE(rudder[0], Ru("Центральная (х0,1%) 0-255: %1 -> 40").arg(oldLow));
            QVERIFY2(rudder[1].startsWith(Ru("Значение (%): ")) && rudder[1].endsWith(Ru(" %")), qPrintable(rudder[1]));
            QVERIFY2(rudder[2].startsWith(Ru("Значение (ед): ")) && rudder[2].endsWith(Ru(" ед.")), qPrintable(rudder[2]));
            QVERIFY2(rudder[3].startsWith(Ru("Крайние (х0,1%) 0-255: ")), qPrintable(rudder[3]));
            const QStringList brake = RowsUnder(*preview->tvChanges, Ru("Левый КТ"));
            QCOMPARE(brake.size(), 1);
            QVERIFY2(brake[0].startsWith(Ru("Степень фильтра: ")), qPrintable(brake[0]));
            // The file has the pedals' own serial number, so the unit-words check box stays
            // hidden.
            QVERIFY(!preview->cbTakeUnitWords->isVisible());
            QVERIFY(preview->btnApply->isEnabled());
            // The log is cleared right before Apply, so it holds only the apply's commands.
            Pedals().ClearLog();
            preview->btnApply->click();
        });
        // Two timers are needed because each WhileApplying call connects its check to its own
        // timer.
        QTimer actionsWatch, watch;
        ExpectApply(script, actionsWatch);
        // While the apply runs: the pedals move and are shown, their reboots are followed.
        QStringList statusesDuringApply;
        bool movedDuringApply = false, movementShown = false;
        WhileApplying(watch, [&] {
            // A status is recorded only when it changes, so the list shows the disconnects and
            // reconnects of the reboots in order.
            if (statusesDuringApply.isEmpty() || statusesDuringApply.last() != Main().lbStatus->text())
                statusesDuringApply << Main().lbStatus->text();
            // The pedals are moved once, while they are on the bus during the apply. The live
            // panel must then show 1000 for the rudder.
            if (!movedDuringApply && Pedals().OnBus()) {
                Pedals().SetAxes(1000, 100, 200);
                movedDuringApply = true;
            }
            movementShown = movementShown || Main().pnLiveAxes->RowValue(0) == "1000";
        });
        LoadThroughWindow(PathOf("changed.json"), script);

        QVERIFY(movementShown);
        QVERIFY2(statusesDuringApply.contains(Ru("Не подключены")) && statusesDuringApply.contains(Ru("Подключены")),
                 qPrintable(statusesDuringApply.join(", ")));
        QVERIFY(actionsDisabledDuringApply);
        QVERIFY2(script.seenTexts.last().startsWith(Ru("Настройки из файла записаны в педали и проверены.")),
                 qPrintable(script.seenTexts.last()));
        QVERIFY(script.seenTexts.last().contains(Ru("Руль: записана и проверена")));
        // The report lists each structure, including unchanged ones such as the controller.
        QVERIFY(script.seenTexts.last().contains(Ru("Контроллер: без изменений")));
        QCOMPARE(Pedals().Structure(RudderId)[DeadZoneLowByte], uint8_t(40));
        QCOMPARE(Pedals().Structure(RudderId)[DeadZoneHighByte], uint8_t(60));
        QCOMPARE(Pedals().Structure(LeftBrakeId)[FilterByte], file.structures[siLeftBrake][FilterByte]);
        // Two structures were written, rudder and left brake, so there are two reboots.
        QCOMPARE(Pedals().Reboots(), 2);
        QTRY_COMPARE(Main().lbStatus->text(), Ru("Подключены"));
        ExpectActionsEnabled();
    }

    void cancelAndTheCloseBoxSendNothing_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Отмена") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndTheCloseBoxSendNothing() {
        QFETCH(bool, closeBox);
        TPedalConfig file = SaveThroughWindow(PathOf("pedals.json"));
        // One flipped bit is enough for the preview to offer an apply, which is then refused.
        file.structures[siRudder][DeadZoneLowByte] ^= 0x10;
        WriteFile(PathOf("changed.json"), file);
        Pedals().ClearLog();
        TModalScript script;
        // Refusing through the close box and through Cancel must have the same effect.
        script.Then([closeBox](QWidget& preview) {
            if (closeBox)
                preview.close();
            else
                static_cast<TfmConfigPreview&>(preview).btnCancel->click();
        });
        LoadThroughWindow(PathOf("changed.json"), script);
        // A short wait lets any work queued after the preview closes run before the log is
        // checked.
        QTest::qWait(50);
        QVERIFY(!SentAnyWrite(Pedals()));
        QCOMPARE(Pedals().Reboots(), 0);
    }

    void aBadFileGivesItsMessageAndSendsNothing() {
        QFile bad(PathOf("bad.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Truncated JSON, which the loader must reject.
        bad.write("{ \"format\": ");
        bad.close();
        Pedals().ClearLog();
        TModalScript script;
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        LoadThroughWindow(PathOf("bad.json"), script);
        // The message names the file and mentions JSON.
        QVERIFY2(script.seenTexts.value(0).contains(Ru("не загружены из файла\n«bad.json»")), qPrintable(script.seenTexts.value(0)));
        QVERIFY2(script.seenTexts.value(0).contains(Ru("JSON")), qPrintable(script.seenTexts.value(0)));
        // An empty log means not even a read was sent.
        QVERIFY(Pedals().Log().empty());
    }

    void anotherUnitsFileKeepsTheUnitsWordsUnlessTicked_data() {
        QTest::addColumn<bool>("tick");
        QTest::newRow("kept") << false;
        QTest::newRow("taken") << true;
    }
    void anotherUnitsFileKeepsTheUnitsWordsUnlessTicked() {
        QFETCH(bool, tick);
        TPedalConfig file = SaveThroughWindow(PathOf("pedals.json"));
        file.structures[siGlobal][4] ^= 0x01;   // another serial number
        // The rudder's KD_High byte must be listed among the kept rows unless the box is ticked.
        // The dead-zone change gives the apply something to write in both data rows.
        file.structures[siRudder][KdHighByte] ^= 0x21;
        file.structures[siRudder][DeadZoneLowByte] ^= 0x10;
        WriteFile(PathOf("other.json"), file);
        const uint8_t ownKd = Pedals().Structure(RudderId)[KdHighByte];

        TModalScript script;
        script.Then([&](QWidget& modal) {
            const auto cancelOnFailure = qScopeGuard([&] { modal.close(); });
            auto& preview = static_cast<TfmConfigPreview&>(modal);
            QVERIFY(preview.cbTakeUnitWords->isVisible());
            QVERIFY(!preview.cbTakeUnitWords->isChecked());
            const QStringList kept = RowsUnder(*preview.tvKept, Ru("Руль"));
            QVERIFY2(kept.join(";").contains(Ru("KD_High")), qPrintable(kept.join(";")));
            QVERIFY(!RowsUnder(*preview.tvChanges, Ru("Руль")).join(";").contains(Ru("KD_High")));
            QVERIFY(RowsUnder(*preview.tvKept, Ru("Контроллер")).join(";").contains(Ru("UID_SerN")));
            if (tick) {
                // Ticking moves KD_High from the kept rows into the changes.
                preview.cbTakeUnitWords->click();
                QVERIFY(RowsUnder(*preview.tvChanges, Ru("Руль")).join(";").contains(Ru("KD_High")));
            }
            preview.btnApply->click();
        });
        QTimer watch;
        ExpectApply(script, watch);
        LoadThroughWindow(PathOf("other.json"), script);

        QCOMPARE(Pedals().Structure(RudderId)[DeadZoneLowByte], file.structures[siRudder][DeadZoneLowByte]);
        // The file's KD byte is written only when the box was ticked; otherwise the pedals keep
        // their own value.
        QCOMPARE(Pedals().Structure(RudderId)[KdHighByte], tick ? file.structures[siRudder][KdHighByte] : ownKd);
        // Compared with one fixed value in both data rows, so the file's altered serial byte is
        // never written.
        QCOMPARE(Pedals().SerialNumber(), uint16_t(0x04D2));
    }

    // A backup that read only Global and the rudder holds zeros for the brakes: loaded as any
    // file, the preview keeps them whole and says why, and the apply leaves them be.
    void aPartialBackupLoadedAsAFileKeepsWhatItDidNotRead() {
        TPedalConfig file = SaveThroughWindow(PathOf("pedals.json"));
        file.structures[siRudder][DeadZoneLowByte] ^= 0x10;
        // Both brakes are zeroed and only Global and the rudder are marked present, as a partial
        // backup would be.
        file.structures[siLeftBrake] = file.structures[siRightBrake] = TStructureBytes{};
        file.present.reset().set(siGlobal).set(siRudder);
        WriteFile(PathOf("backup.json"), file);
        constexpr uint8_t RightBrakeId = 0x12;
        // Copies of the brakes' structures taken before the load, to show afterwards that they
        // were left untouched.
        const auto leftBrake = Pedals().Structure(LeftBrakeId), rightBrake = Pedals().Structure(RightBrakeId);

        TModalScript script;
        script.Then([&](QWidget& modal) {
            const auto cancelOnFailure = qScopeGuard([&] { modal.close(); });
            auto& preview = static_cast<TfmConfigPreview&>(modal);
            // Only the rudder changes, and each brake is kept whole: one "все поля" row with the
            // reason in column 3.
            QCOMPARE(TopLevelTexts(*preview.tvChanges), QStringList({Ru("Руль")}));
            QCOMPARE(TopLevelTexts(*preview.tvKept), QStringList({Ru("Левый КТ"), Ru("Правый КТ")}));
            for (int i = 0; i < preview.tvKept->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* heading = preview.tvKept->topLevelItem(i);
                QCOMPARE(heading->childCount(), 1);
                QCOMPARE(heading->child(0)->text(0), Ru("все поля"));
                QCOMPARE(heading->child(0)->text(3), Ru("не прочитана при резервном копировании"));
            }
            Pedals().ClearLog();
            preview.btnApply->click();
        });
        QTimer watch;
        ExpectApply(script, watch);
        LoadThroughWindow(PathOf("backup.json"), script);

        QCOMPARE(Pedals().Structure(RudderId)[DeadZoneLowByte], file.structures[siRudder][DeadZoneLowByte]);
        QVERIFY(Pedals().Structure(LeftBrakeId) == leftBrake);
        QVERIFY(Pedals().Structure(RightBrakeId) == rightBrake);
        // Only the rudder was written, so there is a single reboot.
        QCOMPARE(Pedals().Reboots(), 1);
    }

    void pedalsThatDoNotComeBackEndInTheFailureMessage() {
        TPedalConfig file = SaveThroughWindow(PathOf("pedals.json"));
        file.structures[siRudder][DeadZoneLowByte] ^= 0x10;
        file.structures[siLeftBrake][DeadZoneLowByte] ^= 0x10;
        WriteFile(PathOf("changed.json"), file);
        // After a reboot the pedals stay off the bus, so the apply cannot go past the first
        // structure.
        Pedals().stayAwayAfterReboot = true;

        TModalScript script;
        script.Then([](QWidget& preview) { static_cast<TfmConfigPreview&>(preview).btnApply->click(); });
        QTimer watch;
        ExpectApply(script, watch);
        LoadThroughWindow(PathOf("changed.json"), script);

        const QString report = script.seenTexts.last();
        QVERIFY2(report.contains(Ru("записаны не полностью")) && report.contains(Ru("не вернулись")), qPrintable(report));
        // The rudder was written but could not be checked, and the left brake was never written.
        QVERIFY(report.contains(Ru("Руль: записана, не проверена")));
        QVERIFY(report.contains(Ru("Левый КТ: не записана")));
        // The status stays disconnected, the progress window is closed, and the actions are
        // enabled again.
        QCOMPARE(Main().lbStatus->text(), Ru("Не подключены"));
        QVERIFY(!Applying());
        ExpectActionsEnabled();
    }

    void closingDuringAnApplyAsksAndFinishesTheStructureFirst() {
        TPedalConfig file = SaveThroughWindow(PathOf("pedals.json"));
        file.structures[siRudder][DeadZoneLowByte] = 44;
        file.structures[siLeftBrake][DeadZoneLowByte] = 55;
        WriteFile(PathOf("changed.json"), file);
        const uint8_t oldBrakeZone = Pedals().Structure(LeftBrakeId)[DeadZoneLowByte];

        TModalScript script;
        script.Then([](QWidget& preview) { static_cast<TfmConfigPreview&>(preview).btnApply->click(); });
        QTimer watch;
        bool closeAsked = false;
        // The close is sent only on the first poll that finds the apply running.
        WhileApplying(watch, [&] {
            if (closeAsked) return;
            closeAsked = true;
            QCloseEvent closeBox;   // as the window system delivers the close box
            QApplication::sendEvent(&Main(), &closeBox);
            // The close is refused while a write runs. A question appears instead, and the next
            // script step answers it Yes.
            QVERIFY(!closeBox.isAccepted());
        });
        // Script order: Apply in the preview, Yes to the close question, then Ok to the report.
        script.Then(TModalScript::Click(QMessageBox::Yes, script));
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        LoadThroughWindow(PathOf("changed.json"), script);

        // Two messages: the question, then the report that the apply stopped.
        QCOMPARE(script.seenTexts.size(), 2);
        QVERIFY(script.seenTexts[0].contains(Ru("Идёт запись настроек")));
        QVERIFY2(script.seenTexts[1].contains(Ru("остановлена")), qPrintable(script.seenTexts[1]));
        // The rudder write under way is finished, the left brake is never started, there is one
        // reboot, and then the window closes.
        QCOMPARE(Pedals().Structure(RudderId)[DeadZoneLowByte], uint8_t(44));
        QCOMPARE(Pedals().Structure(LeftBrakeId)[DeadZoneLowByte], oldBrakeZone);
        QCOMPARE(Pedals().Reboots(), 1);
        QTRY_VERIFY(!Main().isVisible());
    }
};

QTEST_MAIN(ConfigFileTest)
#include "ConfigFileTest.moc"
