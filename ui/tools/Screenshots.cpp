// Renders the windows on virtual pedals into PNG files: the main window connected with its live
// axes, the axis dialog with its live bar for the left toe brake and for the rudder, the
// usage-page pick dialog, and the main window with its hint in the situations where the pedals
// cannot be used. Also prints how long the
// start-up took to the first painted main window and the resident memory after it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>
#include <functional>

#include <QPointer>
#include <QTabWidget>
#include <cmath>

#include "hid/sim/NoisyRest.h"
#include "hid/sim/SimulatedPlatform.h"
#include "hid/sim/Situations.h"
#include "backup/BackupStore.h"
#include "config/ConfigFile.h"
#include "ui/AppFont.h"
#include "ui/ApplyProgress.h"
#include "ui/AxisCheckDialog.h"
#include "ui/AxisConf.h"
#include "ui/FileDialogs.h"
#include "ui/QZR_RDR_Main.h"
#include "ui/QtServices.h"
#include "ui/Startup.h"
#include "ui/tools/ResidentMemory.h"
#include "ui/controls/DBPickEdit.h"

namespace {

using namespace qzr;

bool Save(QWidget& window, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

// Runs `work` on the next modal window that is not `outer`, once it is on screen.
void WhenModalOpens(QWidget* outer, std::function<void(QWidget&)> work) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, outer, work = std::move(work)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == outer || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        QApplication::processEvents();
        work(*modal);
    });
    timer->start(20);
}

// Notes the time of the first paint of a widget.
struct TFirstPaint : QObject {
    QElapsedTimer& clock;
    qint64 ms = -1;
    explicit TFirstPaint(QElapsedTimer& c) : clock(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ms < 0) ms = clock.elapsed();
        return false;
    }
};

void WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The main window in each situation in which the pedals cannot be used (or are not followed),
// with the hint under the status: hint-SITUATION.png.
bool SaveSituations(const QDir& dir) {
    bool ok = true;
    for (const char* situation : {"no-access", "no-hidraw", "no-pedals", "monitor-down"}) {
        TQtEventPoster poster;
        sim::TSimulatedPlatform platform(poster);
        sim::StageSituation(platform, situation);
        auto window = CreateProgramWindows(platform);
        window->Connection().UdevRuleInstalled = [] { return false; };
        window->show();
        WaitUntil([&] { return !window->lbStatus->text().isEmpty(); }, 3000);
        WaitUntil([] { return false; }, 100);
        const std::string name = std::string("hint-") + situation + ".png";
        ok = Save(*window, dir, name.c_str()) && ok;
    }
    return ok;
}

// Hands the file buttons one path, as if the user had chosen it.
struct TChosenFile : IFileDialogs {
    QString path;
    QString SaveFileName(QWidget*, const QString&) override { return path; }
    QString OpenFileName(QWidget*) override { return path; }
};

// A file that differs from the pedals in the rudder's dead zones, the left brake's filter and
// the controller's flags, loaded through the main window: config-preview.png shows what would
// change, config-progress.png the apply waiting for the controller's reboot, and
// config-preview-other-unit.png the preview of such a file saved from other pedals.
bool SaveConfigDialogs(TfmQZR_Rdr_CP_Main& window, const QDir& dir) {
    TPedalConfig config;
    std::string error;
    QTemporaryDir folder;
    if (!window.Applier().ReadConfig(config, error) || !folder.isValid()) return false;
    config.savedAt = UtcTimestamp();
    config.structures[siRudder][8] = 35;
    config.structures[siRudder][9] = 20;
    config.structures[siLeftBrake][5] ^= 0x08;
    config.structures[siGlobal][15] ^= 0x01;
    TChosenFile chosen;
    chosen.path = folder.filePath(QStringLiteral("qzr-pedals-1234-2026-12-12.json"));
    SaveConfigFile(QFile::encodeName(chosen.path).toStdString(), config);
    window.SetFileDialogs(&chosen);

    bool ok = true;
    WhenModalOpens(&window, [&](QWidget& preview) {
        ok = Save(preview, dir, "config-preview.png") && ok;
        // The apply runs under this callback's caller: wait for its stage without blocking it.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&ok, &dir, &window, poll] {
            auto* progress = static_cast<TfmApplyProgress*>(window.findChild<QWidget*>(QStringLiteral("fmApplyProgress")));
            if (!progress || !progress->lbStage->text().contains(QString::fromUtf8("ожидание"))) return;
            poll->stop();
            ok = Save(*progress, dir, "config-progress.png") && ok;
            WhenModalOpens(&window, [](QWidget& report) { static_cast<QDialog&>(report).accept(); });
        });
        poll->start(50);
        preview.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    });
    window.btnLoadFromFileClick();

    // The same file as saved from other pedals: what is kept, and the choice to take their words.
    config.structures[siGlobal][4] ^= 0x07;
    config.structures[siRudder][10] ^= 0x31;
    SaveConfigFile(QFile::encodeName(chosen.path).toStdString(), config);
    WhenModalOpens(&window, [&](QWidget& preview) {
        ok = Save(preview, dir, "config-preview-other-unit.png") && ok;
        static_cast<QDialog&>(preview).reject();
    });
    window.btnLoadFromFileClick();
    window.SetFileDialogs(nullptr);
    return ok;
}

// Backups as an evening of tuning leaves them, one of them damaged, beside the one the file's
// apply above kept: backup-list.png lists them, backup-preview.png previews bringing back the
// one kept before the factory reset.
bool SaveBackupDialogs(TfmQZR_Rdr_CP_Main& window, const QDir& dir) {
    std::string error;
    std::optional<TBackupStore> store = window.Backups().Store(error);
    TBackupContent content;
    if (!store || !window.Applier().ReadAll(content.config.structures, error)) return false;
    content.config.programVersion = QZR_PROGRAM_VERSION;
    content.config.featureReportLength = 17;
    const auto keep = [&](const char* time, const char* reason, std::bitset<StructureCount> held) {
        store->Now = [time] { return std::string(time); };
        content.config.savedAt = time;
        content.reason = reason;
        content.config.present = held;
        store->Keep(content);
    };
    const std::bitset<StructureCount> all = std::bitset<StructureCount>().set();
    content.config.structures[siRudder][8] = 25;
    keep("2026-12-12T18:40:00Z", "axis-dialog", std::bitset<StructureCount>().set(siGlobal).set(siRudder));
    content.config.structures[siGlobal][15] ^= 0x01;
    keep("2026-12-12T19:05:00Z", "global", std::bitset<StructureCount>().set(siGlobal));
    content.config.structures[siRudder][9] = 30;
    content.config.structures[siLeftBrake][8] = 40;
    content.config.structures[siRightBrake][5] ^= 0x08;
    keep("2026-12-12T21:15:00Z", "factory-reset", all);
    const std::string damaged = store->LastWritten();
    std::ifstream in(damaged, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::string serial = std::to_string(UnitIdentityOf(content.config.structures[siGlobal]).UID_SerN);
    std::ofstream((QDir(QString::fromLocal8Bit(store->Folder())).filePath(QString::fromStdString(serial + "-20261212T183000Z.json"))).toLocal8Bit().toStdString(),
                  std::ios::binary)
        << text.substr(0, text.size() / 3);

    bool ok = true;
    WhenModalOpens(&window, [&](QWidget& list) {
        ok = Save(list, dir, "backup-list.png") && ok;
        auto* tree = list.findChild<QTreeWidget*>(QStringLiteral("tvBackups"));
        const QList<QTreeWidgetItem*> reset = tree->findItems(QString::fromUtf8("Установки по умолчанию"), Qt::MatchExactly, 1);
        if (!reset.isEmpty()) tree->setCurrentItem(reset.first());
        WhenModalOpens(&list, [&](QWidget& preview) {
            ok = Save(preview, dir, "backup-preview.png") && ok;
            static_cast<QDialog&>(preview).reject();
        });
        list.findChild<QPushButton*>(QStringLiteral("btnPreview"))->click();
    });
    window.btnRestoreBackupClick();
    return ok;
}

// The axis check on pedals that rest with a noisy, spiking left brake and are then pressed,
// the rudder short of its ends: axis-check-intro.png, axis-check-rest.png and
// axis-check-sweep.png (the countdown), axis-check-results.png (the left brake) and
// axis-check-results-rudder.png, and axis-check-advice.png (the advice in the preview).
bool SaveAxisCheck(TfmQZR_Rdr_CP_Main& window, sim::TEmulatedPedals& pedals, const QDir& dir) {
    bool ok = true;
    QPointer<TfmAxisCheck> check;
    sim::TNoisyRest noise;
    int sweepStep = 0;
    QTimer motion;
    QObject::connect(&motion, &QTimer::timeout, [&] {
        if (check && check->Stage() == TfmAxisCheck::TStage::Sweep) {
            const double phase = std::abs(std::fmod(sweepStep++ / 150.0, 2.0) - 1.0);
            pedals.SetAxes(uint16_t(std::lround((0.04 + 0.92 * phase) * 4095)), uint16_t(std::lround(phase * 1023)),
                           uint16_t(std::lround((1 - phase) * 1023)));
        } else {
            noise.Move(pedals);
        }
    });
    motion.start(5);
    const auto stageFor = [&](TfmAxisCheck::TStage stage, int ms) {
        WaitUntil([&] { return check && check->Stage() == stage; }, 20000);
        WaitUntil([] { return false; }, ms);
    };
    WhenModalOpens(&window, [&](QWidget& dialog) {
        check = static_cast<TfmAxisCheck*>(&dialog);
        ok = Save(dialog, dir, "axis-check-intro.png") && ok;
        check->SetDurations(4000, 4000);
        check->btnStart->click();
        stageFor(TfmAxisCheck::TStage::Rest, 1200);
        ok = Save(dialog, dir, "axis-check-rest.png") && ok;
        stageFor(TfmAxisCheck::TStage::Sweep, 1200);
        ok = Save(dialog, dir, "axis-check-sweep.png") && ok;
        stageFor(TfmAxisCheck::TStage::Results, 100);
        check->tabAxes->setCurrentIndex(1);
        WaitUntil([] { return false; }, 100);
        ok = Save(dialog, dir, "axis-check-results.png") && ok;
        check->tabAxes->setCurrentIndex(0);
        WaitUntil([] { return false; }, 100);
        ok = Save(dialog, dir, "axis-check-results-rudder.png") && ok;
        WhenModalOpens(&dialog, [&](QWidget& preview) {
            ok = Save(preview, dir, "axis-check-advice.png") && ok;
            static_cast<QDialog&>(preview).reject();
        });
        check->btnApplyAdvice->click();
        check->accept();
    });
    window.btnAxisCheckClick();
    return ok && !check;
}

// QZR_SCREENSHOT_PALETTE=dark starts the windows as under a dark desktop theme;
// QZR_SCREENSHOT_FONT=fallback as on a desktop without Tahoma.
void ImitateDesktopSettings(QApplication& application) {
    if (qEnvironmentVariable("QZR_SCREENSHOT_PALETTE") == QLatin1String("dark")) {
        QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::HighlightedText})
            dark.setColor(role, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
        dark.setColor(QPalette::AlternateBase, QColor(0x2C, 0x2C, 0x2C));
        dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        application.setPalette(dark);
    }
    if (qEnvironmentVariable("QZR_SCREENSHOT_FONT") == QLatin1String("fallback")) ForceFallbackUiFont(true);
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    ImitateDesktopSettings(application);
    PrepareApplication(application);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) return 1;

    TQtEventPoster poster;
    sim::TSimulatedPlatform platform(poster);
    std::shared_ptr<sim::TEmulatedPedals> pedals = platform.PlugPedals();
    auto mainWindow = CreateProgramWindows(platform);
    // The backups the screenshots' writes keep, and those made up for the list, go nowhere else.
    QTemporaryDir backups;
    mainWindow->Backups().SetFolder(QFile::encodeName(backups.path()).toStdString());
    TFirstPaint firstPaint(clock);
    mainWindow->installEventFilter(&firstPaint);
    mainWindow->show();
    WaitUntil([&] { return mainWindow->lbStatus->text() == QString::fromUtf8("Подключены"); }, 3000);
    WaitUntil([&] { return firstPaint.ms >= 0; }, 3000);
    std::printf("start-up: main window first painted after %lld ms; resident memory %.1f MB\n",
                static_cast<long long>(firstPaint.ms), ResidentKiB() / 1024.0);
    // The rudder a little to the right, the left brake pressed a third of the way.
    pedals->SetAxes(2600, 340, 0);
    WaitUntil([] { return false; }, 100);

    bool ok = Save(*mainWindow, dir, "main-window.png");
    TfmAxisConf& axisConf = *mainWindow->fmAxisConf;
    WhenModalOpens(mainWindow.get(), [&](QWidget& dialog) {
        ok = Save(dialog, dir, "axis-dialog.png") && ok;
        WhenModalOpens(&dialog, [&](QWidget& pick) {
            ok = Save(pick, dir, "pick-dialog.png") && ok;
            static_cast<QDialog&>(pick).reject();
        });
        axisConf.cdNStructConfUsage_HIDUsage->RunPick();
        static_cast<QDialog&>(dialog).reject();
    });
    axisConf.ShowForAxis(1);
    WhenModalOpens(mainWindow.get(), [&](QWidget& dialog) {
        ok = Save(dialog, dir, "axis-dialog-rudder.png") && ok;
        static_cast<QDialog&>(dialog).reject();
    });
    axisConf.ShowForAxis(0);
    ok = SaveConfigDialogs(*mainWindow, dir) && ok;
    ok = SaveBackupDialogs(*mainWindow, dir) && ok;
    ok = SaveAxisCheck(*mainWindow, *pedals, dir) && ok;
    ok = SaveSituations(dir) && ok;
    return ok ? 0 : 1;
}
