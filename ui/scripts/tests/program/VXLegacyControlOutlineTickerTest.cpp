/*
 * Runs LEGACY script tags for outline and text ticker windows and checks both the windows they
 * create and the tags written back from them. Run turns a tag into a control set, As takes the
 * wanted interface from the set's first window, and Fragment writes the first control as a tag
 * again. The expected values show what parsing settles: repeats, unreadable values, defaults and
 * vertex order. One test skips scripts and calls the property readers directly on a window of
 * another kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/KJVariant.h"
#include "ui/controls/VXWinOutline.h"
#include "ui/controls/VXWinTextTicker.h"
#include "ui/scripts/internal/VXScriptKindValues.h"
#include "ui/scripts/tests/program/VXScriptKindProgram.h"

namespace {

using nsVXScriptKindValues::NativeFromRGB;
using vx::scriptkinds::KindProgramTest;

class VXLegacyControlOutlineTickerTest : public KindProgramTest {
protected:
    // Holds the set of the latest Run, because the vertices, messages and written tags are all
    // read from its windows. Assigning a new set drops this reference to the previous one, so raw
    // message pointers must not be used past the next Run.
    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
};

// The blank in front makes the match begin at the start of an item. The end is open, so callers
// add a trailing blank where the whole value matters: "font=4660 " does not match "font=46601 ".
bool Has(const std::string& text, const std::string& item) {
    return text.find(" " + item) != std::string::npos;
}

std::vector<cKJPoint> Vertices(cIVXWinOutline* outline) {
    // GetShapePoly is handed only a pointer, no length, so the vector must have its full size
    // before the call.
    std::vector<cKJPoint> points(size_t(outline->GetPolyCount()));
    outline->GetShapePoly(points.data());
    return points;
}

TEST_F(VXLegacyControlOutlineTickerTest, OutlineStylesColoursAndVertices) {
    struct Case {
        const char* properties;
        uint32_t flags;
        const char* styles;
    };
    // Flags are combined, so the repeated raised in the second row adds nothing to 0x05. That row
    // also shows the writer using its own order: raised comes first in the tag, yet flat is
    // written first.
    const Case kCases[] = {
        {"style=sunken style=fill", 0x22, "style=sunken style=fill "},
        {"style=raised style=flat style=raised", 0x05, "style=flat style=raised "},
        // Words of other meanings add nothing; with nothing collected the default stays.
        {"style=normal style=left style=\"fill\"", cIVXWinOutline::kOutlineFlagFlat, "style=flat "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.properties);
        mSet = Run(std::string("<LEGACY clsid=VXWinOutline area=(0,0,50,50) ") + c.properties + ">");
        auto outline = As<cIVXWinOutline>(mSet);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->GetFlags(), c.flags);
        const std::string written = Fragment(mSet);
        EXPECT_TRUE(Has(written, c.styles)) << written;
        // Searches on from the end of the expected styles, so an extra or repeated style item
        // fails the test.
        EXPECT_EQ(written.find("style=", written.find(c.styles) + std::strlen(c.styles)), std::string::npos);
    }

    std::string nodes;
    // x is the node's index and y alternates 10, 20, so a vertex tells which node it came from.
    for (int i = 0; i < 40; ++i) {
        nodes += " node=(" + std::to_string(i) + "," + std::to_string(i % 2 == 0 ? 10 : 20) + ")";
    }
    mSet = Run("<LEGACY clsid=VXWinOutline colordark=(10,20,30) colorlight=(200,210,220) node=(1,x)" + nodes +
               ">");
    auto outline = As<cIVXWinOutline>(mSet);
    ASSERT_NE(outline, nullptr);
    // Must stop the test on failure, since front() and back() below need a filled vector.
    ASSERT_EQ(outline->GetPolyCount(), 32) << "at most 32 vertices, the unreadable one skipped";
    const std::vector<cKJPoint> points = Vertices(outline);
    EXPECT_EQ(points.front(), (cKJPoint{0, 10}));
    // Node 31 is odd, hence y 20. Had the unreadable node taken one of the 32 places, the last
    // vertex would be (30,10).
    EXPECT_EQ(points.back(), (cKJPoint{31, 20}));
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    outline->GetColor(cIVXWinOutline::kColorLight, red, green, blue);
    EXPECT_EQ(red, 200);
    EXPECT_EQ(blue, 220);
    EXPECT_TRUE(Has(Fragment(mSet), "colordark=(10,20,30) colorlight=(200,210,220) "));

    // The window keeps its vertices from the top-most one; the writer follows the window's order.
    mSet = Run("<LEGACY clsid=VXWinOutline node=(10,30) node=(20,5) node=(30,30) node=(20,40)>");
    const std::string written = Fragment(mSet);
    // The order is rotated, not sorted: (20,5) has the smallest y and leads, the nodes after it
    // follow, and (10,30), first in the tag, comes round to the end.
    EXPECT_TRUE(Has(written, "node=(20,5) node=(30,30) node=(20,40) node=(10,30) >\n")) << written;
}

// The messages of a ticker, queued and shown, in order.
std::vector<TickerMessage*> Messages(cIVXWinTextTicker* ticker) {
    auto* real = dynamic_cast<cVXWinTextTicker*>(ticker);
    std::vector<TickerMessage*> all;
    if (real != nullptr) {
        // Shown messages go before queued ones to give the tag's order. The pointers are borrowed
        // from the ticker.
        all.assign(real->GetSpans().begin(), real->GetSpans().end());
        all.insert(all.end(), real->GetQueue().begin(), real->GetQueue().end());
    }
    return all;
}

TEST_F(VXLegacyControlOutlineTickerTest, TickerMessagesTakeTheColoursBeforeThem) {
    mSet =
        Run("<LEGACY clsid=VXWinTextTicker area=(0,0,150,20) message=\"first\" forecolor=(10,20,30) "
            "message=\"second\" bkgcolor=(40,50,60) forecolor=(1,2) message=\"third\" speed=5 frequency=80>");
    auto ticker = As<cIVXWinTextTicker>(mSet);
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->GetSpeed(), 5u);
    EXPECT_EQ(ticker->GetFrequency(), 80u);
    const std::vector<TickerMessage*> messages = Messages(ticker);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_STREQ(messages[0]->mText->ToChar(), "first");
    // No colour precedes the first message, so it has the defaults: text 0xFFFFFFFF and background
    // 0.
    EXPECT_EQ(messages[0]->mTextColor, 0xFFFFFFFFu);
    EXPECT_EQ(messages[0]->mBackgroundColor, 0u);
    EXPECT_EQ(messages[1]->mTextColor, NativeFromRGB(10, 20, 30));
    EXPECT_EQ(messages[1]->mBackgroundColor, 0u);
    // A colour that is no colour changes nothing.
    EXPECT_EQ(messages[2]->mTextColor, NativeFromRGB(10, 20, 30));
    // The bkgcolor item stands after "second", so only the third message gets it.
    EXPECT_EQ(messages[2]->mBackgroundColor, NativeFromRGB(40, 50, 60));
    EXPECT_EQ(messages[2]->mFont, Font(vx::scriptkinds::kMain9FontID));
}

TEST_F(VXLegacyControlOutlineTickerTest, TickersWithoutAUsableFontTakeMain9AndStillQueue) {
    struct Case {
        const char* font;
        uint32_t fontId;
        const char* written;
    };
    // The written item follows what the tag asked for, not the font the messages fall back to:
    // 0x1234 is written as decimal 4660 although main9 is used. A known id is written as the
    // font's name, quoted because it contains a blank.
    const Case kCases[] = {
        {"font=0x68963C54", vx::scriptkinds::kButtonFontID, "font=\"DejaVu Sans\" "},
        {"font=\"Sans\"", vx::scriptkinds::kMain9FontID, "font=Sans "},
        {"font=0x1234", vx::scriptkinds::kMain9FontID, "font=4660 "},
        {"", vx::scriptkinds::kMain9FontID, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.font);
        mSet =
            Run(std::string("<LEGACY clsid=VXWinTextTicker area=(0,0,150,20) ") + c.font + " message=\"m\">");
        auto ticker = As<cIVXWinTextTicker>(mSet);
        ASSERT_NE(ticker, nullptr);
        const std::vector<TickerMessage*> messages = Messages(ticker);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0]->mFont, Font(c.fontId));
        const std::string written = Fragment(mSet);
        if (c.written != nullptr) {
            EXPECT_TRUE(Has(written, c.written)) << written;
        } else {
            EXPECT_EQ(written.find(" font="), std::string::npos) << written;
        }
    }
}

TEST_F(VXLegacyControlOutlineTickerTest, TagsWrittenReadAndWrittenAgainAreByteEqual) {
    const char* const kTags[] = {
        "<LEGACY clsid=VXWinOutline area=(3,4,60,60) style=sunken style=fill colordark=(1,2,3) "
        "colorlight=(4,5,6) node=(10,30) node=(20,5) node=(30,30) node=(20,40) node=(5,35)>",
        "<LEGACY clsid=VXWinOutline style=raised node=(0,0) node=(40,0) node=(40,20)>",
        "<LEGACY clsid=VXWinOutline area=(5,6,55,46) style=sunken>",
        "<LEGACY clsid=VXWinTextTicker area=(0,0,150,20) font=0x7E570009 speed=5 frequency=80 message=\"a\">",
        "<LEGACY clsid=VXWinTextTicker area=(0,0,150,20) font=\"Sans\" message=\"a\">",
    };
    // Only the two written forms are compared, as the first write may change the tag: font
    // 0x7E570009 becomes a name, and the five-node outline starts at (20,5) instead of (10,30).
    // The second pass must then change nothing.
    for (const char* tag : kTags) {
        SCOPED_TRACE(tag);
        const auto [once, twice] = WrittenTwice(tag);
        EXPECT_EQ(once.find("message"), std::string::npos) << once;
        EXPECT_EQ(once, twice);
    }
    // Read back, the ticker keeps its font, speed and frequency and has no messages.
    const auto [once, twice] = WrittenTwice("<LEGACY clsid=VXWinTextTicker area=(0,0,150,20) font=0x7E570009 "
                                            "speed=7 frequency=90 message=\"a\">");
    // Runs the written tag, not the original, so these values have survived a write and a read.
    mSet = Run(once);
    auto ticker = As<cIVXWinTextTicker>(mSet);
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->GetSpeed(), 7u);
    EXPECT_EQ(ticker->GetFrequency(), 90u);
    EXPECT_TRUE(Messages(ticker).empty());
    EXPECT_TRUE(Has(once, "clsid=VXWinTextTicker iid=IVXWinTextTicker ")) << once;
    EXPECT_TRUE(Has(once, "font=\"DejaVu Sans\" speed=7 frequency=90 >\n")) << once;
}

TEST_F(VXLegacyControlOutlineTickerTest, ReadersLeaveWindowsOfOtherKindsAlone) {
    cKJAutoRefCount<cVXWin> plain(new cVXWin());
    plain->SetCaption(cKJString("kept"));
    cVXScriptPropertyArray properties;
    cKJAutoRefCount<cIVXVariant> text(new cKJVariant(cKJString("1:x:0::")));
    for (uint32_t id : {0xF000u, 0x0F0Du, 0x1102u, 0x1202u}) {
        properties.push_back({id, text});
    }
    // Each reader must return false for the plain window and for null, whichever value the last
    // argument has.
    for (auto reader : {&cVXLegacyControl::InterpretPropertiesVXWinLineInput,
                        &cVXLegacyControl::InterpretPropertiesVXWinOptGrp,
                        &cVXLegacyControl::InterpretPropertiesVXWinOutline,
                        &cVXLegacyControl::InterpretPropertiesVXWinTextTicker}) {
        for (bool first : {true, false}) {
            EXPECT_FALSE(reader(plain, properties, first));
            EXPECT_FALSE(reader(nullptr, properties, first));
        }
    }
    // A false result alone would not show that the window was left untouched, so its caption,
    // children and parameter are checked too.
    EXPECT_STREQ(plain->GetCaption().ToChar(), "kept");
    EXPECT_EQ(plain->GetChildCount(), 0u);
    cKJAutoRefCount<cIVXVariant> font;
    EXPECT_FALSE(plain->GetParam(0xFAA3BE85, font.AsPPTypeParam()));
}

} // namespace
