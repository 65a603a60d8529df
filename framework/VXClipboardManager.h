#pragma once

#include <cstdint>
#include <map>

#include "framework/KJSystemService.h"
#include "framework/VXClipboard.h"
#include "system/KJCriticalSection.h"

// The clipboard service. The application makes it and adds it as a system service; Init makes the
// system clipboard (id 0), Shutdown stops and releases every clipboard. The manager keeps one reference
// on each clipboard. Its count is its own (under its lock) and the last Release shuts it down and
// destroys it. Lock order: manager, then clipboard.
class cVXClipboardManager : public cKJSystemService, public cIVXClipboardManager {
public:
    static constexpr int32_t kServicePriority = 1250100;

    cVXClipboardManager();
    ~cVXClipboardManager() override;
    cVXClipboardManager(const cVXClipboardManager&) = delete;
    cVXClipboardManager& operator=(const cVXClipboardManager&) = delete;

    // cIVXClipboardManager::kIID gives the manager; every other id goes to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32_t GetClipboardCount() override;
    cIVXClipboard* GetClipboard(uint32_t id) override;
    uint32_t GetClipboards(cIVXClipboard** clipboards, uint32_t& count) override;
    bool AddClipboard(cIVXClipboard* clipboard) override;
    bool RemoveClipboard(cIVXClipboard* clipboard) override;
    bool RemoveClipboard(uint32_t id) override;
    bool IsClipboardDataTypeAvailable(uint32_t type, uint32_t id) override;
    uint32_t GetAvailableClipboardDataTypes(uint32_t* types, uint32_t& count, uint32_t id) override;
    uint32_t GetClipboardWithDataTypeAvailable(uint32_t type) override;
    bool GetClipboardData(uint32_t type, uint32_t iid, void** out, uint32_t id) override;
    bool SetClipboardData(cIVXClipboardData* data, bool clearFirst, uint32_t id) override;
    bool ClearClipboard(uint32_t type, uint32_t id) override;
    bool GetClipboardText(cIVXString& text, uint32_t id) override;
    bool SetClipboardText(const cIVXString& text, bool clearFirst, uint32_t id) override;
    bool GetClipboardText(void* buffer, uint32_t& size, uint32_t format, uint32_t id) override;
    bool SetClipboardText(const void* buffer, uint32_t size, uint32_t format, bool clearFirst,
                          uint32_t id) override;

private:
    // The clipboard kept under `id`, or null; the caller holds the lock.
    cIVXClipboard* Find(uint32_t id);
    // Stops, releases and forgets the entry.
    void Drop(std::map<uint32_t, cIVXClipboard*>::iterator entry);

    bool mInitialised = false;
    uint32_t mRefCount = 0;
    std::map<uint32_t, cIVXClipboard*> mClipboards;
    cKJCriticalSection mLock;
};
