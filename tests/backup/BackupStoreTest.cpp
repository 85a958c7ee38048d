// The backup folder: one file per backup, newest first, nothing written twice, at most 100
// per unit, and files that cannot be taken listed with the loader's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backup/BackupRestore.h"
#include "backup/BackupStore.h"
#include "config/ConfigFile.h"
#include "tests/support/CommandLine.h"

namespace qzr {
namespace {

namespace fs = std::filesystem;

// Global with the unit's serial number in UID_SerN (offsets 4, 5) and an axis value.
TBackupContent Content(uint16_t serial, uint8_t deadZone, const char* reason = "axis-dialog") {
    // Serial 1234 is 0x04D2, so byte 4 gets 0xD2 and byte 5 gets 0x04, low byte first; the
    // rudder's byte 8 carries the value that the tests use to tell one backup from another.
    TBackupContent content;
    content.config.structures[siGlobal][4] = uint8_t(serial & 0xFF);
    content.config.structures[siGlobal][5] = uint8_t(serial >> 8);
    content.config.structures[siRudder][8] = deadZone;
    content.config.present.reset().set(siGlobal).set(siRudder);
    content.reason = reason;
    return content;
}

std::string ReadText(const fs::path& path) {
    // The file is read in binary, so the text comes back byte for byte as the store wrote it, and
    // the exact-length replacements below line up.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

class BackupStoreTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so folder exists before store is built from
    // it; the "backups" folder itself is not created here, and Keep has to make it.
    fs::path folder = test::MakeTestFolder("qzr-backups-") / "backups";
    TBackupStore store{folder.string()};
    // Seconds since the first backup, advanced only by the fixture's Keep, never by direct
    // store.Keep calls.
    int second = 0;

    void SetUp() override {
        // Ten backups a second at most; the clock moves a second per backup otherwise.
        store.Now = [this] {
            char text[32];
            // Minutes are second / 60 % 60 and seconds are second % 60; second 101 gives 01 and
            // 41, so each of the 102 backups in the longest test gets its own time.
            std::snprintf(text, sizeof text, "2026-12-13T06:%02d:%02dZ", second / 60 % 60, second % 60);
            return std::string(text);
        };
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }
    // Advancing the clock after each backup gives the next one a later timestamp, so file names
    // differ and newest-first order follows call order.
    TBackupStore::TKept Keep(const TBackupContent& content) {
        const TBackupStore::TKept kept = store.Keep(content);
        ++second;
        return kept;
    }
};

// Backups land at seconds 0, 1 and 2, and the file name is the serial plus the time with '-' and
// ':' dropped.
TEST_F(BackupStoreTest, AFilePerBackupNamedByUnitAndTimeNewestFirst) {
    ASSERT_EQ(Keep(Content(1234, 10)), TBackupStore::TKept::Written);
    ASSERT_EQ(Keep(Content(1234, 20, "factory-reset")), TBackupStore::TKept::Written);
    ASSERT_EQ(Keep(Content(777, 30)), TBackupStore::TKept::Written);
    EXPECT_TRUE(fs::exists(folder / "1234-20261213T060000Z.json"));
    EXPECT_EQ(fs::path(store.LastWritten()).filename(), "777-20261213T060002Z.json");

    // List(1234) holds only that unit's two backups, newest first, so the factory-reset one at
    // second 1 comes first; List() with no serial holds all three, and unit 777's is the newest.
    const std::vector<TBackup> unit = store.List(1234);
    ASSERT_EQ(unit.size(), 2u);
    EXPECT_TRUE(unit[0].usable) << unit[0].problem;
    EXPECT_EQ(unit[0].savedAt, "2026-12-13T06:00:01Z");
    EXPECT_EQ(unit[0].content.reason, "factory-reset");
    EXPECT_EQ(unit[0].content.config.structures[siRudder][8], 20);
    EXPECT_EQ(unit[0].content.config.present, Content(1234, 0).config.present);
    EXPECT_EQ(unit[1].content.config.structures[siRudder][8], 10);
    EXPECT_EQ(store.List().size(), 3u);
    EXPECT_EQ(store.List().front().serial, 777);

    // The file is a configuration file as any other: the loader takes it, the extra key aside.
    const TPedalConfig loaded = LoadConfigFile(unit[0].path);
    // The extra key in a backup file does not stop LoadConfigFile, and the bytes read back match
    // what List decoded.
    EXPECT_EQ(loaded.structures, unit[0].content.config.structures);
}

TEST_F(BackupStoreTest, TheSameAsTheNewestIsNotWrittenAgain) {
    // Only the newest backup of the same unit is compared, and the reason is left out of the
    // comparison. Backups of 1234 end up as 10, 11, 10 and the wider one, which is four files.
    ASSERT_EQ(Keep(Content(1234, 10)), TBackupStore::TKept::Written);
    EXPECT_EQ(Keep(Content(1234, 10, "global")), TBackupStore::TKept::SameAsNewest);
    EXPECT_EQ(Keep(Content(777, 10)), TBackupStore::TKept::Written) << "another unit's";
    ASSERT_EQ(Keep(Content(1234, 11)), TBackupStore::TKept::Written);
    EXPECT_EQ(Keep(Content(1234, 10)), TBackupStore::TKept::Written) << "only the newest counts";
    TBackupContent wider = Content(1234, 10);
    wider.config.present.set(siLeftBrake);
    EXPECT_EQ(Keep(wider), TBackupStore::TKept::Written) << "it holds more";
    EXPECT_EQ(store.List(1234).size(), 4u);
}

TEST_F(BackupStoreTest, BackupsOfTheSameSecondKeepTheirOrder) {
    // A fixed clock puts all twelve backups in one second, and store.Keep is called directly, so
    // the list order cannot come from the timestamps alone.
    store.Now = [] { return std::string("2026-12-13T06:00:00Z"); };
    for (uint8_t i = 1; i <= 12; ++i) ASSERT_EQ(store.Keep(Content(1234, i)), TBackupStore::TKept::Written);
    const std::vector<TBackup> backups = store.List(1234);
    ASSERT_EQ(backups.size(), 12u);
    for (size_t i = 0; i < backups.size(); ++i)
        EXPECT_EQ(backups[i].content.config.structures[siRudder][8], 12 - i) << backups[i].fileName;
}

TEST_F(BackupStoreTest, TheHundredAndFirstDropsTheOldest) {
    // Fills unit 1234 up to MaxPerUnit at seconds 0 to 99, with values 0 to 99; unit 777's backup
    // at second 100 must not push any of them out.
    for (int i = 0; i < int(TBackupStore::MaxPerUnit); ++i)
        ASSERT_EQ(Keep(Content(1234, uint8_t(i))), TBackupStore::TKept::Written);
    ASSERT_EQ(Keep(Content(777, 1)), TBackupStore::TKept::Written);
    ASSERT_EQ(store.List(1234).size(), TBackupStore::MaxPerUnit);
    EXPECT_TRUE(fs::exists(folder / "1234-20261213T060000Z.json"));

    // The next backup at second 101 must remove only the oldest, the one at second 0 with value 0,
    // so the oldest left holds value 1.
    ASSERT_EQ(Keep(Content(1234, 200)), TBackupStore::TKept::Written);
    const std::vector<TBackup> backups = store.List(1234);
    ASSERT_EQ(backups.size(), TBackupStore::MaxPerUnit);
    EXPECT_FALSE(fs::exists(folder / "1234-20261213T060000Z.json"));
    EXPECT_EQ(backups.front().content.config.structures[siRudder][8], 200);
    EXPECT_EQ(backups.back().content.config.structures[siRudder][8], 1);
    EXPECT_EQ(store.List(777).size(), 1u) << "another unit's backups are not counted";
}

TEST_F(BackupStoreTest, BadFilesAreListedUnusableWithTheReason) {
    ASSERT_EQ(Keep(Content(1234, 10)), TBackupStore::TKept::Written);
    // good is the text of the one backup Keep wrote; the bad files below are built from it.
    const std::string good = ReadText(store.LastWritten());
    std::string newer = good;
    // The replacement is exact in length: 12 characters become 12. It relies on the writer putting
    // one space after the colon, because otherwise find returns npos and replace throws.
    newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 7");
    std::string unknownStructure = good;
    // The search text includes the newline but only the 8 characters of "rudder" with its quotes
    // are replaced, so the newline stays.
    unknownStructure.replace(unknownStructure.find("\"rudder\"\n"), 8, "\"wheel\"");
    // An empty reason means the file must be usable. Every name is a later time of unit 1234, so
    // all four sort ahead of the backup written by Keep.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"1234-20261213T070000Z.json", good.substr(0, good.size() / 2), "Файл не в формате JSON"},
        {"1234-20261213T070001Z.json", newer, "Файл записан более новой программой (версия формата 7)"},
        {"1234-20261213T070002Z.json", ReadText(store.LastWritten()), ""},
        {"1234-20261213T070003Z.json", unknownStructure, "неизвестная структура \"wheel\""},
    };
    for (const auto& c : cases) WriteText(folder / c.name, c.text);
    // A file of unit 1234 named as unit 4321's.
    WriteText(folder / "4321-20261213T070004Z.json", good);
    // A name outside the serial-time pattern is not listed at all, which is why unit 1234 shows
    // exactly the four cases plus the original.
    WriteText(folder / "notes.txt", "not a backup");

    const std::vector<TBackup> backups = store.List(1234);
    ASSERT_EQ(backups.size(), 5u);
    for (const auto& c : cases) {
        const auto found = std::find_if(backups.begin(), backups.end(),
                                        [&](const TBackup& b) { return b.fileName == c.name; });
        ASSERT_NE(found, backups.end()) << c.name;
        EXPECT_EQ(found->usable, std::string(c.reason).empty()) << c.name;
        // For the usable case the reason is empty and find("") matches at 0, so only the usable
        // flag is really checked there.
        EXPECT_NE(found->problem.find(c.reason), std::string::npos) << c.name << ": " << found->problem;
    }
    const std::vector<TBackup> misnamed = store.List(4321);
    ASSERT_EQ(misnamed.size(), 1u);
    EXPECT_FALSE(misnamed[0].usable);
    EXPECT_NE(misnamed[0].problem.find("серийным номером 1234, а не 4321"), std::string::npos) << misnamed[0].problem;

    std::string why;
    TUnitIdentity unit;
    unit.UID_SerN = 1234;
    // Newest first the order is 070003, 070002, 070001, 070000 and then the original, so index 3
    // is the truncated file.
    ASSERT_EQ(backups[3].fileName, cases[0].name);
    EXPECT_FALSE(CanRestore(backups[3], unit, why));
    EXPECT_NE(why.find("непригодна: Файл не в формате JSON"), std::string::npos) << why;
    // The unit identity is taken from the backup's own global bytes, so it matches the serial
    // inside, and the refusal can only come from the backup being unusable.
    EXPECT_FALSE(CanRestore(misnamed[0], UnitIdentityOf(misnamed[0].content.config.structures[siGlobal]), why));
}

TEST_F(BackupStoreTest, AFolderThatCannotBeMadeIsAReason) {
    fs::create_directories(folder.parent_path());
    // A regular file takes the folder's path, so creating the folder must fail and Keep must throw
    // rather than write elsewhere.
    WriteText(folder, "a file where the folder should be");
    try {
        store.Keep(Content(1234, 10));
        FAIL() << "kept in a file";
    } catch (const EConfigFileError& e) {
        EXPECT_NE(std::string(e.what()).find("не удалось создать папку"), std::string::npos) << e.what();
    }
    fs::remove(folder);
}

TEST(BackupRestore, OnlyTheStructuresReadAreRestored) {
    TBackup backup;
    backup.usable = true;
    backup.content = Content(1234, 10);
    // Value-initialised, so every byte not set below is zero.
    std::array<TStructureBytes, StructureCount> pedals{};
    pedals[siGlobal] = backup.content.config.structures[siGlobal];
    pedals[siRudder][8] = 99;
    pedals[siLeftBrake][8] = 55;   // not in the backup: stays
    TStructureCodec codec;
    // The plan targets the backup's bytes only for the structures present in it. The rudder goes
    // from 99 to 10; the left brake, not present, keeps 55; and global is unchanged because the
    // pedals already hold the backup's bytes.
    const TApplyPlan plan = RestorePlan(codec, backup, pedals);
    EXPECT_EQ(plan.structures[siRudder].target[8], 10);
    EXPECT_EQ(plan.structures[siLeftBrake].target[8], 55);
    EXPECT_TRUE(plan.structures[siRudder].Changes());
    EXPECT_FALSE(plan.structures[siLeftBrake].Changes());
    EXPECT_FALSE(plan.structures[siGlobal].Changes());
    EXPECT_GT(ChangedFieldCount(plan), 0u);
}

} // namespace
} // namespace qzr
