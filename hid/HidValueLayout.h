#pragma once
// Where the system hands out no report descriptor (Windows keeps it in the driver and answers
// only with the values its own parser found, HidP_GetValueCaps, and with one value of a report
// at a time, HidP_GetUsageValue), the input values are laid out here in a report of our own,
// described by a report descriptor of our own, so the descriptor parser and the live axes work
// on such a system as they work on the device's own descriptor and reports.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qzr {

// One input value item as the system's parser describes it (HIDP_VALUE_CAPS): one usage, or a
// range of usages with a value each.
struct THidValueCaps {
    uint16_t usagePage = 0;
    uint16_t usageMin = 0;
    uint16_t usageMax = 0;        // usageMin for a single usage
    uint16_t linkCollection = 0;
    uint8_t reportId = 0;         // 0: the device does not number its reports
    uint16_t bitSize = 0;
    uint16_t reportCount = 1;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    bool isRange = false;
    bool hasNull = false;
    bool isAbsolute = true;
};

// One value of the laid-out report. bitOffset counts from the first bit after the report id
// byte (from bit 0 when the layout numbers no reports).
struct TLaidOutValue {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t linkCollection = 0;
    uint8_t reportId = 0;
    uint32_t bitOffset = 0;
    uint16_t bitSize = 0;
};

// The value's bits as the system decodes them from the report at hand (unsigned, not
// sign-extended); false when it cannot.
using TUsageValueDecoder = std::function<bool(const TLaidOutValue& value, uint32_t& bits)>;

class THidValueLayout {
public:
    // The reports hold at most this many bytes, report id included.
    static constexpr size_t MaxReportBytes = 4096;

    THidValueLayout() = default;
    // Value arrays (several values, one usage) and values wider than 32 bits are left out: they
    // are never axes, and the system decodes them only otherwise. The top-level collection's
    // usage heads the descriptor.
    THidValueLayout(const std::vector<THidValueCaps>& caps, uint16_t topUsagePage, uint16_t topUsage);

    bool Empty() const { return values_.empty(); }
    bool UsesReportIds() const { return usesReportIds_; }
    const std::vector<TLaidOutValue>& Values() const { return values_; }
    // A report descriptor that declares exactly the laid-out reports.
    std::vector<uint8_t> Descriptor() const;

    // The laid-out report for a report of this id, its values decoded one by one: report id
    // byte first when the layout numbers its reports. Empty when the id carries no value or a
    // value cannot be decoded.
    std::vector<uint8_t> Translate(uint8_t reportId, const TUsageValueDecoder& decode) const;

private:
    struct TItem {
        TLaidOutValue value;
        int32_t logicalMin = 0;
        uint32_t logicalMax = 0;   // as the descriptor carries it
        bool hasNull = false;
        bool isAbsolute = true;
    };
    void Add(const THidValueCaps& caps, uint16_t usage);
    size_t ReportBytes(uint8_t reportId) const;

    uint16_t topUsagePage_ = 0;
    uint16_t topUsage_ = 0;
    bool usesReportIds_ = false;
    std::vector<TItem> items_;   // by report id, then in the order of their bits
    std::vector<TLaidOutValue> values_;
};

} // namespace qzr
