/*
 * Windows rows for the status-hint test: Windows wording per situation, and no command to copy.
 */
#include "StatusHintCases.h"

QList<TSystemHintCase> SystemHintCases() {
    return {
        {"no-access", QString::fromUtf8("доступ запрещён"), ""},
        {"busy", QString::fromUtf8("другая программа открыла их монопольно"), ""},
        {"no-hidraw", QString::fromUtf8("нет ни одного HID-устройства"), ""},
    };
}
