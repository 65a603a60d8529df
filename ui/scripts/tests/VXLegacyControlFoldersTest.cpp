/*
 * Runs script tags for folder and custom windows and checks three things: the tabs, font and
 * outline image key the window takes, the values kept on it as window parameters, and the tag
 * written from it. Folders runs a tag through First, which stores the resulting control set in
 * mSet. Written then works on the first control of that same set, so it describes the last tag
 * run. One test skips the script and calls the property reader directly, pass by pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/scripts/tests/VXScriptFramesTestSupport.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"
#include "ui/views/VXWinFolders.h"

namespace {

// Number of the window parameter that holds the outline image's resource key, with its type, group
// and instance. GetResourceKeyParam looks the key up by it.
constexpr uint32_t kOutlineKeyParam = 0x2B343BEC;

class VXLegacyControlFoldersTest : public vx::scripttest::ScriptTest {
protected:
    // The control factory is added before the service caches are reset, so that lookups from here
    // on can find it. The package holds one image, group 0xA and instance 0xB, 40 pixels wide and
    // 12 high, whose grey depends on the row alone.
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(mFramework.AddSystemService(mFactory));
        KJ::ResetServiceCaches();
        mWords = std::make_unique<vx::scripttest::BorrowedListBoxWords>();
        ASSERT_TRUE(mWords->Ready());
        vx::scripttest::AddImagePackage(
            mResources, mDir / "images.package",
            {{cVXPersistResourceKey(vx::scripttest::kImageType, 0xA, 0xB, 0),
              vx::testing::BitmapFile(40, 12, [](uint32_t, uint32_t y) { return y * 0x101010u; })}});
    }
    // Undoes SetUp backwards: the windows in mSet go first, while the words and the control
    // factory are still there, and the base class is torn down last.
    void TearDown() override {
        mSet = nullptr;
        mWords.reset();
        mFramework.RemoveSystemService(mFactory);
        ScriptTest::TearDown();
    }

    // The first window of a run, its set kept in mSet.
    cIVXWin* First(const std::string& script) {
        // The new set replaces the old one only after Run returns. Tests that want the earlier
        // windows gone before the next tag runs clear mSet themselves.
        mSet = Run(script);
        return mSet != nullptr ? mSet->GetByIndexAsIVXWin(0) : nullptr;
    }
    // Empty when the run gave no window or the window does not offer the folders interface, so
    // tests check the result against null before using it.
    cKJAutoRefCount<cIVXWinFolders> Folders(const std::string& script) {
        cKJAutoRefCount<cIVXWinFolders> folders;
        if (cIVXWin* window = First(script)) {
            window->QueryInterface(cIVXWinFolders::kIID, folders.AsPPVoidParam());
        }
        return folders;
    }
    // Writes the first control of mSet. An empty string stands for every failure: no set, an empty
    // set, a control without the legacy interface, or no fragment. The size is tested before
    // GetByIndex(0) is used.
    std::string Written() {
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        cIVXString* fragment = nullptr;
        if (mSet == nullptr || mSet->GetSize() == 0 ||
            !mSet->GetByIndex(0)->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam()) ||
            !legacy->GetScriptFragment(&fragment)) {
            return {};
        }
        // The text is copied out before the fragment is released, as ToChar points into the
        // fragment.
        std::string text = fragment->ToChar();
        fragment->Release();
        return text;
    }
    // Counts up from 0 until GetFolderByIndex fails, so the names come in tab order and no
    // separate count is needed.
    static std::vector<std::string> Tabs(cIVXWinFolders* folders) {
        std::vector<std::string> names;
        cKJString name;
        for (int32_t index = 0; folders->GetFolderByIndex(index, name); ++index) {
            names.emplace_back(name.ToChar());
        }
        return names;
    }

    cKJAutoRefCount<vx::scripttest::BitmapCtrlMgr> mFactory{new vx::scripttest::BitmapCtrlMgr()};
    std::unique_ptr<vx::scripttest::BorrowedListBoxWords> mWords;
    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
};

TEST_F(VXLegacyControlFoldersTest, ListElementsBecomeTabsInScriptOrderAndAreWrittenBackInOrder) {
    auto folders = Folders("<LEGACY clsid=VXWinFolders id=3 listelement=\"Hair &amp; face\" listelement=5 "
                           "listelement listelement=\"Body\" listelement=\"Eyes\">");
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(Tabs(folders), (std::vector<std::string>{"Hair & face", "Body", "Eyes"}))
        << "a number and a word without value add no tab";
    // Starts at 7 so that the 0 below must come from the call: a tab made from a list element has
    // id 0.
    uint32_t id = 7;
    cKJString name;
    ASSERT_TRUE(folders->GetFolderByIndex(2, name, id));
    EXPECT_EQ(id, 0u);
    const std::string written = Written();
    EXPECT_NE(written.find("iid=IVXWinFolders "), std::string::npos) << written;
    EXPECT_NE(written.find(" listelement=\"Hair &amp; face\" listelement=\"Body\" listelement=\"Eyes\" >"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("font="), std::string::npos) << "no font style, no font";
    EXPECT_EQ(written.find("image="), std::string::npos);
}

// The last argument tells the passes apart: true is the first pass, false the second. Only the
// second touches the tabs, and it clears them even when the property list is empty. With "Old" put
// back and one "New" property, the result is "New" alone, not both.
TEST_F(VXLegacyControlFoldersTest, TheSecondPassReplacesTabsTheViewHad) {
    cKJAutoRefCount<cVXWinFolders> view(new cVXWinFolders());
    view->AddFolder(cKJString("Old"), 4);
    cVXScriptPropertyArray properties;
    EXPECT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinFolders(view, properties, true));
    EXPECT_EQ(Tabs(view).size(), 1u) << "the first pass leaves the tabs";
    EXPECT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinFolders(view, properties, false));
    EXPECT_TRUE(Tabs(view).empty());
    cKJAutoRefCount<cIVXVariant> tab(new cKJVariant(cKJString("New")));
    properties.push_back({vx::scripttest::kListElementWord, tab});
    view->AddFolder(cKJString("Old"), 4);
    EXPECT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinFolders(view, properties, false));
    EXPECT_EQ(Tabs(view), (std::vector<std::string>{"New"}));
    view->Shutdown();

    // A plain window has no folders interface, so the reader reports failure.
    cKJAutoRefCount<cIVXWin> plain(new cVXWin());
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesVXWinFolders(plain, properties, false));
}

// A numeric font is applied to the view and written back as eight hex digits, so 0x12 is kept as
// the decimal text "18" and written as 0x00000012. A font name is kept as parameter 0 too, but
// sets no font style, and the writer then leaves the font item out.
TEST_F(VXLegacyControlFoldersTest, FontsAreAppliedByIdAndKeptByName) {
    auto folders = Folders("<LEGACY clsid=VXWinFolders id=3 font=0x12>");
    ASSERT_NE(folders, nullptr);
    uint32_t style = 0;
    ASSERT_TRUE(folders->GetFontStyle(style));
    EXPECT_EQ(style, 0x12u);
    cKJString text;
    ASSERT_TRUE(GetWinScriptFontText(folders->AsIVXWin(), text, 0));
    EXPECT_STREQ(text.ToChar(), "18") << "the script's value kept as parameter 0";
    std::string written = Written();
    EXPECT_NE(written.find(" font=0x00000012 "), std::string::npos) << written;
    mSet = nullptr;
    folders = Folders(written);
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(folders->GetFontStyle(style));
    EXPECT_EQ(style, 0x12u);
    EXPECT_EQ(Written(), written);

    mSet = nullptr;
    folders = Folders("<LEGACY clsid=VXWinFolders id=3 font=\"Sans\">");
    ASSERT_NE(folders, nullptr);
    EXPECT_FALSE(folders->GetFontStyle(style)) << "a name is not applied";
    ASSERT_TRUE(GetWinScriptFontText(folders->AsIVXWin(), text, 0));
    EXPECT_STREQ(text.ToChar(), "Sans");
    EXPECT_EQ(Written().find("font="), std::string::npos);
}

TEST_F(VXLegacyControlFoldersTest, TheOutlineImageKeyIsKeptAndReadsBackToTheSameKey) {
    struct Case {
        const char* image;
        bool loads;
        const char* written;
    };
    // Both numbers in braces are read as hex, so 40002 comes back as 00040002. The key is kept
    // even if no such image exists, as in the second case. A quoted text or a single number is no
    // key: nothing is kept and nothing is written, which a null in the last column stands for.
    const Case kCases[] = {
        {"image={a,b}", true, "image={0000000a,0000000b} "},
        {"image={7f8760bb,40002}", false, "image={7f8760bb,00040002} "},
        {"image=\"a,b\"", false, nullptr},
        {"image={a}", false, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.image);
        // Lets the previous case's set go before the next tag with the same id is run.
        mSet = nullptr;
        auto folders = Folders(std::string("<LEGACY clsid=VXWinFolders id=3 ") + c.image + ">");
        ASSERT_NE(folders, nullptr);
        EXPECT_EQ(folders->GetOutlineBmp() != nullptr, c.loads);
        if (c.loads) {
            EXPECT_EQ(folders->GetOutlineBmp()->Width(), 40u);
        }
        cVXPersistResourceKey key;
        const bool kept = nsVXUIScriptUtils::GetResourceKeyParam(folders->AsIVXWin(), kOutlineKeyParam, key);
        EXPECT_EQ(kept, c.written != nullptr);
        const std::string written = Written();
        if (c.written == nullptr) {
            EXPECT_EQ(written.find("image="), std::string::npos) << written;
            // Without a key there is nothing to read back.
            continue;
        }
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
        mSet = nullptr;
        folders = Folders(written);
        ASSERT_NE(folders, nullptr);
        cVXPersistResourceKey again;
        ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(folders->AsIVXWin(), kOutlineKeyParam, again));
        EXPECT_EQ(again, key);
        EXPECT_EQ(again.type, vx::scripttest::kImageType);
        uint32_t group = 0;
        uint32_t instance = 0;
        // The group and instance can also be read as key parameter 0, and must agree with the full
        // key.
        ASSERT_TRUE(GetWinScriptKeyParam(folders->AsIVXWin(), group, instance, 0));
        EXPECT_EQ(group, key.group);
        EXPECT_EQ(instance, key.instance);
    }
}

// A class id that cannot be created still yields a window, a custom one, with the common
// properties applied. The second tag asks for the custom window by name and must behave alike.
// List elements have no meaning for this kind, so they neither create children nor get written.
TEST_F(VXLegacyControlFoldersTest, AnUncreatableClassBecomesACustomWindowWrittenWithoutKindItems) {
    for (const char* tag : {"<LEGACY clsid=0x0BADC1A5 id=4 area=(1,2,30,40) font=0x12 listelement=\"a\" "
                            "userdata=3 titlebar=no>",
                            "<LEGACY clsid=VXWinCustom id=4 area=(1,2,30,40) listelement=\"a\">"}) {
        SCOPED_TRACE(tag);
        cIVXWin* window = First(tag);
        ASSERT_NE(window, nullptr);
        cKJAutoRefCount<cIVXWinCustom> custom;
        ASSERT_TRUE(window->QueryInterface(cIVXWinCustom::kIID, custom.AsPPVoidParam()));
        EXPECT_EQ(window->GetArea(), (cKJRect{1, 2, 30, 40})) << "the common properties apply";
        EXPECT_EQ(window->GetChildCount(), 0u);

        cKJString common;
        ScriptFragmentVXWinCommon(window, common);
        const std::string written = Written();
        const std::string tail = std::string(common.ToChar()) + ">\n";
        // Needed before the subtraction below: the sizes are unsigned, so a shorter text would
        // wrap round to a huge start position.
        ASSERT_GE(written.size(), tail.size());
        EXPECT_EQ(written.substr(written.size() - tail.size()), tail) << "nothing after the common items";
        EXPECT_EQ(written.find("listelement"), std::string::npos);
    }
    // at() throws for an id the table does not have, so these lines also check that the custom
    // window is registered in both tables.
    EXPECT_EQ(cVXLegacyControl::sCLSIDtoIIDMap.at(cVXWinCustom::kCLSID), cIVXWinCustom::kIID);
    EXPECT_EQ(cVXLegacyControl::sInterpretVocab.at(cIVXWinCustom::kIID),
              &cVXLegacyControl::InterpretPropertiesVXWinCustom);
    // The custom window's own header words.
    EXPECT_NE(Written().find("clsid=VXWinCustom iid=IVXWinCustom "), std::string::npos) << Written();
}

TEST_F(VXLegacyControlFoldersTest, TagsWrittenReadAndWrittenAgainAreByteEqual) {
    const char* const kTags[] = {
        "<LEGACY clsid=VXWinFolders id=1>",
        "<LEGACY clsid=VXWinFolders id=2 area=(0,0,300,40) font=0x44 image={a,b} listelement=\"One\" "
        "listelement=\"&lt;Two&gt;\" listelement=\"Three\">",
        "<LEGACY clsid=VXWinFolders id=3 image={1,2} listelement=\"\">",
        "<LEGACY clsid=VXWinCustom id=4 fillcolor=(1,2,3)>",
    };
    for (const char* tag : kTags) {
        SCOPED_TRACE(tag);
        ASSERT_NE(First(tag), nullptr);
        // The first written text may differ from the tag, as numbers are put in a fixed form and
        // defaults are added. The comparison is therefore between the first and the second
        // writing.
        const std::string first = Written();
        ASSERT_FALSE(first.empty());
        mSet = nullptr;
        ASSERT_NE(First(first), nullptr);
        EXPECT_EQ(Written(), first);
        mSet = nullptr;
    }
}

} // namespace
