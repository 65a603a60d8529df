/*
 * Sends program text and assertion questions to whichever outlet is available at the time of the
 * call. The log route reports whether the log service took the message, so a caller can fall back
 * to the stream route, which itself falls back to the debug output and a file chosen by
 * environment variables. The assertion route shows a box between two messages to the message
 * server, under one lock. The framework is fetched anew on each use, and references obtained
 * through service look-ups are given back before the function returns.
 */
#include "system/internal/KJStdOutput.h"

#include <cstdio>
#include <cstring>

#include "files/VXStream.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessageServer.h"
#include "framework/VXFrameWork.h"
#include "shell/KRNPathCalls.h"
#include "shell/Win32Process.h"
#include "system/KJCriticalSection.h"
#include "system/KJStd.h"
#include "system/KJStdMessageBox.h"
#include "system/VXLog.h"
#include "text/KJEnvironment.h"

namespace {

constexpr uint32_t kPathCapacity = 512;
constexpr uint32_t kPrefixCapacity = 128;
constexpr uint32_t kModulePathCapacity = 260;
// Abort, Retry and Ignore, exclamation icon, second button default, task-modal, topmost.
constexpr uint32_t kAssertionBoxStyle = 0x42132;
constexpr int32_t kAnswerRetry = 4;
constexpr int32_t kAnswerIgnore = 5;

// Sent to the first-generation message server around the box, so that full-screen code can step aside.
constexpr uint32_t kMessageDialogOpening = 0x676885E7;
constexpr uint32_t kMessageDialogClosed = 0xA7688676;

// Without a framework or a message server this does nothing, and the box still appears, only
// unannounced. A successful look-up hands over a reference, so the server is released after the
// send.
void SendDialogMessage(uint32_t type) {
    cIVXFrameWork* framework = KJGetFramework();
    void* found = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cVXMessageServer::kServiceID, cIVXMessageServer::kIID, &found)) {
        return;
    }
    auto* server = static_cast<cIVXMessageServer*>(found);
    cVXMessage message;
    message.mType = type;
    server->MessageSend(message);
    server->Release();
}

// The lock is built on first use, so an assertion raised while other files' static objects are
// still being constructed finds it ready. The language makes that first construction safe between
// threads.
cKJCriticalSection& DialogLock() {
    static cKJCriticalSection sDialogLock;
    return sDialogLock;
}

void AppendToOutputFile(const char* text) {
    char path[kPathCapacity];
    uint32_t length = KJGetEnvironmentVariable("KJSTD_OUTPUT_FILE_PATH", path, sizeof(path));
    // Length 0 means there is no path to write to. With a capacity of 512 the longest accepted
    // path has 511 characters, which leaves room for the terminator.
    if (length < 1 || length >= kPathCapacity) {
        return;
    }
    char prefix[kPrefixCapacity];
    // A prefix that does not fit is left out rather than cut.
    uint32_t prefixLength = KJGetEnvironmentVariable("KJSTD_OUTPUT_PREFIX", prefix, sizeof(prefix));
    if (prefixLength >= kPrefixCapacity) {
        prefixLength = 0;
    }
    // The file is opened and closed for each text, so what was written has left the C library's
    // buffer even if the program stops right afterwards. Append mode keeps earlier output, and
    // binary mode keeps line ends as given.
    FILE* file = fopen_DOS(path, "ab");
    if (file == nullptr) {
        return;
    }
    if (prefixLength > 0) {
        std::fwrite(prefix, 1, prefixLength, file);
    }
    std::fwrite(text, 1, std::strlen(text), file);
    std::fclose(file);
}

} // namespace

namespace nKJStdOutput {

bool HandToLog(const char* group, int32_t level, uint32_t messageType, const char* format, va_list* arguments,
               const char* file, uint32_t line) {
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr) {
        return false;
    }
    void* found = nullptr;
    if (!framework->GetSystemService(nVXLog::cIService::kServiceID, nVXLog::cIService::kIID, &found)) {
        return false;
    }
    auto* service = static_cast<nVXLog::cIService*>(found);
    bool taken = false;
    void* system = nullptr;
    if (service->QueryInterface(cIVXSystemService::kIID, &system)) {
        auto* systemService = static_cast<cIVXSystemService*>(system);
        // A service can be registered without running. The message is not handed over then, and
        // the false result tells the caller to use another outlet.
        if (systemService->IsServiceRunning()) {
            if (level == -1) {
                level = cKJStd::MessageTypeLogLevel(messageType);
            }
            service->OutputLevel(file, static_cast<int32_t>(line), group, level, format, arguments);
            taken = true;
        }
        // Two references are held here, one from the service look-up and one from QueryInterface,
        // and each needs its own Release.
        systemService->Release();
    }
    service->Release();
    return taken;
}

void WriteToFrameworkStream(bool standardOutput, const char* text, const char* file, uint32_t line) {
    // Declared outside the branch because `text` may point into it until the function ends. A
    // longer result is cut at the end, so the location survives and the tail of the text is lost.
    char located[cKJStd::kTextCapacity];
    if (file != nullptr) {
        std::snprintf(located, sizeof(located), "%s (%u): %s", file, static_cast<unsigned>(line), text);
        text = located;
    }
    cIVXOStream* stream = nullptr;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        stream = standardOutput ? framework->StdOut() : framework->StdErr();
    }
    if (stream != nullptr) {
        // The extra reference keeps the stream alive for the length of the write.
        stream->AddRef();
        bool written = stream->SetKJCharStr(text);
        stream->Release();
        if (written) {
            return;
        }
    }
    OutputDebugStringA(text);
    AppendToOutputFile(text);
}

int32_t ShowAssertionDialog(const char* text, const char* file, uint32_t line) {
    // Held until the function returns, so the opening and closed messages of two asserting threads
    // cannot interleave.
    cKJLock lock(DialogLock());
    SendDialogMessage(kMessageDialogOpening);

    char caption[kModulePathCapacity + 64];
    char modulePath[kModulePathCapacity];
    DWORD pathLength = GetModuleFileNameA(nullptr, modulePath, sizeof(modulePath));
    // GetModuleFileNameA returns 0 on failure and the full buffer size when it had to cut the
    // path. A result of 260 is therefore refused as well, and the caption goes without the name.
    if (pathLength > 0 && pathLength < sizeof(modulePath)) {
        // Ends up just past the last separator of either kind: "C:\Games\App.exe" gives "App.exe",
        // and a path without separators is used whole.
        const char* name = modulePath;
        for (const char* cursor = modulePath; *cursor != '\0'; ++cursor) {
            if (*cursor == '/' || *cursor == '\\') {
                name = cursor + 1;
            }
        }
        std::snprintf(caption, sizeof(caption), "Assert failed - %s (process id: %d)", name,
                      static_cast<int>(GetCurrentProcessId()));
    } else {
        std::snprintf(caption, sizeof(caption), "Assert failed");
    }

    char message[cKJStd::kTextCapacity + kModulePathCapacity + 128];
    if (file != nullptr) {
        std::snprintf(message, sizeof(message),
                      "%sFailed in %s at line %u\nAbort to break, Retry to continue, Ignore to remove assert",
                      text, file, static_cast<unsigned>(line));
    } else {
        std::snprintf(message, sizeof(message),
                      "%sFailed\nAbort to break, Retry to continue, Ignore to remove assert", text);
    }

    int32_t answer = KJStdMessageBox(message, caption, kAssertionBoxStyle);
    // Sent before the answer is examined, so every opening message is followed by a closed one
    // whichever button was chosen.
    SendDialogMessage(kMessageDialogClosed);
    switch (answer) {
    case kAnswerRetry:
        return cKJStd::kContinue;
    case kAnswerIgnore:
        return cKJStd::kIgnored;
    default:
        return cKJStd::kBreak;
    }
}

} // namespace nKJStdOutput
