#pragma once
// The HID services of Windows: SetupAPI lists the HID interface class, the HID class driver
// answers for each opened interface, and a hidden top-level window receives the system's
// device-change broadcasts (top-level, since message-only windows get no broadcasts). Its
// messages are dispatched by whatever message loop runs on the creating thread.
#include <functional>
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
    int LastError() const override { return lastError_; }
    bool IsGoneError(int error) const override;

    void SetChangeCallback(std::function<void()> callback) override;
    std::string NotificationError() const override { return notificationError_; }

    // The window that receives WM_DEVICECHANGE; 0 while the services are absent.
    intptr_t NotificationWindow() const;
    // The HID interface class in use.
    const GUID& InterfaceClass() const { return interfaceClass_; }

private:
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
};

// The interface's vendor and product ids as its device path spells them ("...vid_16c0&pid_0612...").
THidInterface WindowsInterfaceOf(const std::string& devicePath, uint32_t deviceInstance);

} // namespace qzr
