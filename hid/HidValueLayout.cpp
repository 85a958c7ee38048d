/*
 * Lays the value items of the system's parser out in an input report of our own, so reports can be
 * rebuilt from values the system decodes one at a time. The constructor sorts the items by report
 * id, keeping their order within an id, and expands usage ranges. Add places each kept value right
 * after the last one already placed under the same id. That keeps items_ grouped by id in bit
 * order, which Descriptor needs to write each Report ID once. Translate fills bits at the offsets
 * Add chose, so it matches the declared reports.
 */
#include "hid/HidValueLayout.h"

#include <algorithm>
#include <map>

#include "hid/HidReportDescriptor.h"

namespace qzr {

namespace {

constexpr uint32_t MaxValueBits = 32;

uint32_t Mask(uint16_t bitSize) {
    // A shift by 32 would be undefined, so widths of 32 or more take the full mask; 12 bits give
    // 0xFFF.
    return bitSize >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bitSize) - 1;
}

// Windows reads a logical maximum of one or two bytes as signed, so a field declared 0..255 in
// one byte comes back as 0..-1: its maximum is then the field's bits read as unsigned.
uint32_t DeclaredMaximum(const THidValueCaps& caps) {
    // Example: an 8-bit field with minimum 0 and maximum read back as -1 gives 0xFFFFFFFF & 0xFF =
    // 255.
    if (caps.logicalMin >= 0 && caps.logicalMax < caps.logicalMin)
        return uint32_t(caps.logicalMax) & Mask(caps.bitSize);
    return uint32_t(caps.logicalMax);
}

void Put(std::vector<uint8_t>& d, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) d.push_back(byte);
}

void PutWordItem(std::vector<uint8_t>& d, uint8_t prefix, uint16_t value) {
    Put(d, {prefix, uint8_t(value), uint8_t(value >> 8)});
}

void PutLongItem(std::vector<uint8_t>& d, uint8_t prefix, uint32_t value) {
    Put(d, {prefix, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

// Only ORs in one-bits, least significant first, so the report must start zeroed and cover the
// field. Example: firstBit 11, bitSize 4, bits 0b1010 set bits 12 and 14, so byte 1 gets 0x50.
void PutBits(std::vector<uint8_t>& report, uint32_t firstBit, uint16_t bitSize, uint32_t bits) {
    bits &= Mask(bitSize);
    for (uint16_t i = 0; i < bitSize; ++i) {
        const uint32_t at = firstBit + i;
        if ((bits >> i) & 1u)
            report[at / 8] = uint8_t(report[at / 8] | (1u << (at % 8)));
    }
}

} // namespace

THidValueLayout::THidValueLayout(const std::vector<THidValueCaps>& caps, uint16_t topUsagePage, uint16_t topUsage)
    : topUsagePage_(topUsagePage), topUsage_(topUsage) {
    // Once any item carries an id, items with id 0 fit no numbered report and are skipped below.
    usesReportIds_ = std::any_of(caps.begin(), caps.end(), [](const THidValueCaps& c) { return c.reportId != 0; });
    std::vector<THidValueCaps> sorted = caps;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const THidValueCaps& a, const THidValueCaps& b) { return a.reportId < b.reportId; });
    for (const THidValueCaps& item : sorted) {
        if (item.bitSize == 0 || item.bitSize > MaxValueBits || (usesReportIds_ && item.reportId == 0))
            continue;
        // A single usage with several values is a value array, so it is left out.
        if (!item.isRange) {
            if (item.reportCount <= 1)
                Add(item, item.usageMin);
            continue;
        }
        // Example: usages 0x30..0x35 with reportCount 4 give six usages, of which four values,
        // 0x30 to 0x33, are laid out.
        const uint32_t usages = item.usageMax >= item.usageMin ? uint32_t(item.usageMax - item.usageMin) + 1 : 0;
        const uint32_t count = std::min<uint32_t>(usages, item.reportCount);
        for (uint32_t i = 0; i < count; ++i)
            Add(item, uint16_t(item.usageMin + i));
    }
    for (const TItem& item : items_)
        values_.push_back(item.value);
}

size_t THidValueLayout::ReportBytes(uint8_t reportId) const {
    uint32_t bits = 0;
    for (const TItem& item : items_) {
        if (item.value.reportId == reportId)
            bits = std::max(bits, item.value.bitOffset + item.value.bitSize);
    }
    // Example: values ending at bit 20 need 3 bytes, plus 1 for the id byte when reports are
    // numbered.
    return (usesReportIds_ ? 1 : 0) + (bits + 7) / 8;
}

void THidValueLayout::Add(const THidValueCaps& caps, uint16_t usage) {
    if (items_.size() >= MaxInputFields)
        return;
    uint32_t offset = 0;
    for (const TItem& item : items_) {
        if (item.value.reportId == caps.reportId)
            offset = std::max(offset, item.value.bitOffset + item.value.bitSize);
    }
    // A value that would push its report past MaxReportBytes is dropped.
    if ((usesReportIds_ ? 1 : 0) + (offset + caps.bitSize + 7) / 8 > MaxReportBytes)
        return;
    TItem item;
    item.value = {caps.usagePage, usage, caps.linkCollection, caps.reportId, offset, caps.bitSize};
    item.logicalMin = caps.logicalMin;
    item.logicalMax = DeclaredMaximum(caps);
    item.hasNull = caps.hasNull;
    item.isAbsolute = caps.isAbsolute;
    items_.push_back(item);
}

std::vector<uint8_t> THidValueLayout::Descriptor() const {
    std::vector<uint8_t> d;
    PutWordItem(d, 0x06, topUsagePage_);   // Usage Page
    PutWordItem(d, 0x0A, topUsage_);       // Usage
    Put(d, {0xA1, 0x01});                  // Collection (Application)
    int lastReportId = -1;
    for (const TItem& item : items_) {
        if (usesReportIds_ && item.value.reportId != lastReportId) {
            Put(d, {0x85, item.value.reportId});   // Report ID
            lastReportId = item.value.reportId;
        }
        PutWordItem(d, 0x06, item.value.usagePage);
        PutWordItem(d, 0x0A, item.value.usage);
        // Both bounds are written as four-byte items, so the parser sign-extends a negative
        // minimum from 32 bits and reads a maximum such as 255 as unsigned.
        PutLongItem(d, 0x17, uint32_t(item.logicalMin));   // Logical Minimum
        PutLongItem(d, 0x27, item.logicalMax);             // Logical Maximum
        Put(d, {0x75, uint8_t(item.value.bitSize), 0x95, 0x01});   // Report Size, Report Count 1
        // 0x04 marks a relative value and 0x40 a null state. The constant bit stays clear, so the
        // parser lists the field as a value.
        const uint8_t flags = uint8_t(0x02 | (item.isAbsolute ? 0 : 0x04) | (item.hasNull ? 0x40 : 0));
        Put(d, {0x81, flags});                             // Input (Data, Variable)
    }
    Put(d, {0xC0});
    return d;
}

std::vector<uint8_t> THidValueLayout::Translate(uint8_t reportId, const TUsageValueDecoder& decode) const {
    // Without numbered reports, only id 0 has a report.
    if (!usesReportIds_ && reportId != 0)
        return {};
    const size_t bytes = ReportBytes(reportId);
    std::vector<uint8_t> report(bytes, 0);
    const uint32_t idBits = usesReportIds_ ? 8 : 0;
    bool any = false;
    for (const TItem& item : items_) {
        if (item.value.reportId != reportId)
            continue;
        uint32_t bits = 0;
        // One value that cannot be decoded discards the whole report.
        if (!decode(item.value, bits))
            return {};
        PutBits(report, idBits + item.value.bitOffset, item.value.bitSize, bits);
        any = true;
    }
    if (!any)
        return {};
    // The id is written last; idBits kept every value clear of byte 0.
    if (usesReportIds_)
        report[0] = reportId;
    return report;
}

} // namespace qzr
