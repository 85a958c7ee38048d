/*
 * Linux texts and checks behind the connection hints. The udev rule string and its file name feed
 * both the install command offered to the user and the check for an installed rule. UnopenableText
 * picks its text by the errno of the failed open.
 */
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "link/ConnectionHints.h"
#include "link/SystemHints.h"

namespace qzr {

const char* const PedalsUdevRule =
    R"(SUBSYSTEM=="hidraw", ATTRS{idVendor}=="16c0", ATTRS{idProduct}=="0612", TAG+="uaccess")";
const char* const PedalsUdevRuleFile = "70-qzr-rudder-pedals.rules";

namespace {

// Searched in this order; a regular file with the rule's name in any one of them counts as
// installed.
const char* const UdevRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                       "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

// The rule is piped through sudo tee into the first folder, then udev reloads its rules. The rule
// holds only double quotes, so wrapping it in single quotes keeps it whole for the shell.
std::string InstallRuleCommand() {
    return std::string("echo '") + PedalsUdevRule + "' | sudo tee /etc/udev/rules.d/" +
           PedalsUdevRuleFile + " && sudo udevadm control --reload";
}

// With the rule already installed, access comes with the next plug-in, so only a replug is asked
// for; otherwise the install command is shown.
std::string NoAccessText(const std::string& node, bool ruleInstalled) {
    if (ruleInstalled)
        return "Педали подключены, но у вас пока нет прав на работу с ними (" + node +
               "). Правило udev для педалей установлено: отключите педали и подключите их снова.";
    return "Педали подключены, но у вас нет прав на работу с ними (" + node +
           "). Чтобы дать права, выполните в терминале команду\n\n" + InstallRuleCommand() +
           "\n\nи переподключите педали.";
}

} // namespace

namespace hints {

std::string UnlistedText() {
    return "Не удалось получить список HID-устройств от udev. Проверьте, что служба "
           "systemd-udevd запущена.";
}

std::string NoInterfaceText() {
    return "В системе нет ни одного HID-устройства (/dev/hidraw*). Подключите педали; если "
           "они подключены, загрузите драйвер hidraw командой\n\nsudo modprobe hidraw";
}

std::string UnopenableText(const TDeviceDiagnosis& diagnosis, bool ruleInstalled) {
    const std::string& node = diagnosis.node;
    // EACCES and EPERM mean no rights; ENOENT, ENODEV and ENXIO mean the node vanished; any other
    // errno is shown by name.
    switch (diagnosis.error) {
    case EACCES:
    case EPERM:
        return NoAccessText(node, ruleInstalled);
    case EBUSY:
        return "Педали подключены, но заняты другой программой (" + node +
               "). Закройте её и переподключите педали.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "Педали отключились, пока программа к ним обращалась (" + node +
               "). Подключите их снова.";
    default:
        return "Педали подключены, но открыть их не удалось (" + node + ": " +
               ErrnoName(diagnosis.error) + "). Переподключите педали.";
    }
}

std::string NotificationDownCause() { return "наблюдение udev не запустилось"; }

} // namespace hints

bool PedalsUdevRuleInstalled() {
    for (const char* folder : UdevRuleFolders) {
        struct stat status{};
        const std::string path = std::string(folder) + "/" + PedalsUdevRuleFile;
        // stat follows symbolic links; S_ISREG rejects directories and other non-regular entries.
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return true;
    }
    return false;
}

std::string ErrnoName(int error) {
    // strerrorname_np gives null for a number with no name, so 9999 becomes "errno 9999".
    const char* name = ::strerrorname_np(error);
    return name != nullptr ? name : "errno " + std::to_string(error);
}

} // namespace qzr
