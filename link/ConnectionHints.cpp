#include "link/ConnectionHints.h"

#include "link/SystemHints.h"

namespace qzr {

std::string ExplainPedalsAbsence(const TDeviceDiagnosis& diagnosis, bool ruleInstalled) {
    switch (diagnosis.finding) {
    case TDeviceFinding::Usable:
        return {};
    case TDeviceFinding::Unlisted:
        return hints::UnlistedText();
    case TDeviceFinding::NoInterface:
        return hints::NoInterfaceText();
    case TDeviceFinding::Absent:
        return "Педали не найдены. Подключите их к USB-порту компьютера.";
    case TDeviceFinding::Unopenable:
        return hints::UnopenableText(diagnosis, ruleInstalled);
    }
    return {};
}

std::string HidinfoNote() {
    // The command on a line of its own, so that wrapping never splits it at its hyphen.
    return "Подробности покажет команда\nqzr-hidinfo";
}

std::string NotificationDownNote() {
    return "Программа не замечает подключения и отключения педалей: " + hints::NotificationDownCause() +
           ". Подключив или отключив педали, перезапустите программу.";
}

} // namespace qzr
