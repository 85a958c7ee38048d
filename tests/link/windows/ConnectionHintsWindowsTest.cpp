// The hints in Windows' words: its error codes, SetupAPI, the Device Manager.
#include <gtest/gtest.h>

#include <windows.h>

#include "link/ConnectionHints.h"
#include "tests/link/PedalConnectionFixture.h"

namespace qzr {
namespace {

TEST_F(PedalConnectionTest, HintTellsWhyThePedalsAreNotConnectedInWindowsWords) {
    const std::string details = "\n\nПодробности покажет команда\nqzr-hidinfo";
    // Only the sharing-violation case uses this text. The gone text below serves both the
    // not-connected and the file-not-found codes.
    const std::string held = "Педали подключены, но другая программа открыла их монопольно (/sim/hidraw1). "
                             "Закройте её (например, другую программу настройки педалей) и "
                             "переподключите педали." + details;
    const std::string gone = "Педали отключились, пока программа к ним обращалась (/sim/hidraw1). "
                             "Подключите их снова." + details;
    struct Case {
        const char* name;
        TStage stage;
        std::string hint;
    };
    // RefusingPedals makes opening the pedals fail with the given Windows error code. A code
    // without its own text appears by number, 31 for ERROR_GEN_FAILURE, and points to the Device
    // Manager.
    const Case cases[] = {
        {"held exclusively", RefusingPedals(ERROR_SHARING_VIOLATION), held},
        {"access denied", RefusingPedals(ERROR_ACCESS_DENIED),
         "Педали подключены, но Windows не даёт их открыть: доступ запрещён (/sim/hidraw1). "
         "Закройте программы, которые могут работать с педалями, и переподключите педали; если "
         "это не поможет, запустите программу от имени администратора." + details},
        {"gone", RefusingPedals(ERROR_DEVICE_NOT_CONNECTED), gone},
        {"path gone", RefusingPedals(ERROR_FILE_NOT_FOUND), gone},
        {"other error", RefusingPedals(ERROR_GEN_FAILURE),
         "Педали подключены, но открыть их не удалось (/sim/hidraw1: ошибка Windows 31). "
         "Переподключите педали; если это не поможет, проверьте их в Диспетчере устройств." + details},
        {"no pedals", [](TSimulatedPlatform& bus, auto&) { bus.PlugMouse(); },
         "Педали не найдены. Подключите их к USB-порту компьютера." + details},
        {"no HID interface at all",
         [](TSimulatedPlatform& bus, const sim::TEmulatedHid& keyboard) { bus.Unplug(keyboard); },
         "В системе нет ни одного HID-устройства. Подключите педали к USB-порту компьютера; если "
         "они подключены, проверьте их в Диспетчере устройств (раздел «Устройства HID»)." + details},
        {"listing fails", [](TSimulatedPlatform& bus, auto&) { bus.enumerationFails = true; },
         "Windows не выдала список HID-устройств (SetupAPI). Перезапустите программу; если это "
         "повторится, перезагрузите компьютер." + details},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule flag is false in every case, since Windows has no udev rule to install.
        EXPECT_EQ(HintAfterStart(c.stage, false), c.hint);
    }
}

// On Windows the note names the notification window instead of udev, and the udev rule check
// reports it as not installed.
TEST(ConnectionHintsTest, NotificationDownNoteNamesTheWindow) {
    EXPECT_EQ(NotificationDownNote(),
              "Программа не замечает подключения и отключения педалей: окно уведомлений Windows не "
              "создано. Подключив или отключив педали, перезапустите программу.");
    EXPECT_FALSE(PedalsUdevRuleInstalled());
}

} // namespace
} // namespace qzr
