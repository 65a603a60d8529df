#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "framework/VXClipboard.h"
#include "system/KJCriticalSection.h"

class cWin32ClipboardSupport;

// A data object: the type and a payload holding one reference (may be null). Made with a count of 0;
// the last Release destroys it. The count is plain: one thread at a time.
class cVXClipboardManagerClipboardData : public cIVXClipboardData {
public:
    cVXClipboardManagerClipboardData(uint32_t type, cIVXUnknown* payload);
    ~cVXClipboardManagerClipboardData() override;
    cVXClipboardManagerClipboardData(const cVXClipboardManagerClipboardData&) = delete;
    cVXClipboardManagerClipboardData& operator=(const cVXClipboardManagerClipboardData&) = delete;

    // Answers ids 1 and cIVXClipboardData::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    uint32_t GetDataType() override;
    cIVXUnknown* GetData() override;
    bool GetData(uint32_t iid, void** out) override;

private:
    uint32_t mRefCount = 0;
    uint32_t mType;
    cIVXUnknown* mPayload;
};

// A clipboard. Made with a count of 0 and id kNoClipboard; the last Release shuts it down and destroys
// it. While it is started with id 0 it owns the bridge to the host's clipboard, and text put on it is
// written there too. Every operation takes the clipboard's own recursive lock, and leaves it around the
// notifications it sends or posts and around the bridge's write, so receivers and the host may call back.
class cVXClipboardManagerClipboard : public cIVXClipboard {
public:
    cVXClipboardManagerClipboard();
    ~cVXClipboardManagerClipboard() override;
    cVXClipboardManagerClipboard(const cVXClipboardManagerClipboard&) = delete;
    cVXClipboardManagerClipboard& operator=(const cVXClipboardManagerClipboard&) = delete;

    // Answers ids 1 and cIVXClipboard::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32_t GetID() override;
    void SetID(uint32_t id) override;
    bool GetChangeNotificationEnabled() override;
    void SetChangeNotificationEnabled(bool enabled) override;
    uint32_t GetChangeCount() override;
    bool IsClipboardDataTypeAvailable(uint32_t type) override;
    uint32_t GetAvailableClipboardDataTypes(uint32_t* types, uint32_t& count) override;
    cIVXClipboardData* GetClipboardData(uint32_t type) override;
    bool GetClipboardData(uint32_t type, uint32_t iid, void** out) override;
    bool SetClipboardData(cIVXClipboardData* data, bool clearFirst) override;
    void Clear(uint32_t type) override;
    bool GetClipboardText(cIVXString& text) override;
    bool SetClipboardText(const cIVXString& text, bool clearFirst) override;
    bool GetClipboardText(void* buffer, uint32_t& size, uint32_t format) override;
    bool SetClipboardText(const void* buffer, uint32_t size, uint32_t format, bool clearFirst) override;

    // The bridge while there is one (tests look at it); borrowed.
    cWin32ClipboardSupport* Bridge() { return mBridge.get(); }

private:
    void UpdateBridge();
    // Sends (start, stop) or posts (data change) a notification; the caller does not hold the lock.
    void SendNotification(uint32_t detail);
    void PostChange(uint32_t type);

    bool mInitialised = false;
    bool mChangeNotificationEnabled = false;
    uint32_t mRefCount = 0;
    uint32_t mId;
    int32_t mSuppressionDepth = 0;
    uint32_t mChangeCount = 0;
    std::unique_ptr<cWin32ClipboardSupport> mBridge;
    std::map<uint32_t, cIVXClipboardData*> mData;
    cKJCriticalSection mLock;
};
