/*
 * Holds the captions the windows show for record fields, as tables of field, group and caption.
 * The global rows are one static list. The axis rows are built once per wording by AxisRows: the
 * rudder and brake lists differ only in the bit-depth range and the two dead-zone rows. CaptionOf
 * looks a field up by name in whichever table it is given.
 */
#include "records/FieldCaptions.h"

#include <cstring>

namespace qzr {

// The axis rows carry these same pointers as their group, so a group can be recognised by
// comparing against these constants.
const char* const FilterGroupCaption = "Управление цифровым фильтром";
const char* const ZoneGroupCaption = "Управление мертвыми зонами";
const char* const LedGroupCaption = "Управление светодиодами";

namespace {

// Row order is the order the dialog shows. rudder picks the wording of the three rows whose
// meaning differs between the rudder and the brakes.
std::vector<TFieldCaption> AxisRows(bool rudder) {
    return {
        {"ConfUsage_ON", "", "Вкл"},
        {"ConfUsage_HIDUsagePageCalc", "", "Тип оси"},
        {"HID_UsageCalc", "", "Имя оси"},
        {"Precision_Axis", "", rudder ? "Разрядность (бит) 8-12" : "Разрядность (бит) 8-10"},
        {"Precision_AxisCalc", "", "Разрядность (ед.)"},
        {"ConfUsage_Inverted", "", "Инверсия"},
        {"ConfUsage_Revers", "", "Реверс"},
        {"ConfUsage_Centered", "", "С центром"},
        {"CentCalibFiltr_MF", FilterGroupCaption, "Мажоритарный фильтр"},
        {"CentCalibFiltr_DF", FilterGroupCaption, "Динамический фильтр"},
        {"CentCalibFiltr_Filter", FilterGroupCaption, "Степень фильтра"},
        {"DeadZoneLow", ZoneGroupCaption, rudder ? "Центральная (х0,1%) 0-255" : "Начальная (х0,1%) 0-255"},
        {"DeadZoneLowCalcPerc", ZoneGroupCaption, "Значение (%)"},
        {"DeadZoneLowCalc", ZoneGroupCaption, "Значение (ед)"},
        {"DeadZoneHigh", ZoneGroupCaption, rudder ? "Крайние (х0,1%) 0-255" : "Конечная (х0,1%) 0-255"},
        {"DeadZoneHighCalcPerc", ZoneGroupCaption, "Значение (%)"},
        {"DeadZoneHighCalc", ZoneGroupCaption, "Значение (ед)"},
        {"AUX_LedOn", LedGroupCaption, "Вкл"},
        {"Zic", LedGroupCaption, "Зона индикации ( х 0,1%) 0-255"},
        {"ZicCalcPerc", LedGroupCaption, "Зона индикации (%)"},
        {"ZicCalc", LedGroupCaption, "Зона индикации (ед.)"},
    };
}

} // namespace

// A function-local static, built on the first call and returned by reference for the rest of the
// run.
const std::vector<TFieldCaption>& GlobalFieldCaptions() {
    static const std::vector<TFieldCaption> rows = {
        {"DevConf_MF", "", "Мажоритарный фильтр"},
        {"DevConf_DF", "", "Динамический фильтр"},
        {"DevConf_AxesAuto", "", "Автоопределение осей"},
        {"DevConf_CalibrModeCalc", "", "Режим работы"},
    };
    return rows;
}

// Only N 0 gets the rudder wording; any other N, including values above 2, gets the brake rows.
const std::vector<TFieldCaption>& AxisFieldCaptions(uint8_t N) {
    static const std::vector<TFieldCaption> rudder = AxisRows(true);
    static const std::vector<TFieldCaption> brake = AxisRows(false);
    return N == 0 ? rudder : brake;
}

// A linear scan that returns the first row whose field matches by strcmp. field must not be null.
const char* CaptionOf(const std::vector<TFieldCaption>& captions, const char* field) {
    for (const TFieldCaption& row : captions)
        if (std::strcmp(row.field, field) == 0) return row.caption;
    return "";
}

} // namespace qzr
