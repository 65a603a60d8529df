#include "framework/VXFrameworkObject.h"

#include <cstdio>

#include "files/KJNullStream.h"
#include "text/KJEnvironment.h"

namespace {

constexpr const char* kDebugLevelVariable = "VXFRAMEWORK_DEBUG_LEVEL";

} // namespace

cIVXOStream* cVXFramework::OutputSlot(cKJAutoRefCount<cIVXOStream>& slot) {
    cKJLock lock(mLock);
    if (slot == nullptr) {
        slot = new cKJNullOStream();
    }
    return slot;
}

cIVXOStream* cVXFramework::StdOut() {
    return OutputSlot(mStdOut);
}

cIVXOStream* cVXFramework::StdErr() {
    return OutputSlot(mStdErr);
}

cIVXIStream* cVXFramework::StdIn() {
    cKJLock lock(mLock);
    if (mStdIn == nullptr) {
        mStdIn = new cKJNullIStream();
    }
    return mStdIn;
}

bool cVXFramework::GetStream(uint32_t index, uint32_t iid, void** out) {
    cKJLock lock(mLock);
    if (out == nullptr) {
        return false;
    }
    switch (index) {
    case kStdOutIndex:
        return StdOut()->QueryInterface(iid, out);
    case kStdErrIndex:
        return StdErr()->QueryInterface(iid, out);
    case kStdInIndex:
        return StdIn()->QueryInterface(iid, out);
    default:
        return false;
    }
}

bool cVXFramework::SetStream(uint32_t index, cIVXUnknown* stream) {
    // The old stream is dropped after the lock is left, so that it does not end under it.
    cKJAutoRefCount<cIVXUnknown> old;
    cKJLock lock(mLock);
    switch (index) {
    case kStdOutIndex:
    case kStdErrIndex: {
        cKJAutoRefCount<cIVXOStream>& slot = index == kStdOutIndex ? mStdOut : mStdErr;
        old = static_cast<cIVXUnknown*>(static_cast<cIVXOStream*>(slot));
        slot = nullptr;
        return stream == nullptr || stream->QueryInterface(cIVXOStream::kIID, slot.AsPPVoidParam());
    }
    case kStdInIndex: {
        old = static_cast<cIVXUnknown*>(static_cast<cIVXIStream*>(mStdIn));
        mStdIn = nullptr;
        return stream == nullptr || stream->QueryInterface(cIVXIStream::kIID, mStdIn.AsPPVoidParam());
    }
    default:
        return false;
    }
}

cIVXDebugStream* cVXFramework::GetDebugStream() {
    return mDebugStream;
}

cIVXDebugStream* cVXFramework::DefaultDebugStream() {
    return mDebugStream;
}

cIVXDebugStream* cVXFramework::DebugStream() {
    return mDebugStream;
}

void cVXFramework::SetDebugStream(cIVXDebugStream* stream) {
    mDebugStream = stream;
}

void cVXFramework::SetDebugLevel(int32_t level) {
    mDebugLevel = level;
    char text[16];
    std::snprintf(text, sizeof(text), "%d", level);
    KJSetEnvironmentVariable(kDebugLevelVariable, text);
}

int32_t cVXFramework::GetDebugLevel() {
    return mDebugLevel;
}

cKJCmdLine* cVXFramework::CommandLine() {
    return &mCommandLine;
}

void cVXFramework::SetCommandLine(const cKJCmdLine& commandLine) {
    cKJLock lock(mLock);
    if (&commandLine == &mCommandLine) {
        return;
    }
    // cKJCmdLine has no copy; erasing and inserting argument by argument gives the same arguments, and
    // the text is rebuilt from them.
    while (mCommandLine.argc() > 0) {
        mCommandLine.EraseArgument(mCommandLine.argc() - 1);
    }
    for (int32_t index = 0; index < commandLine.argc(); ++index) {
        mCommandLine.InsertArgument(commandLine[index], index);
    }
}

void cVXFramework::SetConsoleMode(bool consoleMode) {
    cKJLock lock(mLock);
    mConsoleMode = consoleMode;
}
