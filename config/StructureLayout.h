#pragma once
// The four structures of the controller's configuration as a file keeps them: their keys,
// ids and captions, and the members of each with the part an apply plays for each member.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qzr {

constexpr size_t StructureSize = 16;   // the bytes that follow the report id
using TStructureBytes = std::array<uint8_t, StructureSize>;

constexpr size_t StructureCount = 4;
enum TStructureIndex : size_t { siGlobal = 0, siRudder = 1, siLeftBrake = 2, siRightBrake = 3 };

struct TStructureKind {
    const char* key;       // in the file and on the command line: "global", "rudder", ...
    uint8_t id;            // the controller's structure id: 0, 16, 17, 18
    const char* caption;   // as the windows name it: "Контроллер", "Руль", ...
};
const std::array<TStructureKind, StructureCount>& StructureKinds();
// The index of a key, or StructureCount when there is none such.
size_t StructureIndexOfKey(const std::string& key);

// What an apply does with a member of the pedals' structure.
enum class TMemberRole {
    FromFile,    // written from the file
    UnitWord,    // belongs to the unit: from the file only for the same unit, or when asked
    Kept,        // keeps the pedals' value
};

struct TStructureMember {
    const char* name;   // the record field that holds it
    size_t offset;      // in the structure bytes
    size_t size;        // 1 or 2 (a little-endian word)
    TMemberRole role;
};
const std::vector<TStructureMember>& StructureMembers(size_t index);
uint16_t MemberValue(const TStructureMember& member, const TStructureBytes& bytes);

// The unit's identity: the four UID words of Global.
struct TUnitIdentity {
    uint16_t UID_SerN = 0, UID_3 = 0, UID_5 = 0, UID_7 = 0;
    uint8_t DevID = 0;
    bool SameUnit(const TUnitIdentity& other) const {
        return UID_SerN == other.UID_SerN && UID_3 == other.UID_3 && UID_5 == other.UID_5 &&
               UID_7 == other.UID_7;
    }
};
TUnitIdentity UnitIdentityOf(const TStructureBytes& global);

// "3c 5a 10 ..." and back; false for anything but 16 two-digit hex pairs between single spaces.
std::string BytesToHex(const TStructureBytes& bytes);
bool HexToBytes(const std::string& text, TStructureBytes& bytes);

} // namespace qzr
