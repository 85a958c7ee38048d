/*
 * Tests the text and file form of the pedal configuration. ConfigToText writes a TPedalConfig as
 * ordered JSON, and ConfigFromText reads it back or refuses it with an EConfigFileError whose
 * message must contain an expected reason. Helpers build the factory configuration, make single
 * JSON edits to its text and capture refusal messages, so table-driven cases can compare
 * substrings. Disk tests get a fresh folder each and check that SaveConfigFile replaces a target
 * whole, reports the system's reason and leaves no part file. POSIX-only cases cover links, FIFOs,
 * devices, file modes and read-only folders.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "config/AtomicFile.h"
#include "config/ConfigFile.h"
#include "tests/config/FactoryStructures.h"
#include "tests/support/CommandLine.h"

namespace qzr {
namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

// The factory configuration of the virtual pedals, as a file would hold it.
TPedalConfig FactoryConfig(uint16_t serialNumber = 0x04D2) {
    // The serial number defaults to 0x04D2, which is 1234 in decimal; the "unit disagrees" case
    // expects that figure quoted from the global structure's bytes.
    TPedalConfig config;
    config.structures = test::FactoryStructures(serialNumber);
    config.featureReportLength = 17;
    config.programVersion = "1.0";
    config.savedAt = "2026-12-11T19:05:00Z";
    return config;
}

// Every call serialises the same factory config, so saved files can be compared with this text
// byte for byte.
std::string FactoryText() { return ConfigToText(FactoryConfig()); }

// The factory file with one edit made to its JSON.
std::string Edited(const std::function<void(TJson&)>& edit) {
    // Parsing into ordered_json keeps the saved key order, so the dumped text differs from the
    // factory file only where the edit touched it.
    TJson root = TJson::parse(FactoryText());
    edit(root);
    return root.dump(2);
}

// Returns the exception message when ConfigFromText refuses the text, or the marker "(taken)" when
// it loads. Only EConfigFileError is caught, so any other exception fails the calling test.
std::string Refusal(const std::string& text) {
    try {
        ConfigFromText(text);
    } catch (const EConfigFileError& e) {
        return e.what();
    }
    return "(taken)";
}

// Checks the JSON shape of a saved file: the format tag, version 1, unit identifiers, each
// structure's id and hex bytes, and decoded fields of several kinds (integers, fractions, flags
// and names).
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

    // Reading back must restore the structures and metadata, and saving the loaded config must
    // reproduce the text exactly, so serialisation is deterministic.
    const TPedalConfig loaded = ConfigFromText(text);
    EXPECT_EQ(loaded.structures, config.structures);
    EXPECT_EQ(loaded.featureReportLength, 17);
    EXPECT_EQ(loaded.savedAt, config.savedAt);
    EXPECT_EQ(ConfigToText(loaded), text);
}

TEST(ConfigFileTest, BytesCountAndFieldsMayBeLeftOutOrUnknown) {
    // The rudder keeps only its bytes, global gains a field no structure defines, and the top
    // level gains an unrecognised key and loses "unit"; none of these may cause a refusal.
    const std::string text = Edited([](TJson& root) {
        root["structures"]["rudder"].erase("fields");
        root["structures"]["rudder"]["bytes"] = "10 01 52 ba 0c 94 02 14 19 0a 00 04 00 01 00 08";
        root["structures"]["global"]["fields"]["NoSuchField"] = 7;
        root["comment"] = "from the hangar";
        root.erase("unit");
    });
    const TPedalConfig loaded = ConfigFromText(text);
    // Byte 8 of the rudder structure must come from the replacement bytes string, since no fields
    // remain to check it against.
    EXPECT_EQ(loaded.structures[siRudder][8], 0x19) << "DeadZoneLow from the bytes";
}

// Each case feeds one malformed text and needs only a substring of the refusal message to match.
// Some reasons stop early, like the truncated case's open line number, because the exact position
// depends on the text. The deep cases need both a huge bracket run and a 20-level array hidden in
// a valid field to hit the nesting limit.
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
        {"version beyond 64 bits", Edited([](TJson& r) { r["version"] = 18446744073709551615u; }), "более новой программой (версия формата 18446744073709551615)"},
        {"version zero", Edited([](TJson& r) { r["version"] = 0; }), "«version» должно быть целым числом от 1"},
        {"version negative", Edited([](TJson& r) { r["version"] = -1; }), "«version» должно быть целым числом от 1"},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), "вложен глубже 16 уровней"},
        {"deep in a field", Edited([](TJson& r) { TJson deep = 1; for (int i = 0; i < 20; ++i) deep = TJson::array({deep}); r["structures"]["rudder"]["fields"]["Deep"] = deep; }), "вложен глубже 16 уровней"},
    };
    // SCOPED_TRACE labels any failure with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The streamed second Refusal call runs only when the expectation fails, to show the
        // actual message.
        EXPECT_NE(Refusal(c.text).find(c.reason), std::string::npos) << Refusal(c.text);
    }
}

// A backup taken before a write may hold only the structures it read; the others are zeros
// that must never count as configuration.
std::string ReadFromPedals(const TJson& list) {
    // Adds a "backup" section with a reason and the given "read-from-pedals" value, which may be
    // any JSON so that malformed lists can be tested too.
    return Edited([&](TJson& r) { r["backup"] = TJson{{"reason", "axis-dialog"}, {"read-from-pedals", list}}; });
}

TEST(ConfigFileTest, AFileListingTheStructuresItReadHoldsOnlyThose) {
    // Listing rudder before global still sets exactly those two bits of present; the bitset keeps
    // no order.
    const TPedalConfig loaded = ConfigFromText(ReadFromPedals({"rudder", "global"}));
    EXPECT_EQ(loaded.present, std::bitset<StructureCount>().set(siGlobal).set(siRudder));

    // With the left brake bit cleared, the saved list must name the remaining structures in order
    // of their ids (0, 16, 18), and reading it back must restore the same bits.
    TPedalConfig partial = FactoryConfig();
    partial.present.reset(siLeftBrake);
    const std::string text = ConfigToText(partial);
    EXPECT_EQ(TJson::parse(text)["backup"]["read-from-pedals"], TJson({"global", "rudder", "right-brake"}));
    EXPECT_EQ(ConfigFromText(text).present, partial.present);
}

TEST(ConfigFileTest, AFileWithoutTheListHoldsEveryStructureAsBefore) {
    // The factory save writes no backup section when every structure is present. Both that file
    // and a backup holding only a reason load with all bits set.
    const std::string text = FactoryText();
    EXPECT_FALSE(TJson::parse(text).contains("backup"));
    EXPECT_TRUE(ConfigFromText(text).present.all());
    const std::string reasonOnly = Edited([](TJson& r) { r["backup"] = TJson{{"reason", "global"}}; });
    EXPECT_TRUE(ConfigFromText(reasonOnly).present.all());
}

// A list must be an array of known, distinct structure names that includes global, so an empty
// list is refused as well.
TEST(ConfigFileTest, AMalformedListOfStructuresReadIsRefused) {
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"not a list", ReadFromPedals("global"), "«backup.read-from-pedals» должно быть списком структур"},
        {"an object", ReadFromPedals(TJson::object()), "должно быть списком структур"},
        {"unknown name", ReadFromPedals({"global", "throttle"}), "«backup.read-from-pedals»: неизвестная структура \"throttle\""},
        {"a number", ReadFromPedals({"global", 16}), "неизвестная структура 16"},
        {"twice", ReadFromPedals({"global", "rudder", "rudder"}), "структура \"rudder\" названа дважды"},
        {"without global", ReadFromPedals({"rudder"}), "нет структуры «global»"},
        {"empty", ReadFromPedals(TJson::array()), "нет структуры «global»"},
        {"section not an object", Edited([](TJson& r) { r["backup"] = "global"; }), "«backup» должно быть объектом"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Refusal(c.text).find(c.reason), std::string::npos) << Refusal(c.text);
    }
}

// The library keeps the last of two equal keys: a field whose first copy disagrees with the
// bytes would hide behind a second that agrees.
TEST(ConfigFileTest, AKeyGivenTwiceIsRefusedWhereverItIs) {
    // These cases edit raw text, because a parsed JSON object cannot hold one key twice.
    const std::string good = FactoryText();
    const std::string field = "\"DeadZoneHigh\": 30";
    const struct {
        const char* name;
        std::string text;
        std::string key;
    } cases[] = {
        {"field, first copy disagrees", [&] {
             std::string text = good;
             // Searching from "left-brake" finds that structure's DeadZoneHigh, whose true value
             // is 30; the copy with 45 is inserted just before it.
             const size_t at = text.find(field, text.find("\"left-brake\""));
             return text.insert(at, "\"DeadZoneHigh\": 45, ");
         }(), "«DeadZoneHigh»"},
        {"structure", [&] {
             std::string text = good;
             // 15 is the length of the searched text, so an empty second rudder object lands right
             // after the opening brace of structures, ahead of the real one.
             return text.insert(text.find("\"structures\": {") + 15, "\"rudder\": {}, ");
         }(), "«rudder»"},
        {"format", "{\"format\": \"qzr-rudder-pedals\", \"format\": \"qzr-rudder-pedals\"}", "«format»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Refusal(c.text).find("Поле " + c.key + " указано в одном объекте дважды"), std::string::npos)
            << Refusal(c.text);
    }
    // Equal keys in separate objects, here a nested field value and a top-level comment, must
    // still load.
    EXPECT_EQ(Refusal(Edited([](TJson& r) { r["structures"]["rudder"]["fields"]["x"] = TJson{{"a", 1}}; r["comment"] = TJson{{"a", 2}}; })),
              "(taken)") << "the same key in two objects is no repeat";
}

// Gives each test its own folder from MakeTestFolder.
class ConfigFileOnDiskTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = test::MakeTestFolder("qzr-config-");
    }
    void TearDown() override {
        // Some tests make the folder read-only, so owner permissions are restored first or
        // remove_all could not delete its contents.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    // Lists the names directly inside the folder, so a test can prove that no part file or stray
    // entry remains.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(ConfigFileOnDiskTest, SaveReplacesTheFileWhole) {
    const std::string path = (folder / "pedals.json").string();
    // An existing file with other content must be replaced, and only pedals.json may remain
    // afterwards.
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
        // The message must begin with the write failure for the target path, followed by the
        // system's reason.
        EXPECT_NE(std::string(e.what()).find("Не удалось записать файл " + target.string() + ": "),
                  std::string::npos) << e.what();
    }
    // Only the folder itself may remain, so no part file survives beside it.
    EXPECT_EQ(Entries(), std::vector<std::string>{"pedals.json"});
    EXPECT_TRUE(fs::exists(target / "keep"));
}

TEST_F(ConfigFileOnDiskTest, SaveIntoAMissingFolderSaysWhy) {
    try {
        // The message must carry the system's text for a missing folder, and nothing may appear in
        // the test folder.
        SaveConfigFile((folder / "missing" / "pedals.json").string(), FactoryConfig());
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EConfigFileError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ConfigFileOnDiskTest, UnreadableFilesSayWhy) {
    // A missing file must throw the config error, and reading a folder must report the system's
    // "Is a directory" reason.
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
    // The stamp has the fixed 20-character shape YYYY-MM-DDTHH:MM:SSZ. The year is then checked
    // against a lower bound by string comparison, which works because it is four digits.
    ASSERT_EQ(stamp.size(), 20u) << stamp;
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp.back(), 'Z');
    EXPECT_GE(stamp.substr(0, 4), "2024");
}


#ifndef _WIN32
// Save targets that are not a plain file in a writable folder: each keeps what it is, the old
// settings survive a failed save, and no part file is left.
class SaveTargetTest : public ConfigFileOnDiskTest {
protected:
    std::string Saved(const fs::path& path) {
        SaveConfigFile(path.string(), FactoryConfig());
        std::string text;
        std::ifstream(path) >> std::noskipws >> text;
        return text;
    }
    // Reads the whole file, whitespace included, for exact comparison with FactoryText.
    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The link must survive and the real file inside "real" must get the new text. The folder keeps
// two entries and "real" keeps one, so no part file is left in either.
TEST_F(SaveTargetTest, ALinkToAFileReplacesTheFileInItsOwnFolder) {
    fs::create_directory(folder / "real");
    std::ofstream(folder / "real" / "pedals.json") << "old";
    fs::create_symlink("real/pedals.json", folder / "link.json");
    SaveConfigFile((folder / "link.json").string(), FactoryConfig());
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
    EXPECT_EQ(ReadAll(folder / "real" / "pedals.json"), FactoryText());
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 1);
}

TEST_F(SaveTargetTest, ADanglingLinkMakesItsTarget) {
    // The link points at a name that does not exist yet; the save must create that file and leave
    // the link in place.
    fs::create_symlink("made.json", folder / "link.json");
    SaveConfigFile((folder / "link.json").string(), FactoryConfig());
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
    EXPECT_EQ(ReadAll(folder / "made.json"), FactoryText());
}

TEST_F(SaveTargetTest, AFifoAndALinkToOneAreWrittenToAsTheyAre) {
    // Opening a FIFO for writing blocks until a reader opens it, so a thread reads at the same
    // time and join waits for the full text. Both the FIFO and the link to it must stay what they
    // were.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder / "link");
    for (const char* name : {"fifo", "link"}) {
        SCOPED_TRACE(name);
        std::string received;
        std::thread reader([&] { received = ReadAll(folder / "fifo"); });
        SaveConfigFile((folder / name).string(), FactoryConfig());
        reader.join();
        EXPECT_EQ(received, FactoryText());
        EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(Entries().size(), 2u) << "no part file";
}

TEST_F(SaveTargetTest, ACharacterDeviceIsWrittenToNotReplaced) {
    // /dev/null must stay a character device, with no "/dev/null.part" beside it.
    SaveConfigFile("/dev/null", FactoryConfig());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists("/dev/null.part"));
}

TEST_F(SaveTargetTest, AReplacedFileKeepsItsMode) {
    const fs::path path = folder / "pedals.json";
    std::ofstream(path) << "old";
    // An owner read-write mode must survive the replacement, compared over all permission bits.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    SaveConfigFile(path.string(), FactoryConfig());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(path), FactoryText());
}

// Root writes into any folder: the save then runs in a child as user nobody.
TEST_F(SaveTargetTest, AReadOnlyFolderKeepsTheOldFileAndGetsNoPartFile) {
    const fs::path path = folder / "pedals.json";
    std::ofstream(path) << "old";
    // The file itself is writable by everyone, but the folder denies writing, so the save cannot
    // create its part file and must fail with a permission error.
    fs::permissions(path, fs::perms::all);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves with _exit, so it never returns into the parent's test code or runs its
        // exit handlers.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        try {
            SaveConfigFile(path.string(), FactoryConfig());
        } catch (const EConfigFileError& e) {
            ::_exit(std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 3);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only a normal exit is accepted; a child killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: could not become nobody, 3: another reason";
    // The old content and the lone entry show that the failed save changed nothing.
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"pedals.json"});
}

TEST_F(SaveTargetTest, AStalePartFileIsRemovedByTheNextSave) {
    const fs::path path = folder / "pedals.json";
    std::ofstream(path) << "old";
    // A leftover part file with half-written content must be cleared by the next save; the part
    // name must be the target path plus ".part".
    std::ofstream(PartFileOf(path.string())) << "{\"half";
    EXPECT_EQ(PartFileOf(path.string()), path.string() + ".part");
    SaveConfigFile(path.string(), FactoryConfig());
    EXPECT_EQ(Entries(), std::vector<std::string>{"pedals.json"});
    EXPECT_EQ(ReadAll(path), FactoryText());
}
#endif

} // namespace
} // namespace qzr
