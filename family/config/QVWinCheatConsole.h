#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/KJSystemService.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXMessage2.h"
#include "system/KJCriticalSection.h"
#include "text/KJString.h"

// The window types are only named here: the console's users never see the window system's headers.
class cIVXWin;
class cIVXWinGen;
class cIVXWinTextEdit;

namespace nVXCommandParser {
class cICommand;
} // namespace nVXCommandParser

// The console's own commands, held; destroying the list releases them.
using cQVAutoCheats = std::vector<cKJAutoRefCount<nVXCommandParser::cICommand>>;

// The on-screen developer console: a bare frame across the top of the main window with an output pane
// above a one-line input field. Lines typed there run through the cheat system. Main thread only.
class cIQVWinCheatConsole : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x477803BC;

    // Asks for the console to be shown (true) or hidden (false) on the next tick; the latest request wins.
    // True.
    virtual bool Show(bool show) = 0;
    // Expands or contracts the output pane. True, also before the frame exists (then nothing happens).
    virtual bool ToggleOutputWindow() = 0;
    // Whether the frame is visible; false before it exists.
    virtual bool IsVisible() = 0;
    // The frame, borrowed, or null before it is built.
    virtual cIVXWin* GetWindow() = 0;
    // Empties the output pane. True.
    virtual bool ClearLog() = 0;
    // Does nothing.
    virtual void ListHistory() = 0;
    // The most lines the history keeps (below 1 counts as 1). The history is not cut at once: each new
    // line drops the oldest one while the history is full.
    virtual void SetMaxHistory(int32_t lines) = 0;
    // Unix style stores every line; otherwise a line equal to the newest one is not stored again.
    virtual void SetUnixStyleHistory(bool unixStyle) = 0;
    // Keeps the path of the history file and loads its lines after those already held. An empty path
    // turns the file off; a file that cannot be read is ignored.
    virtual void SetHistoryFile(const char* path) = 0;

protected:
    ~cIQVWinCheatConsole() = default;
};

// The console (class id 0xE777F79D): also a system service (id 0x67780399, priorities 0) that ticks, the
// second-generation target of the "loading finished" message (0x8D504495, on which it builds its windows),
// the window procedure of its frame and a text output stream (cIVXOStream) that the application registers
// as a log reporter.
//
// QueryInterface answers kIID with the console and cIVXOStream::kIID with its stream; every other id goes
// to the system-service base, whose thread-aware count is the one object's count. The frame holds the
// console as its procedure from the message until Shutdown.
//
// Threads: the stream's writers may be called from any thread; text goes to a pending buffer under the
// console's lock and reaches the output pane on the main thread's next tick. Everything else is main thread.
class cQVWinCheatConsole : public cIQVWinCheatConsole,
                           public cIVXWinProc,
                           public cIVXMessageTarget2,
                           public cKJTextOStream,
                           public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0xE777F79D;
    static constexpr uint32_t kServiceID = 0x67780399;
    static constexpr uint32_t kMsgLoadingFinished = 0x8D504495;
    static constexpr int32_t kDefaultMaxHistory = 100;
    // The input field's limit, which also cuts lines loaded from a history file.
    static constexpr uint32_t kMaximumInputBytes = 256;
    static constexpr int32_t kExpandedHeight = 200;

    cQVWinCheatConsole();
    cQVWinCheatConsole(const cQVWinCheatConsole&) = delete;
    cQVWinCheatConsole& operator=(const cQVWinCheatConsole&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIQVWinCheatConsole.
    bool Show(bool show) override;
    bool ToggleOutputWindow() override;
    bool IsVisible() override;
    cIVXWin* GetWindow() override;
    bool ClearLog() override;
    void ListHistory() override;
    void SetMaxHistory(int32_t lines) override;
    void SetUnixStyleHistory(bool unixStyle) override;
    void SetHistoryFile(const char* path) override;

    // Saves the history file, unregisters the commands if Shutdown has not, and releases everything.
    ~cQVWinCheatConsole() override;

    // The stream: appends the text to the pending output when initialised with an output pane; otherwise
    // the text is dropped. True. Any thread.
    bool SetKJCharStr(const char* text) override;
    // Does nothing. True.
    bool Flush() override;

    // The service's start: listens for the loading message, joins the tick list, registers "clear",
    // "hide", "expand" and "history" with the cheat system (when there is one) and makes the two text
    // fields. True.
    bool Init() override;
    using cKJTextOStream::Init;
    // Undoes Init: commands, tick list, frame, text fields, notifications. True.
    bool Shutdown() override;
    // While the frame exists: moves pending output into the pane, then carries out a show or hide request.
    bool OnTick(uint32_t frame) override;
    // The frame's messages: layout, focus, Escape and "`", Tab completion, history and Enter.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // Moves the pending output text to the end of the output pane. Main thread.
    virtual void LogUpdate();
    // Builds the front end on kMsgLoadingFinished (true); false for any other message.
    bool DoMessage(cIVXMessage2* message) override;

    // Views for tests and tools.
    const std::vector<cKJString>& History() const { return mHistory; }
    size_t HistoryCursor() const { return mHistoryCursor; }
    bool IsOutputExpanded() const { return mOutputExpanded; }
    cIVXWinTextEdit* InputField() const { return mInput; }
    cIVXWinTextEdit* OutputPane() const { return mOutput; }
    // The commands Init registered; empty before Init and after Shutdown.
    const cQVAutoCheats& Commands() const { return mCommands; }

private:
    class cInputEditFilter;

    // Builds the frame and its two fields under the main window; true when the frame exists.
    bool InitFrontEnd();
    void LayoutFrontEnd(bool toggle);
    void AcquireFont();
    void RunLine();
    void AddToHistory(const cKJString& line);
    void StopBrowsing();
    void BrowseHistory(bool older);
    void TabComplete(bool forwards);
    void PutInInput(const char* text, uint32_t length);
    void LoadHistoryFile();
    void SaveHistoryFile() const;
    int32_t EffectiveMaxHistory() const { return mMaxHistory < 1 ? 1 : mMaxHistory; }

    cKJAutoMsg2Notification mNotifications;
    bool mInitialized = false;
    bool mShowRequested = false;
    bool mHideRequested = false;
    cKJAutoRefCount<cIVXWinGen> mFrame;
    cKJAutoRefCount<cIVXWinTextEdit> mInput;
    cKJAutoRefCount<cIVXWinTextEdit> mOutput;
    bool mOutputExpanded = true;
    std::vector<std::string> mCandidates;
    size_t mNextCandidate = 0;
    cKJAutoRefCount<cIVXWin> mFocusBefore;
    std::vector<cKJString> mHistory;
    size_t mHistoryCursor = 0;
    bool mBrowsing = false;
    bool mUnixStyleHistory = false;
    int32_t mMaxHistory = kDefaultMaxHistory;
    std::string mPendingOutput;
    cKJCriticalSection mPendingLock;
    cQVAutoCheats mCommands;
    cKJString mHistoryPath;
    // The text LogUpdate is moving into the pane; main thread only.
    std::string mDrainedOutput;
};

cIVXUnknown* VXCOM_CreatecQVWinCheatConsole();
uint32_t VXCOM_cQVWinCheatConsoleCLSID();
