/*
 * Keeps the input-method state without a host: the enabled flag, the two message servers and the
 * two records. Init takes the message servers and then turns the enabled flag into a SetEnabled
 * call, through which a derived class connects; Shutdown disconnects it by the same virtual call.
 * The setters for composition activity and for the candidate list change nothing here and leave
 * the work to overrides.
 */
#include "ui/core/library/VXWinIMEServer.h"

#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "ui/core/library/internal/VXWinIMEServices.h"

cVXWinIMEServer::cVXWinIMEServer() : cKJSystemService(kServiceID, kServicePriority, kServicePriority) {}

cVXWinIMEServer::~cVXWinIMEServer() = default;

bool cVXWinIMEServer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == 1 || iid == cIVXWinIMEServer::kIID) {
        *out = static_cast<cIVXWinIMEServer*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXWinIMEServer::AddRef() {
    return ++mRefCount;
}

uint32_t cVXWinIMEServer::Release() {
    // The count starts at 0, so this covers a server that was never referenced as well as the last
    // reference.
    if (mRefCount < 2) {
        // Shutdown goes through the virtual table, so a derived server disconnects before it goes; the
        // count is raised so that references taken meanwhile do not destroy the server again.
        ++mRefCount;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXWinIMEServer::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = true;
    // The message servers come before SetEnabled, so a derived server that sends while it connects
    // already has them.
    vx::ime::TakeService(cVXMessageServer::kServiceID, mMessageServer);
    vx::ime::TakeService(cVXMessageServer2::kServiceID, mMessageServer2);
    // The flag starts out true, so the first Init connects unless the server was disabled before
    // it.
    if (mEnabled) {
        // A derived server connects itself only on a change of the flag.
        mEnabled = false;
        SetEnabled(true);
    }
    return true;
}

bool cVXWinIMEServer::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    mInitialised = false;
    mMessageServer = nullptr;
    mMessageServer2 = nullptr;
    // The message servers are gone by now, so a derived server that sends while it disconnects
    // finds null. The flag ends up false, and a later Init therefore connects nothing until
    // SetEnabled (true).
    SetEnabled(false);
    return true;
}

bool cVXWinIMEServer::IsIMEAvailable() {
    return false;
}

bool cVXWinIMEServer::GetEnabled() {
    return mEnabled;
}

bool cVXWinIMEServer::SetEnabled(bool enabled) {
    mEnabled = enabled;
    return true;
}

bool cVXWinIMEServer::GetCompositionEnabled() {
    return true;
}

bool cVXWinIMEServer::SetCompositionEnabled(bool) {
    return true;
}

bool cVXWinIMEServer::GetCompositionActive() {
    return mComposition.mActive;
}

bool cVXWinIMEServer::SetCompositionActive(bool) {
    return true;
}

cVXIMECompositionStringData* cVXWinIMEServer::GetCompositionStringData() {
    return &mComposition;
}

bool cVXWinIMEServer::SetCompositionString(const uint16_t* text, uint32_t count) {
    if (text == nullptr || count == 0) {
        mComposition.mTextStorage.clear();
    } else {
        mComposition.mTextStorage.assign(text, text + count);
    }
    mComposition.PadAttributes();
    mComposition.Set();
    return true;
}

bool cVXWinIMEServer::GetCandidateListActive() {
    return mCandidates.mActive;
}

bool cVXWinIMEServer::SetCandidateListActive(bool) {
    return true;
}

cVXIMECandidateListData* cVXWinIMEServer::GetCandidateListData() {
    return &mCandidates;
}

bool cVXWinIMEServer::SetCandidateListSelection(uint32_t index) {
    return index < mCandidates.mCandidateStorage.size();
}
