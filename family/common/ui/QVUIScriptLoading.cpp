/*
 * Turns a script id into live windows: it finds the script service, chooses the resource group,
 * runs the script, adjusts each created control and settles who owns the set. The choice of group
 * depends on a screen size kept in two file-level variables, which the first load that needs it
 * fills and later loads reuse. Ending a dialog is separate from this and only posts a message to
 * the window manager.
 */
#include "family/common/ui/QVUIScriptLoading.h"

#include <cstdio>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJNumberText.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nQVUI {
namespace {

// The framed window's "defaultkeys" flag and the window's "winflag_acceptfocus".
constexpr uint32_t kWinGenDefaultKeys = 4;
constexpr uint32_t kAcceptFocusFlag = 0x8000;
constexpr int32_t kVerticalOrientation = 1;

// Zero means not measured yet. Once filled, the values do not follow a resized main window until
// UpdateUIScriptLoadResolution is called again.
uint32_t sWidth = 0;
uint32_t sHeight = 0;

uint32_t ResolutionGroup(uint32_t width, uint32_t height) {
    char text[32];
    // Decimal digits are padded to four and then read as hexadecimal, so 800 x 600 gives
    // "0x08000600" and the group 0x08000600.
    std::snprintf(text, sizeof text, "0x%.4u%.4u", width, height);
    return KJAtoUint32HexA(text);
}

// A framed window without its default keys, a button that does not take the focus, a text editor with its
// child image scroll bars attached; the first rule that fits.
void FixUp(cIVXWin* control) {
    cKJAutoRefCount<cIVXWinGen> framed;
    if (control->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
        framed->SetWinGenFlag(kWinGenDefaultKeys, false);
        return;
    }
    cKJAutoRefCount<cIVXWinBtn> button;
    if (control->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
        control->SetFlag(kAcceptFocusFlag, false);
        return;
    }
    cKJAutoRefCount<cIVXWinTextEdit> editor;
    if (!control->QueryInterface(cIVXWinTextEdit::kIID, editor.AsPPVoidParam())) {
        return;
    }
    // Both bars are found before either is attached: attaching renumbers a bar to the editor's own id for
    // its side, which may be the id the other bar is looked up by.
    cKJAutoRefCount<cIVXWinScrollbar2> bars[2];
    // The ids serve as array indexes too. A child that is not found leaves its entry null, which
    // the loop below skips.
    for (uint32_t id : {0u, 1u}) {
        control->GetChildAs(id, cIVXWinScrollbar2::kIID, bars[id].AsPPVoidParam());
    }
    for (const cKJAutoRefCount<cIVXWinScrollbar2>& bar : bars) {
        int32_t orientation = 0;
        // A bar whose orientation cannot be read is left unattached.
        if (bar == nullptr || !bar->GetOrientation(orientation)) {
            continue;
        }
        // Any other orientation value counts as horizontal.
        if (orientation == kVerticalOrientation) {
            editor->SetScrollBarVertical(bar);
        } else {
            editor->SetScrollBarHorizontal(bar);
        }
    }
}

} // namespace

bool LoadUIScript(uint32_t scriptId, cIVXWin* parent, cIVXWinProc* procedure,
                  cIVXScriptableControlSet** controls, bool useResolution) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                     service.AsPPVoidParam()) ||
        service == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXUILegacyScriptService> legacy;
    if (!service->QueryInterface(cIVXUILegacyScriptService::kIID, legacy.AsPPVoidParam()) ||
        legacy == nullptr) {
        return false;
    }
    // Parent and procedure are set on the service before the script runs. The procedure is cleared
    // here because the caller's one is attached later, to the first control alone.
    legacy->SetLegacyParent(parent);
    legacy->SetLegacyWinProc(nullptr);

    cVXPersistResourceKey key(0, kDefaultScriptGroup, scriptId, 0);
    cKJAutoRefCount<cIVXPersistResourceManager> resources;
    if (useResolution &&
        framework->GetSystemService(cVXPersistResourceManager::kServiceID, cIVXPersistResourceManager::kIID,
                                    resources.AsPPVoidParam()) &&
        resources != nullptr) {
        // Without a main window both stay 0, the group tested becomes 0, and the default group is
        // used unless a script is stored there.
        if (sWidth == 0 || sHeight == 0) {
            UpdateUIScriptLoadResolution();
        }
        key.group = ResolutionGroup(sWidth, sHeight);
        if (!resources->TestForKey(key)) {
            key.group = kDefaultScriptGroup;
        }
    }

    // The pointer returned by the service is stored without an AddRef, so this holder takes over
    // that reference and releases it on return.
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = service->ExecuteScriptResource(key);
    if (set == nullptr) {
        return false;
    }
    const uint32_t size = set->GetSize();
    for (uint32_t i = 0; i < size; ++i) {
        // Null entries are skipped, so one does not stop the fix-up of the controls after it.
        if (cIVXWin* control = set->GetByIndexAsIVXWin(i)) {
            FixUp(control);
        }
    }
    // An empty set or an empty first entry gets no procedure.
    cIVXWin* first = size > 0 ? set->GetByIndexAsIVXWin(0) : nullptr;
    cKJAutoRefCount<cIVXWinGen> framed;
    if (procedure != nullptr && first != nullptr &&
        first->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
        framed->SetWinProc(procedure);
    }
    // The caller's AddRef keeps the set alive when the local holder lets go on return.
    if (controls != nullptr) {
        *controls = set;
        (*controls)->AddRef();
    } else {
        // The set is released on return, so it must first give up its controls or the windows
        // would go with it.
        set->SetOwnControls(false);
    }
    return true;
}

void UpdateUIScriptLoadResolution() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (main == nullptr) {
        return;
    }
    sWidth = static_cast<uint32_t>(main->GetW());
    sHeight = static_cast<uint32_t>(main->GetH());
    // One short side is enough to replace both values: 1280 x 720 becomes 800 x 600, while 1024 x
    // 768 is kept.
    if (sWidth < 1024 || sHeight < 768) {
        sWidth = 800;
        sHeight = 600;
    }
}

uint32_t GetUIScriptResolutionGroup() {
    return sWidth == 0 && sHeight == 0 ? 0 : ResolutionGroup(sWidth, sHeight);
}

void ResetUIScriptLoadResolution() {
    // With zeros here, the next LoadUIScript that uses the resolution measures the main window
    // again.
    sWidth = 0;
    sHeight = 0;
}

void VXEndDialog(cIVXWin* window, int32_t result) {
    cIVXWinMgr* manager = KJ::WM();
    if (window == nullptr || manager == nullptr) {
        return;
    }
    // The result passes through uint32_t first, so a negative one is not sign-extended in a 64-bit
    // argument: -1 travels as 0xFFFFFFFF.
    manager->VXWinMsgPost(cIVXWin::kWinMsgEndModal, reinterpret_cast<uintptr_t>(window),
                          static_cast<uintptr_t>(static_cast<uint32_t>(result)));
}

} // namespace nQVUI
