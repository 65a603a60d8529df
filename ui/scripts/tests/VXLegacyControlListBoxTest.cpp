/*
 * Checks how a list box scripted as a LEGACY tag is read into a control and written back as text.
 * Tests build a tag string, make the window from it, then query the control or search the written
 * text, and some feed that text through the reader again. A recording subclass, registered under
 * its own class id, notes the sizing calls a script causes. Its record is static and outlives the
 * window, so it has to be cleared before a tag is made whose calls are to be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace {

// Scripts reach the recording class by giving this number as clsid together with
// iid=IVXWinListBox, where the plain tests use the name VXWinListBox.
constexpr uint32_t kRecordingListBoxCLSID = 0x7E570598;

// A list box that keeps the sizing calls, with Init among them.
class RecordingListBox : public cVXWinListBox {
public:
    RecordingListBox() : cVXWinListBox(false) {}
    // One list serves all instances, because the test never holds the object that the script
    // reader creates.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> sCalls;
        return sCalls;
    }
    // The cast through cIVXWinListBox fixes which base the returned cIVXUnknown pointer is taken
    // from.
    static cIVXUnknown* Create() { return static_cast<cIVXWinListBox*>(new RecordingListBox()); }
    // Only the first Init is kept, and only the sizing calls from outside it.
    bool Init() override {
        // A repeated Init adds no second entry, though the base Init still runs again.
        if (!mInitialised) {
            Calls().push_back("Init");
        }
        mInitialised = true;
        // The flag has to be up while the base Init runs, since the sizing overrides can be
        // reached from there and Keep drops their calls. It comes down before returning, so later
        // sizing calls count.
        mInInit = true;
        const bool done = cVXWinListBox::Init();
        mInInit = false;
        return done;
    }
    bool ResizeWindowForExactLineHeights() override {
        Keep("lines");
        return cVXWinListBox::ResizeWindowForExactLineHeights();
    }
    bool ResizeBoxToFitContents() override {
        // The word "refused" comes from the drop mode at the moment of the call, not from what the
        // base method returns.
        Keep(GetDrop() ? "height" : "height refused");
        return cVXWinListBox::ResizeBoxToFitContents();
    }
    bool ResizeBoxToFitContentsHorizontal() override {
        Keep(GetDrop() ? "width" : "width refused");
        return cVXWinListBox::ResizeBoxToFitContentsHorizontal();
    }

private:
    void Keep(const char* call) {
        if (!mInInit) {
            Calls().push_back(call);
        }
    }
    bool mInitialised = false;
    bool mInInit = false;
};

class VXLegacyControlListBoxTest : public vx::scripttest::TextKindsTest {
protected:
    void SetUp() override {
        TextKindsTest::SetUp();
        // SetUp runs before every test, but a function-local static is initialised once, so the
        // class is registered a single time per process. The comma expression supplies the true
        // that the static holds.
        static const bool sAdded =
            (vx::scripttest::AddTestWindowClass(kRecordingListBoxCLSID, cIVXWinListBox::kIID,
                                                &RecordingListBox::Create),
             true);
        (void)sAdded;
    }
    cKJAutoRefCount<cIVXWinListBox> ListBox(const std::string& properties) {
        return As<cIVXWinListBox>(Make("<LEGACY clsid=VXWinListBox area=(0,0,100,60) " + properties + ">"));
    }
    // Collects the texts in index order and expects id 0 for each, so it suits lines that came
    // from a script. The id starts at 99 to show that GetStringFromIndex really wrote it.
    static std::vector<std::string> LinesOf(cIVXWinListBox* listBox) {
        std::vector<std::string> lines;
        for (int32_t index = 0; index < listBox->GetLineCount(); ++index) {
            cKJString text;
            uint32_t id = 99;
            EXPECT_TRUE(listBox->GetStringFromIndex(index, text, &id));
            EXPECT_EQ(id, 0u) << text.ToChar();
            lines.push_back(text.ToChar());
        }
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(VXLegacyControlListBoxTest, OnlyTheVerticalScrollBarIsOnByDefault) {
    struct Case {
        const char* properties;
        bool vertical;
        bool horizontal;
    };
    // A bare yes or no switches a bar, and the number 2 turns the vertical one off. A quoted "no"
    // is text rather than a word, and the vertical bar stays on.
    const Case kCases[] = {{"", true, false},
                           {"vscrollbar=no hscrollbar=yes", false, true},
                           {"vscrollbar=2 hscrollbar=2", false, false},
                           {"vscrollbar=\"no\"", true, false}};
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.properties);
        // Both start as the opposite of the defaults, so the first case fails if
        // AreScrollBarsEnabled leaves them untouched.
        bool vertical = false;
        bool horizontal = true;
        ListBox(test.properties)->AreScrollBarsEnabled(vertical, horizontal);
        EXPECT_EQ(vertical, test.vertical);
        EXPECT_EQ(horizontal, test.horizontal);
    }
}

TEST_F(VXLegacyControlListBoxTest, ListElementTextsBecomeLinesAndAreWrittenBackQuoted) {
    struct Case {
        const char* properties;
        Lines lines;
    };
    // Quoted texts become lines; in the second case the number, the bare word and the item without
    // a value add nothing, which leaves just "x". Without sort=yes the script's order is kept.
    const Case kCases[] = {
        {"listelement=\"b\" listelement=\"c\" listelement=\"a\"", {"b", "c", "a"}},
        {"listelement=5 listelement=yes listelement=\"x\" listelement", {"x"}},
        {"sort=no listelement=\"b\" listelement=\"a\"", {"b", "a"}},
        // The lines are sorted after all of them are in, wherever "sort" stands.
        {"sort=yes listelement=\"b\" listelement=\"c\" listelement=\"a\"", {"a", "b", "c"}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.properties);
        EXPECT_EQ(LinesOf(ListBox(test.properties)), test.lines);
    }
    auto listBox = ListBox("listelement=\"one &amp; two\" listelement=\"b\"");
    // The line goes in at index 0 with id 7. The written text shows it first and carries no trace
    // of the id, so an id does not survive writing. The "&amp;" must come out in the same escaped
    // form it was scripted in.
    listBox->InsertString(cKJString("first"), 0, 7);
    const std::string written = Written(listBox->AsIVXWin());
    EXPECT_TRUE(Has(written, " listelement=\"first\" listelement=\"one &amp; two\" listelement=\"b\" >"))
        << written;
}

TEST_F(VXLegacyControlListBoxTest, AutofitSizesToWholeLinesAndWithDropToTheContents) {
    RecordingListBox::Calls().clear();
    // Without drop mode all three sizing calls still arrive, but the height and width ones find
    // GetDrop() false.
    Make("<LEGACY clsid=0x7E570598 iid=IVXWinListBox autofit>");
    EXPECT_EQ(RecordingListBox::Calls(), (Lines{"Init", "lines", "height refused", "width refused"}));
    RecordingListBox::Calls().clear();
    // Here autofit=0 still sizes the box: the item's presence counts, not its value. It is written
    // back as a bare "autofit".
    cIVXWin* window = Make("<LEGACY clsid=0x7E570598 iid=IVXWinListBox drop=yes autofit=0>");
    EXPECT_EQ(RecordingListBox::Calls(), (Lines{"Init", "lines", "height", "width"}));
    EXPECT_TRUE(Has(Written(window), " autofit >"));
    RecordingListBox::Calls().clear();
    window = Make("<LEGACY clsid=0x7E570598 iid=IVXWinListBox drop=yes>");
    // Without the item, no sizing call is made from outside Init.
    EXPECT_EQ(RecordingListBox::Calls(), (Lines{"Init"}));
    EXPECT_FALSE(Has(Written(window), "autofit"));
}

TEST_F(VXLegacyControlListBoxTest, NoSelectionIsWrittenAsMinusOneAndReadBackAsText) {
    auto listBox = ListBox("listelement=\"a\" listelement=\"b\" listelement=\"c\" initselection=1");
    EXPECT_EQ(listBox->GetSelection(), 1);
    listBox = ListBox("listelement=\"a\" listelement=\"b\"");
    const std::string written = Written(listBox->AsIVXWin());
    // The -1 is written out explicitly, and reading it back must neither select a line nor disturb
    // the texts.
    ASSERT_TRUE(Has(written, " initselection=-1 ")) << written;
    auto again = As<cIVXWinListBox>(Make(written));
    EXPECT_EQ(again->GetSelection(), -1);
    EXPECT_EQ(LinesOf(again), (Lines{"a", "b"}));
}

// Read back, a "sunken" item ends outline drawing whatever its value, so it is written only when on.
TEST_F(VXLegacyControlListBoxTest, SunkenIsWrittenOnlyWhenOnSoThatTheOutlineReadsBack) {
    struct Case {
        const char* properties;
        const char* items;
        bool outline;
        bool sunken;
    };
    // In the third case "sunken=no" still cancels outline=yes, which leaves both off. Writing
    // "sunken=no" beside outline=yes would therefore lose the outline on the next read.
    const Case kCases[] = {
        {"outline=yes", " outline=yes scrollbargutters=", true, false},
        {"outline=yes sunken=yes", " sunken=yes outline=no scrollbargutters=", false, true},
        {"outline=yes sunken=no", " outline=no scrollbargutters=", false, false},
        // A list box outside drop mode draws sunken by default.
        {"", " sunken=yes outline=no scrollbargutters=", false, true},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.properties);
        auto listBox = ListBox(test.properties);
        const std::string written = Written(listBox->AsIVXWin());
        EXPECT_TRUE(Has(written, test.items)) << written;
        // The item's presence has to match the state exactly, so a written "sunken=no" would fail
        // here too.
        EXPECT_EQ(Has(written, "sunken="), test.sunken);
        auto again = As<cIVXWinListBox>(Make(written));
        EXPECT_EQ(again->GetOutlineDrawing(), test.outline);
        EXPECT_EQ(again->GetDrawSunkenRect(), test.sunken);
    }
}

TEST_F(VXLegacyControlListBoxTest, ColoursAndGuttersAreReadAndWritten) {
    // Gutters are kept as signed bytes, so 260 wraps to 260 - 256 = 4 while -2 fits as it is. The
    // colour pair is quoted on the way in and written without quotes.
    auto listBox =
        ListBox("outlinecolor=\"(1,2,3)(4,5,6)\" highlightcolor=(7,8,9) colorfonthilited=(10,11,12) "
                "scrollbargutters=(260,-2) gutters=(3,4) drop=yes");
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_TRUE(listBox->GetOutlineColors(first, second));
    EXPECT_EQ(second, Native(4, 5, 6));
    int8_t a = 0;
    int8_t b = 0;
    listBox->GetScrollbarGutters(a, b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, -2);
    EXPECT_TRUE(listBox->GetDrop());
    const std::string written = Written(listBox->AsIVXWin());
    EXPECT_TRUE(Has(written,
                    " colorfonthilited=(10,11,12) highlightcolor=(7,8,9) "
                    "outlinecolor=(1,2,3)(4,5,6) sunken=yes outline=no scrollbargutters=(4,-2) gutters=(3,4) "
                    "sort=no drop=yes initselection=-1 "))
        << written;
    // Two colours need all six numbers.
    EXPECT_FALSE(ListBox("outlinecolor=\"(1,2,3)(4,5)\"")->GetOutlineColors(first, second));
}

} // namespace
