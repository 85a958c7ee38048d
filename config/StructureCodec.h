#pragma once
// The records' own decoders and encoders applied to structure bytes that are not in the
// windows' records: every field a structure decodes to (flags, codes, classifier names,
// derived values), and the report a write of those bytes sends.
#include <memory>
#include <string>
#include <vector>

#include "config/StructureLayout.h"
#include "link/CommandChannel.h"
#include "records/RecordSet.h"

namespace qzr {

struct TFieldValue {
    std::string name;   // the record field name
    TVariant value;     // null, a number, a Boolean or a string
    std::string text;   // as the windows show it
};

class TStructureCodec {
public:
    TStructureCodec();
    ~TStructureCodec();
    TStructureCodec(const TStructureCodec&) = delete;
    TStructureCodec& operator=(const TStructureCodec&) = delete;

    // Every field of the structure's record, in the record's order.
    std::vector<TFieldValue> Decode(size_t index, const TStructureBytes& bytes);
    // Bytes 1 to 16 of a report.
    static TStructureBytes BytesOf(const TReportBuffer& report);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The field's value as a variant (null, int64, bool, string, double by the field's type).
TVariant FieldVariant(const TField& field);
// The named field's integer among decoded fields; 0 when there is none or it is no integer.
int64_t FieldInteger(const std::vector<TFieldValue>& fields, const std::string& name);

} // namespace qzr
