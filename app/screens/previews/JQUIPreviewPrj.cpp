/*
 * Carries the behaviour shared by the project preview screens: start-up, the common buttons, the
 * import run and the drawing of masked thumbnails. Init loads the panel, collects its controls
 * into the control table, shows the groups the concrete screen claims, lets the project set up its
 * preview and then draws. Button presses arrive in VXOnCommand, which deals with the common ones
 * and offers the rest to OnScreenButton. Concrete screens fit in through the virtual hooks, while
 * the drawing helpers at the end take bitmaps from the control table and leave them alone when
 * something is missing.
 */
#include "app/screens/previews/JQUIPreviewPrj.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "app/core/JQUIController.h"
#include "app/core/shared/JQFocusHandlerMessageFilter.h"
#include "app/projects/support/JQImageResample.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "app/screens/previews/JQPreviewFace.h"
#include "draw/VXBuffer.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "restypes/VXPersistBufferResource.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

constexpr int16_t kMessageSet = 8;
constexpr int16_t kLeaveQuestionIndex = 30;
constexpr int16_t kBackIndex = 1;
constexpr int16_t kImportFailedIndex = 5;
constexpr int16_t kImageUnreadableIndex = 10;
constexpr int16_t kPlaceholderSet = 5;
constexpr int16_t kPlaceholderIndex = 10;
constexpr int32_t kResultFailed = -1;
constexpr int32_t kResultImageUnreadable = -5;
constexpr int32_t kResultDone = 100;
constexpr uint32_t kWindowEnabled = 2;
constexpr bool kNoNotify = false;

} // namespace

cJQUIPreviewPrj::~cJQUIPreviewPrj() = default;

// The steps depend on each other: controls can be looked up only once the scripts have created
// them, and the table must exist before SetUIState and the description use it. A second call
// returns at once.
bool cJQUIPreviewPrj::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    if (mUIController == nullptr) {
        mUIController = FindUIController();
    }
    // The load stands on the left of the || so that it runs even when the window's own Init has
    // already succeeded.
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;
    GetUIItems();
    SetUIState(0);
    if (mUIController != nullptr) {
        cIJQProject* project = mUIController->GetCurrentProject();
        if (project == nullptr) {
            return false;
        }
        const char* tooltip = project->ToolTipText();
        if (tooltip != nullptr && tooltip[0] != '\0' && mControlTable->mDescriptionEdit != nullptr) {
            // Filled in without notification, so the stored text does not count as an edit by the
            // user.
            mControlTable->mDescriptionEdit->SetText(tooltip, uint32_t(std::strlen(tooltip)), kNoNotify);
        }
        // The project prepares its preview before the hook and the first UpdatePreview, which draw
        // from that state.
        project->SetupPreview();
        AfterSetupPreview();
        mUIController->EnableAgeGenderButtons(false);
    }
    UpdatePreview();
    return mInitialised;
}

// The controller is let go before the window shuts down, and a later Init looks it up again. The
// control table stays, because the focus filter still points into it.
bool cJQUIPreviewPrj::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    mUIController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

bool cJQUIPreviewPrj::VXPaint() {
    return cVXWin::VXPaint();
}

bool cJQUIPreviewPrj::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

// Fills a fresh table by looking up each entry's window by id. An entry whose window is missing
// stays null, which is why users of the table test its members.
void cJQUIPreviewPrj::GetUIItems() {
    mControlTable = std::make_unique<cJQUIPreviewPrjScript>();
    cJQUIPreviewPrjScript& table = *mControlTable;
    table.mPlaceholderCleared = false;
    table.ForEachEntry([&](size_t index, uint32_t id, auto& holder) {
        using tHeld = std::remove_reference_t<decltype(*holder.AsPPTypeParam())>;
        cIVXWin* window = GetChildWindowFromIDRecursive(id);
        // Entries declared as plain windows take the window itself; the others are asked for the
        // interface they hold, at compile time by the holder's type.
        if constexpr (std::is_same_v<tHeld, cIVXWin*>) {
            holder = window;
        } else if (window != nullptr) {
            window->QueryInterface(std::remove_pointer_t<tHeld>::kIID, holder.AsPPVoidParam());
        }
        // These are positions in the order ForEachEntry visits the table, so they have to change
        // with it. The holder has already been filled when its index is tested.
        constexpr size_t kDescriptionEntry = 2;
        constexpr size_t kContinueEntry = 4;
        if (index == kDescriptionEntry) {
            if (table.mDescriptionEdit != nullptr) {
                table.mDescriptionEdit->SetFlag(int32_t(cIVXWinTextEdit::kNotifyOnGainedFocus));
            }
            // The window holds the filter from here on; the table outlives it (the window's Shutdown
            // drops its filters, the destructor frees the table after that).
            AddMessageFilter(new cFocusHandlerMessageFilter(&table.mPlaceholderCleared));
        } else if (index == kContinueEntry && table.mContinueButton != nullptr) {
            if (cIVXWin* button = table.mContinueButton->AsIVXWin()) {
                button->SetFlag(kWindowEnabled, true);
            }
        }
    });
}

// The state number is not used here. All groups in kGroupIDs are visited, and those the screen
// does not claim are hidden, so one panel can serve several screens.
void cJQUIPreviewPrj::SetUIState(int32_t) {
    cJQUIPreviewPrjScript* table = mControlTable.get();
    cIJQProject* project = CurrentProject();
    if (table == nullptr) {
        return;
    }
    if (project != nullptr) {
        cKJString path;
        if (ProjectFolderPath(project->Name(), path)) {
            table->SetProjectPath(path);
        }
        if (table->mProjectNameText != nullptr) {
            // A project without a name gives an empty caption instead of passing null to the
            // string.
            table->mProjectNameText->SetCaption(cKJString(project->Name() != nullptr ? project->Name() : ""));
        }
    }
    const std::span<const uint32_t> own = OwnGroups();
    for (const uint32_t id : kGroupIDs) {
        cIVXWin* group = GetChildWindowFromIDRecursive(id);
        if (group == nullptr) {
            continue;
        }
        if (std::find(own.begin(), own.end(), id) != own.end()) {
            group->ShowWindow();
        } else {
            group->HideWindow();
        }
    }
}

bool cJQUIPreviewPrj::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != kCmdButtonPressed) {
        return false;
    }
    const auto button = uint32_t(value);
    switch (button) {
    case kBuildButtonID:
        // Only an answer of No stays here, and the button is then released again; any other result
        // leaves for build mode. The call is qualified because the member ShowMessage hides the
        // namespace's function of the same name.
        if (nProjectScreens::ShowMessage(DialogParent(mUIController, this), kMessageSet, kLeaveQuestionIndex,
                                         kTextGroup,
                                         kQuestionDialogScript) == cConfirmationDialog::kResultNo) {
            nsVXWinUtils::SetButtonToggleState(this, kBuildButtonID, false);
        } else if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeBuildKivo);
        }
        return true;
    case kPartsButtonID:
        // The press may have toggled the button off, so it is set on again: this screen belongs to
        // the parts side.
        nsVXWinUtils::SetButtonToggleState(this, kPartsButtonID, true);
        return true;
    case kImportButtonID:
        RunImport();
        return true;
    case kContinueButtonID:
        // A screen can refuse to go on by returning false from CheckContinue; nothing is stored
        // and the mode does not change. StoreDescription also makes the switch to the next mode.
        if (CheckContinue()) {
            StoreDescription();
        }
        return true;
    case kBackButtonID:
        ShowMessage(kMessageSet, kBackIndex);
        if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeParts);
        }
        return true;
    default:
        return OnScreenButton(button);
    }
}

bool cJQUIPreviewPrj::OnScreenButton(uint32_t) {
    return false;
}

bool cJQUIPreviewPrj::CheckContinue() {
    return true;
}

void cJQUIPreviewPrj::RedrawAfterImport() {
    UpdatePreview();
}

void cJQUIPreviewPrj::AfterSetupPreview() {}

// Repeats the project's import step until it reports 100 or a negative result. The redraw follows
// in either case, so the screen shows whatever state the import left.
void cJQUIPreviewPrj::RunImport() {
    nProjectScreens::SetCursor(kBusyCursor);
    // The whole import runs inside this one command: nothing is drawn between its steps.
    if (cIJQProject* project = CurrentProject()) {
        int32_t result = 0;
        // Results of 0, 40 and 100 make three calls and end normally. A result of -5 ends at once
        // with the unreadable-image message, and negative values other than -1 and -5 end without
        // one.
        while (result >= 0 && result != kResultDone) {
            result = project->Import();
            if (result == kResultFailed) {
                ShowMessage(kMessageSet, kImportFailedIndex);
            } else if (result == kResultImageUnreadable) {
                ShowMessage(kMessageSet, kImageUnreadableIndex);
            }
        }
    }
    RedrawAfterImport();
    nProjectScreens::SetCursor(kArrowCursor);
}

// Hands the edited text to the project and moves on to the import mode. The mode changes even when
// there was no text to store.
void cJQUIPreviewPrj::StoreDescription() {
    const cKJString placeholder = LocalizedText(kPlaceholderSet, kPlaceholderIndex);
    cIJQProject* project = CurrentProject();
    cIVXWinTextEdit* description = mControlTable != nullptr ? mControlTable->mDescriptionEdit : nullptr;
    const char* text = description != nullptr ? description->GetText() : nullptr;
    // The placeholder left as it is is never stored.
    if (project != nullptr && text != nullptr && std::strcmp(text, placeholder.ToChar()) != 0) {
        project->SetToolTipText(text);
    }
    if (mUIController != nullptr) {
        mUIController->SetUIMode(cIJQUIController::kUIModeImportProject);
    }
}

// Asked of the controller on each call, so callers must be ready for null when there is no
// controller or no project.
cIJQProject* cJQUIPreviewPrj::CurrentProject() {
    return mUIController != nullptr ? mUIController->GetCurrentProject() : nullptr;
}

void cJQUIPreviewPrj::ShowMessage(int16_t set, int16_t index) {
    nProjectScreens::ShowMessage(DialogParent(mUIController, this), set, index);
}

// Returns null when the key has instance 0, the persist service is absent or the resource does not
// load, so callers have to test the result.
cKJAutoRefCount<cIVXBuffer> cJQUIPreviewPrj::ImportedSwatch(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIVXBuffer> image;
    cKJSysServPtr<cIQVPersistSystem, cIQVPersistSystem::kIID, cIQVPersistSystem::kServiceID> persist;
    if (key.instance == 0 || persist == nullptr) {
        return image;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> swatch;
    if (persist->GetResource(key, cIVXPersistBufferResource::kIID, swatch.AsPPVoidParam(), 0, nullptr) &&
        swatch != nullptr) {
        swatch->GetBuffer(cIVXBuffer::kIID, image.AsPPVoidParam());
    }
    return image;
}

// Brings the picture to the mask image's size, cuts it with the mask and puts it in the thumbnail.
// Missing input leaves the old picture in place; clearOnFailedFit matters only when the fitting
// itself fails.
void cJQUIPreviewPrj::ShowMaskedPicture(cIVXWinBMP* mask, cIVXWinBMP* thumbnail, cIVXBuffer* picture,
                                        eFit fit, bool clearOnFailedFit) {
    cKJAutoRefCount<cIVXBuffer> maskImage;
    if (mask == nullptr || thumbnail == nullptr || picture == nullptr ||
        !mask->GetBMP(cIVXBuffer::kIID, maskImage.AsPPVoidParam()) || maskImage == nullptr) {
        return;
    }
    constexpr bool kClearTransparent = true;
    cKJAutoRefCount<cIVXBuffer> fitted;
    const bool made = fit == eFit::kCenter
                          ? CenterBlt(picture, maskImage->Width(), maskImage->Height(), cIVXBuffer::kIID,
                                      fitted.AsPPVoidParam())
                          : Resample(picture, maskImage->Width(), maskImage->Height(), cIVXBuffer::kIID,
                                     fitted.AsPPVoidParam(), kClearTransparent);
    if (!made || fitted == nullptr) {
        if (clearOnFailedFit) {
            thumbnail->SetBMP(nullptr);
        }
        return;
    }
    // The mask goes on after the fitting, when both images have been brought to the same width and
    // height.
    ApplyAlphaMask(maskImage, fitted);
    thumbnail->SetBMP(fitted);
}

// Renders the preview character's face at a size derived from the mask window, then rebuilds the
// character. The rebuild does not depend on the thumbnail: it runs even if the picture could not
// be shown.
void cJQUIPreviewPrj::UpdateFaceThumbnail(cIVXWinBMP* mask, cIVXWinBMP* thumbnail,
                                          const char* pushedOverlay) {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mUIController != nullptr ? mUIController->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    cKJRect area;
    if (mask != nullptr) {
        area = mask->AsIVXWin()->GetArea();
    }
    const cKJAutoRefCount<cIVXBuffer> picture = nPreviewFace::Render(
        *preview, CurrentProject(), nPreviewFace::RenderSize(area.Width(), area.Height()));
    ShowMaskedPicture(mask, thumbnail, picture, eFit::kCenter);
    // The controller can be dereferenced here, because a preview character was found above only if
    // there is one.
    nPreviewFace::RebuildPreview(*mUIController, *preview, pushedOverlay);
}

} // namespace nPendra
