#pragma once
// The progress of an apply: which structure is written, and the wait for the controller's
// reboot. Shown without a modal loop of its own: the apply's waits keep the event loop
// running, and the main window disables its other actions meanwhile. Not modal, so the main
// window's close box still reaches the main window, which asks first.
#include <QDialog>

#include "config/ConfigApplier.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qzr {

class TfmApplyProgress : public QDialog {
public:
    explicit TfmApplyProgress(QWidget* parent);

    void ShowProgress(const TApplyProgress& progress);
    // Pressed "Остановить": the applier finishes the structure it writes and stops.
    std::function<void()> OnStop;

    QLabel* lbStage;
    QProgressBar* pbApply;
    QPushButton* btnStop;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}   // Escape does not hide the progress of a write
};

} // namespace qzr
