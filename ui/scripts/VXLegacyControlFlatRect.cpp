// The flat rectangle's words, reader and writer.
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"

using namespace nsVXScriptTextKinds;

namespace {

constexpr uint32_t kFlatRectCLSID = 0xC2AFA76E;
// In side order: left, top, right, bottom. The same index picks the word in kEdgeColorWords and
// the side passed to SetOutlineColor and GetOutlineColor, so the three must agree.
constexpr uint32_t kEdgeColors[4] = {512, 513, 514, 515};
constexpr uint32_t kTop = 516;
constexpr uint32_t kBottom = 517;
constexpr uint32_t kAll = 518;
constexpr uint32_t kLeftRightBottom = 519;
constexpr uint32_t kTopRightBottom = 520;

// Pairs the number a style word is translated to with the outline flags it stands for.
struct StyleWord {
    uint32_t value;
    uint32_t bits;
};

// The low four bits are the edges and the next three are raised, sunken and no fill. Combined
// words are sums of edges: kLeftRightBottom is 1 + 4 + 8 = 0x0D and kTopRightBottom is 2 + 4 + 8 =
// 0x0E.
constexpr StyleWord kStyleWords[] = {
    {kLeft, 0x01},   {kTop, 0x02},    {kRight, 0x04},  {kBottom, 0x08},          {kAll, 0x0F},
    {kRaised, 0x10}, {kSunken, 0x20}, {kNoFill, 0x40}, {kLeftRightBottom, 0x0D}, {kTopRightBottom, 0x0E},
};

// The words written back, one a bit, in bit order.
const char* const kStyleBitWords[] = {"left", "top", "right", "bottom", "raised", "sunken", "nofill"};
const char* const kEdgeColorWords[] = {"colorleft", "colortop", "colorright", "colorbottom"};

// An unknown value gives 0, so adding it to the flags with "or" changes nothing.
uint32_t StyleBits(uint32_t value) {
    for (const StyleWord& word : kStyleWords) {
        if (word.value == value) {
            return word.bits;
        }
    }
    return 0;
}

} // namespace

// Adds the class, interface and property words and ties the class to its reader. Of the style
// words, just the five whose numbers are defined here are added.
void cVXLegacyControl::ControlVocabularyVXWinFlatRect(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinFlatRect", kFlatRectCLSID);
    vocabulary->AddTranslation("IVXWinFlatRect", cIVXWinFlatRect::kIID);
    RegisterKind(kFlatRectCLSID, cIVXWinFlatRect::kIID, &InterpretPropertiesVXWinFlatRect);
    for (uint32_t side = 0; side < 4; ++side) {
        vocabulary->AddTranslation(kEdgeColorWords[side], kEdgeColors[side]);
    }
    vocabulary->AddTranslation("top", kTop);
    vocabulary->AddTranslation("bottom", kBottom);
    vocabulary->AddTranslation("all", kAll);
    vocabulary->AddTranslation("lrb", kLeftRightBottom);
    vocabulary->AddTranslation("trb", kTopRightBottom);
}

// All the work is done in the first pass; the second returns true without touching the rectangle.
// False means that there is no window or that it lacks the flat rectangle's interface.
bool cVXLegacyControl::InterpretPropertiesVXWinFlatRect(cIVXWin* window,
                                                        const cVXScriptPropertyArray& properties,
                                                        bool first) {
    cKJAutoRefCount<cIVXWinFlatRect> flatRect;
    if (window == nullptr || !window->QueryInterface(cIVXWinFlatRect::kIID, flatRect.AsPPVoidParam())) {
        return false;
    }
    if (!first) {
        return true;
    }
    uint32_t flags = 0;
    // Repeated "style" entries add up: "lrb" with "raised" gives 0x0D | 0x10 = 0x1D. Entries
    // without a value or with another type are skipped.
    for (const auto& [id, value] : properties) {
        if (id == kStyle && value != nullptr && value->GetType() == tagKJVariant::kUint32) {
            flags |= StyleBits(value->AsUint32());
        }
    }
    // Always, so that a rectangle without "style" has no edges; raised and sunken colour the edges here,
    // before the explicit colours below.
    flatRect->SetOutlineFlags(static_cast<int32_t>(flags));
    for (uint32_t side = 0; side < 4; ++side) {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        // A side whose colour the script leaves out is not set here, so it keeps what it had after
        // the flags were applied.
        if (GetScriptPropertyRGB(properties, kEdgeColors[side], red, green, blue)) {
            flatRect->SetOutlineColor(side, red, green, blue);
        }
    }
    return true;
}

// The pointer arrives untyped and is cast without a check, so the caller must pass one that was a
// cIVXWinFlatRect pointer, not another interface of the same window.
bool ScriptFragmentVXWinFlatRect(void* kind, cIVXString& text) {
    auto* flatRect = static_cast<cIVXWinFlatRect*>(kind);
    for (uint32_t side = 0; side < 4; ++side) {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        flatRect->GetOutlineColor(side, red, green, blue);
        AppendScriptRGB(text, kEdgeColorWords[side], red, green, blue);
    }
    // Combined words are written back as their single edges: 0x0D comes out as left, right and
    // bottom, which the reader joins to 0x0D again. Bits above the seventh have no word and are
    // dropped.
    const uint32_t flags = static_cast<uint32_t>(flatRect->GetOutlineFlags());
    for (uint32_t bit = 0; bit < std::size(kStyleBitWords); ++bit) {
        if ((flags & (1u << bit)) != 0) {
            AppendScriptWord(text, "style", kStyleBitWords[bit]);
        }
    }
    return true;
}
