#include "framework/VXClipboardManager.h"

#include "framework/VXClipboardManagerClipboard.h"
#include "framework/internal/VXClipboardCount.h"

cVXClipboardManager::cVXClipboardManager() : cKJSystemService(kServiceID, kServicePriority) {}

cVXClipboardManager::~cVXClipboardManager() {
    for (auto& [id, clipboard] : mClipboards)
        clipboard->Release();
}

bool cVXClipboardManager::QueryInterface(uint32_t iid, void** out) {
    if (!out)
        return false;
    if (iid == cIVXClipboardManager::kIID) {
        *out = static_cast<cIVXClipboardManager*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXClipboardManager::AddRef() {
    return vx::framework::AddReference(mLock, mRefCount);
}

uint32_t cVXClipboardManager::Release() {
    if (const uint32_t count = vx::framework::DropReference(mLock, mRefCount))
        return count;
    Shutdown();
    delete this;
    return 0;
}

bool cVXClipboardManager::Init() {
    cKJLock hold(mLock);
    if (mInitialised)
        return true;
    mInitialised = true;
    auto* system = new cVXClipboardManagerClipboard;
    system->AddRef();
    system->SetID(kSystemClipboard);
    system->Init();
    mClipboards[kSystemClipboard] = system;
    return true;
}

bool cVXClipboardManager::Shutdown() {
    cKJLock hold(mLock);
    if (mInitialised) {
        mInitialised = false;
        RemoveClipboard(kEveryClipboard);
    }
    return true;
}

uint32_t cVXClipboardManager::GetClipboardCount() {
    cKJLock hold(mLock);
    return static_cast<uint32_t>(mClipboards.size());
}

cIVXClipboard* cVXClipboardManager::Find(uint32_t id) {
    auto found = mClipboards.find(id);
    return found == mClipboards.end() ? nullptr : found->second;
}

cIVXClipboard* cVXClipboardManager::GetClipboard(uint32_t id) {
    cKJLock hold(mLock);
    return Find(id);
}

uint32_t cVXClipboardManager::GetClipboards(cIVXClipboard** clipboards, uint32_t& count) {
    cKJLock hold(mLock);
    if (!clipboards) {
        count = static_cast<uint32_t>(mClipboards.size());
        return count;
    }
    uint32_t written = 0;
    for (auto entry = mClipboards.begin(); entry != mClipboards.end() && written < count; ++entry) {
        entry->second->AddRef();
        clipboards[written++] = entry->second;
    }
    count = written;
    return count;
}

bool cVXClipboardManager::AddClipboard(cIVXClipboard* clipboard) {
    if (!clipboard)
        return false;
    cKJLock hold(mLock);
    // Referenced before the old entry goes, so that adding the clipboard already kept does not destroy it.
    clipboard->AddRef();
    RemoveClipboard(clipboard->GetID());
    clipboard->Init();
    mClipboards[clipboard->GetID()] = clipboard;
    return true;
}

void cVXClipboardManager::Drop(std::map<uint32_t, cIVXClipboard*>::iterator entry) {
    cIVXClipboard* clipboard = entry->second;
    mClipboards.erase(entry);
    clipboard->Shutdown();
    clipboard->Release();
}

bool cVXClipboardManager::RemoveClipboard(cIVXClipboard* clipboard) {
    cKJLock hold(mLock);
    for (auto entry = mClipboards.begin(); entry != mClipboards.end(); ++entry) {
        if (entry->second == clipboard) {
            Drop(entry);
            return true;
        }
    }
    return false;
}

bool cVXClipboardManager::RemoveClipboard(uint32_t id) {
    cKJLock hold(mLock);
    if (id == kEveryClipboard) {
        while (!mClipboards.empty())
            Drop(mClipboards.begin());
        return true;
    }
    auto found = mClipboards.find(id);
    if (found == mClipboards.end())
        return false;
    Drop(found);
    return true;
}

bool cVXClipboardManager::IsClipboardDataTypeAvailable(uint32_t type, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kAnyClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards) {
            if (clipboard->IsClipboardDataTypeAvailable(type))
                return true;
        }
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->IsClipboardDataTypeAvailable(type);
}

uint32_t cVXClipboardManager::GetAvailableClipboardDataTypes(uint32_t* types, uint32_t& count, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kEveryClipboard) {
        uint32_t total = 0;
        for (auto entry = mClipboards.begin(); entry != mClipboards.end(); ++entry) {
            if (!types) {
                // Without an array there is no room to respect: the types of every clipboard are counted.
                uint32_t held = 0;
                total += entry->second->GetAvailableClipboardDataTypes(nullptr, held);
                continue;
            }
            if (total >= count)
                break;
            uint32_t room = count - total;
            total += entry->second->GetAvailableClipboardDataTypes(types + total, room);
        }
        count = total;
        return count;
    }
    cIVXClipboard* clipboard = Find(id);
    if (!clipboard)
        return count;
    return clipboard->GetAvailableClipboardDataTypes(types, count);
}

uint32_t cVXClipboardManager::GetClipboardWithDataTypeAvailable(uint32_t type) {
    cKJLock hold(mLock);
    for (auto& [id, clipboard] : mClipboards) {
        if (clipboard->IsClipboardDataTypeAvailable(type))
            return id;
    }
    return kNoClipboard;
}

bool cVXClipboardManager::GetClipboardData(uint32_t type, uint32_t iid, void** out, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kAnyClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards) {
            if (clipboard->GetClipboardData(type, iid, out))
                return true;
        }
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->GetClipboardData(type, iid, out);
}

bool cVXClipboardManager::SetClipboardData(cIVXClipboardData* data, bool clearFirst, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kEveryClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards)
            clipboard->SetClipboardData(data, clearFirst);
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->SetClipboardData(data, clearFirst);
}

bool cVXClipboardManager::ClearClipboard(uint32_t type, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kEveryClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards)
            clipboard->Clear(type);
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    if (!clipboard)
        return false;
    clipboard->Clear(type);
    return true;
}

bool cVXClipboardManager::GetClipboardText(cIVXString& text, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kAnyClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards) {
            if (clipboard->GetClipboardText(text))
                return true;
        }
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->GetClipboardText(text);
}

bool cVXClipboardManager::SetClipboardText(const cIVXString& text, bool clearFirst, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kEveryClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards)
            clipboard->SetClipboardText(text, clearFirst);
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->SetClipboardText(text, clearFirst);
}

bool cVXClipboardManager::GetClipboardText(void* buffer, uint32_t& size, uint32_t format, uint32_t id) {
    cKJLock hold(mLock);
    if (id == kAnyClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards) {
            if (clipboard->GetClipboardText(buffer, size, format))
                return true;
        }
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->GetClipboardText(buffer, size, format);
}

bool cVXClipboardManager::SetClipboardText(const void* buffer, uint32_t size, uint32_t format, bool clearFirst,
                                           uint32_t id) {
    cKJLock hold(mLock);
    if (id == kEveryClipboard) {
        for (auto& [clipboardId, clipboard] : mClipboards)
            clipboard->SetClipboardText(buffer, size, format, clearFirst);
        return false;
    }
    cIVXClipboard* clipboard = Find(id);
    return clipboard && clipboard->SetClipboardText(buffer, size, format, clearFirst);
}
