#pragma once

#include <cstdint>
#include <vector>

#include "text/KJString.h"

// Captures the calling thread's return addresses and turns a code address into text, from glibc's
// backtrace and the dynamic linker's symbol tables (dladdr), which see exported symbols only.
// Any thread; decoded texts are cached process-wide under a lock.
class cKJProcessStackWalker {
public:
    // Option bit 0 set: source files are shown with their full path; clear: only the file name.
    static constexpr uint32_t kOptionFullSourcePath = 1;
    static constexpr uint32_t kMaxSymbolLength = 512;

    struct cProcessModuleInfo {
        cKJString mPath;
        uint32_t mSize = 0;
    };

    cKJProcessStackWalker() = default;

    uint32_t GetOptions() const { return mOptions; }
    void SetOptions(uint32_t options) { mOptions = options; }

    // True: the host's stack and symbol services need no set-up here.
    bool InitDbgHelp();
    // Reads the module list once; true when it could be read.
    bool LoadSymbols();
    // Appends each loaded module's path and size to `modules`; left unchanged when the list can't be read.
    // `fullSymbols` asks for full symbol information and changes nothing here.
    void GetModuleSizes(bool fullSymbols, std::vector<cProcessModuleInfo>& modules);
    // Writes at most `maximum` return addresses, the first being GetStack's own return into its caller,
    // and returns their count.
    uint32_t GetStack(void** addresses, uint32_t maximum);
    // The text of an address: "file(line): symbol", "unknown.cpp(??): symbol" when only the symbol is
    // known, or "unknown.cpp(??): 0xSSSS:0xOOOOOOOO module" of its logical address without a symbol.
    // `withSource` adds "\n" and the source line when the line is known.
    void DecodeTraceEntry(cIVXString& text, const void* address, bool withSource);

private:
    uint32_t mOptions = kOptionFullSourcePath;
};
