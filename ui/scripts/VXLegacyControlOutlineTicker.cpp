// The outline window's and the text ticker's words, readers and writers. Both kinds are set up entirely on
// the first pass.
#include <string>
#include <vector>

#include "draw/KJPoint.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinOutline.h"
#include "ui/controls/VXWinTextTicker.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptKindValues.h"

using namespace nsVXScriptKindValues;

namespace {

// Carries script properties into the outline window and the text ticker, and writes their state
// back out as script text. The vocabulary functions add the script words with their numeric ids
// and register an interpreter for each kind. An interpreter asks the window for the control's
// interface and, on the first pass, hands the property array to a reader that matches entries by
// id. The fragment functions go the other way and use the same words, so a word, its id and its
// handling in reader and writer have to change together.
constexpr uint32_t kOutlineCLSID = 0x4303E5B6;
constexpr uint32_t kTickerCLSID = 0xE32F0B31;
constexpr int32_t kMaximumVertices = 32;
// A message before any "forecolor" is drawn in this colour.
constexpr uint32_t kInitialTextColor = 0xFFFFFFFF;

// These ids are what the readers compare with the first half of each property pair. The vocabulary
// functions below add words only for the 0x11xx and 0x12xx ids; the 0xF0xx values have to agree
// with the ids that the properties carry for the common words.
enum : uint32_t {
    kColorDark = 0x1100,
    kColorLight = 0x1101,
    kNode = 0x1102,
    kSpeed = 0x1200,
    kFrequency = 0x1201,
    kMessage = 0x1202,
    // Words of the common vocabulary.
    kFont = 0xF000,
    kBkgColor = 0xF001,
    kForeColor = 0xF002,
    kStyle = 0xF005,
    kFlat = 0xF009,
    kSunken = 0xF00B,
    kRaised = 0xF00C,
    kFill = 0xF00D,
};

// One table serves both directions: the reader turns an id into a flag, and the writer turns a
// flag back into its word. A style added here is therefore read and written without further code.
struct StyleWord {
    uint32_t id;
    uint32_t flag;
    const char* word;
};
// In the order the writer writes them.
constexpr StyleWord kStyles[] = {{kFlat, cIVXWinOutline::kOutlineFlagFlat, "flat"},
                                 {kSunken, cIVXWinOutline::kOutlineFlagSunken, "sunken"},
                                 {kRaised, cIVXWinOutline::kOutlineFlagRaised, "raised"},
                                 {kFill, cIVXWinOutline::kOutlineFlagFill, "fill"}};

// The text of a pair's value, or null when it has none.
const cIVXVariant* TextValue(const std::pair<uint32_t, cIVXVariant*>& pair, uint32_t id) {
    // The null test comes before GetType, since a pair may carry no value. The result still
    // belongs to the pair and is good only as long as the property array is.
    return pair.first == id && pair.second != nullptr && pair.second->GetType() == tagKJVariant::kText
               ? pair.second
               : nullptr;
}

// The length comes from GetCount, so the source needs no terminator; the copy supplies the one
// that the c_str() callers rely on.
std::string TextOf(const cIVXVariant& value) {
    return std::string(value.RefKJChar(), value.RefKJChar() + value.GetCount());
}

void ReadOutline(cIVXWinOutline* outline, const cVXScriptPropertyArray& properties) {
    uint32_t flags = 0;
    // All entries are visited because "style" may occur several times, and the flags add up:
    // "flat" and "fill" together give both bits. An id that is not in kStyles adds nothing.
    for (const auto& [id, value] : properties) {
        if (id != kStyle || value == nullptr || value->GetType() != tagKJVariant::kUint32) {
            continue;
        }
        for (const StyleWord& style : kStyles) {
            if (value->AsUint32() == style.id) {
                flags |= style.flag;
            }
        }
    }
    // Without a recognised style the control keeps the flags it has instead of having them
    // cleared.
    if (flags != 0) {
        outline->SetFlags(flags);
    }
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (GetScriptPropertyRGB(properties, kColorDark, red, green, blue)) {
        outline->SetColor(cIVXWinOutline::kColorDark, red, green, blue);
    }
    if (GetScriptPropertyRGB(properties, kColorLight, red, green, blue)) {
        outline->SetColor(cIVXWinOutline::kColorLight, red, green, blue);
    }
    cKJPoint vertices[kMaximumVertices];
    int32_t count = 0;
    // Nodes are taken in property order, which becomes the order of the polygon's corners.
    for (const auto& pair : properties) {
        const cIVXVariant* value = TextValue(pair, kNode);
        if (value == nullptr) {
            continue;
        }
        int32_t point[2] = {};
        // Both numbers must be read for a node to count: "(10,20)" gives x 10 and y 20. A rejected
        // node does not advance count, so the accepted corners stay contiguous in the array.
        if (ScanScriptText(TextOf(*value).c_str(), "(%d,%d)", point, 2) != 2) {
            continue;
        }
        vertices[count].x = point[0];
        vertices[count].y = point[1];
        // The test follows the store, so the 32nd corner goes to index 31 and the loop ends before
        // index 32 could be written. Later nodes are ignored.
        if (++count == kMaximumVertices) {
            break;
        }
    }
    // A script with no usable node leaves the window's shape alone.
    if (count > 0) {
        outline->SetShapePoly(count, vertices, true, true);
    }
}

void ReadTicker(cIVXWin* window, cIVXWinTextTicker* ticker, const cVXScriptPropertyArray& properties) {
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kSpeed, value)) {
        ticker->SetSpeed(value);
    }
    if (GetScriptPropertyUint32(properties, kFrequency, value)) {
        ticker->SetFrequency(value);
    }
    // A ticker cannot start or queue a message without a font: a font given by name, or an id the control
    // factory has no font for, gets the "main9" font as an absent one does; the parameter keeps what the
    // script gave.
    cIVXFont* font = nullptr;
    ReadScriptFont(window, properties, kFont, 0, font);
    // This has to stay ahead of the loop below, which queues the messages.
    ticker->SetFont(font != nullptr ? font : Main9Font());

    uint32_t textColor = kInitialTextColor;
    uint32_t backgroundColor = 0;
    // The two colours are running state, so the order of entries matters. With "forecolor" A,
    // message 1, "forecolor" B, message 2, the first message gets A and the second B; a colour
    // after the last message affects none. The background starts at 0 until a "bkgcolor" entry
    // changes it.
    for (const auto& pair : properties) {
        if (const cIVXVariant* colour = TextValue(pair, kBkgColor)) {
            NativeFromText(TextOf(*colour).c_str(), backgroundColor);
        } else if (const cIVXVariant* colour = TextValue(pair, kForeColor)) {
            NativeFromText(TextOf(*colour).c_str(), textColor);
        } else if (const cIVXVariant* message = TextValue(pair, kMessage)) {
            cKJAutoRefCount<cKJString> text(new cKJString(message->RefKJChar(), message->GetCount()));
            ticker->AddMessage(text, textColor, backgroundColor, 0, static_cast<const cVXMessage*>(nullptr));
        }
    }
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinOutline(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinOutline", kOutlineCLSID);
    vocabulary->AddTranslation("IVXWinOutline", cIVXWinOutline::kIID);
    // Ties the class id to the interface and to the function that reads its properties; the words
    // after it are those particular to this kind.
    RegisterKind(kOutlineCLSID, cIVXWinOutline::kIID, &InterpretPropertiesVXWinOutline);
    vocabulary->AddTranslation("colordark", kColorDark);
    vocabulary->AddTranslation("colorlight", kColorLight);
    vocabulary->AddTranslation("node", kNode);
}

void cVXLegacyControl::ControlVocabularyVXWinTextTicker(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinTextTicker", kTickerCLSID);
    vocabulary->AddTranslation("IVXWinTextTicker", cIVXWinTextTicker::kIID);
    RegisterKind(kTickerCLSID, cIVXWinTextTicker::kIID, &InterpretPropertiesVXWinTextTicker);
    vocabulary->AddTranslation("speed", kSpeed);
    vocabulary->AddTranslation("frequency", kFrequency);
    vocabulary->AddTranslation("message", kMessage);
}

bool cVXLegacyControl::InterpretPropertiesVXWinOutline(cIVXWin* window,
                                                       const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinOutline> outline;
    // False means that the window is missing or is not an outline. A later pass on a proper
    // outline still returns true, though it changes nothing.
    if (window == nullptr || !window->QueryInterface(cIVXWinOutline::kIID, outline.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        ReadOutline(outline, properties);
    }
    return true;
}

bool cVXLegacyControl::InterpretPropertiesVXWinTextTicker(cIVXWin* window,
                                                          const cVXScriptPropertyArray& properties,
                                                          bool first) {
    cKJAutoRefCount<cIVXWinTextTicker> ticker;
    if (window == nullptr || !window->QueryInterface(cIVXWinTextTicker::kIID, ticker.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        ReadTicker(window, ticker, properties);
    }
    return true;
}

bool cVXLegacyControl::ScriptFragmentVXWinOutline(void* kind, cIVXString& text) {
    // The cast from void* is unchecked, so the caller must pass a pointer that was a
    // cIVXWinOutline pointer, not one to another interface of the same object.
    auto* outline = static_cast<cIVXWinOutline*>(kind);
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    outline->GetColor(cIVXWinOutline::kColorDark, red, green, blue);
    AppendScriptRGB(text, "colordark", red, green, blue);
    outline->GetColor(cIVXWinOutline::kColorLight, red, green, blue);
    AppendScriptRGB(text, "colorlight", red, green, blue);
    const uint32_t flags = outline->GetFlags();
    for (const StyleWord& style : kStyles) {
        // Each set flag becomes its own "style" item, which ReadOutline combines again.
        if ((flags & style.flag) != 0) {
            AppendScriptWord(text, "style", style.word);
        }
    }
    const int32_t count = outline->GetPolyCount();
    // Leaving here also keeps a negative count from turning into a huge size_t in the vector
    // below.
    if (count <= 0) {
        return true;
    }
    std::vector<cKJPoint> vertices(static_cast<size_t>(count));
    // The call is given no buffer size, so the vector must already hold GetPolyCount points. If it
    // fails, the nodes are left out and the fragment still counts as written.
    if (outline->GetShapePoly(vertices.data())) {
        for (const cKJPoint& vertex : vertices) {
            AppendScriptPair(text, "node", vertex.x, vertex.y);
        }
    }
    return true;
}

bool cVXLegacyControl::ScriptFragmentVXWinTextTicker(void* kind, cIVXString& text) {
    auto* ticker = static_cast<cIVXWinTextTicker*>(kind);
    // Font, speed and frequency are the whole fragment; queued messages and their colours are not
    // part of it.
    AppendScriptFontItem(text, "font", ticker->AsIVXWin(), 0);
    AppendScriptInt(text, "speed", int32_t(ticker->GetSpeed()));
    AppendScriptInt(text, "frequency", int32_t(ticker->GetFrequency()));
    return true;
}
