/*
 * Tests how planned field changes become rows for a user. ChangeRows turns a structure's
 * TFieldChange list into captioned, grouped rows, and ShownValue adds units and words to raw
 * texts. KeptRows says why a member is not written, and ProgressText and ReportMessage build an
 * apply's progress line and final report. The fixture makes changes by altering one byte of the
 * factory structures and planning an apply.
 */
#include <gtest/gtest.h>

#include "config/ApplyTexts.h"
#include "config/ChangeRows.h"
#include "tests/config/FactoryStructures.h"

namespace qzr {
namespace {

using test::FactoryStructures;

class ChangeRowsTest : public ::testing::Test {
protected:
    // Changes one byte in a file copy of the factory pedals and plans an apply. It then turns that
    // structure's changes into rows. Every other structure equals the pedals, so only this one has
    // changes.
    std::vector<TChangeRow> RowsFor(size_t index, size_t offset, uint8_t value) {
        TPedalConfig file;
        file.structures = pedals;
        file.structures[index][offset] = value;
        const TApplyPlan plan = PlanApply(codec, pedals, file, {});
        return ChangeRows(index, plan.structures[index].changes);
    }
    static std::vector<std::string> Captions(const std::vector<TChangeRow>& rows) {
        std::vector<std::string> captions;
        for (const TChangeRow& row : rows) captions.push_back(row.caption);
        return captions;
    }

    TStructureCodec codec;
    std::array<TStructureBytes, StructureCount> pedals = FactoryStructures();
};

TEST_F(ChangeRowsTest, DeadZoneShowsTheAxisCaptionsWithPercentAndUnits) {
    const std::vector<TChangeRow> rudder = RowsFor(siRudder, 8, 40);
    // Changing the rudder's DeadZoneLow (offset 8) gives three rows: the raw value, then its
    // percent form and its unit form.
    ASSERT_EQ(Captions(rudder), (std::vector<std::string>{"Центральная (х0,1%) 0-255", "Значение (%)", "Значение (ед)"}));
    EXPECT_EQ(rudder[0].group, "Управление мертвыми зонами");
    EXPECT_EQ(rudder[0].newText, "40");
    EXPECT_NE(rudder[1].newText.find(" %"), std::string::npos) << rudder[1].newText;
    EXPECT_NE(rudder[2].newText.find(" ед."), std::string::npos) << rudder[2].newText;
    EXPECT_NE(rudder[0].oldText, rudder[0].newText);

    // On a brake, offset 9 carries a different caption from the rudder's offset 8 row.
    const std::vector<TChangeRow> brake = RowsFor(siLeftBrake, 9, 40);
    ASSERT_FALSE(brake.empty());
    EXPECT_EQ(brake[0].caption, "Конечная (х0,1%) 0-255");
}

TEST_F(ChangeRowsTest, FlagsAndCodesShowByTheirNamesNotByTheirBytes) {
    // Flipping bit 0 of DevConf gives a single row. The test accepts any of three flag captions
    // and requires the values as yes/no words in either direction.
    const uint8_t devConf = pedals[siGlobal][15];
    const std::vector<TChangeRow> global = RowsFor(siGlobal, 15, uint8_t(devConf ^ 0x01));
    ASSERT_EQ(global.size(), 1u);
    EXPECT_TRUE(global[0].caption == "Мажоритарный фильтр" || global[0].caption == "Динамический фильтр" ||
                global[0].caption == "Автоопределение осей")
        << global[0].caption;
    EXPECT_TRUE((global[0].oldText == "да" && global[0].newText == "нет") ||
                (global[0].oldText == "нет" && global[0].newText == "да"));

    const uint8_t filter = pedals[siRudder][5];
    // Bit 3 is the lowest bit of the filter degree (bits 3 to 5 of byte 5), so flipping it changes
    // the degree. The rows name the filter and never the raw byte CentCalibFiltr.
    const std::vector<TChangeRow> rudder = RowsFor(siRudder, 5, uint8_t(filter ^ 0x08));
    ASSERT_FALSE(rudder.empty());
    EXPECT_EQ(rudder[0].caption, "Степень фильтра");
    for (const TChangeRow& row : rudder) EXPECT_NE(row.caption, "CentCalibFiltr");
}

TEST_F(ChangeRowsTest, AByteNoNamedFieldTellsIsShownByItsOwnName) {
    // When a byte and a flag inside it both change, only the flag's row is shown. When the byte
    // changes alone, it falls back to its own name as caption.
    const std::vector<TChangeRow> rows =
        ChangeRows(siRudder, {{"AUX", "0", "64"}, {"AUX_AxisMap", "False", "True"}});
    EXPECT_EQ(Captions(rows), std::vector<std::string>{"AUX_AxisMap"});
    EXPECT_EQ(Captions(ChangeRows(siRudder, {{"AUX", "0", "64"}})), std::vector<std::string>{"AUX"});
}

TEST(ShownValueTest, UnitsAndTicks) {
    // Each case is a field, its raw text and its shown text. Percent fields gain " %" and counted
    // values gain " ед.". True and False become words, an empty text becomes a dash, and other
    // texts pass unchanged.
    const std::vector<std::array<std::string, 3>> cases = {
        {"DeadZoneLowCalcPerc", "2,5", "2,5 %"}, {"ZicCalcPerc", "10", "10 %"},
        {"DeadZoneHighCalc", "51", "51 ед."},    {"Precision_AxisCalc", "4096", "4096 ед."},
        {"HID_UsageCalc", "Rudder", "Rudder"},   {"DevConf_CalibrModeCalc", "", "—"},
        {"ConfUsage_ON", "True", "да"},          {"AUX_LedOn", "False", "нет"},
    };
    for (const auto& [field, text, shown] : cases) EXPECT_EQ(ShownValue(field, text), shown) << field;
}

TEST(KeptRowsTest, EachKeptMemberSaysWhy) {
    TStructurePlan structure;
    // Each kept member is given as its name, the pedals' value, the file's value and whether it is
    // a unit word. Values print in decimal, and each row carries its own reason.
    structure.kept = {{"UID_SerN", 1234, 999, false}, {"KD_High", 10, 20, true}, {"CRC", 1, 2, false}};
    const std::vector<TKeptRow> rows = KeptRows(structure);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].reason, "личность этих педалей");
    EXPECT_EQ(rows[0].pedalsText, "1234");
    EXPECT_EQ(rows[0].fileText, "999");
    EXPECT_EQ(rows[1].reason, "собственное слово этих педалей");
    EXPECT_EQ(rows[2].reason, "контрольную сумму считает контроллер");
}

TEST(ApplyTextsTest, ProgressNamesTheStructureAndTheWait) {
    // Writing counts the structure being written, so written 1 of 3 shows as 2 of 3. The reboot
    // wait shows the count already written.
    EXPECT_EQ(ProgressText({TApplyStage::Writing, siLeftBrake, 1, 3}), "Запись: Левый КТ (2 из 3)");
    EXPECT_EQ(ProgressText({TApplyStage::WaitingForReboot, siRudder, 1, 2}),
              "Записано: Руль (1 из 2), ожидание перезагрузки контроллера");
}

TEST(ApplyTextsTest, ReportTellsFailureAndEveryStructure) {
    TApplyReport report;
    // Outcomes are in structure order: Global, rudder, left brake, right brake. The report must
    // carry the failure heading, the failure text and each structure's outcome.
    report.outcomes = {TStructureOutcome::Unchanged, TStructureOutcome::WrittenUnverified,
                       TStructureOutcome::NotWritten, TStructureOutcome::Unchanged};
    report.failure = TApplyFailure::NotBack;
    report.failureText = "Педали не вернулись.";
    const std::string text = ReportMessage(report);
    EXPECT_NE(text.find("записаны не полностью"), std::string::npos);
    EXPECT_NE(text.find("Педали не вернулись."), std::string::npos);
    EXPECT_NE(text.find("Руль: записана, не проверена"), std::string::npos);
    EXPECT_NE(text.find("Левый КТ: не записана"), std::string::npos);
    EXPECT_NE(text.find("Контроллер: без изменений"), std::string::npos);
}

} // namespace
} // namespace qzr
