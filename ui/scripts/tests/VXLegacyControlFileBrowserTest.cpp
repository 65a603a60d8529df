/*
 * Drives the reader and the writer of file browser tags against a temporary folder tree and test
 * images. Browser turns a property text into a live view, the getters and small helpers look at
 * its state, and KindText gives the text the writer makes, which can be fed to Browser again for a
 * round trip. Where the setter calls themselves matter, a tag names the class number of
 * RecordingBrowser instead. Its call list is shared by its instances, so it has to be cleared
 * before a tag that is to be observed alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptFragmentViews.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/tests/VXScriptViewsTestSupport.h"
#include "ui/views/VXWinFileBrowser.h"

namespace {

constexpr uint32_t kRecordingBrowserCLSID = 0x7E57BE85;
// These two parameters hold the resource keys on the window, so the tests can check a kept key
// without going through the written text.
constexpr uint32_t kFilterKeysParam = 0x2C64E5C4;
constexpr uint32_t kBackgroundKeyParam = 0xEC64C1B3;

// A file browser that keeps the calls of the setters the reader makes in any case.
class RecordingBrowser : public cVXWinFileBrowser {
public:
    // Static because the tag reader creates the browser through Create, before the test has an
    // instance to ask. The list therefore outlives the browsers, and calls of two tags run
    // together unless it is cleared between them.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> sCalls;
        return sCalls;
    }
    // The cast goes through cIVXWinFileBrowser, the interface whose id the class is registered
    // with in SetUp.
    static cIVXUnknown* Create() { return static_cast<cIVXWinFileBrowser*>(new RecordingBrowser()); }

    // The call is kept before it is passed on, so one that the base class refuses is listed too.
    // Calls made by the base constructor are not listed, since virtual calls do not reach this
    // class until that constructor is done.
    bool SetFileSort(uint32_t primary, uint32_t secondary) override {
        Keep("sort " + std::to_string(primary) + " " + std::to_string(secondary));
        return cVXWinFileBrowser::SetFileSort(primary, secondary);
    }
    bool SetFileListLayout(uint32_t first, uint32_t second, uint32_t third) override {
        Keep("layout " + std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(third));
        return cVXWinFileBrowser::SetFileListLayout(first, second, third);
    }
    bool SetLineGrid(bool enabled, uint32_t native) override {
        Keep("lines " + std::to_string(enabled) + " " + Hex(native));
        return cVXWinFileBrowser::SetLineGrid(enabled, native);
    }
    bool SetColumnGrid(bool enabled, uint32_t native) override {
        Keep("columns " + std::to_string(enabled) + " " + Hex(native));
        return cVXWinFileBrowser::SetColumnGrid(enabled, native);
    }
    bool SetHighlightColor(uint32_t foreground, uint32_t background) override {
        Keep("highlight " + Hex(foreground) + " " + Hex(background));
        return cVXWinFileBrowser::SetHighlightColor(foreground, background);
    }

private:
    // The fixed width of eight digits lets a test cut the last colour off a line by length. Eight
    // digits and the closing NUL take 9 of the 16 bytes.
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof(text), "%08x", value);
        return text;
    }
    static void Keep(const std::string& call) { Calls().push_back(call); }
};

class VXLegacyControlFileBrowserTest : public vx::scripttest::ViewKindsTest {
protected:
    void SetUp() override {
        ViewKindsTest::SetUp();
        // The fixture object is new for each test, but the class registration lasts for the
        // process, so a static initialiser runs it once. The comma expression turns the call into
        // a value to store.
        static const bool sAdded =
            (vx::scripttest::AddTestWindowClass(kRecordingBrowserCLSID, cIVXWinFileBrowser::kIID,
                                                &RecordingBrowser::Create),
             true);
        (void)sAdded;
        // Drops what browsers of earlier tests recorded in the same process.
        RecordingBrowser::Calls().clear();
        // mkdtemp writes the final name over the six X characters, so the pattern has to be a
        // writable array and not a literal.
        char pattern[] = "/tmp/vxsfb-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        // The folder .config begins with a dot on purpose: it must be accepted as a path, while a
        // ".." component must not.
        for (const char* folder : {"start", ".config"}) {
            std::filesystem::create_directory(mRoot + "/" + folder);
        }
    }
    void TearDown() override {
        // The base fixture is taken down first and the folders go last, so they still exist while
        // it cleans up.
        ViewKindsTest::TearDown();
        std::filesystem::remove_all(mRoot);
    }
    // The DOS-style text of a folder in the test tree, with its trailing backslash.
    std::string Dos(const std::string& relative) const {
        std::string path = mRoot + "/" + relative + "/";
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    // The interface is named in the tag, so a bare class number such as 0x7E57BE85 can be given
    // for the class and still be read as a file browser.
    cKJAutoRefCount<cIVXWinFileBrowser> Browser(const std::string& properties,
                                                const char* clsid = "VXWinFileBrowser") {
        return As<cIVXWinFileBrowser>(Make(std::string("<LEGACY clsid=") + clsid +
                                           " iid=IVXWinFileBrowser area=(0,0,396,236) " + properties + ">"));
    }
    // Gives the browser's own properties without the surrounding tag, which is why the result can
    // go straight back into Browser.
    static std::string KindText(cIVXWinFileBrowser* browser) {
        cKJString text;
        ScriptFragmentVXWinFileBrowser(browser, text);
        return text.ToChar();
    }
    static std::string Location(cIVXWinFileBrowser* browser) {
        cKJString path;
        browser->GetDefaultDirectoryLocation(path);
        return path.ToChar();
    }
    // An image is represented by its width, which is enough to tell the test images apart: {a,b}
    // is 40 wide, {a,c} is 16, and 0 means no image. The defaulted comparison lets whole vectors
    // be compared.
    struct tFilter {
        std::string name;
        uint32_t number = 0;
        uint32_t imageWidth = 0;
        bool operator==(const tFilter&) const = default;
    };
    // Walks the index up from 0 until GetFilter refuses it, so the end of the list needs no
    // separate count. The order is that of the tag.
    static std::vector<tFilter> Filters(cIVXWinFileBrowser* browser) {
        std::vector<tFilter> filters;
        cKJString name;
        cIVXBuffer* image = nullptr;
        uint32_t number = 0;
        for (uint32_t index = 0; browser->GetFilter(index, name, image, number, 0); ++index) {
            filters.push_back({name.ToChar(), number, image != nullptr ? image->Width() : 0});
        }
        return filters;
    }
    // Reads the keys by index until one is missing. A filter without an image has to hold a {0,0}
    // key for this to work: a gap would end the walk early and hide the keys behind it.
    static std::vector<std::pair<uint32_t, uint32_t>> FilterKeys(cIVXWinFileBrowser* browser) {
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        cVXPersistResourceKey key;
        for (int32_t index = 0;
             nsVXUIScriptUtils::GetResourceKeyParamIndex(browser->AsIVXWin(), kFilterKeysParam, index, key);
             ++index) {
            keys.emplace_back(key.group, key.instance);
        }
        return keys;
    }

    std::string mRoot;
};

TEST_F(VXLegacyControlFileBrowserTest, TheWordsHaveTheirIdsAndTheKindIsRegistered) {
    cIVXScriptVocab* vocabulary = cVXLegacyControl::spLocalVocab;
    ASSERT_NE(vocabulary, nullptr);
    struct Case {
        const char* word;
        uint32_t id;
    };
    // The numbers are fixed here because properties reach the reader by id, as the default path
    // test does when it passes 0x1301 by hand. FILTER is looked up in capitals, while the tags in
    // this suite write it in small letters.
    const Case kCases[] = {{"VXWinFileBrowser", 0x1AA52EA4},
                           {"IVXWinFileBrowser", 0x3AA52E64},
                           {"defaultpath", 0x1301},
                           {"filenamefont", 0x131C},
                           {"fileextensionfont", 0x1324},
                           {"drivenamefont", 0x132C},
                           {"rowheight", 0x1336},
                           {"backgroundcolor", 0x133F},
                           {"FILTER", 0x1342}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        cKJAutoRefCount<cIVXVariant> id;
        ASSERT_TRUE(vocabulary->GetTranslation(c.word, id.AsPPTypeParam()));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->AsUint32(), c.id);
    }
    EXPECT_EQ(cVXLegacyControl::sCLSIDtoIIDMap[0x1AA52EA4], 0x3AA52E64u);
    EXPECT_EQ(cVXLegacyControl::sInterpretVocab[0x3AA52E64],
              &cVXLegacyControl::InterpretPropertiesVXWinFileBrowser);
    // A plain window has no file browser interface, so the interpreter must return false even with
    // an empty property list.
    cKJAutoRefCount<cIVXWin> plain(new cVXWin());
    const cVXScriptPropertyArray none;
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesVXWinFileBrowser(plain, none, true));
}

// The calls of the setters a browser's present values give, as the reader makes them when the tag has none
// of their words.
std::vector<std::string> CallsOfPresentValues(cIVXWinFileBrowser* browser) {
    // The longest possible line is the layout one with three ten-digit numbers, 39 characters and
    // the NUL, which fits in 48.
    char line[4][48];
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    // The lines come in the order layout, lines, columns, highlight, the order in which the
    // setters are expected. The sort call is left out, so the caller adds it in front where it
    // needs it.
    browser->GetFileListLayout(first, second, third);
    std::snprintf(line[0], sizeof(line[0]), "layout %u %u %u", first, second, third);
    bool enabled = false;
    uint32_t native = 0;
    browser->GetLineGrid(enabled, native);
    std::snprintf(line[1], sizeof(line[1]), "lines %d %08x", enabled, native);
    browser->GetColumnGrid(enabled, native);
    std::snprintf(line[2], sizeof(line[2]), "columns %d %08x", enabled, native);
    browser->GetHighlightColor(first, second);
    std::snprintf(line[3], sizeof(line[3]), "highlight %08x %08x", first, second);
    return {line[0], line[1], line[2], line[3]};
}

TEST_F(VXLegacyControlFileBrowserTest, ATagWithoutItsWordsStillSetsSortLayoutGridsAndHighlight) {
    // This browser is of the plain class, so asking it for the defaults adds nothing to the
    // recorded calls.
    cKJAutoRefCount<cVXWinFileBrowser> fresh(new cVXWinFileBrowser());
    std::vector<std::string> expected = CallsOfPresentValues(fresh);
    expected.insert(expected.begin(), "sort 0 2");
    // The view was made with new and not through a tag, so the test shuts it down itself before
    // the reference ends.
    fresh->Shutdown();
    auto browser = Browser("", "0x7E57BE85");
    ASSERT_NE(browser, nullptr);
    const std::vector<std::string> calls = RecordingBrowser::Calls();
    // Five calls from the first pass and four from the end are compared below. With at least nine
    // in the list the two ranges cannot overlap, so one pass cannot pass for both.
    ASSERT_GE(calls.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), expected) << "the first pass";
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), CallsOfPresentValues(browser))
        << "after Init, with the values Init gave";

    // The list still holds the calls of the first tag, and front() below must see the first call
    // of the second.
    RecordingBrowser::Calls().clear();
    browser = Browser("filesortprimary=byextensiondescending filesortsecondary=7 column2data=empty "
                      "column3data=name column1data=dir linegridenabled=yes linegridcolor=(1,2,3) "
                      "columngridcolor=(4,5,6) highlightcolorbackground=(7,8,9)",
                      "0x7E57BE85");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(RecordingBrowser::Calls().front(), "sort 3 2") << "a number leaves the secondary sort";
    // Column 1 stays at 0 since dir is no column word, while empty gives 5 and name gives 1. The
    // column grid gets its colour but stays off, because colour and switch are separate words.
    // Colours gain ff as their top byte.
    const std::vector<std::string> present = CallsOfPresentValues(browser);
    EXPECT_EQ(present[0], "layout 0 5 1") << "a word of another row leaves the column";
    EXPECT_EQ(present[1], "lines 1 ff010203");
    EXPECT_EQ(present[2], "columns 0 ff040506");
    EXPECT_EQ(present[3].substr(present[3].size() - 8), "ff070809");
}

TEST_F(VXLegacyControlFileBrowserTest, TheDefaultSelectionIsWrittenJoinedAndReadsBack) {
    auto browser = Browser("defaultselectiontype=file defaultselectionname=\"readme\" "
                           "defaultselectionextension=\".txt\"");
    ASSERT_NE(browser, nullptr);
    // Name and extension are stored as one text, so "readme" and ".txt" come back as "readme.txt"
    // with an empty extension. Reading that again must not add the extension a second time.
    const std::string text = KindText(browser);
    EXPECT_TRUE(Has(text, "defaultselectiontype=file defaultselectionname=\"readme.txt\" "
                          "defaultselectionextension=\"\" "))
        << text;
    auto again = Browser(text);
    ASSERT_NE(again, nullptr);
    uint32_t type = 0;
    cKJString name;
    cKJString extension;
    ASSERT_TRUE(again->GetDefaultSelection(type, name, extension));
    EXPECT_EQ(type, cIVXWinFileBrowser::kSelectionFile);
    EXPECT_STREQ(name.ToChar(), "readme.txt");

    // The type given as a number is still applied, 2 being the parent entry and written as
    // backdir. The name is dropped because it needs a type given as a word.
    browser = Browser("defaultselectionname=\"readme\" defaultselectiontype=2");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->GetDefaultSelection(type, name, extension));
    EXPECT_EQ(type, cIVXWinFileBrowser::kSelectionParent) << "a name without a type word is ignored";
    EXPECT_STREQ(name.ToChar(), "");
    EXPECT_TRUE(Has(KindText(browser), "defaultselectiontype=backdir defaultselectionname=\"\" "));
}

TEST_F(VXLegacyControlFileBrowserTest, AlignmentWordsGiveTheirCodesAndOtherValuesChangeNothing) {
    struct Case {
        const char* value;
        uint32_t code;
        const char* written;
    };
    // The last two rows are values the reader must pass over: a bare number and a word that
    // belongs to the columns. Their 99 is a filler that is not compared, since a null written text
    // selects the other branch.
    const Case kCases[] = {{"center", 3, "center"}, {"right", 4, "right"},     {"left", 2, "left"},
                           {"unused", 0, "unused"}, {"default", 1, "default"}, {"9", 99, nullptr},
                           {"icon", 99, nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        auto browser = Browser(std::string("filenamealignment=") + c.value +
                               " fileextensionalignment=" + c.value + " drivenamealignment=" + c.value);
        ASSERT_NE(browser, nullptr);
        if (c.written != nullptr) {
            EXPECT_EQ(browser->GetNameFieldAlignment(), c.code);
            EXPECT_EQ(browser->GetTypeFieldAlignment(), c.code);
            EXPECT_EQ(browser->GetDriveFieldAlignment(), c.code);
            const std::string text = KindText(browser);
            for (const char* field : {"filename", "fileextension", "drivename"}) {
                EXPECT_TRUE(Has(text, std::string(field) + "alignment=" + c.written + " ")) << text;
            }
        } else {
            // An ignored value must leave what a new browser has, so the default is asked for and
            // not written into the test.
            cKJAutoRefCount<cVXWinFileBrowser> fresh(new cVXWinFileBrowser());
            EXPECT_EQ(browser->GetNameFieldAlignment(), fresh->GetNameFieldAlignment());
            fresh->Shutdown();
        }
    }
}

TEST_F(VXLegacyControlFileBrowserTest, FiltersSplitAtColonsAndEachKeepsItsOwnKey) {
    struct Case {
        const char* filter;
        tFilter read;
        std::vector<std::pair<uint32_t, uint32_t>> keys;
    };
    // A number counts when a second colon closes it: "Images:7" gives 0, "Images:7:" gives 7. A
    // lone key is read as an image without a name. The key {7,8} has no loadable image, so the
    // width is 0, yet the key is kept for the writer.
    const Case kCases[] = {
        {"Images:7", {"Images", 0, 0}, {{0, 0}}},
        {"Images:7:", {"Images", 7, 0}, {{0, 0}}},
        {"{a,c}", {"", 0, 16}, {{0xA, 0xC}}},
        {"Pictures:3:{a,b}", {"Pictures", 3, 40}, {{0xA, 0xB}}},
        {"Missing:4:{7,8}", {"Missing", 4, 0}, {{7, 8}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filter);
        auto browser = Browser(std::string("filter=\"") + c.filter + "\"");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(Filters(browser), std::vector<tFilter>{c.read});
        EXPECT_EQ(FilterKeys(browser), c.keys);
    }

    // Filters with and without images mixed: each filter is written with its own image.
    auto browser = Browser("filter=\"Plain:1:\" filter=\"Pictures:2:{a,b}\" filter=5 filter=\"Text:3:\" "
                           "filter=\"Icons:4:{a,c}\"");
    ASSERT_NE(browser, nullptr);
    // The filter=5 in the tag is a number and takes no place in the list, so Text has index 2 and
    // Icons index 3. Text must show width 0 even though Pictures before it has an image.
    EXPECT_EQ(Filters(browser),
              (std::vector<tFilter>{{"Plain", 1, 0}, {"Pictures", 2, 40}, {"Text", 3, 0}, {"Icons", 4, 16}}));
    uint32_t group = 0;
    uint32_t instance = 0;
    // Pictures has index 1, so its pair sits under 2, and Icons with index 3 sits under 4. Number
    // 0 belongs to the background image, which is why the filters start at 1.
    ASSERT_TRUE(GetWinScriptKeyParam(browser->AsIVXWin(), group, instance, 1 + 1));
    EXPECT_EQ(instance, 0xBu) << "filter entry k keeps its pair under 1 + k";
    ASSERT_TRUE(GetWinScriptKeyParam(browser->AsIVXWin(), group, instance, 1 + 3));
    EXPECT_EQ(instance, 0xCu);
    const std::string text = KindText(browser);
    EXPECT_TRUE(Has(text, "filter=\"Plain:1:{00000000,00000000}\" filter=\"Pictures:2:{0000000a,0000000b}\" "
                          "filter=\"Text:3:{00000000,00000000}\" filter=\"Icons:4:{0000000a,0000000c}\" "))
        << text;
    // The written text spells out zero keys that the tag did not have. Reading them must again
    // give filters without images, and a second writing must change nothing.
    const std::vector<tFilter> filters = Filters(browser);
    auto again = Browser(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Filters(again), filters);
    EXPECT_EQ(KindText(again), text);
}

TEST_F(VXLegacyControlFileBrowserTest, HighlightColoursEndTheSameInAllThreeFields) {
    // The tag gives the three fields conflicting highlight colours. Those of the name field win
    // everywhere, so (3,3,3) and (4,4,4) must not show up in any field.
    auto browser =
        Browser("filenameforegroundcolorhilited=(1,1,1) filenamebackgroundcolorhilited=(2,2,2) "
                "fileextensionforegroundcolorhilited=(3,3,3) drivenamebackgroundcolorhilited=(4,4,4) "
                "fileextensionforegroundcolor=(5,6,7)");
    ASSERT_NE(browser, nullptr);
    // Index 4 is the highlighted foreground and 5 the highlighted background. Index 0, checked
    // after the loop, is the normal foreground, which stays separate for each field.
    for (int32_t index : {4, 5}) {
        SCOPED_TRACE(index);
        const uint32_t expected = index == 4 ? Native(1, 1, 1) : Native(2, 2, 2);
        EXPECT_EQ(browser->GetNameFieldColors(index), expected);
        EXPECT_EQ(browser->GetTypeFieldColors(index), expected);
        EXPECT_EQ(browser->GetDriveFieldColors(index), expected);
    }
    EXPECT_EQ(browser->GetTypeFieldColors(0), Native(5, 6, 7));

    // The general highlight colour overrides the one given for the name field, again in the other
    // fields too.
    browser = Browser("filenameforegroundcolorhilited=(1,1,1) highlightcolorforeground=(9,9,9)");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetNameFieldColors(4), Native(9, 9, 9));
    EXPECT_EQ(browser->GetDriveFieldColors(4), Native(9, 9, 9));
}

TEST_F(VXLegacyControlFileBrowserTest, TheBackgroundImageComesAfterTransparencyAndTheColourBefore) {
    struct Case {
        const char* properties;
        bool painted;
        bool keyKept;
    };
    // Transparency stands first in each tag, so the results come from the reader's order and not
    // the tag's. A loaded image turns painting back on after transparency, but a colour is set
    // earlier and loses to it. With {7,8} nothing loads, so the view stays transparent while the
    // key is still kept.
    const Case kCases[] = {
        {"backgroundtransparent=yes backgroundimage={a,b}", true, true},
        {"backgroundtransparent=yes backgroundcolor=(10,20,30)", false, false},
        {"backgroundtransparent=yes backgroundimage={7,8}", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.properties);
        auto browser = Browser(c.properties);
        ASSERT_NE(browser, nullptr);
        // GetBackgroundPainted is asked of the concrete class, so the interface pointer is cast
        // down first.
        EXPECT_EQ(dynamic_cast<cVXWinFileBrowser*>(browser.operator->())->GetBackgroundPainted(), c.painted);
        EXPECT_EQ(HasParam(browser->AsIVXWin(), kBackgroundKeyParam), c.keyKept);
        const std::string text = KindText(browser);
        EXPECT_EQ(Has(text, "backgroundimage={"), c.keyKept) << text;
        if (c.keyKept) {
            uint32_t group = 0;
            uint32_t instance = 0;
            // The background pair is stored under number 0, ahead of the filter pairs. The
            // expected text is built from the stored numbers and so checks that the writer uses
            // that pair.
            ASSERT_TRUE(GetWinScriptKeyParam(browser->AsIVXWin(), group, instance, 0));
            char item[48];
            std::snprintf(item, sizeof(item), "backgroundimage={%08x,%08x} ", group, instance);
            EXPECT_TRUE(Has(text, item)) << text;
        }
    }
}

TEST_F(VXLegacyControlFileBrowserTest, ALayoutWithoutANameIsWrittenAsTheBrowserShowsIt) {
    // Neither layout has a name column, and both must come out as icon, name, empty. The second
    // one shows that the icon column is put back as well.
    for (const char* layout : {"column1data=icon column2data=empty column3data=empty",
                               "column1data=empty column2data=empty column3data=empty"}) {
        SCOPED_TRACE(layout);
        auto browser = Browser(layout);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(Has(KindText(browser), "column1data=icon column2data=name column3data=empty "))
            << KindText(browser);
    }
    // A layout that does hold a name is written as given, even with the name ahead of the icon.
    auto browser = Browser("column1data=name column2data=icon column3data=extension");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(Has(KindText(browser), "column1data=name column2data=icon column3data=extension "));
}

TEST_F(VXLegacyControlFileBrowserTest, TheDefaultPathRefusesParentComponentsAndControlCharacters) {
    auto browser = Browser("");
    ASSERT_NE(browser, nullptr);
    // The starting folder is read from a browser without the word, because a refused path has to
    // leave exactly this value and not an empty one.
    const std::string initial = Location(browser);
    struct Case {
        std::string path;
        bool taken;
    };
    // A ".." is refused wherever it stands, at the front or at the end, and also where the path
    // would lead back to the test root. A single leading dot as in .config is part of a name and
    // is taken.
    const Case kCases[] = {
        {Dos("start"), true},      {Dos(".config"), true},   {Dos("start\\..\\.."), false},
        {Dos("..\\start"), false}, {Dos("start/.."), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        browser = Browser("defaultpath=\"" + c.path + "\"");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(Location(browser), c.taken ? c.path : initial);
    }
    // Control characters, a NUL among them, as a script text may carry them.
    for (const std::string& path : {Dos("st\tart"), Dos("start") + '\x01', Dos("start") + '\0' + "x"}) {
        // The length is traced and not the path, whose control characters would garble the output.
        SCOPED_TRACE(path.size());
        cKJAutoRefCount<cVXWinFileBrowser> view(new cVXWinFileBrowser());
        const std::string before = Location(view);
        cVXScriptPropertyArray properties;
        // The length is passed along so that the text behind the NUL is part of the value.
        // Building the property by hand keeps the tag parser out of the check.
        cKJAutoRefCount<cIVXVariant> value(new cKJVariant(cKJString(path.data(), uint32_t(path.size()))));
        properties.push_back({0x1301, value});
        // The interpreter still reports success: a refused path is skipped and does not fail the
        // whole tag.
        EXPECT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinFileBrowser(view, properties, true));
        EXPECT_EQ(Location(view), before);
        view->Shutdown();
    }
    browser = Browser("defaultpath=\"" + Dos("start") + "\"");
    const std::string text = KindText(browser);
    // Searching backwards from position 0 can match at the start alone, so this also checks that
    // the default path is written first.
    EXPECT_EQ(text.rfind("defaultpath=\"" + Dos("start") + "\" ", 0), 0u) << text;
}

TEST_F(VXLegacyControlFileBrowserTest, FontsByNumberApplyAndByNameAreKeptForTheWriter) {
    // The three fonts take different ways: a number, a name, and a number without a font behind
    // it. All three must reach the text, so the writer cannot depend on a font object being there.
    // Numbers come out in decimal: 0x11 is 17 and 0x7777 is 30583.
    auto browser = Browser("filenamefont=0x11 fileextensionfont=\"Sans\" drivenamefont=0x7777");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetDriveFieldFont(), nullptr) << "a number the control manager does not know";
    const std::string text = KindText(browser);
    // The control factory of the fixture maps names but makes no fonts, so the number stays a number.
    EXPECT_TRUE(Has(text, " filenamefont=17 ")) << text;
    EXPECT_TRUE(Has(text, " fileextensionfont=Sans ")) << text;
    EXPECT_TRUE(Has(text, " drivenamefont=30583 ")) << text;
}

TEST_F(VXLegacyControlFileBrowserTest, AFullTagIsWrittenReadAndWrittenAgainTheSame) {
    // The tag mixes words from the whole range of properties, in forms that the writer changes: a
    // hex font number, short image keys and a filter without a key. The first text therefore
    // differs from the tag.
    const std::string tag =
        "defaultpath=\"" + Dos("start") +
        "\" defaultselectiontype=dir defaultselectionname=\"Alpha\" filesortprimary=bynamedescending "
        "filesortsecondary=byextensionascending directorysort=bottomdescending column1data=icon "
        "column2data=extension column3data=name filenamefont=0x11 filenameforegroundcolor=(1,2,3) "
        "filenamealignment=right fileextensionbackgroundcolordisabled=(4,5,6) drivenamefont=\"Serif\" "
        "iconcolumnwidth=22 extensioncolumnwidth=44 rowheight=18 linegridenabled=yes linegridcolor=(7,7,7) "
        "columngridenabled=yes highlightcolorforeground=(8,8,8) backdirtext=\"Up &amp; out\" "
        "drivelistsize=6 backgroundcolor=(9,9,9) outline=yes backgroundimage={a,b} "
        "filter=\"Images:1:{a,c}\" filter=\"All:2:\"";
    auto browser = Browser(tag);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetRowHeight(), 18);
    EXPECT_EQ(browser->GetDriveListSize(), 6u);
    EXPECT_TRUE(browser->GetOutlineUse());
    const std::string text = KindText(browser);
    EXPECT_TRUE(Has(text, " filesortprimary=bynamedescending filesortsecondary=byextensionascending "
                          "directorysort=bottomdescending column1data=icon column2data=extension "
                          "column3data=name filenamefont=17 filenameforegroundcolor=(1,2,3) "))
        << text;
    EXPECT_TRUE(Has(text, " iconcolumnwidth=22 extensioncolumnwidth=44 rowheight=18 linegridenabled=yes "
                          "linegridcolor=(7,7,7) columngridenabled=yes "))
        << text;
    // The writer adds backgroundtransparent=no, which the tag leaves out, and pads the keys to
    // eight digits. The ampersand is escaped again, since the text has to be readable as a tag.
    EXPECT_TRUE(Has(text, " backdirtext=\"Up &amp; out\" drivelistsize=6 backgroundcolor=(9,9,9) "
                          "backgroundtransparent=no outline=yes backgroundimage={0000000a,0000000b} "
                          "filter=\"Images:1:{0000000a,0000000c}\" filter=\"All:2:{00000000,00000000}\" "))
        << text;
    // After one writing the text has its settled form, so from here on reading and writing must
    // reproduce it exactly. A property that is lost or changed on the way back shows up as a
    // difference.
    auto again = Browser(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(KindText(again), text);
}

} // namespace
