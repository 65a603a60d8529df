/*
 * Turns one line of text into a font: four comma-separated fields give the name, the size, a list
 * of attributes split at "|", and a hexadecimal id. Each attribute is folded into one style record
 * whose defaults stand for "not given". The style bits and the private mark go into the request to
 * the font system; colours, smoothing, scaling and spacing are set on the font it returns, and
 * only while KJ::WCM() is not null. Split fields are views, so the text they point into must
 * outlive them.
 */
#include "family/fontstyle/QVFontStyle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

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

// Most defaults double as the "not given" mark that ApplySettings tests, so writing "gamma=0" or
// "xscale=1" has the same effect as leaving the item out.
struct tFontStyle {
    // One bit per flag, added up: bold with shadow is 0x01 | 0x10 = 0x11.
    uint32_t style = 0;
    // 0 leaves the font's own setting; 1 is "none", 2 "color", 3 "bg" or "background".
    int32_t antialiasing = 0;
    // Set by either colour key. The colour that wasn't named then stays black and is still passed
    // on.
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

using std::string_view;

// Blanks and tabs around a field go, as KJParseDelimitedText drops them.
string_view Trim(string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Splits `text` at `delimiter` into at most `capacity` fields by the rules of KJParseDelimitedText for
// text without double quotes (a final delimiter adds no field, blanks alone give none); text with a
// quote is split by KJParseDelimitedText itself. The views point into `text` or into `storage`.
unsigned int Split(string_view text, char delimiter, string_view* fields, unsigned int capacity,
                   std::unique_ptr<cKJString[]>& storage) {
    if (text.find('"') != string_view::npos) {
        // The caller owns the strings, because the views filled in below point into them after
        // this function returns.
        storage = std::make_unique<cKJString[]>(capacity);
        // Goes in as the room available and comes back as the number of fields found.
        unsigned int count = capacity;
        KJParseDelimitedText(text.data(), static_cast<unsigned int>(text.size()), delimiter, storage.get(),
                             count);
        for (unsigned int i = 0; i < count; ++i)
            fields[i] = storage[i];
        return count;
    }
    text = Trim(text);
    unsigned int count = 0;
    while (!text.empty() && count < capacity) {
        const size_t end = text.find(delimiter);
        fields[count++] = Trim(text.substr(0, end));
        if (end == string_view::npos)
            break;
        text.remove_prefix(end + 1);
        // Trimming before the loop test is what makes "bold| " one field, while "a,,b" still gives
        // three with an empty one in the middle.
        text = Trim(text);
    }
    return count;
}

int64_t Integer(string_view text) {
    char digits[32];
    // A view has no terminating zero, so the text is copied to get one; anything past 31
    // characters is cut off.
    const size_t length = std::min(text.size(), sizeof digits - 1);
    std::memcpy(digits, text.data(), length);
    digits[length] = 0;
    return KJAtoi64A(digits);
}

float Number(string_view text) {
    char digits[64];
    const size_t length = std::min(text.size(), sizeof digits - 1);
    std::memcpy(digits, text.data(), length);
    digits[length] = 0;
    return static_cast<float>(KJAtofEnglishA(digits));
}

tRGB ParseColor(string_view value) {
    string_view fields[3];
    std::unique_ptr<cKJString[]> storage;
    Split(value, ',', fields, 3, storage);
    tRGB color;
    // Each number is cut to its low 8 bits; a missing one counts 0.
    color.red = static_cast<uint8_t>(Integer(fields[0]));
    // For example, 300 becomes 44 and 256 becomes 0. Numbers after the third are not read.
    color.green = static_cast<uint8_t>(Integer(fields[1]));
    color.blue = static_cast<uint8_t>(Integer(fields[2]));
    return color;
}

enum class tKey {
    kBold,
    kItalic,
    kUnder,
    kStrike,
    kShadow,
    kAntialiasing,
    kColor,
    kBackground,
    kGamma,
    kSharpness,
    kXScale,
    kYScale,
    kLineSpacing,
    kCharSpacing,
    kPrivate,
    kOther
};

struct tKeyName {
    string_view name;
    tKey key;
};

// Names must be in lower case here, since KeyOf lowers only the text it looks up. Two spellings
// may share a key.
constexpr tKeyName kKeys[] = {
    {"bold", tKey::kBold},
    {"italic", tKey::kItalic},
    {"under", tKey::kUnder},
    {"underline", tKey::kUnder},
    {"strike", tKey::kStrike},
    {"strikethrough", tKey::kStrike},
    {"shadow", tKey::kShadow},
    {"aa", tKey::kAntialiasing},
    {"color", tKey::kColor},
    {"bgcolor", tKey::kBackground},
    {"gamma", tKey::kGamma},
    {"sharpness", tKey::kSharpness},
    {"xscale", tKey::kXScale},
    {"yscale", tKey::kYScale},
    {"linespacing", tKey::kLineSpacing},
    {"charspacing", tKey::kCharSpacing},
    {"private", tKey::kPrivate},
};

// Keys are compared in lower case; no key of the table is longer than 15 letters.
tKey KeyOf(string_view text) {
    char lower[16];
    // Longer text can't match and would run past the buffer. A new name of 16 or more letters
    // needs a larger one.
    if (text.size() >= sizeof lower)
        return tKey::kOther;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const string_view key(lower, text.size());
    for (const tKeyName& entry : kKeys)
        if (entry.name == key)
            return entry.key;
    return tKey::kOther;
}

// Items apply in the order written: flags add up, and a later value replaces an earlier one.
void ApplyAttribute(string_view item, tFontStyle& style) {
    // Only the first "=" splits, and blanks around it stay: "gamma=1.8" is found, but "gamma =
    // 1.8" looks up "gamma " and is ignored.
    const size_t equals = item.find('=');
    // An item that begins with "=" is all key.
    string_view key = item;
    string_view value;
    if (equals != string_view::npos && equals != 0) {
        key = item.substr(0, equals);
        value = item.substr(equals + 1);
    }
    const bool hasValue = !value.empty();
    switch (KeyOf(key)) {
    case tKey::kBold:
        // The flag keys never look at a value, so "bold=0" sets the bit too.
        style.style |= 0x01;
        break;
    case tKey::kItalic:
        style.style |= 0x02;
        break;
    case tKey::kUnder:
        style.style |= 0x04;
        break;
    case tKey::kStrike:
        style.style |= 0x08;
        break;
    case tKey::kShadow:
        style.style |= 0x10;
        break;
    case tKey::kAntialiasing:
        // Values are compared as written.
        if (value == "none")
            style.antialiasing = 1;
        else if (value == "color")
            style.antialiasing = 2;
        else if (value == "bg" || value == "background")
            style.antialiasing = 3;
        // An unknown value keeps whatever was set before.
        break;
    case tKey::kColor:
        // There is no check for a value: "color" alone counts as given and means black.
        style.color = ParseColor(value);
        style.colorGiven = true;
        break;
    case tKey::kBackground:
        style.background = ParseColor(value);
        style.colorGiven = true;
        break;
    case tKey::kGamma:
        // "gamma=" with nothing after it keeps the earlier value.
        if (hasValue)
            style.gamma = Number(value);
        break;
    case tKey::kSharpness:
        if (hasValue)
            style.sharpness = Number(value);
        break;
    case tKey::kXScale:
        if (hasValue)
            style.xScale = Number(value);
        break;
    case tKey::kYScale:
        if (hasValue)
            style.yScale = Number(value);
        break;
    case tKey::kLineSpacing:
        if (hasValue)
            style.lineSpacing = static_cast<int32_t>(Integer(value));
        break;
    case tKey::kCharSpacing:
        if (hasValue)
            style.charSpacing = static_cast<int32_t>(Integer(value));
        break;
    case tKey::kPrivate:
        style.privateInstance = true;
        break;
    case tKey::kOther:
        break;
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
    // The font colour is set in both cases; without a colour key it is black on the font's own
    // background.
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
    // Both factors travel together, so "xscale=0.5" alone passes 0.5 and 1.0.
    if (style.xScale != 1.0f || style.yScale != 1.0f) {
        font.SetScaling(style.xScale, style.yScale);
    }
    if (style.charSpacing != 0 || style.lineSpacing != 0) {
        font.SetSpacingAdjustment(style.charSpacing, style.lineSpacing);
    }
}

} // namespace

// Returns null without a font system, leaving *styleId untouched; when only the font can't be had,
// the id has already been written. "Sans,12,bold|shadow,1A" asks for size 12 with style 0x11 and
// gives the id 0x1A.
cIVXFont* CreateFontStyleFromSpecification(const cKJString& styleLine, uint32_t* styleId) {
    cIVXFontSys* fonts = KJ::FO();
    if (fonts == nullptr) {
        return nullptr;
    }
    cKJString fields[kFieldCount];
    unsigned int count = kFieldCount;
    KJParseDelimitedText(styleLine.c_str(), static_cast<unsigned int>(styleLine.Strlen()), ',', fields,
                         count);
    const uint32_t size = KJConvertToUint32A(fields[1].c_str());
    tFontStyle style;
    string_view attributes[kMaximumAttributes];
    // Must live as long as the attribute views, which may point into it.
    std::unique_ptr<cKJString[]> storage;
    // More than twelve: the first twelve are used.
    const unsigned int attributeCount = Split(fields[2], '|', attributes, kMaximumAttributes, storage);
    for (unsigned int i = 0; i < attributeCount; ++i) {
        ApplyAttribute(attributes[i], style);
    }
    if (styleId != nullptr) {
        *styleId = KJAtoUint32HexA(fields[3].c_str());
    }
    // The last argument is the reverse of the "private" mark.
    cIVXFont* font = fonts->FontAcquire(fields[0], 0, size, style.style, !style.privateInstance);
    if (font != nullptr && KJ::WCM() != nullptr) {
        ApplySettings(*font, style);
    }
    return font;
}
