// The spinner: its words, the reader of both passes and its writer.
#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

using namespace nsVXScriptKindValues;

namespace {

// Adds the spinner's words to the script vocabulary, applies script properties to a spinner, and
// turns a live spinner back into script text. The registration method ties the class and interface
// ids to the interpreting method, which checks that the window is a spinner and then runs the
// first or the second pass. Look, font, image and gutters belong to the first pass; range, step
// and value to the second. The writer asks the control for most of its state, but takes the image
// key from a window parameter that the first pass stored. Reader and writer share the flag and
// colour tables, so a word and its meaning change together.
constexpr uint32_t kSpinnerCLSID = 0x612CE0C4;
// The first pass stores the image key under this window parameter and the writer looks it up
// there, so both must use the same number.
constexpr uint32_t kSpinnerImageKeyParam = 0x8BD1333A;

// The numbers run without gaps from 0x1000 because registration gives word i of kSpinnerWords the
// id kDigits + i. A new entry has to go into the same place in both lists, or every later word
// would get its neighbour's meaning.
enum : uint32_t {
    kDigits = 0x1000,
    kAutoNumber,
    kAutoNumberComma,
    kAutoNumberCurrency,
    kMinMax,
    kStepSize,
    kColorOutline,
    kColorOutlineLeft,
    // The four sides must stay consecutive in the order left, top, right, bottom: the outline
    // reader reaches them as kColorOutlineLeft + side.
    kColorOutlineTop,
    kColorOutlineRight,
    kColorOutlineBottom,
};

// Position decides the id: "stepsize" stands at index 5 and so becomes 0x1005, which is kStepSize.
const char* const kSpinnerWords[] = {
    "digits",       "autonumber",    "autonumbercomma", "autonumbercurrency", "minmax",       "stepsize",
    "coloroutline", "coloroutlinel", "coloroutlinet",   "coloroutliner",      "coloroutlineb"};

// The flags in the order the reader sets them: the thousands separators before the currency, so that with
// both on only the currency stays (each clears the other).
const struct {
    uint32_t id;
    // Used by the writer alone. Registration goes by kSpinnerWords, so changing the spelling of
    // one of the autonumber words means changing it in both tables.
    const char* word;
    cIVXWinSpinner::tSpinnerFlag flag;
} kSpinnerFlags[] = {
    {kOutline, "outline", cIVXWinSpinner::kSpinnerFlagOutline},
    {kFill, "fill", cIVXWinSpinner::kSpinnerFlagFill},
    {kAutoNumber, "autonumber", cIVXWinSpinner::kSpinnerFlagAutoNumber},
    {kAutoNumberComma, "autonumbercomma", cIVXWinSpinner::kSpinnerFlagAutoNumberComma},
    {kAutoNumberCurrency, "autonumbercurrency", cIVXWinSpinner::kSpinnerFlagAutoNumberCurrency},
};

// The font colours in the order the reader and the writer take them.
const struct {
    uint32_t id;
    const char* word;
    cIVXWinSpinner::tFontColorIdx index;
} kSpinnerColours[] = {
    {0xF00F, "colorfontnormal", cIVXWinSpinner::kFontColorNormal},
    {0xF010, "colorfontdisabled", cIVXWinSpinner::kFontColorDisabled},
    {0xF011, "colorfonthilited", cIVXWinSpinner::kFontColorHighlighted},
};

// The result of ReadScriptFont decides what is left to do: a font found by id is set here, a font
// given by name needs no further call, and a script without a font gets the Main9 font.
void ReadSpinnerFont(cIVXWin* window, cIVXWinSpinner* spinner, const cVXScriptPropertyArray& properties) {
    cIVXFont* font = nullptr;
    switch (ReadScriptFont(window, properties, kFont, 0, font)) {
    case tScriptFontForm::kId:
        spinner->SetFont(font);
        break;
    case tScriptFontForm::kName:
        break;
    case tScriptFontForm::kAbsent:
        // Without a Main9 font the spinner keeps the font it already has.
        if (cIVXFont* main9 = Main9Font()) {
            spinner->SetFont(main9);
        }
        break;
    }
}

// "coloroutline" for every side, each side's own word before it; 0 for a side without either.
void ReadSpinnerOutlineColours(cIVXWinSpinner* spinner, const cVXScriptPropertyArray& properties) {
    uint32_t all = 0;
    // Presence is kept apart from the colour, since 0 is also a valid colour value and could not
    // tell "absent" from "given as 0".
    const bool hasAll = GetScriptPropertyNative(properties, kColorOutline, all);
    bool any = hasAll;
    uint32_t sides[4] = {};
    // With "coloroutline" as A and "coloroutlinet" as B, the sides come out as A, B, A, A. With
    // the top word alone they come out as 0, B, 0, 0.
    for (uint32_t side = 0; side < 4; ++side) {
        if (GetScriptPropertyNative(properties, kColorOutlineLeft + side, sides[side])) {
            any = true;
        } else {
            sides[side] = hasAll ? all : 0;
        }
    }
    // When no outline word was given, the call is skipped and the control's present colours
    // survive.
    if (any) {
        spinner->SetOutlineColors(sides[0], sides[1], sides[2], sides[3]);
    }
}

// Each setter runs when its property is present, so a missing property leaves the control's state
// alone; the font is the exception, as it falls back to a default.
void ReadSpinnerFirstPass(cIVXWin* window, cIVXWinSpinner* spinner,
                          const cVXScriptPropertyArray& properties) {
    uint32_t word = 0;
    if (GetScriptPropertyUint32(properties, kDigits, word)) {
        // Zero, left and right are the accepted values; another word leaves the type as it was.
        if (word == 0) {
            spinner->SetSpinnerType(cIVXWinSpinner::kSpinnerButtonsOnly);
        } else if (word == kLeft) {
            spinner->SetSpinnerType(cIVXWinSpinner::kSpinnerTextLeft);
        } else if (word == kRight) {
            spinner->SetSpinnerType(cIVXWinSpinner::kSpinnerTextRight);
        }
    }
    for (const auto& entry : kSpinnerFlags) {
        uint32_t value = 0;
        if (GetScriptPropertyUint32(properties, entry.id, value)) {
            // An explicit zero switches the flag off, while an absent word does not touch it.
            spinner->SetSpinnerFlag(entry.flag, value != 0);
        }
    }
    ReadSpinnerFont(window, spinner, properties);
    for (const auto& entry : kSpinnerColours) {
        uint32_t native = 0;
        if (GetScriptPropertyNative(properties, entry.id, native)) {
            spinner->SetFontColor(entry.index, native);
        }
    }
    uint32_t group = 0;
    uint32_t instance = 0;
    if (GetScriptKeyPair(properties, kImage, group, instance)) {
        // The loader returns a buffer whose reference belongs to the caller. Writing it straight
        // into the holder takes that reference over, and it is dropped when the block ends.
        cKJAutoRefCount<cIVXBuffer> image;
        *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
        if (image != nullptr) {
            spinner->SetImage(image, nullptr);
        }
        // The key is stored even if the image could not be loaded, so that writing the script out
        // again does not lose the reference.
        StoreScriptImageKey(window, kSpinnerImageKeyParam, group, instance);
    }
    if (GetScriptPropertyUint32(properties, kAlign, word)) {
        if (word == kLeft) {
            spinner->SetTextAlignment(cIVXWinSpinner::kTextLeft);
        } else if (word == kCenter) {
            spinner->SetTextAlignment(cIVXWinSpinner::kTextCentre);
        } else if (word == kRight) {
            spinner->SetTextAlignment(cIVXWinSpinner::kTextRight);
        }
    }
    int32_t horizontal = 0;
    int32_t vertical = 0;
    if (GetScriptPropertyPair(properties, kGutters, horizontal, vertical)) {
        // The casts keep the low eight bits, so gutters hold their value from 0 to 255; 300 would
        // arrive as 44.
        spinner->SetGutters(uint8_t(horizontal), uint8_t(vertical));
    }
    ReadSpinnerOutlineColours(spinner, properties);
}

// The range goes in before the value, so that SetValue meets the limits of the script and not
// those the control had before. All these numbers are read as signed, which allows a range such as
// -10 to 10.
void ReadSpinnerSecondPass(cIVXWinSpinner* spinner, const cVXScriptPropertyArray& properties) {
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (GetScriptPropertyPair(properties, kMinMax, minimum, maximum)) {
        spinner->SetMinMax(minimum, maximum);
    }
    int32_t value = 0;
    if (GetScriptSignedNumber(properties, kStepSize, value)) {
        spinner->SetStepSize(value);
    }
    if (GetScriptSignedNumber(properties, kInitValue, value)) {
        spinner->SetValue(value);
    }
}

} // namespace

// Both the class word and the interface word are registered, and RegisterKind links their ids to
// the method that reads the properties.
void cVXLegacyControl::ControlVocabularyVXWinSpinner(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinSpinner", kSpinnerCLSID);
    vocabulary->AddTranslation("IVXWinSpinner", cIVXWinSpinner::kIID);
    RegisterKind(kSpinnerCLSID, cIVXWinSpinner::kIID, &cVXLegacyControl::InterpretPropertiesVXWinSpinner);
    for (uint32_t i = 0; i < std::size(kSpinnerWords); ++i) {
        vocabulary->AddTranslation(kSpinnerWords[i], kDigits + i);
    }
}

// Returns false for a null window or one that does not offer the spinner interface, and in that
// case nothing has been changed. The holder releases the queried interface on every way out.
bool cVXLegacyControl::InterpretPropertiesVXWinSpinner(cIVXWin* window,
                                                       const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinSpinner> spinner;
    if (window == nullptr || !window->QueryInterface(cIVXWinSpinner::kIID, spinner.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        ReadSpinnerFirstPass(window, spinner, properties);
    } else {
        ReadSpinnerSecondPass(spinner, properties);
    }
    return true;
}

// The pointer must have been a cIVXWinSpinner pointer before it became void, because static_cast
// cannot check it or adjust it from another interface.
bool ScriptFragmentVXWinSpinner(void* kind, cIVXString& text) {
    auto* spinner = static_cast<cIVXWinSpinner*>(kind);
    cIVXWin* window = spinner->AsIVXWin();
    cVXPersistResourceKey key;
    // An image set on the spinner directly, without this parameter, produces no "image" word.
    if (nsVXUIScriptUtils::GetResourceKeyParam(window, kSpinnerImageKeyParam, key)) {
        AppendScriptIDPair(text, "image", key.group, key.instance);
    }
    AppendScriptFontItem(text, "font", window, 0);
    for (const auto& entry : kSpinnerFlags) {
        AppendScriptYesNo(text, entry.word, spinner->GetSpinnerFlag(entry.flag));
    }
    // This is the value at the time of writing, which may differ from the one the script first
    // gave.
    AppendScriptInt(text, "initvalue", spinner->GetValue());
    int32_t minimum = 0;
    int32_t maximum = 0;
    spinner->GetMinMax(minimum, maximum);
    AppendScriptPair(text, "minmax", minimum, maximum);
    int32_t step = 0;
    spinner->GetStepSize(step);
    AppendScriptInt(text, "stepsize", step);
    // The sides are written one by one and the common "coloroutline" is not used; reading them
    // back gives the same four colours, as a side's own word wins.
    uint32_t sides[4] = {};
    spinner->GetOutlineColors(sides[0], sides[1], sides[2], sides[3]);
    static const char* const kSideWords[] = {"coloroutlinel", "coloroutlinet", "coloroutliner",
                                             "coloroutlineb"};
    for (uint32_t side = 0; side < 4; ++side) {
        AppendScriptNative(text, kSideWords[side], sides[side]);
    }
    static const char* const kTypeWords[] = {"no", "left", "right"};
    cIVXWinSpinner::tSpinnerType type{};
    // The enumerator's number picks the word, so the table must follow the order of the enum. The
    // range test keeps an unexpected value from indexing past the three words; such a type is left
    // out of the text.
    if (spinner->GetSpinnerType(type) && type >= 0 && type < 3) {
        AppendScriptWord(text, "digits", kTypeWords[type]);
    }
    static const char* const kAlignWords[] = {"left", "center", "right"};
    cIVXWinSpinner::tTextAlignment alignment{};
    // The same rule holds here: 0, 1 and 2 stand for left, center and right, and anything else is
    // skipped.
    if (spinner->GetTextAlignment(alignment) && alignment >= 0 && alignment < 3) {
        AppendScriptWord(text, "align", kAlignWords[alignment]);
    }
    for (const auto& entry : kSpinnerColours) {
        uint32_t native = 0;
        if (spinner->GetFontColor(entry.index, native)) {
            AppendScriptNative(text, entry.word, native);
        }
    }
    uint8_t horizontal = 0;
    uint8_t vertical = 0;
    spinner->GetGutters(horizontal, vertical);
    AppendScriptPair(text, "gutters", horizontal, vertical);
    return true;
}
