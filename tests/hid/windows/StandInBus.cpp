#include "tests/hid/windows/StandInBus.h"

#include <cstdio>
#include <dbt.h>
#include <fstream>

#include "hid/HidReportDescriptor.h"
#include "tests/support/CommandLine.h"

namespace qzr::test {

namespace {

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFFu);
    return text;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

// The name of the file the handle was opened on, whatever access it was opened with.
std::string FileNameOfHandle(HANDLE file) {
    char path[MAX_PATH * 2];
    const DWORD length = ::GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof path) return {};
    return FileNameOf(std::string(path, length));
}

bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

} // namespace

TStandInBus::TStandInBus() : folder_(MakeTestFolder("qzr-standin-")) {}

TStandInBus::~TStandInBus() {
    for (TPlug& plug : plugs_) {
        if (plug.holder != INVALID_HANDLE_VALUE) ::CloseHandle(plug.holder);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TStandInBus::Plug(std::shared_ptr<sim::TEmulatedHid> device) {
    TPlug plug;
    plug.instance = nextInstance_++;
    const std::string name = "hid#vid_" + Hex4(device->VendorID()) + "&pid_" + Hex4(device->ProductID()) +
                             "#" + std::to_string(plug.instance);
    plug.path = (folder_ / name).string();
    std::ofstream(folder_ / name) << device->Name();
    plug.device = std::move(device);
    plugs_.push_back(plug);
    return plug.path;
}

TStandInBus::TPlug* TStandInBus::Find(const sim::TEmulatedHid& device) {
    for (TPlug& plug : plugs_) {
        if (plug.device.get() == &device && plug.present) return &plug;
    }
    return nullptr;
}

void TStandInBus::Unplug(const sim::TEmulatedHid& device) {
    if (TPlug* plug = Find(device)) plug->present = false;
}

void TStandInBus::HoldExclusively(const sim::TEmulatedHid& device) {
    if (TPlug* plug = Find(device))
        plug->holder = ::CreateFileA(plug->path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

void TStandInBus::RefuseOpening(const sim::TEmulatedHid& device) {
    if (TPlug* plug = Find(device)) {
        std::filesystem::remove(plug->path);
        std::filesystem::create_directory(plug->path);
    }
}

void TStandInBus::BroadcastDeviceChange() {
    ::PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

void TStandInBus::DispatchWindowMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

TStandInBus::TPlug* TStandInBus::Answering(HANDLE file) {
    const std::string name = FileNameOfHandle(file);
    for (TPlug& plug : plugs_) {
        if (name.empty() || FileNameOf(plug.path) != name) continue;
        if (!plug.present || !plug.device->OnBus()) {
            Fail(ERROR_DEVICE_NOT_CONNECTED);
            return nullptr;
        }
        return &plug;
    }
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool TStandInBus::ListInterfaces(std::vector<TStandInInterface>& interfaces) {
    if (listingFails) return Fail(ERROR_INVALID_DATA);
    for (const TPlug& plug : plugs_) {
        if (plug.present) interfaces.push_back({plug.path, plug.instance});
    }
    return true;
}

bool TStandInBus::GetAttributes(HANDLE file, THidAttributes& attributes) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    if (plug->device->identifyFails) return Fail(ERROR_GEN_FAILURE);
    attributes.VendorID = plug->device->VendorID();
    attributes.ProductID = plug->device->ProductID();
    attributes.VersionNumber = plug->device->VersionNumber();
    return true;
}

bool TStandInBus::GetCaps(HANDLE file, THidCaps& caps) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    const THidDescriptorResult parsed = ParseReportDescriptor(plug->device->ReportDescriptor());
    if (!parsed.ok) return Fail(ERROR_INVALID_DATA);
    caps = THidCaps{};
    caps.InputReportByteLength = uint16_t(parsed.lengths.input);
    caps.OutputReportByteLength = uint16_t(parsed.lengths.output);
    caps.FeatureReportByteLength = uint16_t(parsed.lengths.feature);
    return true;
}

bool TStandInBus::GetFeature(HANDLE file, uint8_t* buffer, uint32_t length) {
    ++featureCalls;
    TPlug* plug = Answering(file);
    if (!plug) return false;
    const int32_t moved = plug->device->GetFeature(buffer, int32_t(length));
    return moved == int32_t(length) || Fail(moved < 0 ? ERROR_GEN_FAILURE : ERROR_CRC);
}

bool TStandInBus::SetFeature(HANDLE file, const uint8_t* buffer, uint32_t length) {
    ++featureCalls;
    TPlug* plug = Answering(file);
    if (!plug) return false;
    const int32_t moved = plug->device->SetFeature(buffer, int32_t(length));
    // A device that left the bus during the request (a reboot) is gone, as the driver says.
    return moved == int32_t(length) ||
           Fail(moved >= 0 ? ERROR_CRC : plug->device->OnBus() ? ERROR_GEN_FAILURE : ERROR_DEVICE_NOT_CONNECTED);
}

bool TStandInBus::SetNumInputBuffers(HANDLE file, uint32_t count) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    if (count < 2 || count > 512) return Fail(ERROR_INVALID_PARAMETER);
    plug->inputBuffers = count;
    return true;
}

bool TStandInBus::GetNumInputBuffers(HANDLE file, uint32_t& count) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    count = plug->inputBuffers;
    return true;
}

} // namespace qzr::test
