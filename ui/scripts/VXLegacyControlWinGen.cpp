// The framed window's words, its reader of both passes and its writer.
#include <cstring>
#include <iterator>
#include <string>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentFrames.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"

namespace {

constexpr uint32_t kFramedCLSID = 0x4386D516;
constexpr uint32_t kImageType = 0x856DDBAC;
constexpr uint32_t kImageKeyParam = 0xAB428C5D;

enum : uint32_t {
    kUserData = 0x10000,
    kBltType = 0x10001,
    kDivider = 0x10002,
    kBlueBar = 0x10003,
    kTitleBar = 0x1000D,
    kPaint = 0x1000E,
    kSideBar = 0x1000F,
    // Shared words of the common vocabulary.
    kGutters = 0xF004,
    kFill = 0xF00D,
    kImage = 0xF016,
    kOutline = 0xF019,
};

struct FrameFlag {
    const char* word;
    uint32_t id;
    uint32_t flag;
};

// The flags a script sets directly, in the order they are read and written.
constexpr FrameFlag kDirectFlags[] = {
    {"moveable", 0x10004, cIVXWinGen::kWinGenMoveable},
    {"sizeable", 0x10005, cIVXWinGen::kWinGenSizeable},
    {"defaultkeys", 0x10006, cIVXWinGen::kWinGenCloseOnEscape},
    {"closevisible", 0x10007, cIVXWinGen::kWinGenCloseBtn},
    {"gobackvisible", 0x10008, cIVXWinGen::kWinGenSysBtn2},
    {"minmaxvisible", 0x10009, cIVXWinGen::kWinGenSysBtn3},
    {"closedisabled", 0x1000A, cIVXWinGen::kWinGenCloseBtnDisabled},
    {"gobackdisabled", 0x1000B, cIVXWinGen::kWinGenSysBtn2Disabled},
    {"minmaxdisabled", 0x1000C, cIVXWinGen::kWinGenSysBtn3Disabled},
};

// The flags that name something the window leaves out: the word's value 0 sets them.
constexpr FrameFlag kInvertedFlags[] = {
    {"titlebar", kTitleBar, cIVXWinGen::kWinGenNoTitleBar},
    {"fill", kFill, cIVXWinGen::kWinGenNoBackground},
    {"outline", kOutline, cIVXWinGen::kWinGenNoFrame},
    {"paint", kPaint, cIVXWinGen::kWinGenNoPaint},
};

// The text of a text value, NUL-terminated: in `buffer` when it fits, else in `spill`. Patterns of numbers
// fit the buffer, so reading them allocates nothing.
const char* TextOf(const cIVXVariant* value, char (&buffer)[96], std::string& spill) {
    const uint32_t count = value->GetCount();
    if (count < sizeof(buffer)) {
        std::memcpy(buffer, value->RefKJChar(), count);
        buffer[count] = 0;
        return buffer;
    }
    spill.assign(value->RefKJChar(), count);
    return spill.c_str();
}

// The first value of each property the first pass reads, found in one walk over the array (the readers of
// the legacy control would walk it once per property): numbers by id, and the first text of "image" and
// of "gutters".
class FirstPassValues {
public:
    explicit FirstPassValues(const cVXScriptPropertyArray& properties) {
        for (const auto& [id, value] : properties) {
            if (value == nullptr) {
                continue;
            }
            if (value->GetType() == tagKJVariant::kUint32) {
                const int slot = NumberSlot(id);
                if (slot >= 0 && mNumbers[slot] == nullptr) {
                    mNumbers[slot] = value;
                }
            } else if (value->GetType() == tagKJVariant::kText) {
                if (id == kImage && mImage == nullptr) {
                    mImage = value;
                } else if (id == kGutters && mGutters == nullptr) {
                    mGutters = value;
                }
            }
        }
    }
    bool Number(uint32_t id, uint32_t& value) const {
        const int slot = NumberSlot(id);
        if (slot < 0 || mNumbers[slot] == nullptr) {
            return false;
        }
        value = mNumbers[slot]->AsUint32();
        return true;
    }
    const cIVXVariant* Image() const { return mImage; }
    const cIVXVariant* Gutters() const { return mGutters; }

private:
    // The kind's ids 0x10000-0x1000F, then the shared "fill" and "outline".
    static int NumberSlot(uint32_t id) {
        if (id >= kUserData && id <= kSideBar) {
            return static_cast<int>(id - kUserData);
        }
        return id == kFill ? 16 : id == kOutline ? 17 : -1;
    }

    const cIVXVariant* mNumbers[18] = {};
    const cIVXVariant* mImage = nullptr;
    const cIVXVariant* mGutters = nullptr;
};

void ReadImage(cIVXWinGen* framed, const FirstPassValues& values) {
    char buffer[96];
    std::string spill;
    int32_t ids[2] = {};
    if (values.Image() == nullptr ||
        ScanScriptText(TextOf(values.Image(), buffer, spill), "{%x,%x}", ids, 2) != 2) {
        return;
    }
    const uint32_t group = static_cast<uint32_t>(ids[0]);
    const uint32_t instance = static_cast<uint32_t>(ids[1]);
    cKJAutoRefCount<cIVXBuffer> image;
    *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
    // An image given without a blit type is tiled; a number the window does not know is one plain blit.
    uint32_t type = uint32_t{cIVXWinGen::kBGBltTile};
    values.Number(kBltType, type);
    if (type > uint32_t{cIVXWinGen::kBGBltEdge}) {
        type = cIVXWinGen::kBGBltCopy;
    }
    if (image != nullptr) {
        framed->SetBackgroundBitmap(static_cast<int32_t>(type), image);
    }
    // The key is kept even when the image did not load, so the writer gives back what the script said.
    cIVXWin* window = framed->AsIVXWin();
    nsVXUIScriptUtils::SetResourceKeyParam(window, kImageKeyParam,
                                           cVXPersistResourceKey(kImageType, group, instance, 0));
    SetWinScriptKeyParam(window, group, instance, 0);
}

void FirstPass(cIVXWinGen* framed, const cVXScriptPropertyArray& properties) {
    const FirstPassValues values(properties);
    uint32_t value = 0;
    for (const FrameFlag& entry : kDirectFlags) {
        if (values.Number(entry.id, value)) {
            framed->SetWinGenFlag(entry.flag, value != 0);
        }
    }
    for (const FrameFlag& entry : kInvertedFlags) {
        if (values.Number(entry.id, value)) {
            framed->SetWinGenFlag(entry.flag, value == 0);
        }
    }
    if (values.Number(kSideBar, value)) {
        framed->SetWinGenFlag(cIVXWinGen::kWinGenSideBar, value != 0);
    }
    if (values.Number(kUserData, value)) {
        framed->SetUserData(value);
    }
    ReadImage(framed, values);
    char buffer[96];
    std::string spill;
    int32_t gutters[2] = {};
    if (values.Gutters() != nullptr &&
        ScanScriptText(TextOf(values.Gutters(), buffer, spill), "(%d,%d)", gutters, 2) == 2) {
        framed->SetGutters(static_cast<uint8_t>(gutters[0]), static_cast<uint8_t>(gutters[1]));
    }
    // The framed window's Init lays it out only when its procedure answers; a procedure the script's
    // caller gave replaces this one right after the first pass.
    cKJAutoRefCount<cIVXWinProc> procedure(new cVXDummyWinProc());
    framed->SetWinProc(procedure);
}

// Bars and dividers need the initialised window (the dividers span its finished width).
void SecondPass(cIVXWinGen* framed, const cVXScriptPropertyArray& properties) {
    for (const auto& [id, value] : properties) {
        if ((id != kBlueBar && id != kDivider) || value == nullptr ||
            value->GetType() != tagKJVariant::kText) {
            continue;
        }
        char buffer[96];
        std::string spill;
        const char* text = TextOf(value, buffer, spill);
        int32_t numbers[5] = {};
        if (id == kBlueBar) {
            if (ScanScriptText(text, "(%d,%d,%d,%d,%d)", numbers, 5) == 5) {
                framed->AddColorBar(static_cast<uint32_t>(numbers[0]), 0, 0,
                                    cKJRect{numbers[1], numbers[2], numbers[3], numbers[4]});
            }
        } else if (ScanScriptText(text, "(%d,%d)", numbers, 2) == 2) {
            framed->AddDividerH(static_cast<uint32_t>(numbers[0]), numbers[1]);
        }
    }
}

} // namespace

void cVXLegacyControl::ControlVocabularyQX3WinGen(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("QX3WinGen", kFramedCLSID);
    vocabulary->AddTranslation("VXWinGen", kFramedCLSID);
    vocabulary->AddTranslation("IVXWinGen", cIVXWinGen::kIID);
    RegisterKind(kFramedCLSID, cIVXWinGen::kIID, &cVXLegacyControl::InterpretPropertiesQX3WinGen);
    vocabulary->AddTranslation("userdata", kUserData);
    vocabulary->AddTranslation("blttype", kBltType);
    vocabulary->AddTranslation("tiled", uint32_t{cIVXWinGen::kBGBltTile});
    vocabulary->AddTranslation("edge", uint32_t{cIVXWinGen::kBGBltEdge});
    vocabulary->AddTranslation("divider", kDivider);
    vocabulary->AddTranslation("bluebar", kBlueBar);
    for (const FrameFlag& entry : kDirectFlags) {
        vocabulary->AddTranslation(entry.word, entry.id);
    }
    vocabulary->AddTranslation("titlebar", kTitleBar);
    vocabulary->AddTranslation("paint", kPaint);
    vocabulary->AddTranslation("sidebar", kSideBar);
}

bool cVXLegacyControl::InterpretPropertiesQX3WinGen(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                    bool first) {
    cKJAutoRefCount<cIVXWinGen> framed;
    if (window == nullptr || !window->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(framed, properties);
    } else {
        SecondPass(framed, properties);
    }
    return true;
}

bool ScriptFragmentVXWinGen(cIVXWinGen* framed, cIVXString& text) {
    cVXPersistResourceKey key;
    if (nsVXUIScriptUtils::GetResourceKeyParam(framed->AsIVXWin(), kImageKeyParam, key)) {
        AppendScriptIDPair(text, "image", key.group, key.instance);
    }
    int32_t type = 0;
    cIVXBuffer* image = nullptr;
    framed->GetBackgroundBitmap(type, image);
    if (type == cIVXWinGen::kBGBltCopy) {
        AppendScriptWord(text, "blttype", "normal");
    } else if (type == cIVXWinGen::kBGBltEdge) {
        AppendScriptWord(text, "blttype", "edge");
    } else if (type == cIVXWinGen::kBGBltTile) {
        AppendScriptWord(text, "blttype", "tiled");
    }
    // Unsigned: the reader takes no sign, so a word from 2^31 on written signed would not read back.
    AppendScriptWord(text, "userdata", std::to_string(framed->GetUserData()).c_str());
    for (const FrameFlag& entry : kDirectFlags) {
        AppendScriptYesNo(text, entry.word, framed->GetWinGenFlag(entry.flag));
    }
    for (const FrameFlag& entry : kInvertedFlags) {
        AppendScriptYesNo(text, entry.word, !framed->GetWinGenFlag(entry.flag));
    }
    AppendScriptYesNo(text, "sidebar", framed->GetWinGenFlag(cIVXWinGen::kWinGenSideBar));
    int32_t horizontal = 0;
    int32_t vertical = 0;
    framed->GetGutters(horizontal, vertical);
    AppendScriptPair(text, "gutters", horizontal, vertical);
    return true;
}
