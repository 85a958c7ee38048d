/*
 * Writes and reads the pedals' configuration as JSON. ConfigToText stores, for each structure, its
 * id, its bytes in hex and the decoded fields, along with a header, the unit identity and, for a
 * partial backup, the list of structures read. ConfigFromText parses strictly, checks the header,
 * takes every structure from its bytes, and refuses a file whose fields or unit disagree with
 * those bytes, so the bytes are what count. Every refusal throws EConfigFileError with a message
 * in Russian, and the save and load functions wrap these with AtomicFile's whole-file reads and
 * writes.
 */
#include "config/ConfigFile.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "config/AtomicFile.h"
#include "config/StructureCodec.h"

namespace qzr {

namespace {

using TJson = nlohmann::ordered_json;

// noreturn lets callers such as Parse end a catch block without a return.
[[noreturn]] void Refuse(const std::string& why) { throw EConfigFileError(why); }

std::string Quoted(const std::string& text) { return "«" + text + "»"; }

std::string StructureWhere(size_t index) {
    return std::string("Структура ") + Quoted(StructureKinds()[index].key) + ": ";
}

TJson VariantToJson(const TVariant& value) {
    return std::visit(
        [](const auto& v) -> TJson {
            using T = std::decay_t<decltype(v)>;
            // monostate becomes JSON null; every other alternative is converted by the library as
            // it is.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else
                return v;
        },
        value);
}

TJson FieldsOf(TStructureCodec& codec, size_t index, const TStructureBytes& bytes) {
    TJson fields = TJson::object();
    // ordered_json keeps the fields in the order the codec decodes them.
    for (const TFieldValue& field : codec.Decode(index, bytes))
        fields[field.name] = VariantToJson(field.value);
    return fields;
}

TJson UnitOf(const TUnitIdentity& unit) {
    return TJson{{"UID_SerN", unit.UID_SerN}, {"UID_3", unit.UID_3}, {"UID_5", unit.UID_5},
                 {"UID_7", unit.UID_7},       {"DevID", unit.DevID}};
}

// Line and column (from 1) of a byte position (from 1) of the text.
std::string PlaceOf(const std::string& text, size_t bytePosition) {
    size_t line = 1, column = 1;
    // Counts the characters before the 1-based position; UTF-8 continuation bytes do not advance
    // the column, so for "«a" (« is two bytes) position 3 gives column 2.
    for (size_t i = 0; i + 1 < bytePosition && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((uint8_t(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "строка " + std::to_string(line) + ", столбец " + std::to_string(column);
}

// The file nests four levels (structures, a structure, its fields); anything far deeper is no
// configuration, and would take the parser's recursion down with it.
constexpr int MaxNesting = 16;

// Refuses, while the parser reads, nesting deeper than MaxNesting and a key given twice in one
// object: the library would keep only the last copy, so a field could hide behind its twin.
class TStrictness {
public:
    bool operator()(int depth, TJson::parse_event_t event, TJson& parsed) {
        using E = TJson::parse_event_t;
        // An object or array opened at depth MaxNesting or deeper is refused before the parser
        // goes into it.
        if ((event == E::object_start || event == E::array_start) && depth >= MaxNesting)
            Refuse("Файл вложен глубже " + std::to_string(MaxNesting) +
                   " уровней: это не файл настроек педалей.");
        // Each open object gets its own key set; arrays get none, so keys of objects inside arrays
        // are still checked per object.
        if (event == E::object_start) keys_.emplace_back();
        if (event == E::object_end && !keys_.empty()) keys_.pop_back();
        // insert's second is false when the key is already in the current object's set.
        if (event == E::key && !keys_.empty() && !keys_.back().insert(parsed.get<std::string>()).second)
            Refuse("Поле " + Quoted(parsed.get<std::string>()) +
                   " указано в одном объекте дважды: неясно, какое из значений верное.");
        // Every value is kept; refusal happens only by throwing.
        return true;
    }

private:
    std::vector<std::set<std::string>> keys_;
};

TJson Parse(const std::string& text) {
    // Text of only whitespace is refused before parsing, with a message of its own.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        Refuse("Файл пуст: в нём нет настроек педалей.");
    try {
        return TJson::parse(text, TStrictness());
    } catch (const TJson::parse_error& e) {
        // e.byte is the library's byte position of the error, turned into a line and column.
        Refuse("Файл не в формате JSON: ошибка синтаксиса (" + PlaceOf(text, e.byte) + ").");
    } catch (const TJson::out_of_range&) {
        // A number too large for any C++ type stops the parser with no place to tell.
        Refuse("Файл не в формате JSON: в нём число, слишком большое для чтения.");
    }
}

void CheckHeader(const TJson& root) {
    if (!root.is_object())
        Refuse("Это не файл настроек педалей: в нём не объект JSON.");
    const auto format = root.find("format");
    // format must be a string equal to ConfigFormatName.
    if (format == root.end() || !format->is_string() || *format != ConfigFormatName)
        Refuse(std::string("Это не файл настроек педалей: поле «format» должно быть «") +
               ConfigFormatName + "».");
    const auto version = root.find("version");
    // Non-negative integers parse as unsigned, however large.
    if (version == root.end() || !version->is_number_unsigned() || version->get<uint64_t>() < 1)
        Refuse("Поле «version» должно быть целым числом от 1.");
    // Newer versions are refused; any version from 1 to ConfigFormatVersion is read.
    if (version->get<uint64_t>() > uint64_t(ConfigFormatVersion))
        Refuse("Файл записан более новой программой (версия формата " +
               std::to_string(version->get<uint64_t>()) + "); эта программа читает версию " +
               std::to_string(ConfigFormatVersion) + ".");
}

TStructureBytes LoadBytes(const TJson& structures, size_t index) {
    const TStructureKind& kind = StructureKinds()[index];
    const auto entry = structures.find(kind.key);
    if (entry == structures.end() || !entry->is_object())
        Refuse(std::string("В файле нет структуры ") + Quoted(kind.key) + ".");
    const auto id = entry->find("id");
    // id must be an integer equal to the kind's id.
    if (id == entry->end() || !id->is_number_integer() || *id != kind.id)
        Refuse(StructureWhere(index) + "поле «id» должно быть " + std::to_string(kind.id) + ".");
    const auto bytes = entry->find("bytes");
    TStructureBytes result{};
    // The hex text must convert through HexToBytes; anything else is refused with one message.
    if (bytes == entry->end() || !bytes->is_string() || !HexToBytes(bytes->get<std::string>(), result))
        Refuse(StructureWhere(index) + "поле «bytes» должно содержать 16 байтов: пары "
                                       "шестнадцатеричных цифр через пробел.");
    return result;
}

void CheckFields(TStructureCodec& codec, const TJson& structures, size_t index,
                 const TStructureBytes& bytes) {
    const auto entry = structures.find(StructureKinds()[index].key);
    // entry is valid here because LoadBytes ran first for the same index and refused a missing
    // structure.
    const auto fields = entry->find("fields");
    if (fields == entry->end()) return;
    if (!fields->is_object())
        Refuse(StructureWhere(index) + "поле «fields» должно быть объектом.");
    const TJson decoded = FieldsOf(codec, index, bytes);
    for (const auto& [name, value] : fields->items()) {
        const auto expected = decoded.find(name);
        // Only names the codec decodes are compared; any other names in fields pass unchecked.
        if (expected != decoded.end() && *expected != value)
            Refuse(StructureWhere(index) + "поле " + Quoted(name) + " (" + value.dump() +
                   ") не совпадает с байтами структуры (" + expected->dump() +
                   "). Файл изменён не до конца; меняйте «bytes».");
    }
}

void CheckUnit(const TJson& root, const TStructureBytes& global) {
    const auto unit = root.find("unit");
    if (unit == root.end()) return;
    if (!unit->is_object())
        Refuse("Поле «unit» должно быть объектом.");
    // Expected from Global's bytes: each identity member must be present and equal, and extra
    // members are ignored.
    const TJson expected = UnitOf(UnitIdentityOf(global));
    for (const auto& [name, value] : expected.items()) {
        const auto given = unit->find(name);
        if (given == unit->end() || *given != value)
            Refuse("Поле «unit»: " + name + " не совпадает с байтами структуры «global» (" +
                   value.dump() + ").");
    }
}

std::string ReadFromPedalsWhere() {
    return std::string("Поле «") + BackupSectionKey + "." + ReadFromPedalsKey + "»";
}

std::bitset<StructureCount> PresentOf(const TJson& list) {
    if (!list.is_array())
        Refuse(ReadFromPedalsWhere() + " должно быть списком структур, прочитанных из педалей.");
    std::bitset<StructureCount> present;
    for (const TJson& key : list) {
        // A non-string or unknown key maps to StructureCount, which is refused.
        const size_t index = key.is_string() ? StructureIndexOfKey(key.get<std::string>()) : StructureCount;
        if (index == StructureCount)
            Refuse(ReadFromPedalsWhere() + ": неизвестная структура " + key.dump() + ".");
        if (present.test(index))
            Refuse(ReadFromPedalsWhere() + ": структура " + key.dump() + " названа дважды.");
        present.set(index);
    }
    // Without Global the file cannot even say which pedals it came from.
    if (!present.test(siGlobal))
        Refuse(ReadFromPedalsWhere() + ": нет структуры «global», а без неё неизвестно, с каких педалей "
                                       "снят файл.");
    return present;
}

// All four unless the file lists the structures it read; only a backup does.
std::bitset<StructureCount> LoadPresent(const TJson& root) {
    const auto section = root.find(BackupSectionKey);
    // Without a backup section every structure counts as present.
    if (section == root.end()) return std::bitset<StructureCount>().set();
    if (!section->is_object())
        Refuse(std::string("Поле «") + BackupSectionKey + "» должно быть объектом.");
    const auto list = section->find(ReadFromPedalsKey);
    // A backup section without the list also counts every structure as present.
    return list == section->end() ? std::bitset<StructureCount>().set() : PresentOf(*list);
}

std::string StringOr(const TJson& root, const char* key) {
    const auto value = root.find(key);
    // A missing or non-string value gives an empty string.
    return value != root.end() && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

std::string ConfigToText(const TPedalConfig& config) {
    TStructureCodec codec;
    TJson structures = TJson::object();
    for (size_t i = 0; i < StructureCount; ++i) {
        const TStructureKind& kind = StructureKinds()[i];
        // Fields are stored beside the bytes so that loading can catch a file where one was edited
        // and the other not.
        structures[kind.key] = TJson{{"id", kind.id},
                                     {"bytes", BytesToHex(config.structures[i])},
                                     {"fields", FieldsOf(codec, i, config.structures[i])}};
    }
    TJson root = {
        {"format", ConfigFormatName},
        {"version", ConfigFormatVersion},
        {"program-version", config.programVersion},
        {"saved-at", config.savedAt},
        {"feature-report-length", config.featureReportLength},
        {"unit", UnitOf(config.Unit())},
        {"structures", structures},
    };
    // The backup section is written only when a structure is missing, so a full read goes without
    // it.
    if (!config.present.all())
        root[BackupSectionKey] = TJson{{ReadFromPedalsKey, PresentStructureKeys(config)}};
    // Indented by 2, with a final newline.
    return root.dump(2) + "\n";
}

TPedalConfig ConfigFromText(const std::string& text) {
    const TJson root = Parse(text);
    CheckHeader(root);
    const auto structures = root.find("structures");
    if (structures == root.end() || !structures->is_object())
        Refuse("В файле нет раздела «structures».");
    TPedalConfig config;
    TStructureCodec codec;
    for (size_t i = 0; i < StructureCount; ++i) {
        // Each structure's bytes load before its fields are checked, since CheckFields needs them.
        config.structures[i] = LoadBytes(*structures, i);
        CheckFields(codec, *structures, i, config.structures[i]);
    }
    // Checked after every structure is loaded, against Global's bytes.
    CheckUnit(root, config.structures[siGlobal]);
    config.present = LoadPresent(root);
    const auto length = root.find("feature-report-length");
    // Taken only as an integer from 0 to 4096; otherwise the default stays, with no refusal.
    if (length != root.end() && length->is_number_integer() && *length >= 0 && *length <= 4096)
        config.featureReportLength = length->get<int32_t>();
    config.programVersion = StringOr(root, "program-version");
    config.savedAt = StringOr(root, "saved-at");
    return config;
}

void SaveConfigFile(const std::string& path, const TPedalConfig& config) {
    std::string error;
    if (!WriteFileAtomically(path, ConfigToText(config), error))
        Refuse("Не удалось записать файл " + path + ": " + error);
}

TPedalConfig LoadConfigFromStream(std::FILE* stream, const std::string& name) {
    std::string text, error;
    if (!ReadWholeStream(stream, text, error))
        Refuse("Не удалось прочитать " + name + ": " + error);
    return ConfigFromText(text);
}

TPedalConfig LoadConfigFile(const std::string& path) {
    std::string text, error;
    if (!ReadWholeFile(path, text, error))
        Refuse("Не удалось прочитать файл " + path + ": " + error);
    return ConfigFromText(text);
}

std::vector<std::string> PresentStructureKeys(const TPedalConfig& config) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < StructureCount; ++i)
        if (config.present.test(i)) keys.push_back(StructureKinds()[i].key);
    return keys;
}

std::string UtcTimestamp() {
    using namespace std::chrono;
    // Floored to whole seconds, so the text has no fraction.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    // The time of day, from midnight of the same UTC day; the text has the form
    // YYYY-MM-DDThh:mm:ssZ.
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

} // namespace qzr
