/*
 * Fills a cache package with ready-made thumbnails, started either by a console command or by a
 * framework message. Execute and DoMessage only work out the package name; both hand it to
 * Generate, which checks it, opens the package as a game-data segment and runs the four generators
 * one after another. The segment's default group id is what ties the generated images to that
 * package. Everything happens inside the call, so the caller is blocked until the last image is
 * done.
 */
#include "app/core/application/JQGenerateThumbnailsCheat.h"

#include <string>

#include "app/core/JQUIController.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"

namespace nPendra {
namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr const char* kDefaultPackage = "cigen";
constexpr uint32_t kCacheMarkerType = 0x43494745;
// With every bit set, a generator's mask test passes for any entry that has at least one age bit
// and one gender bit; an entry with neither is still left out.
constexpr uint32_t kEveryMask = 0xFFFFFFFF;
constexpr size_t kMaxPackageName = 64;

// The name comes from the console or a message: it must stay one file name inside the user-data folder.
bool IsPackageName(const char* name) {
    // Null is treated as an empty name and so refused. The ".." test needs only an exact match:
    // with separators refused below, a name such as "a..b" cannot climb out of the folder.
    const std::string text = name != nullptr ? name : "";
    if (text.empty() || text.size() > kMaxPackageName || text == "." || text == "..") {
        return false;
    }
    // Reading bytes as unsigned keeps UTF-8 names valid: as a signed char, 0xC3 would be -61 and
    // fail the control-character test.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

} // namespace

cGenerateThumbnailsCheat::cGenerateThumbnailsCheat() {
    mNotification.AddMessageType(kMsgGenerateThumbnails);
    mNotification.AddAllNotifications(this, nullptr);
}

cGenerateThumbnailsCheat::~cGenerateThumbnailsCheat() {
    mNotification.RemoveAllNotifications(this, nullptr);
}

bool cGenerateThumbnailsCheat::QueryInterface(uint32_t iid, void** out) {
    // The object has two bases, so the pointer must be converted to cIVXMessageTarget2 before it
    // is stored as void*; the caller casts it back with no adjustment.
    if (out == nullptr || (iid != 1 && iid != cIVXMessageTarget2::kIID)) {
        return false;
    }
    *out = static_cast<cIVXMessageTarget2*>(this);
    AddRef();
    return true;
}

uint32_t cGenerateThumbnailsCheat::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cGenerateThumbnailsCheat::Release() {
    // The count starts at 0, so a Release without any AddRef destroys the object just as the last
    // one does. With a count of 2 it answers 1 and the object lives on. The count is not atomic,
    // which fits main-thread use only.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(--mRefCount);
}

void cGenerateThumbnailsCheat::Execute(nVXCommandParser::cIArguments* arguments) {
    // Asked for by number: the parser's bounded form raises an error for a second argument, which the
    // command answers with the default package instead.
    const char* name = kDefaultPackage;
    if (arguments != nullptr && arguments->NumNonSwitchArguments() == 1) {
        const char* const* names = arguments->NonSwitchArguments(1);
        if (names != nullptr && names[0] != nullptr) {
            name = names[0];
        }
    }
    Generate(name);
}

bool cGenerateThumbnailsCheat::DoMessage(cIVXMessage2* message) {
    if (message == nullptr || message->GetType() != kMsgGenerateThumbnails) {
        return false;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) ||
        standard == nullptr) {
        // The type already matched, so the message counts as handled even when its contents cannot
        // be read.
        return true;
    }
    cKJAutoRefCount<cIVXString> name;
    // A message without a string generates nothing; unlike the console command, it does not fall
    // back to the default package. The quit request below is still honoured.
    if (standard->GetHasString() && standard->GetString(cIVXString::kIID, name.AsPPVoidParam()) &&
        name != nullptr) {
        Generate(name->ToChar());
    }
    // Generate has returned by now, so quitting cannot cut a run short. This lets one message
    // start an unattended run that ends the application.
    if (standard->GetHasData1() && standard->GetData1() != 0) {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->Quit(0);
        }
    }
    return true;
}

void cGenerateThumbnailsCheat::Generate(const char* packageName) {
    cKJString folder;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (!IsPackageName(packageName) || persist == nullptr || !QV::Dir(kUserDataRoot, &folder, true, false)) {
        return;
    }
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (!persist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                        folder.ToChar(), packageName, cIQVPersistSystem::kSegmentTypePackage,
                                        true) ||
        segment == nullptr) {
        return;
    }
    const uint32_t group = segment->GetDefaultGroupId();
    // The marker record: the package then counts as an index segment of the cache even before its
    // first save.
    cIVXPersistDBSegment* records = segment->AsIVXPersistDBSegment();
    const cVXPersistResourceKey marker(kCacheMarkerType, group, 1, 0);
    // A marker left by an earlier run is kept, so running again on the same package does not
    // create another.
    if (!records->TestForRecord(marker)) {
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        if (records->CreateNewRecord(marker, record.AsPPTypeParam()) && record != nullptr) {
            record->Close();
        }
    }
    cIVXWinMgr* windows = KJ::WM();
    cIVXWin* main = windows != nullptr ? windows->GetMainWindow() : nullptr;
    cKJAutoRefCount<cIJQUIController> controller;
    // The controller is reached through the main window, so no images are made before that window
    // exists. The package and its marker have already been set up by then.
    if (main == nullptr || !main->QueryInterface(cIJQUIController::kIID, controller.AsPPVoidParam()) ||
        controller == nullptr) {
        return;
    }
    cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
    GenerateClothingThumbnails(controller, kEveryMask, kEveryMask, group);
    // Each generator counts its images from zero and collects only before a further request, so
    // its last batch is still uncollected here. With 60 images and an interval of 25, collections
    // come before the 26th and the 51st, leaving 10 for this call.
    manager->ForceGarbageCollection();
    GenerateAccessoriesThumbnails(controller, kEveryMask, kEveryMask, group);
    manager->ForceGarbageCollection();
    GenerateArchetypeThumbnails(controller, kEveryMask, kEveryMask, group);
    manager->ForceGarbageCollection();
    GenerateKivoBinKivoThumbnails(controller, kEveryMask, kEveryMask, group);
    manager->ForceGarbageCollection();
}

} // namespace nPendra
