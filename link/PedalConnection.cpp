/*
 * Ties the HID controller's enumeration and device-change events to the pedals' connection state
 * and the view model. On a device change it notes a departure, clears the device and offers the
 * devices again. HidCtlEnumerate picks the pedals by vendor and product id and stores them with
 * their feature report length. RefreshConnection then rebuilds the view and reads the global
 * record. The button handlers send commands through the channel, and Changed tells the view after
 * each update.
 */
#include "link/PedalConnection.h"

namespace qzr {

namespace {

const char* const TextConnected = "Подключены";
const char* const TextNotConnected = "Не подключены";
const char* const CaptionCalibrate = "Калибровать";
const char* const CaptionFinishCalibration = "Завершить калибровку";
const char* const QuestionWriteDefaults = "Записать настройки по умолчанию?";

bool IsPedals(const THidDevice& device) {
    return device.VendorID() == PedalsVendorID && device.ProductID() == PedalsProductID;
}

} // namespace

// Both callbacks capture this; the destructor clears them so the controller cannot call into a
// destroyed connection.
TPedalConnection::TPedalConnection(THidDeviceController& HidCtl, TConnectionState& state,
                                   TCommandChannel& channel, TGlobalRecord& global)
    : HidCtl_(HidCtl), state_(state), channel_(channel), global_(global) {
    HidCtl_.OnEnumerate = [this](THidDevice& HidDev, int32_t Idx) { return HidCtlEnumerate(HidDev, Idx); };
    HidCtl_.OnDeviceChange = [this](THidDeviceController&) { HidCtlDeviceChange(); };
    view_.statusHint = StatusHint(true);
}

TPedalConnection::~TPedalConnection() {
    HidCtl_.OnEnumerate = nullptr;
    HidCtl_.OnDeviceChange = nullptr;
}

// NoteDeparture runs first, while device_ still points at the old device, so its leaving is
// counted before the pointer is dropped. All pointers are cleared before the offer, so they stay
// null when no pedals answer.
void TPedalConnection::HidCtlDeviceChange() {
    NoteDeparture();
    device_ = nullptr;
    deviceDeparted_ = false;
    state_.device = nullptr;
    HidCtl_.OfferDevices();
    RefreshConnection();
}

bool TPedalConnection::HidCtlEnumerate(THidDevice& HidDev, int32_t Idx) {
    // Every offered device stays checked out; one already out from an earlier offer stays so.
    THidDevice* checkedOut = nullptr;
    // The checkout happens for every offered device, not only the pedals.
    HidCtl_.CheckOutAt(Idx, checkedOut);
    if (IsPedals(HidDev)) {
        device_ = &HidDev;
        deviceDeparted_ = false;
        state_.device = &HidDev;
        THidCaps caps;
        HidDev.QueryCaps(caps);
        state_.featureReportLength = caps.FeatureReportByteLength;
    }
    return true;
}

uint32_t TPedalConnection::Departures() const {
    NoteDeparture();
    return departures_;
}

// Counts each device's leaving at most once, through deviceDeparted_. Copying the count into
// state_.departures is what lifts the channel's structure-await guard.
void TPedalConnection::NoteDeparture() const {
    if (device_ && !deviceDeparted_ && device_->IsGone()) {
        deviceDeparted_ = true;
        state_.departures = ++departures_;
    }
}

void TPedalConnection::RefreshConnection() {
    if (ITransferObserver* observer = channel_.Observer()) observer->ConnectionRefreshed();
    // The global record is emptied first, so no values from the earlier device remain when none is
    // connected.
    global_.cdsGlobal.EmptySet();
    const bool connected = device_ != nullptr;
    if (connected) {
        view_.statusText = TextConnected;
        view_.statusColour = TStatusColour::Blue;
        view_.generalInfoVisible = true;
        // Shown before the read, so a message box that the read raises sits over the new state.
        Changed();
        global_.ReadGlobal();
        view_.controllerVisible = true;
        SetCalibrating(false);
    } else {
        view_.statusText = TextNotConnected;
        view_.statusColour = TStatusColour::Red;
        view_.generalInfoVisible = false;
        view_.controllerVisible = false;
    }
    view_.axisButtonsVisible = connected;
    view_.statusHint = StatusHint(connected);
    Changed();
}

// Without the pedals: why, and what to do. Either way: a word when plug and unplug go unseen.
std::string TPedalConnection::StatusHint(bool connected) const {
    std::string hint;
    if (!connected) {
        const TDeviceDiagnosis diagnosis =
            DiagnoseDevice(HidCtl_.LastListing(), PedalsVendorID, PedalsProductID);
        // The udev rule check is made only when that member is set.
        hint = ExplainPedalsAbsence(diagnosis, UdevRuleInstalled && UdevRuleInstalled());
        if (!hint.empty())
            hint += "\n\n" + HidinfoNote();
    }
    if (!HidCtl_.NotificationError().empty())
        hint += (hint.empty() ? "" : "\n\n") + NotificationDownNote();
    return hint;
}

void TPedalConnection::BtnCalibrClick() {
    // calibrTag 0 means not calibrating, so each click toggles. The view switches even when there
    // is no device and only the message is shown.
    const bool starting = view_.calibrTag == 0;
    SetCalibrating(starting);
    if (state_.device)
        channel_.SendCommand(starting ? cmdCalibrStart : cmdCalibrFinish, 0);
    else
        channel_.Messages().ShowMessage(MsgControllerNotFound);
}

void TPedalConnection::btnCancelCalibrClick() {
    if (!state_.device) {
        channel_.Messages().ShowMessage(MsgControllerNotFound);
        return;
    }
    // The view leaves calibration only when a device is there to receive the cancel.
    channel_.SendCommand(cmdCalibrCancel, 0);
    SetCalibrating(false);
}

void TPedalConnection::BitBtn1Click() {
    // SendCommand itself stays silent without a device, so this button gives no message then.
    channel_.SendCommand(cmdReboot, 0);
}

void TPedalConnection::BitBtn2Click() {
    if (!state_.device) {
        channel_.Messages().ShowMessage(MsgControllerNotFound);
        return;
    }
    if (!channel_.Messages().Confirm(QuestionWriteDefaults)) return;
    if (ITransferObserver* observer = channel_.Observer()) observer->BeforeFactoryDefaults();
    channel_.SendCommand(cmdWriteDefaults, 0);
}

void TPedalConnection::SetCalibrating(bool calibrating) {
    view_.calibrTag = calibrating ? 1 : 0;
    view_.calibrCaption = calibrating ? CaptionFinishCalibration : CaptionCalibrate;
    view_.cancelCalibrEnabled = calibrating;
    Changed();
}

void TPedalConnection::Changed() {
    if (OnViewChanged)
        OnViewChanged();
}

} // namespace qzr
