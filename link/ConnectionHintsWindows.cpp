/*
 * Windows texts for the connection hints. UnopenableText picks its text by the Windows error code
 * of the failed open. The udev-rule flag means nothing here and is ignored.
 */
#include <windows.h>

#include "link/ConnectionHints.h"
#include "link/SystemHints.h"

namespace qzr {

namespace {
// A device that has gone from the system (winerror.h of newer SDKs only).
constexpr int ErrorNoSuchDevice = 433;
} // namespace

namespace hints {

std::string UnlistedText() {
    return "Windows не выдала список HID-устройств (SetupAPI). Перезапустите программу; если "
           "это повторится, перезагрузите компьютер.";
}

std::string NoInterfaceText() {
    return "В системе нет ни одного HID-устройства. Подключите педали к USB-порту компьютера; "
           "если они подключены, проверьте их в Диспетчере устройств (раздел «Устройства HID»).";
}

// The rule flag is unnamed because Windows has no rule to advise on.
std::string UnopenableText(const TDeviceDiagnosis& diagnosis, bool) {
    const std::string& path = diagnosis.node;
    switch (diagnosis.error) {
    case ERROR_SHARING_VIOLATION:
        return "Педали подключены, но другая программа открыла их монопольно (" + path +
               "). Закройте её (например, другую программу настройки педалей) и переподключите "
               "педали.";
    case ERROR_ACCESS_DENIED:
        return "Педали подключены, но Windows не даёт их открыть: доступ запрещён (" + path +
               "). Закройте программы, которые могут работать с педалями, и переподключите "
               "педали; если это не поможет, запустите программу от имени администратора.";
    // All five codes give the same text: the device left while it was being opened.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ErrorNoSuchDevice:
    case ERROR_DEVICE_NOT_CONNECTED:
        return "Педали отключились, пока программа к ним обращалась (" + path +
               "). Подключите их снова.";
    // The code is printed in decimal, so an error of 31 reads "ошибка Windows 31".
    default:
        return "Педали подключены, но открыть их не удалось (" + path + ": ошибка Windows " +
               std::to_string(diagnosis.error) +
               "). Переподключите педали; если это не поможет, проверьте их в Диспетчере "
               "устройств.";
    }
}

std::string NotificationDownCause() { return "окно уведомлений Windows не создано"; }

} // namespace hints

// Windows gives every user the HID devices: there is no rule to install.
bool PedalsUdevRuleInstalled() { return false; }

} // namespace qzr
