/*
 * Dials, cancels and closes RAS connections and lists phonebook entries through the function
 * pointers in mRemoteAccess. DoManualDialup stores the manager, the target and the running flag,
 * then dials: with a target it returns while RAS reports progress to RasDialFunc, which turns
 * states into messages; without one it waits and checks the connection itself.
 * mManualDialupHappening admits one dial at a time, until SetManualDialupResult or
 * CancelManualDialup clears it. ListConnections and ReadProjection call their pointers untested,
 * so the caller tests them first.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/KJNetManager.h"
#include "system/KJThread.h"

namespace {

// Copies at most capacity - 1 characters and always terminates, so capacity must be at least 1.
// With capacity 32, a 40-character source gives 31 characters and a zero at index 31; a null
// source gives an empty string.
void CopyCut(char* destination, const char* source, size_t capacity) {
    const size_t length = source ? strnlen(source, capacity - 1) : 0;
    if (length)
        std::memcpy(destination, source, length);
    destination[length] = 0;
}

} // namespace

cKJNetManager* cKJNetManager::sDialingManager = nullptr;

// Blocks the caller. Because the clock is read in whole seconds, a start at 10.9 reads as 10 and
// the loop ends at 13.0, so the real wait can be little more than 2 seconds.
void cKJNetManager::WaitThreeSeconds() {
    // The time of day in whole seconds has to advance by 3.
    const std::time_t start = std::time(nullptr);
    while (std::time(nullptr) < start + 3)
        cKJThread::SleepCurrentThread(100000);
}

// The array must hold 20 records, since that size is what RAS is told. RAS takes the record layout
// from dwSize of the first element, so it is set before the call. More than 20 connections make
// the call fail.
bool cKJNetManager::ListConnections(tRASConnection* connections, uint32_t& count) {
    constexpr uint32_t kMaxConnections = 20;
    connections[0].dwSize = sizeof(tRASConnection);
    uint32_t bytes = kMaxConnections * sizeof(tRASConnection);
    count = 0;
    return mRemoteAccess.RasEnumConnectionsA(connections, &bytes, &count) == 0;
}

// Two results have to be good: the call itself, and dwError, which holds the outcome of the PPP
// negotiation for IP.
bool cKJNetManager::ReadProjection(tRASConnectionHandle connection, tRASPPPIP& projection) {
    projection = tRASPPPIP{};
    projection.dwSize = sizeof projection;
    uint32_t bytes = sizeof projection;
    return mRemoteAccess.RasGetProjectionInfoA(connection, kRASProjectionPPPIP, &projection, &bytes) == 0 &&
           projection.dwError == 0;
}

// The new target is referenced before the old one is released, so passing the current target again
// cannot drop its last reference on the way.
void cKJNetManager::ReplaceDialupTarget(cIVXMessageTarget2* target) {
    if (target)
        target->AddRef();
    cIVXMessageTarget2* old = mDialupTarget;
    mDialupTarget = target;
    if (old)
        old->Release();
}

void cKJNetManager::SendDialupMessage(uint32_t type, uint32_t data1) {
    if (!mDialupTarget)
        return;
    // The reference taken here keeps the message alive through DoMessage, even if the target takes
    // and drops one of its own.
    auto* message = new cKJMessage2Standard();
    message->AddRef();
    message->SetType(type);
    message->SetData1(data1);
    mDialupTarget->DoMessage(message);
    message->Release();
}

// Both outputs are emptied first, so a failure leaves empty strings. Either may be null; otherwise
// it needs room for the whole szUserName or szPassword field, as those sizes limit the copy.
bool cKJNetManager::GetManualDialupNameAndPassword(const char* entry, char* user, char* password) {
    if (user)
        user[0] = 0;
    if (password)
        password[0] = 0;
    if (!mRemoteAccess.RasGetEntryDialParamsA)
        return false;
    tRASDialParams parameters{};
    parameters.dwSize = sizeof parameters;
    CopyCut(parameters.szEntryName, entry, sizeof parameters.szEntryName);
    int32_t hasPassword = 0;
    if (mRemoteAccess.RasGetEntryDialParamsA(nullptr, &parameters, &hasPassword) != 0)
        return false;
    if (user)
        CopyCut(user, parameters.szUserName, sizeof parameters.szUserName);
    if (password)
        CopyCut(password, parameters.szPassword, sizeof parameters.szPassword);
    return true;
}

bool cKJNetManager::DoManualDialup(cIVXMessageTarget2* target, const char* entry, const char* user,
                                   const char* password) {
    if (mManualDialupHappening || IsNetworkConnected())
        return false;
    if (!mRemoteAccess.RasDialA || !mRemoteAccess.RasGetConnectStatusA)
        return false;
    // The flag, the manager and the target are in place before RasDialA, because the callback may
    // run before that call returns.
    mManualDialupHappening = true;
    sDialingManager = this;
    ReplaceDialupTarget(target);

    tRASDialParams parameters{};
    parameters.dwSize = sizeof parameters;
    if (entry)
        CopyCut(parameters.szEntryName, entry, sizeof parameters.szEntryName);
    // The stored user name and password are loaded first and then replaced by the caller's
    // non-empty ones. The result is not checked: without stored values the caller's strings are
    // used alone.
    if (mRemoteAccess.RasGetEntryDialParamsA) {
        int32_t hasPassword = 0;
        mRemoteAccess.RasGetEntryDialParamsA(nullptr, &parameters, &hasPassword);
    }
    if (user && *user)
        CopyCut(parameters.szUserName, user, sizeof parameters.szUserName);
    if (password && *password)
        CopyCut(parameters.szPassword, password, sizeof parameters.szPassword);
    mDialupConnection = 0;

    // RasDialA can hand back a connection even when it fails, and that handle has to be hung up as
    // well.
    auto hangUp = [this] {
        if (mDialupConnection && mRemoteAccess.RasHangUpA)
            mRemoteAccess.RasHangUpA(mDialupConnection);
        mDialupConnection = 0;
    };
    if (target) {
        // With a target, true means that dialing has started; the outcome follows as a
        // kMsgDialupResult message. Notifier type 0 tells RAS that the callback takes message,
        // state and error.
        tRASDialFunction callback = &cKJNetManager::RasDialFunc;
        if (mRemoteAccess.RasDialA(nullptr, nullptr, &parameters, 0, reinterpret_cast<void*>(callback),
                                   &mDialupConnection) == 0)
            return true;
        hangUp();
        return false;
    }
    // Without a callback RasDialA returns when the dial has ended, so the state can be asked for
    // at once and has to be connected.
    if (mRemoteAccess.RasDialA(nullptr, nullptr, &parameters, 0, nullptr, &mDialupConnection) == 0 &&
        mDialupConnection) {
        tRASConnectionStatus status{};
        status.dwSize = sizeof status;
        if (mRemoteAccess.RasGetConnectStatusA(mDialupConnection, &status) == 0 &&
            status.rasconnstate == kRASStateConnected)
            return true;
    }
    hangUp();
    return false;
}

// RAS passes this form of callback no user pointer, so the manager is found through
// sDialingManager. The outcome is taken from the state alone, and states other than the three
// below are ignored.
void cKJNetManager::RasDialFunc(uint32_t message, uint32_t state, uint32_t) {
    if (message != kRASDialEventMessage || !sDialingManager)
        return;
    cKJNetManager* manager = sDialingManager;
    if (state == kRASStateDeviceConnected)
        manager->SendDialupMessage(kMsgDialupDeviceConnected, 1);
    else if (state == kRASStateConnected)
        manager->SetManualDialupResult(true);
    else if (state == kRASStateDisconnected)
        manager->SetManualDialupResult(false);
}

// Delivers one result per dial: a later call finds the flag cleared and returns false. The message
// goes out before the target is released, and while the flag is still set, so a target that dials
// again from inside the message is refused.
bool cKJNetManager::SetManualDialupResult(bool connected) {
    if (!mManualDialupHappening)
        return false;
    SendDialupMessage(kMsgDialupResult, connected ? 1 : 0);
    ReplaceDialupTarget(nullptr);
    mManualDialupHappening = false;
    return true;
}

// Returns whether a dial was running. The target is released without a result message.
bool cKJNetManager::CancelManualDialup() {
    const bool wasHappening = mManualDialupHappening;
    if (wasHappening && mDialupConnection && mRemoteAccess.RasHangUpA) {
        mRemoteAccess.RasHangUpA(mDialupConnection);
        // RAS finishes a hang-up after the call has returned, so the handle is kept until the wait
        // is over.
        WaitThreeSeconds();
    }
    mDialupConnection = 0;
    mManualDialupHappening = false;
    ReplaceDialupTarget(nullptr);
    return wasHappening;
}

// Hangs up the first listed connection that has a PPP IP projection, whether or not this manager
// dialed it. If that hang-up fails, the next connection is tried.
bool cKJNetManager::CloseManualDialup() {
    if (!mRemoteAccess.RasEnumConnectionsA || !mRemoteAccess.RasGetProjectionInfoA ||
        !mRemoteAccess.RasHangUpA)
        return false;
    constexpr uint32_t kMaxConnections = 20;
    auto* connections = new tRASConnection[kMaxConnections]();
    uint32_t count = 0;
    bool closed = false;
    if (ListConnections(connections, count)) {
        for (uint32_t index = 0; index < count && index < kMaxConnections && !closed; ++index) {
            tRASPPPIP projection{};
            const tRASConnectionHandle connection = connections[index].hrasconn;
            if (ReadProjection(connection, projection) && mRemoteAccess.RasHangUpA(connection) == 0) {
                WaitThreeSeconds();
                if (mDialupConnection == connection)
                    mDialupConnection = 0;
                closed = true;
            }
        }
    }
    delete[] connections;
    return closed;
}

// On entry count is the number of rows in names, on return the number filled. With 3 rows and 5
// phonebook entries, count stays 3 and the result is still true. Names are cut to 31 characters.
bool cKJNetManager::GetDialupEntries(char (*names)[32], uint32_t& count) {
    for (uint32_t index = 0; index < count; ++index)
        names[index][0] = 0;
    if (!mRemoteAccess.RasEnumEntriesA) {
        count = 0;
        return false;
    }
    // The first call offers room for one record; if that is too small, RAS reports the bytes
    // needed and the call is repeated with a buffer of that size.
    uint32_t bytes = sizeof(tRASEntryName);
    uint32_t allocated = bytes;
    auto* buffer = static_cast<tRASEntryName*>(std::calloc(1, bytes));
    buffer->dwSize = sizeof(tRASEntryName);
    uint32_t entries = 0;
    uint32_t result = mRemoteAccess.RasEnumEntriesA(nullptr, nullptr, buffer, &bytes, &entries);
    if (result == kRASBufferTooSmall) {
        std::free(buffer);
        // At least one record, whatever size the function reported.
        const uint32_t size = bytes < sizeof(tRASEntryName) ? sizeof(tRASEntryName) : bytes;
        buffer = static_cast<tRASEntryName*>(std::calloc(1, size));
        buffer->dwSize = sizeof(tRASEntryName);
        bytes = size;
        allocated = size;
        result = mRemoteAccess.RasEnumEntriesA(nullptr, nullptr, buffer, &bytes, &entries);
    }
    bool done = false;
    if (result == 0) {
        // Only whole records inside the buffer are read.
        const uint32_t capacity = allocated / sizeof(tRASEntryName);
        uint32_t copied = 0;
        for (; copied < count && copied < entries && copied < capacity; ++copied)
            CopyCut(names[copied], buffer[copied].szEntryName, 32);
        count = copied;
        done = true;
    } else {
        count = 0;
    }
    std::free(buffer);
    return done;
}
