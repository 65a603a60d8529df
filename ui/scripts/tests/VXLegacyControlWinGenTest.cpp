/*
 * Turns framed window tags into live windows and back into text, checking the window's state in
 * between. A run returns a set of controls that the fixture keeps, and both the framed pointer and
 * the written tag come from its first entry, so a new run changes what both helpers see. Some
 * checks skip the script and call the property reader on a window made by hand, which shows what
 * its first pass does alone. A bitmap factory and a package with a single image are put in place
 * by set-up; an image key other than that one fails to load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinGen.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentFrames.h"
#include "ui/scripts/VXScriptVocab.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/tests/VXScriptFramesTestSupport.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

using vx::scripttest::BitmapCtrlMgr;

// The window asks the factory for its frame bitmap under this id. Only one test puts a buffer
// there, so elsewhere the factory has none to give.
constexpr uint32_t kFrameBitmapID = 0xE2B14588;

class VXLegacyControlWinGenTest : public vx::scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(mFramework.AddSystemService(mFactory));
        // The factory has just been added, and a service pointer cached earlier would hide it, so
        // the caches are emptied after the addition.
        KJ::ResetServiceCaches();
        // One image in a real package: group 0x10, instance 0x20.
        vx::scripttest::AddImagePackage(mResources, mDir / "images.package",
                                        {{cVXPersistResourceKey(vx::scripttest::kImageType, 0x10, 0x20, 0),
                                          vx::testing::BitmapFile(6, 6, [](uint32_t x, uint32_t) {
                                              // The left three columns get one colour and the
                                              // right three another. The tests look only at the
                                              // width of 6, which sets this image apart from the
                                              // frame bitmap, 4 wide.
                                              return x < 3 ? 0xFF0000u : 0x0000FFu;
                                          })}});
    }
    void TearDown() override {
        // Undone in the reverse order of set-up: the factory leaves while the framework of the
        // base class still stands.
        mFramework.RemoveSystemService(mFactory);
        ScriptTest::TearDown();
    }

    // The framed window of the first tag of a run, its set kept in mSet.
    cKJAutoRefCount<cIVXWinGen> Framed(const std::string& script) {
        // Storing the new set lets go of the previous one. If the run gives no set, or the first
        // window has no framed interface, the result is a null pointer, which callers check.
        mSet = Run(script);
        cKJAutoRefCount<cIVXWinGen> framed;
        cIVXWin* window = mSet != nullptr ? mSet->GetByIndexAsIVXWin(0) : nullptr;
        if (window != nullptr) {
            window->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam());
        }
        return framed;
    }
    // The tag the first control of the last run writes.
    std::string Written() {
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        cIVXString* fragment = nullptr;
        // The order of the conditions matters, since each one makes the next call possible: there
        // is a set, it has an entry, and that entry is a legacy control. An empty string means
        // that one of the steps failed.
        if (mSet == nullptr || mSet->GetSize() == 0 ||
            !mSet->GetByIndex(0)->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam()) ||
            !legacy->GetScriptFragment(&fragment)) {
            return {};
        }
        // The text is copied before the fragment's reference is given back, because the characters
        // belong to the fragment.
        std::string text = fragment->ToChar();
        fragment->Release();
        return text;
    }

    cKJAutoRefCount<BitmapCtrlMgr> mFactory{new BitmapCtrlMgr()};
    // Keeps the controls of the last run for Written(). Tests set it to null when the windows have
    // to go before the next run or before something they point to.
    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
};

TEST_F(VXLegacyControlWinGenTest, TheVocabularyNamesTheKindAndItsWords) {
    auto framed = Framed("<LEGACY clsid=QX3WinGen id=1>");
    ASSERT_NE(framed, nullptr) << "the second class word makes the framed window";
    cIVXScriptVocab* vocabulary = cVXLegacyControl::spLocalVocab;
    ASSERT_NE(vocabulary, nullptr);
    struct Word {
        const char* word;
        uint32_t value;
    };
    const Word kWords[] = {{"VXWinGen", 0x4386D516},
                           {"IVXWinGen", 0x5386D516},
                           {"userdata", 0x10000},
                           {"tiled", 0},
                           {"edge", 2},
                           {"bluebar", 0x10003},
                           {"moveable", 0x10004},
                           {"minmaxdisabled", 0x1000C},
                           {"sidebar", 0x1000F}};
    for (const Word& word : kWords) {
        SCOPED_TRACE(word.word);
        cKJAutoRefCount<cIVXVariant> value;
        ASSERT_TRUE(vocabulary->GetTranslation(word.word, value.AsPPTypeParam()));
        EXPECT_EQ(value->AsUint32(), word.value);
    }
    // The tags here give a class but mostly no interface. The first map leads from the class to
    // its interface, and the second from that interface to the function that reads its properties.
    EXPECT_EQ(cVXLegacyControl::sCLSIDtoIIDMap.at(0x4386D516), 0x5386D516u);
    EXPECT_EQ(cVXLegacyControl::sInterpretVocab.at(0x5386D516),
              &cVXLegacyControl::InterpretPropertiesQX3WinGen);
    mSet = nullptr;
}

TEST_F(VXLegacyControlWinGenTest, TheBlitTypeFollowsTheImageAndItsBltType) {
    struct Case {
        const char* tag;
        int32_t type;
        const char* written;
    };
    // With an image and no blttype the background is tiled, type 0. The words normal and edge give
    // 1 and 2. A number outside this range is not kept: 7 becomes 1 and is written as normal.
    const Case kCases[] = {
        {"image={10,20}", 0, "blttype=tiled "},
        {"image={10,20} blttype=normal", 1, "blttype=normal "},
        {"image={10,20} blttype=1", 1, "blttype=normal "},
        {"image={10,20} blttype=7", 1, "blttype=normal "},
        {"image={10,20} blttype=edge", 2, "blttype=edge "},
        {"image={10,20} blttype=tiled", 0, "blttype=tiled "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        auto framed = Framed(std::string("<LEGACY clsid=VXWinGen id=1 ") + c.tag + ">");
        ASSERT_NE(framed, nullptr);
        // No case expects -1, so a getter that left the variable alone would be noticed.
        int32_t type = -1;
        cIVXBuffer* image = nullptr;
        framed->GetBackgroundBitmap(type, image);
        EXPECT_EQ(type, c.type);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), 6u);
        uint32_t group = 0;
        uint32_t instance = 0;
        // The key is kept on the window as a parameter beside the loaded bitmap, and the writer
        // needs it to name the image again. {10,20} is read as hexadecimal and written with eight
        // digits per number.
        ASSERT_TRUE(GetWinScriptKeyParam(framed->AsIVXWin(), group, instance, 0));
        EXPECT_EQ(group, 0x10u);
        EXPECT_EQ(instance, 0x20u);
        const std::string written = Written();
        EXPECT_NE(written.find(std::string("image={00000010,00000020} ") + c.written), std::string::npos)
            << written;
    }
}

TEST_F(VXLegacyControlWinGenTest, WithoutAnImageTheFrameBitmapIsTiledWhenTheFactoryHasOne) {
    // An image that does not load and one that is not two numbers leave the background to Init.
    for (const char* image : {"", " image={99,98}", " image=\"10,20\""}) {
        SCOPED_TRACE(image);
        auto framed = Framed(std::string("<LEGACY clsid=VXWinGen id=1 blttype=normal") + image + ">");
        ASSERT_NE(framed, nullptr);
        int32_t type = -1;
        cIVXBuffer* bitmap = nullptr;
        framed->GetBackgroundBitmap(type, bitmap);
        // The tag asks for normal, but without a loaded image that word has no lasting effect: the
        // type ends at 2, edge, with no bitmap.
        EXPECT_EQ(type, 2);
        EXPECT_EQ(bitmap, nullptr);
        const std::string written = Written();
        EXPECT_NE(written.find("blttype=edge "), std::string::npos) << written;
        // Only {99,98} has the form of a key. The quoted "10,20" is a text, so nothing is recorded
        // for it although the digits match the image in the package.
        const bool recorded = std::string(image) == " image={99,98}";
        EXPECT_EQ(written.find("image={00000099,00000098} ") != std::string::npos, recorded)
            << "a key that fails to load is still written back";
        mSet = nullptr;
    }

    auto frame = vx::scripttest::PlainBuffer(4, 4, 0xFF336699);
    mFactory->SetSystemBMP(kFrameBitmapID, frame);
    auto framed = Framed("<LEGACY clsid=VXWinGen id=1>");
    ASSERT_NE(framed, nullptr);
    int32_t type = -1;
    cIVXBuffer* bitmap = nullptr;
    framed->GetBackgroundBitmap(type, bitmap);
    // With a frame bitmap on offer, the same bare tag gives type 0 instead of 2.
    EXPECT_EQ(type, 0);
    // The conversion is spelled out so that two plain pointers are compared: the window must use
    // this very buffer.
    EXPECT_EQ(bitmap, frame.operator cIVXBuffer*());
    const std::string written = Written();
    EXPECT_NE(written.find("blttype=tiled "), std::string::npos) << written;
    // The frame bitmap has no script key, so there is nothing to write for it.
    EXPECT_EQ(written.find("image="), std::string::npos);
    // Read back, the tag still gets the frame bitmap in Init and writes the same text.
    mSet = nullptr;
    // Called for the set it stores; the returned pointer is not needed.
    Framed(written);
    EXPECT_EQ(Written(), written);
}

TEST_F(VXLegacyControlWinGenTest, FlagWordsSetTheFrameFlags) {
    struct Case {
        const char* tag;
        uint32_t set;
        uint32_t clear;
        const char* written;
    };
    // The bits for titlebar, fill, outline and paint mean that the part is absent: titlebar=no
    // sets 0x1000, and the writer turns the sense round again. The other words set their bit when
    // they are yes, as sizeable=1 does with 0x2. Any number but 0 counts as yes, so
    // minmaxvisible=5 is written as yes. A quoted "no" or "0" is a text and leaves the default
    // alone. In the last row sizeable=1 and titlebar=0 are the first numbers, so the later
    // sizeable=0 changes nothing.
    const Case kCases[] = {
        {"", 0x1 | 0x4 | 0x10, 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000,
         "moveable=yes sizeable=no defaultkeys=yes closevisible=yes gobackvisible=no minmaxvisible=no "
         "closedisabled=no gobackdisabled=no minmaxdisabled=no titlebar=yes fill=yes outline=yes paint=yes "
         "sidebar=no "},
        {"titlebar=no", 0x1000, 0, "titlebar=no "},
        {"fill=no outline=no", 0x2000 | 0x4000, 0x1000, "fill=no outline=no "},
        {"paint=0 sidebar=yes", 0x8000 | 0x10000, 0, "paint=no sidebar=yes "},
        {"moveable=no sizeable=1 defaultkeys=0 closevisible=0 gobackvisible=yes minmaxvisible=5",
         0x2 | 0x20 | 0x40, 0x1 | 0x4 | 0x10,
         "moveable=no sizeable=yes defaultkeys=no closevisible=no gobackvisible=yes minmaxvisible=yes "},
        {"closedisabled=yes gobackdisabled=yes minmaxdisabled=yes", 0x100 | 0x200 | 0x400, 0,
         "closedisabled=yes gobackdisabled=yes minmaxdisabled=yes "},
        {"titlebar=\"no\" fill=\"0\"", 0, 0x1000 | 0x2000, "titlebar=yes fill=yes "},
        // The first number of a word decides; texts before it are passed over.
        {"sizeable=\"0\" sizeable=1 sizeable=0 titlebar titlebar=0", 0x2 | 0x1000, 0, "sizeable=yes "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        auto framed = Framed(std::string("<LEGACY clsid=VXWinGen id=1 ") + c.tag + ">");
        ASSERT_NE(framed, nullptr);
        // Goes through the single bits up to 0x10000. A bit named in neither mask is not checked,
        // so a row lists only what it is about.
        for (uint32_t bit = 1; bit <= 0x10000; bit <<= 1) {
            if ((c.set & bit) != 0) {
                EXPECT_TRUE(framed->GetWinGenFlag(bit)) << std::hex << bit;
            }
            if ((c.clear & bit) != 0) {
                EXPECT_FALSE(framed->GetWinGenFlag(bit)) << std::hex << bit;
            }
        }
        auto* window = dynamic_cast<cVXWinGen*>(framed->AsIVXWin());
        ASSERT_NE(window, nullptr);
        // The side bar flag has a visible effect: the child window with that id exists exactly
        // when the flag is on.
        EXPECT_EQ(window->ChildExists(cIVXWinGen::kWinGenSideBarID),
                  framed->GetWinGenFlag(cIVXWinGen::kWinGenSideBar));
        const std::string written = Written();
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
        // These two are written even though no row sets them, so the text carries the default
        // values.
        EXPECT_NE(written.find("userdata=0 "), std::string::npos);
        EXPECT_NE(written.find("gutters=(4,4) "), std::string::npos);
    }
}

TEST_F(VXLegacyControlWinGenTest, UserDataAndGuttersAreReadAndWritten) {
    // A gutter keeps its low 8 bits: 260 is 0x104 and leaves 4, while -1 leaves 0xFF, or 255. The
    // user data keeps its 32 bits.
    auto framed = Framed("<LEGACY clsid=VXWinGen id=1 userdata=0xFFFFFFFE gutters=(260,-1)>");
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->GetUserData(), 0xFFFFFFFEu);
    int32_t horizontal = 0;
    int32_t vertical = 0;
    framed->GetGutters(horizontal, vertical);
    EXPECT_EQ(horizontal, 4) << "cut to 8 bits";
    EXPECT_EQ(vertical, 255);
    const std::string written = Written();
    // Written as an unsigned decimal, a number too large for a signed 32-bit integer, so the
    // reader must accept the upper half of the range.
    EXPECT_NE(written.find("userdata=4294967294 "), std::string::npos) << written;
    EXPECT_NE(written.find("gutters=(4,255) "), std::string::npos) << written;
    mSet = nullptr;
    framed = Framed(written);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->GetUserData(), 0xFFFFFFFEu) << "the whole word reads back";
}

TEST_F(VXLegacyControlWinGenTest, BarsAndDividersAreAddedInTheSecondPassInScriptOrder) {
    // The divider and the first bar share id 7, and the divider comes first in the script. The
    // number 9, the divider with an id but no position, and the bar with three coordinates instead
    // of four are all malformed and must leave no child behind.
    auto framed = Framed("<LEGACY clsid=VXWinGen id=1 area=(0,0,200,100) gutters=(6,5) divider=\"(7,40)\" "
                         "bluebar=\"(7,1,2,30,40)\" divider=9 bluebar=\"(8,10,60,90,70)\" divider=\"(11)\" "
                         "bluebar=\"(12,1,2,3)\">");
    ASSERT_NE(framed, nullptr);
    cIVXWin* window = framed->AsIVXWin();
    cIVXWin* divider = window->GetChildWindowFromID(7);
    ASSERT_NE(divider, nullptr);
    // The second gutter, 5, is the side margin: left is 5 and right is 200 - 1 - 5 = 194. The top
    // comes from the script, and the bottom is 40 + 8 = 48.
    EXPECT_EQ(divider->GetArea(), (cKJRect{5, 40, 194, 48})) << "from the gutter to the gutter, 8 high";
    cIVXWin* bar = window->GetChildWindowFromID(8);
    ASSERT_NE(bar, nullptr);
    // A bar takes its four numbers as the rectangle unchanged; the gutters play no part.
    EXPECT_EQ(bar->GetArea(), (cKJRect{10, 60, 90, 70}));
    EXPECT_FALSE(window->ChildExists(9u)) << "a number is no divider";
    EXPECT_FALSE(window->ChildExists(11u));
    EXPECT_FALSE(window->ChildExists(12u));
    const std::string written = Written();
    // These children are not written, so a tag made from this window comes back without them.
    EXPECT_EQ(written.find("bluebar"), std::string::npos);
    EXPECT_EQ(written.find("divider"), std::string::npos);

    // The first pass alone adds none of them.
    cKJAutoRefCount<cVXWinGen> direct(new cVXWinGen());
    cVXScriptPropertyArray properties;
    cKJAutoRefCount<cIVXVariant> text(new cKJVariant(cKJString("(7,40)")));
    properties.push_back({0x10002, text});
    // With true as the last argument the reader accepts the property and reports success, but the
    // child is not made.
    EXPECT_TRUE(cVXLegacyControl::InterpretPropertiesQX3WinGen(direct, properties, true));
    EXPECT_FALSE(direct->ChildExists(7u));
    // This window was made by hand and belongs to no set, so the test shuts it down itself before
    // the last reference goes.
    direct->Shutdown();
}

// Records the framed window's messages and answers its Init.
class RecordingProcedure : public cIVXWinProc {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        // Answers to id 1 as well as to its own interface. On a refusal the out pointer is left as
        // it was and no reference is added.
        if (iid != 1 && iid != cIVXWinProc::kIID) {
            return false;
        }
        *out = static_cast<cIVXWinProc*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // Only counts and never deletes, because the object lives on the test's stack. The count
    // starts at 1 for that owner.
    uint32_t Release() override { return --mCount; }
    bool DoWinProcMessage(cIVXWin*, cVXMessage&) override { return false; }
    bool DoWinMsg(cIVXWin*, uint32_t type, uint32_t, uint32_t, uint32_t) override {
        // Stays true once the message has been seen, whatever follows it.
        sized = sized || type == cIVXWinGen::kWinGenMsgSized;
        // Only the Init message is reported as handled; the others go on to the window's own
        // treatment.
        return type == cIVXWinGen::kWinGenMsgInit;
    }
    uint32_t mCount = 1;
    bool sized = false;
};

TEST_F(VXLegacyControlWinGenTest, AGivenProcedureStaysAndOtherwiseTheDummyLetsInitLayOut) {
    RecordingProcedure procedure;
    ASSERT_TRUE(mService->SetLegacyWinProc(&procedure));
    auto framed = Framed("<LEGACY clsid=VXWinGen id=1>");
    // Taken away straight after the run, so that the next run finds no given procedure and has to
    // use its own.
    ASSERT_TRUE(mService->SetLegacyWinProc(nullptr));
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->GetWinProc(), &procedure);
    EXPECT_TRUE(procedure.sized) << "Init laid the window out";
    // The set is a fixture member and would outlive the procedure on this function's stack, which
    // its window still points to. Dropping the pointer and the set here ends that link in time.
    framed = nullptr;
    mSet = nullptr;

    framed = Framed("<LEGACY clsid=VXWinGen id=1>");
    ASSERT_NE(framed, nullptr);
    EXPECT_NE(dynamic_cast<cVXDummyWinProc*>(framed->GetWinProc()), nullptr);

    // The reader's procedure answers Init, so Init lays the window out and succeeds.
    cKJAutoRefCount<cVXWinGen> direct(new cVXWinGen());
    // An empty property list is enough: the procedure is put in place whatever the tag says.
    EXPECT_TRUE(cVXLegacyControl::InterpretPropertiesQX3WinGen(direct, cVXScriptPropertyArray(), true));
    EXPECT_TRUE(direct->Init());
    direct->Shutdown();
    cKJAutoRefCount<cIVXWin> plain(new cVXWin());
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesQX3WinGen(plain, cVXScriptPropertyArray(), true))
        << "a window that is no framed window is left alone";
}

TEST_F(VXLegacyControlWinGenTest, TagsWrittenReadAndWrittenAgainAreByteEqual) {
    // The first tag rests on defaults, the second sets many words, and the third uses the other
    // class word and an image that is not in the package.
    const char* const kTags[] = {
        "<LEGACY clsid=VXWinGen id=1>",
        "<LEGACY clsid=VXWinGen id=2 area=(5,6,205,106) caption=\"Look\" image={10,20} blttype=edge "
        "userdata=9 "
        "titlebar=no sidebar=yes gutters=(8,2) moveable=no sizeable=yes bluebar=\"(3,1,1,9,9)\">",
        "<LEGACY clsid=QX3WinGen id=3 image={55,66} blttype=normal fill=no outline=no paint=no "
        "closedisabled=yes "
        "gobackvisible=yes minmaxvisible=yes defaultkeys=no>",
    };
    for (const char* tag : kTags) {
        SCOPED_TRACE(tag);
        ASSERT_NE(Framed(tag), nullptr);
        const std::string first = Written();
        ASSERT_FALSE(first.empty());
        // Whichever class word the tag used, the writer puts VXWinGen and adds the interface.
        EXPECT_NE(first.find("clsid=VXWinGen iid=IVXWinGen "), std::string::npos) << first;
        mSet = nullptr;
        ASSERT_NE(Framed(first), nullptr);
        // The comparison is with the first written text and not with the tag, since writing adds
        // defaults and leaves out the bar. After one pass the text must no longer change.
        EXPECT_EQ(Written(), first);
        mSet = nullptr;
    }
}

} // namespace
