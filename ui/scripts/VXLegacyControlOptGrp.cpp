// The option group's words, its reader of both passes (the group's settings, then its option buttons) and
// its writer, which writes each option button as three quoted items.
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

using namespace nsVXScriptKindValues;

namespace {

// Reads and writes the option group's script properties. The first pass sets the group's flags,
// fonts, colours, caption and images; the second creates the option buttons, then moves and sizes
// them and sets the initial value. Resource ids that the controls do not give back are kept as
// window parameters while reading, and the writer takes them from there. The writer appends the
// group's settings and then three items for each button, in the order that rebuilds the same child
// list.
constexpr uint32_t kOptGrpCLSID = 0xA1336CC1;
constexpr uint32_t kImageType = 0x856DDBAC;
constexpr uint32_t kCaptionTextParam = 0x4A4AF4AC;
constexpr uint32_t kBackImageKeyParam = 0x2B343BEC;
constexpr uint32_t kOptionMarkerParam = 0xDAB5167E;
constexpr uint32_t kAutofitParam = 0xDACF8F9C;

// The 0x0F ids are positions in kWords counted from kMainCaption: "option" is the fourteenth word
// and so 0x0F0D. The value 0x0F0F belongs to "manual" and has no name here, because the reader
// treats any "autofilltype" other than "automatic" as manual.
enum : uint32_t {
    kMainCaption = 0x0F00,
    kItemCaption = 0x0F01,
    kDrawFill = 0x0F02,
    kLabelFont = 0x0F03,
    kButtonFont = 0x0F04,
    kLabelFontColorNormal = 0x0F05,
    kCaptionTextResId = 0x0F0A,
    kBackImage = 0x0F0B,
    kAutoFillType = 0x0F0C,
    kOption = 0x0F0D,
    kAutomatic = 0x0F0E,
    kAutoFillSize = 0x0F10,
    kOptionMoveTo = 0x0F11,
    kOptionSetSize = 0x0F12,
    // Words of the common vocabulary, the text editor's and the list box's.
    kGutters = 0xF004,
    kOutline = 0xF019,
    kOutlineColor = 0x040C,
    kInitSelection = 0x0501,
};

// The position gives the id, so the order must match the enum. The five font colour words must
// also stay together and in the order of tOptGrpFontColorIdx, because both the reader and the
// writer count through them.
const char* const kWords[] = {"maincaption",
                              "itemcaption",
                              "drawfill",
                              "labelfont",
                              "buttonfont",
                              "labelfontcolornormal",
                              "labelfontcolordisabled",
                              "buttonfontcolornormal",
                              "buttonfontcolorhilited",
                              "buttonfontcolordisabled",
                              "captiontextresid",
                              "backimage",
                              "autofilltype",
                              "option",
                              "automatic",
                              "manual",
                              "autofillsize",
                              "optionmoveto",
                              "optionsetsize"};

// Joins a property id, the group's flag bit and the word, so that reading and writing go through
// the same table.
struct FlagWord {
    uint32_t id;
    int32_t mask;
    const char* word;
};
// FirstPass uses the id and the mask, the writer the mask and the word; a flag added here is
// handled in both directions, provided its word is in a vocabulary.
constexpr FlagWord kFlags[] = {{kMainCaption, cIVXWinOptGrp::kOptGrpFlagMainCaption, "maincaption"},
                               {kItemCaption, cIVXWinOptGrp::kOptGrpFlagItemCaption, "itemcaption"},
                               {kDrawFill, cIVXWinOptGrp::kOptGrpFlagDrawFill, "drawfill"},
                               {kOutline, cIVXWinOptGrp::kOptGrpFlagOutline, "outline"}};

// "{group,instance}"; true only when both numbers are read.
bool ReadImageIds(const char* text, uint32_t& group, uint32_t& instance) {
    // The numbers are hexadecimal: "{10,ff}" gives group 16 and instance 255. They are scanned as
    // signed and cast back, which keeps the bits of ids from 80000000 up. On failure the caller's
    // values are not changed.
    int32_t values[2] = {};
    if (ScanScriptText(text, "{%x,%x}", values, 2) != 2) {
        return false;
    }
    group = uint32_t(values[0]);
    instance = uint32_t(values[1]);
    return true;
}

// Callers pass a newly made variant and do not release it themselves; the holder keeps it
// referenced during SetParam and lets go of it afterwards.
void StoreParam(cIVXWin* window, uint32_t id, cIVXVariant* value) {
    cKJAutoRefCount<cIVXVariant> holder(value);
    window->SetParam(id, holder);
}

// Sets the group itself, before any option is added by the second pass. Properties that are absent
// or do not scan completely leave the matching setting alone.
void FirstPass(cIVXWin* window, cIVXWinOptGrp* group, const cVXScriptPropertyArray& properties) {
    for (const FlagWord& flag : kFlags) {
        uint32_t value = 0;
        if (GetScriptPropertyUint32(properties, flag.id, value)) {
            // Only 1 sets the flag; any other number clears it, and without the property the flag
            // keeps its state.
            group->SetOptGrpFlag(flag.mask, value == 1);
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    if (GetScriptPropertyPair(properties, kGutters, x, y)) {
        // Narrowed to 8 bits without sign, so values have to be from 0 to 255; 260 would become 4.
        group->SetGutters(uint8_t(x), uint8_t(y));
    }
    cIVXFont* font = nullptr;
    // The label font uses font slot 0 and the button font slot 1. The writer asks for the same
    // slots, so the numbers must change together. In any form other than kId the group's font is
    // not set here.
    if (ReadScriptFont(window, properties, kLabelFont, 0, font) == tScriptFontForm::kId) {
        group->SetLabelFont(font);
    }
    if (ReadScriptFont(window, properties, kButtonFont, 1, font) == tScriptFontForm::kId) {
        group->SetBtnFont(font);
    }
    // Covers the five ids from "labelfontcolornormal" to "buttonfontcolordisabled"; the loop index
    // is also the group's colour index.
    for (uint32_t index = 0; index < 5; ++index) {
        uint32_t native = 0;
        if (GetScriptPropertyNative(properties, kLabelFontColorNormal + index, native)) {
            group->SetFontColor(cIVXWinOptGrp::tOptGrpFontColorIdx(index), native);
        }
    }
    cKJString text;
    uint32_t ids[2] = {};
    // The ids are only read when the property exists, and the block runs only when both numbers
    // scan.
    if (GetScriptPropertyString(properties, kCaptionTextResId, text) &&
        ReadImageIds(text.ToChar(), ids[0], ids[1])) {
        cKJString caption;
        if (LoadScriptString(ids[0], ids[1], caption)) {
            window->SetCaption(caption);
        }
        // The id pair is stored even when no string could be loaded, so the writer can still give
        // "captiontextresid" back.
        cKJVariant* pair = new cKJVariant();
        // Stored as raw bytes, two 32-bit numbers with the group first, which is the order in
        // which the writer takes them out.
        pair->SetValVoid(ids, sizeof(ids));
        StoreParam(window, kCaptionTextParam, pair);
    }
    if (GetScriptPropertyString(properties, kBackImage, text) &&
        ReadImageIds(text.ToChar(), ids[0], ids[1])) {
        cKJAutoRefCount<cIVXBuffer> image;
        *image.AsPPTypeParam() = LoadScriptImageByID(ids[0], ids[1]);
        if (image != nullptr) {
            group->SetBackBMP(image);
        }
        // Both keys are stored whether or not the image was loaded. The writer takes "backimage"
        // from kBackImageKeyParam, so without that parameter the item would be missing from the
        // text.
        SetWinScriptKeyParam(window, ids[0], ids[1], 0);
        nsVXUIScriptUtils::SetResourceKeyParam(window, kBackImageKeyParam,
                                               cVXPersistResourceKey(kImageType, ids[0], ids[1], 0));
    }
    if (GetScriptPropertyString(properties, kOutlineColor, text)) {
        int32_t values[12] = {};
        // All twelve numbers are needed; with fewer the outline colours stay as they are.
        if (ScanScriptText(text.ToChar(), "(%d,%d,%d)(%d,%d,%d)(%d,%d,%d)(%d,%d,%d)", values, 12) == 12) {
            uint32_t natives[4] = {};
            for (uint32_t side = 0; side < 4; ++side) {
                // Each side takes three numbers in a row, so side 2 uses values 6, 7 and 8.
                natives[side] = NativeFromRGB(uint8_t(values[side * 3]), uint8_t(values[side * 3 + 1]),
                                              uint8_t(values[side * 3 + 2]));
            }
            group->SetOutlineColors(natives[0], natives[1], natives[2], natives[3]);
        }
    }
    uint32_t type = 0;
    // There are four outcomes. "automatic" with a size sets type 0 and that size; "automatic"
    // without a size changes nothing; any other number or a text sets type 1, which is manual; an
    // absent property changes nothing.
    const bool numbered = GetScriptPropertyUint32(properties, kAutoFillType, type);
    if (numbered && type == kAutomatic) {
        uint32_t size = 0;
        if (GetScriptPropertyUint32(properties, kAutoFillSize, size)) {
            group->SetAutoFillType(0, int32_t(size));
        }
    } else if (numbered || GetScriptPropertyString(properties, kAutoFillType, text)) {
        group->SetAutoFillType(1, 0);
    }
}

// One "option" text: id, caption, flags number, image "{group,instance}" and rectangle, cut at colons. A
// field is cut off only where a colon follows it; the text left after the fourth cut is the rectangle.
void AddOption(cIVXWinOptGrp* group, const cIVXVariant& value) {
    // For example, "7:Yes:0:{10,20}:(0,0,80,20)" gives id 7, caption "Yes", flags 0 and image
    // group 0x10 with instance 0x20. Each SplitToken takes one field off the front, so the four
    // calls must stay in this order for `rest` to end up as the rectangle.
    cKJString rest(value.RefKJChar(), value.GetCount());
    const cKJString idField = rest.SplitToken(":");
    const cKJString caption = rest.SplitToken(":");
    const cKJString flagsField = rest.SplitToken(":");
    const cKJString imageField = rest.SplitToken(":");
    // The numbers are read by the bounded scanner: a field that is no number counts as 0, so an option
    // with an unreadable id is refused (id 0) and never takes an earlier option's number.
    const uint32_t id = ScanScriptDecimal(idField.ToChar());
    const uint32_t flags = ScanScriptDecimal(flagsField.ToChar());
    uint32_t imageGroup = 0;
    uint32_t imageInstance = 0;
    cKJAutoRefCount<cIVXBuffer> image;
    if (ReadImageIds(imageField.ToChar(), imageGroup, imageInstance)) {
        *image.AsPPTypeParam() = LoadScriptImageByID(imageGroup, imageInstance);
    } else {
        // A pair of zeros stands for "no image"; it is stored on the button below, and the writer
        // recognises it.
        imageGroup = imageInstance = 0;
    }
    int32_t values[4] = {};
    // This rectangle is the part of the image to use, not the button's place in the group, which
    // comes from "optionmoveto" and "optionsetsize". If it cannot be read, an area of one by one
    // at the origin is used.
    cKJRect area{0, 0, 1, 1};
    if (ScanScriptText(rest.ToChar(), "(%d,%d,%d,%d)", values, 4) == 4) {
        area = cKJRect{values[0], values[1], values[2], values[3]};
    }
    group->OptBtnAdd(id, caption, flags, image, &area);
    cKJAutoRefCount<cIVXWinBtn> button;
    // The button is fetched again by its id because the parameters belong on the button's own
    // window. When the group has no button for the id, nothing is stored.
    if (group->GetOptBtn(id, button.AsPPTypeParam()) && button != nullptr) {
        cIVXWin* buttonWindow = button->AsIVXWin();
        // The writer reads this key back to name the image in the "option" item.
        SetWinScriptKeyParam(buttonWindow, imageGroup, imageInstance, 0);
        StoreParam(buttonWindow, kOptionMarkerParam, new cKJVariant(true));
    }
}

// "id:(a,b)" of "optionmoveto" and "optionsetsize"; false when the pair is not read.
bool ReadOptionPair(const cIVXVariant& value, uint32_t& id, int32_t& first, int32_t& second) {
    // "7:(10,20)" gives option 7 with the pair 10 and 20. `id` is assigned even when the function
    // returns false, so callers must check the result before using it.
    cKJString rest(value.RefKJChar(), value.GetCount());
    id = ScanScriptDecimal(rest.SplitToken(":").ToChar());
    int32_t values[2] = {};
    if (ScanScriptText(rest.ToChar(), "(%d,%d)", values, 2) != 2) {
        return false;
    }
    first = values[0];
    second = values[1];
    return true;
}

// Walks the properties twice, first to create the options and then to place them, and sets the
// value last. The array is walked directly because these words may occur once per option.
void SecondPass(cIVXWinOptGrp* group, const cVXScriptPropertyArray& properties) {
    for (const auto& [id, value] : properties) {
        if (id == kOption && value != nullptr && value->GetType() == tagKJVariant::kText) {
            AddOption(group, *value);
        }
    }
    // All options exist now, so a move or size that stands before its option in the tag still applies.
    for (const auto& [id, value] : properties) {
        // Entries of other kinds, null values and values that are not text are passed over, since
        // ReadOptionPair needs text.
        if ((id != kOptionMoveTo && id != kOptionSetSize) || value == nullptr ||
            value->GetType() != tagKJVariant::kText) {
            continue;
        }
        uint32_t option = 0;
        int32_t first = 0;
        int32_t second = 0;
        if (!ReadOptionPair(*value, option, first, second)) {
            continue;
        }
        // Both words share one text form and differ only in the call. They are applied in array
        // order, so for a repeated word on the same option the later one is the last call.
        if (id == kOptionMoveTo) {
            group->OptBtnMoveTo(option, first, second);
        } else {
            group->OptBtnSize(option, first, second);
        }
    }
    uint32_t selection = 0;
    // The group's value is set only now, when the options have been added.
    if (GetScriptPropertyUint32(properties, kInitSelection, selection)) {
        group->SetValue(selection);
    }
}

// The holder keeps the button referenced after the walk that delivered it, until the writer is
// finished with the list.
struct OptionButton {
    uint32_t id;
    cKJAutoRefCount<cIVXWinBtn> button;
};

// EnumChildren's callback: collects the option buttons. The walk hands its context on untouched, so the
// collection travels as that pointer.
bool CollectOption(cIVXWin*, uint32_t childId, void* child, cIVXWin* context) {
    // The context is really the vector and is never used as a window. The cast of `child` in turn
    // relies on the walk being started with cIVXWinBtn::kIID, as the writer does.
    auto* buttons = reinterpret_cast<std::vector<OptionButton>*>(context);
    buttons->push_back({childId, static_cast<cIVXWinBtn*>(child)});
    return true;
}

// One option button as its three items: "option", "optionmoveto" and "optionsetsize", with the child's
// window id as the option id. True.
bool ScriptFragmentVXWinOptGrpOption(cIVXWin*, uint32_t childId, cIVXWinBtn* button, cIVXString& text) {
    cIVXWin* window = button->AsIVXWin();
    uint32_t group = 0;
    uint32_t instance = 0;
    cKJRect imageArea{0, 0, 0, 0};
    // An image needs both numbers; if one of them is zero, or there is no key, both are written as
    // zero with an empty rectangle.
    if (!GetWinScriptKeyParam(window, group, instance, 0) || group == 0 || instance == 0) {
        group = instance = 0;
    } else {
        // The button answers one frame of its image strip; the option names the whole strip, as the
        // group was given it, so the frame is widened by the style's frame count again.
        button->GetImageArea(imageArea);
        const int32_t style = button->GetStyle();
        // The count must fit the strip layout of the style: eight frames for radio and check
        // buttons, four for standard and toggle buttons, one for any other style.
        const int32_t frames =
            style == cIVXWinBtn::kBtnStyleRadioCheck                                         ? 8
            : style == cIVXWinBtn::kBtnStyleStandard || style == cIVXWinBtn::kBtnStyleToggle ? 4
                                                                                             : 1;
        // Only the right edge moves: a frame from 10 to 30 with eight frames becomes 10 to 170,
        // that is 10 + 20 * 8.
        imageArea.right = imageArea.left + (imageArea.right - imageArea.left) * frames;
    }
    // The arguments follow the field order that AddOption cuts apart; the literal 0 is the flags
    // field.
    AppendScriptOption(text, "option", childId, button->GetCaption().ToChar(), 0, group, instance,
                       imageArea.left, imageArea.top, imageArea.right, imageArea.bottom);
    // The corner goes out as the position and the differences as the size: an area of
    // (10,20,90,40) gives "optionmoveto" 10,20 and "optionsetsize" 80,20.
    const cKJRect area = window->GetArea();
    AppendScriptOptionPos(text, "optionmoveto", childId, area.left, area.top);
    AppendScriptOptionPos(text, "optionsetsize", childId, area.right - area.left, area.bottom - area.top);
    return true;
}

} // namespace

// The words "automatic" and "manual" are registered along with the property names because they
// occur as values of "autofilltype", which the reader compares by id.
void cVXLegacyControl::ControlVocabularyVXWinOptGrp(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinOptGrp", kOptGrpCLSID);
    vocabulary->AddTranslation("IVXWinOptGrp", cIVXWinOptGrp::kIID);
    RegisterKind(kOptGrpCLSID, cIVXWinOptGrp::kIID, &InterpretPropertiesVXWinOptGrp);
    for (uint32_t i = 0; i < std::size(kWords); ++i) {
        vocabulary->AddTranslation(kWords[i], kMainCaption + i);
    }
}

// Runs one pass per call. It returns false, with nothing changed, for a null window or one that
// does not offer the option group's interface.
bool cVXLegacyControl::InterpretPropertiesVXWinOptGrp(cIVXWin* window,
                                                      const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinOptGrp> group;
    if (window == nullptr || !window->QueryInterface(cIVXWinOptGrp::kIID, group.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(window, group, properties);
    } else {
        SecondPass(group, properties);
    }
    return true;
}

// The cast needs `kind` to be a cIVXWinOptGrp pointer. Settings come from the group where it can
// answer them, and from the window's parameters for the resource ids and autofit.
bool cVXLegacyControl::ScriptFragmentVXWinOptGrp(void* kind, cIVXString& text) {
    auto* group = static_cast<cIVXWinOptGrp*>(kind);
    cIVXWin* window = group->AsIVXWin();
    for (const FlagWord& flag : kFlags) {
        AppendScriptYesNo(text, flag.word, group->GetOptGrpFlag(flag.mask));
    }
    int32_t x = 0;
    int32_t y = 0;
    group->GetGutters(x, y);
    AppendScriptPair(text, "gutters", x, y);
    AppendScriptFontItem(text, "labelfont", window, 0);
    AppendScriptFontItem(text, "buttonfont", window, 1);
    uint32_t ids[2] = {};
    // Here one nonzero number is enough for the pair to be written, unlike an option's image,
    // which needs both.
    if (GetWinScriptIDPairParam(window, kCaptionTextParam, ids[0], ids[1]) && (ids[0] != 0 || ids[1] != 0)) {
        AppendScriptIDPair(text, "captiontextresid", ids[0], ids[1]);
    }
    cVXPersistResourceKey key;
    if (nsVXUIScriptUtils::GetResourceKeyParam(window, kBackImageKeyParam, key)) {
        AppendScriptIDPair(text, "backimage", key.group, key.instance);
    }
    for (uint32_t index = 0; index < 5; ++index) {
        uint32_t native = 0;
        if (group->GetFontColor(cIVXWinOptGrp::tOptGrpFontColorIdx(index), native)) {
            // The difference of the two ids is 5, the position of "labelfontcolornormal" in
            // kWords, so the loop uses words 5 to 9.
            AppendScriptNative(text, kWords[kLabelFontColorNormal - kMainCaption + index], native);
        }
    }
    uint32_t sides[4] = {};
    if (group->GetOutlineColors(sides[0], sides[1], sides[2], sides[3])) {
        const tScriptRGB colours[4] = {RGBFromNative(sides[0]), RGBFromNative(sides[1]),
                                       RGBFromNative(sides[2]), RGBFromNative(sides[3])};
        AppendScriptRGB4(text, "outlinecolor", colours);
    }
    AppendScriptInt(text, "initselection", int32_t(group->GetValue()));
    int32_t type = 0;
    int32_t size = 0;
    if (group->GetAutoFillType(type, size)) {
        // The size is written only for type 0, because the reader looks at "autofillsize" only
        // together with "automatic".
        if (type != 0) {
            AppendScriptWord(text, "autofilltype", "manual");
        } else {
            AppendScriptWord(text, "autofilltype", "automatic");
            AppendScriptInt(text, "autofillsize", size);
        }
    }
    cKJAutoRefCount<cIVXVariant> autofit;
    // The type is checked before AsBool, so a parameter that is missing or not a bool counts as no
    // autofit.
    if (window->GetParam(kAutofitParam, autofit.AsPPTypeParam()) && autofit != nullptr &&
        autofit->GetType() == tagKJVariant::kBool && autofit->AsBool()) {
        AppendScriptRaw(text, "autofit");
    }
    // The child list keeps the newest child first; the options are written oldest first, so that reading
    // the text back adds them in the same order and gives the same child list.
    std::vector<OptionButton> buttons;
    // The vector's address travels in the place of a window pointer, and CollectOption casts it
    // back. The buttons are collected first and written afterwards, as the order has to be
    // reversed.
    window->EnumChildren(cIVXWinBtn::kIID, &CollectOption, reinterpret_cast<cIVXWin*>(&buttons));
    for (auto option = buttons.rbegin(); option != buttons.rend(); ++option) {
        ScriptFragmentVXWinOptGrpOption(window, option->id, option->button, text);
    }
    return true;
}
