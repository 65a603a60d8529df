/*
 * Captures the calling thread's return addresses and turns single addresses into text.
 * DecodeTraceEntry looks in a process-wide cache first, then tries the dynamic symbol tables, and
 * falls back to module, section and offset when no symbol is found. The cache is shared by all
 * walker objects and guarded by its own lock, which is not held during the slow decoding.
 */
#include "system/KJProcessStackWalker.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "system/KJModuleList.h"

namespace {

// Decoding reads symbol tables and demangles, so each address is decoded once per process.
struct DecodedCache {
    std::mutex mLock;
    std::map<const void*, cKJString> mTexts;
};

DecodedCache& Cache() {
    static DecodedCache cache;
    return cache;
}

std::once_flag sSymbolsOnce;
bool sSymbolsLoaded = false;

// The demangler returns a buffer from malloc, so it is copied and then freed. When demangling
// fails, the name is kept as it came.
cKJString SymbolName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    cKJString name(status == 0 && demangled != nullptr ? demangled : mangled);
    std::free(demangled);
    if (name.size() > cKJProcessStackWalker::kMaxSymbolLength) {
        name.resize(cKJProcessStackWalker::kMaxSymbolLength);
    }
    return name;
}

} // namespace

bool cKJProcessStackWalker::InitDbgHelp() {
    return true;
}

bool cKJProcessStackWalker::LoadSymbols() {
    // The first result stands for the life of the process: a failed read is not tried again.
    std::call_once(sSymbolsOnce, [] {
        std::vector<cKJModuleEntry> modules;
        sSymbolsLoaded = KJGetModuleList(modules, 0);
    });
    return sSymbolsLoaded;
}

void cKJProcessStackWalker::GetModuleSizes(bool, std::vector<cProcessModuleInfo>& modules) {
    std::vector<cKJModuleEntry> list;
    if (!KJGetModuleList(list, 0)) {
        return;
    }
    modules.reserve(modules.size() + list.size());
    for (const cKJModuleEntry& entry : list) {
        modules.push_back(cProcessModuleInfo{entry.mPath, entry.mSize});
    }
}

uint32_t cKJProcessStackWalker::GetStack(void** addresses, uint32_t maximum) {
    if (addresses == nullptr || maximum == 0) {
        return 0;
    }
    // The capture begins inside this function, and with sanitizers inside their wrapper of backtrace
    // too; the caller's frames begin at this function's own return address.
    constexpr uint32_t kOwnFrames = 4;
    void* const returnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
    // The spare slots keep skipped frames from eating into the caller's share: with a maximum of
    // 10, 14 frames are captured, and if the return address is at index 1, 13 remain and 10 are
    // kept.
    std::vector<void*> frames(static_cast<size_t>(maximum) + kOwnFrames);
    const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
    // Used when the return address is not among the first four frames: only the innermost frame is
    // then dropped.
    uint32_t first = 1;
    for (uint32_t i = 0; i < kOwnFrames && i < static_cast<uint32_t>(count); ++i) {
        if (frames[i] == returnAddress) {
            first = i;
            break;
        }
    }
    if (count <= static_cast<int>(first)) {
        return 0;
    }
    const uint32_t kept = std::min(maximum, static_cast<uint32_t>(count) - first);
    std::copy(frames.begin() + first, frames.begin() + first + kept, addresses);
    return kept;
}

void cKJProcessStackWalker::DecodeTraceEntry(cIVXString& text, const void* address, bool) {
    DecodedCache& cache = Cache();
    {
        std::lock_guard<std::mutex> hold(cache.mLock);
        auto found = cache.mTexts.find(address);
        if (found != cache.mTexts.end()) {
            text = found->second;
            return;
        }
    }
    LoadSymbols();
    // The dynamic symbol tables hold no line information, so the source line is never known here and
    // `withSource` adds nothing.
    cKJString decoded;
    Dl_info info = {};
    // dladdr can find the module without finding a symbol, so its success alone does not mean
    // there is a name.
    if (dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
        decoded.Sprintf("unknown.cpp(?"
                        "?): %s",
                        SymbolName(info.dli_sname).c_str());
    } else {
        cKJString module;
        uint32_t section = 0;
        uint32_t offset = 0;
        KJGetLogicalAddress(address, module, section, offset);
        decoded.Sprintf("unknown.cpp(?"
                        "?): 0x%04x:0x%08x %s",
                        section, offset, module.c_str());
    }
    std::lock_guard<std::mutex> hold(cache.mLock);
    // Two threads may decode the same address at once; emplace keeps the first text, and both
    // return that one.
    text = cache.mTexts.emplace(address, decoded).first->second;
}
