#pragma once
#include <cstdint>

namespace qzr {

class TReportBuffer;

// Told what the command channel reads and what it is about to overwrite, so that whatever
// keeps the replaced configuration hooks in from above and the operations stay as they are.
class ITransferObserver {
public:
    virtual ~ITransferObserver() = default;
    // The connection has refreshed: what was read before may be of other pedals.
    virtual void ConnectionRefreshed() = 0;
    // A structure came in whole from the pedals.
    virtual void StructureRead(uint8_t structureId, const TReportBuffer& report) = 0;
    // Before anything of a structure write is sent.
    virtual void BeforeStructureWrite(uint8_t structureId) = 0;
    // The user has confirmed; the factory-defaults frame follows.
    virtual void BeforeFactoryDefaults() = 0;
};

} // namespace qzr
