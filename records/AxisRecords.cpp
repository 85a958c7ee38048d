/*
 * Keeps one row per axis in cdsNStruct: ReadAxis reads an axis structure through the command
 * channel, and Decode splits it into raw byte and word fields plus the flags, codes, names and
 * unit values derived from them. WriteAxis has Encode lay only the raw fields back into the
 * outgoing structure. The constructor gives each flag and code field an OnChange handler that
 * rewrites its bits in the raw byte, which is how an edit of a derived field reaches what Encode
 * sends. The zone handlers turn tenths of a percent into percent and units, using the resolution
 * in Precision_AxisCalc.
 */
#include "records/AxisRecords.h"

#include <cmath>

#include "records/qzrUtils.h"

namespace qzr {

namespace {

// Shorthands that add a field of one type to the record set and return it, so the constructor can
// bind its reference members in one expression each.
TField& Word(TRecordSet& set, const char* name) { return set.AddField(name, TFieldType::Word); }
TField& Flag(TRecordSet& set, const char* name) { return set.AddField(name, TFieldType::Boolean); }
TField& Int(TRecordSet& set, const char* name) { return set.AddField(name, TFieldType::Integer); }
TField& Real(TRecordSet& set, const char* name) { return set.AddField(name, TFieldType::Float); }

// Offsets in the report buffer, whose byte 0 is not part of the structure. The three word fields
// take two bytes each: KD_High 11-12, KdLow 13-14, Bias 15-16. Bytes 1 to 10 must stay
// consecutive, because Encode walks them with a running offset.
enum : size_t {
    offLen = 1, offType = 2, offConfUsage = 3, offHID_Usage = 4, offPrecision = 5,
    offCentCalibFiltr = 6, offAUX = 7, offZic = 8, offDeadZoneLow = 9, offDeadZoneHigh = 10,
    offKD_High = 11, offKdLow = 13, offBias = 15,
};

} // namespace

// Example: a resolution of 1024 units and a 2.5% zone give 1024 * 2.5 / 100 = 25.6, which rounds
// to 26 units.
int64_t ZoneUnits(int32_t resolutionUnits, double percent) {
    // nearbyint rounds in the default mode, to nearest with halves to even.
    return static_cast<int64_t>(std::nearbyint(double(resolutionUnits) * percent / 100.0));
}

// Precision's two code fields get widths 3 and 5, matching the upper three bits (p >> 5) and lower
// five bits (p & 31) that Decode splits it into. Precision_Data and CentCalibFiltr_CenterOk get no
// handler below, so editing them changes no raw byte.
TAxisRecords::TAxisRecords(TCommandChannel& channel, TRubr* classifier)
    : cdsNStruct("cdsNStruct"),
      N(Word(cdsNStruct, "N")),
      Len(AddByteField(cdsNStruct, "Len")),
      Type(AddByteField(cdsNStruct, "Type")),
      ConfUsage(AddByteField(cdsNStruct, "ConfUsage")),
      HID_Usage(AddByteField(cdsNStruct, "HID_Usage")),
      Precision(AddByteField(cdsNStruct, "Precision")),
      Precision_Data(AddCodeField(cdsNStruct, "Precision_Data", 3)),
      Precision_Axis(AddCodeField(cdsNStruct, "Precision_Axis", 5)),
      CentCalibFiltr(AddByteField(cdsNStruct, "CentCalibFiltr")),
      AUX(AddByteField(cdsNStruct, "AUX")),
      Zic(AddByteField(cdsNStruct, "Zic")),
      DeadZoneLow(AddByteField(cdsNStruct, "DeadZoneLow")),
      DeadZoneHigh(AddByteField(cdsNStruct, "DeadZoneHigh")),
      KD_High(Word(cdsNStruct, "KD_High")),
      KdLow(Word(cdsNStruct, "KdLow")),
      Bias(Word(cdsNStruct, "Bias")),
      ConfUsage_7(Flag(cdsNStruct, "ConfUsage_7")),
      ConfUsage_ON(Flag(cdsNStruct, "ConfUsage_ON")),
      ConfUsage_Inverted(Flag(cdsNStruct, "ConfUsage_Inverted")),
      ConfUsage_Centered(Flag(cdsNStruct, "ConfUsage_Centered")),
      ConfUsage_Revers(Flag(cdsNStruct, "ConfUsage_Revers")),
      ConfUsage_HIDUsagePage(AddCodeField(cdsNStruct, "ConfUsage_HIDUsagePage", 3)),
      ConfUsage_HIDUsagePageCalc(cdsNStruct.AddField("ConfUsage_HIDUsagePageCalc", TFieldType::String, 40)),
      HID_UsageCalc(cdsNStruct.AddField("HID_UsageCalc", TFieldType::String, 20)),
      CentCalibFiltr_MF(Flag(cdsNStruct, "CentCalibFiltr_MF")),
      CentCalibFiltr_DF(Flag(cdsNStruct, "CentCalibFiltr_DF")),
      CentCalibFiltr_Filter(AddCodeField(cdsNStruct, "CentCalibFiltr_Filter", 3)),
      CentCalibFiltr_CenterOk(Flag(cdsNStruct, "CentCalibFiltr_CenterOk")),
      AUX_AxisMap(Flag(cdsNStruct, "AUX_AxisMap")),
      AUX_LedOn(Flag(cdsNStruct, "AUX_LedOn")),
      AUX_Centr(Flag(cdsNStruct, "AUX_Centr")),
      // Unit values are 32-bit signed: whatever resolution and zone the controller sends,
      // the formula's result fits, so no byte pattern can stop a read half-way.
      ZicCalc(Int(cdsNStruct, "ZicCalc")),
      DeadZoneLowCalc(Int(cdsNStruct, "DeadZoneLowCalc")),
      DeadZoneHighCalc(Int(cdsNStruct, "DeadZoneHighCalc")),
      Precision_AxisCalc(Int(cdsNStruct, "Precision_AxisCalc")),
      ZicCalcPerc(Real(cdsNStruct, "ZicCalcPerc")),
      DeadZoneLowCalcPerc(Real(cdsNStruct, "DeadZoneLowCalcPerc")),
      DeadZoneHighCalcPerc(Real(cdsNStruct, "DeadZoneHighCalcPerc")),
      channel_(channel),
      classifier_(classifier) {
    // Each row names a flag field, the raw byte field holding it, and its bit. For example,
    // ConfUsage_ON is bit 6 of ConfUsage.
    const std::tuple<TField*, TField*, int> flagBits[] = {
        {&ConfUsage_7, &ConfUsage, 7},        {&ConfUsage_ON, &ConfUsage, 6},
        {&ConfUsage_Inverted, &ConfUsage, 5}, {&ConfUsage_Centered, &ConfUsage, 4},
        {&ConfUsage_Revers, &ConfUsage, 3},   {&CentCalibFiltr_MF, &CentCalibFiltr, 7},
        {&CentCalibFiltr_DF, &CentCalibFiltr, 6}, {&AUX_AxisMap, &AUX, 2},
        {&AUX_LedOn, &AUX, 1},                {&AUX_Centr, &AUX, 0},
    };
    // The binding's byte and bit are copied into init-captures, because a structured binding
    // cannot itself be captured before C++20. The table is local, so copying its values keeps them
    // alive after the constructor returns.
    for (const auto& [flag, byte, bit] : flagBits)
        flag->OnChange = [byte = byte, bit = bit](TField& Sender) { SetFieldBit(*byte, Sender, bit); };

    ConfUsage_HIDUsagePage.OnChange = [this](TField& f) { cdsNStructConfUsage_HIDUsagePageChange(f); };
    HID_Usage.OnChange = [this](TField& f) { cdsNStructHID_UsageChange(f); };
    Precision_Axis.OnChange = [this](TField& f) { cdsNStructPrecision_AxisChange(f); };
    CentCalibFiltr_Filter.OnChange = [this](TField& f) { cdsNStructCentCalibFiltr_FilterChange(f); };
    // The three zones share ZoneChange, each with its own percent and unit fields.
    Zic.OnChange = [this](TField& f) { ZoneChange(f, ZicCalcPerc, ZicCalc); };
    DeadZoneLow.OnChange = [this](TField& f) { ZoneChange(f, DeadZoneLowCalcPerc, DeadZoneLowCalc); };
    DeadZoneHigh.OnChange = [this](TField& f) { ZoneChange(f, DeadZoneHighCalcPerc, DeadZoneHighCalc); };
}

// The page takes ConfUsage's low three bits: at bit 0, three bits wide, where Decode reads it back
// with c & 7. Its name comes from the classifier's usage-page list.
void TAxisRecords::cdsNStructConfUsage_HIDUsagePageChange(TField& Sender) {
    const uint8_t page = LowByte(Sender);
    ConfUsage_HIDUsagePageCalc.SetString(RubrName(classifier_, rubrUsagePages, page));
    ConfUsage.SetInteger(WithCodeBits(LowByte(ConfUsage), page, 0, 3));
}

void TAxisRecords::cdsNStructHID_UsageChange(TField& Sender) {
    HID_UsageCalc.SetString(RubrName(classifier_, rubrUsages, static_cast<int32_t>(Sender.AsInteger())));
}

// The upper three bits (Precision_Data) are kept and the low five are replaced. Example: bits 10
// puts 10 in the low five bits and sets Precision_AxisCalc to 1 << 10 = 1024. The % 32 keeps the
// shift below the width of the 32-bit value.
void TAxisRecords::cdsNStructPrecision_AxisChange(TField& Sender) {
    const int64_t bits = Sender.AsInteger();
    const uint8_t p = uint8_t((LowByte(Precision) & ~0x1F) | (bits & 0x1F));
    Precision.SetInteger(p);
    Precision_AxisCalc.SetInteger(static_cast<int32_t>(uint32_t{1} << (bits % 32)));
}

// The filter handler also calls this, so that after the byte is rebuilt, bit 7 is set again from
// CentCalibFiltr_MF's current value.
void TAxisRecords::cdsNStructCentCalibFiltr_MFChange(TField& Sender) {
    SetFieldBit(CentCalibFiltr, Sender, 7);
}

// Degrees above 7 are ignored, since only bits 3-5 hold the degree. Example: degree 5 clears 0x38
// and ORs in 5 << 3 = 0x28.
void TAxisRecords::cdsNStructCentCalibFiltr_FilterChange(TField& Sender) {
    const uint8_t degree = LowByte(Sender);
    if (degree > 7) return;
    const uint8_t f = uint8_t((LowByte(CentCalibFiltr) & ~0x38) | (degree << 3));
    CentCalibFiltr.SetInteger(f);
    cdsNStructCentCalibFiltr_MFChange(CentCalibFiltr_MF);
}

// Zones are in tenths of a percent. Example: zone 25 gives 2.5%, and with Precision_AxisCalc 1024
// that is 26 units. A later change of Precision_Axis does not rerun this, so the units follow a
// new resolution only when a zone changes again.
void TAxisRecords::ZoneChange(TField& zone, TField& percent, TField& units) {
    percent.SetFloat(double(zone.AsInteger()) / 10.0);
    units.SetInteger(ZoneUnits(static_cast<int32_t>(Precision_AxisCalc.AsInteger()), percent.AsFloat()));
}

// Without a device it tells the user and returns. If the read fails, the record set is left as it
// was. Otherwise the row whose N is this axis is edited, or a blank one is appended, so there is
// one row per axis.
void TAxisRecords::ReadAxis(uint8_t structureId) {
    if (!channel_.HasDevice()) {
        channel_.Messages().ShowMessage(MsgControllerNotFound);
        return;
    }
    TReportBuffer buffer;
    if (!channel_.ReadStructure(structureId, buffer)) return;
    const uint8_t axis = AxisOfStructure(structureId);
    if (cdsNStruct.LocateByValues("N", int64_t{axis}))
        cdsNStruct.StartEdit();
    else
        cdsNStruct.AppendBlank();
    Decode(axis, buffer);
    cdsNStruct.PostRecord();
}

// Each raw byte is stored before the fields derived from it. Precision comes before the zones
// because ZoneChange takes its units from Precision_AxisCalc.
void TAxisRecords::Decode(uint8_t axis, const TReportBuffer& buffer) {
    N.SetInteger(axis);
    Len.SetInteger(buffer[offLen]);
    Type.SetInteger(buffer[offType]);

    const uint8_t c = buffer[offConfUsage];
    ConfUsage.SetInteger(c);
    ConfUsage_7.SetBoolean(TestBit(c, 7));
    ConfUsage_ON.SetBoolean(TestBit(c, 6));
    ConfUsage_Inverted.SetBoolean(TestBit(c, 5));
    ConfUsage_Centered.SetBoolean(TestBit(c, 4));
    ConfUsage_Revers.SetBoolean(TestBit(c, 3));
    ConfUsage_HIDUsagePage.SetInteger(c & 7);
    HID_Usage.SetInteger(buffer[offHID_Usage]);

    const uint8_t p = buffer[offPrecision];
    Precision.SetInteger(p);
    Precision_Data.SetInteger(p >> 5);
    Precision_Axis.SetInteger(p & 31);

    const uint8_t f = buffer[offCentCalibFiltr];
    CentCalibFiltr.SetInteger(f);
    CentCalibFiltr_MF.SetBoolean(TestBit(f, 7));
    CentCalibFiltr_DF.SetBoolean(TestBit(f, 6));
    CentCalibFiltr_CenterOk.SetBoolean(TestBit(f, 2));
    CentCalibFiltr_Filter.SetInteger((f >> 3) & 7);

    const uint8_t a = buffer[offAUX];
    AUX.SetInteger(a);
    AUX_AxisMap.SetBoolean(TestBit(a, 2));
    AUX_LedOn.SetBoolean(TestBit(a, 1));
    AUX_Centr.SetBoolean(TestBit(a, 0));

    Zic.SetInteger(buffer[offZic]);
    DeadZoneLow.SetInteger(buffer[offDeadZoneLow]);
    DeadZoneHigh.SetInteger(buffer[offDeadZoneHigh]);
    KD_High.SetInteger(buffer.Word(offKD_High));
    KdLow.SetInteger(buffer.Word(offKdLow));
    Bias.SetInteger(buffer.Word(offBias));
}

// Only raw fields go out. Derived flags and codes reach the buffer only through the bytes their
// handlers have rewritten.
void TAxisRecords::Encode(TReportBuffer& buffer) const {
    const TField* bytes[] = {&Len, &Type, &ConfUsage, &HID_Usage, &Precision, &CentCalibFiltr,
                             &AUX, &Zic, &DeadZoneLow, &DeadZoneHigh};
    size_t offset = offLen;
    for (const TField* field : bytes) buffer[offset++] = LowByte(*field);
    buffer.SetWord(offKD_High, LowWord(KD_High));
    buffer.SetWord(offKdLow, LowWord(KdLow));
    buffer.SetWord(offBias, LowWord(Bias));
}

// The axis only picks the structure id; Encode sends whichever row is current. The caller must
// therefore have the row of that axis current, or one axis's bytes go out under another's id.
void TAxisRecords::WriteAxis(uint8_t axis) {
    TellWriteFailure(channel_.Messages(), channel_.WriteStructure(StructureOfAxis(axis), [this](TReportBuffer& buffer) {
                         Encode(buffer);
                     }));
}

} // namespace qzr
