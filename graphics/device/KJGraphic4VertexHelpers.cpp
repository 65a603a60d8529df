/*
 * Moves vertices between vertex layouts and builds new layouts from existing ones. A copy first
 * turns the two format components into a table holding one source byte offset per destination
 * word, and then picks a loop to suit that table: whole blocks, a table of fixed length, or a
 * general loop for long vertices. The layout builders hand elements one by one to the vertex
 * formats manager, and each build must sit between its BeginVertexFormat and EndVertexFormat
 * calls.
 */
#include "graphics/device/KJGraphic4VertexHelpers.h"

#include <cstring>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nKJGraphic4 {
namespace {

struct cElementName {
    uint32_t id;
    const char* name;
};

// Both id lookups scan this table from the front. The names are string literals, so a returned
// pointer stays valid for the whole run.
constexpr cElementName kElementNames[] = {
    {0x5B830781, "pos"},      {0x3B83078B, "norm"},       {0x89D92BA0, "tangent"}, {0x69D92B93, "binorm"},
    {0xDB830795, "col"},      {0xBB8307AB, "tc"},         {0xFBD70111, "blendidx"}, {0x3BD70105, "weights"},
    {0xDCF2CFDC, "targetidx"}, {0x5CF2CFE1, "posdelta"}, {0xCB6F3A6A, "normdelta"}, {0xEB720693, "coldelta"},
    {0xCB7206A1, "uvdelta"},
};

// The destination vertex is one contiguous run of the source vertex: a block of a size known here.
template <uint32_t kWords>
void CopyBlock(const uint8_t* from, uint32_t sourceSize, uint8_t* to, uint32_t count) {
    // The constant size lets the compiler turn memcpy into a few plain moves. The destination step
    // of kWords * 4 equals the destination vertex size, because the word count was derived from
    // that size.
    for (uint32_t v = 0; v < count; ++v) {
        std::memcpy(to, from, kWords * 4);
        from += sourceSize;
        to += kWords * 4;
    }
}

// Word by word through the table, the word count known here.
template <uint32_t kWords>
void CopyTable(const uint8_t* from, uint32_t sourceSize, uint8_t* to, const uint32_t* offsets, uint32_t count) {
    // Bytes written through `to` could alias the caller's offsets. With a local copy the compiler
    // need not reload the table after every store.
    uint32_t table[kWords];
    std::memcpy(table, offsets, sizeof table);
    for (uint32_t v = 0; v < count; ++v) {
        for (uint32_t w = 0; w < kWords; ++w) {
            std::memcpy(to + w * 4, from + table[w], 4);
        }
        from += sourceSize;
        to += kWords * 4;
    }
}

// The pack runs from 0 to 15 and each entry is instantiated for kWords + 1, so entry words - 1
// handles `words` words: 3 words use entry 2, CopyBlock<3>. `words` must lie between 1 and 16, as
// nothing here checks the index.
template <uint32_t... kWords>
void Dispatch(std::integer_sequence<uint32_t, kWords...>, bool block, const uint8_t* from, uint32_t sourceSize,
              uint8_t* to, const uint32_t* offsets, uint32_t words, uint32_t count) {
    using tBlock = void (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t);
    using tTable = void (*)(const uint8_t*, uint32_t, uint8_t*, const uint32_t*, uint32_t);
    static constexpr tBlock kBlocks[] = {&CopyBlock<kWords + 1>...};
    static constexpr tTable kTables[] = {&CopyTable<kWords + 1>...};
    if (block) {
        kBlocks[words - 1](from + offsets[0], sourceSize, to, count);
    } else {
        kTables[words - 1](from, sourceSize, to, offsets, count);
    }
}

constexpr uint32_t kFixedWords = 16;

void CopyWords(const uint8_t* from, uint32_t sourceSize, uint8_t* to, uint32_t destSize, const uint32_t* offsets,
               uint32_t words, uint32_t count) {
    // Besides saving work, this keeps a zero word count away from offsets[0] and from the words -
    // 1 index in Dispatch.
    if (words == 0 || count == 0) {
        return;
    }
    // Offsets 12, 16, 20 are one run and can be copied as a block; 12, 16, 0 are not. A single
    // word counts as a block.
    bool block = true;
    for (uint32_t w = 1; w < words; ++w) {
        block = block && offsets[w] == offsets[0] + 4 * w;
    }
    if (words <= kFixedWords) {
        Dispatch(std::make_integer_sequence<uint32_t, kFixedWords>(), block, from, sourceSize, to, offsets, words,
                 count);
        return;
    }
    // Vertices of more than sixteen words come here even when they form one run, since no
    // instantiation exists for their size.
    for (uint32_t v = 0; v < count; ++v) {
        for (uint32_t w = 0; w < words; ++w) {
            std::memcpy(to + w * 4, from + offsets[w], 4);
        }
        from += sourceSize;
        to += destSize;
    }
}

} // namespace

bool IsVertexElementID(uint32_t id) {
    for (const cElementName& entry : kElementNames) {
        if (entry.id == id) {
            return true;
        }
    }
    return false;
}

const char* VertexElementIDAsDisplayString(uint32_t id) {
    for (const cElementName& entry : kElementNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return "UNKNOWN";
}

uint32_t CopyVertexData(const void* source, uint32_t sourceFirst, const nVXGraphic4::cIVertexFormat* sourceFormat,
                        int32_t sourceComponent, void* destination, uint32_t destFirst,
                        const nVXGraphic4::cIVertexFormat* destFormat, int32_t destComponent, uint32_t count) {
    const uint32_t destSize = destFormat->ComponentDataSize(destComponent);
    const uint32_t sourceSize = sourceFormat->ComponentDataSize(sourceComponent);
    if (destSize % 4 != 0) {
        return 0;
    }
    // One source offset per destination word.
    uint32_t stackOffsets[64];
    std::vector<uint32_t> heapOffsets;
    uint32_t* offsets = stackOffsets;
    const uint32_t words = destSize / 4;
    // Up to 64 words, a 256-byte vertex, the table stays on the stack. The vector is declared
    // outside this branch because `offsets` may point into it until CopyWords returns.
    if (words > 64) {
        heapOffsets.resize(words);
        offsets = heapOffsets.data();
    }
    // Runs on across the elements, so the table follows the destination's element order. This
    // relies on the elements lying back to back in that order.
    uint32_t word = 0;
    const int32_t elements = destFormat->NumElements(destComponent);
    for (int32_t i = 0; i < elements; ++i) {
        const nVXGraphic4::cVertexElement element = destFormat->Element(destComponent, i);
        const nVXGraphic4::cVertexElement found =
            sourceFormat->ElementByType(sourceComponent, element.id, element.usageIndex);
        const uint32_t size = destFormat->ElementDataSize(destComponent, i);
        // Only size is compared, not type: the bits are copied without conversion. A source
        // element larger than the destination's passes, and just its leading words are taken.
        if (found.dataType == nVXGraphic4::cVertexElement::kNoType ||
            nVXGraphic4::cVertexElement::DataTypeSize(found.dataType) < size) {
            return 0;
        }
        const uint32_t offset = sourceFormat->ElementDataOffset(found.component, found.position);
        // A 12-byte element at source offset 16 adds 16, 20 and 24.
        for (uint32_t w = 0; w < size / 4; ++w) {
            offsets[word++] = offset + w * 4;
        }
    }
    // The size_t operand widens the product before it is formed, so on a 64-bit build a large
    // first vertex does not wrap at 32 bits.
    const uint8_t* from = static_cast<const uint8_t*>(source) + size_t{sourceFirst} * sourceSize;
    uint8_t* to = static_cast<uint8_t*>(destination) + size_t{destFirst} * destSize;
    CopyWords(from, sourceSize, to, destSize, offsets, words, count);
    return destSize * count;
}

bool MakeVertexFormatHWCompatible(nVXGraphic4::cIVertexFormat** out, nVXGraphic4::cIDevice* device,
                                  const nVXGraphic4::cIVertexFormat* format) {
    nVXGraphic4::cIDeviceEnum* deviceEnum = device->AsIDeviceEnum();
    // Zero streams is refused before `out` is touched, which also keeps streams - 1 below from
    // wrapping.
    const uint32_t streams = deviceEnum->IntCap(10);
    if (streams == 0) {
        return false;
    }
    const bool ubyte4 = deviceEnum->BoolCap(4);
    nVXGraphic4::cIVertexFormatsManager* manager = VertexFormatsManager();
    manager->BeginVertexFormat();
    int32_t output = 0;
    for (int32_t c = 0; c < format->NumComponents(); ++c) {
        for (int32_t i = 0; i < format->NumElements(c); ++i) {
            nVXGraphic4::cVertexElement element = format->Element(c, i);
            if (element.dataType == nVXGraphic4::cVertexElement::kUByte4 && !ubyte4) {
                element.dataType = nVXGraphic4::cVertexElement::kColorARGB;
            }
            manager->AddElement(output, element.dataType, element.id, element.usageIndex);
        }
        // Stops at the last stream: with two streams, components 0, 1, 2 and 3 go to outputs 0, 1,
        // 1 and 1.
        if (static_cast<uint32_t>(output) < streams - 1) {
            ++output;
        }
    }
    manager->EndVertexFormat(out);
    const uint32_t stride = deviceEnum->IntCap(14);
    // Merging can widen a vertex, so the stride is checked on the finished format. On this failure
    // `out` already holds that format, unlike the early return above.
    for (int32_t c = 0; c < (*out)->NumComponents(); ++c) {
        if ((*out)->ComponentDataSize(c) > stride) {
            return false;
        }
    }
    return true;
}

void CloneVertexFormatComponent(nVXGraphic4::cIVertexFormat** out, const nVXGraphic4::cIVertexFormat* format,
                                int32_t newComponent, int32_t component) {
    // An index out of range leaves `out` as the caller set it.
    if (component < 0 || component >= format->NumComponents()) {
        return;
    }
    nVXGraphic4::cIVertexFormatsManager* manager = VertexFormatsManager();
    manager->BeginVertexFormat();
    for (int32_t i = 0; i < format->NumElements(component); ++i) {
        const nVXGraphic4::cVertexElement element = format->Element(component, i);
        manager->AddElement(newComponent, element.dataType, element.id, element.usageIndex);
    }
    manager->EndVertexFormat(out);
}

} // namespace nKJGraphic4
