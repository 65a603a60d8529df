#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/screens/internal/JQThumbnailGrid.h"
#include "family/common/QVCrc128.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXPersistDBSegment;

namespace nQVMKRCore {
class cIQVKivoOutfitData;
class cIQVSkinEntryBase;
} // namespace nQVMKRCore

namespace nPendra {

class cIJQUIController;

namespace nPackage {

// One user-made part of a packaged character: its kind (GetCustomPartType), the localized name of its bin
// fragment, the package file that holds it, its catalog entry's key and that package's checksum.
struct cCustomPartInfo {
    int32_t partType = 0;
    cKJString name;
    cKJString packagePath;
    cVXPersistResourceKey key;
    cQVCrc128 checksum;
};

// The archive's extension and the types of its packages and of the archive itself.
inline constexpr const char* kArchiveExtension = ".Kivos2Pack";
inline constexpr const char* kKivoPackageType = "kivo";
inline constexpr const char* kPartPackageType = "part";
inline constexpr const char* kArchiveType = "Kivo";

} // namespace nPackage

// The screen of UI mode 11: the characters of the user's own character bin as a paged grid of thumbnails,
// the chosen one on the controller's preview character, packaged into a ".Kivos2Pack" archive on the
// desktop or, after a connection check and a question where to, uploaded. It receives the connection
// check's reply as a second-generation message. Main thread only.
class cJQUIPackageKivo : public cVXWin, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kPanelScript = 0xEECA0017;
    static constexpr uint32_t kDialogParentID = 0xB001;
    static constexpr uint32_t kGridID = 0xB100;
    static constexpr uint32_t kFirstCellID = 0xB101;
    static constexpr uint32_t kPreviousPageID = 0xB200;
    static constexpr uint32_t kNextPageID = 0xB300;
    static constexpr uint32_t kScrollBarID = 0xB400;
    static constexpr uint32_t kPackageID = 0xB500;
    static constexpr uint32_t kUploadID = 0xB600;
    static constexpr uint32_t kBackID = 0xB900;
    // The first-generation notice that the character bins changed, the scroll bar's change, and the web
    // service's reply to the connection check.
    static constexpr uint32_t kMsgBinsChanged = 0x0D6C65FB;
    static constexpr uint32_t kMsgScrollChanged = 0x4B42DCC7;
    static constexpr uint32_t kMsgConnectionChecked = 0x0DED5A11;
    // The dialogs: the name dialog (with the file-name filter), the packaged message and the where-to
    // question's text in the application's strings.
    static constexpr uint32_t kNameDialogScript = 0xEECA0016;
    static constexpr uint32_t kPackagedScript = 0xEECA0018;
    static constexpr const char* kAskWhereToUploadKey = "DM_AskWhereToUploadKey";

    cJQUIPackageKivo();
    cJQUIPackageKivo(const cJQUIPackageKivo&) = delete;
    cJQUIPackageKivo& operator=(const cJQUIPackageKivo&) = delete;

    // 0x452294AA gives the message-target part; every other id is the window's.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The screen's window (the object itself), borrowed.
    cIVXWin* AsIVXWin() { return this; }

    // The scroll bar's change and the bins-changed notice; the rest is the window's.
    bool DoMessage(cVXMessage& message) override;
    // The connection check's reply: a message, or the where-to question and the upload chosen.
    bool DoMessage(cIVXMessage2* message) override;
    // Once: the scripts, the cells, the user's characters and the first page; registered for the
    // bins-changed notice.
    bool Init() override;
    bool Shutdown() override;
    // Draws the next queued thumbnail on every second paint.
    bool VXPaint() override;
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;

    // Reloads the characters of the user's bin, newest first, each once, and shows the first page.
    void UpdateOutfits();
    // Refills the cells from the first shown; a selection is kept, else the first shown is selected.
    void UpdateKivoBin();
    // The package and upload buttons are enabled exactly while a character is selected.
    void UpdateButtons();
    void ScrollFragmentsLeft();
    void ScrollFragmentsRight();
    // The character (or none) on the controller's preview.
    void SetupPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit);

    // Packages the selected character into an archive named in the name dialog: on the desktop
    // (`forUpload` false, always null) or in the temporary folder, answering a new string with the archive's
    // path that the caller deletes (null when nothing was written). Null at once without a selection.
    cKJString* PackageKivo(bool forUpload);
    // The user-made parts of the selected character, one per overlay family, and their packages, each once;
    // both emptied first.
    void CollectCustomParts(std::vector<nPackage::cCustomPartInfo>& parts,
                            std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& segments);
    static int32_t GetCustomPartType(nQVMKRCore::cIQVSkinEntryBase* entry);
    // Appends the file names of the packages the selected character uses that lie outside the game's data
    // folder and are not among `segments`, each once.
    void GetPackageDependencies(const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& segments,
                                std::vector<cKJString>& names);
    // The web upload of the selected character: the login when the web service has no session, the name
    // dialog, then the web upload dialog with the parts' packages and the character's own last; the
    // outcome in a closing message. Nothing without a selection or a web service.
    void UploadKivo();
    // The upload to the user's iDisk: the account checked, the archive packaged into the temporary folder
    // and put into "/Public/My Kivos/", the outcome in a closing message. The temporary archive is deleted
    // and the .Mac caption switch cleared on every way out.
    void UploadKivoToDotMac();

    // What the tests look at.
    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData>>& Characters() const {
        return mCharacters;
    }
    const std::vector<cVXPersistResourceKey>& Keys() const { return mKeys; }
    nQVMKRCore::cIQVKivoOutfitData* Selection() const { return mSelected; }
    const cVXPersistResourceKey& SelectedKey() const { return mSelectedKey; }
    size_t FirstShown() const { return mFirstShown; }
    size_t LastShown() const { return mLastShown; }
    const nProjectScreens::cJQThumbnailGrid& Grid() const { return mGrid; }
    size_t QueuedThumbnails() const { return mThumbnails.Size(); }

protected:
    ~cJQUIPackageKivo() override;

private:
    // The character at the position selected and shown on the preview.
    void Select(size_t position);
    void ScrollTo(size_t first);
    // The message dialog (172/43) that there is no connection.
    void ShowNoConnection();
    cIVXWin* DialogParent() const;

    bool mInitialised = false;
    cKJAutoRefCount<cIVXWin> mGridWindow;
    cKJAutoRefCount<cIVXWin> mDialogParent;
    cIJQUIController* mUIController = nullptr;
    nProjectScreens::cJQThumbnailQueue mThumbnails;
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mSelected;
    cVXPersistResourceKey mSelectedKey;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData>> mCharacters;
    size_t mFirstShown = 0;
    size_t mLastShown = 0;
    std::vector<cVXPersistResourceKey> mKeys;
    nProjectScreens::cJQThumbnailGrid mGrid;
};

} // namespace nPendra
