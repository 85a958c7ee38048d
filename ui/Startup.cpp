/*
 * Starts the program in a fixed order. It checks the display, then builds the QApplication, then
 * applies identity, translation, theme and font. It then makes the HID platform from the caller's
 * factory and creates the main window with its two dialogs. Last, it shows the main window and
 * enters the event loop. Because the platform is declared before the window in RunProgram, it is
 * destroyed after the window on return.
 */
#include "ui/Startup.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

#include "records/RecordSet.h"
#include "ui/AfterFirstFrame.h"
#include "ui/AppFont.h"
#include "ui/AppPalette.h"
#include "ui/AxisConf.h"
#include "ui/DesktopIdentity.h"
#include "ui/QZR_RDR_Main.h"
#include "ui/QtServices.h"
#include "ui/RubrWindow.h"

namespace qzr {

std::unique_ptr<TfmQZR_Rdr_CP_Main> CreateProgramWindows(IHidPlatform& platform) {
    auto main = std::make_unique<TfmQZR_Rdr_CP_Main>(platform);
    // Parented to the main window, so Qt deletes it with the window; the raw pointer is not owned
    // here.
    auto* rubr = new TfmRubr(main.get());
    main->SetClassifier(rubr);
    // The axis dialog takes rubr->Rubr(), so the classifier dialog has to be created first.
    auto* axisConf = new TfmAxisConf(main->Axes(), main->AxisSource(), rubr->Rubr(), main.get());
    main->SetAxisDialog(axisConf);
    // The classifier is filled above, before the first announcement can be handled; the
    // hidden engineering page and the axis dialog's rows wait until the main window is seen.
    RunAfterFirstFrame(*main, [window = main.get(), axisConf] {
        // These wait until after the first frame, so the main window is shown before they are
        // built.
        window->Engineering();
        axisConf->BuildRows();
    });
    return main;
}

void PrepareApplication(QApplication& application) {
    LoadRussianTranslation(application);
    ApplyLightTheme(application);
    ApplyUiFont(application);
    const QString separator = QLocale::system().decimalPoint();
    // Only a single ASCII character, such as ',' or '.', is passed on; any other locale separator
    // leaves the setting as it was.
    if (separator.size() == 1 && separator.at(0).unicode() < 0x80)
        SetDecimalSeparator(static_cast<char>(separator.at(0).unicode()));
}

int RunProgram(int argc, char** argv, const TPlatformFactory& makePlatform, bool virtualPedals) {
    // Exit status 1, decided before QApplication is constructed.
    if (!DisplayAvailable(argc, argv)) return 1;
    QApplication application(argc, argv);
    ApplyDesktopIdentity(application);
    PrepareApplication(application);

    // This poster is the one handed to the factory. It has no state, so it can be a different
    // object from the main window's own poster.
    TQtEventPoster poster;
    std::unique_ptr<IHidPlatform> platform = makePlatform(poster);
    std::unique_ptr<TfmQZR_Rdr_CP_Main> mainWindow = CreateProgramWindows(*platform);
    // Set right after the windows are created, before the event loop has run anything.
    mainWindow->Backups().SetDemo(virtualPedals);
    // Top-left of the primary screen's available area; the window is not moved when there is no
    // primary screen.
    if (QScreen* screen = application.primaryScreen()) mainWindow->move(screen->availableGeometry().topLeft());
    mainWindow->show();
    return application.exec();
}

} // namespace qzr
