#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/screens/JQIconAnimation.h"
#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/JQUIPackageKivo.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "net/web/QVWebService.h"
#include "text/KJString.h"

class cIVXDrawContext;
class cIVXFile;
class cIVXPersistBufferResource;
class cIVXPersistDBSegment;
class cIVXPixovFactory;

namespace nQVMKRCore {
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

namespace nPendra {

class cIJQUIController;

// The modal progress dialog that sends a packaged character to the web exchange: it makes the character's
// thumbnails one per window-manager pass with a progress bar, writes "KivoMetaData.xml" describing the
// character and its parts, asks the server which packages it already holds and uploads the description,
// the missing packages and the thumbnails as one job. DoDialog answers 0 when cancelled, 2 when the upload
// succeeded, 3 when it failed or could not start (the web service's GetLastErrorMsg then says why). While
// the dialog is open the packages are closed; when DoDialog returns every file it made is deleted and the
// packages are open again. Create it on the heap, hold it, call SetPayload once, then DoDialog. Main thread
// only: the web service's results arrive as messages of the message server during the modal loop.
class cKivoUpload : public cIVXMessageTarget2, public cTextMessageDialog {
public:
    static constexpr uint32_t kScriptID = 0xEECA0024;
    // Controls of the script besides the dialog's own.
    static constexpr uint32_t kProgressPanelID = 0x10020;
    static constexpr uint32_t kProgressBarID = 0x10021;
    static constexpr uint32_t kAnimationID = 0x10100;
    // The step message (first data word: the thumbnail index) and the web service's two results.
    static constexpr uint32_t kMsgThumbStep = 0xED843070;
    static constexpr uint32_t kMsgFilesExistResult = nQVWeb::kMsgWebFilesExistResult;
    static constexpr uint32_t kMsgUploadResult = nQVWeb::kMsgWebUploadResult;
    // The dialog's pictures: type, group, the two frames and the busy animation's first of 31 frames.
    static constexpr uint32_t kImageType = 0x856DDBAC;
    static constexpr uint32_t kImageGroup = 0x499DB772;
    static constexpr uint32_t kTallFrameInstance = 0x4E0AABB1;
    static constexpr uint32_t kSquareFrameInstance = 0x4E0AABB2;
    static constexpr uint32_t kAnimationInstance = 0xBC802000;
    static constexpr uint32_t kAnimationFrames = 31;
    static constexpr uint32_t kTallWidth = 168;
    static constexpr const char* kDescriptionFileName = "KivoMetaData.xml";
    // Thumbnail ids: the two every upload has and the first of the hair-tone ones by age index 1 to 5.
    static constexpr uint32_t kFullBodyThumbnail = 0x0D48C5AC;
    static constexpr uint32_t kFaceThumbnail = 0x4D48C5BC;
    static constexpr uint32_t kHairToneThumbnails[6] = {0,          0xED48C626, 0xCD48C628,
                                                        0x2D48C62B, 0x8D48C62E, 0xED48C639};
    // Skin-tone thumbnail ids: [gender index][age index - 1] for ages 1 and 2 (210 x 210), and
    // [gender index][fitness index][age index - 3] for ages 3 to 5 (168 x 294).
    static constexpr uint32_t kSkinToneSquare[2][2] = {{0xAD48CCF9, 0x4D48CCFD}, {0xCD48CD2B, 0x6D48CD2D}};
    static constexpr uint32_t kSkinToneTall[2][3][3] = {{{0xCD48CCFF, 0x8D48CD02, 0x6D48CD08},
                                                         {0xED48CD0C, 0xAD48CD0E, 0xED48CD10},
                                                         {0xED48CD12, 0xED48CD15, 0x0D48CD17}},
                                                        {{0xAD48CD21, 0xAD48CD23, 0x2D48CD25},
                                                         {0xED48CD30, 0xAD48CD33, 0x4D48CD37},
                                                         {0x0D48CD1A, 0x0D48CD1D, 0x4D48CD1F}}};

    enum eState : uint32_t {
        kStateConstructed = 0,
        kStateThumbnails = 1,
        kStateCheckingFiles = 2,
        kStateUploading = 3,
        kStateUploaded = 4,
        kStateFailed = 5,
    };

    // One picture to make.
    class cThumbnailSpec {
    public:
        cThumbnailSpec(uint32_t id, const cKJString& path, const cJQImageGenData& request, uint32_t width,
                       uint32_t height);
        ~cThumbnailSpec();

        uint32_t mId;
        cKJString mPath;
        cJQImageGenData mRequest;
        uint32_t mWidth;
        uint32_t mHeight;
    };

    using tCustomParts = std::vector<nPackage::cCustomPartInfo>;
    using tPackages = std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>;
    using tThumbnailMap = std::multimap<uint32_t, cKJString>;

    // Looks the UI controller up once; state 0.
    cKivoUpload();

    // Those of the dialog part.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The web service's files-exist result in state 2 and upload result in state 3; others ignored. True.
    bool DoMessage(cIVXMessage2* message) override;
    // From state 1 on: the animation stopped, the notifications removed, the description and every
    // thumbnail file deleted, every closed package opened again in its earlier mode; then the base's.
    bool Shutdown() override;
    // Tick messages turn the animation, step messages make a thumbnail; the rest is the base's.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // Prepares the bar, the animation and the thumbnail specs and posts the first step; false (DoDialog 3)
    // outside state 0, with fewer than 2 specs, or without the image factory, the draw context or a frame.
    bool DoSetup(cIVXWin* dialog) override;
    // State 0 gives 0, state 4 gives 2; otherwise the web service's job is cancelled and 0.
    int32_t OnCancel(cIVXWin* dialog) override;

    // Keeps copies of everything (the outfit data borrowed: the caller keeps it alive). Always true.
    bool SetPayload(uint32_t uploadId, nQVMKRCore::cIQVKivoOutfitData* outfit, const cKJString& name,
                    const cKJString& description, const tCustomParts& parts, const tPackages& packages,
                    const std::vector<cKJString>& requiredPacks);
    // One step of the thumbnail work (state 1 only): the thumbnail of the index, or past the last the
    // package check. Always true.
    bool HandleThumbUpdate(uint32_t index);
    // The bar's width becomes done x full width / total.
    void UpdateProgress(uint32_t done, uint32_t total);
    // Writes the description, closes the packages and asks the server for their checksums; false when the
    // description could not be written.
    bool StartMinPackageCheck();
    // Drops the packages the server holds from the upload list, adds the thumbnails and starts the upload.
    bool HandleMinPackageList(cIQVWebService::cICheckIfFilesExistOnServerList* list);
    // The thumbnail specs of the payload, into the user-data root.
    void SpecThumbnails();
    // Writes the description into the open file; false when the web service is missing or a thumbnail the
    // description names is not in `thumbnails` (the file is then partly written).
    bool GenerateXML(cIVXFile* file, nQVMKRCore::cIQVKivoOutfitData* outfit, const cKJString& name,
                     const cKJString& description, const tCustomParts& parts, const tPackages& packages,
                     const tThumbnailMap& thumbnails, const std::vector<cKJString>& requiredPacks);

    // What the tests look at.
    uint32_t GetState() const { return mState; }
    const std::vector<cThumbnailSpec>& Specs() const { return mThumbnailSpecs; }
    const tThumbnailMap& Thumbnails() const { return mThumbnails; }
    const std::vector<cKJAutoRefCount<cIVXString>>& UploadList() const { return mUploadList; }
    const cKJString& DescriptionPath() const { return mDescriptionPath; }
    cIconAnimation& Animation() { return mAnimation; }
    int32_t FullWidth() const { return mFullWidth; }

protected:
    // Releases what it holds; deletes no files.
    ~cKivoUpload() override;

private:
    static cIQVWebService* WebService();
    void Fail();
    // Puts the controller's preview character back on the face system, the materials and the preview.
    void RestorePreviewKivo();

    cKJAutoRefCount<cIVXWin> mDialogWindow;
    uint32_t mUploadId = 0;
    nQVMKRCore::cIQVKivoOutfitData* mOutfit = nullptr;
    cKJString mName;
    cKJString mDescription;
    tCustomParts mCustomParts;
    tPackages mPackages;
    cIJQUIController* mUIController = nullptr;
    uint32_t mState = kStateConstructed;
    cKJString mDescriptionPath;
    tThumbnailMap mThumbnails;
    std::vector<cKJAutoRefCount<cIVXString>> mUploadList;
    cKJAutoRefCount<cIVXWin> mProgressBar;
    int32_t mFullWidth = 0;
    std::vector<cThumbnailSpec> mThumbnailSpecs;
    cKJAutoRefCount<cIVXPixovFactory> mImageFactory;
    cIconAnimation mAnimation{24.0f};
    std::vector<cKJString> mRequiredPacks;
    cKJAutoRefCount<cIVXDrawContext> mDrawContext;
    cKJAutoRefCount<cIVXPersistBufferResource> mTallFrame;
    cKJAutoRefCount<cIVXPersistBufferResource> mSquareFrame;
    // The index of the step message due next.
    uint32_t mNextStep = 0;
    // Whether each package was writable when the package check closed it, so that Shutdown reopens it so.
    std::vector<bool> mWritable;
};

} // namespace nPendra
