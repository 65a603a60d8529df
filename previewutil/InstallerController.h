#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "previewutil/InstallerFileManager.h"
#include "previewutil/InstallerMainThread.h"
#include "previewutil/InstallerPlatform.h"
#include "previewutil/InstallerView.h"

namespace vx::preview {

// The flow of the preview utility: three panels (1 introduction, 2 installing, 3 finishing), the
// installing thread that merges the preview edition's folders into the game's and moves the preview
// edition to the trash, and the outcome shown at the end.
//
// Threads: everything runs on the main thread (the one that calls ApplicationDidFinishLaunching and runs
// the GLib main context), except DoInstall and the merge handler calls, which run on the installing thread.
// That thread changes the window only through the main thread and waits until the change is done; the
// error status is the one value both threads read and write. The installing thread is joined when the
// controller goes away, so the controller must be destroyed on the main thread.
class InstallerController : public InstallerMergeHandler {
public:
    // Error status values.
    static constexpr int32_t kStatusOK = 0;
    static constexpr int32_t kStatusNoDocumentsFolder = 1;
    static constexpr int32_t kStatusStopped = 2;
    static constexpr int32_t kStatusGameNotInstalled = 3;
    static constexpr int32_t kStatusNotLocated = 4;

    // `bundlePath` is the program's bundle, which on this platform is the program's own file (ProgramPath);
    // its parent is the folder that uninstalling moves to the trash when its name begins with "Morphery
    // Preview". The view must outlive the controller.
    InstallerController(InstallerView& view, std::string bundlePath,
                        std::string applicationID = kApplicationID);
    ~InstallerController() override;
    InstallerController(const InstallerController&) = delete;
    InstallerController& operator=(const InstallerController&) = delete;

    int32_t ErrorStatus() const { return mErrorStatus.load(); }
    void SetErrorStatus(int32_t status) { mErrorStatus.store(status); }
    int32_t CurrentPanelID() const { return mCurrentPanelID; }

    // Asks the application to end; refused while panel 2 shows.
    void Terminate();
    // The end the session or a terminal asks for: the application ends without a question. While panel 2
    // shows, the run first stops as the Stop button's question stops it (open alerts answered with their
    // alternate button, the current file finished) and the application ends when panel 3 shows.
    void TerminateWithoutAsking();
    // From now until the controller goes, SIGTERM, SIGINT and SIGHUP call TerminateWithoutAsking on the
    // default main context instead of ending the process; a second signal of the same kind ends the
    // process at once, as it would without the watch. Main thread; one controller watches at a time.
    void WatchEndSignals();
    void ShowInstallerWindow();
    void HideInstallerWindow();
    // Set a text field's value or a button's title; from another thread through the main thread, waiting.
    void SetStringValue(InstallerControl control, const std::string& text);
    void SetTitle(InstallerControl control, const std::string& title);

    void ShowPanel(int32_t panelID);
    int32_t NextPanel() const { return PanelAfter(mCurrentPanelID); }
    int32_t PreviousPanel() const { return PanelBefore(mCurrentPanelID); }
    // The panel orders for any current id: after 0 comes 1, 1 → 2, 2 → 3, 3 → 3, below 0 → 1, above 3 → 3;
    // before 1 comes 0, 0 → 1, 2 → 1, 3 → 2, below 0 → 1, above 3 → 2.
    static int32_t PanelAfter(int32_t panelID);
    static int32_t PanelBefore(int32_t panelID);
    void GotoPanel(int32_t panelID);
    void GotoNextPanel() { GotoPanel(NextPanel()); }
    void GotoPreviousPanel() { GotoPanel(PreviousPanel()); }

    // Actions of the controls.
    void GoForward() { GotoNextPanel(); }
    void GoBack() { GotoPreviousPanel(); }
    void RequestCancel();
    void IntroPanelButtonClicked();
    // The forward button's current action.
    void ForwardButtonClicked();
    // The window's close request; true when the window may close (and the application ends).
    bool WindowShouldClose();

    // The merge handler, on the installing thread.
    bool ShouldProceed() override;
    void WillProcessPath(const std::string& path) override;
    bool ShouldProceedAfterError(const std::string& path, const std::string& message) override;

    // The steps of the panels. DoInstall runs on the installing thread.
    void DoIntro();
    void DoInstall();
    void DoFinish();

    void AwakeFromNib();
    void ApplicationDidFinishLaunching();
    bool ApplicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool ApplicationShouldTerminate() const { return mCurrentPanelID != 2; }

    // The main thread's dispatcher (for tests that drive the flow).
    InstallerMainThread& MainThread() { return mMainThread; }

private:
    enum class ForwardAction { kNone, kGoForward, kRequestCancel, kTerminate };

    bool InstallPreviewData(const std::string& previewFolder, const std::string& gameFolder);
    void UninstallPreview(const std::string& previewFolder);
    void OnMain(const std::function<void()>& task) { mMainThread.PerformAndWait(task); }
    void SetForwardButton(bool enabled, ForwardAction action, const char* title);
    void JoinInstallingThread();

    InstallerView& mView;
    InstallerMainThread mMainThread;
    int32_t mCurrentPanelID = 0;
    std::atomic<int32_t> mErrorStatus{kStatusOK};
    ForwardAction mForwardAction = ForwardAction::kNone;
    bool mQuitButtonPresent = true;
    // The options as chosen when installing started (written on the main thread before the installing
    // thread starts, read by it).
    bool mInstallChosen = false;
    bool mUninstallChosen = false;
    std::string mIntroTitle;
    std::string mInstallTitle;
    std::string mFinishTitle;
    const std::string mBundlePath;
    const std::string mApplicationID;
    std::thread mInstallingThread;
    std::atomic<bool> mInstallingDone{false};
    // The application ends once the run has stopped (TerminateWithoutAsking on panel 2).
    bool mEndWhenFinished = false;
    // The pipe from the handler of WatchEndSignals and its GLib source (0 while unwatched).
    int mEndSignalPipe[2] = {-1, -1};
    unsigned mEndSignalSource = 0;
};

} // namespace vx::preview
