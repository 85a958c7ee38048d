#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "config/ConfigFile.h"
#include "tests/config/FactoryStructures.h"
#include "tests/support/CommandLine.h"

namespace qzr {
namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

// The factory configuration of the virtual pedals, as a file would hold it.
TPedalConfig FactoryConfig(uint16_t serialNumber = 0x04D2) {
    TPedalConfig config;
    config.structures = test::FactoryStructures(serialNumber);
    config.featureReportLength = 17;
    config.programVersion = "1.0";
    config.savedAt = "2026-12-11T19:05:00Z";
    return config;
}

std::string FactoryText() { return ConfigToText(FactoryConfig()); }

// The factory file with one edit made to its JSON.
std::string Edited(const std::function<void(TJson&)>& edit) {
    TJson root = TJson::parse(FactoryText());
    edit(root);
    return root.dump(2);
}

std::string Refusal(const std::string& text) {
    try {
        ConfigFromText(text);
    } catch (const EConfigFileError& e) {
        return e.what();
    }
    return "(taken)";
}

TEST(ConfigFileTest, SavedFileReadsBackAndNamesEveryField) {
    const TPedalConfig config = FactoryConfig();
    const std::string text = ConfigToText(config);
    const TJson root = TJson::parse(text);
    EXPECT_EQ(root["format"], "qzr-rudder-pedals");
    EXPECT_EQ(root["version"], 1);
    EXPECT_EQ(root["unit"]["UID_SerN"], 0x04D2);
    EXPECT_EQ(root["unit"]["UID_7"], 0x6655);
    EXPECT_EQ(root["unit"]["DevID"], 1);
    EXPECT_EQ(root["structures"]["global"]["id"], 0);
    EXPECT_EQ(root["structures"]["right-brake"]["id"], 18);
    EXPECT_EQ(root["structures"]["global"]["bytes"], "3c 5a 10 01 d2 04 11 22 33 44 55 66 03 32 00 0b");
    const TJson& rudder = root["structures"]["rudder"]["fields"];
    EXPECT_EQ(rudder["DeadZoneLow"], 15);
    EXPECT_EQ(rudder["DeadZoneLowCalcPerc"], 1.5);
    EXPECT_EQ(rudder["ConfUsage_Centered"], true);
    EXPECT_EQ(rudder["HID_UsageCalc"], "Rudder");
    EXPECT_EQ(root["structures"]["global"]["fields"]["DevConf_CalibrModeCalc"], "Авто");

    const TPedalConfig loaded = ConfigFromText(text);
    EXPECT_EQ(loaded.structures, config.structures);
    EXPECT_EQ(loaded.featureReportLength, 17);
    EXPECT_EQ(loaded.savedAt, config.savedAt);
    EXPECT_EQ(ConfigToText(loaded), text);
}

TEST(ConfigFileTest, BytesCountAndFieldsMayBeLeftOutOrUnknown) {
    const std::string text = Edited([](TJson& root) {
        root["structures"]["rudder"].erase("fields");
        root["structures"]["rudder"]["bytes"] = "10 01 52 ba 0c 94 02 14 19 0a 00 04 00 01 00 08";
        root["structures"]["global"]["fields"]["NoSuchField"] = 7;
        root["comment"] = "from the hangar";
        root.erase("unit");
    });
    const TPedalConfig loaded = ConfigFromText(text);
    EXPECT_EQ(loaded.structures[siRudder][8], 0x19) << "DeadZoneLow from the bytes";
}

TEST(ConfigFileTest, BadFilesAreRefusedWithTheirReason) {
    const std::string good = FactoryText();
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"empty", "", "Файл пуст"},
        {"blank", " \n\t\n", "Файл пуст"},
        {"not JSON", "Педали: руль 50%\n", "не в формате JSON: ошибка синтаксиса (строка 1, столбец 1)"},
        {"truncated", good.substr(0, good.size() / 2), "не в формате JSON: ошибка синтаксиса (строка "},
        {"number overflow", "{\"format\": 555555555e5555555555555}", "не в формате JSON: в нём число, слишком большое"},
        {"array", "[1, 2]", "в нём не объект JSON"},
        {"wrong format", Edited([](TJson& r) { r["format"] = "qzr-joystick"; }), "поле «format» должно быть «qzr-rudder-pedals»"},
        {"no format", Edited([](TJson& r) { r.erase("format"); }), "поле «format»"},
        {"newer version", Edited([](TJson& r) { r["version"] = 2; }), "более новой программой (версия формата 2)"},
        {"version as text", Edited([](TJson& r) { r["version"] = "1"; }), "«version» должно быть целым"},
        {"no structures", Edited([](TJson& r) { r.erase("structures"); }), "нет раздела «structures»"},
        {"structure missing", Edited([](TJson& r) { r["structures"].erase("left-brake"); }), "нет структуры «left-brake»"},
        {"wrong id", Edited([](TJson& r) { r["structures"]["rudder"]["id"] = 17; }), "Структура «rudder»: поле «id» должно быть 16"},
        {"15 bytes", Edited([](TJson& r) { r["structures"]["rudder"]["bytes"] = "10 01 52 ba 0c 94 02 14 0f 0a 00 04 00 01 00"; }), "Структура «rudder»: поле «bytes» должно содержать 16 байтов"},
        {"17 bytes", Edited([](TJson& r) { r["structures"]["global"]["bytes"] = "3c 5a 10 01 d2 04 11 22 33 44 55 66 03 32 00 0b 00"; }), "Структура «global»: поле «bytes»"},
        {"non-hex", Edited([](TJson& r) { r["structures"]["rudder"]["bytes"] = "10 01 52 ba 0c 94 02 14 0f 0a 00 04 00 01 00 0g"; }), "Структура «rudder»: поле «bytes»"},
        {"two spaces", Edited([](TJson& r) { r["structures"]["rudder"]["bytes"] = "10  01 52 ba 0c 94 02 14 0f 0a 00 04 00 01 00 08"; }), "Структура «rudder»: поле «bytes»"},
        {"bytes as array", Edited([](TJson& r) { r["structures"]["rudder"]["bytes"] = TJson::array({16, 1}); }), "Структура «rudder»: поле «bytes»"},
        {"field disagrees", Edited([](TJson& r) { r["structures"]["left-brake"]["fields"]["DeadZoneHigh"] = 45; }), "Структура «left-brake»: поле «DeadZoneHigh» (45) не совпадает с байтами структуры (30)"},
        {"name disagrees", Edited([](TJson& r) { r["structures"]["rudder"]["fields"]["HID_UsageCalc"] = "Throttle"; }), "поле «HID_UsageCalc» (\"Throttle\") не совпадает"},
        {"unit disagrees", Edited([](TJson& r) { r["unit"]["UID_SerN"] = 99; }), "Поле «unit»: UID_SerN не совпадает с байтами структуры «global» (1234)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Refusal(c.text).find(c.reason), std::string::npos) << Refusal(c.text);
    }
}

class ConfigFileOnDiskTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = test::MakeTestFolder("qzr-config-");
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(ConfigFileOnDiskTest, SaveReplacesTheFileWhole) {
    const std::string path = (folder / "pedals.json").string();
    std::ofstream(path) << "old";
    SaveConfigFile(path, FactoryConfig());
    EXPECT_EQ(LoadConfigFile(path).structures, FactoryConfig().structures);
    EXPECT_EQ(Entries(), std::vector<std::string>{"pedals.json"});
}

// The rename fails after the whole text was written: the written part goes, the target stays.
TEST_F(ConfigFileOnDiskTest, FailedSaveLeavesNoPartialFile) {
    const fs::path target = folder / "pedals.json";
    fs::create_directory(target);
    std::ofstream(target / "keep") << "old";
    try {
        SaveConfigFile(target.string(), FactoryConfig());
        ADD_FAILURE() << "saved over a folder";
    } catch (const EConfigFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Не удалось записать файл " + target.string() + ": "),
                  std::string::npos) << e.what();
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"pedals.json"});
    EXPECT_TRUE(fs::exists(target / "keep"));
}

TEST_F(ConfigFileOnDiskTest, SaveIntoAMissingFolderSaysWhy) {
    try {
        SaveConfigFile((folder / "missing" / "pedals.json").string(), FactoryConfig());
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EConfigFileError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ConfigFileOnDiskTest, UnreadableFilesSayWhy) {
    EXPECT_THROW(LoadConfigFile((folder / "none.json").string()), EConfigFileError);
    try {
        LoadConfigFile(folder.string());
        ADD_FAILURE() << "a folder loaded";
    } catch (const EConfigFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
}

TEST(ConfigFileTest, TimestampIsIso8601Utc) {
    const std::string stamp = UtcTimestamp();
    ASSERT_EQ(stamp.size(), 20u) << stamp;
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp.back(), 'Z');
    EXPECT_GE(stamp.substr(0, 4), "2024");
}

} // namespace
} // namespace qzr
