#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"
#include "ui/scripts/VXScriptInterfaces.h"

class cIVXWin;

// Value forms the readers of the pressable and adjustable kinds share besides those of
// VXScriptKindValues.h: resource keys of images and sounds, signed numbers and the words they borrow.
namespace nsVXScriptKindValues {

constexpr uint32_t kImageType = 0x856DDBAC;

// The common vocabulary's words the kinds read, and the text editor's "initvalue", which the slider, the
// scroll bar and the spinner read as their value.
enum tSharedWord : uint32_t {
    kFont = 0xF000,
    kNotify = 0xF003,
    kGutters = 0xF004,
    kStyle = 0xF005,
    kLeft = 0xF006,
    kRight = 0xF007,
    kCenter = 0xF008,
    kFill = 0xF00D,
    kAlign = 0xF015,
    kImage = 0xF016,
    kImageRect = 0xF018,
    kOutline = 0xF019,
    kInitValue = 0x040B,
};

// A text read as "{%x,%x}": true only when both numbers read.
bool GetScriptKeyPair(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& group,
                      uint32_t& instance);
// A text read as "{%x,%x,%x}" (type, group, instance): true only when all three read.
bool GetScriptKey(const cVXScriptPropertyArray& properties, uint32_t id, cVXPersistResourceKey& key);
// A signed number: an unsigned 32-bit value taken as signed, or else a text of a minus sign and decimal
// digits within 32 bits (the interpreter reads only values that begin with a digit as numbers, and the
// writers write negative values with a minus sign).
bool GetScriptSignedNumber(const cVXScriptPropertyArray& properties, uint32_t id, int32_t& value);
// Records an image's key in the parameter `id` (type 0x856DDBAC) and its two words under
// kScriptKeyParamBase + 0, as the writers read them back.
void StoreScriptImageKey(cIVXWin* window, uint32_t id, uint32_t group, uint32_t instance);

} // namespace nsVXScriptKindValues
