#include "resdb/VXPersistDirectoryWatcher.h"

#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "resdb/internal/VXInotifyWatch.h"
#include "shell/KRNPath.h"

VXCOM_DEFINE_FACTORY_PAIR(cVXPersistDirectoryWatcher, cIVXPersistDirectoryWatcher,
                          cVXPersistDirectoryWatcher::kCLSID);

cVXPersistDirectoryWatcher::cVXPersistDirectoryWatcher() : mWatch(std::make_unique<cVXInotifyWatch>()) {}

cVXPersistDirectoryWatcher::~cVXPersistDirectoryWatcher() {
    Shutdown();
}

bool cVXPersistDirectoryWatcher::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistDirectoryWatcher::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistDirectoryWatcher*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistDirectoryWatcher::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPersistDirectoryWatcher::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXPersistDirectoryWatcher::Init() {
    return true;
}

bool cVXPersistDirectoryWatcher::Shutdown() {
    Stop();
    cIVXMessageTarget2* target = nullptr;
    {
        cKJLock lock(mLock);
        target = mTarget;
        mTarget = nullptr;
    }
    if (target != nullptr) {
        target->Release();
    }
    return true;
}

bool cVXPersistDirectoryWatcher::Start() {
    if (IsStarted()) {
        Stop();
    }
    std::string hostFolder;
    {
        cKJLock lock(mLock);
        if (!KRN::ConvertDOSPath(mFolder.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                                 KRN::CaseMatch::kWholePath, &hostFolder)) {
            return false;
        }
        // Set before the thread starts, so that its first notification is not dropped.
        mStarted = true;
    }
    if (!mWatch->Start(hostFolder, &OnFolderChanged, this)) {
        cKJLock lock(mLock);
        mStarted = false;
        return false;
    }
    return true;
}

bool cVXPersistDirectoryWatcher::Stop() {
    {
        cKJLock lock(mLock);
        if (!mStarted) {
            return true;
        }
        mStarted = false;
    }
    // Outside the lock: the watch thread may be waiting for it inside the callback. Once this returns the
    // thread has left the callback for good.
    mWatch->Stop();
    return true;
}

void cVXPersistDirectoryWatcher::SetMessageTarget(cIVXMessageTarget2* target) {
    cIVXMessageTarget2* old = nullptr;
    {
        cKJLock lock(mLock);
        if (target == mTarget) {
            return;
        }
        if (target != nullptr) {
            target->AddRef();
        }
        old = mTarget;
        mTarget = target;
    }
    if (old != nullptr) {
        old->Release();
    }
}

void cVXPersistDirectoryWatcher::SetInstanceID(uint32_t id) {
    cKJLock lock(mLock);
    mInstanceID = id;
}

bool cVXPersistDirectoryWatcher::SetDirectory(const cIVXString& folder, uint32_t changeTypes,
                                              uint32_t options) {
    cKJLock lock(mLock);
    if (mStarted) {
        return false;
    }
    mFolder = cKJString(folder);
    mChangeTypes = changeTypes;
    mOptions = options;
    return true;
}

bool cVXPersistDirectoryWatcher::IsStarted() {
    cKJLock lock(mLock);
    return mStarted;
}

void cVXPersistDirectoryWatcher::Directory(cIVXString& folder) {
    cKJLock lock(mLock);
    folder.Copy(mFolder);
}

uint32_t cVXPersistDirectoryWatcher::ChangeTypes() {
    cKJLock lock(mLock);
    return mChangeTypes;
}

uint32_t cVXPersistDirectoryWatcher::Options() {
    cKJLock lock(mLock);
    return mOptions;
}

void cVXPersistDirectoryWatcher::OnFolderChanged(void* watcher) {
    static_cast<cVXPersistDirectoryWatcher*>(watcher)->SendNotification();
}

void cVXPersistDirectoryWatcher::SendNotification() {
    cKJLock lock(mLock);
    cIVXMessageServer2* server = KJ::MS2();
    if (!mStarted || server == nullptr) {
        return;
    }
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
    message->SetType(kMessageType);
    message->SetData1(mInstanceID);
    message->SetString(new cKJString(mFolder));
    // Posted, never sent: receivers run on the main thread at the server's next tick.
    if (mTarget != nullptr) {
        server->GeneralMessagePostToTarget(message, mTarget);
    } else {
        server->MessagePost(message, false);
    }
}
