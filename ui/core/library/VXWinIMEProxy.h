#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessage.h"
#include "ui/core/library/VXWinIMEServer.h"

class cIVXFont;
class cIVXMessageServer;
class cIVXWin;
class cIVXWinIMECandidateList;
class cIVXWinIMEComposition;
class cIVXWinMgr;

// The input-method proxy's interface: whether the composition and candidate windows are shown, the open
// windows and their fonts. Windows and fonts returned are borrowed. Main thread only.
class cIVXWinIMEProxy : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2AC44AE9;
    static constexpr uint32_t kServiceID = 0x2AC45449;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // A window that is open stays open when its kind is disabled.
    virtual bool GetCompositionWinEnabled() = 0;
    virtual bool SetCompositionWinEnabled(bool enabled) = 0;
    virtual cIVXWinIMEComposition* GetCompositionWin() = 0;
    virtual cIVXFont* GetCompositionFont() = 0;
    // Holds the font (a reference); it reaches the window when one is next opened.
    virtual bool SetCompositionFont(cIVXFont* font) = 0;
    virtual bool GetCandidateListWinEnabled() = 0;
    virtual bool SetCandidateListWinEnabled(bool enabled) = 0;
    virtual cIVXWinIMECandidateList* GetCandidateListWin() = 0;
    virtual cIVXFont* GetCandidateListFont() = 0;
    virtual bool SetCandidateListFont(cIVXFont* font) = 0;

protected:
    virtual ~cIVXWinIMEProxy() = default;
};

// The proxy: opens the composition window and the candidate window over the main window on the
// input-method server's messages and closes them again, and every few ticks switches composition off
// while the focus is on a window that takes no text. It ticks only with a server whose input method is
// available. Everything runs on the main thread.
class cVXWinIMEProxy : public cIVXWinIMEProxy, public cIVXMessageTarget, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0x2AC4516D;
    static constexpr int32_t kServicePriority = -1000000;
    // The composition position that means none.
    static constexpr int32_t kNoPosition = 0x7FFFFFFF;
    // A changed focus is examined every kFocusCheckTicks ticks, an unchanged one every kRecheckTicks.
    static constexpr uint32_t kFocusCheckTicks = 4;
    static constexpr uint32_t kRecheckTicks = 8;
    static constexpr uint32_t kDefaultFontSize = 18;

    // A new proxy as its system-service interface, with no reference yet.
    static cIVXUnknown* CreateNewObject();

    cVXWinIMEProxy();
    ~cVXWinIMEProxy() override;
    cVXWinIMEProxy(const cVXWinIMEProxy&) = delete;
    cVXWinIMEProxy& operator=(const cVXWinIMEProxy&) = delete;

    // Ids 1 and kIID give the proxy interface, cIVXMessageTarget::kIID its message target; every other id
    // goes to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // At a count below 2: Shutdown, then the proxy is destroyed and 0 returned.
    uint32_t Release() override;

    // Once: the message server, the input-method server (enabled), the window manager, the registration
    // for the start and end messages, and the tick list when the server's input method is available. True.
    bool Init() override;
    // Once: off the tick list, every held service and font released, the server disabled and the
    // registrations undone. Open windows stay. True.
    bool Shutdown() override;
    bool GetCompositionWinEnabled() override { return mCompositionWinEnabled; }
    bool SetCompositionWinEnabled(bool enabled) override;
    cIVXWinIMEComposition* GetCompositionWin() override { return mCompositionWin; }
    cIVXFont* GetCompositionFont() override { return mCompositionFont; }
    bool SetCompositionFont(cIVXFont* font) override;
    bool GetCandidateListWinEnabled() override { return mCandidateListWinEnabled; }
    bool SetCandidateListWinEnabled(bool enabled) override;
    cIVXWinIMECandidateList* GetCandidateListWin() override { return mCandidateListWin; }
    cIVXFont* GetCandidateListFont() override { return mCandidateListFont; }
    bool SetCandidateListFont(cIVXFont* font) override;

    // The start and end messages open and close the windows. True.
    bool DoMessage(cVXMessage& message) override;
    // Every kFocusCheckTicks-th call looks at the focus window; without text entry there it switches the
    // server's composition off. True.
    bool OnTick(uint32_t frame) override;

    // The proxy's steps, each also run by DoMessage.
    void StartComposition();
    void EndComposition();
    void StartCandidateList();
    void EndCandidateList();
    // Acquires each missing font: the control factory's system font's face at kDefaultFontSize, shared.
    void SetupDefaultFonts();

    bool IsInitialised() const { return mInitialised; }
    uint32_t GetTickCount() const { return mTickCount; }
    int32_t GetCompositionPositionX() const { return mCompositionX; }
    int32_t GetCompositionPositionY() const { return mCompositionY; }

private:
    static constexpr uint32_t kMessages[] = {kMsgIMECompositionStart, kMsgIMECompositionEnd,
                                             kMsgIMECandidateListOpen, kMsgIMECandidateListClose};

    // Whether the window takes text: a text edit, a composition window or a candidate window, or one a
    // responder to the text-input query claims (which also sets the composition position).
    bool TakesText(cIVXWin* window);

    uint32_t mRefCount = 0;
    bool mInitialised = false;
    uint32_t mTickCount = 0;
    cKJAutoRefCount<cIVXMessageServer> mMessageServer;
    cKJAutoRefCount<cIVXWinIMEServer> mServer;
    cKJAutoRefCount<cIVXWinMgr> mWindowManager;
    cIVXWin* mLastFocus = nullptr;
    int32_t mCompositionX = kNoPosition;
    int32_t mCompositionY = kNoPosition;
    bool mCompositionWinEnabled = true;
    cKJAutoRefCount<cIVXWinIMEComposition> mCompositionWin;
    cKJAutoRefCount<cIVXFont> mCompositionFont;
    bool mCandidateListWinEnabled = true;
    cKJAutoRefCount<cIVXWinIMECandidateList> mCandidateListWin;
    cKJAutoRefCount<cIVXFont> mCandidateListFont;
};
