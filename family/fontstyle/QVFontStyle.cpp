#include "family/fontstyle/QVFontStyle.h"

#include <cstring>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "text/KJNumberText.h"
#include "text/KJString.h"

namespace {

constexpr unsigned int kFieldCount = 4;
constexpr unsigned int kMaximumAttributes = 12;
// Handed to the font's drawing operations, it stands for the font's own background.
constexpr uint32_t kUnsetBackground = 0x08000000;

struct tRGB {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct tFontStyle {
    uint32_t style = 0;
    int32_t antialiasing = 0;
    bool colorGiven = false;
    tRGB color;
    tRGB background;
    float gamma = 0.0f;
    float sharpness = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int32_t lineSpacing = 0;
    int32_t charSpacing = 0;
    bool privateInstance = false;
};

bool Is(const cKJString& text, const char* word) {
    return std::strcmp(text.c_str(), word) == 0;
}

tRGB ParseColor(const cKJString& value) {
    cKJString fields[3];
    unsigned int count = 3;
    KJParseDelimitedText(value.c_str(), static_cast<unsigned int>(value.Strlen()), ',', fields, count);
    tRGB color;
    // Each number is cut to its low 8 bits; a missing one counts 0.
    color.red = static_cast<uint8_t>(KJAtoi64A(fields[0].c_str()));
    color.green = static_cast<uint8_t>(KJAtoi64A(fields[1].c_str()));
    color.blue = static_cast<uint8_t>(KJAtoi64A(fields[2].c_str()));
    return color;
}

void ApplyAttribute(const cKJString& item, tFontStyle& style) {
    const char* text = item.c_str();
    const char* equals = std::strchr(text, '=');
    // An item that begins with "=" is all key.
    cKJString key;
    cKJString value;
    if (equals != nullptr && equals != text) {
        key.FromChar(text, static_cast<uint32_t>(equals - text));
        value = cKJString(equals + 1);
    } else {
        key = item;
    }
    key.MakeLower();
    const bool hasValue = !value.empty();
    if (Is(key, "bold")) {
        style.style |= 0x01;
    } else if (Is(key, "italic")) {
        style.style |= 0x02;
    } else if (Is(key, "under") || Is(key, "underline")) {
        style.style |= 0x04;
    } else if (Is(key, "strike") || Is(key, "strikethrough")) {
        style.style |= 0x08;
    } else if (Is(key, "shadow")) {
        style.style |= 0x10;
    } else if (Is(key, "aa")) {
        if (Is(value, "none")) {
            style.antialiasing = 1;
        } else if (Is(value, "color")) {
            style.antialiasing = 2;
        } else if (Is(value, "bg") || Is(value, "background")) {
            style.antialiasing = 3;
        }
    } else if (Is(key, "color")) {
        style.color = ParseColor(value);
        style.colorGiven = true;
    } else if (Is(key, "bgcolor")) {
        style.background = ParseColor(value);
        style.colorGiven = true;
    } else if (Is(key, "gamma") && hasValue) {
        style.gamma = static_cast<float>(KJAtofEnglishA(value.c_str()));
    } else if (Is(key, "sharpness") && hasValue) {
        style.sharpness = static_cast<float>(KJAtofEnglishA(value.c_str()));
    } else if (Is(key, "xscale") && hasValue) {
        style.xScale = static_cast<float>(KJAtofEnglishA(value.c_str()));
    } else if (Is(key, "yscale") && hasValue) {
        style.yScale = static_cast<float>(KJAtofEnglishA(value.c_str()));
    } else if (Is(key, "linespacing") && hasValue) {
        style.lineSpacing = static_cast<int32_t>(KJAtoi64A(value.c_str()));
    } else if (Is(key, "charspacing") && hasValue) {
        style.charSpacing = static_cast<int32_t>(KJAtoi64A(value.c_str()));
    } else if (Is(key, "private")) {
        style.privateInstance = true;
    }
}

uint32_t Native(cIVXGraphicSystem* graphics, const tRGB& color) {
    return graphics != nullptr ? graphics->ConvertRGBValueToNative(color.red, color.green, color.blue) : 0;
}

void ApplySettings(cIVXFont& font, const tFontStyle& style) {
    if (style.antialiasing != 0) {
        font.SetAntialiasing(style.antialiasing);
    }
    cIVXGraphicSystem* graphics = KJ::GS();
    if (style.colorGiven) {
        font.SetFontColor(Native(graphics, style.color), Native(graphics, style.background));
    } else {
        font.SetFontColor(Native(graphics, tRGB{}), kUnsetBackground);
    }
    if (style.gamma != 0.0f) {
        font.SetAntialiasingGammaCorrection(style.gamma);
    }
    if (style.sharpness != 0.0f) {
        font.SetAntialiasingSharpness(style.sharpness);
    }
    if (style.xScale != 1.0f || style.yScale != 1.0f) {
        font.SetScaling(style.xScale, style.yScale);
    }
    if (style.charSpacing != 0 || style.lineSpacing != 0) {
        font.SetSpacingAdjustment(style.charSpacing, style.lineSpacing);
    }
}

} // namespace

cIVXFont* CreateFontStyleFromSpecification(const cKJString& specification, uint32_t* styleId) {
    cIVXFontSys* fonts = KJ::FO();
    if (fonts == nullptr) {
        return nullptr;
    }
    cKJString fields[kFieldCount];
    unsigned int count = kFieldCount;
    KJParseDelimitedText(specification.c_str(), static_cast<unsigned int>(specification.Strlen()), ',',
                         fields, count);
    const uint32_t size = KJConvertToUint32A(fields[1].c_str());
    tFontStyle style;
    cKJString attributes[kMaximumAttributes];
    unsigned int attributeCount = kMaximumAttributes;
    // More than twelve: the first twelve are stored and used.
    KJParseDelimitedText(fields[2].c_str(), static_cast<unsigned int>(fields[2].Strlen()), '|', attributes,
                         attributeCount);
    for (unsigned int i = 0; i < attributeCount; ++i) {
        ApplyAttribute(attributes[i], style);
    }
    if (styleId != nullptr) {
        *styleId = KJAtoUint32HexA(fields[3].c_str());
    }
    cIVXFont* font = fonts->FontAcquire(fields[0], 0, size, style.style, !style.privateInstance);
    if (font != nullptr && KJ::WCM() != nullptr) {
        ApplySettings(*font, style);
    }
    return font;
}
