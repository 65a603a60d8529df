#pragma once

#include <cstdint>
#include <memory>

#include "text/KJString.h"

// What the running program can tell about itself and its host, for reports and logs: its path, name
// and version, the system version, the processor, memory, user and host names.
//
// The module's version information is loaded on first use and kept. The object is used by one thread
// at a time.
class cKJVersion {
public:
    // Reads the running program's path; loads nothing yet.
    cKJVersion();
    virtual ~cKJVersion();
    cKJVersion(const cKJVersion&) = delete;
    cKJVersion& operator=(const cKJVersion&) = delete;

    // Loads the module's version information unless it is loaded; afterwards it may still be missing
    // (the module has no version), and the module queries then fail.
    void LoadVersionInfo();
    // The module's description, version and debug version. False when the module has no version
    // information (the string is then left as it was) or lacks the value (the string is emptied).
    bool GetModuleName(cIVXString& name);
    bool GetModuleVersion(cIVXString& version);
    bool GetModuleDebugVersion(cIVXString& version);
    // The running program's full path; true.
    bool GetModulePath(cIVXString& path) const;
    // The version the Win32 emulation reports, as "Windows NT major.minor" or "Windows major.minor"; true.
    bool GetSystemVersion(cIVXString& version) const;

    // The processor clock in MHz; 0 when the host does not report it.
    uint32_t GetCPUSpeed() const;
    // The processor's name; true.
    bool GetCPUName(cIVXString& name) const;
    // Feature bits in the layout of the x86 identification word (bit 0 FPU, bit 23 MMX).
    uint32_t GetCPUFlags() const;
    // Total and available physical memory in megabytes, each rounded up to a multiple of 4; false, with
    // nothing written, when the host does not tell.
    bool GetSystemMemory(uint32_t& totalMegabytes, uint32_t& freeMegabytes) const;
    // The user's login name, or the host's name. When it cannot be read, `name` receives `fallback`
    // (or "?" for the user, "localhost" for the host) and the result is false.
    bool GetUserName(cIVXString& name, const cIVXString* fallback = nullptr) const;
    bool GetHostName(cIVXString& name, const cIVXString* fallback = nullptr) const;

    // The memory rounding: whole megabytes up to the next multiple of 4, 0 staying 0.
    static uint32_t RoundUpMegabytes(uint64_t bytes);

private:
    bool QueryString(const char* valueName, cIVXString& value);

    cKJString mModulePath;
    std::unique_ptr<uint8_t[]> mVersionBlock;
    // The block's first translation entry: two 16-bit values, in stored order.
    uint16_t mTranslation[2] = {0, 0};
};
