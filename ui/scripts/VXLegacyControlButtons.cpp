// The button and the bitmap control: their words, the readers of both passes and their writers.
#include <algorithm>
#include <cstring>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

using namespace nsVXScriptKindValues;

namespace {

constexpr uint32_t kButtonCLSID = 0x22ECFC47;
constexpr uint32_t kBitmapCLSID = 0x82FE68C4;
constexpr uint32_t kStringType = 0x2026960B;

// The button's words, from 0xA00 in the order the vocabulary adds them.
enum : uint32_t {
    // These ids and kButtonWords run in step: the vocabulary gives the word at index i the id
    // kToggle + i. Index 16, for instance, is "tiptext", and 0xA00 + 16 = 0xA10 is kTipText, so a
    // word added or moved in one list must be added or moved in the other.
    kToggle = 0xA00,
    kTriggerOnDown,
    kShowCaption,
    kAutoSize,
    kWrapCaption,
    kShiftCaption,
    kTips,
    kTipsDelay,
    kTipsTimeout,
    kLabel,
    kStandard,
    kStandardFixed,
    kToggleBtn,
    kToggleBtnFixed,
    kCheckBox,
    kRadioBtn,
    kTipText,
    kTipOffsets,
    kTipRes,
    kNoImage,
    kStandardHilite,
    kStandardHiliteFixed,
    kRadioCheckAll,
    kRadio,
    kTipFlag,
    kBtnClickSnd,
    kBtnUpSnd,
    kRadioCheck,
};

const char* const kButtonWords[] = {"toggle",         "triggerondown",
                                    "showcaption",    "autosize",
                                    "wrapcaption",    "shiftcaption",
                                    "tips",           "tipsdelay",
                                    "tipstimeout",    "label",
                                    "standard",       "standardfixed",
                                    "togglebtn",      "togglebtnfixed",
                                    "checkbox",       "radiobtn",
                                    "tiptext",        "tipoffsets",
                                    "tipres",         "noimage",
                                    "standardhilite", "standardhilitefixed",
                                    "radiocheckall",  "radio",
                                    "tipflag",        "btnclicksnd",
                                    "btnupsnd",       "radiocheck"};

// The window parameters the button and the bitmap keep for the writers.
constexpr uint32_t kButtonImageKeyParam = 0x2B343BEC;
constexpr uint32_t kButtonTipKeyParam = 0x2B340FFE;
constexpr uint32_t kButtonClickSoundParam = 0x0A5BE39D;
constexpr uint32_t kButtonUpSoundParam = 0x4A5BE2F8;
constexpr uint32_t kBitmapImageKeyParam = 0xAB428C5D;

constexpr uint32_t kDefaultTipPlacement = 0x1000000;

// One button flag: its property, its bit, whether the bit means the property's opposite, and the words the
// writer gives it.
struct ButtonFlag {
    uint32_t id;
    const char* word;
    uint32_t bit;
    // True when a set bit stands for a property value of 0.
    bool inverted;
    const char* setWord;
    const char* clearWord;
};
// The fill row traced: a value of 0 sets bit 0x10 and the writer puts "no"; a nonzero value clears
// it and gives "yes". Bit 0x8 has no row, so the reader and the writer leave it out.
constexpr ButtonFlag kButtonFlags[] = {
    {kToggle, "toggle", 0x1, false, "on", "off"},
    {kTriggerOnDown, "triggerondown", 0x2, false, "on", "off"},
    {kShowCaption, "showcaption", 0x4, false, "yes", "no"},
    {kFill, "fill", 0x10, true, "no", "yes"},
    {kAutoSize, "autosize", 0x20, false, "yes", "no"},
    {kWrapCaption, "wrapcaption", 0x40, false, "yes", "no"},
    {kShiftCaption, "shiftcaption", 0x80, false, "yes", "no"},
    {kTips, "tips", 0x100, false, "yes", "no"},
    {kTipsDelay, "tipsdelay", 0x200, true, "no", "yes"},
    {kTipsTimeout, "tipstimeout", 0x400, true, "no", "yes"},
};

// The colour words in the order the writer takes them, with the button's colour index.
struct ButtonColour {
    uint32_t id;
    const char* word;
    uint32_t index;
};
// Indexes pair text with background: 0 and 1 normal, 2 and 3 hilited, 4 and 5 disabled. The rows
// follow the order of writing, so the index cannot be taken from the row number.
constexpr ButtonColour kButtonColours[] = {
    {0xF00F, "colorfontnormal", 0},      {0xF010, "colorfontdisabled", 4},
    {0xF011, "colorfonthilited", 2},     {0xF012, "colorfontnormalbkg", 1},
    {0xF013, "colorfontdisabledbkg", 5}, {0xF014, "colorfonthilitedbkg", 3},
};

// Several words share a style, and a word without a case, such as standardhilite, gives 0, the
// same as a tag without a style.
int32_t StyleOfWord(uint32_t word) {
    switch (word) {
    case kLabel:
        return cIVXWinBtn::kBtnStyleLabel;
    case kStandard:
    case kStandardFixed:
        return cIVXWinBtn::kBtnStyleStandard;
    // kToggle names a button flag as well as a style; it has to be accepted here because
    // WordOfStyle writes the toggle style as "toggle".
    case kToggle:
    case kToggleBtn:
    case kToggleBtnFixed:
        return cIVXWinBtn::kBtnStyleToggle;
    case kCheckBox:
    case kRadioBtn:
    case kRadioCheck:
        return cIVXWinBtn::kBtnStyleRadioCheck;
    default:
        return 0;
    }
}

// Gives one word for each style, so a button read as "checkbox" is written as "radiocheck";
// StyleOfWord maps both to the same style. Null makes the writer leave the style out.
const char* WordOfStyle(int32_t style) {
    switch (style) {
    case cIVXWinBtn::kBtnStyleLabel:
        return "label";
    case cIVXWinBtn::kBtnStyleStandard:
        return "standard";
    case cIVXWinBtn::kBtnStyleToggle:
        return "toggle";
    case cIVXWinBtn::kBtnStyleRadioCheck:
        return "radiocheck";
    default:
        return nullptr;
    }
}

// Two words as one 8-byte parameter, group first.
void StoreWordPair(cIVXWin* window, uint32_t id, uint32_t first, uint32_t second) {
    const uint32_t words[2] = {first, second};
    cKJAutoRefCount<cIVXVariant> value(new cKJVariant());
    value->SetValVoid(words, sizeof(words));
    window->SetParam(id, value);
}

void ReadButtonFont(cIVXWin* window, cIVXWinBtn* button, const cVXScriptPropertyArray& properties) {
    uint32_t fontId = 0;
    cKJString fontName;
    // A number is applied to the button and kept in parameter 0; a name is just kept there, for
    // the writer. A tag with no font gets Main9Font, with nothing kept.
    if (GetScriptPropertyUint32(properties, kFont, fontId)) {
        button->SetFontStyle(fontId);
        SetWinScriptUint32Param(window, fontId, 0);
    } else if (GetScriptPropertyString(properties, kFont, fontName)) {
        SetWinScriptStringParam(window, fontName, 0);
    } else if (cIVXFont* font = Main9Font()) {
        button->SetFont(font);
    }
}

void ReadButtonGutters(cIVXWinBtn* button, const cVXScriptPropertyArray& properties) {
    cKJString text;
    if (!GetScriptPropertyString(properties, kGutters, text)) {
        return;
    }
    const char* chars = text.ToChar();
    // The comma count selects the form before scanning, so four numbers are not cut down to their
    // first two: "(4,2)" has one comma and takes the two-value call, "(4,2,4,2)" has three and
    // takes the other. Any other count, or a failed scan, leaves the gutters as they are.
    const auto commas = std::count(chars, chars + std::strlen(chars), ',');
    int32_t values[4] = {};
    if (commas == 1 && ScanScriptText(chars, "(%d,%d)", values, 2) == 2) {
        // The cast keeps the low 8 bits, so values belong in 0 to 255; 300 would arrive as 44.
        button->SetGutters(uint8_t(values[0]), uint8_t(values[1]));
    } else if (commas == 3 && ScanScriptText(chars, "(%d,%d,%d,%d)", values, 4) == 4) {
        button->SetGutters(uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]), uint8_t(values[3]));
    }
}

// SetStyle takes style and image together, so each path makes the call once; without an image the
// style is still set.
void ReadButtonImage(cIVXWin* window, cIVXWinBtn* button, int32_t style,
                     const cVXScriptPropertyArray& properties) {
    uint32_t group = 0;
    uint32_t instance = 0;
    if (!GetScriptKeyPair(properties, kImage, group, instance)) {
        button->SetStyle(style, nullptr, nullptr);
        return;
    }
    cKJAutoRefCount<cIVXBuffer> image;
    *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
    if (image != nullptr) {
        const cKJRect area = image->GetBufferArea();
        button->SetStyle(style, image, &area);
    } else {
        button->SetStyle(style, nullptr, nullptr);
    }
    // The key is kept even when the image did not load, so the writer can still name it in the
    // tag.
    StoreScriptImageKey(window, kButtonImageKeyParam, group, instance);
}

void ReadButtonTip(cIVXWin* window, cIVXWinBtn* button, const cVXScriptPropertyArray& properties) {
    cKJString text;
    if (GetScriptPropertyString(properties, kTipText, text)) {
        button->SetTipText(text);
    }
    uint32_t group = 0;
    uint32_t instance = 0;
    // A string loaded from tipres replaces the literal tiptext set above; if loading fails, the
    // literal stays. The key is stored either way.
    if (GetScriptKeyPair(properties, kTipRes, group, instance)) {
        cKJString loaded;
        if (LoadScriptString(group, instance, loaded)) {
            button->SetTipText(loaded);
        }
        nsVXUIScriptUtils::SetResourceKeyParam(window, kButtonTipKeyParam,
                                               cVXPersistResourceKey(kStringType, group, instance, 0));
    }
    int32_t x = 0;
    int32_t y = 0;
    if (GetScriptPropertyPair(properties, kTipOffsets, x, y)) {
        button->SetTipPlacementOffsets(x, y);
    }
    // Placement is set on each read: without tipflag the default goes in, which relies on the
    // getter leaving the variable alone when the property is absent.
    uint32_t placement = kDefaultTipPlacement;
    GetScriptPropertyUint32(properties, kTipFlag, placement);
    button->SetTipPlacementType(static_cast<int32_t>(placement));
}

// An absent sound is set to 0, which the writer takes as no sound. The group goes into the window
// parameter alone.
void ReadButtonSound(cIVXWin* window, cIVXWinBtn* button, const cVXScriptPropertyArray& properties,
                     uint32_t id, uint32_t param, uint32_t which) {
    uint32_t group = 0;
    uint32_t instance = 0;
    if (GetScriptKeyPair(properties, id, group, instance)) {
        StoreWordPair(window, param, group, instance);
        button->SetSoundID(which, instance);
    } else {
        button->SetSoundID(which, 0);
    }
}

// Runs before the window's Init. Flags, colours, gutters and alignment are touched just when the
// tag names them, while font, style, tip placement and sounds get a default when it does not.
void ReadButtonFirstPass(cIVXWin* window, cIVXWinBtn* button, const cVXScriptPropertyArray& properties) {
    for (const ButtonFlag& flag : kButtonFlags) {
        uint32_t value = 0;
        if (GetScriptPropertyUint32(properties, flag.id, value)) {
            button->SetBtnFlag(static_cast<int32_t>(flag.bit), flag.inverted ? value == 0 : value != 0);
        }
    }
    uint32_t styleWord = 0;
    const int32_t style = GetScriptPropertyUint32(properties, kStyle, styleWord) ? StyleOfWord(styleWord) : 0;
    ReadButtonFont(window, button, properties);
    for (const ButtonColour& colour : kButtonColours) {
        uint32_t native = 0;
        if (GetScriptPropertyNative(properties, colour.id, native)) {
            button->SetFontColor(colour.index, native);
        }
    }
    ReadButtonGutters(button, properties);
    ReadButtonImage(window, button, style, properties);
    uint32_t align = 0;
    if (GetScriptPropertyUint32(properties, kAlign, align)) {
        // Any other word leaves the caption style unchanged.
        if (align == kLeft) {
            button->SetCaptionStyle(cIVXWinBtn::kCaptionLeft);
        } else if (align == kRight) {
            button->SetCaptionStyle(cIVXWinBtn::kCaptionRight);
        } else if (align == kCenter) {
            button->SetCaptionStyle(cIVXWinBtn::kCaptionCenter);
        }
    }
    ReadButtonTip(window, button, properties);
    ReadButtonSound(window, button, properties, kBtnClickSnd, kButtonClickSoundParam,
                    cIVXWinBtn::kBtnSndClick);
    ReadButtonSound(window, button, properties, kBtnUpSnd, kButtonUpSoundParam, cIVXWinBtn::kBtnSndUp);
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinBtn(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinBtn", kButtonCLSID);
    vocabulary->AddTranslation("IVXWinBtn", cIVXWinBtn::kIID);
    // Without this entry SetParameters would refuse the button's class and find no reader for its
    // interface.
    RegisterKind(kButtonCLSID, cIVXWinBtn::kIID, &cVXLegacyControl::InterpretPropertiesVXWinBtn);
    for (uint32_t i = 0; i < std::size(kButtonWords); ++i) {
        vocabulary->AddTranslation(kButtonWords[i], kToggle + i);
    }
}

bool cVXLegacyControl::InterpretPropertiesVXWinBtn(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                   bool first) {
    cKJAutoRefCount<cIVXWinBtn> button;
    // Fails when the window lacks the button interface, as a fallback window may; SetParameters
    // ignores the result and goes on with the common properties.
    if (window == nullptr || !window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        ReadButtonFirstPass(window, button, properties);
        return true;
    }
    // After Init showcaption is applied once more; the other button properties are handled in the
    // first pass alone.
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kShowCaption, value)) {
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption, value != 0);
    }
    return true;
}

bool ScriptFragmentVXWinBtn(void* kind, cIVXString& text) {
    // The pointer must really be a cIVXWinBtn: a cast from void* adjusts nothing, so passing the
    // window's cIVXWin pointer would call through the wrong interface.
    auto* button = static_cast<cIVXWinBtn*>(kind);
    cIVXWin* window = button->AsIVXWin();
    cVXPersistResourceKey key;
    // The image is written from the stored key, since the reader gave the button itself just the
    // loaded buffer.
    if (nsVXUIScriptUtils::GetResourceKeyParam(window, kButtonImageKeyParam, key)) {
        AppendScriptIDPair(text, "image", key.group, key.instance);
    }
    uint32_t fontId = 0;
    cKJString fontText;
    if (button->GetFontStyle(fontId)) {
        if (GetScriptFontStyleText(fontId, fontText)) {
            AppendScriptFontText(text, "font", fontText.ToChar());
        }
    } else {
        // A font given by name is kept only in the parameter; written from there it is not lost.
        AppendScriptFontItem(text, "font", window, 0);
    }
    for (const ButtonColour& colour : kButtonColours) {
        uint32_t native = 0;
        if (button->GetFontColor(colour.index, native)) {
            AppendScriptNative(text, colour.word, native);
        }
    }
    // Each flag of the table is written, set or clear, so reading the tag back does not depend on
    // a button's initial flags.
    for (const ButtonFlag& flag : kButtonFlags) {
        AppendScriptWord(text, flag.word,
                         button->GetBtnFlag(static_cast<int32_t>(flag.bit)) ? flag.setWord : flag.clearWord);
    }
    if (const char* style = WordOfStyle(button->GetStyle())) {
        AppendScriptWord(text, "style", style);
    }
    int32_t gutters[4] = {};
    button->GetGutters(gutters[0], gutters[1], gutters[2], gutters[3]);
    AppendScriptRect(text, "gutters", gutters[0], gutters[1], gutters[2], gutters[3]);
    cKJString tip;
    button->GetTipText(tip);
    // If the tip came from tipres, its text and its key both end up in the tag, and on reading the
    // resource wins again if it loads.
    AppendScriptQuoted(text, "tiptext", tip.ToChar());
    if (nsVXUIScriptUtils::GetResourceKeyParam(window, kButtonTipKeyParam, key) &&
        (key.group != 0 || key.instance != 0)) {
        AppendScriptIDPair(text, "tipres", key.group, key.instance);
    }
    int32_t x = 0;
    int32_t y = 0;
    if (button->GetTipPlacementOffsets(x, y)) {
        AppendScriptPair(text, "tipoffsets", x, y);
    }
    int32_t placement = 0;
    if (button->GetTipPlacementType(placement)) {
        AppendScriptHex(text, "tipflag", static_cast<uint32_t>(placement));
    }
    int32_t caption = -1;
    button->GetCaptionStyle(caption);
    // Indexed by caption style: 0 gives "center", 1 "left" and 2 "right", so the order has to
    // match the values of kCaptionCenter, kCaptionLeft and kCaptionRight.
    static const char* const kAlignWords[] = {"center", "left", "right"};
    if (caption >= 0 && caption < 3) {
        AppendScriptWord(text, "align", kAlignWords[caption]);
    }
    // The button returns the instance alone, so the group is written as 0. The reader also passes
    // just the instance to SetSoundID, so the same sound id is set again.
    if (const uint32_t sound = button->GetSoundID(cIVXWinBtn::kBtnSndClick)) {
        AppendScriptIDPair(text, "btnclicksnd", 0, sound);
    }
    if (const uint32_t sound = button->GetSoundID(cIVXWinBtn::kBtnSndUp)) {
        AppendScriptIDPair(text, "btnupsnd", 0, sound);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- bitmap

void cVXLegacyControl::ControlVocabularyVXWinBMP(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinBMP", kBitmapCLSID);
    vocabulary->AddTranslation("IVXWinBMP", cIVXWinBMP::kIID);
    RegisterKind(kBitmapCLSID, cIVXWinBMP::kIID, &cVXLegacyControl::InterpretPropertiesVXWinBMP);
    // The reader uses these three ids as bare numbers, so both places must change together.
    vocabulary->AddTranslation("alpha", 0xB00);
    vocabulary->AddTranslation("transparentbkg", 0xB01);
    vocabulary->AddTranslation("edgeimage", 0xB02);
}

bool cVXLegacyControl::InterpretPropertiesVXWinBMP(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                   bool first) {
    cKJAutoRefCount<cIVXWinBMP> bitmap;
    if (window == nullptr || !window->QueryInterface(cIVXWinBMP::kIID, bitmap.AsPPVoidParam())) {
        return false;
    }
    // The image area waits for the pass after Init. Without imagerect the flag is cleared, and the
    // writer checks that flag before it writes an area.
    if (!first) {
        cKJRect area;
        if (GetScriptPropertyRect(properties, kImageRect, area)) {
            bitmap->SetImageArea(area);
            bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagImageArea, true);
        } else {
            bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagImageArea, false);
        }
        return true;
    }
    uint32_t alpha = 0;
    // Values above 255 are cut to 255: 300 gives a factor of 1.0, 128 gives about 0.502. Without
    // the word, blending is left as it is.
    if (GetScriptPropertyUint32(properties, 0xB00, alpha)) {
        bitmap->SetAlphaBlending(true, static_cast<float>(std::min<uint32_t>(alpha, 255) / 255.0));
    }
    const struct {
        uint32_t id;
        uint32_t flag;
    } kFlags[] = {{kNotify, cIVXWinBMP::kBMPFlagNotify},
                  {0xB01, cIVXWinBMP::kBMPFlagTransparentBkg},
                  {0xB02, cIVXWinBMP::kBMPFlagEdgeImage}};
    for (const auto& entry : kFlags) {
        uint32_t value = 0;
        if (GetScriptPropertyUint32(properties, entry.id, value)) {
            bitmap->SetWinBMPFlag(entry.flag, value != 0);
        }
    }
    uint32_t group = 0;
    uint32_t instance = 0;
    if (GetScriptKeyPair(properties, kImage, group, instance)) {
        cKJAutoRefCount<cIVXBuffer> image;
        *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
        if (image != nullptr) {
            bitmap->SetBMP(image);
            // Happens before the common properties of this pass are read, so a size set by those
            // would replace this one.
            window->SetSize(static_cast<int32_t>(image->Width()), static_cast<int32_t>(image->Height()));
        }
        // As with the button, the key is kept when the image fails to load, so the writer does not
        // lose it.
        StoreScriptImageKey(window, kBitmapImageKeyParam, group, instance);
    }
    return true;
}

bool ScriptFragmentVXWinBMP(void* kind, cIVXString& text) {
    auto* bitmap = static_cast<cIVXWinBMP*>(kind);
    cVXPersistResourceKey key;
    if (nsVXUIScriptUtils::GetResourceKeyParam(bitmap->AsIVXWin(), kBitmapImageKeyParam, key)) {
        AppendScriptIDPair(text, "image", key.group, key.instance);
    }
    if (bitmap->GetWinBMPFlag(cIVXWinBMP::kBMPFlagImageArea)) {
        cKJRect area;
        bitmap->GetImageArea(area);
        AppendScriptRect(text, "imagerect", area.left, area.top, area.right, area.bottom);
    }
    AppendScriptYesNo(text, "notify", bitmap->GetWinBMPFlag(cIVXWinBMP::kBMPFlagNotify));
    AppendScriptYesNo(text, "transparentbkg", bitmap->GetWinBMPFlag(cIVXWinBMP::kBMPFlagTransparentBkg));
    AppendScriptYesNo(text, "edgeimage", bitmap->GetWinBMPFlag(cIVXWinBMP::kBMPFlagEdgeImage));
    bool blending = false;
    float factor = 0.0f;
    // Turns the factor back into a byte by cutting off the fraction. For alpha 128 the reader
    // stored 128/255 as a float, which rounds slightly up, so 255 times it is just over 128 and
    // gives 128 again; the mask holds the result to one byte. With blending off no alpha is
    // written.
    if (bitmap->GetAlphaBlending(blending, factor) && blending) {
        AppendScriptInt(text, "alpha", static_cast<int32_t>(static_cast<uint32_t>(255.0 * factor) & 0xFF));
    }
    return true;
}
