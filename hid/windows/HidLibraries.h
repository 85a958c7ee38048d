#pragma once
// HID.dll and SetupApi.dll, and the file calls that open, read and close a HID interface,
// bound at run time by name: a library that cannot be loaded, or lacks any entry point looked
// up, is released again and counts as absent.
#include <string>
#include <windows.h>
#include <setupapi.h>

#include "hid/HidPlatform.h"

namespace qzr::windows {

// The libraries' names; tests name stand-ins.
struct THidLibraryNames {
    std::string setupApi = "SetupApi.dll";
    std::string hid = "HID.dll";
    // A HID interface is opened, read and closed as a file, through these calls.
    std::string files = "kernel32.dll";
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

struct TFileApi {
    HANDLE(WINAPI* CreateFileA)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = nullptr;
    BOOL(WINAPI* ReadFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
    BOOL(WINAPI* CancelIoEx)(HANDLE, LPOVERLAPPED) = nullptr;
    BOOL(WINAPI* CloseHandle)(HANDLE) = nullptr;
};

// One value item as HidP_GetValueCaps describes it: the layout of HIDP_VALUE_CAPS.
struct THidpValueCaps {
    USHORT UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;
    USHORT LinkCollection;
    USHORT LinkUsage;
    USHORT LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    BOOLEAN HasNull;
    UCHAR Reserved;
    USHORT BitSize;
    USHORT ReportCount;
    USHORT Reserved2[5];
    ULONG UnitsExp;
    ULONG Units;
    LONG LogicalMin;
    LONG LogicalMax;
    LONG PhysicalMin;
    LONG PhysicalMax;
    // Range: UsageMin, UsageMax, StringMin, StringMax, DesignatorMin, DesignatorMax,
    // DataIndexMin, DataIndexMax. NotRange: Usage, -, StringIndex, -, DesignatorIndex, -, DataIndex, -.
    USHORT UsageMin;
    USHORT UsageMax;
    USHORT Indices[6];
};
static_assert(sizeof(THidpValueCaps) == 72);

// HIDP_REPORT_TYPE
constexpr int HidpInput = 0;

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
    LONG(WINAPI* GetValueCaps)(int, THidpValueCaps*, PUSHORT, void*) = nullptr;
    LONG(WINAPI* GetUsageValue)(int, USHORT, USHORT, USHORT, PULONG, void*, PCHAR, ULONG) = nullptr;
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
    const TFileApi& Files() const { return files_; }

private:
    bool BindSetupApi(const std::string& name);
    bool BindHid(const std::string& name);
    bool BindFiles(const std::string& name);

    HMODULE setupApiModule_ = nullptr;
    HMODULE hidModule_ = nullptr;
    HMODULE filesModule_ = nullptr;
    TSetupApi setupApi_;
    THidApi hid_;
    TFileApi files_;
};

} // namespace qzr::windows
