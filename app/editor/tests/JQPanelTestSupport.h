#pragma once

// What the panel tests add to the editor's host: a UI controller that draws thumbnails and hands out the
// bin catalog's fragments, and a package of test cell scripts in front of the resource manager.
// Header-only.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/tests/JQUIControllerStandIn.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"

namespace nJQEditorTest {

inline cKJAutoRefCount<cIVXBuffer> MakeBuffer(uint32_t width, uint32_t height, uint32_t colour) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    if (!buffer->Init(width, height, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32})) {
        return nullptr;
    }
    buffer->Fill(colour);
    return buffer;
}

// The preview character of the editor's controller, the thumbnails it is asked for (each a flat grey
// picture of the asked size) and the fragments of a bin from the bin catalog, as the real controller.
class PanelController final : public nPendra::testing::UIControllerStandInBase {
public:
    explicit PanelController(RecordingController& preview) : mPreview(preview) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != kIID)) {
            return false;
        }
        *out = static_cast<nPendra::cIJQUIController*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    cIVXWin* AsIVXWin() override { return mNoWindow ? nullptr : mPreview.AsIVXWin(); }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return mPreview.GetPreviewKivo(); }
    bool GetImage(nPendra::cJQImageGenData& request, bool, cIVXBuffer** out, uint32_t) override {
        mRequests.push_back(request);
        mRequestPaints.push_back(mPaints);
        cKJAutoRefCount<cIVXBuffer> image = MakeBuffer(request.width, request.height, 0xFF808080);
        *out = image;
        if (image != nullptr) {
            image->AddRef();
        }
        // A kept image comes back with the answer false.
        return image != nullptr && !mKept;
    }
    // Kept per bin until cleared, as the controller's image cache keeps them.
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) override {
        auto kept = mFragments.find(bin);
        if (kept != mFragments.end()) {
            return kept->second;
        }
        nPendra::tFragmentList& fragments = mFragments[bin];
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
        cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> info;
        cIQVPersistSystem* persist = QV::PersistSystem();
        if (KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                               nQVMKRCore::cIQVBinCatalog::kIID, catalog.AsPPVoidParam()) &&
            persist != nullptr &&
            persist->GetResource(bin, nQVMKRCore::cIQVBinInfo::kIID, info.AsPPVoidParam(), 0, nullptr) &&
            info != nullptr) {
            catalog->GetSortedFragments(info, fragments);
        }
        return fragments;
    }
    // Noted by the editor's controller (its mUpdates; the hair panel puts the preview back after a thumbnail).
    void UpdatePreviewKivo(int32_t category, bool flag, bool fade) override {
        mPreview.UpdatePreviewKivo(category, flag, fade);
    }
    void ClearBinFragmentCache(const cVXPersistResourceKey& bin) override {
        mCleared.push_back(bin);
        mFragments.erase(bin);
    }

    RecordingController& mPreview;
    // No window to show dialogs on.
    bool mNoWindow = false;
    // Answers as for an image kept from an earlier request.
    bool mKept = false;
    // The paint count at each request (set by the test).
    int mPaints = 0;
    std::vector<nPendra::cJQImageGenData> mRequests;
    std::vector<int> mRequestPaints;
    std::vector<cVXPersistResourceKey> mCleared;
    std::map<cVXPersistResourceKey, nPendra::tFragmentList> mFragments;
};

// Writes the scripts into a package at `path` and puts it in front of the resource manager; answers the
// package (to unregister) or null.
inline cKJAutoRefCount<cVXDBSegmentPackedFile>
AddScripts(const std::string& path,
           const std::vector<std::pair<cVXPersistResourceKey, std::string>>& scripts) {
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path.c_str()));
        if (!writer->Open(true, true)) {
            return nullptr;
        }
        for (const auto& [key, text] : scripts) {
            if (!writer->WriteRecord(key, text.data(), uint32_t(text.size()))) {
                return nullptr;
            }
        }
        if (!writer->Flush()) {
            return nullptr;
        }
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path.c_str()));
    if (!package->Open(true, false) || KJ::RM() == nullptr || !KJ::RM()->RegisterDBSegmentFront(package)) {
        return nullptr;
    }
    return package;
}

} // namespace nJQEditorTest
