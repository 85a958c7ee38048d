#include "config/ChangeRows.h"

#include <algorithm>

namespace qzr {

namespace {

struct TShownField {
    const char* field;
    const char* group;
    const char* caption;
};

const char* const FilterGroup = "Управление цифровым фильтром";
const char* const ZoneGroup = "Управление мертвыми зонами";
const char* const LedGroup = "Управление светодиодами";

const std::vector<TShownField> GlobalFields = {
    {"DevConf_MF", "", "Мажоритарный фильтр"},
    {"DevConf_DF", "", "Динамический фильтр"},
    {"DevConf_AxesAuto", "", "Автоопределение осей"},
    {"DevConf_CalibrModeCalc", "", "Режим работы"},
};

std::vector<TShownField> AxisFields(bool rudder) {
    return {
        {"ConfUsage_ON", "", "Вкл"},
        {"ConfUsage_HIDUsagePageCalc", "", "Тип оси"},
        {"HID_UsageCalc", "", "Имя оси"},
        {"Precision_Axis", "", rudder ? "Разрядность (бит) 8-12" : "Разрядность (бит) 8-10"},
        {"Precision_AxisCalc", "", "Разрядность (ед.)"},
        {"ConfUsage_Inverted", "", "Инверсия"},
        {"ConfUsage_Revers", "", "Реверс"},
        {"ConfUsage_Centered", "", "С центром"},
        {"CentCalibFiltr_MF", FilterGroup, "Мажоритарный фильтр"},
        {"CentCalibFiltr_DF", FilterGroup, "Динамический фильтр"},
        {"CentCalibFiltr_Filter", FilterGroup, "Степень фильтра"},
        {"DeadZoneLow", ZoneGroup, rudder ? "Центральная (х0,1%) 0-255" : "Начальная (х0,1%) 0-255"},
        {"DeadZoneLowCalcPerc", ZoneGroup, "Значение (%)"},
        {"DeadZoneLowCalc", ZoneGroup, "Значение (ед)"},
        {"DeadZoneHigh", ZoneGroup, rudder ? "Крайние (х0,1%) 0-255" : "Конечная (х0,1%) 0-255"},
        {"DeadZoneHighCalcPerc", ZoneGroup, "Значение (%)"},
        {"DeadZoneHighCalc", ZoneGroup, "Значение (ед)"},
        {"AUX_LedOn", LedGroup, "Вкл"},
        {"Zic", LedGroup, "Зона индикации ( х 0,1%) 0-255"},
        {"ZicCalcPerc", LedGroup, "Зона индикации (%)"},
        {"ZicCalc", LedGroup, "Зона индикации (ед.)"},
    };
}

// Bytes and codes that the fields above (or the flags beside them) already tell.
const std::vector<std::string> GlobalTold = {"DevConf", "DevConf_CalibrMode"};
const std::vector<std::string> AxisTold = {"ConfUsage", "ConfUsage_HIDUsagePage", "HID_Usage",
                                           "Precision", "CentCalibFiltr", "AUX"};

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::vector<std::string> IdentityWords = {"UID_SerN", "UID_3", "UID_5", "UID_7", "DevID"};

std::string KeptReason(const TKeptMember& member) {
    if (member.unitWord) return "собственное слово этих педалей";
    if (Contains(IdentityWords, member.name)) return "личность этих педалей";
    if (member.name == "CRC") return "контрольную сумму считает контроллер";
    return "не записывается из файла";
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const TFieldChange* ChangeOf(const std::vector<TFieldChange>& changes, const std::string& field) {
    for (const TFieldChange& change : changes)
        if (change.name == field) return &change;
    return nullptr;
}

TChangeRow RowOf(const char* group, const char* caption, const TFieldChange& change) {
    return {group, caption, ShownValue(change.name, change.oldText), ShownValue(change.name, change.newText)};
}

} // namespace

std::string ShownValue(const std::string& field, const std::string& text) {
    if (text.empty()) return "—";
    if (text == "True") return "да";
    if (text == "False") return "нет";
    if (EndsWith(field, "CalcPerc")) return text + " %";
    if (EndsWith(field, "Calc") && (field.rfind("DeadZone", 0) == 0 || field.rfind("Zic", 0) == 0 ||
                                    field == "Precision_AxisCalc"))
        return text + " ед.";
    return text;
}

std::vector<TChangeRow> ChangeRows(size_t index, const std::vector<TFieldChange>& changes) {
    const std::vector<TShownField> shown = index == siGlobal ? GlobalFields : AxisFields(index == siRudder);
    const std::vector<std::string>& told = index == siGlobal ? GlobalTold : AxisTold;
    std::vector<TChangeRow> rows;
    for (const TShownField& field : shown)
        if (const TFieldChange* change = ChangeOf(changes, field.field))
            rows.push_back(RowOf(field.group, field.caption, *change));
    std::vector<TChangeRow> others, toldOnly;
    for (const TFieldChange& change : changes) {
        const bool isShown = std::any_of(shown.begin(), shown.end(),
                                         [&](const TShownField& f) { return change.name == f.field; });
        if (isShown) continue;
        (Contains(told, change.name) ? toldOnly : others).push_back(RowOf("", change.name.c_str(), change));
    }
    rows.insert(rows.end(), others.begin(), others.end());
    if (rows.empty()) rows = toldOnly;
    return rows;
}

std::vector<TKeptRow> KeptRows(const std::vector<TKeptMember>& kept) {
    std::vector<TKeptRow> rows;
    for (const TKeptMember& member : kept)
        rows.push_back({member.name, std::to_string(member.pedalsValue), std::to_string(member.fileValue),
                        KeptReason(member)});
    return rows;
}

} // namespace qzr
