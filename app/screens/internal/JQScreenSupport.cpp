/*
 * Gives the project screens stateless helpers around the framework: reaching the UI controller,
 * loading window scripts, showing localized dialogs, posting messages, setting cursors, and
 * working out project kinds and progress. Services are looked up again on each call, and where one
 * is missing the helper does nothing or returns null, false or an empty text. The one shared datum
 * is the constant kind table, read by KindOf and through it by ResourceTypeOf. Progress takes two
 * steps: ProgressOf turns a result into a bar width and a percentage, and ProgressText prints that
 * percentage through a format which IsPercentFormat has checked first.
 */
#include "app/screens/internal/JQScreenSupport.h"

#include <cstdio>
#include <string>

#include "app/core/JQAppFW.h"
#include "app/projects/JQProject.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/JQTextMessageDialog.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVString.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursorManager.h"

namespace nPendra::nProjectScreens {
namespace {

// The project type 0 is a placeholder: KindOf copies this row and writes the type it was asked for
// into the copy.
constexpr tProjectKind kPlainKind{0, kProjectTypePlain, cIJQUIController::kUIModeParts,
                                  cIJQUIController::kUIModeParts};

// KindOf scans from the top and takes the first match, so a project type belongs in one row.
// Record types do repeat (0xCCAE1B63 and 0x6D2CA972 are both texture overlays), so a record type
// cannot be turned back into a project type.
constexpr tProjectKind kKinds[] = {
    {0xECAE1B68, kProjectTypeSkin, cIJQUIController::kUIModeSelectClothing,
     cIJQUIController::kUIModePreviewClothing},
    {0xACAE1B3E, kProjectTypeSkinTone, cIJQUIController::kUIModeSelectSkinTone,
     cIJQUIController::kUIModePreviewSkinTone},
    {0xCCAE1B54, kProjectTypeEyeColor, cIJQUIController::kUIModeSelectEyeColor,
     cIJQUIController::kUIModePreviewEyeColor},
    {0xCCAE1B57, kProjectTypeHair, cIJQUIController::kUIModeSelectHair, cIJQUIController::kUIModePreviewHair},
    {0xCCAE1B63, kProjectTypeTextureOverlay, cIJQUIController::kUIModeSelectMakeup,
     cIJQUIController::kUIModePreviewMakeup},
    {0x6D2CA972, kProjectTypeTextureOverlay, cIJQUIController::kUIModeSelectFullFace1,
     cIJQUIController::kUIModePreviewFullFace},
    {0xCCAE1B65, kProjectTypeMeshOverlay, cIJQUIController::kUIModeSelectFullFace2,
     cIJQUIController::kUIModePreviewAccessories},
    // The three facial-hair kinds: their record type depends on the project object (ResourceTypeOf).
    {0xCCAE1B5E, kProjectTypeMeshOverlay, cIJQUIController::kUIModeSelectFullFace3,
     cIJQUIController::kUIModePreviewFacialHair},
    {0xAD7BE049, kProjectTypeMeshOverlay, cIJQUIController::kUIModeSelectFullFace4,
     cIJQUIController::kUIModePreviewFacialHair},
    {0xAD7BE059, kProjectTypeMeshOverlay, cIJQUIController::kUIModeSelectFullFace5,
     cIJQUIController::kUIModePreviewFacialHair},
};

// These ids repeat the last three rows of kKinds. A facial-hair type added to the table but not
// here would get its record type from the table, without the project object being asked.
bool IsFacialHair(uint32_t projectType) {
    return projectType == 0xCCAE1B5E || projectType == 0xAD7BE049 || projectType == 0xAD7BE059;
}

bool LoadScript(uint32_t scriptId, cIVXWin* parent) {
    constexpr bool kUseResolution = true;
    return parent != nullptr && nQVUI::LoadUIScript(scriptId, parent, nullptr, nullptr, kUseResolution);
}

} // namespace

// The reference to cIJQAppFW is released on return, and the controller comes back as a plain
// pointer that the caller does not own.
cIJQUIController* FindUIController() {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    cKJAutoRefCount<cIJQAppFW> appFW;
    // The null test stands first, so QueryInterface is not called without an application. Both its
    // result and the pointer it fills in must be good before the pointer is used.
    if (application == nullptr || !application->QueryInterface(cIJQAppFW::kIID, appFW.AsPPVoidParam()) ||
        appFW == nullptr) {
        return nullptr;
    }
    return appFW->GetUIController();
}

// The frame goes first because the panel's parent, window kScreenAreaID, is looked up among the
// screen's children afterwards. Without that window the panel script is skipped and the frame's
// result alone is returned.
bool LoadScreenScripts(cIVXWin* screen, uint32_t panelScript) {
    if (screen == nullptr) {
        return false;
    }
    bool loaded = LoadScript(kFrameScript, screen);
    if (cIVXWin* area = screen->GetChildWindowFromIDRecursive(kScreenAreaID)) {
        // LoadScript stands left of the ||: the other way round, a loaded frame would
        // short-circuit the expression and the panel would never be loaded.
        loaded = LoadScript(panelScript, area) || loaded;
    }
    return loaded;
}

cKJString LocalizedText(int16_t set, int16_t index, uint32_t group) {
    const cQVString localized(set, index, group, cQVString::kStringType);
    return localized.WasFound() ? cKJString(localized.ToChar()) : cKJString("");
}

// A missing string does not stop the dialog. It is shown with an empty text, so the caller still
// gets a result from the user's button.
int32_t ShowMessage(cIVXWin* parent, int16_t set, int16_t index, uint32_t group, uint32_t script) {
    constexpr bool kCentre = true;
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(script));
    if (!dialog->SetMessageString(set, index, group)) {
        dialog->SetMessageText(cKJString(""));
    }
    return dialog->DoDialog(parent, kCentre);
}

int32_t ShowTextMessage(cIVXWin* parent, const cKJString& text) {
    constexpr bool kCentre = true;
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(kMessageDialogScript));
    dialog->SetMessageText(text);
    return dialog->DoDialog(parent, kCentre);
}

// A controller can exist without a window, so the window is tested and not just the controller.
// The result is null when the screen is null too.
cIVXWin* DialogParent(cIJQUIController* controller, cIVXWin* screen) {
    cIVXWin* window = controller != nullptr ? controller->AsIVXWin() : nullptr;
    return window != nullptr ? window : screen;
}

// Counterpart of CancelPosts: a screen that posts to itself here can drop what is still waiting
// before it goes away.
void PostToSelf(uint32_t type, cIVXMessageTarget* target) {
    if (cIVXMessageServer* server = KJ::MS()) {
        server->GeneralMessagePostToTarget(cVXMessage{type, 0, 0, 0}, target);
    }
}

void CancelPosts(cIVXMessageTarget* target) {
    if (cIVXMessageServer* server = KJ::MS()) {
        server->CancelGeneralMessagePostsToTarget(target);
    }
}

void SetCursor(uint32_t cursorId) {
    cIVXWinMgr* manager = KJ::WM();
    // The initializer gives null when there is no window manager, so this one test covers both a
    // missing manager and a missing cursor manager.
    if (cIVXCursorManager* cursors = manager != nullptr ? manager->GetCursorManager() : nullptr) {
        cursors->SetCursor(cursorId);
    }
}

// The filter message wraps the original key message: mData3 holds its address as an integer, and
// the key is that inner message's mData1. `key` is left untouched when the result is false.
bool KeyDown(const cVXMessage& message, uint32_t& key) {
    // The type and mData2 are tested before mData3 is used as an address, since in another message
    // mData3 may hold a plain number.
    if (message.mType != cIVXWin::kWinMsgKeyFilter || message.mData2 != cIVXWin::kWinMsgKeyDown ||
        message.mData3 == 0) {
        return false;
    }
    key = uint32_t(reinterpret_cast<const cVXMessage*>(message.mData3)->mData1);
    return true;
}

// `edit` must not be null; it is used without a test.
void ClearPasswordField(cIVXWinTextEdit* edit, uint32_t fontId) {
    edit->SetText(cKJString(""), false);
    if (cIVXWinCtrlMgr* controls = KJ::WCM()) {
        if (cIVXFont* font = controls->SystemFont(fontId)) {
            edit->SetFont(font);
        }
    }
    edit->ClearFlag(cIVXWinTextEdit::kEnableClipboard);
}

void ShowCursor() {
    cIVXWinMgr* manager = KJ::WM();
    if (cIVXCursorManager* cursors = manager != nullptr ? manager->GetCursorManager() : nullptr) {
        cursors->ShowCursor();
    }
}

bool ProjectFolderPath(const char* name, cKJString& path) {
    cKJString root;
    if (name == nullptr || !QV::Dir(nQVDirectoryIds::kUserDataRoot, &root, true, false)) {
        return false;
    }
    // Nothing is put between the root and "Projects/", so the root has to end with its own "/":
    // "/u/" and the name "A" give "/u/Projects/A/".
    path = cKJString((std::string(root.ToChar()) + "Projects/" + name + "/").c_str());
    return true;
}

tProjectKind KindOf(uint32_t projectType) {
    for (const tProjectKind& kind : kKinds) {
        if (kind.projectType == projectType) {
            return kind;
        }
    }
    // The copy lets the row carry the caller's own type: 0x1234 gives {0x1234, plain, parts,
    // parts}.
    tProjectKind plain = kPlainKind;
    plain.projectType = projectType;
    return plain;
}

uint32_t ResourceTypeOf(cIJQProject& project) {
    const uint32_t type = project.ProjectType();
    if (!IsFacialHair(type)) {
        return KindOf(type).resourceType;
    }
    // The answer is the interface's own sub-object (its project base is virtual): held as that type.
    cKJAutoRefCount<cIJQProjectTextureOverlay> overlay;
    // The interface is requested just to learn whether the object answers it; the holder gives the
    // reference back on return.
    if (project.QueryInterface(cIJQProjectTextureOverlay::kIID, overlay.AsPPVoidParam()) &&
        overlay != nullptr) {
        return kProjectTypeTextureOverlay;
    }
    return kProjectTypeMeshOverlay;
}

// For a width of 250 and a result of 33, f is 0.33, the width of about 82.5 is cut to 82, and the
// percentage is about 33. Nothing is clamped: a result of 150 gives a bar of 375.
tProgress ProgressOf(int32_t fullWidth, int32_t result) {
    const float fraction = static_cast<float>(result) / 100.0f;
    const float width = static_cast<float>(fullWidth) * fraction;
    return tProgress{static_cast<int32_t>(width), static_cast<double>(100.0f * fraction)};
}

// Guards the snprintf call in ProgressText, which passes exactly one double. "%5.1f %%" passes:
// the width, the precision and "f" count as one conversion and "%%" is skipped. "%d" fails, and so
// does "Done", which has no conversion.
bool IsPercentFormat(const char* format) {
    if (format == nullptr) {
        return false;
    }
    int conversions = 0;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            continue;
        }
        // After a lone "%" at the end this lands on the terminator. None of the steps below moves
        // past it, and the switch then returns false, so the loop's own ++at cannot step outside
        // the string.
        ++at;
        if (*at == '%') {
            continue;
        }
        while (*at == '-' || *at == '+' || *at == ' ' || *at == '#' || *at == '0') {
            ++at;
        }
        while (*at >= '0' && *at <= '9') {
            ++at;
        }
        if (*at == '.') {
            ++at;
            while (*at >= '0' && *at <= '9') {
                ++at;
            }
        }
        // "l" changes nothing for a double; "L" would read a long double.
        if (*at == 'l') {
            ++at;
        }
        switch (*at) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            ++conversions;
            break;
        default:
            // Another conversion, a '*', or a '%' at the end: the double would be read as something else.
            return false;
        }
    }
    // With none the percentage would not appear; with two, snprintf would read a second double
    // that was not passed.
    return conversions == 1;
}

cKJString ProgressText(const cKJString& format, double percent) {
    char text[512];
    if (IsPercentFormat(format.ToChar())) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // A text longer than the buffer is cut to 511 characters and still terminated.
        std::snprintf(text, sizeof(text), format.ToChar(), percent);
#pragma GCC diagnostic pop
        return cKJString(text);
    }
    std::snprintf(text, sizeof(text), "%.0f", percent);
    // The stored text is joined as plain data, so its percent signs stay as they are: "50% of"
    // with 33 gives "50% of 33". Its length is not bound by the buffer, which holds just the
    // number here.
    return cKJString((std::string(format.ToChar()) + " " + text).c_str());
}

} // namespace nPendra::nProjectScreens
