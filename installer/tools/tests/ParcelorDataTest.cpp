/*
 * Checks the generated data folder by using it the way the installer does. The fixture writes a
 * fresh folder for each test; the tests then open it through the registration file, load each text
 * in each language, build a font from each style, and compare the bytes of repeated runs. The last
 * test drives the failure paths and looks for leftover ".new" files. Fonts are started only by the
 * test that needs them, and TearDown undoes that before the base class shuts down.
 */
#include "installer/tools/ParcelorData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "family/fontstyle/QVFontStyle.h"
#include "files/KJIniFile.h"
#include "installer/KJAppResourceInitializer.h"
#include "installer/LocalizedStringScriptServiceResourceFactory.h"
#include "installer/tests/InstallerTestSupport.h"
#include "resdb/VXPersistDB.h"

namespace {

namespace fs = std::filesystem;
using namespace nParcelorData;

// The texts the installer's code and windows ask for.
constexpr uint32_t kNamedTexts[] = {0x00090001, 0x00090007, 0x00090008, 0x00990010};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a
// difference in the comparison.
std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every file below `folder` by its relative path, with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Keys are relative to `folder`, so that folders at two different places can compare
            // equal.
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

// Text of blanks alone gives an empty string. For "  Name: " the first other character is at 2 and
// the last at 6, so 6 - 2 + 1 = 5 characters remain: "Name:".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A data folder written into the temporary home, read through the installer's own set-up on the real
// registry, resource manager, language manager and font system.
class ParcelorDataTest : public vx::installertest::InstallerResourcesTest {
protected:
    void SetUp() override {
        InstallerResourcesTest::SetUp();
        // A fatal assertion in the base class leaves only the base's own function, so the failure
        // has to be looked for here before going on.
        if (HasFatalFailure()) {
            return;
        }
        std::string error;
        ASSERT_TRUE(WriteDataFolder(Folder(), kDebianFontFolder, &error)) << error;
    }
    void TearDown() override {
        // The font system leaves the framework before it is shut down, and both happen while the
        // base class still keeps the framework up.
        if (mFontsAdded) {
            mFramework.RemoveSystemService(mFonts);
            mFonts->Shutdown();
        }
        InstallerResourcesTest::TearDown();
    }
    // Ends with '/', so the header's relative paths can be appended directly.
    std::string Folder() const { return Dir() + "PLData/"; }
    std::string Load(cLocalizedStringScriptServiceResourceFactory& factory, uint32_t id) {
        cKJString text;
        // The group in this key is none of the language ids, so the wording that comes back must
        // have been chosen by the language manager's current language.
        EXPECT_TRUE(factory.VXUIScriptLoadString(cVXPersistResourceKey(kTextType, 0x7F8760BB, id), text));
        return text.ToChar();
    }
    void StartFonts() {
        ASSERT_TRUE(mFonts->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mFonts));
        // Set only once the service was really added, so TearDown never removes one that was not.
        mFontsAdded = true;
        KJ::ResetServiceCaches();
    }

    cKJAutoRefCount<cVXFontSys> mFonts{new cVXFontSys()};
    bool mFontsAdded = false;
};

// Goes from the registration file to the loaded text: the segment opens, the image factory is
// registered, and each text is found under its language and comes back with its own wording.
TEST_F(ParcelorDataTest, OpensThroughTheRegistrationFileWithEveryTextInTheThreeLanguages) {
    cKJAppResourceInitializer initializer;
    const cKJString registration((Folder() + kRegistrationFile).c_str());
    ASSERT_TRUE(initializer.SetupResources(cKJString(Folder().c_str()), registration, registration));
    // The folder was passed with '/' separators, so a result without any shows that the
    // initializer rewrote them.
    EXPECT_EQ(std::string(initializer.GetDataDirectory().ToChar()).find('/'), std::string::npos);

    const std::vector<cIVXPersistDBSegment*> segments = Segments();
    // The registration file lists two segments, but the fixture writes only the text package, so
    // just one opens.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0]->GetSegmentID(), kTextSegmentID);
    EXPECT_FALSE(segments[0]->IsWritable());
    cKJAutoRefCount<cIVXPersistResourceFactory> images;
    EXPECT_TRUE(mResources->FindObjectFactory(0x856DDBAC, images.AsPPTypeParam()));

    std::set<uint32_t> ids;
    for (const tText& text : Texts()) {
        ids.insert(text.id);
    }
    // These ids are written out as numbers, so a changed constant in the header does not slip
    // through.
    for (const uint32_t id : kNamedTexts) {
        EXPECT_EQ(ids.count(id), 1u) << std::hex << id;
    }

    auto* factory = new cLocalizedStringScriptServiceResourceFactory();
    factory->AddRef();
    for (const uint32_t language : {1u, 3u, 4u}) {
        mLanguages->SetCurrentLanguage(language);
        ASSERT_EQ(mLanguages->GetCurrentLanguage(), language);
        std::set<std::string> wordings;
        for (const tText& text : Texts()) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", text " << std::hex << text.id);
            EXPECT_TRUE(mResources->TestForKey(cVXPersistResourceKey(kTextType, language, text.id)));
            const std::string loaded = Load(*factory, text.id);
            // The factory is expected to give text without outer blanks, so the table's wording is
            // trimmed before comparing.
            EXPECT_EQ(loaded, Trimmed(Wording(text, language)));
            EXPECT_FALSE(loaded.empty());
            // rfind with position 0 looks only at the start, so a result of 0 means that the text
            // begins with "0x".
            EXPECT_NE(loaded.rfind("0x", 0), 0u) << "the fallback text came back";
            wordings.insert(loaded);
        }
        // The set drops duplicates, so it is smaller than the table as soon as two wordings match.
        EXPECT_EQ(wordings.size(), Texts().size()) << "two texts of one language read alike";
    }
    // The wording differs by language: the caption of each language is its own.
    EXPECT_NE(std::string(Wording(Texts()[0], 1)), Wording(Texts()[0], 3));
    EXPECT_NE(std::string(Wording(Texts()[0], 1)), Wording(Texts()[0], 4));
    // A language the package lacks gets the id as text.
    mLanguages->SetCurrentLanguage(2);
    ASSERT_EQ(mLanguages->GetCurrentLanguage(), 2u);
    EXPECT_EQ(Load(*factory, 0x00090001), "0x00090001");
    factory->Release();
}

// Reads the style file back with the ini reader, then turns each line into a font and checks its
// family, file and id.
TEST_F(ParcelorDataTest, TheFontsFolderGivesDejaVuSansToEveryStyleOfItsStyleFile) {
    StartFonts();
    const std::string fonts = Folder() + kFontsFolder;
    // The style file lies in the same folder but must not be counted: two fonts are expected.
    EXPECT_EQ(mFonts->AddAllFontsFromDirectory(cKJString(fonts.c_str())), std::size(kFontFiles));
    EXPECT_TRUE(mFonts->IsFontAvailable(cKJString("DejaVu Sans"), 0, 0));
    EXPECT_TRUE(mFonts->IsFontAvailable(cKJString("DejaVu Sans"), 0, cIVXFont::kStyleBold));

    std::vector<std::pair<std::string, std::string>> entries;
    cKJIniFile styles(cKJString((fonts + kFontStyleFile).c_str()));
    // The callback captures nothing, so the vector it fills travels through the context pointer.
    ASSERT_TRUE(styles.EnumEntries(
        cKJString(kFontStyleSection),
        [](const cKJString& name, const cKJString& value, void* context) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
                name.ToChar(), value.ToChar());
        },
        &entries));
    // Has to be fatal: the loop below indexes FontStyles() by the position in `entries`.
    ASSERT_EQ(entries.size(), FontStyles().size());
    std::set<uint32_t> ids;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, specification] = entries[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(name, FontStyles()[i].name);
        uint32_t id = 0;
        cKJAutoRefCount<cIVXFont> font;
        *font.AsPPTypeParam() = CreateFontStyleFromSpecification(cKJString(specification.c_str()), &id);
        ASSERT_TRUE(font);
        cKJString family;
        font->GetName(family);
        EXPECT_STREQ(family.ToChar(), kFontFamily);
        // A bold style is drawn from the bold file, not made bold from the regular one.
        cKJString path;
        font->GetFilePath(path);
        const bool bold = specification.find("bold") != std::string::npos;
        // "DejaVuSans.ttf" is not part of "DejaVuSans-Bold.ttf", so either wrong file fails the
        // check.
        EXPECT_NE(std::string(path.ToChar()).find(bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"),
                  std::string::npos)
            << path.ToChar();
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(ids.insert(id).second) << "two styles share an id";
    }
}

TEST_F(ParcelorDataTest, GeneratingTwiceGivesTheSameBytes) {
    const std::map<std::string, std::string> first = Files(Folder());
    // The registration file, the text package and the style file, plus the two fonts: five in all.
    EXPECT_EQ(first.size(), 3u + std::size(kFontFiles));
    for (const char* name : kFontFiles) {
        EXPECT_EQ(first.at(std::string(kFontsFolder) + name), ReadBytes(fs::path(kDebianFontFolder) / name));
    }
    // Over the folder already there, and into a new one.
    ASSERT_TRUE(WriteDataFolder(Folder()));
    // A text package that was added to, or a ".new" file left behind, would make the maps differ.
    EXPECT_EQ(Files(Folder()), first);
    // This path has no trailing '/', which must make no difference.
    ASSERT_TRUE(WriteDataFolder(Dir() + "Again"));
    EXPECT_EQ(Files(Dir() + "Again"), first);
}

TEST_F(ParcelorDataTest, AFailedRunSaysWhyAndLeavesNoPartialFile) {
    struct Case {
        const char* name;
        std::string folder;
        std::string fontSource;
        const char* reason;
    };
    // A regular file at this place makes creating "Blocked/Sys" fail, and the message then holds
    // that path.
    WriteFile(Dir() + "Blocked", "a file where the folder would be");
    const Case cases[] = {
        {"no font source", Dir() + "NoFonts/", Dir() + "Missing/", "fonts-dejavu-core"},
        {"folder is a file", Dir() + "Blocked/", kDebianFontFolder, "Blocked"},
        {"no folder", "", kDebianFontFolder, "no data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(WriteDataFolder(c.folder, c.fontSource, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The fonts are read before anything is written.
    EXPECT_FALSE(fs::exists(Dir() + "NoFonts"));
    // Walks the whole temporary home, so the folder SetUp wrote is covered as well as the failed
    // cases.
    for (const auto& [path, bytes] : Files(Dir())) {
        EXPECT_EQ(path.find(".new"), std::string::npos) << path;
    }
}

} // namespace
