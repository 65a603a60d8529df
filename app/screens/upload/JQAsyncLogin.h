#pragma once

#include <cstdint>

#include "app/screens/JQIconAnimation.h"
#include "app/screens/JQTextMessageDialog.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "text/KJString.h"

namespace nPendra {

// The waiting dialog of the web upload's login: with the user name and password it was given it asks the
// web service for a session and turns the busy animation until the session result arrives. DoDialog
// answers 2 when a session exists, 1 when the server refused it (error 11), 3 for any other failure or when
// the request could not start (the web service's GetLastErrorMsg then says why), 0 when cancelled. It is
// registered with the message server for the session result only while it waits. Create it on the heap,
// hold it, fill the name and password and the message, then DoDialog. Main thread only.
class cAsyncLogin : public cIVXMessageTarget2, public cTextMessageDialog {
public:
    static constexpr uint32_t kScriptID = 0xEECA0024;
    static constexpr uint32_t kAnimationID = 0x10100;
    static constexpr uint32_t kMsgSessionResult = 0x4D4E0CD8;
    static constexpr uint32_t kImageType = 0x856DDBAC;
    static constexpr uint32_t kImageGroup = 0x499DB772;
    static constexpr uint32_t kAnimationInstance = 0xBC802000;
    static constexpr uint32_t kAnimationFrames = 31;
    // The web service's code of a request that went through without making a session.
    static constexpr uint32_t kErrorNoSession = 11;
    static constexpr int32_t kResultLoggedIn = 2;
    static constexpr int32_t kResultRefused = 1;
    static constexpr int32_t kResultFailed = 3;

    cAsyncLogin();

    // Those of the dialog part.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The session result ends the dialog (0 → 2, 11 → 1, anything else or no code → 3) and the
    // registration; other messages are left alone. True.
    bool DoMessage(cIVXMessage2* message) override;
    // Ticks turn the animation; the rest is the base's.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // The animation stopped and the dialog window let go; then the base's.
    bool Shutdown() override;
    // The message, then with the web service: the login information stored, the registration, the session
    // request and the animation. False (DoDialog 3) when the message cannot be shown, the web service is
    // missing or the request does not start (an empty name or password among others).
    bool DoSetup(cIVXWin* dialog) override;
    // Cancels the web service's job and ends the registration, so that a late result finds nobody. 0.
    int32_t OnCancel(cIVXWin* dialog) override;

    // Set by the caller before DoDialog.
    cKJString mUserName;
    cKJString mPassword;

    cIconAnimation& Animation() { return mAnimation; }
    bool IsRegistered() const { return mRegistered; }

protected:
    ~cAsyncLogin() override;

private:
    void Unregister();

    cKJAutoRefCount<cIVXWin> mDialogWindow;
    cIconAnimation mAnimation{24.0f};
    bool mRegistered = false;
};

} // namespace nPendra
