#pragma once
// The HID services of Windows: SetupAPI lists the HID interface class, the HID class driver
// answers for each opened interface, and a hidden top-level window receives the system's
// device-change broadcasts (top-level, since message-only windows get no broadcasts). Its
// messages are dispatched by whatever message loop runs on the creating thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidPlatform.h"
#include "hid/windows/HidLibraries.h"

namespace qzr {

class TWindowsHidPlatform : public IHidPlatform {
public:
    explicit TWindowsHidPlatform(const windows::THidLibraryNames& names = {});
    ~TWindowsHidPlatform() override;
    TWindowsHidPlatform(const TWindowsHidPlatform&) = delete;
    TWindowsHidPlatform& operator=(const TWindowsHidPlatform&) = delete;

    bool ServicesPresent() const override { return libraries_.Present(); }
    bool EnumerateInterfaces(std::vector<THidInterface>& interfaces) override;

    THidHandle Open(const std::string& path, bool readWrite) override;
    void Close(THidHandle handle) override;
    bool GetAttributes(THidHandle handle, THidAttributes& attributes) override;
    // Windows' preparsed data stays with the driver: this fetches it, takes the capability
    // record out of it, frees it again and hands on the record's 64 bytes.
    bool GetPreparsedData(THidHandle handle, std::vector<uint8_t>& preparsed) override;
    bool GetCaps(const std::vector<uint8_t>& preparsed, THidCaps& caps) override;
    bool GetFeature(THidHandle handle, uint8_t* buffer, int32_t length) override;
    bool SetFeature(THidHandle handle, const uint8_t* buffer, int32_t length) override;
    bool SetNumInputBuffers(THidHandle handle, uint32_t count) override;
    bool GetNumInputBuffers(THidHandle handle, uint32_t& count) override;
    // Asks the HID class driver for the attributes it keeps (nothing reaches the device): a
    // handle to a plug that has gone fails with "device not connected".
    bool HandleIsCurrent(THidHandle handle) override;
    int LastError() const override { return lastError_; }
    bool IsGoneError(int error) const override;

    // Input reports: an overlapped read is always outstanding on the input handle, and its
    // event is the waitable, signalled when a report is there or the device has gone. Windows
    // gives no report descriptor: the one handed out describes the input values laid out anew
    // (THidValueLayout), and each report read is translated into that layout.
    bool InputReportsSupported() const override { return ServicesPresent(); }
    THidHandle OpenInput(const std::string& path, std::vector<uint8_t>& descriptor) override;
    void CloseInput(THidHandle input) override;
    TWaitable InputFd(THidHandle input) const override;
    int32_t ReadInput(THidHandle input, uint8_t* buffer, int32_t size) override;

    void SetChangeCallback(std::function<void()> callback) override;
    std::string NotificationError() const override { return notificationError_; }

    // The window that receives WM_DEVICECHANGE; 0 while the services are absent.
    intptr_t NotificationWindow() const;
    // The HID interface class in use.
    const GUID& InterfaceClass() const { return interfaceClass_; }

private:
    struct TInput;
    bool TakeValueLayout(TInput& input);
    void StartRead(TInput& input);
    std::vector<uint8_t> TakeReport(TInput& input, DWORD length);
    void Discard(TInput& input);

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateNotificationWindow();
    bool Failed();
    bool Report(BOOLEAN succeeded);

    windows::THidLibraries libraries_;
    GUID interfaceClass_;
    HWND window_ = nullptr;
    std::function<void()> changeCallback_;
    std::string notificationError_;
    int lastError_ = 0;
    std::map<THidHandle, std::unique_ptr<TInput>> inputs_;
};

// The interface's vendor and product ids as its device path spells them ("...vid_16c0&pid_0612...").
THidInterface WindowsInterfaceOf(const std::string& devicePath, uint32_t deviceInstance);

} // namespace qzr
