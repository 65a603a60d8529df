#include "system/KJStd.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "framework/VXFrameWork.h"
#include "shell/Win32Process.h"
#include "system/internal/KJStdOutput.h"
#include "text/KJEnvironment.h"

namespace {

// Written by every FromChar; concurrent writers write the same value.
std::atomic<int32_t> sDebugLevel{0};

bool IsAssertionType(cKJStd::tMessageType type) {
    return type <= 2 || type == 6;
}

} // namespace

cKJStd::cKJStd(tMessageType type, const char* file, uint32_t line) : mFile(file), mLine(line) {
    type &= 0xF;
    mFlags = (0x50u | type) << 24;
    if (type == 4 || type == 5) {
        mFlags &= ~kShowFileAndLine;
    }
    if (type == 4 || type == 5 || type == 7) {
        mFlags |= kStandardOutput;
    }
    if (IsAssertionType(type)) {
        mFlags |= kDialogAllowed;
    }
}

int32_t cKJStd::MessageTypeLogLevel(tMessageType type) {
    switch (type & 0xF) {
    case 0:
    case 1:
    case 2:
    case 6:
        return 2;
    case 3:
        return 3;
    case 4:
        return 6;
    case 5:
    case 7:
        return 5;
    default:
        return -1;
    }
}

int32_t cKJStd::CurrentDebugLevel() {
    if (cIVXFrameWork* framework = KJGetFramework()) {
        sDebugLevel = framework->GetDebugLevel();
        return sDebugLevel;
    }
    char value[16];
    uint32_t length = KJGetEnvironmentVariable("VXFRAMEWORK_DEBUG_LEVEL", value, sizeof(value));
    if (length >= 1 && length <= 15) {
        int32_t level = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        // The box level is only ever granted by a framework.
        if (level != 2) {
            sDebugLevel = level;
        }
    }
    return sDebugLevel;
}

int32_t cKJStd::VSprintf(const char* format, ...) {
    if (format == nullptr) {
        return kContinue;
    }
    char text[kTextCapacity];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return FromChar(text);
}

int32_t cKJStd::FromChar(const char* text) {
    // A statement must never take the program down with it.
    try {
        return FromCharUnguarded(text);
    } catch (...) {
        OutputDebugStringA(text);
        return kContinue;
    }
}

int32_t cKJStd::FromCharUnguarded(const char* text) {
    if ((mFlags & (kDialogAllowed | kOutputAllowed)) == 0 || text == nullptr) {
        return kContinue;
    }
    int32_t level = CurrentDebugLevel();
    if (level <= 0) {
        return kContinue;
    }
    bool output = (mFlags & kOutputAllowed) != 0;
    bool dialog = level >= 2 && (mFlags & kDialogAllowed) != 0;

    // The text is passed as the message itself, so '%' in it is never read as a format.
    if (nKJStdOutput::HandToLog("ASSERT", -1, MessageType(), text, nullptr, mFile, mLine)) {
        output = false;
    }
    if (output) {
        bool toStandardOutput = (mFlags & kOutputAllowed) != 0 && (mFlags & kStandardOutput) != 0;
        bool withFileAndLine = (mFlags & kShowFileAndLine) != 0;
        nKJStdOutput::WriteToFrameworkStream(toStandardOutput, text, withFileAndLine ? mFile : nullptr,
                                             mLine);
    }
    if (!dialog) {
        return kContinue;
    }
    int32_t result = nKJStdOutput::ShowAssertionDialog(text, mFile, mLine);
    if (result == kIgnored) {
        mFlags &= ~(kDialogAllowed | kOutputAllowed);
    }
    return result;
}

int32_t cKJStd::LogSprintf(const char* group, int32_t level, const char* format, ...) {
    if (format == nullptr) {
        return 0;
    }
    try {
        va_list arguments;
        va_start(arguments, format);
        bool logged = nKJStdOutput::HandToLog(group, level, MessageType(), format, &arguments, mFile, mLine);
        va_end(arguments);
        if (logged) {
            return 0;
        }
        char text[kTextCapacity];
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        nKJStdOutput::WriteToFrameworkStream((mFlags & kStandardOutput) != 0, text, mFile, mLine);
    } catch (...) {
        OutputDebugStringA(format);
    }
    return 0;
}
