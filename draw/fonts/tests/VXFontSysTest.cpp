#include "draw/fonts/VXFontSys.h"

#include <gtest/gtest.h>

#include <set>

#include "FontTestSupport.h"
#include "draw/fonts/VXBufferFontRenderer.h"
#include "draw/fonts/VXFont.h"
#include "framework/KJAutoRefCount.h"
#include "TextTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using namespace vx::fonttest;

// The same string is used to add a file and to recognise it later, so the two must be built the
// same way.
std::string Family(const std::string& file) {
    return vx::testing::DataPath("families/" + file);
}

// Dereferences the font unchecked, so it must not be null.
std::string PathOf(cIVXFont* font) {
    cKJString path;
    font->GetFilePath(path);
    return path;
}

// A font system on the stack, shut down when it goes.
struct FontSystem {
    cVXFontSys* sys = new cVXFontSys();
    FontSystem() {
        // This is the reference that the destructor gives back.
        sys->AddRef();
        sys->Init();
    }
    ~FontSystem() { sys->Release(); }
    // ASSERT_TRUE leaves this function but not the test that called it: after a file that fails,
    // the rest of the list is not added and the test runs on.
    void Add(std::initializer_list<const char*> files) {
        for (const char* file : files) {
            ASSERT_TRUE(sys->AddFont(cKJString(Family(file)))) << file;
        }
    }
    // Asks for a proportional font, so a test that wants fixed pitch calls FontAcquire itself. The
    // caller owns a reference to the result and must give it back.
    cIVXFont* Acquire(const char* names, uint32_t style = 0, bool shared = true, uint32_t size = 12) {
        return sys->FontAcquire(cKJString(names), cIVXFont::kTypeProportional, size, style, shared);
    }
};

TEST(VXFontSys, RegistersEachFileOnceWithItsNameStyleAndPitch) {
    FontSystem fonts;
    EXPECT_TRUE(fonts.sys->AddFont(cKJString(Family("fixture-bolditalic.ttf"))));
    // A path already registered is refused, and so are a missing file and a script that is no
    // font. That leaves the two records counted below.
    EXPECT_FALSE(fonts.sys->AddFont(cKJString(Family("fixture-bolditalic.ttf"))));
    EXPECT_TRUE(fonts.sys->AddFont(cKJString(kDejaVuMono)));
    EXPECT_FALSE(fonts.sys->AddFont(cKJString("/nonexistent/font.ttf")));
    EXPECT_FALSE(fonts.sys->AddFont(cKJString(vx::testing::DataPath("make_fonts.py"))));

    // With no array the call returns how many records exist. With one it returns how many it
    // wrote: 1 with room for one, 2 with room for three.
    EXPECT_EQ(fonts.sys->EnumerateFontInfo(nullptr, 0), 2u);
    cIVXFontSys::FontInfo records[3];
    records[1].style = 77;
    ASSERT_EQ(fonts.sys->EnumerateFontInfo(records, 1), 1u);
    EXPECT_EQ(records[1].style, 77u); // only one record written
    ASSERT_EQ(fonts.sys->EnumerateFontInfo(records, 3), 2u);
    // In path order: DejaVu's /usr path sorts before the test data's.
    const bool dejaVuFirst = kDejaVuMono < Family("fixture-bolditalic.ttf");
    // Where the test data lies depends on the machine, so the two indices follow from comparing
    // the paths.
    const cIVXFontSys::FontInfo& mono = records[dejaVuFirst ? 0 : 1];
    const cIVXFontSys::FontInfo& fixture = records[dejaVuFirst ? 1 : 0];
    EXPECT_STREQ(mono.name, "DejaVu Sans Mono");
    EXPECT_EQ(mono.type, cIVXFont::kTypeFixedPitch);
    EXPECT_EQ(mono.style, 0u);
    EXPECT_STREQ(fixture.name, "Fixture");
    EXPECT_EQ(fixture.type, cIVXFont::kTypeProportional);
    EXPECT_EQ(fixture.style, cIVXFont::kStyleBold | cIVXFont::kStyleItalic);

    // Names match whatever their case, but the style has to fit: 3 finds the bold italic file and
    // 1 does not.
    EXPECT_TRUE(fonts.sys->IsFontAvailable(cKJString("FIXTURE"), 0, 3));
    EXPECT_FALSE(fonts.sys->IsFontAvailable(cKJString("fixture"), 0, 1));
    EXPECT_FALSE(fonts.sys->IsFontAvailable(cKJString("Helvetica"), 0, 0));
}

TEST(VXFontSys, AddsTheFontFilesOfAFolder) {
    vx::testing::TempDir folder;
    for (const char* file : {"helvetica.ttf", "times.ttf", "fixture-bold.ttf"}) {
        WriteBytes(folder / file, vx::testing::ReadFileBytes(Family(file)));
    }
    // Starts with the TrueType signature and has the right extension, but there is no font behind
    // it. Neither this file nor the text file counts towards the 3.
    WriteBytes(folder / "broken.ttf", {0, 1, 0, 0, 9, 9, 9});
    WriteBytes(folder / "notes.txt", {'h', 'i'});
    FontSystem fonts;
    EXPECT_EQ(fonts.sys->AddAllFontsFromDirectory(cKJString(folder.Path())), 3u);
    EXPECT_EQ(fonts.sys->EnumerateFontInfo(nullptr, 0), 3u);
    // The three good files are registered by now, so a second pass adds nothing.
    EXPECT_EQ(fonts.sys->AddAllFontsFromDirectory(cKJString(folder.Path())), 0u);
}

TEST(VXFontSys, TypesFilesByExtensionThenByTheirFirstBytes) {
    vx::testing::TempDir folder;
    std::vector<uint8_t> trueType = {0x00, 0x01, 0x00, 0x00};
    // The length matters: the same four bytes alone, as short.bin below, give 0.
    trueType.resize(32, 'x');
    std::vector<uint8_t> postScript(32, ' ');
    // The marker takes 14 bytes from offset 10, which shows that it is found without standing at
    // the very start.
    std::copy_n("%!PS-AdobeFont", 14, postScript.begin() + 10);
    std::vector<uint8_t> collection = {'t', 't', 'c', 'f'};
    collection.resize(32, 0);
    // A row without bytes writes no file. The first four are therefore typed by extension alone,
    // whatever its case, while missing.bin has neither a known extension nor content to read and
    // gives 0.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t expected;
    } cases[] = {
        {"a.TTF", {}, 1},
        {"a.ttc", {}, 4},
        {"a.OTF", {}, 4},
        {"a.pfb", {}, 2},
        {"tt.bin", trueType, 1},
        {"ps.bin", postScript, 2},
        {"tc.bin", collection, 4},
        {"short.bin", {0x00, 0x01, 0x00, 0x00}, 0},
        {"other.bin", std::vector<uint8_t>(40, 'z'), 0},
        {"missing.bin", {}, 0},
    };
    for (const auto& c : cases) {
        if (!c.bytes.empty()) {
            WriteBytes(folder / c.name, c.bytes);
        }
        EXPECT_EQ(cVXFontSys::GetFontSourceTypeFromFileName(cKJString(folder / c.name)), c.expected)
            << c.name;
    }
    FontSystem fonts;
    fonts.Add({"times.ttf"});
    // One file was added, so the first entry is that file, and adding it has stored its type.
    EXPECT_EQ(fonts.sys->GetFontFiles().begin()->second.sourceType, cVXFontSys::kSourceTrueType);
}

TEST(VXFontSys, ChoosesByFamilyNamesInOrderThenByStyle) {
    FontSystem fonts;
    fonts.Add({"times.ttf", "helvetica.ttf"});
    // Arial is not registered, so the second name decides, although Times was added first.
    cIVXFont* font = fonts.Acquire("arial, helvetica");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(PathOf(font), Family("helvetica.ttf")); // 2 beats Times' 32
    fonts.sys->FontRelease(font);
    // Both names are registered now, and the one listed first wins.
    font = fonts.Acquire("Times,Helvetica");
    EXPECT_EQ(PathOf(font), Family("times.ttf"));
    fonts.sys->FontRelease(font);

    struct Case {
        std::vector<const char*> files;
        uint32_t style;
        const char* expected;
    };
    // Style 1 asks for bold. With regular and bold italic on hand, the regular file scores 8 for
    // the missing bold and the other 16 for the unwanted italic, and the lower score wins. The
    // third row swaps the files to show that the order of adding does not matter.
    const Case cases[] = {
        {{"fixture-regular.ttf", "fixture-bold.ttf", "fixture-bolditalic.ttf"}, 1, "fixture-bold.ttf"}, // 0
        {{"fixture-regular.ttf", "fixture-bolditalic.ttf"}, 1, "fixture-regular.ttf"}, // 8 < 16
        {{"fixture-bolditalic.ttf", "fixture-regular.ttf"}, 1, "fixture-regular.ttf"},
        {{"fixture-bold.ttf", "fixture-regular.ttf"}, 0, "fixture-regular.ttf"},
        // Underline and strikeout are not compared with the file.
        {{"fixture-regular.ttf", "fixture-bold.ttf"}, 1 | cIVXFont::kStyleUnderline, "fixture-bold.ttf"},
    };
    for (const Case& c : cases) {
        // A new system for each case keeps the files of earlier cases out of the choice.
        FontSystem styled;
        for (const char* file : c.files) {
            styled.Add({file});
        }
        cIVXFont* chosen = styled.Acquire("fixture", c.style);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(PathOf(chosen), Family(c.expected)) << c.files.size() << " files, style " << c.style;
        // Underline had no say in choosing the file, yet the font has to carry it, because it is
        // drawn and not read from the file.
        EXPECT_EQ(chosen->GetStyle() & cIVXFont::kStyleUnderline, c.style & cIVXFont::kStyleUnderline);
        styled.sys->FontRelease(chosen);
    }
}

TEST(VXFontSys, WithoutNamesChoosesByPitchAndWithoutFilesGivesNothing) {
    FontSystem empty;
    // With no file registered there is nothing to fall back on, so the result is null. With files
    // present, even an unknown family gets a font, as the end of this test shows.
    EXPECT_EQ(empty.Acquire("helvetica"), nullptr);
    FontSystem fonts;
    fonts.Add({"helvetica.ttf"});
    ASSERT_TRUE(fonts.sys->AddFont(cKJString(kDejaVuMono)));
    // This overload takes no names and goes by pitch, which DejaVu Sans Mono alone satisfies here.
    // The colour passed sets the foreground, and the background keeps its default.
    cIVXFont* mono = fonts.sys->FontAcquire(cIVXFont::kTypeFixedPitch, 12, 0, 0x00112233, true);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(PathOf(mono), kDejaVuMono);
    EXPECT_EQ(mono->GetFontColor(), 0x00112233u);
    EXPECT_EQ(mono->GetFontBackgroundColor(), kDefaultFontColor);
    fonts.sys->FontRelease(mono);
    // A family nobody registered still gets a font.
    cIVXFont* any = fonts.Acquire("no such family");
    EXPECT_NE(any, nullptr);
    fonts.sys->FontRelease(any);
}

TEST(VXFontSys, SubstitutesANameThatIsNotRegistered) {
    FontSystem fonts;
    fonts.Add({"helvetica.ttf", "times.ttf"});
    // The second argument is a substitute for the first. A request for the unregistered "TMS RMN"
    // is led back from the substitute to Times, whatever the case of the letters.
    fonts.sys->AddSubstitution(cKJString("Times"), cKJString("Tms Rmn"));
    fonts.sys->AddSubstitution(cKJString("Times"), cKJString("Helvetica"));
    cIVXFont* font = fonts.Acquire("TMS RMN");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(PathOf(font), Family("times.ttf"));
    fonts.sys->FontRelease(font);
    // A registered name is never replaced.
    font = fonts.Acquire("helvetica");
    // Helvetica is also listed as a substitute of Times, but its own file takes precedence.
    EXPECT_EQ(PathOf(font), Family("helvetica.ttf"));
    fonts.sys->FontRelease(font);

    cKJString first, second("untouched");
    // The null slot is skipped but still uses up its turn: "Tms Rmn" goes to slot 0, "Helvetica"
    // falls on the null and slot 2 stays as it was. The result still counts both.
    cIVXString* names[] = {&first, nullptr, &second};
    EXPECT_EQ(fonts.sys->EnumerateFontSubstitutions(cKJString("Times"), names, 3), 2u);
    EXPECT_EQ(first, "Tms Rmn");
    EXPECT_EQ(second, "untouched");
    EXPECT_EQ(fonts.sys->EnumerateFontSubstitutions(cKJString("Arial"), names, 3), 0u);
    cKJString substitute;
    // Tms Rmn comes first in the list but has no registered file, so the answer is Helvetica.
    EXPECT_TRUE(fonts.sys->IsSubstitutionAvailable(cKJString("Times"), substitute));
    EXPECT_EQ(substitute, "Helvetica");
    EXPECT_FALSE(fonts.sys->IsSubstitutionAvailable(cKJString("Arial"), substitute));
}

TEST(VXFontSys, SharedFontsAreOneAndPrivateOnesNewEachTime) {
    FontSystem fonts;
    fonts.Add({"helvetica.ttf"});
    cIVXFont* first = fonts.Acquire("helvetica");
    cIVXFont* second = fonts.Acquire("helvetica");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The size is part of what makes two requests the same, so 13 gets a second managed font.
    cIVXFont* larger = fonts.Acquire("helvetica", 0, true, 13);
    EXPECT_NE(larger, first);
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(nullptr, 0), 2u);
    // Two callers and the service hold this font, so one release leaves 2. The next leaves just
    // the service's own reference, which it then drops as well, and the result is 0 instead of 1.
    EXPECT_EQ(fonts.sys->FontRelease(first), 2u);
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(nullptr, 0), 2u);
    EXPECT_EQ(fonts.sys->FontRelease(second), 0u); // destroyed
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(nullptr, 0), 1u);
    cIVXFont* managed[2] = {};
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(managed, 2), 1u);
    EXPECT_EQ(managed[0], larger);
    EXPECT_EQ(fonts.sys->FontRelease(larger), 0u);

    cIVXFont* mine = fonts.Acquire("helvetica", 0, false);
    cIVXFont* yours = fonts.Acquire("helvetica", 0, false);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, yours);
    // FontRelease leaves a private font's count alone. The AddRef below returns 2, so the caller's
    // reference was still there, and two releases are needed: one for that AddRef, one for the
    // caller.
    EXPECT_EQ(fonts.sys->FontRelease(mine), 0u); // not the service's
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(nullptr, 0), 0u);
    EXPECT_EQ(mine->AddRef(), 2u); // the caller holds the only reference
    mine->Release();
    mine->Release();
    yours->Release();
    EXPECT_EQ(fonts.sys->FontAcquire(cKJString(Family("helvetica.ttf")), 0, 0, true), nullptr);
}

TEST(VXFontSys, RegistersAFontGivenAndRemovesFamilies) {
    FontSystem fonts;
    cVXFont* font = new cVXFont();
    font->AddRef();
    font->SetFilePath(cKJString(Family("times.ttf")));
    font->SetSize(10);
    ASSERT_TRUE(font->Init());
    // Giving a finished font registers its file and also puts the font under management. Path and
    // size had to be set before Init.
    EXPECT_TRUE(fonts.sys->AddFont(font));
    EXPECT_FALSE(fonts.sys->AddFont(font)); // same size again
    EXPECT_TRUE(fonts.sys->IsFontAvailable(cKJString("times"), 0, 0));
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(nullptr, 0), 1u);
    fonts.Add({"helvetica.ttf"});
    EXPECT_FALSE(fonts.sys->RemoveFontByFile(cKJString(Family("helvetica.ttf"))));
    EXPECT_FALSE(fonts.sys->RemoveFontByName(cKJString("TIMES")));
    EXPECT_FALSE(fonts.sys->IsFontAvailable(cKJString("times"), 0, 0));
    // Judge the removal by these counts: RemoveFontByName returned false, yet Times is gone and
    // the one record left is Helvetica's.
    EXPECT_EQ(fonts.sys->EnumerateFontInfo(nullptr, 0), 1u);
    EXPECT_EQ(fonts.sys->EnumerateManagedFonts(nullptr, 0), 0u);
    EXPECT_EQ(font->Release(), 0u); // the service gave its reference back
}

TEST(VXFontSys, NewFontsGetTheDefaults) {
    FontSystem fonts;
    fonts.Add({"helvetica.ttf"});
    auto* renderer = new cVXBufferFontRenderer();
    renderer->AddRef();
    fonts.sys->SetDefaultFontRenderer(renderer);
    fonts.sys->SetDefaultCodePage(16);
    fonts.sys->SetDefaultFontAntialiasing(cIVXFont::kAntialiasAgainstBackground);
    // A null name makes the range apply to any font. Both ends are included: 8 and 10 come out as
    // 1, while 7 and 11 keep the default 3. Helvetica's own range of 20 to 24 is added to this one
    // and does not replace it.
    fonts.sys->SetDefaultUnantialiasedSizeRange(8, 10, nullptr);
    const cKJString helvetica("Helvetica");
    fonts.sys->SetDefaultUnantialiasedSizeRange(20, 24, &helvetica);
    fonts.sys->SetDefaultUnantialiasedSizeRange(30, 40, &helvetica); // kept: it has one
    const struct {
        uint32_t size;
        int32_t antialiasing;
    } cases[] = {{7, 3}, {8, 1}, {10, 1}, {11, 3}, {20, 1}, {24, 1}, {25, 3}, {30, 3}};
    for (const auto& c : cases) {
        // Private fonts, so that the Release at the end of the pass destroys each one and returns
        // its reference to the renderer.
        cIVXFont* font = fonts.Acquire("helvetica", 0, false, c.size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetAntialiasing(), c.antialiasing) << c.size;
        EXPECT_EQ(font->GetRenderer(), renderer);
        int32_t codePage = 0;
        font->GetCodePage(codePage);
        EXPECT_EQ(codePage, 16);
        font->Release();
    }
    fonts.sys->SetDefaultUnantialiasedSizeRange(5, 5, &helvetica); // removed
    cIVXFont* font = fonts.Acquire("helvetica", 0, false, 20);
    EXPECT_EQ(font->GetAntialiasing(), 3);
    font->Release();
    // The third reference is the one this AddRef takes. Shutdown then drops the service's, so the
    // caller's last Release reaches 0.
    EXPECT_EQ(renderer->AddRef(), 3u); // the caller and the service
    renderer->Release();
    fonts.sys->Shutdown();
    EXPECT_EQ(renderer->Release(), 0u);
}

TEST(VXFontSys, AnswersItsInterfacesAndStartsAsAService) {
    cFontCOMDirector* director = GetFontComDirector();
    EXPECT_EQ(director, GetFontComDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x5AA40BD3u);
    std::set<uint32_t> classes;
    // The callback is a plain function that cannot capture, so the set travels through the context
    // pointer. Comparing sets leaves the order of the classes open.
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &classes);
    EXPECT_EQ(classes, (std::set<uint32_t>{0x20673960, 0x1AA404AC, 0x08CDA30B}));

    FontFramework host;
    vx::testing::FakeFrameWork& framework = host.framework;
    // OnStart puts the service into the framework, so it has to come before the lookup.
    EXPECT_TRUE(director->OnStart(&framework.COM()));
    cKJAutoRefCount<cIVXFontSys> service;
    ASSERT_TRUE(
        framework.GetSystemService(cIVXFontSys::kServiceID, cIVXFontSys::kIID, service.AsPPVoidParam()));
    void* side = nullptr;
    ASSERT_TRUE(service->QueryInterface(cIVXSystemService::kIID, &side));
    auto* asService = static_cast<cIVXSystemService*>(side);
    EXPECT_EQ(asService->GetServiceID(), 0x20673960u);
    EXPECT_EQ(asService->GetServicePriority(), 900000);
    EXPECT_EQ(asService->GetServiceTickPriority(), 900000);
    EXPECT_TRUE(asService->IsServiceRunning());
    EXPECT_FALSE(asService->OnIdle(1));
    // Gives back the reference from QueryInterface. The object stays alive through `service`,
    // which is why asService can still be used to remove it below.
    asService->Release();
    // A font the director's class makes is a complete one.
    cIVXFont* font = nullptr;
    ASSERT_TRUE(framework.COM().GetClassObject(0x1AA404AC, cIVXFont::kIID, reinterpret_cast<void**>(&font)));
    font->SetFilePath(cKJString(kDejaVuSans));
    EXPECT_TRUE(font->Init());
    EXPECT_GT(font->GetStringWidth("Hello", 5), 0);
    font->Release();
    framework.RemoveSystemService(asService);
}

} // namespace
