#pragma once
// HID.dll and SetupApi.dll, bound at run time by name: a library that cannot be loaded, or
// lacks any entry point looked up, is released again and counts as absent.
#include <string>
#include <windows.h>
#include <setupapi.h>

#include "hid/HidPlatform.h"

namespace qzr::windows {

// The libraries' names; tests name stand-ins.
struct THidLibraryNames {
    std::string setupApi = "SetupApi.dll";
    std::string hid = "HID.dll";
};

struct TSetupApi {
    HDEVINFO(WINAPI* GetClassDevsA)(const GUID*, PCSTR, HWND, DWORD) = nullptr;
    BOOL(WINAPI* EnumDeviceInterfaces)(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD,
                                       PSP_DEVICE_INTERFACE_DATA) = nullptr;
    BOOL(WINAPI* GetDeviceInterfaceDetailA)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA,
                                            PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD, PDWORD,
                                            PSP_DEVINFO_DATA) = nullptr;
    BOOL(WINAPI* DestroyDeviceInfoList)(HDEVINFO) = nullptr;
};

// The HID class services. Attributes and capabilities are the platform interface's records,
// which have the layout of HIDD_ATTRIBUTES and HIDP_CAPS.
struct THidApi {
    void(WINAPI* GetHidGuid)(GUID*) = nullptr;
    BOOLEAN(WINAPI* GetAttributes)(HANDLE, THidAttributes*) = nullptr;
    BOOLEAN(WINAPI* GetPreparsedData)(HANDLE, void**) = nullptr;
    BOOLEAN(WINAPI* FreePreparsedData)(void*) = nullptr;
    LONG(WINAPI* GetCaps)(void*, THidCaps*) = nullptr;
    BOOLEAN(WINAPI* GetFeature)(HANDLE, void*, ULONG) = nullptr;
    BOOLEAN(WINAPI* SetFeature)(HANDLE, void*, ULONG) = nullptr;
    BOOLEAN(WINAPI* SetNumInputBuffers)(HANDLE, ULONG) = nullptr;
    BOOLEAN(WINAPI* GetNumInputBuffers)(HANDLE, PULONG) = nullptr;
};

constexpr LONG HidpStatusSuccess = 0x00110000;

class THidLibraries {
public:
    explicit THidLibraries(const THidLibraryNames& names);
    ~THidLibraries();
    THidLibraries(const THidLibraries&) = delete;
    THidLibraries& operator=(const THidLibraries&) = delete;

    bool Present() const { return hidModule_ != nullptr; }
    const TSetupApi& SetupApi() const { return setupApi_; }
    const THidApi& Hid() const { return hid_; }

private:
    bool BindSetupApi(const std::string& name);
    bool BindHid(const std::string& name);

    HMODULE setupApiModule_ = nullptr;
    HMODULE hidModule_ = nullptr;
    TSetupApi setupApi_;
    THidApi hid_;
};

} // namespace qzr::windows
