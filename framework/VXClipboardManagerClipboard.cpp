#include "framework/VXClipboardManagerClipboard.h"

#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageServer.h"
#include "framework/Win32ClipboardSupport.h"
#include "framework/internal/VXClipboardCount.h"
#include "text/KJString.h"

namespace {

constexpr uint32_t kStartedDetail = 1;
constexpr uint32_t kStoppedDetail = 0;

} // namespace

cVXClipboardManagerClipboardData::cVXClipboardManagerClipboardData(uint32_t type, cIVXUnknown* payload)
    : mType(type), mPayload(payload) {
    if (mPayload)
        mPayload->AddRef();
}

cVXClipboardManagerClipboardData::~cVXClipboardManagerClipboardData() {
    if (mPayload)
        mPayload->Release();
}

bool cVXClipboardManagerClipboardData::QueryInterface(uint32_t iid, void** out) {
    if (!out || (iid != cIVXUnknown::kIID && iid != cIVXClipboardData::kIID))
        return false;
    *out = static_cast<cIVXClipboardData*>(this);
    AddRef();
    return true;
}

uint32_t cVXClipboardManagerClipboardData::AddRef() {
    return ++mRefCount;
}

uint32_t cVXClipboardManagerClipboardData::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32_t cVXClipboardManagerClipboardData::GetDataType() {
    return mType;
}

cIVXUnknown* cVXClipboardManagerClipboardData::GetData() {
    return mPayload;
}

bool cVXClipboardManagerClipboardData::GetData(uint32_t iid, void** out) {
    return mPayload && mPayload->QueryInterface(iid, out);
}

cVXClipboardManagerClipboard::cVXClipboardManagerClipboard() : mId(cIVXClipboardManager::kNoClipboard) {}

cVXClipboardManagerClipboard::~cVXClipboardManagerClipboard() {
    // Release shuts the clipboard down first; this only covers one destroyed without it.
    mBridge.reset();
    for (auto& [type, data] : mData)
        data->Release();
}

bool cVXClipboardManagerClipboard::QueryInterface(uint32_t iid, void** out) {
    if (!out || (iid != cIVXUnknown::kIID && iid != cIVXClipboard::kIID))
        return false;
    *out = static_cast<cIVXClipboard*>(this);
    AddRef();
    return true;
}

uint32_t cVXClipboardManagerClipboard::AddRef() {
    return vx::framework::AddReference(mLock, mRefCount);
}

uint32_t cVXClipboardManagerClipboard::Release() {
    if (const uint32_t count = vx::framework::DropReference(mLock, mRefCount))
        return count;
    Shutdown();
    delete this;
    return 0;
}

bool cVXClipboardManagerClipboard::Init() {
    mLock.Lock();
    if (mInitialised) {
        mLock.Unlock();
        return true;
    }
    mInitialised = true;
    UpdateBridge();
    mLock.Unlock();
    SendNotification(kStartedDetail);
    return true;
}

bool cVXClipboardManagerClipboard::Shutdown() {
    mLock.Lock();
    if (!mInitialised) {
        mLock.Unlock();
        return true;
    }
    mLock.Unlock();
    SendNotification(kStoppedDetail);
    mLock.Lock();
    Clear(cIVXClipboardManager::kEveryDataType);
    mBridge.reset();
    mInitialised = false;
    mLock.Unlock();
    return true;
}

uint32_t cVXClipboardManagerClipboard::GetID() {
    cKJLock hold(mLock);
    return mId;
}

void cVXClipboardManagerClipboard::SetID(uint32_t id) {
    cKJLock hold(mLock);
    mId = id;
    if (mInitialised)
        UpdateBridge();
}

// The bridge lives exactly while the clipboard is started as the system clipboard.
void cVXClipboardManagerClipboard::UpdateBridge() {
    if (mId == cIVXClipboardManager::kSystemClipboard) {
        if (!mBridge)
            mBridge = std::make_unique<cWin32ClipboardSupport>(this);
    } else {
        mBridge.reset();
    }
}

bool cVXClipboardManagerClipboard::GetChangeNotificationEnabled() {
    return mChangeNotificationEnabled;
}

void cVXClipboardManagerClipboard::SetChangeNotificationEnabled(bool enabled) {
    mChangeNotificationEnabled = enabled;
}

uint32_t cVXClipboardManagerClipboard::GetChangeCount() {
    return mChangeCount;
}

bool cVXClipboardManagerClipboard::IsClipboardDataTypeAvailable(uint32_t type) {
    cKJLock hold(mLock);
    return mData.count(type) != 0;
}

uint32_t cVXClipboardManagerClipboard::GetAvailableClipboardDataTypes(uint32_t* types, uint32_t& count) {
    cKJLock hold(mLock);
    const uint32_t held = static_cast<uint32_t>(mData.size());
    if (!types) {
        count = held;
        return count;
    }
    count = std::min(count, held);
    uint32_t written = 0;
    for (auto entry = mData.begin(); written < count; ++entry)
        types[written++] = entry->first;
    return count;
}

cIVXClipboardData* cVXClipboardManagerClipboard::GetClipboardData(uint32_t type) {
    cKJLock hold(mLock);
    auto found = mData.find(type);
    return found == mData.end() ? nullptr : found->second;
}

bool cVXClipboardManagerClipboard::GetClipboardData(uint32_t type, uint32_t iid, void** out) {
    cKJLock hold(mLock);
    auto found = mData.find(type);
    return found != mData.end() && found->second->QueryInterface(iid, out);
}

bool cVXClipboardManagerClipboard::SetClipboardData(cIVXClipboardData* data, bool clearFirst) {
    mLock.Lock();
    bool changed = false;
    uint32_t changedType = 0;
    // Held before the clears, so that setting the object already held does not destroy it on the way.
    if (data)
        data->AddRef();
    // The inner clears count their own changes but post nothing: one notification covers the call.
    if (clearFirst && !mData.empty()) {
        ++mSuppressionDepth;
        Clear(cIVXClipboardManager::kEveryDataType);
        --mSuppressionDepth;
        changed = true;
        changedType = cIVXClipboardManager::kEveryDataType;
    }
    if (data) {
        const uint32_t type = data->GetDataType();
        if (!mData.empty()) {
            ++mSuppressionDepth;
            Clear(type);
            --mSuppressionDepth;
        }
        mData[type] = data;
        changed = true;
        changedType = type;
        if (mId == cIVXClipboardManager::kSystemClipboard && type == cIVXClipboardManager::kTextDataType &&
            mBridge) {
            cIVXString* text = nullptr;
            if (data->GetData(cIVXString::kIID, reinterpret_cast<void**>(&text))) {
                cWin32ClipboardSupport* bridge = mBridge.get();
                mLock.Unlock();
                bridge->WriteTextToWin32Clipboard(*text);
                mLock.Lock();
                text->Release();
            }
        }
    }
    if (changed) {
        ++mChangeCount;
        mLock.Unlock();
        PostChange(changedType);
        mLock.Lock();
    }
    mLock.Unlock();
    return true;
}

void cVXClipboardManagerClipboard::Clear(uint32_t type) {
    cKJLock hold(mLock);
    if (mData.empty())
        return;
    if (type == cIVXClipboardManager::kEveryDataType) {
        // Emptied before the releases, so a payload's destructor that calls back finds a consistent map.
        std::map<uint32_t, cIVXClipboardData*> dropped;
        dropped.swap(mData);
        for (auto& [heldType, data] : dropped)
            data->Release();
    } else {
        auto found = mData.find(type);
        if (found == mData.end())
            return;
        cIVXClipboardData* data = found->second;
        mData.erase(found);
        data->Release();
    }
    ++mChangeCount;
    // A post only queues the message, so it may go out under the lock.
    PostChange(type);
}

bool cVXClipboardManagerClipboard::GetClipboardText(cIVXString& text) {
    cKJLock hold(mLock);
    auto found = mData.find(cIVXClipboardManager::kTextDataType);
    if (found == mData.end())
        return false;
    cIVXString* held = nullptr;
    if (!found->second->GetData(cIVXString::kIID, reinterpret_cast<void**>(&held)))
        return false;
    text.Copy(*held);
    held->Release();
    return true;
}

bool cVXClipboardManagerClipboard::SetClipboardText(const cIVXString& text, bool clearFirst) {
    auto* string = new cKJString(text.Data(), text.Strlen());
    string->AddRef();
    auto* data = new cVXClipboardManagerClipboardData(cIVXClipboardManager::kTextDataType, string);
    data->AddRef();
    const bool result = static_cast<cIVXClipboard*>(this)->SetClipboardData(data, clearFirst);
    data->Release();
    string->Release();
    return result;
}

bool cVXClipboardManagerClipboard::GetClipboardText(void*, uint32_t&, uint32_t) {
    return false;
}

bool cVXClipboardManagerClipboard::SetClipboardText(const void*, uint32_t, uint32_t, bool) {
    return false;
}

void cVXClipboardManagerClipboard::SendNotification(uint32_t detail) {
    if (!mChangeNotificationEnabled)
        return;
    cIVXMessageServer* server = KJ::MS();
    if (!server)
        return;
    cVXMessage message;
    message.mType = cIVXClipboardManager::kNotificationType;
    message.mData1 = reinterpret_cast<uintptr_t>(static_cast<cIVXClipboard*>(this));
    message.mData2 = GetID();
    message.mData3 = detail;
    server->MessageSend(message);
}

void cVXClipboardManagerClipboard::PostChange(uint32_t type) {
    if (!mChangeNotificationEnabled || mSuppressionDepth != 0 || type == 0)
        return;
    cIVXMessageServer* server = KJ::MS();
    if (!server)
        return;
    cVXMessage message;
    message.mType = cIVXClipboardManager::kNotificationType;
    message.mData1 = reinterpret_cast<uintptr_t>(static_cast<cIVXClipboard*>(this));
    message.mData2 = mId;
    message.mData3 = type;
    server->MessagePost(message, false);
}
