/*
 * Builds the application's logging in one pass: streams 0 and 1 go to log adapters, the built-in
 * reporters get their starting levels, and a hidden console becomes both a log output and a system
 * service. The order is what counts here, since each later source can change what an earlier one
 * set: code defaults first, then the settings files, then the command line. The log service may be
 * absent, and then only the parts that need it are skipped.
 */
#include "app/core/application/JQAppFW.h"

#include <cstdio>

#include "family/config/QVCheatSystem.h"
#include "family/config/QVWinCheatConsole.h"
#include "files/VXStream.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXFrameWork.h"
#include "system/KJCmdLine.h"
#include "system/VXLog.h"
#include "system/VXLogReporter.h"
#include "system/VXLogStdAdapter.h"

namespace nPendra {

namespace {

constexpr const char* kNoGroup = "NoGroup";
constexpr int32_t kDebuggerLevel = 5;
constexpr int32_t kConsoleLevel = 4;
constexpr int32_t kHighestDebugLevel = 2;

// The switch's value as the debug level: a decimal number from 0 to 2; false for anything else.
bool ReadDebugLevel(const cIVXCmdLine& commandLine, int32_t& level) {
    cKJString value;
    // Without the switch the function leaves at once and the caller's level stays as it was.
    if (!commandLine.IsSwitchPresent("vxdebuglevel", value, cIVXCmdLine::kStripQuotes)) {
        return false;
    }
    int read = 0;
    if (std::sscanf(value.ToChar(), "%d", &read) != 1 || read < 0 || read > kHighestDebugLevel) {
        return false;
    }
    // Written only after the range check, so the caller's default survives a refused value: "2" is
    // stored, while "3" and "-1" are not.
    level = read;
    return true;
}

} // namespace

void cJQAppFW::SetupLogging() {
    cIVXFrameWork* framework = FrameWork();
    if (framework == nullptr) {
        return;
    }
    cKJCmdLine* commandLine = framework->CommandLine();
    int32_t debugLevel = 0;
    if (commandLine != nullptr && ReadDebugLevel(*commandLine, debugLevel)) {
        framework->SetDebugLevel(debugLevel);
    }

    cKJSysServPtr<nVXLog::cIService, nVXLog::cIService::kIID, nVXLog::cIService::kServiceID> log;
    cKJAutoRefCount<nVXLog::cKJStdAdapter> standardOutput(
        new nVXLog::cKJStdAdapter(nVXLog::cKJStdAdapter::kStandardOutput, "StdOut"));
    // The streams are set before the log is tested, so streams 0 and 1 get their adapters even
    // with no log service.
    framework->SetStream(0, static_cast<cIVXOStream*>(standardOutput.operator nVXLog::cKJStdAdapter*()));
    cKJAutoRefCount<nVXLog::cKJStdAdapter> standardError(
        new nVXLog::cKJStdAdapter(nVXLog::cKJStdAdapter::kStandardError, "StdErr"));
    framework->SetStream(1, static_cast<cIVXOStream*>(standardError.operator nVXLog::cKJStdAdapter*()));

    if (log != nullptr) {
        log->SetReporterLevel("AppDebugger", kNoGroup, kDebuggerLevel);
        // The level is set although the reporter is off, so whatever enables it later finds level
        // 5 in place.
        log->SetReporterEnabled("AppDebugger", false);
        cKJAutoRefCount<nVXLog::cIOutputBackEnd> titleBar(
            new nVXLog::cW32CaptionOutputBackEnd("AppTitleBar"));
        log->AddOutputBackEnd("AppTitleBar", titleBar);
        log->SetReporterEnabled("AppTitleBar", false);
    }

    cKJAutoRefCount<cQVWinCheatConsole> console(new cQVWinCheatConsole());
    console->Show(false);
    cKJAutoRefCount<cIVXOStream> consoleStream;
    // The console is asked for its stream view only when there is a log to receive it; registering
    // it as a system service below does not depend on the log.
    if (log != nullptr && console->QueryInterface(cIVXOStream::kIID, consoleStream.AsPPVoidParam())) {
        log->AddOutputStream("AppConsole", consoleStream);
        log->SetReporterLevel("AppConsole", kNoGroup, kConsoleLevel);
    }
    cKJAutoRefCount<cIVXSystemService> consoleService;
    if (console->QueryInterface(cIVXSystemService::kIID, consoleService.AsPPVoidParam())) {
        framework->AddSystemService(consoleService);
    }

    // The settings files may change the built-in reporters; the two switches below override them.
    LoadLoggingFiles();

    if (log != nullptr && commandLine != nullptr) {
        cKJString levelName;
        if (commandLine->IsSwitchPresent("logServiceLevel", levelName, cIVXCmdLine::kStripQuotes)) {
            const int32_t level = log->LogLevelFromString(levelName.ToChar());
            // -1 marks a name the log does not know, and the service level then keeps its earlier
            // value.
            if (level != -1) {
                log->SetServiceLevel(level);
            }
        }
        if (commandLine->IsSwitchPresent("loadLog")) {
            log->SetReporterEnabled("AppLoadLog", true);
        }
    }
}

} // namespace nPendra
