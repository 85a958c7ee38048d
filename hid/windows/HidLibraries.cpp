/*
 * Loads the three libraries by name and looks up each entry point the HID platform calls, using
 * one TBinder per library. A library is kept only when all of its lookups succeed; otherwise it is
 * freed and its table is reset to null pointers. The constructor binds SetupApi, then the file
 * calls, then HID.dll, and stops at the first failure. Present checks only the HID module, so it
 * is true just when all three bound.
 */
#include "hid/windows/HidLibraries.h"

namespace qzr::windows {

namespace {

// No "insert a disk" box from the system while a library is looked for.
HMODULE LoadQuietly(const std::string& name) {
    // SetErrorMode returns the prior mode, which is put back right after the load.
    const UINT previous = ::SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryA(name.c_str());
    ::SetErrorMode(previous);
    return module;
}

// Binds every entry point or none.
class TBinder {
public:
    explicit TBinder(HMODULE module) : module_(module) {}
    template <typename TFunction>
    void Bind(TFunction& entry, const char* name) {
        // A missing name leaves the entry null and clears complete_ for good, while later Bind
        // calls still run.
        entry = reinterpret_cast<TFunction>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
        complete_ = complete_ && entry != nullptr;
    }
    bool Complete() const { return complete_; }

private:
    HMODULE module_;
    bool complete_ = true;
};

// Keeps the library only when every entry point was found; else releases it and clears them.
template <typename TEntries>
bool Keep(const TBinder& binder, HMODULE& module, TEntries& entries) {
    if (binder.Complete()) return true;
    ::FreeLibrary(module);
    module = nullptr;
    // Value-initialising resets each function pointer to null, so no entry points into the freed
    // module.
    entries = {};
    return false;
}

} // namespace

THidLibraries::THidLibraries(const THidLibraryNames& names) {
    // If SetupApi binds but the file calls do not, SetupApi stays loaded until destruction and
    // HID.dll is never loaded.
    if (BindSetupApi(names.setupApi) && BindFiles(names.files))
        BindHid(names.hid);
}

// Freed in the reverse order of loading; a module released by Keep is already null and is skipped.
THidLibraries::~THidLibraries() {
    if (hidModule_) ::FreeLibrary(hidModule_);
    if (filesModule_) ::FreeLibrary(filesModule_);
    if (setupApiModule_) ::FreeLibrary(setupApiModule_);
}

bool THidLibraries::BindSetupApi(const std::string& name) {
    setupApiModule_ = LoadQuietly(name);
    if (!setupApiModule_) return false;
    TBinder binder(setupApiModule_);
    binder.Bind(setupApi_.GetClassDevsA, "SetupDiGetClassDevsA");
    binder.Bind(setupApi_.EnumDeviceInterfaces, "SetupDiEnumDeviceInterfaces");
    binder.Bind(setupApi_.GetDeviceInterfaceDetailA, "SetupDiGetDeviceInterfaceDetailA");
    binder.Bind(setupApi_.DestroyDeviceInfoList, "SetupDiDestroyDeviceInfoList");
    return Keep(binder, setupApiModule_, setupApi_);
}

bool THidLibraries::BindHid(const std::string& name) {
    hidModule_ = LoadQuietly(name);
    if (!hidModule_) return false;
    TBinder binder(hidModule_);
    binder.Bind(hid_.GetHidGuid, "HidD_GetHidGuid");
    binder.Bind(hid_.GetAttributes, "HidD_GetAttributes");
    binder.Bind(hid_.GetPreparsedData, "HidD_GetPreparsedData");
    binder.Bind(hid_.FreePreparsedData, "HidD_FreePreparsedData");
    binder.Bind(hid_.GetCaps, "HidP_GetCaps");
    binder.Bind(hid_.GetFeature, "HidD_GetFeature");
    binder.Bind(hid_.SetFeature, "HidD_SetFeature");
    binder.Bind(hid_.SetNumInputBuffers, "HidD_SetNumInputBuffers");
    binder.Bind(hid_.GetNumInputBuffers, "HidD_GetNumInputBuffers");
    binder.Bind(hid_.GetValueCaps, "HidP_GetValueCaps");
    binder.Bind(hid_.GetUsageValue, "HidP_GetUsageValue");
    return Keep(binder, hidModule_, hid_);
}

bool THidLibraries::BindFiles(const std::string& name) {
    filesModule_ = LoadQuietly(name);
    if (!filesModule_) return false;
    TBinder binder(filesModule_);
    binder.Bind(files_.CreateFileA, "CreateFileA");
    binder.Bind(files_.ReadFile, "ReadFile");
    binder.Bind(files_.CancelIoEx, "CancelIoEx");
    binder.Bind(files_.CloseHandle, "CloseHandle");
    return Keep(binder, filesModule_, files_);
}

} // namespace qzr::windows
