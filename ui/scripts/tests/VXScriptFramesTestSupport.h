#pragma once

// What the framed-window and folders tests share: 24-bit Windows bitmaps made in memory, a package of image
// resources that the resource manager loads through the image buffer factory, the list box's word borrowed
// into the shared vocabulary, and a control factory that only hands out system bitmaps.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXBitmapFile.h"
#include "testing/VXWinCtrlMgrStandIn.h"
#include "ui/scripts/VXLegacyControl.h"

namespace vx::scripttest {

constexpr uint32_t kImageType = 0x856DDBAC;
// The list box's word for one entry, which the folders view reads as a tab.
constexpr uint32_t kListElementWord = 0x502;

// Writes image records into a real package at `path`, registers it in front of the resource manager and
// registers the image buffer factory (32-bit buffers) for the image type.
inline void AddImagePackage(cVXPersistResourceManager* resources, const std::string& path,
                            const std::vector<std::pair<cVXPersistResourceKey, std::string>>& records) {
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path));
        ASSERT_TRUE(writer->Open(true, true));
        for (const auto& [key, bytes] : records) {
            ASSERT_TRUE(writer->WriteRecord(key, bytes.data(), uint32_t(bytes.size())));
        }
        ASSERT_TRUE(writer->Flush());
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path));
    ASSERT_TRUE(package->Open(true, false));
    ASSERT_TRUE(resources->RegisterDBSegmentFront(package));
    cKJAutoRefCount<cVXPersistBufferResourceFactory> images(new cVXPersistBufferResourceFactory());
    images->SetColorType(cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32});
    ASSERT_TRUE(
        resources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID, kImageType, images));
}

// Keeps the shared vocabulary alive with one legacy control and adds the list box's "listelement" to it, as
// the list box's own vocabulary does when it is there (the first definition stays, so both agree).
class BorrowedListBoxWords {
public:
    BorrowedListBoxWords() {
        if (VXCOM() != nullptr &&
            VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                    mHolder.AsPPVoidParam()) &&
            mHolder->GetControlVocabulary() != nullptr) {
            mHolder->GetControlVocabulary()->AddTranslation("listelement", kListElementWord);
        }
    }
    bool Ready() const { return mHolder != nullptr && mHolder->GetControlVocabulary() != nullptr; }

private:
    cKJAutoRefCount<cIVXScriptableControl> mHolder;
};

// A control factory that hands out the system bitmaps a test gives it (borrowed, as the real factory does)
// and nothing else.
class BitmapCtrlMgr : public vx::testing::WinCtrlMgrStandIn {
public:
    cIVXBuffer* SystemBMP(uint32_t id) override {
        const auto found = mBitmaps.find(id);
        return found != mBitmaps.end() ? found->second.operator cIVXBuffer*() : nullptr;
    }
    void SetSystemBMP(uint32_t id, cIVXBuffer* image) override { mBitmaps[id] = image; }

private:
    std::map<uint32_t, cKJAutoRefCount<cIVXBuffer>> mBitmaps;
};

// A software buffer of one colour (0xAARRGGBB).
inline cKJAutoRefCount<cIVXBuffer> PlainBuffer(uint32_t width, uint32_t height, uint32_t argb) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32}));
    if (buffer->Lock(cIVXBuffer::kLockWrite)) {
        buffer->Fill(argb);
        buffer->Unlock(cIVXBuffer::kLockWrite);
    }
    return buffer;
}

} // namespace vx::scripttest
