#include "previewutil/InstallerController.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

namespace vx::preview {

namespace {

constexpr const char* kPreviewUserFolder = "VE Rovev/The Kivos 2 Morphery Preview";
constexpr const char* kGameUserFolder = "VE Rovev/The Kivos 2";
constexpr const char* kProgramFolderPrefix = "Morphery Preview";

struct MergedFolder {
    const char* name;
    const char* step;
};
constexpr MergedFolder kMergedFolders[] = {{"Projects", "Installing Preview Projects"},
                                           {"SavedKivos", "Installing Preview Kivos"}};

constexpr const char* kNotCompleted = "Your request was not completed.";
constexpr const char* kInstalled = "Your Morphery Preview Kivos have been installed into The Kivos 2.\n\n";
constexpr const char* kUninstalled =
    "Morphery Preview has been moved to the trash. Empty the trash to completely uninstall Morphery Preview.";
constexpr const char* kGameNotInstalled =
    "The Kivos 2 does not appear to be installed. Your request was not completed.";
constexpr const char* kNotLocated = "Could not uninstall Morphery Preview because it could not be located. A "
                                    "folder named Morphery Preview was expected to be found.";

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe through which the end signals reach the main context; -1 while unwatched.
std::atomic<int> sEndSignalPipe{-1};

// All a signal handler may safely do: one byte into the pipe. The same signal again finds the default
// action back in place (SA_RESETHAND) and ends the process, also while the run cannot stop.
void NoteEndSignal(int) {
    const int saved = errno;
    const int end = sEndSignalPipe.load();
    const char byte = 0;
    if (end >= 0 && write(end, &byte, 1) < 0) {
        // A full pipe already holds a request.
    }
    errno = saved;
}

const InstallerAlert kCancelAlert = {
    "Do you want to stop the installation of the software?",
    "Stopping the installer before it is complete will leave your software in an undetermined state.", "Stop",
    "Don't Stop"};

} // namespace

InstallerController::InstallerController(InstallerView& view, std::string bundlePath,
                                         std::string applicationID)
    : mView(view), mBundlePath(std::move(bundlePath)), mApplicationID(std::move(applicationID)) {}

InstallerController::~InstallerController() {
    if (mEndSignalSource != 0) {
        // The signals end the process again at once, as they would without the watch.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int signal : kEndSignals)
            sigaction(signal, &action, nullptr);
        g_source_remove(mEndSignalSource);
        sEndSignalPipe.store(-1);
        close(mEndSignalPipe[0]);
        close(mEndSignalPipe[1]);
    }
    JoinInstallingThread();
}

// The installing thread may be waiting for the main thread to carry out its last change, so the main
// context keeps running until the thread has finished.
void InstallerController::JoinInstallingThread() {
    if (!mInstallingThread.joinable())
        return;
    while (!mInstallingDone.load()) {
        if (!g_main_context_iteration(mMainThread.Context(), FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mInstallingThread.join();
}

void InstallerController::Terminate() {
    if (ApplicationShouldTerminate())
        mView.QuitApplication();
}

void InstallerController::TerminateWithoutAsking() {
    if (mCurrentPanelID != 2) {
        mView.QuitApplication();
        return;
    }
    mEndWhenFinished = true;
    mErrorStatus.store(kStatusStopped);
    mView.SetEnabled(InstallerControl::kForwardButton, false);
    mView.SetStringValue(InstallerControl::kForwardButton, "Stopping");
    // A copy error's alternate answer stops the run; the Stop question's leaves the stop made above.
    mView.DismissAlerts();
}

// Not g_unix_signal_add: GLib's handlers take every signal for as long as they are installed, so a run
// that cannot stop (a copy that hangs) could not be ended by any signal but SIGKILL.
void InstallerController::WatchEndSignals() {
    if (mEndSignalSource != 0 || pipe2(mEndSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    mEndSignalSource = g_unix_fd_add(
        mEndSignalPipe[0], G_IO_IN,
        [](gint pipe, GIOCondition, gpointer controller) {
            char bytes[16];
            while (read(pipe, bytes, sizeof bytes) > 0) {
            }
            static_cast<InstallerController*>(controller)->TerminateWithoutAsking();
            return gboolean(G_SOURCE_CONTINUE);
        },
        this);
    sEndSignalPipe.store(mEndSignalPipe[1]);
    struct sigaction action {};
    action.sa_handler = &NoteEndSignal;
    // The file calls under way go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kEndSignals)
        sigaction(signal, &action, nullptr);
}

void InstallerController::ShowInstallerWindow() {
    mView.PresentWindow();
}

void InstallerController::HideInstallerWindow() {
    mView.HideWindow();
}

void InstallerController::SetStringValue(InstallerControl control, const std::string& text) {
    OnMain([&] { mView.SetStringValue(control, text); });
}

void InstallerController::SetTitle(InstallerControl control, const std::string& title) {
    OnMain([&] { mView.SetStringValue(control, title); });
}

void InstallerController::ShowPanel(int32_t panelID) {
    if (panelID == mCurrentPanelID || panelID < 1 || panelID > 3)
        return;
    mView.ShowPanel(panelID);
    mCurrentPanelID = panelID;
}

int32_t InstallerController::PanelAfter(int32_t panelID) {
    if (panelID < 0)
        return 1;
    if (panelID >= 3)
        return 3;
    return panelID + 1;
}

int32_t InstallerController::PanelBefore(int32_t panelID) {
    switch (panelID) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return panelID < 0 ? 1 : 2;
    }
}

void InstallerController::GotoPanel(int32_t panelID) {
    switch (panelID) {
    case 0:
        ShowPanel(0);
        break;
    case 1:
        ShowPanel(1);
        DoIntro();
        break;
    case 2:
        ShowPanel(2);
        // One installing thread at a time; a finished one is joined before another starts.
        JoinInstallingThread();
        mInstallChosen = mView.IsOptionChosen(InstallerOption::kInstallPreviewData);
        mUninstallChosen = mView.IsOptionChosen(InstallerOption::kUninstallPreview);
        mInstallingDone.store(false);
        mInstallingThread = std::thread([this] {
            DoInstall();
            mInstallingDone.store(true);
            g_main_context_wakeup(mMainThread.Context());
        });
        break;
    case 3:
        ShowPanel(3);
        DoFinish();
        break;
    default:
        break;
    }
}

void InstallerController::SetForwardButton(bool enabled, ForwardAction action, const char* title) {
    mView.SetEnabled(InstallerControl::kForwardButton, enabled);
    mForwardAction = action;
    mView.SetStringValue(InstallerControl::kForwardButton, title);
}

void InstallerController::ForwardButtonClicked() {
    switch (mForwardAction) {
    case ForwardAction::kGoForward:
        GoForward();
        break;
    case ForwardAction::kRequestCancel:
        RequestCancel();
        break;
    case ForwardAction::kTerminate:
        Terminate();
        break;
    case ForwardAction::kNone:
        break;
    }
}

bool InstallerController::WindowShouldClose() {
    if (!ApplicationShouldTerminate())
        return false;
    if (ApplicationShouldTerminateAfterLastWindowClosed())
        Terminate();
    return true;
}

void InstallerController::RequestCancel() {
    mView.ShowAlert(kCancelAlert, [this](bool stop) {
        // The run may have ended while the question was open; then there is nothing left to stop.
        if (!stop || mCurrentPanelID != 2)
            return;
        mErrorStatus.store(kStatusStopped);
        mView.SetEnabled(InstallerControl::kForwardButton, false);
        mView.SetStringValue(InstallerControl::kForwardButton, "Stopping");
    });
}

void InstallerController::IntroPanelButtonClicked() {
    bool chosen = mView.IsOptionChosen(InstallerOption::kInstallPreviewData) ||
                  mView.IsOptionChosen(InstallerOption::kUninstallPreview);
    mView.SetEnabled(InstallerControl::kForwardButton, chosen);
}

bool InstallerController::ShouldProceed() {
    return mErrorStatus.load() == kStatusOK;
}

void InstallerController::WillProcessPath(const std::string& path) {
    SetStringValue(InstallerControl::kInstallingPathText, LastPathComponent(path));
}

bool InstallerController::ShouldProceedAfterError(const std::string& path, const std::string& message) {
    // The Finder's folder settings are not worth a question.
    if (LastPathComponent(path) == ".DS_Store")
        return true;
    InstallerAlert alert = {"Installation error.", message + " " + path, "Proceed", "Stop"};
    bool proceed = false;
    mMainThread.PerformAndWaitUntilDone([&](std::function<void()> done) {
        mView.ShowAlert(alert, [&proceed, done](bool defaultChosen) {
            proceed = defaultChosen;
            done();
        });
    });
    if (!proceed)
        mErrorStatus.store(kStatusStopped);
    return proceed;
}

void InstallerController::DoIntro() {
    SetForwardButton(true, ForwardAction::kGoForward, "Start");
}

void InstallerController::DoInstall() {
    OnMain([this] {
        SetForwardButton(true, ForwardAction::kRequestCancel, "Stop");
        if (mQuitButtonPresent) {
            mView.RemoveQuitButton();
            mQuitButtonPresent = false;
        }
    });
    std::string documents;
    if (!FindDocumentsFolder(&documents)) {
        mErrorStatus.store(kStatusNoDocumentsFolder);
    } else {
        std::string previewFolder = documents + "/" + kPreviewUserFolder;
        std::string gameFolder = documents + "/" + kGameUserFolder;
        bool goOn = !mInstallChosen || InstallPreviewData(previewFolder, gameFolder);
        if (goOn && mUninstallChosen)
            UninstallPreview(previewFolder);
    }
    OnMain([this] { GotoPanel(3); });
}

bool InstallerController::InstallPreviewData(const std::string& previewFolder,
                                             const std::string& gameFolder) {
    if (!InstallerFileManager::FileExistsAtPath(gameFolder, true)) {
        mErrorStatus.store(kStatusGameNotInstalled);
        return false;
    }
    for (const MergedFolder& folder : kMergedFolders) {
        SetStringValue(InstallerControl::kInstallingPathText, folder.step);
        OnMain([this] { mView.SetProgressAnimating(true); });
        std::string source = previewFolder + "/" + folder.name;
        std::string destination = gameFolder + "/" + folder.name;
        if (!InstallerFileManager::MergePath(source, destination, this)) {
            mErrorStatus.store(kStatusStopped);
            return false;
        }
        if (mErrorStatus.load() == kStatusStopped)
            return false;
    }
    SetStringValue(InstallerControl::kInstallingPathText, "");
    OnMain([this] { mView.SetProgressAnimating(false); });
    return true;
}

// Only the preview's user folder and a program folder named as expected ever leave their place, and only
// into the trash. A folder that is there but cannot be moved is a run that was not completed, rather than
// the "moved to the trash" message.
void InstallerController::UninstallPreview(const std::string& previewFolder) {
    bool missing = false;
    bool failed = !MoveToTrash(previewFolder, &missing) && !missing;
    RemoveSettings(mApplicationID);
    std::string programFolder = ParentPath(mBundlePath);
    if (mBundlePath.empty() || LastPathComponent(programFolder).rfind(kProgramFolderPrefix, 0) != 0) {
        mErrorStatus.store(kStatusNotLocated);
        return;
    }
    if (!MoveToTrash(programFolder, &missing))
        failed = true;
    if (failed)
        mErrorStatus.store(kStatusStopped);
}

void InstallerController::DoFinish() {
    mView.DismissAlerts();
    mView.SetProgressAnimating(false);
    std::string message;
    switch (mErrorStatus.load()) {
    case kStatusOK:
        if (mInstallChosen)
            message += kInstalled;
        if (mUninstallChosen)
            message += kUninstalled;
        break;
    case kStatusGameNotInstalled:
        message = kGameNotInstalled;
        break;
    case kStatusNotLocated:
        message = kNotLocated;
        break;
    default:
        message = kNotCompleted;
        break;
    }
    mView.SetStringValue(InstallerControl::kFinishMessageText, message);
    SetForwardButton(true, ForwardAction::kTerminate, "Quit");
    if (mEndWhenFinished)
        mView.QuitApplication();
}

void InstallerController::AwakeFromNib() {
    mIntroTitle = "Welcome to the Morphery Preview Utility";
    mInstallTitle = "Installing";
    mFinishTitle = "Finished";
    mView.SetPanelTitle(1, mIntroTitle);
    mView.SetPanelTitle(2, mInstallTitle);
    mView.SetPanelTitle(3, mFinishTitle);
    mView.CenterWindow();
}

void InstallerController::ApplicationDidFinishLaunching() {
    mMainThread.RecordCurrentThread();
    GotoPanel(1);
}

} // namespace vx::preview
