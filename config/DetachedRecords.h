#pragma once
// The Global and axis records on a channel that has no device and nobody to tell: the
// records' own decoders, encoders and change handlers, for structure bytes that are not in the
// windows' records.
#include <string>

#include "config/StructureLayout.h"
#include "link/CommandChannel.h"
#include "records/AxisRecords.h"
#include "records/GlobalRecord.h"
#include "records/Rubr.h"

namespace qzr {

class TDetachedRecords {
public:
    TDetachedRecords() { rubr_.FormCreate(); }
    TDetachedRecords(const TDetachedRecords&) = delete;
    TDetachedRecords& operator=(const TDetachedRecords&) = delete;

    TRecordSet& SetOf(size_t index) { return index == siGlobal ? global_.cdsGlobal : axes_.cdsNStruct; }

    // Decodes into a fresh record of the structure's set, which is left in edit state.
    TRecordSet& Load(size_t index, const TStructureBytes& bytes) {
        TReportBuffer report;
        for (size_t i = 0; i < StructureSize; ++i) report[i + 1] = bytes[i];
        TRecordSet& set = SetOf(index);
        set.EmptySet();
        set.AppendBlank();
        if (index == siGlobal)
            global_.Decode(report);
        else
            axes_.Decode(AxisOfStructure(StructureKinds()[index].id), report);
        return set;
    }
    // The current record of the structure's set, as its encoder puts it into a report.
    void Encode(size_t index, TReportBuffer& report) {
        if (index == siGlobal)
            global_.Encode(report);
        else
            axes_.Encode(report);
    }

private:
    class TNobody : public IUserMessages, public ITickCounter, public IMessagePump {
    public:
        void ShowMessage(const std::string&) override {}
        bool Confirm(const std::string&) override { return false; }
        uint32_t Milliseconds() override { return 0; }
        void WaitAndProcess(uint32_t) override {}
    };

    TConnectionState noDevice_;
    TNobody nobody_;
    TCommandChannel channel_{noDevice_, nobody_, nobody_, nobody_};
    TRubr rubr_;
    TGlobalRecord global_{channel_, &rubr_};
    TAxisRecords axes_{channel_, &rubr_};
};

} // namespace qzr
