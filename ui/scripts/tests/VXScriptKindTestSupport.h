#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXBitmapFile.h"
#include "testing/VXFakeGraphicSystem.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace vx::scripttest {

constexpr uint32_t kImageType = 0x856DDBAC;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Images of type 0x856DDBAC: (group, instance, width, height, pixel).
struct ScriptImage {
    uint32_t group;
    uint32_t instance;
    uint32_t width;
    uint32_t height;
    uint32_t (*pixel)(uint32_t x, uint32_t y);
};

// Writes the images into a new package at `path` and registers it in front of the resource manager.
inline void AddImagePackage(const std::string& path, const std::vector<ScriptImage>& images,
                            cIVXPersistResourceManager* resources) {
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path));
        ASSERT_TRUE(writer->Open(true, true));
        for (const ScriptImage& image : images) {
            const std::string bytes = vx::testing::BitmapFile(image.width, image.height, image.pixel);
            ASSERT_TRUE(writer->WriteRecord(cVXPersistResourceKey(kImageType, image.group, image.instance, 0),
                                            bytes.data(), uint32_t(bytes.size())));
        }
        ASSERT_TRUE(writer->Flush());
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path));
    ASSERT_TRUE(package->Open(true, false));
    ASSERT_TRUE(resources->RegisterDBSegmentFront(package));
}

// The script fixture with what the kinds need around them: a graphic system whose native colours are
// 32-bit ARGB, the control factory as a service with DejaVu Sans under the font mapped to "main9", the image
// resources' factory, and the words the kinds borrow from rows that are built apart.
class KindTest : public ScriptTest {
protected:
    static constexpr uint32_t kMain9FontID = 0x7E570009;

    void SetUp() override {
        ScriptTest::SetUp();
        mGraphics = std::make_unique<vx::testing::FakeGraphicSystem::Install>(
            mFramework, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32});
        cKJAutoRefCount<cVXBuffer> screen(new cVXBuffer());
        ASSERT_TRUE(screen->Init(1, 1, {cVXBufferColorType::kColorTypeARGB8888, 32}));
        (*mGraphics)->SetActiveDrawBuffer(screen);
        mFramework.AddSystemService(mControls);
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mControls->Init());
        ASSERT_TRUE(mFonts->Init());
        *mFont.AsPPTypeParam() = mFonts->FontAcquire(cKJString(kDejaVuSans), 11, 0, false);
        ASSERT_NE(mFont, nullptr);
        mControls->SetSystemFont(kMain9FontID, mFont);
        cKJAutoRefCount<cIVXString> main9(new cKJString("main9"));
        mControls->SetFontMapping(kMain9FontID, main9);
        mImages->SetColorType({cVXBufferColorType::kColorTypeARGB8888, 32});
        ASSERT_TRUE(
            mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID, kImageType, mImages));
        AddBorrowedWords();
    }
    void TearDown() override {
        mVocabularyHolder = nullptr;
        mControls->Shutdown();
        mFramework.RemoveSystemService(mControls);
        mFont = nullptr;
        mFonts->Shutdown();
        mGraphics.reset();
        ScriptTest::TearDown();
    }

    // "initvalue" (1035) belongs to the text editor's row; a live control keeps the shared vocabulary,
    // and a word already there keeps its first definition.
    void AddBorrowedWords() {
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                            mVocabularyHolder.AsPPVoidParam()));
        ASSERT_NE(cVXLegacyControl::spLocalVocab, nullptr);
        cVXLegacyControl::spLocalVocab->AddTranslation("initvalue", 1035);
    }

    void AddImages(const std::vector<ScriptImage>& images) {
        AddImagePackage(mDir / ("images" + std::to_string(mPackages++) + ".package"), images, mResources);
    }

    // The tag the legacy control of the set's first window writes, or "".
    static std::string FragmentOf(cIVXScriptableControlSet* set) {
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        cIVXString* fragment = nullptr;
        if (set == nullptr || set->GetSize() == 0 ||
            !set->GetByIndex(0)->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam()) ||
            !legacy->GetScriptFragment(&fragment)) {
            return {};
        }
        std::string text = fragment->ToChar();
        fragment->Release();
        return text;
    }
    // The first window of a one-tag script as the kind's interface `Kind`, held by `set`.
    template <typename Kind> Kind* KindOf(cIVXScriptableControlSet* set) {
        cIVXWin* window = set != nullptr && set->GetSize() != 0 ? set->GetByIndexAsIVXWin(0) : nullptr;
        Kind* kind = nullptr;
        if (window == nullptr || !window->QueryInterface(Kind::kIID, reinterpret_cast<void**>(&kind))) {
            return nullptr;
        }
        // The set keeps the window.
        kind->Release();
        return kind;
    }
    // Builds each tag, writes it, reads the text back and writes it again: both texts must be equal.
    void ExpectRoundTrips(const std::vector<std::string>& tags) {
        for (const std::string& tag : tags) {
            SCOPED_TRACE(tag);
            auto set = Run(tag);
            const std::string written = FragmentOf(set);
            ASSERT_FALSE(written.empty());
            auto again = Run(written);
            EXPECT_EQ(FragmentOf(again), written);
        }
    }
    static uint32_t Native(uint8_t red, uint8_t green, uint8_t blue) {
        return KJ::GS()->ConvertRGBValueToNative(red, green, blue);
    }

    std::unique_ptr<vx::testing::FakeGraphicSystem::Install> mGraphics;
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXFontSys> mFonts{new cVXFontSys()};
    cKJAutoRefCount<cIVXFont> mFont;
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
    cKJAutoRefCount<cIVXScriptableControl> mVocabularyHolder;
};

} // namespace vx::scripttest
