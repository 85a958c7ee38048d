#include "config/StructureCodec.h"

#include "records/AxisRecords.h"
#include "records/GlobalRecord.h"
#include "records/Rubr.h"

namespace qzr {

namespace {

// The codec's records never reach a device: their channel has none and nobody to tell.
class TSilentServices : public IUserMessages, public ITickCounter, public IMessagePump {
public:
    void ShowMessage(const std::string&) override {}
    bool Confirm(const std::string&) override { return false; }
    uint32_t Milliseconds() override { return 0; }
    void WaitAndProcess(uint32_t) override {}
};

TReportBuffer ReportOf(const TStructureBytes& bytes) {
    TReportBuffer report;
    for (size_t i = 0; i < StructureSize; ++i) report[i + 1] = bytes[i];
    return report;
}

} // namespace

struct TStructureCodec::Impl {
    TConnectionState noDevice;
    TSilentServices services;
    TCommandChannel channel{noDevice, services, services, services};
    TRubr rubr;
    TGlobalRecord global{channel, &rubr};
    TAxisRecords axes{channel, &rubr};

    Impl() { rubr.FormCreate(); }

    // Decodes into a fresh record of the structure's set, which is then left in edit state.
    TRecordSet& Load(size_t index, const TStructureBytes& bytes) {
        const TReportBuffer report = ReportOf(bytes);
        TRecordSet& set = index == siGlobal ? global.cdsGlobal : axes.cdsNStruct;
        set.EmptySet();
        set.AppendBlank();
        if (index == siGlobal)
            global.Decode(report);
        else
            axes.Decode(AxisOfStructure(StructureKinds()[index].id), report);
        return set;
    }
};

TStructureCodec::TStructureCodec() : impl_(std::make_unique<Impl>()) {}
TStructureCodec::~TStructureCodec() = default;

TVariant FieldVariant(const TField& field) {
    if (field.IsNull()) return std::monostate{};
    switch (field.DataType()) {
    case TFieldType::Boolean: return field.AsBoolean();
    case TFieldType::String: return field.AsString();
    case TFieldType::Float: return field.AsFloat();
    default: return field.AsInteger();
    }
}

std::vector<TFieldValue> TStructureCodec::Decode(size_t index, const TStructureBytes& bytes) {
    TRecordSet& set = impl_->Load(index, bytes);
    std::vector<TFieldValue> fields;
    for (int i = 0; i < set.FieldCount(); ++i) {
        const TField& field = set.FieldAt(i);
        fields.push_back({field.FieldName(), FieldVariant(field), field.DisplayText()});
    }
    set.DiscardRecord();
    return fields;
}

void TStructureCodec::Encode(size_t index, const TStructureBytes& bytes, TReportBuffer& report) {
    TRecordSet& set = impl_->Load(index, bytes);
    if (index == siGlobal)
        impl_->global.Encode(report);
    else
        impl_->axes.Encode(report);
    set.DiscardRecord();
}

TStructureBytes TStructureCodec::BytesOf(const TReportBuffer& report) {
    TStructureBytes bytes{};
    for (size_t i = 0; i < StructureSize; ++i) bytes[i] = report[i + 1];
    return bytes;
}

} // namespace qzr
