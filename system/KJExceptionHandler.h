#pragma once

#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <vector>

#include "system/KJExceptionReport.h"

class cIVXMessage2;
class cIVXMessageTarget2;

// The process's handler of fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). When one arrives and
// no debugger traces the process, it writes a text report named
// "<folder><report base name> YYYY.MM.DD HH.MM.SS.txt" (local time) into the report folder, then lets the
// signal take its default action, so that the process ends with the signal as its status. Under a
// debugger it writes nothing and the signal goes on to the debugger. Around the report it notifies its
// targets (kMsgReportStarting before, kMsgReportWritten after), but only for a fault on the thread that
// enabled the handler, the one whose objects the targets are; a fault elsewhere gets the report alone.
// Should a target still be busy after kNotificationPatienceSeconds, the process ends with SIGALRM.
//
// Only one handler may exist at a time (mpThis). It is enabled when made. Make it, change its settings and
// destroy it on one thread while no fatal signal can arrive; the settings are prepared in advance so that
// the signal handler only reads them. The alternate signal stack belongs to the thread that enables the
// handler; faults on other threads run the handler on their own stack.
class cKJProcessExceptionHandler {
public:
    // The second-generation messages (no data) the targets get while a report is written.
    static constexpr uint32_t kMsgReportStarting = 0x0B627AD2;
    static constexpr uint32_t kMsgReportWritten = 0x0B627AD3;
    static constexpr unsigned kNotificationPatienceSeconds = 300;

    cKJProcessExceptionHandler();
    ~cKJProcessExceptionHandler();
    cKJProcessExceptionHandler(const cKJProcessExceptionHandler&) = delete;
    cKJProcessExceptionHandler& operator=(const cKJProcessExceptionHandler&) = delete;

    // True when a tracer is attached (the "TracerPid" line of the process status is not 0). Safe in a
    // signal handler.
    static bool KJIsDebuggerPresent();
    // Reads the process status from `path` instead of "/proc/self/status"; null restores it. For tests.
    static void SetProcessStatusPath(const char* path);

    // Installs the handler for the fatal signals (keeping the handlers it replaces) or puts those back.
    // Always true.
    bool SetEnabled(bool enabled);
    bool IsEnabled() const { return mEnabled; }

    // The folder of the reports (the program's folder at first). A "\" is appended unless the text ends
    // with "\" or "/". A folder that is missing when a report is written is made; when it cannot be, the
    // report goes into the program's folder.
    void SetReportFileDirectory(const char* folder);
    const std::string& ReportFileDirectory() const { return mFolder; }
    // The base names of the report ("Exception Report") and of the dump ("Minidump"). No dump is ever
    // written on this host; the name is kept for callers that set both.
    void SetReportFileNames(const char* reportBaseName, const char* dumpBaseName);
    // Switches one section of the report (tKJReportEntryType); other values are ignored.
    void EnableReportEntryType(uint32_t entryType, bool enabled);

    // Adds a counted reference to the target (no duplicate check); the destructor releases it. Not while
    // a report is written.
    void AddNotification(cIVXMessageTarget2* target);
    // Sends every target, in the order added, one message of `type`.
    void SendNotification(uint32_t type);
    // The target's DoMessage; whatever it throws is dropped, so the other targets still hear.
    static void SendNotificationToTarget(cIVXMessageTarget2* target, cIVXMessage2* message);

    static cKJProcessExceptionHandler* mpThis;

private:
    static void SignalHandler(int signalNumber, siginfo_t* info, void* context);
    void WriteReport(int signalNumber, siginfo_t* info, void* context);
    // Computes what the signal handler needs: the host form of the folder and the time-zone offset.
    void Prepare();

    std::string mFolder;
    std::string mHostFolder;
    std::string mProgramFolder;
    std::string mProgramPath;
    std::string mReportBaseName = "Exception Report";
    std::string mDumpBaseName = "Minidump";
    tKJReportSettings mSettings;
    int64_t mUtcOffsetSeconds = 0;
    bool mEnabled = false;
    struct sigaction mPrevious[5] = {};
    std::vector<cIVXMessageTarget2*> mTargets;
    pthread_t mOwnerThread{};
};
