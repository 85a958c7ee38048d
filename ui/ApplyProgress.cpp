/*
 * Shows an apply's stage as text and a progress bar, with one button that asks the applier to stop
 * after the structure it is writing. The bar stays a busy indicator until a progress report gives
 * how many structures are to be written. From then on ShowProgress maps each stage onto 2 *
 * toWrite + 1 steps. Closing the window does nothing.
 */
#include "ui/ApplyProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/ApplyTexts.h"

namespace qzr {

TfmApplyProgress::TfmApplyProgress(QWidget* parent) : QDialog(parent) {
    setObjectName("fmApplyProgress");
    setWindowTitle(QString::fromUtf8("Запись настроек в педали"));
    // Only the title hint is kept beside the customize hint, so the title bar offers no close,
    // minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(440);

    lbStage = new QLabel(QString::fromStdString(ProgressText({TApplyStage::Reading})), this);
    lbStage->setObjectName("lbStage");
    pbApply = new QProgressBar(this);
    pbApply->setObjectName("pbApply");
    // A range of 0..0 shows a busy bar while the count of structures is still unknown.
    pbApply->setRange(0, 0);
    pbApply->setTextVisible(false);
    btnStop = new QPushButton(QString::fromUtf8("Остановить после этой структуры"), this);
    btnStop->setObjectName("btnStop");
    connect(btnStop, &QPushButton::clicked, this, [this] {
        // The button is disabled on its first press, so OnStop is called at most once; OnStop may
        // be left empty.
        btnStop->setEnabled(false);
        if (OnStop) OnStop();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbStage);
    layout->addWidget(pbApply);
    layout->addLayout(buttons);
}

// Written structures count one step, the wait for the reboot after each another.
void TfmApplyProgress::ShowProgress(const TApplyProgress& progress) {
    lbStage->setText(QString::fromStdString(ProgressText(progress)));
    // While toWrite is zero the bar keeps its busy range and only the stage text changes.
    if (progress.toWrite <= 0) return;
    pbApply->setRange(0, 2 * progress.toWrite + 1);
    // With toWrite = 3 the range is 0..7: Writing with written = 2 gives 4, WaitingForReboot with
    // written = 2 gives 3, and Verifying gives 6.
    const int steps = progress.stage == TApplyStage::Writing            ? 2 * progress.written
                      : progress.stage == TApplyStage::WaitingForReboot ? 2 * progress.written - 1
                      : progress.stage == TApplyStage::Verifying        ? 2 * progress.toWrite
                                                                        : 0;
    pbApply->setValue(steps);
}

// Close events are ignored, so the dialog cannot be dismissed in the middle of a write.
void TfmApplyProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

} // namespace qzr
