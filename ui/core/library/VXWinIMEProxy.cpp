/*
 * Opens and closes the composition and candidate windows as input-method messages arrive, and
 * turns composition off while the focus is on something that takes no text. Init takes the
 * services and registers for the messages. DoMessage then hands each one to a start or end step,
 * and the held window pointer tells those steps whether a window is already open. Separately,
 * OnTick polls the focus, and the position a text-input query leaves behind is used by the next
 * StartComposition. The start steps do nothing before Init or after Shutdown, because they need
 * the window manager held between the two.
 */
#include "ui/core/library/VXWinIMEProxy.h"

#include <new>

#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "text/KJString.h"
#include "draw/VXFontSys.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/library/VXWinIMECandidateList.h"
#include "ui/core/library/VXWinIMEComposition.h"
#include "ui/core/library/internal/VXWinIMEServices.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;

// The window of the class made through VXCOM, or one constructed directly when the class is not
// registered; held by `window`.
template <typename Interface, typename Window>
void MakeWindow(uint32_t clsid, cKJAutoRefCount<Interface>& window) {
    cIVXCOM* com = VXCOM();
    // A lookup that reports success but leaves the holder null also falls back to direct
    // construction. That allocation can fail too, so callers must still test the holder for null.
    if (com == nullptr || !com->GetClassObject(clsid, Interface::kIID, window.AsPPVoidParam()) ||
        window == nullptr) {
        window = static_cast<Interface*>(new (std::nothrow) Window());
    }
}

// Adds the window in front of the main window's children; false when it could not be added (it stays
// out of the window tree).
bool AddToMainWindow(cIVXWinMgr* manager, cIVXWin* window) {
    cIVXWin* main = manager->GetMainWindow();
    if (main == nullptr || !main->ChildAdd(window)) {
        return false;
    }
    window->PullToFront();
    return true;
}

// Whether the window answers the interface; the reference obtained is released at once.
bool Answers(cIVXWin* window, uint32_t iid) {
    cKJAutoRefCount<cIVXUnknown> answer;
    return window->QueryInterface(iid, answer.AsPPVoidParam()) && answer != nullptr;
}

} // namespace

cIVXUnknown* cVXWinIMEProxy::CreateNewObject() {
    // The cast chooses one path to cIVXUnknown. The class inherits it through more than one base,
    // so a direct conversion would be ambiguous.
    return static_cast<cIVXSystemService*>(new (std::nothrow) cVXWinIMEProxy());
}

cVXWinIMEProxy::cVXWinIMEProxy() : cKJSystemService(kServiceID, kServicePriority, kServicePriority) {}

cVXWinIMEProxy::~cVXWinIMEProxy() = default;

bool cVXWinIMEProxy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The pointer is cast before it is stored because the caller reads the untyped result as
    // exactly that interface, and each base sits at its own address in the object.
    if (iid == 1 || iid == cIVXWinIMEProxy::kIID) {
        *out = static_cast<cIVXWinIMEProxy*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXMessageTarget::kIID) {
        *out = static_cast<cIVXMessageTarget*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXWinIMEProxy::AddRef() {
    return ++mRefCount;
}

uint32_t cVXWinIMEProxy::Release() {
    // With a count of 1, this raises it to 2; the hold in Shutdown makes it 3 and its release
    // brings it back to 2. That nested Release therefore takes the decrement path below instead of
    // entering this branch again.
    if (mRefCount < 2) {
        // References taken while the proxy shuts down must not destroy it again.
        ++mRefCount;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXWinIMEProxy::Init() {
    if (mInitialised) {
        return true;
    }
    // Set before the services are taken, and kept even if some are missing. A second Init does not
    // look for them again unless Shutdown has run in between.
    mInitialised = true;
    vx::ime::TakeService(cVXMessageServer::kServiceID, mMessageServer);
    if (vx::ime::TakeService(cIVXWinIMEServer::kServiceID, mServer)) {
        mServer->SetEnabled(true);
    }
    vx::ime::TakeService(cIVXWinMgr::kServiceID, mWindowManager);
    if (mMessageServer != nullptr) {
        for (uint32_t type : kMessages) {
            mMessageServer->AddNotification(static_cast<cIVXMessageTarget*>(this), type);
        }
    }
    // Without a host behind the server there is no composition to switch off.
    if (mServer != nullptr && mServer->IsIMEAvailable()) {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->AddToTick(this);
        }
    }
    return true;
}

bool cVXWinIMEProxy::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    mInitialised = false;
    // The registrations hold references to the proxy: keep it alive to the end of this call.
    const cKJAutoRefCount<cIVXWinIMEProxy> hold(this);
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveFromTick(this);
    }
    // The message server moves to a local so that the members can be cleared first while the
    // registrations can still be removed at the end.
    cKJAutoRefCount<cIVXMessageServer> server = mMessageServer;
    mMessageServer = nullptr;
    mServer = nullptr;
    mWindowManager = nullptr;
    mLastFocus = nullptr;
    mCompositionFont = nullptr;
    mCandidateListFont = nullptr;
    cKJAutoRefCount<cIVXWinIMEServer> imeServer;
    // Looked up by id again, so the server is disabled even if Init did not obtain one.
    if (vx::ime::TakeService(cIVXWinIMEServer::kServiceID, imeServer)) {
        imeServer->SetEnabled(false);
    }
    if (server != nullptr) {
        for (uint32_t type : kMessages) {
            server->RemoveNotification(static_cast<cIVXMessageTarget*>(this), type);
        }
    }
    return true;
}

bool cVXWinIMEProxy::SetCompositionWinEnabled(bool enabled) {
    mCompositionWinEnabled = enabled;
    return true;
}

bool cVXWinIMEProxy::SetCandidateListWinEnabled(bool enabled) {
    mCandidateListWinEnabled = enabled;
    return true;
}

bool cVXWinIMEProxy::SetCompositionFont(cIVXFont* font) {
    // A null font clears the choice, and SetupDefaultFonts fills the gap when a window is next
    // opened.
    mCompositionFont = font;
    return true;
}

bool cVXWinIMEProxy::SetCandidateListFont(cIVXFont* font) {
    mCandidateListFont = font;
    return true;
}

bool cVXWinIMEProxy::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kMsgIMECompositionStart:
        StartComposition();
        break;
    case kMsgIMECompositionEnd:
        EndComposition();
        break;
    case kMsgIMECandidateListOpen:
        StartCandidateList();
        break;
    case kMsgIMECandidateListClose:
        EndCandidateList();
        break;
    default:
        break;
    }
    return true;
}

void cVXWinIMEProxy::StartComposition() {
    // A repeated start message leaves the open window alone.
    if (!mCompositionWinEnabled || mCompositionWin != nullptr || mWindowManager == nullptr) {
        return;
    }
    MakeWindow<cIVXWinIMEComposition, cVXWinIMEComposition>(cVXWinIMEComposition::kCLSID, mCompositionWin);
    if (mCompositionWin == nullptr) {
        return;
    }
    SetupDefaultFonts();
    mCompositionWin->SetFont(mCompositionFont);
    cIVXWin* window = mCompositionWin->AsIVXWin();
    // Testing x alone is enough, since both coordinates are set and reset together. A window that
    // could not be added is still held, so further start messages make no other until
    // EndComposition.
    if (AddToMainWindow(mWindowManager, window) && mCompositionX != kNoPosition) {
        window->VXWinMoveTo(mCompositionX, mCompositionY);
    }
    // Siblings sorted later stay behind it.
    window->SetFlag(cIVXWin::kWinFlagSortable, false);
}

void cVXWinIMEProxy::EndComposition() {
    if (mCompositionWin == nullptr) {
        return;
    }
    if (mWindowManager != nullptr) {
        // Destroyed while the proxy still holds its reference, so the borrowed window pointer
        // stays valid for the call. Without a window manager, only the reference is dropped.
        mWindowManager->DestroyWindow(mCompositionWin->AsIVXWin());
    }
    mCompositionWin = nullptr;
}

void cVXWinIMEProxy::StartCandidateList() {
    if (!mCandidateListWinEnabled || mCandidateListWin != nullptr || mWindowManager == nullptr) {
        return;
    }
    MakeWindow<cIVXWinIMECandidateList, cVXWinIMECandidateList>(cVXWinIMECandidateList::kCLSID,
                                                                mCandidateListWin);
    if (mCandidateListWin == nullptr) {
        return;
    }
    SetupDefaultFonts();
    mCandidateListWin->SetFont(mCandidateListFont);
    cIVXWin* window = mCandidateListWin->AsIVXWin();
    // The position from the text-input query is not applied here; it serves the composition window
    // only.
    AddToMainWindow(mWindowManager, window);
    window->SetFlag(cIVXWin::kWinFlagSortable, false);
}

void cVXWinIMEProxy::EndCandidateList() {
    if (mCandidateListWin == nullptr) {
        return;
    }
    if (mWindowManager != nullptr) {
        mWindowManager->DestroyWindow(mCandidateListWin->AsIVXWin());
    }
    mCandidateListWin = nullptr;
}

void cVXWinIMEProxy::SetupDefaultFonts() {
    // Both fonts are checked together, so opening either window also prepares the font of the
    // other. If the font system or control factory is missing, the fonts stay null and are tried
    // again at the next opening.
    if (mCompositionFont != nullptr && mCandidateListFont != nullptr) {
        return;
    }
    cIVXFontSys* fonts = KJ::FO();
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (fonts == nullptr || factory == nullptr) {
        return;
    }
    cKJString name;
    if (cIVXFont* system = factory->SystemFont(kSystemFontID)) {
        system->GetName(name);
    }
    // Only empty holders are filled, so a font given through a setter is kept.
    for (cKJAutoRefCount<cIVXFont>* font : {&mCompositionFont, &mCandidateListFont}) {
        if (*font == nullptr) {
            // The font comes with the caller's reference, which the holder takes over.
            *font->AsPPTypeParam() = fonts->FontAcquire(name, 0, kDefaultFontSize, 0, true);
        }
    }
}

bool cVXWinIMEProxy::OnTick(uint32_t) {
    ++mTickCount;
    if (mTickCount % kFocusCheckTicks != 0 || mWindowManager == nullptr || mServer == nullptr) {
        return true;
    }
    cIVXWin* focus = mWindowManager->VXGetFocus();
    // At tick 4 an unchanged focus returns here and a changed one goes on; at tick 8 both go on.
    // The repeat look matters because the answer to the query can change while the focus stays
    // put. The counter may wrap, as 2^32 is a multiple of 8.
    if (focus == mLastFocus && mTickCount % kRecheckTicks != 0) {
        return true;
    }
    // Kept only for comparison and never dereferenced, since no reference is held on the window.
    mLastFocus = focus;
    // Cleared before TakesText, which sets a position only when a responder claims the input. A
    // focused text edit therefore leaves none.
    mCompositionX = kNoPosition;
    mCompositionY = kNoPosition;
    // TakesText must stay on the left: it also refreshes the composition position, which has to
    // happen even when composition is already off.
    if (!TakesText(focus) && mServer->GetCompositionEnabled()) {
        // Composition is never switched back on here: the host input method does that itself.
        mServer->SetCompositionEnabled(false);
    }
    return true;
}

bool cVXWinIMEProxy::TakesText(cIVXWin* window) {
    // These windows are accepted without a query. A null focus skips the test but still reaches
    // the query, so a responder can claim text input with no window focused.
    if (window != nullptr &&
        (Answers(window, cIVXWinTextEdit::kIID) || Answers(window, cIVXWinIMEComposition::kIID) ||
         Answers(window, cIVXWinIMECandidateList::kIID))) {
        return true;
    }
    if (mMessageServer == nullptr) {
        return false;
    }
    // The answer comes back in the same message: a nonzero mData1 claims the input, and mData2 and
    // mData3 give x and y. A responder that sets only mData1 gets the preset position (2, 2).
    cVXMessage query{kMsgIMETextInputQuery, 0, 2, 2};
    mMessageServer->MessageSend(query);
    if (query.mData1 == 0) {
        return false;
    }
    mCompositionX = int32_t(query.mData2);
    mCompositionY = int32_t(query.mData3);
    return true;
}
