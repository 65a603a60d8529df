// The button's and the bitmap control's readers and writers, on scripts run through the service.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/tests/VXScriptKindTestSupport.h"

namespace {

using vx::scripttest::KindTest;

// The id under which SetUp registers the picture that a button falls back on.
constexpr uint32_t kDefaultButtonImage = 0xE8963EF1;

// Grey levels that depend on x alone and repeat every 16 pixels: x = 3 gives 0x303030 and x = 15
// gives 0xF0F0F0.
uint32_t Grey(uint32_t x, uint32_t) {
    return 0x101010 * (x % 16);
}

// Runs button and bitmap tags through the script service with two loadable pictures and a default
// button image. The tests look both at the control that results and at the tag text written back
// from it.
class VXLegacyControlButtons : public KindTest {
protected:
    void SetUp() override {
        KindTest::SetUp();
        // A 16 x 8 strip of four frames and a 6 x 4 picture.
        AddImages({{0x10, 0x20, 16, 8, &Grey}, {0x10, 0x21, 6, 4, &Grey}});
        // The width of 40 differs from the strip's 16, so a test can tell by width which image a
        // button got.
        ASSERT_TRUE(mDefaultImage->Init(40, 10, {cVXBufferColorType::kColorTypeARGB8888, 32}));
        mControls->SetSystemBMP(kDefaultButtonImage, mDefaultImage);
    }
    static std::string Button(const std::string& items) {
        return "<LEGACY clsid=VXWinBtn id=7 area=(0,0,40,20) " + items + ">";
    }
    // No area is given here, so a test can see the size that the image itself brings.
    static std::string Bitmap(const std::string& items) {
        return "<LEGACY clsid=VXWinBMP id=8 " + items + ">";
    }
    // Callers pass items with a blank on both sides, so that " style=toggle " does not match a
    // longer word such as "togglebtn".
    static bool Has(const std::string& text, const std::string& item) {
        return text.find(item) != std::string::npos;
    }

    cKJAutoRefCount<cVXBuffer> mDefaultImage{new cVXBuffer()};
};

// The image reaches the button only together with "style=standard"; in the other cases the
// manager's default stays. The key is stored in a window parameter in all four cases, and the
// writer gives it back from there even when the picture was not shown.
TEST_F(VXLegacyControlButtons, AnImageShowsOnlyWithAStyleYetItsKeyIsAlwaysWrittenBack) {
    struct Case {
        const char* items;
        bool scripted;
    };
    const Case kCases[] = {
        {"image={10,20}", false},
        {"style=noimage image={10,20}", false},
        {"style=radio image={10,20}", false},
        {"style=standard image={10,20}", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.items);
        auto set = Run(Button(c.items));
        cIVXWinBtn* button = KindOf<cIVXWinBtn>(set);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetStyle(), cIVXWinBtn::kBtnStyleStandard);
        cIVXBuffer* image = nullptr;
        ASSERT_TRUE(button->GetBuffer(image));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image == mDefaultImage, !c.scripted) << "the button's Init gives the manager's image";
        EXPECT_EQ(image->Width(), c.scripted ? 16u : 40u);
        cVXPersistResourceKey key;
        ASSERT_TRUE(nsVXUIScriptUtils::GetResourceKeyParam(button->AsIVXWin(), 0x2B343BEC, key));
        // The pair in braces is read as hexadecimal, so {10,20} is group 0x10 and instance 0x20;
        // the type is the fixed image type.
        EXPECT_EQ(key, cVXPersistResourceKey(0x856DDBAC, 0x10, 0x20, 0));
        EXPECT_TRUE(Has(FragmentOf(set), " image={00000010,00000020} "));
    }
    // An image that does not load leaves the style's own default, and the key still goes back.
    auto set = Run(Button("style=standard image={1,2}"));
    // Starts as the manager's image, so a null afterwards can only come from GetBuffer.
    cIVXBuffer* image = mDefaultImage;
    ASSERT_NE(KindOf<cIVXWinBtn>(set), nullptr);
    KindOf<cIVXWinBtn>(set)->GetBuffer(image);
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(Has(FragmentOf(set), " image={00000001,00000002} "));
}

// Several script words can lead to one written word, so the text written need not match the text
// read: "togglebtnfixed" and "togglebtn" both come back as "toggle". The second half checks the
// flags, sound and tip placement behind that text.
TEST_F(VXLegacyControlButtons, StylesFlagsAndTipPlacementAreWrittenInTheirOwnWords) {
    struct Case {
        const char* items;
        const char* written;
    };
    // Numbers are cut to what the control keeps: the tip offset 70000 goes down to 16 bits as
    // 70000 - 65536 = 4464, while -3 survives. A sound comes back with group 0, because the button
    // holds only its instance. Without a "tipflag" the default 0x01000000 is written.
    const Case kCases[] = {
        {"style=togglebtnfixed", " style=toggle "},
        {"style=togglebtn", " style=toggle "},
        {"style=checkbox", " style=radiocheck "},
        {"style=radiobtn", " style=radiocheck "},
        {"style=label", " style=label "},
        {"style=standardfixed", " style=standard "},
        {"fill=yes", " fill=yes "},
        {"fill=no", " fill=no "},
        {"tipsdelay=yes", " tipsdelay=yes "},
        {"tipstimeout=no", " tipstimeout=no "},
        {"toggle=1 triggerondown=0", " toggle=on triggerondown=off "},
        {"", " tipflag=0x01000000 "},
        {"tipflag=5", " tipflag=0x00000005 "},
        {"tipoffsets=(-3,70000)", " tipoffsets=(-3,4464) "},
        {"btnclicksnd={5,6}", " btnclicksnd={00000000,00000006} "},
        {"btnupsnd={0,a}", " btnupsnd={00000000,0000000a} "},
        {"align=left", " align=left "},
        {"tiptext=\"a&lt;b\" tipres={11,22}", " tiptext=\"a&lt;b\" tipres={00000011,00000022} "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.items);
        EXPECT_TRUE(Has(FragmentOf(Run(Button(c.items))), c.written)) << FragmentOf(Run(Button(c.items)));
    }
    auto set = Run(Button("fill=yes tipsdelay=no btnclicksnd={5,6}"));
    cIVXWinBtn* button = KindOf<cIVXWinBtn>(set);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetBtnFlag(0x10)) << "fill clears the no-fill bit";
    // The bit is the reverse of the word: "tipsdelay=no" sets 0x200.
    EXPECT_TRUE(button->GetBtnFlag(0x200));
    EXPECT_EQ(button->GetSoundID(0), 6u);
    cKJAutoRefCount<cIVXVariant> sound;
    // The button's own sound id is the instance alone, but this parameter keeps both words of the
    // pair.
    ASSERT_TRUE(button->AsIVXWin()->GetParam(0x0A5BE39D, sound.AsPPTypeParam()));
    uint32_t words[2] = {};
    // The capacity in bytes, enough for the group and the instance.
    uint32_t length = sizeof(words);
    ASSERT_TRUE(sound->GetValVoid(words, length));
    EXPECT_EQ(words[0], 5u);
    EXPECT_EQ(words[1], 6u);
    int32_t type = 0;
    // The new set replaces the old one, which kept the previous button, so the pointer is taken
    // afresh in the same step.
    button = KindOf<cIVXWinBtn>(set = Run(Button("")));
    ASSERT_TRUE(button->GetTipPlacementType(type));
    EXPECT_EQ(type, 0x1000000);
}

// Three font forms: none gives the main9 font, a name is only recorded, and a number becomes the
// button's font style.
TEST_F(VXLegacyControlButtons, WithoutAFontTheMain9FontIsSetAndAFontNameIsOnlyKept) {
    auto set = Run(Button(""));
    auto* button = dynamic_cast<cVXWinBtn*>(set->GetByIndexAsIVXWin(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetFont(), mFont.operator cIVXFont*());

    set = Run(Button("font=\"Serif\""));
    button = dynamic_cast<cVXWinBtn*>(set->GetByIndexAsIVXWin(0));
    ASSERT_NE(button, nullptr);
    // A name selects no font object, and it also keeps the main9 default from being set.
    EXPECT_EQ(button->GetFont(), nullptr);
    cKJString name;
    ASSERT_TRUE(GetWinScriptFontText(button, name, 0));
    EXPECT_STREQ(name.ToChar(), "Serif");
    EXPECT_TRUE(Has(FragmentOf(set), " font=Serif ")) << "the name goes back from its parameter";

    set = Run(Button("font=0x1234"));
    uint32_t fontId = 0;
    ASSERT_TRUE(KindOf<cIVXWinBtn>(set)->GetFontStyle(fontId));
    EXPECT_EQ(fontId, 0x1234u);
    EXPECT_TRUE(Has(FragmentOf(set), " font=0x00001234 "));
}

// Two values serve as left and top and are repeated for right and bottom. Three values, or one
// that is not a number, leave all four gutters at 0. Each value keeps its low 8 bits, so 257
// becomes 1.
TEST_F(VXLegacyControlButtons, GuttersTakeTheTwoOrTheFourValueForm) {
    struct Case {
        const char* gutters;
        int32_t left, top, right, bottom;
    };
    const Case kCases[] = {
        {"(1,2)", 1, 2, 1, 2},     {"(1,2,3,4)", 1, 2, 3, 4}, {"(1,2,3)", 0, 0, 0, 0},
        {"(1,x,3,4)", 0, 0, 0, 0}, {"(257,2)", 1, 2, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.gutters);
        auto set = Run(Button(std::string("gutters=") + c.gutters));
        // No case expects -1, so a gutter that GetGutters does not fill shows up.
        int32_t values[4] = {-1, -1, -1, -1};
        ASSERT_NE(KindOf<cIVXWinBtn>(set), nullptr);
        KindOf<cIVXWinBtn>(set)->GetGutters(values[0], values[1], values[2], values[3]);
        EXPECT_EQ(values[0], c.left);
        EXPECT_EQ(values[1], c.top);
        EXPECT_EQ(values[2], c.right);
        EXPECT_EQ(values[3], c.bottom);
    }
}

// The factor is the alpha over 255, with larger values capped: 300 becomes 255 and factor 1. An
// alpha of 0 still turns blending on, while the quoted "7" is a text and not a number, so blending
// stays off and no alpha is written.
TEST_F(VXLegacyControlButtons, BitmapAlphaIsCappedAndWrittenBackAsAByte) {
    struct Case {
        const char* items;
        bool blending;
        float factor;
        const char* written;
    };
    const Case kCases[] = {
        {"alpha=300", true, 1.0f, " alpha=255 "},
        {"alpha=0", true, 0.0f, " alpha=0 "},
        {"alpha=128", true, 128 / 255.0f, " alpha=128 "},
        {"alpha=\"7\"", false, 0.0f, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.items);
        auto set = Run(Bitmap(c.items));
        cIVXWinBMP* bitmap = KindOf<cIVXWinBMP>(set);
        ASSERT_NE(bitmap, nullptr);
        // Starts as the opposite of the expected value, so an output left untouched fails the
        // test.
        bool blending = !c.blending;
        float factor = -1.0f;
        bitmap->GetAlphaBlending(blending, factor);
        EXPECT_EQ(blending, c.blending);
        const std::string written = FragmentOf(set);
        if (c.blending) {
            EXPECT_FLOAT_EQ(factor, c.factor);
            EXPECT_TRUE(Has(written, c.written)) << written;
        } else {
            EXPECT_FALSE(Has(written, "alpha=")) << written;
        }
    }
}

// The reader runs twice over the same properties. The first pass sizes the window from its image,
// and the image rectangle waits for the second.
TEST_F(VXLegacyControlButtons, ABitmapTakesItsImagesSizeFirstAndTheImageAreaOnlyInTheSecondPass) {
    auto set = Run(Bitmap("image={10,21}"));
    cIVXWinBMP* bitmap = KindOf<cIVXWinBMP>(set);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->AsIVXWin()->GetArea(), (cKJRect{0, 0, 6, 4}));
    EXPECT_FALSE(bitmap->GetWinBMPFlag(0x10)) << "no imagerect clears the image-area flag";
    // The common "area" of the same pass comes after the image's size.
    set = Run(Bitmap("image={10,21} area=(5,5,50,40)"));
    EXPECT_EQ(set->GetByIndexAsIVXWin(0)->GetArea(), (cKJRect{5, 5, 50, 40}));
    set = Run(Bitmap("image={1,2}"));
    // An image that does not load gives no size, and without an "area" the window stays empty.
    EXPECT_EQ(set->GetByIndexAsIVXWin(0)->GetArea().Width(), 0);
    EXPECT_TRUE(Has(FragmentOf(set), " image={00000001,00000002} "));

    // `window` and `bitmap` are borrowed from `set`, so it must stay unchanged while the passes
    // are run by hand below; the rectangle's script gets a set of its own.
    set = Run(Bitmap("image={10,21}"));
    cIVXWin* window = set->GetByIndexAsIVXWin(0);
    bitmap = KindOf<cIVXWinBMP>(set);
    auto rectSet = Run(Bitmap("imagerect=(1,1,3,3)"));
    cKJRect area;
    KindOf<cIVXWinBMP>(rectSet)->GetImageArea(area);
    EXPECT_EQ(area, (cKJRect{1, 1, 3, 3}));
    EXPECT_TRUE(Has(FragmentOf(rectSet), " imagerect=(1,1,3,3) "));
    // The same properties given to the reader's passes by hand: only the second takes the rectangle.
    cVXScriptPropertyArray properties;
    cKJAutoRefCount<cIVXVariant> rect(new cKJVariant(cKJString("(2,1,5,3)")));
    // 0xF018 is the id of "imagerect"; its value is a text, as a quoted script value would be.
    properties.push_back({0xF018, rect});
    // Cleared first, so that the flag can only be set again by one of the two calls below.
    bitmap->SetWinBMPFlag(0x10, false);
    ASSERT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinBMP(window, properties, true));
    EXPECT_FALSE(bitmap->GetWinBMPFlag(0x10));
    ASSERT_TRUE(cVXLegacyControl::InterpretPropertiesVXWinBMP(window, properties, false));
    EXPECT_TRUE(bitmap->GetWinBMPFlag(0x10));
    bitmap->GetImageArea(area);
    EXPECT_EQ(area, (cKJRect{2, 1, 5, 3}));
}

// The ids are part of the contract between the vocabulary and the readers, which compare
// properties by number; a word that moves in its table would silently change meaning. Class names,
// interface names and property words are all looked up in the one vocabulary.
TEST_F(VXLegacyControlButtons, TheKindsWordsCarryTheirIds) {
    struct Case {
        const char* word;
        uint32_t id;
    };
    const Case kCases[] = {
        {"VXWinBtn", 0x22ECFC47},
        {"IVXWinBtn", 0x8810},
        {"toggle", 2560},
        {"tipstimeout", 2568},
        {"radiobtn", 2575},
        {"tipres", 2578},
        {"tipflag", 2584},
        {"radiocheck", 2587},
        {"VXWinBMP", 0x82FE68C4},
        {"IVXWinBMP", 0xC12CEA13},
        {"alpha", 0xB00},
        {"edgeimage", 0xB02},
        {"VXWinSlider", 0x21325208},
        {"IVXWinSlider", 0x21325207},
        {"vertical", 0xC03},
        {"VXWinScrollbar", 0x61325A2E},
        {"IVXWinScrollbar", 0x61325A2D},
        {"linepagecount", 0xD02},
        {"VXWinSpinner", 0x612CE0C4},
        {"IVXWinSpinner", 0x612CE0C3},
        {"digits", 0x1000},
        {"stepsize", 0x1005},
        {"coloroutlineb", 0x100A},
        {"VXWinScrollbar2", 0x4B42DA5D},
        {"IVXWinScrollbar2", 0x4B42DA53},
        {"orientation", 0x1700},
        {"increment", 0x1706},
        {"thumbimage", 0x1709},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        cKJAutoRefCount<cIVXVariant> value;
        ASSERT_TRUE(cVXLegacyControl::spLocalVocab->GetTranslation(c.word, value.AsPPTypeParam()));
        EXPECT_EQ(value->AsUint32(), c.id);
    }
    // The kinds' classes are known to the maps, so a tag may name them without an interface.
    for (const auto& [clsid, iid] : std::vector<std::pair<uint32_t, uint32_t>>{{0x22ECFC47, 0x8810},
                                                                               {0x82FE68C4, 0xC12CEA13},
                                                                               {0x21325208, 0x21325207},
                                                                               {0x61325A2E, 0x61325A2D},
                                                                               {0x612CE0C4, 0x612CE0C3},
                                                                               {0x4B42DA5D, 0x4B42DA53}}) {
        EXPECT_EQ(cVXLegacyControl::sCLSIDtoIIDMap[clsid], iid);
        EXPECT_EQ(cVXLegacyControl::sInterpretVocab.count(iid), 1u);
    }
}

// A reader answers false for a window of another class and for a null window, here even with no
// properties to read.
TEST_F(VXLegacyControlButtons, ReadersLeaveOtherKindsAlone) {
    auto set = Run("<LEGACY clsid=VXWin id=3>");
    ASSERT_NE(set, nullptr);
    cVXScriptPropertyArray none;
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesVXWinBtn(set->GetByIndexAsIVXWin(0), none, true));
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesVXWinBMP(set->GetByIndexAsIVXWin(0), none, true));
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesVXWinBtn(nullptr, none, true));
}

TEST_F(VXLegacyControlButtons, WrittenTagsReadBackToTheSameText) {
    // The cases favour values that could change on the way: negative offsets, quotes inside a
    // text, a font name with a blank that needs quoting, and the key {1,2}, for which no image was
    // added.
    ExpectRoundTrips({
        Button(""),
        Button("style=checkbox image={10,20} toggle=1 fill=no autosize=0 wrapcaption=1 tips=1 "
               "colorfontnormal=(10,20,30) colorfonthilitedbkg=(1,2,3) gutters=(1,2,3,4) align=right "
               "tiptext=\"q&quot;\" tipres={11,22} tipoffsets=(4,-5) tipflag=0x10002 btnclicksnd={5,6} "
               "btnupsnd={7,8} showcaption=1 caption=\"Go\""),
        Button("style=label font=0x1234 tipsdelay=yes tipstimeout=no triggerondown=1"),
        Button("font=\"DejaVu Sans\""),
        Bitmap("image={10,21} alpha=128 transparentbkg=0 edgeimage=1 notify=1"),
        Bitmap("image={1,2} imagerect=(1,2,3,4) alpha=0"),
        Bitmap("area=(1,2,30,40)"),
    });
}

} // namespace
