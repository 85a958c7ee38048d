#pragma once
// "Проверка осей": records the pedals at rest and while each pedal is pressed fully, with a
// countdown and what to do, then shows per axis its values over time (the configured dead
// zones shaded, the spikes marked), a histogram of its values at rest, the figures, the
// verdict and the advice; saves the recordings and applies the advice through the preview and
// the apply engine of the configuration file.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <memory>

#include "config/StructureLayout.h"
#include "diagnostics/Analysis.h"
#include "diagnostics/AxisRecorder.h"
#include "hid/HidInputReader.h"
#include "ui/WaitableNotifier.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace qzr {

class IFileDialogs;
class IUserMessages;
class TAxisTracePlot;
class TConfigApplier;
class TConfigFileActions;
class TPedalConnection;
class TValueHistogram;

class TfmAxisCheck : public QDialog {
public:
    struct TServices {
        IHidPlatform& platform;
        TPedalConnection& connection;
        TConfigApplier& applier;
        TConfigFileActions& actions;
        IFileDialogs& dialogs;
        IUserMessages& messages;
    };
    TfmAxisCheck(const TServices& services, QWidget* parent);
    ~TfmAxisCheck() override;

    enum class TStage { Intro, Rest, Sweep, Results };
    TStage Stage() const { return stage_; }
    // How long each recording lasts: 10 and 15 seconds unless a test asks for less.
    void SetDurations(int restMs, int sweepMs);
    const diag::TCheckReport& RestReport() const { return restReport_; }
    const diag::TCheckReport& SweepReport() const { return sweepReport_; }
    // Per axis tab: the plot and the histogram.
    TAxisTracePlot* Plot(int tab) const;
    TValueHistogram* Histogram(int tab) const;
    QTreeWidget* Figures(int tab) const;

    QStackedWidget* stStages;
    QLabel* lbIntro;
    QLabel* lbInstruction;
    QLabel* lbCountdown;
    QProgressBar* pbCountdown;
    QLabel* lbSummary;
    QTabWidget* tabAxes;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QPushButton* btnSaveRecording;
    QPushButton* btnApplyAdvice;
    QPushButton* btnRepeat;
    QPushButton* btnClose;

private:
    QWidget* CreateIntroPage();
    QWidget* CreateRecordingPage();
    QWidget* CreateResultsPage();
    void Start();
    bool OpenInput();
    // Reads what is pending; false when the pedals have gone and the check was abandoned.
    bool DrainInput();
    void CloseInput();
    void StartStage(TStage stage);
    void Tick();
    void FinishStage();
    void Abandon(const std::string& why);
    void ShowResults();
    QWidget* CreateAxisTab(size_t pedalAxis);
    void SaveRecordings();
    void ApplyAdvice();
    int StageDurationMs() const;

    TServices services_;
    TStage stage_ = TStage::Intro;
    int restMs_ = 10000;
    int sweepMs_ = 15000;
    std::array<TStructureBytes, StructureCount> pedals_{};
    THidInputReader reader_;
    std::unique_ptr<TWaitableNotifier> notifier_;
    diag::TAxisRecorder recorder_;
    QElapsedTimer clock_;        // the reports' time
    QElapsedTimer stageClock_;
    QTimer countdown_;
    QTimer gather_;              // the reader's rest between reads
    diag::TRecording rest_, sweep_;
    diag::TCheckReport restReport_, sweepReport_;
};

} // namespace qzr
