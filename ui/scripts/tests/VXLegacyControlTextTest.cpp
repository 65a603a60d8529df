/*
 * Tests how the static text kind reads its script properties and in which order it calls the
 * window. A recording subclass is registered under its own class id, so a tag can create it, and
 * its overrides log each call before passing it on to cVXWinText. CallsOf returns that log for one
 * set of properties, and the cases compare it whole, so an extra, missing or moved call fails.
 * Other cases use the ordinary class and check its state and its written tag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinText.h"
#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace {

// The tag in CallsOf spells this number out as text, so the two have to change together.
constexpr uint32_t kRecordingTextCLSID = 0x7E570592;

// A static text that keeps the calls the reader makes, with Init among them.
class RecordingText : public cVXWinText {
public:
    // The log is static because the script code creates the window and the test never holds it
    // before the calls happen. All recording texts share it, so it must be cleared between uses.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> sCalls;
        return sCalls;
    }
    // The cast to cIVXWin comes first, so the unknown pointer handed out is the one belonging to
    // that base.
    static cIVXUnknown* Create() { return static_cast<cIVXWin*>(new RecordingText()); }
    // The second Init of the frame (attaching) does nothing and is not kept.
    bool Init() override {
        if (!mInitialised) {
            Calls().push_back("Init");
        }
        mInitialised = true;
        return cVXWinText::Init();
    }
    bool SetAlignment(uint32_t alignment) override {
        Calls().push_back("SetAlignment " + std::to_string(alignment));
        return cVXWinText::SetAlignment(alignment);
    }
    bool FitWindowToText(bool freeWidth, bool lineBreakWidth) override {
        Calls().push_back(std::string("FitWindowToText ") + (freeWidth ? "1" : "0") +
                          (lineBreakWidth ? "1" : "0"));
        return cVXWinText::FitWindowToText(freeWidth, lineBreakWidth);
    }
    bool SetFontStyle(uint32_t style) override {
        Calls().push_back("SetFontStyle " + std::to_string(style));
        return cVXWinText::SetFontStyle(style);
    }
    bool SetGutters(int8_t x, int8_t y) override {
        Calls().push_back("SetGutters " + std::to_string(x) + "," + std::to_string(y));
        return cVXWinText::SetGutters(x, y);
    }

private:
    bool mInitialised = false;
};

class VXLegacyControlTextTest : public vx::scripttest::TextKindsTest {
protected:
    void SetUp() override {
        TextKindsTest::SetUp();
        // SetUp runs before each test, but the class is to be added once per process. The static
        // makes the initialiser run once, and the comma turns the call into the value true.
        static const bool sAdded = (vx::scripttest::AddTestWindowClass(kRecordingTextCLSID, cIVXWinText::kIID,
                                                                       &RecordingText::Create),
                                    true);
        (void)sAdded;
        RecordingText::Calls().clear();
    }
    // The reader's calls for a recording text with these properties.
    std::vector<std::string> CallsOf(const std::string& properties) {
        // Cleared first so that the result holds the calls of this tag alone. The return is a
        // copy, so a later call does not change it.
        RecordingText::Calls().clear();
        Make("<LEGACY clsid=0x7E570592 iid=IVXWinText " + properties + ">");
        return RecordingText::Calls();
    }
};

using Calls = std::vector<std::string>;

TEST_F(VXLegacyControlTextTest, TheAlignmentIsSetAfterInitAndOnlyFromAlignmentWords) {
    // Gutters come before Init and the alignment after it. Without a gutters property the reader
    // still sets 0,0, as the next case shows.
    EXPECT_EQ(CallsOf("align=center gutters=(1,2)"), (Calls{"SetGutters 1,2", "Init", "SetAlignment 4"}));
    EXPECT_EQ(CallsOf("align=rightbottom"), (Calls{"SetGutters 0,0", "Init", "SetAlignment 8"}));

    // The common words "left" and "right" are no alignment: refused, the alignment stays.
    cIVXWin* window = Make("<LEGACY clsid=VXWinText align=leftbottom>");
    auto staticText = As<cIVXWinText>(window);
    uint32_t alignment = 0;
    ASSERT_TRUE(staticText->GetAlignment(alignment));
    // The nonzero value matters: it shows that an alignment word does take effect, so the zeros in
    // the loop below mean the word was refused.
    EXPECT_EQ(alignment, 2u);
    for (const char* word : {"left", "right"}) {
        SCOPED_TRACE(word);
        staticText = As<cIVXWinText>(Make(std::string("<LEGACY clsid=VXWinText align=") + word + ">"));
        ASSERT_TRUE(staticText->GetAlignment(alignment));
        EXPECT_EQ(alignment, 0u);
    }
}

TEST_F(VXLegacyControlTextTest, FontsGuttersAndAutofitFollowTheirForms) {
    struct Case {
        const char* properties;
        Calls calls;
    };
    // 0x12 is logged in decimal as 18, and a font name makes no SetFontStyle call. Gutters are cut
    // to signed bytes: 300 - 256 = 44, while -1 stays. A single number is no pair and counts as
    // 0,0. The mere presence of autofit fits the text, even with "no", once before Init and once
    // after.
    const Case kCases[] = {
        {"font=0x12", {"SetFontStyle 18", "SetGutters 0,0", "Init"}},
        {"font=\"DejaVu Sans\"", {"SetGutters 0,0", "Init"}},
        {"gutters=(300,-1)", {"SetGutters 44,-1", "Init"}},
        {"gutters=(3)", {"SetGutters 0,0", "Init"}},
        {"autofit", {"SetGutters 0,0", "FitWindowToText 00", "Init", "FitWindowToText 00"}},
        {"autofit=no", {"SetGutters 0,0", "FitWindowToText 00", "Init", "FitWindowToText 00"}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.properties);
        EXPECT_EQ(CallsOf(test.properties), test.calls);
    }

    cIVXWin* window = Make("<LEGACY clsid=VXWinText font=0x12>");
    // The font is kept on the window in the form the tag gave it, a number here and a text below,
    // so the type has to be checked before the value is read.
    EXPECT_EQ(Uint32Param(window, kScriptValueParamBase), 0x12u);
    window = Make("<LEGACY clsid=VXWinText font=\"DejaVu Sans\">");
    cKJAutoRefCount<cIVXVariant> name;
    ASSERT_TRUE(window->GetParam(kScriptValueParamBase, name.AsPPTypeParam()));
    ASSERT_EQ(name->GetType(), tagKJVariant::kText);
    uint32_t fontId = 0;
    EXPECT_FALSE(As<cIVXWinText>(window)->GetFontStyle(fontId)) << "a font name sets no font id";

    const std::string fitted = WrittenOf("<LEGACY clsid=VXWinText caption=\"ab\" autofit=yes>");
    EXPECT_TRUE(Has(fitted, " autofit >")) << fitted;
    EXPECT_FALSE(Has(WrittenOf("<LEGACY clsid=VXWinText caption=\"ab\">"), "autofit"));
}

TEST_F(VXLegacyControlTextTest, TextFlagsAndColoursAreReadAndWritten) {
    cIVXWin* window = Make("<LEGACY clsid=VXWinText opaque=no wrapped=yes notify=1 forecolor=(1,2,3)>");
    auto staticText = As<cIVXWinText>(window);
    EXPECT_FALSE(staticText->GetWinTextFlag(cIVXWinText::kWinTextFlagOpaque));
    EXPECT_TRUE(staticText->GetWinTextFlag(cIVXWinText::kWinTextFlagWrapped));
    // Turning opaque off also sets this flag on the window itself, so the two have to be kept in
    // step.
    EXPECT_TRUE(window->GetFlag(cIVXWin::kWinFlagPBuffTrans));
    uint32_t native = 0;
    ASSERT_TRUE(staticText->GetTextColor(cIVXWinText::kFontColorText, native));
    EXPECT_EQ(native, Native(1, 2, 3));
    const std::string written = Written(window);
    // Words are written in one form whatever the tag used, so notify=1 comes back as notify=yes.
    // The alignment, gutters and text offsets appear although the tag named none of them.
    EXPECT_TRUE(Has(written, "align=lefttop notify=yes wrapped=yes opaque=no forecolor=(1,2,3) gutters=(0,0) "
                             "textoffsets=(0,0) >"))
        << written;

    // "defcolor" and "dbgdrawarea" are words that change nothing.
    EXPECT_TRUE(As<cIVXWinText>(Make("<LEGACY clsid=VXWinText opaque=yes>"))
                    ->GetWinTextFlag(cIVXWinText::kWinTextFlagOpaque));
    // Comparing two whole written tags shows that the extra words leave no trace, without listing
    // every item. The shared textoffsets proves that the reader still goes on past them.
    EXPECT_EQ(WrittenOf("<LEGACY clsid=VXWinText defcolor=(1,2,3) dbgdrawarea=1 textoffsets=(2,-3)>"),
              WrittenOf("<LEGACY clsid=VXWinText textoffsets=(2,-3)>"));
}

} // namespace
