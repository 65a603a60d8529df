/*
 * Runs scripts that build framed windows on the shared test program and checks the resulting
 * objects, and in one case the painted result as well. SetUp registers a control manager and a
 * resource manager with the framework, fills a temporary image package and starts the script
 * service; TearDown undoes this in reverse. The dialog is larger than the program's screen, so its
 * picture is put together from several frames. The pixel functions supply the images that the
 * script names by group and instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTempHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinGen.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tests/VXScriptFramesTestSupport.h"
#include "ui/views/VXWinFolders.h"

namespace {

constexpr uint32_t kWidth = 400;
constexpr uint32_t kHeight = 300;
// The same number stands in the script's font attribute, so the two have to change together.
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kBarFillColorID = 0xBB5B2EC6;
constexpr uint32_t kBarOutlineColorID = 0xBB5B2EC7;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Whether the module director already knows the class (another test of the program chained its director).
bool ClassKnown(uint32_t clsid) {
    // The enumeration takes a plain callback with a context pointer, so the wanted id and the
    // answer travel together in this struct and the lambda captures nothing.
    struct Search {
        uint32_t clsid;
        bool found;
    } search{clsid, false};
    KJGetCOMDllDirector()->EnumClassObjects(
        [](uint32_t each, uint32_t, void* context) {
            auto* wanted = static_cast<Search*>(context);
            // Once set, found stays set; a later class with another id must not clear it.
            wanted->found = wanted->found || each == wanted->clsid;
        },
        &search);
    return search.found;
}

// The dialog's background: a 30 x 30 frame whose border pieces (a third each way) differ from its middle, so
// an edge blit shows its corners unstretched.
uint32_t FrameImagePixel(uint32_t x, uint32_t y) {
    // Pixel (15,15) lies in the flat middle. Pixel (9,15) is border, and since (9 + 15) % 4 is 0
    // it takes the darker of the two diagonal stripe colours. A stretched corner would widen the
    // stripes and show up in the picture.
    const bool border = x < 10 || x >= 20 || y < 10 || y >= 20;
    if (!border) {
        return 0xE0E4EC;
    }
    return ((x + y) % 4 < 2) ? 0x30507A : 0x5A7AA6;
}

// The tabs' outline: the left half the normal look, the right half the selected one.
uint32_t OutlinePixel(uint32_t x, uint32_t y) {
    // Taking x modulo 32 gives both halves of the 64 pixel image their own dark left, right and
    // top lines, while the bottom row stays open. For example, x = 40 gives local 8 and the
    // selected fill, and x = 63 gives local 31 and a dark edge.
    const uint32_t local = x % 32;
    if (local == 0 || local == 31 || y == 0) {
        return 0x303030;
    }
    return x < 32 ? 0x9090A0 : 0xF8F0C0;
}

// The image pairs {e1,e2} and {e1,e3} are hexadecimal and match the keys 0xE1, 0xE2 and 0xE3 of
// the package made in SetUp. The first number of each bluebar and of the divider is the id of the
// child window it creates, which the test looks up again as 201, 202 and 203.
const char* const kDialogScript =
    "<LEGACY clsid=VXWinGen id=100 area=(0,0,400,300) caption=\"Frames and folders\" image={e1,e2} "
    "blttype=edge gutters=(6,6) bluebar=\"(201,12,60,388,66)\" bluebar=\"(202,12,262,388,270)\" "
    "divider=\"(203,150)\" winflag_pbuff=0 winflag_pbufftrans=0 winflag_pbufferase=0>"
    "<children>"
    "<LEGACY clsid=VXWinFolders id=101 area=(12,90,388,130) font=0x68963C4C image={e1,e3} "
    "listelement=\"Face\" listelement=\"Hair\" listelement=\"Clothes\" winflag_pbuff=0 winflag_pbufftrans=0 "
    "winflag_pbufferase=0>"
    "</children>";

class VXUIScriptFrameDialogPicture : public ::testing::Test {
protected:
    void SetUp() override {
        mProgram = vx::testing::WindowProgram::Shared();
        ASSERT_NE(mProgram, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        // The script classes and the window classes are looked up separately, because an earlier
        // test in the same process may have chained the first without the second. The nested
        // windows test does just that.
        if (!ClassKnown(cVXUIScriptService::kCLSID)) {
            KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        }
        if (!ClassKnown(cVXWinGen::kCLSID)) {
            KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
        }
        main = mProgram->Manager()->GetMainWindow();
        ASSERT_NE(main, nullptr);
        // The main window belongs to the shared program, so its area is set here instead of
        // relying on what an earlier test left.
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);

        // The manager is registered and the cached services are reset before Init, and the font
        // system is fetched through KJ::FO() after that. Keep this order when adding services.
        mProgram->Framework().AddSystemService(mFactory);
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mFactory->Init());
        ASSERT_NE(KJ::FO(), nullptr);
        cIVXFont* font = KJ::FO()->FontAcquire(cKJString(kDejaVuSans), 11, 0, false);
        ASSERT_NE(font, nullptr) << kDejaVuSans;
        mFactory->SetSystemFont(kSystemFontID, font);
        // Gives back the reference from FontAcquire once the manager has been handed the font.
        font->Release();
        // The colours of the title bar, the bars and the dividers.
        mFactory->SetDefaultColor(kBarFillColorID, 70, 100, 150);
        mFactory->SetDefaultColor(kBarOutlineColorID, 220, 226, 240);

        mProgram->Framework().AddSystemService(mResources);
        KJ::ResetServiceCaches();
        // Both images have to be in the package before a script runs, since the script refers to
        // them by key alone. The 30 x 30 frame and the 64 x 20 tab strip match the sizes their
        // pixel functions assume.
        vx::scripttest::AddImagePackage(mResources, mDir / "dialog.package",
                                        {{cVXPersistResourceKey(vx::scripttest::kImageType, 0xE1, 0xE2, 0),
                                          vx::testing::BitmapFile(30, 30, FrameImagePixel)},
                                         {cVXPersistResourceKey(vx::scripttest::kImageType, 0xE1, 0xE3, 0),
                                          vx::testing::BitmapFile(64, 20, OutlinePixel)}});
        mService = new cVXUIScriptService();
        mService->Init();
        mWords = std::make_unique<vx::scripttest::BorrowedListBoxWords>();
        ASSERT_TRUE(mWords->Ready());
    }
    void TearDown() override {
        mWords.reset();
        // TearDown also runs after a failed assertion in SetUp, which may have stopped before the
        // service was created.
        if (mService != nullptr) {
            mService->Shutdown();
        }
        mResources->Shutdown();
        mProgram->Framework().RemoveSystemService(mResources);
        mFactory->Shutdown();
        mProgram->Framework().RemoveSystemService(mFactory);
        KJ::ResetServiceCaches();
    }

    cKJAutoRefCount<cIVXScriptableControlSet> Run(const std::string& script) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        *set.AsPPTypeParam() = mService->ExecuteScriptString(cKJString(script));
        return set;
    }

    // The window painted and read back piece by piece: the screen is smaller than the window, so the window
    // is moved under the screen one piece at a time and each frame adds the part it shows.
    vx::testing::BackBufferPicture Picture(cIVXWin* window, uint32_t width, uint32_t height) {
        // The window moves by negative offsets, so the part starting at (left, top) lands at the
        // screen's origin. With a 160 x 120 screen, the 400 x 300 dialog takes three columns (0,
        // 160, 320) by three rows (0, 120, 240), which makes nine frames.
        vx::testing::BackBufferPicture picture;
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(size_t(width) * height, 0);
        const uint32_t screenWidth = vx::testing::WindowProgram::kWidth;
        const uint32_t screenHeight = vx::testing::WindowProgram::kHeight;
        for (uint32_t top = 0; top < height; top += screenHeight) {
            for (uint32_t left = 0; left < width; left += screenWidth) {
                window->VXWinMoveTo(-int32_t(left), -int32_t(top));
                main->SetBufferToDrawToRecursive();
                const vx::testing::BackBufferPicture frame = mProgram->Frame();
                EXPECT_EQ(frame.width, screenWidth);
                // The function returns a value, so a fatal gtest assertion cannot be used here. A
                // frame of the wrong size ends the work with an empty picture, and the copy loop
                // below never reads outside a frame.
                if (frame.width != screenWidth || frame.height != screenHeight) {
                    return {};
                }
                // The last row and column of pieces are cut to what is left of the window: at left
                // = 320 of 400, 80 columns are copied instead of 160. The target index is in
                // window coordinates, so x = 5, y = 2 of the piece at (160,120) goes to 122 * 400
                // + 165 = 48965.
                for (uint32_t y = 0; y < std::min(screenHeight, height - top); ++y) {
                    for (uint32_t x = 0; x < std::min(screenWidth, width - left); ++x) {
                        picture.pixels[size_t(top + y) * width + left + x] = frame.At(x, y);
                    }
                }
            }
        }
        window->VXWinMoveTo(0, 0);
        return picture;
    }

    vx::testing::WindowProgram* mProgram = nullptr;
    cIVXWin* main = nullptr;
    // Members are destroyed in reverse order, so the folder holding the package file outlives the
    // resource manager declared after it.
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXWinCtrlMgr> mFactory{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXUIScriptService> mService;
    std::unique_ptr<vx::scripttest::BorrowedListBoxWords> mWords;
};

TEST_F(VXUIScriptFrameDialogPicture, AFramedDialogWithBarsADividerAndFoldersMatchesItsPicture) {
    auto set = Run(kDialogScript);
    ASSERT_NE(set, nullptr);
    // The set counts the two scripted controls, 100 and 101. The bars and the divider come from
    // attributes, so they are checked further down as children of the dialog.
    ASSERT_EQ(set->GetSize(), 2u);
    cIVXWin* dialog = set->GetByIDAsIVXWin(100);
    ASSERT_NE(dialog, nullptr);
    auto* framed = dynamic_cast<cVXWinGen*>(dialog);
    ASSERT_NE(framed, nullptr);
    EXPECT_NE(framed->GetTitleBar(), nullptr);
    // Starts at a value that differs from the expected type, so a call that leaves it untouched
    // cannot pass by chance.
    int32_t type = -1;
    cIVXBuffer* image = nullptr;
    framed->GetBackgroundBitmap(type, image);
    EXPECT_EQ(type, cIVXWinGen::kBGBltEdge);
    ASSERT_NE(image, nullptr) << "the background comes from the test package";
    for (uint32_t bar : {201u, 202u, 203u}) {
        EXPECT_TRUE(dialog->ChildExists(bar)) << bar;
    }
    cKJAutoRefCount<cIVXWinFolders> folders;
    ASSERT_TRUE(set->GetByIDAsIVXWin(101)->QueryInterface(cIVXWinFolders::kIID, folders.AsPPVoidParam()));
    uint32_t count = 0;
    folders->GetCount(count);
    EXPECT_EQ(count, 3u);
    EXPECT_NE(folders->GetOutlineBmp(), nullptr);
    vx::testing::ExpectPicture(Picture(dialog, kWidth, kHeight), "frame_dialog");
    set = nullptr;
}

TEST_F(VXUIScriptFrameDialogPicture, TitlebarNoLeavesTheTitleBarOut) {
    // Both windows have the same caption and area and differ in the titlebar attribute, so the
    // missing title bar can be put down to that attribute. The absence is checked in three ways:
    // the pointer, the child window and the flag.
    auto set = Run("<LEGACY clsid=VXWinGen id=1 area=(0,0,100,80) caption=\"a\">"
                   "<LEGACY clsid=VXWinGen id=2 area=(0,0,100,80) caption=\"a\" titlebar=no>");
    ASSERT_NE(set, nullptr);
    auto* with = dynamic_cast<cVXWinGen*>(set->GetByIDAsIVXWin(1));
    auto* without = dynamic_cast<cVXWinGen*>(set->GetByIDAsIVXWin(2));
    ASSERT_NE(with, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_NE(with->GetTitleBar(), nullptr);
    EXPECT_TRUE(with->ChildExists(cIVXWinGen::kWinGenTitleBarID));
    EXPECT_EQ(without->GetTitleBar(), nullptr);
    EXPECT_FALSE(without->ChildExists(cIVXWinGen::kWinGenTitleBarID));
    EXPECT_TRUE(without->GetWinGenFlag(cIVXWinGen::kWinGenNoTitleBar));
    set = nullptr;
}

} // namespace
