/*
 * Runs the program's SetupWindowControlManager against the sample installation and checks what it
 * leaves in the control factory: fonts, font names, colours, texts and bitmaps. The fixture writes
 * the application data and registers the text package a single time per process, so tests share
 * the files, the resource manager and the factory. A test that has to prove that a value comes
 * from the set-up clears it first, runs the set-up and then reads it back. Tests that change the
 * installation put it back and run the set-up once more. Drawn turns a font into pixels, so that
 * pictures can be compared instead of names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/tools/QVSampleUIData.h"
#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "draw/fonts/VXBufferFontRenderer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXTestData.h"
#include "text/KJVariantInterface.h"
#include "ui/scripts/VXScriptInterfaces.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// The window-control set-up on the sample installation, with the program's real font system, control
// factory, UI-script service and image factory.
namespace {

namespace fs = std::filesystem;
using namespace nQVSampleGame::nUIData;

// The application is asked for this folder by id; the locale test writes its own FontStyle.ini and
// font file there.
constexpr uint32_t kLocaleFontFolder = 0xEC4F2A83;
constexpr uint32_t kLocaleFolder = 0x6CD89F8D;
constexpr uint32_t kPasswordFont = 0xAD76C7CB;

// Takes every segment of the resource manager that holds the key out for the object's life, and puts them
// back in front in their order.
class SegmentsAside {
public:
    // Each round finds the first segment with the key and unregisters it, so that the next search
    // reaches the one behind it. With A and B holding the key, the rounds take A, then B, and the
    // third search fails, leaving mSegments as A, B.
    explicit SegmentsAside(const cVXPersistResourceKey& key) {
        for (cIVXPersistDBSegment* found = nullptr; KJ::RM()->FindDBSegment(key, &found);) {
            mSegments.emplace_back(found);
            found->Release(); // the holder keeps the reference FindDBSegment gave
            // The search would return the same segment for ever if it stayed registered, so a
            // refused removal ends the loop.
            if (!KJ::RM()->UnregisterDBSegment(found)) {
                break;
            }
        }
    }
    ~SegmentsAside() {
        // Walks backwards, so that for A, B the manager is given B and then A, the reverse of the
        // order in which they were taken.
        for (auto segment = mSegments.rbegin(); segment != mSegments.rend(); ++segment) {
            KJ::RM()->RegisterDBSegment(*segment);
        }
    }
    // A copy would register the same segments a second time in its destructor.
    SegmentsAside(const SegmentsAside&) = delete;
    SegmentsAside& operator=(const SegmentsAside&) = delete;

    // In the order the resource manager held them.
    const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& Segments() const { return mSegments; }

private:
    // These references keep the segments alive, and readable through Segments(), while the
    // resource manager does not hold them.
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mSegments;
};

// The sample's application data, with its UI-text package as a segment of the resource manager, as the
// start-up opens it.
class JQAppFWWindowControls : public JQAppFWProgram {
protected:
    void SetUp() override {
        JQAppFWProgram::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be asked for before the program is used.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(KJ::WCM(), nullptr);
        ASSERT_NE(KJ::FO(), nullptr);
        // The initialiser runs for the first test of the process only. Later tests see the stored
        // result, so a failed write fails each of them here instead of being tried again.
        static bool sWritten = [this] {
            const nQVSampleGame::tLayout& layout = program->Layout();
            // The locale folder, as the start-up registers it for the current language.
            program->App().RegisterDir(kLocaleFolder, 0, layout.localeDir.c_str(), false);
            if (!nQVSampleGame::WriteApplicationData(layout)) {
                return false;
            }
            // The chain stops at the first step that fails, so the package is registered only once
            // it is open. The second argument of Open is false for reading; the bitmap test passes
            // true where it writes records.
            cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
            return package->Init() &&
                   package->SetPath(cKJString((layout.gameDataDir + kUITextPackage).c_str())) &&
                   package->Open(true, false) && KJ::RM() != nullptr && KJ::RM()->RegisterDBSegment(package);
        }();
        ASSERT_TRUE(sWritten);
    }

    // Every style of the sample's file removed from the control factory.
    static void ForgetStyles() {
        // A null font and a null name clear both tables for the id, so whatever a test finds
        // afterwards was put there by the set-up it ran. Ids outside kFontStyles, such as those of
        // the locale test, are not touched.
        for (const tFontStyle& style : kFontStyles) {
            KJ::WCM()->SetSystemFont(style.id, nullptr);
            KJ::WCM()->SetFontMapping(style.id, nullptr);
        }
    }

    // Gives "(none)" for an id without a name, so that a missing mapping shows up as a readable
    // mismatch and can be compared like any other name.
    static std::string Mapping(uint32_t id) {
        cIVXString* name = KJ::WCM()->GetFontMapping(id);
        return name != nullptr ? std::string(name->Data(), name->Strlen()) : std::string("(none)");
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the caller
    // checks for an empty result. File names are appended directly, so the path has to end with a
    // separator.
    std::string LocaleFontFolder() {
        cKJString folder;
        EXPECT_TRUE(program->App().Dir(kLocaleFontFolder, &folder, false, false));
        return folder.ToChar();
    }
};

TEST_F(JQAppFWWindowControls, EveryStyleOfTheFileIsASystemFontUnderItsName) {
    ForgetStyles();
    program->App().SetupWindowControlManager();
    for (const tFontStyle& style : kFontStyles) {
        SCOPED_TRACE(style.name);
        EXPECT_NE(KJ::WCM()->SystemFont(style.id), nullptr);
        EXPECT_EQ(Mapping(style.id), style.name);
        // The mapping is checked in both directions: the id gives the name above, and the name has
        // to give the same id here.
        cKJString name(style.name);
        EXPECT_EQ(uint32_t(KJ::WCM()->GetFontMappingID(&name)), style.id);
    }
}

TEST_F(JQAppFWWindowControls, AUIScriptNamesAStyleByItsName) {
    program->App().SetupWindowControlManager();
    void* out = nullptr;
    ASSERT_TRUE(
        KJGetFramework()->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID, &out));
    cKJAutoRefCount<cIVXUIScriptService> service(static_cast<cIVXUIScriptService*>(out));
    // The holder has taken a reference of its own, so the one that came with the service call is
    // given back.
    service->Release();
    struct Case {
        const char* name;
        uint32_t id;
    };
    for (const Case& c :
         {Case{"tiptitle", 0xE9C86C9D}, Case{"main9", 0x7F5A2009}, Case{"password", kPasswordFont}}) {
        SCOPED_TRACE(c.name);
        // For main9 the script is <LEGACY clsid=VXWinText id=7 font=main9>. The id 7 is what the
        // lookup below uses to find the window.
        const std::string script = std::string("<LEGACY clsid=VXWinText id=7 font=") + c.name + ">";
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        *set.AsPPTypeParam() = service->ExecuteScriptString(cKJString(script.c_str()));
        ASSERT_NE(set, nullptr);
        cIVXWin* window = set->GetByIDAsIVXWin(7);
        ASSERT_NE(window, nullptr);
        cKJAutoRefCount<cIVXVariant> font;
        // The parameter is read back as a number, so the test passes only if the script service
        // replaced the name with the style's id.
        ASSERT_TRUE(window->GetParam(0xFAA3BE85, font.AsPPTypeParam()));
        uint32_t id = 0;
        ASSERT_TRUE(font->GetValUint32(id)) << "the name did not resolve to a number";
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(JQAppFWWindowControls, ALocaleFolderWithItsOwnStyleFileReplacesTheFirst) {
    const std::string folder = LocaleFontFolder();
    ASSERT_FALSE(folder.empty());
    // The folder, the font and the style file must all be in place before the set-up runs, since
    // it reads them then.
    fs::create_directories(folder);
    fs::copy_file(vx::testing::DataPath("VNLocaleDot.ttf"), folder + "VNLocaleDot.ttf",
                  fs::copy_options::overwrite_existing);
    {
        // Binary mode keeps the \r\n line ends exactly as written.
        FILE* file = std::fopen((folder + "FontStyle.ini").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A style on the locale's own font, one on a font of the first folder, and one that finds no font.
        std::fputs("[Font Styles]\r\nlocaledot=VN Locale Dot,12,aa=color,0x7F5A20F1\r\n"
                   "localesans=VN Password,10,,0x7F5A20F2\r\nbroken=,,,\r\n",
                   file);
        std::fclose(file);
    }
    // With the first file's styles cleared, any of them that is set afterwards would show that the
    // first file was read as well.
    ForgetStyles();
    program->App().SetupWindowControlManager();
    // Removed right after the set-up, so that the last set-up of this test finds only the first
    // folder's style file again.
    fs::remove_all(folder);

    EXPECT_EQ(Mapping(0x7F5A20F1), "localedot");
    EXPECT_EQ(Mapping(0x7F5A20F2), "localesans");
    EXPECT_NE(KJ::WCM()->SystemFont(0x7F5A20F1), nullptr);
    EXPECT_NE(KJ::WCM()->SystemFont(0x7F5A20F2), nullptr);
    // The broken line carries no id to look up, so it is searched for by name; 0 is the answer for
    // a name that is not mapped.
    cKJString broken("broken");
    EXPECT_EQ(KJ::WCM()->GetFontMappingID(&broken), 0) << "a style without a font was registered";
    // The locale's style file takes the place of the first one as a whole. The two are not merged,
    // so the styles of the first stay unset.
    for (const tFontStyle& style : kFontStyles) {
        SCOPED_TRACE(style.name);
        EXPECT_EQ(KJ::WCM()->SystemFont(style.id), nullptr);
    }
    // Fonts behave differently from styles: those of the locale folder are added, and those of the
    // first folder stay available.
    EXPECT_TRUE(KJ::FO()->IsFontAvailable(cKJString("VN Locale Dot"), 0, 0));
    EXPECT_TRUE(KJ::FO()->IsFontAvailable(cKJString(kPasswordFontFamily), 0, 0));
    // ForgetStyles does not know these two ids, so their fonts are cleared by hand. The set-up
    // after it brings back the sample's own styles for the tests that follow.
    KJ::WCM()->SetSystemFont(0x7F5A20F1, nullptr);
    KJ::WCM()->SetSystemFont(0x7F5A20F2, nullptr);
    program->App().SetupWindowControlManager();
}

TEST_F(JQAppFWWindowControls, AnUnreadableStyleLineIsSkipped) {
    // The value has the form of a style line after its equals sign. It has a valid id but no font,
    // so a style registered in spite of the false result would show under that id below.
    EXPECT_FALSE(nPendra::SetFontStyle(cKJString("nothing"), cKJString(",,,0x7F5A20F3")));
    EXPECT_FALSE(nPendra::SetFontStyle(cKJString("empty"), cKJString("")));
    EXPECT_EQ(KJ::WCM()->SystemFont(0x7F5A20F3), nullptr);
    EXPECT_EQ(Mapping(0x7F5A20F3), "(none)");
    // A missing style file reads nothing and leaves the holder empty.
    EXPECT_FALSE(nPendra::LoadFontStyles(cKJString("/nonexistent/FontStyle.ini"), &program->App()));
    EXPECT_EQ(nPendra::FontStyleVocabulary(), nullptr);
}

// The text drawn in the font into a buffer of one colour, as ARGB words.
constexpr uint32_t kBackground = 0xFF336699;
// Returns 64 * 24 = 1536 pixels row by row, so two results are equal only when the pictures match
// in every pixel. The font belongs to the control factory and is used by other code too, which is
// why its renderer and antialiasing are restored before returning.
std::vector<uint32_t> Drawn(cIVXFont* font, const char* text) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(64, 24, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
    buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    buffer->Fill(kBackground);
    buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    // Drawn into memory by the buffer renderer; the program's own renderer draws on the device.
    cKJAutoRefCount<cIVXFontRenderer> before(font->GetRenderer());
    cKJAutoRefCount<cVXBufferFontRenderer> renderer(new cVXBufferFontRenderer());
    // The holder named before keeps the old renderer alive while the font uses this one.
    font->SetRenderer(renderer);
    // Monochrome, so that the picture needs no palette of the screen's colours.
    const int32_t antialiasing = font->GetAntialiasing();
    font->SetAntialiasing(cIVXFont::kAntialiasNone);
    // The 3 fits the callers' texts, which are three characters long.
    EXPECT_TRUE(font->DrawTextLine(static_cast<cIVXBuffer*>(buffer.operator cVXBuffer*()), 2, 2, text, 3,
                                   0xFF000000, kDefaultFontColor, nullptr, nullptr));
    font->SetRenderer(before);
    font->SetAntialiasing(antialiasing);
    std::vector<uint32_t> pixels;
    buffer->Lock(cIVXBuffer::kLockReadPixels);
    for (uint32_t y = 0; y < 24; ++y) {
        // A row starts at y times the stride, counted in bytes. The stride may be larger than 64 *
        // 4 = 256, so the rows are copied one by one and any padding is left out.
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(buffer->GetColorSurfaceBits()) +
                                              ptrdiff_t(y) * buffer->GetColorSurfaceStride());
        pixels.insert(pixels.end(), row, row + 64);
    }
    buffer->Unlock(cIVXBuffer::kLockReadPixels);
    return pixels;
}

TEST_F(JQAppFWWindowControls, ThePasswordFontDrawsEveryCharacterAsTheSameDot) {
    program->App().SetupWindowControlManager();
    cIVXFont* font = KJ::WCM()->SystemFont(kPasswordFont);
    ASSERT_NE(font, nullptr);
    cKJString family;
    font->GetName(family);
    EXPECT_STREQ(family.ToChar(), kPasswordFontFamily);
    const std::vector<uint32_t> letters = Drawn(font, "Ab9");
    EXPECT_EQ(letters, Drawn(font, "xyz"));
    // Two empty pictures would be equal as well, so the pixels that differ from the background are
    // counted. Three dots of four pixels make 12, and the picture must have more than that.
    size_t inked = 0;
    for (uint32_t pixel : letters) {
        inked += pixel != kBackground ? 1 : 0;
    }
    EXPECT_GT(inked, 12u) << "nothing was drawn";
    // Another style's font draws the two texts apart.
    cIVXFont* sans = KJ::WCM()->SystemFont(0x68963C4C);
    // This is the counter-check: with an ordinary font the same two texts must differ, otherwise
    // the equality above would say nothing about the password font.
    ASSERT_NE(sans, nullptr);
    EXPECT_NE(Drawn(sans, "Ab9"), Drawn(sans, "xyz"));
}

TEST_F(JQAppFWWindowControls, DefaultColoursAndTexts) {
    program->App().SetupWindowControlManager();
    struct Color {
        uint32_t id;
        uint8_t red, green, blue;
    };
    const Color colors[] = {
        {0xBB5B2EC6, 124, 144, 255}, {0xBB5B2EC7, 168, 180, 255}, {0x08963F6C, 255, 0, 255},
        {0x68963F6F, 218, 221, 255}, {0xC8963F7A, 255, 255, 255}, {0xA8963FB2, 255, 255, 255},
        {0x88963FB4, 26, 32, 107},   {0x28963FBC, 255, 255, 255}, {0x08963FB9, 160, 160, 160},
        {0xA8963FAD, 127, 136, 255}, {0x08963FAF, 255, 242, 255},
    };
    for (const Color& c : colors) {
        SCOPED_TRACE(c.id);
        // No expected component is 1, so a component that the call leaves alone is noticed.
        // Starting from 0 would hide that for the green of 255, 0, 255.
        uint8_t red = 1, green = 1, blue = 1;
        KJ::WCM()->DefaultColor(c.id, red, green, blue);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(green, c.green);
        EXPECT_EQ(blue, c.blue);
    }
    struct Text {
        uint32_t id;
        const char* text;
    };
    const Text texts[] = {
        {0x5377BE31, "..."}, {0x53018146, "OK"},    {0x53018147, "Cancel"}, {0x53018148, "Yes"},
        {0x53018149, "No"},  {0x5301814A, "Retry"}, {0x5301814B, "Ignore"}, {0x5301814C, "Abort"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        cIVXString* text = KJ::WCM()->DefaultText(t.id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text->Data(), text->Strlen()), t.text);
    }
}

TEST_F(JQAppFWWindowControls, TheSystemBitmapsAreSetAndAMissingOneIsSkipped) {
    const uint32_t bitmaps[] = {0xE2B14588, 0xE8963EC7, 0xE2B14589};
    for (uint32_t id : bitmaps) {
        // Cleared first, so that an image found below was set by this run of the set-up and not by
        // an earlier one.
        KJ::WCM()->SetSystemBMP(id, nullptr);
    }
    program->App().SetupWindowControlManager();
    // In the order of bitmaps: 0xE2B14588 is 32 wide, 0xE8963EC7 is 16 and 0xE2B14589 is 48.
    const uint32_t widths[] = {32, 16, 48};
    for (size_t i = 0; i < std::size(bitmaps); ++i) {
        SCOPED_TRACE(bitmaps[i]);
        cIVXBuffer* image = KJ::WCM()->SystemBMP(bitmaps[i]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), widths[i]);
    }
    // The scroll bar's image taken out of the package: the other two are set again. Every segment that holds
    // it is set aside (a fixture of another test may have registered the same package once more).
    const cVXPersistResourceKey scrollbar(kImageType, kImageGroup, 0xE2B14581);
    // Cleared again, since the image set by the first run would otherwise still be there when its
    // record is missing.
    for (uint32_t id : bitmaps) {
        KJ::WCM()->SetSystemBMP(id, nullptr);
    }
    {
        // The inner scope decides when the segments return: at its end, before the last set-up,
        // and also when an ASSERT leaves the test early.
        SegmentsAside aside(scrollbar);
        ASSERT_FALSE(aside.Segments().empty());
        // Borrowed from aside. It is no longer registered, but its records can still be read
        // directly.
        cIVXPersistDBSegment* segment = aside.Segments().front();
        // The same package without the one record, as a segment of its own.
        const std::string path = program->Layout().gameDataDir + "Res/Text/uitext-less.package";
        // A file left by an earlier run could still hold the record that has to be missing.
        fs::remove(path);
        cKJAutoRefCount<cVXDBSegmentPackedFile> less(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(less->Init() && less->SetPath(cKJString(path.c_str())) && less->Open(true, true));
        // Copies the records listed in kImages except instance 0xE2B14581, which is the picture
        // behind the system bitmap 0xE8963EC7.
        for (const tImage& image : kImages) {
            if (image.instance == 0xE2B14581) {
                continue;
            }
            const cVXPersistResourceKey key(kImageType, kImageGroup, image.instance);
            std::vector<uint8_t> bytes(segment->GetRecordSize(key));
            // Goes in as the room in the buffer and comes back as the bytes read, so the
            // comparison below catches a short read.
            uint32_t size = uint32_t(bytes.size());
            ASSERT_FALSE(bytes.empty());
            segment->ReadRecord(key, bytes.data(), size);
            ASSERT_EQ(size, bytes.size());
            ASSERT_TRUE(less->WriteRecord(key, bytes.data(), uint32_t(bytes.size())));
        }
        ASSERT_TRUE(less->Close() && less->Open(true, false));
        ASSERT_TRUE(KJ::RM()->RegisterDBSegment(less));
        program->App().SetupWindowControlManager();
        EXPECT_NE(KJ::WCM()->SystemBMP(0xE2B14588), nullptr);
        // Only the bitmap whose record is missing stays null. The one after it in the list is
        // still set, so a missing picture does not end the set-up.
        EXPECT_EQ(KJ::WCM()->SystemBMP(0xE8963EC7), nullptr);
        EXPECT_NE(KJ::WCM()->SystemBMP(0xE2B14589), nullptr);
        // Taken out before the original segments return, so that later lookups do not meet the
        // reduced package.
        KJ::RM()->UnregisterDBSegment(less);
    }
    program->App().SetupWindowControlManager();
    EXPECT_NE(KJ::WCM()->SystemBMP(0xE8963EC7), nullptr);
}

} // namespace
