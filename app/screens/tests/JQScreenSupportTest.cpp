#include <gtest/gtest.h>

#include <string>

#include "app/screens/internal/JQScreenSupport.h"

namespace nPendra::nProjectScreens {
namespace {

TEST(JQScreenSupport, ProgressIsTakenInSinglePrecision) {
    struct Case {
        int32_t full;
        int32_t result;
        int32_t width;
    };
    // 300 x 0.29f rounds to 87 in single precision (86.99... in double).
    for (const Case& c :
         {Case{300, 29, 87}, Case{360, 100, 360}, Case{360, 0, 0}, Case{360, 33, 118}, Case{7, 50, 3}}) {
        SCOPED_TRACE(c.result);
        const tProgress progress = ProgressOf(c.full, c.result);
        EXPECT_EQ(progress.barWidth, c.width);
        EXPECT_EQ(progress.percent, double(100.0f * (float(c.result) / 100.0f)));
    }
}

TEST(JQScreenSupport, OnlyAFormatOfOneFloatingPointConversionIsUsed) {
    struct Case {
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"Exporting: %.0f percent", "Exporting: 29 percent"},
        {"%5.1f%%", " 29.0%"},
        {"%-+e", "+2.900000e+01"},
        {"%lg", "29"},
        {"%Lg", "%Lg 29"},
        // A pointer, a second conversion, a width from the arguments or none at all: the text as stored.
        {"Exporting: %s", "Exporting: %s 29"},
        {"%f and %f", "%f and %f 29"},
        {"%*f", "%*f 29"},
        {"%d done", "%d done 29"},
        {"No number", "No number 29"},
        {"50%", "50% 29"},
        {"", " 29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(std::string(ProgressText(cKJString(c.format), 29.0).ToChar()), c.shown);
    }
}

TEST(JQScreenSupport, EveryKindHasItsPickerAndPreview) {
    struct Case {
        uint32_t type;
        uint32_t resource;
        eUIModes picker;
        eUIModes preview;
    };
    const Case cases[] = {
        {0xECAE1B68, 0x6CC631BF, cIJQUIController::kUIModeSelectClothing,
         cIJQUIController::kUIModePreviewClothing},
        {0xACAE1B3E, 0x6CC603F8, cIJQUIController::kUIModeSelectSkinTone,
         cIJQUIController::kUIModePreviewSkinTone},
        {0xCCAE1B54, 0x6D1BA05D, cIJQUIController::kUIModeSelectEyeColor,
         cIJQUIController::kUIModePreviewEyeColor},
        {0xCCAE1B57, 0xECC6313D, cIJQUIController::kUIModeSelectHair, cIJQUIController::kUIModePreviewHair},
        {0xCCAE1B63, 0x8CC631E2, cIJQUIController::kUIModeSelectMakeup,
         cIJQUIController::kUIModePreviewMakeup},
        {0x6D2CA972, 0x8CC631E2, cIJQUIController::kUIModeSelectFullFace1,
         cIJQUIController::kUIModePreviewFullFace},
        {0xCCAE1B65, 0xACC63204, cIJQUIController::kUIModeSelectFullFace2,
         cIJQUIController::kUIModePreviewAccessories},
        {0xCCAE1B5E, 0xACC63204, cIJQUIController::kUIModeSelectFullFace3,
         cIJQUIController::kUIModePreviewFacialHair},
        {0xAD7BE049, 0xACC63204, cIJQUIController::kUIModeSelectFullFace4,
         cIJQUIController::kUIModePreviewFacialHair},
        {0xAD7BE059, 0xACC63204, cIJQUIController::kUIModeSelectFullFace5,
         cIJQUIController::kUIModePreviewFacialHair},
        {0x12345678, 0xECA3A0A8, cIJQUIController::kUIModeParts, cIJQUIController::kUIModeParts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const tProjectKind kind = KindOf(c.type);
        EXPECT_EQ(kind.resourceType, c.resource);
        EXPECT_EQ(kind.pickerMode, c.picker);
        EXPECT_EQ(kind.previewMode, c.preview);
    }
}

} // namespace
} // namespace nPendra::nProjectScreens
