#include "system/KJExceptionHandler.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "text/KJEnvironment.h"

cKJProcessExceptionHandler* cKJProcessExceptionHandler::mpThis = nullptr;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathCapacity = 4096;
// A report file already this long means reports are piling up in one second: the process just ends.
constexpr off_t kReportSizeLimit = 200000;
constexpr size_t kAlternateStackSize = 256 * 1024;

// Static buffers: the handler runs on the alternate stack and must not allocate.
alignas(16) char sAlternateStack[kAlternateStackSize];
char sStatusPath[kPathCapacity] = "/proc/self/status";
char sStatus[8192];
char sFolderBuffer[kPathCapacity];
char sReportPath[kPathCapacity];
std::atomic<bool> sInHandler{false};

bool IsFolder(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes every missing folder of `path` (which ends with a separator); true when it exists afterwards.
bool MakeFolders(const char* path) {
    size_t length = 0;
    for (; path[length] != '\0' && length + 1 < kPathCapacity; ++length) {
        sFolderBuffer[length] = path[length];
        if (path[length] == '/' && length > 0) {
            sFolderBuffer[length] = '\0';
            ::mkdir(sFolderBuffer, 0755);
            sFolderBuffer[length] = '/';
        }
    }
    sFolderBuffer[length] = '\0';
    return length > 0 && IsFolder(sFolderBuffer);
}

void RestoreDefaultAndRaise(int signalNumber) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
}

} // namespace

cKJProcessExceptionHandler::cKJProcessExceptionHandler() {
    char path[kPathCapacity];
    if (KJGetCurrentAppPath(path, sizeof(path)) > 0) {
        mProgramPath = path;
        mProgramFolder = mProgramPath.substr(0, mProgramPath.rfind('/') + 1);
    }
    if (mProgramFolder.empty()) {
        mProgramFolder = "./";
    }
    mFolder = mProgramFolder;
    mpThis = this;
    SetEnabled(true);
}

cKJProcessExceptionHandler::~cKJProcessExceptionHandler() {
    SetEnabled(false);
    mpThis = nullptr;
    for (cIVXMessageTarget2* target : mTargets) {
        target->Release();
    }
}

void cKJProcessExceptionHandler::AddNotification(cIVXMessageTarget2* target) {
    if (target != nullptr) {
        target->AddRef();
        mTargets.push_back(target);
    }
}

void cKJProcessExceptionHandler::SendNotification(uint32_t type) {
    cKJMessage2Standard* message = new cKJMessage2Standard();
    message->AddRef();
    message->SetType(type);
    for (cIVXMessageTarget2* target : mTargets) {
        SendNotificationToTarget(target, message);
    }
    message->Release();
}

void cKJProcessExceptionHandler::SendNotificationToTarget(cIVXMessageTarget2* target, cIVXMessage2* message) {
    try {
        target->DoMessage(message);
    } catch (...) {
        // A target's failure must not keep the report's other targets from hearing of it.
    }
}

void cKJProcessExceptionHandler::SetProcessStatusPath(const char* path) {
    const char* source = path != nullptr ? path : "/proc/self/status";
    size_t length = 0;
    for (; source[length] != '\0' && length + 1 < kPathCapacity; ++length) {
        sStatusPath[length] = source[length];
    }
    sStatusPath[length] = '\0';
}

bool cKJProcessExceptionHandler::KJIsDebuggerPresent() {
    int fd = ::open(sStatusPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t used = 0;
    while (used + 1 < sizeof(sStatus)) {
        ssize_t count = ::read(fd, sStatus + used, sizeof(sStatus) - 1 - used);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        used += static_cast<size_t>(count);
    }
    ::close(fd);
    sStatus[used] = '\0';

    static constexpr char kKey[] = "TracerPid:";
    for (size_t line = 0; line < used;) {
        size_t index = 0;
        while (kKey[index] != '\0' && sStatus[line + index] == kKey[index]) {
            ++index;
        }
        if (kKey[index] == '\0') {
            const char* cursor = sStatus + line + index;
            while (*cursor == ' ' || *cursor == '\t') {
                ++cursor;
            }
            long tracer = 0;
            for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
                tracer = tracer * 10 + (*cursor - '0');
            }
            return tracer != 0;
        }
        while (line < used && sStatus[line] != '\n') {
            ++line;
        }
        ++line;
    }
    return false;
}

bool cKJProcessExceptionHandler::SetEnabled(bool enabled) {
    if (enabled && !mEnabled) {
        Prepare();
        stack_t stack = {};
        stack.ss_sp = sAlternateStack;
        stack.ss_size = sizeof(sAlternateStack);
        ::sigaltstack(&stack, nullptr);
        struct sigaction action = {};
        action.sa_sigaction = &cKJProcessExceptionHandler::SignalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t index = 0; index < std::size(kSignals); ++index) {
            ::sigaction(kSignals[index], &action, &mPrevious[index]);
        }
        mOwnerThread = ::pthread_self();
        mEnabled = true;
    } else if (!enabled && mEnabled) {
        for (size_t index = 0; index < std::size(kSignals); ++index) {
            ::sigaction(kSignals[index], &mPrevious[index], nullptr);
        }
        mEnabled = false;
    }
    return true;
}

void cKJProcessExceptionHandler::SetReportFileDirectory(const char* folder) {
    mFolder = folder != nullptr ? folder : "";
    if (mFolder.empty() || (mFolder.back() != '\\' && mFolder.back() != '/')) {
        mFolder += '\\';
    }
    Prepare();
}

void cKJProcessExceptionHandler::SetReportFileNames(const char* reportBaseName, const char* dumpBaseName) {
    mReportBaseName = reportBaseName != nullptr ? reportBaseName : "";
    mDumpBaseName = dumpBaseName != nullptr ? dumpBaseName : "";
}

void cKJProcessExceptionHandler::EnableReportEntryType(uint32_t entryType, bool enabled) {
    if (entryType < kReportEntryTypeCount) {
        mSettings.entryTypes[entryType] = enabled;
    }
}

void cKJProcessExceptionHandler::Prepare() {
    // Folder texts are DOS-style; the host wants slashes.
    mHostFolder = mFolder;
    for (char& character : mHostFolder) {
        if (character == '\\') {
            character = '/';
        }
    }
    mSettings.programPath = mProgramPath.c_str();
    // localtime_r is not safe in a signal handler, so the offset is taken now; a change of daylight
    // saving time after this point shifts the report's time by that hour.
    time_t now = ::time(nullptr);
    struct tm local = {};
    if (::localtime_r(&now, &local) != nullptr) {
        mUtcOffsetSeconds = local.tm_gmtoff;
    }
    // The first backtrace loads the unwinder, which allocates; do it here rather than in the handler.
    void* frame[1];
    ::backtrace(frame, 1);
}

void cKJProcessExceptionHandler::SignalHandler(int signalNumber, siginfo_t* info, void* context) {
    int savedError = errno;
    cKJProcessExceptionHandler* handler = mpThis;
    // A second fatal signal while reporting ends the process at once.
    if (handler != nullptr && !sInHandler.exchange(true) && !KJIsDebuggerPresent()) {
        // The targets are the owner thread's objects, so only a fault there tells them. Telling them is
        // not safe in a signal handler, so a target stuck (say on a lock the fault left taken) is ended by
        // the alarm rather than leaving the process hanging.
        const bool notify =
            !handler->mTargets.empty() && ::pthread_equal(::pthread_self(), handler->mOwnerThread);
        if (notify) {
            struct sigaction alarmAction = {};
            alarmAction.sa_handler = SIG_DFL;
            sigemptyset(&alarmAction.sa_mask);
            ::sigaction(SIGALRM, &alarmAction, nullptr);
            ::alarm(kNotificationPatienceSeconds);
            handler->SendNotification(kMsgReportStarting);
        }
        handler->WriteReport(signalNumber, info, context);
        if (notify) {
            handler->SendNotification(kMsgReportWritten);
            ::alarm(0);
        }
    }
    errno = savedError;
    RestoreDefaultAndRaise(signalNumber);
}

void cKJProcessExceptionHandler::WriteReport(int signalNumber, siginfo_t* info, void* context) {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tKJReportTime time = nKJExceptionReport::ToReportTime(now.tv_sec, mUtcOffsetSeconds);
    const char* folder = MakeFolders(mHostFolder.c_str()) ? mHostFolder.c_str() : mProgramFolder.c_str();
    if (!nKJExceptionReport::FormatReportPath(sReportPath, sizeof(sReportPath), folder,
                                              mReportBaseName.c_str(), time, ".txt")) {
        return;
    }
    int fd = ::open(sReportPath, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    struct stat fileInfo = {};
    if (::fstat(fd, &fileInfo) == 0 && fileInfo.st_size > kReportSizeLimit) {
        ::close(fd);
        return;
    }
    nKJExceptionReport::Write(fd, mSettings, time, signalNumber, info, context);
    ::fsync(fd);
    ::close(fd);
}
