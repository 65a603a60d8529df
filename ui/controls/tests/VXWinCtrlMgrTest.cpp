/*
 * Checks a control manager in three areas: its tables of colours, fonts, images and font names,
 * its list of creators, and the presets and helpers that build controls. The fixture gives each
 * test a fresh manager, own, already through Init, and shuts it down afterwards; tests that need
 * real system fonts take them from factory instead. CountingCreator stands in the creator list and
 * records the calls it gets, so tests can follow the order of asking and removal. Ownership is
 * checked by probing reference counts. Two tests also chain the controls director onto the COM
 * director and do not take it off again.
 */
#include "ui/controls/VXWinCtrlMgr.h"

#include <gtest/gtest.h>

#include <string>

#include "draw/VXGraphicSystem.h"
#include "framework/KJUnknown.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBMP.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;

// A control creator that counts its calls, may refuse registration, may make a label for one id and
// records the order in which creators were asked.
class CountingCreator : public cIVXCtrlCreator, public cKJUnknown {
public:
    // Without a vector the creator still counts registrations but records no order of asking.
    explicit CountingCreator(std::vector<CountingCreator*>* asked = nullptr) : mAsked(asked) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // Both ids answer with the same cIVXCtrlCreator pointer; an unknown id returns false and
        // leaves out unwritten.
        if (iid == cIVXCtrlCreator::kIID || iid == cIVXUnknown::kIID) {
            *out = static_cast<cIVXCtrlCreator*>(this);
            // The caller receives a reference of its own and has to release it.
            AddRef();
            return true;
        }
        return false;
    }
    // The interface's counting calls are forwarded to cKJUnknown, so there is one count whichever
    // base the object is reached through.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool Reserved() override { return false; }
    bool OnRegister() override {
        ++registers;
        return accept;
    }
    void OnUnregister() override {
        ++unregisters;
        // Registers again from inside the removal, so the manager's list changes while it is being
        // emptied. The limit of three ends this: the first two removals re-register, the third
        // does not, and the creator can finally leave the list.
        if (reRegister != nullptr && unregisters < 3) {
            reRegister->RegisterCtrlCreator(this);
        }
    }
    bool TryCreateCtrl(uint32_t clsid, uint32_t iid, void** out) override {
        if (mAsked != nullptr) {
            mAsked->push_back(this);
        }
        // With makes left at 0, a request for class id 0 would match; the tests ask for nonzero
        // ids.
        if (clsid != makes) {
            return false;
        }
        // The pointer kept in made holds no reference. The one added by QueryInterface belongs to
        // the caller, so made may be used only while the caller still holds the control.
        made = new cVXWinText();
        return static_cast<cIVXWin*>(made)->QueryInterface(iid, out);
    }

    int registers = 0;
    int unregisters = 0;
    bool accept = true;
    uint32_t makes = 0;
    cVXWinText* made = nullptr;
    cIVXWinCtrlMgr* reRegister = nullptr;

private:
    std::vector<CountingCreator*>* mAsked;
};

// Reads the count by adding a reference and returning what Release reports after taking it back.
// The object must already have an owner: starting from zero, the Release would be the last one and
// destroy it.
template <typename Holder> uint32_t RefCount(const Holder& object) {
    object->AddRef();
    return object->Release();
}

class VXWinCtrlMgr : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A failed assertion here skips the test body, but gtest still runs TearDown, so Shutdown
        // can be called on a manager whose Init failed.
        ASSERT_TRUE(own->Init());
        graphics = KJ::GS();
        ASSERT_NE(graphics, nullptr);
    }
    void TearDown() override {
        // The manager lets go of its fonts, images and creators before the base fixture is torn
        // down. Some tests have already called Shutdown themselves, so it has to accept a repeated
        // call.
        own->Shutdown();
        ControlsTest::TearDown();
    }
    // A factory of the test's own on the running program's graphic system.
    cKJAutoRefCount<cVXWinCtrlMgr> own{new cVXWinCtrlMgr()};
    cIVXGraphicSystem* graphics = nullptr;
};

} // namespace

TEST_F(VXWinCtrlMgr, DefaultColoursAreNativeAndUnsetIdsAreZero) {
    EXPECT_EQ(own->DefaultColor(0x68963F7D), graphics->ConvertRGBValueToNative(0, 0, 0));
    EXPECT_EQ(own->DefaultColor(0x08963FB7), 0u);
    // Starting at 9 shows that an unset id really writes zeros and does not leave the outputs
    // alone.
    uint8_t red = 9, green = 9, blue = 9;
    own->DefaultColor(0x08963FB7, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{0, 0, 0}));

    struct Case {
        uint32_t id;
        uint8_t red, green, blue;
    };
    const Case cases[] = {{0x28963FC5, 128, 0, 0},     {0x48963F84, 128, 128, 64},
                          {0x08963FA5, 0, 255, 255},   {0x28963FA8, 255, 255, 255},
                          {0xA8963FAD, 64, 64, 64},    {0x08963FAF, 192, 192, 192},
                          {0x08963FB9, 160, 160, 160}, {0x28963FBC, 255, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        own->DefaultColor(c.id, red, green, blue);
        EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{c.red, c.green, c.blue}));
        EXPECT_EQ(own->DefaultColor(c.id), graphics->ConvertRGBValueToNative(c.red, c.green, c.blue));
    }
    // The native form goes through the graphic system both ways.
    own->SetDefaultColor(0x12345678, graphics->ConvertRGBValueToNative(200, 100, 50));
    // An exact match needs a native format that keeps eight bits per channel; with five bits, 50
    // could not come back as 50.
    own->DefaultColor(0x12345678, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{200, 100, 50}));
}

TEST_F(VXWinCtrlMgr, ASecondInitKeepsSettingsAndShutdownThenInitRestoresThem) {
    uint8_t red = 0, green = 0, blue = 0;
    // Replaces the default white of this id, so a second Init that refilled the table would show
    // up as 255, 255, 255.
    own->SetDefaultColor(0x28963FA8, 10, 20, 30);
    EXPECT_TRUE(own->Init());
    own->DefaultColor(0x28963FA8, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{10, 20, 30}));

    EXPECT_EQ(own->GetDoubleClickTimeMilliseconds(), 750u);
    own->SetDoubleClickTimeMilliseconds(300);
    EXPECT_TRUE(own->Shutdown());
    EXPECT_EQ(own->DefaultColor(0x68963F7D), 0u) << "no graphic system and no colours after Shutdown";
    // The double-click time is not part of what Shutdown clears or Init resets: 300 survives both,
    // while the colours go back to their defaults.
    EXPECT_EQ(own->GetDoubleClickTimeMilliseconds(), 300u);
    EXPECT_TRUE(own->Init());
    own->DefaultColor(0x28963FA8, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(own->GetDoubleClickTimeMilliseconds(), 300u);
}

TEST_F(VXWinCtrlMgr, MapsHoldTheirEntriesAndANullSetterEmptiesTheId) {
    cIVXFont* font = factory->SystemFont(vx::controlstest::kSystemFontID);
    cIVXFont* thai = factory->SystemFont(vx::controlstest::kThaiFontID);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(thai, nullptr);
    // Others already hold this font, so the checks compare with a starting count and not with a
    // fixed number.
    const uint32_t before = RefCount(thai);
    // Stored so that the fallback lookup further down has a font to return.
    own->SetSystemFont(vx::controlstest::kSystemFontID, font);
    own->SetSystemFont(0x1234, thai);
    EXPECT_EQ(RefCount(thai), before + 1);
    // Replacing an entry with itself must leave the map's single reference in place, neither
    // adding a second nor dropping the first.
    own->SetSystemFont(0x1234, thai);
    EXPECT_EQ(RefCount(thai), before + 1) << "setting the same font again";
    EXPECT_EQ(own->SystemFont(0x1234), thai);
    own->SetSystemFont(0x1234, nullptr);
    EXPECT_EQ(RefCount(thai), before);
    EXPECT_EQ(own->SystemFont(0x1234), nullptr);
    // An id without a font falls back to the one stored under kSystemFontID.
    EXPECT_EQ(own->getFontOrSystemFont(0x1234), font);

    cKJAutoRefCount<cVXBuffer> image = vx::controlstest::Image(4, 4, [](uint32_t, uint32_t) { return 0; });
    own->SetSystemBMP(0xE8963EC7, image);
    EXPECT_EQ(own->SystemBMP(0xE8963EC7), static_cast<cIVXBuffer*>(image));
    EXPECT_TRUE(own->Shutdown());
    EXPECT_EQ(own->SystemBMP(0xE8963EC7), nullptr);
    EXPECT_EQ(own->SystemFont(vx::controlstest::kSystemFontID), nullptr);
    // Only the local holder is left, so Shutdown gave back the map's reference.
    EXPECT_EQ(RefCount(image), 1u);
}

TEST_F(VXWinCtrlMgr, FontMappingNamesAreCaseSensitiveAndTheLowestIdWins) {
    cKJAutoRefCount<cKJString> title(new cKJString("Title"));
    cKJAutoRefCount<cKJString> lower(new cKJString("title"));
    cKJAutoRefCount<cKJString> other(new cKJString("Body"));
    // The higher id goes in first, so finding 0x200 shows that the order of ids decides and not
    // the order of insertion. 0x100 is lower still but carries another name.
    own->SetFontMapping(0x300, title);
    own->SetFontMapping(0x200, title);
    own->SetFontMapping(0x100, other);
    EXPECT_EQ(own->GetFontMappingID(title), 0x200);
    // Zero means no id was found, and a null name gets the same answer.
    EXPECT_EQ(own->GetFontMappingID(lower), 0);
    EXPECT_EQ(own->GetFontMappingID(nullptr), 0);
    EXPECT_EQ(own->GetFontMapping(0x100), static_cast<cIVXString*>(other));
    own->SetFontMapping(0x200, nullptr);
    EXPECT_EQ(own->GetFontMappingID(title), 0x300);
}

TEST_F(VXWinCtrlMgr, TheDirectorIsOneObjectAndAChainingCOMObjectMakesItsClasses) {
    cKJCOMDllDirector* director = GetVXWinControlsCOMDllDirector();
    EXPECT_EQ(director, GetVXWinControlsCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), cVXWinControlsCOMDirector::kDirectorID);
    KJGetCOMDllDirector()->AddDirector(director);
    cIVXCOM* com = VXCOM();
    ASSERT_NE(com, nullptr);
    struct Case {
        uint32_t clsid;
        uint32_t iid;
    };
    const Case cases[] = {{0xC2C2EB0F, cIVXWinCtrlMgr::kIID},
                          {0xC2AFA76E, cIVXWinFlatRect::kIID},
                          {0x00000592, cIVXWinText::kIID},
                          {0x82FE68C4, cIVXWinBMP::kIID},
                          {0x231A1C58, cIVXWinTextEdit::kIID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clsid);
        cKJAutoRefCount<cIVXUnknown> made;
        ASSERT_TRUE(com->GetClassObject(c.clsid, c.iid, made.AsPPVoidParam()));
        ASSERT_NE(made, nullptr);
        cKJAutoRefCount<cIVXUnknown> again;
        // The made object must also answer for its own interface when asked directly, not just
        // through the class lookup.
        EXPECT_TRUE(made->QueryInterface(c.iid, again.AsPPVoidParam()));
    }
}

TEST_F(VXWinCtrlMgr, ACreatorRegisteredTwiceSitsOnceAtTheFront) {
    cKJAutoRefCount<CountingCreator> first(new CountingCreator());
    cKJAutoRefCount<CountingCreator> second(new CountingCreator());
    EXPECT_FALSE(own->RegisterCtrlCreator(nullptr));
    ASSERT_TRUE(own->RegisterCtrlCreator(first));
    ASSERT_TRUE(own->RegisterCtrlCreator(second));
    // The list goes from [second, first] to [first, second]: the old entry is unregistered, then
    // the creator is registered anew at the front. That gives two registers and one unregister.
    ASSERT_TRUE(own->RegisterCtrlCreator(first));
    EXPECT_EQ(first->registers, 2);
    EXPECT_EQ(first->unregisters, 1);
    ASSERT_EQ(own->CtrlCreators().size(), 2u);
    EXPECT_EQ(own->CtrlCreators()[0], static_cast<cIVXCtrlCreator*>(first));
    EXPECT_TRUE(own->RemoveCtrlCreator(second));
    // Removing an unlisted creator returns false and does not call OnUnregister again.
    EXPECT_FALSE(own->RemoveCtrlCreator(second));
    EXPECT_EQ(second->unregisters, 1);
    EXPECT_EQ(RefCount(second), 1u);
}

TEST_F(VXWinCtrlMgr, ARefusingCreatorIsNotListedAndItsCountIsBalanced) {
    cKJAutoRefCount<CountingCreator> refusing(new CountingCreator());
    refusing->accept = false;
    EXPECT_FALSE(own->RegisterCtrlCreator(refusing));
    EXPECT_TRUE(own->CtrlCreators().empty());
    EXPECT_EQ(refusing->registers, 1);
    // Whatever reference was taken during the attempt has been returned after the refusal.
    EXPECT_EQ(RefCount(refusing), 1u);
}

TEST_F(VXWinCtrlMgr, CreateCtrlAsksTheNewestCreatorFirstThenThePresets) {
    // The creators keep a bare pointer to this vector and stay listed until TearDown, when it is
    // already gone. OnUnregister therefore must not record into it.
    std::vector<CountingCreator*> asked;
    cKJAutoRefCount<CountingCreator> older(new CountingCreator(&asked));
    cKJAutoRefCount<CountingCreator> newer(new CountingCreator(&asked));
    // Both could build this class, so the result depends purely on who is asked first; the older
    // one is not reached.
    older->makes = 0x4444;
    newer->makes = 0x4444;
    ASSERT_TRUE(own->RegisterCtrlCreator(older));
    ASSERT_TRUE(own->RegisterCtrlCreator(newer));
    cKJAutoRefCount<cIVXUnknown> control;
    ASSERT_TRUE(own->CreateCtrl(0x4444, cIVXWinText::kIID, control));
    EXPECT_EQ(asked, (std::vector<CountingCreator*>{newer}));
    // The cast goes through cIVXWinText because that is the interface asked for, and the
    // comparison comes before control is cleared, while made is still alive.
    EXPECT_EQ(control, static_cast<cIVXUnknown*>(static_cast<cIVXWinText*>(newer->made)));
    control = nullptr;

    // Neither makes a label preset: both are asked, then the preset table builds it.
    asked.clear();
    ASSERT_TRUE(own->CreateCtrl(0x48963E33, cIVXWinText::kIID, control));
    EXPECT_EQ(asked, (std::vector<CountingCreator*>{newer, older}));
    EXPECT_NE(control, nullptr);

    // An unknown preset leaves the holder as it was.
    cKJAutoRefCount<cIVXUnknown> sentinel(static_cast<cIVXUnknown*>(static_cast<cIVXCtrlCreator*>(older)));
    EXPECT_FALSE(own->CreateCtrl(0x1111, cIVXWinText::kIID, sentinel));
    EXPECT_EQ(sentinel, static_cast<cIVXUnknown*>(static_cast<cIVXCtrlCreator*>(older)));
    // A marker address that is compared but not dereferenced; it shows that a failed call does not
    // even write null.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(own->CreateDefaultCtrl(0x1111, cIVXWinText::kIID, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
}

TEST_F(VXWinCtrlMgr, ShutdownEndsWhenACreatorRegistersItselfAgainWhenRemoved) {
    cKJAutoRefCount<CountingCreator> clinging(new CountingCreator());
    clinging->reRegister = own;
    ASSERT_TRUE(own->RegisterCtrlCreator(clinging));
    EXPECT_TRUE(own->Shutdown());
    // One Shutdown removes the creator once, even though it is back in the list by the end. A loop
    // running until the list was empty would have counted three.
    EXPECT_EQ(clinging->unregisters, 1);
    EXPECT_EQ(clinging->registers, 2);
    ASSERT_EQ(own->CtrlCreators().size(), 1u) << "it asked to be registered again";
    EXPECT_TRUE(own->Shutdown());
    // This removal re-registers it once more; the Shutdown in TearDown makes the third, where the
    // creator stops clinging.
    EXPECT_EQ(clinging->unregisters, 2);
}

TEST_F(VXWinCtrlMgr, CreateWinBMPSizesTheControlToItsImageOnlyWhenThereIsOne) {
    cKJAutoRefCount<cVXBuffer> image = vx::controlstest::Image(64, 32, [](uint32_t, uint32_t) { return 0; });
    // The returned pointer already carries a reference, and writing it through AsPPTypeParam adds
    // none, so the holder takes that reference over. Plain assignment would count one more.
    cKJAutoRefCount<cIVXWinBMP> bitmap;
    *bitmap.AsPPTypeParam() = own->CreateWinBMP(7, image, true);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->AsIVXWin()->GetID(), 7u);
    EXPECT_EQ(bitmap->AsIVXWin()->GetW(), 64);
    EXPECT_EQ(bitmap->AsIVXWin()->GetH(), 32);
    EXPECT_EQ(RefCount(bitmap), 1u) << "the caller's reference is the only one";

    cKJAutoRefCount<cIVXWinBMP> empty;
    *empty.AsPPTypeParam() = own->CreateWinBMP(8, nullptr, true);
    ASSERT_NE(empty, nullptr);
    cVXWinBMP fresh;
    // Without an image the control keeps the area of a newly constructed one, although the same
    // true argument is passed.
    EXPECT_EQ(empty->AsIVXWin()->GetArea(), fresh.GetArea());
}

TEST_F(VXWinCtrlMgr, CreateLabelIsAFittedOneLineLabelInTheSystemFont) {
    cKJAutoRefCount<cIVXWinText> label;
    *label.AsPPTypeParam() = factory->CreateLabel(12, cKJString("Label text"));
    ASSERT_NE(label, nullptr);
    auto* text = dynamic_cast<cVXWinText*>(label->AsIVXWin());
    ASSERT_NE(text, nullptr);
    cIVXFont* font = factory->SystemFont(vx::controlstest::kSystemFontID);
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_EQ(text->GetID(), 12u);
    uint32_t alignment = 0;
    label->GetAlignment(alignment);
    EXPECT_EQ(alignment, 1u);
    EXPECT_FALSE(label->IsBackgroundOpaque());
    EXPECT_FALSE(label->GetWinTextFlag(cIVXWinText::kWinTextFlagWrapped));
    cKJRect line;
    // 10 is the length of "Label text"; the label is expected to be 4 larger than this measured
    // area in both directions.
    font->TextArea("Label text", 10, line);
    EXPECT_EQ(text->GetW(), line.Width() + 4);
    EXPECT_EQ(text->GetH(), line.Height() + 4);
    uint32_t colour = 0;
    ASSERT_TRUE(label->GetTextColor(colour));
    // Both colours are converted to packed RGB first, so the comparison is between colour values
    // and not native encodings.
    EXPECT_EQ(cVXWin().ConvertNativeToPackedRGB(colour),
              cVXWin().ConvertNativeToPackedRGB(font->GetFontColor()));
}

TEST_F(VXWinCtrlMgr, LabelAndBitmapPresetsAnswerTheirInterfacesOnly) {
    struct Case {
        uint32_t preset;
        uint32_t iid;
        bool made;
    };
    // The last row asks a known preset for an interface its control lacks: creation fails and no
    // pointer is handed out.
    const Case cases[] = {{0x48963E33, cIVXWinText::kIID, true},
                          {0xE8963E4D, cIVXWinBMP::kIID, true},
                          {0xE8963E4D, cIVXWinText::kIID, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        void* out = nullptr;
        ASSERT_EQ(own->CreateDefaultCtrl(c.preset, c.iid, &out), c.made);
        if (c.made) {
            auto* control = static_cast<cIVXUnknown*>(out);
            // The single reference belongs to this raw pointer, so the Release below frees the
            // control.
            EXPECT_EQ(RefCount(control), 1u);
            control->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST_F(VXWinCtrlMgr, TextEditPresetsAreAMultiLineAndAOneLineEditorInTheSystemFont) {
    cIVXFont* font = factory->SystemFont(vx::controlstest::kSystemFontID);
    ASSERT_NE(font, nullptr);
    struct Case {
        uint32_t preset;
        // Starting from 0x11FF, the first editor loses 0x4 and becomes 0x11FB. The second loses
        // 0x4 and 0x2 and gains 0x200, which gives 0x13F9.
        uint32_t flags;
        // -1 means the height is not checked. The other value is one and a half character heights,
        // cut to a whole number: 13 would give 19.
        int32_t height;
    };
    // The class's style 0x11FF is wrapped, so its horizontal scroll bar flag is cleared; single-line clears
    // the wrapping too.
    const Case cases[] = {{0xE8963E41, 0x11FB, -1},
                          {0x68963E45, 0x13F9, int32_t(float(font->CharHeight(nullptr, 0)) * 1.5f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        cKJAutoRefCount<cIVXUnknown> made;
        ASSERT_TRUE(factory->CreateCtrl(c.preset, cIVXWinTextEdit::kIID, made));
        // The downcast is valid only because CreateCtrl was asked for cIVXWinTextEdit::kIID.
        auto* edit = static_cast<cIVXWinTextEdit*>(static_cast<cIVXUnknown*>(made));
        EXPECT_EQ(edit->GetFlags(), c.flags);
        EXPECT_EQ(edit->GetFont(), font);
        bool outline = false;
        uint32_t colour = 0;
        edit->GetOutlineUse(outline, colour);
        EXPECT_TRUE(outline);
        if (c.height >= 0) {
            EXPECT_EQ(edit->AsIVXWin()->GetH(), c.height);
        }
    }
}

TEST_F(VXWinCtrlMgr, CreateSliderAsksVXCOMAndDressesTheSliderWithTheStockImageOfItsDirection) {
    // Chains the director here as well, so the test does not depend on another having run before
    // it; the static keeps repeated runs in one process from adding it again.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
    (void)sChained;
    cKJAutoRefCount<cVXBuffer> horizontal =
        vx::controlstest::Image(8, 4, [](uint32_t, uint32_t) { return 0; });
    cKJAutoRefCount<cVXBuffer> vertical = vx::controlstest::Image(4, 8, [](uint32_t, uint32_t) { return 0; });
    // Both images must be in place before CreateSlider is called, since it picks one of them by
    // direction.
    own->SetSystemBMP(0x88963EC1, horizontal);
    own->SetSystemBMP(0xA8963EC4, vertical);
    struct Case {
        int32_t direction;
        cIVXBuffer* image;
        // The 8 by 4 image gives a cell 8 / 4 = 2 wide and 4 high; the 4 by 8 one is divided along
        // its height, giving 4 by 2.
        cKJRect cell;
    };
    const Case cases[] = {{1, horizontal, {0, 0, 2, 4}}, {2, vertical, {0, 0, 4, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        cKJAutoRefCount<cIVXWinSlider> slider;
        *slider.AsPPTypeParam() = own->CreateSlider(5, c.direction, 10, 90, 40);
        ASSERT_NE(slider, nullptr);
        cIVXWinSlider::tSliderWindowDirection direction{};
        slider->GetDirection(direction);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(slider->AsIVXWin()->GetID(), 5u);
        EXPECT_EQ(slider->GetMinimumValue(), 10);
        EXPECT_EQ(slider->GetMaximumValue(), 90);
        EXPECT_EQ(slider->GetValue(), 40);
        cIVXBuffer* image = nullptr;
        cKJRect cell;
        slider->GetImage(image, cell);
        EXPECT_EQ(image, c.image);
        // The image was given before the range: the cell is a quarter of it along the slider.
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(RefCount(slider), 1u);
        // Shut down while the holder still owns the slider, before the end of the pass releases
        // it.
        slider->AsIVXWin()->Shutdown();
    }
}
