/*
 * Linux rows for the status-hint test: for each staged situation, a fragment the hint must contain
 * and a command it offers to copy.
 */
#include <string>

#include "StatusHintCases.h"
#include "link/ConnectionHints.h"

QList<TSystemHintCase> SystemHintCases() {
    // Writes the rule file through sudo tee, then reloads udev so the rule applies.
    const QString rule = QString::fromStdString(std::string("echo '") + qzr::PedalsUdevRule +
                                                "' | sudo tee /etc/udev/rules.d/" + qzr::PedalsUdevRuleFile +
                                                " && sudo udevadm control --reload");
    return {
        {"no-access", QString::fromUtf8("у вас нет прав на работу с ними"), rule},
        {"busy", QString::fromUtf8("заняты другой программой"), ""},
        {"no-hidraw", QString::fromUtf8("нет ни одного HID-устройства"), "sudo modprobe hidraw"},
    };
}
