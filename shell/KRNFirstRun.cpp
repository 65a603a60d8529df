/*
 * Prepares the user's data folder at first start and shows a small progress window while a worker
 * thread copies. An installation function works out the destination, stops if that folder exists,
 * and otherwise hands a list of items to RunCopy, which builds the window and runs the copy. The
 * calling thread meanwhile pumps host events and refreshes the text until the copy is done or the
 * program is asked to end. The rest is small services for the game: the material name hint, the
 * display preferences and the minimized test.
 */
#include "shell/KRNFirstRun.h"

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "host/VXHostSignals.h"
#include "shell/KRNAlert.h"
#include "shell/KRNConvertTime.h"
#include "shell/KRNFolders.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNGameName.h"
#include "shell/KRNNib.h"
#include "shell/KRNPath.h"
#include "shell/KRNPathCalls.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Window.h"
#include "shell/internal/DialogDrawing.h"

namespace KRN {

namespace {

constexpr int32_t kWindowWidth = 440;
constexpr int32_t kWindowHeight = 110;
constexpr int32_t kNibWindowNotFound = kIBCarbonRuntimeCantFindObject;
const COLORREF kBackground = internal::MakeColor(0xEE, 0xEE, 0xEE);
const COLORREF kInk = internal::MakeColor(0, 0, 0);

FirstRunWindow* sBuilding = nullptr;

} // namespace

FirstRunWindow::~FirstRunWindow() {
    if (mWindow)
        DestroyWindow(mWindow);
}

// mWindow is set only on success, so after a failure the destructor has nothing to destroy. The
// title and explanation are texts with a game-name placeholder that is filled in here.
bool FirstRunWindow::Create() {
    sBuilding = this;
    HWND window = nullptr;
    const int32_t result = CreateWindowFromNib("FinishInstallation", &window);
    sBuilding = nullptr;
    if (result != 0 || !window)
        return false;
    mWindow = window;
    std::string title = "<<<kGameName>>>";
    FormatCFStringWithGameName(title);
    if (HWND_Mac* record = HWND_Mac::FromHandle(window); record && record->HostWindow())
        record->HostWindow()->SetTitle(title);
    mExplanation = GetResString("FinishInstallationExplanation");
    FormatCFStringWithGameName(mExplanation);
    return true;
}

void FirstRunWindow::Show() {
    if (HWND_Mac* record = HWND_Mac::FromHandle(mWindow); record && record->HostWindow())
        record->HostWindow()->Show();
    Draw();
}

// Called on each tick, so unchanged text returns early and spares a redraw.
void FirstRunWindow::SetItemText(const std::string& text) {
    if (text == mItemText)
        return;
    mItemText = text;
    Draw();
}

void FirstRunWindow::Draw() {
    internal::WindowPainter painter(mWindow);
    if (!painter.IsReady())
        return;
    painter.Fill({0, 0, painter.Width(), painter.Height()}, kBackground);
    painter.Text(20, 36, mExplanation, kInk);
    painter.Text(20, 76, mItemText, kInk);
    painter.Present();
}

int32_t BuildFinishInstallationWindow(HWND* window) {
    if (!window)
        return kNibWindowNotFound;
    *window = internal::CreateShellWindow("", kWindowWidth, kWindowHeight);
    return *window ? 0 : kNibWindowNotFound;
}

bool RunFirstRunCopy(FirstRunCopy& copy, FirstRunWindow* window) {
    // The program is to end: the copy is left to the next start, which makes the whole folder.
    if (vx::host::TerminationUnderWay())
        return false;
    if (window)
        window->Show();
    copy.Start();
    bool result = false;
    // The worker writes result, and this thread reads it only after join, so a plain bool is
    // enough. The join also keeps copy and result alive for as long as the worker uses them.
    std::thread worker([&copy, &result] { result = copy.Run(); });
    FirstRunProgress progress(copy);
    // The timer fires at once and then every second; the loop runs until a tick finds the worker done.
    uint32_t nextTick = GetTickCount();
    for (;;) {
        // The copy that began goes on at the next start from where it stops now.
        if (vx::host::TerminationUnderWay()) {
            // Leaving the loop still leads to the join, so the function returns only when Run has
            // ended.
            copy.Stop();
            break;
        }
        const uint32_t now = GetTickCount();
        // The signed difference survives the wrap of the 32-bit tick count: with nextTick at 0x10
        // and now at 0xFFFFFFF0 it is -32, so the tick is not due for another 32 ms.
        if (static_cast<int32_t>(now - nextTick) >= 0) {
            std::string shown;
            const bool done = progress.Tick(&shown);
            if (window)
                window->SetItemText(shown);
            if (done)
                break;
            // Counted from the planned time and not from now, so a late tick does not shift the
            // ones after it.
            nextTick += FirstRunProgress::kTickMs;
            continue;
        }
        // The tick is not due here, so the difference is the positive number of milliseconds left
        // to wait.
        internal::PumpHostEvents(nextTick - now);
    }
    worker.join();
    return result;
}

} // namespace KRN

namespace Kivos2 {

bool sAppIsUpAndRunning = false;

namespace {

std::string sUserDataFolder;
std::string sMaterialNameHint;

const char* const kGameDataCheck = "QVData/Res/Text/RTA86630";

// Sets the user-data folder text for the edition and answers its POSIX path; false without a
// documents folder.
bool LocateUserData(const char* editionFolder, std::string* posix) {
    std::string documents;
    if (!KRN::FindFolder(KRN::FolderDomain::kUser, KRN::FolderKind::kDocuments, true, &documents))
        return false;
    *posix = documents + "/VE Rovev/" + editionFolder;
    std::string dos = documents;
    for (char& c : dos) {
        if (c == '/')
            c = '\\';
    }
    sUserDataFolder = dos + "\\VE Rovev\\" + editionFolder + "\\";
    return true;
}

// A failed stat or a plain file of that name also counts as no folder.
bool FolderExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void RunCopy(std::vector<KRN::FirstRunItem> items, const std::string& sourceRoot,
             const std::string& destination) {
    KRN::FirstRunWindow window;
    if (!window.Create())
        return; // No copy this time; the folder is still missing, so the next start tries again.
    KRN::FirstRunCopy copy(std::move(items), sourceRoot, destination);
    KRN::RunFirstRunCopy(copy, &window);
}

} // namespace

const std::string& UserDataFolder() {
    return sUserDataFolder;
}

std::vector<KRN::FirstRunItem> FullEditionItems() {
    return {
        {"Cameras", "QVData\\Res\\UserData\\Cameras", true},
        {"Collections", "QVData\\Res\\UserData\\Collections", true},
        {"Config", "QVData\\Res\\UserData\\Config", true},
        {"groups.cache", "QVData\\Res\\UserData\\groups.cache", false},
        {"LotCatalog", "QVData\\Res\\UserData\\LotCatalog", true},
        {"Neighborhoods", "QVData\\Res\\UserData\\Neighborhoods", true},
        {"QX4Terrains", "QVData\\Res\\UserData\\QX4Terrains", true},
        {"Storytelling", "QVData\\Res\\UserData\\Storytelling", true},
        {"Thumbnails", "QVData\\Res\\UserData\\Thumbnails", true},
    };
}

void FinishInstallation() {
    if (access_DOS(kGameDataCheck, R_OK) != 0)
        KRN::ErrorDie("kErrResNotFound");
    std::string destination;
    // LocateUserData must run first even when nothing needs copying, because it also sets the text
    // that UserDataFolder returns.
    if (!LocateUserData("The Kivos 2", &destination) || FolderExists(destination))
        return;
    char current[1024];
    // The item sources are relative paths, so the current directory becomes their root. If it
    // cannot be read, or does not fit the buffer, nothing is copied at this start.
    if (!getcwd(current, sizeof current))
        return;
    RunCopy(FullEditionItems(), current, destination);
}

void FinishMorpheryPreviewInstallation() {
    std::string destination;
    if (!LocateUserData("The Kivos 2 Morphery Preview", &destination) || FolderExists(destination))
        return;
    const std::string package = KRN::ResourcesFolder() + "/QV2MorpheryStarter.package";
    std::vector<KRN::FirstRunItem> items;
    struct stat status;
    // Without the starter package the list stays empty, and the copy still runs with it.
    if (stat(package.c_str(), &status) == 0)
        items.push_back(
            {"QV2MorpheryStarter.package", package, false, "Downloads/QV2MorpheryStarter.package"});
    RunCopy(std::move(items), "", destination);
}

// Null clears the hint. A pointer obtained earlier from MacGetMaterialNameHint should not be used
// after this call, since the string's storage may change.
void MacSetMaterialNameHint(const char* name) {
    sMaterialNameHint = name ? name : "";
}

const char* MacGetMaterialNameHint() {
    return sMaterialNameHint.c_str();
}

void UpdateDisplayPrefs(int32_t width, int32_t height, int32_t refreshHz) {
    GameDisplay::GameDisplayInfo description;
    GameDisplay::GetPreferences(&description, nullptr);
    description.width = static_cast<int16_t>(width);
    description.height = static_cast<int16_t>(height);
    // The rate is stored as 16.16 fixed point, so 60 Hz becomes 0x003C0000. In window mode the
    // rate already stored is kept.
    if (description.mode != GameDisplay::kModeWindow)
        description.refreshRate = refreshHz << 16;
    GameDisplay::SetPreferences(description);
}

bool IsMinimized() {
    // Before startup is complete a hidden main window does not count as minimized; afterwards
    // being invisible is the whole test.
    if (!sAppIsUpAndRunning)
        return false;
    HWND_Mac* main = HWND_Mac::FromHandle(HWND_Mac::GetMainHWND());
    if (!main || !main->HostWindow())
        return false;
    return !main->HostWindow()->IsVisible();
}

} // namespace Kivos2
