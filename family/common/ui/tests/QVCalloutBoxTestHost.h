#pragma once

// The callout box's tests: boxes made by class id through a test director (the application's director
// registers the class in the program) on the controls' test host, with DejaVu Sans 11 as the system font,
// a font that counts its measuring calls, and images filled pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/fonts/VXFont.h"
#include "family/common/ui/QVWinCalloutBox.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace vx::callouttest {

using vx::controlstest::kSystemFontID;

// The system font's id under which the counting font is registered.
constexpr uint32_t kCountingFontID = 0x7E570C01;
// A font style id the control factory has no font for.
constexpr uint32_t kMissingFontID = 0x7E570C02;

// DejaVu Sans 11 that counts its text-area measurements.
class CountingFont : public cVXFont {
public:
    bool CalculateTextArea(const void* text, uint32_t length, cKJRect& area, int32_t preferredWidth,
                           int32_t maximumWidth, int32_t maximumHeight) override {
        ++measured;
        return cVXFont::CalculateTextArea(text, length, area, preferredWidth, maximumWidth, maximumHeight);
    }
    using cVXFont::CalculateTextArea;
    int measured = 0;
};

class CalloutDirector : public cKJCOMDllDirector {
public:
    CalloutDirector() { AddCls(VXCOM_cQVWinCalloutBoxCLSID(), VXCOM_CreatecQVWinCalloutBox); }
    uint32_t GetDirectorID() override { return 0x7E570C00; }
};

class CalloutBoxTest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        static CalloutDirector sDirector;
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(&sDirector), true);
        (void)sChained;
        font = factory->SystemFont(kSystemFontID);
        ASSERT_NE(font, nullptr);
        counting = new CountingFont();
        counting->SetFilePath(cKJString(vx::controlstest::kDejaVuSans));
        counting->SetSize(11);
        int32_t codePage = -2;
        font->GetCodePage(codePage);
        counting->SetCodePage(codePage);
        counting->SetRenderer(font->GetRenderer());
        ASSERT_TRUE(counting->Init());
        counting->SetAntialiasing(font->GetAntialiasing());
        factory->SetSystemFont(kCountingFontID, counting);
    }
    void TearDown() override {
        factory->SetSystemFont(kCountingFontID, nullptr);
        counting = nullptr;
        ControlsTest::TearDown();
    }

    // A box made by class id, owned by the test; added to the main window (which initialises it) when
    // asked.
    cQVWinCalloutBox* Make(bool add = false) {
        cKJAutoRefCount<cIQVWinCalloutBox> made;
        EXPECT_TRUE(
            VXCOM()->GetClassObject(cQVWinCalloutBox::kCLSID, cIQVWinCalloutBox::kIID, made.AsPPVoidParam()));
        if (made == nullptr) {
            return nullptr;
        }
        OwnWin(made->AsIVXWin());
        if (add) {
            EXPECT_TRUE(main->ChildAdd(made->AsIVXWin()));
        }
        return static_cast<cQVWinCalloutBox*>(static_cast<cIQVWinCalloutBox*>(made));
    }

    // The area the font gives the text at the width, as the box measures it.
    cKJRect Measured(const std::string& text, int32_t width) {
        cKJRect area{0, 0, 0, 0};
        EXPECT_TRUE(font->CalculateTextArea(text.data(), uint32_t(text.size()), area, 0, width, 500));
        return area;
    }

    // The colour (0xRRGGBB) of a pixel of a buffer.
    static uint32_t Rgb(cIVXBuffer* buffer, int32_t x, int32_t y) {
        uint8_t red = 0, green = 0, blue = 0;
        buffer->ConvertNativeValueToRGB(buffer->GetPixel(x, y), red, green, blue);
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
    static cKJRect Relative(const cKJRect& rect, const cKJRect& window) {
        return {rect.left - window.left, rect.top - window.top, rect.right - window.left,
                rect.bottom - window.top};
    }

    cIVXFont* font = nullptr;
    cKJAutoRefCount<CountingFont> counting;
};

} // namespace vx::callouttest
