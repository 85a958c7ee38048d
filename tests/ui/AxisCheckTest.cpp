// "Проверка осей" on virtual pedals: its button in the side panel, the check run stage by stage
// on pedals that rest with a noisy, spiking left brake and are then pressed fully, the
// recordings saved, and the advice applied through the preview writing only what it raises.
#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>

#include "diagnostics/Recording.h"
#include "hid/sim/NoisyRest.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AxisCheckDialog.h"
#include "ui/AxisCheckPlots.h"
#include "ui/ConfigPreview.h"
#include "ui/FileDialogs.h"

using namespace qzr;
using namespace qzr::test;

namespace {

// Replaces the real file dialogs so a save needs no window. SaveFileName records the name the
// program proposed and returns whatever savePath the test set, and OpenFileName always returns an
// empty string.
class TScriptedFileDialogs : public IFileDialogs {
public:
    QString savePath, proposedName;
    QString SaveFileName(QWidget*, const QString& proposed) override {
        proposedName = proposed;
        return savePath;
    }
    QString OpenFileName(QWidget*) override { return {}; }
};

// 0x11 is also the third id StructuresOf reads, so index 2 of its array is this same structure.
constexpr uint8_t LeftBrakeId = 0x11;
// The byte whose bits 3 to 5 (mask 0x38) the test expects the applied advice to change.
constexpr size_t FilterByte = 5;

using TStructures = std::array<sim::TEmulatedPedals::TStructure, 4>;

// Reads the structures in the fixed order 0, 0x10, 0x11, 0x12, so the whole set can be compared
// before and after and any stray write shows up.
TStructures StructuresOf(const sim::TEmulatedPedals& pedals) {
    return {pedals.Structure(0), pedals.Structure(0x10), pedals.Structure(0x11), pedals.Structure(0x12)};
}

// Rows of the preview's changes under a structure's heading, as "caption: old -> new".
QStringList ChangeRows(const QTreeWidget& tree) {
    QStringList rows;
    // The const_cast is needed only because the iterator takes a non-const tree; nothing is
    // modified. Items with children are headings and are skipped, and columns 0 to 2 are caption,
    // old value and new value.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
        if ((*it)->childCount() == 0) rows << (*it)->text(0) + ": " + (*it)->text(1) + " -> " + (*it)->text(2);
    return rows;
}

} // namespace

class AxisCheckTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TProgram> program;
    TScriptedFileDialogs dialogs;
    QTemporaryDir folder;

    TfmQZR_Rdr_CP_Main& Main() { return program->Main(); }
    sim::TEmulatedPedals& Pedals() { return *program->pedals; }

private slots:
    void init() {
        program = std::make_unique<TProgram>();
        // The scripted dialogs are installed after the connection starts, and every later save
        // goes through them.
        program->StartConnected();
        Main().SetFileDialogs(&dialogs);
    }
    void cleanup() { program.reset(); }

    void buttonSitsAboveTheFreeSlotAndGoesWithThePedals() {
        QPushButton* button = Main().btnAxisCheck;
        QCOMPARE(button->objectName(), QStringLiteral("btnAxisCheck"));
        QCOMPARE(button->text(), Ru("Проверка осей…"));
        // step is the vertical pitch between neighbouring side-panel buttons. The check button
        // sits two pitches above "Сохранить в файл…", which leaves one slot between them.
        const int step = Main().BitBtn2->y() - Main().BitBtn1->y();
        QCOMPARE(button->geometry(), Main().btnSaveToFile->geometry().translated(0, -2 * step));
        QCOMPARE(button->parentWidget(), Main().pnGeneralInfo);
        // The button sits 8 pixels below the live-axes panel's bottom edge.
        QCOMPARE(Main().pnLiveAxes->geometry().bottom() + 1 + 8, button->y());
        // Between it and "Сохранить в файл…": "Вернуть прежние настройки…".
        const QRect between = Main().btnSaveToFile->geometry().translated(0, -step);
        QCOMPARE(Main().pnGeneralInfo->childAt(between.center()), static_cast<QWidget*>(Main().btnRestoreBackup));
        QCOMPARE(Main().btnRestoreBackup->nextInFocusChain(), button);
        QVERIFY(button->isVisible());
        program->platform.Unplug(Pedals());
        QTRY_COMPARE(Main().lbStatus->text(), Ru("Не подключены"));
        QVERIFY(!button->isVisible());
    }

    void checkFindsTheNoisyBrakeSavesAndAppliesOnlyTheAdvice() {
        const TStructures before = StructuresOf(Pedals());
        dialogs.savePath = folder.filePath("axes.csv");
        QPointer<TfmAxisCheck> check;
        sim::TNoisyRest noise;
        int sweepStep = 0;
        QStringList instructions;
        // The pedals report every 5 ms: at rest with noise, then pressed fully, back and forth.
        QTimer motion;
        // During the sweep, phase = |fmod(n/60, 2) − 1| falls from 1 to 0 and climbs back over 120
        // ticks. For example, n = 90 gives phase 0.5, so the axes are 2048, 512 and 512. The third
        // axis moves against the other two.
        connect(&motion, &QTimer::timeout, [&] {
            if (check && check->Stage() == TfmAxisCheck::TStage::Sweep) {
                const double phase = std::abs(std::fmod(sweepStep++ / 60.0, 2.0) - 1.0);
                Pedals().SetAxes(uint16_t(std::lround(phase * 4095)), uint16_t(std::lround(phase * 1023)),
                                 uint16_t(std::lround((1 - phase) * 1023)));
            } else {
                // Outside the sweep, which includes the rest stage, every tick applies the noisy
                // rest with the spiking left brake.
                noise.Move(Pedals());
            }
            // Records each instruction shown on the stages page only when it differs from the last
            // recorded one, so the list ends up as the sequence of distinct prompts.
            if (check && check->stStages->currentIndex() == 1 &&
                (instructions.isEmpty() || instructions.last() != check->lbInstruction->text()))
                instructions << check->lbInstruction->text();
        });
        motion.start(5);

        TModalScript script;
        script.Then([&](QWidget& modal) {
            check = dynamic_cast<TfmAxisCheck*>(&modal);
            QVERIFY(check);
            QCOMPARE(check->windowTitle(), Ru("Проверка осей"));
            QVERIFY(check->lbIntro->text().contains(Ru("Не касайтесь педалей 10 с")));
            // Both durations are cut to 1500 so the whole run ends well inside the 15 s wait
            // below, while the 5 ms timer keeps feeding the axes.
            check->SetDurations(1500, 1500);
            check->btnStart->click();
            QCOMPARE(check->Stage(), TfmAxisCheck::TStage::Rest);
            QVERIFY(check->lbCountdown->text().startsWith(Ru("Осталось ")));
            QTRY_COMPARE_WITH_TIMEOUT(check->Stage(), TfmAxisCheck::TStage::Results, 15000);

            const diag::TCheckReport& rest = check->RestReport();
            QCOMPARE(rest.axes.size(), size_t(3));
            // Only the left brake, index 1, is flagged; the other two axes at rest and every axis
            // in the sweep pass.
            QCOMPARE(rest.axes[0].verdict, std::vector<std::string>{"ok"});
            QCOMPARE(rest.axes[1].verdict, (std::vector<std::string>{"noisy", "spikes"}));
            QCOMPARE(rest.axes[2].verdict, std::vector<std::string>{"ok"});
            QVERIFY(check->SweepReport().AllOk());
            QCOMPARE(check->tabAxes->count(), 3);
            QCOMPARE(check->tabAxes->tabText(1), Ru("Левый тормоз"));
            // The plot may mark more spikes than the report counts, but never fewer.
            QVERIFY(check->Plot(1)->SpikesMarked() >= rest.axes[1].figures.spikes);
            QCOMPARE(check->Plot(0)->SpikesMarked(), size_t(0));
            QVERIFY(check->Histogram(1)->Counts().size() > 5);
            QCOMPARE(check->Figures(1)->topLevelItem(0)->text(1), Ru("шумит в покое, выбросы"));
            QVERIFY(check->lbSummary->text().contains(Ru("Левый тормоз (в покое): шумит в покое, выбросы")));

            // The three clicks lead, in order, to the next three script steps: the
            // saved-recordings message, the advice preview, and the outcome of the apply.
            check->btnSaveRecording->click();
            check->btnApplyAdvice->click();
            check->btnClose->click();
        });
        script.Then(TModalScript::Click(QMessageBox::Ok, script));   // the recordings saved
        script.Then([&](QWidget& modal) {
            // The guard closes the preview on every return. A failed QVERIFY returns early, and
            // the guard keeps that from leaving a modal open and stalling the script.
            const auto cancelOnFailure = qScopeGuard([&] { modal.close(); });
            auto* preview = dynamic_cast<TfmConfigPreview*>(&modal);
            QVERIFY(preview);
            QCOMPARE(preview->windowTitle(), Ru("Совет проверки осей"));
            // The advice touches a single field, so no other structure appears in the preview.
            QCOMPARE(ChangeRows(*preview->tvChanges), QStringList({Ru("Степень фильтра: 1 -> 2")}));
            QVERIFY(!preview->cbTakeUnitWords->isVisible());
            preview->btnApply->click();
        });
        script.Then(TModalScript::Click(QMessageBox::Ok, script));   // the apply's outcome
        QTest::mouseClick(Main().btnAxisCheck, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 30000);
        motion.stop();

        QCOMPARE(instructions, QStringList({Ru("Не касайтесь педалей"), Ru("Нажмите каждую педаль до упора")}));
        QCOMPARE(dialogs.proposedName.left(9), QStringLiteral("qzr-axes-"));
        // The save was proposed as axes.csv but wrote two files, axes-rest.csv and axes-sweep.csv,
        // and the first message names the rest file.
        QVERIFY(script.seenTexts.at(0).contains(QStringLiteral("axes-rest.csv")));
        const diag::TRecording saved = diag::LoadRecording(QFile::encodeName(folder.filePath("axes-rest.csv")).toStdString());
        QCOMPARE(saved.axes.size(), size_t(3));
        QVERIFY(QFile::exists(folder.filePath("axes-sweep.csv")));

        TStructures expected = before;
        // The field in bits 3 to 5 is replaced by 2. For example, a starting byte of 0x88 (degree
        // 1) becomes (0x88 & ~0x38) | 0x10 = 0x90, which the next check requires.
        expected[2][FilterByte] = uint8_t((before[2][FilterByte] & ~0x38) | (2 << 3));
        QCOMPARE(StructuresOf(Pedals()), expected);
        QCOMPARE(Pedals().Structure(LeftBrakeId)[FilterByte], uint8_t(0x90));
    }

    void pedalsGoneDuringTheCheckEndIt() {
        TModalScript script;
        script.Then([&](QWidget& modal) {
            auto* check = dynamic_cast<TfmAxisCheck*>(&modal);
            QVERIFY(check);
            check->SetDurations(5000, 5000);
            check->btnStart->click();
            // An axis is moved mid-range before the unplug, so the check has live data when the
            // pedals vanish.
            Pedals().SetAxes(2048, 0, 0);
            program->platform.Unplug(Pedals());
            // Losing the pedals returns the dialog to its intro page. The message about the
            // disconnect is then the first text the script sees.
            QTRY_COMPARE(check->Stage(), TfmAxisCheck::TStage::Intro);
            check->reject();
        });
        script.Then(TModalScript::Click(QMessageBox::Ok, script));
        QTest::mouseClick(Main().btnAxisCheck, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 10000);
        QVERIFY2(script.seenTexts.value(0).contains(Ru("Педали отключились")), qPrintable(script.seenTexts.join("|")));
    }
};

QTEST_MAIN(AxisCheckTest)
#include "AxisCheckTest.moc"
