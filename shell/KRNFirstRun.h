#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shell/Win32Types.h"

// The first start on a machine: the user-data folder made by copying the default user data that
// ships beside the program, on a worker thread while the main thread shows a small progress window
// that a one-second timer closes once the worker is done. And the few calls through which the
// platform-neutral code reaches this host's specifics.

namespace KRN {

// One item of the first-run copy: the text shown, the source relative to the source root (DOS
// form), a folder or a single file, and where it goes inside the destination ("/"-separated; empty:
// under the source's own name).
struct FirstRunItem {
    std::string shown;
    std::string source;
    bool folder;
    std::string target = {};
};

// The copy job. The items go, under their own names, into a folder beside the destination named
// like it with ".incomplete" appended, which is renamed to the destination once every item has been
// tried: the destination appears whole or not at all, and a copy cut short (the program killed)
// goes on where it stopped at the next start. That folder is the copy's own: a file in it with its
// source's size stays unchanged, one of another size is the cut-off copy of the killed start and is
// written again. Symbolic links in the source are not followed.
//
// Threads: Run on the worker; Busy and CurrentItem from any thread.
class FirstRunCopy {
public:
    FirstRunCopy(std::vector<FirstRunItem> items, std::string sourceRoot, std::string destination);
    FirstRunCopy(const FirstRunCopy&) = delete;
    FirstRunCopy& operator=(const FirstRunCopy&) = delete;

    // Marks the job busy; the main thread calls it before it starts the worker.
    void Start() { mBusy.store(true); }
    // Copies every item and, when all are complete (an item the source does not hold counts as
    // complete), renames the folder into place; then clears the busy flag. False when the
    // destination was not put in place: the next start goes on with what is there.
    bool Run();
    // Has Run end after the file it copies, without putting the folder in place. Any thread.
    void Stop() { mStopped.store(true); }
    bool Busy() const { return mBusy.load(); }
    // The text of the item being copied (empty before the first).
    std::string CurrentItem() const;
    const std::string& Destination() const { return mDestination; }
    std::string IncompleteFolder() const { return mDestination + ".incomplete"; }

private:
    void SetCurrentItem(const std::string& text);

    std::vector<FirstRunItem> mItems;
    std::string mSourceRoot;
    std::string mDestination;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mStopped{false};
    mutable std::mutex mCurrentLock;
    std::string mCurrentItem;
};

// Copies a folder's tree into `to` (made when missing), by the rule above: files of their source's
// size stay, others are written. False when anything failed; what could be copied is copied. Once
// `stop` (when given) holds, no further entry is copied, and the answer is false.
bool CopyTreeWithoutOverwriting(const std::string& from, const std::string& to,
                                const std::atomic<bool>* stop = nullptr);
// Copies one file to `to` by the same rule. True when `to` is complete afterwards.
bool CopyFileWithoutOverwriting(const std::string& from, const std::string& to);

// What the progress window's timer does: on each tick it shows the item being copied, and once the
// worker is done it ends the modal loop. The first tick comes at once, then one every second.
class FirstRunProgress {
public:
    static constexpr uint32_t kTickMs = 1000;

    explicit FirstRunProgress(const FirstRunCopy& copy) : mCopy(copy) {}
    // One tick: `shown` gets the text to show; true when the loop ends now.
    bool Tick(std::string* shown);
    int32_t TickCount() const { return mTicks; }

private:
    const FirstRunCopy& mCopy;
    int32_t mTicks = 0;
};

// The progress window: what the nib entry "FinishInstallation" makes. Its explanation (with the
// game name put in) and the item line are drawn on the window's pixels and shown.
class FirstRunWindow {
public:
    FirstRunWindow() = default;
    ~FirstRunWindow();
    FirstRunWindow(const FirstRunWindow&) = delete;
    FirstRunWindow& operator=(const FirstRunWindow&) = delete;

    // Makes the window from the registered nibs; false when none has it.
    bool Create();
    HWND Window() const { return mWindow; }
    void Show();
    void SetItemText(const std::string& text);
    const std::string& Explanation() const { return mExplanation; }
    const std::string& ItemText() const { return mItemText; }

private:
    void Draw();

    HWND mWindow = nullptr;
    std::string mExplanation;
    std::string mItemText;
};

// The window builder of "FinishInstallation" (for the program's nib).
int32_t BuildFinishInstallationWindow(HWND* window);

// Runs the copy on a worker while the main thread shows `window` (may be null: no window) and
// handles host events, with the progress timer ending the loop. Returns the worker's result. Once the
// program is to end (vx::host::TerminationUnderWay) no copy starts, and one under way stops after its
// current file, the loop ending without waiting for a tick: the next start goes on with it.
bool RunFirstRunCopy(FirstRunCopy& copy, FirstRunWindow* window);

} // namespace KRN

namespace Kivos2 {

// The user-data folder in DOS form: the documents folder with "/" turned into "\", then
// "\VE Rovev\The Kivos 2\" (or "\VE Rovev\The Kivos 2 Morphery Preview\" in the preview edition).
// Empty until the first-run check has run.
const std::string& UserDataFolder();

// The full edition's copy items, in order.
std::vector<KRN::FirstRunItem> FullEditionItems();

// The first-run copy when the user-data folder does not exist yet. The full edition first checks
// the game data ("QVData/Res/Text/RTA86630" must be readable; a fatal alert otherwise).
void FinishInstallation();
void FinishMorpheryPreviewInstallation();

// Stores and reads the material-name hint (valid until the next store).
void MacSetMaterialNameHint(const char* name);
const char* MacGetMaterialNameHint();

// Stores a new display size (and, unless the stored mode is the window, the refresh rate in Hz as
// 16.16) in the display preferences, flushed.
void UpdateDisplayPrefs(int32_t width, int32_t height, int32_t refreshHz);

// Nothing in this system sets it, so IsMinimized is always false.
extern bool sAppIsUpAndRunning;
bool IsMinimized();

} // namespace Kivos2
