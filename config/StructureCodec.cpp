/*
 * Turns a structure's 16 bytes into every named field of its record. It loads them into a detached
 * record set, reads each field's value and display text, then discards the record, so the set
 * holds nothing between calls.
 */
#include "config/StructureCodec.h"

#include "config/DetachedRecords.h"

namespace qzr {

struct TStructureCodec::Impl {
    TDetachedRecords records;
};

TStructureCodec::TStructureCodec() : impl_(std::make_unique<Impl>()) {}
TStructureCodec::~TStructureCodec() = default;

TVariant FieldVariant(const TField& field) {
    if (field.IsNull()) return std::monostate{};
    switch (field.DataType()) {
    case TFieldType::Boolean: return field.AsBoolean();
    case TFieldType::String: return field.AsString();
    case TFieldType::Float: return field.AsFloat();
    // Any field type other than Boolean, String and Float is read through AsInteger, so
    // FieldInteger finds those fields as int64.
    default: return field.AsInteger();
    }
}

std::vector<TFieldValue> TStructureCodec::Decode(size_t index, const TStructureBytes& bytes) {
    TRecordSet& set = impl_->records.Load(index, bytes);
    std::vector<TFieldValue> fields;
    for (int i = 0; i < set.FieldCount(); ++i) {
        const TField& field = set.FieldAt(i);
        fields.push_back({field.FieldName(), FieldVariant(field), field.DisplayText()});
    }
    // Load left the record in edit state; discarding it means a decode never posts anything into
    // the set.
    set.DiscardRecord();
    return fields;
}

int64_t FieldInteger(const std::vector<TFieldValue>& fields, const std::string& name) {
    for (const TFieldValue& field : fields)
        if (field.name == name && std::holds_alternative<int64_t>(field.value)) return std::get<int64_t>(field.value);
    return 0;
}

TStructureBytes TStructureCodec::BytesOf(const TReportBuffer& report) {
    TStructureBytes bytes{};
    // Report byte 0 is the report id, so structure byte i is report byte i + 1.
    for (size_t i = 0; i < StructureSize; ++i) bytes[i] = report[i + 1];
    return bytes;
}

} // namespace qzr
