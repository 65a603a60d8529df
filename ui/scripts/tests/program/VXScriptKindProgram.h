#pragma once

// The kinds' tests on the one real program start of this test program: the control factory as a service
// with DejaVu Sans 11 as its system and button fonts and DejaVu Sans 9 mapped to "main9", the UI-script
// service as a service with a resource factory of images and texts held in memory, and a legacy control
// kept for each test so that the shared vocabulary lives through the test and can take the words of kinds
// that other rows add. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace vx::scriptkinds {

constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kButtonFontID = 0x68963C54;
// The "main9" font, under an id of the tests' own.
constexpr uint32_t kMain9FontID = 0x7E570009;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kImageType = 0x856DDBAC;
constexpr uint32_t kStringType = 0x2026960B;

// Images and texts by resource key, as the application's factory serves them from its packages.
class MemoryResourceFactory final : public cIVXUIScriptServiceResourceFactory {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (--mRefCount == 0) {
            delete this;
            return 0;
        }
        return mRefCount;
    }
    cIVXBuffer* VXUIScriptLoadBuffer(const cVXPersistResourceKey& key) override {
        const auto found = mImages.find({key.group, key.instance});
        if (key.type != kImageType || found == mImages.end()) {
            return nullptr;
        }
        found->second->AddRef();
        return found->second;
    }
    cIVXString* VXUIScriptLoadString(const cVXPersistResourceKey& key) override {
        cKJString text;
        if (!VXUIScriptLoadString(key, text)) {
            return nullptr;
        }
        cKJString* copy = new cKJString(text);
        copy->AddRef();
        return copy;
    }
    bool VXUIScriptLoadString(const cVXPersistResourceKey& key, cIVXString& text) override {
        const auto found = mTexts.find({key.group, key.instance});
        if (key.type != kStringType || found == mTexts.end()) {
            return false;
        }
        text.FromChar(found->second.c_str());
        return true;
    }

    // An opaque ARGB image of one colour.
    void AddImage(uint32_t group, uint32_t instance, uint32_t width, uint32_t height, uint32_t argb) {
        cKJAutoRefCount<cVXBuffer> image(new cVXBuffer());
        image->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32});
        image->Lock(cIVXBuffer::kLockWrite);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                image->SetPixel(int32_t(x), int32_t(y), argb);
            }
        }
        image->Unlock(cIVXBuffer::kLockWrite);
        mImages[{group, instance}] = cKJAutoRefCount<cIVXBuffer>(image);
    }
    void AddText(uint32_t group, uint32_t instance, const std::string& text) {
        mTexts[{group, instance}] = text;
    }

private:
    uint32_t mRefCount = 0;
    std::map<std::pair<uint32_t, uint32_t>, cKJAutoRefCount<cIVXBuffer>> mImages;
    std::map<std::pair<uint32_t, uint32_t>, std::string> mTexts;
};

class KindProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sProgram = vx::testing::WindowProgram::Shared();
        if (sProgram == nullptr) {
            return;
        }
        static const bool sChained = [] {
            // The window library's director brings the controls' classes.
            KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
            return true;
        }();
        (void)sChained;
        sFactory = new cVXWinCtrlMgr();
        sFactory->AddRef();
        sProgram->Framework().AddSystemService(sFactory);
        KJ::ResetServiceCaches();
        sFactory->Init();
        sFontsReady = AddFont(11, {kSystemFontID, kButtonFontID}) && AddFont(9, {kMain9FontID});
        cKJAutoRefCount<cKJString> main9(new cKJString("main9"));
        sFactory->SetFontMapping(kMain9FontID, main9);
    }
    static void TearDownTestSuite() {
        if (sFactory != nullptr) {
            sFactory->Shutdown();
            sProgram->Framework().RemoveSystemService(sFactory);
            sFactory->Release();
            sFactory = nullptr;
            KJ::ResetServiceCaches();
        }
    }

    void SetUp() override {
        ASSERT_NE(sProgram, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        ASSERT_TRUE(sFontsReady) << "DejaVu Sans (fonts-dejavu-core) is needed";
        sProgram->Resume();
        main = sProgram->Manager()->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
        mService = new cVXUIScriptService();
        mResources = new MemoryResourceFactory();
        mService->SetResourceFactory(mResources);
        sProgram->Framework().AddSystemService(mService);
        KJ::ResetServiceCaches();
        mService->Init();
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                            mKeeper.AsPPVoidParam()));
        ASSERT_NE(mKeeper->GetControlVocabulary(), nullptr);
        AddBorrowedWords(mKeeper->GetControlVocabulary());
    }
    void TearDown() override {
        mKeeper = nullptr;
        if (mService != nullptr) {
            mService->Shutdown();
            sProgram->Framework().RemoveSystemService(mService);
            mService = nullptr;
            KJ::ResetServiceCaches();
        }
        mResources = nullptr;
    }

    // The words of the text editor's and the list box's rows that these kinds read, with the ids those
    // rows give them; once the rows are built the vocabulary already has them and keeps its first entries.
    static void AddBorrowedWords(cIVXScriptVocab* vocabulary) {
        vocabulary->AddTranslation("editable", 0x0400);
        vocabulary->AddTranslation("outlinecolor", 0x040C);
        vocabulary->AddTranslation("initselection", 0x0501);
    }

    // The set of a script run under the main window (held), or empty.
    cKJAutoRefCount<cIVXScriptableControlSet> Run(const std::string& script) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        *set.AsPPTypeParam() = mService->ExecuteScriptString(cKJString(script));
        return set;
    }
    // The written tag of the set's first control, or "" when it writes none.
    static std::string Fragment(cIVXScriptableControlSet* set, uint32_t index = 0) {
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        if (set == nullptr || set->GetSize() <= index ||
            !set->GetByIndex(index)->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam())) {
            return {};
        }
        cIVXString* fragment = nullptr;
        if (!legacy->GetScriptFragment(&fragment)) {
            return {};
        }
        std::string text = fragment->ToChar();
        fragment->Release();
        return text;
    }
    // The first window of the set as the interface, held; null when it does not answer.
    template <typename Interface> cKJAutoRefCount<Interface> As(cIVXScriptableControlSet* set) {
        cKJAutoRefCount<Interface> kind;
        cIVXWin* window = set != nullptr && set->GetSize() > 0 ? set->GetByIndexAsIVXWin(0) : nullptr;
        if (window != nullptr) {
            window->QueryInterface(Interface::kIID, kind.AsPPVoidParam());
        }
        return kind;
    }
    // The text of a tag written, read back and written again.
    std::pair<std::string, std::string> WrittenTwice(const std::string& tag) {
        auto first = Run(tag);
        const std::string once = Fragment(first);
        first = nullptr;
        auto second = Run(once);
        return {once, Fragment(second)};
    }
    static cIVXFont* Font(uint32_t id) { return sFactory->SystemFont(id); }
    // The window painted and read back: the screen is smaller than the window, so the window is moved
    // under the screen one piece at a time and each frame adds the piece it shows. Empty when a frame
    // does not have the screen's size.
    vx::testing::BackBufferPicture Picture(cIVXWin* window, int32_t width, int32_t height) {
        const int32_t screenWidth = int32_t(vx::testing::WindowProgram::kWidth);
        const int32_t screenHeight = int32_t(vx::testing::WindowProgram::kHeight);
        vx::testing::BackBufferPicture picture;
        picture.width = uint32_t(width);
        picture.height = uint32_t(height);
        picture.pixels.assign(size_t(width) * size_t(height), 0);
        for (int32_t top = 0; top < height; top += screenHeight) {
            for (int32_t left = 0; left < width; left += screenWidth) {
                window->VXWinMoveTo(-left, -top);
                main->SetBufferToDrawToRecursive();
                const vx::testing::BackBufferPicture frame = sProgram->Frame();
                EXPECT_EQ(frame.width, uint32_t(screenWidth));
                EXPECT_EQ(frame.height, uint32_t(screenHeight));
                if (frame.width != uint32_t(screenWidth) || frame.height != uint32_t(screenHeight)) {
                    return {};
                }
                for (int32_t y = 0; y < std::min(screenHeight, height - top); ++y) {
                    for (int32_t x = 0; x < std::min(screenWidth, width - left); ++x) {
                        picture.pixels[size_t(top + y) * size_t(width) + size_t(left + x)] =
                            frame.At(uint32_t(x), uint32_t(y));
                    }
                }
            }
        }
        window->VXWinMoveTo(0, 0);
        return picture;
    }

    static inline vx::testing::WindowProgram* sProgram = nullptr;
    static inline cVXWinCtrlMgr* sFactory = nullptr;
    static inline bool sFontsReady = false;
    cIVXWin* main = nullptr;
    // One reference, the fixture's; the framework's service table keeps none.
    cKJAutoRefCount<cVXUIScriptService> mService;
    cKJAutoRefCount<MemoryResourceFactory> mResources;
    cKJAutoRefCount<cIVXScriptableControl> mKeeper;

private:
    static bool AddFont(uint32_t size, std::initializer_list<uint32_t> ids) {
        cIVXFont* font =
            KJ::FO() != nullptr ? KJ::FO()->FontAcquire(cKJString(kDejaVuSans), size, 0, false) : nullptr;
        if (font == nullptr) {
            return false;
        }
        for (uint32_t id : ids) {
            sFactory->SetSystemFont(id, font);
        }
        font->Release();
        return true;
    }
};

} // namespace vx::scriptkinds
