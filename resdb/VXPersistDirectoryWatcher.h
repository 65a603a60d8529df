#pragma once

#include <cstdint>
#include <memory>

#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"
#include "system/KJCriticalSection.h"
#include "text/KJString.h"

class cIVXMessageTarget2;
class cVXInotifyWatch;

// Watches one folder and posts a message after each change in it.
class cIVXPersistDirectoryWatcher : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE953DA64;
    // The notification: data word 1 the instance id, the string the watched folder as given.
    static constexpr uint32_t kMessageType = 0x6AE76406;

    virtual bool Init() = 0;
    // Stops and drops the message target; true.
    virtual bool Shutdown() = 0;
    // False, leaving the watcher stopped, when the folder cannot be watched. Starting a started watcher
    // watches again.
    virtual bool Start() = 0;
    // Returns once no notification can be sent any more; true, also for a watcher never started.
    virtual bool Stop() = 0;
    // Holds a reference to the target; with none, notifications go to every receiver of the type. Posts
    // from the watch thread take references to the target, so its count must be thread-aware.
    virtual void SetMessageTarget(cIVXMessageTarget2* target) = 0;
    virtual void SetInstanceID(uint32_t id) = 0;
    // Refused (false, nothing changed) while started. The change types and options are stored and
    // reported only.
    virtual bool SetDirectory(const cIVXString& folder, uint32_t changeTypes, uint32_t options) = 0;
    virtual bool IsStarted() = 0;
    virtual void Directory(cIVXString& folder) = 0;
    virtual uint32_t ChangeTypes() = 0;
    virtual uint32_t Options() = 0;

protected:
    ~cIVXPersistDirectoryWatcher() = default;
};

// The watcher over inotify. Notifications come from a thread of the watcher's own and are only posted
// through the second-generation message server, so receivers run on the main thread at its next tick.
// Without a message server they are dropped.
//
// The reference count is plain: the owner's thread adds and drops references; the watch thread never
// does. The watcher's lock guards its state against the watch thread.
class cVXPersistDirectoryWatcher : public cIVXPersistDirectoryWatcher {
public:
    static constexpr uint32_t kCLSID = 0xE953DA68;

    cVXPersistDirectoryWatcher();
    virtual ~cVXPersistDirectoryWatcher();
    cVXPersistDirectoryWatcher(const cVXPersistDirectoryWatcher&) = delete;
    cVXPersistDirectoryWatcher& operator=(const cVXPersistDirectoryWatcher&) = delete;

    // Answers 1 and cIVXPersistDirectoryWatcher::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool Start() override;
    bool Stop() override;
    void SetMessageTarget(cIVXMessageTarget2* target) override;
    void SetInstanceID(uint32_t id) override;
    bool SetDirectory(const cIVXString& folder, uint32_t changeTypes, uint32_t options) override;
    bool IsStarted() override;
    void Directory(cIVXString& folder) override;
    uint32_t ChangeTypes() override;
    uint32_t Options() override;

private:
    static void OnFolderChanged(void* watcher);
    void SendNotification();

    uint32_t mRefCount = 0;
    cKJString mFolder;
    cIVXMessageTarget2* mTarget = nullptr;
    uint32_t mInstanceID = 0;
    uint32_t mChangeTypes = 0;
    uint32_t mOptions = 0;
    bool mStarted = false;
    std::unique_ptr<cVXInotifyWatch> mWatch;
    cKJCriticalSection mLock;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXPersistDirectoryWatcher);
