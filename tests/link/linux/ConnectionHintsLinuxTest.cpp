// The hints in Linux's words: udev, hidraw, errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "link/ConnectionHints.h"
#include "tests/link/PedalConnectionFixture.h"

namespace qzr {
namespace {

// Why the pedals are not connected: the hint that goes under the status, for each situation,
// with the status, the panels and the silence on the bus exactly as without any pedals.
TEST_F(PedalConnectionTest, HintTellsWhyThePedalsAreNotConnected) {
    // The command the user is told to run: it writes PedalsUdevRule into a rules file through sudo
    // tee and then reloads udev.
    const std::string rule = std::string("echo '") + PedalsUdevRule +
                             "' | sudo tee /etc/udev/rules.d/70-qzr-rudder-pedals.rules"
                             " && sudo udevadm control --reload";
    // Appended to the hint of every case below.
    const std::string details = "\n\nПодробности покажет команда\nqzr-hidinfo";
    struct Case {
        const char* name;
        TStage stage;
        bool ruleInstalled;
        std::string hint;
    };
    // Each stage prepares the bus before the start. RefusingPedals with an errno makes opening the
    // pedals fail with that code. The rule flag says whether the udev rule counts as installed,
    // which changes the EACCES text.
    const auto refusingPedals = RefusingPedals;
    const Case cases[] = {
        {"no access, no rule", refusingPedals(EACCES), false,
         "Педали подключены, но у вас нет прав на работу с ними (/sim/hidraw1). Чтобы дать права, "
         "выполните в терминале команду\n\n" + rule + "\n\nи переподключите педали." + details},
        {"no access, rule installed", refusingPedals(EACCES), true,
         "Педали подключены, но у вас пока нет прав на работу с ними (/sim/hidraw1). Правило udev "
         "для педалей установлено: отключите педали и подключите их снова." + details},
        {"busy", refusingPedals(EBUSY), false,
         "Педали подключены, но заняты другой программой (/sim/hidraw1). Закройте её и "
         "переподключите педали." + details},
        {"gone", refusingPedals(ENODEV), false,
         "Педали отключились, пока программа к ним обращалась (/sim/hidraw1). Подключите их "
         "снова." + details},
        {"unidentified",
         [](TSimulatedPlatform& bus, auto&) { bus.PlugPedals()->identifyFails = true; }, false,
         "Педали подключены, но открыть их не удалось (/sim/hidraw1: EIO). Переподключите "
         "педали." + details},
        {"no pedals", [](TSimulatedPlatform& bus, auto&) { bus.PlugMouse(); }, false,
         "Педали не найдены. Подключите их к USB-порту компьютера." + details},
        {"no HID interface at all",
         [](TSimulatedPlatform& bus, const sim::TEmulatedHid& keyboard) { bus.Unplug(keyboard); },
         false,
         "В системе нет ни одного HID-устройства (/dev/hidraw*). Подключите педали; если они "
         "подключены, загрузите драйвер hidraw командой\n\nsudo modprobe hidraw" + details},
        {"listing fails", [](TSimulatedPlatform& bus, auto&) { bus.enumerationFails = true; }, false,
         "Не удалось получить список HID-устройств от udev. Проверьте, что служба systemd-udevd "
         "запущена." + details},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HintAfterStart applies the stage and the rule flag, starts the connection, and returns
        // the hint under the status.
        EXPECT_EQ(HintAfterStart(c.stage, c.ruleInstalled), c.hint);
    }
}

// Plug and unplug no longer reach the program: it says so from the start, connected or not.
TEST_F(PedalConnectionTest, HintNotesThatPlugAndUnplugGoUnseen) {
    const std::string note = "Программа не замечает подключения и отключения педалей: "
                             "наблюдение udev не запустилось. Подключив или отключив педали, "
                             "перезапустите программу.";
    for (bool withPedals : {true, false}) {
        SCOPED_TRACE(withPedals ? "with pedals" : "without pedals");
        connection.reset();
        HidCtl.reset();
        // The bus is local so that the notification error can be set before a controller is built
        // on it.
        TSimulatedPlatform bus{poster};
        bus.notificationError = "cannot open the udev netlink socket";
        std::shared_ptr<TEmulatedPedals> pedals;
        if (withPedals)
            pedals = bus.PlugPedals();
        else
            bus.PlugKeyboard();
        // Built by hand instead of through Start, so that the controller and the connection sit on
        // the local bus.
        HidCtl = std::make_unique<THidDeviceController>(bus, poster);
        connection = std::make_unique<TPedalConnection>(*HidCtl, state, channel, global);
        // The note is already in place before the poster runs, so it comes from construction and
        // not from a refresh.
        EXPECT_EQ(View().statusHint, note) << "said before the first refresh";
        EXPECT_EQ(View().statusText, "");
        poster.RunPending();
        ExpectConnected(withPedals);
        // Without pedals, the not-found hint and its details come first, then the note after a
        // blank line.
        EXPECT_EQ(View().statusHint,
                  withPedals ? note
                             : "Педали не найдены. Подключите их к USB-порту компьютера.\n\n"
                               "Подробности покажет команда\nqzr-hidinfo\n\n" + note);

        // The opposite plug change is made, but with notifications down the connection state must
        // not follow it.
        if (pedals)
            bus.Unplug(*pedals);
        else
            bus.PlugPedals();
        poster.RunPending();
        ExpectConnected(withPedals);   // unseen, as the note says
        // Both are dropped inside the loop because they refer to the local bus, which ends with
        // this iteration.
        connection.reset();
        HidCtl.reset();
    }
}

// The command in the hint writes the very rule that the package installs.
TEST(ConnectionHintsTest, RuleInTheCommandIsThePackagedRule) {
    // The rules file the package installs. Blank lines and lines starting with # are skipped,
    // which must leave exactly one rule equal to PedalsUdevRule.
    std::ifstream file(QZR_PACKAGED_UDEV_RULE);
    ASSERT_TRUE(file) << QZR_PACKAGED_UDEV_RULE;
    std::vector<std::string> rules;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            rules.push_back(line);
    EXPECT_EQ(rules, std::vector<std::string>{PedalsUdevRule});
    // The packaged path must also contain PedalsUdevRuleFile.
    EXPECT_NE(std::string(QZR_PACKAGED_UDEV_RULE).find(PedalsUdevRuleFile), std::string::npos);
}

TEST(ConnectionHintsTest, ErrnoNames) {
    EXPECT_EQ(ErrnoName(EACCES), "EACCES");
    EXPECT_EQ(ErrnoName(EBUSY), "EBUSY");
    // A code with no known name falls back to the word errno followed by the number.
    EXPECT_EQ(ErrnoName(100000), "errno 100000");
}

} // namespace
} // namespace qzr
