// The backups the windows keep before every write, and "Вернуть прежние настройки…": the
// list of the pedals' backups, the preview of one, and its apply, on virtual pedals.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <fstream>

#include "backup/BackupStore.h"
#include "link/CommandChannel.h"
#include "ui/AxisConf.h"
#include "ui/BackupList.h"
#include "ui/ConfigPreview.h"
#include "ui/controls/BoundControl.h"
#include "UiTestSupport.h"

using namespace qzr;
using namespace qzr::test;

namespace {

// Dead-zone bytes of an axis structure; the tuning in init writes values to both.
constexpr size_t DeadZoneLowByte = 8, DeadZoneHighByte = 9;

// Copies each structure in StructureKinds() order into the array layout a backup's config uses, so
// the two can be compared with ==.
std::array<TStructureBytes, StructureCount> Held(const sim::TEmulatedPedals& pedals) {
    std::array<TStructureBytes, StructureCount> held{};
    for (size_t i = 0; i < StructureCount; ++i) {
        const auto bytes = pedals.Structure(StructureKinds()[i].id);
        std::copy(bytes.begin(), bytes.end(), held[i].begin());
    }
    return held;
}

// Select-read frames and the factory-defaults frame, in order, as "read 16", "defaults".
QStringList ReadsAndDefaults(const sim::TEmulatedPedals& pedals) {
    QStringList seen;
    for (const auto& frame : pedals.ReceivedFrames()) {
        // Passing the frame's own byte 3 as the expected argument makes every select-read match,
        // and the id is printed in decimal, so 0x11 shows as "read 17".
        if (IsCommand(frame, cmdSelectRead, frame.at(3))) seen << QString("read %1").arg(frame[3]);
        if (IsCommand(frame, cmdWriteDefaults, 0)) seen << "defaults";
    }
    return seen;
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TProgram> program;
    std::unique_ptr<QTemporaryDir> folder;
    std::array<TStructureBytes, StructureCount> tuned{};

    TfmQZR_Rdr_CP_Main& Main() { return program->Main(); }
    sim::TEmulatedPedals& Pedals() { return *program->pedals; }
    // A fresh store over the folder on every call, so the result reflects what the program has
    // written to disk so far.
    std::vector<TBackup> Backups() const { return TBackupStore(folder->path().toStdString()).List(); }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        program = std::make_unique<TProgram>();
        // An evening of tuning: every axis other than the factory's.
        for (uint8_t id : {uint8_t(0x10), uint8_t(0x11), uint8_t(0x12)}) {
            auto bytes = program->pedals->Structure(id);
            // Each axis gets distinct values, for example 0x11 gets 47 and 27, so a restore can be
            // told apart from factory values.
            bytes[DeadZoneLowByte] = uint8_t(30 + id);
            bytes[DeadZoneHighByte] = uint8_t(10 + id);
            program->pedals->SetStructure(id, bytes);
        }
        // The tuned values are captured before connecting, as the pedals hold them before the
        // program touches anything.
        tuned = Held(*program->pedals);
        program->StartConnected();
        Main().Backups().SetFolder(folder->path().toStdString());
        // Clears the reads made during connection, so each test's log starts empty.
        Pedals().ClearLog();
    }
    void cleanup() {
        program.reset();
        folder.reset();
    }

    void theButtonSitsAboveTheFileButtons() {
        const int step = Main().BitBtn2->y() - Main().BitBtn1->y();
        QCOMPARE(Main().btnRestoreBackup->objectName(), QString("btnRestoreBackup"));
        QCOMPARE(Main().btnRestoreBackup->text(), Ru("Вернуть прежние настройки…"));
        QCOMPARE(Main().btnRestoreBackup->geometry(), Main().btnSaveToFile->geometry().translated(0, -step));
        QVERIFY(Main().pnLiveAxes->geometry().bottom() < Main().btnRestoreBackup->y() - 8);
        // Focus moves from "load from file" to the restore button.
        QCOMPARE(Main().btnLoadFromFile->nextInFocusChain(), static_cast<QWidget*>(Main().btnRestoreBackup));
        QVERIFY(Main().btnRestoreBackup->isVisible());
        program->platform.Unplug(Pedals());
        QTRY_COMPARE(Main().lbStatus->text(), Ru("Не подключены"));
        QVERIFY(!Main().btnRestoreBackup->isVisible());
    }

    void axisDialogSaveKeepsTheValuesReadWhenItOpened() {
        TfmAxisConf& dialog = *Main().fmAxisConf;
        TModalScript script;
        script.Then([&](QWidget& modal) {
            const auto closeOnFailure = qScopeGuard([&] { if (modal.isVisible()) modal.close(); });
            EditIfNeeded(Main().Axes().cdsNStruct);
            Main().Axes().DeadZoneLow.SetInteger(99);
            // The log is cleared after the edit, so it shows only what the save sends.
            Pedals().ClearLog();
            QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(Main().btnAxis1, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        // The save sends no reads: the backup uses the values read when the dialog opened,
        // followed only by select-write and reboot.
        QCOMPARE(Pedals().ReadCount(), 0);
        QCOMPARE(Pedals().CommandCodes(), (std::vector<uint8_t>{cmdSelectWrite, cmdReboot}));
        QCOMPARE(Pedals().Structure(0x11)[DeadZoneLowByte], uint8_t(99));
        const std::vector<TBackup> backups = Backups();
        QCOMPARE(backups.size(), size_t(1));
        QCOMPARE(backups[0].content.reason, std::string("axis-dialog"));
        // Only the global structure and the left brake, the dialog's axis, are backed up, both
        // holding their tuned values.
        QCOMPARE(backups[0].content.config.present, std::bitset<StructureCount>().set(siGlobal).set(siLeftBrake));
        QVERIFY(backups[0].content.config.structures[siLeftBrake] == tuned[siLeftBrake]);
        QVERIFY(backups[0].content.config.structures[siGlobal] == tuned[siGlobal]);
    }

    void factoryResetBacksUpAllFourWithReadsBetweenYesAndItsFrame() {
        // The rudder read by its dialog since the refresh: only the brakes are read.
        TModalScript script;
        script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
        QTest::mouseClick(Main().btnAxis0, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        Pedals().ClearLog();
        QStringList framesAtTheQuestion;
        script.Then([&](QWidget& box) {
            framesAtTheQuestion = ReadsAndDefaults(Pedals());
            TModalScript::Click(QMessageBox::Yes, script)(box);
        });
        QTest::mouseClick(Main().BitBtn2, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        // Nothing is read while the question is shown; the reads come only after Yes.
        QVERIFY(framesAtTheQuestion.isEmpty());
        // Only 0x11 and 0x12 are read; the rudder and the global structure are already known, yet
        // the backup still holds all four.
        QCOMPARE(ReadsAndDefaults(Pedals()), QStringList({"read 17", "read 18", "defaults"}));
        const std::vector<TBackup> backups = Backups();
        QCOMPARE(backups.size(), size_t(1));
        QCOMPARE(backups[0].content.reason, std::string("factory-reset"));
        QVERIFY(backups[0].content.config.present.all());
        QVERIFY(backups[0].content.config.structures == tuned);
    }

    void aBackupThatCannotBeWrittenIsToldAfterTheWrite() {
        const QString blocked = folder->filePath("blocked");
        // A plain file named "blocked" makes creating the backups folder beneath it fail.
        std::ofstream(blocked.toStdString()) << "a file where the folder should be";
        Main().Backups().SetFolder(blocked.toStdString() + "/backups");
        bool writtenBeforeTheMessage = false;
        TModalScript script;
        script.Then([&](QWidget& box) {
            const std::vector<uint8_t> codes = Pedals().CommandCodes();
            // The message appears only after the write has finished, which is shown by exactly one
            // reboot in the log.
            writtenBeforeTheMessage = std::count(codes.begin(), codes.end(), cmdReboot) == 1;
            TModalScript::Click(QMessageBox::Ok, script)(box);
        });
        QTest::mouseClick(Main().btnSaveGlobal, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QVERIFY(writtenBeforeTheMessage);
        // The backup failure is the only message shown.
        QCOMPARE(script.seenTexts.size(), 1);
        QVERIFY2(script.seenTexts[0].startsWith(Ru("Резервная копия прежних настроек педалей не сохранена: не удалось "
                                                   "создать папку")),
                 qPrintable(script.seenTexts[0]));
    }

    // A factory reset first, so the pedals differ from the tuned values and a "factory-reset"
    // backup of those values exists.
    void aBackupIsChosenPreviewedAndAppliedThroughTheProgress() {
        TModalScript script;
        script.Then(TModalScript::Click(QMessageBox::Yes, script));
        QTest::mouseClick(Main().BitBtn2, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QTRY_COMPARE(Main().lbStatus->text(), Ru("Подключены"));
        QVERIFY(Held(Pedals()) != tuned);
        // A damaged backup beside it, newer: listed, and not to be chosen.
        const std::string kept = Backups().at(0).path;
        std::ifstream in(kept, std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // A copy cut to 200 bytes, named with this serial number and a later timestamp, so it is
        // listed first and cannot be parsed.
        std::ofstream(folder->filePath(QString("%1-20991231T000000Z.json").arg(Pedals().SerialNumber())).toStdString(),
                      std::ios::binary)
            << text.substr(0, 200);

        QStringList rows;
        bool damagedDisabled = false;
        QString previewTitle;
        script.Then([&](QWidget& modal) {
            auto* list = dynamic_cast<TfmBackupList*>(&modal);
            QVERIFY(list);
            for (int i = 0; i < list->tvBackups->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = list->tvBackups->topLevelItem(i);
                rows << item->text(1) + " | " + item->text(2);
            }
            // The damaged top row is disabled, and the list preselects row 1, the first usable
            // backup.
            damagedDisabled = !(list->tvBackups->topLevelItem(0)->flags() & Qt::ItemIsEnabled);
            QCOMPARE(list->Chosen(), 1);
            list->btnPreview->click();
        });
        script.Then([&](QWidget& modal) {
            auto* preview = dynamic_cast<TfmConfigPreview*>(&modal);
            QVERIFY(preview);
            previewTitle = preview->windowTitle();
            QVERIFY(preview->btnApply->isEnabled());
            Pedals().ClearLog();
            preview->btnApply->click();
        });
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        QTest::mouseClick(Main().btnRestoreBackup, Qt::LeftButton);
        // The apply writes and verifies every structure, hence the longer timeout.
        QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 60000);

        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].startsWith(Ru("непригодна | Файл не в формате JSON")), qPrintable(rows[0]));
        QVERIFY2(rows[1].startsWith(Ru("Установки по умолчанию | ")), qPrintable(rows[1]));
        // The second column of the usable row must parse as a positive number.
        QVERIFY2(rows[1].section(" | ", 1).toInt() > 0, qPrintable(rows[1]));
        QVERIFY(damagedDisabled);
        QCOMPARE(previewTitle, Ru("Возврат прежних настроек"));
        QVERIFY2(script.seenTexts.last().contains(Ru("записаны в педали и проверены")), qPrintable(script.seenTexts.last()));
        QTRY_COMPARE(Main().lbStatus->text(), Ru("Подключены"));
        // The restore brings back exactly the tuned bytes.
        QVERIFY(Held(Pedals()) == tuned);
        // The factory values the restore replaced are kept in turn.
        const std::vector<TBackup> after = Backups();
        // There are now three backups: the damaged file, the restore's own "file-apply" backup of
        // the factory values, and the earlier factory-reset one. The restore's backup comes
        // second, after the damaged file with its later stamp.
        QCOMPARE(after.size(), size_t(3));
        QCOMPARE(after[1].content.reason, std::string("file-apply"));
    }
};

QTEST_MAIN(BackupTest)
#include "BackupTest.moc"
