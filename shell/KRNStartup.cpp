#include "shell/KRNStartup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/VXHostSignals.h"
#include "shell/KRNAlert.h"
#include "shell/KRNConvertTime.h"
#include "shell/KRNDisplayDialog.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNGameName.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNScreenshot.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Kernel.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Registry.h"
#include "shell/Win32Window.h"

namespace KRN {

char* mWinMainCmdLine = mAppCmdLine;
char mAECmdLine[1024] = {};
bool mAppSuspended = false;

namespace {

constexpr int kShowNormally = 5;
constexpr const char* kShellTables = "KRNCore";

bool sEntered = false;
int sWinMainResult = 0;
std::vector<CommandHandlerProc> sCommandHandlers;
bool (*sGetVertexBuffers)() = nullptr;
void (*sSetVertexBuffers)(bool) = nullptr;

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A folder whose entries can be listed and opened.
bool IsReadableFolder(const std::string& path) {
    return IsFolder(path) && access(path.c_str(), R_OK | X_OK) == 0;
}

// The program's own path, as the command line quotes it.
std::string ProgramPath() {
    char buffer[kCommandLineSize];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

// The text in double quotes, each of its own quotes doubled: the command line's splitting takes the text
// back whole, whatever blanks it holds, and the doubled quotes as one.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// One argument as one word of the command line, which is split at blanks, tabs and line feeds outside
// double quotes: quoted when it holds one of those or a double quote, or is empty.
std::string QuotedArgument(const char* text) {
    if (text[0] != '\0' && std::strpbrk(text, " \t\n\"") == nullptr)
        return text;
    return Quoted(text);
}

// The program's path, always quoted; a path too long for the buffer is cut at a character boundary.
std::string QuotedProgramPath() {
    std::string path = ProgramPath();
    const size_t limit = kCommandLineSize - 1;
    std::string quoted = Quoted(path);
    while (quoted.size() > limit) {
        size_t cut = path.size() - std::min(path.size(), quoted.size() - limit);
        while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80)
            --cut;
        path.resize(cut);
        quoted = Quoted(path);
    }
    return quoted;
}

// Appends " text" when it fits within `limit` bytes; otherwise leaves the text out whole.
void AppendWhole(std::string* line, const std::string& text, size_t limit) {
    if (line->size() + 1 + text.size() > limit) {
        std::fprintf(stderr, "Command line: argument of %zu bytes left out, it does not fit\n", text.size());
        return;
    }
    line->push_back(' ');
    line->append(text);
}

void SendActivateApp(WPARAM active) {
    if (const HWND main = HWND_Mac::GetMainHWND())
        SendMessageA(main, WM_ACTIVATEAPP, active, 0);
}

bool IsMainHostWindow(uint32_t hostWindow) {
    const HWND main = HWND_Mac::GetMainHWND();
    return main && hostWindow != 0 && HWND_Mac::FromHostWindow(hostWindow) == main;
}

} // namespace

void EnterKRN() {
    if (sEntered)
        return;
    InitMilliseconds();
    MacPrepareMainThread();
    if (!IsReadableFolder(ResourcesFolder())) {
        // The program's own name, as the start would set it next, rather than the built-in one.
        Morphery::LocalizeGameNameVariable();
        ErrorDie("kErrFatalErrorNotCaught");
    }
    RegisterStringFile(kShellTables);
    SetCommandClickIsRightClick(GetPrefAsBoolean("CommandClickIsRightClick", mCommandClickIsRightClick));
    SetRemapCommandToControl(GetPrefAsBoolean("RemapCommandToControl", mRemapCommandToControl));
    sEntered = true;
}

void ExitKRN() {
    if (!sEntered)
        return;
    UnregisterStringFile(kShellTables);
    SetCursor_Win32(LoadCursorA(nullptr, IDC_ARROW));
    CloseMacRegistry();
    sEntered = false;
}

bool IsKRNEntered() {
    return sEntered;
}

void InitMacToolbox(bool flushEvents) {
    SetCursor_Win32(LoadCursorA(nullptr, IDC_ARROW));
    if (flushEvents) {
        // The events of the host go, but an end asked for is kept for the program's loop.
        bool ending = false;
        vx::host::Event event;
        while (GetEventSource().PollEvent(event))
            ending = ending || event.kind == vx::host::EventKind::kTerminate;
        if (ending)
            vx::host::RequestTermination();
    }
}

void BuildCommandLine(int argc, char** argv, const char* extra) {
    std::string line = QuotedProgramPath();
    const size_t quoted = line.size();

    // What follows the quoted path: one blank, then the work text, all within the buffer.
    const size_t workLimit = kCommandLineSize - 1 - quoted - 1;
    std::string work;
    for (int i = 1; i < argc; ++i) {
        if (!argv || !argv[i] || std::strncmp(argv[i], "-psn_", 5) == 0)
            continue;
        AppendWhole(&work, QuotedArgument(argv[i]), workLimit);
    }
    // The extra text is a list of switches, each already one word.
    if (extra)
        AppendWhole(&work, extra, workLimit);
    if (!work.empty())
        line += " " + work;

    std::memcpy(mAppCmdLine, line.c_str(), line.size() + 1);
    mWinMainCmdLine = mAppCmdLine + quoted;
    if (*mWinMainCmdLine == ' ')
        ++mWinMainCmdLine;
}

bool SetOSXOpenFileLimit(uint64_t limit) {
    rlimit current;
    if (getrlimit(RLIMIT_NOFILE, &current) != 0)
        return false;
    rlim_t wanted = std::max<rlim_t>(current.rlim_cur, static_cast<rlim_t>(limit));
    if (current.rlim_max != RLIM_INFINITY)
        wanted = std::min(wanted, current.rlim_max);
    if (wanted == current.rlim_cur)
        return true;
    rlimit raised = current;
    raised.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

void SuspendApp() {
    mAppSuspended = true;
    SendActivateApp(0);
}

void ResumeApp() {
    mAppSuspended = false;
    SendActivateApp(1);
}

void DoQuit() {
    PostQuitMessage(0);
}

bool DoPreferences() {
    GameDisplay::GameDisplayInfo description;
    GameDisplay::GetGameDisplayInfo(&description);
    if (description.mode == GameDisplay::kModeNone) {
        GameDisplay::GameDisplayInfo defaults;
        GameDisplay::GetDefaults(&defaults);
        GameDisplay::GetPreferences(&description, &defaults);
    }
    if (!RunDisplayPreferences(&description, nullptr))
        return false;
    GameDisplay::SetPreferences(description);
    return true;
}

void DoToggleGameDisplay() {
    GameDisplay::ToggleDisplayMode();
}

void SetCommandClickIsRightClick(bool on) {
    mCommandClickIsRightClick = on;
    SetPrefAsBoolean("CommandClickIsRightClick", on);
}

void SetRemapCommandToControl(bool on) {
    mRemapCommandToControl = on;
    SetPrefAsBoolean("RemapCommandToControl", on);
    RemapKeyTables(on);
}

void InstallCommandHandler(CommandHandlerProc handler) {
    if (handler &&
        std::find(sCommandHandlers.begin(), sCommandHandlers.end(), handler) == sCommandHandlers.end())
        sCommandHandlers.push_back(handler);
}

bool RemoveCommandHandler(CommandHandlerProc handler) {
    const auto found = std::find(sCommandHandlers.begin(), sCommandHandlers.end(), handler);
    if (found == sCommandHandlers.end())
        return false;
    sCommandHandlers.erase(found);
    return true;
}

bool ProcessCommand(uint32_t command) {
    // A handler may install or remove handlers; ask a copy.
    const std::vector<CommandHandlerProc> handlers = sCommandHandlers;
    for (auto at = handlers.rbegin(); at != handlers.rend(); ++at) {
        if ((*at)(command))
            return true;
    }
    return false;
}

bool DefaultCommandHandler(uint32_t command) {
    switch (command) {
    case kCommandToggleDisplay:
        DoToggleGameDisplay();
        return true;
    case kCommandPreferences:
        DoPreferences();
        return true;
    case kCommandQuit:
        DoQuit();
        return true;
    default:
        return false;
    }
}

void SetVertexBufferSwitch(bool (*get)(), void (*set)(bool)) {
    sGetVertexBuffers = get;
    sSetVertexBuffers = set;
}

bool MacEventHandler(const vx::host::Event& event, void*) {
    using vx::host::EventKind;
    switch (event.kind) {
    case EventKind::kWindowActivated:
        if (IsMainHostWindow(event.window))
            ResumeApp();
        return false;
    case EventKind::kWindowDeactivated:
        if (IsMainHostWindow(event.window))
            SuspendApp();
        return false;
    case EventKind::kQuit:
        return ProcessCommand(kCommandQuit);
    case EventKind::kTerminate:
        // The session ends (or the terminal went away): the quit of the system's own quit request,
        // which ends the loop and runs the whole shutdown, but never the application's question.
        DoQuit();
        return true;
    case EventKind::kKeyDown: {
        const uint16_t held = event.modifiers & 0xFF00;
        constexpr uint16_t kCommandShift = vx::host::kModifierCommand | vx::host::kModifierShift;
        constexpr uint16_t kShiftControl = vx::host::kModifierShift | vx::host::kModifierControl;
        if (event.keyCode == kKeyCode3 && (held == kCommandShift || held == kShiftControl)) {
            ScreenShotToDisk(nullptr, 0, 0, true);
            return true;
        }
        if (event.keyCode == kKeyCodeV && held == kCommandShift && sGetVertexBuffers && sSetVertexBuffers) {
            sSetVertexBuffers(!sGetVertexBuffers());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

int RunGameLoopCallback(WinMainProc winMain) {
    InstallCommandHandler(&DefaultCommandHandler);
    InstallEventHandler(&MacEventHandler, nullptr);
    sWinMainResult = winMain(nullptr, nullptr, mWinMainCmdLine, kShowNormally);
    return sWinMainResult;
}

int InstallEventsAndRunGameLoop(WinMainProc winMain) {
    if (!winMain)
        return sWinMainResult;
    RunGameLoopCallback(winMain);
    RemoveEventHandler(&MacEventHandler, nullptr);
    RemoveCommandHandler(&DefaultCommandHandler);
    return sWinMainResult;
}

int LastWinMainResult() {
    return sWinMainResult;
}

void ResetStartupForTesting() {
    if (sEntered)
        UnregisterStringFile(kShellTables);
    sEntered = false;
    sWinMainResult = 0;
    sCommandHandlers.clear();
    mAppCmdLine[0] = 0;
    mWinMainCmdLine = mAppCmdLine;
    mAECmdLine[0] = 0;
    mAppSuspended = false;
    sGetVertexBuffers = nullptr;
    sSetVertexBuffers = nullptr;
}

} // namespace KRN
