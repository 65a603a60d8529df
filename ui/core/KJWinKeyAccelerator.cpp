/*
 * Turns key strokes into registered messages through one ordered map from a packed key code to a
 * message. A stroke, given as a key message or as separate key, flags and direction, goes through
 * Find, which packs it with MakeKey and looks for an exact match; the TestForAccelerator forms
 * copy the result out, and ProcessAccelerator sends it on. Registration stores codes as given, so
 * callers must pack them with the same bits. Without Init there is no server to send through, but
 * registering and testing still work.
 */
#include "ui/core/KJWinKeyAccelerator.h"

#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"

cKJWinKeyAccelerator::~cKJWinKeyAccelerator() = default;

bool cKJWinKeyAccelerator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXWinKeyAccelerator::kIID)) {
        return false;
    }
    *out = static_cast<cIVXWinKeyAccelerator*>(this);
    AddRef();
    return true;
}

uint32_t cKJWinKeyAccelerator::AddRef() {
    return ++mRefCount;
}

// A count of 1 or 0 ends the object, so a table that nobody referenced is also destroyed by a
// single Release. The count is a plain integer, not an atomic one.
uint32_t cKJWinKeyAccelerator::Release() {
    if (mRefCount < 2) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKJWinKeyAccelerator::Init() {
    if (!mInitialised) {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            cKJAutoRefCount<cIVXMessageServer> server;
            if (framework->GetSystemService(cVXMessageServer::kServiceID, cIVXMessageServer::kIID,
                                            server.AsPPVoidParam())) {
                mMessageServer = server;
            }
        }
        // Set even when no server was found, so later calls do not look again until Shutdown has
        // cleared the flag.
        mInitialised = true;
    }
    return true;
}

bool cKJWinKeyAccelerator::Shutdown() {
    if (mInitialised) {
        mMessageServer = nullptr;
        mInitialised = false;
    }
    return true;
}

bool cKJWinKeyAccelerator::RegisterAccelerator(uint32_t keyCode, uint32_t type) {
    cVXMessage message;
    message.mType = type;
    return RegisterAccelerator(keyCode, message);
}

bool cKJWinKeyAccelerator::RegisterAccelerator(uint32_t keyCode, const cVXMessage& message) {
    // emplace keeps an entry that already exists: the first message registered for a code stays
    // until that code is unregistered, and the result is true either way.
    mEntries.emplace(keyCode, message);
    // Deleting text answers Backspace as well, with the same message.
    if (keyCode == kVirtualKeyDelete && message.mType == kDeleteAlsoBackspaceType) {
        mEntries.emplace(kVirtualKeyBackspace, message);
    }
    return true;
}

bool cKJWinKeyAccelerator::UnregisterAccelerator(uint32_t keyCode) {
    // The whole code must match, modifiers and direction included: erasing 0x2E leaves an entry
    // for 0x1002E in place.
    return mEntries.erase(keyCode) != 0;
}

bool cKJWinKeyAccelerator::IsAcceleratorPresent(uint32_t keyCode, bool compareModifiers,
                                                bool compareDirection) {
    uint32_t mask = 0xFFFFFFFF;
    if (!compareModifiers) {
        mask &= ~kKeyModifiers;
    }
    if (!compareDirection) {
        mask &= ~kKeyRelease;
    }
    for (const auto& entry : mEntries) {
        // Only the entry's side is masked, so ignored bits must be left out of `keyCode`. With
        // modifiers ignored, an entry 0x00020053 is reduced to 0x53 and matches 0x53, but not
        // 0x00020053.
        if ((entry.first & mask) == keyCode) {
            return true;
        }
    }
    return false;
}

uint32_t cKJWinKeyAccelerator::MakeKey(uint32_t key, uint32_t flags, bool press) {
    // Releasing key 0x53 with flags 0x12 drops the mouse bit 0x10 and adds 0x1000, so `high` is
    // 0x1002 and the key becomes 0x10020053.
    const uint32_t high = (flags & ~kMouseButtonFlags) | (press ? 0 : kKeyRelease >> 16);
    return key | (high << 16);
}

const cVXMessage* cKJWinKeyAccelerator::Find(uint32_t key, uint32_t flags, bool press) const {
    // A modifier key alone is never an accelerator.
    if (key == 16 || key == 17 || key == 18 || flags == kNoFlags) {
        return nullptr;
    }
    auto found = mEntries.find(MakeKey(key, flags, press));
    // The pointer leads into the map and holds until that entry is erased, which is why the
    // callers copy from it.
    return found != mEntries.end() ? &found->second : nullptr;
}

const cVXMessage* cKJWinKeyAccelerator::Find(const cVXMessage& message) const {
    if (message.mType != cIVXWin::kWinMsgKeyDown && message.mType != cIVXWin::kWinMsgKeyUp) {
        return nullptr;
    }
    // The data words are pointer-sized; the key and its flags are their low 32 bits, so flags of -1 stored
    // sign-extended are refused like 0xFFFFFFFF and no high bit reaches the key.
    return Find(static_cast<uint32_t>(message.mData1), static_cast<uint32_t>(message.mData2),
                message.mType == cIVXWin::kWinMsgKeyDown);
}

bool cKJWinKeyAccelerator::TestForAccelerator(const cVXMessage& message, uint32_t& type) {
    const cVXMessage* found = Find(message);
    if (found == nullptr) {
        return false;
    }
    type = found->mType;
    return true;
}

bool cKJWinKeyAccelerator::TestForAccelerator(const cVXMessage& message, cVXMessage& out) {
    const cVXMessage* found = Find(message);
    if (found == nullptr) {
        return false;
    }
    out = *found;
    return true;
}

bool cKJWinKeyAccelerator::TestForAccelerator(uint32_t key, uint32_t flags, bool press, uint32_t& type) {
    const cVXMessage* found = Find(key, flags, press);
    if (found == nullptr) {
        return false;
    }
    type = found->mType;
    return true;
}

bool cKJWinKeyAccelerator::TestForAccelerator(uint32_t key, uint32_t flags, bool press, cVXMessage& out) {
    const cVXMessage* found = Find(key, flags, press);
    if (found == nullptr) {
        return false;
    }
    out = *found;
    return true;
}

uint32_t cKJWinKeyAccelerator::GetKeysForAccelerator(uint32_t type, uint32_t* keys, uint32_t& count) {
    const uint32_t capacity = count;
    uint32_t stored = 0;
    uint32_t matching = 0;
    for (const auto& entry : mEntries) {
        if (entry.second.mType != type) {
            continue;
        }
        // Counted before the capacity test: three matches with room for two leave 2 in `count` and
        // return 3, so a caller can size its array from the result.
        ++matching;
        // Without an array the keys are only counted.
        if (keys != nullptr && stored < capacity) {
            keys[stored++] = entry.first;
        }
    }
    count = stored;
    return matching;
}

bool cKJWinKeyAccelerator::ProcessAccelerator(const cVXMessage& message) {
    const cVXMessage* found = Find(message);
    if (found == nullptr) {
        return false;
    }
    if (mMessageServer != nullptr) {
        // A target may change the message it is given; the entry stays as registered.
        cVXMessage sent = *found;
        mMessageServer->MessageSend(sent);
    }
    return true;
}
