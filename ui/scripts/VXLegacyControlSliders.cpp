// The slider, the scroll bar and the image scroll bar: their words, readers and writers.
#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

using namespace nsVXScriptKindValues;

namespace {

// Translates script properties into settings on the slider, the scroll bar and the image scroll
// bar, and turns their state back into script text. The slider and the scroll bar take range,
// direction and image on the first pass and their start value on later passes, while the image
// scroll bar takes everything on the first. Readers store the resource keys of images as
// parameters on the window, and the writers fetch the keys from there to name the images. The
// slider and the scroll bar share the helpers for range, direction and image; the image scroll bar
// works from its own tables.
constexpr uint32_t kSliderCLSID = 0x21325208;
constexpr uint32_t kScrollbarCLSID = 0x61325A2E;
constexpr uint32_t kScrollbar2CLSID = 0x4B42DA5D;

enum : uint32_t {
    kMinMaxValue = 0x0C00,
    kDirection = 0x0C01,
    kHorizontal = 0x0C02,
    kVertical = 0x0C03,
    kPageSize = 0x0D00,
    kLineSize = 0x0D01,
    kLinePageCount = 0x0D02,
    // The ids from here on count up by one and are paired by position with kScrollbar2Words, so
    // both lists must keep the same order and length.
    kOrientation = 0x1700,
    kValue,
    kMinValue,
    kMaxValue,
    kVisibleRange,
    kPageOverlap,
    kIncrement,
    kArrowsImage,
    kContainerImage,
    kThumbImage,
};

// The key of the image of a slider or scroll bar.
constexpr uint32_t kSliderImageKeyParam = 0x6B4BCBD4;

// The position of a word decides its id: "increment" at index 6 gets 0x1700 + 6, which is
// kIncrement. A word inserted in the middle shifts all that follow it.
const char* const kScrollbar2Words[] = {"orientation",    "value",       "minvalue",  "maxvalue",
                                        "visiblerange",   "pageoverlap", "increment", "arrowsimage",
                                        "containerimage", "thumbimage"};

// The three images of the image scroll bar, in the order the reader and the writer take them.
struct Scrollbar2Image {
    uint32_t id;
    const char* word;
    // The window parameter that holds this image's key between reading and writing. It must differ
    // for each image, or one key would replace another.
    uint32_t param;
    // Called with null to take the image away when the script does not mention it.
    bool (cIVXWinScrollbar2::*set)(cIVXBuffer*);
};
constexpr Scrollbar2Image kScrollbar2Images[] = {
    {kArrowsImage, "arrowsimage", 0x0BFA11D7, &cIVXWinScrollbar2::SetArrowsImage},
    {kContainerImage, "containerimage", 0x6BFA11E1, &cIVXWinScrollbar2::SetContainerImage},
    {kThumbImage, "thumbimage", 0x0BFA11E2, &cIVXWinScrollbar2::SetThumbImage},
};

// "minmaxvalue" with the smaller number first.
bool GetOrderedRange(const cVXScriptPropertyArray& properties, int32_t& minimum, int32_t& maximum) {
    int32_t first = 0;
    int32_t second = 0;
    // On false the caller's two numbers are untouched, and the callers then leave the control's
    // range as it is.
    if (!GetScriptPropertyPair(properties, kMinMaxValue, first, second)) {
        return false;
    }
    // The script's pair (100, 0) has second < first, so minimum becomes 0 and maximum 100; (0,
    // 100) gives the same result.
    minimum = second < first ? second : first;
    maximum = second < first ? first : second;
    return true;
}

// "direction" as horizontal (1) or vertical (2); any value but "vertical" is horizontal.
bool GetDirection(const cVXScriptPropertyArray& properties, int32_t& direction) {
    uint32_t word = 0;
    if (!GetScriptPropertyUint32(properties, kDirection, word)) {
        return false;
    }
    // The slider and the scroll bar use 1 and 2, and WriteDirection expects the same numbers back.
    // The image scroll bar counts from 0 instead, so this helper does not fit it.
    direction = word == kVertical ? 2 : 1;
    return true;
}

// The image of "image", loaded (null when it does not load), with its key recorded either way; false
// without a usable "image".
bool ReadSliderImage(cIVXWin* window, const cVXScriptPropertyArray& properties,
                     cKJAutoRefCount<cIVXBuffer>& image) {
    uint32_t group = 0;
    uint32_t instance = 0;
    // True says only that a key was found, so callers must also test the image for null before
    // using it.
    if (!GetScriptKeyPair(properties, kImage, group, instance)) {
        return false;
    }
    *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
    // Storing the key even after a failed load lets WriteSliderImage still write the "image" item,
    // so the script's reference is not lost.
    StoreScriptImageKey(window, kSliderImageKeyParam, group, instance);
    return true;
}

void WriteSliderImage(cIVXWin* window, cIVXString& text) {
    cVXPersistResourceKey key;
    // A window without a stored key gets no "image" item.
    if (nsVXUIScriptUtils::GetResourceKeyParam(window, kSliderImageKeyParam, key)) {
        AppendScriptIDPair(text, "image", key.group, key.instance);
    }
}

void WriteDirection(cIVXString& text, int32_t direction) {
    // A number other than 1 or 2 writes nothing, which leaves the direction open when the text is
    // read again.
    if (direction == 2) {
        AppendScriptWord(text, "direction", "vertical");
    } else if (direction == 1) {
        AppendScriptWord(text, "direction", "horizontal");
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------- slider

void cVXLegacyControl::ControlVocabularyVXWinSlider(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinSlider", kSliderCLSID);
    vocabulary->AddTranslation("IVXWinSlider", cIVXWinSlider::kIID);
    RegisterKind(kSliderCLSID, cIVXWinSlider::kIID, &cVXLegacyControl::InterpretPropertiesVXWinSlider);
    // The scroll bar reads "minmaxvalue" and "direction" as well but does not add them itself, so
    // it relies on these entries being in the vocabulary.
    vocabulary->AddTranslation("minmaxvalue", kMinMaxValue);
    vocabulary->AddTranslation("direction", kDirection);
    vocabulary->AddTranslation("horizontal", kHorizontal);
    vocabulary->AddTranslation("vertical", kVertical);
}

bool cVXLegacyControl::InterpretPropertiesVXWinSlider(cIVXWin* window,
                                                      const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinSlider> slider;
    if (window == nullptr || !window->QueryInterface(cIVXWinSlider::kIID, slider.AsPPVoidParam())) {
        return false;
    }
    // Later passes apply "initvalue" and nothing else. The first pass does not look at it, so the
    // value takes effect only when a further pass is made, after the range has been set.
    if (!first) {
        int32_t value = 0;
        if (GetScriptSignedNumber(properties, kInitValue, value)) {
            slider->SetValue(value);
        }
        return true;
    }
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (GetOrderedRange(properties, minimum, maximum)) {
        slider->SetMaximumValue(maximum);
        slider->SetMinimumValue(minimum);
    }
    int32_t direction = 0;
    if (GetDirection(properties, direction)) {
        // The cast relies on the enumeration using 1 for horizontal and 2 for vertical.
        slider->SetDirection(static_cast<cIVXWinSlider::tSliderWindowDirection>(direction));
    }
    cKJAutoRefCount<cIVXBuffer> image;
    // When the key is missing or the image does not load, SetImage is not called and the slider
    // keeps the image it has.
    if (ReadSliderImage(window, properties, image) && image != nullptr) {
        cKJRect strip;
        const bool hasStrip = GetScriptPropertyRect(properties, kImageRect, strip);
        // Null tells the slider that the script gave no rectangle; the scroll bar below fills in
        // the whole image area itself.
        slider->SetImage(image, hasStrip ? &strip : nullptr);
    }
    return true;
}

bool ScriptFragmentVXWinSlider(void* kind, cIVXString& text) {
    // The pointer must have been a cIVXWinSlider pointer before it became void*, because the cast
    // checks nothing.
    auto* slider = static_cast<cIVXWinSlider*>(kind);
    AppendScriptPair(text, "minmaxvalue", slider->GetMinimumValue(), slider->GetMaximumValue());
    cIVXWinSlider::tSliderWindowDirection direction{};
    // The item is left out when the slider cannot tell its direction, so the initial zero is not
    // written as a direction.
    if (slider->GetDirection(direction)) {
        WriteDirection(text, direction);
    }
    WriteSliderImage(slider->AsIVXWin(), text);
    // Written under the word that the later passes of the reader pick up, not the first.
    AppendScriptInt(text, "initvalue", slider->GetValue());
    return true;
}

// ---------------------------------------------------------------------------------------------- scroll bar

void cVXLegacyControl::ControlVocabularyVXWinScrollbar(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinScrollbar", kScrollbarCLSID);
    vocabulary->AddTranslation("IVXWinScrollbar", cIVXWinScrollbar::kIID);
    RegisterKind(kScrollbarCLSID, cIVXWinScrollbar::kIID,
                 &cVXLegacyControl::InterpretPropertiesVXWinScrollbar);
    // Only the words particular to this bar are added here; those for range, direction and the two
    // direction values come from the slider's vocabulary function.
    vocabulary->AddTranslation("pagesize", kPageSize);
    vocabulary->AddTranslation("linesize", kLineSize);
    vocabulary->AddTranslation("linepagecount", kLinePageCount);
}

bool cVXLegacyControl::InterpretPropertiesVXWinScrollbar(cIVXWin* window,
                                                         const cVXScriptPropertyArray& properties,
                                                         bool first) {
    cKJAutoRefCount<cIVXWinScrollbar> scrollbar;
    if (window == nullptr || !window->QueryInterface(cIVXWinScrollbar::kIID, scrollbar.AsPPVoidParam())) {
        return false;
    }
    // As with the slider, "initvalue" waits for a later pass, when the range and sizes of the
    // first pass are in place.
    if (!first) {
        int32_t value = 0;
        if (GetScriptSignedNumber(properties, kInitValue, value)) {
            scrollbar->SetValue(value);
        }
        return true;
    }
    // The bar keeps counts over its range, so the range goes first; a size or a count of 0 from a script
    // is skipped, as the bar would divide by it.
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (GetOrderedRange(properties, minimum, maximum)) {
        scrollbar->SetMinMax(minimum, maximum);
    }
    int32_t direction = 0;
    if (GetDirection(properties, direction)) {
        scrollbar->SetOrientation(direction);
    }
    uint32_t size = 0;
    if (GetScriptPropertyUint32(properties, kPageSize, size) && size != 0) {
        scrollbar->SetPageSize(static_cast<int32_t>(size));
    }
    // The variable still holds the page size at this point, but it is used only when "linesize"
    // was found, so a missing line size does not inherit the page size.
    if (GetScriptPropertyUint32(properties, kLineSize, size) && size != 0) {
        scrollbar->SetLineSize(static_cast<int32_t>(size));
    }
    int32_t lines = 0;
    int32_t pages = 0;
    // The two counts go in together or not at all: (10, 0) sets neither.
    if (GetScriptPropertyPair(properties, kLinePageCount, lines, pages) && lines != 0 && pages != 0) {
        scrollbar->SetLineAndPageCount(static_cast<uint32_t>(lines), static_cast<uint32_t>(pages));
    }
    cKJAutoRefCount<cIVXBuffer> image;
    if (ReadSliderImage(window, properties, image) && image != nullptr) {
        cKJRect strip;
        // Without a rectangle the strip covers the whole buffer. The image was tested for null
        // just above, which this call on it needs.
        if (!GetScriptPropertyRect(properties, kImageRect, strip)) {
            strip = image->GetBufferArea();
        }
        scrollbar->ImageSetup(strip, image, 0);
    }
    return true;
}

bool ScriptFragmentVXWinScrollbar(void* kind, cIVXString& text) {
    auto* scrollbar = static_cast<cIVXWinScrollbar*>(kind);
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (scrollbar->GetMinMax(minimum, maximum)) {
        AppendScriptPair(text, "minmaxvalue", minimum, maximum);
    }
    WriteDirection(text, scrollbar->GetOrientation());
    AppendScriptInt(text, "pagesize", static_cast<int32_t>(scrollbar->GetPageSize()));
    AppendScriptInt(text, "linesize", static_cast<int32_t>(scrollbar->GetLineSize()));
    // Starting from zero gives defined numbers even if the call fills in nothing. A pair with a 0
    // in it is harmless on reading, since the reader skips it.
    uint32_t lines = 0;
    uint32_t pages = 0;
    scrollbar->GetLineAndPageCount(lines, pages);
    AppendScriptPair(text, "linepagecount", static_cast<int32_t>(lines), static_cast<int32_t>(pages));
    WriteSliderImage(scrollbar->AsIVXWin(), text);
    AppendScriptInt(text, "initvalue", scrollbar->GetValue());
    return true;
}

// ---------------------------------------------------------------------------------------------- image scroll
// bar

void cVXLegacyControl::ControlVocabularyVXWinScrollbar2(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinScrollbar2", kScrollbar2CLSID);
    vocabulary->AddTranslation("IVXWinScrollbar2", cIVXWinScrollbar2::kIID);
    RegisterKind(kScrollbar2CLSID, cIVXWinScrollbar2::kIID,
                 &cVXLegacyControl::InterpretPropertiesVXWinScrollbar2);
    // Already there from the slider; the first definition stays.
    vocabulary->AddTranslation("horizontal", kHorizontal);
    vocabulary->AddTranslation("vertical", kVertical);
    // Ids follow from the index: i = 7 adds "arrowsimage" as 0x1707, the value of kArrowsImage.
    for (uint32_t i = 0; i < std::size(kScrollbar2Words); ++i) {
        vocabulary->AddTranslation(kScrollbar2Words[i], kOrientation + i);
    }
}

bool cVXLegacyControl::InterpretPropertiesVXWinScrollbar2(cIVXWin* window,
                                                          const cVXScriptPropertyArray& properties,
                                                          bool first) {
    cKJAutoRefCount<cIVXWinScrollbar2> scrollbar;
    if (window == nullptr || !window->QueryInterface(cIVXWinScrollbar2::kIID, scrollbar.AsPPVoidParam())) {
        return false;
    }
    // This bar has no later work: its value comes from "value" on the first pass, not from
    // "initvalue". Returning true still reports that the window is of this kind.
    if (!first) {
        return true;
    }
    uint32_t word = 0;
    if (GetScriptPropertyUint32(properties, kOrientation, word)) {
        // Here vertical is 1 and horizontal 0, unlike the 2 and 1 of the other two controls. Any
        // word but "vertical" gives horizontal.
        scrollbar->SetOrientation(word == kVertical ? 1 : 0);
    }
    // The value is limited by the range the bar has before the scripted one, as the bar's own order of
    // setting is kept.
    int32_t value = 0;
    if (GetScriptSignedNumber(properties, kValue, value)) {
        scrollbar->SetValue(value, false);
    }
    if (GetScriptSignedNumber(properties, kMinValue, value)) {
        scrollbar->SetMinimumValue(value, true);
    }
    if (GetScriptSignedNumber(properties, kMaxValue, value)) {
        scrollbar->SetMaximumValue(value, true);
    }
    if (GetScriptSignedNumber(properties, kVisibleRange, value)) {
        scrollbar->SetVisibleRange(value, true);
    }
    if (GetScriptSignedNumber(properties, kPageOverlap, value)) {
        scrollbar->SetPageOverlapRange(value);
    }
    if (GetScriptSignedNumber(properties, kIncrement, value)) {
        scrollbar->SetIncrementDelta(value);
    }
    // A plain pointer for the calls through the table's member pointers; the holder above keeps
    // the reference while it is in use.
    cIVXWinScrollbar2* bar = scrollbar;
    for (const Scrollbar2Image& entry : kScrollbar2Images) {
        // Absent and unusable are treated differently: an image that the script does not mention
        // is cleared, while one whose key cannot be read is left as it is.
        if (!HasScriptProperty(properties, entry.id)) {
            (bar->*entry.set)(nullptr);
            continue;
        }
        cVXPersistResourceKey key;
        if (!GetScriptKey(properties, entry.id, key)) {
            continue;
        }
        cKJAutoRefCount<cIVXBuffer> image;
        *image.AsPPTypeParam() = LoadScriptImage(key);
        // An image that fails to load does not replace the one in the bar, but its key is still
        // recorded below, so the writer can name it.
        if (image != nullptr) {
            (bar->*entry.set)(image);
        }
        nsVXUIScriptUtils::SetResourceKeyParam(window, entry.param, key);
    }
    return true;
}

bool ScriptFragmentVXWinScrollbar2(void* kind, cIVXString& text) {
    auto* scrollbar = static_cast<cIVXWinScrollbar2*>(kind);
    int32_t orientation = 0;
    if (scrollbar->GetOrientation(orientation)) {
        // Any number but 0 counts as vertical, in line with the 0 and 1 that the reader sets.
        AppendScriptWord(text, "orientation", orientation != 0 ? "vertical" : "horizontal");
    }
    // Pairs each word with the getter for its number, in the order of writing. The value comes
    // last here although the reader applies it before the range; the reader looks properties up by
    // id, so the order in the text does not decide the order of setting.
    const struct {
        const char* word;
        bool (cIVXWinScrollbar2::*get)(int32_t&);
    } kNumbers[] = {{"minvalue", &cIVXWinScrollbar2::GetMinimumValue},
                    {"maxvalue", &cIVXWinScrollbar2::GetMaximumValue},
                    {"visiblerange", &cIVXWinScrollbar2::GetVisibleRange},
                    {"pageoverlap", &cIVXWinScrollbar2::GetPageOverlapRange},
                    {"increment", &cIVXWinScrollbar2::GetIncrementDelta},
                    {"value", &cIVXWinScrollbar2::GetValue}};
    for (const auto& entry : kNumbers) {
        int32_t number = 0;
        // A getter that returns false drops its item, so the 0 above is not written as if it were
        // a real setting.
        if ((scrollbar->*entry.get)(number)) {
            AppendScriptInt(text, entry.word, number);
        }
    }
    for (const Scrollbar2Image& entry : kScrollbar2Images) {
        cVXPersistResourceKey key;
        // The key comes from the window parameter and not from the bar, so an image set without
        // recording a key is not written.
        if (nsVXUIScriptUtils::GetResourceKeyParam(scrollbar->AsIVXWin(), entry.param, key)) {
            AppendScriptKey(text, entry.word, key);
        }
    }
    return true;
}
