/*
 * Names the current project, saves it and then drives its export from the paint cycle. `Init`
 * finds the controls, the typed text goes through `ConfirmName`, and a successful save switches
 * `mMode` to exporting. From then on each `VXPaint` runs one `ExportStep`, which moves the
 * progress bar, hands over to the preview at 100, or posts a failure that comes back through
 * `DoMessage` to `ReportFailure`. `mMode` is the only gate on the steps, so it has to leave the
 * exporting value before a result is acted on. Controls and controller may be null, and the code
 * tests them before use.
 */
#include "app/screens/JQUIExportProject.h"

#include <cstring>

#include "app/core/JQUIController.h"
#include "app/projects/JQProject.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "files/KJDirectory.h"
#include "files/KJPath.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

// The prompt is looked up twice: once to fill the field, and again on focus to tell whether the
// field still holds it. Both lookups must use this same pair.
constexpr int16_t kPromptSet = 5;
constexpr int16_t kPromptIndex = 20;
constexpr int16_t kProgressSet = 1;
constexpr int16_t kProgressStartIndex = 74;
constexpr int16_t kProgressFormatIndex = 71;
constexpr uint32_t kShortNameGroup = 0x7F2128D7;
constexpr int16_t kShortNameSet = 153;
constexpr int16_t kShortNameIndex = 18;
constexpr int16_t kMessageSet = 8;
constexpr int16_t kBadNameIndex = 31;
constexpr int16_t kNameTakenIndex = 27;
constexpr int16_t kExportFailedIndex = 44;
constexpr int16_t kExportFailedOtherIndex = 42;
// The step results with a meaning of their own. Other values go straight to the progress display.
constexpr int32_t kResultFailed = -1;
constexpr int32_t kResultFailedOther = -2;
constexpr int32_t kResultDone = 100;
// Where the camera looks once the parts menu is back: an adult male's body.
constexpr uint32_t kAdult = 8;
constexpr uint32_t kMale = 2;
constexpr uint32_t kBody = 8;

// The characters a project name must not have: they cannot be in a folder name on every system.
constexpr const char kForbiddenCharacters[] = " \\/:?><|*\"";

// Looks up a descendant by id and by the interface's own `kIID`, so the template argument decides
// what is asked for. A missing control shows up as null, which the callers test.
template <typename tInterface>
void FindControl(cIVXWin* screen, uint32_t id, cKJAutoRefCount<tInterface>& control) {
    // Cleared first so that a lookup that finds nothing cannot leave an earlier control in place.
    control = nullptr;
    screen->GetChildAsRecursive(id, tInterface::kIID, control.AsPPVoidParam());
}

} // namespace

cJQUIExportProject::~cJQUIExportProject() = default;

// The explicit cast is needed because the class has two bases: the interface pointer is not the
// same address as the window pointer. A null `out` is left to the base class.
bool cJQUIExportProject::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIJQUIExportProject::kIID || out == nullptr) {
        return cVXWin::QueryInterface(iid, out);
    }
    *out = static_cast<cIJQUIExportProject*>(this);
    AddRef();
    return true;
}

// Both bases declare the reference methods. Forwarding to the window keeps one count, whichever
// interface a reference was taken through.
uint32_t cJQUIExportProject::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUIExportProject::Release() {
    return cVXWin::Release();
}

cIVXWin* cJQUIExportProject::AsIVXWin() {
    return this;
}

bool cJQUIExportProject::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    if (mUIController == nullptr) {
        mUIController = FindUIController();
    }
    if (mUIController != nullptr) {
        mUIController->SetLightingState(false);
    }
    // Either success is enough: the screen counts as initialised when the window or the scripts
    // came up. `Shutdown` does its work only with this flag set.
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;

    FindControl(this, kNamePanelID, mNamePanel);
    FindControl(this, kNameFieldID, mNameField);
    FindControl(this, kOKButtonID, mOKButton);
    FindControl(this, kCancelButtonID, mCancelButton);
    FindControl(this, kProgressPanelID, mProgressPanel);
    FindControl(this, kProgressTextID, mProgressText);
    FindControl(this, kProgressBarID, mProgressBar);
    if (mNameField != nullptr) {
        // Without these two flags the focus and Return cases in `DoMessage` would have nothing to
        // react to.
        mNameField->SetFlag(static_cast<int32_t>(cIVXWinTextEdit::kNotifyOnGainedFocus));
        // The field keeps the keys it is typed with: Return comes back to the screen as a notification.
        mNameField->SetFlag(static_cast<int32_t>(cIVXWinTextEdit::kNotifyOnReturn));
    }
    if (mOKButton != nullptr) {
        mOKButton->AsIVXWin()->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
    if (mProgressText != nullptr) {
        mProgressText->SetCaption(LocalizedText(kProgressSet, kProgressStartIndex));
    }
    // The script's width is the full length of the bar and must be read before the bar shrinks to
    // one pixel. `ExportStep` scales from the stored value.
    if (mProgressBar != nullptr) {
        cIVXWin* bar = mProgressBar->AsIVXWin();
        mFullBarWidth = bar->GetW();
        bar->SetSize(1, bar->GetH());
    }
    nsVXWinUtils::SetWindowEnabled(this, kBuildButtonID, false);
    if (mUIController != nullptr) {
        mUIController->EnableAgeGenderButtons(false);
    }
    if (mNameField != nullptr) {
        mNameField->SetText(LocalizedText(kPromptSet, kPromptIndex), false);
    }
    SetUIMode(kModeNameEntry);
    return mInitialised;
}

bool cJQUIExportProject::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    // A failure posted by the last paint must not reach a screen that is gone.
    CancelPosts(this);
    // The controller is a plain pointer with no reference behind it. Once it is null, `VXPaint`
    // runs no more steps.
    mUIController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

void cJQUIExportProject::SetUIMode(eUIMode mode) {
    mMode = mode;
    cIVXWin* namePanel = mNamePanel;
    cIVXWin* progressPanel = mProgressPanel;
    if (mode == kModeNameEntry) {
        if (progressPanel != nullptr) {
            progressPanel->HideWindow();
        }
        if (namePanel != nullptr) {
            namePanel->ShowWindow();
        }
    } else if (mode == kModeExporting) {
        if (progressPanel != nullptr) {
            progressPanel->ShowWindow();
        }
        if (namePanel != nullptr) {
            namePanel->HideWindow();
        }
    }
}

bool cJQUIExportProject::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    // OK follows the text length alone. A single character enables it, and `ConfirmName` then
    // refuses the name as too short.
    case cIVXWinTextEdit::kMsgTextChanged:
        if (mOKButton != nullptr && mNameField != nullptr) {
            mOKButton->AsIVXWin()->SetFlag(cIVXWin::kWinFlagEnabled, mNameField->GetTextLength() > 0);
        }
        return true;
    case cIVXWinTextEdit::kMsgFocusGained: {
        auto* sender = reinterpret_cast<cIVXWinTextEdit*>(message.mData1);
        if (sender != nullptr && sender->AsIVXWin()->GetID() == kNameFieldID) {
            const cKJString prompt = LocalizedText(kPromptSet, kPromptIndex);
            // Only an untouched prompt is cleared, so a name that was refused survives the field
            // losing and regaining focus. The glyph limit is set here and not in `Init`, which
            // keeps it off the prompt text.
            if (std::strcmp(sender->GetText(), prompt.ToChar()) == 0) {
                sender->SetText("", 0, false);
                sender->SetMaximumGlyphsToAllow(kMaxNameGlyphs);
            }
        }
        return cVXWin::DoMessage(message);
    }
    case cIVXWinTextEdit::kMsgKeyPassedOn: {
        auto* sender = reinterpret_cast<cIVXWinTextEdit*>(message.mData1);
        if (sender != nullptr && sender->AsIVXWin()->GetID() == kNameFieldID &&
            message.mData2 == kReturnKey) {
            // Goes through the same key handler as a Return sent to the screen, so the OK button's
            // state is tested in one place.
            return VXOnKeyDown(kReturnKey, 0);
        }
        return cVXWin::DoMessage(message);
    }
    case kMsgExportFailed:
    case kMsgExportFailedOther:
        ReportFailure(message.mType);
        return true;
    default:
        return cVXWin::DoMessage(message);
    }
}

bool cJQUIExportProject::IsOKEnabled() {
    return mOKButton != nullptr && mOKButton->AsIVXWin()->IsEnabled();
}

bool cJQUIExportProject::VXOnKeyDown(uint32_t key, uint32_t flags) {
    if (key == kReturnKey && IsOKEnabled()) {
        ConfirmName();
        return true;
    }
    return cVXWin::VXOnKeyDown(key, flags);
}

bool cJQUIExportProject::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != kCmdButtonPressed) {
        return false;
    }
    switch (value) {
    case kOKButtonID:
        ConfirmName();
        return true;
    case kCancelButtonID: {
        if (mUIController == nullptr) {
            return true;
        }
        // The kind is read while the controller still has the project. After
        // `SetCurrentProject(nullptr)` there would be nothing left to choose the picker by, and
        // the pointer might no longer be valid.
        cIJQProject* project = mUIController->GetCurrentProject();
        const eUIModes picker =
            project != nullptr ? KindOf(project->ProjectType()).pickerMode : cIJQUIController::kUIModeParts;
        mUIController->SetCurrentProject(nullptr);
        mUIController->SetUIMode(picker);
        return true;
    }
    case kPartsButtonID:
        nsVXWinUtils::SetButtonToggleState(this, kPartsButtonID, true);
        return true;
    default:
        return false;
    }
}

// Runs its checks from cheap to costly and stops at the first refusal: length, forbidden
// characters, folder name, existing folder. The project is not touched until all of them have
// passed.
void cJQUIExportProject::ConfirmName() {
    if (mNameField == nullptr) {
        return;
    }
    cIVXWin* parent = DialogParent(mUIController, this);
    cKJString name(mNameField->GetText());
    // Counts bytes, not glyphs: "ab" gives 2 and is refused, "abc" gives 3 and passes.
    if (name.Strlen() < kMinNameBytes) {
        ShowMessage(parent, kShortNameSet, kShortNameIndex, kShortNameGroup);
        return;
    }
    if (std::strpbrk(name.ToChar(), kForbiddenCharacters) != nullptr) {
        ShowMessage(parent, kMessageSet, kBadNameIndex);
        return;
    }
    // Changes the local copy only, never the field. The folder tests and the saved name below use
    // the cleaned text, so the folder that was checked belongs to the name that is stored.
    FixTroublesomeFilenames(name);
    cKJString folder;
    // What the cleaning left must still be one bare folder name of the store (not empty, no "." or "..").
    if (!IsProjectFolderName(name.ToChar()) || !ProjectFolderPath(name.ToChar(), folder) ||
        !cKJPath(folder).IsFullDirectoryPath()) {
        ShowMessage(parent, kMessageSet, kBadNameIndex);
        return;
    }
    if (cKJDirectory::DoesDirectoryExist(folder)) {
        ShowMessage(parent, kMessageSet, kNameTakenIndex);
        return;
    }
    cIJQProject* project = mUIController != nullptr ? mUIController->GetCurrentProject() : nullptr;
    cKJSysServPtr<cIJQProjectSystem, cIJQProjectSystem::kIID, cIJQProjectSystem::kServiceID> projects;
    if (project == nullptr || projects == nullptr) {
        return;
    }
    // Type and name are set before the save so that the stored project carries them.
    project->SetType(ResourceTypeOf(*project));
    project->SetName(name.ToChar());
    // Exporting starts only from a saved project. When the save fails the mode stays at name entry
    // and the name panel remains.
    if (projects->SaveProject(project, nullptr)) {
        SetUIMode(kModeExporting);
    }
}

bool cJQUIExportProject::VXPaint() {
    // The window paints before the step, so the progress set by a step appears with a later paint.
    const bool painted = cVXWin::VXPaint();
    if (mMode == kModeExporting && mUIController != nullptr && !mUIController->IsShutdownPending()) {
        ExportStep();
    }
    return painted;
}

// `VXPaint` has already checked the controller, which is used here without a test. A project that
// has gone away ends the screen in the parts menu.
void cJQUIExportProject::ExportStep() {
    cIJQProject* project = mUIController->GetCurrentProject();
    if (project == nullptr) {
        mUIController->SetUIMode(cIJQUIController::kUIModeParts);
        return;
    }
    const int32_t result = project->Export();
    if (result == kResultFailed || result == kResultFailedOther) {
        // The mode changes before anything else, so paints that arrive while the message waits do
        // not call `Export` again. Posting also keeps the modal dialog out of the paint call.
        SetUIMode(kModeFailed);
        PostToSelf(result == kResultFailed ? kMsgExportFailed : kMsgExportFailedOther, this);
        return;
    }
    if (result == kResultDone) {
        // The export is finished: later paints, until the controller switches, must not start it over.
        SetUIMode(kModeExported);
        mUIController->SetUIMode(KindOf(project->ProjectType()).previewMode);
    }
    // Also reached with a result of 100, so the caption and bar are brought to their final state.
    const tProgress progress = ProgressOf(mFullBarWidth, result);
    if (mProgressText != nullptr) {
        mProgressText->SetCaption(
            ProgressText(LocalizedText(kProgressSet, kProgressFormatIndex), progress.percent));
    }
    if (mProgressBar != nullptr) {
        cIVXWin* bar = mProgressBar->AsIVXWin();
        bar->SetSize(progress.barWidth, bar->GetH());
    }
}

void cJQUIExportProject::ReportFailure(uint32_t type) {
    nProjectScreens::ShowCursor();
    if (mUIController == nullptr) {
        return;
    }
    // A counted reference keeps the project alive while the dialog is open and through
    // `DeleteProject`, whatever the controller does with its own in the meantime.
    const cKJAutoRefCount<cIJQProject> project(mUIController->GetCurrentProject());
    ShowMessage(DialogParent(mUIController, this), kMessageSet,
                type == kMsgExportFailed ? kExportFailedIndex : kExportFailedOtherIndex);
    cKJSysServPtr<cIJQProjectSystem, cIJQProjectSystem::kIID, cIJQProjectSystem::kServiceID> projects;
    if (project != nullptr && projects != nullptr) {
        projects->DeleteProject(project);
    }
    mUIController->SetCurrentProject(nullptr);
    mUIController->SetUIMode(cIJQUIController::kUIModeParts);
    // Comes after the mode change so that the camera target set here is the last one applied.
    mUIController->SetLookatTarget(kAdult, kMale, kBody);
}

} // namespace nPendra
