/*
 * Tests that build controls from LEGACY script tags and check the windows, parameters and shared
 * vocabulary that come out, plus the property readers beneath them. Most cases pass a tag to the
 * fixture's Run, take a window from the returned set and read back its flags, area and numbered
 * parameters. Others call the readers directly with a hand-built property array. The vocabulary
 * pointer, the registered kinds, the string substitution hook, the resources folder and the upload
 * switches are process-wide, so tests that switch the hook, folder or switches put them back at
 * the end.
 */
#include "ui/scripts/VXLegacyControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "shell/KRNStringFile.h"
#include "testing/VXRefBalance.h"
#include "text/KJVariant.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinDebugDisplay.h"
#include "ui/scripts/VXScriptCommentList.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

class VXLegacyControlTest : public vx::scripttest::ScriptTest {
protected:
    // The first control's window of a one-tag script, or null.
    cIVXWin* WindowOf(cIVXScriptableControlSet* set) {
        return set != nullptr ? set->GetByIndexAsIVXWin(0) : nullptr;
    }
};

// The vocabulary lives in a static pointer shared by the live controls. The opening check
// therefore holds only while no control from an earlier test is still alive.
TEST_F(VXLegacyControlTest, TheLastControlFreesTheVocabularyAndTheNextRebuildsIt) {
    EXPECT_EQ(cVXLegacyControl::spLocalVocab, nullptr);
    cKJAutoRefCount<cIVXScriptableControl> first;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                        first.AsPPVoidParam()));
    cIVXScriptVocab* vocabulary = first->GetControlVocabulary();
    ASSERT_NE(vocabulary, nullptr);
    cKJAutoRefCount<cIVXScriptableControl> second;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                        second.AsPPVoidParam()));
    EXPECT_EQ(second->GetControlVocabulary(), vocabulary);
    // One reference for each of the two live controls. The raw pointer held in this test adds
    // none, so it must not be used once both controls are released.
    EXPECT_EQ(vx::testing::CurrentRefs(vocabulary), 2u);
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(cVXLegacyControl::spLocalVocab, nullptr);

    // A new control after the pointer went back to null has to build the table again. The two
    // lookups below show that the rebuilt one has its entries, not merely that it exists.
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                        first.AsPPVoidParam()));
    cKJAutoRefCount<cIVXVariant> value;
    ASSERT_TRUE(first->GetControlVocabulary()->GetTranslation("winflag_fadeeffects", value.AsPPTypeParam()));
    EXPECT_EQ(value->AsUint32(), 0xF02Au);
    ASSERT_TRUE(first->GetControlVocabulary()->GetTranslation("wparam", value.AsPPTypeParam()));
    EXPECT_EQ(value->AsUint32(), 0x110u);
}

// Tells a missing parameter from a stored zero: both return 0, but present is true only when the
// parameter exists and holds a uint32. A value of another type counts as absent.
uint32_t Uint32Param(cIVXWin* window, uint32_t id, bool& present) {
    cKJAutoRefCount<cIVXVariant> value;
    present = window->GetParam(id, value.AsPPTypeParam()) && value->GetType() == tagKJVariant::kUint32;
    return present ? value->AsUint32() : 0;
}

TEST_F(VXLegacyControlTest, TagsWithoutAUsableClassMakeNoWindow) {
    // Four ways to miss a window class: no clsid, a zero one, a quoted name, and a number that
    // belongs to a service. The first three give a control without a window, while the last one
    // still gets a window.
    for (const char* tag : {"<LEGACY id=5>", "<LEGACY clsid=0 id=5>", "<LEGACY clsid=\"VXWin\" id=5>",
                            "<LEGACY clsid=0xFA3562FB id=5>"}) {
        SCOPED_TRACE(tag);
        auto set = Run(tag);
        ASSERT_NE(set, nullptr);
        // The control is in the set even when it has no window, so the loop can question it
        // through its other interfaces.
        ASSERT_EQ(set->GetSize(), 1u);
        cIVXScriptableControl* control = set->GetByIndex(0);
        cKJAutoRefCount<cIVXRenderControl> render;
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        ASSERT_TRUE(control->QueryInterface(cIVXRenderControl::kIID, render.AsPPVoidParam()));
        ASSERT_TRUE(control->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam()));
        cKJRect area;
        cIVXString* fragment = nullptr;
        const bool isService = std::string(tag).find("FA3562FB") != std::string::npos;
        if (isService) {
            // A service class is no window class: the custom window stands in for it.
            ASSERT_NE(legacy->GetControl(), nullptr);
            cKJAutoRefCount<cIVXWinCustom> custom;
            EXPECT_TRUE(legacy->GetControl()->QueryInterface(cIVXWinCustom::kIID, custom.AsPPVoidParam()));
            continue;
        }
        // The tag says id=5, yet the control reports 0 because there is no window to carry the id.
        // The area and the script fragment fail for the same reason, and fragment keeps its null.
        EXPECT_EQ(control->GetID(), 0u);
        EXPECT_FALSE(render->GetArea(area));
        EXPECT_FALSE(legacy->GetScriptFragment(&fragment));
        EXPECT_EQ(fragment, nullptr);
    }
}

TEST_F(VXLegacyControlTest, UncreatableClassesFallBackToTheKindOrTheCustomWindow) {
    auto set = Run("<LEGACY clsid=0x12345 id=3>");
    ASSERT_NE(set, nullptr);
    cIVXWin* window = set->GetByIndexAsIVXWin(0);
    ASSERT_NE(window, nullptr);
    cKJAutoRefCount<cIVXWinCustom> custom;
    EXPECT_TRUE(window->QueryInterface(cIVXWinCustom::kIID, custom.AsPPVoidParam()));
    bool present = false;
    // Parameter 0xE85EEBDE keeps the clsid the tag asked for, not that of the custom window
    // actually made. Parameter 0x08D6E462 keeps the iid, and is absent here because the tag gave
    // none.
    EXPECT_EQ(Uint32Param(window, 0xE85EEBDE, present), 0x12345u);
    EXPECT_TRUE(present);
    Uint32Param(window, 0x08D6E462, present);
    EXPECT_FALSE(present);

    // A test kind: a window class with a reader, and a higher class of the same interface that no one
    // registered.
    constexpr uint32_t kTestIID = 0x7E57C0DE;
    // Static so that the reader lambda, which captures nothing, can still count. Slot 0 counts
    // calls with first true and slot 1 those with first false.
    static int sReaderCalls[2];
    // Both kinds share kTestIID. This one has no reader and its class cannot be created, so the
    // fallback has to pass over it and settle on the debug display registered next.
    cVXLegacyControl::RegisterKind(0xF00D0001, kTestIID, nullptr);
    cVXLegacyControl::RegisterKind(cVXWinDebugDisplay::kCLSID, kTestIID,
                                   [](cIVXWin*, const cVXScriptPropertyArray&, bool first) {
                                       ++sReaderCalls[first ? 0 : 1];
                                       return true;
                                   });
    sReaderCalls[0] = sReaderCalls[1] = 0;
    // The clsid cannot be created, so the iid picks the kind: 0x7E57C0DE leads to
    // cVXWinDebugDisplay. The asked-for clsid is still what the window's parameter reports.
    set = Run("<LEGACY clsid=0x12345678 iid=0x7E57C0DE id=4>");
    ASSERT_NE(set, nullptr);
    window = set->GetByIndexAsIVXWin(0);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<cVXWinDebugDisplay*>(window), nullptr);
    EXPECT_EQ(Uint32Param(window, 0xE85EEBDE, present), 0x12345678u);
    EXPECT_EQ(Uint32Param(window, 0x08D6E462, present), kTestIID);
    // The reader runs twice for one tag, once with first true and once with first false, so a
    // reader must sort its work by that argument or it is done twice.
    EXPECT_EQ(sReaderCalls[0], 1);
    EXPECT_EQ(sReaderCalls[1], 1);
}

TEST(VXScriptProperties, ReadersTakeTheFirstValueOfTheNeededType) {
    cVXScriptPropertyArray properties;
    cKJAutoRefCount<cIVXVariant> text(new cKJVariant(cKJString("(300,0,0)")));
    cKJAutoRefCount<cIVXVariant> two(new cKJVariant(cKJString("(1,2)")));
    cKJAutoRefCount<cIVXVariant> number(new cKJVariant(uint32_t{9}));
    cKJAutoRefCount<cIVXVariant> one(new cKJVariant(uint32_t{1}));
    cKJAutoRefCount<cIVXVariant> flagTwo(new cKJVariant(uint32_t{2}));
    // Property 1 appears three times on purpose: a text, a null value and a number. A reader has
    // to step over entries of the wrong type and over null before it finds its own.
    properties.push_back({1, text});
    properties.push_back({1, nullptr});
    properties.push_back({1, number});
    properties.push_back({2, two});
    properties.push_back({3, flagTwo});
    properties.push_back({4, one});

    uint32_t value = 0;
    EXPECT_TRUE(GetScriptPropertyUint32(properties, 1, value));
    // The text and the null entry come earlier in the array, but the uint32 reader passes them by
    // and takes the 9.
    EXPECT_EQ(value, 9u);
    uint8_t red = 0, green = 7, blue = 7;
    EXPECT_TRUE(GetScriptPropertyRGB(properties, 1, red, green, blue));
    // Colour parts are cut to eight bits, not clamped: 300 - 256 = 44. Clamping would have given
    // 255.
    EXPECT_EQ(red, 44);
    red = 5;
    // The text "(1,2)" has two numbers where a colour needs three, so the reader fails and must
    // not write the part it did scan.
    EXPECT_FALSE(GetScriptPropertyRGB(properties, 2, red, green, blue));
    EXPECT_EQ(red, 5) << "no colour leaves the outputs";
    EXPECT_TRUE(HasScriptProperty(properties, 1));
    EXPECT_FALSE(HasScriptProperty(properties, 9));

    // Each row pairs a property id with its flag bit, and the row of zeros ends the table.
    const tScriptFlagEntry kTable[] = {{3, 0x10}, {4, 0x20}, {5, 0x40}, {0, 0}};
    // Starts with 0x10 and 0x40 set. Property 3 holds 2 and clears 0x10, property 4 holds 1 and
    // sets 0x20, and property 5 is not in the array, so 0x40 survives.
    uint32_t flags = 0x10 | 0x40;
    EXPECT_TRUE(GetScriptPropertyFlags(kTable, properties, flags));
    EXPECT_EQ(flags, 0x20u | 0x40u) << "2 clears, 1 sets, absent leaves";

    struct Scan {
        const char* text;
        const char* format;
        int count;
        int32_t first;
    };
    // Blanks before a number are skipped, so "(1, 2, 3, 4)" fits a format without blanks. A blank
    // before a comma does not match, so "(1 ,2)" stops after one value. A number too big for 32
    // bits ends the scan and is not stored: 2147483648 is one above the largest int32 and gives 0,
    // while -2147483648 just fits.
    const Scan kScans[] = {
        {"( 1, 2, 3, 4)", "( %d, %d, %d, %d)", 4, 1},
        {"(1, 2, 3, 4)", "(%d,%d,%d,%d)", 4, 1},
        {"(-5,2)", "(%d,%d)", 2, -5},
        {"(99999999999,2)", "(%d,%d)", 0, 0},
        {"(2147483648,2)", "(%d,%d)", 0, 0},
        {"(-2147483648,2)", "(%d,%d)", 2, INT32_MIN},
        {"{7f8760bb,40002}", "{%x,%x}", 2, 0x7f8760bb},
        {"{0x1ffffffff,1}", "{%x,%x}", 0, 0},
        {"(1 ,2)", "(%d,%d)", 1, 1},
    };
    for (const Scan& scan : kScans) {
        SCOPED_TRACE(scan.text);
        // Starts as zeros, so a first value of 0 in the table shows that a failed scan wrote
        // nothing.
        int32_t values[4] = {};
        EXPECT_EQ(ScanScriptText(scan.text, scan.format, values, 4), scan.count);
        EXPECT_EQ(values[0], scan.first);
    }
}

TEST(VXScriptProperties, GridCellFormatsSplitTheirFields) {
    tGridCellFormat format;
    // Three fields are too few: the column, the row and the flags must be followed by a text.
    EXPECT_FALSE(ParseGridCellFormat(cKJString("1,2,0"), format));
    // The column takes a 0x prefix, so 0x10 is 16. With 40000 in the third field the text ends at
    // the next comma and is "a".
    ASSERT_TRUE(ParseGridCellFormat(cKJString("0x10,2,40000,a,b"), format));
    EXPECT_EQ(format.column, 16u);
    EXPECT_EQ(format.row, 2u);
    EXPECT_STREQ(format.text.ToChar(), "a");
    // With a third field of 0 the text is the whole rest of the string, commas included, so the
    // same tail now reads "a,b".
    ASSERT_TRUE(ParseGridCellFormat(cKJString("1,2,0,a,b"), format));
    EXPECT_STREQ(format.text.ToChar(), "a,b");
    // 41000 adds a font: after the text "t" come the font name and its numbers. Only three are
    // given, so numbers[2] is 3 and numbers[4] stays 0.
    ASSERT_TRUE(ParseGridCellFormat(cKJString("1,2,41000,t,Sans,1,2,3"), format));
    EXPECT_TRUE(format.hasFont);
    EXPECT_STREQ(format.fontName.ToChar(), "Sans");
    EXPECT_EQ(format.numbers[2], 3u);
    EXPECT_EQ(format.numbers[4], 0u);
}

TEST_F(VXLegacyControlTest, CommonPropertiesApplyInTheirPasses) {
    // The caption of the application's texts comes from the localized string file.
    const std::string folder = KRN::ResourcesFolder();
    // The folder, the file and its registration must be ready before Run, because the caption is
    // looked up while the tag is being read.
    KRN::SetResourcesFolder(mDir.Path());
    std::ofstream(mDir / "scripttest.strings") << "\"DM_PackageToEitherKey\" = \"Either key\";\n";
    KRN::RegisterStringFile("scripttest");
    KRN::ForgetStringTables();
    SetScriptStringSubstitution(&EditorScriptStringSubstitution);
    // The first tag covers position, size, a flag, a caption key and four wparam forms. The second
    // gives both area and pos, to show which one wins.
    auto set = Run("<LEGACY clsid=VXWin id=1 pos=(10,20) size=(100,50) winflag_visible=0 "
                   "captionres={7f8760bb,40002} comments=\"c\" wparam=\"0x03000000,uint32,7\" "
                   "wparam=\"5,string,a,b\" wparam=\"0,uint32,1\" wparam=\"0x03000001,nope,1\">"
                   "<LEGACY clsid=VXWin id=2 area=\"( 1, 2, 3, 4)\" pos=(10,20)>");
    ASSERT_NE(set, nullptr);
    cIVXWin* first = set->GetByIDAsIVXWin(1);
    cIVXWin* second = set->GetByIDAsIVXWin(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Position and size become edges: 10 + 100 = 110 on the right and 20 + 50 = 70 at the bottom.
    EXPECT_EQ(first->GetArea(), (cKJRect{10, 20, 110, 70}));
    // The area wins although pos comes after it in the tag.
    EXPECT_EQ(second->GetArea(), (cKJRect{1, 2, 3, 4}));
    EXPECT_FALSE(first->GetFlag(0x1));
    EXPECT_TRUE(second->GetFlag(0x1));
    // The second tag names no window flags, so these are the values a control gets unasked: this
    // group on, the next group off.
    for (uint32_t flag : {0x10000u, 0x20000u, 0x40000u, 0x8000u}) {
        EXPECT_TRUE(second->GetFlag(flag)) << std::hex << flag;
    }
    for (uint32_t flag : {0x800u, 0x4u, 0x40u}) {
        EXPECT_FALSE(second->GetFlag(flag)) << std::hex << flag;
    }
    // The caption already sits in the window, so the hook and the string file can go before it is
    // checked.
    SetScriptStringSubstitution(nullptr);
    KRN::UnregisterStringFile("scripttest");
    KRN::ForgetStringTables();
    KRN::SetResourcesFolder(folder);
    EXPECT_STREQ(first->GetCaption().ToChar(), "Either key");
    cVXPersistResourceKey key;
    ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(first, 0x0B31771A, key));
    // The caption's key is kept beside its text: the group and instance come from captionres, and
    // the type is filled in by the reader.
    EXPECT_EQ(key, cVXPersistResourceKey(0x2026960B, 0x7F8760BB, 0x40002, 0));
    // Filled with ones so that the zeros expected below can only come from GetValVoid. The second
    // tag has no captionres, and its pair is stored as two zeros.
    uint32_t ids[2] = {1, 1};
    cKJAutoRefCount<cIVXVariant> pair;
    ASSERT_TRUE(second->GetParam(0x3ACA6906, pair.AsPPTypeParam()));
    uint32_t length = sizeof(ids);
    ASSERT_TRUE(pair->GetValVoid(ids, length));
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 0u);
    EXPECT_FALSE(nsVXUIScriptUtils::GetResourceKeyParam(second, 0x0B31771A, key));

    bool present = false;
    EXPECT_EQ(Uint32Param(first, 0x03000000, present), 7u);
    cKJAutoRefCount<cIVXVariant> text;
    ASSERT_TRUE(first->GetParam(5, text.AsPPTypeParam()));
    // The string is built from a start and a count, so it does not depend on a terminator. Only
    // the first two commas of the wparam split it, which leaves "a,b" whole as the value.
    EXPECT_EQ(std::string(text->RefKJChar(), text->RefKJChar() + text->GetCount()), "a,b");
    // The type word "nope" is not known, so that wparam sets nothing.
    EXPECT_FALSE(first->GetParam(0x03000001, text.AsPPTypeParam()));

    cKJAutoRefCount<cIVXVariant> comments;
    cKJAutoRefCount<cVXScriptCommentList> list;
    ASSERT_TRUE(first->GetParam(cVXScriptCommentList::kParamID, comments.AsPPTypeParam()));
    ASSERT_TRUE(comments->GetValUnknown(cVXScriptCommentList::kIID, list.AsPPVoidParam()));
    // The list has eight entries though the tag gave one comment. The given one comes first and
    // the next is empty.
    ASSERT_EQ(list->Object().size(), 8u);
    EXPECT_STREQ(list->Object()[0].ToChar(), "c");
    EXPECT_STREQ(list->Object()[1].ToChar(), "");
}

TEST(cVXDummyWinProc, AnswersTheFramedWindowsInitAndShutdown) {
    auto* procedure = new cVXDummyWinProc();
    procedure->AddRef();
    // The procedure claims these two messages and declines the next number and DoWinProcMessage. A
    // null window is enough for all four calls.
    EXPECT_TRUE(procedure->DoWinMsg(nullptr, 0xA2BF8AD0, 0, 0, 0));
    EXPECT_TRUE(procedure->DoWinMsg(nullptr, 0xA2BF8AD1, 0, 0, 0));
    EXPECT_FALSE(procedure->DoWinMsg(nullptr, 0xA2BF8AD2, 0, 0, 0));
    cVXMessage message;
    EXPECT_FALSE(procedure->DoWinProcMessage(nullptr, message));
    // The object was made with new and holds just the reference taken above, so this call must
    // bring the count to zero.
    EXPECT_EQ(procedure->Release(), 0u);
}

} // namespace

namespace {

// The UI texts a program's factory serves, by instance of the application's group.
class TextFactory final : public cIVXUIScriptServiceResourceFactory {
public:
    explicit TextFactory(std::map<uint32_t, std::string> texts) : mTexts(std::move(texts)) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefCount; }
    // Counts but never deletes, because the test owns the object on its stack.
    uint32_t Release() override { return --mRefCount; }
    cIVXBuffer* VXUIScriptLoadBuffer(const cVXPersistResourceKey&) override { return nullptr; }
    cIVXString* VXUIScriptLoadString(const cVXPersistResourceKey&) override { return nullptr; }
    bool VXUIScriptLoadString(const cVXPersistResourceKey& key, cIVXString& text) override {
        const auto found = mTexts.find(key.instance);
        // Answers for one type and one group only, so a request for another group fails even when
        // its instance is in the map.
        if (key.type != 0x2026960B || key.group != 0x7F8760BB || found == mTexts.end()) {
            return false;
        }
        text.FromChar(found->second.c_str());
        return true;
    }

private:
    std::map<uint32_t, std::string> mTexts;
    uint32_t mRefCount = 1; // the test's own object
};

// Adds nothing to the fixture and only gives the loader test a suite name of its own.
class InstallerFormStringLoader : public VXLegacyControlTest {};

} // namespace

TEST_F(InstallerFormStringLoader, TheEditorsSubstitutionsComeOnlyThroughTheHook) {
    const std::string folder = KRN::ResourcesFolder();
    KRN::SetResourcesFolder(mDir.Path());
    std::ofstream(mDir / "loadertest.strings") << "\"DM_PackageToEitherKey\" = \"Either key\";\n"
                                                  "\"DM_PackageKivoToDoTMacKey\" = \"Kivo to .Mac\";\n"
                                                  "\"DM_PackageToDotMacKey\" = \"To .Mac\";\n";
    KRN::RegisterStringFile("loadertest");
    KRN::ForgetStringTables();
    TextFactory factory({{0x40001, "factory 1"}, {0x40002, "factory 2"}, {0x40009, "factory 9"}});
    // The service is given a pointer to a local object, so it has to be set back to null before
    // this test returns.
    mService->SetResourceFactory(&factory);
    // Both switches are globals that other tests may read. They are saved here, forced on for the
    // cases and put back at the end.
    const bool changeTooltip = sChangeTooltip;
    const bool dotMacUpload = sDotMacUploadSwitch;
    sChangeTooltip = true;
    sDotMacUploadSwitch = true;

    struct Case {
        uint32_t instance;
        const char* withoutHook;
        const char* withHook;
    };
    // Each instance has a text in the factory and another in the strings file. The hook alone
    // decides which one LoadScriptString returns, so the two columns must differ in every row.
    const Case cases[] = {
        {0x40001, "factory 1", "Kivo to .Mac"},
        {0x40002, "factory 2", "Either key"},
        {0x40009, "factory 9", "To .Mac"},
    };
    EXPECT_EQ(GetScriptStringSubstitution(), nullptr) << "no hook at start, as in the installer";
    // The pass without the hook comes first, so its factory texts cannot be left over from a
    // substitution.
    for (const bool hooked : {false, true}) {
        SetScriptStringSubstitution(hooked ? &EditorScriptStringSubstitution : nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (hooked ? "hook " : "no hook ") << std::hex << c.instance);
            cKJString text;
            ASSERT_TRUE(LoadScriptString(0x7F8760BB, c.instance, text));
            EXPECT_STREQ(text.ToChar(), hooked ? c.withHook : c.withoutHook);
        }
        // Other groups never change, and a string the factory lacks stays missing.
        cKJString other;
        EXPECT_FALSE(LoadScriptString(0x7F8760BC, 0x40002, other));
    }
    SetScriptStringSubstitution(nullptr);
    KRN::UnregisterStringFile("loadertest");
    KRN::ForgetStringTables();
    sChangeTooltip = changeTooltip;
    sDotMacUploadSwitch = dotMacUpload;
    mService->SetResourceFactory(nullptr);
    KRN::SetResourcesFolder(folder);
}
