/*
 * Uploads an outfit from within a modal dialog, one message at a time. DoSetup posts the first
 * thumbnail step, and each step draws and saves one picture and posts the next. The step after the
 * last writes the description, closes the packages and asks the server which of them it has; the
 * answer starts the upload of the others, and the upload's result ends the dialog. mState says
 * which phase is running, and messages for another phase are ignored. SetPayload must come before
 * DoDialog, and Shutdown removes the temporary files and opens the packages again.
 */
#include "app/screens/JQKivoUpload.h"

#include "app/core/JQUIController.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "files/KJFile.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXWinMgr.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistDB.h"
#include "restypes/VXPersistBufferResource.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {
namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;
using tRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

// The folder id from which QV::Dir builds the path of the description file.
constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
// Lock flags of the thumbnail buffer while the frame is copied in.
constexpr uint32_t kFrameLockFlags = 0x8010;
constexpr uint32_t kThumbnailQuality = 75;
constexpr int32_t kDrawAlphaBlend = 3;
constexpr uint32_t kDrawColor = 0xFFFFFFFF;
// The asset type of characters.
constexpr uint32_t kKivoAsset = 0;

// A missing dialog or control is passed over, so callers need not check that the script contains
// the id.
void SetShown(cIVXWin* dialog, uint32_t id, bool shown) {
    if (cIVXWin* window = dialog != nullptr ? dialog->GetChildWindowFromIDRecursive(id) : nullptr) {
        shown ? window->ShowWindow() : window->HideWindow();
    }
}

cKJString ChecksumText(const cQVCrc128& checksum) {
    cKJString text;
    // Four zero-padded words make 32 digits in every case: a word of 0x1A becomes 0000001a.
    text.Sprintf("%08x%08x%08x%08x", checksum.Word(0), checksum.Word(1), checksum.Word(2), checksum.Word(3));
    return text;
}

} // namespace

cKivoUpload::cThumbnailSpec::cThumbnailSpec(uint32_t id, const cKJString& path,
                                            const cJQImageGenData& request, uint32_t width, uint32_t height)
    : mId(id), mPath(path), mRequest(request), mWidth(width), mHeight(height) {}

cKivoUpload::cThumbnailSpec::~cThumbnailSpec() = default;

cKivoUpload::cKivoUpload() : cTextMessageDialog(kScriptID) {
    // May be null; the methods that use it check first.
    mUIController = nProjectScreens::FindUIController();
}

cKivoUpload::~cKivoUpload() = default;

// The three reference operations forward to the dialog base, so the object has a single count.
bool cKivoUpload::QueryInterface(uint32_t iid, void** out) {
    return cTextMessageDialog::QueryInterface(iid, out);
}

uint32_t cKivoUpload::AddRef() {
    return cTextMessageDialog::AddRef();
}

uint32_t cKivoUpload::Release() {
    return cTextMessageDialog::Release();
}

cIQVWebService* cKivoUpload::WebService() {
    cKJAutoRefCount<cIQVWebService> web;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr ||
        !framework->GetSystemService(cQVWebService::kServiceID, cIQVWebService::kIID, web.AsPPVoidParam())) {
        return nullptr;
    }
    // The framework holds the service for as long as the program runs.
    return web;
}

bool cKivoUpload::SetPayload(uint32_t uploadId, nQVMKRCore::cIQVKivoOutfitData* outfit, const cKJString& name,
                             const cKJString& description, const tCustomParts& parts,
                             const tPackages& packages, const std::vector<cKJString>& requiredPacks) {
    // Only stores the data. Packages are neither checked nor closed until the dialog is running.
    mUploadId = uploadId;
    mOutfit = outfit;
    mName = name;
    mDescription = description;
    mCustomParts = parts;
    mPackages = packages;
    mRequiredPacks = requiredPacks;
    return true;
}

bool cKivoUpload::DoSetup(cIVXWin* dialog) {
    // Once a run has reached the thumbnail phase the state does not return to kStateConstructed,
    // so the same object refuses a second run.
    if (mState != kStateConstructed || dialog == nullptr) {
        return false;
    }
    // The confirmation dialog keeps its window pointer private, so this class holds one for its
    // own use.
    mDialogWindow = dialog;
    SetShown(dialog, kMessageTextID, false);
    SetShown(dialog, kProgressPanelID, true);
    mProgressBar = dialog->GetChildWindowFromIDRecursive(kProgressBarID);
    // The width at this moment stands for 100 percent; UpdateProgress scales from it.
    mFullWidth = mProgressBar != nullptr ? mProgressBar->GetW() : 0;

    cKJAutoRefCount<cIVXWinBMP> picture;
    // Without the control the picture stays null and the animation does nothing, but the upload
    // goes on.
    dialog->GetChildAsRecursive(kAnimationID, cIVXWinBMP::kIID, picture.AsPPVoidParam());
    mAnimation.Init(cVXPersistResourceKey(kImageType, kImageGroup, kAnimationInstance, 0), kAnimationFrames,
                    picture);

    SpecThumbnails();
    if (mThumbnailSpecs.size() < 2) {
        return false;
    }

    cIVXCOM* com = VXCOM();
    cIQVPersistSystem* persist = QV::PersistSystem();
    // The chain stops at the first thing that is missing, so nothing after it is requested.
    const bool ready =
        com != nullptr && persist != nullptr &&
        com->GetClassObject(cVXPixovFactory::kCLSID, cIVXPixovFactory::kIID, mImageFactory.AsPPVoidParam()) &&
        mImageFactory != nullptr &&
        com->GetClassObject(cVXDrawContext::kCLSID, cIVXDrawContext::kIID, mDrawContext.AsPPVoidParam()) &&
        mDrawContext != nullptr &&
        persist->GetResource(cVXPersistResourceKey(kImageType, kImageGroup, kTallFrameInstance, 0),
                             cIVXPersistBufferResource::kIID, mTallFrame.AsPPVoidParam(), 0, nullptr) &&
        mTallFrame != nullptr &&
        persist->GetResource(cVXPersistResourceKey(kImageType, kImageGroup, kSquareFrameInstance, 0),
                             cIVXPersistBufferResource::kIID, mSquareFrame.AsPPVoidParam(), 0, nullptr) &&
        mSquareFrame != nullptr;
    // The state is still kStateConstructed here, so Shutdown will leave files, notifications and
    // packages alone; none of the steps that close packages or add notifications has run.
    if (!ready) {
        return false;
    }
    // Set before the post, because HandleThumbUpdate ignores a step in any other state.
    mState = kStateThumbnails;
    if (cIVXWinMgr* manager = KJ::WM()) {
        // Posted rather than called, so that DoSetup can return and the dialog be shown before the
        // first thumbnail is drawn.
        manager->PostMessageToTarget(mDialogWindow, kMsgThumbStep, 0, 0, 0);
    }
    return true;
}

bool cKivoUpload::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    if (message.mType == cIVXWin::kWinMsgTick) {
        mAnimation.Update();
        return false;
    }
    if (message.mType == kMsgThumbStep) {
        // mData1 carries the index of the step, as posted by DoSetup or by the step before.
        HandleThumbUpdate(uint32_t(message.mData1));
        return true;
    }
    // Button presses take this way to the base class, which ends the modal loop.
    return cTextMessageDialog::DoWinProcMessage(window, message);
}

// Puts the face back to the character being edited after a thumbnail request, taking skin tone,
// age and gender from the preview outfit. Without a controller or a preview it leaves everything
// as it is.
void cKivoUpload::RestorePreviewKivo() {
    if (mUIController == nullptr) {
        return;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = mUIController->GetPreviewKivo();
    if (preview == nullptr) {
        return;
    }
    if (tFaceSystem face; face != nullptr) {
        face->SetSkinTone(preview->SkinColor());
    }
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    mUIController->UpdatePreviewKivo(preview->ActiveCategory(), false, false);
}

void cKivoUpload::Fail() {
    // The result passes through DoDialog unchanged, since it belongs to none of the three buttons.
    mState = kStateFailed;
    nQVUI::VXEndDialog(mDialogWindow, kResultNotShown);
}

bool cKivoUpload::HandleThumbUpdate(uint32_t index) {
    // Only the step that is due: a step posted to an earlier dialog's window can reach a new window that
    // the window manager placed at the same address, and must not start a second chain of thumbnails.
    if (mState != kStateThumbnails || index != mNextStep) {
        return true;
    }
    // Counted up before the work starts, so a repeated message with the same index is dropped:
    // after step 0 is accepted, just step 1 is due.
    ++mNextStep;
    // The step equal to the number of thumbnails closes the phase: with two of them, steps 0 and 1
    // draw and step 2 starts the package check.
    if (index >= mThumbnailSpecs.size()) {
        if (!StartMinPackageCheck()) {
            Fail();
        }
        return true;
    }
    cThumbnailSpec& spec = mThumbnailSpecs[index];
    cKJAutoRefCount<cIVXBuffer> picture;
    // A cached picture comes back with false: the picture decides.
    if (mUIController != nullptr) {
        mUIController->GetImage(spec.mRequest, false, picture.AsPPTypeParam(), 0);
    }
    // Runs whether or not a picture came back.
    RestorePreviewKivo();

    cKJAutoRefCount<cIVXBuffer> centred;
    if (picture != nullptr) {
        CenterBlt(picture, spec.mWidth, spec.mHeight, cIVXBuffer::kIID, centred.AsPPVoidParam());
    }
    // The width selects the frame: kTallWidth takes the tall one and any other width the square
    // one.
    cIVXPersistBufferResource* frameResource = spec.mWidth == kTallWidth ? mTallFrame : mSquareFrame;
    cKJAutoRefCount<cIVXBuffer> frame;
    frameResource->GetBuffer(cIVXBuffer::kIID, frame.AsPPVoidParam());
    cKJAutoRefCount<cIVXBuffer> thumbnail;
    cIVXCOM* com = VXCOM();
    if (frame == nullptr || com == nullptr ||
        !com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, thumbnail.AsPPVoidParam()) ||
        thumbnail == nullptr) {
        // No further step: the dialog waits until the user cancels.
        return true;
    }
    // The thumbnail takes its size and color type from the frame, not from the spec.
    thumbnail->Init(frame->Width(), frame->Height(), frame->GetColorType());
    if (thumbnail->Lock(kFrameLockFlags)) {
        thumbnail->Blt(frame, frame->GetBufferArea(), thumbnail->GetBufferArea());
        thumbnail->Unlock(kFrameLockFlags);
    }
    // Without a picture the frame alone is saved, so that the description still finds the thumbnail.
    if (centred != nullptr) {
        // The picture is blended over the frame copied in above, so the frame shows through where
        // the picture is transparent.
        mDrawContext->SetTarget(thumbnail);
        mDrawContext->SetAlphaBlend(kDrawAlphaBlend);
        mDrawContext->SetAlphaMode(true);
        mDrawContext->SetBltModulate(true);
        mDrawContext->SetColor(kDrawColor);
        mDrawContext->Blt(centred, centred->GetBufferArea(), thumbnail->GetBufferArea());
        // The context lives on for the next step and should not keep this step's buffer as its
        // target.
        mDrawContext->SetTarget(nullptr);
    }
    mImageFactory->SaveToFile(spec.mPath.c_str(), thumbnail, kThumbnailQuality);
    // Recorded for three later uses: the description names the thumbnail, the upload sends it and
    // Shutdown deletes it.
    mThumbnails.emplace(spec.mId, spec.mPath);
    if (cIVXWinMgr* manager = KJ::WM()) {
        // One step per message lets the dialog handle ticks and a press of Cancel between two
        // thumbnails.
        manager->PostMessageToTarget(mDialogWindow, kMsgThumbStep, index + 1, 0, 0);
    }
    UpdateProgress(index + 1, uint32_t(mThumbnailSpecs.size()));
    return true;
}

void cKivoUpload::UpdateProgress(uint32_t done, uint32_t total) {
    if (mProgressBar == nullptr || total == 0) {
        return;
    }
    // Multiplies before dividing: step 1 of 3 at a full width of 200 gives 200 / 3 = 66, while 1 /
    // 3 first would give 0.
    mProgressBar->SetW(int32_t(uint32_t(done * uint32_t(mFullWidth)) / total));
}

// Ends the thumbnail phase and starts the conversation with the server. False means that the
// description could not be written, and HandleThumbUpdate then fails the dialog; up to that point
// no package has been closed and no notification added.
bool cKivoUpload::StartMinPackageCheck() {
    mDescriptionPath = cKJString("");
    QV::Dir(kUserDataRoot, &mDescriptionPath, true, false);
    mDescriptionPath += kDescriptionFileName;
    {
        cKJAutoRefCount<cKJFile> file(new cKJFile(mDescriptionPath));
        if (!file->Open(cKJFile::kAccessWrite, cKJFile::kCreateAlways, cKJFile::kShareRead)) {
            return false;
        }
        const bool written = GenerateXML(file, mOutfit, mName, mDescription, mCustomParts, mPackages,
                                         mThumbnails, mRequiredPacks);
        // Closed on success and on failure alike, before the path is handed to the upload.
        file->Close();
        if (!written) {
            return false;
        }
    }
    mUploadList.clear();
    const tRegistry registry;
    std::vector<cKJString> checksums;
    // Sized for all packages up front, so that index i means the same package here and in
    // Shutdown.
    mWritable.assign(mPackages.size(), false);
    for (size_t i = 0; i < mPackages.size(); ++i) {
        cIVXPersistDBSegment* package = mPackages[i];
        cKJAutoRefCount<cIVXString> path(new cKJString(""));
        package->GetPath(*path);
        // Upload list, checksums and mPackages run in parallel: HandleMinPackageList matches the
        // server's answer to a path by its index.
        mUploadList.push_back(path);
        cQVCrc128 checksum;
        // The checksum is taken while the package has not yet been closed. Without the registry an
        // entry is still added, which keeps the indexes in step.
        if (registry != nullptr) {
            registry->ComputeCRCForSegment(package, checksum);
        }
        checksums.push_back(ChecksumText(checksum));
        // Has to be read before Close. A package that was already closed is noted as not writable.
        mWritable[i] = package->IsOpen() && package->IsWritable();
        package->Close();
    }
    // Registered before the request goes out, so that its answer finds a listener.
    if (cIVXMessageServer2* server = KJ::MS2()) {
        server->AddNotification(this, kMsgFilesExistResult);
        server->AddNotification(this, kMsgUploadResult);
    }
    if (cIQVWebService* web = WebService()) {
        web->CheckIfFilesExistOnServerAsync(checksums, kKivoAsset, true);
    }
    mState = kStateCheckingFiles;
    SetShown(mDialogWindow, kMessageTextID, true);
    SetShown(mDialogWindow, kProgressPanelID, false);
    // The panel is hidden from now on; with a null bar UpdateProgress returns at once.
    mProgressBar = nullptr;
    // Ticks drive the icon animation while the dialog waits for the server.
    mDialogWindow->SetFlag(cIVXWin::kWinFlagTick, true);
    return true;
}

bool cKivoUpload::HandleMinPackageList(cIQVWebService::cICheckIfFilesExistOnServerList* list) {
    // The list answers for the request's checksums in order; the walk stops where either list ends.
    size_t kept = 0;
    for (size_t i = 0; i < mUploadList.size(); ++i) {
        const bool listed =
            list != nullptr && i < mPackages.size() && list->GetFileName(uint32_t(i)).Strlen() > 0;
        // A package the answer does not cover counts as missing on the server and is uploaded.
        if (!(listed && list->GetIsFileOnServer(uint32_t(i)))) {
            // Closes the gaps in place. kept never passes i, so no unread entry is overwritten: if
            // the server has the second of three packages, entries 0 and 2 move to places 0 and 1
            // and kept ends at 2.
            mUploadList[kept++] = mUploadList[i];
        }
    }
    mUploadList.resize(kept);
    // Thumbnails join after the sorting out, so they are uploaded without having been asked about.
    for (const auto& [id, path] : mThumbnails) {
        mUploadList.emplace_back(new cKJString(path));
    }
    for (const auto& package : mPackages) {
        package->Close();
    }
    std::vector<cKJString> files;
    for (const auto& path : mUploadList) {
        files.emplace_back(*path);
    }
    if (cIQVWebService* web = WebService()) {
        web->UploadAssetAsync(kKivoAsset, files, mDescriptionPath, mDescription);
    }
    mState = kStateUploading;
    return true;
}

bool cKivoUpload::DoMessage(cIVXMessage2* message) {
    if (message == nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam());
    const uint32_t type = message->GetType();
    // The state is tested along with the type, so an answer that comes outside its phase changes
    // nothing.
    if (type == kMsgFilesExistResult && mState == kStateCheckingFiles) {
        auto* list = standard != nullptr && standard->GetHasData1()
                         ? static_cast<cIQVWebService::cICheckIfFilesExistOnServerList*>(standard->GetVoid1())
                         : nullptr;
        if (list != nullptr) {
            HandleMinPackageList(list);
            // The list is given up here, after HandleMinPackageList has taken what it needs from
            // it; it must not be touched afterwards.
            list->FinalRelease();
        } else {
            Fail();
        }
    } else if (type == kMsgUploadResult && mState == kStateUploading) {
        // Success is an explicit 0 in the first data field; a message without that field counts as
        // a failure.
        const bool uploaded = standard != nullptr && standard->GetHasData1() && standard->GetData1() == 0;
        // Set before the dialog is ended, because OnCancel reads the state to tell a finished
        // upload from a running one.
        mState = uploaded ? kStateUploaded : kStateFailed;
        nQVUI::VXEndDialog(mDialogWindow, uploaded ? kResultYesOK : kResultNotShown);
    }
    return true;
}

int32_t cKivoUpload::OnCancel(cIVXWin*) {
    if (mState == kStateConstructed) {
        return kResultCancel;
    }
    // A cancel that arrives after the upload has finished is still reported as success.
    if (mState == kStateUploaded) {
        return kResultYesOK;
    }
    if (cIQVWebService* web = WebService()) {
        // Reached from every state but the two above, so a cancel during the thumbnails also makes
        // this call.
        web->CancelCurrentJob();
    }
    return kResultCancel;
}

bool cKivoUpload::Shutdown() {
    if (mState != kStateConstructed) {
        mAnimation.Shutdown();
        mImageFactory = nullptr;
        // Relies on the order of the state values: the states that follow the package check must
        // not compare lower than kStateCheckingFiles.
        if (mState >= kStateCheckingFiles) {
            if (cIVXMessageServer2* server = KJ::MS2()) {
                server->RemoveNotification(this, kMsgFilesExistResult);
                server->RemoveNotification(this, kMsgUploadResult);
            }
        }
        // An empty path means the run ended before StartMinPackageCheck, so there is no
        // description file to remove.
        if (mDescriptionPath.Strlen() > 0) {
            cKJFile::Remove(mDescriptionPath);
        }
        for (const auto& [id, path] : mThumbnails) {
            cKJFile::Remove(path);
        }
        // Each package in the mode it had: the character's own package stays one the editor can save into.
        for (size_t i = 0; i < mPackages.size(); ++i) {
            // Packages still open, as after a cancel during the thumbnails, are left alone.
            if (!mPackages[i]->IsOpen()) {
                // mWritable is empty when the package check never began; the range test then opens
                // the package as not writable.
                mPackages[i]->Open(true, i < mWritable.size() && mWritable[i]);
            }
        }
    }
    mProgressBar = nullptr;
    // Drops this class's own pointer. The base call that follows works with the one it holds
    // itself, and takes the window down through that.
    mDialogWindow = nullptr;
    return cTextMessageDialog::Shutdown();
}

} // namespace nPendra
