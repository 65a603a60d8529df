/*
 * Builds option groups from one-tag scripts and checks the buttons, flags, fonts and recorded
 * parameters they get, then the tag written back. An option string makes a button under its
 * leading id, and the move and size attributes find their button by that same id. Make keeps the
 * run's set in mSet, which Written reads, so the written text belongs to the group made last. What
 * the group itself does not need, such as image keys and font names, is kept in window parameters
 * for the writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindValues.h"
#include "ui/scripts/tests/program/VXScriptKindProgram.h"

namespace {

using vx::scriptkinds::KindProgramTest;

// Parameter that holds true on a button made from an option.
constexpr uint32_t kOptionMarkerParam = 0xDAB5167E;

class VXLegacyControlOptGrpTest : public KindProgramTest {
protected:
    // The group of a one-tag script with these properties, held in mSet.
    cKJAutoRefCount<cIVXWinOptGrp> Make(const std::string& properties) {
        // Replaces the previous run's set. The returned holder has a reference of its own, but
        // Written needs the set.
        mSet = Run("<LEGACY clsid=VXWinOptGrp area=(0,0,150,110) itemcaption=1 " + properties + ">");
        return As<cIVXWinOptGrp>(mSet);
    }
    std::string Written() { return Fragment(mSet); }
    // The ids of the group's option buttons, oldest first.
    static std::vector<uint32_t> ButtonIds(cIVXWinOptGrp* group) {
        // The enumeration gives the newest child first, so each id is put in front of the others:
        // 3, 2, 1 comes out as {1, 2, 3}. Only children with the button interface are visited. The
        // vector's address passes through the window-typed context by cast.
        std::vector<uint32_t> ids;
        group->AsIVXWin()->EnumChildren(
            cIVXWinBtn::kIID,
            [](cIVXWin*, uint32_t id, void*, cIVXWin* context) {
                reinterpret_cast<std::vector<uint32_t>*>(context)->insert(
                    reinterpret_cast<std::vector<uint32_t>*>(context)->begin(), id);
                return true;
            },
            reinterpret_cast<cIVXWin*>(&ids));
        return ids;
    }
    static cKJAutoRefCount<cIVXWinBtn> Button(cIVXWinOptGrp* group, uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        group->GetOptBtn(id, button.AsPPTypeParam());
        return button;
    }
    // What the writer must give for a button: its option and its moves and sizes, short form.
    static std::string OptionItems(cIVXWinBtn* button, uint32_t id, const char* caption) {
        // Place and size are taken from the button, because the group lays its buttons out itself
        // and the test should not repeat that arithmetic. The caption is pasted in as it is, so a
        // caller would have to escape it first.
        const cKJRect area = button->AsIVXWin()->GetArea();
        const std::string number = std::to_string(id);
        return "option=\"" + number + ":" + caption + ":0::\" optionmoveto=\"" + number + ":(" +
               std::to_string(area.left) + "," + std::to_string(area.top) + ")\" optionsetsize=\"" + number +
               ":(" + std::to_string(area.Width()) + "," + std::to_string(area.Height()) + ")\" ";
    }

    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
};

bool Has(const std::string& text, const std::string& item) {
    // The leading blank keeps "font=" from matching inside "labelfont=".
    return text.find(" " + item) != std::string::npos;
}

TEST_F(VXLegacyControlOptGrpTest, OptionsComeUpWithTheSelectionAndAreWrittenInChildOrder) {
    auto group = Make("option=\"1:One:0::\" option=\"2:Two:0::\" option=\"3:Three:0::\" initselection=2");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ButtonIds(group), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(group->GetValue(), 2u);
    for (uint32_t id : {1u, 2u, 3u}) {
        SCOPED_TRACE(id);
        auto button = Button(group, id);
        ASSERT_NE(button, nullptr);
        // The initial selection turns on exactly the button with that id.
        EXPECT_EQ(button->IsOn(), id == 2);
        // Every option button is marked and carries its (empty) image key.
        cKJAutoRefCount<cIVXVariant> marker;
        ASSERT_TRUE(button->AsIVXWin()->GetParam(kOptionMarkerParam, marker.AsPPTypeParam()));
        EXPECT_TRUE(marker->AsBool());
        // Preset to 9, so that the zeros checked below must come from the stored key.
        uint32_t imageGroup = 9;
        uint32_t imageInstance = 9;
        ASSERT_TRUE(GetWinScriptKeyParam(button->AsIVXWin(), imageGroup, imageInstance, 0));
        EXPECT_EQ(imageGroup, 0u);
        EXPECT_EQ(imageInstance, 0u);
    }
    const std::string written = Written();
    const std::string options = OptionItems(Button(group, 1), 1, "One") +
                                OptionItems(Button(group, 2), 2, "Two") +
                                OptionItems(Button(group, 3), 3, "Three");
    // Keeps the subtraction below from wrapping around on a short text; the 2 stands for the
    // closing bracket and the line break.
    ASSERT_GE(written.size(), options.size() + 2);
    // The option items are the last thing in the tag. For each button its option, move and size
    // stand together, in the order the buttons were made.
    EXPECT_EQ(written.substr(written.size() - options.size() - 2), options + ">\n");
    EXPECT_TRUE(Has(written, "initselection=2 ")) << written;
}

TEST_F(VXLegacyControlOptGrpTest, OptionStringsMovesAndSizes) {
    mResources->AddImage(1, 2, 32, 16, 0xFF20A040);
    struct Case {
        const char* properties;
        uint32_t id;
        const char* caption;
        const char* written;
    };
    // Captions are unescaped on reading and escaped again on writing. The image key is written
    // with eight hex digits per part. The third field does not come back as given: 7 is written as
    // 0. A blank before the id is skipped.
    const Case kCases[] = {
        {"option=\"3:A&amp;B:0:{1,2}:(0,0,16,16)\"", 3, "A&B",
         "option=\"3:A&amp;B:0:{00000001,00000002}:(0,0,16,16)\" "},
        {"option=\"3:A&amp;B:7::\"", 3, "A&B", "option=\"3:A&amp;B:0::\" "},
        // An image that does not load is still the option's key.
        {"option=\"3:A:0:{5,6}:(0,0,8,8)\"", 3, "A", "option=\"3:A:0:{00000005,00000006}:"},
        // Where no colon follows a field, it and the ones after it are empty.
        {"option=\"3:Three\"", 3, "", "option=\"3::0::\" "},
        {"option=\" 4:Four\"", 4, "", "option=\"4::0::\" "},
        // A move and a size before the option still apply: all options come first.
        {"optionmoveto=\"3:(10,20)\" optionsetsize=\"3:(40,16)\" option=\"3:C:0::\"", 3, "C",
         "option=\"3:C:0::\" optionmoveto=\"3:(10,20)\" optionsetsize=\"3:(40,16)\" "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.properties);
        auto group = Make(c.properties);
        ASSERT_NE(group, nullptr);
        // One option must give exactly one button, whatever else the tag holds.
        ASSERT_EQ(ButtonIds(group), std::vector<uint32_t>{c.id});
        EXPECT_STREQ(Button(group, c.id)->GetCaption().ToChar(), c.caption);
        EXPECT_TRUE(Has(Written(), c.written)) << Written();
    }
    auto group = Make("option=\"3:C:0::\" optionmoveto=\"3:(10,20)\" optionsetsize=\"3:(40,16)\"");
    ASSERT_NE(group, nullptr);
    const cKJRect area = Button(group, 3)->AsIVXWin()->GetArea();
    // The size is added to the moved corner: 10 + 40 = 50 on the right and 20 + 16 = 36 at the
    // bottom.
    EXPECT_EQ(area, (cKJRect{10, 20, 50, 36}));
}

TEST_F(VXLegacyControlOptGrpTest, UnreadableIdsAreRefusedAndReuseNothing) {
    // A leading id that is no decimal number, or one beyond 32 bits, reads as 0: the group refuses it,
    // and no number of the option before is taken for it.
    auto group = Make("option=\"5:Five:0::\" option=\"x:Bad:0::\" option=\"99999999999:Big:0::\" "
                      "option=\":Empty:0::\" optionmoveto=\"x:(30,30)\" optionsetsize=\"99999999999:(5,5)\" "
                      "optionmoveto=\"5:(2,3)\"");
    ASSERT_NE(group, nullptr);
    // "x", the empty id and 99999999999, which is above 4294967295, made no button.
    EXPECT_EQ(ButtonIds(group), std::vector<uint32_t>{5});
    auto button = Button(group, 5);
    EXPECT_STREQ(button->GetCaption().ToChar(), "Five");
    const cKJRect area = button->AsIVXWin()->GetArea();
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, 3);
    // A width of 5 would mean that the size with the unreadable id had landed on button 5.
    EXPECT_GT(area.Width(), 5);
    // An id already used is refused too; the existing button stays.
    group = Make("option=\"5:Five:0::\" option=\"5:Again:0::\"");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ButtonIds(group), std::vector<uint32_t>{5});
    EXPECT_STREQ(Button(group, 5)->GetCaption().ToChar(), "Five");
}

TEST_F(VXLegacyControlOptGrpTest, FlagsFontsColoursAndRecordedParameters) {
    struct FlagCase {
        const char* properties;
        bool on;
    };
    // 1 and "yes" turn the flag on. 2 does not, so the value is not simply tested for being
    // non-zero. The writer answers with yes or no, whatever form was read.
    for (const FlagCase& c : {FlagCase{"maincaption=1", true}, FlagCase{"maincaption=2", false},
                              FlagCase{"maincaption=yes", true}, FlagCase{"maincaption=0", false}}) {
        SCOPED_TRACE(c.properties);
        auto group = Make(c.properties);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetOptGrpFlag(cIVXWinOptGrp::kOptGrpFlagMainCaption), c.on);
        EXPECT_TRUE(Has(Written(), std::string("maincaption=") + (c.on ? "yes " : "no ")));
    }

    mResources->AddImage(0x10, 0x20, 8, 8, 0xFF000000);
    mResources->AddText(0x30, 0x40, "Choose");
    // Numbers in braces are read as hex: {30,40} finds the text stored under 0x30 and 0x40, and
    // {10,20} the image under 0x10 and 0x20.
    auto group = Make("labelfont=0x68963C54 buttonfont=\"Sans\" captiontextresid={30,40} backimage={10,20} "
                      "labelfontcolornormal=(1,2,3) buttonfontcolordisabled=(4,5,6) gutters=(3,4) drawfill=1 "
                      "outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4)");
    ASSERT_NE(group, nullptr);
    cIVXWin* window = group->AsIVXWin();
    EXPECT_STREQ(window->GetCaption().ToChar(), "Choose");
    cVXPersistResourceKey key;
    // The image is recorded twice on the window, as a full resource key with its type and as a
    // bare pair of group and instance, the form the options' image keys have too.
    ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(window, 0x2B343BEC, key));
    EXPECT_EQ(key, cVXPersistResourceKey(0x856DDBAC, 0x10, 0x20, 0));
    uint32_t imageGroup = 0;
    uint32_t imageInstance = 0;
    ASSERT_TRUE(GetWinScriptKeyParam(window, imageGroup, imageInstance, 0));
    EXPECT_EQ(imageGroup, 0x10u);
    cKJString font;
    // The button font's name is kept under index 1.
    ASSERT_TRUE(GetWinScriptFontText(window, font, 1));
    EXPECT_STREQ(font.ToChar(), "Sans");
    uint32_t native = 0;
    ASSERT_TRUE(group->GetFontColor(cIVXWinOptGrp::kOptGrpColorBtnDisabled, native));
    EXPECT_EQ(native, nsVXScriptKindValues::NativeFromRGB(4, 5, 6));
    int32_t x = 0;
    // The group has two gutters, one per direction, where the line input has four.
    int32_t y = 0;
    group->GetGutters(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    const std::string written = Written();
    // Fonts are written by family name, with quotes only where the name holds a blank, even if the
    // script gave an id. Keys come back in full width, and drawfill=1 as yes.
    for (const char* item :
         {"labelfont=\"DejaVu Sans\" ", "buttonfont=Sans ", "captiontextresid={00000030,00000040} ",
          "backimage={00000010,00000020} ", "labelfontcolornormal=(1,2,3) ",
          "buttonfontcolordisabled=(4,5,6) ", "gutters=(3,4) ", "drawfill=yes ",
          "outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) "}) {
        EXPECT_TRUE(Has(written, item)) << item << " in " << written;
    }
    // The marker the text kinds' "autofit" leaves is written as the bare word.
    EXPECT_EQ(written.find(" autofit "), std::string::npos);
    // Sets the marker by hand, since no attribute of this script leaves it.
    cKJAutoRefCount<cIVXVariant> autofit(new cKJVariant(true));
    window->SetParam(0xDACF8F9C, autofit);
    const std::string marked = Written();
    // The word stands last in the tag; " autofit >" and the line break are 11 characters.
    EXPECT_EQ(marked.substr(marked.size() - 11), " autofit >\n") << marked;

    // A text that is not found leaves the caption but is kept and written.
    group = Make("caption=\"Own\" captiontextresid={31,41}");
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->AsIVXWin()->GetCaption().ToChar(), "Own");
    EXPECT_TRUE(Has(Written(), "captiontextresid={00000031,00000041} "));
}

TEST_F(VXLegacyControlOptGrpTest, AutoFillTypeNeedsASizeForAutomatic) {
    auto group = Make("autofilltype=manual");
    ASSERT_NE(group, nullptr);
    int32_t type = -1;
    int32_t size = -1;
    group->GetAutoFillType(type, size);
    // 1 stands for manual, 0 for automatic.
    EXPECT_EQ(type, 1);
    EXPECT_EQ(size, 1) << "the group stores a size of 0 as 1";
    EXPECT_TRUE(Has(Written(), "autofilltype=manual "));

    // Read into the manual group: automatic without a size calls nothing, with a size it switches.
    cVXScriptPropertyArray properties;
    // The properties go straight to the reader and change the group in place, with no new run.
    // mSet therefore still holds this group, and Written below shows the change. 0x0F0C carries
    // the fill type and 0x0F10 the size.
    cKJAutoRefCount<cIVXVariant> automatic(new cKJVariant(uint32_t{0x0F0E}));
    cKJAutoRefCount<cIVXVariant> sixty(new cKJVariant(uint32_t{60}));
    properties.push_back({0x0F0C, automatic});
    // The call reports success although the type without a size is passed over.
    ASSERT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinOptGrp(group->AsIVXWin(), properties, true));
    group->GetAutoFillType(type, size);
    EXPECT_EQ(type, 1);
    // The type is still in the array, so the second call sees both together.
    properties.push_back({0x0F10, sixty});
    cVXLegacyControl::InterpretPropertiesVXWinOptGrp(group->AsIVXWin(), properties, true);
    group->GetAutoFillType(type, size);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(size, 60);
    const std::string written = Written();
    EXPECT_TRUE(Has(written, "autofilltype=automatic autofillsize=60 ")) << written;
}

TEST_F(VXLegacyControlOptGrpTest, TagsWrittenReadAndWrittenAgainAreByteEqual) {
    // The image that {1,2} in the first tag refers to.
    mResources->AddImage(1, 2, 32, 16, 0xFF20A040);
    const char* const kTags[] = {
        "<LEGACY clsid=VXWinOptGrp id=9 area=(0,0,150,110) itemcaption=1 option=\"1:One:0::\" "
        "option=\"2:Two:0::\" option=\"3:A&amp;B:0:{1,2}:(0,0,16,16)\" initselection=2>",
        "<LEGACY clsid=VXWinOptGrp area=(5,5,150,110) maincaption=1 caption=\"Group\" labelfont=0x68963C4C "
        "buttonfont=\"Sans\" autofilltype=manual option=\"4:Four:0::\" optionmoveto=\"4:(10,30)\" "
        "optionsetsize=\"4:(60,18)\" outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) gutters=(2,3)>",
    };
    for (const char* tag : kTags) {
        SCOPED_TRACE(tag);
        const auto [once, twice] = WrittenTwice(tag);
        // Without this check two empty texts would pass as equal.
        ASSERT_NE(once.find("clsid=VXWinOptGrp iid=IVXWinOptGrp "), std::string::npos) << once;
        // The first tag gives no moves or sizes, but the written text has them for its buttons.
        // The two texts agree only if reading them back leaves the buttons where the group had put
        // them.
        EXPECT_EQ(once, twice);
    }
}

} // namespace
