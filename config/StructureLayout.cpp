/*
 * Holds the fixed layout of the four structures: their keys and controller ids, the members of
 * Global and of the axis structures with offset, size and apply role, and hex text for structure
 * bytes. Words are little-endian throughout. The order of StructureKinds is the index order that
 * siGlobal to siRightBrake and StructureIndexOfKey rely on.
 */
#include "config/StructureLayout.h"

#include <stdexcept>

namespace qzr {

namespace {

using R = TMemberRole;

// Global's members cover bytes 0 to 15 with no gap; only DevConf is taken from a file.
const std::vector<TStructureMember> GlobalMembers = {
    {"CRC", 0, 2, R::Kept},       {"Len", 2, 1, R::Kept},      {"DevID", 3, 1, R::Kept},
    {"UID_SerN", 4, 2, R::Kept},  {"UID_3", 6, 2, R::Kept},    {"UID_5", 8, 2, R::Kept},
    {"UID_7", 10, 2, R::Kept},    {"NStruct", 12, 1, R::Kept}, {"Power", 13, 1, R::Kept},
    {"AUX", 14, 1, R::Kept},      {"DevConf", 15, 1, R::FromFile},
};

// All three axis structures share this list; its last three members are the unit's words.
const std::vector<TStructureMember> AxisMembers = {
    {"Len", 0, 1, R::Kept},
    {"Type", 1, 1, R::Kept},
    {"ConfUsage", 2, 1, R::FromFile},
    {"HID_Usage", 3, 1, R::FromFile},
    {"Precision", 4, 1, R::FromFile},
    {"CentCalibFiltr", 5, 1, R::FromFile},
    {"AUX", 6, 1, R::FromFile},
    {"Zic", 7, 1, R::FromFile},
    {"DeadZoneLow", 8, 1, R::FromFile},
    {"DeadZoneHigh", 9, 1, R::FromFile},
    {"KD_High", 10, 2, R::UnitWord},
    {"KdLow", 12, 2, R::UnitWord},
    {"Bias", 14, 2, R::UnitWord},
};

// Returns -1 for a non-hex character; letters are accepted in either case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

const std::array<TStructureKind, StructureCount>& StructureKinds() {
    static const std::array<TStructureKind, StructureCount> kinds = {{
        {"global", 0x00, "Контроллер"},
        {"rudder", 0x10, "Руль"},
        {"left-brake", 0x11, "Левый КТ"},
        {"right-brake", 0x12, "Правый КТ"},
    }};
    return kinds;
}

size_t StructureIndexOfKey(const std::string& key) {
    for (size_t i = 0; i < StructureCount; ++i)
        if (key == StructureKinds()[i].key) return i;
    return StructureCount;
}

const std::vector<TStructureMember>& StructureMembers(size_t index) {
    return index == siGlobal ? GlobalMembers : AxisMembers;
}

uint16_t MemberValue(const TStructureMember& member, const TStructureBytes& bytes) {
    const uint16_t low = bytes.at(member.offset);
    // For a word, the byte at the offset is the low one: bytes 34 12 give 0x1234. at() checks both
    // bytes against the 16.
    return member.size == 2 ? uint16_t(low | bytes.at(member.offset + 1) << 8) : low;
}

TUnitIdentity UnitIdentityOf(const TStructureBytes& global) {
    auto word = [&](size_t offset) { return uint16_t(global[offset] | global[offset + 1] << 8); };
    // The UID words come from bytes 4 to 11 and DevID from byte 3, as GlobalMembers places them.
    return {word(4), word(6), word(8), word(10), global[3]};
}

std::string BytesToHex(const TStructureBytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool HexToBytes(const std::string& text, TStructureBytes& bytes) {
    // 16 pairs and 15 single spaces make 47 characters; any other length fails before a digit is
    // read.
    if (text.size() != StructureSize * 3 - 1) return false;
    for (size_t i = 0; i < StructureSize; ++i) {
        const int high = HexDigit(text[i * 3]);
        const int low = HexDigit(text[i * 3 + 1]);
        if (high < 0 || low < 0) return false;
        // The last pair is not checked for a separator, since that position would lie past the 47
        // characters. When a later pair fails, bytes already holds the pairs before it.
        if (i + 1 < StructureSize && text[i * 3 + 2] != ' ') return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

} // namespace qzr
