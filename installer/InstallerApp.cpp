/*
 * Runs the installer application object, which reacts to messages: an install message unpacks the
 * archive and reports the outcome, and a quit message stops the framework. The constructor
 * publishes the object through a file-level pointer and records which related programs are
 * running; the destructor takes these ties apart again.
 */
#include "installer/InstallerApp.h"

#include "family/common/QVArchiveReader.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"

cKJString sUserDataFolder;
const char* kKivos2DefaultUserFolder = nullptr;

namespace {

cInstallerApp* sInstallerApp = nullptr;

} // namespace

cInstallerApp::cInstallerApp(const char* moduleName)
    : cVXApp(moduleName), mInstanceMutex(cKJString(kInstallerWindowCaption)) {
    sInstallerApp = this;
    CheckMutexes();
}

cInstallerApp::~cInstallerApp() {
    // A process that ends inside the framework's loop destroys this object while the framework still holds
    // it as a service.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveSystemService(AsIVXSystemService());
    }
    // The mutex is unlocked only if this object holds it; the constructor just names it.
    if (mInstanceMutexHeld) {
        mInstanceMutex.Unlock();
        mInstanceMutexHeld = false;
    }
    mPackageTypes.clear();
    mArchivePath.clear();
    if (mArchiveReader) {
        mArchiveReader->Release();
        mArchiveReader = nullptr;
    }
    // A later instance may have replaced the pointer, and it must then stay.
    if (sInstallerApp == this) {
        sInstallerApp = nullptr;
    }
}

cInstallerApp* cInstallerApp::InstallerApp() {
    return sInstallerApp;
}

// Only the two message interfaces are answered here, and they add a reference that the caller must
// release. The other ids go to the base classes, which fill in the pointer themselves.
bool cInstallerApp::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    void* answer = nullptr;
    switch (iid) {
    case cIVXMessageTarget::kIID:
        answer = static_cast<cIVXMessageTarget*>(this);
        break;
    case cIVXMessageTarget2::kIID:
        answer = static_cast<cIVXMessageTarget2*>(this);
        break;
    case cIQVAppCommon::kIID:
        return cQVAppCommonImpl::QueryInterface(iid, out);
    default:
        return cVXApp::QueryInterface(iid, out);
    }
    *out = answer;
    AddRef();
    return true;
}

uint32_t cInstallerApp::AddRef() {
    return cVXApp::AddRef();
}

uint32_t cInstallerApp::Release() {
    return cVXApp::Release();
}

void cInstallerApp::CheckMutexes() {
    // Both flags are snapshots, so they go stale when a program starts or ends later.
    mMorpheryRunning = ProcessSignatureIsRunning(kMorpheryProcessSignature);
    mGameRunning = ProcessSignatureIsRunning(kGameProcessSignature);
}

bool cInstallerApp::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kInstallMessage: {
        // The installation runs inside the message call. False can mean a failed installation as
        // well as an unknown message.
        const bool installed = InstallArchive();
        if (installed) {
            SuccessMessage();
        } else {
            ErrorMessage();
        }
        return installed;
    }
    case kQuitMessage:
        if (cIVXFrameWork* framework = FrameWork()) {
            framework->Quit(0);
        }
        return true;
    default:
        return false;
    }
}

bool cInstallerApp::DoMessage(cIVXMessage2* /*message*/) {
    return false;
}

bool cInstallerApp::SetFontStyle(const cKJString& name, const cKJString& styleLine) {
    // The qualifier is needed, or the method would call itself.
    return nPendra::SetFontStyle(name, styleLine);
}

bool cInstallerApp::Shutdown() {
    if (cIVXMessageServer* messages = KJ::MS()) {
        messages->RemoveNotification(static_cast<cIVXMessageTarget*>(this), kInstallMessage);
        messages->RemoveNotification(static_cast<cIVXMessageTarget*>(this), kQuitMessage);
    }
    return true;
}

void DeleteZeroLengthSpaces(cKJString& text) {
    static const char kZeroWidthSpace[] = "\xE2\x80\x8B";
    for (size_t at = text.find(kZeroWidthSpace); at != std::string::npos;
         at = text.find(kZeroWidthSpace, at)) {
        // The character takes three bytes in UTF-8. The search resumes at the same position, so a
        // second one directly behind it is found too.
        text.erase(at, 3);
    }
}
