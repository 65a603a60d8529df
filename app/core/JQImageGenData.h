#pragma once

#include <cstddef>
#include <cstdint>

#include "family/common/QVLID.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// One request of the UI controller's image-generation cache, and one entry of it: which item is drawn, by
// which thumbnail camera (a cIJQBrush::tCameraSetting), of what kind, for which age, gender, tones and
// fitness, and at what size. The layout is the 104 bytes of a stored index entry; in memory the fields are
// in the host's order, and the cache converts them when it reads or writes its package. Fields a caller
// does not name stay 0.
struct cJQImageGenData {
    uint8_t cameraSetting = 0;
    // 0 to 7: saved character, skin entry on a mannequin, face overlay, face archetype, eye colour, and
    // the three kinds that reuse them.
    uint8_t imageKind = 0;
    uint8_t padding0[2] = {0, 0};
    // The resource the picture shows; the key of the cache's map.
    cVXPersistResourceKey itemKey;
    // Where the picture is stored; all zero while none is.
    cVXPersistResourceKey imageKey;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t age = 0;
    uint8_t gender = 0;
    uint8_t padding1[2] = {0, 0};
    uint32_t categoryFlags = 0;
    // The outfit part the item is worn on (1 is the face).
    uint8_t outfitPart = 0;
    uint8_t padding2[3] = {0, 0, 0};
    cQVLID skinToneId;
    cQVLID hairToneId;
    // Compared by look-ups, never used for drawing.
    cQVLID thirdId;
    uint8_t fitness = 0;
    uint8_t padding3[3] = {0, 0, 0};
};

static_assert(sizeof(cJQImageGenData) == 104, "an image-generation entry is 104 bytes");
static_assert(offsetof(cJQImageGenData, cameraSetting) == 0);
static_assert(offsetof(cJQImageGenData, imageKind) == 1);
static_assert(offsetof(cJQImageGenData, padding0) == 2);
static_assert(offsetof(cJQImageGenData, itemKey) == 4);
static_assert(offsetof(cJQImageGenData, imageKey) == 20);
static_assert(offsetof(cJQImageGenData, width) == 36);
static_assert(offsetof(cJQImageGenData, height) == 38);
static_assert(offsetof(cJQImageGenData, age) == 40);
static_assert(offsetof(cJQImageGenData, gender) == 41);
static_assert(offsetof(cJQImageGenData, padding1) == 42);
static_assert(offsetof(cJQImageGenData, categoryFlags) == 44);
static_assert(offsetof(cJQImageGenData, outfitPart) == 48);
static_assert(offsetof(cJQImageGenData, padding2) == 49);
static_assert(offsetof(cJQImageGenData, skinToneId) == 52);
static_assert(offsetof(cJQImageGenData, hairToneId) == 68);
static_assert(offsetof(cJQImageGenData, thirdId) == 84);
static_assert(offsetof(cJQImageGenData, fitness) == 100);
static_assert(offsetof(cJQImageGenData, padding3) == 101);

} // namespace nPendra
