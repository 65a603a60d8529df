/*
 * Gathers text written to the cheat console and shows it in an output text edit. SetKJCharStr
 * appends to a pending buffer under mPendingLock; LogUpdate swaps that buffer out under the lock
 * and inserts it into the pane afterwards. Init has to run before text is accepted: it joins the
 * notifications and the tick, registers the console's cheats and creates the edits. Shutdown
 * undoes this and does nothing when Init has not run. Show only records a request, and the front
 * end is built when the loading-finished message arrives.
 */
#include "family/config/QVWinCheatConsole.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "family/config/QVCheatSystem.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

using nVXCommandParser::cIArguments;
using tCheatSystemPtr = cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID>;

constexpr uint32_t kTextEditCLSID = 0x231A1C58;

// The console's commands keep a plain pointer to it: the console registers them in Init and removes them
// in Shutdown (or its destructor), so none outlives it in the cheat system.
class cConsoleCheat : public cIQVCheatSystem::cCheatCommand {
public:
    explicit cConsoleCheat(cQVWinCheatConsole* console) : mConsole(console) {}

protected:
    cQVWinCheatConsole* mConsole;
};

class cClearCheat : public cConsoleCheat {
public:
    using cConsoleCheat::cConsoleCheat;
    void Execute(cIArguments*) override { mConsole->ClearLog(); }
    const char* Name() const override { return "clear"; }
    const char* Description() const override { return "*Clears the text in the cheat window."; }
};

class cHideCheat : public cConsoleCheat {
public:
    using cConsoleCheat::cConsoleCheat;
    // Show only sets request flags, so the window is not yet hidden when this command returns.
    void Execute(cIArguments*) override { mConsole->Show(false); }
    const char* Name() const override { return "hide"; }
    const char* Description() const override { return "*Hides the cheat window."; }
};

class cExpandCheat : public cConsoleCheat {
public:
    using cConsoleCheat::cConsoleCheat;
    void Execute(cIArguments*) override { mConsole->ToggleOutputWindow(); }
    const char* Name() const override { return "expand"; }
    const char* Description() const override {
        return "Expands or contracts the output portion of the cheat console.";
    }
};

// Without switches it lists the history; otherwise it applies each setting given, and several can
// be combined in one call.
class cHistoryCheat : public cConsoleCheat {
public:
    using cConsoleCheat::cConsoleCheat;
    void Execute(cIArguments* arguments) override {
        arguments->NonSwitchArguments(0);
        if (arguments->NumSwitchArguments() == 0) {
            mConsole->ListHistory();
            return;
        }
        if (const char* const* maximum = arguments->SwitchArguments("max", 1)) {
            const uint32_t lines = CheatSystemParser()->ParseUintExpression(maximum[0]);
            // The limit is clamped before the signed cast, so 3000000000 becomes 2147483647 and
            // not a negative number.
            mConsole->SetMaxHistory(static_cast<int32_t>(std::min<uint32_t>(lines, INT32_MAX)));
        }
        // If both styles are given, "-unix" wins and "-dos" is not looked up.
        if (arguments->SwitchNoArguments("unix")) {
            mConsole->SetUnixStyleHistory(true);
        } else if (arguments->SwitchNoArguments("dos")) {
            mConsole->SetUnixStyleHistory(false);
        }
        // Handled after the limit and style, so both are already set when SetHistoryFile loads the
        // file.
        if (const char* const* file = arguments->SwitchArguments("file", 1)) {
            mConsole->SetHistoryFile(file[0]);
        }
        // Must stay after the lookups above, so that the switches they ask for are not taken as
        // unhandled. Settings already applied are not rolled back here.
        arguments->CheckForUnhandledSwitches();
    }
    const char* Name() const override { return "history"; }
    const char* Description() const override {
        return "*Lists history, -file:<filename> loads/saves command history, or -max:<int> sets max "
               "history, "
               "or -unix|-dos sets history style, or ";
    }
};

// The result can be null, for instance when there is no VXCOM, so users of the panes test them
// first.
cKJAutoRefCount<cIVXWinTextEdit> MakeTextEdit() {
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(kTextEditCLSID, cIVXWinTextEdit::kIID, edit.AsPPVoidParam());
    }
    return edit;
}

} // namespace

cQVWinCheatConsole::cQVWinCheatConsole() : cKJSystemService(kServiceID, 0, 0) {
    // Only names the message type of interest; the console is not connected as a target until
    // Init.
    mNotifications.AddMessageType(kMsgLoadingFinished);
}

cQVWinCheatConsole::~cQVWinCheatConsole() {
    // Shutdown does not save the history, so it is written here, when the object is destroyed.
    SaveHistoryFile();
    // Shutdown normally ran; if not, the cheat system must not keep commands that point here.
    Shutdown();
}

// Hands out a pointer to the matching base and adds a reference that the caller must release.
// Other ids, and a null `out`, go on to the base class.
bool cQVWinCheatConsole::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVWinCheatConsole::kIID) {
        *out = static_cast<cIQVWinCheatConsole*>(this);
        AddRef();
        return true;
    }
    // The stream interface is reached through the cKJTextOStream base, so the cast takes that path
    // explicitly.
    if (out != nullptr && iid == cIVXOStream::kIID) {
        *out = static_cast<cIVXOStream*>(static_cast<cKJTextOStream*>(this));
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Forwards to the service base so that every interface of the object shares one reference count.
uint32_t cQVWinCheatConsole::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVWinCheatConsole::Release() {
    return cKJSystemService::Release();
}

bool cQVWinCheatConsole::Show(bool show) {
    // The latest request wins: a show asked for after a hide (or the other way) is not undone by the
    // earlier one on the same tick.
    mShowRequested = show;
    // The flags are always set as opposites: Show(true) followed by Show(false) leaves only the
    // hide request.
    mHideRequested = !show;
    return true;
}

// Empties the pane only. Text still waiting in mPendingOutput appears with the next LogUpdate.
bool cQVWinCheatConsole::ClearLog() {
    if (mOutput != nullptr) {
        mOutput->SetText("", 0, false);
    }
    return true;
}

void cQVWinCheatConsole::ListHistory() {}

void cQVWinCheatConsole::SetMaxHistory(int32_t lines) {
    mMaxHistory = lines;
}

void cQVWinCheatConsole::SetUnixStyleHistory(bool unixStyle) {
    mUnixStyleHistory = unixStyle;
}

// A null path counts as an empty one. The path is stored first because LoadHistoryFile takes no
// argument.
void cQVWinCheatConsole::SetHistoryFile(const char* path) {
    mHistoryPath.FromChar(path != nullptr ? path : "");
    LoadHistoryFile();
}

bool cQVWinCheatConsole::SetKJCharStr(const char* text) {
    if (text == nullptr || *text == '\0') {
        return true;
    }
    // Measured before the lock is taken, to keep the time under the lock short.
    const size_t length = std::strlen(text);
    cKJLock hold(mPendingLock);
    // Init and the output pane are set before the first tick that could drain the text; a writer that
    // sees them unset drops its text, as before Init.
    if (mInitialized && mOutput != nullptr) {
        mPendingOutput.append(text, length);
    }
    // Success is reported even when the text was dropped.
    return true;
}

// Pushes nothing out: pending text still waits for LogUpdate.
bool cQVWinCheatConsole::Flush() {
    return true;
}

bool cQVWinCheatConsole::Init() {
    if (mInitialized) {
        return true;
    }
    mNotifications.AddAllNotifications(static_cast<cIVXMessageTarget2*>(this), nullptr);
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddToTick(static_cast<cIVXSystemService*>(this));
    }
    cKJAutoRefCount<nVXCommandParser::cICommand> made[] = {new cClearCheat(this), new cHideCheat(this),
                                                           new cExpandCheat(this), new cHistoryCheat(this)};
    const tCheatSystemPtr cheats;
    for (cKJAutoRefCount<nVXCommandParser::cICommand>& command : made) {
        // Kept even when there is no cheat system. Shutdown needs these same pointers to
        // unregister the commands.
        mCommands.push_back(command);
        if (cheats) {
            cheats->RegisterCheat(command);
        }
    }
    // Both edits are created before the lock is taken, so writers do not wait for that work.
    cKJAutoRefCount<cIVXWinTextEdit> input = MakeTextEdit();
    cKJAutoRefCount<cIVXWinTextEdit> output = MakeTextEdit();
    // Writers on other threads look at the flag and the pane under the lock.
    cKJLock hold(mPendingLock);
    mInitialized = true;
    mInput = input;
    mOutput = output;
    return true;
}

bool cQVWinCheatConsole::Shutdown() {
    if (!mInitialized) {
        return true;
    }
    {
        // Clearing the flag first makes writers drop their text from here on, while the rest is
        // taken down.
        cKJLock hold(mPendingLock);
        mInitialized = false;
    }
    const tCheatSystemPtr cheats;
    if (cheats) {
        // The commands hold a raw pointer to this console, so they leave the cheat system before
        // the list lets go of them.
        for (cKJAutoRefCount<nVXCommandParser::cICommand>& command : mCommands) {
            cheats->UnregisterCheat(command);
        }
    }
    mCommands.clear();
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveFromTick(static_cast<cIVXSystemService*>(this));
    }
    if (mFrame != nullptr) {
        cIVXWin* frame = mFrame->AsIVXWin();
        // The frame is taken out of its parent while mFrame still refers to it; only then are its
        // window procedure and the reference cleared.
        if (cIVXWin* parent = frame->GetParentWin()) {
            parent->ChildDelete(frame);
        }
        mFrame->SetWinProc(nullptr);
        mFrame = nullptr;
    }
    // Declared outside the block so the panes stay referenced after the members are nulled, and
    // the calls on them below run without the lock.
    cKJAutoRefCount<cIVXWinTextEdit> input;
    cKJAutoRefCount<cIVXWinTextEdit> output;
    {
        cKJLock hold(mPendingLock);
        input = mInput;
        output = mOutput;
        mInput = nullptr;
        mOutput = nullptr;
        mPendingOutput.clear();
    }
    mDrainedOutput = std::string();
    for (cIVXWinTextEdit* edit :
         {static_cast<cIVXWinTextEdit*>(input), static_cast<cIVXWinTextEdit*>(output)}) {
        // Either pane may be null if it could not be created.
        if (edit != nullptr) {
            edit->AsIVXWin()->SetNotificationTarget(nullptr);
        }
    }
    mCandidates.clear();
    mFocusBefore = nullptr;
    mNotifications.RemoveAllNotifications(static_cast<cIVXMessageTarget2*>(this), nullptr);
    return true;
}

void cQVWinCheatConsole::LogUpdate() {
    cKJAutoRefCount<cIVXWinTextEdit> output;
    {
        cKJLock hold(mPendingLock);
        if (mOutput == nullptr || mPendingOutput.empty()) {
            return;
        }
        // The pane is filled outside the lock, so writers on other threads never wait for the layout. The
        // two buffers trade places, so the writers keep appending into memory they have grown already.
        mDrainedOutput.swap(mPendingOutput);
        // A reference of its own keeps the pane alive through the insert, even if mOutput is
        // cleared once the lock is released.
        output = mOutput;
    }
    // Everything written since the last update goes in as one insert: "a" and then "b" arrive as
    // "ab".
    output->InsertText(mDrainedOutput.data(), static_cast<uint32_t>(mDrainedOutput.size()),
                       cIVXWinTextEdit::kNotFound);
    // Must be emptied before the next swap, or the old text would return to the pending buffer and
    // be shown twice.
    mDrainedOutput.clear();
}

bool cQVWinCheatConsole::DoMessage(cIVXMessage2* message) {
    // False tells the sender that the message was not handled, which covers null and every other
    // type.
    if (message == nullptr || message->GetType() != kMsgLoadingFinished) {
        return false;
    }
    InitFrontEnd();
    return true;
}

cIVXUnknown* VXCOM_CreatecQVWinCheatConsole() {
    // The cast names the interface base through which the cIVXUnknown pointer is taken. No
    // reference is added here.
    return static_cast<cIQVWinCheatConsole*>(new cQVWinCheatConsole());
}

uint32_t VXCOM_cQVWinCheatConsoleCLSID() {
    return cQVWinCheatConsole::kCLSID;
}
