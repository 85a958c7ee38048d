// Input values as Windows' parser describes them, laid out in a report and a report descriptor
// of our own: the descriptor must parse into exactly those values, and a report translated value
// by value must read back, through the live axes, as the values the system decoded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hid/HidReportDescriptor.h"
#include "hid/HidValueLayout.h"
#include "hid/LiveAxes.h"
#include "hid/sim/EmulatedPedals.h"

namespace qzr {
namespace {

// Builds the caps of one value with a single usage, so usageMin and usageMax match. Report id 0 is
// what the cases without numbered reports use.
THidValueCaps Value(uint16_t page, uint16_t usage, uint16_t bits, int32_t min, int32_t max, uint8_t id = 0) {
    THidValueCaps caps;
    caps.usagePage = page;
    caps.usageMin = caps.usageMax = usage;
    caps.bitSize = bits;
    caps.logicalMin = min;
    caps.logicalMax = max;
    caps.reportId = id;
    return caps;
}

// Builds caps spanning the usages first..last, with count values of bits each and always over the
// logical range 0 to 255. The count may be smaller than the range: 0x30..0x38 with a count of 2
// yields only 0x30 and 0x31.
THidValueCaps Range(uint16_t page, uint16_t first, uint16_t last, uint16_t count, uint16_t bits) {
    THidValueCaps caps = Value(page, first, bits, 0, 255);
    caps.usageMax = last;
    caps.isRange = true;
    caps.reportCount = count;
    return caps;
}

THidValueCaps WithNull(THidValueCaps caps) {
    caps.hasNull = true;
    return caps;
}

// A reportCount above one on a non-range value makes it a value array, which the layout leaves
// out, as the six-value case shows.
THidValueCaps Array(THidValueCaps caps, uint16_t count) {
    caps.reportCount = count;
    return caps;
}

// What the parser should find in the laid-out descriptor.
struct TField {
    uint16_t page, usage;
    uint8_t id;
    // Bit offsets are counted from the start of the report's data, after any id byte: the first
    // value of report 1 and the value of report 2 both sit at 0.
    uint32_t offset, size;
    int64_t min, max;
    bool hasNull = false;
};

// Equality also demands that the parser marks a field signed exactly when its expected minimum is
// negative. So the -127..127 axes must come out signed and every field with a minimum of 0
// unsigned.
bool operator==(const TField& f, const THidInputField& p) {
    return f.page == p.usagePage && f.usage == p.usage && f.id == p.reportId && f.offset == p.bitOffset &&
           f.size == p.bitSize && f.min == p.logicalMin && f.max == p.logicalMax && f.hasNull == p.hasNullState &&
           p.isSigned == (f.min < 0);
}

// Renders a parsed field as page:usage, id, offset+size, range and null flag, only to explain a
// failed comparison.
std::string Describe(const THidInputField& p) {
    return std::to_string(p.usagePage) + ":" + std::to_string(p.usage) + " id " + std::to_string(p.reportId) +
           " at " + std::to_string(p.bitOffset) + "+" + std::to_string(p.bitSize) + " [" +
           std::to_string(p.logicalMin) + ", " + std::to_string(p.logicalMax) + "]" + (p.hasNullState ? " null" : "");
}

// One device as the system describes it: its value caps, and the report ids, fields and input
// length that the laid-out descriptor must parse into, with the fields in the parser's order.
struct TLayoutCase {
    const char* name;
    std::vector<THidValueCaps> caps;
    bool usesReportIds;
    std::vector<TField> fields;
    uint16_t inputLength;   // as HidP_GetCaps counts it: report id byte included
};

TEST(HidValueLayoutTest, DescriptorDeclaresExactlyTheLaidOutValues) {
    using sim::TEmulatedPedals;
    // The pedals' 12+10+10 bits fill 4 bytes, plus the id byte, which gives 5. With ids, report 1
    // holds two bytes and report 2 one 16-bit value, so each needs 2+1 = 3. Dropping the 6-value
    // array and the 40-bit value leaves one 32-bit value, 4+1 = 5. The maxima -1 and -32768 are
    // reread unsigned in 8 and 16 bits as 255 and 32768. A 0-bit value leaves nothing, so the
    // length is 0.
    const std::vector<TLayoutCase> cases = {
        {"the pedals",
         {Value(2, 0xBA, 12, 0, 4095), Value(1, 0x33, 10, 0, 1023), Value(1, 0x34, 10, 0, 1023)},
         false,
         {{2, 0xBA, 0, 0, 12, 0, 4095}, {1, 0x33, 0, 12, 10, 0, 1023}, {1, 0x34, 0, 22, 10, 0, 1023}},
         5},
        {"numbered reports, in id order",
         {Value(2, 0xBB, 16, 0, 65535, 2), Value(1, 0x30, 8, -127, 127, 1), Value(1, 0x31, 8, -127, 127, 1)},
         true,
         {{1, 0x30, 1, 0, 8, -127, 127}, {1, 0x31, 1, 8, 8, -127, 127}, {2, 0xBB, 2, 0, 16, 0, 65535}},
         3},
        {"a usage range, one value per usage",
         {Range(1, 0x30, 0x32, 3, 8)},
         false,
         {{1, 0x30, 0, 0, 8, 0, 255}, {1, 0x31, 0, 8, 8, 0, 255}, {1, 0x32, 0, 16, 8, 0, 255}},
         4},
        {"a range longer than its values",
         {Range(1, 0x30, 0x38, 2, 8)},
         false,
         {{1, 0x30, 0, 0, 8, 0, 255}, {1, 0x31, 0, 8, 8, 0, 255}},
         3},
        {"value arrays and values over 32 bits left out",
         {Array(Value(0xFF00, 1, 8, 0, 255), 6), Value(1, 0x30, 40, 0, 1), Value(1, 0x31, 32, 0, -1)},
         false,
         {{1, 0x31, 0, 0, 32, 0, 0xFFFFFFFF}},
         5},
        {"a one-byte maximum Windows read as negative",
         {Value(1, 0x36, 8, 0, -1), Value(1, 0x37, 16, 0, -32768)},
         false,
         {{1, 0x36, 0, 0, 8, 0, 255}, {1, 0x37, 0, 8, 16, 0, 32768}},
         4},
        {"null state kept",
         {WithNull(Value(1, 0x39, 4, 0, 7))},
         false,
         {{1, 0x39, 0, 0, 4, 0, 7, true}},
         2},
        {"nothing to lay out", {Value(1, 0x30, 0, 0, 1)}, false, {}, 0},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its layout from the caps alone, then runs the descriptor the layout
        // emits through the same parser that the live axes are reset from.
        const THidValueLayout layout(c.caps, 1, 4);
        EXPECT_EQ(layout.UsesReportIds(), c.usesReportIds);
        EXPECT_EQ(layout.Empty(), c.fields.empty());
        const THidDescriptorResult parsed = ParseReportDescriptor(layout.Descriptor());
        // A descriptor the parser rejects ends the case here, since nothing below could be
        // checked.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.usesReportIds, c.usesReportIds);
        EXPECT_EQ(parsed.lengths.input, c.inputLength);
        // Fields come back in the parser's order, which for numbered reports is by id, not by the
        // order of the caps.
        ASSERT_EQ(parsed.inputFields.size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_TRUE(c.fields[i] == parsed.inputFields[i]) << "field " << i << ": " << Describe(parsed.inputFields[i]);
        // The layout's own bit offsets must agree, value for value, with those the parser found.
        ASSERT_EQ(layout.Values().size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(layout.Values()[i].bitOffset, c.fields[i].offset);
    }
}

// The system's decoding of one raw report: each usage's bits, or none for a usage it fails on.
using TDecoded = std::map<uint16_t, uint32_t>;

// One raw report with id reportId as the system decoded it, the report the layout must produce
// from it, and the values the live axes must then read.
struct TTranslateCase {
    const char* name;
    std::vector<THidValueCaps> caps;
    uint8_t reportId;
    TDecoded decoded;
    std::vector<uint8_t> report;                 // the laid-out report; empty: none
    std::map<uint16_t, int64_t> liveValues;      // what the live axes make of it
};

TEST(HidValueLayoutTest, ReportsAreLaidOutValueByValue) {
    const std::vector<THidValueCaps> pedals = {Value(2, 0xBA, 12, 0, 4095), Value(1, 0x33, 10, 0, 1023),
                                               Value(1, 0x34, 10, 0, 1023)};
    // Report 1 carries two signed bytes, X and Y; report 2 carries one 16-bit value.
    const std::vector<THidValueCaps> joystick = {Value(1, 0x30, 8, -127, 127, 1), Value(1, 0x31, 8, -127, 127, 1),
                                                 Value(2, 0xBB, 16, 0, 65535, 2)};
    // 0xFFFFF given for a 12-bit value keeps only 0xFFF, filling byte 0 and the low nibble of byte
    // 1. 0x81 and 0x7F, written raw after id 1, read back as -127 and 127. 0xBEEF goes out low
    // byte first. An id with no values, an id on a layout without ids, or any usage the system
    // fails on yields no report at all.
    const std::vector<TTranslateCase> cases = {
        {"the pedals' axes", pedals, 0, {{0xBA, 0x0ABC}, {0x33, 0x155}, {0x34, 0x3FF}},
         sim::TEmulatedPedals::AxesReport(0x0ABC, 0x155, 0x3FF), {{0xBA, 0x0ABC}, {0x33, 0x155}, {0x34, 0x3FF}}},
        {"bits beyond a value's size are dropped", pedals, 0, {{0xBA, 0xFFFFF}, {0x33, 0}, {0x34, 0}},
         {0xFF, 0x0F, 0x00, 0x00}, {{0xBA, 0xFFF}, {0x33, 0}, {0x34, 0}}},
        {"signed values come unsigned and read back signed", joystick, 1, {{0x30, 0x81}, {0x31, 0x7F}},
         {0x01, 0x81, 0x7F}, {{0x30, -127}, {0x31, 127}}},
        {"only the values of the report's id", joystick, 2, {{0xBB, 0xBEEF}}, {0x02, 0xEF, 0xBE}, {{0xBB, 0xBEEF}}},
        {"a report id that carries no value", joystick, 3, {}, {}, {}},
        {"a numbered report where none are numbered", pedals, 1, {{0xBA, 1}, {0x33, 1}, {0x34, 1}}, {}, {}},
        {"a value the system cannot decode", pedals, 0, {{0xBA, 1}, {0x34, 1}}, {}, {}},
    };
    for (const TTranslateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const THidValueLayout layout(c.caps, 1, 4);
        // The callback plays the system's decoder: it is handed each value of the report's id and
        // returns false when the decoded map lacks that usage. The last case shows that one such
        // failure drops the whole report.
        const std::vector<uint8_t> report = layout.Translate(c.reportId, [&](const TLaidOutValue& value, uint32_t& bits) {
            EXPECT_EQ(value.reportId, c.reportId) << "only values of the report's id are decoded";
            const auto found = c.decoded.find(value.usage);
            if (found == c.decoded.end()) return false;
            bits = found->second;
            return true;
        });
        EXPECT_EQ(report, c.report);
        // An empty result means no report was produced, so there is nothing to feed.
        if (report.empty()) continue;
        TLiveAxes axes;
        // The axes are built from the layout's own descriptor, so a report that reads back right
        // shows that descriptor and report agree.
        axes.Reset(ParseReportDescriptor(layout.Descriptor()));
        // Feed must report a change, since every axis starts unreceived after Reset.
        EXPECT_TRUE(axes.Feed(report.data(), report.size()));
        for (const auto& [usage, value] : c.liveValues) {
            const TLiveAxis* axis = nullptr;
            // Axes are matched by usage alone; every usage in these cases is unique across pages.
            for (const TLiveAxis& candidate : axes.Axes())
                if (candidate.field.usage == usage) axis = &candidate;
            ASSERT_NE(axis, nullptr) << usage;
            EXPECT_TRUE(axis->received);
            EXPECT_EQ(axis->value, value) << usage;
        }
    }
}

} // namespace
} // namespace qzr
