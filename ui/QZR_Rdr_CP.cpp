// QZR Rudder Control Panel: the pedals among the machine's HID devices.
#include "cli/StandardOptions.h"
#include "hid/SystemHidPlatform.h"
#include "ui/Startup.h"

namespace {

// The program's name and usage text, handed to the standard-option handling before any window
// exists.
const qzr::cli::TProgramInfo Info{
    "qzr-rudder-panel",
    "usage: qzr-rudder-panel [--help | --version] [Qt options]\n"
    "Configures the QZR USB rudder pedals (16c0:0612): reads the controller's settings,\n"
    "shows them, writes changes back, and starts calibration, reboot and factory reset.\n"
    "On Linux it needs a display (X11 or Wayland). When the pedals are not found, run\n"
    "qzr-hidinfo.\n"};

} // namespace

int main(int argc, char** argv) {
    // A value means a standard option was answered and the program ends with that status; no value
    // lets the windows start.
    if (const std::optional<int> status = qzr::cli::AnswerStandardOptions(argc, argv, Info))
        return *status;
    // The poster argument is not needed by the system platform. virtualPedals stays at its default
    // of false, so backups belong to the user's pedals.
    return qzr::RunProgram(argc, argv, [](qzr::IEventPoster&) { return qzr::MakeSystemHidPlatform(); });
}
