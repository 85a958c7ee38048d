/*
 * Turns a structure's field changes into rows for the windows. ChangeRows lists the captioned
 * fields first, in caption order, then uncaptioned fields under their own names, and shows byte
 * and code fields from GlobalTold or AxisTold only when nothing else changed. KeptRows lists what
 * an apply keeps from the pedals, each with the reason KeptReason picks, and ShownValue formats
 * values with their units.
 */
#include "config/ChangeRows.h"

#include <algorithm>

#include "records/FieldCaptions.h"

namespace qzr {

namespace {

// Bytes and codes that the captioned fields (or the flags beside them) already tell.
const std::vector<std::string> GlobalTold = {"DevConf", "DevConf_CalibrMode"};
const std::vector<std::string> AxisTold = {"ConfUsage", "ConfUsage_HIDUsagePage", "HID_Usage",
                                           "Precision", "CentCalibFiltr", "AUX"};

// Linear search; the name lists are short.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::vector<std::string> IdentityWords = {"UID_SerN", "UID_3", "UID_5", "UID_7", "DevID"};

// Checked in order: a unit word first, then the identity words, then CRC, and any other kept
// member gets the general reason.
std::string KeptReason(const TKeptMember& member) {
    if (member.unitWord) return "собственное слово этих педалей";
    if (Contains(IdentityWords, member.name)) return "личность этих педалей";
    if (member.name == "CRC") return "контрольную сумму считает контроллер";
    return "не записывается из файла";
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first, so compare never starts before the text's beginning.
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
    // Empty text becomes a dash, and "True" and "False" become yes and no before any unit is
    // considered, so a flag never gets a unit.
    if (text.empty()) return "—";
    if (text == "True") return "да";
    if (text == "False") return "нет";
    // A name ending in CalcPerc gets a percent sign: "2,5" becomes "2,5 %".
    if (EndsWith(field, "CalcPerc")) return text + " %";
    // rfind(x, 0) == 0 tests a prefix: only DeadZone…Calc, Zic…Calc and Precision_AxisCalc get the
    // unit, and other …Calc fields stay bare.
    if (EndsWith(field, "Calc") && (field.rfind("DeadZone", 0) == 0 || field.rfind("Zic", 0) == 0 ||
                                    field == "Precision_AxisCalc"))
        return text + " ед.";
    return text;
}

std::vector<TChangeRow> ChangeRows(size_t index, const std::vector<TFieldChange>& changes) {
    const std::vector<TFieldCaption>& shown =
        index == siGlobal ? GlobalFieldCaptions() : AxisFieldCaptions(uint8_t(index - siRudder));
    const std::vector<std::string>& told = index == siGlobal ? GlobalTold : AxisTold;
    std::vector<TChangeRow> rows;
    // Captioned rows follow the order of the captions list, not the order of the changes.
    for (const TFieldCaption& field : shown)
        if (const TFieldChange* change = ChangeOf(changes, field.field))
            rows.push_back(RowOf(field.group, field.caption, *change));
    std::vector<TChangeRow> others, toldOnly;
    for (const TFieldChange& change : changes) {
        const bool isShown = std::any_of(shown.begin(), shown.end(),
                                         [&](const TFieldCaption& f) { return change.name == f.field; });
        if (isShown) continue;
        (Contains(told, change.name) ? toldOnly : others).push_back(RowOf("", change.name.c_str(), change));
    }
    rows.insert(rows.end(), others.begin(), others.end());
    // Told rows appear only when no other row exists, so a change seen only in bytes or codes
    // still shows; otherwise they are dropped.
    if (rows.empty()) rows = toldOnly;
    return rows;
}

std::vector<TKeptRow> KeptRows(const TStructurePlan& structure) {
    if (!structure.inFile)
        return {{"все поля", "как у педалей", "нет", "не прочитана при резервном копировании"}};
    std::vector<TKeptRow> rows;
    for (const TKeptMember& member : structure.kept)
        rows.push_back({member.name, std::to_string(member.pedalsValue), std::to_string(member.fileValue),
                        KeptReason(member)});
    return rows;
}

} // namespace qzr
